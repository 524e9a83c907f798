#pragma once
// The code of a contribution link: the assembler lines for
// target <- target OP source, where the source is the net feeding the link
// and the target the signal of its definition link.

#include <string>
#include <vector>

namespace qx {

class TOdkaz;

enum class ContributionMode {
    Compile, // operands are the signals' absolute addresses
    Export,  // operands name the items of a user module being exported
};

// Appends the lines for the contribution link (which must have a
// definition) to `lines`; raises Error with the message and appends nothing
// when the link cannot be coded.
void GenerateContributionCode(const TOdkaz& link, std::vector<std::string>& lines, ContributionMode mode);

} // namespace qx
