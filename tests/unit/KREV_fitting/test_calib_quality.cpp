// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_fitting's quality figures of an IQ modulator calibration: synthetic
 * modulators against the closed forms, the demo modulator, no image and no
 * leakage, noisy points against a direct fit, null outputs.
 */
#include "KREV_fitting.h"

#include "alloc_fail.h"
#include "iq_modulator.h"
#include "test_util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using krevtest::kGuard;
using Vec = std::vector<double>;

constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();

using krevtest::rad;

/* ---------------------------------------------------- calibration quality */

using krevtest::Modulator; // the model of iq_modulator.h

// Parallel arrays: index i in each vector is the same point, sent (sI, sQ) and measured (mI, mQ).
// n() reads only sI, so the four must be filled to equal length before their data pointers go to
// the fit.
struct Points {
    Vec sI, sQ, mI, mQ;
    int n() const { return static_cast<int>(sI.size()); }
};

// Sends n points evenly spaced on a circle of the given radius and measures them as M (s + o) plus
// noise. The offset is added before the matrix, so the leakage seen in the measured points is M o,
// not o itself.
Points modulate(const Modulator &m, int n, double radius, double sigma = 0.0,
                std::uint32_t seed = 3)
{
    double M[4];
    krevtest::model_matrix(m, M);
    const double a = M[0], b = M[1], c = M[2], d = M[3];
    // A fixed seed makes a given call repeat its points. Noise is drawn even for sigma 0, where it
    // adds exactly zero; mI takes its draw before mQ, so swapping the two pushes would change the
    // noisy data.
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    Points p;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * kPi * i / n;
        const double sI = radius * std::cos(t), sQ = radius * std::sin(t);
        const double xI = sI + m.oI, xQ = sQ + m.oQ;
        p.sI.push_back(sI);
        p.sQ.push_back(sQ);
        p.mI.push_back(a * xI + b * xQ + sigma * noise(gen));
        p.mQ.push_back(c * xI + d * xQ + sigma * noise(gen));
    }
    return p;
}

// The ratio |1 + g e^{-j phi}|^2 / |1 - g e^{-j phi}|^2 in dB; the common gain k cancels. For g =
// 1.05 and phi = 3 degrees this is 4.199622 / 0.005378 = 780.9, or 28.93 dB. With g = 1 and phi =
// 0 the denominator is zero, so the cases below keep at least one of them off neutral.
double irr_closed_form(double g, double phi_deg)
{
    const double gc = 2.0 * g * std::cos(rad(phi_deg));
    return 10.0 * std::log10((1.0 + gc + g * g) / (1.0 - gc + g * g));
}

TEST(KrevCalibIQModQuality, SyntheticModulatorsAgainstTheClosedForms)
{
    // The second case has zero offsets and takes the no-leakage branch at the end of the loop; the
    // last has phi = 0, leaving the gain error of 0.001 as the only source of an image.
    const Modulator cases[] = {
        {0.9, 0.2, 1.05, 3.0, 0.01, -0.02},
        {1.0, 0.0, 1.05, 3.0, 0.0, 0.0},
        {0.85, 0.25, 1.06, 4.0, 0.012, -0.018},
        {-0.3, 1.1, 0.97, -2.0, -0.05, 0.001},
        {0.5, -0.5, 1.0, 0.5, 0.2, 0.1},
        {1.2, 0.3, 1.001, 0.0, 1e-4, 0.0},
    };
    for (const Modulator &m : cases) {
        SCOPED_TRACE(testing::Message() << "g " << m.g << ", phi " << m.phi_deg);
        const Points p = modulate(m, 16, 0.5);
        double evm = kGuard, irr = kGuard, lo = kGuard;
        ASSERT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(),
                                          p.n(), &evm, &irr, &lo), 0);
        // Without noise the six fitted unknowns explain the points exactly, so only rounding is
        // left.
        EXPECT_LT(evm, 1e-12);
        EXPECT_GE(evm, 0.0);
        // The tolerance is relative above 1 dB and absolute below it, so a small figure does not
        // demand more digits than the logarithm can give.
        EXPECT_NEAR(irr, irr_closed_form(m.g, m.phi_deg), 1e-9 * std::max(1.0, irr));
        // In complex form D x K acts on z as alpha z + beta conj(z) with
        // alpha = k (1 + g e^{-j phi}) / 2 and beta = conj(k) (1 - g e^{-j phi}) / 2,
        // k = ki + j kq; the leakage is the image of the offset o, and the
        // sent points have rms magnitude 0.5.
        const std::complex<double> k(m.ki, m.kq);
        const std::complex<double> e = std::polar(m.g, -rad(m.phi_deg));
        const std::complex<double> alpha = k * (1.0 + e) / 2.0;
        const std::complex<double> beta = std::conj(k) * (1.0 - e) / 2.0;
        const std::complex<double> o(m.oI, m.oQ);
        const double leak = std::abs(alpha * o + beta * std::conj(o));
        // Exactly zero only when both offsets are; the expected figure would then be the logarithm
        // of zero. The fit may still leave offsets near 1e-16, so a bound is tested, which -inf
        // also meets.
        if (leak == 0.0) {
            EXPECT_LT(lo, -250.0) << "the fitted offsets are rounding only";
        } else {
            const double expectedLo = 20.0 * std::log10(leak / (std::abs(alpha) * 0.5));
            EXPECT_NEAR(lo, expectedLo, 1e-9 * std::max(1.0, std::fabs(expectedLo)));
        }
    }
}

TEST(KrevCalibIQModQuality, TheDemoModulatorBeforeCorrection)
{
    // g = 1.05 and phi = 3 degrees: 28.93 dB of image rejection.
    const Points p = modulate({0.9, 0.2, 1.05, 3.0, 0.01, -0.02}, 16, 0.5);
    double irr = 0.0;
    ASSERT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), 16,
                                      nullptr, &irr, nullptr), 0);
    EXPECT_NEAR(irr, 28.925912627, 1e-8);
}

TEST(KrevCalibIQModQuality, NoImageAndNoLeakage)
{
    // A pure complex gain: beta = 0 exactly, IRR +inf; no offset: -inf dBc.
    // Drive points with exact binary values keep the fit exact.
    const std::complex<double> k(0.75, -0.5);
    Points p;
    // Each point comes with its negative, so the coordinate sums are exactly zero. The products
    // are exact too: (0.5, 0.5) maps to (0.625, 0.125).
    p.sI = {1, 0, -1, 0, 0.5, -0.5};
    p.sQ = {0, 1, 0, -1, 0.5, -0.5};
    for (std::size_t i = 0; i < p.sI.size(); ++i) {
        const std::complex<double> m = k * std::complex<double>(p.sI[i], p.sQ[i]);
        p.mI.push_back(m.real());
        p.mQ.push_back(m.imag());
    }
    double evm = kGuard, irr = kGuard, lo = kGuard;
    ASSERT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), p.n(),
                                      &evm, &irr, &lo), 0);
    // Exact comparisons on purpose: a single rounding error in the fit would turn the infinities
    // into large finite figures.
    EXPECT_EQ(evm, 0.0);
    EXPECT_EQ(irr, kInf);
    EXPECT_EQ(lo, -kInf);
}

TEST(KrevCalibIQModQuality, NoisyPointsAgainstADirectFit)
{
    // EVM, IRR and leakage from an independent fit of the six unknowns
    // (long double normal equations) and the residuals formed directly.
    const Modulator m{0.8, 0.35, 1.03, -2.5, 0.03, 0.02};
    const Points p = modulate(m, 40, 0.7, 0.01, 17);
    long double N[3][3] = {}, bu[3] = {}, bv[3] = {};
    for (int i = 0; i < p.n(); ++i) {
        const long double v[3] = {p.sI[i], p.sQ[i], 1.0L};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                N[r][c] += v[r] * v[c];
            }
            bu[r] += v[r] * p.mI[i];
            bv[r] += v[r] * p.mQ[i];
        }
    }
    // Gaussian elimination on a copy, since N is used for both right-hand sides. No pivoting is
    // needed: N is symmetric positive definite for points spread round a circle, so the pivots
    // stay positive.
    auto solve = [&](const long double rhs[3], long double out[3]) {
        long double A[3][4];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                A[r][c] = N[r][c];
            }
            A[r][3] = rhs[r];
        }
        for (int k = 0; k < 3; ++k) {
            for (int r = k + 1; r < 3; ++r) {
                const long double f = A[r][k] / A[k][k];
                for (int c = k; c < 4; ++c) {
                    A[r][c] -= f * A[k][c];
                }
            }
        }
        // Back substitution runs from the last unknown up, as each row needs the ones after it.
        for (int k = 2; k >= 0; --k) {
            long double s = A[k][3];
            for (int c = k + 1; c < 3; ++c) {
                s -= A[k][c] * out[c];
            }
            out[k] = s / A[k][k];
        }
    };
    long double u[3], v[3];
    solve(bu, u);
    solve(bv, v);
    long double e2 = 0.0L, w2 = 0.0L, s2 = 0.0L;
    for (int i = 0; i < p.n(); ++i) {
        // The fitted point without its offset; the offsets u[2] and v[2] enter only the residuals,
        // so the EVM reference w2 does not grow with leakage.
        const long double wi = u[0] * p.sI[i] + u[1] * p.sQ[i];
        const long double wq = v[0] * p.sI[i] + v[1] * p.sQ[i];
        const long double ei = p.mI[i] - wi - u[2];
        const long double eq = p.mQ[i] - wq - v[2];
        e2 += ei * ei + eq * eq;
        w2 += wi * wi + wq * wq;
        s2 += static_cast<long double>(p.sI[i]) * p.sI[i] + static_cast<long double>(p.sQ[i]) * p.sQ[i];
    }
    // Splits the fitted matrix [[u0, u1], [v0, v1]] into alpha z + beta conj(z). A pure rotation
    // and scaling has u0 = v1 and u1 = -v0, which makes beta zero.
    const std::complex<long double> alpha((u[0] + v[1]) / 2.0L, (v[0] - u[1]) / 2.0L);
    const std::complex<long double> beta((u[0] - v[1]) / 2.0L, (v[0] + u[1]) / 2.0L);
    const double evmRef = static_cast<double>(100.0L * std::sqrt(e2 / w2));
    // std::norm is the squared magnitude, hence the factor 10 here and 20 for the leakage, which
    // is a ratio of amplitudes.
    const double irrRef = static_cast<double>(10.0L * std::log10(std::norm(alpha) / std::norm(beta)));
    const double loRef = static_cast<double>(
        20.0L * std::log10(std::hypot(u[2], v[2]) / (std::abs(alpha) * std::sqrt(s2 / p.n()))));

    double evm = kGuard, irr = kGuard, lo = kGuard;
    ASSERT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), p.n(),
                                      &evm, &irr, &lo), 0);
    EXPECT_REL(evm, evmRef, 1e-12);
    EXPECT_REL(irr, irrRef, 1e-12);
    EXPECT_REL(lo, loRef, 1e-12);
    // The noise of 0.01 per coordinate on 40 points of radius 0.7: about
    // sqrt(2) 0.01 sqrt((40 - 3) / 40) / (|M| 0.7) of EVM.
    EXPECT_GT(evm, 1.0);
    // With |M| near 0.88 the estimate above is 0.0136 / 0.616, about 2.2 %, so the bounds leave
    // room for the spread of one noise draw.
    EXPECT_LT(evm, 3.0);
}

TEST(KrevCalibIQModQuality, NullOutputsAreNotWritten)
{
    // A little noise keeps the EVM away from zero.
    const Points p = modulate({0.9, 0.2, 1.05, 3.0, 0.01, -0.02}, 8, 0.5, 1e-3);
    double all[3];
    // The array starts uninitialised, so a failure has to end the test before its values are read.
    ASSERT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), 8,
                                      &all[0], &all[1], &all[2]), 0);
    double one = kGuard;
    EXPECT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), 8,
                                      nullptr, nullptr, &one), 0);
    // Bit equality, not a tolerance: leaving out the other outputs must not alter how the leakage
    // is computed.
    EXPECT_SAME_BITS(one, all[2]);
    EXPECT_EQ(KREV_calibIQMod_quality(p.sI.data(), p.sQ.data(), p.mI.data(), p.mQ.data(), 8,
                                      nullptr, nullptr, nullptr), 0);
}

} // namespace
