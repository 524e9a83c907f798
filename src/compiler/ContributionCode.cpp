#include "ContributionCode.h"

#include "Cp1250.h"
#include "Error.h"
#include "Hex.h"
#include "TItem.h"
#include "TOdkaz.h"
#include "TPin.h"

#include <array>
#include <string_view>

namespace qx {

namespace {

struct OperatorEntry {
    char character;
    std::string_view mnemonic;
};

constexpr std::array<OperatorEntry, 6> kOperatorTable = { {
    { '=', "mov" }, { '&', "and" }, { '|', "or" }, { '^', "xor" }, { '+', "add" }, { '-', "sub" },
} };

constexpr std::string_view kUnknownOperator = "Neznámý operátor před "_w;
constexpr std::string_view kNotOnBit = " nelze aplikovat na bit"_w;
constexpr std::string_view kMustBeOnPin = " musí být připojen k pinu"_w;
// A signal without storage (a wire that leads nowhere) cannot be coded; the
// message is the one of the wire check for a link.
constexpr std::string_view kBadLink = "Vadný Odkaz"_w;

// The operand texts of one contribution.
struct Operands {
    std::string sourceByte; // ",[...]"
    std::string sourceBit;
    std::string targetByte; // "[...]"
    std::string targetBit;
};

std::string absoluteByte(int32_t bitAddress) { return "[0x" + hexText(uint32_t(bitAddress >> 3), 2) + "]"; }

std::string absoluteBit(int32_t bitAddress)
{
    return "[0x" + hexText(uint32_t(bitAddress >> 3), 2) + ":" + std::to_string(bitAddress & 7) + "]";
}

Operands compileOperands(const TOdkaz& link)
{
    const int32_t source = link.target ? link.target->SignalAddress() : -1;
    const int32_t target = link.definition->SignalAddress();
    if (source < 0 || target < 0)
        throw Error(std::string(kBadLink));
    return { "," + absoluteByte(source), "," + absoluteBit(source), absoluteByte(target), absoluteBit(target) };
}

// The item bound to the pin at the chain end of the link's forward targets.
const TItem& chainItem(const TOdkaz& link)
{
    const TBod* end = chainEnd(static_cast<const TBod*>(&link));
    const TPin* pin = end != &link ? end->AsPin() : nullptr;
    if (!pin || !pin->item)
        throw Error("Label " + link.Name() + std::string(kMustBeOnPin));
    return *pin->item;
}

Operands exportOperands(const TOdkaz& link)
{
    const std::string source = "[_" + chainItem(link).ReferenceName() + "]";
    const std::string target = "[_" + chainItem(*link.definition).ReferenceName() + "]";
    return { "," + source, "," + source, target, target };
}

// The source as a truth value in AL, 0x00 or 0xFF as a bit load gives it, so
// that every bit of a wider source counts and the bitwise operators combine
// it with the target bit correctly. The label is unique within the lines.
void loadTruth(std::vector<std::string>& out, int32_t sourceSize, const Operands& op, std::size_t lineCount)
{
    if (sourceSize == 1) {
        out.push_back("movb a" + op.sourceBit);
        return;
    }
    if (sourceSize <= 8)
        out.push_back("mov a" + op.sourceByte);
    else if (sourceSize <= 16)
        out.push_back("movw wa" + op.sourceByte);
    else
        out.push_back("movl xwa" + op.sourceByte);
    const std::string label = "truth" + std::to_string(lineCount + out.size());
    out.insert(out.end(), { "bz " + label, "mov a,#0xFF", label + ":" });
}

// A bit source as 0 or 1, else the low byte (up to 8 bits) or word.
void loadNumber(std::vector<std::string>& out, int32_t sourceSize, bool words, const Operands& op)
{
    if (sourceSize == 1)
        out.insert(out.end(), { "movb a" + op.sourceBit, "and a,#1" });
    else if (words && sourceSize > 8)
        out.push_back("movw wa" + op.sourceByte);
    else
        out.push_back("mov a" + op.sourceByte);
}

} // namespace

void GenerateContributionCode(const TOdkaz& link, std::vector<std::string>& lines, ContributionMode mode)
{
    const char opChar = link.label.empty() ? '\0' : link.label.front();
    std::string_view mnemonic;
    for (const OperatorEntry& entry : kOperatorTable)
        if (entry.character == opChar)
            mnemonic = entry.mnemonic;
    if (mnemonic.empty())
        throw Error(std::string(kUnknownOperator) + link.Name());
    const std::string m(mnemonic);
    const bool move = m == "mov";

    const Operands op = mode == ContributionMode::Compile ? compileOperands(link) : exportOperands(link);
    const int32_t sourceSize = link.SignalSize();
    const int32_t targetSize = link.definition->SignalSize();

    std::vector<std::string> out;
    if (targetSize == 1) {
        if (m != "and" && m != "or" && m != "xor" && !move)
            throw Error(std::string("Operátor "_w) + opChar + std::string(kNotOnBit));
        loadTruth(out, sourceSize, op, lines.size());
        if (!move)
            out.insert(out.end(), { "movb a," + op.targetBit, m + "w wa" });
        out.push_back("movb " + op.targetBit + ",a");
    } else if (targetSize <= 8) {
        loadNumber(out, sourceSize, false, op);
        out.push_back(m + " " + op.targetByte + ",a");
    } else if (targetSize <= 16) {
        loadNumber(out, sourceSize, true, op);
        out.push_back(m + "w " + op.targetByte + ",wa");
    } else {
        if (sourceSize > 16) {
            if (move) {
                out.push_back("movl xwa" + op.sourceByte);
            } else {
                out.push_back("movl xwa," + op.targetByte);
                out.push_back(m + "l xwa" + op.sourceByte);
            }
        } else {
            out.push_back("mov a,#0");
            loadNumber(out, sourceSize, true, op);
            if (m == "sub")
                out.insert(out.end(), { "movl rl0,xwa", "movl xwa," + op.targetByte, "subl xwa,rl0" });
            else if (!move)
                out.push_back(m + "l xwa," + op.targetByte);
        }
        out.push_back("movl " + op.targetByte + ",xwa");
    }
    lines.insert(lines.end(), out.begin(), out.end());
}

} // namespace qx
