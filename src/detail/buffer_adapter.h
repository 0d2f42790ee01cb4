/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * detail/buffer_adapter.h - the one implementation behind every module's
 * buffer adapters (MATH_buffer_*, DSP_buffer_*, Orvik_common_buffer_*).
 *
 * Each module reaches the buffer primitives only through adapters of its own,
 * and the members of one operation behave alike in every module; they share
 * this code. Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_BUFFER_ADAPTER_H
#define KREVLIN_DETAIL_BUFFER_ADAPTER_H

#include "MEMM_buffer_operation.h"

namespace krevlin {
namespace detail {

// create: 1 for a count below 1 (*buf untouched), 2 when no block could be
// made (*buf is then null), else 0 with every element 0.0.
inline int buffer_create(double **buf, int pointNum) noexcept
{
    if (pointNum <= 0) {
        return 1;
    }
    *buf = static_cast<double *>(
        MEMM_buffer_create(static_cast<unsigned int>(pointNum), sizeof(double)));
    // The fill fails exactly when no block was allocated.
    return MEMM_buffer_init(*buf, 0.0, 0.0, nullptr, pointNum, 0) != 0 ? 2 : 0;
}

// delete: 1 when *buf is already null, else release and clear it, 0.
inline int buffer_delete(double **buf) noexcept
{
    if (*buf == nullptr) {
        return 1;
    }
    *buf = static_cast<double *>(MEMM_buffer_delete(*buf));
    return 0;
}

// copy: 1 a null array, 2 pointNum <= 0, 3 the copy failed, else 0.
inline int buffer_copy(double *destBuf, double *srcBuf, int pointNum) noexcept
{
    if (destBuf == nullptr || srcBuf == nullptr) {
        return 1;
    }
    if (pointNum <= 0) {
        return 2;
    }
    return MEMM_buffer_init(destBuf, 0.0, 0.0, srcBuf, pointNum, 2) != 0 ? 3 : 0;
}

// linear ramp: 1 a null array, 2 pointNum <= 0, 3 the fill failed, else 0.
inline int buffer_init_linear(double *destBuf, double initValue, double stepValue,
                              int pointNum) noexcept
{
    if (destBuf == nullptr) {
        return 1;
    }
    if (pointNum <= 0) {
        return 2;
    }
    return MEMM_buffer_init(destBuf, initValue, stepValue, nullptr, pointNum, 1) != 0 ? 3 : 0;
}

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_BUFFER_ADAPTER_H */
