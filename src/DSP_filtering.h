/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file DSP_filtering.h
 * @brief FIR filtering forwards and in inverse time, and the shift
 * of a sampled array by a whole number of samples with zero fill.
 *
 * The filters write their output centred on the input: with h = tapNum / 2
 * (rounded down) each output is stored h places from the newest sample it
 * weighs, so a symmetric filter of odd length introduces no delay. They do not
 * work in place and allocate nothing.
 */
#ifndef DSP_FILTERING_H
#define DSP_FILTERING_H

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Forward FIR filter, output centred on the input.
 *
 * For n = tapNum-1 .. pointNum-1, with h = tapNum/2 (rounded down):
 *   filteredData[n-h] = coef[0]*rawData[n] + coef[1]*rawData[n-1] + ...
 *                       + coef[tapNum-1]*rawData[n-tapNum+1],
 * each sum starting from 0.0 and adding its products in the order of j.
 * Cost: (pointNum - tapNum + 1) * tapNum multiply-adds.
 *
 * @param[in]  rawData       pointNum samples
 * @param[in]  coef          tapNum coefficients, coef[0] weighs the newest sample
 * @param[out] filteredData  pointNum elements, a separate array from rawData and
 *                           coef; elements tapNum-1-h .. pointNum-1-h are written,
 *                           the first tapNum-1-h and the last h are left as they were
 * @param[in]  pointNum      number of samples, >= tapNum
 * @param[in]  tapNum        number of coefficients, >= 1
 * @return 0 filtered; 1 rawData, coef or filteredData is null;
 *         2 pointNum < 1, tapNum < 1 or pointNum < tapNum.
 *         Nothing is written on failure.
 */
KREVLIN_API int DSP_FIR_filter(const double *rawData, const double *coef, double *filteredData,
                               int pointNum, int tapNum) KREVLIN_NOEXCEPT;

/**
 * FIR filter run in inverse time, output centred on the input.
 *
 * For m = pointNum-tapNum down to 0, with h = tapNum/2 (rounded down):
 *   filteredData[m+h] = coef[0]*rawData[m] + coef[1]*rawData[m+1] + ...
 *                       + coef[tapNum-1]*rawData[m+tapNum-1],
 * each sum starting from 0.0 and adding its products in the order of j.
 * With symmetric coefficients of odd count it gives the values of
 * DSP_FIR_filter up to rounding (the products are summed in opposite orders).
 * Cost: (pointNum - tapNum + 1) * tapNum multiply-adds.
 *
 * @param[in]  rawData       pointNum samples
 * @param[in]  coef          tapNum coefficients, coef[j] weighs the sample j places later
 * @param[out] filteredData  pointNum elements, a separate array from rawData and
 *                           coef; elements h .. pointNum-tapNum+h are written,
 *                           the first h and the last tapNum-1-h are left as they were
 * @param[in]  pointNum      number of samples, >= tapNum
 * @param[in]  tapNum        number of coefficients, >= 1
 * @return 0 filtered; 1 rawData, coef or filteredData is null;
 *         2 pointNum < 1, tapNum < 1 or pointNum < tapNum.
 *         Nothing is written on failure.
 */
KREVLIN_API int DSP_FIR_filter_time_inverse(const double *rawData, const double *coef,
                                            double *filteredData, int pointNum,
                                            int tapNum) KREVLIN_NOEXCEPT;

/**
 * Shift an array by shiftNum places with zero fill; nothing wraps round.
 *
 * With s = |shiftNum|: a positive shift moves the samples towards higher
 * indices (data[k] = old data[k-s] for k >= s, 0.0 below); a negative one
 * towards lower indices (data[k] = old data[k+s] for k < pointNum-s, 0.0 from
 * there on). A shift of pointNum places or more either way (INT_MIN included)
 * leaves all zeros. The work array of pointNum doubles is made with
 * DSP_buffer_create and released before the call returns.
 *
 * @param[in,out] data      pointNum samples
 * @param[in]     pointNum  number of samples, >= 1
 * @param[in]     shiftNum  places to shift, any int; 0 does nothing
 * @return 0 shifted, or shiftNum 0 (nothing done, no work array made);
 *         1 data is null; 2 pointNum < 1 (tested before shiftNum);
 *         3 the work array cannot be made (data unchanged) or released.
 */
KREVLIN_API int DSP_data_shift(double *data, int pointNum, int shiftNum) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* DSP_FILTERING_H */
