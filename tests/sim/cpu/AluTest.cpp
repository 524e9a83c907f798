#include "Alu.h"

#include <gtest/gtest.h>

using namespace qx::cpu;

namespace {

enum class Kind { Add, Sub };

struct FlagCase {
    const char* what;
    int width;
    Kind kind;
    uint32_t a, b;
    bool carryIn;
    uint32_t result;
    bool n, z, v, c;
};

// Carry, borrow, overflow, negative and zero at each width; compare is a
// subtraction whose result is dropped, increment an addition of 1.
const FlagCase kCases[] = {
    { "add plain", 8, Kind::Add, 0x12, 0x34, false, 0x46, false, false, false, false },
    { "add carry out and zero", 8, Kind::Add, 0xFF, 0x01, false, 0x00, false, true, false, true },
    { "add signed overflow", 8, Kind::Add, 0x7F, 0x01, false, 0x80, true, false, true, false },
    { "add both negative overflow", 8, Kind::Add, 0x80, 0x80, false, 0x00, false, true, true, true },
    { "add with carry in", 8, Kind::Add, 0x0F, 0xF0, true, 0x00, false, true, false, true },
    { "increment with carry in to 0x80", 8, Kind::Add, 0x7E, 0x01, true, 0x80, true, false, true, false },
    { "addw carry", 16, Kind::Add, 0xFFFF, 0x0002, false, 0x0001, false, false, false, true },
    { "addw overflow", 16, Kind::Add, 0x7FFF, 0x0001, false, 0x8000, true, false, true, false },
    { "addl carry and zero", 32, Kind::Add, 0xFFFFFFFF, 0x00000001, false, 0, false, true, false, true },
    { "addl overflow", 32, Kind::Add, 0x7FFFFFFF, 0x00000001, false, 0x80000000, true, false, true, false },
    { "addl with carry in", 32, Kind::Add, 0xFFFFFFFF, 0xFFFFFFFF, true, 0xFFFFFFFF, true, false, false, true },
    { "sub equal is zero", 8, Kind::Sub, 0x42, 0x42, false, 0x00, false, true, false, false },
    { "sub borrow", 8, Kind::Sub, 0x00, 0x01, false, 0xFF, true, false, false, true },
    { "sub signed overflow", 8, Kind::Sub, 0x80, 0x01, false, 0x7F, false, false, true, false },
    { "sub positive minus negative overflow", 8, Kind::Sub, 0x7F, 0xFF, false, 0x80, true, false, true, true },
    { "sub with borrow in", 8, Kind::Sub, 0x10, 0x0F, true, 0x00, false, true, false, false },
    { "subw borrow", 16, Kind::Sub, 0x1000, 0x2000, false, 0xF000, true, false, false, true },
    { "subw overflow", 16, Kind::Sub, 0x8000, 0x0001, false, 0x7FFF, false, false, true, false },
    { "subl borrow from zero", 32, Kind::Sub, 0, 1, false, 0xFFFFFFFF, true, false, false, true },
    { "subl overflow", 32, Kind::Sub, 0x80000000, 1, false, 0x7FFFFFFF, false, false, true, false },
    { "subl borrow in past zero", 32, Kind::Sub, 0, 0, true, 0xFFFFFFFF, true, false, false, true },
    { "compare 5 with 7 (less, unsigned and signed)", 16, Kind::Sub, 5, 7, false, 0xFFFE, true, false, false, true },
    { "compare -1 with 1 (signed less, unsigned greater)", 16, Kind::Sub, 0xFFFF, 1, false, 0xFFFE, true, false, false, false },
};

template <typename T>
AluResult<T> apply(const FlagCase& c)
{
    return c.kind == Kind::Add ? Alu<T>::add(T(c.a), T(c.b), c.carryIn) : Alu<T>::sub(T(c.a), T(c.b), c.carryIn);
}

} // namespace

TEST(AluTest, FlagsFromTable)
{
    for (const FlagCase& c : kCases) {
        SCOPED_TRACE(c.what);
        uint32_t value = 0;
        AluFlags f;
        if (c.width == 8) {
            auto r = apply<uint8_t>(c);
            value = r.value;
            f = r.flags;
        } else if (c.width == 16) {
            auto r = apply<uint16_t>(c);
            value = r.value;
            f = r.flags;
        } else {
            auto r = apply<uint32_t>(c);
            value = r.value;
            f = r.flags;
        }
        EXPECT_EQ(value, c.result);
        EXPECT_EQ(f.n, c.n);
        EXPECT_EQ(f.z, c.z);
        EXPECT_EQ(f.v, c.v);
        EXPECT_EQ(f.c, c.c);
    }
}
