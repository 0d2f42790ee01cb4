// SPDX-License-Identifier: BSD-3-Clause
/*
 * Matrices and the linear solver: square solves, the least-squares solve of
 * the IQ modulator calibration's shape (720 x 6), and a 64 x 64 product.
 * Items are multiply-adds where that is the unit of work.
 */
#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using krevbench::random_values;

MATH_ENUM_MATRIX_MDIM order_arg(long v)
{
    return v == 0 ? MAJOR_COL : MAJOR_ROW;
}

// Square solve: the matrix is restored from a pristine copy before each
// solve (the solve overwrites it with its factors); BM_solver_square_restore
// measures that copy alone.
void BM_solver_square(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const std::vector<double> pristine = random_values(nn, 1);
    const std::vector<double> b = random_values(static_cast<std::size_t>(n), 2);
    std::vector<double> work(nn);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (auto _ : state) {
        std::memcpy(work.data(), pristine.data(), nn * sizeof(double));
        MATH_DATA_MATRIX a{n, n, order_arg(state.range(1)), work.data()};
        benchmark::DoNotOptimize(MATH_linear_equations_solver(&a, b.data(), x.data()));
        benchmark::ClobberMemory();
    }
    // About n^3 / 3 multiply-adds in the factorisation and n^2 in the substitutions.
    state.SetItemsProcessed(state.iterations() * (static_cast<long>(n) * n * n / 3 + static_cast<long>(n) * n));
}
BENCHMARK(BM_solver_square)
    ->ArgsProduct({{6, 32, 64, 128, 248, 256, 264, 512}, {0, 1}})
    ->ArgNames({"n", "rowMajor"});

// MATH_matrix_LU_decomp alone, the matrix restored from a pristine copy
// before each call (in the time); ns per n^3.
void BM_lu_decomp(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const std::vector<double> pristine = random_values(nn, 1);
    std::vector<double> work(nn);
    std::vector<int> perm(static_cast<std::size_t>(n));
    for (auto _ : state) {
        std::memcpy(work.data(), pristine.data(), nn * sizeof(double));
        MATH_DATA_MATRIX a{n, n, order_arg(state.range(1)), work.data()};
        benchmark::DoNotOptimize(MATH_matrix_LU_decomp(&a, perm.data()));
        benchmark::ClobberMemory();
    }
    state.counters["s/n^3"] = benchmark::Counter(
        static_cast<double>(n) * n * n,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_lu_decomp)
    ->ArgsProduct({{64, 128, 248, 256, 264, 512}, {0, 1}})
    ->ArgNames({"n", "rowMajor"});

void BM_solver_square_restore(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const std::vector<double> pristine = random_values(nn, 1);
    std::vector<double> work(nn);
    for (auto _ : state) {
        std::memcpy(work.data(), pristine.data(), nn * sizeof(double));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_solver_square_restore)->Arg(6)->Arg(32)->Arg(128)->ArgNames({"n"});

// Least squares through the normal equations, m = 720 rows, n = 6 columns.
void BM_solver_least_squares(benchmark::State &state)
{
    const int m = 720;
    const int n = 6;
    std::vector<double> a = random_values(static_cast<std::size_t>(m) * n, 3);
    const std::vector<double> b = random_values(static_cast<std::size_t>(m), 4);
    std::vector<double> x(static_cast<std::size_t>(n));
    MATH_DATA_MATRIX a0{m, n, order_arg(state.range(0)), a.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(MATH_linear_equations_solver(&a0, b.data(), x.data()));
        benchmark::ClobberMemory();
    }
    // A^T A and A^T b: m n (n + 1) multiply-adds.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(m) * n * (n + 1));
}
BENCHMARK(BM_solver_least_squares)->Arg(0)->Arg(1)->ArgNames({"rowMajor"});

// 64 x 64 product for the four combinations of operand orders.
void BM_matrix_mul_64(benchmark::State &state)
{
    const int n = 64;
    std::vector<double> a = random_values(static_cast<std::size_t>(n) * n, 5);
    std::vector<double> b = random_values(static_cast<std::size_t>(n) * n, 6);
    std::vector<double> c(static_cast<std::size_t>(n) * n);
    MATH_DATA_MATRIX m1{n, n, order_arg(state.range(0)), a.data()};
    MATH_DATA_MATRIX m2{n, n, order_arg(state.range(1)), b.data()};
    MATH_DATA_MATRIX out{0, 0, MAJOR_COL, c.data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(MATH_matrix_mul(&m1, &m2, &out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(n) * n * n);
}
BENCHMARK(BM_matrix_mul_64)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"m1Row", "m2Row"});

// Baseline: the same product through an element function call per access.
void BM_matrix_mul_64_element_calls(benchmark::State &state)
{
    const int n = 64;
    std::vector<double> a = random_values(static_cast<std::size_t>(n) * n, 5);
    std::vector<double> b = random_values(static_cast<std::size_t>(n) * n, 6);
    std::vector<double> c(static_cast<std::size_t>(n) * n);
    MATH_DATA_MATRIX m1{n, n, MAJOR_COL, a.data()};
    MATH_DATA_MATRIX m2{n, n, MAJOR_COL, b.data()};
    MATH_DATA_MATRIX out{n, n, MAJOR_COL, c.data()};
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                double acc = 0.0;
                for (int k = 0; k < n; ++k) {
                    acc += MATH_matrix_get_element(&m1, i, k) * MATH_matrix_get_element(&m2, k, j);
                }
                MATH_matrix_set_element(&out, i, j, acc);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(n) * n * n);
}
BENCHMARK(BM_matrix_mul_64_element_calls);

} // namespace
