#include "Bus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qx::cpu {

namespace {

std::string hex24(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", unsigned(address & 0xFFFFFF));
    return text;
}

} // namespace

Bus::Bus(std::vector<MemoryRegion> map) : map_(std::move(map))
{
    for (size_t i = 0; i < map_.size(); ++i) {
        const MemoryRegion& r = map_[i];
        if (r.length == 0 || r.end() > kAddressMask + 1)
            throw std::invalid_argument("memory region " + r.name + " lies outside the address space");
        for (size_t j = 0; j < i; ++j)
            if (r.base < map_[j].end() && map_[j].base < r.end())
                throw std::invalid_argument("memory regions " + map_[j].name + " and " + r.name + " overlap");
    }
    store_.resize(map_.size());
    for (size_t i = 0; i < map_.size(); ++i)
        if (map_[i].kind != RegionKind::Mirror)
            store_[i].resize(map_[i].length);
    for (const MemoryRegion& r : map_) {
        if (r.kind != RegionKind::Mirror)
            continue;
        const MemoryRegion* t = regionAt(r.target);
        const MemoryRegion* last = regionAt(r.target + r.length - 1);
        if (!t || !last || t->kind == RegionKind::Mirror || last->kind == RegionKind::Mirror)
            throw std::invalid_argument("mirror " + r.name + " does not map onto memory");
    }
    clear();
    buildPages();
}

void Bus::clear()
{
    ++flashGeneration_;
    for (size_t i = 0; i < map_.size(); ++i)
        std::fill(store_[i].begin(), store_[i].end(), map_[i].kind == RegionKind::Flash ? 0xFF : 0x00);
}

const MemoryRegion* Bus::regionAt(uint32_t address) const
{
    address &= kAddressMask;
    for (const MemoryRegion& r : map_)
        if (r.contains(address))
            return &r;
    return nullptr;
}

uint8_t* Bus::storage(uint32_t address, const MemoryRegion** region)
{
    address &= kAddressMask;
    for (size_t i = 0; i < map_.size(); ++i) {
        const MemoryRegion& r = map_[i];
        if (!r.contains(address))
            continue;
        if (region)
            *region = &r;
        if (r.kind == RegionKind::Mirror)
            return storage(r.target + (address - r.base), nullptr);
        return &store_[i][address - r.base];
    }
    if (region)
        *region = nullptr;
    return nullptr;
}

void Bus::buildPages()
{
    readPages_.assign(0x10000, nullptr);
    writePages_.assign(0x10000, nullptr);
    flashPages_.assign(0x10000, 0);
    for (uint32_t page = 0; page < 0x10000; ++page) {
        const uint32_t first = page << 8;
        const MemoryRegion* r = regionAt(first);
        // Only pages wholly inside one region take the fast path.
        if (!r || regionAt(first + 0xFF) != r || !r->contains(first + 0xFF))
            continue;
        if (r->kind == RegionKind::Io && io_)
            continue;
        uint8_t* p = storage(first, nullptr);
        // A mirror may cross into another target region within the page.
        if (r->kind == RegionKind::Mirror && storage(first + 0xFF, nullptr) != p + 0xFF)
            continue;
        readPages_[page] = p;
        if (r->kind == RegionKind::Io || r->kind == RegionKind::Ram)
            writePages_[page] = p;
        const MemoryRegion* behind = r->kind == RegionKind::Mirror ? regionAt(r->target + (first - r->base)) : r;
        flashPages_[page] = behind && behind->kind == RegionKind::Flash;
    }
}

void Bus::setIoHandler(IoHandler* handler)
{
    io_ = handler;
    buildPages();
}

uint8_t Bus::slowRead(uint32_t address)
{
    const MemoryRegion* r = nullptr;
    uint8_t* p = storage(address, &r);
    if (!p)
        throw BusFault("Read of unmapped address " + hex24(address), address);
    if (r->kind == RegionKind::Io && io_)
        return io_->ioRead(address, *p);
    return *p;
}

void Bus::slowWrite(uint32_t address, uint8_t value)
{
    const MemoryRegion* r = nullptr;
    uint8_t* p = storage(address, &r);
    if (!p)
        throw BusFault("Write to unmapped address " + hex24(address), address);
    if (r->kind == RegionKind::Flash || r->kind == RegionKind::Mirror)
        throw BusFault("Write to read-only " + r->name + " at " + hex24(address), address);
    *p = value;
    if (r->kind == RegionKind::Io && io_)
        io_->ioWrite(address, value);
}

void Bus::load(uint32_t address, const uint8_t* data, size_t count)
{
    // Most loads go into RAM pages (the process image, the data section):
    // a page at a time.
    while (count > 0) {
        const uint32_t a = address & kAddressMask;
        const size_t n = std::min<size_t>(count, 0x100 - (a & 0xFF));
        uint8_t* page = writePages_[a >> 8];
        if (!page)
            break;
        std::memcpy(page + (a & 0xFF), data, n);
        address += uint32_t(n);
        data += n;
        count -= n;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = (address + uint32_t(i)) & kAddressMask;
        const MemoryRegion* r = nullptr;
        uint8_t* p = storage(a, &r);
        if (!p || r->kind == RegionKind::Mirror)
            throw BusFault("Load to " + std::string(p ? "mirrored" : "unmapped") + " address " + hex24(a), a);
        if (r->kind == RegionKind::Flash && *p != data[i])
            ++flashGeneration_;
        *p = data[i];
    }
}

uint8_t* Bus::block(uint32_t address, size_t count)
{
    const MemoryRegion* r = regionAt(address & kAddressMask);
    if (!r || r->kind == RegionKind::Mirror || count == 0 || (address & kAddressMask) + count > r->end())
        return nullptr;
    if (r->kind == RegionKind::Flash)
        ++flashGeneration_;
    return storage(address, nullptr);
}

uint8_t Bus::peek(uint32_t address) const
{
    address &= kAddressMask;
    if (const uint8_t* page = readPages_[address >> 8])
        return page[address & 0xFF];
    const uint8_t* p = const_cast<Bus*>(this)->storage(address, nullptr);
    return p ? *p : 0xFF;
}

} // namespace qx::cpu
