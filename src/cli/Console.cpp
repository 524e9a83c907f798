#include "Console.h"

#include "Cp1250.h"
#include "Error.h"
#include "TextFile.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace qx::cli {

void printLine(std::string_view text)
{
    std::cout << toUtf8(text) << '\n';
}

void printError(std::string_view text)
{
    std::cout.flush();
    std::cerr << toUtf8(text) << std::endl;
}

void printWarning(std::string_view text)
{
    std::cout.flush();
    std::cerr << "warning: " << toUtf8(text) << std::endl;
}

void writeRaw(std::string_view bytes)
{
    std::cout.write(bytes.data(), std::streamsize(bytes.size()));
}

void writeLinesFile(const std::string& utf8Name, const std::vector<std::string>& lines)
{
    std::ofstream out(textPath(argText(utf8Name)), std::ios::binary);
    const std::string text = joinLines(lines);
    out.write(text.data(), std::streamsize(text.size()));
    out.close();
    if (!out)
        throw Error("Cannot write " + argText(utf8Name));
}

std::string argText(const std::string& utf8)
{
    return fromUtf8(utf8);
}

} // namespace qx::cli
