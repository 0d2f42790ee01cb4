// SPDX-License-Identifier: BSD-3-Clause
/*
 * Complex vectors: conversion to amplitude/phase and back, and the
 * point-wise product, per point over 65536 points.
 *
 * The conversions work in place, so every iteration first restores the
 * input; BM_complex_restore_baseline times that restore alone.
 */
#include "MATH_complex_computation.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Times whole-vector complex operations on fixed-seed points and reports points per second. The
// cases share Points, which keeps pristine inputs beside working arrays, and a record that refers
// to the working arrays. The conversion cases restore inside the timed loop, so their figures
// include the copying that the baseline measures by itself. The product and division cases prepare
// their operands once before the loop and do no restore within it.
constexpr int kPoints = 65536;

std::vector<double> signal(std::uint32_t seed)
{
    return krevbench::random_values(kPoints, seed, -2.0e4, 2.0e4);
}

struct Points {
    std::vector<double> re0 = signal(1), im0 = signal(2);
    std::vector<double> re = re0, im = im0;
    // rec borrows the buffers of re and im, so it must be declared after them, as they must follow
    // re0 and im0. A copied Points would carry a rec that still refers to the source object's
    // arrays.
    MATH_DATA_COMPLEX rec{kPoints, MODE_IQ, re.data(), im.data()};

    // Copies 512 KiB into each working array without reallocating, so the pointers held by rec
    // stay valid. The mode is only a label put on the record: the values themselves are not
    // converted.
    void restore(MATH_ENUM_COMPLEX_MODE mode)
    {
        std::memcpy(re.data(), re0.data(), sizeof(double) * kPoints);
        std::memcpy(im.data(), im0.data(), sizeof(double) * kPoints);
        rec.mode = mode;
    }
};

void BM_complex_restore_baseline(benchmark::State &state)
{
    Points p;
    for (auto _ : state) {
        p.restore(MODE_IQ);
        benchmark::DoNotOptimize(p.re.data());
        benchmark::DoNotOptimize(p.im.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_complex_restore_baseline);

void BM_complex_polar(benchmark::State &state)
{
    Points p;
    for (auto _ : state) {
        p.restore(MODE_IQ);
        benchmark::DoNotOptimize(MATH_complex_polar(&p.rec));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_complex_polar);

void BM_complex_orthogonal(benchmark::State &state)
{
    Points p;
    for (double &x : p.im0) {
        // Under MODE_AP the im array holds phases. fmod keeps the sign, so values fall strictly
        // between -3 and 3: -20000 becomes -2. The change goes into im0, because each restore
        // overwrites im.
        x = std::fmod(x, 3.0); // phases within a turn or so
    }
    for (auto _ : state) {
        p.restore(MODE_AP);
        benchmark::DoNotOptimize(MATH_complex_orthogonal(&p.rec));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_complex_orthogonal);

// x op y into separate output arrays, y's points from the seeds reSeed, imSeed.
template <class Op>
void two_operand_out(benchmark::State &state, Op op, std::uint32_t reSeed, std::uint32_t imSeed)
{
    Points x;
    Points y;
    y.re0 = signal(reSeed);
    y.im0 = signal(imSeed);
    // The new seeds replaced only the pristine arrays; this copy brings them into the arrays y.rec
    // refers to. Without it y would hold the same points as x.
    y.restore(MODE_IQ);
    std::vector<double> ore(kPoints), oim(kPoints);
    MATH_DATA_COMPLEX out{0, MODE_IQ, ore.data(), oim.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(op(&x.rec, &y.rec, &out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_complex_mul(benchmark::State &state)
{
    two_operand_out(state, MATH_complex_mul, 3, 4);
}
BENCHMARK(BM_complex_mul);

void BM_complex_mul_in_place(benchmark::State &state)
{
    // Result into the first operand's arrays; the second operand's points
    // have magnitude 1, which keeps the values bounded over the iterations.
    Points x;
    Points y;
    y.re0 = signal(5);
    y.im0 = signal(6);
    for (std::size_t i = 0; i < y.re0.size(); ++i) {
        // Dividing both parts by the magnitude puts the point on the unit circle: (3, 4) has r = 5
        // and becomes (0.6, 0.8).
        const double r = std::sqrt(y.re0[i] * y.re0[i] + y.im0[i] * y.im0[i]);
        y.re0[i] /= r;
        y.im0[i] /= r;
    }
    y.restore(MODE_IQ);
    // There is no restore here, so each iteration multiplies the result of the one before.
    for (auto _ : state) {
        benchmark::DoNotOptimize(MATH_complex_mul(&x.rec, &y.rec, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_complex_mul_in_place);

void BM_complex_mul_broadcast(benchmark::State &state)
{
    Points x;
    // A one-point operand of magnitude 1, since 0.64 + 0.36 = 1.
    double cr = 0.8;
    double ci = -0.6;
    MATH_DATA_COMPLEX c{1, MODE_IQ, &cr, &ci};
    std::vector<double> ore(kPoints), oim(kPoints);
    MATH_DATA_COMPLEX out{0, MODE_IQ, ore.data(), oim.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(MATH_complex_mul(&x.rec, &c, &out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_complex_mul_broadcast);

void BM_complex_div(benchmark::State &state)
{
    two_operand_out(state, MATH_complex_div, 7, 8);
}
BENCHMARK(BM_complex_div);

} // namespace
