#include "DecodeTable.h"

#include <array>
#include <cstdio>
#include <vector>

namespace qx::cpu {

namespace {

using O = Opd;
constexpr O N_ = O::None;

// Written from the F2MC-16LX opcode map: the basic page, the bit-operation page
// (6C), the string page (6E), the two-byte page (6F) and the ea pages (70..7F),
// where the second byte holds three operation bits and a five-bit effective
// address (or a register number and the effective address for 79..7F).
const Form kForms[] = {
    // ---- basic page
    { 0, 0x00, 0x00, Op::Nop, 0, { N_, N_, N_ }, "nop", 0 },
    { 0, 0x01, 0x01, Op::Unimplemented, 0, { N_, N_, N_ }, "int9", 0 },
    { 0, 0x02, 0x02, Op::Adddc, 8, { O::A, N_, N_ }, "adddc", 0 },
    { 0, 0x03, 0x03, Op::Neg, 8, { O::A, N_, N_ }, "neg", 0 },
    { 0, 0x04, 0x04, Op::BankPrefix, 0, { O::Pcb, N_, N_ }, "pcb", 0 },
    { 0, 0x05, 0x05, Op::BankPrefix, 0, { O::Dtb, N_, N_ }, "dtb", 0 },
    { 0, 0x06, 0x06, Op::BankPrefix, 0, { O::Adb, N_, N_ }, "adb", 0 },
    { 0, 0x07, 0x07, Op::BankPrefix, 0, { O::Spb, N_, N_ }, "spb", 0 },
    { 0, 0x08, 0x08, Op::Link, 8, { O::Imm, N_, N_ }, "link", 0 },
    { 0, 0x09, 0x09, Op::Unlink, 0, { N_, N_, N_ }, "unlink", 0 },
    { 0, 0x0A, 0x0A, Op::MovRp, 8, { O::Rp, O::Imm, N_ }, "mov", 0 },
    { 0, 0x0B, 0x0B, Op::Neg, 16, { O::A, N_, N_ }, "negw", 0 },
    { 0, 0x0C, 0x0C, Op::Lsl, 16, { O::A, O::One, N_ }, "lslw", 0 },
    { 0, 0x0E, 0x0E, Op::Asr, 16, { O::A, O::One, N_ }, "asrw", 0 },
    { 0, 0x0F, 0x0F, Op::Lsr, 16, { O::A, O::One, N_ }, "lsrw", 0 },
    { 0, 0x10, 0x10, Op::Unimplemented, 0, { N_, N_, N_ }, "cmr", 0 },
    { 0, 0x11, 0x11, Op::Ncc, 0, { N_, N_, N_ }, "ncc", 0 },
    { 0, 0x12, 0x12, Op::Subdc, 8, { O::A, N_, N_ }, "subdc", 0 },
    { 0, 0x13, 0x13, Op::Unimplemented, 16, { O::AtA, N_, N_ }, "jctx", 0 },
    { 0, 0x14, 0x14, Op::Ext, 0, { N_, N_, N_ }, "ext", 0 },
    { 0, 0x15, 0x15, Op::Zext, 0, { N_, N_, N_ }, "zext", 0 },
    { 0, 0x16, 0x16, Op::Swap, 0, { N_, N_, N_ }, "swap", 0 },
    { 0, 0x17, 0x17, Op::Addsp, 8, { O::Imm, N_, N_ }, "addsp", 0 },
    { 0, 0x18, 0x18, Op::Add, 32, { O::A, O::Imm, N_ }, "addl", 0 },
    { 0, 0x19, 0x19, Op::Sub, 32, { O::A, O::Imm, N_ }, "subl", 0 },
    { 0, 0x1A, 0x1A, Op::MovIlm, 8, { O::Ilm, O::Imm, N_ }, "mov", 0 },
    { 0, 0x1B, 0x1B, Op::Cmp, 32, { O::A, O::Imm, N_ }, "cmpl", 0 },
    { 0, 0x1C, 0x1C, Op::Extw, 0, { N_, N_, N_ }, "extw", 0 },
    { 0, 0x1D, 0x1D, Op::Zextw, 0, { N_, N_, N_ }, "zextw", 0 },
    { 0, 0x1E, 0x1E, Op::Swapw, 0, { N_, N_, N_ }, "swapw", 0 },
    { 0, 0x1F, 0x1F, Op::Addsp, 16, { O::Imm, N_, N_ }, "addsp", kWordImm },
    { 0, 0x20, 0x20, Op::Add, 8, { O::A, O::Dir, N_ }, "add", 0 },
    { 0, 0x21, 0x21, Op::Sub, 8, { O::A, O::Dir, N_ }, "sub", 0 },
    { 0, 0x22, 0x22, Op::Addc, 8, { O::A, O::AH, N_ }, "addc", kHideSrc },
    { 0, 0x23, 0x23, Op::CmpRev, 8, { O::A, O::AH, N_ }, "cmp", kHideSrc },
    { 0, 0x24, 0x24, Op::AndCcr, 8, { O::Ccr, O::Imm, N_ }, "and", 0 },
    { 0, 0x25, 0x25, Op::OrCcr, 8, { O::Ccr, O::Imm, N_ }, "or", 0 },
    { 0, 0x26, 0x26, Op::DivuAh, 8, { O::A, N_, N_ }, "divu", 0 },
    { 0, 0x27, 0x27, Op::MuluAh, 8, { O::A, N_, N_ }, "mulu", 0 },
    { 0, 0x28, 0x28, Op::Add, 16, { O::A, O::AH, N_ }, "addw", kHideSrc },
    { 0, 0x29, 0x29, Op::SubRev, 16, { O::A, O::AH, N_ }, "subw", kHideSrc },
    { 0, 0x2A, 0x2A, Op::Cbne, 8, { O::A, O::Imm, O::Rel }, "cbne", 0 },
    { 0, 0x2B, 0x2B, Op::CmpRev, 16, { O::A, O::AH, N_ }, "cmpw", kHideSrc },
    { 0, 0x2C, 0x2C, Op::And, 16, { O::A, O::AH, N_ }, "andw", kHideSrc },
    { 0, 0x2D, 0x2D, Op::Or, 16, { O::A, O::AH, N_ }, "orw", kHideSrc },
    { 0, 0x2E, 0x2E, Op::Xor, 16, { O::A, O::AH, N_ }, "xorw", kHideSrc },
    { 0, 0x2F, 0x2F, Op::MuluAh, 16, { O::A, N_, N_ }, "muluw", 0 },
    { 0, 0x30, 0x30, Op::Add, 8, { O::A, O::Imm, N_ }, "add", 0 },
    { 0, 0x31, 0x31, Op::Sub, 8, { O::A, O::Imm, N_ }, "sub", 0 },
    { 0, 0x32, 0x32, Op::SubcRev, 8, { O::A, O::AH, N_ }, "subc", kHideSrc },
    { 0, 0x33, 0x33, Op::Cmp, 8, { O::A, O::Imm, N_ }, "cmp", 0 },
    { 0, 0x34, 0x34, Op::And, 8, { O::A, O::Imm, N_ }, "and", 0 },
    { 0, 0x35, 0x35, Op::Or, 8, { O::A, O::Imm, N_ }, "or", 0 },
    { 0, 0x36, 0x36, Op::Xor, 8, { O::A, O::Imm, N_ }, "xor", 0 },
    { 0, 0x37, 0x37, Op::Not, 8, { O::A, N_, N_ }, "not", 0 },
    { 0, 0x38, 0x38, Op::Add, 16, { O::A, O::Imm, N_ }, "addw", 0 },
    { 0, 0x39, 0x39, Op::Sub, 16, { O::A, O::Imm, N_ }, "subw", 0 },
    { 0, 0x3A, 0x3A, Op::Cbne, 16, { O::A, O::Imm, O::Rel }, "cwbne", 0 },
    { 0, 0x3B, 0x3B, Op::Cmp, 16, { O::A, O::Imm, N_ }, "cmpw", 0 },
    { 0, 0x3C, 0x3C, Op::And, 16, { O::A, O::Imm, N_ }, "andw", 0 },
    { 0, 0x3D, 0x3D, Op::Or, 16, { O::A, O::Imm, N_ }, "orw", 0 },
    { 0, 0x3E, 0x3E, Op::Xor, 16, { O::A, O::Imm, N_ }, "xorw", 0 },
    { 0, 0x3F, 0x3F, Op::Not, 16, { O::A, N_, N_ }, "notw", 0 },
    { 0, 0x40, 0x40, Op::MovA, 8, { O::A, O::Dir, N_ }, "mov", 0 },
    { 0, 0x41, 0x41, Op::Mov, 8, { O::Dir, O::A, N_ }, "mov", kSetsNZ },
    { 0, 0x42, 0x42, Op::MovA, 8, { O::A, O::Imm, N_ }, "mov", 0 },
    { 0, 0x43, 0x43, Op::MovA, 8, { O::A, O::Imm, N_ }, "movx", kSigned },
    { 0, 0x44, 0x44, Op::Mov, 8, { O::Dir, O::Imm, N_ }, "mov", 0 },
    { 0, 0x45, 0x45, Op::MovA, 8, { O::A, O::Dir, N_ }, "movx", kSigned },
    { 0, 0x46, 0x46, Op::MovA, 16, { O::A, O::Sp, N_ }, "movw", 0 },
    { 0, 0x47, 0x47, Op::Mov, 16, { O::Sp, O::A, N_ }, "movw", 0 },
    { 0, 0x48, 0x48, Op::MovA, 16, { O::A, O::Dir, N_ }, "movw", 0 },
    { 0, 0x49, 0x49, Op::Mov, 16, { O::Dir, O::A, N_ }, "movw", kSetsNZ },
    { 0, 0x4A, 0x4A, Op::MovA, 16, { O::A, O::Imm, N_ }, "movw", 0 },
    { 0, 0x4B, 0x4B, Op::Mov, 32, { O::A, O::Imm, N_ }, "movl", kSetsNZ },
    { 0, 0x4C, 0x4C, Op::Pushw, 16, { O::A, N_, N_ }, "pushw", 0 },
    { 0, 0x4D, 0x4D, Op::Pushw, 16, { O::AH, N_, N_ }, "pushw", 0 },
    { 0, 0x4E, 0x4E, Op::Pushw, 16, { O::Ps, N_, N_ }, "pushw", 0 },
    { 0, 0x4F, 0x4F, Op::Pushw, 16, { O::Rlst, N_, N_ }, "pushw", 0 },
    { 0, 0x50, 0x50, Op::MovA, 8, { O::A, O::Io, N_ }, "mov", 0 },
    { 0, 0x51, 0x51, Op::Mov, 8, { O::Io, O::A, N_ }, "mov", kSetsNZ },
    { 0, 0x52, 0x52, Op::MovA, 8, { O::A, O::Abs, N_ }, "mov", 0 },
    { 0, 0x53, 0x53, Op::Mov, 8, { O::Abs, O::A, N_ }, "mov", kSetsNZ },
    { 0, 0x54, 0x54, Op::Mov, 8, { O::Io, O::Imm, N_ }, "mov", 0 },
    { 0, 0x55, 0x55, Op::MovA, 8, { O::A, O::Io, N_ }, "movx", kSigned },
    { 0, 0x56, 0x56, Op::Mov, 16, { O::Io, O::Imm, N_ }, "movw", 0 },
    { 0, 0x57, 0x57, Op::MovA, 8, { O::A, O::Abs, N_ }, "movx", kSigned },
    { 0, 0x58, 0x58, Op::MovA, 16, { O::A, O::Io, N_ }, "movw", 0 },
    { 0, 0x59, 0x59, Op::Mov, 16, { O::Io, O::A, N_ }, "movw", kSetsNZ },
    { 0, 0x5A, 0x5A, Op::MovA, 16, { O::A, O::Abs, N_ }, "movw", 0 },
    { 0, 0x5B, 0x5B, Op::Mov, 16, { O::Abs, O::A, N_ }, "movw", kSetsNZ },
    { 0, 0x5C, 0x5C, Op::Popw, 16, { O::A, N_, N_ }, "popw", 0 },
    { 0, 0x5D, 0x5D, Op::Popw, 16, { O::AH, N_, N_ }, "popw", 0 },
    { 0, 0x5E, 0x5E, Op::Popw, 16, { O::Ps, N_, N_ }, "popw", 0 },
    { 0, 0x5F, 0x5F, Op::Popw, 16, { O::Rlst, N_, N_ }, "popw", 0 },
    { 0, 0x60, 0x60, Op::Bra, 0, { O::Rel, N_, N_ }, "bra", 0 },
    { 0, 0x61, 0x61, Op::Jmp, 16, { O::AtA, N_, N_ }, "jmp", 0 },
    { 0, 0x62, 0x62, Op::Jmp, 16, { O::Abs, N_, N_ }, "jmp", 0 },
    { 0, 0x63, 0x63, Op::Jmpp, 0, { O::Abs24, N_, N_ }, "jmpp", 0 },
    { 0, 0x64, 0x64, Op::Call, 16, { O::Abs, N_, N_ }, "call", 0 },
    { 0, 0x65, 0x65, Op::Callp, 0, { O::Abs24, N_, N_ }, "callp", 0 },
    { 0, 0x66, 0x66, Op::Retp, 0, { N_, N_, N_ }, "retp", 0 },
    { 0, 0x67, 0x67, Op::Ret, 0, { N_, N_, N_ }, "ret", 0 },
    { 0, 0x68, 0x68, Op::Unimplemented, 8, { O::Imm, N_, N_ }, "int", 0 },
    { 0, 0x69, 0x69, Op::Unimplemented, 16, { O::Abs, N_, N_ }, "int", 0 },
    { 0, 0x6A, 0x6A, Op::Unimplemented, 0, { O::Abs24, N_, N_ }, "intp", 0 },
    { 0, 0x6B, 0x6B, Op::Reti, 0, { N_, N_, N_ }, "reti", 0 },
    { 0, 0x80, 0x87, Op::MovA, 8, { O::A, O::RegLow, N_ }, "mov", 0 },
    { 0, 0x88, 0x8F, Op::MovA, 16, { O::A, O::RegLow, N_ }, "movw", 0 },
    { 0, 0x90, 0x97, Op::Mov, 8, { O::RegLow, O::A, N_ }, "mov", kSetsNZ },
    { 0, 0x98, 0x9F, Op::Mov, 16, { O::RegLow, O::A, N_ }, "movw", kSetsNZ },
    { 0, 0xA0, 0xA7, Op::Mov, 8, { O::RegLow, O::Imm, N_ }, "mov", kSetsNZ },
    { 0, 0xA8, 0xAF, Op::Mov, 16, { O::RegLow, O::Imm, N_ }, "movw", kSetsNZ },
    { 0, 0xB0, 0xB7, Op::MovA, 8, { O::A, O::RegLow, N_ }, "movx", kSigned },
    { 0, 0xB8, 0xBF, Op::MovA, 16, { O::A, O::RwDisp8, N_ }, "movw", 0 },
    { 0, 0xC0, 0xC7, Op::MovA, 8, { O::A, O::RwDisp8, N_ }, "movx", kSigned },
    { 0, 0xC8, 0xCF, Op::Mov, 16, { O::RwDisp8, O::A, N_ }, "movw", kSetsNZ },
    { 0, 0xD0, 0xDF, Op::MovA, 8, { O::A, O::Imm4, N_ }, "movn", 0 },
    { 0, 0xE0, 0xEF, Op::Unimplemented, 0, { O::Imm4, N_, N_ }, "callv", 0 },
    { 0, 0xF0, 0xFF, Op::Bcc, 0, { O::Rel, N_, N_ }, "b", 0 }, // condition from bits 3..0

    // ---- 6C: bit operations
    { 0x6C, 0x00, 0x07, Op::MovbToA, 8, { O::A, O::IoBit, N_ }, "movb", 0 },
    { 0x6C, 0x08, 0x0F, Op::MovbToA, 8, { O::A, O::DirBit, N_ }, "movb", 0 },
    { 0x6C, 0x18, 0x1F, Op::MovbToA, 8, { O::A, O::AbsBit, N_ }, "movb", 0 },
    { 0x6C, 0x20, 0x27, Op::MovbFromA, 8, { O::IoBit, O::A, N_ }, "movb", 0 },
    { 0x6C, 0x28, 0x2F, Op::MovbFromA, 8, { O::DirBit, O::A, N_ }, "movb", 0 },
    { 0x6C, 0x38, 0x3F, Op::MovbFromA, 8, { O::AbsBit, O::A, N_ }, "movb", 0 },
    { 0x6C, 0x40, 0x47, Op::Clrb, 0, { O::IoBit, N_, N_ }, "clrb", 0 },
    { 0x6C, 0x48, 0x4F, Op::Clrb, 0, { O::DirBit, N_, N_ }, "clrb", 0 },
    { 0x6C, 0x58, 0x5F, Op::Clrb, 0, { O::AbsBit, N_, N_ }, "clrb", 0 },
    { 0x6C, 0x60, 0x67, Op::Setb, 0, { O::IoBit, N_, N_ }, "setb", 0 },
    { 0x6C, 0x68, 0x6F, Op::Setb, 0, { O::DirBit, N_, N_ }, "setb", 0 },
    { 0x6C, 0x78, 0x7F, Op::Setb, 0, { O::AbsBit, N_, N_ }, "setb", 0 },
    { 0x6C, 0x80, 0x87, Op::Bbc, 0, { O::IoBit, O::Rel, N_ }, "bbc", 0 },
    { 0x6C, 0x88, 0x8F, Op::Bbc, 0, { O::DirBit, O::Rel, N_ }, "bbc", 0 },
    { 0x6C, 0x98, 0x9F, Op::Bbc, 0, { O::AbsBit, O::Rel, N_ }, "bbc", 0 },
    { 0x6C, 0xA0, 0xA7, Op::Bbs, 0, { O::IoBit, O::Rel, N_ }, "bbs", 0 },
    { 0x6C, 0xA8, 0xAF, Op::Bbs, 0, { O::DirBit, O::Rel, N_ }, "bbs", 0 },
    { 0x6C, 0xB8, 0xBF, Op::Bbs, 0, { O::AbsBit, O::Rel, N_ }, "bbs", 0 },
    { 0x6C, 0xC0, 0xC7, Op::Unimplemented, 0, { O::IoBit, N_, N_ }, "wbts", 0 },
    { 0x6C, 0xE0, 0xE7, Op::Unimplemented, 0, { O::IoBit, N_, N_ }, "wbtc", 0 },
    { 0x6C, 0xF8, 0xFF, Op::Sbbs, 0, { O::AbsBit, O::Rel, N_ }, "sbbs", 0 },

    // ---- 6E: string operations (only the fills)
    { 0x6E, 0xC0, 0xC3, Op::Fils, 8, { O::BankSel, N_, N_ }, "fils", 0 },
    { 0x6E, 0xE0, 0xE3, Op::Fils, 16, { O::BankSel, N_, N_ }, "filsw", 0 },

    // ---- 6F: two-byte instructions
    { 0x6F, 0x00, 0x00, Op::MovA, 8, { O::A, O::Dtb, N_ }, "mov", 0 },
    { 0x6F, 0x01, 0x01, Op::MovA, 8, { O::A, O::Adb, N_ }, "mov", 0 },
    { 0x6F, 0x02, 0x02, Op::MovA, 8, { O::A, O::Ssb, N_ }, "mov", 0 },
    { 0x6F, 0x03, 0x03, Op::MovA, 8, { O::A, O::Usb, N_ }, "mov", 0 },
    { 0x6F, 0x04, 0x04, Op::MovA, 8, { O::A, O::Dpr, N_ }, "mov", 0 },
    { 0x6F, 0x05, 0x05, Op::MovAKeep, 8, { O::A, O::AtA, N_ }, "mov", 0 },
    { 0x6F, 0x06, 0x06, Op::MovA, 8, { O::A, O::Pcb, N_ }, "mov", 0 },
    { 0x6F, 0x07, 0x07, Op::Rolc, 8, { O::A, N_, N_ }, "rolc", 0 },
    { 0x6F, 0x0C, 0x0C, Op::Lsl, 16, { O::A, O::R0, N_ }, "lslw", 0 },
    { 0x6F, 0x0D, 0x0D, Op::MovAKeep, 16, { O::A, O::AtA, N_ }, "movw", 0 },
    { 0x6F, 0x0E, 0x0E, Op::Asr, 16, { O::A, O::R0, N_ }, "asrw", 0 },
    { 0x6F, 0x0F, 0x0F, Op::Lsr, 16, { O::A, O::R0, N_ }, "lsrw", 0 },
    { 0x6F, 0x10, 0x10, Op::Mov, 8, { O::Dtb, O::A, N_ }, "mov", kSetsNZ },
    { 0x6F, 0x11, 0x11, Op::Mov, 8, { O::Adb, O::A, N_ }, "mov", kSetsNZ },
    { 0x6F, 0x12, 0x12, Op::Mov, 8, { O::Ssb, O::A, N_ }, "mov", kSetsNZ },
    { 0x6F, 0x13, 0x13, Op::Mov, 8, { O::Usb, O::A, N_ }, "mov", kSetsNZ },
    { 0x6F, 0x14, 0x14, Op::Mov, 8, { O::Dpr, O::A, N_ }, "mov", kSetsNZ },
    { 0x6F, 0x15, 0x15, Op::Mov, 8, { O::AtA, O::AH, N_ }, "mov", kSetsNZ },
    { 0x6F, 0x16, 0x16, Op::MovAKeep, 8, { O::A, O::AtA, N_ }, "movx", kSigned },
    { 0x6F, 0x17, 0x17, Op::Rorc, 8, { O::A, N_, N_ }, "rorc", 0 },
    { 0x6F, 0x1C, 0x1C, Op::Lsl, 32, { O::A, O::R0, N_ }, "lsll", 0 },
    { 0x6F, 0x1D, 0x1D, Op::Mov, 16, { O::AtA, O::AH, N_ }, "movw", kSetsNZ },
    { 0x6F, 0x1E, 0x1E, Op::Asr, 32, { O::A, O::R0, N_ }, "asrl", 0 },
    { 0x6F, 0x1F, 0x1F, Op::Lsr, 32, { O::A, O::R0, N_ }, "lsrl", 0 },
    { 0x6F, 0x20, 0x20, Op::MovA, 8, { O::A, O::RlDisp8, N_ }, "movx", kSigned },
    { 0x6F, 0x22, 0x22, Op::MovA, 8, { O::A, O::RlDisp8, N_ }, "movx", kSigned },
    { 0x6F, 0x24, 0x24, Op::MovA, 8, { O::A, O::RlDisp8, N_ }, "movx", kSigned },
    { 0x6F, 0x26, 0x26, Op::MovA, 8, { O::A, O::RlDisp8, N_ }, "movx", kSigned },
    { 0x6F, 0x2C, 0x2C, Op::Lsl, 8, { O::A, O::R0, N_ }, "lsl", 0 },
    { 0x6F, 0x2D, 0x2D, Op::Nrml, 32, { O::A, O::R0, N_ }, "nrml", 0 },
    { 0x6F, 0x2E, 0x2E, Op::Asr, 8, { O::A, O::R0, N_ }, "asr", 0 },
    { 0x6F, 0x2F, 0x2F, Op::Lsr, 8, { O::A, O::R0, N_ }, "lsr", 0 },
    { 0x6F, 0x30, 0x30, Op::Mov, 8, { O::RlDisp8, O::A, N_ }, "mov", kSetsNZ },
    { 0x6F, 0x32, 0x32, Op::Mov, 8, { O::RlDisp8, O::A, N_ }, "mov", kSetsNZ },
    { 0x6F, 0x34, 0x34, Op::Mov, 8, { O::RlDisp8, O::A, N_ }, "mov", kSetsNZ },
    { 0x6F, 0x36, 0x36, Op::Mov, 8, { O::RlDisp8, O::A, N_ }, "mov", kSetsNZ },
    { 0x6F, 0x38, 0x38, Op::Mov, 16, { O::RlDisp8, O::A, N_ }, "movw", kSetsNZ },
    { 0x6F, 0x3A, 0x3A, Op::Mov, 16, { O::RlDisp8, O::A, N_ }, "movw", kSetsNZ },
    { 0x6F, 0x3C, 0x3C, Op::Mov, 16, { O::RlDisp8, O::A, N_ }, "movw", kSetsNZ },
    { 0x6F, 0x3E, 0x3E, Op::Mov, 16, { O::RlDisp8, O::A, N_ }, "movw", kSetsNZ },
    { 0x6F, 0x40, 0x40, Op::MovA, 8, { O::A, O::RlDisp8, N_ }, "mov", 0 },
    { 0x6F, 0x42, 0x42, Op::MovA, 8, { O::A, O::RlDisp8, N_ }, "mov", 0 },
    { 0x6F, 0x44, 0x44, Op::MovA, 8, { O::A, O::RlDisp8, N_ }, "mov", 0 },
    { 0x6F, 0x46, 0x46, Op::MovA, 8, { O::A, O::RlDisp8, N_ }, "mov", 0 },
    { 0x6F, 0x48, 0x48, Op::MovA, 16, { O::A, O::RlDisp8, N_ }, "movw", 0 },
    { 0x6F, 0x4A, 0x4A, Op::MovA, 16, { O::A, O::RlDisp8, N_ }, "movw", 0 },
    { 0x6F, 0x4C, 0x4C, Op::MovA, 16, { O::A, O::RlDisp8, N_ }, "movw", 0 },
    { 0x6F, 0x4E, 0x4E, Op::MovA, 16, { O::A, O::RlDisp8, N_ }, "movw", 0 },
    { 0x6F, 0x78, 0x78, Op::MulAh, 8, { O::A, N_, N_ }, "mul", 0 },
    { 0x6F, 0x79, 0x79, Op::MulAh, 16, { O::A, N_, N_ }, "mulw", 0 },
    { 0x6F, 0x7A, 0x7A, Op::DivAh, 8, { O::A, N_, N_ }, "div", 0 },

    // ---- 70: long arithmetic, compare-and-branch on ea
    { 0x70, 0x00, 0x1F, Op::Add, 32, { O::A, O::Ea, N_ }, "addl", 0 },
    { 0x70, 0x20, 0x3F, Op::Sub, 32, { O::A, O::Ea, N_ }, "subl", 0 },
    { 0x70, 0x40, 0x5F, Op::Cbne, 16, { O::Ea, O::Imm, O::Rel }, "cwbne", 0 },
    { 0x70, 0x60, 0x7F, Op::Cmp, 32, { O::A, O::Ea, N_ }, "cmpl", 0 },
    { 0x70, 0x80, 0x9F, Op::And, 32, { O::A, O::Ea, N_ }, "andl", 0 },
    { 0x70, 0xA0, 0xBF, Op::Or, 32, { O::A, O::Ea, N_ }, "orl", 0 },
    { 0x70, 0xC0, 0xDF, Op::Xor, 32, { O::A, O::Ea, N_ }, "xorl", 0 },
    { 0x70, 0xE0, 0xFF, Op::Cbne, 8, { O::Ea, O::Imm, O::Rel }, "cbne", 0 },
    // ---- 71: far jumps and calls, long moves, increments
    { 0x71, 0x00, 0x1F, Op::JmppInd, 32, { O::Ea, N_, N_ }, "jmpp", 0 },
    { 0x71, 0x20, 0x3F, Op::CallpInd, 32, { O::Ea, N_, N_ }, "callp", 0 },
    { 0x71, 0x40, 0x5F, Op::Inc, 32, { O::Ea, N_, N_ }, "incl", 0 },
    { 0x71, 0x60, 0x7F, Op::Dec, 32, { O::Ea, N_, N_ }, "decl", 0 },
    { 0x71, 0x80, 0x9F, Op::Mov, 32, { O::A, O::Ea, N_ }, "movl", kSetsNZ },
    { 0x71, 0xA0, 0xBF, Op::Mov, 32, { O::Ea, O::A, N_ }, "movl", kSetsNZ },
    { 0x71, 0xC0, 0xDF, Op::Mov, 8, { O::Ea, O::Imm, N_ }, "mov", 0 },
    { 0x71, 0xE0, 0xFF, Op::Movea, 16, { O::A, O::Ea, N_ }, "movea", 0 },
    // ---- 72: byte operations on ea
    { 0x72, 0x00, 0x1F, Op::Rolc, 8, { O::Ea, N_, N_ }, "rolc", 0 },
    { 0x72, 0x20, 0x3F, Op::Rorc, 8, { O::Ea, N_, N_ }, "rorc", 0 },
    { 0x72, 0x40, 0x5F, Op::Inc, 8, { O::Ea, N_, N_ }, "inc", 0 },
    { 0x72, 0x60, 0x7F, Op::Dec, 8, { O::Ea, N_, N_ }, "dec", 0 },
    { 0x72, 0x80, 0x9F, Op::MovA, 8, { O::A, O::Ea, N_ }, "mov", 0 },
    { 0x72, 0xA0, 0xBF, Op::Mov, 8, { O::Ea, O::A, N_ }, "mov", kSetsNZ },
    { 0x72, 0xC0, 0xDF, Op::MovA, 8, { O::A, O::Ea, N_ }, "movx", kSigned },
    { 0x72, 0xE0, 0xFF, Op::Xch, 8, { O::A, O::Ea, N_ }, "xch", 0 },
    // ---- 73: word operations on ea, near indirect jumps and calls
    { 0x73, 0x00, 0x1F, Op::JmpInd, 16, { O::Ea, N_, N_ }, "jmp", 0 },
    { 0x73, 0x20, 0x3F, Op::CallInd, 16, { O::Ea, N_, N_ }, "call", 0 },
    { 0x73, 0x40, 0x5F, Op::Inc, 16, { O::Ea, N_, N_ }, "incw", 0 },
    { 0x73, 0x60, 0x7F, Op::Dec, 16, { O::Ea, N_, N_ }, "decw", 0 },
    { 0x73, 0x80, 0x9F, Op::MovA, 16, { O::A, O::Ea, N_ }, "movw", 0 },
    { 0x73, 0xA0, 0xBF, Op::Mov, 16, { O::Ea, O::A, N_ }, "movw", kSetsNZ },
    { 0x73, 0xC0, 0xDF, Op::Mov, 16, { O::Ea, O::Imm, N_ }, "movw", 0 },
    { 0x73, 0xE0, 0xFF, Op::Xch, 16, { O::A, O::Ea, N_ }, "xchw", 0 },
    // ---- 74: byte arithmetic A,ea
    { 0x74, 0x00, 0x1F, Op::Add, 8, { O::A, O::Ea, N_ }, "add", 0 },
    { 0x74, 0x20, 0x3F, Op::Sub, 8, { O::A, O::Ea, N_ }, "sub", 0 },
    { 0x74, 0x40, 0x5F, Op::Addc, 8, { O::A, O::Ea, N_ }, "addc", 0 },
    { 0x74, 0x60, 0x7F, Op::Cmp, 8, { O::A, O::Ea, N_ }, "cmp", 0 },
    { 0x74, 0x80, 0x9F, Op::And, 8, { O::A, O::Ea, N_ }, "and", 0 },
    { 0x74, 0xA0, 0xBF, Op::Or, 8, { O::A, O::Ea, N_ }, "or", 0 },
    { 0x74, 0xC0, 0xDF, Op::Xor, 8, { O::A, O::Ea, N_ }, "xor", 0 },
    { 0x74, 0xE0, 0xFF, Op::Dbnz, 8, { O::Ea, O::Rel, N_ }, "dbnz", 0 },
    // ---- 75: byte arithmetic ea,A
    { 0x75, 0x00, 0x1F, Op::Add, 8, { O::Ea, O::A, N_ }, "add", 0 },
    { 0x75, 0x20, 0x3F, Op::Sub, 8, { O::Ea, O::A, N_ }, "sub", 0 },
    { 0x75, 0x40, 0x5F, Op::Subc, 8, { O::A, O::Ea, N_ }, "subc", 0 },
    { 0x75, 0x60, 0x7F, Op::Neg, 8, { O::Ea, N_, N_ }, "neg", 0 },
    { 0x75, 0x80, 0x9F, Op::And, 8, { O::Ea, O::A, N_ }, "and", 0 },
    { 0x75, 0xA0, 0xBF, Op::Or, 8, { O::Ea, O::A, N_ }, "or", 0 },
    { 0x75, 0xC0, 0xDF, Op::Xor, 8, { O::Ea, O::A, N_ }, "xor", 0 },
    { 0x75, 0xE0, 0xFF, Op::Not, 8, { O::Ea, N_, N_ }, "not", 0 },
    // ---- 76: word arithmetic A,ea
    { 0x76, 0x00, 0x1F, Op::Add, 16, { O::A, O::Ea, N_ }, "addw", 0 },
    { 0x76, 0x20, 0x3F, Op::Sub, 16, { O::A, O::Ea, N_ }, "subw", 0 },
    { 0x76, 0x40, 0x5F, Op::Addc, 16, { O::A, O::Ea, N_ }, "addcw", 0 },
    { 0x76, 0x60, 0x7F, Op::Cmp, 16, { O::A, O::Ea, N_ }, "cmpw", 0 },
    { 0x76, 0x80, 0x9F, Op::And, 16, { O::A, O::Ea, N_ }, "andw", 0 },
    { 0x76, 0xA0, 0xBF, Op::Or, 16, { O::A, O::Ea, N_ }, "orw", 0 },
    { 0x76, 0xC0, 0xDF, Op::Xor, 16, { O::A, O::Ea, N_ }, "xorw", 0 },
    { 0x76, 0xE0, 0xFF, Op::Dbnz, 16, { O::Ea, O::Rel, N_ }, "dwbnz", 0 },
    // ---- 77: word arithmetic ea,A
    { 0x77, 0x00, 0x1F, Op::Add, 16, { O::Ea, O::A, N_ }, "addw", 0 },
    { 0x77, 0x20, 0x3F, Op::Sub, 16, { O::Ea, O::A, N_ }, "subw", 0 },
    { 0x77, 0x40, 0x5F, Op::Subc, 16, { O::A, O::Ea, N_ }, "subcw", 0 },
    { 0x77, 0x60, 0x7F, Op::Neg, 16, { O::Ea, N_, N_ }, "negw", 0 },
    { 0x77, 0x80, 0x9F, Op::And, 16, { O::Ea, O::A, N_ }, "andw", 0 },
    { 0x77, 0xA0, 0xBF, Op::Or, 16, { O::Ea, O::A, N_ }, "orw", 0 },
    { 0x77, 0xC0, 0xDF, Op::Xor, 16, { O::Ea, O::A, N_ }, "xorw", 0 },
    { 0x77, 0xE0, 0xFF, Op::Not, 16, { O::Ea, N_, N_ }, "notw", 0 },
    // ---- 78: multiply and divide
    { 0x78, 0x00, 0x1F, Op::Mulu, 8, { O::A, O::Ea, N_ }, "mulu", 0 },
    { 0x78, 0x20, 0x3F, Op::Mulu, 16, { O::A, O::Ea, N_ }, "muluw", 0 },
    { 0x78, 0x40, 0x5F, Op::Mul, 8, { O::A, O::Ea, N_ }, "mul", 0 },
    { 0x78, 0x60, 0x7F, Op::Mul, 16, { O::A, O::Ea, N_ }, "mulw", 0 },
    { 0x78, 0x80, 0x9F, Op::Divu, 8, { O::A, O::Ea, N_ }, "divu", 0 },
    { 0x78, 0xA0, 0xBF, Op::Divu, 16, { O::A, O::Ea, N_ }, "divuw", 0 },
    { 0x78, 0xC0, 0xDF, Op::Div, 8, { O::A, O::Ea, N_ }, "div", 0 },
    { 0x78, 0xE0, 0xFF, Op::Div, 16, { O::A, O::Ea, N_ }, "divw", 0 },
    // ---- 79..7F: register and ea
    { 0x79, 0x00, 0xFF, Op::Movea, 16, { O::RegHigh, O::Ea, N_ }, "movea", 0 },
    { 0x7A, 0x00, 0xFF, Op::Mov, 8, { O::RegHigh, O::Ea, N_ }, "mov", kSetsNZ },
    { 0x7B, 0x00, 0xFF, Op::Mov, 16, { O::RegHigh, O::Ea, N_ }, "movw", kSetsNZ },
    { 0x7C, 0x00, 0xFF, Op::Mov, 8, { O::Ea, O::RegHigh, N_ }, "mov", kSetsNZ },
    { 0x7D, 0x00, 0xFF, Op::Mov, 16, { O::Ea, O::RegHigh, N_ }, "movw", kSetsNZ },
    { 0x7E, 0x00, 0xFF, Op::Xch, 8, { O::RegHigh, O::Ea, N_ }, "xch", 0 },
    { 0x7F, 0x00, 0xFF, Op::Xch, 16, { O::RegHigh, O::Ea, N_ }, "xchw", 0 },
};

constexpr size_t kFormCount = sizeof kForms / sizeof kForms[0];

// Page index: 0 basic, 1 = 6C, 2 = 6E, 3 = 6F, 4..19 = 70..7F; -1 for other first bytes.
int pageOf(uint8_t first)
{
    switch (first) {
    case 0x6C: return 1;
    case 0x6E: return 2;
    case 0x6F: return 3;
    default: return (first & 0xF0) == 0x70 ? 4 + (first - 0x70) : -1;
    }
}

struct Lookup {
    std::array<std::array<uint16_t, 256>, 20> index {}; // form number + 1, 0 = none

    Lookup()
    {
        for (size_t i = 0; i < kFormCount; ++i) {
            const Form& f = kForms[i];
            const int page = f.page == 0 ? 0 : pageOf(f.page);
            for (unsigned b = f.first; b <= f.last; ++b) {
                if (index[page][b] != 0)
                    std::abort(); // two forms claim one byte: the table itself is wrong
                index[page][b] = uint16_t(i + 1);
            }
        }
    }
};

const Lookup& lookup()
{
    static const Lookup table;
    return table;
}

struct Reader {
    const ByteSource& source;
    Instruction& in;

    uint8_t u8()
    {
        const uint8_t b = source.byteAt((in.address + in.length) & 0xFFFFFF);
        if (in.length < sizeof in.bytes)
            in.bytes[in.length] = b;
        ++in.length;
        return b;
    }
    uint16_t u16()
    {
        const uint8_t lo = u8();
        return uint16_t(lo | (u8() << 8));
    }
    uint32_t u24()
    {
        const uint16_t lo = u16();
        return lo | (uint32_t(u8()) << 16);
    }
    uint32_t u32()
    {
        const uint16_t lo = u16();
        return lo | (uint32_t(u16()) << 16);
    }
};

// Decodes the effective address field (bits 4..0 of the second byte).
void decodeEa(Reader& r, uint8_t mode, Operand& o)
{
    mode &= 0x1F;
    if (mode < 8) {
        o.kind = O::Reg;
        o.reg = mode;
    } else if (mode < 12) {
        o.kind = O::AtRw;
        o.reg = mode & 3;
    } else if (mode < 16) {
        o.kind = O::AtRwInc;
        o.reg = mode & 3;
    } else if (mode < 24) {
        o.kind = O::AtRwDisp8;
        o.reg = mode & 7;
        o.value = int8_t(r.u8());
    } else if (mode < 28) {
        o.kind = O::AtRwDisp16;
        o.reg = mode & 3;
        o.value = int16_t(r.u16());
    } else if (mode < 30) {
        o.kind = O::AtRwRw7;
        o.reg = mode & 1;
    } else if (mode == 30) {
        o.kind = O::AtPcDisp16;
        o.value = int16_t(r.u16());
    } else {
        o.kind = O::Abs;
        o.value = r.u16();
    }
}

} // namespace

const Form* DecodeTable::forms(size_t* count)
{
    if (count)
        *count = kFormCount;
    return kForms;
}

void DecodeTable::decode(const ByteSource& source, uint32_t address, Instruction& out)
{
    out = Instruction {};
    out.address = address & 0xFFFFFF;
    Reader r { source, out };
    const uint8_t first = r.u8();
    const int page = pageOf(first);
    uint8_t code = first;
    if (page >= 0)
        code = r.u8();
    const uint16_t slot = lookup().index[page < 0 ? 0 : page][code];
    if (slot == 0)
        return;
    const Form& f = kForms[slot - 1];
    // A long register in an ea field must be even (RL0 = 0, RL1 = 2, ...).
    const bool longEa = f.width == 32;
    int relIndex = -1;
    for (int i = 0; i < 3; ++i) {
        Operand& o = out.opd[i];
        o.kind = f.opd[i];
        switch (f.opd[i]) {
        case O::RegLow:
            o.kind = O::Reg;
            o.reg = first & 7;
            break;
        case O::RegHigh:
            o.kind = O::Reg;
            o.reg = code >> 5;
            break;
        case O::Ea:
            decodeEa(r, code, o);
            if (o.kind == O::Reg && longEa) {
                if (o.reg & 1)
                    return; // odd long register: no instruction
                o.reg >>= 1;
            }
            break;
        case O::RwDisp8:
            o.kind = O::AtRwDisp8;
            o.reg = first & 7;
            o.value = int8_t(r.u8());
            break;
        case O::RlDisp8:
            o.kind = O::AtRlDisp8;
            o.reg = (code >> 1) & 3;
            o.value = int8_t(r.u8());
            break;
        case O::Imm4:
            o.kind = O::Imm;
            o.value = first & 0x0F;
            if (f.op == Op::Unimplemented)
                o.kind = O::Vec;
            break;
        case O::Imm:
            if (f.op == Op::Addsp)
                o.value = (f.flags & kWordImm) ? int16_t(r.u16()) : int8_t(r.u8());
            else if (f.width == 32)
                o.value = int32_t(r.u32());
            else if (f.width == 16)
                o.value = r.u16();
            else
                o.value = r.u8();
            break;
        case O::Io:
        case O::Dir:
            o.value = r.u8();
            break;
        case O::Abs:
            o.value = r.u16();
            break;
        case O::Abs24:
            o.value = int32_t(r.u24());
            break;
        case O::IoBit:
        case O::DirBit:
        case O::AbsBit:
            o.reg = f.opd[i] == O::IoBit ? 0 : f.opd[i] == O::DirBit ? 1 : 2;
            o.bit = code & 7;
            o.value = f.opd[i] == O::AbsBit ? r.u16() : r.u8();
            o.kind = O::Bit;
            break;
        case O::BankSel: {
            static const O banks[4] = { O::Pcb, O::Dtb, O::Adb, O::Spb };
            o.kind = banks[code & 3];
            break;
        }
        case O::Rlst:
            o.value = r.u8();
            break;
        case O::Rel:
            o.value = int8_t(r.u8());
            relIndex = i;
            break;
        default:
            break;
        }
    }
    if (relIndex >= 0) {
        Operand& o = out.opd[relIndex];
        o.value = (out.address + out.length + o.value) & 0xFFFF;
    }
    out.form = &f;
}

std::string DecodeTable::hexBytes(const Instruction& in)
{
    std::string text;
    const unsigned n = in.length < sizeof in.bytes ? in.length : unsigned(sizeof in.bytes);
    for (unsigned i = 0; i < n; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", in.bytes[i]);
        if (i)
            text += ' ';
        text += b;
    }
    return text;
}

} // namespace qx::cpu
