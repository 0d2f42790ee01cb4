// SPDX-License-Identifier: BSD-3-Clause
/*
 * Windowed demodulation at any cycles/period (KREV_demodNearIQ): every output
 * against the direct windowed sum, no drift, harmonics rejected, agreement
 * with the 3/14 demodulator, extreme indices, refusals.
 */
#include "KREV_signalProcess.h"

#include "Orvik_signalProcess.h"
#include "detail/short_conversion.h"

#include "alloc_fail.h"
#include "krev_signal_fixtures.h"
#include "reference.h"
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
// KREV_demodNearIQ

TEST(KrevDemodNearIQ, EveryOutputIsTheDirectWindowedSum)
{
    const std::size_t lengths[] = {1, 2, 3, 7, 8, 9, 13, 14, 15, 16, 31, 32, 33,
                                   100, 1023, 1024, 1025, 1037, 2055, 5000};
    const int starts[] = {0, 7, INT_MAX};
    std::uint32_t seed = 1;
    for (const Pair &p : kPairs) {
        const RefPhase ref(p);
        for (std::size_t n : lengths) {
            if (p.period > 300 && n > 2100) {
                continue; // long periods: the resynchronisation is reached at 1025 already
            }
            for (int start : starts) {
                const Shorts raw = random_shorts(n, -32768, 32767, seed++);
                const Demod d = run_demod(raw, p, start);
                ASSERT_EQ(d.status, 0);
                double worst = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    const IQL e = direct_window(raw, p, start, static_cast<long long>(i), ref);
                    worst = std::max(worst, static_cast<double>(std::fabs(d.I[i] - e.I)));
                    worst = std::max(worst, static_cast<double>(std::fabs(d.Q[i] - e.Q)));
                }
                EXPECT_LE(worst, 1e-9) << p.cycles << "/" << p.period << ", " << n
                                       << " samples, start " << start;
            }
        }
    }
}

// A running sum over a long record must not drift: the error after two
// million samples is that of one window. Full-scale carrier at the IF, whose
// running sum since the first sample grows by about A / period per sample.
TEST(KrevDemodNearIQ, NoDriftOverMillionsOfSamples)
{
    const std::size_t n = std::size_t(1) << 21;
    for (const Pair &p : {Pair{3, 14}, Pair{7, 33}}) {
        const RefPhase ref(p);
        Shorts raw(n);
        std::mt19937 gen(5);
        std::uniform_int_distribution<int> noise(-700, 700);
        for (std::size_t i = 0; i < n; ++i) {
            const long long m = static_cast<long long>(i);
            const long double v =
                32000 * (ref.cos_at(3, m) * std::cos(0.4L) - ref.sin_at(3, m) * std::sin(0.4L));
            raw[i] = static_cast<std::int16_t>(
                std::clamp(std::lround(v) + noise(gen), -32768L, 32767L));
        }
        const Demod d = run_demod(raw, p, 3);
        ASSERT_EQ(d.status, 0);
        double worst = 0;
        auto check = [&](std::size_t i) {
            const IQL e = direct_window(raw, p, 3, static_cast<long long>(i), ref);
            worst = std::max(worst, static_cast<double>(std::fabs(d.I[i] - e.I)));
            worst = std::max(worst, static_cast<double>(std::fabs(d.Q[i] - e.Q)));
        };
        for (std::size_t i = 0; i < n; i += 997) {
            check(i);
        }
        for (std::size_t i = n - 3000; i < n; ++i) {
            check(i);
        }
        EXPECT_LE(worst, 1e-9) << p.cycles << "/" << p.period;

        // The same outputs as one running sum since sample 0 minus its value
        // a period earlier have drifted beyond that bound: the check sees it.
        std::vector<double> hist(static_cast<std::size_t>(p.period), 0.0);
        double acc = 0;
        double runningWorst = 0;
        for (std::size_t i = 0; i < n; ++i) {
            acc += static_cast<double>(2 * raw[i] * ref.cos_at(3, static_cast<long long>(i)) /
                                       p.period);
            const std::size_t slot = i % hist.size();
            const double out = acc - (i >= hist.size() ? hist[slot] : 0.0);
            hist[slot] = acc;
            if (i >= n - 3000) {
                const IQL e = direct_window(raw, p, 3, static_cast<long long>(i), ref);
                runningWorst = std::max(runningWorst, static_cast<double>(std::fabs(out - e.I)));
            }
        }
        EXPECT_GT(runningWorst, 1e-9) << p.cycles << "/" << p.period;
    }
}

// Harmonics 0 (DC) and 2 .. period - 2 of the IF give zero in a full window,
// the fundamental its I/Q. The 16-bit rounding of the input is the one part
// that is no harmonic: its contribution, summed directly from the rounding
// errors, is taken off, and what remains is the harmonic's own output.
TEST(KrevDemodNearIQ, FullWindowsRejectHarmonicsTwoToPeriodMinusTwo)
{
    const long double A = 30000;
    const long double phi = 0.7L;
    const int start = 5;
    for (const Pair &p : {Pair{3, 14}, Pair{1, 4}, Pair{2, 7}, Pair{7, 33}, Pair{5, 12},
                          Pair{100, 257}}) {
        const std::size_t n = static_cast<std::size_t>(3 * p.period + 5);
        const RefPhase ref(p);
        for (int h = 0; h <= p.period - 2; ++h) {
            Shorts raw(n);
            std::vector<long double> err(n);
            for (std::size_t i = 0; i < n; ++i) {
                // The harmonic's phase reduced in integers, so that the
                // reference keeps its accuracy in any floating-point format.
                const long long j =
                    (static_cast<long long>(h) * phase_index(p, start, static_cast<long long>(i))) %
                    p.period;
                const long double q = A * std::cos(2 * kPiL * j / p.period + phi);
                raw[i] = static_cast<std::int16_t>(std::lround(q));
                err[i] = raw[i] - q;
            }
            const Demod d = run_demod(raw, p, start);
            ASSERT_EQ(d.status, 0);
            const long double wantI = h == 1 ? A * std::cos(phi) : 0;
            const long double wantQ = h == 1 ? -A * std::sin(phi) : 0;
            // Every full output of the short periods, every 13th of the long one.
            const std::size_t step = p.period > 100 ? 13 : 1;
            for (std::size_t i = static_cast<std::size_t>(p.period - 1); i < n; i += step) {
                // The output the rounding errors alone give.
                long double eI = 0;
                long double eQ = 0;
                for (std::size_t m = i + 1 - static_cast<std::size_t>(p.period); m <= i; ++m) {
                    eI += err[m] * ref.cos_at(start, static_cast<long long>(m));
                    eQ += err[m] * ref.sin_at(start, static_cast<long long>(m));
                }
                eI = 2 * eI / p.period;
                eQ = 2 * eQ / p.period;
                ASSERT_NEAR(static_cast<double>(d.I[i] - eI), static_cast<double>(wantI), 1e-10)
                    << p.cycles << "/" << p.period << ", harmonic " << h << ", output " << i;
                ASSERT_NEAR(static_cast<double>(d.Q[i] - eQ), static_cast<double>(wantQ), 1e-10)
                    << p.cycles << "/" << p.period << ", harmonic " << h << ", output " << i;
            }
        }
    }
    // An input that is exactly the IQ-sampling Nyquist harmonic: exact zeros.
    Shorts alt(64);
    for (std::size_t i = 0; i < alt.size(); ++i) {
        alt[i] = static_cast<std::int16_t>(i % 2 == 0 ? 20000 : -20000);
    }
    const Demod d = run_demod(alt, {1, 4}, 0);
    for (std::size_t i = 3; i < alt.size(); ++i) {
        EXPECT_EQ(d.I[i], 0.0);
        EXPECT_EQ(d.Q[i], 0.0);
    }
}

// For 3/14 the outputs are ORVIK_rfDemod's before their 16-bit conversion.
// The reference runs the demodulator's own arithmetic in double: terms
// 2 x cos(k step) / 14 added in order into a running sum, minus the running
// sum 14 samples earlier; its truncation must equal ORVIK_rfDemod's output.
TEST(KrevDemodNearIQ, ThreeFourteenthsAgreesWithRfDemod)
{
    for (int id : {0, 5, 13, 27}) {
        for (std::size_t n : {std::size_t(1), std::size_t(13), std::size_t(14), std::size_t(15),
                              std::size_t(100), std::size_t(65536)}) {
            const Shorts raw = random_shorts(n, -32768, 32767, static_cast<std::uint32_t>(n + id));
            Shorts oI(n);
            Shorts oQ(n);
            ASSERT_EQ(ORVIK_rfDemod(raw.data(), static_cast<int>(n), id, oI.data(), oQ.data()), 0);
            const Demod d = run_demod(raw, {3, 14}, id);
            ASSERT_EQ(d.status, 0);
            // The running sums' differences before their conversion (reference.h).
            std::vector<double> dI(n);
            std::vector<double> dQ(n);
            krevref::demod_3_14(raw.data(), static_cast<int>(n), id, nullptr, nullptr, dI.data(),
                                dQ.data());
            double worst = 0;
            std::size_t nearInteger = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const double refI = dI[i];
                const double refQ = dQ[i];
                ASSERT_EQ(krevlin::detail::to_short(refI), oI[i]);
                ASSERT_EQ(krevlin::detail::to_short(refQ), oQ[i]);
                worst = std::max({worst, std::fabs(d.I[i] - refI), std::fabs(d.Q[i] - refQ)});
                // Truncating the full-precision output gives ORVIK_rfDemod's,
                // but where a value lies within rounding of a whole count.
                for (const auto &[v, o] : {std::pair{d.I[i], oI[i]}, std::pair{d.Q[i], oQ[i]}}) {
                    if (std::fabs(v - std::round(v)) < 1e-9) {
                        ++nearInteger;
                    } else {
                        ASSERT_EQ(krevlin::detail::to_short(v), o) << "output " << i;
                    }
                }
            }
            EXPECT_LE(worst, 1e-9) << n << " samples, id " << id;
            EXPECT_LE(nearInteger, 2u);
        }
    }
}

TEST(KrevDemodNearIQ, ExtremeIndicesAndPeriods)
{
    // startIndex near INT_MAX: startIndex + n passes INT_MAX, the phase does not jump.
    const Shorts raw = random_shorts(300, -32768, 32767, 77);
    for (const Pair &p : {Pair{3, 14}, Pair{1, 2147483647}, Pair{1073741823, 2147483647},
                          Pair{2, 2147483645}}) {
        for (int start : {0, INT_MAX - 100, INT_MAX}) {
            const Demod d = run_demod(raw, p, start);
            ASSERT_EQ(d.status, 0);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                const IQL e = direct_window(raw, p, start, static_cast<long long>(i));
                ASSERT_NEAR(d.I[i], static_cast<double>(e.I), 1e-9) << p.period << " " << start << " " << i;
                ASSERT_NEAR(d.Q[i], static_cast<double>(e.Q), 1e-9) << p.period << " " << start << " " << i;
            }
        }
    }
}

// The refusals of the demodulator are one table with their statuses, in
// test_bad_input.cpp (BadInputKrevSignal.DemodulatorRefusesAndWritesNothing).

} // namespace
