// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_calibIQMod_update: one round without noise removes the image and the
 * offset at every phase of the modulator's gain and keeps the chain's gain;
 * a fraction of the step leaves that fraction of the image; refusals leave
 * the record untouched.
 */
#include "KREV_calib.h"

#include "bad_input.h"
#include "test_util.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>

namespace {

using cplx = std::complex<double>;
using krevtest::kInf;
using krevtest::kNaN;

constexpr double kPi = 3.141592653589793;

struct M2 {
    double a11, a12, a21, a22;
};

M2 mul(const M2 &x, const M2 &y)
{
    return {x.a11 * y.a11 + x.a12 * y.a21, x.a11 * y.a12 + x.a12 * y.a22,
            x.a21 * y.a11 + x.a22 * y.a21, x.a21 * y.a12 + x.a22 * y.a22};
}

// z -> alpha z + beta conj(z) of a real 2 x 2 map.
cplx alpha(const M2 &m) { return 0.5 * cplx(m.a11 + m.a22, m.a21 - m.a12); }
cplx beta(const M2 &m) { return 0.5 * cplx(m.a11 - m.a22, m.a21 + m.a12); }

// The modulator: measured = D(g, phi) K (drive + offset), K = |K| e^{j theta}.
struct Modulator {
    double gain = 0.93, theta_deg = 0.0, g = 1.05, phi_deg = 3.0, oI = 0.01, oQ = -0.02;
    M2 matrix() const
    {
        const double ki = gain * std::cos(theta_deg * kPi / 180.0);
        const double kq = gain * std::sin(theta_deg * kPi / 180.0);
        const double gs = g * std::sin(phi_deg * kPi / 180.0);
        const double gc = g * std::cos(phi_deg * kPi / 180.0);
        return {ki + gs * kq, -kq + gs * ki, gc * kq, gc * ki};
    }
};

// One round's points: 16 on a ring of radius 0.5 through the correction in force.
void measure(const Modulator &mod, ORVIK_struc_calibIQMod *rec)
{
    const M2 M = mod.matrix();
    rec->pno = 16;
    for (int i = 0; i < 16; ++i) {
        const double t = 2.0 * kPi * i / 16;
        const double sI = 0.5 * std::cos(t);
        const double sQ = 0.5 * std::sin(t);
        const double dI = rec->corr_a11_old * sI + rec->corr_a12_old * sQ + rec->offset_I_old + mod.oI;
        const double dQ = rec->corr_a21_old * sI + rec->corr_a22_old * sQ + rec->offset_Q_old + mod.oQ;
        rec->dataIn_I[i] = sI;
        rec->dataIn_Q[i] = sQ;
        rec->dataOut_I[i] = M.a11 * dI + M.a12 * dQ;
        rec->dataOut_Q[i] = M.a21 * dI + M.a22 * dQ;
    }
}

std::unique_ptr<ORVIK_struc_calibIQMod> fresh()
{
    std::unique_ptr<ORVIK_struc_calibIQMod> rec(new ORVIK_struc_calibIQMod());
    std::memset(rec.get(), 0, sizeof *rec);
    rec->corr_a11_old = 1.0;
    rec->corr_a22_old = 1.0;
    rec->phaImbalanceScale = 1.0;
    rec->offsetScale = -1.0;
    return rec;
}

double irr_dB(const M2 &m) { return 20.0 * std::log10(std::abs(alpha(m)) / std::abs(beta(m))); }

// Every phase of the gain in 10 degree steps, from no correction and from a
// correction already in force: after one round the chain is the fitted gain
// alone (image rejection above 250 dB, no offset, the gain of the chain
// before the round).
TEST(CalibIQModUpdate, OneRoundAtEveryLoopPhase)
{
    for (int deg = -180; deg < 180; deg += 10) {
        SCOPED_TRACE(deg);
        Modulator mod;
        mod.theta_deg = deg;
        const M2 M = mod.matrix();
        for (bool corrected : {false, true}) {
            auto rec = fresh();
            if (corrected) {
                rec->corr_a11_old = 1.02;
                rec->corr_a12_old = -0.04;
                rec->corr_a21_old = 0.01;
                rec->corr_a22_old = 0.97;
                rec->offset_I_old = 0.003;
                rec->offset_Q_old = 0.002;
            }
            const M2 C{rec->corr_a11_old, rec->corr_a12_old, rec->corr_a21_old, rec->corr_a22_old};
            const cplx gainBefore = alpha(mul(M, C));
            measure(mod, rec.get());
            ASSERT_EQ(KREV_calibIQMod_update(rec.get(), 1.0), 0);
            const M2 Cn{rec->corr_a11, rec->corr_a12, rec->corr_a21, rec->corr_a22};
            const M2 chain = mul(M, Cn);
            EXPECT_GT(irr_dB(chain), 250.0);
            EXPECT_LT(std::abs(alpha(chain) - gainBefore), 1e-14 * std::abs(gainBefore));
            // The offset that reaches the modulator cancels its own.
            EXPECT_LT(std::hypot(rec->offset_I + mod.oI, rec->offset_Q + mod.oQ), 1e-15);
            // The same fit as the specified step, into the same fields.
            auto ref = fresh();
            std::memcpy(ref.get(), rec.get(), sizeof *rec);
            ASSERT_EQ(ORVIK_appl_calibIQMod(ref.get()), 0);
            EXPECT_EQ(ref->int_ki, rec->int_ki);
            EXPECT_EQ(ref->int_kq, rec->int_kq);
            EXPECT_EQ(ref->int_phaImbalance_deg, rec->int_phaImbalance_deg);
            EXPECT_EQ(ref->int_ampImbalance, rec->int_ampImbalance);
            EXPECT_EQ(ref->int_offset_I, rec->int_offset_I);
            EXPECT_EQ(ref->int_offset_Q, rec->int_offset_Q);
        }
    }
}

// A fraction s of the step leaves the fraction 1 - s of the image: the chain
// becomes (1 - s) F + s A, whose image term is (1 - s) beta and whose gain is
// alpha; the offset moves by s of its correction.
TEST(CalibIQModUpdate, FractionOfTheStep)
{
    for (double s : {0.5, 0.25, 1.0 / 3.0}) {
        SCOPED_TRACE(s);
        Modulator mod;
        mod.theta_deg = 50.0;
        const M2 M = mod.matrix();
        auto rec = fresh();
        const double before = irr_dB(M);
        measure(mod, rec.get());
        ASSERT_EQ(KREV_calibIQMod_update(rec.get(), s), 0);
        const M2 chain = mul(M, M2{rec->corr_a11, rec->corr_a12, rec->corr_a21, rec->corr_a22});
        EXPECT_NEAR(irr_dB(chain) - before, -20.0 * std::log10(1.0 - s), 1e-9);
        EXPECT_LT(std::abs(alpha(chain) - alpha(M)), 1e-14);
        EXPECT_NEAR(rec->offset_I, -s * mod.oI, 1e-15);
        EXPECT_NEAR(rec->offset_Q, -s * mod.oQ, 1e-15);
    }
}

TEST(CalibIQModUpdate, RefusalsLeaveTheRecordUntouched)
{
    EXPECT_EQ(KREV_calibIQMod_update(nullptr, 1.0), -1);
    struct Bad {
        const char *name;
        int pno;
        double s;
        bool noPoints;
    };
    const Bad bad[] = {
        {"pno 0", 0, 1.0, false},
        {"pno negative", -1, 1.0, false},
        {"pno 361", 361, 1.0, false},
        {"step 0", 16, 0.0, false},
        {"step negative", 16, -0.5, false},
        {"step above 1", 16, 1.0000000000000002, false},
        {"step NaN", 16, kNaN, false},
        {"step infinite", 16, kInf, false},
        {"all points sent zero: no fit", 16, 1.0, true},
        {"a point not finite", 16, 1.0, false},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        Modulator mod;
        auto rec = fresh();
        measure(mod, rec.get());
        rec->pno = b.pno;
        if (b.noPoints) {
            for (int i = 0; i < 16; ++i) {
                rec->dataIn_I[i] = 0.0;
                rec->dataIn_Q[i] = 0.0;
            }
        }
        if (std::strcmp(b.name, "a point not finite") == 0) {
            rec->dataOut_Q[3] = kNaN;
        }
        // Outputs hold values of their own, to see that none is written.
        rec->int_ki = 7.0;
        rec->corr_a11 = 8.0;
        rec->offset_I = 9.0;
        auto copy = fresh();
        std::memcpy(copy.get(), rec.get(), sizeof *rec);
        EXPECT_EQ(KREV_calibIQMod_update(rec.get(), b.s), -1);
        EXPECT_EQ(std::memcmp(copy.get(), rec.get(), sizeof *rec), 0);
    }
    // The largest record and the full step are taken.
    Modulator mod;
    auto rec = fresh();
    measure(mod, rec.get());
    for (int i = 16; i < 360; ++i) {
        rec->dataIn_I[i] = rec->dataIn_I[i % 16];
        rec->dataIn_Q[i] = rec->dataIn_Q[i % 16];
        rec->dataOut_I[i] = rec->dataOut_I[i % 16];
        rec->dataOut_Q[i] = rec->dataOut_Q[i % 16];
    }
    rec->pno = 360;
    EXPECT_EQ(KREV_calibIQMod_update(rec.get(), 1.0), 0);
}

} // namespace
