// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_fitting.cpp - Hyper and geometric circle fits, a QR polynomial fit and
 * the quality figures of an IQ modulator calibration.
 */
#include "KREV_fitting.h"

#include "MATH_required_interface.h"
#include "detail/affine_fit.h"
#include "detail/cr_math.h"
#include "detail/double_double.h"
#include "detail/householder_qr.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>

namespace {

using krevlin::detail::cr_log10;
using krevlin::detail::householder_qr;
using krevlin::detail::apply_reflector;
using krevlin::detail::qr_solve;

constexpr double kEps = DBL_EPSILON;

/* ------------------------------------------------------------------------ */
/* Hyper fit                                                                 */
/* ------------------------------------------------------------------------ */

// Newton's method on the characteristic polynomial: the iteration count is
// bounded; from eta = 0 it converges in a handful of steps on any data that
// has a circle at all.
constexpr int kNewtonMaxIteration = 100;
constexpr double kNewtonRelStep = 1e-12;

// Points count as collinear when the determinant of their 2 x 2 scatter
// matrix is below this many rounding units of Mz^2: what is left is rounding.
constexpr double kCollinearUlps = 64.0;

struct Circle {
    double cx;
    double cy;
    double r;
};

bool finite3(double a, double b, double c) noexcept
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// The Hyper fit on centred moments. Returns false when there is no circle.
//
// With the points centred on their mean and z = x^2 + y^2, the moment matrix
// of (z, x, y, 1) is M = [[Mzz, Mxz, Myz, Mz], [Mxz, Mxx, Mxy, 0],
// [Myz, Mxy, Myy, 0], [Mz, 0, 0, 1]] and the Hyper constraint matrix
// H = [[8 Mz, 0, 0, 2], [0, 1, 0, 0], [0, 0, 1, 0], [2, 0, 0, 0]]. The circle
// is the eigenvector of M a = eta H a for the smallest non-negative eta, a root
// of -det(M - eta H) = 4 eta^4 + A2 eta^2 + A1 eta + A0, whose value at 0 is
// -det(M) <= 0.
bool hyper_fit(const double *x, const double *y, int n, Circle *out) noexcept
{
    double sx = 0.0;
    double sy = 0.0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
    }
    const double mx = sx / n;
    const double my = sy / n;
    if (!std::isfinite(mx) || !std::isfinite(my)) {
        return false;
    }

    double sxx = 0.0, syy = 0.0, sxy = 0.0, sxz = 0.0, syz = 0.0, szz = 0.0;
    for (int i = 0; i < n; ++i) {
        const double xi = x[i] - mx;
        const double yi = y[i] - my;
        const double zi = xi * xi + yi * yi;
        sxx += xi * xi;
        syy += yi * yi;
        sxy += xi * yi;
        sxz += xi * zi;
        syz += yi * zi;
        szz += zi * zi;
    }
    const double Mxx = sxx / n;
    const double Myy = syy / n;
    const double Mxy = sxy / n;
    const double Mxz = sxz / n;
    const double Myz = syz / n;
    const double Mzz = szz / n;
    if (!std::isfinite(Mzz) || !finite3(Mxx, Myy, Mxy) || !std::isfinite(Mxz) ||
        !std::isfinite(Myz)) {
        return false;
    }

    const double Mz = Mxx + Myy;
    const double covXY = Mxx * Myy - Mxy * Mxy;
    // Collinear or coincident points: the scatter matrix is singular to
    // rounding, and the "circle" is a line.
    if (!(covXY > kCollinearUlps * kEps * Mz * Mz)) {
        return false;
    }
    const double varZ = Mzz - Mz * Mz;
    const double A2 = 4.0 * covXY - 3.0 * Mz * Mz - Mzz;
    const double A1 = varZ * Mz + 4.0 * covXY * Mz - Mxz * Mxz - Myz * Myz;
    const double A0 = Mxz * (Mxz * Myy - Myz * Mxy) + Myz * (Myz * Mxx - Mxz * Mxy) - varZ * covXY;
    const double A22 = A2 + A2;

    // Newton from 0. A0 = -det(M) is never positive; a positive value is the
    // rounding of an exact circle, whose root is 0.
    double eta = 0.0;
    if (A0 < 0.0) {
        double p = A0;
        bool converged = false;
        for (int it = 0; it < kNewtonMaxIteration; ++it) {
            const double dp = A1 + eta * (A22 + 16.0 * eta * eta);
            if (!(dp != 0.0) || !std::isfinite(dp)) {
                return false;
            }
            const double next = eta - p / dp;
            const double pNext = A0 + next * (A1 + next * (A2 + 4.0 * next * next));
            if (!std::isfinite(next) || !std::isfinite(pNext)) {
                return false;
            }
            // Newton moving away from the root: the polynomial has no root
            // that this start reaches.
            if (std::fabs(pNext) > std::fabs(p) && std::fabs(next - eta) > kNewtonRelStep * std::fabs(next)) {
                return false;
            }
            const double step = next - eta;
            eta = next;
            p = pNext;
            if (pNext == 0.0 || std::fabs(step) <= kNewtonRelStep * std::fabs(eta)) {
                converged = true;
                break;
            }
        }
        if (!converged || eta < 0.0) {
            return false;
        }
    }

    const double det = eta * eta - eta * Mz + covXY;
    if (!(det != 0.0)) {
        return false;
    }
    const double ux = (Mxz * (Myy - eta) - Myz * Mxy) / det / 2.0;
    const double uy = (Myz * (Mxx - eta) - Mxz * Mxy) / det / 2.0;
    // The circle's last row gives D = 2 eta - Mz with A = 1, so
    // r^2 = (B^2 + C^2) / 4 - D = |u|^2 + Mz - 2 eta.
    const double r2 = ux * ux + uy * uy + Mz - 2.0 * eta;
    if (!std::isfinite(r2) || !(r2 > 0.0)) {
        return false;
    }
    const Circle c{ux + mx, uy + my, std::sqrt(r2)};
    if (!finite3(c.cx, c.cy, c.r)) {
        return false;
    }
    *out = c;
    return true;
}

/* ------------------------------------------------------------------------ */
/* Geometric fit                                                             */
/* ------------------------------------------------------------------------ */

constexpr double kLambdaStart = 1e-3;
constexpr double kLambdaMin = 1e-12;
constexpr double kLambdaMax = 1e16;

// The normal matrix J^T J (upper triangle), the gradient J^T d and the sum of
// squares of the orthogonal distances d_i = |p_i - c| - r at one circle.
// Row i of J is (-(x_i - cx) / rho_i, -(y_i - cy) / rho_i, -1); a point at
// the centre itself (rho_i = 0) has no direction and contributes (0, 0, -1).
struct Normal {
    double n00, n01, n02, n11, n12, n22;
    double g0, g1, g2;
    double rss;
};

Normal evaluate(const double *x, const double *y, int n, const Circle &c) noexcept
{
    Normal s{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i) {
        const double dx = x[i] - c.cx;
        const double dy = y[i] - c.cy;
        const double rho = std::sqrt(dx * dx + dy * dy);
        const double d = rho - c.r;
        double ux = 0.0;
        double uy = 0.0;
        if (rho > 0.0) {
            const double inv = 1.0 / rho;
            ux = -dx * inv;
            uy = -dy * inv;
        }
        s.n00 += ux * ux;
        s.n01 += ux * uy;
        s.n02 -= ux;
        s.n11 += uy * uy;
        s.n12 -= uy;
        s.g0 += ux * d;
        s.g1 += uy * d;
        s.g2 -= d;
        s.rss += d * d;
    }
    s.n22 = static_cast<double>(n);
    return s;
}

// Solves the symmetric positive definite 3 x 3 system [[a00, a01, a02],
// [a01, a11, a12], [a02, a12, a22]] v = b by Cholesky. False when the matrix
// is not positive definite to rounding.
bool solve3(double a00, double a01, double a02, double a11, double a12, double a22,
            const double b[3], double v[3]) noexcept
{
    if (!(a00 > 0.0)) {
        return false;
    }
    const double l00 = std::sqrt(a00);
    const double l10 = a01 / l00;
    const double l20 = a02 / l00;
    const double d1 = a11 - l10 * l10;
    if (!(d1 > 0.0)) {
        return false;
    }
    const double l11 = std::sqrt(d1);
    const double l21 = (a12 - l20 * l10) / l11;
    const double d2 = a22 - l20 * l20 - l21 * l21;
    if (!(d2 > 0.0)) {
        return false;
    }
    const double l22 = std::sqrt(d2);
    const double w0 = b[0] / l00;
    const double w1 = (b[1] - l10 * w0) / l11;
    const double w2 = (b[2] - l20 * w0 - l21 * w1) / l22;
    v[2] = w2 / l22;
    v[1] = (w1 - l21 * v[2]) / l11;
    v[0] = (w0 - l10 * v[1] - l20 * v[2]) / l00;
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Inverse of the symmetric matrix of a Normal by its cofactors; false when it
// is not positive definite.
bool invert_normal(const Normal &s, double inv[9]) noexcept
{
    const double c00 = s.n11 * s.n22 - s.n12 * s.n12;
    const double c01 = s.n02 * s.n12 - s.n01 * s.n22;
    const double c02 = s.n01 * s.n12 - s.n02 * s.n11;
    const double c11 = s.n00 * s.n22 - s.n02 * s.n02;
    const double c12 = s.n01 * s.n02 - s.n00 * s.n12;
    const double c22 = s.n00 * s.n11 - s.n01 * s.n01;
    const double det = s.n00 * c00 + s.n01 * c01 + s.n02 * c02;
    if (!(det > 0.0) || !std::isfinite(det) || !(c00 > 0.0) || !(c11 > 0.0) || !(c22 > 0.0)) {
        return false;
    }
    inv[0] = c00 / det;
    inv[1] = c01 / det;
    inv[2] = c02 / det;
    inv[3] = inv[1];
    inv[4] = c11 / det;
    inv[5] = c12 / det;
    inv[6] = inv[2];
    inv[7] = inv[5];
    inv[8] = c22 / det;
    return true;
}

/* ------------------------------------------------------------------------ */
/* Calibration quality                                                       */
/* ------------------------------------------------------------------------ */

void write_if(double *dest, double value) noexcept
{
    if (dest != nullptr) {
        *dest = value;
    }
}

// Iterative refinement of the least-squares solution z (unscaled) and its
// residual together, on the augmented system [[I, As], [As^T, 0]] [r; x] = [b; 0]
// of the column-scaled design As = V D (Bjorck): both residuals of that
// system, f = b - r - V z and g = -As^T r, are computed in double-double on
// the exact powers (Horner's scheme for V z), and the correction solved
// through the factor, As = Q [R; 0]:
//   h = R^-T g,  [d1; d2] = Q^T f,  dx = R^-1 (d1 - h),  dr = Q [h; d2].
// Refining the residual with the solution removes the error of order
// cond^2 eps |r| that refining the solution alone leaves on a large
// residual. The first correction (the residual still 0) is that of the
// solution alone and sets the residual; the second, the first to use it, may
// be larger on a large residual; both are applied. From then on the
// corrections go on as long as they shrink (measured on the scaled
// coefficients, where they are comparable) and stay above the rounding of
// the coefficients; one no smaller than the one before it (rounding reached)
// is not applied. res (n) holds the residual, f (n) and dx, g, accHi, accLo
// (m) are work arrays. False when
// a value is not finite.
constexpr int kMaxRefinements = 10;

bool refine(const double *X0, const double *Y0, const double *A, std::ptrdiff_t n,
            std::ptrdiff_t m, const double *tau, const double *expo, double *z, double *res,
            double *f, double *dx, double *g, double *accHi, double *accLo) noexcept
{
    using krevlin::detail::DD;
    using krevlin::detail::split;
    // The residual starts at 0: the first correction is then that of the
    // solution alone (g = 0), and it sets the residual.
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        res[i] = 0.0;
    }
    double previous = HUGE_VAL;
    for (int it = 0; it < kMaxRefinements; ++it) {
        for (std::ptrdiff_t j = 0; j < m; ++j) {
            accHi[j] = 0.0;
            accLo[j] = 0.0;
        }
        bool finite = true;
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            const double xi = X0[i];
            const DD xs = split(xi);
            DD v{z[m - 1], 0.0};
            for (std::ptrdiff_t j = m - 2; j >= 0; --j) {
                v = krevlin::detail::mul_add(v, xi, xs, z[j]);
            }
            // f = (b - V z) - r
            const DD d = krevlin::detail::two_sum(Y0[i], -v.hi);
            const DD e = krevlin::detail::two_sum(d.hi, -res[i]);
            f[i] = e.hi + (e.lo + (d.lo - v.lo));
            // V^T r, the powers exact in double-double (0 while r is).
            const double ri = res[i];
            if (it > 0 && ri != 0.0) {
                const DD rs = split(ri);
                DD p{1.0, 0.0};
                for (std::ptrdiff_t j = 0; j < m; ++j) {
                    const DD t = krevlin::detail::mul(p, ri, rs);
                    const DD s = krevlin::detail::add(DD{accHi[j], accLo[j]}, t);
                    accHi[j] = s.hi;
                    accLo[j] = s.lo;
                    if (j + 1 < m) {
                        p = krevlin::detail::mul(p, xi, xs);
                    }
                }
            }
            finite = finite && std::isfinite(f[i]);
        }
        for (std::ptrdiff_t j = 0; j < m; ++j) {
            g[j] = -std::ldexp(accHi[j] + accLo[j], -static_cast<int>(expo[j]));
            finite = finite && std::isfinite(g[j]);
        }
        if (!finite) {
            // The double-double residuals overflow (values near the top of
            // the range): keep what is reached, unless nothing was refined yet.
            return it > 0;
        }
        // h = R^-T g, in g.
        for (std::ptrdiff_t k = 0; k < m; ++k) {
            double sum = g[k];
            for (std::ptrdiff_t j = 0; j < k; ++j) {
                sum -= A[k * n + j] * g[j];
            }
            g[k] = sum / A[k * n + k];
        }
        // [d1; d2] = Q^T f in f; dx = R^-1 (d1 - h); f becomes [h; d2], then Q [h; d2].
        for (std::ptrdiff_t k = 0; k < m; ++k) {
            apply_reflector(A, n, k, tau[k], f);
        }
        for (std::ptrdiff_t k = m - 1; k >= 0; --k) {
            double sum = f[k] - g[k];
            for (std::ptrdiff_t j = k + 1; j < m; ++j) {
                sum -= A[j * n + k] * dx[j];
            }
            dx[k] = sum / A[k * n + k];
        }
        double size = 0.0;
        for (std::ptrdiff_t j = 0; j < m; ++j) {
            size = std::fmax(size, std::fabs(dx[j]));
            f[j] = g[j];
        }
        if (!std::isfinite(size)) {
            return false;
        }
        if (it > 1 && !(size < previous)) {
            break;
        }
        for (std::ptrdiff_t k = m - 1; k >= 0; --k) {
            apply_reflector(A, n, k, tau[k], f); // H_k is its own inverse
        }
        for (std::ptrdiff_t j = 0; j < m; ++j) {
            z[j] += std::ldexp(dx[j], -static_cast<int>(expo[j]));
        }
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            res[i] += f[i];
        }
        previous = size;
        // A correction below the rounding of every coefficient changes nothing more.
        double zsize = 0.0;
        for (std::ptrdiff_t j = 0; j < m; ++j) {
            zsize = std::fmax(zsize, std::fabs(std::ldexp(z[j], static_cast<int>(expo[j]))));
        }
        if (it > 0 && !(size > kEps * zsize)) {
            break;
        }
    }
    return true;
}

} // namespace

extern "C" {

int KREV_fit_circle_hyper(const double *x, const double *y, int pointNum,
                          double *result) noexcept
{
    if (x == nullptr || y == nullptr || result == nullptr) {
        return 1;
    }
    if (pointNum < 3) {
        return 2;
    }
    Circle c{};
    if (!hyper_fit(x, y, pointNum, &c)) {
        return 3;
    }
    result[0] = c.cx;
    result[1] = c.cy;
    result[2] = c.r;
    return 0;
}

int KREV_fit_circle_geometric(const double *x, const double *y, int pointNum, double *result,
                              int maxIteration, double tolerance, double *covariance,
                              int *iterations) noexcept
{
    if (x == nullptr || y == nullptr || result == nullptr) {
        return 1;
    }
    if (pointNum < 3 || maxIteration < 1 || !std::isfinite(tolerance) || tolerance < 0.0) {
        return 2;
    }
    Circle c{};
    if (!hyper_fit(x, y, pointNum, &c)) {
        return 3;
    }

    Normal s = evaluate(x, y, pointNum, c);
    if (!std::isfinite(s.rss)) {
        return 3;
    }
    double lambda = kLambdaStart;
    bool converged = false;
    int it = 0;
    while (it < maxIteration && !converged) {
        ++it;
        for (;;) {
            // Marquardt: (J^T J + lambda diag(J^T J)) delta = -J^T d.
            const double f = 1.0 + lambda;
            const double g[3] = {-s.g0, -s.g1, -s.g2};
            double delta[3];
            if (!solve3(s.n00 * f, s.n01, s.n02, s.n11 * f, s.n12, s.n22 * f, g, delta)) {
                lambda *= 10.0;
                if (lambda > kLambdaMax) {
                    return 3;
                }
                continue;
            }
            const double limit = tolerance * c.r;
            if (std::fabs(delta[0]) <= limit && std::fabs(delta[1]) <= limit &&
                std::fabs(delta[2]) <= limit) {
                converged = true;
                break;
            }
            const Circle trial{c.cx + delta[0], c.cy + delta[1], c.r + delta[2]};
            bool accepted = false;
            if (finite3(trial.cx, trial.cy, trial.r) && trial.r > 0.0) {
                const Normal t = evaluate(x, y, pointNum, trial);
                if (t.rss < s.rss) {
                    c = trial;
                    s = t;
                    accepted = true;
                }
            }
            if (accepted) {
                lambda = std::fmax(lambda / 10.0, kLambdaMin);
                break;
            }
            lambda *= 10.0;
            if (lambda > kLambdaMax) {
                // No step, however short, lowers the sum of squares: the
                // circle is the minimum to rounding.
                converged = true;
                break;
            }
        }
    }

    double cov[9];
    if (covariance != nullptr) {
        double inv[9];
        if (!invert_normal(s, inv)) {
            return 3;
        }
        const double sigma2 = pointNum > 3 ? s.rss / (pointNum - 3) : std::nan("");
        for (int k = 0; k < 9; ++k) {
            cov[k] = sigma2 * inv[k];
        }
    }
    result[0] = c.cx;
    result[1] = c.cy;
    result[2] = c.r;
    if (covariance != nullptr) {
        for (int k = 0; k < 9; ++k) {
            covariance[k] = cov[k];
        }
    }
    if (iterations != nullptr) {
        *iterations = it;
    }
    return converged ? 0 : 4;
}

int KREV_poly_fit_stable(const double *X0, const double *Y0, int pointNum, int polyOrder,
                         double *P) noexcept
{
    if (X0 == nullptr || Y0 == nullptr || P == nullptr) {
        return 1;
    }
    if (pointNum < 1 || polyOrder < 1 || polyOrder >= pointNum) {
        return 2;
    }
    // One work array: the factor (n x m, column-major), the right-hand side
    // and the residual (n each), and tau, the scale exponents, the column
    // norms, the solution and four work vectors of the refinement (m each). Its size is formed in 64 bits.
    const long long n64 = pointNum;
    const long long m64 = static_cast<long long>(polyOrder) + 1;
    const long long total = n64 * (m64 + 2) + 8 * m64;
    if (total > INT_MAX) {
        return 3;
    }
    double *work = nullptr;
    if (MATH_buffer_create(&work, static_cast<int>(total)) != 0) {
        return 3;
    }
    const std::ptrdiff_t n = pointNum;
    const std::ptrdiff_t m = polyOrder + 1;
    double *A = work;
    double *b = A + n * m;
    double *r = b + n;
    double *tau = r + n;
    double *expo = tau + m;
    double *cnorm = expo + m;
    double *z = cnorm + m;
    double *dx = z + m;
    double *g = dx + m;
    double *accHi = g + m;
    double *accLo = accHi + m;

    bool ok = true;
    // The Vandermonde matrix, each power one multiplication from the last.
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double xi = X0[i];
        double power = 1.0;
        A[i] = power;
        for (std::ptrdiff_t j = 1; j < m; ++j) {
            power = power * xi;
            A[j * n + i] = power;
        }
        b[i] = Y0[i];
    }
    // Column scaling by powers of two (exact): the largest element of each
    // column in [0.5, 1).
    for (std::ptrdiff_t j = 0; j < m && ok; ++j) {
        double *col = A + j * n;
        double big = 0.0;
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            big = std::fmax(big, std::fabs(col[i]));
        }
        if (!std::isfinite(big) || !(big > 0.0)) {
            ok = false;
            break;
        }
        int e = 0;
        std::frexp(big, &e);
        expo[j] = e;
        // A product by a power of two is exact (short of the subnormal
        // range), as ldexp is; 2^-e itself is finite unless the column is
        // far in the subnormal range, where ldexp scales each element.
        double ss = 0.0;
        if (e > -1023) {
            const double scale = std::ldexp(1.0, -e);
            for (std::ptrdiff_t i = 0; i < n; ++i) {
                col[i] *= scale;
                ss += col[i] * col[i];
            }
        } else {
            for (std::ptrdiff_t i = 0; i < n; ++i) {
                col[i] = std::ldexp(col[i], -e);
                ss += col[i] * col[i];
            }
        }
        cnorm[j] = std::sqrt(ss);
    }
    // Householder QR (unpivoted); a column with no part of its own outside the
    // span of the columns before it makes the design rank-deficient.
    ok = ok && householder_qr(A, n, m, cnorm, tau);
    if (ok) {
        qr_solve(A, n, m, tau, b, z);
        for (std::ptrdiff_t j = 0; j < m; ++j) {
            z[j] = std::ldexp(z[j], -static_cast<int>(expo[j]));
        }
        ok = refine(X0, Y0, A, n, m, tau, expo, z, r, b, dx, g, accHi, accLo);
        for (std::ptrdiff_t j = 0; j < m; ++j) {
            ok = ok && std::isfinite(z[j]);
        }
    }
    if (ok) {
        for (std::ptrdiff_t j = 0; j < m; ++j) {
            P[j] = z[j];
        }
    }
    const int released = MATH_buffer_delete(&work);
    return ok && released == 0 ? 0 : 3;
}

int KREV_calibIQMod_quality(const double *dataIn_I, const double *dataIn_Q,
                            const double *dataOut_I, const double *dataOut_Q, int pno,
                            double *evm_percent, double *irr_dB, double *lo_dBc) noexcept
{
    if (dataIn_I == nullptr || dataIn_Q == nullptr || dataOut_I == nullptr ||
        dataOut_Q == nullptr || pno < 3) {
        return -1;
    }
    krevlin::detail::AffineFit fit{};
    if (!krevlin::detail::fit_affine(dataIn_I, dataIn_Q, dataOut_I, dataOut_Q, pno, &fit)) {
        return -1;
    }
    const double a = fit.a;
    const double b = fit.b;
    const double c = fit.c;
    const double d = fit.d;
    const double k = fit.k;
    const double l = fit.l;

    double eSum = 0.0;
    double mSum = 0.0;
    double sSum = 0.0;
    for (int i = 0; i < pno; ++i) {
        const double si = dataIn_I[i];
        const double sq = dataIn_Q[i];
        const double wi = a * si + b * sq;
        const double wq = c * si + d * sq;
        const double ei = dataOut_I[i] - (wi + k);
        const double eq = dataOut_Q[i] - (wq + l);
        eSum += ei * ei + eq * eq;
        mSum += wi * wi + wq * wq;
        sSum += si * si + sq * sq;
    }
    const double alphaRe = (a + d) / 2.0;
    const double alphaIm = (c - b) / 2.0;
    const double betaRe = (a - d) / 2.0;
    const double betaIm = (c + b) / 2.0;
    const double alpha2 = alphaRe * alphaRe + alphaIm * alphaIm;
    const double beta2 = betaRe * betaRe + betaIm * betaIm;
    const double leak2 = k * k + l * l;
    if (!std::isfinite(eSum) || !std::isfinite(mSum) || !std::isfinite(sSum) ||
        !std::isfinite(leak2) || !std::isfinite(beta2) || !(alpha2 > 0.0) ||
        !std::isfinite(alpha2) || !(mSum > 0.0)) {
        return -1;
    }
    const double evm = 100.0 * std::sqrt(eSum / mSum);
    // Differences of logarithms: no ratio of the squares can overflow or
    // underflow on the way.
    const double irr = beta2 > 0.0 ? 10.0 * (cr_log10(alpha2) - cr_log10(beta2)) : HUGE_VAL;
    // Relative to (|alpha| rms|sent|)^2 = alpha2 sSum / pno.
    const double lo = leak2 > 0.0 ? 10.0 * (cr_log10(leak2) + cr_log10(static_cast<double>(pno)) -
                                           cr_log10(alpha2) - cr_log10(sSum))
                                  : -HUGE_VAL;
    write_if(evm_percent, evm);
    write_if(irr_dB, irr);
    write_if(lo_dBc, lo);
    return 0;
}

} // extern "C"
