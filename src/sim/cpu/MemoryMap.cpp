#include "MemoryMap.h"

namespace qx::cpu {

std::vector<MemoryRegion> controllerMemoryMap()
{
    return {
        { "I/O", 0x000000, 0x000100, RegionKind::Io, 0 },
        { "RAM", 0x000100, 0x001800, RegionKind::Ram, 0 },
        { "Extended I/O", 0x001900, 0x000700, RegionKind::Io, 0 },
        { "Const mirror", 0x004000, 0x004000, RegionKind::Mirror, 0xFF4000 },
        { "Code", 0xFE0000, 0x00FF00, RegionKind::Flash, 0 },
        { "Vectors", 0xFEFF00, 0x000100, RegionKind::Flash, 0 },
        { "Init", 0xFF0000, 0x004000, RegionKind::Flash, 0 },
        { "Const", 0xFF4000, 0x003400, RegionKind::Flash, 0 },
        { "Initial data", 0xFF7400, 0x000B00, RegionKind::Flash, 0 },
        { "Desc", 0xFF7F00, 0x000100, RegionKind::Flash, 0 },
        { "Firmware", 0xFF8000, 0x008000, RegionKind::Flash, 0 },
    };
}

} // namespace qx::cpu
