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
from typing import NamedTuple, Tuple

import numpy as np

from . import _convert, capi
from .errors import check
from .types import ORVIK_WF_POINT_NUM_MAX, ORVIK_struc_analogWaveform, ORVIK_struc_RFWaveform

__all__ = ["Demodulated", "Average", "Acquisition", "demodulate", "iq_to_amp_pha",
           "averaging_window", "RFWaveform", "AnalogWaveform", "SCHEMES"]

SCHEMES = ("windowed", "iq")


class Demodulated(NamedTuple):
    """Per-sample results: I and Q (int16 counts), amplitude (counts x
    amp_scale) and phase (degrees in [-180, 180])."""
    I: np.ndarray
    Q: np.ndarray
    amp: np.ndarray
    pha_deg: np.ndarray


class Average(NamedTuple):
    """Window means: I and Q (whole counts), their amplitude (x ampScale) and
    phase (degrees, phase offset added, in [-180, 180])."""
    I: float
    Q: float
    amp: float
    pha_deg: float


class Acquisition(NamedTuple):
    """One acquisition through :meth:`RFWaveform.process`: per-sample arrays
    (copies), the window means, the window in samples ``(start, length)``
    and the time of each sample in ns."""
    I: np.ndarray
    Q: np.ndarray
    amp: np.ndarray
    pha_deg: np.ndarray
    average: Average
    window: Tuple[int, int]
    time_ns: np.ndarray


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


def iq_to_amp_pha(I, Q, amp_scale=1.0, pha_offset_deg=0.0):
    """Amplitude and phase of 16-bit I/Q arrays of any length, by the record's
    conversion ``ORVIK_RFWaveformIQ2AP``: amp = sqrt(I^2 + Q^2) x amp_scale,
    phase in degrees + pha_offset_deg brought into [-180, 180].

    ``I`` and ``Q``: 16-bit samples (converted as :mod:`krevlin._convert` says).
    Returns ``(amp, pha_deg)``, two new float64 arrays.
    """
    I = _convert.samples(I, "I")
    Q = _convert.samples(Q, "Q")
    _convert.same_length("I", I, "Q", Q)
    amp_scale = _convert.real(amp_scale, "amp_scale")
    pha_offset_deg = _convert.real(pha_offset_deg, "pha_offset_deg")
    n = I.size
    amp = np.empty(n)
    pha = np.empty(n)
    rec = ORVIK_struc_RFWaveform()
    check("ORVIK_initRFWaveform", capi.ORVIK_initRFWaveform(rec, 0))
    rec.ampScale = amp_scale
    rec.phaOffset_deg = pha_offset_deg
    wfI, wfQ, wfAmp, wfPha = rec.wfI, rec.wfQ, rec.wfAmp, rec.wfPha_deg
    for lo in range(0, n, ORVIK_WF_POINT_NUM_MAX):
        hi = min(n, lo + ORVIK_WF_POINT_NUM_MAX)
        k = hi - lo
        wfI[:k] = I[lo:hi]
        wfQ[:k] = Q[lo:hi]
        rec.pointNum = k
        check("ORVIK_RFWaveformIQ2AP", capi.ORVIK_RFWaveformIQ2AP(rec))
        amp[lo:hi] = wfAmp[:k]
        pha[lo:hi] = wfPha[:k]
    return amp, pha


def demodulate(raw, scheme="windowed", demod_index=0, amp_scale=1.0, pha_offset_deg=0.0,
               out=None):
    """Demodulate raw digitiser samples into I, Q, amplitude and phase.

    ``raw``: 16-bit samples, any length (an int16 array passes without a copy;
    other integer arrays and lists whose values fit 16 bits are converted once;
    floating-point data is refused with TypeError).
    ``scheme``: ``"windowed"`` (IF = 3/14 of the sampling frequency, 14-sample
    window, ``ORVIK_rfDemod``; ``demod_index`` is the coefficient index of
    ``raw[0]``) or ``"iq"`` (IF = 1/4, ``ORVIK_rfDemod_IQ``, at least 4 samples,
    the last three outputs copy the one before them).
    ``out``: optionally ``(I, Q)``, two int16 arrays of ``raw``'s length that
    receive the demodulated samples in place (checked, never converted).
    Returns :class:`Demodulated`.
    """
    _check_scheme(scheme)
    raw = _convert.samples(raw, "raw")
    demod_index = _convert.integer(demod_index, "demod_index")
    n = raw.size
    if out is None:
        I = np.zeros(n, np.int16)
        Q = np.zeros(n, np.int16)
    else:
        I, Q = _convert.output_pair(out, np.int16, n, raw)
    _demod_arrays(raw, scheme, demod_index, I, Q)
    amp, pha = iq_to_amp_pha(I, Q, amp_scale, pha_offset_deg)
    return Demodulated(I, Q, amp, pha)


def _fits_int32(v):
    return -2147483649.0 < v < 2147483648.0


def averaging_window(sample_freq_mhz, sample_delay_ns, avg_start_ns, avg_time_ns):
    """The averaging window in samples, ``(start, length)``, as the record's
    averages form it (Orvik_signalProcess.h): start = trunc((avg_start_ns -
    sample_delay_ns) x f / 1000), length = trunc(f x avg_time_ns / 1000), a
    window running past 65536 samples cut to end at index 65534. ``None`` when
    the library refuses the window (non-finite setting, a start or length
    beyond 32 bits, a start before sample 0). A length <= 0 is an empty window.
    """
    values = tuple(_convert.real(v, k) for v, k in (
        (sample_freq_mhz, "sample_freq_mhz"), (sample_delay_ns, "sample_delay_ns"),
        (avg_start_ns, "avg_start_ns"), (avg_time_ns, "avg_time_ns")))
    sample_freq_mhz, sample_delay_ns, avg_start_ns, avg_time_ns = values
    if not all(math.isfinite(v) for v in values):
        return None
    start = (avg_start_ns - sample_delay_ns) * sample_freq_mhz / 1000.0
    length = sample_freq_mhz * avg_time_ns / 1000.0
    if not (_fits_int32(start) and _fits_int32(length)):
        return None
    start, length = int(start), int(length)      # int() truncates toward zero
    if start < 0:
        return None
    if start + length > ORVIK_WF_POINT_NUM_MAX:
        length = ORVIK_WF_POINT_NUM_MAX - 1 - start
    return start, length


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


def whole_length_ns(sample_freq_mhz, count):
    """avgTime_ns whose truncated length in samples is exactly ``count``, as
    the tool forms the window over the whole acquisition."""
    t = count * 1000.0 / sample_freq_mhz
    for _ in range(64):
        if int(sample_freq_mhz * t / 1000.0) >= count:
            break
        t = math.nextafter(t, math.inf)
    for _ in range(64):
        if int(sample_freq_mhz * t / 1000.0) <= count:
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
    def point_num(self):
        return self.record.pointNum

    def load(self, raw):
        """Copy raw 16-bit samples (at most 65536) into the record's ``wfRaw``
        and set ``pointNum``; samples are converted as :func:`demodulate` says."""
        raw = _convert.samples(raw, "raw")
        if raw.size > ORVIK_WF_POINT_NUM_MAX:
            raise ValueError("the record holds at most %d samples; got %d (use "
                             "krevlin.demodulate for longer arrays)"
                             % (ORVIK_WF_POINT_NUM_MAX, raw.size))
        self.record.wfRaw[:raw.size] = raw
        self.record.pointNum = raw.size

    def window(self):
        """The averaging window in samples, see :func:`averaging_window`
        (settings left at None are those of the whole acquisition)."""
        self._settle_window()
        rec = self.record
        return averaging_window(rec.sampleFreq_MHz, rec.sampleDelay_ns,
                                rec.avgStartTime_ns, rec.avgTime_ns)

    def _settle_window(self):
        """Settings left at None: from sample 0 (or the start given) to the
        last sample loaded, as the tool's default window."""
        rec = self.record
        if not self._start_given:
            rec.avgStartTime_ns = rec.sampleDelay_ns
        if not self._length_given:
            last = min(max(rec.pointNum, 0), ORVIK_WF_POINT_NUM_MAX)
            f = rec.sampleFreq_MHz
            start = (rec.avgStartTime_ns - rec.sampleDelay_ns) * f / 1000.0
            first = int(start) if 0.0 < start < last else 0
            rec.avgTime_ns = whole_length_ns(f, last - first) if math.isfinite(f) and f else 0.0

    def _checked_window(self):
        """The window, refused with the tool's words when the caller set it
        and it holds no sample (the record would average nothing into 0)."""
        w = self.window()
        if w is None or w[1] >= 1:
            return w
        rec = self.record
        start, length = w
        exact = (rec.avgStartTime_ns - rec.sampleDelay_ns) * rec.sampleFreq_MHz / 1000.0
        if int(exact) + int(rec.sampleFreq_MHz * rec.avgTime_ns / 1000.0) > ORVIK_WF_POINT_NUM_MAX:
            raise ValueError("the averaging window holds no sample: it starts at sample %d, "
                             "where the record's cut leaves none of its %d samples"
                             % (start, ORVIK_WF_POINT_NUM_MAX))
        raise ValueError("the averaging window holds no sample (avg_time_ns %s ns is less "
                         "than one sample at %s MHz)"
                         % (_fmt(rec.avgTime_ns), _fmt(rec.sampleFreq_MHz)))

    def time_ns(self, count=None):
        """Time of each sample on the window's time axis, ns:
        sample_delay_ns + i x 1000 / sample_freq_mhz."""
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
    """

    _record_type = ORVIK_struc_RFWaveform
    _init = "ORVIK_initRFWaveform"

    def __init__(self, sample_freq_mhz, sample_delay_ns=0.0, avg_start_ns=None,
                 avg_time_ns=None, amp_scale=1.0, pha_offset_deg=0.0, demod_index=0,
                 ch_id=0):
        super().__init__(sample_freq_mhz, sample_delay_ns, avg_start_ns, avg_time_ns,
                         amp_scale, ch_id)
        self.pha_offset_deg = pha_offset_deg
        self.demod_index = demod_index

    pha_offset_deg = _field("phaOffset_deg", "pha_offset_deg")
    demod_index = _field("demodCoefIdCur", "demod_index", _convert.integer)

    def demodulate(self, scheme="windowed"):
        """Demodulate ``wfRaw`` into ``wfI``, ``wfQ``: ``ORVIK_RFWaveformDemod``
        for the windowed scheme, ``ORVIK_rfDemod_IQ`` on the record's own
        arrays for IQ sampling."""
        _check_scheme(scheme)
        rec = self.record
        if scheme == "windowed":
            check("ORVIK_RFWaveformDemod", capi.ORVIK_RFWaveformDemod(rec),
                  "pointNum %d, demodCoefIdCur %d" % (rec.pointNum, rec.demodCoefIdCur))
        else:
            n = min(max(rec.pointNum, 0), ORVIK_WF_POINT_NUM_MAX)
            check("ORVIK_rfDemod_IQ",
                  capi.ORVIK_rfDemod_IQ(rec.wfRaw, n, rec.wfI, rec.wfQ), "pointNum %d" % n)

    def iq_to_amp_pha(self):
        """``ORVIK_RFWaveformIQ2AP``: amplitude and phase of every sample in use."""
        check("ORVIK_RFWaveformIQ2AP", capi.ORVIK_RFWaveformIQ2AP(self.record))

    def average(self):
        """``ORVIK_RFWaveformAvg``: the window means; returns :class:`Average`.
        An empty window the caller set raises ValueError."""
        self._checked_window()
        rec = self.record
        check("ORVIK_RFWaveformAvg", capi.ORVIK_RFWaveformAvg(rec),
              "window start %r ns, length %r ns" % (rec.avgStartTime_ns, rec.avgTime_ns))
        return Average(rec.avgDataI, rec.avgDataQ, rec.avgDataAmp, rec.avgDataPha_deg)

    def average_full(self):
        """``KREV_RFWaveformAvgFull``: the window means in full precision, from
        ``wfRaw`` (the record need not be demodulated): the same window as
        :meth:`average`, the windowed demodulator's outputs kept in double,
        the means not truncated. Returns :class:`Average` (I and Q are not
        whole counts here). An empty or refused window, or a negative
        ``demod_index``, raises :class:`krevlin.KrevlinError`."""
        self._settle_window()
        rec = self.record
        out = [ctypes.c_double(math.nan) for _ in range(4)]
        check("KREV_RFWaveformAvgFull",
              capi.KREV_RFWaveformAvgFull(rec, *(ctypes.byref(v) for v in out)),
              "window start %r ns, length %r ns, demodCoefIdCur %d"
              % (rec.avgStartTime_ns, rec.avgTime_ns, rec.demodCoefIdCur))
        return Average(*(v.value for v in out))

    def process(self, raw, scheme="windowed"):
        """The whole road on one acquisition: load, demodulate, amplitude and
        phase, window average. Returns :class:`Acquisition` (copies)."""
        self.load(raw)
        self.demodulate(scheme)
        self.iq_to_amp_pha()
        avg = self.average()
        n = self.point_num
        return Acquisition(self.I.copy(), self.Q.copy(), self.amp.copy(),
                           self.pha_deg.copy(), avg, self.window(), self.time_ns(n))

    def _used(self, name):
        n = min(max(self.record.pointNum, 0), ORVIK_WF_POINT_NUM_MAX)
        return getattr(self.record, name)[:n]

    I = property(lambda self: self._used("wfI"), doc="view of wfI[:pointNum]")
    Q = property(lambda self: self._used("wfQ"), doc="view of wfQ[:pointNum]")
    amp = property(lambda self: self._used("wfAmp"), doc="view of wfAmp[:pointNum]")
    pha_deg = property(lambda self: self._used("wfPha_deg"), doc="view of wfPha_deg[:pointNum]")


class AnalogWaveform(_Channel):
    """One analog channel: an ``ORVIK_struc_analogWaveform`` record.
    :meth:`process` scales the samples and averages them over the window."""

    _record_type = ORVIK_struc_analogWaveform
    _init = "ORVIK_initAnalogWaveform"

    def __init__(self, sample_freq_mhz, sample_delay_ns=0.0, avg_start_ns=None,
                 avg_time_ns=None, amp_scale=1.0, ch_id=0):
        super().__init__(sample_freq_mhz, sample_delay_ns, avg_start_ns, avg_time_ns,
                         amp_scale, ch_id)

    def scale(self):
        """``ORVIK_analogWaveformScale``: wfAmp = ampScale x wfRaw."""
        check("ORVIK_analogWaveformScale", capi.ORVIK_analogWaveformScale(self.record))

    def average(self):
        """``ORVIK_analogWaveformAvg``: ampScale x the truncated window mean of
        wfRaw. An empty window the caller set raises ValueError."""
        self._checked_window()
        check("ORVIK_analogWaveformAvg", capi.ORVIK_analogWaveformAvg(self.record))
        return self.record.avgData

    def process(self, raw):
        """Load, scale and average; returns ``(scaled samples (a copy), average)``."""
        self.load(raw)
        self.scale()
        avg = self.average()
        return self.amp.copy(), avg

    @property
    def amp(self):
        """View of wfAmp[:pointNum]."""
        n = min(max(self.record.pointNum, 0), ORVIK_WF_POINT_NUM_MAX)
        return self.record.wfAmp[:n]
