// SPDX-License-Identifier: BSD-3-Clause
/*
 * householder_qr.h - the Householder QR factorisation of a column-major
 * n x m design (n >= m), in place, and the least-squares solve through it.
 *
 * The factor is held as LAPACK holds it: R on and above the diagonal, the
 * reflectors v_k (v_k[k] = 1, not stored) below it, their factors tau_k in a
 * vector of m. Every sum runs in increasing row order; no fused multiply-add.
 */
#ifndef KREVLIN_DETAIL_HOUSEHOLDER_QR_H
#define KREVLIN_DETAIL_HOUSEHOLDER_QR_H

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace krevlin {
namespace detail {

// Applies H_k = I - tau v v^T (v[0] = 1, v[1..] below the diagonal of column
// k of the factor) to the vector b of n elements.
inline void apply_reflector(const double *A, std::ptrdiff_t n, std::ptrdiff_t k, double tau,
                            double *b) noexcept
{
    if (tau == 0.0) {
        return;
    }
    const double *v = A + k * n;
    double w = b[k];
    for (std::ptrdiff_t i = k + 1; i < n; ++i) {
        w += v[i] * b[i];
    }
    w *= tau;
    b[k] -= w;
    for (std::ptrdiff_t i = k + 1; i < n; ++i) {
        b[i] -= w * v[i];
    }
}

// Factors A (n x m, column-major) in place, unpivoted, writing tau (m). cnorm
// (m) holds the Euclidean norms of the columns before the factorisation: a
// column whose diagonal element of R is not above n eps times its norm has
// no part of its own outside the span of the columns before it but rounding,
// and the design counts as rank-deficient. Stops at the first such column
// (or a non-finite one) and returns false; true when R is of full rank.
inline bool householder_qr(double *A, std::ptrdiff_t n, std::ptrdiff_t m, const double *cnorm,
                           double *tau) noexcept
{
    for (std::ptrdiff_t k = 0; k < m; ++k) {
        double *col = A + k * n;
        const double alpha = col[k];
        double ss = 0.0;
        for (std::ptrdiff_t i = k + 1; i < n; ++i) {
            ss += col[i] * col[i];
        }
        double rkk = alpha;
        tau[k] = 0.0;
        if (ss > 0.0) {
            const double beta = -std::copysign(std::sqrt(alpha * alpha + ss), alpha);
            tau[k] = (beta - alpha) / beta;
            const double scale = 1.0 / (alpha - beta);
            for (std::ptrdiff_t i = k + 1; i < n; ++i) {
                col[i] *= scale;
            }
            rkk = beta;
            col[k] = beta;
            for (std::ptrdiff_t j = k + 1; j < m; ++j) {
                double *cj = A + j * n;
                double w = cj[k];
                for (std::ptrdiff_t i = k + 1; i < n; ++i) {
                    w += col[i] * cj[i];
                }
                w *= tau[k];
                cj[k] -= w;
                for (std::ptrdiff_t i = k + 1; i < n; ++i) {
                    cj[i] -= w * col[i];
                }
            }
        }
        if (!(std::fabs(rkk) > static_cast<double>(n) * DBL_EPSILON * cnorm[k]) ||
            !std::isfinite(rkk)) {
            return false;
        }
    }
    return true;
}

// Solves R z = (Q^T b)[0..m-1] for the factor held in A (R on and above the
// diagonal, the reflectors below) and the m values tau; b is overwritten with
// Q^T b, z receives the m values.
inline void qr_solve(const double *A, std::ptrdiff_t n, std::ptrdiff_t m, const double *tau,
                     double *b, double *z) noexcept
{
    for (std::ptrdiff_t k = 0; k < m; ++k) {
        apply_reflector(A, n, k, tau[k], b);
    }
    for (std::ptrdiff_t k = m - 1; k >= 0; --k) {
        double s = b[k];
        for (std::ptrdiff_t j = k + 1; j < m; ++j) {
            s -= A[j * n + k] * z[j];
        }
        z[k] = s / A[k * n + k];
    }
}

} // namespace detail
} // namespace krevlin

#endif // KREVLIN_DETAIL_HOUSEHOLDER_QR_H
