#pragma once
// Text sizes for link and comment geometry. The window measures with its
// font; without one (tests, the command line) every character is as wide as
// the next.

#include <cstdint>
#include <string>

namespace qx {

class TTextMeasurer {
public:
    virtual ~TTextMeasurer() = default;
    virtual int32_t TextWidth(const std::string& text) const = 0;
    virtual int32_t TextHeight() const = 0;
};

class TFixedMeasurer : public TTextMeasurer {
public:
    explicit TFixedMeasurer(int32_t charWidth = 7, int32_t lineHeight = 14)
        : charWidth_(charWidth), lineHeight_(lineHeight) {}
    int32_t TextWidth(const std::string& text) const override { return int32_t(text.size()) * charWidth_; }
    int32_t TextHeight() const override { return lineHeight_; }

private:
    int32_t charWidth_;
    int32_t lineHeight_;
};

} // namespace qx
