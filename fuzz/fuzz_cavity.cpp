// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_cavity.cpp - the cavity diagnostics (decay fit, detuning over a pulse,
 * Lorentz-force detuning constant, forward/reflected calibration) and the IQ
 * modulator correction update.
 */
#include "fuzz_support.h"

#include "KREV_calib.h"
#include "KREV_cavity.h"

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;

namespace {

// Runs one of five drivers per input, each making a single call on synthetic or arbitrary signals
// and checking the status and outputs rather than the accuracy of the fit. The four cavity drivers
// expect 1 for a null required pointer, then 2 for a bad count or setting, and otherwise 0 or 3,
// since valid arguments may still carry data that cannot be fitted. Their outputs are preset to
// -7, so a failed call can be shown to have written nothing. The update driver works on a whole
// record instead and knows only 0 and -1.
constexpr int kMaxPoints = 300;

// A count that is not positive still gets one element, so the pointer passed is a real one and the
// refusal must come from the count.
size_t len(int n) { return n > 0 ? static_cast<size_t>(n) : 1; }

// Four is the smallest count the drivers using this accept, so 1 to 3 probe just below that limit.
int count(Input &in)
{
    return in.pick(8) == 0 ? (in.flag() ? in.bad_count() : in.range(1, 3)) : in.range(4, kMaxPoints);
}

double setting(Input &in)
{
    // The powers of two run from 1 down to about 9.3e-10 and pass the checks for a positive finite
    // step; the arbitrary values are there to reach the refusals.
    return in.pick(4) == 0 ? in.real() : std::ldexp(1.0, -in.range(0, 30));
}

/** A decaying, filling or arbitrary complex record. */
void record(Input &in, Array<double> &I, Array<double> &Q)
{
    const size_t n = I.size();
    if (in.pick(3) == 0) {
        in.fill_mixed(I);
        in.fill_mixed(Q);
        return;
    }
    const double A = in.moderate(), u = in.moderate() * 1e-6, v = in.moderate() * 1e-6;
    // The noise factor runs from 0.5 down to 2^-60. The latter is below the resolution of a double
    // near 1, so such records are practically exact exponentials.
    const double noise = std::ldexp(1.0, -in.range(1, 60));
    for (size_t k = 0; k < n; ++k) {
        const double e = A * std::exp(-u * static_cast<double>(k));
        I[k] = e * std::cos(v * static_cast<double>(k)) + noise * in.moderate();
        Q[k] = e * std::sin(v * static_cast<double>(k)) + noise * in.moderate();
    }
}

void decay(Input &in)
{
    const int n = count(in);
    Array<double> I(len(n)), Q(len(n)), out(6);
    record(in, I, Q);
    const double dt = setting(in);
    for (size_t i = 0; i < 6; ++i) out[i] = -7.0;
    const auto before = out.snapshot();
    const double *pI = maybe_null(in, I.get());
    const double *pQ = maybe_null(in, Q.get());
    double *o[6];
    for (int i = 0; i < 6; ++i) o[i] = maybe_null(in, &out[static_cast<size_t>(i)]);
    const int st = KREV_cavity_decay_fit(pI, pQ, n, dt, o[0], o[1], o[2], o[3], o[4], o[5]);
    // Only the first four outputs are required; null for either of the last two must not cause a
    // refusal.
    if (!pI || !pQ || !o[0] || !o[1] || !o[2] || !o[3]) {
        // A null pointer decides the status even if the count or the step is bad as well.
        KF_CHECK(st == 1);
    } else if (n < 4 || !(dt > 0.0) || !std::isfinite(dt)) {
        // Written as !(dt > 0.0) so that NaN is refused too; dt <= 0.0 would be false for it.
        KF_CHECK(st == 2);
    } else {
        KF_CHECK(st == 0 || st == 3);
    }
    if (st == 0) {
        for (int i = 0; i < 4; ++i) KF_CHECK(std::isfinite(out[static_cast<size_t>(i)]));
        // The angle range is half open: 180 is allowed and -180 is not.
        KF_CHECK(out[2] > 0.0 && out[3] > -180.0 && out[3] <= 180.0);
        for (int i = 4; i < 6; ++i) {
            if (o[i] == nullptr) KF_CHECK(same_bits(out[static_cast<size_t>(i)], -7.0));
        }
    } else {
        KF_CHECK(out.same_as(before));
    }
}

void detuning(Input &in)
{
    const int n = count(in);
    Array<double> vI(len(n)), vQ(len(n)), fI(len(n)), fQ(len(n)), hb(len(n)), df(len(n));
    record(in, vI, vQ);
    record(in, fI, fQ);
    const double dt = setting(in);
    // Mostly an odd window from 3 to 13; the arbitrary values reach the even, too small and too
    // large cases.
    const int W = in.pick(6) == 0 ? in.any_int() : 2 * in.range(1, 6) + 1;
    const double half = in.flag() ? 0.0 : (in.flag() ? in.real() : in.moderate());
    for (size_t i = 0; i < hb.size(); ++i) hb[i] = df[i] = -7.0;
    const auto before = df.snapshot();
    const double *p[4] = {maybe_null(in, vI.get()), maybe_null(in, vQ.get()), maybe_null(in, fI.get()),
                          maybe_null(in, fQ.get())};
    double *ph = in.flag() ? hb.get() : nullptr;
    double *pd = maybe_null(in, df.get());
    const int st = KREV_cavity_detuning(p[0], p[1], p[2], p[3], n, dt, W, half, ph, pd);
    if (!p[0] || !p[1] || !p[2] || !p[3] || !pd) {
        KF_CHECK(st == 1);
    } else if (n < 4 || !(dt > 0.0) || !std::isfinite(dt) || W < 3 || W % 2 == 0 || W > n ||
               !(half >= 0.0) || !std::isfinite(half)) {
        KF_CHECK(st == 2);
    } else {
        KF_CHECK(st == 0 || st == 3);
    }
    if (st == 0) {
        // A centred window does not fit at the ends, so h samples on each side must be NaN: with W
        // = 5 and n = 10 these are samples 0, 1, 8 and 9. Samples in between may be NaN as well,
        // but then in both outputs together.
        const int h = (W - 1) / 2;
        for (int k = 0; k < n; ++k) {
            const size_t i = static_cast<size_t>(k);
            if (k < h || k >= n - h) KF_CHECK(std::isnan(df[i]));
            if (ph != nullptr) KF_CHECK(std::isnan(hb[i]) == std::isnan(df[i]));
        }
    } else {
        KF_CHECK(df.same_as(before));
    }
    // hb must keep its preset both when the call fails and when it was never handed over.
    if (st != 0 || ph == nullptr) {
        for (size_t i = 0; i < hb.size(); ++i) KF_CHECK(same_bits(hb[i], -7.0));
    }
}

void lfd(Input &in)
{
    // Makes its own choice of count because this fit accepts a single point, where the others need
    // four.
    const int n = in.pick(8) == 0 ? in.bad_count() : in.range(1, kMaxPoints);
    Array<double> amp(len(n)), df(len(n)), out(2);
    in.fill_mixed(amp);
    in.fill_mixed(df);
    out[0] = out[1] = -7.0;
    const auto before = out.snapshot();
    const double *pa = maybe_null(in, amp.get());
    const double *pd = maybe_null(in, df.get());
    double *pk = maybe_null(in, &out[0]);
    double *p0 = maybe_null(in, &out[1]);
    const int st = KREV_cavity_lfd_fit(pa, pd, n, pk, p0);
    if (!pa || !pd || !pk || !p0) {
        KF_CHECK(st == 1);
    } else if (n < 1) {
        KF_CHECK(st == 2);
    } else {
        KF_CHECK(st == 0 || st == 3);
    }
    if (st == 0) {
        KF_CHECK(std::isfinite(out[0]) && std::isfinite(out[1]));
    } else {
        KF_CHECK(out.same_as(before));
    }
}

void calib(Input &in)
{
    const int n = count(in);
    Array<double> a[6] = {Array<double>(len(n)), Array<double>(len(n)), Array<double>(len(n)),
                          Array<double>(len(n)), Array<double>(len(n)), Array<double>(len(n))};
    // Fills three I/Q pairs, each with its own amplitude, rates and noise.
    for (int i = 0; i < 6; i += 2) record(in, a[i], a[i + 1]);
    Array<double> out(8);
    for (size_t i = 0; i < 8; ++i) out[i] = -7.0;
    const auto before = out.snapshot();
    const double dt = setting(in);
    const int W = in.pick(6) == 0 ? in.any_int() : 2 * in.range(1, 6) + 1;
    const double half = in.flag() ? in.real() : std::fabs(in.moderate());
    const double det = in.flag() ? in.real() : in.moderate();
    const double *p[6];
    for (int i = 0; i < 6; ++i) p[i] = maybe_null(in, a[i].get());
    double *po = maybe_null(in, out.get());
    const int st = KREV_cavity_calib_fwd_refl(p[0], p[1], p[2], p[3], p[4], p[5], n, dt, W, half,
                                              det, po);
    if (!p[0] || !p[1] || !p[2] || !p[3] || !p[4] || !p[5] || !po) {
        // The window must fit into n - 2 samples, so W = 13 needs n of at least 15, whereas the
        // detuning call accepts W equal to n. Here half must also be strictly positive, while det
        // may have either sign.
        KF_CHECK(st == 1);
    } else if (W < 3 || W % 2 == 0 || n < 4 || n - 2 < W || !(dt > 0.0) || !std::isfinite(dt) ||
               !(half > 0.0) || !std::isfinite(half) || !std::isfinite(det)) {
        KF_CHECK(st == 2);
    } else {
        KF_CHECK(st == 0 || st == 3);
    }
    if (st == 0) {
        for (size_t i = 0; i < 8; ++i) KF_CHECK(std::isfinite(out[i]));
    } else {
        KF_CHECK(out.same_as(before));
    }
}

void update(Input &in)
{
    ORVIK_struc_calibIQMod rec;
    // Cleared as a whole because the record is later compared byte by byte, including points past
    // the count that are never filled.
    std::memset(&rec, 0, sizeof rec);
    rec.pno = in.pick(6) == 0 ? in.any_int() : in.range(1, 360);
    // An invalid count stays in the record for the call to refuse, but the filling loop falls back
    // to 360, the largest count accepted, so it stays inside the arrays.
    const int n = rec.pno >= 1 && rec.pno <= 360 ? rec.pno : 360;
    const double m[4] = {in.moderate(), in.moderate(), in.moderate(), in.moderate()};
    const bool wild = in.pick(4) == 0;
    for (int i = 0; i < n; ++i) {
        rec.dataIn_I[i] = wild ? in.real() : in.moderate();
        rec.dataIn_Q[i] = wild ? in.real() : in.moderate();
        // The measured point is a random 2 x 2 mix of the sent one plus a small disturbance, so a
        // linear fit has something close to an exact answer.
        rec.dataOut_I[i] = m[0] * rec.dataIn_I[i] + m[1] * rec.dataIn_Q[i] + 1e-6 * in.moderate();
        rec.dataOut_Q[i] = m[2] * rec.dataIn_I[i] + m[3] * rec.dataIn_Q[i] + 1e-6 * in.moderate();
    }
    rec.corr_a11_old = in.flag() ? 1.0 : in.real();
    rec.corr_a22_old = in.flag() ? 1.0 : in.real();
    rec.corr_a12_old = in.flag() ? 0.0 : in.real();
    rec.offset_I_old = in.flag() ? 0.0 : in.real();
    const double s = in.flag() ? 1.0 : in.real();
    ORVIK_struc_calibIQMod copy;
    std::memcpy(&copy, &rec, sizeof rec);
    ORVIK_struc_calibIQMod *p = in.pick(16) == 0 ? nullptr : &rec;
    const int st = KREV_calibIQMod_update(p, s);
    // The scale must lie in (0, 1]; the negated test also refuses NaN.
    if (p == nullptr || rec.pno < 1 || rec.pno > 360 || !(s > 0.0 && s <= 1.0)) {
        KF_CHECK(st == -1);
    } else {
        // Here -1 also stands for a failed computation, so valid arguments may give either status.
        KF_CHECK(st == 0 || st == -1);
    }
    if (st == 0) {
        KF_CHECK(std::isfinite(rec.corr_a11) && std::isfinite(rec.corr_a12) &&
                 std::isfinite(rec.corr_a21) && std::isfinite(rec.corr_a22) &&
                 std::isfinite(rec.offset_I) && std::isfinite(rec.offset_Q));
    } else {
        // A failed update must leave the whole record as it was, without a half-written
        // correction.
        KF_CHECK(std::memcmp(&copy, &rec, sizeof rec) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    switch (in.pick(5)) {
    case 0: decay(in); break;
    case 1: detuning(in); break;
    case 2: lfd(in); break;
    case 3: calib(in); break;
    default: update(in); break;
    }
    return 0;
}
