# SPDX-License-Identifier: BSD-3-Clause
"""Statuses of the C functions and the exception they become.

The raw layer (:mod:`krevlin.capi`) returns the C statuses as integers. The
Pythonic layer passes every status through :func:`check`, which raises
:class:`KrevlinError` naming the function, the status and what it means for
that function; :func:`meaning` gives that text for any function and status.
"""

from typing import Optional

__all__ = ["KrevlinError", "check", "meaning", "STATUS_MEANINGS"]


class KrevlinError(RuntimeError):
    """A library function returned a failure status.

    Parameters
    ----------
    function : str
        The C function's name (attribute ``function``).
    status : int
        The status it returned (attribute ``status``).
    detail : str, optional
        The arguments that matter, appended to the message.

    Attributes
    ----------
    meaning : str
        What that status says for that function (:func:`meaning`).

    Examples
    --------
    >>> import krevlin
    >>> e = krevlin.KrevlinError("MATH_poly_fit", 2, "3 points, order 5")
    >>> e.status, str(e)
    (2, 'MATH_poly_fit returned 2: pointNum < 1, polyOrder < 1 or polyOrder >= pointNum (3 points, order 5)')
    """

    def __init__(self, function: str, status: int, detail: Optional[str] = None) -> None:
        self.function = function
        self.status = status
        self.meaning = meaning(function, status)
        text = "%s returned %d: %s" % (function, status, self.meaning)
        if detail:
            text += " (%s)" % detail
        super().__init__(text)


_CREATE_ADAPTER = {1: "pointNum <= 0 (nothing made)", 2: "no array could be made"}
_DELETE_ADAPTER = {1: "the pointer was already null (nothing released)"}
_COPY_ADAPTER = {1: "destBuf or srcBuf is null", 2: "pointNum <= 0", 3: "the copy failed"}
_INIT_LINEAR = {1: "destBuf is null", 2: "pointNum <= 0", 3: "the fill failed"}
_RING_NULL = "the ring record or its data is null"
_COMPLEX_TWO = {1: "a record or one of its arrays is null (nothing changed)",
                2: "the counts differ and the second operand is not a single point"}
_COMPLEX_ONE = {1: "the record or one of its arrays is null (nothing changed)"}
_MATRIX_TWO = {1: "a matrix record or its array is null", 2: "the matrices' shapes do not fit"}
_RF_WRAPPER = {1: "an array is null", 2: "pointNum <= 0"}
_WAVEFORM = {-1: "a null record"}
_WAVEFORM_AVG = {-1: "a null record, or the averaging window is refused (a non-finite "
                     "setting, a start or length beyond 32 bits, or a start before sample 0)"}

_SINE_FIT = {-1: "data is null, pointNum < 3, or a cycles/period pair outside 0 < 2 cycles "
                 "< period with gcd(cycles, period) = 1 (nothing written)",
             3: "the system is singular in double precision: the samples' phases lie too "
                "close together (a window far shorter than the period; nothing written)"}

STATUS_MEANINGS = {
    "MEMM_buffer_init": {1: "destBuf is null", 2: "pointNum < 1",
                         3: "sel is 2 (copy) and sourceBuf is null", 4: "sel is not 0, 1 or 2"},
    "MATH_buffer_create": _CREATE_ADAPTER,
    "MATH_buffer_delete": _DELETE_ADAPTER,
    "MATH_buffer_copy": _COPY_ADAPTER,
    "MATH_buffer_init_linear": _INIT_LINEAR,
    "DSP_buffer_create": _CREATE_ADAPTER,
    "DSP_buffer_delete": _DELETE_ADAPTER,
    "DSP_buffer_copy": _COPY_ADAPTER,
    "MEMM_circular_buffer_create_new": {1: "cirBuf is null", 2: "pointNum < 1",
                                        3: "the ring's array cannot be allocated"},
    "MEMM_circular_buffer_create_ext": {1: "cirBuf is null", 2: "pointNum < 1",
                                        3: "data is null"},
    "MEMM_circular_buffer_delete_new": {1: _RING_NULL + " (already released?)"},
    "MEMM_circular_buffer_init": {1: _RING_NULL, 2: "the ring's pointNum < 1",
                                  3: "sel is 2 (copy) and sourceBuf is null",
                                  4: "sel is not 0, 1 or 2"},
    "MEMM_circular_buffer_clear": {1: _RING_NULL},
    "MEMM_circular_buffer_push": {1: _RING_NULL,
                                  2: "the record is not a ring in use (pointNum < 1 or "
                                     "currentId outside 0 .. pointNum-1)"},
    "MEMM_circular_buffer_reshape": {1: _RING_NULL,
                                     2: "pointNum < 1 or currentId outside 0 .. pointNum-1",
                                     3: "a work array cannot be allocated"},
    "MATH_complex_create_new": {1: "the record is null", 2: "pointNum <= 0",
                                3: "an array cannot be made"},
    "MATH_complex_delete_new": {1: "the record is null",
                                2: "one of the two arrays was already absent"},
    "MATH_complex_create_ext": {1: "the record or an array is null", 2: "pointNum <= 0"},
    "MATH_complex_set_element": {1: "the record or one of its arrays is null",
                                 2: "id outside 0 .. pointNum-1"},
    "MATH_complex_polar": _COMPLEX_ONE,
    "MATH_complex_orthogonal": _COMPLEX_ONE,
    "MATH_complex_scale": _COMPLEX_ONE,
    "MATH_complex_conj": _COMPLEX_ONE,
    "MATH_complex_add": _COMPLEX_TWO,
    "MATH_complex_sub": _COMPLEX_TWO,
    "MATH_complex_mul": _COMPLEX_TWO,
    "MATH_complex_div": _COMPLEX_TWO,
    "MATH_matrix_create_new": {1: "the record is null", 2: "rowNum or colNum <= 0",
                               3: "the array cannot be made (also when rowNum x colNum "
                                  "exceeds 2147483647)"},
    "MATH_matrix_delete_new": {1: "the record is null", 2: "its array was already null"},
    "MATH_matrix_create_ext": {1: "the record or extBuf is null", 2: "rowNum or colNum <= 0"},
    "MATH_matrix_init": {1: "the record is null"},
    "MATH_matrix_copy": {1: "a record or an array is null", 2: "the shapes differ",
                         3: "the array copy failed"},
    "MATH_matrix_transpose": {1: "the matrix or its array is null"},
    "MATH_matrix_add": _MATRIX_TWO,
    "MATH_matrix_mul": _MATRIX_TWO,
    "MATH_matrix_swap_row": {1: "the matrix or its array is null", 2: "a row index out of range",
                             3: "the temporary row cannot be made"},
    "MATH_matrix_LU_decomp": {1: "A, its array or permutation is null",
                              2: "the row scale vector cannot be made (colNum <= 0 included) "
                                 "or rowNum < colNum",
                              3: "a row of A holds only zeros"},
    "MATH_linear_equations_solver": {3: "a work array cannot be made (x left as it was)"},
    "MATH_poly_val_vec": {1: "X, P or valY is null",
                          2: "pointNum < 1, polyOrder < 1 or derOrder not 0 or 1"},
    "MATH_poly_fit": {1: "X0, Y0 or P is null",
                      2: "pointNum < 1, polyOrder < 1 or polyOrder >= pointNum",
                      3: "the design matrix or the solver's work arrays cannot be made"},
    "MATH_poly_interp_val_vec": {1: "an array is null",
                                 2: "a count or order out of range, or derOrder not 0 or 1",
                                 3: "the coefficient array or the fit's work arrays cannot "
                                    "be made or released"},
    "DSP_FIR_filter": {1: "rawData, coef or filteredData is null",
                       2: "pointNum < 1, tapNum < 1 or pointNum < tapNum"},
    "DSP_FIR_filter_time_inverse": {1: "rawData, coef or filteredData is null",
                                    2: "pointNum < 1, tapNum < 1 or pointNum < tapNum"},
    "DSP_data_shift": {1: "data is null", 2: "pointNum < 1",
                       3: "the work array cannot be made or released"},
    "MATHLIB_u32ToShortArray": {-1: "data is null, pointNum <= 0, or both outputs are null"},
    "MATHLIB_getEveryNSubArray": {-1: "data or subArray is null, idOffset < 0 or everyN <= 0"},
    "Orvik_common_buffer_create": _CREATE_ADAPTER,
    "Orvik_common_buffer_delete": _DELETE_ADAPTER,
    "Orvik_common_buffer_copy": _COPY_ADAPTER,
    "Orvik_common_buffer_init_linear": _INIT_LINEAR,
    "Orvik_common_complex_sub_scale": {},
    "Orvik_common_complex_abs_vector_float": {},
    "Orvik_common_complex_abs_vector_long": {},
    "Orvik_common_complex_add": _RF_WRAPPER,
    "Orvik_common_complex_div": _RF_WRAPPER,
    "Orvik_common_complex_mul_const": _RF_WRAPPER,
    "Orvik_common_complex_div_const": _RF_WRAPPER,
    "Orvik_common_complex_polar": _RF_WRAPPER,
    "Orvik_common_complex_polar_d": {1: "buf_A or buf_P is null", 2: "pointNum <= 0"},
    "Orvik_common_complex_orthogonal": _RF_WRAPPER,
    "Orvik_common_matrix_create": {1: "the record is null", 2: "rowNum or colNum <= 0",
                                   3: "the array cannot be made"},
    "Orvik_common_matrix_create_ext": {1: "the record or extBuf is null",
                                       2: "rowNum or colNum <= 0"},
    "Orvik_common_matrix_delete": {1: "the record is null", 2: "the record had no array"},
    "Orvik_common_matrix_set_element": {},
    "Orvik_common_matrix_add": _MATRIX_TWO,
    "Orvik_common_matrix_mul": _MATRIX_TWO,
    "Orvik_common_linear_fit": {3: "a work array of the solver cannot be made"},
    "Orvik_common_buffer_shift": {1: "buf is null", 2: "point_num < 1",
                                  3: "the work array cannot be made or released"},
    "Orvik_common_fitCos": {-1: "pha_deg or value is null, pno <= 0, or a work array "
                                "cannot be made (nothing fitted)"},
    "Orvik_common_fit_circle": {1: "no fit was made (point_num < 1, or a work array cannot "
                                   "be made)"},
    "Orvik_common_fit_circle_opt": {1: "point_num < 1, or a work array cannot be made "
                                       "(result as it was)"},
    "Orvik_common_poly_fit": {1: "no fit could be made (pointNum <= 0, or a work array "
                                 "cannot be made)"},
    "Orvik_common_mea_derivative": {1: "dataIn or dataDer is null",
                                    2: "pointNum <= 0 or below 32 samples", 3: "dt <= 0"},
    "ORVIK_initRFWaveform": _WAVEFORM,
    "ORVIK_initAnalogWaveform": _WAVEFORM,
    "ORVIK_RFWaveformIQ2AP": _WAVEFORM,
    "ORVIK_RFWaveformAvg": _WAVEFORM_AVG,
    "ORVIK_analogWaveformScale": _WAVEFORM,
    "ORVIK_analogWaveformAvg": _WAVEFORM_AVG,
    "ORVIK_rfDemod": {-1: "a null array, pointNum <= 0 or demodIdCur < 0 (nothing written)"},
    "ORVIK_rfDemod_IQ": {-1: "a null array or pointNum <= 3 (nothing written)"},
    "ORVIK_RFWaveformDemod": {-1: "a null record, pointNum <= 0 or a negative demodCoefIdCur"},
    "ORVIK_func_calibIQModDistortion": {
        -1: "an input array is null, pno <= 0 or too large, a work array cannot be made, "
            "or the fitted matrix is singular (no distortion can be derived)"},
    "ORVIK_appl_calibIQMod": {
        -1: "a null record or pno outside 1 .. 360 (record untouched), or the fit failed "
            "(correction computed from the previous int_ fields)"},
    "KREV_fit_circle_hyper": {1: "x, y or result is null", 2: "pointNum < 3",
                              3: "no circle: collinear or coincident points, a value that is "
                                 "not finite, or no root of the characteristic polynomial"},
    "KREV_fit_circle_geometric": {
        1: "x, y or result is null",
        2: "pointNum < 3, maxIteration < 1, or a tolerance that is negative or not finite",
        3: "no circle: collinear or coincident points, or a value that is not finite",
        4: "not converged within maxIteration iterations (result holds the best circle)"},
    "KREV_poly_fit_stable": {
        1: "X0, Y0 or P is null", 2: "pointNum < 1, polyOrder < 1 or polyOrder >= pointNum",
        3: "the work array cannot be made, the design is rank-deficient (fewer distinct "
           "abscissae than coefficients), or a value is not finite"},
    "KREV_calibIQMod_quality": {
        -1: "a null array, pno < 3, or a singular fit (sent points on one line, a value that "
            "is not finite, or no direct gain)"},
    "KREV_RFWaveformAvgFull": {
        -1: "a null record, the averaging window refused (a non-finite setting, a start or "
            "length beyond 32 bits, a start before sample 0) or empty, or a negative "
            "demodCoefIdCur (nothing written)"},
    "KREV_demodNearIQ": {
        -1: "a null array, pointNum <= 0, a cycles/period pair outside 0 < 2 cycles < "
            "period with gcd(cycles, period) = 1, or startIndex < 0 (nothing written)"},
    "KREV_fit_conditioning": {
        1: "x or rcond is null, or y is null for the circle model",
        2: "pointNum < 3 or an unknown model (rcond not written)",
        3: "a coordinate is not finite, or a phase so large its radians overflow (rcond 0)"},
    "KREV_fit_circle_opt_kept": {1: "point_num < 1, or a work array cannot be made "
                                    "(result as it was, kept and keptNum not written)"},
    "KREV_RFWaveformWindow": {
        -1: "a null pointer, pointNum < 1, a window setting not finite, a start or length "
            "beyond 32 bits, or a start before sample 0 (nothing written)"},
    "KREV_fitSine": _SINE_FIT,
    "KREV_fitSine_short": _SINE_FIT,
    "KREV_calibIQMod_update": {
        -1: "a null record, pno not within 1 .. 360, stepFraction not in (0, 1], a failed "
            "fit or a result that is not finite (the record untouched)"},
    "KREV_cavity_decay_fit": {
        1: "I, Q or an output other than the standard deviations is null",
        2: "pointNum < 4 or dt_s not finite and > 0",
        3: "no fit: a sample not finite, no field (or in one sample only), or no convergence "
           "(nothing written)"},
    "KREV_cavity_detuning": {
        1: "an input array or detuningOut_Hz is null",
        2: "pointNum < 4, dt_s not finite and > 0, derivWindow even, < 3 or > pointNum, or "
           "halfBandwidth_Hz negative or not finite",
        3: "a sample is not finite (nothing written)"},
    "KREV_cavity_lfd_fit": {
        1: "a null pointer", 2: "pointNum < 1",
        3: "fewer than 2 usable samples, all amplitudes squared equal, or a result that is "
           "not finite (nothing written)"},
    "KREV_cavity_calib_fwd_refl": {
        1: "a null pointer",
        2: "derivWindow even or < 3, pointNum < derivWindow + 2, dt_s or halfBandwidth_Hz "
           "not finite and > 0, or detuning_Hz not finite",
        3: "a sample not finite, F and R too close to collinear for either fit, or a "
           "result that is not finite (abcd not written)"},
}


def meaning(function: str, status: int) -> str:
    """What ``status`` means when ``function`` returns it, as its header
    documents it (a test holds :data:`STATUS_MEANINGS` to the headers).

    Parameters
    ----------
    function : str
        The C function's name.
    status : int
        A status it returns.

    Returns
    -------
    str
        "success" for 0, the header's text, or a text saying the header does
        not document that status.

    Examples
    --------
    >>> import krevlin
    >>> krevlin.meaning("MATH_poly_fit", 2)
    'pointNum < 1, polyOrder < 1 or polyOrder >= pointNum'
    >>> krevlin.meaning("MATH_poly_fit", 9)
    'status 9, which the header of MATH_poly_fit does not document'
    """
    if status == 0:
        return "success"
    text = STATUS_MEANINGS.get(function, {}).get(status)
    if text is not None:
        return text
    return "status %d, which the header of %s does not document" % (status, function)


def check(function: str, status: int, detail: Optional[str] = None) -> None:
    """Raise :class:`KrevlinError` when ``status`` is not 0.

    Parameters
    ----------
    function : str
        The C function's name.
    status : int
        The status it returned.
    detail : str, optional
        Appended to the message (the arguments that matter).

    Returns
    -------
    None

    Raises
    ------
    KrevlinError
        ``status`` is not 0.

    Examples
    --------
    >>> import krevlin
    >>> krevlin.check("MATH_poly_fit", 0)
    >>> krevlin.check("Orvik_common_mea_derivative", 3, "dt 0.0")
    Traceback (most recent call last):
    ...
    krevlin.errors.KrevlinError: Orvik_common_mea_derivative returned 3: dt <= 0 (dt 0.0)
    """
    if status != 0:
        raise KrevlinError(function, status, detail)
