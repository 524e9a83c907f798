#include "TLibReader.h"

#include "Error.h"
#include "TLibrary.h"

namespace qx {

TLibReader::TLibReader(TLibrary& library, TWarningSink* warnings, TProgressSink* progress)
    : library_(library), warnings_(warnings), progress_(progress)
{
}

std::string TLibReader::loadLibrary(const std::filesystem::path&)
{
    return "Module library reader is not available yet";
}

void TLibReader::readFile(const std::filesystem::path&, const std::string&, const std::filesystem::path&)
{
    throw Error("Module library reader is not available yet");
}

void TLibReader::readText(const std::string&, const std::string&, const std::filesystem::path&)
{
    throw Error("Module library reader is not available yet");
}

std::string TLibReader::locatedError(const std::string& message) const
{
    return message;
}

std::string loadLibrary(TLibrary& library, const std::filesystem::path& startDir, TWarningSink* warnings,
                        TProgressSink* progress)
{
    TLibReader reader(library, warnings, progress);
    return reader.loadLibrary(startDir);
}

} // namespace qx
