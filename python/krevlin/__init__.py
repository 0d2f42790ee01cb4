# SPDX-License-Identifier: BSD-3-Clause
"""Krevlin for Python: the library's own numbers, bit for bit, offline.

A ctypes binding of libKrevlin.so (numpy the only dependency), in two layers:

* :mod:`krevlin.capi`: the C functions one for one under their own names,
  with their exact argument and result types; statuses come back as ints.
* The Pythonic layer, re-exported here: the waveform road
  (:func:`demodulate`, :class:`RFWaveform`, :class:`AnalogWaveform`), the IQ
  modulator calibration (:func:`fit_iq_distortion`,
  :func:`calibrate_iq_modulator`, :func:`iq_modulator_quality`) and the
  measurement fits (:func:`fit_circle`, :func:`fit_circle_hyper`,
  :func:`fit_circle_geometric`, :func:`fit_circle_robust`, :func:`fit_cosine`,
  :func:`poly_fit`, :func:`poly_fit_stable`, :func:`poly_val`,
  :func:`poly_fit_index`, :func:`derivative`), and the full-precision estimators
  (:func:`demodulate_near_iq` at any cycles/period, :func:`fit_sine`,
  :meth:`RFWaveform.average_full`). A failure status raises :class:`KrevlinError`.

The records of the C interface are in :mod:`krevlin.types` (ctypes
structures whose arrays read as numpy views). The shared object is found as
:mod:`krevlin._library` describes (``KREVLIN_LIBRARY`` first);
``krevlin.capi.LIBRARY_PATH`` says which one was loaded.
"""

from . import capi, cavity, types
from ._library import LibraryNotFoundError
from .calibration import (CalibrationStep, IQCorrection, IQDistortion, IQQuality,
                          calibrate_iq_modulator, fit_iq_distortion, iq_modulator_quality)
from .errors import KrevlinError, check, meaning
from .full_precision import NearIQ, SineFit, demodulate_near_iq, fit_sine
from .fits import (CIRCLE_METHODS, Circle, Cosine, GeometricCircle, RobustCircle, derivative,
                   fit_circle, fit_circle_geometric, fit_circle_hyper, fit_circle_robust,
                   fit_cosine, poly_fit, poly_fit_index, poly_fit_stable, poly_val)
from .types import (MATH_DATA_COMPLEX, MATH_DATA_MATRIX, MEMM_DATA_CIRCULAR_BUF,
                    ORVIK_struc_analogWaveform, ORVIK_struc_calibIQMod, ORVIK_struc_RFWaveform)
from .waveform import (PULSE_DTYPE, Acquisition, AnalogWaveform, Average, Demodulated,
                       PulseFigures, RFWaveform, Settings, averaging_window, demodulate,
                       iq_to_amp_pha)

# The version of the library loaded, which is the version of this package.
__version__ = capi.KREV_version().decode("ascii")

__all__ = [
    "capi", "types", "LibraryNotFoundError", "KrevlinError", "check", "meaning",
    "demodulate", "iq_to_amp_pha", "averaging_window", "RFWaveform", "AnalogWaveform",
    "Demodulated", "Average", "Acquisition", "Settings", "PulseFigures", "PULSE_DTYPE",
    "fit_iq_distortion", "calibrate_iq_modulator", "iq_modulator_quality", "IQCorrection",
    "IQDistortion", "IQQuality", "CalibrationStep",
    "fit_circle", "fit_circle_hyper", "fit_circle_geometric", "fit_circle_robust",
    "fit_cosine", "poly_fit", "poly_fit_stable", "poly_val", "poly_fit_index", "derivative",
    "Circle", "GeometricCircle", "RobustCircle", "Cosine", "CIRCLE_METHODS",
    "demodulate_near_iq", "fit_sine", "NearIQ", "SineFit",
    "MATH_DATA_COMPLEX", "MATH_DATA_MATRIX", "MEMM_DATA_CIRCULAR_BUF",
    "ORVIK_struc_RFWaveform", "ORVIK_struc_analogWaveform", "ORVIK_struc_calibIQMod",
]
