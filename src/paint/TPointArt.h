#pragma once
// The small pictures of junction points and pins, drawn in code once and
// kept for the run. Names as the model gives them (TBod::PointBitmap,
// TPin::PinBitmap, TPin::BreakpointBitmap):
//   "BODE"  open wire end           "PIN0"/"PIN1"  1-bit pin, value 0 / 1
//   "BOD0"  bend                    "PINL"  wider integer pin
//   "BOD1"  branch                  "PINF"  floating-point pin
//   "PINBRKW" breakpoint waiting    "PINBRKA" breakpoint reached
//   "PINX"  a pin whose value cannot be read
// Markers are 5 x 5 (drawn at the object's corner + 2), breakpoint rings
// 9 x 9 (drawn at the corner). Transparent where nothing is drawn.

#include <QImage>

#include <string_view>

namespace qx {

class TPointArt {
public:
    // The picture of that name; a null image for an unknown or empty name.
    static const QImage& picture(std::string_view name);
};

} // namespace qx
