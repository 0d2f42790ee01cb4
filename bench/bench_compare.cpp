// SPDX-License-Identifier: BSD-3-Clause
/*
 * The comparison cases: Krevlin side by side with what a user would pick
 * instead or with the floor the definition leaves, on the same data. Run by
 * bench/compare.py, which adds the numpy references and prints one table;
 * each case is named cmp/<case>/<implementation>/<size>:
 *
 *   road      ORVIK_RFWaveformDemod + IQ2AP + Avg on N samples (window of N)
 *   demod     ORVIK_rfDemod on N samples
 *   iq2ap     ORVIK_RFWaveformIQ2AP on N samples
 *   avg       ORVIK_RFWaveformAvg over a window of N samples
 *   fir32     Orvik_common_mea_derivative (32 taps) over N samples
 *   solve     MATH_linear_equations_solver, n x n (the matrix restored each time)
 *   lstsq     MATH_linear_equations_solver, 720 x 6
 *   calib     ORVIK_func_calibIQModDistortion on 360 points (720 x 6 system)
 *   circle    Orvik_common_fit_circle on 360 points (360 x 3 system)
 *   circleopt Orvik_common_fit_circle_opt on 360 points with outliers
 *   stat_*    the typed statistics over 65536 samples
 *
 * The machine's limits, measured in the same run (bench/compare.py relates
 * each path to them):
 *
 *   addchain/floor  one dependent double addition per element, in index
 *                   order (the latency of a specified-order sum), N elements
 *   memread/floor   N bytes read by the widest vector loads the processor
 *                   has (AVX-512, AVX2 or 64-bit words), ORed together
 *   memcopy/floor   the C library's memcpy of N bytes
 *
 * (The sqrt and atan floor with the library's own correctly rounded atan is a
 * case of krevlin_bench_variants, which links the library's objects.)
 *
 * References measured here: "floor" (one sqrt and one atan per sample, alone,
 * on the road's own values), "plain" (the FIR as the plain loop, one output
 * at a time: krevref::fir_forward of tests/support/reference.h, compiled for
 * the baseline architecture), and,
 * when LAPACKE is installed, "dgesv" and "dgels" on the same systems (their
 * inputs copied before each call, since LAPACK overwrites them).
 */
#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"
#include "MathLib_dataProcess_statistics.h"
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "Orvik_signalProcess.h"
#include "bench_support.h"
#include "reference.h"

#include <benchmark/benchmark.h>

#ifdef KREVLIN_BENCH_LAPACKE
#include <lapacke.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif
#include <random>
#include <vector>

namespace {

constexpr int kN = ORVIK_WF_POINT_NUM_MAX;
constexpr double kPi = 3.141592653589793;

// Element by element, so that no library copy routine (whose speed varies
// with the processor) is part of a measurement.
void copy_doubles(double *dst, const double *src, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        dst[i] = src[i];
        benchmark::ClobberMemory();
    }
}

// ---------------------------------------------------------------------------
// The waveform road: one acquisition of a carrier at 3/14 of the sampling
// frequency, amplitude 20000 counts, phase 0.7 rad, noise of 30 counts.

ORVIK_struc_RFWaveform &acquisition()
{
    static const std::unique_ptr<ORVIK_struc_RFWaveform> wf = [] {
        auto r = std::make_unique<ORVIK_struc_RFWaveform>();
        ORVIK_initRFWaveform(r.get(), kN);
        krevbench::carrier_3_14(r->wfRaw, kN);
        r->sampleFreq_MHz = 100.0;
        r->sampleDelay_ns = 0.0;
        r->phaOffset_deg = 12.0;
        r->ampScale = 1.0 / 20000.0;
        r->demodCoefIdCur = 5;
        ORVIK_RFWaveformDemod(r.get());
        return r;
    }();
    return *wf;
}

// The record set for N samples, its window the first N (10 ns a sample).
ORVIK_struc_RFWaveform &record(int n)
{
    ORVIK_struc_RFWaveform &wf = acquisition();
    wf.pointNum = n;
    wf.avgStartTime_ns = 0.0;
    wf.avgTime_ns = 10.0 * n;
    return wf;
}

void per_call(benchmark::State &state, long samples)
{
    state.SetItemsProcessed(state.iterations() * samples);
}

void road_krevlin(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    ORVIK_struc_RFWaveform &wf = record(n);
    for (auto _ : state) {
        ORVIK_RFWaveformDemod(&wf);
        ORVIK_RFWaveformIQ2AP(&wf);
        ORVIK_RFWaveformAvg(&wf);
        benchmark::ClobberMemory();
    }
    per_call(state, n);
}

// sqrt and atan of the road's own values (I^2 + Q^2 and Q / I of the
// demodulated samples), into two arrays of doubles as the road writes.
void road_floor(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const ORVIK_struc_RFWaveform &wf = record(n);
    std::vector<double> u(static_cast<std::size_t>(n));
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double I = wf.wfI[i];
        const double Q = wf.wfQ[i];
        u[static_cast<std::size_t>(i)] = I * I + Q * Q;
        v[static_cast<std::size_t>(i)] = I != 0.0 ? Q / I : 0.0;
    }
    std::vector<double> amp(static_cast<std::size_t>(n));
    std::vector<double> pha(static_cast<std::size_t>(n));
    for (auto _ : state) {
        for (std::size_t i = 0; i < u.size(); ++i) {
            amp[i] = std::sqrt(u[i]);
            pha[i] = std::atan(v[i]);
        }
        benchmark::ClobberMemory();
    }
    per_call(state, n);
}

void demod_krevlin(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    ORVIK_struc_RFWaveform &wf = record(n);
    for (auto _ : state) {
        ORVIK_rfDemod(wf.wfRaw, n, wf.demodCoefIdCur, wf.wfI, wf.wfQ);
        benchmark::ClobberMemory();
    }
    per_call(state, n);
}

void iq2ap_krevlin(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    ORVIK_struc_RFWaveform &wf = record(n);
    for (auto _ : state) {
        ORVIK_RFWaveformIQ2AP(&wf);
        benchmark::ClobberMemory();
    }
    per_call(state, n);
}

void avg_krevlin(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    ORVIK_struc_RFWaveform &wf = record(n);
    for (auto _ : state) {
        ORVIK_RFWaveformAvg(&wf);
        benchmark::ClobberMemory();
    }
    per_call(state, n);
}

const std::vector<long> kSizes = {1024, 2048, 4096, 8192, 16384, 32768, 65536};

BENCHMARK(road_krevlin)->Name("cmp/road/krevlin")->ArgsProduct({kSizes});
BENCHMARK(road_floor)->Name("cmp/road/floor")->ArgsProduct({kSizes});
BENCHMARK(demod_krevlin)->Name("cmp/demod/krevlin")->Arg(kN);
BENCHMARK(iq2ap_krevlin)->Name("cmp/iq2ap/krevlin")->Arg(kN);
BENCHMARK(road_floor)->Name("cmp/iq2ap/floor")->Arg(kN);
BENCHMARK(avg_krevlin)->Name("cmp/avg/krevlin")->Arg(kN);

// ---------------------------------------------------------------------------
// The machine's limits.

// A sum of n doubles in index order: each addition waits for the one before,
// so its time is n additions' latency (no reordering: -ffp-contract=off and
// no -ffast-math, as the library).
void addchain_floor(benchmark::State &state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> x = krevbench::random_values(n, 9);
    for (auto _ : state) {
        double s = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            s = s + x[i];
        }
        benchmark::DoNotOptimize(s);
    }
    per_call(state, static_cast<long>(n));
}

// Streaming reads of n bytes (n a multiple of 256): every byte loaded once,
// by the widest vectors the processor has, into four independent OR
// accumulators, and nothing else.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx512f"))) unsigned long long read_avx512(const unsigned char *p, std::size_t n)
{
    __m512i a0 = _mm512_setzero_si512(), a1 = a0, a2 = a0, a3 = a0;
    for (std::size_t i = 0; i < n; i += 256) {
        a0 = _mm512_or_si512(a0, _mm512_loadu_si512(p + i));
        a1 = _mm512_or_si512(a1, _mm512_loadu_si512(p + i + 64));
        a2 = _mm512_or_si512(a2, _mm512_loadu_si512(p + i + 128));
        a3 = _mm512_or_si512(a3, _mm512_loadu_si512(p + i + 192));
    }
    unsigned long long w[8];
    _mm512_storeu_si512(w, _mm512_or_si512(_mm512_or_si512(a0, a1), _mm512_or_si512(a2, a3)));
    return w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7];
}

__attribute__((target("avx2"))) unsigned long long read_avx2(const unsigned char *p, std::size_t n)
{
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
    for (std::size_t i = 0; i < n; i += 128) {
        a0 = _mm256_or_si256(a0, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i)));
        a1 = _mm256_or_si256(a1, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 32)));
        a2 = _mm256_or_si256(a2, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 64)));
        a3 = _mm256_or_si256(a3, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i + 96)));
    }
    const __m256i a = _mm256_or_si256(_mm256_or_si256(a0, a1), _mm256_or_si256(a2, a3));
    const __m128i h = _mm_or_si128(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    return static_cast<unsigned long long>(_mm_cvtsi128_si64(_mm_or_si128(h, _mm_unpackhi_epi64(h, h))));
}
#endif

unsigned long long read_plain(const unsigned char *p, std::size_t n)
{
    unsigned long long a[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < n; i += 32) {
        for (int k = 0; k < 4; ++k) {
            unsigned long long w;
            std::memcpy(&w, p + i + 8 * k, sizeof w);
            a[k] |= w;
        }
    }
    return a[0] | a[1] | a[2] | a[3];
}

void memread_floor(benchmark::State &state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<unsigned char> x(n, 0);
    unsigned long long (*read)(const unsigned char *, std::size_t) = read_plain;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (__builtin_cpu_supports("avx512f")) {
        read = read_avx512;
    } else if (__builtin_cpu_supports("avx2")) {
        read = read_avx2;
    }
#endif
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(x.data(), n));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A copy of n bytes (n read, n written) by the C library's memcpy.
void memcopy_floor(benchmark::State &state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<unsigned char> x(n, 1);
    std::vector<unsigned char> y(n, 0);
    for (auto _ : state) {
        std::memcpy(y.data(), x.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Bytes read: 64 KiB to 2 MiB (the first and second level caches and the
// third, at the footprints of the cases above) and 64 MiB (main memory);
// bytes copied: half as many, so that the copy's footprint is the same.
BENCHMARK(addchain_floor)->Name("cmp/addchain/floor")->Arg(kN);
BENCHMARK(memread_floor)->Name("cmp/memread/floor")->RangeMultiplier(2)->Range(1 << 16, 1 << 21)->Arg(1 << 26);
BENCHMARK(memcopy_floor)->Name("cmp/memcopy/floor")->RangeMultiplier(2)->Range(1 << 15, 1 << 20)->Arg(1 << 25);

// ---------------------------------------------------------------------------
// The 32-tap derivative filter.

using krevbench::random_values;

void fir_krevlin(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> x = random_values(static_cast<std::size_t>(n), 3);
    std::vector<double> y(static_cast<std::size_t>(n));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Orvik_common_mea_derivative(x.data(), y.data(), 1e-3, n));
        benchmark::ClobberMemory();
    }
    per_call(state, n);
}

// The same outputs by the plain loop (krevref::fir_forward): one output at a
// time, its products in tap order.
void fir_plain(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> x = random_values(static_cast<std::size_t>(n), 3);
    std::vector<double> y(static_cast<std::size_t>(n));
    double c[32];
    for (int k = 0; k < 32; ++k) {
        c[k] = (15.5 - k) / 2728.0 / 1e-3;
    }
    for (auto _ : state) {
        krevref::fir_forward(x.data(), c, y.data(), n, 32);
        benchmark::ClobberMemory();
    }
    per_call(state, n);
}

BENCHMARK(fir_krevlin)->Name("cmp/fir32/krevlin")->ArgsProduct({kSizes});
BENCHMARK(fir_plain)->Name("cmp/fir32/plain")->ArgsProduct({kSizes});

// ---------------------------------------------------------------------------
// Typed statistics over 65536 samples.

template <typename T, typename R, R (*F)(const T *, int)>
void stat_krevlin(benchmark::State &state)
{
    std::vector<T> x(kN);
    if constexpr (sizeof(T) == 2) {
        const ORVIK_struc_RFWaveform &wf = acquisition();
        std::memcpy(x.data(), wf.wfRaw, sizeof wf.wfRaw);
    } else {
        x = random_values(kN, 5);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(F(x.data(), kN));
    }
    per_call(state, kN);
}

BENCHMARK_TEMPLATE(stat_krevlin, std::int16_t, std::int16_t, MATHLIB_avg_short)
    ->Name("cmp/stat_avg_short/krevlin")->Arg(kN);
BENCHMARK_TEMPLATE(stat_krevlin, std::int16_t, std::int16_t, MATHLIB_max_short)
    ->Name("cmp/stat_max_short/krevlin")->Arg(kN);
BENCHMARK_TEMPLATE(stat_krevlin, std::int16_t, std::int16_t, MATHLIB_min_short)
    ->Name("cmp/stat_min_short/krevlin")->Arg(kN);
BENCHMARK_TEMPLATE(stat_krevlin, std::int16_t, std::int16_t, MATHLIB_max_abs_short)
    ->Name("cmp/stat_max_abs_short/krevlin")->Arg(kN);
BENCHMARK_TEMPLATE(stat_krevlin, std::int16_t, std::int16_t, MATHLIB_std_short)
    ->Name("cmp/stat_std_short/krevlin")->Arg(kN);
BENCHMARK_TEMPLATE(stat_krevlin, std::int16_t, std::int16_t, MATHLIB_rms_short)
    ->Name("cmp/stat_rms_short/krevlin")->Arg(kN);
BENCHMARK_TEMPLATE(stat_krevlin, double, double, MATHLIB_avg_double)
    ->Name("cmp/stat_avg_double/krevlin")->Arg(kN);
BENCHMARK_TEMPLATE(stat_krevlin, double, double, MATHLIB_max_double)
    ->Name("cmp/stat_max_double/krevlin")->Arg(kN);
BENCHMARK_TEMPLATE(stat_krevlin, double, double, MATHLIB_min_double)
    ->Name("cmp/stat_min_double/krevlin")->Arg(kN);
BENCHMARK_TEMPLATE(stat_krevlin, double, double, MATHLIB_max_abs_double)
    ->Name("cmp/stat_max_abs_double/krevlin")->Arg(kN);
BENCHMARK_TEMPLATE(stat_krevlin, double, double, MATHLIB_std_double)
    ->Name("cmp/stat_std_double/krevlin")->Arg(kN);
BENCHMARK_TEMPLATE(stat_krevlin, double, double, MATHLIB_rms_double)
    ->Name("cmp/stat_rms_double/krevlin")->Arg(kN);

// ---------------------------------------------------------------------------
// Linear systems. Square: the same random column-major matrix, restored
// before every solve (both solvers overwrite it), with the same right-hand
// side.

struct Square {
    int n;
    std::vector<double> a;
    std::vector<double> b;
    explicit Square(int size)
        : n(size), a(random_values(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 1)),
          b(random_values(static_cast<std::size_t>(size), 2))
    {
    }
};

void solve_krevlin(benchmark::State &state)
{
    const Square s(static_cast<int>(state.range(0)));
    std::vector<double> work(s.a.size());
    std::vector<double> x(static_cast<std::size_t>(s.n));
    for (auto _ : state) {
        copy_doubles(work.data(), s.a.data(), work.size());
        MATH_DATA_MATRIX m{s.n, s.n, MAJOR_COL, work.data()};
        benchmark::DoNotOptimize(MATH_linear_equations_solver(&m, s.b.data(), x.data()));
        benchmark::ClobberMemory();
    }
}

// The restore alone, the part both solve cases share.
void solve_copy(benchmark::State &state)
{
    const Square s(static_cast<int>(state.range(0)));
    std::vector<double> work(s.a.size());
    std::vector<double> x(static_cast<std::size_t>(s.n));
    for (auto _ : state) {
        copy_doubles(work.data(), s.a.data(), work.size());
        copy_doubles(x.data(), s.b.data(), x.size());
        benchmark::ClobberMemory();
    }
}

const std::vector<long> kSolveSizes = {4, 6, 8, 16, 32, 64, 128};

BENCHMARK(solve_krevlin)->Name("cmp/solve/krevlin")->ArgsProduct({kSolveSizes});
BENCHMARK(solve_copy)->Name("cmp/solve/copy")->ArgsProduct({kSolveSizes});

// Least squares: the calibration's system (720 x 6) and the circle fit's
// (360 x 3), from the same points the fits get.
struct Calibration {
    std::vector<double> inI, inQ, outI, outQ;
    std::vector<double> a; // 720 x 6, column-major, the design matrix
    std::vector<double> b; // 720
    Calibration() : inI(360), inQ(360), outI(360), outQ(360), a(720 * 6, 0.0), b(720)
    {
        std::mt19937 gen(7);
        std::normal_distribution<double> noise(0.0, 1e-4);
        const double ki = 0.9, kq = 0.2, g = 1.05, phi = 3.0 * kPi / 180.0;
        const double ma = ki + g * std::sin(phi) * kq, mb = -kq + g * std::sin(phi) * ki;
        const double mc = g * std::cos(phi) * kq, md = g * std::cos(phi) * ki;
        for (std::size_t i = 0; i < 360; ++i) {
            const double t = 2.0 * kPi * static_cast<double>(i) / 360.0;
            inI[i] = 0.5 * std::cos(t);
            inQ[i] = 0.5 * std::sin(t);
            outI[i] = ma * (inI[i] + 0.01) + mb * (inQ[i] - 0.02) + noise(gen);
            outQ[i] = mc * (inI[i] + 0.01) + md * (inQ[i] - 0.02) + noise(gen);
            const std::size_t r = 2 * i;
            a[r + 0 * 720] = inI[i];
            a[r + 1 * 720] = inQ[i];
            a[r + 4 * 720] = 1.0;
            a[r + 1 + 2 * 720] = inI[i];
            a[r + 1 + 3 * 720] = inQ[i];
            a[r + 1 + 5 * 720] = 1.0;
            b[r] = outI[i];
            b[r + 1] = outQ[i];
        }
    }
};

struct Circle {
    std::vector<double> x, y;
    std::vector<double> a; // 360 x 3, column-major
    std::vector<double> b;
    explicit Circle(bool outliers) : x(360), y(360), a(360 * 3), b(360)
    {
        std::mt19937 gen(11);
        std::normal_distribution<double> noise(0.0, 0.01);
        for (std::size_t i = 0; i < 360; ++i) {
            const double t = 2.0 * kPi * static_cast<double>(i) / 360.0;
            const double r = (outliers && i % 12 == 5) ? 4.5 : 3.0;
            x[i] = 1.0 + r * std::cos(t) + noise(gen);
            y[i] = 2.0 + r * std::sin(t) + noise(gen);
            a[i] = 2.0 * x[i];
            a[i + 360] = 2.0 * y[i];
            a[i + 720] = 1.0;
            b[i] = x[i] * x[i] + y[i] * y[i];
        }
    }
};

void lstsq_krevlin(benchmark::State &state)
{
    const Calibration c;
    std::vector<double> a(c.a);
    double x[6];
    for (auto _ : state) {
        MATH_DATA_MATRIX m{720, 6, MAJOR_COL, a.data()};
        benchmark::DoNotOptimize(MATH_linear_equations_solver(&m, c.b.data(), x));
        benchmark::ClobberMemory();
    }
}

void calib_krevlin(benchmark::State &state)
{
    Calibration c;
    double ki, kq, oI, oQ, pha, amp;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ORVIK_func_calibIQModDistortion(
            c.inI.data(), c.inQ.data(), c.outI.data(), c.outQ.data(), 360, &ki, &kq, &oI, &oQ,
            &pha, &amp));
        benchmark::ClobberMemory();
    }
}

void circle_krevlin(benchmark::State &state)
{
    Circle c(false);
    double result[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Orvik_common_fit_circle(c.x.data(), c.y.data(), 360, result));
        benchmark::ClobberMemory();
    }
}

void circleopt_krevlin(benchmark::State &state)
{
    Circle c(true);
    double result[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(Orvik_common_fit_circle_opt(c.x.data(), c.y.data(), 360, result,
                                                             3.0, 3.0, 1.1, 5));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(lstsq_krevlin)->Name("cmp/lstsq/krevlin")->Arg(720);
BENCHMARK(calib_krevlin)->Name("cmp/calib/krevlin")->Arg(360);
BENCHMARK(circle_krevlin)->Name("cmp/circle/krevlin")->Arg(360);
BENCHMARK(circleopt_krevlin)->Name("cmp/circleopt/krevlin")->Arg(360);

#ifdef KREVLIN_BENCH_LAPACKE
void solve_dgesv(benchmark::State &state)
{
    const Square s(static_cast<int>(state.range(0)));
    std::vector<double> work(s.a.size());
    std::vector<double> x(static_cast<std::size_t>(s.n));
    std::vector<lapack_int> ipiv(static_cast<std::size_t>(s.n));
    for (auto _ : state) {
        copy_doubles(work.data(), s.a.data(), work.size());
        copy_doubles(x.data(), s.b.data(), x.size());
        benchmark::DoNotOptimize(LAPACKE_dgesv(LAPACK_COL_MAJOR, s.n, 1, work.data(), s.n,
                                               ipiv.data(), x.data(), s.n));
        benchmark::ClobberMemory();
    }
}

// dgels on an m x n column-major system (QR), the inputs copied each time.
void dgels(benchmark::State &state, const std::vector<double> &a, const std::vector<double> &b,
           int m, int n)
{
    std::vector<double> wa(a.size());
    std::vector<double> wb(b.size());
    for (auto _ : state) {
        copy_doubles(wa.data(), a.data(), wa.size());
        copy_doubles(wb.data(), b.data(), wb.size());
        benchmark::DoNotOptimize(
            LAPACKE_dgels(LAPACK_COL_MAJOR, 'N', m, n, 1, wa.data(), m, wb.data(), m));
        benchmark::ClobberMemory();
    }
}

void lstsq_dgels(benchmark::State &state)
{
    const Calibration c;
    dgels(state, c.a, c.b, 720, 6);
}

void circle_dgels(benchmark::State &state)
{
    const Circle c(false);
    dgels(state, c.a, c.b, 360, 3);
}

void circleopt_dgels(benchmark::State &state)
{
    const Circle c(true);
    dgels(state, c.a, c.b, 360, 3);
}

BENCHMARK(solve_dgesv)->Name("cmp/solve/dgesv")->ArgsProduct({kSolveSizes});
BENCHMARK(lstsq_dgels)->Name("cmp/lstsq/dgels")->Arg(720);
BENCHMARK(lstsq_dgels)->Name("cmp/calib/dgels")->Arg(360);
BENCHMARK(circle_dgels)->Name("cmp/circle/dgels")->Arg(360);
BENCHMARK(circleopt_dgels)->Name("cmp/circleopt/dgels")->Arg(360);
#endif

} // namespace
