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
from typing import Tuple, Union

import numpy as np
from numpy.typing import ArrayLike

from . import _convert, capi
from .errors import check

__all__ = ["DecayFit", "ForwardReflected", "decay_fit", "detuning", "lfd_fit",
           "calibrate_forward_reflected", "simulate", "distort", "HALFBW_OBSERVABLE"]

#: KREV_CAVITY_HALFBW_OBSERVABLE: where the half-bandwidth is estimated
#: per sample, |2 Re(V_f V*) - |V|^2| must reach this fraction of |V|^2.
HALFBW_OBSERVABLE = 1e-2

class DecayFit(namedtuple("DecayFit", "half_bandwidth_hz detuning_hz amp0 pha0_deg "
                                      "sd_half_bandwidth_hz sd_detuning_hz")):
    """Result of :func:`decay_fit`.

    Parameters
    ----------
    half_bandwidth_hz, detuning_hz : float
        f_half and df, Hz.
    amp0, pha0_deg : float
        Amplitude and phase (degrees) of the decay's first sample.
    sd_half_bandwidth_hz, sd_detuning_hz : float
        Standard deviations of f_half and df from the Fisher information
        (noise estimated from the residual).

    Examples
    --------
    >>> from krevlin import cavity
    >>> cavity.DecayFit(200.0, 50.0, 1.0, 0.0, 0.1, 0.1).loaded_q(1.3e9)
    3250000.0
    """
    __slots__ = ()

    def loaded_q(self, f0_hz: float) -> float:
        """The loaded Q, f0 / (2 f_half).

        Parameters
        ----------
        f0_hz : float
            The mode's frequency, Hz.

        Returns
        -------
        float
        """
        return f0_hz / (2.0 * self.half_bandwidth_hz)


class ForwardReflected(namedtuple("ForwardReflected", "a b c d")):
    """The waves from the measured forward F and reflected R
    (:func:`calibrate_forward_reflected`): V_f = a F + b R, V_r = c F + d R.

    Parameters
    ----------
    a, b, c, d : complex
        The four coefficients.

    Examples
    --------
    >>> from krevlin import cavity
    >>> cavity.ForwardReflected(1, 0, 0, 1)._asdict()["d"]
    1
    """
    __slots__ = ()


def _split(z, name):
    z = np.asarray(z)
    if z.ndim != 1:
        raise ValueError("%s must be one-dimensional" % name)
    if z.dtype.kind not in "iufc":
        raise TypeError("%s must hold numbers; got dtype %s" % (name, z.dtype))
    z = z.astype(np.complex128, copy=False)
    return np.ascontiguousarray(z.real, dtype=np.float64), np.ascontiguousarray(z.imag,
                                                                               dtype=np.float64)


def decay_fit(probe: ArrayLike, dt_s: float) -> DecayFit:
    """Least-squares fit of V_k = A0 exp(j phi0) exp((-2 pi f_half + j 2 pi df)
    k dt_s) to a decay (``KREV_cavity_decay_fit``).

    Parameters
    ----------
    probe : array_like of complex, 1-D
        The decay, time 0 at its first sample.
    dt_s : float
        The sampling interval, s.

    Returns
    -------
    DecayFit

    Raises
    ------
    TypeError
        Non-numeric samples, a ``dt_s`` that is not a real.
    ValueError
        A ``probe`` that is not 1-D.
    KrevlinError
        A status of the library (too few samples, ``dt_s`` <= 0, no decay).

    Examples
    --------
    >>> import numpy
    >>> from krevlin import cavity
    >>> V = cavity.simulate(numpy.zeros(400), 1e-6, 200.0, 50.0, v0=1.0)   # a free decay
    >>> f = cavity.decay_fit(V, 1e-6)
    >>> round(f.half_bandwidth_hz, 6), round(f.detuning_hz, 6), round(f.amp0, 9)
    (200.0, 50.0, 1.0)
    """
    I, Q = _split(probe, "probe")
    out = np.full(6, np.nan)
    status = capi.KREV_cavity_decay_fit(I, Q, I.size, _convert.real(dt_s, "dt_s"), out[0:1], out[1:2],
                                        out[2:3], out[3:4], out[4:5], out[5:6])
    check("KREV_cavity_decay_fit", status, "%d samples, dt_s %r" % (I.size, dt_s))
    return DecayFit(*(float(v) for v in out))


def detuning(probe: ArrayLike, forward: ArrayLike, dt_s: float, deriv_window: int = 5,
             half_bandwidth_hz: float = 0.0) -> Tuple[np.ndarray, np.ndarray]:
    """Detuning at every sample of a pulse from the cavity equation
    (``KREV_cavity_detuning``), dV/dt the least-squares slope over
    ``deriv_window`` samples.

    Parameters
    ----------
    probe, forward : array_like of complex, 1-D
        The probe V and the forward wave V_f (in the probe's units), of one
        length.
    dt_s : float
        The sampling interval, s.
    deriv_window : int
        Samples of the slope window (odd, at least 3).
    half_bandwidth_hz : float
        The half-bandwidth, Hz; 0: estimated at every sample too (NaN where
        the field is near its steady state).

    Returns
    -------
    half_bandwidth_hz, detuning_hz : numpy.ndarray of float64
        Of the record's length, NaN where not computed.

    Raises
    ------
    TypeError
        Non-numeric samples, a non-integral ``deriv_window``.
    ValueError
        Inputs that are not 1-D or differ in length, ``deriv_window``
        outside a C int.
    KrevlinError
        A status of the library (an even or too short window, ...).

    Examples
    --------
    >>> import numpy
    >>> from krevlin import cavity
    >>> drive = numpy.ones(300)
    >>> V = cavity.simulate(drive, 1e-6, 200.0, 50.0)           # filling from 0
    >>> hb, df = cavity.detuning(V, drive, 1e-6, half_bandwidth_hz=200.0)
    >>> round(float(df[100]), 2), int(numpy.isnan(df).sum())
    (50.0, 4)
    """
    pI, pQ = _split(probe, "probe")
    fI, fQ = _split(forward, "forward")
    if pI.size != fI.size:
        raise ValueError("probe and forward differ in length (%d and %d)" % (pI.size, fI.size))
    hb = np.full(pI.size, np.nan)
    df = np.full(pI.size, np.nan)
    status = capi.KREV_cavity_detuning(pI, pQ, fI, fQ, pI.size, _convert.real(dt_s, "dt_s"),
                                       _convert.integer(deriv_window, "deriv_window"),
                                       _convert.real(half_bandwidth_hz, "half_bandwidth_hz"),
                                       hb, df)
    check("KREV_cavity_detuning", status, "%d samples, deriv_window %r" % (pI.size, deriv_window))
    return hb, df


def lfd_fit(amp: ArrayLike, detuning_hz: ArrayLike) -> Tuple[float, float]:
    """The Lorentz-force detuning line df = df0 - K amp^2 through the samples
    (``KREV_cavity_lfd_fit``; NaN samples skipped).

    Parameters
    ----------
    amp : array_like
        The field amplitude at each sample.
    detuning_hz : array_like
        The detuning at each sample, Hz (e.g. from :func:`detuning`).

    Returns
    -------
    K, df0 : float
        K in Hz per unit of ``amp`` squared; df0 in Hz.

    Raises
    ------
    ValueError
        Lengths that differ.
    KrevlinError
        A status of the library (fewer than 2 usable samples, one amplitude).

    Examples
    --------
    >>> from krevlin import cavity
    >>> cavity.lfd_fit([1.0, 2.0, 3.0], [9.0, 6.0, 1.0])
    (1.0, 10.0)
    """
    amp = np.ascontiguousarray(amp, dtype=np.float64).ravel()
    det = np.ascontiguousarray(detuning_hz, dtype=np.float64).ravel()
    if amp.size != det.size:
        raise ValueError("amp and detuning_hz differ in length (%d and %d)"
                         % (amp.size, det.size))
    out = np.full(2, np.nan)
    status = capi.KREV_cavity_lfd_fit(amp, det, amp.size, out[0:1], out[1:2])
    check("KREV_cavity_lfd_fit", status, "%d samples" % amp.size)
    return float(out[0]), float(out[1])


def calibrate_forward_reflected(probe: ArrayLike, forward: ArrayLike, reflected: ArrayLike,
                                dt_s: float, half_bandwidth_hz: float, detuning_hz: float,
                                deriv_window: int = 5) -> ForwardReflected:
    """a, b, c, d of V_f = a F + b R and V_r = c F + d R
    (``KREV_cavity_calib_fwd_refl``).

    Parameters
    ----------
    probe, forward, reflected : array_like of complex, 1-D
        The probe V and the measured forward F and reflected R, of one length.
    dt_s : float
        The sampling interval, s.
    half_bandwidth_hz, detuning_hz : float
        The (constant) half-bandwidth and detuning, Hz, e.g. those of
        :func:`decay_fit`.
    deriv_window : int
        Samples of the slope window of dV/dt.

    Returns
    -------
    ForwardReflected

    Raises
    ------
    TypeError
        Non-numeric samples, a non-integral ``deriv_window``.
    ValueError
        Inputs that are not 1-D or differ in length.
    KrevlinError
        A status of the library.

    Examples
    --------
    >>> import numpy
    >>> from krevlin import cavity
    >>> drive = numpy.ones(300)
    >>> V = cavity.simulate(drive, 1e-6, 200.0, 50.0)
    >>> F, R = cavity.distort(V, drive, 1.0, 0.1, 0.0, 1.0)
    >>> c = cavity.calibrate_forward_reflected(V, F, R, 1e-6, 200.0, 50.0)
    >>> [round(abs(v), 4) for v in c]
    [1.0, 0.1, 0.0, 1.0]
    """
    pI, pQ = _split(probe, "probe")
    fI, fQ = _split(forward, "forward")
    rI, rQ = _split(reflected, "reflected")
    if not pI.size == fI.size == rI.size:
        raise ValueError("probe, forward and reflected differ in length")
    out = np.full(8, np.nan)
    status = capi.KREV_cavity_calib_fwd_refl(
        pI, pQ, fI, fQ, rI, rQ, pI.size, _convert.real(dt_s, "dt_s"),
        _convert.integer(deriv_window, "deriv_window"),
        _convert.real(half_bandwidth_hz, "half_bandwidth_hz"),
        _convert.real(detuning_hz, "detuning_hz"), out)
    check("KREV_cavity_calib_fwd_refl", status, "%d samples, deriv_window %r" % (pI.size, deriv_window))
    return ForwardReflected(*(complex(out[2 * i], out[2 * i + 1]) for i in range(4)))


def simulate(drive: ArrayLike, dt_s: float, half_bandwidth_hz: float, detuning_hz: float,
             k_lfd: float = 0.0, tau_m_s: float = 0.0, v0: complex = 0.0,
             substeps: int = 16) -> Union[np.ndarray, Tuple[np.ndarray, np.ndarray]]:
    """The field V at t_k = k dt_s for the drive V_f held over each sample
    interval [t_k, t_k + dt_s), from V(0) = ``v0`` (numpy, independent of
    the estimators).

    With ``k_lfd`` 0 the parameters are constant and each step is exact:
    V_{k+1} = V_k E + (E - 1) / a 2 w V_f,k, a = -(w - j dw), E = exp(a dt_s).
    Otherwise the detuning is df(t) with d(df)/dt = (df0 - K |V|^2 - df) / tau_m
    (``tau_m_s`` 0: df = df0 - K |V|^2 at once), integrated by the classical
    Runge-Kutta method with ``substeps`` steps per sample.

    Parameters
    ----------
    drive : array_like of complex
        The forward wave V_f at each sample.
    dt_s : float
        The sampling interval, s.
    half_bandwidth_hz : float
        f_half, Hz.
    detuning_hz : float
        df (df0 with Lorentz-force detuning), Hz.
    k_lfd : float
        K, Hz per unit of |V|^2 (0: none).
    tau_m_s : float
        The mechanical time constant, s (0: the detuning follows at once).
    v0 : complex
        The field at t = 0.
    substeps : int
        Runge-Kutta steps per sample.

    Returns
    -------
    numpy.ndarray of complex, or (numpy.ndarray, numpy.ndarray)
        V; with ``k_lfd`` not 0, ``(V, detuning_hz_at_each_sample)``.

    Raises
    ------
    TypeError
        A non-integral ``substeps``.
    ValueError
        ``substeps`` < 1.

    Examples
    --------
    >>> import numpy
    >>> from krevlin import cavity
    >>> V = cavity.simulate(numpy.ones(20000), 1e-6, 200.0, 0.0)   # filling to 2 V_f
    >>> round(abs(V[-1]), 9)
    2.0
    >>> V, df = cavity.simulate(numpy.ones(5), 1e-6, 200.0, 0.0, k_lfd=1.0, substeps=4)
    >>> df.shape
    (5,)
    """
    substeps = _convert.integer(substeps, "substeps", 1)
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


def distort(probe: ArrayLike, forward_true: ArrayLike, a: complex, b: complex, c: complex,
            d: complex) -> Tuple[np.ndarray, np.ndarray]:
    """The measured forward F and reflected R of the true waves, for
    V_f = a F + b R and V_r = c F + d R (V_r = V - V_f).

    Parameters
    ----------
    probe, forward_true : array_like of complex
        The probe V and the true forward wave V_f.
    a, b, c, d : complex
        The mixing of the measured waves (ad - bc not 0).

    Returns
    -------
    F, R : numpy.ndarray of complex

    Examples
    --------
    >>> from krevlin import cavity
    >>> F, R = cavity.distort([2.0], [1.0], 1.0, 0.0, 0.0, 2.0)
    >>> F.tolist(), R.tolist()
    ([(1+0j)], [(0.5+0j)])
    """
    V = np.asarray(probe, dtype=np.complex128)
    Vf = np.asarray(forward_true, dtype=np.complex128)
    Vr = V - Vf
    det = a * d - b * c
    return (d * Vf - b * Vr) / det, (a * Vr - c * Vf) / det
