#include "TLinkSession.h"

#include "Error.h"
#include "TBreakpoint.h"
#include "TCompilation.h"
#include "TGrafPrvek.h"
#include "TImages.h"
#include "TItem.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TRamWritePlan.h"
#include "TSchema.h"
#include "ThMake.h"

#include <algorithm>
#include <optional>

namespace qx {

namespace {

uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

int sizeBits(TRamWrite::Kind kind)
{
    switch (kind) {
    case TRamWrite::Kind::Bit: return 1;
    case TRamWrite::Kind::Byte: return 8;
    case TRamWrite::Kind::Word: return 16;
    case TRamWrite::Kind::Long: return 32;
    }
    return 0;
}

} // namespace

void TPlcRamWriter::Write(const TRamWrite& write)
{
    TLinkSession& session = session_;
    const TRamArea ram { uint32_t(write.dataStart), uint32_t(session.project.ram.DataSize()) };
    const TRamWritePlan plan = TRamWritePlan::sized(ram, sizeBits(write.kind), write.bitAddress, write.value);
    session.post([&session, write, plan] {
        std::string error;
        try {
            TPlcSettings settings = session.state.Settings();
            TPlc plc(session.port, settings);
            plc.write(plan);
            session.state.SetStatus(plc.status());
        } catch (const Error& e) {
            error = e.message();
        }
        session.Events().ValueWritten(write, error);
    });
}

TLinkSession::TLinkSession(TProjekt& p, TImages& i, TComPort& c)
    : project(p), images(i), port(c), ramWriter_(std::make_unique<TPlcRamWriter>(*this))
{
}

TLinkSession::~TLinkSession()
{
    if (worker_)
        Stop();
}

void TLinkSession::post(std::function<void()> job) { requests_.Post(std::move(job)); }

std::string TLinkSession::Compile()
{
    if (project.compiled && compilation_)
        return {};
    compilation_.reset();
    auto compilation = std::make_unique<TCompilation>(project, images);
    compilation->setProgressCounter(&state.compileStep);
    std::string result = compilation->Compile();
    if (!result.empty())
        return result;
    state.SetHardware(compilation->targets());
    compilation_ = std::move(compilation);
    return {};
}

void TLinkSession::Start()
{
    if (worker_)
        Stop();
    clearBreakpoints();
    state.workerFinished = false;
    state.compareResult = -1;
    failed_ = false;
    std::string compileError;
    if (!state.upgradeRequested && !project.compiled) {
        state.compiling = true;
        compileError = compile ? compile() : Compile();
        state.compiling = false;
    }
    const TEPROM& data = images.data();
    if (state.monitorRequested && compileError.empty()) {
        project.ram.Reset(data.base, data.length);
        for (const auto& sheet : project.sheets)
            for (const auto& element : sheet->elements)
                for (const auto& item : element->items) {
                    try {
                        item->onlineText = project.showValues ? item->FormattedValue() : item->valueText;
                    } catch (const Error&) {
                        item->onlineText = item->valueText;
                    }
                }
    }
    worker_ = std::make_unique<ThMake>(*this, compileError);
    worker_->start();
}

std::string TLinkSession::Stop()
{
    if (!worker_)
        return std::string(linkText::kOk);
    worker_->Terminate();
    worker_->Join();
    std::string text = worker_->ResultText();
    failed_ = worker_->Failed();
    worker_.reset();
    project.ram.Disconnect();
    clearBreakpoints();
    return text.empty() ? std::string(linkText::kOk) : text;
}

void TLinkSession::RequestStop()
{
    if (worker_)
        worker_->Terminate();
}

bool TLinkSession::Running() const
{
    return worker_ && !worker_->isFinished();
}

void TLinkSession::clearBreakpoints()
{
    std::lock_guard guard(project.breakpointLock);
    for (auto& breakpoint : project.breakpoints)
        if (breakpoint->pin && breakpoint->pin->breakpoint == breakpoint.get())
            breakpoint->pin->breakpoint = nullptr;
    project.breakpoints.clear();
    control_.fill(0);
}

void TLinkSession::takeControlBlock(const TControlBlock& block)
{
    std::lock_guard guard(project.breakpointLock);
    control_ = block;
    for (auto& breakpoint : project.breakpoints)
        if (breakpoint->slot >= 0 && breakpoint->slot < TBreakpoint::kSlots)
            breakpoint->armed = get32(control_.data() + breakpoint->slot * kSlotSize) != 0;
}

TLinkSession::TControlBlock TLinkSession::ControlBlock() const
{
    std::lock_guard guard(project.breakpointLock);
    return control_;
}

TBreakpoint* TLinkSession::AddBreakpoint(TPin& pin)
{
    TBreakpoint* breakpoint = project.AddBreakpoint(pin);
    if (!breakpoint)
        throw Error(std::string(linkText::kBreakpointNotAvailable));
    return breakpoint;
}

bool TLinkSession::exchangeSlot(int32_t slot, bool write, TSlot& bytes)
{
    TPlcSettings settings = state.Settings();
    TPlc plc(port, settings);
    TPbRequest rq = plc.request();
    const uint16_t address = uint16_t(slot * kSlotSize);
    if (write) {
        rq.writeArea = area::kControl;
        rq.writeAddress = address;
        rq.setWriteData(bytes);
        return plc.repeat([&] { return Write(rq); }, true);
    }
    rq.readArea = area::kControl;
    rq.readAddress = address;
    rq.readCount = kSlotSize;
    return plc.repeat([&] { return Read(rq, bytes.data()); }, true);
}

void TLinkSession::takeSlot(const TBreakpoint* breakpoint, int32_t slot, bool ok, const TSlot& bytes)
{
    std::lock_guard guard(project.breakpointLock);
    TBreakpoint* listed = nullptr;
    for (auto& b : project.breakpoints)
        if (b.get() == breakpoint && b->slot == slot)
            listed = b.get();
    if (!ok) {
        if (listed)
            listed->message = std::string(plcText::kCommunicationError);
        return;
    }
    uint8_t* copy = control_.data() + slot * kSlotSize;
    std::copy(bytes.begin(), bytes.end(), copy);
    if (listed) {
        listed->message.clear();
        listed->armed = get32(copy) != 0;
    }
}

TLinkSession::TSlot TLinkSession::armedSlot(const TBreakpoint& breakpoint, uint32_t passes, int32_t value)
{
    const TPin* pin = breakpoint.pin;
    const int32_t size = pin ? pin->SignalSize() : 0;
    const int32_t bitAddress = pin ? pin->SignalAddress() : -1;
    const int32_t byteAddress = bitAddress >> 3;
    uint32_t compare = 0;
    uint16_t mask = 0;
    switch (size) {
    case 1:
        mask = uint16_t(1u << (bitAddress & 15));
        compare = value != 0 ? mask : 0;
        break;
    case 8:
        if (byteAddress & 1) {
            mask = 0xFF00;
            compare = (uint32_t(value) & 0xFF) << 8;
        } else {
            mask = 0x00FF;
            compare = uint32_t(value) & 0xFF;
        }
        break;
    case 16:
        mask = 0xFFFF;
        compare = uint32_t(value) & 0xFFFF;
        break;
    case 32:
        mask = 0;
        compare = uint32_t(value);
        break;
    default:
        throw Error("Breakpoint:Unknown item size:" + std::to_string(size));
    }
    TSlot slot {};
    put32(slot.data(), passes);
    put32(slot.data() + 4, compare);
    put16(slot.data() + 8, uint16_t(byteAddress & ~1));
    put16(slot.data() + 10, mask);
    return slot;
}

bool TLinkSession::ArmBreakpoint(TBreakpoint& breakpoint, uint32_t passes, int32_t value)
{
    TSlot slot = armedSlot(breakpoint, passes, value);
    {
        std::lock_guard guard(project.breakpointLock);
        breakpoint.passes = passes;
        breakpoint.value = value;
    }
    const bool ok = exchangeSlot(breakpoint.slot, true, slot);
    takeSlot(&breakpoint, breakpoint.slot, ok, slot);
    return ok;
}

bool TLinkSession::RefreshBreakpoint(TBreakpoint& breakpoint)
{
    TSlot slot {};
    const bool ok = exchangeSlot(breakpoint.slot, false, slot);
    takeSlot(&breakpoint, breakpoint.slot, ok, slot);
    return ok;
}

void TLinkSession::PostArmBreakpoint(TBreakpoint& breakpoint, uint32_t passes, int32_t value)
{
    TSlot bytes = armedSlot(breakpoint, passes, value);
    {
        std::lock_guard guard(project.breakpointLock);
        breakpoint.passes = passes;
        breakpoint.value = value;
    }
    const TBreakpoint* which = &breakpoint;
    const int32_t slot = breakpoint.slot;
    post([this, which, slot, bytes]() mutable {
        const bool ok = exchangeSlot(slot, true, bytes);
        takeSlot(which, slot, ok, bytes);
        Events().BreakpointDone(slot, ok ? std::string() : std::string(plcText::kCommunicationError));
    });
}

void TLinkSession::PostRefreshBreakpoint(TBreakpoint& breakpoint)
{
    const TBreakpoint* which = &breakpoint;
    const int32_t slot = breakpoint.slot;
    post([this, which, slot] {
        TSlot bytes {};
        const bool ok = exchangeSlot(slot, false, bytes);
        takeSlot(which, slot, ok, bytes);
        Events().BreakpointDone(slot, ok ? std::string() : std::string(plcText::kCommunicationError));
    });
}

int32_t TLinkSession::BreakpointValue(const TBreakpoint& breakpoint) const
{
    const int32_t size = breakpoint.pin ? breakpoint.pin->SignalSize() : 0;
    const int32_t bitAddress = breakpoint.pin ? breakpoint.pin->SignalAddress() : -1;
    uint32_t value;
    {
        std::lock_guard guard(project.breakpointLock);
        value = get32(control_.data() + breakpoint.slot * kSlotSize + 4);
    }
    switch (size) {
    case 1: return value != 0 ? 1 : 0;
    case 8: return int32_t(((bitAddress >> 3) & 1 ? value >> 8 : value) & 0xFF);
    case 16: return int32_t(value & 0xFFFF);
    case 32: return int32_t(value);
    default: throw Error("Breakpoint value:Unknown item size:" + std::to_string(size));
    }
}

void TLinkSession::DeleteBreakpoint(TBreakpoint* breakpoint)
{
    if (!breakpoint)
        return;
    if (breakpoint->SlotFlag()) {
        // Passes and value 0; the address and mask stay as they were.
        TSlot bytes;
        const int32_t slot = breakpoint->slot;
        {
            std::lock_guard guard(project.breakpointLock);
            std::copy_n(control_.data() + slot * kSlotSize, kSlotSize, bytes.begin());
        }
        std::fill_n(bytes.begin(), 8, uint8_t(0));
        post([this, slot, bytes]() mutable {
            const bool ok = exchangeSlot(slot, true, bytes);
            takeSlot(nullptr, slot, ok, bytes);
            Events().BreakpointDone(slot, ok ? std::string() : std::string(plcText::kCommunicationError));
        });
    }
    project.DeleteBreakpoint(breakpoint);
}

void TLinkSession::PostReadSettings(const std::string* ownProjectId)
{
    std::optional<std::string> own;
    if (ownProjectId)
        own = *ownProjectId;
    post([this, own] {
        TPlcSettings settings = state.Settings();
        TPlc plc(port, settings);
        plc.clock = clock;
        TControllerSettings read;
        std::string error;
        try {
            read = plc.readSettings(own ? &*own : nullptr);
            state.SetSettings(settings);
        } catch (const Error& e) {
            error = e.message();
        }
        Events().SettingsRead(read, error);
    });
}

void TLinkSession::PostWriteConfig(const TPlcConfig& config)
{
    post([this, config] {
        TPlcSettings settings = state.Settings();
        TPlc plc(port, settings);
        const bool ok = plc.writeConfig(config);
        if (ok)
            state.SetSettings(settings);
        Events().ConfigWritten(std::string(ok ? plcText::kConfigWritten : plcText::kConfigNotConfirmed), ok);
    });
}

} // namespace qx
