/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file MathLib_dataProcess_statistics.h
 * @brief Statistics over 16-bit and double arrays.
 *
 * Six statistics (mean, largest, smallest, largest absolute value, population
 * standard deviation, root mean square), each for arrays of signed 16-bit
 * samples (raw digitiser data, demodulated I/Q) with a signed 16-bit result,
 * and for arrays of doubles with a double result.
 *
 * Common rules:
 * - Every function returns 0 (0.0) when dataIn is null or pointNum <= 0, and
 *   then reads nothing. There is no other failure and no status.
 * - Sums start from 0 and add the elements in index order, in double
 *   precision. For 16-bit data every element, deviation and square is an
 *   exact integer, and so is every sum below 2^53.
 * - A 16-bit result is its double value truncated toward zero; a truncated
 *   value outside -32768..32767 becomes -32768 (only MATHLIB_rms_short can
 *   reach one: an array of only -32768 has RMS 32768).
 * - Largest and smallest start from element 0; a later element replaces the
 *   result only when strictly greater (smaller). Ties keep the earlier element,
 *   -0.0 and +0.0 are equal, a NaN never replaces the result and a NaN at
 *   index 0 stays the result.
 * The array is only read; nothing is allocated.
 */
#ifndef MATHLIB_DATAPROCESS_STATISTICS_H
#define MATHLIB_DATAPROCESS_STATISTICS_H

#include <stdint.h>

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Mean of 16-bit samples.
 * @param[in] dataIn    pointNum samples, digitiser counts
 * @param[in] pointNum  number of samples
 * @return sum / pointNum truncated toward zero (the mean of 16-bit samples
 *         always fits 16 bits); 0 for a null dataIn or pointNum <= 0
 */
KREVLIN_API int16_t MATHLIB_avg_short(const int16_t *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Mean of doubles.
 * @param[in] dataIn    pointNum values
 * @param[in] pointNum  number of values
 * @return sum / pointNum; 0.0 for a null dataIn or pointNum <= 0
 */
KREVLIN_API double MATHLIB_avg_double(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Largest of 16-bit samples (the first of equal ones).
 * @param[in] dataIn    pointNum samples
 * @param[in] pointNum  number of samples
 * @return the largest sample; 0 for a null dataIn or pointNum <= 0
 */
KREVLIN_API int16_t MATHLIB_max_short(const int16_t *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Largest of doubles. A NaN never replaces the result; a NaN at index 0 is
 * the result.
 * @param[in] dataIn    pointNum values
 * @param[in] pointNum  number of values
 * @return the largest value; 0.0 for a null dataIn or pointNum <= 0
 */
KREVLIN_API double MATHLIB_max_double(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Smallest of 16-bit samples (the first of equal ones).
 * @param[in] dataIn    pointNum samples
 * @param[in] pointNum  number of samples
 * @return the smallest sample; 0 for a null dataIn or pointNum <= 0
 */
KREVLIN_API int16_t MATHLIB_min_short(const int16_t *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Smallest of doubles. A NaN never replaces the result; a NaN at index 0 is
 * the result.
 * @param[in] dataIn    pointNum values
 * @param[in] pointNum  number of values
 * @return the smallest value; 0.0 for a null dataIn or pointNum <= 0
 */
KREVLIN_API double MATHLIB_min_double(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Largest absolute value of 16-bit samples, each absolute value formed in
 * 16 bits: |-32768| does not fit and stays -32768, below every other absolute
 * value. An array holding -32768 among other samples gives the largest
 * absolute value of the others; an array of only -32768 gives -32768.
 * @param[in] dataIn    pointNum samples
 * @param[in] pointNum  number of samples
 * @return the largest absolute value (0..32767, or -32768 as above); 0 for a
 *         null dataIn or pointNum <= 0
 */
KREVLIN_API int16_t MATHLIB_max_abs_short(const int16_t *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Largest absolute value of doubles. A NaN never replaces the result; a NaN
 * at index 0 is the result.
 * @param[in] dataIn    pointNum values
 * @param[in] pointNum  number of values
 * @return |x| of the chosen element, never negative (but for NaN); 0.0 for a
 *         null dataIn or pointNum <= 0
 */
KREVLIN_API double MATHLIB_max_abs_double(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Population standard deviation of 16-bit samples about their truncated mean
 * m = MATHLIB_avg_short(dataIn, pointNum): sqrt(sum((x - m)^2) / pointNum),
 * truncated toward zero. Because m is a whole number the result may exceed
 * the deviation about the exact mean; it is never smaller.
 * @param[in] dataIn    pointNum samples
 * @param[in] pointNum  number of samples
 * @return the standard deviation, 0..32767; 0 for a null dataIn or pointNum <= 0
 */
KREVLIN_API int16_t MATHLIB_std_short(const int16_t *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Population standard deviation of doubles about m = MATHLIB_avg_double:
 * sqrt(sum((x - m)^2) / pointNum).
 * @param[in] dataIn    pointNum values
 * @param[in] pointNum  number of values
 * @return the standard deviation; 0.0 for a null dataIn or pointNum <= 0
 */
KREVLIN_API double MATHLIB_std_double(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Root mean square of 16-bit samples: sqrt(sum(x^2) / pointNum), truncated
 * toward zero; an RMS of 32768 (only -32768 samples) gives -32768.
 * @param[in] dataIn    pointNum samples
 * @param[in] pointNum  number of samples
 * @return the RMS, 0..32767, or -32768 as above; 0 for a null dataIn or
 *         pointNum <= 0
 */
KREVLIN_API int16_t MATHLIB_rms_short(const int16_t *dataIn, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Root mean square of doubles: sqrt(sum(x^2) / pointNum).
 * @param[in] dataIn    pointNum values
 * @param[in] pointNum  number of values
 * @return the RMS; 0.0 for a null dataIn or pointNum <= 0
 */
KREVLIN_API double MATHLIB_rms_double(const double *dataIn, int pointNum) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* MATHLIB_DATAPROCESS_STATISTICS_H */
