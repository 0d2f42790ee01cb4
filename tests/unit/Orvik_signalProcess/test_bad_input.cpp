// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the waveform records and the demodulators (Orvik_signalProcess):
 * null records and arrays, counts of every sign and size, coefficient indexes
 * off the table, window settings that are not finite, before sample 0 or
 * beyond 32 bits, non-finite scales and offsets, and angles and limits of
 * every kind for the phase functions.
 */
#include "Orvik_signalProcess.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <cfloat>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kInf;
using krevtest::kNaN;
using krevtest::kNonPositiveCounts;

constexpr int kLength = 65536;
constexpr double kPi = 3.141592653589793;

// The records are large: on the heap, zeroed, then initialised.
std::unique_ptr<ORVIK_struc_RFWaveform> rf_record(int pointNum)
{
    std::unique_ptr<ORVIK_struc_RFWaveform> wf(new ORVIK_struc_RFWaveform());
    EXPECT_EQ(ORVIK_initRFWaveform(wf.get(), pointNum), 0);
    for (int i = 0; i < kLength; ++i) {
        wf->wfRaw[i] = static_cast<int16_t>(1000 * ((i % 7) - 3));
        wf->wfI[i] = static_cast<int16_t>(3 + i % 5);
        wf->wfQ[i] = static_cast<int16_t>(4 - i % 3);
        wf->wfAmp[i] = krevtest::kGuard;
        wf->wfPha_deg[i] = krevtest::kGuard;
    }
    wf->sampleFreq_MHz = 100.0;
    wf->sampleDelay_ns = 200.0;
    wf->avgStartTime_ns = 1200.0;
    wf->avgTime_ns = 500.0;
    wf->avgDataI = -1.0;
    wf->avgDataQ = -2.0;
    wf->avgDataAmp = -3.0;
    wf->avgDataPha_deg = -4.0;
    return wf;
}

std::unique_ptr<ORVIK_struc_analogWaveform> analog_record(int pointNum)
{
    std::unique_ptr<ORVIK_struc_analogWaveform> wf(new ORVIK_struc_analogWaveform());
    EXPECT_EQ(ORVIK_initAnalogWaveform(wf.get(), pointNum), 0);
    for (int i = 0; i < kLength; ++i) {
        wf->wfRaw[i] = static_cast<int16_t>(i % 11 - 5);
        wf->wfAmp[i] = krevtest::kGuard;
    }
    wf->sampleFreq_MHz = 100.0;
    wf->sampleDelay_ns = 200.0;
    wf->avgStartTime_ns = 1200.0;
    wf->avgTime_ns = 500.0;
    wf->avgData = -1.0;
    return wf;
}

template <class Record> bool same_record(const Record &a, const Record &b)
{
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

TEST(BadInputWaveform, NullRecords)
{
    EXPECT_EQ(ORVIK_initRFWaveform(nullptr, 4), -1);
    EXPECT_EQ(ORVIK_initAnalogWaveform(nullptr, 4), -1);
    EXPECT_EQ(ORVIK_RFWaveformIQ2AP(nullptr), -1);
    EXPECT_EQ(ORVIK_RFWaveformAvg(nullptr), -1);
    EXPECT_EQ(ORVIK_analogWaveformScale(nullptr), -1);
    EXPECT_EQ(ORVIK_analogWaveformAvg(nullptr), -1);
    EXPECT_EQ(ORVIK_RFWaveformDemod(nullptr), -1);
}

TEST(BadInputWaveform, CountsOfEverySign)
{
    for (int n : {INT_MIN, -1, 0}) {
        SCOPED_TRACE(n);
        auto rf = rf_record(n);
        EXPECT_EQ(rf->pointNum, n) << "stored as given";
        auto before = std::make_unique<ORVIK_struc_RFWaveform>(*rf);
        EXPECT_EQ(ORVIK_RFWaveformIQ2AP(rf.get()), 0);
        EXPECT_EQ(ORVIK_RFWaveformDemod(rf.get()), -1);
        EXPECT_TRUE(same_record(*rf, *before)) << "nothing written";
        auto an = analog_record(n);
        auto anBefore = std::make_unique<ORVIK_struc_analogWaveform>(*an);
        EXPECT_EQ(ORVIK_analogWaveformScale(an.get()), 0);
        EXPECT_TRUE(same_record(*an, *anBefore));
    }
    // Above the arrays' length: the 65536 samples of the arrays, nothing else.
    for (int n : {kLength + 1, INT_MAX}) {
        SCOPED_TRACE(n);
        auto rf = rf_record(n);
        auto before = std::make_unique<ORVIK_struc_RFWaveform>(*rf);
        EXPECT_EQ(ORVIK_RFWaveformIQ2AP(rf.get()), 0);
        EXPECT_EQ(rf->wfAmp[kLength - 1], 5.0 * 1.0) << "(3 + 65535 % 5, 4 - 65535 % 3) = (3, 4)";
        EXPECT_EQ(ORVIK_RFWaveformDemod(rf.get()), 0);
        EXPECT_EQ(rf->pointNum, n);
        const std::size_t tail = offsetof(ORVIK_struc_RFWaveform, ampScale);
        EXPECT_EQ(std::memcmp(reinterpret_cast<const unsigned char *>(rf.get()) + tail,
                              reinterpret_cast<const unsigned char *>(before.get()) + tail,
                              sizeof *rf - tail),
                  0)
            << "the fields after the arrays are not touched";
        auto an = analog_record(n);
        EXPECT_EQ(ORVIK_analogWaveformScale(an.get()), 0);
        EXPECT_EQ(an->wfAmp[kLength - 1], static_cast<double>(65535 % 11 - 5));
        EXPECT_EQ(an->ampScale, 1.0);
        EXPECT_EQ(an->avgData, -1.0);
    }
}

using krevtest::WindowCase;

TEST(BadInputWaveform, RefusedWindowsLeaveTheResults)
{
    std::vector<WindowCase> cases = krevtest::nonfinite_window_cases();
    // A start one whole sample or more before sample 0.
    cases.push_back({"start -1 sample", 100.0, 200.0, 190.0, 500.0});
    cases.push_back({"start far before", 100.0, 1e12, 0.0, 500.0});
    cases.push_back({"negative frequency", -100.0, 200.0, 1200.0, 500.0});
    // A start or length that no 32-bit integer holds, and finite settings
    // whose products overflow.
    cases.push_back({"start 2^31", 1000.0, 0.0, 2147483648.0, 10.0});
    cases.push_back({"length 2^31", 1000.0, 0.0, 0.0, 2147483648.0});
    cases.push_back({"length -2^31 - 1", 1000.0, 0.0, 0.0, -2147483649.0});
    cases.push_back({"start overflows", 1e300, -1e300, 1e300, 500.0});
    cases.push_back({"length overflows", 1e300, 0.0, 0.0, 1e300});
    // At another sampling frequency and delay.
    const WindowCase more[] = {
        {"start one whole sample before sample 0", 1000, 200, 199, 20},
        {"start far before sample 0", 100, 0, -1e9, 10},
        {"NaN sampling frequency", kNaN, 0, 0, 10},
        {"infinite sampling frequency", kInf, 0, 0, 10},
        {"NaN delay", 1000, kNaN, 0, 10},
        {"infinite delay", 1000, -kInf, 0, 10},
        {"NaN start", 1000, 0, kNaN, 10},
        {"infinite start", 1000, 0, kInf, 10},
        {"NaN length", 1000, 0, 0, kNaN},
        {"infinite length", 1000, 0, 0, -kInf},
        {"start beyond 32 bits", 1000, 0, 2147483648.0, 10},
        {"start far beyond 32 bits", 1000, 0, 1e300, 10},
        {"length beyond 32 bits", 1000, 0, 0, 2147483648.0},
        {"negative length beyond 32 bits", 1000, 0, 0, -2147483649.0},
        {"start overflows to infinity", 1e300, 0, 1e300, 10},
        {"start difference overflows, times 0: NaN", 0, -1e308, 1e308, 10},
    };
    cases.insert(cases.end(), std::begin(more), std::end(more));
    for (const WindowCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto rf = rf_record(100);
        krevtest::set_window(*rf, c);
        auto before = std::make_unique<ORVIK_struc_RFWaveform>(*rf);
        EXPECT_EQ(ORVIK_RFWaveformAvg(rf.get()), -1);
        EXPECT_TRUE(same_record(*rf, *before));
        auto an = analog_record(100);
        krevtest::set_window(*an, c);
        auto anBefore = std::make_unique<ORVIK_struc_analogWaveform>(*an);
        EXPECT_EQ(ORVIK_analogWaveformAvg(an.get()), -1);
        EXPECT_TRUE(same_record(*an, *anBefore));
    }
}

TEST(BadInputWaveform, EmptyAndCutWindowsReadNothingOutsideTheArrays)
{
    // Windows that are accepted but hold no sample: averages 0, the phase the
    // offset brought into the window.
    const WindowCase cases[] = {
        {"length 0", 100.0, 200.0, 1200.0, 0.0},
        {"negative length", 100.0, 200.0, 1200.0, -500.0},
        {"length -2^31", 1000.0, 0.0, 0.0, -2147483648.0},
        {"start at the last sample, cut", 1000.0, 0.0, 65535.0, 10.0},
        {"start past the arrays", 1000.0, 0.0, 65536.0, 10.0},
        {"start 2^31 - 1", 1000.0, 0.0, 2147483647.0, 10.0},
        {"start 2^31 - 1, length 2^31 - 1", 1000.0, 0.0, 2147483647.0, 2147483647.0},
        {"zero frequency", 0.0, 200.0, 1200.0, 500.0},
    };
    for (const WindowCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto rf = rf_record(100);
        krevtest::set_window(*rf, c);
        rf->phaOffset_deg = 350.0;
        EXPECT_EQ(ORVIK_RFWaveformAvg(rf.get()), 0);
        EXPECT_SAME_BITS(rf->avgDataI, 0.0);
        EXPECT_SAME_BITS(rf->avgDataQ, 0.0);
        EXPECT_SAME_BITS(rf->avgDataAmp, 0.0);
        EXPECT_EQ(rf->avgDataPha_deg, -10.0);
        auto an = analog_record(100);
        krevtest::set_window(*an, c);
        EXPECT_EQ(ORVIK_analogWaveformAvg(an.get()), 0);
        EXPECT_SAME_BITS(an->avgData, 0.0);
    }
    // A start half a sample before sample 0 truncates to 0: accepted.
    auto rf = rf_record(100);
    rf->avgStartTime_ns = 195.0;
    EXPECT_EQ(ORVIK_RFWaveformAvg(rf.get()), 0);
}

TEST(BadInputWaveform, NonFiniteScaleAndOffset)
{
    for (double v : krevtest::kNonFinite) {
        SCOPED_TRACE(v);
        auto rf = rf_record(4);
        rf->wfI[0] = 3;
        rf->wfQ[0] = 4;
        rf->ampScale = v;
        rf->phaOffset_deg = 0.0;
        EXPECT_EQ(ORVIK_RFWaveformIQ2AP(rf.get()), 0);
        EXPECT_SAME_VALUE(rf->wfAmp[0], 5.0 * v);
        EXPECT_EQ(rf->wfAmp[4], krevtest::kGuard) << "only the samples in use";
        rf->ampScale = 1.0;
        rf->phaOffset_deg = v;
        EXPECT_EQ(ORVIK_RFWaveformIQ2AP(rf.get()), 0);
        EXPECT_TRUE(std::isnan(rf->wfPha_deg[0])) << "no turn brings it into the window";
        EXPECT_EQ(rf->wfAmp[0], 5.0);

        rf->ampScale = v;
        EXPECT_EQ(ORVIK_RFWaveformAvg(rf.get()), 0);
        EXPECT_TRUE(std::isnan(rf->avgDataPha_deg));
        EXPECT_FALSE(std::isfinite(rf->avgDataAmp) && rf->avgDataAmp != 0.0);

        auto an = analog_record(4);
        an->ampScale = v;
        EXPECT_EQ(ORVIK_analogWaveformScale(an.get()), 0);
        EXPECT_SAME_VALUE(an->wfAmp[1], v * -4.0);
        EXPECT_EQ(an->wfAmp[4], krevtest::kGuard);
        EXPECT_EQ(ORVIK_analogWaveformAvg(an.get()), 0);
    }
}

// The refusals of the two demodulators on arrays are one table each, in
// test_waveform_demod.cpp (RfDemod.RefusesAndWritesNothing,
// RfDemodIQ.RefusesAndWritesNothing); here the record form, whose refusal
// leaves the whole record as it was.
TEST(BadInputWaveform, RecordDemodulationRefusalsLeaveTheRecord)
{
    // The record form: a count or an index the demodulator refuses.
    for (int n : kNonPositiveCounts) {
        auto rf = rf_record(n);
        auto before = std::make_unique<ORVIK_struc_RFWaveform>(*rf);
        EXPECT_EQ(ORVIK_RFWaveformDemod(rf.get()), -1);
        EXPECT_TRUE(same_record(*rf, *before));
    }
    for (int id : {-1, INT_MIN}) {
        auto rf = rf_record(100);
        rf->demodCoefIdCur = id;
        auto before = std::make_unique<ORVIK_struc_RFWaveform>(*rf);
        EXPECT_EQ(ORVIK_RFWaveformDemod(rf.get()), -1);
        EXPECT_TRUE(same_record(*rf, *before));
    }
}

TEST(BadInputWaveform, CoefficientIndexesBeyondTheTableAndFullScaleSamples)
{
    // Indexes above 13 are reduced modulo 14; every output stays a 16-bit
    // value by the conversion rule, whatever the samples.
    std::vector<int16_t> raw(200);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = (i / 3) % 2 == 0 ? INT16_MIN : INT16_MAX;
    }
    for (int id : {14, 27, 1000003, INT_MAX}) {
        SCOPED_TRACE(id);
        Guarded<int16_t> I(200);
        Guarded<int16_t> Q(200);
        Guarded<int16_t> I0(200);
        Guarded<int16_t> Q0(200);
        ASSERT_EQ(ORVIK_rfDemod(raw.data(), 200, id, I.data(), Q.data()), 0);
        ASSERT_EQ(ORVIK_rfDemod(raw.data(), 200, id % 14, I0.data(), Q0.data()), 0);
        EXPECT_TRUE(I.guards_intact());
        EXPECT_TRUE(Q.guards_intact());
        for (std::size_t i = 0; i < 200; ++i) {
            EXPECT_EQ(I[i], I0[i]) << i;
            EXPECT_EQ(Q[i], Q0[i]) << i;
        }
        auto rf = rf_record(200);
        std::memcpy(rf->wfRaw, raw.data(), raw.size() * sizeof(int16_t));
        rf->demodCoefIdCur = id;
        ASSERT_EQ(ORVIK_RFWaveformDemod(rf.get()), 0);
        EXPECT_EQ(rf->wfI[199], I0[199]);
        EXPECT_EQ(rf->wfI[200], 3 + 200 % 5) << "elements beyond the count are not touched";
    }
    // IQ sampling of full-scale differences: the halves fit 16 bits.
    Guarded<int16_t> I(8);
    Guarded<int16_t> Q(8);
    const int16_t full[8] = {INT16_MAX, INT16_MIN, INT16_MIN, INT16_MAX,
                             INT16_MAX, INT16_MIN, INT16_MIN, INT16_MAX};
    ASSERT_EQ(ORVIK_rfDemod_IQ(full, 8, I.data(), Q.data()), 0);
    EXPECT_EQ(I[0], 32767) << "(32767 - -32768) / 2";
    EXPECT_EQ(Q[0], -32767) << "(-32768 - 32767) / 2";
    EXPECT_TRUE(I.guards_intact());
    Guarded<int16_t> I4(4);
    Guarded<int16_t> Q4(4);
    ASSERT_EQ(ORVIK_rfDemod_IQ(full, 4, I4.data(), Q4.data()), 0);
    EXPECT_EQ(I4[3], I4[0]) << "the copied tail of the shortest input";
    EXPECT_TRUE(I4.guards_intact());
    EXPECT_TRUE(Q4.guards_intact());
}

TEST(BadInputWaveform, PhaseFunctionsOfEveryKindOfInput)
{
    // vectorPha: NaN for a NaN input and for two infinities; in [-pi, pi] otherwise.
    for (double I : {kNaN, kInf, -kInf, 0.0, -0.0, 1.0, -1.0}) {
        for (double Q : {kNaN, kInf, -kInf, 0.0, 1.0, -1.0}) {
            const double p = ORVIK_vectorPha_rad_norm(I, Q);
            const bool nan = std::isnan(I) || std::isnan(Q) || (std::isinf(I) && std::isinf(Q));
            EXPECT_EQ(std::isnan(p), nan) << I << ", " << Q;
            if (!nan) {
                EXPECT_LE(std::fabs(p), kPi) << I << ", " << Q;
            }
        }
    }
    // normPha: bounded for every input; NaN where no whole number of turns
    // brings the angle into the window, the value as it is where it lies in it.
    struct Case {
        double pha, hi, lo;
        bool nan;
    } cases[] = {
        {kNaN, 180.0, -180.0, true},   {kInf, 180.0, -180.0, true},
        {-kInf, 180.0, -180.0, true},  {0.0, -180.0, 180.0, true},   // hi below lo
        {190.0, 10.0, 5.0, true},      // a window narrower than a turn between two turns
        {7.0, 10.0, 5.0, false},       // in the narrow window
        {1e300, 180.0, -180.0, false}, {-1e300, 180.0, -180.0, false},
        {1e300, kInf, -kInf, false},   // in the window already
        {1e300, -kInf, -kInf, true},   {-1e300, kInf, kInf, true},
        {1e300, kNaN, -180.0, false},  // a NaN limit takes no part
        {500.0, 180.0, kNaN, false},   {200.0, kNaN, kNaN, false},
        {1e19, 180.0, -180.0, false},  {0x1p62, 180.0, -180.0, false},
        {DBL_MAX, 180.0, -180.0, false}, {-DBL_MAX, 180.0, -180.0, false},
    };
    for (const Case &c : cases) {
        const double r = ORVIK_normPha_deg(c.pha, c.hi, c.lo);
        EXPECT_EQ(std::isnan(r), c.nan) << c.pha << " in [" << c.lo << ", " << c.hi << "]: " << r;
        if (!c.nan && std::isfinite(c.hi) && std::isfinite(c.lo)) {
            EXPECT_TRUE(r <= c.hi && r >= c.lo) << c.pha << ": " << r;
        }
    }
}

} // namespace
