// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the statistics on double arrays (MATH_statistic_*). They test
 * no argument (dataIn must be an array, and the extremes read its element 0),
 * so the table is of counts (0, -1, INT_MIN, 1), orders the detrending fit
 * refuses, and non-finite elements.
 */
#include "MATH_statistics.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <vector>

namespace {

using krevtest::kInf;
using krevtest::kNaN;

TEST(BadInputStatistics, EmptyAndNegativeCounts)
{
    krevtest::AllocScope scope;
    const double x[3] = {-5.0, 2.0, 9.0};
    // The empty sum divided by the count: NaN for 0, a negative zero for a
    // negative count. Nothing but x[0] is read.
    EXPECT_TRUE(std::isnan(MATH_statistic_avg(x, 0)));
    EXPECT_TRUE(std::isnan(MATH_statistic_std(x, 0)));
    EXPECT_TRUE(std::isnan(MATH_statistic_rms(x, 0)));
    for (int n : {-1, INT_MIN}) {
        EXPECT_SAME_BITS(MATH_statistic_avg(x, n), -0.0) << n;
        EXPECT_SAME_BITS(MATH_statistic_std(x, n), -0.0) << n;
        EXPECT_SAME_BITS(MATH_statistic_rms(x, n), -0.0) << n;
    }
    for (int n : {1, 0, -1, INT_MIN}) {
        EXPECT_EQ(MATH_statistic_max(x, n), -5.0) << n;
        EXPECT_EQ(MATH_statistic_min(x, n), -5.0) << n;
        EXPECT_EQ(MATH_statistic_max_abs(x, n), 5.0) << n;
    }
    // The detrended RMS of no element is 0.0, with no work array made.
    for (int n : krevtest::kNonPositiveCounts) {
        EXPECT_SAME_BITS(MATH_statistic_rms_detrend(x, n, 1), 0.0) << n;
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

// The refused orders of the detrended rms are one table, in test_statistics.cpp
// (StatisticsDetrend.RefusedOrderSubtractsNothing).
TEST(BadInputStatistics, DetrendWhoseDesignMatrixCannotBeMade)
{
    krevtest::AllocScope scope;
    // A trend whose design matrix no block can hold: the fit's work array
    // cannot be made, and the result is the failure value 0.0.
    std::vector<double> big(46341);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<double>(i % 7);
    }
    EXPECT_SAME_BITS(MATH_statistic_rms_detrend(big.data(), 46341, 46340), 0.0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(BadInputStatistics, NonFiniteElements)
{
    struct Case {
        std::vector<double> x;
        double avg, max, min, maxAbs;
    } cases[] = {
        {{kNaN, 1.0}, kNaN, kNaN, kNaN, kNaN},        // a NaN at 0 stays the extreme
        {{1.0, kNaN, 3.0}, kNaN, 3.0, 1.0, 3.0},      // a later NaN never replaces it
        {{kInf, 1.0}, kInf, kInf, 1.0, kInf},
        {{-kInf, 1.0}, -kInf, 1.0, -kInf, kInf},
        {{kInf, -kInf}, kNaN, kInf, -kInf, kInf},
        {{1e308, 1e308}, kInf, 1e308, 1e308, 1e308}, // the sum overflows
        {{-0.0, 0.0}, 0.0, -0.0, -0.0, 0.0},          // ties keep the first
    };
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.x.size());
        SCOPED_TRACE(testing::Message() << c.x[0] << ", " << c.x[1]);
        EXPECT_SAME_VALUE(MATH_statistic_avg(c.x.data(), n), c.avg);
        EXPECT_SAME_VALUE(MATH_statistic_max(c.x.data(), n), c.max);
        EXPECT_SAME_VALUE(MATH_statistic_min(c.x.data(), n), c.min);
        EXPECT_SAME_VALUE(MATH_statistic_max_abs(c.x.data(), n), c.maxAbs);
        // The deviation and RMS of non-finite data: NaN or infinite, no fault.
        EXPECT_FALSE(std::isfinite(MATH_statistic_std(c.x.data(), n)) &&
                     !std::isfinite(c.avg));
        krevtest::AllocScope scope;
        const double d = MATH_statistic_rms_detrend(c.x.data(), n, 1);
        (void)d;
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
}

} // namespace
