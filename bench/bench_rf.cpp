// SPDX-License-Identifier: BSD-3-Clause
/*
 * RF common layer and IQ modulator calibration: the calibration of a full
 * 360-point record, the outlier-rejecting circle fit of 360 points, the
 * cosine fit of a 36-point phase scan and the 32-sample derivative of 65536
 * samples. Each reports the time per call and per point (or sample).
 */
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

void set_per_point(benchmark::State &state, double points)
{
    state.counters["per_point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A modulator with gain 0.9 + j0.2, 5 % amplitude and 3 degrees phase
// imbalance, input offset (0.01, -0.02), measured with a little noise.
void fill_calibration(ORVIK_struc_calibIQMod &r)
{
    std::memset(&r, 0, sizeof r);
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 1e-4);
    const double ki = 0.9, kq = 0.2, g = 1.05, phi = 3.0 * kPi / 180.0;
    const double a = ki + g * std::sin(phi) * kq, b = -kq + g * std::sin(phi) * ki;
    const double c = g * std::cos(phi) * kq, d = g * std::cos(phi) * ki;
    r.pno = 360;
    for (int i = 0; i < 360; ++i) {
        const double t = 2.0 * kPi * i / 360.0;
        r.dataIn_I[i] = 0.5 * std::cos(t);
        r.dataIn_Q[i] = 0.5 * std::sin(t);
        const double sI = r.dataIn_I[i] + 0.01, sQ = r.dataIn_Q[i] - 0.02;
        r.dataOut_I[i] = a * sI + b * sQ + noise(gen);
        r.dataOut_Q[i] = c * sI + d * sQ + noise(gen);
    }
    r.corr_a11_old = 1.0;
    r.corr_a22_old = 1.0;
    r.phaImbalanceScale = 1.0;
    r.offsetScale = 1.0;
}

void BM_calibIQMod_360_points(benchmark::State &state)
{
    ORVIK_struc_calibIQMod r;
    fill_calibration(r);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ORVIK_appl_calibIQMod(&r));
        benchmark::ClobberMemory();
    }
    set_per_point(state, 360);
}
BENCHMARK(BM_calibIQMod_360_points);

// 360 points on a noisy circle of centre (1, 2) and radius 3, one in twelve
// thrown 50 % out: the spread test keeps them, the distance test rejects them.
void BM_fit_circle_opt_360_points(benchmark::State &state)
{
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<double> x(360), y(360);
    for (int i = 0; i < 360; ++i) {
        const double t = 2.0 * kPi * i / 360.0;
        const double r = (i % 12 == 5) ? 4.5 : 3.0;
        x[static_cast<std::size_t>(i)] = 1.0 + r * std::cos(t) + noise(gen);
        y[static_cast<std::size_t>(i)] = 2.0 + r * std::sin(t) + noise(gen);
    }
    double result[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Orvik_common_fit_circle_opt(x.data(), y.data(), 360, result, 3.0, 3.0, 1.1, 5));
        benchmark::ClobberMemory();
    }
    set_per_point(state, 360);
}
BENCHMARK(BM_fit_circle_opt_360_points);

void BM_fitCos_36_points(benchmark::State &state)
{
    std::vector<double> pha(36), value(36);
    for (int i = 0; i < 36; ++i) {
        pha[static_cast<std::size_t>(i)] = 10.0 * i;
        value[static_cast<std::size_t>(i)] = 2.0 * std::cos((10.0 * i - 40.0) * kPi / 180.0) + 0.5;
    }
    double phaOff, amp, ampOff;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Orvik_common_fitCos(pha.data(), value.data(), 36, &phaOff, &amp, &ampOff));
        benchmark::ClobberMemory();
    }
    set_per_point(state, 36);
}
BENCHMARK(BM_fitCos_36_points);

void BM_mea_derivative_65536_samples(benchmark::State &state)
{
    std::vector<double> in = krevbench::random_values(65536, 3);
    std::vector<double> der(65536);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Orvik_common_mea_derivative(in.data(), der.data(), 1e-3, 65536));
        benchmark::ClobberMemory();
    }
    set_per_point(state, 65536);
}
BENCHMARK(BM_mea_derivative_65536_samples);

} // namespace
