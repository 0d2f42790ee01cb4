/*
 * detail/lu_kernels.h - the LU decomposition by instruction set, for
 * MATH_matrix_LU_decomp and for the tests that hold every variant to the
 * plain column-by-column formulation. Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_LU_KERNELS_H
#define KREVLIN_DETAIL_LU_KERNELS_H

#include "MATH_matrix_computation.h"
#include "detail/cpu_dispatch.h"

namespace krevlin {
namespace detail {

/* MATH_matrix_LU_decomp with the column steps compiled for isa (which must be
 * available); same statuses, same results. */
int lu_decomp(Isa isa, MATH_DATA_MATRIX *A, int *permutation) noexcept;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_LU_KERNELS_H */
