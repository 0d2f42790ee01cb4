# SPDX-License-Identifier: BSD-3-Clause
"""The KREV_ fits of the Pythonic layer (Hyper and geometric circles, the QR
polynomial fit, the modulator quality figures) against independent numpy."""

import math

import numpy as np
import pytest

import krevlin
from krevlin import capi


def arc(span_deg=120.0, n=40, sigma=0.02, seed=4, centre=0.3 - 0.2j, radius=1.5):
    rng = np.random.default_rng(seed)
    t = np.deg2rad(10.0 + span_deg * np.arange(n) / (n - 1))
    return (centre + radius * np.exp(1j * t)
            + rng.normal(0, sigma, n) + 1j * rng.normal(0, sigma, n))


def numpy_hyper(x, y):
    """The Hyper circle as the generalised eigenvector of M a = eta H a for the
    smallest non-negative eta (uncentred moments)."""
    z = x * x + y * y
    Z = np.column_stack([z, x, y, np.ones(x.size)])
    M = Z.T @ Z / x.size
    H = np.array([[8 * z.mean(), 4 * x.mean(), 4 * y.mean(), 2.0],
                  [4 * x.mean(), 1.0, 0.0, 0.0],
                  [4 * y.mean(), 0.0, 1.0, 0.0],
                  [2.0, 0.0, 0.0, 0.0]])
    w, v = np.linalg.eig(np.linalg.solve(H, M))
    w = w.real
    k = min((i for i in range(4) if w[i] >= -1e-12), key=lambda i: w[i])
    A, B, C, D = v[:, k].real
    x0, y0 = -B / (2 * A), -C / (2 * A)
    return x0, y0, math.sqrt(x0 * x0 + y0 * y0 - D / A)


def numpy_geometric(x, y, start):
    """Gauss-Newton on the orthogonal distances to convergence, and the
    covariance sigma^2 (J^T J)^-1 at the solution."""
    p = np.array(start, dtype=float)
    for _ in range(200):
        dx, dy = x - p[0], y - p[1]
        rho = np.hypot(dx, dy)
        d = rho - p[2]
        J = np.column_stack([-dx / rho, -dy / rho, -np.ones(x.size)])
        step = np.linalg.lstsq(J, -d, rcond=None)[0]
        p += step
        if np.max(np.abs(step)) < 1e-15 * p[2]:
            break
    dx, dy = x - p[0], y - p[1]
    rho = np.hypot(dx, dy)
    d = rho - p[2]
    J = np.column_stack([-dx / rho, -dy / rho, -np.ones(x.size)])
    return p, (d @ d) / (x.size - 3) * np.linalg.inv(J.T @ J)


@pytest.mark.parametrize("span", [360.0, 120.0, 60.0])
def test_hyper_against_the_generalised_eigenproblem(span):
    z = arc(span)
    c = krevlin.fit_circle_hyper(z)
    assert c == krevlin.fit_circle_hyper(z.real, z.imag)
    assert c == krevlin.fit_circle(z, method="hyper")
    assert tuple(c) == pytest.approx(numpy_hyper(z.real, z.imag), rel=1e-9)


@pytest.mark.parametrize("span", [360.0, 120.0, 60.0])
def test_geometric_against_numpy_gauss_newton(span):
    z = arc(span)
    g = krevlin.fit_circle_geometric(z, tolerance=1e-13)
    p, cov = numpy_geometric(z.real, z.imag, krevlin.fit_circle_hyper(z))
    assert (g.x0, g.y0, g.radius) == pytest.approx(tuple(p), rel=1e-9)
    assert g.covariance.shape == (3, 3)
    np.testing.assert_allclose(g.covariance, cov, rtol=1e-6, atol=1e-12 * np.abs(cov).max())
    assert 1 <= g.iterations <= 12
    assert krevlin.fit_circle(z, method="geometric") == krevlin.fit_circle_geometric(z).circle


def test_exact_circle_by_every_method():
    t = np.deg2rad(np.arange(0, 360, 45))
    z = 1 + 2j + 3 * np.exp(1j * t)
    for method in krevlin.CIRCLE_METHODS:
        assert tuple(krevlin.fit_circle(z, method=method)) == pytest.approx((1, 2, 3), rel=1e-13)
    with pytest.raises(ValueError, match="method"):
        krevlin.fit_circle(z, method="pratt")


def test_circle_statuses_become_exceptions():
    line = np.array([0, 1, 2, 3]) * (1 + 1j)
    for fit in (krevlin.fit_circle_hyper, krevlin.fit_circle_geometric):
        # Refused by the library's verdict (KREV_fit_conditioning) before the
        # fit, which would return its status 3.
        with pytest.raises(ValueError, match=r"too close to a line \(rcond 0\)|rcond [0-9.e-]+\)"):
            fit(line)
    result = np.zeros(3)
    x, y = np.ascontiguousarray(line.real), np.ascontiguousarray(line.imag)
    assert krevlin.capi.KREV_fit_circle_hyper(x, y, 4, result) == 3
    with pytest.raises(krevlin.KrevlinError) as e:
        krevlin.fit_circle_hyper(line[:2])
    assert e.value.status == 2
    with pytest.raises(krevlin.KrevlinError) as e:
        krevlin.fit_circle_geometric(arc(90.0), max_iteration=1)
    assert e.value.status == 4 and "not converged" in str(e.value)
    with pytest.raises(krevlin.KrevlinError) as e:
        krevlin.fit_circle_geometric(arc(90.0), tolerance=-1.0)
    assert e.value.status == 2


def test_stable_polynomial_fit_against_numpy_lstsq():
    rng = np.random.default_rng(9)
    x = rng.uniform(-2, 3, 50)
    y = 1.5 - x + 0.25 * x ** 3 + rng.normal(0, 0.01, x.size)
    P = krevlin.poly_fit_stable(x, y, 3)
    V = np.vander(x, 4, increasing=True)
    want = np.linalg.lstsq(V, y, rcond=None)[0]
    np.testing.assert_allclose(P, want, rtol=1e-12, atol=1e-13)
    # An ill-conditioned design: x = 0 .. 20 to the fifth power, exact data.
    x = np.arange(21.0)
    y = np.polyval(np.ones(6), x)
    np.testing.assert_allclose(krevlin.poly_fit_stable(x, y, 5), np.ones(6), rtol=1e-9)


def test_stable_polynomial_fit_refusals():
    with pytest.raises(krevlin.KrevlinError) as e:
        krevlin.poly_fit_stable([1.0, 1.0, 1.0], [1.0, 2.0, 3.0], 1)
    assert e.value.status == 3 and "rank-deficient" in e.value.meaning
    with pytest.raises(krevlin.KrevlinError) as e:
        krevlin.poly_fit_stable([0.0, 1.0], [1.0, 2.0], 2)
    assert e.value.status == 2


def modulator(n=16, g=1.05, phi_deg=3.0, k=0.9 + 0.2j, offset=0.01 - 0.02j, sigma=0.0, seed=1):
    s = 0.5 * np.exp(2j * np.pi * np.arange(n) / n)
    x = k * (s + offset)
    phi = np.deg2rad(phi_deg)
    m = x.real + g * np.sin(phi) * x.imag + 1j * g * np.cos(phi) * x.imag
    rng = np.random.default_rng(seed)
    return s, m + sigma * (rng.normal(0, 1, n) + 1j * rng.normal(0, 1, n))


def test_quality_against_numpy():
    s, m = modulator(n=40, sigma=2e-3)
    q = krevlin.iq_modulator_quality(s, m)
    assert q == krevlin.iq_modulator_quality(s.real, m.real, s.imag, m.imag)
    A = np.column_stack([s.real, s.imag, np.ones(s.size)])
    (a, b, k), *_ = np.linalg.lstsq(A, m.real, rcond=None)
    (c, d, l), *_ = np.linalg.lstsq(A, m.imag, rcond=None)
    w = (a * s.real + b * s.imag) + 1j * (c * s.real + d * s.imag)
    e = m - w - (k + 1j * l)
    alpha = complex(a + d, c - b) / 2
    beta = complex(a - d, c + b) / 2
    assert q.evm_percent == pytest.approx(100 * math.sqrt(np.sum(abs(e) ** 2) / np.sum(abs(w) ** 2)),
                                          rel=1e-10)
    assert q.irr_db == pytest.approx(10 * math.log10(abs(alpha) ** 2 / abs(beta) ** 2), rel=1e-10)
    rms = math.sqrt(np.mean(abs(s) ** 2))
    assert q.lo_dbc == pytest.approx(20 * math.log10(abs(k + 1j * l) / (abs(alpha) * rms)),
                                     rel=1e-10)


def test_quality_closed_form_and_refusals():
    s, m = modulator()
    g, phi = 1.05, math.radians(3.0)
    irr = 10 * math.log10((1 + 2 * g * math.cos(phi) + g * g) / (1 - 2 * g * math.cos(phi) + g * g))
    assert krevlin.iq_modulator_quality(s, m).irr_db == pytest.approx(irr, rel=1e-10)
    with pytest.raises(krevlin.KrevlinError) as e:
        krevlin.iq_modulator_quality(s[:2], m[:2])
    assert e.value.status == -1
    with pytest.raises(krevlin.KrevlinError):
        krevlin.iq_modulator_quality(np.linspace(0, 1, 8) * (1 + 1j), m[:8])
    assert capi.KREV_calibIQMod_quality(s.real.copy(), s.imag.copy(), m.real.copy(),
                                        m.imag.copy(), s.size, None, None, None) == 0
