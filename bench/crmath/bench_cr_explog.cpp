// SPDX-License-Identifier: BSD-3-Clause
/*
 * The library's correctly rounded exp, log, log10 and hypot against the C
 * library's, in nanoseconds per call over 4096 arguments of the ranges the
 * library passes (the cavity's decays and squared magnitudes, the quality
 * figures' sums of squares) and over the whole domain.
 *
 *   build/default/bench/krevlin_bench_cr_explog
 */
#include "detail/cr_math.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace {

// Times pairs of functions on shared inputs: the argument arrays are built once, during static
// initialisation, and both members of a cr/libm pair read the same one, so their times compare
// directly. One iteration passes over a whole array and adds up the results, and that sum keeps
// the optimiser from dropping the calls. The seeds are fixed, so a rerun with the same standard
// library gets the same arguments.
constexpr std::size_t kCount = 4096;

std::vector<double> uniform(double lo, double hi, unsigned seed)
{
    std::mt19937_64 g(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    std::vector<double> v(kCount);
    for (double &x : v) {
        x = d(g);
    }
    return v;
}

// Draws the exponent uniformly, not the value, so the powers of two are about equally represented:
// over -40 to 40 that is 4096 / 80, about 51 arguments for each doubling.
std::vector<double> log_uniform(double lo_exp, double hi_exp, unsigned seed)
{
    std::vector<double> v = uniform(lo_exp, hi_exp, seed);
    for (double &x : v) {
        x = std::exp2(x);
    }
    return v;
}

template <class F> void run(benchmark::State &state, const std::vector<double> &xs, F f)
{
    for (auto _ : state) {
        double s = 0.0;
        for (double x : xs) {
            s += f(x);
        }
        benchmark::DoNotOptimize(s);
    }
    // One iteration makes xs.size() calls, so the time per call comes from the item rate, not from
    // the time per iteration.
    state.SetItemsProcessed(static_cast<long>(state.iterations() * xs.size()));
}

// ys must be at least as long as xs, whose size alone bounds the loop.
template <class F> void run2(benchmark::State &state, const std::vector<double> &xs, const std::vector<double> &ys, F f)
{
    for (auto _ : state) {
        double s = 0.0;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            s += f(xs[i], ys[i]);
        }
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations() * xs.size()));
}

namespace kd = krevlin::detail;

const std::vector<double> kExpDecay = uniform(-20.0, 0.0, 1);
// The ends stay just inside the range of double: exp(709) is about 8.2e307, still finite, and
// exp(-745) rounds to the smallest subnormal.
const std::vector<double> kExpAll = uniform(-745.0, 709.0, 2);
const std::vector<double> kLogArgs = log_uniform(-40.0, 40.0, 3);
const std::vector<double> kHypotX = uniform(-1000.0, 1000.0, 4);
// The seed must differ from kHypotX's, or y would equal x in every pair.
const std::vector<double> kHypotY = uniform(-1000.0, 1000.0, 5);

void BM_cr_exp_decay(benchmark::State &s) { run(s, kExpDecay, kd::cr_exp); }
// std::exp is overloaded, so F could not be deduced from its bare name; the lambda picks the
// double version.
void BM_libm_exp_decay(benchmark::State &s) { run(s, kExpDecay, [](double x) { return std::exp(x); }); }
void BM_cr_exp_domain(benchmark::State &s) { run(s, kExpAll, kd::cr_exp); }
void BM_libm_exp_domain(benchmark::State &s) { run(s, kExpAll, [](double x) { return std::exp(x); }); }
void BM_cr_log(benchmark::State &s) { run(s, kLogArgs, kd::cr_log); }
void BM_libm_log(benchmark::State &s) { run(s, kLogArgs, [](double x) { return std::log(x); }); }
void BM_cr_log10(benchmark::State &s) { run(s, kLogArgs, kd::cr_log10); }
void BM_libm_log10(benchmark::State &s) { run(s, kLogArgs, [](double x) { return std::log10(x); }); }
void BM_cr_hypot(benchmark::State &s) { run2(s, kHypotX, kHypotY, kd::cr_hypot); }
void BM_libm_hypot(benchmark::State &s)
{
    run2(s, kHypotX, kHypotY, [](double x, double y) { return std::hypot(x, y); });
}

BENCHMARK(BM_cr_exp_decay);
BENCHMARK(BM_libm_exp_decay);
BENCHMARK(BM_cr_exp_domain);
BENCHMARK(BM_libm_exp_domain);
BENCHMARK(BM_cr_log);
BENCHMARK(BM_libm_log);
BENCHMARK(BM_cr_log10);
BENCHMARK(BM_libm_log10);
BENCHMARK(BM_cr_hypot);
BENCHMARK(BM_libm_hypot);

} // namespace
