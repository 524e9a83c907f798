#include "TComPort.h"

#include "Cp1250.h"
#include "Error.h"
#include "TSerialStream.h"

namespace qx {

namespace {

constexpr int kReadAttemptsForFirstByte = 4;
constexpr int kOpenWriteConstant = 500;
constexpr int kTransferWriteConstant = 200;

std::string openMessage(TStreamStatus status, const std::string& name)
{
    switch (status) {
    case TStreamStatus::OpenFailed: return "Port " + name + " nelze vybrat.";
    case TStreamStatus::BuffersFailed: return "Nelze alokovat buffery pro " + name + ".";
    case TStreamStatus::GetStateFailed: return std::string("Nelze získat nastavení portu "_w) + name + ".";
    case TStreamStatus::SetStateFailed: return "Nelze nastavit parametry.";
    case TStreamStatus::LineErrorsFailed: return std::string("Nelze nastavit masku událostí pro "_w) + name + ".";
    case TStreamStatus::Ok: break;
    }
    return {};
}

std::string resetMessage(TStreamStatus status)
{
    switch (status) {
    case TStreamStatus::GetStateFailed: return "GetCommState failed.";
    case TStreamStatus::SetStateFailed: return "SetCommState failed.";
    case TStreamStatus::LineErrorsFailed: return std::string("Nelze resetovat masku událostí."_w);
    default: return "SetCommState failed.";
    }
}

Deadline after(long ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

} // namespace

TComPort::TComPort(std::unique_ptr<TByteStream> stream)
    : stream_(stream ? std::move(stream) : std::make_unique<TSerialStream>())
{
}

TComPort::~TComPort() = default;

TComPort& TComPort::instance()
{
    static TComPort port;
    return port;
}

int TComPort::characterTime(int baud, bool parity)
{
    if (baud <= 0)
        return 1;
    if (baud <= 9600)
        return (parity ? 11000 : 10000) / baud;
    return 1;
}

void TComPort::Open(const std::string& name, int baud, bool handshake, int readTimeoutMs, int parity)
{
    TSignalLock lock(signal_);
    if (stream_->isOpen())
        stream_->close();
    TSerialSettings s;
    s.name = name;
    s.baud = baud;
    s.handshake = handshake;
    s.parity = parity == 1 ? TParity::Odd : parity == 2 ? TParity::Even : TParity::None;
    TStreamStatus status = stream_->open(s);
    if (status != TStreamStatus::Ok) {
        stream_->close();
        throw Error(openMessage(status, name));
    }
    settings_ = s;
    const int t = characterTime(baud, s.parity != TParity::None);
    timeouts_ = { 0, 3 * t, readTimeoutMs, 2 * t, kOpenWriteConstant };
}

void TComPort::Reopen()
{
    TSignalLock lock(signal_);
    if (settings_.name.empty())
        return;
    stream_->close();
    const TStreamStatus status = stream_->open(settings_);
    if (status != TStreamStatus::Ok) {
        stream_->close();
        throw Error(openMessage(status, settings_.name));
    }
}

void TComPort::Reset()
{
    TSignalLock lock(signal_);
    if (!stream_->isOpen())
        return;
    TStreamStatus status = stream_->reset();
    if (status == TStreamStatus::LineErrorsFailed)
        stream_->close();
    if (status != TStreamStatus::Ok)
        throw Error(resetMessage(status));
}

void TComPort::Close()
{
    TSignalLock lock(signal_);
    stream_->close();
}

std::size_t TComPort::Settle(int quietMs, int maxMs)
{
    TSignalLock lock(signal_);
    if (!stream_->isOpen())
        return 0;
    const Deadline end = after(maxMs);
    std::array<uint8_t, 256> scratch {};
    std::size_t dropped = 0;
    while (Clock::now() < end) {
        const long got = stream_->read(scratch.data(), scratch.size(), std::min(end, after(quietMs)));
        if (got <= 0)
            break;
        dropped += std::size_t(got);
    }
    stream_->flushInput();
    stream_->takeLineErrors();
    return dropped;
}

bool TComPort::isOpen() const
{
    return stream_->isOpen();
}

bool TComPort::Transfer(std::span<const uint8_t> telegram, uint32_t replyTimeoutMs, TReply* reply)
{
    const std::size_t n = telegram.size();
    std::array<uint8_t, fdl::kMaxTelegram + 8> out {};
    if (!fdl::validTelegramLength(n))
        throw Error("Invalid PBT length.");
    std::copy(telegram.begin(), telegram.end(), out.begin());
    fdl::frameTelegram(std::span(out.data(), n));

    TSignalLock lock(signal_);
    written_ = received_ = 0;
    const int t = characterTime(settings_.baud, settings_.parity != TParity::None);
    const long readMultiplier = 3 * t;
    const long readConstant = long(replyTimeoutMs);

    stream_->takeLineErrors();
    stream_->flushInput(); // what is left of an earlier exchange is no reply to this one
    if (!stream_->write(out.data(), n, after(2 * t * long(n) + kTransferWriteConstant)))
        throw Error("WriteFile failed.");
    written_ = n;
    ++sent_;
    if (!reply)
        return true;

    std::array<uint8_t, fdl::kMaxTelegram + 8> in {};
    std::size_t have = 0;
    for (int attempt = 0; attempt < kReadAttemptsForFirstByte && have == 0; ++attempt) {
        long got = stream_->read(in.data(), 1, after(readMultiplier + readConstant));
        if (got < 0)
            throw Error("ReadFile failed.");
        have = std::size_t(got);
    }
    received_ = have;
    if (have == 0)
        return false;

    fdl::FrameCheck check = fdl::checkFrame(std::span(in.data(), have));
    while (check.status == fdl::FrameCheck::NeedMore) {
        const std::size_t want = check.length - have;
        long got = stream_->read(in.data() + have, want, after(readMultiplier * long(want) + readConstant));
        if (got < 0)
            throw Error("ReadFile failed.");
        have += std::size_t(got);
        received_ = have;
        if (std::size_t(got) < want)
            return false;
        check = fdl::checkFrame(std::span(in.data(), have));
    }
    if (check.status != fdl::FrameCheck::Complete)
        return false;
    if (stream_->takeLineErrors() != 0)
        return false;
    std::copy_n(in.begin(), check.length, reply->bytes.begin());
    reply->length = check.length;
    ++accepted_;
    return true;
}

} // namespace qx
