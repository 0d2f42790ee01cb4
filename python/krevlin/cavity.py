# SPDX-License-Identifier: BSD-3-Clause
"""Cavity diagnostics (``KREV_cavity.h``) and a numpy cavity simulator.

The model is the baseband equation of a standing-wave cavity mode, with the
complex envelopes V (probe) and V_f (forward wave, in the probe's units)::

    dV/dt = -(w - j dw) V + 2 w V_f,   w = 2 pi f_half,  dw = 2 pi df

f_half the half-bandwidth and df the detuning, in Hz; the loaded Q is
f0 / (2 f_half) and the reflected wave V_r = V - V_f.

* :func:`decay_fit`: f_half, df, amplitude and phase from the decay after the
  pulse, with standard deviations (``KREV_cavity_decay_fit``).
* :func:`detuning`: the detuning (and the half-bandwidth, where it is not
  given) at every sample of a pulse (``KREV_cavity_detuning``).
* :func:`lfd_fit`: the Lorentz-force detuning constant K of
  df = df0 - K amp^2 (``KREV_cavity_lfd_fit``).
* :func:`calibrate_forward_reflected`: a, b, c, d of V_f = a F + b R and
  V_r = c F + d R for measured forward F and reflected R
  (``KREV_cavity_calib_fwd_refl``).
* :func:`simulate` and :func:`distort`: a simulator for one's own studies
  (exact steps for constant parameters; Runge-Kutta for Lorentz-force
  detuning through a first-order mechanical response), independent of the
  estimators.

Signals are complex arrays (or anything numpy makes one of); a failure status
raises :class:`KrevlinError`.
"""

from collections import namedtuple

import numpy as np

from . import capi
from .errors import check

__all__ = ["DecayFit", "ForwardReflected", "decay_fit", "detuning", "lfd_fit",
           "calibrate_forward_reflected", "simulate", "distort", "HALFBW_OBSERVABLE"]

#: KREV_CAVITY_HALFBW_OBSERVABLE: where the half-bandwidth is estimated
#: per sample, |2 Re(V_f V*) - |V|^2| must reach this fraction of |V|^2.
HALFBW_OBSERVABLE = 1e-2

class DecayFit(namedtuple("DecayFit", "half_bandwidth_hz detuning_hz amp0 pha0_deg "
                                      "sd_half_bandwidth_hz sd_detuning_hz")):
    """Result of :func:`decay_fit`; :meth:`loaded_q` gives f0 / (2 f_half)."""
    __slots__ = ()

    def loaded_q(self, f0_hz):
        return f0_hz / (2.0 * self.half_bandwidth_hz)


ForwardReflected = namedtuple("ForwardReflected", "a b c d")
ForwardReflected.__doc__ = ("V_f = a F + b R, V_r = c F + d R (complex), from "
                            ":func:`calibrate_forward_reflected`.")


def _split(z, name):
    z = np.asarray(z)
    if z.ndim != 1:
        raise ValueError("%s must be one-dimensional" % name)
    if z.dtype.kind not in "iufc":
        raise TypeError("%s must hold numbers; got dtype %s" % (name, z.dtype))
    z = z.astype(np.complex128, copy=False)
    return np.ascontiguousarray(z.real, dtype=np.float64), np.ascontiguousarray(z.imag,
                                                                               dtype=np.float64)


def decay_fit(probe, dt_s):
    """Least-squares fit of V_k = A0 exp(j phi0) exp((-2 pi f_half + j 2 pi df) k dt_s)
    to the decay ``probe`` (time 0 at its first sample). Returns
    :class:`DecayFit` with the standard deviations of f_half and df from the
    Fisher information (noise estimated from the residual)."""
    I, Q = _split(probe, "probe")
    out = np.full(6, np.nan)
    status = capi.KREV_cavity_decay_fit(I, Q, I.size, float(dt_s), out[0:1], out[1:2],
                                        out[2:3], out[3:4], out[4:5], out[5:6])
    check("KREV_cavity_decay_fit", status, "%d samples, dt_s %r" % (I.size, dt_s))
    return DecayFit(*(float(v) for v in out))


def detuning(probe, forward, dt_s, deriv_window=5, half_bandwidth_hz=0.0):
    """Detuning at every sample from the cavity equation, dV/dt the
    least-squares slope over ``deriv_window`` samples; with
    ``half_bandwidth_hz`` 0 the half-bandwidth is estimated at every sample
    too (NaN where the field is near its steady state). Returns
    ``(half_bandwidth_hz, detuning_hz)``, two arrays of the record's length
    (NaN where not computed)."""
    pI, pQ = _split(probe, "probe")
    fI, fQ = _split(forward, "forward")
    if pI.size != fI.size:
        raise ValueError("probe and forward differ in length (%d and %d)" % (pI.size, fI.size))
    hb = np.full(pI.size, np.nan)
    df = np.full(pI.size, np.nan)
    status = capi.KREV_cavity_detuning(pI, pQ, fI, fQ, pI.size, float(dt_s), int(deriv_window),
                                       float(half_bandwidth_hz), hb, df)
    check("KREV_cavity_detuning", status, "%d samples, deriv_window %r" % (pI.size, deriv_window))
    return hb, df


def lfd_fit(amp, detuning_hz):
    """The line df = df0 - K amp^2 through the samples (NaN skipped).
    Returns ``(K, df0)``: K in Hz per unit of ``amp`` squared."""
    amp = np.ascontiguousarray(amp, dtype=np.float64).ravel()
    det = np.ascontiguousarray(detuning_hz, dtype=np.float64).ravel()
    if amp.size != det.size:
        raise ValueError("amp and detuning_hz differ in length (%d and %d)"
                         % (amp.size, det.size))
    out = np.full(2, np.nan)
    status = capi.KREV_cavity_lfd_fit(amp, det, amp.size, out[0:1], out[1:2])
    check("KREV_cavity_lfd_fit", status, "%d samples" % amp.size)
    return float(out[0]), float(out[1])


def calibrate_forward_reflected(probe, forward, reflected, dt_s, half_bandwidth_hz,
                                detuning_hz, deriv_window=5):
    """a, b, c, d of V_f = a F + b R and V_r = c F + d R from the probe, the
    measured forward F and reflected R, with the (constant) half-bandwidth and
    detuning, e.g. those of :func:`decay_fit`. Returns
    :class:`ForwardReflected`."""
    pI, pQ = _split(probe, "probe")
    fI, fQ = _split(forward, "forward")
    rI, rQ = _split(reflected, "reflected")
    if not pI.size == fI.size == rI.size:
        raise ValueError("probe, forward and reflected differ in length")
    out = np.full(8, np.nan)
    status = capi.KREV_cavity_calib_fwd_refl(pI, pQ, fI, fQ, rI, rQ, pI.size, float(dt_s),
                                             int(deriv_window), float(half_bandwidth_hz),
                                             float(detuning_hz), out)
    check("KREV_cavity_calib_fwd_refl", status, "%d samples, deriv_window %r" % (pI.size, deriv_window))
    return ForwardReflected(*(complex(out[2 * i], out[2 * i + 1]) for i in range(4)))


def simulate(drive, dt_s, half_bandwidth_hz, detuning_hz, k_lfd=0.0, tau_m_s=0.0, v0=0.0,
             substeps=16):
    """The field V at t_k = k dt_s for the drive V_f held over each sample
    interval [t_k, t_k + dt_s), from V(0) = ``v0``.

    With ``k_lfd`` 0 the parameters are constant and each step is exact:
    V_{k+1} = V_k E + (E - 1) / a 2 w V_f,k, a = -(w - j dw), E = exp(a dt_s).
    Otherwise the detuning is df(t) with d(df)/dt = (df0 - K |V|^2 - df) / tau_m
    (``tau_m_s`` 0: df = df0 - K |V|^2 at once), ``detuning_hz`` being df0,
    integrated by the classical Runge-Kutta method with ``substeps`` steps per
    sample. Returns ``V`` (complex array), and with Lorentz-force detuning
    ``(V, detuning_hz_at_each_sample)``."""
    drive = np.asarray(drive, dtype=np.complex128).ravel()
    n = drive.size
    w = 2 * np.pi * half_bandwidth_hz
    if k_lfd == 0.0:
        a = complex(-w, 2 * np.pi * detuning_hz)
        x, y = a.real * dt_s, a.imag * dt_s
        em1 = complex(np.expm1(x) * np.cos(y) - 2 * np.sin(0.5 * y) ** 2, np.exp(x) * np.sin(y))
        E = em1 + 1.0
        G = em1 / a * 2 * w
        V = np.empty(n, dtype=np.complex128)
        v = complex(v0)
        for k in range(n):
            V[k] = v
            v = v * E + G * drive[k]
        return V
    h = dt_s / substeps

    def static(v):
        return 2 * np.pi * (detuning_hz - k_lfd * abs(v) ** 2)

    def deriv(v, dw, vf):
        dw_now = dw if tau_m_s > 0 else static(v)
        dv = -(w - 1j * dw_now) * v + 2 * w * vf
        ddw = (static(v) - dw) / tau_m_s if tau_m_s > 0 else 0.0
        return dv, ddw

    V = np.empty(n, dtype=np.complex128)
    det = np.empty(n)
    v, dw = complex(v0), static(complex(v0))
    for k in range(n):
        V[k] = v
        det[k] = (dw if tau_m_s > 0 else static(v)) / (2 * np.pi)
        vf = drive[k]
        for _ in range(substeps):
            k1 = deriv(v, dw, vf)
            k2 = deriv(v + 0.5 * h * k1[0], dw + 0.5 * h * k1[1], vf)
            k3 = deriv(v + 0.5 * h * k2[0], dw + 0.5 * h * k2[1], vf)
            k4 = deriv(v + h * k3[0], dw + h * k3[1], vf)
            v += h / 6 * (k1[0] + 2 * k2[0] + 2 * k3[0] + k4[0])
            dw += h / 6 * (k1[1] + 2 * k2[1] + 2 * k3[1] + k4[1])
    return V, det


def distort(probe, forward_true, a, b, c, d):
    """The measured forward F and reflected R of the true waves (V_f and
    V_r = V - V_f) for V_f = a F + b R, V_r = c F + d R. Returns ``(F, R)``."""
    V = np.asarray(probe, dtype=np.complex128)
    Vf = np.asarray(forward_true, dtype=np.complex128)
    Vr = V - Vf
    det = a * d - b * c
    return (d * Vf - b * Vr) / det, (a * Vr - c * Vf) / det
