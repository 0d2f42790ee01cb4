// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/gram_kernels.h - the product of a matrix's transpose by the matrix
 * itself by instruction set, for MATH_matrix_mul (the normal equations of
 * the least-squares solves) and for the tests that hold every variant to the
 * general product. Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_GRAM_KERNELS_H
#define KREVLIN_DETAIL_GRAM_KERNELS_H

#include "detail/cpu_dispatch.h"

#include <cstddef>

namespace krevlin {
namespace detail {

/* The widest matrix the kernel takes (columns of a). */
constexpr std::ptrdiff_t kGramMaxColumns = 8;

/* One variant (detail/gram_kernel.inc): o (n x n, symmetric, so either
 * order) = a^T a for a K x n column-major a, 1 <= n <= kGramMaxColumns,
 * K >= 0; element (i, j) adds a(k, i) * a(k, j) for k = 0 .. K-1 in order
 * from 0.0, as the general product does. o shares no storage with a. */
struct GramKernel {
    void (*gram)(const double *a, std::ptrdiff_t n, std::ptrdiff_t K, double *o) noexcept;
};

/* The variants (MATH_matrix_computation.cpp). */
extern const VariantTable<GramKernel> kGramVariants;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_GRAM_KERNELS_H */
