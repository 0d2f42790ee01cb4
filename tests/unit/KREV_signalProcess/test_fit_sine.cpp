// SPDX-License-Identifier: BSD-3-Clause
/*
 * The sine fit at a known frequency (KREV_fitSine, KREV_fitSine_short):
 * against an independent least-squares solve, the demodulator's full window,
 * null outputs, singular phase sets, refusals, non-finite data.
 */
#include "KREV_signalProcess.h"

#include "Orvik_signalProcess.h"
#include "detail/short_conversion.h"

#include "alloc_fail.h"
#include "krev_signal_fixtures.h"
#include "test_util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace krev_signal_fixtures;

// ---------------------------------------------------------------------------
// KREV_fitSine

struct Fit {
    double I, Q, offset, rms;
    int status;
};

Fit run_fit(const Doubles &y, const Pair &p, int start)
{
    Fit f{krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, 0};
    f.status = KREV_fitSine(y.data(), static_cast<int>(y.size()), p.cycles, p.period, start,
                            &f.I, &f.Q, &f.offset, &f.rms);
    return f;
}

// The 3-parameter least-squares problem solved independently: a Householder
// QR factorisation of the design [cos, sin, 1], backward stable (its error
// grows with the condition number, not its square), so that the reference
// holds in double precision as well as in long double.
struct FitL {
    long double I, Q, offset, rms;
};

FitL reference_fit(const Doubles &y, const Pair &p, long long start)
{
    const std::size_t n = y.size();
    std::vector<long double> A(3 * n);
    std::vector<long double> b(y.begin(), y.end());
    for (std::size_t i = 0; i < n; ++i) {
        const long double th = theta(p, start, static_cast<long long>(i));
        A[i] = std::cos(th);
        A[n + i] = std::sin(th);
        A[2 * n + i] = 1;
    }
    for (std::size_t c = 0; c < 3; ++c) {
        long double *col = &A[c * n];
        long double norm = 0;
        for (std::size_t i = c; i < n; ++i) {
            norm += col[i] * col[i];
        }
        norm = std::sqrt(norm);
        const long double alpha = col[c] > 0 ? -norm : norm;
        // (Sized, then copied: GCC 12 misreads the range constructor here.)
        std::vector<long double> v(n > c ? n - c : 0);
        std::copy(col + c, col + c + v.size(), v.begin());
        if (v.empty()) {
            break; // fewer samples than parameters: not called so
        }
        v.front() -= alpha;
        long double vv = 0;
        for (long double x : v) {
            vv += x * x;
        }
        // Reflect the remaining columns and the right-hand side.
        for (std::size_t k = c; k < 4; ++k) {
            long double *t = k < 3 ? &A[k * n] : b.data();
            long double dot = 0;
            for (std::size_t i = c; i < n; ++i) {
                dot += v[i - c] * t[i];
            }
            for (std::size_t i = c; i < n; ++i) {
                t[i] -= 2 * dot / vv * v[i - c];
            }
        }
    }
    long double x[3];
    for (int r = 2; r >= 0; --r) {
        long double sum = b[static_cast<std::size_t>(r)];
        for (int c = r + 1; c < 3; ++c) {
            sum -= A[static_cast<std::size_t>(c) * n + static_cast<std::size_t>(r)] * x[c];
        }
        x[r] = sum / A[static_cast<std::size_t>(r) * n + static_cast<std::size_t>(r)];
    }
    long double ss = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const long double th = theta(p, start, static_cast<long long>(i));
        const long double r = y[i] - (x[0] * std::cos(th) + x[1] * std::sin(th) + x[2]);
        ss += r * r;
    }
    return {x[0], x[1], x[2], std::sqrt(ss / n)};
}

TEST(KrevFitSine, RecoversNoiselessSineToRounding)
{
    const long double I = 12345.678L;
    const long double Q = -7890.123L;
    const long double off = 321.5L;
    const long double scale = 15000;
    const std::size_t lengths[] = {3, 4, 5, 7, 17, 31, 100, 1001, 4099};
    const int starts[] = {0, 11, -5, INT_MAX, INT_MIN};
    for (const Pair &p : kPairs) {
        for (std::size_t n : lengths) {
            for (int start : starts) {
                Doubles y(n);
                for (std::size_t i = 0; i < n; ++i) {
                    const long double th = theta(p, start, static_cast<long long>(i));
                    y[i] = static_cast<double>(I * std::cos(th) + Q * std::sin(th) + off);
                }
                const Fit f = run_fit(y, p, start);
                ASSERT_EQ(f.status, 0) << p.cycles << "/" << p.period << ", " << n;
                // To rounding of the data; a piece of a few per cent of a long
                // period is ill-conditioned, and its parameters carry the
                // data's rounding amplified.
                const double tol = static_cast<double>(
                    scale * (n * 10 >= static_cast<std::size_t>(p.period) ? 1e-14L : 1e-9L));
                const std::string what = std::to_string(p.cycles) + "/" +
                                         std::to_string(p.period) + ", " + std::to_string(n) +
                                         " samples, start " + std::to_string(start);
                EXPECT_NEAR(f.I, static_cast<double>(I), tol) << what;
                EXPECT_NEAR(f.Q, static_cast<double>(Q), tol) << what;
                EXPECT_NEAR(f.offset, static_cast<double>(off), tol) << what;
                EXPECT_LE(f.rms, 1e-15 * static_cast<double>(scale) * 8) << what;
            }
        }
    }
}

TEST(KrevFitSine, NoisyDataAgreeWithAnIndependentLeastSquaresSolve)
{
    std::uint32_t seed = 3;
    for (const Pair &p : kPairs) {
        for (std::size_t n : {std::size_t(3), std::size_t(10), std::size_t(50),
                              std::size_t(333), std::size_t(2000)}) {
            const Doubles noise = krevtest::random_doubles(n, -500, 500, seed++);
            Doubles y(n);
            for (std::size_t i = 0; i < n; ++i) {
                y[i] = 9000 * std::cos(static_cast<double>(theta(p, 9, static_cast<long long>(i))) - 1.1) -
                       40 + noise[i];
            }
            const Fit f = run_fit(y, p, 9);
            ASSERT_EQ(f.status, 0);
            const FitL r = reference_fit(y, p, 9);
            // Conditioning of short pieces of long periods: as above.
            const double tol = n >= static_cast<std::size_t>(p.period) ? 1e-10
                               : p.period <= 257                         ? 1e-8
                                                                         : 1e-4;
            const std::string what = std::to_string(p.cycles) + "/" + std::to_string(p.period) +
                                     ", " + std::to_string(n);
            EXPECT_NEAR(f.I, static_cast<double>(r.I), tol * 9000) << what;
            EXPECT_NEAR(f.Q, static_cast<double>(r.Q), tol * 9000) << what;
            EXPECT_NEAR(f.offset, static_cast<double>(r.offset), tol * 9000) << what;
            if (n > 3) {
                EXPECT_REL(f.rms, static_cast<double>(r.rms), 1e-9) << what;
            } else {
                EXPECT_LE(f.rms, 1e-8); // three points: an exact fit
            }
        }
    }
}

// Over exactly one period the fit's I and Q are the projection that a full
// window of the demodulator computes: the same numbers for any data.
TEST(KrevFitSine, OnePeriodEqualsTheDemodulatorsFullWindow)
{
    for (const Pair &p : kPairs) {
        for (int start : {0, 3, 1000}) {
            const Shorts raw = random_shorts(static_cast<std::size_t>(p.period), -32768, 32767,
                                             static_cast<std::uint32_t>(p.period + start));
            const Demod d = run_demod(raw, p, start);
            double I = 0;
            double Q = 0;
            ASSERT_EQ(KREV_fitSine_short(raw.data(), p.period, p.cycles, p.period, start, &I, &Q,
                                         nullptr, nullptr),
                      0);
            EXPECT_NEAR(I, d.I.back(), 1e-9) << p.cycles << "/" << p.period;
            EXPECT_NEAR(Q, d.Q.back(), 1e-9) << p.cycles << "/" << p.period;
        }
    }
}

TEST(KrevFitSine, ShortSamplesGiveTheSameBitsAsDoubles)
{
    const Shorts raw = random_shorts(777, -32768, 32767, 11);
    const Doubles y(raw.begin(), raw.end());
    for (const Pair &p : kPairs) {
        const Fit f = run_fit(y, p, 4);
        Fit s{0, 0, 0, 0, 0};
        s.status = KREV_fitSine_short(raw.data(), static_cast<int>(raw.size()), p.cycles,
                                      p.period, 4, &s.I, &s.Q, &s.offset, &s.rms);
        ASSERT_EQ(f.status, 0);
        ASSERT_EQ(s.status, 0);
        EXPECT_SAME_BITS(s.I, f.I);
        EXPECT_SAME_BITS(s.Q, f.Q);
        EXPECT_SAME_BITS(s.offset, f.offset);
        EXPECT_SAME_BITS(s.rms, f.rms);
    }
}

TEST(KrevFitSine, NullOutputsAreLeftOutAndTheOthersUnchanged)
{
    const Doubles y = krevtest::random_doubles(100, -1000, 1000, 8);
    const Fit all = run_fit(y, {7, 33}, 2);
    ASSERT_EQ(all.status, 0);
    for (int mask = 0; mask < 16; ++mask) {
        double v[4] = {krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, krevtest::kGuard};
        const int st = KREV_fitSine(y.data(), 100, 7, 33, 2, (mask & 1) ? v : nullptr,
                                    (mask & 2) ? v + 1 : nullptr, (mask & 4) ? v + 2 : nullptr,
                                    (mask & 8) ? v + 3 : nullptr);
        ASSERT_EQ(st, 0);
        const double want[4] = {all.I, all.Q, all.offset, all.rms};
        for (int j = 0; j < 4; ++j) {
            if (mask & (1 << j)) {
                EXPECT_SAME_BITS(v[j], want[j]) << mask;
            } else {
                EXPECT_EQ(v[j], krevtest::kGuard) << mask;
            }
        }
    }
}

// A few samples of a period of 2^31 - 1 lie within 1e-8 rad of each other:
// cos, sin and the offset cannot be told apart in double precision.
TEST(KrevFitSine, PhasesTooCloseTogetherAreSingular)
{
    const Doubles y = {1.0, 2.0, 4.0, 3.0, 5.0, 1.0, 0.0};
    for (int n : {3, 5, 7}) {
        Fit f{krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, 0};
        EXPECT_EQ(KREV_fitSine(y.data(), n, 1, INT_MAX, 0, &f.I, &f.Q, &f.offset, &f.rms), 3);
        EXPECT_EQ(f.I, krevtest::kGuard);
        EXPECT_EQ(f.Q, krevtest::kGuard);
        EXPECT_EQ(f.offset, krevtest::kGuard);
        EXPECT_EQ(f.rms, krevtest::kGuard);
        const Shorts s(y.begin(), y.end());
        EXPECT_EQ(KREV_fitSine_short(s.data(), n, 1, INT_MAX, 0, &f.I, &f.Q, &f.offset, &f.rms), 3);
        EXPECT_EQ(f.I, krevtest::kGuard);
    }
    // The same few samples at a period they span a good part of: solved.
    EXPECT_EQ(KREV_fitSine(y.data(), 3, 1, 5, 0, nullptr, nullptr, nullptr, nullptr), 0);
}

// The refusals of the sine fits are one table with their statuses, in
// test_bad_input.cpp (BadInputKrevSignal.SineFitRefusesAndWritesNothing).

TEST(KrevFitSine, NonFiniteDataGiveNonFiniteResults)
{
    Doubles y = krevtest::random_doubles(40, -10, 10, 2);
    y[17] = std::nan("");
    const Fit f = run_fit(y, {3, 14}, 0);
    EXPECT_EQ(f.status, 0);
    EXPECT_TRUE(std::isnan(f.I) && std::isnan(f.Q) && std::isnan(f.offset) && std::isnan(f.rms));
}

} // namespace
