// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the KREV_ fits (KREV_fit_circle_hyper, KREV_fit_circle_geometric,
 * KREV_poly_fit_stable, KREV_calibIQMod_quality): null pointers in each
 * position, counts of 0, -1, INT_MIN, INT_MAX and just below the minimum,
 * iteration limits and tolerances out of range, work arrays no count can
 * hold, and NaN and infinities in every input position.
 */
#include "KREV_fitting.h"
#include "MATH_polynomial.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kInf;
using krevtest::kNaN;

constexpr double kPi = 3.141592653589793;

// Eight points of the circle of centre (1, 2) and radius 3.
struct Cloud {
    std::vector<double> x, y;
    Cloud()
    {
        for (int i = 0; i < 8; ++i) {
            x.push_back(1.0 + 3.0 * std::cos(2.0 * kPi * i / 8));
            y.push_back(2.0 + 3.0 * std::sin(2.0 * kPi * i / 8));
        }
    }
};

// The outputs of the geometric fit, each guarded.
struct GeoOut {
    Guarded<double> result{3};
    Guarded<double> cov{9};
    Guarded<int> it{1};
    bool untouched() const { return result.untouched() && cov.untouched() && it.untouched(); }
};

int geometric(const double *x, const double *y, int n, GeoOut &o, int maxIteration = 20,
              double tolerance = 1e-12, bool nullResult = false)
{
    return KREV_fit_circle_geometric(x, y, n, nullResult ? nullptr : o.result.data(),
                                     maxIteration, tolerance, o.cov.data(), o.it.data());
}

TEST(BadInputKrevFitCircle, NullPointersFirst)
{
    krevtest::AllocScope scope;
    Cloud c;
    for (int hole = 0; hole < 3; ++hole) {
        for (int n : {8, 2, 0, INT_MIN, INT_MAX}) {
            SCOPED_TRACE(testing::Message() << "hole " << hole << ", pointNum " << n);
            const double *x = hole == 0 ? nullptr : c.x.data();
            const double *y = hole == 1 ? nullptr : c.y.data();
            Guarded<double> result(3);
            EXPECT_EQ(KREV_fit_circle_hyper(x, y, n, hole == 2 ? nullptr : result.data()), 1);
            EXPECT_TRUE(result.untouched());
            GeoOut o;
            // Every later setting bad too: the null pointer decides.
            EXPECT_EQ(geometric(x, y, n, o, 0, kNaN, hole == 2), 1);
            EXPECT_TRUE(o.untouched());
        }
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

TEST(BadInputKrevFitCircle, CountsLimitsAndTolerances)
{
    krevtest::AllocScope scope;
    Cloud c;
    for (int n : {2, 1, 0, -1, INT_MIN}) {
        SCOPED_TRACE(testing::Message() << "pointNum " << n);
        Guarded<double> result(3);
        EXPECT_EQ(KREV_fit_circle_hyper(c.x.data(), c.y.data(), n, result.data()), 2);
        EXPECT_TRUE(result.untouched());
        GeoOut o;
        EXPECT_EQ(geometric(c.x.data(), c.y.data(), n, o), 2);
        EXPECT_TRUE(o.untouched());
    }
    for (int maxIteration : {0, -1, INT_MIN}) {
        GeoOut o;
        EXPECT_EQ(geometric(c.x.data(), c.y.data(), 8, o, maxIteration), 2) << maxIteration;
        EXPECT_TRUE(o.untouched());
    }
    for (double tolerance : {-1e-12, -kInf, kInf, kNaN, -1e300}) {
        GeoOut o;
        EXPECT_EQ(geometric(c.x.data(), c.y.data(), 8, o, 20, tolerance), 2) << tolerance;
        EXPECT_TRUE(o.untouched());
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
    // Accepted at the edges: maxIteration INT_MAX, tolerance -0 (zero) and
    // a huge finite tolerance (converged at the first step test).
    for (double tolerance : {-0.0, 0.0, 1e300}) {
        GeoOut o;
        EXPECT_EQ(geometric(c.x.data(), c.y.data(), 8, o, INT_MAX, tolerance), 0) << tolerance;
        EXPECT_TRUE(o.result.guards_intact() && o.cov.guards_intact() && o.it.guards_intact());
        EXPECT_NEAR(o.result[2], 3.0, 1e-14);
        EXPECT_GE(o.it[0], 1);
    }
}

TEST(BadInputKrevFitCircle, NonFinitePointsGiveNoCircle)
{
    krevtest::AllocScope scope;
    for (double v : krevtest::kNonFinite) {
        for (int where = 0; where < 16; ++where) {
            SCOPED_TRACE(testing::Message() << v << " at " << where);
            Cloud c;
            (where < 8 ? c.x : c.y)[where % 8] = v;
            Guarded<double> result(3);
            EXPECT_EQ(KREV_fit_circle_hyper(c.x.data(), c.y.data(), 8, result.data()), 3);
            EXPECT_TRUE(result.untouched());
            GeoOut o;
            EXPECT_EQ(geometric(c.x.data(), c.y.data(), 8, o), 3);
            EXPECT_TRUE(o.untouched());
        }
    }
    // Finite values whose moments overflow.
    Cloud c;
    for (double &v : c.x) {
        v *= 1e160;
    }
    Guarded<double> result(3);
    EXPECT_EQ(KREV_fit_circle_hyper(c.x.data(), c.y.data(), 8, result.data()), 3);
    EXPECT_TRUE(result.untouched());
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

/* ------------------------------------------------------------ poly fit */

// The count refusals of MATH_poly_fit, which the stable fit shares
// (krevtest::kPolyCountCases: 46341 points of order 46340 need a work array
// beyond what a count can hold, 3), and INT_MAX points of order 1: 3.
using CountCase = krevtest::PolyCountCase;
std::vector<CountCase> count_cases()
{
    std::vector<CountCase> cases(std::begin(krevtest::kPolyCountCases), std::end(krevtest::kPolyCountCases));
    cases.push_back({INT_MAX, 1, 3});
    return cases;
}

TEST(BadInputKrevPolyFitStable, RefusalsLeaveP)
{
    krevtest::AllocScope scope;
    const double x[4] = {0.0, 1.0, 2.0, 3.0};
    const double y[4] = {1.0, 3.0, 7.0, 13.0};
    for (int hole = 0; hole < 3; ++hole) {
        for (int n : {4, 0, INT_MIN, INT_MAX}) {
            Guarded<double> P(3);
            EXPECT_EQ(KREV_poly_fit_stable(hole == 0 ? nullptr : x, hole == 1 ? nullptr : y, n, 2,
                                           hole == 2 ? nullptr : P.data()),
                      1)
                << hole << ", " << n;
            EXPECT_TRUE(P.untouched());
        }
    }
    for (const CountCase &c : count_cases()) {
        SCOPED_TRACE(testing::Message() << "pointNum " << c.pointNum << ", order " << c.order);
        // The arrays are read only once every check has passed, which no
        // case here does: four points stand for every count.
        Guarded<double> P(3);
        EXPECT_EQ(KREV_poly_fit_stable(x, y, c.pointNum, c.order, P.data()), c.status);
        EXPECT_TRUE(P.untouched());
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0) << "no refused size reaches the heap";
}

TEST(BadInputKrevPolyFitStable, NonFinitePointsWriteNothing)
{
    // Unlike MATH_poly_fit, which reports 0 with what its solve leaves, the
    // stable fit refuses non-finite points with 3 and writes nothing.
    for (double v : krevtest::kNonFinite) {
        for (int where = 0; where < 8; ++where) {
            SCOPED_TRACE(testing::Message() << v << " at " << where);
            krevtest::AllocScope scope;
            double x[4] = {0, 1, 2, 3};
            double y[4] = {1, 3, 7, 13};
            (where < 4 ? x : y)[where % 4] = v;
            Guarded<double> P(3);
            EXPECT_EQ(KREV_poly_fit_stable(x, y, 4, 2, P.data()), 3);
            EXPECT_TRUE(P.untouched());
            EXPECT_EQ(krevtest::alloc_live(), 0);
        }
    }
}

/* ------------------------------------------------- calibration quality */

struct Modulated {
    std::vector<double> a[4]; // sent I, sent Q, measured I, measured Q
    Modulated()
    {
        const double g = 1.05, phi = 3.0 * kPi / 180.0;
        for (int i = 0; i < 8; ++i) {
            const double sI = 0.5 * std::cos(2.0 * kPi * i / 8);
            const double sQ = 0.5 * std::sin(2.0 * kPi * i / 8);
            const double kI = 0.9 * sI - 0.2 * sQ + 0.01;
            const double kQ = 0.2 * sI + 0.9 * sQ - 0.02;
            a[0].push_back(sI);
            a[1].push_back(sQ);
            a[2].push_back(kI + g * std::sin(phi) * kQ);
            a[3].push_back(g * std::cos(phi) * kQ);
        }
    }
};

struct QualityOut {
    Guarded<double> evm{1}, irr{1}, lo{1};
    bool untouched() const { return evm.untouched() && irr.untouched() && lo.untouched(); }
};

int quality(const double *const p[4], int pno, QualityOut &o)
{
    return KREV_calibIQMod_quality(p[0], p[1], p[2], p[3], pno, o.evm.data(), o.irr.data(),
                                   o.lo.data());
}

TEST(BadInputKrevCalibIQModQuality, NullArraysAndCounts)
{
    krevtest::AllocScope scope;
    Modulated m;
    for (int hole = 0; hole < 4; ++hole) {
        for (int n : {8, 0, INT_MIN, INT_MAX}) {
            const double *p[4] = {m.a[0].data(), m.a[1].data(), m.a[2].data(), m.a[3].data()};
            p[hole] = nullptr;
            QualityOut o;
            EXPECT_EQ(quality(p, n, o), -1) << hole << ", " << n;
            EXPECT_TRUE(o.untouched());
        }
    }
    const double *p[4] = {m.a[0].data(), m.a[1].data(), m.a[2].data(), m.a[3].data()};
    for (int n : {2, 1, 0, -1, INT_MIN}) {
        QualityOut o;
        EXPECT_EQ(quality(p, n, o), -1) << n;
        EXPECT_TRUE(o.untouched());
    }
    // Three points not on a line are enough.
    QualityOut o;
    EXPECT_EQ(quality(p, 3, o), 0);
    EXPECT_TRUE(o.evm.guards_intact() && o.irr.guards_intact() && o.lo.guards_intact());
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

TEST(BadInputKrevCalibIQModQuality, NonFinitePointsRefused)
{
    krevtest::AllocScope scope;
    for (double v : krevtest::kNonFinite) {
        for (int array = 0; array < 4; ++array) {
            for (int where : {0, 5, 7}) {
                Modulated m;
                m.a[array][where] = v;
                const double *p[4] = {m.a[0].data(), m.a[1].data(), m.a[2].data(), m.a[3].data()};
                QualityOut o;
                EXPECT_EQ(quality(p, 8, o), -1) << v << " in array " << array << " at " << where;
                EXPECT_TRUE(o.untouched());
            }
        }
    }
    // Finite points whose sums of squares overflow.
    Modulated m;
    for (double &v : m.a[2]) {
        v *= 1e300;
    }
    const double *p[4] = {m.a[0].data(), m.a[1].data(), m.a[2].data(), m.a[3].data()};
    QualityOut o;
    EXPECT_EQ(quality(p, 8, o), -1);
    EXPECT_TRUE(o.untouched());
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

} // namespace
