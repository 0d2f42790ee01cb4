// SPDX-License-Identifier: BSD-3-Clause
/*
 * The cavity diagnostics against the simulator of cavity_sim.h: decay fit,
 * detuning over a pulse, Lorentz-force detuning constant, forward/reflected
 * calibration; noise-free recovery to stated tolerances, one noisy record
 * against the Cramer-Rao bound, and every refusal with the outputs untouched.
 */
#include "KREV_cavity.h"

#include "cavity_sim.h"
#include "test_util.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using cavsim::cplx;
using krevtest::kGuard;
using Vec = std::vector<double>;

constexpr double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A decay record of pointNum samples.
struct DecayCase {
    const char *name;
    int n;
    double dt;
    double fHalf;
    double detuning;
    double A0;
    double phi0_deg;
};

void decay_record(const DecayCase &c, Vec *I, Vec *Q)
{
    const cplx V0 = std::polar(c.A0, c.phi0_deg * kPi / 180.0);
    const std::vector<cplx> V =
        cavsim::exact(std::vector<cplx>(c.n, cplx(0.0, 0.0)), c.dt, c.fHalf, c.detuning, V0);
    cavsim::split(V, I, Q);
}

/* ------------------------------------------------------------ decay fit */

// Noise-free decays: every parameter to 1e-9 (relative; the rates relative to
// f_half, the phase in degrees absolute), reported standard deviations at the
// level of rounding.
TEST(CavityDecayFit, NoiseFreeRecovery)
{
    const DecayCase cases[] = {
        {"on resonance, 1.3 time constants", 1000, 1e-6, 200.0, 0.0, 1.0, 0.0},
        {"detuned by 5 half-bandwidths", 1000, 1e-6, 200.0, 1000.0, 2.5, 120.0},
        {"negative detuning, 5 time constants", 4000, 2e-6, 100.0, -37.0, 0.3, -170.0},
        {"0.3 time constants", 1000, 1e-6, 48.0, 20.0, 12.0, 45.0},
        {"normal-conducting, fast", 4, 1e-7, 2.0e4, 5.0e3, 1e3, 179.0},
        {"phase near 180", 64, 1e-5, 300.0, -600.0, 1e-3, 179.999},
    };
    for (const DecayCase &c : cases) {
        SCOPED_TRACE(c.name);
        Vec I, Q;
        decay_record(c, &I, &Q);
        double fh = kGuard, df = kGuard, A = kGuard, ph = kGuard, sf = kGuard, sd = kGuard;
        ASSERT_EQ(KREV_cavity_decay_fit(I.data(), Q.data(), c.n, c.dt, &fh, &df, &A, &ph, &sf, &sd),
                  0);
        EXPECT_NEAR(fh, c.fHalf, 1e-9 * c.fHalf);
        EXPECT_NEAR(df, c.detuning, 1e-9 * c.fHalf);
        EXPECT_REL(A, c.A0, 1e-9);
        EXPECT_NEAR(std::remainder(ph - c.phi0_deg, 360.0), 0.0, 1e-9);
        EXPECT_GT(ph, -180.0);
        EXPECT_LE(ph, 180.0);
        EXPECT_EQ(sf, sd) << "both rates have one standard deviation";
        EXPECT_LT(sf, 1e-9 * c.fHalf);
        // The standard deviations may be left out.
        double fh2 = kGuard, df2 = kGuard, A2 = kGuard, ph2 = kGuard;
        ASSERT_EQ(KREV_cavity_decay_fit(I.data(), Q.data(), c.n, c.dt, &fh2, &df2, &A2, &ph2,
                                        nullptr, nullptr),
                  0);
        EXPECT_EQ(fh2, fh);
        EXPECT_EQ(df2, df);
    }
}

// One noisy record: the estimate within 4 of its reported standard
// deviations, and the reported deviation within 10 % of the Cramer-Rao bound
// of the true parameters and the true noise.
TEST(CavityDecayFit, NoisyRecordAgainstTheBound)
{
    const DecayCase c{"SNR 100", 4000, 1e-6, 150.0, 300.0, 1.0, 30.0};
    const double sigma = 0.01;
    Vec I, Q;
    decay_record(c, &I, &Q);
    cavsim::Rng rng(7);
    for (int k = 0; k < c.n; ++k) {
        I[k] += sigma * rng.gauss();
        Q[k] += sigma * rng.gauss();
    }
    double fh, df, A, ph, sf, sd;
    ASSERT_EQ(KREV_cavity_decay_fit(I.data(), Q.data(), c.n, c.dt, &fh, &df, &A, &ph, &sf, &sd), 0);
    const double crb = cavsim::decay_rate_crb_hz(c.n, c.dt, c.fHalf, c.A0, sigma);
    EXPECT_REL(sf, crb, 0.1);
    EXPECT_NEAR(fh, c.fHalf, 4.0 * sf);
    EXPECT_NEAR(df, c.detuning, 4.0 * sd);
}

struct DecayOut {
    double v[6] = {kGuard, kGuard, kGuard, kGuard, kGuard, kGuard};
    bool untouched() const
    {
        for (double x : v) {
            if (std::memcmp(&x, &kGuard, sizeof x) != 0) {
                return false;
            }
        }
        return true;
    }
};

TEST(CavityDecayFit, RefusalsLeaveTheOutputsUntouched)
{
    const DecayCase good{"", 16, 1e-6, 2000.0, 100.0, 1.0, 0.0};
    Vec I, Q;
    decay_record(good, &I, &Q);
    // Null pointers: each of the six that must not be null.
    for (int hole = 0; hole < 6; ++hole) {
        DecayOut o;
        double *out[4] = {&o.v[0], &o.v[1], &o.v[2], &o.v[3]};
        if (hole >= 2) {
            out[hole - 2] = nullptr;
        }
        EXPECT_EQ(KREV_cavity_decay_fit(hole == 0 ? nullptr : I.data(),
                                        hole == 1 ? nullptr : Q.data(), 16, 1e-6, out[0], out[1],
                                        out[2], out[3], &o.v[4], &o.v[5]),
                  1)
            << "hole " << hole;
        EXPECT_TRUE(o.untouched());
    }
    struct Bad {
        const char *name;
        int n;
        double dt;
        int status;
    };
    const Bad bad[] = {
        {"3 samples", 3, 1e-6, 2},       {"0 samples", 0, 1e-6, 2},
        {"negative count", -4, 1e-6, 2}, {"dt 0", 16, 0.0, 2},
        {"dt negative", 16, -1e-6, 2},   {"dt NaN", 16, kNaN, 2},
        {"dt infinite", 16, kInf, 2},
    };
    for (const Bad &b : bad) {
        DecayOut o;
        EXPECT_EQ(KREV_cavity_decay_fit(I.data(), Q.data(), b.n, b.dt, &o.v[0], &o.v[1], &o.v[2],
                                        &o.v[3], &o.v[4], &o.v[5]),
                  b.status)
            << b.name;
        EXPECT_TRUE(o.untouched()) << b.name;
    }
    // No fit: a sample that is not finite, no field, the field in one sample.
    struct NoFit {
        const char *name;
        Vec I, Q;
    };
    Vec nanI = I, infQ = Q, one(16, 0.0);
    nanI[5] = kNaN;
    infQ[15] = -kInf;
    one[3] = 1.0;
    const NoFit nofit[] = {
        {"NaN sample", nanI, Q},
        {"infinite sample", I, infQ},
        {"all zero", Vec(16, 0.0), Vec(16, 0.0)},
        {"one sample", one, Vec(16, 0.0)},
    };
    for (const NoFit &b : nofit) {
        DecayOut o;
        EXPECT_EQ(KREV_cavity_decay_fit(b.I.data(), b.Q.data(), 16, 1e-6, &o.v[0], &o.v[1],
                                        &o.v[2], &o.v[3], &o.v[4], &o.v[5]),
                  3)
            << b.name;
        EXPECT_TRUE(o.untouched()) << b.name;
    }
}

/* ------------------------------------------------- a pulse and its drive */

// A fill with constant drive from an empty cavity: the field is analytic on
// the whole record (no switching inside any window).
struct Pulse {
    double dt = 1e-6;
    double fHalf = 130.0;
    double detuning = 250.0;
    int n = 3000;
    cplx drive = std::polar(1.0, 0.4);
    std::vector<cplx> Vf, V;
    Vec vI, vQ, fI, fQ;
    void make()
    {
        Vf.assign(n, drive);
        V = cavsim::exact(Vf, dt, fHalf, detuning);
        cavsim::split(V, &vI, &vQ);
        cavsim::split(Vf, &fI, &fQ);
    }
};

/* ------------------------------------------------------------ detuning */

// The slope over 2h + 1 samples has the truncation error h (h + 1) / 6
// (|a| dt)^2 relative to V' for V = C (1 - exp(a t)): 3e-6 for these 280 Hz
// of |f_half + j df| at 1 us and a window of 5. The outputs are held to
// eps = 1e-5 of that derivative: the detuning (half-bandwidth given) to
// eps |V'| / (2 pi |V|), the estimated half-bandwidth to
// eps |V'| |V| / (2 pi |den|) with den = 2 Re(V_f V*) - |V|^2 (the
// amplification near the flat top), and the detuning from it to
// eps |V'| (1 + 2 |V_f V*| / |den|) / (2 pi |V|).
TEST(CavityDetuning, ConstantParametersFromAFill)
{
    Pulse p;
    p.n = 8000; // 6.5 time constants: a flat top at the end
    p.make();
    const int W = 5;
    const double eps = 1e-5;
    const double w = 2.0 * kPi * p.fHalf;
    const auto dV = [&](int k) { return std::abs(cplx(-w, 2.0 * kPi * p.detuning) * p.V[k] + 2.0 * w * p.Vf[k]); };
    Vec fh(p.n, kGuard), df(p.n, kGuard);
    ASSERT_EQ(KREV_cavity_detuning(p.vI.data(), p.vQ.data(), p.fI.data(), p.fQ.data(), p.n, p.dt,
                                   W, 0.0, fh.data(), df.data()),
              0);
    int observed = 0;
    for (int k = 0; k < p.n; ++k) {
        if (k < 2 || k >= p.n - 2) {
            EXPECT_TRUE(std::isnan(fh[k]) && std::isnan(df[k])) << k;
            continue;
        }
        const double n2 = std::norm(p.V[k]);
        const double den = 2.0 * (p.Vf[k] * std::conj(p.V[k])).real() - n2;
        if (std::fabs(den) < KREV_CAVITY_HALFBW_OBSERVABLE * n2) {
            EXPECT_TRUE(std::isnan(fh[k]) && std::isnan(df[k])) << k;
            continue;
        }
        ++observed;
        const double q = std::abs(p.Vf[k] * std::conj(p.V[k]));
        const double tolF = eps * dV(k) * std::sqrt(n2) / (2.0 * kPi * std::fabs(den));
        const double tolD =
            eps * dV(k) / std::sqrt(n2) * (1.0 + 2.0 * q / std::fabs(den)) / (2.0 * kPi);
        EXPECT_NEAR(fh[k], p.fHalf, tolF) << k;
        EXPECT_NEAR(df[k], p.detuning, tolD) << k;
    }
    EXPECT_GT(observed, 3000) << "the fill is observed";
    EXPECT_LT(observed, p.n - 1000) << "the flat top is not";

    // With the half-bandwidth given: the detuning at every sample whose
    // window fits, the given half-bandwidth beside it; the output may be null.
    Vec fh2(p.n, kGuard), df2(p.n, kGuard), df3(p.n, kGuard);
    ASSERT_EQ(KREV_cavity_detuning(p.vI.data(), p.vQ.data(), p.fI.data(), p.fQ.data(), p.n, p.dt,
                                   W, p.fHalf, fh2.data(), df2.data()),
              0);
    ASSERT_EQ(KREV_cavity_detuning(p.vI.data(), p.vQ.data(), p.fI.data(), p.fQ.data(), p.n, p.dt,
                                   W, p.fHalf, nullptr, df3.data()),
              0);
    for (int k = 1; k < p.n - 2; ++k) {
        if (k < 2) {
            EXPECT_TRUE(std::isnan(df2[k]));
            continue;
        }
        EXPECT_EQ(fh2[k], p.fHalf);
        EXPECT_NEAR(df2[k], p.detuning, eps * dV(k) / (2.0 * kPi * std::abs(p.V[k]))) << k;
        EXPECT_SAME_BITS(df3[k], df2[k]);
    }
    EXPECT_TRUE(std::isnan(df2[0]) && std::isnan(fh2[0]));
    EXPECT_TRUE(std::isnan(df2[p.n - 1]));
}

// The first sample of a fill has |V| = 0: NaN even where the window fits.
TEST(CavityDetuning, NoFieldIsNaN)
{
    Pulse p;
    p.n = 40;
    p.make();
    Vec I = p.vI, Q = p.vQ;
    I[10] = 0.0;
    Q[10] = 0.0;
    Vec df(p.n, kGuard);
    ASSERT_EQ(KREV_cavity_detuning(I.data(), Q.data(), p.fI.data(), p.fQ.data(), p.n, p.dt, 3,
                                   p.fHalf, nullptr, df.data()),
              0);
    EXPECT_TRUE(std::isnan(df[10]));
    EXPECT_FALSE(std::isnan(df[9]));
}

TEST(CavityDetuning, RefusalsLeaveTheOutputsUntouched)
{
    Pulse p;
    p.n = 12;
    p.make();
    const double *in[4] = {p.vI.data(), p.vQ.data(), p.fI.data(), p.fQ.data()};
    for (int hole = 0; hole < 5; ++hole) {
        Vec fh(12, kGuard), df(12, kGuard);
        const double *a[4] = {in[0], in[1], in[2], in[3]};
        if (hole < 4) {
            a[hole] = nullptr;
        }
        EXPECT_EQ(KREV_cavity_detuning(a[0], a[1], a[2], a[3], 12, p.dt, 3, 0.0, fh.data(),
                                       hole == 4 ? nullptr : df.data()),
                  1);
        EXPECT_EQ(fh, Vec(12, kGuard));
        EXPECT_EQ(df, Vec(12, kGuard));
    }
    struct Bad {
        const char *name;
        int n;
        double dt;
        int W;
        double fHalf;
    };
    const Bad bad[] = {
        {"3 samples", 3, 1e-6, 3, 0.0},        {"dt 0", 12, 0.0, 3, 0.0},
        {"dt NaN", 12, kNaN, 3, 0.0},          {"dt infinite", 12, kInf, 3, 0.0},
        {"window 1", 12, 1e-6, 1, 0.0},        {"window even", 12, 1e-6, 4, 0.0},
        {"window too long", 12, 1e-6, 13, 0.0}, {"window negative", 12, 1e-6, -3, 0.0},
        {"half-bandwidth negative", 12, 1e-6, 3, -1.0},
        {"half-bandwidth NaN", 12, 1e-6, 3, kNaN},
        {"half-bandwidth infinite", 12, 1e-6, 3, kInf},
    };
    for (const Bad &b : bad) {
        Vec fh(12, kGuard), df(12, kGuard);
        EXPECT_EQ(KREV_cavity_detuning(in[0], in[1], in[2], in[3], b.n, b.dt, b.W, b.fHalf,
                                       fh.data(), df.data()),
                  2)
            << b.name;
        EXPECT_EQ(fh, Vec(12, kGuard)) << b.name;
        EXPECT_EQ(df, Vec(12, kGuard)) << b.name;
    }
    // A window of all the samples fits once, in the middle.
    Vec df(12, kGuard);
    ASSERT_EQ(KREV_cavity_detuning(in[0], in[1], in[2], in[3], 11, p.dt, 11, p.fHalf, nullptr,
                                   df.data()),
              0);
    EXPECT_FALSE(std::isnan(df[5]));
    EXPECT_TRUE(std::isnan(df[4]) && std::isnan(df[6]));
    EXPECT_EQ(df[11], kGuard);
    for (int which = 0; which < 4; ++which) {
        Vec cols[4] = {p.vI, p.vQ, p.fI, p.fQ};
        cols[which][7] = kNaN;
        Vec out(12, kGuard);
        EXPECT_EQ(KREV_cavity_detuning(cols[0].data(), cols[1].data(), cols[2].data(), cols[3].data(),
                                       12, p.dt, 3, 0.0, nullptr, out.data()),
                  3);
        EXPECT_EQ(out, Vec(12, kGuard));
    }
}

/* ------------------------------------------------------- Lorentz force */

// A superconducting pulse: fill, then the drive lowered to hold a flat top,
// then the decay, with Lorentz-force detuning. With the static law (tau_m = 0)
// the detuning from the probe and the forward wave follows df0 - K |V|^2, and
// K and df0 come back to 1e-4.
struct LfdPulse {
    double dt = 1e-6;
    double fHalf = 130.0;
    double df0 = 50.0;
    double K = 1.0; // Hz / (unit of V)^2
    int fill = 800, flat = 700, decay = 700;
    std::vector<cplx> drive() const
    {
        std::vector<cplx> d(fill + flat + decay, cplx(0.0, 0.0));
        for (int k = 0; k < fill; ++k) {
            d[k] = cplx(12.0, 0.0);
        }
        for (int k = fill; k < fill + flat; ++k) {
            d[k] = cplx(8.0, 1.0);
        }
        return d;
    }
};

TEST(CavityLfd, StaticLorentzForceFromTheDetuning)
{
    const LfdPulse p;
    const std::vector<cplx> Vf = p.drive();
    const cavsim::LorentzRun run = cavsim::lorentz(Vf, p.dt, p.fHalf, p.df0, p.K, 0.0);
    const int n = static_cast<int>(Vf.size());
    Vec vI, vQ, fI, fQ;
    cavsim::split(run.V, &vI, &vQ);
    cavsim::split(Vf, &fI, &fQ);
    Vec df(n, kGuard);
    ASSERT_EQ(KREV_cavity_detuning(vI.data(), vQ.data(), fI.data(), fQ.data(), n, p.dt, 3, p.fHalf,
                                   nullptr, df.data()),
              0);
    // The windows across the two switchings of the drive are not derivatives.
    Vec amp(n), dfUse(n);
    double worst = 0.0;
    for (int k = 0; k < n; ++k) {
        amp[k] = std::abs(run.V[k]);
        const bool nearSwitch = std::abs(k - p.fill) <= 1 || std::abs(k - p.fill - p.flat) <= 1;
        dfUse[k] = nearSwitch ? kNaN : df[k];
        if (!std::isnan(dfUse[k])) {
            worst = std::fmax(worst, std::fabs(dfUse[k] - run.detuning_Hz[k]));
        }
    }
    EXPECT_LT(worst, 0.05) << "Hz, the detuning over the pulse (swing "
                           << p.K * std::norm(run.V[p.fill]) << " Hz)";
    double K = kGuard, d0 = kGuard;
    ASSERT_EQ(KREV_cavity_lfd_fit(amp.data(), dfUse.data(), n, &K, &d0), 0);
    EXPECT_REL(K, p.K, 1e-4);
    EXPECT_NEAR(d0, p.df0, 1e-4 * p.K * std::norm(run.V[p.fill]));
}

TEST(CavityLfd, ExactLineAndSkippedSamples)
{
    // df = 10 - 2 amp^2 exactly, with NaN and infinite samples among them.
    const Vec amp = {1.0, 2.0, kNaN, 3.0, 0.5, 4.0, 1.0};
    const Vec df = {8.0, 2.0, 1.0, -8.0, 9.5, kNaN, -kInf};
    double K = kGuard, d0 = kGuard;
    ASSERT_EQ(KREV_cavity_lfd_fit(amp.data(), df.data(), 7, &K, &d0), 0);
    EXPECT_REL(K, 2.0, 1e-15);
    EXPECT_REL(d0, 10.0, 1e-15);

    struct Bad {
        const char *name;
        Vec amp, df;
        int n;
        int status;
    };
    const Bad bad[] = {
        {"no samples", {1.0}, {1.0}, 0, 2},
        {"negative count", {1.0}, {1.0}, -1, 2},
        {"one sample", {1.0}, {1.0}, 1, 3},
        {"one usable sample", {1.0, kNaN, 2.0}, {1.0, 2.0, kNaN}, 3, 3},
        {"equal amplitudes", {2.0, -2.0, 2.0}, {1.0, 2.0, 3.0}, 3, 3},
        {"amplitudes squared overflow", {1e200, 2e200}, {1.0, 2.0}, 2, 3},
    };
    for (const Bad &b : bad) {
        double k2 = kGuard, d2 = kGuard;
        EXPECT_EQ(KREV_cavity_lfd_fit(b.amp.data(), b.df.data(), b.n, &k2, &d2), b.status)
            << b.name;
        EXPECT_EQ(k2, kGuard);
        EXPECT_EQ(d2, kGuard);
    }
    for (int hole = 0; hole < 4; ++hole) {
        double k2 = kGuard, d2 = kGuard;
        EXPECT_EQ(KREV_cavity_lfd_fit(hole == 0 ? nullptr : amp.data(),
                                      hole == 1 ? nullptr : df.data(), 7,
                                      hole == 2 ? nullptr : &k2, hole == 3 ? nullptr : &d2),
                  1);
        EXPECT_EQ(k2, kGuard);
        EXPECT_EQ(d2, kGuard);
    }
}

/* --------------------------------------- forward/reflected calibration */

struct Channels {
    Pulse p;
    cplx abcd[4] = {cplx(0.8, 0.3), cplx(0.05, -0.02), cplx(-0.1, 0.04), cplx(1.3, -0.6)};
    Vec FI, FQ, RI, RQ;
    void make()
    {
        p.make();
        std::vector<cplx> F, R;
        cavsim::distort(p.V, p.Vf, abcd, &F, &R);
        cavsim::split(F, &FI, &FQ);
        cavsim::split(R, &RI, &RQ);
    }
    int run(int n, int W, double fHalf, double det, double *out) const
    {
        return KREV_cavity_calib_fwd_refl(p.vI.data(), p.vQ.data(), FI.data(), FQ.data(),
                                          RI.data(), RQ.data(), n, p.dt, W, fHalf, det, out);
    }
};

// Noise-free fill, distorted channels: a, b, c, d to 1e-5 of |a| + |d| (the
// slope's truncation error over the window, about 1e-5 relative here).
TEST(CavityCalibFwdRefl, NoiseFreeRecovery)
{
    for (int W : {3, 5, 9}) {
        SCOPED_TRACE(W);
        Channels ch;
        ch.p.n = 2000;
        ch.make();
        double out[10];
        std::fill(out, out + 10, kGuard);
        ASSERT_EQ(ch.run(ch.p.n, W, ch.p.fHalf, ch.p.detuning, out + 1), 0);
        EXPECT_EQ(out[0], kGuard);
        EXPECT_EQ(out[9], kGuard);
        const double scale = std::abs(ch.abcd[0]) + std::abs(ch.abcd[3]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(out[1 + 2 * i], ch.abcd[i].real(), 1e-5 * scale) << i;
            EXPECT_NEAR(out[2 + 2 * i], ch.abcd[i].imag(), 1e-5 * scale) << i;
        }
        // a + c and b + d come from the probe alone, to rounding.
        EXPECT_NEAR(out[1] + out[5], (ch.abcd[0] + ch.abcd[2]).real(), 1e-12 * scale);
        EXPECT_NEAR(out[4] + out[8], (ch.abcd[1] + ch.abcd[3]).imag(), 1e-12 * scale);
    }
}

TEST(CavityCalibFwdRefl, RefusalsLeaveTheOutputUntouched)
{
    Channels ch;
    ch.p.n = 400;
    ch.make();
    const Vec guard(8, kGuard);
    const double *in[6] = {ch.p.vI.data(), ch.p.vQ.data(), ch.FI.data(),
                           ch.FQ.data(),   ch.RI.data(),   ch.RQ.data()};
    for (int hole = 0; hole < 7; ++hole) {
        Vec out = guard;
        const double *a[6];
        for (int i = 0; i < 6; ++i) {
            a[i] = i == hole ? nullptr : in[i];
        }
        EXPECT_EQ(KREV_cavity_calib_fwd_refl(a[0], a[1], a[2], a[3], a[4], a[5], 400, 1e-6, 3,
                                             130.0, 0.0, hole == 6 ? nullptr : out.data()),
                  1);
        EXPECT_EQ(out, guard);
    }
    struct Bad {
        const char *name;
        int n;
        double dt;
        int W;
        double fHalf, det;
    };
    const Bad bad[] = {
        {"window even", 400, 1e-6, 4, 130.0, 0.0},
        {"window 1", 400, 1e-6, 1, 130.0, 0.0},
        {"fewer than window + 2 samples", 6, 1e-6, 5, 130.0, 0.0},
        {"no samples", 0, 1e-6, 3, 130.0, 0.0},
        {"dt 0", 400, 0.0, 3, 130.0, 0.0},
        {"dt NaN", 400, kNaN, 3, 130.0, 0.0},
        {"half-bandwidth 0", 400, 1e-6, 3, 0.0, 0.0},
        {"half-bandwidth infinite", 400, 1e-6, 3, kInf, 0.0},
        {"detuning NaN", 400, 1e-6, 3, 130.0, kNaN},
        {"detuning infinite", 400, 1e-6, 3, 130.0, -kInf},
    };
    for (const Bad &b : bad) {
        Vec out = guard;
        EXPECT_EQ(KREV_cavity_calib_fwd_refl(in[0], in[1], in[2], in[3], in[4], in[5], b.n, b.dt,
                                             b.W, b.fHalf, b.det, out.data()),
                  2)
            << b.name;
        EXPECT_EQ(out, guard) << b.name;
    }
    // The smallest record: window + 2 samples.
    Vec out = guard;
    EXPECT_EQ(KREV_cavity_calib_fwd_refl(in[0], in[1], in[2], in[3], in[4], in[5], 5, 1e-6, 3,
                                         130.0, 250.0, out.data()),
              0);

    // No calibration: a sample not finite; F and R collinear (R a multiple of
    // F, or a flat top where every wave is constant); a channel without signal.
    struct NoFit {
        const char *name;
        Vec col[6];
    };
    Vec nanR = ch.RI, zero(400, 0.0);
    nanR[100] = kNaN;
    Vec flat[6];
    for (int i = 0; i < 6; ++i) {
        flat[i].assign(400, 0.25 * (i + 1));
    }
    Vec twiceFI(400), twiceFQ(400);
    for (int k = 0; k < 400; ++k) {
        twiceFI[k] = 2.0 * ch.FI[k] - 0.5 * ch.FQ[k];
        twiceFQ[k] = 2.0 * ch.FQ[k] + 0.5 * ch.FI[k];
    }
    const NoFit nofit[] = {
        {"NaN sample", {ch.p.vI, ch.p.vQ, ch.FI, ch.FQ, nanR, ch.RQ}},
        {"R a complex multiple of F", {ch.p.vI, ch.p.vQ, ch.FI, ch.FQ, twiceFI, twiceFQ}},
        {"flat top", {flat[0], flat[1], flat[2], flat[3], flat[4], flat[5]}},
        {"no reflected signal", {ch.p.vI, ch.p.vQ, ch.FI, ch.FQ, zero, zero}},
    };
    for (const NoFit &b : nofit) {
        Vec o = guard;
        EXPECT_EQ(KREV_cavity_calib_fwd_refl(b.col[0].data(), b.col[1].data(), b.col[2].data(),
                                             b.col[3].data(), b.col[4].data(), b.col[5].data(),
                                             400, 1e-6, 3, 130.0, 250.0, o.data()),
                  3)
            << b.name;
        EXPECT_EQ(o, guard) << b.name;
    }
}

} // namespace
