// SPDX-License-Identifier: BSD-3-Clause
/*
 * Phase functions of the waveform module: the phase angle of an I/Q pair and
 * the bringing of an angle in degrees into a window by whole turns.
 */
#include "Orvik_signalProcess.h"
#include "detail/cr_math.h"

#include "reference.h"
#include "test_util.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using krevlin::detail::cr_atan;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(VectorPhase, QuadrantRules)
{
    const double pi = 3.141592653589793;
    struct Case {
        double I, Q, expected;
        const char *what;
    } cases[] = {
        {0, 0, 0.0, "origin"},
        {-0.0, 0, 0.0, "negative zero counts as zero"},
        {0, -0.0, 0.0, "negative zero counts as zero"},
        {0, 5, 1.570796326794897, "positive imaginary axis"},
        {0, -5, -1.570796326794897, "negative imaginary axis"},
        {-0.0, 1e-300, 1.570796326794897, "tiny Q on the axis"},
        {0, kInf, 1.570796326794897, "infinite Q on the axis"},
        {1, 0, 0.0, "positive real axis"},
        {-1, 0, -pi, "negative real axis gives -pi"},
        {-1, -0.0, -pi, "negative real axis with -0"},
        {2, 2, cr_atan(1.0), "first quadrant"},
        {-1, 1, cr_atan(-1.0) + pi, "second quadrant"},
        {-1, -1, cr_atan(1.0) - pi, "third quadrant"},
        {3, -4, cr_atan(-4.0 / 3.0), "fourth quadrant"},
    };
    for (const Case &c : cases) {
        EXPECT_SAME_BITS(ORVIK_vectorPha_rad_norm(c.I, c.Q), c.expected) << c.what;
    }
    // The constants are two units in the last place above the double nearest pi/2.
    EXPECT_EQ(krevtest::ulp_distance(1.570796326794897, M_PI / 2), 2u);
    EXPECT_NEAR(ORVIK_vectorPha_rad_norm(-1, 1), 3 * M_PI / 4, 1e-15);
    EXPECT_NEAR(ORVIK_vectorPha_rad_norm(-1, -1), -3 * M_PI / 4, 1e-15);
    for (double v : {0.0, 1.0, -1.0}) {
        EXPECT_TRUE(std::isnan(ORVIK_vectorPha_rad_norm(kNaN, v))) << v;
        EXPECT_TRUE(std::isnan(ORVIK_vectorPha_rad_norm(v, kNaN))) << v;
    }
}

TEST(VectorPhase, AgreesWithAtan2AndStaysInRange)
{
    const std::vector<double> v = krevtest::random_doubles(20000, -40000.0, 40000.0, 5);
    for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
        const double I = std::round(v[k]);
        const double Q = std::round(v[k + 1]);
        const double p = ORVIK_vectorPha_rad_norm(I, Q);
        EXPECT_NEAR(p, std::atan2(Q, I), 2e-15) << I << ", " << Q;
        EXPECT_LE(std::fabs(p), 3.141592653589793);
    }
}

// ---------------------------------------------------------------------------

// The stepping as a procedure, with a cap: false when it has not ended.
bool stepping(double pha, double hi, double lo, long cap, double *out)
{
    double r = pha;
    long steps = 0;
    while (r > hi || r < lo) {
        if (++steps > cap) {
            return false;
        }
        if (r > hi) {
            r = r - 360;
        }
        if (r < lo) {
            r = r + 360;
        }
    }
    *out = r;
    return true;
}

TEST(NormPhase, KnownValuesAndBothWindowEnds)
{
    struct Case {
        double in, expected;
    } cases[] = {
        {190, -170}, {-190, 170}, {540, 180},   {-540, -180}, {180, 180},
        {-180, -180}, {725, 5},   {0, 0},       {-0.0, -0.0}, {900, 180},
        {-900, -180}, {181, -179}, {-181, 179}, {1e-300, 1e-300},
    };
    for (const Case &c : cases) {
        EXPECT_SAME_BITS(ORVIK_normPha_deg(c.in, 180, -180), c.expected) << c.in;
    }
    EXPECT_SAME_BITS(ORVIK_normPha_deg(-1, 360, 0), 359.0);
    EXPECT_SAME_BITS(ORVIK_normPha_deg(720, 360, 0), 360.0);
    EXPECT_SAME_BITS(ORVIK_normPha_deg(-360, 360, 0), 0.0);
}

// Wherever the stepping ends, the result is the stepping's, bit for bit:
// a sweep over the library's window and others, into the millions of turns.
TEST(NormPhase, IdenticalToTheSteppingOverASweep)
{
    struct Window {
        double hi, lo;
    } windows[] = {{180, -180}, {360, 0}, {10, -350}, {0.5, -359.5}, {720, -720}, {180, -180.5}};
    std::vector<double> values;
    for (double x = -2000; x <= 2000; x += 0.25) {
        values.push_back(x);
    }
    for (double x : krevtest::random_doubles(4000, -4e6, 4e6, 17)) {
        values.push_back(x);
    }
    for (double x : {1e8, -1e8, 123456789.123, -98765432.1, 3.6e8 + 180, -3.6e8 - 180}) {
        values.push_back(x);
    }
    for (double x : {1e-300, -1e-300, 4.9e-324, 180.00000000000003, -180.00000000000003,
                     540.0000000000001, 179.99999999999997}) {
        values.push_back(x);
    }
    for (const Window &w : windows) {
        for (double x : values) {
            double expected = 0;
            ASSERT_TRUE(stepping(x, w.hi, w.lo, 10000000, &expected));
            const double got = ORVIK_normPha_deg(x, w.hi, w.lo);
            ASSERT_TRUE(krevtest::same_bits("got", "stepping", got, expected))
                << x << " into (" << w.hi << ", " << w.lo << ")";
        }
    }
}

// Beyond 2^56 a step of 360 rounds (to 352, 384, 256 or 512 by binade, with
// a tie in the binade of ulp 16), so the stepping's result is not the exact
// reduction. Windows placed among such magnitudes let the stepping run to its
// end in reasonable time, across binade edges, in both directions.
TEST(NormPhase, IdenticalToTheSteppingWhereStepsRound)
{
    std::mt19937_64 gen(23);
    std::uniform_real_distribution<double> offset(-4e5, 4e5);
    std::uniform_real_distribution<double> width(0, 3000);
    const double centres[] = {0x1p53,  0x1p55,  0x1p56,  0x1p57,  0x1p58, 0x1p59,
                              0x1p60,  0x1p61,  0x1p62,  -0x1p55, -0x1p56, -0x1p57,
                              -0x1p59, -0x1p61, -0x1p62, 4096,    -4096,   1e15};
    int compared = 0;
    for (double c : centres) {
        for (int k = 0; k < 120; ++k) {
            const double hi = c + offset(gen);
            const double lo = k % 4 == 0 ? hi - 360 : hi - 360 - width(gen);
            const double x = c + 2 * offset(gen);
            double expected = 0;
            if (!stepping(x, hi, lo, 100000, &expected)) {
                continue; // a window that the rounded steps cannot reach
            }
            ++compared;
            const double got = ORVIK_normPha_deg(x, hi, lo);
            ASSERT_TRUE(krevtest::same_bits("got", "stepping", got, expected))
                << std::hexfloat << x << " into (" << hi << ", " << lo << ")";
        }
    }
    EXPECT_GT(compared, 1500);
}

// Narrow windows: reachable ones end where the stepping ends; those between
// two turns of the angle never end and give NaN, as does an inverted window.
TEST(NormPhase, NarrowAndInvertedWindows)
{
    struct Case {
        double in, hi, lo, expected;
        const char *what;
    } cases[] = {
        {367, 10, 5, 7, "reachable narrow window"},
        {-353, 10, 5, 7, "reachable from below"},
        {540, 180, 180, 180, "window of one point, reached"},
        {-540, -180, -180, -180, "window of one point, reached from below"},
        {100, 10, 5, kNaN, "narrow window between two turns"},
        {-100, 10, 5, kNaN, "narrow window between two turns, from below"},
        {541, 180, 180, kNaN, "window of one point, missed"},
        {0.5, -180, 180, kNaN, "inverted window"},
        {1e300, -10, 10, kNaN, "inverted window, huge angle"},
    };
    for (const Case &c : cases) {
        const double got = ORVIK_normPha_deg(c.in, c.hi, c.lo);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(got)) << c.what << ": " << got;
            double ignored = 0;
            EXPECT_FALSE(stepping(c.in, c.hi, c.lo, 100000, &ignored)) << c.what;
        } else {
            EXPECT_SAME_BITS(got, c.expected) << c.what;
        }
    }
}

TEST(NormPhase, NonFiniteInputsAndLimits)
{
    EXPECT_TRUE(std::isnan(ORVIK_normPha_deg(kNaN, 180, -180)));
    EXPECT_TRUE(std::isnan(ORVIK_normPha_deg(kInf, 180, -180)));
    EXPECT_TRUE(std::isnan(ORVIK_normPha_deg(-kInf, 180, -180)));
    // An infinite angle inside an infinite window is where the stepping ends at once.
    EXPECT_EQ(ORVIK_normPha_deg(kInf, kInf, -180), kInf);
    EXPECT_EQ(ORVIK_normPha_deg(-kInf, 180, -kInf), -kInf);
    // No whole number of turns gets below -inf or above +inf.
    EXPECT_TRUE(std::isnan(ORVIK_normPha_deg(0, -kInf, -kInf)));
    EXPECT_TRUE(std::isnan(ORVIK_normPha_deg(0, kInf, kInf)));
    // A NaN limit takes no part: comparisons with it fail.
    EXPECT_SAME_BITS(ORVIK_normPha_deg(1e6, kNaN, -180), 1e6);
    EXPECT_SAME_BITS(ORVIK_normPha_deg(-540, kNaN, -180), -180.0);
    EXPECT_SAME_BITS(ORVIK_normPha_deg(540, 180, kNaN), 180.0);
    EXPECT_SAME_BITS(ORVIK_normPha_deg(-540, 180, kNaN), -540.0);
    EXPECT_SAME_BITS(ORVIK_normPha_deg(12345.5, kNaN, kNaN), 12345.5);
}

// Where a step no longer changes the angle (above 2^62), the result is the
// exact reduction by whole turns: fmod is exact, so the residue modulo 360
// gives it independently.
TEST(NormPhase, ExactReductionWhereAStepNoLongerChangesTheAngle)
{
    std::vector<double> values = {0x1p62 + 1024, 0x1p63, 1e19, 1e20, 1e100, 1e300,
                                  1.7976931348623157e308};
    for (double x : krevtest::random_doubles(300, 62.01, 1023.9, 31)) {
        values.push_back(std::exp2(x));
    }
    for (double x : values) {
        for (double sign : {1.0, -1.0}) {
            const double v = sign * x;
            ASSERT_EQ(v - 360, v) << "one step must not change " << v;
            double f = std::fmod(v, 360.0); // exact, an integer in (-360, 360)
            // Above the window: the largest v - 360k not above 180 lies in (-180, 180];
            // below: the smallest v + 360k not below -180 lies in [-180, 180).
            if (f > 180) {
                f -= 360;
            }
            if (f < -180) {
                f += 360;
            }
            if (f == 0) {
                f = 0.0; // a zero reached by whole turns is +0, as the stepping gives
            }
            EXPECT_SAME_BITS(ORVIK_normPha_deg(v, 180, -180), f) << std::hexfloat << v;
            // Into (360, 0]: 0 only from below, 360 only from above.
            double g = std::fmod(v, 360.0);
            if (g < 0) {
                g += 360;
            }
            if (g == 0) {
                g = sign > 0 ? 360.0 : 0.0;
            }
            EXPECT_SAME_BITS(ORVIK_normPha_deg(v, 360, 0), g) << std::hexfloat << v;
        }
    }
    // A window far out on the axis: the reduction rounds once (ulp 2^18 there).
    EXPECT_SAME_BITS(ORVIK_normPha_deg(0x1p80, 0x1p70, 0x1p70 - 0x1p19), 0x1p70);
    // The steps from -2^61 downwards stop changing at -2^62, short of the
    // window at -2^70: from there the reduction continues exactly.
    EXPECT_SAME_BITS(ORVIK_normPha_deg(-0x1p61, -0x1p70, -0x1p70 - 0x1p19), -0x1p70);
}

// Every magnitude returns, and with the library's window lands in it.
TEST(NormPhase, BoundedForEveryMagnitude)
{
    std::mt19937_64 gen(41);
    std::uniform_real_distribution<double> exponent(0, 1023);
    std::uniform_real_distribution<double> mantissa(1, 2);
    for (int k = 0; k < 20000; ++k) {
        const double x = std::ldexp(mantissa(gen), static_cast<int>(exponent(gen))) *
                         (k % 2 ? -1 : 1);
        const double r = ORVIK_normPha_deg(x, 180, -180);
        ASSERT_TRUE(r >= -180 && r <= 180) << std::hexfloat << x << " -> " << r;
    }
    // Exactly 2^62 still steps (to 2^62 - 512), so it takes the stepping's
    // rounded path, not the exact reduction; it must still come back.
    const double r = ORVIK_normPha_deg(0x1p62, 180, -180);
    EXPECT_TRUE(r >= -180 && r <= 180);
}

// The angle reduction into a window narrower than a turn: a path the
// coverage report showed unreached.
TEST(NormPhase, AngleIntoAWindowNarrowerThanATurn)
{
    // Reached by whole turns: the stepping's result.
    EXPECT_SAME_BITS(ORVIK_normPha_deg(365.0, 10.0, 0.0), krevref::norm_phase_by_turns(365.0, 10.0, 0.0));
    EXPECT_SAME_BITS(ORVIK_normPha_deg(-355.0, 10.0, 0.0), krevref::norm_phase_by_turns(-355.0, 10.0, 0.0));
    EXPECT_SAME_BITS(ORVIK_normPha_deg(1085.5, 6.0, 5.0), 5.5);
    // Between two turns the steps go back and forth for ever: NaN.
    EXPECT_TRUE(std::isnan(ORVIK_normPha_deg(200.0, 10.0, 0.0)));
    EXPECT_TRUE(std::isnan(ORVIK_normPha_deg(-200.0, 10.0, 0.0)));
    EXPECT_TRUE(std::isnan(ORVIK_normPha_deg(100.0, 45.0, 40.0)));
}

} // namespace
