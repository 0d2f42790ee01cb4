# SPDX-License-Identifier: BSD-3-Clause
"""Argument conversion of the Pythonic layer.

Scalars: every scalar argument goes through :func:`integer` or :func:`real`,
the one checked conversion of the package. An integer parameter takes a
Python or numpy integer only (a float, even 14.0, a bool or anything else is a
TypeError: ctypes or int() would truncate it) within the C parameter's range
(ValueError naming the parameter and the range: ctypes would cut it to 32
bits). A real parameter takes a Python or numpy real that converts to a double
without changing: an integer beyond 2**53 that a double cannot hold exactly
is a ValueError, a long double, a complex or a non-number a TypeError.

Inputs: an array that already is what the C function takes (the dtype, 1-D,
contiguous, aligned, and writeable where the C parameter is not const) is
passed as it is, without a copy. Anything else that converts without changing
a value is converted once, explicitly, here: lists and tuples, other real
dtypes into doubles (numpy's "safe" casts: integers, float32, ...), integer
arrays whose values all fit 16 bits into 16-bit samples, strided views and
read-only arrays into a contiguous copy. What would change values is refused
with a TypeError where the kind is wrong (complex numbers or non-numbers where
reals are needed, long doubles and their complex form, floating-point values
where 16-bit samples are needed: round and convert them yourself if you mean
it) and a ValueError where values do not fit (integers outside -32768..32767
for samples, integers beyond 2**53 that a double would round).

Outputs that a caller provides (``out=``) are never converted, since the
library's results would land in a copy: they must be 1-D numpy arrays of the
exact dtype and length, contiguous and writeable, or a TypeError is raised.
"""

import operator

import numpy as np

INT32_MIN = -2147483648
INT32_MAX = 2147483647
_EXACT_DOUBLE_INT = 2 ** 53


def integer(value, name, lo=INT32_MIN, hi=INT32_MAX):
    """``value`` as a Python int in ``lo`` .. ``hi`` (a C int by default)."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer)):
        raise TypeError("%s must be an integer, not %s %r" % (name, type(value).__name__, value))
    v = operator.index(value)
    if not lo <= v <= hi:
        raise ValueError("%s must be in %d .. %d; got %d" % (name, lo, hi, v))
    return v


def real(value, name):
    """``value`` as a Python float equal to it (see the module)."""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError("%s must be a real number, not bool" % name)
    if isinstance(value, (int, np.integer)):
        v = int(value)
        if abs(v) > _EXACT_DOUBLE_INT:
            try:
                f = float(v)
            except OverflowError:
                f = None
            if f is None or int(f) != v:
                raise ValueError("%s = %d cannot be held exactly by a double" % (name, v))
        return float(v)
    if isinstance(value, (float, np.float64, np.float32, np.float16)):
        return float(value)
    raise TypeError("%s must be a real number convertible to a double without loss, not "
                    "%s %r" % (name, type(value).__name__, value))


def _exact_in_double(array, name):
    """Refuse 64-bit integers that a double would round."""
    if array.dtype.kind in "iu" and array.dtype.itemsize == 8 and array.size:
        big = np.abs(array.astype(np.float64)) >= _EXACT_DOUBLE_INT
        for v in array[big].tolist():
            if int(float(v)) != v:
                raise ValueError("%s holds %d, which a double cannot hold exactly"
                                 % (name, v))


def _as_array(value, name, batch=False):
    array = value if isinstance(value, np.ndarray) else np.asarray(value)
    if batch:
        if array.ndim < 1:
            raise TypeError("%s must be an array of shape (..., samples); got a scalar" % name)
        if array.shape[-1] > INT32_MAX:
            raise ValueError("%s has %d samples per pulse; the library counts in 32 bits"
                             % (name, array.shape[-1]))
        return array
    if array.ndim != 1:
        raise TypeError("%s must be a 1-D array; got shape %s" % (name, array.shape))
    if array.size > INT32_MAX:
        raise ValueError("%s has %d elements; the library counts in 32 bits"
                         % (name, array.size))
    return array


def _usable(array, dtype, writeable):
    return (array.dtype == dtype and array.flags.c_contiguous and array.flags.aligned
            and (array.flags.writeable or not writeable))


def doubles(value, name, writeable=False, batch=False):
    """``value`` as a float64 array the library can read (see the module):
    1-D, or of shape (..., samples) with ``batch`` (then C-contiguous, so
    that every pulse is one block)."""
    array = _as_array(value, name, batch)
    if _usable(array, np.float64, writeable):
        return array
    if array.dtype.kind not in "iuf" or not np.can_cast(array.dtype, np.float64, "safe"):
        raise TypeError("%s must hold real numbers convertible to float64 without loss; "
                        "got dtype %s" % (name, array.dtype))
    _exact_in_double(array, name)
    return np.array(array, dtype=np.float64, order="C", copy=True)


def rows(array):
    """A C-contiguous array of shape (..., n) as (pulses, n), a view."""
    return array.reshape(int(np.prod(array.shape[:-1], dtype=np.int64)), array.shape[-1])


def samples(value, name, writeable=False, batch=False):
    """``value`` as an int16 array of digitiser samples (see the module): 1-D,
    or of shape (..., samples) with ``batch``."""
    array = _as_array(value, name, batch)
    if _usable(array, np.int16, writeable):
        return array
    if array.dtype.kind not in "iu":
        raise TypeError("%s must hold 16-bit integer samples; got dtype %s (round and "
                        "convert explicitly, e.g. numpy.round(a).astype(numpy.int16), "
                        "if that is what you mean)" % (name, array.dtype))
    if array.size and (array.min() < -32768 or array.max() > 32767):
        raise ValueError("%s holds values outside the 16-bit range -32768..32767 "
                        "(min %d, max %d)" % (name, array.min(), array.max()))
    return np.array(array, dtype=np.int16, order="C", copy=True)


def iq_pair(points, q, name):
    """``(I, Q)`` as two float64 arrays of one length, from a complex array
    (``q`` None) or from two real arrays."""
    if q is None:
        array = np.asarray(points)
        if array.dtype.kind != "c":
            raise TypeError("%s: give a complex array of I + jQ, or I and Q as two "
                            "real arrays; got a single %s array" % (name, array.dtype))
        if array.ndim != 1:
            raise TypeError("%s must be a 1-D array; got shape %s" % (name, array.shape))
        if not np.can_cast(array.dtype, np.complex128, "safe"):
            raise TypeError("%s: %s does not convert to complex128 without loss"
                            % (name, array.dtype))
        return (np.ascontiguousarray(array.real, dtype=np.float64),
                np.ascontiguousarray(array.imag, dtype=np.float64))
    i = doubles(points, name + " (I)")
    q = doubles(q, name + " (Q)")
    if i.shape != q.shape:
        raise ValueError("%s: I and Q differ in length (%d and %d)" % (name, i.size, q.size))
    return i, q


def output(array, dtype, count, name, shape=None):
    """Check a caller's output array (never converted): 1-D of ``count``
    elements, or of ``shape``."""
    if not isinstance(array, np.ndarray):
        raise TypeError("%s must be a numpy array, not %s" % (name, type(array).__name__))
    if array.dtype != np.dtype(dtype):
        raise TypeError("%s must have dtype %s, not %s (it is written in place, so it "
                        "cannot be converted)" % (name, np.dtype(dtype), array.dtype))
    if shape is not None:
        if array.shape != tuple(shape):
            raise TypeError("%s must have shape %s; got %s" % (name, tuple(shape), array.shape))
    elif array.ndim != 1 or array.size != count:
        raise TypeError("%s must be 1-D with %d elements; got shape %s"
                        % (name, count, array.shape))
    if not (array.flags.c_contiguous and array.flags.aligned):
        raise TypeError("%s must be contiguous (it is written in place)" % name)
    if not array.flags.writeable:
        raise TypeError("%s is read-only" % name)
    return array


def output_pair(out, dtype, shape, *inputs):
    """A caller's ``out=(I, Q)``: two checked output arrays of ``shape``,
    distinct from each other and from the inputs."""
    if not isinstance(out, (tuple, list)) or len(out) != 2:
        raise TypeError("out must be a pair (I, Q) of arrays")
    I = output(out[0], dtype, None, "out[0] (I)", shape)
    Q = output(out[1], dtype, None, "out[1] (Q)", shape)
    distinct_outputs([("out[0] (I)", I), ("out[1] (Q)", Q)],
                     [("the input", a) for a in inputs])
    return I, Q


def distinct_outputs(named_arrays, inputs=()):
    """Refuse output arrays that share memory with one another or with an
    input: the library would overwrite what it still reads or writes."""
    for k, (name, a) in enumerate(named_arrays):
        for other, b in list(named_arrays[k + 1:]) + list(inputs):
            if np.shares_memory(a, b):
                raise ValueError("%s shares memory with %s: each output needs its own array"
                                 % (name, other))


def same_length(name_a, a, name_b, b):
    if a.size != b.size:
        raise ValueError("%s and %s differ in length (%d and %d)"
                         % (name_a, name_b, a.size, b.size))


def finite(name, *arrays):
    for a in arrays:
        if not np.all(np.isfinite(a)):
            raise ValueError("%s holds NaN or infinite values" % name)
