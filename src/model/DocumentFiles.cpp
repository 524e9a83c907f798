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

void saveFile(TFileSystem& fs, const std::filesystem::path& path, const std::optional<std::filesystem::path>& backup,
              const std::string& bytes)
{
    const std::filesystem::path temporary = temporaryFileName(path);
    auto discard = [&] {
        try {
            if (fs.Exists(temporary))
                fs.Remove(temporary);
        } catch (const Error&) {
        }
    };
    try {
        std::unique_ptr<TFileSystem::Writer> writer = fs.Create(temporary);
        writer->Write(bytes);
        writer->Flush();
        writer->Close();
    } catch (const Error& e) {
        discard();
        // The user knows the file by its own name, not the temporary one.
        std::string message = e.message();
        try {
            const std::string from = pathText(temporary), to = pathText(path);
            for (std::size_t at = message.find(from); at != std::string::npos; at = message.find(from, at + to.size()))
                message.replace(at, from.size(), to);
        } catch (const Error&) {
        }
        throw Error(message);
    }

    bool backedUp = false;
    try {
        if (backup && fs.Exists(path) && *backup != path) {
            fs.Rename(path, *backup);
            backedUp = true;
        }
        fs.Rename(temporary, path);
    } catch (const Error&) {
        if (backedUp) {
            try {
                fs.Rename(*backup, path);
            } catch (const Error&) {
                // The previous content stays in the backup.
            }
        }
        discard();
        throw;
    }
}

} // namespace qx
