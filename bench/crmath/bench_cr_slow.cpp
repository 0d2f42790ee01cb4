// SPDX-License-Identifier: BSD-3-Clause
/*
 * The slow paths of the correctly rounded functions (multiple precision):
 * the time per call on ordinary arguments, which the first level (256 bits)
 * settles, and of each level on its own (256, 512, 1024 bits). Linked with
 * the library's objects (the functions are internal).
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "detail/cr_math.h"
#include "detail/cr_slow.h"

namespace {

namespace kd = krevlin::detail;

// 64 arguments in the function's usual range (sin, cos, tan: a quarter of
// them huge, from 2^20 to 2^1000).
std::vector<double> args(kd::SlowFn f)
{
    std::vector<double> xs;
    for (int i = 0; i < 64; ++i) {
        const double u = (i + 0.5) / 64.0;
        switch (f) {
        case kd::SlowFn::Exp: xs.push_back(-20 + 40 * u); break;
        case kd::SlowFn::Log:
        case kd::SlowFn::Log10: xs.push_back(std::ldexp(1.0 + u, i - 32)); break;
        case kd::SlowFn::Sin:
        case kd::SlowFn::Cos:
        case kd::SlowFn::Tan: xs.push_back(i < 48 ? 100 * (u - 0.5) : std::ldexp(1.0 + u, 60 * (i - 48) + 20)); break;
        default: xs.push_back(std::ldexp(1.0 + u, (i % 16) - 8) * ((i & 1) != 0 ? -1 : 1)); break;
        }
    }
    return xs;
}

double call(kd::SlowFn f, double x)
{
    switch (f) {
    case kd::SlowFn::Atan: return kd::cr_atan_slow(x);
    case kd::SlowFn::Atan2: return kd::cr_atan2_slow(x, 0.75);
    case kd::SlowFn::Sin: return kd::cr_sin_slow(x);
    case kd::SlowFn::Cos: return kd::cr_cos_slow(x);
    case kd::SlowFn::Tan: return kd::cr_tan_slow(x);
    case kd::SlowFn::Exp: return kd::cr_exp_slow(x);
    case kd::SlowFn::Log: return kd::cr_log_slow(x);
    case kd::SlowFn::Log10: return kd::cr_log10_slow(x);
    }
    return 0;
}

// fn: 0 atan, 1 atan2, 2 sin, 3 cos, 4 tan, 5 exp, 6 log, 7 log10.
void BM_CrSlow(benchmark::State &state)
{
    const auto f = static_cast<kd::SlowFn>(state.range(0));
    const std::vector<double> xs = args(f);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(f, xs[i++ & 63]));
    }
}

void BM_CrSlowLevel(benchmark::State &state)
{
    const auto f = static_cast<kd::SlowFn>(state.range(0));
    const int limbs = static_cast<int>(state.range(1));
    const std::vector<double> xs = args(f);
    const bool two = f == kd::SlowFn::Atan2;
    std::size_t i = 0;
    for (auto _ : state) {
        double r = 0;
        const double x = xs[i++ & 63];
        benchmark::DoNotOptimize(kd::cr_slow_level(f, two ? x : 0.0, two ? 0.75 : x, limbs, &r));
        benchmark::DoNotOptimize(r);
    }
}

void fns(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"fn"});
    for (int f = 0; f < 8; ++f) {
        b->Arg(f);
    }
}

void levels(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"fn", "limbs"});
    for (int f = 0; f < 8; ++f) {
        for (int limbs : {4, 8, 16}) {
            b->Args({f, limbs});
        }
    }
}

BENCHMARK(BM_CrSlow)->Apply(fns);
BENCHMARK(BM_CrSlowLevel)->Apply(levels);

} // namespace

BENCHMARK_MAIN();
