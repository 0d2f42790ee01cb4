// SPDX-License-Identifier: BSD-3-Clause
/*
 * mpfr_oracle.h - MPFR as the oracle of the library's correctly rounded
 * functions: the double nearest f(x) (MPFR's 53-bit result, round to nearest,
 * with the exponent range and the subnormals of IEEE double), and how close
 * f(x) comes to a rounding boundary. Thread-safe (MPFR's exponent range is
 * per thread and restored after each call).
 */
#ifndef KREVLIN_TESTS_MPFR_ORACLE_H
#define KREVLIN_TESTS_MPFR_ORACLE_H

#include <cstddef>
#include <vector>

namespace krevtest {

enum class Fn { Atan, Sin, Cos, Tan, Exp, Log, Log10 };

const char *fn_name(Fn f);

// The double nearest f(x), ties to even, as IEEE 754 would round it.
double mpfr_nearest(Fn f, double x);
double mpfr_nearest_atan2(double y, double x);
double mpfr_nearest_hypot(double x, double y);

// The distance of f(x) (finite, nonzero, normal result) to the nearest
// midpoint between two doubles, in units of the ulp of the rounded result:
// 0.5 for a value on a double, near 0 for a hard case to round.
double midpoint_distance(Fn f, double x);
double midpoint_distance_atan2(double y, double x);

// The `keep` arguments of `candidates` whose f(x) lies closest to a
// midpoint (hardest to round first), searched on every core.
std::vector<double> hardest_to_round(Fn f, const std::vector<double> &candidates, std::size_t keep);

} // namespace krevtest

#endif /* KREVLIN_TESTS_MPFR_ORACLE_H */
