# SPDX-License-Identifier: BSD-3-Clause
"""krevlin.cavity against its own numpy simulator: the decay fit, the
detuning over a fill, the Lorentz-force constant, the forward/reflected
calibration, and the refusals as KrevlinError."""

import math

import numpy as np
import pytest

import krevlin
from krevlin import cavity


def test_decay_fit_recovers_the_decay_and_its_bound():
    dt, fh, df = 1e-6, 150.0, 300.0
    V = cavity.simulate(np.zeros(4000), dt, fh, df, v0=np.exp(0.5j))
    exact = cavity.decay_fit(V, dt)
    assert exact.half_bandwidth_hz == pytest.approx(fh, rel=1e-9)
    assert exact.detuning_hz == pytest.approx(df, rel=1e-9)
    assert exact.amp0 == pytest.approx(1.0, rel=1e-9)
    assert exact.pha0_deg == pytest.approx(math.degrees(0.5), abs=1e-9)
    assert exact.loaded_q(1.3e9) == pytest.approx(1.3e9 / 300.0, rel=1e-9)
    rng = np.random.default_rng(3)
    noisy = V + 0.01 * (rng.normal(size=V.size) + 1j * rng.normal(size=V.size))
    fit = cavity.decay_fit(noisy, dt)
    assert abs(fit.half_bandwidth_hz - fh) < 4 * fit.sd_half_bandwidth_hz
    assert abs(fit.detuning_hz - df) < 4 * fit.sd_detuning_hz
    assert fit.sd_half_bandwidth_hz == fit.sd_detuning_hz


def test_detuning_over_a_fill_with_and_without_the_half_bandwidth():
    dt, fh, df = 1e-6, 130.0, 250.0
    drive = np.full(3000, np.exp(0.4j))
    V = cavity.simulate(drive, dt, fh, df)
    hb, det = cavity.detuning(V, drive, dt, deriv_window=5)
    assert np.isnan(det[:2]).all() and np.isnan(det[-2:]).all()
    seen = ~np.isnan(det)
    assert seen.sum() > 2000
    # to 1e-4 relative, the error growing towards the steady state
    assert np.nanmax(np.abs(hb[100:2000] - fh)) < 1e-4 * fh
    hb2, det2 = cavity.detuning(V, drive, dt, deriv_window=5, half_bandwidth_hz=fh)
    assert np.all(hb2[2:-2] == fh)
    assert np.nanmax(np.abs(det2[100:] - df)) < 1e-5 * df


def test_lorentz_force_constant_static_and_lagging():
    dt, fh, df0, K = 1e-6, 130.0, 50.0, 1.0
    drive = np.concatenate([np.full(500, 12.0), np.zeros(300)]).astype(complex)
    V, true_det = cavity.simulate(drive, dt, fh, df0, k_lfd=K, substeps=4)
    assert true_det[0] == df0
    _, det = cavity.detuning(V, drive, dt, deriv_window=3, half_bandwidth_hz=fh)
    det[499:502] = np.nan  # windows across the switching of the drive
    k, d0 = cavity.lfd_fit(np.abs(V), det)
    assert k == pytest.approx(K, rel=1e-3)
    assert d0 == pytest.approx(df0, abs=0.05)
    # A mechanical lag of 1 ms: the detuning follows |V|^2 late, K is biased.
    V2, _ = cavity.simulate(drive, dt, fh, df0, k_lfd=K, tau_m_s=1e-3, substeps=4)
    _, det2 = cavity.detuning(V2, drive, dt, deriv_window=3, half_bandwidth_hz=fh)
    det2[499:502] = np.nan
    k2, _ = cavity.lfd_fit(np.abs(V2), det2)
    assert abs(k2 - K) > 0.1


def test_forward_reflected_calibration():
    dt, fh, df = 1e-6, 130.0, 250.0
    drive = np.full(2000, np.exp(0.4j))
    V = cavity.simulate(drive, dt, fh, df)
    a, b, c, d = 0.8 + 0.3j, 0.05 - 0.02j, -0.1 + 0.04j, 1.3 - 0.6j
    F, R = cavity.distort(V, drive, a, b, c, d)
    cal = cavity.calibrate_forward_reflected(V, F, R, dt, fh, df)
    for got, want in zip(cal, (a, b, c, d)):
        assert abs(got - want) < 1e-5 * 3


@pytest.mark.parametrize("call, status", [
    (lambda: cavity.decay_fit(np.ones(3), 1e-6), 2),
    (lambda: cavity.decay_fit(np.zeros(8), 1e-6), 3),
    (lambda: cavity.detuning(np.ones(8), np.ones(8), 1e-6, deriv_window=4), 2),
    (lambda: cavity.detuning(np.ones(8), np.ones(8), 1e-6, half_bandwidth_hz=-1.0), 2),
    (lambda: cavity.lfd_fit([1.0, 1.0], [2.0, 3.0]), 3),
    (lambda: cavity.calibrate_forward_reflected(np.ones(8), np.ones(8), np.ones(8), 1e-6,
                                                130.0, 0.0), 3),
    (lambda: cavity.calibrate_forward_reflected(np.ones(8), np.ones(8), np.ones(8), 1e-6,
                                                0.0, 0.0), 2),
])
def test_refusals_raise(call, status):
    with pytest.raises(krevlin.KrevlinError) as info:
        call()
    assert info.value.status == status


def test_lengths_must_agree():
    with pytest.raises(ValueError):
        cavity.detuning(np.ones(8), np.ones(7), 1e-6)
    with pytest.raises(ValueError):
        cavity.lfd_fit(np.ones(3), np.ones(4))
