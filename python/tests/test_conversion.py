# SPDX-License-Identifier: BSD-3-Clause
"""No argument changes value on its way to the library: every scalar, record
field and array that would be cut, truncated, rounded or aliased raises."""

import numpy as np
import pytest

import krevlin
from krevlin import _convert

RAW = np.round(3000 * np.cos(np.arange(200) * 3 * np.pi / 7)).astype(np.int16)
ARC = np.exp(1j * np.linspace(0.0, 5.0, 12)) * 10 + (1 + 2j)


def set_demod_index(value):
    wf = krevlin.RFWaveform(100.0)
    wf.demod_index = value


def set_field(name, value):
    setattr(krevlin.ORVIK_struc_RFWaveform(), name, value)


def aliased_out():
    o = np.zeros(RAW.size, np.int16)
    krevlin.demodulate(RAW, out=(o, o))


# Each case: what the binding used to do silently, now refused.
SILENT_CHANGES = [
    # integers beyond the C parameter's 32 bits, cut by ctypes
    ("demod_index 2**32+3 acted as 3", ValueError, r"demod_index must be in -2147483648 \.\. 2147483647",
     lambda: krevlin.demodulate(RAW, demod_index=2 ** 32 + 3)),
    ("RFWaveform.demod_index = 2**32+5 stored 5", ValueError, "demod_index must be in",
     lambda: set_demod_index(2 ** 32 + 5)),
    ("max_iteration 2**32: a NaN circle as success", ValueError, "max_iteration must be in",
     lambda: krevlin.fit_circle_robust(ARC, max_iteration=2 ** 32)),
    ("max_iteration 2**32+1: one iteration", ValueError, "max_iteration must be in",
     lambda: krevlin.fit_circle_geometric(ARC, max_iteration=2 ** 32 + 1)),
    ("derivative 2**32 returned values", ValueError, "derivative must be in",
     lambda: krevlin.poly_val([1.0, 2.0], [0.5], derivative=2 ** 32)),
    # non-integral values for integer parameters, truncated
    ("period 14.5 fitted 14", TypeError, "period must be an integer, not float 14.5",
     lambda: krevlin.fit_sine(RAW.astype(float), period=14.5)),
    ("order 1.7 fitted order 1", TypeError, "order must be an integer, not float 1.7",
     lambda: krevlin.poly_fit([0.0, 1.0, 2.0, 3.0], [1.0, 2.0, 0.0, 5.0], order=1.7)),
    # record fields
    ("wfRaw = [40000] wrapped to -25536", ValueError, "wfRaw holds values outside the 16-bit range",
     lambda: set_field("wfRaw", [40000])),
    ("wfRaw = [1.7] became 1", TypeError, "wfRaw must hold 16-bit integer samples",
     lambda: set_field("wfRaw", [1.7])),
    # arrays
    ("int64 above 2**53 rounded to a double", ValueError, "9007199254740993.*cannot hold exactly",
     lambda: krevlin.poly_fit(np.array([0, 1, 2, 2 ** 53 + 1], np.int64), [0.0, 1, 2, 3], 1)),
    ("complex256 downcast", TypeError, "complex256 does not convert to complex128",
     lambda: krevlin.fit_circle(ARC.astype(np.clongdouble))),
    ("float128 refused", TypeError, "float128",
     lambda: krevlin.fit_circle(ARC.real.astype(np.longdouble), ARC.imag)),
    ("a 2-value correction taken as a11, a12", ValueError, "correction must hold the six values",
     lambda: krevlin.calibrate_iq_modulator(ARC, ARC * 0.9, correction=(1.0, 0.0))),
    ("out=(o, o): I overwritten by Q", ValueError, r"out\[0\] \(I\) shares memory with out\[1\]",
     aliased_out),
    ("a NaN abscissa in poly_fit", ValueError, "abscissae x holds NaN",
     lambda: krevlin.poly_fit([0.0, np.nan, 2.0, 3.0], [1.0, 2.0, 0.0, 5.0], 1)),
]


@pytest.mark.parametrize("case, error, message, call", SILENT_CHANGES,
                         ids=[c[0] for c in SILENT_CHANGES])
def test_a_value_that_would_change_raises(case, error, message, call):
    with pytest.raises(error, match=message):
        call()


@pytest.mark.parametrize("value, error", [
    (2 ** 31, ValueError), (-2 ** 31 - 1, ValueError), (np.uint64(2 ** 40), ValueError),
    (3.0, TypeError), (np.float64(3), TypeError), (True, TypeError), ("3", TypeError),
    (None, TypeError), (3 + 0j, TypeError),
])
def test_the_integer_conversion_refuses(value, error):
    with pytest.raises(error, match="n"):
        _convert.integer(value, "n")


@pytest.mark.parametrize("value, expect", [
    (2 ** 31 - 1, 2 ** 31 - 1), (-2 ** 31, -2 ** 31), (np.int64(7), 7), (np.uint8(255), 255),
])
def test_the_integer_conversion_keeps_every_c_int(value, expect):
    got = _convert.integer(value, "n")
    assert got == expect and type(got) is int


@pytest.mark.parametrize("value, expect", [
    (2 ** 53, 2.0 ** 53), (2 ** 53 + 2, 2.0 ** 53 + 2), (-(2 ** 60), -(2.0 ** 60)),
    (np.float32(0.1), float(np.float32(0.1))), (1e308, 1e308), (np.int64(-5), -5.0),
])
def test_the_real_conversion_keeps_what_a_double_holds(value, expect):
    got = _convert.real(value, "x")
    assert got == expect and type(got) is float


@pytest.mark.parametrize("value, error", [
    (2 ** 53 + 1, ValueError), (10 ** 400, ValueError), (np.longdouble(1) / 3, TypeError),
    (1j, TypeError), ("1.0", TypeError), (False, TypeError),
])
def test_the_real_conversion_refuses(value, error):
    with pytest.raises(error, match="x"):
        _convert.real(value, "x")


def test_record_scalar_fields_are_checked():
    rec = krevlin.ORVIK_struc_RFWaveform()
    for name, value, error in (("pointNum", 2 ** 31, ValueError), ("chId", -1, ValueError),
                               ("valid", 2 ** 16, ValueError), ("pointNum", 2.5, TypeError),
                               ("ampScale", 2 ** 53 + 1, ValueError), ("ampScale", "1", TypeError)):
        with pytest.raises(error, match=name):
            setattr(rec, name, value)
    rec.chId = 2 ** 32 - 1
    rec.ampScale = 3
    assert (rec.chId, rec.ampScale) == (2 ** 32 - 1, 3.0)


def test_outputs_may_not_alias_the_input():
    raw = RAW.copy()
    with pytest.raises(ValueError, match="shares memory with the input"):
        krevlin.demodulate(raw, out=(raw, np.zeros(raw.size, np.int16)))
    d = np.zeros(RAW.size)
    with pytest.raises(ValueError, match="shares memory"):
        krevlin.demodulate_near_iq(RAW, out=(d, d))


def test_the_raw_layer_refuses_integers_ctypes_would_cut():
    I = np.zeros(RAW.size, np.int16)
    Q = np.zeros(RAW.size, np.int16)
    with pytest.raises(ValueError, match="ORVIK_rfDemod, argument 3"):
        krevlin.capi.ORVIK_rfDemod(RAW, RAW.size, 2 ** 32 + 3, I, Q)
    assert not I.any()
