#pragma once
// Where a window comes back: a stored left or top is kept between 0 and the
// screen's extent less 50 pixels, so that some of the window can always be
// grabbed.

namespace qx {

class TWindowPlacement {
public:
    static constexpr int kVisiblePart = 50;

    static int Clamp(int value, int screenExtent)
    {
        const int most = screenExtent - kVisiblePart;
        if (value > most)
            value = most;
        return value < 0 ? 0 : value;
    }
};

} // namespace qx
