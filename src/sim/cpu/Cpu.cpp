#include "Cpu.h"

#include "Alu.h"

#include <array>
#include <cassert>
#include <cstdio>
#include <unordered_map>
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

// Operand kind and width left to the instruction (see Cpu::exec).
constexpr Opd kAnyKind = Opd(0xFF);

// Whether each branch condition (bits 3..0 of a Bcc opcode) holds, a bit per
// combination of the flags C, V, Z, N and T (the low five bits of PS).
constexpr std::array<uint32_t, 16> kConditions = [] {
    std::array<uint32_t, 16> table {};
    for (unsigned code = 0; code < 16; ++code)
        for (unsigned flags = 0; flags < 32; ++flags) {
            const bool z = flags & kFlagZ, c = flags & kFlagC, n = flags & kFlagN;
            const bool v = flags & kFlagV, t = flags & kFlagT;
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
            if ((code & 1) ? !result : result)
                table[code] |= 1u << flags;
        }
    return table;
}();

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

[[gnu::always_inline]] inline bool Cpu::stepOnce()
{
    const uint32_t pc = r_.pc24();
    if (decodedGeneration_ != bus_.flashGeneration()) [[unlikely]]
        dropDecoded();
    const Decoded* d = nullptr;
    if (const DecodedPage* page = decoded_[pc >> 8].get(); page && (*page)[pc & 0xFF].run) [[likely]]
        d = &(*page)[pc & 0xFF];
    else try {
        d = &fetchSlow(pc);
    } catch (const BusFault& fault) {
        halted_ = true;
        haltMessage_ = std::string("Instruction fetch failed at ") + hex24(pc) + ": " + fault.what();
        return false;
    }
    if (!d->plain || nccNext_ || bankNext_) [[unlikely]]
        return stepSpecial(*d);

    // No prefix before or in this instruction: nothing to carry over.
    if (!runPlain(*d))
        return false;
    ++count_;
    return true;
}

bool Cpu::runPlain(const Decoded& d)
{
    // The handler leaves the registers as they were when the bus faults, but PC.
    nextPc_ = d.nextPc;
    r_.pc = uint16_t(nextPc_);
    try {
        d.run(*this, d.in);
    } catch (const BusFault& fault) {
        r_.pc = uint16_t(d.in.address);
        halt(d.in, fault.what() + std::string(", instruction"));
        return false;
    }
    return true;
}

bool Cpu::step()
{
    if (halted_)
        return false;
    return stepOnce();
}

bool Cpu::stepSpecial(const Decoded& d)
{
    const Instruction& in = d.in;
    if (!in.form) {
        halt(in, "Unknown instruction");
        return false;
    }
    const Op op = in.form->op;
    if (op == Op::Unimplemented) {
        halt(in, std::string("Unimplemented instruction ") + in.form->name);
        return false;
    }
    const Registers saved = r_;
    const bool prefix = op == Op::Ncc || op == Op::BankPrefix;
    const bool ncc = nccNext_;
    bankPrefix_ = bankNext_;
    prefixBank_ = bankNextValue_;
    if (!prefix)
        nccNext_ = bankNext_ = false;
    nextPc_ = d.nextPc;
    r_.pc = uint16_t(nextPc_);
    try {
        d.run(*this, in);
    } catch (const BusFault& fault) {
        // The prefixes stay in force for the instruction the core halted at.
        r_ = saved;
        nccNext_ = ncc;
        bankNext_ = bankPrefix_;
        bankPrefix_ = false;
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
    if (maxInstructions > 0 && r_.pc24() != stopAt && halted_)
        return RunResult::Halted;
    // The loop of stepOnce, with the common case inline: a decoded plain
    // instruction and no prefix in force. After an instruction that went on
    // to the next address in the same page, the next entry is found without
    // a look-up. Instructions run here are counted at the end.
    static const Decoded notDecoded; // not plain: takes the way of stepOnce
    RunResult result = RunResult::Limit;
    uint64_t i = 0, slow = 0;
    uint32_t pc = r_.pc24();
    // The entry for PC when known, and not plain while a prefix is in force.
    const Decoded* d = prefixPending() ? &notDecoded : nullptr;
    for (; i < maxInstructions; ++i) {
        if (pc == stopAt) {
            result = RunResult::Reached;
            break;
        }
        if (decodedGeneration_ != bus_.flashGeneration()) [[unlikely]] {
            dropDecoded();
            d = prefixPending() ? &notDecoded : nullptr;
        }
        if (!d) {
            const DecodedPage* page = decoded_[pc >> 8].get();
            d = page ? &(*page)[pc & 0xFF] : &notDecoded;
        }
        if (!d->plain) [[unlikely]] {
            if (!stepOnce()) {
                result = RunResult::Halted;
                break;
            }
            ++slow;
            pc = r_.pc24();
            d = prefixPending() ? &notDecoded : nullptr;
            continue;
        }
        if (!runPlain(*d)) {
            result = RunResult::Halted;
            break;
        }
        if (d->straight) {
            assert(r_.pc24() == d->nextPc);
            pc = d->nextPc;
            d += d->in.length;
        } else {
            pc = r_.pc24();
            d = d->samePage && pc == d->nextPc ? d + d->in.length : nullptr;
        }
    }
    count_ += i - slow;
    if (result == RunResult::Limit && pc == stopAt)
        result = RunResult::Reached;
    return result;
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

[[gnu::always_inline]] inline uint32_t Cpu::regAddress(int reg, int width) const
{
    const uint32_t bank = r_.bankAddress();
    switch (width) {
    case 8: return bank + 8 + (reg & 7);
    case 16: return bank + 2 * (reg & 7);
    default: return bank + 4 * (reg & 3);
    }
}

template <Opd K>
[[gnu::always_inline]] inline Cpu::Place Cpu::resolve(const Operand& o, int width)
{
    auto mem = [](uint32_t a) { return Place { Place::Mem, Opd::None, a & 0xFFFFFF }; };
    auto rwValue = [this](int i) { return bus_.read16(r_.bankAddress() + 2 * (i & 7)); };
    switch (K == kAnyKind ? o.kind : K) {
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
    default: return Place { Place::Special, K == kAnyKind ? o.kind : K, 0 };
    }
}

template <Opd K>
[[gnu::always_inline]] inline uint32_t Cpu::bitAddress(const Operand& o)
{
    switch (K == Opd::IoBit ? 0 : K == Opd::DirBit ? 1 : K == Opd::AbsBit ? 2 : o.reg) {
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

[[gnu::always_inline]] inline uint32_t Cpu::read(const Place& p, int width)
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

[[gnu::always_inline]] inline void Cpu::write(const Place& p, int width, uint32_t v)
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

[[gnu::always_inline]] inline void Cpu::writeResult(const Place& p, int width, uint32_t v)
{
    if (p.kind == Place::Acc && width == 8)
        r_.setAl(uint16_t(v & 0xFF));
    else
        write(p, width, v);
}

[[gnu::always_inline]] inline void Cpu::setNZ(uint32_t v, int width)
{
    v &= mask(width);
    r_.setFlag(kFlagZ, v == 0);
    r_.setFlag(kFlagN, (v >> (width - 1)) & 1);
}

[[gnu::always_inline]] inline void Cpu::setArith(bool n, bool z, bool v, bool c)
{
    r_.ps = uint16_t((r_.ps & ~(kFlagN | kFlagZ | kFlagV | kFlagC)) | (n ? kFlagN : 0) | (z ? kFlagZ : 0)
                     | (v ? kFlagV : 0) | (c ? kFlagC : 0));
}

inline void Cpu::loadA(uint32_t v)
{
    r_.a = (r_.a << 16) | (v & 0xFFFF);
}

inline bool Cpu::condition(uint8_t code) const
{
    return (kConditions[code & 0x0F] >> (r_.ps & 0x1F)) & 1;
}

template <Op OP, Opd K0, Opd K1, int W>
[[gnu::always_inline]] inline void Cpu::exec(const Instruction& in)
{
    const Form& f = *in.form;
    [[maybe_unused]] const int w = W != 0 ? W : f.width;
    [[maybe_unused]] auto branch = [this](const Operand& target) { r_.pc = uint16_t(target.value); };
    [[maybe_unused]] auto first = [&](int width) { return resolve<K0>(in.opd[0], width); };
    [[maybe_unused]] auto second = [&](int width) { return resolve<K1>(in.opd[1], width); };

    if constexpr (OP == Op::Nop || OP == Op::Unimplemented) {
    } else if constexpr (OP == Op::Ncc) {
        nccNext_ = true;
    } else if constexpr (OP == Op::BankPrefix) {
        bankNext_ = true;
        bankNextValue_ = specialRead(in.opd[0].kind);

    } else if constexpr (OP == Op::Mov) {
        const uint32_t v = read(second(w), w);
        write(first(w), w, v);
        if (f.flags & kSetsNZ)
            setNZ(v, w);
    } else if constexpr (OP == Op::MovA || OP == Op::MovAKeep) {
        uint32_t v = read(second(w), w);
        if (f.flags & kSigned)
            v = uint32_t(signExtend(v, w));
        if (OP == Op::MovA)
            loadA(v);
        else
            r_.setAl(uint16_t(v));
        setNZ(v, w);
    } else if constexpr (OP == Op::Movea) {
        const uint16_t offset = uint16_t(second(w).addr);
        const Place d = first(w);
        if (d.kind == Place::Acc)
            loadA(offset);
        else
            write(d, 16, offset);
    } else if constexpr (OP == Op::Xch) {
        const Place d = first(w);
        const Place s = second(w);
        const uint32_t x = read(d, w), y = read(s, w);
        writeResult(d, w, y);
        write(s, w, x);

    } else if constexpr (OP == Op::Add || OP == Op::Sub || OP == Op::SubRev || OP == Op::Addc || OP == Op::Subc
                         || OP == Op::SubcRev || OP == Op::Cmp || OP == Op::CmpRev) {
        const Place d = first(w);
        const Place s = second(w);
        uint32_t x = read(d, w), y = read(s, w);
        if (OP == Op::SubRev || OP == Op::SubcRev || OP == Op::CmpRev)
            std::swap(x, y);
        const bool carry = r_.flag(kFlagC);
        uint32_t result = 0;
        AluFlags fl;
        if (OP == Op::Add)
            fl = addW(w, x, y, false, result);
        else if (OP == Op::Addc)
            fl = addW(w, x, y, carry, result);
        else if (OP == Op::Subc || OP == Op::SubcRev)
            fl = subW(w, x, y, carry, result);
        else
            fl = subW(w, x, y, false, result);
        if (OP != Op::Cmp && OP != Op::CmpRev)
            writeResult(d, w, result);
        setArith(fl.n, fl.z, fl.v, fl.c);
    } else if constexpr (OP == Op::And || OP == Op::Or || OP == Op::Xor) {
        const Place d = first(w);
        const Place s = second(w);
        const uint32_t x = read(d, w), y = read(s, w);
        const uint32_t result = OP == Op::And ? (x & y) : OP == Op::Or ? (x | y) : (x ^ y);
        write(d, w, result);
        setNZ(result, w);
        r_.setFlag(kFlagV, false);
    } else if constexpr (OP == Op::Neg) {
        const Place d = first(w);
        uint32_t result = 0;
        const AluFlags fl = subW(w, 0, read(d, w), false, result);
        writeResult(d, w, result);
        setArith(fl.n, fl.z, fl.v, fl.c);
    } else if constexpr (OP == Op::Not) {
        const Place d = first(w);
        const uint32_t result = ~read(d, w) & mask(w);
        write(d, w, result);
        setNZ(result, w);
        r_.setFlag(kFlagV, false);
    } else if constexpr (OP == Op::Inc || OP == Op::Dec) {
        const Place d = first(w);
        uint32_t result = 0;
        const uint32_t x = read(d, w);
        const AluFlags fl = OP == Op::Inc ? addW(w, x, 1, false, result) : subW(w, x, 1, false, result);
        write(d, w, result);
        setArith(fl.n, fl.z, fl.v, r_.flag(kFlagC));
    } else if constexpr (OP == Op::Adddc || OP == Op::Subdc) {
        bool carry = false;
        const uint32_t ah = r_.ah() & 0xFF, al = r_.al() & 0xFF;
        const uint32_t result = OP == Op::Adddc ? bcdAdd(ah, al, r_.flag(kFlagC), carry)
                                                : bcdSub(ah, al, r_.flag(kFlagC), carry);
        r_.setAl(uint16_t(result));
        setNZ(result, 8);
        r_.setFlag(kFlagC, carry);

    } else if constexpr (OP == Op::Mulu || OP == Op::Mul) {
        const uint32_t y = read(second(w), w);
        const uint32_t x = r_.al() & mask(w);
        if (w == 8)
            r_.setAl(uint16_t(OP == Op::Mulu ? x * y : uint32_t(signExtend(x, 8) * signExtend(y, 8))));
        else
            r_.a = OP == Op::Mulu ? x * y : uint32_t(int64_t(signExtend(x, 16)) * signExtend(y, 16));
    } else if constexpr (OP == Op::MuluAh || OP == Op::MulAh) {
        const uint32_t x = r_.ah() & mask(w), y = r_.al() & mask(w);
        if (w == 8)
            r_.setAl(uint16_t(OP == Op::MuluAh ? x * y : uint32_t(signExtend(x, 8) * signExtend(y, 8))));
        else
            r_.a = OP == Op::MuluAh ? x * y : uint32_t(int64_t(signExtend(x, 16)) * signExtend(y, 16));
    } else if constexpr (OP == Op::Divu || OP == Op::Div || OP == Op::DivuAh || OP == Op::DivAh) {
        // Dividend: AL (byte division) or A (word division) by an operand, or AH by AL.
        constexpr bool byAh = OP == Op::DivuAh || OP == Op::DivAh;
        constexpr bool isSigned = OP == Op::Div || OP == Op::DivAh;
        Place divisorPlace { Place::Acc, Opd::None, 0 };
        uint32_t dividend = 0, divisor = 0;
        if (byAh) {
            dividend = r_.ah();
            divisor = r_.al() & 0xFF;
        } else {
            divisorPlace = second(w);
            divisor = read(divisorPlace, w);
            dividend = w == 8 ? r_.al() : r_.a;
        }
        if (divisor == 0) {
            r_.setFlag(kFlagV, true);
            r_.setFlag(kFlagC, true);
            return;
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
            return;
        }
        r_.setFlag(kFlagV, false);
        r_.setAl(uint16_t(uint32_t(q) & mask(w)));
        if (byAh)
            r_.setAh(uint16_t(uint32_t(rem) & 0xFF));
        else
            write(divisorPlace, w, uint32_t(rem) & mask(w));

    } else if constexpr (OP == Op::Lsl || OP == Op::Lsr || OP == Op::Asr) {
        const Place d = first(w);
        const unsigned count = read(second(8), 8);
        uint32_t x = read(d, w);
        bool c = false, t = false;
        for (unsigned i = 0; i < count; ++i) {
            if (OP == Op::Lsl) {
                c = (x >> (w - 1)) & 1;
                x = (x << 1) & mask(w);
            } else {
                t = t || c;
                c = x & 1;
                const uint32_t sign = OP == Op::Asr ? (x & (1u << (w - 1))) : 0;
                x = (x >> 1) | sign;
            }
        }
        write(d, w, x);
        setNZ(x, w);
        r_.setFlag(kFlagC, c);
        if (OP != Op::Lsl)
            r_.setFlag(kFlagT, t);
    } else if constexpr (OP == Op::Rolc || OP == Op::Rorc) {
        const Place d = first(8);
        const uint32_t x = read(d, 8);
        const uint32_t cin = r_.flag(kFlagC) ? 1 : 0;
        const uint32_t result = OP == Op::Rolc ? ((x << 1) | cin) & 0xFF : (x >> 1) | (cin << 7);
        write(d, 8, result);
        r_.setFlag(kFlagC, OP == Op::Rolc ? (x & 0x80) : (x & 1));
        setNZ(result, 8);
    } else if constexpr (OP == Op::Nrml) {
        uint32_t x = r_.a;
        uint8_t count = 0;
        if (x != 0)
            while (!(x & 0x80000000u)) {
                x <<= 1;
                ++count;
            }
        bus_.write8(r_.bankAddress() + 8, count);
        r_.a = x;
        r_.setFlag(kFlagZ, x == 0);
    } else if constexpr (OP == Op::Ext) {
        r_.setAl(uint16_t(signExtend(r_.al(), 8)));
        setNZ(r_.al(), 16);
    } else if constexpr (OP == Op::Extw) {
        r_.a = uint32_t(signExtend(r_.al(), 16));
        setNZ(r_.a, 32);
    } else if constexpr (OP == Op::Zext) {
        r_.setAl(r_.al() & 0xFF);
        setNZ(r_.al(), 16);
    } else if constexpr (OP == Op::Zextw) {
        r_.a &= 0xFFFF;
        setNZ(r_.a, 32);
    } else if constexpr (OP == Op::Swap) {
        r_.setAl(uint16_t((r_.al() >> 8) | (r_.al() << 8)));
    } else if constexpr (OP == Op::Swapw) {
        r_.a = (r_.a >> 16) | (r_.a << 16);

    } else if constexpr (OP == Op::Bcc) {
        if (condition(in.bytes[0] & 0x0F))
            branch(in.opd[0]);
    } else if constexpr (OP == Op::Bra) {
        branch(in.opd[0]);
    } else if constexpr (OP == Op::Cbne) {
        uint32_t result = 0;
        const AluFlags fl = subW(w, read(first(w), w), uint32_t(in.opd[1].value) & mask(w), false, result);
        setArith(fl.n, fl.z, fl.v, fl.c);
        if (!fl.z)
            branch(in.opd[2]);
    } else if constexpr (OP == Op::Dbnz) {
        const Place d = first(w);
        uint32_t result = 0;
        const AluFlags fl = subW(w, read(d, w), 1, false, result);
        write(d, w, result);
        setArith(fl.n, fl.z, fl.v, r_.flag(kFlagC));
        if (result != 0)
            branch(in.opd[1]);
    } else if constexpr (OP == Op::Jmp) {
        r_.pc = in.opd[0].kind == Opd::AtA ? r_.al() : uint16_t(in.opd[0].value);
    } else if constexpr (OP == Op::JmpInd) {
        r_.pc = uint16_t(read(first(16), 16));
    } else if constexpr (OP == Op::Jmpp) {
        r_.pcb = uint8_t(in.opd[0].value >> 16);
        r_.pc = uint16_t(in.opd[0].value);
    } else if constexpr (OP == Op::JmppInd) {
        const uint32_t target = read(first(32), 32);
        r_.pcb = uint8_t(target >> 16);
        r_.pc = uint16_t(target);
    } else if constexpr (OP == Op::Call) {
        push16(uint16_t(nextPc_));
        r_.pc = uint16_t(in.opd[0].value);
    } else if constexpr (OP == Op::CallInd) {
        const uint16_t target = uint16_t(read(first(16), 16));
        push16(uint16_t(nextPc_));
        r_.pc = target;
    } else if constexpr (OP == Op::Callp || OP == Op::CallpInd) {
        uint32_t target = 0;
        if constexpr (OP == Op::Callp)
            target = uint32_t(in.opd[0].value);
        else
            target = read(first(32), 32);
        push16(r_.pcb);
        push16(uint16_t(nextPc_));
        r_.pcb = uint8_t(target >> 16);
        r_.pc = uint16_t(target);
    } else if constexpr (OP == Op::Ret) {
        r_.pc = pop16();
    } else if constexpr (OP == Op::Retp) {
        r_.pc = pop16();
        r_.pcb = uint8_t(pop16());
    } else if constexpr (OP == Op::Reti) {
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

    } else if constexpr (OP == Op::MovbToA) {
        const uint32_t v = (bus_.read8(bitAddress<K1>(in.opd[1])) >> in.opd[1].bit) & 1 ? 0xFF : 0x00;
        loadA(v);
        setNZ(v, 8);
    } else if constexpr (OP == Op::MovbFromA) {
        const uint32_t addr = bitAddress<K0>(in.opd[0]);
        const uint8_t bit = uint8_t(1u << in.opd[0].bit);
        const uint8_t old = bus_.read8(addr);
        bus_.write8(addr, uint8_t((r_.al() & 0xFF) ? (old | bit) : (old & ~bit)));
        setNZ(r_.al(), 8);
    } else if constexpr (OP == Op::Setb || OP == Op::Clrb) {
        const uint32_t addr = bitAddress<K0>(in.opd[0]);
        const uint8_t bit = uint8_t(1u << in.opd[0].bit);
        const uint8_t old = bus_.read8(addr);
        bus_.write8(addr, uint8_t(OP == Op::Setb ? (old | bit) : (old & ~bit)));
    } else if constexpr (OP == Op::Bbc || OP == Op::Bbs || OP == Op::Sbbs) {
        const uint32_t addr = bitAddress<K0>(in.opd[0]);
        const uint8_t old = bus_.read8(addr);
        const bool set = (old >> in.opd[0].bit) & 1;
        if (OP == Op::Sbbs)
            bus_.write8(addr, uint8_t(old | (1u << in.opd[0].bit)));
        r_.setFlag(kFlagZ, !set);
        if (OP == Op::Bbc ? !set : set)
            branch(in.opd[1]);

    } else if constexpr (OP == Op::MovRp) {
        r_.setRp(uint8_t(in.opd[1].value));
    } else if constexpr (OP == Op::MovIlm) {
        r_.setIlm(uint8_t(in.opd[1].value));
    } else if constexpr (OP == Op::AndCcr) {
        r_.ps = uint16_t(r_.ps & (0xFF00 | in.opd[1].value));
    } else if constexpr (OP == Op::OrCcr) {
        r_.ps = uint16_t(r_.ps | (in.opd[1].value & 0x7F));
    } else if constexpr (OP == Op::Pushw) {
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
    } else if constexpr (OP == Op::Popw) {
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
    } else if constexpr (OP == Op::Link) {
        push16(rw(3));
        setRw(3, r_.sp());
        r_.setSp(uint16_t(r_.sp() - (in.opd[0].value & 0xFF)));
    } else if constexpr (OP == Op::Unlink) {
        r_.setSp(rw(3));
        setRw(3, pop16());
    } else if constexpr (OP == Op::Addsp) {
        r_.setSp(uint16_t(r_.sp() + in.opd[0].value));
    } else if constexpr (OP == Op::Fils) {
        const uint32_t bank = uint32_t(specialRead(in.opd[0].kind)) << 16;
        const uint32_t fill = r_.ah() & mask(w);
        for (uint16_t n = rw(0); n != 0; --n) {
            write(Place { Place::Mem, Opd::None, bank | r_.al() }, w, fill);
            r_.setAl(uint16_t(r_.al() + w / 8));
            setRw(0, uint16_t(n - 1));
        }
        setNZ(fill, w);
    } else {
        static_assert(OP == Op::Nop, "every operation has a body");
    }
}

// The handlers the decode cache keeps: one per operation, and for the moves,
// arithmetic and logic of compiled code also one per operand kinds and width,
// where operand access folds into straight-line code.
struct Cpu::Handlers {
    // Operations that may fault on the bus after changing a register (several
    // stack accesses, a store after a register changed). The others change
    // registers only once every access that may fault is done, so that a
    // fault needs nothing put back but the PC.
    static constexpr bool changesBeforeFault(Op op)
    {
        switch (op) {
        case Op::Xch:
        case Op::Divu:
        case Op::Div:
        case Op::DivuAh:
        case Op::DivAh:
        case Op::Callp:
        case Op::CallpInd:
        case Op::Retp:
        case Op::Reti:
        case Op::Pushw:
        case Op::Popw:
        case Op::Link:
        case Op::Unlink:
        case Op::Fils: return true;
        default: return false;
        }
    }

    // Operations that may set PC to anything but the next instruction.
    static constexpr bool mayJump(Op op)
    {
        switch (op) {
        case Op::Bcc:
        case Op::Bra:
        case Op::Cbne:
        case Op::Dbnz:
        case Op::Jmp:
        case Op::JmpInd:
        case Op::Jmpp:
        case Op::JmppInd:
        case Op::Call:
        case Op::CallInd:
        case Op::Callp:
        case Op::CallpInd:
        case Op::Ret:
        case Op::Retp:
        case Op::Reti:
        case Op::Bbc:
        case Op::Bbs:
        case Op::Sbbs:
        case Op::Unimplemented: return true;
        default: return false;
        }
    }

    template <Op OP, Opd K0, Opd K1, int W>
    static void run(Cpu& cpu, const Instruction& in)
    {
        if constexpr (changesBeforeFault(OP)) {
            const Registers saved = cpu.r_;
            try {
                cpu.exec<OP, K0, K1, W>(in);
            } catch (const BusFault&) {
                cpu.r_ = saved;
                throw;
            }
        } else {
            cpu.exec<OP, K0, K1, W>(in);
        }
    }

    template <size_t... I>
    static constexpr std::array<Handler, sizeof...(I)> perOperation(std::index_sequence<I...>)
    {
        return { &run<Op(I), kAnyKind, kAnyKind, 0>... };
    }
    static Handler forOperation(Op op)
    {
        static constexpr auto table = perOperation(std::make_index_sequence<size_t(Op::Unimplemented) + 1>());
        return table[size_t(op)];
    }

    static constexpr uint32_t key(Op op, Opd k0, Opd k1, int width)
    {
        return (uint32_t(op) << 24) | (uint32_t(k0) << 16) | (uint32_t(k1) << 8) | uint32_t(width);
    }
    using Table = std::unordered_map<uint32_t, Handler>;

    // OP with first operand K0 and each of the second operands Ks, at width W.
    template <Op OP, int W, Opd K0, Opd... Ks>
    static void withSecond(Table& t)
    {
        (t.emplace(key(OP, K0, Ks, W), &run<OP, K0, Ks, W>), ...);
    }
    // OP with each of the first operands Ks and second operand K1, at width W.
    template <Op OP, int W, Opd K1, Opd... Ks>
    static void withFirst(Table& t)
    {
        (t.emplace(key(OP, Ks, K1, W), &run<OP, Ks, K1, W>), ...);
    }
    template <Op OP, int W>
    static void loadsOfA(Table& t)
    {
        withSecond<OP, W, Opd::A, Opd::Imm, Opd::Io, Opd::Dir, Opd::Abs, Opd::Reg, Opd::AtRw, Opd::AtRwDisp8,
                   Opd::AtRwDisp16>(t);
    }
    template <Op OP, int W>
    static void arithmetic(Table& t)
    {
        withSecond<OP, W, Opd::A, Opd::Imm, Opd::Dir, Opd::Abs, Opd::Reg, Opd::AtRwDisp8>(t);
    }

    static Table specialised()
    {
        Table t;
        loadsOfA<Op::MovA, 8>(t);
        loadsOfA<Op::MovA, 16>(t);
        loadsOfA<Op::Mov, 32>(t);
        withFirst<Op::Mov, 8, Opd::A, Opd::Io, Opd::Dir, Opd::Abs, Opd::Reg, Opd::AtRw, Opd::AtRwDisp8, Opd::AtRwDisp16>(t);
        withFirst<Op::Mov, 16, Opd::A, Opd::Io, Opd::Dir, Opd::Abs, Opd::Reg, Opd::AtRw, Opd::AtRwDisp8, Opd::AtRwDisp16>(t);
        withFirst<Op::Mov, 32, Opd::A, Opd::Abs, Opd::Reg, Opd::AtRw, Opd::AtRwDisp8, Opd::AtRwDisp16>(t);
        withFirst<Op::Mov, 8, Opd::Imm, Opd::Io, Opd::Dir, Opd::Reg>(t);
        withFirst<Op::Mov, 16, Opd::Imm, Opd::Io, Opd::Reg>(t);
        arithmetic<Op::Add, 8>(t);
        arithmetic<Op::Add, 16>(t);
        arithmetic<Op::Add, 32>(t);
        arithmetic<Op::Sub, 8>(t);
        arithmetic<Op::Sub, 16>(t);
        arithmetic<Op::Sub, 32>(t);
        arithmetic<Op::Cmp, 8>(t);
        arithmetic<Op::Cmp, 16>(t);
        arithmetic<Op::Cmp, 32>(t);
        arithmetic<Op::And, 8>(t);
        arithmetic<Op::And, 16>(t);
        arithmetic<Op::Or, 8>(t);
        arithmetic<Op::Or, 16>(t);
        arithmetic<Op::Xor, 8>(t);
        arithmetic<Op::Xor, 16>(t);
        withFirst<Op::Inc, 8, Opd::None, Opd::Reg, Opd::Abs>(t);
        withFirst<Op::Inc, 16, Opd::None, Opd::Reg, Opd::Abs>(t);
        withFirst<Op::Inc, 32, Opd::None, Opd::Reg, Opd::Abs>(t);
        withFirst<Op::Dec, 8, Opd::None, Opd::Reg, Opd::Abs>(t);
        withFirst<Op::Dec, 16, Opd::None, Opd::Reg, Opd::Abs>(t);
        withFirst<Op::Dec, 32, Opd::None, Opd::Reg, Opd::Abs>(t);
        withFirst<Op::Dbnz, 8, Opd::Rel, Opd::Reg>(t);
        withFirst<Op::Dbnz, 16, Opd::Rel, Opd::Reg>(t);
        withSecond<Op::Cbne, 8, Opd::A, Opd::Imm>(t);
        withSecond<Op::Cbne, 16, Opd::A, Opd::Imm>(t);
        // Bit operations by the addressing of the bit (width 0 in the key).
        withFirst<Op::MovbFromA, 0, Opd::A, Opd::IoBit, Opd::DirBit, Opd::AbsBit>(t);
        withSecond<Op::MovbToA, 0, Opd::A, Opd::IoBit, Opd::DirBit, Opd::AbsBit>(t);
        withFirst<Op::Setb, 0, Opd::None, Opd::IoBit, Opd::DirBit, Opd::AbsBit>(t);
        withFirst<Op::Clrb, 0, Opd::None, Opd::IoBit, Opd::DirBit, Opd::AbsBit>(t);
        withFirst<Op::Bbc, 0, Opd::Rel, Opd::IoBit, Opd::DirBit, Opd::AbsBit>(t);
        withFirst<Op::Bbs, 0, Opd::Rel, Opd::IoBit, Opd::DirBit, Opd::AbsBit>(t);
        withFirst<Op::Sbbs, 0, Opd::Rel, Opd::IoBit, Opd::DirBit, Opd::AbsBit>(t);
        return t;
    }

    static Handler choose(const Instruction& in)
    {
        if (!in.form)
            return forOperation(Op::Nop); // never run: the core halts first
        static const Table table = specialised();
        const Form& f = *in.form;
        // A bit operand is keyed by its addressing, as in the table of forms.
        auto kind = [](const Operand& o) {
            static constexpr Opd kBitKinds[] = { Opd::IoBit, Opd::DirBit, Opd::AbsBit };
            return o.kind == Opd::Bit ? kBitKinds[o.reg < 2 ? o.reg : 2] : o.kind;
        };
        const bool bits = kind(in.opd[0]) != in.opd[0].kind || kind(in.opd[1]) != in.opd[1].kind;
        if (auto it = table.find(key(f.op, kind(in.opd[0]), kind(in.opd[1]), bits ? 0 : f.width)); it != table.end())
            return it->second;
        return forOperation(f.op);
    }
};

const Cpu::Decoded& Cpu::fetchSlow(uint32_t pc)
{
    constexpr uint32_t kLongest = sizeof scratch_.in.bytes; // no instruction is longer
    Decoded* d = &scratch_;
    if (bus_.readOnlyFast(pc) && bus_.readOnlyFast(pc + kLongest - 1)) {
        std::unique_ptr<DecodedPage>& page = decoded_[pc >> 8];
        if (!page)
            page = std::make_unique<DecodedPage>();
        d = &(*page)[pc & 0xFF];
    }
    d->run = nullptr;
    d->plain = false;
    DecodeTable::decode(BusBytes(bus_), pc, d->in); // flash bytes cannot fault
    const Instruction& in = d->in;
    const Op op = in.form ? in.form->op : Op::Unimplemented;
    d->nextPc = (in.address & 0xFF0000) | ((in.address + in.length) & 0xFFFF);
    d->plain = op != Op::Unimplemented && op != Op::Ncc && op != Op::BankPrefix;
    d->samePage = d != &scratch_ && (pc & 0xFF) + in.length <= 0xFF;
    d->straight = d->samePage && !Handlers::mayJump(op);
    d->run = Handlers::choose(in);
    return *d;
}

} // namespace qx::cpu
