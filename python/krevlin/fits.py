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
    """Centre (x0, y0) and radius."""
    x0: float
    y0: float
    radius: float

    @property
    def centre(self) -> complex:
        return complex(self.x0, self.y0)


class RobustCircle(NamedTuple):
    """The outlier-rejecting fit: the circle of the last fit and ``kept`` (a
    bool per point: True for the points still in use at the end, as the
    library reports them)."""
    x0: float
    y0: float
    radius: float
    kept: np.ndarray

    @property
    def circle(self) -> Circle:
        return Circle(self.x0, self.y0, self.radius)


class GeometricCircle(NamedTuple):
    """The geometric fit: centre (x0, y0), radius, ``covariance`` (3 x 3, of
    (x0, y0, radius); NaN for three points) and the ``iterations`` made."""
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
    """value = amp x cos(pha_deg - pha_off_deg) + offset."""
    amp: float
    pha_off_deg: float
    offset: float

    def __call__(self, pha_deg: ArrayLike) -> np.ndarray:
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
    order sigma^2 / R on any arc. Points as for :func:`fit_circle`. Collinear
    or coincident points, NaN or infinite values and fewer than 3 points raise
    :class:`KrevlinError` (statuses 3 and 2). Returns :class:`Circle`."""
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
    orthogonal distances by Levenberg-Marquardt from the Hyper circle,
    converged when a step changes no parameter by more than ``tolerance`` x
    radius. A fit that does not converge within ``max_iteration`` iterations
    raises :class:`KrevlinError` with status 4, as do the statuses of
    :func:`fit_circle_hyper`. Returns :class:`GeometricCircle`."""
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
    result; ``kept`` the points its last pass kept. Raises ValueError when
    ``max_iteration`` < 1, when fewer than 3 points are kept, or when the
    kept points are too close to a line (the library's verdict). Returns
    :class:`RobustCircle`.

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
    (``Orvik_common_fitCos``). Needs three distinct phases modulo 360 (the
    library's solve is singular otherwise and says nothing: refused here with
    ValueError). Returns :class:`Cosine` (callable on phases).

    Examples
    --------
    >>> import numpy, krevlin
    >>> pha = numpy.arange(0.0, 360.0, 30.0)
    >>> c = krevlin.fit_cosine(pha, 2.0 * numpy.cos(numpy.deg2rad(pha - 40.0)) + 0.5)
    >>> round(c.amp, 9), round(c.pha_off_deg, 9), round(c.offset, 9)
    (2.0, 40.0, 0.5)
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
    """Least-squares polynomial of ``order`` through (x, y) (``MATH_poly_fit``);
    returns the ``order`` + 1 coefficients, constant term first. Counts and
    orders the library refuses raise :class:`KrevlinError`; fewer distinct
    abscissae than coefficients (a singular fit the library does not detect)
    raise ValueError.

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
    """Least-squares polynomial of ``order`` through (x, y) by a Householder QR
    of the column-scaled Vandermonde matrix (``KREV_poly_fit_stable``): the
    digits of an SVD fit on ill-conditioned abscissae. Returns the ``order`` +
    1 coefficients, constant term first. Refused counts and orders, fewer
    distinct abscissae than coefficients and NaN or infinite values raise
    :class:`KrevlinError`."""
    x = _convert.doubles(x, "x")
    y = _convert.doubles(y, "y")
    _convert.same_length("x", x, "y", y)
    order = _convert.integer(order, "order")
    P = np.zeros(max(order, 0) + 1)
    check("KREV_poly_fit_stable", capi.KREV_poly_fit_stable(x, y, x.size, order, P),
          "%d points, order %d" % (x.size, order))
    return P


def poly_val(P: ArrayLike, x: ArrayLike, derivative: int = 0) -> Union[float, np.ndarray]:
    """Values (``derivative`` 0) or first derivatives (1) of the polynomial
    ``P`` (constant term first) at the abscissae ``x`` (``MATH_poly_val_vec``).
    A scalar ``x`` gives a float.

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
    (``Orvik_common_poly_fit``); returns the coefficients, constant first.
    The library leaves the coefficients unchanged and says nothing when the
    order is out of range, so 1 <= order < len(data) is checked here."""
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
    (``Orvik_common_mea_derivative``). Element n is the slope over samples
    n-15 .. n+16 (window centre n + 0.5); the first 15 and the last 16
    elements, which the library does not write, are NaN. Needs 32 samples."""
    data = _convert.doubles(data, "data", writeable=True)
    dt = _convert.real(dt, "dt")
    out = np.full(data.size, np.nan)
    check("Orvik_common_mea_derivative",
          capi.Orvik_common_mea_derivative(data, out, dt, data.size),
          "%d samples, dt %r" % (data.size, dt))
    return out
