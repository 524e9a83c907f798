#pragma once
// A comment: lines of text in a box sized to fit them.

#include "TPrvek.h"

#include <string>
#include <vector>

namespace qx {

class TKoment : public TPrvek {
public:
    explicit TKoment(TSchema& sheet);

    std::string KindName() const override { return "TKoment"; }
    // The text, lines joined with line breaks.
    std::string Name() const override;
    // Outside online mode: asks the window for the in-place editor.
    void Activate(const std::string& command) override;

    void SetText(const std::string& text);
    // Sizes the box to the lines with the sheet's text measurer.
    void Resize();
    // The editor closed with this text: a non-empty, different text replaces
    // the comment's; an empty text destroys the comment (do not use it after
    // that). Returns whether the comment still exists.
    bool EditDone(const std::string& text);

    std::vector<std::string> lines;
};

} // namespace qx
