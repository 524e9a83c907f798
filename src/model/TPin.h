#pragma once
// A connection point of an element, bound to the item of the same index.
// Its 9 x 9 box is always derived from the element: the anchor lies at the
// element's corner plus the prototype pin's offset.

#include "TBod.h"

namespace qx {

class TBreakpoint;
class TGrafPrvek;
class TItem;

class TPin : public TBod {
public:
    TPin(TGrafPrvek& element, int32_t index, int32_t dx, int32_t dy, TItem& item);

    std::string KindName() const override { return "TPin"; }
    std::string Name() const override;
    void SnapPosition(int32_t& px, int32_t& py) const override;
    // Online: breakpoint handling; otherwise the pin is disconnected.
    void Activate(const std::string& command) override;
    void Detach() override;

    bool SignalKind() const override;
    int32_t SignalSize() const override;
    int32_t SignalFormat() const override;
    int32_t SignalValue() const override;
    int32_t SignalAddress() const override;

    // In online mode a var item's pin without wires and without alias is not
    // painted (and its item shows its stored value).
    bool HiddenOnline() const;
    // "PIN0"/"PIN1" for a 1-bit item, "PINF" for a float, "PINL" otherwise.
    std::string PinBitmap() const;
    // "PINBRKA" for an armed breakpoint, "PINBRKW" for another, "" for none.
    std::string BreakpointBitmap() const;

    TPin* AsPin() override { return this; }
    const TPin* AsPin() const override { return this; }

    TGrafPrvek* element;
    int32_t index;
    int32_t dx, dy;               // offset of the anchor from the element's corner
    TBreakpoint* breakpoint = nullptr;
    TItem* item;
};

} // namespace qx
