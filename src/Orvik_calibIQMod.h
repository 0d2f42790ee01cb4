/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file Orvik_calibIQMod.h
 * @brief IQ modulator distortion calibration.
 *
 * From I/Q points sent to an IQ modulator and the points measured at its
 * output, one linear least-squares fit identifies the modulator's distortion
 *
 *   measured I = a * sent I + b * sent Q + k
 *   measured Q = c * sent I + d * sent Q + l,
 *
 * read as M = [[a, b], [c, d]] = D x K with the complex gain
 * K = [[ki, -kq], [kq, ki]] and the distortion D = [[1, g sin(phi)], [0, g cos(phi)]]
 * (amplitude imbalance g of the Q channel, phase imbalance phi of its axis),
 * and the output offset (k, l) = M x (input offset I, input offset Q).
 * The application step turns the fit into a new correction matrix and new
 * offsets from the correction in force.
 */
#ifndef ORVIK_CALIBIQMOD_H
#define ORVIK_CALIBIQMOD_H

#include <stdint.h>

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Calibration record, owned by the caller. "in" fields are read by
 * ORVIK_appl_calibIQMod, "out" fields written by it.
 */
typedef struct {
    int32_t pno;                  /**< in: number of points in the four arrays, 1 .. 360 */
    double dataIn_I[360];         /**< in: I of each point sent to the modulator */
    double dataIn_Q[360];         /**< in: Q of each point sent */
    double dataOut_I[360];        /**< in: I of each point measured at the output */
    double dataOut_Q[360];        /**< in: Q of each point measured */
    double offset_I_old;          /**< in: I offset of the correction in force */
    double offset_Q_old;          /**< in: Q offset of the correction in force */
    double corr_a11_old;          /**< in: correction matrix in force, row 1 column 1 */
    double corr_a12_old;          /**< in: row 1 column 2 */
    double corr_a21_old;          /**< in: row 2 column 1 */
    double corr_a22_old;          /**< in: row 2 column 2 */
    double phaImbalanceScale;     /**< in: factor on the fitted phase imbalance */
    double offsetScale;           /**< in: factor on the fitted offsets before they are added */
    double int_ki;                /**< out: in-phase part of the fitted complex gain */
    double int_kq;                /**< out: quadrature part of the fitted complex gain */
    double int_offset_I;          /**< out: fitted I offset, referred to the modulator input */
    double int_offset_Q;          /**< out: fitted Q offset, referred to the modulator input */
    double int_phaImbalance_deg;  /**< out, then in: fitted phase imbalance, degrees */
    double int_ampImbalance;      /**< out, then in: fitted amplitude imbalance, ratio (1 none) */
    double offset_I;              /**< out: new I offset */
    double offset_Q;              /**< out: new Q offset */
    double corr_a11;              /**< out: new correction matrix, row 1 column 1 */
    double corr_a12;              /**< out: row 1 column 2 */
    double corr_a21;              /**< out: row 2 column 1 */
    double corr_a22;              /**< out: row 2 column 2 */
} ORVIK_struc_calibIQMod;

/**
 * Fit the modulator's distortion to pno pairs of sent and measured points.
 *
 * With det = a d - b c, the outputs are ki = (a - b c/d) / ((c/d)^2 + 1),
 * kq = ki c / d, g cos(phi) = c / kq, g sin(phi) = (b + kq) / ki, the input
 * offset M^-1 (k, l), and phi and g as the phase and magnitude of
 * (g cos(phi), g sin(phi)). Where one of those divisors (d, kq, ki, det) is
 * exactly zero, as for a gain without rotation (kq = 0), the equivalent
 * closed forms ki = d det / (c^2 + d^2), kq = c det / (c^2 + d^2),
 * g cos(phi) = (c^2 + d^2) / det and g sin(phi) = (a c + b d) / det are used.
 * A singular system (fewer than three points, sent points on one straight
 * line) is not detected as such: the outputs are derived from what the
 * solver leaves.
 *
 * @param[in]  dataIn_I, dataIn_Q    points sent, pno values each
 * @param[in]  dataOut_I, dataOut_Q  points measured, pno values each
 * @param[in]  pno                   number of points, >= 1
 * @param[out] ki, kq                complex gain ki + j kq; each may be null
 * @param[out] offset_I, offset_Q    offset referred to the modulator input; may be null
 * @param[out] phaImbalance_deg      phase imbalance phi, degrees in [-180, 180]; may be null
 * @param[out] ampImbalance          amplitude imbalance g, ratio; may be null
 * @return 0 fitted, the non-null outputs written; -1 nothing written: an input
 *         array is null, pno <= 0 or too large for the design matrix of
 *         2 pno x 6 elements to be counted in an int, a work array cannot be
 *         made, or the fitted matrix is singular (det = 0 or c^2 + d^2 = 0)
 *         so that no distortion can be derived
 */
KREVLIN_API int ORVIK_func_calibIQModDistortion(double *dataIn_I, double *dataIn_Q,
                                                double *dataOut_I, double *dataOut_Q, int pno,
                                                double *ki, double *kq, double *offset_I,
                                                double *offset_Q, double *phaImbalance_deg,
                                                double *ampImbalance) KREVLIN_NOEXCEPT;

/**
 * Calibrate from the record's points and update its correction.
 *
 * Runs ORVIK_func_calibIQModDistortion on the first pno points with the six
 * int_ fields as its outputs; then, whatever its result (on -1 the int_
 * fields keep their previous contents), applies the increment
 * [[1, tan(-p)], [0, 1 / (cos(p) sqrt(int_ampImbalance))]] with
 * p = int_phaImbalance_deg * phaImbalanceScale (degrees) to the correction in
 * force, new = old x increment, and sets
 * offset = offset_old + offsetScale * int_offset. The _old fields, the two
 * scales, pno and the four arrays are never written.
 *
 * Convergence over rounds depends on the phase theta of the fitted gain
 * K = |K| exp(j theta): the increment acts at the modulator's input, next to
 * K rather than next to D, and the two do not commute unless theta = 0. To
 * first order each round multiplies the image ratio's error (x, y) by
 * I - R(2 theta) diag(1/2, 1), whose spectral radius exceeds 1 for
 * 35.3 < |theta| < 144.7 degrees (mod 180): there the rounds diverge. For
 * g = 1.05, phi = 3 degrees without noise (image rejection 28.9 dB at the
 * start): theta = 0 gains 6.0 dB per round after the first (153 dB after 20
 * rounds), theta = 12.5 degrees about 8.5 dB per round (28.9, 42.0, 51.8 dB),
 * and after 20 rounds theta = 30 degrees reaches 50 dB, 40 degrees 16 dB,
 * 60 and 90 degrees 0 dB. KREV_calibIQMod_update (KREV_calib.h) converges in
 * one round at every theta.
 *
 * @param[in,out] arg  the caller's record
 * @return 0 fitted and applied; -1 arg is null or pno is not within 1 .. 360
 *         (record untouched); -1 the fit failed (correction computed from the
 *         previous int_ fields)
 */
KREVLIN_API int ORVIK_appl_calibIQMod(ORVIK_struc_calibIQMod *arg) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ORVIK_CALIBIQMOD_H */
