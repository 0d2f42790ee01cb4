// SPDX-License-Identifier: BSD-3-Clause
/*
 * sin, cos, sincos and tan, correctly rounded (the library's own) against the
 * C library's, per call over 4096 arguments: within a turn (the phases of
 * the fits and the calibration) and up to 10^5 (the cavity's v k).
 */
#include "detail/cr_math.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

namespace kd = krevlin::detail;

// Times sine, cosine and tangent over arrays of pseudo-random arguments, symmetric about zero,
// whose half-width is the benchmark's Arg. The generator restarts from the same constant on every
// call, so two functions given the same Arg see identical arguments. run builds the array before
// the timed loop and sums the results so that the calls are not optimised away.
std::vector<double> args(double range)
{
    std::vector<double> xs(4096);
    std::uint64_t s = 0x9e3779b97f4a7c15ULL;
    for (double &x : xs) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits, which a double holds exactly, become a fraction in [0, 1), then a value
        // in [-range, range): s >> 11 equal to 2^52 gives 0.5 and so x = 0.
        x = (static_cast<double>(s >> 11) * 0x1p-53 * 2.0 - 1.0) * range;
    }
    return xs;
}

template <class F> void run(benchmark::State &state, F f)
{
    const std::vector<double> xs = args(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        double acc = 0.0;
        for (double x : xs) {
            acc += f(x);
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(xs.size()));
}

void BM_cr_sin(benchmark::State &state) { run(state, [](double x) { return kd::cr_sin(x); }); }
void BM_libm_sin(benchmark::State &state) { run(state, [](double x) { return std::sin(x); }); }
void BM_cr_cos(benchmark::State &state) { run(state, [](double x) { return kd::cr_cos(x); }); }
void BM_libm_cos(benchmark::State &state) { run(state, [](double x) { return std::cos(x); }); }
void BM_cr_tan(benchmark::State &state) { run(state, [](double x) { return kd::cr_tan(x); }); }
void BM_libm_tan(benchmark::State &state) { run(state, [](double x) { return std::tan(x); }); }
void BM_cr_sincos(benchmark::State &state)
{
    run(state, [](double x) {
        double s;
        double c;
        kd::cr_sincos(x, &s, &c);
        // Adding the two uses both outputs and matches the sum in BM_libm_sin_and_cos; one item
        // here is a sine and a cosine together.
        return s + c;
    });
}
void BM_libm_sin_and_cos(benchmark::State &state) { run(state, [](double x) { return std::sin(x) + std::cos(x); }); }

} // namespace

BENCHMARK(BM_cr_sin)->Arg(4)->Arg(100000);
BENCHMARK(BM_libm_sin)->Arg(4)->Arg(100000);
BENCHMARK(BM_cr_cos)->Arg(4)->Arg(100000);
BENCHMARK(BM_libm_cos)->Arg(4)->Arg(100000);
BENCHMARK(BM_cr_sincos)->Arg(4)->Arg(100000);
BENCHMARK(BM_libm_sin_and_cos)->Arg(4)->Arg(100000);
// With Arg 1 the arguments stay within [-1, 1), short of the poles at pi/2 either side; the range
// of 100000 spans many periods.
BENCHMARK(BM_cr_tan)->Arg(1)->Arg(100000);
BENCHMARK(BM_libm_tan)->Arg(1)->Arg(100000);
