// SPDX-License-Identifier: BSD-3-Clause
/*
 * krev_signal_fixtures.h - what the tests of the full-precision estimators
 * share: the IF pairs, the reference phase in long double, the windowed sum
 * written directly, and the demodulator run between guards.
 */
#ifndef KREVLIN_TESTS_KREV_SIGNAL_FIXTURES_H
#define KREVLIN_TESTS_KREV_SIGNAL_FIXTURES_H

#include "KREV_signalProcess.h"

#include "Orvik_signalProcess.h"
#include "detail/short_conversion.h"

#include "alloc_fail.h"
#include "test_util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace krev_signal_fixtures {

using Shorts = std::vector<std::int16_t>;
using Doubles = std::vector<double>;

constexpr long double kPiL = 3.141592653589793238462643383279502884L;
constexpr double kStep = 1.3463968515384828; // the double nearest 3*pi/7

struct Pair {
    int cycles;
    int period;
};

// IF pairs a station may run at: short periods with coefficient tables, and
// periods beyond 256 whose coefficients are evaluated per sample.
constexpr Pair kPairs[] = {{3, 14}, {1, 4},  {2, 7},    {7, 33},   {1, 3},
                       {5, 12}, {11, 24}, {100, 257}, {1, 1000}, {499, 1000}};

using krevtest::random_shorts;

// Reference phase index of sample n: (cycles (start + n)) mod period, in
// 64-bit integers for any start.
inline long long phase_index(const Pair &p, long long start, long long n)
{
    const long long k = ((start + n) % p.period + p.period) % p.period;
    return (static_cast<long long>(p.cycles) * k) % p.period;
}

inline long double theta(const Pair &p, long long start, long long n)
{
    return 2 * kPiL * static_cast<long double>(phase_index(p, start, n)) / p.period;
}

struct IQL {
    long double I, Q;
};

// cos and sin of the reference phase in long double, from a table of the
// period's phases where the period is short enough.
class RefPhase {
public:
    explicit RefPhase(const Pair &p) : p_(p)
    {
        if (p.period <= 4096) {
            for (int j = 0; j < p.period; ++j) {
                const long double th = 2 * kPiL * j / p.period;
                c_.push_back(std::cos(th));
                s_.push_back(std::sin(th));
            }
        }
    }
    long double cos_at(long long start, long long n) const { return at(start, n, true); }
    long double sin_at(long long start, long long n) const { return at(start, n, false); }

private:
    long double at(long long start, long long n, bool cosine) const
    {
        const long long j = phase_index(p_, start, n);
        if (!c_.empty()) {
            return cosine ? c_[static_cast<std::size_t>(j)] : s_[static_cast<std::size_t>(j)];
        }
        const long double th = 2 * kPiL * static_cast<long double>(j) / p_.period;
        return cosine ? std::cos(th) : std::sin(th);
    }
    Pair p_;
    std::vector<long double> c_, s_;
};

// Output n of the windowed demodulator as a direct sum over its window, in
// long double.
inline IQL direct_window(const Shorts &raw, const Pair &p, long long start, long long n,
                  const RefPhase &ref)
{
    long double sI = 0;
    long double sQ = 0;
    const long long from = n >= p.period - 1 ? n - p.period + 1 : 0;
    for (long long m = from; m <= n; ++m) {
        sI += raw[static_cast<std::size_t>(m)] * ref.cos_at(start, m);
        sQ += raw[static_cast<std::size_t>(m)] * ref.sin_at(start, m);
    }
    return {2 * sI / p.period, 2 * sQ / p.period};
}

inline IQL direct_window(const Shorts &raw, const Pair &p, long long start, long long n)
{
    return direct_window(raw, p, start, n, RefPhase(p));
}

struct Demod {
    Doubles I, Q;
    int status;
};

// KREV_demodNearIQ into outputs with guard elements on both sides.
inline Demod run_demod(const Shorts &raw, const Pair &p, int start)
{
    const std::size_t n = raw.size();
    Doubles I(n + 2, krevtest::kGuard);
    Doubles Q(n + 2, krevtest::kGuard);
    const int status = KREV_demodNearIQ(raw.data(), static_cast<int>(n), p.cycles, p.period,
                                        start, I.data() + 1, Q.data() + 1);
    EXPECT_EQ(I.front(), krevtest::kGuard);
    EXPECT_EQ(I.back(), krevtest::kGuard);
    EXPECT_EQ(Q.front(), krevtest::kGuard);
    EXPECT_EQ(Q.back(), krevtest::kGuard);
    return {Doubles(I.begin() + 1, I.end() - 1), Doubles(Q.begin() + 1, Q.end() - 1), status};
}


} // namespace krev_signal_fixtures

#endif /* KREVLIN_TESTS_KREV_SIGNAL_FIXTURES_H */
