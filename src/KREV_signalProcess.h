/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file KREV_signalProcess.h
 * @brief Estimators of an RF carrier's I/Q that keep full precision: the
 * window average of an RF record without 16-bit truncation, windowed
 * ("near-IQ") demodulation at any IF of cycles/period of the sampling
 * frequency, and the least-squares sine fit at a known frequency.
 *
 * They stand beside the waveform road of Orvik_signalProcess.h, which stays
 * as it is. That road stores every demodulated sample as a 16-bit count and
 * truncates every window mean to a whole count: an amplitude bias of about a
 * count at any window length, which dominates the noise for long windows.
 * The functions here keep every intermediate value in double precision.
 *
 * Signal model, the same as the demodulators': with theta_n the reference
 * phase of sample n, raw[n] = I cos(theta_n) + Q sin(theta_n) (+ offset), so
 * A cos(theta_n + phi) has I = A cos(phi), Q = -A sin(phi).
 *
 * IF pair (cycles, period): the IF makes `cycles` whole periods in `period`
 * samples, theta_n = 2 pi cycles k / period with k = (startIndex + n) mod
 * period. A pair is accepted when 0 < 2 cycles < period and
 * gcd(cycles, period) = 1 (3/14, 1/4, 2/7, 7/33, ...).
 *
 * Conventions: C linkage, integer statuses (0 or -1, and 3 for a singular
 * fit), nothing printed, no allocation, no state. The arguments are tested in
 * the documented order before anything is written; on a failure nothing is
 * written. Reentrant on distinct arrays and records.
 */
#ifndef KREV_SIGNALPROCESS_H
#define KREV_SIGNALPROCESS_H

#include <stdint.h>

#include "Orvik_signalProcess.h"
#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Full-precision window average of an RF record.
 *
 * The window is the one ORVIK_RFWaveformAvg forms from the same settings
 * (start, length, the cut of a window running past the arrays, the same
 * refusals; pointNum takes no part). For every sample n of the window, I_n and
 * Q_n are the outputs of the 14-sample windowed demodulator of
 * ORVIK_RFWaveformDemod on wfRaw, with demodCoefIdCur as that demodulation
 * uses it (reduced modulo 14), kept in double precision instead of being
 * truncated to 16 bits:
 *   I_n = sum over m = max(0, n - 13) .. n of 2 * wfRaw[m] * cos(((demodCoefIdCur + m) mod 14)
 *         * 1.3463968515384828) / 14, and Q_n the same with sin,
 * so the samples before the window's start take part as they do in the
 * record's demodulation, and outputs 0..12 sum a window still filling. Then
 *   avgI = mean of I_n over the window, avgQ = mean of Q_n (not truncated),
 *   avgAmp = sqrt(avgI^2 + avgQ^2) * ampScale,
 *   avgPha_deg = ORVIK_normPha_deg(phaOffset_deg + ORVIK_vectorPha_rad_norm(avgI, avgQ)
 *                * 180 / 3.141592653589793, 180, -180).
 * The means are formed from wfRaw directly: the samples of each of the 14
 * coefficients, each weighted by the number of window outputs it enters, are
 * summed exactly in integers, and the 14 products with 2 cos / 14 (2 sin / 14)
 * are added with a compensated sum: the means are within 2e-10 counts of the
 * exact means of those outputs for any 16-bit data (3e-11 for windows of 14
 * samples or more). O(window + 13) work. wfI and wfQ are not
 * read: the record need not have been demodulated.
 * @param[in]  wf          the record, only read; the volatile settings (window,
 *                         ampScale, phaOffset_deg) are read once each
 * @param[out] avgI        mean in-phase component, counts (not scaled); may be null
 * @param[out] avgQ        mean quadrature component, counts (not scaled); may be null
 * @param[out] avgAmp      amplitude of (avgI, avgQ), counts x ampScale; may be null
 * @param[out] avgPha_deg  phase of (avgI, avgQ) + phaOffset_deg, degrees in
 *                         [-180, 180]; may be null
 * @return 0; -1, tested in this order: wf is null; the window is refused (a
 *         window setting not finite, the start or length beyond a signed 32-bit
 *         integer, a start before sample 0); the window is empty (length <= 0,
 *         also after the cut); demodCoefIdCur is negative (the record's
 *         demodulation refuses it). On -1 nothing is written.
 */
KREVLIN_API int KREV_RFWaveformAvgFull(const ORVIK_struc_RFWaveform *wf, double *avgI,
                                       double *avgQ, double *avgAmp,
                                       double *avgPha_deg) KREVLIN_NOEXCEPT;

/**
 * Windowed ("near-IQ") demodulation at an IF of cycles/period of the sampling
 * frequency, in double precision. With the coefficients
 *   cI[k] = (2 / period) * cos(2 pi cycles k / period),
 *   cQ[k] = (2 / period) * sin(2 pi cycles k / period),
 * and k_m = (startIndex + m) mod period the coefficient index of raw[m],
 *   IOut[n] = sum of raw[m] * cI[k_m], QOut[n] = sum of raw[m] * cQ[k_m],
 * over m = max(0, n - period + 1) .. n: the outputs 0 .. period - 2 sum a
 * window still filling (as ORVIK_rfDemod does), every later one the `period`
 * most recent samples, where a constant offset cancels and harmonics 2 ..
 * period - 2 of the IF give zero. The outputs are not shifted to compensate
 * for the window's delay. For 3/14 the outputs are ORVIK_rfDemod's before
 * their 16-bit conversion (to within 1e-9 counts).
 *
 * The window sums slide by one exact integer difference per sample and are
 * recomputed directly at fixed intervals, so the error does not grow with the
 * length: it stays within a small multiple of period * 2^-52 * 32768 counts
 * however many samples are demodulated. One pass, no allocation; for a period
 * above 256 the coefficients are evaluated per sample (slower).
 * @param[in]  raw         pointNum raw samples, digitiser counts
 * @param[in]  pointNum    number of samples, >= 1
 * @param[in]  cycles      IF periods in `period` samples: 0 < 2 cycles < period,
 *                         gcd(cycles, period) = 1
 * @param[in]  period      samples per `cycles` IF periods, the window length
 * @param[in]  startIndex  coefficient index of raw[0] (the reference phase of
 *                         sample n is 2 pi cycles (startIndex + n) / period), >= 0
 * @param[out] IOut        pointNum in-phase outputs, counts
 * @param[out] QOut        pointNum quadrature outputs, counts
 * @return 0; -1, tested in this order: raw, IOut or QOut is null; pointNum <= 0;
 *         the pair (cycles, period) breaks the rule above; startIndex < 0.
 *         On -1 nothing is written.
 */
KREVLIN_API int KREV_demodNearIQ(const int16_t *raw, int pointNum, int cycles, int period,
                                 int startIndex, double *IOut, double *QOut) KREVLIN_NOEXCEPT;

/**
 * Least-squares fit of a sine of known frequency and unknown amplitude, phase
 * and offset:
 *   data[n] ~ I cos(theta_n) + Q sin(theta_n) + offset,
 *   theta_n = 2 pi cycles (startIndex + n) / period, n = 0 .. pointNum - 1,
 * the sign convention of the demodulators, so that I and Q compare directly
 * with theirs. theta_n is formed from the integer (cycles (startIndex + n))
 * mod period, so that large indices lose no accuracy.
 *
 * Solved as the 3-parameter linear least-squares problem: the design columns
 * are taken about the reference phase of the middle sample (cos - 1 formed as
 * -2 sin^2 of the half angle, so that short windows of a long period keep
 * their digits), centred on their means, and the 2 x 2 normal equations of
 * the centred columns are solved in double precision; I and Q are rotated back
 * to the reference of sample index 0. A window of one or more whole periods
 * gives the same I and Q as a demodulator's full-window output when the data
 * are a pure IF signal.
 * @param[in]  data         pointNum samples
 * @param[in]  pointNum     number of samples, >= 3
 * @param[in]  cycles       IF periods in `period` samples: 0 < 2 cycles < period,
 *                          gcd(cycles, period) = 1
 * @param[in]  period       samples per `cycles` IF periods
 * @param[in]  startIndex   index of data[0] on the reference phase; any value
 *                          (negative values are taken modulo period)
 * @param[out] I            in-phase amplitude, units of data; may be null
 * @param[out] Q            quadrature amplitude, units of data; may be null
 * @param[out] offset       constant offset, units of data; may be null
 * @param[out] residualRms  sqrt(sum of squared residuals / pointNum), units of
 *                          data; may be null
 * @return 0 (a non-finite sample gives non-finite outputs); -1, tested in this
 *         order: data is null; pointNum < 3; the pair (cycles, period) breaks
 *         the rule above; 3 the system is singular in double precision (the
 *         samples' phases lie too close together for cos, sin and the offset
 *         to be told apart: a window far shorter than the period). On -1 and
 *         on 3 nothing is written.
 */
KREVLIN_API int KREV_fitSine(const double *data, int pointNum, int cycles, int period,
                             int startIndex, double *I, double *Q, double *offset,
                             double *residualRms) KREVLIN_NOEXCEPT;

/**
 * KREV_fitSine on 16-bit samples (raw digitiser counts), each taken exactly as
 * a double; the same arguments, results and statuses.
 * @param[in]  data         pointNum samples, counts
 * @param[in]  pointNum     number of samples, >= 3
 * @param[in]  cycles       as for KREV_fitSine
 * @param[in]  period       as for KREV_fitSine
 * @param[in]  startIndex   as for KREV_fitSine
 * @param[out] I            in-phase amplitude, counts; may be null
 * @param[out] Q            quadrature amplitude, counts; may be null
 * @param[out] offset       constant offset, counts; may be null
 * @param[out] residualRms  rms of the residuals, counts; may be null
 * @return as KREV_fitSine
 */
KREVLIN_API int KREV_fitSine_short(const int16_t *data, int pointNum, int cycles, int period,
                                   int startIndex, double *I, double *Q, double *offset,
                                   double *residualRms) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KREV_SIGNALPROCESS_H */
