/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * matrix_fixtures.h - matrices for the tests of the matrix operations, the
 * LU decomposition and the solver, addressed independently of the library.
 */
#ifndef KREVLIN_TESTS_MATRIX_FIXTURES_H
#define KREVLIN_TESTS_MATRIX_FIXTURES_H

#include "MATH_matrix_computation.h"

#include "test_util.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace krevtest {

/* Array index of element (r, c) of a rows x cols matrix stored in `order`. */
inline std::size_t index_of(MATH_ENUM_MATRIX_MDIM order, int rows, int cols, int r, int c)
{
    return order == MAJOR_COL ? static_cast<std::size_t>(c) * static_cast<std::size_t>(rows) +
                                    static_cast<std::size_t>(r)
                              : static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                                    static_cast<std::size_t>(c);
}

/* A logical matrix: element (r, c) at v[r * cols + c]. */
struct Dense {
    int rows = 0;
    int cols = 0;
    std::vector<double> v;

    double operator()(int r, int c) const
    {
        return v[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                 static_cast<std::size_t>(c)];
    }
    double &operator()(int r, int c)
    {
        return v[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                 static_cast<std::size_t>(c)];
    }
};

inline Dense dense(int rows, int cols, std::vector<double> rowWise)
{
    Dense d;
    d.rows = rows;
    d.cols = cols;
    d.v = std::move(rowWise);
    return d;
}

inline Dense random_dense(int rows, int cols, std::uint32_t seed, double lo = -1.0,
                          double hi = 1.0)
{
    return dense(rows, cols,
                 random_doubles(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols),
                                lo, hi, seed));
}

inline Dense hilbert(int n)
{
    Dense d = dense(n, n, std::vector<double>(static_cast<std::size_t>(n) * static_cast<std::size_t>(n)));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            d(r, c) = 1.0 / static_cast<double>(r + c + 1);
        }
    }
    return d;
}

/*
 * A matrix stored in a given order in an array with kGuard sentinels before
 * and after it. rec() gives a record over the array (the record is rebuilt on
 * each call, so the object may be moved).
 */
struct Stored {
    int rows = 0;
    int cols = 0;
    MATH_ENUM_MATRIX_MDIM order = MAJOR_COL;
    std::vector<double> buf; // kPad guards, rows * cols elements, kPad guards
    static constexpr std::size_t kPad = 2;

    double *data() { return buf.data() + kPad; }
    const double *data() const { return buf.data() + kPad; }
    std::size_t size() const { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols); }
    MATH_DATA_MATRIX rec() { return MATH_DATA_MATRIX{rows, cols, order, data()}; }

    double at(int r, int c) const { return data()[index_of(order, rows, cols, r, c)]; }

    bool guards_intact() const
    {
        for (std::size_t i = 0; i < kPad; ++i) {
            if (buf[i] != kGuard || buf[kPad + size() + i] != kGuard) {
                return false;
            }
        }
        return true;
    }

    Dense logical() const
    {
        Dense d = dense(rows, cols, std::vector<double>(size()));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                d(r, c) = at(r, c);
            }
        }
        return d;
    }
};

inline Stored store(const Dense &d, MATH_ENUM_MATRIX_MDIM order)
{
    Stored s;
    s.rows = d.rows;
    s.cols = d.cols;
    s.order = order;
    s.buf.assign(d.v.size() + 2 * Stored::kPad, kGuard);
    for (int r = 0; r < d.rows; ++r) {
        for (int c = 0; c < d.cols; ++c) {
            s.data()[index_of(order, d.rows, d.cols, r, c)] = d(r, c);
        }
    }
    return s;
}

/* An output array of n elements filled with kGuard, guarded on both sides. */
inline Stored blank(int rows, int cols, MATH_ENUM_MATRIX_MDIM order)
{
    return store(dense(rows, cols,
                       std::vector<double>(static_cast<std::size_t>(rows) *
                                               static_cast<std::size_t>(cols),
                                           kGuard)),
                 order);
}

constexpr MATH_ENUM_MATRIX_MDIM kOrders[] = {MAJOR_COL, MAJOR_ROW};

inline const char *order_name(MATH_ENUM_MATRIX_MDIM o)
{
    return o == MAJOR_COL ? "column-major" : "row-major";
}

/** The same record: counts, storage order and array. */
inline bool same_record(const MATH_DATA_MATRIX &a, const MATH_DATA_MATRIX &b)
{
    return a.rowNum == b.rowNum && a.colNum == b.colNum && a.majorDim == b.majorDim &&
           a.data == b.data;
}

/** Square matrices for the invariants of the factorisation and the solver:
 * random ones of several sizes and Hilbert matrices up to 12 x 12. */
inline std::vector<Dense> invariant_cases()
{
    std::vector<Dense> cases;
    std::uint32_t seed = 4242;
    for (int n : {1, 2, 3, 5, 8, 13, 32, 50}) {
        cases.push_back(random_dense(n, n, ++seed));
    }
    for (int n : {2, 3, 4, 6, 8, 10, 12}) {
        cases.push_back(hilbert(n));
    }
    return cases;
}

} // namespace krevtest

#endif /* KREVLIN_TESTS_MATRIX_FIXTURES_H */
