// SPDX-License-Identifier: BSD-3-Clause
/*
 * krev_cavity_mc.cpp - Monte Carlo study of the cavity decay fit, the bias of
 * the Lorentz-force detuning constant against the mechanical time constant,
 * and the IQ modulator calibration at every loop phase. Not a test: a
 * program to run by hand (krev_cavity_mc.sh beside it), printing tables and
 * checking the targets.
 *
 * Decay fit: records of N = 1000 and 4000 samples of
 * A0 exp(j phi0) exp((-w + j dw) t), A0 = 1, with white Gaussian noise of
 * sigma = A0 / SNR on I and Q; record lengths of 0.3, 1 and 5 decay time
 * constants; detuning 0 and 5 half-bandwidths. For f_half and df: the
 * efficiency CRB / MSE, the bias in units of the bound's standard deviation,
 * and the mean reported standard deviation over the observed scatter; beside
 * it the efficiency of the log-linear fits (ln|V| and the unwrapped phase,
 * each a line weighted by |V|^2).
 *
 * Lorentz force: a superconducting pulse (fill, flat top, decay) with
 * df = df0 - K |V|^2 reached through a first-order mechanical response of
 * time constant tau_m; the detuning over the pulse from the probe and the
 * forward wave (half-bandwidth given), and K from it; the bias of K.
 *
 * Calibration: a modulator with g = 1.05, phi = 3 degrees, 16 points on a
 * ring of radius 0.5, the loop phase theta in 10 degree steps. Without noise
 * the image rejection after 1 and 20 rounds of the specified step and after
 * one round of KREV_calibIQMod_update; with noise sigma = 1e-3 of the radius
 * the median over trials after 1 and 20 rounds of each, beside the noise
 * limit of one round's fit.
 *
 * Usage: krev_cavity_mc [--trials N] [--calib-trials N] [--threads T] [--seed S]
 * Exit status 0 when every target is met, 1 otherwise.
 */
#include "KREV_calib.h"
#include "KREV_cavity.h"
#include "KREV_fitting.h"
#include "Orvik_calibIQMod.h"

#include "cavity_sim.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using cavsim::cplx;
constexpr double kPi = 3.141592653589793;

struct Options {
    int trials = 5000;
    int calibTrials = 2000;
    int threads = 6;
    std::uint64_t seed = 20261225;
};

/* ------------------------------------------------------------ decay fit */

struct Setting {
    int n;
    double snr;
    double lengthTau; // N dt in decay time constants
    double detuningRatio; // df / f_half
};

struct Acc {
    double s = 0, s2 = 0;
    void add(double x)
    {
        s += x;
        s2 += x * x;
    }
};

struct Result {
    Acc f, d, sdf, sdd, lf, ld;
    long failed = 0, done = 0;
};

// Log-linear fits: ln|V| and the unwrapped phase against k, lines weighted by |V|^2.
void loglinear(const std::vector<double> &I, const std::vector<double> &Q, double *u, double *v)
{
    const int n = static_cast<int>(I.size());
    double sw = 0, swk = 0, swl = 0, swp = 0;
    std::vector<double> ph(n);
    double prev = 0, off = 0;
    for (int k = 0; k < n; ++k) {
        double p = std::atan2(Q[k], I[k]);
        if (k > 0) {
            double dp = p + off - prev;
            while (dp > kPi) {
                off -= 2 * kPi;
                dp -= 2 * kPi;
            }
            while (dp < -kPi) {
                off += 2 * kPi;
                dp += 2 * kPi;
            }
        }
        ph[k] = p + off;
        prev = ph[k];
    }
    for (int k = 0; k < n; ++k) {
        const double w = I[k] * I[k] + Q[k] * Q[k];
        sw += w;
        swk += w * k;
        swl += w * 0.5 * std::log(w);
        swp += w * ph[k];
    }
    const double kb = swk / sw, lb = swl / sw, pb = swp / sw;
    double sxx = 0, sxl = 0, sxp = 0;
    for (int k = 0; k < n; ++k) {
        const double w = I[k] * I[k] + Q[k] * Q[k];
        sxx += w * (k - kb) * (k - kb);
        sxl += w * (k - kb) * (0.5 * std::log(w) - lb);
        sxp += w * (k - kb) * (ph[k] - pb);
    }
    *u = -sxl / sxx;
    *v = sxp / sxx;
}

void run_setting(const Setting &s, const Options &o, int index, Result *out)
{
    const double dt = 1e-6;
    const double u = s.lengthTau / s.n; // w dt
    const double fh = u / (2 * kPi * dt);
    const double df = s.detuningRatio * fh;
    std::vector<std::thread> pool;
    std::vector<Result> part(o.threads);
    std::atomic<int> next{0};
    for (int t = 0; t < o.threads; ++t) {
        pool.emplace_back([&, t] {
            std::vector<double> I(s.n), Q(s.n);
            const std::vector<cplx> clean = cavsim::exact(std::vector<cplx>(s.n, cplx(0, 0)), dt, fh,
                                                          df, std::polar(1.0, 0.7));
            for (;;) {
                const int trial = next++;
                if (trial >= o.trials) break;
                cavsim::Rng rng(o.seed + 1000003ull * index + 7919ull * trial);
                const double sigma = 1.0 / s.snr;
                for (int k = 0; k < s.n; ++k) {
                    I[k] = clean[k].real() + sigma * rng.gauss();
                    Q[k] = clean[k].imag() + sigma * rng.gauss();
                }
                double f, d, A, ph, sf, sd;
                Result &r = part[t];
                if (KREV_cavity_decay_fit(I.data(), Q.data(), s.n, dt, &f, &d, &A, &ph, &sf, &sd) != 0) {
                    ++r.failed;
                    continue;
                }
                ++r.done;
                r.f.add(f - fh);
                r.d.add(d - df);
                r.sdf.add(sf);
                r.sdd.add(sd);
                double lu, lv;
                loglinear(I, Q, &lu, &lv);
                r.lf.add(lu / (2 * kPi * dt) - fh);
                r.ld.add(lv / (2 * kPi * dt) - df);
            }
        });
    }
    for (auto &th : pool) th.join();
    for (const Result &r : part) {
        out->f.s += r.f.s; out->f.s2 += r.f.s2;
        out->d.s += r.d.s; out->d.s2 += r.d.s2;
        out->sdf.s += r.sdf.s; out->sdd.s += r.sdd.s;
        out->lf.s += r.lf.s; out->lf.s2 += r.lf.s2;
        out->ld.s += r.ld.s; out->ld.s2 += r.ld.s2;
        out->failed += r.failed;
        out->done += r.done;
    }
}

bool decay_table(const Options &o)
{
    std::printf("Decay fit: %d trials per setting, A0 = 1, sigma = 1/SNR on I and Q\n", o.trials);
    std::printf("  eff = CRB/MSE, bias in CRB sd, sd ratio = mean reported sd / observed sd;"
                " log-linear efficiency beside\n");
    std::printf("  %5s %6s %5s %5s | %6s %7s %6s | %6s %7s %6s | %8s %8s | %s\n", "N", "SNR",
                "T/tau", "df/fh", "eff f", "bias f", "sd f", "eff df", "bias df", "sd df",
                "loglin f", "loglin df", "fail");
    bool ok = true;
    int index = 0;
    for (int n : {1000, 4000}) {
        for (double snr : {30.0, 300.0, 1e4}) {
            for (double len : {0.3, 1.0, 5.0}) {
                for (double dr : {0.0, 5.0}) {
                    const Setting s{n, snr, len, dr};
                    Result r;
                    run_setting(s, o, index++, &r);
                    const double dt = 1e-6;
                    const double crb = cavsim::decay_rate_crb_hz(
                        n, dt, (len / n) / (2 * kPi * dt), 1.0, 1.0 / snr);
                    const double m = static_cast<double>(r.done);
                    const auto stats = [&](const Acc &a, double *eff, double *bias, double *sd) {
                        const double mean = a.s / m;
                        const double mse = a.s2 / m;
                        *eff = crb * crb / mse;
                        *bias = mean / crb;
                        *sd = std::sqrt(std::max(mse - mean * mean, 0.0));
                    };
                    double ef, bf, of, ed, bd, od, el, bl, ol, eld, bld, old;
                    stats(r.f, &ef, &bf, &of);
                    stats(r.d, &ed, &bd, &od);
                    stats(r.lf, &el, &bl, &ol);
                    stats(r.ld, &eld, &bld, &old);
                    const double rf = r.sdf.s / m / of;
                    const double rd = r.sdd.s / m / od;
                    // The bias of 5000 trials is known to 1/sqrt(5000) = 0.014 CRB sd.
                    const bool met = ef >= 0.9 && ed >= 0.9 && std::fabs(bf) <= 0.1 &&
                                     std::fabs(bd) <= 0.1 && std::fabs(rf - 1) <= 0.1 &&
                                     std::fabs(rd - 1) <= 0.1 && r.failed == 0;
                    ok = ok && met;
                    std::printf("  %5d %6.0f %5.1f %5.1f | %6.3f %+7.3f %6.3f | %6.3f %+7.3f %6.3f |"
                                " %8.3f %8.3f | %ld%s\n",
                                n, snr, len, dr, ef, bf, rf, ed, bd, rd, el, eld, r.failed,
                                met ? "" : "  (target missed)");
                    std::fflush(stdout);
                }
            }
        }
    }
    return ok;
}

/* -------------------------------------------------------- Lorentz force */

void lfd_table()
{
    const double dt = 1e-6, fh = 130.0, df0 = 50.0, K = 1.0;
    const int fill = 800, flat = 700, decay = 700, n = fill + flat + decay;
    std::vector<cplx> drive(n, cplx(0, 0));
    for (int k = 0; k < fill; ++k) drive[k] = cplx(12.0, 0.0);
    for (int k = fill; k < fill + flat; ++k) drive[k] = cplx(8.0, 1.0);
    std::printf("\nLorentz-force detuning: f_half %.0f Hz, df0 %.0f Hz, K %.1f Hz/unit^2, pulse of"
                " %d us fill, %d us flat top, %d us decay, no noise\n",
                fh, df0, K, fill, flat, decay);
    std::printf("  %10s %12s %12s %14s\n", "tau_m/ms", "K fitted", "bias of K", "df0 fitted/Hz");
    for (double tau : {0.0, 0.01, 0.03, 0.1, 0.3, 1.0}) {
        const cavsim::LorentzRun run = cavsim::lorentz(drive, dt, fh, df0, K, tau * 1e-3);
        std::vector<double> vI, vQ, fI, fQ, det(n), amp(n);
        cavsim::split(run.V, &vI, &vQ);
        cavsim::split(drive, &fI, &fQ);
        KREV_cavity_detuning(vI.data(), vQ.data(), fI.data(), fQ.data(), n, dt, 3, fh, nullptr,
                             det.data());
        for (int k = 0; k < n; ++k) {
            amp[k] = std::abs(run.V[k]);
            if (std::abs(k - fill) <= 1 || std::abs(k - fill - flat) <= 1) det[k] = std::nan("");
        }
        double Kf = 0, d0 = 0;
        KREV_cavity_lfd_fit(amp.data(), det.data(), n, &Kf, &d0);
        std::printf("  %10.2f %12.6f %+11.2f%% %14.3f\n", tau, Kf, 100.0 * (Kf - K) / K, d0);
    }
}

/* ---------------------------------------------------------- calibration */

struct Chain {
    double a11, a12, a21, a22, oI, oQ;
};

Chain modulator(double thetaDeg)
{
    const double g = 1.05, phi = 3.0 * kPi / 180.0, gain = 0.93;
    const double ki = gain * std::cos(thetaDeg * kPi / 180.0);
    const double kq = gain * std::sin(thetaDeg * kPi / 180.0);
    const double gs = g * std::sin(phi), gc = g * std::cos(phi);
    return {ki + gs * kq, -kq + gs * ki, gc * kq, gc * ki, 0.01, -0.02};
}

// IRR of the true chain M C.
double chain_irr(const Chain &M, const ORVIK_struc_calibIQMod &r)
{
    const double c11 = M.a11 * r.corr_a11_old + M.a12 * r.corr_a21_old;
    const double c12 = M.a11 * r.corr_a12_old + M.a12 * r.corr_a22_old;
    const double c21 = M.a21 * r.corr_a11_old + M.a22 * r.corr_a21_old;
    const double c22 = M.a21 * r.corr_a12_old + M.a22 * r.corr_a22_old;
    const double al = std::hypot(c11 + c22, c21 - c12);
    const double be = std::hypot(c11 - c22, c21 + c12);
    return be == 0.0 ? 400.0 : std::min(400.0, 20.0 * std::log10(al / be));
}

void measure(const Chain &M, double sigma, cavsim::Rng *rng, ORVIK_struc_calibIQMod *r)
{
    r->pno = 16;
    for (int i = 0; i < 16; ++i) {
        const double t = 2 * kPi * i / 16;
        const double sI = 0.5 * std::cos(t), sQ = 0.5 * std::sin(t);
        const double dI = r->corr_a11_old * sI + r->corr_a12_old * sQ + r->offset_I_old + M.oI;
        const double dQ = r->corr_a21_old * sI + r->corr_a22_old * sQ + r->offset_Q_old + M.oQ;
        r->dataIn_I[i] = sI;
        r->dataIn_Q[i] = sQ;
        r->dataOut_I[i] = M.a11 * dI + M.a12 * dQ + (sigma > 0 ? sigma * rng->gauss() : 0.0);
        r->dataOut_Q[i] = M.a21 * dI + M.a22 * dQ + (sigma > 0 ? sigma * rng->gauss() : 0.0);
    }
}

// IRR of the chain after `rounds` rounds of one method (0 specified, 1 full).
double rounds_irr(double theta, int method, int rounds, double sigma, cavsim::Rng *rng)
{
    const Chain M = modulator(theta);
    ORVIK_struc_calibIQMod r;
    std::memset(&r, 0, sizeof r);
    r.corr_a11_old = r.corr_a22_old = 1.0;
    r.phaImbalanceScale = 1.0;
    r.offsetScale = -1.0;
    for (int i = 0; i < rounds; ++i) {
        measure(M, sigma, rng, &r);
        if (method == 0) {
            ORVIK_appl_calibIQMod(&r);
        } else {
            KREV_calibIQMod_update(&r, 1.0);
        }
        r.corr_a11_old = r.corr_a11;
        r.corr_a12_old = r.corr_a12;
        r.corr_a21_old = r.corr_a21;
        r.corr_a22_old = r.corr_a22;
        r.offset_I_old = r.offset_I;
        r.offset_Q_old = r.offset_Q;
        if (!std::isfinite(r.corr_a11)) return 0.0;
    }
    return chain_irr(M, r);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool calib_table(const Options &o)
{
    const double sigma = 1e-3 * 0.5;
    // Median IRR a pure gain shows in one round's fit: 10 log10(|alpha|^2 N R^2 / (2 ln 2 sigma^2)).
    const double gain = std::hypot(0.93 * (1.0 + 1.05 * std::cos(3.0 * kPi / 180.0)), 0.93 * 1.05 * std::sin(3.0 * kPi / 180.0)) / 2.0;
    const double limit = 10 * std::log10(gain * gain * 16 * 0.25 / (2 * std::log(2.0) * sigma * sigma));
    std::printf("\nIQ modulator calibration: g = 1.05, phi = 3 deg (28.9 dB before), 16 points of"
                " radius 0.5; image rejection of the true chain, dB\n");
    std::printf("  noise: sigma %.0e (median of %d trials); noise limit of one round's fit %.1f dB\n",
                sigma, o.calibTrials, limit);
    std::printf("  %6s | %9s %9s %9s | %9s %9s %9s %9s\n", "theta", "step 1", "step 20", "full 1",
                "n step 1", "n step 20", "n full 1", "n full 20");
    bool ok = true;
    for (int th = 0; th < 360; th += 10) {
        const double s1 = rounds_irr(th, 0, 1, 0.0, nullptr);
        const double s20 = rounds_irr(th, 0, 20, 0.0, nullptr);
        const double f1 = rounds_irr(th, 1, 1, 0.0, nullptr);
        std::vector<double> ns1(o.calibTrials), ns20(o.calibTrials), nf1(o.calibTrials), nf20(o.calibTrials);
        std::vector<std::thread> pool;
        for (int t = 0; t < o.threads; ++t) {
            pool.emplace_back([&, t] {
                for (int i = t; i < o.calibTrials; i += o.threads) {
                    cavsim::Rng rng(o.seed + 104729ull * th + 31ull * i);
                    ns1[i] = rounds_irr(th, 0, 1, sigma, &rng);
                    ns20[i] = rounds_irr(th, 0, 20, sigma, &rng);
                    nf1[i] = rounds_irr(th, 1, 1, sigma, &rng);
                    nf20[i] = rounds_irr(th, 1, 20, sigma, &rng);
                }
            });
        }
        for (auto &p : pool) p.join();
        const double mf1 = median(nf1);
        const bool met = f1 > 250.0 && std::fabs(mf1 - limit) <= 1.0;
        ok = ok && met;
        std::printf("  %6d | %9.1f %9.1f %9.1f | %9.1f %9.1f %9.1f %9.1f%s\n", th, s1, s20, f1,
                    median(ns1), median(ns20), mf1, median(nf20), met ? "" : "  (target missed)");
        std::fflush(stdout);
    }
    std::printf("  (400 dB: no image left at all, to rounding)\n");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    bool decay = true, lfd = true, calib = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&] { return i + 1 < argc ? argv[++i] : "0"; };
        if (a == "--trials") o.trials = std::atoi(next());
        else if (a == "--calib-trials") o.calibTrials = std::atoi(next());
        else if (a == "--threads") o.threads = std::max(1, std::atoi(next()));
        else if (a == "--seed") o.seed = std::strtoull(next(), nullptr, 10);
        else if (a == "--only-calib") decay = lfd = false;
        else if (a == "--only-decay") lfd = calib = false;
        else if (a == "--only-lfd") decay = calib = false;
        else {
            std::printf("usage: krev_cavity_mc [--trials N] [--calib-trials N] [--threads T]"
                        " [--seed S] [--only-decay|--only-lfd|--only-calib]\n");
            return a == "--help" ? 0 : 2;
        }
    }
    bool ok = true;
    if (decay) ok = decay_table(o) && ok;
    if (lfd) lfd_table();
    if (calib) ok = calib_table(o) && ok;
    std::printf("\n%s\n", ok ? "every target met" : "a target was missed");
    return ok ? 0 : 1;
}
