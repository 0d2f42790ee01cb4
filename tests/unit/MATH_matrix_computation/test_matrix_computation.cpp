/*
 * Matrices: making, wrapping and releasing, element addressing, transposed
 * views, sums and products over every combination of storage orders, copy,
 * row swaps and the diagnostic print.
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

bool same_record(const MATH_DATA_MATRIX &a, const MATH_DATA_MATRIX &b)
{
    return a.rowNum == b.rowNum && a.colNum == b.colNum && a.majorDim == b.majorDim &&
           a.data == b.data;
}

TEST(MatrixRecord, LayoutIsFixed)
{
    static_assert(sizeof(MATH_ENUM_MATRIX_MDIM) == 4, "the order is held as a 32-bit integer");
    static_assert(MAJOR_COL == 0 && MAJOR_ROW == 1, "enumerator values");
    static_assert(offsetof(MATH_DATA_MATRIX, rowNum) == 0, "field order");
    static_assert(offsetof(MATH_DATA_MATRIX, colNum) == 4, "field order");
    static_assert(offsetof(MATH_DATA_MATRIX, majorDim) == 8, "field order");
    static_assert(offsetof(MATH_DATA_MATRIX, data) > offsetof(MATH_DATA_MATRIX, majorDim),
                  "field order");
}

// ---------------------------------------------------------------- lifecycle

TEST(MatrixCreateNew, MakesAZeroFilledColumnMajorMatrix)
{
    krevtest::AllocScope scope;
    MATH_DATA_MATRIX m{9, 9, MAJOR_ROW, nullptr};
    ASSERT_EQ(MATH_matrix_create_new(&m, 2, 3), 0);
    EXPECT_EQ(m.rowNum, 2);
    EXPECT_EQ(m.colNum, 3);
    EXPECT_EQ(m.majorDim, MAJOR_COL);
    ASSERT_NE(m.data, nullptr);
    for (int i = 0; i < 6; ++i) {
        EXPECT_SAME_BITS(m.data[i], 0.0);
    }
    MATH_matrix_set_element(&m, 1, 2, 7.5);
    EXPECT_EQ(m.data[5], 7.5) << "element (1, 2) of a 2x3 column-major matrix is at index 5";
    EXPECT_EQ(MATH_matrix_delete_new(&m), 0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(MatrixCreateNew, RefusalsLeaveTheRecordAndAllocateNothing)
{
    double sentinel = 1.0;
    const struct Case {
        int rows;
        int cols;
        int status;
        const char *what;
    } cases[] = {
        {0, 3, 2, "no rows"},
        {3, 0, 2, "no columns"},
        {-1, 2, 2, "negative rows"},
        {2, -5, 2, "negative columns"},
        {INT_MIN, INT_MIN, 2, "negative counts whose product would be positive"},
        {70000, 70000, 3, "product beyond a 32-bit count"},
        {46341, 46341, 3, "smallest square beyond a 32-bit count"},
        {65536, 32768, 3, "product exactly 2^31"},
        {INT_MAX, 2, 3, "product twice the largest count"},
        {2, INT_MAX, 3, "product twice the largest count"},
        {INT_MAX, INT_MAX, 3, "largest counts"},
    };
    for (const Case &c : cases) {
        krevtest::AllocScope scope;
        MATH_DATA_MATRIX m{4, 5, MAJOR_ROW, &sentinel};
        const MATH_DATA_MATRIX before = m;
        EXPECT_EQ(MATH_matrix_create_new(&m, c.rows, c.cols), c.status) << c.what;
        EXPECT_TRUE(same_record(m, before)) << c.what;
        EXPECT_EQ(krevtest::alloc_calls(), 0) << c.what << ": no block of a wrong size is asked for";
    }
    EXPECT_EQ(MATH_matrix_create_new(nullptr, 2, 2), 1);
    EXPECT_EQ(MATH_matrix_create_new(nullptr, 0, 0), 1) << "the null test comes first";
}

TEST(MatrixCreateNew, AllocationFailureLeavesTheRecord)
{
    double sentinel = 1.0;
    const long n = krevtest::for_each_alloc_failure([&](long k) {
        MATH_DATA_MATRIX m{4, 5, MAJOR_ROW, &sentinel};
        const MATH_DATA_MATRIX before = m;
        const int status = MATH_matrix_create_new(&m, 3, 4);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(MATH_matrix_delete_new(&m), 0);
        } else {
            EXPECT_EQ(status, 3) << "allocation " << k;
            EXPECT_TRUE(same_record(m, before)) << "allocation " << k;
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "allocation " << k;
    });
    EXPECT_EQ(n, 1);
}

TEST(MatrixDeleteNew, SecondDeleteReportsAndCountsStayZero)
{
    krevtest::AllocScope scope;
    MATH_DATA_MATRIX m{0, 0, MAJOR_COL, nullptr};
    ASSERT_EQ(MATH_matrix_create_new(&m, 3, 2), 0);
    MATH_matrix_transpose(&m, nullptr); // now row-major: delete keeps the order
    EXPECT_EQ(MATH_matrix_delete_new(&m), 0);
    EXPECT_EQ(m.rowNum, 0);
    EXPECT_EQ(m.colNum, 0);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.majorDim, MAJOR_ROW);
    m.rowNum = 5;
    m.colNum = 6;
    EXPECT_EQ(MATH_matrix_delete_new(&m), 2);
    EXPECT_EQ(m.rowNum, 0) << "counts are cleared also when the array is absent";
    EXPECT_EQ(m.colNum, 0);
    EXPECT_EQ(MATH_matrix_delete_new(nullptr), 1);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(MatrixCreateExt, WrapsWithoutCopyingOrOwning)
{
    krevtest::AllocScope scope;
    double buf[6] = {1, 2, 3, 4, 5, 6};
    double other = 0.0;
    MATH_DATA_MATRIX m{9, 9, MAJOR_ROW, &other};
    ASSERT_EQ(MATH_matrix_create_ext(&m, 2, 3, buf), 0);
    EXPECT_EQ(m.rowNum, 2);
    EXPECT_EQ(m.colNum, 3);
    EXPECT_EQ(m.majorDim, MAJOR_COL);
    EXPECT_EQ(m.data, buf);
    EXPECT_EQ(MATH_matrix_get_element(&m, 1, 2), 6.0);
    EXPECT_EQ(krevtest::alloc_calls(), 0);

    const struct Case {
        MATH_DATA_MATRIX *rec;
        int rows;
        int cols;
        double *ext;
        int status;
    } cases[] = {
        {nullptr, 2, 3, buf, 1}, {&m, 2, 3, nullptr, 1}, {&m, 0, 0, nullptr, 1},
        {&m, 0, 3, buf, 2},      {&m, 3, -1, buf, 2},
    };
    for (const Case &c : cases) {
        const MATH_DATA_MATRIX before = m;
        EXPECT_EQ(MATH_matrix_create_ext(c.rec, c.rows, c.cols, c.ext), c.status);
        EXPECT_TRUE(same_record(m, before));
    }
}

TEST(MatrixInit, EmptiesTheRecordAndReleasesNothing)
{
    krevtest::AllocScope scope;
    MATH_DATA_MATRIX m{0, 0, MAJOR_COL, nullptr};
    ASSERT_EQ(MATH_matrix_create_new(&m, 2, 2), 0);
    double *owned = m.data;
    m.majorDim = MAJOR_ROW;
    EXPECT_EQ(MATH_matrix_init(&m), 0);
    EXPECT_EQ(m.rowNum, 0);
    EXPECT_EQ(m.colNum, 0);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.majorDim, MAJOR_ROW);
    EXPECT_EQ(krevtest::alloc_live(), 1) << "the array is still the caller's to release";
    MATH_DATA_MATRIX owner{2, 2, MAJOR_COL, owned};
    EXPECT_EQ(MATH_matrix_delete_new(&owner), 0);
    EXPECT_EQ(MATH_matrix_init(nullptr), 1);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

// ---------------------------------------------------------------- elements

TEST(MatrixElements, AddressedByStorageOrder)
{
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        std::vector<double> buf(12, kGuard);
        MATH_DATA_MATRIX m{3, 4, order, buf.data()};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                MATH_matrix_set_element(&m, r, c, 10.0 * r + c);
            }
        }
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                const std::size_t at = krevtest::index_of(order, 3, 4, r, c);
                EXPECT_EQ(buf[at], 10.0 * r + c) << order_name(order) << " (" << r << ", " << c << ")";
                EXPECT_EQ(MATH_matrix_get_element(&m, r, c), 10.0 * r + c);
            }
        }
    }
}

// A C caller may hold any int in majorDim; every value but MAJOR_COL is
// row-major, and a value the library passes on is passed on as it is.
MATH_DATA_MATRIX with_raw_order(int rows, int cols, int order, double *data)
{
    MATH_DATA_MATRIX m{rows, cols, MAJOR_COL, data};
    std::memcpy(&m.majorDim, &order, sizeof order);
    return m;
}

int raw_order(const MATH_DATA_MATRIX &m)
{
    int order;
    std::memcpy(&order, &m.majorDim, sizeof order);
    return order;
}

TEST(MatrixElements, OtherOrderValuesAreRowMajor)
{
    for (int odd : {7, -1, INT_MAX}) {
        double buf[6] = {0, 1, 2, 3, 4, 5};
        double out[6] = {kGuard, kGuard, kGuard, kGuard, kGuard, kGuard};
        MATH_DATA_MATRIX m = with_raw_order(2, 3, odd, buf);
        EXPECT_EQ(MATH_matrix_get_element(&m, 1, 0), 3.0) << odd;

        MATH_DATA_MATRIX sum{0, 0, MAJOR_COL, out};
        ASSERT_EQ(MATH_matrix_add(&m, &m, &sum), 0);
        EXPECT_EQ(raw_order(sum), odd) << "the sum takes matrix1's order as it is";
        EXPECT_EQ(out[3], 6.0);

        MATH_DATA_MATRIX dst{2, 3, MAJOR_COL, out};
        ASSERT_EQ(MATH_matrix_copy(&dst, &m), 0);
        EXPECT_EQ(raw_order(dst), odd);

        MATH_DATA_MATRIX view{0, 0, MAJOR_ROW, nullptr};
        ASSERT_EQ(MATH_matrix_transpose(&m, &view), 0);
        EXPECT_EQ(view.majorDim, MAJOR_COL);
        EXPECT_EQ(MATH_matrix_get_element(&view, 0, 1), 3.0);

        ASSERT_EQ(MATH_matrix_swap_row(&m, 0, 1), 0);
        EXPECT_EQ(buf[0], 3.0) << "whole rows of a row-major array are moved";

        int perm[3];
        double lu[9] = {4, 1, 0, 1, 4, 1, 0, 1, 4};
        MATH_DATA_MATRIX sq = with_raw_order(3, 3, odd, lu);
        EXPECT_EQ(MATH_matrix_LU_decomp(&sq, perm), 0);
    }
}

// ---------------------------------------------------------------- transpose

TEST(MatrixTranspose, ViewSharesTheArray)
{
    const Dense d = krevtest::dense(2, 3, {1, 2, 3, 4, 5, 6});
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        Stored s = krevtest::store(d, order);
        MATH_DATA_MATRIX in = s.rec();
        MATH_DATA_MATRIX view{0, 0, order, nullptr};
        ASSERT_EQ(MATH_matrix_transpose(&in, &view), 0);
        EXPECT_TRUE(same_record(in, s.rec())) << "the input is not changed";
        EXPECT_EQ(view.rowNum, 3);
        EXPECT_EQ(view.colNum, 2);
        EXPECT_EQ(view.majorDim, order == MAJOR_COL ? MAJOR_ROW : MAJOR_COL);
        EXPECT_EQ(view.data, in.data);
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(MATH_matrix_get_element(&view, j, i), d(i, j)) << order_name(order);
            }
        }
        MATH_matrix_set_element(&view, 2, 1, -9.0);
        EXPECT_EQ(MATH_matrix_get_element(&in, 1, 2), -9.0) << "writes through the view are seen";
        MATH_matrix_set_element(&in, 0, 1, -8.0);
        EXPECT_EQ(MATH_matrix_get_element(&view, 1, 0), -8.0) << "and the other way";
        EXPECT_TRUE(s.guards_intact());
    }
}

TEST(MatrixTranspose, InPlaceTwiceRestores)
{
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
        EXPECT_EQ(m.rowNum, 3);
        EXPECT_EQ(m.colNum, 2);
        EXPECT_NE(m.majorDim, order);
        EXPECT_EQ(m.data, buf);
    }
}

TEST(MatrixTranspose, NullInputChangesNothing)
{
    double sentinel = 0.0;
    MATH_DATA_MATRIX out{1, 2, MAJOR_ROW, &sentinel};
    const MATH_DATA_MATRIX before = out;
    MATH_DATA_MATRIX noData{2, 3, MAJOR_COL, nullptr};
    EXPECT_EQ(MATH_matrix_transpose(nullptr, &out), 1);
    EXPECT_EQ(MATH_matrix_transpose(&noData, &out), 1);
    EXPECT_EQ(MATH_matrix_transpose(&noData, nullptr), 1);
    EXPECT_TRUE(same_record(out, before));
    EXPECT_EQ(noData.rowNum, 2);
    EXPECT_EQ(noData.colNum, 3);
}

// ---------------------------------------------------------------- sum

struct Shape {
    int rows;
    int cols;
};
const Shape kAddShapes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 3}, {3, 4}, {7, 9}};

TEST(MatrixAdd, AllOrderCombinationsAgainstElementSums)
{
    std::uint32_t seed = 100;
    for (const Shape &sh : kAddShapes) {
        const Dense a = krevtest::random_dense(sh.rows, sh.cols, ++seed);
        const Dense b = krevtest::random_dense(sh.rows, sh.cols, ++seed);
        for (MATH_ENUM_MATRIX_MDIM o1 : kOrders) {
            for (MATH_ENUM_MATRIX_MDIM o2 : kOrders) {
                krevtest::AllocScope scope;
                Stored s1 = krevtest::store(a, o1);
                Stored s2 = krevtest::store(b, o2);
                Stored out = krevtest::blank(sh.rows, sh.cols, o1);
                MATH_DATA_MATRIX m1 = s1.rec();
                MATH_DATA_MATRIX m2 = s2.rec();
                MATH_DATA_MATRIX mo{0, 0, o1 == MAJOR_COL ? MAJOR_ROW : MAJOR_COL, out.data()};
                ASSERT_EQ(MATH_matrix_add(&m1, &m2, &mo), 0);
                EXPECT_EQ(mo.rowNum, sh.rows);
                EXPECT_EQ(mo.colNum, sh.cols);
                EXPECT_EQ(mo.majorDim, o1) << "the sum takes the first operand's order";
                for (int i = 0; i < sh.rows; ++i) {
                    for (int j = 0; j < sh.cols; ++j) {
                        EXPECT_SAME_BITS(out.at(i, j), a(i, j) + b(i, j))
                            << sh.rows << "x" << sh.cols << " " << order_name(o1) << " + "
                            << order_name(o2) << " at (" << i << ", " << j << ")";
                    }
                }
                EXPECT_TRUE(out.guards_intact());
                EXPECT_EQ(s1.logical().v, a.v) << "operands are only read";
                EXPECT_EQ(s2.logical().v, b.v);
                EXPECT_EQ(krevtest::alloc_calls(), 0) << "the sum allocates nothing";
            }
        }
    }
}

TEST(MatrixAdd, OutputMayBeTheFirstOperandOrShareTheSecondsArray)
{
    const Dense a = krevtest::random_dense(4, 3, 7);
    const Dense b = krevtest::random_dense(4, 3, 8);
    for (MATH_ENUM_MATRIX_MDIM o1 : kOrders) {
        for (MATH_ENUM_MATRIX_MDIM o2 : kOrders) {
            Stored s1 = krevtest::store(a, o1);
            Stored s2 = krevtest::store(b, o2);
            MATH_DATA_MATRIX m1 = s1.rec();
            MATH_DATA_MATRIX m2 = s2.rec();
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

void expect_binary_refusals(BinaryOp op, const char *name, const MATH_DATA_MATRIX &left,
                            const MATH_DATA_MATRIX &right, const MATH_DATA_MATRIX &misfit)
{
    Stored out = krevtest::blank(3, 3, MAJOR_ROW);
    MATH_DATA_MATRIX mo{7, 8, MAJOR_ROW, out.data()};
    MATH_DATA_MATRIX l = left;
    MATH_DATA_MATRIX r = right;
    MATH_DATA_MATRIX lNull = left;
    lNull.data = nullptr;
    MATH_DATA_MATRIX rNull = right;
    rNull.data = nullptr;
    MATH_DATA_MATRIX oNull{7, 8, MAJOR_ROW, nullptr};
    MATH_DATA_MATRIX bad = misfit;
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
    const MATH_DATA_MATRIX m1{2, 3, MAJOR_COL, a};
    const MATH_DATA_MATRIX m2{2, 3, MAJOR_ROW, b};
    expect_binary_refusals(MATH_matrix_add, "add, rows differ", m1, m2,
                           MATH_DATA_MATRIX{3, 3, MAJOR_COL, b});
    expect_binary_refusals(MATH_matrix_add, "add, columns differ", m1, m2,
                           MATH_DATA_MATRIX{2, 2, MAJOR_COL, b});
    expect_binary_refusals(MATH_matrix_add, "add, transposed shape", m1, m2,
                           MATH_DATA_MATRIX{3, 2, MAJOR_COL, b});
}

// ---------------------------------------------------------------- product

// The product element as defined: an accumulator from 0.0, products added
// one at a time in increasing k.
double product_element(const Dense &a, const Dense &b, int i, int j)
{
    double acc = 0.0;
    for (int k = 0; k < a.cols; ++k) {
        acc += a(i, k) * b(k, j);
    }
    return acc;
}

TEST(MatrixMul, AllOrderCombinationsBitForBit)
{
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
        for (MATH_ENUM_MATRIX_MDIM o1 : kOrders) {
            for (MATH_ENUM_MATRIX_MDIM o2 : kOrders) {
                krevtest::AllocScope scope;
                Stored s1 = krevtest::store(a, o1);
                Stored s2 = krevtest::store(b, o2);
                Stored out = krevtest::blank(sh.rows, sh.cols, o1);
                MATH_DATA_MATRIX m1 = s1.rec();
                MATH_DATA_MATRIX m2 = s2.rec();
                MATH_DATA_MATRIX mo{0, 0, o1 == MAJOR_COL ? MAJOR_ROW : MAJOR_COL, out.data()};
                ASSERT_EQ(MATH_matrix_mul(&m1, &m2, &mo), 0);
                EXPECT_EQ(mo.rowNum, sh.rows);
                EXPECT_EQ(mo.colNum, sh.cols);
                EXPECT_EQ(mo.majorDim, o1) << "the product takes the first operand's order";
                int mismatches = 0;
                for (int i = 0; i < sh.rows; ++i) {
                    for (int j = 0; j < sh.cols; ++j) {
                        const double want = product_element(a, b, i, j);
                        if (std::memcmp(&want, &out.data()[krevtest::index_of(o1, sh.rows, sh.cols, i, j)],
                                        sizeof want) != 0) {
                            ++mismatches;
                        }
                    }
                }
                EXPECT_EQ(mismatches, 0) << sh.rows << "x" << sh.inner << " * " << sh.inner << "x"
                                         << sh.cols << " " << order_name(o1) << " * "
                                         << order_name(o2);
                EXPECT_TRUE(out.guards_intact());
                EXPECT_EQ(s1.logical().v, a.v);
                EXPECT_EQ(s2.logical().v, b.v);
                EXPECT_EQ(krevtest::alloc_calls(), 0) << "the product allocates nothing";
            }
        }
    }
}

TEST(MatrixMul, AccumulatorStartsAtPositiveZero)
{
    // Every product is -0.0: 0.0 + (-0.0) is +0.0, so the element must be +0.0.
    for (MATH_ENUM_MATRIX_MDIM o1 : kOrders) {
        for (MATH_ENUM_MATRIX_MDIM o2 : kOrders) {
            Stored s1 = krevtest::store(krevtest::dense(1, 2, {-1.0, -2.0}), o1);
            Stored s2 = krevtest::store(krevtest::dense(2, 5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), o2);
            Stored out = krevtest::blank(1, 5, o1);
            MATH_DATA_MATRIX m1 = s1.rec();
            MATH_DATA_MATRIX m2 = s2.rec();
            MATH_DATA_MATRIX mo{0, 0, o1, out.data()};
            ASSERT_EQ(MATH_matrix_mul(&m1, &m2, &mo), 0);
            for (int j = 0; j < 5; ++j) {
                EXPECT_SAME_BITS(out.at(0, j), 0.0) << order_name(o1) << " * " << order_name(o2);
            }
        }
    }
}

TEST(MatrixMul, EmptyInnerDimensionGivesZeros)
{
    double a[1] = {kGuard};
    double b[1] = {kGuard};
    for (MATH_ENUM_MATRIX_MDIM o1 : kOrders) {
        for (MATH_ENUM_MATRIX_MDIM o2 : kOrders) {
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
    expect_binary_refusals(MATH_matrix_mul, "mul, 2x3 by 2x3", m1, m2,
                           MATH_DATA_MATRIX{2, 3, MAJOR_COL, b});
    expect_binary_refusals(MATH_matrix_mul, "mul, 2x3 by 4x1", m1, m2,
                           MATH_DATA_MATRIX{4, 1, MAJOR_ROW, b});
}

// ---------------------------------------------------------------- copy

TEST(MatrixCopy, DestinationTakesTheSourcesOrderAndArray)
{
    krevtest::AllocScope scope;
    Stored src = krevtest::store(krevtest::dense(2, 2, {1, 2, 3, 4}), MAJOR_ROW);
    Stored dst = krevtest::blank(2, 2, MAJOR_COL);
    MATH_DATA_MATRIX ms = src.rec();
    MATH_DATA_MATRIX md = dst.rec();
    ASSERT_EQ(MATH_matrix_copy(&md, &ms), 0);
    EXPECT_EQ(md.majorDim, MAJOR_ROW);
    EXPECT_EQ(md.data, dst.data());
    for (int i = 0; i < 4; ++i) {
        EXPECT_SAME_BITS(dst.data()[i], src.data()[i]);
    }
    EXPECT_EQ(MATH_matrix_get_element(&md, 0, 1), 2.0) << "the same matrix in the source's order";
    EXPECT_TRUE(dst.guards_intact());
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

TEST(MatrixCopy, Refusals)
{
    double srcBuf[6] = {1, 2, 3, 4, 5, 6};
    Stored dst = krevtest::blank(2, 3, MAJOR_COL);
    MATH_DATA_MATRIX md = dst.rec();
    MATH_DATA_MATRIX mdNull{2, 3, MAJOR_COL, nullptr};
    MATH_DATA_MATRIX ms{2, 2, MAJOR_ROW, srcBuf};
    MATH_DATA_MATRIX msNull{2, 3, MAJOR_ROW, nullptr};
    MATH_DATA_MATRIX msRows{3, 3, MAJOR_ROW, srcBuf};
    const struct Case {
        MATH_DATA_MATRIX *dest;
        const MATH_DATA_MATRIX *src;
        int status;
        const char *what;
    } cases[] = {
        {nullptr, &ms, 1, "destination null"},
        {&md, nullptr, 1, "source null"},
        {&mdNull, &ms, 1, "destination's array null"},
        {&md, &msNull, 1, "source's array null"},
        {&md, &ms, 2, "2x2 into 2x3: columns differ"},
        {&md, &msRows, 2, "rows differ"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MATH_matrix_copy(c.dest, c.src), c.status) << c.what;
        EXPECT_EQ(md.majorDim, MAJOR_COL) << c.what << ": nothing written";
        for (double v : dst.buf) {
            EXPECT_EQ(v, kGuard) << c.what;
        }
    }
}

TEST(MatrixCopy, CountsThatGiveNoBlockFailAfterTheOrderIsSet)
{
    double a[4] = {1, 2, 3, 4};
    double b[4] = {kGuard, kGuard, kGuard, kGuard};
    const struct Case {
        int rows;
        int cols;
    } cases[] = {{0, 2}, {2, 0}, {-2, -3}, {70000, 70000}};
    for (const Case &c : cases) {
        MATH_DATA_MATRIX src{c.rows, c.cols, MAJOR_ROW, a};
        MATH_DATA_MATRIX dst{c.rows, c.cols, MAJOR_COL, b};
        EXPECT_EQ(MATH_matrix_copy(&dst, &src), 3) << c.rows << "x" << c.cols;
        EXPECT_EQ(dst.majorDim, MAJOR_ROW) << "the order is set before the copy fails";
        for (double v : b) {
            EXPECT_EQ(v, kGuard);
        }
    }
}

TEST(MatrixCopy, OntoItsOwnArray)
{
    Stored s = krevtest::store(krevtest::dense(2, 2, {1, 2, 3, 4}), MAJOR_COL);
    MATH_DATA_MATRIX m = s.rec();
    MATH_DATA_MATRIX view{0, 0, MAJOR_COL, nullptr};
    ASSERT_EQ(MATH_matrix_transpose(&m, &view), 0);
    EXPECT_EQ(MATH_matrix_copy(&m, &m), 0);
    EXPECT_EQ(MATH_matrix_copy(&view, &m), 0) << "a square view over the same array";
    EXPECT_EQ(view.majorDim, MAJOR_COL);
    EXPECT_EQ(s.logical().v, (std::vector<double>{1, 2, 3, 4}));
}

// ---------------------------------------------------------------- row swap

TEST(MatrixSwapRow, SameResultInEitherOrder)
{
    const Dense d = krevtest::random_dense(5, 4, 31);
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
            krevtest::AllocScope scope;
            Stored s = krevtest::store(d, order);
            MATH_DATA_MATRIX m = s.rec();
            ASSERT_EQ(MATH_matrix_swap_row(&m, p.r1, p.r2), 0);
            EXPECT_EQ(s.logical().v, want.v) << order_name(order) << " rows " << p.r1 << ", " << p.r2;
            EXPECT_TRUE(s.guards_intact());
            EXPECT_TRUE(same_record(m, s.rec()));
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

TEST(MatrixSwapRow, Refusals)
{
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        const Dense d = krevtest::random_dense(3, 2, 3);
        Stored s = krevtest::store(d, order);
        MATH_DATA_MATRIX m = s.rec();
        MATH_DATA_MATRIX noData{3, 2, order, nullptr};
        const struct Case {
            MATH_DATA_MATRIX *rec;
            int r1;
            int r2;
            int status;
            const char *what;
        } cases[] = {
            {nullptr, 0, 1, 1, "null record"},
            {&noData, 5, 1, 1, "null array, tested before the indices"},
            {&m, -1, 1, 2, "rowId1 negative"},
            {&m, 3, 1, 2, "rowId1 equal to rowNum"},
            {&m, 0, -1, 2, "rowId2 negative"},
            {&m, 0, 3, 2, "rowId2 equal to rowNum"},
            {&m, INT_MIN, INT_MAX, 2, "extreme indices"},
        };
        for (const Case &c : cases) {
            krevtest::AllocScope scope;
            EXPECT_EQ(MATH_matrix_swap_row(c.rec, c.r1, c.r2), c.status)
                << order_name(order) << ": " << c.what;
            EXPECT_EQ(s.logical().v, d.v);
            EXPECT_EQ(krevtest::alloc_calls(), 0);
        }
    }
}

TEST(MatrixSwapRow, RowMajorTemporaryRowThatCannotBeMade)
{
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
            EXPECT_EQ(s.logical().v, d.v) << "the matrix is unchanged";
        }
        EXPECT_TRUE(s.guards_intact());
        EXPECT_EQ(krevtest::alloc_live(), 0);
    });
    EXPECT_EQ(n, 1);

    // A row-major matrix without columns has no temporary row to make.
    double buf[2] = {kGuard, kGuard};
    MATH_DATA_MATRIX noCols{2, 0, MAJOR_ROW, buf};
    EXPECT_EQ(MATH_matrix_swap_row(&noCols, 0, 1), 3);
    MATH_DATA_MATRIX noColsColMajor{2, 0, MAJOR_COL, buf};
    EXPECT_EQ(MATH_matrix_swap_row(&noColsColMajor, 0, 1), 0);
    EXPECT_EQ(buf[0], kGuard);
}

// ---------------------------------------------------------------- print

TEST(MatrixPrint, ExactTextInEitherOrder)
{
    const std::string want = "The matrix row and column numbers are: 2, 2\n"
                             "1.000000 2.000000 \n"
                             "3.000000 4.000000 \n"
                             "\n";
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        Stored s = krevtest::store(krevtest::dense(2, 2, {1, 2, 3, 4}), order);
        MATH_DATA_MATRIX m = s.rec();
        EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&m); }), want)
            << order_name(order);
    }
}

TEST(MatrixPrint, FormatsAndDegenerateShapes)
{
    Stored s = krevtest::store(krevtest::dense(1, 3, {-0.5, 1234.56789012, 1e-7}), MAJOR_ROW);
    MATH_DATA_MATRIX m = s.rec();
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&m); }),
              "The matrix row and column numbers are: 1, 3\n"
              "-0.500000 1234.567890 0.000000 \n"
              "\n");

    double buf[1] = {0.0};
    MATH_DATA_MATRIX noCols{2, 0, MAJOR_COL, buf};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&noCols); }),
              "The matrix row and column numbers are: 2, 0\n\n\n\n")
        << "a newline per row also without columns";

    MATH_DATA_MATRIX empty{0, 0, MAJOR_COL, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&empty); }),
              "The matrix row and column numbers are: 0, 0\n\n");

    MATH_DATA_MATRIX noData{2, 2, MAJOR_COL, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&noData); }), "");
    EXPECT_EQ(krevtest::capture_stdout([] { MATH_matrix_print(nullptr); }), "");
}

// Sums and products of matrices without elements: paths the coverage report
// showed unreached.
TEST(MatrixMul, SumAndProductWithoutElementsWriteOnlyTheHeader)
{
    double d1[4] = {1, 2, 3, 4}, d2[4] = {5, 6, 7, 8}, out[4] = {kGuard, kGuard, kGuard, kGuard};
    MATH_DATA_MATRIX m1{0, 3, MAJOR_ROW, d1};
    MATH_DATA_MATRIX m2{0, 3, MAJOR_COL, d2};
    MATH_DATA_MATRIX o{9, 9, MAJOR_COL, out};
    ASSERT_EQ(MATH_matrix_add(&m1, &m2, &o), 0);
    EXPECT_EQ(o.rowNum, 0);
    EXPECT_EQ(o.colNum, 3);
    EXPECT_EQ(o.majorDim, MAJOR_ROW);

    MATH_DATA_MATRIX a{2, 0, MAJOR_COL, d1};
    MATH_DATA_MATRIX b{0, 2, MAJOR_COL, d2};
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
    out[0] = kGuard;
    ASSERT_EQ(MATH_matrix_mul(&e, &f, &o), 0); // no rows: nothing to write
    EXPECT_EQ(o.rowNum, 0);
    EXPECT_EQ(o.colNum, 2);
    EXPECT_EQ(out[0], kGuard);
}

} // namespace
