// SPDX-License-Identifier: BSD-3-Clause
/*
 * The linear equation solver (MATH_linear_equations_solver): the worked
 * examples, the residual on random and Hilbert matrices in both storage
 * orders, least squares against the normal equations solved in extended
 * precision, and every allocation failure.
 */
#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"

#include "alloc_fail.h"
#include "bad_input.h"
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
using krevtest::Guarded;
using krevtest::kGuard;
using krevtest::kOrders;
using krevtest::order_name;
using krevtest::same_record;
using krevtest::Stored;

// The gap between 1.0 and the next double, about 2.2e-16, which is twice the largest relative
// error of one rounded operation.
constexpr double kEps = std::numeric_limits<double>::epsilon();

// ---------------------------------------------------------------- solver

struct Vec {
    // The n elements lie between two guard cells, buf[0] and buf[n + 1], so a write one place
    // outside either end shows. The elements start at the guard value too, which lets a test tell
    // an x that was never written.
    explicit Vec(std::size_t n) : buf(n + 2, kGuard) {}
    // The delegated constructor sets the size and the guards first; the copy then starts at index
    // 1 so that the lower guard survives.
    explicit Vec(const std::vector<double> &v) : Vec(v.size())
    {
        std::copy(v.begin(), v.end(), buf.begin() + 1);
    }
    // Points past the lower guard, at element 0 as the solver sees it. The pointer stays good as
    // long as the vector lives, since no method resizes buf.
    double *data() { return buf.data() + 1; }
    double operator[](std::size_t i) const { return buf[i + 1]; }
    // Leaves out both guards: for n = 3 the buffer has 5 cells and cells 1 to 3 are returned.
    std::vector<double> values() const { return {buf.begin() + 1, buf.end() - 1}; }
    bool guards_intact() const { return buf[0] == kGuard && buf[buf.size() - 1] == kGuard; }
    std::vector<double> buf;
};

TEST(LinearSolver, SquareExample)
{
    const Dense a = krevtest::dense(2, 2, {2, 1, 1, 3});
    for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
        krevtest::AllocScope scope;
        // The matrix is stored anew for each order because a square solve overwrites it.
        Stored s = krevtest::store(a, order);
        MATH_DATA_MATRIX m = s.rec();
        Vec b(std::vector<double>{3, 5});
        Vec x(2);
        ASSERT_EQ(MATH_linear_equations_solver(&m, b.data(), x.data()), 0);
        EXPECT_REL(x[0], 0.8, 2 * kEps);
        EXPECT_REL(x[1], 1.4, 2 * kEps);
        // Eliminating the second row uses the multiplier 1 / 2 = 0.5, kept below the diagonal, and
        // leaves the pivot 3 - 0.5 * 1 = 2.5. The right-hand side becomes (3, 3.5), so x1 = 3.5 /
        // 2.5 = 1.4 and x0 = (3 - 1.4) / 2 = 0.8. A caller who needs the matrix after a square
        // solve must keep a copy.
        EXPECT_EQ(s.logical().v, (std::vector<double>{2, 1, 0.5, 2.5})) << "A0 holds its factors";
        EXPECT_EQ(b.values(), (std::vector<double>{3, 5})) << "b0 is only read";
        EXPECT_TRUE(x.guards_intact());
        EXPECT_TRUE(s.guards_intact());
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
}

TEST(LinearSolver, LeastSquaresExamples)
{
    // For the line, A^T A is (3, 3; 3, 5) and A^T b is (7, 10). Elimination leaves 2 * x1 = 3, so
    // x1 = 1.5 and x0 = (7 - 4.5) / 3 = 5/6. The single column reduces to 60 / 30 = 2.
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
            // Unlike a square system, a rectangular one is factored in a work matrix, so the
            // caller's matrix must come back unchanged in either order.
            EXPECT_EQ(s.logical().v, c.a.v) << c.what << ": A0 is only read";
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
    // The seed advances once for each matrix and not for each order, so both storage orders solve
    // the same system.
    std::uint32_t seed = 77;
    for (const Dense &a : krevtest::invariant_cases()) {
        const int n = a.cols;
        const std::vector<double> bv = krevtest::random_doubles(static_cast<std::size_t>(n), -1, 1, ++seed);
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            // The solver works on this copy and leaves factors in it. The residual below has to be
            // formed from a, which is still the original matrix.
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
                // The residual is a small difference of large terms. Each product is widened
                // before it is multiplied, so that where long double is wider than double the
                // rounding of this check stays well below what it measures.
                long double r = bv[static_cast<std::size_t>(i)];
                for (int j = 0; j < n; ++j) {
                    row += std::fabs(static_cast<long double>(a(i, j)));
                    r -= static_cast<long double>(a(i, j)) * x[static_cast<std::size_t>(j)];
                }
                // The infinity norm of a matrix is its largest row sum of magnitudes; for x and
                // the residual it is the largest magnitude.
                normA = std::fmax(normA, row);
                normX = std::fmax(normX, std::fabs(static_cast<long double>(x[static_cast<std::size_t>(i)])));
                normR = std::fmax(normR, std::fabs(r));
            }
            // The test bounds the residual and not the error in x: for an ill-conditioned matrix,
            // such as a Hilbert matrix, x may be far from the true solution while b - A x is still
            // tiny. For n = 4 the limit is 16 eps times the two norms.
            EXPECT_LE(normR, 4.0L * n * kEps * normA * normX)
                << n << "x" << n << " " << order_name(order);
            EXPECT_TRUE(x.guards_intact());
        }
    }
}

TEST(LinearSolver, SquareSystemGivesTheSameXInEitherOrder)
{
    std::uint32_t seed = 31337;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 9, 16, 31, 64}) {
        const Dense a = krevtest::random_dense(n, n, ++seed);
        const std::vector<double> bv = krevtest::random_doubles(static_cast<std::size_t>(n), -5, 5, ++seed);
        // Two stored copies of the same logical matrix are needed, as each solve destroys its own.
        // The right-hand side is only read, so both calls can share it.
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
            // Equal bits require the same operations in the same sequence for both layouts.
            // Reordering a sum for the sake of one layout would break this even if the result were
            // just as accurate.
            EXPECT_SAME_BITS(xc[i], xr[i]) << n << "x" << n << " element " << i;
        }
        // Solving in place (x is b0) gives the same bits.
        Stored si = krevtest::store(a, MAJOR_ROW);
        MATH_DATA_MATRIX mi = si.rec();
        Vec inPlace(bv);
        // b0 and x are the same array here, so the solver has to read each entry of the right-hand
        // side before the solution takes its place. A fresh matrix is used because the two above
        // already hold factors.
        ASSERT_EQ(MATH_linear_equations_solver(&mi, inPlace.data(), inPlace.data()), 0);
        EXPECT_EQ(inPlace.values(), xc.values());
    }
}

// Gaussian elimination with partial pivoting in extended precision, for the
// normal equations formed in extended precision: an independent solution.
std::vector<long double> solve_extended(std::vector<std::vector<long double>> m,
                                        std::vector<long double> rhs)
{
    // Both arguments are taken by value and destroyed in the work, so callers can pass the same
    // matrix again. It must be square, as large as rhs and non-singular; there is no test for a
    // zero pivot before the divisions.
    const std::size_t n = rhs.size();
    for (std::size_t c = 0; c < n; ++c) {
        // The pivot is the largest magnitude in column c from row c down. The strict comparison
        // keeps the upper row on a tie.
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r) {
            if (std::fabs(m[r][c]) > std::fabs(m[p][c])) {
                p = r;
            }
        }
        std::swap(m[p], m[c]);
        // The right-hand side has to follow its row, or the equations would be paired with the
        // wrong values. When p equals c both swaps change nothing.
        std::swap(rhs[p], rhs[c]);
        for (std::size_t r = c + 1; r < n; ++r) {
            // The factor is saved before the inner loop, whose first step, k = c, overwrites the
            // entry it was computed from.
            const long double f = m[r][c] / m[c][c];
            for (std::size_t k = c; k < n; ++k) {
                m[r][k] -= f * m[c][k];
            }
            rhs[r] -= f * rhs[c];
        }
    }
    std::vector<long double> x(n);
    // The index is unsigned, so it is tested before it is decremented: the body sees n - 1 down to
    // 0, and n = 0 runs no step. Going upwards through the rows ensures that each x[k] needed on
    // the right is already known.
    for (std::size_t i = n; i-- > 0;) {
        long double s = rhs[i];
        for (std::size_t k = i + 1; k < n; ++k) {
            s -= m[i][k] * x[k];
        }
        x[i] = s / m[i][i];
    }
    return x;
}

// Largest sum of magnitudes along a row; an empty matrix gives 0. Applied to a matrix and to its
// inverse, it yields the condition number used for the tolerance below.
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
        // With more rows than columns the noise makes the system inconsistent in general, so a
        // true least-squares fit is needed. It stays small beside entries of xTrue between 1 and
        // 3.
        const std::vector<double> noise = krevtest::random_doubles(static_cast<std::size_t>(sh.m), -0.1, 0.1, ++seed);
        std::vector<double> bv(static_cast<std::size_t>(sh.m));
        for (int i = 0; i < sh.m; ++i) {
            double s = noise[static_cast<std::size_t>(i)];
            for (int j = 0; j < sh.n; ++j) {
                s += a(i, j) * xTrue[static_cast<std::size_t>(j)];
            }
            // Rounding in this sum does no harm: bv as stored is the input of both the solver and
            // the reference, and xTrue itself is never compared with a result.
            bv[static_cast<std::size_t>(i)] = s;
        }
        const std::size_t n = static_cast<std::size_t>(sh.n);
        std::vector<std::vector<long double>> ata(n, std::vector<long double>(n, 0.0L));
        std::vector<long double> atb(n, 0.0L);
        for (int i = 0; i < sh.m; ++i) {
            for (std::size_t r = 0; r < n; ++r) {
                const long double air = a(i, static_cast<int>(r));
                atb[r] += air * bv[static_cast<std::size_t>(i)];
                for (std::size_t c = 0; c < n; ++c) {
                    // The products are summed in long double, and both triangles are filled
                    // although the matrix is symmetric, because solve_extended reads whole rows.
                    ata[r][c] += air * static_cast<long double>(a(i, static_cast<int>(c)));
                }
            }
        }
        // The reference solves the same normal equations as the library but shares none of its
        // code, so an error in the solver cannot cancel out in the comparison.
        const std::vector<long double> ref = solve_extended(ata, atb);
        // Condition number of the normal matrix, from its inverse.
        std::vector<std::vector<long double>> inv(n, std::vector<long double>(n));
        for (std::size_t c = 0; c < n; ++c) {
            std::vector<long double> e(n, 0.0L);
            // Solving against the c-th unit vector gives column c of the inverse. Each call gets
            // its own copy of ata, so the n solves do not disturb one another.
            e[c] = 1.0L;
            const std::vector<long double> col = solve_extended(ata, e);
            for (std::size_t r = 0; r < n; ++r) {
                inv[r][c] = col[r];
            }
        }
        const long double kappa = norm_inf(ata) * norm_inf(inv);
        long double refNorm = 0.0L;
        for (long double v : ref) {
            refNorm = std::fmax(refNorm, std::fabs(v));
        }
        // Forming the normal equations rounds sums of m products, the LU solve
        // adds about 3n roundings: a forward error of about kappa (m + 3n) eps/2.
        const long double allowed = kappa * (sh.m + 3 * sh.n) * kEps * refNorm;

        std::vector<double> first;
        for (MATH_ENUM_MATRIX_MDIM order : kOrders) {
            krevtest::AllocScope scope;
            Stored s = krevtest::store(a, order);
            MATH_DATA_MATRIX rec = s.rec();
            Vec b(bv);
            Vec x(n);
            ASSERT_EQ(MATH_linear_equations_solver(&rec, b.data(), x.data()), 0);
            for (std::size_t j = 0; j < n; ++j) {
                // The limit uses a whole eps where the estimate has half of one, which leaves a
                // factor of two in hand. For the 720 x 6 shape the count of roundings is 720 + 18
                // = 738, scaled by the condition number and the largest reference element.
                EXPECT_LE(std::fabs(static_cast<long double>(x[j]) - ref[j]), allowed)
                    << sh.m << "x" << sh.n << " " << order_name(order) << " x[" << j << "]";
            }
            EXPECT_EQ(s.logical().v, a.v) << "A0 is only read";
            EXPECT_EQ(b.values(), bv) << "b0 is only read";
            EXPECT_TRUE(x.guards_intact());
            EXPECT_EQ(krevtest::alloc_live(), 0);
            // first is empty only in the pass for the first storage order, since n is at least 1.
            // That pass saves its x and the next one is compared with it bit by bit.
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

TEST(LinearSolver, UnderdeterminedReturnsZeroAndOnlyReads)
{
    // Three unknowns and two rows give a 3 x 3 normal matrix of rank 2 at most, so no single
    // solution exists. The values of x are therefore not tested, and status 0 must not be read as
    // proof of a solution.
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
    // In the first case the multiplier is -1 / 2 = -0.5. Subtracting -0.5 * 0.0 from -0.0 would
    // give +0.0, so the expected -0.0 survives only if no term is subtracted. In the second case
    // the first non-zero is at index 1: the last row subtracts 0 * 1 and stays -0.0, while
    // including index 0 would subtract -0.25 * 0.0 and turn it into +0.0.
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
                // An ordinary comparison treats 0.0 and -0.0 as equal and would miss the
                // difference this test is about.
                EXPECT_SAME_BITS(x[i], c.x[i]) << c.what << ", " << order_name(order) << ", x[" << i << "]";
            }
        }
    }
}

// Status 0 does not tell the caller that the matrix was singular; here the sole sign of it is the
// infinity in x.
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
        // A refused decomposition leaves the matrix as it was, in contrast to a square solve that
        // succeeds and leaves its factors there.
        EXPECT_EQ(s.logical().v, a.v);
        // The second row computes 1 - 1 * 1 = 0 and then 0 / 2 = 0. The first row is left with 1
        // divided by the zero on the diagonal, which floating-point arithmetic turns into infinity
        // without a fault.
        EXPECT_SAME_BITS(x[0], std::numeric_limits<double>::infinity());
        EXPECT_SAME_BITS(x[1], 0.0);
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
}

// One table of the inputs the solver leaves alone (status 0, nothing written,
// nothing read beyond the checks, nothing allocated): a null record, array,
// b0 or x, and counts that hold no matrix.
TEST(LinearSolver, InvalidInputsDoNothing)
{
    // The four flags say which pointers are real; a false one is passed as null. Each row breaks
    // the pointers or the counts but not both, so no check can hide behind another kind of
    // failure.
    struct Case {
        bool record, data, b, x;
        int rows, cols;
        MATH_ENUM_MATRIX_MDIM order;
        const char *what;
    } cases[] = {
        {false, true, true, true, 2, 2, MAJOR_COL, "null matrix"},
        {true, false, true, true, 2, 2, MAJOR_COL, "null array"},
        {true, true, false, true, 2, 2, MAJOR_COL, "null b0"},
        {true, true, true, false, 2, 2, MAJOR_COL, "null x"},
        {true, true, true, true, 0, 2, MAJOR_COL, "no rows"},
        {true, true, true, true, 2, 0, MAJOR_COL, "no columns"},
        {true, true, true, true, -1, 2, MAJOR_COL, "negative rows"},
        {true, true, true, true, -2, -2, MAJOR_ROW, "negative counts"},
        {true, true, true, true, 2, INT_MIN, MAJOR_COL, "INT_MIN columns"},
        {true, true, true, true, INT_MIN, INT_MIN, MAJOR_COL, "INT_MIN counts"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        krevtest::AllocScope scope;
        double a[4] = {2, 1, 1, 3};
        const double b[2] = {3, 5};
        Guarded<double> x(2);
        MATH_DATA_MATRIX m{c.rows, c.cols, c.order, c.data ? a : nullptr};
        // The status is 0, the same as for a solved system, so a caller cannot learn from it that
        // the input was refused and x was left alone.
        EXPECT_EQ(MATH_linear_equations_solver(c.record ? &m : nullptr, c.b ? b : nullptr,
                                               c.x ? x.data() : nullptr),
                  0);
        EXPECT_TRUE(x.untouched());
        EXPECT_EQ(a[0], 2.0);
        EXPECT_EQ(a[3], 3.0);
        // This counts calls and not live blocks, so even an array made and released again would
        // fail: the checks have to come before the first allocation.
        EXPECT_EQ(krevtest::alloc_calls(), 0);
    }
}

// Every allocation of the solver in turn: permu, then for a non-square
// system the two work matrices, then the decomposition's scale vector.
TEST(LinearSolver, EveryAllocationFailureLeavesXAndA0)
{
    // callocs is the exact number of allocations in a clean solve. The scale vector is the last
    // one, so its failure tests the release of everything made before it.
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
            std::vector<double> clean;
            const long total = krevtest::for_each_alloc_failure([&](long k) {
                // All inputs are rebuilt in each run, since a clean square solve leaves factors in
                // the matrix and a solution in x. The fixed seed of bv keeps the runs alike.
                Stored s = krevtest::store(c.a, order);
                MATH_DATA_MATRIX m = s.rec();
                Vec b(bv);
                Vec x(n);
                const int status = MATH_linear_equations_solver(&m, b.data(), x.data());
                if (k == 0) {
                    EXPECT_EQ(status, 0) << c.what;
                    // The clean solution is kept for the check after the loop, which runs outside
                    // this function object.
                    clean = x.values();
                } else {
                    EXPECT_EQ(status, 3) << c.what << ", " << order_name(order) << ", allocation " << k;
                    // Nothing may be put into x, not even a copy of b0, until the last allocation
                    // has succeeded. That includes the one made inside the decomposition.
                    EXPECT_EQ(x.values(), std::vector<double>(n, kGuard))
                        << c.what << ": x is left as it was";
                    // For a square system the decomposition works directly on A0, so it has to
                    // obtain its scale vector before it changes an element.
                    EXPECT_EQ(s.logical().v, c.a.v) << c.what << ": A0 is left as it was";
                }
                EXPECT_EQ(b.values(), bv);
                EXPECT_TRUE(x.guards_intact());
                EXPECT_TRUE(s.guards_intact());
                EXPECT_EQ(krevtest::alloc_live(), 0) << c.what << ", allocation " << k;
            });
            // A new allocation in the solver changes this total, and the table above must then be
            // changed with it.
            EXPECT_EQ(total, c.callocs) << c.what << ", " << order_name(order);
            for (double v : clean) {
                // If a clean run could leave the guard value in x, finding that value after a
                // failure would prove nothing.
                EXPECT_NE(v, kGuard) << c.what << ": the clean run writes x";
            }
        }
    }
}

// 46341 is the smallest size that fails: 46340 squared is 2147395600 and fits in a signed 32-bit
// count, while 46341 squared is 2147488281 and exceeds the maximum of 2147483647.
TEST(LinearSolver, NormalMatrixBeyondA32BitCountCannotBeMade)
{
    // 1 x 50000: the normal matrix would need 2.5e9 elements.
    for (int n : {46341, 50000}) {
        krevtest::AllocScope scope;
        std::vector<double> a(static_cast<std::size_t>(n), 1.0);
        MATH_DATA_MATRIX m{1, n, MAJOR_COL, a.data()};
        double b = 2.0;
        Vec x(static_cast<std::size_t>(n));
        EXPECT_EQ(MATH_linear_equations_solver(&m, &b, x.data()), 3) << n;
        EXPECT_EQ(x[0], kGuard);
        EXPECT_EQ(x[static_cast<std::size_t>(n) - 1], kGuard);
        EXPECT_TRUE(x.guards_intact());
        // permu needs just n entries and is made before the size of the normal matrix is tested.
        // The refusal comes without asking for the large block, and permu is released on the way
        // out, so no block is live afterwards.
        EXPECT_EQ(krevtest::alloc_calls(), 1) << "only permu was made";
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
}

} // namespace
