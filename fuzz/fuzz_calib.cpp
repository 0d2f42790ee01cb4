// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_calib.cpp - the IQ modulator calibration: the distortion fit with any
 * points, counts and null outputs, and the application step on a record of
 * any contents.
 */
#include "fuzz_support.h"

#include "Orvik_calibIQMod.h"

#include <memory>

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;

namespace {

/** Sent points on a ring, measured through a modulator of the fuzzer's choosing. */
void points(Input &in, double *si, double *sq, double *mi, double *mq, int n)
{
    const bool wild = in.pick(4) == 0;
    const double a = in.moderate(), b = in.moderate(), c = in.moderate(), d = in.moderate();
    const double k = in.moderate(), l = in.moderate();
    for (int i = 0; i < n; ++i) {
        if (wild) {
            si[i] = in.real();
            sq[i] = in.real();
            mi[i] = in.real();
            mq[i] = in.real();
        } else {
            const double t = 6.283185307179586 * i / n;
            si[i] = std::cos(t);
            sq[i] = std::sin(t);
            mi[i] = a * si[i] + b * sq[i] + k + (in.pick(8) == 0 ? in.moderate() * 1e-6 : 0.0);
            mq[i] = c * si[i] + d * sq[i] + l;
        }
    }
}

void distortion(Input &in)
{
    int n;
    switch (in.pick(8)) {
    case 0: n = in.bad_count(); break;
    // Counts too large for the 2 n x 6 design matrix to be counted in an
    // int: refused before any point is read.
    case 1: n = in.pick(2) ? INT_MAX : 178956971; break;
    default: n = in.range(1, 400); break;
    }
    const bool real = n >= 1 && n <= 400;
    const size_t len = real ? static_cast<size_t>(n) : 1;
    Array<double> si(len), sq(len), mi(len), mq(len);
    points(in, si.get(), sq.get(), mi.get(), mq.get(), static_cast<int>(len));
    double out[6] = {-1, -2, -3, -4, -5, -6};
    double *o[6];
    for (int k = 0; k < 6; ++k) o[k] = in.pick(5) == 0 ? nullptr : &out[k];
    double *a = maybe_null(in, si.get()), *b = maybe_null(in, sq.get());
    double *c = maybe_null(in, mi.get()), *d = maybe_null(in, mq.get());
    const int st = ORVIK_func_calibIQModDistortion(a, b, c, d, n, o[0], o[1], o[2], o[3], o[4], o[5]);
    KF_CHECK(st == 0 || st == -1);
    if (!a || !b || !c || !d || n <= 0 || !real) KF_CHECK(st == -1);
    if (st == -1) {
        for (int k = 0; k < 6; ++k) KF_CHECK(same_bits(out[k], -1.0 - k));
    } else if (o[4] && !std::isnan(out[4])) {
        KF_CHECK(out[4] >= -180.0 && out[4] <= 180.0);
    }
}

void apply(Input &in)
{
    std::unique_ptr<ORVIK_struc_calibIQMod> rec(new ORVIK_struc_calibIQMod);
    ORVIK_struc_calibIQMod &r = *rec;
    std::memset(&r, 0, sizeof r);
    switch (in.pick(6)) {
    case 0: r.pno = in.any_int(); break;
    case 1: r.pno = in.pick(2) ? 360 : 361; break;
    default: r.pno = in.range(1, 360); break;
    }
    points(in, r.dataIn_I, r.dataIn_Q, r.dataOut_I, r.dataOut_Q, 360);
    double *f = &r.offset_I_old;
    // Every scalar field from offset_I_old to corr_a22, the fuzzer's choice.
    for (double *p = f; p <= &r.corr_a22; ++p) *p = in.pick(3) == 0 ? in.real() : in.moderate();
    if (in.flag()) {
        r.corr_a11_old = r.corr_a22_old = 1.0;
        r.corr_a12_old = r.corr_a21_old = 0.0;
        r.phaImbalanceScale = r.offsetScale = 1.0;
        r.int_ampImbalance = 1.0;
    }
    const std::unique_ptr<ORVIK_struc_calibIQMod> saved(new ORVIK_struc_calibIQMod(r));
    ORVIK_struc_calibIQMod *rp = maybe_null(in, rec.get());
    const int st = ORVIK_appl_calibIQMod(rp);
    KF_CHECK(st == 0 || st == -1);
    if (rp == nullptr) {
        KF_CHECK(st == -1);
        return;
    }
    if (r.pno < 1 || r.pno > 360) {
        KF_CHECK(st == -1 && std::memcmp(&r, saved.get(), sizeof r) == 0);
        return;
    }
    // The inputs are never written.
    KF_CHECK(std::memcmp(r.dataIn_I, saved->dataIn_I, offsetof(ORVIK_struc_calibIQMod, int_ki) -
                                                          offsetof(ORVIK_struc_calibIQMod, dataIn_I)) == 0);
    KF_CHECK(r.pno == saved->pno);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    return kfuzz::run_steps(in, 4, [&] {
        if (in.flag()) distortion(in);
        else apply(in);
    });
}
