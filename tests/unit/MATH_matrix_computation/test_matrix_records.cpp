// SPDX-License-Identifier: BSD-3-Clause
/*
 * Matrix records: the layout, making, wrapping and releasing, element
 * addressing in either storage order, copy and the diagnostic print.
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

TEST(MatrixRecord, LayoutIsFixed)
{
    // These conditions are checked at compile time, so a changed layout stops the build and does
    // not wait for a test run.
    static_assert(sizeof(MATH_ENUM_MATRIX_MDIM) == 4, "the order is held as a 32-bit integer");
    static_assert(MAJOR_COL == 0 && MAJOR_ROW == 1, "enumerator values");
    static_assert(offsetof(MATH_DATA_MATRIX, rowNum) == 0, "field order");
    static_assert(offsetof(MATH_DATA_MATRIX, colNum) == 4, "field order");
    static_assert(offsetof(MATH_DATA_MATRIX, majorDim) == 8, "field order");
    // Only the relative position of data is fixed, since its offset depends on pointer alignment:
    // after 12 bytes of integers it is typically 16 with 8-byte pointers and 12 with 4-byte ones.
    static_assert(offsetof(MATH_DATA_MATRIX, data) > offsetof(MATH_DATA_MATRIX, majorDim),
                  "field order");
}

// ---------------------------------------------------------------- lifecycle

TEST(MatrixCreateNew, MakesAZeroFilledColumnMajorMatrix)
{
    krevtest::AllocScope scope;
    // The record begins with wrong counts, the other order and a null array, so every field has to
    // be set by the call.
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

// The refusals of create_new are one table with create_ext's, in
// test_bad_input.cpp (BadInputMatrix.CreateRefusesAndLeavesTheRecord).

TEST(MatrixCreateNew, AllocationFailureLeavesTheRecord)
{
    // The record points at this local variable so that an unchanged data pointer can be told from
    // one set to null. It also means create_new must simply replace the old pointer in the
    // successful run; releasing it would free memory that was never allocated.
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
            // An unchanged record means the allocation comes before any field is written, so a
            // caller can go on using the old matrix after status 3.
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
    // The counts are made non-zero again while the array stays null, so the second delete has
    // something to clear even though it reports status 2.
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
    // The previous pointer to other is overwritten and not released, so a record that owns an
    // array must be emptied with MATH_matrix_delete_new before it is wrapped around another.
    ASSERT_EQ(MATH_matrix_create_ext(&m, 2, 3, buf), 0);
    EXPECT_EQ(m.rowNum, 2);
    EXPECT_EQ(m.colNum, 3);
    EXPECT_EQ(m.majorDim, MAJOR_COL);
    EXPECT_EQ(m.data, buf);
    EXPECT_EQ(MATH_matrix_get_element(&m, 1, 2), 6.0);
    // Nothing was allocated, so this record must not go to MATH_matrix_delete_new, which would try
    // to release the local buffer.
    EXPECT_EQ(krevtest::alloc_calls(), 0);

    // The row with zero counts and a null array expects 1, so the null test comes before the count
    // test. Zero and negative counts both give status 2.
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
    // The address is kept because init sets data to null without releasing the array; without this
    // copy it could no longer be freed.
    double *owned = m.data;
    m.majorDim = MAJOR_ROW;
    EXPECT_EQ(MATH_matrix_init(&m), 0);
    EXPECT_EQ(m.rowNum, 0);
    EXPECT_EQ(m.colNum, 0);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.majorDim, MAJOR_ROW);
    EXPECT_EQ(krevtest::alloc_live(), 1) << "the array is still the caller's to release";
    // A new record around the saved address is enough to release the array, which brings the live
    // count back to 0.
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
                // The value names its own position, for instance 12 for (1, 2). In a 3x4 matrix
                // that element belongs at 1*4+2 = 6 in row-major and at 2*3+1 = 7 in column-major.
                // All are written before any is read, so two elements sharing a slot would show.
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
    // The bytes are copied in because order may match no enumerator; the layout test guarantees
    // that both types are 4 bytes wide.
    std::memcpy(&m.majorDim, &order, sizeof order);
    return m;
}

int raw_order(const MATH_DATA_MATRIX &m)
{
    // Reading goes through bytes as well, so the integer comes back exactly as stored and can be
    // compared with odd values.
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
        // Row-major puts (1, 0) at index 3, where the value is 3; column-major would read index 1
        // and give 1.
        EXPECT_EQ(MATH_matrix_get_element(&m, 1, 0), 3.0) << odd;

        MATH_DATA_MATRIX sum{0, 0, MAJOR_COL, out};
        ASSERT_EQ(MATH_matrix_add(&m, &m, &sum), 0);
        EXPECT_EQ(raw_order(sum), odd) << "the sum takes matrix1's order as it is";
        EXPECT_EQ(out[3], 6.0);

        MATH_DATA_MATRIX dst{2, 3, MAJOR_COL, out};
        ASSERT_EQ(MATH_matrix_copy(&dst, &m), 0);
        EXPECT_EQ(raw_order(dst), odd);

        MATH_DATA_MATRIX view{0, 0, MAJOR_ROW, nullptr};
        // Any order other than MAJOR_COL flips to MAJOR_COL, so the odd value is not carried over
        // here as it is in the sum and the copy. Transposing twice would end in MAJOR_ROW or
        // MAJOR_COL, not in the odd value.
        ASSERT_EQ(MATH_matrix_transpose(&m, &view), 0);
        EXPECT_EQ(view.majorDim, MAJOR_COL);
        EXPECT_EQ(MATH_matrix_get_element(&view, 0, 1), 3.0);

        // The swap comes after the other uses of buf, since it changes the elements they rely on.
        ASSERT_EQ(MATH_matrix_swap_row(&m, 0, 1), 0);
        EXPECT_EQ(buf[0], 3.0) << "whole rows of a row-major array are moved";

        int perm[3];
        // The matrix is symmetric, so it reads the same in either order, and each diagonal 4
        // exceeds the sum of its neighbours, so it is not singular and status 0 is expected.
        double lu[9] = {4, 1, 0, 1, 4, 1, 0, 1, 4};
        MATH_DATA_MATRIX sq = with_raw_order(3, 3, odd, lu);
        EXPECT_EQ(MATH_matrix_LU_decomp(&sq, perm), 0);
    }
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
        // The arrays are compared slot by slot, not element by element: the copy moves the block
        // as it lies and makes the destination adopt the source's order.
        EXPECT_SAME_BITS(dst.data()[i], src.data()[i]);
    }
    // Had the destination kept column-major, slot 1 would be read as element (1, 0), and the copy
    // would look transposed.
    EXPECT_EQ(MATH_matrix_get_element(&md, 0, 1), 2.0) << "the same matrix in the source's order";
    EXPECT_TRUE(dst.guards_intact());
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

// The refusals of the copy are one table, in test_bad_input.cpp
// (BadInputMatrix.CopyRefusesInTestOrder).

TEST(MatrixCopy, CountsThatGiveNoBlockFailAfterTheOrderIsSet)
{
    double a[4] = {1, 2, 3, 4};
    double b[4] = {kGuard, kGuard, kGuard, kGuard};
    // Source and destination agree in counts, so the failure is not a mismatch. For -2 by -3 the
    // product is a positive 6, so the signs have to be looked at one by one; 70000 by 70000 is
    // 4900000000, more than a 32-bit int can hold.
    const struct Case {
        int rows;
        int cols;
    } cases[] = {{0, 2}, {2, 0}, {-2, -3}, {70000, 70000}};
    for (const Case &c : cases) {
        MATH_DATA_MATRIX src{c.rows, c.cols, MAJOR_ROW, a};
        MATH_DATA_MATRIX dst{c.rows, c.cols, MAJOR_COL, b};
        EXPECT_EQ(MATH_matrix_copy(&dst, &src), 3) << c.rows << "x" << c.cols;
        // A failed copy does not leave the destination record as it was: its order has already
        // changed while its elements have not.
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
    // The view has the same counts as m because the matrix is square, so the copy is accepted. The
    // elements land on themselves, but the view takes m's order and from then on describes m
    // itself, no longer its transpose.
    EXPECT_EQ(MATH_matrix_copy(&view, &m), 0) << "a square view over the same array";
    EXPECT_EQ(view.majorDim, MAJOR_COL);
    EXPECT_EQ(s.logical().v, (std::vector<double>{1, 2, 3, 4}));
}

// ---------------------------------------------------------------- print

TEST(MatrixPrint, ExactTextInEitherOrder)
{
    // Each element is followed by a space, the last one in a row included, and an empty line
    // closes the output. The text must be the same for both orders because printing goes by row
    // and column, not by array position.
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
    // Six decimals are printed, so 1e-7 comes out as 0.000000 and the digits of 1234.56789012
    // after the sixth decimal are dropped.
    Stored s = krevtest::store(krevtest::dense(1, 3, {-0.5, 1234.56789012, 1e-7}), MAJOR_ROW);
    MATH_DATA_MATRIX m = s.rec();
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&m); }),
              "The matrix row and column numbers are: 1, 3\n"
              "-0.500000 1234.567890 0.000000 \n"
              "\n");

    double buf[1] = {0.0};
    // The four newlines are one after the counts, one for each of the two rows and one to close
    // the output.
    MATH_DATA_MATRIX noCols{2, 0, MAJOR_COL, buf};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&noCols); }),
              "The matrix row and column numbers are: 2, 0\n\n\n\n")
        << "a newline per row also without columns";

    // A null array is accepted when both counts are 0, and the counts are still printed; the 2x2
    // record below, with elements to show but no array, prints nothing at all.
    MATH_DATA_MATRIX empty{0, 0, MAJOR_COL, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&empty); }),
              "The matrix row and column numbers are: 0, 0\n\n");

    MATH_DATA_MATRIX noData{2, 2, MAJOR_COL, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&noData); }), "");
    EXPECT_EQ(krevtest::capture_stdout([] { MATH_matrix_print(nullptr); }), "");
}

// Sums and products of matrices without elements: paths the coverage report
// showed unreached.

} // namespace
