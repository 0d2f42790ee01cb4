// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_math.h - the library's own elementary functions, correctly
 * rounded to nearest, so that every result of the library is a function of
 * its inputs alone: the same bits on every processor and under every C
 * library. Only sqrt (correctly rounded by IEEE 754) and exact functions
 * (fabs, floor, trunc, fmod, frexp, ldexp, ...) are still taken from <cmath>.
 *
 * Each function is a fast path and a slow path (Ziv's strategy): the fast
 * path evaluates in double-double with a proven error bound and returns its
 * result only when round_settled() (cr_round.h) shows that no rounding
 * boundary lies within that bound; otherwise the slow path (cr_slow.cpp,
 * multiple precision) settles the case. Special values (NaN, +-0, +-inf) are
 * as the C standard gives them.
 *
 * Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_CR_MATH_H
#define KREVLIN_DETAIL_CR_MATH_H

namespace krevlin {
namespace detail {

// Correctly rounded (round to nearest, ties to even) elementary functions.
double cr_atan(double x) noexcept;
double cr_atan2(double y, double x) noexcept; // C's atan2, signs of zeros included
double cr_sin(double x) noexcept;
double cr_cos(double x) noexcept;
void cr_sincos(double x, double *s, double *c) noexcept;
double cr_tan(double x) noexcept;
double cr_exp(double x) noexcept;
double cr_log(double x) noexcept;
double cr_log10(double x) noexcept;
double cr_hypot(double x, double y) noexcept;

// Fast paths: true with *r the correctly rounded result when the fast
// evaluation settles the rounding, false when the slow path must decide.
bool cr_atan_fast(double x, double *r) noexcept;
bool cr_atan2_fast(double y, double x, double *r) noexcept;
bool cr_sin_fast(double x, double *r) noexcept;
bool cr_cos_fast(double x, double *r) noexcept;
bool cr_tan_fast(double x, double *r) noexcept;
bool cr_exp_fast(double x, double *r) noexcept;
bool cr_log_fast(double x, double *r) noexcept;
bool cr_log10_fast(double x, double *r) noexcept;

// Slow paths (cr_slow.cpp): correctly rounded for every argument, in
// multiple precision: a few microseconds a call, taken for the few arguments
// in a billion that the fast paths cannot settle.
double cr_atan_slow(double x) noexcept;
double cr_atan2_slow(double y, double x) noexcept;
double cr_sin_slow(double x) noexcept;
double cr_cos_slow(double x) noexcept;
double cr_tan_slow(double x) noexcept;
double cr_exp_slow(double x) noexcept;
double cr_log_slow(double x) noexcept;
double cr_log10_slow(double x) noexcept;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_CR_MATH_H */
