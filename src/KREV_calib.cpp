// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_calib.cpp - the IQ modulator correction that inverts the fitted map
 * up to its complex gain.
 */
#include "KREV_calib.h"

#include "detail/affine_fit.h"

#include <cmath>

namespace {

constexpr int kRecordPoints =
    static_cast<int>(sizeof(ORVIK_struc_calibIQMod::dataIn_I) / sizeof(double));

struct M2 {
    double a11, a12, a21, a22;
};

M2 mul(const M2 &x, const M2 &y) noexcept
{
    return {x.a11 * y.a11 + x.a12 * y.a21, x.a11 * y.a12 + x.a12 * y.a22,
            x.a21 * y.a11 + x.a22 * y.a21, x.a21 * y.a12 + x.a22 * y.a22};
}

} // namespace

extern "C" {

int KREV_calibIQMod_update(ORVIK_struc_calibIQMod *rec, double stepFraction) noexcept
{
    if (rec == nullptr || rec->pno <= 0 || rec->pno > kRecordPoints ||
        !(stepFraction > 0.0 && stepFraction <= 1.0)) {
        return -1;
    }
    double ki = 0.0, kq = 0.0, oI = 0.0, oQ = 0.0, phiDeg = 0.0, g = 0.0;
    if (ORVIK_func_calibIQModDistortion(rec->dataIn_I, rec->dataIn_Q, rec->dataOut_I,
                                        rec->dataOut_Q, rec->pno, &ki, &kq, &oI, &oQ, &phiDeg,
                                        &g) != 0) {
        return -1;
    }
    // The fitted map of the chain and its offset, from the fitted matrix
    // itself: rebuilding it from the gain and imbalances would lose digits
    // where the gain's phase nears 90 degrees (ki near 0).
    krevlin::detail::AffineFit fit{};
    if (!krevlin::detail::fit_affine(rec->dataIn_I, rec->dataIn_Q, rec->dataOut_I,
                                     rec->dataOut_Q, rec->pno, &fit)) {
        return -1;
    }
    const M2 F{fit.a, fit.b, fit.c, fit.d};
    const double det = F.a11 * F.a22 - F.a12 * F.a21;
    // Its direct gain alpha, as the matrix of z -> alpha z.
    const double ar = 0.5 * (F.a11 + F.a22);
    const double ai = 0.5 * (F.a21 - F.a12);
    const M2 Fi{F.a22 / det, -F.a12 / det, -F.a21 / det, F.a11 / det};
    const M2 G = mul(Fi, M2{ar, -ai, ai, ar});
    const double s = stepFraction;
    const M2 inc{1.0 + s * (G.a11 - 1.0), s * G.a12, s * G.a21, 1.0 + s * (G.a22 - 1.0)};
    const M2 C{rec->corr_a11_old, rec->corr_a12_old, rec->corr_a21_old, rec->corr_a22_old};
    const M2 Cn = mul(C, inc);
    // The chain's offset referred to its input, F^-1 (k, l), moved by C to the drive.
    const double eI = Fi.a11 * fit.k + Fi.a12 * fit.l;
    const double eQ = Fi.a21 * fit.k + Fi.a22 * fit.l;
    const double nI = rec->offset_I_old - s * (C.a11 * eI + C.a12 * eQ);
    const double nQ = rec->offset_Q_old - s * (C.a21 * eI + C.a22 * eQ);
    const double all[6] = {Cn.a11, Cn.a12, Cn.a21, Cn.a22, nI, nQ};
    for (double x : all) {
        if (!std::isfinite(x)) {
            return -1;
        }
    }
    rec->int_ki = ki;
    rec->int_kq = kq;
    rec->int_offset_I = oI;
    rec->int_offset_Q = oQ;
    rec->int_phaImbalance_deg = phiDeg;
    rec->int_ampImbalance = g;
    rec->corr_a11 = Cn.a11;
    rec->corr_a12 = Cn.a12;
    rec->corr_a21 = Cn.a21;
    rec->corr_a22 = Cn.a22;
    rec->offset_I = nI;
    rec->offset_Q = nQ;
    return 0;
}

} // extern "C"
