// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_fitting: the Hyper and geometric circle fits beside the specified
 * algebraic fit (the baseline, same points), the QR polynomial fit beside
 * MATH_poly_fit, and the calibration quality figures beside the calibration
 * fit itself. Time per call and per point.
 */
#include "KREV_fitting.h"
#include "MATH_polynomial.h"
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Times alternative fits on identical synthetic data, so that their costs can be compared
// directly. Each case builds its points once before the loop from a fixed seed or a closed
// formula, then repeats a single library call, and finally publishes the time per point through a
// shared counter. The circle cases use one noisy arc, the polynomial cases one degree 5 curve, and
// the calibration cases one simulated modulator. The results of the fits are not checked here.
constexpr double kPi = 3.141592653589793;

// The rate flag multiplies points by the iteration count and divides by the elapsed time; the
// invert flag turns that into seconds per point. For example, 360 points over 1000 iterations in
// 0.36 ms give 1e9 points per second, shown as 1 ns.
void set_per_point(benchmark::State &state, double points)
{
    state.counters["per_point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A noisy quarter circle of n points (sigma = 1 % of the radius).
struct Cloud {
    std::vector<double> x, y;
};

// The true circle has centre (0.2, -0.1) and radius 1. The seed is fixed, so every circle case
// gets the same cloud for the same n.
Cloud quarter_circle(int n)
{
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 0.01);
    Cloud c;
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 includes both ends of the arc, 0.3 and 0.3 + pi/2, and requires n to
        // be at least 2.
        const double t = 0.3 + 0.5 * kPi * i / (n - 1);
        c.x.push_back(0.2 + std::cos(t) + noise(gen));
        c.y.push_back(-0.1 + std::sin(t) + noise(gen));
    }
    return c;
}

void BM_circle_specified(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Cloud c = quarter_circle(n);
    double r[3];
    for (auto _ : state) {
        // DoNotOptimize keeps the returned value alive, and the ClobberMemory after it makes the
        // compiler treat the contents of r as observed, so the work cannot be dropped.
        benchmark::DoNotOptimize(Orvik_common_fit_circle(c.x.data(), c.y.data(), n, r));
        benchmark::ClobberMemory();
    }
    set_per_point(state, n);
}
BENCHMARK(BM_circle_specified)->Arg(20)->Arg(360);

void BM_circle_hyper(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Cloud c = quarter_circle(n);
    double r[3];
    for (auto _ : state) {
        benchmark::DoNotOptimize(KREV_fit_circle_hyper(c.x.data(), c.y.data(), n, r));
        benchmark::ClobberMemory();
    }
    set_per_point(state, n);
}
BENCHMARK(BM_circle_hyper)->Arg(20)->Arg(360);

void BM_circle_geometric(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Cloud c = quarter_circle(n);
    double r[3];
    double cov[9];
    int it = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            KREV_fit_circle_geometric(c.x.data(), c.y.data(), n, r, 50, 1e-12, cov, &it));
        benchmark::ClobberMemory();
    }
    set_per_point(state, n);
    // Reports what the last timed call left in it, which helps relate the time per call to the
    // number of passes.
    state.counters["iterations"] = it;
}
BENCHMARK(BM_circle_geometric)->Arg(20)->Arg(360);

// Wampler1's design: x = 0 .. 20, degree 5.
void poly_points(int n, std::vector<double> &x, std::vector<double> &y)
{
    // Appends to x and y, so callers pass empty vectors. The nested form evaluates 1 + x + x^2 +
    // x^3 + x^4 + x^5; at x = 2 it gives 63. With n = 21 the x values are the integers 0 to 20;
    // with n = 1000 the same span is sampled more densely.
    for (int i = 0; i < n; ++i) {
        const double xi = 20.0 * i / (n - 1);
        x.push_back(xi);
        y.push_back(1 + xi * (1 + xi * (1 + xi * (1 + xi * (1 + xi)))));
    }
}

void BM_poly_fit_specified(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> x, y;
    poly_points(n, x, y);
    // Degree 5 has six coefficients.
    double P[6];
    for (auto _ : state) {
        benchmark::DoNotOptimize(MATH_poly_fit(x.data(), y.data(), n, 5, P));
        benchmark::ClobberMemory();
    }
    set_per_point(state, n);
}
BENCHMARK(BM_poly_fit_specified)->Arg(21)->Arg(1000);

void BM_poly_fit_stable(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> x, y;
    poly_points(n, x, y);
    double P[6];
    for (auto _ : state) {
        benchmark::DoNotOptimize(KREV_poly_fit_stable(x.data(), y.data(), n, 5, P));
        benchmark::ClobberMemory();
    }
    set_per_point(state, n);
}
BENCHMARK(BM_poly_fit_stable)->Arg(21)->Arg(1000);

// A large residual: the refinement of the residual with the solution takes
// its third pass here.
void BM_poly_fit_stable_large_residual(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> x, y;
    poly_points(n, x, y);
    for (int i = 0; i < n; ++i) {
        // The sign alternates from point to point, which a degree 5 polynomial cannot follow, so
        // the residual stays large. With n = 21, the first value goes from 1 to 1 + 0.3 * 2 = 1.6
        // and the second from 6 to 6 - 0.3 * 7 = 3.9.
        y[i] += (i % 2 == 0 ? 0.3 : -0.3) * (std::fabs(y[i]) + 1.0);
    }
    double P[6];
    for (auto _ : state) {
        benchmark::DoNotOptimize(KREV_poly_fit_stable(x.data(), y.data(), n, 5, P));
        benchmark::ClobberMemory();
    }
    set_per_point(state, n);
}
BENCHMARK(BM_poly_fit_stable_large_residual)->Arg(21)->Arg(1000);

void modulator_points(int n, std::vector<double> &sI, std::vector<double> &sQ,
                      std::vector<double> &mI, std::vector<double> &mQ)
{
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 1e-4);
    const double ki = 0.9, kq = 0.2, g = 1.05, phi = 3.0 * kPi / 180.0;
    // The matrix first applies the gain and rotation (ki, -kq; kq, ki), then the amplitude
    // imbalance g and the phase skew phi of 3 degrees. It comes to about a = 0.911, b = -0.151, c
    // = 0.210, d = 0.944.
    const double a = ki + g * std::sin(phi) * kq, b = -kq + g * std::sin(phi) * ki;
    const double c = g * std::cos(phi) * kq, d = g * std::cos(phi) * ki;
    for (int i = 0; i < n; ++i) {
        // Dividing by n rather than n - 1 keeps the last point from repeating the first on the
        // closed circle.
        const double t = 2.0 * kPi * i / n;
        sI.push_back(0.5 * std::cos(t));
        sQ.push_back(0.5 * std::sin(t));
        // The offsets 0.01 and -0.02 are added before the matrix, so they are distorted with the
        // signal. At t = 0, without noise, the input (0.5, 0) gives about (0.468, 0.088).
        mI.push_back(a * (sI.back() + 0.01) + b * (sQ.back() - 0.02) + noise(gen));
        mQ.push_back(c * (sI.back() + 0.01) + d * (sQ.back() - 0.02) + noise(gen));
    }
}

void BM_calibIQMod_fit_360(benchmark::State &state)
{
    std::vector<double> sI, sQ, mI, mQ;
    modulator_points(360, sI, sQ, mI, mQ);
    double ki, kq, oI, oQ, pha, amp;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ORVIK_func_calibIQModDistortion(
            sI.data(), sQ.data(), mI.data(), mQ.data(), 360, &ki, &kq, &oI, &oQ, &pha, &amp));
        benchmark::ClobberMemory();
    }
    set_per_point(state, 360);
}
BENCHMARK(BM_calibIQMod_fit_360);

void BM_calibIQMod_quality_360(benchmark::State &state)
{
    std::vector<double> sI, sQ, mI, mQ;
    modulator_points(360, sI, sQ, mI, mQ);
    double evm, irr, lo;
    for (auto _ : state) {
        // Takes the same four point arrays as the fit and none of its results, so no fit has to
        // run first.
        benchmark::DoNotOptimize(KREV_calibIQMod_quality(sI.data(), sQ.data(), mI.data(),
                                                         mQ.data(), 360, &evm, &irr, &lo));
        benchmark::ClobberMemory();
    }
    set_per_point(state, 360);
}
BENCHMARK(BM_calibIQMod_quality_360);

} // namespace
