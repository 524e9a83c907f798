#include "Cpu.h"

#include "Alu.h"

#include <cstdio>
#include <utility>

namespace qx::cpu {

namespace {

class BusBytes : public ByteSource {
public:
    explicit BusBytes(Bus& bus) : bus_(bus) {}
    uint8_t byteAt(uint32_t address) const override { return bus_.read8(address); }

private:
    Bus& bus_;
};

uint32_t mask(int width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

int32_t signExtend(uint32_t v, int width)
{
    if (width >= 32)
        return int32_t(v);
    const uint32_t sign = 1u << (width - 1);
    v &= mask(width);
    return int32_t((v ^ sign) - sign);
}

template <typename T>
AluFlags addT(uint32_t a, uint32_t b, bool c, uint32_t& out)
{
    const auto r = Alu<T>::add(T(a), T(b), c);
    out = r.value;
    return r.flags;
}

template <typename T>
AluFlags subT(uint32_t a, uint32_t b, bool c, uint32_t& out)
{
    const auto r = Alu<T>::sub(T(a), T(b), c);
    out = r.value;
    return r.flags;
}

// The one arithmetic helper, chosen by operand width.
AluFlags addW(int width, uint32_t a, uint32_t b, bool carry, uint32_t& out)
{
    switch (width) {
    case 8: return addT<uint8_t>(a, b, carry, out);
    case 16: return addT<uint16_t>(a, b, carry, out);
    default: return addT<uint32_t>(a, b, carry, out);
    }
}

AluFlags subW(int width, uint32_t a, uint32_t b, bool borrow, uint32_t& out)
{
    switch (width) {
    case 8: return subT<uint8_t>(a, b, borrow, out);
    case 16: return subT<uint16_t>(a, b, borrow, out);
    default: return subT<uint32_t>(a, b, borrow, out);
    }
}

std::string hex24(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", unsigned(v & 0xFFFFFF));
    return text;
}

// Decimal (BCD) addition and subtraction of two bytes with carry.
uint32_t bcdAdd(uint32_t a, uint32_t b, bool carryIn, bool& carryOut)
{
    int lo = int(a & 0x0F) + int(b & 0x0F) + (carryIn ? 1 : 0);
    int hi = int(a >> 4) + int(b >> 4);
    if (lo > 9) {
        lo -= 10;
        ++hi;
    }
    carryOut = hi > 9;
    if (carryOut)
        hi -= 10;
    return uint32_t(((hi & 0x0F) << 4) | (lo & 0x0F));
}

uint32_t bcdSub(uint32_t a, uint32_t b, bool borrowIn, bool& borrowOut)
{
    int lo = int(a & 0x0F) - int(b & 0x0F) - (borrowIn ? 1 : 0);
    int hi = int(a >> 4) - int(b >> 4);
    if (lo < 0) {
        lo += 10;
        --hi;
    }
    borrowOut = hi < 0;
    if (borrowOut)
        hi += 10;
    return uint32_t(((hi & 0x0F) << 4) | (lo & 0x0F));
}

} // namespace

Cpu::Cpu(Bus& bus) : bus_(bus)
{
    reset();
    dropDecoded();
}

void Cpu::reset()
{
    r_ = Registers {};
    nccNext_ = bankNext_ = bankPrefix_ = false;
    clearHalt();
}

void Cpu::halt(const Instruction& in, const std::string& what)
{
    halted_ = true;
    haltMessage_ = what + " at " + hex24(in.address) + ": " + DecodeTable::hexBytes(in);
}

void Cpu::dropDecoded()
{
    decoded_.clear();
    decoded_.resize(0x10000);
    decodedGeneration_ = bus_.flashGeneration();
}

const Instruction& Cpu::fetchSlow(uint32_t pc)
{
    constexpr uint32_t kLongest = sizeof scratch_.bytes; // no instruction is longer
    if (!bus_.readOnlyFast(pc) || !bus_.readOnlyFast(pc + kLongest - 1)) {
        DecodeTable::decode(BusBytes(bus_), pc, scratch_);
        return scratch_;
    }
    std::unique_ptr<DecodedPage>& page = decoded_[pc >> 8];
    if (!page)
        page = std::make_unique<DecodedPage>();
    Instruction& in = (*page)[pc & 0xFF];
    DecodeTable::decode(BusBytes(bus_), pc, in); // flash bytes: cannot fault
    return in;
}

bool Cpu::step()
{
    if (halted_)
        return false;
    return stepOnce();
}

inline bool Cpu::stepOnce()
{
    const uint32_t pc = r_.pc24();
    if (decodedGeneration_ != bus_.flashGeneration()) [[unlikely]]
        dropDecoded();
    const Instruction* fetched = nullptr;
    if (const DecodedPage* page = decoded_[pc >> 8].get(); page && (*page)[pc & 0xFF].length != 0) [[likely]]
        fetched = &(*page)[pc & 0xFF];
    else try {
        fetched = &fetchSlow(pc);
    } catch (const BusFault& fault) {
        halted_ = true;
        haltMessage_ = std::string("Instruction fetch failed at ") + hex24(pc) + ": " + fault.what();
        return false;
    }
    const Instruction& in = *fetched;
    if (!in.form) {
        halt(in, "Unknown instruction");
        return false;
    }
    if (in.form->op == Op::Unimplemented) {
        halt(in, std::string("Unimplemented instruction ") + in.form->name);
        return false;
    }

    const Op op = in.form->op;
    const Registers saved = r_;
    if (!nccNext_ && !bankNext_ && op != Op::Ncc && op != Op::BankPrefix) [[likely]] {
        // No prefix before or in this instruction: nothing to carry over.
        nextPc_ = (in.address & 0xFF0000) | ((in.address + in.length) & 0xFFFF);
        r_.pc = uint16_t(nextPc_);
        try {
            execute(in);
        } catch (const BusFault& fault) {
            r_ = saved;
            halt(in, fault.what() + std::string(", instruction"));
            return false;
        }
        ++count_;
        return true;
    }
    const bool prefix = op == Op::Ncc || op == Op::BankPrefix;
    const bool ncc = nccNext_;
    bankPrefix_ = bankNext_;
    prefixBank_ = bankNextValue_;
    if (!prefix)
        nccNext_ = bankNext_ = false;
    nextPc_ = (in.address & 0xFF0000) | ((in.address + in.length) & 0xFFFF);
    r_.pc = uint16_t(nextPc_);
    try {
        execute(in);
    } catch (const BusFault& fault) {
        r_ = saved;
        halt(in, fault.what() + std::string(", instruction"));
        return false;
    }
    if (ncc && !prefix) {
        // NCC keeps the result flags, except where the instruction sets CCR itself.
        const bool setsCcr = op == Op::AndCcr || op == Op::OrCcr || op == Op::Reti
            || (op == Op::Popw && in.opd[0].kind == Opd::Ps);
        if (!setsCcr)
            r_.ps = uint16_t((r_.ps & ~kResultFlags) | (saved.ps & kResultFlags));
    }
    bankPrefix_ = false;
    ++count_;
    return true;
}

Cpu::RunResult Cpu::runUntil(uint32_t stopAt, uint64_t maxInstructions)
{
    stopAt &= 0xFFFFFF;
    for (uint64_t i = 0; i < maxInstructions; ++i) {
        if (r_.pc24() == stopAt)
            return RunResult::Reached;
        if (halted_ || !stepOnce())
            return RunResult::Halted;
    }
    return r_.pc24() == stopAt ? RunResult::Reached : RunResult::Limit;
}

void Cpu::push16(uint16_t v)
{
    const uint16_t sp = uint16_t(r_.sp() - 2);
    bus_.write16((uint32_t(r_.spb()) << 16) | sp, v);
    r_.setSp(sp);
}

uint16_t Cpu::pop16()
{
    const uint16_t sp = r_.sp();
    const uint16_t v = bus_.read16((uint32_t(r_.spb()) << 16) | sp);
    r_.setSp(uint16_t(sp + 2));
    return v;
}

void Cpu::enterCall(uint32_t entry, uint32_t returnAddress)
{
    push16(uint16_t((returnAddress >> 16) & 0xFF));
    push16(uint16_t(returnAddress));
    r_.pcb = uint8_t(entry >> 16);
    r_.pc = uint16_t(entry);
}

void Cpu::enterInterrupt(uint32_t entry, uint32_t returnAddress)
{
    const bool user = !r_.flag(kFlagS);
    r_.setFlag(kFlagS, true);
    const uint16_t ps = uint16_t(user ? (r_.ps & ~kFlagS) : r_.ps);
    push16(r_.ah());
    push16(r_.al());
    push16(uint16_t((r_.dpr << 8) | r_.adb));
    push16(uint16_t((r_.dtb << 8) | ((returnAddress >> 16) & 0xFF)));
    push16(uint16_t(returnAddress));
    push16(ps);
    r_.pcb = uint8_t(entry >> 16);
    r_.pc = uint16_t(entry);
}

inline uint8_t Cpu::rwBank(int reg) const
{
    switch (reg & 3) {
    case 2: return dataBank(r_.adb);
    case 3: return dataBank(r_.spb());
    default: return dataBank(r_.dtb);
    }
}

inline uint32_t Cpu::regAddress(int reg, int width) const
{
    const uint32_t bank = r_.bankAddress();
    switch (width) {
    case 8: return bank + 8 + (reg & 7);
    case 16: return bank + 2 * (reg & 7);
    default: return bank + 4 * (reg & 3);
    }
}

inline Cpu::Place Cpu::resolve(const Operand& o, int width)
{
    auto mem = [](uint32_t a) { return Place { Place::Mem, Opd::None, a & 0xFFFFFF }; };
    auto rwValue = [this](int i) { return bus_.read16(r_.bankAddress() + 2 * (i & 7)); };
    switch (o.kind) {
    case Opd::A: return Place { Place::Acc, Opd::None, 0 };
    case Opd::AH: return Place { Place::AccHigh, Opd::None, 0 };
    case Opd::Imm: return Place { Place::Imm, Opd::None, uint32_t(o.value) };
    case Opd::One: return Place { Place::Imm, Opd::None, 1 };
    case Opd::R0: return Place { Place::Imm, Opd::None, bus_.read8(r_.bankAddress() + 8) };
    case Opd::Io: return mem(uint32_t(o.value) & 0xFF);
    case Opd::Dir: return mem((uint32_t(dataBank(r_.dtb)) << 16) | (uint32_t(r_.dpr) << 8) | (o.value & 0xFF));
    case Opd::Abs: return mem((uint32_t(dataBank(r_.dtb)) << 16) | (o.value & 0xFFFF));
    case Opd::Abs24: return mem(uint32_t(o.value));
    case Opd::AtA: return mem((uint32_t(dataBank(r_.dtb)) << 16) | r_.al());
    case Opd::Reg: return mem(regAddress(o.reg, width));
    case Opd::AtRw: return mem((uint32_t(rwBank(o.reg)) << 16) | rwValue(o.reg));
    case Opd::AtRwInc: {
        const uint16_t p = rwValue(o.reg);
        bus_.write16(r_.bankAddress() + 2 * o.reg, uint16_t(p + width / 8));
        return mem((uint32_t(rwBank(o.reg)) << 16) | p);
    }
    case Opd::AtRwDisp8:
    case Opd::AtRwDisp16: return mem((uint32_t(rwBank(o.reg)) << 16) | uint16_t(rwValue(o.reg) + o.value));
    case Opd::AtRwRw7: return mem((uint32_t(dataBank(r_.dtb)) << 16) | uint16_t(rwValue(o.reg) + rwValue(7)));
    case Opd::AtPcDisp16: return mem((nextPc_ & 0xFF0000) | uint16_t(nextPc_ + o.value));
    case Opd::AtRlDisp8: return mem(bus_.read32(r_.bankAddress() + 4 * (o.reg & 3)) + uint32_t(o.value));
    default: return Place { Place::Special, o.kind, 0 };
    }
}

inline uint32_t Cpu::bitAddress(const Operand& o)
{
    switch (o.reg) {
    case 0: return uint32_t(o.value) & 0xFF;
    case 1: return (uint32_t(dataBank(r_.dtb)) << 16) | (uint32_t(r_.dpr) << 8) | (o.value & 0xFF);
    default: return (uint32_t(dataBank(r_.dtb)) << 16) | (o.value & 0xFFFF);
    }
}

uint8_t Cpu::specialRead(Opd kind) const
{
    switch (kind) {
    case Opd::Pcb: return r_.pcb;
    case Opd::Dtb: return r_.dtb;
    case Opd::Adb: return r_.adb;
    case Opd::Ssb: return r_.ssb;
    case Opd::Usb: return r_.usb;
    case Opd::Dpr: return r_.dpr;
    case Opd::Spb: return r_.spb();
    default: return 0;
    }
}

void Cpu::specialWrite(Opd kind, uint32_t v)
{
    switch (kind) {
    case Opd::Dtb: r_.dtb = uint8_t(v); break;
    case Opd::Adb: r_.adb = uint8_t(v); break;
    case Opd::Ssb: r_.ssb = uint8_t(v); break;
    case Opd::Usb: r_.usb = uint8_t(v); break;
    case Opd::Dpr: r_.dpr = uint8_t(v); break;
    case Opd::Sp: r_.setSp(uint16_t(v)); break;
    default: break;
    }
}

inline uint32_t Cpu::read(const Place& p, int width)
{
    switch (p.kind) {
    case Place::Acc: return r_.a & mask(width);
    case Place::AccHigh: return r_.ah() & mask(width);
    case Place::Imm: return p.addr & mask(width);
    case Place::Mem:
        switch (width) {
        case 8: return bus_.read8(p.addr);
        case 16: return bus_.read16(p.addr);
        default: return bus_.read32(p.addr);
        }
    case Place::Special:
        if (p.special == Opd::Sp)
            return r_.sp();
        return specialRead(p.special);
    }
    return 0;
}

inline void Cpu::write(const Place& p, int width, uint32_t v)
{
    switch (p.kind) {
    case Place::Acc:
        if (width == 8)
            r_.a = (r_.a & 0xFFFFFF00u) | (v & 0xFF);
        else if (width == 16)
            r_.setAl(uint16_t(v));
        else
            r_.a = v;
        break;
    case Place::AccHigh:
        r_.setAh(uint16_t(width == 8 ? ((r_.ah() & 0xFF00) | (v & 0xFF)) : v));
        break;
    case Place::Imm: break;
    case Place::Mem:
        switch (width) {
        case 8: bus_.write8(p.addr, uint8_t(v)); break;
        case 16: bus_.write16(p.addr, uint16_t(v)); break;
        default: bus_.write32(p.addr, v); break;
        }
        break;
    case Place::Special: specialWrite(p.special, v); break;
    }
}

inline void Cpu::writeResult(const Place& p, int width, uint32_t v)
{
    if (p.kind == Place::Acc && width == 8)
        r_.setAl(uint16_t(v & 0xFF));
    else
        write(p, width, v);
}

inline void Cpu::setNZ(uint32_t v, int width)
{
    v &= mask(width);
    r_.setFlag(kFlagZ, v == 0);
    r_.setFlag(kFlagN, (v >> (width - 1)) & 1);
}

inline void Cpu::setArith(bool n, bool z, bool v, bool c)
{
    r_.setFlag(kFlagN, n);
    r_.setFlag(kFlagZ, z);
    r_.setFlag(kFlagV, v);
    r_.setFlag(kFlagC, c);
}

inline void Cpu::loadA(uint32_t v)
{
    r_.a = (r_.a << 16) | (v & 0xFFFF);
}

inline bool Cpu::condition(uint8_t code) const
{
    const bool z = r_.flag(kFlagZ), c = r_.flag(kFlagC), n = r_.flag(kFlagN);
    const bool v = r_.flag(kFlagV), t = r_.flag(kFlagT);
    bool result = false;
    switch (code >> 1) {
    case 0: result = z; break;
    case 1: result = c; break;
    case 2: result = n; break;
    case 3: result = v; break;
    case 4: result = t; break;
    case 5: result = n != v; break;
    case 6: result = (n != v) || z; break;
    case 7: result = c || z; break;
    }
    return (code & 1) ? !result : result;
}

void Cpu::execute(const Instruction& in)
{
    const Form& f = *in.form;
    const int w = f.width;
    auto branch = [this](const Operand& target) { r_.pc = uint16_t(target.value); };

    switch (f.op) {
    case Op::Nop:
        break;
    case Op::Ncc:
        nccNext_ = true;
        break;
    case Op::BankPrefix:
        bankNext_ = true;
        bankNextValue_ = specialRead(in.opd[0].kind);
        break;

    case Op::Mov: {
        const Place s = resolve(in.opd[1], w);
        const uint32_t v = read(s, w);
        write(resolve(in.opd[0], w), w, v);
        if (f.flags & kSetsNZ)
            setNZ(v, w);
        break;
    }
    case Op::MovA:
    case Op::MovAKeep: {
        uint32_t v = read(resolve(in.opd[1], w), w);
        if (f.flags & kSigned)
            v = uint32_t(signExtend(v, w));
        if (f.op == Op::MovA)
            loadA(v);
        else
            r_.setAl(uint16_t(v));
        setNZ(v, w);
        break;
    }
    case Op::Movea: {
        const Place s = resolve(in.opd[1], w);
        const uint16_t offset = uint16_t(s.addr);
        const Place d = resolve(in.opd[0], w);
        if (d.kind == Place::Acc)
            loadA(offset);
        else
            write(d, 16, offset);
        break;
    }
    case Op::Xch: {
        const Place d = resolve(in.opd[0], w);
        const Place s = resolve(in.opd[1], w);
        const uint32_t x = read(d, w), y = read(s, w);
        writeResult(d, w, y);
        write(s, w, x);
        break;
    }

    case Op::Add:
    case Op::Sub:
    case Op::SubRev:
    case Op::Addc:
    case Op::Subc:
    case Op::SubcRev:
    case Op::Cmp:
    case Op::CmpRev: {
        const Place d = resolve(in.opd[0], w);
        const Place s = resolve(in.opd[1], w);
        uint32_t x = read(d, w), y = read(s, w);
        if (f.op == Op::SubRev || f.op == Op::SubcRev || f.op == Op::CmpRev)
            std::swap(x, y);
        const bool carry = r_.flag(kFlagC);
        uint32_t result = 0;
        AluFlags fl;
        switch (f.op) {
        case Op::Add: fl = addW(w, x, y, false, result); break;
        case Op::Addc: fl = addW(w, x, y, carry, result); break;
        case Op::Subc:
        case Op::SubcRev: fl = subW(w, x, y, carry, result); break;
        default: fl = subW(w, x, y, false, result); break;
        }
        setArith(fl.n, fl.z, fl.v, fl.c);
        if (f.op != Op::Cmp && f.op != Op::CmpRev)
            writeResult(d, w, result);
        break;
    }
    case Op::And:
    case Op::Or:
    case Op::Xor: {
        const Place d = resolve(in.opd[0], w);
        const Place s = resolve(in.opd[1], w);
        const uint32_t x = read(d, w), y = read(s, w);
        const uint32_t result = f.op == Op::And ? (x & y) : f.op == Op::Or ? (x | y) : (x ^ y);
        write(d, w, result);
        setNZ(result, w);
        r_.setFlag(kFlagV, false);
        break;
    }
    case Op::Neg: {
        const Place d = resolve(in.opd[0], w);
        uint32_t result = 0;
        const AluFlags fl = subW(w, 0, read(d, w), false, result);
        setArith(fl.n, fl.z, fl.v, fl.c);
        writeResult(d, w, result);
        break;
    }
    case Op::Not: {
        const Place d = resolve(in.opd[0], w);
        const uint32_t result = ~read(d, w) & mask(w);
        write(d, w, result);
        setNZ(result, w);
        r_.setFlag(kFlagV, false);
        break;
    }
    case Op::Inc:
    case Op::Dec: {
        const Place d = resolve(in.opd[0], w);
        uint32_t result = 0;
        const uint32_t x = read(d, w);
        const AluFlags fl = f.op == Op::Inc ? addW(w, x, 1, false, result) : subW(w, x, 1, false, result);
        setArith(fl.n, fl.z, fl.v, r_.flag(kFlagC));
        write(d, w, result);
        break;
    }
    case Op::Adddc:
    case Op::Subdc: {
        bool carry = false;
        const uint32_t ah = r_.ah() & 0xFF, al = r_.al() & 0xFF;
        const uint32_t result = f.op == Op::Adddc ? bcdAdd(ah, al, r_.flag(kFlagC), carry)
                                                  : bcdSub(ah, al, r_.flag(kFlagC), carry);
        r_.setAl(uint16_t(result));
        setNZ(result, 8);
        r_.setFlag(kFlagC, carry);
        break;
    }

    case Op::Mulu:
    case Op::Mul: {
        const uint32_t y = read(resolve(in.opd[1], w), w);
        const uint32_t x = r_.al() & mask(w);
        if (w == 8)
            r_.setAl(uint16_t(f.op == Op::Mulu ? x * y : uint32_t(signExtend(x, 8) * signExtend(y, 8))));
        else
            r_.a = f.op == Op::Mulu ? x * y : uint32_t(int64_t(signExtend(x, 16)) * signExtend(y, 16));
        break;
    }
    case Op::MuluAh:
    case Op::MulAh: {
        const uint32_t x = r_.ah() & mask(w), y = r_.al() & mask(w);
        if (w == 8)
            r_.setAl(uint16_t(f.op == Op::MuluAh ? x * y : uint32_t(signExtend(x, 8) * signExtend(y, 8))));
        else
            r_.a = f.op == Op::MuluAh ? x * y : uint32_t(int64_t(signExtend(x, 16)) * signExtend(y, 16));
        break;
    }
    case Op::Divu:
    case Op::Div:
    case Op::DivuAh:
    case Op::DivAh: {
        // Dividend: AL (byte division) or A (word division) by an operand, or AH by AL.
        const bool byAh = f.op == Op::DivuAh || f.op == Op::DivAh;
        const bool isSigned = f.op == Op::Div || f.op == Op::DivAh;
        Place divisorPlace { Place::Acc, Opd::None, 0 };
        uint32_t dividend = 0, divisor = 0;
        if (byAh) {
            dividend = r_.ah();
            divisor = r_.al() & 0xFF;
        } else {
            divisorPlace = resolve(in.opd[1], w);
            divisor = read(divisorPlace, w);
            dividend = w == 8 ? r_.al() : r_.a;
        }
        if (divisor == 0) {
            r_.setFlag(kFlagV, true);
            r_.setFlag(kFlagC, true);
            break;
        }
        int64_t q = 0, rem = 0;
        if (isSigned) {
            const int64_t a = signExtend(dividend, 2 * w), b = signExtend(divisor, w);
            q = a / b;
            rem = a % b;
        } else {
            q = int64_t(dividend / divisor);
            rem = int64_t(dividend % divisor);
        }
        const int64_t lo = isSigned ? -(int64_t(1) << (w - 1)) : 0;
        const int64_t hi = isSigned ? (int64_t(1) << (w - 1)) - 1 : int64_t(mask(w));
        r_.setFlag(kFlagC, false);
        if (q < lo || q > hi) {
            r_.setFlag(kFlagV, true);
            break;
        }
        r_.setFlag(kFlagV, false);
        r_.setAl(uint16_t(uint32_t(q) & mask(w)));
        if (byAh)
            r_.setAh(uint16_t(uint32_t(rem) & 0xFF));
        else
            write(divisorPlace, w, uint32_t(rem) & mask(w));
        break;
    }

    case Op::Lsl:
    case Op::Lsr:
    case Op::Asr: {
        const Place d = resolve(in.opd[0], w);
        const unsigned count = read(resolve(in.opd[1], 8), 8);
        uint32_t x = read(d, w);
        bool c = false, t = false;
        for (unsigned i = 0; i < count; ++i) {
            if (f.op == Op::Lsl) {
                c = (x >> (w - 1)) & 1;
                x = (x << 1) & mask(w);
            } else {
                t = t || c;
                c = x & 1;
                const uint32_t sign = f.op == Op::Asr ? (x & (1u << (w - 1))) : 0;
                x = (x >> 1) | sign;
            }
        }
        write(d, w, x);
        setNZ(x, w);
        r_.setFlag(kFlagC, c);
        if (f.op != Op::Lsl)
            r_.setFlag(kFlagT, t);
        break;
    }
    case Op::Rolc:
    case Op::Rorc: {
        const Place d = resolve(in.opd[0], 8);
        const uint32_t x = read(d, 8);
        const uint32_t cin = r_.flag(kFlagC) ? 1 : 0;
        uint32_t result;
        if (f.op == Op::Rolc) {
            r_.setFlag(kFlagC, x & 0x80);
            result = ((x << 1) | cin) & 0xFF;
        } else {
            r_.setFlag(kFlagC, x & 1);
            result = (x >> 1) | (cin << 7);
        }
        write(d, 8, result);
        setNZ(result, 8);
        break;
    }
    case Op::Nrml: {
        uint32_t x = r_.a;
        uint8_t count = 0;
        if (x != 0)
            while (!(x & 0x80000000u)) {
                x <<= 1;
                ++count;
            }
        r_.a = x;
        bus_.write8(r_.bankAddress() + 8, count);
        r_.setFlag(kFlagZ, x == 0);
        break;
    }
    case Op::Ext:
        r_.setAl(uint16_t(signExtend(r_.al(), 8)));
        setNZ(r_.al(), 16);
        break;
    case Op::Extw:
        r_.a = uint32_t(signExtend(r_.al(), 16));
        setNZ(r_.a, 32);
        break;
    case Op::Zext:
        r_.setAl(r_.al() & 0xFF);
        setNZ(r_.al(), 16);
        break;
    case Op::Zextw:
        r_.a &= 0xFFFF;
        setNZ(r_.a, 32);
        break;
    case Op::Swap:
        r_.setAl(uint16_t((r_.al() >> 8) | (r_.al() << 8)));
        break;
    case Op::Swapw:
        r_.a = (r_.a >> 16) | (r_.a << 16);
        break;

    case Op::Bcc:
        if (condition(in.bytes[0] & 0x0F))
            branch(in.opd[0]);
        break;
    case Op::Bra:
        branch(in.opd[0]);
        break;
    case Op::Cbne: {
        uint32_t result = 0;
        const AluFlags fl = subW(w, read(resolve(in.opd[0], w), w), uint32_t(in.opd[1].value) & mask(w), false, result);
        setArith(fl.n, fl.z, fl.v, fl.c);
        if (!fl.z)
            branch(in.opd[2]);
        break;
    }
    case Op::Dbnz: {
        const Place d = resolve(in.opd[0], w);
        uint32_t result = 0;
        const AluFlags fl = subW(w, read(d, w), 1, false, result);
        setArith(fl.n, fl.z, fl.v, r_.flag(kFlagC));
        write(d, w, result);
        if (result != 0)
            branch(in.opd[1]);
        break;
    }
    case Op::Jmp:
        r_.pc = in.opd[0].kind == Opd::AtA ? r_.al() : uint16_t(in.opd[0].value);
        break;
    case Op::JmpInd:
        r_.pc = uint16_t(read(resolve(in.opd[0], 16), 16));
        break;
    case Op::Jmpp:
        r_.pcb = uint8_t(in.opd[0].value >> 16);
        r_.pc = uint16_t(in.opd[0].value);
        break;
    case Op::JmppInd: {
        const uint32_t target = read(resolve(in.opd[0], 32), 32);
        r_.pcb = uint8_t(target >> 16);
        r_.pc = uint16_t(target);
        break;
    }
    case Op::Call:
        push16(uint16_t(nextPc_));
        r_.pc = uint16_t(in.opd[0].value);
        break;
    case Op::CallInd: {
        const uint16_t target = uint16_t(read(resolve(in.opd[0], 16), 16));
        push16(uint16_t(nextPc_));
        r_.pc = target;
        break;
    }
    case Op::Callp:
    case Op::CallpInd: {
        const uint32_t target = f.op == Op::Callp ? uint32_t(in.opd[0].value) : read(resolve(in.opd[0], 32), 32);
        push16(r_.pcb);
        push16(uint16_t(nextPc_));
        r_.pcb = uint8_t(target >> 16);
        r_.pc = uint16_t(target);
        break;
    }
    case Op::Ret:
        r_.pc = pop16();
        break;
    case Op::Retp:
        r_.pc = pop16();
        r_.pcb = uint8_t(pop16());
        break;
    case Op::Reti: {
        // The interrupt frame is on the system stack whatever S says now.
        auto pull = [this] {
            const uint16_t v = bus_.read16((uint32_t(r_.ssb) << 16) | r_.ssp);
            r_.ssp = uint16_t(r_.ssp + 2);
            return v;
        };
        const uint16_t ps = pull();
        const uint16_t pc = pull();
        const uint16_t dtbPcb = pull();
        const uint16_t dprAdb = pull();
        const uint16_t al = pull();
        const uint16_t ah = pull();
        r_.ps = ps;
        r_.pc = pc;
        r_.pcb = uint8_t(dtbPcb);
        r_.dtb = uint8_t(dtbPcb >> 8);
        r_.adb = uint8_t(dprAdb);
        r_.dpr = uint8_t(dprAdb >> 8);
        r_.a = (uint32_t(ah) << 16) | al;
        break;
    }

    case Op::MovbToA: {
        const uint32_t v = (bus_.read8(bitAddress(in.opd[1])) >> in.opd[1].bit) & 1 ? 0xFF : 0x00;
        loadA(v);
        setNZ(v, 8);
        break;
    }
    case Op::MovbFromA: {
        const uint32_t addr = bitAddress(in.opd[0]);
        const uint8_t bit = uint8_t(1u << in.opd[0].bit);
        const uint8_t old = bus_.read8(addr);
        bus_.write8(addr, uint8_t((r_.al() & 0xFF) ? (old | bit) : (old & ~bit)));
        setNZ(r_.al(), 8);
        break;
    }
    case Op::Setb:
    case Op::Clrb: {
        const uint32_t addr = bitAddress(in.opd[0]);
        const uint8_t bit = uint8_t(1u << in.opd[0].bit);
        const uint8_t old = bus_.read8(addr);
        bus_.write8(addr, uint8_t(f.op == Op::Setb ? (old | bit) : (old & ~bit)));
        break;
    }
    case Op::Bbc:
    case Op::Bbs:
    case Op::Sbbs: {
        const uint32_t addr = bitAddress(in.opd[0]);
        const uint8_t old = bus_.read8(addr);
        const bool set = (old >> in.opd[0].bit) & 1;
        r_.setFlag(kFlagZ, !set);
        if (f.op == Op::Sbbs)
            bus_.write8(addr, uint8_t(old | (1u << in.opd[0].bit)));
        if (f.op == Op::Bbc ? !set : set)
            branch(in.opd[1]);
        break;
    }

    case Op::MovRp:
        r_.setRp(uint8_t(in.opd[1].value));
        break;
    case Op::MovIlm:
        r_.setIlm(uint8_t(in.opd[1].value));
        break;
    case Op::AndCcr:
        r_.ps = uint16_t(r_.ps & (0xFF00 | in.opd[1].value));
        break;
    case Op::OrCcr:
        r_.ps = uint16_t(r_.ps | (in.opd[1].value & 0x7F));
        break;
    case Op::Pushw:
        switch (in.opd[0].kind) {
        case Opd::A: push16(r_.al()); break;
        case Opd::AH: push16(r_.ah()); break;
        case Opd::Ps: push16(r_.ps); break;
        default:
            for (int i = 0; i < 8; ++i)
                if (in.opd[0].value & (1 << i))
                    push16(rw(i));
            break;
        }
        break;
    case Op::Popw:
        switch (in.opd[0].kind) {
        case Opd::A: loadA(pop16()); break;
        case Opd::AH: r_.setAh(pop16()); break;
        case Opd::Ps: r_.ps = pop16(); break;
        default:
            for (int i = 7; i >= 0; --i)
                if (in.opd[0].value & (1 << i))
                    setRw(i, pop16());
            break;
        }
        break;
    case Op::Link: {
        push16(rw(3));
        setRw(3, r_.sp());
        r_.setSp(uint16_t(r_.sp() - (in.opd[0].value & 0xFF)));
        break;
    }
    case Op::Unlink:
        r_.setSp(rw(3));
        setRw(3, pop16());
        break;
    case Op::Addsp:
        r_.setSp(uint16_t(r_.sp() + in.opd[0].value));
        break;
    case Op::Fils: {
        const uint32_t bank = uint32_t(specialRead(in.opd[0].kind)) << 16;
        const uint32_t fill = r_.ah() & mask(w);
        for (uint16_t n = rw(0); n != 0; --n) {
            write(Place { Place::Mem, Opd::None, bank | r_.al() }, w, fill);
            r_.setAl(uint16_t(r_.al() + w / 8));
            setRw(0, uint16_t(n - 1));
        }
        setNZ(fill, w);
        break;
    }
    case Op::Unimplemented:
        break;
    }
}

} // namespace qx::cpu
