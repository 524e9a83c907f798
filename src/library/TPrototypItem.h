#pragma once
// One declared variable of a module: input, output, parameter or internal
// value. Elements hold one item instance per prototype item.

#include "FormatCodes.h"
#include "TAlias.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

struct TPrototypItem {
    TPrototypItem() = default;
    // An item of the given size and format with the default limits.
    TPrototypItem(std::string name, int32_t size, int32_t format);

    // Sets low and high to the full range of the size and format: signed
    // for a negative format code, unsigned otherwise (32 bits and more take
    // the whole 32-bit range).
    void setDefaultLimits();
    static int32_t defaultLow(int32_t size, int32_t format);
    static int32_t defaultHigh(int32_t size, int32_t format);

    // True when the name or one of the alias names equals the text.
    bool answersTo(const std::string& text) const;

    std::string name;
    std::vector<TAlias> aliases;
    bool isMutable = false;
    bool isConst = false;
    bool isVar = false;
    int32_t inherit = -1;      // item index of the input whose type is taken, -1 none
    bool input = false;        // declared with "*": points to the signal at the pin
    int32_t size = 0;          // bits: 1, 8, 16, 32; 0 when inherited
    int32_t array = 1;         // array length
    int32_t format = fmt::kDecimal; // format code
    int32_t address = -1;      // absolute address, -1 none
    std::string mapping;       // NAME or NAME+offset, empty when none
    int32_t init = 0;          // initial value (32-bit pattern)
    int32_t low = 0;           // limits as 32-bit patterns: compared unsigned
    int32_t high = 0;          //   for a non-negative format code, signed otherwise
    int32_t forbiddenConst = 0;           // value the item must not be constant with
    bool mustNotBeConst = false;          // "!const"
    bool mustNotBeConstWithValue = false; // "!const(value)"
    bool listed = true;                   // shown in the element properties
    bool debugOnly = false;               // listed only while the DebugSwitch is on
};

} // namespace qx
