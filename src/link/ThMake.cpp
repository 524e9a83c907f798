/*
 * Runs one link job on the worker thread: body calls sequence, which picks the job from the link
 * state's request flags (upgrade, the compile error, compare, download, then monitoring), and
 * lowers every flag afterwards. Every exchange with the controller goes through transfer, which
 * retries, resets the port and re-seeds the scrambler for flash areas; command wraps it to send
 * one seeded command and keep the status block. extraTimeout_ and sendWithoutReply_ affect only
 * the next transfer, which clears both. Termination is checked between exchanges by
 * checkTerminated, whose TerminatedSignal body catches.
 */
#include "ThMake.h"

#include "ControllerMemory.h"
#include "ControllerServices.h"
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

// Bytes of each of the two reads that cover the top of the data section in a full poll.
constexpr int kTopReadSize = 128;

int32_t usedOf(const TEPROM& image)
{
    // Bytes written into the image so far, kept within [0, length]: base 0x100, wrPtr 0x180,
    // length 0x400 gives 0x80; a wrPtr below base gives 0.
    return std::clamp(image.wrPtr - image.base, 0, image.length);
}

int32_t partsOf(int32_t bytes, int32_t part)
{
    // Rounds up: 500 bytes in parts of 236 gives (500 + 235) / 236 = 3; zero bytes gives 0. part
    // must be positive.
    return (bytes + part - 1) / part;
}

// Clears a flag for the lifetime of a scope, whichever way it is left.
struct FlagScope {
    std::atomic<bool>& flag;
    // Raised here and lowered by the destructor, so the flag reads true for the whole job even
    // when an exception leaves the scope.
    explicit FlagScope(std::atomic<bool>& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

} // namespace

// The images and settings are taken now, as are the project's loop and PB address that
// writeConfiguration writes later; DA_ starts as the settings' answer address.
ThMake::ThMake(TLinkSession& session, std::string compileError)
    : session_(session), project_(session.project), images_(session.images),
      compileError_(std::move(compileError)), state_(session.state),
      port_(session.port), settings_(session.state.Settings()), projectLoop_(session.project.loop),
      projectPBaddr_(session.project.pbadr), DA_(settings_.answerAddress), SA_(settings_.SA)
{
}

ThMake::~ThMake()
{
    // Terminate comes first, so a running job stops at its next check rather than Join waiting for
    // a whole download or monitoring session.
    Terminate();
    Join();
}

void ThMake::body()
{
    // A TerminatedSignal is not a failure: failed_ stays false and only the terminated text is
    // appended below.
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
    // Every request and progress flag is lowered however the job ended, so the next worker starts
    // with none raised; workerFinished is set only after them.
    for (auto* flag : { &state_.resetRequest, &state_.stepRequest, &state_.runRequest, &state_.waitRequest,
                        &state_.downloadRequested, &state_.downloadAlways, &state_.monitorRequested,
                        &state_.compareRequested, &state_.upgradeRequested, &state_.upgrading,
                        &state_.compiling, &state_.comparing, &state_.downloading, &state_.connected })
        flag->store(false);
    state_.workerFinished = true;
}

void ThMake::sequence()
{
    // Checked before the compile error, so an upgrade runs even when compileError_ is set.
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
        // 1 when the controller's identification matches the images, 0 when it differs.
        state_.compareResult = equal ? 1 : 0;
        state_.compareRequested = false;
        return;
    }
    if (!(state_.downloadRequested || state_.downloadAlways || state_.monitorRequested) || Terminated())
        return;
    // With downloadAlways compare is never run; otherwise a download or monitor request downloads
    // only when the identification differs, so monitoring an unchanged project skips the download.
    if (state_.downloadAlways || !compare()) {
        FlagScope downloading(state_.downloading);
        download();
    }
    if (state_.monitorRequested && !Terminated())
        monitor();
}

// Each request takes the current DA_, which writeConfiguration changes during a download.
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
    const bool flashWrite = rq.writeCount != 0 && area::isFlash(rq.writeArea);
    const bool flashRead = rq.readCount != 0 && area::isFlash(rq.readArea);
    // The unscrambled data is kept so each retry scrambles the original bytes, not bytes already
    // scrambled.
    const auto plain = rq.writeData;
    const auto scramble = [&] {
        rq.writeData = plain;
        key_.scramble(std::span(rq.writeData.data(), rq.writeCount));
    };
    if (flashWrite)
        scramble();

    std::array<uint8_t, service::kMaxRead> in {};
    // At least one attempt, even with an attempt count of zero or less.
    const int attempts = std::max(1, settings_.attempts);
    bool ok = false;
    for (int attempt = 0; attempt < attempts && !ok; ++attempt) {
        // Without a reply the timeout is 0 and the first send ends the exchange whatever its
        // outcome; out is not written and both one-shot fields are cleared.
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
        // Not after the last attempt, where the error follows anyway.
        if ((flashWrite || flashRead) && attempt + 1 < attempts) {
            // Both sides may have moved along the key sequence by a different
            // number of words: seed afresh, and scramble the data again with
            // the new key, so that a repeated write programs what was meant.
            const uint32_t extra = extraTimeout_;
            command(cmd::kSeedOnly);
            extraTimeout_ = extra;
            if (flashWrite)
                scramble();
        }
    }
    // The extra time lasts for this one exchange only.
    extraTimeout_ = 0;
    if (!ok)
        throw Error(std::string(plcText::kCommunicationError));
    if (rq.readCount != 0) {
        // The reply from a flash area passes through the same scramble call before it is copied
        // out.
        if (flashRead)
            key_.scramble(std::span(in.data(), rq.readCount));
        std::copy_n(in.begin(), rq.readCount, out);
    }
}

// Sends a 4-byte seed made from the command code and the session clock to address 0 of the command
// area, and reads the status block back in the same exchange.
void ThMake::command(uint8_t c)
{
    TPbRequest rq = request();
    rq.readArea = area::kCommand;
    rq.readAddress = status::kAddress;
    rq.readCount = status::kSize;
    uint8_t seed[4];
    key_.seed(c, session_.clock(), seed);
    rq.writeArea = area::kCommand;
    rq.writeAddress = 0;
    rq.setWriteData(seed);
    if (c == cmd::kEraseData || c == cmd::kEraseCode)
        extraTimeout_ = kSlowCommandMs;
    // Taken before transfer clears it: without a reply nothing is read, so the status, filled in
    // advance with the link state's current one, is not stored again.
    const bool withoutReply = sendWithoutReply_;
    TStatusBlock status = state_.Status();
    transfer(rq, status.data());
    if (!withoutReply)
        state_.SetStatus(status);
    // The result byte of a seed-only command is ignored; any other command with a nonzero result
    // raises.
    if (status[status::kResult] != 0 && c != cmd::kSeedOnly)
        throw Error("Command " + std::to_string(c) + " result " + std::to_string(status[status::kResult]));
}

bool ThMake::compare()
{
    FlagScope comparing(state_.comparing);
    // Seeding first puts both sides at the start of the key sequence before the scrambled
    // data-flash read.
    command(cmd::kSeedOnly);
    TPbRequest rq = request();
    rq.readArea = area::kDataFlash;
    rq.readAddress = layout::flashAddress(desc::kIdentification);
    rq.readCount = desc::kIdentificationSize;
    std::array<uint8_t, desc::kIdentificationSize> held {};
    transfer(rq, held.data());
    const TEPROM& desc = images_.desc();
    // The identification's offset inside the description image, so both sides compare the same
    // kIdentificationSize bytes.
    const auto ours = desc.bytes().begin() + (desc::kIdentification - desc.base);
    return std::equal(held.begin(), held.end(), ours);
}

void ThMake::checkHardware()
{
    // With no hardware names listed no exchange is made.
    const std::vector<std::string> hardware = state_.Hardware();
    if (hardware.empty())
        return;
    TPbRequest rq = request();
    rq.readArea = area::kIdText;
    rq.readCount = area::kIdTextSize;
    std::array<uint8_t, area::kIdTextSize> bytes {};
    transfer(rq, bytes.data());
    const std::string text = areaText(bytes.data(), bytes.size());
    state_.SetIdText(text);
    // Each listed name must appear somewhere in the controller's identification text, or the
    // download stops before anything is erased.
    for (const std::string& name : hardware)
        if (text.find(name) == std::string::npos)
            throw Error(std::string(linkText::kWrongHardware) + name + "!");
}

void ThMake::writeConfiguration()
{
    // The answer address becomes the project's PB address before TPlc writes the configuration;
    // DA_ is read again afterwards and the settings go back to the link state.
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
    // Parts follow each other from from: [0x100, 0x300) gives parts of 236, 236 and 40 bytes at
    // flashBase, flashBase + 236 and flashBase + 472; the address is cut to 16 bits.
    for (int32_t at = from; at < to; at += kPartSize) {
        // Termination is looked at before each part, so a stopped download ends between parts.
        checkTerminated();
        const int32_t n = std::min(kPartSize, to - at);
        TPbRequest rq = request();
        rq.writeArea = areaCode;
        rq.writeAddress = uint16_t(flashBase + (at - from));
        // The source offset counts from image.base, so from must not be below it.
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
    // Code, init and constants are counted as one pool, data on its own, plus 10: code 1000, init
    // 0, constants 200, data 300 gives 6 + 2 + 10 = 18.
    state_.blocksRemaining = partsOf(usedOf(code) + usedOf(init) + usedOf(constants), kPartSize)
        + partsOf(dataUsed, kPartSize) + 10;

    // Hardware and configuration come before the erases, so a wrong controller keeps its flash as
    // it was.
    checkHardware();
    writeConfiguration();
    checkTerminated();
    command(cmd::kEraseCode);
    --state_.blocksRemaining;
    command(cmd::kEraseData);
    --state_.blocksRemaining;

    // Initial data and the top of RAM land in data flash after the constants.
    const int32_t dataFlash = constants.base + constants.length;
    // The last kDataTop bytes of the data section, sent after the used part at the same offset
    // from dataFlash that they have in the section.
    const int32_t top = data.base + data.length - layout::kDataTop;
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
    // Six, one for each decrement below: the two erases, the code, the description, the reset and
    // the seed.
    state_.blocksRemaining = 6;
    command(cmd::kEraseCode);
    --state_.blocksRemaining;
    command(cmd::kEraseData);
    --state_.blocksRemaining;

    // The code image without its erased words, in runs of at most 236 bytes.
    const TEPROM& code = images_.code();
    const std::vector<uint8_t>& bytes = code.bytes();
    int32_t at = 0;
    // Pairs of 0xFF bytes are skipped two at a time and a single 0xFF at the end ends the loop;
    // anything else starts a run of up to 236 bytes, which may itself hold 0xFF bytes. FF FF 12 34
    // sends from offset 2.
    while (at < code.length) {
        if (at + 1 < code.length && bytes[std::size_t(at)] == 0xFF && bytes[std::size_t(at) + 1] == 0xFF) {
            at += 2;
            continue;
        }
        if (at + 1 == code.length && bytes[std::size_t(at)] == 0xFF)
            break;
        const int32_t n = std::min(kPartSize, code.length - at);
        // Parts are not counted here; the whole code image takes one decrement after the loop.
        sendRun(area::kCodeFlash, code, code.base + at, code.base + at + n, code.base + at, false);
        at += n;
    }
    --state_.blocksRemaining;

    const TEPROM& desc = images_.desc();
    // Only the first 12 bytes of the description are written.
    sendRun(area::kDataFlash, desc, desc.base, desc.base + 12, desc.base, false);
    --state_.blocksRemaining;

    // The controller restarts on the new firmware and does not answer the reset.
    sendWithoutReply_ = true;
    command(cmd::kReset);
    --state_.blocksRemaining;
    // The wait ends early on termination, which the next line then raises; the seed puts both key
    // sequences back at their start.
    waitMs(kUpgradeRestartMs);
    checkTerminated();
    command(cmd::kSeedOnly);
    --state_.blocksRemaining;
}

void ThMake::clearControlBlock()
{
    // Zeros go to the whole control block and the block is read back in the same exchange, for the
    // session.
    TPbRequest rq = request();
    rq.writeArea = area::kControl;
    rq.writeAddress = 0;
    const TControlBlock zeros {};
    rq.setWriteData(zeros);
    rq.readArea = area::kControl;
    rq.readAddress = 0;
    rq.readCount = control::kSize;
    TControlBlock block {};
    transfer(rq, block.data());
    session_.takeControlBlock(block);
}

std::vector<TRamRange> ThMake::pollReads()
{
    const TEPROM& data = images_.data();
    const int32_t used = usedOf(data);
    state_.TakePollPlan(planGeneration_, plan_);
    std::vector<TRamRange> reads;
    // A full poll with no plan or when fullPoll asks: with a read size of 100 and 250 used bytes,
    // the reads are {0,100}, {100,100}, {200,50}; with none used only the two top reads remain.
    if (plan_.Empty() || state_.fullPoll) {
        // The whole used RAM in the fewest reads, the top in two halves.
        int32_t offset = 0;
        for (; offset < used - kRamReadSize; offset += kRamReadSize)
            reads.push_back({ offset, kRamReadSize });
        if (offset < used)
            reads.push_back({ offset, used - offset });
        // One read starts kDataTop bytes below the section's end, the other ends at it, 128 bytes
        // each.
        reads.push_back({ data.length - layout::kDataTop, kTopReadSize });
        reads.push_back({ data.length - kTopReadSize, kTopReadSize });
        return reads;
    }
    // The plan's ranges (and the top of the data section when it asks),
    // merged by the line's cost of an exchange.
    std::vector<TRamRange> ranges = plan_.Ranges();
    if (plan_.ReadsTop())
        ranges.push_back({ data.length - layout::kDataTop, layout::kDataTop });
    TLineCost cost;
    cost.baud = port_.settings().baud;
    // Ranges are merged by the cost of an exchange at the port's baud rate, within the section
    // length and the largest read.
    return TPollPlan::Reads(std::move(ranges), cost, data.length, kRamReadSize);
}

void ThMake::poll()
{
    const TEPROM& data = images_.data();
    // last_ only grows, so every read offset inside the data section fits.
    if (int32_t(last_.size()) < data.length)
        last_.resize(std::size_t(data.length), 0);
    const std::vector<TRamRange> reads = pollReads();
    for (const TRamRange& r : reads) {
        TPbRequest rq = request();
        rq.readArea = area::kRam;
        rq.readAddress = uint16_t(r.offset);
        rq.readCount = uint8_t(r.count);
        // Each read lands at its own offset, so bytes this poll did not read keep their earlier
        // values.
        transfer(rq, last_.data() + r.offset);
        ++state_.ramReads;
        state_.ramBytesRead += uint64_t(r.count);
    }

    TPbRequest rq = request();
    rq.readArea = area::kControl;
    rq.readCount = control::kSize;
    TControlBlock block {};
    transfer(rq, block.data());
    session_.takeControlBlock(block);

    rq = request();
    rq.readArea = area::kCommand;
    rq.readAddress = status::kAddress;
    rq.readCount = status::kSize;
    TStatusBlock status {};
    transfer(rq, status.data());
    state_.SetStatus(status);

    // The image keeps the last value read of every byte; what this poll did
    // not read is marked stale.
    state_.SetFresh(data.length, reads);
    state_.lastGoodPollMs = TLinkState::NowMs();
    state_.linkLost = false;
    // Published only after the last publication was taken; otherwise these values wait in last_
    // for a later poll.
    if (!project_.ram.HasNewData()) {
        std::vector<uint8_t>& back = project_.ram.BackBuffer();
        back = last_;
        project_.ram.Publish();
    }
    ++state_.polls;
    if (session_.polled)
        session_.polled();
}

bool ThMake::monitorPass()
{
    try {
        // A request is taken before it is carried out, so that one raised
        // again meanwhile stays for the next pass; a failure puts it back
        // for when replies return.
        auto carryOut = [](std::atomic<bool>& request, auto&& action) {
            // The exchange takes the request atomically, so one raised while the action runs stays
            // for the next pass.
            if (!request.exchange(false))
                return;
            try {
                action();
            } catch (...) {
                request = true;
                throw;
            }
        };
        // Wait, reset (the control block cleared first), step and run are carried out in that
        // order, before the poll.
        carryOut(state_.waitRequest, [&] { command(cmd::kWait); });
        carryOut(state_.resetRequest, [&] {
            clearControlBlock();
            command(cmd::kReset);
        });
        carryOut(state_.stepRequest, [&] { command(cmd::kStep); });
        carryOut(state_.runRequest, [&] { command(cmd::kRun); });
        poll();
        return true;
    } catch (const Error&) {
        // The line is dead: the values shown are the last ones read, all
        // stale; the requests stay raised for when replies return.
        state_.linkLost = true;
        state_.MarkAllStale();
        return false;
    }
}

void ThMake::monitor()
{
    clearControlBlock();
    // Connected for exactly as long as monitoring lasts: the destructor undoes it on every exit, a
    // TerminatedSignal included.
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
            w.state_.linkLost = false;
            w.project_.online = false;
            w.project_.ram.Disconnect();
        }
    } connection(*this);

    // What the controller's RAM held at the download, until read.
    last_ = images_.data().bytes();
    // This first poll is outside monitorPass, so its failure ends the worker with the error.
    poll();
    if (state_.Status()[status::kState] == uint8_t(ControllerState::Stop))
        state_.resetRequest = true; // stopped: the first pass resets it
    while (!Terminated()) {
        const auto started = std::chrono::steady_clock::now();
        // Successful passes follow each other with no pause.
        if (monitorPass())
            continue;
        // Try again at most once per reply time-out.
        const auto next = started + std::chrono::milliseconds(replyTimeout());
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
        if (left.count() > 0)
            waitMs(int(left.count()));
        // The device may have gone and come back (an adapter unplugged, a
        // simulator started again on the same path): open it afresh.
        try {
            // A failed reopen is ignored; the next pass fails and the loop tries again.
            port_.Reopen();
        } catch (const Error&) {
        }
    }
    // After a lost link clearing is tried once and its failure ignored; with a live link a failure
    // to clear ends the worker with the error.
    if (state_.linkLost) {
        try {
            clearControlBlock();
        } catch (const Error&) {
        }
        return;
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
    // Wakes every 10 ms, so termination ends the wait within about that time; it returns without
    // raising, and callers check.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!Terminated() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace qx
