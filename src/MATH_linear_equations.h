/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file MATH_linear_equations.h
 * @brief The library's linear equation solver: square
 * systems through the LU decomposition, overdetermined systems in the
 * least-squares sense through the normal equations.
 */
#ifndef MATH_LINEAR_EQUATIONS_H
#define MATH_LINEAR_EQUATIONS_H

#include "MATH_matrix_computation.h"
#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Solve A0 * x = b0, with m = A0.rowNum and n = A0.colNum.
 *
 * m = n: A0 is factored in place by MATH_matrix_LU_decomp (A0 then holds its
 * LU factors) and x is found by forward substitution, replaying the row
 * interchanges, and back substitution.
 * m != n: the normal equations (A0^T A0) x = A0^T b0 are formed in two n x n
 * and n x 1 work matrices (made with MATH_matrix_create_new and released
 * before the return) and solved the same way; A0 is only read. With m > n
 * this is the least-squares solution; with m < n the normal matrix is
 * singular and x holds no meaningful solution, without any sign of it.
 *
 * Numerical troubles are not reported: a singular system factors with 1e-20
 * in place of a vanishing pivot, and a system matrix with a zero row is not
 * factored at all (x then holds the substitutions over the unfactored matrix).
 * The inputs are not validated by status: when A0, its array, b0 or x is null,
 * or m or n is below 1, the call does nothing and returns 0.
 *
 * Work arrays: permu (n ints, from calloc, released with free), the LU scale
 * vector, and for m != n the two work matrices.
 * @param[in,out] A0  the system matrix, either storage order; overwritten by
 *                    its LU factors when m = n, only read otherwise
 * @param[in]     b0  m doubles, the right-hand side; only read (x may be b0
 *                    itself for a square system)
 * @param[out]    x   n doubles, the solution
 * @return 3 a work array (permu, the LU scale vector, or for m != n one of the
 *         work matrices, also when n * n exceeds 2147483647) cannot be made:
 *         x and A0 are left as they were and nothing is leaked; 0 in every
 *         other case.
 */
KREVLIN_API int MATH_linear_equations_solver(MATH_DATA_MATRIX *A0, const double *b0,
                                             double *x) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* MATH_LINEAR_EQUATIONS_H */
