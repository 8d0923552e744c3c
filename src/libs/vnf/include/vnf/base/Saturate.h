#pragma once
// Float-to-integer conversion that saturates instead of being undefined.
//
// The original hardware clamped out-of-range conversions and the data relies on it: colours
// computed above 255, negative volumes, NaN from a degenerate division. A plain cast of such a
// value is undefined behaviour in C++ (and gives 0x80000000 on x86), so every such conversion
// goes through SaturateCast:
//   - NaN gives 0;
//   - values below the type's minimum give the minimum (0 for unsigned types);
//   - values above the maximum give the maximum;
//   - everything else truncates toward zero, as a cast does.
#include <concepts>
#include <cstdint>
#include <limits>

namespace vnf {

namespace detail {
// 2^bits as a double, exact for every integer width.
constexpr double PowerOfTwo(int bits)
{
    double v = 1.0;
    for (int i = 0; i < bits; ++i)
        v *= 2.0;
    return v;
}
} // namespace detail

template <std::integral T>
constexpr T SaturateCast(double v)
{
    using L = std::numeric_limits<T>;
    if (v != v)
        return 0;
    // Upper bound is 2^digits (max + 1), which a double holds exactly even where max is not.
    constexpr double hi = detail::PowerOfTwo(L::digits);
    if (v >= hi)
        return L::max();
    if constexpr (L::is_signed) {
        constexpr double lo = -hi;
        if (v <= lo)
            return L::min();
    } else {
        if (v <= 0.0)
            return 0;
    }
    return static_cast<T>(v);
}

// A float widens to double exactly, so one implementation serves both.
template <std::integral T>
constexpr T SaturateCast(float v)
{
    return SaturateCast<T>(static_cast<double>(v));
}

} // namespace vnf
