// SPDX-License-Identifier: BSD-3-Clause
/*
 * Every row of the kernels' tables of variants that this processor runs,
 * side by side: the FIR filters (32 taps, forwards and in inverse time) in
 * nanoseconds per output, the demodulator and the amplitude/phase loop in
 * nanoseconds per sample, the normal equations' matrix of the calibration
 * (720 x 6, from 360 points) in microseconds per call, the integer loops of
 * the 16-bit statistics in nanoseconds per sample, the LU decomposition in
 * nanoseconds per n^3 by each of its ways (lu/<isa>/<way>/n: "columns" the
 * column-by-column steps, "blocked" the blocks of columns in place, "copied"
 * in the padded copy, "chosen" what MATH_matrix_LU_decomp does; and
 * lu_row_major/<isa>/<way>/n for a row-major matrix) beside
 * OpenBLAS's dgetrf (lu/openblas_dgetrf/n, single-threaded; only when the
 * unpacked library is in the build tree, see bench/README.md); and, for
 * bench/compare.py, cmp/iq2ap/cr_floor: one sqrt and one call of the
 * library's own correctly rounded atan per sample (the floor of the
 * amplitude/phase conversion, as cmp/iq2ap/floor of krevlin_bench is with the
 * C library's atan). The rows come from the tables themselves
 * (detail/cpu_dispatch.h), so a new row appears here without an edit. The
 * exported functions run the row named "picked" in the output.
 *
 *   build/default/bench/krevlin_bench_variants --benchmark_filter=fir
 */
#include "../bench_support.h"
#include "detail/cr_math.h"
#include "detail/fir_kernels.h"
#include "detail/gram_kernels.h"
#include "detail/lu_kernels.h"
#include "detail/short_stats_kernels.h"
#include "detail/signal_kernels.h"
#include "MATH_matrix_computation.h"
#include "Orvik_signalProcess.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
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

// One pass of demodulate(raw, n, I, Q) over n samples of a carrier sampled
// four times a period, ns per sample.
template <class Demodulate> void time_demod_iq(benchmark::State &state, Demodulate demodulate)
{
    const std::ptrdiff_t n = state.range(0);
    const auto raw = uniform<std::int16_t>(static_cast<std::size_t>(n), 7);
    std::vector<std::int16_t> I(raw.size());
    std::vector<std::int16_t> Q(raw.size());
    for (auto _ : state) {
        demodulate(raw.data(), n, I.data(), Q.data());
        benchmark::DoNotOptimize(I.data());
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    per_item(state, static_cast<double>(n), "s/sample");
}

// A row of the quarter-period demodulator's table.
auto demod_iq(const krevlin::detail::DemodIqKernel &k)
{
    const auto fn = k.outputs;
    return [fn](benchmark::State &state) {
        time_demod_iq(state, [fn](const std::int16_t *raw, std::ptrdiff_t n, std::int16_t *I,
                                  std::int16_t *Q) { fn(raw, n - 4, I, Q); });
    };
}

// Its memory traffic alone: the samples copied into both outputs (2 bytes
// read, 4 written a sample, as the loop).
void demod_iq_memory_floor(benchmark::State &state)
{
    time_demod_iq(state, [](const std::int16_t *raw, std::ptrdiff_t n, std::int16_t *I,
                            std::int16_t *Q) {
        std::memcpy(I, raw, static_cast<std::size_t>(n) * sizeof(std::int16_t));
        std::memcpy(Q, raw, static_cast<std::size_t>(n) * sizeof(std::int16_t));
    });
}

// The same outputs one at a time by the phase of their index, in plain
// integers (the form the table replaced).
void demod_iq_scalar(benchmark::State &state)
{
    time_demod_iq(state, [](const std::int16_t *r, std::ptrdiff_t n, std::int16_t *I,
                            std::int16_t *Q) {
        for (std::ptrdiff_t i = 0; i + 3 < n; ++i) {
            const int p = static_cast<int>(i & 3);
            const int d0 = r[i] - r[i + 2];
            const int d1 = r[i + 1] - r[i + 3];
            I[i] = static_cast<std::int16_t>((p == 0 ? d0 : p == 1 ? -d1 : p == 2 ? -d0 : d1) / 2);
            Q[i] = static_cast<std::int16_t>((p == 0 ? d1 : p == 1 ? d0 : p == 2 ? -d1 : -d0) / 2);
        }
    });
}

// sqrt and the library's atan of the road's own values (I^2 + Q^2 and Q / I
// of the demodulated 3/14 carrier of krevlin_bench), into two arrays of
// doubles as the amplitude/phase conversion writes them.
void cr_atan_floor(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::int16_t> raw(static_cast<std::size_t>(n));
    krevbench::carrier_3_14(raw.data(), n);
    std::vector<std::int16_t> I(raw.size());
    std::vector<std::int16_t> Q(raw.size());
    ORVIK_rfDemod(raw.data(), n, 5, I.data(), Q.data());
    std::vector<double> u(raw.size());
    std::vector<double> v(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double x = I[i];
        const double y = Q[i];
        u[i] = x * x + y * y;
        v[i] = x != 0.0 ? y / x : 0.0;
    }
    std::vector<double> amp(raw.size());
    std::vector<double> pha(raw.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < u.size(); ++i) {
            amp[i] = std::sqrt(u[i]);
            pha[i] = krevlin::detail::cr_atan(v[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The 16-bit statistics' loops over n samples, ns per sample: fn(row, data, n)
// runs one of them.
template <class Fn> auto short_stats(Fn fn)
{
    return [fn](const krevlin::detail::ShortStatsKernel &k) {
        const krevlin::detail::ShortStatsKernel *kernel = &k;
        return [fn, kernel](benchmark::State &state) {
            const std::ptrdiff_t n = state.range(0);
            const auto x = uniform<std::int16_t>(static_cast<std::size_t>(n), 8);
            for (auto _ : state) {
                benchmark::DoNotOptimize(fn(*kernel, x.data(), n));
            }
            per_item(state, static_cast<double>(n), "s/sample");
        };
    };
}

// Reading as many bytes from the same level of the memory hierarchy and
// nothing else (the C library's memchr over zeros, for a byte it does not
// find), ns per sample: the floor of every loop over the samples.
void short_stats_read_floor(benchmark::State &state)
{
    const std::ptrdiff_t n = state.range(0);
    const std::vector<std::int16_t> x(static_cast<std::size_t>(n), 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::memchr(x.data(), 1, static_cast<std::size_t>(n) * sizeof(std::int16_t)));
    }
    per_item(state, static_cast<double>(n), "s/sample");
}

// The calibration's design matrix (column-major, 2 points rows of
// [I, Q, 0, 0, 1, 0] and [0, 0, I, Q, 0, 1]).
std::vector<double> calibration_design(std::ptrdiff_t points)
{
    const std::ptrdiff_t rows = 2 * points;
    const auto v = uniform<double>(static_cast<std::size_t>(2 * points), 6);
    std::vector<double> a(static_cast<std::size_t>(rows * 6), 0.0);
    for (std::ptrdiff_t i = 0; i < points; ++i) {
        a[2 * i + 0 * rows] = v[2 * i];
        a[2 * i + 1 * rows] = v[2 * i + 1];
        a[2 * i + 4 * rows] = 1.0;
        a[2 * i + 1 + 2 * rows] = v[2 * i];
        a[2 * i + 1 + 3 * rows] = v[2 * i + 1];
        a[2 * i + 1 + 5 * rows] = 1.0;
    }
    return a;
}

// The same product by the general dot-product tiles (the transpose a view of
// a copy of the matrix, so the symmetric kernel is not chosen), per call:
// what every row of the table is measured against.
void gram_general_product(benchmark::State &state)
{
    const int points = static_cast<int>(state.range(0));
    std::vector<double> a = calibration_design(points);
    std::vector<double> copy = a;
    std::vector<double> o(36);
    MATH_DATA_MATRIX A = {2 * points, 6, MAJOR_COL, copy.data()};
    MATH_DATA_MATRIX At = {6, 2 * points, MAJOR_ROW, a.data()};
    MATH_DATA_MATRIX O = {6, 6, MAJOR_COL, o.data()};
    for (auto _ : state) {
        MATH_matrix_mul(&At, &A, &O);
        benchmark::DoNotOptimize(o.data());
        benchmark::ClobberMemory();
    }
}

// The normal equations' matrix a^T a of the calibration's design matrix, per call.
auto gram(const krevlin::detail::GramKernel &k)
{
    const auto fn = k.gram;
    return [fn](benchmark::State &state) {
        const std::ptrdiff_t points = state.range(0);
        const std::ptrdiff_t rows = 2 * points;
        const std::vector<double> a = calibration_design(points);
        std::vector<double> o(36);
        for (auto _ : state) {
            fn(a.data(), 6, rows, o.data());
            benchmark::DoNotOptimize(o.data());
            benchmark::ClobberMemory();
        }
    };
}

// The LU decomposition of an n x n column-major random matrix (restored from
// a pristine copy before each call, in the time), ns per n^3.
const long kLuSizes[] = {64, 128, 248, 256, 264, 512};

void per_n3(benchmark::State &state, long n)
{
    state.counters["s/n^3"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(n) * static_cast<double>(n),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

auto lu(const krevlin::detail::LuKernel &k, krevlin::detail::LuPath path,
        MATH_ENUM_MATRIX_MDIM order = MAJOR_COL)
{
    const krevlin::detail::LuKernel *kernel = &k;
    return [kernel, path, order](benchmark::State &state) {
        const int n = static_cast<int>(state.range(0));
        const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
        const auto pristine = uniform<double>(nn, 1);
        std::vector<double> a(nn);
        std::vector<int> perm(static_cast<std::size_t>(n));
        for (auto _ : state) {
            std::memcpy(a.data(), pristine.data(), nn * sizeof(double));
            MATH_DATA_MATRIX m{n, n, order, a.data()};
            benchmark::DoNotOptimize(krevlin::detail::lu_decomp(*kernel, &m, perm.data(), path));
            benchmark::ClobberMemory();
        }
        per_n3(state, n);
    };
}

// OpenBLAS's dgetrf, from the library that `cmake --build --preset default
// --target openblas-reference` unpacks into the build tree (never installed);
// its own threads are set to one.
using Dgetrf = void (*)(const int *, const int *, double *, const int *, int *, int *);

Dgetrf openblas_dgetrf()
{
#ifdef KREVLIN_BENCH_OPENBLAS
    static const Dgetrf fn = [] {
        void *lib = dlopen(KREVLIN_BENCH_OPENBLAS, RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) {
            return Dgetrf{nullptr};
        }
        using SetThreads = void (*)(int);
        if (auto set = reinterpret_cast<SetThreads>(dlsym(lib, "openblas_set_num_threads"))) {
            set(1);
        }
        return reinterpret_cast<Dgetrf>(dlsym(lib, "dgetrf_"));
    }();
    return fn;
#else
    return nullptr;
#endif
}

void lu_openblas(benchmark::State &state)
{
    const Dgetrf dgetrf = openblas_dgetrf();
    if (dgetrf == nullptr) {
        state.SkipWithError("OpenBLAS not unpacked in the build tree: build the target "
                            "openblas-reference (bench/README.md)");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const auto pristine = uniform<double>(nn, 1);
    std::vector<double> a(nn);
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    for (auto _ : state) {
        std::memcpy(a.data(), pristine.data(), nn * sizeof(double));
        int info = 0;
        dgetrf(&n, &n, a.data(), &n, ipiv.data(), &info);
        benchmark::DoNotOptimize(info);
        benchmark::ClobberMemory();
    }
    per_n3(state, n);
}

} // namespace

int main(int argc, char **argv)
{
    {
        using krevlin::detail::LuPath;
        const std::pair<const char *, LuPath> ways[] = {{"columns", LuPath::columns},
                                                        {"blocked", LuPath::blocked},
                                                        {"copied", LuPath::copied},
                                                        {"chosen", LuPath::chosen}};
        for (long n : kLuSizes) {
            for (const auto &way : ways) {
                register_rows((std::string("lu/") + way.first).c_str(), krevlin::detail::kLuVariants, n,
                              [&way](const krevlin::detail::LuKernel &k) { return lu(k, way.second); });
            }
            benchmark::RegisterBenchmark("lu/openblas_dgetrf", lu_openblas)->Arg(n);
            for (const auto &way : {ways[0], ways[3]}) {
                register_rows((std::string("lu_row_major/") + way.first).c_str(),
                              krevlin::detail::kLuVariants, n, [&way](const krevlin::detail::LuKernel &k) {
                                  return lu(k, way.second, MAJOR_ROW);
                              });
            }
        }
    }
    for (std::ptrdiff_t n : kSizes) {
        register_rows("fir32_forward", krevlin::detail::kFirVariants, n, fir<true>);
        register_rows("fir32_inverse", krevlin::detail::kFirVariants, n, fir<false>);
    }
    register_rows("demod", krevlin::detail::kDemodVariants, 65536, demod);
    register_rows("iq2ap", krevlin::detail::kIq2apVariants, 65536, iq2ap);
    benchmark::RegisterBenchmark("cmp/iq2ap/cr_floor", cr_atan_floor)->Arg(65536);
    benchmark::RegisterBenchmark("demod_iq/memory_floor", demod_iq_memory_floor)->Arg(65536);
    benchmark::RegisterBenchmark("demod_iq/scalar_by_phase", demod_iq_scalar)->Arg(65536);
    register_rows("demod_iq", krevlin::detail::kDemodIqVariants, 65536, demod_iq);
    using krevlin::detail::ShortStatsKernel;
    benchmark::RegisterBenchmark("short_stats/read_floor", short_stats_read_floor)->Arg(65536);
    register_rows("short_sum", krevlin::detail::kShortStatsVariants, 65536,
                  short_stats([](const ShortStatsKernel &k, const std::int16_t *x,
                                 std::ptrdiff_t n) { return k.sum(x, n); }));
    register_rows("short_sum_and_squares", krevlin::detail::kShortStatsVariants, 65536,
                  short_stats([](const ShortStatsKernel &k, const std::int16_t *x,
                                 std::ptrdiff_t n) {
                      std::int64_t S = 0;
                      std::uint64_t Q = 0;
                      k.sum_and_squares(x, n, &S, &Q);
                      return S + static_cast<std::int64_t>(Q);
                  }));
    register_rows("short_largest", krevlin::detail::kShortStatsVariants, 65536,
                  short_stats([](const ShortStatsKernel &k, const std::int16_t *x,
                                 std::ptrdiff_t n) { return k.largest(x, n); }));
    register_rows("short_largest_magnitude", krevlin::detail::kShortStatsVariants, 65536,
                  short_stats([](const ShortStatsKernel &k, const std::int16_t *x,
                                 std::ptrdiff_t n) { return k.largest_magnitude(x, n); }));
    benchmark::RegisterBenchmark("gram_calibration/general_product", gram_general_product)->Arg(360);
    register_rows("gram_calibration", krevlin::detail::kGramVariants, 360, gram);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
