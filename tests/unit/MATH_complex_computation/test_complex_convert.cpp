// SPDX-License-Identifier: BSD-3-Clause
/*
 * Complex vectors: the phase angle of a point and the conversions between
 * I/Q and amplitude/phase.
 */
#include "MATH_complex_computation.h"
#include "MATH_required_interface.h"

#include "alloc_fail.h"
#include "complex_fixtures.h"
#include "test_util.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace complex_fixtures;

// ------------------------------------------------------------------ phase

TEST(MathNormPhase, AxesAndSignedZerosExactly)
{
    struct Case {
        double i, q, expected;
        const char *what;
    } cases[] = {
        {0.0, 0.0, 0.0, "origin"},
        {-0.0, 0.0, 0.0, "negative zero I is zero"},
        {0.0, -0.0, 0.0, "negative zero Q is zero"},
        {-0.0, -0.0, 0.0, "both negative zeros"},
        {0.0, 1.0, kHalfPiConst, "positive imaginary axis"},
        {-0.0, 1e300, kHalfPiConst, "positive imaginary axis, -0 I"},
        {0.0, 4.9e-324, kHalfPiConst, "positive imaginary axis, subnormal Q"},
        {0.0, -1.0, -kHalfPiConst, "negative imaginary axis"},
        {-0.0, -2.5, -kHalfPiConst, "negative imaginary axis, -0 I"},
        {1.0, 0.0, 0.0, "positive real axis"},
        {1.0, -0.0, -0.0, "positive real axis, -0 Q: atan(-0) keeps the sign"},
        {1e-300, 0.0, 0.0, "positive real axis, tiny I"},
        {-1.0, 0.0, -kPiConst, "negative real axis gives -pi"},
        {-1.0, -0.0, -kPiConst, "negative real axis, -0 Q"},
        {-1e300, 0.0, -kPiConst, "negative real axis, huge I"},
        {-1.0, 1e-300, kPiConst, "+pi only by rounding, from a tiny positive Q"},
        {-1.0, -1e-300, -kPiConst, "just below the negative real axis"},
    };
    for (const Case &c : cases) {
        EXPECT_SAME_BITS(MATH_norm_phase(c.i, c.q), c.expected) << c.what;
    }
    // The imaginary-axis constant is the decimal as written, 2 ulp above
    // the double nearest pi/2; pi is the double nearest pi.
    EXPECT_EQ(krevtest::ulp_distance(kHalfPiConst, M_PI / 2), 2u);
    EXPECT_SAME_BITS(kPiConst, M_PI);
}

// The table has angles known in closed form. The random points use atan2 as the reference, which
// holds here because the draws avoid the axes, where the two functions differ.
TEST(MathNormPhase, QuadrantsAgainstAtan2)
{
    struct Case {
        double i, q, expected;
    } cases[] = {
        {1.0, 1.0, M_PI / 4},
        {-1.0, 1.0, 3 * M_PI / 4},
        {-1.0, -1.0, -3 * M_PI / 4},
        {1.0, -1.0, -M_PI / 4},
        {1.0, std::sqrt(3.0), M_PI / 3},
        {-1.0, -std::sqrt(3.0), -2 * M_PI / 3},
    };
    for (const Case &c : cases) {
        EXPECT_ULP(MATH_norm_phase(c.i, c.q), c.expected, 2) << c.i << ", " << c.q;
    }
    // Every quadrant, magnitudes over many decades: the same angle as
    // atan2 to a few ulp, always within [-pi, pi].
    const auto mant = krevtest::random_doubles(4000, -1.0, 1.0, 11);
    // The power of ten is drawn apart from the mantissa so that small magnitudes are as common as
    // large ones; a plain uniform draw would hardly ever fall near 1e-30.
    const auto expo = krevtest::random_doubles(4000, -30.0, 30.0, 12);
    for (std::size_t k = 0; k + 1 < mant.size(); k += 2) {
        const double i = mant[k] * std::pow(10.0, expo[k]);
        const double q = mant[k + 1] * std::pow(10.0, expo[k + 1]);
        const double phase = MATH_norm_phase(i, q);
        EXPECT_ULP(phase, std::atan2(q, i), 4) << i << ", " << q;
        EXPECT_LE(std::fabs(phase), kPiConst);
    }
}

TEST(MathNormPhase, NaNAndInfinities)
{
    struct Case {
        double i, q;
    } nans[] = {{kNaN, 0.0}, {0.0, kNaN}, {-0.0, kNaN}, {kNaN, kNaN}, {1.0, kNaN},
                {-1.0, kNaN}, {kNaN, 1.0}, {kNaN, -1.0}, {kInf, kInf}, {-kInf, -kInf}};
    for (const Case &c : nans) {
        EXPECT_TRUE(std::isnan(MATH_norm_phase(c.i, c.q))) << c.i << ", " << c.q;
    }
    EXPECT_SAME_BITS(MATH_norm_phase(kInf, 1.0), 0.0);
    EXPECT_SAME_BITS(MATH_norm_phase(kInf, -1.0), -0.0);
    EXPECT_SAME_BITS(MATH_norm_phase(-kInf, 1.0), kPiConst);
    EXPECT_SAME_BITS(MATH_norm_phase(-kInf, -1.0), -kPiConst);
    EXPECT_SAME_BITS(MATH_norm_phase(0.0, kInf), kHalfPiConst);
    EXPECT_SAME_BITS(MATH_norm_phase(1.0, kInf), M_PI / 2) << "atan(inf), not the axis constant";
}

// ------------------------------------------------------------ conversions

// Points in every quadrant, on the axes and over many decades.
std::vector<cd> test_points(std::size_t n, std::uint32_t seed)
{
    // The fixed points come first and their order matters, since the tests below address them by
    // index: 0 is the 3-4-5 point, 1 lies on the negative real axis and 2 is the origin. Add new
    // ones at the end of this list.
    std::vector<cd> pts = {{3, 4}, {-1, 0}, {0, 0}, {0, -2}, {-0.5, 0.25}, {1e-3, -7e2}};
    const auto mant = krevtest::random_doubles(2 * n, -1.0, 1.0, seed);
    const auto expo = krevtest::random_doubles(2 * n, -8.0, 8.0, seed + 1);
    for (std::size_t k = 0; k < n; ++k) {
        pts.emplace_back(mant[2 * k] * std::pow(10.0, expo[2 * k]),
                         mant[2 * k + 1] * std::pow(10.0, expo[2 * k]));
    }
    return pts;
}

// The null records and arrays of the conversions: one table with the other
// one-operand operations', in test_bad_input.cpp
// (BadInputComplex.OneOperandOperationsRefuseNullPointers).

TEST(MathComplexConvert, AlreadyInTheFormChangesNothing)
{
    // These values would show a needless conversion: taken as I/Q, the first element (-1, 9) would
    // become amplitude sqrt(82), and a phase of 9 lies outside [-pi, pi].
    Vec ap({-1, 2}, {9, -9}, MODE_AP);
    EXPECT_EQ(MATH_complex_polar(&ap.rec), 0);
    EXPECT_EQ(ap.rec.mode, MODE_AP);
    EXPECT_TRUE(ap.holds({-1, 2}, {9, -9}));
    Vec iq({-1, 2}, {9, -9}, MODE_IQ);
    EXPECT_EQ(MATH_complex_orthogonal(&iq.rec), 0);
    EXPECT_EQ(iq.rec.mode, MODE_IQ);
    EXPECT_TRUE(iq.holds({-1, 2}, {9, -9}));
}

TEST(MathComplexConvert, EmptyRecordSwitchesItsModeOnly)
{
    for (int32_t n : {0, -3}) {
        // The record owns two real elements, still holding the guard value, while its count says
        // there are none. A conversion that ignored the count would overwrite them.
        Vec v(2);
        v.rec.pointNum = n;
        v.rec.mode = MODE_AP;
        // The order of the two calls matters: each one finds the record in the opposite form, so
        // neither takes the path where the mode already matches.
        EXPECT_EQ(MATH_complex_orthogonal(&v.rec), 0);
        EXPECT_EQ(v.rec.mode, MODE_IQ);
        EXPECT_EQ(MATH_complex_polar(&v.rec), 0);
        EXPECT_EQ(v.rec.mode, MODE_AP);
        EXPECT_EQ(v.rec.pointNum, n);
        EXPECT_TRUE(v.holds({kGuard, kGuard}, {kGuard, kGuard}));
    }
}

TEST(MathComplexConvert, PolarAgainstStdComplex)
{
    const auto pts = test_points(500, 21);
    Vec v(reals(pts), imags(pts), MODE_IQ);
    ASSERT_EQ(MATH_complex_polar(&v.rec), 0);
    EXPECT_EQ(v.rec.mode, MODE_AP);
    EXPECT_TRUE(v.guards());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        EXPECT_ULP(v.re(i), std::abs(pts[i]), 2) << pts[i];
        // std::arg gives +pi for a negative real number with imaginary part +0, while the library
        // gives -pi. An ulp comparison would therefore fail on point (-1, 0), which gets its own
        // exact check.
        if (pts[i].imag() == 0.0 && pts[i].real() < 0.0) {
            EXPECT_SAME_BITS(v.im(i), -kPiConst) << "negative real axis";
        } else {
            EXPECT_ULP(v.im(i), std::arg(pts[i]), 4) << pts[i];
        }
    }
    // 9 + 16 = 25 and its root are exact in binary, so the amplitude of (3, 4) is held to the
    // exact bits of 5.
    EXPECT_SAME_BITS(v.re(0), 5.0);
    EXPECT_SAME_BITS(v.re(1), 1.0);
    EXPECT_SAME_BITS(v.im(1), -kPiConst);
    EXPECT_SAME_BITS(v.re(2), 0.0);
    EXPECT_SAME_BITS(v.im(2), 0.0);
}

TEST(MathComplexConvert, OrthogonalIsAcosPAsinP)
{
    const auto amp = krevtest::random_doubles(300, 0.0, 1e3, 31);
    // Phases reach 10 in magnitude, past pi, and are used as given. The comparison is by bits, so
    // the conversion has to round exactly as polar_point does.
    const auto pha = krevtest::random_doubles(300, -10.0, 10.0, 32);
    Vec v(amp, pha, MODE_AP);
    ASSERT_EQ(MATH_complex_orthogonal(&v.rec), 0);
    EXPECT_EQ(v.rec.mode, MODE_IQ);
    EXPECT_TRUE(v.guards());
    for (std::size_t i = 0; i < amp.size(); ++i) {
        const cd ref = polar_point(amp[i], pha[i]);
        EXPECT_SAME_BITS(v.re(i), ref.real());
        EXPECT_SAME_BITS(v.im(i), ref.imag());
    }
}

TEST(MathComplexConvert, PolarThenOrthogonalReturnsThePoints)
{
    const auto pts = test_points(500, 41);
    Vec v(reals(pts), imags(pts), MODE_IQ);
    ASSERT_EQ(MATH_complex_polar(&v.rec), 0);
    ASSERT_EQ(MATH_complex_orthogonal(&v.rec), 0);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // The origin must return exactly: amplitude 0 times the cosine and sine of phase 0 is zero
        // in both parts.
        if (pts[i] == cd(0, 0)) {
            EXPECT_EQ(v.at(i), cd(0, 0));
        } else {
            EXPECT_TRUE(near_point(v.at(i), pts[i], 4)) << "point " << i;
        }
    }
    // (-1, 0) went through amplitude 1 and phase -pi.
    EXPECT_EQ(v.re(1), -1.0);
    // The double nearest pi is not pi, so its sine is about 1.2e-16 instead of zero. That residue
    // stays in the imaginary part, below the limit of about 4.4e-16.
    EXPECT_LE(std::fabs(v.im(1)), 2 * kEps);
}

} // namespace
