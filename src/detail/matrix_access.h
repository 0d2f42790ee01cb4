/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * detail/matrix_access.h - element addressing of MATH_DATA_MATRIX, shared by
 * the matrix operations, the LU decomposition and the linear solver.
 *
 * One code path serves both storage orders: element (r, c) lies at
 * r * rowStride + c * colStride, with (1, rowNum) for a column-major and
 * (colNum, 1) for a row-major array. The exported element functions and the
 * inlined accesses of the solver use the same offsets, so their results are
 * identical. Offsets are formed in ptrdiff_t: no int product can overflow.
 * Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_MATRIX_ACCESS_H
#define KREVLIN_DETAIL_MATRIX_ACCESS_H

#include "MATH_matrix_computation.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace krevlin {
namespace detail {

/*
 * The storage order as the int it is held in. A C caller may store any int
 * there (every value other than MAJOR_COL means row-major), and such a value
 * is outside the range of the enumeration in C++: the field is therefore read
 * and copied as its int representation, never loaded as the enumeration.
 */
static_assert(sizeof(MATH_ENUM_MATRIX_MDIM) == sizeof(int), "the order is held as an int");

inline int order_of(const MATH_DATA_MATRIX *m) noexcept
{
    int order;
    std::memcpy(&order, &m->majorDim, sizeof order);
    return order;
}

inline void set_order(MATH_DATA_MATRIX *m, int order) noexcept
{
    std::memcpy(&m->majorDim, &order, sizeof order);
}

inline bool is_col_major(const MATH_DATA_MATRIX *m) noexcept
{
    return order_of(m) == MAJOR_COL;
}

struct MatrixStrides {
    std::ptrdiff_t row; // distance between (r, c) and (r + 1, c)
    std::ptrdiff_t col; // distance between (r, c) and (r, c + 1)
};

inline MatrixStrides matrix_strides(const MATH_DATA_MATRIX *m) noexcept
{
    if (is_col_major(m)) {
        return {1, static_cast<std::ptrdiff_t>(m->rowNum)};
    }
    return {static_cast<std::ptrdiff_t>(m->colNum), 1};
}

inline std::ptrdiff_t matrix_offset(const MATH_DATA_MATRIX *m, int rowId, int colId) noexcept
{
    const MatrixStrides s = matrix_strides(m);
    return static_cast<std::ptrdiff_t>(rowId) * s.row + static_cast<std::ptrdiff_t>(colId) * s.col;
}

/*
 * The element functions, inlined: MATH_matrix_get_element and
 * MATH_matrix_set_element are these, and the loops of the library that fill
 * or read many elements (the design matrices of the fits and of the
 * calibration, through the RF adapter's element setter) use them directly,
 * so that an element costs no call.
 */
inline double get_element(const MATH_DATA_MATRIX *m, int rowId, int colId) noexcept
{
    return m->data[matrix_offset(m, rowId, colId)];
}

inline void set_element(MATH_DATA_MATRIX *m, int rowId, int colId, double v) noexcept
{
    m->data[matrix_offset(m, rowId, colId)] = v;
}

/* A view of an array with its strides, for loops that walk many elements. */
struct StridedMatrix {
    double *data;
    std::ptrdiff_t rs;
    std::ptrdiff_t cs;

    double &at(std::ptrdiff_t r, std::ptrdiff_t c) const noexcept { return data[r * rs + c * cs]; }
};

inline StridedMatrix strided(const MATH_DATA_MATRIX *m) noexcept
{
    const MatrixStrides s = matrix_strides(m);
    return {m->data, s.row, s.col};
}

/*
 * Number of elements rowNum * colNum as a block size: 0 when a count is not
 * positive, -1 when the product does not fit a 32-bit count (a block of that
 * size cannot be made through the int-counted buffer adapters).
 */
inline long long matrix_block_size(int rowNum, int colNum) noexcept
{
    if (rowNum <= 0 || colNum <= 0) {
        return 0;
    }
    const long long n = static_cast<long long>(rowNum) * static_cast<long long>(colNum);
    return n > static_cast<long long>(INT32_MAX) ? -1 : n;
}

/* Interchange rows r1 and r2 over colNum columns, in place, element by element. */
inline void swap_rows_in_place(const StridedMatrix &a, std::ptrdiff_t r1, std::ptrdiff_t r2,
                               std::ptrdiff_t colNum) noexcept
{
    double *p1 = a.data + r1 * a.rs;
    double *p2 = a.data + r2 * a.rs;
    for (std::ptrdiff_t c = 0; c < colNum; ++c) {
        const double t = p1[c * a.cs];
        p1[c * a.cs] = p2[c * a.cs];
        p2[c * a.cs] = t;
    }
}

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_MATRIX_ACCESS_H */
