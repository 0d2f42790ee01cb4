// SPDX-License-Identifier: BSD-3-Clause
/*
 * The verdicts of KREV_checks.h: the reciprocal condition number of the
 * circle and cosine fits against closed forms and on the degenerate sets the
 * front ends must refuse, the robust circle fit with its kept points against
 * Orvik_common_fit_circle_opt bit for bit, and the averaging window for an
 * array of any length against the record's own averaging; then the refused
 * arguments of all three.
 */
#include "KREV_checks.h"

#include "KREV_defaults.h"
#include "MathLib_dataProcess_statistics.h"
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "Orvik_signalProcess.h"

#include "bad_input.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using krevtest::kGuard;
using krevtest::kInf;
using krevtest::kNaN;
using Vec = std::vector<double>;

constexpr double kPi = 3.141592653589793;
constexpr int kCircle = KREV_FIT_MODEL_CIRCLE;
constexpr int kCosine = KREV_FIT_MODEL_COSINE;

double rcond_of(const Vec &x, const Vec &y, int model)
{
    double r = kGuard;
    const int status = KREV_fit_conditioning(x.data(), y.empty() ? nullptr : y.data(),
                                             static_cast<int>(x.size()), model, &r);
    EXPECT_EQ(status, 0);
    return r;
}

// n points evenly over an arc of arc_deg degrees of a circle.
void arc(int n, double arc_deg, double cx, double cy, double radius, Vec &x, Vec &y)
{
    x.clear();
    y.clear();
    for (int i = 0; i < n; ++i) {
        const double t = arc_deg * i / (n - 1) * kPi / 180.0;
        x.push_back(cx + radius * std::cos(t));
        y.push_back(cy + radius * std::sin(t));
    }
}

// ---------------------------------------------------------------------------
// KREV_fit_conditioning

// Rows with mutually orthogonal columns: a regular polygon (a full circle's
// points) or a full phase scan gives columns of norms sqrt(n/2), sqrt(n/2),
// sqrt(n), so rcond = 1/sqrt(2) whatever n, centre, radius or start.
TEST(KrevChecksConditioning, OrthogonalDesignsGiveOneOverSqrtTwo)
{
    const double expected = 1.0 / std::sqrt(2.0);
    struct Case {
        int n;
        double cx, cy, radius, start_deg, tolerance;
    };
    // The tolerance follows the rounding of the data: a centre of c on a
    // radius r rounds the points by about c / r ulps.
    const Case cases[] = {
        {3, 0.0, 0.0, 1.0, 0.0, 1e-14},        {4, 0.0, 0.0, 1.0, 45.0, 1e-14},
        {5, 1e6, -3e6, 2.0, 10.0, 1e-10},      {12, 0.0, 0.0, 1e-150, 0.0, 1e-14},
        {12, 1e300, 1e300, 1e296, 0.0, 1e-11}, {36, 0.5, 0.25, 1e150, 3.0, 1e-14},
        {1000, 0.0, 0.0, 1.0, 0.0, 1e-13},
    };
    for (const Case &c : cases) {
        Vec x;
        Vec y;
        Vec pha;
        for (int i = 0; i < c.n; ++i) {
            const double deg = c.start_deg + 360.0 * i / c.n;
            x.push_back(c.cx + c.radius * std::cos(deg * kPi / 180.0));
            y.push_back(c.cy + c.radius * std::sin(deg * kPi / 180.0));
            pha.push_back(deg);
        }
        const std::string what = "n = " + std::to_string(c.n) + ", radius " + std::to_string(c.radius);
        EXPECT_REL(rcond_of(x, y, kCircle), expected, c.tolerance) << what;
        EXPECT_REL(rcond_of(pha, {}, kCosine), expected, 1e-13) << what;
    }
}

// x = [0, 1, 2, 3], y = [0, e, 0, 0]: the centred columns x', y' are
// orthogonal to the ones column, whose norm 2 is the largest singular value,
// and the 2 x 2 Gram matrix of [x', y'] / rms gives the smallest in closed
// form. The tolerance is what the conditioning of s_min allows: a rounding of
// the data of 2^-52 moves s_min by some 4e-16, relative 1e-8 at e = 1e-7.
TEST(KrevChecksConditioning, PointsNearALineMatchTheClosedForm)
{
    for (double e : {1e-1, 1e-3, 1e-7, 1e-10}) {
        const Vec x = {0.0, 1.0, 2.0, 3.0};
        const Vec y = {0.0, e, 0.0, 0.0};
        // x' = x - 1.5 (sum of squares 5), y' = y - e/4 (0.75 e^2), x'.y' = -e/2.
        const double rms2 = (5.0 + 0.75 * e * e) / 4.0;
        const double det = (5.0 * 0.75 * e * e - 0.25 * e * e) / (rms2 * rms2);
        // The eigenvalues of the 2 x 2 Gram matrix add up to 4.
        const double lmin = det / (2.0 + std::sqrt(4.0 - det));
        const double expected = std::sqrt(lmin) / 2.0;
        EXPECT_REL(rcond_of(x, y, kCircle), expected, 1e-15 / e + 1e-13) << "e = " << e;
    }
    // The set the tool once called collinear, with the figure it is known by.
    const double r = rcond_of({0.0, 1.0, 2.0, 3.0}, {0.0, 1e-7, 0.0, 0.0}, kCircle);
    EXPECT_NEAR(r, 3.7417e-8, 1e-12);
    EXPECT_FALSE(r >= KREV_CIRCLE_RCOND_MIN);
}

// The rms scaling keeps the geometry: moving, scaling and rotating the points
// leaves rcond unchanged to rounding.
TEST(KrevChecksConditioning, CircleIsInvariantUnderSimilarity)
{
    Vec x;
    Vec y;
    arc(12, 20.0, 0.0, 0.0, 1.0, x, y);
    const double base = rcond_of(x, y, kCircle);
    struct Move {
        double scale, angle_deg, dx, dy;
    };
    for (const Move &m : {Move{1e-120, 0.0, 0.0, 0.0}, Move{1e120, 33.0, 0.0, 0.0},
                          Move{1.0, 90.0, 1e4, -1e4}, Move{3.0, -150.0, -2.5, 7.0},
                          Move{1e305, 10.0, 0.0, 0.0}}) {
        Vec u;
        Vec v;
        const double c = std::cos(m.angle_deg * kPi / 180.0);
        const double s = std::sin(m.angle_deg * kPi / 180.0);
        for (size_t i = 0; i < x.size(); ++i) {
            u.push_back(m.scale * (c * x[i] - s * y[i]) + m.dx);
            v.push_back(m.scale * (s * x[i] + c * y[i]) + m.dy);
        }
        // A shift of 1e4 on an arc of size 1 costs some 1e4 ulps of the data.
        EXPECT_REL(rcond_of(u, v, kCircle), base, 1e-10) << "scale " << m.scale;
    }
}

// The thresholds refuse what their documentation says: 12 points over an
// arc of D degrees, rcond about 0.0024 D for the circle and 6.6e-6 D^2 for
// the cosine; an arc of 0.0003 degrees and a scan of 0.3 degrees are refused,
// 0.0005 and 0.5 degrees pass.
TEST(KrevChecksConditioning, ThresholdsRefuseShortArcsAndNarrowScans)
{
    struct Case {
        double arc_deg;
        double per_deg;  // rcond / D (circle) or rcond / D^2 (cosine)
        int model;
        bool passes;
    };
    const Case cases[] = {
        {0.0003, 0.0024, kCircle, false}, {0.0005, 0.0024, kCircle, true},
        {0.01, 0.0024, kCircle, true},    {1.0, 0.0024, kCircle, true},
        {0.3, 6.6e-6, kCosine, false},    {0.5, 6.6e-6, kCosine, true},
        {5.0, 6.6e-6, kCosine, true},
    };
    for (const Case &c : cases) {
        Vec x;
        Vec y;
        double r = 0.0;
        if (c.model == kCircle) {
            arc(12, c.arc_deg, 0.3, -0.2, 1.0, x, y);
            r = rcond_of(x, y, kCircle);
            EXPECT_REL(r, c.per_deg * c.arc_deg, 0.02) << c.arc_deg;
            EXPECT_EQ(r >= KREV_CIRCLE_RCOND_MIN, c.passes) << c.arc_deg;
        } else {
            for (int i = 0; i < 12; ++i) {
                x.push_back(17.0 + c.arc_deg * i / 11.0);
            }
            r = rcond_of(x, {}, kCosine);
            EXPECT_REL(r, c.per_deg * c.arc_deg * c.arc_deg, 0.02) << c.arc_deg;
            EXPECT_EQ(r >= KREV_COSINE_RCOND_MIN, c.passes) << c.arc_deg;
        }
    }
}

// Sets that determine no circle or no cosine: exactly 0 where a column is
// exactly zero or equal to another, else far below any threshold.
TEST(KrevChecksConditioning, DegenerateSetsAreRefused)
{
    struct Case {
        Vec x, y;
        int model;
        bool exact_zero;
        const char *what;
    };
    const std::vector<Case> cases = {
        {{2.0, 2.0, 2.0, 2.0}, {5.0, 5.0, 5.0, 5.0}, kCircle, true, "one point four times"},
        {{0.0, 1.0, 2.0, 3.0}, {4.0, 4.0, 4.0, 4.0}, kCircle, true, "a horizontal line"},
        {{-1.0, -1.0, -1.0}, {0.0, 1e-300, 1e300}, kCircle, true, "a vertical line"},
        {{0.0, 1.0, 2.0, 3.0, 4.0}, {1.0, 3.0, 5.0, 7.0, 9.0}, kCircle, false, "y = 2x + 1"},
        {{0.1, 0.2, 0.3}, {0.3, 0.6, 0.9}, kCircle, false, "y = 3x, rounded"},
        {{1.0, 1.0, 1.0 + 1e-13}, {1.0, 1.0, 1.0}, kCircle, false, "two equal points"},
        {{0.0, -1e-20, 90.0}, {}, kCosine, false, "phases 0, -1e-20, 90"},
        {{0.0, 1e-13, 2e-13}, {}, kCosine, false, "phases 0, 1e-13, 2e-13"},
        {{10.0, 370.0, 730.0, -350.0}, {}, kCosine, false, "one phase modulo 360"},
        {{0.0, 90.0, 360.0, -270.0}, {}, kCosine, false, "two phases modulo 360"},
        {{45.0, 45.0, 45.0}, {}, kCosine, true, "one phase three times"},
        {{1e-150, -1e-150, 0.0, 2e-150}, {}, kCosine, false, "phases 1e-150 apart"},
    };
    for (const Case &c : cases) {
        const double r = rcond_of(c.x, c.y, c.model);
        const double threshold = c.model == kCircle ? KREV_CIRCLE_RCOND_MIN : KREV_COSINE_RCOND_MIN;
        EXPECT_FALSE(r >= threshold) << c.what << ": rcond " << r;
        EXPECT_GE(r, 0.0) << c.what;
        if (c.exact_zero) {
            EXPECT_EQ(r, 0.0) << c.what;
        } else {
            EXPECT_LT(r, 1e-12) << c.what;
        }
    }
}

// Subnormal coordinates: the square of the points (+-3e-310, 0), (0,
// +-3e-310) keeps its rcond of 1/sqrt(2) to the precision subnormals hold.
TEST(KrevChecksConditioning, SubnormalCoordinates)
{
    const Vec x = {3e-310, 0.0, -3e-310, 0.0};
    const Vec y = {0.0, 3e-310, 0.0, -3e-310};
    EXPECT_REL(rcond_of(x, y, kCircle), 1.0 / std::sqrt(2.0), 1e-10);
}

// The cosine does not read y, which may be null or hold anything.
TEST(KrevChecksConditioning, CosineIgnoresY)
{
    const Vec pha = {0.0, 50.0, 100.0, 170.0};
    const Vec junk = {kNaN, kInf, -kInf, kNaN};
    double a = kGuard;
    double b = kGuard;
    ASSERT_EQ(KREV_fit_conditioning(pha.data(), nullptr, 4, kCosine, &a), 0);
    ASSERT_EQ(KREV_fit_conditioning(pha.data(), junk.data(), 4, kCosine, &b), 0);
    EXPECT_SAME_BITS(a, b);
    EXPECT_GT(a, 0.1);
}

TEST(KrevChecksConditioning, RefusalsInTheirOrder)
{
    const Vec good = {0.0, 1.0, 0.0, -1.0};
    const Vec other = {1.0, 0.0, -1.0, 0.0};
    struct Case {
        bool x, y, out;
        int n, model;
        int status;
        const char *what;
    };
    const Case cases[] = {
        {false, true, true, 4, kCircle, 1, "x null"},
        {false, true, true, 0, 7, 1, "x null before the count and the model"},
        {true, true, false, 4, kCosine, 1, "rcond null"},
        {true, false, true, 4, kCircle, 1, "y null for the circle"},
        {true, false, true, 2, kCircle, 1, "y null before the count"},
        {true, false, true, 4, 2, 2, "y null for an unknown model"},
        {true, true, true, 2, kCircle, 2, "two points"},
        {true, true, true, 0, kCosine, 2, "no point"},
        {true, true, true, -1, kCosine, 2, "count -1"},
        {true, true, true, INT_MIN, kCircle, 2, "count INT_MIN"},
        {true, true, true, 4, -1, 2, "model -1"},
        {true, true, true, 4, 2, 2, "model 2"},
        {true, true, true, 4, INT_MAX, 2, "model INT_MAX"},
    };
    for (const Case &c : cases) {
        double r = kGuard;
        EXPECT_EQ(KREV_fit_conditioning(c.x ? good.data() : nullptr, c.y ? other.data() : nullptr,
                                        c.n, c.model, c.out ? &r : nullptr),
                  c.status)
            << c.what;
        EXPECT_EQ(r, kGuard) << c.what << ": rcond written";
    }
    // A phase whose radians overflow is refused like a non-finite one.
    for (double huge : {DBL_MAX, -1e308}) {
        const Vec pha = {0.0, huge, 90.0};
        double r = kGuard;
        EXPECT_EQ(KREV_fit_conditioning(pha.data(), nullptr, 3, kCosine, &r), 3) << huge;
        EXPECT_EQ(r, 0.0);
    }
    // A non-finite coordinate that is read: status 3 and rcond 0, never a NaN.
    for (double bad : krevtest::kNonFinite) {
        for (int at = 0; at < 4; ++at) {
            Vec x = good;
            Vec y = other;
            x[at] = bad;
            double r = kGuard;
            EXPECT_EQ(KREV_fit_conditioning(x.data(), other.data(), 4, kCircle, &r), 3);
            EXPECT_EQ(r, 0.0);
            r = kGuard;
            EXPECT_EQ(KREV_fit_conditioning(x.data(), nullptr, 4, kCosine, &r), 3);
            EXPECT_EQ(r, 0.0);
            y[at] = bad;
            r = kGuard;
            EXPECT_EQ(KREV_fit_conditioning(good.data(), y.data(), 4, kCircle, &r), 3);
            EXPECT_EQ(r, 0.0);
        }
    }
}

// ---------------------------------------------------------------------------
// KREV_fit_circle_opt_kept

struct Cloud {
    Vec x, y;
};

// Sixteen points on the circle of centre (1, 2), radius 3, and two outliers
// (points 3 and 17), 1.67 and 1.44 radii from the centre.
Cloud circle_with_outliers()
{
    Cloud c;
    for (int k = 0; k < 16; ++k) {
        c.x.push_back(1.0 + 3.0 * std::cos((22.5 * k + 10.0) * kPi / 180.0));
        c.y.push_back(2.0 + 3.0 * std::sin((22.5 * k + 10.0) * kPi / 180.0));
    }
    c.x.insert(c.x.begin() + 3, 6.0);
    c.y.insert(c.y.begin() + 3, 2.5);
    c.x.push_back(-3.2);
    c.y.push_back(3.0);
    return c;
}

Cloud line_of(int n)
{
    Cloud c;
    for (int i = 0; i < n; ++i) {
        c.x.push_back(0.5 * i - 1.0);
        c.y.push_back(2.0 * (0.5 * i - 1.0) + 3.0);
    }
    return c;
}

struct OptCase {
    Cloud cloud;
    double xerr, yerr, aerr;
    int max_iteration;
    const char *what;
};

std::vector<OptCase> opt_cases()
{
    return {
        {circle_with_outliers(), 3.0, 3.0, 1.1, 10, "two outliers"},
        {circle_with_outliers(), 3.0, 3.0, 1.1, 1, "one pass"},
        {circle_with_outliers(), 3.0, 3.0, 1.1, 0, "no pass"},
        {circle_with_outliers(), 3.0, 3.0, 1.1, -5, "negative passes"},
        {circle_with_outliers(), 1.0, 1.0, 1.1, 10, "tight spread test"},
        {circle_with_outliers(), 3.0, 3.0, 0.5, 10, "aerr rejects all"},
        {circle_with_outliers(), 0.0, 0.0, 1.1, 10, "xerr 0 rejects all"},
        {circle_with_outliers(), 0.0, 3.0, 1.1, 10, "xerr 0 alone"},
        {circle_with_outliers(), kNaN, 3.0, 1.1, 10, "NaN threshold"},
        {line_of(6), 3.0, 3.0, 1.1, 10, "collinear"},
        {line_of(1), 3.0, 3.0, 1.1, 10, "one point"},
    };
}

// Same status, same result bits, same reads as Orvik_common_fit_circle_opt.
TEST(KrevChecksCircleOptKept, SameCircleAsTheRobustFitBitForBit)
{
    for (const OptCase &c : opt_cases()) {
        Cloud a = c.cloud;
        Cloud b = c.cloud;
        const int n = static_cast<int>(a.x.size());
        double ra[3] = {-1.5, -2.5, -3.5};
        double rb[3] = {-1.5, -2.5, -3.5};
        // kept[1 .. n]; kept[0] and kept[n + 1] are guards.
        std::vector<unsigned char> keptBuf(static_cast<size_t>(n) + 2, 7);
        unsigned char *kept = keptBuf.data() + 1;
        int keptNum = -7;
        const int sa = Orvik_common_fit_circle_opt(a.x.data(), a.y.data(), n, ra, c.xerr, c.yerr,
                                                   c.aerr, c.max_iteration);
        const int sb = KREV_fit_circle_opt_kept(b.x.data(), b.y.data(), n, rb, c.xerr, c.yerr,
                                                c.aerr, c.max_iteration, kept, &keptNum);
        EXPECT_EQ(sa, sb) << c.what;
        EXPECT_EQ(std::memcmp(ra, rb, sizeof ra), 0) << c.what;
        EXPECT_EQ(keptBuf.front(), 7) << c.what;
        EXPECT_EQ(keptBuf.back(), 7) << c.what;
        ASSERT_EQ(sb, 0) << c.what;
        int count = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(kept[i] <= 1) << c.what;
            count += kept[i];
        }
        EXPECT_EQ(keptNum, count) << c.what;
        // With kept and keptNum null: the same circle again.
        double rc[3] = {-1.5, -2.5, -3.5};
        Cloud d = c.cloud;
        EXPECT_EQ(KREV_fit_circle_opt_kept(d.x.data(), d.y.data(), n, rc, c.xerr, c.yerr, c.aerr,
                                           c.max_iteration, nullptr, nullptr),
                  0);
        EXPECT_EQ(std::memcmp(ra, rc, sizeof ra), 0) << c.what;
    }
}

TEST(KrevChecksCircleOptKept, KeptPointsOfTheLastPass)
{
    struct Case {
        double xerr, aerr;
        int max_iteration;
        std::vector<unsigned char> kept;
        bool written;
        const char *what;
    };
    const Case cases[] = {
        // The outliers (points 3 and 17) go; the sixteen on the circle stay.
        {3.0, 1.1, 10, {1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, true,
         "passes to the end"},
        // No pass: what the spread test kept (everything at 3 deviations).
        {3.0, 1.1, 0, std::vector<unsigned char>(18, 1), false, "no pass"},
        // xerr 0: no point is at the mean exactly, all are rejected before
        // any fit; result stays as it was.
        {0.0, 1.1, 10, std::vector<unsigned char>(18, 0), false, "xerr 0"},
    };
    for (const Case &c : cases) {
        Cloud p = circle_with_outliers();
        double result[3] = {-1.5, -2.5, -3.5};
        std::vector<unsigned char> kept(18, 9);
        int keptNum = -1;
        ASSERT_EQ(KREV_fit_circle_opt_kept(p.x.data(), p.y.data(), 18, result, c.xerr, 3.0, c.aerr,
                                           c.max_iteration, kept.data(), &keptNum),
                  0)
            << c.what;
        EXPECT_EQ(kept, c.kept) << c.what;
        int count = 0;
        for (unsigned char k : c.kept) {
            count += k;
        }
        EXPECT_EQ(keptNum, count) << c.what;
        if (c.written) {
            EXPECT_NEAR(result[0], 1.0, 1e-12) << c.what;
            EXPECT_NEAR(result[1], 2.0, 1e-12) << c.what;
            EXPECT_NEAR(result[2], 3.0, 1e-12) << c.what;
        } else {
            EXPECT_EQ(result[0], -1.5) << c.what << ": result written";
            EXPECT_EQ(result[1], -2.5) << c.what;
            EXPECT_EQ(result[2], -3.5) << c.what;
        }
    }
}

// Collinear points: the robust fit makes a circle of enormous radius and
// reports 0, as it is specified to; the verdict on the kept points refuses it.
TEST(KrevChecksCircleOptKept, CollinearPointsAreRefusedByTheirConditioning)
{
    Cloud p = line_of(6);
    double result[3] = {0.0, 0.0, 0.0};
    std::vector<unsigned char> kept(6, 9);
    int keptNum = -1;
    ASSERT_EQ(KREV_fit_circle_opt_kept(p.x.data(), p.y.data(), 6, result, 3.0, 3.0, 1.1, 10,
                                       kept.data(), &keptNum),
              0);
    ASSERT_GE(keptNum, 3);
    Vec kx;
    Vec ky;
    for (int i = 0; i < 6; ++i) {
        if (kept[static_cast<size_t>(i)] != 0) {
            kx.push_back(p.x[static_cast<size_t>(i)]);
            ky.push_back(p.y[static_cast<size_t>(i)]);
        }
    }
    EXPECT_FALSE(rcond_of(kx, ky, kCircle) >= KREV_CIRCLE_RCOND_MIN);
}

TEST(KrevChecksCircleOptKept, NoPointWritesNothing)
{
    for (int n : krevtest::kNonPositiveCounts) {
        double x[1] = {1.0};
        double y[1] = {2.0};
        double result[3] = {-1.5, -2.5, -3.5};
        unsigned char kept[1] = {9};
        int keptNum = -7;
        EXPECT_EQ(KREV_fit_circle_opt_kept(x, y, n, result, 3.0, 3.0, 1.1, 10, kept, &keptNum), 1);
        EXPECT_EQ(kept[0], 9);
        EXPECT_EQ(keptNum, -7);
        EXPECT_EQ(result[0], -1.5);
        EXPECT_EQ(result[2], -3.5);
    }
}

// ---------------------------------------------------------------------------
// KREV_RFWaveformWindow

struct RecordDeleter {
    void operator()(ORVIK_struc_RFWaveform *p) const { delete p; }
};
using Record = std::unique_ptr<ORVIK_struc_RFWaveform, RecordDeleter>;

Record make_record(double freq, double delay, double start_ns, double time_ns)
{
    Record r(new ORVIK_struc_RFWaveform());
    EXPECT_EQ(ORVIK_initRFWaveform(r.get(), ORVIK_WF_POINT_NUM_MAX), 0);
    r->sampleFreq_MHz = freq;
    r->sampleDelay_ns = delay;
    r->avgStartTime_ns = start_ns;
    r->avgTime_ns = time_ns;
    return r;
}

TEST(KrevChecksWindow, StartLengthAndTheCut)
{
    struct Case {
        double freq, delay, start_ns, time_ns;
        int pointNum;
        int start, length;
        const char *what;
    };
    const Case cases[] = {
        {100.0, 0.0, 100.0, 200.0, 1000, 10, 20, "inside"},
        {100.0, 50.0, 100.0, 200.0, 1000, 5, 20, "after the delay"},
        {100.0, 0.0, 109.9, 209.9, 1000, 10, 20, "truncated toward zero"},
        {100.0, 0.0, 9800.0, 200.0, 1000, 980, 20, "ends at the last sample: whole"},
        {100.0, 0.0, 9800.0, 210.0, 1000, 980, 19, "one past the end: cut one short"},
        {100.0, 0.0, 9800.0, 1e6, 1000, 980, 19, "far past the end"},
        {100.0, 0.0, 9990.0, 10.0, 1000, 999, 1, "the last sample alone"},
        {100.0, 0.0, 9990.0, 20.0, 1000, 999, 0, "from the last sample on: empty"},
        {100.0, 0.0, 2e4, 100.0, 1000, 2000, 0, "beyond the array: empty"},
        {100.0, 0.0, 100.0, 5.0, 1000, 10, 0, "shorter than a sample"},
        {100.0, 0.0, 100.0, -200.0, 1000, 10, 0, "negative length"},
        {100.0, 0.0, 0.0, 30.0, 3, 0, 3, "a whole array of 3"},
        {100.0, 0.0, 0.0, 40.0, 3, 0, 2, "an array of 3 overrun"},
        {100.0, 0.0, 0.0, 1.0e7, 1, 0, 0, "one sample overrun"},
        {250.0, 0.0, 0.0, 262144.0, 65536, 0, 65536, "the record's arrays whole"},
        {250.0, 0.0, 0.0, 262148.0, 65536, 0, 65535, "the record's arrays overrun"},
        {1000.0, 0.0, 0.0, 2147483647.0, INT_MAX, 0, INT_MAX, "the largest window whole"},
        {1000.0, 0.0, 1.0, 2147483647.0, INT_MAX, 1, INT_MAX - 2, "the largest window cut"},
    };
    for (const Case &c : cases) {
        Record r = make_record(c.freq, c.delay, c.start_ns, c.time_ns);
        int start = -99;
        int length = -99;
        ASSERT_EQ(KREV_RFWaveformWindow(r.get(), c.pointNum, &start, &length), 0) << c.what;
        EXPECT_EQ(start, c.start) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
    }
}

// For the record's own arrays the window is the one ORVIK_RFWaveformAvg
// averages: its means equal MATHLIB_avg_short over [start, start + length).
TEST(KrevChecksWindow, IsTheWindowTheRecordAverages)
{
    struct Setting {
        double freq, delay, start_ns, time_ns;
    };
    const Setting settings[] = {
        {250.0, 0.0, 400.0, 800.0},        {250.0, 120.0, 400.0, 801.3},
        {100.0, 0.0, 655000.0, 10000.0},   {100.0, 0.0, 655340.0, 10.0},
        {250.0, 0.0, 0.0, 262144.0},       {250.0, 0.0, 4.0, 262144.0},
        {117.3, -31.0, 12345.6, 7890.1},
    };
    for (const Setting &s : settings) {
        Record r = make_record(s.freq, s.delay, s.start_ns, s.time_ns);
        for (int i = 0; i < ORVIK_WF_POINT_NUM_MAX; ++i) {
            r->wfI[i] = static_cast<int16_t>((i * 37) % 2001 - 1000);
            r->wfQ[i] = static_cast<int16_t>((i * 11) % 999);
        }
        ASSERT_EQ(ORVIK_RFWaveformAvg(r.get()), 0);
        int start = -1;
        int length = -1;
        ASSERT_EQ(KREV_RFWaveformWindow(r.get(), ORVIK_WF_POINT_NUM_MAX, &start, &length), 0);
        const double meanI = length > 0 ? MATHLIB_avg_short(r->wfI + start, length) : 0.0;
        const double meanQ = length > 0 ? MATHLIB_avg_short(r->wfQ + start, length) : 0.0;
        EXPECT_EQ(r->avgDataI, meanI) << s.start_ns << " " << s.time_ns;
        EXPECT_EQ(r->avgDataQ, meanQ) << s.start_ns << " " << s.time_ns;
    }
}

TEST(KrevChecksWindow, RefusalsWriteNothing)
{
    struct Case {
        bool rec, start, length;
        int pointNum;
        double freq, delay, start_ns, time_ns;
        const char *what;
    };
    std::vector<Case> cases = {
        {false, true, true, 100, 100.0, 0.0, 0.0, 10.0, "record null"},
        {true, false, true, 100, 100.0, 0.0, 0.0, 10.0, "start null"},
        {true, true, false, 100, 100.0, 0.0, 0.0, 10.0, "length null"},
        {true, true, true, 100, 100.0, 0.0, -10.0, 10.0, "start before sample 0"},
        {true, true, true, 100, 100.0, 10.0, 0.0, 10.0, "delay after the start"},
        {true, true, true, 100, 100.0, 0.0, 2.2e10, 10.0, "start beyond 32 bits"},
        {true, true, true, 100, 100.0, 0.0, 0.0, 2.2e10, "length beyond 32 bits"},
        {true, true, true, 100, 100.0, 0.0, 0.0, -2.2e10, "length below 32 bits"},
    };
    for (int n : krevtest::kNonPositiveCounts) {
        cases.push_back({true, true, true, n, 100.0, 0.0, 0.0, 10.0, "pointNum"});
    }
    for (double bad : krevtest::kNonFinite) {
        cases.push_back({true, true, true, 100, bad, 0.0, 0.0, 10.0, "sampleFreq_MHz"});
        cases.push_back({true, true, true, 100, 100.0, bad, 0.0, 10.0, "sampleDelay_ns"});
        cases.push_back({true, true, true, 100, 100.0, 0.0, bad, 10.0, "avgStartTime_ns"});
        cases.push_back({true, true, true, 100, 100.0, 0.0, 0.0, bad, "avgTime_ns"});
    }
    for (const Case &c : cases) {
        Record r = make_record(c.freq, c.delay, c.start_ns, c.time_ns);
        int start = -99;
        int length = -98;
        EXPECT_EQ(KREV_RFWaveformWindow(c.rec ? r.get() : nullptr, c.pointNum,
                                        c.start ? &start : nullptr, c.length ? &length : nullptr),
                  -1)
            << c.what;
        EXPECT_EQ(start, -99) << c.what;
        EXPECT_EQ(length, -98) << c.what;
    }
}

// ---------------------------------------------------------------------------
// KREV_defaults.h

// One calibration step with the recommended scales cancels the fitted offset
// and corrects the whole phase imbalance: calibrating again from the
// corrected points finds no offset and no imbalance left.
TEST(KrevDefaults, CalibrationScalesCancelTheOffset)
{
    EXPECT_EQ(KREV_CALIB_OFFSET_SCALE_DEFAULT, -1.0);
    EXPECT_EQ(KREV_CALIB_PHA_IMBALANCE_SCALE_DEFAULT, 1.0);
    ORVIK_struc_calibIQMod rec{};
    rec.pno = 3;
    rec.corr_a11_old = 1.0;
    rec.corr_a22_old = 1.0;
    rec.phaImbalanceScale = KREV_CALIB_PHA_IMBALANCE_SCALE_DEFAULT;
    rec.offsetScale = KREV_CALIB_OFFSET_SCALE_DEFAULT;
    // Measured = sent + (0.25, -0.5): a pure offset.
    const double sentI[3] = {1.0, -1.0, 0.0};
    const double sentQ[3] = {0.0, 0.5, -1.0};
    for (int i = 0; i < 3; ++i) {
        rec.dataIn_I[i] = sentI[i];
        rec.dataIn_Q[i] = sentQ[i];
        rec.dataOut_I[i] = sentI[i] + 0.25;
        rec.dataOut_Q[i] = sentQ[i] - 0.5;
    }
    ASSERT_EQ(ORVIK_appl_calibIQMod(&rec), 0);
    EXPECT_NEAR(rec.int_offset_I, 0.25, 1e-14);
    EXPECT_NEAR(rec.offset_I, -0.25, 1e-14);
    EXPECT_NEAR(rec.offset_Q, 0.5, 1e-14);
}

} // namespace
