#include "TProcessImage.h"

#include "Bus.h"
#include "Error.h"
#include "LittleEndian.h"
#include "TTokens.h"

#include <cctype>

namespace qx::sim {

namespace {

struct KindInfo {
    const char* prefix;
    TProcessImage::Kind kind;
    int count;
};

constexpr KindInfo kKinds[] = {
    { "DI", TProcessImage::Kind::DI, process::kDigitalCount },
    { "DO", TProcessImage::Kind::DO, process::kDigitalCount },
    { "AI", TProcessImage::Kind::AI, process::kAnalogCount },
    { "AO", TProcessImage::Kind::AO, process::kAnalogCount },
};

bool digital(TProcessImage::Kind k)
{
    return k == TProcessImage::Kind::DI || k == TProcessImage::Kind::DO;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

TProcessImage::Signal TProcessImage::parseName(const std::string& text)
{
    const std::string name = upper(text);
    for (const KindInfo& k : kKinds) {
        if (name.size() < 3 || name.size() > 4 || name.compare(0, 2, k.prefix) != 0)
            continue;
        int index = 0;
        for (std::size_t i = 2; i < name.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i])))
                throw Error("Unknown signal " + text);
            index = index * 10 + (name[i] - '0');
        }
        if (index >= k.count)
            throw Error("Unknown signal " + text + " (" + k.prefix + "0.." + k.prefix + std::to_string(k.count - 1) + ")");
        return { k.kind, index };
    }
    throw Error("Unknown signal " + text + " (DI0..DI63, DO0..DO63, AI0..AI15, AO0..AO15)");
}

void TProcessImage::setFromText(const std::string& assignment)
{
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos)
        throw Error("Expected SIGNAL=VALUE, not '" + assignment + "'");
    const Signal s = parseName(assignment.substr(0, eq));
    if (s.kind == Kind::DO || s.kind == Kind::AO)
        throw Error(name(s) + " is an output; only inputs can be set");
    const std::string text = assignment.substr(eq + 1);
    const std::optional<int32_t> v = toInteger(text);
    const long lo = s.kind == Kind::DI ? 0 : -32768;
    const long hi = s.kind == Kind::DI ? 1 : 65535;
    if (!v || *v < lo || *v > hi)
        throw Error(name(s) + " takes " + (s.kind == Kind::DI ? "0 or 1" : "a value from -32768 to 65535") + ", not '"
                    + text + "'");
    if (s.kind == Kind::DI)
        setDigitalInput(s.index, *v != 0);
    else
        setAnalogInput(s.index, uint16_t(*v));
}

bool TProcessImage::digitalInput(int index) const
{
    return (digital_.at(std::size_t(index) / 8) >> (index % 8)) & 1;
}

void TProcessImage::setDigitalInput(int index, bool on)
{
    uint8_t& b = digital_.at(std::size_t(index) / 8);
    b = on ? uint8_t(b | (1 << (index % 8))) : uint8_t(b & ~(1 << (index % 8)));
}

uint16_t TProcessImage::analogInput(int index) const
{
    return analog_.at(std::size_t(index));
}

void TProcessImage::setAnalogInput(int index, uint16_t value)
{
    analog_.at(std::size_t(index)) = value;
}

void TProcessImage::writeInputs(cpu::Bus& bus) const
{
    bus.load(process::kDigitalIn, digital_.data(), digital_.size());
    for (int i = 0; i < process::kAnalogCount; ++i) {
        uint8_t w[2];
        le::put16(w, analog_[i]);
        bus.load(process::kAnalogIn + 2 * i, w, 2);
    }
}

void TProcessImage::readInputs(const cpu::Bus& bus)
{
    for (std::size_t i = 0; i < digital_.size(); ++i)
        digital_[i] = bus.peek(process::kDigitalIn + uint32_t(i));
    for (int i = 0; i < process::kAnalogCount; ++i)
        analog_[i] = bus.peek16(process::kAnalogIn + 2 * i);
}

uint32_t TProcessImage::address(Signal s)
{
    switch (s.kind) {
    case Kind::DI: return process::kDigitalIn + uint32_t(s.index / 8);
    case Kind::DO: return process::kDigitalOut + uint32_t(s.index / 8);
    case Kind::AI: return process::kAnalogIn + 2 * uint32_t(s.index);
    case Kind::AO: return process::kAnalogOut + 2 * uint32_t(s.index);
    }
    return process::kDigitalIn;
}

uint16_t TProcessImage::read(const cpu::Bus& bus, Signal s)
{
    if (digital(s.kind))
        return (bus.peek(address(s)) >> (s.index % 8)) & 1;
    return bus.peek16(address(s));
}

std::string TProcessImage::name(Signal s)
{
    return kKinds[int(s.kind)].prefix + std::to_string(s.index);
}

std::string TProcessImage::describe(const cpu::Bus& bus, const std::vector<Signal>& wanted)
{
    std::vector<Signal> list = wanted;
    if (list.empty()) {
        for (int i = 0; i < process::kDigitalCount; ++i)
            list.push_back({ Kind::DO, i });
        for (int i = 0; i < process::kAnalogCount; ++i)
            list.push_back({ Kind::AO, i });
    }
    std::string out;
    for (const Signal& s : list) {
        if (!out.empty())
            out += ' ';
        const uint16_t v = read(bus, s);
        out += name(s) + "=" + (digital(s.kind) ? std::to_string(v) : std::to_string(int16_t(v)));
    }
    return out;
}

} // namespace qx::sim
