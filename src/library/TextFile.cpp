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
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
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
