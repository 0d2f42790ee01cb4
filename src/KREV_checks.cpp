// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_checks.cpp - the verdicts on a fit's input: the reciprocal condition
 * number of a circle or cosine fit, the robust circle fit with the points it
 * kept, and the averaging window of an RF record for an array of any length.
 */
#include "KREV_checks.h"

#include "detail/cr_math.h"
#include "detail/phase.h"
#include "detail/rf_fits.h"
#include "detail/rf_waveform.h"

#include <cmath>

namespace {


// The upper triangle of R, row-major: R[i][j] for j >= i (the rest stays 0).
struct Triangle {
    double r[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
};

// The hypotenuse of a Givens rotation. The operands are bounded (the rows
// are scaled to entries of order 1, so R's entries stay below some
// pointNum), so the sum of squares cannot overflow; cr_hypot only where it
// could underflow.
inline double hypotenuse(double a, double b) noexcept
{
    const double ss = a * a + b * b;
    return ss > 0x1p-900 ? std::sqrt(ss) : krevlin::detail::cr_hypot(a, b);
}

// Takes the row v into R by three Givens rotations: afterwards R^T R has
// grown by v v^T, as a QR factorisation of the rows seen so far. The Gram
// matrix itself is never formed.
void add_row(Triangle &t, double v0, double v1, double v2) noexcept
{
    double v[3] = {v0, v1, v2};
    for (int k = 0; k < 3; ++k) {
        if (v[k] == 0.0) {
            continue;
        }
        const double a = t.r[k][k];
        const double rho = hypotenuse(a, v[k]);
        const double c = a / rho;
        const double s = v[k] / rho;
        t.r[k][k] = rho;
        v[k] = 0.0;
        for (int j = k + 1; j < 3; ++j) {
            const double rj = t.r[k][j];
            const double vj = v[j];
            t.r[k][j] = c * rj + s * vj;
            v[j] = c * vj - s * rj;
        }
    }
}

// Singular values of the 3 x 3 R by one-sided (Hestenes) Jacobi: the columns
// are rotated in pairs until every pair is orthogonal to rounding; the
// singular values are then their norms. Two columns that are equal bit for
// bit become one of norm 0 exactly, so an exactly degenerate set gives 0.
// Returns s_min / s_max.
double rcond_of(const Triangle &t) noexcept
{
    double a[3][3]; // a[j] is column j of R
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            a[j][i] = t.r[i][j];
        }
    }
    constexpr double kEps = 2.220446049250313e-16;
    for (int sweep = 0; sweep < 60; ++sweep) {
        bool rotated = false;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                double alpha = 0.0;
                double beta = 0.0;
                double gamma = 0.0;
                for (int i = 0; i < 3; ++i) {
                    alpha += a[p][i] * a[p][i];
                    beta += a[q][i] * a[q][i];
                    gamma += a[p][i] * a[q][i];
                }
                if (gamma == 0.0 || std::fabs(gamma) <= kEps * std::sqrt(alpha) * std::sqrt(beta)) {
                    continue;
                }
                rotated = true;
                const double zeta = (beta - alpha) / (2.0 * gamma);
                const double tn = (zeta >= 0.0 ? 1.0 : -1.0) /
                                  (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
                const double c = 1.0 / std::sqrt(1.0 + tn * tn);
                const double s = c * tn;
                for (int i = 0; i < 3; ++i) {
                    const double ap = a[p][i];
                    const double aq = a[q][i];
                    a[p][i] = c * ap - s * aq;
                    a[q][i] = s * ap + c * aq;
                }
            }
        }
        if (!rotated) {
            break;
        }
    }
    double smin = 0.0;
    double smax = 0.0;
    for (int j = 0; j < 3; ++j) {
        using krevlin::detail::cr_hypot;
        const double n = cr_hypot(cr_hypot(a[j][0], a[j][1]), a[j][2]);
        if (j == 0 || n < smin) {
            smin = n;
        }
        if (n > smax) {
            smax = n;
        }
    }
    // s_max >= 1: the column of ones alone has norm sqrt(pointNum).
    const double r = smin / smax;
    return r > 1.0 ? 1.0 : r;
}

// rcond of the circle's rows [x', y', 1]. The coordinates are first scaled by
// a power of two when they are so large that their differences could
// overflow (exact for every normal number); the centred values are divided
// by their largest magnitude before they are squared, so that neither huge
// nor tiny coordinates overflow or underflow.
double circle_rcond(const double *x, const double *y, int n) noexcept
{
    double big = 0.0;
    for (int i = 0; i < n; ++i) {
        big = std::fmax(big, std::fmax(std::fabs(x[i]), std::fabs(y[i])));
    }
    const double pre = big > 0x1p1000 ? 0x1p-64 : 1.0;
    const double inv_n = 1.0 / static_cast<double>(n);
    double mx = 0.0;
    double my = 0.0;
    for (int i = 0; i < n; ++i) {
        mx += (x[i] * pre) * inv_n;
        my += (y[i] * pre) * inv_n;
    }
    double m = 0.0;
    for (int i = 0; i < n; ++i) {
        m = std::fmax(m, std::fmax(std::fabs(x[i] * pre - mx), std::fabs(y[i] * pre - my)));
    }
    if (m == 0.0) {
        return 0.0; // every point the same: no circle at all
    }
    double ss = 0.0;
    for (int i = 0; i < n; ++i) {
        const double u = (x[i] * pre - mx) / m;
        const double v = (y[i] * pre - my) / m;
        ss += u * u + v * v;
    }
    // rms distance from the mean, in units of m: in [1 / sqrt(n), sqrt(2)].
    const double rms = std::sqrt(ss * inv_n);
    Triangle t;
    for (int i = 0; i < n; ++i) {
        const double u = (x[i] * pre - mx) / m / rms;
        const double v = (y[i] * pre - my) / m / rms;
        add_row(t, u, v, 1.0);
    }
    return rcond_of(t);
}

// rcond of the cosine's rows [cos p, sin p, 1], p formed as the fit forms it;
// false when a phase is so large (beyond 5.7e307 degrees) that p overflows.
bool cosine_rcond(const double *pha_deg, int n, double *rcond) noexcept
{
    Triangle t;
    for (int i = 0; i < n; ++i) {
        const double pha = krevlin::detail::radians_of(pha_deg[i]);
        if (!std::isfinite(pha)) {
            return false;
        }
        double s = 0.0, c = 0.0;
        krevlin::detail::cr_sincos(pha, &s, &c);
        add_row(t, c, s, 1.0);
    }
    *rcond = rcond_of(t);
    return true;
}

bool all_finite(const double *v, int n) noexcept
{
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" {

int KREV_fit_conditioning(const double *x, const double *y, int pointNum, int model,
                          double *rcond) noexcept
{
    if (x == nullptr || rcond == nullptr || (model == KREV_FIT_MODEL_CIRCLE && y == nullptr)) {
        return 1;
    }
    if (pointNum < 3 || (model != KREV_FIT_MODEL_CIRCLE && model != KREV_FIT_MODEL_COSINE)) {
        return 2;
    }
    if (!all_finite(x, pointNum) || (model == KREV_FIT_MODEL_CIRCLE && !all_finite(y, pointNum))) {
        *rcond = 0.0;
        return 3;
    }
    if (model == KREV_FIT_MODEL_CIRCLE) {
        *rcond = circle_rcond(x, y, pointNum);
        return 0;
    }
    double r = 0.0;
    if (!cosine_rcond(x, pointNum, &r)) {
        *rcond = 0.0;
        return 3;
    }
    *rcond = r;
    return 0;
}

int KREV_fit_circle_opt_kept(double *x, double *y, int point_num, double *result,
                             double xerr_threshold, double yerr_threshold, double aerr_threshold,
                             int max_iteration, unsigned char *kept, int *keptNum) noexcept
{
    return krevlin::detail::fit_circle_opt(x, y, point_num, result, xerr_threshold,
                                           yerr_threshold, aerr_threshold, max_iteration, kept,
                                           keptNum);
}

int KREV_RFWaveformWindow(const ORVIK_struc_RFWaveform *rec, int pointNum, int *start,
                          int *length) noexcept
{
    if (rec == nullptr || start == nullptr || length == nullptr || pointNum < 1) {
        return -1;
    }
    krevlin::detail::AveragingWindow w{};
    if (!krevlin::detail::averaging_window(rec->sampleFreq_MHz, rec->sampleDelay_ns,
                                           rec->avgStartTime_ns, rec->avgTime_ns, pointNum,
                                           &w)) {
        return -1;
    }
    *start = w.start;
    *length = w.length > 0 ? w.length : 0;
    return 0;
}

} // extern "C"
