#pragma once
// The F2MC-16LX instruction forms as one table, from the CPU's opcode map:
// which bytes make which instruction, with which operands. The core executes
// from it and the disassembler prints from it.

#include <cstdint>
#include <string>

namespace qx::cpu {

enum class Op : uint8_t {
    Nop,
    Ncc,        // prefix: the next instruction leaves the flags alone
    BankPrefix, // prefix: the next data access uses the named bank register
    Mov,        // dst <- src (accumulator as a whole for 32 bits)
    MovA,       // byte or word load of A: AH <- AL, AL <- src (zero- or sign-extended)
    MovAKeep,   // byte or word load of AL through @A: AH unchanged
    Movea,      // dst <- offset of the effective address
    Xch,
    Add, Sub, SubRev, Addc, Subc, SubcRev, Cmp, CmpRev, And, Or, Xor,
    Neg, Not, Inc, Dec,
    Adddc, Subdc,
    Mulu, Mul, Divu, Div,         // A by an operand
    MuluAh, MulAh, DivuAh, DivAh, // AH by AL
    Lsl, Lsr, Asr, Rolc, Rorc, Nrml,
    Ext, Extw, Zext, Zextw, Swap, Swapw,
    Bcc, Bra, Cbne, Dbnz,
    Jmp, JmpInd, Jmpp, JmppInd, Call, CallInd, Callp, CallpInd, Ret, Retp, Reti,
    MovbToA, MovbFromA, Setb, Clrb, Bbc, Bbs, Sbbs,
    MovRp, MovIlm, AndCcr, OrCcr,
    Pushw, Popw, Link, Unlink, Addsp,
    Fils,
    Unimplemented, // decoded and printed, but the core does not run it
};

// Operand kinds. The first group appears only in the table and is turned into
// a concrete kind while decoding; the second group is what decoding yields.
enum class Opd : uint8_t {
    None,
    // table only
    RegLow,  // register number in bits 2..0 of the opcode byte
    RegHigh, // register number in bits 7..5 of the second byte
    Ea,      // effective address in bits 4..0 of the second byte
    RwDisp8, // @RWi+disp8, i in bits 2..0 of the opcode byte
    RlDisp8, // @RLi+disp8, i in bits 2..1 of the second byte
    Imm4,    // nibble in bits 3..0 of the opcode byte
    IoBit, DirBit, AbsBit, // bit number in bits 2..0 of the second byte
    BankSel, // bank register in bits 1..0 of the second byte
    // decoded (and some also in the table)
    A, AH, AtA, One, R0,
    Imm,     // value
    Io, Dir, Abs, // value = 8-bit I/O address, 8-bit direct offset, 16-bit address
    Abs24,   // value = 24-bit address
    Rel,     // value = branch target (16 bits, bank of the instruction)
    Reg,     // reg = number; width of the instruction selects R, RW or RL
    AtRw, AtRwInc, AtRwDisp8, AtRwDisp16, AtRwRw7, AtPcDisp16, AtRlDisp8, // reg, value = displacement
    Bit,     // value = address (I/O, direct offset or 16-bit), bit, and reg = 0 I/O, 1 direct, 2 16-bit
    Pcb, Dtb, Adb, Spb, Ssb, Usb, Dpr, // bank registers (Spb: the stack bank in use)
    Sp, Ps, Ccr, Rp, Ilm,
    Rlst,    // value = register list
    Vec,     // value = vector number
};

enum FormFlag : uint8_t {
    kSetsNZ = 0x01, // Mov: the move sets N and Z from the value
    kSigned = 0x02, // MovA, MovAKeep: sign-extend the byte
    kWordImm = 0x04, // Addsp: 16-bit immediate (else 8-bit, sign-extended)
    kHideSrc = 0x08, // the second operand (AH) is implied by the mnemonic and not written
};

struct Form {
    uint8_t page;  // 0 for one-byte opcodes, else the first byte (0x6C, 0x6E, 0x6F, 0x70..0x7F)
    uint8_t first; // opcode byte (page 0) or second byte: first..last
    uint8_t last;
    Op op;
    uint8_t width; // operation width in bits; selects R/RW/RL and the immediate size
    Opd opd[3];
    const char* name; // mnemonic in the assembler's spelling
    uint8_t flags;
};

struct Operand {
    Opd kind = Opd::None;
    uint8_t reg = 0;
    uint8_t bit = 0;
    int32_t value = 0;
};

struct Instruction {
    uint32_t address = 0;
    uint8_t length = 0;
    uint8_t bytes[8] = {};
    const Form* form = nullptr; // null: the bytes are no instruction
    Operand opd[3];
};

// Where decoding reads bytes from; may throw (the bus faults on unmapped code).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint8_t byteAt(uint32_t address) const = 0;
};

class DecodeTable {
public:
    // Decodes the instruction at address. Unknown bytes give form == null with
    // length 1 (2 for an unknown second byte of a two-byte opcode).
    static void decode(const ByteSource& source, uint32_t address, Instruction& out);

    // The whole table, for tests and tools.
    static const Form* forms(size_t* count);

    // "6F 08" style text of an instruction's bytes.
    static std::string hexBytes(const Instruction& in);
};

} // namespace qx::cpu
