#include "MemoryMap.h"

#include "ControllerMemory.h"

namespace qx::cpu {

std::vector<MemoryRegion> controllerMemoryMap()
{
    return {
        { "I/O", 0x000000, 0x000100, RegionKind::Io, 0 },
        { "RAM", layout::kRam.base, layout::kRam.length, RegionKind::Ram, 0 },
        { "Extended I/O", 0x001900, 0x000700, RegionKind::Io, 0 },
        { "Const mirror", 0x004000, 0x004000, RegionKind::Mirror, layout::kConst.base },
        { "Code", layout::kCodeFlashBase, layout::kVectors.base - layout::kCodeFlashBase, RegionKind::Flash, 0 },
        { "Vectors", layout::kVectors.base, layout::kVectors.length, RegionKind::Flash, 0 },
        { "Init", layout::kInit.base, layout::kInit.length, RegionKind::Flash, 0 },
        { "Const", layout::kConst.base, layout::kConst.length, RegionKind::Flash, 0 },
        { "Initial data", layout::kInitialData, layout::kData.length, RegionKind::Flash, 0 },
        { "Desc", layout::kDesc.base, layout::kDesc.length, RegionKind::Flash, 0 },
        { "Firmware", layout::kFirmwareBase, 0x1000000 - layout::kFirmwareBase, RegionKind::Flash, 0 },
    };
}

} // namespace qx::cpu
