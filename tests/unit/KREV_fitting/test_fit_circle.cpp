// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_fitting's circle fits: Hyper and geometric, on exact circles and arcs,
 * against their definitions, on degenerate clouds, without heap, and the
 * geometric fit's minimum, iteration limit and covariance.
 */
#include "KREV_fitting.h"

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

namespace {

using krevtest::kGuard;
using Vec = std::vector<double>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using krevtest::rad;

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
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    Cloud c;
    const bool full = spanDeg >= 360.0;
    for (int i = 0; i < n; ++i) {
        const double t = rad(startDeg + spanDeg * i / (full ? n : n - 1));
        c.x.push_back(cx + r * std::cos(t) + sigma * noise(gen));
        c.y.push_back(cy + r * std::sin(t) + sigma * noise(gen));
    }
    return c;
}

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
    double cx, cy, r, start, span;
    int n;
    double tol; // relative to the radius; grows as the arc shortens
    const char *what;
};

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

void expect_circle(const double *got, const ExactCase &c)
{
    const double tol = c.tol * c.r;
    EXPECT_NEAR(got[0], c.cx, tol) << c.what;
    EXPECT_NEAR(got[1], c.cy, tol) << c.what;
    EXPECT_NEAR(got[2], c.r, tol) << c.what;
}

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
    long double d = 0.0L;
    for (int c = 0; c < 4; ++c) {
        long double sub[3][3];
        for (int i = 1; i < 4; ++i) {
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
        double span, sigma;
        int n;
    } cases[] = {{360.0, 0.05, 40}, {180.0, 0.05, 30}, {90.0, 0.02, 20}, {45.0, 0.01, 20}};
    for (const Case &k : cases) {
        const Cloud p = arc(0.7, -0.2, 1.3, 40.0, k.span, k.n, k.sigma * 1.3, 5);
        double res[3];
        ASSERT_EQ(KREV_fit_circle_hyper(p.x.data(), p.y.data(), p.n(), res), 0) << k.span;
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
        const long double eta = aMa / aHa;
        for (int r = 0; r < 4; ++r) {
            const long double e = Ma[r] - eta * Ha[r];
            resid += e * e;
            norm += Ma[r] * Ma[r];
        }
        EXPECT_GE(eta, 0.0L) << k.span;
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

std::vector<Degenerate> degenerate_clouds()
{
    std::vector<Degenerate> d;
    d.push_back({{{0, 1, 2, 3}, {0, 1, 2, 3}}, "collinear, diagonal"});
    d.push_back({{{-1, 0.5, 7, 2}, {4, 4, 4, 4}}, "collinear, horizontal"});
    d.push_back({{{3, 3, 3}, {-1, 5, 2}}, "collinear, vertical, three points"});
    d.push_back({{{0.1, 0.2, 0.3, 0.4, 0.5}, {0.3, 0.5, 0.7, 0.9, 1.1}}, "collinear, inexact"});
    d.push_back({{{2, 2, 2, 2}, {-3, -3, -3, -3}}, "coincident"});
    d.push_back({{{1, 4, 1, 4, 1}, {2, 6, 2, 6, 2}}, "two distinct points"});
    d.push_back({{{0, 1, kNaN, 2}, {1, 0, 3, 2}}, "NaN"});
    d.push_back({{{0, 1, 0, 2}, {1, 0, kInf, 2}}, "infinity"});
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
            for (double h : {-1e-6, 1e-6}) {
                double q[3] = {geo[0], geo[1], geo[2]};
                q[j] += h;
                EXPECT_GT(rss_of(p, q[0], q[1], q[2]), f) << k.span << " parameter " << j;
            }
        }
        EXPECT_LE(iterations, 12) << k.span;
    }
}

TEST(KrevFitCircleGeometric, IterationLimitAndTolerance)
{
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
    EXPECT_LE(itLoose, itTight);
    EXPECT_LE(itTight, itZero);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(loose[j], tight[j], 1e-5);
        EXPECT_NEAR(zero[j], tight[j], 1e-12);
    }
    EXPECT_LE(rss_of(p, zero[0], zero[1], zero[2]), rss_of(p, loose[0], loose[1], loose[2]));

    // The same call with the optional outputs null gives the same circle.
    double bare[3];
    EXPECT_EQ(KREV_fit_circle_geometric(p.x.data(), p.y.data(), p.n(), bare, 50, 1e-14, nullptr,
                                        nullptr), 0);
    for (int j = 0; j < 3; ++j) {
        EXPECT_SAME_BITS(bare[j], tight[j]);
    }
}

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
            covMean[k] += cov[k] / trials;
        }
        EXPECT_EQ(cov[1], cov[3]);
        EXPECT_EQ(cov[2], cov[6]);
        EXPECT_EQ(cov[5], cov[7]);
    }
    for (const auto &f : fits) {
        for (int j = 0; j < 3; ++j) {
            sum[j] += f[j] / trials;
        }
    }
    for (const auto &f : fits) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                sumsq[i][j] += (f[i] - sum[i]) * (f[j] - sum[j]) / (trials - 1);
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double pred = covMean[3 * i + j];
            const double sdProd = std::sqrt(covMean[4 * i] * covMean[4 * j]);
            const double rho = pred / sdProd;
            const double se = sdProd * std::sqrt((1.0 + rho * rho) / trials);
            EXPECT_NEAR(sumsq[i][j], pred, 4.0 * se) << "element " << i << ", " << j;
        }
    }
    // The fit is unbiased to within its spread over the trials.
    EXPECT_NEAR(sum[0], cx, 4.0 * std::sqrt(covMean[0] / trials));
    EXPECT_NEAR(sum[1], cy, 4.0 * std::sqrt(covMean[4] / trials));
    EXPECT_NEAR(sum[2], r, 4.0 * std::sqrt(covMean[8] / trials));
}


} // namespace
