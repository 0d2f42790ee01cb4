// SPDX-License-Identifier: BSD-3-Clause
/*
 * MathLib_dataProcess_statistics.cpp - statistics over 16-bit and double arrays.
 *
 * The mean, deviation and RMS of either type are one template below with a
 * thin exported wrapper per element type, which fixes how a double result is
 * returned (as is, or truncated into 16 bits). The extremes of doubles are
 * detail/extremes.h's running rule; the integer sums and extremes of 16-bit
 * samples are the loops of detail/short_stats_kernel.inc (whose magnitude is
 * formed in 16 bits, where |-32768| stays -32768).
 */
#include "MathLib_dataProcess_statistics.h"

#include "detail/extremes.h"
#include "detail/short_conversion.h"
#include "detail/short_stats_kernels.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The integer loops of the 16-bit statistics, once for each instruction set
// of their table (detail/short_stats_kernel.inc). Their 16-bit lanes are not
// widened by AVX-512F without BW: an AVX-512 processor runs the AVX2 row.
#define KREVLIN_KERNEL "detail/short_stats_kernel.inc"
#define KREVLIN_KERNEL_AVX2 KREVLIN_KERNEL
#include "detail/kernel_variants.h"

namespace {

constexpr krevlin::detail::Variant<krevlin::detail::ShortStatsKernel> kShortStatsRows[] = {
    {krevlin::detail::Isa::baseline,
     {short_stats_baseline::sum, short_stats_baseline::squares,
      short_stats_baseline::sum_and_squares, short_stats_baseline::largest,
      short_stats_baseline::smallest, short_stats_baseline::largest_magnitude}},
#if KREVLIN_X86_VARIANTS
    {krevlin::detail::Isa::avx2,
     {short_stats_avx2::sum, short_stats_avx2::squares, short_stats_avx2::sum_and_squares,
      short_stats_avx2::largest, short_stats_avx2::smallest,
      short_stats_avx2::largest_magnitude}},
#endif
};
static_assert(krevlin::detail::rows_in_order(kShortStatsRows),
              "the baseline first, then wider sets");

const krevlin::detail::ShortStatsKernel &short_kernel() noexcept
{
    return krevlin::detail::kShortStatsVariants.pick();
}

template <typename T> struct Element;

template <> struct Element<std::int16_t> {
    static std::int16_t result(double v) noexcept { return krevlin::detail::to_short(v); }
};

template <> struct Element<double> {
    static double result(double v) noexcept { return v; }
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
double sum(const std::int16_t *data, int n) noexcept
{
    return static_cast<double>(short_kernel().sum(data, n));
}

template <typename T> T mean(const T *data, int n) noexcept
{
    if (empty(data, n)) {
        return T(0);
    }
    return Element<T>::result(sum(data, n) / static_cast<double>(n));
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

// Sums of integers below 2^32 each: exact in double, in any order, as long as
// every partial sum stays below 2^53, which n terms of at most 65535^2
// guarantee for n <= 2^21 and of at most 32768^2 for n <= 2^23. Within those
// counts the sums below equal the index-order sums of the definition bit for
// bit; beyond them the definition's loops run as they are.
constexpr int kExactDeviationCount = 1 << 21;
constexpr int kExactSquareCount = 1 << 23;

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
    short_kernel().sum_and_squares(data, n, &S, &Q);
    const std::int64_t m =
        krevlin::detail::to_short(static_cast<double>(S) / static_cast<double>(n));
    const std::int64_t deviations =
        static_cast<std::int64_t>(Q) - 2 * m * S + static_cast<std::int64_t>(n) * m * m;
    return krevlin::detail::to_short(
        std::sqrt(static_cast<double>(deviations) / static_cast<double>(n)));
}

// Sum of the squares x^2 of n <= 2^23 samples, exactly (at most 2^53).
double squares_short(const std::int16_t *data, int n) noexcept
{
    return static_cast<double>(short_kernel().squares(data, n));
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
    return empty(dataIn, pointNum) ? std::int16_t(0) : short_kernel().largest(dataIn, pointNum);
}

double MATHLIB_max_double(const double *dataIn, int pointNum) noexcept
{
    return empty(dataIn, pointNum) ? 0.0
                                   : krevlin::detail::running_extreme<true, false>(dataIn, pointNum);
}

int16_t MATHLIB_min_short(const int16_t *dataIn, int pointNum) noexcept
{
    return empty(dataIn, pointNum) ? std::int16_t(0) : short_kernel().smallest(dataIn, pointNum);
}

double MATHLIB_min_double(const double *dataIn, int pointNum) noexcept
{
    return empty(dataIn, pointNum) ? 0.0
                                   : krevlin::detail::running_extreme<false, false>(dataIn, pointNum);
}

int16_t MATHLIB_max_abs_short(const int16_t *dataIn, int pointNum) noexcept
{
    return empty(dataIn, pointNum) ? std::int16_t(0)
                                   : short_kernel().largest_magnitude(dataIn, pointNum);
}

double MATHLIB_max_abs_double(const double *dataIn, int pointNum) noexcept
{
    return empty(dataIn, pointNum) ? 0.0
                                   : krevlin::detail::running_extreme<true, true>(dataIn, pointNum);
}

int16_t MATHLIB_std_short(const int16_t *dataIn, int pointNum) noexcept
{
    if (!empty(dataIn, pointNum) && pointNum <= kExactDeviationCount) {
        return deviation_short(dataIn, pointNum);
    }
    return deviation(dataIn, pointNum);
}

double MATHLIB_std_double(const double *dataIn, int pointNum) noexcept
{
    return deviation(dataIn, pointNum);
}

int16_t MATHLIB_rms_short(const int16_t *dataIn, int pointNum) noexcept
{
    if (!empty(dataIn, pointNum) && pointNum <= kExactSquareCount) {
        const double s = squares_short(dataIn, pointNum);
        return krevlin::detail::to_short(std::sqrt(s / static_cast<double>(pointNum)));
    }
    return root_mean_square(dataIn, pointNum);
}

double MATHLIB_rms_double(const double *dataIn, int pointNum) noexcept
{
    return root_mean_square(dataIn, pointNum);
}

} // extern "C"

namespace krevlin {
namespace detail {

const VariantTable<ShortStatsKernel> kShortStatsVariants{kShortStatsRows};

} // namespace detail
} // namespace krevlin
