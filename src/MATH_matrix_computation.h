/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file MATH_matrix_computation.h
 * @brief Dense matrices of doubles in column- or
 * row-major storage, and their LU decomposition.
 *
 * A matrix is a record of its counts, its storage order and one array of
 * rowNum * colNum doubles. Every matrix the library makes or wraps starts
 * column-major; the order changes only through a transpose, through the
 * output of a sum or product (which takes the first operand's order) and
 * through a copy (which takes the source's order). Row and column indices
 * start at 0. Operations that depend on the order test for MAJOR_COL and
 * treat any other value as row-major.
 */
#ifndef MATH_MATRIX_COMPUTATION_H
#define MATH_MATRIX_COMPUTATION_H

#include <stdint.h>

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Storage order of a matrix's array (held as a 32-bit integer). */
typedef enum MATH_ENUM_MATRIX_MDIM {
    MAJOR_COL = 0, /**< column-major: element (r, c) at data[c * rowNum + r] */
    MAJOR_ROW = 1  /**< row-major: element (r, c) at data[r * colNum + c] */
} MATH_ENUM_MATRIX_MDIM;

/**
 * A dense rowNum x colNum matrix over one array.
 *
 * The caller owns the record. An array made by MATH_matrix_create_new is owned
 * by the record until MATH_matrix_delete_new; an array wrapped by
 * MATH_matrix_create_ext stays the caller's; a transposed view made by
 * MATH_matrix_transpose shares its input's array and owns nothing.
 */
typedef struct MATH_DATA_MATRIX {
    int32_t rowNum;                /**< number of rows */
    int32_t colNum;                /**< number of columns */
    MATH_ENUM_MATRIX_MDIM majorDim; /**< storage order of data */
    double *data;                  /**< the rowNum * colNum elements */
} MATH_DATA_MATRIX;

/**
 * Make a zero-filled column-major matrix on the heap (through MATH_buffer_create).
 * What the record held before is not released.
 * @param[out] matrix  the record
 * @param[in]  rowNum  number of rows, >= 1
 * @param[in]  colNum  number of columns, >= 1; rowNum * colNum <= 2147483647
 * @return 0 made (rowNum, colNum, majorDim = MAJOR_COL and data stored);
 *         1 matrix is null; 2 rowNum <= 0 or colNum <= 0;
 *         3 the array cannot be made, also when rowNum * colNum exceeds 2147483647.
 *         On 1, 2 and 3 the record is left as it was.
 */
KREVLIN_API int MATH_matrix_create_new(MATH_DATA_MATRIX *matrix, int rowNum,
                                       int colNum) KREVLIN_NOEXCEPT;

/**
 * Release the array of a matrix made by MATH_matrix_create_new (through
 * MATH_buffer_delete) and empty the record. rowNum and colNum are set to 0
 * first, also when the array turns out to be absent; majorDim is left as it was.
 * Only the record that owns the array may be passed (not a transposed view,
 * not a wrapped caller's array unless it came from the buffer primitives).
 * @param[in,out] matrix  the record
 * @return 0 released, data is null; 1 matrix is null; 2 data was already null
 */
KREVLIN_API int MATH_matrix_delete_new(MATH_DATA_MATRIX *matrix) KREVLIN_NOEXCEPT;

/**
 * Wrap a caller's array as a column-major matrix, without copying it and
 * without taking ownership.
 * @param[out] matrix  the record
 * @param[in]  rowNum  number of rows, >= 1
 * @param[in]  colNum  number of columns, >= 1
 * @param[in]  extBuf  rowNum * colNum doubles in column-major order; it must
 *                     outlive every use of the record
 * @return 0 wrapped (rowNum, colNum, majorDim = MAJOR_COL, data = extBuf);
 *         1 matrix or extBuf is null; 2 rowNum <= 0 or colNum <= 0.
 *         On 1 and 2 the record is left as it was.
 */
KREVLIN_API int MATH_matrix_create_ext(MATH_DATA_MATRIX *matrix, int rowNum, int colNum,
                                       double *extBuf) KREVLIN_NOEXCEPT;

/**
 * Put a record into the empty state: rowNum and colNum 0, data null,
 * majorDim left as it was. Releases nothing.
 * @param[out] matrix  the record
 * @return 0 done; 1 matrix is null
 */
KREVLIN_API int MATH_matrix_init(MATH_DATA_MATRIX *matrix) KREVLIN_NOEXCEPT;

/**
 * Read element (rowId, colId) at the place the storage order gives.
 * Checks nothing: the record, its array and the indices must be valid.
 * @param[in] matrixIn  the matrix
 * @param[in] rowId     row, 0 .. rowNum-1
 * @param[in] colId     column, 0 .. colNum-1
 * @return the element
 */
KREVLIN_API double MATH_matrix_get_element(const MATH_DATA_MATRIX *matrixIn, int rowId,
                                           int colId) KREVLIN_NOEXCEPT;

/**
 * Write element (rowId, colId) at the place the storage order gives.
 * Checks nothing: the record, its array and the indices must be valid.
 * @param[in,out] matrixIn  the matrix
 * @param[in]     rowId     row, 0 .. rowNum-1
 * @param[in]     colId     column, 0 .. colNum-1
 * @param[in]     elemData  the value to store
 */
KREVLIN_API void MATH_matrix_set_element(MATH_DATA_MATRIX *matrixIn, int rowId, int colId,
                                         double elemData) KREVLIN_NOEXCEPT;

/**
 * Copy a matrix into another of the same shape, storage order included:
 * matrixDest takes matrixSrc's majorDim, and the rowNum * colNum doubles are
 * copied as they lie (through MATH_buffer_copy). The arrays must not overlap
 * unless they are the same array.
 * @param[in,out] matrixDest  the destination, same rowNum and colNum as the source
 * @param[in]     matrixSrc   the source
 * @return 0 copied; 1 either record or either array is null; 2 the row counts
 *         or the column counts differ; 3 the array copy fails, which happens when
 *         the counts are not positive or rowNum * colNum exceeds 2147483647
 *         (majorDim has then already been set). On 1 and 2 nothing is written.
 */
KREVLIN_API int MATH_matrix_copy(MATH_DATA_MATRIX *matrixDest,
                                 const MATH_DATA_MATRIX *matrixSrc) KREVLIN_NOEXCEPT;

/**
 * Transpose without moving data: the same array read in the other storage
 * order with the counts exchanged.
 * @param[in,out] matrixIn   the matrix; transposed in place when matrixOut is null
 * @param[out]    matrixOut  null, or a record that becomes the transposed view of
 *                           matrixIn: it shares matrixIn's array and owns nothing,
 *                           and must not be used once that array is released.
 *                           It may be matrixIn itself (same as null).
 * @return 0 done; 1 matrixIn or its array is null (nothing written)
 */
KREVLIN_API int MATH_matrix_transpose(MATH_DATA_MATRIX *matrixIn,
                                      MATH_DATA_MATRIX *matrixOut) KREVLIN_NOEXCEPT;

/**
 * Sum of two matrices of the same shape, each read in its own storage order.
 * matrixOut's header becomes matrix1's counts and order, and element (i, j) of
 * the sum is stored where matrix1's element (i, j) lies. matrixOut's array is
 * not measured: it must hold rowNum * colNum doubles. matrixOut may be matrix1
 * itself, and may share its array with matrix2 when matrix2 is stored in
 * matrix1's order; other sharing is not supported. Allocates nothing.
 * @param[in]  matrix1    first operand
 * @param[in]  matrix2    second operand, same rowNum and colNum as matrix1
 * @param[out] matrixOut  the sum, in matrix1's storage order
 * @return 0 done; 1 matrix1, its array, matrix2, its array, matrixOut or its
 *         array is null; 2 the row counts or the column counts differ.
 *         On 1 and 2 nothing is written.
 */
KREVLIN_API int MATH_matrix_add(const MATH_DATA_MATRIX *matrix1, const MATH_DATA_MATRIX *matrix2,
                                MATH_DATA_MATRIX *matrixOut) KREVLIN_NOEXCEPT;

/**
 * Product matrix1 * matrix2. matrixOut's header becomes matrix1's rowNum,
 * matrix2's colNum and matrix1's order. Each element is an accumulator started
 * at 0.0 to which matrix1(i, k) * matrix2(k, j) is added for k = 0, 1, ...,
 * matrix1.colNum - 1 in that order, each product rounded before it is added;
 * with an inner dimension of 0 every element is 0.0. matrixOut must share
 * neither its record nor its array with an operand, and its array (not
 * measured) must hold matrix1.rowNum * matrix2.colNum doubles. Allocates nothing.
 * @param[in]  matrix1    left operand, rowNum x K
 * @param[in]  matrix2    right operand, K x colNum
 * @param[out] matrixOut  the product, in matrix1's storage order
 * @return 0 done; 1 any of the three records or their arrays is null (tested in
 *         the order of the sum); 2 matrix1's colNum differs from matrix2's rowNum.
 *         On 1 and 2 nothing is written.
 */
KREVLIN_API int MATH_matrix_mul(const MATH_DATA_MATRIX *matrix1, const MATH_DATA_MATRIX *matrix2,
                                MATH_DATA_MATRIX *matrixOut) KREVLIN_NOEXCEPT;

/**
 * Interchange two rows. A column-major matrix is swapped element by element;
 * a row-major matrix moves whole rows through a temporary row of colNum doubles
 * (MATH_buffer_create / MATH_buffer_copy / MATH_buffer_delete), released before
 * the return. Swapping a row with itself changes nothing and allocates nothing.
 * @param[in,out] matrixIn  the matrix
 * @param[in]     rowId1    first row, 0 .. rowNum-1
 * @param[in]     rowId2    second row, 0 .. rowNum-1
 * @return 0 swapped; 1 matrixIn or its array is null; 2 rowId1 < 0,
 *         rowId1 >= rowNum, rowId2 < 0 or rowId2 >= rowNum (tested in that
 *         order); 3 the temporary row of a row-major matrix cannot be made
 *         (also for colNum <= 0). On 1, 2 and 3 the matrix is unchanged.
 */
KREVLIN_API int MATH_matrix_swap_row(MATH_DATA_MATRIX *matrixIn, int rowId1,
                                     int rowId2) KREVLIN_NOEXCEPT;

/**
 * Diagnostic print to standard output: "The matrix row and column numbers are:
 * %d, %d\n" with rowNum and colNum, then each row's elements in column order,
 * each as "%f ", with a newline after each row (also for a matrix without
 * columns), then one more newline. Elements are taken by position, so the text
 * is the same whatever the storage order. A null record, or a null array with
 * elements to show, prints nothing.
 * @param[in] matrixIn  the matrix
 */
KREVLIN_API void MATH_matrix_print(const MATH_DATA_MATRIX *matrixIn) KREVLIN_NOEXCEPT;

/**
 * LU decomposition in place by Crout's method with implicit (scaled) partial
 * pivoting. n = A.colNum is used for both dimensions. Each row i is scaled by
 * 1 / max_j |A(i, j)|; at column j the row of largest scaled magnitude on or
 * below the diagonal becomes the pivot row, a tie going to the later row.
 * A pivot that is exactly 0 is replaced by 1e-20, so a singular matrix without
 * a zero row is factored with status 0.
 *
 * Afterwards A holds, for its rows in their interchanged order, the unit lower
 * factor L strictly below the diagonal (unit diagonal not stored) and the upper
 * factor U on and above it. The row scale vector (n doubles) is made with
 * MATH_buffer_create and released before the return.
 * @param[in,out] A            the square matrix, either storage order; its
 *                             rowNum must be at least its colNum
 * @param[out]    permutation  n ints: entry j receives the row interchanged with
 *                             row j at step j (j itself when none was); a record
 *                             of successive interchanges, to be replayed in order
 * @return 0 factored; 1 A, its array or permutation is null; 2 the row scale
 *         vector cannot be made, which includes colNum <= 0, or A.rowNum is
 *         below A.colNum; 3 some row of A holds only zeros (NaN elements are
 *         passed over when the largest magnitude is sought). On 1, 2 and 3
 *         neither A nor permutation has been changed.
 */
KREVLIN_API int MATH_matrix_LU_decomp(MATH_DATA_MATRIX *A, int *permutation) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* MATH_MATRIX_COMPUTATION_H */
