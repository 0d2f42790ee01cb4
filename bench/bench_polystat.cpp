// SPDX-License-Identifier: BSD-3-Clause
/*
 * FIR filters, polynomial fits and statistics on double arrays.
 *
 * The FIR cases report time per multiply-add beside a baseline that makes one
 * output at a time; the statistics report time per sample.
 */
#include "DSP_filtering.h"
#include "MATH_polynomial.h"
#include "MATH_statistics.h"
#include "bench_support.h"
#include "reference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using krevbench::random_values;

// Every case except the polynomial fit runs over this many samples, so their s/sample figures can
// be compared directly.
constexpr int kSamples = 65536;
// Must not exceed kSamples, or the output count kSamples - kTaps + 1 used for s/MAC drops to zero
// or below.
constexpr int kTaps = 32;

// Takes the units of work in one pass of the timing loop, not the total: the library multiplies by
// the iteration count, divides by the elapsed time and inverts the rate into seconds per unit. For
// example, 1000 passes over 65536 samples in 0.065536 s give 1e-9, shown as 1n.
void set_per_sample(benchmark::State &state, double perIteration, const char *name)
{
    state.counters[name] = benchmark::Counter(perIteration,
                                              benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

// One output at a time, the sum in tap order (krevref::fir_forward): the
// reference the filters must match bit for bit, and the baseline of their
// speed.
void BM_fir_baseline_one_output_at_a_time(benchmark::State &state)
{
    // The three FIR cases draw input and taps from the same seeds, 1 and 2, so they filter
    // identical data and their times differ only by the filter.
    const auto x = random_values(kSamples, 1);
    const auto c = random_values(kTaps, 2);
    std::vector<double> y(kSamples);
    for (auto _ : state) {
        krevref::fir_forward(x.data(), c.data(), y.data(), kSamples, kTaps);
        // The pointer escapes here and the clobber then makes its memory observable; without the
        // pair the compiler could drop writes to y that nothing reads.
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    // Counts the positions where all taps overlap the input: 65536 - 32 + 1 = 65505 outputs of 32
    // multiply-adds, 2096160 in all. The s/sample figure divides by the full 65536 instead.
    set_per_sample(state, double(kSamples - kTaps + 1) * kTaps, "s/MAC");
    set_per_sample(state, kSamples, "s/sample");
}
BENCHMARK(BM_fir_baseline_one_output_at_a_time);

void BM_DSP_FIR_filter(benchmark::State &state)
{
    const auto x = random_values(kSamples, 1);
    const auto c = random_values(kTaps, 2);
    std::vector<double> y(kSamples);
    for (auto _ : state) {
        DSP_FIR_filter(x.data(), c.data(), y.data(), kSamples, kTaps);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    set_per_sample(state, double(kSamples - kTaps + 1) * kTaps, "s/MAC");
    set_per_sample(state, kSamples, "s/sample");
}
BENCHMARK(BM_DSP_FIR_filter);

void BM_DSP_FIR_filter_time_inverse(benchmark::State &state)
{
    const auto x = random_values(kSamples, 1);
    const auto c = random_values(kTaps, 2);
    std::vector<double> y(kSamples);
    for (auto _ : state) {
        DSP_FIR_filter_time_inverse(x.data(), c.data(), y.data(), kSamples, kTaps);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    set_per_sample(state, double(kSamples - kTaps + 1) * kTaps, "s/MAC");
    set_per_sample(state, kSamples, "s/sample");
}
BENCHMARK(BM_DSP_FIR_filter_time_inverse);

void BM_DSP_data_shift(benchmark::State &state)
{
    // Not const and not refilled between passes: each call starts from what the previous one left,
    // which keeps the cost of a refill out of the time.
    auto x = random_values(kSamples, 3);
    for (auto _ : state) {
        DSP_data_shift(x.data(), kSamples, 1);
        benchmark::ClobberMemory();
    }
    set_per_sample(state, kSamples, "s/sample");
}
BENCHMARK(BM_DSP_data_shift);

// Least-squares fits over 1000 points (design matrix, normal equations, LU).
void BM_MATH_poly_fit(benchmark::State &state)
{
    const int order = static_cast<int>(state.range(0));
    const int n = 1000;
    std::vector<double> x(n);
    auto y = random_values(n, 4);
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = i * 0.001;
        y[static_cast<std::size_t>(i)] += 1.0 + 2.0 * x[static_cast<std::size_t>(i)];
    }
    // A polynomial of the given order has order + 1 coefficients, so order 5 needs room for 6.
    std::vector<double> P(static_cast<std::size_t>(order) + 1);
    for (auto _ : state) {
        MATH_poly_fit(x.data(), y.data(), n, order, P.data());
        benchmark::DoNotOptimize(P.data());
    }
    set_per_sample(state, n, "s/point");
}
BENCHMARK(BM_MATH_poly_fit)->Arg(1)->Arg(5);

void BM_MATH_poly_val_vec(benchmark::State &state)
{
    const int order = static_cast<int>(state.range(0));
    const auto x = random_values(kSamples, 5);
    const auto P = random_values(static_cast<std::size_t>(order) + 1, 6);
    std::vector<double> y(kSamples);
    for (auto _ : state) {
        MATH_poly_val_vec(x.data(), P.data(), kSamples, order, 0, y.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    // Divided by samples only, not by coefficients, so the runs at order 1 and order 5 show what
    // the higher order costs.
    set_per_sample(state, kSamples, "s/sample");
}
BENCHMARK(BM_MATH_poly_val_vec)->Arg(1)->Arg(5);

// Statistics over 65536 samples.
template <double (*Stat)(const double *, int)>
void BM_statistic(benchmark::State &state)
{
    const auto x = random_values(kSamples, 7);
    for (auto _ : state) {
        // Stat is a template argument, fixed at compile time, so no function pointer is loaded in
        // the loop. Consuming the result keeps the call from being discarded.
        benchmark::DoNotOptimize(Stat(x.data(), kSamples));
    }
    set_per_sample(state, kSamples, "s/sample");
}
// Name replaces the generated template name, so reports and filters show the measured function. A
// new statistic fits here only with the signature double(const double *, int).
BENCHMARK_TEMPLATE(BM_statistic, MATH_statistic_avg)->Name("BM_MATH_statistic_avg");
BENCHMARK_TEMPLATE(BM_statistic, MATH_statistic_max)->Name("BM_MATH_statistic_max");
BENCHMARK_TEMPLATE(BM_statistic, MATH_statistic_min)->Name("BM_MATH_statistic_min");
BENCHMARK_TEMPLATE(BM_statistic, MATH_statistic_max_abs)->Name("BM_MATH_statistic_max_abs");
BENCHMARK_TEMPLATE(BM_statistic, MATH_statistic_std)->Name("BM_MATH_statistic_std");
BENCHMARK_TEMPLATE(BM_statistic, MATH_statistic_rms)->Name("BM_MATH_statistic_rms");

// Kept apart from the BM_statistic template because the extra order argument does not fit its
// signature.
void BM_MATH_statistic_rms_detrend(benchmark::State &state)
{
    const int order = static_cast<int>(state.range(0));
    const auto x = random_values(kSamples, 8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MATH_statistic_rms_detrend(x.data(), kSamples, order));
    }
    set_per_sample(state, kSamples, "s/sample");
}
BENCHMARK(BM_MATH_statistic_rms_detrend)->Arg(1)->Arg(2);

} // namespace
