// SPDX-License-Identifier: BSD-3-Clause
/*
 * affine_fit.h - the least-squares affine map between points sent to an IQ
 * modulator and the points measured, on sums centred on the means.
 *
 *   measured I = a sent I + b sent Q + k,  measured Q = c sent I + d sent Q + l
 *
 * The two rows share the design [sent I, sent Q, 1]: two problems of three
 * unknowns, solved on centred sums (the same solution as the plain normal
 * equations, better conditioned); the offsets follow from the means.
 */
#ifndef KREVLIN_DETAIL_AFFINE_FIT_H
#define KREVLIN_DETAIL_AFFINE_FIT_H

#include <cfloat>
#include <cmath>

namespace krevlin {
namespace detail {

struct AffineFit {
    double a, b, c, d, k, l;
};

// Sent points count as collinear when the determinant of their 2 x 2 scatter
// matrix is below this many rounding units of its diagonal product.
constexpr double kAffineCollinearUlps = 64.0;

// False when the sent points lie on one straight line (to rounding) or a sum
// is not finite; out is then not written.
inline bool fit_affine(const double *sI, const double *sQ, const double *mI, const double *mQ,
                       int n, AffineFit *out) noexcept
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int i = 0; i < n; ++i) {
        s0 += sI[i];
        s1 += sQ[i];
        s2 += mI[i];
        s3 += mQ[i];
    }
    const double meanI = s0 / n;
    const double meanQ = s1 / n;
    const double meanU = s2 / n;
    const double meanV = s3 / n;
    double sxx = 0.0, sxy = 0.0, syy = 0.0, sxu = 0.0, syu = 0.0, sxv = 0.0, syv = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = sI[i] - meanI;
        const double dy = sQ[i] - meanQ;
        const double du = mI[i] - meanU;
        const double dv = mQ[i] - meanV;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
        sxu += dx * du;
        syu += dy * du;
        sxv += dx * dv;
        syv += dy * dv;
    }
    const double det = sxx * syy - sxy * sxy;
    if (!std::isfinite(det) || !(det > kAffineCollinearUlps * DBL_EPSILON * sxx * syy)) {
        return false;
    }
    AffineFit f;
    f.a = (syy * sxu - sxy * syu) / det;
    f.b = (sxx * syu - sxy * sxu) / det;
    f.c = (syy * sxv - sxy * syv) / det;
    f.d = (sxx * syv - sxy * sxv) / det;
    f.k = meanU - f.a * meanI - f.b * meanQ;
    f.l = meanV - f.c * meanI - f.d * meanQ;
    *out = f;
    return true;
}

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_AFFINE_FIT_H */
