#pragma once
// The controller's 24-bit address space as data: a list of regions, each with
// its kind. The bus is built from such a list; nothing else knows addresses.

#include "ControllerMemory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qx::cpu {

enum class RegionKind {
    Io,     // peripheral registers: read and written, optionally through a handler
    Ram,    // read and written
    Flash,  // read by the program; filled only by loading images
    Mirror, // read-only window onto another region (target)
};

struct MemoryRegion {
    std::string name;
    uint32_t base = 0;
    uint32_t length = 0;
    RegionKind kind = RegionKind::Ram;
    uint32_t target = 0; // Mirror only: address that base maps to

    uint32_t end() const { return base + length; } // one past the last byte
    bool contains(uint32_t address) const { return address >= base && address < end(); }
};

// The Dravik controller: I/O registers, RAM (register banks, stack and the
// data section 0x000600..0x0010FF), extended I/O, the flash sections the tool
// downloads (code, vectors, init routines, constants, initial data, descriptor)
// and the mirror through which bank 00 addresses 0x4000..0x7FFF read the
// constants at 0xFF4000..0xFF7FFF.
std::vector<MemoryRegion> controllerMemoryMap();

// Where the controller's stack starts (SSB 00): just below the data section.
constexpr uint32_t kControllerStackTop = layout::kData.base;

} // namespace qx::cpu
