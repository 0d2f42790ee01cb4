// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_atan.h - the pieces of the correctly rounded arctangent
 * (detail/cr_atan.cpp) that its lane form (detail/cr_atan_lanes.inc) shares:
 * the table of arctangents at c = i/256, the constants of the polynomial and
 * the relative error bound of the fast evaluation; and that evaluation itself,
 * for the tests of its bound. See detail/cr_atan.cpp for the method and the
 * derivation of the bound.
 * Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_CR_ATAN_H
#define KREVLIN_DETAIL_CR_ATAN_H

#include "double_double.h"

namespace krevlin {
namespace detail {

// The reduction points c_i = i / kAtanSteps, i = 0 .. kAtanSteps.
constexpr int kAtanSteps = 256;
constexpr int kAtanRow = kAtanSteps + 1;

// kAtanTable[2 * (kAtanRow * k + i) + {0, 1}]: hi and lo of the double-double
// nearest, for row k, 0: atan(c_i); 1: pi/2 - atan(c_i); 2: pi - atan(c_i);
// 3: pi/2 + atan(c_i) (each within 2^-106 of its value, relatively).
extern const double kAtanTable[2 * 4 * kAtanRow];

// The doubles nearest 1/3 and its remainder, 1/5, 1/7 and 1/9.
constexpr double kAtanThird = 0x1.5555555555555p-2;
constexpr double kAtanThirdLo = 0x1.5555555555555p-56;
constexpr double kAtanC5 = 1.0 / 5.0;
constexpr double kAtanC7 = -1.0 / 7.0;
constexpr double kAtanC9 = 1.0 / 9.0;

// Veltkamp's constant that leaves 17 significant bits in the high part.
constexpr double kAtanSplit17 = 0x1p36 + 1.0;

// The relative bound of the fast evaluation: |hi + lo - atan| <= kAtanErr |hi|.
constexpr double kAtanErr = 0x1p-83;

// The doubles nearest pi/2, pi, pi/4 and 3 pi/4.
constexpr double kAtanHalfPi = 0x1.921fb54442d18p+0;
constexpr double kAtanPi = 0x1.921fb54442d18p+1;
constexpr double kAtanQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kAtanThreeQuarterPi = 0x1.2d97c7f3321d2p+1;

// The fast evaluation of atan(x) for 2^-27 <= |x| < 2^54, and of atan2(y, x)
// for finite nonzero y and x whose quotient is at least 2^-300 and at most
// 2^300 in magnitude: hi + lo (|lo| <= |hi|) within kAtanErr |hi| of the value.
DD atan_eval(double x) noexcept;
DD atan2_eval(double y, double x) noexcept;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_CR_ATAN_H */
