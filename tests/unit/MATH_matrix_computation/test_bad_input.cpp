// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the matrices and their LU decomposition (MATH_matrix_*): null
 * records and arrays in each position, counts that are no matrix or whose
 * product no block can hold, row indices off by one, storage orders other
 * than MAJOR_COL and MAJOR_ROW as a C caller may store them, and non-finite
 * elements.
 */
#include "MATH_matrix_computation.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "c_callers.h"
#include "test_util.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kInf;
using krevtest::kNaN;
using krevtest::kNonPositiveCounts;

// A record over a guarded array of 6 elements 1 .. 6, counts and order as given.
struct Matrix {
    Guarded<double> a{6, 0.0};
    // The counts need not describe the six elements behind them. A 46341 x 46341 record still
    // stands on an array of 6, so an operation that went by such counts instead of refusing them
    // would leave the array.
    MATH_DATA_MATRIX rec;
    Matrix(int rows, int cols, int order = MAJOR_COL) : rec{rows, cols, MAJOR_COL, nullptr}
    {
        for (std::size_t i = 0; i < 6; ++i) {
            a[i] = 1.0 + static_cast<double>(i);
        }
        rec.data = a.data();
        // The order is an int such as 7 or INT_MIN that need not be an enumerator, so it is stored
        // through the C helper instead of a C++ conversion to the enumeration. The initialiser
        // above puts in MAJOR_COL first, so the field holds a valid value until then.
        krevtest_c_set_matrix_order(&rec, order);
    }
    // Reads the array through a, not through rec.data, so it still works after a test has set
    // rec.data to null. It covers the elements and the guards only; a test that cares about the
    // counts or the order has to check rec itself.
    bool unchanged() const
    {
        for (std::size_t i = 0; i < 6; ++i) {
            // Written as a negated equality so that a NaN, which equals nothing, counts as a
            // change.
            if (!(a[i] == 1.0 + static_cast<double>(i))) {
                return false;
            }
        }
        return a.guards_intact();
    }
};

TEST(BadInputMatrix, CreateRefusesAndLeavesTheRecord)
{
    krevtest::AllocScope scope;
    EXPECT_EQ(MATH_matrix_create_new(nullptr, 2, 2), 1);
    EXPECT_EQ(MATH_matrix_create_new(nullptr, 0, 0), 1) << "the null record first";
    EXPECT_EQ(MATH_matrix_create_ext(nullptr, 2, 2, nullptr), 1);
    double ext[4] = {0, 0, 0, 0};
    // The large pairs are chosen around the 32-bit limit of 2147483647. 46341 x 46341 is
    // 2147488281, just beyond it, and 65536 x 32768 is 2147483648, beyond it by one. A test of the
    // sign after a wrapped multiplication would miss some of them: 70000 x 70000 wraps to
    // 605032704 and INT_MAX x INT_MAX wraps to 1.
    struct Case {
        int rows;
        int cols;
        int status; // of create_new; create_ext gives 2 for every count below 1 and 0 otherwise
    } cases[] = {
        {0, 2, 2}, {2, 0, 2}, {0, 3, 2}, {3, 0, 2}, {-1, 2, 2}, {2, -1, 2}, {2, -5, 2},
        {INT_MIN, 2, 2}, {2, INT_MIN, 2},
        {INT_MIN, INT_MIN, 2}, // negative counts whose product would be positive
        {0, INT_MAX, 2},
        // Products beyond a 32-bit count: refused, never wrapped into a small block.
        {70000, 70000, 3}, {46341, 46341, 3}, {65536, 32768, 3}, {INT_MAX, 2, 3},
        {2, INT_MAX, 3}, {INT_MAX, INT_MAX, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        // The record starts with counts and an array that a refused call has no reason to produce,
        // so a partial write, such as counts cleared before the refusal, shows in the byte
        // comparison.
        MATH_DATA_MATRIX m{-7, -8, MAJOR_ROW, ext};
        const MATH_DATA_MATRIX before = m;
        EXPECT_EQ(MATH_matrix_create_new(&m, c.rows, c.cols), c.status);
        EXPECT_TRUE(krevtest::same_bytes(m, before)) << "the record is left as it was";
        // The oversized pairs are kept away from create_ext. It allocates no block and accepts
        // them with status 0, so it would fill in the record instead of leaving it.
        if (c.status == 2) {
            EXPECT_EQ(MATH_matrix_create_ext(&m, c.rows, c.cols, ext), 2);
            EXPECT_EQ(MATH_matrix_create_ext(&m, c.rows, c.cols, nullptr), 1) << "null first";
            EXPECT_TRUE(krevtest::same_bytes(m, before));
        }
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0) << "no refused size reaches the heap";
}

TEST(BadInputMatrix, DeleteAndInit)
{
    EXPECT_EQ(MATH_matrix_delete_new(nullptr), 1);
    EXPECT_EQ(MATH_matrix_init(nullptr), 1);
    // The status is 2 for the missing array, yet the record is still changed: 3 and 4 become 0
    // while the storage order stays.
    MATH_DATA_MATRIX none{3, 4, MAJOR_ROW, nullptr};
    EXPECT_EQ(MATH_matrix_delete_new(&none), 2);
    EXPECT_EQ(none.rowNum, 0) << "the counts are cleared also when the array is absent";
    EXPECT_EQ(none.colNum, 0);
    EXPECT_EQ(none.majorDim, MAJOR_ROW);
}

TEST(BadInputMatrix, UnknownStorageOrderIsRowMajor)
{
    // Every value other than MAJOR_COL means row-major; it is copied as it is.
    for (int order : {2, 7, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(order);
        Matrix m(2, 3, order);
        // With the elements 1 .. 6 in a 2 x 3 matrix, row-major addressing finds (1, 0) at index 1
        // * 3 + 0 = 3, which holds 4. Column-major addressing would find it at index 1, which
        // holds 2.
        EXPECT_EQ(MATH_matrix_get_element(&m.rec, 1, 0), 4.0) << "row-major addressing";
        MATH_DATA_MATRIX t{};
        ASSERT_EQ(MATH_matrix_transpose(&m.rec, &t), 0);
        EXPECT_EQ(t.majorDim, MAJOR_COL);
        // The transpose is 3 x 2 and column-major, so (0, 1) is at index 0 + 1 * 3 = 3. That is
        // the same position as (1, 0) of the row-major source, which is why exchanging the counts
        // and the order is enough.
        EXPECT_EQ(MATH_matrix_get_element(&t, 0, 1), 4.0);

        Matrix dest(2, 3, MAJOR_COL);
        ASSERT_EQ(MATH_matrix_copy(&dest.rec, &m.rec), 0);
        // Read back through the C helper for the same reason it was stored that way: the value may
        // lie outside the enumeration.
        EXPECT_EQ(krevtest_c_matrix_order(&dest.rec), order) << "the source's order, as held";

        Matrix sum(2, 3, MAJOR_COL);
        ASSERT_EQ(MATH_matrix_add(&m.rec, &m.rec, &sum.rec), 0);
        EXPECT_EQ(krevtest_c_matrix_order(&sum.rec), order);
        EXPECT_EQ(sum.a[1], 4.0);

        // Column-major, so that the product mixes two storage orders. The result takes the order
        // of the left operand.
        Matrix b(3, 2, MAJOR_COL);
        Matrix prod(2, 2, MAJOR_COL);
        ASSERT_EQ(MATH_matrix_mul(&m.rec, &b.rec, &prod.rec), 0);
        EXPECT_EQ(krevtest_c_matrix_order(&prod.rec), order);
        // Row 0 of m is (1, 2, 3); column 0 of b is (1, 2, 3).
        EXPECT_EQ(MATH_matrix_get_element(&prod.rec, 0, 0), 14.0);

        // Opened just before the swap, so the live count below concerns the temporary row, which
        // has to be released before the call returns.
        krevtest::AllocScope scope;
        ASSERT_EQ(MATH_matrix_swap_row(&m.rec, 0, 1), 0);
        EXPECT_EQ(m.a[0], 4.0) << "rows moved whole, through a temporary row";
        EXPECT_EQ(krevtest::alloc_live(), 0);

        // Printed after the swap, so the row (4, 5, 6) comes first.
        const std::string text = krevtest::capture_stdout([&] { MATH_matrix_print(&m.rec); });
        EXPECT_EQ(text, "The matrix row and column numbers are: 2, 3\n"
                        "4.000000 5.000000 6.000000 \n1.000000 2.000000 3.000000 \n\n");
    }
}

TEST(BadInputMatrix, CopyRefusesInTestOrder)
{
    // The holes are, in turn, the destination record, the source record, the destination array and
    // the source array. Each gives the same status 1.
    for (int hole = 0; hole < 4; ++hole) {
        Matrix d(2, 3);
        Matrix s(2, 3, MAJOR_ROW);
        MATH_DATA_MATRIX *dp = &d.rec;
        MATH_DATA_MATRIX *sp = &s.rec;
        if (hole == 0) {
            dp = nullptr;
        } else if (hole == 1) {
            sp = nullptr;
        } else if (hole == 2) {
            d.rec.data = nullptr;
        } else {
            s.rec.data = nullptr;
        }
        EXPECT_EQ(MATH_matrix_copy(dp, sp), 1) << hole;
        EXPECT_TRUE(d.unchanged());
        // The source is row-major, so an order still column-major shows that the null tests come
        // before the header is written.
        EXPECT_EQ(d.rec.majorDim, MAJOR_COL);
    }
    // Status 2 compares the counts one by one, not their product: 2 x 3 and 3 x 2 both hold six
    // elements and are still refused. Status 3 is reached only with equal counts, and INT_MIN x
    // INT_MIN belongs there although its true product is positive.
    struct Case {
        int dr, dc, sr, sc, status;
    } cases[] = {
        {2, 3, 3, 2, 2}, {2, 3, 2, 2, 2}, {2, 3, 3, 3, 2}, {3, 3, 2, 3, 2},
        // Equal counts that hold no element, or more than a 32-bit count.
        {0, 0, 0, 0, 3}, {-1, 2, -1, 2, 3}, {INT_MIN, INT_MIN, INT_MIN, INT_MIN, 3},
        {INT_MAX, 2, INT_MAX, 2, 3}, {46341, 46341, 46341, 46341, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dr << "x" << c.dc << " <- " << c.sr << "x" << c.sc);
        Matrix d(c.dr, c.dc);
        Matrix s(c.sr, c.sc, MAJOR_ROW);
        EXPECT_EQ(MATH_matrix_copy(&d.rec, &s.rec), c.status);
        EXPECT_TRUE(d.unchanged()) << "no element is copied";
        // Destination and source start with different orders, so the order left behind tells how
        // far the call got. A mismatch of the counts stops it before the order is taken over, a
        // bad element count only afterwards.
        EXPECT_EQ(d.rec.majorDim, c.status == 3 ? MAJOR_ROW : MAJOR_COL)
            << "the order is set before the copy fails";
    }
}

TEST(BadInputMatrix, TransposeOfAMissingArray)
{
    // Compared byte for byte below, so the padding after majorDim is defined
    // too (valgrind sees a comparison of undefined padding otherwise).
    MATH_DATA_MATRIX out;
    std::memset(&out, 0, sizeof out);
    out.rowNum = 9;
    out.colNum = 9;
    out.majorDim = MAJOR_ROW;
    out.data = nullptr;
    MATH_DATA_MATRIX before;
    // Copied with memcpy because a struct assignment need not carry the padding over, and
    // same_bytes looks at all of it.
    std::memcpy(&before, &out, sizeof out);
    EXPECT_EQ(MATH_matrix_transpose(nullptr, &out), 1);
    MATH_DATA_MATRIX noData{2, 3, MAJOR_COL, nullptr};
    EXPECT_EQ(MATH_matrix_transpose(&noData, &out), 1);
    // A null destination asks for the transpose in place; the missing array is refused in that
    // form too.
    EXPECT_EQ(MATH_matrix_transpose(&noData, nullptr), 1);
    EXPECT_TRUE(krevtest::same_bytes(out, before));
    EXPECT_EQ(noData.rowNum, 2);
    EXPECT_EQ(noData.colNum, 3);
    // Counts are not validated: a view with them exchanged.
    Matrix odd(INT_MIN, -1);
    ASSERT_EQ(MATH_matrix_transpose(&odd.rec, nullptr), 0);
    EXPECT_EQ(odd.rec.rowNum, -1);
    EXPECT_EQ(odd.rec.colNum, INT_MIN);
}

using MatrixOp = int (*)(const MATH_DATA_MATRIX *, const MATH_DATA_MATRIX *, MATH_DATA_MATRIX *);
// Sum and product share one signature and one rule for null pointers, so a single loop can drive
// both.
const struct {
    const char *name;
    MatrixOp op;
} kOps[] = {{"add", MATH_matrix_add}, {"mul", MATH_matrix_mul}};

TEST(BadInputMatrix, SumAndProductRefuseNullPointersInEachPosition)
{
    for (const auto &o : kOps) {
        for (int operand = 0; operand < 3; ++operand) {
            for (int arrayOnly = 0; arrayOnly < 2; ++arrayOnly) {
                SCOPED_TRACE(testing::Message() << o.name << ", operand " << operand
                                                << (arrayOnly ? ", array" : ", record"));
                Matrix x(2, 2);
                Matrix y(2, 2);
                // 5 x 5 and row-major differs in counts and order from what two 2 x 2 column-major
                // operands would give, so a header written too early is noticed.
                Matrix out(5, 5, MAJOR_ROW);
                // Two parallel tables for the same operands: m is used to take the array out of a
                // record, p to replace the whole record by null.
                Matrix *m[3] = {&x, &y, &out};
                MATH_DATA_MATRIX *p[3] = {&x.rec, &y.rec, &out.rec};
                if (arrayOnly) {
                    m[operand]->rec.data = nullptr;
                } else {
                    p[operand] = nullptr;
                }
                EXPECT_EQ(o.op(p[0], p[1], p[2]), 1);
                EXPECT_TRUE(out.unchanged());
                EXPECT_EQ(out.rec.rowNum, 5) << "no header is written";
                EXPECT_EQ(out.rec.majorDim, MAJOR_ROW);
            }
        }
    }
}

TEST(BadInputMatrix, SumAndProductOfCountsThatDoNotFit)
{
    // A sum needs both counts equal, a product only c1 equal to r2. The last case sets INT_MAX
    // columns against INT_MIN rows, the two ends of the int range.
    struct Case {
        const char *op;
        int r1, c1, r2, c2;
        int status;
    } cases[] = {
        {"add", 2, 3, 3, 2, 2}, {"add", 2, 3, 2, 2, 2}, {"add", 1, 2, 2, 2, 2},
        {"mul", 2, 3, 2, 3, 2}, {"mul", 2, 2, 3, 2, 2}, {"mul", 1, INT_MAX, INT_MIN, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << " " << c.r1 << "x" << c.c1 << ", " << c.r2
                                        << "x" << c.c2);
        Matrix x(c.r1, c.c1);
        Matrix y(c.r2, c.c2);
        Matrix out(5, 5, MAJOR_ROW);
        const MatrixOp op = std::string(c.op) == "add" ? MATH_matrix_add : MATH_matrix_mul;
        EXPECT_EQ(op(&x.rec, &y.rec, &out.rec), c.status);
        EXPECT_TRUE(out.unchanged());
        EXPECT_EQ(out.rec.rowNum, 5);
        EXPECT_EQ(out.rec.colNum, 5);
    }
    // Shapes that fit but hold no element: the header only.
    for (int n : kNonPositiveCounts) {
        Matrix x(n, 2);
        Matrix out(5, 5, MAJOR_ROW);
        // The result takes n as its row count even when n is negative, and since there is no
        // element to add, the array stays 1 .. 6.
        EXPECT_EQ(MATH_matrix_add(&x.rec, &x.rec, &out.rec), 0);
        EXPECT_EQ(out.rec.rowNum, n);
        EXPECT_EQ(out.rec.majorDim, MAJOR_COL);
        EXPECT_TRUE(out.unchanged());
        // Here n is the inner dimension. The result is a full 2 x 2 matrix whose elements are sums
        // over no terms, so elements 0 to 3 become 0 and the fifth keeps its 5 from the fixture.
        Matrix y(2, n);
        EXPECT_EQ(MATH_matrix_mul(&y.rec, &x.rec, &out.rec), 0) << "2 x n times n x 2";
        EXPECT_EQ(out.rec.rowNum, 2);
        EXPECT_EQ(out.rec.colNum, 2);
        // An inner dimension without elements gives zeros.
        EXPECT_EQ(out.a[0], 0.0);
        EXPECT_EQ(out.a[3], 0.0);
        EXPECT_EQ(out.a[4], 5.0) << "four elements written, no more";
        EXPECT_TRUE(out.a.guards_intact());
    }
}

TEST(BadInputMatrix, SwapRowIndicesOffByOne)
{
    // Valid indices run from 0 to rows - 1, so an index equal to the row count is already refused.
    // With no rows, or a negative count, even index 0 is out of range. Both positions are tried,
    // so that testing one index alone is not enough.
    struct Case {
        int rows;
        int r1, r2;
    } cases[] = {{2, -1, 0}, {2, 0, -1}, {2, 2, 0}, {2, 0, 2}, {2, INT_MAX, 0}, {2, 0, INT_MAX},
                 {2, INT_MIN, 0}, {2, 0, INT_MIN}, {2, INT_MIN, INT_MAX}, {3, 3, 1}, {3, 0, 3},
                 {0, 0, 0}, {-1, 0, 0}, {INT_MIN, 0, 0}};
    for (int order : {MAJOR_COL, MAJOR_ROW}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "order " << order << ", rows " << c.rows << ": "
                                            << c.r1 << ", " << c.r2);
            krevtest::AllocScope scope;
            Matrix m(c.rows, 3, order);
            EXPECT_EQ(MATH_matrix_swap_row(&m.rec, c.r1, c.r2), 2);
            EXPECT_TRUE(m.unchanged());
            // The matrix is built inside the scope and zero calls are still expected, so the
            // counter must not see the fixture's own storage.
            EXPECT_EQ(krevtest::alloc_calls(), 0);
        }
        MATH_DATA_MATRIX none{2, 3, MAJOR_COL, nullptr};
        krevtest_c_set_matrix_order(&none, order);
        EXPECT_EQ(MATH_matrix_swap_row(nullptr, 0, 1), 1);
        EXPECT_EQ(MATH_matrix_swap_row(&none, 0, 1), 1);
        EXPECT_EQ(MATH_matrix_swap_row(&none, 5, 1), 1) << "the array before the indices";
    }
    // A row-major matrix without columns has no temporary row to make.
    for (int cols : kNonPositiveCounts) {
        krevtest::AllocScope scope;
        Matrix rowMajor(2, cols, MAJOR_ROW);
        // The row-major swap needs a temporary row of cols elements and fails with 3 before it
        // asks the heap for one. The column-major swap goes column by column without a temporary,
        // so having no columns is simply no work and gives 0.
        EXPECT_EQ(MATH_matrix_swap_row(&rowMajor.rec, 0, 1), 3);
        Matrix colMajor(2, cols, MAJOR_COL);
        EXPECT_EQ(MATH_matrix_swap_row(&colMajor.rec, 0, 1), 0) << "nothing to move";
        EXPECT_TRUE(rowMajor.unchanged());
        EXPECT_TRUE(colMajor.unchanged());
        EXPECT_EQ(krevtest::alloc_calls(), 0);
    }
}

TEST(BadInputMatrix, PrintOfAbsentOrEmptyMatrices)
{
    EXPECT_EQ(krevtest::capture_stdout([] { MATH_matrix_print(nullptr); }), "");
    // The three records here all have a null array, but only this one has elements to read, and it
    // prints nothing at all. The two below still print their header.
    MATH_DATA_MATRIX noData{2, 2, MAJOR_COL, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&noData); }), "");
    // Of the four newlines expected, one ends the header, two stand for the two empty rows and one
    // closes the matrix.
    MATH_DATA_MATRIX noColumns{2, 0, MAJOR_COL, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&noColumns); }),
              "The matrix row and column numbers are: 2, 0\n\n\n\n")
        << "a newline after each row, also without columns";
    MATH_DATA_MATRIX noRows{INT_MIN, 3, MAJOR_COL, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_matrix_print(&noRows); }),
              "The matrix row and column numbers are: -2147483648, 3\n\n");
}

TEST(BadInputLU, RefusesAndLeavesMatrixAndPermutation)
{
    // The third case has bad counts and null pointers together and expects 1, so the pointers are
    // tested before the counts. The case 2 x -1 has more rows than columns and still gives 2, so
    // the column count is tested on its own as well.
    struct Case {
        int rows, cols;
        bool data, perm;
        int status;
    } cases[] = {
        {2, 2, false, true, 1}, {2, 2, true, false, 1}, {0, 0, false, false, 1},
        {0, 0, true, true, 2}, {2, -1, true, true, 2}, {INT_MIN, INT_MIN, true, true, 2},
        {1, 2, true, true, 2}, {2, 3, true, true, 2}, {INT_MIN, 2, true, true, 2},
    };
    for (int order : {MAJOR_COL, MAJOR_ROW}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "order " << order << ", " << c.rows << "x"
                                            << c.cols);
            krevtest::AllocScope scope;
            Matrix m(c.rows, c.cols, order);
            if (!c.data) {
                m.rec.data = nullptr;
            }
            // Three entries, enough for the widest array case, 2 x 3, if it were factored by
            // mistake.
            Guarded<int> perm(3);
            EXPECT_EQ(MATH_matrix_LU_decomp(&m.rec, c.perm ? perm.data() : nullptr), c.status);
            EXPECT_TRUE(m.unchanged());
            EXPECT_TRUE(perm.untouched());
            EXPECT_EQ(krevtest::alloc_live(), 0);
        }
    }
    EXPECT_EQ(MATH_matrix_LU_decomp(nullptr, nullptr), 1);
}

TEST(BadInputLU, NonFiniteElements)
{
    // A row of NaN has no largest magnitude: it counts as a zero row (3, nothing
    // written). Infinities and NaN elsewhere factor without a fault; the
    // interchange record holds row indices of the matrix.
    const double values[] = {kNaN, kInf, -kInf, 0.0, 1.0, -2.0};
    for (double v : values) {
        for (double w : values) {
            for (int order : {MAJOR_COL, MAJOR_ROW}) {
                SCOPED_TRACE(testing::Message() << v << ", " << w << ", order " << order);
                // Column-major this is the rows (v, 1) and (w, v), row-major the rows (v, w) and
                // (1, v). A zero row can therefore be the second one in the first order and the
                // first one in the other.
                double a[4] = {v, w, 1.0, v};
                double before[4];
                std::memcpy(before, a, sizeof a);
                MATH_DATA_MATRIX m{2, 2, MAJOR_COL, a};
                krevtest_c_set_matrix_order(&m, order);
                Guarded<int> perm(2);
                const int status = MATH_matrix_LU_decomp(&m, perm.data());
                // Both statuses are allowed because the outcome depends on the pair and the order.
                // With v and w both 0, for example, the first row-major row is zero and the status
                // is 3.
                EXPECT_TRUE(status == 0 || status == 3) << status;
                EXPECT_TRUE(perm.guards_intact());
                if (status == 3) {
                    // Compared as bytes, since a NaN element would never compare equal to itself.
                    EXPECT_EQ(std::memcmp(a, before, sizeof a), 0);
                    EXPECT_TRUE(perm.untouched());
                } else {
                    for (std::size_t j = 0; j < 2; ++j) {
                        // Step j may exchange row j only with itself or a later row, so the entry
                        // lies between j and 1.
                        EXPECT_TRUE(perm[j] >= static_cast<int>(j) && perm[j] < 2) << perm[j];
                    }
                }
            }
        }
    }
}

} // namespace
