# SPDX-License-Identifier: BSD-3-Clause
"""Full-precision estimators of an RF carrier (``KREV_signalProcess.h``).

Beside the specified road, which stores every demodulated sample as a 16-bit
count and truncates every window mean to a whole count:

* :func:`demodulate_near_iq`: windowed ("near-IQ") demodulation at an IF of
  ``cycles``/``period`` of the sampling frequency (3/14, 1/4, 2/7, 7/33, ...),
  I and Q in double precision (``KREV_demodNearIQ``);
* :func:`fit_sine`: the least-squares fit of I cos(theta) + Q sin(theta) +
  offset at a known frequency (``KREV_fitSine``, ``KREV_fitSine_short`` for
  16-bit samples);
* :meth:`krevlin.RFWaveform.average_full`: the record's window average
  without truncation (``KREV_RFWaveformAvgFull``).

The reference phase of sample n is theta_n = 2 pi cycles (start_index + n) /
period, the sign convention of the demodulators: A cos(theta + phi) has
I = A cos(phi), Q = -A sin(phi). A pair (cycles, period) is accepted when
0 < 2 cycles < period and gcd(cycles, period) = 1. A failure status becomes
:class:`krevlin.KrevlinError`.
"""

import ctypes
import math
from typing import NamedTuple, Optional, Tuple

import numpy as np
from numpy.typing import ArrayLike

from . import _batch, _convert, capi
from .errors import check

__all__ = ["NearIQ", "SineFit", "demodulate_near_iq", "fit_sine"]


class NearIQ(NamedTuple):
    """Per-sample I and Q of the windowed demodulator (:func:`demodulate_near_iq`).

    Parameters
    ----------
    I, Q : numpy.ndarray of float64
        Counts, of the input's shape; :attr:`amp` gives sqrt(I^2 + Q^2).

    Examples
    --------
    >>> import numpy, krevlin
    >>> krevlin.NearIQ(numpy.array([3.0]), numpy.array([-4.0])).amp.tolist()
    [5.0]
    """
    I: np.ndarray
    Q: np.ndarray

    @property
    def amp(self) -> np.ndarray:
        """sqrt(I^2 + Q^2) per sample (numpy)."""
        return np.sqrt(self.I * self.I + self.Q * self.Q)


def _phase_deg(I, Q):
    """The library's phase of an I/Q pair, in degrees."""
    return capi.ORVIK_vectorPha_rad_norm(I, Q) * 180.0 / 3.141592653589793


class SineFit(NamedTuple):
    """A sine fit (:func:`fit_sine`): data ~ I cos(theta) + Q sin(theta) + offset.

    Parameters
    ----------
    I, Q : float or numpy.ndarray
        The quadratures (:attr:`amp`, :attr:`pha_deg` give their polar form).
    offset : float or numpy.ndarray
        The constant term.
    residual_rms : float or numpy.ndarray
        sqrt(mean of squared residuals).

    Examples
    --------
    >>> import krevlin
    >>> s = krevlin.SineFit(I=0.0, Q=-2.0, offset=1.0, residual_rms=0.0)
    >>> s.amp, round(s.pha_deg, 12)
    (2.0, -90.0)
    """
    I: float
    Q: float
    offset: float
    residual_rms: float

    @property
    def amp(self) -> float:
        """Amplitude sqrt(I^2 + Q^2)."""
        return math.sqrt(self.I * self.I + self.Q * self.Q)

    @property
    def pha_deg(self) -> float:
        """Phase of (I, Q) in degrees, by the library's quadrant rules
        (``ORVIK_vectorPha_rad_norm``)."""
        return _phase_deg(self.I, self.Q)


def _pair(cycles, period):
    """cycles and period as C ints (the checked conversion)."""
    return _convert.integer(cycles, "cycles"), _convert.integer(period, "period")


def _start(start_index, period, negative_allowed):
    """The start index as a C int: the phase depends on it modulo the period
    only, so an integer of any size is reduced first (a negative one where it
    is refused is passed on to be refused)."""
    start_index = _convert.integer(start_index, "start_index", -math.inf, math.inf)
    if period <= 0 or (start_index < 0 and not negative_allowed):
        return max(min(start_index, 2147483647), -2147483648)
    return start_index % period


def demodulate_near_iq(raw: ArrayLike, cycles: int = 3, period: int = 14, start_index: int = 0,
                       out: Optional[Tuple[np.ndarray, np.ndarray]] = None,
                       workers: Optional[int] = None) -> NearIQ:
    """Windowed demodulation at cycles/period in double precision
    (``KREV_demodNearIQ``).

    Output n is (2/period) times the sum of raw[m] cos(theta_m) (I) and
    raw[m] sin(theta_m) (Q) over the last ``period`` samples m <= n; the
    first ``period`` - 1 outputs sum a window still filling. For 3/14 these
    are ``ORVIK_rfDemod``'s outputs before their 16-bit conversion.

    Parameters
    ----------
    raw : array_like of int16 values, shape (..., samples)
        Any length; each pulse (all axes but the last) demodulated on its own
        (converted as :func:`krevlin.demodulate` says).
    cycles, period : int
        The IF, cycles per period samples (0 < 2 cycles < period, no common
        divisor).
    start_index : int
        Any integer >= 0: the coefficient index of each pulse's first sample.
    out : tuple of two float64 arrays of ``raw``'s shape, optional
        Receive I and Q in place.
    workers : int, optional
        Threads over the pulses (default: one per processor).

    Returns
    -------
    NearIQ
        I and Q of ``raw``'s shape.

    Raises
    ------
    TypeError
        Samples that are not integers, a non-integral ``cycles``, ``period``
        or ``start_index``, outputs of the wrong kind.
    ValueError
        Samples outside 16 bits, outputs sharing memory.
    KrevlinError
        A refused pair or a negative ``start_index`` (-1).

    Examples
    --------
    >>> import numpy, krevlin
    >>> t = numpy.arange(28)
    >>> raw = numpy.round(1000 * numpy.cos(2 * numpy.pi * 3 / 14 * t)).astype(numpy.int16)
    >>> near = krevlin.demodulate_near_iq(raw)
    >>> round(float(near.I[13]), 6), round(float(near.Q[13]), 6)
    (999.902437, 0.0)
    """
    raw = _convert.samples(raw, "raw", batch=True)
    n = raw.shape[-1]
    if out is None:
        I = np.zeros(raw.shape)
        Q = np.zeros(raw.shape)
    else:
        I, Q = _convert.output_pair(out, np.float64, raw.shape, raw)
    cycles, period = _pair(cycles, period)
    start = _start(start_index, period, False)
    raw2, I2, Q2 = (_convert.rows(a) for a in (raw, I, Q))

    def work(pulses):
        for p in pulses:
            check("KREV_demodNearIQ",
                  capi.KREV_demodNearIQ(raw2[p], n, cycles, period, start, I2[p], Q2[p]),
                  "%d samples, %d/%d, start_index %d" % (n, cycles, period, start_index))

    _batch.run(raw2.shape[0], work, workers)
    return NearIQ(I, Q)


def fit_sine(data: ArrayLike, cycles: int = 3, period: int = 14, start_index: int = 0,
             workers: Optional[int] = None) -> SineFit:
    """Least-squares fit data[n] ~ I cos(theta_n) + Q sin(theta_n) + offset at
    the known frequency cycles/period (``KREV_fitSine``).

    Parameters
    ----------
    data : array_like, shape (..., samples)
        At least 3 samples a pulse; each pulse is fitted on its own. An int16
        array goes to ``KREV_fitSine_short`` without a copy (the same results
        as the same values as doubles); other reals are taken as float64.
    cycles, period : int
        The frequency, cycles per period samples (0 < 2 cycles < period, no
        common divisor).
    start_index : int
        Any integer: the index of each pulse's first sample on the reference
        phase.
    workers : int, optional
        Threads over the pulses (default: one per processor).

    Returns
    -------
    SineFit
        Of floats for 1-D data, else of arrays of shape (...,).

    Raises
    ------
    TypeError
        A non-integral ``cycles``, ``period`` or ``start_index``.
    KrevlinError
        A refused pair or too few samples (-1), a window so short against the
        period that the system is singular (3).

    Examples
    --------
    >>> import numpy, krevlin
    >>> t = numpy.arange(28)
    >>> s = krevlin.fit_sine(1000 * numpy.cos(2 * numpy.pi * 3 / 14 * t + 0.5))
    >>> round(s.amp, 9), round(s.pha_deg, 6), round(s.residual_rms, 9)
    (1000.0, -28.64789, 0.0)
    """
    array = data if isinstance(data, np.ndarray) else np.asarray(data)
    if array.dtype == np.int16:
        values = _convert.samples(array, "data", batch=True)
        name = "KREV_fitSine_short"
    else:
        values = _convert.doubles(array, "data", batch=True)
        name = "KREV_fitSine"
    cycles, period = _pair(cycles, period)
    start = _start(start_index, period, True)
    n = values.shape[-1]
    rows = _convert.rows(values)
    res = np.full((4, rows.shape[0]), np.nan)
    func = getattr(capi, name)

    def work(pulses):
        out = [ctypes.c_double(math.nan) for _ in range(4)]
        refs = [ctypes.byref(r) for r in out]
        for p in pulses:
            check(name, func(rows[p], n, cycles, period, start, *refs),
                  "%d samples, %d/%d" % (n, cycles, period))
            res[:, p] = [r.value for r in out]

    _batch.run(rows.shape[0], work, workers)
    if values.ndim == 1:
        return SineFit(*(float(v) for v in res[:, 0]))
    return SineFit(*(r.reshape(values.shape[:-1]) for r in res))
