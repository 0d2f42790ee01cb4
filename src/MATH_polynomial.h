/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file MATH_polynomial.h
 * @brief Least-squares polynomial fits, evaluation of a
 * polynomial or its first derivative, and interpolation (fit, then evaluate).
 *
 * A polynomial of order n is an array P of n + 1 doubles in ascending powers:
 * P[0] is the constant term, P[n] the coefficient of x^n. The order is at
 * least 1 everywhere (a constant polynomial is refused). A derivative order
 * is 0 for the value and 1 for the first derivative; no other is supported.
 *
 * MATH_poly_val and MATH_poly_interp_val return a double and report a refusal
 * or a failure as the value 1.0, 2.0 or 3.0 in place of the result. These
 * values are part of the interface and cannot be told from a computed value:
 * a caller that must tell them apart validates the arguments before the call.
 */
#ifndef MATH_POLYNOMIAL_H
#define MATH_POLYNOMIAL_H

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Value or first derivative of a polynomial at one point, by Horner's scheme
 * carrying the derivative along: v = P[n], d = 0; for k = n-1 down to 0,
 * d = d*x + v, then v = v*x + P[k].
 * @param[in] x          abscissa
 * @param[in] P          polyOrder + 1 coefficients, ascending powers
 * @param[in] polyOrder  order of the polynomial, >= 1
 * @param[in] derOrder   0 for p(x), 1 for p'(x)
 * @return p(x) or p'(x); the sentinel 1.0 when P is null (whatever the other
 *         arguments), 2.0 when polyOrder < 1 or derOrder is neither 0 nor 1.
 */
KREVLIN_API double MATH_poly_val(double x, const double *P, int polyOrder,
                                 int derOrder) KREVLIN_NOEXCEPT;

/**
 * MATH_poly_val at each of pointNum abscissae.
 * @param[in]  X          pointNum abscissae
 * @param[in]  P          polyOrder + 1 coefficients, ascending powers
 * @param[in]  pointNum   number of abscissae, >= 1
 * @param[in]  polyOrder  order of the polynomial, >= 1
 * @param[in]  derOrder   0 for the values, 1 for the first derivatives
 * @param[out] valY       pointNum results: valY[i] = p(X[i]) or p'(X[i])
 * @return 0 evaluated; 1 X, P or valY is null; 2 pointNum < 1, polyOrder < 1
 *         or derOrder neither 0 nor 1. Nothing is written on failure.
 */
KREVLIN_API int MATH_poly_val_vec(const double *X, const double *P, int pointNum, int polyOrder,
                                  int derOrder, double *valY) KREVLIN_NOEXCEPT;

/**
 * Least-squares polynomial through the points (X0[i], Y0[i]).
 *
 * Builds the pointNum x (polyOrder + 1) design matrix of the powers of X0[i]
 * (each power one multiplication from the previous one) and solves it with
 * MATH_linear_equations_solver: directly when pointNum = polyOrder + 1, so the
 * polynomial passes through every point, else through the normal equations.
 * The abscissae are not tested: with fewer distinct abscissae than
 * coefficients the system is singular and P receives what the solver yields.
 * The design matrix is made and released within the call.
 *
 * @param[in]  X0         pointNum abscissae
 * @param[in]  Y0         pointNum ordinates
 * @param[in]  pointNum   number of points, > polyOrder
 * @param[in]  polyOrder  order of the polynomial, >= 1 and < pointNum
 * @param[out] P          polyOrder + 1 coefficients, ascending powers
 * @return 0 fitted; 1 X0, Y0 or P is null; 2 pointNum < 1, polyOrder < 1 or
 *         polyOrder >= pointNum; 3 the design matrix cannot be made (also when
 *         pointNum * (polyOrder + 1) exceeds INT_MAX elements) or released, or
 *         the solver cannot make its work arrays. P is left as it was on 1, 2
 *         and on a 3 for a matrix or work array that could not be made.
 */
KREVLIN_API int MATH_poly_fit(const double *X0, const double *Y0, int pointNum, int polyOrder,
                              double *P) KREVLIN_NOEXCEPT;

/**
 * Value or first derivative at one abscissa of the least-squares polynomial
 * fitted afresh to the source points (MATH_poly_fit, then MATH_poly_val). The
 * coefficient array is made with MATH_buffer_create and released in the call.
 * @param[in] sourceIndex      sourcePointNum abscissae (any real values)
 * @param[in] sourceData       sourcePointNum ordinates
 * @param[in] sourcePointNum   number of source points, > sourcePolyOrder
 * @param[in] sourcePolyOrder  order of the polynomial, >= 1 and < sourcePointNum
 * @param[in] sourceDerOrder   0 for the value, 1 for the first derivative
 * @param[in] interpIndex      abscissa at which to evaluate
 * @return the value or derivative; the sentinel 1.0 when sourceIndex or
 *         sourceData is null; 2.0 when sourcePointNum < 1, sourcePolyOrder < 1,
 *         sourcePolyOrder >= sourcePointNum or sourceDerOrder is neither 0
 *         nor 1; 3.0 when the coefficient array or the fit's work arrays
 *         cannot be made.
 */
KREVLIN_API double MATH_poly_interp_val(const double *sourceIndex, const double *sourceData,
                                        int sourcePointNum, int sourcePolyOrder,
                                        int sourceDerOrder, double interpIndex) KREVLIN_NOEXCEPT;

/**
 * Values or first derivatives at interpPointNum abscissae of the least-squares
 * polynomial fitted afresh to the source points (MATH_poly_fit, then
 * MATH_poly_val_vec). The coefficient array is made with MATH_buffer_create
 * and released in the call.
 * @param[in]  sourceIndex      sourcePointNum abscissae (any real values)
 * @param[in]  sourceData       sourcePointNum ordinates
 * @param[in]  sourcePointNum   number of source points, > sourcePolyOrder
 * @param[in]  sourcePolyOrder  order of the polynomial, >= 1 and < sourcePointNum
 * @param[in]  sourceDerOrder   0 for the values, 1 for the first derivatives
 * @param[in]  interpPointNum   number of abscissae to evaluate at, >= 1
 * @param[in]  interpIndex      interpPointNum abscissae
 * @param[out] interpVal        interpPointNum results
 * @return 0 evaluated; 1 sourceIndex, sourceData, interpIndex or interpVal is
 *         null; 2 sourcePointNum < 1, sourcePolyOrder < 1, interpPointNum < 1,
 *         sourcePolyOrder >= sourcePointNum or sourceDerOrder neither 0 nor 1
 *         (tested in that order); 3 the coefficient array or the fit's work
 *         arrays cannot be made (interpVal left as it was), or the coefficient
 *         array cannot be released. Nothing is written on 1 and 2.
 */
KREVLIN_API int MATH_poly_interp_val_vec(const double *sourceIndex, const double *sourceData,
                                         int sourcePointNum, int sourcePolyOrder,
                                         int sourceDerOrder, int interpPointNum,
                                         const double *interpIndex,
                                         double *interpVal) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* MATH_POLYNOMIAL_H */
