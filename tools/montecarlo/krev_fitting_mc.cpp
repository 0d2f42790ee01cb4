// SPDX-License-Identifier: BSD-3-Clause
/*
 * krev_fitting_mc.cpp - Monte Carlo study of the circle fits and of one IQ
 * modulator calibration step. Not a test: a program to run by hand (see
 * krev_fitting_mc.sh beside it), printing tables and checking the targets.
 *
 * Circle fits: points equally spaced on arcs of 360, 180, 90 and 45 degrees
 * of a circle of radius R = 1 (random centre offset and start angle per
 * trial), n = 20 and 360, Gaussian noise of sigma in each coordinate with
 * sigma / R = 0.01 and 0.05. For the specified algebraic fit
 * (Orvik_common_fit_circle), the Hyper fit and the geometric fit it prints
 * the radius bias in units of sigma^2 / R, the RMS radius error in units of
 * sigma and its ratio to the geometric fit's, and the geometric fit's
 * iterations. Trials in which any fit gives no circle are left out of every
 * fit's figures and counted.
 *
 * Calibration: a modulator with g = 1.05 and phi = 3 degrees, 16 points on a
 * ring, noise sigma = 1e-3 of the ring's radius. The image-rejection ratio
 * before correction and after one step (median over the trials), for the
 * specified step ORVIK_appl_calibIQMod and for a correction by the inverse
 * of the fitted matrix.
 *
 * Usage: krev_fitting_mc [--trials N] [--calib-trials N] [--seed S]
 * Exit status 0 when every target is met, 1 otherwise.
 */
#include "KREV_fitting.h"
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "splitmix_rng.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// splitmix64 and Box-Muller: the same draws on every platform; both values
// of each Box-Muller pair are used.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : draws_(seed) {}
    double uniform() { return draws_.uniform(); }
    double gauss()
    {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        const double u1 = uniform();
        const double u2 = uniform();
        const double m = std::sqrt(-2.0 * std::log(u1));
        spare_ = m * std::sin(2.0 * kPi * u2);
        haveSpare_ = true;
        return m * std::cos(2.0 * kPi * u2);
    }

private:
    krevlin_common::SplitMixRng draws_;
    double spare_ = 0.0;
    bool haveSpare_ = false;
};

void make_arc(Rng &rng, double spanDeg, int n, double sigma, std::vector<double> &x,
              std::vector<double> &y, double *cx, double *cy)
{
    *cx = rng.uniform() - 0.5;
    *cy = rng.uniform() - 0.5;
    const double start = 2.0 * kPi * rng.uniform();
    const double span = spanDeg * kPi / 180.0;
    const bool full = spanDeg >= 360.0;
    x.resize(n);
    y.resize(n);
    for (int i = 0; i < n; ++i) {
        const double t = start + span * i / (full ? n : n - 1);
        x[i] = *cx + std::cos(t) + sigma * rng.gauss();
        y[i] = *cy + std::sin(t) + sigma * rng.gauss();
    }
}

struct Stats {
    double sum = 0.0;
    double sumsq = 0.0;
    long count = 0;
    void add(double e)
    {
        sum += e;
        sumsq += e * e;
        ++count;
    }
    double mean() const { return sum / count; }
    double rms() const { return std::sqrt(sumsq / count); }
};

bool g_allMet = true;

const char *mark(bool ok)
{
    if (!ok) {
        g_allMet = false;
    }
    return ok ? "ok" : "MISSED";
}

void circle_table(int trials, std::uint64_t seed)
{
    const double spans[] = {360.0, 180.0, 90.0, 45.0};
    const int counts[] = {20, 360};
    const double sigmas[] = {0.01, 0.05};
    std::printf("Circle fits, %d trials per setting, R = 1\n", trials);
    std::printf("  bias in sigma^2/R; rms radius error in sigma; ratio = rms / rms of the geometric "
                "fit\n");
    std::printf("  %5s %4s %6s | %9s %8s %6s | %9s %8s %6s | %9s %8s | %7s %7s %6s\n", "arc",
                "n", "sig/R", "kasa bias", "rms", "ratio", "Hyp bias", "rms", "ratio", "geo bias",
                "rms", "it<=12%", "mean it", "left");
    Rng rng(seed);
    std::vector<double> x, y;
    for (double span : spans) {
        for (int n : counts) {
            for (double sigma : sigmas) {
                Stats kasa, hyp, geo;
                long within12 = 0, left = 0, geoRuns = 0;
                double itSum = 0.0;
                for (int t = 0; t < trials; ++t) {
                    double cx = 0.0, cy = 0.0;
                    make_arc(rng, span, n, sigma, x, y, &cx, &cy);
                    double rs[3], rh[3], rg[3];
                    int it = 0;
                    Orvik_common_fit_circle(x.data(), y.data(), n, rs);
                    const int sh = KREV_fit_circle_hyper(x.data(), y.data(), n, rh);
                    const int sg = KREV_fit_circle_geometric(x.data(), y.data(), n, rg, 50, 1e-12,
                                                             nullptr, &it);
                    if (sg == 0 || sg == 4) {
                        ++geoRuns;
                        within12 += (sg == 0 && it <= 12) ? 1 : 0;
                        itSum += it;
                    }
                    if (sh != 0 || (sg != 0 && sg != 4) || !std::isfinite(rs[2])) {
                        ++left;
                        continue;
                    }
                    kasa.add(rs[2] - 1.0);
                    hyp.add(rh[2] - 1.0);
                    geo.add(rg[2] - 1.0);
                }
                const double unitBias = sigma * sigma; // sigma^2 / R with R = 1
                std::printf("  %5.0f %4d %6.2f | %9.2f %8.3f %6.3f | %9.2f %8.3f %6.3f | %9.2f "
                            "%8.3f | %7.2f %7.2f %6ld\n",
                            span, n, sigma, kasa.mean() / unitBias, kasa.rms() / sigma,
                            kasa.rms() / geo.rms(), hyp.mean() / unitBias, hyp.rms() / sigma,
                            hyp.rms() / geo.rms(), geo.mean() / unitBias, geo.rms() / sigma,
                            100.0 * within12 / std::max(1L, geoRuns), itSum / std::max(1L, geoRuns),
                            left);
                // Targets.
                const double hypBias = std::fabs(hyp.mean() / unitBias);
                const double se = hyp.rms() / std::sqrt(static_cast<double>(hyp.count)) / unitBias;
                if (n == 360 && sigma == 0.05 && span >= 180.0) {
                    std::printf("        target |Hyper bias| <= 0.1 sigma^2/R: %.3f (+- %.3f) %s\n",
                                hypBias, se, mark(hypBias <= 0.1));
                }
                if (!(hyp.rms() <= 1.02 * geo.rms())) {
                    std::printf("        target Hyper rms <= 1.02 x geometric: %.4f %s\n",
                                hyp.rms() / geo.rms(), mark(false));
                }
                if (span >= 90.0) {
                    const double frac = static_cast<double>(within12) / std::max(1L, geoRuns);
                    if (!(frac >= 0.99)) {
                        std::printf("        target geometric within 12 iterations in 99 %%: "
                                    "%.2f %% %s\n",
                                    100.0 * frac, mark(false));
                    }
                }
            }
        }
    }
}

double now_ns()
{
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::nano>(clock::now().time_since_epoch()).count();
}

void timing_table(std::uint64_t seed)
{
    std::printf("Time per fit (ns), 90 degree arcs, sigma/R = 0.01, best of 5 runs over 2000 "
                "clouds\n");
    std::printf("  %4s %12s %12s %12s %14s\n", "n", "specified", "Hyper", "geometric",
                "Hyper/kasa");
    for (int n : {20, 360}) {
        Rng rng(seed + static_cast<std::uint64_t>(n));
        const int clouds = 2000;
        std::vector<std::vector<double>> xs(clouds), ys(clouds);
        for (int c = 0; c < clouds; ++c) {
            double cx, cy;
            make_arc(rng, 90.0, n, 0.01, xs[c], ys[c], &cx, &cy);
        }
        double best[3] = {1e300, 1e300, 1e300};
        volatile double sink = 0.0;
        for (int rep = 0; rep < 5; ++rep) {
            for (int f = 0; f < 3; ++f) {
                const double t0 = now_ns();
                for (int c = 0; c < clouds; ++c) {
                    double r[3];
                    if (f == 0) {
                        Orvik_common_fit_circle(xs[c].data(), ys[c].data(), n, r);
                    } else if (f == 1) {
                        KREV_fit_circle_hyper(xs[c].data(), ys[c].data(), n, r);
                    } else {
                        KREV_fit_circle_geometric(xs[c].data(), ys[c].data(), n, r, 50, 1e-12,
                                                  nullptr, nullptr);
                    }
                    sink = sink + r[2];
                }
                best[f] = std::min(best[f], (now_ns() - t0) / clouds);
            }
        }
        const double ratio = best[1] / best[0];
        std::printf("  %4d %12.0f %12.0f %12.0f %14.2f  target <= 2.5: %s\n", n, best[0], best[1],
                    best[2], ratio, mark(ratio <= 2.5));
    }
}

/* ------------------------------------------------------------ calibration */

struct Mat2 {
    double a, b, c, d;
};

Mat2 mul(const Mat2 &p, const Mat2 &q)
{
    return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d, p.c * q.a + p.d * q.c,
            p.c * q.b + p.d * q.d};
}

double irr_of(const Mat2 &m)
{
    const double ar = (m.a + m.d) / 2.0, ai = (m.c - m.b) / 2.0;
    const double br = (m.a - m.d) / 2.0, bi = (m.c + m.b) / 2.0;
    return 10.0 * std::log10((ar * ar + ai * ai) / (br * br + bi * bi));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

void calib_table(int trials, std::uint64_t seed)
{
    const double ki = 0.9, kq = 0.2, g = 1.05, phi = 3.0 * kPi / 180.0;
    const double oI = 0.01, oQ = -0.02, radius = 0.5, sigma = 1e-3 * radius;
    const int pno = 16;
    const Mat2 M{ki + g * std::sin(phi) * kq, -kq + g * std::sin(phi) * ki, g * std::cos(phi) * kq,
                 g * std::cos(phi) * ki};
    Rng rng(seed);
    std::vector<double> before, stepMeas, stepTrue, invMeas, invTrue;
    ORVIK_struc_calibIQMod rec;
    for (int t = 0; t < trials; ++t) {
        // One round through a correction C and offsets (eI, eQ): the
        // measured points for the desired ring.
        auto measure = [&](const Mat2 &C, double eI, double eQ) {
            rec.pno = pno;
            for (int i = 0; i < pno; ++i) {
                const double th = 2.0 * kPi * i / pno;
                const double sI = radius * std::cos(th), sQ = radius * std::sin(th);
                const double xI = C.a * sI + C.b * sQ + eI + oI;
                const double xQ = C.c * sI + C.d * sQ + eQ + oQ;
                rec.dataIn_I[i] = sI;
                rec.dataIn_Q[i] = sQ;
                rec.dataOut_I[i] = M.a * xI + M.b * xQ + sigma * rng.gauss();
                rec.dataOut_Q[i] = M.c * xI + M.d * xQ + sigma * rng.gauss();
            }
        };
        auto quality = [&]() {
            double irr = 0.0;
            KREV_calibIQMod_quality(rec.dataIn_I, rec.dataIn_Q, rec.dataOut_I, rec.dataOut_Q, pno,
                                    nullptr, &irr, nullptr);
            return irr;
        };
        std::memset(&rec, 0, sizeof rec);
        rec.corr_a11_old = 1.0;
        rec.corr_a22_old = 1.0;
        rec.phaImbalanceScale = 1.0;
        rec.offsetScale = -1.0;
        measure({1.0, 0.0, 0.0, 1.0}, 0.0, 0.0);
        before.push_back(quality());
        // The inverse of the fitted matrix, from the same points: fitted by
        // the quality figures' own model through the specified fit's gain.
        ORVIK_appl_calibIQMod(&rec);
        const Mat2 Cs{rec.corr_a11, rec.corr_a12, rec.corr_a21, rec.corr_a22};
        // Fitted M from the specified fit's outputs: M = D x K.
        const double gi = rec.int_ampImbalance, ph = rec.int_phaImbalance_deg * kPi / 180.0;
        const Mat2 Mf{rec.int_ki + gi * std::sin(ph) * rec.int_kq,
                      -rec.int_kq + gi * std::sin(ph) * rec.int_ki, gi * std::cos(ph) * rec.int_kq,
                      gi * std::cos(ph) * rec.int_ki};
        const double det = Mf.a * Mf.d - Mf.b * Mf.c;
        const Mat2 Ci{Mf.d / det, -Mf.b / det, -Mf.c / det, Mf.a / det};
        stepTrue.push_back(irr_of(mul(M, Cs)));
        invTrue.push_back(irr_of(mul(M, Ci)));
        measure(Cs, rec.offset_I, rec.offset_Q);
        stepMeas.push_back(quality());
        measure(Ci, rec.offset_I, rec.offset_Q);
        invMeas.push_back(quality());
    }
    std::printf("IQ modulator, g = 1.05, phi = 3 deg, %d points, sigma = 1e-3 of the radius, %d "
                "trials: median IRR (dB)\n",
                pno, trials);
    std::printf("  %-44s %10s %10s\n", "", "measured", "true");
    std::printf("  %-44s %10.2f %10.2f\n", "before correction", median(before), irr_of(M));
    std::printf("  %-44s %10.2f %10.2f\n", "after one ORVIK_appl_calibIQMod step",
                median(stepMeas), median(stepTrue));
    std::printf("  %-44s %10.2f %10.2f\n", "after one step by the inverse of the fitted M",
                median(invMeas), median(invTrue));
    std::printf("  (measured: KREV_calibIQMod_quality on the next round's points; true: the IRR "
                "of M x correction)\n");
}

int arg_int(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return std::atoi(argv[i + 1]);
        }
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    const int trials = arg_int(argc, argv, "--trials", 20000);
    const int calibTrials = arg_int(argc, argv, "--calib-trials", 20000);
    const std::uint64_t seed = static_cast<std::uint64_t>(arg_int(argc, argv, "--seed", 12));
    if (trials < 10 || calibTrials < 10) {
        std::fprintf(stderr, "usage: %s [--trials N>=10] [--calib-trials N>=10] [--seed S]\n",
                     argv[0]);
        return 2;
    }
    circle_table(trials, seed);
    std::printf("\n");
    timing_table(seed);
    std::printf("\n");
    calib_table(calibTrials, seed + 1);
    std::printf("\n%s\n", g_allMet ? "every target met" : "TARGETS MISSED");
    return g_allMet ? 0 : 1;
}
