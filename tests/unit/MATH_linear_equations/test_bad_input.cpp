// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the linear equation solver (MATH_linear_equations_solver):
 * null pointers in each position, counts below 1, systems whose normal
 * matrix no block can hold, storage orders as a C caller may store them,
 * singular systems and non-finite elements.
 */
#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "c_callers.h"
#include "test_util.h"

#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kGuard;
using krevtest::kInf;
using krevtest::kNaN;

// The null pointers and empty counts the solver leaves alone are one table,
// in test_linear_equations.cpp (LinearSolver.InvalidInputsDoNothing).

TEST(BadInputSolver, NormalMatrixBeyondAThirtyTwoBitCount)
{
    // One row of 46341 columns is a valid m != n system, but its normal matrix
    // would hold 46341^2 > 2^31 - 1 elements: 3, x and A0 left as they were,
    // nothing leaked.
    krevtest::AllocScope scope;
    const int n = 46341;
    std::vector<double> a(static_cast<std::size_t>(n), 1.0);
    const double b[1] = {2.0};
    Guarded<double> x(static_cast<std::size_t>(n));
    MATH_DATA_MATRIX m{1, n, MAJOR_COL, a.data()};
    EXPECT_EQ(MATH_linear_equations_solver(&m, b, x.data()), 3);
    EXPECT_TRUE(x.untouched());
    EXPECT_EQ(a[0], 1.0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(BadInputSolver, UnknownStorageOrderIsRowMajor)
{
    for (int order : {2, -1, INT_MIN, INT_MAX}) {
        double a[4] = {2, 1, 1, 3}; // rows (2, 1), (1, 3) read row-major
        const double b[2] = {3, 5};
        Guarded<double> x(2);
        MATH_DATA_MATRIX m{2, 2, MAJOR_COL, a};
        krevtest_c_set_matrix_order(&m, order);
        ASSERT_EQ(MATH_linear_equations_solver(&m, b, x.data()), 0);
        EXPECT_REL(x[0], 0.8, 4e-16);
        EXPECT_REL(x[1], 1.4, 4e-16);
        EXPECT_TRUE(x.guards_intact());
    }
}

TEST(BadInputSolver, SingularAndNonFiniteSystems)
{
    // Whatever the elements, the solver returns 0, writes the n values of x
    // and nothing beyond, reads b0 only, and leaks nothing.
    const double values[] = {kNaN, kInf, -kInf, 0.0, 1.0};
    for (int rows : {2, 3}) {
        for (double v : values) {
            for (double w : values) {
                SCOPED_TRACE(testing::Message() << rows << " rows, " << v << ", " << w);
                krevtest::AllocScope scope;
                std::vector<double> a = {v, w, 0.0, w, v, 0.0};
                const double b[3] = {1.0, v, 2.0};
                Guarded<double> x(2);
                MATH_DATA_MATRIX m{rows, 2, MAJOR_COL, a.data()};
                EXPECT_EQ(MATH_linear_equations_solver(&m, b, x.data()), 0);
                EXPECT_TRUE(x.guards_intact());
                EXPECT_FALSE(x[0] == kGuard && x[1] == kGuard) << "x is written";
                EXPECT_EQ(b[0], 1.0);
                EXPECT_EQ(krevtest::alloc_live(), 0);
            }
        }
    }
}

TEST(BadInputSolver, UnderdeterminedSystemIsSolvedWithoutAFault)
{
    // m < n: the normal matrix is singular; x holds no meaningful solution,
    // with status 0 and nothing written beyond it.
    krevtest::AllocScope scope;
    double a[6] = {1, 2, 3, 4, 5, 6};
    const double b[2] = {1, 1};
    Guarded<double> x(3);
    MATH_DATA_MATRIX m{2, 3, MAJOR_COL, a};
    EXPECT_EQ(MATH_linear_equations_solver(&m, b, x.data()), 0);
    EXPECT_TRUE(x.guards_intact());
    EXPECT_EQ(a[5], 6.0) << "A0 is only read when m != n";
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

} // namespace
