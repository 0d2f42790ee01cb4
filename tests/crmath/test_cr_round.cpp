// SPDX-License-Identifier: BSD-3-Clause
// The rounding test of the correctly rounded functions, and the oracle the
// functions' tests rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "detail/cr_round.h"
#include "mpfr_oracle.h"

using krevlin::detail::round_settled;

namespace {

// Runs a table of hi + lo pairs with error bounds through the rounding decision, then spot-checks
// the MPFR oracle. Each row says whether the bound keeps the value clear of the midpoints between
// doubles and, if so, which double must come back; an unsettled row carries a placeholder 0 that
// is not compared. The oracle is pinned to literal results, since other tests take its answers as
// the truth.
struct RoundCase {
    const char *what;
    double hi, lo, err;
    bool settled;
    double result;
};

TEST(CrRound, SettlesOnlyWhenNoMidpointIsWithinTheBound)
{
    // Around 1.5 the midpoints lie u1 / 2 away on either side; below 1.0 the spacing halves, so
    // the lower midpoint is only u1 / 4 away, which the power of two rows probe.
    const double u1 = 0x1p-52; // ulp of 1 (above), 2^-53 below
    const RoundCase cases[] = {
        {"exact double", 1.5, 0.0, 0.0, true, 1.5},
        {"small error", 1.5, 0.0, 0x1p-80, true, 1.5},
        {"lo just inside the midpoint above", 1.5, u1 / 2 * (1 - 0x1p-20), 0x1p-90, true, 1.5},
        {"interval reaching the midpoint above", 1.5, u1 / 2 * (1 - 0x1p-20), u1 * 0x1p-21, false, 0},
        {"on the midpoint", 1.5, u1 / 2, 0.0, false, 0},
        {"power of two, below by a quarter ulp minus", 1.0, -u1 / 4 * (1 - 0x1p-10), 0x1p-90, true, 1.0},
        {"power of two, past the lower midpoint", 1.0, -u1 / 4 * (1 + 0x1p-10), 0.0, true, 1.0 - u1 / 2},
        {"power of two, interval across the lower midpoint", 1.0, -u1 / 4 * (1 - 0x1p-10), u1 / 4 * 0x1p-9, false, 0},
        {"power of two, above by a quarter ulp", 1.0, u1 / 4, 0x1p-90, true, 1.0},
        {"negative mirrors positive", -1.0, u1 / 4 * (1 + 0x1p-10), 0.0, true, -(1.0 - u1 / 2)},
        {"negative, interval across the midpoint", -1.0, u1 / 4 * (1 - 0x1p-10), u1 / 4 * 0x1p-9, false, 0},
        {"negative power of two, toward zero", -1.0, u1 / 4 * (1 - 0x1p-10), 0.0, true, -1.0},
        {"unnormalised pair", 1.0, u1, 0.0, true, 1.0 + u1},
        {"largest double and beyond", 0x1.fffffffffffffp+1023, 0x1p969, 0x1p900, true, 0x1.fffffffffffffp+1023},
        {"towards infinity", 0x1.fffffffffffffp+1023, 0x1p970, 0.0, false, 0},
        {"tiny results are the callers'", 0x1p-1022, 0.0, 0.0, false, 0},
        {"NaN error", 1.5, 0.0, std::numeric_limits<double>::quiet_NaN(), false, 0},
        {"infinite value", std::numeric_limits<double>::infinity(), 0.0, 0.0, false, 0},
    };
    for (const RoundCase &c : cases) {
        // No row expects -7, so finding it afterwards shows that an unsettled call left the output
        // untouched.
        double r = -7.0;
        EXPECT_EQ(round_settled(c.hi, c.lo, c.err, &r), c.settled) << c.what;
        if (c.settled) {
            EXPECT_EQ(r, c.result) << c.what;
        } else {
            EXPECT_EQ(r, -7.0) << c.what;
        }
    }
}

TEST(MpfrOracle, RoundsAsIeeeDoubleDoes)
{
    using krevtest::Fn;
    EXPECT_EQ(krevtest::mpfr_nearest(Fn::Atan, 1.0), 0x1.921fb54442d18p-1);
    // 745 / ln 2 is about 1074.8, so the value is some 0.57 of the least subnormal and rounds up
    // to it, not to zero.
    EXPECT_EQ(krevtest::mpfr_nearest(Fn::Exp, -745.0), 0x1p-1074);    // subnormal
    EXPECT_EQ(krevtest::mpfr_nearest(Fn::Exp, 710.0), HUGE_VAL);       // overflow
    EXPECT_EQ(krevtest::mpfr_nearest(Fn::Log10, 1000.0), 3.0);
    EXPECT_EQ(krevtest::mpfr_nearest_atan2(-0.0, -1.0), -0x1.921fb54442d18p+1);
    EXPECT_EQ(krevtest::mpfr_nearest_hypot(3.0, 4.0), 5.0);
    // log10(1000) is exactly a double, so its nearest midpoint is half an ulp off, the largest
    // distance possible.
    EXPECT_EQ(krevtest::midpoint_distance(Fn::Log10, 1000.0), 0.5);
    const double d = krevtest::midpoint_distance(Fn::Atan, 0.1);
    EXPECT_GT(d, 0.0);
    EXPECT_LT(d, 0.5);
}

} // namespace
