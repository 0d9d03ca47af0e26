// Numbers from data turned into integers. The range is checked on the double,
// before any conversion: a double that does not fit its integer type (1e300,
// an infinity, NaN) is undefined behaviour in a cast, so it never reaches one.
#pragma once

#include <limits>
#include <optional>
#include <type_traits>

namespace engine {

namespace detail {
// 2^digits: the first double past the type's largest value.
template <class Int>
constexpr double pastMax() {
    return 2.0 * double((std::numeric_limits<Int>::max() >> 1) + 1);
}
template <class Int>
constexpr bool fitsType(double x) {
    if constexpr (std::is_signed_v<Int>)
        return x >= -pastMax<Int>() && x < pastMax<Int>();
    else
        return x > -1.0 && x < pastMax<Int>();
}
}  // namespace detail

// x cut towards zero (2.7 gives 2, -2.7 gives -2), when that lies in [lo, hi].
template <class Int = int>
constexpr std::optional<Int> truncatedIn(double x, Int lo = std::numeric_limits<Int>::min(),
                                         Int hi = std::numeric_limits<Int>::max()) {
    static_assert(std::is_integral_v<Int>);
    if (!detail::fitsType<Int>(x)) return std::nullopt;  // NaN fails here too
    const Int v = static_cast<Int>(x);
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

// x when it is a whole number in [lo, hi]; 2.5 gives nothing.
template <class Int = long long>
constexpr std::optional<Int> wholeIn(double x, Int lo = std::numeric_limits<Int>::min(),
                                     Int hi = std::numeric_limits<Int>::max()) {
    auto v = truncatedIn<Int>(x, lo, hi);
    if (v && static_cast<double>(*v) != x) return std::nullopt;
    return v;
}

// x cut towards zero and held inside [lo, hi]; NaN gives nanValue.
template <class Int = int>
constexpr Int clampedTo(double x, Int lo, Int hi, Int nanValue) {
    if (x != x) return nanValue;
    if (x <= double(lo)) return lo;
    if (x >= double(hi)) return hi;
    return static_cast<Int>(x);
}

}  // namespace engine
