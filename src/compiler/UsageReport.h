#pragma once
// The memory-usage report of the Info command.

#include "TImages.h"
#include "TResource.h"

#include "Cp1250.h"

#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Shown in the status bar instead of the report while the project is not compiled.
inline constexpr std::string_view kNotCompiledText = "Nezkompilován."_w;

// The report's lines for a compiled project: the project name, the data bytes
// in use (of the Data image less its top 256 bytes), the Code, Init and Const
// bytes up to their write pointers, and every resource that has taken values.
std::vector<std::string> usageReport(const std::string& projectName, int32_t dataBytesInUse,
                                     const TImages& images, const ResourceTable& resources);

} // namespace qx
