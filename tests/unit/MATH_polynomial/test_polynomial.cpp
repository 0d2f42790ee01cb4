// SPDX-License-Identifier: BSD-3-Clause
/*
 * Polynomials: evaluation with the derivative, least-squares fit, interpolation.
 */
#include "MATH_polynomial.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kGuard;

// Gap between 1.0 and the next double, 2^-52. The tolerances below are written as multiples of it,
// so 4 * kEps allows an error of a few units in the last place.
constexpr double kEps = std::numeric_limits<double>::epsilon();

// ---------------------------------------------------------------------------
// Evaluation

TEST(PolyVal, WorkedValues)
{
    // Coefficients run from the constant term upwards. At x = 2 the value is 1 + 4 + 12 = 17 and
    // the derivative is 2 + 12 = 14. All the steps are small integers, so exact comparison is
    // justified.
    const double P[3] = {1.0, 2.0, 3.0}; // 1 + 2x + 3x^2
    EXPECT_EQ(MATH_poly_val(2.0, P, 2, 0), 17.0);
    EXPECT_EQ(MATH_poly_val(2.0, P, 2, 1), 14.0);
    EXPECT_EQ(MATH_poly_val(0.0, P, 2, 0), 1.0);
    EXPECT_EQ(MATH_poly_val(0.0, P, 2, 1), 2.0);
    // P still holds three coefficients here, so a read of P[2] would show: the full polynomial
    // gives 1 - 2 + 3 = 2 at x = -1 and its derivative 2 - 6 = -4, against -1 and 2 for order 1.
    EXPECT_EQ(MATH_poly_val(-1.0, P, 1, 0), -1.0) << "order 1 reads P[0], P[1] only";
    EXPECT_EQ(MATH_poly_val(-1.0, P, 1, 1), 2.0);
}

// Status and result share one return value, so a caller can't tell a refusal from a genuine 1.0 or
// 2.0. The same P at x = 0 really has the value 1.0. Arguments must therefore be known good before
// the call.
TEST(PolyVal, RefusalsReturnTheirStatusAsTheValue)
{
    const double P[3] = {1.0, 2.0, 3.0};
    struct Case {
        const double *p;
        int polyOrder;
        int derOrder;
        double value;
        const char *what;
    } cases[] = {
        {nullptr, 2, 0, 1.0, "null P"},
        {nullptr, 0, 7, 1.0, "null P whatever the other arguments"},
        {P, 0, 0, 2.0, "a constant polynomial is refused"},
        {P, -3, 0, 2.0, "negative order"},
        {P, INT_MIN, 1, 2.0, "INT_MIN order"},
        {P, 2, 2, 2.0, "second derivative unsupported"},
        {P, 2, -1, 2.0, "negative derivative order"},
    };
    for (const Case &c : cases) {
        // At x = 5 this P has the value 86 and the derivative 32, so neither sentinel can be
        // mistaken for an evaluation that went ahead.
        EXPECT_SAME_BITS(MATH_poly_val(5.0, c.p, c.polyOrder, c.derOrder), c.value) << c.what;
    }
}

// Integer coefficients at small integer abscissae: every intermediate is an
// integer below 2^53, so Horner and the expanded sum are both exact.
TEST(PolyVal, HornerEqualsTheExpandedPolynomialExactlyOnIntegers)
{
    // The operand of % is never negative, so the remainder is 0 to 10 and the shift by 5 gives
    // both signs. Order 2 gives 1, -3, 4. Order 6 gets a leading coefficient of 0, since 60 % 11
    // is 5, so that case is covered too.
    for (int order = 1; order <= 8; ++order) {
        std::vector<double> P(static_cast<std::size_t>(order) + 1);
        for (int k = 0; k <= order; ++k) {
            P[static_cast<std::size_t>(k)] = ((k * 7 + order * 3) % 11) - 5; // -5 .. 5
        }
        // Zero is among the abscissae: power starts at 1 and drops to 0 after the first pass,
        // leaving just P[0] in the value and P[1] in the derivative.
        for (int xi = -6; xi <= 6; ++xi) {
            long long value = 0;
            long long derivative = 0;
            long long power = 1; // x^k
            for (int k = 0; k <= order; ++k) {
                const long long pk = static_cast<long long>(P[static_cast<std::size_t>(k)]);
                value += pk * power;
                // The derivative's x^k term comes from the next coefficient, (k + 1) P[k + 1]. The
                // test stops the last pass from reading past the end of P. With P = 1, -3, 4 and x
                // = 2 the sums are 1 - 6 + 16 = 11 and -3 + 16 = 13.
                if (k + 1 <= order) {
                    derivative += (k + 1) *
                                  static_cast<long long>(P[static_cast<std::size_t>(k) + 1]) *
                                  power;
                }
                // Raised only after both sums have used it, because both need x^k at this k. It
                // peaks at 6^9 = 10077696 in magnitude, far inside long long.
                power *= xi;
            }
            EXPECT_EQ(MATH_poly_val(xi, P.data(), order, 0), static_cast<double>(value))
                << "order " << order << " x " << xi;
            EXPECT_EQ(MATH_poly_val(xi, P.data(), order, 1), static_cast<double>(derivative))
                << "order " << order << " x " << xi;
        }
    }
}

// Real coefficients and abscissae: Horner against the expanded sum in long
// double, within Horner's error bound 2n eps sum |P[k]| |x|^k.
TEST(PolyVal, HornerAgreesWithTheExpandedPolynomialToRounding)
{
    // Each draw takes its own seed, 11 and 12 for order 1, 13 and 14 for order 2, so coefficients
    // and abscissae don't come from the same sequence.
    std::uint32_t seed = 11;
    for (int order = 1; order <= 10; ++order) {
        const auto P = krevtest::random_doubles(static_cast<std::size_t>(order) + 1, -2.0, 2.0,
                                                seed++);
        const auto xs = krevtest::random_doubles(50, -3.0, 3.0, seed++);
        for (double x : xs) {
            long double v = 0.0L;
            long double d = 0.0L;
            // Sums of the absolute terms, which set the scale of the permitted error. Terms of
            // opposite sign can cancel and leave v near 0 while the rounding error stays as large
            // as the terms, so a tolerance relative to v itself would fail near a root.
            long double vAbs = 0.0L;
            long double dAbs = 0.0L;
            for (int k = 0; k <= order; ++k) {
                const long double pk = P[static_cast<std::size_t>(k)];
                v += pk * std::pow(static_cast<long double>(x), k);
                vAbs += std::fabs(pk) * std::pow(std::fabs(static_cast<long double>(x)), k);
                // The constant term has no derivative. Skipping it also avoids a power of -1,
                // which is infinite at x = 0.
                if (k >= 1) {
                    d += k * pk * std::pow(static_cast<long double>(x), k - 1);
                    dAbs += k * std::fabs(pk) *
                            std::pow(std::fabs(static_cast<long double>(x)), k - 1);
                }
            }
            // For order 10 this is 22 eps, about 4.9e-15. The derivative check below allows twice
            // as much, because Horner's derivative recurrence takes in the rounding of the running
            // value on top of its own.
            const double bound = 2.0 * (order + 1) * kEps;
            EXPECT_LE(std::fabs(MATH_poly_val(x, P.data(), order, 0) - static_cast<double>(v)),
                      bound * static_cast<double>(vAbs))
                << "order " << order << " x " << x;
            EXPECT_LE(std::fabs(MATH_poly_val(x, P.data(), order, 1) - static_cast<double>(d)),
                      2.0 * bound * static_cast<double>(dAbs))
                << "order " << order << " x " << x;
        }
    }
}

// The comparison is by bits, not by tolerance, so the array form must round exactly as the single
// form does. Reordering or fusing operations in just one of them can break this test even when
// both remain accurate.
TEST(PolyValVec, EveryPointAsTheSingleEvaluation)
{
    for (int order : {1, 2, 5}) {
        const auto P = krevtest::random_doubles(static_cast<std::size_t>(order) + 1, -1.0, 1.0,
                                                static_cast<std::uint32_t>(order));
        // Counts just below, at and above 4 and 8, and the odd 33, leave different remainders for
        // a loop that works in blocks, so both a block body and its tail would be exercised.
        for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 33}) {
            const auto X = krevtest::random_doubles(static_cast<std::size_t>(n), -4.0, 4.0,
                                                    static_cast<std::uint32_t>(n + 100));
            for (int der : {0, 1}) {
                // One element more than the call is told about. It starts as kGuard and must still
                // hold it afterwards, which catches a write one past the end.
                std::vector<double> y(static_cast<std::size_t>(n) + 1, kGuard);
                ASSERT_EQ(MATH_poly_val_vec(X.data(), P.data(), n, order, der, y.data()), 0);
                for (int i = 0; i < n; ++i) {
                    EXPECT_SAME_BITS(y[static_cast<std::size_t>(i)],
                                     MATH_poly_val(X[static_cast<std::size_t>(i)], P.data(),
                                                   order, der))
                        << "order " << order << " n " << n << " i " << i;
                }
                EXPECT_EQ(y.back(), kGuard) << "only pointNum results";
            }
        }
    }
}

// One table of every refusal: a null array first, whatever the counts; then
// the count and the order (none, negative), then the derivative order (only
// 0 and 1). Nothing is written, not past the ends either.
TEST(PolyValVec, StatusesInTestOrderAndNothingWritten)
{
    const double X[4] = {0.0, 1.0, 2.0, 3.0};
    const double P[3] = {1.0, 2.0, 3.0};
    // The three flags say which arrays are passed; false means a null pointer goes in that
    // position.
    struct Case {
        bool x, p, out;
        int pointNum;
        int polyOrder;
        int derOrder;
        int status;
        const char *what;
    };
    // A vector rather than a plain array, because the loops below append further rows.
    std::vector<Case> cases = {
        {false, true, true, 2, 2, 0, 1, "null X"},
        {true, false, true, 2, 2, 0, 1, "null P"},
        {true, true, false, 2, 2, 0, 1, "null valY"},
        {false, true, true, 0, 0, 5, 1, "null tested first"},
        {true, true, true, 0, 2, 0, 2, "pointNum 0"},
        {true, true, true, -1, 2, 0, 2, "negative pointNum"},
        {true, true, true, 2, 0, 0, 2, "order 0"},
        {true, true, true, 2, 2, 2, 2, "derivative order 2"},
        {true, true, true, 2, 2, -1, 2, "derivative order -1"},
    };
    // INT_MAX is harmless with four-element arrays only because the null test comes before any
    // element is read. An implementation that read first would run off their ends.
    for (int n : {4, 0, INT_MIN, INT_MAX}) {
        cases.push_back({false, true, true, n, 2, 0, 1, "null X, any count"});
        cases.push_back({true, false, true, n, 2, 0, 1, "null P, any count"});
        cases.push_back({true, true, false, n, 2, 0, 1, "null valY, any count"});
    }
    // Each count serves twice, once as pointNum with a valid order and once as the order with a
    // valid pointNum, so each of the two tests is reached alone.
    for (int n : krevtest::kNonPositiveCounts) {
        cases.push_back({true, true, true, n, 2, 0, 2, "empty pointNum"});
        cases.push_back({true, true, true, 4, n, 0, 2, "empty order"});
    }
    for (int der : {2, -1, INT_MIN, INT_MAX}) {
        cases.push_back({true, true, true, 4, 2, der, 2, "derivative order neither 0 nor 1"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ": pointNum " << c.pointNum << ", order "
                                        << c.polyOrder << ", der " << c.derOrder);
        // Made afresh for each row, so a stray write is reported against the row that caused it.
        // Where the output pointer is null, y is not passed at all and the status is the real
        // check.
        Guarded<double> y(4);
        EXPECT_EQ(MATH_poly_val_vec(c.x ? X : nullptr, c.p ? P : nullptr, c.pointNum,
                                    c.polyOrder, c.derOrder, c.out ? y.data() : nullptr),
                  c.status);
        EXPECT_TRUE(y.untouched());
    }
}

// ---------------------------------------------------------------------------
// Fit

TEST(PolyFit, SquareSystemPassesThroughEveryPoint)
{
    // Three points on 1 + x + x^2, giving 1, 3 and 7. Order 2 has three coefficients, so there are
    // as many equations as unknowns and the fit has no residual to minimise.
    const double X[3] = {0.0, 1.0, 2.0};
    const double Y[3] = {1.0, 3.0, 7.0};
    double P[4] = {kGuard, kGuard, kGuard, kGuard};
    ASSERT_EQ(MATH_poly_fit(X, Y, 3, 2, P), 0);
    EXPECT_REL(P[0], 1.0, 4 * kEps);
    EXPECT_REL(P[1], 1.0, 4 * kEps);
    EXPECT_REL(P[2], 1.0, 4 * kEps);
    EXPECT_EQ(P[3], kGuard) << "only polyOrder + 1 coefficients";

    // Random abscissae and ordinates for every order up to 6: the polynomial
    // of order n - 1 reproduces the n points.
    std::uint32_t seed = 5;
    // Orders 1 to 6. An order of n - 1 is the highest accepted for n points; an order equal to n
    // is refused.
    for (int n = 2; n <= 7; ++n) {
        const auto x = krevtest::random_doubles(static_cast<std::size_t>(n), -1.0, 1.0, seed++);
        const auto y = krevtest::random_doubles(static_cast<std::size_t>(n), -1.0, 1.0, seed++);
        std::vector<double> p(static_cast<std::size_t>(n), kGuard);
        ASSERT_EQ(MATH_poly_fit(x.data(), y.data(), n, n - 1, p.data()), 0);
        // The abscissae lie within -1 to 1, so the sum of |p[k]| bounds every term of the
        // evaluation. Points that fall close together can give large coefficients that cancel to a
        // small ordinate, so the tolerance follows the coefficients and not y.
        double scale = 0.0;
        for (double pk : p) {
            scale += std::fabs(pk);
        }
        for (int i = 0; i < n; ++i) {
            EXPECT_LE(std::fabs(MATH_poly_val(x[static_cast<std::size_t>(i)], p.data(), n - 1, 0) -
                                y[static_cast<std::size_t>(i)]),
                      1e-12 * scale)
                << "n " << n << " point " << i;
        }
    }
}

TEST(PolyFit, LeastSquaresLines)
{
    const double X[4] = {0.0, 1.0, 2.0, 3.0};
    // The means are 1.5 and 1, Sxx is 5 and Sxy is 1.5 + 1.5 = 3. The slope is therefore 3 / 5 =
    // 0.6 and the intercept 1 - 0.6 * 1.5 = 0.1.
    const double Y[4] = {0.0, 1.0, 1.0, 2.0};
    double P[2] = {kGuard, kGuard};
    ASSERT_EQ(MATH_poly_fit(X, Y, 4, 1, P), 0);
    EXPECT_REL(P[0], 0.1, 16 * kEps);
    EXPECT_REL(P[1], 0.6, 16 * kEps);

    // Random clouds against the closed form b = Sxy / Sxx, a = ybar - b xbar
    // formed in long double about the means.
    for (int n : {3, 10, 100, 1000}) {
        const auto x = krevtest::random_doubles(static_cast<std::size_t>(n), 0.0, 10.0,
                                                static_cast<std::uint32_t>(n));
        auto y = krevtest::random_doubles(static_cast<std::size_t>(n), -0.5, 0.5,
                                          static_cast<std::uint32_t>(n + 1));
        for (int i = 0; i < n; ++i) {
            y[static_cast<std::size_t>(i)] += 3.0 - 0.7 * x[static_cast<std::size_t>(i)];
        }
        long double xbar = 0.0L;
        long double ybar = 0.0L;
        for (int i = 0; i < n; ++i) {
            xbar += x[static_cast<std::size_t>(i)];
            ybar += y[static_cast<std::size_t>(i)];
        }
        xbar /= n;
        ybar /= n;
        long double sxx = 0.0L;
        long double sxy = 0.0L;
        // Needs the finished means, hence the second pass. Subtracting them first keeps the sums
        // small and avoids the cancellation that raw sums of x * x and x * y would suffer.
        for (int i = 0; i < n; ++i) {
            const long double dx = x[static_cast<std::size_t>(i)] - xbar;
            sxx += dx * dx;
            sxy += dx * (y[static_cast<std::size_t>(i)] - ybar);
        }
        const long double b = sxy / sxx;
        const long double a = ybar - b * xbar;
        double p[2] = {kGuard, kGuard};
        ASSERT_EQ(MATH_poly_fit(x.data(), y.data(), n, 1, p), 0);
        // Much looser than the 16 kEps above, since up to 1000 points are summed in double and
        // forming normal equations magnifies rounding.
        EXPECT_REL(p[0], static_cast<double>(a), 1e-12) << "n " << n;
        EXPECT_REL(p[1], static_cast<double>(b), 1e-12) << "n " << n;
    }
}

TEST(PolyFit, ExactQuadraticRecoveredByLeastSquares)
{
    // Points on 2 - 3x + 0.5x^2 over more points than coefficients: the
    // least-squares quadratic is that polynomial.
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 0; i < 25; ++i) {
        // Abscissae from -2 to 4 in steps of a quarter. They and the ordinates are exact in
        // binary, so the points lie on the quadratic without rounding and whatever error remains
        // comes from the fit.
        const double xi = -2.0 + 0.25 * i;
        x.push_back(xi);
        y.push_back(2.0 - 3.0 * xi + 0.5 * xi * xi);
    }
    // Left uninitialised on purpose of the order of checks: the ASSERT on the status ends the test
    // before a failed fit's p could be read.
    double p[3];
    ASSERT_EQ(MATH_poly_fit(x.data(), y.data(), 25, 2, p), 0);
    EXPECT_REL(p[0], 2.0, 1e-13);
    EXPECT_REL(p[1], -3.0, 1e-13);
    EXPECT_REL(p[2], 0.5, 1e-13);
}

TEST(PolyFit, RefusalsLeavePUntouchedAndAllocateNothing)
{
    const double X[4] = {0, 1, 2, 3};
    const double Y[4] = {0, 1, 1, 2};
    struct Case {
        const double *x;
        const double *y;
        bool out;
        int pointNum;
        int polyOrder;
        // An order must be from 1 to pointNum - 1 to get past status 2. The rows with status 3 do
        // so and fail on size alone: 2^30 points by two coefficients is 2^31 elements, one more
        // than INT_MAX.
        int status;
        const char *what;
    } cases[] = {
        {nullptr, Y, true, 4, 1, 1, "null X0"},
        {X, nullptr, true, 4, 1, 1, "null Y0"},
        {X, Y, false, 4, 1, 1, "null P"},
        {nullptr, Y, true, 0, 9, 1, "null tested first"},
        {X, Y, true, 0, 1, 2, "pointNum 0"},
        {X, Y, true, -4, 1, 2, "negative pointNum"},
        {X, Y, true, 4, 0, 2, "order 0"},
        {X, Y, true, 4, -1, 2, "negative order"},
        {X, Y, true, 4, 4, 2, "order equal to pointNum"},
        {X, Y, true, 4, 9, 2, "order above pointNum"},
        {X, Y, true, 4, INT_MAX, 2, "INT_MAX order (its + 1 would overflow)"},
        // Products beyond INT_MAX elements: the matrix cannot be made. The
        // arrays are never read, so the short ones suffice here.
        {X, Y, true, 70000, 40000, 3, "70000 x 40001 elements"},
        {X, Y, true, INT_MAX, INT_MAX - 1, 3, "INT_MAX x INT_MAX elements"},
        {X, Y, true, 1073741824, 1, 3, "2^30 x 2 elements"},
    };
    for (const Case &c : cases) {
        double P[5] = {kGuard, kGuard, kGuard, kGuard, kGuard};
        // Opened inside the loop, so that the allocation count checked at the end of the pass
        // belongs to this row's call.
        krevtest::AllocScope scope;
        EXPECT_EQ(MATH_poly_fit(c.x, c.y, c.pointNum, c.polyOrder, c.out ? P : nullptr), c.status)
            << c.what;
        for (double v : P) {
            EXPECT_EQ(v, kGuard) << c.what;
        }
        EXPECT_EQ(krevtest::alloc_calls(), 0) << c.what;
    }
}

TEST(PolyFit, AllocationFailuresReturn3WithPUntouched)
{
    // A square system (design matrix, interchange record, LU scale vector) and
    // an overdetermined one (with the two normal-equation matrices).
    struct Case {
        std::vector<double> x;
        std::vector<double> y;
        int order;
        // Expected coefficients, constant term first. Its length also sizes P, so it must be order
        // + 1.
        std::vector<double> want;
    } cases[] = {
        {{0, 1, 2}, {1, 3, 7}, 2, {1, 1, 1}},
        {{0, 1, 2, 3}, {0, 1, 1, 2}, 1, {0.1, 0.6}},
    };
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.x.size());
        // The callback sees k = 0 for the run in which nothing fails, then k = 1, 2 and so on for
        // the calloc made to fail. The value returned is the number of allocations covered.
        const long calls = krevtest::for_each_alloc_failure([&](long k) {
            std::vector<double> P(c.want.size(), kGuard);
            const int status = MATH_poly_fit(c.x.data(), c.y.data(), n, c.order, P.data());
            if (k == 0) {
                EXPECT_EQ(status, 0);
                for (std::size_t j = 0; j < P.size(); ++j) {
                    EXPECT_REL(P[j], c.want[j], 16 * kEps);
                }
            } else {
                EXPECT_EQ(status, 3) << "n " << n << ", failing calloc " << k;
                EXPECT_EQ(P, std::vector<double>(c.want.size(), kGuard)) << "failing calloc " << k;
            }
            // Whatever was obtained before the failing request must have been released. P itself
            // is still alive here, so the count does not include the vector's storage.
            EXPECT_EQ(krevtest::alloc_live(), 0) << "failing calloc " << k;
        });
        // Three allocations for the square system and five with the normal-equation matrices. The
        // lower bound keeps the sweep from passing without having failed anything, yet leaves room
        // for further work arrays.
        EXPECT_GE(calls, n == 3 ? 3 : 5) << "n " << n;
    }
}

// ---------------------------------------------------------------------------
// Interpolation

TEST(PolyInterp, ValueAndDerivativeOfTheFittedPolynomial)
{
    const double X[4] = {0.0, 1.0, 2.0, 3.0};
    const double Y[4] = {0.0, 1.0, 1.0, 2.0}; // least-squares line 0.1 + 0.6x
    EXPECT_REL(MATH_poly_interp_val(X, Y, 4, 1, 0, 1.5), 1.0, 16 * kEps);
    EXPECT_REL(MATH_poly_interp_val(X, Y, 4, 1, 0, 10.0), 6.1, 16 * kEps) << "extrapolates";
    EXPECT_REL(MATH_poly_interp_val(X, Y, 4, 1, 1, -7.0), 0.6, 16 * kEps);

    const double Xs[3] = {0.0, 1.0, 2.0};
    const double Ys[3] = {1.0, 3.0, 7.0}; // 1 + x + x^2
    // Neither sorted nor confined to the source range 0 to 2. Results come back in the order of
    // this array, as -1 gives 1 - 1 + 1 = 1 and 3 gives 1 + 3 + 9 = 13.
    const double at[5] = {-1.0, 0.5, 2.0, 3.0, 0.0};
    double v[6] = {kGuard, kGuard, kGuard, kGuard, kGuard, kGuard};
    ASSERT_EQ(MATH_poly_interp_val_vec(Xs, Ys, 3, 2, 0, 5, at, v), 0);
    const double want[5] = {1.0, 1.75, 7.0, 13.0, 1.0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_REL(v[i], want[i], 32 * kEps) << i;
    }
    EXPECT_EQ(v[5], kGuard);
    // Reuses v, which still holds the values from the first call. Slopes such as -1 against the
    // earlier 1 would expose a call that reported 0 without writing.
    ASSERT_EQ(MATH_poly_interp_val_vec(Xs, Ys, 3, 2, 1, 5, at, v), 0);
    const double slope[5] = {-1.0, 2.0, 5.0, 7.0, 1.0}; // 1 + 2x
    for (int i = 0; i < 5; ++i) {
        EXPECT_REL(v[i], slope[i], 32 * kEps) << i;
        // Both forms must fit and evaluate with the same rounding, here too compared by bits.
        EXPECT_SAME_BITS(v[i], MATH_poly_interp_val(Xs, Ys, 3, 2, 1, at[i])) << i;
    }
}

TEST(PolyInterp, RefusalsOfTheSingleForm)
{
    const double X[3] = {0.0, 1.0, 2.0};
    const double Y[3] = {1.0, 3.0, 7.0};
    struct Case {
        const double *x;
        const double *y;
        int pointNum;
        // With three points only orders 1 and 2 are accepted. One point allows no order at all,
        // since a line already needs two coefficients.
        int order;
        int der;
        double value;
        const char *what;
    } cases[] = {
        {nullptr, Y, 3, 1, 0, 1.0, "null sourceIndex"},
        {X, nullptr, 3, 1, 0, 1.0, "null sourceData"},
        {nullptr, nullptr, 0, 0, 9, 1.0, "null tested first"},
        {X, Y, 0, 1, 0, 2.0, "no source points"},
        {X, Y, 3, 0, 0, 2.0, "order 0"},
        {X, Y, 3, 3, 0, 2.0, "order equal to the point count"},
        {X, Y, 1, 1, 0, 2.0, "a line through one point"},
        {X, Y, 3, 1, 2, 2.0, "derivative order 2"},
    };
    for (const Case &c : cases) {
        krevtest::AllocScope scope;
        EXPECT_SAME_BITS(MATH_poly_interp_val(c.x, c.y, c.pointNum, c.order, c.der, 0.5), c.value)
            << c.what;
        // A bad derivative order matters only at evaluation, after the fit, yet it too must be
        // refused before any memory is requested.
        EXPECT_EQ(krevtest::alloc_calls(), 0) << c.what;
    }
}

TEST(PolyInterp, RefusalsOfTheVectorFormLeaveTheOutputUntouched)
{
    const double X[3] = {0.0, 1.0, 2.0};
    const double Y[3] = {1.0, 3.0, 7.0};
    const double at[2] = {0.5, 1.5};
    struct Case {
        const double *x;
        const double *y;
        int pointNum;
        int order;
        int der;
        // Count of abscissae to evaluate at, independent of pointNum. It must be positive even
        // when every array is valid.
        int interpNum;
        const double *interpIndex;
        bool out;
        int status;
        const char *what;
    } cases[] = {
        {nullptr, Y, 3, 1, 0, 2, at, true, 1, "null sourceIndex"},
        {X, nullptr, 3, 1, 0, 2, at, true, 1, "null sourceData"},
        {X, Y, 3, 1, 0, 2, nullptr, true, 1, "null interpIndex"},
        {X, Y, 3, 1, 0, 2, at, false, 1, "null interpVal"},
        {X, Y, 0, 1, 0, 2, at, true, 2, "no source points"},
        {X, Y, 3, 0, 0, 2, at, true, 2, "order 0"},
        {X, Y, 3, 1, 0, 0, at, true, 2, "interpPointNum 0 with every array valid"},
        {X, Y, 3, 1, 0, -2, at, true, 2, "negative interpPointNum"},
        {X, Y, 3, 3, 0, 2, at, true, 2, "order equal to the point count"},
        {X, Y, 3, 1, -1, 2, at, true, 2, "derivative order -1"},
    };
    for (const Case &c : cases) {
        double v[2] = {kGuard, kGuard};
        krevtest::AllocScope scope;
        EXPECT_EQ(MATH_poly_interp_val_vec(c.x, c.y, c.pointNum, c.order, c.der, c.interpNum,
                                           c.interpIndex, c.out ? v : nullptr),
                  c.status)
            << c.what;
        EXPECT_EQ(v[0], kGuard) << c.what;
        EXPECT_EQ(v[1], kGuard) << c.what;
        // The evaluation arguments, interpNum and der, have to be tested ahead of the fit, or
        // these rows would allocate and do the fitting work before being refused.
        EXPECT_EQ(krevtest::alloc_calls(), 0) << c.what;
    }
}

TEST(PolyInterp, AllocationFailuresGive3AndWriteNothing)
{
    const double X[4] = {0.0, 1.0, 2.0, 3.0};
    const double Y[4] = {0.0, 1.0, 1.0, 2.0};
    const double at[3] = {0.0, 1.5, 3.0};
    const long single = krevtest::for_each_alloc_failure([&](long k) {
        const double v = MATH_poly_interp_val(X, Y, 4, 1, 0, 1.5);
        if (k == 0) {
            EXPECT_REL(v, 1.0, 16 * kEps);
        } else {
            // The single form hands status 3 back as the value 3.0. The line gives 1.0 at this
            // abscissa, so the two outcomes can't be confused here.
            EXPECT_SAME_BITS(v, 3.0) << "failing calloc " << k;
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "failing calloc " << k;
    });
    const long vec = krevtest::for_each_alloc_failure([&](long k) {
        double v[3] = {kGuard, kGuard, kGuard};
        const int status = MATH_poly_interp_val_vec(X, Y, 4, 1, 0, 3, at, v);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_REL(v[0], 0.1, 16 * kEps);
            EXPECT_REL(v[1], 1.0, 16 * kEps);
            // 0.1 + 0.6 * 3 = 1.9, the last of the three points on the fitted line.
            EXPECT_REL(v[2], 1.9, 16 * kEps);
        } else {
            EXPECT_EQ(status, 3) << "failing calloc " << k;
            // No partial output: a failure at any allocation leaves all three elements as they
            // were, so the caller never has to sort results from leftovers.
            EXPECT_EQ(v[0], kGuard) << "failing calloc " << k;
            EXPECT_EQ(v[1], kGuard) << "failing calloc " << k;
            EXPECT_EQ(v[2], kGuard) << "failing calloc " << k;
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "failing calloc " << k;
    });
    // The five allocations of an overdetermined fit plus one block for the coefficients.
    EXPECT_GE(single, 6) << "coefficients, design matrix and the solver's arrays";
    // Equal counts, although the vector form evaluates three abscissae, mean that it fits once for
    // all of them. A fit or a buffer per abscissa would raise vec above single.
    EXPECT_EQ(vec, single);
}

} // namespace
