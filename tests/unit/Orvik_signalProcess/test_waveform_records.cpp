// SPDX-License-Identifier: BSD-3-Clause
/*
 * Waveform records: layout, initialisation, amplitude/phase conversion,
 * scaling and window averages.
 */
#include "Orvik_signalProcess.h"

#include "alloc_fail.h"
#include "test_util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

namespace {

// Tests of the library's two waveform record types, which hold their sample arrays inside the
// struct. Compile-time checks pin the field types, and the first test pins the field order. The
// later tests mostly build a heap record through rf_record or analog_record, fill the raw or I/Q
// samples, set scale, offset or averaging window, call one library function and compare the
// results with an independent calculation. Guard values planted in outputs beforehand show which
// elements a call wrote. RF and analog averaging run through the same table of windows, so a
// change to the window rule has to hold for both record kinds.
constexpr int kN = ORVIK_WF_POINT_NUM_MAX;
using krevtest::kGuard;

// --- layout ----------------------------------------------------------------

#define FIELD_TYPE(rec, f) decltype(rec::f)
// The helpers and expected counts use kN both as the array length and as the limit for pointNum,
// and the window table spells out 65535 and 65536 as literals. Another array size would therefore
// need new table rows, not only a new constant here.
static_assert(kN == 65536, "the records embed arrays of 65536 samples");
// decltype on a member gives its declared type without needing an object, and is_same demands an
// exact match. Dropping a volatile, or changing signedness or width, stops the build here even
// where the ordinary uses of the field would still compile.
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, chId), volatile std::uint32_t>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, valid), volatile std::uint16_t>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, pointNum), std::int32_t>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, demodCoefIdCur), std::int32_t>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, sampleFreq_MHz), double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, sampleDelay_ns), double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, avgStartTime_ns), volatile double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, avgTime_ns), volatile double>::value, "");
// The array extent is part of the type, so this also fails if the member becomes a pointer or gets
// another length.
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, wfRaw), std::int16_t[kN]>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, wfI), std::int16_t[kN]>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, wfQ), std::int16_t[kN]>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, wfAmp), double[kN]>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, wfPha_deg), double[kN]>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, ampScale), volatile double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, phaOffset_deg), volatile double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, avgDataI), volatile double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, avgDataQ), volatile double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, avgDataAmp), volatile double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_RFWaveform, avgDataPha_deg), volatile double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_analogWaveform, chId), volatile std::uint32_t>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_analogWaveform, pointNum), std::int32_t>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_analogWaveform, sampleFreq_MHz), double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_analogWaveform, sampleDelay_ns), double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_analogWaveform, avgStartTime_ns), volatile double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_analogWaveform, avgTime_ns), volatile double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_analogWaveform, wfRaw), std::int16_t[kN]>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_analogWaveform, wfAmp), double[kN]>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_analogWaveform, ampScale), volatile double>::value, "");
static_assert(std::is_same<FIELD_TYPE(ORVIK_struc_analogWaveform, avgData), volatile double>::value, "");
#undef FIELD_TYPE

// Offsets are compared with each other and not with fixed numbers, so padding may differ between
// platforms while a swapped pair of fields still fails.
TEST(WaveformRecords, FieldsInDeclarationOrder)
{
    // The entries must stand in the order the struct is meant to have, because the checks below
    // only look for rising values. A new field belongs at its own place in this list.
    const std::size_t rf[] = {
        offsetof(ORVIK_struc_RFWaveform, chId),           offsetof(ORVIK_struc_RFWaveform, valid),
        offsetof(ORVIK_struc_RFWaveform, pointNum),       offsetof(ORVIK_struc_RFWaveform, demodCoefIdCur),
        offsetof(ORVIK_struc_RFWaveform, sampleFreq_MHz), offsetof(ORVIK_struc_RFWaveform, sampleDelay_ns),
        offsetof(ORVIK_struc_RFWaveform, avgStartTime_ns), offsetof(ORVIK_struc_RFWaveform, avgTime_ns),
        offsetof(ORVIK_struc_RFWaveform, wfRaw),          offsetof(ORVIK_struc_RFWaveform, wfI),
        offsetof(ORVIK_struc_RFWaveform, wfQ),            offsetof(ORVIK_struc_RFWaveform, wfAmp),
        offsetof(ORVIK_struc_RFWaveform, wfPha_deg),      offsetof(ORVIK_struc_RFWaveform, ampScale),
        offsetof(ORVIK_struc_RFWaveform, phaOffset_deg),  offsetof(ORVIK_struc_RFWaveform, avgDataI),
        offsetof(ORVIK_struc_RFWaveform, avgDataQ),       offsetof(ORVIK_struc_RFWaveform, avgDataAmp),
        offsetof(ORVIK_struc_RFWaveform, avgDataPha_deg),
    };
    // is_sorted accepts equal neighbours, so the adjacent_find check that follows is what makes
    // the order strict: two fields at one offset would pass here and fail there.
    EXPECT_TRUE(std::is_sorted(std::begin(rf), std::end(rf)));
    EXPECT_EQ(std::adjacent_find(std::begin(rf), std::end(rf)), std::end(rf));
    const std::size_t an[] = {
        offsetof(ORVIK_struc_analogWaveform, chId),
        offsetof(ORVIK_struc_analogWaveform, pointNum),
        offsetof(ORVIK_struc_analogWaveform, sampleFreq_MHz),
        offsetof(ORVIK_struc_analogWaveform, sampleDelay_ns),
        offsetof(ORVIK_struc_analogWaveform, avgStartTime_ns),
        offsetof(ORVIK_struc_analogWaveform, avgTime_ns),
        offsetof(ORVIK_struc_analogWaveform, wfRaw),
        offsetof(ORVIK_struc_analogWaveform, wfAmp),
        offsetof(ORVIK_struc_analogWaveform, ampScale),
        offsetof(ORVIK_struc_analogWaveform, avgData),
    };
    EXPECT_TRUE(std::is_sorted(std::begin(an), std::end(an)));
    EXPECT_EQ(std::adjacent_find(std::begin(an), std::end(an)), std::end(an));
}

// --- fixtures --------------------------------------------------------------

std::unique_ptr<ORVIK_struc_RFWaveform> rf_record(int pointNum)
{
    // The embedded arrays make a record well over a megabyte (three arrays of 65536 two-byte
    // samples and two of 65536 doubles), so it lives on the heap and not on the test's stack.
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns the record.
    EXPECT_EQ(ORVIK_initRFWaveform(wf.get(), pointNum), 0);
    return wf;
}

// The analog counterpart of rf_record. The caller owns the record, and pointNum is passed on
// unchecked so that tests can ask for counts outside the arrays.
std::unique_ptr<ORVIK_struc_analogWaveform> analog_record(int pointNum)
{
    auto wf = std::make_unique<ORVIK_struc_analogWaveform>();
    EXPECT_EQ(ORVIK_initAnalogWaveform(wf.get(), pointNum), 0);
    return wf;
}

// Fills the whole array of kN samples whatever the record's pointNum is, so the pointer must be to
// a full-size array. The bounds are inclusive and must fit in 16 bits, since the drawn int is
// narrowed on storing. The fixed seed makes a run repeatable.
void fill_random(std::int16_t *a, int lo, int hi, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    for (int i = 0; i < kN; ++i) {
        a[i] = static_cast<std::int16_t>(dist(gen));
    }
}

// A template because both record types carry these four fields under the same names. The frequency
// is in MHz and the times in ns, so with a frequency of 1000 one sample lasts 1 ns and the times
// read directly as sample numbers.
template <typename Rec> void set_window(Rec &wf, double freq, double delay, double start, double time)
{
    wf.sampleFreq_MHz = freq;
    wf.sampleDelay_ns = delay;
    wf.avgStartTime_ns = start;
    wf.avgTime_ns = time;
}

// The mean over [start, start + length) as a direct sum, truncated toward zero.
double window_mean(const std::int16_t *a, long start, long length)
{
    // Covers the empty windows of the table and comes before any access, so a start such as 70000
    // never indexes the array. It also keeps the division below from dividing by zero.
    if (length <= 0) {
        return 0.0;
    }
    // The sum is kept in 64 bits: 65536 samples of -32768 add up to -2^31, the very edge of a
    // 32-bit integer.
    std::int64_t s = 0;
    for (long i = start; i < start + length; ++i) {
        s += a[i];
    }
    // The division is done on integers before the conversion to double, which is what truncates: a
    // sum of -3 over 2 samples gives -1, where a floor would give -2.
    return static_cast<double>(s / length);
}

// Phase in degrees of (I, Q) plus an offset, by atan2, into [-180, 180].
double expected_phase_deg(double I, double Q, double offset)
{
    // remainder picks the nearest whole number of turns, so 395 becomes 35. Halfway cases go to
    // the even count: 540 is 1.5 turns, two turns are taken off and the result is -180, where
    // stepping by one turn ends at 180. Callers therefore compare modulo a turn.
    return std::remainder(std::atan2(Q, I) * 180.0 / M_PI + offset, 360.0);
}

// Checks the range and the angle separately. The difference is reduced by whole turns, so -180 and
// 180 count as the same direction; this matters for samples on the negative real axis, where atan2
// gives +pi for Q = 0 and the library gives -180 degrees.
void expect_same_angle(double got, double expected, const char *what)
{
    EXPECT_GE(got, -180.0) << what;
    EXPECT_LE(got, 180.0) << what;
    EXPECT_NEAR(std::remainder(got - expected, 360.0), 0.0, 1e-12) << what << ": " << got;
}

// --- initialisation --------------------------------------------------------

TEST(WaveformRecords, InitialisationZeroesEverything)
{
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    // make_unique has already zeroed the record, so without this pattern the checks below would
    // pass even if the initialisation wrote nothing.
    std::memset(static_cast<void *>(wf.get()), 0xA5, sizeof *wf);
    ASSERT_EQ(ORVIK_initRFWaveform(wf.get(), -5), 0);
    EXPECT_EQ(wf->chId, 0u);
    EXPECT_EQ(wf->valid, 0u);
    EXPECT_EQ(wf->pointNum, -5) << "stored as given";
    EXPECT_EQ(wf->demodCoefIdCur, 0);
    EXPECT_SAME_BITS(wf->sampleFreq_MHz, 0.0);
    EXPECT_SAME_BITS(wf->sampleDelay_ns, 0.0);
    EXPECT_SAME_BITS(wf->avgStartTime_ns, 0.0);
    EXPECT_SAME_BITS(wf->avgTime_ns, 0.0);
    // The one field that does not start at zero. With a factor of 1 a freshly initialised record
    // gives unscaled amplitudes.
    EXPECT_SAME_BITS(wf->ampScale, 1.0);
    EXPECT_SAME_BITS(wf->phaOffset_deg, 0.0);
    EXPECT_SAME_BITS(wf->avgDataI, 0.0);
    EXPECT_SAME_BITS(wf->avgDataQ, 0.0);
    EXPECT_SAME_BITS(wf->avgDataAmp, 0.0);
    EXPECT_SAME_BITS(wf->avgDataPha_deg, 0.0);
    EXPECT_TRUE(std::all_of(std::begin(wf->wfRaw), std::end(wf->wfRaw), [](std::int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(wf->wfI), std::end(wf->wfI), [](std::int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(wf->wfQ), std::end(wf->wfQ), [](std::int16_t v) { return v == 0; }));
    // -0.0 compares equal to 0, so the sign bit is tested as well to require a positive zero.
    EXPECT_TRUE(std::all_of(std::begin(wf->wfAmp), std::end(wf->wfAmp), [](double v) { return v == 0 && !std::signbit(v); }));
    EXPECT_TRUE(std::all_of(std::begin(wf->wfPha_deg), std::end(wf->wfPha_deg), [](double v) { return v == 0 && !std::signbit(v); }));

    auto an = std::make_unique<ORVIK_struc_analogWaveform>();
    std::memset(static_cast<void *>(an.get()), 0xA5, sizeof *an);
    // A count above the array length is accepted and stored unchanged, like the negative one
    // above. The limiting to 65536 happens when samples are processed, as the count rule tests
    // show.
    ASSERT_EQ(ORVIK_initAnalogWaveform(an.get(), 70000), 0);
    EXPECT_EQ(an->chId, 0u);
    EXPECT_EQ(an->pointNum, 70000);
    EXPECT_SAME_BITS(an->sampleFreq_MHz, 0.0);
    EXPECT_SAME_BITS(an->sampleDelay_ns, 0.0);
    EXPECT_SAME_BITS(an->avgStartTime_ns, 0.0);
    EXPECT_SAME_BITS(an->avgTime_ns, 0.0);
    EXPECT_SAME_BITS(an->ampScale, 1.0);
    EXPECT_SAME_BITS(an->avgData, 0.0);
    EXPECT_TRUE(std::all_of(std::begin(an->wfRaw), std::end(an->wfRaw), [](std::int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(an->wfAmp), std::end(an->wfAmp), [](double v) { return v == 0 && !std::signbit(v); }));
}

TEST(WaveformRecords, NullRecordsAreRefused)
{
    EXPECT_EQ(ORVIK_initRFWaveform(nullptr, 10), -1);
    EXPECT_EQ(ORVIK_initAnalogWaveform(nullptr, 10), -1);
    EXPECT_EQ(ORVIK_RFWaveformIQ2AP(nullptr), -1);
    EXPECT_EQ(ORVIK_RFWaveformAvg(nullptr), -1);
    EXPECT_EQ(ORVIK_analogWaveformScale(nullptr), -1);
    EXPECT_EQ(ORVIK_analogWaveformAvg(nullptr), -1);
    EXPECT_EQ(ORVIK_RFWaveformDemod(nullptr), -1);
}

// --- amplitude and phase ---------------------------------------------------

TEST(RFWaveformIQ2AP, KnownSamples)
{
    auto wf = rf_record(4);
    wf->wfI[0] = -1; // negative real axis: -pi, -180 degrees
    wf->wfQ[0] = 0;
    wf->wfI[1] = 3;
    wf->wfQ[1] = 4;
    wf->wfI[2] = 0;
    wf->wfQ[2] = -7;
    // The scale multiplies the magnitude, so the three samples give 1 * 2 = 2, 5 * 2 = 10 and 7 *
    // 2 = 14. Sample 3 is never set and keeps the (0, 0) of the initialisation.
    wf->ampScale = 2;
    ASSERT_EQ(ORVIK_RFWaveformIQ2AP(wf.get()), 0);
    EXPECT_SAME_BITS(wf->wfPha_deg[0], -180.0);
    EXPECT_SAME_BITS(wf->wfAmp[0], 2.0);
    EXPECT_SAME_BITS(wf->wfAmp[1], 10.0);
    EXPECT_NEAR(wf->wfPha_deg[1], std::atan2(4.0, 3.0) * 180 / M_PI, 1e-13);
    EXPECT_SAME_BITS(wf->wfAmp[2], 14.0);
    EXPECT_NEAR(wf->wfPha_deg[2], -90.0, 1e-13);
    EXPECT_SAME_BITS(wf->wfAmp[3], 0.0);
    EXPECT_SAME_BITS(wf->wfPha_deg[3], 0.0);

    // Offset 350 on 45 degrees: 395 brought into the window.
    wf->ampScale = 1;
    wf->phaOffset_deg = 350;
    wf->wfI[0] = 1;
    wf->wfQ[0] = 1;
    ASSERT_EQ(ORVIK_RFWaveformIQ2AP(wf.get()), 0);
    EXPECT_NEAR(wf->wfPha_deg[0], 35.0, 1e-13);
    EXPECT_SAME_BITS(wf->wfAmp[0], std::sqrt(2.0));
    // (0, 0) has phase 0, so the offset alone, brought into [-180, 180].
    EXPECT_SAME_BITS(wf->wfPha_deg[3], -10.0);
}

TEST(RFWaveformIQ2AP, InitialisedRecordGivesZeros)
{
    auto wf = rf_record(4);
    // Index 4 is the first element beyond pointNum. The guards there show that the loop stops at
    // the count, which zeros could not show in a record that is zero anyway.
    wf->wfAmp[4] = kGuard;
    wf->wfPha_deg[4] = kGuard;
    ASSERT_EQ(ORVIK_RFWaveformIQ2AP(wf.get()), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_SAME_BITS(wf->wfAmp[i], 0.0);
        EXPECT_SAME_BITS(wf->wfPha_deg[i], 0.0);
    }
    EXPECT_EQ(wf->wfAmp[4], kGuard);
    EXPECT_EQ(wf->wfPha_deg[4], kGuard);
}

TEST(RFWaveformIQ2AP, EveryFullScaleSampleAgainstHypotAndAtan2)
{
    auto wf = rf_record(kN);
    fill_random(wf->wfI, -32768, 32767, 1);
    fill_random(wf->wfQ, -32768, 32767, 2);
    // The corner where both parts are most negative is set by hand, since random draws need not
    // hit it. The squares add up to 2^31, one more than a signed 32-bit integer can hold.
    wf->wfI[0] = -32768;
    wf->wfQ[0] = -32768;
    wf->ampScale = 0.125;
    wf->phaOffset_deg = -37.5;
    // Opened after the record exists, so that the allocation made for the record itself stays out
    // of the count.
    krevtest::AllocScope scope;
    ASSERT_EQ(ORVIK_RFWaveformIQ2AP(wf.get()), 0);
    EXPECT_EQ(krevtest::alloc_calls(), 0);
    for (int i = 0; i < kN; ++i) {
        const double I = wf->wfI[i];
        const double Q = wf->wfQ[i];
        ASSERT_REL(wf->wfAmp[i], std::hypot(I, Q) * 0.125, 3e-16) << i;
        ASSERT_GE(wf->wfPha_deg[i], -180.0) << i;
        ASSERT_LE(wf->wfPha_deg[i], 180.0) << i;
        // The difference is taken modulo a turn, because a phase at the edge of the window may
        // come out as -180 on one side and 180 on the other.
        ASSERT_NEAR(std::remainder(wf->wfPha_deg[i] - expected_phase_deg(I, Q, -37.5), 360.0), 0.0,
                    1e-12)
            << i;
    }
}

// The number of converted samples is pointNum limited to 0..65536. A negative count writes nothing
// and still returns 0, and 70000 fills the arrays without running past them.
TEST(RFWaveformIQ2AP, CountRules)
{
    struct Case {
        int pointNum, written;
    } cases[] = {{-5, 0}, {0, 0}, {INT_MIN, 0}, {1, 1}, {10, 10}, {kN, kN}, {70000, kN}, {INT_MAX, kN}};
    for (const Case &c : cases) {
        auto wf = rf_record(c.pointNum);
        std::fill(std::begin(wf->wfI), std::end(wf->wfI), std::int16_t(3));
        // 3 and -4 give an amplitude of exactly 5, which can be counted by plain equality.
        std::fill(std::begin(wf->wfQ), std::end(wf->wfQ), std::int16_t(-4));
        std::fill(std::begin(wf->wfAmp), std::end(wf->wfAmp), kGuard);
        std::fill(std::begin(wf->wfPha_deg), std::end(wf->wfPha_deg), kGuard);
        ASSERT_EQ(ORVIK_RFWaveformIQ2AP(wf.get()), 0) << c.pointNum;
        const auto amp = std::count(std::begin(wf->wfAmp), std::end(wf->wfAmp), 5.0);
        EXPECT_EQ(amp, c.written) << c.pointNum;
        // Together with the total above this fixes the position too: if there are `written` fives
        // in all and the first `written` elements hold that many, none lies further on.
        EXPECT_EQ(std::count(std::begin(wf->wfAmp), std::begin(wf->wfAmp) + c.written, 5.0), c.written);
        EXPECT_EQ(std::count(std::begin(wf->wfPha_deg), std::end(wf->wfPha_deg), kGuard), kN - c.written)
            << c.pointNum;
        // The limit applies to the call only; the stored count stays as the caller gave it.
        EXPECT_EQ(wf->pointNum, c.pointNum);
    }
}

// --- window averages -------------------------------------------------------

struct WindowCase {
    // Start and length in samples come from (start_ns - delay) * freq / 1000 and time_ns * freq /
    // 1000, each truncated. In the first row that is (1200 - 200) * 100 / 1000 = 100 and 500 * 100
    // / 1000 = 50.
    double freq, delay, start_ns, time_ns;
    long start, length; // the window expected, in samples
    const char *what;
};

// A window may end at sample 65535 inclusive. One that runs further gets the length 65535 - start,
// so the last sample is then left out: start 65500 with 100 samples becomes 35, ending at 65534.
// Where that falls to zero or below, as for start 70000, the row expects length 0 and zero means.
const WindowCase kWindows[] = {
    {100, 200, 1200, 500, 100, 50, "100 MHz, 1000 ns after the delay, 500 ns"},
    {1000, 0, 65500, 100, 65500, 35, "runs past the end: cut to end at 65534"},
    {1000, 0, 65486, 50, 65486, 50, "ends exactly at 65535: not cut"},
    {1000, 0, 65535, 1, 65535, 1, "the last sample alone"},
    {1000, 0, 65535, 2, 65535, 0, "from the last sample, cut to nothing"},
    {1000, 0, 0, 65536, 0, 65536, "the whole array"},
    {1000, 0, 0, 65537, 0, 65535, "one past the whole array: cut to 65535"},
    {1000, 0, 70000, 10, 70000, 0, "starts beyond the arrays: cut below zero"},
    {1000, 0, 70000, -5000, 70000, 0, "starts beyond with a negative length: empty"},
    {1000, 0, 10, 0, 10, 0, "length 0"},
    {1000, 0, 10, -3, 10, 0, "negative length"},
    {1000, 200, 199.5, 20, 0, 20, "half a sample early truncates to sample 0"},
    {1000, 0, 5, 49.9, 5, 49, "fractional length truncated"},
    {250, -40, 0, 1000, 10, 250, "negative delay"},
    {1000, 0, 100, 2147483647.5, 100, 65435, "longest length that fits, cut"},
    {1000, 0, 2147483647, 2147483647, 2147483647, 0, "start and length at the 32-bit limit"},
    {0, 5, 10, 100, 0, 0, "after initialisation: sampling frequency 0"},
};

TEST(RFWaveformAvg, WindowStartLengthAndCut)
{
    auto wf = rf_record(10); // pointNum takes no part
    // Random samples stay within 20000 either way, so the extremes planted next to a window stand
    // out from the rest.
    fill_random(wf->wfI, -20000, 20000, 3);
    fill_random(wf->wfQ, -20000, 20000, 4);
    wf->ampScale = 3.0;
    wf->phaOffset_deg = 100.0;
    for (const WindowCase &c : kWindows) {
        // Extremes just outside the window would move its mean.
        if (c.length > 0 && c.start > 0) {
            // One record serves the whole table, so planted extremes stay for later rows. That
            // does no harm, because the expected means are computed from the arrays after
            // planting. The test on length also keeps this index inside the array, since the rows
            // starting beyond it are empty.
            wf->wfI[c.start - 1] = 32767;
        }
        const long end = c.start + c.length;
        // For a window cut at the end, `end` is 65535, so the extreme lands on the very sample the
        // cut leaves out. A window reaching the end of the array has no neighbour, hence the
        // bound.
        if (c.length > 0 && end < kN) {
            wf->wfI[end] = 32767;
            wf->wfQ[end] = -32768;
        }
        set_window(*wf, c.freq, c.delay, c.start_ns, c.time_ns);
        // Without the guards a call that returned 0 but stored nothing could pass on the previous
        // row's averages.
        wf->avgDataI = kGuard;
        wf->avgDataQ = kGuard;
        ASSERT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0) << c.what;
        const double I = window_mean(wf->wfI, c.start, c.length);
        const double Q = window_mean(wf->wfQ, c.start, c.length);
        EXPECT_SAME_BITS(wf->avgDataI, I) << c.what;
        EXPECT_SAME_BITS(wf->avgDataQ, Q) << c.what;
        EXPECT_REL(wf->avgDataAmp, std::hypot(I, Q) * 3.0, 3e-16) << c.what;
        expect_same_angle(wf->avgDataPha_deg, expected_phase_deg(I, Q, 100.0), c.what);
    }
}

TEST(RFWaveformAvg, CutAtTheEndIsDistinguishable)
{
    auto wf = rf_record(kN);
    std::fill(std::begin(wf->wfI), std::end(wf->wfI), std::int16_t(1000));
    std::fill(std::begin(wf->wfQ), std::end(wf->wfQ), std::int16_t(-1000));
    // The last sample differs strongly from the constant fill, so whether it was averaged shows in
    // the result: included, it pulls the mean off 1000 and truncation gives 999; left out, the
    // mean is exactly 1000.
    wf->wfI[kN - 1] = -32768;
    wf->wfQ[kN - 1] = 32767;
    // Ends exactly at 65535: the last sample is in, (65535 * 1000 - 32768) / 65536 = 999.2.
    set_window(*wf, 1000, 0, 0, 65536);
    ASSERT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0);
    EXPECT_EQ(wf->avgDataI, 999.0);
    EXPECT_EQ(wf->avgDataQ, -999.0);
    // Runs one past: cut to 65535 samples, the last one out.
    set_window(*wf, 1000, 0, 0, 65537);
    ASSERT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0);
    EXPECT_EQ(wf->avgDataI, 1000.0);
    EXPECT_EQ(wf->avgDataQ, -1000.0);
    // From 65500 with 100: cut to 35 samples, 65500..65534, the last one out.
    set_window(*wf, 1000, 0, 65500, 100);
    ASSERT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0);
    EXPECT_EQ(wf->avgDataI, 1000.0);
    // 36 samples from 65500 end exactly at 65535: not cut, (35000 - 32768) / 36 = 62.
    set_window(*wf, 1000, 0, 65500, 36);
    ASSERT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0);
    EXPECT_EQ(wf->avgDataI, 62.0);
    // -2233 / 36 is about -62.03 and truncates to -62.
    EXPECT_EQ(wf->avgDataQ, static_cast<double>((-35000 + 32767) / 36));
}

TEST(RFWaveformAvg, MeansAreTruncatedTowardZero)
{
    auto wf = rf_record(2);
    set_window(*wf, 1000, 0, 0, 2);
    wf->wfI[0] = 1;
    wf->wfI[1] = 2;
    wf->wfQ[0] = -1;
    wf->wfQ[1] = -2;
    wf->ampScale = 10;
    // The means 1.5 and -1.5 become 1 and -1 first, so the amplitude is sqrt(2) * 10, about 14.1,
    // and not the 21.2 that the untruncated means would give.
    ASSERT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0);
    EXPECT_SAME_BITS(wf->avgDataI, 1.0);
    EXPECT_SAME_BITS(wf->avgDataQ, -1.0);
    EXPECT_SAME_BITS(wf->avgDataAmp, std::sqrt(2.0) * 10);
    EXPECT_NEAR(wf->avgDataPha_deg, -45.0, 1e-13);
    // Only the amplitude is scaled.
    wf->wfI[1] = 4; // mean 2.5
    ASSERT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0);
    EXPECT_SAME_BITS(wf->avgDataI, 2.0);
}

TEST(RFWaveformAvg, EmptyWindowGivesZerosAndTheOffsetInTheWindow)
{
    struct Case {
        double offset, phase;
    } cases[] = {{0, 0}, {200, -160}, {-200, 160}, {540, 180}, {-540, -180}, {35.5, 35.5}};
    for (const Case &c : cases) {
        auto wf = rf_record(100);
        // Non-zero samples make sure the zeros below come from the window being empty and not from
        // the data.
        std::fill(std::begin(wf->wfI), std::end(wf->wfI), std::int16_t(77));
        // (0, 0) has phase 0, so the result is the offset moved by whole turns until it lies in
        // [-180, 180]: 200 - 360 = -160. Both ends belong to the window, so 540 stops at 180 and
        // -540 at -180.
        wf->phaOffset_deg = c.offset;
        ASSERT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0); // settings 0 after initialisation
        EXPECT_SAME_BITS(wf->avgDataI, 0.0);
        EXPECT_SAME_BITS(wf->avgDataQ, 0.0);
        EXPECT_SAME_BITS(wf->avgDataAmp, 0.0);
        EXPECT_SAME_BITS(wf->avgDataPha_deg, c.phase) << c.offset;
    }
}

// The refused windows of both record kinds (settings that are not finite,
// a start before sample 0, a start or length beyond 32 bits) are one table,
// in test_bad_input.cpp (BadInputWaveform.RefusedWindowsLeaveTheResults),
// which checks that a refusal leaves the whole record as it was.

// --- analog records --------------------------------------------------------

TEST(AnalogWaveform, ScaleCountRules)
{
    struct Case {
        int pointNum, written;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {1000, 1000}, {kN, kN}, {70000, kN}, {INT_MAX, kN}};
    for (const Case &c : cases) {
        auto wf = analog_record(c.pointNum);
        fill_random(wf->wfRaw, -32768, 32767, 6);
        std::fill(std::begin(wf->wfAmp), std::end(wf->wfAmp), kGuard);
        // A power of two keeps each product exact, so bits can be compared. The negative sign also
        // covers zero samples: 0 * -0.5 is -0.0, and the stored value must carry that sign.
        wf->ampScale = -0.5;
        ASSERT_EQ(ORVIK_analogWaveformScale(wf.get()), 0) << c.pointNum;
        for (int i = 0; i < kN; ++i) {
            if (i < c.written) {
                ASSERT_PRED_FORMAT2(krevtest::same_bits, wf->wfAmp[i], wf->wfRaw[i] * -0.5) << i;
            } else {
                ASSERT_EQ(wf->wfAmp[i], kGuard) << c.pointNum << " at " << i;
            }
        }
    }
}

TEST(AnalogWaveform, WindowAverageIsTheTruncatedMeanScaled)
{
    // Created with a count of 0 to show that averaging goes by the window settings alone; the same
    // rows as for the RF record still give their means.
    auto wf = analog_record(0);
    fill_random(wf->wfRaw, -20000, 20000, 7);
    wf->ampScale = 0.01;
    for (const WindowCase &c : kWindows) {
        set_window(*wf, c.freq, c.delay, c.start_ns, c.time_ns);
        wf->avgData = kGuard;
        ASSERT_EQ(ORVIK_analogWaveformAvg(wf.get()), 0) << c.what;
        // The integer mean is truncated first and scaled afterwards, so avgData itself may have a
        // fraction.
        EXPECT_SAME_BITS(wf->avgData, 0.01 * window_mean(wf->wfRaw, c.start, c.length)) << c.what;
    }
    // 1, 2 average to 1 before scaling: 2.5, not 3.75.
    wf->wfRaw[0] = 1;
    wf->wfRaw[1] = 2;
    wf->ampScale = 2.5;
    set_window(*wf, 1000, 0, 0, 2);
    ASSERT_EQ(ORVIK_analogWaveformAvg(wf.get()), 0);
    EXPECT_SAME_BITS(wf->avgData, 2.5);
}

TEST(AnalogWaveform, InitialisedRecordAveragesToZero)
{
    // The sampling frequency is still 0, which makes start and length 0. The fives must therefore
    // not show up, and the guard proves that the zero was actually stored.
    auto wf = analog_record(10);
    std::fill(std::begin(wf->wfRaw), std::end(wf->wfRaw), std::int16_t(5));
    wf->avgData = kGuard;
    ASSERT_EQ(ORVIK_analogWaveformAvg(wf.get()), 0);
    EXPECT_SAME_BITS(wf->avgData, 0.0);
}

TEST(WaveformRecords, TheRoadAllocatesNothing)
{
    auto wf = rf_record(kN);
    fill_random(wf->wfRaw, -30000, 30000, 8);
    // At 100 MHz this is a real window, 100 samples from sample 10, so the averaging has samples
    // to go through while allocations are counted.
    set_window(*wf, 100, 0, 100, 1000);
    auto an = analog_record(kN);
    set_window(*an, 100, 0, 100, 1000);
    // Records and samples are prepared above this point. Anything that allocates between here and
    // the final checks would count against the functions under test.
    krevtest::AllocScope scope;
    EXPECT_EQ(ORVIK_RFWaveformDemod(wf.get()), 0);
    EXPECT_EQ(ORVIK_RFWaveformIQ2AP(wf.get()), 0);
    EXPECT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0);
    EXPECT_EQ(ORVIK_analogWaveformScale(an.get()), 0);
    EXPECT_EQ(ORVIK_analogWaveformAvg(an.get()), 0);
    EXPECT_EQ(krevtest::alloc_calls(), 0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

} // namespace
