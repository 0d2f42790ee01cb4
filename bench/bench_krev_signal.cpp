// SPDX-License-Identifier: BSD-3-Clause
/*
 * Full-precision estimators of an RF carrier on one acquisition of 65536
 * samples: KREV_demodNearIQ at several IF ratios, KREV_RFWaveformAvgFull over
 * a 60000-sample window, KREV_fitSine(_short) over windows of 1400 and 60000
 * samples. Each case reports its time per sample (time_per_sample).
 *
 * Baselines in the same run: the specified road's window average from raw
 * samples (ORVIK_RFWaveformDemod + ORVIK_RFWaveformAvg), which
 * KREV_RFWaveformAvgFull replaces, and ORVIK_rfDemod beside KREV_demodNearIQ
 * at 3/14.
 */
#include "KREV_signalProcess.h"
#include "Orvik_signalProcess.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kN = ORVIK_WF_POINT_NUM_MAX;
constexpr int kWindow = 60000;

using krevbench::per_sample;

// A carrier at cycles/period of the sampling frequency with noise.
std::vector<std::int16_t> carrier(int cycles, int period)
{
    std::vector<std::int16_t> raw(kN);
    std::mt19937 gen(1);
    std::normal_distribution<double> noise(0.0, 30.0);
    for (int n = 0; n < kN; ++n) {
        const double theta = 2.0 * M_PI * cycles * (n % period) / period;
        raw[static_cast<std::size_t>(n)] =
            static_cast<std::int16_t>(std::lround(20000.0 * std::cos(theta + 0.7) + noise(gen)));
    }
    return raw;
}

std::unique_ptr<ORVIK_struc_RFWaveform> acquisition()
{
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    ORVIK_initRFWaveform(wf.get(), kN);
    const std::vector<std::int16_t> raw = carrier(3, 14);
    std::copy(raw.begin(), raw.end(), wf->wfRaw);
    wf->sampleFreq_MHz = 100.0;
    wf->sampleDelay_ns = 0.0;
    wf->avgStartTime_ns = 1000.0;
    wf->avgTime_ns = 10.0 * kWindow;
    wf->phaOffset_deg = 12.0;
    wf->ampScale = 1.0 / 20000.0;
    return wf;
}

void BM_KREV_demodNearIQ(benchmark::State &state)
{
    const int cycles = static_cast<int>(state.range(0));
    const int period = static_cast<int>(state.range(1));
    const std::vector<std::int16_t> raw = carrier(cycles, period);
    std::vector<double> I(kN);
    std::vector<double> Q(kN);
    for (auto _ : state) {
        KREV_demodNearIQ(raw.data(), kN, cycles, period, 5, I.data(), Q.data());
        benchmark::DoNotOptimize(I.data());
        benchmark::ClobberMemory();
    }
    per_sample(state, kN);
}
BENCHMARK(BM_KREV_demodNearIQ)->Args({3, 14})->Args({1, 4})->Args({7, 33})->Args({100, 257})->Args({1, 1000});

void BM_rfDemod_3_14_baseline(benchmark::State &state)
{
    auto wf = acquisition();
    for (auto _ : state) {
        ORVIK_rfDemod(wf->wfRaw, kN, 5, wf->wfI, wf->wfQ);
        benchmark::DoNotOptimize(wf->wfI[kN - 1]);
        benchmark::ClobberMemory();
    }
    per_sample(state, kN);
}
BENCHMARK(BM_rfDemod_3_14_baseline);

// Per sample of the window.
void BM_KREV_RFWaveformAvgFull(benchmark::State &state)
{
    auto wf = acquisition();
    double I = 0;
    double Q = 0;
    double A = 0;
    double P = 0;
    for (auto _ : state) {
        KREV_RFWaveformAvgFull(wf.get(), &I, &Q, &A, &P);
        benchmark::DoNotOptimize(A);
    }
    per_sample(state, kWindow);
}
BENCHMARK(BM_KREV_RFWaveformAvgFull);

// The specified window average from the same raw samples: the record's
// demodulation (65536 samples) and its average; per sample of the window.
void BM_demod_and_RFWaveformAvg_baseline(benchmark::State &state)
{
    auto wf = acquisition();
    for (auto _ : state) {
        ORVIK_RFWaveformDemod(wf.get());
        ORVIK_RFWaveformAvg(wf.get());
        benchmark::ClobberMemory();
    }
    per_sample(state, kWindow);
}
BENCHMARK(BM_demod_and_RFWaveformAvg_baseline);

void BM_KREV_fitSine_short(benchmark::State &state)
{
    const int length = static_cast<int>(state.range(0));
    const int cycles = static_cast<int>(state.range(1));
    const int period = static_cast<int>(state.range(2));
    const std::vector<std::int16_t> raw = carrier(cycles, period);
    double I = 0;
    double Q = 0;
    double off = 0;
    double rms = 0;
    for (auto _ : state) {
        KREV_fitSine_short(raw.data() + 100, length, cycles, period, 100, &I, &Q, &off, &rms);
        benchmark::DoNotOptimize(I);
    }
    per_sample(state, length);
}
BENCHMARK(BM_KREV_fitSine_short)->Args({1400, 3, 14})->Args({kWindow, 3, 14})->Args({kWindow, 7, 33})->Args({kWindow, 100, 257})->Args({kWindow, 1, 1000});

// Without the residual: two passes over the data instead of three.
void BM_KREV_fitSine_no_residual(benchmark::State &state)
{
    const std::vector<std::int16_t> raw = carrier(3, 14);
    const std::vector<double> y(raw.begin(), raw.end());
    double I = 0;
    double Q = 0;
    for (auto _ : state) {
        KREV_fitSine(y.data() + 100, kWindow, 3, 14, 100, &I, &Q, nullptr, nullptr);
        benchmark::DoNotOptimize(I);
    }
    per_sample(state, kWindow);
}
BENCHMARK(BM_KREV_fitSine_no_residual);

} // namespace
