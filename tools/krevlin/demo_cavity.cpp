// SPDX-License-Identifier: BSD-3-Clause
/*
 * demo_cavity.cpp - a superconducting 1.3 GHz cavity pulse simulated and
 * diagnosed: loaded Q, detuning, Lorentz-force detuning and the calibration
 * of the forward and reflected channels.
 */
#include "demo_cavity.h"

#include "KREV_cavity.h"
#include "splitmix_rng.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace krevlin_tool {

namespace {

using cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;

// exp(z) - 1 without cancellation for small |z|.
cplx expm1c(cplx z)
{
    const double s = std::sin(0.5 * z.imag());
    return cplx(std::expm1(z.real()) * std::cos(z.imag()) - 2.0 * s * s,
                std::exp(z.real()) * std::sin(z.imag()));
}

struct Pulse {
    std::vector<cplx> V, Vf;
    std::vector<double> detuning_Hz;
};

// dV/dt = -(w - j dw) V + 2 w V_f over each sample interval with the drive and
// the detuning held at their values at the interval's start: the exact step
// of the linear equation, dw = 2 pi (df0 - K |V|^2) following the field.
Pulse simulate(int nFill, int nFlat, int nDecay, cplx fillDrive, cplx flatDrive, double dt,
               double fHalf, double df0, double kLfd)
{
    const double w = 2.0 * kPi * fHalf;
    Pulse p;
    const int n = nFill + nFlat + nDecay;
    p.V.resize(static_cast<std::size_t>(n));
    p.Vf.resize(static_cast<std::size_t>(n));
    p.detuning_Hz.resize(static_cast<std::size_t>(n));
    cplx v(0.0, 0.0);
    for (int k = 0; k < n; ++k) {
        const cplx vf = k < nFill ? fillDrive : k < nFill + nFlat ? flatDrive : cplx(0.0, 0.0);
        const double df = df0 - kLfd * std::norm(v);
        const std::size_t i = static_cast<std::size_t>(k);
        p.V[i] = v;
        p.Vf[i] = vf;
        p.detuning_Hz[i] = df;
        const cplx a(-w, 2.0 * kPi * df);
        const cplx em1 = expm1c(a * dt);
        v = v * (em1 + 1.0) + em1 / a * (2.0 * w) * vf;
    }
    return p;
}

// The measured channels: V_f = a F + b R, V_r = V - V_f = c F + d R, with
// noise of sigma on each component.
void measure(const Pulse &p, const cplx abcd[4], double sigma, krevlin_common::SplitMixRng &rng,
             std::vector<double> *out)
{
    const cplx det = abcd[0] * abcd[3] - abcd[1] * abcd[2];
    const std::size_t n = p.V.size();
    for (int c = 0; c < 6; ++c) {
        out[c].resize(n);
    }
    const auto gauss = [&]() {
        const double u1 = rng.uniform();
        const double u2 = rng.uniform();
        return sigma * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
    };
    for (std::size_t k = 0; k < n; ++k) {
        const cplx vr = p.V[k] - p.Vf[k];
        const cplx F = (abcd[3] * p.Vf[k] - abcd[1] * vr) / det;
        const cplx R = (abcd[0] * vr - abcd[2] * p.Vf[k]) / det;
        out[0][k] = p.V[k].real() + gauss();
        out[1][k] = p.V[k].imag() + gauss();
        out[2][k] = F.real() + gauss();
        out[3][k] = F.imag() + gauss();
        out[4][k] = R.real() + gauss();
        out[5][k] = R.imag() + gauss();
    }
}

bool line(std::FILE *out, const char *name, double set, double got, double bound)
{
    const double err = got - set;
    const bool ok = std::isfinite(got) && std::fabs(err) <= bound;
    std::fprintf(out, "  %-26s %12.5f %12.5f %11.2e %10.2e  %s\n", name, set, got, err, bound,
                 ok ? "ok" : "MISSED");
    return ok;
}

} // namespace

int demo_cavity_report(std::FILE *out)
{
    const double f0 = 1.3e9;
    const double qLoaded = 3.0e6;
    const double fHalf = f0 / (2.0 * qLoaded);
    const double dt = 1e-6;
    const double df0 = 200.0; // detuning at zero field, Hz
    const double kLfd = 0.5;  // Hz/MV^2
    const double tau = 1.0 / (2.0 * kPi * fHalf);
    const int nFill = static_cast<int>(std::lround(tau * std::log(2.0) / dt));
    const int nFlat = 800, nDecay = 1200;
    const int window = 21;
    const double sigmaRel = 1e-4; // noise per component, of the flat-top field
    const cplx abcd[4] = {std::polar(1.05, 10.0 * kPi / 180.0), std::polar(0.08, -40.0 * kPi / 180.0),
                          std::polar(0.06, 25.0 * kPi / 180.0), std::polar(0.95, -15.0 * kPi / 180.0)};
    krevlin_common::SplitMixRng rng(20261225);

    // The low-field pulse (1 MV: Lorentz-force detuning below 1 Hz) calibrates
    // the channels and gives half-bandwidth and detuning from its decay.
    const double lowField = 1.0, highField = 20.0;
    const Pulse low = simulate(nFill, nFlat, nDecay, cplx(lowField, 0.0), cplx(lowField / 2.0, 0.0),
                               dt, fHalf, df0, kLfd);
    std::vector<double> lowCh[6];
    measure(low, abcd, sigmaRel * lowField, rng, lowCh);
    const int decayStart = nFill + nFlat + window;
    const int nFit = nDecay - window;
    double fitHalf = 0.0, fitDet = 0.0, amp0 = 0.0, pha0 = 0.0, sdHalf = 0.0, sdDet = 0.0;
    const int sDecay = KREV_cavity_decay_fit(lowCh[0].data() + decayStart, lowCh[1].data() + decayStart,
                                             nFit, dt, &fitHalf, &fitDet, &amp0, &pha0, &sdHalf, &sdDet);
    double fitAbcd[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const int sCalib = KREV_cavity_calib_fwd_refl(lowCh[0].data(), lowCh[1].data(), lowCh[2].data(),
                                                  lowCh[3].data(), lowCh[4].data(), lowCh[5].data(),
                                                  nFill, dt, window, fitHalf, fitDet, fitAbcd);

    // The full-field pulse: the calibrated forward wave, the detuning at every
    // sample with the decay's half-bandwidth, and K from the samples above
    // half the flat-top field whose slope window holds no switch of the drive.
    const Pulse high = simulate(nFill, nFlat, nDecay, cplx(highField, 0.0), cplx(highField / 2.0, 0.0),
                                dt, fHalf, df0, kLfd);
    std::vector<double> hiCh[6];
    measure(high, abcd, sigmaRel * highField, rng, hiCh);
    const std::size_t n = high.V.size();
    const cplx a(fitAbcd[0], fitAbcd[1]), b(fitAbcd[2], fitAbcd[3]);
    std::vector<double> vfI(n), vfQ(n), det(n), amp(n);
    for (std::size_t k = 0; k < n; ++k) {
        const cplx vf = a * cplx(hiCh[2][k], hiCh[3][k]) + b * cplx(hiCh[4][k], hiCh[5][k]);
        vfI[k] = vf.real();
        vfQ[k] = vf.imag();
    }
    const int sDet = KREV_cavity_detuning(hiCh[0].data(), hiCh[1].data(), vfI.data(), vfQ.data(),
                                          static_cast<int>(n), dt, window, fitHalf, nullptr, det.data());
    double maxDetErr = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const int ki = static_cast<int>(k);
        const double m = std::hypot(hiCh[0][k], hiCh[1][k]);
        const bool nearSwitch = std::abs(ki - nFill) <= window / 2 || std::abs(ki - nFill - nFlat) <= window / 2;
        amp[k] = (m > 0.5 * highField && !nearSwitch) ? m : NAN;
        if (std::isfinite(amp[k]) && std::isfinite(det[k])) {
            maxDetErr = std::fmax(maxDetErr, std::fabs(det[k] - high.detuning_Hz[k]));
        }
    }
    double fitK = 0.0, fitDf0 = 0.0;
    const int sLfd = KREV_cavity_lfd_fit(amp.data(), det.data(), static_cast<int>(n), &fitK, &fitDf0);

    std::fprintf(out, "Superconducting cavity at %.1f GHz: fill %d us, flat top %d us, decay %d us,"
                      " dt %.0f us, noise %.0e of the field\n",
                 f0 / 1e9, nFill, nFlat, nDecay, dt * 1e6, sigmaRel);
    std::fprintf(out, "  a 1 MV pulse calibrates the channels (decay fit, KREV_cavity_calib_fwd_refl on"
                      " the fill); a 20 MV pulse with Lorentz-force detuning gives K\n");
    std::fprintf(out, "  %-26s %12s %12s %11s %10s\n", "", "set", "recovered", "error", "bound");
    // Bounds: f_half five reported standard deviations (at least 1e-3 Hz);
    // the decay's detuning 1 Hz (the Lorentz-force detuning at 1 MV is at most
    // 0.5 Hz); K 1 %, df0 2 Hz and each of a .. d 0.01, several times what the
    // noise and the slope window leave here (about 1e-4 of K, 0.3 Hz, 1e-3).
    const bool statusOk = sDecay == 0 && sCalib == 0 && sDet == 0 && sLfd == 0;
    bool ok = statusOk;
    ok = line(out, "half-bandwidth / Hz", fHalf, fitHalf, std::fmax(5.0 * sdHalf, 1e-3)) && ok;
    ok = line(out, "loaded Q / 1e6", qLoaded / 1e6, f0 / (2.0 * fitHalf) / 1e6,
              qLoaded / 1e6 * std::fmax(5.0 * sdHalf, 1e-3) / fHalf) && ok;
    // The decay's detuning: the mean over the fit of df0 - K |V|^2, within
    // 1 Hz of df0 at 1 MV.
    ok = line(out, "detuning (1 MV decay) / Hz", df0, fitDet, 1.0) && ok;
    ok = line(out, "K / (Hz/MV^2)", kLfd, fitK, 1e-2 * kLfd) && ok;
    ok = line(out, "detuning at 0 MV / Hz", df0, fitDf0, 2.0) && ok;
    const char *names[8] = {"Re a", "Im a", "Re b", "Im b", "Re c", "Im c", "Re d", "Im d"};
    for (int i = 0; i < 8; ++i) {
        const cplx z = abcd[i / 2];
        ok = line(out, names[i], i % 2 == 0 ? z.real() : z.imag(), fitAbcd[i], 1e-2) && ok;
    }
    std::fprintf(out, "  in-pulse detuning: largest error %.2f Hz over the samples above %.0f MV"
                      " (set %.1f .. %.1f Hz)\n",
                 maxDetErr, 0.5 * highField, df0 - kLfd * highField * highField, df0);
    std::fprintf(out, "  statuses %d %d %d %d: %s\n", sDecay, sCalib, sDet, sLfd,
                 ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

} // namespace krevlin_tool
