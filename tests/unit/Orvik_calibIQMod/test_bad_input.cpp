// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the IQ modulator calibration (ORVIK_func_calibIQModDistortion,
 * ORVIK_appl_calibIQMod): null arrays in each position, null outputs, counts
 * of every sign and beyond the record's 360 points, point sets that make no
 * modulator, and non-finite points and scales.
 */
#include "Orvik_calibIQMod.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using krevtest::kGuard;
using krevtest::kInf;
using krevtest::kNaN;

constexpr double kPi = 3.141592653589793;

// n points on a circle of radius 0.5, sent through a modulator with gain
// 0.9 + 0.2j, g = 1.05, phi = 3 degrees and no offset.
struct Points {
    std::vector<double> inI, inQ, outI, outQ;
    explicit Points(int n)
    {
        const double g = 1.05;
        const double phi = 3.0 * kPi / 180.0;
        for (int i = 0; i < n; ++i) {
            const double t = 2.0 * kPi * i / n;
            const double sI = 0.5 * std::cos(t);
            const double sQ = 0.5 * std::sin(t);
            const double kI = 0.9 * sI - 0.2 * sQ;
            const double kQ = 0.2 * sI + 0.9 * sQ;
            inI.push_back(sI);
            inQ.push_back(sQ);
            outI.push_back(kI + g * std::sin(phi) * kQ);
            outQ.push_back(g * std::cos(phi) * kQ);
        }
    }
};

struct Outputs {
    double v[6] = {kGuard, kGuard, kGuard, kGuard, kGuard, kGuard};
    bool untouched() const
    {
        for (double x : v) {
            if (!(x == kGuard)) {
                return false;
            }
        }
        return true;
    }
};

int fit(double *inI, double *inQ, double *outI, double *outQ, int pno, Outputs &o)
{
    return ORVIK_func_calibIQModDistortion(inI, inQ, outI, outQ, pno, &o.v[0], &o.v[1], &o.v[2],
                                           &o.v[3], &o.v[4], &o.v[5]);
}

TEST(BadInputCalib, FitRefusesNullArraysAndEmptyCounts)
{
    krevtest::AllocScope scope;
    Points p(8);
    for (int hole = 0; hole < 4; ++hole) {
        for (int n : {8, 0, INT_MIN, INT_MAX}) {
            SCOPED_TRACE(testing::Message() << "hole " << hole << ", pno " << n);
            double *a[4] = {p.inI.data(), p.inQ.data(), p.outI.data(), p.outQ.data()};
            a[hole] = nullptr;
            Outputs o;
            EXPECT_EQ(fit(a[0], a[1], a[2], a[3], n, o), -1);
            EXPECT_TRUE(o.untouched());
        }
    }
    // Counts that hold no point, and counts whose design matrix of 2 pno x 6
    // elements an int cannot count, refused before any point is read.
    for (int n : {0, -1, INT_MIN, INT_MAX, INT_MAX / 2 + 1, INT_MAX / 12 + 1}) {
        Outputs o;
        EXPECT_EQ(fit(p.inI.data(), p.inQ.data(), p.outI.data(), p.outQ.data(), n, o), -1) << n;
        EXPECT_TRUE(o.untouched());
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
    // Every output null: the fit is made and nothing written.
    EXPECT_EQ(ORVIK_func_calibIQModDistortion(p.inI.data(), p.inQ.data(), p.outI.data(),
                                              p.outQ.data(), 8, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(BadInputCalib, PointSetsThatMakeNoModulator)
{
    // Too few points, sent points on a line or all at one place, measured
    // points all zero, non-finite points: either a result (status 0) from
    // what the solver leaves, or -1 with nothing written. Never a fault.
    struct Case {
        const char *what;
        int pno;
        std::vector<double> inI, inQ, outI, outQ;
    } cases[] = {
        {"one point", 1, {0.5}, {0.0}, {0.4}, {0.1}},
        {"two points", 2, {0.5, 0.0}, {0.0, 0.5}, {0.4, 0.1}, {0.1, 0.4}},
        {"collinear", 4, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"coincident", 3, {1, 1, 1}, {1, 1, 1}, {2, 2, 2}, {2, 2, 2}},
        {"sent all zero", 3, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        {"measured all zero", 3, {1, 0, -1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        {"NaN sent", 3, {kNaN, 0, -1}, {0, 1, 0}, {1, 0, -1}, {0, 1, 0}},
        {"inf measured", 3, {1, 0, -1}, {0, 1, 0}, {kInf, 0, -1}, {0, 1, 0}},
        {"-inf sent", 3, {1, 0, -kInf}, {0, 1, 0}, {1, 0, -1}, {0, 1, 0}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        krevtest::AllocScope scope;
        Outputs o;
        const int status = fit(c.inI.data(), c.inQ.data(), c.outI.data(), c.outQ.data(), c.pno, o);
        EXPECT_TRUE(status == 0 || status == -1) << status;
        if (status == -1) {
            EXPECT_TRUE(o.untouched());
        }
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
    // A modulator that does nothing (measured = sent) is no singular fit:
    // unit gain, no imbalance.
    Points p(8);
    Outputs o;
    ASSERT_EQ(fit(p.inI.data(), p.inQ.data(), p.inI.data(), p.inQ.data(), 8, o), 0);
    EXPECT_NEAR(o.v[0], 1.0, 1e-14);
    EXPECT_NEAR(o.v[1], 0.0, 1e-14);
    EXPECT_NEAR(o.v[4], 0.0, 1e-12);
    EXPECT_NEAR(o.v[5], 1.0, 1e-14);
}

std::unique_ptr<ORVIK_struc_calibIQMod> record(int pno)
{
    std::unique_ptr<ORVIK_struc_calibIQMod> r(new ORVIK_struc_calibIQMod());
    Points p(360);
    std::memcpy(r->dataIn_I, p.inI.data(), sizeof r->dataIn_I);
    std::memcpy(r->dataIn_Q, p.inQ.data(), sizeof r->dataIn_Q);
    std::memcpy(r->dataOut_I, p.outI.data(), sizeof r->dataOut_I);
    std::memcpy(r->dataOut_Q, p.outQ.data(), sizeof r->dataOut_Q);
    r->pno = pno;
    r->corr_a11_old = 1.0;
    r->corr_a22_old = 1.0;
    r->phaImbalanceScale = 1.0;
    r->offsetScale = 1.0;
    r->int_ampImbalance = 1.0;
    r->corr_a11 = kGuard;
    r->offset_I = kGuard;
    return r;
}

TEST(BadInputCalib, ApplyRefusesCountsOutsideTheRecord)
{
    krevtest::AllocScope scope;
    EXPECT_EQ(ORVIK_appl_calibIQMod(nullptr), -1);
    for (int n : {0, -1, INT_MIN, 361, 362, INT_MAX}) {
        auto r = record(n);
        const auto before = std::make_unique<ORVIK_struc_calibIQMod>(*r);
        EXPECT_EQ(ORVIK_appl_calibIQMod(r.get()), -1) << n;
        EXPECT_TRUE(krevtest::same_bytes(*r, *before)) << n << ": the record is untouched";
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
    // The whole record, all 360 points: a valid calibration.
    auto r = record(360);
    EXPECT_EQ(ORVIK_appl_calibIQMod(r.get()), 0);
    EXPECT_NEAR(r->int_ki, 0.9, 1e-13);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(BadInputCalib, ApplyWithNonFiniteScalesAndFields)
{
    // Non-finite scales and previous fitted fields reach the correction as
    // the formulas carry them; the inputs are never written.
    for (double v : krevtest::kNonFinite) {
        for (int field = 0; field < 3; ++field) {
            SCOPED_TRACE(testing::Message() << v << ", field " << field);
            auto r = record(8);
            if (field == 0) {
                r->phaImbalanceScale = v;
            } else if (field == 1) {
                r->offsetScale = v;
            } else {
                r->corr_a12_old = v;
            }
            const auto before = std::make_unique<ORVIK_struc_calibIQMod>(*r);
            EXPECT_EQ(ORVIK_appl_calibIQMod(r.get()), 0);
            EXPECT_EQ(std::memcmp(r.get(), before.get(), offsetof(ORVIK_struc_calibIQMod, int_ki)),
                      0);
            if (field == 1) {
                EXPECT_FALSE(std::isfinite(r->offset_I) && std::isfinite(r->offset_Q));
            } else {
                EXPECT_FALSE(std::isfinite(r->corr_a12));
            }
        }
    }
    // A fit that fails leaves the previous fields, whatever they hold.
    auto r = record(3);
    for (int i = 0; i < 3; ++i) {
        r->dataIn_I[i] = 0.0;
        r->dataIn_Q[i] = 0.0;
    }
    r->int_ampImbalance = -1.0; // no ratio: its square root is NaN
    const int status = ORVIK_appl_calibIQMod(r.get());
    EXPECT_TRUE(status == 0 || status == -1);
    if (status == -1) {
        EXPECT_EQ(r->int_ampImbalance, -1.0);
        EXPECT_TRUE(std::isnan(r->corr_a22));
    }
}

} // namespace
