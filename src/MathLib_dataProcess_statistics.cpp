/*
 * MathLib_dataProcess_statistics.cpp - statistics over 16-bit and double arrays.
 *
 * Each pair of typed functions is one template below with a thin exported
 * wrapper per element type. The element type fixes two things: how a double
 * result is returned (as is, or truncated into 16 bits) and how an absolute
 * value is formed (in 16 bits, where |-32768| stays -32768, or with fabs).
 */
#include "MathLib_dataProcess_statistics.h"

#include "detail/extremes.h"
#include "detail/short_conversion.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// and equals the integer sum, which may be formed in any order.
#if defined(__SSE2__)
inline __m128i load8(const std::int16_t *p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// Sum of four int32 lanes, each below 2^31 in magnitude, in 64 bits.
inline std::int64_t lane_sum(__m128i v) noexcept
{
    std::int32_t l[4];
    std::memcpy(l, &v, sizeof l);
    return static_cast<std::int64_t>(l[0]) + l[1] + l[2] + l[3];
}
#endif

double sum(const std::int16_t *data, int n) noexcept
{
    std::int64_t s = 0;
    int i = 0;
#if defined(__SSE2__)
    // Pairs of samples added by pmaddwd into int32 lanes (|pair| <= 65536);
    // 8192 vectors add at most 2^29 to a lane before it is carried into s.
    const __m128i ones = _mm_set1_epi16(1);
    while (n - i >= 8) {
        const int vectors = (n - i) / 8 < 8192 ? (n - i) / 8 : 8192;
        __m128i acc = _mm_setzero_si128();
        for (int v = 0; v < vectors; ++v, i += 8) {
            acc = _mm_add_epi32(acc, _mm_madd_epi16(load8(data + i), ones));
        }
        s += lane_sum(acc);
    }
#endif
    for (; i < n; ++i) {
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

#if defined(__SSE2__)
// For 16-bit samples equal values are identical, so the largest (smallest)
// value may be found in any order: eight lanes at a time.
template <bool Greater> std::int16_t extreme_short(const std::int16_t *data, int n) noexcept
{
    if (empty(data, n)) {
        return 0;
    }
    if (n < 16) {
        return extreme<std::int16_t, Greater>(data, n);
    }
    __m128i best = load8(data);
    int i = 8;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = load8(data + i);
        best = Greater ? _mm_max_epi16(best, v) : _mm_min_epi16(best, v);
    }
    // The last (overlapping) vector covers the rest.
    const __m128i v = load8(data + n - 8);
    best = Greater ? _mm_max_epi16(best, v) : _mm_min_epi16(best, v);
    std::int16_t lanes[8];
    std::memcpy(lanes, &best, sizeof lanes);
    return extreme<std::int16_t, Greater>(lanes, 8);
}

// The 16-bit magnitudes (-32768 stays -32768: 0 - (-32768) wraps back to it,
// and max(x, -x) is then -32768) and their largest.
std::int16_t largest_magnitude_short(const std::int16_t *data, int n) noexcept;
#endif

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

#if defined(__SSE2__)
std::int16_t largest_magnitude_short(const std::int16_t *data, int n) noexcept
{
    if (empty(data, n)) {
        return 0;
    }
    if (n < 16) {
        return largest_magnitude(data, n);
    }
    const __m128i zero = _mm_setzero_si128();
    const auto magnitude = [zero](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    __m128i best = magnitude(load8(data));
    int i = 8;
    for (; i + 8 <= n; i += 8) {
        best = _mm_max_epi16(best, magnitude(load8(data + i)));
    }
    best = _mm_max_epi16(best, magnitude(load8(data + n - 8)));
    std::int16_t lanes[8];
    std::memcpy(lanes, &best, sizeof lanes);
    return extreme<std::int16_t, true>(lanes, 8);
}
#endif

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

#if defined(__SSE2__)
// Sums of integers below 2^32 each: exact in double, in any order, as long as
// every partial sum stays below 2^53, which n terms of at most 65535^2
// guarantee for n <= 2^21 and of at most 32768^2 for n <= 2^23. Within those
// counts the sums below equal the index-order sums of the definition bit for
// bit; beyond them the definition's loops run as they are.
constexpr int kExactDeviationCount = 1 << 21;
constexpr int kExactSquareCount = 1 << 23;

/*
 * The sum S of n samples and the sum Q of their squares, both exact, in one
 * pass. pmaddwd adds two samples (at most 2^16 in magnitude) and two squares
 * (at most 2^31, read as unsigned) into int32 lanes; 4096 vectors add at most
 * 2^29 to a sample lane before the lanes are carried into 64 bits, and the
 * squares are carried into 64-bit lanes at every vector.
 */
void sum_and_squares_short(const std::int16_t *data, int n, std::int64_t *S,
                           std::uint64_t *Q) noexcept
{
    std::int64_t s = 0;
    std::uint64_t q = 0;
    int i = 0;
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 8) {
        const int vectors = (n - i) / 8 < 4096 ? (n - i) / 8 : 4096;
        __m128i accS = _mm_setzero_si128(); // four int32 lanes
        __m128i accQ = _mm_setzero_si128(); // two uint64 lanes
        for (int v = 0; v < vectors; ++v, i += 8) {
            const __m128i x = load8(data + i);
            accS = _mm_add_epi32(accS, _mm_madd_epi16(x, ones));
            const __m128i pairs = _mm_madd_epi16(x, x);
            accQ = _mm_add_epi64(accQ, _mm_unpacklo_epi32(pairs, zero));
            accQ = _mm_add_epi64(accQ, _mm_unpackhi_epi32(pairs, zero));
        }
        s += lane_sum(accS);
        std::uint64_t l[2];
        std::memcpy(l, &accQ, sizeof l);
        q += l[0] + l[1];
    }
    for (; i < n; ++i) {
        const std::int64_t x = data[i];
        s += x;
        q += static_cast<std::uint64_t>(x * x);
    }
    *S = s;
    *Q = q;
}

/*
 * The standard deviation of n <= 2^21 samples from one pass. The mean is the
 * definition's: the exact sum S (the index-order double sum of integers below
 * 2^46 is exact) divided by n and truncated, an integer m. The sum of the
 * squared deviations about it is then, as an identity of integers,
 * sum (x - m)^2 = Q - 2 m S + n m^2; every term fits 64 bits (Q <= 2^21 *
 * 2^30, |2 m S| <= 2 * 2^15 * 2^36, n m^2 <= 2^51), and the result, below
 * 2^21 * 65535^2 < 2^53, converts to double exactly. The definition's
 * index-order double sum of the same squares is exact too (each square an
 * integer below 2^32, each partial sum an integer below 2^53), so both are the
 * same double, and the division, the square root and the truncation that
 * follow are the definition's.
 */
std::int16_t deviation_short(const std::int16_t *data, int n) noexcept
{
    std::int64_t S = 0;
    std::uint64_t Q = 0;
    sum_and_squares_short(data, n, &S, &Q);
    const std::int64_t m =
        krevlin::detail::to_short(static_cast<double>(S) / static_cast<double>(n));
    const std::int64_t deviations =
        static_cast<std::int64_t>(Q) - 2 * m * S + static_cast<std::int64_t>(n) * m * m;
    return krevlin::detail::to_short(
        std::sqrt(static_cast<double>(deviations) / static_cast<double>(n)));
}

// Sum of the squares x^2 of n <= 2^23 samples, exactly. pmaddwd adds the
// squares of two samples into an int32 lane, at most 2 * 32768^2 = 2^31,
// which fits the lane read as unsigned; the lanes are carried into 64 bits.
double squares_short(const std::int16_t *data, int n) noexcept
{
    std::uint64_t s = 0;
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 8) {
        const int vectors = (n - i) / 8 < 4096 ? (n - i) / 8 : 4096;
        __m128i acc = _mm_setzero_si128(); // two uint64 lanes
        for (int v = 0; v < vectors; ++v, i += 8) {
            const __m128i x = load8(data + i);
            const __m128i pairs = _mm_madd_epi16(x, x); // four uint32 lanes
            acc = _mm_add_epi64(acc, _mm_unpacklo_epi32(pairs, zero));
            acc = _mm_add_epi64(acc, _mm_unpackhi_epi32(pairs, zero));
        }
        std::uint64_t l[2];
        std::memcpy(l, &acc, sizeof l);
        s += l[0] + l[1];
    }
    for (; i < n; ++i) {
        const std::int64_t x = data[i];
        s += static_cast<std::uint64_t>(x * x);
    }
    return static_cast<double>(s);
}
#endif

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
#if defined(__SSE2__)
    return extreme_short<true>(dataIn, pointNum);
#else
    return extreme<std::int16_t, true>(dataIn, pointNum);
#endif
}

double MATHLIB_max_double(const double *dataIn, int pointNum) noexcept
{
    return empty(dataIn, pointNum) ? 0.0
                                   : krevlin::detail::running_extreme<true, false>(dataIn, pointNum);
}

int16_t MATHLIB_min_short(const int16_t *dataIn, int pointNum) noexcept
{
#if defined(__SSE2__)
    return extreme_short<false>(dataIn, pointNum);
#else
    return extreme<std::int16_t, false>(dataIn, pointNum);
#endif
}

double MATHLIB_min_double(const double *dataIn, int pointNum) noexcept
{
    return empty(dataIn, pointNum) ? 0.0
                                   : krevlin::detail::running_extreme<false, false>(dataIn, pointNum);
}

int16_t MATHLIB_max_abs_short(const int16_t *dataIn, int pointNum) noexcept
{
#if defined(__SSE2__)
    return largest_magnitude_short(dataIn, pointNum);
#else
    return largest_magnitude(dataIn, pointNum);
#endif
}

double MATHLIB_max_abs_double(const double *dataIn, int pointNum) noexcept
{
    return empty(dataIn, pointNum) ? 0.0
                                   : krevlin::detail::running_extreme<true, true>(dataIn, pointNum);
}

int16_t MATHLIB_std_short(const int16_t *dataIn, int pointNum) noexcept
{
#if defined(__SSE2__)
    if (!empty(dataIn, pointNum) && pointNum <= kExactDeviationCount) {
        return deviation_short(dataIn, pointNum);
    }
#endif
    return deviation(dataIn, pointNum);
}

double MATHLIB_std_double(const double *dataIn, int pointNum) noexcept
{
    return deviation(dataIn, pointNum);
}

int16_t MATHLIB_rms_short(const int16_t *dataIn, int pointNum) noexcept
{
#if defined(__SSE2__)
    if (!empty(dataIn, pointNum) && pointNum <= kExactSquareCount) {
        const double s = squares_short(dataIn, pointNum);
        return krevlin::detail::to_short(std::sqrt(s / static_cast<double>(pointNum)));
    }
#endif
    return root_mean_square(dataIn, pointNum);
}

double MATHLIB_rms_double(const double *dataIn, int pointNum) noexcept
{
    return root_mean_square(dataIn, pointNum);
}

} // extern "C"
