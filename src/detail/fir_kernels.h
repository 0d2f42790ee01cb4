/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * detail/fir_kernels.h - the FIR filter loops of DSP_filtering.cpp by
 * instruction set, for the exported filters and for the tests that hold every
 * variant to the plain sum. Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_FIR_KERNELS_H
#define KREVLIN_DETAIL_FIR_KERNELS_H

#include "detail/cpu_dispatch.h"

#include <cstddef>

namespace krevlin {
namespace detail {

/* One variant of the filter loops (n >= t >= 1 in both).
 * forward: y[i - t/2] = sum over j = 0 .. t-1 of c[j] * x[i - j], for i = t-1 .. n-1;
 * inverse: y[m + t/2] = sum over j = 0 .. t-1 of c[j] * x[m + j], for m = n-t .. 0. */
struct FirKernel {
    void (*forward)(const double *x, const double *c, double *y, std::ptrdiff_t n,
                    std::ptrdiff_t t) noexcept;
    void (*inverse)(const double *x, const double *c, double *y, std::ptrdiff_t n,
                    std::ptrdiff_t t) noexcept;
};

/* The variants of the filter loops (DSP_filtering.cpp). */
extern const VariantTable<FirKernel> kFirVariants;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_FIR_KERNELS_H */
