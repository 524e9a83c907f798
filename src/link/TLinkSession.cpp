#include "TLinkSession.h"

#include "Error.h"
#include "LittleEndian.h"
#include "TBreakpoint.h"
#include "TGrafPrvek.h"
#include "TImages.h"
#include "TItem.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TRamWritePlan.h"
#include "TSchema.h"
#include "ThMake.h"

#include <algorithm>

namespace qx {

namespace {

using le::get32;
using le::put16;
using le::put32;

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
    const TRamArea ram { uint32_t(write.dataStart), uint32_t(dataSize_) };
    const TRamWritePlan plan = TRamWritePlan::sized(ram, sizeBits(write.kind), write.bitAddress, write.value);
    TPlcSettings settings = state_.Settings();
    TPlc plc(port_, settings);
    plc.write(plan);
    state_.SetStatus(plc.status());
}

TLinkSession::TLinkSession(TProjekt& p, TImages& i, TComPort& c) : project(p), images(i), port(c) {}

TLinkSession::~TLinkSession()
{
    if (worker_)
        Stop();
}

void TLinkSession::Start()
{
    if (worker_)
        Stop();
    clearBreakpoints();
    state.workerFinished = false;
    state.compareResult = -1;
    failed_ = false;
    const TEPROM& data = images.data();
    ramWriter_ = std::make_unique<TPlcRamWriter>(port, state, data.length);
    if (state.monitorRequested) {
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
    worker_ = std::make_unique<ThMake>(*this);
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
        if (breakpoint->slot >= 0 && breakpoint->slot < control::kSlots)
            breakpoint->armed = get32(control_.data() + breakpoint->slot * control::kSlotSize) != 0;
}

TControlBlock TLinkSession::ControlBlock() const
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

bool TLinkSession::exchangeSlot(TBreakpoint& breakpoint, bool write, const uint8_t* slotBytes)
{
    TPlcSettings settings = state.Settings();
    TPlc plc(port, settings);
    TPbRequest rq = plc.request();
    const uint16_t address = uint16_t(breakpoint.slot * control::kSlotSize);
    std::array<uint8_t, control::kSlotSize> read {};
    bool ok;
    if (write) {
        rq.writeArea = area::kControl;
        rq.writeAddress = address;
        rq.setWriteData(std::span(slotBytes, control::kSlotSize));
        ok = plc.repeat([&] { return Write(rq); }, true);
    } else {
        rq.readArea = area::kControl;
        rq.readAddress = address;
        rq.readCount = control::kSlotSize;
        ok = plc.repeat([&] { return Read(rq, read.data()); }, true);
    }
    std::lock_guard guard(project.breakpointLock);
    if (!ok) {
        breakpoint.message = std::string(plcText::kCommunicationError);
        return false;
    }
    breakpoint.message.clear();
    uint8_t* slot = control_.data() + breakpoint.slot * control::kSlotSize;
    std::copy_n(write ? slotBytes : read.data(), control::kSlotSize, slot);
    breakpoint.armed = get32(slot) != 0;
    return true;
}

bool TLinkSession::ArmBreakpoint(TBreakpoint& breakpoint, uint32_t passes, int32_t value)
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
    std::array<uint8_t, control::kSlotSize> slot {};
    put32(slot.data(), passes);
    put32(slot.data() + 4, compare);
    put16(slot.data() + 8, uint16_t(byteAddress & ~1));
    put16(slot.data() + 10, mask);
    {
        std::lock_guard guard(project.breakpointLock);
        breakpoint.passes = passes;
        breakpoint.value = value;
    }
    return exchangeSlot(breakpoint, true, slot.data());
}

bool TLinkSession::RefreshBreakpoint(TBreakpoint& breakpoint)
{
    return exchangeSlot(breakpoint, false, nullptr);
}

int32_t TLinkSession::BreakpointValue(const TBreakpoint& breakpoint) const
{
    const int32_t size = breakpoint.pin ? breakpoint.pin->SignalSize() : 0;
    const int32_t bitAddress = breakpoint.pin ? breakpoint.pin->SignalAddress() : -1;
    uint32_t value;
    {
        std::lock_guard guard(project.breakpointLock);
        value = get32(control_.data() + breakpoint.slot * control::kSlotSize + 4);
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
        const std::array<uint8_t, control::kSlotSize> disarmed {};
        // Passes and value 0; the address and mask stay as they were.
        std::array<uint8_t, control::kSlotSize> slot;
        {
            std::lock_guard guard(project.breakpointLock);
            std::copy_n(control_.data() + breakpoint->slot * control::kSlotSize, control::kSlotSize, slot.begin());
        }
        std::copy_n(disarmed.begin(), 8, slot.begin());
        exchangeSlot(*breakpoint, true, slot.data());
    }
    project.DeleteBreakpoint(breakpoint);
}

} // namespace qx
