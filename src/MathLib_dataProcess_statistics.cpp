/*
 * MathLib_dataProcess_statistics.cpp - statistics over 16-bit and double arrays.
 *
 * Each pair of typed functions is one template below with a thin exported
 * wrapper per element type. The element type fixes two things: how a double
 * result is returned (as is, or truncated into 16 bits) and how an absolute
 * value is formed (in 16 bits, where |-32768| stays -32768, or with fabs).
 */
#include "MathLib_dataProcess_statistics.h"

#include "detail/short_conversion.h"

#include <cmath>
#include <cstdint>

namespace {

template <typename T> struct Element;

template <> struct Element<std::int16_t> {
    static std::int16_t result(double v) noexcept { return krevlin::detail::to_short(v); }
    // The absolute value as a 16-bit number: -(-32768) wraps back to -32768.
    static std::int16_t magnitude(std::int16_t x) noexcept
    {
        return x == INT16_MIN ? x : static_cast<std::int16_t>(x < 0 ? -x : x);
    }
};

template <> struct Element<double> {
    static double result(double v) noexcept { return v; }
    static double magnitude(double x) noexcept { return std::fabs(x); }
};

template <typename T> bool empty(const T *data, int n) noexcept
{
    return data == nullptr || n <= 0;
}

// Sum in double, from 0, in index order.
double sum(const double *data, int n) noexcept
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += data[i];
    }
    return s;
}

// The same sum of 16-bit samples: every partial sum is an integer of magnitude
// at most 2^31 * 2^15 = 2^46 < 2^53, so the double sum in index order is exact
// and equals the 64-bit integer sum, which the compiler may vectorise.
double sum(const std::int16_t *data, int n) noexcept
{
    std::int64_t s = 0;
    for (int i = 0; i < n; ++i) {
        s += data[i];
    }
    return static_cast<double>(s);
}

template <typename T> T mean(const T *data, int n) noexcept
{
    if (empty(data, n)) {
        return T(0);
    }
    return Element<T>::result(sum(data, n) / static_cast<double>(n));
}

// Largest (Greater = true) or smallest element; the result starts as element 0
// and is replaced only by a strictly greater (smaller) one, so ties keep the
// earlier element and a NaN, which compares false, never replaces it.
template <typename T, bool Greater> T extreme(const T *data, int n) noexcept
{
    if (empty(data, n)) {
        return T(0);
    }
    T best = data[0];
    for (int i = 1; i < n; ++i) {
        if (Greater ? data[i] > best : data[i] < best) {
            best = data[i];
        }
    }
    return best;
}

template <typename T> T largest_magnitude(const T *data, int n) noexcept
{
    if (empty(data, n)) {
        return T(0);
    }
    T best = Element<T>::magnitude(data[0]);
    for (int i = 1; i < n; ++i) {
        const T m = Element<T>::magnitude(data[i]);
        if (m > best) {
            best = m;
        }
    }
    return best;
}

// Population form about the mean of the element type (for 16-bit data the
// truncated mean, so every deviation and square is an exact integer: d is
// within -65535..65535 and d*d below 2^32, formed in double).
template <typename T> T deviation(const T *data, int n) noexcept
{
    if (empty(data, n)) {
        return T(0);
    }
    const double m = static_cast<double>(mean(data, n));
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = static_cast<double>(data[i]) - m;
        s += d * d;
    }
    return Element<T>::result(std::sqrt(s / static_cast<double>(n)));
}

template <typename T> T root_mean_square(const T *data, int n) noexcept
{
    if (empty(data, n)) {
        return T(0);
    }
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(data[i]);
        s += x * x;
    }
    return Element<T>::result(std::sqrt(s / static_cast<double>(n)));
}

} // namespace

extern "C" {

int16_t MATHLIB_avg_short(const int16_t *dataIn, int pointNum) noexcept
{
    return mean(dataIn, pointNum);
}

double MATHLIB_avg_double(const double *dataIn, int pointNum) noexcept
{
    return mean(dataIn, pointNum);
}

int16_t MATHLIB_max_short(const int16_t *dataIn, int pointNum) noexcept
{
    return extreme<std::int16_t, true>(dataIn, pointNum);
}

double MATHLIB_max_double(const double *dataIn, int pointNum) noexcept
{
    return extreme<double, true>(dataIn, pointNum);
}

int16_t MATHLIB_min_short(const int16_t *dataIn, int pointNum) noexcept
{
    return extreme<std::int16_t, false>(dataIn, pointNum);
}

double MATHLIB_min_double(const double *dataIn, int pointNum) noexcept
{
    return extreme<double, false>(dataIn, pointNum);
}

int16_t MATHLIB_max_abs_short(const int16_t *dataIn, int pointNum) noexcept
{
    return largest_magnitude(dataIn, pointNum);
}

double MATHLIB_max_abs_double(const double *dataIn, int pointNum) noexcept
{
    return largest_magnitude(dataIn, pointNum);
}

int16_t MATHLIB_std_short(const int16_t *dataIn, int pointNum) noexcept
{
    return deviation(dataIn, pointNum);
}

double MATHLIB_std_double(const double *dataIn, int pointNum) noexcept
{
    return deviation(dataIn, pointNum);
}

int16_t MATHLIB_rms_short(const int16_t *dataIn, int pointNum) noexcept
{
    return root_mean_square(dataIn, pointNum);
}

double MATHLIB_rms_double(const double *dataIn, int pointNum) noexcept
{
    return root_mean_square(dataIn, pointNum);
}

} // extern "C"
