// SPDX-License-Identifier: BSD-3-Clause
/*
 * MATH_linear_equations.cpp - the linear equation solver.
 */
#include "MATH_linear_equations.h"

#include "MATH_matrix_computation.h"
#include "detail/matrix_access.h"

#include <cstddef>
#include <cstdlib>

namespace {

using krevlin::detail::strided;
using krevlin::detail::StridedMatrix;
using std::ptrdiff_t;

/*
 * Solve with the factors held in a (rows in interchanged order) and the
 * interchange record permu; x holds the right-hand side on entry.
 * Forward substitution replays the interchanges one at a time; until the
 * first non-zero of the permuted right-hand side is met no products are
 * subtracted (the leading zeros cost nothing), and from then on the sum runs
 * from that first index. Back substitution divides by the diagonal of U.
 *
 * A column-major matrix whose interchanges each move row i and a row at or
 * below it (what the decomposition records) takes the same sums down the
 * columns of L: each interchange then moves two entries that no product has
 * reached yet, so the interchanges may all come first, and each x[i] below
 * the first non-zero receives L(i, j) * x[j] for j = first .. i-1 in
 * increasing j, as the row-by-row sums have it, from the contiguous column
 * j, the rows independent of each other. (The unfactored matrix of a zero
 * row, with permu all zeros, keeps the row-by-row replay.)
 */
void lu_substitute(const StridedMatrix &a, const int *permu, double *x, ptrdiff_t n) noexcept
{
    bool downColumns = a.rs == 1;
    for (ptrdiff_t i = 0; i < n && downColumns; ++i) {
        downColumns = permu[i] >= i;
    }
    ptrdiff_t first = -1; // not set yet
    if (downColumns) {
        for (ptrdiff_t i = 0; i < n; ++i) {
            const ptrdiff_t ip = permu[i];
            const double t = x[ip];
            x[ip] = x[i];
            x[i] = t;
            if (first < 0 && t != 0.0) {
                first = i;
            }
        }
        for (ptrdiff_t j = first < 0 ? n : first; j < n; ++j) {
            const double *lj = &a.at(0, j);
            const double xj = x[j];
            for (ptrdiff_t i = j + 1; i < n; ++i) {
                x[i] = x[i] - lj[i] * xj;
            }
        }
    } else {
        for (ptrdiff_t i = 0; i < n; ++i) {
            const ptrdiff_t ip = permu[i];
            double sum = x[ip];
            x[ip] = x[i];
            if (first >= 0) {
                for (ptrdiff_t j = first; j < i; ++j) {
                    sum -= a.at(i, j) * x[j];
                }
            } else if (sum != 0.0) {
                first = i;
            }
            x[i] = sum;
        }
    }
    for (ptrdiff_t i = n - 1; i >= 0; --i) {
        double sum = x[i];
        for (ptrdiff_t j = i + 1; j < n; ++j) {
            sum -= a.at(i, j) * x[j];
        }
        x[i] = sum / a.at(i, i);
    }
}

} // namespace

extern "C" {

int MATH_linear_equations_solver(MATH_DATA_MATRIX *A0, const double *b0, double *x) noexcept
{
    if (A0 == nullptr || A0->data == nullptr || b0 == nullptr || x == nullptr) {
        return 0;
    }
    const int m = A0->rowNum;
    const int n = A0->colNum;
    if (m < 1 || n < 1) {
        return 0;
    }

    int *permu = static_cast<int *>(std::calloc(static_cast<std::size_t>(n), sizeof(int)));
    if (permu == nullptr) {
        return 3;
    }

    MATH_DATA_MATRIX A0TA0 = {0, 0, MAJOR_COL, nullptr};
    MATH_DATA_MATRIX A0Tb = {0, 0, MAJOR_COL, nullptr};
    MATH_DATA_MATRIX *system = A0;
    const double *rhs = b0;
    if (m != n) {
        if (MATH_matrix_create_new(&A0TA0, n, n) != 0) {
            std::free(permu);
            return 3;
        }
        if (MATH_matrix_create_new(&A0Tb, n, 1) != 0) {
            MATH_matrix_delete_new(&A0TA0);
            std::free(permu);
            return 3;
        }
        // The right-hand side is only read through matrixb.
        MATH_DATA_MATRIX matrixb = {0, 0, MAJOR_COL, nullptr};
        MATH_matrix_create_ext(&matrixb, m, 1, const_cast<double *>(b0));
        MATH_DATA_MATRIX A0T = {0, 0, MAJOR_COL, nullptr};
        MATH_matrix_transpose(A0, &A0T); // a view over A0's array
        MATH_matrix_mul(&A0T, A0, &A0TA0);
        MATH_matrix_mul(&A0T, &matrixb, &A0Tb);
        system = &A0TA0;
        rhs = A0Tb.data;
    }

    // Status 2 is the scale vector that could not be made (the counts are
    // valid here): nothing was factored, so give up with x untouched. A zero
    // row (3) is not reported and the substitutions run over the unfactored
    // matrix with permu all zeros.
    const int luStatus = MATH_matrix_LU_decomp(system, permu);
    if (luStatus != 2) {
        for (int i = 0; i < n; ++i) {
            x[i] = rhs[i];
        }
        lu_substitute(strided(system), permu, x, n);
    }

    std::free(permu);
    if (m != n) {
        MATH_matrix_delete_new(&A0TA0);
        MATH_matrix_delete_new(&A0Tb);
    }
    return luStatus == 2 ? 3 : 0;
}

} // extern "C"
