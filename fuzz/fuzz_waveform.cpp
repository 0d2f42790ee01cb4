// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_waveform.cpp - the waveform records and their road (demodulation,
 * amplitude and phase, window averages, analog scaling), the two
 * demodulators on arrays of any length, and the angle functions, with any
 * settings a caller may store: NaN, infinities, windows before, across and
 * beyond the arrays, counts and coefficient indices of any int.
 */
#include "fuzz_support.h"

#include "Orvik_signalProcess.h"
#include "reference.h"

#include <memory>

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;
using kfuzz::same_value;

namespace {

// Highest sample count that the loops here touch in a record. Larger counts are still stored in
// pointNum to test the callee, but the harness clamps its own copy to kMax before indexing.
constexpr int kMax = ORVIK_WF_POINT_NUM_MAX;

// Both records are allocated in LLVMFuzzerInitialize and reused for every input, so rf_road and
// analog each start with the init call before they set or check a field.
ORVIK_struc_RFWaveform *g_rf;
ORVIK_struc_analogWaveform *g_an;

// The result may be negative, zero or above kMax, so a caller must clamp it before using it as a
// loop bound.
int point_num(Input &in)
{
    // Whole records now and then; mostly short ones, which run faster.
    switch (in.pick(16)) {
    case 0: return in.any_int();
    case 1: return in.pick(2) ? kMax : kMax + 1;
    case 2: return in.range(kMax - 20, kMax);
    default: return in.range(1, 3000);
    }
}

/** A window setting: ordinary times, edges of the arrays, or anything. */
double setting(Input &in)
{
    switch (in.pick(4)) {
    case 0: return in.real();
    case 1: return static_cast<double>(in.range(-100, 70000));
    default: return in.moderate();
    }
}

void fill_raw(Input &in, int16_t *raw, int count)
{
    // n may be 0; the copy loop below then writes zeros instead of evaluating i % 0.
    const int n = in.range(0, 256);
    for (int i = 0; i < n; ++i) raw[i] = in.sample();
    // Up to the samples in use (and a little beyond), a periodic copy, so
    // that long records carry signal cheaply; the rest stays zero.
    const int end = count < 0 ? n : count >= kMax - 64 ? kMax : std::max(n, count + 64);
    // With n = 200 and count = 1000, end is 1064 and raw[1063] repeats raw[63]. Counts near or
    // above kMax are caught before count + 64 is formed, so INT_MAX cannot overflow the sum.
    for (int i = n; i < end; ++i) raw[i] = n > 0 ? raw[i % n] : 0;
}

// Initialises the shared record, overwrites its settings, then runs up to four calls in an order
// the input picks. Averaging may therefore come before demodulation, and each step works on what
// the former ones left.
void rf_road(Input &in)
{
    ORVIK_struc_RFWaveform &wf = *g_rf;
    const int init = in.pick(4) == 0 ? in.any_int() : point_num(in);
    KF_CHECK(ORVIK_initRFWaveform(&wf, init) == 0 && wf.pointNum == init && wf.ampScale == 1.0);
    KF_CHECK(ORVIK_initRFWaveform(nullptr, init) == -1);
    // The count in use need not be the one given to the init, so the later calls cannot rely on a
    // range seen there.
    wf.pointNum = point_num(in);
    fill_raw(in, wf.wfRaw, wf.pointNum);
    wf.demodCoefIdCur = in.pick(4) == 0 ? in.any_int() : in.range(0, 30);
    wf.sampleFreq_MHz = in.pick(3) == 0 ? setting(in) : 100.0;
    wf.sampleDelay_ns = in.pick(3) == 0 ? setting(in) : 0.0;
    wf.avgStartTime_ns = setting(in);
    wf.avgTime_ns = setting(in);
    wf.ampScale = in.pick(3) == 0 ? in.real() : 1.0;
    // A huge offset costs the angle reduction microseconds per sample: now and then.
    wf.phaOffset_deg = in.pick(8) == 0 ? in.real() : in.moderate();
    const int count = wf.pointNum > kMax ? kMax : wf.pointNum;
    // Guards after the samples in use: nothing from count on is touched.
    const int guardEnd = count < 0 ? 0 : std::min(kMax, count + 64);
    for (int i = std::max(count, 0); i < guardEnd; ++i) {
        wf.wfI[i] = wf.wfQ[i] = 0x5A5A;
        wf.wfAmp[i] = wf.wfPha_deg[i] = -12345.678;
    }
    for (int step = 0; step < 4 && !in.empty(); ++step) {
        switch (in.pick(3)) {
        case 0: {
            const int st = ORVIK_RFWaveformDemod(in.pick(10) == 0 ? nullptr : &wf);
            KF_CHECK(st == 0 || st == -1);
            break;
        }
        case 1: {
            const int st = ORVIK_RFWaveformIQ2AP(in.pick(10) == 0 ? nullptr : &wf);
            KF_CHECK(st == 0 || st == -1);
            // Runs whatever the status was, so phases left by a refused call must be in range too.
            // It has to stop at count, because the guard value -12345.678 lies outside 180
            // degrees.
            for (int i = 0; i < count; ++i) KF_CHECK(std::isnan(wf.wfPha_deg[i]) || std::fabs(wf.wfPha_deg[i]) <= 180.0);
            break;
        }
        default: {
            // Saved before the call to prove that a refusal leaves all four averages alone. They
            // are compared by bits because a NaN is unequal to itself.
            const double before[4] = {wf.avgDataI, wf.avgDataQ, wf.avgDataAmp, wf.avgDataPha_deg};
            const bool null = in.pick(10) == 0;
            const int st = ORVIK_RFWaveformAvg(null ? nullptr : &wf);
            KF_CHECK(st == 0 || st == -1);
            if (st == -1) {
                KF_CHECK(same_bits(before[0], wf.avgDataI) && same_bits(before[1], wf.avgDataQ));
                KF_CHECK(same_bits(before[2], wf.avgDataAmp) && same_bits(before[3], wf.avgDataPha_deg));
            } else {
                KF_CHECK(!null && wf.avgDataI == std::trunc(wf.avgDataI) && wf.avgDataQ == std::trunc(wf.avgDataQ));
                KF_CHECK(std::fabs(wf.avgDataI) <= 32768.0 && std::fabs(wf.avgDataQ) <= 32768.0);
                KF_CHECK(std::isnan(wf.avgDataPha_deg) || std::fabs(wf.avgDataPha_deg) <= 180.0);
            }
            break;
        }
        }
    }
    for (int i = std::max(count, 0); i < guardEnd; ++i) {
        KF_CHECK(wf.wfI[i] == 0x5A5A && wf.wfQ[i] == 0x5A5A);
        KF_CHECK(same_bits(wf.wfAmp[i], -12345.678) && same_bits(wf.wfPha_deg[i], -12345.678));
    }
}

// Same scheme as rf_road, but in fixed order, scaling and then averaging, with the count kept as
// the init stored it.
void analog(Input &in)
{
    ORVIK_struc_analogWaveform &wf = *g_an;
    const int init = point_num(in);
    KF_CHECK(ORVIK_initAnalogWaveform(&wf, init) == 0 && wf.pointNum == init && wf.ampScale == 1.0);
    KF_CHECK(ORVIK_initAnalogWaveform(nullptr, init) == -1);
    fill_raw(in, wf.wfRaw, wf.pointNum);
    wf.sampleFreq_MHz = in.pick(3) == 0 ? setting(in) : 250.0;
    wf.sampleDelay_ns = in.pick(3) == 0 ? setting(in) : 0.0;
    wf.avgStartTime_ns = setting(in);
    wf.avgTime_ns = setting(in);
    wf.ampScale = in.real();
    const int count = wf.pointNum > kMax ? kMax : wf.pointNum;
    const int guardEnd = count < 0 ? 0 : std::min(kMax, count + 64);
    for (int i = std::max(count, 0); i < guardEnd; ++i) wf.wfAmp[i] = -12345.678;
    KF_CHECK(ORVIK_analogWaveformScale(in.pick(10) == 0 ? nullptr : &wf) <= 0);
    for (int i = std::max(count, 0); i < guardEnd; ++i) KF_CHECK(same_bits(wf.wfAmp[i], -12345.678));
    const double before = wf.avgData;
    const int st = ORVIK_analogWaveformAvg(in.pick(10) == 0 ? nullptr : &wf);
    KF_CHECK(st == 0 || st == -1);
    if (st == -1) KF_CHECK(same_bits(before, wf.avgData));
}

void demod_arrays(Input &in)
{
    const int n = in.pick(8) == 0 ? in.bad_count() : in.range(1, 2000);
    // At least one element is allocated, so the arrays exist even when n is zero or negative.
    const size_t len = n > 0 ? static_cast<size_t>(n) : 1;
    Array<int16_t> raw(len), I(len), Q(len), I2(len), Q2(len);
    in.fill(raw);
    // The pattern shows any write made by a refused call.
    for (size_t i = 0; i < len; ++i) I[i] = Q[i] = I2[i] = Q2[i] = 0x5A5A;
    const int16_t *rp = maybe_null(in, raw.get());
    int16_t *ip = maybe_null(in, I.get()), *qp = maybe_null(in, Q.get());
    if (in.flag()) {
        const int id = in.pick(3) == 0 ? in.any_int() : in.range(0, 40);
        const int st = ORVIK_rfDemod(rp, n, id, ip, qp);
        // A negative index is refused, so id % 14 below is never negative; for example, 30 becomes
        // 2.
        const bool refused = !rp || !ip || !qp || n <= 0 || id < 0;
        KF_CHECK(st == (refused ? -1 : 0));
        if (refused) {
            for (size_t i = 0; i < len; ++i) KF_CHECK(I[i] == 0x5A5A && Q[i] == 0x5A5A);
            return;
        }
        // The coefficient index repeats every 14 samples.
        KF_CHECK(ORVIK_rfDemod(raw.get(), n, id % 14, I2.get(), Q2.get()) == 0);
        KF_CHECK(I.same_as(I2.snapshot()) && Q.same_as(Q2.snapshot()));
    } else {
        const int st = ORVIK_rfDemod_IQ(rp, n, ip, qp);
        // The smallest accepted count is 4; 3 is refused.
        const bool refused = !rp || !ip || !qp || n <= 3;
        KF_CHECK(st == (refused ? -1 : 0));
        if (refused) {
            for (size_t i = 0; i < len; ++i) KF_CHECK(I[i] == 0x5A5A && Q[i] == 0x5A5A);
            return;
        }
        Array<int16_t> wantI(len), wantQ(len);
        krevref::demod_iq(raw.get(), n, wantI.get(), wantQ.get());
        KF_CHECK(I.same_as(wantI.snapshot()) && Q.same_as(wantQ.snapshot()));
    }
}

void angles(Input &in)
{
    const double p = in.real();
    double hi = 180.0, lo = -180.0;
    if (in.pick(4) == 0) {
        hi = in.real();
        lo = in.real();
    }
    const double r = ORVIK_normPha_deg(p, hi, lo);
    // Tests the limits themselves, so drawn limits that happen to equal the defaults get the
    // strict checks too.
    if (hi == 180.0 && lo == -180.0) {
        KF_CHECK(std::isnan(r) == (std::isnan(p) || std::isinf(p)));
        if (!std::isnan(r)) KF_CHECK(r >= -180.0 && r <= 180.0);
        // Below 1e5 degrees the reference has at most about 278 turns to handle; a NaN fails the
        // comparison and skips it.
        if (std::fabs(p) < 1e5) KF_CHECK(same_value(r, krevref::norm_phase_by_turns(p, hi, lo)));
    } else if (std::isfinite(p) && std::isfinite(hi) && std::isfinite(lo) && hi - lo >= 720.0 &&
               std::fabs(p) < 1e5 && std::fabs(hi) < 1e5 && std::fabs(lo) < 1e5) {
        // Other limits are compared only when at least two turns apart: 400 and -320 qualify,
        // while 90 and -90 merely exercise the call.
        KF_CHECK(same_value(r, krevref::norm_phase_by_turns(p, hi, lo)));
    }
    const double v = ORVIK_vectorPha_rad_norm(in.real(), in.real());
    KF_CHECK(std::isnan(v) || (v >= -3.141592653589793 && v <= 3.141592653589793));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The records are as large as a caller's (1.4 MB and 650 kB): made once.
    g_rf = new ORVIK_struc_RFWaveform;
    g_an = new ORVIK_struc_analogWaveform;
    return 0;
}

// Each step draws one of five choices, two of which go to angles; all steps consume the same
// Input, so a step's data depends on what the earlier ones read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    return kfuzz::run_steps(in, 3, [&] {
        switch (in.pick(5)) {
        case 0: rf_road(in); break;
        case 1: analog(in); break;
        case 2: demod_arrays(in); break;
        default: angles(in); break;
        }
    });
}
