// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_krev_signal.cpp - the full-precision estimators (KREV_signalProcess):
 * near-IQ demodulation and the sine fit with any IF pair, start index, count
 * and null pointer a caller may pass, on any samples (NaN and infinities for
 * the fit), and the full-precision window average of a record with any
 * window settings and coefficient index.
 */
#include "fuzz_support.h"

#include "KREV_signalProcess.h"
#include "Orvik_signalProcess.h"

#include <algorithm>
#include <memory>
#include <numeric>

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;

namespace {

constexpr int kMax = ORVIK_WF_POINT_NUM_MAX;
constexpr long double kTwoPiL = 6.283185307179586476925286766559005768L;
// Outputs are preset to this value and later compared bit for bit, so any write by a call that
// should have refused shows up.
constexpr double kGuard = -12345.678;

ORVIK_struc_RFWaveform *g_rf;
ORVIK_struc_RFWaveform *g_copy;

// A refused count still gets one element, so the pointer is real and the count alone causes the
// refusal: -5 and 0 both give 1.
size_t len(int n) { return n > 0 ? static_cast<size_t>(n) : 1; }

/** An IF pair: mostly valid ones, now and then any ints. */
void pair(Input &in, int &cycles, int &period)
{
    // Each row is coprime with twice the cycles below the period. The last one is the tightest an
    // int period allows: 2 x 1073741823 = 2147483646, one below 2147483647.
    static const int kValid[][2] = {{3, 14}, {1, 4}, {2, 7}, {7, 33}, {1, 3}, {5, 12},
                                    {100, 257}, {1, 1000}, {1, 2147483647}, {1073741823, 2147483647}};
    switch (in.pick(4)) {
    case 0:
        cycles = in.any_int();
        period = in.any_int();
        break;
    case 1:
        cycles = in.range(-3, 40);
        period = in.range(-3, 80);
        break;
    default: {
        // The bound must equal the number of rows in kValid: a larger one would index past the
        // table, a smaller one would leave rows unused.
        const int k = in.pick(10);
        cycles = kValid[k][0];
        period = kValid[k][1];
        break;
    }
    }
}

// The sign tests come first so that std::gcd never sees INT_MIN, and 2LL keeps the doubling from
// overflowing an int. 1/2 fails because 2 < 2 is false, 2/14 because the gcd is 2.
bool valid_pair(int cycles, int period)
{
    return cycles > 0 && period > 0 && 2LL * cycles < period && std::gcd(cycles, period) == 1;
}

/** Reference phase of sample m, reduced in integers. */
long double phase(int cycles, int period, long long start, long long m)
{
    // The second modulo lifts a negative remainder into 0 .. period-1: with period 14, start -100
    // and m 0, -100 % 14 is -2, which becomes 12.
    const long long k = ((start + m) % period + period) % period;
    // Both factors are below 2^31, so the product fits a long long. For 3/14 and k = 12, 36 % 14 =
    // 8, which is 8/14 of a turn.
    return kTwoPiL * static_cast<long double>((static_cast<long long>(cycles) * k) % period) / period;
}

void demod(Input &in)
{
    const int n = in.pick(8) == 0 ? in.bad_count() : in.range(1, 3000);
    int cycles, period;
    pair(in, cycles, period);
    const int start = in.pick(3) == 0 ? in.any_int() : in.range(0, 100);
    Array<int16_t> raw(len(n));
    Array<double> I(len(n)), Q(len(n));
    in.fill(raw);
    for (size_t i = 0; i < I.size(); ++i) I[i] = Q[i] = kGuard;
    const int16_t *rp = maybe_null(in, raw.get());
    double *ip = maybe_null(in, I.get()), *qp = maybe_null(in, Q.get());
    const int st = KREV_demodNearIQ(rp, n, cycles, period, start, ip, qp);
    // These are the conditions under which the call must return -1 and leave both output arrays
    // untouched. A negative start is refused here, whereas fit() expects one to be accepted.
    const bool refused = !rp || !ip || !qp || n <= 0 || !valid_pair(cycles, period) || start < 0;
    KF_CHECK(st == (refused ? -1 : 0));
    if (refused) {
        for (size_t i = 0; i < I.size(); ++i) KF_CHECK(same_bits(I[i], kGuard) && same_bits(Q[i], kGuard));
        return;
    }
    // A few outputs against the direct sum over their windows.
    for (int t = 0; t < 6; ++t) {
        const int i = t == 0 ? n - 1 : in.range(0, n - 1);
        long double sI = 0, sQ = 0;
        // The window is the period samples ending at i, cut off at sample 0: with period 14, i =
        // 20 starts at 7, and i = 5 sums just six samples.
        const long long from = std::max<long long>(0, static_cast<long long>(i) - period + 1);
        for (long long m = from; m <= i; ++m) {
            const long double th = phase(cycles, period, start, m);
            sI += raw[static_cast<size_t>(m)] * std::cos(th);
            sQ += raw[static_cast<size_t>(m)] * std::sin(th);
        }
        // The divisor stays the full period even where the window was cut short, so the first
        // outputs are those of a window padded with zeros.
        sI = 2 * sI / period;
        sQ = 2 * sQ / period;
        KF_CHECK(std::fabs(I[static_cast<size_t>(i)] - sI) <= 1e-8);
        KF_CHECK(std::fabs(Q[static_cast<size_t>(i)] - sQ) <= 1e-8);
    }
    // At 3/14, truncated, the specified demodulator's outputs (but within
    // rounding of a whole count).
    if (cycles == 3 && period == 14) {
        Array<int16_t> oI(len(n)), oQ(len(n));
        KF_CHECK(ORVIK_rfDemod(raw.get(), n, start, oI.get(), oQ.get()) == 0);
        for (int i = 0; i < n; ++i) {
            for (const auto &[v, o] : {std::pair{I[static_cast<size_t>(i)], oI[static_cast<size_t>(i)]},
                                       std::pair{Q[static_cast<size_t>(i)], oQ[static_cast<size_t>(i)]}}) {
                // Close to a whole number the last rounding decides the truncated value, 4.9999999
                // giving 4 and 5.0 giving 5, so such outputs are left out.
                if (std::fabs(v - std::nearbyint(v)) > 1e-6) {
                    const double t = std::trunc(v);
                    // A value outside the int16 range is expected as INT16_MIN, so 33000.4 gives
                    // -32768. The range test must come before the cast, which is undefined for
                    // such a value.
                    KF_CHECK((t < -32768.0 || t > 32767.0) ? o == INT16_MIN : o == static_cast<int16_t>(t));
                }
            }
        }
    }
}

void fit(Input &in)
{
    const int n = in.pick(8) == 0 ? in.range(INT_MIN, 2) : in.range(3, 3000);
    int cycles, period;
    pair(in, cycles, period);
    const int start = in.pick(3) == 0 ? in.any_int() : in.range(-100, 100);
    const bool shorts = in.flag();
    Array<double> y(len(n));
    Array<int16_t> s(len(n));
    if (shorts) {
        in.fill(s);
        for (size_t i = 0; i < y.size(); ++i) y[i] = s[i];
    } else {
        in.fill_mixed(y);
    }
    double out[4] = {kGuard, kGuard, kGuard, kGuard};
    double *op[4];
    for (int j = 0; j < 4; ++j) op[j] = in.pick(5) == 0 ? nullptr : &out[j];
    const bool nullData = in.pick(10) == 0;
    const int st = shorts ? KREV_fitSine_short(nullData ? nullptr : s.get(), n, cycles, period, start,
                                               op[0], op[1], op[2], op[3])
                          : KREV_fitSine(nullData ? nullptr : y.get(), n, cycles, period, start,
                                         op[0], op[1], op[2], op[3]);
    const bool refused = nullData || n < 3 || !valid_pair(cycles, period);
    if (refused) {
        KF_CHECK(st == -1);
    } else {
        // Accepted arguments may still end in status 3, and then the outputs must be as untouched
        // as after a refusal.
        KF_CHECK(st == 0 || st == 3);
    }
    for (int j = 0; j < 4; ++j) {
        if (st != 0 || op[j] == nullptr) KF_CHECK(same_bits(out[j], kGuard));
    }
    if (st != 0) {
        return;
    }
    if (shorts) {
        // The same values as doubles: the same bits.
        double d[4];
        // All four outputs are requested here, so the comparison also shows that null pointers in
        // the first call did not change the other results.
        KF_CHECK(KREV_fitSine(y.get(), n, cycles, period, start, &d[0], &d[1], &d[2], &d[3]) == 0);
        for (int j = 0; j < 4; ++j) {
            if (op[j] != nullptr) KF_CHECK(same_bits(out[j], d[j]));
        }
    }
    // Finite data of a size whose squares stay finite: finite results.
    bool tame = true;
    long double mean = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        // A NaN fails the comparison and clears the flag as an infinity does. At 1e100, 3000
        // squares add up to 3e203, well within a double.
        tame = tame && std::fabs(y[i]) <= 1e100;
        mean += y[i];
    }
    if (!tame) {
        return;
    }
    for (int j = 0; j < 4; ++j) {
        if (op[j] != nullptr) KF_CHECK(std::isfinite(out[j]));
    }
    // The fit with an offset is never worse than the offset alone.
    if (op[3] != nullptr) {
        mean /= n;
        long double ss = 0;
        for (size_t i = 0; i < y.size(); ++i) ss += (y[i] - mean) * (y[i] - mean);
        const double rmsMean = static_cast<double>(std::sqrt(ss / n));
        // For 1, 2, 3 the mean is 2 and the bound is sqrt(2/3), about 0.816. The absolute margin
        // serves constant data, where a relative one would allow nothing.
        KF_CHECK(out[3] >= 0.0 && out[3] <= rmsMean * (1.0 + 1e-9) + 1e-9);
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

/** The window the record's averages form, or false when it is refused. */
bool window(const ORVIK_struc_RFWaveform &wf, long long &start, long long &length)
{
    const double f = wf.sampleFreq_MHz, d = wf.sampleDelay_ns, s = wf.avgStartTime_ns, t = wf.avgTime_ns;
    if (!std::isfinite(f) || !std::isfinite(d) || !std::isfinite(s) || !std::isfinite(t)) return false;
    const double a = (s - d) * f / 1000.0, l = f * t / 1000.0;
    // The open bounds accept what truncates into an int, such as 2147483647.9. The test is written
    // negated so that a NaN, from an overflowed difference times zero, is refused too.
    if (!(a > -2147483649.0 && a < 2147483648.0 && l > -2147483649.0 && l < 2147483648.0)) return false;
    // Truncation goes toward zero, so a start of -0.5 becomes 0 and is accepted, while -1.0 is
    // refused below.
    start = static_cast<long long>(a);
    length = static_cast<long long>(l);
    if (start < 0) return false;
    // A window running past the record is cut to kMax - 1 - start samples, so from kMax - 100 a
    // length of 200 becomes 99. The result can be zero or negative, which the caller has to test.
    if (start + length > kMax) length = kMax - 1 - start;
    return true;
}

void average(Input &in)
{
    ORVIK_struc_RFWaveform &wf = *g_rf;
    const int fill = in.range(0, 512);
    for (int i = 0; i < fill; ++i) wf.wfRaw[i] = in.sample();
    // A periodic copy over the whole record, so that every window has signal.
    for (int i = fill; i < kMax; ++i) wf.wfRaw[i] = fill > 0 ? wf.wfRaw[i % fill] : 0;
    wf.pointNum = in.any_int();
    wf.demodCoefIdCur = in.pick(4) == 0 ? in.any_int() : in.range(0, 30);
    wf.sampleFreq_MHz = in.pick(3) == 0 ? setting(in) : 1000.0;
    wf.sampleDelay_ns = in.pick(3) == 0 ? setting(in) : 0.0;
    wf.avgStartTime_ns = setting(in);
    wf.avgTime_ns = setting(in);
    wf.ampScale = in.pick(3) == 0 ? in.real() : 1.0;
    wf.phaOffset_deg = in.pick(8) == 0 ? in.real() : in.moderate();
    std::memcpy(static_cast<void *>(g_copy), static_cast<const void *>(&wf), sizeof wf);
    double out[4] = {kGuard, kGuard, kGuard, kGuard};
    double *op[4];
    for (int j = 0; j < 4; ++j) op[j] = in.pick(5) == 0 ? nullptr : &out[j];
    const bool null = in.pick(10) == 0;
    const int st = KREV_RFWaveformAvgFull(null ? nullptr : &wf, op[0], op[1], op[2], op[3]);
    long long start = 0, length = 0;
    const bool refused = null || !window(wf, start, length) || length <= 0 || wf.demodCoefIdCur < 0;
    KF_CHECK(st == (refused ? -1 : 0));
    KF_CHECK(std::memcmp(static_cast<const void *>(g_copy), static_cast<const void *>(&wf), sizeof wf) == 0);
    for (int j = 0; j < 4; ++j) {
        if (refused || op[j] == nullptr) KF_CHECK(same_bits(out[j], kGuard));
    }
    if (refused) {
        return;
    }
    // Each output averages sums of up to 14 samples scaled by 2/14, so its size is at most 2 x
    // 32768 = 65536.
    if (op[0] != nullptr) KF_CHECK(std::fabs(out[0]) <= 65536.0);
    if (op[1] != nullptr) KF_CHECK(std::fabs(out[1]) <= 65536.0);
    if (op[3] != nullptr) KF_CHECK(std::isnan(out[3]) || std::fabs(out[3]) <= 180.0);
    // Short windows against the mean of the outputs summed directly.
    if (length <= 300 && op[0] != nullptr && op[1] != nullptr) {
        const int id = wf.demodCoefIdCur % 14;
        long double sI = 0, sQ = 0;
        for (long long n = start; n < start + length; ++n) {
            for (long long m = std::max<long long>(0, n - 13); m <= n; ++m) {
                const long double ph = static_cast<double>((id + m) % 14) * 1.3463968515384828;
                sI += 2 * static_cast<long double>(wf.wfRaw[m]) * std::cos(ph) / 14;
                sQ += 2 * static_cast<long double>(wf.wfRaw[m]) * std::sin(ph) / 14;
            }
        }
        KF_CHECK(std::fabs(out[0] - sI / length) <= 1e-8);
        KF_CHECK(std::fabs(out[1] - sQ / length) <= 1e-8);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The record is as large as a caller's (1.4 MB): made once, with a copy
    // that shows the call only reads it.
    g_rf = new ORVIK_struc_RFWaveform();
    g_copy = new ORVIK_struc_RFWaveform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    // The choice of test and its values are drawn from the same input in turn, so changing the
    // order or number of draws gives stored inputs another meaning.
    return kfuzz::run_steps(in, 3, [&] {
        switch (in.pick(3)) {
        case 0: demod(in); break;
        case 1: fit(in); break;
        default: average(in); break;
        }
    });
}
