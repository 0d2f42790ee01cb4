# SPDX-License-Identifier: BSD-3-Clause
"""The RF waveform road: raw samples -> I/Q -> amplitude and phase -> window means.

Two ways in:

* :func:`demodulate` works on arrays of any length: the windowed 3/14
  demodulator (``ORVIK_rfDemod``) or IQ sampling at 1/4 (``ORVIK_rfDemod_IQ``),
  then amplitude and phase by the record's own conversion
  (``ORVIK_RFWaveformIQ2AP``, fed 65536 samples at a time: it works sample by
  sample, so the result does not depend on the split).
* :class:`RFWaveform` holds one ``ORVIK_struc_RFWaveform`` record with its
  settings, as an IOC does, and runs the record's operations on it, the window
  average (``ORVIK_RFWaveformAvg``) included, and its full-precision average
  (``KREV_RFWaveformAvgFull``, :meth:`RFWaveform.average_full`).
  :class:`AnalogWaveform` does the same for an analog channel.

Every result is the library's own, bit for bit. A failure status becomes a
:class:`krevlin.KrevlinError`.
"""

import ctypes
import math
from typing import NamedTuple, Optional, Tuple, Union

import numpy as np
from numpy.typing import ArrayLike

from . import _batch, _convert, capi
from .errors import check
from .types import ORVIK_WF_POINT_NUM_MAX, ORVIK_struc_analogWaveform, ORVIK_struc_RFWaveform

__all__ = ["Demodulated", "Average", "Acquisition", "Settings", "PulseFigures", "PULSE_DTYPE",
           "demodulate", "iq_to_amp_pha", "averaging_window", "RFWaveform", "AnalogWaveform", "SCHEMES"]

SCHEMES = ("windowed", "iq")


class Demodulated(NamedTuple):
    """Per-sample results of :func:`demodulate`.

    Parameters
    ----------
    I, Q : numpy.ndarray of int16
        The demodulated counts.
    amp : numpy.ndarray of float64
        Amplitude, counts x amp_scale.
    pha_deg : numpy.ndarray of float64
        Phase, degrees in [-180, 180] (offset added).

    Examples
    --------
    >>> import numpy, krevlin
    >>> d = krevlin.demodulate(numpy.zeros(20, numpy.int16))
    >>> d._fields, d.amp.shape
    (('I', 'Q', 'amp', 'pha_deg'), (20,))
    """
    I: np.ndarray
    Q: np.ndarray
    amp: np.ndarray
    pha_deg: np.ndarray


class Average(NamedTuple):
    """Window means of a channel (:meth:`RFWaveform.average`,
    :meth:`RFWaveform.average_full`).

    Parameters
    ----------
    I, Q : float or numpy.ndarray
        The means of I and Q (whole counts on the record's road).
    amp : float or numpy.ndarray
        Their amplitude, x ampScale.
    pha_deg : float or numpy.ndarray
        Their phase, degrees, phase offset added, in [-180, 180].

    Examples
    --------
    >>> import krevlin
    >>> krevlin.Average(3.0, 4.0, 5.0, 53.13)._asdict()["amp"]
    5.0
    """
    I: float
    Q: float
    amp: float
    pha_deg: float


class Acquisition(NamedTuple):
    """One acquisition (or pulses) through :meth:`RFWaveform.process`.

    Parameters
    ----------
    I, Q, amp, pha_deg : numpy.ndarray
        Per-sample arrays (copies), of the input's shape.
    average : Average
        The window means (of arrays of shape (...,) for pulses).
    window : tuple of int or None
        The window in samples ``(start, length)``.
    time_ns : numpy.ndarray
        The time of each sample, ns.

    Examples
    --------
    >>> import numpy, krevlin
    >>> acq = krevlin.RFWaveform(100.0).process(numpy.zeros(50, numpy.int16))
    >>> acq.window, acq.time_ns[:3].tolist()
    ((0, 50), [0.0, 10.0, 20.0])
    """
    I: np.ndarray
    Q: np.ndarray
    amp: np.ndarray
    pha_deg: np.ndarray
    average: Average
    window: Tuple[int, int]
    time_ns: np.ndarray


class Settings(NamedTuple):
    """The settings of an RF channel (:class:`RFWaveform`), a small value that
    pickles (the archive road ships it to its workers).

    Parameters
    ----------
    sample_freq_mhz : float
        Sampling frequency, MHz.
    sample_delay_ns : float
        Time of sample 0, ns.
    avg_start_ns, avg_time_ns : float or None
        The averaging window's start and length, ns; None: the whole
        acquisition, as the tool's default.
    amp_scale : float
        Amplitude per count.
    pha_offset_deg : float
        Phase offset, degrees.
    demod_index : int
        Coefficient index of sample 0.

    Examples
    --------
    >>> import krevlin
    >>> s = krevlin.Settings(100.0, avg_start_ns=200.0)
    >>> krevlin.RFWaveform(**s._asdict()).settings == s
    True
    """
    sample_freq_mhz: float
    sample_delay_ns: float = 0.0
    avg_start_ns: Optional[float] = None
    avg_time_ns: Optional[float] = None
    amp_scale: float = 1.0
    pha_offset_deg: float = 0.0
    demod_index: int = 0


class PulseFigures(NamedTuple):
    """One pulse's summary, the figures of the tool's ``--pulses`` rows; a row
    of :data:`PULSE_DTYPE` as a named tuple, ``_asdict()`` feeds
    ``pandas.DataFrame`` row-wise.

    Parameters
    ----------
    pulse : int
        The pulse's index.
    windowStart, windowLength : int
        The window, first sample and length.
    avgDataI, avgDataQ, avgDataAmp, avgDataPha_deg : float
        The window means (I, Q, amplitude, phase in degrees).
    ampStd_pct, ampPtp_pct : float
        Standard deviation (divided by n) and peak-to-peak of the per-sample
        amplitude over the window, per cent of the window's mean amplitude.
    phaStd_deg, phaPtp_deg : float
        The same of the per-sample phase, degrees, each phase taken relative
        to the window's mean phase and wrapped into [-180, 180).

    Examples
    --------
    >>> import numpy, krevlin
    >>> row = numpy.zeros(1, krevlin.PULSE_DTYPE)[0]
    >>> krevlin.PulseFigures(*row.tolist()).windowLength
    0
    """
    pulse: int
    windowStart: int
    windowLength: int
    avgDataI: float
    avgDataQ: float
    avgDataAmp: float
    avgDataPha_deg: float
    ampStd_pct: float
    ampPtp_pct: float
    phaStd_deg: float
    phaPtp_deg: float


#: The dtype of a table of :class:`PulseFigures`, field for field.
PULSE_DTYPE = np.dtype([(name, np.int64 if name in ("pulse", "windowStart", "windowLength")
                         else np.float64) for name in PulseFigures._fields])


#: Pulses whose stability figures are computed together.
_FIGURE_BLOCK = 32


def _stability(amp, pha, mean_amp, mean_pha):
    """The four stability figures (see :class:`PulseFigures`) of each row of
    ``amp`` and ``pha`` (pulses x window samples), against the rows' means."""
    if amp.shape[1] == 0:
        nan = np.full(amp.shape[0], math.nan)
        return nan, nan, nan, nan
    rel = np.mod(pha - mean_pha[:, None] + 180.0, 360.0) - 180.0
    rel[rel >= 180.0] -= 360.0                  # a mod rounded up to 360
    with np.errstate(divide="ignore", invalid="ignore"):
        scale = 100.0 / mean_amp
    return (np.std(amp, axis=1) * scale, np.ptp(amp, axis=1) * scale,
            np.std(rel, axis=1), np.ptp(rel, axis=1))


def _check_scheme(scheme):
    if scheme not in SCHEMES:
        raise ValueError("scheme must be one of %s, not %r" % (", ".join(SCHEMES), scheme))


def _demod_arrays(raw, scheme, demod_index, I, Q):
    n = raw.size
    if scheme == "windowed":
        check("ORVIK_rfDemod", capi.ORVIK_rfDemod(raw, n, demod_index, I, Q),
              "%d samples, demod_index %d" % (n, demod_index))
    else:
        check("ORVIK_rfDemod_IQ", capi.ORVIK_rfDemod_IQ(raw, n, I, Q), "%d samples" % n)


def _iq_record():
    rec = ORVIK_struc_RFWaveform()
    check("ORVIK_initRFWaveform", capi.ORVIK_initRFWaveform(rec, 0))
    return rec


def _iq2ap(rec, I, Q, amp, pha):
    """amp and pha of one pulse by ``ORVIK_RFWaveformIQ2AP`` on ``rec``
    (scales set), 65536 samples at a time: it works sample by sample, so the
    result does not depend on the split."""
    n = I.size
    wfI, wfQ, wfAmp, wfPha = rec.wfI, rec.wfQ, rec.wfAmp, rec.wfPha_deg
    for lo in range(0, n, ORVIK_WF_POINT_NUM_MAX):
        hi = min(n, lo + ORVIK_WF_POINT_NUM_MAX)
        k = hi - lo
        _batch.copy(wfI[:k], I[lo:hi])
        _batch.copy(wfQ[:k], Q[lo:hi])
        rec.pointNum = k
        check("ORVIK_RFWaveformIQ2AP", capi.ORVIK_RFWaveformIQ2AP(rec))
        _batch.copy(amp[lo:hi], wfAmp[:k])
        _batch.copy(pha[lo:hi], wfPha[:k])


def _scaled_record(amp_scale, pha_offset_deg):
    rec = _batch.thread_record(_iq_record, "iq_record")
    rec.ampScale = amp_scale
    rec.phaOffset_deg = pha_offset_deg
    return rec


def iq_to_amp_pha(I: ArrayLike, Q: ArrayLike, amp_scale: float = 1.0, pha_offset_deg: float = 0.0,
                  workers: Optional[int] = None) -> Tuple[np.ndarray, np.ndarray]:
    """Amplitude and phase of 16-bit I/Q arrays by the record's conversion
    ``ORVIK_RFWaveformIQ2AP``: amp = sqrt(I^2 + Q^2) x amp_scale, phase in
    degrees + pha_offset_deg brought into [-180, 180].

    Parameters
    ----------
    I, Q : array_like of int16 values, shape (..., samples)
        Of one shape, any length (converted as :func:`demodulate` says).
    amp_scale : float
        Amplitude per count.
    pha_offset_deg : float
        Phase offset, degrees.
    workers : int, optional
        Threads the pulses (all axes but the last) are shared out over
        (default: one per processor).

    Returns
    -------
    amp, pha_deg : numpy.ndarray of float64
        Two new arrays of the inputs' shape.

    Raises
    ------
    TypeError
        Samples that are not integers.
    ValueError
        Samples outside 16 bits, I and Q of different shapes.

    Examples
    --------
    >>> import krevlin
    >>> amp, pha = krevlin.iq_to_amp_pha([3, 0], [4, -2], amp_scale=2.0)
    >>> amp.tolist(), pha.tolist()
    ([10.0, 4.0], [53.13010235415598, -90.00000000000001])
    """
    I = _convert.samples(I, "I", batch=True)
    Q = _convert.samples(Q, "Q", batch=True)
    if I.shape != Q.shape:
        raise ValueError("I and Q differ in shape (%s and %s)" % (I.shape, Q.shape))
    amp_scale = _convert.real(amp_scale, "amp_scale")
    pha_offset_deg = _convert.real(pha_offset_deg, "pha_offset_deg")
    amp = np.empty(I.shape)
    pha = np.empty(I.shape)
    I2, Q2, amp2, pha2 = (_convert.rows(a) for a in (I, Q, amp, pha))

    def work(pulses):
        # The conversion works sample by sample: a range of pulses, one block
        # in memory, goes through the record 65536 samples at a time.
        rows = slice(pulses.start, pulses.stop)
        _iq2ap(_scaled_record(amp_scale, pha_offset_deg), I2[rows].reshape(-1),
               Q2[rows].reshape(-1), amp2[rows].reshape(-1), pha2[rows].reshape(-1))

    _batch.run(I2.shape[0], work, workers)
    return amp, pha


def demodulate(raw: ArrayLike, scheme: str = "windowed", demod_index: int = 0,
               amp_scale: float = 1.0, pha_offset_deg: float = 0.0,
               out: Optional[Tuple[np.ndarray, np.ndarray]] = None,
               workers: Optional[int] = None) -> Demodulated:
    """Demodulate raw digitiser samples into I, Q, amplitude and phase.

    Parameters
    ----------
    raw : array_like of int16 values, shape (..., samples)
        Worked along the last axis: each pulse (each row of a 2-D pulses x
        samples array) is demodulated on its own, exactly as alone. An int16
        array passes without a copy; other integers that fit 16 bits are
        converted once.
    scheme : {"windowed", "iq"}
        ``"windowed"``: IF = 3/14 of the sampling frequency, 14-sample window
        (``ORVIK_rfDemod``); ``"iq"``: IF = 1/4 (``ORVIK_rfDemod_IQ``, at
        least 4 samples, the last three outputs copy the one before them).
    demod_index : int
        Coefficient index of each pulse's first sample (windowed scheme).
    amp_scale, pha_offset_deg : float
        Amplitude per count and phase offset (degrees) of the conversion
        ``ORVIK_RFWaveformIQ2AP``.
    out : tuple of two int16 arrays of ``raw``'s shape, optional
        Receive I and Q in place (checked, never converted).
    workers : int, optional
        Threads the pulses are shared out over (default: one per processor);
        the results do not depend on it.

    Returns
    -------
    Demodulated
        I, Q (int16), amplitude and phase (float64), each of ``raw``'s shape.

    Raises
    ------
    TypeError
        Samples that are not integers, a scalar, outputs of the wrong kind.
    ValueError
        Samples outside 16 bits, ``demod_index`` outside a C int, outputs
        sharing memory with each other or with ``raw``.
    KrevlinError
        A status of the library (too few samples, a negative index).

    Examples
    --------
    A carrier at 3/14 of the sampling frequency, amplitude 1000 counts:

    >>> import numpy, krevlin
    >>> t = numpy.arange(28)
    >>> raw = numpy.round(1000 * numpy.cos(2 * numpy.pi * 3 / 14 * t)).astype(numpy.int16)
    >>> d = krevlin.demodulate(raw)
    >>> d.I[13:16].tolist(), d.Q[13:16].tolist(), float(d.amp[20]), float(d.pha_deg[20])
    ([999, 999, 999], [0, 0, 0], 999.0, 0.0)

    Pulses along the last axis, here two of opposite sign:

    >>> two = krevlin.demodulate(numpy.stack([raw, -raw]))
    >>> two.I.shape, two.pha_deg[:, 27].tolist()
    ((2, 28), [0.0, -180.0])
    """
    _check_scheme(scheme)
    raw = _convert.samples(raw, "raw", batch=True)
    demod_index = _convert.integer(demod_index, "demod_index")
    amp_scale = _convert.real(amp_scale, "amp_scale")
    pha_offset_deg = _convert.real(pha_offset_deg, "pha_offset_deg")
    if out is None:
        I = np.zeros(raw.shape, np.int16)
        Q = np.zeros(raw.shape, np.int16)
    else:
        I, Q = _convert.output_pair(out, np.int16, raw.shape, raw)
    amp = np.empty(raw.shape)
    pha = np.empty(raw.shape)
    raw2, I2, Q2, amp2, pha2 = (_convert.rows(a) for a in (raw, I, Q, amp, pha))

    def work(pulses):
        for p in pulses:
            _demod_arrays(raw2[p], scheme, demod_index, I2[p], Q2[p])
        # The conversion works sample by sample: the range of pulses, one
        # block in memory, goes through the record 65536 samples at a time.
        rows = slice(pulses.start, pulses.stop)
        _iq2ap(_scaled_record(amp_scale, pha_offset_deg), I2[rows].reshape(-1),
               Q2[rows].reshape(-1), amp2[rows].reshape(-1), pha2[rows].reshape(-1))

    _batch.run(raw2.shape[0], work, workers)
    return Demodulated(I, Q, amp, pha)


_INT32_MAX = 2 ** 31 - 1


def _library_window(values, point_num):
    """``KREV_RFWaveformWindow`` of the four window settings (doubles) for
    ``point_num`` samples: ``(start, length)``, or None when refused."""
    rec = _batch.thread_record(ORVIK_struc_RFWaveform, "window_record")
    (rec.sampleFreq_MHz, rec.sampleDelay_ns, rec.avgStartTime_ns, rec.avgTime_ns) = values
    out = np.zeros(2, np.int32)
    if capi.KREV_RFWaveformWindow(rec, point_num, out[0:1], out[1:2]) != 0:
        return None
    return int(out[0]), int(out[1])


def averaging_window(sample_freq_mhz: float, sample_delay_ns: float, avg_start_ns: float,
                     avg_time_ns: float,
                     point_num: int = ORVIK_WF_POINT_NUM_MAX) -> Optional[Tuple[int, int]]:
    """The averaging window in samples, as the library forms it
    (``KREV_RFWaveformWindow``).

    start = trunc((avg_start_ns - sample_delay_ns) x f / 1000), length =
    trunc(f x avg_time_ns / 1000), a window running past the samples cut to
    end one short of the last.

    Parameters
    ----------
    sample_freq_mhz, sample_delay_ns, avg_start_ns, avg_time_ns : float
        The channel's settings (MHz, ns).
    point_num : int
        The number of samples (1 .. 2**31 - 1); the default 65536 gives the
        record's own window, that of ``ORVIK_RFWaveformAvg``.

    Returns
    -------
    tuple of int or None
        ``(start, length)`` (an empty window has length 0), or None when the
        library refuses the window (a non-finite setting, a start or length
        beyond 32 bits, a start before sample 0).

    Raises
    ------
    TypeError
        A non-integral ``point_num``, a setting that is not a real.
    ValueError
        ``point_num`` out of range.

    Examples
    --------
    >>> import krevlin
    >>> krevlin.averaging_window(100.0, 0.0, 1000.0, 5000.0)
    (100, 500)
    >>> krevlin.averaging_window(100.0, 0.0, 1000.0, 5000.0, point_num=400)
    (100, 299)
    >>> krevlin.averaging_window(100.0, 2000.0, 1000.0, 5000.0) is None
    True
    """
    values = tuple(_convert.real(v, k) for v, k in (
        (sample_freq_mhz, "sample_freq_mhz"), (sample_delay_ns, "sample_delay_ns"),
        (avg_start_ns, "avg_start_ns"), (avg_time_ns, "avg_time_ns")))
    return _library_window(values, _convert.integer(point_num, "point_num", 1, _INT32_MAX))


def _field(name, label, convert=_convert.real):
    """A property reading and writing the record's field ``name`` (its
    Python name ``label``), through the checked conversion."""
    return property(lambda self: getattr(self.record, name),
                    lambda self, value: setattr(self.record, name, convert(value, label)),
                    doc="the record's %s" % name)


def _window_field(name, label, flag):
    """A window setting: a real, or None for the default (the whole
    acquisition, as the tool does); ``flag`` records whether it was set."""
    def set_(self, value):
        if value is None:
            setattr(self, flag, False)
        else:
            setattr(self.record, name, _convert.real(value, label))
            setattr(self, flag, True)
    return property(lambda self: getattr(self.record, name), set_,
                    doc="the record's %s (None: the whole acquisition)" % name)


def _fmt(v):
    """A double as the tool prints it (shortest round trip, no trailing .0)."""
    text = repr(float(v))
    return text[:-2] if text.endswith(".0") else text


def _whole_length_ns(values, count):
    """avgTime_ns whose window, by the library's rule, holds exactly
    ``count`` samples (the tool's window over the whole acquisition):
    count x 1000 / f, moved by ulps until the truncated length is count."""
    f = values[0]
    t = count * 1000.0 / f

    def length(t):
        w = _library_window((f, 0.0, 0.0, t), _INT32_MAX)
        return -1 if w is None else w[1]

    for _ in range(64):
        if length(t) >= count:
            break
        t = math.nextafter(t, math.inf)
    for _ in range(64):
        if length(t) <= count:
            break
        t = math.nextafter(t, -math.inf)
    return t


class _Channel:
    """Settings and samples shared by the two waveform records."""

    _record_type = None
    _init = None

    def __init__(self, sample_freq_mhz, sample_delay_ns, avg_start_ns, avg_time_ns,
                 amp_scale, ch_id):
        self.record = self._record_type()
        self._start_given = self._length_given = False
        self._settled = None
        check(self._init, getattr(capi, self._init)(self.record, 0))
        self.record.chId = _convert.integer(ch_id, "ch_id", 0, 2 ** 32 - 1)
        self.sample_freq_mhz = sample_freq_mhz
        self.sample_delay_ns = sample_delay_ns
        self.avg_start_ns = avg_start_ns
        self.avg_time_ns = avg_time_ns
        self.amp_scale = amp_scale

    sample_freq_mhz = _field("sampleFreq_MHz", "sample_freq_mhz")
    sample_delay_ns = _field("sampleDelay_ns", "sample_delay_ns")
    avg_start_ns = _window_field("avgStartTime_ns", "avg_start_ns", "_start_given")
    avg_time_ns = _window_field("avgTime_ns", "avg_time_ns", "_length_given")
    amp_scale = _field("ampScale", "amp_scale")

    @property
    def point_num(self) -> int:
        return self.record.pointNum

    def load(self, raw: ArrayLike) -> None:
        """Copy raw 16-bit samples into the record's ``wfRaw`` and set ``pointNum``.

        Parameters
        ----------
        raw : array_like of int16 values, shape (samples,)
            At most 65536 samples, converted as :func:`demodulate` says.

        Raises
        ------
        TypeError
            Samples that are not integers.
        ValueError
            Samples outside 16 bits, more than 65536 samples.
        """
        raw = _convert.samples(raw, "raw")
        if raw.size > ORVIK_WF_POINT_NUM_MAX:
            raise ValueError("the record holds at most %d samples; got %d (use "
                             "krevlin.demodulate for longer arrays)"
                             % (ORVIK_WF_POINT_NUM_MAX, raw.size))
        _batch.copy(self.record.wfRaw[:raw.size], raw)
        self.record.pointNum = raw.size

    def _settings4(self):
        rec = self.record
        return (rec.sampleFreq_MHz, rec.sampleDelay_ns, rec.avgStartTime_ns, rec.avgTime_ns)

    def window(self) -> Optional[Tuple[int, int]]:
        """The record's averaging window in samples (:func:`averaging_window`;
        settings left at None are those of the whole acquisition loaded).

        Returns
        -------
        tuple of int or None
            ``(start, length)``, or None when the library refuses the window.
        """
        self._settle_window()
        return _library_window(self._settings4(), ORVIK_WF_POINT_NUM_MAX)

    def _settle_window(self):
        """Settings left at None: from sample 0 (or the start given) to the
        last sample loaded, as the tool's default window."""
        rec = self.record
        if not self._start_given:
            rec.avgStartTime_ns = rec.sampleDelay_ns
        key = (rec.pointNum, self._start_given, self._length_given) + self._settings4()
        if key == self._settled:
            return                          # the same acquisition length and settings
        if not self._length_given:
            last = min(max(rec.pointNum, 0), ORVIK_WF_POINT_NUM_MAX)
            values = self._settings4()
            w = _library_window(values[:3] + (0.0,), _INT32_MAX)
            first = w[0] if w is not None and w[0] < last else 0
            f = values[0]
            rec.avgTime_ns = (_whole_length_ns(values, last - first)
                              if math.isfinite(f) and f > 0 and last > first else 0.0)
        self._settled = (rec.pointNum, self._start_given, self._length_given) + self._settings4()

    def _checked_window(self):
        """The window, refused with the tool's words when the caller set it
        and it holds no sample (the record would average nothing into 0)."""
        w = self.window()
        if w is None or w[1] >= 1:
            return w
        uncut = _library_window(self._settings4(), _INT32_MAX)
        if uncut is not None and uncut[1] >= 1:
            raise ValueError("the averaging window holds no sample: it starts at sample %d, "
                             "where the record's cut leaves none of its %d samples"
                             % (w[0], ORVIK_WF_POINT_NUM_MAX))
        rec = self.record
        raise ValueError("the averaging window holds no sample (avg_time_ns %s ns is less "
                         "than one sample at %s MHz)"
                         % (_fmt(rec.avgTime_ns), _fmt(rec.sampleFreq_MHz)))

    def time_ns(self, count: Optional[int] = None) -> np.ndarray:
        """Time of each sample on the window's time axis, ns:
        sample_delay_ns + i x 1000 / sample_freq_mhz.

        Parameters
        ----------
        count : int, optional
            The number of samples (default: those loaded).

        Returns
        -------
        numpy.ndarray of float64
        """
        count = self.point_num if count is None else count
        return self.sample_delay_ns + np.arange(count) * (1000.0 / self.sample_freq_mhz)


class RFWaveform(_Channel):
    """One RF channel: an ``ORVIK_struc_RFWaveform`` record and its settings.

    ``sample_freq_mhz``, ``sample_delay_ns``, ``avg_start_ns``, ``avg_time_ns``,
    ``amp_scale``, ``pha_offset_deg`` and ``demod_index`` (the coefficient
    index of sample 0) are the record's settings and stay readable and
    writable as attributes. ``record`` is the record itself (its arrays are
    numpy views); ``I``, ``Q``, ``amp``, ``pha_deg`` are views of its first
    ``pointNum`` results, overwritten by the next acquisition.

    Parameters
    ----------
    sample_freq_mhz : float
        Sampling frequency, MHz.
    sample_delay_ns : float
        Time of sample 0, ns.
    avg_start_ns, avg_time_ns : float or None
        The averaging window's start and length, ns (None: the whole
        acquisition, as the tool's default).
    amp_scale : float
        Amplitude per count.
    pha_offset_deg : float
        Phase offset, degrees.
    demod_index : int
        Coefficient index of sample 0 (a C int).
    ch_id : int
        The record's channel id (0 .. 2**32 - 1).

    Examples
    --------
    Without window settings the whole acquisition is averaged (as the tool
    does); the first 13 samples are those of a window still filling:

    >>> import numpy, krevlin
    >>> t = numpy.arange(280)
    >>> raw = numpy.round(1000 * numpy.cos(2 * numpy.pi * 3 / 14 * t)).astype(numpy.int16)
    >>> acq = krevlin.RFWaveform(100.0).process(raw)
    >>> acq.window, acq.average
    ((0, 280), Average(I=977.0, Q=0.0, amp=977.0, pha_deg=0.0))
    >>> krevlin.RFWaveform(100.0, avg_start_ns=200.0).process(raw).average
    Average(I=999.0, Q=0.0, amp=999.0, pha_deg=0.0)
    """

    _record_type = ORVIK_struc_RFWaveform
    _init = "ORVIK_initRFWaveform"

    def __init__(self, sample_freq_mhz: float, sample_delay_ns: float = 0.0,
                 avg_start_ns: Optional[float] = None, avg_time_ns: Optional[float] = None,
                 amp_scale: float = 1.0, pha_offset_deg: float = 0.0, demod_index: int = 0,
                 ch_id: int = 0) -> None:
        super().__init__(sample_freq_mhz, sample_delay_ns, avg_start_ns, avg_time_ns,
                         amp_scale, ch_id)
        self.pha_offset_deg = pha_offset_deg
        self.demod_index = demod_index

    pha_offset_deg = _field("phaOffset_deg", "pha_offset_deg")
    demod_index = _field("demodCoefIdCur", "demod_index", _convert.integer)

    def demodulate(self, scheme: str = "windowed") -> None:
        """Demodulate ``wfRaw`` into ``wfI``, ``wfQ``.

        Parameters
        ----------
        scheme : {"windowed", "iq"}
            ``ORVIK_RFWaveformDemod`` for the windowed scheme,
            ``ORVIK_rfDemod_IQ`` on the record's own arrays for IQ sampling.

        Raises
        ------
        ValueError
            An unknown scheme.
        KrevlinError
            Too few samples loaded, a negative ``demod_index``.
        """
        _check_scheme(scheme)
        rec = self.record
        if scheme == "windowed":
            check("ORVIK_RFWaveformDemod", capi.ORVIK_RFWaveformDemod(rec),
                  "pointNum %d, demodCoefIdCur %d" % (rec.pointNum, rec.demodCoefIdCur))
        else:
            n = min(max(rec.pointNum, 0), ORVIK_WF_POINT_NUM_MAX)
            check("ORVIK_rfDemod_IQ",
                  capi.ORVIK_rfDemod_IQ(rec.wfRaw, n, rec.wfI, rec.wfQ), "pointNum %d" % n)

    def iq_to_amp_pha(self) -> None:
        """``ORVIK_RFWaveformIQ2AP``: amplitude and phase of every sample in use."""
        check("ORVIK_RFWaveformIQ2AP", capi.ORVIK_RFWaveformIQ2AP(self.record))

    def average(self) -> Average:
        """``ORVIK_RFWaveformAvg``: the window means of the record's I and Q.

        Returns
        -------
        Average
            Of floats: whole counts for I and Q.

        Raises
        ------
        ValueError
            An empty window the caller set, in the tool's words.
        KrevlinError
            A window the library refuses.
        """
        self._checked_window()
        rec = self.record
        check("ORVIK_RFWaveformAvg", capi.ORVIK_RFWaveformAvg(rec),
              "window start %r ns, length %r ns" % (rec.avgStartTime_ns, rec.avgTime_ns))
        return Average(rec.avgDataI, rec.avgDataQ, rec.avgDataAmp, rec.avgDataPha_deg)

    def average_full(self, raw: Optional[ArrayLike] = None,
                     workers: Optional[int] = None) -> Average:
        """``KREV_RFWaveformAvgFull``: the window means in full precision.

        The same window as :meth:`average`, the windowed demodulator's
        outputs kept in double, the means not truncated, from ``wfRaw`` (the
        record need not be demodulated).

        Parameters
        ----------
        raw : array_like of int16 values, shape (samples,) or (..., samples), optional
            Samples to load first (at most 65536 a pulse). Pulses (all axes
            but the last) go each through a record of their own with these
            settings, exactly as alone. None: the samples already loaded.
        workers : int, optional
            Threads over the pulses (default: one per processor); the
            results do not depend on it.

        Returns
        -------
        Average
            Of floats for one acquisition (I and Q are not whole counts
            here), of arrays of shape (...,) for pulses.

        Raises
        ------
        TypeError
            Samples that are not integers.
        ValueError
            More than 65536 samples a pulse, samples outside 16 bits.
        KrevlinError
            An empty or refused window, or a negative ``demod_index``.

        Examples
        --------
        >>> import numpy, krevlin
        >>> t = numpy.arange(280)
        >>> raw = numpy.round(1000 * numpy.cos(2 * numpy.pi * 3 / 14 * t)).astype(numpy.int16)
        >>> wf = krevlin.RFWaveform(100.0, avg_start_ns=200.0)
        >>> round(wf.average_full(raw).amp, 6), wf.window()
        (999.902437, (20, 260))
        >>> wf.average_full(numpy.stack([raw, raw // 2])).amp.round(6).tolist()
        [999.902437, 499.951219]
        """
        if raw is not None:
            raw = _convert.samples(raw, "raw", batch=True)
            if raw.ndim == 1:
                self.load(raw)
            else:
                raw2 = _convert.rows(raw)
                means = np.empty((4, raw2.shape[0]))

                def work(pulses):
                    wf = self._clone()
                    for p in pulses:
                        wf.load(raw2[p])
                        means[:, p] = wf.average_full()

                _batch.run(raw2.shape[0], work, workers)
                return Average(*(m.reshape(raw.shape[:-1]) for m in means))
        self._settle_window()
        rec = self.record
        out = [ctypes.c_double(math.nan) for _ in range(4)]
        check("KREV_RFWaveformAvgFull",
              capi.KREV_RFWaveformAvgFull(rec, *(ctypes.byref(v) for v in out)),
              "window start %r ns, length %r ns, demodCoefIdCur %d"
              % (rec.avgStartTime_ns, rec.avgTime_ns, rec.demodCoefIdCur))
        return Average(*(v.value for v in out))

    @property
    def settings(self) -> "Settings":
        """The channel's settings as :class:`Settings` (window settings left
        to the default are None); ``RFWaveform(**settings._asdict())`` makes
        the same channel."""
        return Settings(self.sample_freq_mhz, self.sample_delay_ns,
                        self.avg_start_ns if self._start_given else None,
                        self.avg_time_ns if self._length_given else None,
                        self.amp_scale, self.pha_offset_deg, self.demod_index)

    def _clone(self):
        return RFWaveform(**self.settings._asdict())

    def _process_one(self, raw, scheme):
        self.load(raw)
        self.demodulate(scheme)
        self.iq_to_amp_pha()
        return self.average()

    def process(self, raw: ArrayLike, scheme: str = "windowed",
                workers: Optional[int] = None) -> Acquisition:
        """The whole road: load, demodulate, amplitude and phase, window average.

        Parameters
        ----------
        raw : array_like of int16 values, shape (samples,) or (..., samples)
            One acquisition (at most 65536 samples) or pulses, each through
            the record on its own.
        scheme : {"windowed", "iq"}
            As for :func:`demodulate`.
        workers : int, optional
            Threads over the pulses (default: one per processor; each thread
            works on a record of its own with these settings).

        Returns
        -------
        Acquisition
            Copies: per-sample arrays of ``raw``'s shape, the means (arrays of
            shape (...,) for pulses), the window and the time axis.

        Raises
        ------
        ValueError
            More than 65536 samples a pulse, or an empty window the caller set
            (in the tool's words).
        KrevlinError
            A window the library refuses, a negative ``demod_index``.
        """
        _check_scheme(scheme)
        raw = _convert.samples(raw, "raw", batch=True)
        if raw.ndim == 1:
            avg = self._process_one(raw, scheme)
            n = self.point_num
            return Acquisition(self.I.copy(), self.Q.copy(), self.amp.copy(),
                               self.pha_deg.copy(), avg, self.window(), self.time_ns(n))
        shape = raw.shape
        raw2 = _convert.rows(raw)
        I = np.empty(raw2.shape, np.int16)
        Q = np.empty(raw2.shape, np.int16)
        amp = np.empty(raw2.shape)
        pha = np.empty(raw2.shape)
        means = np.empty((4, raw2.shape[0]))

        def work(pulses):
            wf = self._clone()
            for p in pulses:
                means[:, p] = wf._process_one(raw2[p], scheme)
                for out, used in ((I, wf.I), (Q, wf.Q), (amp, wf.amp), (pha, wf.pha_deg)):
                    _batch.copy(out[p], used)

        _batch.run(raw2.shape[0], work, workers)
        probe = self._clone()
        probe.load(raw2[0] if raw2.shape[0] else np.zeros(shape[-1], np.int16))
        return Acquisition(I.reshape(shape), Q.reshape(shape), amp.reshape(shape),
                           pha.reshape(shape), Average(*(m.reshape(shape[:-1]) for m in means)),
                           probe.window(), probe.time_ns(shape[-1]))

    def pulse_figures(self, raw: ArrayLike, full_precision: bool = False,
                      workers: Optional[int] = None) -> np.ndarray:
        """Per-pulse figures: the window, its means and the stability over the
        window (see :class:`PulseFigures`), every row the one the pulse alone
        gives.

        Parameters
        ----------
        raw : array_like of int16 values, shape (..., samples)
            Pulses of at most 65536 samples.
        full_precision : bool
            The means of ``KREV_RFWaveformAvgFull`` instead of the record road's
            whole counts.
        workers : int, optional
            Threads over the pulses (default: one per processor).

        Returns
        -------
        numpy.ndarray
            A structured array of shape (...,) and dtype :data:`PULSE_DTYPE`;
            ``pandas.DataFrame(table)`` takes it as it is.

        Raises
        ------
        ValueError
            More than 65536 samples a pulse, an empty window the caller set.
        KrevlinError
            A window the library refuses, a negative ``demod_index``.

        Examples
        --------
        >>> import numpy, krevlin
        >>> t = numpy.arange(280)
        >>> pulse = numpy.round(1000 * numpy.cos(2 * numpy.pi * 3 / 14 * t))
        >>> table = krevlin.RFWaveform(100.0, avg_start_ns=200.0).pulse_figures(
        ...     numpy.tile(pulse.astype(numpy.int16), (3, 1)))
        >>> table.shape, table["windowStart"].tolist(), table["avgDataAmp"].tolist()
        ((3,), [20, 20, 20], [999.0, 999.0, 999.0])
        >>> krevlin.PulseFigures(*table[0].tolist()).pulse
        0
        """
        raw = _convert.samples(raw, "raw", batch=True)
        raw2 = _convert.rows(raw)
        table = np.zeros(raw2.shape[0], PULSE_DTYPE)

        def work(pulses):
            wf = self._clone()
            for lo in range(pulses.start, pulses.stop, _FIGURE_BLOCK):
                hi = min(pulses.stop, lo + _FIGURE_BLOCK)
                wf._figures_block(raw2[lo:hi], full_precision, table[lo:hi])
                table["pulse"][lo:hi] = np.arange(lo, hi)

        _batch.run(raw2.shape[0], work, workers)
        return table.reshape(raw.shape[:-1])

    def _window_samples(self, raw, full_precision):
        """One pulse through the road: its means, the window and the
        per-sample amplitude and phase over the window."""
        if full_precision:
            self.load(raw)
            avg = self.average_full()
            start, length = self.window()
            near = np.empty((2, raw.size))
            check("KREV_demodNearIQ",
                  capi.KREV_demodNearIQ(self.record.wfRaw, raw.size, 3, 14, self.demod_index,
                                        near[0], near[1]))
            wI, wQ = near[:, start:start + length]
            amp = np.sqrt(wI * wI + wQ * wQ) * self.amp_scale
            pha = np.degrees(np.arctan2(wQ, wI)) + self.pha_offset_deg
        else:
            avg = self._process_one(raw, "windowed")
            start, length = self.window()
            amp = self.amp[start:start + length]
            pha = self.pha_deg[start:start + length]
        return avg, (start, length), amp, pha

    def _figures_block(self, rows, full_precision, table):
        """The rows of :meth:`pulse_figures` of a block of pulses of one
        length (so of one window): the road pulse by pulse, then the
        stability figures of the whole block at once (each row's figures
        are those of that row alone; few numpy calls a block keep the
        threads from queueing for the GIL)."""
        if not full_precision and rows.shape[0]:
            return self._record_block(rows, table)
        amp = pha = None
        means = np.empty((4, rows.shape[0]))
        for j in range(rows.shape[0]):
            avg, window, a, p = self._window_samples(rows[j], full_precision)
            if amp is None:
                amp = np.empty((rows.shape[0], a.size))
                pha = np.empty((rows.shape[0], a.size))
                table["windowStart"], table["windowLength"] = window
            amp[j] = a
            pha[j] = p
            means[:, j] = avg
        for name, m in zip(("avgDataI", "avgDataQ", "avgDataAmp", "avgDataPha_deg"), means):
            table[name] = m
        if amp is not None:
            (table["ampStd_pct"], table["ampPtp_pct"], table["phaStd_deg"],
             table["phaPtp_deg"]) = _stability(amp, pha, table["avgDataAmp"],
                                               table["avgDataPha_deg"])

    def _record_block(self, rows, table):
        """:meth:`_figures_block` on the record road: the calls of
        :meth:`process` on each pulse, the window formed once for the block
        (its pulses have one length)."""
        k, n = rows.shape
        self.load(rows[0])
        self.demodulate()
        self.iq_to_amp_pha()
        start, length = self._checked_window()
        rec = self.record
        raw_view, amp_view, pha_view = rec.wfRaw[:n], rec.wfAmp, rec.wfPha_deg
        amp = np.empty((k, length))
        pha = np.empty((k, length))
        means = np.empty((4, k))
        for j in range(k):
            if j:
                raw_view[...] = rows[j]
                check("ORVIK_RFWaveformDemod", capi.ORVIK_RFWaveformDemod(rec))
                check("ORVIK_RFWaveformIQ2AP", capi.ORVIK_RFWaveformIQ2AP(rec))
            check("ORVIK_RFWaveformAvg", capi.ORVIK_RFWaveformAvg(rec))
            means[:, j] = (rec.avgDataI, rec.avgDataQ, rec.avgDataAmp, rec.avgDataPha_deg)
            amp[j] = amp_view[start:start + length]
            pha[j] = pha_view[start:start + length]
        table["windowStart"], table["windowLength"] = start, length
        for name, m in zip(("avgDataI", "avgDataQ", "avgDataAmp", "avgDataPha_deg"), means):
            table[name] = m
        (table["ampStd_pct"], table["ampPtp_pct"], table["phaStd_deg"],
         table["phaPtp_deg"]) = _stability(amp, pha, table["avgDataAmp"], table["avgDataPha_deg"])

    def _used(self, name):
        n = min(max(self.record.pointNum, 0), ORVIK_WF_POINT_NUM_MAX)
        return getattr(self.record, name)[:n]

    I = property(lambda self: self._used("wfI"), doc="view of wfI[:pointNum]")
    Q = property(lambda self: self._used("wfQ"), doc="view of wfQ[:pointNum]")
    amp = property(lambda self: self._used("wfAmp"), doc="view of wfAmp[:pointNum]")
    pha_deg = property(lambda self: self._used("wfPha_deg"), doc="view of wfPha_deg[:pointNum]")


class AnalogWaveform(_Channel):
    """One analog channel: an ``ORVIK_struc_analogWaveform`` record.
    :meth:`process` scales the samples and averages them over the window.

    Parameters
    ----------
    sample_freq_mhz : float
        Sampling frequency, MHz.
    sample_delay_ns : float
        Time of sample 0, ns.
    avg_start_ns, avg_time_ns : float or None
        The averaging window's start and length, ns (None: the whole
        acquisition, as the tool's default).
    amp_scale : float
        Value per count.
    ch_id : int
        The record's channel id (0 .. 2**32 - 1).

    Examples
    --------
    >>> import krevlin
    >>> an = krevlin.AnalogWaveform(100.0, amp_scale=0.5)
    >>> amp, avg = an.process([10, 20, 30, 40])
    >>> amp.tolist(), avg
    ([5.0, 10.0, 15.0, 20.0], 12.5)
    """

    _record_type = ORVIK_struc_analogWaveform
    _init = "ORVIK_initAnalogWaveform"

    def __init__(self, sample_freq_mhz: float, sample_delay_ns: float = 0.0,
                 avg_start_ns: Optional[float] = None, avg_time_ns: Optional[float] = None,
                 amp_scale: float = 1.0, ch_id: int = 0) -> None:
        super().__init__(sample_freq_mhz, sample_delay_ns, avg_start_ns, avg_time_ns,
                         amp_scale, ch_id)

    def scale(self) -> None:
        """``ORVIK_analogWaveformScale``: wfAmp = ampScale x wfRaw."""
        check("ORVIK_analogWaveformScale", capi.ORVIK_analogWaveformScale(self.record))

    def average(self) -> float:
        """``ORVIK_analogWaveformAvg``: ampScale x the truncated window mean of
        wfRaw.

        Returns
        -------
        float

        Raises
        ------
        ValueError
            An empty window the caller set, in the tool's words.
        KrevlinError
            A window the library refuses.
        """
        self._checked_window()
        check("ORVIK_analogWaveformAvg", capi.ORVIK_analogWaveformAvg(self.record))
        return self.record.avgData

    def process(self, raw: ArrayLike,
                workers: Optional[int] = None) -> Tuple[np.ndarray, Union[float, np.ndarray]]:
        """Load, scale and average.

        Parameters
        ----------
        raw : array_like of int16 values, shape (samples,) or (..., samples)
            One acquisition or pulses, each through a record of its own.
        workers : int, optional
            Threads over the pulses (default: one per processor).

        Returns
        -------
        amp : numpy.ndarray of float64
            The scaled samples (a copy), of ``raw``'s shape.
        average : float or numpy.ndarray
            The window mean, of shape (...,) for pulses.

        Raises
        ------
        ValueError
            More than 65536 samples a pulse, an empty window the caller set.
        KrevlinError
            A window the library refuses.
        """
        raw = _convert.samples(raw, "raw", batch=True)
        if raw.ndim == 1:
            self.load(raw)
            self.scale()
            avg = self.average()
            return self.amp.copy(), avg
        raw2 = _convert.rows(raw)
        amp = np.empty(raw2.shape)
        avgs = np.empty(raw2.shape[0])
        settings = dict(sample_freq_mhz=self.sample_freq_mhz,
                        sample_delay_ns=self.sample_delay_ns,
                        avg_start_ns=self.avg_start_ns if self._start_given else None,
                        avg_time_ns=self.avg_time_ns if self._length_given else None,
                        amp_scale=self.amp_scale, ch_id=self.record.chId)

        def work(pulses):
            an = AnalogWaveform(**settings)
            for p in pulses:
                amp[p], avgs[p] = an.process(raw2[p])

        _batch.run(raw2.shape[0], work, workers)
        return amp.reshape(raw.shape), avgs.reshape(raw.shape[:-1])

    @property
    def amp(self) -> np.ndarray:
        """View of wfAmp[:pointNum]."""
        n = min(max(self.record.pointNum, 0), ORVIK_WF_POINT_NUM_MAX)
        return self.record.wfAmp[:n]
