/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file MEMM_circular_buf_operation.h
 * @brief A fixed-length ring of doubles.
 *
 * The newest value overwrites the oldest. The ring keeps no count of the
 * values pushed: once it has been filled, the slot at currentId holds the
 * oldest value and the slot before it (cyclically) the newest; slots never
 * written hold what creation or the last fill left there. A reshape rotates
 * the storage so that it reads oldest first.
 *
 * The ring either owns an array made for it (MEMM_circular_buffer_create_new,
 * released by MEMM_circular_buffer_delete_new) or runs over an array of the
 * caller (MEMM_circular_buffer_create_ext), which stays the caller's.
 *
 * No locking: a ring must not be used from two threads at once; distinct
 * rings are independent.
 */
#ifndef MEMM_CIRCULAR_BUF_OPERATION_H
#define MEMM_CIRCULAR_BUF_OPERATION_H

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * The ring record, allocated by the caller and passed by pointer.
 */
typedef struct MEMM_DATA_CIRCULAR_BUF {
    int pointNum;  /**< number of slots in the ring */
    int currentId; /**< slot the next push writes; 0 <= currentId < pointNum in use */
    double *data;  /**< the pointNum slots */
} MEMM_DATA_CIRCULAR_BUF;

/**
 * Make a ring that owns a zero-filled array of pointNum doubles.
 * @param[out] cirBuf    the record; whatever its data held before is
 *                       overwritten, not released
 * @param[in]  pointNum  number of slots, >= 1
 * @return 0 made (currentId 0, every slot 0.0); 1 cirBuf is null; 2 pointNum < 1
 *         (record unchanged); 3 the array cannot be allocated: the record then
 *         holds the new pointNum, currentId 0 and a null data, and every other
 *         ring operation on it returns 1 until it is made again.
 * Ownership: the record owns data; release it with MEMM_circular_buffer_delete_new.
 */
KREVLIN_API int MEMM_circular_buffer_create_new(MEMM_DATA_CIRCULAR_BUF *cirBuf,
                                                int pointNum) KREVLIN_NOEXCEPT;

/**
 * Make a ring over an array of the caller, without copying it.
 * @param[out] cirBuf    the record
 * @param[in]  pointNum  number of slots, >= 1
 * @param[in]  data      pointNum doubles; their contents are left as they are
 * @return 0 made (currentId 0); 1 cirBuf is null; 2 pointNum < 1; 3 data is null.
 *         Tested in that order; on failure the record is unchanged.
 * Ownership: the array stays the caller's and must outlive the ring's use.
 *         MEMM_circular_buffer_delete_new would release it to the heap, so call
 *         it on such a ring only for an array made with MEMM_buffer_create.
 */
KREVLIN_API int MEMM_circular_buffer_create_ext(MEMM_DATA_CIRCULAR_BUF *cirBuf, int pointNum,
                                                double *data) KREVLIN_NOEXCEPT;

/**
 * Release the ring's array and empty the record (pointNum 0, currentId 0,
 * data null).
 * @param[in,out] cirBuf  the record
 * @return 0 released; 1 cirBuf is null or its data is null (a second delete of
 *         the same ring returns 1 and releases nothing)
 */
KREVLIN_API int MEMM_circular_buffer_delete_new(MEMM_DATA_CIRCULAR_BUF *cirBuf) KREVLIN_NOEXCEPT;

/**
 * Set currentId to 0, then fill the pointNum slots as MEMM_buffer_init does.
 * @param[in,out] cirBuf     the record
 * @param[in]     initValue  the constant (sel 0) or the ramp's first value (sel 1)
 * @param[in]     stepValue  the ramp's step (sel 1): slot i = initValue + stepValue * i
 * @param[in]     sourceBuf  pointNum doubles to copy (sel 2), not overlapping the
 *                           ring; may be null for sel 0 and 1
 * @param[in]     sel        0 constant fill, 1 linear ramp, 2 copy
 * @return 0 filled; 1 cirBuf is null or its data is null; 2 its pointNum < 1;
 *         3 sel is 2 and sourceBuf is null; 4 sel is none of 0, 1, 2. Tested in
 *         that order; no slot is written on failure, but currentId is 0 after
 *         every call with a non-null cirBuf, a failed one too.
 */
KREVLIN_API int MEMM_circular_buffer_init(MEMM_DATA_CIRCULAR_BUF *cirBuf, double initValue,
                                          double stepValue, double *sourceBuf,
                                          int sel) KREVLIN_NOEXCEPT;

/**
 * Set every slot to 0.0; currentId is kept.
 * @param[in,out] cirBuf  the record
 * @return 0 cleared (nothing to clear when pointNum < 1); 1 cirBuf is null or
 *         its data is null
 */
KREVLIN_API int MEMM_circular_buffer_clear(MEMM_DATA_CIRCULAR_BUF *cirBuf) KREVLIN_NOEXCEPT;

/**
 * Store newData in slot currentId, then advance currentId by one, back to 0
 * when it reaches pointNum.
 * @param[in,out] cirBuf   the record
 * @param[in]     newData  the value
 * @return 0 stored; 1 cirBuf is null or its data is null; 2 the record is not a
 *         ring in use (pointNum < 1, or currentId outside 0 .. pointNum-1), so
 *         that the slot to write does not exist. Nothing is written on failure.
 */
KREVLIN_API int MEMM_circular_buffer_push(MEMM_DATA_CIRCULAR_BUF *cirBuf,
                                          double newData) KREVLIN_NOEXCEPT;

/**
 * Rotate the storage so that the slot at currentId comes first, without
 * changing the ring's logical content: afterwards slot 0 holds the oldest value,
 * slot pointNum-1 the newest, and currentId is 0. A ring never filled has its
 * unwritten slots from currentId on moved to the front.
 * @param[in,out] cirBuf  the record
 * @return 0 rotated (at once, allocating nothing, when currentId is 0); 1 cirBuf
 *         is null or its data is null; 2 its pointNum < 1, or its currentId lies
 *         outside 0 .. pointNum-1; 3 a work array cannot be allocated. Tested in
 *         that order; on failure the ring is untouched.
 * Two work arrays (currentId and pointNum - currentId doubles) live only for the
 * call and are released on every path.
 */
KREVLIN_API int MEMM_circular_buffer_reshape(MEMM_DATA_CIRCULAR_BUF *cirBuf) KREVLIN_NOEXCEPT;

/**
 * Write the ring to standard output: the line
 * "The circular buffer current ID: %d\n" with currentId, then every slot from 0
 * to pointNum-1 in storage order (not oldest first) as "%f " (six decimals,
 * each followed by a blank), then one newline.
 * @param[in] cirBuf  the record; with a null record or a null data nothing is
 *                    printed
 */
KREVLIN_API void MEMM_circular_buffer_print(MEMM_DATA_CIRCULAR_BUF *cirBuf) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* MEMM_CIRCULAR_BUF_OPERATION_H */
