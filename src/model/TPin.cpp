#include "TPin.h"

#include "Cp1250.h"
#include "FormatCodes.h"
#include "QueryGuard.h"
#include "TBreakpoint.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TModelEvents.h"
#include "TProjekt.h"
#include "TPrototypItem.h"
#include "TSchema.h"

namespace qx {

TPin::TPin(TGrafPrvek& owner, int32_t pinIndex, int32_t offsetX, int32_t offsetY, TItem& bound)
    : TBod(*owner.sheet), element(&owner), index(pinIndex), dx(offsetX), dy(offsetY), item(&bound)
{
    width = kSize;
    height = kSize;
    item->pin = this;
    SnapPosition(x, y);
}

std::string TPin::Name() const { return item ? item->Name() : std::string(); }

void TPin::SnapPosition(int32_t& px, int32_t& py) const
{
    px = int32_t(int64_t(element->x) + dx - width / 2);
    py = int32_t(int64_t(element->y) + dy - height / 2);
}

void TPin::Activate(const std::string&)
{
    TProjekt& project = Project();
    if (project.online) {
        if (!breakpoint) {
            std::size_t count;
            {
                std::lock_guard guard(project.breakpointLock);
                count = project.breakpoints.size();
            }
            if (count > 7 || !project.AddBreakpoint(*this)) {
                Events().Message(std::string("Breakpointy vyčerpány."_w));
                return;
            }
        }
        Events().BreakpointDialog(*breakpoint);
        return;
    }
    if (target) {
        connect(*this, nullptr);
        return;
    }
    while (!incoming.empty())
        connect(*incoming.back(), nullptr);
}

void TPin::Detach()
{
    if (item)
        item->pin = nullptr;
    SetShown(false);
    if (breakpoint)
        Project().DeleteBreakpoint(breakpoint);
    TBod::Detach();
}

bool TPin::HiddenOnline() const
{
    return Project().online && item->prototype->isVar && !target && incoming.empty() && item->alias.empty();
}

std::string TPin::PinBitmap() const
{
    if (item->Size() == 1)
        return item->CurrentValue() != 0 ? "PIN1" : "PIN0";
    const int32_t format = item->Format();
    return fmt::kind(format) == fmt::kFloat ? "PINF" : "PINL";
}

std::string TPin::BreakpointBitmap() const
{
    if (!breakpoint)
        return {};
    return breakpoint->SlotFlag() ? "PINBRKA" : "PINBRKW";
}

bool TPin::SignalKind() const { return item->Input(); }

int32_t TPin::SignalSize() const { return item->Size(); }

int32_t TPin::SignalFormat() const { return item->Format(); }

int32_t TPin::SignalValue() const
{
    QueryGuard guard(this, Query::Value);
    if (guard.reentered())
        return item->value;
    return target ? target->SignalValue() : item->CurrentValue();
}

int32_t TPin::SignalAddress() const
{
    QueryGuard guard(this, Query::Address);
    if (guard.reentered())
        return -1;
    return target ? target->SignalAddress() : item->Address();
}

} // namespace qx
