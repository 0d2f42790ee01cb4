// SPDX-License-Identifier: BSD-3-Clause
/*
 * Every row of the kernels' tables of variants that this processor runs,
 * side by side: the FIR filters (32 taps, forwards and in inverse time) in
 * nanoseconds per output, the demodulator and the amplitude/phase loop in
 * nanoseconds per sample. The rows come from the tables themselves
 * (detail/cpu_dispatch.h), so a new row appears here without an edit. The
 * exported functions run the row named "picked" in the output.
 *
 *   build/default/bench/krevlin_bench_variants --benchmark_filter=fir
 */
#include "detail/fir_kernels.h"
#include "detail/signal_kernels.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using krevlin::detail::isa_name;
using krevlin::detail::isa_supported;

constexpr std::ptrdiff_t kTaps = 32;
const std::ptrdiff_t kSizes[] = {1024, 65536};

// n uniform values: doubles in [-1, 1), or 16-bit samples over their range.
template <class T> std::vector<T> uniform(std::size_t n, std::uint32_t seed)
{
    using Dist = typename std::conditional<std::is_integral<T>::value,
                                           std::uniform_int_distribution<int>,
                                           std::uniform_real_distribution<double>>::type;
    Dist dist = std::is_integral<T>::value ? Dist(-32768, 32767) : Dist(-1, 1);
    std::mt19937 gen(seed);
    std::vector<T> v(n);
    for (T &x : v) {
        x = static_cast<T>(dist(gen));
    }
    return v;
}

// Time per item (seconds; the console prints it scaled, e.g. 0.35n).
void per_item(benchmark::State &state, double items, const char *name)
{
    state.counters[name] = benchmark::Counter(
        items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One benchmark per row of table that the processor runs, named
// "kernel/isa" (and "/picked" for the row the exported function runs); body(row)
// gives the function that times that row.
template <class Entry, class Body>
void register_rows(const char *kernel, const krevlin::detail::VariantTable<Entry> &table,
                   std::ptrdiff_t length, Body body)
{
    for (const auto &row : table) {
        if (!isa_supported(row.isa)) {
            continue;
        }
        std::string name = std::string(kernel) + "/" + isa_name(row.isa);
        if (&table.pick() == &row.entry) {
            name += "/picked";
        }
        benchmark::RegisterBenchmark(name.c_str(), body(row.entry))->Arg(length);
    }
}

// The FIR filters with kTaps taps over n samples, ns per output.
template <bool Forward> auto fir(const krevlin::detail::FirKernel &k)
{
    const auto fn = Forward ? k.forward : k.inverse;
    return [fn](benchmark::State &state) {
        const std::ptrdiff_t n = state.range(0);
        const auto x = uniform<double>(static_cast<std::size_t>(n), 1);
        const auto c = uniform<double>(kTaps, 2);
        std::vector<double> y(static_cast<std::size_t>(n));
        for (auto _ : state) {
            fn(x.data(), c.data(), y.data(), n, kTaps);
            benchmark::DoNotOptimize(y.data());
            benchmark::ClobberMemory();
        }
        per_item(state, static_cast<double>(n - kTaps + 1), "s/output");
    };
}

// The demodulator over n samples, ns per sample.
auto demod(const krevlin::detail::DemodKernel &k)
{
    const krevlin::detail::DemodKernel *kernel = &k;
    return [kernel](benchmark::State &state) {
        const int n = static_cast<int>(state.range(0));
        const auto raw = uniform<std::int16_t>(static_cast<std::size_t>(n), 3);
        std::vector<std::int16_t> I(raw.size());
        std::vector<std::int16_t> Q(raw.size());
        for (auto _ : state) {
            krevlin::detail::rf_demod(*kernel, raw.data(), n, 5, I.data(), Q.data());
            benchmark::DoNotOptimize(I.data());
            benchmark::ClobberMemory();
        }
        per_item(state, n, "s/sample");
    };
}

// Amplitude and phase of n I/Q samples, ns per sample.
auto iq2ap(const krevlin::detail::Iq2apKernel &k)
{
    const auto fn = k.iq2ap;
    return [fn](benchmark::State &state) {
        const std::ptrdiff_t n = state.range(0);
        const auto I = uniform<std::int16_t>(static_cast<std::size_t>(n), 4);
        const auto Q = uniform<std::int16_t>(static_cast<std::size_t>(n), 5);
        std::vector<double> amp(I.size());
        std::vector<double> pha(I.size());
        const volatile double scale = 0.5;
        const volatile double offset = 12.5;
        for (auto _ : state) {
            fn(I.data(), Q.data(), n, &scale, &offset, amp.data(), pha.data());
            benchmark::DoNotOptimize(pha.data());
            benchmark::ClobberMemory();
        }
        per_item(state, static_cast<double>(n), "s/sample");
    };
}

} // namespace

int main(int argc, char **argv)
{
    for (std::ptrdiff_t n : kSizes) {
        register_rows("fir32_forward", krevlin::detail::kFirVariants, n, fir<true>);
        register_rows("fir32_inverse", krevlin::detail::kFirVariants, n, fir<false>);
    }
    register_rows("demod", krevlin::detail::kDemodVariants, 65536, demod);
    register_rows("iq2ap", krevlin::detail::kIq2apVariants, 65536, iq2ap);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
