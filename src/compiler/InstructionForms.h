#pragma once
// The instruction set of the assembler as data: every mnemonic with the way
// its operands are read, and one table of instruction forms (mnemonic,
// operand pattern, bytes) that a small encoder in TCompiler carries out.
//
// Byte notation of a form, in the order the bytes are written:
//   "74"          a fixed byte
//   "74+n"        plus the number of the register operand ("+2n": twice it)
//   "7A+32n"      plus 32 times the number of the register operand
//   "7A+32n+m"    plus 32 times the first and once the second operand's number
//   "52|50|40"    16-bit address form, with its I/O and direct-page forms
//   "rd8" "wr8"   the memory operand's address, read or written, as a bit (1),
//                 byte (8), word (16) or long (32) address
//   "i8" "i16" "i32"  the immediate as data
//   "d"           the displacement of "@rwN+d"
//   "rel"         "," and a label: a relative branch target

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qx {

// How a mnemonic reads its operands.
enum class MnemonicGroup : uint8_t {
    Fixed,  // no operands: one byte
    Branch, // a label: opcode and relative target
    Own,    // reads its own operands (jmp, fils)
    First,  // one operand; a form may read a label after it
    One,    // one operand, a second one when "," follows
    Two,    // two operands
};

struct MnemonicInfo {
    std::string_view name;
    MnemonicGroup group;
    uint8_t opcode; // Fixed and Branch
};

// The mnemonic called `name`, or nullptr.
const MnemonicInfo* findMnemonic(std::string_view name);

// Operand patterns of the forms.
enum class Pattern : uint8_t {
    None,    // no operand
    Acc,     // a, wa, xwa
    AccHigh, // ah, wah (after @a)
    AtAcc,   // @a, @al
    R, R0, RW, RL,
    Ind,     // @rwN
    Inc,     // @rwN+
    Disp,    // @rwN+d
    Mem,     // [address] or [address:bit]
    Imm,     // #value
};

enum class Access : uint8_t { Bit, Byte, Word, Long };

struct ByteStep {
    enum Kind : uint8_t { Literal, Address, Imm8, Imm16, Imm32, Displacement, Relative } kind = Literal;
    uint8_t value = 0;        // Literal: the byte (16-bit form when `hasShort`)
    uint8_t ioValue = 0;      // Literal with short forms: the I/O form
    uint8_t directValue = 0;  // and the direct-page form
    bool hasShort = false;
    enum Reg : uint8_t { NoReg, AddN, Add2N, Add32N, Add32NM } reg = NoReg;
    Access access = Access::Byte; // Address
    bool writes = false;          // Address: the operand is written
};

struct InstructionForm {
    std::string_view mnemonic;
    Pattern first = Pattern::None;
    Pattern second = Pattern::None;
    std::vector<ByteStep> steps;
};

// Every form of a mnemonic, in table order; empty when it has none.
const std::vector<const InstructionForm*>& formsOf(std::string_view mnemonic);

// The whole table, parsed; raises an Error naming a malformed row.
const std::vector<InstructionForm>& instructionForms();

} // namespace qx
