/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file KREV_calib.h
 * @brief An IQ modulator correction update that converges in one round for
 * every phase of the modulator's complex gain.
 *
 * It stands beside ORVIK_appl_calibIQMod, on the same record, and leaves it
 * unchanged. That step multiplies the correction by the inverse of the fitted
 * imbalance D alone, which does not commute with the fitted complex gain: its
 * convergence depends on the gain's phase and it diverges for phases between
 * 35.3 and 144.7 degrees (see Orvik_calibIQMod.h). The update here inverts
 * the whole fitted map up to its complex gain instead.
 */
#ifndef KREV_CALIB_H
#define KREV_CALIB_H

#include "Orvik_calibIQMod.h"
#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Calibrate from the record's points and update its correction so that the
 * corrected chain becomes a pure complex gain, without image and offset.
 *
 * The drive of the modulator is d = C s + o for a desired point s, with C the
 * correction in force (corr_a.._old) and o its offsets (offset_I_old,
 * offset_Q_old). The fit is that of ORVIK_appl_calibIQMod
 * (ORVIK_func_calibIQModDistortion on the first pno points), which writes
 * the six int_ fields. The correction is made from the fitted affine map
 * itself, measured = F sent + (k, l) with F = [[a, b], [c, d]] = D x K (the
 * least-squares fit on centred sums, as KREV_calibIQMod_quality makes it: the
 * same map, without the loss of digits of rebuilding it from ki, kq, g and
 * phi where the gain's phase nears 90 degrees), with its action
 * z -> alpha z + beta conj(z), alpha = ((a + d) + j (c - b)) / 2, and
 * A = [[Re alpha, -Im alpha], [Im alpha, Re alpha]] the pure gain alpha.
 * The full step C F^-1 A makes the chain exactly A (the loop's gain does not
 * step, and the image vanishes); the full offset step is
 * -C F^-1 (k, l) (the chain's offset referred to the drive; it vanishes).
 * A fraction s = stepFraction of each is applied:
 *   C_new = C (I + s (F^-1 A - I)),   o_new = o - s C F^-1 (k, l).
 * phaImbalanceScale and offsetScale are not used by this update.
 *
 * Without noise one round reaches the image rejection of rounding (above
 * 250 dB) at every phase of the gain; with noise, one round reaches the noise
 * limit of its fit.
 *
 * @param[in,out] rec           the caller's record: pno, the four arrays and the
 *                              _old fields are read; the int_ fields, corr_a11 ..
 *                              corr_a22, offset_I and offset_Q are written
 * @param[in]     stepFraction  s, in (0, 1]; 1 makes the full step
 * @return 0 fitted and applied; -1 with the record untouched: rec is null, pno
 *         is not within 1 .. 360, stepFraction is not in (0, 1], the fit
 *         failed (ORVIK_func_calibIQModDistortion refused, or the sent points
 *         lie on one straight line to rounding), or a result is not finite
 */
KREVLIN_API int KREV_calibIQMod_update(ORVIK_struc_calibIQMod *rec,
                                       double stepFraction) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KREV_CALIB_H */
