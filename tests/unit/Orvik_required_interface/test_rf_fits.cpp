// SPDX-License-Identifier: BSD-3-Clause
/*
 * Measurement fits of the RF common layer: cosine over a phase scan, circles
 * through point clouds (with outlier rejection), index-axis polynomial and
 * straight line, 32-sample derivative, mean.
 */
#include "Orvik_required_interface.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kGuard;
using Vec = std::vector<double>;
using krevtest::rad;

// A call whose work arrays could not be made (allocation k failed): status 1
// and its three outputs still hold their guards.
void expect_failed_untouched(int status, const double out[3], long k)
{
    EXPECT_EQ(status, 1) << "k = " << k;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i], kGuard) << "k = " << k << ", output " << i;
    }
}

/* ------------------------------------------------------------- cosine fit */

struct CosScan {
    Vec pha, value;
};

CosScan cos_scan(const Vec &phases, double amp, double phaOff, double offset)
{
    CosScan s;
    s.pha = phases;
    for (double p : phases) {
        s.value.push_back(amp * std::cos(rad(p - phaOff)) + offset);
    }
    return s;
}

TEST(OrvikFitCos, WorkedScans)
{
    struct Case {
        Vec phases;
        double amp, phaOff, offset;
    } cases[] = {
        {{0, 90, 180, 270}, 2.0, 30.0, 0.5},
        {{0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330}, 2.0, -120.0, -1.0},
        {{-170, -20, 45, 100, 170}, 0.3, 179.0, 0.7}, // uneven phases, maximum near 180
        {{0, 120, 240}, 5.0, -90.0, 0.0},              // three points: square system
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "phaOff " << c.phaOff);
        CosScan s = cos_scan(c.phases, c.amp, c.phaOff, c.offset);
        double phaOff = kGuard, amp = kGuard, ampOff = kGuard;
        EXPECT_EQ(Orvik_common_fitCos(s.pha.data(), s.value.data(), static_cast<int>(s.pha.size()),
                                      &phaOff, &amp, &ampOff), 0);
        EXPECT_NEAR(phaOff, c.phaOff, 2e-13);
        EXPECT_REL(amp, c.amp, 4e-15);
        EXPECT_NEAR(ampOff, c.offset, 4e-15 * (1.0 + std::fabs(c.offset)));
    }
}

TEST(OrvikFitCos, PhaseOfTheMaximumAt180)
{
    // The maximum exactly at 180 degrees: X1 < 0 and X0 about 0.
    CosScan s = cos_scan({0, 90, 180, 270}, 1.0, 180.0, 0.0);
    double phaOff = kGuard;
    EXPECT_EQ(Orvik_common_fitCos(s.pha.data(), s.value.data(), 4, &phaOff, nullptr, nullptr), 0);
    EXPECT_NEAR(std::fabs(phaOff), 180.0, 2e-13);
}

TEST(OrvikFitCos, RefusalsAndNullOutputs)
{
    krevtest::AllocScope scope;
    CosScan s = cos_scan({0, 90, 180, 270}, 2.0, 30.0, 0.5);
    double phaOff = kGuard, amp = kGuard, ampOff = kGuard;
    // A null array before the count; a count that holds no point.
    struct Case {
        bool pha, val;
        int pno;
    } cases[] = {{false, true, 4}, {true, false, 4}, {false, false, 0}, {true, true, 0},
                 {true, true, -1}, {true, true, -4}, {true, true, INT_MIN}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pha << c.val << " pno " << c.pno);
        EXPECT_EQ(Orvik_common_fitCos(c.pha ? s.pha.data() : nullptr,
                                      c.val ? s.value.data() : nullptr, c.pno, &phaOff, &amp,
                                      &ampOff),
                  -1);
        EXPECT_EQ(phaOff, kGuard);
        EXPECT_EQ(amp, kGuard);
        EXPECT_EQ(ampOff, kGuard);
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);

    EXPECT_EQ(Orvik_common_fitCos(s.pha.data(), s.value.data(), 4, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Orvik_common_fitCos(s.pha.data(), s.value.data(), 4, nullptr, &amp, nullptr), 0);
    EXPECT_REL(amp, 2.0, 4e-15);
    EXPECT_EQ(phaOff, kGuard);
    EXPECT_EQ(ampOff, kGuard);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(OrvikFitCos, EveryAllocationFailure)
{
    CosScan s = cos_scan({0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330}, 2.0, -120.0, -1.0);
    const long n = krevtest::for_each_alloc_failure([&](long k) {
        double phaOff = kGuard, amp = kGuard, ampOff = kGuard;
        const int status = Orvik_common_fitCos(s.pha.data(), s.value.data(), 12, &phaOff, &amp,
                                               &ampOff);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_NEAR(phaOff, -120.0, 2e-13);
        } else {
            EXPECT_EQ(status, -1) << "k = " << k;
            EXPECT_EQ(phaOff, kGuard) << "k = " << k;
            EXPECT_EQ(amp, kGuard);
            EXPECT_EQ(ampOff, kGuard);
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "k = " << k;
    });
    EXPECT_GE(n, 3);
}

/* ------------------------------------------------------------- circle fits */

struct Cloud {
    Vec x, y;
    int n() const { return static_cast<int>(x.size()); }
};

// Eight points at 0, 45, ..., 315 degrees of the circle of centre (1, 2), radius 3.
Cloud eight_points()
{
    Cloud c;
    for (int k = 0; k < 8; ++k) {
        c.x.push_back(1.0 + 3.0 * std::cos(rad(45.0 * k)));
        c.y.push_back(2.0 + 3.0 * std::sin(rad(45.0 * k)));
    }
    return c;
}

Cloud nine_points()
{
    Cloud c = eight_points();
    c.x.push_back(7.0);
    c.y.push_back(2.0);
    return c;
}

// The algebraic circle of the points, from the 3x3 normal equations solved by
// elimination in long double.
std::array<double, 3> reference_circle(const Vec &x, const Vec &y)
{
    long double N[3][4] = {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        const long double row[3] = {2.0L * x[i], 2.0L * y[i], 1.0L};
        const long double rhs = static_cast<long double>(x[i]) * x[i] +
                                static_cast<long double>(y[i]) * y[i];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                N[r][c] += row[r] * row[c];
            }
            N[r][3] += row[r] * rhs;
        }
    }
    for (int p = 0; p < 3; ++p) {
        for (int r = p + 1; r < 3; ++r) {
            const long double f = N[r][p] / N[p][p];
            for (int c = p; c < 4; ++c) {
                N[r][c] -= f * N[p][c];
            }
        }
    }
    long double s[3];
    for (int r = 2; r >= 0; --r) {
        long double v = N[r][3];
        for (int c = r + 1; c < 3; ++c) {
            v -= N[r][c] * s[c];
        }
        s[r] = v / N[r][r];
    }
    return {static_cast<double>(s[0]), static_cast<double>(s[1]),
            static_cast<double>(std::sqrt(s[0] * s[0] + s[2] + s[1] * s[1]))};
}

void expect_circle(const double *result, double x0, double y0, double r, double tol)
{
    EXPECT_NEAR(result[0], x0, tol);
    EXPECT_NEAR(result[1], y0, tol);
    EXPECT_NEAR(result[2], r, tol);
}

TEST(OrvikFitCircle, EightPointsOfAKnownCircle)
{
    Cloud c = eight_points();
    double result[4] = {kGuard, kGuard, kGuard, kGuard};
    EXPECT_EQ(Orvik_common_fit_circle(c.x.data(), c.y.data(), 8, result), 0);
    expect_circle(result, 1.0, 2.0, 3.0, 1e-14);
    EXPECT_EQ(result[3], kGuard);
}

TEST(OrvikFitCircle, ScatteredCloudAgainstTheNormalEquations)
{
    Cloud c;
    c.x = krevtest::random_doubles(40, -5.0, 5.0, 21);
    c.y = krevtest::random_doubles(40, -5.0, 5.0, 22);
    double result[3];
    EXPECT_EQ(Orvik_common_fit_circle(c.x.data(), c.y.data(), 40, result), 0);
    const std::array<double, 3> want = reference_circle(c.x, c.y);
    for (int k = 0; k < 3; ++k) {
        EXPECT_REL(result[k], want[static_cast<std::size_t>(k)], 1e-13) << k;
    }
}

TEST(OrvikFitCircle, NoPointsNoFit)
{
    krevtest::AllocScope scope;
    double result[3] = {kGuard, kGuard, kGuard};
    EXPECT_EQ(Orvik_common_fit_circle(nullptr, nullptr, 0, result), 1);
    EXPECT_EQ(Orvik_common_fit_circle(nullptr, nullptr, -7, result), 1);
    EXPECT_EQ(result[0], kGuard);
    EXPECT_EQ(result[1], kGuard);
    EXPECT_EQ(result[2], kGuard);
    EXPECT_EQ(krevtest::alloc_calls(), 0) << "nothing made for no point";
}

TEST(OrvikFitCircle, EveryAllocationFailure)
{
    Cloud c = eight_points();
    krevtest::for_each_alloc_failure([&](long k) {
        double result[3] = {kGuard, kGuard, kGuard};
        const int status = Orvik_common_fit_circle(c.x.data(), c.y.data(), 8, result);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            expect_circle(result, 1.0, 2.0, 3.0, 1e-14);
        } else {
            expect_failed_untouched(status, result, k);
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "k = " << k;
    });
}

int fit_opt(Cloud &c, double *result, double spread, double aerr, int maxIter)
{
    return Orvik_common_fit_circle_opt(c.x.data(), c.y.data(), c.n(), result, spread, spread, aerr,
                                       maxIter);
}

TEST(OrvikFitCircleOpt, OutlierRejectedBySpread)
{
    // |7 - 5/3| exceeds 1.6 standard deviations of x (about 2.75): the ninth
    // point goes before any fit, and one fit on the eight rejects nothing.
    Cloud c = nine_points();
    double result[3] = {kGuard, kGuard, kGuard};
    EXPECT_EQ(fit_opt(c, result, 1.6, 1.1, 5), 0);
    expect_circle(result, 1.0, 2.0, 3.0, 1e-14);
    EXPECT_EQ(fit_opt(c, result, 1.6, 1.1, 1), 0) << "one pass is enough";
    expect_circle(result, 1.0, 2.0, 3.0, 1e-14);
}

TEST(OrvikFitCircleOpt, OutlierRejectedByDistanceOnTheSecondPass)
{
    Cloud c = nine_points();
    // The first fit, on all nine points, and the points it rejects: the ninth
    // and those at 135, 180 and 225 degrees lie more than 1.1 radii from it.
    const std::array<double, 3> first = reference_circle(c.x, c.y);
    EXPECT_NEAR(first[0], 2.06, 0.01);
    EXPECT_NEAR(first[1], 2.0, 1e-12);
    EXPECT_NEAR(first[2], 3.42, 0.01);
    std::vector<int> rejected;
    for (int i = 0; i < 9; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (std::hypot(c.x[u] - first[0], c.y[u] - first[1]) / first[2] > 1.1) {
            rejected.push_back(i);
        }
    }
    EXPECT_EQ(rejected, (std::vector<int>{3, 4, 5, 8}));

    // Thresholds of 3 keep all nine through the spread test; the second fit
    // on the five left gives the circle, rejects nothing and ends the passes.
    double result[3] = {kGuard, kGuard, kGuard};
    EXPECT_EQ(fit_opt(c, result, 3.0, 1.1, 5), 0);
    expect_circle(result, 1.0, 2.0, 3.0, 1e-14);
    EXPECT_EQ(fit_opt(c, result, 3.0, 1.1, 2), 0);
    expect_circle(result, 1.0, 2.0, 3.0, 1e-14);

    // One pass only: the first fit stands, although it rejected four points.
    EXPECT_EQ(fit_opt(c, result, 3.0, 1.1, 1), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_REL(result[k], first[static_cast<std::size_t>(k)], 1e-14) << k;
    }
}

TEST(OrvikFitCircleOpt, NoPassNoFit)
{
    Cloud c = nine_points();
    for (int maxIter : {0, -3}) {
        krevtest::AllocScope scope;
        double result[3] = {kGuard, kGuard, kGuard};
        EXPECT_EQ(fit_opt(c, result, 3.0, 1.1, maxIter), 0);
        EXPECT_EQ(result[0], kGuard);
        EXPECT_EQ(result[1], kGuard);
        EXPECT_EQ(result[2], kGuard);
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
}

TEST(OrvikFitCircleOpt, SpreadLimitsAreStrict)
{
    // The corners of a square: both means 0, both standard deviations 1, so
    // every coordinate lies exactly 1 deviation from its mean.
    Cloud c;
    c.x = {-1.0, 1.0, -1.0, 1.0};
    c.y = {-1.0, -1.0, 1.0, 1.0};
    double result[3] = {kGuard, kGuard, kGuard};
    EXPECT_EQ(fit_opt(c, result, 1.0, 1.1, 3), 0) << "a point exactly at the limit stays";
    expect_circle(result, 0.0, 0.0, std::sqrt(2.0), 1e-15);

    // Just inside the limit every point is rejected before any fit: nothing
    // to fit, result stays, and the passes end.
    double kept[3] = {kGuard, kGuard, kGuard};
    EXPECT_EQ(fit_opt(c, kept, 0.999, 1.1, 3), 0);
    EXPECT_EQ(kept[0], kGuard);
    EXPECT_EQ(kept[2], kGuard);

    // Spread thresholds of 0 reject every point off either mean.
    Cloud d = nine_points();
    EXPECT_EQ(fit_opt(d, kept, 0.0, 1.1, 3), 0);
    EXPECT_EQ(kept[0], kGuard);
}

TEST(OrvikFitCircleOpt, EveryPointRejectedKeepsThePreviousCircle)
{
    // aerr 0.5: every point lies about one radius from the centre, so the
    // first pass rejects them all; the second pass finds nothing to fit and
    // the first circle stands.
    Cloud c = eight_points();
    double result[3] = {kGuard, kGuard, kGuard};
    EXPECT_EQ(fit_opt(c, result, 3.0, 0.5, 5), 0);
    expect_circle(result, 1.0, 2.0, 3.0, 1e-14);
}

TEST(OrvikFitCircleOpt, PointsInsideTheCircleAreNeverRejected)
{
    // The eight points and the centre itself: the fit keeps the centre (1, 2)
    // and its radius becomes the root mean square distance, sqrt(8 * 9 / 9).
    // The ring lies 3 / sqrt(8) = 1.06 radii out and stays with aerr 1.1; the
    // centre point, a whole radius off the circle, is 0 radii from the centre
    // and stays too (a test of |distance - radius| / radius would drop it).
    Cloud c = eight_points();
    c.x.push_back(1.0);
    c.y.push_back(2.0);
    double result[3] = {kGuard, kGuard, kGuard};
    EXPECT_EQ(fit_opt(c, result, 10.0, 1.1, 5), 0);
    expect_circle(result, 1.0, 2.0, std::sqrt(8.0), 1e-14);
}

TEST(OrvikFitCircleOpt, NoPointsNothingMade)
{
    krevtest::AllocScope scope;
    double result[3] = {kGuard, kGuard, kGuard};
    EXPECT_EQ(Orvik_common_fit_circle_opt(nullptr, nullptr, 0, result, 3, 3, 1.1, 5), 1);
    EXPECT_EQ(Orvik_common_fit_circle_opt(nullptr, nullptr, -2, result, 3, 3, 1.1, 0), 1);
    EXPECT_EQ(result[0], kGuard);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(OrvikFitCircleOpt, EveryAllocationFailure)
{
    // Two passes: the three arrays of the routine, then per pass the fit's
    // matrix, right-hand side and the solver's arrays.
    Cloud c = nine_points();
    const long n = krevtest::for_each_alloc_failure([&](long k) {
        double result[3] = {kGuard, kGuard, kGuard};
        const int status = fit_opt(c, result, 3.0, 1.1, 5);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            expect_circle(result, 1.0, 2.0, 3.0, 1e-14);
        } else {
            expect_failed_untouched(status, result, k);
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "k = " << k;
    });
    EXPECT_GE(n, 3 + 2 * 3);
}

TEST(OrvikGenCircle, HasNoEffect)
{
    krevtest::AllocScope scope;
    Orvik_common_gen_circle(1.0, 2.0, 3.0);
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

/* ------------------------------------------------- index-axis polynomial fit */

TEST(OrvikPolyFit, LinesAndParabolasOverTheIndex)
{
    const double line[5] = {1, 3, 5, 7, 9};
    double coef[4] = {kGuard, kGuard, kGuard, kGuard};
    EXPECT_EQ(Orvik_common_poly_fit(line, 5, 1, coef), 0);
    EXPECT_REL(coef[0], 1.0, 1e-14);
    EXPECT_REL(coef[1], 2.0, 1e-15);
    EXPECT_EQ(coef[2], kGuard);

    const double squares[5] = {0, 1, 4, 9, 16};
    EXPECT_EQ(Orvik_common_poly_fit(squares, 5, 2, coef), 0);
    EXPECT_NEAR(coef[0], 0.0, 1e-13);
    EXPECT_NEAR(coef[1], 0.0, 1e-13);
    EXPECT_REL(coef[2], 1.0, 1e-14);
    EXPECT_EQ(coef[3], kGuard);

    // Order 4 through five samples: the square system passes through each.
    const double bumpy[5] = {2, -1, 4, 0, 3};
    double c5[5];
    EXPECT_EQ(Orvik_common_poly_fit(bumpy, 5, 4, c5), 0);
    for (int i = 0; i < 5; ++i) {
        const double x = i;
        const double v = c5[0] + x * (c5[1] + x * (c5[2] + x * (c5[3] + x * c5[4])));
        EXPECT_NEAR(v, bumpy[i], 1e-12) << i;
    }
}

// The refusals of the index-axis fit are one table, in test_bad_input.cpp
// (BadInputRfCommon.IndexAxisFitRefusals).

TEST(OrvikPolyFit, EveryAllocationFailure)
{
    const double data[6] = {2, 3, 5, 4, 6, 8};
    const long n = krevtest::for_each_alloc_failure([&](long k) {
        double coef[3] = {kGuard, kGuard, kGuard};
        const int status = Orvik_common_poly_fit(data, 6, 2, coef);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_NE(coef[2], kGuard);
        } else {
            expect_failed_untouched(status, coef, k);
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "k = " << k;
    });
    EXPECT_GE(n, 3) << "the axis, the design matrix and the solver's arrays";
}

/* ---------------------------------------------------- straight-line value */

// Least-squares line through (i, y[i]) in long double, evaluated at x.
double reference_line(const Vec &y, double x)
{
    const long double n = static_cast<long double>(y.size());
    long double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const long double xi = static_cast<long double>(i);
        sx += xi;
        sy += y[i];
        sxx += xi * xi;
        sxy += xi * y[i];
    }
    const long double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const long double icpt = (sy - slope * sx) / n;
    return static_cast<double>(icpt + slope * x);
}

TEST(OrvikLinearInterp, EverySampleWeighsInTheOneLine)
{
    const Vec zigzag{0, 1, 0, 1};
    const double v = Orvik_common_linear_interp(zigzag.data(), 4, 1.0);
    EXPECT_REL(v, 0.4, 1e-15) << "the line 0.2 + 0.2 x, not the sample 1";
    EXPECT_NE(v, 1.0);
    EXPECT_REL(Orvik_common_linear_interp(zigzag.data(), 4, 1.5), 0.5, 1e-15)
        << "not the mean of the neighbours either";

    const Vec odd{1, 3, 5, 7, 9};
    EXPECT_REL(Orvik_common_linear_interp(odd.data(), 5, 2.5), 6.0, 1e-15);
    EXPECT_REL(Orvik_common_linear_interp(odd.data(), 5, -1.0), -1.0, 1e-14) << "extrapolated";
    EXPECT_REL(Orvik_common_linear_interp(odd.data(), 5, 10.0), 21.0, 1e-15);

    const Vec noisy = krevtest::random_doubles(100, -1.0, 1.0, 31);
    for (double x : {0.0, 17.25, 49.5, 99.0, 150.0}) {
        EXPECT_NEAR(Orvik_common_linear_interp(noisy.data(), 100, x), reference_line(noisy, x),
                    1e-14) << x;
    }
}

TEST(OrvikLinearInterp, RefusalValues)
{
    krevtest::AllocScope scope;
    const double one[1] = {42.0};
    EXPECT_EQ(Orvik_common_linear_interp(one, 1, 0.0), 2.0) << "a line needs two points";
    const double many[3] = {5, 6, 7};
    EXPECT_EQ(Orvik_common_linear_interp(many, 0, 1.0), 1.0) << "no axis for no sample";
    EXPECT_EQ(Orvik_common_linear_interp(many, -2, 1.0), 1.0);
    EXPECT_EQ(Orvik_common_linear_interp(nullptr, 3, 1.0), 1.0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(OrvikLinearInterp, EveryAllocationFailure)
{
    const double data[4] = {0, 1, 0, 1};
    krevtest::for_each_alloc_failure([&](long k) {
        const double v = Orvik_common_linear_interp(data, 4, 1.0);
        if (k == 0) {
            EXPECT_REL(v, 0.4, 1e-15);
        } else if (k == 1) {
            EXPECT_EQ(v, 1.0) << "no index axis: the value for a missing array";
        } else {
            EXPECT_EQ(v, 3.0) << "k = " << k << ": the fit's arrays could not be made";
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "k = " << k;
    });
}

/* ---------------------------------------------------------------- derivative */

TEST(OrvikMeaDerivative, RampWritesItsSlopeOverTheWrittenRange)
{
    krevtest::AllocScope scope;
    Vec in(100);
    for (int t = 0; t < 100; ++t) {
        in[static_cast<std::size_t>(t)] = 2.0 * t;
    }
    Vec der(100, kGuard);
    EXPECT_EQ(Orvik_common_mea_derivative(in.data(), der.data(), 0.5, 100), 0);
    for (int n = 0; n < 100; ++n) {
        const double v = der[static_cast<std::size_t>(n)];
        if (n >= 15 && n <= 83) {
            EXPECT_REL(v, 4.0, 1e-13) << n;
        } else {
            EXPECT_EQ(v, kGuard) << n << " lies outside the written range";
        }
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0) << "the filter needs no memory";
}

TEST(OrvikMeaDerivative, WindowCentreIsHalfASampleAfterTheIndex)
{
    // For t^2 the least-squares slope over a symmetric window is the
    // derivative at its centre: 2 (n + 0.5).
    Vec in(64);
    for (int t = 0; t < 64; ++t) {
        in[static_cast<std::size_t>(t)] = static_cast<double>(t) * t;
    }
    Vec der(64, kGuard);
    EXPECT_EQ(Orvik_common_mea_derivative(in.data(), der.data(), 1.0, 64), 0);
    for (int n = 15; n <= 47; ++n) {
        EXPECT_REL(der[static_cast<std::size_t>(n)], 2.0 * n + 1.0, 1e-13) << n;
    }
    EXPECT_EQ(der[14], kGuard);
    EXPECT_EQ(der[48], kGuard);
}

TEST(OrvikMeaDerivative, RandomSeriesAgainstTheLeastSquaresSlope)
{
    const int n = 200;
    const Vec in = krevtest::random_doubles(n, -10.0, 10.0, 41);
    Vec copy = in;
    Vec der(n, kGuard);
    const double dt = 0.125;
    EXPECT_EQ(Orvik_common_mea_derivative(copy.data(), der.data(), dt, n), 0);
    for (int m = 15; m <= n - 17; ++m) {
        long double mean = 0;
        for (int j = m - 15; j <= m + 16; ++j) {
            mean += in[static_cast<std::size_t>(j)];
        }
        mean /= 32;
        long double num = 0, den = 0;
        for (int j = m - 15; j <= m + 16; ++j) {
            const long double off = j - (m + 0.5L);
            num += off * (in[static_cast<std::size_t>(j)] - mean);
            den += off * off;
        }
        EXPECT_NEAR(der[static_cast<std::size_t>(m)], static_cast<double>(num / den / dt), 1e-12)
            << m;
    }
    EXPECT_EQ(copy, in) << "the input is only read";
}

TEST(OrvikMeaDerivative, ConstantSeriesHasNoSlope)
{
    Vec in(40, 123.456);
    Vec der(40, kGuard);
    EXPECT_EQ(Orvik_common_mea_derivative(in.data(), der.data(), 1e-3, 40), 0);
    for (int n = 15; n <= 23; ++n) {
        EXPECT_NEAR(der[static_cast<std::size_t>(n)], 0.0, 1e-10) << n;
    }
}

// One table of every refusal: a null array first, whatever the count and the
// interval; then the count (none, negative, fewer samples than taps) before
// the interval; then an interval that is not positive (0, -0, negative, -inf,
// NaN). A refused call writes nothing, not past the ends either.
TEST(OrvikMeaDerivative, StatusesInTestOrder)
{
    Vec in(64);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = 2.0 * static_cast<double>(i);
    }
    struct Case {
        bool in, der;
        int pointNum;
        double dt;
        int status;
        const char *what;
    };
    std::vector<Case> cases = {
        {false, true, 40, 1.0, 1, "null input"},
        {true, false, 40, 1.0, 1, "null output"},
        {false, false, 0, -1.0, 1, "null first"},
        {true, true, 0, 1.0, 2, "no sample"},
        {true, true, 0, -1.0, 2, "count before dt"},
        {true, true, 31, 1.0, 2, "fewer samples than taps"},
        {true, true, 40, 0.0, 3, "dt 0"},
        {true, true, 40, -1.0, 3, "negative dt"},
    };
    for (int n : {64, 0, INT_MIN, INT_MAX}) {
        cases.push_back({false, true, n, 1.0, 1, "null input, any count"});
        cases.push_back({true, false, n, -1.0, 1, "null output, any count"});
    }
    for (int n : krevtest::kNonPositiveCounts) {
        cases.push_back({true, true, n, 1.0, 2, "empty count"});
        cases.push_back({true, true, n, -1.0, 2, "empty count before dt"});
    }
    for (double dt : {0.0, -0.0, -1.0, -krevtest::kInf, krevtest::kNaN}) {
        cases.push_back({true, true, 64, dt, 3, "dt not positive"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ": pointNum " << c.pointNum << ", dt "
                                        << c.dt);
        Guarded<double> der(64);
        EXPECT_EQ(Orvik_common_mea_derivative(c.in ? in.data() : nullptr,
                                              c.der ? der.data() : nullptr, c.dt, c.pointNum),
                  c.status);
        EXPECT_TRUE(der.untouched());
    }
    // 32 samples: exactly one output, at index 15.
    Vec der(40, kGuard);
    EXPECT_EQ(Orvik_common_mea_derivative(in.data(), der.data(), 1.0, 32), 0);
    EXPECT_NE(der[15], kGuard);
    EXPECT_EQ(der[14], kGuard);
    EXPECT_EQ(der[16], kGuard);
}

/* ---------------------------------------------------------------------- mean */

TEST(OrvikMeaAvg, ForwardsTheMean)
{
    const double data[4] = {1, 2, 3, 4};
    EXPECT_EQ(Orvik_common_mea_avg(data, 4), 2.5);
    EXPECT_TRUE(std::isnan(Orvik_common_mea_avg(data, 0)));
    EXPECT_SAME_BITS(Orvik_common_mea_avg(data, -1), -0.0);
}

} // namespace
