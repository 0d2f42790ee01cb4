# SPDX-License-Identifier: BSD-3-Clause
"""Measurement fits: circles (with outlier rejection), cosines of a phase
scan, polynomials and the 32-sample time derivative.

Inputs of reals are float64 arrays passed without a copy, or converted once
(lists, integer arrays, float32, strided views, read-only arrays where the C
function takes a non-const pointer); complex or non-numeric data is refused
with TypeError (see :mod:`krevlin._convert`). A failure status of the library
becomes :class:`krevlin.KrevlinError`.
"""

from typing import NamedTuple, Optional, Union

import numpy as np
from numpy.typing import ArrayLike

from . import _convert, _verdicts, capi
from .errors import check

__all__ = ["Circle", "RobustCircle", "GeometricCircle", "Cosine", "fit_circle",
           "fit_circle_hyper", "fit_circle_geometric", "fit_circle_robust", "fit_cosine",
           "poly_fit", "poly_fit_stable", "poly_val", "poly_fit_index", "derivative",
           "DERIVATIVE_TAPS", "CIRCLE_METHODS"]

#: Length of the derivative's least-squares slope window.
DERIVATIVE_TAPS = 32


class Circle(NamedTuple):
    """A circle: centre (x0, y0) and radius.

    Parameters
    ----------
    x0, y0 : float
        The centre.
    radius : float
        The radius.

    Examples
    --------
    >>> import krevlin
    >>> c = krevlin.Circle(1.0, -2.0, 3.0)
    >>> c.centre, c.radius
    ((1-2j), 3.0)
    """
    x0: float
    y0: float
    radius: float

    @property
    def centre(self) -> complex:
        return complex(self.x0, self.y0)


class RobustCircle(NamedTuple):
    """The outlier-rejecting fit (:func:`fit_circle_robust`): the circle of its
    last pass and the points that pass kept.

    Parameters
    ----------
    x0, y0, radius : float
        The circle, as the library returns it.
    kept : numpy.ndarray of bool
        One per point: True for the points still in use at the end, as the
        library reports them.

    Examples
    --------
    >>> import numpy, krevlin
    >>> r = krevlin.RobustCircle(0.0, 0.0, 1.0, numpy.array([True, False, True]))
    >>> r.circle, int(r.kept.sum())
    (Circle(x0=0.0, y0=0.0, radius=1.0), 2)
    """
    x0: float
    y0: float
    radius: float
    kept: np.ndarray

    @property
    def circle(self) -> Circle:
        return Circle(self.x0, self.y0, self.radius)


class GeometricCircle(NamedTuple):
    """The geometric fit (:func:`fit_circle_geometric`).

    Parameters
    ----------
    x0, y0, radius : float
        The circle.
    covariance : numpy.ndarray, shape (3, 3)
        Covariance of (x0, y0, radius) estimated from the residuals; NaN for
        three points (no degree of freedom left).
    iterations : int
        The Levenberg-Marquardt iterations made.

    Examples
    --------
    >>> import numpy, krevlin
    >>> g = krevlin.GeometricCircle(1.0, 2.0, 3.0, numpy.zeros((3, 3)), 4)
    >>> g.circle, g.iterations
    (Circle(x0=1.0, y0=2.0, radius=3.0), 4)
    """
    x0: float
    y0: float
    radius: float
    covariance: np.ndarray
    iterations: int

    @property
    def circle(self):
        return Circle(self.x0, self.y0, self.radius)


#: The circle fits of :func:`fit_circle`: the specified algebraic fit, the
#: Hyper fit and the geometric fit.
CIRCLE_METHODS = ("kasa", "hyper", "geometric")


class Cosine(NamedTuple):
    """A fitted cosine of a phase scan: value = amp x cos(pha_deg - pha_off_deg)
    + offset (:func:`fit_cosine`). Calling it evaluates the cosine.

    Parameters
    ----------
    amp : float
        The amplitude.
    pha_off_deg : float
        The phase of the maximum, degrees.
    offset : float
        The constant term.

    Examples
    --------
    >>> import krevlin
    >>> c = krevlin.Cosine(amp=2.0, pha_off_deg=90.0, offset=1.0)
    >>> c([90.0, 270.0]).tolist()
    [3.0, -1.0]
    """
    amp: float
    pha_off_deg: float
    offset: float

    def __call__(self, pha_deg: ArrayLike) -> np.ndarray:
        """The cosine at the phases ``pha_deg`` (degrees), by numpy.

        """
        return self.amp * np.cos(np.deg2rad(np.asarray(pha_deg) - self.pha_off_deg)) + self.offset


def _points(x, y, name="points"):
    """x and y as writeable float64 arrays (the fits take non-const pointers)."""
    x, y = _convert.iq_pair(x, y, name)
    return (_convert.doubles(x, name + " x", writeable=True),
            _convert.doubles(y, name + " y", writeable=True))


def _at_least(n, minimum, what):
    if n < minimum:
        raise ValueError("%s needs at least %d points; got %d" % (what, minimum, n))


def fit_circle(x: ArrayLike, y: Optional[ArrayLike] = None, method: str = "kasa") -> Circle:
    """Least-squares circle through the points.

    Parameters
    ----------
    x, y : array_like
        The points' coordinates, or ``x`` a complex array of points and ``y``
        None.
    method : {"kasa", "hyper", "geometric"}
        ``"kasa"``: the specified algebraic fit ``Orvik_common_fit_circle``,
        whose radius is biased low on arcs; ``"hyper"``:
        :func:`fit_circle_hyper`; ``"geometric"``:
        :func:`fit_circle_geometric` (its circle only).

    Returns
    -------
    Circle

    Raises
    ------
    ValueError
        Fewer than 3 points, NaN or infinite coordinates, or points the
        library's verdict calls too close to a line (``KREV_fit_conditioning``
        below ``KREV_CIRCLE_RCOND_MIN``), for every method.

    Examples
    --------
    >>> import numpy, krevlin
    >>> z = 1 + 2j + 3 * numpy.exp(1j * numpy.linspace(0.0, 6.0, 12))
    >>> c = krevlin.fit_circle(z)
    >>> round(c.x0, 9), round(c.y0, 9), round(c.radius, 9)
    (1.0, 2.0, 3.0)
    >>> krevlin.fit_circle([0.0, 1.0, 2.0, 3.0], [0.0, 1e-7, 0.0, 0.0])
    Traceback (most recent call last):
    ...
    ValueError: fit_circle: points too close to a line (rcond 3.74e-08)
    """
    if method == "hyper":
        return fit_circle_hyper(x, y)
    if method == "geometric":
        return fit_circle_geometric(x, y).circle
    if method != "kasa":
        raise ValueError("method must be one of %s; got %r" % (", ".join(CIRCLE_METHODS), method))
    x, y = _points(x, y)
    _convert.same_length("x", x, "y", y)
    _verdicts.at_least_three("fit_circle", x.size)
    _verdicts.circle_fit_allowed("fit_circle", x, y)
    result = np.full(3, np.nan)
    check("Orvik_common_fit_circle", capi.Orvik_common_fit_circle(x, y, x.size, result))
    return Circle(*(float(v) for v in result))


def _const_points(x, y):
    x, y = _convert.iq_pair(x, y, "points")
    return _convert.doubles(x, "points x"), _convert.doubles(y, "points y")


def fit_circle_hyper(x: ArrayLike, y: Optional[ArrayLike] = None) -> Circle:
    """Hyper algebraic circle (``KREV_fit_circle_hyper``): no radius bias of
    order sigma^2 / R on any arc.

    Parameters
    ----------
    x, y : array_like
        The points' coordinates, or ``x`` a complex array of points and ``y``
        None (as for :func:`fit_circle`).

    Returns
    -------
    Circle

    Raises
    ------
    ValueError
        Points the library's verdict calls too close to a line
        (``KREV_fit_conditioning`` below ``KREV_CIRCLE_RCOND_MIN``), NaN or
        infinite coordinates, x and y of different lengths.
    KrevlinError
        Fewer than 3 points (status 2), collinear or coincident points the
        fit itself refuses (status 3).

    Examples
    --------
    >>> import numpy, krevlin
    >>> z = -1 + 1j + 3 * numpy.exp(1j * numpy.linspace(0.0, 1.0, 8))
    >>> c = krevlin.fit_circle_hyper(z)
    >>> round(c.x0, 9), round(c.y0, 9), round(c.radius, 9)
    (-1.0, 1.0, 3.0)
    """
    x, y = _const_points(x, y)
    _convert.same_length("x", x, "y", y)
    _verdicts.circle_fit_allowed("fit_circle_hyper", x, y)
    result = np.full(3, np.nan)
    check("KREV_fit_circle_hyper", capi.KREV_fit_circle_hyper(x, y, x.size, result),
          "%d points" % x.size)
    return Circle(*(float(v) for v in result))


def fit_circle_geometric(x: ArrayLike, y: Optional[ArrayLike] = None, max_iteration: int = 100,
                         tolerance: float = 1e-12) -> GeometricCircle:
    """Geometric circle (``KREV_fit_circle_geometric``): least squares of the
    orthogonal distances by Levenberg-Marquardt from the Hyper circle.

    Parameters
    ----------
    x, y : array_like
        The points, as for :func:`fit_circle`.
    max_iteration : int
        At most this many iterations (a C int, at least 1).
    tolerance : float
        Converged when a step changes no parameter by more than ``tolerance``
        x radius (finite, not negative).

    Returns
    -------
    GeometricCircle

    Raises
    ------
    TypeError
        A non-integral ``max_iteration``.
    ValueError
        ``max_iteration`` outside a C int, points the library's verdict calls
        too close to a line, NaN or infinite coordinates.
    KrevlinError
        No convergence within ``max_iteration`` iterations (status 4), the
        statuses of :func:`fit_circle_hyper`, a refused ``max_iteration`` or
        ``tolerance`` (status 2).

    Examples
    --------
    >>> import numpy, krevlin
    >>> z = 4 + 2j + 5 * numpy.exp(1j * numpy.linspace(0.0, 3.0, 10))
    >>> g = krevlin.fit_circle_geometric(z)
    >>> round(g.x0, 9), round(g.y0, 9), round(g.radius, 9), g.covariance.shape
    (4.0, 2.0, 5.0, (3, 3))
    """
    x, y = _const_points(x, y)
    _convert.same_length("x", x, "y", y)
    _verdicts.circle_fit_allowed("fit_circle_geometric", x, y)
    max_iteration = _convert.integer(max_iteration, "max_iteration")
    tolerance = _convert.real(tolerance, "tolerance")
    result = np.full(3, np.nan)
    cov = np.full(9, np.nan)
    iterations = np.zeros(1, dtype=np.int32)
    status = capi.KREV_fit_circle_geometric(x, y, x.size, result, max_iteration,
                                            tolerance, cov, iterations)
    check("KREV_fit_circle_geometric", status,
          "%d points, max_iteration %d, tolerance %r" % (x.size, max_iteration, tolerance))
    return GeometricCircle(float(result[0]), float(result[1]), float(result[2]),
                           cov.reshape(3, 3), int(iterations[0]))


def fit_circle_robust(x: ArrayLike, y: Optional[ArrayLike] = None, xerr: float = 3.0,
                      yerr: float = 3.0, aerr: float = 1.1,
                      max_iteration: int = 10) -> RobustCircle:
    """Circle fit with outlier rejection (``KREV_fit_circle_opt_kept``, which
    is ``Orvik_common_fit_circle_opt`` and also reports the points kept).

    First every point farther from the mean than ``xerr`` (``yerr``) standard
    deviations in x (in y) is rejected; then up to ``max_iteration`` passes fit
    the remaining points and reject those farther than ``aerr`` radii from
    the centre, until a pass rejects nothing. The circle is the library's
    result; ``kept`` the points its last pass kept.

    Parameters
    ----------
    x, y : array_like
        The points, as for :func:`fit_circle` (at least 3).
    xerr, yerr : float
        Rejection thresholds of the first step, in standard deviations.
    aerr : float
        Rejection threshold of the passes, in radii from the centre.
    max_iteration : int
        At most this many passes (at least 1).

    Returns
    -------
    RobustCircle

    Raises
    ------
    TypeError
        A non-integral ``max_iteration``.
    ValueError
        ``max_iteration`` < 1 or outside a C int, fewer than 3 points given or
        kept, NaN or infinite coordinates, points given or kept that the
        library's verdict calls too close to a line (the points given
        first, as the tool: a far outlier alone can make a set too close to
        a line).
    KrevlinError
        A status of the library.

    Examples
    --------
    >>> import numpy, krevlin
    >>> z = numpy.append(3 * numpy.exp(1j * numpy.linspace(0.0, 6.0, 20)), 40 + 40j)
    >>> r = krevlin.fit_circle_robust(z)
    >>> round(r.radius, 9), int(r.kept.sum()), bool(r.kept[-1])
    (3.0, 20, False)
    """
    x, y = _points(x, y)
    _convert.same_length("x", x, "y", y)
    _convert.finite("fit_circle_robust", x, y)
    _at_least(x.size, 3, "a circle fit")
    # The tool's order of verdicts: the points given, then those kept.
    _verdicts.circle_fit_allowed("fit_circle_robust", x, y)
    xerr, yerr, aerr = (_convert.real(v, k) for v, k in ((xerr, "xerr"), (yerr, "yerr"),
                                                         (aerr, "aerr")))
    max_iteration = _convert.integer(max_iteration, "max_iteration")
    if max_iteration < 1:
        raise ValueError("max_iteration must be at least 1 (no fit is made otherwise)")
    result = np.full(3, np.nan)
    kept = np.zeros(x.size, np.uint8)
    kept_num = np.full(1, -1, np.int32)
    status = capi.KREV_fit_circle_opt_kept(x, y, x.size, result, xerr, yerr, aerr,
                                           max_iteration, kept, kept_num)
    check("KREV_fit_circle_opt_kept", status, "%d points" % x.size)
    k = int(kept_num[0])
    if k < 3:
        raise ValueError("fit_circle_robust: %d point%s kept (xerr %r, yerr %r, aerr %r); a "
                         "circle needs 3" % (k, "" if k == 1 else "s", xerr, yerr, aerr))
    use = kept.astype(bool)
    _verdicts.circle_fit_allowed("fit_circle_robust (kept points)", np.ascontiguousarray(x[use]),
                                 np.ascontiguousarray(y[use]))
    return RobustCircle(float(result[0]), float(result[1]), float(result[2]), use)


def fit_cosine(pha_deg: ArrayLike, value: ArrayLike) -> Cosine:
    """Fit value = amp cos(pha_deg - pha_off_deg) + offset to a phase scan
    (``Orvik_common_fitCos``).

    Parameters
    ----------
    pha_deg : array_like
        The phases, degrees (at least 3, finite).
    value : array_like
        The values measured at them, of the same length.

    Returns
    -------
    Cosine
        Callable on phases.

    Raises
    ------
    ValueError
        Fewer than 3 points, NaN or infinite values, lengths that differ, or
        phases the library's verdict calls too close together modulo 360
        (``KREV_fit_conditioning`` below ``KREV_COSINE_RCOND_MIN``: the
        library's solve is singular there and says nothing).
    KrevlinError
        A status of the library.

    Examples
    --------
    >>> import numpy, krevlin
    >>> pha = numpy.arange(0.0, 360.0, 30.0)
    >>> c = krevlin.fit_cosine(pha, 2.0 * numpy.cos(numpy.deg2rad(pha - 40.0)) + 0.5)
    >>> round(c.amp, 9), round(c.pha_off_deg, 9), round(c.offset, 9)
    (2.0, 40.0, 0.5)
    >>> krevlin.fit_cosine([0.0, -1e-20, 90.0], [1.0, 1.0, 0.0])
    Traceback (most recent call last):
    ...
    ValueError: fit_cosine: phases too close together (rcond 3.28e-23)
    """
    pha = _convert.doubles(pha_deg, "pha_deg", writeable=True)
    val = _convert.doubles(value, "value", writeable=True)
    _convert.same_length("pha_deg", pha, "value", val)
    _convert.finite("fit_cosine", pha, val)
    _verdicts.at_least_three("fit_cosine", pha.size)
    _verdicts.cosine_fit_allowed("fit_cosine", pha)
    out = np.full(3, np.nan)
    status = capi.Orvik_common_fitCos(pha, val, pha.size, out[0:1], out[1:2], out[2:3])
    check("Orvik_common_fitCos", status, "%d points" % pha.size)
    return Cosine(amp=float(out[1]), pha_off_deg=float(out[0]), offset=float(out[2]))


def poly_fit(x: ArrayLike, y: ArrayLike, order: int) -> np.ndarray:
    """Least-squares polynomial through (x, y) (``MATH_poly_fit``).

    Parameters
    ----------
    x, y : array_like
        The points, of one length; the abscissae finite.
    order : int
        The polynomial's order (1 <= order < number of points).

    Returns
    -------
    numpy.ndarray
        The ``order`` + 1 coefficients, constant term first.

    Raises
    ------
    TypeError
        A non-integral ``order``.
    ValueError
        NaN or infinite abscissae, ``order`` outside a C int, fewer distinct
        abscissae than coefficients (a singular fit the library does not
        detect).
    KrevlinError
        Counts and orders the library refuses (status 2).

    Examples
    --------
    >>> import krevlin
    >>> krevlin.poly_fit([0.0, 1.0, 2.0, 3.0], [1.0, 3.0, 5.0, 7.0], 1).tolist()
    [1.0, 2.0]
    """
    x = _convert.doubles(x, "x")
    y = _convert.doubles(y, "y")
    _convert.same_length("x", x, "y", y)
    _convert.finite("poly_fit: the abscissae x", x)
    order = _convert.integer(order, "order")
    if order >= 1 and np.unique(x).size <= order and x.size > order:
        raise ValueError("poly_fit of order %d needs at least %d distinct abscissae; got %d "
                         "(the fit is singular)" % (order, order + 1, np.unique(x).size))
    P = np.zeros(max(order, 0) + 1)
    check("MATH_poly_fit", capi.MATH_poly_fit(x, y, x.size, order, P),
          "%d points, order %d" % (x.size, order))
    return P


def poly_fit_stable(x: ArrayLike, y: ArrayLike, order: int) -> np.ndarray:
    """Least-squares polynomial through (x, y) by a Householder QR of the
    column-scaled Vandermonde matrix (``KREV_poly_fit_stable``): the digits
    of an SVD fit on ill-conditioned abscissae.

    Parameters
    ----------
    x, y : array_like
        The points, of one length.
    order : int
        The polynomial's order (1 <= order < number of points).

    Returns
    -------
    numpy.ndarray
        The ``order`` + 1 coefficients, constant term first.

    Raises
    ------
    TypeError
        A non-integral ``order``.
    ValueError
        ``order`` outside a C int.
    KrevlinError
        Refused counts and orders (status 2); fewer distinct abscissae than
        coefficients, or NaN or infinite values (status 3).

    Examples
    --------
    >>> import numpy, krevlin
    >>> x = 1e6 + numpy.arange(5.0)
    >>> P = krevlin.poly_fit_stable(x, 3.0 - 2.0 * (x - 1e6), 1)
    >>> bool(abs(P[1] + 2.0) < 1e-9)
    True
    """
    x = _convert.doubles(x, "x")
    y = _convert.doubles(y, "y")
    _convert.same_length("x", x, "y", y)
    order = _convert.integer(order, "order")
    P = np.zeros(max(order, 0) + 1)
    check("KREV_poly_fit_stable", capi.KREV_poly_fit_stable(x, y, x.size, order, P),
          "%d points, order %d" % (x.size, order))
    return P


def poly_val(P: ArrayLike, x: ArrayLike, derivative: int = 0) -> Union[float, np.ndarray]:
    """Values or first derivatives of a polynomial (``MATH_poly_val_vec``).

    Parameters
    ----------
    P : array_like
        The coefficients, constant term first (order = len(P) - 1 >= 1).
    x : float or array_like
        The abscissae.
    derivative : int
        0 for the values, 1 for the first derivatives.

    Returns
    -------
    float or numpy.ndarray
        A float for a scalar ``x``, else an array of ``x``'s length.

    Raises
    ------
    TypeError
        A non-integral ``derivative``.
    ValueError
        ``derivative`` outside a C int.
    KrevlinError
        An order below 1 or a ``derivative`` other than 0 or 1 (status 2).

    Examples
    --------
    >>> import krevlin
    >>> krevlin.poly_val([1.0, 2.0], 3.0), krevlin.poly_val([1.0, 2.0], [0.0, 1.0], 1).tolist()
    (7.0, [2.0, 2.0])
    """
    scalar = np.ndim(x) == 0
    x = _convert.doubles(np.atleast_1d(x), "x")
    P = _convert.doubles(P, "P")
    derivative = _convert.integer(derivative, "derivative")
    out = np.empty(x.size)
    check("MATH_poly_val_vec", capi.MATH_poly_val_vec(x, P, x.size, P.size - 1,
                                                      derivative, out),
          "order %d, derivative %r" % (P.size - 1, derivative))
    return float(out[0]) if scalar else out


def poly_fit_index(data: ArrayLike, order: int) -> np.ndarray:
    """Least-squares polynomial over the sample index, data[i] at x = i
    (``Orvik_common_poly_fit``).

    Parameters
    ----------
    data : array_like
        The samples.
    order : int
        The polynomial's order, 1 <= order < len(data) (checked here: the
        library leaves the coefficients unchanged and says nothing otherwise).

    Returns
    -------
    numpy.ndarray
        The ``order`` + 1 coefficients, constant term first.

    Raises
    ------
    TypeError
        A non-integral ``order``.
    ValueError
        ``order`` out of range.
    KrevlinError
        A status of the library.

    Examples
    --------
    >>> import krevlin
    >>> krevlin.poly_fit_index([1.0, 3.0, 5.0, 7.0], 1).round(12).tolist()
    [1.0, 2.0]
    """
    data = _convert.doubles(data, "data")
    order = _convert.integer(order, "order")
    if not 1 <= order < data.size:
        raise ValueError("order must satisfy 1 <= order < %d (the number of samples); got %r"
                         % (data.size, order))
    coef = np.full(order + 1, np.nan)
    check("Orvik_common_poly_fit", capi.Orvik_common_poly_fit(data, data.size, int(order), coef))
    return coef


def derivative(data: ArrayLike, dt: float) -> np.ndarray:
    """Time derivative by the 32-sample least-squares slope, divided by ``dt``
    (``Orvik_common_mea_derivative``).

    Parameters
    ----------
    data : array_like
        At least 32 samples.
    dt : float
        The sampling interval (> 0).

    Returns
    -------
    numpy.ndarray
        Of ``data``'s length: element n is the slope over samples n-15 ..
        n+16 (window centre n + 0.5); the first 15 and the last 16 elements,
        which the library does not write, are NaN.

    Raises
    ------
    KrevlinError
        Fewer than 32 samples (status 2), ``dt`` <= 0 (status 3).

    Examples
    --------
    >>> import numpy, krevlin
    >>> d = krevlin.derivative(3.0 * numpy.arange(40.0), 0.5)
    >>> round(float(d[15]), 9), round(float(d[23]), 9), int(numpy.isnan(d).sum())
    (6.0, 6.0, 31)
    """
    data = _convert.doubles(data, "data", writeable=True)
    dt = _convert.real(dt, "dt")
    out = np.full(data.size, np.nan)
    check("Orvik_common_mea_derivative",
          capi.Orvik_common_mea_derivative(data, out, dt, data.size),
          "%d samples, dt %r" % (data.size, dt))
    return out
