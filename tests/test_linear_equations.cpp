/*
 * LU decomposition and the linear equation solver: the worked examples
 * exactly, bit-for-bit agreement with Crout's method written out column by
 * column, the factorisation and residual invariants on random and Hilbert
 * matrices in both storage orders, least squares against the normal
 * equations solved in extended precision, and every allocation failure.
 */
#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"

#include "alloc_fail.h"
#include "matrix_fixtures.h"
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

// 2^-52, the gap between 1.0 and the next double. One correctly rounded operation errs by at most
// half of it, relatively, so the tolerances below are small multiples of this value.
constexpr double kEps = std::numeric_limits<double>::epsilon();

// Compares the descriptor, with data as a pointer: two records over equal elements in different
// buffers are not the same. The elements have to be compared separately.
bool same_record(const MATH_DATA_MATRIX &a, const MATH_DATA_MATRIX &b)
{
    return a.rowNum == b.rowNum && a.colNum == b.colNum && a.majorDim == b.majorDim &&
           a.data == b.data;
}

// Works on the representation, so 0.0 and -0.0 differ and a NaN equals an identical NaN. Operator
// == gives the opposite answer in both cases.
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
    const int n = a.cols;
    std::vector<double> scale(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Stays zero for a row of zeros and NaNs, because the strict comparison with a NaN is
        // false. Such a row therefore takes the status 3 path.
        double big = 0.0;
        for (int j = 0; j < n; ++j) {
            const double t = std::fabs(a(i, j));
            if (t > big) {
                big = t;
            }
        }
        // Leaves before a or perm has been written, so a caller that gets 3 still holds the
        // original matrix. All rows are scanned before the elimination starts for the same reason.
        if (big == 0.0) {
            return 3;
        }
        // The reciprocal of the row's largest magnitude makes pivot candidates comparable between
        // rows: {2, 4} gets 0.25, so its leading 2 has merit 0.5, the same as the leading 1 of {1,
        // 2}.
        scale[static_cast<std::size_t>(i)] = 1.0 / big;
    }
    // The -1 entries are placeholders; the column loop overwrites one per column.
    perm.assign(static_cast<std::size_t>(n), -1);
    for (int j = 0; j < n; ++j) {
        // Must run from the top down: element i subtracts products with a(k, j) for k < i, which
        // have to be finished values of this same column.
        for (int i = 0; i < j; ++i) {
            double sum = a(i, j);
            for (int k = 0; k < i; ++k) {
                sum -= a(i, k) * a(k, j);
            }
            a(i, j) = sum;
        }
        double big = 0.0;
        int imax = j;
        // Computes the remaining elements of the column before any division, since the pivot is
        // chosen among these undivided sums. The diagonal is included because row j is a candidate
        // too.
        for (int i = j; i < n; ++i) {
            double sum = a(i, j);
            for (int k = 0; k < j; ++k) {
                sum -= a(i, k) * a(k, j);
            }
            a(i, j) = sum;
            const double merit = scale[static_cast<std::size_t>(i)] * std::fabs(sum);
            // With >= a tie goes to the later row: {1, 0}, {1, 1} has merits 1 and 1 and picks row
            // 1. As big starts at 0, a column whose candidates are all zero ends with imax = n -
            // 1. Using > would change the permutation.
            if (merit >= big) {
                big = merit;
                imax = i;
            }
        }
        if (imax != j) {
            // Swaps entire rows, including columns left of j, so that multipliers already stored
            // there stay with the row they belong to.
            for (int c = 0; c < n; ++c) {
                std::swap(a(imax, c), a(j, c));
            }
            // A one-way copy is enough: the search for later columns starts at j + 1, so scale[j]
            // is not read again.
            scale[static_cast<std::size_t>(imax)] = scale[static_cast<std::size_t>(j)];
        }
        // Records the row exchanged with j at this step, not a final row position. The entries
        // must be replayed in order of j to have the same effect.
        perm[static_cast<std::size_t>(j)] = imax;
        // Tested after the interchange, so it sees the chosen pivot, and it catches both signs of
        // zero. For {1, 2}, {2, 4} the second pivot is 2 - 0.5 * 4 = 0 and becomes 1e-20, which
        // keeps the reciprocal below finite.
        if (a(j, j) == 0.0) {
            a(j, j) = 1e-20;
        }
        if (j != n - 1) {
            // Multiplying by the reciprocal rounds twice, where a direct division rounds once. The
            // bit-for-bit comparison depends on this form, so it must not be turned into a(i, j) /
            // a(j, j).
            const double r = 1.0 / a(j, j);
            for (int i = j + 1; i < n; ++i) {
                a(i, j) *= r;
            }
        }
    }
    return 0;
}

/* n ints with a guard after them. */
struct Perm {
    // The fill value cannot be a row index, so an entry that was not written stays recognisable,
    // and a fresh Perm(n) serves as the untouched state to compare with.
    explicit Perm(int n) : v(static_cast<std::size_t>(n) + 1, -7777) {}
    int *data() { return v.data(); }
    std::vector<int> first(int n) const { return {v.begin(), v.begin() + n}; }
    bool guard_intact(int n) const { return v[static_cast<std::size_t>(n)] == -7777; }
    std::vector<int> v;
};

// ---------------------------------------------------------------- LU examples

TEST(LuDecomp, WorkedExamplesExactly)
{
    // The factors share one matrix: U on and above the diagonal, the multipliers of L below it,
    // with L's unit diagonal left implicit. In the first case the multiplier is 1 / 2 = 0.5 and
    // the second pivot is 3 - 0.5 * 1 = 2.5.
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
            // Opened per iteration because the allocation count checked at the end is that of a
            // single decomposition. The vectors inside Stored and Perm do not add to it, as the
            // expected total of 1 shows.
            krevtest::AllocScope scope;
            const int n = c.a.cols;
            Stored s = krevtest::store(c.a, order);
            MATH_DATA_MATRIX m = s.rec();
            Perm p(n);
            ASSERT_EQ(MATH_matrix_LU_decomp(&m, p.data()), 0) << c.what;
            const Dense got = s.logical();
            for (std::size_t i = 0; i < got.v.size(); ++i) {
                // Compared by bits because the 3x3 case expects -0.0 at element 7; an ordinary
                // comparison would accept 0.0 there.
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

// Fixes how the refusals are told apart: 1 for a null argument, 2 for an unusable shape, 3 for a
// row without a usable maximum. In every case the matrix and the permutation must come back
// unmodified.
TEST(LuDecomp, RefusalsChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // callocs shows how far a call got: 0 when the arguments are refused up front, 1 when the
    // scale vector had been made before the bad row was met.
    const struct Case {
        Dense a;
        int rows; // the record's row count
        bool nullData;
        bool nullPerm;
        int status;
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
            // Changes the record alone; the storage keeps all its rows, so a write anywhere in it
            // would still show up below.
            m.rowNum = c.rows;
            if (c.nullData) {
                m.data = nullptr;
            }
            Perm p(n);
            EXPECT_EQ(MATH_matrix_LU_decomp(&m, c.nullPerm ? nullptr : p.data()), c.status)
                << c.what << ", " << order_name(order);
            // Read through the Stored object and not through m, whose data pointer may have been
            // nulled above.
            const Dense after = s.logical();
            for (std::size_t i = 0; i < after.v.size(); ++i) {
                // The bit comparison is needed here: the NaN input would fail ==, and the signed
                // zero in the last-row case has to keep its sign.
                EXPECT_SAME_BITS(after.v[i], c.a.v[i]) << c.what << ": matrix untouched";
            }
            // Compares the whole buffer, so the guard is checked along with the entries.
            EXPECT_EQ(p.v, Perm(n).v) << c.what << ": permutation untouched";
            EXPECT_EQ(krevtest::alloc_calls(), c.callocs) << c.what;
            EXPECT_EQ(krevtest::alloc_live(), 0) << c.what;
        }
    }

    krevtest::AllocScope scope;
    int perm[2] = {-1, -1};
    double one = 1.0;
    // One row with zero or negative columns has enough rows, so status 2 must come from the column
    // count itself and not from the test for too few rows.
    MATH_DATA_MATRIX noCols{1, 0, MAJOR_COL, &one};
    MATH_DATA_MATRIX negCols{1, -4, MAJOR_COL, &one};
    EXPECT_EQ(MATH_matrix_LU_decomp(&noCols, perm), 2) << "no scale vector for 0 columns";
    EXPECT_EQ(MATH_matrix_LU_decomp(&negCols, perm), 2);
    EXPECT_EQ(MATH_matrix_LU_decomp(nullptr, perm), 1);
    EXPECT_EQ(perm[0], -1);
    EXPECT_EQ(one, 1.0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

// The failed allocation gives status 2, the same code as a bad shape, so the status alone does not
// tell the two apart. The matrix and the permutation must be unchanged after it.
TEST(LuDecomp, ScaleVectorThatCannotBeMade)
{
    // Scaled by the row maxima 3, 7 and 9, the first column has merits 1/3, 1 and 2/9, so step 0
    // exchanges rows 0 and 1. That makes the clean run differ from the identity permutation.
    const Dense a = krevtest::dense(3, 3, {1, 2, 3, 7, 1, 0, 2, 9, 4});
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        // The callback gets k = 0 for a run in which nothing fails and otherwise the number of the
        // allocation that does. The return value is how many allocations were made to fail in
        // turn.
        const long n = krevtest::for_each_alloc_failure([&](long k) {
            // Rebuilt inside the callback because a successful run replaces the elements with the
            // factors.
            Stored s = krevtest::store(a, order);
            MATH_DATA_MATRIX m = s.rec();
            Perm p(3);
            const int status = MATH_matrix_LU_decomp(&m, p.data());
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
        EXPECT_EQ(n, 1) << order_name(order);
    }
}

// ---------------------------------------------------------------- LU exactness

// Matrices of small integers tie often and hit exact zero pivots; random
// doubles make every rounding count.
std::vector<Dense> exactness_cases()
{
    std::vector<Dense> cases;
    // Incremented before each use, so every matrix has its own seed and the set of cases does not
    // change from run to run.
    std::uint32_t seed = 9000;
    for (int n : {1, 2, 3, 4, 5, 7, 8, 16, 33}) {
        cases.push_back(krevtest::random_dense(n, n, ++seed));
        cases.push_back(krevtest::random_dense(n, n, ++seed, -1e6, 1e-3));
        for (int rep = 0; rep < 6; ++rep) {
            // Rounding down values from -2 up to 3 gives the five integers -2 to 2. Small sizes
            // can then contain a zero row, which exercises the status 3 path as well.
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

// The reference is run once per matrix and then serves both storage orders: the order may change
// how elements are reached, but not a single rounding or pivot choice.
TEST(LuDecomp, BitForBitCroutInEitherOrder)
{
    int compared = 0;
    int withTiny = 0;
    for (const Dense &a : exactness_cases()) {
        // A copy, since the reference factorises in place and the original is needed to fill the
        // storage for both orders.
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
                // On a refusal there are no factors to compare, so the check is that the input
                // survived; these runs are not counted in compared.
                EXPECT_EQ(s.logical().v, a.v);
                continue;
            }
            const Dense got = s.logical();
            int mismatches = 0;
            for (std::size_t i = 0; i < got.v.size(); ++i) {
                // Counts differences and reports one total per matrix, so a systematic deviation
                // in a 33x33 case does not print a thousand failures.
                mismatches += same_bits(got.v[i], want.v[i]) ? 0 : 1;
                // Counted in the column-major pass alone, so that a matrix is not counted twice.
                // Exact equality works because the replacement pivot is stored as that constant
                // and the pivot is not modified later.
                withTiny += (order == MAJOR_COL && got.v[i] == 1e-20) ? 1 : 0;
            }
            EXPECT_EQ(mismatches, 0) << a.cols << "x" << a.cols << " " << order_name(order);
            EXPECT_EQ(p.first(a.cols), wantPerm);
            EXPECT_TRUE(p.guard_intact(a.cols));
            EXPECT_TRUE(s.guards_intact());
            ++compared;
        }
    }
    // Nine sizes with eight matrices each plus two extra give 74 cases, or 148 runs in both
    // orders. The threshold leaves room for zero-row cases while catching a generator that yields
    // mostly refusals.
    EXPECT_GT(compared, 100);
    // The repeated-rows matrix guarantees one: after pivoting on {2, 4, 6, 8}, the second column
    // becomes 2 - 0.5 * 4 = 0 twice and 0 - 0 * 4 = 0, so its pivot is zero whichever row is
    // taken.
    EXPECT_GT(withTiny, 0) << "some cases must exercise the vanishing pivot";
}

// ---------------------------------------------------------------- LU invariants

// Replays the interchange record on A: rows j and perm[j] for j = 0, 1, ...
Dense permuted(const Dense &a, const std::vector<int> &perm)
{
    // Replays in sequence, so a row can move more than once. With perm {2, 2, 2}, rows a, b, c
    // become c, b, a after step 0 and c, a, b after step 1; step 2 exchanges a row with itself.
    Dense pa = a;
    for (int j = 0; j < a.rows; ++j) {
        for (int c = 0; c < a.cols; ++c) {
            std::swap(pa(j, c), pa(perm[static_cast<std::size_t>(j)], c));
        }
    }
    return pa;
}

std::vector<Dense> invariant_cases()
{
    // Shared by the factorisation and the residual tests, both of which assert status 0, so no
    // matrix added here may have a zero row. The Hilbert matrices bring severe ill-conditioning,
    // which the bounds have to tolerate.
    std::vector<Dense> cases;
    std::uint32_t seed = 4242;
    for (int n : {1, 2, 3, 5, 8, 13, 32, 50}) {
        cases.push_back(krevtest::random_dense(n, n, ++seed));
    }
    for (int n : {2, 3, 4, 6, 8, 10, 12}) {
        cases.push_back(krevtest::hilbert(n));
    }
    return cases;
}

// Multiplies the factors back together and compares with the original after the recorded
// interchanges. This needs no reference implementation, so it would also reveal a mistake shared
// with crout_reference.
TEST(LuDecomp, FactorsRebuildTheInterchangedMatrix)
{
    for (const Dense &a : invariant_cases()) {
        const int n = a.cols;
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            Stored s = krevtest::store(a, order);
            MATH_DATA_MATRIX m = s.rec();
            Perm p(n);
            ASSERT_EQ(MATH_matrix_LU_decomp(&m, p.data()), 0);
            const std::vector<int> perm = p.first(n);
            for (int j = 0; j < n; ++j) {
                // Asserted and not merely expected, because permuted() uses these values as row
                // indices.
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
                    // Stops at the smaller index because L has nothing right of its diagonal and U
                    // nothing below it.
                    for (int k = 0; k <= std::min(i, c); ++k) {
                        // The diagonal of f belongs to U, so L's factor there has to be supplied
                        // as 1.
                        const long double l = k == i ? 1.0L : static_cast<long double>(f(i, k));
                        const long double u = f(k, c);
                        lu += l * u;
                        // Sums magnitudes without cancellation. The rounding error grows with the
                        // size of the terms and not with that of the result, so an element near
                        // zero made from large terms gets a matching allowance.
                        mag += std::fabs(l * u);
                    }
                    const long double err = std::fabs(lu - static_cast<long double>(pa(i, c)));
                    const long double allowed = 2.0L * n * kEps * mag;
                    EXPECT_LE(err, allowed) << n << "x" << n << " " << order_name(order) << " at ("
                                            << i << ", " << c << ")";
                    // If every product is zero there is no scale to divide by; the check above
                    // then already demands an error of exactly zero.
                    if (mag > 0) {
                        worst = std::fmax(worst, static_cast<double>(err / (n * kEps * mag)));
                    }
                }
            }
            EXPECT_LE(worst, 2.0);
        }
    }
}

// ---------------------------------------------------------------- solver

struct Vec {
    // One guard on either side of n elements. The payload is filled with the guard value too, so
    // elements the solver did not write can be recognised.
    explicit Vec(std::size_t n) : buf(n + 2, kGuard) {}
    explicit Vec(const std::vector<double> &v) : Vec(v.size())
    {
        std::copy(v.begin(), v.end(), buf.begin() + 1);
    }
    // Skips the leading guard; index 0 for the solver is buf[1].
    double *data() { return buf.data() + 1; }
    double operator[](std::size_t i) const { return buf[i + 1]; }
    std::vector<double> values() const { return {buf.begin() + 1, buf.end() - 1}; }
    bool guards_intact() const { return buf[0] == kGuard && buf[buf.size() - 1] == kGuard; }
    std::vector<double> buf;
};

// Elimination gives 5 - 0.5 * 3 = 3.5, then x[1] = 3.5 / 2.5 = 1.4 and x[0] = (3 - 1.4) / 2 = 0.8.
// A square system is factorised in the caller's own storage, so A0 cannot be used as the original
// matrix afterwards.
TEST(LinearSolver, SquareExample)
{
    const Dense a = krevtest::dense(2, 2, {2, 1, 1, 3});
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        krevtest::AllocScope scope;
        Stored s = krevtest::store(a, order);
        MATH_DATA_MATRIX m = s.rec();
        Vec b(std::vector<double>{3, 5});
        Vec x(2);
        ASSERT_EQ(MATH_linear_equations_solver(&m, b.data(), x.data()), 0);
        // Neither 0.8 nor 1.4 is a binary fraction, so the results are held to a tolerance and not
        // to exact equality.
        EXPECT_REL(x[0], 0.8, 2 * kEps);
        EXPECT_REL(x[1], 1.4, 2 * kEps);
        EXPECT_EQ(s.logical().v, (std::vector<double>{2, 1, 0.5, 2.5})) << "A0 holds its factors";
        EXPECT_EQ(b.values(), (std::vector<double>{3, 5})) << "b0 is only read";
        EXPECT_TRUE(x.guards_intact());
        EXPECT_TRUE(s.guards_intact());
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
}

// Unlike a square system, a system with more rows than columns leaves A0 intact, because the
// factorisation works on the normal matrix.
TEST(LinearSolver, LeastSquaresExamples)
{
    // The line fit has the normal matrix {3, 3}, {3, 5} and right-hand side {7, 10}, hence x =
    // (5/6, 1.5). The other two involve values that are exact in binary, so a tolerance of 0.0
    // asks for equality.
    const struct Case {
        Dense a;
        std::vector<double> b;
        std::vector<double> x;
        double rel;
        const char *what;
    } cases[] = {
        {krevtest::dense(3, 2, {1, 0, 1, 1, 1, 2}), {1, 2, 4}, {5.0 / 6.0, 1.5}, 4 * kEps,
         "least-squares line"},
        {krevtest::dense(3, 2, {1, 0, 0, 1, 1, 1}), {1, 2, 3}, {1, 2}, 0.0,
         "consistent system, exact in binary"},
        {krevtest::dense(4, 1, {1, 2, 3, 4}), {2, 4, 6, 8}, {2}, 0.0, "one column"},
    };
    for (const Case &c : cases) {
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            krevtest::AllocScope scope;
            Stored s = krevtest::store(c.a, order);
            MATH_DATA_MATRIX m = s.rec();
            Vec b(c.b);
            Vec x(c.x.size());
            ASSERT_EQ(MATH_linear_equations_solver(&m, b.data(), x.data()), 0) << c.what;
            for (std::size_t i = 0; i < c.x.size(); ++i) {
                EXPECT_REL(x[i], c.x[i], c.rel) << c.what << ", " << order_name(order);
            }
            EXPECT_EQ(s.logical().v, c.a.v) << c.what << ": A0 is only read";
            // A fresh record from the same storage shows that the counts, the order and the data
            // pointer in the caller's descriptor were not altered either.
            EXPECT_TRUE(same_record(m, s.rec()));
            EXPECT_EQ(b.values(), c.b) << c.what << ": b0 is only read";
            EXPECT_TRUE(x.guards_intact());
            EXPECT_TRUE(b.guards_intact());
            EXPECT_EQ(krevtest::alloc_live(), 0);
        }
    }
}

// Residual of the square solve: ||b - A x|| <= c n eps ||A|| ||x||, in the
// infinity norm, computed in extended precision from the original A.
TEST(LinearSolver, SquareResidualIsAtRoundingLevel)
{
    std::uint32_t seed = 77;
    for (const Dense &a : invariant_cases()) {
        const int n = a.cols;
        // Drawn outside the order loop so that both storage orders solve the same system.
        const std::vector<double> bv = krevtest::random_doubles(static_cast<std::size_t>(n), -1, 1, ++seed);
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            Stored s = krevtest::store(a, order);
            MATH_DATA_MATRIX m = s.rec();
            Vec b(bv);
            Vec x(static_cast<std::size_t>(n));
            ASSERT_EQ(MATH_linear_equations_solver(&m, b.data(), x.data()), 0);
            long double normA = 0.0L;
            long double normX = 0.0L;
            long double normR = 0.0L;
            for (int i = 0; i < n; ++i) {
                long double row = 0.0L;
                // Built from a and not from s, which holds the factors by now.
                long double r = bv[static_cast<std::size_t>(i)];
                for (int j = 0; j < n; ++j) {
                    row += std::fabs(static_cast<long double>(a(i, j)));
                    r -= static_cast<long double>(a(i, j)) * x[static_cast<std::size_t>(j)];
                }
                normA = std::fmax(normA, row);
                normX = std::fmax(normX, std::fabs(static_cast<long double>(x[static_cast<std::size_t>(i)])));
                normR = std::fmax(normR, std::fabs(r));
            }
            // The bound contains no condition number. Elimination with pivoting leaves a small
            // residual even for the 12x12 Hilbert matrix, where x itself may be far from the true
            // solution.
            EXPECT_LE(normR, 4.0L * n * kEps * normA * normX)
                << n << "x" << n << " " << order_name(order);
            EXPECT_TRUE(x.guards_intact());
        }
    }
}

// Demands identical bits and not mere closeness: any difference in the order of the operations
// between the two layouts would show in the last digits.
TEST(LinearSolver, SquareSystemGivesTheSameXInEitherOrder)
{
    std::uint32_t seed = 31337;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 9, 16, 31, 64}) {
        const Dense a = krevtest::random_dense(n, n, ++seed);
        const std::vector<double> bv = krevtest::random_doubles(static_cast<std::size_t>(n), -5, 5, ++seed);
        // Each solve needs its own storage, because a square solve overwrites the matrix.
        Stored sc = krevtest::store(a, MAJOR_COL);
        Stored sr = krevtest::store(a, MAJOR_ROW);
        MATH_DATA_MATRIX mc = sc.rec();
        MATH_DATA_MATRIX mr = sr.rec();
        Vec b(bv);
        Vec xc(static_cast<std::size_t>(n));
        Vec xr(static_cast<std::size_t>(n));
        ASSERT_EQ(MATH_linear_equations_solver(&mc, b.data(), xc.data()), 0);
        ASSERT_EQ(MATH_linear_equations_solver(&mr, b.data(), xr.data()), 0);
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            EXPECT_SAME_BITS(xc[i], xr[i]) << n << "x" << n << " element " << i;
        }
        // Solving in place (x is b0) gives the same bits.
        Stored si = krevtest::store(a, MAJOR_ROW);
        MATH_DATA_MATRIX mi = si.rec();
        // Starts out as b and is passed as both arguments, so the solver must not read an element
        // of b0 after writing its place in x.
        Vec inPlace(bv);
        ASSERT_EQ(MATH_linear_equations_solver(&mi, inPlace.data(), inPlace.data()), 0);
        EXPECT_EQ(inPlace.values(), xc.values());
    }
}

// Gaussian elimination with partial pivoting in extended precision, for the
// normal equations formed in extended precision: an independent solution.
std::vector<long double> solve_extended(std::vector<std::vector<long double>> m,
                                        std::vector<long double> rhs)
{
    // Both arguments arrive by value and are consumed by the elimination, which lets the caller
    // reuse the same normal matrix for many right-hand sides. The pivots are divided by without a
    // test, so the matrix must be nonsingular.
    const std::size_t n = rhs.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r) {
            // Compares raw magnitudes without row scaling and keeps the first of equals, so its
            // pivot choices need not match those of the code under test.
            if (std::fabs(m[r][c]) > std::fabs(m[p][c])) {
                p = r;
            }
        }
        std::swap(m[p], m[c]);
        std::swap(rhs[p], rhs[c]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const long double f = m[r][c] / m[c][c];
            for (std::size_t k = c; k < n; ++k) {
                m[r][k] -= f * m[c][k];
            }
            rhs[r] -= f * rhs[c];
        }
    }
    std::vector<long double> x(n);
    // Testing before decrementing visits n - 1 down to 0 and ends cleanly, although the index is
    // unsigned.
    for (std::size_t i = n; i-- > 0;) {
        long double s = rhs[i];
        for (std::size_t k = i + 1; k < n; ++k) {
            s -= m[i][k] * x[k];
        }
        x[i] = s / m[i][i];
    }
    return x;
}

// The infinity norm: the largest sum of magnitudes along a row. For {1, -2}, {3, 0} both rows give
// 3.
long double norm_inf(const std::vector<std::vector<long double>> &m)
{
    long double worst = 0.0L;
    for (const auto &row : m) {
        long double s = 0.0L;
        for (long double v : row) {
            s += std::fabs(v);
        }
        worst = std::fmax(worst, s);
    }
    return worst;
}

// Allows an error proportional to the condition number of the normal matrix, since that is the
// system being solved. Besides accuracy it checks that both storage orders produce the same bits.
TEST(LinearSolver, OverdeterminedAgainstNormalEquationsInExtendedPrecision)
{
    const struct {
        int m;
        int n;
    } shapes[] = {{2, 1}, {3, 2}, {5, 3}, {12, 4}, {40, 6}, {720, 6}, {200, 10}};
    std::uint32_t seed = 2024;
    for (const auto &sh : shapes) {
        const Dense a = krevtest::random_dense(sh.m, sh.n, ++seed);
        // b near A * xTrue, so that A^T b carries no large cancellation.
        const std::vector<double> xTrue = krevtest::random_doubles(static_cast<std::size_t>(sh.n), 1, 3, ++seed);
        // Makes the system inconsistent, so that a least-squares solution is really needed;
        // without it xTrue would solve every equation up to rounding.
        const std::vector<double> noise = krevtest::random_doubles(static_cast<std::size_t>(sh.m), -0.1, 0.1, ++seed);
        std::vector<double> bv(static_cast<std::size_t>(sh.m));
        for (int i = 0; i < sh.m; ++i) {
            double s = noise[static_cast<std::size_t>(i)];
            for (int j = 0; j < sh.n; ++j) {
                s += a(i, j) * xTrue[static_cast<std::size_t>(j)];
            }
            bv[static_cast<std::size_t>(i)] = s;
        }
        const std::size_t n = static_cast<std::size_t>(sh.n);
        // Formed from bv after it was rounded to double, the very values handed to the solver, so
        // both sides answer the same problem.
        std::vector<std::vector<long double>> ata(n, std::vector<long double>(n, 0.0L));
        std::vector<long double> atb(n, 0.0L);
        for (int i = 0; i < sh.m; ++i) {
            for (std::size_t r = 0; r < n; ++r) {
                const long double air = a(i, static_cast<int>(r));
                atb[r] += air * bv[static_cast<std::size_t>(i)];
                for (std::size_t c = 0; c < n; ++c) {
                    ata[r][c] += air * static_cast<long double>(a(i, static_cast<int>(c)));
                }
            }
        }
        const std::vector<long double> ref = solve_extended(ata, atb);
        // Condition number of the normal matrix, from its inverse.
        std::vector<std::vector<long double>> inv(n, std::vector<long double>(n));
        // Solving for the unit vector e_c gives column c of the inverse.
        for (std::size_t c = 0; c < n; ++c) {
            std::vector<long double> e(n, 0.0L);
            e[c] = 1.0L;
            const std::vector<long double> col = solve_extended(ata, e);
            for (std::size_t r = 0; r < n; ++r) {
                inv[r][c] = col[r];
            }
        }
        // Scales the allowance below: for the 3x2 shape it comes to kappa * (3 + 3 * 2) = 9 kappa,
        // times kEps and the largest reference element.
        const long double kappa = norm_inf(ata) * norm_inf(inv);
        long double refNorm = 0.0L;
        for (long double v : ref) {
            refNorm = std::fmax(refNorm, std::fabs(v));
        }
        // Forming the normal equations rounds sums of m products, the LU solve
        // adds about 3n roundings: a forward error of about kappa (m + 3n) eps/2.
        const long double allowed = kappa * (sh.m + 3 * sh.n) * kEps * refNorm;

        // Empty until the first storage order has been solved, which is how the loop tells the
        // pass that stores x from the pass that compares with it.
        std::vector<double> first;
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            krevtest::AllocScope scope;
            Stored s = krevtest::store(a, order);
            MATH_DATA_MATRIX rec = s.rec();
            Vec b(bv);
            Vec x(n);
            ASSERT_EQ(MATH_linear_equations_solver(&rec, b.data(), x.data()), 0);
            for (std::size_t j = 0; j < n; ++j) {
                EXPECT_LE(std::fabs(static_cast<long double>(x[j]) - ref[j]), allowed)
                    << sh.m << "x" << sh.n << " " << order_name(order) << " x[" << j << "]";
            }
            EXPECT_EQ(s.logical().v, a.v) << "A0 is only read";
            EXPECT_EQ(b.values(), bv) << "b0 is only read";
            EXPECT_TRUE(x.guards_intact());
            EXPECT_EQ(krevtest::alloc_live(), 0);
            if (first.empty()) {
                first = x.values();
            } else {
                for (std::size_t j = 0; j < n; ++j) {
                    EXPECT_SAME_BITS(x[j], first[j]) << sh.m << "x" << sh.n << ": either order, same x";
                }
            }
        }
    }
}

// With fewer rows than columns the 3x3 normal matrix has rank 2 at most, so there is no unique
// solution. The values in x are deliberately not compared, just the status, the inputs and the
// guards.
TEST(LinearSolver, UnderdeterminedReturnsZeroAndOnlyReads)
{
    const Dense a = krevtest::dense(2, 3, {1, 2, 3, 4, 5, 6});
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        krevtest::AllocScope scope;
        Stored s = krevtest::store(a, order);
        MATH_DATA_MATRIX m = s.rec();
        Vec b(std::vector<double>{1, 2});
        Vec x(3);
        EXPECT_EQ(MATH_linear_equations_solver(&m, b.data(), x.data()), 0);
        EXPECT_EQ(s.logical().v, a.v);
        EXPECT_EQ(b.values(), (std::vector<double>{1, 2}));
        EXPECT_TRUE(x.guards_intact());
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
}

// The forward substitution subtracts nothing until the permuted right-hand
// side has its first non-zero, and from then on sums from that index: the
// signs of exact zeros in x show it (A(i, j) * 0 terms would flip them).
TEST(LinearSolver, ForwardSubstitutionStartsAtTheFirstNonZero)
{
    // In the first case the multiplier is -0.5. Subtracting -0.5 * 0.0 from -0.0 would give 0.0,
    // so x[1] keeps its minus sign only if that term is skipped. In the second the multiplier
    // -0.25 in column 0 would do the same, while the term from index 1, 0 * 1, leaves -0.0 as it
    // is.
    const struct Case {
        Dense a;
        std::vector<double> b;
        std::vector<double> x;
        const char *what;
    } cases[] = {
        {krevtest::dense(2, 2, {2, 1, -1, 3}), {0.0, -0.0}, {0.0, -0.0},
         "no first index: nothing subtracted"},
        {krevtest::dense(3, 3, {4, 0, 1, 0, 4, 0, -1, 0, 4}), {0.0, 1.0, -0.0}, {0.0, 0.25, -0.0},
         "sum from the first index on"},
    };
    for (const Case &c : cases) {
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            Stored s = krevtest::store(c.a, order);
            MATH_DATA_MATRIX m = s.rec();
            Vec b(c.b);
            Vec x(c.x.size());
            ASSERT_EQ(MATH_linear_equations_solver(&m, b.data(), x.data()), 0);
            for (std::size_t i = 0; i < c.x.size(); ++i) {
                // An ordinary comparison treats 0.0 and -0.0 as equal and would miss what this
                // test is about.
                EXPECT_SAME_BITS(x[i], c.x[i]) << c.what << ", " << order_name(order) << ", x[" << i << "]";
            }
        }
    }
}

TEST(LinearSolver, ZeroRowGoesUnreported)
{
    // The decomposition refuses, permu stays zero and the substitutions run
    // over the unfactored matrix: x = (1 / 0, 0 / 2).
    const Dense a = krevtest::dense(2, 2, {0, 0, 1, 2});
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        krevtest::AllocScope scope;
        Stored s = krevtest::store(a, order);
        MATH_DATA_MATRIX m = s.rec();
        Vec b(std::vector<double>{1, 1});
        Vec x(2);
        EXPECT_EQ(MATH_linear_equations_solver(&m, b.data(), x.data()), 0);
        EXPECT_EQ(s.logical().v, a.v);
        // The bit comparison also fixes the sign: the numerator is 1 and the zero divisor is
        // positive, so the result is positive infinity.
        EXPECT_SAME_BITS(x[0], std::numeric_limits<double>::infinity());
        EXPECT_SAME_BITS(x[1], 0.0);
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
}

// Such calls return 0, the same as a successful solve, so a zero status does not by itself mean
// that x was written. The untouched guard values in x and the zero allocation count show that
// nothing was done.
TEST(LinearSolver, InvalidInputsDoNothing)
{
    double a[4] = {1, 2, 3, 4};
    double bv[2] = {1, 2};
    // Shared by all the cases without being reset, because no call may write to it.
    Vec x(2);
    MATH_DATA_MATRIX ok{2, 2, MAJOR_COL, a};
    MATH_DATA_MATRIX noData{2, 2, MAJOR_COL, nullptr};
    MATH_DATA_MATRIX noRows{0, 2, MAJOR_COL, a};
    MATH_DATA_MATRIX noCols{2, 0, MAJOR_COL, a};
    MATH_DATA_MATRIX negative{-2, -2, MAJOR_ROW, a};
    const struct Case {
        MATH_DATA_MATRIX *a0;
        const double *b0;
        double *x;
        const char *what;
    } cases[] = {
        {nullptr, bv, x.data(), "null matrix"},   {&noData, bv, x.data(), "null array"},
        {&ok, nullptr, x.data(), "null b0"},      {&ok, bv, nullptr, "null x"},
        {&noRows, bv, x.data(), "no rows"},       {&noCols, bv, x.data(), "no columns"},
        {&negative, bv, x.data(), "negative counts"},
    };
    for (const Case &c : cases) {
        krevtest::AllocScope scope;
        EXPECT_EQ(MATH_linear_equations_solver(c.a0, c.b0, c.x), 0) << c.what;
        EXPECT_EQ(x.values(), (std::vector<double>{kGuard, kGuard})) << c.what;
        EXPECT_EQ(a[0], 1.0);
        EXPECT_EQ(a[3], 4.0);
        EXPECT_EQ(krevtest::alloc_calls(), 0) << c.what;
    }
}

// Every allocation of the solver in turn: permu, then for a non-square
// system the two work matrices, then the decomposition's scale vector.
TEST(LinearSolver, EveryAllocationFailureLeavesXAndA0)
{
    // The square case needs two allocations because it factorises A0 directly; the others add the
    // normal matrix and its right-hand side.
    const struct Case {
        Dense a;
        long callocs;
        const char *what;
    } cases[] = {
        {krevtest::dense(3, 3, {1, 2, 3, 7, 1, 0, 2, 9, 4}), 2, "square: permu, scale vector"},
        {krevtest::random_dense(5, 3, 5), 4, "overdetermined: permu, A0TA0, A0Tb, scale vector"},
        {krevtest::random_dense(2, 3, 6), 4, "underdetermined"},
    };
    for (const Case &c : cases) {
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            const std::size_t n = static_cast<std::size_t>(c.a.cols);
            const std::vector<double> bv = krevtest::random_doubles(static_cast<std::size_t>(c.a.rows), -1, 1, 3);
            // Lives outside the callback so that the result of the run with k = 0 can be examined
            // after all the runs are over.
            std::vector<double> clean;
            const long total = krevtest::for_each_alloc_failure([&](long k) {
                Stored s = krevtest::store(c.a, order);
                MATH_DATA_MATRIX m = s.rec();
                Vec b(bv);
                Vec x(n);
                const int status = MATH_linear_equations_solver(&m, b.data(), x.data());
                if (k == 0) {
                    EXPECT_EQ(status, 0) << c.what;
                    clean = x.values();
                } else {
                    // One status covers every allocation, including the scale vector, for which
                    // the decomposition itself returns 2. The solver therefore translates that
                    // code and does not pass it on.
                    EXPECT_EQ(status, 3) << c.what << ", " << order_name(order) << ", allocation " << k;
                    EXPECT_EQ(x.values(), std::vector<double>(n, kGuard))
                        << c.what << ": x is left as it was";
                    // Holds for the square case too, where A0 is factorised in place, since the
                    // scale vector is requested before any element is changed.
                    EXPECT_EQ(s.logical().v, c.a.v) << c.what << ": A0 is left as it was";
                }
                EXPECT_EQ(b.values(), bv);
                EXPECT_TRUE(x.guards_intact());
                EXPECT_TRUE(s.guards_intact());
                EXPECT_EQ(krevtest::alloc_live(), 0) << c.what << ", allocation " << k;
            });
            EXPECT_EQ(total, c.callocs) << c.what << ", " << order_name(order);
            // Without this, a solver that never wrote x would pass the failure checks above, which
            // look for the same guard values.
            for (double v : clean) {
                EXPECT_NE(v, kGuard) << c.what << ": the clean run writes x";
            }
        }
    }
}

// 46341 is the first size whose square exceeds a signed 32-bit int: 46341 * 46341 = 2147488281
// against a limit of 2147483647, while 46340 squared still fits. The call must report 3 and not
// work with a wrapped element count.
TEST(LinearSolver, NormalMatrixBeyondA32BitCountCannotBeMade)
{
    // 1 x 50000: the normal matrix would need 2.5e9 elements.
    for (int n : {46341, 50000}) {
        krevtest::AllocScope scope;
        std::vector<double> a(static_cast<std::size_t>(n), 1.0);
        // A single row keeps the input small, while the normal matrix grows with the square of the
        // column count.
        MATH_DATA_MATRIX m{1, n, MAJOR_COL, a.data()};
        double b = 2.0;
        Vec x(static_cast<std::size_t>(n));
        EXPECT_EQ(MATH_linear_equations_solver(&m, &b, x.data()), 3) << n;
        EXPECT_EQ(x[0], kGuard);
        EXPECT_EQ(x[static_cast<std::size_t>(n) - 1], kGuard);
        EXPECT_TRUE(x.guards_intact());
        // The oversized request has to be refused before it reaches the allocator, and permu has
        // to be released on that path as well.
        EXPECT_EQ(krevtest::alloc_calls(), 1) << "only permu was made";
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
}

} // namespace
