// SPDX-License-Identifier: BSD-3-Clause
/*
 * bench_support.h - what the benchmarks share: their input data (uniform
 * random values, the 3/14 carrier acquisition) and the time-per-sample
 * counter.
 */
#ifndef KREVLIN_BENCH_SUPPORT_H
#define KREVLIN_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace krevbench {

/** n values uniform in [lo, hi) from std::mt19937 seeded with `seed`. */
inline std::vector<double> random_values(std::size_t n, std::uint32_t seed, double lo = -1.0, double hi = 1.0)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(lo, hi);
    std::vector<double> v(n);
    for (double &x : v) {
        x = dist(gen);
    }
    return v;
}

/**
 * n raw samples of a carrier at 3/14 of the sampling frequency: amplitude
 * 20000 counts, phase 0.7 rad, Gaussian noise of 30 counts (std::mt19937
 * seeded with 1).
 */
inline void carrier_3_14(std::int16_t *raw, int n)
{
    std::mt19937 gen(1);
    std::normal_distribution<double> noise(0.0, 30.0);
    for (int k = 0; k < n; ++k) {
        const double theta = 2.0 * 3.141592653589793 * 3.0 / 14.0 * k;
        raw[k] = static_cast<std::int16_t>(std::lround(20000.0 * std::cos(theta + 0.7) + noise(gen)));
    }
}

/** time_per_sample: seconds per sample, shown with an SI prefix (n = ns). */
inline void per_sample(benchmark::State &state, int samples)
{
    state.SetItemsProcessed(state.iterations() * samples);
    state.counters["time_per_sample"] = benchmark::Counter(
        static_cast<double>(samples),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace krevbench

#endif /* KREVLIN_BENCH_SUPPORT_H */
