/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file MATH_required_interface.h
 * @brief The MATH module's access to the heap buffers.
 *
 * Complex vectors, matrices, the LU decomposition, polynomial interpolation and
 * the detrended RMS make and release their arrays only through these adapters.
 */
#ifndef MATH_REQUIRED_INTERFACE_H
#define MATH_REQUIRED_INTERFACE_H

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Make a zero-filled array of doubles and store it in *buf.
 * @param[out] buf       address of the caller's pointer (not tested for null);
 *                       what it held before is not released
 * @param[in]  pointNum  number of elements, >= 1
 * @return 0 made, every element 0.0; 1 pointNum <= 0 (*buf left as it was);
 *         2 no array could be made (*buf is then null)
 */
KREVLIN_API int MATH_buffer_create(double **buf, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Release an array and clear the caller's pointer.
 * @param[in,out] buf  address of the caller's pointer (not tested for null)
 * @return 0 released, *buf is null; 1 *buf was already null
 */
KREVLIN_API int MATH_buffer_delete(double **buf) KREVLIN_NOEXCEPT;

/**
 * Copy pointNum doubles from srcBuf to destBuf (the arrays must not overlap).
 * @param[out] destBuf   pointNum elements
 * @param[in]  srcBuf    pointNum elements, only read
 * @param[in]  pointNum  number of elements, >= 1
 * @return 0 copied; 1 destBuf or srcBuf is null; 2 pointNum <= 0 (tested in
 *         that order, nothing written); 3 the copy itself failed, which the
 *         tests before it leave no way for (kept as the adapters' status of a
 *         failed primitive)
 */
KREVLIN_API int MATH_buffer_copy(double *destBuf, double *srcBuf, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Fill destBuf with the ramp initValue + stepValue * i, i = 0 .. pointNum-1,
 * each element formed from its own index.
 * @param[out] destBuf    pointNum elements
 * @param[in]  initValue  first element
 * @param[in]  stepValue  step between elements
 * @param[in]  pointNum   number of elements, >= 1
 * @return 0 filled; 1 destBuf is null; 2 pointNum <= 0 (tested in that order,
 *         nothing written); 3 the fill itself failed, which the tests before
 *         it leave no way for
 */
KREVLIN_API int MATH_buffer_init_linear(double *destBuf, double initValue, double stepValue,
                                        int pointNum) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* MATH_REQUIRED_INTERFACE_H */
