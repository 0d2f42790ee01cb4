/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * detail/lu_kernels.h - the LU decomposition by instruction set, for
 * MATH_matrix_LU_decomp and for the tests that hold every variant to the
 * plain column-by-column formulation. Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_LU_KERNELS_H
#define KREVLIN_DETAIL_LU_KERNELS_H

#include "MATH_matrix_computation.h"
#include "detail/cpu_dispatch.h"

#include <cstddef>

namespace krevlin {
namespace detail {

/* One variant of the steps of the decomposition (detail/lu_kernel.inc):
 * crout_column applies to column j of a column-major matrix (element (i, j)
 * at a[i + j * ld], rows 0 .. n-1) the products of Crout's sums for
 * k = k0 .. j-1; crout_block applies to the columns j0 .. j0+nb-1 those of
 * every k < j0; trailing_rows applies step j to the trailing elements of a
 * row-major one (element (i, c) at a[i * ld + c]); pivot_row finds the pivot
 * row of a column-major column and scale_below multiplies its elements below
 * the diagonal; row_magnitudes forms the rows' largest magnitudes of a
 * column-major matrix (the implicit scaling). */
struct LuKernel {
    void (*crout_column)(double *a, std::ptrdiff_t ld, std::ptrdiff_t n, std::ptrdiff_t k0,
                         std::ptrdiff_t j) noexcept;
    void (*crout_block)(double *a, std::ptrdiff_t ld, std::ptrdiff_t n, std::ptrdiff_t j0,
                        std::ptrdiff_t nb) noexcept;
    void (*trailing_rows)(double *a, std::ptrdiff_t ld, std::ptrdiff_t n,
                          std::ptrdiff_t j) noexcept;
    std::ptrdiff_t (*pivot_row)(const double *col, const double *scale, std::ptrdiff_t j,
                                std::ptrdiff_t n) noexcept;
    void (*scale_below)(double *col, std::ptrdiff_t j, std::ptrdiff_t n, double r) noexcept;
    void (*row_magnitudes)(const double *a, std::ptrdiff_t ld, std::ptrdiff_t n,
                           double *big) noexcept;
};

/* The variants of the steps (MATH_matrix_computation.cpp). */
extern const VariantTable<LuKernel> kLuVariants;

/* How lu_decomp forms the factors (the same bits every way): */
enum class LuPath {
    chosen,  /* by the order and size, as MATH_matrix_LU_decomp does */
    columns, /* column by column in place (row-major: steps along the rows) */
    blocked, /* blocks of columns in place (column-major; row-major: as columns) */
    copied,  /* blocks of columns in a column-major copy with a padded stride */
};

/* Orders from this size on are factored by blocks of columns. */
constexpr int kLuBlockedMin = 64;

/* MATH_matrix_LU_decomp with the steps of kernel (a row of kLuVariants that
 * the processor supports) along path; same statuses, same results. */
int lu_decomp(const LuKernel &kernel, MATH_DATA_MATRIX *A, int *permutation,
              LuPath path = LuPath::chosen) noexcept;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_LU_KERNELS_H */
