/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file MATH_statistics.h
 * @brief Statistics of an array of doubles.
 *
 * Each function returns the statistic itself, not a status, and tests none of
 * its arguments: dataIn must be a valid array of pointNum elements. None of
 * them writes to dataIn. Every sum runs over i = 0 .. pointNum-1 in ascending
 * order and is empty (0.0) when pointNum <= 0.
 */
#ifndef MATH_STATISTICS_H
#define MATH_STATISTICS_H

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Arithmetic mean: the sum of dataIn[i] divided by pointNum.
 * @param[in] dataIn    pointNum values (not tested for null)
 * @param[in] pointNum  number of values; for pointNum 0 the result is NaN
 *                      (0.0 / 0), for a negative count it is -0.0
 * @return the mean
 */
KREVLIN_API double MATH_statistic_avg(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Largest element. Starts from dataIn[0], which is always read, so the array
 * must hold at least one element; dataIn[i] replaces the running result only
 * when it compares strictly greater. Ties keep the earlier element (-0.0
 * before 0.0 stays -0.0); a NaN never replaces the running result, so a NaN
 * in dataIn[0] is the result and a NaN elsewhere is passed over.
 * @param[in] dataIn    at least one value (not tested for null)
 * @param[in] pointNum  number of values; for pointNum <= 1 the result is dataIn[0]
 * @return the largest element
 */
KREVLIN_API double MATH_statistic_max(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Smallest element: as MATH_statistic_max, with "strictly smaller". dataIn[0]
 * is always read, so the array must hold at least one element.
 * @param[in] dataIn    at least one value (not tested for null)
 * @param[in] pointNum  number of values; for pointNum <= 1 the result is dataIn[0]
 * @return the smallest element
 */
KREVLIN_API double MATH_statistic_min(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Largest magnitude, as a non-negative value (not the signed element): the
 * maximum of |dataIn[i]| by the rules of MATH_statistic_max, starting from
 * |dataIn[0]|, which is always read, so the array must hold at least one element.
 * @param[in] dataIn    at least one value (not tested for null)
 * @param[in] pointNum  number of values; for pointNum <= 1 the result is |dataIn[0]|
 * @return the largest magnitude
 */
KREVLIN_API double MATH_statistic_max_abs(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Population standard deviation (divisor pointNum, not pointNum-1), in two
 * passes: the mean m by MATH_statistic_avg, then the square root of the sum
 * of (dataIn[i] - m)^2 divided by pointNum.
 * @param[in] dataIn    pointNum values (not tested for null)
 * @param[in] pointNum  number of values; for pointNum 0 the result is NaN,
 *                      for a negative count -0.0
 * @return the standard deviation
 */
KREVLIN_API double MATH_statistic_std(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Root mean square: the square root of (the sum of dataIn[i]^2 divided by pointNum).
 * @param[in] dataIn    pointNum values (not tested for null)
 * @param[in] pointNum  number of values; for pointNum 0 the result is NaN,
 *                      for a negative count -0.0
 * @return the RMS
 */
KREVLIN_API double MATH_statistic_rms(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * RMS of the residual after a least-squares polynomial of order polyOrder over
 * the index axis is taken away: the polynomial fitted to the points
 * (i, dataIn[i]) by MATH_poly_interp_val_vec is evaluated at every index i and
 * the RMS of dataIn[i] minus that value is returned. Two work arrays of
 * pointNum doubles (the index axis and the trend) are made with
 * MATH_buffer_create and released before the call returns.
 * @param[in] dataIn     pointNum values (not tested for null)
 * @param[in] pointNum   number of values
 * @param[in] polyOrder  order of the trend; an order the fit refuses (below 1,
 *                       or not below pointNum) subtracts nothing, and the
 *                       result is then MATH_statistic_rms of the data
 * @return the RMS of the residual; 0.0 when pointNum <= 0 or when a work array
 *         (the call's own or the fit's) cannot be made
 */
KREVLIN_API double MATH_statistic_rms_detrend(const double *dataIn, int pointNum,
                                              int polyOrder) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* MATH_STATISTICS_H */
