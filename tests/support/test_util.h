/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * test_util.h - the tests' small assertion kit and fixtures.
 */
#ifndef KREVLIN_TESTS_TEST_UTIL_H
#define KREVLIN_TESTS_TEST_UTIL_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace krevtest {

/** Distance in units in the last place between two finite doubles. */
std::uint64_t ulp_distance(double a, double b);

/** |a - b| <= rel * max(|a|, |b|), or both exactly equal (also both NaN). */
::testing::AssertionResult near_rel(const char *ea, const char *eb, const char *er,
                                    double a, double b, double rel);

/** a and b within n ulps of each other. */
::testing::AssertionResult near_ulp(const char *ea, const char *eb, const char *en,
                                    double a, double b, std::uint64_t n);

/** Bit-for-bit equality (NaNs of the same payload, signed zeros distinguished). */
::testing::AssertionResult same_bits(const char *ea, const char *eb, double a, double b);

/** Captures what a call writes to standard output. */
std::string capture_stdout(const std::function<void()> &fn);

/** Deterministic pseudo-random doubles in [lo, hi). */
std::vector<double> random_doubles(std::size_t n, double lo, double hi, std::uint32_t seed);

/** Deterministic pseudo-random 16-bit samples in [lo, hi]. */
std::vector<std::int16_t> random_shorts(std::size_t n, int lo, int hi, std::uint32_t seed);

/** Degrees to radians, as deg * pi / 180. */
inline double rad(double deg)
{
    return deg * 3.141592653589793 / 180.0;
}

/** Sentinel used in guard elements around output ranges. */
constexpr double kGuard = -12345.678;

} // namespace krevtest

#define EXPECT_REL(a, b, rel) EXPECT_PRED_FORMAT3(krevtest::near_rel, a, b, rel)
#define ASSERT_REL(a, b, rel) ASSERT_PRED_FORMAT3(krevtest::near_rel, a, b, rel)
#define EXPECT_ULP(a, b, n) EXPECT_PRED_FORMAT3(krevtest::near_ulp, a, b, n)
#define EXPECT_SAME_BITS(a, b) EXPECT_PRED_FORMAT2(krevtest::same_bits, a, b)

#endif /* KREVLIN_TESTS_TEST_UTIL_H */
