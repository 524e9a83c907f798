#include "TRamWritePlan.h"

#include "Cp1250.h"
#include "Error.h"
#include "TPbRequest.h"

#include <cstdio>

namespace qx {

namespace {

std::string hex4(int64_t v)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(uint32_t(v)));
    return buf;
}

// Byte address of a bit address, checked to lie in RAM with `width` bytes.
int64_t checkedByte(const TRamArea& ram, int64_t bitAddress, int width, std::string_view outOfRange)
{
    const int64_t byte = bitAddress >> 3;
    if (bitAddress < 0 || byte < int64_t(ram.start) || byte + width > int64_t(ram.start) + int64_t(ram.size))
        throw Error(std::string(outOfRange) + hex4(byte));
    return byte;
}

void checkAligned(int64_t bitAddress, int bits)
{
    if (bitAddress % bits != 0)
        throw Error(std::string("Nezarovnaný přístup do RAM!"_w));
}

std::vector<uint8_t> le(uint32_t v, int bytes)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

uint16_t offsetOf(const TRamArea& ram, int64_t byte)
{
    return uint16_t(byte - int64_t(ram.start));
}

} // namespace

TRamWritePlan TRamWritePlan::bit(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    const int64_t byte = checkedByte(ram, bitAddress, 1, "Zápis bitu mimo RAM:"_w);
    if (value != 0 && value != 1)
        throw Error(std::string("Hodnota bitu do RAM mimo rozsah"_w));
    const uint16_t mask = uint16_t(1u << (bitAddress % 16));
    const uint16_t wordOffset = offsetOf(ram, byte & ~int64_t(1));
    if (value == 1)
        return { { { area::kRamOr, wordOffset, le(mask, 2) } } };
    return { { { area::kRamAnd, wordOffset, le(uint16_t(~mask), 2) } } };
}

TRamWritePlan TRamWritePlan::byte(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    const int64_t byte = checkedByte(ram, bitAddress, 1, "Zápis bajtu mimo RAM:"_w);
    checkAligned(bitAddress, 8);
    const bool odd = (byte & 1) != 0;
    const uint16_t wordOffset = offsetOf(ram, byte & ~int64_t(1));
    const uint16_t keep = odd ? 0x00FF : 0xFF00;
    const uint16_t put = uint16_t((value & 0xFF) << (odd ? 8 : 0));
    return { { { area::kRamAnd, wordOffset, le(keep, 2) }, { area::kRamOr, wordOffset, le(put, 2) } } };
}

TRamWritePlan TRamWritePlan::word(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    const int64_t byte = checkedByte(ram, bitAddress, 2, "Zápis wordu mimo RAM:"_w);
    checkAligned(bitAddress, 16);
    return { { { area::kRam, offsetOf(ram, byte), le(uint32_t(value), 2) } } };
}

TRamWritePlan TRamWritePlan::longValue(const TRamArea& ram, int64_t bitAddress, int64_t value)
{
    const int64_t byte = checkedByte(ram, bitAddress, 4, "Zápis longu mimo RAM:"_w);
    checkAligned(bitAddress, 16);
    return { { { area::kRam, offsetOf(ram, byte), le(uint32_t(value), 4) } } };
}

TRamWritePlan TRamWritePlan::sized(const TRamArea& ram, int size, int64_t bitAddress, int64_t value)
{
    switch (size) {
    case 1: return bit(ram, bitAddress, value);
    case 8: return byte(ram, bitAddress, value);
    case 16: return word(ram, bitAddress, value);
    case 32: return longValue(ram, bitAddress, value);
    default: throw Error("Unknown item size:" + std::to_string(size));
    }
}

void TRamWritePlan::applyTo(std::span<uint8_t> ram) const
{
    for (const Part& p : parts) {
        if (std::size_t(p.offset) + p.data.size() > ram.size())
            continue;
        for (std::size_t i = 0; i < p.data.size(); ++i) {
            uint8_t& b = ram[p.offset + i];
            switch (p.area) {
            case area::kRamAnd: b &= p.data[i]; break;
            case area::kRamOr: b |= p.data[i]; break;
            default: b = p.data[i]; break;
            }
        }
    }
}

} // namespace qx
