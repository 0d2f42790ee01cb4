/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file KREV_cavity.h
 * @brief Cavity diagnostics from the probe, forward and reflected I/Q: loaded
 * Q and detuning from the decay, the detuning (and half-bandwidth) at every
 * sample of a pulse, the Lorentz-force detuning constant, and the calibration
 * of the forward and reflected channels against the probe.
 *
 * The model is the baseband equation of a standing-wave cavity mode, with the
 * complex envelopes V = I + jQ (probe, in its calibrated units) and V_f (the
 * forward wave in the same units), sampled every dt_s seconds:
 *
 *   dV/dt = -(w - j dw) V + 2 w V_f,   w = 2 pi f_half, dw = 2 pi df,
 *
 * f_half the half-bandwidth (Hz), df the detuning (Hz), the loaded Q
 * f0 / (2 f_half) and the reflected wave V_r = V - V_f. After the pulse
 * (V_f = 0, constant parameters) the field decays as
 * V(t) = A0 exp(j phi0) exp((-w + j dw) t).
 *
 * Nothing here allocates or prints; the inputs are only read; arguments are
 * tested in the documented order before anything is written, and the outputs
 * are written only on status 0.
 */
#ifndef KREV_CAVITY_H
#define KREV_CAVITY_H

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Where KREV_cavity_detuning estimates the half-bandwidth, it does so only
 * where |2 Re(V_f V*) - |V|^2| >= KREV_CAVITY_HALFBW_OBSERVABLE |V|^2.
 *
 * The half-bandwidth is the ratio Re(dV/dt V*) / (2 Re(V_f V*) - |V|^2), and
 * both terms vanish in the steady state: an error e w |V|^2 in the numerator
 * (a relative error e of the derivative, from noise or from the slope over
 * the window) becomes a relative error e |V|^2 / |denominator| of w, at most
 * e / KREV_CAVITY_HALFBW_OBSERVABLE = 100 e. During a fill on resonance the
 * denominator is |V|^2 exp(-w t) / (1 - exp(-w t)), so the value 1e-2 keeps
 * the first 4.6 time constants of the fill (the field further than 1 % from
 * its steady state) and drops the flat top, where the ratio is 0 / 0.
 */
#define KREV_CAVITY_HALFBW_OBSERVABLE 1e-2

/**
 * KREV_cavity_calib_fwd_refl refuses a fit whose two-column design
 * [F, R] (each column scaled to unit norm) has a reciprocal condition number
 * (smallest over largest singular value) below this: F and R are collinear
 * to within 1e-10, and the split of the probe between them would be noise.
 */
#define KREV_CAVITY_CALIB_MIN_RCOND 1e-10

/**
 * Half-bandwidth and detuning from the decay of the field after the pulse.
 *
 * Fits V_k = A0 exp(j phi0) exp((-2 pi f_half + j 2 pi df) k dt_s),
 * k = 0 .. pointNum - 1 (time 0 at the first sample), by least squares over
 * the complex samples: the maximum-likelihood fit for white Gaussian noise of
 * one variance on I and Q. The start is a log-linear fit of ln|V| weighted by
 * |V|^2 for A0 and f_half, the argument of sum V_{k+1} conj(V_k) for the
 * rotation per sample (so |df| dt_s < 1/2 is needed), and the best complex
 * amplitude for those two; Levenberg-Marquardt (damped Gauss-Newton) then
 * converges to the minimum: until a step changes A0 by at most 1e-10 A0,
 * phi0 by at most 1e-10 rad and the rates by at most
 * 1e-10 (|rate| + 1 / pointNum) per sample, or no step lowers the sum of
 * squares any more (the minimum to rounding), within 200 evaluations.
 *
 * The standard deviations are those of the Fisher information at the
 * estimate, with the noise variance per component estimated as
 * RSS / (2 pointNum - 4): for both rates
 * sigma^2 / (A0^2 sum_k e_k (k - kbar)^2) with e_k = exp(-4 pi f_half k dt_s)
 * and kbar = sum k e_k / sum e_k, in (samples)^-2, divided by (2 pi dt_s)^2.
 *
 * A record that shows no decay can give f_half <= 0; it is returned as
 * fitted.
 *
 * @param[in]  I, Q                pointNum samples of the probe in the decay
 * @param[in]  pointNum            number of samples, >= 4
 * @param[in]  dt_s                sample interval, s, finite and > 0
 * @param[out] halfBandwidth_Hz    f_half, Hz
 * @param[out] detuning_Hz         df, Hz (positive: the phase rises)
 * @param[out] amp0                A0, the fitted amplitude at the first sample
 * @param[out] pha0_deg            phi0, degrees in (-180, 180]
 * @param[out] sdHalfBandwidth_Hz  may be null; standard deviation of f_half, Hz
 * @param[out] sdDetuning_Hz       may be null; standard deviation of df, Hz
 * @return 0 fitted; 1 I, Q or a non-optional output is null; 2 pointNum < 4
 *         or dt_s not finite and > 0; 3 no fit: a sample is not finite, the
 *         samples are all zero (or all but one), or the fit did not converge
 *         or left a value that is not finite. Nothing is written on 1, 2, 3.
 */
KREVLIN_API int KREV_cavity_decay_fit(const double *I, const double *Q, int pointNum, double dt_s,
                                      double *halfBandwidth_Hz, double *detuning_Hz, double *amp0,
                                      double *pha0_deg, double *sdHalfBandwidth_Hz,
                                      double *sdDetuning_Hz) KREVLIN_NOEXCEPT;

/**
 * Detuning, and where it is not given the half-bandwidth, at every sample of
 * a pulse from the cavity equation.
 *
 * dV/dt at sample k is the least-squares slope over the derivWindow samples
 * centred on k, sum_{i=-h..h} i V_{k+i} / (dt_s sum i^2), h = (derivWindow - 1) / 2;
 * the samples k < h and k >= pointNum - h (whose window does not fit) are
 * NaN in both outputs. With p = dV/dt V*, q = V_f V* and n = |V|^2:
 *   w  = Re p / (2 Re q - n)              (halfBandwidth_Hz = 0)
 *   dw = (Im p - 2 w Im q) / n,
 * f_half = w / (2 pi), df = dw / (2 pi). With halfBandwidth_Hz > 0 that value
 * is w / (2 pi) and only the second line is used. A sample with n = 0, or
 * whose result is not finite (values too large to square), is NaN in both;
 * where the half-bandwidth is estimated and
 * |2 Re q - n| < KREV_CAVITY_HALFBW_OBSERVABLE n (the field at or near its
 * steady state, where it is not observable) both outputs are NaN there: pass
 * the half-bandwidth from the decay fit (KREV_cavity_decay_fit) instead.
 *
 * @param[in]  probeI, probeQ       probe V, pointNum samples each
 * @param[in]  fwdI, fwdQ           forward wave V_f in the probe's units
 *                                  (calibrated, e.g. by
 *                                  KREV_cavity_calib_fwd_refl), pointNum each
 * @param[in]  pointNum             number of samples, >= 4
 * @param[in]  dt_s                 sample interval, s, finite and > 0
 * @param[in]  derivWindow          samples of the slope, odd, >= 3, <= pointNum
 * @param[in]  halfBandwidth_Hz     0 to estimate f_half at every sample, or the
 *                                  known f_half (Hz, finite, > 0)
 * @param[out] halfBandwidthOut_Hz  may be null; pointNum values: f_half at each
 *                                  sample (the value given, where it is given),
 *                                  NaN where not computed
 * @param[out] detuningOut_Hz       pointNum values: df at each sample, Hz, NaN
 *                                  where not computed
 * @return 0 computed; 1 an input array or detuningOut_Hz is null;
 *         2 pointNum < 4, dt_s not finite and > 0, derivWindow even, < 3 or
 *         > pointNum, halfBandwidth_Hz negative or not finite; 3 a sample is
 *         not finite. Nothing is written on 1, 2, 3.
 */
KREVLIN_API int KREV_cavity_detuning(const double *probeI, const double *probeQ,
                                     const double *fwdI, const double *fwdQ, int pointNum,
                                     double dt_s, int derivWindow, double halfBandwidth_Hz,
                                     double *halfBandwidthOut_Hz,
                                     double *detuningOut_Hz) KREVLIN_NOEXCEPT;

/**
 * Lorentz-force detuning constant: the least-squares line
 * df = df0 - K amp^2 through the samples (amp[i]^2, detuning_Hz[i]).
 *
 * Samples where amp or detuning is not finite (the NaN of
 * KREV_cavity_detuning) are skipped. The line is fitted with centred sums.
 * With amp in MV, K is in Hz/MV^2. This is the static model: a mechanical
 * response that lags |V|^2 biases K (the detuning follows amp^2 late).
 *
 * @param[in]  amp          pointNum field amplitudes, e.g. |V|
 * @param[in]  detuning_Hz  pointNum detunings, Hz
 * @param[in]  pointNum     number of samples, >= 1
 * @param[out] kLfd         K, Hz per amp unit squared
 * @param[out] detuning0_Hz df0, the detuning at zero field, Hz
 * @return 0 fitted; 1 a null pointer; 2 pointNum < 1; 3 fewer than 2 usable
 *         samples, all usable amplitudes squared equal, or a result that is
 *         not finite. Nothing is written on 1, 2, 3.
 */
KREVLIN_API int KREV_cavity_lfd_fit(const double *amp, const double *detuning_Hz, int pointNum,
                                    double *kLfd, double *detuning0_Hz) KREVLIN_NOEXCEPT;

/**
 * Calibration of the measured forward F and reflected R signals against the
 * probe: the true waves are V_f = a F + b R and V_r = c F + d R.
 *
 * Since V = V_f + V_r, the least-squares fit V ~ x F + y R over all samples
 * gives x = a + c and y = b + d. The forward wave is reconstructed from the
 * probe alone, V_f = (dV/dt + (w - j dw) V) / (2 w), with dV/dt the slope of
 * KREV_cavity_detuning over derivWindow samples, at the samples whose window
 * fits; its least-squares fit by a F + b R there gives a and b; c = x - a and
 * d = y - b. Both fits are solved by a Gram-Schmidt QR of the column-scaled
 * design (reorthogonalised once), not by normal equations.
 *
 * The detuning is assumed constant over the samples: a normal-conducting
 * cavity, or the flat top of a superconducting cavity whose Lorentz-force
 * detuning is compensated. A detuning that varies within the samples biases
 * a and b. The samples should hold no switching of the drive inside a
 * derivative window (the slope of a kink is not the derivative on either
 * side), and should not be a flat top alone (F and R collinear: status 3).
 *
 * @param[in]  probeI, probeQ     probe V, pointNum samples each
 * @param[in]  fwdI, fwdQ         measured forward F, pointNum samples each
 * @param[in]  reflI, reflQ       measured reflected R, pointNum samples each
 * @param[in]  pointNum           number of samples, >= derivWindow + 2
 * @param[in]  dt_s               sample interval, s, finite and > 0
 * @param[in]  derivWindow        samples of the slope, odd, >= 3
 * @param[in]  halfBandwidth_Hz   f_half, Hz, finite and > 0 (e.g. from the decay fit)
 * @param[in]  detuning_Hz        df, Hz, finite, constant over the samples
 * @param[out] abcd               8 values: Re a, Im a, Re b, Im b, Re c, Im c,
 *                                Re d, Im d
 * @return 0 calibrated; 1 a null pointer; 2 derivWindow even or < 3,
 *         pointNum < derivWindow + 2, dt_s or halfBandwidth_Hz not finite and
 *         > 0, detuning_Hz not finite; 3 a sample is not finite, F and R too
 *         close to collinear for either fit (reciprocal condition number below
 *         KREV_CAVITY_CALIB_MIN_RCOND, or a column all zero), or a result
 *         that is not finite. abcd is written only on 0.
 */
KREVLIN_API int KREV_cavity_calib_fwd_refl(const double *probeI, const double *probeQ,
                                           const double *fwdI, const double *fwdQ,
                                           const double *reflI, const double *reflQ, int pointNum,
                                           double dt_s, int derivWindow, double halfBandwidth_Hz,
                                           double detuning_Hz, double *abcd) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KREV_CAVITY_H */
