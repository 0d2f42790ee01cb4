// SPDX-License-Identifier: BSD-3-Clause
/*
 * Statistics of double arrays: mean, extremes, standard deviation, RMS and
 * the RMS left after a polynomial trend over the index axis.
 */
#include "MATH_statistics.h"

#include "alloc_fail.h"
#include "test_util.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Statistics, WorkedValues)
{
    const double a[4] = {1, 2, 3, 4};
    EXPECT_SAME_BITS(MATH_statistic_avg(a, 4), 2.5);
    EXPECT_SAME_BITS(MATH_statistic_std(a, 4), std::sqrt(1.25)) << "population form";
    EXPECT_SAME_BITS(MATH_statistic_std(a, 4), 1.118033988749895);
    const double b[2] = {3, 4};
    EXPECT_SAME_BITS(MATH_statistic_rms(b, 2), std::sqrt(12.5));
    EXPECT_SAME_BITS(MATH_statistic_rms(b, 2), 3.5355339059327378);
    const double c[2] = {-5.0, 3.0};
    EXPECT_EQ(MATH_statistic_max_abs(c, 2), 5.0);
    EXPECT_EQ(MATH_statistic_max(c, 2), 3.0);
    EXPECT_EQ(MATH_statistic_min(c, 2), -5.0);
}

TEST(Statistics, EmptyAndNegativeCountsDivideTheEmptySum)
{
    const double a[1] = {42.0};
    using Fn = double (*)(const double *, int);
    const struct {
        const char *name;
        Fn fn;
    } fns[] = {
        {"avg", MATH_statistic_avg}, {"std", MATH_statistic_std}, {"rms", MATH_statistic_rms}};
    for (const auto &f : fns) {
        EXPECT_TRUE(std::isnan(f.fn(a, 0))) << f.name << ": 0.0 / 0";
        EXPECT_SAME_BITS(f.fn(a, -1), -0.0) << f.name << ": 0.0 / -1";
        EXPECT_SAME_BITS(f.fn(a, -2147483647 - 1), -0.0) << f.name;
    }
}

TEST(Statistics, ExtremesStartFromTheFirstElement)
{
    // {data, max, min, max_abs, what}; every value is compared bit for bit,
    // so that the signed zeros show which of two equal elements was kept.
    struct Case {
        std::vector<double> data;
        int pointNum;
        double max;
        double min;
        double maxAbs;
        const char *what;
    } cases[] = {
        {{kNaN, 1.0}, 2, kNaN, kNaN, kNaN, "a NaN at the start is never replaced"},
        {{1.0, kNaN, 3.0}, 3, 3.0, 1.0, 3.0, "a NaN later is passed over"},
        {{1.0, kNaN}, 2, 1.0, 1.0, 1.0, "a NaN at the end is passed over"},
        {{-0.0, 0.0}, 2, -0.0, -0.0, 0.0, "a tie keeps the earlier element"},
        {{0.0, -0.0}, 2, 0.0, 0.0, 0.0, "a tie keeps the earlier element"},
        {{-0.0, -0.0}, 2, -0.0, -0.0, 0.0, "magnitudes are non-negative"},
        {{2.0, -7.0, 7.0, -7.0}, 4, 7.0, -7.0, 7.0, "largest magnitude, either sign"},
        {{-kInf, 1.0, kInf}, 3, kInf, -kInf, kInf, "infinities"},
        {{-3.0, 9.0, 1.0}, 0, -3.0, -3.0, 3.0, "pointNum 0 reads the first element"},
        {{-3.0, 9.0, 1.0}, -4, -3.0, -3.0, 3.0, "a negative count reads the first element"},
        {{-3.0, 9.0, 1.0}, 1, -3.0, -3.0, 3.0, "one element"},
        {{-3.0, 9.0, 1.0}, 2, 9.0, -3.0, 9.0, "only the first pointNum elements count"},
    };
    for (const Case &c : cases) {
        EXPECT_SAME_BITS(MATH_statistic_max(c.data.data(), c.pointNum), c.max) << c.what;
        EXPECT_SAME_BITS(MATH_statistic_min(c.data.data(), c.pointNum), c.min) << c.what;
        EXPECT_SAME_BITS(MATH_statistic_max_abs(c.data.data(), c.pointNum), c.maxAbs) << c.what;
    }
}

TEST(Statistics, ExtremesOfRandomArraysAndThePositionOfTheExtreme)
{
    for (int n : {1, 2, 3, 7, 8, 9, 16, 31, 32, 33, 1000}) {
        const auto x = krevtest::random_doubles(static_cast<std::size_t>(n), -10.0, 10.0,
                                                static_cast<std::uint32_t>(n));
        for (int at = 0; at < n; at += (n > 40 ? 97 : 1)) {
            std::vector<double> d = x;
            d[static_cast<std::size_t>(at)] = 50.0;
            EXPECT_EQ(MATH_statistic_max(d.data(), n), 50.0) << n << " " << at;
            EXPECT_EQ(MATH_statistic_max_abs(d.data(), n), 50.0) << n << " " << at;
            d[static_cast<std::size_t>(at)] = -60.0;
            EXPECT_EQ(MATH_statistic_min(d.data(), n), -60.0) << n << " " << at;
            EXPECT_EQ(MATH_statistic_max_abs(d.data(), n), 60.0) << n << " " << at;
        }
    }
}

TEST(Statistics, ExactSumsGiveExactResults)
{
    // Integers and their squares sum exactly, so the results are the correctly
    // rounded quotients and roots.
    std::vector<double> x(1001);
    for (int i = 0; i <= 1000; ++i) {
        x[static_cast<std::size_t>(i)] = i - 300;
    }
    // sum = 1001 * 200; sum of squares = sum_{k=-300}^{700} k^2.
    double sumSq = 0.0;
    for (int k = -300; k <= 700; ++k) {
        sumSq += static_cast<double>(k) * k;
    }
    EXPECT_SAME_BITS(MATH_statistic_avg(x.data(), 1001), 200.0);
    EXPECT_SAME_BITS(MATH_statistic_rms(x.data(), 1001), std::sqrt(sumSq / 1001.0));
    // Around the mean 200 the deviations run -500 .. 500: sum of squares
    // 2 * 500*501*1001/6.
    EXPECT_SAME_BITS(MATH_statistic_std(x.data(), 1001),
                     std::sqrt(2.0 * 500.0 * 501.0 * 1001.0 / 6.0 / 1001.0));
}

TEST(Statistics, RandomArraysAgainstExtendedPrecision)
{
    for (int n : {1, 2, 5, 64, 1000, 65536}) {
        const auto x = krevtest::random_doubles(static_cast<std::size_t>(n), -3.0, 7.0,
                                                100u + static_cast<std::uint32_t>(n));
        long double s = 0.0L;
        long double s2 = 0.0L;
        long double sAbs = 0.0L;
        for (double v : x) {
            s += v;
            s2 += static_cast<long double>(v) * v;
            sAbs += std::fabs(v);
        }
        const long double mean = s / n;
        long double dev = 0.0L;
        for (double v : x) {
            dev += (v - mean) * (v - mean);
        }
        // A sum of n terms carries at most n roundings of the running sum; for
        // the mean, whose terms have both signs, relative to sum |x| / |sum x|.
        const double tol = 2.0 * n * std::numeric_limits<double>::epsilon();
        EXPECT_REL(MATH_statistic_avg(x.data(), n), static_cast<double>(mean),
                   tol * static_cast<double>(sAbs / std::fabs(s)));
        EXPECT_REL(MATH_statistic_rms(x.data(), n), static_cast<double>(std::sqrt(s2 / n)), tol);
        EXPECT_REL(MATH_statistic_std(x.data(), n), static_cast<double>(std::sqrt(dev / n)),
                   n == 1 ? 0.0 : tol);
    }
}

TEST(Statistics, StdIsTheTwoPassForm)
{
    // Around 1e9 a one-pass formula (mean of squares minus square of the mean)
    // loses every digit; the two-pass form is exact here.
    const double x[4] = {1e9 + 1.0, 1e9 + 2.0, 1e9 + 3.0, 1e9 + 4.0};
    EXPECT_SAME_BITS(MATH_statistic_std(x, 4), std::sqrt(1.25));
}

// ---------------------------------------------------------------------------
// RMS after the polynomial trend over the index axis

std::vector<double> line(int n, double a, double b)
{
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = a + b * i;
    }
    return x;
}

TEST(StatisticsDetrend, SamplesOnATrendLeaveNothing)
{
    // 0.1 + i/3 is rounded at every sample, so the fit does not come out exact.
    for (int n : {2, 3, 10, 100, 1000}) {
        const auto x = line(n, 0.1, 1.0 / 3.0);
        const double rms = MATH_statistic_rms(x.data(), n);
        EXPECT_LE(MATH_statistic_rms_detrend(x.data(), n, 1), 1e-14 * rms) << "line, n " << n;
    }
    std::vector<double> q(200);
    for (int i = 0; i < 200; ++i) {
        q[static_cast<std::size_t>(i)] = 1.0 + 0.25 * i - 0.01 * i * i;
    }
    EXPECT_LE(MATH_statistic_rms_detrend(q.data(), 200, 2),
              1e-14 * MATH_statistic_rms(q.data(), 200))
        << "quadratic";
}

TEST(StatisticsDetrend, ResidualOrthogonalToTheTrendIsKept)
{
    // r = 1, -1, -1, 1 repeated sums to zero against 1 and against i over
    // every group of four, so the least-squares line of line + r is the line
    // and the residual is r, of RMS 1.
    for (int n : {4, 8, 64, 1024}) {
        auto x = line(n, -2.0, 0.125);
        for (int i = 0; i < n; ++i) {
            const int phase = i % 4;
            x[static_cast<std::size_t>(i)] += (phase == 0 || phase == 3) ? 1.0 : -1.0;
        }
        EXPECT_REL(MATH_statistic_rms_detrend(x.data(), n, 1), 1.0, 1e-12) << "n " << n;
    }
}

// One table of the refused orders (below 1, or not below the count): the rms
// of the data as it comes, bit for bit, and nothing left allocated.
TEST(StatisticsDetrend, RefusedOrderSubtractsNothing)
{
    struct Case {
        std::vector<double> x;
        std::vector<int> orders;
    } cases[] = {
        {krevtest::random_doubles(12, -4.0, 4.0, 77u), {0, -1, 12, 13, INT_MAX, INT_MIN}},
        {{1.0, -2.0, 4.0, 0.5}, {0, -1, INT_MIN, 4, 5, INT_MAX}},
    };
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.x.size());
        const double rms = MATH_statistic_rms(c.x.data(), n);
        for (int order : c.orders) {
            krevtest::AllocScope scope;
            EXPECT_SAME_BITS(MATH_statistic_rms_detrend(c.x.data(), n, order), rms)
                << n << " points, order " << order;
            EXPECT_EQ(krevtest::alloc_live(), 0) << "order " << order;
        }
    }
    const double one = -3.5;
    EXPECT_SAME_BITS(MATH_statistic_rms_detrend(&one, 1, 1), 3.5) << "no line through one point";
}

TEST(StatisticsDetrend, EmptyArrayGivesZero)
{
    const double x[1] = {5.0};
    for (int n : {0, -1, -2147483647 - 1}) {
        krevtest::AllocScope scope;
        EXPECT_SAME_BITS(MATH_statistic_rms_detrend(x, n, 1), 0.0) << n;
        EXPECT_EQ(krevtest::alloc_calls(), 0) << n;
    }
    EXPECT_TRUE(std::isnan(MATH_statistic_rms(x, 0))) << "where the plain RMS is NaN";
}

TEST(StatisticsDetrend, AllocationFailuresGiveZeroAndLeakNothing)
{
    auto x = line(16, 1.0, 2.0);
    x[5] += 1.0;
    const double clean = MATH_statistic_rms_detrend(x.data(), 16, 1);
    ASSERT_GT(clean, 0.0);
    const long calls = krevtest::for_each_alloc_failure([&](long k) {
        const double r = MATH_statistic_rms_detrend(x.data(), 16, 1);
        if (k == 0) {
            EXPECT_SAME_BITS(r, clean);
        } else {
            EXPECT_SAME_BITS(r, 0.0) << "failing calloc " << k;
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "failing calloc " << k;
    });
    // Index axis, trend, coefficients, design matrix, interchange record,
    // the two normal-equation matrices and the LU scale vector.
    EXPECT_GE(calls, 8);
}

} // namespace
