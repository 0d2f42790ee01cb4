// SPDX-License-Identifier: BSD-3-Clause
/*
 * DSP_required_interface.cpp - buffer adapters of the DSP module.
 */
#include "DSP_required_interface.h"

#include "detail/buffer_adapter.h"

extern "C" {

int DSP_buffer_create(double **buf, int pointNum) noexcept
{
    return krevlin::detail::buffer_create(buf, pointNum);
}

int DSP_buffer_delete(double **buf) noexcept
{
    return krevlin::detail::buffer_delete(buf);
}

int DSP_buffer_copy(double *destBuf, double *srcBuf, int pointNum) noexcept
{
    return krevlin::detail::buffer_copy(destBuf, srcBuf, pointNum);
}

} // extern "C"
