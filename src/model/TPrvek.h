#pragma once
// The base of every object on a sheet: elements, pins, junction points,
// links and comments. Kinds are told apart by the name KindName returns.
//
// Objects are made and destroyed by their sheet (TSchema): construction adds
// the object to the sheet's list of all objects, and the sheet runs Detach,
// the object's own destruction steps, before it frees the object.

#include <cstdint>
#include <string>

namespace qx {

class TModelEvents;
class TProjekt;
class TSchema;

class TPrvek {
public:
    static constexpr int32_t kGrid = 8;

    explicit TPrvek(TSchema& sheet);
    virtual ~TPrvek();
    TPrvek(const TPrvek&) = delete;
    TPrvek& operator=(const TPrvek&) = delete;

    virtual std::string KindName() const { return "TPrvek"; }
    virtual void SetSelected(bool flag);
    virtual void SetShown(bool flag);
    virtual std::string Name() const { return {}; }
    // Adjusts a proposed top-left corner to the object's grid rule.
    virtual void SnapPosition(int32_t& px, int32_t& py) const {}
    virtual void BeforeMove() {}
    virtual void AfterMove() {}
    virtual void OnShown() {}
    virtual void OnHidden() {}
    // The sheet passes "Upravit" on a double click and "" on a right click.
    virtual void Activate(const std::string& command) {}
    // Destruction steps, run by the owner before the object is freed.
    virtual void Detach();

    // Moves the top-left corner to the snapped position.
    void Move(int32_t px, int32_t py);
    // Whether the object is drawn now: shown, and its sheet is the visible
    // one while nothing prints, or it is the sheet being printed.
    bool Drawable() const;
    // Asks the window to erase and repaint the object.
    void Repaint();

    TProjekt& Project() const;
    TModelEvents& Events() const;

    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    bool selected = false;
    TSchema* sheet;
    bool shown = false;
    // Nothing of painting is kept here: the painter (src/paint) draws whole
    // areas from the model as it is.
};

// Rounds down to a multiple of the grid, also below zero. Computed in 64 bits
// so that positions near the ends of the range cannot overflow.
constexpr int64_t gridFloor(int64_t v)
{
    return v >= 0 ? v / TPrvek::kGrid * TPrvek::kGrid : -((-v + TPrvek::kGrid - 1) / TPrvek::kGrid) * TPrvek::kGrid;
}

// The non-negative remainder modulo the grid.
constexpr int64_t gridMod(int64_t v) { return v - gridFloor(v); }

} // namespace qx
