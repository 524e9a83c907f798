#include "TextFile.h"

#include "Cp1250.h"
#include "Error.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qx {

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    lines.reserve(std::size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        // The next LF, and a CR before it (CR LF or a lone CR) when there is one.
        std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        const std::size_t cr = line.find('\r');
        if (cr != std::string_view::npos) {
            end = start + cr;
            lines.emplace_back(line.substr(0, cr));
            start = end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
            continue;
        }
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error("Cannot open file \"" + pathText(path) + "\"");
    // In one read where the size is known (regular files), else piece by piece.
    std::string data;
    std::error_code ec;
    const auto size = std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    if (!ec && size > 0) {
        data.resize(size);
        in.read(data.data(), std::streamsize(size));
        data.resize(std::size_t(in.gcount()));
        if (in.eof())
            in.clear();
    }
    data.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Error("Cannot read file \"" + pathText(path) + "\"");
    return data;
}

std::vector<std::string> readLines(const std::filesystem::path& path)
{
    return splitLines(readFile(path));
}

} // namespace qx
