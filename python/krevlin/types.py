# SPDX-License-Identifier: BSD-3-Clause
"""ctypes types of the C interface: array arguments and the library's records.

Array arguments
---------------
A C pointer to elements (``double *``, ``const int16_t *``, ...) is declared
with :func:`array_of`, a :func:`numpy.ctypeslib.ndpointer` type that passes a
numpy array's own memory, never a copy. It accepts:

* a numpy array of exactly the element's dtype (native byte order), aligned
  and contiguous in memory (C or Fortran order: the C side sees one block),
  and writeable when the C parameter is not ``const``;
* a ctypes array or pointer of the element's ctypes type, or ``byref()`` of
  one (for single outputs such as ``double *ki``);
* ``None``, which passes a null pointer (the library tests many of them).

Anything else (a list, another dtype, a strided view, a read-only array for a
non-const pointer) is refused with a ``TypeError`` that says what is needed.
The length is not checked at this layer: as in C, the array must hold what
the function reads or writes. The Pythonic layer checks lengths.

Records
-------
The records are ``ctypes.Structure`` classes with the C fields in the C order
under the C names. Their arrays are exposed as numpy views of the record's
memory:

* embedded arrays (``wfRaw[65536]``, ``dataIn_I[360]``, ...): reading the
  attribute gives a numpy view over the record (writing to the view writes
  the record); assigning a sequence to the attribute copies it into the
  record (it must have the array's length);
* pointer fields (``MATH_DATA_MATRIX.data``, ``MATH_DATA_COMPLEX.real_amp``,
  ``MEMM_DATA_CIRCULAR_BUF.data``): reading gives a numpy view over the memory
  pointed to, of the record's count (``rowNum`` x ``colNum`` for a matrix,
  shaped by its storage order), or ``None`` for a null pointer. The view is
  valid as long as that memory (made by the library or the caller) lives.
  Assigning a numpy array stores its address and keeps a reference to it in
  the record object; assigning ``None`` stores a null pointer.

On the class, each attribute is still the ctypes field, so that
``ORVIK_struc_RFWaveform.wfRaw.offset`` and ``.size`` give the layout.
Volatile fields are plain fields here: every ctypes access reads or writes
the record's memory at that moment.
"""

import ctypes

import numpy as np

__all__ = [
    "array_of", "ArrayArg",
    "MATH_ENUM_COMPLEX_MODE", "MODE_IQ", "MODE_AP",
    "MATH_ENUM_MATRIX_MDIM", "MAJOR_COL", "MAJOR_ROW",
    "MATH_DATA_COMPLEX", "MATH_DATA_MATRIX", "ORVIK_DATA_COMPLEX", "ORVIK_DATA_MATRIX",
    "MEMM_DATA_CIRCULAR_BUF", "ORVIK_struc_RFWaveform", "ORVIK_struc_analogWaveform",
    "ORVIK_struc_calibIQMod", "ORVIK_WF_POINT_NUM_MAX", "CALIB_POINT_NUM_MAX",
]

# ---------------------------------------------------------------------------
# Array arguments

_CTYPE_OF_DTYPE = {
    np.dtype(np.float64): ctypes.c_double,
    np.dtype(np.int16): ctypes.c_int16,
    np.dtype(np.int32): ctypes.c_int32,
    np.dtype(np.uint32): ctypes.c_uint32,
    np.dtype(np.uint8): ctypes.c_ubyte,
}
_CNAME_OF_DTYPE = {
    np.dtype(np.float64): "double",
    np.dtype(np.int16): "int16_t",
    np.dtype(np.int32): "int32_t",
    np.dtype(np.uint32): "uint32_t",
    np.dtype(np.uint8): "unsigned char",
}


class ArrayArg:
    """Marker base of the array argument types made by :func:`array_of`
    (``issubclass(t, ArrayArg)`` tells an array parameter of :mod:`krevlin.capi`).

    Examples
    --------
    >>> import numpy
    >>> from krevlin.types import ArrayArg, array_of
    >>> t = array_of(numpy.float64, False)
    >>> issubclass(t, ArrayArg), t.describe()
    (True, 'const double *')
    """

    _dtype_ = None
    _ctype_ = None
    _writeable_ = False

    @classmethod
    def describe(cls) -> str:
        """The C parameter's type, e.g. ``"const int16_t *"``.

        Returns
        -------
        str
        """
        return "%s%s *" % ("" if cls._writeable_ else "const ", _CNAME_OF_DTYPE[cls._dtype_])


def _ctype_matches(obj_type, ctype):
    # ctypes.c_int and ctypes.c_int32 are the same class on the platforms
    # the library runs on; compare sizes and kinds to be sure.
    return obj_type is ctype or (
        ctypes.sizeof(obj_type) == ctypes.sizeof(ctype)
        and getattr(obj_type, "_type_", None) == getattr(ctype, "_type_", None))


def _from_param(cls, obj):
    if obj is None:
        return None
    want = cls.describe()
    if isinstance(obj, np.ndarray):
        if obj.dtype != cls._dtype_:
            raise TypeError(
                "%s needs a numpy array of dtype %s, not %s; convert it once with "
                "numpy.ascontiguousarray(a, dtype=numpy.%s)"
                % (want, cls._dtype_, obj.dtype, cls._dtype_.name))
        if not (obj.flags.c_contiguous or obj.flags.f_contiguous):
            raise TypeError(
                "%s needs a contiguous array; this one is strided (a slice with a "
                "step or a transposed view): pass numpy.ascontiguousarray(a)" % want)
        if not obj.flags.aligned:
            raise TypeError("%s needs an aligned array; pass a copy (a.copy())" % want)
        if cls._writeable_ and not obj.flags.writeable:
            raise TypeError("%s is written by the library; this array is read-only" % want)
        return obj.ctypes
    if isinstance(obj, (ctypes.Array, ctypes._Pointer)) and _ctype_matches(obj._type_, cls._ctype_):
        return obj
    if type(obj).__name__ == "CArgObject":        # ctypes.byref(x)
        target = getattr(obj, "_obj", None)
        if isinstance(target, cls._ctype_) or (
                isinstance(target, ctypes.Array) and _ctype_matches(target._type_, cls._ctype_)):
            return obj
    raise TypeError("%s needs a numpy array of dtype %s (or None for a null pointer), "
                    "not %s" % (want, cls._dtype_, type(obj).__name__))


_ARRAY_TYPES = {}


def array_of(dtype: "np.typing.DTypeLike", writeable: bool) -> type:
    """The argument type of a C pointer to elements of ``dtype``.

    Parameters
    ----------
    dtype : numpy dtype
        float64, int16, int32, uint32 or uint8.
    writeable : bool
        True for a pointer that is not ``const`` (read-only arrays refused).

    Returns
    -------
    type
        A :func:`numpy.ctypeslib.ndpointer` type and :class:`ArrayArg`
        (one per dtype and constness), for ``argtypes``.

    Examples
    --------
    >>> import numpy
    >>> from krevlin.types import array_of
    >>> t = array_of(numpy.int16, True)
    >>> t is array_of("int16", True), t.describe()
    (True, 'int16_t *')
    >>> t.from_param(numpy.zeros(3))
    Traceback (most recent call last):
    ...
    TypeError: int16_t * needs a numpy array of dtype int16, not float64; convert it once with numpy.ascontiguousarray(a, dtype=numpy.int16)
    """
    dtype = np.dtype(dtype)
    key = (dtype, bool(writeable))
    if key not in _ARRAY_TYPES:
        flags = "ALIGNED,WRITEABLE" if writeable else "ALIGNED"
        base = np.ctypeslib.ndpointer(dtype=dtype, flags=flags)
        name = "%s_%s_array" % ("io" if writeable else "in", dtype.name)
        _ARRAY_TYPES[key] = type(name, (base, ArrayArg), {
            "_dtype_": dtype,
            "_ctype_": _CTYPE_OF_DTYPE[dtype],
            "_writeable_": bool(writeable),
            "from_param": classmethod(_from_param),
        })
    return _ARRAY_TYPES[key]


# ---------------------------------------------------------------------------
# Views of a record's arrays

class _EmbeddedArray:
    """Descriptor: a fixed-size array field seen as a numpy view of the record."""

    def __init__(self, field, dtype, count):
        self.field = field
        self.dtype = np.dtype(dtype)
        self.count = count

    def __get__(self, record, owner=None):
        if record is None:
            return self.field
        return np.frombuffer(record, dtype=self.dtype, count=self.count,
                             offset=self.field.offset)

    def __set__(self, record, value):
        from . import _convert      # the package's one conversion (it imports nothing of this)
        name = "%s.%s" % (type(record).__name__, self.name)
        if self.dtype == np.int16:
            value = _convert.samples(value, name)
        else:
            value = _convert.doubles(value, name)
        view = self.__get__(record)
        if value.shape != view.shape:
            raise ValueError("the record's array %s holds %d elements; got shape %s"
                             % (name, self.count, value.shape))
        view[...] = value


class _PointedArray:
    """Descriptor: a pointer field seen as a numpy view of what it points to."""

    def __init__(self, field, ctype, shape_of):
        self.field = field
        self.ctype = ctype
        self.shape_of = shape_of    # record -> (shape, order)

    def __get__(self, record, owner=None):
        if record is None:
            return self.field
        ptr = self.field.__get__(record, owner)
        if not ptr:
            return None
        shape, order = self.shape_of(record)
        if any(n <= 0 for n in shape):
            return np.empty(tuple(max(n, 0) for n in shape), dtype=np.float64)
        if order == "F":
            return np.ctypeslib.as_array(ptr, shape=shape[::-1]).T
        return np.ctypeslib.as_array(ptr, shape=shape)

    def __set__(self, record, value):
        keep = record.__dict__.setdefault("_keep_", {})
        name = self.field.offset
        if value is None:
            self.field.__set__(record, None)
            keep.pop(name, None)
            return
        if isinstance(value, np.ndarray):
            array_of(np.float64, True).from_param(value)     # dtype, contiguity, writeable
            self.field.__set__(record, value.ctypes.data_as(ctypes.POINTER(self.ctype)))
            keep[name] = value
            return
        self.field.__set__(record, value)
        keep.pop(name, None)


_SCALAR_RANGES = {
    ctypes.c_int32: (-2 ** 31, 2 ** 31 - 1),
    ctypes.c_uint32: (0, 2 ** 32 - 1),
    ctypes.c_uint16: (0, 2 ** 16 - 1),
    ctypes.c_int16: (-2 ** 15, 2 ** 15 - 1),
}


class _Record(ctypes.Structure):
    """Base of the records: adds :meth:`pointer` and a readable repr, and
    sets scalar fields through the package's checked conversion (ctypes
    would cut an integer to the field's width and truncate a float)."""

    def __setattr__(self, name, value):
        kind = type(self)._scalars_.get(name)
        if kind is not None:
            from . import _convert
            label = "%s.%s" % (type(self).__name__, name)
            if kind is ctypes.c_double:
                value = _convert.real(value, label)
            else:
                lo, hi = _SCALAR_RANGES[kind]
                value = _convert.integer(value, label, lo, hi)
        super().__setattr__(name, value)

    def pointer(self, name):
        """The ctypes pointer held in a pointer field (not a view).

        Parameters
        ----------
        name : str
            The pointer field, e.g. ``"data"`` of :class:`MATH_DATA_MATRIX`.

        Returns
        -------
        ctypes.POINTER(ctypes.c_double)
            Null (false) when the field holds a null pointer.

        Raises
        ------
        AttributeError
            ``name`` is not a pointer field of the record.
        """
        attr = type(self).__dict__.get(name)
        if not isinstance(attr, _PointedArray):
            raise AttributeError("%s has no pointer field %r" % (type(self).__name__, name))
        return attr.field.__get__(self, type(self))

    def __repr__(self):
        parts = []
        for name, ctype in self._fields_:
            attr = type(self).__dict__.get(name)
            if isinstance(attr, _EmbeddedArray):
                parts.append("%s=<%d x %s>" % (name, attr.count, attr.dtype))
            elif isinstance(attr, _PointedArray):
                parts.append("%s=<%s>" % (name, "null" if not self.pointer(name) else "array"))
            else:
                parts.append("%s=%r" % (name, getattr(self, name)))
        return "%s(%s)" % (type(self).__name__, ", ".join(parts))


def _expose_arrays(cls):
    """Replace the array fields of a record class by numpy-view descriptors,
    and list its scalar fields for the checked conversion."""
    dtypes = {ctypes.c_double: np.float64, ctypes.c_int16: np.int16}
    cls._scalars_ = {}
    for name, ctype in cls._fields_:
        field = cls.__dict__[name]
        if issubclass(ctype, ctypes.Array):
            view = _EmbeddedArray(field, dtypes[ctype._type_], ctype._length_)
            view.name = name
            setattr(cls, name, view)
        elif ctype is ctypes.c_double or ctype in _SCALAR_RANGES:
            cls._scalars_[name] = ctype
    return cls


# ---------------------------------------------------------------------------
# Enumerations (C enums are 32-bit ints on the library's platforms)

MATH_ENUM_COMPLEX_MODE = ctypes.c_int
MODE_IQ = 0
MODE_AP = 1
MATH_ENUM_MATRIX_MDIM = ctypes.c_int
MAJOR_COL = 0
MAJOR_ROW = 1

# ---------------------------------------------------------------------------
# Records

from ._constants import ORVIK_WF_POINT_NUM_MAX  # noqa: E402  (the header's macro)

CALIB_POINT_NUM_MAX = 360


class MATH_DATA_COMPLEX(_Record):
    """A complex vector of ``pointNum`` points in two parallel arrays
    (MATH_complex_computation.h). ``real_amp`` and ``imag_pha`` read as numpy
    views of ``pointNum`` doubles.

    Examples
    --------
    >>> import numpy, krevlin
    >>> re, im = numpy.array([1.0, 2.0]), numpy.array([0.0, -1.0])
    >>> c = krevlin.MATH_DATA_COMPLEX(pointNum=2)
    >>> c.real_amp, c.imag_pha = re, im
    >>> c.imag_pha.tolist(), c.real_amp is not re
    ([0.0, -1.0], True)
    """
    _fields_ = [
        ("pointNum", ctypes.c_int32),
        ("mode", MATH_ENUM_COMPLEX_MODE),
        ("real_amp", ctypes.POINTER(ctypes.c_double)),
        ("imag_pha", ctypes.POINTER(ctypes.c_double)),
    ]


class MATH_DATA_MATRIX(_Record):
    """A dense ``rowNum`` x ``colNum`` matrix over one array
    (MATH_matrix_computation.h). ``data`` reads as a numpy view of shape
    (rowNum, colNum) laid over the array in the record's storage order, so
    that ``m.data[r, c]`` is element (r, c) whatever ``majorDim`` is.

    Examples
    --------
    >>> import numpy, krevlin
    >>> m = krevlin.MATH_DATA_MATRIX(rowNum=2, colNum=3, majorDim=krevlin.types.MAJOR_COL)
    >>> m.data = numpy.arange(6.0)
    >>> m.data[1, 0], m.data.shape
    (1.0, (2, 3))
    """
    _fields_ = [
        ("rowNum", ctypes.c_int32),
        ("colNum", ctypes.c_int32),
        ("majorDim", MATH_ENUM_MATRIX_MDIM),
        ("data", ctypes.POINTER(ctypes.c_double)),
    ]


ORVIK_DATA_COMPLEX = MATH_DATA_COMPLEX
ORVIK_DATA_MATRIX = MATH_DATA_MATRIX


class MEMM_DATA_CIRCULAR_BUF(_Record):
    """The ring record (MEMM_circular_buf_operation.h). ``data`` reads as a
    numpy view of its ``pointNum`` slots in storage order.

    Examples
    --------
    >>> import numpy, krevlin
    >>> ring = krevlin.MEMM_DATA_CIRCULAR_BUF(pointNum=3)
    >>> ring.data = numpy.zeros(3)
    >>> krevlin.capi.MEMM_circular_buffer_push(ring, 7.0), ring.data.tolist()
    (0, [7.0, 0.0, 0.0])
    """
    _fields_ = [
        ("pointNum", ctypes.c_int),
        ("currentId", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_double)),
    ]


class ORVIK_struc_RFWaveform(_Record):
    """RF waveform record of one channel (Orvik_signalProcess.h), about 1.4 MB.
    ``wfRaw``, ``wfI``, ``wfQ``, ``wfAmp`` and ``wfPha_deg`` read as numpy
    views of the record's 65536 elements.

    Examples
    --------
    >>> import krevlin
    >>> rec = krevlin.ORVIK_struc_RFWaveform(sampleFreq_MHz=100.0)
    >>> rec.wfRaw[:3] = [1, 2, 3]
    >>> rec.wfRaw[:4].tolist(), rec.wfRaw.size
    ([1, 2, 3, 0], 65536)
    >>> rec.pointNum = 2**31
    Traceback (most recent call last):
    ...
    ValueError: ORVIK_struc_RFWaveform.pointNum must be in -2147483648 .. 2147483647; got 2147483648
    """
    _fields_ = [
        ("chId", ctypes.c_uint32),              # volatile
        ("valid", ctypes.c_uint16),             # volatile
        ("pointNum", ctypes.c_int32),
        ("demodCoefIdCur", ctypes.c_int32),
        ("sampleFreq_MHz", ctypes.c_double),
        ("sampleDelay_ns", ctypes.c_double),
        ("avgStartTime_ns", ctypes.c_double),   # volatile
        ("avgTime_ns", ctypes.c_double),        # volatile
        ("wfRaw", ctypes.c_int16 * ORVIK_WF_POINT_NUM_MAX),
        ("wfI", ctypes.c_int16 * ORVIK_WF_POINT_NUM_MAX),
        ("wfQ", ctypes.c_int16 * ORVIK_WF_POINT_NUM_MAX),
        ("wfAmp", ctypes.c_double * ORVIK_WF_POINT_NUM_MAX),
        ("wfPha_deg", ctypes.c_double * ORVIK_WF_POINT_NUM_MAX),
        ("ampScale", ctypes.c_double),          # volatile
        ("phaOffset_deg", ctypes.c_double),     # volatile
        ("avgDataI", ctypes.c_double),          # volatile
        ("avgDataQ", ctypes.c_double),          # volatile
        ("avgDataAmp", ctypes.c_double),        # volatile
        ("avgDataPha_deg", ctypes.c_double),    # volatile
    ]


class ORVIK_struc_analogWaveform(_Record):
    """Analog waveform record of one channel (Orvik_signalProcess.h).
    ``wfRaw`` and ``wfAmp`` read as numpy views of 65536 elements.

    Examples
    --------
    >>> import krevlin
    >>> rec = krevlin.ORVIK_struc_analogWaveform(pointNum=2, ampScale=0.5)
    >>> rec.wfRaw[:2] = [4, -6]
    >>> krevlin.capi.ORVIK_analogWaveformScale(rec), rec.wfAmp[:2].tolist()
    (0, [2.0, -3.0])
    """
    _fields_ = [
        ("chId", ctypes.c_uint32),              # volatile
        ("pointNum", ctypes.c_int32),
        ("sampleFreq_MHz", ctypes.c_double),
        ("sampleDelay_ns", ctypes.c_double),
        ("avgStartTime_ns", ctypes.c_double),   # volatile
        ("avgTime_ns", ctypes.c_double),        # volatile
        ("wfRaw", ctypes.c_int16 * ORVIK_WF_POINT_NUM_MAX),
        ("wfAmp", ctypes.c_double * ORVIK_WF_POINT_NUM_MAX),
        ("ampScale", ctypes.c_double),          # volatile
        ("avgData", ctypes.c_double),           # volatile
    ]


class ORVIK_struc_calibIQMod(_Record):
    """Calibration record (Orvik_calibIQMod.h). The four point arrays read as
    numpy views of 360 doubles.

    Examples
    --------
    >>> import krevlin
    >>> rec = krevlin.ORVIK_struc_calibIQMod(pno=3, offsetScale=-1.0)
    >>> rec.dataIn_I.size, rec.offsetScale
    (360, -1.0)
    """
    _fields_ = [("pno", ctypes.c_int32)] + [
        (name, ctypes.c_double * CALIB_POINT_NUM_MAX)
        for name in ("dataIn_I", "dataIn_Q", "dataOut_I", "dataOut_Q")
    ] + [(name, ctypes.c_double) for name in (
        "offset_I_old", "offset_Q_old",
        "corr_a11_old", "corr_a12_old", "corr_a21_old", "corr_a22_old",
        "phaImbalanceScale", "offsetScale",
        "int_ki", "int_kq", "int_offset_I", "int_offset_Q",
        "int_phaImbalance_deg", "int_ampImbalance",
        "offset_I", "offset_Q",
        "corr_a11", "corr_a12", "corr_a21", "corr_a22",
    )]


# The records' constructor, the same for each (ctypes'): the section is
# written once and placed before each record's Examples.
_FIELDS_SECTION = """Parameters
    ----------
    *fields, **named_fields
        Field values in the C order or by name (ctypes' constructor), the
        scalars through the package's checked conversion; fields not given
        are 0.

    """

for _cls in (ORVIK_struc_RFWaveform, ORVIK_struc_analogWaveform, ORVIK_struc_calibIQMod,
             MATH_DATA_COMPLEX, MATH_DATA_MATRIX, MEMM_DATA_CIRCULAR_BUF):
    _expose_arrays(_cls)
    if _cls.__doc__:                        # None under python -OO
        _cls.__doc__ = _cls.__doc__.replace("Examples\n    --------", _FIELDS_SECTION
                                            + "Examples\n    --------", 1)


def _complex_shape(rec):
    return (rec.pointNum,), "C"


def _matrix_shape(rec):
    return (rec.rowNum, rec.colNum), ("F" if rec.majorDim == MAJOR_COL else "C")


def _ring_shape(rec):
    return (rec.pointNum,), "C"


for _cls, _names, _shape in ((MATH_DATA_COMPLEX, ("real_amp", "imag_pha"), _complex_shape),
                             (MATH_DATA_MATRIX, ("data",), _matrix_shape),
                             (MEMM_DATA_CIRCULAR_BUF, ("data",), _ring_shape)):
    for _name in _names:
        setattr(_cls, _name, _PointedArray(_cls.__dict__[_name], ctypes.c_double, _shape))

del _cls, _names, _shape, _name
