// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/short_stats_kernels.h - the integer loops of the statistics of
 * 16-bit samples by instruction set, for MathLib_dataProcess_statistics.cpp
 * and for the tests that hold every variant to the plain loops. Internal: not
 * installed, not exported.
 */
#ifndef KREVLIN_DETAIL_SHORT_STATS_KERNELS_H
#define KREVLIN_DETAIL_SHORT_STATS_KERNELS_H

#include "detail/cpu_dispatch.h"

#include <cstddef>
#include <cstdint>

namespace krevlin {
namespace detail {

/* One variant (detail/short_stats_kernel.inc). sum, squares and
 * sum_and_squares take n >= 0 samples and give the exact sums of the samples
 * and of their squares; largest, smallest and largest_magnitude take n >= 1
 * and give the largest and smallest sample and the largest 16-bit magnitude
 * (-32768 for -32768). */
struct ShortStatsKernel {
    std::int64_t (*sum)(const std::int16_t *data, std::ptrdiff_t n) noexcept;
    std::uint64_t (*squares)(const std::int16_t *data, std::ptrdiff_t n) noexcept;
    void (*sum_and_squares)(const std::int16_t *data, std::ptrdiff_t n, std::int64_t *S,
                            std::uint64_t *Q) noexcept;
    std::int16_t (*largest)(const std::int16_t *data, std::ptrdiff_t n) noexcept;
    std::int16_t (*smallest)(const std::int16_t *data, std::ptrdiff_t n) noexcept;
    std::int16_t (*largest_magnitude)(const std::int16_t *data, std::ptrdiff_t n) noexcept;
};

/* The variants (MathLib_dataProcess_statistics.cpp). */
extern const VariantTable<ShortStatsKernel> kShortStatsVariants;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_SHORT_STATS_KERNELS_H */
