// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_krev_checks.cpp - the verdicts (KREV_checks): the conditioning of the
 * circle and cosine fits on points near circles, on lines and of any value,
 * the robust circle fit with its kept points against
 * Orvik_common_fit_circle_opt bit for bit, and the averaging window of a
 * record for any settings and array length against the direct rule.
 */
#include "fuzz_support.h"

#include "KREV_checks.h"
#include "Orvik_required_interface.h"
#include "Orvik_signalProcess.h"

#include <cstring>

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;

namespace {

constexpr int kMaxPoints = 200;
// Preset value of the conditioning output, used to tell an untouched result from a written one.
constexpr double kGuard = -12345.678;

// Allocated once before the first input and shared by all of them. window assigns the four fields
// its rule reads before each call, so earlier inputs do not affect the expected result.
ORVIK_struc_RFWaveform *g_rf;

// Array length for a count: a refused count still gets one element, so the pointer is valid.
size_t len(int n) { return n > 0 ? static_cast<size_t>(n) : 1; }

/** Points near a circle, near a line, on one point, or any values. */
void points(Input &in, Array<double> &x, Array<double> &y)
{
    const int shape = in.pick(4);
    const double cx = in.moderate(), cy = in.moderate();
    const double r = in.pick(4) == 0 ? in.real() : in.moderate();
    // Angle or line parameter between neighbouring points. It is small, so shape 0 can give a
    // short arc, which is hard to fit.
    const double arc = in.moderate() * 1e-3;
    const double noise = in.pick(2) == 0 ? 0.0 : in.moderate() * 1e-9;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = arc * static_cast<double>(i);
        switch (shape) {
        case 0:
            x[i] = cx + r * std::cos(t) + noise * in.moderate();
            y[i] = cy + r * std::sin(t) + noise * in.moderate();
            break;
        case 1:
            // A straight line whose slope is r, with noise in y only.
            x[i] = cx + t;
            y[i] = cy + r * t + noise * in.moderate();
            break;
        case 2:
            x[i] = cx;
            y[i] = cy;
            break;
        default:
            x[i] = in.pick(6) == 0 ? in.real() : in.moderate();
            y[i] = in.pick(6) == 0 ? in.real() : in.moderate();
            break;
        }
    }
}

bool finite_all(const Array<double> &a, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(a[static_cast<size_t>(i)])) return false;
    }
    return true;
}

// Builds the expected status in the order in which refusals take precedence: null pointers, then
// count and model, then values that are not finite.
void conditioning(Input &in)
{
    const int n = in.pick(6) == 0 ? in.bad_count() : in.range(1, kMaxPoints);
    Array<double> x(len(n)), y(len(n));
    points(in, x, y);
    const int model = in.pick(8) == 0 ? in.any_int() : in.pick(2);
    const auto xs = x.snapshot(), ys = y.snapshot();
    double r = kGuard;
    const double *px = maybe_null(in, x.get());
    const double *py = maybe_null(in, y.get());
    double *pr = maybe_null(in, &r);
    const int st = KREV_fit_conditioning(px, py, n, model, pr);
    KF_CHECK(x.same_as(xs) && y.same_as(ys));
    int expected = 0;
    // y matters only to model 0, so model 1 accepts a null y and ignores non-finite values in it.
    if (px == nullptr || pr == nullptr || (model == 0 && py == nullptr)) {
        expected = 1;
    } else if (n < 3 || (model != 0 && model != 1)) {
        expected = 2;
    } else if (!finite_all(x, n) || (model == 0 && !finite_all(y, n))) {
        expected = 3;
    } else if (model == 1) {
        for (int i = 0; i < n; ++i) {
            // A finite angle can still fail, because the product with pi is formed before the
            // division: x = 1e308 overflows although the final quotient would fit.
            if (!std::isfinite(x[static_cast<size_t>(i)] * 3.141592653589793 / 180.0)) expected = 3;
        }
    }
    KF_CHECK(st == expected);
    // Statuses 1 and 2 leave the output alone, status 3 sets it to zero, and success gives a ratio
    // from 0 to 1.
    if (st == 1 || st == 2) {
        KF_CHECK(same_bits(r, kGuard));
    } else if (st == 3) {
        KF_CHECK(same_bits(r, 0.0));
    } else {
        KF_CHECK(r >= 0.0 && r <= 1.0);
    }
}

// Runs both robust fits on the same data and demands equal status and identical result bytes,
// whether they succeed or fail.
void circle_opt(Input &in)
{
    const int n = in.pick(8) == 0 ? in.bad_count() : in.range(1, kMaxPoints);
    Array<double> x(len(n)), y(len(n));
    points(in, x, y);
    const double tx = in.real(), ty = in.real(), ta = in.real();
    const int maxIt = in.pick(3) == 0 ? in.any_int() : in.range(0, 12);
    const auto xs = x.snapshot(), ys = y.snapshot();
    // Both results start alike, so the byte comparison also holds when a failed fit writes
    // nothing.
    double ra[3] = {-1.5, -2.5, -3.5};
    double rb[3] = {-1.5, -2.5, -3.5};
    Array<unsigned char> kept(len(n));
    // The fill value 9 is neither of the two legal flags, so an entry that was not written fails
    // the check on a success.
    std::memset(kept.get(), 9, kept.size());
    int keptNum = -7;
    unsigned char *pk = maybe_null(in, kept.get());
    int *pn = maybe_null(in, &keptNum);
    const int sa = Orvik_common_fit_circle_opt(x.get(), y.get(), n, ra, tx, ty, ta, maxIt);
    KF_CHECK(x.same_as(xs) && y.same_as(ys));
    const int sb = KREV_fit_circle_opt_kept(x.get(), y.get(), n, rb, tx, ty, ta, maxIt, pk, pn);
    KF_CHECK(x.same_as(xs) && y.same_as(ys));
    KF_CHECK(sa == sb);
    KF_CHECK(std::memcmp(ra, rb, sizeof ra) == 0);
    if (sb != 0) {
        KF_CHECK(keptNum == -7);
        for (size_t i = 0; i < kept.size(); ++i) KF_CHECK(kept[i] == 9);
        return;
    }
    if (pk != nullptr) {
        int count = 0;
        for (int i = 0; i < n; ++i) {
            KF_CHECK(kept[static_cast<size_t>(i)] <= 1);
            count += kept[static_cast<size_t>(i)];
        }
        if (pn != nullptr) KF_CHECK(keptNum == count);
    } else if (pn != nullptr) {
        // Without the flag array there is nothing to count, so only the range of the number can be
        // checked.
        KF_CHECK(keptNum >= 0 && keptNum <= n);
    }
}

double setting(Input &in)
{
    return in.pick(3) == 0 ? in.real() : in.moderate() * 100.0;
}

void window(Input &in)
{
    ORVIK_struc_RFWaveform &wf = *g_rf;
    wf.sampleFreq_MHz = in.pick(3) == 0 ? setting(in) : 250.0;
    wf.sampleDelay_ns = in.pick(3) == 0 ? setting(in) : 0.0;
    wf.avgStartTime_ns = setting(in);
    wf.avgTime_ns = setting(in);
    const int pointNum = in.pick(3) == 0 ? in.any_int() : in.range(1, 70000);
    int start = -99, length = -98;
    const bool null = in.pick(10) == 0;
    int *ps = maybe_null(in, &start);
    int *pl = maybe_null(in, &length);
    const int st = KREV_RFWaveformWindow(null ? nullptr : &wf, pointNum, ps, pl);
    // The rule, written out.
    const double f = wf.sampleFreq_MHz, d = wf.sampleDelay_ns, s = wf.avgStartTime_ns,
                 t = wf.avgTime_ns;
    bool refused = null || ps == nullptr || pl == nullptr || pointNum < 1 || !std::isfinite(f) ||
                   !std::isfinite(d) || !std::isfinite(s) || !std::isfinite(t);
    long long a = 0, l = 0;
    if (!refused) {
        const double sa = (s - d) * f / 1000.0, la = f * t / 1000.0;
        // Truncation drops the fraction, so anything strictly between these limits fits an int:
        // -2147483648.5 becomes -2147483648. The negated form also refuses NaN, for which each
        // comparison is false.
        refused = !(sa > -2147483649.0 && sa < 2147483648.0 && la > -2147483649.0 &&
                    la < 2147483648.0);
        if (!refused) {
            a = static_cast<long long>(sa);
            l = static_cast<long long>(la);
            // The sign is tested after truncation, so a start of -0.5 becomes 0 and is accepted.
            refused = a < 0;
            // A window past the end is cut to stop one point short of it: with a = 250, l = 1000
            // and 1000 points, l becomes 1000 - 1 - 250 = 749. A start beyond the end makes l
            // negative, which the next line turns into an empty window.
            if (a + l > pointNum) l = pointNum - 1 - a;
            if (l < 0) l = 0;
        }
    }
    KF_CHECK(st == (refused ? -1 : 0));
    if (refused) {
        // A refused call must leave both outputs at their presets, including when only one pointer
        // was null.
        KF_CHECK(start == -99 && length == -98);
        return;
    }
    KF_CHECK(start == a && length == l);
    KF_CHECK(length == 0 || static_cast<long long>(start) + length <= pointNum);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_rf = new ORVIK_struc_RFWaveform();
    return 0;
}

// Every step is one of the three checks on newly drawn data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    return kfuzz::run_steps(in, 4, [&] {
        switch (in.pick(3)) {
        case 0: conditioning(in); break;
        case 1: circle_opt(in); break;
        default: window(in); break;
        }
    });
}
