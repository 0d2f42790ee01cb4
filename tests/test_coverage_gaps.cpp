/*
 * Library paths that the module tests did not reach (found by the coverage
 * report): the quotient by a non-finite divisor, sums and products of
 * matrices without elements, and the angle reduction into a window narrower
 * than a turn.
 */
#include "MATH_complex_computation.h"
#include "MATH_matrix_computation.h"
#include "Orvik_signalProcess.h"

#include "reference.h"
#include "test_util.h"

#include <cmath>
#include <limits>

namespace {

using krevtest::kGuard;

TEST(CoverageGaps, QuotientByANonFiniteDivisorIsThePlainFormula)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // (a f + b g) / c and (a g - b f) / c with c = a a + b b, as they come.
    struct Case {
        double a, b;
    } cases[] = {{inf, 0.0}, {0.0, -inf}, {nan, 1.0}, {1.0, nan}};
    for (const Case &k : cases) {
        double f[2] = {3.0, 0.0}, g[2] = {-2.0, 0.0};
        double a[1] = {k.a}, b[1] = {k.b};
        MATH_DATA_COMPLEX x{2, MODE_IQ, f, g};
        MATH_DATA_COMPLEX y{1, MODE_IQ, a, b};
        ASSERT_EQ(MATH_complex_div(&x, &y, nullptr), 0);
        EXPECT_TRUE(std::isnan(f[0]) && std::isnan(g[0])) << k.a << " " << k.b;
        // The other point is 0 + j0 divided by the same: NaN as well.
        EXPECT_TRUE(std::isnan(f[1]) && std::isnan(g[1]));
    }
}

TEST(CoverageGaps, SumAndProductWithoutElementsWriteOnlyTheHeader)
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

TEST(CoverageGaps, AngleIntoAWindowNarrowerThanATurn)
{
    // Reached by whole turns: the stepping's result.
    EXPECT_SAME_BITS(ORVIK_normPha_deg(365.0, 10.0, 0.0), krevref::norm_phase_by_turns(365.0, 10.0, 0.0));
    EXPECT_SAME_BITS(ORVIK_normPha_deg(-355.0, 10.0, 0.0), krevref::norm_phase_by_turns(-355.0, 10.0, 0.0));
    EXPECT_SAME_BITS(ORVIK_normPha_deg(1085.5, 6.0, 5.0), 5.5);
    // Between two turns the steps go back and forth for ever: NaN.
    EXPECT_TRUE(std::isnan(ORVIK_normPha_deg(200.0, 10.0, 0.0)));
    EXPECT_TRUE(std::isnan(ORVIK_normPha_deg(-200.0, 10.0, 0.0)));
    EXPECT_TRUE(std::isnan(ORVIK_normPha_deg(100.0, 45.0, 40.0)));
}

} // namespace
