/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file KREV_fitting.h
 * @brief Circle fits without the algebraic fit's bias, a polynomial fit that
 * keeps its digits on ill-conditioned abscissae, and quality figures of an IQ
 * modulator calibration.
 *
 * These stand beside the RF common layer's circle fit (Orvik_common_fit_circle),
 * the polynomial fit MATH_poly_fit and the IQ modulator calibration
 * (ORVIK_func_calibIQModDistortion), which they leave unchanged:
 *
 * - KREV_fit_circle_hyper: the Hyper algebraic fit of Al-Sharadqah and Chernov
 *   (2009), whose radius has no bias of order sigma^2/R on any arc, at the
 *   cost of one pass more than the plain algebraic fit.
 * - KREV_fit_circle_geometric: the orthogonal-distance (geometric) fit,
 *   refined by Levenberg-Marquardt from the Hyper fit, with the covariance of
 *   its parameters.
 * - KREV_poly_fit_stable: least squares through a Householder QR of the
 *   column-scaled Vandermonde matrix, solution and residual refined in
 *   double-double.
 * - KREV_calibIQMod_quality: residual error-vector magnitude, image-rejection
 *   ratio and carrier leakage of the affine modulator model.
 *
 * The circle fits and the quality figures use no heap; the polynomial fit
 * makes one work array through MATH_buffer_create and releases it on every
 * path. Nothing is printed. Arguments are tested in the documented order
 * before anything is written, and nothing is written on failure. The inputs
 * are only read.
 */
#ifndef KREV_FITTING_H
#define KREV_FITTING_H

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Hyper algebraic circle fit (Al-Sharadqah and Chernov, 2009).
 *
 * The points are centred on their mean and their moments formed; the circle
 * A (x^2 + y^2) + B x + C y + D = 0 minimises the algebraic distance subject to
 * the Hyper constraint, that is the generalised eigenvector of the moment
 * matrix for the smallest non-negative root eta of its characteristic
 * polynomial 4 eta^4 + A2 eta^2 + A1 eta + A0, found by Newton's method from
 * eta = 0. The radius carries no bias of order sigma^2 / R.
 *
 * @param[in]  x         pointNum abscissae (for instance I)
 * @param[in]  y         pointNum ordinates (for instance Q)
 * @param[in]  pointNum  number of points, >= 3
 * @param[out] result    3 values: centre x, centre y, radius (> 0)
 * @return 0 fitted; 1 x, y or result is null; 2 pointNum < 3; 3 no circle:
 *         the points are collinear or coincident (to rounding), a value is
 *         not finite, or the characteristic polynomial has no root that
 *         Newton's method from 0 reaches. result is written only on 0.
 */
KREVLIN_API int KREV_fit_circle_hyper(const double *x, const double *y, int pointNum,
                                      double *result) KREVLIN_NOEXCEPT;

/**
 * Geometric circle fit: the circle that minimises the sum of squared
 * orthogonal distances sum (|p_i - c| - r)^2, by Levenberg-Marquardt (with
 * Marquardt's diagonal scaling) started from KREV_fit_circle_hyper.
 *
 * One iteration evaluates the Jacobian at the current circle and tries damped
 * Gauss-Newton steps until one lowers the sum of squares. The fit has
 * converged when a step changes none of centre x, centre y and radius by more
 * than tolerance x radius, or when no step lowers the sum of squares any more
 * (the minimum is reached to rounding).
 *
 * @param[in]  x             pointNum abscissae
 * @param[in]  y             pointNum ordinates
 * @param[in]  pointNum      number of points, >= 3
 * @param[out] result        3 values: centre x, centre y, radius; on 0 the
 *                           converged circle, on 4 the best circle reached
 *                           (the lowest sum of squares)
 * @param[in]  maxIteration  most iterations (Jacobian evaluations), >= 1
 * @param[in]  tolerance     relative step that counts as converged, finite and
 *                           >= 0 (for instance 1e-12); 0 iterates until no
 *                           step lowers the sum of squares
 * @param[out] covariance    may be null; else 9 values, the covariance of
 *                           (centre x, centre y, radius), row-major:
 *                           sigma^2 (J^T J)^-1 with sigma^2 = RSS / (n - 3) and
 *                           J the Jacobian at the returned circle. With
 *                           pointNum = 3 no residual degree of freedom is left
 *                           and all 9 values are NaN.
 * @param[out] iterations    may be null; else the iterations made
 * @return 0 converged; 1 x, y or result is null; 2 pointNum < 3,
 *         maxIteration < 1, or tolerance negative or not finite; 3 no circle
 *         (as KREV_fit_circle_hyper, a value that is not finite on the way,
 *         or a singular J^T J at the circle reached); 4 not converged within maxIteration iterations (result,
 *         covariance and iterations are written for the best circle reached).
 *         Nothing is written on 1, 2 and 3.
 */
KREVLIN_API int KREV_fit_circle_geometric(const double *x, const double *y, int pointNum,
                                          double *result, int maxIteration, double tolerance,
                                          double *covariance, int *iterations) KREVLIN_NOEXCEPT;

/**
 * Least-squares polynomial through the points (X0[i], Y0[i]), with the
 * coefficient order, refusals and statuses of MATH_poly_fit, but solved
 * through a Householder QR factorisation of the Vandermonde matrix.
 *
 * The powers of X0[i] are formed as MATH_poly_fit forms them (each one
 * multiplication from the previous one); each column is scaled by a power of
 * two (exactly) so that its largest element lies in [0.5, 1); the scaled
 * matrix is factorised and the triangular system solved; then the solution and
 * its residual are refined together on the augmented system
 * [[I, A], [A^T, 0]] [r; x] = [y; 0] (Bjorck), both residuals of that system
 * computed in double-double arithmetic on the exact powers (about 106 bits;
 * no long double, whose width differs between processors) and the
 * corrections solved through the same factor, for as long as the correction
 * shrinks and stays above the rounding of the coefficients (at most 10
 * corrections, two on most data). Refining the residual too removes the
 * error of order cond^2 eps |r| that a large residual leaves otherwise. The
 * condition number is not squared as in the normal equations: on the NIST
 * StRD sets the coefficients keep at least 14 digits on Norris, 13.5 on
 * Pontius and all 15 on Wampler1 (the certified values' own digits), and
 * degree 6 to 10 fits of condition up to 1e15 come out to the rounding of
 * the exact least-squares solution.
 *
 * @param[in]  X0         pointNum abscissae
 * @param[in]  Y0         pointNum ordinates
 * @param[in]  pointNum   number of points, > polyOrder
 * @param[in]  polyOrder  order, >= 1
 * @param[out] P          polyOrder + 1 coefficients, ascending powers
 * @return 0 fitted; 1 X0, Y0 or P is null; 2 pointNum < 1, polyOrder < 1 or
 *         polyOrder >= pointNum; 3 the work array of pointNum x (polyOrder + 3)
 *         + 8 (polyOrder + 1) doubles cannot be made or released (or would
 *         not fit a count), the design is rank-deficient (fewer distinct
 *         abscissae than coefficients, to rounding) or a value is not finite.
 *         P is written only on 0.
 */
KREVLIN_API int KREV_poly_fit_stable(const double *X0, const double *Y0, int pointNum,
                                     int polyOrder, double *P) KREVLIN_NOEXCEPT;

/**
 * Quality figures of an IQ modulator from the points sent and measured.
 *
 * Fits the affine model of ORVIK_func_calibIQModDistortion,
 *   measured I = a sent I + b sent Q + k,  measured Q = c sent I + d sent Q + l,
 * by least squares (centred sums: the same solution, better conditioned),
 * and writes M = [[a, b], [c, d]]'s action on z = I + jQ as
 * alpha z + beta conj(z), alpha = ((a + d) + j (c - b)) / 2,
 * beta = ((a - d) + j (c + b)) / 2. For M = D x K of the calibration's model
 * the image-rejection ratio equals
 * 10 log10((1 + 2 g cos phi + g^2) / (1 - 2 g cos phi + g^2)).
 *
 * @param[in]  dataIn_I, dataIn_Q    pno points sent
 * @param[in]  dataOut_I, dataOut_Q  pno points measured
 * @param[in]  pno          number of points, >= 3
 * @param[out] evm_percent  may be null; rms residual / rms |M sent|, in %
 * @param[out] irr_dB       may be null; 10 log10(|alpha|^2 / |beta|^2), dB;
 *                          +inf for beta = 0 (no image at all)
 * @param[out] lo_dBc       may be null; carrier leakage
 *                          20 log10(|k + jl| / (|alpha| rms |sent|)), dBc;
 *                          -inf for k = l = 0
 * @return 0 the figures were written where the pointer is not null; -1 a
 *         null array, pno < 3, or a singular fit: the sent points lie on one
 *         straight line (to rounding), a value or a sum of squares is not
 *         finite, or the fitted
 *         alpha is 0 (no direct gain to refer the figures to). Nothing is
 *         written on -1.
 */
KREVLIN_API int KREV_calibIQMod_quality(const double *dataIn_I, const double *dataIn_Q,
                                        const double *dataOut_I, const double *dataOut_Q, int pno,
                                        double *evm_percent, double *irr_dB,
                                        double *lo_dBc) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KREV_FITTING_H */
