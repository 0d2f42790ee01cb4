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
#include <vector>

namespace {

using krevlin::detail::isa_name;
using krevlin::detail::isa_supported;

constexpr std::ptrdiff_t kTaps = 32;
const std::ptrdiff_t kSizes[] = {1024, 65536};

std::vector<double> noise(std::size_t n, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(n);
    for (double &x : v) {
        x = dist(gen);
    }
    return v;
}

std::vector<std::int16_t> shorts(std::size_t n, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<std::int16_t> v(n);
    for (std::int16_t &x : v) {
        x = static_cast<std::int16_t>(dist(gen));
    }
    return v;
}

// Time per item (seconds; the console prints it scaled, e.g. 0.35n).
void per_item(benchmark::State &state, double items, const char *name)
{
    state.counters[name] = benchmark::Counter(
        items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// "kernel/isa" and, for the row the exported function runs, "/picked".
template <class Entry>
std::string label(const char *kernel, const krevlin::detail::VariantTable<Entry> &table,
                  const krevlin::detail::Variant<Entry> &row)
{
    std::string s = std::string(kernel) + "/" + isa_name(row.isa);
    if (&table.pick() == &row.entry) {
        s += "/picked";
    }
    return s;
}

void register_fir()
{
    const auto &table = krevlin::detail::kFirVariants;
    for (const auto &row : table) {
        if (!isa_supported(row.isa)) {
            continue;
        }
        for (bool forward : {true, false}) {
            const std::string name = label(forward ? "fir32_forward" : "fir32_inverse", table, row);
            const auto fn = forward ? row.entry.forward : row.entry.inverse;
            benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State &state) {
                const std::ptrdiff_t n = state.range(0);
                const auto x = noise(static_cast<std::size_t>(n), 1);
                const auto c = noise(kTaps, 2);
                std::vector<double> y(static_cast<std::size_t>(n));
                for (auto _ : state) {
                    fn(x.data(), c.data(), y.data(), n, kTaps);
                    benchmark::DoNotOptimize(y.data());
                    benchmark::ClobberMemory();
                }
                per_item(state, static_cast<double>(n - kTaps + 1), "s/output");
            })->ArgsProduct({{kSizes[0], kSizes[1]}});
        }
    }
}

void register_waveform()
{
    const auto &demod = krevlin::detail::kDemodVariants;
    for (const auto &row : demod) {
        if (!isa_supported(row.isa)) {
            continue;
        }
        const krevlin::detail::DemodKernel *k = &row.entry;
        benchmark::RegisterBenchmark(label("demod", demod, row).c_str(),
                                     [k](benchmark::State &state) {
                                         const int n = static_cast<int>(state.range(0));
                                         const auto raw = shorts(static_cast<std::size_t>(n), 3);
                                         std::vector<std::int16_t> I(raw.size());
                                         std::vector<std::int16_t> Q(raw.size());
                                         for (auto _ : state) {
                                             krevlin::detail::rf_demod(*k, raw.data(), n, 5,
                                                                       I.data(), Q.data());
                                             benchmark::DoNotOptimize(I.data());
                                             benchmark::ClobberMemory();
                                         }
                                         per_item(state, n, "s/sample");
                                     })
            ->Arg(kSizes[1]);
    }
    const auto &iq2ap = krevlin::detail::kIq2apVariants;
    for (const auto &row : iq2ap) {
        if (!isa_supported(row.isa)) {
            continue;
        }
        const auto fn = row.entry.iq2ap;
        benchmark::RegisterBenchmark(label("iq2ap", iq2ap, row).c_str(),
                                     [fn](benchmark::State &state) {
                                         const std::ptrdiff_t n = state.range(0);
                                         const auto I = shorts(static_cast<std::size_t>(n), 4);
                                         const auto Q = shorts(static_cast<std::size_t>(n), 5);
                                         std::vector<double> amp(I.size());
                                         std::vector<double> pha(I.size());
                                         const volatile double scale = 0.5;
                                         const volatile double offset = 12.5;
                                         for (auto _ : state) {
                                             fn(I.data(), Q.data(), n, &scale, &offset,
                                                amp.data(), pha.data());
                                             benchmark::DoNotOptimize(pha.data());
                                             benchmark::ClobberMemory();
                                         }
                                         per_item(state, static_cast<double>(n), "s/sample");
                                     })
            ->Arg(kSizes[1]);
    }
}

} // namespace

int main(int argc, char **argv)
{
    register_fir();
    register_waveform();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
