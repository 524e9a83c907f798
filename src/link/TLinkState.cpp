#include "TLinkState.h"

#include <algorithm>
#include <chrono>

#include "LittleEndian.h"

#include <array>

namespace qx {

TStatusBlock TLinkState::Status() const
{
    std::lock_guard guard(lock_);
    return status_;
}

void TLinkState::SetStatus(const TStatusBlock& status)
{
    std::lock_guard guard(lock_);
    status_ = status;
}

TPlcSettings TLinkState::Settings() const
{
    std::lock_guard guard(lock_);
    return settings_;
}

void TLinkState::SetSettings(const TPlcSettings& settings)
{
    std::lock_guard guard(lock_);
    settings_ = settings;
}

std::string TLinkState::IdText() const
{
    std::lock_guard guard(lock_);
    return idText_;
}

void TLinkState::SetIdText(const std::string& text)
{
    std::lock_guard guard(lock_);
    idText_ = text;
}

std::vector<std::string> TLinkState::Hardware() const
{
    std::lock_guard guard(lock_);
    return hardware_;
}

void TLinkState::SetHardware(std::vector<std::string> names)
{
    std::lock_guard guard(lock_);
    hardware_ = std::move(names);
}

std::string TLinkState::StateName(uint8_t state)
{
    static constexpr std::array<std::pair<uint8_t, std::string_view>, 3> kNames = { {
        { uint8_t(ControllerState::Stop), "Stop" },
        { uint8_t(ControllerState::Wait), "Wait" },
        { uint8_t(ControllerState::Run), "Run" },
    } };
    for (const auto& [code, name] : kNames)
        if (code == state)
            return std::string(name);
    return "???";
}

std::string TLinkState::StatusText(const TStatusBlock& s)
{
    const unsigned loopCounter = le::get16(&s[status::kLoopCounter]);
    const unsigned period = le::get16(&s[status::kPeriodUs]);
    return StateName(s[status::kState]) + "  Perioda=" + std::to_string(period) + std::string("us (Smyčka="_w)
        + std::to_string(loopCounter) + ")";
}

std::string TLinkState::ProgressText() const
{
    const int32_t blocks = blocksRemaining.load();
    if (upgrading)
        return blocks > 0 ? std::string(linkText::kStepsLeft) + std::to_string(blocks) : std::string(linkText::kDone);
    if (compiling)
        return std::string(linkText::kCompileStep) + std::to_string(compileStep.load());
    if (comparing)
        return std::string(linkText::kComparing);
    if (downloading)
        return blocks >= 0 ? std::string(linkText::kBlocksLeft) + std::to_string(blocks) : std::string(linkText::kAllSent);
    if (connected && linkLost) {
        const int64_t ms = MsSinceGoodPoll();
        return std::string(linkText::kLinkLost) + (ms < 0 ? std::string() : "  (" + std::to_string(ms / 1000) + " s)");
    }
    if (connected)
        return StatusText(Status());
    return {};
}

void TLinkState::SetPollPlan(TPollPlan plan)
{
    std::lock_guard guard(lock_);
    plan_ = std::move(plan);
    ++planGeneration_;
}

bool TLinkState::TakePollPlan(uint64_t& generation, TPollPlan& plan) const
{
    std::lock_guard guard(lock_);
    if (generation == planGeneration_)
        return false;
    generation = planGeneration_;
    plan = plan_;
    return true;
}

void TLinkState::SetFresh(int32_t size, const std::vector<TRamRange>& reads)
{
    std::lock_guard guard(lock_);
    fresh_.assign(std::size_t(std::max(0, size)), 0);
    for (const TRamRange& r : reads)
        for (int32_t i = std::max(0, r.offset); i < r.end() && i < size; ++i)
            fresh_[std::size_t(i)] = 1;
}

void TLinkState::MarkAllStale()
{
    std::lock_guard guard(lock_);
    std::fill(fresh_.begin(), fresh_.end(), uint8_t(0));
}

bool TLinkState::IsFresh(int32_t offset, int32_t count) const
{
    std::lock_guard guard(lock_);
    if (offset < 0 || count < 0 || std::size_t(offset) + std::size_t(count) > fresh_.size())
        return false;
    return std::all_of(fresh_.begin() + offset, fresh_.begin() + offset + count, [](uint8_t f) { return f != 0; });
}

int64_t TLinkState::NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t TLinkState::MsSinceGoodPoll() const
{
    const int64_t last = lastGoodPollMs.load();
    return last == 0 ? -1 : NowMs() - last;
}

std::string TLinkState::FinalText(const std::string& workerText) const
{
    switch (compareResult.load()) {
    case 1: return std::string(linkText::kEqual);
    case 0: return std::string(linkText::kDifferent);
    default: return workerText;
    }
}

} // namespace qx
