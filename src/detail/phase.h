// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/phase.h - pi as the library writes it, the conversions between
 * degrees and radians, and the phase of an I/Q pair by the library's quadrant
 * rules: MATH_norm_phase, ORVIK_vectorPha_rad_norm and every conversion to
 * amplitude and phase use this one function.
 * Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_PHASE_H
#define KREVLIN_DETAIL_PHASE_H

#include <cmath>

#include "cr_math.h"

namespace krevlin {
namespace detail {

// pi and the angle of the imaginary axis in the phase rules: decimal
// constants as written, the second 2 ulp above the double nearest pi/2 (the
// value the phase of a point on the imaginary axis has always had here).
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.570796326794897;

// Degrees to radians and back, as the library converts every angle:
// deg * kPi / 180 and rad * 180 / kPi, in that order.
inline double radians_of(double deg) noexcept
{
    return deg * kPi / 180.0;
}

inline double degrees_of(double rad) noexcept
{
    return rad * 180.0 / kPi;
}

// The phase of I + jQ, radians in [-pi, pi]: 0 for (0, 0), +-kHalfPi on the
// imaginary axis, atan(Q / I) for I > 0, and atan(Q / I) +- pi by the sign
// of Q for I < 0 (Q = 0 with I < 0 gives -pi). Comparisons with 0 treat -0
// as 0; every comparison with a NaN is false, so a NaN I falls through to
// atan(Q / I), which is NaN, and a NaN Q on the imaginary axis is returned.
// atan is the library's own, correctly rounded (detail/cr_math.h): the phase
// is the same on every processor and under every C library.
inline double iq_phase(double I, double Q) noexcept
{
    if (I == 0.0) {
        if (Q == 0.0) {
            return 0.0;
        }
        if (Q > 0.0) {
            return kHalfPi;
        }
        if (Q < 0.0) {
            return -kHalfPi;
        }
        return Q; // NaN
    }
    if (I > 0.0) {
        return cr_atan(Q / I);
    }
    if (Q > 0.0) {
        return cr_atan(Q / I) + kPi;
    }
    return cr_atan(Q / I) - kPi;
}

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_PHASE_H */
