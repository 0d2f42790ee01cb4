// SPDX-License-Identifier: BSD-3-Clause
/*
 * IQ modulator distortion fit and correction update, on synthetic modulators
 * built from the model m = D x K x (s + o).
 */
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "detail/cr_math.h"

#include "alloc_fail.h"
#include "iq_modulator.h"
#include "test_util.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using krevlin::detail::cr_cos;
using krevlin::detail::cr_tan;
using krevtest::kGuard;
using Vec = std::vector<double>;

// Tests the distortion fit on its own and then the step that turns a fit into a new correction.
// ring or hand-written coordinates give the sent points, send passes them through a chosen
// Modulator to make the measured ones, and fit calls the library with outputs preset to guards, so
// a refused fit shows as guards left in place. solve_design repeats the linear solve through the
// adapter functions, letting tests compare bits or confirm which branch is taken. The application
// tests fill a record with make_record, adjust single fields and then call the library.
constexpr double kPi = 3.141592653589793;

using krevtest::model_matrix;
using krevtest::Modulator; // the model of iq_modulator.h
using krevtest::rad;

struct Points {
    Vec inI, inQ, outI, outQ;
    int n() const { return static_cast<int>(inI.size()); }
};

// Adds the offset before the matrix, so oI and oQ are in units of the sent points: with offsets
// 0.01 and -0.02 the point (0.5, 0) becomes (0.51, -0.02) and is then multiplied by M. Noise is
// added after the matrix, to the measured values only. Earlier contents of outI and outQ are
// overwritten.
void send(const Modulator &m, Points &p, double noise = 0.0, unsigned seed = 1)
{
    double M[4];
    model_matrix(m, M);
    std::mt19937 gen(seed);
    std::normal_distribution<double> dist(0.0, 1.0);
    p.outI.resize(p.inI.size());
    p.outQ.resize(p.inI.size());
    for (std::size_t i = 0; i < p.inI.size(); ++i) {
        const double sI = p.inI[i] + m.oI;
        const double sQ = p.inQ[i] + m.oQ;
        p.outI[i] = M[0] * sI + M[1] * sQ;
        p.outQ[i] = M[2] * sI + M[3] * sQ;
        if (noise > 0.0) {
            p.outI[i] += noise * dist(gen);
            p.outQ[i] += noise * dist(gen);
        }
    }
}

Points ring(int n, double radius, double startDeg = 0.0)
{
    Points p;
    for (int i = 0; i < n; ++i) {
        const double t = rad(startDeg + 360.0 * i / n);
        p.inI.push_back(radius * std::cos(t));
        p.inQ.push_back(radius * std::sin(t));
    }
    return p;
}

struct Fit {
    double ki = kGuard, kq = kGuard, oI = kGuard, oQ = kGuard, pha = kGuard, amp = kGuard;
};

// A negative pno stands for all points of p, so this helper cannot pass a negative count to the
// library.
int fit(Points &p, Fit &f, int pno = -1)
{
    return ORVIK_func_calibIQModDistortion(p.inI.data(), p.inQ.data(), p.outI.data(),
                                           p.outQ.data(), pno < 0 ? p.n() : pno, &f.ki, &f.kq,
                                           &f.oI, &f.oQ, &f.pha, &f.amp);
}

void expect_untouched(const Fit &f)
{
    EXPECT_EQ(f.ki, kGuard);
    EXPECT_EQ(f.kq, kGuard);
    EXPECT_EQ(f.oI, kGuard);
    EXPECT_EQ(f.oQ, kGuard);
    EXPECT_EQ(f.pha, kGuard);
    EXPECT_EQ(f.amp, kGuard);
}

// Recovery to rounding: parameters of order 1 within a few 1e-15, angles in
// degrees within a few 1e-14 degrees.
void expect_recovered(const Modulator &m, const Fit &f, double tol = 4e-15)
{
    EXPECT_NEAR(f.ki, m.ki, tol);
    EXPECT_NEAR(f.kq, m.kq, tol);
    EXPECT_NEAR(f.amp, m.g, tol);
    EXPECT_NEAR(f.pha, m.phi_deg, 25 * tol);
    EXPECT_NEAR(f.oI, m.oI, tol);
    EXPECT_NEAR(f.oQ, m.oQ, tol);
}

// The six unknowns as the adapter layer solves them for these points.
void solve_design(const Points &p, double X[6])
{
    // Each point gives two equations, outI = X0 * inI + X1 * inQ + X4 and outQ = X2 * inI + X3 *
    // inQ + X5, in rows 2i and 2i + 1. Only the elements that can be non-zero are set, so the code
    // relies on the matrix being zero after its creation.
    ORVIK_DATA_MATRIX A{};
    double *B = nullptr;
    const int n = p.n();
    ASSERT_EQ(Orvik_common_matrix_create(&A, 2 * n, 6), 0);
    ASSERT_EQ(Orvik_common_buffer_create(&B, 2 * n), 0);
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        Orvik_common_matrix_set_element(&A, 2 * i, 0, p.inI[u]);
        Orvik_common_matrix_set_element(&A, 2 * i, 1, p.inQ[u]);
        Orvik_common_matrix_set_element(&A, 2 * i, 4, 1.0);
        Orvik_common_matrix_set_element(&A, 2 * i + 1, 2, p.inI[u]);
        Orvik_common_matrix_set_element(&A, 2 * i + 1, 3, p.inQ[u]);
        Orvik_common_matrix_set_element(&A, 2 * i + 1, 5, 1.0);
        B[2 * i] = p.outI[u];
        B[2 * i + 1] = p.outQ[u];
    }
    for (int k = 0; k < 6; ++k) {
        X[k] = 0.0;
    }
    Orvik_common_linear_fit(&A, B, X);
    Orvik_common_matrix_delete(&A);
    Orvik_common_buffer_delete(&B);
}

/* -------------------------------------------------------------- the fit */

TEST(CalibIQModFit, RecoversTheModulatorOfTheEightPointRing)
{
    const Modulator m{0.9, 0.2, 1.05, 3.0, 0.01, -0.02};
    Points p = ring(8, 0.5);
    send(m, p);
    Fit f;
    ASSERT_EQ(fit(p, f), 0);
    expect_recovered(m, f);
}

// The gains cover all four quadrants and the phases both signs, up to 120 degrees, where g
// cos(phi) is negative. The angle then has to come from both the cosine and the sine part, as an
// arctangent of their ratio would land 180 degrees off.
TEST(CalibIQModFit, RecoversModulatorsOfEveryKind)
{
    const Modulator cases[] = {
        {0.9, 0.2, 1.05, 3.0, 0.01, -0.02},   // the typical modulator
        {-0.7, 0.5, 0.93, -4.5, -0.03, 0.015}, // gain in the second quadrant, phase < 0
        {-0.4, -1.1, 1.2, 25.0, 0.2, 0.1},     // third quadrant, large imbalances
        {0.3, -0.8, 0.6, -60.0, 0.0, 0.0},     // fourth quadrant, no offset
        {2.5, 0.001, 1.0, 0.0, 1e-4, 2e-4},    // hardly any rotation, no imbalance
        {1.0, 0.5, 1.0, 120.0, 0.05, -0.05},   // axis turned beyond 90 degrees
    };
    for (const Modulator &m : cases) {
        SCOPED_TRACE(testing::Message() << "ki " << m.ki << " kq " << m.kq << " g " << m.g
                                        << " phi " << m.phi_deg);
        Points p = ring(360, 0.7, 0.5);
        send(m, p);
        Fit f;
        ASSERT_EQ(fit(p, f), 0);
        expect_recovered(m, f);
    }
}

TEST(CalibIQModFit, ScatteredPointsNeedNoRing)
{
    const Modulator m{0.8, -0.3, 1.1, 7.0, -0.02, 0.04};
    Points p;
    p.inI = krevtest::random_doubles(50, -1.0, 1.0, 11);
    // The seed differs from that of inI: equal sequences would put all points on the line I = Q,
    // and a line does not determine the six unknowns.
    p.inQ = krevtest::random_doubles(50, -1.0, 1.0, 12);
    send(m, p);
    Fit f;
    ASSERT_EQ(fit(p, f), 0);
    expect_recovered(m, f);
}

TEST(CalibIQModFit, NoiseMovesTheFitByWhatItExplains)
{
    // With noise sigma on every measured value and N points on a ring of
    // radius r, the matrix elements scatter by sigma / (r sqrt(N / 2)) and the
    // output offsets by sigma / sqrt(N); six of those bound every parameter.
    const Modulator m{0.9, 0.2, 1.05, 3.0, 0.01, -0.02};
    const double sigma = 1e-3;
    const int n = 360;
    const double r = 0.5;
    // Over a full ring the squared cosines add up to n / 2, which gives the r * sqrt(n / 2). Here
    // sElem is about 1.5e-4 and sOff about 5.3e-5, so ki may move by up to 9e-4.
    const double sElem = sigma / (r * std::sqrt(n / 2.0));
    const double sOff = sigma / std::sqrt(static_cast<double>(n));
    for (unsigned seed = 1; seed <= 5; ++seed) {
        Points p = ring(n, r);
        send(m, p, sigma, seed);
        Fit f;
        ASSERT_EQ(fit(p, f), 0);
        EXPECT_NEAR(f.ki, m.ki, 6 * sElem);
        EXPECT_NEAR(f.kq, m.kq, 6 * sElem);
        EXPECT_NEAR(f.amp, m.g, 6 * 2 * sElem);
        EXPECT_NEAR(rad(f.pha), rad(m.phi_deg), 6 * 2 * sElem);
        // An output offset is carried back to the input by dividing by a gain of about 0.9; the
        // 0.05 allows for matrix errors multiplying an offset of length 0.022. The bound comes to
        // about 4e-4.
        EXPECT_NEAR(f.oI, m.oI, 6 * (sOff + 0.05 * sElem) / 0.9);
        EXPECT_NEAR(f.oQ, m.oQ, 6 * (sOff + 0.05 * sElem) / 0.9);
        // And the noise does move it: the fit is not the noiseless one.
        EXPECT_GT(std::fabs(f.ki - m.ki), 1e-9);
    }
}

TEST(CalibIQModFit, OrdinaryResultsAreTheDirectExpressionsBitForBit)
{
    const Modulator m{0.9, 0.2, 1.05, 3.0, 0.01, -0.02};
    Points p = ring(36, 0.5, 3.0);
    send(m, p, 1e-4, 7);
    double X[6];
    solve_design(p, X);
    const double a = X[0], b = X[1], c = X[2], d = X[3], k = X[4], l = X[5];
    const double det = a * d - b * c;
    // With S = g sin(phi) and C = g cos(phi) the matrix is a = ki + S kq, b = S ki - kq, c = C kq,
    // d = C ki. Then c / d = kq / ki and a - b c / d = ki (1 + (kq / ki)^2), so dividing by the
    // same bracket leaves ki. The order of operations matters, as an equal expression written
    // differently may differ in the last bit.
    const double ki = (a - b * c / d) / ((c / d) * (c / d) + 1.0);
    const double kq = ki * c / d;
    const double gcosf = c / kq;
    const double gsinf = (b + kq) / ki;
    Fit f;
    ASSERT_EQ(fit(p, f), 0);
    EXPECT_SAME_BITS(f.ki, ki);
    EXPECT_SAME_BITS(f.kq, kq);
    EXPECT_SAME_BITS(f.pha, Orvik_common_complex_angle(gcosf, gsinf) * 180.0 / kPi);
    EXPECT_SAME_BITS(f.amp, std::sqrt(gcosf * gcosf + gsinf * gsinf));
    // The fitted k and l are the offsets after the matrix, so the input offsets solve M o = (k, l)
    // by Cramer's rule, which has no answer when det is 0.
    EXPECT_SAME_BITS(f.oI, (d * k - b * l) / det);
    EXPECT_SAME_BITS(f.oQ, (a * l - c * k) / det);
}

TEST(CalibIQModFit, GainWithoutRotationTakesTheClosedForms)
{
    // kq = 0: the fitted c is exactly 0, where the direct expressions divide
    // 0 by 0. The four points of a ring at right angles make the fit exact.
    struct Case {
        Modulator m;
        int c_or_d; // which fitted element is exactly zero: 2 = c, 3 = d
    } cases[] = {
        {{0.9, 0.0, 1.05, 3.0, 0.01, -0.02}, 2},
        {{-1.3, 0.0, 0.8, -10.0, 0.0, 0.03}, 2},
        {{0.0, 0.7, 1.1, 5.0, -0.01, 0.01}, 3}, // ki = 0: d is 0, a divisor itself
    };
    for (const Case &cs : cases) {
        const Modulator &m = cs.m;
        SCOPED_TRACE(testing::Message() << "ki " << m.ki << " kq " << m.kq);
        Points p = ring(4, 0.5);
        // Replaces the ring's values, where the computed cosine of 90 degrees is about 6e-17
        // rather than 0; the exact zeros are what let the fitted c or d come out as exactly 0.
        p.inI = {0.5, 0.0, -0.5, 0.0};
        p.inQ = {0.0, 0.5, 0.0, -0.5};
        send(m, p);
        double X[6];
        solve_design(p, X);
        // Without this check the test could pass through the ordinary expressions on a tiny
        // non-zero element and prove nothing about the closed forms.
        ASSERT_EQ(X[cs.c_or_d], 0.0) << "the closed-form path must really be taken";
        Fit f;
        ASSERT_EQ(fit(p, f), 0);
        EXPECT_FALSE(std::isnan(f.ki) || std::isnan(f.kq) || std::isnan(f.pha) ||
                     std::isnan(f.amp) || std::isnan(f.oI) || std::isnan(f.oQ));
        expect_recovered(m, f);
        if (m.kq == 0.0) {
            EXPECT_EQ(f.kq, 0.0);
        }
        if (m.ki == 0.0) {
            EXPECT_EQ(f.ki, 0.0);
        }
    }
}

TEST(CalibIQModFit, SingularMatrixDerivesNothing)
{
    // Every measured point the same: M = 0, det = 0 and c^2 + d^2 = 0.
    Points p;
    p.inI = {0.5, 0.0, -0.5, 0.0};
    p.inQ = {0.0, 0.5, 0.0, -0.5};
    // The constant terms alone explain these data: the solution is k = 0.2, l = -0.1 with the four
    // matrix elements 0, so there is no gain to split into rotation and imbalance.
    p.outI = {0.2, 0.2, 0.2, 0.2};
    p.outQ = {-0.1, -0.1, -0.1, -0.1};
    double X[6];
    solve_design(p, X);
    ASSERT_EQ(X[0] * X[3] - X[1] * X[2], 0.0);
    Fit f;
    EXPECT_EQ(fit(p, f), -1);
    expect_untouched(f);

    // Only the Q channel answers (a = b = 0, c, d non-zero): det = 0 while
    // c^2 + d^2 is not.
    p.outI = {0.0, 0.0, 0.0, 0.0};
    p.outQ = {0.3, 0.4, -0.3, -0.4};
    // The solution is about c = 0.6, d = 0.8 with a = b = 0, so c^2 + d^2 is near 1 and a check on
    // that sum alone would not catch the singular matrix.
    solve_design(p, X);
    ASSERT_EQ(X[0] * X[3] - X[1] * X[2], 0.0);
    ASSERT_NE(X[2] * X[2] + X[3] * X[3], 0.0);
    EXPECT_EQ(fit(p, f), -1);
    expect_untouched(f);
}

TEST(CalibIQModFit, NonFiniteSolutionDerivesNothing)
{
    // All sent points zero: the I and Q columns of the design matrix vanish,
    // the normal equations have zero rows and their solution is not finite.
    // No distortion can be derived, however the substitutions end.
    Points p;
    p.inI = {0.0, 0.0, 0.0, 0.0};
    p.inQ = {0.0, 0.0, 0.0, 0.0};
    p.outI = {0.2, 0.1, 0.2, 0.1};
    p.outQ = {-0.1, 0.3, -0.1, 0.3};
    Fit f;
    EXPECT_EQ(fit(p, f), -1);
    expect_untouched(f);

    // A NaN or an infinite measured point spreads into every parameter.
    const double kBad[] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
    for (double bad : kBad) {
        Points q;
        q.inI = {0.5, 0.0, -0.5, 0.0};
        q.inQ = {0.0, 0.5, 0.0, -0.5};
        q.outI = {0.4, 0.1, -0.4, bad};
        q.outQ = {0.1, 0.4, -0.1, -0.4};
        Fit g;
        EXPECT_EQ(fit(q, g), -1) << bad;
        expect_untouched(g);
    }
}

TEST(CalibIQModFit, NullOutputsAreNotWritten)
{
    const Modulator m{0.9, 0.2, 1.05, 3.0, 0.01, -0.02};
    Points p = ring(8, 0.5);
    send(m, p);
    double ki = kGuard;
    double pha = kGuard;
    EXPECT_EQ(ORVIK_func_calibIQModDistortion(p.inI.data(), p.inQ.data(), p.outI.data(),
                                              p.outQ.data(), 8, &ki, nullptr, nullptr, nullptr,
                                              &pha, nullptr), 0);
    EXPECT_NEAR(ki, 0.9, 2e-15);
    EXPECT_NEAR(pha, 3.0, 2e-13);
    EXPECT_EQ(ORVIK_func_calibIQModDistortion(p.inI.data(), p.inQ.data(), p.outI.data(),
                                              p.outQ.data(), 8, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr), 0);
}

// The refusals of the fit (a null array in each position, counts that hold
// no point or whose design matrix an int cannot count) are one table, in
// test_bad_input.cpp (BadInputCalib.FitRefusesNullArraysAndEmptyCounts).

TEST(CalibIQModFit, EveryAllocationFailureWritesNothingAndLeaksNothing)
{
    const Modulator m{0.9, 0.2, 1.05, 3.0, 0.01, -0.02};
    Points p = ring(8, 0.5);
    send(m, p);
    // With k == 0 the fit is expected to succeed; with any other k it must return -1. Each run has
    // a fresh Fit, so the guards of one run cannot be spoiled by another, and the live count is
    // checked after both outcomes.
    const long n = krevtest::for_each_alloc_failure([&](long k) {
        Fit f;
        const int status = fit(p, f);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            expect_recovered(m, f);
        } else {
            EXPECT_EQ(status, -1) << "k = " << k;
            expect_untouched(f);
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "k = " << k;
    });
    EXPECT_GE(n, 5) << "matrix, right-hand side and the solver's work arrays";
}

/* ---------------------------------------------------- the application step */

ORVIK_struc_calibIQMod make_record(const Modulator &m, int n = 8)
{
    ORVIK_struc_calibIQMod r;
    // Clears the old off-diagonal terms, the old offsets and all fitted fields, so the two ones
    // set below make the old correction the identity. Points from n up to the record's 360 stay
    // zero, and n must not exceed that capacity.
    std::memset(&r, 0, sizeof r);
    Points p = ring(n, 0.5);
    send(m, p);
    r.pno = n;
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        r.dataIn_I[i] = p.inI[u];
        r.dataIn_Q[i] = p.inQ[u];
        r.dataOut_I[i] = p.outI[u];
        r.dataOut_Q[i] = p.outQ[u];
    }
    r.corr_a11_old = 1.0;
    r.corr_a22_old = 1.0;
    r.phaImbalanceScale = 1.0;
    r.offsetScale = 1.0;
    return r;
}

const Modulator kTypical{0.9, 0.2, 1.05, 3.0, 0.01, -0.02};

TEST(CalibIQModApply, IdentityCorrectionInForce)
{
    ORVIK_struc_calibIQMod r = make_record(kTypical);
    ASSERT_EQ(ORVIK_appl_calibIQMod(&r), 0);
    EXPECT_NEAR(r.int_ki, 0.9, 2e-15);
    EXPECT_NEAR(r.int_kq, 0.2, 2e-15);
    EXPECT_NEAR(r.int_phaImbalance_deg, 3.0, 2e-13);
    EXPECT_NEAR(r.int_ampImbalance, 1.05, 2e-15);
    EXPECT_NEAR(r.int_offset_I, 0.01, 2e-15);
    EXPECT_NEAR(r.int_offset_Q, -0.02, 2e-15);
    // With the identity in force the new correction is the increment itself, with rows (1,
    // tan(-phi)) and (0, 1 / (cos(phi) sqrt(g))): for 3 degrees and 1.05, a12 is about -0.0524 and
    // a22 about 0.9772.
    EXPECT_EQ(r.corr_a11, 1.0);
    EXPECT_REL(r.corr_a12, std::tan(rad(-3.0)), 1e-13);
    EXPECT_EQ(r.corr_a21, 0.0);
    EXPECT_REL(r.corr_a22, 1.0 / (std::cos(rad(3.0)) * std::sqrt(1.05)), 1e-14);
    EXPECT_NEAR(r.offset_I, 0.01, 2e-15);
    EXPECT_NEAR(r.offset_Q, -0.02, 2e-15);
}

TEST(CalibIQModApply, PhaseScaleOnThePhaseOnlySquareRootOnTheAmplitudeOnly)
{
    ORVIK_struc_calibIQMod r = make_record(kTypical);
    // The scale multiplies the phase before the tangent and cosine are taken, so 3 degrees become
    // 1.5, while the square root of the amplitude ratio stays unscaled.
    r.phaImbalanceScale = 0.5;
    ASSERT_EQ(ORVIK_appl_calibIQMod(&r), 0);
    EXPECT_NEAR(r.int_phaImbalance_deg, 3.0, 2e-13) << "the fitted value is not scaled";
    EXPECT_REL(r.corr_a12, std::tan(rad(-1.5)), 1e-13);
    EXPECT_REL(r.corr_a22, 1.0 / (std::cos(rad(1.5)) * std::sqrt(1.05)), 1e-14);

    // The same record can be applied again because results go to fields other than the old
    // correction, so nothing accumulates. A scale of 0 leaves tan = 0, cos = 1 and only the
    // amplitude part, 1 / sqrt(1.05) = 0.976.
    r.phaImbalanceScale = 0.0;
    ASSERT_EQ(ORVIK_appl_calibIQMod(&r), 0);
    EXPECT_EQ(r.corr_a12, 0.0);
    EXPECT_REL(r.corr_a22, 1.0 / std::sqrt(1.05), 1e-15);
}

TEST(CalibIQModApply, NewCorrectionIsOldTimesIncrement)
{
    ORVIK_struc_calibIQMod r = make_record(kTypical);
    r.corr_a12_old = 0.1;
    ASSERT_EQ(ORVIK_appl_calibIQMod(&r), 0);
    // Taken from the fitted fields, not from 3 and 1.05, since the fit recovers those only to
    // rounding and the results below are compared by bits.
    const double t = cr_tan(-r.int_phaImbalance_deg * kPi / 180.0);
    const double s = 1.0 / (cr_cos(r.int_phaImbalance_deg * kPi / 180.0) *
                            std::sqrt(r.int_ampImbalance));
    EXPECT_EQ(r.corr_a11, 1.0);
    EXPECT_SAME_BITS(r.corr_a12, t + 0.1 * s);
    EXPECT_EQ(r.corr_a21, 0.0);
    EXPECT_SAME_BITS(r.corr_a22, s);

    // A general correction in force: old x inc, which differs from inc x old.
    r.corr_a11_old = 0.95;
    r.corr_a12_old = -0.07;
    r.corr_a21_old = 0.04;
    r.corr_a22_old = 1.08;
    ASSERT_EQ(ORVIK_appl_calibIQMod(&r), 0);
    const double o11 = 0.95, o12 = -0.07, o21 = 0.04, o22 = 1.08;
    // t and s still hold after the second call: the points did not change, so the fit is the same.
    // The increment's first column is (1, 0), which is why a11 and a21 equal the old values.
    EXPECT_REL(r.corr_a11, o11, 1e-15);
    EXPECT_REL(r.corr_a12, o11 * t + o12 * s, 1e-15);
    EXPECT_REL(r.corr_a21, o21, 1e-15);
    EXPECT_REL(r.corr_a22, o21 * t + o22 * s, 1e-15);
    // inc x old would give a11 = o11 + t o21 and a21 = s o21.
    EXPECT_GT(std::fabs(r.corr_a11 - (o11 + t * o21)), 1e-4);
    EXPECT_GT(std::fabs(r.corr_a21 - s * o21), 1e-4);
    EXPECT_EQ(r.corr_a11_old, 0.95) << "the correction in force is never written";
    EXPECT_EQ(r.corr_a22_old, 1.08);
}

TEST(CalibIQModApply, OffsetsAddTheScaledFit)
{
    ORVIK_struc_calibIQMod r = make_record(kTypical);
    r.offset_I_old = 0.25;
    r.offset_Q_old = -0.5;
    r.offsetScale = -0.5;
    ASSERT_EQ(ORVIK_appl_calibIQMod(&r), 0);
    EXPECT_NEAR(r.offset_I, 0.25 - 0.5 * 0.01, 2e-15);
    EXPECT_NEAR(r.offset_Q, -0.5 + 0.5 * 0.02, 2e-15);
    EXPECT_SAME_BITS(r.offset_I, 0.25 + -0.5 * r.int_offset_I);
    EXPECT_EQ(r.offset_I_old, 0.25);
    EXPECT_EQ(r.offsetScale, -0.5);
}

TEST(CalibIQModApply, FullRecordOf360Points)
{
    const Modulator m{-0.6, 0.75, 0.97, -2.0, 0.004, 0.006};
    ORVIK_struc_calibIQMod r = make_record(m, 360);
    ASSERT_EQ(ORVIK_appl_calibIQMod(&r), 0);
    EXPECT_NEAR(r.int_ki, m.ki, 2e-14);
    EXPECT_NEAR(r.int_kq, m.kq, 2e-14);
    EXPECT_NEAR(r.int_ampImbalance, m.g, 2e-14);
    EXPECT_NEAR(r.int_phaImbalance_deg, m.phi_deg, 2e-12);
}

TEST(CalibIQModApply, RefusedRecordIsLeftUntouched)
{
    ORVIK_struc_calibIQMod r = make_record(kTypical);
    // Marks one fitted and one corrected field, so a reset to zero would show in the byte
    // comparison; in a freshly zeroed record it would go unnoticed.
    r.int_ki = 5.0;
    r.corr_a11 = 7.0;
    for (int pno : {-1, 0, 361, INT_MAX, INT_MIN}) {
        r.pno = pno;
        ORVIK_struc_calibIQMod before;
        // memcpy also copies any padding bytes, which plain assignment need not do, so memcmp
        // compares like with like.
        std::memcpy(&before, &r, sizeof r);
        EXPECT_EQ(ORVIK_appl_calibIQMod(&r), -1) << pno;
        EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0) << pno;
    }
    EXPECT_EQ(ORVIK_appl_calibIQMod(nullptr), -1);
}

// The increment that the application step computes from given int_ fields,
// with the library's own tangent and cosine.
struct Increment {
    double t, s;
};

Increment increment_of(double phaDeg, double amp, double scale)
{
    // The scale is applied to the degrees before the conversion to radians; keeping this order is
    // what lets callers compare the results bit for bit.
    const double p = phaDeg * scale;
    return {cr_tan(-p * kPi / 180.0), 1.0 / (cr_cos(p * kPi / 180.0) * std::sqrt(amp))};
}

TEST(CalibIQModApply, FailedFitAppliesThePreviousFit)
{
    ORVIK_struc_calibIQMod r = make_record(kTypical, 4);
    // Every measured point the same: no distortion can be derived.
    const double sI[4] = {0.5, 0.0, -0.5, 0.0};
    const double sQ[4] = {0.0, 0.5, 0.0, -0.5};
    for (int i = 0; i < 4; ++i) {
        r.dataIn_I[i] = sI[i];
        r.dataIn_Q[i] = sQ[i];
        r.dataOut_I[i] = 0.2;
        r.dataOut_Q[i] = -0.1;
    }
    r.int_ki = 0.5;
    r.int_kq = 0.1;
    r.int_offset_I = 0.03;
    r.int_offset_Q = 0.04;
    r.int_phaImbalance_deg = 2.0;
    r.int_ampImbalance = 1.21;
    r.corr_a12_old = 0.2;
    r.offset_I_old = 1.0;
    // Unlike a refused count, a failed fit still writes: it returns -1 and keeps the int_ fields,
    // but computes the new correction and offsets from them. A caller must not read -1 as an
    // unchanged record.
    EXPECT_EQ(ORVIK_appl_calibIQMod(&r), -1);
    EXPECT_EQ(r.int_ki, 0.5);
    EXPECT_EQ(r.int_kq, 0.1);
    EXPECT_EQ(r.int_phaImbalance_deg, 2.0);
    EXPECT_EQ(r.int_ampImbalance, 1.21);
    const Increment inc = increment_of(2.0, 1.21, 1.0);
    EXPECT_SAME_BITS(r.corr_a12, inc.t + 0.2 * inc.s);
    EXPECT_SAME_BITS(r.corr_a22, inc.s);
    EXPECT_REL(r.corr_a22, 1.0 / (std::cos(rad(2.0)) * 1.1), 1e-15);
    EXPECT_EQ(r.offset_I, 1.0 + 0.03);
    EXPECT_EQ(r.offset_Q, 0.04);
}

TEST(CalibIQModApply, EveryAllocationFailure)
{
    krevtest::for_each_alloc_failure([](long k) {
        ORVIK_struc_calibIQMod r = make_record(kTypical);
        // The stored values differ from what the points would give (3 degrees and 1.05), so the
        // resulting correction reveals which fit was used.
        r.int_phaImbalance_deg = -1.0;
        r.int_ampImbalance = 0.81;
        r.int_ki = 42.0;
        const int status = ORVIK_appl_calibIQMod(&r);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_NEAR(r.int_ki, 0.9, 2e-15);
        } else {
            EXPECT_EQ(status, -1) << "k = " << k;
            EXPECT_EQ(r.int_ki, 42.0) << "k = " << k;
            const Increment inc = increment_of(-1.0, 0.81, 1.0);
            EXPECT_SAME_BITS(r.corr_a12, inc.t);
            EXPECT_SAME_BITS(r.corr_a22, inc.s);
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "k = " << k;
    });
}

} // namespace
