// SPDX-License-Identifier: BSD-3-Clause
/*
 * The window average of a record without 16-bit truncation
 * (KREV_RFWaveformAvgFull), and no heap use by any of the estimators.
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
// KREV_RFWaveformAvgFull

std::unique_ptr<ORVIK_struc_RFWaveform> record(std::uint32_t seed)
{
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    ORVIK_initRFWaveform(wf.get(), ORVIK_WF_POINT_NUM_MAX);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> noise(-300, 300);
    for (int n = 0; n < ORVIK_WF_POINT_NUM_MAX; ++n) {
        // A tone of 3 cycles in 14 samples on an offset of 150. Over a full 14-sample period the
        // offset cancels in the demodulator's sums; in the first 13 outputs it does not, so
        // windows over them are cases of their own.
        const double v = 20000.0 * std::cos(2.0 * M_PI * 3.0 / 14.0 * n + 0.3) + 150.0;
        wf->wfRaw[n] = static_cast<std::int16_t>(std::lround(v) + noise(gen));
    }
    wf->sampleFreq_MHz = 100.0;
    wf->sampleDelay_ns = 0.0;
    wf->ampScale = 2.5;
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
    // carry gathers the low-order part that each addition drops and is added back once, at the
    // return. With three decimal digits, 100 + 0.4 gives t = 100, and (100 - 100) + 0.4 keeps the
    // 0.4.
    long double carry[2] = {0, 0};
    for (int n = start; n < start + length; ++n) {
        long double out[2] = {0, 0};
        // Output n covers samples n - 13 to n, clipped at the start of the record: output 5 sums
        // six samples. The divisor stays 14, so the early outputs are partial sums, not means of
        // fewer samples.
        for (int m = std::max(0, n - 13); m <= n; ++m) {
            // The coefficient follows the sample's place in the record, not in the window: with id
            // 13, sample 0 takes coefficient 13 and sample 1 takes coefficient 0.
            const int k = (id + m) % 14;
            out[0] += 2 * static_cast<long double>(wf.wfRaw[m]) * cs[k] / 14;
            out[1] += 2 * static_cast<long double>(wf.wfRaw[m]) * sn[k] / 14;
        }
        for (int c = 0; c < 2; ++c) {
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

Avg run_avg(const ORVIK_struc_RFWaveform *wf)
{
    Avg a{krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, krevtest::kGuard, 0};
    a.status = KREV_RFWaveformAvgFull(wf, &a.I, &a.Q, &a.amp, &a.pha);
    return a;
}

// start and length are in samples. The conversion holds only for a record at 100 MHz with no
// sample delay, as record() sets: 300 and 5000 become 3000 ns and 50000 ns.
void set_window(ORVIK_struc_RFWaveform &wf, double start, double length)
{
    // 100 MHz: 10 ns per sample.
    wf.avgStartTime_ns = start * 10.0;
    wf.avgTime_ns = length * 10.0;
}

TEST(KrevRFWaveformAvgFull, MeansAreTheDirectDoubleComputation)
{
    auto wf = record(1);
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
    // Two cases meet the end of the record. 65500 + 100 runs past 65536, and the 36 samples left
    // are cut to 35, while 65486 + 50 = 65536 fits and keeps all 50.
    for (const Case &c : cases) {
        set_window(*wf, c.start, c.length);
        wf->demodCoefIdCur = c.id;
        const Avg a = run_avg(wf.get());
        ASSERT_EQ(a.status, 0) << c.what;
        // The record keeps the raw index, 20 in one case, and the reference reduces it to 6, so
        // the library has to reduce it modulo 14 as well.
        const AvgL e = direct_window_mean(*wf, c.id % 14, c.start, c.usedLength);
        // Means reach about 20000, where neighbouring doubles are 3.6e-12 apart: 1e-9 leaves room
        // for rounding, but none for truncation to whole counts.
        EXPECT_NEAR(a.I, static_cast<double>(e.I), 1e-9) << c.what;
        EXPECT_NEAR(a.Q, static_cast<double>(e.Q), 1e-9) << c.what;
        const long double amp = std::sqrt(e.I * e.I + e.Q * e.Q) * 2.5L;
        EXPECT_REL(a.amp, static_cast<double>(amp), 1e-12) << c.what;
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
    // The index 4 must equal demodCoefIdCur above, and the call starts at sample 0, so that output
    // n here is the window's output n.
    ASSERT_EQ(KREV_demodNearIQ(wf->wfRaw, ORVIK_WF_POINT_NUM_MAX, 3, 14, 4, I.data(), Q.data()), 0);
    long double sI = 0;
    long double sQ = 0;
    for (int n = 300; n < 5300; ++n) {
        sI += I[static_cast<std::size_t>(n)];
        sQ += Q[static_cast<std::size_t>(n)];
    }
    EXPECT_NEAR(a.I, static_cast<double>(sI / 5000), 1e-9);
    EXPECT_NEAR(a.Q, static_cast<double>(sQ / 5000), 1e-9);

    ASSERT_EQ(ORVIK_RFWaveformDemod(wf.get()), 0);
    ASSERT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0);
    // Each output and the mean are truncated toward zero: less than two
    // counts, toward zero.
    EXPECT_LT(std::fabs(a.I - wf->avgDataI), 2.0);
    EXPECT_LT(std::fabs(a.Q - wf->avgDataQ), 2.0);
    // Truncating the outputs pulls their mean toward zero only while they share one sign within
    // the window, as they do for this steady tone.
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
    // A byte copy, padding included, which the memcmp below needs: a member-wise copy may leave
    // different padding and fail the comparison without any write.
    std::memcpy(static_cast<void *>(copy.get()), static_cast<const void *>(wf.get()), sizeof *copy);
    // None of these counts suits a window of samples 100 to 1099: 50 ends before it and 70000
    // exceeds the array, so any use of pointNum would show.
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

// The refusals of the full-precision average are one table with their
// statuses, in test_bad_input.cpp (BadInputKrevSignal.AverageRefusesAndWritesNothing).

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
    // Opened only after the record and the vectors exist, since their own allocations would be
    // counted otherwise. The estimates themselves are not checked here, just the statuses and the
    // count.
    krevtest::AllocScope scope;
    EXPECT_EQ(KREV_RFWaveformAvgFull(wf.get(), &a, &b, &c, &d), 0);
    for (const Pair &p : kPairs) {
        EXPECT_EQ(KREV_demodNearIQ(raw.data(), 5000, p.cycles, p.period, 1, I.data(), Q.data()), 0);
        EXPECT_EQ(KREV_fitSine(y.data(), 5000, p.cycles, p.period, 1, &a, &b, &c, &d), 0);
        EXPECT_EQ(KREV_fitSine_short(raw.data(), 5000, p.cycles, p.period, 1, &a, &b, &c, &d), 0);
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

} // namespace
