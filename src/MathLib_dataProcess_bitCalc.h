/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file MathLib_dataProcess_bitCalc.h
 * @brief Splitting 32-bit words into 16-bit halves,
 * and decimation of 16-bit arrays.
 *
 * Both functions only read their input, write only into the output arrays
 * given, allocate nothing and keep no state. They cannot test the lengths of
 * the caller's arrays: the sizes stated below are the caller's to provide.
 */
#ifndef MATHLIB_DATAPROCESS_BITCALC_H
#define MATHLIB_DATAPROCESS_BITCALC_H

#include <stdint.h>

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Split each 32-bit word into its two 16-bit halves.
 * arrayHi[i] = bits 31..16 and arrayLo[i] = bits 15..0 of data[i], each stored
 * unchanged as a 16-bit pattern, so that a half with its top bit set reads as a
 * negative value (2147483648 gives -32768 and 0; 32768 gives 0 and -32768).
 * @param[in]  data      pointNum words
 * @param[in]  pointNum  number of words, >= 1
 * @param[out] arrayHi   pointNum high halves; may be null (then not written)
 * @param[out] arrayLo   pointNum low halves; may be null (then not written)
 * @return 0 split; -1 data is null, pointNum <= 0, or both arrayHi and arrayLo
 *         are null (nothing written)
 */
KREVLIN_API int MATHLIB_u32ToShortArray(const uint32_t *data, int32_t pointNum, int16_t *arrayHi,
                                        int16_t *arrayLo) KREVLIN_NOEXCEPT;

/**
 * Pick every everyN-th element from index idOffset on:
 * subArray[k] = data[idOffset + k * everyN] for every k with
 * idOffset + k * everyN < pointNum.
 * @param[in]  data      pointNum samples
 * @param[in]  pointNum  number of samples; with pointNum <= idOffset nothing is picked
 * @param[out] subArray  ceil((pointNum - idOffset) / everyN) samples when
 *                       pointNum > idOffset; nothing is written beyond them.
 *                       It may be data itself (decimation in place); any other
 *                       overlap with data is not allowed.
 * @param[in]  idOffset  index of the first sample picked, >= 0
 * @param[in]  everyN    distance between picked samples, >= 1
 * @return 0 picked (also when there is nothing to pick, then nothing is
 *         written); -1 data or subArray is null, idOffset < 0 or everyN <= 0
 *         (nothing written)
 */
KREVLIN_API int MATHLIB_getEveryNSubArray(const int16_t *data, int32_t pointNum,
                                          int16_t *subArray, int32_t idOffset,
                                          int32_t everyN) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* MATHLIB_DATAPROCESS_BITCALC_H */
