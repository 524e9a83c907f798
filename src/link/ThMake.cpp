#include "ThMake.h"

#include "Error.h"
#include "TBreakpoint.h"
#include "TImages.h"
#include "TLinkSession.h"
#include "TLinkState.h"
#include "TProjekt.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qx {

namespace {

constexpr uint16_t kStatusAddress = 4;
constexpr uint8_t kStatusSize = 10;
constexpr int kTopBytes = 256; // the top of the data section, read and sent apart from the used part
constexpr int kTopReadSize = 128;
constexpr int kIdTextSize = 64;

bool isFlash(uint8_t areaCode)
{
    return areaCode == area::kCodeFlash || areaCode == area::kDataFlash;
}

int32_t usedOf(const TEPROM& image)
{
    return std::clamp(image.wrPtr - image.base, 0, image.length);
}

int32_t partsOf(int32_t bytes, int32_t part)
{
    return (bytes + part - 1) / part;
}

// Clears a flag for the lifetime of a scope, whichever way it is left.
struct FlagScope {
    std::atomic<bool>& flag;
    explicit FlagScope(std::atomic<bool>& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

} // namespace

ThMake::ThMake(TLinkSession& session, std::string compileError)
    : session_(session), project_(session.project), images_(session.images),
      compileError_(std::move(compileError)), state_(session.state),
      port_(session.port), settings_(session.state.Settings()), projectLoop_(session.project.loop),
      projectPBaddr_(session.project.pbadr), DA_(settings_.answerAddress), SA_(settings_.SA)
{
}

ThMake::~ThMake()
{
    Terminate();
    Join();
}

void ThMake::body()
{
    try {
        sequence();
    } catch (const TerminatedSignal&) {
    } catch (const Error& e) {
        result_ = e.message();
        failed_ = true;
    } catch (const std::exception& e) {
        result_ = e.what();
        failed_ = true;
    }
    if (Terminated())
        result_ += linkText::kTerminated;
    for (auto* flag : { &state_.resetRequest, &state_.stepRequest, &state_.runRequest, &state_.waitRequest,
                        &state_.downloadRequested, &state_.downloadAlways, &state_.monitorRequested,
                        &state_.compareRequested, &state_.upgradeRequested, &state_.upgrading,
                        &state_.compiling, &state_.comparing, &state_.downloading, &state_.connected })
        flag->store(false);
    state_.workerFinished = true;
}

void ThMake::sequence()
{
    if (state_.upgradeRequested) {
        upgrade();
        return;
    }
    if (!compileError_.empty()) {
        result_ = compileError_;
        failed_ = true;
        return;
    }
    if (state_.compareRequested) {
        const bool equal = compare();
        state_.compareResult = equal ? 1 : 0;
        state_.compareRequested = false;
        return;
    }
    if (!(state_.downloadRequested || state_.downloadAlways || state_.monitorRequested) || Terminated())
        return;
    if (state_.downloadAlways || !compare()) {
        FlagScope downloading(state_.downloading);
        download();
    }
    if (state_.monitorRequested && !Terminated())
        monitor();
}

TPbRequest ThMake::request() const
{
    TPbRequest rq;
    rq.port = &port_;
    rq.DA = DA_;
    rq.SA = SA_;
    return rq;
}

uint32_t ThMake::replyTimeout() const
{
    return replyTimeoutFor(settings_, extraTimeout_);
}

void ThMake::transfer(TPbRequest& rq, uint8_t* out)
{
    const bool flashWrite = rq.writeCount != 0 && isFlash(rq.writeArea);
    const bool flashRead = rq.readCount != 0 && isFlash(rq.readArea);
    const auto plain = rq.writeData;
    const auto scramble = [&] {
        rq.writeData = plain;
        key_.scramble(std::span(rq.writeData.data(), rq.writeCount));
    };
    if (flashWrite)
        scramble();

    std::array<uint8_t, service::kMaxRead> in {};
    const int attempts = std::max(1, settings_.attempts);
    bool ok = false;
    for (int attempt = 0; attempt < attempts && !ok; ++attempt) {
        rq.timeout = sendWithoutReply_ ? 0 : replyTimeout();
        ok = rq.writeCount != 0 ? WriteRead(rq, in.data()) : Read(rq, in.data());
        if (sendWithoutReply_) {
            sendWithoutReply_ = false;
            extraTimeout_ = 0;
            return;
        }
        if (ok)
            break;
        ++state_.failedAttempts;
        if (session_.attemptFailed)
            session_.attemptFailed();
        // A reply that comes late must not pass for the next one.
        port_.Settle(int(replyTimeout()), int(4 * replyTimeout()) + 100);
        port_.Reset();
        if ((flashWrite || flashRead) && attempt + 1 < attempts) {
            // Both sides may have moved along the key sequence by a different
            // number of words: seed afresh, and scramble the data again with
            // the new key, so that a repeated write programs what was meant.
            const uint32_t extra = extraTimeout_;
            command(kSeedOnly);
            extraTimeout_ = extra;
            if (flashWrite)
                scramble();
        }
    }
    extraTimeout_ = 0;
    if (!ok)
        throw Error(std::string(plcText::kCommunicationError));
    if (rq.readCount != 0) {
        if (flashRead)
            key_.scramble(std::span(in.data(), rq.readCount));
        std::copy_n(in.begin(), rq.readCount, out);
    }
}

void ThMake::command(uint8_t c)
{
    TPbRequest rq = request();
    rq.readArea = area::kCommand;
    rq.readAddress = kStatusAddress;
    rq.readCount = kStatusSize;
    uint8_t seed[4];
    key_.seed(c, session_.clock(), seed);
    rq.writeArea = area::kCommand;
    rq.writeAddress = 0;
    rq.setWriteData(seed);
    if (c == kEraseData || c == kEraseCode)
        extraTimeout_ = kSlowCommandMs;
    const bool withoutReply = sendWithoutReply_;
    TStatusBlock status = state_.Status();
    transfer(rq, status.data());
    if (!withoutReply)
        state_.SetStatus(status);
    if (status[2] != 0 && c != kSeedOnly)
        throw Error("Command " + std::to_string(c) + " result " + std::to_string(status[2]));
}

bool ThMake::compare()
{
    FlagScope comparing(state_.comparing);
    command(kSeedOnly);
    TPbRequest rq = request();
    rq.readArea = area::kDataFlash;
    rq.readAddress = kCompareAddress;
    rq.readCount = kCompareSize;
    std::array<uint8_t, kCompareSize> held {};
    transfer(rq, held.data());
    const TEPROM& desc = images_.desc();
    const auto ours = desc.bytes().begin() + (kCompareImageAddress - desc.base);
    return std::equal(held.begin(), held.end(), ours);
}

void ThMake::checkHardware()
{
    const std::vector<std::string> hardware = state_.Hardware();
    if (hardware.empty())
        return;
    TPbRequest rq = request();
    rq.readArea = area::kIdText;
    rq.readCount = kIdTextSize;
    std::array<uint8_t, kIdTextSize> bytes {};
    transfer(rq, bytes.data());
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    const std::string text(bytes.begin(), end);
    state_.SetIdText(text);
    for (const std::string& name : hardware)
        if (text.find(name) == std::string::npos)
            throw Error(std::string(linkText::kWrongHardware) + name + "!");
}

void ThMake::writeConfiguration()
{
    settings_.answerAddress = uint8_t(projectPBaddr_);
    DA_ = settings_.answerAddress;
    TPlcConfig config = settings_.config;
    config.Loop = projectLoop_;
    config.PBaddr = projectPBaddr_;
    TPlc plc(port_, settings_);
    plc.writeConfig(config); // a refusal does not stop the download
    DA_ = settings_.answerAddress;
    state_.SetSettings(settings_);
}

void ThMake::sendRun(uint8_t areaCode, const TEPROM& image, int32_t from, int32_t to, int32_t flashBase, bool countParts)
{
    for (int32_t at = from; at < to; at += kPartSize) {
        checkTerminated();
        const int32_t n = std::min(kPartSize, to - at);
        TPbRequest rq = request();
        rq.writeArea = areaCode;
        rq.writeAddress = uint16_t(flashBase + (at - from));
        rq.setWriteData(std::span(image.bytes().data() + (at - image.base), std::size_t(n)));
        // The read part asks for nothing: the reply only confirms the write.
        rq.readArea = areaCode;
        rq.readAddress = rq.writeAddress;
        rq.readCount = 0;
        transfer(rq, nullptr);
        if (countParts)
            --state_.blocksRemaining;
    }
}

void ThMake::download()
{
    const TEPROM& code = images_.code();
    const TEPROM& vectors = images_.vectors();
    const TEPROM& init = images_.init();
    const TEPROM& constants = images_.constants();
    const TEPROM& data = images_.data();
    const TEPROM& desc = images_.desc();
    const int32_t dataUsed = usedOf(data);
    state_.downloaded = false; // until the last part is confirmed
    state_.blocksRemaining = partsOf(usedOf(code) + usedOf(init) + usedOf(constants), kPartSize)
        + partsOf(dataUsed, kPartSize) + 10;

    checkHardware();
    writeConfiguration();
    checkTerminated();
    command(kEraseCode);
    --state_.blocksRemaining;
    command(kEraseData);
    --state_.blocksRemaining;

    // Initial data and the top of RAM land in data flash after the constants.
    const int32_t dataFlash = constants.base + constants.length;
    const int32_t top = data.base + data.length - kTopBytes;
    sendRun(area::kCodeFlash, code, code.base, code.base + usedOf(code), code.base, true);
    sendRun(area::kCodeFlash, vectors, vectors.base, vectors.end(), vectors.base, true);
    sendRun(area::kDataFlash, init, init.base, init.base + usedOf(init), init.base, true);
    sendRun(area::kDataFlash, constants, constants.base, constants.base + usedOf(constants), constants.base, true);
    sendRun(area::kDataFlash, data, data.base, data.base + dataUsed, dataFlash, true);
    sendRun(area::kDataFlash, data, top, data.end(), dataFlash + (top - data.base), true);
    sendRun(area::kDataFlash, desc, desc.base, desc.end(), desc.base, true);
    state_.downloaded = true;
}

void ThMake::upgrade()
{
    FlagScope upgrading(state_.upgrading);
    state_.upgradeRequested = false;
    state_.blocksRemaining = 6;
    command(kEraseCode);
    --state_.blocksRemaining;
    command(kEraseData);
    --state_.blocksRemaining;

    // The code image without its erased words, in runs of at most 236 bytes.
    const TEPROM& code = images_.code();
    const std::vector<uint8_t>& bytes = code.bytes();
    int32_t at = 0;
    while (at < code.length) {
        if (at + 1 < code.length && bytes[std::size_t(at)] == 0xFF && bytes[std::size_t(at) + 1] == 0xFF) {
            at += 2;
            continue;
        }
        if (at + 1 == code.length && bytes[std::size_t(at)] == 0xFF)
            break;
        const int32_t n = std::min(kPartSize, code.length - at);
        sendRun(area::kCodeFlash, code, code.base + at, code.base + at + n, code.base + at, false);
        at += n;
    }
    --state_.blocksRemaining;

    const TEPROM& desc = images_.desc();
    sendRun(area::kDataFlash, desc, desc.base, desc.base + 12, desc.base, false);
    --state_.blocksRemaining;

    // The controller restarts on the new firmware and does not answer the reset.
    sendWithoutReply_ = true;
    command(kReset);
    --state_.blocksRemaining;
    waitMs(kUpgradeRestartMs);
    checkTerminated();
    command(kSeedOnly);
    --state_.blocksRemaining;
}

void ThMake::clearControlBlock()
{
    TPbRequest rq = request();
    rq.writeArea = area::kControl;
    rq.writeAddress = 0;
    const TLinkSession::TControlBlock zeros {};
    rq.setWriteData(zeros);
    rq.readArea = area::kControl;
    rq.readAddress = 0;
    rq.readCount = TLinkSession::kControlSize;
    TLinkSession::TControlBlock block {};
    transfer(rq, block.data());
    session_.takeControlBlock(block);
}

void ThMake::poll()
{
    const TEPROM& data = images_.data();
    const int32_t used = usedOf(data);
    std::vector<uint8_t>& back = project_.ram.BackBuffer();
    if (int32_t(back.size()) < data.length)
        back.resize(std::size_t(data.length), 0);
    auto readRam = [&](int32_t offset, int32_t count) {
        TPbRequest rq = request();
        rq.readArea = area::kRam;
        rq.readAddress = uint16_t(offset);
        rq.readCount = uint8_t(count);
        transfer(rq, back.data() + offset);
    };
    int32_t offset = 0;
    for (; offset < used - kRamReadSize; offset += kRamReadSize)
        readRam(offset, kRamReadSize);
    if (offset < used)
        readRam(offset, used - offset);
    readRam(data.length - kTopBytes, kTopReadSize);
    readRam(data.length - kTopReadSize, kTopReadSize);

    TPbRequest rq = request();
    rq.readArea = area::kControl;
    rq.readCount = TLinkSession::kControlSize;
    TLinkSession::TControlBlock block {};
    transfer(rq, block.data());
    session_.takeControlBlock(block);

    rq = request();
    rq.readArea = area::kCommand;
    rq.readAddress = kStatusAddress;
    rq.readCount = kStatusSize;
    TStatusBlock status {};
    transfer(rq, status.data());
    state_.SetStatus(status);

    if (!project_.ram.HasNewData())
        project_.ram.Publish();
    ++state_.polls;
    if (session_.polled)
        session_.polled();
}

void ThMake::monitor()
{
    clearControlBlock();
    struct Connection {
        ThMake& w;
        explicit Connection(ThMake& worker) : w(worker)
        {
            w.project_.ram.Connect(w.session_.ramWriter_.get());
            w.project_.online = true;
            w.state_.connected = true;
        }
        ~Connection()
        {
            w.state_.connected = false;
            w.project_.online = false;
            w.project_.ram.Disconnect();
        }
    } connection(*this);

    poll();
    if (state_.Status()[1] == 0)
        state_.resetRequest = true; // stopped: the first pass resets it
    while (!Terminated()) {
        if (state_.waitRequest.exchange(false))
            command(kWait);
        if (state_.resetRequest.exchange(false)) {
            clearControlBlock();
            command(kReset);
        }
        if (state_.stepRequest.exchange(false))
            command(kStep);
        if (state_.runRequest.exchange(false))
            command(kRun);
        poll();
    }
    clearControlBlock();
}

void ThMake::checkTerminated() const
{
    if (Terminated())
        throw TerminatedSignal {};
}

void ThMake::waitMs(int ms) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Terminated() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace qx
