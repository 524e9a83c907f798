// TCompiler: operands and instruction encoding. The forms of every mnemonic
// are data (InstructionForms); what the table cannot say is in the small
// special-form functions below.

#include "TCompiler.h"

#include "Hex.h"

#include <cstdlib>

namespace qx {

namespace {

bool lineEnds(const std::string& token) { return token.empty() || token == "\n" || token == ";"; }
bool operandEnds(const std::string& token) { return lineEnds(token) || token == ","; }
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The number of a register name such as "rw3" (prefix "rw"), or -1.
int registerNumber(const std::string& token, std::string_view prefix, int highest)
{
    if (token.size() != prefix.size() + 1 || !startsWith(token, prefix))
        return -1;
    const int n = token.back() - '0';
    return n >= 0 && n <= highest ? n : -1;
}

// Memory the operand addresses may lie in, besides the project's data image.
constexpr std::pair<int32_t, int32_t> kAddressWindows[] = {
    { 0x00, 0xBE }, { 0x100, 0x17E }, { 0x1C0, 0x27F }, { 0x1900, 0x1FFE }, { 0x4000, 0x7FFE }, { 0xFF4000, 0xFF7FFE },
};

constexpr const char* kAccessNames[] = { "bit", "byte", "word", "long" };
constexpr const char* kAccessCaps[] = { "Bad bit data width:", "Bad byte data width:", "Bad word data width:",
                                        "Bad long data width:" };

// Mnemonics whose second operand is never replaced by a constant's value:
// they have no immediate form.
bool keepsConstantOperand(const std::string& m)
{
    return m == "andl" || m == "orl" || m == "xorl" || startsWith(m, "mul") || startsWith(m, "div");
}

} // namespace

void TCompiler::resetOperands()
{
    op_[0] = Operand();
    op_[1] = Operand();
    memorySeen_ = addressUsed_ = valueUsed_ = false;
    pendingCount_ = 0;
    evalBit_ = -1;
}

void TCompiler::instruction(const std::string& mnemonic, const MnemonicInfo& info)
{
    mnemonic_ = mnemonic;
    switch (info.group) {
    case MnemonicGroup::Fixed:
        putByte(info.opcode);
        break;
    case MnemonicGroup::Branch:
        putByte(info.opcode);
        relativeTarget(" ");
        break;
    case MnemonicGroup::Own:
        if (mnemonic == "jmp")
            jump();
        else
            fill();
        break;
    default:
        parseOperand(0, tok_);
        if (info.group != MnemonicGroup::First) {
            if (tok_.PeekToken() == ",") {
                tok_.GetToken();
                parseOperand(1, tok_);
            } else if (info.group == MnemonicGroup::Two) {
                fail(" , expected");
            }
        }
        checkSecondWidth();
        if (!encodeSpecial()) {
            const InstructionForm* form = findForm();
            if (!form)
                badInstruction();
            emitForm(*form);
        }
    }
    for (const Operand& op : op_) {
        if (op.kind == Operand::Mem && !addressUsed_)
            fail("Addr not used in " + mnemonic);
        if (op.kind == Operand::Imm && !valueUsed_)
            fail("Value not used in " + mnemonic);
    }
}

// ---------------------------------------------------------------------------
// Operands

void TCompiler::parseOperand(int index, TTokens& src)
{
    Operand& op = op_[index];
    const std::string first = src.GetToken();
    if (operandEnds(first))
        fail(index == 0 ? "Missing first param" : "Missing second param");
    const char* separator = index == 0 ? " " : ",";
    if (first == "Tick") {
        if (index == 0)
            fail("Tick can't be written");
        TTokens tick(tick_);
        tick.operators = tok_.operators;
        tick.resolver = tok_.resolver;
        tick.lineEndTokens = true;
        readOperand(index, tick, tick.GetToken(), op);
        op.text = "Tick=" + op.text;
    } else {
        readOperand(index, src, first, op);
    }
    lineText_ += separator + op.text + op.annotation;
}

void TCompiler::readOperand(int index, TTokens& src, const std::string& t, Operand& op)
{
    op.text = t;
    if (t == "[") {
        readMemory(index, src, op);
        return;
    }
    if (t == "#") {
        op.kind = Operand::Imm;
        if (src.PeekToken() == ":") {
            // A bit address: the expression's byte address * 8 plus its bit.
            op.text += src.GetToken();
            evalBit_ = -1;
            std::string text;
            const int32_t byte = evalStrictFrom(src, &text);
            op.value = int32_t(uint32_t(byte) * 8u + uint32_t(evalBit_ > 0 ? evalBit_ : 0));
            op.text += text;
            evalBit_ = -1;
            return;
        }
        bool pending = false;
        std::string text;
        op.value = evalDeferred(src, text, pending);
        evalBit_ = -1;
        op.text += text;
        if (pending) {
            op.pending = text;
            countPending(text);
        }
        return;
    }
    if (t == "@") {
        const std::string r = src.GetToken();
        op.text += r;
        if (r == "a" || (r == "al" && index == 0)) {
            op.kind = Operand::AtAcc;
            return;
        }
        op.reg = registerNumber(r, "rw", 7);
        if (op.reg < 0)
            badOperand(index, op.text);
        if (src.PeekToken() == "+") {
            op.text += src.GetToken();
            if (operandEnds(src.PeekToken())) {
                if (op.reg > 3)
                    badOperand(index, op.text);
                op.kind = Operand::Inc;
                return;
            }
            std::string text;
            const int32_t d = evalStrictFrom(src, &text);
            op.text += text;
            // The CPU reads the displacement as a signed byte.
            if (d < -128 || d > 127)
                badOperand(index, op.text);
            op.kind = Operand::Disp;
            op.disp = d;
            return;
        }
        if (op.reg > 3)
            badOperand(index, op.text);
        op.kind = Operand::Ind;
        return;
    }
    if (t == "a" || t == "wa" || t == "xwa") {
        op.kind = Operand::Acc;
        op.accWidth = t == "a" ? 8 : t == "wa" ? 16 : 32;
        return;
    }
    if (t == "ah" || t == "wah") {
        if (index != 1 || op_[0].kind != Operand::AtAcc)
            badOperand(index, t);
        op.kind = Operand::AccHigh;
        op.accWidth = t == "ah" ? 8 : 16;
        return;
    }
    if ((op.reg = registerNumber(t, "r", 7)) >= 0) {
        op.kind = Operand::Reg8;
        return;
    }
    if ((op.reg = registerNumber(t, "rw", 7)) >= 0) {
        if (mnemonic_.back() != 'w' && mnemonic_ != "dwbnz" && mnemonic_ != "cwbne")
            fail("RW expected:" + mnemonic_);
        op.kind = Operand::Reg16;
        return;
    }
    if ((op.reg = registerNumber(t, "rl", 3)) >= 0) {
        if (mnemonic_.back() != 'l')
            fail("RL expected:" + mnemonic_);
        op.kind = Operand::Reg32;
        return;
    }
    badOperand(index, t);
}

void TCompiler::readMemory(int index, TTokens& src, Operand& op)
{
    if (memorySeen_)
        badOperand(index, "[");
    memorySeen_ = true;
    op.kind = Operand::Mem;

    int32_t note = 0;
    if (src.PeekToken() == "<") {
        op.text += src.GetToken();
        std::string text;
        note = evalStrictFrom(src, &text);
        op.text += text;
        if (src.GetToken() != ">")
            fail(" > expected");
        op.text += ">";
        op.note = true;
    }

    const std::string first = src.PeekToken();
    evalBit_ = -1;
    bool pending = false;
    std::string text;
    op.address = evalDeferred(src, text, pending);
    op.text += text;
    op.bitOffset = evalBit_; // from a one-bit item
    evalBit_ = -1;
    if (pending) {
        op.pending = text;
        countPending(text);
    }

    bool hasBit = false;
    int32_t bit = 0;
    if (src.PeekToken() == ":") {
        op.text += src.GetToken();
        std::string bitText;
        bit = evalStrictFrom(src, &bitText);
        evalBit_ = -1;
        op.text += bitText;
        hasBit = true;
    }
    if (src.GetToken() != "]")
        fail("Closing ] expected");
    op.text += "]";

    op.width = 32;
    if (!pending && first.size() > 1 && first[0] == '_') {
        if (AsmItem* item = findItemOperand(first.substr(1))) {
            if (index == 0 && !readsFirstOperand())
                validateDestination(op, item);
            else
                validateSource(op, item);
            if (op.kind == Operand::Imm)
                return; // read as zero
        }
    }
    if (hasBit) {
        if (index == 0) {
            if (mnemonic_.size() == 4 && mnemonic_.back() != 'b' && mnemonic_ != "sbbs")
                fail("Bit instr expected:" + mnemonic_);
            op.bitOffset = (op.bitOffset >= 0 ? op.bitOffset : 0) + bit;
        } else {
            if (mnemonic_ != "movb")
                fail("MOVB expected:" + mnemonic_);
            if (op.note)
                fail("Bit offset with resize not allowed:" + mnemonic_);
            if (op.bitOffset >= 0)
                fail("Dual bit offset not allowed:" + mnemonic_);
            op.bitOffset = bit;
        }
        op.width = 1;
    }
    if (op.note) {
        if (index == 1 && note == 1)
            op.bitOffset = 0;
        else
            op.width = op.width < 0 ? -note : note;
    }
    op.checkWidth = op.width;
    if (!pending && op.address >= (const_->base & 0xFFFF) && !(index == 1 && keepsConstantOperand(mnemonic_)))
        substituteConstant(index, op);
}

bool TCompiler::readsFirstOperand() const
{
    return mnemonic_ == "bbc" || mnemonic_ == "bbs" || mnemonic_ == "cbne" || mnemonic_ == "cwbne" ||
           mnemonic_ == "cbnew";
}

void TCompiler::validateDestination(Operand& op, AsmItem* item)
{
    const int32_t width = item->width();
    if (width < 1 || width > 32)
        fail("Invalid adrdstsize:" + std::to_string(width));
    op.item = item;
    op.fed = item->feed().has_value();
    op.width = width;
    if (width == 1 && op.bitOffset < 0 && item->bitAddress() >= 0)
        op.bitOffset = item->bitAddress() & 7;
    const int64_t at = int64_t(op.address) * 8 + std::max(op.bitOffset, 0) - item->bitAddress();
    if (at < 0 || at >= int64_t(width) * item->count())
        fail("Write out of destination space");
}

void TCompiler::validateSource(Operand& op, AsmItem* item)
{
    const int32_t itemWidth = item->width();
    const std::optional<AsmFeed> feed = item->feed();
    const int32_t feedWidth = feed ? feed->width : itemWidth;
    if (feedWidth < 1 || feedWidth > 32)
        fail("Invalid adrsrcsize:" + std::to_string(feedWidth));
    op.item = item;
    op.fed = feed.has_value();

    // A one-bit source without bit offset takes the bit of the value feeding it.
    if (feed && feedWidth == 1 && op.bitOffset < 0)
        op.bitOffset = feed->bitOffset;
    const int64_t at = int64_t(op.address) * 8 + std::max(op.bitOffset, 0) - item->bitAddress();
    if (at < 0 || at >= int64_t(itemWidth) * item->count())
        fail("Read out of source space");

    // The byte within the value read; for arrays, within the element read.
    const int32_t offset = int32_t(at / 8);
    const int32_t elementBytes = std::max(1, itemWidth / 8);
    const int32_t inValue = item->count() > 1 ? offset % elementBytes : offset;
    int32_t width = feedWidth;
    bool zero = false;
    if (feedWidth >= itemWidth || itemWidth < 9)
        width = feedWidth - 8 * inValue;
    else if ((inValue % 4 != 0 && feedWidth < 9) || ((inValue & 2) && feedWidth == 16))
        zero = true; // above a narrower feeding value: reads as 0
    if (zero) {
        op.kind = Operand::Imm;
        op.value = 0;
        op.width = 0;
        op.annotation += "#0=";
        return;
    }
    op.width = (feed ? feed->isSigned : item->isSigned()) ? -width : width;
}

void TCompiler::substituteConstant(int index, Operand& op)
{
    int32_t width = std::abs(op.width);
    if (index == 1) {
        const Operand& first = op_[0];
        if ((first.kind == Operand::Acc && first.accWidth == 8) || first.kind == Operand::Reg8)
            width = 8;
        else if ((first.kind == Operand::Acc && first.accWidth == 16) || first.kind == Operand::Reg16)
            width = 16;
    }
    const int32_t at = const_->base | op.address;
    uint32_t raw;
    int32_t value;
    if (width <= 1) {
        raw = const_->ReadByte(at) & (1u << (op.bitOffset > 0 ? op.bitOffset & 7 : 0));
        value = int32_t(raw);
    } else if (width <= 8) {
        raw = const_->ReadByte(at);
        value = op.width < 0 ? int32_t(int8_t(raw)) : int32_t(raw);
    } else if (width <= 16) {
        raw = const_->ReadWord(at);
        value = op.width < 0 ? int32_t(int16_t(raw)) : int32_t(raw);
    } else {
        raw = uint32_t(const_->ReadLong(at));
        value = int32_t(raw);
    }
    op.annotation += "=#" + hexText(raw, 2);
    op.kind = Operand::Imm;
    op.value = value;
}

void TCompiler::countPending(const std::string&)
{
    if (++pendingCount_ > 1)
        fail("Too many unknown names");
}

void TCompiler::checkSecondWidth()
{
    const Operand& second = op_[1];
    if (second.checkWidth == 0 || startsWith(mnemonic_, "mov"))
        return;
    // The last letter names the width: b bit, l long, w word, else byte;
    // "sub" and "mul" merely end in b and l and work on bytes.
    const char last = mnemonic_.back();
    const int32_t expected = (mnemonic_ == "cwbne" || mnemonic_ == "dwbnz") ? 16
        : (mnemonic_ == "sub" || mnemonic_ == "mul")                      ? 8
        : last == 'b'                                                     ? 1
        : last == 'l'                                                     ? 32
        : last == 'w'                                                     ? 16
                                                                          : 8;
    if (std::abs(second.checkWidth) != expected)
        fail("Bad size 2nd par:" + lineText_);
}

// ---------------------------------------------------------------------------
// Special forms

bool TCompiler::encodeSpecial()
{
    const std::string& m = mnemonic_;
    if (m == "mov" || m == "movx")
        return specialMov();
    if (m == "movw")
        return specialMovw();
    if (m == "movl")
        return specialMovl();
    if (m == "movb")
        return specialMovb();
    if (m == "movn")
        return specialMovn();
    if (m == "bbc" || m == "bbs")
        return specialBitBranch();
    return false;
}

void TCompiler::emitByteImmediate(int32_t value)
{
    if (value <= 15) {
        putByte(0xD0 | value); // movn a,#value
    } else {
        putByte(0x42);
        putByte(value);
    }
    valueUsed_ = true;
}

// mov/movx: the nibble form of small constants, and bit loads (0 or 1).
bool TCompiler::specialMov()
{
    Operand& a = op_[0];
    Operand& b = op_[1];
    if (mnemonic_ == "mov" && a.kind == Operand::Acc && b.kind == Operand::Imm && b.pending.empty() && b.value >= 0 &&
        b.value <= 15) {
        emitByteImmediate(b.value);
        return true;
    }
    if (b.kind == Operand::Mem && std::abs(b.width) == 1) {
        if (a.kind == Operand::Acc) {
            emitBitLoad({ 0xD1 }, 0x01, { 0xD0 });
            return true;
        }
        if (a.kind == Operand::Reg8 && mnemonic_ == "mov") {
            const uint8_t load = uint8_t(0xA0 + a.reg);
            emitBitLoad({ load, 0x01 }, 0x02, { load, 0x00 });
            return true;
        }
    }
    return false;
}

// movw: short immediates, and loads of byte and bit sources.
bool TCompiler::specialMovw()
{
    Operand& a = op_[0];
    Operand& b = op_[1];
    if (a.kind == Operand::Acc && b.kind == Operand::Imm && b.pending.empty()) {
        const int32_t v = b.value;
        if (v >= 0 && v < 256) {
            emitByteImmediate(v);
            return true;
        }
        if (v >= -65536 && v <= 65535 && (v & 0xFFFF) >= 0xFF80) {
            putByte(0x43); // movx a,#v: sign-extends
            putByte(v & 0xFF);
            valueUsed_ = true;
            return true;
        }
        return false;
    }
    if (a.kind == Operand::Acc && b.kind == Operand::Mem)
        return wordLoad();
    if (a.kind == Operand::Reg16 && b.kind == Operand::Mem) {
        const int32_t width = std::abs(b.width);
        const uint8_t n = uint8_t(a.reg);
        if (width == 1) {
            emitBitLoad({ uint8_t(0xA8 + n), 0x01, 0x00 }, 0x03, { uint8_t(0xA8 + n), 0x00, 0x00 });
            return true;
        }
        if (width == 8) {
            // xchw a,rwN / swapw / load / xchw a,rwN
            putByte(0x73);
            putByte(0xE0 + n);
            putByte(0x1E);
            emitLoad(b.width < 0 ? "movx" : "mov");
            putByte(0x73);
            putByte(0xE0 + n);
            return true;
        }
    }
    return false;
}

// "movw wa,[...]" by the width of the source; false for the table's forms.
bool TCompiler::wordLoad()
{
    const Operand& b = op_[1];
    switch (std::abs(b.width)) {
    case 1:
        if (b.width < 0)
            emitBitLoad({ 0x43, 0xFF }, 0x01, { 0xD0 });
        else
            emitBitLoad({ 0xD1 }, 0x01, { 0xD0 });
        return true;
    case 8:
        emitLoad(b.width < 0 ? "movx" : "mov");
        return true;
    case 16:
    case 32:
        return false;
    default:
        badInstruction();
    }
}

// movl: short immediates, and narrower sources extended to 32 bits.
bool TCompiler::specialMovl()
{
    Operand& a = op_[0];
    Operand& b = op_[1];
    if (a.kind != Operand::Acc)
        return false;
    if (b.kind == Operand::Imm && b.pending.empty()) {
        const int32_t v = b.value;
        if (v >= 0 && v < 256) {
            emitByteImmediate(v);
            putByte(0x1D); // zextw
            return true;
        }
        if (v >= -128 && v < 0) {
            putByte(0x43);
            putByte(v & 0xFF);
            putByte(0x1C); // extw
            valueUsed_ = true;
            return true;
        }
        return false;
    }
    if (b.kind == Operand::Mem && std::abs(b.width) != 32) {
        if (!wordLoad())
            emitLoad("movw");
        putByte(b.width < 0 ? 0x1C : 0x1D);
        return true;
    }
    return false;
}

// movb: constant bits, and wide items loaded as a truth value.
bool TCompiler::specialMovb()
{
    Operand& a = op_[0];
    Operand& b = op_[1];
    if (a.kind != Operand::Acc)
        return false;
    if (b.kind == Operand::Imm) {
        if (!b.pending.empty())
            fail("Bit addr not defined yet!");
        if (b.value != 0) {
            putByte(0x42);
            putByte(0xFF);
        } else {
            putByte(0xD0);
        }
        valueUsed_ = true;
        return true;
    }
    const int32_t width = std::abs(b.width);
    if (b.kind == Operand::Mem && b.item && (width == 8 || width == 16 || width == 32)) {
        if (b.bitOffset != 0)
            badInstruction();
        b.bitOffset = -1;
        emitTruthLoad(width);
        return true;
    }
    return false;
}

void TCompiler::emitTruthLoad(int32_t width)
{
    if (width == 32) {
        putByte(0x4C); // pushw a
        emitLoad("movl");
        for (uint8_t b : { 0xF0, 0x02, 0x42, 0xFF, 0x5D })
            putByte(b);
    } else {
        emitLoad(width == 8 ? "mov" : "movw");
        for (uint8_t b : { 0xF0, 0x03, 0x1E, 0x42, 0xFF })
            putByte(b);
    }
}

bool TCompiler::specialMovn()
{
    const Operand& a = op_[0];
    const Operand& b = op_[1];
    if (a.kind != Operand::Acc || b.kind != Operand::Imm)
        return false;
    if (!b.pending.empty())
        fail("Nibble value not defined yet!");
    if (b.value < 0 || b.value > 15)
        badOperand(1, b.text);
    putByte(0xD0 | b.value);
    valueUsed_ = true;
    return true;
}

// bbc/bbs on a constant bit (an unconditional branch or nothing) and on an
// item fed by a wider value (tested for non-zero).
bool TCompiler::specialBitBranch()
{
    Operand& a = op_[0];
    const bool branchIfSet = mnemonic_ == "bbs";
    if (a.kind == Operand::Imm) {
        if (!a.pending.empty())
            fail("Bit addr not defined yet!");
        valueUsed_ = true;
        expectComma();
        const std::string label = tok_.GetToken();
        if (operandEnds(label))
            fail("Missing second param");
        lineText_ += "," + label;
        if ((a.value != 0) == branchIfSet) {
            putByte(0x60); // bra
            recordRelative(label);
        }
        return true;
    }
    const int32_t width = std::abs(a.width);
    if (a.kind == Operand::Mem && a.item && (width == 8 || width == 16 || width == 32)) {
        if (a.bitOffset != 0)
            badInstruction();
        a.bitOffset = -1;
        if (width == 32) {
            // pushw ah, pushw a, the load, popw a, popw ah: AH is restored
            // last, so A comes back whole whether or not "popw a" moves AL
            // to AH first (the CPU manual has it do so).
            putByte(0x4D);
            putByte(0x4C);
            emitLoad("movl");
            putByte(0x5C);
            putByte(0x5D);
        } else {
            putByte(0x4D);
            emitLoad(width == 8 ? "mov" : "movw");
            putByte(0x1E);
            putByte(0x5D);
        }
        putByte(branchIfSet ? 0xF1 : 0xF0);
        expectComma();
        relativeTarget(",");
        return true;
    }
    return false;
}

// A bit loaded as a value: `before`, then "ncc; bbs bit,+skip", then `after`
// (which the branch skips when the bit is set).
void TCompiler::emitBitLoad(std::initializer_list<uint8_t> before, uint8_t skip, std::initializer_list<uint8_t> after)
{
    Operand& mem = *memoryOperand();
    for (uint8_t b : before)
        putByte(b);
    putByte(0x11); // ncc
    putByte(0x6C);
    bool direct = false;
    const bool isShort = shortForm(mem, direct) && direct;
    putByte(isShort ? 0xA8 : 0xB8);
    writeAddress(mem, Access::Bit, false, isShort);
    putByte(skip);
    for (uint8_t b : after)
        putByte(b);
}

void TCompiler::emitLoad(std::string_view mnemonic)
{
    emitForm(formOf(mnemonic, Pattern::Acc, Pattern::Mem));
}

void TCompiler::jump()
{
    const std::string t = tok_.GetToken();
    if (operandEnds(t))
        fail("Missing first param");
    if (t == "#") {
        Operand& op = op_[0];
        readOperand(0, tok_, t, op);
        lineText_ += " " + op.text;
        putByte(0x62);
        writeData(16, op);
        return;
    }
    if (t == "@") {
        const std::string r = tok_.GetToken();
        lineText_ += " @" + r;
        if (r == "a") {
            putByte(0x61);
            return;
        }
        const int n = registerNumber(r, "rw", 7);
        if (n < 0)
            badOperand(0, "@" + r);
        putByte(0x73);
        putByte(n);
        return;
    }
    lineText_ += " " + t;
    putByte(0x62);
    jumps_.push_back({ { t, nullptr, current_->wrPtr, -1 } });
    lineText_ += "{jmpadr:" + t + "}";
    putByte(0xAA);
    putByte(0xAA);
}

void TCompiler::fill()
{
    const std::string t = tok_.GetToken();
    if (t != "dtb")
        badOperand(0, t);
    lineText_ += " " + t;
    putByte(0x6E);
    putByte(mnemonic_ == "fils" ? 0xC1 : 0xE1);
}

// ---------------------------------------------------------------------------
// The table's forms

const InstructionForm* TCompiler::findForm() const
{
    auto matches = [](Pattern p, const Operand& o) {
        switch (p) {
        case Pattern::None: return o.kind == Operand::None;
        case Pattern::Acc: return o.kind == Operand::Acc;
        case Pattern::AccHigh: return o.kind == Operand::AccHigh;
        case Pattern::AtAcc: return o.kind == Operand::AtAcc;
        case Pattern::R: return o.kind == Operand::Reg8;
        case Pattern::R0: return o.kind == Operand::Reg8 && o.reg == 0;
        case Pattern::RW: return o.kind == Operand::Reg16;
        case Pattern::RL: return o.kind == Operand::Reg32;
        case Pattern::Ind: return o.kind == Operand::Ind;
        case Pattern::Inc: return o.kind == Operand::Inc;
        case Pattern::Disp: return o.kind == Operand::Disp;
        case Pattern::Mem: return o.kind == Operand::Mem;
        case Pattern::Imm: return o.kind == Operand::Imm;
        }
        return false;
    };
    for (const InstructionForm* f : formsOf(mnemonic_))
        if (matches(f->first, op_[0]) && matches(f->second, op_[1]))
            return f;
    return nullptr;
}

const InstructionForm& TCompiler::formOf(std::string_view mnemonic, Pattern first, Pattern second) const
{
    for (const InstructionForm* f : formsOf(mnemonic))
        if (f->first == first && f->second == second)
            return *f;
    throw Error("instruction table lacks " + std::string(mnemonic));
}

TCompiler::Operand* TCompiler::memoryOperand()
{
    for (Operand& op : op_)
        if (op.kind == Operand::Mem)
            return &op;
    return nullptr;
}

TCompiler::Operand* TCompiler::immediateOperand()
{
    for (Operand& op : op_)
        if (op.kind == Operand::Imm)
            return &op;
    return nullptr;
}

TCompiler::Operand* TCompiler::registerOperand()
{
    for (Operand& op : op_)
        if (op.reg >= 0)
            return &op;
    return nullptr;
}

int32_t TCompiler::registerPart(ByteStep::Reg reg)
{
    switch (reg) {
    case ByteStep::NoReg: return 0;
    case ByteStep::AddN: return registerOperand()->reg;
    case ByteStep::Add2N: return 2 * registerOperand()->reg;
    case ByteStep::Add32N: return 32 * registerOperand()->reg;
    case ByteStep::Add32NM: return 32 * op_[0].reg + op_[1].reg;
    }
    return 0;
}

void TCompiler::emitForm(const InstructionForm& form)
{
    Operand* mem = memoryOperand();
    bool direct = false;
    const bool canShort = mem && shortForm(*mem, direct);
    bool isShort = false;
    for (const ByteStep& s : form.steps) {
        switch (s.kind) {
        case ByteStep::Literal: {
            int32_t b = s.value;
            if (s.hasShort && canShort) {
                b = direct ? s.directValue : s.ioValue;
                isShort = true;
            }
            putByte(b + registerPart(s.reg));
            break;
        }
        case ByteStep::Address:
            writeAddress(*mem, s.access, s.writes, isShort);
            break;
        case ByteStep::Imm8:
            writeData(8, *immediateOperand());
            break;
        case ByteStep::Imm16:
            writeData(16, *immediateOperand());
            break;
        case ByteStep::Imm32:
            writeData(32, *immediateOperand());
            break;
        case ByteStep::Displacement:
            putByte(registerOperand()->disp);
            break;
        case ByteStep::Relative:
            expectComma();
            relativeTarget(",");
            break;
        }
    }
}

// The one-byte forms: I/O below 256, direct within the loaded direct page.
// An address not known yet always takes the 16-bit form.
bool TCompiler::shortForm(const Operand& mem, bool& direct) const
{
    direct = false;
    if (!mem.pending.empty())
        return false;
    const int32_t a = mem.address;
    if (a >= 0 && a < 256)
        return true;
    const int32_t page = dataPage();
    if (page >= 0 && a >= page * 256 && a <= page * 256 + 255) {
        direct = true;
        return true;
    }
    return false;
}

void TCompiler::checkAddressWindow(int32_t address, int32_t bitOffset, Access access) const
{
    bool inside = address >= data_->base && address < data_->base + data_->length;
    for (const auto& [low, high] : kAddressWindows)
        inside = inside || (address >= low && address <= high);
    if (access == Access::Bit) {
        if (!inside || bitOffset < 0 || bitOffset > 7)
            fail("Bad bit addr: 0x" + hexText(uint32_t(address), 4) + ":" + std::to_string(bitOffset));
    } else if (!inside || bitOffset >= 0) {
        fail(std::string("Bad ") + kAccessNames[int(access)] + " addr: 0x" + hexText(uint32_t(address), 4));
    }
}

void TCompiler::writeAddress(Operand& op, Access access, bool writes, bool isShort)
{
    const int a = int(access);
    if (writes && op.fed)
        fail(std::string("Write to source ") + kAccessNames[a] + " addr");
    const int32_t width = std::abs(op.width);
    const bool widthOk = access == Access::Bit    ? width == 1
        : access == Access::Byte                  ? width >= 8
        : access == Access::Word                  ? width >= 16
                                                  : width == 32;
    if (!widthOk)
        fail(kAccessCaps[a] + mnemonic_);
    // A pending address is checked when it is resolved.
    checkAddressWindow(op.pending.empty() ? op.address : data_->base, op.bitOffset, access);
    if (access == Access::Bit) {
        // The bit number goes into the low three bits of the opcode byte.
        const int32_t last = current_->wrPtr - 1;
        current_->WriteByte(last, current_->ReadByte(last) | op.bitOffset);
    }
    if (!op.pending.empty()) {
        fix16_.push_back({ { op.pending, nullptr, current_->wrPtr, access == Access::Bit ? op.bitOffset : -1 }, true,
                           access });
        putByte(0xAA);
        putByte(0xAA);
        lineText_ += std::string("{") + kAccessNames[a] + "adr16:" + op.pending + "}";
    } else if (isShort) {
        putByte(op.address & 0xFF);
    } else {
        putWord(op.address);
    }
    addressUsed_ = true;
}

void TCompiler::writeData(int bits, const Operand& op)
{
    const int32_t v = op.value;
    if (bits == 8 && (v < -256 || v > 255))
        fail("Not in byte:" + std::to_string(v));
    if (bits == 16 && (v < -65536 || v > 65535))
        fail("Not in word:" + std::to_string(v));
    const int bytes = bits / 8;
    if (!op.pending.empty()) {
        std::vector<Fixup>& list = bits == 8 ? fix8_ : bits == 16 ? fix16_ : fix32_;
        list.push_back({ { op.pending, nullptr, current_->wrPtr, -1 } });
        for (int i = 0; i < bytes; ++i)
            putByte(0xDD);
        lineText_ += "{data" + std::to_string(bits) + ":" + op.pending + "}";
    } else {
        for (int i = 0; i < bytes; ++i)
            putByte(int32_t(uint32_t(v) >> (8 * i)));
    }
    valueUsed_ = true;
}

void TCompiler::expectComma()
{
    if (tok_.GetToken() != ",")
        fail(" , expected");
}

void TCompiler::relativeTarget(const char* separator)
{
    const std::string label = tok_.GetToken();
    if (operandEnds(label))
        fail(*separator == ' ' ? "Missing first param" : "Missing second param");
    lineText_ += separator + label;
    recordRelative(label);
}

void TCompiler::recordRelative(const std::string& label)
{
    relative_.push_back({ { label, nullptr, current_->wrPtr, -1 } });
    lineText_ += "{reladr:" + label + "}";
    putByte(0xAA);
}

void TCompiler::badInstruction() const
{
    std::string message = "Bad instruction: " + mnemonic_;
    if (op_[0].kind != Operand::None) {
        message += " " + op_[0].text;
        if (op_[1].kind != Operand::None)
            message += "," + op_[1].text;
    }
    fail(message);
}

void TCompiler::badOperand(int index, const std::string& text) const
{
    fail((index == 0 ? "Bad 1st par: " : "Bad 2nd par: ") + text);
}

void TCompiler::putByte(int32_t byte)
{
    current_->WriteByte(current_->wrPtr, byte);
    ++current_->wrPtr;
}

void TCompiler::putWord(int32_t value)
{
    putByte(value);
    putByte(value >> 8);
}

} // namespace qx
