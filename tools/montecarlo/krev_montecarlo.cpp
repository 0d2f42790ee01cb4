// SPDX-License-Identifier: BSD-3-Clause
/*
 * krev_montecarlo.cpp - efficiency of the window estimators of an RF
 * carrier's amplitude and phase against the Cramer-Rao bound.
 *
 * One trial: a carrier at 3/14 of the sampling frequency, amplitude A,
 * a random phase, a DC offset and Gaussian noise sigma, rounded to 16 bits,
 * with a random demodulation coefficient index of sample 0. Over a window of
 * L samples three estimators recover amplitude and phase:
 *   specified  ORVIK_RFWaveformDemod + ORVIK_RFWaveformAvg: 16-bit outputs,
 *              window mean truncated to whole counts;
 *   full       KREV_RFWaveformAvgFull: the same demodulator's outputs in
 *              double, the mean not truncated;
 *   fit        KREV_fitSine_short on the window's L raw samples.
 * Windows of up to 65535 samples run on an ORVIK_struc_RFWaveform record.
 * A window of 10^5 samples does not fit a record; it runs the same
 * computations on arrays: ORVIK_rfDemod and MATHLIB_avg_short of its 16-bit
 * outputs for the specified road, the mean of KREV_demodNearIQ(3, 14)'s
 * outputs (what KREV_RFWaveformAvgFull computes) for the full one.
 *
 * The bound for a window of L samples: sigma_A = s sqrt(2 / L) and
 * sigma_phi = (s / A) sqrt(2 / L), s^2 = sigma^2 + 1/12 (the noise with the
 * rounding to 16 bits). Efficiency = bound^2 / mean squared error. The
 * demodulator's outputs over a window of L outputs read L + 13 samples, so the
 * two averages can come out slightly above 1 for short windows.
 *
 * Trials come in antithetic pairs (noise w and -w, same phase): the pair's
 * mean cancels the first-order noise term, so the amplitude bias is measured
 * far below the noise of a single trial; the mean squared error is an average
 * over all trials as usual. Trials are seeded by their number, so the table
 * does not depend on the number of threads.
 *
 * --drift demodulates 10^8 samples of a full-scale carrier with
 * KREV_demodNearIQ (3/14 and 7/33; about 1.8 GB of memory) and compares
 * outputs along the record with direct windowed sums.
 */
#include "KREV_signalProcess.h"
#include "MathLib_dataProcess_statistics.h"
#include "Orvik_signalProcess.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRecord = ORVIK_WF_POINT_NUM_MAX;
constexpr int kStart = 100; // first sample of the window

struct Settings {
    double amplitude = 20000.0;
    double noise = 30.0;
    double offset = 150.0;
    long pairs = 10000;
    unsigned threads = 0;
    std::uint64_t seed = 1;
    bool drift = false;
};

// Gaussian noise from the 64-bit Mersenne Twister by Box-Muller.
class Gaussian {
public:
    explicit Gaussian(std::uint64_t seed) : gen_(seed) {}
    double next()
    {
        if (have_) {
            have_ = false;
            return spare_;
        }
        const double u1 = 1.0 - static_cast<double>(gen_() >> 11) * 0x1p-53;
        const double u2 = static_cast<double>(gen_() >> 11) * 0x1p-53;
        const double r = std::sqrt(-2.0 * std::log(u1));
        spare_ = r * std::sin(2.0 * kPi * u2);
        have_ = true;
        return r * std::cos(2.0 * kPi * u2);
    }
    double uniform() { return static_cast<double>(gen_() >> 11) * 0x1p-53; }
    std::uint64_t bits() { return gen_(); }

private:
    std::mt19937_64 gen_;
    double spare_ = 0.0;
    bool have_ = false;
};

double wrap_rad(double d)
{
    return std::remainder(d, 2.0 * kPi);
}

enum { kSpecified, kFull, kFit, kEstimators };

struct Estimate {
    double amp, pha; // counts, radians
};

// The three estimates of one trial; false when a call failed.
bool estimate(const std::int16_t *raw, int total, int L, int id, ORVIK_struc_RFWaveform *wf,
              std::vector<std::int16_t> &i16, std::vector<std::int16_t> &q16,
              std::vector<double> &iD, std::vector<double> &qD, Estimate out[kEstimators])
{
    if (total <= kRecord) {
        std::copy(raw, raw + total, wf->wfRaw);
        wf->pointNum = total;
        wf->demodCoefIdCur = id;
        // 1000 MHz: one sample per ns.
        wf->sampleFreq_MHz = 1000.0;
        wf->sampleDelay_ns = 0.0;
        wf->avgStartTime_ns = kStart;
        wf->avgTime_ns = L;
        wf->ampScale = 1.0;
        wf->phaOffset_deg = 0.0;
        if (ORVIK_RFWaveformDemod(wf) != 0 || ORVIK_RFWaveformAvg(wf) != 0) {
            return false;
        }
        out[kSpecified] = {wf->avgDataAmp, wf->avgDataPha_deg * kPi / 180.0};
        double amp = 0;
        double pha = 0;
        if (KREV_RFWaveformAvgFull(wf, nullptr, nullptr, &amp, &pha) != 0) {
            return false;
        }
        out[kFull] = {amp, pha * kPi / 180.0};
    } else {
        if (ORVIK_rfDemod(raw, total, id, i16.data(), q16.data()) != 0 ||
            KREV_demodNearIQ(raw, total, 3, 14, id, iD.data(), qD.data()) != 0) {
            return false;
        }
        const double I = MATHLIB_avg_short(i16.data() + kStart, L);
        const double Q = MATHLIB_avg_short(q16.data() + kStart, L);
        out[kSpecified] = {std::sqrt(I * I + Q * Q), ORVIK_vectorPha_rad_norm(I, Q)};
        long double sI = 0;
        long double sQ = 0;
        for (int n = kStart; n < kStart + L; ++n) {
            sI += iD[static_cast<std::size_t>(n)];
            sQ += qD[static_cast<std::size_t>(n)];
        }
        const double fI = static_cast<double>(sI / L);
        const double fQ = static_cast<double>(sQ / L);
        out[kFull] = {std::sqrt(fI * fI + fQ * fQ), ORVIK_vectorPha_rad_norm(fI, fQ)};
    }
    double I = 0;
    double Q = 0;
    if (KREV_fitSine_short(raw + kStart, L, 3, 14, id + kStart, &I, &Q, nullptr, nullptr) != 0) {
        return false;
    }
    out[kFit] = {std::sqrt(I * I + Q * Q), ORVIK_vectorPha_rad_norm(I, Q)};
    return true;
}

// Errors of one antithetic pair, per estimator: the two amplitude errors'
// mean and their squares, the phase errors' squares.
struct PairResult {
    double ampMean[kEstimators];
    double ampSq[kEstimators];
    double phaSq[kEstimators];
    bool ok;
};

PairResult run_pair(const Settings &s, int L, long pair)
{
    PairResult r{};
    const int total = kStart + L;
    Gaussian g(s.seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(L) * 1000003ull +
               static_cast<std::uint64_t>(pair));
    const double phi = (2.0 * g.uniform() - 1.0) * kPi;
    const int id = static_cast<int>(g.bits() % 14);
    std::vector<double> clean(static_cast<std::size_t>(total));
    std::vector<double> w(static_cast<std::size_t>(total));
    for (int n = 0; n < total; ++n) {
        const int k = (id + n) % 14;
        clean[static_cast<std::size_t>(n)] =
            s.amplitude * std::cos(2.0 * kPi * 3.0 * k / 14.0 + phi) + s.offset;
        w[static_cast<std::size_t>(n)] = s.noise * g.next();
    }
    // A cos(theta + phi) demodulates to I = A cos(phi), Q = -A sin(phi).
    const double wantPha = -phi;
    thread_local std::unique_ptr<ORVIK_struc_RFWaveform> wf;
    if (!wf) {
        wf = std::make_unique<ORVIK_struc_RFWaveform>();
        ORVIK_initRFWaveform(wf.get(), 0);
    }
    std::vector<std::int16_t> raw(static_cast<std::size_t>(total));
    std::vector<std::int16_t> i16;
    std::vector<std::int16_t> q16;
    std::vector<double> iD;
    std::vector<double> qD;
    if (total > kRecord) {
        i16.resize(raw.size());
        q16.resize(raw.size());
        iD.resize(raw.size());
        qD.resize(raw.size());
    }
    r.ok = true;
    for (int sign : {1, -1}) {
        for (int n = 0; n < total; ++n) {
            const double v = std::nearbyint(clean[static_cast<std::size_t>(n)] +
                                            sign * w[static_cast<std::size_t>(n)]);
            raw[static_cast<std::size_t>(n)] =
                static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
        Estimate e[kEstimators];
        if (!estimate(raw.data(), total, L, id, wf.get(), i16, q16, iD, qD, e)) {
            r.ok = false;
            return r;
        }
        for (int j = 0; j < kEstimators; ++j) {
            const double dA = e[j].amp - s.amplitude;
            const double dP = wrap_rad(e[j].pha - wantPha);
            r.ampMean[j] += 0.5 * dA;
            r.ampSq[j] += dA * dA;
            r.phaSq[j] += dP * dP;
        }
    }
    return r;
}

struct Row {
    int L;
    double effA[kEstimators], effP[kEstimators], bias[kEstimators], biasSe[kEstimators];
};

bool run_window(const Settings &s, int L, Row *row)
{
    std::vector<PairResult> results(static_cast<std::size_t>(s.pairs));
    std::atomic<long> next{0};
    std::atomic<bool> failed{false};
    const unsigned threads =
        s.threads != 0 ? s.threads : std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&]() {
            for (long p = next++; p < s.pairs; p = next++) {
                results[static_cast<std::size_t>(p)] = run_pair(s, L, p);
                if (!results[static_cast<std::size_t>(p)].ok) {
                    failed = true;
                }
            }
        });
    }
    for (auto &t : pool) {
        t.join();
    }
    if (failed) {
        return false;
    }
    const double var = s.noise * s.noise + 1.0 / 12.0;
    const double crbA = var * 2.0 / L;
    const double crbP = var / (s.amplitude * s.amplitude) * 2.0 / L;
    row->L = L;
    const double trials = 2.0 * static_cast<double>(s.pairs);
    for (int j = 0; j < kEstimators; ++j) {
        long double sumMean = 0;
        long double sumMeanSq = 0;
        long double sumA = 0;
        long double sumP = 0;
        for (const PairResult &r : results) {
            sumMean += r.ampMean[j];
            sumMeanSq += static_cast<long double>(r.ampMean[j]) * r.ampMean[j];
            sumA += r.ampSq[j];
            sumP += r.phaSq[j];
        }
        const double np = static_cast<double>(s.pairs);
        const double bias = static_cast<double>(sumMean / np);
        const double spread = static_cast<double>(sumMeanSq / np) - bias * bias;
        row->bias[j] = bias;
        row->biasSe[j] = std::sqrt(std::max(spread, 0.0) / np);
        row->effA[j] = crbA / static_cast<double>(sumA / trials);
        row->effP[j] = crbP / static_cast<double>(sumP / trials);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Drift of the near-IQ demodulator over 10^8 samples.

int run_drift()
{
    const std::size_t n = 100000000;
    std::printf("\nDrift of KREV_demodNearIQ over %zu samples (full-scale carrier + noise)\n", n);
    std::printf("  %-8s %16s %16s %22s\n", "IF", "max |error|", "/ full scale", "running sum, last 1000");
    std::vector<std::int16_t> raw(n);
    std::vector<double> I(n);
    std::vector<double> Q(n);
    for (const auto &p : {std::pair{3, 14}, std::pair{7, 33}}) {
        const int M = p.first;
        const int P = p.second;
        std::vector<long double> c(static_cast<std::size_t>(P));
        std::vector<long double> sn(static_cast<std::size_t>(P));
        for (int k = 0; k < P; ++k) {
            const long double th = 2 * 3.141592653589793238462643383279502884L *
                                   static_cast<long double>((static_cast<long long>(M) * k) % P) / P;
            c[static_cast<std::size_t>(k)] = 2 * std::cos(th) / P;
            sn[static_cast<std::size_t>(k)] = 2 * std::sin(th) / P;
        }
        Gaussian g(99);
        for (std::size_t i = 0; i < n; ++i) {
            const double v = 32000.0 * static_cast<double>(c[i % static_cast<std::size_t>(P)]) * P / 2 +
                             200.0 * g.next();
            raw[i] = static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
        }
        if (KREV_demodNearIQ(raw.data(), static_cast<int>(n), M, P, 0, I.data(), Q.data()) != 0) {
            return 3;
        }
        auto direct = [&](std::size_t i, long double *dI, long double *dQ) {
            long double sI = 0;
            long double sQ = 0;
            for (std::size_t m = i + 1 - static_cast<std::size_t>(P); m <= i; ++m) {
                sI += raw[m] * c[m % static_cast<std::size_t>(P)];
                sQ += raw[m] * sn[m % static_cast<std::size_t>(P)];
            }
            *dI = sI;
            *dQ = sQ;
        };
        double worst = 0;
        auto check = [&](std::size_t i) {
            long double dI = 0;
            long double dQ = 0;
            direct(i, &dI, &dQ);
            worst = std::max({worst, static_cast<double>(std::fabs(I[i] - dI)),
                              static_cast<double>(std::fabs(Q[i] - dQ))});
        };
        for (std::size_t i = static_cast<std::size_t>(P); i < n; i += 49999) {
            check(i);
        }
        for (std::size_t i = n - 1000; i < n; ++i) {
            check(i);
        }
        // For comparison: one running sum since sample 0 minus its value a
        // period earlier, in double (the specified demodulator's scheme).
        double acc = 0;
        std::vector<double> hist(static_cast<std::size_t>(P), 0.0);
        double runWorst = 0;
        for (std::size_t i = 0; i < n; ++i) {
            acc += raw[i] * static_cast<double>(c[i % static_cast<std::size_t>(P)]);
            const std::size_t slot = i % static_cast<std::size_t>(P);
            const double out = acc - (i >= static_cast<std::size_t>(P) ? hist[slot] : 0.0);
            hist[slot] = acc;
            if (i >= n - 1000) {
                long double dI = 0;
                long double dQ = 0;
                direct(i, &dI, &dQ);
                runWorst = std::max(runWorst, static_cast<double>(std::fabs(out - dI)));
            }
        }
        std::printf("  %d/%-6d %16.3g %16.3g %22.3g\n", M, P, worst, worst / 32768.0, runWorst);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Settings s;
    CLI::App app{"Efficiency of the window estimators of an RF carrier against the Cramer-Rao bound"};
    app.add_option("--pairs", s.pairs, "Antithetic pairs of trials per window")
        ->check(CLI::Range(10L, 10000000L))
        ->capture_default_str();
    app.add_option("--amplitude", s.amplitude, "Carrier amplitude, counts")
        ->check(CLI::Range(100.0, 30000.0))
        ->capture_default_str();
    app.add_option("--noise", s.noise, "Gaussian noise, counts rms")
        ->check(CLI::Range(0.5, 1000.0))
        ->capture_default_str();
    app.add_option("--offset", s.offset, "DC offset, counts")
        ->check(CLI::Range(-1000.0, 1000.0))
        ->capture_default_str();
    app.add_option("--seed", s.seed, "Seed of the trials")->capture_default_str();
    app.add_option("--threads", s.threads, "Threads (0: one per core)")->capture_default_str();
    app.add_flag("--drift", s.drift, "Also measure the demodulator's drift over 1e8 samples (1.8 GB)");
    CLI11_PARSE(app, argc, argv);

    std::printf("Monte Carlo: carrier at 3/14 fs, amplitude %.0f counts, noise %.1f counts rms, "
                "offset %.0f counts, random phase and coefficient index, 16-bit samples; "
                "%ld antithetic pairs (%ld trials) per window\n",
                s.amplitude, s.noise, s.offset, s.pairs, 2 * s.pairs);
    std::printf("Efficiency = Cramer-Rao bound^2 / mean squared error, bound for L samples: "
                "sigma_A = s sqrt(2/L), sigma_phi = (s/A) sqrt(2/L), s^2 = sigma^2 + 1/12\n\n");
    std::printf("%8s |%-30s|%-30s|%-30s|\n", "", "  specified (ORVIK_ road)",
                "  full (KREV_RFWaveformAvgFull)", "  fit (KREV_fitSine)");
    std::printf("%8s |", "window");
    for (int j = 0; j < kEstimators; ++j) {
        std::printf(" %6s %6s %14s |", "eff A", "eff ph", "bias A [cnt]");
    }
    std::printf("\n");
    bool pass = true;
    for (int L : {14, 140, 1400, 14000, 100000}) {
        Row row{};
        if (!run_window(s, L, &row)) {
            std::fprintf(stderr, "krev_montecarlo: a library call failed for the window of %d\n", L);
            return 3;
        }
        std::printf("%8d |", L);
        for (int j = 0; j < kEstimators; ++j) {
            char bias[32];
            std::snprintf(bias, sizeof bias, "%+.3f+-%.3f", row.bias[j], row.biasSe[j]);
            std::printf(" %6.3f %6.3f %14s |", row.effA[j], row.effP[j], bias);
        }
        std::printf("%s\n", L == 100000 ? "  (arrays)" : "");
        if (L >= 140) {
            for (int j : {kFull, kFit}) {
                pass = pass && row.effA[j] >= 0.95 && row.effP[j] >= 0.95;
            }
        }
        for (int j : {kFull, kFit}) {
            pass = pass && std::fabs(row.bias[j]) <= 0.05;
        }
    }
    std::printf("\nTargets (full and fit: efficiency >= 0.95 for windows of 140 samples and more, "
                "|amplitude bias| <= 0.05 count): %s\n", pass ? "met" : "MISSED");
    int status = pass ? 0 : 1;
    if (s.drift) {
        const int d = run_drift();
        if (d != 0) {
            status = d;
        }
    }
    return status;
}
