// SPDX-License-Identifier: BSD-3-Clause
/*
 * MATH_statistics.cpp - mean, extremes, standard deviation and RMS of doubles.
 */
#include "MATH_statistics.h"

#include "MATH_polynomial.h"
#include "MATH_required_interface.h"
#include "detail/extremes.h"

#include <cmath>
#include <cstddef>

extern "C" {

double MATH_statistic_avg(const double *dataIn, int pointNum) noexcept
{
    double sum = 0.0;
    const std::ptrdiff_t n = pointNum;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        sum += dataIn[i];
    }
    return sum / static_cast<double>(pointNum);
}

double MATH_statistic_max(const double *dataIn, int pointNum) noexcept
{
    return krevlin::detail::running_extreme<true, false>(dataIn, pointNum);
}

double MATH_statistic_min(const double *dataIn, int pointNum) noexcept
{
    return krevlin::detail::running_extreme<false, false>(dataIn, pointNum);
}

double MATH_statistic_max_abs(const double *dataIn, int pointNum) noexcept
{
    return krevlin::detail::running_extreme<true, true>(dataIn, pointNum);
}

double MATH_statistic_std(const double *dataIn, int pointNum) noexcept
{
    const double mean = MATH_statistic_avg(dataIn, pointNum);
    double sum = 0.0;
    const std::ptrdiff_t n = pointNum;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double d = dataIn[i] - mean;
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(pointNum));
}

double MATH_statistic_rms(const double *dataIn, int pointNum) noexcept
{
    double sum = 0.0;
    const std::ptrdiff_t n = pointNum;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        sum += dataIn[i] * dataIn[i];
    }
    return std::sqrt(sum / static_cast<double>(pointNum));
}

double MATH_statistic_rms_detrend(const double *dataIn, int pointNum, int polyOrder) noexcept
{
    double *tmpXData = nullptr;
    double *tmpYData = nullptr;
    if (MATH_buffer_create(&tmpXData, pointNum) != 0) {
        return 0.0; // also pointNum <= 0
    }
    if (MATH_buffer_create(&tmpYData, pointNum) != 0) {
        MATH_buffer_delete(&tmpXData);
        return 0.0;
    }
    MATH_buffer_init_linear(tmpXData, 0.0, 1.0, pointNum);
    // The trend at every index. An order the fit refuses (status 1 or 2)
    // leaves tmpYData at the 0.0 of its creation, so nothing is subtracted;
    // a fit that ran out of memory (3) has no trend to give and is a failure.
    const int trended = MATH_poly_interp_val_vec(tmpXData, dataIn, pointNum, polyOrder, 0,
                                                 pointNum, tmpXData, tmpYData);
    double result = 0.0;
    if (trended != 3) {
        const std::ptrdiff_t n = pointNum;
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            tmpYData[i] = dataIn[i] - tmpYData[i];
        }
        result = MATH_statistic_rms(tmpYData, pointNum);
    }
    MATH_buffer_delete(&tmpYData);
    MATH_buffer_delete(&tmpXData);
    return result;
}

} // extern "C"
