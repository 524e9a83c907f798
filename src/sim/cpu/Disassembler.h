#pragma once
// Text for machine code, from the same decode table the core runs. Mnemonics
// and operands are spelled as the assembler reads them: "movw wa,[0x0612]",
// "mov r3,#0x05", "bbs [0x0020:3],0xFE0010", "movw @rw1+4,wa".

#include "DecodeTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qx::cpu {

struct DisasmLine {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
    std::string text;   // "db 0x6F,0x08" for bytes that are no instruction
    bool known = false; // the bytes decode to an instruction
};

// Bytes of a memory image: base is the address of data[0]; bytes outside read 0xFF.
class ImageBytes : public ByteSource {
public:
    ImageBytes(uint32_t base, const std::vector<uint8_t>& data) : base_(base), data_(data) {}
    uint8_t byteAt(uint32_t address) const override
    {
        const uint32_t i = address - base_;
        return i < data_.size() ? data_[i] : 0xFF;
    }

private:
    uint32_t base_;
    const std::vector<uint8_t>& data_;
};

class Disassembler {
public:
    // The instruction at address. dpr is the direct page in force (0..255), or
    // -1 when unknown: direct operands then print as "[dpr:0x45]".
    static DisasmLine line(const ByteSource& source, uint32_t address, int dpr = -1);

    // Every instruction from start up to end (exclusive). The direct page is
    // followed through "mov a,#n" directly before "mov dpr,a".
    static std::vector<DisasmLine> range(const ByteSource& source, uint32_t start, uint32_t end, int dpr = -1);

    // Text of a decoded instruction.
    static std::string text(const Instruction& in, int dpr = -1);

    // The line of a decoded instruction.
    static DisasmLine lineOf(const Instruction& in, int dpr = -1);

    // "FE0002  71 9F 00 06     movl xwa,[0x0600]"
    static std::string format(const DisasmLine& line);
};

} // namespace qx::cpu
