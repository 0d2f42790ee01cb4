# SPDX-License-Identifier: BSD-3-Clause
"""IQ modulator calibration: fit the distortion from sent and measured points,
and turn it into the new correction.

The modulator model (Orvik_calibIQMod.h): measured = M x sent + (k, l) with
M = D x K, K the complex gain ki + j kq, D = [[1, g sin(phi)], [0, g cos(phi)]]
(amplitude imbalance g, phase imbalance phi) and (k, l) = M x the input
offset. The correction in force is applied by the caller to the drive:
drive = C x setpoint + offset (:meth:`IQCorrection.apply`).
"""

import math
from typing import NamedTuple, Optional, Sequence

import numpy as np
from numpy.typing import ArrayLike

from . import _constants, _convert, capi, _verdicts
from .errors import check
from .types import CALIB_POINT_NUM_MAX, ORVIK_struc_calibIQMod

#: The recommended scales of a calibration step, the header's (KREV_defaults.h)
#: and so the tool's: the fitted offsets are cancelled (-1), the phase
#: imbalance taken whole (1).
DEFAULT_OFFSET_SCALE = float(_constants.KREV_CALIB_OFFSET_SCALE_DEFAULT)
DEFAULT_PHA_IMBALANCE_SCALE = float(_constants.KREV_CALIB_PHA_IMBALANCE_SCALE_DEFAULT)

__all__ = ["DEFAULT_OFFSET_SCALE", "DEFAULT_PHA_IMBALANCE_SCALE", "IQCorrection", "IQDistortion", "CalibrationStep", "IQQuality",
           "fit_iq_distortion", "calibrate_iq_modulator", "iq_modulator_quality"]


class IQCorrection(NamedTuple):
    """A correction of the modulator's drive: drive = C x setpoint + offset,
    C the 2 x 2 matrix [[a11, a12], [a21, a22]].

    Parameters
    ----------
    a11, a12, a21, a22 : float
        The matrix (default: the identity).
    offset_i, offset_q : float
        The offsets added to the drive (default 0).

    Examples
    --------
    >>> import krevlin
    >>> c = krevlin.IQCorrection(a11=2.0, offset_q=0.5)
    >>> c.apply([1 + 1j]).tolist(), c.offset
    ([(2+1.5j)], 0.5j)
    >>> krevlin.IQCorrection.identity().matrix.tolist()
    [[1.0, 0.0], [0.0, 1.0]]
    """
    a11: float = 1.0
    a12: float = 0.0
    a21: float = 0.0
    a22: float = 1.0
    offset_i: float = 0.0
    offset_q: float = 0.0

    @classmethod
    def identity(cls) -> "IQCorrection":
        """The correction that changes nothing.

        Returns
        -------
        IQCorrection
        """
        return cls()

    @property
    def matrix(self) -> np.ndarray:
        return np.array([[self.a11, self.a12], [self.a21, self.a22]])

    @property
    def offset(self) -> complex:
        return complex(self.offset_i, self.offset_q)

    def apply(self, setpoints: ArrayLike) -> np.ndarray:
        """The drive for set points: C x (I, Q) + offset.

        Parameters
        ----------
        setpoints : array_like of complex
            Set points I + jQ.

        Returns
        -------
        numpy.ndarray of complex
            The drive, of ``setpoints``' shape.
        """
        s = np.asarray(setpoints, dtype=complex)
        i = self.a11 * s.real + self.a12 * s.imag + self.offset_i
        q = self.a21 * s.real + self.a22 * s.imag + self.offset_q
        return i + 1j * q


class IQDistortion(NamedTuple):
    """The fitted distortion of a modulator (:func:`fit_iq_distortion`).

    Parameters
    ----------
    ki, kq : float
        The complex gain ki + j kq (:attr:`gain`).
    offset_i, offset_q : float
        The input-referred offsets.
    pha_imbalance_deg : float
        The phase imbalance, degrees.
    amp_imbalance : float
        The amplitude imbalance (a ratio, 1 for none).

    Examples
    --------
    >>> import krevlin
    >>> krevlin.IQDistortion(0.9, 0.1, 0.0, 0.0, 0.0, 1.0).gain
    (0.9+0.1j)
    """
    ki: float
    kq: float
    offset_i: float
    offset_q: float
    pha_imbalance_deg: float
    amp_imbalance: float

    @property
    def gain(self) -> complex:
        return complex(self.ki, self.kq)


class CalibrationStep(NamedTuple):
    """One calibration step (:func:`calibrate_iq_modulator`).

    Parameters
    ----------
    distortion : IQDistortion
        The fitted distortion.
    correction : IQCorrection
        The new correction to put in force.

    Examples
    --------
    >>> import krevlin
    >>> step = krevlin.CalibrationStep(krevlin.IQDistortion(1.0, 0.0, 0.0, 0.0, 0.0, 1.0),
    ...                                krevlin.IQCorrection())
    >>> step.correction == krevlin.IQCorrection.identity()
    True
    """
    distortion: IQDistortion
    correction: IQCorrection


class IQQuality(NamedTuple):
    """Quality figures of a modulator (:func:`iq_modulator_quality`).

    Parameters
    ----------
    evm_percent : float
        The EVM of the affine fit's residuals, per cent.
    irr_db : float
        The image-rejection ratio, dB (inf without image).
    lo_dbc : float
        The carrier leakage, dBc (-inf without offset).

    Examples
    --------
    >>> import krevlin
    >>> krevlin.IQQuality(0.1, 40.0, float("-inf")).irr_db
    40.0
    """
    evm_percent: float
    irr_db: float
    lo_dbc: float


def iq_modulator_quality(sent: ArrayLike, measured: ArrayLike, sent_q: Optional[ArrayLike] = None,
                         measured_q: Optional[ArrayLike] = None) -> IQQuality:
    """Quality figures of the modulator (``KREV_calibIQMod_quality``): the
    affine model measured = M x sent + (k, l) fitted as the calibration fits
    it, then the residual EVM, the image-rejection ratio of M and the carrier
    leakage |k + jl| relative to |alpha| x rms |sent|.

    Parameters
    ----------
    sent, measured : array_like
        Complex points I + jQ of one length (at least 3), or the I parts with
        the Q parts in ``sent_q`` and ``measured_q``.
    sent_q, measured_q : array_like, optional
        The Q parts when ``sent`` and ``measured`` are the I parts.

    Returns
    -------
    IQQuality

    Raises
    ------
    TypeError
        Non-numeric points.
    ValueError
        Lengths that differ.
    KrevlinError
        Fewer than 3 points, sent points on one line, NaN or infinite values
        (status -1).

    Examples
    --------
    >>> import numpy, krevlin
    >>> sent = numpy.exp(1j * numpy.deg2rad(numpy.arange(0.0, 360.0, 45.0)))
    >>> q = krevlin.iq_modulator_quality(sent, 0.5 * sent)
    >>> round(q.evm_percent, 9), q.irr_db, q.lo_dbc
    (0.0, inf, -inf)
    """
    si, sq = _convert.iq_pair(sent, sent_q, "sent")
    mi, mq = _convert.iq_pair(measured, measured_q, "measured")
    _convert.same_length("sent", si, "measured", mi)
    out = np.full(3, np.nan)
    status = capi.KREV_calibIQMod_quality(si, sq, mi, mq, si.size, out[0:1], out[1:2],
                                          out[2:3])
    check("KREV_calibIQMod_quality", status, "%d points" % si.size)
    return IQQuality(*(float(v) for v in out))


def _correction(correction):
    """The correction in force: None (the identity) or six reals a11, a12,
    a21, a22, offset_i, offset_q (an :class:`IQCorrection` is six)."""
    if correction is None:
        return IQCorrection()
    try:
        values = tuple(correction)
    except TypeError:
        raise TypeError("correction must be an IQCorrection or six numbers, not %s"
                        % type(correction).__name__) from None
    if len(values) != len(IQCorrection._fields):
        raise ValueError("correction must hold the six values %s; got %d"
                         % (", ".join(IQCorrection._fields), len(values)))
    return IQCorrection(*(_convert.real(v, "correction." + k)
                          for v, k in zip(values, IQCorrection._fields)))


def fit_iq_distortion(sent: ArrayLike, measured: ArrayLike, sent_q: Optional[ArrayLike] = None,
                      measured_q: Optional[ArrayLike] = None) -> IQDistortion:
    """Fit the modulator's distortion (``ORVIK_func_calibIQModDistortion``).

    Parameters
    ----------
    sent, measured : array_like
        Complex points I + jQ of one length, or the I parts with the Q parts
        in ``sent_q`` and ``measured_q``. Real inputs are converted to float64
        once (see :mod:`krevlin._convert`); complex ones are split.
    sent_q, measured_q : array_like, optional
        The Q parts when ``sent`` and ``measured`` are the I parts.

    Returns
    -------
    IQDistortion

    Raises
    ------
    TypeError
        Non-numeric points.
    ValueError
        Fewer than 3 points, lengths that differ, NaN or infinite values, or
        sent points the library's verdict calls too close to a line (the
        library's solve is singular there and reports nothing).
    KrevlinError
        A status of the library.

    Examples
    --------
    >>> import numpy, krevlin
    >>> sent = 0.5 * numpy.exp(1j * numpy.deg2rad(numpy.arange(0.0, 360.0, 30.0)))
    >>> d = krevlin.fit_iq_distortion(sent, (0.8 - 0.2j) * sent)
    >>> round(d.ki, 9), round(d.kq, 9), round(d.amp_imbalance, 9)
    (0.8, -0.2, 1.0)
    """
    si, sq = _convert.iq_pair(sent, sent_q, "sent")
    mi, mq = _convert.iq_pair(measured, measured_q, "measured")
    _convert.same_length("sent", si, "measured", mi)
    _convert.finite("measured", mi, mq)
    _verdicts.at_least_three("sent", si.size)
    _verdicts.circle_fit_allowed("sent", si, sq)
    # The C function takes non-const pointers: read-only inputs are copied.
    si, sq, mi, mq = (_convert.doubles(a, "points", writeable=True) for a in (si, sq, mi, mq))
    out = np.full(6, np.nan)
    views = [out[k:k + 1] for k in range(6)]
    status = capi.ORVIK_func_calibIQModDistortion(si, sq, mi, mq, si.size, *views)
    check("ORVIK_func_calibIQModDistortion", status, "%d points" % si.size)
    return IQDistortion(*(float(v) for v in out))


def calibrate_iq_modulator(sent: ArrayLike, measured: ArrayLike,
                           correction: Optional[Sequence[float]] = None,
                           pha_imbalance_scale: float = DEFAULT_PHA_IMBALANCE_SCALE,
                           offset_scale: float = DEFAULT_OFFSET_SCALE,
                           sent_q: Optional[ArrayLike] = None,
                           measured_q: Optional[ArrayLike] = None,
                           method: str = "specified",
                           step_fraction: float = 1.0) -> CalibrationStep:
    """One calibration step (``ORVIK_appl_calibIQMod`` on a calibration record,
    or with ``method="full"`` ``KREV_calibIQMod_update``).

    Parameters
    ----------
    sent, measured : array_like
        Complex arrays of the set points (before the correction) and of the
        points measured at the modulator's output, at most 360; or their I
        parts, with the Q parts in ``sent_q`` and ``measured_q``.
    correction : IQCorrection or six numbers, optional
        The correction in force (default: the identity).
    pha_imbalance_scale : float
        Factor on the fitted phase imbalance (default 1, the header's
        ``KREV_CALIB_PHA_IMBALANCE_SCALE_DEFAULT``).
    offset_scale : float
        Factor on the fitted offsets before they are added to those in force
        (default -1, ``KREV_CALIB_OFFSET_SCALE_DEFAULT``, as the tool: the
        offsets are cancelled when the drive is C x setpoint + offset).
    sent_q, measured_q : array_like, optional
        The Q parts when ``sent`` and ``measured`` are the I parts.
    method : {"specified", "full"}
        ``"specified"`` (default): the specified step, whose convergence over
        rounds depends on the loop phase and which diverges for loop phases
        between 35.3 and 144.7 degrees. ``"full"``: the fitted map inverted up
        to its complex gain, which removes the image and the offset in one
        round at every loop phase (the two scales are not used).
    step_fraction : float
        With ``method="full"``, the fraction of the full step, in (0, 1].

    Returns
    -------
    CalibrationStep
        The fitted distortion and the new correction.

    Raises
    ------
    ValueError
        More than 360 or fewer than 3 points, a correction of other than six
        values, NaN or infinite values, sent points too close to a line (the
        library's verdict).
    KrevlinError
        A status of the library.

    Examples
    --------
    A modulator of gain 0.9 + 0.1j and offset 0.01: the default offset
    scale (-1, the header's recommendation and the tool's) cancels it.

    >>> import numpy, krevlin
    >>> sent = 0.5 * numpy.exp(1j * numpy.deg2rad(numpy.arange(0.0, 360.0, 30.0)))
    >>> step = krevlin.calibrate_iq_modulator(sent, (0.9 + 0.1j) * sent + 0.01)
    >>> round(step.distortion.ki, 9), round(step.distortion.kq, 9)
    (0.9, 0.1)
    >>> round(step.distortion.offset_i, 9), round(step.correction.offset_i, 9)
    (0.01097561, -0.01097561)
    """
    si, sq = _convert.iq_pair(sent, sent_q, "sent")
    mi, mq = _convert.iq_pair(measured, measured_q, "measured")
    _convert.same_length("sent", si, "measured", mi)
    _convert.finite("measured", mi, mq)
    _verdicts.at_least_three("sent", si.size)
    _verdicts.circle_fit_allowed("sent", si, sq)
    n = si.size
    if n > CALIB_POINT_NUM_MAX:
        raise ValueError("the calibration record holds at most %d points; got %d"
                         % (CALIB_POINT_NUM_MAX, n))
    c = _correction(correction)
    pha_imbalance_scale = _convert.real(pha_imbalance_scale, "pha_imbalance_scale")
    offset_scale = _convert.real(offset_scale, "offset_scale")
    rec = ORVIK_struc_calibIQMod()
    rec.pno = n
    rec.dataIn_I[:n] = si
    rec.dataIn_Q[:n] = sq
    rec.dataOut_I[:n] = mi
    rec.dataOut_Q[:n] = mq
    (rec.corr_a11_old, rec.corr_a12_old, rec.corr_a21_old, rec.corr_a22_old,
     rec.offset_I_old, rec.offset_Q_old) = c
    rec.phaImbalanceScale = pha_imbalance_scale
    rec.offsetScale = offset_scale
    # The fit's outputs start as NaN so that a failed fit cannot pass for one.
    for name in ("int_ki", "int_kq", "int_offset_I", "int_offset_Q",
                 "int_phaImbalance_deg", "int_ampImbalance"):
        setattr(rec, name, math.nan)
    if method == "full":
        check("KREV_calibIQMod_update",
              capi.KREV_calibIQMod_update(rec, _convert.real(step_fraction, "step_fraction")),
              "%d points, step fraction %r (in (0, 1]), or a failed fit" % (n, step_fraction))
    elif method == "specified":
        check("ORVIK_appl_calibIQMod", capi.ORVIK_appl_calibIQMod(rec), "%d points" % n)
    else:
        raise ValueError("method must be 'specified' or 'full'; got %r" % (method,))
    distortion = IQDistortion(rec.int_ki, rec.int_kq, rec.int_offset_I, rec.int_offset_Q,
                              rec.int_phaImbalance_deg, rec.int_ampImbalance)
    new = IQCorrection(rec.corr_a11, rec.corr_a12, rec.corr_a21, rec.corr_a22,
                       rec.offset_I, rec.offset_Q)
    return CalibrationStep(distortion, new)
