// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the full-precision estimators (KREV_signalProcess): null
 * records and arrays in each position, counts of every sign, IF pairs off by
 * one and at the ends of the int range, start indices of every sign, window
 * settings that are not finite, before sample 0, beyond 32 bits or empty,
 * coefficient indexes of every sign, and non-finite samples and scales.
 */
#include "KREV_signalProcess.h"

#include "bad_input.h"
#include "test_util.h"

#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kInf;
using krevtest::kNaN;
using krevtest::kNonPositiveCounts;

// Feeds the demodulator, the two sine fits and the full-precision average with input that must be
// refused, that lies just inside the limits, or that is not finite. Refusals are rows of a table
// run through one loop: the call must return -1 and leave its guarded outputs untouched. The tests
// of accepted input ask for status 0 and mostly also for intact guards and finite values. The
// table of bad pairs serves both the demodulator and the sine fits, so a change of the pair rule
// shows in both. The averaging tests start from a common full-scale record and change its settings
// before the call.
constexpr int kLength = ORVIK_WF_POINT_NUM_MAX;

struct PairCase {
    int cycles, period;
    const char *what;
};

// Pairs outside 0 < 2 cycles < period, gcd(cycles, period) = 1.
const PairCase kBadPairs[] = {
    {0, 14, "cycles 0"},
    {-3, 14, "cycles negative"},
    {INT_MIN, 14, "cycles INT_MIN"},
    {7, 14, "2 cycles = period"},
    {8, 15, "2 cycles = period + 1"},
    {2, 14, "gcd 2"},
    {3, 21, "gcd 3"},
    {1, 2, "period 2"},
    {1, 1, "period 1"},
    {1, 0, "period 0"},
    {1, -5, "period negative"},
    {1, INT_MIN, "period INT_MIN"},
    {INT_MAX, INT_MAX, "cycles = period = INT_MAX"},
    {1073741824, INT_MAX, "2 cycles = INT_MAX + 1"},
    {INT_MAX, 3, "cycles INT_MAX"},
};

// Pairs at the edges of the rule, accepted.
const PairCase kEdgePairs[] = {
    {1, 3, "smallest period"},
    {6, 13, "2 cycles = period - 1"},
    {1, INT_MAX, "period INT_MAX"},
    {1073741823, INT_MAX, "2 cycles = INT_MAX - 1"},
};

// One table of every refusal of the demodulator: a null array, a count that
// holds no sample, a pair outside 0 < 2 cycles < period with gcd 1, a
// negative start index, alone and together. Nothing is written, not past the
// ends either.
TEST(BadInputKrevSignal, DemodulatorRefusesAndWritesNothing)
{
    Guarded<std::int16_t> raw(32, 1000);
    Guarded<double> I(32);
    Guarded<double> Q(32);
    struct Case {
        // A false flag passes a null pointer in that position.
        bool raw, i, q;
        int pointNum, cycles, period, start;
        const char *what;
    };
    std::vector<Case> cases = {
        {false, true, true, 32, 3, 14, 0, "raw null"},
        {true, false, true, 32, 3, 14, 0, "IOut null"},
        {true, true, false, 32, 3, 14, 0, "QOut null"},
        {false, false, false, 0, 0, 0, -1, "everything wrong"},
        {true, true, true, 0, 3, 14, 0, "pointNum 0"},
        {true, true, true, -1, 3, 14, 0, "pointNum -1"},
        {true, true, true, INT_MIN, 3, 14, 0, "pointNum INT_MIN"},
        {true, true, true, 32, 0, 14, 0, "cycles 0"},
        {true, true, true, 32, -3, 14, 0, "cycles negative"},
        {true, true, true, 32, 7, 14, 0, "2 cycles = period"},
        {true, true, true, 32, 8, 14, 0, "2 cycles > period"},
        {true, true, true, 32, 2, 14, 0, "gcd 2"},
        {true, true, true, 32, 3, 15, 0, "gcd 3"},
        {true, true, true, 32, 1, 2, 0, "period 2"},
        {true, true, true, 32, 1, 1, 0, "period 1"},
        {true, true, true, 32, 1, 0, 0, "period 0"},
        {true, true, true, 32, 3, -14, 0, "period negative"},
        {true, true, true, 32, 1, INT_MIN, 0, "period INT_MIN"},
        {true, true, true, 32, INT_MAX, INT_MAX, 0, "cycles = period = INT_MAX"},
        {true, true, true, 32, INT_MIN, 14, 0, "cycles INT_MIN"},
        {true, true, true, 32, 1073741824, INT_MAX, 0, "2 cycles just above INT_MAX"},
        {true, true, true, 32, 3, 14, -1, "startIndex -1"},
        {true, true, true, 32, 3, 14, INT_MIN, "startIndex INT_MIN"},
    };
    // A null array is combined with a usable count and with unusable ones, as the refusal must
    // hold whichever of the two is looked at first.
    for (int n : {16, 0, INT_MIN}) {
        cases.push_back({false, true, true, n, 3, 14, 0, "raw null"});
        cases.push_back({true, false, true, n, 3, 14, 0, "IOut null"});
        cases.push_back({true, true, false, n, 3, 14, 0, "QOut null"});
    }
    for (int n : kNonPositiveCounts) {
        cases.push_back({true, true, true, n, 3, 14, 0, "count"});
        // 7/14 breaks the pair rule because 2 x 7 equals the period, so this row has three faults
        // at once.
        cases.push_back({true, true, true, n, 7, 14, -1, "count, pair and start"});
    }
    // Among these, 1073741824 doubled is 2^31, one more than an int can hold; a check that doubles
    // the cycles in int would overflow before comparing.
    for (const PairCase &p : kBadPairs) {
        cases.push_back({true, true, true, 16, p.cycles, p.period, 0, p.what});
    }
    for (int s : {-1, INT_MIN}) {
        cases.push_back({true, true, true, 16, 3, 14, s, "negative startIndex"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The count is traced as well, since several rows share the same text.
        SCOPED_TRACE(c.pointNum);
        EXPECT_EQ(KREV_demodNearIQ(c.raw ? raw.data() : nullptr, c.pointNum, c.cycles, c.period,
                                   c.start, c.i ? I.data() : nullptr, c.q ? Q.data() : nullptr),
                  -1);
        // The output arrays are shared by all rows. That works because no row may write to them,
        // and checking inside the loop ties a stray write to the row that made it.
        EXPECT_TRUE(I.untouched());
        EXPECT_TRUE(Q.untouched());
    }
}

TEST(BadInputKrevSignal, DemodulatorAtTheEdgesStaysWithinItsArrays)
{
    Guarded<std::int16_t> raw(40, -32768);
    for (const PairCase &p : kEdgePairs) {
        // With start at INT_MAX the second sample already has an index of 2^31, so a phase index
        // summed in int would overflow. INT_MAX - 1 puts that step one sample later.
        for (int start : {0, INT_MAX - 1, INT_MAX}) {
            // At 40 samples the arrays are filled to their last element, where a write one too far
            // hits the guard; at 39 one element has to stay unwritten.
            for (int n : {1, 2, 39, 40}) {
                SCOPED_TRACE(p.what);
                Guarded<double> I(40);
                Guarded<double> Q(40);
                EXPECT_EQ(KREV_demodNearIQ(raw.data(), n, p.cycles, p.period, start, I.data(),
                                           Q.data()),
                          0);
                EXPECT_TRUE(I.guards_intact());
                EXPECT_TRUE(Q.guards_intact());
                for (std::size_t i = 0; i < 40; ++i) {
                    const bool written = i < static_cast<std::size_t>(n);
                    // An unwritten element still holds the guard value and fails the left side, so
                    // this one comparison checks both that the first n outputs were set and that
                    // the rest were not.
                    EXPECT_EQ(std::isfinite(I[i]) && I[i] != krevtest::kGuard, written) << i;
                    // A full-scale window sums at most 2 x 32768 x period / period.
                    if (written) {
                        EXPECT_LE(std::fabs(I[i]), 65536.0);
                        EXPECT_LE(std::fabs(Q[i]), 65536.0);
                    }
                }
            }
        }
    }
}

// One table of every refusal of the two sine fits: null data, fewer than 3
// samples, a pair outside the rule, alone and together. Nothing is written.
TEST(BadInputKrevSignal, SineFitRefusesAndWritesNothing)
{
    Guarded<double> y(16, 1.0);
    Guarded<std::int16_t> s(16, 1);
    struct Case {
        bool data;
        int pointNum, cycles, period;
        const char *what;
    };
    std::vector<Case> cases = {
        {false, 10, 3, 14, "data null"},
        {false, 0, 0, 0, "everything wrong"},
        {true, 2, 3, 14, "pointNum 2"},
        {true, 0, 3, 14, "pointNum 0"},
        {true, -1, 3, 14, "pointNum -1"},
        {true, INT_MIN, 3, 14, "pointNum INT_MIN"},
        {true, 10, 0, 14, "cycles 0"},
        {true, 10, 7, 14, "2 cycles = period"},
        {true, 10, 4, 14, "gcd 2"},
        {true, 10, -1, 3, "cycles negative"},
        {true, 10, 1, 2, "period 2"},
        {true, 10, 1, -7, "period negative"},
        {true, 10, INT_MAX, INT_MAX, "cycles = period"},
    };
    for (int n : {16, 0, INT_MIN}) {
        cases.push_back({false, n, 3, 14, "data null"});
    }
    // Three samples are the fewest the fits take, so 2 is the refused count next to the limit.
    for (int n : {2, 1, 0, -1, INT_MIN}) {
        cases.push_back({true, n, 3, 14, "fewer than 3 samples"});
    }
    for (const PairCase &p : kBadPairs) {
        cases.push_back({true, 16, p.cycles, p.period, p.what});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both fits get the same four outputs. The check after the second call therefore covers
        // the two of them.
        Guarded<double> out(4);
        EXPECT_EQ(KREV_fitSine(c.data ? y.data() : nullptr, c.pointNum, c.cycles, c.period, 0,
                               &out[0], &out[1], &out[2], &out[3]),
                  -1);
        EXPECT_EQ(KREV_fitSine_short(c.data ? s.data() : nullptr, c.pointNum, c.cycles,
                                     c.period, 0, &out[0], &out[1], &out[2], &out[3]),
                  -1);
        EXPECT_TRUE(out.untouched());
    }
}

TEST(BadInputKrevSignal, SineFitTakesAnyStartIndexAndNullOutputs)
{
    Guarded<std::int16_t> s(20, -32768);
    for (int k = 0; k < 20; ++k) {
        // Alternating between the two ends of the 16-bit range gives the largest swing a record
        // can hold.
        s[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k % 2 == 0 ? -32768 : 32767);
    }
    // Unlike the demodulator, the fit accepts a negative start index, down to INT_MIN.
    for (int start : {INT_MIN, -1, 0, INT_MAX}) {
        for (const PairCase &p : {PairCase{3, 14, "3/14"}, PairCase{1, 3, "1/3"}}) {
            Guarded<double> out(4);
            EXPECT_EQ(KREV_fitSine_short(s.data(), 20, p.cycles, p.period, start, &out[0],
                                         &out[1], &out[2], &out[3]),
                      0)
                << start;
            EXPECT_TRUE(out.guards_intact());
            for (std::size_t j = 0; j < 4; ++j) {
                EXPECT_TRUE(std::isfinite(out[j])) << start << " " << j;
            }
            // Each output is optional: with all four null the call must still return 0.
            EXPECT_EQ(KREV_fitSine_short(s.data(), 20, p.cycles, p.period, start, nullptr,
                                         nullptr, nullptr, nullptr),
                      0);
        }
    }
}

TEST(BadInputKrevSignal, SineFitOfNonFiniteSamples)
{
    for (double v : krevtest::kNonFinite) {
        SCOPED_TRACE(v);
        Guarded<double> y(30, 2.0);
        // One bad sample among 30 is enough: the status stays 0, and the caller can tell from the
        // outputs alone, all four of which must be non-finite.
        y[7] = v;
        Guarded<double> out(4);
        EXPECT_EQ(KREV_fitSine(y.data(), 30, 3, 14, 0, &out[0], &out[1], &out[2], &out[3]), 0);
        for (std::size_t j = 0; j < 4; ++j) {
            EXPECT_FALSE(std::isfinite(out[j])) << j;
        }
        EXPECT_TRUE(out.guards_intact());
    }
}

// ---------------------------------------------------------------------------

std::unique_ptr<ORVIK_struc_RFWaveform> rf_record()
{
    std::unique_ptr<ORVIK_struc_RFWaveform> wf(new ORVIK_struc_RFWaveform());
    EXPECT_EQ(ORVIK_initRFWaveform(wf.get(), 100), 0);
    for (int i = 0; i < kLength; ++i) {
        wf->wfRaw[i] = static_cast<std::int16_t>(i % 2 == 0 ? 32767 : -32768);
    }
    // At 100 MHz a sample lasts 10 ns. The window starts at (1200 - 200) / 10 = sample 100 and
    // holds 500 / 10 = 50 samples.
    wf->sampleFreq_MHz = 100.0;
    wf->sampleDelay_ns = 200.0;
    wf->avgStartTime_ns = 1200.0;
    wf->avgTime_ns = 500.0;
    return wf;
}

using krevtest::WindowCase;

// One table of every refusal of the full-precision average: settings that
// are not finite, windows before, beyond or across the arrays, empty windows,
// a negative coefficient index, a null record. Nothing is written and the
// record is only read.
TEST(BadInputKrevSignal, AverageRefusesAndWritesNothing)
{
    std::vector<WindowCase> cases = krevtest::nonfinite_window_cases();
    // (190 - 200) ns at 10 ns per sample is exactly -1, the nearest whole sample before the
    // record.
    cases.push_back({"start -1 sample", 100.0, 200.0, 190.0, 500.0});
    // At 1000 MHz and no delay one nanosecond is one sample, so the times in such rows read
    // directly as indexes. This start is one above INT_MAX.
    cases.push_back({"start 2^31", 1000.0, 0.0, 2147483648.0, 10.0});
    cases.push_back({"length 2^31", 1000.0, 0.0, 0.0, 2147483648.0});
    // The difference of start and delay, 2e300, is still finite; multiplied by the frequency of
    // 1e300 it exceeds the range of double.
    cases.push_back({"start overflows", 1e300, -1e300, 1e300, 500.0});
    // Accepted by the window rule but empty.
    cases.push_back({"length 0", 100.0, 200.0, 1200.0, 0.0});
    // -2^31 still fits an int, so a range check alone lets it through and the length itself has to
    // be refused.
    cases.push_back({"length -2^31", 1000.0, 0.0, 0.0, -2147483648.0});
    // Two samples from 65535 would end at 65536, past the arrays. The window is then cut to end at
    // 65534, before its own start, which leaves 65534 - 65535 + 1 = 0 samples. A length of 1 from
    // the same start is accepted, as the next test shows.
    cases.push_back({"start at the last sample, cut to 0", 1000.0, 0.0, 65535.0, 2.0});
    cases.push_back({"start past the arrays", 1000.0, 0.0, 65536.0, 10.0});
    // Start and length each fit an int, but their sum does not, so the end of the window cannot be
    // computed in int.
    cases.push_back({"start 2^31 - 1", 1000.0, 0.0, 2147483647.0, 2147483647.0});
    // A frequency of 0 turns both times into 0 samples, which makes the window empty.
    cases.push_back({"zero frequency", 0.0, 200.0, 1200.0, 500.0});
    // At the record's 100 MHz and no delay.
    const WindowCase more[] = {
        {"sampleFreq_MHz NaN", kNaN, 0, 1000, 1000},
        {"sampleFreq_MHz infinite", kInf, 0, 1000, 1000},
        {"sampleDelay_ns NaN", 100, kNaN, 1000, 1000},
        {"sampleDelay_ns infinite", 100, -kInf, 1000, 1000},
        {"avgStartTime_ns NaN", 100, 0, kNaN, 1000},
        {"avgTime_ns infinite", 100, 0, 1000, kInf},
        {"start one sample before sample 0", 100, 0, -10, 1000},
        {"start beyond 32 bits", 100, 0, 3e10, 1000},
        {"length beyond 32 bits", 100, 0, 1000, 3e10},
        {"length 0", 100, 0, 1000, 0},
        {"less than one sample", 100, 0, 1000, 9.99},
        {"negative length", 100, 0, 1000, -1000},
        {"start at the last sample: cut to length 0", 100, 0, 655350, 1000},
        {"start past the arrays", 100, 0, 655360, 1000},
        {"sampleFreq_MHz 0 (an initialised record)", 0, 0, 1000, 1000},
    };
    // In these rows 10 ns make one sample: 9.99 ns is 0.999 of a sample and truncates to 0, and
    // 655350 ns is index 65535.
    cases.insert(cases.end(), std::begin(more), std::end(more));
    for (const WindowCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto wf = rf_record();
        krevtest::set_window(*wf, c);
        // Copied after the settings are changed, so that the comparison below shows what the call
        // itself altered.
        auto before = std::make_unique<ORVIK_struc_RFWaveform>(*wf);
        Guarded<double> out(4);
        EXPECT_EQ(KREV_RFWaveformAvgFull(wf.get(), &out[0], &out[1], &out[2], &out[3]), -1);
        EXPECT_TRUE(out.untouched());
        // Bytes are compared because some settings are NaN, which is unequal to itself under ==.
        EXPECT_TRUE(krevtest::same_bytes(*wf, *before));
    }
    for (int id : {-1, INT_MIN}) {
        auto wf = rf_record();
        wf->demodCoefIdCur = id;
        Guarded<double> out(4);
        EXPECT_EQ(KREV_RFWaveformAvgFull(wf.get(), &out[0], &out[1], &out[2], &out[3]), -1);
        EXPECT_TRUE(out.untouched());
    }
    Guarded<double> out(4);
    EXPECT_EQ(KREV_RFWaveformAvgFull(nullptr, &out[0], &out[1], &out[2], &out[3]), -1);
    EXPECT_TRUE(out.untouched());
    // A start less than one sample before sample 0 truncates to 0: accepted.
    auto wf = rf_record();
    wf->sampleFreq_MHz = 100;
    wf->sampleDelay_ns = 0;
    // -9.99 ns is -0.999 of a sample and truncates to 0, whereas the row with -10 ns above gives
    // -1 and is refused.
    wf->avgStartTime_ns = -9.99;
    wf->avgTime_ns = 1000;
    EXPECT_EQ(KREV_RFWaveformAvgFull(wf.get(), &out[0], &out[1], &out[2], &out[3]), 0);
}

TEST(BadInputKrevSignal, AverageAtTheEndsOfTheArraysAndOfTheSettings)
{
    // The last sample alone (a window ending exactly at index 65535 is not
    // cut), the whole record, the largest coefficient index, and full-scale
    // samples: finite results, the record unchanged.
    const WindowCase cases[] = {
        {"last sample", 1000.0, 0.0, 65535.0, 1.0},
        {"last two samples", 1000.0, 0.0, 65534.0, 2.0},
        {"whole record", 1000.0, 0.0, 0.0, 65536.0},
        {"cut to end at 65534", 1000.0, 0.0, 100.0, 1e9},
        {"start half a sample early", 100.0, 200.0, 195.0, 500.0},
    };
    // The window of 1e9 samples is shortened, not refused. In the last row (195 - 200) / 10 is
    // -0.5, which truncates to sample 0.
    for (const WindowCase &c : cases) {
        // Adding even 1 to the largest index would overflow an int.
        for (int id : {0, 13, 14, INT_MAX}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(id);
            auto wf = rf_record();
            krevtest::set_window(*wf, c);
            wf->demodCoefIdCur = id;
            // A meaningless count in the record must make no difference: the average takes its
            // range from the window settings.
            wf->pointNum = INT_MIN;
            auto before = std::make_unique<ORVIK_struc_RFWaveform>(*wf);
            Guarded<double> out(4);
            EXPECT_EQ(KREV_RFWaveformAvgFull(wf.get(), &out[0], &out[1], &out[2], &out[3]), 0);
            EXPECT_TRUE(out.guards_intact());
            for (std::size_t j = 0; j < 4; ++j) {
                EXPECT_TRUE(std::isfinite(out[j])) << j;
            }
            // Twice the full scale of 32768 bounds the result, as it does for the demodulator.
            EXPECT_LE(std::fabs(out[0]), 65536.0);
            // Both ends are allowed, so a phase of exactly -180 or 180 degrees passes.
            EXPECT_GE(out[3], -180.0);
            EXPECT_LE(out[3], 180.0);
            EXPECT_TRUE(krevtest::same_bytes(*wf, *before));
        }
    }
}

TEST(BadInputKrevSignal, AverageWithNonFiniteScaleAndOffset)
{
    for (double v : krevtest::kNonFinite) {
        SCOPED_TRACE(v);
        auto wf = rf_record();
        wf->ampScale = v;
        Guarded<double> out(4);
        // The scale may reach the third output and no other; the call still reports success.
        EXPECT_EQ(KREV_RFWaveformAvgFull(wf.get(), &out[0], &out[1], &out[2], &out[3]), 0);
        EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[3]));
        EXPECT_FALSE(std::isfinite(out[2]));
        // The scale is put back first, so that what follows is due to the offset alone; the finite
        // third output at the end confirms it.
        wf->ampScale = 1.0;
        wf->phaOffset_deg = v;
        EXPECT_EQ(KREV_RFWaveformAvgFull(wf.get(), &out[0], &out[1], &out[2], &out[3]), 0);
        // NaN is required for an infinite offset too: an infinite phase would not do.
        EXPECT_TRUE(std::isnan(out[3])) << "no turn brings it into the window";
        EXPECT_TRUE(std::isfinite(out[2]));
    }
}

} // namespace
