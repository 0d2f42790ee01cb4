// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the RF common layer (Orvik_common_*, its buffer adapters
 * aside, which test_bad_input_buffer covers): the complex, matrix and solver
 * wrappers, the shift, the cosine and circle fits, the index-axis fits and
 * the derivative. Null arrays in each position, counts 0, -1, INT_MIN, counts
 * whose work arrays no block can hold, and non-finite points and settings.
 */
#include "Orvik_required_interface.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <cmath>
#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kGuard;
using krevtest::kInf;
using krevtest::kNaN;
using krevtest::kNonPositiveCounts;

constexpr double kPi = 3.141592653589793;

TEST(BadInputRfCommon, DirectIQRoutinesDoNothingForEmptyCounts)
{
    // They test no argument; a count below 1 is nothing to do, so not even a
    // null array is touched.
    for (int n : kNonPositiveCounts) {
        EXPECT_EQ(Orvik_common_complex_sub_scale(nullptr, nullptr, nullptr, nullptr, kNaN, n), 0);
        EXPECT_EQ(Orvik_common_complex_abs_vector_float(nullptr, nullptr, nullptr, n), 0);
        EXPECT_EQ(Orvik_common_complex_abs_vector_long(nullptr, nullptr, nullptr, n), 0);
    }
    // Extreme values: the integers are converted before they are squared.
    int32_t li[3] = {INT32_MIN, INT32_MAX, INT32_MIN};
    int32_t lq[3] = {INT32_MIN, INT32_MAX, 0};
    Guarded<double> a(3);
    EXPECT_EQ(Orvik_common_complex_abs_vector_long(li, lq, a.data(), 3), 0);
    EXPECT_EQ(a[0], std::sqrt(2.0 * 2147483648.0 * 2147483648.0));
    EXPECT_EQ(a[2], 2147483648.0);
    EXPECT_TRUE(a.guards_intact());
    double di[3] = {kNaN, kInf, 1e200};
    double dq[3] = {1.0, kNaN, 1e200};
    Guarded<double> b(3);
    EXPECT_EQ(Orvik_common_complex_abs_vector_float(di, dq, b.data(), 3), 0);
    EXPECT_TRUE(std::isnan(b[0]));
    EXPECT_TRUE(std::isnan(b[1])) << "sqrt(inf + NaN)";
    EXPECT_EQ(b[2], kInf) << "the sum of squares overflows, as the formula has it";
    EXPECT_TRUE(b.guards_intact());
    EXPECT_TRUE(std::isnan(Orvik_common_complex_angle(kNaN, 0.0)));
    EXPECT_EQ(Orvik_common_complex_angle(-kInf, 0.0), -kPi);
    EXPECT_EQ(Orvik_common_complex_abs(-kInf, 0.0), kInf);
}

// The six arrays of a two-array wrapper (I1, Q1, I2, Q2, I3, Q3), each
// guarded; hole k (0..5) replaces array k by null.
struct SixArrays {
    std::vector<Guarded<double>> a;
    SixArrays()
    {
        for (int k = 0; k < 6; ++k) {
            a.emplace_back(4, 1.0 + k);
        }
    }
    double *p(int k, int hole) { return k == hole ? nullptr : a[static_cast<std::size_t>(k)].data(); }
    bool outputs_unchanged() const
    {
        for (std::size_t k = 4; k < 6; ++k) {
            for (std::size_t i = 0; i < 4; ++i) {
                if (!(a[k][i] == 1.0 + static_cast<double>(k))) {
                    return false;
                }
            }
            if (!a[k].guards_intact()) {
                return false;
            }
        }
        return true;
    }
};

TEST(BadInputRfCommon, ComplexWrappersFirstFailureWins)
{
    using Binary = int (*)(double *, double *, double *, double *, double *, double *, int);
    const struct {
        const char *name;
        Binary f;
    } binaries[] = {{"add", Orvik_common_complex_add}, {"div", Orvik_common_complex_div}};
    for (const auto &b : binaries) {
        for (int hole = -1; hole < 6; ++hole) {
            for (int n : {4, 0, -1, INT_MIN}) {
                if (hole == -1 && n == 4) {
                    continue; // the valid call
                }
                SCOPED_TRACE(testing::Message() << b.name << ", hole " << hole << ", n " << n);
                SixArrays s;
                // c1 is built first: a null among its arrays gives 1 before the
                // count; with c1 whole, the count gives 2.
                const int expected = (hole == 0 || hole == 1) ? 1 : (n <= 0 ? 2 : 1);
                EXPECT_EQ(b.f(s.p(0, hole), s.p(1, hole), s.p(2, hole), s.p(3, hole), s.p(4, hole),
                              s.p(5, hole), n),
                          expected);
                EXPECT_TRUE(s.outputs_unchanged());
            }
        }
    }
    using Constant = int (*)(double *, double *, double, double, double *, double *, int);
    const struct {
        const char *name;
        Constant f;
    } constants[] = {{"mul_const", Orvik_common_complex_mul_const},
                     {"div_const", Orvik_common_complex_div_const}};
    for (const auto &c : constants) {
        for (int hole : {-1, 0, 1, 4, 5}) {
            for (int n : {4, 0, INT_MIN}) {
                if (hole == -1 && n == 4) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << c.name << ", hole " << hole << ", n " << n);
                SixArrays s;
                const int expected = (hole == 0 || hole == 1) ? 1 : (n <= 0 ? 2 : 1);
                EXPECT_EQ(c.f(s.p(0, hole), s.p(1, hole), 2.0, 0.5, s.p(4, hole), s.p(5, hole), n),
                          expected);
                EXPECT_TRUE(s.outputs_unchanged());
            }
        }
        // Non-finite constants: every output point is what the point formula
        // gives, no fault, nothing beyond the points written.
        for (double v : {kNaN, kInf, 0.0}) {
            SixArrays s;
            EXPECT_EQ(c.f(s.p(0, -1), s.p(1, -1), v, v, s.p(4, -1), s.p(5, -1), 4), 0);
            EXPECT_TRUE(s.a[4].guards_intact());
            EXPECT_TRUE(s.a[5].guards_intact());
        }
    }
}

TEST(BadInputRfCommon, PolarAndOrthogonalWrappers)
{
    for (int n : {4, 0, INT_MIN}) {
        Guarded<double> i(4, 3.0);
        Guarded<double> q(4, 4.0);
        EXPECT_EQ(Orvik_common_complex_polar(nullptr, q.data(), n), 1);
        EXPECT_EQ(Orvik_common_complex_polar(i.data(), nullptr, n), 1);
        EXPECT_EQ(Orvik_common_complex_orthogonal(nullptr, q.data(), n), 1);
        EXPECT_EQ(Orvik_common_complex_orthogonal(i.data(), nullptr, n), 1);
        EXPECT_EQ(i[0], 3.0);
        EXPECT_EQ(q[0], 4.0);
    }
    for (int n : kNonPositiveCounts) {
        Guarded<double> i(4, 3.0);
        Guarded<double> q(4, 4.0);
        Guarded<double> a(4);
        Guarded<double> p(4);
        EXPECT_EQ(Orvik_common_complex_polar(i.data(), q.data(), n), 2);
        EXPECT_EQ(Orvik_common_complex_orthogonal(i.data(), q.data(), n), 2);
        EXPECT_EQ(Orvik_common_complex_polar_d(i.data(), q.data(), a.data(), p.data(), n), 2);
        EXPECT_EQ(i[0], 3.0);
        EXPECT_TRUE(a.untouched());
        EXPECT_TRUE(p.untouched());
    }
    // polar_d: a null output array gives 1, after the copy into the other.
    Guarded<double> i(4, 3.0);
    Guarded<double> q(4, 4.0);
    Guarded<double> a(4);
    EXPECT_EQ(Orvik_common_complex_polar_d(i.data(), q.data(), a.data(), nullptr, 4), 1);
    EXPECT_EQ(a[0], 3.0) << "the copy is made all the same";
    EXPECT_TRUE(a.guards_intact());
    // A null source: the copy writes nothing and what buf_A and buf_P hold
    // is converted.
    Guarded<double> a2(4, 0.0);
    Guarded<double> p2(4, 2.0);
    EXPECT_EQ(Orvik_common_complex_polar_d(nullptr, q.data(), a2.data(), p2.data(), 4), 0);
    EXPECT_EQ(a2[0], 4.0) << "|(0, 4)|";
    EXPECT_EQ(p2[0], 1.570796326794897);
}

TEST(BadInputRfCommon, MatrixWrappersLeaveTheRecordEmpty)
{
    krevtest::AllocScope scope;
    EXPECT_EQ(Orvik_common_matrix_create(nullptr, 2, 2), 1);
    EXPECT_EQ(Orvik_common_matrix_create_ext(nullptr, 2, 2, nullptr), 1);
    EXPECT_EQ(Orvik_common_matrix_delete(nullptr), 1);
    double ext[4] = {1, 2, 3, 4};
    struct Case {
        int rows, cols, status;
    } cases[] = {{0, 2, 2}, {2, -1, 2}, {INT_MIN, INT_MIN, 2}, {46341, 46341, 3},
                 {INT_MAX, INT_MAX, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        ORVIK_DATA_MATRIX m{5, 5, MAJOR_COL, ext};
        EXPECT_EQ(Orvik_common_matrix_create(&m, c.rows, c.cols), c.status);
        EXPECT_EQ(m.rowNum, 0);
        EXPECT_EQ(m.colNum, 0);
        EXPECT_EQ(m.data, nullptr);
        EXPECT_EQ(Orvik_common_matrix_delete(&m), 2) << "an empty record: no harm";
        if (c.status == 2) {
            ORVIK_DATA_MATRIX e{5, 5, MAJOR_COL, ext};
            EXPECT_EQ(Orvik_common_matrix_create_ext(&e, c.rows, c.cols, ext), 2);
            EXPECT_EQ(e.data, nullptr) << "emptied first";
        }
    }
    ORVIK_DATA_MATRIX e{5, 5, MAJOR_COL, ext};
    EXPECT_EQ(Orvik_common_matrix_create_ext(&e, 2, 2, nullptr), 1);
    EXPECT_EQ(e.rowNum, 0);
    EXPECT_EQ(ext[0], 1.0);
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

TEST(BadInputRfCommon, ShiftAndSolverWrappers)
{
    krevtest::AllocScope scope;
    EXPECT_EQ(Orvik_common_buffer_shift(nullptr, 4, 1), 1);
    for (int n : kNonPositiveCounts) {
        Guarded<double> d(4, 1.0);
        EXPECT_EQ(Orvik_common_buffer_shift(d.data(), n, 1), 2);
        EXPECT_EQ(d[0], 1.0);
    }
    Guarded<double> d(4, 1.0);
    EXPECT_EQ(Orvik_common_buffer_shift(d.data(), 4, INT_MIN), 0);
    EXPECT_EQ(d[3], 0.0);
    Guarded<double> x(2);
    const double b[2] = {1, 2};
    EXPECT_EQ(Orvik_common_linear_fit(nullptr, const_cast<double *>(b), x.data()), 0);
    ORVIK_DATA_MATRIX none{2, 2, MAJOR_COL, nullptr};
    EXPECT_EQ(Orvik_common_linear_fit(&none, const_cast<double *>(b), x.data()), 0);
    EXPECT_TRUE(x.untouched());
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

// The refusals of the cosine fit are one table, in test_rf_fits.cpp
// (OrvikFitCos.RefusalsAndNullOutputs).
TEST(BadInputRfCommon, CosineFitOfDegenerateScans)
{
    krevtest::AllocScope scope;
    const double pha[4] = {0, 90, 180, 270};
    const double val[4] = {1, 2, 3, 4};
    // Scans that leave the system singular or non-finite: 0, no fault.
    for (double v : {kNaN, kInf, -kInf, 0.0}) {
        double p[4] = {v, v, 30.0, v};
        double o[3] = {kGuard, kGuard, kGuard};
        EXPECT_EQ(Orvik_common_fitCos(p, const_cast<double *>(val), 4, &o[0], &o[1], &o[2]), 0);
        EXPECT_EQ(Orvik_common_fitCos(const_cast<double *>(pha), p, 4, &o[0], &o[1], &o[2]), 0);
        EXPECT_EQ(Orvik_common_fitCos(p, const_cast<double *>(val), 1, nullptr, nullptr, nullptr), 0);
    }
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(BadInputRfCommon, CircleFitsWithoutPointsOrWithDegenerateOnes)
{
    krevtest::AllocScope scope;
    for (int n : kNonPositiveCounts) {
        double r[3] = {kGuard, kGuard, kGuard};
        // No point: nothing is made and nothing read, not even a null array.
        EXPECT_EQ(Orvik_common_fit_circle(nullptr, nullptr, n, r), 1);
        EXPECT_EQ(Orvik_common_fit_circle_opt(nullptr, nullptr, n, r, 3.0, 3.0, 1.1, 5), 1);
        EXPECT_EQ(r[0], kGuard);
        EXPECT_EQ(r[2], kGuard);
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);

    // Nine points: eight on the circle of centre (1, 2), radius 3, and (7, 2).
    std::vector<double> x;
    std::vector<double> y;
    for (int k = 0; k < 8; ++k) {
        x.push_back(1.0 + 3.0 * std::cos(45.0 * k * kPi / 180.0));
        y.push_back(2.0 + 3.0 * std::sin(45.0 * k * kPi / 180.0));
    }
    x.push_back(7.0);
    y.push_back(2.0);
    struct Setting {
        double xerr, yerr, aerr;
        int maxIteration;
        bool written; // a fit is made
    } settings[] = {
        {3.0, 3.0, 1.1, 0, false}, {3.0, 3.0, 1.1, -1, false}, {3.0, 3.0, 1.1, INT_MIN, false},
        {3.0, 3.0, 1.1, INT_MAX, true},   // the passes end when nothing is rejected
        {-kInf, 3.0, 1.1, 5, false},      // every point rejected by spread: no fit
        {kNaN, kNaN, kNaN, 5, true},      // no comparison with NaN rejects
        {kInf, kInf, kInf, 5, true},
        {3.0, 3.0, -kInf, INT_MAX, true}, // every point rejected after the first fit
        {0.0, 0.0, 1.1, 5, false},        // spread 0: no point equals both means
    };
    for (const Setting &s : settings) {
        SCOPED_TRACE(testing::Message() << s.xerr << ", " << s.yerr << ", " << s.aerr << ", "
                                        << s.maxIteration);
        double r[3] = {kGuard, kGuard, kGuard};
        EXPECT_EQ(Orvik_common_fit_circle_opt(x.data(), y.data(), 9, r, s.xerr, s.yerr, s.aerr,
                                              s.maxIteration),
                  0);
        EXPECT_EQ(r[0] != kGuard, s.written);
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }

    // Points that make no circle: collinear, coincident, non-finite.
    const std::vector<std::vector<double>> degenerate = {
        {0, 1, 2, 3}, {5, 5, 5, 5}, {kNaN, 1, 2, 3}, {kInf, 1, 2, 3}};
    for (const auto &d : degenerate) {
        double r[3] = {kGuard, kGuard, kGuard};
        EXPECT_EQ(Orvik_common_fit_circle(const_cast<double *>(d.data()),
                                          const_cast<double *>(d.data()), 4, r), 0);
        EXPECT_EQ(Orvik_common_fit_circle_opt(const_cast<double *>(d.data()),
                                              const_cast<double *>(d.data()), 4, r, 3.0, 3.0,
                                              1.1, 5), 0);
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
}

TEST(BadInputRfCommon, IndexAxisFitRefusals)
{
    krevtest::AllocScope scope;
    const double data[5] = {1, 3, 5, 7, 9};
    // No axis for no sample: 1, coef unchanged, nothing made.
    for (int n : {0, -1, -3, INT_MIN}) {
        Guarded<double> coef(2);
        EXPECT_EQ(Orvik_common_poly_fit(data, n, 1, coef.data()), 1) << n;
        EXPECT_EQ(Orvik_common_poly_fit(nullptr, n, 1, nullptr), 1) << n;
        EXPECT_TRUE(coef.untouched());
        EXPECT_EQ(Orvik_common_linear_interp(data, n, 1.0), 1.0) << n;
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
    // The axis made, the fit refusing: 0, coef unchanged.
    for (int order : {0, -1, INT_MIN, 5, 6, INT_MAX}) {
        Guarded<double> coef(2);
        EXPECT_EQ(Orvik_common_poly_fit(data, 5, order, coef.data()), 0) << order;
        EXPECT_TRUE(coef.untouched());
    }
    Guarded<double> coef(2);
    EXPECT_EQ(Orvik_common_poly_fit(nullptr, 5, 1, coef.data()), 0);
    EXPECT_EQ(Orvik_common_poly_fit(data, 5, 1, nullptr), 0);
    EXPECT_TRUE(coef.untouched());
    EXPECT_EQ(Orvik_common_linear_interp(nullptr, 5, 1.0), 1.0);
    EXPECT_EQ(Orvik_common_linear_interp(data, 1, 1.0), 2.0);
    EXPECT_EQ(krevtest::alloc_live(), 0);

    // An order whose design matrix no block can hold: 1 as for an array that
    // cannot be made, coef unchanged.
    std::vector<double> many(46341, 1.0);
    Guarded<double> big(46341);
    EXPECT_EQ(Orvik_common_poly_fit(many.data(), 46341, 46340, big.data()), 1);
    EXPECT_TRUE(big.untouched());
    EXPECT_EQ(krevtest::alloc_live(), 0);

    // Non-finite abscissae of the line: the value IEEE arithmetic gives.
    EXPECT_TRUE(std::isnan(Orvik_common_linear_interp(data, 5, kNaN)));
    EXPECT_EQ(Orvik_common_linear_interp(data, 5, kInf), kInf);
    EXPECT_EQ(Orvik_common_linear_interp(data, 5, -kInf), -kInf);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

// The refusals of the derivative are one table with their statuses, in
// test_rf_fits.cpp (OrvikMeaDerivative.StatusesInTestOrder).
TEST(BadInputRfCommon, DerivativeOverAnInfiniteIntervalIsAZeroSlope)
{
    // An infinite interval divides every tap to zero: a zero slope.
    std::vector<double> in(64);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = 2.0 * static_cast<double>(i);
    }
    Guarded<double> der(64);
    EXPECT_EQ(Orvik_common_mea_derivative(in.data(), der.data(), kInf, 64), 0);
    EXPECT_EQ(std::fabs(der[15]), 0.0);
    EXPECT_EQ(der[14], kGuard);
    EXPECT_TRUE(der.guards_intact());
}

} // namespace
