/*
 * Checks a float-to-integer conversion that drops the fraction, clamps out-of-range input to the
 * nearest limit of the target type and turns NaN into 0. Two tables run one input through three
 * widths, so a row shows where the narrow type clamps while a wider one still holds the value. The
 * last tests use 64-bit targets and double input, where the limits are hard to represent.
 */
#include "vnf/base/Saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using vnf::SaturateCast;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Checked at compile time too: the helper is usable in constant expressions.
static_assert(SaturateCast<std::uint8_t>(300.0f) == 255);
static_assert(SaturateCast<std::uint8_t>(-1.0f) == 0);
// The fraction is cut toward zero; rounding down would give -4.
static_assert(SaturateCast<std::int32_t>(-3.9f) == -3);

TEST(Saturate, UnsignedTable)
{
    struct Case {
        float in;
        // Expected results per target width, held in 32 bits so that one type fits the three
        // columns.
        std::uint32_t u8, u16, u32;
    };
    Case const cases[] = {
        {0.0f, 0, 0, 0},
        {0.99f, 0, 0, 0},
        {1.5f, 1, 1, 1},
        {255.0f, 255, 255, 255},
        {255.9f, 255, 255, 255},
        {256.0f, 255, 256, 256},
        {-0.5f, 0, 0, 0},
        {-1.0f, 0, 0, 0},
        {-1e30f, 0, 0, 0},
        {70000.0f, 255, 65535, 70000},
        {4294967040.0f, 255, 65535, 4294967040u},  // largest float below 2^32
        {4294967296.0f, 255, 65535, 4294967295u},  // 2^32: the maximum, not 0
        {1e30f, 255, 65535, 4294967295u},
        {kInf, 255, 65535, 4294967295u},
        {-kInf, 0, 0, 0},
        {kNaN, 0, 0, 0},
        {-kNaN, 0, 0, 0},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(SaturateCast<std::uint8_t>(c.in), c.u8) << c.in;
        EXPECT_EQ(SaturateCast<std::uint16_t>(c.in), c.u16) << c.in;
        EXPECT_EQ(SaturateCast<std::uint32_t>(c.in), c.u32) << c.in;
    }
}

TEST(Saturate, SignedTable)
{
    struct Case {
        float in;
        std::int32_t i8, i16, i32;
    };
    // Limits are tested on both sides: 128 clamps to 127 in 8 bits yet passes in 16, and -128 is
    // kept while -129 clamps.
    Case const cases[] = {
        {0.0f, 0, 0, 0},
        {-0.0f, 0, 0, 0},
        {2.7f, 2, 2, 2},
        {-2.7f, -2, -2, -2},
        {127.0f, 127, 127, 127},
        {128.0f, 127, 128, 128},
        {-128.0f, -128, -128, -128},
        {-129.0f, -128, -129, -129},
        {40000.0f, 127, 32767, 40000},
        {-40000.0f, -128, -32768, -40000},
        {2147483648.0f, 127, 32767, 2147483647},      // 2^31
        {-2147483648.0f, -128, -32768, INT32_MIN},     // exactly the minimum
        {-3e9f, -128, -32768, INT32_MIN},
        {kInf, 127, 32767, INT32_MAX},
        {-kInf, -128, -32768, INT32_MIN},
        {kNaN, 0, 0, 0},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(SaturateCast<std::int8_t>(c.in), c.i8) << c.in;
        EXPECT_EQ(SaturateCast<std::int16_t>(c.in), c.i16) << c.in;
        EXPECT_EQ(SaturateCast<std::int32_t>(c.in), c.i32) << c.in;
    }
}

TEST(Saturate, SixtyFourBitLimitsAreExact)
{
    // The maximum, 2^64 - 1, has no exact double and rounds up to 2^64, so an input equal to the
    // rounded limit must already clamp.
    EXPECT_EQ(SaturateCast<std::uint64_t>(1.8446744073709552e19), UINT64_MAX);  // 2^64
    EXPECT_EQ(SaturateCast<std::uint64_t>(9.2233720368547758e18), std::uint64_t{1} << 63);
    // The same input as above fits unsigned but is one more than the signed maximum.
    EXPECT_EQ(SaturateCast<std::int64_t>(9.2233720368547758e18), INT64_MAX);  // 2^63
    EXPECT_EQ(SaturateCast<std::int64_t>(-9.2233720368547758e18), INT64_MIN);
    EXPECT_EQ(SaturateCast<std::int64_t>(-1e300), INT64_MIN);
    EXPECT_EQ(SaturateCast<std::uint64_t>(std::nan("")), 0u);
}

TEST(Saturate, DoubleKeepsPrecisionFloatWouldLose)
{
    // This value needs 32 significant bits. A float has 24 and would round it to 2^32, so the
    // conversion must not pass through float.
    EXPECT_EQ(SaturateCast<std::uint32_t>(4294967295.0), 4294967295u);
    EXPECT_EQ(SaturateCast<std::int32_t>(2147483647.5), INT32_MAX);
    EXPECT_EQ(SaturateCast<std::int32_t>(-2147483648.5), INT32_MIN);
}

} // namespace
