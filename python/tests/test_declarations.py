# SPDX-License-Identifier: BSD-3-Clause
"""The raw layer's declarations against the C headers, and the types at work.

The headers are parsed here, independently of the binding, and every
prototype's result and parameter types are mapped to the ctypes type they
require; a declaration that drifts from its header (a wrong argtypes or
restype silently corrupts values) fails here.
"""

import ctypes
import os
import re

import numpy as np
import pytest

from conftest import REPO_DIR

from krevlin import capi, types

INCLUDE_DIR = os.environ.get("KREVLIN_INCLUDE_DIR", os.path.join(REPO_DIR, "src"))


def _strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def parse_headers(directory):
    """{name: (result type, [parameter types])} and the typedef aliases."""
    protos = {}
    aliases = {}
    for fname in sorted(os.listdir(directory)):
        if not fname.endswith(".h"):
            continue
        with open(os.path.join(directory, fname)) as f:
            text = _strip_comments(f.read())
        for m in re.finditer(r"typedef\s+(\w+)\s+(\w+)\s*;", text):
            aliases[m.group(2)] = m.group(1)
        for m in re.finditer(r"KREVLIN_API\s+(.*?)\s*KREVLIN_NOEXCEPT\s*;", text, flags=re.S):
            decl = " ".join(m.group(1).split())
            d = re.match(r"^(?P<ret>.*?[\s*])(?P<name>\w+)\s*\((?P<params>.*)\)$", decl)
            assert d, "cannot parse the declaration %r in %s" % (decl, fname)
            params = d.group("params").strip()
            ptypes = []
            if params != "void":
                for p in params.split(","):
                    p = " ".join(p.replace("*", " * ").split())
                    pm = re.match(r"^(.*?)\s*(\w+)$", p)
                    ptypes.append(_normal(pm.group(1)))
            protos[d.group("name")] = (_normal(d.group("ret")), ptypes)
    return protos, aliases


def _normal(ctype):
    return " ".join(ctype.replace("*", " * ").split()).replace("* *", "**")


PROTOTYPES, ALIASES = parse_headers(INCLUDE_DIR)

_SCALARS = {
    "int": ctypes.c_int, "int32_t": ctypes.c_int32, "unsigned int": ctypes.c_uint,
    "double": ctypes.c_double, "char": ctypes.c_char, "int16_t": ctypes.c_int16,
    "uint32_t": ctypes.c_uint32, "uint16_t": ctypes.c_uint16,
    "MATH_ENUM_COMPLEX_MODE": ctypes.c_int, "MATH_ENUM_MATRIX_MDIM": ctypes.c_int,
}
_ELEMENTS = {"double": np.float64, "int16_t": np.int16, "int32_t": np.int32, "int": np.intc,
             "uint32_t": np.uint32, "unsigned char": np.uint8}
_RECORDS = {"MATH_DATA_COMPLEX", "MATH_DATA_MATRIX", "MEMM_DATA_CIRCULAR_BUF",
            "ORVIK_struc_RFWaveform", "ORVIK_struc_analogWaveform", "ORVIK_struc_calibIQMod"}


def expected_param(ctype):
    """What the header's parameter type requires of the ctypes declaration."""
    const = ctype.startswith("const ")
    base = ctype[len("const "):] if const else ctype
    if base.endswith(" **"):
        assert base == "double **", base
        return ("pointer", ("pointer", ctypes.c_double))
    if base.endswith(" *"):
        elem = ALIASES.get(base[:-2], base[:-2])
        if elem == "void":
            return ("void*",)
        if elem == "char":
            return ("pointer", ctypes.c_char)
        if elem in _RECORDS:
            return ("pointer", getattr(types, elem))
        return ("array", np.dtype(_ELEMENTS[elem]), not const)
    return ("scalar", _SCALARS[base])


def expected_result(ctype):
    if ctype == "void":
        return None
    if ctype == "void *":
        return ("void*",)
    if ctype in ("char *", "const char *"):
        return ("char*",)
    return ("scalar", _SCALARS[ctype])


def declared(t):
    """The same description of a ctypes type used in a declaration."""
    if t is None:
        return None
    if isinstance(t, type) and issubclass(t, types.ArrayArg):
        return ("array", t._dtype_, t._writeable_)
    if t is ctypes.c_void_p:
        return ("void*",)
    if t is ctypes.c_char_p:
        return ("char*",)
    if isinstance(t, type) and issubclass(t, ctypes._Pointer):
        inner = t._type_
        if isinstance(inner, type) and issubclass(inner, ctypes._Pointer):
            return ("pointer", ("pointer", inner._type_))
        return ("pointer", inner)
    return ("scalar", t)


def test_the_headers_declare_the_functions_of_the_abi_list(abi_list):
    assert len(abi_list) == len(set(abi_list))
    assert set(PROTOTYPES) == set(abi_list)


def test_every_declared_function_is_bound_and_nothing_else(abi_list):
    assert sorted(capi.DECLARATIONS) == sorted(PROTOTYPES)
    assert len(capi.DECLARATIONS) == len(abi_list)


@pytest.mark.parametrize("name", sorted(PROTOTYPES))
def test_declaration_matches_its_prototype(name):
    ret, params = PROTOTYPES[name]
    restype, argtypes = capi.DECLARATIONS[name]
    func = getattr(capi, name)
    assert func.restype is restype and list(func.argtypes) == list(argtypes)
    assert declared(restype) == expected_result(ret), "result of %s: %s" % (name, ret)
    assert len(argtypes) == len(params), "%s takes %d parameters" % (name, len(params))
    for k, (t, c) in enumerate(zip(argtypes, params)):
        assert declared(t) == expected_param(c), "parameter %d of %s: %s" % (k, name, c)


def test_the_binding_is_loaded_from_the_library_under_test(library_path):
    env = os.environ.get("KREVLIN_LIBRARY")
    if env:
        assert os.path.realpath(library_path) == os.path.realpath(env)


# ---------------------------------------------------------------------------
# Results that a wrong restype would corrupt.

def test_int16_results_keep_their_sign():
    s = np.array([-5, 3, -32768, 7], np.int16)
    assert capi.MATHLIB_min_short(s, 4) == -32768
    assert capi.MATHLIB_min_short(s[:2].copy(), 2) == -5
    assert capi.MATHLIB_max_abs_short(np.array([-32768, -300], np.int16), 2) == 300
    assert capi.MATHLIB_rms_short(np.full(3, -32768, np.int16), 3) == -32768
    assert capi.MATHLIB_avg_short(np.array([-3, -4], np.int16), 2) == -3


def test_double_results_and_argument_order():
    assert capi.MATH_norm_phase(-1.0, 0.0) == -3.141592653589793
    assert capi.MATH_norm_phase(0.0, 2.0) == 1.570796326794897
    assert capi.ORVIK_vectorPha_rad_norm(0.0, -1.0) == -1.570796326794897
    assert capi.ORVIK_normPha_deg(540.0, 180.0, -180.0) == 180.0
    assert capi.ORVIK_normPha_deg(-540.0, 180.0, -180.0) == -180.0
    assert capi.Orvik_common_complex_abs(3.0, 4.0) == 5.0
    assert capi.MATH_poly_val(2.0, np.array([1.0, 2.0, 3.0]), 2, 1) == 2.0 + 2 * 3.0 * 2.0
    assert capi.MATH_poly_val(2.0, None, 2, 0) == 1.0          # the null sentinel


def test_pointer_results():
    block = capi.MEMM_buffer_create(4, 8)
    assert isinstance(block, int) and block != 0
    assert np.all(np.ctypeslib.as_array(ctypes.cast(block, ctypes.POINTER(ctypes.c_double)),
                                        shape=(4,)) == 0.0)
    assert capi.MEMM_buffer_delete(block) is None
    text = capi.getSystemTime()
    assert isinstance(text, bytes) and len(text) == 25 and text.endswith(b"\n")


def test_double_pointer_pointer_arguments():
    p = ctypes.POINTER(ctypes.c_double)()
    assert capi.MATH_buffer_create(ctypes.byref(p), 5) == 0
    assert bool(p) and [p[i] for i in range(5)] == [0.0] * 5
    assert capi.Orvik_common_buffer_init_linear(p, 1.0, 0.5, 5) == 0   # a ctypes pointer
    assert [p[i] for i in range(5)] == [1.0, 1.5, 2.0, 2.5, 3.0]
    assert capi.MATH_buffer_delete(ctypes.byref(p)) == 0 and not p
    assert capi.MATH_buffer_delete(ctypes.byref(p)) == 1


def test_char_arguments():
    text = ctypes.create_string_buffer(b"a.b.c")
    capi.stringReplace(text, b".", b"_")
    assert text.value == b"a_b_c"


def test_32_bit_integer_arrays():
    words = np.array([2147483648, 32768, 0xFFFF0001], np.uint32)
    hi = np.zeros(3, np.int16)
    lo = np.zeros(3, np.int16)
    assert capi.MATHLIB_u32ToShortArray(words, 3, hi, lo) == 0
    assert hi.tolist() == [-32768, 0, -1] and lo.tolist() == [0, -32768, 1]
    i = np.array([2147483647, -2147483648], np.int32)
    q = np.array([1, 0], np.int32)
    a = np.zeros(2)
    assert capi.Orvik_common_complex_abs_vector_long(i, q, a, 2) == 0
    assert a[0] == np.sqrt(2147483647.0 ** 2 + 1.0) and a[1] == 2147483648.0
    perm = np.zeros(2, np.intc)
    m = types.MATH_DATA_MATRIX()
    buf = np.array([0.0, 1.0, 2.0, 0.0])          # column-major [[0, 2], [1, 0]]
    assert capi.MATH_matrix_create_ext(m, 2, 2, buf) == 0
    assert capi.MATH_matrix_LU_decomp(m, perm) == 0 and perm.tolist() == [1, 1]


# ---------------------------------------------------------------------------
# What the raw layer accepts for an array parameter, and what it refuses.

def _demod(raw, I=None, Q=None):
    n = 16
    I = np.zeros(n, np.int16) if I is None else I
    Q = np.zeros(n, np.int16) if Q is None else Q
    return capi.ORVIK_rfDemod(raw, n, 0, I, Q)


RAW = (1000 * np.cos(np.arange(16) * 3 * np.pi / 7)).astype(np.int16)


@pytest.mark.parametrize("bad, message", [
    (RAW.tolist(), "numpy array"),
    (RAW.astype(np.int32), "dtype int16"),
    (RAW.astype(np.float64), "dtype int16"),
    (RAW.astype(">i2"), "dtype int16"),
    (np.repeat(RAW, 2)[::2], "strided"),
])
def test_raw_layer_refuses_what_it_would_misread(bad, message):
    with pytest.raises(TypeError, match=message):
        _demod(bad)


def test_raw_layer_refuses_a_read_only_array_where_it_writes():
    out = np.zeros(16, np.int16)
    out.flags.writeable = False
    with pytest.raises(TypeError, match="read-only"):
        _demod(RAW, I=out)


def test_raw_layer_takes_read_only_arrays_where_it_only_reads():
    ro = RAW.copy()
    ro.flags.writeable = False
    I = np.zeros(16, np.int16)
    assert _demod(ro, I=I) == 0
    I2 = np.zeros(16, np.int16)
    assert _demod(RAW, I=I2) == 0
    assert np.array_equal(I, I2) and I.any()


def test_raw_layer_writes_into_the_callers_arrays():
    I = np.full(16, 7, np.int16)
    Q = np.full(16, 7, np.int16)
    address = I.ctypes.data
    assert _demod(RAW, I, Q) == 0
    assert I.ctypes.data == address and not np.all(I == 7) and not np.all(Q == 7)


def test_null_pointers_reach_the_library_as_null():
    assert _demod(None) == -1
    assert capi.ORVIK_rfDemod(RAW, 16, 0, None, np.zeros(16, np.int16)) == -1
    assert capi.MATH_matrix_init(None) == 1
    assert capi.ORVIK_appl_calibIQMod(None) == -1


def test_ctypes_arrays_and_byref_outputs():
    pha = (ctypes.c_double * 4)(0.0, 90.0, 180.0, 270.0)
    val = 2.0 * np.cos(np.deg2rad(np.array(pha) - 30.0)) + 0.5
    amp = ctypes.c_double(-1.0)
    off = ctypes.c_double(-1.0)
    assert capi.Orvik_common_fitCos(pha, val, 4, None, ctypes.byref(amp), ctypes.byref(off)) == 0
    assert amp.value == pytest.approx(2.0, rel=1e-14)
    assert off.value == pytest.approx(0.5, rel=1e-14)
    with pytest.raises(TypeError):
        capi.Orvik_common_fitCos(pha, val, 4, None, ctypes.byref(ctypes.c_int(0)), None)


def test_fortran_ordered_matrix_passes_as_one_block():
    a = np.asfortranarray(np.arange(6.0).reshape(2, 3))
    m = types.MATH_DATA_MATRIX()
    assert capi.MATH_matrix_create_ext(m, 2, 3, a) == 0
    for r in range(2):
        for c in range(3):
            assert capi.MATH_matrix_get_element(m, r, c) == a[r, c]


def test_capi_docstrings_are_the_headers_prototypes_and_descriptions(include_dir, python_dir):
    import inspect
    from conftest import header_parser
    gen = header_parser()
    with open(os.path.join(python_dir, "krevlin", "_prototypes.py")) as f:
        assert f.read() == gen.module_text(include_dir), \
            "run python/generate_prototypes.py: a header's declaration or description changed"
    found = gen.prototypes(include_dir)
    assert set(found) == set(capi.DECLARATIONS)
    for name, (proto, text, header) in found.items():
        doc = inspect.getdoc(getattr(capi, name))
        assert doc == "%s\n\n%s (%s)" % (proto, text, header)
        assert re.match(r"^[\w *]+\b%s\(" % name, proto) and text.endswith(".")
