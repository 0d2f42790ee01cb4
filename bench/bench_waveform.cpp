/*
 * The RF waveform road on one acquisition of 65536 samples: demodulation,
 * amplitude and phase, window averages, and the three together. Each case
 * reports its time per sample (time_per_sample).
 *
 * Baseline: the windowed demodulator written plainly, with two 15-element
 * delay lines shifted at every sample, measured in the same run.
 */
#include "Orvik_signalProcess.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kN = ORVIK_WF_POINT_NUM_MAX;

// time_per_sample: seconds per sample, shown with an SI prefix (n = ns).
void per_sample(benchmark::State &state, int samples)
{
    state.SetItemsProcessed(state.iterations() * samples);
    state.counters["time_per_sample"] = benchmark::Counter(
        static_cast<double>(samples),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// An acquisition: a carrier at 3/14 of the sampling frequency with noise.
std::unique_ptr<ORVIK_struc_RFWaveform> acquisition()
{
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    ORVIK_initRFWaveform(wf.get(), kN);
    std::mt19937 gen(1);
    std::normal_distribution<double> noise(0.0, 30.0);
    for (int n = 0; n < kN; ++n) {
        const double theta = 2.0 * M_PI * 3.0 / 14.0 * n;
        wf->wfRaw[n] = static_cast<std::int16_t>(std::lround(20000.0 * std::cos(theta + 0.7) + noise(gen)));
    }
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

void plain_demod(const std::int16_t *raw, int n, int id, std::int16_t *outI, std::int16_t *outQ)
{
    const double step = 1.3463968515384828;
    double cs[14];
    double sn[14];
    for (int k = 0; k < 14; ++k) {
        cs[k] = std::cos(k * step);
        sn[k] = std::sin(k * step);
    }
    double pipeI[15] = {};
    double pipeQ[15] = {};
    double accI = 0;
    double accQ = 0;
    int index = id;
    for (int i = 0; i < n; ++i) {
        const double x = raw[i];
        accI = accI + 2 * x * cs[index] / 14;
        accQ = accQ + 2 * x * sn[index] / 14;
        for (int j = 14; j >= 1; --j) {
            pipeI[j] = pipeI[j - 1];
            pipeQ[j] = pipeQ[j - 1];
        }
        pipeI[0] = accI;
        pipeQ[0] = accQ;
        if (++index == 14) {
            index = 0;
        }
        const double dI = accI - pipeI[14];
        const double dQ = accQ - pipeQ[14];
        outI[i] = dI > -32769.0 && dI < 32768.0 ? static_cast<std::int16_t>(dI) : std::int16_t(-32768);
        outQ[i] = dQ > -32769.0 && dQ < 32768.0 ? static_cast<std::int16_t>(dQ) : std::int16_t(-32768);
    }
}

void BM_rfDemod_baseline_shifted_delay_lines(benchmark::State &state)
{
    auto wf = acquisition();
    for (auto _ : state) {
        plain_demod(wf->wfRaw, kN, 5, wf->wfI, wf->wfQ);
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
