// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_round.h - the rounding test of the correctly rounded functions:
 * whether an approximation hi + lo of a value y, with a bound err on
 * |hi + lo - y|, settles the double nearest y.
 *
 * With hi + lo renormalised (hi the double nearest hi + lo, |lo| at most half
 * an ulp of hi), y rounds to hi exactly when it lies strictly between the two
 * midpoints around hi: hi - d/2 and hi + u/2, where d and u are the gaps to
 * hi's neighbours (d = u/2 when |hi| is a power of two). Both midpoints are
 * doubles, and rounding is monotonic, so fl(lo + err) < u/2 implies
 * lo + err < u/2 (and likewise below): the test is safe in floating point.
 * Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_CR_ROUND_H
#define KREVLIN_DETAIL_CR_ROUND_H

#include <cstdint>
#include <cstring>

#include "double_double.h"

namespace krevlin {
namespace detail {

inline std::uint64_t bits_of(double x) noexcept
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double double_of(std::uint64_t b) noexcept
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// True with *r the double nearest y when |hi + lo - y| <= err settles it;
// false when a midpoint may lie within err, when |hi| is not a normal number
// of at least 2^-1021 (the callers settle tiny and subnormal results
// themselves), or when hi, lo or err is not finite. Needs |lo| <= |hi|.
inline bool round_settled(double hi, double lo, double err, double *r) noexcept
{
    const DD s = fast_two_sum(hi, lo);
    const double a = s.hi < 0.0 ? -s.hi : s.hi;
    const double l = s.hi < 0.0 ? -s.lo : s.lo;
    if (!(a >= 0x1p-1021 && a <= 0x1.fffffffffffffp+1023) || !(err >= 0.0)) {
        return false;
    }
    const std::uint64_t b = bits_of(a);
    // Above the largest double the midpoint is half its ulp (2^970) away:
    // beyond it y rounds to infinity.
    const double half_up = b == 0x7fefffffffffffffULL ? 0x1p970 : (double_of(b + 1) - a) * 0.5;
    const double half_down = (a - double_of(b - 1)) * 0.5;
    if (!(l + err < half_up) || !(l - err > -half_down)) {
        return false;
    }
    *r = s.hi;
    return true;
}

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_CR_ROUND_H */
