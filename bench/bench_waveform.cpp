// SPDX-License-Identifier: BSD-3-Clause
/*
 * The RF waveform road on one acquisition of 65536 samples: demodulation,
 * amplitude and phase, window averages, and the three together. Each case
 * reports its time per sample (time_per_sample).
 *
 * Baseline: the windowed demodulator written plainly, with two 15-element
 * delay lines shifted at every sample, measured in the same run.
 */
#include "Orvik_signalProcess.h"
#include "bench_support.h"
#include "reference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kN = ORVIK_WF_POINT_NUM_MAX;

using krevbench::per_sample;

// An acquisition: a carrier at 3/14 of the sampling frequency with noise.
std::unique_ptr<ORVIK_struc_RFWaveform> acquisition()
{
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    ORVIK_initRFWaveform(wf.get(), kN);
    krevbench::carrier_3_14(wf->wfRaw, kN);
    wf->sampleFreq_MHz = 100.0;
    wf->sampleDelay_ns = 0.0;
    wf->avgStartTime_ns = 1000.0;
    wf->avgTime_ns = 600000.0; // 60000 samples
    wf->phaOffset_deg = 12.0;
    wf->ampScale = 1.0 / 20000.0;
    return wf;
}

void BM_rfDemod(benchmark::State &state)
{
    auto wf = acquisition();
    for (auto _ : state) {
        ORVIK_rfDemod(wf->wfRaw, kN, 5, wf->wfI, wf->wfQ);
        benchmark::DoNotOptimize(wf->wfI[kN - 1]);
        benchmark::ClobberMemory();
    }
    per_sample(state, kN);
}
BENCHMARK(BM_rfDemod);

void BM_rfDemod_baseline_shifted_delay_lines(benchmark::State &state)
{
    auto wf = acquisition();
    for (auto _ : state) {
        krevref::demod_3_14(wf->wfRaw, kN, 5, wf->wfI, wf->wfQ);
        benchmark::DoNotOptimize(wf->wfI[kN - 1]);
        benchmark::ClobberMemory();
    }
    per_sample(state, kN);
}
BENCHMARK(BM_rfDemod_baseline_shifted_delay_lines);

void BM_rfDemod_IQ(benchmark::State &state)
{
    auto wf = acquisition();
    for (auto _ : state) {
        ORVIK_rfDemod_IQ(wf->wfRaw, kN, wf->wfI, wf->wfQ);
        benchmark::DoNotOptimize(wf->wfI[kN - 1]);
        benchmark::ClobberMemory();
    }
    per_sample(state, kN);
}
BENCHMARK(BM_rfDemod_IQ);

void BM_RFWaveformIQ2AP(benchmark::State &state)
{
    auto wf = acquisition();
    ORVIK_RFWaveformDemod(wf.get());
    for (auto _ : state) {
        ORVIK_RFWaveformIQ2AP(wf.get());
        benchmark::DoNotOptimize(wf->wfPha_deg[kN - 1]);
        benchmark::ClobberMemory();
    }
    per_sample(state, kN);
}
BENCHMARK(BM_RFWaveformIQ2AP);

// Per sample of the 60000-sample window.
void BM_RFWaveformAvg(benchmark::State &state)
{
    auto wf = acquisition();
    ORVIK_RFWaveformDemod(wf.get());
    for (auto _ : state) {
        ORVIK_RFWaveformAvg(wf.get());
        benchmark::ClobberMemory();
    }
    per_sample(state, 60000);
}
BENCHMARK(BM_RFWaveformAvg);

// The road of one acquisition, per sample of the acquisition.
void BM_road_demod_iq2ap_avg(benchmark::State &state)
{
    auto wf = acquisition();
    for (auto _ : state) {
        ORVIK_RFWaveformDemod(wf.get());
        ORVIK_RFWaveformIQ2AP(wf.get());
        ORVIK_RFWaveformAvg(wf.get());
        benchmark::ClobberMemory();
    }
    per_sample(state, kN);
}
BENCHMARK(BM_road_demod_iq2ap_avg);

} // namespace
