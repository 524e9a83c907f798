#pragma once
// The F2MC-16LX register file that lives inside the CPU (the general registers
// R0..R7, RW0..RW7, RL0..RL3 live in RAM, in the bank that RP selects).

#include <cstdint>

namespace qx::cpu {

// Bits of the condition code register (the low byte of PS).
enum CcrBit : uint16_t {
    kFlagC = 0x01,
    kFlagV = 0x02,
    kFlagZ = 0x04,
    kFlagN = 0x08,
    kFlagT = 0x10,
    kFlagS = 0x20,
    kFlagI = 0x40,
};

// The flags an arithmetic or logical result can change.
constexpr uint16_t kResultFlags = kFlagC | kFlagV | kFlagZ | kFlagN | kFlagT;

// First byte of the register banks in RAM; bank n starts at kRegisterBankBase + 16 n.
constexpr uint32_t kRegisterBankBase = 0x000180;

struct Registers {
    uint32_t a = 0;      // accumulator: AL is bits 0..15, AH bits 16..31
    uint16_t pc = 0;
    uint8_t pcb = 0;     // program bank
    uint8_t dtb = 0;     // data bank
    uint8_t adb = 0;     // additional data bank
    uint8_t dpr = 0x01;  // direct page
    uint8_t ssb = 0;     // system stack bank
    uint8_t usb = 0;     // user stack bank
    uint16_t ssp = 0;
    uint16_t usp = 0;
    uint16_t ps = 0xE000 | kFlagS; // ILM (15..13), RP (12..8), CCR (7..0)

    uint16_t al() const { return uint16_t(a); }
    uint16_t ah() const { return uint16_t(a >> 16); }
    void setAl(uint16_t v) { a = (a & 0xFFFF0000u) | v; }
    void setAh(uint16_t v) { a = (a & 0x0000FFFFu) | (uint32_t(v) << 16); }

    uint8_t ccr() const { return uint8_t(ps); }
    uint8_t rp() const { return uint8_t((ps >> 8) & 0x1F); }
    uint8_t ilm() const { return uint8_t(ps >> 13); }
    void setRp(uint8_t v) { ps = uint16_t((ps & ~0x1F00) | ((v & 0x1F) << 8)); }
    void setIlm(uint8_t v) { ps = uint16_t((ps & ~0xE000) | ((v & 7) << 13)); }
    bool flag(uint16_t bit) const { return (ps & bit) != 0; }
    void setFlag(uint16_t bit, bool on) { ps = on ? uint16_t(ps | bit) : uint16_t(ps & ~bit); }

    uint32_t pc24() const { return (uint32_t(pcb) << 16) | pc; }
    // The stack in use: the system stack while S is set, else the user stack.
    uint8_t spb() const { return flag(kFlagS) ? ssb : usb; }
    uint16_t sp() const { return flag(kFlagS) ? ssp : usp; }
    void setSp(uint16_t v) { (flag(kFlagS) ? ssp : usp) = v; }
    // Address of the current register bank in RAM.
    uint32_t bankAddress() const { return kRegisterBankBase + 16u * rp(); }
};

} // namespace qx::cpu
