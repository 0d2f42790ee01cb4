// SPDX-License-Identifier: BSD-3-Clause
/*
 * Waveform demodulation: the windowed demodulator at 3/14 of the sampling
 * frequency, the IQ-sampling scheme at 1/4, and the record operation.
 */
#include "Orvik_signalProcess.h"

#include "detail/cr_math.h"
#include "detail/short_conversion.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "reference.h"
#include "test_util.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using krevtest::Guarded;
using Shorts = std::vector<std::int16_t>;

constexpr std::int16_t kShortGuard = 0x5A5A;
constexpr double kStep = 1.3463968515384828; // the double nearest 3*pi/7

using krevtest::random_shorts;

struct Demod {
    Shorts I, Q;
    int status;
};

// Runs ORVIK_rfDemod into outputs with two guard elements past the end.
Demod run_demod(const Shorts &raw, int demodIdCur)
{
    Demod d{Shorts(raw.size() + 2, kShortGuard), Shorts(raw.size() + 2, kShortGuard), 0};
    d.status = ORVIK_rfDemod(raw.data(), static_cast<int>(raw.size()), demodIdCur, d.I.data(),
                             d.Q.data());
    EXPECT_EQ(d.I[raw.size()], kShortGuard);
    EXPECT_EQ(d.I[raw.size() + 1], kShortGuard);
    EXPECT_EQ(d.Q[raw.size()], kShortGuard);
    EXPECT_EQ(d.Q[raw.size() + 1], kShortGuard);
    d.I.resize(raw.size());
    d.Q.resize(raw.size());
    return d;
}

// Output i as a direct weighted sum over its window max(0, i-13)..i, in long
// double, with the coefficient of sample n at phase ((id + n) mod 14) * step.
struct Exact {
    long double I, Q;
};

Exact direct_sum(const Shorts &raw, long id, std::size_t i)
{
    long double sI = 0;
    long double sQ = 0;
    const std::size_t from = i >= 13 ? i - 13 : 0;
    for (std::size_t n = from; n <= i; ++n) {
        const long double phase =
            static_cast<long double>((id + static_cast<long>(n)) % 14) * kStep;
        sI += raw[n] * std::cos(phase);
        sQ += raw[n] * std::sin(phase);
    }
    return {2 * sI / 14, 2 * sQ / 14};
}

// The 16-bit rule stated on its own: truncate, then anything outside the
// 16-bit range is -32768.
std::int16_t stored(long double v)
{
    const long double t = std::trunc(v);
    return t < -32768 || t > 32767 ? std::int16_t(-32768) : static_cast<std::int16_t>(t);
}

// Compares every output with the direct sum where the sum is not within
// 1e-6 of an integer (where rounding of either side could decide the
// truncation); returns the number of outputs compared.
std::size_t expect_direct_sums(const Shorts &raw, long id, const Demod &d)
{
    std::size_t compared = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const Exact e = direct_sum(raw, id, i);
        if (std::fabs(e.I - std::round(e.I)) > 1e-6L) {
            EXPECT_EQ(d.I[i], stored(e.I)) << "I at " << i << ", id " << id;
            ++compared;
        }
        if (std::fabs(e.Q - std::round(e.Q)) > 1e-6L) {
            EXPECT_EQ(d.Q[i], stored(e.Q)) << "Q at " << i << ", id " << id;
            ++compared;
        }
    }
    return compared;
}

// ---------------------------------------------------------------------------

TEST(RfDemod, ImpulseFillsFourteenOutputsThenLeaves)
{
    struct Case {
        int id;
        std::int16_t I, Q;
    } cases[] = {
        {0, 142, 0},    // 2000/14 = 142.86
        {2, -128, 61},  // -128.71 and 61.98: truncated toward zero
        {7, -142, 0},   // half a table on: the opposite sign
        {13, 31, -139}, // 31.79 and -139.28
    };
    Shorts raw(40, 0);
    raw[0] = 1000;
    for (const Case &c : cases) {
        const Demod d = run_demod(raw, c.id);
        ASSERT_EQ(d.status, 0);
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(d.I[i], i < 14 ? c.I : 0) << "id " << c.id << ", I at " << i;
            EXPECT_EQ(d.Q[i], i < 14 ? c.Q : 0) << "id " << c.id << ", Q at " << i;
        }
        EXPECT_EQ(expect_direct_sums(raw, c.id, d), 14u * (c.Q == 0 ? 1 : 2));
    }
}

TEST(RfDemod, ConstantInputGivesPartialSumsThenZero)
{
    struct Case {
        int id;
        std::int16_t I[13], Q[13];
    } cases[] = {
        {0,
         {142, 174, 45, -43, 45, 174, 142, 0, -31, 96, 185, 96, -31},
         {0, 139, 201, 89, -22, 39, 179, 179, 39, -22, 89, 201, 139}},
        {2,
         {-128, -217, -128, 0, -31, -174, -206, -77, 11, -77, -206, -174, -31},
         {61, -49, -161, -99, 39, 39, -99, -161, -49, 61, 0, -139, -139}},
        {7,
         {-142, -174, -45, 43, -45, -174, -142, 0, 31, -96, -185, -96, 31},
         {0, -139, -201, -89, 22, -39, -179, -179, -39, 22, -89, -201, -139}},
        {13,
         {31, 174, 206, 77, -11, 77, 206, 174, 31, 0, 128, 217, 128},
         {-139, -139, 0, 61, -49, -161, -99, 39, 39, -99, -161, -49, 61}},
    };
    const Shorts raw(5000, 1000);
    for (const Case &c : cases) {
        const Demod d = run_demod(raw, c.id);
        ASSERT_EQ(d.status, 0);
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(d.I[i], c.I[i]) << "id " << c.id << ", I at " << i;
            EXPECT_EQ(d.Q[i], c.Q[i]) << "id " << c.id << ", Q at " << i;
        }
        // A full window of a constant sums to zero however long the input:
        // the running sums grow, their difference stays below one count.
        for (std::size_t i = 13; i < raw.size(); ++i) {
            ASSERT_EQ(d.I[i], 0) << "id " << c.id << ", I at " << i;
            ASSERT_EQ(d.Q[i], 0) << "id " << c.id << ", Q at " << i;
        }
        const Shorts head(raw.begin(), raw.begin() + 13);
        const Demod h = run_demod(head, c.id);
        expect_direct_sums(head, c.id, h);
    }
}

TEST(RfDemod, OneSampleAndShortInputs)
{
    // pointNum = 1 writes one pair: 2 * raw * coefficient / 14 in double,
    // truncated; the coefficients are the library's cosine and sine of
    // id * step.
    for (int id = 0; id < 14; ++id) {
        double sn = 0.0, cs = 0.0;
        krevlin::detail::cr_sincos(static_cast<double>(id) * kStep, &sn, &cs);
        for (std::int16_t x : {std::int16_t(1000), std::int16_t(-32768), std::int16_t(7)}) {
            const Shorts raw = {x};
            const Demod d = run_demod(raw, id);
            ASSERT_EQ(d.status, 0);
            EXPECT_EQ(d.I[0], stored(2.0 * x * cs / 14));
            EXPECT_EQ(d.Q[0], stored(2.0 * x * sn / 14));
        }
    }
    // Fewer than 14 samples: every output a partial window.
    for (std::size_t n = 2; n < 14; ++n) {
        const Shorts raw = random_shorts(n, -20000, 20000, static_cast<std::uint32_t>(n));
        const Demod d = run_demod(raw, 5);
        ASSERT_EQ(d.status, 0);
        EXPECT_GE(expect_direct_sums(raw, 5, d), 2 * n - 2);
    }
}

// demodIdCur 13 uses entry 13 for sample 0 and entry 0 for sample 1; above
// 13 it is reduced modulo 14.
TEST(RfDemod, CoefficientIndexWrapsAndReducesModulo14)
{
    Shorts raw(2, 0);
    raw[1] = 1000; // impulse at sample 1: its coefficient is entry (id + 1) mod 14
    const Demod d13 = run_demod(raw, 13);
    EXPECT_EQ(d13.I[1], 142) << "sample 1 takes entry 0";
    EXPECT_EQ(d13.Q[1], 0);

    const Shorts data = random_shorts(300, -32768, 32767, 42);
    for (int id : {14, 15, 27, 28, 13 + 14 * 1000, INT_MAX}) {
        const Demod reduced = run_demod(data, id % 14);
        const Demod given = run_demod(data, id);
        ASSERT_EQ(given.status, 0) << id;
        EXPECT_EQ(given.I, reduced.I) << id;
        EXPECT_EQ(given.Q, reduced.Q) << id;
    }
}

TEST(RfDemod, RandomDataAgainstDirectWindowSums)
{
    std::uint32_t seed = 7;
    for (int id = 0; id < 14; ++id) {
        for (std::size_t n : {1, 13, 14, 15, 55, 56, 57, 112, 113, 1000}) {
            const Shorts raw = random_shorts(n, -20000, 20000, seed++);
            const Demod d = run_demod(raw, id);
            ASSERT_EQ(d.status, 0);
            // Nearly every output is compared; only near-integer sums are skipped.
            EXPECT_GE(expect_direct_sums(raw, id, d), 2 * n - 2) << "id " << id << ", n " << n;
        }
    }
}

// The running sums are kept over the whole call: after 65536 full-scale
// samples they are far from zero, and every output is still the window sum.
TEST(RfDemod, LongFullScaleInputStaysExact)
{
    const Shorts raw = random_shorts(65536, -32768, 32767, 99);
    const Demod d = run_demod(raw, 3);
    ASSERT_EQ(d.status, 0);
    EXPECT_GE(expect_direct_sums(raw, 3, d), 2 * 65536 - 20);
}

// Full-scale data that is not sinusoidal leaves the 16-bit range: the
// coefficients' signs make every product add up (about 42000), stored as
// -32768 on either side of the range.
TEST(RfDemod, OutOfRangeOutputsAreStoredAsMinus32768)
{
    for (int sign : {1, -1}) {
        Shorts raw(100);
        for (std::size_t n = 0; n < raw.size(); ++n) {
            const double c = std::cos(static_cast<double>(n % 14) * kStep);
            raw[n] = static_cast<std::int16_t>(c * sign >= 0 ? 32767 : -32768);
        }
        const Demod d = run_demod(raw, 0);
        ASSERT_EQ(d.status, 0);
        for (std::size_t i = 13; i < raw.size(); ++i) {
            const Exact e = direct_sum(raw, 0, i);
            ASSERT_GT(std::fabs(e.I), 32768.0L);
            EXPECT_EQ(d.I[i], -32768) << "sign " << sign << ", I at " << i;
        }
        expect_direct_sums(raw, 0, d);
    }
}

TEST(ShortConversion, TruncatesTowardZeroAndMapsOutOfRangeToMinus32768)
{
    struct Case {
        double v;
        std::int16_t expected;
    } cases[] = {
        {0.0, 0},          {-0.0, 0},          {0.999, 0},          {-0.999, 0},
        {142.857, 142},    {-128.71, -128},    {32767.0, 32767},    {32767.999, 32767},
        {32768.0, -32768}, {-32768.0, -32768}, {-32768.9, -32768}, {-32769.0, -32768},
        {1e300, -32768},   {-1e300, -32768},   {INFINITY, -32768},  {NAN, -32768},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(krevlin::detail::to_short(c.v), c.expected) << c.v;
    }
}

// A carrier A cos(theta_n + phi) demodulates to I = A cos(phi),
// Q = -A sin(phi) once the window is full; a constant offset cancels.
TEST(RfDemod, CarrierGivesItsAmplitudeAndPhase)
{
    const double A = 12000.0;
    for (double phi_deg : {0.0, 30.0, 135.0, -100.0}) {
        for (int id : {0, 4, 11}) {
            const double phi = phi_deg * M_PI / 180.0;
            Shorts raw(200);
            for (std::size_t n = 0; n < raw.size(); ++n) {
                const double theta = static_cast<double>((id + static_cast<int>(n)) % 14) * kStep;
                raw[n] = static_cast<std::int16_t>(std::lround(A * std::cos(theta + phi) + 500.0));
            }
            const Demod d = run_demod(raw, id);
            for (std::size_t i = 13; i < raw.size(); ++i) {
                // Quantisation (0.5 count per sample) and truncation: within 2 counts.
                EXPECT_NEAR(d.I[i], A * std::cos(phi), 2.0) << phi_deg << " at " << i;
                EXPECT_NEAR(d.Q[i], -A * std::sin(phi), 2.0) << phi_deg << " at " << i;
            }
        }
    }
}

// The demodulator as formulated with two shifted 15-element delay lines (the
// literal form of reference.h): the ring and block form of the library must
// give the same 16-bit outputs.
void shifted_delay_line_demod(const Shorts &raw, int id, Shorts &I, Shorts &Q)
{
    I.assign(raw.size(), 0);
    Q.assign(raw.size(), 0);
    krevref::demod_3_14(raw.data(), static_cast<int>(raw.size()), id, I.data(), Q.data());
}

TEST(RfDemod, BitIdenticalToTheShiftedDelayLines)
{
    std::uint32_t seed = 500;
    for (int id : {0, 1, 6, 13, 20}) {
        for (std::size_t n : {1, 2, 14, 55, 56, 57, 111, 113, 4096, 65536}) {
            // Full scale, so that out-of-range outputs occur too.
            Shorts raw = random_shorts(n, -32768, 32767, seed++);
            for (std::size_t k = 0; k < n; k += 97) {
                raw[k] = k % 2 ? 32767 : -32768;
            }
            Shorts I;
            Shorts Q;
            shifted_delay_line_demod(raw, id, I, Q);
            const Demod d = run_demod(raw, id);
            ASSERT_EQ(d.status, 0);
            EXPECT_EQ(d.I, I) << "id " << id << ", n " << n;
            EXPECT_EQ(d.Q, Q) << "id " << id << ", n " << n;
        }
    }
}

// One table of every refusal of the windowed demodulator: a null array
// first, whatever the count; then the count, and a negative coefficient
// index. Nothing is written, not past the ends either, and nothing allocated.
TEST(RfDemod, RefusesAndWritesNothing)
{
    struct Case {
        bool raw, i, q;
        int n, id;
        const char *what;
    };
    std::vector<Case> cases = {
        {false, true, true, 16, 0, "null input"},
        {true, false, true, 16, 0, "null I output"},
        {true, true, false, 16, 0, "null Q output"},
        {true, true, true, 0, 0, "no samples"},
        {true, true, true, -5, 0, "negative count"},
        {true, true, true, 16, -1, "negative coefficient index"},
        {true, true, true, 16, INT_MIN, "most negative coefficient index"},
    };
    for (int n : {16, 0, INT_MIN, INT_MAX}) {
        cases.push_back({false, true, true, n, 0, "null input, any count"});
        cases.push_back({true, false, true, n, 0, "null I output, any count"});
        cases.push_back({true, true, false, n, 0, "null Q output, any count"});
    }
    for (int n : krevtest::kNonPositiveCounts) {
        cases.push_back({true, true, true, n, 0, "empty count"});
        cases.push_back({true, true, true, n, -1, "empty count, negative index"});
    }
    for (int id : {-1, -14, INT_MIN}) {
        cases.push_back({true, true, true, 16, id, "negative index"});
    }
    const Guarded<std::int16_t> raw(16, 1000);
    krevtest::AllocScope scope;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ": pointNum " << c.n << ", demodIdCur "
                                        << c.id);
        Guarded<std::int16_t> I(16);
        Guarded<std::int16_t> Q(16);
        EXPECT_EQ(ORVIK_rfDemod(c.raw ? raw.data() : nullptr, c.n, c.id, c.i ? I.data() : nullptr,
                                c.q ? Q.data() : nullptr),
                  -1);
        EXPECT_TRUE(I.untouched());
        EXPECT_TRUE(Q.untouched());
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

// ---------------------------------------------------------------------------
// IQ sampling.

struct IQ {
    Shorts I, Q;
    int status;
};

IQ run_iq(const Shorts &raw)
{
    IQ d{Shorts(raw.size() + 1, kShortGuard), Shorts(raw.size() + 1, kShortGuard), 0};
    d.status = ORVIK_rfDemod_IQ(raw.data(), static_cast<int>(raw.size()), d.I.data(), d.Q.data());
    EXPECT_EQ(d.I[raw.size()], kShortGuard);
    EXPECT_EQ(d.Q[raw.size()], kShortGuard);
    d.I.resize(raw.size());
    d.Q.resize(raw.size());
    return d;
}

TEST(RfDemodIQ, KnownPatterns)
{
    Shorts cosine;
    Shorts minusSine;
    for (int k = 0; k < 4; ++k) {
        cosine.insert(cosine.end(), {100, 0, -100, 0});
        minusSine.insert(minusSine.end(), {0, -100, 0, 100});
    }
    const IQ c = run_iq(cosine);
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(c.I, Shorts(16, 100));
    EXPECT_EQ(c.Q, Shorts(16, 0));
    // raw = 100 cos(theta_n + 90 deg): I = 100 cos 90 = 0, Q = -100 sin 90 = -100.
    const IQ s = run_iq(minusSine);
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.I, Shorts(16, 0));
    EXPECT_EQ(s.Q, Shorts(16, -100));

    // pointNum = 4: one output, copied to indexes 1..3; halving truncates toward zero.
    const IQ p = run_iq({3, 0, 0, 0});
    EXPECT_EQ(p.I, Shorts(4, 1));
    EXPECT_EQ(p.Q, Shorts(4, 0));
    const IQ m = run_iq({-3, 0, 0, 0});
    EXPECT_EQ(m.I, Shorts(4, -1));
    EXPECT_EQ(m.Q, Shorts(4, 0));
    // Full-scale differences: (32767 - -32768) / 2 = 32767, (-32768 - 32767) / 2 = -32767.
    const IQ f = run_iq({32767, -32768, -32768, 32767});
    EXPECT_EQ(f.I, Shorts(4, 32767));
    EXPECT_EQ(f.Q, Shorts(4, -32767));
}

// Every output against the demodulation sum with theta_n = n pi / 2:
// I_i = sum_k raw[i+k] cos(theta_{i+k}) / 2 and Q_i likewise with the sine,
// over k = 0..3, in integers, halved toward zero; the last three copy i = N-4.
TEST(RfDemodIQ, RandomDataAgainstTheQuarterPeriodSums)
{
    const int cosQ[4] = {1, 0, -1, 0};
    const int sinQ[4] = {0, 1, 0, -1};
    std::uint32_t seed = 3;
    for (std::size_t n : {4, 5, 6, 7, 8, 9, 10, 11, 33, 1001}) {
        const Shorts raw = random_shorts(n, -32768, 32767, seed++);
        const IQ d = run_iq(raw);
        ASSERT_EQ(d.status, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = i + 3 < n ? i : n - 4;
            int sI = 0;
            int sQ = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                sI += raw[at + k] * cosQ[(at + k) % 4];
                sQ += raw[at + k] * sinQ[(at + k) % 4];
            }
            EXPECT_EQ(d.I[i], sI / 2) << "n " << n << ", I at " << i;
            EXPECT_EQ(d.Q[i], sQ / 2) << "n " << n << ", Q at " << i;
        }
    }
}

// One table of every refusal of the IQ-sampling demodulator: a null array
// first, whatever the count; then a count of 3 or less. Nothing is written,
// not past the ends either, and nothing allocated.
TEST(RfDemodIQ, RefusesAndWritesNothing)
{
    struct Case {
        bool raw, i, q;
        int n;
    };
    std::vector<Case> cases;
    for (int n : {8, 16, 0, INT_MIN, INT_MAX}) {
        cases.push_back({false, true, true, n});
        cases.push_back({true, false, true, n});
        cases.push_back({true, true, false, n});
    }
    for (int n : {3, 2, 1, 0, -1, INT_MIN}) {
        cases.push_back({true, true, true, n});
    }
    const Guarded<std::int16_t> raw(16, 100);
    krevtest::AllocScope scope;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw << c.i << c.q << " pointNum " << c.n);
        Guarded<std::int16_t> I(16);
        Guarded<std::int16_t> Q(16);
        EXPECT_EQ(ORVIK_rfDemod_IQ(c.raw ? raw.data() : nullptr, c.n, c.i ? I.data() : nullptr,
                                   c.q ? Q.data() : nullptr),
                  -1);
        EXPECT_TRUE(I.untouched());
        EXPECT_TRUE(Q.untouched());
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

// ---------------------------------------------------------------------------
// The record operation.

TEST(RfWaveformDemod, DemodulatesTheSamplesInUse)
{
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    ASSERT_EQ(ORVIK_initRFWaveform(wf.get(), 0), 0);
    const Shorts raw = random_shorts(ORVIK_WF_POINT_NUM_MAX, -30000, 30000, 11);
    std::memcpy(wf->wfRaw, raw.data(), sizeof wf->wfRaw);
    wf->chId = 77;
    wf->valid = 1;
    wf->demodCoefIdCur = 9;
    wf->sampleFreq_MHz = 100;

    // A count within the arrays: outputs from the count on are not touched.
    wf->pointNum = 1000;
    std::fill(std::begin(wf->wfI), std::end(wf->wfI), kShortGuard);
    std::fill(std::begin(wf->wfQ), std::end(wf->wfQ), kShortGuard);
    std::vector<unsigned char> before(sizeof *wf);
    std::memcpy(before.data(), wf.get(), sizeof *wf);
    krevtest::AllocScope scope;
    ASSERT_EQ(ORVIK_RFWaveformDemod(wf.get()), 0);
    EXPECT_EQ(krevtest::alloc_calls(), 0);
    const Demod d = run_demod(Shorts(raw.begin(), raw.begin() + 1000), 9);
    EXPECT_TRUE(std::equal(d.I.begin(), d.I.end(), wf->wfI));
    EXPECT_TRUE(std::equal(d.Q.begin(), d.Q.end(), wf->wfQ));
    // Nothing else of the record changes.
    std::memcpy(before.data() + offsetof(ORVIK_struc_RFWaveform, wfI), wf->wfI, 1000 * 2);
    std::memcpy(before.data() + offsetof(ORVIK_struc_RFWaveform, wfQ), wf->wfQ, 1000 * 2);
    EXPECT_EQ(std::memcmp(before.data(), wf.get(), sizeof *wf), 0);

    // A count above the arrays demodulates their 65536 samples.
    wf->pointNum = 70000;
    ASSERT_EQ(ORVIK_RFWaveformDemod(wf.get()), 0);
    EXPECT_EQ(wf->pointNum, 70000);
    const Demod all = run_demod(raw, 9);
    EXPECT_TRUE(std::equal(all.I.begin(), all.I.end(), wf->wfI));
    EXPECT_TRUE(std::equal(all.Q.begin(), all.Q.end(), wf->wfQ));
}

TEST(RfWaveformDemod, RefusesNullRecordEmptyCountAndNegativeIndex)
{
    EXPECT_EQ(ORVIK_RFWaveformDemod(nullptr), -1);
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    ASSERT_EQ(ORVIK_initRFWaveform(wf.get(), 0), 0);
    wf->wfRaw[0] = 1000;
    wf->wfI[0] = kShortGuard;
    wf->wfQ[0] = kShortGuard;
    for (int n : {0, -1, INT_MIN}) {
        wf->pointNum = n;
        EXPECT_EQ(ORVIK_RFWaveformDemod(wf.get()), -1) << n;
    }
    wf->pointNum = 10;
    wf->demodCoefIdCur = -1;
    EXPECT_EQ(ORVIK_RFWaveformDemod(wf.get()), -1);
    EXPECT_EQ(wf->wfI[0], kShortGuard);
    EXPECT_EQ(wf->wfQ[0], kShortGuard);
    wf->demodCoefIdCur = 14; // reduced to 0
    EXPECT_EQ(ORVIK_RFWaveformDemod(wf.get()), 0);
    EXPECT_EQ(wf->wfI[0], 142);
    EXPECT_EQ(wf->demodCoefIdCur, 14);
}

} // namespace
