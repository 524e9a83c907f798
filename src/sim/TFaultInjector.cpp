#include "TFaultInjector.h"

#include "FdlFrame.h"

#include <array>

namespace qx::sim {

std::string_view faultName(TFault fault)
{
    static constexpr std::array<std::string_view, 7> names = {
        "none", "drop", "corrupt", "wrong length", "wrong addressee", "late", "noise",
    };
    return names[std::size_t(fault)];
}

TFaultInjector::TFaultInjector(const TFaultOptions& options) : options_(options), random_(options.seed) {}

bool TFaultInjector::applicable(TFault fault, const std::vector<uint8_t>& reply) const
{
    if (reply.empty())
        return false;
    // The acknowledgement carries no address.
    return fault != TFault::WrongAddressee || reply[0] != fdl::kShortAck;
}

TFaultedReply TFaultInjector::apply(std::vector<uint8_t> reply)
{
    const std::array<std::pair<TFault, double>, 6> table = { {
        { TFault::Drop, options_.drop },
        { TFault::Corrupt, options_.corrupt },
        { TFault::WrongLength, options_.wrongLength },
        { TFault::WrongAddressee, options_.wrongAddressee },
        { TFault::Late, options_.late },
        { TFault::Noise, options_.noise },
    } };
    // Every draw is made for every reply, so that one switch does not shift
    // the sequence the others see.
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::array<double, 6> draws {};
    for (double& d : draws)
        d = chance(random_);

    TFaultedReply out { std::move(reply), 0, TFault::None };
    if (options_.limit >= 0 && injected_ >= options_.limit)
        return out;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (draws[i] < table[i].second && applicable(table[i].first, out.bytes)) {
            out.fault = table[i].first;
            spoil(out.fault, out);
            ++injected_;
            break;
        }
    }
    return out;
}

void TFaultInjector::spoil(TFault fault, TFaultedReply& out)
{
    std::vector<uint8_t>& b = out.bytes;
    std::uniform_int_distribution<int> byteValue(1, 255);
    switch (fault) {
    case TFault::Drop:
        b.clear();
        break;
    case TFault::Corrupt: {
        std::uniform_int_distribution<std::size_t> at(0, b.size() - 1);
        b[at(random_)] ^= uint8_t(byteValue(random_)); // never 0: the byte always changes
        break;
    }
    case TFault::WrongLength:
        if (b[0] == fdl::kVariableStart) {
            // A well-formed frame with one data byte more or less than asked for.
            const std::size_t n = b.size();
            if (n > 9)
                b.erase(b.begin() + long(n - 3));
            else
                b.insert(b.begin() + long(n - 2), uint8_t(0));
            fdl::frameTelegram(b);
        } else if (b[0] == fdl::kShortAck) {
            b = { 0, 0, 0, 0, 0, 0 }; // a fixed frame where an acknowledgement belongs
            fdl::frameTelegram(b);
        } else {
            b = { fdl::kShortAck };
        }
        break;
    case TFault::WrongAddressee:
        if (b[0] == fdl::kVariableStart)
            b[4] = uint8_t((b[4] + 1) & 0x7F);
        else
            b[1] = uint8_t((b[1] + 1) & 0x7F);
        fdl::frameTelegram(b);
        break;
    case TFault::Late:
        out.extraDelayMs = options_.lateMs;
        break;
    case TFault::Noise: {
        std::uniform_int_distribution<int> count(1, 3);
        std::vector<uint8_t> noise;
        for (int i = count(random_); i > 0; --i) {
            uint8_t v;
            do
                v = uint8_t(byteValue(random_));
            while (v == fdl::kShortAck || v == fdl::kFixedStart || v == fdl::kVariableStart);
            noise.push_back(v);
        }
        b.insert(b.begin(), noise.begin(), noise.end());
        break;
    }
    case TFault::None:
        break;
    }
}

} // namespace qx::sim
