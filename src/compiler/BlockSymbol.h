#pragma once
// The library symbol of a user block: a yellow body under the block's name,
// input pins on the left and output pins on the right, each with the first
// five characters of its alias; 8 bits per pixel, white the background.

#include <QImage>

#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The title font, and the one used where it is not installed (a package of
// scripts/install-deps: fonts-liberation2).
inline constexpr std::string_view kBlockTitleFont = "Small Fonts";
inline constexpr std::string_view kBlockFallbackFont = "Liberation Sans";

// Width: the title's width + 31 rounded down to a multiple of 8, at least
// 64; height 8 per pin of the larger side + 24. Texts are Windows-1250.
QImage drawBlockSymbol(const std::string& title, const std::vector<std::string>& inputs,
                       const std::vector<std::string>& outputs);

} // namespace qx
