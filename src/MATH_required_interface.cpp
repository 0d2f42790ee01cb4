// SPDX-License-Identifier: BSD-3-Clause
/*
 * MATH_required_interface.cpp - buffer adapters of the MATH module.
 */
#include "MATH_required_interface.h"

#include "detail/buffer_adapter.h"

extern "C" {

// Passes each MATH buffer request with its arguments unchanged to the helpers in krevlin::detail
// and returns their status as is, so the meaning of a code is settled there.
int MATH_buffer_create(double **buf, int pointNum) noexcept
{
    return krevlin::detail::buffer_create(buf, pointNum);
}

int MATH_buffer_delete(double **buf) noexcept
{
    return krevlin::detail::buffer_delete(buf);
}

int MATH_buffer_copy(double *destBuf, double *srcBuf, int pointNum) noexcept
{
    return krevlin::detail::buffer_copy(destBuf, srcBuf, pointNum);
}

// MATH_statistic_rms_detrend calls this with 0.0 and 1.0, so three points give the index axis 0,
// 1, 2.
int MATH_buffer_init_linear(double *destBuf, double initValue, double stepValue,
                            int pointNum) noexcept
{
    return krevlin::detail::buffer_init_linear(destBuf, initValue, stepValue, pointNum);
}

} // extern "C"
