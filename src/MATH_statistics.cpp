/*
 * MATH_statistics.cpp - mean, extremes, standard deviation and RMS of doubles.
 */
#include "MATH_statistics.h"

#include "MATH_polynomial.h"
#include "MATH_required_interface.h"

#include <cmath>
#include <cstddef>

namespace {

// The running extreme of the projected elements: proj(x[i]) replaces the
// result only when better(candidate, result) holds. With a strict comparison
// a tie keeps the earlier element and a NaN, unordered with everything, never
// replaces the result (nor is replaced once it is the starting element).
template <class Proj, class Better>
double running_extreme(const double *x, int pointNum, Proj proj, Better better) noexcept
{
    double result = proj(x[0]);
    const std::ptrdiff_t n = pointNum;
    for (std::ptrdiff_t i = 1; i < n; ++i) {
        const double v = proj(x[i]);
        if (better(v, result)) {
            result = v;
        }
    }
    return result;
}

double identity(double v) noexcept
{
    return v;
}

double magnitude(double v) noexcept
{
    return std::fabs(v);
}

bool greater(double a, double b) noexcept
{
    return a > b;
}

bool smaller(double a, double b) noexcept
{
    return a < b;
}

} // namespace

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
    return running_extreme(dataIn, pointNum, identity, greater);
}

double MATH_statistic_min(const double *dataIn, int pointNum) noexcept
{
    return running_extreme(dataIn, pointNum, identity, smaller);
}

double MATH_statistic_max_abs(const double *dataIn, int pointNum) noexcept
{
    return running_extreme(dataIn, pointNum, magnitude, greater);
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
