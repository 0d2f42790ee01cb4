// SPDX-License-Identifier: BSD-3-Clause
/*
 * LU decomposition (MATH_matrix_LU_decomp): the worked examples exactly,
 * bit-for-bit agreement with Crout's method written out column by column,
 * the factorisation invariants on random and Hilbert matrices in both
 * storage orders, and the scale vector that cannot be made.
 */
#include "MATH_matrix_computation.h"

#include "alloc_fail.h"
#include "matrix_fixtures.h"
#include "reference.h"
#include "test_util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

using krevtest::Dense;
using krevtest::kGuard;
using krevtest::kOrders;
using krevtest::order_name;
using krevtest::Stored;

constexpr double kEps = std::numeric_limits<double>::epsilon();

// Stricter than == in one way and looser in another: 0.0 and -0.0 differ, while a NaN matches a
// NaN with the same bits.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/*
 * Crout's method with implicit pivoting as the column-by-column recurrence:
 * for column j, the upper part A(i, j) for i < j, then the lower part with
 * the pivot search, the interchange, TINY and the division by the pivot.
 * Returns the status the decomposition gives (3 for a zero row).
 */
int crout_reference(Dense &a, std::vector<int> &perm)
{
    perm.assign(static_cast<std::size_t>(a.cols), -1);
    // The reference works through these three callbacks, so it knows nothing of a storage order
    // and overwrites a with the factors. The interchange moves whole rows, including the
    // multipliers already stored to the left of the pivot column.
    return krevref::crout_lu(
        a.cols, [&a](int i, int j) { return a(i, j); },
        [&a](int i, int j, double v) { a(i, j) = v; },
        [&a](int r1, int r2) {
            for (int c = 0; c < a.cols; ++c) {
                std::swap(a(r1, c), a(r2, c));
            }
        },
        perm.data());
}

/* n ints with a guard after them. */
struct Perm {
    // One entry more than the matrix needs, all filled with the same marker. A freshly made
    // Perm(n) therefore serves as the picture of an untouched one, guard included.
    explicit Perm(int n) : v(static_cast<std::size_t>(n) + 1, -7777) {}
    int *data() { return v.data(); }
    std::vector<int> first(int n) const { return {v.begin(), v.begin() + n}; }
    bool guard_intact(int n) const { return v[static_cast<std::size_t>(n)] == -7777; }
    std::vector<int> v;
};

// ---------------------------------------------------------------- LU examples

TEST(LuDecomp, WorkedExamplesExactly)
{
    // Matrices are listed row by row, with the multipliers of L below the diagonal and U on and
    // above it. In the third case both rows scale to 0.5 in column 0, so the later row (2, 4)
    // becomes the pivot row. The multiplier is 1 / 2 = 0.5, and 2 - 0.5 * 4 = 0 is replaced by
    // 1e-20. In the permutation, {1, 1} means that row 0 changed places with row 1 and row 1
    // stayed.
    const struct Case {
        Dense a;
        Dense factors;
        std::vector<int> perm;
        const char *what;
    } cases[] = {
        {krevtest::dense(2, 2, {2, 1, 1, 3}), krevtest::dense(2, 2, {2, 1, 0.5, 2.5}), {0, 1},
         "no interchange"},
        {krevtest::dense(2, 2, {1, 0, 1, 1}), krevtest::dense(2, 2, {1, 1, 1, -1}), {1, 1},
         "a tie at the first pivot goes to the later row"},
        {krevtest::dense(2, 2, {1, 2, 2, 4}), krevtest::dense(2, 2, {2, 4, 0.5, 1e-20}), {1, 1},
         "singular: the vanishing pivot becomes TINY"},
        {krevtest::dense(3, 3, {1, 0, 0, 1, 1, 0, 1, 1, 1}),
         krevtest::dense(3, 3, {1, 1, 1, 1, -1, -1, 1, -0.0, -1}), {2, 2, 2},
         "ties at every step; 0 * (1 / -1) leaves a negative zero"},
        {krevtest::dense(1, 1, {-3.5}), krevtest::dense(1, 1, {-3.5}), {0}, "1x1"},
    };
    for (const Case &c : cases) {
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            krevtest::AllocScope scope;
            const int n = c.a.cols;
            Stored s = krevtest::store(c.a, order);
            MATH_DATA_MATRIX m = s.rec();
            Perm p(n);
            ASSERT_EQ(MATH_matrix_LU_decomp(&m, p.data()), 0) << c.what;
            // Brings the stored factors back to one layout, so the same expected list serves both
            // storage orders.
            const Dense got = s.logical();
            for (std::size_t i = 0; i < got.v.size(); ++i) {
                // A comparison by value would accept 0.0 for the -0.0 that the 3 x 3 case expects.
                EXPECT_SAME_BITS(got.v[i], c.factors.v[i]) << c.what << ", " << order_name(order)
                                                           << ", element " << i;
            }
            EXPECT_EQ(p.first(n), c.perm) << c.what;
            EXPECT_TRUE(p.guard_intact(n));
            EXPECT_TRUE(s.guards_intact());
            EXPECT_EQ(krevtest::alloc_live(), 0);
            EXPECT_EQ(krevtest::alloc_calls(), 1)
                << "the scale vector is the only allocation, also for row-major interchanges";
        }
    }
}

TEST(LuDecomp, RefusalsChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct Case {
        Dense a;
        int rows; // the record's row count
        bool nullData;
        bool nullPerm;
        int status;
        // The number of allocations tells where the refusal happens. Null pointers and bad counts
        // are caught before the scale vector is made, a zero row only while that vector is being
        // filled, hence one call that must also be released.
        long callocs;
        const char *what;
    } cases[] = {
        {krevtest::dense(2, 2, {1, 2, 3, 4}), 2, true, false, 1, 0, "null array"},
        {krevtest::dense(2, 2, {1, 2, 3, 4}), 2, false, true, 1, 0, "null permutation"},
        {krevtest::dense(2, 2, {1, 2, 3, 4}), 1, false, false, 2, 0,
         "fewer rows than columns"},
        {krevtest::dense(2, 2, {0, 0, 3, 4}), 2, false, false, 3, 1, "first row zero"},
        {krevtest::dense(3, 3, {1, 2, 3, 0, 0, 0, 4, 5, 6}), 3, false, false, 3, 1,
         "middle row zero"},
        {krevtest::dense(3, 3, {1, 2, 3, 4, 5, 6, 0, -0.0, 0}), 3, false, false, 3, 1,
         "last row zero, signed zeros"},
        {krevtest::dense(2, 2, {nan, 0, 1, 1}), 2, false, false, 3, 1,
         "NaN is passed over by the row maximum"},
    };
    for (const Case &c : cases) {
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            krevtest::AllocScope scope;
            const int n = c.a.cols;
            Stored s = krevtest::store(c.a, order);
            MATH_DATA_MATRIX m = s.rec();
            // Only the record is altered; the stored matrix keeps its real size, so its elements
            // can still be checked afterwards.
            m.rowNum = c.rows;
            if (c.nullData) {
                m.data = nullptr;
            }
            Perm p(n);
            EXPECT_EQ(MATH_matrix_LU_decomp(&m, c.nullPerm ? nullptr : p.data()), c.status)
                << c.what << ", " << order_name(order);
            // Read from s, not from m, so the check also works in the case where m has a null
            // array.
            const Dense after = s.logical();
            for (std::size_t i = 0; i < after.v.size(); ++i) {
                EXPECT_SAME_BITS(after.v[i], c.a.v[i]) << c.what << ": matrix untouched";
            }
            // Compares the whole vector with a fresh one, so the entries and the guard are checked
            // at once.
            EXPECT_EQ(p.v, Perm(n).v) << c.what << ": permutation untouched";
            EXPECT_EQ(krevtest::alloc_calls(), c.callocs) << c.what;
            EXPECT_EQ(krevtest::alloc_live(), 0) << c.what;
        }
    }

    krevtest::AllocScope scope;
    int perm[2] = {-1, -1};
    double one = 1.0;
    // One row is not fewer than 0 or -4 columns, so the comparison of rows with columns lets both
    // records through. The refusal has to come from the column count itself, and the array is
    // given so that the null test does not answer first.
    MATH_DATA_MATRIX noCols{1, 0, MAJOR_COL, &one};
    MATH_DATA_MATRIX negCols{1, -4, MAJOR_COL, &one};
    EXPECT_EQ(MATH_matrix_LU_decomp(&noCols, perm), 2) << "no scale vector for 0 columns";
    EXPECT_EQ(MATH_matrix_LU_decomp(&negCols, perm), 2);
    EXPECT_EQ(MATH_matrix_LU_decomp(nullptr, perm), 1);
    EXPECT_EQ(perm[0], -1);
    EXPECT_EQ(one, 1.0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(LuDecomp, ScaleVectorThatCannotBeMade)
{
    // The rows scale to 1/3, 1 and 2/9 in the first column, so row 1 is the first pivot and the
    // run that succeeds does interchange rows.
    const Dense a = krevtest::dense(3, 3, {1, 2, 3, 7, 1, 0, 2, 9, 4});
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        const long n = krevtest::for_each_alloc_failure([&](long k) {
            Stored s = krevtest::store(a, order);
            MATH_DATA_MATRIX m = s.rec();
            Perm p(3);
            const int status = MATH_matrix_LU_decomp(&m, p.data());
            // A k of 0 is the run in which every allocation succeeds; otherwise an allocation is
            // made to fail, and the decomposition must give 2 with matrix and permutation as they
            // were.
            if (k == 0) {
                EXPECT_EQ(status, 0);
                EXPECT_NE(p.first(3), (std::vector<int>{0, 1, 2})) << "the case interchanges rows";
            } else {
                EXPECT_EQ(status, 2) << order_name(order);
                EXPECT_EQ(s.logical().v, a.v);
                EXPECT_EQ(p.v, Perm(3).v);
            }
            EXPECT_EQ(krevtest::alloc_live(), 0);
        });
        // One allocation could be made to fail, so the factorisation takes no second block, in
        // row-major order either.
        EXPECT_EQ(n, 1) << order_name(order);
    }
}

// ---------------------------------------------------------------- LU exactness

// Matrices of small integers tie often and hit exact zero pivots; random
// doubles make every rounding count.
std::vector<Dense> exactness_cases()
{
    std::vector<Dense> cases;
    // Raised before each use, so no two random matrices share a seed and a failing case comes out
    // the same on the next run.
    std::uint32_t seed = 9000;
    for (int n : {1, 2, 3, 4, 5, 7, 8, 16, 33}) {
        cases.push_back(krevtest::random_dense(n, n, ++seed));
        // Nearly all elements are negative and large here, up to a million in magnitude, which
        // gives other roundings than the default range.
        cases.push_back(krevtest::random_dense(n, n, ++seed, -1e6, 1e-3));
        for (int rep = 0; rep < 6; ++rep) {
            Dense d = krevtest::random_dense(n, n, ++seed, -2.0, 3.0);
            for (double &x : d.v) {
                x = std::floor(x); // -2 .. 2
            }
            cases.push_back(d);
        }
    }
    cases.push_back(krevtest::hilbert(9));
    // Repeated rows: a singular matrix without a zero row.
    cases.push_back(krevtest::dense(4, 4, {1, 2, 3, 4, 1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 0, 1}));
    return cases;
}

TEST(LuDecomp, BitForBitCroutInEitherOrder)
{
    int compared = 0;
    int withTiny = 0;
    for (const Dense &a : exactness_cases()) {
        // The reference factors this copy in place; a itself stays as the input for both orders
        // and as the expected content after a refusal.
        Dense want = a;
        std::vector<int> wantPerm;
        const int wantStatus = crout_reference(want, wantPerm);
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            Stored s = krevtest::store(a, order);
            MATH_DATA_MATRIX m = s.rec();
            Perm p(a.cols);
            ASSERT_EQ(MATH_matrix_LU_decomp(&m, p.data()), wantStatus)
                << a.cols << "x" << a.cols << " " << order_name(order);
            if (wantStatus != 0) {
                // With a zero row there are no factors to compare. What counts then is that the
                // input is still there, and the case is left out of the total.
                EXPECT_EQ(s.logical().v, a.v);
                continue;
            }
            const Dense got = s.logical();
            int mismatches = 0;
            for (std::size_t i = 0; i < got.v.size(); ++i) {
                // Counted instead of reported one by one, so a wrong 33 x 33 matrix gives one
                // failure and not up to 1089.
                mismatches += same_bits(got.v[i], want.v[i]) ? 0 : 1;
                // Looked at in one order only, so that a replaced pivot is not counted twice for
                // the same matrix.
                withTiny += (order == MAJOR_COL && got.v[i] == 1e-20) ? 1 : 0;
            }
            EXPECT_EQ(mismatches, 0) << a.cols << "x" << a.cols << " " << order_name(order);
            EXPECT_EQ(p.first(a.cols), wantPerm);
            EXPECT_TRUE(p.guard_intact(a.cols));
            EXPECT_TRUE(s.guards_intact());
            ++compared;
        }
    }
    // There are 9 * 8 + 2 = 74 matrices, tried in two orders, so 148 runs at most. Small integer
    // matrices can have a zero row and drop out, and this keeps the loop from passing with too few
    // real comparisons.
    EXPECT_GT(compared, 100);
    // The 4 x 4 matrix with repeated rows provides one: after the first step its second column is
    // 2 - 0.5 * 4 = 0 or the like in all remaining rows, so whichever row is chosen, the pivot
    // vanishes.
    EXPECT_GT(withTiny, 0) << "some cases must exercise the vanishing pivot";
}

// ---------------------------------------------------------------- LU invariants

// Replays the interchange record on A: rows j and perm[j] for j = 0, 1, ...
Dense permuted(const Dense &a, const std::vector<int> &perm)
{
    // The record is a list of exchanges, not a permutation of the row numbers, so the order of the
    // steps matters. For {2, 2, 2} the exchanges 0-2, 1-2 and 2-2 leave the original rows in the
    // order 2, 0, 1.
    Dense pa = a;
    for (int j = 0; j < a.rows; ++j) {
        for (int c = 0; c < a.cols; ++c) {
            std::swap(pa(j, c), pa(perm[static_cast<std::size_t>(j)], c));
        }
    }
    return pa;
}

TEST(LuDecomp, FactorsRebuildTheInterchangedMatrix)
{
    for (const Dense &a : krevtest::invariant_cases()) {
        const int n = a.cols;
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            Stored s = krevtest::store(a, order);
            MATH_DATA_MATRIX m = s.rec();
            Perm p(n);
            ASSERT_EQ(MATH_matrix_LU_decomp(&m, p.data()), 0);
            const std::vector<int> perm = p.first(n);
            for (int j = 0; j < n; ++j) {
                // These are assertions because permuted() below uses the entries as row indices
                // without a check of its own.
                ASSERT_GE(perm[static_cast<std::size_t>(j)], j) << "interchanges only with later rows";
                ASSERT_LT(perm[static_cast<std::size_t>(j)], n);
            }
            const Dense f = s.logical();
            const Dense pa = permuted(a, perm);
            // |PA - LU| <= c n eps (|L| |U|) element by element.
            double worst = 0.0;
            for (int i = 0; i < n; ++i) {
                for (int c = 0; c < n; ++c) {
                    long double lu = 0.0L;
                    long double mag = 0.0L;
                    // L has zeros above its diagonal and U below, so the terms end at the smaller
                    // of row and column. The ones on the diagonal of L are not stored, which is
                    // why k == i supplies 1. For the factors (2, 1; 0.5, 2.5), element (1, 1) is
                    // 0.5 * 1 + 1 * 2.5 = 3.
                    for (int k = 0; k <= std::min(i, c); ++k) {
                        const long double l = k == i ? 1.0L : static_cast<long double>(f(i, k));
                        const long double u = f(k, c);
                        lu += l * u;
                        // Sums the magnitudes of the same terms. Where large terms cancel, the
                        // product is small but its rounding error is not, so the bound has to
                        // follow this sum and not the element.
                        mag += std::fabs(l * u);
                    }
                    const long double err = std::fabs(lu - static_cast<long double>(pa(i, c)));
                    // When all terms are zero the bound is zero too, and the element of the
                    // interchanged matrix must then be exactly 0.
                    const long double allowed = 2.0L * n * kEps * mag;
                    EXPECT_LE(err, allowed) << n << "x" << n << " " << order_name(order) << " at ("
                                            << i << ", " << c << ")";
                    // Skips the elements with no magnitude, where the ratio would be 0 / 0.
                    if (mag > 0) {
                        worst = std::fmax(worst, static_cast<double>(err / (n * kEps * mag)));
                    }
                }
            }
            EXPECT_LE(worst, 2.0);
        }
    }
}

} // namespace
