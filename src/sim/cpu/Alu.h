#pragma once
// Arithmetic of the core, one template for 8-, 16- and 32-bit operands. Every
// sum and difference is formed in 64 bits so that carry (borrow) and overflow
// come from explicit bits rather than from wrapped values.

#include <cstdint>
#include <type_traits>

namespace qx::cpu {

struct AluFlags {
    bool n = false;
    bool z = false;
    bool v = false;
    bool c = false;
};

template <typename T>
struct AluResult {
    T value;
    AluFlags flags;
};

template <typename T>
struct Alu {
    static_assert(std::is_unsigned_v<T> && sizeof(T) <= 4, "8-, 16- or 32-bit unsigned operands");
    static constexpr unsigned kBits = 8 * sizeof(T);
    static constexpr uint64_t kSign = uint64_t(1) << (kBits - 1);

    static bool negative(T v) { return (uint64_t(v) & kSign) != 0; }

    // a + b + carryIn; C is the carry out of the top bit.
    static AluResult<T> add(T a, T b, bool carryIn = false)
    {
        const uint64_t wide = uint64_t(a) + uint64_t(b) + (carryIn ? 1u : 0u);
        const T r = T(wide);
        AluResult<T> out { r, {} };
        out.flags.c = (wide >> kBits) != 0;
        out.flags.v = ((~(uint64_t(a) ^ uint64_t(b)) & (uint64_t(a) ^ uint64_t(r))) & kSign) != 0;
        out.flags.n = negative(r);
        out.flags.z = r == 0;
        return out;
    }

    // a - b - borrowIn; C is the borrow into the top bit (set when a < b + borrowIn unsigned).
    static AluResult<T> sub(T a, T b, bool borrowIn = false)
    {
        const uint64_t wide = uint64_t(a) - uint64_t(b) - (borrowIn ? 1u : 0u);
        const T r = T(wide);
        AluResult<T> out { r, {} };
        out.flags.c = ((wide >> kBits) & 1u) != 0;
        out.flags.v = (((uint64_t(a) ^ uint64_t(b)) & (uint64_t(a) ^ uint64_t(r))) & kSign) != 0;
        out.flags.n = negative(r);
        out.flags.z = r == 0;
        return out;
    }

    // N and Z of a plain value (moves and logical operations).
    static AluFlags test(T v)
    {
        AluFlags f;
        f.n = negative(v);
        f.z = v == 0;
        return f;
    }
};

} // namespace qx::cpu
