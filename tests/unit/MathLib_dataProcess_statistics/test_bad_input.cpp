// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the typed statistics (MATHLIB_*_short, MATHLIB_*_double):
 * null arrays with every count, counts 0, -1, INT_MIN, full-scale 16-bit
 * data and non-finite doubles.
 */
#include "MathLib_dataProcess_statistics.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <cstdint>
#include <vector>

namespace {

using krevtest::kInf;
using krevtest::kNaN;

using ShortStat = int16_t (*)(const int16_t *, int);
using DoubleStat = double (*)(const double *, int);

const struct {
    const char *name;
    ShortStat s;
    DoubleStat d;
} kStats[] = {
    {"avg", MATHLIB_avg_short, MATHLIB_avg_double},
    {"max", MATHLIB_max_short, MATHLIB_max_double},
    {"min", MATHLIB_min_short, MATHLIB_min_double},
    {"max_abs", MATHLIB_max_abs_short, MATHLIB_max_abs_double},
    {"std", MATHLIB_std_short, MATHLIB_std_double},
    {"rms", MATHLIB_rms_short, MATHLIB_rms_double},
};

// Every statistic of either type gives 0 for a null array, whatever the
// count, and for a count that holds no element, whose element 0 is not read
// either (it would otherwise decide the extremes, or a NaN would show).
TEST(BadInputTypedStatistics, NullOrEmptyGivesZeroAndReadsNothing)
{
    krevtest::AllocScope scope;
    for (const auto &f : kStats) {
        for (int n : {5, 4, 1, 0, -1, INT_MIN, INT_MAX}) {
            EXPECT_EQ(f.s(nullptr, n), 0) << f.name << " " << n;
            EXPECT_SAME_BITS(f.d(nullptr, n), 0.0) << f.name << " " << n;
        }
        for (const int16_t s : {int16_t(-7), int16_t(7)}) {
            for (const double d : {kNaN, 7.5}) {
                for (int n : krevtest::kNonPositiveCounts) {
                    EXPECT_EQ(f.s(&s, n), 0) << f.name << " " << n;
                    EXPECT_SAME_BITS(f.d(&d, n), 0.0) << f.name << " " << n;
                }
            }
        }
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

TEST(BadInputTypedStatistics, FullScaleShortsAgainstExactArithmetic)
{
    // Full-scale arrays reach the 16-bit rules' edges: the mean and the
    // deviations stay exact, and a result out of range becomes -32768.
    const std::vector<std::vector<int16_t>> arrays = {
        {INT16_MIN}, {INT16_MAX}, {INT16_MIN, INT16_MIN, INT16_MIN}, {INT16_MAX, INT16_MIN},
        {INT16_MIN, INT16_MAX, INT16_MIN, INT16_MAX, INT16_MAX},
        std::vector<int16_t>(65536, INT16_MIN), std::vector<int16_t>(70000, INT16_MAX),
    };
    for (const auto &a : arrays) {
        const int n = static_cast<int>(a.size());
        SCOPED_TRACE(testing::Message() << n << " elements from " << a[0]);
        long long sum = 0;
        long long sumSq = 0;
        int lo = a[0];
        int hi = a[0];
        for (int16_t v : a) {
            sum += v;
            sumSq += static_cast<long long>(v) * v;
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        const long long mean = sum / n; // truncated toward zero
        long long dev = 0;
        for (int16_t v : a) {
            dev += (v - mean) * (v - mean);
        }
        auto as16 = [](double v) {
            return v > -32769.0 && v < 32768.0 ? static_cast<int16_t>(static_cast<int>(v))
                                               : static_cast<int16_t>(INT16_MIN);
        };
        EXPECT_EQ(MATHLIB_avg_short(a.data(), n), mean);
        EXPECT_EQ(MATHLIB_max_short(a.data(), n), hi);
        EXPECT_EQ(MATHLIB_min_short(a.data(), n), lo);
        EXPECT_EQ(MATHLIB_std_short(a.data(), n),
                  as16(std::sqrt(static_cast<double>(dev) / static_cast<double>(n))));
        EXPECT_EQ(MATHLIB_rms_short(a.data(), n),
                  as16(std::sqrt(static_cast<double>(sumSq) / static_cast<double>(n))));
    }
}

TEST(BadInputTypedStatistics, NonFiniteDoubles)
{
    struct Case {
        std::vector<double> x;
        double avg, max, min, maxAbs;
    } cases[] = {
        {{kNaN, 1.0}, kNaN, kNaN, kNaN, kNaN},
        {{1.0, kNaN, -3.0}, kNaN, 1.0, -3.0, 3.0},
        {{-kInf, 2.0}, -kInf, 2.0, -kInf, kInf},
        {{kInf, -kInf}, kNaN, kInf, -kInf, kInf},
        {{1e308, 1e308, -1e308}, kInf, 1e308, -1e308, 1e308},
    };
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.x.size());
        SCOPED_TRACE(testing::Message() << c.x[0] << ", " << c.x[1]);
        EXPECT_SAME_VALUE(MATHLIB_avg_double(c.x.data(), n), c.avg);
        EXPECT_SAME_VALUE(MATHLIB_max_double(c.x.data(), n), c.max);
        EXPECT_SAME_VALUE(MATHLIB_min_double(c.x.data(), n), c.min);
        EXPECT_SAME_VALUE(MATHLIB_max_abs_double(c.x.data(), n), c.maxAbs);
        EXPECT_FALSE(std::isfinite(MATHLIB_std_double(c.x.data(), n)));
        EXPECT_FALSE(std::isfinite(MATHLIB_rms_double(c.x.data(), n)) && std::isnan(c.avg));
    }
}

} // namespace
