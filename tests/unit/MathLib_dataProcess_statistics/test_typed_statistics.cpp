// SPDX-License-Identifier: BSD-3-Clause
/*
 * Typed array statistics: the twelve MATHLIB_*_short / _double functions.
 *
 * References are formed independently: 16-bit statistics from exact 64-bit
 * integer sums, integer division and integer square roots; double statistics
 * from long double sums.
 */
#include "MathLib_dataProcess_statistics.h"

#include "alloc_fail.h"
#include "test_util.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using Shorts = std::vector<std::int16_t>;
using Doubles = std::vector<double>;

// Checks the typed statistics against fixed tables, against references computed here from
// generated arrays, and for heap use. For 16-bit data, short_reference derives all six expected
// results in integers and narrows them through isqrt and as_short, so they are compared for
// equality. For doubles, the sum-based results are held to a tolerance that grows with the length,
// while extremes and small exact cases are compared bit for bit. The tests share no mutable state.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

int count(const Shorts &v)
{
    return static_cast<int>(v.size());
}

int count(const Doubles &v)
{
    return static_cast<int>(v.size());
}

// floor(sqrt(v)) for an exact integer v.
std::uint64_t isqrt(std::uint64_t v)
{
    // The floating-point root is only an estimate: converting v or rounding the root can leave r
    // slightly too high or too low, so the two loops below settle it in integers. For v = 12 the
    // estimate 3.46 is cut to 3, and 9 <= 12 < 16 leaves it there.
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(v)));
    while (r * r > v) {
        --r;
    }
    while ((r + 1) * (r + 1) <= v) {
        ++r;
    }
    return r;
}

// The 16-bit result rule, from an exact integer value.
std::int16_t as_short(std::int64_t v)
{
    // A value that does not fit becomes -32768 instead of wrapping or stopping at 32767. Of the
    // references only the root mean square can get there: an array of nothing but -32768 has mean
    // square 2^30 and root 32768, one past the largest int16_t.
    return v > 32767 || v < -32768 ? std::int16_t(-32768) : static_cast<std::int16_t>(v);
}

struct ShortRef {
    std::int16_t avg, max, min, maxAbs, std, rms;
};

// Needs a non-empty array, because it reads v[0] and divides by the length. The first pass gives
// the sum and the extremes; the squared deviations need the finished mean and so take a second
// pass.
ShortRef short_reference(const Shorts &v)
{
    // Kept signed: with an unsigned 64-bit divisor a negative sum would be converted to a huge
    // positive number before the division.
    const auto n = static_cast<std::int64_t>(v.size());
    std::int64_t sum = 0;
    std::int16_t mx = v[0];
    std::int16_t mn = v[0];
    // Starts below every magnitude so that an element 0 still counts: {-32768, -32768, 0} ends at
    // 0, while an array of only -32768 stays at -1 and is reported as -32768.
    int largestAbs = -1; // over the elements other than -32768
    for (std::int16_t x : v) {
        sum += x;
        mx = x > mx ? x : mx;
        mn = x < mn ? x : mn;
        if (x != -32768 && std::abs(x) > largestAbs) {
            largestAbs = std::abs(x);
        }
    }
    const std::int64_t mean = sum / n; // C++ division truncates toward zero
    std::uint64_t dev = 0;
    std::uint64_t sq = 0;
    for (std::int16_t x : v) {
        // A deviation can reach 65535 in magnitude, whose square 4294836225 does not fit a signed
        // 32-bit int, hence the 64-bit difference.
        const std::int64_t d = x - mean;
        dev += static_cast<std::uint64_t>(d * d);
        sq += static_cast<std::uint64_t>(std::int64_t(x) * x);
    }
    const auto un = static_cast<std::uint64_t>(n);
    // Dividing before taking the root loses nothing, as the floor of the root is the same for a
    // quotient and for its integer part. For {3, 4} the squares sum to 25, 25 / 2 gives 12 and
    // isqrt(12) is 3, just as sqrt(12.5) = 3.54 truncates to 3. The values must follow the member
    // order of ShortRef.
    return {as_short(mean),
            mx,
            mn,
            largestAbs < 0 ? std::int16_t(-32768) : static_cast<std::int16_t>(largestAbs),
            as_short(static_cast<std::int64_t>(isqrt(dev / un))),
            as_short(static_cast<std::int64_t>(isqrt(sq / un)))};
}

using krevtest::random_shorts;

// A null array or an empty count: one table over the twelve statistics, in
// test_bad_input.cpp (BadInputTypedStatistics.NullOrEmptyGivesZeroAndReadsNothing).

// The 16-bit rules on small arrays whose results are known exactly.
TEST(TypedStatistics, ShortRulesOnKnownArrays)
{
    using Fn = std::int16_t (*)(const std::int16_t *, int);
    // One row per rule; name and what only label a failure. The row expecting 28377 works out as
    // sum 65533, mean 16383, deviations 16384 three times and -49151, squares adding to
    // 3221127169, a quarter of that 805281792, and root 28377.48 truncated.
    struct Case {
        Fn fn;
        const char *name;
        Shorts data;
        std::int16_t expected;
        const char *what;
    } cases[] = {
        {MATHLIB_avg_short, "avg", {1, 2}, 1, "1.5 truncated toward zero"},
        {MATHLIB_avg_short, "avg", {-1, -2}, -1, "-1.5 truncated toward zero, not floored"},
        {MATHLIB_avg_short, "avg", {32767, 32767}, 32767, "no overflow in the sum"},
        {MATHLIB_avg_short, "avg", {-32768, -32768}, -32768, "the most negative mean"},
        {MATHLIB_avg_short, "avg", {-7, 2, 2}, -1, "-1 exactly"},
        {MATHLIB_avg_short, "avg", {5}, 5, "one element"},
        {MATHLIB_max_short, "max", {3, 7, 7, -2}, 7, "largest"},
        {MATHLIB_max_short, "max", {-32768, -32768}, -32768, "all at the bottom"},
        {MATHLIB_min_short, "min", {3, 7, 7, -2}, -2, "smallest"},
        {MATHLIB_min_short, "min", {32767}, 32767, "one element"},
        {MATHLIB_max_abs_short, "max_abs", {-5, 3}, 5, "magnitude of a negative"},
        {MATHLIB_max_abs_short, "max_abs", {-32768, 5}, 5, "|-32768| stays -32768, the smallest"},
        {MATHLIB_max_abs_short, "max_abs", {5, -32768}, 5, "in either position"},
        {MATHLIB_max_abs_short, "max_abs", {-32768}, -32768, "only -32768"},
        {MATHLIB_max_abs_short, "max_abs", {-32768, -32768, 0}, 0, "0 beats -32768"},
        {MATHLIB_max_abs_short, "max_abs", {-32767, 32767}, 32767, "largest representable"},
        {MATHLIB_std_short, "std", {0, 10}, 5, "population form"},
        {MATHLIB_std_short, "std", {1, 2}, 0, "mean 1, sum of squares 1, sqrt(0.5) truncated"},
        {MATHLIB_std_short, "std", {32767, 32767, 32767, -32768}, 28377,
         "deviation -49151 squared beyond 32 bits"},
        {MATHLIB_std_short, "std", {-32768, 32767}, 32767,
         "mean 0: deviations -32768 and 32767, sqrt(1073709056.5) = 32767.49"},
        {MATHLIB_std_short, "std", {4}, 0, "one element"},
        {MATHLIB_rms_short, "rms", {3, 4}, 3, "sqrt(12.5) truncated"},
        {MATHLIB_rms_short, "rms", {-32768}, -32768, "RMS 32768 does not fit"},
        {MATHLIB_rms_short, "rms", {-32768, -32768, -32768}, -32768, "RMS 32768 does not fit"},
        {MATHLIB_rms_short, "rms", {-32768, -32767}, 32767, "sqrt(1073709056.5) fits"},
        {MATHLIB_rms_short, "rms", {-32768, 32767, -32768}, 32767, "just below 32768"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.fn(c.data.data(), count(c.data)), c.expected) << c.name << ": " << c.what;
    }
}

// Exact comparison is possible because the sums and quotients of these inputs are exactly
// representable, which leaves at most one correctly rounded square root. For {1, 2, 3, 4} the
// squared deviations add to 5, and 5 / 4 = 1.25 shows that the divisor is n, not n - 1.
TEST(TypedStatistics, DoubleResultsOnKnownArrays)
{
    const Doubles a = {1, 2};
    EXPECT_SAME_BITS(MATHLIB_avg_double(a.data(), 2), 1.5);
    const Doubles b = {-5.5, 3};
    EXPECT_SAME_BITS(MATHLIB_max_abs_double(b.data(), 2), 5.5);
    const Doubles c = {1, 2, 3, 4};
    EXPECT_SAME_BITS(MATHLIB_std_double(c.data(), 4), 1.118033988749895);
    EXPECT_SAME_BITS(MATHLIB_std_double(c.data(), 4), std::sqrt(1.25));
    const Doubles d = {3, 4};
    EXPECT_SAME_BITS(MATHLIB_rms_double(d.data(), 2), 3.5355339059327378);
    const Doubles one = {-2.25};
    EXPECT_SAME_BITS(MATHLIB_avg_double(one.data(), 1), -2.25);
    EXPECT_SAME_BITS(MATHLIB_max_double(one.data(), 1), -2.25);
    EXPECT_SAME_BITS(MATHLIB_min_double(one.data(), 1), -2.25);
    EXPECT_SAME_BITS(MATHLIB_max_abs_double(one.data(), 1), 2.25);
    EXPECT_SAME_BITS(MATHLIB_std_double(one.data(), 1), 0.0);
    EXPECT_SAME_BITS(MATHLIB_rms_double(one.data(), 1), 2.25);
}

// NaN, tie and signed-zero rules of the largest and smallest.
TEST(TypedStatistics, DoubleExtremesKeepTheFirstAndSkipNaN)
{
    using Fn = double (*)(const double *, int);
    // The expected values are those of a scan that starts from element 0 and replaces it only on a
    // strict comparison. Ordered comparisons with NaN are false, so {1, NaN, 2} passes over the
    // NaN to 2, but a NaN in front can never be beaten; equal zeros do not replace each other
    // either.
    struct Case {
        Fn fn;
        const char *name;
        Doubles data;
        double expected;
        const char *what;
    } cases[] = {
        {MATHLIB_max_double, "max", {1, kNaN, 2}, 2, "a NaN never replaces"},
        {MATHLIB_max_double, "max", {kNaN, 1, 2}, kNaN, "a NaN at index 0 stays"},
        {MATHLIB_max_double, "max", {-0.0, 0.0}, -0.0, "-0 and +0 equal: the first stays"},
        {MATHLIB_max_double, "max", {0.0, -0.0}, 0.0, "-0 and +0 equal: the first stays"},
        {MATHLIB_max_double, "max", {-1, -INFINITY, INFINITY}, INFINITY, "infinities compare"},
        {MATHLIB_min_double, "min", {3, kNaN, -4}, -4, "a NaN never replaces"},
        {MATHLIB_min_double, "min", {kNaN, -1}, kNaN, "a NaN at index 0 stays"},
        {MATHLIB_min_double, "min", {0.0, -0.0}, 0.0, "-0 and +0 equal: the first stays"},
        {MATHLIB_min_double, "min", {-0.0, 0.0}, -0.0, "-0 and +0 equal: the first stays"},
        {MATHLIB_max_abs_double, "max_abs", {-3, kNaN, 2}, 3, "a NaN never replaces"},
        {MATHLIB_max_abs_double, "max_abs", {kNaN, 5}, kNaN, "a NaN at index 0 stays"},
        {MATHLIB_max_abs_double, "max_abs", {-0.0}, 0.0, "never negative"},
        {MATHLIB_max_abs_double, "max_abs", {-7, 7}, 7, "tie: |x| of the first"},
        {MATHLIB_max_abs_double, "max_abs", {-INFINITY, 1}, INFINITY, "|-inf|"},
    };
    for (const Case &c : cases) {
        const double got = c.fn(c.data.data(), count(c.data));
        // NaN needs its own branch: only its being NaN matters, not its sign or payload. The other
        // rows compare bits, because == would take -0.0 and 0.0 as equal and miss a wrong choice
        // between them.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(got)) << c.name << ": " << c.what;
        } else {
            EXPECT_SAME_BITS(got, c.expected) << c.name << ": " << c.what;
        }
    }
}

// Every 16-bit statistic against exact integer arithmetic, over lengths
// around small counts and over full-scale and narrow data.
TEST(TypedStatistics, ShortStatisticsAgainstExactIntegerArithmetic)
{
    // The ranges aim at different edges: {-3, 3} at truncation around zero, {30000, 32767} at sums
    // past 32 bits (200001 elements add up to at least 6000030000), and {-32768, -32767} at
    // magnitudes, where the result is 32767 unless every element is -32768.
    struct Range {
        int lo, hi;
    } ranges[] = {{-32768, 32767}, {-3, 3}, {30000, 32767}, {-32768, -30000}, {-32768, -32767}};
    std::uint32_t seed = 1;
    for (const Range &r : ranges) {
        for (std::size_t n : {1, 2, 3, 7, 8, 9, 16, 31, 33, 1000, 65536, 200001}) {
            const Shorts v = random_shorts(n, r.lo, r.hi, seed++);
            const ShortRef ref = short_reference(v);
            SCOPED_TRACE(::testing::Message() << "range " << r.lo << ".." << r.hi << ", n " << n);
            const int c = count(v);
            EXPECT_EQ(MATHLIB_avg_short(v.data(), c), ref.avg);
            EXPECT_EQ(MATHLIB_max_short(v.data(), c), ref.max);
            EXPECT_EQ(MATHLIB_min_short(v.data(), c), ref.min);
            EXPECT_EQ(MATHLIB_max_abs_short(v.data(), c), ref.maxAbs);
            EXPECT_EQ(MATHLIB_std_short(v.data(), c), ref.std);
            EXPECT_EQ(MATHLIB_rms_short(v.data(), c), ref.rms);
        }
    }
}

// The deviation about the truncated mean is never below the population
// standard deviation about the exact mean (truncated).
TEST(TypedStatistics, ShortStdFromTheTruncatedMeanIsNeverSmaller)
{
    // The mean square deviation about any point m equals the variance plus (m - mean)^2, so
    // truncating the mean can only raise the result, and truncating both roots keeps that order.
    // The lengths run from 2 to 18.
    for (std::uint32_t seed = 100; seed < 160; ++seed) {
        const Shorts v = random_shorts(2 + seed % 17, -40, 60, seed);
        long double mean = 0;
        for (std::int16_t x : v) {
            mean += x;
        }
        mean /= static_cast<long double>(v.size());
        long double dev = 0;
        for (std::int16_t x : v) {
            dev += (x - mean) * (x - mean);
        }
        const auto exact = static_cast<int>(std::sqrt(dev / static_cast<long double>(v.size())));
        EXPECT_GE(MATHLIB_std_short(v.data(), count(v)), exact) << "seed " << seed;
    }
    // mean -1.5 truncates to -1: deviations -1, 0, 0, -1.
    const Shorts w = {-2, -1, -1, -2};
    EXPECT_EQ(MATHLIB_avg_short(w.data(), 4), -1);
    // sum of squared deviations about -1: 1 + 0 + 0 + 1 = 2; sqrt(0.5) = 0.
    EXPECT_EQ(MATHLIB_std_short(w.data(), 4), 0);
    const Shorts u = {0, 0, 0, 3};
    // mean 0.75 -> 0: sum of squares 9, sqrt(2.25) = 1.5 -> 1 (about 0.75 it is 1.299).
    EXPECT_EQ(MATHLIB_std_short(u.data(), 4), 1);
}

// The extremes select an element without further rounding and must match to the last bit; the
// other three accumulate in floating point and are held to rel, about 4.4e-13 for n = 1000. The
// deviation gets twice that, because the rounded mean enters every difference before the squares
// are summed.
TEST(TypedStatistics, DoubleStatisticsAgainstLongDoubleSums)
{
    for (std::size_t n : {1, 2, 3, 7, 8, 9, 16, 33, 1000, 65536}) {
        const Doubles v = krevtest::random_doubles(n, -50.0, 150.0, static_cast<std::uint32_t>(n));
        long double sum = 0;
        long double sq = 0;
        double mx = v[0];
        double mn = v[0];
        double ma = std::fabs(v[0]);
        for (double x : v) {
            sum += x;
            sq += static_cast<long double>(x) * x;
            mx = std::fmax(mx, x);
            mn = std::fmin(mn, x);
            ma = std::fmax(ma, std::fabs(x));
        }
        const long double mean = sum / static_cast<long double>(n);
        long double dev = 0;
        for (double x : v) {
            dev += (x - mean) * (x - mean);
        }
        SCOPED_TRACE(n);
        const int c = count(v);
        // Sums of n terms in double: relative error within a few n * eps.
        const double rel = 4.0 * static_cast<double>(n) * 0x1p-53 + 0x1p-52;
        EXPECT_REL(MATHLIB_avg_double(v.data(), c), static_cast<double>(mean), rel);
        EXPECT_REL(MATHLIB_rms_double(v.data(), c),
                   static_cast<double>(std::sqrt(sq / static_cast<long double>(n))), rel);
        EXPECT_REL(MATHLIB_std_double(v.data(), c),
                   static_cast<double>(std::sqrt(dev / static_cast<long double>(n))), 2.0 * rel);
        EXPECT_SAME_BITS(MATHLIB_max_double(v.data(), c), mx);
        EXPECT_SAME_BITS(MATHLIB_min_double(v.data(), c), mn);
        EXPECT_SAME_BITS(MATHLIB_max_abs_double(v.data(), c), ma);
    }
}

// Separates the double rule from the 16-bit one: about a mean truncated to 1 the deviations of {1,
// 2} would be 0 and 1, giving sqrt(0.5) = 0.707 instead of 0.5.
TEST(TypedStatistics, StdDoubleUsesTheUntruncatedMean)
{
    const Doubles v = {1, 2}; // mean 1.5, deviations +-0.5
    EXPECT_SAME_BITS(MATHLIB_std_double(v.data(), 2), 0.5);
    const Doubles w = {-1, -2};
    EXPECT_SAME_BITS(MATHLIB_std_double(w.data(), 2), 0.5);
}

TEST(TypedStatistics, AllocateNothing)
{
    krevtest::AllocScope scope;
    const Shorts s = random_shorts(100, -32768, 32767, 7);
    const Doubles d = krevtest::random_doubles(100, -1.0, 1.0, 7);
    // Storing into a volatile makes the sum observable, so the compiler cannot drop the six calls
    // as unused; the check on t below does the same for the double results.
    volatile long sink = 0;
    sink = sink + MATHLIB_avg_short(s.data(), 100) + MATHLIB_max_short(s.data(), 100) +
           MATHLIB_min_short(s.data(), 100) + MATHLIB_max_abs_short(s.data(), 100) +
           MATHLIB_std_short(s.data(), 100) + MATHLIB_rms_short(s.data(), 100);
    const double t = MATHLIB_avg_double(d.data(), 100) + MATHLIB_max_double(d.data(), 100) +
                     MATHLIB_min_double(d.data(), 100) + MATHLIB_max_abs_double(d.data(), 100) +
                     MATHLIB_std_double(d.data(), 100) + MATHLIB_rms_double(d.data(), 100);
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

} // namespace
