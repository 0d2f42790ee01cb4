/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file MEMM_buffer_operation.h
 * @brief Heap buffers of doubles: make, fill, release.
 *
 * A buffer is a bare heap block without header: the caller keeps its length
 * beside the pointer. Blocks come from calloc and go back to free, so a block
 * made by any module's create may be released by any module's delete.
 */
#ifndef MEMM_BUFFER_OPERATION_H
#define MEMM_BUFFER_OPERATION_H

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Make a zero-filled heap block.
 * @param[in] pointNum  number of elements
 * @param[in] dataSize  bytes per element (the library always passes 8, a double)
 * @return the block, owned by the caller and released with MEMM_buffer_delete;
 *         a null pointer when it cannot be had (also when pointNum * dataSize
 *         does not fit the address space). For an empty request (a count or a
 *         size of 0) the result is what calloc gives: a null pointer or a
 *         unique block that must be released.
 */
KREVLIN_API void *MEMM_buffer_create(unsigned int pointNum, unsigned int dataSize) KREVLIN_NOEXCEPT;

/**
 * Release a block made by MEMM_buffer_create (or any module's create).
 * @param[in] ptr  the block; a null pointer is accepted and releases nothing
 * @return always a null pointer, for the caller to store in place of its pointer
 */
KREVLIN_API void *MEMM_buffer_delete(void *ptr) KREVLIN_NOEXCEPT;

/**
 * Fill the first pointNum elements of destBuf.
 * @param[out] destBuf    pointNum elements
 * @param[in]  initValue  the constant (sel 0) or the first value of the ramp (sel 1)
 * @param[in]  stepValue  the ramp's step (sel 1): element i = initValue + stepValue * i,
 *                        each element formed from its own index
 * @param[in]  sourceBuf  pointNum elements to copy (sel 2); must not overlap destBuf;
 *                        ignored by sel 0 and 1 and may then be null
 * @param[in]  pointNum   number of elements, >= 1
 * @param[in]  sel        0 constant fill, 1 linear ramp, 2 copy
 * @return 0 filled; 1 destBuf is null; 2 pointNum < 1; 3 sel is 2 and sourceBuf
 *         is null; 4 sel is none of 0, 1, 2. Tested in that order; nothing is
 *         written on failure.
 */
KREVLIN_API int MEMM_buffer_init(double *destBuf, double initValue, double stepValue,
                                 double *sourceBuf, int pointNum, int sel) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* MEMM_BUFFER_OPERATION_H */
