# SPDX-License-Identifier: BSD-3-Clause
"""Record layouts against the C compiler, and the numpy views of their arrays."""

import ctypes
import subprocess

import numpy as np
import pytest

from krevlin import capi, types

RECORDS = [types.MATH_DATA_COMPLEX, types.MATH_DATA_MATRIX, types.MEMM_DATA_CIRCULAR_BUF,
           types.ORVIK_struc_RFWaveform, types.ORVIK_struc_analogWaveform,
           types.ORVIK_struc_calibIQMod]
HEADERS = ["MATH_complex_computation.h", "MATH_matrix_computation.h",
           "MEMM_circular_buf_operation.h", "Orvik_signalProcess.h", "Orvik_calibIQMod.h",
           "Orvik_required_interface.h"]


def _c_layout_program():
    """A C program printing, per record and field: size, offset, field size,
    whether the field is a floating type and whether it is signed."""
    lines = ["#include <stdio.h>", "#include <stddef.h>"]
    lines += ['#include "%s"' % h for h in HEADERS]
    lines += [
        "#define F(T, f) printf(\"%s %s %zu %zu %d %d\\n\", #T, #f, offsetof(T, f),"
        " sizeof(((T *)0)->f), (int)((__typeof__(((T *)0)->f[0] + 0))0.5 != 0),"
        " (int)((__typeof__(((T *)0)->f[0] + 0))-1 < 0))",
        "#define S(T, f) printf(\"%s %s %zu %zu %d %d\\n\", #T, #f, offsetof(T, f),"
        " sizeof(((T *)0)->f), (int)((__typeof__(((T *)0)->f))0.5 != 0),"
        " (int)((__typeof__(((T *)0)->f))-1 < 0))",
        "#define P(T, f) printf(\"%s %s %zu %zu -1 -1\\n\", #T, #f, offsetof(T, f),"
        " sizeof(((T *)0)->f))",
        "int main(void) {",
    ]
    for rec in RECORDS:
        name = rec.__name__
        lines.append('printf("%%s sizeof %%zu\\n", "%s", sizeof(%s));' % (name, name))
        for field, ctype in rec._fields_:
            if issubclass(ctype, ctypes.Array):
                macro = "F"        # element type of the array
            elif issubclass(ctype, ctypes._Pointer):
                macro = "P"
            else:
                macro = "S"
            lines.append("%s(%s, %s);" % (macro, name, field))
    lines += ["return 0;", "}"]
    return "\n".join(lines) + "\n"


def _ctypes_kind(ctype):
    if issubclass(ctype, ctypes.Array):
        ctype = ctype._type_
    if issubclass(ctype, ctypes._Pointer):
        return -1, -1
    floating = ctype in (ctypes.c_double, ctypes.c_float)
    signed = floating or ctype(-1).value < 0
    return int(floating), int(signed)


@pytest.fixture(scope="module")
def c_layout(c_compiler, include_dir, tmp_path_factory):
    work = tmp_path_factory.mktemp("layout")
    src = work / "layout.c"
    exe = work / "layout"
    src.write_text(_c_layout_program())
    subprocess.run([c_compiler, "-std=gnu99", "-Wall", "-Werror", "-I", include_dir,
                    str(src), "-o", str(exe)], check=True, capture_output=True, text=True)
    out = subprocess.run([str(exe)], check=True, capture_output=True, text=True).stdout
    layout = {}
    for line in out.splitlines():
        parts = line.split()
        if parts[1] == "sizeof":
            layout[(parts[0], None)] = int(parts[2])
        else:
            layout[(parts[0], parts[1])] = tuple(int(v) for v in parts[2:])
    return layout


# Enumerations are 32-bit ints in the binding; the compiler may give them an
# unsigned underlying type (their values are 0 and 1 either way).
ENUM_FIELDS = {("MATH_DATA_COMPLEX", "mode"), ("MATH_DATA_MATRIX", "majorDim")}


@pytest.mark.parametrize("record", RECORDS, ids=lambda r: r.__name__)
def test_record_layout_is_the_c_compilers(record, c_layout):
    """Size, and per field in the declared order: offset, size, floating or
    integer, signedness. A field missing, extra, moved or of another type fails."""
    name = record.__name__
    assert ctypes.sizeof(record) == c_layout[(name, None)]
    for field, ctype in record._fields_:
        cf = getattr(record, field)         # on the class: the ctypes field
        got = (cf.offset, cf.size) + _ctypes_kind(ctype)
        expect = c_layout[(name, field)]
        if (name, field) in ENUM_FIELDS:
            got, expect = got[:3], expect[:3]
        assert got == expect, "%s.%s" % (name, field)


def test_the_library_writes_the_fields_ctypes_reads():
    wf = types.ORVIK_struc_RFWaveform()
    wf.chId = 77
    wf.wfAmp[5] = 9.0
    assert capi.ORVIK_initRFWaveform(wf, 1234) == 0
    assert (wf.pointNum, wf.ampScale, wf.chId, wf.wfAmp[5]) == (1234, 1.0, 0, 0.0)
    an = types.ORVIK_struc_analogWaveform()
    an.avgData = 3.0
    assert capi.ORVIK_initAnalogWaveform(an, 99) == 0
    assert (an.pointNum, an.ampScale, an.avgData) == (99, 1.0, 0.0)
    ring = types.MEMM_DATA_CIRCULAR_BUF()
    assert capi.MEMM_circular_buffer_create_new(ring, 3) == 0
    try:
        for v in (1.0, 2.0, 3.0, 4.0):
            assert capi.MEMM_circular_buffer_push(ring, v) == 0
        assert ring.currentId == 1 and ring.data.tolist() == [4.0, 2.0, 3.0]
        assert capi.MEMM_circular_buffer_reshape(ring) == 0
        assert ring.currentId == 0 and ring.data.tolist() == [2.0, 3.0, 4.0]
    finally:
        assert capi.MEMM_circular_buffer_delete_new(ring) == 0
    assert ring.data is None and ring.pointNum == 0


def test_embedded_arrays_are_views_of_the_record():
    wf = types.ORVIK_struc_RFWaveform()
    base = ctypes.addressof(wf)
    for name in ("wfRaw", "wfI", "wfQ", "wfAmp", "wfPha_deg"):
        view = getattr(wf, name)
        assert view.shape == (65536,) and view.flags.writeable
        assert view.ctypes.data == base + getattr(types.ORVIK_struc_RFWaveform, name).offset
    assert wf.wfRaw.dtype == np.int16 and wf.wfAmp.dtype == np.float64
    cal = types.ORVIK_struc_calibIQMod()
    assert cal.dataOut_Q.shape == (360,)
    assert cal.dataOut_Q.ctypes.data == ctypes.addressof(cal) + \
        types.ORVIK_struc_calibIQMod.dataOut_Q.offset


def test_views_write_through_to_the_c_record():
    rng = np.random.default_rng(5)
    raw = rng.integers(-20000, 20000, 3000).astype(np.int16)
    wf = types.ORVIK_struc_RFWaveform()
    capi.ORVIK_initRFWaveform(wf, raw.size)
    wf.wfRaw[:raw.size] = raw                      # through the view
    wf.demodCoefIdCur = 5
    assert capi.ORVIK_RFWaveformDemod(wf) == 0
    I = np.zeros(raw.size, np.int16)
    Q = np.zeros(raw.size, np.int16)
    assert capi.ORVIK_rfDemod(raw, raw.size, 5, I, Q) == 0
    assert np.array_equal(wf.wfI[:raw.size], I) and np.array_equal(wf.wfQ[:raw.size], Q)
    assert not wf.wfI[raw.size:].any()             # nothing beyond pointNum
    # Assigning a whole array copies it into the record.
    an = types.ORVIK_struc_analogWaveform()
    capi.ORVIK_initAnalogWaveform(an, 65536)
    an.wfRaw = np.arange(65536) % 1000 - 500
    an.ampScale = 0.5
    assert capi.ORVIK_analogWaveformScale(an) == 0
    assert np.array_equal(an.wfAmp, 0.5 * (np.arange(65536) % 1000 - 500))
    with pytest.raises(ValueError):
        an.wfRaw = np.zeros(10, np.int16)


def test_calibration_record_views_feed_the_fit():
    cal = types.ORVIK_struc_calibIQMod()
    t = np.arange(8) * np.pi / 4
    s = 0.5 * np.exp(1j * t)
    m = (0.9 + 0.2j) * s + (0.01 - 0.02j)
    cal.pno = 8
    cal.dataIn_I[:8] = s.real
    cal.dataIn_Q[:8] = s.imag
    cal.dataOut_I[:8] = m.real
    cal.dataOut_Q[:8] = m.imag
    cal.corr_a11_old = cal.corr_a22_old = 1.0
    cal.phaImbalanceScale = cal.offsetScale = 1.0
    assert capi.ORVIK_appl_calibIQMod(cal) == 0
    out = np.zeros(6)
    args = [np.ascontiguousarray(a) for a in (s.real, s.imag, m.real, m.imag)]
    assert capi.ORVIK_func_calibIQModDistortion(*args, 8, *[out[k:k + 1] for k in range(6)]) == 0
    got = [cal.int_ki, cal.int_kq, cal.int_offset_I, cal.int_offset_Q,
           cal.int_phaImbalance_deg, cal.int_ampImbalance]
    assert got == out.tolist()
    assert cal.int_ki == pytest.approx(0.9, rel=1e-13)
    assert cal.int_kq == pytest.approx(0.2, rel=1e-13)


def test_matrix_view_follows_the_storage_order():
    m = types.MATH_DATA_MATRIX()
    assert capi.MATH_matrix_create_new(m, 2, 3) == 0
    try:
        assert m.data.shape == (2, 3) and m.data.flags.f_contiguous
        m.data[1, 2] = 7.0
        m.data[0, 1] = -1.0
        assert capi.MATH_matrix_get_element(m, 1, 2) == 7.0
        capi.MATH_matrix_set_element(m, 1, 0, 4.5)
        assert m.data[1, 0] == 4.5
        t = types.MATH_DATA_MATRIX()
        assert capi.MATH_matrix_transpose(m, t) == 0
        assert t.majorDim == types.MAJOR_ROW and t.data.shape == (3, 2)
        assert np.shares_memory(t.data, m.data) and np.array_equal(t.data, m.data.T)
        assert ctypes.addressof(t.pointer("data").contents) == \
            ctypes.addressof(m.pointer("data").contents)
    finally:
        assert capi.MATH_matrix_delete_new(m) == 0
    assert m.data is None


def test_pointer_fields_take_numpy_arrays():
    re_ = np.array([3.0, 0.0, -2.0])
    im = np.array([4.0, 1.0, 0.0])
    c = types.MATH_DATA_COMPLEX(pointNum=3, mode=types.MODE_IQ)
    c.real_amp = re_
    c.imag_pha = im
    assert np.shares_memory(c.real_amp, re_)
    assert capi.MATH_complex_polar(c) == 0
    assert c.mode == types.MODE_AP
    assert re_.tolist() == [5.0, 1.0, 2.0]
    assert im[1] == 1.570796326794897 and im[2] == -3.141592653589793
    with pytest.raises(TypeError):
        c.real_amp = np.zeros(3, np.float32)
    c.real_amp = None
    assert c.real_amp is None and capi.MATH_complex_polar(c) == 1


def test_ring_over_a_numpy_array():
    slots = np.zeros(4)
    ring = types.MEMM_DATA_CIRCULAR_BUF()
    assert capi.MEMM_circular_buffer_create_ext(ring, 4, slots) == 0
    for v in (1.0, 2.0, 3.0, 4.0, 5.0):
        capi.MEMM_circular_buffer_push(ring, v)
    assert slots.tolist() == [5.0, 2.0, 3.0, 4.0] and np.shares_memory(ring.data, slots)


def test_record_repr_names_the_fields():
    text = repr(types.MATH_DATA_MATRIX())
    assert "rowNum=0" in text and "data=<null>" in text
    assert "wfRaw=<65536 x int16>" in repr(types.ORVIK_struc_RFWaveform())
