#include "Disassembler.h"

#include <cstdio>

namespace qx::cpu {

namespace {

std::string hex(uint32_t v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(v));
    return text;
}

std::string signedDisp(int32_t v)
{
    return std::string(v < 0 ? "-" : "+") + std::to_string(v < 0 ? -v : v);
}

const char* accName(int width)
{
    return width == 32 ? "xwa" : width == 16 ? "wa" : "a";
}

std::string regName(int reg, int width)
{
    const char* prefix = width == 32 ? "rl" : width == 16 ? "rw" : "r";
    return prefix + std::to_string(reg);
}

// Text of a data address given as a direct-page offset.
std::string directAddress(int32_t offset, int dpr)
{
    if (dpr < 0)
        return std::string("dpr:") + hex(uint32_t(offset) & 0xFF, 2);
    return hex((uint32_t(dpr) << 8) | (uint32_t(offset) & 0xFF), 4);
}

std::string operandText(const Instruction& in, const Operand& o, int dpr)
{
    const Form& f = *in.form;
    const int w = f.width;
    const uint32_t bank = in.address & 0xFF0000;
    switch (o.kind) {
    case Opd::A: return (f.op == Op::Pushw || f.op == Op::Popw) ? "a" : accName(w);
    case Opd::AH: return (w == 16 && f.op != Op::Pushw && f.op != Op::Popw) ? "wah" : "ah";
    case Opd::AtA: return "@a";
    case Opd::R0: return "r0";
    case Opd::Imm: {
        const int digits = w == 32 ? 8 : w == 16 ? 4 : 2;
        if (f.op == Op::Addsp || f.op == Op::Link)
            return std::string("#") + std::to_string(o.value);
        return std::string("#") + hex(uint32_t(o.value) & (w == 32 ? 0xFFFFFFFFu : (1u << digits * 4) - 1), digits);
    }
    case Opd::Io: return std::string("[") + hex(uint32_t(o.value), 4) + "]";
    case Opd::Dir: return std::string("[") + directAddress(o.value, dpr) + "]";
    case Opd::Abs:
        if (f.op == Op::Jmp || f.op == Op::Call || f.op == Op::Unimplemented)
            return hex(bank | uint32_t(o.value), 6);
        return std::string("[") + hex(uint32_t(o.value), 4) + "]";
    case Opd::Abs24: return hex(uint32_t(o.value), 6);
    case Opd::Rel: return hex(bank | uint32_t(o.value), 6);
    case Opd::Reg: return regName(o.reg, w);
    case Opd::AtRw: return std::string("@rw") + std::to_string(o.reg);
    case Opd::AtRwInc: return std::string("@rw") + std::to_string(o.reg) + "+";
    case Opd::AtRwDisp8:
    case Opd::AtRwDisp16: return std::string("@rw") + std::to_string(o.reg) + signedDisp(o.value);
    case Opd::AtRwRw7: return std::string("@rw") + std::to_string(o.reg) + "+rw7";
    case Opd::AtPcDisp16: return std::string("@pc") + signedDisp(o.value);
    case Opd::AtRlDisp8: return std::string("@rl") + std::to_string(o.reg) + signedDisp(o.value);
    case Opd::Bit: {
        const std::string addr = o.reg == 1 ? directAddress(o.value, dpr) : hex(uint32_t(o.value), 4);
        return std::string("[") + addr + ":" + std::to_string(o.bit) + "]";
    }
    case Opd::Pcb: return "pcb";
    case Opd::Dtb: return "dtb";
    case Opd::Adb: return "adb";
    case Opd::Spb: return "spb";
    case Opd::Ssb: return "ssb";
    case Opd::Usb: return "usb";
    case Opd::Dpr: return "dpr";
    case Opd::Sp: return "sp";
    case Opd::Ps: return "ps";
    case Opd::Ccr: return "ccr";
    case Opd::Rp: return "rp";
    case Opd::Ilm: return "ilm";
    case Opd::Rlst: {
        std::string list;
        for (int i = 0; i < 8; ++i)
            if (o.value & (1 << i))
                list += std::string(list.empty() ? "rw" : ",rw") + std::to_string(i);
        return std::string("(") + list + ")";
    }
    case Opd::Vec: return std::string("#") + std::to_string(o.value);
    default: return "";
    }
}

const char* const kConditions[16] = { "bz", "bnz", "bc", "bnc", "bn", "bp", "bv", "bnv",
                                      "bt", "bnt", "blt", "bge", "ble", "bgt", "bls", "bhi" };

} // namespace

std::string Disassembler::text(const Instruction& in, int dpr)
{
    if (!in.form) {
        std::string t = "db ";
        for (unsigned i = 0; i < in.length && i < sizeof in.bytes; ++i)
            t += std::string(i ? "," : "") + hex(in.bytes[i], 2);
        return t;
    }
    const Form& f = *in.form;
    std::string t = f.op == Op::Bcc ? kConditions[in.bytes[0] & 0x0F] : f.name;
    const bool indirect = f.op == Op::JmpInd || f.op == Op::CallInd || f.op == Op::JmppInd || f.op == Op::CallpInd;
    bool first = true;
    for (int i = 0; i < 3; ++i) {
        const Operand& o = in.opd[i];
        if (o.kind == Opd::None || o.kind == Opd::One || (i == 1 && (f.flags & kHideSrc)))
            continue;
        std::string part = operandText(in, o, dpr);
        if (indirect)
            part = std::string("@") + part; // the target is the register's value or the word (long) in memory
        t += std::string(first ? " " : ",") + part;
        first = false;
    }
    return t;
}

DisasmLine Disassembler::lineOf(const Instruction& in, int dpr)
{
    DisasmLine out;
    out.address = in.address;
    out.bytes.assign(in.bytes, in.bytes + (in.length < sizeof in.bytes ? in.length : sizeof in.bytes));
    out.text = text(in, dpr);
    out.known = in.form != nullptr;
    return out;
}

DisasmLine Disassembler::line(const ByteSource& source, uint32_t address, int dpr)
{
    Instruction in;
    DecodeTable::decode(source, address, in);
    return lineOf(in, dpr);
}

std::vector<DisasmLine> Disassembler::range(const ByteSource& source, uint32_t start, uint32_t end, int dpr)
{
    std::vector<DisasmLine> lines;
    int lastImmediate = -1; // value of a "mov a,#n" just before
    for (uint32_t address = start; address < end;) {
        Instruction in;
        DecodeTable::decode(source, address, in);
        lines.push_back(lineOf(in, dpr));

        int immediate = -1;
        if (in.form && in.form->op == Op::MovA && in.form->width == 8 && in.opd[1].kind == Opd::Imm
            && !(in.form->flags & kSigned))
            immediate = in.opd[1].value & 0xFF;
        if (in.form && in.form->op == Op::Mov && in.opd[0].kind == Opd::Dpr)
            dpr = lastImmediate;
        lastImmediate = immediate;
        address += in.length;
    }
    return lines;
}

std::string Disassembler::format(const DisasmLine& line)
{
    char address[16];
    std::snprintf(address, sizeof address, "%06X", unsigned(line.address));
    std::string bytes;
    for (size_t i = 0; i < line.bytes.size(); ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", line.bytes[i]);
        bytes += std::string(i ? " " : "") + std::string(b);
    }
    bytes.resize(bytes.size() < 21 ? 21 : bytes.size() + 1, ' ');
    return std::string(address) + "  " + bytes + line.text;
}

} // namespace qx::cpu
