#pragma once
// A junction point: the bends and branches of wires. Pins and links are
// junction points too. Each wire object has at most one forward target, the
// object its wire runs to; the forward targets of a connected group form a
// tree whose root, the chain end, has none.

#include "TPrvek.h"

#include <cstdint>
#include <vector>

namespace qx {

class TOdkaz;
class TPin;

class TBod : public TPrvek {
public:
    static constexpr int32_t kSize = 9;

    explicit TBod(TSchema& sheet);

    std::string KindName() const override { return "TBod"; }
    void SnapPosition(int32_t& px, int32_t& py) const override;
    void BeforeMove() override;
    void AfterMove() override;
    // Outside online mode a plain point destroys itself, joining its wires.
    void Activate(const std::string& command) override;
    void Detach() override;

    // Signal queries, answered through the net.
    virtual bool SignalKind() const;
    virtual int32_t SignalSize() const;
    virtual int32_t SignalLow() const;
    virtual int32_t SignalHigh() const;
    virtual int32_t SignalFormat() const;
    virtual int32_t SignalValue() const;
    virtual int32_t SignalAddress() const;
    virtual int32_t AnchorX() const { return x + 4; }
    virtual int32_t AnchorY() const { return y + 4; }
    virtual void RepaintWire();
    // Whether a wire is drawn from the anchor to the forward target's anchor.
    virtual bool DrawsWire() const { return target != nullptr; }

    // Appends to the incoming list; raises "TBod:Reference=this" for itself.
    void AddIncoming(TBod* object);
    void RemoveIncoming(TBod* object);

    // Which point bitmap shows the point: "BODE" for an open wire end, "BOD1"
    // for a branch, "BOD0" for a bend ("" when printing hides a bend).
    std::string PointBitmap(bool printing) const;

    virtual TPin* AsPin() { return nullptr; }
    virtual const TPin* AsPin() const { return nullptr; }
    virtual TOdkaz* AsLink() { return nullptr; }
    virtual const TOdkaz* AsLink() const { return nullptr; }

    bool autoDelete = false;
    TBod* target = nullptr;
    std::vector<TBod*> incoming;

    // Set while the point is being destroyed, so that nothing destroys it twice.
    bool dying = false;
    // Non-zero while an operation holds the point; such a point is not
    // destroyed when it loses its last incoming wire.
    int keepAlive = 0;

protected:
    // The largest item size of the pins in the incoming tree (0 for none).
    int32_t incomingPinSize() const;
};

// Sets the forward target of a source object (none disconnects it). The old
// target, when it is a plain point left without incoming wires, is destroyed.
void connect(TBod& source, TBod* target);

// The root of the object's tree of forward targets, or the object itself
// when the targets run in a cycle.
TBod* chainEnd(TBod* object);
const TBod* chainEnd(const TBod* object);
// The object reached by following first incoming objects backwards, or the
// object itself on a cycle.
TBod* chainStart(TBod* object);
const TBod* chainStart(const TBod* object);

} // namespace qx
