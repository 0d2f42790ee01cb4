# SPDX-License-Identifier: BSD-3-Clause
"""Python refuses a degenerate fit exactly when the library's verdict
(KREV_fit_conditioning against the header's threshold) does."""

import numpy as np
import pytest

import krevlin
from krevlin import _constants, capi

LINE_X = [0.0, 1.0, 2.0, 3.0]
LINE_Y = [0.0, 1e-7, 0.0, 0.0]           # rcond about 3.7e-8: too close to a line
ARC = np.exp(1j * np.deg2rad(np.linspace(0.0, 1.0, 12)))      # a 1 degree arc: kept


def rcond(x, y, model):
    out = np.zeros(1)
    x = np.ascontiguousarray(x, dtype=float)
    y = None if y is None else np.ascontiguousarray(y, dtype=float)
    assert capi.KREV_fit_conditioning(x, y, x.size, model, out) == 0
    return out[0]


CIRCLE = _constants.KREV_FIT_MODEL_CIRCLE
COSINE = _constants.KREV_FIT_MODEL_COSINE

REFUSED = [
    ("the 1e-7 bump, kasa", lambda: krevlin.fit_circle(LINE_X, LINE_Y)),
    ("the 1e-7 bump, hyper", lambda: krevlin.fit_circle_hyper(LINE_X, LINE_Y)),
    ("the 1e-7 bump, geometric", lambda: krevlin.fit_circle_geometric(LINE_X, LINE_Y)),
    ("the 1e-7 bump, robust", lambda: krevlin.fit_circle_robust(LINE_X, LINE_Y, xerr=10, yerr=10)),
    ("collinear points, robust", lambda: krevlin.fit_circle_robust(np.arange(10.0) * (1 + 2j))),
    ("sent points on a line", lambda: krevlin.calibrate_iq_modulator(
        np.arange(5.0) * (1 + 1j), np.arange(5.0) * (1 + 1j))),
]


@pytest.mark.parametrize("case, call", REFUSED, ids=[c[0] for c in REFUSED])
def test_points_too_close_to_a_line_are_refused(case, call):
    with pytest.raises(ValueError, match=r"points too close to a line \(rcond [-+.e0-9]+\)"):
        call()


@pytest.mark.parametrize("phases", [[0.0, -1e-20, 90.0], [0.0, 1e-13, 2e-13]])
def test_phases_too_close_together_are_refused(phases):
    assert not rcond(phases, None, COSINE) >= _constants.KREV_COSINE_RCOND_MIN
    with pytest.raises(ValueError, match=r"phases too close together \(rcond [-+.e0-9]+\)"):
        krevlin.fit_cosine(phases, [1.0, 2.0, 3.0])


def test_the_verdict_is_the_librarys_threshold():
    assert 3e-8 < rcond(LINE_X, LINE_Y, CIRCLE) < 4e-8
    assert rcond(ARC.real, ARC.imag, CIRCLE) >= _constants.KREV_CIRCLE_RCOND_MIN
    c = krevlin.fit_circle_hyper(ARC)                       # accepted, and right
    assert c.radius == pytest.approx(1.0, rel=1e-6)
    scan = [0.0, 1.0, 2.0]                                   # a 2 degree scan: accepted
    assert rcond(scan, None, COSINE) >= _constants.KREV_COSINE_RCOND_MIN
    krevlin.fit_cosine(scan, [1.0, 0.9, 0.7])
    assert _constants.KREV_CIRCLE_RCOND_MIN == _constants.KREV_COSINE_RCOND_MIN == 1e-6


def test_a_robust_fit_from_fewer_than_three_kept_points_is_refused():
    z = np.concatenate([np.exp(1j * np.linspace(0, 6, 20)), [50 + 50j]])
    with pytest.raises(ValueError, match="0 points kept"):
        krevlin.fit_circle_robust(z, xerr=0.0)
    r = krevlin.fit_circle_robust(z)
    assert not r.kept[-1] and r.kept[:-1].all()
