/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file Orvik_required_interface.h
 * @brief The RF module's access to the lower modules,
 * and the measurement fits of the RF common layer.
 *
 * The RF module reaches MATH, DSP and MEMM only through the functions of this
 * file: the heap buffer adapters, the I/Q array arithmetic, the matrix and
 * solver wrappers and the buffer shift. The same file holds the measurement
 * fits (a cosine over a phase scan, circles through I/Q point clouds, the
 * index-axis polynomial fit, the straight-line value and the 32-sample
 * derivative), which use these adapters and call the MATH statistics and
 * polynomials and the DSP filter directly.
 *
 * Phases are in radians except where a name ends in _deg.
 */
#ifndef ORVIK_REQUIRED_INTERFACE_H
#define ORVIK_REQUIRED_INTERFACE_H

#include <stdint.h>

#include "krevlin_export.h"
#include "MATH_complex_computation.h"
#include "MATH_matrix_computation.h"

#ifdef __cplusplus
extern "C" {
#endif

/** The RF module's name for a matrix record (same record as MATH_DATA_MATRIX). */
typedef MATH_DATA_MATRIX ORVIK_DATA_MATRIX;

/** The RF module's name for a complex-vector record (same record as MATH_DATA_COMPLEX). */
typedef MATH_DATA_COMPLEX ORVIK_DATA_COMPLEX;

/* ------------------------------------------------------------------------ */
/* Heap buffers of doubles                                                   */
/* ------------------------------------------------------------------------ */

/**
 * Make a zero-filled array of doubles and store it in *buf.
 * @param[out] buf       address of the caller's pointer (not tested for null);
 *                       what it held before is not released
 * @param[in]  pointNum  number of elements, >= 1
 * @return 0 made, every element 0.0; 1 pointNum <= 0 (*buf left as it was);
 *         2 no array could be made (*buf is then null).
 *         The caller owns the array and releases it with Orvik_common_buffer_delete
 *         (or any module's buffer delete).
 */
KREVLIN_API int Orvik_common_buffer_create(double **buf, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Release an array and clear the caller's pointer.
 * @param[in,out] buf  address of the caller's pointer (not tested for null)
 * @return 0 released, *buf is null; 1 *buf was already null (nothing released)
 */
KREVLIN_API int Orvik_common_buffer_delete(double **buf) KREVLIN_NOEXCEPT;

/**
 * Copy pointNum doubles from srcBuf to destBuf.
 * @param[out] destBuf   pointNum elements; must not overlap srcBuf
 * @param[in]  srcBuf    pointNum elements
 * @param[in]  pointNum  number of elements, >= 1
 * @return 0 copied; 1 destBuf or srcBuf is null; 2 pointNum <= 0; 3 the copy
 *         itself failed, which the tests before it leave no way for. Tested in
 *         that order; nothing written on failure.
 */
KREVLIN_API int Orvik_common_buffer_copy(double *destBuf, double *srcBuf,
                                         int pointNum) KREVLIN_NOEXCEPT;

/**
 * Fill destBuf with the ramp initValue + stepValue * i, i = 0 .. pointNum-1,
 * each element formed from its own index (no running sum).
 * @param[out] destBuf    pointNum elements
 * @param[in]  initValue  first element
 * @param[in]  stepValue  step between elements
 * @param[in]  pointNum   number of elements, >= 1
 * @return 0 filled; 1 destBuf is null; 2 pointNum <= 0; 3 the fill itself
 *         failed, which the tests before it leave no way for. Nothing written
 *         on failure.
 */
KREVLIN_API int Orvik_common_buffer_init_linear(double *destBuf, double initValue,
                                                double stepValue, int pointNum) KREVLIN_NOEXCEPT;

/* ------------------------------------------------------------------------ */
/* Direct I/Q arithmetic. These five test no argument: the arrays must be    */
/* valid for pointNum elements whenever pointNum > 0; pointNum <= 0 is       */
/* nothing to do.                                                            */
/* ------------------------------------------------------------------------ */

/**
 * In place, for 0 <= i < pointNum:
 * buf_I1[i] -= data_scale * buf_I2[i], buf_Q1[i] -= data_scale * buf_Q2[i].
 * The second operand may be the first (data_scale 1 then clears it).
 * No argument is tested.
 * @param[in,out] buf_I1, buf_Q1  pointNum values each
 * @param[in]     buf_I2, buf_Q2  pointNum values each
 * @param[in]     data_scale      factor of the second operand
 * @param[in]     pointNum        number of points; <= 0 changes nothing
 * @return always 0
 */
KREVLIN_API int Orvik_common_complex_sub_scale(double *buf_I1, double *buf_Q1, double *buf_I2,
                                               double *buf_Q2, double data_scale,
                                               int pointNum) KREVLIN_NOEXCEPT;

/**
 * Magnitudes buf_A[i] = sqrt(buf_I[i]^2 + buf_Q[i]^2) of double I/Q arrays
 * (the inputs are doubles despite the name). No argument is tested.
 * @param[in]  buf_I, buf_Q  pointNum values each
 * @param[out] buf_A         pointNum values; may be buf_I or buf_Q
 * @param[in]  pointNum      number of points; <= 0 writes nothing
 * @return always 0
 */
KREVLIN_API int Orvik_common_complex_abs_vector_float(double *buf_I, double *buf_Q, double *buf_A,
                                                      int pointNum) KREVLIN_NOEXCEPT;

/**
 * Magnitudes buf_A[i] = sqrt(I^2 + Q^2) of 32-bit integer I/Q arrays; each
 * integer is converted to double before it is squared (no integer overflow).
 * No argument is tested.
 * @param[in]  buf_I, buf_Q  pointNum values each
 * @param[out] buf_A         pointNum values
 * @param[in]  pointNum      number of points; <= 0 writes nothing
 * @return always 0
 */
KREVLIN_API int Orvik_common_complex_abs_vector_long(int32_t *buf_I, int32_t *buf_Q, double *buf_A,
                                                     int pointNum) KREVLIN_NOEXCEPT;

/**
 * Magnitude of one I/Q pair. No argument is tested.
 * @param[in] data_I  in-phase component
 * @param[in] data_Q  quadrature component
 * @return sqrt(data_I^2 + data_Q^2), in the unit of the components
 */
KREVLIN_API double Orvik_common_complex_abs(double data_I, double data_Q) KREVLIN_NOEXCEPT;

/**
 * Phase of one I/Q pair, MATH_norm_phase(data_I, data_Q). No argument is tested.
 * @param[in] data_I  in-phase component
 * @param[in] data_Q  quadrature component
 * @return radians in [-pi, pi]: 0 for (0, 0), -pi on the negative real axis,
 *         +-1.570796326794897 on the imaginary axis; NaN for a NaN input
 */
KREVLIN_API double Orvik_common_complex_angle(double data_I, double data_Q) KREVLIN_NOEXCEPT;

/* ------------------------------------------------------------------------ */
/* Complex wrappers. Each wraps the caller's arrays into complex-vector      */
/* records (nothing allocated, copied or owned), built in the order c1, c2,  */
/* c3, and makes one complex-vector operation. A record that cannot be built */
/* ends the call with its status and nothing written.                        */
/* ------------------------------------------------------------------------ */

/**
 * Element-wise sum (buf_I3 + j buf_Q3) = (buf_I1 + j buf_Q1) + (buf_I2 + j buf_Q2).
 * The output arrays may be those of either operand.
 * @param[in]  buf_I1, buf_Q1  first operand, pointNum values each
 * @param[in]  buf_I2, buf_Q2  second operand, pointNum values each
 * @param[out] buf_I3, buf_Q3  result, pointNum values each
 * @param[in]  pointNum        number of points, >= 1
 * @return 0 done; 1 an array is null; 2 pointNum <= 0 (first failure in the
 *         order of the records c1, c2, c3; nothing written)
 */
KREVLIN_API int Orvik_common_complex_add(double *buf_I1, double *buf_Q1, double *buf_I2,
                                         double *buf_Q2, double *buf_I3, double *buf_Q3,
                                         int pointNum) KREVLIN_NOEXCEPT;

/**
 * Element-wise quotient (buf_I3 + j buf_Q3) = (buf_I1 + j buf_Q1) / (buf_I2 + j buf_Q2);
 * a point whose divisor is 0 + j0 gives 0 + j0.
 * @param[in]  buf_I1, buf_Q1  dividend, pointNum values each
 * @param[in]  buf_I2, buf_Q2  divisor, pointNum values each
 * @param[out] buf_I3, buf_Q3  quotient, pointNum values each
 * @param[in]  pointNum        number of points, >= 1
 * @return 0 done; 1 an array is null; 2 pointNum <= 0 (first failure in the
 *         order c1, c2, c3; nothing written)
 */
KREVLIN_API int Orvik_common_complex_div(double *buf_I1, double *buf_Q1, double *buf_I2,
                                         double *buf_Q2, double *buf_I3, double *buf_Q3,
                                         int pointNum) KREVLIN_NOEXCEPT;

/**
 * Every point of (buf_I1, buf_Q1) multiplied by the constant data_I2 + j data_Q2.
 * @param[in]  buf_I1, buf_Q1    pointNum values each
 * @param[in]  data_I2, data_Q2  the constant factor
 * @param[out] buf_I3, buf_Q3    pointNum values each; may be buf_I1, buf_Q1
 * @param[in]  pointNum          number of points, >= 1
 * @return 0 done; 1 an array is null; 2 pointNum <= 0 (first failure in the
 *         order c1, c3; nothing written)
 */
KREVLIN_API int Orvik_common_complex_mul_const(double *buf_I1, double *buf_Q1, double data_I2,
                                               double data_Q2, double *buf_I3, double *buf_Q3,
                                               int pointNum) KREVLIN_NOEXCEPT;

/**
 * Every point of (buf_I1, buf_Q1) divided by the constant data_I2 + j data_Q2;
 * a constant 0 + j0 makes every output point 0 + j0.
 * @param[in]  buf_I1, buf_Q1    pointNum values each
 * @param[in]  data_I2, data_Q2  the constant divisor
 * @param[out] buf_I3, buf_Q3    pointNum values each; may be buf_I1, buf_Q1
 * @param[in]  pointNum          number of points, >= 1
 * @return 0 done; 1 an array is null; 2 pointNum <= 0 (first failure in the
 *         order c1, c3; nothing written)
 */
KREVLIN_API int Orvik_common_complex_div_const(double *buf_I1, double *buf_Q1, double data_I2,
                                               double data_Q2, double *buf_I3, double *buf_Q3,
                                               int pointNum) KREVLIN_NOEXCEPT;

/**
 * In place I/Q to amplitude/phase: buf_I becomes the amplitude, buf_Q the phase
 * (radians, quadrant rules of Orvik_common_complex_angle).
 * @param[in,out] buf_I, buf_Q  pointNum values each
 * @param[in]     pointNum      number of points, >= 1
 * @return 0 done; 1 an array is null; 2 pointNum <= 0 (nothing written)
 */
KREVLIN_API int Orvik_common_complex_polar(double *buf_I, double *buf_Q,
                                           int pointNum) KREVLIN_NOEXCEPT;

/**
 * I/Q to amplitude/phase into other arrays: buf_I is copied into buf_A and
 * buf_Q into buf_P, which are then converted in place; buf_I and buf_Q are
 * unchanged. A copy that fails is not reported: with a null buf_I or buf_Q
 * (and valid buf_A, buf_P, pointNum) the existing contents of buf_A and buf_P
 * are converted.
 * @param[in]  buf_I, buf_Q  pointNum values each; must not overlap buf_A, buf_P
 * @param[out] buf_A         amplitudes, pointNum values
 * @param[out] buf_P         phases in radians, pointNum values
 * @param[in]  pointNum      number of points, >= 1
 * @return 0 done; 1 buf_A or buf_P is null (the copy into the other one is
 *         made all the same); 2 pointNum <= 0 (nothing written)
 */
KREVLIN_API int Orvik_common_complex_polar_d(double *buf_I, double *buf_Q, double *buf_A,
                                             double *buf_P, int pointNum) KREVLIN_NOEXCEPT;

/**
 * In place amplitude/phase to I/Q: buf_A becomes I = A cos P, buf_P becomes
 * Q = A sin P.
 * @param[in,out] buf_A     amplitudes, pointNum values
 * @param[in,out] buf_P     phases in radians, pointNum values
 * @param[in]     pointNum  number of points, >= 1
 * @return 0 done; 1 an array is null; 2 pointNum <= 0 (nothing written)
 */
KREVLIN_API int Orvik_common_complex_orthogonal(double *buf_A, double *buf_P,
                                                int pointNum) KREVLIN_NOEXCEPT;

/* ------------------------------------------------------------------------ */
/* Matrix and solver wrappers                                                */
/* ------------------------------------------------------------------------ */

/**
 * Empty the record (MATH_matrix_init), then make a new zero-filled
 * rowNum x colNum column-major matrix in it (MATH_matrix_create_new).
 * @param[out] matrix  the caller's record; what it held is not released
 * @param[in]  rowNum  rows, >= 1
 * @param[in]  colNum  columns, >= 1
 * @return the status of MATH_matrix_create_new: 0 made (the caller owns the
 *         array, released with Orvik_common_matrix_delete); 1 matrix is null;
 *         2 rowNum or colNum <= 0; 3 the array cannot be made. On 2 and 3 the
 *         record is left empty (no rows, no columns, no data).
 */
KREVLIN_API int Orvik_common_matrix_create(ORVIK_DATA_MATRIX *matrix, int rowNum,
                                           int colNum) KREVLIN_NOEXCEPT;

/**
 * Empty the record, then wrap the caller's array as a rowNum x colNum
 * column-major matrix (no copy, no ownership).
 * @param[out] matrix  the caller's record
 * @param[in]  rowNum  rows, >= 1
 * @param[in]  colNum  columns, >= 1
 * @param[in]  extBuf  rowNum * colNum doubles, the caller's
 * @return the status of MATH_matrix_create_ext: 0 wrapped; 1 matrix or extBuf
 *         is null; 2 rowNum or colNum <= 0
 */
KREVLIN_API int Orvik_common_matrix_create_ext(ORVIK_DATA_MATRIX *matrix, int rowNum, int colNum,
                                               double *extBuf) KREVLIN_NOEXCEPT;

/**
 * Release the array of a matrix made by Orvik_common_matrix_create and empty
 * the record (MATH_matrix_delete_new).
 * @param[in,out] matrix  the record
 * @return 0 released; 1 matrix is null; 2 the record had no array (counts
 *         cleared, nothing released)
 */
KREVLIN_API int Orvik_common_matrix_delete(ORVIK_DATA_MATRIX *matrix) KREVLIN_NOEXCEPT;

/**
 * Set the element at row rowId, column colId (both from 0), at the place the
 * storage order gives (MATH_matrix_set_element). Tests neither the record nor
 * the indices: the matrix must have its array and the indices must lie
 * within it.
 * @param[in,out] matrixIn  the matrix
 * @param[in]     rowId     row, 0 .. rowNum-1
 * @param[in]     colId     column, 0 .. colNum-1
 * @param[in]     elemData  the value to store
 * @return always 0
 */
KREVLIN_API int Orvik_common_matrix_set_element(MATH_DATA_MATRIX *matrixIn, int rowId, int colId,
                                                double elemData) KREVLIN_NOEXCEPT;

/**
 * matrixOut = matrix1 + matrix2 (MATH_matrix_add), in matrix1's storage order.
 * @param[in]  matrix1    first operand
 * @param[in]  matrix2    second operand, same rowNum and colNum as matrix1
 * @param[out] matrixOut  the sum; its array must hold rowNum * colNum doubles
 *                        (it may be matrix1 itself)
 * @return its status: 0 done; 1 a record or array is null; 2 the shapes
 *         differ. On 1 and 2 nothing is written.
 */
KREVLIN_API int Orvik_common_matrix_add(ORVIK_DATA_MATRIX *matrix1, ORVIK_DATA_MATRIX *matrix2,
                                        ORVIK_DATA_MATRIX *matrixOut) KREVLIN_NOEXCEPT;

/**
 * matrixOut = matrix1 x matrix2 (MATH_matrix_mul), in matrix1's storage order;
 * matrixOut must share neither record nor array with an operand.
 * @param[in]  matrix1    left operand, rowNum x K
 * @param[in]  matrix2    right operand, K x colNum
 * @param[out] matrixOut  the product; its array must hold
 *                        matrix1.rowNum * matrix2.colNum doubles
 * @return its status: 0 done; 1 a record or array is null; 2 matrix1's column
 *         count differs from matrix2's row count. On 1 and 2 nothing is written.
 */
KREVLIN_API int Orvik_common_matrix_mul(ORVIK_DATA_MATRIX *matrix1, ORVIK_DATA_MATRIX *matrix2,
                                        ORVIK_DATA_MATRIX *matrixOut) KREVLIN_NOEXCEPT;

/**
 * Solve A x = b (MATH_linear_equations_solver): exactly for a square A, in
 * the least-squares sense (normal equations) for more rows than columns.
 * A square A is overwritten by its LU factors; a non-square A is only read.
 * @param[in,out] A  matrix with its array, rowNum >= 1, colNum >= 1 (not tested)
 * @param[in]     b  rowNum values, only read
 * @param[out]    x  colNum values, the solution
 * @return the solver's status unchanged: 3 a work array cannot be made (x and
 *         A left as they were); 0 in every other case, a singular system and
 *         invalid arguments (which do nothing) included
 */
KREVLIN_API int Orvik_common_linear_fit(ORVIK_DATA_MATRIX *A, double *b,
                                        double *x) KREVLIN_NOEXCEPT;

/**
 * Shift buf by shift_num places with zero fill (DSP_data_shift): a positive
 * shift moves samples towards higher indices; nothing wraps around.
 * @param[in,out] buf        point_num values
 * @param[in]     point_num  number of values, >= 1
 * @param[in]     shift_num  places; 0 leaves buf as it is
 * @return its status unchanged: 0 done; 1 buf is null; 2 point_num < 1;
 *         3 the work array cannot be made or released
 */
KREVLIN_API int Orvik_common_buffer_shift(double *buf, int point_num,
                                          int shift_num) KREVLIN_NOEXCEPT;

/* ------------------------------------------------------------------------ */
/* Cosine and circle fits                                                    */
/* ------------------------------------------------------------------------ */

/**
 * Least-squares fit of value = amp * cos(pha_deg - phaOff_deg) + ampOff to a
 * phase scan, as value = X0 sin(pha) + X1 cos(pha) + X2.
 * Fewer than three distinct phases (modulo 360 degrees) leave the system
 * singular; the outputs are then whatever the solver leaves and the result is
 * still 0.
 * @param[in]  pha_deg     scan phases, degrees, pno values
 * @param[in]  value       measured values, pno values
 * @param[in]  pno         number of points, >= 1
 * @param[out] phaOff_deg  phase of the maximum, degrees in [-180, 180]; may be null
 * @param[out] amp         amplitude sqrt(X1^2 + X0^2); may be null
 * @param[out] ampOff      constant offset X2; may be null
 * @return 0 fitted and the non-null outputs written; -1 pha_deg or value is
 *         null, pno <= 0, or a work array (the design matrix, the right-hand
 *         side or the solver's own) cannot be made: no output written
 */
KREVLIN_API int Orvik_common_fitCos(double *pha_deg, double *value, int pno, double *phaOff_deg,
                                    double *amp, double *ampOff) KREVLIN_NOEXCEPT;

/**
 * Algebraic least-squares circle through the points (x[i], y[i]):
 * 2 x x0 + 2 y y0 + c = x^2 + y^2 solved for (x0, y0, c).
 * Fewer than three points, or points on one straight line, leave the system
 * singular: the result is then whatever the solver leaves (a NaN radius
 * possible), with status 0. The arrays are not tested for null.
 * @param[in]  x, y       point_num values each
 * @param[in]  point_num  number of points, >= 1
 * @param[out] result     3 values: centre x, centre y, radius
 *                        sqrt(X0^2 + c + X1^2)
 * @return 0 after a fit; 1 no fit was made (point_num < 1, or a work array
 *         cannot be made): result left as it was
 */
KREVLIN_API int Orvik_common_fit_circle(double *x, double *y, int point_num,
                                        double *result) KREVLIN_NOEXCEPT;

/**
 * Circle fit with outlier rejection. First every point farther from the mean
 * than xerr_threshold (yerr_threshold) population standard deviations in x
 * (in y) is rejected; then up to max_iteration passes fit the points still in
 * use (in their order) and reject each whose distance from the fitted centre
 * exceeds aerr_threshold radii (the ratio distance / radius, so points inside
 * the circle stay while aerr_threshold >= 1). The passes end when a pass
 * rejects nothing, when max_iteration fits were made, or when no fit can be
 * made (no point left in use). A rejected point never returns. Comparisons
 * are strict: a point exactly at a limit stays. The arrays are not tested.
 * @param[in]  x, y             point_num values each
 * @param[in]  point_num        number of points, >= 1
 * @param[out] result           3 values, the circle of the last fit made
 *                              (centre x, centre y, radius); not written when
 *                              max_iteration <= 0 or no point survives the
 *                              spread test
 * @param[in]  xerr_threshold   limit of |x - mean x| in standard deviations of x
 * @param[in]  yerr_threshold   limit of |y - mean y| in standard deviations of y
 * @param[in]  aerr_threshold   limit of distance from the centre / radius
 * @param[in]  max_iteration    most fits to make; <= 0 fits nothing
 * @return 0 done; 1 point_num < 1, or a work array (its own or a fit's)
 *         cannot be made: result then holds what it held at the call
 */
KREVLIN_API int Orvik_common_fit_circle_opt(double *x, double *y, int point_num, double *result,
                                            double xerr_threshold, double yerr_threshold,
                                            double aerr_threshold,
                                            int max_iteration) KREVLIN_NOEXCEPT;

/**
 * Kept for callers of the circle tools; returns at once and has no effect.
 * @param[in] x0  ignored
 * @param[in] y0  ignored
 * @param[in] a   ignored
 */
KREVLIN_API void Orvik_common_gen_circle(double x0, double y0, double a) KREVLIN_NOEXCEPT;

/* ------------------------------------------------------------------------ */
/* Index-axis fits and derivative: data[i] stands at x = i                   */
/* ------------------------------------------------------------------------ */

/**
 * Least-squares polynomial over the sample index:
 * coef[0] + coef[1] i + ... + coef[poly_order] i^poly_order fitted to data[i].
 * @param[in]  data        pointNum values
 * @param[in]  pointNum    number of samples, >= 1
 * @param[in]  poly_order  order, 1 <= poly_order < pointNum
 * @param[out] coef        poly_order + 1 coefficients, constant term first
 * @return 0 the index axis was made (coef fitted, or left unchanged when the
 *         fit refuses: a null array or poly_order out of range);
 *         1 no fit could be made (pointNum <= 0, or a work array cannot be
 *         made): coef unchanged
 */
KREVLIN_API int Orvik_common_poly_fit(const double *data, int pointNum, int poly_order,
                                      double *coef) KREVLIN_NOEXCEPT;

/**
 * Value at dest_x of the least-squares straight line through all the points
 * (i, dataIn[i]); not an interpolation between neighbouring samples, and a
 * dest_x outside 0 .. pointNum-1 extrapolates the line.
 * @param[in] dataIn    pointNum values
 * @param[in] pointNum  number of samples, >= 2
 * @param[in] dest_x    abscissa, in samples
 * @return the value; in place of a value, the refusal values of
 *         MATH_poly_interp_val: 1.0 for pointNum <= 0, for a null dataIn or
 *         when the index axis cannot be made; 2.0 for pointNum 1; 3.0 when
 *         its coefficient array or the fit's work arrays cannot be made.
 *         A caller cannot tell these from a fitted value and must validate
 *         the arguments itself.
 */
KREVLIN_API double Orvik_common_linear_interp(const double *dataIn, int pointNum,
                                              double dest_x) KREVLIN_NOEXCEPT;

/**
 * Time derivative: the least-squares slope over a sliding window of 32
 * samples, divided by dt. dataDer[n], n = 15 .. pointNum-17, is the slope of
 * the samples n-15 .. n+16 (window centre n + 0.5); the first 15 and the last
 * 16 elements of dataDer are left as they were.
 * @param[in]  dataIn    pointNum samples
 * @param[out] dataDer   pointNum elements; a separate array from dataIn
 * @param[in]  dt        sample interval, > 0 (the derivative's time unit)
 * @param[in]  pointNum  number of samples, >= 32
 * @return 0 written; 1 dataIn or dataDer is null; 2 pointNum <= 0 or < 32;
 *         3 dt <= 0 or NaN. Tested in that order; nothing written on failure.
 */
KREVLIN_API int Orvik_common_mea_derivative(double *dataIn, double *dataDer, double dt,
                                            int pointNum) KREVLIN_NOEXCEPT;

/**
 * Arithmetic mean, MATH_statistic_avg(dataIn, pointNum). No argument is
 * tested.
 * @param[in] dataIn    pointNum values (not tested for null)
 * @param[in] pointNum  number of values, >= 1
 * @return the sum of the values in index order divided by pointNum; NaN for
 *         pointNum 0, -0.0 for pointNum < 0
 */
KREVLIN_API double Orvik_common_mea_avg(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ORVIK_REQUIRED_INTERFACE_H */
