/*
 * Full-precision estimators of an RF carrier: the window average of a record
 * without 16-bit truncation, windowed demodulation at any cycles/period, and
 * the sine fit at a known frequency.
 */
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

namespace {

using Shorts = std::vector<std::int16_t>;
using Doubles = std::vector<double>;

// The long double references in these tests take their angles from this constant, so they do not
// inherit the rounding of a double pi.
constexpr long double kPiL = 3.141592653589793238462643383279502884L;
// Sample k of the 3/14 pair has the phase 2*pi*3*k/14 = k*(3*pi/7). The two users of this constant
// form k * kStep as a product in double on purpose, because they reproduce coefficients computed
// that way, and a more exact phase would change their last bits.
constexpr double kStep = 1.3463968515384828; // the double nearest 3*pi/7

// The carrier makes cycles turns in period samples. The functions under test accept a pair only if
// cycles is positive, 2 * cycles is below period and the two have no common factor; the refusal
// tables below hold the pairs just outside these rules.
struct Pair {
    int cycles;
    int period;
};

// IF pairs a station may run at: short periods with coefficient tables, and
// periods beyond 256 whose coefficients are evaluated per sample.
const Pair kPairs[] = {{3, 14}, {1, 4},  {2, 7},    {7, 33},   {1, 3},
                       {5, 12}, {11, 24}, {100, 257}, {1, 1000}, {499, 1000}};

// Both bounds are inclusive and must lie in the 16-bit range, as the cast does not check them. The
// fixed seed makes a failing record repeatable.
Shorts random_shorts(std::size_t n, int lo, int hi, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    Shorts v(n);
    for (auto &x : v) {
        x = static_cast<std::int16_t>(dist(gen));
    }
    return v;
}

// Reference phase index of sample n: (cycles (start + n)) mod period, in
// 64-bit integers for any start.
long long phase_index(const Pair &p, long long start, long long n)
{
    // C++ takes the sign of the dividend for %, so a negative start needs the second step: start
    // -5, n 0, period 14 gives -5, then 9, and the last % leaves 9. A non-negative start is
    // unchanged, as 5 gives 19 and then 5 again.
    const long long k = ((start + n) % p.period + p.period) % p.period;
    // k is reduced first, so the product of two values below 2^31 stays below 2^62 and cannot
    // overflow. With cycles 3 and k = 9 the index is 27 % 14 = 13.
    return (static_cast<long long>(p.cycles) * k) % p.period;
}

// The angle lies in 0 to 2*pi for any start, because the reduction is done in integers first. A
// start near INT_MAX therefore costs the reference no accuracy.
long double theta(const Pair &p, long long start, long long n)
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
        // The limit keeps the table small: a period of 2147483647, which one test uses, would need
        // that many entries. Above it c_ stays empty, and at() takes that as the sign to evaluate
        // each phase.
        if (p.period <= 4096) {
            for (int j = 0; j < p.period; ++j) {
                // The table is indexed by the reduced phase and not by the sample number.
                // phase_index has already multiplied by cycles, so multiplying here again would
                // apply it twice.
                const long double th = 2 * kPiL * j / p.period;
                c_.push_back(std::cos(th));
                s_.push_back(std::sin(th));
            }
        }
    }
    long double cos_at(long long start, long long n) const { return at(start, n, true); }
    long double sin_at(long long start, long long n) const { return at(start, n, false); }

private:
    // Both branches use the same formula on the same integer index, so the table changes the speed
    // and not the value.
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
IQL direct_window(const Shorts &raw, const Pair &p, long long start, long long n,
                  const RefPhase &ref)
{
    long double sI = 0;
    long double sQ = 0;
    // The window is full from output period - 1 on. For period 14, output 12 sums samples 0 to 12,
    // output 13 sums 0 to 13, and output 14 starts at sample 1.
    const long long from = n >= p.period - 1 ? n - p.period + 1 : 0;
    for (long long m = from; m <= n; ++m) {
        sI += raw[static_cast<std::size_t>(m)] * ref.cos_at(start, m);
        sQ += raw[static_cast<std::size_t>(m)] * ref.sin_at(start, m);
    }
    // The divisor is the period even while the window is still filling, so the first outputs ramp
    // up. Over a full window cos squared sums to period / 2, so the factor 2 / period turns
    // A*cos(theta + phi) into I = A*cos(phi) and Q = -A*sin(phi).
    return {2 * sI / p.period, 2 * sQ / p.period};
}

// Builds a RefPhase for this one output, which for a short period means a whole table. Loops over
// many outputs of such a period should pass their own RefPhase to the other overload.
IQL direct_window(const Shorts &raw, const Pair &p, long long start, long long n)
{
    return direct_window(raw, p, start, n, RefPhase(p));
}

struct Demod {
    Doubles I, Q;
    int status;
};

// KREV_demodNearIQ into outputs with guard elements on both sides.
Demod run_demod(const Shorts &raw, const Pair &p, int start)
{
    const std::size_t n = raw.size();
    // The outputs proper start at element 1. A write one element before or after the n outputs
    // lands on a guard and fails the checks below, in each test that comes through here; the
    // returned vectors leave the guards out.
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

// ---------------------------------------------------------------------------
// KREV_demodNearIQ

TEST(KrevDemodNearIQ, EveryOutputIsTheDirectWindowedSum)
{
    // The lengths straddle the points where the computation changes: 13, 14 and 15 around the
    // first full window of period 14, and 1023, 1024 and 1025 around the resynchronisation. 1037
    // goes 13 samples past it.
    const std::size_t lengths[] = {1, 2, 3, 7, 8, 9, 13, 14, 15, 16, 31, 32, 33,
                                   100, 1023, 1024, 1025, 1037, 2055, 5000};
    const int starts[] = {0, 7, INT_MAX};
    std::uint32_t seed = 1;
    for (const Pair &p : kPairs) {
        // Built once per pair, since the table depends on the pair alone; start enters later,
        // through the phase index.
        const RefPhase ref(p);
        for (std::size_t n : lengths) {
            if (p.period > 300 && n > 2100) {
                continue; // long periods: the resynchronisation is reached at 1025 already
            }
            for (int start : starts) {
                // seed++ gives each combination its own record while the whole sequence stays the
                // same from run to run. The full 16-bit range includes -32768, whose negative does
                // not fit 16 bits.
                const Shorts raw = random_shorts(n, -32768, 32767, seed++);
                const Demod d = run_demod(raw, p, start);
                ASSERT_EQ(d.status, 0);
                // The largest error is collected and checked once per record, so a failure gives
                // one message with the pair, length and start instead of one for each output.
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
            // This is 32000 * cos(theta + 0.4) expanded by the addition theorem, so the carrier
            // can be built from the phase table. It uses start 3, the same as the demodulator call
            // below, which makes the demodulated phase constant.
            const long double v =
                32000 * (ref.cos_at(3, m) * std::cos(0.4L) - ref.sin_at(3, m) * std::sin(0.4L));
            // The peak is 32000 + 700 = 32700, inside 16 bits, so the clamp does not distort this
            // signal. It would matter if the amplitude or the noise were raised.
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
        // A direct sum for each of the 2^21 outputs would be slow, so one in 997 is taken. 997 is
        // prime and shares no factor with 14 or 33, so the checked outputs move through all
        // positions in the period. The last 3000, where drift would be largest, are checked one by
        // one.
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
        // For 3/14 the sum grows by about 32000 * cos(0.4) / 14 = 2105 per sample and ends near
        // 4.4e9. Doubles there are 2^-20, about 9.5e-7, apart, so a single addition can already
        // round by far more than 1e-9.
        double acc = 0;
        double runningWorst = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The term is computed in long double and rounded only on being added, so the error
            // measured here comes from the accumulation and not from the coefficients.
            acc += static_cast<double>(2 * raw[i] * ref.cos_at(3, static_cast<long long>(i)) /
                                       p.period);
            const std::size_t slot = i % hist.size();
            // hist is a ring of one period, so slot still holds the sum from exactly period
            // samples ago. It must be read before the next line overwrites it. In the first period
            // there is nothing to subtract.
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
    // 30000 leaves room below 32767, so rounding to 16 bits never clips. Clipping would add
    // harmonics of its own.
    const long double A = 30000;
    const long double phi = 0.7L;
    const int start = 5;
    for (const Pair &p : {Pair{3, 14}, Pair{1, 4}, Pair{2, 7}, Pair{7, 33}, Pair{5, 12},
                          Pair{100, 257}}) {
        // Three periods and 5 samples give 2 * period + 6 full outputs, for example 34 of the 47
        // at period 14, so the window slides over each position of the period at least twice.
        const std::size_t n = static_cast<std::size_t>(3 * p.period + 5);
        const RefPhase ref(p);
        // h = period - 1 is left out because it is not rejected: its samples equal A*cos(theta -
        // phi), the mirror of the fundamental, which projects fully onto cos and sin. h = 0 is the
        // constant A*cos(phi).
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
                // Stored value minus ideal value. The demodulator is linear, so its output for raw
                // is the output for the ideal harmonic plus the output for err; the loop below
                // computes the second part and subtracts it.
                err[i] = raw[i] - q;
            }
            const Demod d = run_demod(raw, p, start);
            ASSERT_EQ(d.status, 0);
            // A*cos(theta + phi) = A*cos(phi)*cos(theta) - A*sin(phi)*sin(theta), hence the minus
            // sign in Q.
            const long double wantI = h == 1 ? A * std::cos(phi) : 0;
            const long double wantQ = h == 1 ? -A * std::sin(phi) : 0;
            // Every full output of the short periods, every 13th of the long one.
            const std::size_t step = p.period > 100 ? 13 : 1;
            for (std::size_t i = static_cast<std::size_t>(p.period - 1); i < n; i += step) {
                // The output the rounding errors alone give.
                long double eI = 0;
                long double eQ = 0;
                // i is at least period - 1, so this unsigned expression cannot wrap. At i = 13 and
                // period 14 the sum starts at sample 0.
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
    // Output 3 is the first with four samples in its window; the earlier ones are partial sums and
    // need not be zero.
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
    // 27 is above the period and reduces to 27 % 14 = 13, so it must select the same coefficients
    // as index 13.
    for (int id : {0, 5, 13, 27}) {
        for (std::size_t n : {std::size_t(1), std::size_t(13), std::size_t(14), std::size_t(15),
                              std::size_t(100), std::size_t(65536)}) {
            const Shorts raw = random_shorts(n, -32768, 32767, static_cast<std::uint32_t>(n + id));
            Shorts oI(n);
            Shorts oQ(n);
            ASSERT_EQ(ORVIK_rfDemod(raw.data(), static_cast<int>(n), id, oI.data(), oQ.data()), 0);
            const Demod d = run_demod(raw, {3, 14}, id);
            ASSERT_EQ(d.status, 0);
            double accI = 0;
            double accQ = 0;
            std::vector<double> pipeI(n, 0.0);
            std::vector<double> pipeQ(n, 0.0);
            double worst = 0;
            std::size_t nearInteger = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const double phase = static_cast<double>((id + i) % 14) * kStep;
                const double x = raw[i];
                // The order of the operations is part of the reference: twice the sample, times
                // the coefficient, divided by 14, then added. Regrouping them changes the last
                // bits, and a changed last bit can move a truncated value by one count.
                accI = accI + 2 * x * std::cos(phase) / 14;
                accQ = accQ + 2 * x * std::sin(phase) / 14;
                // pipeI and pipeQ keep the whole history of the running sums, so the value 14
                // samples earlier can be read directly without a ring.
                pipeI[i] = accI;
                pipeQ[i] = accQ;
                const double refI = accI - (i >= 14 ? pipeI[i - 14] : 0.0);
                const double refQ = accQ - (i >= 14 ? pipeQ[i - 14] : 0.0);
                // Compared first and exactly, for each output: this proves that refI and refQ
                // really are ORVIK_rfDemod's values before conversion. Only then do they serve to
                // judge the full-precision outputs below.
                ASSERT_EQ(krevlin::detail::to_short(refI), oI[i]);
                ASSERT_EQ(krevlin::detail::to_short(refQ), oQ[i]);
                worst = std::max({worst, std::fabs(d.I[i] - refI), std::fabs(d.Q[i] - refQ)});
                // Truncating the full-precision output gives ORVIK_rfDemod's,
                // but where a value lies within rounding of a whole count.
                for (const auto &[v, o] : {std::pair{d.I[i], oI[i]}, std::pair{d.Q[i], oQ[i]}}) {
                    // Two results that agree to 1e-12 can still truncate apart: 3 + 1e-12 gives 3
                    // and 3 - 1e-12 gives 2. Such values are counted instead of compared.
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

// 1073741823 is the largest cycles allowed for period 2147483647, since twice it is 2147483646.
// With the three long periods the 300 samples never fill a window, so their outputs are all
// partial sums, below 2 * 300 * 32768 / 2^31, about 0.01.
TEST(KrevDemodNearIQ, ExtremeIndicesAndPeriods)
{
    // startIndex near INT_MAX: startIndex + n passes INT_MAX, the phase does not jump.
    const Shorts raw = random_shorts(300, -32768, 32767, 77);
    for (const Pair &p : {Pair{3, 14}, Pair{1, 2147483647}, Pair{1073741823, 2147483647},
                          Pair{2, 2147483645}}) {
        // From INT_MAX - 100 the index passes INT_MAX at sample 101, inside the record; from
        // INT_MAX it does so at sample 1. The reference counts in 64 bits and has no such edge.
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

// Each refusal must return -1 and leave both output arrays untouched, including the valid one when
// the other pointer is null.
TEST(KrevDemodNearIQ, RefusalsWriteNothing)
{
    const Shorts raw(32, 1000);
    Doubles I(32, krevtest::kGuard);
    Doubles Q(32, krevtest::kGuard);
    // The flags choose between a null pointer and the shared buffers in the loop. Several rows sit
    // where int arithmetic would overflow: 2 * 1073741824 is INT_MAX + 1, and INT_MIN has no
    // positive counterpart.
    struct Case {
        const std::int16_t *raw;
        int n;
        int cycles, period, start;
        bool nullI, nullQ;
        const char *what;
    } cases[] = {
        {nullptr, 32, 3, 14, 0, false, false, "raw null"},
        {raw.data(), 32, 3, 14, 0, true, false, "IOut null"},
        {raw.data(), 32, 3, 14, 0, false, true, "QOut null"},
        {nullptr, 0, 0, 0, -1, true, true, "everything wrong"},
        {raw.data(), 0, 3, 14, 0, false, false, "pointNum 0"},
        {raw.data(), -1, 3, 14, 0, false, false, "pointNum -1"},
        {raw.data(), INT_MIN, 3, 14, 0, false, false, "pointNum INT_MIN"},
        {raw.data(), 32, 0, 14, 0, false, false, "cycles 0"},
        {raw.data(), 32, -3, 14, 0, false, false, "cycles negative"},
        {raw.data(), 32, 7, 14, 0, false, false, "2 cycles = period"},
        {raw.data(), 32, 8, 14, 0, false, false, "2 cycles > period"},
        {raw.data(), 32, 2, 14, 0, false, false, "gcd 2"},
        {raw.data(), 32, 3, 15, 0, false, false, "gcd 3"},
        {raw.data(), 32, 1, 2, 0, false, false, "period 2"},
        {raw.data(), 32, 1, 1, 0, false, false, "period 1"},
        {raw.data(), 32, 1, 0, 0, false, false, "period 0"},
        {raw.data(), 32, 3, -14, 0, false, false, "period negative"},
        {raw.data(), 32, 1, INT_MIN, 0, false, false, "period INT_MIN"},
        {raw.data(), 32, INT_MAX, INT_MAX, 0, false, false, "cycles = period = INT_MAX"},
        {raw.data(), 32, INT_MIN, 14, 0, false, false, "cycles INT_MIN"},
        {raw.data(), 32, 1073741824, INT_MAX, 0, false, false, "2 cycles just above INT_MAX"},
        {raw.data(), 32, 3, 14, -1, false, false, "startIndex -1"},
        {raw.data(), 32, 3, 14, INT_MIN, false, false, "startIndex INT_MIN"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KREV_demodNearIQ(c.raw, c.n, c.cycles, c.period, c.start,
                                   c.nullI ? nullptr : I.data(), c.nullQ ? nullptr : Q.data()),
                  -1)
            << c.what;
        // The buffers are filled once before the loop and shared by all cases, so a stray write is
        // reported at the first case that makes it.
        for (std::size_t i = 0; i < I.size(); ++i) {
            ASSERT_EQ(I[i], krevtest::kGuard) << c.what;
            ASSERT_EQ(Q[i], krevtest::kGuard) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------
// KREV_fitSine

struct Fit {
    // The model is I*cos(theta) + Q*sin(theta) + offset, and rms is the root mean square of what
    // it leaves over.
    double I, Q, offset, rms;
    int status;
};

Fit run_fit(const Doubles &y, const Pair &p, int start)
{
    // An output that the call leaves unwritten shows up as kGuard instead of a plausible number.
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

// A holds the three columns one after another, element (i, c) at A[c * n + i]. Each pass turns one
// column into its final R entries and applies the same reflection to the later columns and to b;
// back substitution then yields the parameters. Needs at least three samples.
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
        // Rows above c already hold finished entries of R, so both the norm and the reflection
        // start at row c.
        for (std::size_t i = c; i < n; ++i) {
            norm += col[i] * col[i];
        }
        norm = std::sqrt(norm);
        // alpha gets the sign opposite to col[c], so that subtracting it below adds magnitudes and
        // nothing cancels. For 14 samples of 3/14 from start 0, the cosine column starts with 1
        // and has norm sqrt(7) = 2.646, and v starts with 3.646.
        const long double alpha = col[c] > 0 ? -norm : norm;
        if (c >= n) {
            break; // fewer samples than parameters: not called so
        }
        // Sized first, then filled (GCC 12 at -O3 misreads the range
        // constructor here and warns of a free of a non-heap object).
        std::vector<long double> v(n - c);
        std::copy(col + c, col + n, v.begin());
        v.front() -= alpha;
        long double vv = 0;
        for (long double x : v) {
            vv += x * x;
        }
        // Reflect the remaining columns and the right-hand side.
        for (std::size_t k = c; k < 4; ++k) {
            long double *t = k < 3 ? &A[k * n] : b.data();
            // The reflection is t - 2*(v.t)/(v.v)*v. The dot product must be complete before the
            // first element of t changes, hence two loops.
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
    // Back substitution from the last row: the offset comes first, then Q, then I, each using the
    // ones already found. Entry (r, c) of R is at A[c * n + r], in the upper triangle.
    for (int r = 2; r >= 0; --r) {
        long double sum = b[static_cast<std::size_t>(r)];
        for (int c = r + 1; c < 3; ++c) {
            sum -= A[static_cast<std::size_t>(c) * n + static_cast<std::size_t>(r)] * x[c];
        }
        x[r] = sum / A[static_cast<std::size_t>(r) * n + static_cast<std::size_t>(r)];
    }
    // The factorisation has overwritten A and b, so the residuals are formed from y and freshly
    // computed cosines and sines. The sum is divided by n, not by n - 3.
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
    // Unlike the demodulator, which refuses a negative startIndex, the fit has to accept the whole
    // int range.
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
                // This limit, 1.2e-10, does not depend on the conditioning. Poorly determined
                // parameters may be off together, but their errors compensate in the fitted curve,
                // so the residual stays at the rounding of the data.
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
            // Three samples determine three parameters exactly, so both rms values are mere
            // rounding and their ratio means nothing. That case gets an absolute limit.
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
    // Each 16-bit value is exact in double, so both entry points see the same numbers and must
    // agree bit for bit, not just within a tolerance.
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
    // The phase step is 2*pi / (2^31 - 1), about 2.9e-9 rad. Six steps from zero the cosine
    // differs from 1 by about 1.5e-16, close to the spacing of doubles there, so the cosine column
    // is practically the constant column.
    const Doubles y = {1.0, 2.0, 4.0, 3.0, 5.0, 1.0, 0.0};
    for (int n : {3, 5, 7}) {
        Fit f{krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, 0};
        // Status 3 tells a singular problem from refused arguments, which give -1. The outputs
        // stay untouched in both cases.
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

// Three unknowns need three samples, so pointNum 2 is the largest count refused. Both entry points
// run through the same table and write to the same guards, so one check after the two calls covers
// both.
TEST(KrevFitSine, RefusalsWriteNothing)
{
    const Doubles y(10, 1.0);
    const Shorts s(10, 1);
    struct Case {
        bool nullData;
        int n, cycles, period;
        const char *what;
    } cases[] = {
        {true, 10, 3, 14, "data null"},      {true, 0, 0, 0, "everything wrong"},
        {false, 2, 3, 14, "pointNum 2"},     {false, 0, 3, 14, "pointNum 0"},
        {false, -1, 3, 14, "pointNum -1"},   {false, INT_MIN, 3, 14, "pointNum INT_MIN"},
        {false, 10, 0, 14, "cycles 0"},      {false, 10, 7, 14, "2 cycles = period"},
        {false, 10, 4, 14, "gcd 2"},         {false, 10, -1, 3, "cycles negative"},
        {false, 10, 1, 2, "period 2"},       {false, 10, 1, -7, "period negative"},
        {false, 10, INT_MAX, INT_MAX, "cycles = period"},
    };
    for (const Case &c : cases) {
        double v[4] = {krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, krevtest::kGuard};
        EXPECT_EQ(KREV_fitSine(c.nullData ? nullptr : y.data(), c.n, c.cycles, c.period, 0, v,
                               v + 1, v + 2, v + 3),
                  -1)
            << c.what;
        EXPECT_EQ(KREV_fitSine_short(c.nullData ? nullptr : s.data(), c.n, c.cycles, c.period,
                                     0, v, v + 1, v + 2, v + 3),
                  -1)
            << c.what;
        for (double x : v) {
            EXPECT_EQ(x, krevtest::kGuard) << c.what;
        }
    }
}

TEST(KrevFitSine, NonFiniteDataGiveNonFiniteResults)
{
    Doubles y = krevtest::random_doubles(40, -10, 10, 2);
    // One bad sample is enough: it enters the sums behind each parameter. The status stays 0
    // because it reports on the arguments and the solvability, so a caller has to test the results
    // themselves.
    y[17] = std::nan("");
    const Fit f = run_fit(y, {3, 14}, 0);
    EXPECT_EQ(f.status, 0);
    EXPECT_TRUE(std::isnan(f.I) && std::isnan(f.Q) && std::isnan(f.offset) && std::isnan(f.rms));
}

// ---------------------------------------------------------------------------
// KREV_RFWaveformAvgFull

std::unique_ptr<ORVIK_struc_RFWaveform> record(std::uint32_t seed)
{
    // Kept on the heap because the record carries arrays of ORVIK_WF_POINT_NUM_MAX samples. The
    // fields are set only after ORVIK_initRFWaveform has run.
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    ORVIK_initRFWaveform(wf.get(), ORVIK_WF_POINT_NUM_MAX);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> noise(-300, 300);
    for (int n = 0; n < ORVIK_WF_POINT_NUM_MAX; ++n) {
        // A 3/14 carrier with phase 0.3 rad and a DC offset of 150, which a full 14-sample window
        // removes but a filling one does not. The largest magnitude is 20000 + 150 + 300 = 20450,
        // so the 16-bit conversion never overflows.
        const double v = 20000.0 * std::cos(2.0 * M_PI * 3.0 / 14.0 * n + 0.3) + 150.0;
        wf->wfRaw[n] = static_cast<std::int16_t>(std::lround(v) + noise(gen));
    }
    wf->sampleFreq_MHz = 100.0;
    wf->sampleDelay_ns = 0.0;
    wf->ampScale = 2.5;
    // An offset this large forces the phase to wrap. With demodCoefIdCur 0 the carrier demodulates
    // to about -17.2 degrees; 350 - 17.2 = 332.8 lies outside -180 to 180 and must come out as
    // -27.2.
    wf->phaOffset_deg = 350.0;
    return wf;
}

struct AvgL {
    long double I, Q;
};

// The mean over the window of the demodulator's outputs, each a direct sum
// over its 14 samples (fewer at the start), in long double; the coefficients
// are the demodulator's: cos and sin of k * step with the product in double.
AvgL direct_window_mean(const ORVIK_struc_RFWaveform &wf, int id, int start, int length)
{
    long double cs[14];
    long double sn[14];
    for (int k = 0; k < 14; ++k) {
        const long double phase = static_cast<double>(k) * kStep;
        cs[k] = std::cos(phase);
        sn[k] = std::sin(phase);
    }
    // Each output summed directly, the outputs added with a compensated sum
    // (Neumaier), so that the reference holds in any floating-point format.
    long double sum[2] = {0, 0};
    long double carry[2] = {0, 0};
    for (int n = start; n < start + length; ++n) {
        long double out[2] = {0, 0};
        // The window is cut at sample 0, but the divisor below stays 14, as in the demodulator, so
        // the outputs before 13 are partial sums.
        for (int m = std::max(0, n - 13); m <= n; ++m) {
            const int k = (id + m) % 14;
            out[0] += 2 * static_cast<long double>(wf.wfRaw[m]) * cs[k] / 14;
            out[1] += 2 * static_cast<long double>(wf.wfRaw[m]) * sn[k] / 14;
        }
        for (int c = 0; c < 2; ++c) {
            // carry collects what the addition rounds away, recovered by subtracting t from the
            // larger operand first. sum may be replaced only afterwards. Compiler options that let
            // floating-point sums be regrouped would reduce the correction to zero.
            const long double t = sum[c] + out[c];
            carry[c] += std::fabs(sum[c]) >= std::fabs(out[c]) ? (sum[c] - t) + out[c]
                                                               : (out[c] - t) + sum[c];
            sum[c] = t;
        }
    }
    return {(sum[0] + carry[0]) / length, (sum[1] + carry[1]) / length};
}

struct Avg {
    double I, Q, amp, pha;
    int status;
};

// wf may be null; it is passed on as it is, and the refusal test uses that.
Avg run_avg(const ORVIK_struc_RFWaveform *wf)
{
    Avg a{krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, 0};
    a.status = KREV_RFWaveformAvgFull(wf, &a.I, &a.Q, &a.amp, &a.pha);
    return a;
}

// Takes start and length in samples and stores nanoseconds. It holds only for the 100 MHz and zero
// sampleDelay_ns that record() sets.
void set_window(ORVIK_struc_RFWaveform &wf, double start, double length)
{
    // 100 MHz: 10 ns per sample.
    wf.avgStartTime_ns = start * 10.0;
    wf.avgTime_ns = length * 10.0;
}

TEST(KrevRFWaveformAvgFull, MeansAreTheDirectDoubleComputation)
{
    auto wf = record(1);
    // The cut is not symmetric. A window of 100 from 65500 runs past the end and is cut to 35, so
    // its last sample is 65534. A window of 50 from 65486 ends exactly at sample 65535 and keeps
    // its full length.
    struct Case {
        int start, length, id;
        int usedLength; // after the cut
        const char *what;
    } cases[] = {
        {0, 1, 0, 1, "first output alone (one sample)"},
        {0, 14, 3, 14, "outputs 0..13, window filling"},
        {5, 20, 13, 20, "starts inside the filling outputs"},
        {13, 14, 0, 14, "first full output on"},
        {1000, 1, 7, 1, "one output"},
        {1000, 1401, 20, 1401, "coefficient index above 13"},
        {2000, 60000, 5, 60000, "long window"},
        {65536 - 36, 100, 2, 35, "cut to end one short of the last sample"},
        {65536 - 50, 50, 9, 50, "ends exactly at the last sample: not cut"},
        {0, 65536, 1, 65536, "the whole record"},
    };
    for (const Case &c : cases) {
        set_window(*wf, c.start, c.length);
        wf->demodCoefIdCur = c.id;
        const Avg a = run_avg(wf.get());
        ASSERT_EQ(a.status, 0) << c.what;
        // The index is reduced here for the reference alone; the record keeps 20, so the function
        // has to reduce it to 6 itself.
        const AvgL e = direct_window_mean(*wf, c.id % 14, c.start, c.usedLength);
        EXPECT_NEAR(a.I, static_cast<double>(e.I), 1e-9) << c.what;
        EXPECT_NEAR(a.Q, static_cast<double>(e.Q), 1e-9) << c.what;
        const long double amp = std::sqrt(e.I * e.I + e.Q * e.Q) * 2.5L;
        EXPECT_REL(a.amp, static_cast<double>(amp), 1e-12) << c.what;
        // std::remainder gives a result from -180 to 180, with either end possible, which is why
        // both limits below are inclusive.
        const long double pha =
            std::remainder(350.0L + std::atan2(e.Q, e.I) * 180 / kPiL, 360.0L);
        EXPECT_NEAR(a.pha, static_cast<double>(pha), 1e-9) << c.what;
        EXPECT_GE(a.pha, -180.0);
        EXPECT_LE(a.pha, 180.0);
    }
}

// The same window mean from the 3/14 near-IQ demodulator's outputs of the
// whole record, and the specified average within its two truncations.
TEST(KrevRFWaveformAvgFull, AgreesWithTheDemodulatorsOutputsAndTheSpecifiedAverage)
{
    auto wf = record(2);
    wf->demodCoefIdCur = 4;
    set_window(*wf, 300, 5000);
    const Avg a = run_avg(wf.get());
    ASSERT_EQ(a.status, 0);
    Doubles I(ORVIK_WF_POINT_NUM_MAX);
    Doubles Q(ORVIK_WF_POINT_NUM_MAX);
    // The start index equals demodCoefIdCur, so both computations use the same coefficient for the
    // same sample. The whole record is demodulated, so the outputs from 300 on have full windows.
    ASSERT_EQ(KREV_demodNearIQ(wf->wfRaw, ORVIK_WF_POINT_NUM_MAX, 3, 14, 4, I.data(), Q.data()), 0);
    long double sI = 0;
    long double sQ = 0;
    for (int n = 300; n < 5300; ++n) {
        sI += I[static_cast<std::size_t>(n)];
        sQ += Q[static_cast<std::size_t>(n)];
    }
    EXPECT_NEAR(a.I, static_cast<double>(sI / 5000), 1e-9);
    EXPECT_NEAR(a.Q, static_cast<double>(sQ / 5000), 1e-9);

    // The average a was taken before this call, so it rests on the raw samples and not on outputs
    // stored in the record.
    ASSERT_EQ(ORVIK_RFWaveformDemod(wf.get()), 0);
    ASSERT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0);
    // Each output and the mean are truncated toward zero: less than two
    // counts, toward zero.
    EXPECT_LT(std::fabs(a.I - wf->avgDataI), 2.0);
    EXPECT_LT(std::fabs(a.Q - wf->avgDataQ), 2.0);
    EXPECT_LE(std::fabs(wf->avgDataI), std::fabs(a.I));
    EXPECT_LE(std::fabs(wf->avgDataQ), std::fabs(a.Q));
}

TEST(KrevRFWaveformAvgFull, RecordIsOnlyReadAndPointNumTakesNoPart)
{
    auto wf = record(3);
    set_window(*wf, 100, 1000);
    wf->demodCoefIdCur = 6;
    const Avg ref = run_avg(wf.get());
    ASSERT_EQ(ref.status, 0);
    auto copy = std::make_unique<ORVIK_struc_RFWaveform>();
    // A byte copy, so that the memcmp below also agrees on any padding bytes. A change to any
    // field of the record would show.
    std::memcpy(static_cast<void *>(copy.get()), static_cast<const void *>(wf.get()), sizeof *copy);
    // 50 ends before the window begins at sample 100, and 70000 is more than the record holds.
    // Both records get the same value, since otherwise memcmp would report the test's own change.
    for (int pointNum : {0, -5, 50, 70000}) {
        wf->pointNum = pointNum;
        copy->pointNum = pointNum;
        const Avg a = run_avg(wf.get());
        ASSERT_EQ(a.status, 0);
        EXPECT_SAME_BITS(a.I, ref.I);
        EXPECT_SAME_BITS(a.Q, ref.Q);
        EXPECT_SAME_BITS(a.amp, ref.amp);
        EXPECT_SAME_BITS(a.pha, ref.pha);
        EXPECT_EQ(std::memcmp(static_cast<const void *>(wf.get()), static_cast<const void *>(copy.get()), sizeof *copy), 0);
    }
    // wfI and wfQ are not read.
    std::fill(std::begin(wf->wfI), std::end(wf->wfI), std::int16_t(12345));
    const Avg b = run_avg(wf.get());
    EXPECT_SAME_BITS(b.I, ref.I);
}

TEST(KrevRFWaveformAvgFull, NullOutputsAreLeftOut)
{
    auto wf = record(4);
    set_window(*wf, 20, 300);
    const Avg all = run_avg(wf.get());
    ASSERT_EQ(all.status, 0);
    for (int mask = 0; mask < 16; ++mask) {
        double v[4] = {krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, krevtest::kGuard};
        ASSERT_EQ(KREV_RFWaveformAvgFull(wf.get(), (mask & 1) ? v : nullptr,
                                         (mask & 2) ? v + 1 : nullptr,
                                         (mask & 4) ? v + 2 : nullptr,
                                         (mask & 8) ? v + 3 : nullptr),
                  0);
        const double want[4] = {all.I, all.Q, all.amp, all.pha};
        for (int j = 0; j < 4; ++j) {
            if (mask & (1 << j)) {
                EXPECT_SAME_BITS(v[j], want[j]);
            } else {
                EXPECT_EQ(v[j], krevtest::kGuard);
            }
        }
    }
}

// At 100 MHz a time in ns divided by 10 is a sample count: 9.99 ns gives 0.999, truncated to 0 and
// refused; 3e10 ns gives 3e9, above INT_MAX; 655350 ns gives sample 65535, where the cut leaves no
// length.
TEST(KrevRFWaveformAvgFull, RefusalsWriteNothing)
{
    const double inf = HUGE_VAL;
    const double nan = std::nan("");
    struct Case {
        double freq, delay, start_ns, time_ns;
        int id;
        const char *what;
    } cases[] = {
        {nan, 0, 1000, 1000, 0, "sampleFreq_MHz NaN"},
        {inf, 0, 1000, 1000, 0, "sampleFreq_MHz infinite"},
        {100, nan, 1000, 1000, 0, "sampleDelay_ns NaN"},
        {100, -inf, 1000, 1000, 0, "sampleDelay_ns infinite"},
        {100, 0, nan, 1000, 0, "avgStartTime_ns NaN"},
        {100, 0, 1000, inf, 0, "avgTime_ns infinite"},
        {100, 0, -10, 1000, 0, "start one sample before sample 0"},
        {100, 0, 3e10, 1000, 0, "start beyond 32 bits"},
        {100, 0, 1000, 3e10, 0, "length beyond 32 bits"},
        {100, 0, 1000, 0, 0, "length 0"},
        {100, 0, 1000, 9.99, 0, "less than one sample"},
        {100, 0, 1000, -1000, 0, "negative length"},
        {100, 0, 655350, 1000, 0, "start at the last sample: cut to length 0"},
        {100, 0, 655360, 1000, 0, "start past the arrays"},
        {0, 0, 1000, 1000, 0, "sampleFreq_MHz 0 (an initialised record)"},
        {100, 0, 1000, 1000, -1, "demodCoefIdCur negative"},
        {100, 0, 1000, 1000, INT_MIN, "demodCoefIdCur INT_MIN"},
    };
    auto wf = record(5);
    // Each case sets all five fields that it varies, so the shared record carries nothing over
    // from the case before.
    for (const Case &c : cases) {
        wf->sampleFreq_MHz = c.freq;
        wf->sampleDelay_ns = c.delay;
        wf->avgStartTime_ns = c.start_ns;
        wf->avgTime_ns = c.time_ns;
        wf->demodCoefIdCur = c.id;
        const Avg a = run_avg(wf.get());
        EXPECT_EQ(a.status, -1) << c.what;
        EXPECT_EQ(a.I, krevtest::kGuard) << c.what;
        EXPECT_EQ(a.Q, krevtest::kGuard) << c.what;
        EXPECT_EQ(a.amp, krevtest::kGuard) << c.what;
        EXPECT_EQ(a.pha, krevtest::kGuard) << c.what;
    }
    EXPECT_EQ(run_avg(nullptr).status, -1);
    // A start less than one sample before sample 0 truncates to 0: accepted.
    wf->sampleFreq_MHz = 100;
    // -9.99 ns is -0.999 samples, which truncates to 0, whereas -10 ns in the table is a full
    // sample and is refused. The other fields are restored because the last case left an invalid
    // index; sampleDelay_ns is already 0 from it.
    wf->avgStartTime_ns = -9.99;
    wf->avgTime_ns = 1000;
    wf->demodCoefIdCur = 0;
    EXPECT_EQ(run_avg(wf.get()).status, 0);
}

// ---------------------------------------------------------------------------

TEST(KrevSignal, NoHeapAllocation)
{
    auto wf = record(6);
    set_window(*wf, 100, 60000);
    const Shorts raw = random_shorts(5000, -32768, 32767, 9);
    const Doubles y(raw.begin(), raw.end());
    Doubles I(raw.size());
    Doubles Q(raw.size());
    double a = 0;
    double b = 0;
    double c = 0;
    double d = 0;
    // The record and the vectors are built before the scope opens, so their own allocations are
    // not counted. Nothing that allocates may be added between here and the final check.
    krevtest::AllocScope scope;
    EXPECT_EQ(KREV_RFWaveformAvgFull(wf.get(), &a, &b, &c, &d), 0);
    // Going through all pairs covers both the periods with coefficient tables and those above 256,
    // evaluated per sample, so neither path may use a heap buffer.
    for (const Pair &p : kPairs) {
        EXPECT_EQ(KREV_demodNearIQ(raw.data(), 5000, p.cycles, p.period, 1, I.data(), Q.data()), 0);
        EXPECT_EQ(KREV_fitSine(y.data(), 5000, p.cycles, p.period, 1, &a, &b, &c, &d), 0);
        EXPECT_EQ(KREV_fitSine_short(raw.data(), 5000, p.cycles, p.period, 1, &a, &b, &c, &d), 0);
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

} // namespace
