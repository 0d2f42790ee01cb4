# SPDX-License-Identifier: BSD-3-Clause
"""The library's C functions, one for one, under their own names.

Every exported function of libKrevlin.so is declared here with its exact
``argtypes`` and ``restype`` and is a module attribute of the same name::

    from krevlin import capi
    I = numpy.zeros(n, numpy.int16); Q = numpy.zeros(n, numpy.int16)
    status = capi.ORVIK_rfDemod(raw, n, 0, I, Q)

The calls are the C calls: statuses come back as integers (no exception),
nothing is validated beyond the types (an argument of the wrong type raises
``TypeError`` naming the function and the argument, before the call), and
the caller provides arrays of the lengths the C function reads and writes. Array parameters take numpy arrays of
the exact dtype, contiguous and aligned, and writeable unless the C parameter
is ``const`` (see :mod:`krevlin.types`); records are passed as instances
(ctypes passes their address) or ``None``.

``DECLARATIONS`` maps each name to ``(restype, argtypes)``; ``LIBRARY`` is the
loaded ``ctypes.CDLL`` and ``LIBRARY_PATH`` says where it was found.
"""

import ctypes

import numpy as np

from . import _library
from ._prototypes import PROTOTYPES
from .types import (MATH_DATA_COMPLEX, MATH_DATA_MATRIX, MEMM_DATA_CIRCULAR_BUF,
                    ORVIK_struc_RFWaveform, ORVIK_struc_analogWaveform,
                    ORVIK_struc_calibIQMod, array_of)

# Shorthands for the declarations below.
_int = ctypes.c_int
_i32 = ctypes.c_int32
_uint = ctypes.c_uint
_dbl = ctypes.c_double
_i16 = ctypes.c_int16
_char = ctypes.c_char
_vp = ctypes.c_void_p
_void = None

_d_in = array_of(np.float64, False)      # const double *
_d_io = array_of(np.float64, True)       # double *
_s_in = array_of(np.int16, False)        # const int16_t *
_s_io = array_of(np.int16, True)         # int16_t *
_u32_in = array_of(np.uint32, False)     # const uint32_t *
_i32_io = array_of(np.int32, True)       # int32_t * / int *
_u8_io = array_of(np.uint8, True)        # unsigned char *
_dpp = ctypes.POINTER(ctypes.POINTER(ctypes.c_double))   # double **

_cplx = ctypes.POINTER(MATH_DATA_COMPLEX)
_mat = ctypes.POINTER(MATH_DATA_MATRIX)
_ring = ctypes.POINTER(MEMM_DATA_CIRCULAR_BUF)
_rfwf = ctypes.POINTER(ORVIK_struc_RFWaveform)
_anwf = ctypes.POINTER(ORVIK_struc_analogWaveform)
_cal = ctypes.POINTER(ORVIK_struc_calibIQMod)

DECLARATIONS = {
    # MEMM_buffer_operation.h
    "MEMM_buffer_create": (_vp, [_uint, _uint]),
    "MEMM_buffer_delete": (_vp, [_vp]),
    "MEMM_buffer_init": (_int, [_d_io, _dbl, _dbl, _d_io, _int, _int]),
    # MATH_required_interface.h
    "MATH_buffer_create": (_int, [_dpp, _int]),
    "MATH_buffer_delete": (_int, [_dpp]),
    "MATH_buffer_copy": (_int, [_d_io, _d_io, _int]),
    "MATH_buffer_init_linear": (_int, [_d_io, _dbl, _dbl, _int]),
    # DSP_required_interface.h
    "DSP_buffer_create": (_int, [_dpp, _int]),
    "DSP_buffer_delete": (_int, [_dpp]),
    "DSP_buffer_copy": (_int, [_d_io, _d_io, _int]),
    # MEMM_circular_buf_operation.h
    "MEMM_circular_buffer_create_new": (_int, [_ring, _int]),
    "MEMM_circular_buffer_create_ext": (_int, [_ring, _int, _d_io]),
    "MEMM_circular_buffer_delete_new": (_int, [_ring]),
    "MEMM_circular_buffer_init": (_int, [_ring, _dbl, _dbl, _d_io, _int]),
    "MEMM_circular_buffer_clear": (_int, [_ring]),
    "MEMM_circular_buffer_push": (_int, [_ring, _dbl]),
    "MEMM_circular_buffer_reshape": (_int, [_ring]),
    "MEMM_circular_buffer_print": (_void, [_ring]),
    # MATH_complex_computation.h
    "MATH_complex_create_new": (_int, [_cplx, _int, _int]),
    "MATH_complex_delete_new": (_int, [_cplx]),
    "MATH_complex_create_ext": (_int, [_cplx, _d_io, _d_io, _int, _int]),
    "MATH_complex_set_element": (_int, [_cplx, _int, _int, _dbl, _dbl]),
    "MATH_complex_polar": (_int, [_cplx]),
    "MATH_complex_orthogonal": (_int, [_cplx]),
    "MATH_complex_scale": (_int, [_cplx, _dbl, _cplx]),
    "MATH_complex_conj": (_int, [_cplx, _cplx]),
    "MATH_complex_add": (_int, [_cplx, _cplx, _cplx]),
    "MATH_complex_sub": (_int, [_cplx, _cplx, _cplx]),
    "MATH_complex_mul": (_int, [_cplx, _cplx, _cplx]),
    "MATH_complex_div": (_int, [_cplx, _cplx, _cplx]),
    "MATH_norm_phase": (_dbl, [_dbl, _dbl]),
    "MATH_complex_print": (_void, [_cplx]),
    # MATH_matrix_computation.h
    "MATH_matrix_create_new": (_int, [_mat, _int, _int]),
    "MATH_matrix_delete_new": (_int, [_mat]),
    "MATH_matrix_create_ext": (_int, [_mat, _int, _int, _d_io]),
    "MATH_matrix_init": (_int, [_mat]),
    "MATH_matrix_get_element": (_dbl, [_mat, _int, _int]),
    "MATH_matrix_set_element": (_void, [_mat, _int, _int, _dbl]),
    "MATH_matrix_copy": (_int, [_mat, _mat]),
    "MATH_matrix_transpose": (_int, [_mat, _mat]),
    "MATH_matrix_add": (_int, [_mat, _mat, _mat]),
    "MATH_matrix_mul": (_int, [_mat, _mat, _mat]),
    "MATH_matrix_swap_row": (_int, [_mat, _int, _int]),
    "MATH_matrix_print": (_void, [_mat]),
    "MATH_matrix_LU_decomp": (_int, [_mat, _i32_io]),
    # MATH_linear_equations.h
    "MATH_linear_equations_solver": (_int, [_mat, _d_in, _d_io]),
    # MATH_polynomial.h
    "MATH_poly_val": (_dbl, [_dbl, _d_in, _int, _int]),
    "MATH_poly_val_vec": (_int, [_d_in, _d_in, _int, _int, _int, _d_io]),
    "MATH_poly_fit": (_int, [_d_in, _d_in, _int, _int, _d_io]),
    "MATH_poly_interp_val": (_dbl, [_d_in, _d_in, _int, _int, _int, _dbl]),
    "MATH_poly_interp_val_vec": (_int, [_d_in, _d_in, _int, _int, _int, _int, _d_in, _d_io]),
    # MATH_statistics.h
    "MATH_statistic_avg": (_dbl, [_d_in, _int]),
    "MATH_statistic_max": (_dbl, [_d_in, _int]),
    "MATH_statistic_min": (_dbl, [_d_in, _int]),
    "MATH_statistic_max_abs": (_dbl, [_d_in, _int]),
    "MATH_statistic_std": (_dbl, [_d_in, _int]),
    "MATH_statistic_rms": (_dbl, [_d_in, _int]),
    "MATH_statistic_rms_detrend": (_dbl, [_d_in, _int, _int]),
    # DSP_filtering.h
    "DSP_FIR_filter": (_int, [_d_in, _d_in, _d_io, _int, _int]),
    "DSP_FIR_filter_time_inverse": (_int, [_d_in, _d_in, _d_io, _int, _int]),
    "DSP_data_shift": (_int, [_d_io, _int, _int]),
    # Krevlin_misc.h
    "getSystemTime": (ctypes.c_char_p, []),
    "stringReplace": (_void, [ctypes.POINTER(_char), _char, _char]),
    # MathLib_dataProcess_bitCalc.h
    "MATHLIB_u32ToShortArray": (_int, [_u32_in, _i32, _s_io, _s_io]),
    "MATHLIB_getEveryNSubArray": (_int, [_s_in, _i32, _s_io, _i32, _i32]),
    # MathLib_dataProcess_statistics.h
    "MATHLIB_avg_short": (_i16, [_s_in, _int]),
    "MATHLIB_avg_double": (_dbl, [_d_in, _int]),
    "MATHLIB_max_short": (_i16, [_s_in, _int]),
    "MATHLIB_max_double": (_dbl, [_d_in, _int]),
    "MATHLIB_min_short": (_i16, [_s_in, _int]),
    "MATHLIB_min_double": (_dbl, [_d_in, _int]),
    "MATHLIB_max_abs_short": (_i16, [_s_in, _int]),
    "MATHLIB_max_abs_double": (_dbl, [_d_in, _int]),
    "MATHLIB_std_short": (_i16, [_s_in, _int]),
    "MATHLIB_std_double": (_dbl, [_d_in, _int]),
    "MATHLIB_rms_short": (_i16, [_s_in, _int]),
    "MATHLIB_rms_double": (_dbl, [_d_in, _int]),
    # Orvik_required_interface.h: buffers
    "Orvik_common_buffer_create": (_int, [_dpp, _int]),
    "Orvik_common_buffer_delete": (_int, [_dpp]),
    "Orvik_common_buffer_copy": (_int, [_d_io, _d_io, _int]),
    "Orvik_common_buffer_init_linear": (_int, [_d_io, _dbl, _dbl, _int]),
    # Orvik_required_interface.h: I/Q arithmetic
    "Orvik_common_complex_sub_scale": (_int, [_d_io, _d_io, _d_io, _d_io, _dbl, _int]),
    "Orvik_common_complex_abs_vector_float": (_int, [_d_io, _d_io, _d_io, _int]),
    "Orvik_common_complex_abs_vector_long": (_int, [_i32_io, _i32_io, _d_io, _int]),
    "Orvik_common_complex_abs": (_dbl, [_dbl, _dbl]),
    "Orvik_common_complex_angle": (_dbl, [_dbl, _dbl]),
    "Orvik_common_complex_add": (_int, [_d_io, _d_io, _d_io, _d_io, _d_io, _d_io, _int]),
    "Orvik_common_complex_div": (_int, [_d_io, _d_io, _d_io, _d_io, _d_io, _d_io, _int]),
    "Orvik_common_complex_mul_const": (_int, [_d_io, _d_io, _dbl, _dbl, _d_io, _d_io, _int]),
    "Orvik_common_complex_div_const": (_int, [_d_io, _d_io, _dbl, _dbl, _d_io, _d_io, _int]),
    "Orvik_common_complex_polar": (_int, [_d_io, _d_io, _int]),
    "Orvik_common_complex_polar_d": (_int, [_d_io, _d_io, _d_io, _d_io, _int]),
    "Orvik_common_complex_orthogonal": (_int, [_d_io, _d_io, _int]),
    # Orvik_required_interface.h: matrices and the solver
    "Orvik_common_matrix_create": (_int, [_mat, _int, _int]),
    "Orvik_common_matrix_create_ext": (_int, [_mat, _int, _int, _d_io]),
    "Orvik_common_matrix_delete": (_int, [_mat]),
    "Orvik_common_matrix_set_element": (_int, [_mat, _int, _int, _dbl]),
    "Orvik_common_matrix_add": (_int, [_mat, _mat, _mat]),
    "Orvik_common_matrix_mul": (_int, [_mat, _mat, _mat]),
    "Orvik_common_linear_fit": (_int, [_mat, _d_io, _d_io]),
    "Orvik_common_buffer_shift": (_int, [_d_io, _int, _int]),
    # Orvik_required_interface.h: cosine and circle fits
    "Orvik_common_fitCos": (_int, [_d_io, _d_io, _int, _d_io, _d_io, _d_io]),
    "Orvik_common_fit_circle": (_int, [_d_io, _d_io, _int, _d_io]),
    "Orvik_common_fit_circle_opt": (_int, [_d_io, _d_io, _int, _d_io, _dbl, _dbl, _dbl, _int]),
    "Orvik_common_gen_circle": (_void, [_dbl, _dbl, _dbl]),
    # Orvik_required_interface.h: index-axis fits and derivative
    "Orvik_common_poly_fit": (_int, [_d_in, _int, _int, _d_io]),
    "Orvik_common_linear_interp": (_dbl, [_d_in, _int, _dbl]),
    "Orvik_common_mea_derivative": (_int, [_d_io, _d_io, _dbl, _int]),
    "Orvik_common_mea_avg": (_dbl, [_d_in, _int]),
    # Orvik_signalProcess.h
    "ORVIK_initRFWaveform": (_int, [_rfwf, _int]),
    "ORVIK_initAnalogWaveform": (_int, [_anwf, _int]),
    "ORVIK_RFWaveformIQ2AP": (_int, [_rfwf]),
    "ORVIK_RFWaveformAvg": (_int, [_rfwf]),
    "ORVIK_analogWaveformScale": (_int, [_anwf]),
    "ORVIK_analogWaveformAvg": (_int, [_anwf]),
    "ORVIK_normPha_deg": (_dbl, [_dbl, _dbl, _dbl]),
    "ORVIK_vectorPha_rad_norm": (_dbl, [_dbl, _dbl]),
    "ORVIK_rfDemod": (_int, [_s_in, _int, _int, _s_io, _s_io]),
    "ORVIK_rfDemod_IQ": (_int, [_s_in, _int, _s_io, _s_io]),
    "ORVIK_RFWaveformDemod": (_int, [_rfwf]),
    # Orvik_calibIQMod.h
    "ORVIK_func_calibIQModDistortion": (_int, [_d_io, _d_io, _d_io, _d_io, _int,
                                               _d_io, _d_io, _d_io, _d_io, _d_io, _d_io]),
    "ORVIK_appl_calibIQMod": (_int, [_cal]),
    # KREV_calib.h
    "KREV_calibIQMod_update": (_int, [_cal, _dbl]),
    # KREV_cavity.h
    "KREV_cavity_decay_fit": (_int, [_d_in, _d_in, _int, _dbl, _d_io, _d_io, _d_io, _d_io, _d_io, _d_io]),
    "KREV_cavity_detuning": (_int, [_d_in, _d_in, _d_in, _d_in, _int, _dbl, _int, _dbl, _d_io, _d_io]),
    "KREV_cavity_lfd_fit": (_int, [_d_in, _d_in, _int, _d_io, _d_io]),
    "KREV_cavity_calib_fwd_refl": (_int, [_d_in, _d_in, _d_in, _d_in, _d_in, _d_in, _int, _dbl, _int, _dbl, _dbl, _d_io]),
    # KREV_checks.h
    "KREV_fit_conditioning": (_int, [_d_in, _d_in, _int, _int, _d_io]),
    "KREV_fit_circle_opt_kept": (_int, [_d_io, _d_io, _int, _d_io, _dbl, _dbl, _dbl, _int,
                                        _u8_io, _i32_io]),
    "KREV_RFWaveformWindow": (_int, [_rfwf, _int, _i32_io, _i32_io]),
    # KREV_fitting.h
    "KREV_fit_circle_hyper": (_int, [_d_in, _d_in, _int, _d_io]),
    "KREV_fit_circle_geometric": (_int, [_d_in, _d_in, _int, _d_io, _int, _dbl, _d_io, _i32_io]),
    "KREV_poly_fit_stable": (_int, [_d_in, _d_in, _int, _int, _d_io]),
    "KREV_calibIQMod_quality": (_int, [_d_in, _d_in, _d_in, _d_in, _int, _d_io, _d_io, _d_io]),
    # KREV_signalProcess.h
    "KREV_RFWaveformAvgFull": (_int, [_rfwf, _d_io, _d_io, _d_io, _d_io]),
    "KREV_demodNearIQ": (_int, [_s_in, _int, _int, _int, _int, _d_io, _d_io]),
    "KREV_fitSine": (_int, [_d_in, _int, _int, _int, _int, _d_io, _d_io, _d_io, _d_io]),
    "KREV_fitSine_short": (_int, [_s_in, _int, _int, _int, _int, _d_io, _d_io, _d_io, _d_io]),
    # KREV_version.h
    "KREV_version": (ctypes.c_char_p, []),
}

LIBRARY, LIBRARY_PATH = _library.load()


_INT_RANGES = {
    ctypes.c_int: (-2 ** 31, 2 ** 31 - 1),
    ctypes.c_uint: (0, 2 ** 32 - 1),
    ctypes.c_int16: (-2 ** 15, 2 ** 15 - 1),
}


class CFunction:
    """One C function: calls it, and turns ctypes' refusal of an argument
    into a TypeError naming the function. An integer argument outside its C
    type's range is refused with ValueError (ctypes would cut it to the
    type's width, silently). ``cfunc`` is the ctypes function itself;
    ``argtypes`` and ``restype`` are its declaration."""

    __slots__ = ("__name__", "cfunc", "_ints")

    def __init__(self, name, cfunc):
        self.__name__ = name
        self.cfunc = cfunc
        self._ints = tuple((k, _INT_RANGES[t]) for k, t in enumerate(cfunc.argtypes or ())
                           if t in _INT_RANGES)

    @property
    def argtypes(self):
        return self.cfunc.argtypes

    @property
    def restype(self):
        return self.cfunc.restype

    def __call__(self, *args):
        for k, (lo, hi) in self._ints:
            if k < len(args):
                v = args[k]
                if type(v) is int and not lo <= v <= hi:
                    raise ValueError("%s, argument %d: %d is outside the C type's range "
                                     "%d .. %d" % (self.__name__, k + 1, v, lo, hi))
        try:
            return self.cfunc(*args)
        except ctypes.ArgumentError as exc:
            raise TypeError("%s, %s" % (self.__name__, exc)) from None

    def __repr__(self):
        return "<C function %s>" % self.__name__


def _documented(name):
    """A CFunction class of one function, whose docstring is its C prototype
    and its header's one-line description (help() and the doc tools read it)."""
    proto, text, header = PROTOTYPES[name]
    doc = "%s\n\n%s (%s)" % (proto, text, header)
    return type(name, (CFunction,), {"__doc__": doc, "__slots__": ()})


def _declare():
    missing = []
    for name, (restype, argtypes) in DECLARATIONS.items():
        try:
            func = getattr(LIBRARY, name)
        except AttributeError:
            missing.append(name)
            continue
        func.restype = restype
        func.argtypes = argtypes
        globals()[name] = _documented(name)(name, func)
    if missing:
        raise ImportError("%s does not export %d function(s) of the interface: %s "
                          "(an older or foreign build?)"
                          % (LIBRARY_PATH, len(missing), ", ".join(sorted(missing))))


_declare()

__all__ = sorted(DECLARATIONS) + ["DECLARATIONS", "LIBRARY", "LIBRARY_PATH", "CFunction"]
