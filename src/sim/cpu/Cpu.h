#pragma once
// The F2MC-16LX core: registers, the general registers in RAM, decoding from
// the decode table and execution. Memory is reached only through the bus.
// An unknown or unimplemented instruction, or a bus fault, halts the core with
// a message that names the instruction's address and bytes; a halted core runs
// no further until clearHalt.

#include "Bus.h"
#include "DecodeTable.h"
#include "Registers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx::cpu {

class Cpu {
public:
    explicit Cpu(Bus& bus);

    // Registers to their reset values (PS: ILM 7, RP 0, S set; DPR 01; the
    // rest 0) and the halt cleared. The caller sets PC and the stack.
    void reset();

    Registers& regs() { return r_; }
    const Registers& regs() const { return r_; }
    Bus& bus() { return bus_; }

    // General registers of the bank that RP selects (in RAM).
    uint8_t r(int i) { return bus_.read8(r_.bankAddress() + 8 + (i & 7)); }
    uint16_t rw(int i) { return bus_.read16(r_.bankAddress() + 2 * (i & 7)); }
    uint32_t rl(int i) { return bus_.read32(r_.bankAddress() + 4 * (i & 3)); }
    void setR(int i, uint8_t v) { bus_.write8(r_.bankAddress() + 8 + (i & 7), v); }
    void setRw(int i, uint16_t v) { bus_.write16(r_.bankAddress() + 2 * (i & 7), v); }
    void setRl(int i, uint32_t v) { bus_.write32(r_.bankAddress() + 4 * (i & 3), v); }

    // Executes one instruction (a prefix counts as one). Returns false when the
    // core is halted, before or by this instruction.
    bool step();

    enum class RunResult { Reached, Halted, Limit };
    // Steps until PCB:PC equals stopAt (checked before every instruction), the
    // core halts, or maxInstructions have run.
    RunResult runUntil(uint32_t stopAt, uint64_t maxInstructions);

    // Enters a routine as CALLP would from returnAddress (for routines that
    // end with RETP), on the stack in use.
    void enterCall(uint32_t entry, uint32_t returnAddress);
    // Enters a routine as an interrupt taken at returnAddress (for routines that
    // end with RETI): A, DPR/ADB, DTB/PCB, PC and PS go onto the system stack
    // and S is set.
    void enterInterrupt(uint32_t entry, uint32_t returnAddress);

    // A prefix (ncc, bank) waits for its instruction: no interrupt may be
    // taken between the two.
    bool prefixPending() const { return nccNext_ || bankNext_; }

    bool halted() const { return halted_; }
    const std::string& haltMessage() const { return haltMessage_; }
    void clearHalt()
    {
        halted_ = false;
        haltMessage_.clear();
    }
    uint64_t instructionCount() const { return count_; }

    void push16(uint16_t v);
    uint16_t pop16();

private:
    struct Place {
        enum Kind : uint8_t { Acc, AccHigh, Imm, Mem, Special } kind;
        Opd special;
        uint32_t addr; // Mem: 24-bit address; Imm: value
    };

    // Runs one decoded instruction; the PC already points past it.
    using Handler = void (*)(Cpu&, const Instruction&);
    // The handlers, and which one an instruction gets (Cpu.cpp).
    struct Handlers;

    // An instruction as the core keeps it: decoded once, with the handler
    // chosen for its operation, operand kinds and width, and the PC that
    // follows it.
    struct alignas(64) Decoded {
        Handler run = nullptr; // null: not decoded yet
        uint32_t nextPc = 0;
        bool plain = false;    // neither a prefix nor an instruction that halts
        bool samePage = false; // kept in a page, and the next instruction is in it too
        bool straight = false; // samePage, and the operation never jumps
        Instruction in;
    };

    bool stepOnce();
    // Prefixes, the instruction after a prefix, and instructions that halt.
    bool stepSpecial(const Decoded& d);
    // Runs a decoded instruction with no prefix in force; false when it
    // faulted (the core halted).
    [[gnu::always_inline]] inline bool runPlain(const Decoded& d);
    // The instruction at pc when the decode cache does not hold it: decoded
    // into the cache when all its bytes lie in flash, else into scratch_.
    // May throw BusFault.
    const Decoded& fetchSlow(uint32_t pc);
    void dropDecoded();
    void halt(const Instruction& in, const std::string& what);

    // The operation OP on operands of kinds K0, K1 and width W, where kinds
    // and width may be left to the instruction (kAnyKind, 0): the one
    // definition of every operation, an instance of it per handler.
    template <Op OP, Opd K0, Opd K1, int W>
    void exec(const Instruction& in);

    uint8_t dataBank(uint8_t normal) const { return bankPrefix_ ? prefixBank_ : normal; }
    uint8_t rwBank(int reg) const;
    uint32_t regAddress(int reg, int width) const;
    template <Opd K>
    Place resolve(const Operand& o, int width);
    template <Opd K>
    uint32_t bitAddress(const Operand& o);
    uint32_t read(const Place& p, int width);
    void write(const Place& p, int width, uint32_t v);
    // Arithmetic results: a byte result in A clears bits 8..15 of AL.
    void writeResult(const Place& p, int width, uint32_t v);
    uint8_t specialRead(Opd kind) const;
    void specialWrite(Opd kind, uint32_t v);

    void setNZ(uint32_t v, int width);
    void setArith(bool n, bool z, bool v, bool c);
    bool condition(uint8_t code) const;
    void loadA(uint32_t v); // AH <- AL, AL <- v

    Bus& bus_;
    Registers r_;
    uint32_t nextPc_ = 0;    // PC of the following instruction, while one runs
    bool nccNext_ = false;   // a prefix set for the next instruction
    bool bankNext_ = false;
    uint8_t bankNextValue_ = 0;
    bool bankPrefix_ = false; // prefix in force for the current instruction
    uint8_t prefixBank_ = 0;
    bool halted_ = false;
    std::string haltMessage_;
    uint64_t count_ = 0;

    // Decoded instructions in flash by address, a page of 256 at a time;
    // dropped whenever flash changes. Pages exist only for flash.
    using DecodedPage = std::array<Decoded, 256>;
    std::vector<std::unique_ptr<DecodedPage>> decoded_;
    Decoded scratch_; // instructions outside flash
    uint64_t decodedGeneration_ = 0;
};

} // namespace qx::cpu
