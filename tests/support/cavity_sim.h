// SPDX-License-Identifier: BSD-3-Clause
/*
 * cavity_sim.h - a cavity simulator for the tests and the Monte Carlo study of
 * the cavity diagnostics, independent of the estimators.
 *
 * dV/dt = -(w - j dw) V + 2 w V_f, w = 2 pi f_half, dw = 2 pi df, the drive
 * V_f held constant over each sample interval [t_k, t_k + dt).
 *
 * - exact(): constant parameters, the exact step of the linear equation:
 *   V_{k+1} = V_k E + (E - 1) / a 2 w V_f,k with a = -(w - j dw), E = exp(a dt),
 *   E - 1 formed without cancellation.
 * - lorentz(): Lorentz-force detuning dw(t) = 2 pi (df0 - K |V|^2) reached
 *   through a first-order mechanical response of time constant tau_m (tau_m = 0:
 *   the static law), integrated by the classical Runge-Kutta method with
 *   `substeps` steps per sample (in double: a 4th-order step on a grid that
 *   fine is exact to well below the tolerances it serves).
 */
#ifndef KREVLIN_TESTS_CAVITY_SIM_H
#define KREVLIN_TESTS_CAVITY_SIM_H

#include "splitmix_rng.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace cavsim {

using cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;

// exp(z) - 1 without cancellation for small |z|.
inline cplx expm1c(cplx z)
{
    const double x = z.real();
    const double y = z.imag();
    const double s = std::sin(0.5 * y);
    return cplx(std::expm1(x) * std::cos(y) - 2.0 * s * s, std::exp(x) * std::sin(y));
}

// Field at t_k = k dt, k = 0 .. drive.size() - 1, from V0 at t_0.
inline std::vector<cplx> exact(const std::vector<cplx> &drive, double dt, double fHalf_Hz,
                               double detuning_Hz, cplx V0 = cplx(0.0, 0.0))
{
    const double w = 2.0 * kPi * fHalf_Hz;
    const cplx a(-w, 2.0 * kPi * detuning_Hz);
    const cplx em1 = expm1c(a * dt);
    const cplx E = em1 + 1.0;
    const cplx G = em1 / a * (2.0 * w);
    std::vector<cplx> V(drive.size());
    cplx v = V0;
    for (std::size_t k = 0; k < drive.size(); ++k) {
        V[k] = v;
        v = v * E + G * drive[k];
    }
    return V;
}

struct LorentzRun {
    std::vector<cplx> V;             // field at t_k
    std::vector<double> detuning_Hz; // detuning at t_k
};

// Lorentz-force detuning through a first-order mechanical response.
inline LorentzRun lorentz(const std::vector<cplx> &drive, double dt, double fHalf_Hz,
                          double detuning0_Hz, double kLfd, double tauM_s, int substeps = 32)
{
    const double w = 2.0 * kPi * fHalf_Hz;
    const double h = dt / substeps;
    struct State {
        cplx V;
        double dw;
    };
    const auto staticDw = [&](cplx V) { return 2.0 * kPi * (detuning0_Hz - kLfd * std::norm(V)); };
    const auto deriv = [&](const State &s, cplx Vf) {
        const double dw = tauM_s > 0.0 ? s.dw : staticDw(s.V);
        State d;
        d.V = -cplx(w, -dw) * s.V + 2.0 * w * Vf;
        d.dw = tauM_s > 0.0 ? (staticDw(s.V) - s.dw) / tauM_s : 0.0;
        return d;
    };
    const auto axpy = [](const State &s, double c, const State &d) {
        return State{s.V + c * d.V, s.dw + c * d.dw};
    };
    LorentzRun run;
    run.V.resize(drive.size());
    run.detuning_Hz.resize(drive.size());
    State s{cplx(0.0, 0.0), staticDw(cplx(0.0, 0.0))};
    for (std::size_t k = 0; k < drive.size(); ++k) {
        run.V[k] = s.V;
        run.detuning_Hz[k] = (tauM_s > 0.0 ? s.dw : staticDw(s.V)) / (2.0 * kPi);
        for (int i = 0; i < substeps; ++i) {
            const State k1 = deriv(s, drive[k]);
            const State k2 = deriv(axpy(s, 0.5 * h, k1), drive[k]);
            const State k3 = deriv(axpy(s, 0.5 * h, k2), drive[k]);
            const State k4 = deriv(axpy(s, h, k3), drive[k]);
            s.V += h / 6.0 * (k1.V + 2.0 * k2.V + 2.0 * k3.V + k4.V);
            s.dw += h / 6.0 * (k1.dw + 2.0 * k2.dw + 2.0 * k3.dw + k4.dw);
        }
    }
    return run;
}

// The measured forward F and reflected R of the true waves V_f and
// V_r = V - V_f for V_f = a F + b R, V_r = c F + d R.
inline void distort(const std::vector<cplx> &V, const std::vector<cplx> &Vf, const cplx abcd[4],
                    std::vector<cplx> *F, std::vector<cplx> *R)
{
    const cplx det = abcd[0] * abcd[3] - abcd[1] * abcd[2];
    F->resize(V.size());
    R->resize(V.size());
    for (std::size_t k = 0; k < V.size(); ++k) {
        const cplx vr = V[k] - Vf[k];
        (*F)[k] = (abcd[3] * Vf[k] - abcd[1] * vr) / det;
        (*R)[k] = (abcd[0] * vr - abcd[2] * Vf[k]) / det;
    }
}

inline void split(const std::vector<cplx> &z, std::vector<double> *re, std::vector<double> *im)
{
    re->resize(z.size());
    im->resize(z.size());
    for (std::size_t k = 0; k < z.size(); ++k) {
        (*re)[k] = z[k].real();
        (*im)[k] = z[k].imag();
    }
}

// Cramer-Rao standard deviation of either rate of the decay
// A0 exp(j phi0) exp((-w + j dw) k dt) in Hz, for n samples and noise sigma on
// each of I and Q: sigma / (A0 sqrt(sum e_k (k - kbar)^2)) / (2 pi dt) with
// e_k = exp(-2 w dt k) and kbar the mean of k weighted by e_k.
inline double decay_rate_crb_hz(int n, double dt, double fHalf_Hz, double A0, double sigma)
{
    const double u = 2.0 * kPi * fHalf_Hz * dt;
    double s0 = 0.0, s1 = 0.0;
    for (int k = 0; k < n; ++k) {
        s0 += std::exp(-2.0 * u * k);
        s1 += k * std::exp(-2.0 * u * k);
    }
    double spread = 0.0;
    for (int k = 0; k < n; ++k) {
        const double dk = k - s1 / s0;
        spread += std::exp(-2.0 * u * k) * dk * dk;
    }
    return sigma / (A0 * std::sqrt(spread)) / (2.0 * kPi * dt);
}

// splitmix64 and Box-Muller: the same draws on every platform.
using Rng = krevlin_common::SplitMixRng;

} // namespace cavsim

#endif /* KREVLIN_TESTS_CAVITY_SIM_H */
