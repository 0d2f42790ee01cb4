# SPDX-License-Identifier: BSD-3-Clause
"""Measurement fits of the Pythonic layer against independent numpy."""

import math

import numpy as np
import pytest

import krevlin
from krevlin import capi, fits


def numpy_circle(x, y):
    A = np.column_stack([2 * x, 2 * y, np.ones(x.size)])
    (x0, y0, c), *_ = np.linalg.lstsq(A, x * x + y * y, rcond=None)
    return x0, y0, math.sqrt(x0 * x0 + c + y0 * y0)


def cloud(n=120, seed=77, outliers=True):
    rng = np.random.default_rng(seed)
    t = 2 * np.pi * np.arange(n) / n
    r = np.full(n, 1.2)
    if outliers:
        r[3::10] *= 1.35 + 0.25 * rng.random(r[3::10].size)
    z = 0.4 - 0.3j + r * np.exp(1j * t) + rng.normal(0, 0.01, n) + 1j * rng.normal(0, 0.01, n)
    if outliers:
        z = np.concatenate([z, [6.0 + 5.0j, -5.0 + 4.0j]])
    return z


def nine_points():
    t = np.deg2rad(np.arange(0, 360, 45))
    x = np.append(1 + 3 * np.cos(t), 7.0)
    y = np.append(2 + 3 * np.sin(t), 2.0)
    return x, y


def test_circle_fit_against_numpy_least_squares():
    z = cloud(outliers=False)
    c = krevlin.fit_circle(z)
    assert c == krevlin.fit_circle(z.real, z.imag)
    for got, want in zip(c, numpy_circle(z.real, z.imag)):
        assert got == pytest.approx(want, rel=1e-12)
    assert c.centre == complex(c.x0, c.y0)


def reference_passes(x, y, xerr, yerr, aerr, max_iteration):
    """The passes of Orvik_common_fit_circle_opt as its header describes them,
    made here with the library's own statistics and circle fit: the points
    kept, the number of fits and the circle, to hold the library's report of
    the points it kept to."""
    n = x.size
    lim_x = capi.MATH_statistic_std(x, n) * xerr
    lim_y = capi.MATH_statistic_std(y, n) * yerr
    avg_x = capi.MATH_statistic_avg(x, n)
    avg_y = capi.MATH_statistic_avg(y, n)
    kept = ~((np.abs(x - avg_x) > lim_x) | (np.abs(y - avg_y) > lim_y))
    result = np.full(3, np.nan)
    fits = 0
    while fits < max_iteration:
        use = np.flatnonzero(kept)
        if use.size == 0:
            break
        x1 = np.ascontiguousarray(x[use])
        y1 = np.ascontiguousarray(y[use])
        assert capi.Orvik_common_fit_circle(x1, y1, use.size, result) == 0
        fits += 1
        dx = x - result[0]
        dy = y - result[1]
        out = kept & (np.sqrt(dx * dx + dy * dy) / result[2] > aerr)
        if not out.any():
            break
        kept &= ~out
    return kept, fits, result


def test_robust_circle_on_the_nine_points():
    x, y = nine_points()
    r = krevlin.fit_circle_robust(x, y, xerr=3, yerr=3, aerr=1.1, max_iteration=5)
    assert r.circle == pytest.approx((1.0, 2.0, 3.0), rel=1e-13)
    assert r.kept.tolist() == [True, True, True, False, False, False, True, True, False]
    assert reference_passes(x, y, 3, 3, 1.1, 5)[1] == 2
    r = krevlin.fit_circle_robust(x, y, xerr=1.6, yerr=1.6, aerr=1.1, max_iteration=5)
    assert r.kept.tolist() == [True] * 8 + [False]
    assert reference_passes(x, y, 1.6, 1.6, 1.1, 5)[1] == 1
    assert r.circle == pytest.approx((1.0, 2.0, 3.0), rel=1e-13)
    r = krevlin.fit_circle_robust(x, y, xerr=3, yerr=3, aerr=1.1, max_iteration=1)
    assert (~r.kept).sum() == 4
    assert r.circle == pytest.approx(numpy_circle(x, y), rel=1e-12)
    assert r.x0 == pytest.approx(2.06, abs=0.01) and r.radius == pytest.approx(3.42, abs=0.01)


@pytest.mark.parametrize("seed", range(6))
@pytest.mark.parametrize("thresholds", [(3.0, 3.0, 1.1, 10), (2.0, 2.5, 1.05, 3),
                                        (1.5, 1.5, 1.02, 1), (3.0, 3.0, 1.01, 10),
                                        (3.0, 3.0, 1.005, 6)])
def test_kept_points_are_those_of_the_rejection_passes(seed, thresholds):
    z = cloud(seed=seed)
    xerr, yerr, aerr, it = thresholds
    r = krevlin.fit_circle_robust(z, xerr=xerr, yerr=yerr, aerr=aerr, max_iteration=it)
    x, y = np.ascontiguousarray(z.real), np.ascontiguousarray(z.imag)
    kept, count, mirror = reference_passes(x, y, xerr, yerr, aerr, it)
    assert np.array_equal(mirror, np.array(r.circle))
    assert np.array_equal(kept, r.kept)
    # The kept points are the ones the last fit was made on, less those it
    # rejected; when the passes stopped by themselves none is beyond aerr radii.
    fit_on_kept = numpy_circle(x[r.kept], y[r.kept])
    if count < it:
        assert np.all(np.abs(z[r.kept] - r.circle.centre) / r.radius <= aerr)
        assert r.circle == pytest.approx(fit_on_kept, rel=1e-10)


def test_robust_circle_rejects_the_outliers_of_the_cloud():
    z = cloud()
    r = krevlin.fit_circle_robust(z)
    assert not r.kept[-2:].any()                  # the two wild readings
    assert not r.kept[3:120:10].any()             # the points thrown outwards
    assert r.circle == pytest.approx((0.4, -0.3, 1.2), abs=0.01)


def test_cosine_fit_against_numpy():
    pha = np.arange(0.0, 360.0, 30.0)
    c = krevlin.fit_cosine(pha, 2 * np.cos(np.deg2rad(pha + 120)) - 1)
    assert c == pytest.approx((2.0, -120.0, -1.0), rel=1e-13)
    rng = np.random.default_rng(2)
    pha = rng.uniform(-180, 180, 37)
    val = 0.7 * np.cos(np.deg2rad(pha - 33)) + 0.2 + rng.normal(0, 0.01, pha.size)
    c = krevlin.fit_cosine(pha, val)
    p = np.deg2rad(pha)
    (x0, x1, x2), *_ = np.linalg.lstsq(np.column_stack([np.sin(p), np.cos(p), np.ones(p.size)]),
                                       val, rcond=None)
    assert c.amp == pytest.approx(math.hypot(x0, x1), rel=1e-12)
    assert c.pha_off_deg == pytest.approx(math.degrees(math.atan2(x0, x1)), rel=1e-12)
    assert c.offset == pytest.approx(x2, rel=1e-12)
    assert np.allclose(c(pha), 0.7 * np.cos(np.deg2rad(pha - 33)) + 0.2, atol=0.02)


def test_polynomial_fit_against_numpy_polyfit():
    rng = np.random.default_rng(9)
    x = np.linspace(-2, 3, 200)
    y = 1.5 - 0.5 * x + 0.25 * x ** 3 + rng.normal(0, 0.05, x.size)
    for order in (1, 2, 3, 5):
        P = krevlin.poly_fit(x, y, order)
        assert P == pytest.approx(np.polyfit(x, y, order)[::-1], rel=1e-9, abs=1e-11)
    P = krevlin.poly_fit([0.0, 1.0, 2.0], [1.0, 3.0, 9.0], 2)      # through every point
    assert P == pytest.approx([1.0, 0.0, 2.0], abs=1e-14)


def test_polynomial_values_and_derivatives_against_numpy():
    P = np.array([0.5, -1.0, 0.25, 2.0])
    x = np.linspace(-3, 3, 31)
    assert krevlin.poly_val(P, x) == pytest.approx(np.polyval(P[::-1], x), rel=1e-14, abs=1e-14)
    d = np.polyder(P[::-1])
    assert krevlin.poly_val(P, x, derivative=1) == pytest.approx(np.polyval(d, x), rel=1e-14,
                                                                abs=1e-14)
    assert krevlin.poly_val(P, 2.0) == capi.MATH_poly_val(2.0, P, 3, 0)
    assert isinstance(krevlin.poly_val(P, 2.0), float)


def test_index_axis_fit_and_derivative_against_numpy():
    rng = np.random.default_rng(4)
    data = np.cumsum(rng.normal(0, 1, 300))
    coef = krevlin.poly_fit_index(data, 2)
    assert coef == pytest.approx(np.polyfit(np.arange(300.0), data, 2)[::-1], rel=1e-8)
    dt = 0.25
    der = krevlin.derivative(data, dt)
    assert np.all(np.isnan(der[:15])) and np.all(np.isnan(der[-16:]))
    k = np.arange(32) - 15.5
    for n in range(15, 300 - 16):
        window = data[n - 15:n + 17]
        slope = np.dot(k, window) / np.dot(k, k) / dt
        assert der[n] == pytest.approx(slope, rel=1e-10, abs=1e-12)
    line = krevlin.derivative(2.0 * np.arange(100), 0.5)
    assert line[15:84] == pytest.approx(np.full(69, 4.0), rel=1e-13)


def test_statuses_become_exceptions():
    x = np.arange(5.0)
    with pytest.raises(krevlin.KrevlinError) as info:
        krevlin.poly_fit(x, x, 0)
    assert (info.value.function, info.value.status) == ("MATH_poly_fit", 2)
    assert "polyOrder < 1" in str(info.value)
    with pytest.raises(krevlin.KrevlinError, match="MATH_poly_fit returned 2"):
        krevlin.poly_fit(x, x, 5)
    with pytest.raises(krevlin.KrevlinError, match="Orvik_common_mea_derivative returned 2"):
        krevlin.derivative(np.arange(31.0), 1.0)
    with pytest.raises(krevlin.KrevlinError, match="returned 3: dt <= 0"):
        krevlin.derivative(np.arange(40.0), 0.0)
    with pytest.raises(krevlin.KrevlinError, match="MATH_poly_val_vec returned 2"):
        krevlin.poly_val([1.0, 2.0], x, derivative=2)


def test_refused_before_the_library_sees_them():
    with pytest.raises(ValueError, match="too close to a line"):
        krevlin.fit_circle(np.arange(5.0), 2 * np.arange(5.0) + 1)
    with pytest.raises(ValueError, match="phases too close together"):
        krevlin.fit_cosine([0.0, 360.0, 720.0, 10.0], [1.0, 2.0, 3.0, 4.0])
    with pytest.raises(ValueError, match="distinct abscissae"):
        krevlin.poly_fit([1.0, 1.0, 1.0], [1.0, 2.0, 3.0], 1)
    with pytest.raises(ValueError, match="order"):
        krevlin.poly_fit_index(np.arange(5.0), 5)
    with pytest.raises(ValueError, match="max_iteration"):
        krevlin.fit_circle_robust(cloud(), max_iteration=0)
    with pytest.raises(ValueError, match="0 points kept"):
        krevlin.fit_circle_robust(cloud(), xerr=0.0)
    with pytest.raises(ValueError, match="NaN"):
        krevlin.fit_circle([0.0, 1.0, np.nan], [0.0, 1.0, 2.0])


def test_real_inputs_are_converted_once_and_left_alone():
    z = cloud(outliers=False)
    x = z.real.copy()
    y = z.imag.copy()
    ref = krevlin.fit_circle(x, y)
    x.flags.writeable = False
    assert krevlin.fit_circle(x, y) == ref                     # read-only: copied for the C call
    assert krevlin.fit_circle(x.tolist(), y.tolist()) == ref
    assert krevlin.fit_circle(np.repeat(x, 2)[::2], y) == ref  # strided
    xi = np.round(x * 1000).astype(np.int32)
    assert krevlin.fit_circle(xi, y) == krevlin.fit_circle(xi.astype(np.float64), y)
    with pytest.raises(TypeError, match="real numbers"):
        krevlin.poly_fit(z, z.real, 2)
    with pytest.raises(TypeError, match="real numbers"):
        krevlin.fit_cosine(np.array(["a", "b", "c"]), [1.0, 2.0, 3.0])
