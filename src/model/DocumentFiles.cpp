#include "DocumentFiles.h"

#include "Cp1250.h"
#include "Error.h"
#include "TTokens.h"
#include "TextFile.h"

#include <QDateTime>

#include <array>

namespace qx {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Messages for texts the formats cannot hold.
struct Refusal {
    char character;
    std::string_view message;
};
constexpr std::array<Refusal, 3> kRefusals = { {
    { '"', "Text nesmí obsahovat uvozovky: "_w },
    { '\r', "Text nesmí obsahovat konec řádku: "_w },
    { '\n', "Text nesmí obsahovat konec řádku: "_w },
} };

} // namespace

std::string withDefaultExtension(const std::string& fileName, std::string_view ext)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.size() - dot - 1 > 3)
        return fileName + "." + std::string(ext);
    return fileName;
}

std::string backupFileName(const std::string& fileName, std::string_view ext)
{
    const auto dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName + "." : fileName.substr(0, dot + 1);
    return stem + std::string(ext);
}

std::string shortFileName(const std::string& fileName)
{
    for (std::size_t i = fileName.size(); i > 0; --i)
        if (isSeparator(fileName[i - 1]))
            return fileName.substr(i);
    return fileName;
}

std::string withoutExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string storableTextError(const std::string& text)
{
    for (const Refusal& refusal : kRefusals)
        if (text.find(refusal.character) != std::string::npos)
            return std::string(refusal.message) + text;
    return {};
}

void checkStorableText(const std::string& text)
{
    if (std::string error = storableTextError(text); !error.empty())
        throw Error(error);
}

std::string writtenText(const std::string& text)
{
    if (text == " " || text == "\t" || text == "/")
        return "\"" + text + "\"";
    return quoteIfNeeded(text);
}

std::string locatedError(const TTokens& tokens, const std::string& message)
{
    std::size_t line = std::size_t(std::max<int32_t>(tokens.lineIndex, 0));
    if (line >= tokens.lines.size() && !tokens.lines.empty())
        line = tokens.lines.size() - 1;
    const std::string text = line < tokens.lines.size() ? tokens.lines[line] : std::string();
    return "Error line " + std::to_string(line + 1) + ": \"" + text + "\" " + message;
}

int32_t readInteger(TTokens& tokens)
{
    std::string token = tokens.GetToken();
    if (token == "-")
        return tokens.StrToInt("-" + tokens.GetToken());
    return tokens.StrToInt(token);
}

std::string fileTimeText(TFileSystem& fs, const std::string& fileName)
{
    if (fileName.empty())
        return {};
    std::optional<int64_t> seconds;
    try {
        seconds = fs.ModificationTime(textPath(fileName));
    } catch (const Error&) {
    }
    if (!seconds)
        return {};
    const QDateTime time = QDateTime::fromSecsSinceEpoch(*seconds);
    return time.toString(QStringLiteral("d.M.yyyy H:mm:ss")).toStdString();
}

std::vector<std::string> readTextFile(TFileSystem& fs, const std::string& fileName)
{
    return splitLines(fs.Read(textPath(fileName)));
}

std::filesystem::path temporaryFileName(const std::filesystem::path& path)
{
    std::filesystem::path temporary = path;
    temporary += ".~qx";
    return temporary;
}

namespace {

// Removes a temporary file if it is there; a failure here changes nothing
// the caller reports.
void discardFile(TFileSystem& fs, const std::filesystem::path& path)
{
    try {
        if (fs.Exists(path))
            fs.Remove(path);
    } catch (const Error&) {
    }
}

// The error with the temporary file's name replaced by the name the user
// knows the file by.
Error renamedError(const Error& e, const std::filesystem::path& temporary, const std::filesystem::path& path)
{
    std::string message = e.message();
    try {
        const std::string from = pathText(temporary), to = pathText(path);
        for (std::size_t at = message.find(from); at != std::string::npos; at = message.find(from, at + to.size()))
            message.replace(at, from.size(), to);
    } catch (const Error&) {
    }
    return Error(message);
}

void writeWholeFile(TFileSystem& fs, const std::filesystem::path& path, const std::string& bytes)
{
    std::unique_ptr<TFileSystem::Writer> writer = fs.Create(path);
    writer->Write(bytes);
    writer->Flush();
    writer->Close();
}

} // namespace

void saveFile(TFileSystem& fs, const std::filesystem::path& path, const std::optional<std::filesystem::path>& backup,
              const std::string& bytes)
{
    const std::filesystem::path temporary = temporaryFileName(path);
    try {
        writeWholeFile(fs, temporary, bytes);
    } catch (const Error& e) {
        discardFile(fs, temporary);
        throw renamedError(e, temporary, path);
    }

    if (!backup || *backup == path || !fs.Exists(path)) {
        try {
            fs.Rename(temporary, path);
        } catch (const Error&) {
            discardFile(fs, temporary);
            throw;
        }
        return;
    }

    // The old document gets a second name beside the backup, and keeps its
    // own name until the new file replaces it in one rename. Only then does
    // the second name replace the backup; if that fails, the old document
    // goes back into place, so a failure anywhere leaves both files as they
    // were.
    const std::filesystem::path previous = temporaryFileName(*backup);
    try {
        if (fs.Exists(previous)) // left by an interrupted save
            fs.Remove(previous);
        if (!fs.Link(path, previous)) {
            try {
                writeWholeFile(fs, previous, fs.Read(path));
            } catch (const Error& e) {
                throw renamedError(e, previous, *backup);
            }
        }
        fs.Rename(temporary, path);
    } catch (const Error&) {
        discardFile(fs, previous);
        discardFile(fs, temporary);
        throw;
    }
    try {
        fs.Rename(previous, *backup);
    } catch (const Error&) {
        try {
            fs.Rename(previous, path);
        } catch (const Error&) {
            // The new content stays in place, the old one under the
            // temporary name until the next save.
        }
        throw;
    }
}

} // namespace qx
