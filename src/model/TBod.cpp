#include "TBod.h"

#include "Error.h"
#include "FormatCodes.h"
#include "QueryGuard.h"
#include "TItem.h"
#include "TPin.h"
#include "TProjekt.h"
#include "TSchema.h"

#include <algorithm>
#include <unordered_set>

namespace qx {

namespace {

constexpr int32_t kDefaultLow = 0;
constexpr int32_t kDefaultHigh = 2147483647;
constexpr int32_t kDefaultFormat = fmt::kSignedDecimal;

template <class Step>
TBod* walk(TBod* start, Step next)
{
    std::unordered_set<const TBod*> visited;
    visited.reserve(50);
    visited.insert(start);
    TBod* current = start;
    while (TBod* following = next(current)) {
        if (!visited.insert(following).second)
            return start;
        current = following;
    }
    return current;
}

// Holds a point alive for the length of an operation.
class KeepAlive {
public:
    explicit KeepAlive(TBod* object) : object_(object)
    {
        if (object_)
            ++object_->keepAlive;
    }
    ~KeepAlive()
    {
        if (object_)
            --object_->keepAlive;
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    TBod* object_;
};

} // namespace

TBod* chainEnd(TBod* object)
{
    return walk(object, [](TBod* o) { return o->target; });
}

const TBod* chainEnd(const TBod* object) { return chainEnd(const_cast<TBod*>(object)); }

TBod* chainStart(TBod* object)
{
    return walk(object, [](TBod* o) { return o->incoming.empty() ? nullptr : o->incoming.front(); });
}

const TBod* chainStart(const TBod* object) { return chainStart(const_cast<TBod*>(object)); }

void connect(TBod& source, TBod* target)
{
    if (target == &source)
        throw Error("TBod:Odkaz=this");
    source.sheet->SetModified(true);
    // Neither end may disappear while the wires are being changed, even when
    // destroying the old target takes further points with it.
    KeepAlive holdSource(&source), holdTarget(target);

    TBod* old = source.target;
    if (old) {
        source.Repaint();
        old->RemoveIncoming(&source);
    }
    source.target = target;
    if (target) {
        target->AddIncoming(&source);
        target->Repaint();
    } else {
        source.Repaint();
    }
    if (!old || old == target)
        return;
    if (old->autoDelete && old != old->sheet->wiring && old->incoming.empty() && !old->dying && old->keepAlive == 0)
        old->sheet->Delete(old);
    else if (old->incoming.size() < 2)
        old->Repaint();
}

TBod::TBod(TSchema& owner) : TPrvek(owner)
{
    incoming.reserve(5);
}

void TBod::AddIncoming(TBod* object)
{
    if (object == this)
        throw Error("TBod:Reference=this");
    incoming.push_back(object);
}

void TBod::RemoveIncoming(TBod* object)
{
    auto it = std::find(incoming.begin(), incoming.end(), object);
    if (it != incoming.end())
        incoming.erase(it);
}

void TBod::SnapPosition(int32_t& px, int32_t& py) const
{
    px = int32_t(gridFloor(px) + 4);
    py = int32_t(gridFloor(py) + 4);
}

void TBod::BeforeMove()
{
    for (TBod* in : incoming)
        in->RepaintWire();
}

void TBod::AfterMove()
{
    for (TBod* in : incoming)
        in->Repaint();
}

void TBod::RepaintWire() { Repaint(); }

void TBod::Activate(const std::string&)
{
    if (!Project().online)
        sheet->Delete(this);
}

void TBod::Detach()
{
    dying = true;
    SetShown(false);
    if (sheet->wiring == this)
        sheet->wiring = incoming.empty() ? target : incoming.front();
    auto& wires = sheet->wires;
    if (auto it = std::find(wires.begin(), wires.end(), this); it != wires.end())
        wires.erase(it);
    // Join the wires that met here: every incoming object now runs to this
    // object's target (an incoming object that is the target itself is left
    // unconnected rather than pointed at itself).
    while (!incoming.empty()) {
        TBod* in = incoming.back();
        connect(*in, in == target ? nullptr : target);
    }
    connect(*this, nullptr);
}

std::string TBod::PointBitmap(bool printing) const
{
    if (!target || incoming.empty())
        return "BODE";
    if (incoming.size() >= 2)
        return "BOD1";
    return printing ? "" : "BOD0";
}

int32_t TBod::incomingPinSize() const
{
    int32_t largest = 0;
    std::vector<const TBod*> pending(incoming.begin(), incoming.end());
    std::unordered_set<const TBod*> seen;
    while (!pending.empty()) {
        const TBod* object = pending.back();
        pending.pop_back();
        if (!seen.insert(object).second)
            continue;
        if (const TPin* pin = object->AsPin())
            largest = std::max(largest, pin->item->Size());
        else
            pending.insert(pending.end(), object->incoming.begin(), object->incoming.end());
    }
    return largest;
}

bool TBod::SignalKind() const
{
    QueryGuard guard(this, Query::Kind);
    if (guard.reentered())
        return false;
    const TBod* end = target ? chainEnd(this) : chainStart(this);
    return end == this ? false : end->SignalKind();
}

int32_t TBod::SignalSize() const
{
    QueryGuard guard(this, Query::Size);
    if (guard.reentered())
        return 32;
    if (!target)
        return incomingPinSize();
    const TBod* end = chainEnd(this);
    return end == this ? 32 : end->SignalSize();
}

int32_t TBod::SignalLow() const
{
    QueryGuard guard(this, Query::Low);
    const TBod* end = chainEnd(this);
    return guard.reentered() || end == this ? kDefaultLow : end->SignalLow();
}

int32_t TBod::SignalHigh() const
{
    QueryGuard guard(this, Query::High);
    const TBod* end = chainEnd(this);
    return guard.reentered() || end == this ? kDefaultHigh : end->SignalHigh();
}

int32_t TBod::SignalFormat() const
{
    QueryGuard guard(this, Query::Format);
    if (guard.reentered())
        return kDefaultFormat;
    if (const TBod* end = chainEnd(this); end != this)
        return end->SignalFormat();
    if (const TBod* start = chainStart(this); start != this)
        return start->SignalFormat();
    return kDefaultFormat;
}

int32_t TBod::SignalValue() const
{
    QueryGuard guard(this, Query::Value);
    const TBod* end = chainEnd(this);
    return guard.reentered() || end == this ? 0 : end->SignalValue();
}

int32_t TBod::SignalAddress() const
{
    QueryGuard guard(this, Query::Address);
    const TBod* end = chainEnd(this);
    return guard.reentered() || end == this ? -1 : end->SignalAddress();
}

} // namespace qx
