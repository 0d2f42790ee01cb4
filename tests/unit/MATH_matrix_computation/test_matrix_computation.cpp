// SPDX-License-Identifier: BSD-3-Clause
/*
 * Matrix operations: transposed views, sums and products over every
 * combination of storage orders, and row swaps.
 */
#include "MATH_matrix_computation.h"

#include "alloc_fail.h"
#include "matrix_fixtures.h"
#include "test_util.h"

#include <climits>
#include <cstring>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

using krevtest::Dense;
using krevtest::kGuard;
using krevtest::kOrders;
using krevtest::order_name;
using krevtest::Stored;
using krevtest::same_record;

// ---------------------------------------------------------------- transpose

TEST(MatrixTranspose, ViewSharesTheArray)
{
    // The six values are given row by row, so element (1, 2) is 6. Two unequal counts matter here:
    // with a square matrix, a transpose that forgot to exchange rowNum and colNum would go
    // unnoticed.
    const Dense d = krevtest::dense(2, 3, {1, 2, 3, 4, 5, 6});
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        Stored s = krevtest::store(d, order);
        MATH_DATA_MATRIX in = s.rec();
        // The view starts with zero counts, a null array and the input's own order, so each field
        // checked below holds its expected value only if the call wrote it.
        MATH_DATA_MATRIX view{0, 0, order, nullptr};
        ASSERT_EQ(MATH_matrix_transpose(&in, &view), 0);
        EXPECT_TRUE(same_record(in, s.rec())) << "the input is not changed";
        EXPECT_EQ(view.rowNum, 3);
        EXPECT_EQ(view.colNum, 2);
        EXPECT_EQ(view.majorDim, order == MAJOR_COL ? MAJOR_ROW : MAJOR_COL);
        EXPECT_EQ(view.data, in.data);
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 3; ++j) {
                // No element moves, because exchanging the counts and flipping the order cancel
                // out in the index. In row-major 2x3, element (1, 0) is at 1*3+0 = 3; in the
                // column-major 3x2 view, element (0, 1) is at 1*3+0 = 3 as well.
                EXPECT_EQ(MATH_matrix_get_element(&view, j, i), d(i, j)) << order_name(order);
            }
        }
        // Element (2, 1) of the view is element (1, 2) of the input, and both records reach the
        // same slot of the one array.
        MATH_matrix_set_element(&view, 2, 1, -9.0);
        EXPECT_EQ(MATH_matrix_get_element(&in, 1, 2), -9.0) << "writes through the view are seen";
        MATH_matrix_set_element(&in, 0, 1, -8.0);
        EXPECT_EQ(MATH_matrix_get_element(&view, 1, 0), -8.0) << "and the other way";
        EXPECT_TRUE(s.guards_intact());
    }
}

TEST(MatrixTranspose, InPlaceTwiceRestores)
{
    // One buffer can serve both orders, since transposing in place rewrites only the record and
    // this test looks at no element.
    double buf[6] = {1, 2, 3, 4, 5, 6};
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        MATH_DATA_MATRIX m{2, 3, order, buf};
        const MATH_DATA_MATRIX before = m;
        ASSERT_EQ(MATH_matrix_transpose(&m, nullptr), 0);
        EXPECT_EQ(m.rowNum, 3);
        EXPECT_EQ(m.colNum, 2);
        EXPECT_NE(m.majorDim, order);
        ASSERT_EQ(MATH_matrix_transpose(&m, nullptr), 0);
        EXPECT_TRUE(same_record(m, before)) << order_name(order);
        // The record as its own output is the same as no output.
        ASSERT_EQ(MATH_matrix_transpose(&m, &m), 0);
        // The two calls before this one restored the record, so passing it as its own output must
        // give the result of a single transpose: 3x2 with the order flipped.
        EXPECT_EQ(m.rowNum, 3);
        EXPECT_EQ(m.colNum, 2);
        EXPECT_NE(m.majorDim, order);
        EXPECT_EQ(m.data, buf);
    }
}

// The refusals of the transpose are in test_bad_input.cpp
// (BadInputMatrix.TransposeOfAMissingArray).

// ---------------------------------------------------------------- sum

struct Shape {
    int rows;
    int cols;
};
// Besides the single element, each shape has unequal counts, so an index that confuses rows with
// columns lands on a wrong element. The single row and the single column are the shapes where both
// orders lay the array out alike.
const Shape kAddShapes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 3}, {3, 4}, {7, 9}};

// Runs a two-operand operation (MATH_matrix_add, MATH_matrix_mul) on a and b
// stored in each pair of orders, into an output of rows x cols whose record
// says the other order, and checks what every such call must do: status 0,
// the output's shape and the first operand's order, its guards intact, the
// operands only read, nothing allocated. check(out, o1, o2) checks the values.
template <class Op, class Check>
void each_order_pair(Op op, const char *result, const Dense &a, const Dense &b, int rows, int cols,
                     Check check)
{
    // Callers pass the expected output shape, because it depends on the operation: the operands'
    // own shape for a sum, rows of a by columns of b for a product. The operands and the output
    // are built afresh for each pair of orders, so no pair sees what an earlier one wrote.
    for (MATH_ENUM_MATRIX_MDIM o1 : kOrders) {
        for (MATH_ENUM_MATRIX_MDIM o2 : kOrders) {
            krevtest::AllocScope scope;
            Stored s1 = krevtest::store(a, o1);
            Stored s2 = krevtest::store(b, o2);
            // The output buffer is laid out in o1, the order the result must take. The check
            // callback reads it through out.at, which would pick wrong slots if the operation
            // stored the result in the second operand's order.
            Stored out = krevtest::blank(rows, cols, o1);
            MATH_DATA_MATRIX m1 = s1.rec();
            MATH_DATA_MATRIX m2 = s2.rec();
            MATH_DATA_MATRIX mo{0, 0, o1 == MAJOR_COL ? MAJOR_ROW : MAJOR_COL, out.data()};
            // A failed ASSERT returns from this helper only, so the remaining order pairs are
            // skipped but the calling test carries on, for instance with its next shape.
            ASSERT_EQ(op(&m1, &m2, &mo), 0);
            EXPECT_EQ(mo.rowNum, rows);
            EXPECT_EQ(mo.colNum, cols);
            EXPECT_EQ(mo.majorDim, o1) << "the " << result << " takes the first operand's order";
            check(out, o1, o2);
            EXPECT_TRUE(out.guards_intact());
            EXPECT_EQ(s1.logical().v, a.v) << "operands are only read";
            EXPECT_EQ(s2.logical().v, b.v);
            // The fixtures above are made inside the same scope and the count is still expected to
            // be 0, so it reflects the library's allocations and not the fixtures' buffers.
            EXPECT_EQ(krevtest::alloc_calls(), 0) << "the " << result << " allocates nothing";
        }
    }
}

TEST(MatrixAdd, AllOrderCombinationsAgainstElementSums)
{
    // The seed is raised before each use, so the first shape draws from 101 and 102 and the next
    // from 103 and 104. The two operands differ from each other, and a rerun uses the same seeds.
    std::uint32_t seed = 100;
    for (const Shape &sh : kAddShapes) {
        const Dense a = krevtest::random_dense(sh.rows, sh.cols, ++seed);
        const Dense b = krevtest::random_dense(sh.rows, sh.cols, ++seed);
        each_order_pair(MATH_matrix_add, "sum", a, b, sh.rows, sh.cols,
                        [&](const Stored &out, MATH_ENUM_MATRIX_MDIM o1, MATH_ENUM_MATRIX_MDIM o2) {
                            for (int i = 0; i < sh.rows; ++i) {
                                for (int j = 0; j < sh.cols; ++j) {
                                    // Comparing bits is fair because each element comes from one
                                    // addition of the same two doubles, which leaves no room for a
                                    // different rounding. It also tells +0.0 from -0.0, which ==
                                    // does not.
                                    EXPECT_SAME_BITS(out.at(i, j), a(i, j) + b(i, j))
                                        << sh.rows << "x" << sh.cols << " " << order_name(o1) << " + "
                                        << order_name(o2) << " at (" << i << ", " << j << ")";
                                }
                            }
                        });
    }
}

TEST(MatrixAdd, OutputMayBeTheFirstOperandOrShareTheSecondsArray)
{
    const Dense a = krevtest::random_dense(4, 3, 7);
    const Dense b = krevtest::random_dense(4, 3, 8);
    for (MATH_ENUM_MATRIX_MDIM o1 : kOrders) {
        for (MATH_ENUM_MATRIX_MDIM o2 : kOrders) {
            // Both operands are stored again for each pair, since the sum overwrites the first one
            // and a second round would otherwise add to an earlier result.
            Stored s1 = krevtest::store(a, o1);
            Stored s2 = krevtest::store(b, o2);
            MATH_DATA_MATRIX m1 = s1.rec();
            MATH_DATA_MATRIX m2 = s2.rec();
            // The result takes matrix1's order, which is the order its array already has. Each sum
            // therefore replaces the very element it was computed from, and s1.at still finds it
            // in o1.
            ASSERT_EQ(MATH_matrix_add(&m1, &m2, &m1), 0);
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 3; ++j) {
                    EXPECT_SAME_BITS(s1.at(i, j), a(i, j) + b(i, j))
                        << "in place " << order_name(o1) << " + " << order_name(o2);
                }
            }
            EXPECT_TRUE(s1.guards_intact());
        }
        // The output over matrix2's array, matrix2 stored in matrix1's order.
        Stored s1 = krevtest::store(a, o1);
        // matrix2 must share matrix1's order here, so that sum (i, j) falls on the slot of b(i,
        // j). With mixed orders a slot could be overwritten before it is read: in a 4x3 matrix,
        // (0, 1) is slot 1 in row-major, but slot 1 of a column-major array holds (1, 0).
        Stored s2 = krevtest::store(b, o1);
        MATH_DATA_MATRIX m1 = s1.rec();
        MATH_DATA_MATRIX m2 = s2.rec();
        MATH_DATA_MATRIX mo{0, 0, MAJOR_COL, s2.data()};
        ASSERT_EQ(MATH_matrix_add(&m1, &m2, &mo), 0);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_SAME_BITS(s2.at(i, j), a(i, j) + b(i, j)) << "over matrix2's array";
            }
        }
    }
}

// The null tests of the sum and the product, in their order, and the count
// checks; the output record and array stay as they were.
using BinaryOp = int (*)(const MATH_DATA_MATRIX *, const MATH_DATA_MATRIX *, MATH_DATA_MATRIX *);

// The caller supplies a left and a right operand that fit the operation, and a misfit whose counts
// do not go with left. Left and right must fit, or the null output cases could not be told from a
// count refusal. The name goes into the failure messages, as several callers share this table.
void expect_binary_refusals(BinaryOp op, const char *name, const MATH_DATA_MATRIX &left,
                            const MATH_DATA_MATRIX &right, const MATH_DATA_MATRIX &misfit)
{
    // The whole buffer, elements and guards alike, starts as kGuard, so the loop at the end can
    // spot a write anywhere in it.
    Stored out = krevtest::blank(3, 3, MAJOR_ROW);
    // The counts 7 and 8 do not match the 3x3 buffer or a result of the operands passed in, so a
    // header written before the refusal shows up.
    MATH_DATA_MATRIX mo{7, 8, MAJOR_ROW, out.data()};
    MATH_DATA_MATRIX l = left;
    MATH_DATA_MATRIX r = right;
    MATH_DATA_MATRIX lNull = left;
    lNull.data = nullptr;
    MATH_DATA_MATRIX rNull = right;
    rNull.data = nullptr;
    MATH_DATA_MATRIX oNull{7, 8, MAJOR_ROW, nullptr};
    MATH_DATA_MATRIX bad = misfit;
    // Status 1 stands for a null record or null array and status 2 for counts that do not fit. The
    // row pairing lNull with bad breaks both rules at once, and its status of 1 pins down which
    // test comes first.
    const struct Case {
        MATH_DATA_MATRIX *m1;
        MATH_DATA_MATRIX *m2;
        MATH_DATA_MATRIX *mo;
        int status;
        const char *what;
    } cases[] = {
        {nullptr, &r, &mo, 1, "matrix1 null"},
        {&lNull, &r, &mo, 1, "matrix1's array null"},
        {&l, nullptr, &mo, 1, "matrix2 null"},
        {&l, &rNull, &mo, 1, "matrix2's array null"},
        {&l, &r, nullptr, 1, "matrixOut null"},
        {&l, &r, &oNull, 1, "matrixOut's array null"},
        {&lNull, &bad, &mo, 1, "null arrays are tested before the counts"},
        {&l, &bad, &mo, 2, "counts do not fit"},
    };
    // The cases share one output record and one buffer that are not reset in between, so a stray
    // write fails the case that made it and the ones after it.
    for (const Case &c : cases) {
        EXPECT_EQ(op(c.m1, c.m2, c.mo), c.status) << name << ": " << c.what;
        EXPECT_EQ(mo.rowNum, 7) << name << ": " << c.what;
        EXPECT_EQ(mo.colNum, 8);
        EXPECT_EQ(mo.majorDim, MAJOR_ROW);
        EXPECT_EQ(oNull.rowNum, 7);
        for (std::size_t i = 0; i < out.buf.size(); ++i) {
            EXPECT_EQ(out.buf[i], kGuard) << name << ": " << c.what;
        }
    }
}

TEST(MatrixAdd, Refusals)
{
    double a[6] = {1, 2, 3, 4, 5, 6};
    double b[6] = {1, 2, 3, 4, 5, 6};
    // The operands agree in counts but differ in order, so a difference in order alone is no
    // ground for refusal.
    const MATH_DATA_MATRIX m1{2, 3, MAJOR_COL, a};
    const MATH_DATA_MATRIX m2{2, 3, MAJOR_ROW, b};
    // This misfit claims nine elements over an array of six, so the refusal has to come before any
    // element is read.
    expect_binary_refusals(MATH_matrix_add, "add, rows differ", m1, m2,
                           MATH_DATA_MATRIX{3, 3, MAJOR_COL, b});
    expect_binary_refusals(MATH_matrix_add, "add, columns differ", m1, m2,
                           MATH_DATA_MATRIX{2, 2, MAJOR_COL, b});
    // A 3x2 matrix has six elements just like the 2x3 operand, so comparing only the totals would
    // let it through. Rows and columns have to be compared separately.
    expect_binary_refusals(MATH_matrix_add, "add, transposed shape", m1, m2,
                           MATH_DATA_MATRIX{3, 2, MAJOR_COL, b});
}

// ---------------------------------------------------------------- product

// The product element as defined: an accumulator from 0.0, products added
// one at a time in increasing k.
double product_element(const Dense &a, const Dense &b, int i, int j)
{
    // The order of adding is part of the expected result, because floating-point addition is not
    // associative: 1e16 + 1 - 1e16 gives 0 from left to right, while 1e16 - 1e16 + 1 gives 1. With
    // no columns in a, the loop does not run and the element is 0.0.
    double acc = 0.0;
    for (int k = 0; k < a.cols; ++k) {
        acc += a(i, k) * b(k, j);
    }
    return acc;
}

TEST(MatrixMul, AllOrderCombinationsBitForBit)
{
    // The shapes range from a single product per element (inner 1) to sums of 720 products, where
    // a changed order of adding has many chances to alter the last bits. Counts such as 5, 7, 9
    // and 13 are not multiples of 2 or 4, so work done in groups would have leftovers.
    const struct {
        int rows;
        int inner;
        int cols;
    } shapes[] = {{1, 1, 1}, {2, 3, 2}, {1, 7, 1}, {5, 1, 4}, {3, 8, 5},
                  {9, 6, 7}, {4, 13, 9}, {6, 720, 6}, {6, 720, 1}, {16, 16, 16}};
    std::uint32_t seed = 500;
    for (const auto &sh : shapes) {
        const Dense a = krevtest::random_dense(sh.rows, sh.inner, ++seed);
        const Dense b = krevtest::random_dense(sh.inner, sh.cols, ++seed, -3.0, 5.0);
        each_order_pair(MATH_matrix_mul, "product", a, b, sh.rows, sh.cols,
                        [&](const Stored &out, MATH_ENUM_MATRIX_MDIM o1, MATH_ENUM_MATRIX_MDIM o2) {
                            // Mismatches are counted and reported once per pair of orders; for
                            // 16x16 that means one message instead of up to 256.
                            int mismatches = 0;
                            for (int i = 0; i < sh.rows; ++i) {
                                for (int j = 0; j < sh.cols; ++j) {
                                    const double want = product_element(a, b, i, j);
                                    const double got = out.at(i, j); // stored in o1
                                    // memcmp compares the representation, so +0.0 and -0.0 count
                                    // as different although == calls them equal.
                                    if (std::memcmp(&want, &got, sizeof want) != 0) {
                                        ++mismatches;
                                    }
                                }
                            }
                            EXPECT_EQ(mismatches, 0) << sh.rows << "x" << sh.inner << " * " << sh.inner << "x"
                                                     << sh.cols << " " << order_name(o1) << " * "
                                                     << order_name(o2);
                        });
    }
}

TEST(MatrixMul, AccumulatorStartsAtPositiveZero)
{
    // Every product is -0.0: 0.0 + (-0.0) is +0.0, so the element must be +0.0.
    for (MATH_ENUM_MATRIX_MDIM o1 : kOrders) {
        for (MATH_ENUM_MATRIX_MDIM o2 : kOrders) {
            // Negative numbers times the zeros of the second matrix give -0.0 each. An accumulator
            // seeded with the first product would end as -0.0 + -0.0 = -0.0.
            Stored s1 = krevtest::store(krevtest::dense(1, 2, {-1.0, -2.0}), o1);
            Stored s2 = krevtest::store(krevtest::dense(2, 5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), o2);
            Stored out = krevtest::blank(1, 5, o1);
            MATH_DATA_MATRIX m1 = s1.rec();
            MATH_DATA_MATRIX m2 = s2.rec();
            MATH_DATA_MATRIX mo{0, 0, o1, out.data()};
            ASSERT_EQ(MATH_matrix_mul(&m1, &m2, &mo), 0);
            for (int j = 0; j < 5; ++j) {
                // Only a comparison of bits can see this difference, since -0.0 == 0.0 is true.
                EXPECT_SAME_BITS(out.at(0, j), 0.0) << order_name(o1) << " * " << order_name(o2);
            }
        }
    }
}

TEST(MatrixMul, EmptyInnerDimensionGivesZeros)
{
    // The operands have no elements, but a null array is refused with status 1, so each still
    // needs an array to point at.
    double a[1] = {kGuard};
    double b[1] = {kGuard};
    for (MATH_ENUM_MATRIX_MDIM o1 : kOrders) {
        for (MATH_ENUM_MATRIX_MDIM o2 : kOrders) {
            // The buffer starts as kGuard, so a zero found below was written by the product and
            // was not there before.
            Stored out = krevtest::blank(3, 5, o1);
            const MATH_DATA_MATRIX m1{3, 0, o1, a};
            const MATH_DATA_MATRIX m2{0, 5, o2, b};
            MATH_DATA_MATRIX mo{0, 0, o1, out.data()};
            ASSERT_EQ(MATH_matrix_mul(&m1, &m2, &mo), 0);
            EXPECT_EQ(mo.rowNum, 3);
            EXPECT_EQ(mo.colNum, 5);
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 5; ++j) {
                    EXPECT_SAME_BITS(out.at(i, j), 0.0);
                }
            }
            EXPECT_TRUE(out.guards_intact());
        }
    }
}

TEST(MatrixMul, Refusals)
{
    double a[6] = {1, 2, 3, 4, 5, 6};
    double b[6] = {1, 2, 3, 4, 5, 6};
    const MATH_DATA_MATRIX m1{2, 3, MAJOR_COL, a};
    const MATH_DATA_MATRIX m2{3, 2, MAJOR_ROW, b};
    // The left matrix has 3 columns and this one only 2 rows. The same two shapes would be
    // accepted by the sum, so the product needs its own count test.
    expect_binary_refusals(MATH_matrix_mul, "mul, 2x3 by 2x3", m1, m2,
                           MATH_DATA_MATRIX{2, 3, MAJOR_COL, b});
    expect_binary_refusals(MATH_matrix_mul, "mul, 2x3 by 4x1", m1, m2,
                           MATH_DATA_MATRIX{4, 1, MAJOR_ROW, b});
}

// ---------------------------------------------------------------- row swap

TEST(MatrixSwapRow, SameResultInEitherOrder)
{
    const Dense d = krevtest::random_dense(5, 4, 31);
    // The pairs cover both directions, neighbours, distant rows and a row with itself; for {2, 2}
    // the expected matrix is simply d.
    const struct {
        int r1;
        int r2;
    } pairs[] = {{0, 1}, {1, 0}, {0, 4}, {3, 1}, {2, 2}, {4, 4}};
    for (const auto &p : pairs) {
        Dense want = d;
        for (int c = 0; c < 4; ++c) {
            std::swap(want(p.r1, c), want(p.r2, c));
        }
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            // The scope is opened for each call, so the allocation count below belongs to one swap
            // and does not add up over the pairs.
            krevtest::AllocScope scope;
            Stored s = krevtest::store(d, order);
            MATH_DATA_MATRIX m = s.rec();
            ASSERT_EQ(MATH_matrix_swap_row(&m, p.r1, p.r2), 0);
            EXPECT_EQ(s.logical().v, want.v) << order_name(order) << " rows " << p.r1 << ", " << p.r2;
            EXPECT_TRUE(s.guards_intact());
            EXPECT_TRUE(same_record(m, s.rec()));
            // The pair {0, 4} in row-major expects one allocation, while {2, 2} expects none in
            // either order. A swap of a row with itself must therefore be recognised before the
            // temporary row is requested.
            const long expectCalls = (order == MAJOR_ROW && p.r1 != p.r2) ? 1 : 0;
            EXPECT_EQ(krevtest::alloc_calls(), expectCalls)
                << order_name(order) << ": only a row-major interchange needs a temporary row";
            EXPECT_EQ(krevtest::alloc_live(), 0);
        }
    }
    // The 2x3 case in both orders.
    const Dense small = krevtest::dense(2, 3, {1, 2, 3, 4, 5, 6});
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        Stored s = krevtest::store(small, order);
        MATH_DATA_MATRIX m = s.rec();
        ASSERT_EQ(MATH_matrix_swap_row(&m, 0, 1), 0);
        EXPECT_EQ(s.logical().v, (std::vector<double>{4, 5, 6, 1, 2, 3})) << order_name(order);
    }
}

// The refusals of the row swap are one table, in test_bad_input.cpp
// (BadInputMatrix.SwapRowIndicesOffByOne).

TEST(MatrixSwapRow, RowMajorTemporaryRowThatCannotBeMade)
{
    // The callback gets k = 0 in the run where allocation succeeds, and otherwise the number of
    // the allocation made to fail. The matrix is stored anew in each run because the successful
    // one changes it.
    const Dense d = krevtest::random_dense(4, 6, 77);
    const long n = krevtest::for_each_alloc_failure([&](long k) {
        Stored s = krevtest::store(d, MAJOR_ROW);
        MATH_DATA_MATRIX m = s.rec();
        const int status = MATH_matrix_swap_row(&m, 1, 3);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(s.at(1, 0), d(3, 0));
        } else {
            EXPECT_EQ(status, 3);
            // Finding all elements in place means the temporary row is obtained before the first
            // one is moved.
            EXPECT_EQ(s.logical().v, d.v) << "the matrix is unchanged";
        }
        EXPECT_TRUE(s.guards_intact());
        EXPECT_EQ(krevtest::alloc_live(), 0);
    });
    // One allocation in all agrees with the single temporary row, and shows that the failing
    // branch above was run.
    EXPECT_EQ(n, 1);

    // A row-major matrix without columns has no temporary row to make.
    double buf[2] = {kGuard, kGuard};
    MATH_DATA_MATRIX noCols{2, 0, MAJOR_ROW, buf};
    EXPECT_EQ(MATH_matrix_swap_row(&noCols, 0, 1), 3);
    // Column-major needs no temporary row, so the same empty shape succeeds here, while row-major
    // reports status 3 just as for a failed allocation.
    MATH_DATA_MATRIX noColsColMajor{2, 0, MAJOR_COL, buf};
    EXPECT_EQ(MATH_matrix_swap_row(&noColsColMajor, 0, 1), 0);
    EXPECT_EQ(buf[0], kGuard);
}

TEST(MatrixMul, SumAndProductWithoutElementsWriteOnlyTheHeader)
{
    // The arrays are real although some matrices over them are empty, because null arrays are
    // refused before the counts are looked at.
    double d1[4] = {1, 2, 3, 4}, d2[4] = {5, 6, 7, 8}, out[4] = {kGuard, kGuard, kGuard, kGuard};
    MATH_DATA_MATRIX m1{0, 3, MAJOR_ROW, d1};
    MATH_DATA_MATRIX m2{0, 3, MAJOR_COL, d2};
    MATH_DATA_MATRIX o{9, 9, MAJOR_COL, out};
    ASSERT_EQ(MATH_matrix_add(&m1, &m2, &o), 0);
    EXPECT_EQ(o.rowNum, 0);
    EXPECT_EQ(o.colNum, 3);
    // The header is filled in even when there is nothing to add: the counts of 9 are replaced and
    // the order comes from m1, not from m2 or from the old output.
    EXPECT_EQ(o.majorDim, MAJOR_ROW);

    MATH_DATA_MATRIX a{2, 0, MAJOR_COL, d1};
    MATH_DATA_MATRIX b{0, 2, MAJOR_COL, d2};
    // The record is reset with wrong counts and the opposite order, so the values left by the sum
    // cannot pass for the product's.
    o = MATH_DATA_MATRIX{9, 9, MAJOR_ROW, out};
    ASSERT_EQ(MATH_matrix_mul(&a, &b, &o), 0); // an inner dimension of 0: every element 0
    EXPECT_EQ(o.rowNum, 2);
    EXPECT_EQ(o.colNum, 2);
    EXPECT_EQ(o.majorDim, MAJOR_COL);
    for (int i = 0; i < 4; ++i) {
        EXPECT_SAME_BITS(out[i], 0.0);
    }

    MATH_DATA_MATRIX e{0, 2, MAJOR_COL, d1};
    MATH_DATA_MATRIX f{2, 2, MAJOR_COL, d2};
    o = MATH_DATA_MATRIX{9, 9, MAJOR_ROW, out};
    // The product before this one set the slot to 0.0, so the guard has to be put back for the
    // last check to mean anything.
    out[0] = kGuard;
    ASSERT_EQ(MATH_matrix_mul(&e, &f, &o), 0); // no rows: nothing to write
    EXPECT_EQ(o.rowNum, 0);
    EXPECT_EQ(o.colNum, 2);
    EXPECT_EQ(out[0], kGuard);
}

} // namespace
