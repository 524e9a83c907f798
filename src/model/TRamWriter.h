#pragma once
// The path by which single values reach a connected controller's RAM. The
// RAM image checks range and alignment first and hands over only writes that
// lie wholly inside the data section.

#include <cstdint>

namespace qx {

struct TRamWrite {
    enum class Kind { Bit, Byte, Word, Long };

    Kind kind = Kind::Word;
    int32_t bitAddress = -1; // byte address * 8 + bit number
    int32_t dataStart = 0;   // byte address of the data section
    uint32_t value = 0;      // 0 or 1 for a bit; the low 8, 16 or 32 bits otherwise

    int32_t byteAddress() const { return bitAddress >> 3; }
    // Offset of the addressed byte from the data start, as sent (16 bits).
    uint16_t offset() const { return uint16_t(byteAddress() - dataStart); }
};

class TRamWriter {
public:
    virtual ~TRamWriter() = default;
    // Hands one value over for the controller. The link's writer queues it
    // and returns at once; its end, "Chyba komunikace" included, comes later
    // as an event of the link (TLinkEvents::ValueWritten). A writer may raise
    // an Error at once for a value it refuses (range, alignment).
    virtual void Write(const TRamWrite& write) = 0;
};

} // namespace qx
