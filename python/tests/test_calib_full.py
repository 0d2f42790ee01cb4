# SPDX-License-Identifier: BSD-3-Clause
"""calibrate_iq_modulator(method="full"): one round at every loop phase,
beside the specified step, which diverges at 50 degrees."""

import numpy as np
import pytest

import krevlin


def chain(theta_deg, g=1.05, phi_deg=3.0, gain=0.93):
    k = gain * np.exp(1j * np.deg2rad(theta_deg))
    gs, gc = g * np.sin(np.deg2rad(phi_deg)), g * np.cos(np.deg2rad(phi_deg))
    return np.array([[k.real + gs * k.imag, -k.imag + gs * k.real],
                     [gc * k.imag, gc * k.real]])


def irr_db(m):
    alpha = 0.5 * complex(m[0, 0] + m[1, 1], m[1, 0] - m[0, 1])
    beta = 0.5 * complex(m[0, 0] - m[1, 1], m[1, 0] + m[0, 1])
    return np.inf if beta == 0 else 20 * np.log10(abs(alpha) / abs(beta))


def rounds(theta, method, n):
    M = chain(theta)
    s = 0.5 * np.exp(2j * np.pi * np.arange(16) / 16)
    corr = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)
    for _ in range(n):
        C = np.array([[corr[0], corr[1]], [corr[2], corr[3]]])
        d = C @ np.vstack([s.real, s.imag]) + np.array([[corr[4] + 0.01], [corr[5] - 0.02]])
        m = M @ d
        corr = tuple(krevlin.calibrate_iq_modulator(s, m[0] + 1j * m[1], corr,
                                                    method=method).correction)
    C = np.array([[corr[0], corr[1]], [corr[2], corr[3]]])
    return irr_db(M @ C), corr


@pytest.mark.parametrize("theta", range(0, 360, 30))
def test_full_step_one_round_at_every_loop_phase(theta):
    irr, corr = rounds(theta, "full", 1)
    assert irr > 250.0
    assert corr[4] == pytest.approx(-0.01, abs=1e-15)
    assert corr[5] == pytest.approx(0.02, abs=1e-15)


def test_specified_step_diverges_at_fifty_degrees_the_full_one_does_not():
    assert rounds(50.0, "specified", 20)[0] < 1.0
    assert rounds(50.0, "full", 1)[0] > 250.0


def test_method_and_fraction_refused():
    s = 0.5 * np.exp(2j * np.pi * np.arange(16) / 16)
    with pytest.raises(ValueError):
        krevlin.calibrate_iq_modulator(s, s, method="other")
    with pytest.raises(krevlin.KrevlinError):
        krevlin.calibrate_iq_modulator(s, s, method="full", step_fraction=0.0)
