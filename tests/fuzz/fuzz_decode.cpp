// The decode table, the disassembler and the core over any bytes: every
// offset decodes to 1..8 bytes with a text, a range covers its bytes in
// order, decoding is repeatable, and running the bytes as a routine ends in
// a return, a halt with a message, or the instruction limit; never a crash.
//
// Input: the first byte selects the direct page given to the disassembler
// (0 unknown), the rest is the code.

#include "Cpu.h"
#include "Disassembler.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qx::cpu;

namespace {

constexpr uint32_t kBase = 0xFF0000; // the Init flash
constexpr uint32_t kReturn = 0xFF3FF0;

void require(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    const int dpr = data[0] == 0 ? -1 : data[0];
    const std::vector<uint8_t> code(data + 1, data + size);
    const ImageBytes bytes(kBase, code);
    const uint32_t end = kBase + uint32_t(code.size());

    for (uint32_t a = kBase; a < end; ++a) {
        Instruction in, again;
        DecodeTable::decode(bytes, a, in);
        DecodeTable::decode(bytes, a, again);
        require(in.length >= 1 && in.length <= sizeof in.bytes);
        require(again.length == in.length && again.form == in.form
                && std::memcmp(in.bytes, again.bytes, in.length) == 0);
        const DisasmLine line = Disassembler::line(bytes, a, dpr);
        require(!line.text.empty() && line.bytes.size() == in.length && line.known == (in.form != nullptr));
        require(line.known || line.text.rfind("db ", 0) == 0);
        require(!Disassembler::format(line).empty());
    }

    uint32_t next = kBase;
    for (const DisasmLine& line : Disassembler::range(bytes, kBase, end, dpr)) {
        require(line.address == next);
        next += uint32_t(line.bytes.size());
    }
    require(next >= end);

    static Bus bus; // built once: building the page tables costs more than a run
    bus.clear();
    bus.load(kBase, code);
    Cpu cpu(bus);
    cpu.regs().ssp = uint16_t(kControllerStackTop);
    cpu.enterCall(kBase, kReturn);
    const Cpu::RunResult r = cpu.runUntil(kReturn, 2000);
    require(r != Cpu::RunResult::Halted || !cpu.haltMessage().empty());
    require(cpu.halted() == (r == Cpu::RunResult::Halted));
    return 0;
}
