#pragma once
// The memory bus of the simulated controller, built from a memory map. The CPU
// reaches memory only through it. Reads and writes that the map does not allow
// (an unmapped address, a store into flash or through the const mirror) raise
// BusFault; loading images and inspecting memory go through load and peek,
// which ignore the read-only rule.

#include "MemoryMap.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx::cpu {

class BusFault : public std::runtime_error {
public:
    BusFault(const std::string& message, uint32_t address) : std::runtime_error(message), address_(address) {}
    uint32_t address() const { return address_; }

private:
    uint32_t address_;
};

// Peripheral behaviour behind the I/O regions. Without a handler they are plain
// storage. stored is the byte the bus holds for the address.
class IoHandler {
public:
    virtual ~IoHandler() = default;
    virtual uint8_t ioRead(uint32_t address, uint8_t stored) { return stored; }
    virtual void ioWrite(uint32_t address, uint8_t value) {}
};

class Bus {
public:
    explicit Bus(std::vector<MemoryRegion> map = controllerMemoryMap());
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Program accesses; words and longs are little-endian. Addresses wrap at 24 bits.
    uint8_t read8(uint32_t address)
    {
        address &= kAddressMask;
        if (const uint8_t* p = readPages_[address >> 8])
            return p[address & 0xFF];
        return slowRead(address);
    }
    void write8(uint32_t address, uint8_t value)
    {
        address &= kAddressMask;
        if (uint8_t* p = writePages_[address >> 8])
            p[address & 0xFF] = value;
        else
            slowWrite(address, value);
    }
    uint16_t read16(uint32_t address)
    {
        address &= kAddressMask;
        if ((address & 0xFF) != 0xFF) {
            if (const uint8_t* p = readPages_[address >> 8]) {
                p += address & 0xFF;
                return uint16_t(p[0] | (p[1] << 8));
            }
        }
        return uint16_t(read8(address) | (read8(address + 1) << 8));
    }
    void write16(uint32_t address, uint16_t value)
    {
        write8(address, uint8_t(value));
        write8(address + 1, uint8_t(value >> 8));
    }
    uint32_t read32(uint32_t address) { return read16(address) | (uint32_t(read16(address + 2)) << 16); }
    void write32(uint32_t address, uint32_t value)
    {
        write16(address, uint16_t(value));
        write16(address + 2, uint16_t(value >> 16));
    }

    // Tool-side access: any mapped byte, flash included, without I/O handlers.
    // load fails with BusFault on an unmapped or mirrored address; peek reads
    // 0xFF there.
    void load(uint32_t address, const uint8_t* data, size_t count);
    void load(uint32_t address, const std::vector<uint8_t>& data) { load(address, data.data(), data.size()); }
    uint8_t peek(uint32_t address) const;
    uint16_t peek16(uint32_t address) const { return uint16_t(peek(address) | (peek(address + 1) << 8)); }
    uint32_t peek32(uint32_t address) const { return peek16(address) | (uint32_t(peek16(address + 2)) << 16); }

    // The storage of [address, address + count) as one block, when it lies
    // inside one region that is not a mirror; null otherwise. Tool-side
    // access like load and peek: it stays valid as long as the bus. A flash
    // block counts as a change of flash when it is handed out, so write it
    // at once.
    uint8_t* block(uint32_t address, size_t count);

    // Refills every region with its power-on contents: flash 0xFF, the rest 0.
    void clear();

    // Counts the changes of read-only memory (loads into flash, clear, flash
    // blocks handed out), so that a decode cache knows when to start afresh.
    uint64_t flashGeneration() const { return flashGeneration_; }
    // Whether the byte is read-only memory the program reads directly (flash,
    // or the mirror onto it): what only load, block and clear can change.
    bool readOnlyFast(uint32_t address) const
    {
        return flashPages_[(address & kAddressMask) >> 8] != 0;
    }

    const MemoryRegion* regionAt(uint32_t address) const;
    const std::vector<MemoryRegion>& map() const { return map_; }
    void setIoHandler(IoHandler* handler);

    static constexpr uint32_t kAddressMask = 0xFFFFFF;

private:
    uint8_t slowRead(uint32_t address);
    void slowWrite(uint32_t address, uint8_t value);
    // Storage byte behind an address (mirrors resolved), or null when unmapped.
    uint8_t* storage(uint32_t address, const MemoryRegion** region);
    void buildPages();

    std::vector<MemoryRegion> map_;
    std::vector<std::vector<uint8_t>> store_; // per region; empty for mirrors
    std::vector<const uint8_t*> readPages_;   // 65536 pages of 256 bytes; null = slow path
    std::vector<uint8_t*> writePages_;
    std::vector<uint8_t> flashPages_;         // 1: a fast page of flash (directly or mirrored)
    IoHandler* io_ = nullptr;
    uint64_t flashGeneration_ = 0;
};

} // namespace qx::cpu
