// SPDX-License-Identifier: BSD-3-Clause
/*
 * MATH_polynomial.cpp - polynomial evaluation, least-squares fit, interpolation.
 */
#include "MATH_polynomial.h"

#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"
#include "MATH_required_interface.h"

#include <climits>
#include <cstddef>

namespace {

bool bad_derivative_order(int derOrder) noexcept
{
    return derOrder != 0 && derOrder != 1;
}

// Horner's scheme carrying the derivative along: d = d*x + v first (with v
// from before its update), then v = v*x + P[k]. The value never depends on
// d, so when only the value is wanted d is not formed; the value is the same.
template <bool Derivative>
inline double horner(double x, const double *P, int polyOrder) noexcept
{
    double v = P[polyOrder];
    double d = 0.0;
    for (int k = polyOrder - 1; k >= 0; --k) {
        if constexpr (Derivative) {
            d = d * x + v;
        }
        v = v * x + P[k];
    }
    return Derivative ? d : v;
}

// Horner at four abscissae at once: four independent chains, each computed
// exactly as horner() computes it, so that their latencies overlap.
template <bool Derivative>
inline void horner4(const double *x, const double *P, int polyOrder, double *y) noexcept
{
    double v[4];
    double d[4];
    for (int q = 0; q < 4; ++q) {
        v[q] = P[polyOrder];
        d[q] = 0.0;
    }
    for (int k = polyOrder - 1; k >= 0; --k) {
        const double pk = P[k];
        for (int q = 0; q < 4; ++q) {
            if constexpr (Derivative) {
                d[q] = d[q] * x[q] + v[q];
            }
            v[q] = v[q] * x[q] + pk;
        }
    }
    for (int q = 0; q < 4; ++q) {
        y[q] = Derivative ? d[q] : v[q];
    }
}

template <bool Derivative>
void horner_vec(const double *X, const double *P, int pointNum, int polyOrder,
                double *valY) noexcept
{
    const std::ptrdiff_t n = pointNum;
    std::ptrdiff_t i = 0;
    for (; i + 4 <= n; i += 4) {
        horner4<Derivative>(X + i, P, polyOrder, valY + i);
    }
    for (; i < n; ++i) {
        valY[i] = horner<Derivative>(X[i], P, polyOrder);
    }
}

} // namespace

extern "C" {

double MATH_poly_val(double x, const double *P, int polyOrder, int derOrder) noexcept
{
    if (P == nullptr) {
        return 1.0;
    }
    if (polyOrder < 1 || bad_derivative_order(derOrder)) {
        return 2.0;
    }
    return derOrder == 0 ? horner<false>(x, P, polyOrder) : horner<true>(x, P, polyOrder);
}

int MATH_poly_val_vec(const double *X, const double *P, int pointNum, int polyOrder,
                      int derOrder, double *valY) noexcept
{
    if (X == nullptr || P == nullptr || valY == nullptr) {
        return 1;
    }
    if (pointNum < 1 || polyOrder < 1 || bad_derivative_order(derOrder)) {
        return 2;
    }
    if (derOrder == 0) {
        horner_vec<false>(X, P, pointNum, polyOrder, valY);
    } else {
        horner_vec<true>(X, P, pointNum, polyOrder, valY);
    }
    return 0;
}

int MATH_poly_fit(const double *X0, const double *Y0, int pointNum, int polyOrder,
                  double *P) noexcept
{
    if (X0 == nullptr || Y0 == nullptr || P == nullptr) {
        return 1;
    }
    if (pointNum < 1 || polyOrder < 1 || polyOrder >= pointNum) {
        return 2;
    }
    // The design matrix holds pointNum * (polyOrder + 1) doubles; a block
    // beyond what a count can hold cannot be made. Formed in 64 bits.
    const long long colNum = static_cast<long long>(polyOrder) + 1;
    if (colNum > INT_MAX || static_cast<long long>(pointNum) * colNum > INT_MAX) {
        return 3;
    }
    MATH_DATA_MATRIX A{};
    MATH_matrix_init(&A);
    if (MATH_matrix_create_new(&A, pointNum, static_cast<int>(colNum)) != 0) {
        return 3;
    }
    // Row i holds the powers of X0[i], each one multiplication from the last.
    for (int i = 0; i < pointNum; ++i) {
        const double xi = X0[i];
        double power = 1.0;
        MATH_matrix_set_element(&A, i, 0, power);
        for (int j = 1; j <= polyOrder; ++j) {
            power = power * xi;
            MATH_matrix_set_element(&A, i, j, power);
        }
    }
    // The solver reports only that it could not make its work arrays; it then
    // leaves P as it was, and the fit must not report success.
    const int solved = MATH_linear_equations_solver(&A, Y0, P);
    const int released = MATH_matrix_delete_new(&A);
    return (solved != 0 || released != 0) ? 3 : 0;
}

double MATH_poly_interp_val(const double *sourceIndex, const double *sourceData,
                            int sourcePointNum, int sourcePolyOrder, int sourceDerOrder,
                            double interpIndex) noexcept
{
    if (sourceIndex == nullptr || sourceData == nullptr) {
        return 1.0;
    }
    if (sourcePointNum < 1 || sourcePolyOrder < 1 || sourcePolyOrder >= sourcePointNum ||
        bad_derivative_order(sourceDerOrder)) {
        return 2.0;
    }
    double *P = nullptr;
    if (MATH_buffer_create(&P, sourcePolyOrder + 1) != 0) {
        return 3.0;
    }
    // With the arguments checked, the fit fails only for want of memory.
    const int fitted = MATH_poly_fit(sourceIndex, sourceData, sourcePointNum, sourcePolyOrder, P);
    const double result =
        fitted != 0 ? 3.0 : MATH_poly_val(interpIndex, P, sourcePolyOrder, sourceDerOrder);
    MATH_buffer_delete(&P);
    return result;
}

int MATH_poly_interp_val_vec(const double *sourceIndex, const double *sourceData,
                             int sourcePointNum, int sourcePolyOrder, int sourceDerOrder,
                             int interpPointNum, const double *interpIndex,
                             double *interpVal) noexcept
{
    if (sourceIndex == nullptr || sourceData == nullptr || interpIndex == nullptr ||
        interpVal == nullptr) {
        return 1;
    }
    if (sourcePointNum < 1 || sourcePolyOrder < 1 || interpPointNum < 1 ||
        sourcePolyOrder >= sourcePointNum || bad_derivative_order(sourceDerOrder)) {
        return 2;
    }
    double *P = nullptr;
    if (MATH_buffer_create(&P, sourcePolyOrder + 1) != 0) {
        return 3;
    }
    const int fitted = MATH_poly_fit(sourceIndex, sourceData, sourcePointNum, sourcePolyOrder, P);
    if (fitted == 0) {
        MATH_poly_val_vec(interpIndex, P, interpPointNum, sourcePolyOrder, sourceDerOrder,
                          interpVal);
    }
    const int released = MATH_buffer_delete(&P);
    return (fitted != 0 || released != 0) ? 3 : 0;
}

} // extern "C"
