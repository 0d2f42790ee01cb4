/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file KREV_checks.h
 * @brief Verdicts on a fit's input that every front end applies alike: how
 * well the points determine a circle or a cosine, which points the robust
 * circle fit kept, and the averaging window of an RF record for an array of
 * any length.
 *
 * The fits of the RF common layer (Orvik_common_fit_circle,
 * Orvik_common_fitCos) report a singular system as solved; a caller that must
 * not print a meaningless circle or cosine asks KREV_fit_conditioning first
 * and refuses the fit unless
 *   rcond >= KREV_CIRCLE_RCOND_MIN   (model KREV_FIT_MODEL_CIRCLE), or
 *   rcond >= KREV_COSINE_RCOND_MIN   (model KREV_FIT_MODEL_COSINE),
 * written that way round, so that a NaN can never pass.
 *
 * Conventions: C linkage, integer statuses, nothing printed, no heap, no
 * state. Arguments are tested in the documented order before anything is
 * written; the inputs are only read. Reentrant on distinct arrays.
 */
#ifndef KREV_CHECKS_H
#define KREV_CHECKS_H

#include "Orvik_signalProcess.h"
#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Model of KREV_fit_conditioning: a circle through the points (x, y). */
#define KREV_FIT_MODEL_CIRCLE 0
/** Model of KREV_fit_conditioning: a cosine of the phase x, in degrees. */
#define KREV_FIT_MODEL_COSINE 1

/**
 * Smallest reciprocal condition number of a circle fit worth making. For 12
 * points spread evenly over an arc of D degrees the circle's rcond is
 * 0.00242 D (to 1% for D up to 90 degrees), so this refuses arcs shorter than
 * about 0.0004 degrees; the points (0, 0), (1, 1e-7), (2, 0), (3, 0) give
 * 3.74e-8.
 */
#define KREV_CIRCLE_RCOND_MIN 1e-6

/**
 * Smallest reciprocal condition number of a cosine fit worth making. For 12
 * phases spread evenly over D degrees the cosine's rcond is 6.64e-6 D^2 (to
 * 1% for D up to 30 degrees), so this refuses phase scans narrower than about
 * 0.4 degrees.
 */
#define KREV_COSINE_RCOND_MIN 1e-6

/**
 * How well a set of points determines a circle or a cosine fit: the
 * reciprocal condition number rcond = s_min / s_max of the fit's design
 * matrix, s its singular values; in [0, 1], 1 perfectly conditioned, 0 for an
 * exactly degenerate set (rounding may leave some 1e-16 instead).
 *
 * The design matrix has one row per point:
 * - model KREV_FIT_MODEL_CIRCLE (0): [x', y', 1], the points centred on their
 *   mean and divided by one common factor, their rms distance from the mean
 *   (the same for both coordinates, so the geometry is kept and the result
 *   does not depend on the points' position, scale or rotation, beyond the
 *   rounding of the points themselves);
 * - model KREV_FIT_MODEL_COSINE (1): [cos p, sin p, 1], p = x * 3.141592653589793
 *   / 180 as Orvik_common_fitCos forms it; y is not read.
 *
 * Method: the rows are taken into a 3 x 3 upper-triangular R one at a time by
 * Givens rotations (the QR factorisation of the design matrix, no work
 * array), and the singular values of R, which are those of the design matrix,
 * come from a one-sided Jacobi SVD of R. Neither step forms the Gram matrix
 * A^T A, whose condition number is the square of A's: the error of rcond is
 * of the order of 1e-16 (plus what the rounding of the points themselves
 * moves), so an rcond of 1e-8 has some 8 correct digits. O(pointNum) work,
 * about 40 ns per point, double precision throughout.
 *
 * @param[in]  x         pointNum abscissae (model 0) or phases in degrees
 *                       (model 1)
 * @param[in]  y         pointNum ordinates (model 0); not read for model 1,
 *                       may be null there
 * @param[in]  pointNum  number of points, >= 3
 * @param[in]  model     KREV_FIT_MODEL_CIRCLE or KREV_FIT_MODEL_COSINE
 * @param[out] rcond     the reciprocal condition number, in [0, 1]
 * @return 0 rcond written; tested in this order: 1 x or rcond is null, or y
 *         is null for model 0; 2 pointNum < 3 or the model is unknown (rcond
 *         not written on 1 and 2); 3 a coordinate that is read is not finite,
 *         or (model 1) a phase so large, beyond about 5.7e307 degrees, that
 *         its radians overflow: rcond is set to 0.
 */
KREVLIN_API int KREV_fit_conditioning(const double *x, const double *y, int pointNum, int model,
                                      double *rcond) KREVLIN_NOEXCEPT;

/**
 * Orvik_common_fit_circle_opt, and which points its last pass kept.
 *
 * The same computation, statuses and result as Orvik_common_fit_circle_opt
 * with the same arguments, bit for bit (both are one implementation). Also:
 * when the status is 0, kept[i] is 1 for each point still in use when the
 * passes ended and 0 for each rejected one (by the spread test or by a pass),
 * and keptNum their count. When no pass is made (max_iteration <= 0), these
 * are the points the spread test kept. When every point is rejected by the
 * spread test, keptNum is 0 and result is not written; a caller refuses a
 * circle from fewer than 3 kept points. When the passes end at
 * max_iteration, the last fit was made from the kept points and those it
 * rejected in its own pass.
 * @param[in]  x, y             point_num values each
 * @param[in]  point_num        number of points, >= 1
 * @param[out] result           3 values as for Orvik_common_fit_circle_opt
 * @param[in]  xerr_threshold   limit of |x - mean x| in standard deviations of x
 * @param[in]  yerr_threshold   limit of |y - mean y| in standard deviations of y
 * @param[in]  aerr_threshold   limit of distance from the centre / radius
 * @param[in]  max_iteration    most fits to make; <= 0 fits nothing
 * @param[out] kept             point_num flags, 1 kept, 0 rejected; may be null
 * @param[out] keptNum          number of kept points; may be null
 * @return 0 done; 1 point_num < 1, or a work array (its own or a fit's)
 *         cannot be made: result then holds what it held at the call, and
 *         kept and keptNum are not written
 */
KREVLIN_API int KREV_fit_circle_opt_kept(double *x, double *y, int point_num, double *result,
                                         double xerr_threshold, double yerr_threshold,
                                         double aerr_threshold, int max_iteration,
                                         unsigned char *kept, int *keptNum) KREVLIN_NOEXCEPT;

/**
 * The averaging window ORVIK_RFWaveformAvg forms from the record's settings,
 * for an array of pointNum samples:
 *   start  = (int)((avgStartTime_ns - sampleDelay_ns) * sampleFreq_MHz / 1000),
 *   length = (int)(sampleFreq_MHz * avgTime_ns / 1000),
 * truncated toward zero, and a window running past the array (start + length
 * > pointNum) cut to end one sample short of the last, length = pointNum - 1 -
 * start, exactly as the record cuts at its index 65535 (a window ending
 * exactly at the last sample is kept whole). For pointNum 65536 this is the
 * record's own window. A length <= 0, also after the cut, is an empty
 * window: length is then 0; each caller decides what an empty window means
 * (ORVIK_RFWaveformAvg gives means of 0, KREV_RFWaveformAvgFull refuses it).
 * @param[in]  rec       the record; only sampleFreq_MHz, sampleDelay_ns,
 *                       avgStartTime_ns and avgTime_ns are read, once each
 *                       (rec->pointNum takes no part)
 * @param[in]  pointNum  number of samples of the array, >= 1
 * @param[out] start     index of the window's first sample, >= 0
 * @param[out] length    number of samples of the window, 0 when empty;
 *                       start + length <= pointNum when length > 0
 * @return 0 start and length written; -1, tested in this order: rec, start
 *         or length is null; pointNum < 1; a window setting is not finite;
 *         the start or length is beyond a signed 32-bit integer; the start is
 *         before sample 0. On -1 nothing is written.
 */
KREVLIN_API int KREV_RFWaveformWindow(const ORVIK_struc_RFWaveform *rec, int pointNum, int *start,
                                      int *length) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KREV_CHECKS_H */
