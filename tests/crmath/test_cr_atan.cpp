// SPDX-License-Identifier: BSD-3-Clause
// The correctly rounded atan and atan2 against MPFR: the specials, random
// arguments over every binade, the quotients of 16-bit samples that the
// phase rule passes, the hard cases of tests/data/crmath/, the fast path on
// its own (with how often it refuses) and the error bound of its evaluation.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "detail/cr_atan.h"
#include "detail/cr_math.h"
#include "mpfr_oracle.h"
#include "splitmix_rng.h"

using krevlin::detail::cr_atan;
using krevlin::detail::cr_atan2;
using krevlin::detail::cr_atan2_fast;
using krevlin::detail::cr_atan_fast;
using krevtest::Fn;

namespace {

// Checks cr_atan and cr_atan2 bit by bit against the double that MPFR gives, or against literal
// values. Tests generate or list arguments, compare the full function through same, and several
// also pass the argument to a tally that tries the fast path alone. The fast path may refuse,
// which is only counted there, but an answer it does give must match MPFR. The AtanSweep tests use
// far larger samples, and one of them measures the unrounded evaluation against its error bound.
// Each random test seeds its own generator, so a failure can be repeated and no test depends on
// another.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the representation, so 0.0 and -0.0 count as different, which a comparison with == would
// miss.
std::uint64_t bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Same bits, or both NaN.
::testing::AssertionResult same(double got, double want)
{
    if (bits(got) == bits(want) || (std::isnan(got) && std::isnan(want))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hexfloat << "got " << got << ", want " << want;
}

double atan_mpfr(double x)
{
    return krevtest::mpfr_nearest(Fn::Atan, x);
}

// A double of random significand with exponent e, random sign.
double random_in_binade(krevlin_common::SplitMixRng &rng, int e)
{
    const double m = 1.0 + rng.uniform();
    // Below -1022 the exponent no longer matters: the magnitude is spread evenly over [0,
    // 2^-1022), the subnormals and zero.
    const double v = e < -1022 ? std::ldexp(rng.uniform(), -1022) : std::ldexp(m, e);
    return rng.uniform() < 0.5 ? -v : v;
}

// The fast path on its own: whenever it settles, MPFR's value.
struct FastTally {
    long calls = 0;
    long refused = 0;
    long wrong = 0;
};

void tally_atan(FastTally &t, double x)
{
    double r;
    ++t.calls;
    // r is read only after a true return; a refusal says nothing about the value.
    if (!cr_atan_fast(x, &r)) {
        ++t.refused;
    } else if (!same(r, atan_mpfr(x))) {
        ++t.wrong;
    }
}

void tally_atan2(FastTally &t, double y, double x)
{
    double r;
    ++t.calls;
    if (!cr_atan2_fast(y, x, &r)) {
        ++t.refused;
    } else if (!same(r, krevtest::mpfr_nearest_atan2(y, x))) {
        ++t.wrong;
    }
}

// Only prints, so the caller must still assert that wrong is 0. The rate divides by calls, so
// tally at least one argument first.
void report(const char *what, const FastTally &t)
{
    std::printf("[ fast path ] %s: %ld arguments, %ld refused (%.2e), %ld wrong\n", what, t.calls,
                t.refused, static_cast<double>(t.refused) / static_cast<double>(t.calls), t.wrong);
}

// ---------------------------------------------------------------------------

TEST(CrAtan, SpecialValuesAndTheEdgesOfTheFastPath)
{
    const double halfPi = 0x1.921fb54442d18p+0;
    EXPECT_TRUE(same(cr_atan(0.0), 0.0));
    EXPECT_TRUE(same(cr_atan(-0.0), -0.0));
    EXPECT_TRUE(same(cr_atan(kInf), halfPi));
    EXPECT_TRUE(same(cr_atan(-kInf), -halfPi));
    EXPECT_TRUE(std::isnan(cr_atan(kNaN)));
    EXPECT_TRUE(std::isnan(cr_atan(-kNaN)));
    // Subnormals and the tiny range (atan(x) rounds to x), the largest
    // doubles (to the double nearest pi/2), and either side of each edge.
    const double edges[] = {0x1p-1074, 0x1.8p-1073, 0x1p-1022, 0x1.fffffffffffffp-1023,
                            0x1p-600, 0x1.fffffffffffffp-28, 0x1p-27, 0x1.0000000000001p-27,
                            0x1p-26, 0.5, 1.0 - 0x1p-53, 1.0, 1.0 + 0x1p-52, 2.0, 0x1p+27,
                            0x1.fffffffffffffp+53, 0x1p+54, 0x1.0000000000001p+54, 0x1p+600,
                            0x1.fffffffffffffp+1023};
    for (double x : edges) {
        for (double s : {x, -x}) {
            EXPECT_TRUE(same(cr_atan(s), atan_mpfr(s))) << std::hexfloat << s;
            double r;
            // A refusal at an edge is allowed here, since the full function has just been checked.
            if (cr_atan_fast(s, &r)) {
                EXPECT_TRUE(same(r, atan_mpfr(s))) << std::hexfloat << s;
            }
        }
    }
    // The points of the table themselves (t = 0) and their midpoints.
    for (int i = 0; i <= krevlin::detail::kAtanSteps; ++i) {
        // For i = 64 these are 0.25, 0.251953125 and about 3.969; the reciprocals below carry the
        // ones under 1 to above 1. At i = 0 the first is 0 and is skipped, as 1 / c would be
        // infinite.
        for (double c : {i / 256.0, (i + 0.5) / 256.0, 256.0 / (i + 0.5)}) {
            if (c > 0.0) {
                EXPECT_TRUE(same(cr_atan(c), atan_mpfr(c))) << std::hexfloat << c;
                EXPECT_TRUE(same(cr_atan(1.0 / c), atan_mpfr(1.0 / c))) << std::hexfloat << c;
            }
        }
    }
}

TEST(CrAtan, OddSymmetryIsExact)
{
    krevlin_common::SplitMixRng rng(11);
    for (int k = 0; k < 20000; ++k) {
        // The exponent runs from -70 to 69, as the cast drops the fraction of a value in [0, 140).
        // fabs makes -x the negative argument of each pair.
        const double x = std::fabs(random_in_binade(rng, static_cast<int>(rng.uniform() * 140.0) - 70));
        EXPECT_TRUE(same(cr_atan(-x), -cr_atan(x))) << std::hexfloat << x;
    }
}

TEST(CrAtan, RandomArgumentsInEveryBinade)
{
    krevlin_common::SplitMixRng rng(1);
    FastTally fast;
    // The 53 exponents from -1075 to -1023 all draw from the whole subnormal range, which gives it
    // 53 * 40 = 2120 arguments against 40 for each normal binade.
    for (int e = -1075; e <= 1023; ++e) {
        for (int k = 0; k < 40; ++k) {
            const double x = random_in_binade(rng, e);
            // ASSERT ends the test at the first mismatch, so a broken function doesn't print tens
            // of thousands of failures.
            ASSERT_TRUE(same(cr_atan(x), atan_mpfr(x))) << std::hexfloat << x;
            tally_atan(fast, x);
        }
    }
    report("atan, every binade", fast);
    EXPECT_EQ(fast.wrong, 0);
}

TEST(CrAtan, QuotientsOf16BitSamples)
{
    // The extremes and a grid of the quotients the phase rule takes.
    const int q[] = {1, 2, 3, 7, 255, 256, 257, 1000, 12345, 32767, 32768};
    for (int a : q) {
        for (int b : q) {
            const double x = static_cast<double>(a) / b;
            EXPECT_TRUE(same(cr_atan(x), atan_mpfr(x))) << a << " / " << b;
            // Negates MPFR's value instead of asking for atan(-x), which holds because atan is odd
            // and rounding to nearest is symmetric.
            EXPECT_TRUE(same(cr_atan(-x), -atan_mpfr(x))) << a << " / " << b;
        }
    }
    // The two quotients of 16-bit samples whose atan the fast path leaves to
    // the slow one (bench/prove_atan_int16 found them among all 6.5e8).
    for (const auto &p : {std::pair<int, int>{7662, 2663}, std::pair<int, int>{18663, 10040}}) {
        const double x = static_cast<double>(p.first) / p.second;
        EXPECT_TRUE(same(cr_atan(x), atan_mpfr(x))) << p.first << " / " << p.second;
        EXPECT_TRUE(same(cr_atan(-x), -atan_mpfr(x))) << p.first << " / " << p.second;
        double r;
        // Should the fast path settle one of these after a change, its answer must be right; a
        // refusal isn't required.
        if (cr_atan_fast(x, &r)) {
            EXPECT_TRUE(same(r, atan_mpfr(x))) << p.first << " / " << p.second;
        }
    }
    krevlin_common::SplitMixRng rng(2);
    for (int k = 0; k < 100000; ++k) {
        // Gives a whole number from -32768 to 32767: a draw of 0.75 becomes 49152 - 32768 = 16384.
        const double Q = std::floor(rng.uniform() * 65536.0) - 32768.0;
        const double I = std::floor(rng.uniform() * 65536.0) - 32768.0;
        if (I != 0.0) {
            ASSERT_TRUE(same(cr_atan(Q / I), atan_mpfr(Q / I))) << Q << " / " << I;
        }
    }
}

TEST(CrAtan, HardCases)
{
    const double hard[] = {
#include "../data/crmath/atan_hard.inc"
    };
    FastTally fast;
    for (double x : hard) {
        EXPECT_TRUE(same(cr_atan(x), atan_mpfr(x))) << std::hexfloat << x;
        EXPECT_TRUE(same(cr_atan(-x), -atan_mpfr(x))) << std::hexfloat << x;
        tally_atan(fast, x);
    }
    report("atan, hard cases", fast);
    EXPECT_EQ(fast.wrong, 0);
}

// ---------------------------------------------------------------------------

TEST(CrAtan2, SignsZerosInfinitiesAndNaN)
{
    const double v[] = {0.0, -0.0, 0x1p-1074, -0x1p-1074, 1.0, -1.0, 3.0, -3.0,
                        0x1.fffffffffffffp+1023, -0x1.fffffffffffffp+1023, kInf, -kInf, kNaN};
    for (double y : v) {
        for (double x : v) {
            const double want = krevtest::mpfr_nearest_atan2(y, x);
            EXPECT_TRUE(same(cr_atan2(y, x), want)) << std::hexfloat << y << ", " << x;
            // Only a zero, an infinity or a NaN obliges the fast path to answer; for the other
            // pairs the full function alone is checked here.
            const bool special = y == 0.0 || x == 0.0 || !std::isfinite(y) || !std::isfinite(x);
            double r;
            if (special) {
                EXPECT_TRUE(cr_atan2_fast(y, x, &r)) << "the specials are the fast path's";
                EXPECT_TRUE(same(r, want)) << std::hexfloat << y << ", " << x;
            }
        }
    }
    // C's values, as written.
    const double pi = 0x1.921fb54442d18p+1;
    const double halfPi = 0x1.921fb54442d18p+0;
    struct Case {
        double y, x, want;
    } cases[] = {
        {0.0, 0.0, 0.0},         {-0.0, 0.0, -0.0},      {0.0, -0.0, pi},
        {-0.0, -0.0, -pi},       {0.0, -1.0, pi},        {-0.0, -1.0, -pi},
        {0.0, 1.0, 0.0},         {-0.0, 1.0, -0.0},      {1.0, 0.0, halfPi},
        {-1.0, -0.0, -halfPi},   {kInf, 1.0, halfPi},    {-kInf, -1.0, -halfPi},
        {1.0, kInf, 0.0},        {-1.0, kInf, -0.0},     {1.0, -kInf, pi},
        {-1.0, -kInf, -pi},      {kInf, kInf, 0x1.921fb54442d18p-1},
        {-kInf, -kInf, -0x1.2d97c7f3321d2p+1},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(same(cr_atan2(c.y, c.x), c.want)) << c.y << ", " << c.x;
    }
}

TEST(CrAtan2, TinyAndSubnormalResults)
{
    // y / x below 2^-1021: a subnormal or zero result, including quotients
    // that are exactly midpoints between subnormals (rounded down: atan(z) < z).
    const double pairs[][2] = {
        {0x1p-1074, 1.0},   {0x1p-1074, 2.0},    {0x1.8p-1073, 2.0},  {0x1.4p-1072, 4.0},
        {0x1p-1074, 1.5},   {0x1p-1074, 3.0},    {0x1p-1022, 0x1p+52}, {0x1p-1000, 0x1p+60},
        {1.0, 0x1p+1023},   {3.0, 0x1.8p+1023},  {0x1p-1022, 0x1p+1},  {0x1.fffffffffffffp-1022, 2.0},
        {0x1p-600, 0x1p+500}, {0x1p-300, 0x1p+1}, {1.0, 0x1p+300},     {0x1.5p-1050, 0x1.3p+20},
    };
    // Take 0x1.8p-1073 over 2: the quotient is 1.5 units of 2^-1074, midway between 1 and 2 units.
    // Ties to even would give 2, but atan(z) is just below z, so the result is 1 unit, 2^-1074.
    for (const auto &p : pairs) {
        for (double sy : {1.0, -1.0}) {
            for (double sx : {1.0, -1.0}) {
                // Swapping puts the large number in y, which moves the result next to pi/2 or
                // -pi/2; a negative x without a swap moves it next to pi or -pi.
                for (int swap = 0; swap < 2; ++swap) {
                    const double y = (swap ? p[1] : p[0]) * sy;
                    const double x = (swap ? p[0] : p[1]) * sx;
                    EXPECT_TRUE(same(cr_atan2(y, x), krevtest::mpfr_nearest_atan2(y, x)))
                        << std::hexfloat << y << ", " << x;
                }
            }
        }
    }
}

TEST(CrAtan2, RandomPairsOfEveryScale)
{
    krevlin_common::SplitMixRng rng(3);
    FastTally fast;
    for (int k = 0; k < 60000; ++k) {
        // The exponents of y and x anywhere, or close together.
        const int ex = static_cast<int>(rng.uniform() * 2098.0) - 1075;
        // Even k draw both exponents freely, so the quotient is often extreme; odd k keep ey
        // within 60 of ex.
        const int ey = k % 2 == 0 ? static_cast<int>(rng.uniform() * 2098.0) - 1075
                                  : ex + static_cast<int>(rng.uniform() * 120.0) - 60;
        // ey can reach 1022 + 59 = 1081, and ldexp would return infinity; ex stops at 1022 and
        // needs no limit.
        const double y = random_in_binade(rng, std::min(ey, 1023));
        const double x = random_in_binade(rng, ex);
        ASSERT_TRUE(same(cr_atan2(y, x), krevtest::mpfr_nearest_atan2(y, x)))
            << std::hexfloat << y << ", " << x;
        tally_atan2(fast, y, x);
    }
    report("atan2, random pairs", fast);
    EXPECT_EQ(fast.wrong, 0);
}

TEST(CrAtan2, HardCases)
{
    const double hard[][2] = {
#include "../data/crmath/atan2_hard.inc"
    };
    for (const auto &p : hard) {
        EXPECT_TRUE(same(cr_atan2(p[0], p[1]), krevtest::mpfr_nearest_atan2(p[0], p[1])))
            << std::hexfloat << p[0] << ", " << p[1];
    }
}

// ---------------------------------------------------------------------------
// Sweeps: more than a million MPFR calls each.

// |hi + lo - f| / |f| at 320 bits.
double relative_error(const krevlin::detail::DD &v, mpfr_t exact)
{
    mpfr_t d;
    mpfr_init2(d, 320);
    // Subtracts the two parts one after the other at 320 bits; adding hi and lo in double first
    // would round away what lo contributes. exact must not be zero.
    mpfr_sub_d(d, exact, v.hi, MPFR_RNDN);
    mpfr_sub_d(d, d, v.lo, MPFR_RNDN);
    mpfr_div(d, d, exact, MPFR_RNDN);
    const double e = std::fabs(mpfr_get_d(d, MPFR_RNDN));
    mpfr_clear(d);
    return e;
}

TEST(AtanSweep, ErrorOfTheFastEvaluationIsFarBelowItsBound)
{
    krevlin_common::SplitMixRng rng(4);
    mpfr_t a, b, f;
    mpfr_inits2(320, a, b, f, static_cast<mpfr_ptr>(nullptr));
    double worstAtan = 0.0;
    double worstAtan2 = 0.0;
    for (int k = 0; k < 1000000; ++k) {
        // atan over its evaluated range [2^-27, 2^54).
        const double x = std::exp2(-27.0 + 81.0 * rng.uniform()) * (k % 2 ? -1.0 : 1.0);
        mpfr_set_d(a, x, MPFR_RNDN);
        mpfr_atan(f, a, MPFR_RNDN);
        worstAtan = std::max(worstAtan, relative_error(krevlin::detail::atan_eval(x), f));
        // atan2 is measured on each second round, 500000 pairs; a and f are overwritten, so the
        // atan error has to be taken before this.
        if (k % 2 == 0) {
            const double xx = std::exp2(-40.0 + 80.0 * rng.uniform()) * (rng.uniform() < 0.5 ? -1.0 : 1.0);
            const double yy = std::exp2(-40.0 + 80.0 * rng.uniform()) * (rng.uniform() < 0.5 ? -1.0 : 1.0);
            mpfr_set_d(a, yy, MPFR_RNDN);
            mpfr_set_d(b, xx, MPFR_RNDN);
            mpfr_atan2(f, a, b, MPFR_RNDN);
            worstAtan2 = std::max(worstAtan2, relative_error(krevlin::detail::atan2_eval(yy, xx), f));
        }
    }
    mpfr_clears(a, b, f, static_cast<mpfr_ptr>(nullptr));
    std::printf("[ bound ] largest relative error observed: atan 2^%.2f, atan2 2^%.2f; "
                "bound used 2^%.0f\n",
                std::log2(worstAtan), std::log2(worstAtan2), std::log2(krevlin::detail::kAtanErr));
    // A sample can't show the true maximum, so the worst error seen has to stay below an eighth of
    // the bound, 3 bits under it.
    EXPECT_LT(worstAtan, krevlin::detail::kAtanErr / 8);
    EXPECT_LT(worstAtan2, krevlin::detail::kAtanErr / 8);
}

// A quarter of 10^7 random quotients of 16-bit samples (both signs, I != 0).
void int16_quotients(std::uint64_t seed)
{
    krevlin_common::SplitMixRng rng(seed);
    FastTally fast;
    long wrong = 0;
    for (int k = 0; k < 2500000; ++k) {
        const double Q = std::floor(rng.uniform() * 65536.0) - 32768.0;
        double I = std::floor(rng.uniform() * 65536.0) - 32768.0;
        // Replaces a zero divisor instead of skipping it, so the count stays at 2500000.
        if (I == 0.0) {
            I = 1.0;
        }
        const double x = Q / I;
        const double want = atan_mpfr(x);
        wrong += !same(cr_atan(x), want);
        double r;
        ++fast.calls;
        if (!cr_atan_fast(x, &r)) {
            ++fast.refused;
        } else {
            fast.wrong += !same(r, want);
        }
    }
    report("atan, 16-bit quotients", fast);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(fast.wrong, 0);
}

// Each part needs its own seed; equal seeds would repeat the same quotients.
TEST(AtanSweep, RandomInt16QuotientsPart1) { int16_quotients(101); }
TEST(AtanSweep, RandomInt16QuotientsPart2) { int16_quotients(102); }
TEST(AtanSweep, RandomInt16QuotientsPart3) { int16_quotients(103); }
TEST(AtanSweep, RandomInt16QuotientsPart4) { int16_quotients(104); }

TEST(AtanSweep, FastPathAloneOnRandomArguments)
{
    krevlin_common::SplitMixRng rng(5);
    FastTally atanFast;
    FastTally atan2Fast;
    for (int k = 0; k < 1000000; ++k) {
        // The range reaches below 2^-27 and above 2^54, so it also covers arguments outside the
        // evaluated range.
        tally_atan(atanFast, std::exp2(-30.0 + 90.0 * rng.uniform()) * (k % 2 ? -1.0 : 1.0));
        const double x = std::exp2(-200.0 + 400.0 * rng.uniform()) * (rng.uniform() < 0.5 ? -1.0 : 1.0);
        // y is scaled from x so that the quotient, not each number, has the chosen range; |y|
        // stays between 2^-270 and 2^270, far from overflow.
        const double y = x * std::exp2(-70.0 + 140.0 * rng.uniform()) * (rng.uniform() < 0.5 ? -1.0 : 1.0);
        tally_atan2(atan2Fast, y, x);
    }
    report("atan, log-uniform over [2^-30, 2^60]", atanFast);
    report("atan2, quotients over [2^-70, 2^70]", atan2Fast);
    EXPECT_EQ(atanFast.wrong, 0);
    EXPECT_EQ(atan2Fast.wrong, 0);
}

} // namespace
