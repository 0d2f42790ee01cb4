// SPDX-License-Identifier: BSD-3-Clause
/*
 * MATH_matrix_computation.cpp - dense matrices in either storage order and
 * their LU decomposition.
 */
#include "MATH_matrix_computation.h"

#include "MATH_required_interface.h"
#include "detail/gram_kernels.h"
#include "detail/lu_kernels.h"
#include "detail/matrix_access.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

using krevlin::detail::is_col_major;
using krevlin::detail::matrix_block_size;
using krevlin::detail::matrix_offset;
using krevlin::detail::order_of;
using krevlin::detail::set_order;
using krevlin::detail::strided;
using krevlin::detail::StridedMatrix;
using std::ptrdiff_t;

/*
 * y[i] = op(y[i], x[i], s) for i = lo .. hi-1, independent elements formed two
 * at a time in one vector operation where the compiler offers vector types.
 * Each lane performs exactly the IEEE operations of the scalar form, in the
 * same order (the library is built without contraction into fused
 * multiply-adds), so the results are those of the plain loop.
 */
#if defined(__GNUC__) || defined(__clang__)
#define KREVLIN_PAIRS 1
typedef double Pair __attribute__((vector_size(2 * sizeof(double))));
#endif

template <class Op>
inline void update_range(double *__restrict y, const double *__restrict x, double s, ptrdiff_t lo,
                         ptrdiff_t hi, Op op) noexcept
{
    ptrdiff_t i = lo;
#ifdef KREVLIN_PAIRS
    const Pair sv = {s, s};
    for (; i + 2 <= hi; i += 2) {
        Pair yv;
        Pair xv;
        std::memcpy(&yv, y + i, sizeof yv);
        std::memcpy(&xv, x + i, sizeof xv);
        yv = op(yv, xv, sv);
        std::memcpy(y + i, &yv, sizeof yv);
    }
#endif
    for (; i < hi; ++i) {
        y[i] = op(y[i], x[i], s);
    }
}

// The operand order of each product is kept as written: a(i, k) * b(k, j),
// L(i, k) * U(k, j).
const auto kAddXS = [](auto y, auto x, auto s) { return y + x * s; };
const auto kAddSX = [](auto y, auto x, auto s) { return y + s * x; };

// Replaces a pivot that is exactly zero, so that a singular matrix without a
// zero row still factors (the factor then carries a huge multiplier).
constexpr double kTiny = 1.0e-20;

/*
 * Product of an R x K matrix by a K x N matrix into an R x N output, for the
 * four combinations of storage orders. Every element is an accumulator that
 * starts at 0.0 and receives a(i, k) * b(k, j) for k = 0 .. K-1 in that order;
 * the loops only choose which independent elements are formed together, so
 * that the innermost walk is along unit strides:
 *   - a column-major (output column-major): columns of the output are built
 *     as running sums down contiguous columns of a;
 *   - a and b row-major (output row-major): rows of the output are built as
 *     running sums along contiguous rows of b;
 *   - a row-major, b column-major: each element is a dot product of a
 *     contiguous row of a and a contiguous column of b, in tiles of up to
 *     3 x 3 elements.
 * The output shares no storage with the operands.
 */
void mul_a_col(const double *__restrict a, const StridedMatrix &b, double *__restrict o,
               ptrdiff_t R, ptrdiff_t K, ptrdiff_t N) noexcept
{
    for (ptrdiff_t j = 0; j < N; ++j) {
        double *__restrict oj = o + j * R;
        for (ptrdiff_t i = 0; i < R; ++i) {
            oj[i] = 0.0;
        }
        for (ptrdiff_t k = 0; k < K; ++k) {
            update_range(oj, a + k * R, b.at(k, j), 0, R, kAddXS);
        }
    }
}

void mul_a_row_b_row(const double *__restrict a, const double *__restrict b, double *__restrict o,
                     ptrdiff_t R, ptrdiff_t K, ptrdiff_t N) noexcept
{
    for (ptrdiff_t i = 0; i < R; ++i) {
        double *__restrict oi = o + i * N;
        for (ptrdiff_t j = 0; j < N; ++j) {
            oi[j] = 0.0;
        }
        for (ptrdiff_t k = 0; k < K; ++k) {
            update_range(oi, b + k * N, a[i * K + k], 0, N, kAddSX);
        }
    }
}

// A TI x TJ tile of dot products of rows i0.. of a (R x K, row-major) and
// columns j0.. of b (K x N, column-major), each an accumulator from 0.0 that
// adds a(i, k) * b(k, j) for k = 0 .. K-1 in order. The TI * TJ accumulators
// are independent, so their additions overlap, and each loaded element serves
// a whole row or column of the tile.
template <int TI, int TJ>
inline void dot_tile(const double *__restrict a, const double *__restrict b, double *__restrict o,
                     ptrdiff_t i0, ptrdiff_t j0, ptrdiff_t K, ptrdiff_t N) noexcept
{
    const double *ar[TI];
    const double *bc[TJ];
#pragma GCC unroll 8
    for (int t = 0; t < TI; ++t) {
        ar[t] = a + (i0 + t) * K;
    }
#pragma GCC unroll 8
    for (int u = 0; u < TJ; ++u) {
        bc[u] = b + (j0 + u) * K;
    }
    double acc[TI][TJ];
#pragma GCC unroll 8
    for (int t = 0; t < TI; ++t) {
#pragma GCC unroll 8
        for (int u = 0; u < TJ; ++u) {
            acc[t][u] = 0.0;
        }
    }
    for (ptrdiff_t k = 0; k < K; ++k) {
        double bk[TJ];
#pragma GCC unroll 8
        for (int u = 0; u < TJ; ++u) {
            bk[u] = bc[u][k];
        }
#pragma GCC unroll 8
        for (int t = 0; t < TI; ++t) {
            const double aik = ar[t][k];
#pragma GCC unroll 8
            for (int u = 0; u < TJ; ++u) {
                acc[t][u] += aik * bk[u];
            }
        }
    }
#pragma GCC unroll 8
    for (int t = 0; t < TI; ++t) {
#pragma GCC unroll 8
        for (int u = 0; u < TJ; ++u) {
            o[(i0 + t) * N + j0 + u] = acc[t][u];
        }
    }
}

template <int TI>
inline void dot_tile_cols(const double *a, const double *b, double *o, ptrdiff_t i0, ptrdiff_t j0,
                          ptrdiff_t cols, ptrdiff_t K, ptrdiff_t N) noexcept
{
    switch (cols) {
    case 1:
        dot_tile<TI, 1>(a, b, o, i0, j0, K, N);
        break;
    case 2:
        dot_tile<TI, 2>(a, b, o, i0, j0, K, N);
        break;
    default:
        dot_tile<TI, 3>(a, b, o, i0, j0, K, N);
        break;
    }
}

// a row-major, b column-major: every element a dot product of a contiguous
// row of a and a contiguous column of b, in tiles of up to 3 x 3 elements
// (6 x 1 for a single column, such as a matrix times a vector).
void mul_a_row_b_col(const double *__restrict a, const double *__restrict b, double *__restrict o,
                     ptrdiff_t R, ptrdiff_t K, ptrdiff_t N) noexcept
{
    if (N == 1) {
        for (ptrdiff_t i = 0; i < R; i += 6) {
            switch (R - i < 6 ? R - i : 6) {
            case 1:
                dot_tile<1, 1>(a, b, o, i, 0, K, N);
                break;
            case 2:
                dot_tile<2, 1>(a, b, o, i, 0, K, N);
                break;
            case 3:
                dot_tile<3, 1>(a, b, o, i, 0, K, N);
                break;
            case 4:
                dot_tile<4, 1>(a, b, o, i, 0, K, N);
                break;
            case 5:
                dot_tile<5, 1>(a, b, o, i, 0, K, N);
                break;
            default:
                dot_tile<6, 1>(a, b, o, i, 0, K, N);
                break;
            }
        }
        return;
    }
    for (ptrdiff_t i = 0; i < R; i += 3) {
        const ptrdiff_t rows = R - i < 3 ? R - i : 3;
        for (ptrdiff_t j = 0; j < N; j += 3) {
            const ptrdiff_t cols = N - j < 3 ? N - j : 3;
            switch (rows) {
            case 1:
                dot_tile_cols<1>(a, b, o, i, j, cols, K, N);
                break;
            case 2:
                dot_tile_cols<2>(a, b, o, i, j, cols, K, N);
                break;
            default:
                dot_tile_cols<3>(a, b, o, i, j, cols, K, N);
                break;
            }
        }
    }
}

} // namespace

// The steps of the LU decomposition (a column of a column-major matrix, the
// trailing rows of a row-major one), once for each instruction set of their
// table (detail/lu_kernel.inc).
#define KREVLIN_KERNEL "detail/lu_kernel.inc"
#define KREVLIN_KERNEL_AVX2 KREVLIN_KERNEL
#define KREVLIN_KERNEL_AVX512 KREVLIN_KERNEL
#include "detail/kernel_variants.h"

namespace {

constexpr krevlin::detail::Variant<krevlin::detail::LuKernel> kLuRows[] = {
    {krevlin::detail::Isa::baseline,
     {lu_baseline::crout_column, lu_baseline::crout_block, lu_baseline::trailing_rows,
      lu_baseline::pivot_row, lu_baseline::scale_below,
      lu_baseline::row_magnitudes}},
#if KREVLIN_X86_VARIANTS
    {krevlin::detail::Isa::avx2, {lu_avx2::crout_column, lu_avx2::crout_block, lu_avx2::trailing_rows,
      lu_avx2::pivot_row, lu_avx2::scale_below,
      lu_avx2::row_magnitudes}},
    {krevlin::detail::Isa::avx512,
     {lu_avx512::crout_column, lu_avx512::crout_block, lu_avx512::trailing_rows,
      lu_avx512::pivot_row, lu_avx512::scale_below,
      lu_avx512::row_magnitudes}},
#endif
};
static_assert(krevlin::detail::rows_in_order(kLuRows), "the baseline first, then wider sets");

} // namespace

// A matrix's transpose times the matrix (the normal equations), half of the
// symmetric result formed and mirrored, once for each instruction set of its
// table (detail/gram_kernel.inc). An AVX-512 processor runs the AVX2 row: eight
// lanes leave more of them idle on six columns than they gain.
#define KREVLIN_KERNEL "detail/gram_kernel.inc"
#define KREVLIN_KERNEL_AVX2 KREVLIN_KERNEL
#include "detail/kernel_variants.h"

namespace {

constexpr krevlin::detail::Variant<krevlin::detail::GramKernel> kGramRows[] = {
    {krevlin::detail::Isa::baseline, {gram_baseline::gram}},
#if KREVLIN_X86_VARIANTS
    {krevlin::detail::Isa::avx2, {gram_avx2::gram}},
#endif
};
static_assert(krevlin::detail::rows_in_order(kGramRows), "the baseline first, then wider sets");

} // namespace

extern "C" {

int MATH_matrix_create_new(MATH_DATA_MATRIX *matrix, int rowNum, int colNum) noexcept
{
    if (matrix == nullptr) {
        return 1;
    }
    if (rowNum <= 0 || colNum <= 0) {
        return 2;
    }
    // The element count must fit the buffer adapters' int count; a product
    // that does not is refused rather than wrapped into a smaller block.
    const long long count = matrix_block_size(rowNum, colNum);
    if (count < 0) {
        return 3;
    }
    double *data = nullptr;
    if (MATH_buffer_create(&data, static_cast<int>(count)) != 0) {
        return 3;
    }
    matrix->rowNum = rowNum;
    matrix->colNum = colNum;
    matrix->majorDim = MAJOR_COL;
    matrix->data = data;
    return 0;
}

int MATH_matrix_delete_new(MATH_DATA_MATRIX *matrix) noexcept
{
    if (matrix == nullptr) {
        return 1;
    }
    matrix->rowNum = 0;
    matrix->colNum = 0;
    return MATH_buffer_delete(&matrix->data) != 0 ? 2 : 0;
}

int MATH_matrix_create_ext(MATH_DATA_MATRIX *matrix, int rowNum, int colNum,
                           double *extBuf) noexcept
{
    if (matrix == nullptr || extBuf == nullptr) {
        return 1;
    }
    if (rowNum <= 0 || colNum <= 0) {
        return 2;
    }
    matrix->rowNum = rowNum;
    matrix->colNum = colNum;
    matrix->majorDim = MAJOR_COL;
    matrix->data = extBuf;
    return 0;
}

int MATH_matrix_init(MATH_DATA_MATRIX *matrix) noexcept
{
    if (matrix == nullptr) {
        return 1;
    }
    matrix->rowNum = 0;
    matrix->colNum = 0;
    matrix->data = nullptr;
    return 0;
}

double MATH_matrix_get_element(const MATH_DATA_MATRIX *matrixIn, int rowId, int colId) noexcept
{
    return krevlin::detail::get_element(matrixIn, rowId, colId);
}

void MATH_matrix_set_element(MATH_DATA_MATRIX *matrixIn, int rowId, int colId,
                             double elemData) noexcept
{
    krevlin::detail::set_element(matrixIn, rowId, colId, elemData);
}

int MATH_matrix_copy(MATH_DATA_MATRIX *matrixDest, const MATH_DATA_MATRIX *matrixSrc) noexcept
{
    if (matrixDest == nullptr || matrixSrc == nullptr || matrixDest->data == nullptr ||
        matrixSrc->data == nullptr) {
        return 1;
    }
    if (matrixDest->rowNum != matrixSrc->rowNum || matrixDest->colNum != matrixSrc->colNum) {
        return 2;
    }
    set_order(matrixDest, order_of(matrixSrc));
    const long long count = matrix_block_size(matrixSrc->rowNum, matrixSrc->colNum);
    if (count <= 0) {
        return 3; // no elements to copy, or more than an int count holds
    }
    if (matrixDest->data == matrixSrc->data) {
        return 0; // the same array: already holds the source's elements
    }
    return MATH_buffer_copy(matrixDest->data, matrixSrc->data, static_cast<int>(count)) != 0 ? 3
                                                                                            : 0;
}

int MATH_matrix_transpose(MATH_DATA_MATRIX *matrixIn, MATH_DATA_MATRIX *matrixOut) noexcept
{
    if (matrixIn == nullptr || matrixIn->data == nullptr) {
        return 1;
    }
    // Read the whole header first: matrixOut may be matrixIn itself.
    const int rowNum = matrixIn->rowNum;
    const int colNum = matrixIn->colNum;
    const bool colMajor = is_col_major(matrixIn);
    double *data = matrixIn->data;
    MATH_DATA_MATRIX *out = matrixOut != nullptr ? matrixOut : matrixIn;
    out->rowNum = colNum;
    out->colNum = rowNum;
    out->majorDim = colMajor ? MAJOR_ROW : MAJOR_COL;
    out->data = data;
    return 0;
}

int MATH_matrix_add(const MATH_DATA_MATRIX *matrix1, const MATH_DATA_MATRIX *matrix2,
                    MATH_DATA_MATRIX *matrixOut) noexcept
{
    if (matrix1 == nullptr || matrix1->data == nullptr || matrix2 == nullptr ||
        matrix2->data == nullptr || matrixOut == nullptr || matrixOut->data == nullptr) {
        return 1;
    }
    if (matrix1->rowNum != matrix2->rowNum || matrix1->colNum != matrix2->colNum) {
        return 2;
    }
    const int rowNum = matrix1->rowNum;
    const int colNum = matrix1->colNum;
    const int order = order_of(matrix1);
    const StridedMatrix a = strided(matrix1);
    const StridedMatrix b = strided(matrix2);
    double *o = matrixOut->data;
    matrixOut->rowNum = rowNum;
    matrixOut->colNum = colNum;
    set_order(matrixOut, order);
    if (rowNum <= 0 || colNum <= 0) {
        return 0;
    }
    // Walk matrix1's array in storage order: the output element lies where
    // matrix1's does. Each element depends only on the two operand elements of
    // its own position, so matrixOut may be matrix1, or share matrix2's array
    // when matrix2 has matrix1's order.
    const bool colMajor = order == MAJOR_COL;
    const ptrdiff_t outerNum = colMajor ? colNum : rowNum;
    const ptrdiff_t innerNum = colMajor ? rowNum : colNum;
    const ptrdiff_t bOuter = colMajor ? b.cs : b.rs;
    const ptrdiff_t bInner = colMajor ? b.rs : b.cs;
    if (bInner == 1 && bOuter == innerNum) {
        const ptrdiff_t total = outerNum * innerNum;
        for (ptrdiff_t p = 0; p < total; ++p) {
            o[p] = a.data[p] + b.data[p];
        }
        return 0;
    }
    for (ptrdiff_t p = 0; p < outerNum; ++p) {
        const double *ap = a.data + p * innerNum;
        const double *bp = b.data + p * bOuter;
        double *op = o + p * innerNum;
        for (ptrdiff_t q = 0; q < innerNum; ++q) {
            op[q] = ap[q] + bp[q * bInner];
        }
    }
    return 0;
}

int MATH_matrix_mul(const MATH_DATA_MATRIX *matrix1, const MATH_DATA_MATRIX *matrix2,
                    MATH_DATA_MATRIX *matrixOut) noexcept
{
    if (matrix1 == nullptr || matrix1->data == nullptr || matrix2 == nullptr ||
        matrix2->data == nullptr || matrixOut == nullptr || matrixOut->data == nullptr) {
        return 1;
    }
    if (matrix1->colNum != matrix2->rowNum) {
        return 2;
    }
    const ptrdiff_t R = matrix1->rowNum;
    const ptrdiff_t K = matrix1->colNum;
    const ptrdiff_t N = matrix2->colNum;
    const int order = order_of(matrix1);
    const bool bColMajor = is_col_major(matrix2);
    const StridedMatrix a = strided(matrix1);
    const StridedMatrix b = strided(matrix2);
    double *o = matrixOut->data;
    matrixOut->rowNum = matrix1->rowNum;
    matrixOut->colNum = matrix2->colNum;
    set_order(matrixOut, order);
    if (R <= 0 || N <= 0) {
        return 0;
    }
    const ptrdiff_t inner = K > 0 ? K : 0; // an empty inner dimension gives zeros
    if (order == MAJOR_COL) {
        mul_a_col(a.data, b, o, R, inner, N);
    } else if (bColMajor && a.data == b.data && R == N && N <= krevlin::detail::kGramMaxColumns) {
        // matrix1 is matrix2's transpose (the same array read in the other
        // order): the symmetric product, each element's sum as below.
        krevlin::detail::kGramVariants.pick().gram(a.data, N, inner, o);
    } else if (bColMajor) {
        mul_a_row_b_col(a.data, b.data, o, R, inner, N);
    } else {
        mul_a_row_b_row(a.data, b.data, o, R, inner, N);
    }
    return 0;
}

int MATH_matrix_swap_row(MATH_DATA_MATRIX *matrixIn, int rowId1, int rowId2) noexcept
{
    if (matrixIn == nullptr || matrixIn->data == nullptr) {
        return 1;
    }
    const int rowNum = matrixIn->rowNum;
    if (rowId1 < 0 || rowId1 >= rowNum || rowId2 < 0 || rowId2 >= rowNum) {
        return 2;
    }
    if (rowId1 == rowId2) {
        return 0; // nothing to move (and no overlapping copy of a row onto itself)
    }
    const int colNum = matrixIn->colNum;
    if (is_col_major(matrixIn)) {
        for (int j = 0; j < colNum; ++j) {
            const double e1 = MATH_matrix_get_element(matrixIn, rowId1, j);
            const double e2 = MATH_matrix_get_element(matrixIn, rowId2, j);
            MATH_matrix_set_element(matrixIn, rowId1, j, e2);
            MATH_matrix_set_element(matrixIn, rowId2, j, e1);
        }
        return 0;
    }
    // Row-major: a row is colNum consecutive doubles, moved whole.
    double *tmp = nullptr;
    if (MATH_buffer_create(&tmp, colNum) != 0) {
        return 3;
    }
    double *row1 = matrixIn->data + static_cast<ptrdiff_t>(rowId1) * colNum;
    double *row2 = matrixIn->data + static_cast<ptrdiff_t>(rowId2) * colNum;
    int status = 0;
    if (MATH_buffer_copy(tmp, row1, colNum) != 0 || MATH_buffer_copy(row1, row2, colNum) != 0 ||
        MATH_buffer_copy(row2, tmp, colNum) != 0) {
        status = 3;
    }
    if (MATH_buffer_delete(&tmp) != 0) {
        status = 3;
    }
    return status;
}

void MATH_matrix_print(const MATH_DATA_MATRIX *matrixIn) noexcept
{
    if (matrixIn == nullptr) {
        return;
    }
    const int rowNum = matrixIn->rowNum;
    const int colNum = matrixIn->colNum;
    if (matrixIn->data == nullptr && rowNum > 0 && colNum > 0) {
        return;
    }
    std::printf("The matrix row and column numbers are: %d, %d\n", rowNum, colNum);
    for (int r = 0; r < rowNum; ++r) {
        for (int c = 0; c < colNum; ++c) {
            std::printf("%f ", MATH_matrix_get_element(matrixIn, r, c));
        }
        std::putchar('\n');
    }
    std::putchar('\n');
}

} // extern "C"

namespace krevlin {
namespace detail {

const VariantTable<LuKernel> kLuVariants{kLuRows};
const VariantTable<GramKernel> kGramVariants{kGramRows};

namespace {

// Column j is finished: the pivot search over its rows j .. N-1 (">=" gives a
// tie to the later row; a column of NaN keeps the diagonal row), the row
// interchange (in place, over the columns cbeg .. cend-1: the whole rows
// unless the caller moves the other columns itself), kTiny for a vanishing
// pivot, and the elements below the diagonal times 1 / U(j, j) (not in the
// last column).
inline void finish_column(const LuKernel &kernel, const StridedMatrix &a, ptrdiff_t N,
                          ptrdiff_t j, double *scale, int *permutation, ptrdiff_t cbeg,
                          ptrdiff_t cend) noexcept
{
    const bool colMajor = a.rs == 1;
    ptrdiff_t imax = j;
    if (colMajor) {
        imax = kernel.pivot_row(&a.at(0, j), scale, j, N);
    } else {
        double big = 0.0;
        for (ptrdiff_t i = j; i < N; ++i) {
            const double merit = scale[i] * std::fabs(a.at(i, j));
            if (merit >= big) {
                big = merit;
                imax = i;
            }
        }
    }
    if (imax != j) {
        const StridedMatrix part{a.data + cbeg * a.cs, a.rs, a.cs};
        swap_rows_in_place(part, imax, j, cend - cbeg);
        scale[imax] = scale[j];
    }
    permutation[j] = static_cast<int>(imax);
    if (a.at(j, j) == 0.0) {
        a.at(j, j) = kTiny;
    }
    if (j == N - 1) {
        return;
    }
    const double r = 1.0 / a.at(j, j);
    if (colMajor) {
        kernel.scale_below(&a.at(0, j), j, N, r);
        return;
    }
    for (ptrdiff_t i = j + 1; i < N; ++i) {
        a.at(i, j) *= r;
    }
}

// Columns a block of the blocked factorisation takes at once.
constexpr ptrdiff_t kBlockCols = 4;

// A column-major matrix (element (i, j) at data[i + j * ld]) by blocks of
// columns: each block first takes the products of the finished columns
// before it (crout_block), then column by column those inside the block
// (crout_column from the block's first column) and its pivot. A row
// interchange moves the rows within the block's columns at once, the
// unfinished ones with them (the two rows have taken the same products
// there, so every element still receives exactly its own sequence); the
// columns before the block take the block's interchanges once it is done,
// and the columns of a block take those of every column before them, in
// their order, just before the block is formed (one column at a time, so
// that it stays in the cache through them). Each column so receives every
// interchange in increasing j before it is next read, as if each had moved
// whole rows, without a pass across the rows (N elements a stride apart)
// for each.
void factor_blocked(const LuKernel &kernel, double *data, ptrdiff_t ld, ptrdiff_t N,
                    double *scale, int *permutation) noexcept
{
    const StridedMatrix a{data, 1, ld};
    const auto interchange = [permutation](double *col, ptrdiff_t jbeg, ptrdiff_t jend) {
        for (ptrdiff_t j = jbeg; j < jend; ++j) {
            const ptrdiff_t p = permutation[j];
            const double t = col[p];
            col[p] = col[j];
            col[j] = t;
        }
    };
    for (ptrdiff_t j0 = 0; j0 < N; j0 += kBlockCols) {
        const ptrdiff_t nb = N - j0 < kBlockCols ? N - j0 : kBlockCols;
        for (ptrdiff_t c = j0; c < j0 + nb; ++c) {
            interchange(data + c * ld, 0, j0);
        }
        kernel.crout_block(data, ld, N, j0, nb);
        for (ptrdiff_t j = j0; j < j0 + nb; ++j) {
            kernel.crout_column(data, ld, N, j0, j);
            finish_column(kernel, a, N, j, scale, permutation, j0, j0 + nb);
        }
        for (ptrdiff_t c = 0; c < j0; ++c) {
            interchange(data + c * ld, j0, j0 + nb);
        }
    }
}

// The stride of the padded copy: the order rounded up to whole cache lines
// of 8 doubles, an odd number of them, so that the elements of a row fall
// into different cache sets (a stride of a power of two cache lines puts a
// row's elements into a few sets, and they evict each other).
inline ptrdiff_t padded_stride(ptrdiff_t n) noexcept
{
    ptrdiff_t ld = (n + 7) / 8 * 8;
    if ((ld / 8) % 2 == 0) {
        ld += 8;
    }
    return ld;
}

// Whether the order and the storage make the padded copy worth its cost: a
// row-major matrix (factored as a column-major copy), or a column-major one
// whose stride is a multiple of 512 doubles (4 KiB: a row's elements then
// share one set of the first-level cache and few of the second). Shorter
// strides of a power of two cost the blocked factorisation less than the
// copy does.
inline bool copy_pays(bool colMajor, ptrdiff_t ld) noexcept
{
    return !colMajor || ld % 512 == 0;
}

// The matrix into the column-major copy (element (i, j) at copy[i + j * ldc])
// and back, each along the matrix's own unit stride.
void copy_in(const StridedMatrix &a, bool colMajor, ptrdiff_t N, double *copy,
             ptrdiff_t ldc) noexcept
{
    for (ptrdiff_t p = 0; p < N; ++p) {
        if (colMajor) {
            std::memcpy(copy + p * ldc, &a.at(0, p), static_cast<std::size_t>(N) * sizeof(double));
        } else {
            const double *row = &a.at(p, 0);
            for (ptrdiff_t j = 0; j < N; ++j) {
                copy[p + j * ldc] = row[j];
            }
        }
    }
}

void copy_out(const StridedMatrix &a, bool colMajor, ptrdiff_t N, const double *copy,
              ptrdiff_t ldc) noexcept
{
    for (ptrdiff_t p = 0; p < N; ++p) {
        if (colMajor) {
            std::memcpy(&a.at(0, p), copy + p * ldc, static_cast<std::size_t>(N) * sizeof(double));
        } else {
            double *row = &a.at(p, 0);
            for (ptrdiff_t j = 0; j < N; ++j) {
                row[j] = copy[p + j * ldc];
            }
        }
    }
}

} // namespace

/*
 * Crout's method with implicit partial pivoting. Every element (i, c)
 * receives exactly Crout's sequence: A(i, c) minus L(i, k) * U(k, c) for
 * k = 0 .. min(i, c) - 1, one product at a time in increasing k, and below the
 * diagonal then the product with 1 / U(c, c); pivots are chosen from the same
 * values, so the factors are bit for bit those of the column-by-column
 * formulation. A column-major matrix is factored column by column as that
 * formulation has it (detail/lu_kernel.inc: column j takes its products from
 * the finished columns before it, down its unit stride), from order
 * kLuBlockedMin on by blocks of columns (factor_blocked); a row-major one by
 * steps that subtract L(i, j) * U(j, c) from the trailing elements, along its
 * rows. From order kLuBlockedMin on, a row-major matrix, and a column-major
 * one whose stride would put a row into few cache sets (copy_pays), are
 * copied into a column-major array with a padded stride, factored there by
 * blocks and copied back; when that array cannot be made, they are factored
 * in place.
 * Row interchanges move elements in place (no temporary row; by blocks, column
 * by column, see factor_blocked), so no step after the scale vector and the
 * copy can fail.
 */
int lu_decomp(const LuKernel &kernel, MATH_DATA_MATRIX *A, int *permutation, LuPath path) noexcept
{
    if (A == nullptr || A->data == nullptr || permutation == nullptr) {
        return 1;
    }
    const int n = A->colNum;
    if (n > 0 && A->rowNum < n) {
        return 2; // rows beyond the array would be addressed
    }
    double *scale = nullptr;
    if (MATH_buffer_create(&scale, n) != 0) {
        return 2;
    }
    const StridedMatrix a = strided(A);
    const ptrdiff_t N = n;

    // Implicit pivoting: scale[i] = 1 / max_j |A(i, j)|, each row's largest
    // magnitude by its elements in increasing j (a column-major matrix
    // column by column, every row's running largest in scale).
    const bool colMajor = is_col_major(A);
    if (colMajor) {
        kernel.row_magnitudes(a.data, A->rowNum, N, scale);
    } else {
        for (ptrdiff_t i = 0; i < N; ++i) {
            double big = 0.0;
            for (ptrdiff_t j = 0; j < N; ++j) {
                const double t = std::fabs(a.at(i, j));
                if (t > big) {
                    big = t;
                }
            }
            scale[i] = big;
        }
    }
    for (ptrdiff_t i = 0; i < N; ++i) {
        if (scale[i] == 0.0) {
            MATH_buffer_delete(&scale);
            return 3; // a zero row: nothing has been written
        }
        scale[i] = 1.0 / scale[i];
    }

    const ptrdiff_t ld = colMajor ? A->rowNum : A->colNum;
    if (path == LuPath::chosen) {
        path = N < kLuBlockedMin ? LuPath::columns
               : copy_pays(colMajor, ld) ? LuPath::copied
                                         : LuPath::blocked;
    }
    if (path == LuPath::copied) {
        const ptrdiff_t ldc = padded_stride(N);
        double *copy = nullptr;
        if (ldc <= INT32_MAX / N && MATH_buffer_create(&copy, static_cast<int>(ldc * N)) == 0) {
            copy_in(a, colMajor, N, copy, ldc);
            factor_blocked(kernel, copy, ldc, N, scale, permutation);
            copy_out(a, colMajor, N, copy, ldc);
            MATH_buffer_delete(&copy);
            MATH_buffer_delete(&scale);
            return 0;
        }
        path = LuPath::blocked; // no room for the copy: in place, the same bits
    }
    if (colMajor && path == LuPath::blocked) {
        factor_blocked(kernel, a.data, ld, N, scale, permutation);
        MATH_buffer_delete(&scale);
        return 0;
    }

    for (ptrdiff_t j = 0; j < N; ++j) {
        if (colMajor) {
            kernel.crout_column(a.data, ld, N, 0, j);
        }
        finish_column(kernel, a, N, j, scale, permutation, 0, N);
        // Row-major: subtract L(i, j) * U(j, c) from every trailing element (i, c).
        if (!colMajor && j < N - 1) {
            kernel.trailing_rows(a.data, ld, N, j);
        }
    }
    MATH_buffer_delete(&scale);
    return 0;
}

} // namespace detail
} // namespace krevlin

extern "C" {

int MATH_matrix_LU_decomp(MATH_DATA_MATRIX *A, int *permutation) noexcept
{
    return krevlin::detail::lu_decomp(krevlin::detail::kLuVariants.pick(), A, permutation);
}

} // extern "C"
