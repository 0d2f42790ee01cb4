# SPDX-License-Identifier: BSD-3-Clause
"""IQ modulator calibration of the Pythonic layer against independent numpy."""

import math

import numpy as np
import pytest

import krevlin
from krevlin import capi, types


def model_matrix(ki, kq, g, phi_deg):
    K = np.array([[ki, -kq], [kq, ki]])
    phi = math.radians(phi_deg)
    D = np.array([[1.0, g * math.sin(phi)], [0.0, g * math.cos(phi)]])
    return D @ K


def modulate(M, offset, drive, noise=0.0, seed=0):
    rng = np.random.default_rng(seed)
    x = np.vstack([drive.real + offset.real, drive.imag + offset.imag])
    y = M @ x + rng.normal(0.0, noise, x.shape)
    return y[0] + 1j * y[1]


def ring(n, radius=0.5):
    return radius * np.exp(2j * np.pi * np.arange(n) / n)


def numpy_distortion(sent, measured):
    """The affine fit by numpy's least squares and the model's closed forms."""
    A = np.column_stack([sent.real, sent.imag, np.ones(sent.size)])
    (a, b, k), *_ = np.linalg.lstsq(A, measured.real, rcond=None)
    (c, d, l), *_ = np.linalg.lstsq(A, measured.imag, rcond=None)
    det = a * d - b * c
    n2 = c * c + d * d
    ki, kq = d * det / n2, c * det / n2
    gc, gs = n2 / det, (a * c + b * d) / det
    off = np.linalg.solve(np.array([[a, b], [c, d]]), np.array([k, l]))
    return ki, kq, off[0], off[1], math.degrees(math.atan2(gs, gc)), math.hypot(gc, gs)


def test_fit_recovers_a_modulator_without_noise():
    M = model_matrix(0.9, 0.2, 1.05, 3.0)
    s = ring(8)
    m = modulate(M, 0.01 - 0.02j, s)
    fit = krevlin.fit_iq_distortion(s, m)
    expect = (0.9, 0.2, 0.01, -0.02, 3.0, 1.05)
    for got, want in zip(fit, expect):
        assert got == pytest.approx(want, rel=1e-12, abs=1e-14)
    assert fit.gain == complex(fit.ki, fit.kq)


@pytest.mark.parametrize("params", [
    (0.85, 0.25, 1.06, 4.0, 0.012 - 0.018j),
    (1.2, -0.7, 0.93, -7.5, -0.05 + 0.03j),
    (0.5, 0.0, 1.1, 2.0, 0.0j),                    # no rotation: kq = 0 exactly
])
def test_fit_with_noise_against_numpy_least_squares(params):
    ki, kq, g, phi, off = params
    s = ring(36) * (1.0 + 0.2 * np.cos(3 * np.angle(ring(36))))
    m = modulate(model_matrix(ki, kq, g, phi), off, s, noise=1e-3, seed=4)
    fit = krevlin.fit_iq_distortion(s, m)
    ref = numpy_distortion(s, m)
    for got, want in zip(fit, ref):
        assert got == pytest.approx(want, rel=1e-9, abs=1e-12)


def test_separate_i_and_q_arrays_give_the_same_fit():
    s = ring(12)
    m = modulate(model_matrix(0.7, 0.1, 1.02, 1.0), 0.003j, s)
    a = krevlin.fit_iq_distortion(s, m)
    b = krevlin.fit_iq_distortion(s.real.tolist(), m.real, sent_q=s.imag.tolist(),
                                  measured_q=np.repeat(m.imag, 2)[::2])
    assert a == b


def test_calibration_step_against_numpy():
    old = krevlin.IQCorrection(1.02, 0.1, -0.03, 0.97, 0.004, -0.002)
    s = ring(24)
    m = modulate(model_matrix(0.9, 0.3, 1.04, -2.5), 0.02 + 0.01j, old.apply(s), noise=1e-4)
    step = krevlin.calibrate_iq_modulator(s, m, old, pha_imbalance_scale=0.5, offset_scale=-1.0)
    fit = step.distortion
    assert fit == krevlin.fit_iq_distortion(s, m)
    p = math.radians(fit.pha_imbalance_deg * 0.5)
    inc = np.array([[1.0, math.tan(-p)], [0.0, 1.0 / (math.cos(p) * math.sqrt(fit.amp_imbalance))]])
    new = old.matrix @ inc                          # old x increment, not increment x old
    assert np.allclose(step.correction.matrix, new, rtol=1e-15, atol=0)
    assert step.correction.offset_i == old.offset_i - fit.offset_i
    assert step.correction.offset_q == old.offset_q - fit.offset_q


def test_calibration_is_the_record_step_bit_for_bit():
    s = ring(36)
    m = modulate(model_matrix(0.8, 0.4, 1.07, 5.0), -0.01 + 0.02j, s, noise=1e-4)
    step = krevlin.calibrate_iq_modulator(s, m, offset_scale=-1.0)
    rec = types.ORVIK_struc_calibIQMod()
    rec.pno = 36
    rec.dataIn_I[:36], rec.dataIn_Q[:36] = s.real, s.imag
    rec.dataOut_I[:36], rec.dataOut_Q[:36] = m.real, m.imag
    rec.corr_a11_old = rec.corr_a22_old = rec.phaImbalanceScale = 1.0
    rec.offsetScale = -1.0
    assert capi.ORVIK_appl_calibIQMod(rec) == 0
    assert step.correction == (rec.corr_a11, rec.corr_a12, rec.corr_a21, rec.corr_a22,
                               rec.offset_I, rec.offset_Q)


def test_repeated_calibration_converges():
    M = model_matrix(0.85, 0.25, 1.06, 4.0)
    offset = 0.012 - 0.018j
    s = ring(36)
    corr = krevlin.IQCorrection.identity()
    residuals = []
    for k in range(10):
        m = modulate(M, offset, corr.apply(s), noise=5e-5, seed=k)
        gain = np.vdot(s, m) / np.vdot(s, s)
        residuals.append(np.sqrt(np.mean(np.abs(m - gain * s) ** 2)))
        corr = krevlin.calibrate_iq_modulator(s, m, corr, offset_scale=-1.0).correction
    # Each step corrects the imbalances it fitted (the amplitude by the square
    # root of the fitted ratio), so the residual falls step by step to the noise.
    assert residuals[0] > 0.01
    assert all(b < a for a, b in zip(residuals, residuals[1:]))
    assert residuals[-1] < 2.5 * math.sqrt(2) * 5e-5


def test_refusals():
    s = ring(8)
    with pytest.raises(krevlin.KrevlinError) as info:
        rec = types.ORVIK_struc_calibIQMod(pno=0)
        krevlin.check("ORVIK_appl_calibIQMod", capi.ORVIK_appl_calibIQMod(rec))
    assert info.value.status == -1 and "pno outside 1 .. 360" in str(info.value)
    with pytest.raises(ValueError, match="at most 360"):
        krevlin.calibrate_iq_modulator(ring(361), ring(361))
    with pytest.raises(ValueError, match="too close to a line"):
        krevlin.fit_iq_distortion(np.linspace(0, 1, 8) * (1 + 1j), s)
    with pytest.raises(ValueError, match="too close to a line"):
        krevlin.calibrate_iq_modulator(np.zeros(8, complex), s)
    with pytest.raises(ValueError, match="differ in length"):
        krevlin.fit_iq_distortion(s, s[:7])
    with pytest.raises(TypeError, match="complex array"):
        krevlin.fit_iq_distortion(s.real, s)
    with pytest.raises(ValueError, match="NaN"):
        krevlin.fit_iq_distortion(s, np.where(np.arange(8) == 3, np.nan, s))


def test_library_refusal_becomes_an_exception_naming_the_fit():
    # Three points on a triangle whose measured images are all one point: the
    # fitted matrix is zero, det = 0, and the library refuses.
    s = np.array([0.0, 1.0, 1j])
    with pytest.raises(krevlin.KrevlinError) as info:
        krevlin.fit_iq_distortion(s, np.full(3, 0.3 + 0.1j))
    assert info.value.function == "ORVIK_func_calibIQModDistortion"
    assert "singular" in info.value.meaning


def test_correction_apply():
    c = krevlin.IQCorrection(2.0, 0.5, -1.0, 3.0, 0.1, -0.2)
    z = np.array([1.0 + 2.0j, -0.5j])
    assert np.allclose(c.apply(z), [2.0 + 1.0 + 0.1 + 1j * (-1.0 + 6.0 - 0.2),
                                    -0.25 + 0.1 + 1j * (-1.5 - 0.2)], rtol=0, atol=1e-15)
