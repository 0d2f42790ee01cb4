/*
 * KREV_fitting: Hyper and geometric circle fits, the QR polynomial fit and
 * the quality figures of an IQ modulator calibration.
 */
#include "KREV_fitting.h"

#include "MATH_polynomial.h"

#include "alloc_fail.h"
#include "test_util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef KREVLIN_REFDATA_DIR
#error "KREVLIN_REFDATA_DIR must name the folder of the reference data"
#endif

namespace {

using krevtest::kGuard;
using Vec = std::vector<double>;

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double rad(double deg)
{
    return deg * kPi / 180.0;
}

// x and y must have the same length, since n() reads the size of x alone. The type stays an
// aggregate so that degenerate_clouds() can write its clouds as nested brace lists.
struct Cloud {
    Vec x, y;
    int n() const { return static_cast<int>(x.size()); }
};

// n points equally spaced over an arc of spanDeg degrees starting at
// startDeg (a full circle has no repeated end point), with Gaussian noise of
// sigma in each coordinate.
Cloud arc(double cx, double cy, double r, double startDeg, double spanDeg, int n,
          double sigma = 0.0, std::uint32_t seed = 1)
{
    // The generator is seeded afresh on each call, so equal arguments give the same cloud. A
    // caller that wants independent noise from call to call must pass different seeds or add the
    // noise itself.
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    Cloud c;
    // A full circle divides the span by n, an open arc by n - 1. Eight points over 360 degrees
    // step by 45 and stop at 315, so the start is not repeated; 20 points over 180 degrees step by
    // 180 / 19 and include both ends. An open arc therefore needs n of at least 2, or the division
    // is 0 / 0.
    const bool full = spanDeg >= 360.0;
    for (int i = 0; i < n; ++i) {
        const double t = rad(startDeg + spanDeg * i / (full ? n : n - 1));
        // Both normal values are drawn even when sigma is 0, x before y, so changing sigma
        // rescales the same noise pattern instead of producing a different one.
        c.x.push_back(cx + r * std::cos(t) + sigma * noise(gen));
        c.y.push_back(cy + r * std::sin(t) + sigma * noise(gen));
    }
    return c;
}

// Sum of the squared orthogonal distances of the points from a circle, the quantity the geometric
// fit minimises. It is accumulated in long double and rounded once at the end, so that comparing
// two nearly equal circles is not decided by the rounding of the sum.
double rss_of(const Cloud &c, double cx, double cy, double r)
{
    long double s = 0.0L;
    for (int i = 0; i < c.n(); ++i) {
        const long double d = std::hypot(static_cast<long double>(c.x[i]) - cx,
                                          static_cast<long double>(c.y[i]) - cy) - r;
        s += d * d;
    }
    return static_cast<double>(s);
}

/* ------------------------------------------------------- exact circles */

struct ExactCase {
    // start and span are in degrees and go straight to arc(); a span of 360 selects its closed
    // spacing.
    double cx, cy, r, start, span;
    int n;
    double tol; // relative to the radius; grows as the arc shortens
    const char *what;
};

// The tolerances follow the conditioning of each case. In the row centred at (1e6, -2e6) the
// coordinates are themselves rounded to about 2e-10, against a radius of 0.25, so 1e-8 relative
// (2.5e-9 absolute) replaces the 4e-15 of the other full circles. Shorter arcs determine the
// centre less well, hence the growth from 1e-14 at 180 degrees to 2e-11 at 10 degrees.
const ExactCase kExact[] = {
    {1.0, 2.0, 3.0, 0.0, 360.0, 8, 4e-15, "eight points, the worked circle"},
    {0.0, 0.0, 1.0, 10.0, 360.0, 3, 4e-15, "three points: through all of them"},
    {-0.4, 0.3, 0.5, 0.0, 360.0, 360, 4e-15, "I/Q circle of 360 points"},
    {1e6, -2e6, 0.25, 17.0, 360.0, 20, 1e-8, "far from the origin: centred moments"},
    {3e-5, 1e-5, 2e-5, 0.0, 360.0, 24, 4e-15, "tiny"},
    {4e7, 1e7, 6e7, 0.0, 360.0, 24, 4e-15, "huge"},
    {2.0, -1.0, 4.0, 30.0, 180.0, 20, 1e-14, "half circle"},
    {2.0, -1.0, 4.0, -60.0, 90.0, 20, 4e-14, "quarter circle"},
    {2.0, -1.0, 4.0, 200.0, 45.0, 20, 4e-13, "eighth of a circle"},
    {0.0, 0.0, 1.0, 0.0, 10.0, 12, 2e-11, "arc of 10 degrees"},
};

// The centre is judged against the radius and not against its own size, so a centre coordinate of
// 0 still has a usable tolerance. For the radius 6e7 and 4e-15 the bound is 2.4e-7 on all three
// values.
void expect_circle(const double *got, const ExactCase &c)
{
    const double tol = c.tol * c.r;
    EXPECT_NEAR(got[0], c.cx, tol) << c.what;
    EXPECT_NEAR(got[1], c.cy, tol) << c.what;
    EXPECT_NEAR(got[2], c.r, tol) << c.what;
}

// The result array has one slot more than the three values the fit returns; the guard left in
// result[3] shows that nothing was written past the radius.
TEST(KrevFitCircleHyper, ExactCirclesAndArcs)
{
    for (const ExactCase &c : kExact) {
        const Cloud p = arc(c.cx, c.cy, c.r, c.start, c.span, c.n);
        double result[4] = {kGuard, kGuard, kGuard, kGuard};
        ASSERT_EQ(KREV_fit_circle_hyper(p.x.data(), p.y.data(), p.n(), result), 0) << c.what;
        expect_circle(result, c);
        EXPECT_EQ(result[3], kGuard) << c.what;
    }
}

TEST(KrevFitCircleGeometric, ExactCirclesAndArcs)
{
    for (const ExactCase &c : kExact) {
        const Cloud p = arc(c.cx, c.cy, c.r, c.start, c.span, c.n);
        double result[4] = {kGuard, kGuard, kGuard, kGuard};
        // No iteration count can be -7, so the bounds below also prove that the count was written.
        // At least one iteration is expected even though the start is already the solution,
        // because convergence is found out by taking a step.
        int iterations = -7;
        ASSERT_EQ(KREV_fit_circle_geometric(p.x.data(), p.y.data(), p.n(), result, 50, 1e-12,
                                            nullptr, &iterations), 0) << c.what;
        expect_circle(result, c);
        EXPECT_EQ(result[3], kGuard) << c.what;
        EXPECT_GE(iterations, 1) << c.what;
        EXPECT_LE(iterations, 3) << c.what << ": the Hyper start is already the circle";
    }
}

/* ---------------------------------------------- Hyper against its definition */

// 4 x 4 determinant by cofactor expansion, in long double.
long double det4(const long double m[4][4])
{
    // Expansion along row 0: for each column c the 3 x 3 minor is built from rows 1 to 3 without
    // that column, and the terms are added with the signs + - + -.
    long double d = 0.0L;
    for (int c = 0; c < 4; ++c) {
        long double sub[3][3];
        for (int i = 1; i < 4; ++i) {
            // k advances only when a column is copied, which closes the gap left by column c: for
            // c = 1 the columns 0, 2, 3 land in 0, 1, 2.
            for (int j = 0, k = 0; j < 4; ++j) {
                if (j != c) {
                    sub[i - 1][k++] = m[i][j];
                }
            }
        }
        const long double d3 = sub[0][0] * (sub[1][1] * sub[2][2] - sub[1][2] * sub[2][1]) -
                               sub[0][1] * (sub[1][0] * sub[2][2] - sub[1][2] * sub[2][0]) +
                               sub[0][2] * (sub[1][0] * sub[2][1] - sub[1][1] * sub[2][0]);
        d += ((c % 2) ? -1.0L : 1.0L) * m[0][c] * d3;
    }
    return d;
}

TEST(KrevFitCircleHyper, GeneralisedEigenvectorOfTheSmallestRoot)
{
    // The Hyper circle a = (A, B, C, D) of A (x^2 + y^2) + B x + C y + D = 0
    // solves M a = eta H a with M the moment matrix of (z, x, y, 1) and
    // H = [[8 zbar, 4 xbar, 4 ybar, 2], [4 xbar, 1, 0, 0], [4 ybar, 0, 1, 0],
    // [2, 0, 0, 0]] (uncentred), for the smallest non-negative eta: checked
    // in long double on noisy arcs, with no sign change of det(M - t H) on
    // [0, eta).
    struct Case {
        // span is in degrees; sigma is relative to the radius and is multiplied by 1.3 when the
        // cloud is made.
        double span, sigma;
        int n;
    } cases[] = {{360.0, 0.05, 40}, {180.0, 0.05, 30}, {90.0, 0.02, 20}, {45.0, 0.01, 20}};
    for (const Case &k : cases) {
        // The noise in coordinate units is 1.3 sigma, so its variance is 1.69 sigma^2. That is
        // where the 1.69 in the bound on eta comes from: for sigma = 0.05 the root must stay below
        // 4 x 0.0025 x 1.69 = 0.0169.
        const Cloud p = arc(0.7, -0.2, 1.3, 40.0, k.span, k.n, k.sigma * 1.3, 5);
        double res[3];
        ASSERT_EQ(KREV_fit_circle_hyper(p.x.data(), p.y.data(), p.n(), res), 0) << k.span;
        // Each product is divided by n as it is added, so M holds means and matches the means xb,
        // yb and zb that make up H.
        long double M[4][4] = {};
        long double xb = 0.0L, yb = 0.0L, zb = 0.0L;
        for (int i = 0; i < p.n(); ++i) {
            const long double x = p.x[i], y = p.y[i];
            const long double v[4] = {x * x + y * y, x, y, 1.0L};
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    M[r][c] += v[r] * v[c] / p.n();
                }
            }
            xb += x / p.n();
            yb += y / p.n();
            zb += (x * x + y * y) / p.n();
        }
        const long double H[4][4] = {{8.0L * zb, 4.0L * xb, 4.0L * yb, 2.0L},
                                     {4.0L * xb, 1.0L, 0.0L, 0.0L},
                                     {4.0L * yb, 0.0L, 1.0L, 0.0L},
                                     {2.0L, 0.0L, 0.0L, 0.0L}};
        // The circle rewritten with A = 1: expanding (x - cx)^2 + (y - cy)^2 = r^2 gives B = -2
        // cx, C = -2 cy and D = cx^2 + cy^2 - r^2. Centre (1, 2) and radius 3 would give (1, -2,
        // -4, -4). The scale of the vector is free, because both sides of M a = eta H a are linear
        // in it.
        const long double a[4] = {1.0L, -2.0L * res[0], -2.0L * res[1],
                                  static_cast<long double>(res[0]) * res[0] +
                                      static_cast<long double>(res[1]) * res[1] -
                                      static_cast<long double>(res[2]) * res[2]};
        long double Ma[4] = {}, Ha[4] = {};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                Ma[r] += M[r][c] * a[c];
                Ha[r] += H[r][c] * a[c];
            }
        }
        long double aMa = 0.0L, aHa = 0.0L, norm = 0.0L, resid = 0.0L;
        for (int r = 0; r < 4; ++r) {
            aMa += a[r] * Ma[r];
            aHa += a[r] * Ha[r];
        }
        // Multiplying M a = eta H a from the left by a gives eta as this quotient. The quotient
        // exists for other vectors too, so it proves nothing alone; the residual formed next shows
        // whether a really is an eigenvector.
        const long double eta = aMa / aHa;
        for (int r = 0; r < 4; ++r) {
            const long double e = Ma[r] - eta * Ha[r];
            resid += e * e;
            norm += Ma[r] * Ma[r];
        }
        EXPECT_GE(eta, 0.0L) << k.span;
        // The residual is taken relative to the length of M a, which makes the bound independent
        // of the scale of the cloud and of the chosen A = 1.
        EXPECT_LT(std::sqrt(resid / norm), 1e-9L) << k.span << ": not an eigenvector";
        // The root is of the order of the noise variance.
        EXPECT_LT(eta, 4.0L * k.sigma * k.sigma * 1.69L) << k.span;
        // No smaller non-negative root: det(M - t H) keeps its sign on [0, eta).
        auto detAt = [&](long double t) {
            long double A[4][4];
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    A[r][c] = M[r][c] - t * H[r][c];
                }
            }
            return det4(A);
        };
        // A positive product with the determinant at 0 means the same sign. The samples run from
        // eta / 200 to 199 eta / 200 and leave out eta itself, where the determinant vanishes and
        // its sign is rounding.
        const long double d0 = detAt(0.0L);
        for (int s = 1; s < 200; ++s) {
            EXPECT_GT(d0 * detAt(eta * s / 200.0L), 0.0L) << k.span << " at " << s;
        }
    }
}

/* ------------------------------------------------------ degenerate clouds */

struct Degenerate {
    Cloud c;
    const char *what;
};

// Clouds for which both circle fits must return 3 and leave their outputs alone. A cloud added
// here is run through both tests below.
std::vector<Degenerate> degenerate_clouds()
{
    std::vector<Degenerate> d;
    d.push_back({{{0, 1, 2, 3}, {0, 1, 2, 3}}, "collinear, diagonal"});
    d.push_back({{{-1, 0.5, 7, 2}, {4, 4, 4, 4}}, "collinear, horizontal"});
    d.push_back({{{3, 3, 3}, {-1, 5, 2}}, "collinear, vertical, three points"});
    // The points follow y = 2 x + 0.1, but these decimals are not exact in binary, so the cloud is
    // a line only to within rounding. The fit has to recognise it without an exact zero to test
    // for.
    d.push_back({{{0.1, 0.2, 0.3, 0.4, 0.5}, {0.3, 0.5, 0.7, 0.9, 1.1}}, "collinear, inexact"});
    d.push_back({{{2, 2, 2, 2}, {-3, -3, -3, -3}}, "coincident"});
    // Five points but just two positions, (1, 2) and (4, 6): counting the points is not enough to
    // know that a circle is determined.
    d.push_back({{{1, 4, 1, 4, 1}, {2, 6, 2, 6, 2}}, "two distinct points"});
    d.push_back({{{0, 1, kNaN, 2}, {1, 0, 3, 2}}, "NaN"});
    d.push_back({{{0, 1, 0, 2}, {1, 0, kInf, 2}}, "infinity"});
    // These four points do lie on a circle, of radius 1e300 about the origin. It is refused
    // because the squares, 1e600, exceed the range of a double.
    d.push_back({{{0, 1e300, 0, -1e300}, {1e300, 0, -1e300, 0}}, "moments overflow"});
    return d;
}

TEST(KrevFitCircleHyper, NoCircleWritesNothing)
{
    for (Degenerate &d : degenerate_clouds()) {
        double result[3] = {kGuard, kGuard, kGuard};
        EXPECT_EQ(KREV_fit_circle_hyper(d.c.x.data(), d.c.y.data(), d.c.n(), result), 3) << d.what;
        for (double v : result) {
            EXPECT_EQ(v, kGuard) << d.what;
        }
    }
}

// On status 3 the circle, the covariance and the iteration count must all keep their old values,
// so a caller may hold an earlier result in the same variables.
TEST(KrevFitCircleGeometric, NoCircleWritesNothing)
{
    for (Degenerate &d : degenerate_clouds()) {
        double result[3] = {kGuard, kGuard, kGuard};
        double cov[9];
        std::fill(cov, cov + 9, kGuard);
        int iterations = -7;
        EXPECT_EQ(KREV_fit_circle_geometric(d.c.x.data(), d.c.y.data(), d.c.n(), result, 20, 1e-12,
                                            cov, &iterations), 3) << d.what;
        for (double v : result) {
            EXPECT_EQ(v, kGuard) << d.what;
        }
        for (double v : cov) {
            EXPECT_EQ(v, kGuard) << d.what;
        }
        EXPECT_EQ(iterations, -7) << d.what;
    }
}

/* ---------------------------------------------------------------- heap */

TEST(KrevFitCircle, NoHeap)
{
    // The circle fits and the calibration quality figures allocate nothing.
    const Cloud p = arc(0.3, 0.1, 2.0, 10.0, 120.0, 50, 0.02, 9);
    const Cloud q = arc(-0.2, 0.4, 1.0, 0.0, 360.0, 50, 0.01, 10);
    // Opened after both clouds exist, because their vectors allocate. Everything from here to the
    // final check counts, so nothing that uses the heap may be added in between. The clouds p and
    // q are unrelated: the quality call needs valid input, not a good fit.
    krevtest::AllocScope scope;
    double result[3];
    double cov[9];
    int iterations = 0;
    EXPECT_EQ(KREV_fit_circle_hyper(p.x.data(), p.y.data(), p.n(), result), 0);
    EXPECT_EQ(KREV_fit_circle_geometric(p.x.data(), p.y.data(), p.n(), result, 30, 1e-12, cov,
                                        &iterations), 0);
    double evm, irr, lo;
    EXPECT_EQ(KREV_calibIQMod_quality(p.x.data(), p.y.data(), q.x.data(), q.y.data(), 50, &evm,
                                      &irr, &lo), 0);
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

/* -------------------------------------------------- the geometric minimum */

TEST(KrevFitCircleGeometric, MinimisesTheOrthogonalDistances)
{
    // On noisy arcs the fit is a stationary point of the sum of squared
    // orthogonal distances: no lower sum at small displacements of any of
    // the three parameters, and no higher than the Hyper circle's.
    struct Case {
        // sigma is relative to the radius and is multiplied by 2 when the cloud is made.
        double span, sigma;
        int n;
    } cases[] = {{360.0, 0.05, 40}, {180.0, 0.05, 30}, {90.0, 0.03, 25}, {45.0, 0.01, 20}};
    for (const Case &k : cases) {
        const Cloud p = arc(-1.0, 0.5, 2.0, 100.0, k.span, k.n, k.sigma * 2.0, 11);
        double hyper[3];
        double geo[3];
        int iterations = 0;
        ASSERT_EQ(KREV_fit_circle_hyper(p.x.data(), p.y.data(), p.n(), hyper), 0);
        ASSERT_EQ(KREV_fit_circle_geometric(p.x.data(), p.y.data(), p.n(), geo, 50, 1e-13, nullptr,
                                            &iterations), 0) << k.span;
        const double f = rss_of(p, geo[0], geo[1], geo[2]);
        EXPECT_LE(f, rss_of(p, hyper[0], hyper[1], hyper[2])) << k.span;
        for (int j = 0; j < 3; ++j) {
            // Both directions are tried, since a sum that still falls one way is not at its
            // minimum. The step is large enough to be seen: at the best radius, moving it by h
            // adds n h^2 to the sum, so 40 points and 1e-6 add 4e-11 to a sum of a few tenths,
            // well above the rounding of a double.
            for (double h : {-1e-6, 1e-6}) {
                double q[3] = {geo[0], geo[1], geo[2]};
                q[j] += h;
                EXPECT_GT(rss_of(p, q[0], q[1], q[2]), f) << k.span << " parameter " << j;
            }
        }
        // The limit passed is 50; this tighter bound catches a fit that still arrives but has
        // begun to crawl.
        EXPECT_LE(iterations, 12) << k.span;
    }
}

TEST(KrevFitCircleGeometric, IterationLimitAndTolerance)
{
    // A noisy quarter circle, chosen because the Hyper start must be far enough from the geometric
    // minimum for one iteration not to meet the tolerance. A cleaner or longer arc could make the
    // status 4 check fail.
    const Cloud p = arc(0.0, 0.0, 1.0, 0.0, 90.0, 20, 0.03, 3);
    double hyper[3];
    ASSERT_EQ(KREV_fit_circle_hyper(p.x.data(), p.y.data(), p.n(), hyper), 0);

    // One iteration does not converge: status 4 with the best circle of that
    // iteration (its sum of squares below the Hyper circle's) and every
    // output written.
    double one[3] = {kGuard, kGuard, kGuard};
    double cov[9];
    std::fill(cov, cov + 9, kGuard);
    int iterations = -7;
    EXPECT_EQ(KREV_fit_circle_geometric(p.x.data(), p.y.data(), p.n(), one, 1, 1e-12, cov,
                                        &iterations), 4);
    EXPECT_EQ(iterations, 1);
    EXPECT_LT(rss_of(p, one[0], one[1], one[2]), rss_of(p, hyper[0], hyper[1], hyper[2]));
    // Status 4 differs from status 3 here: the outputs are valid, only not converged, so the
    // covariance must be filled with finite numbers.
    for (double v : cov) {
        EXPECT_NE(v, kGuard);
        EXPECT_TRUE(std::isfinite(v));
    }

    // Converged with a loose tolerance, a tight one and none at all: the
    // circles agree to the looser tolerance, and tolerance 0 ends where no
    // step lowers the sum of squares.
    double loose[3], tight[3], zero[3];
    int itLoose = 0, itTight = 0, itZero = 0;
    EXPECT_EQ(KREV_fit_circle_geometric(p.x.data(), p.y.data(), p.n(), loose, 50, 1e-6, nullptr,
                                        &itLoose), 0);
    EXPECT_EQ(KREV_fit_circle_geometric(p.x.data(), p.y.data(), p.n(), tight, 50, 1e-14, nullptr,
                                        &itTight), 0);
    EXPECT_EQ(KREV_fit_circle_geometric(p.x.data(), p.y.data(), p.n(), zero, 50, 0.0, nullptr,
                                        &itZero), 0);
    // The three runs start from the same data and differ in the tolerance alone, so a tighter one
    // may add iterations but not save any. With tolerance 0 the fit must still end with status 0
    // and not run into the limit of 50.
    EXPECT_LE(itLoose, itTight);
    EXPECT_LE(itTight, itZero);
    // The loose run is allowed ten times its own tolerance of 1e-6; the tight and the zero run
    // must agree to 1e-12.
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(loose[j], tight[j], 1e-5);
        EXPECT_NEAR(zero[j], tight[j], 1e-12);
    }
    EXPECT_LE(rss_of(p, zero[0], zero[1], zero[2]), rss_of(p, loose[0], loose[1], loose[2]));

    // The same call with the optional outputs null gives the same circle.
    double bare[3];
    EXPECT_EQ(KREV_fit_circle_geometric(p.x.data(), p.y.data(), p.n(), bare, 50, 1e-14, nullptr,
                                        nullptr), 0);
    // The arguments equal those of the tight run except for the null count, so the comparison is
    // bit for bit: asking for an optional output must not alter the arithmetic.
    for (int j = 0; j < 3; ++j) {
        EXPECT_SAME_BITS(bare[j], tight[j]);
    }
}

// Three points at 20, 120 and 220 degrees fix the three parameters and leave 3 - 3 = 0 degrees of
// freedom for the noise variance. The fit still succeeds, and the covariance is written as NaN,
// which marks it as undefined without changing the status.
TEST(KrevFitCircleGeometric, ThreePointsHaveNoResidualVariance)
{
    const Cloud p = arc(1.0, 1.0, 2.0, 20.0, 200.0, 3);
    double result[3];
    double cov[9];
    std::fill(cov, cov + 9, kGuard);
    EXPECT_EQ(KREV_fit_circle_geometric(p.x.data(), p.y.data(), 3, result, 20, 1e-12, cov,
                                        nullptr), 0);
    EXPECT_NEAR(result[2], 2.0, 1e-14);
    for (double v : cov) {
        EXPECT_TRUE(std::isnan(v));
    }
}

TEST(KrevFitCircleGeometric, CovarianceAgainstMonteCarlo)
{
    // 400 noisy half circles of 30 points: the empirical covariance of the
    // fitted (cx, cy, r) against the mean of the reported covariance. The
    // relative sampling error of a variance from T trials is sqrt(2 / T)
    // (7 %); of a covariance term, sqrt((1 + rho^2) / T) of the product of
    // the standard deviations. Bounds of four of them.
    const int trials = 400;
    const double cx = 0.5, cy = -0.5, r = 1.5, sigma = 0.03;
    // One generator serves all the trials, so their noise is independent. The noise is added here
    // and not through the sigma of arc(), whose generator restarts from its seed on every call and
    // would repeat the same cloud in each trial.
    std::mt19937 gen(2024);
    std::normal_distribution<double> noise(0.0, sigma);
    double sum[3] = {0, 0, 0};
    double sumsq[3][3] = {};
    double covMean[9] = {};
    std::vector<std::array<double, 3>> fits;
    for (int t = 0; t < trials; ++t) {
        Cloud p = arc(cx, cy, r, 30.0, 180.0, 30);
        for (int i = 0; i < p.n(); ++i) {
            p.x[i] += noise(gen);
            p.y[i] += noise(gen);
        }
        double res[3];
        double cov[9];
        ASSERT_EQ(KREV_fit_circle_geometric(p.x.data(), p.y.data(), p.n(), res, 50, 1e-12, cov,
                                            nullptr), 0);
        fits.push_back({res[0], res[1], res[2]});
        for (int k = 0; k < 9; ++k) {
            // Each trial adds its share cov / trials, so covMean is the mean once the loop ends.
            covMean[k] += cov[k] / trials;
        }
        // The covariance is a 3 x 3 matrix in row order (cx, cy, r), so element (i, j) is at 3 i +
        // j and its mirror at 3 j + i: 1 and 3, 2 and 6, 5 and 7. The pairs must be equal exactly,
        // not just closely.
        EXPECT_EQ(cov[1], cov[3]);
        EXPECT_EQ(cov[2], cov[6]);
        EXPECT_EQ(cov[5], cov[7]);
    }
    // The means have to be complete before the deviations are formed, which is why the fits are
    // stored and walked through twice.
    for (const auto &f : fits) {
        for (int j = 0; j < 3; ++j) {
            sum[j] += f[j] / trials;
        }
    }
    for (const auto &f : fits) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // The division is by trials - 1 because the mean was estimated from the same
                // trials.
                sumsq[i][j] += (f[i] - sum[i]) * (f[j] - sum[j]) / (trials - 1);
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double pred = covMean[3 * i + j];
            // The diagonal of the 3 x 3 matrix sits at 0, 4 and 8, that is at 4 i.
            const double sdProd = std::sqrt(covMean[4 * i] * covMean[4 * j]);
            const double rho = pred / sdProd;
            // On the diagonal rho is 1 and the relative error is sqrt(2 / 400) = 0.071; for
            // uncorrelated parameters it is sqrt(1 / 400) = 0.05. Four of them allow a variance to
            // be off by about 28 %.
            const double se = sdProd * std::sqrt((1.0 + rho * rho) / trials);
            EXPECT_NEAR(sumsq[i][j], pred, 4.0 * se) << "element " << i << ", " << j;
        }
    }
    // The fit is unbiased to within its spread over the trials.
    EXPECT_NEAR(sum[0], cx, 4.0 * std::sqrt(covMean[0] / trials));
    EXPECT_NEAR(sum[1], cy, 4.0 * std::sqrt(covMean[4] / trials));
    EXPECT_NEAR(sum[2], r, 4.0 * std::sqrt(covMean[8] / trials));
}

/* ------------------------------------------------------- stable poly fit */

// The numbers of a JSON array that follows "key" (after an optional anchor
// key), numbers or numeric strings.
Vec json_numbers(const std::string &text, const std::string &anchor, const std::string &key)
{
    // A plain text search, not a JSON parser: it takes the first match of the quoted key and reads
    // up to the first closing bracket, so the array must be flat. An absent anchor or key gives an
    // empty vector, which the caller's check on the number of coefficients turns into a failure.
    std::size_t pos = 0;
    if (!anchor.empty()) {
        pos = text.find("\"" + anchor + "\"");
        if (pos == std::string::npos) {
            return {};
        }
    }
    // The search continues from the anchor, so a key that also occurs earlier in the text is not
    // picked up by mistake. The quotes belong to the pattern: "x" does not match inside a longer
    // name.
    pos = text.find("\"" + key + "\"", pos);
    if (pos == std::string::npos) {
        return {};
    }
    pos = text.find('[', pos);
    const std::size_t end = text.find(']', pos);
    Vec v;
    std::string item;
    // The loop includes the closing bracket itself, because the bracket, like a comma, is what
    // stores the number collected so far. Without it the last element would be lost.
    for (std::size_t i = pos + 1; i <= end; ++i) {
        const char ch = text[i];
        if (ch == ',' || ch == ']') {
            // Nothing is stored for an empty item, so an empty array gives an empty vector and not
            // a single 0.
            if (!item.empty()) {
                v.push_back(std::strtod(item.c_str(), nullptr));
            }
            item.clear();
        } else if (ch != '"' && ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t') {
            item += ch;
        }
    }
    return v;
}

// Number of correct decimal digits, the log relative error, limited to 0 to 15: got 1.001 for a
// certified 1 scores 3. When the certified value is 0, any other finite result has an infinite
// relative error and scores 0.
double lre(double got, double certified)
{
    // Equality comes first because the formula would otherwise take the logarithm of 0, or of 0 /
    // 0 when both values are 0.
    if (got == certified) {
        return 15.0;
    }
    // NaN must be caught here. It would pass through the clamp unchanged, and the callers'
    // std::min(worst, NaN) keeps worst, so a NaN coefficient would go unnoticed.
    if (!std::isfinite(got)) {
        return 0.0;
    }
    return std::clamp(-std::log10(std::fabs(got - certified) / std::fabs(certified)), 0.0, 15.0);
}

TEST(KrevPolyFitStable, NistDigitsAtLeastThoseOfAnSvdFit)
{
    // The smallest LRE over the coefficients: at least what an SVD-based
    // least-squares fit (numpy.polyfit: 13.0, 12.1, 9.2) reaches on each set,
    // and 12 on Wampler1.
    struct Case {
        // floor is the smallest score accepted over all coefficients of the set, on the scale of
        // lre().
        const char *file;
        int degree;
        double floor;
    } cases[] = {
        {"nist_lls_Norris.json", 1, 13.0},
        {"nist_lls_Pontius.json", 2, 12.1},
        {"nist_lls_Wampler1.json", 5, 12.0},
    };
    for (const Case &c : cases) {
        std::ifstream in(std::string(KREVLIN_REFDATA_DIR) + "/" + c.file);
        ASSERT_TRUE(in) << c.file;
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        const Vec x = json_numbers(text, "", "x");
        const Vec y = json_numbers(text, "", "y");
        // The certified values are read under their own anchor, and are converted from text
        // whether or not the file puts them in quotes.
        const Vec cert = json_numbers(text, "certified_text", "coefficients");
        ASSERT_EQ(x.size(), y.size()) << c.file;
        ASSERT_EQ(cert.size(), static_cast<std::size_t>(c.degree) + 1) << c.file;
        // One slot more than the degree + 1 coefficients; its guard must survive the fit.
        Vec P(cert.size() + 1, kGuard);
        ASSERT_EQ(KREV_poly_fit_stable(x.data(), y.data(), static_cast<int>(x.size()), c.degree,
                                       P.data()), 0) << c.file;
        EXPECT_EQ(P.back(), kGuard) << c.file;
        double worst = 15.0;
        for (std::size_t k = 0; k < cert.size(); ++k) {
            worst = std::min(worst, lre(P[k], cert[k]));
        }
        std::printf("[ LRE      ] %-24s stable fit, smallest LRE %5.2f (floor %4.1f)\n", c.file,
                    worst, c.floor);
        EXPECT_GE(worst, c.floor) << c.file;
    }
}

// Hard generated problems with exact answers (refdata/poly_hard.txt): on
// every one at least the digits that an SVD-based least-squares fit
// (numpy.polyfit) reaches, and at least 14 (the refinement of the residual
// with the solution reaches the exact solution's rounding on large residuals
// too).
struct Problem {
    // One record of the file. exact holds the coefficients from the constant term upwards, degree
    // + 1 of them, in the order in which the fit returns them.
    std::string name;
    int degree = 0;
    double numpyLre = 0.0;
    Vec x, y, exact;
};

Vec line_numbers(const std::string &rest)
{
    std::istringstream in(rest);
    Vec v;
    std::string item;
    while (in >> item) {
        v.push_back(std::strtod(item.c_str(), nullptr));
    }
    return v;
}

// Reads a line-based file in which each line is a key, one space and its values. A "problem" line
// opens a new record and the lines after it fill the last record opened, so that line has to come
// first. Unknown keys and blank lines are passed over.
std::vector<Problem> load_hard_problems()
{
    std::ifstream in(std::string(KREVLIN_REFDATA_DIR) + "/poly_hard.txt");
    std::vector<Problem> out;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t sp = line.find(' ');
        const std::string key = line.substr(0, sp);
        // A line without a space is all key: find() returns npos, substr(0, npos) takes the whole
        // line, and the rest is set empty instead of being cut from an invalid position.
        const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (key == "problem") {
            out.emplace_back();
            out.back().name = rest;
        } else if (out.empty() || key == "#") {
            // Covers comment lines and whatever stands before the first problem. The branches
            // below use out.back(), which is undefined on an empty vector, so this test has to
            // stay ahead of them.
            continue;
        } else if (key == "degree") {
            out.back().degree = std::stoi(rest);
        } else if (key == "numpy_lre") {
            out.back().numpyLre = std::strtod(rest.c_str(), nullptr);
        } else if (key == "x") {
            out.back().x = line_numbers(rest);
        } else if (key == "y") {
            out.back().y = line_numbers(rest);
        } else if (key == "exact") {
            out.back().exact = line_numbers(rest);
        }
    }
    return out;
}

TEST(KrevPolyFitStable, HardProblemsNeverFewerDigitsThanAnSvdFit)
{
    const std::vector<Problem> problems = load_hard_problems();
    // Fixes the number of problems, so that a missing or shortened file fails here instead of
    // letting the loop pass over nothing.
    ASSERT_EQ(problems.size(), 24u);
    for (const Problem &p : problems) {
        ASSERT_EQ(p.x.size(), p.y.size()) << p.name;
        ASSERT_EQ(p.exact.size(), static_cast<std::size_t>(p.degree) + 1) << p.name;
        Vec P(p.exact.size(), 0.0);
        ASSERT_EQ(KREV_poly_fit_stable(p.x.data(), p.y.data(), static_cast<int>(p.x.size()),
                                       p.degree, P.data()),
                  0)
            << p.name;
        double worst = 15.0;
        for (std::size_t k = 0; k < P.size(); ++k) {
            worst = std::min(worst, lre(P[k], p.exact[k]));
        }
        std::printf("[ LRE      ] %-50s stable fit %5.2f, numpy.polyfit %5.2f\n", p.name.c_str(),
                    worst, p.numpyLre);
        // The SVD fit's figure is rounded to 0.01 digit.
        EXPECT_GE(worst, p.numpyLre - 0.005) << p.name;
        // An absolute floor beside the relative one: where the SVD fit itself keeps few digits,
        // matching it would not be enough.
        EXPECT_GE(worst, 14.0) << p.name;
    }
}

TEST(KrevPolyFitStable, WorkedFits)
{
    // The expected values are coefficients in ascending powers. For the line through (0, 0), (1,
    // 1), (2, 1), (3, 2) the means are 1.5 and 1, the slope is 3 / 5 = 0.6 and the intercept 1 -
    // 0.6 x 1.5 = 0.1. The cubic is 1 + x + 2 x^3, which gives -17 at -2 and 58 at 3.
    struct Case {
        Vec x, y;
        int order;
        Vec expected;
        double tol;
        const char *what;
    } cases[] = {
        {{0, 1, 2}, {1, 3, 7}, 2, {1, 1, 1}, 4e-16, "square: through every point"},
        {{0, 1, 2, 3}, {0, 1, 1, 2}, 1, {0.1, 0.6}, 4e-16, "least-squares line"},
        {{-2, -1, 0, 1, 2, 3}, {-17, -2, 1, 4, 19, 58}, 3, {1, 1, 0, 2}, 2e-15, "exact cubic"},
        {{1000, 1001, 1002, 1003, 1004}, {3, 5, 7, 9, 11}, 1, {-1997, 2}, 1e-11,
         "line far from the origin"},
    };
    for (const Case &c : cases) {
        Vec P(c.expected.size() + 1, kGuard);
        ASSERT_EQ(KREV_poly_fit_stable(c.x.data(), c.y.data(), static_cast<int>(c.x.size()),
                                       c.order, P.data()), 0) << c.what;
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            // The 1 + |expected| makes the bound absolute for small coefficients and relative for
            // large ones. The zero coefficient of the cubic is allowed 2e-15, the intercept -1997
            // about 2e-8.
            EXPECT_NEAR(P[k], c.expected[k], c.tol * (1.0 + std::fabs(c.expected[k]))) << c.what;
        }
        EXPECT_EQ(P.back(), kGuard) << c.what;
    }
}

// Least squares through the normal equations in long double with partial
// pivoting: an independent reference for well-conditioned fits.
Vec reference_fit(const Vec &x, const Vec &y, int order)
{
    // N is the m x (m + 1) augmented matrix: the sums of products of powers, with the right-hand
    // side in column m so that row swaps and elimination carry it along. There is no test for a
    // zero pivot, so the caller must supply at least m distinct abscissae.
    const int m = order + 1;
    std::vector<std::vector<long double>> N(m, std::vector<long double>(m + 1, 0.0L));
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::vector<long double> pw(m);
        pw[0] = 1.0L;
        for (int j = 1; j < m; ++j) {
            pw[j] = pw[j - 1] * x[i];
        }
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c) {
                N[r][c] += pw[r] * pw[c];
            }
            N[r][m] += pw[r] * y[i];
        }
    }
    for (int k = 0; k < m; ++k) {
        // Picks the row with the largest entry in column k, which keeps the factors f at most 1 in
        // magnitude.
        int p = k;
        for (int r = k + 1; r < m; ++r) {
            if (std::fabs(N[r][k]) > std::fabs(N[p][k])) {
                p = r;
            }
        }
        std::swap(N[k], N[p]);
        for (int r = k + 1; r < m; ++r) {
            const long double f = N[r][k] / N[k][k];
            for (int c = k; c <= m; ++c) {
                N[r][c] -= f * N[k][c];
            }
        }
    }
    Vec P(m);
    // Back substitution from the highest power down; row k needs the coefficients above k, which
    // are already in P.
    for (int k = m - 1; k >= 0; --k) {
        long double s = N[k][m];
        for (int c = k + 1; c < m; ++c) {
            s -= N[k][c] * P[c];
        }
        P[k] = static_cast<double>(s / N[k][k]);
    }
    return P;
}

TEST(KrevPolyFitStable, RandomFitsAgainstLongDoubleNormalEquations)
{
    // Abscissae drawn one in each of n equal cells of [-1, 1): a design of
    // modest condition, whose normal equations keep 11 digits even where
    // long double is computed in double precision (under valgrind).
    for (int order = 1; order <= 4; ++order) {
        // n = order + 1 is the square case, in which the polynomial passes through the points; the
        // larger sizes are true least squares.
        for (int n : {order + 1, order + 2, 10, 33, 200}) {
            const Vec u = krevtest::random_doubles(n, 0.0, 1.0, 100 + n + order);
            Vec x(n);
            for (int i = 0; i < n; ++i) {
                // Cell i spans 2 / n starting at -1 + 2 i / n: with n = 10, i = 0 and u = 0.5 the
                // point is -0.9. One point for each cell keeps the abscissae apart, so the
                // reference does not meet a singular matrix.
                x[i] = -1.0 + 2.0 * (i + u[i]) / n;
            }
            const Vec y = krevtest::random_doubles(n, -5.0, 5.0, 200 + n + order);
            const Vec ref = reference_fit(x, y, order);
            Vec P(order + 1, kGuard);
            ASSERT_EQ(KREV_poly_fit_stable(x.data(), y.data(), n, order, P.data()), 0);
            // All coefficients share a tolerance scaled by the largest one. A coefficient that
            // happens to be near 0 carries the rounding of its larger neighbours and could not
            // meet a bound relative to itself.
            double scale = 0.0;
            for (double v : ref) {
                scale = std::max(scale, std::fabs(v));
            }
            for (int k = 0; k <= order; ++k) {
                EXPECT_NEAR(P[k], ref[k], 1e-11 * scale) << "order " << order << ", n " << n;
            }
        }
    }
}

TEST(KrevPolyFitStable, RefusalsAsThoseOfTheSpecifiedFit)
{
    const Vec x = {0, 1, 2, 3, 4};
    const Vec y = {1, 2, 5, 10, 17};
    struct Case {
        // P is chosen by a flag and not by a pointer, because the arrays it would point to are
        // created anew for each case inside the loop.
        const double *x, *y;
        bool nullP;
        int n, order;
        const char *what;
    } cases[] = {
        {nullptr, y.data(), false, 5, 2, "X0 null"},
        {x.data(), nullptr, false, 5, 2, "Y0 null"},
        {x.data(), y.data(), true, 5, 2, "P null"},
        {nullptr, y.data(), false, 0, 0, "a null pointer first"},
        {x.data(), y.data(), false, 0, 2, "no point"},
        {x.data(), y.data(), false, -1, 2, "pointNum -1"},
        {x.data(), y.data(), false, INT_MIN, 2, "pointNum INT_MIN"},
        {x.data(), y.data(), false, 5, 0, "constant"},
        {x.data(), y.data(), false, 5, -1, "order -1"},
        {x.data(), y.data(), false, 5, INT_MIN, "order INT_MIN"},
        {x.data(), y.data(), false, 5, 5, "order = pointNum"},
        {x.data(), y.data(), false, 5, INT_MAX, "order INT_MAX"},
        {x.data(), y.data(), false, 5, 4, "order = pointNum - 1: accepted"},
    };
    for (const Case &c : cases) {
        // Six slots hold the five coefficients of the largest accepted order, 4, and a spare one.
        Vec P1(6, kGuard), P2(6, kGuard);
        // The expected status is what MATH_poly_fit returns for the same arguments, not a number
        // written here. The two functions must also agree on which fault counts first, as in the
        // case with a null pointer and no points. This call stays ahead of the AllocScope so that
        // its allocations are not counted.
        const int specified =
            MATH_poly_fit(c.x, c.y, c.n, c.order, c.nullP ? nullptr : P1.data());
        krevtest::AllocScope scope;
        const int stable =
            KREV_poly_fit_stable(c.x, c.y, c.n, c.order, c.nullP ? nullptr : P2.data());
        EXPECT_EQ(stable, specified) << c.what;
        // A refused call must come back before it touches the heap; an accepted one may allocate,
        // but the check after this block requires it to have released everything.
        if (stable != 0) {
            for (double v : P2) {
                EXPECT_EQ(v, kGuard) << c.what;
            }
            EXPECT_EQ(krevtest::alloc_calls(), 0) << c.what;
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << c.what;
    }
}

TEST(KrevPolyFitStable, RankDeficientOrNotFiniteWritesNothing)
{
    // Inputs that pass the argument checks but have no usable solution. They return 3, the same
    // status as a failed allocation, so the status alone does not tell a caller which of the two
    // happened. In the last case 1e200 squared is 1e400, beyond the range of a double.
    struct Case {
        Vec x, y;
        int order;
        const char *what;
    } cases[] = {
        {{2, 2, 2, 2}, {1, 2, 3, 4}, 1, "one abscissa"},
        {{0, 0, 1, 1, 0}, {1, 2, 3, 4, 5}, 2, "two abscissae, three coefficients"},
        {{-1, 1, -1, 1, 1, -1}, {1, 2, 3, 4, 5, 6}, 3, "two abscissae, four coefficients"},
        {{0, 0, 0}, {1, 2, 3}, 1, "all at zero"},
        {{0, 1, 2, 3}, {0, kNaN, 1, 2}, 1, "NaN ordinate"},
        {{0, kInf, 2, 3}, {0, 1, 1, 2}, 1, "infinite abscissa"},
        {{0, 1e200, 2, 3}, {0, 1, 1, 2}, 2, "a power overflows"},
    };
    for (const Case &c : cases) {
        Vec P(c.order + 2, kGuard);
        krevtest::AllocScope scope;
        EXPECT_EQ(KREV_poly_fit_stable(c.x.data(), c.y.data(), static_cast<int>(c.x.size()),
                                       c.order, P.data()), 3) << c.what;
        for (double v : P) {
            EXPECT_EQ(v, kGuard) << c.what;
        }
        // These inputs are valid as arguments, so the fit may allocate before it finds the fault;
        // the early return must still free the memory.
        EXPECT_EQ(krevtest::alloc_live(), 0) << c.what;
    }
}

TEST(KrevPolyFitStable, WorkArrayThatCannotBeCounted)
{
    // pointNum x (polyOrder + 3) + 8 (polyOrder + 1) beyond INT_MAX: refused
    // before any allocation (the arrays are never read).
    const double x[1] = {0.0};
    // x has one element while the calls claim hundreds of millions, so the size check has to come
    // before any read of the data.
    double P[2] = {kGuard, kGuard};
    krevtest::AllocScope scope;
    EXPECT_EQ(KREV_poly_fit_stable(x, x, INT_MAX, 1, P), 3);
    // Here the product alone still fits: 536870911 x 4 = 2147483644, three below INT_MAX. Only the
    // added 8 x 2 = 16 carries the total beyond it, so a check of the product without that term
    // would let the call through.
    EXPECT_EQ(KREV_poly_fit_stable(x, x, INT_MAX / 4, 1, P), 3);
    EXPECT_EQ(P[0], kGuard);
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

TEST(KrevPolyFitStable, EveryAllocationFailure)
{
    const Vec x = {0, 1, 2, 3, 4, 5};
    const Vec y = {1, 3, 7, 13, 21, 31};
    // The run with k = 0 has no failure and must give 1 + x + x^2, the polynomial behind the data.
    // In the other runs an allocation fails, and the fit must return 3 with P untouched and
    // nothing left allocated.
    const long n = krevtest::for_each_alloc_failure([&](long k) {
        double P[4] = {kGuard, kGuard, kGuard, kGuard};
        const int status = KREV_poly_fit_stable(x.data(), y.data(), 6, 2, P);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_NEAR(P[0], 1.0, 1e-14);
            EXPECT_NEAR(P[1], 1.0, 1e-14);
            EXPECT_NEAR(P[2], 1.0, 1e-14);
        } else {
            EXPECT_EQ(status, 3) << "k = " << k;
            EXPECT_EQ(P[0], kGuard) << "k = " << k;
            EXPECT_EQ(P[2], kGuard) << "k = " << k;
        }
        EXPECT_EQ(P[3], kGuard) << "k = " << k;
        EXPECT_EQ(krevtest::alloc_live(), 0) << "k = " << k;
    });
    // The fit is expected to make a single allocation. Splitting its work array into several would
    // change this count, and each further one would need its own clean way out.
    EXPECT_EQ(n, 1);
}

/* ---------------------------------------------------- calibration quality */

struct Modulator {
    // phi_deg is in degrees. oI and oQ are in the units of the sent points, since the offset is
    // added before the gain and the distortion act.
    double ki, kq, g, phi_deg, oI, oQ;
};

// measured = D x K x (sent + o) with K = [[ki, -kq], [kq, ki]] and
// D = [[1, g sin(phi)], [0, g cos(phi)]].
struct Points {
    Vec sI, sQ, mI, mQ;
    int n() const { return static_cast<int>(sI.size()); }
};

Points modulate(const Modulator &m, int n, double radius, double sigma = 0.0,
                std::uint32_t seed = 3)
{
    const double gs = m.g * std::sin(rad(m.phi_deg));
    const double gc = m.g * std::cos(rad(m.phi_deg));
    // The product D x K written out. With g = 1 and phi = 0 it is a = d = ki and c = -b = kq, a
    // plain complex gain without an image.
    const double a = m.ki + gs * m.kq, b = -m.kq + gs * m.ki, c = gc * m.kq, d = gc * m.ki;
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    Points p;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * kPi * i / n;
        const double sI = radius * std::cos(t), sQ = radius * std::sin(t);
        const double xI = sI + m.oI, xQ = sQ + m.oQ;
        // The sent point is stored without the offset; the offset enters through the measured
        // values alone, so the fit has to recover it.
        p.sI.push_back(sI);
        p.sQ.push_back(sQ);
        // The noise is added after the distortion, so sigma is in measured units and is not scaled
        // by the gain.
        p.mI.push_back(a * xI + b * xQ + sigma * noise(gen));
        p.mQ.push_back(c * xI + d * xQ + sigma * noise(gen));
    }
    return p;
}

double irr_closed_form(double g, double phi_deg)
{
    const double gc = 2.0 * g * std::cos(rad(phi_deg));
    return 10.0 * std::log10((1.0 + gc + g * g) / (1.0 - gc + g * g));
}

TEST(KrevCalibIQModQuality, SyntheticModulatorsAgainstTheClosedForms)
{
    // The second modulator has no offset and leads to the zero-leakage branch below. The last has
    // almost no image: (2.001 / 0.001)^2 is about 66 dB, which tests a beta formed from nearly
    // equal numbers.
    const Modulator cases[] = {
        {0.9, 0.2, 1.05, 3.0, 0.01, -0.02},
        {1.0, 0.0, 1.05, 3.0, 0.0, 0.0},
        {0.85, 0.25, 1.06, 4.0, 0.012, -0.018},
        {-0.3, 1.1, 0.97, -2.0, -0.05, 0.001},
        {0.5, -0.5, 1.0, 0.5, 0.2, 0.1},
        {1.2, 0.3, 1.001, 0.0, 1e-4, 0.0},
    };
    for (const Modulator &m : cases) {
        SCOPED_TRACE(testing::Message() << "g " << m.g << ", phi " << m.phi_deg);
        const Points p = modulate(m, 16, 0.5);
        double evm = kGuard, irr = kGuard, lo = kGuard;
        ASSERT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(),
                                          p.n(), &evm, &irr, &lo), 0);
        EXPECT_LT(evm, 1e-12);
        EXPECT_GE(evm, 0.0);
        EXPECT_NEAR(irr, irr_closed_form(m.g, m.phi_deg), 1e-9 * std::max(1.0, irr));
        // In complex form D x K acts on z as alpha z + beta conj(z) with
        // alpha = k (1 + g e^{-j phi}) / 2 and beta = conj(k) (1 - g e^{-j phi}) / 2,
        // k = ki + j kq; the leakage is the image of the offset o, and the
        // sent points have rms magnitude 0.5.
        const std::complex<double> k(m.ki, m.kq);
        const std::complex<double> e = std::polar(m.g, -rad(m.phi_deg));
        const std::complex<double> alpha = k * (1.0 + e) / 2.0;
        const std::complex<double> beta = std::conj(k) * (1.0 - e) / 2.0;
        const std::complex<double> o(m.oI, m.oQ);
        const double leak = std::abs(alpha * o + beta * std::conj(o));
        // Exact comparison is right here: a zero offset makes both products exactly 0. The fit
        // works on rounded data and still finds a tiny offset, so the figure is required to be
        // very low and not -inf.
        if (leak == 0.0) {
            EXPECT_LT(lo, -250.0) << "the fitted offsets are rounding only";
        } else {
            // The leakage is measured against the wanted signal, |alpha| times the rms magnitude
            // 0.5 of the sent points.
            const double expectedLo = 20.0 * std::log10(leak / (std::abs(alpha) * 0.5));
            EXPECT_NEAR(lo, expectedLo, 1e-9 * std::max(1.0, std::fabs(expectedLo)));
        }
    }
}

TEST(KrevCalibIQModQuality, TheDemoModulatorBeforeCorrection)
{
    // g = 1.05 and phi = 3 degrees: 28.93 dB of image rejection.
    const Points p = modulate({0.9, 0.2, 1.05, 3.0, 0.01, -0.02}, 16, 0.5);
    double irr = 0.0;
    ASSERT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), 16,
                                      nullptr, &irr, nullptr), 0);
    EXPECT_NEAR(irr, 28.925912627, 1e-8);
}

TEST(KrevCalibIQModQuality, NoImageAndNoLeakage)
{
    // A pure complex gain: beta = 0 exactly, IRR +inf; no offset: -inf dBc.
    // Drive points with exact binary values keep the fit exact.
    const std::complex<double> k(0.75, -0.5);
    // Each drive point has its negative in the set, so both columns sum to 0 and the offset
    // separates exactly from the gain. The coordinates and k = 0.75 - 0.5j are short binary
    // fractions, so the measured values carry no rounding either. That is what allows the exact
    // comparisons with 0 and the infinities at the end.
    Points p;
    p.sI = {1, 0, -1, 0, 0.5, -0.5};
    p.sQ = {0, 1, 0, -1, 0.5, -0.5};
    for (std::size_t i = 0; i < p.sI.size(); ++i) {
        const std::complex<double> m = k * std::complex<double>(p.sI[i], p.sQ[i]);
        p.mI.push_back(m.real());
        p.mQ.push_back(m.imag());
    }
    double evm = kGuard, irr = kGuard, lo = kGuard;
    ASSERT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), p.n(),
                                      &evm, &irr, &lo), 0);
    EXPECT_EQ(evm, 0.0);
    EXPECT_EQ(irr, kInf);
    EXPECT_EQ(lo, -kInf);
}

TEST(KrevCalibIQModQuality, NoisyPointsAgainstADirectFit)
{
    // EVM, IRR and leakage from an independent fit of the six unknowns
    // (long double normal equations) and the residuals formed directly.
    const Modulator m{0.8, 0.35, 1.03, -2.5, 0.03, 0.02};
    const Points p = modulate(m, 40, 0.7, 0.01, 17);
    long double N[3][3] = {}, bu[3] = {}, bv[3] = {};
    for (int i = 0; i < p.n(); ++i) {
        const long double v[3] = {p.sI[i], p.sQ[i], 1.0L};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                N[r][c] += v[r] * v[c];
            }
            bu[r] += v[r] * p.mI[i];
            bv[r] += v[r] * p.mQ[i];
        }
    }
    // Works on a copy of N, because it is called once for each right-hand side. It eliminates
    // without pivoting, which is enough for this matrix: it is symmetric and positive definite as
    // long as the sent points do not lie on one line.
    auto solve = [&](const long double rhs[3], long double out[3]) {
        long double A[3][4];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                A[r][c] = N[r][c];
            }
            A[r][3] = rhs[r];
        }
        for (int k = 0; k < 3; ++k) {
            for (int r = k + 1; r < 3; ++r) {
                const long double f = A[r][k] / A[k][k];
                for (int c = k; c < 4; ++c) {
                    A[r][c] -= f * A[k][c];
                }
            }
        }
        for (int k = 2; k >= 0; --k) {
            long double s = A[k][3];
            for (int c = k + 1; c < 3; ++c) {
                s -= A[k][c] * out[c];
            }
            out[k] = s / A[k][k];
        }
    };
    long double u[3], v[3];
    solve(bu, u);
    solve(bv, v);
    long double e2 = 0.0L, w2 = 0.0L, s2 = 0.0L;
    for (int i = 0; i < p.n(); ++i) {
        // wi and wq are the fitted point without the offset. The EVM is referred to this signal,
        // while the error below has the offset removed as well, so carrier leakage does not count
        // as EVM.
        const long double wi = u[0] * p.sI[i] + u[1] * p.sQ[i];
        const long double wq = v[0] * p.sI[i] + v[1] * p.sQ[i];
        const long double ei = p.mI[i] - wi - u[2];
        const long double eq = p.mQ[i] - wq - v[2];
        e2 += ei * ei + eq * eq;
        w2 += wi * wi + wq * wq;
        s2 += static_cast<long double>(p.sI[i]) * p.sI[i] + static_cast<long double>(p.sQ[i]) * p.sQ[i];
    }
    // Splits the matrix [[u0, u1], [v0, v1]] into a gain on z and a gain on conj(z). For a plain
    // complex gain u0 = v1 = ki and v0 = -u1 = kq, which gives alpha = ki + j kq and beta = 0.
    const std::complex<long double> alpha((u[0] + v[1]) / 2.0L, (v[0] - u[1]) / 2.0L);
    const std::complex<long double> beta((u[0] - v[1]) / 2.0L, (v[0] + u[1]) / 2.0L);
    const double evmRef = static_cast<double>(100.0L * std::sqrt(e2 / w2));
    // std::norm is the squared magnitude, hence the factor 10 here against 20 for the leakage,
    // which is a ratio of magnitudes.
    const double irrRef = static_cast<double>(10.0L * std::log10(std::norm(alpha) / std::norm(beta)));
    const double loRef = static_cast<double>(
        20.0L * std::log10(std::hypot(u[2], v[2]) / (std::abs(alpha) * std::sqrt(s2 / p.n()))));

    double evm = kGuard, irr = kGuard, lo = kGuard;
    ASSERT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), p.n(),
                                      &evm, &irr, &lo), 0);
    EXPECT_REL(evm, evmRef, 1e-12);
    EXPECT_REL(irr, irrRef, 1e-12);
    EXPECT_REL(lo, loRef, 1e-12);
    // The noise of 0.01 per coordinate on 40 points of radius 0.7: about
    // sqrt(2) 0.01 sqrt((40 - 3) / 40) / (|M| 0.7) of EVM.
    EXPECT_GT(evm, 1.0);
    // With |M| near 0.89 the estimate is 0.0136 / 0.62, about 2.2 %. The window is wide because it
    // only confirms the order of magnitude; the exact value was compared above.
    EXPECT_LT(evm, 3.0);
}

TEST(KrevCalibIQModQuality, NullOutputsAreNotWritten)
{
    // The noise keeps the EVM away from 0, so all three figures are ordinary finite numbers.
    const Points p = modulate({0.9, 0.2, 1.05, 3.0, 0.01, -0.02}, 8, 0.5, 1e-3);
    double all[3];
    ASSERT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), 8,
                                      &all[0], &all[1], &all[2]), 0);
    double one = kGuard;
    EXPECT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), 8,
                                      nullptr, nullptr, &one), 0);
    // The remaining figure must match to the bit, so its arithmetic may not depend on which other
    // outputs were requested. With all three null the call still succeeds.
    EXPECT_SAME_BITS(one, all[2]);
    EXPECT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), 8,
                                      nullptr, nullptr, nullptr), 0);
}

} // namespace
