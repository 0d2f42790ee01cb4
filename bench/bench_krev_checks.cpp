// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_checks: the conditioning verdict beside the fit it guards (the
 * algebraic circle fit and the cosine fit on the same points), and the
 * robust circle fit with and without its kept flags. Time per call and per
 * point.
 */
#include "KREV_checks.h"
#include "Orvik_required_interface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

void set_per_point(benchmark::State &state, double points)
{
    state.counters["per_point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A noisy quarter circle of n points (sigma = 1 % of the radius), and a
// phase scan of n points over 90 degrees with its cosine values.
struct Points {
    std::vector<double> x, y, pha, value;
};

Points points(int n)
{
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 0.01);
    Points p;
    for (int i = 0; i < n; ++i) {
        const double t = 0.3 + 0.5 * kPi * i / (n - 1);
        p.x.push_back(0.2 + std::cos(t) + noise(gen));
        p.y.push_back(-0.1 + std::sin(t) + noise(gen));
        p.pha.push_back(90.0 * i / (n - 1));
        p.value.push_back(2.0 * std::cos((p.pha.back() - 30.0) * kPi / 180.0) + noise(gen));
    }
    return p;
}

void BM_conditioning_circle(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const Points p = points(n);
    double r = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            KREV_fit_conditioning(p.x.data(), p.y.data(), n, KREV_FIT_MODEL_CIRCLE, &r));
        benchmark::ClobberMemory();
    }
    set_per_point(state, n);
}
BENCHMARK(BM_conditioning_circle)->Arg(20)->Arg(360);

void BM_circle_fit_guarded(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Points p = points(n);
    double r[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Orvik_common_fit_circle(p.x.data(), p.y.data(), n, r));
        benchmark::ClobberMemory();
    }
    set_per_point(state, n);
}
BENCHMARK(BM_circle_fit_guarded)->Arg(20)->Arg(360);

void BM_conditioning_cosine(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const Points p = points(n);
    double r = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            KREV_fit_conditioning(p.pha.data(), nullptr, n, KREV_FIT_MODEL_COSINE, &r));
        benchmark::ClobberMemory();
    }
    set_per_point(state, n);
}
BENCHMARK(BM_conditioning_cosine)->Arg(20)->Arg(360);

void BM_cosine_fit_guarded(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Points p = points(n);
    double off = 0.0;
    double amp = 0.0;
    double dc = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Orvik_common_fitCos(p.pha.data(), p.value.data(), n, &off, &amp, &dc));
        benchmark::ClobberMemory();
    }
    set_per_point(state, n);
}
BENCHMARK(BM_cosine_fit_guarded)->Arg(20)->Arg(360);

// The kept flags cost one pass over the points after the rejection passes.
void BM_circle_opt(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const bool flags = state.range(1) != 0;
    Points p = points(n);
    std::vector<unsigned char> kept(static_cast<size_t>(n));
    int keptNum = 0;
    double r[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            flags ? KREV_fit_circle_opt_kept(p.x.data(), p.y.data(), n, r, 3.0, 3.0, 1.1, 10,
                                             kept.data(), &keptNum)
                  : Orvik_common_fit_circle_opt(p.x.data(), p.y.data(), n, r, 3.0, 3.0, 1.1, 10));
        benchmark::ClobberMemory();
    }
    set_per_point(state, n);
}
BENCHMARK(BM_circle_opt)->Args({360, 0})->Args({360, 1});

} // namespace
