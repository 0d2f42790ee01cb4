// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the polynomials (MATH_poly_*): null pointers in each
 * position, counts and orders out of range (0, -1, INT_MIN, INT_MAX, an order
 * equal to the count), derivative orders other than 0 and 1, a design matrix
 * no block can hold, and non-finite abscissae.
 */
#include "MATH_polynomial.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kInf;
using krevtest::kNaN;

const double kX[4] = {0.0, 1.0, 2.0, 3.0};
const double kY[4] = {1.0, 3.0, 7.0, 13.0}; // 1 + x + x^2
const double kP[3] = {1.0, 2.0, 3.0};       // 1 + 2x + 3x^2

constexpr int kBadDerOrders[] = {2, -1, INT_MIN, INT_MAX};

TEST(BadInputPolynomial, ValueRefusalsAreTheSentinels)
{
    for (int order : {2, 0, -1, INT_MIN, INT_MAX}) {
        for (int der : {0, 1, 2, INT_MIN}) {
            EXPECT_EQ(MATH_poly_val(1.5, nullptr, order, der), 1.0) << "null P first";
        }
    }
    for (int order : krevtest::kNonPositiveCounts) {
        EXPECT_EQ(MATH_poly_val(1.5, kP, order, 0), 2.0) << order;
    }
    for (int der : kBadDerOrders) {
        EXPECT_EQ(MATH_poly_val(1.5, kP, 2, der), 2.0) << der;
    }
}

TEST(BadInputPolynomial, ValueAtNonFiniteAbscissae)
{
    // Horner carries what IEEE arithmetic gives; no fault, no sentinel.
    for (double x : {kNaN, kInf, -kInf, 1e200, -1e200}) {
        for (int der : {0, 1}) {
            double expectV = kP[2];
            double expectD = 0.0;
            for (int k = 1; k >= 0; --k) {
                expectD = expectD * x + expectV;
                expectV = expectV * x + kP[k];
            }
            EXPECT_SAME_VALUE(MATH_poly_val(x, kP, 2, der), der == 0 ? expectV : expectD) << x;
        }
    }
}

// The refusals of MATH_poly_val_vec are one table with their statuses, in
// test_polynomial.cpp (PolyValVec.StatusesInTestOrderAndNothingWritten).

// The refusals shared by the fit and both interpolations: krevtest::kPolyCountCases.
using CountCase = krevtest::PolyCountCase;
using krevtest::kPolyCountCases;

// Inputs of n points (the large case needs real arrays of its count).
struct Points {
    std::vector<double> x, y;
    explicit Points(int n)
    {
        const int m = n > 4 ? n : 4;
        for (int i = 0; i < m; ++i) {
            x.push_back(i);
            y.push_back(1.0 + i);
        }
    }
};

TEST(BadInputPolynomial, FitRefusesAndLeavesP)
{
    krevtest::AllocScope scope;
    for (int hole = 0; hole < 3; ++hole) {
        for (int n : {4, 0, INT_MIN}) {
            Guarded<double> P(3);
            const double *x = hole == 0 ? nullptr : kX;
            const double *y = hole == 1 ? nullptr : kY;
            EXPECT_EQ(MATH_poly_fit(x, y, n, 2, hole == 2 ? nullptr : P.data()), 1);
            EXPECT_TRUE(P.untouched());
        }
    }
    for (const CountCase &c : kPolyCountCases) {
        SCOPED_TRACE(testing::Message() << "pointNum " << c.pointNum << ", order " << c.order);
        Points pts(c.pointNum);
        const std::size_t coefs = c.order >= 1 && c.order < 46341 ? static_cast<std::size_t>(c.order) + 1 : 3;
        Guarded<double> P(coefs);
        EXPECT_EQ(MATH_poly_fit(pts.x.data(), pts.y.data(), c.pointNum, c.order, P.data()),
                  c.status);
        EXPECT_TRUE(P.untouched());
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0) << "no refused size reaches the heap";
}

TEST(BadInputPolynomial, InterpolationRefusals)
{
    krevtest::AllocScope scope;
    const double at[2] = {0.5, 1.5};
    for (int n : {4, 0, INT_MIN}) {
        EXPECT_EQ(MATH_poly_interp_val(nullptr, kY, n, 1, 0, 0.5), 1.0);
        EXPECT_EQ(MATH_poly_interp_val(kX, nullptr, n, 1, 0, 0.5), 1.0);
        for (int hole = 0; hole < 4; ++hole) {
            Guarded<double> out(2);
            EXPECT_EQ(MATH_poly_interp_val_vec(hole == 0 ? nullptr : kX, hole == 1 ? nullptr : kY,
                                               n, 1, 0, 2, hole == 2 ? nullptr : at,
                                               hole == 3 ? nullptr : out.data()),
                      1);
            EXPECT_TRUE(out.untouched());
        }
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
    for (const CountCase &c : kPolyCountCases) {
        SCOPED_TRACE(testing::Message() << "pointNum " << c.pointNum << ", order " << c.order);
        Points pts(c.pointNum);
        EXPECT_EQ(MATH_poly_interp_val(pts.x.data(), pts.y.data(), c.pointNum, c.order, 0, 0.5),
                  static_cast<double>(c.status));
        Guarded<double> out(2);
        EXPECT_EQ(MATH_poly_interp_val_vec(pts.x.data(), pts.y.data(), c.pointNum, c.order, 0, 2,
                                           at, out.data()),
                  c.status);
        EXPECT_TRUE(out.untouched());
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
    for (int der : kBadDerOrders) {
        EXPECT_EQ(MATH_poly_interp_val(kX, kY, 4, 1, der, 0.5), 2.0) << der;
        Guarded<double> out(2);
        EXPECT_EQ(MATH_poly_interp_val_vec(kX, kY, 4, 1, der, 2, at, out.data()), 2) << der;
        EXPECT_TRUE(out.untouched());
    }
    // The count of abscissae to evaluate at, tested after the order.
    for (int n : krevtest::kNonPositiveCounts) {
        Guarded<double> out(2);
        EXPECT_EQ(MATH_poly_interp_val_vec(kX, kY, 4, 1, 0, n, at, out.data()), 2) << n;
        EXPECT_EQ(MATH_poly_interp_val_vec(kX, kY, 4, 0, 0, n, at, out.data()), 2) << n;
        EXPECT_TRUE(out.untouched());
    }
}

TEST(BadInputPolynomial, NonFiniteAbscissaeAndOrdinates)
{
    // Non-finite points make a singular or non-finite system; the fit still
    // reports 0, writes exactly its coefficients and leaks nothing.
    for (double v : krevtest::kNonFinite) {
        for (int where = 0; where < 2; ++where) {
            SCOPED_TRACE(testing::Message() << v << (where == 0 ? " in X" : " in Y"));
            krevtest::AllocScope scope;
            double x[4] = {0, 1, 2, 3};
            double y[4] = {1, 3, 7, 13};
            (where == 0 ? x : y)[2] = v;
            Guarded<double> P(3);
            EXPECT_EQ(MATH_poly_fit(x, y, 4, 2, P.data()), 0);
            EXPECT_TRUE(P.guards_intact());
            Guarded<double> out(2);
            const double at[2] = {v, 0.5};
            EXPECT_EQ(MATH_poly_interp_val_vec(x, y, 4, 1, 1, 2, at, out.data()), 0);
            EXPECT_TRUE(out.guards_intact());
            const double one = MATH_poly_interp_val(x, y, 4, 1, 0, v);
            (void)one; // any value: no fault
            EXPECT_EQ(krevtest::alloc_live(), 0);
        }
    }
}

} // namespace
