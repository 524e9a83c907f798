#pragma once
// Spoils replies on purpose, so that the tool's checks and retries can be
// seen at work: drop a reply, corrupt one byte, send a wrong length or a
// wrong addressee, answer late, or put noise before the frame. Each fault
// has a probability; the random sequence follows the seed, so a run can be
// repeated. At most `limit` faults are injected (negative: no limit).

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace qx::sim {

enum class TFault { None, Drop, Corrupt, WrongLength, WrongAddressee, Late, Noise };

std::string_view faultName(TFault fault);

struct TFaultOptions {
    uint32_t seed = 1;
    double drop = 0;
    double corrupt = 0;
    double wrongLength = 0;
    double wrongAddressee = 0;
    double late = 0;
    double noise = 0;
    int lateMs = 1000;
    long limit = -1;

    bool any() const { return drop > 0 || corrupt > 0 || wrongLength > 0 || wrongAddressee > 0 || late > 0 || noise > 0; }
};

struct TFaultedReply {
    std::vector<uint8_t> bytes; // what goes on the line; empty when dropped
    int extraDelayMs = 0;
    TFault fault = TFault::None;
};

class TFaultInjector {
public:
    explicit TFaultInjector(const TFaultOptions& options = {});

    TFaultedReply apply(std::vector<uint8_t> reply);
    long injected() const { return injected_; }

private:
    bool applicable(TFault fault, const std::vector<uint8_t>& reply) const;
    void spoil(TFault fault, TFaultedReply& out);

    TFaultOptions options_;
    std::mt19937 random_;
    long injected_ = 0;
};

} // namespace qx::sim
