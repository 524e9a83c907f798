#include "TSimController.h"

#include "FdlFrame.h"
#include "LittleEndian.h"

#include <algorithm>
#include <chrono>

namespace qx::sim {

namespace {

using fdl::kFdlStatus;
using fdl::kFunctionMask;
using fdl::kRequestBit;
using fdl::kSdaHigh;
using fdl::kSdaLow;
using fdl::kSrdHigh;
using fdl::kSrdLow;

uint16_t get16(std::span<const uint8_t> b, std::size_t at)
{
    return le::get16(&b[at]);
}

std::vector<uint8_t> fixedFrame(uint8_t da, uint8_t sa, uint8_t fc)
{
    std::vector<uint8_t> f = { 0, da, sa, fc, 0, 0 };
    fdl::frameTelegram(f);
    return f;
}

} // namespace

std::string TSimController::defaultIdText()
{
    return "Dravik CPU-16LX simulated controller, version 1.0";
}

TSimController::TSimController(uint8_t pbaddr, std::string idText)
    : ram_(runtime_.bus().block(layout::kData.base, kRamSize)), codeFlash_(layout::kCodeFlashSize, 0xFF),
      dataFlash_(layout::kDataFlashSize, 0xFF)
{
    msClock = [] {
        return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    };
    TPlcConfig config;
    config.PBaddr = pbaddr;
    config_ = config.encode();
    config_[3] = pbaddr; // as given, even outside the range the tool would send
    const uint16_t sum = TPlcConfig::checksum(config_[0], config_[1], config_[2], config_[3], 0);
    le::put16(&config_[6], sum);
    setIdText(idText);
    updateStatus();
}

uint8_t TSimController::address() const
{
    return uint8_t(TPlcConfig::decode(config_).clamped().PBaddr);
}

void TSimController::setIdText(const std::string& text)
{
    idText_.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), idText_.size() - 1), idText_.begin());
}

std::optional<TSimController::Region> TSimController::region(uint8_t a)
{
    switch (a) {
    case area::kCommand: return Region { commandArea_.data(), commandArea_.size() };
    case area::kRam: return Region { ram_, kRamSize };
    case area::kCodeFlash: return Region { codeFlash_.data(), codeFlash_.size() };
    case area::kDataFlash: return Region { dataFlash_.data(), dataFlash_.size() };
    case area::kConfig: return Region { config_.data(), config_.size() };
    case area::kControl: return Region { controlBlock().data(), controlBlock().size() };
    case area::kIdText: return Region { idText_.data(), idText_.size() };
    default: return std::nullopt;
    }
}

bool TSimController::readArea(uint8_t a, uint16_t address, uint8_t count, std::vector<uint8_t>& out)
{
    auto r = region(a);
    if (!r || std::size_t(address) + count > r->size || count > service::kMaxRead)
        return false;
    if (a == area::kCommand)
        updateStatus();
    out.assign(r->data + address, r->data + address + count);
    if (a == area::kCodeFlash || a == area::kDataFlash)
        key_.unscramble(out);
    return true;
}

bool TSimController::writeArea(uint8_t a, uint16_t address, std::span<const uint8_t> data)
{
    switch (a) {
    case area::kCommand:
        if (address != 0 || data.size() != area::kCommandSize)
            return false;
        command(le::get32(data.data()));
        return true;
    case area::kConfig:
        if (address != 0 || data.size() != TPlcConfig::kSize
            || !TPlcConfig::checksumValid(std::span<const uint8_t, TPlcConfig::kSize>(data.data(), TPlcConfig::kSize)))
            return false;
        std::copy(data.begin(), data.end(), config_.begin());
        return true;
    case area::kRamAnd:
    case area::kRamOr: {
        if (data.size() != 2 || std::size_t(address) + 2 > kRamSize)
            return false;
        for (int i = 0; i < 2; ++i)
            ram_[address + i] = a == area::kRamAnd ? ram_[address + i] & data[i] : ram_[address + i] | data[i];
        runtime_.ramWritten();
        return true;
    }
    case area::kRam:
    case area::kControl:
    case area::kCodeFlash:
    case area::kDataFlash: {
        auto r = region(a);
        if (std::size_t(address) + data.size() > r->size)
            return false;
        if (a == area::kRam || a == area::kControl) {
            std::copy(data.begin(), data.end(), r->data + address);
            if (a == area::kRam)
                runtime_.ramWritten();
            return true;
        }
        std::vector<uint8_t> plain(data.begin(), data.end());
        key_.unscramble(plain);
        for (std::size_t i = 0; i < plain.size(); ++i)
            r->data[address + i] &= plain[i]; // programming only clears bits
        return true;
    }
    default:
        return false;
    }
}

void TSimController::command(uint32_t value)
{
    uint16_t seed;
    uint8_t c;
    TScrambler::splitCommand(value, seed, c);
    key_.setKey(seed);
    result_ = 0;
    switch (c) {
    case cmd::kReset: // reset: the flash into the memory, RAM from the data image, Init
        runtime_.bus().load(layout::kCodeFlashBase, codeFlash_);
        runtime_.bus().load(layout::kDataFlashBase, dataFlash_);
        runtime_.setLoopMs(config_[2]);
        runtime_.reset();
        break;
    case cmd::kWait:
        runtime_.wait();
        break;
    case cmd::kRun:
        runtime_.run();
        break;
    case cmd::kStep: // one pass, then wait
        runtime_.step();
        break;
    case cmd::kEraseData:
        std::fill(dataFlash_.begin(), dataFlash_.end(), 0xFF);
        runtime_.stop();
        break;
    case cmd::kEraseCode:
        std::fill(codeFlash_.begin(), codeFlash_.end(), 0xFF);
        runtime_.stop();
        break;
    case cmd::kSeedOnly:
        break;
    default:
        result_ = 1;
        break;
    }
    updateStatus();
}

TControlSlot TSimController::slot(int index) const
{
    return runtime_.slot(std::size_t(index));
}

void TSimController::advance()
{
    runtime_.setLoopMs(config_[2]);
    if (fast_) {
        // As much simulated time as about a millisecond of real time runs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        do
            runtime_.advanceMs(1);
        while (std::chrono::steady_clock::now() < until && runtime_.state() != TSimRuntime::State::Stop);
        return;
    }
    const int64_t now = msClock();
    if (!clockStarted_) {
        clockStarted_ = true;
        clockMs_ = now;
    }
    if (now > clockMs_) {
        runtime_.advanceMs(uint64_t(now - clockMs_));
        clockMs_ = now;
    }
}

void TSimController::updateStatus()
{
    uint8_t* s = commandArea_.data() + status::kAddress;
    s[status::kState] = uint8_t(runtime_.state());
    s[status::kResult] = result_;
    s[status::kFault] = runtime_.fault().empty() ? 0 : 1;
    le::put16(s + status::kLoopCounter, uint16_t(runtime_.loopCounter()));
    le::put16(s + status::kPeriodUs, uint16_t(std::min<uint32_t>(runtime_.periodUs(), 0xFFFF)));
}

std::optional<std::vector<uint8_t>> TSimController::serve(uint8_t master, std::span<const uint8_t> du, bool wantsData)
{
    const uint8_t own = address();
    const auto refuse = [&] { return fixedFrame(master, own, service::kFcUserError); };
    if (du.empty())
        return refuse();
    std::vector<uint8_t> data;
    switch (du[0]) {
    case service::kRead:
        if (!wantsData || du.size() != 5 || !readArea(du[1], get16(du, 2), du[4], data))
            return refuse();
        break;
    case service::kWrite: {
        if (wantsData || du.size() < 5 || du.size() != 5u + du[4] || !writeArea(du[1], get16(du, 2), du.subspan(5)))
            return refuse();
        return std::vector<uint8_t> { fdl::kShortAck };
    }
    case service::kWriteRead: {
        if (!wantsData || du.size() < 9 || du.size() < 9u + du[8])
            return refuse();
        const uint8_t readCode = du[1], readCount = du[4];
        const uint16_t readAddress = get16(du, 2);
        // A read part of no bytes reads nothing: the reply only confirms the write.
        auto r = region(readCode);
        if (readCount != 0 && (!r || std::size_t(readAddress) + readCount > r->size || readCount > service::kMaxRead))
            return refuse();
        std::span<const uint8_t> rest = du.subspan(9u + du[8]);
        if (!rest.empty() && (rest.size() < 4 || rest.size() != 4u + rest[3]))
            return refuse();
        if (!writeArea(du[5], get16(du, 6), du.subspan(9, du[8])))
            return refuse();
        if (!rest.empty() && !writeArea(rest[0], get16(rest, 1), rest.subspan(4)))
            return refuse();
        if (readCount != 0 && !readArea(readCode, readAddress, readCount, data))
            return refuse();
        break;
    }
    default:
        return refuse();
    }
    std::vector<uint8_t> reply = { 0, 0, 0, 0, master, own, service::kFcDataReply };
    reply.insert(reply.end(), data.begin(), data.end());
    reply.push_back(0);
    reply.push_back(0);
    fdl::frameTelegram(reply);
    return reply;
}

std::optional<std::vector<uint8_t>> TSimController::handle(std::span<const uint8_t> f)
{
    advance();
    if (f.size() == 6 && f[0] == fdl::kFixedStart) {
        const uint8_t fc = f[3];
        if ((f[1] & 0x7F) != address() || !(fc & kRequestBit) || (fc & kFunctionMask) != kFdlStatus)
            return std::nullopt;
        return fixedFrame(f[2] & 0x7F, address(), service::kFcStatusOk);
    }
    if (f.size() < 9 || f[0] != fdl::kVariableStart)
        return std::nullopt;
    const uint8_t da = f[4], sa = f[5], fc = f[6];
    if ((da & 0x7F) != address() || !(fc & kRequestBit))
        return std::nullopt;
    const uint8_t function = fc & kFunctionMask;
    const std::span<const uint8_t> du = f.subspan(7, f.size() - 9);
    if (function == kSdaLow || function == kSdaHigh)
        return serve(sa & 0x7F, du, false);
    if (function == kSrdLow || function == kSrdHigh)
        return serve(sa & 0x7F, du, true);
    return fixedFrame(sa & 0x7F, address(), service::kFcUserError);
}

} // namespace qx::sim
