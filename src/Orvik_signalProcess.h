/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file Orvik_signalProcess.h
 * @brief RF and analog waveform records, their demodulation,
 * amplitude/phase conversion, scaling and window averages.
 *
 * The road of one RF channel: ORVIK_initRFWaveform once; set sampleFreq_MHz,
 * sampleDelay_ns, avgStartTime_ns, avgTime_ns, ampScale, phaOffset_deg and
 * demodCoefIdCur; for every acquisition fill wfRaw and pointNum, then
 * ORVIK_RFWaveformDemod (wfRaw -> wfI, wfQ), and ORVIK_RFWaveformIQ2AP
 * (-> wfAmp, wfPha_deg) and/or ORVIK_RFWaveformAvg (-> avgData*).
 *
 * Signal model of the demodulators: raw[n] = I cos(theta_n) + Q sin(theta_n),
 * so A cos(theta_n + phi) demodulates to I = A cos(phi), Q = -A sin(phi).
 *
 * Averaging window, shared by both averaging operations (times in ns,
 * frequencies in MHz; t ns is sample (t - sampleDelay_ns) * sampleFreq_MHz / 1000):
 *   start  = (avgStartTime_ns - sampleDelay_ns) * sampleFreq_MHz / 1000, truncated;
 *   length = sampleFreq_MHz * avgTime_ns / 1000, truncated;
 *   if start + length > 65536, length = 65535 - start (a window running past the
 *   arrays ends at index 65534; one ending exactly at index 65535 is kept whole).
 * pointNum takes no part. The mean over the window is MATHLIB_avg_short, truncated
 * to a whole count; a window of length <= 0 has mean 0.
 *
 * Volatile fields may be changed or read by another thread of the caller while
 * an operation runs: every operation reads them from the record where it uses
 * them and carries no value of theirs from one use to the next.
 *
 * No operation allocates, prints or keeps state; operations on distinct records
 * are reentrant.
 */
#ifndef ORVIK_SIGNALPROCESS_H
#define ORVIK_SIGNALPROCESS_H

#include <stdint.h>

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Number of elements of every array embedded in the waveform records. */
#define ORVIK_WF_POINT_NUM_MAX 65536

/**
 * RF waveform record of one channel, owned by the caller (about 1.4 MB).
 * Fields marked volatile may be changed or read outside a running operation.
 */
typedef struct ORVIK_struc_RFWaveform {
    volatile uint32_t chId;            /**< channel identifier; the caller's, never read */
    volatile uint16_t valid;           /**< validity flag; the caller's, never read */
    int32_t pointNum;                  /**< samples in use in each array */
    int32_t demodCoefIdCur;            /**< coefficient index (0..13) that applies to wfRaw[0] */
    double sampleFreq_MHz;             /**< sampling frequency of the digitiser, MHz */
    double sampleDelay_ns;             /**< time of sample 0 on the window's time axis, ns */
    volatile double avgStartTime_ns;   /**< start of the averaging window, ns */
    volatile double avgTime_ns;        /**< length of the averaging window, ns */
    int16_t wfRaw[ORVIK_WF_POINT_NUM_MAX];   /**< raw samples, digitiser counts */
    int16_t wfI[ORVIK_WF_POINT_NUM_MAX];     /**< demodulated in-phase component, counts */
    int16_t wfQ[ORVIK_WF_POINT_NUM_MAX];     /**< demodulated quadrature component, counts */
    double wfAmp[ORVIK_WF_POINT_NUM_MAX];    /**< amplitude per sample, counts x ampScale */
    double wfPha_deg[ORVIK_WF_POINT_NUM_MAX]; /**< phase per sample, degrees in [-180, 180] */
    volatile double ampScale;          /**< amplitude scale, caller's unit per count; 1.0 after init */
    volatile double phaOffset_deg;     /**< offset added to every phase, degrees */
    volatile double avgDataI;          /**< window mean of wfI, a whole number of counts */
    volatile double avgDataQ;          /**< window mean of wfQ, a whole number of counts */
    volatile double avgDataAmp;        /**< amplitude of (avgDataI, avgDataQ), x ampScale */
    volatile double avgDataPha_deg;    /**< phase of (avgDataI, avgDataQ) + phaOffset_deg, [-180, 180] */
} ORVIK_struc_RFWaveform;

/**
 * Analog waveform record of one channel, owned by the caller (about 650 kB).
 * Fields marked volatile may be changed or read outside a running operation.
 */
typedef struct ORVIK_struc_analogWaveform {
    volatile uint32_t chId;            /**< channel identifier; the caller's, never read */
    int32_t pointNum;                  /**< samples in use */
    double sampleFreq_MHz;             /**< sampling frequency, MHz */
    double sampleDelay_ns;             /**< time of sample 0, ns */
    volatile double avgStartTime_ns;   /**< start of the averaging window, ns */
    volatile double avgTime_ns;        /**< length of the averaging window, ns */
    int16_t wfRaw[ORVIK_WF_POINT_NUM_MAX];   /**< raw samples, digitiser counts */
    double wfAmp[ORVIK_WF_POINT_NUM_MAX];    /**< scaled samples, counts x ampScale */
    volatile double ampScale;          /**< scale factor, caller's unit per count; 1.0 after init */
    volatile double avgData;           /**< window mean of wfRaw (whole counts) x ampScale */
} ORVIK_struc_analogWaveform;

/**
 * Initialise an RF record: every field and every array element to zero, then
 * pointNum to the argument (not validated) and ampScale to 1.0. The settings
 * are left at 0, so the averaging window is empty until the caller sets them.
 * @param[out] wf        the record
 * @param[in]  pointNum  samples in use, stored as given
 * @return 0; -1 wf is null (nothing written)
 */
KREVLIN_API int ORVIK_initRFWaveform(ORVIK_struc_RFWaveform *wf, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Initialise an analog record: every field and every array element to zero,
 * then pointNum to the argument (not validated) and ampScale to 1.0.
 * @param[out] wf        the record
 * @param[in]  pointNum  samples in use, stored as given
 * @return 0; -1 wf is null (nothing written)
 */
KREVLIN_API int ORVIK_initAnalogWaveform(ORVIK_struc_analogWaveform *wf, int pointNum) KREVLIN_NOEXCEPT;

/**
 * Amplitude and phase of every sample in use: for i < count,
 *   wfAmp[i]     = sqrt(I^2 + Q^2) * ampScale,
 *   wfPha_deg[i] = ORVIK_normPha_deg(phaOffset_deg + ORVIK_vectorPha_rad_norm(I, Q)
 *                  * 180 / 3.141592653589793, 180, -180),
 * with I = wfI[i], Q = wfQ[i]; ampScale and phaOffset_deg are read afresh for
 * every sample. count is pointNum limited to 65536; elements from count on
 * are not touched. Reads only wfI, wfQ, pointNum and the two settings.
 * @param[in,out] wf  the record
 * @return 0 (also for pointNum <= 0, nothing written); -1 wf is null
 */
KREVLIN_API int ORVIK_RFWaveformIQ2AP(ORVIK_struc_RFWaveform *wf) KREVLIN_NOEXCEPT;

/**
 * Window average of an RF record (window as in the file comment):
 * avgDataI, avgDataQ = MATHLIB_avg_short of wfI, wfQ over the window, stored
 * as doubles; then, reading them back from the record,
 * avgDataAmp = sqrt(avgDataI^2 + avgDataQ^2) * ampScale and
 * avgDataPha_deg = ORVIK_normPha_deg(phaOffset_deg +
 * ORVIK_vectorPha_rad_norm(avgDataI, avgDataQ) * 180 / 3.141592653589793, 180, -180).
 * A window of length <= 0 gives avgDataI = avgDataQ = avgDataAmp = 0 and the
 * phase offset brought into [-180, 180].
 * @param[in,out] wf  the record; the window settings are read once each
 * @return 0; -1 wf is null, or the window is refused: a setting of the window
 *         (sampleFreq_MHz, sampleDelay_ns, avgStartTime_ns, avgTime_ns) is not
 *         finite, the start or the length does not fit a signed 32-bit integer,
 *         or the start is before sample 0 (start < 0 after truncation, i.e.
 *         avgStartTime_ns earlier than sampleDelay_ns by a whole sample or more).
 *         On -1 the record's results are left as they were.
 */
KREVLIN_API int ORVIK_RFWaveformAvg(ORVIK_struc_RFWaveform *wf) KREVLIN_NOEXCEPT;

/**
 * Scale an analog record: wfAmp[i] = ampScale * wfRaw[i] for i < count, with
 * ampScale read afresh for every sample. count is pointNum limited to 65536;
 * elements from count on are not touched.
 * @param[in,out] wf  the record
 * @return 0 (also for pointNum <= 0, nothing written); -1 wf is null
 */
KREVLIN_API int ORVIK_analogWaveformScale(ORVIK_struc_analogWaveform *wf) KREVLIN_NOEXCEPT;

/**
 * Window average of an analog record (window as in the file comment):
 * avgData = ampScale * MATHLIB_avg_short of wfRaw over the window (the mean is
 * truncated to whole counts before scaling); 0 for a window of length <= 0.
 * @param[in,out] wf  the record; the window settings are read once each
 * @return 0; -1 wf is null or the window is refused (as for
 *         ORVIK_RFWaveformAvg); on -1 avgData is left as it was
 */
KREVLIN_API int ORVIK_analogWaveformAvg(ORVIK_struc_analogWaveform *wf) KREVLIN_NOEXCEPT;

/**
 * Bring an angle into the window [loLimit, hiLimit] by whole turns of 360.
 * The result is that of stepping: while the angle is above hiLimit or below
 * loLimit, subtract 360 if above, then add 360 if below (each step rounded as
 * a double operation); the window is closed at both ends. A value above the
 * window ends at the largest pha_deg - 360k not above hiLimit, one below at
 * the smallest pha_deg + 360k not below loLimit: with (180, -180), 540 gives
 * 180 and -540 gives -180. The result is computed in bounded time for every
 * input, identical to the stepping wherever the stepping ends. Where it would
 * never end:
 * - an infinite pha_deg outside the window gives NaN;
 * - a window that no whole number of turns reaches (hiLimit below loLimit, or
 *   a window narrower than 360 between two turns of pha_deg) gives NaN;
 * - a magnitude so large that a step of 360 no longer changes it (from about 2^62 on)
 *   gives the exact reduction by whole turns, rounded once to a double (NaN
 *   when that lies outside the window).
 * A NaN pha_deg gives NaN; a NaN limit takes no part (comparisons with it fail).
 * @param[in] pha_deg  angle, degrees
 * @param[in] hiLimit  upper end of the window, degrees (the library passes 180)
 * @param[in] loLimit  lower end of the window, degrees (the library passes -180)
 * @return the angle in degrees
 */
KREVLIN_API double ORVIK_normPha_deg(double pha_deg, double hiLimit, double loLimit) KREVLIN_NOEXCEPT;

/**
 * Phase angle of an I/Q pair in radians, in [-pi, pi]:
 * I = 0: 0 for Q = 0, 1.570796326794897 for Q > 0, -1.570796326794897 for Q < 0;
 * I > 0: atan(Q / I);
 * I < 0: atan(Q / I) + 3.141592653589793 for Q > 0, atan(Q / I) - 3.141592653589793
 * for Q <= 0 (the negative real axis gives -pi). Negative zero counts as zero;
 * a NaN in either input gives NaN.
 * @param[in] I  in-phase component
 * @param[in] Q  quadrature component
 * @return the angle, radians
 */
KREVLIN_API double ORVIK_vectorPha_rad_norm(double I, double Q) KREVLIN_NOEXCEPT;

/**
 * Windowed demodulation at an IF of 3/14 of the sampling frequency. With
 * theta_n = (demodIdCur + n) * 1.3463968515384828 (the double nearest 3 pi / 7),
 * output i is (2/14) * sum of raw[n] * cos(theta_n) (I) and raw[n] * sin(theta_n)
 * (Q) over n = max(0, i - 13) .. i, formed as a running sum (each product
 * 2 * raw * coefficient / 14 added in sample order) minus the running sum 14
 * samples earlier: outputs 0..12 sum a window still filling, every later one
 * the 14 most recent samples. Each output is truncated toward zero to 16 bits;
 * a value outside -32768..32767 is stored as -32768. One pass, no allocation.
 * @param[in]  rawDataBuf  pointNum raw samples
 * @param[in]  pointNum    number of samples, >= 1
 * @param[in]  demodIdCur  coefficient index of rawDataBuf[0], >= 0; values above
 *                         13 are reduced modulo 14 (the reference phase repeats
 *                         every 14 samples)
 * @param[out] IOutBuf     pointNum in-phase outputs, counts
 * @param[out] QOutBuf     pointNum quadrature outputs, counts
 * @return 0; -1 a null array, pointNum <= 0 or demodIdCur < 0 (nothing written)
 */
KREVLIN_API int ORVIK_rfDemod(const int16_t *rawDataBuf, int pointNum, int demodIdCur,
                              int16_t *IOutBuf, int16_t *QOutBuf) KREVLIN_NOEXCEPT;

/**
 * IQ-sampling demodulation at an IF of 1/4 of the sampling frequency
 * (theta_n = n pi / 2). For i = 0 .. pointNum - 4, with r0..r3 = raw[i..i+3],
 * by i mod 4: 0: I = (r0 - r2)/2, Q = (r1 - r3)/2; 1: I = (r3 - r1)/2,
 * Q = (r0 - r2)/2; 2: I = (r2 - r0)/2, Q = (r3 - r1)/2; 3: I = (r1 - r3)/2,
 * Q = (r2 - r0)/2, each difference in 32-bit integers halved with truncation
 * toward zero. The last three outputs copy the output at pointNum - 4.
 * @param[in]  rawDataBuf  pointNum raw samples
 * @param[in]  pointNum    number of samples, >= 4
 * @param[out] IOutBuf     pointNum in-phase outputs, counts
 * @param[out] QOutBuf     pointNum quadrature outputs, counts
 * @return 0; -1 a null array or pointNum <= 3 (nothing written)
 */
KREVLIN_API int ORVIK_rfDemod_IQ(const int16_t *rawDataBuf, int pointNum,
                                 int16_t *IOutBuf, int16_t *QOutBuf) KREVLIN_NOEXCEPT;

/**
 * Demodulate an RF record: ORVIK_rfDemod(wfRaw, count, demodCoefIdCur, wfI, wfQ)
 * with count = pointNum limited to 65536 from above. Nothing else of the record
 * is read or written; elements of wfI and wfQ from count on are not touched.
 * @param[in,out] wf  the record
 * @return the status of ORVIK_rfDemod (-1 for pointNum <= 0 or a negative
 *         demodCoefIdCur); -1 wf is null
 */
KREVLIN_API int ORVIK_RFWaveformDemod(ORVIK_struc_RFWaveform *wf) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ORVIK_SIGNALPROCESS_H */
