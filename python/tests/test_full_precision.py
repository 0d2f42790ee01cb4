# SPDX-License-Identifier: BSD-3-Clause
"""The full-precision estimators (KREV_signalProcess.h) through both layers,
against independent numpy arithmetic."""

import ctypes
import math

import numpy as np
import pytest

import krevlin
from krevlin import capi

THETA = 1.3463968515384828          # the double nearest 3 pi / 7
PAIRS = [(3, 14), (1, 4), (2, 7), (7, 33), (100, 257)]


def reference_phase(cycles, period, start, n):
    k = (start + np.arange(n, dtype=np.int64)) % period
    return 2 * np.pi * ((cycles * k) % period) / period


def direct_near_iq(raw, cycles, period, start):
    """Each output as a direct sum over its window (numpy's convolve sums
    directly, no running sum)."""
    th = reference_phase(cycles, period, start, raw.size)
    x = raw.astype(np.float64)
    ones = np.ones(period)
    I = np.convolve(x * (2 * np.cos(th) / period), ones)[:raw.size]
    Q = np.convolve(x * (2 * np.sin(th) / period), ones)[:raw.size]
    return I, Q


def random_raw(n, seed):
    return np.random.default_rng(seed).integers(-32768, 32768, n).astype(np.int16)


@pytest.mark.parametrize("cycles, period", PAIRS)
@pytest.mark.parametrize("n", [1, 20, 3000])
def test_near_iq_is_the_direct_window_sum(cycles, period, n):
    raw = random_raw(n, n + period)
    for start in (0, 5):
        d = krevlin.demodulate_near_iq(raw, cycles, period, start)
        assert d.I.dtype == np.float64 and d.I.shape == (n,)
        I, Q = direct_near_iq(raw, cycles, period, start)
        assert np.max(np.abs(d.I - I)) < 1e-9
        assert np.max(np.abs(d.Q - Q)) < 1e-9
        assert np.array_equal(d.amp, np.sqrt(d.I ** 2 + d.Q ** 2))


def test_near_iq_at_3_14_truncates_to_rfDemod():
    raw = random_raw(5000, 1)
    d = krevlin.demodulate_near_iq(raw, 3, 14, 6)
    lib = krevlin.demodulate(raw, demod_index=6)
    for full, short in ((d.I, lib.I), (d.Q, lib.Q)):
        clear = np.abs(full - np.round(full)) > 1e-9
        assert clear.sum() >= full.size - 5 and np.array_equal(np.trunc(full[clear]), short[clear])


def test_near_iq_start_index_of_any_size_and_out_arrays():
    raw = random_raw(300, 2)
    a = krevlin.demodulate_near_iq(raw, 7, 33, 2 ** 40 + 5)
    b = krevlin.demodulate_near_iq(raw, 7, 33, (2 ** 40 + 5) % 33)
    assert np.array_equal(a.I, b.I) and np.array_equal(a.Q, b.Q)
    I = np.full(300, 7.0)
    Q = np.full(300, 7.0)
    c = krevlin.demodulate_near_iq(raw, 7, 33, 4, out=(I, Q))
    assert c.I is I and c.Q is Q
    I2, _ = direct_near_iq(raw, 7, 33, 4)
    assert np.max(np.abs(I - I2)) < 1e-9


@pytest.mark.parametrize("kwargs, error", [
    (dict(cycles=7, period=14), krevlin.KrevlinError),
    (dict(cycles=2, period=14), krevlin.KrevlinError),
    (dict(cycles=3, period=14, start_index=-1), krevlin.KrevlinError),
    (dict(cycles=2 ** 32 + 3, period=14), ValueError),
    (dict(cycles=3, period=2 ** 32 + 14), ValueError),
])
def test_near_iq_refusals(kwargs, error):
    with pytest.raises(error) as info:
        krevlin.demodulate_near_iq(random_raw(50, 3), **kwargs)
    if error is krevlin.KrevlinError:
        assert info.value.function == "KREV_demodNearIQ" and info.value.status == -1
        assert "gcd" in str(info.value)


def test_near_iq_refuses_floating_point_samples_and_wrong_outputs():
    with pytest.raises(TypeError, match="16-bit"):
        krevlin.demodulate_near_iq(np.zeros(10), 3, 14)
    with pytest.raises(TypeError, match="float64"):
        krevlin.demodulate_near_iq(np.zeros(10, np.int16), 3, 14,
                                   out=(np.zeros(10, np.float32), np.zeros(10)))


# ---------------------------------------------------------------------------

def numpy_sine_fit(y, cycles, period, start):
    th = reference_phase(cycles, period, start, y.size)
    A = np.column_stack([np.cos(th), np.sin(th), np.ones(y.size)])
    coef, *_ = np.linalg.lstsq(A, y, rcond=None)
    r = y - A @ coef
    return coef, math.sqrt(np.mean(r * r))


@pytest.mark.parametrize("cycles, period", PAIRS)
@pytest.mark.parametrize("n", [3, 17, 1001])
def test_sine_fit_against_numpy_least_squares(cycles, period, n):
    rng = np.random.default_rng(n)
    th = reference_phase(cycles, period, -3, n)
    y = 9000 * np.cos(th - 1.1) - 40 + rng.normal(0, 30, n)
    f = krevlin.fit_sine(y, cycles, period, -3)
    coef, rms = numpy_sine_fit(y, cycles, period, -3)
    tol = 1e-10 if n >= period else 1e-7
    assert f.I == pytest.approx(coef[0], abs=tol * 9000)
    assert f.Q == pytest.approx(coef[1], abs=tol * 9000)
    assert f.offset == pytest.approx(coef[2], abs=tol * 9000)
    assert f.residual_rms == pytest.approx(rms, rel=1e-9, abs=1e-7)
    if n >= period:
        assert f.amp == pytest.approx(9000, rel=0.02)
        assert f.pha_deg == pytest.approx(math.degrees(math.atan2(f.Q, f.I)), abs=1e-12)


def test_sine_fit_of_int16_samples_equals_the_same_values_as_doubles():
    raw = random_raw(500, 4)
    a = krevlin.fit_sine(raw, 7, 33, 2)                     # KREV_fitSine_short
    b = krevlin.fit_sine(raw.astype(np.float64), 7, 33, 2)  # KREV_fitSine
    c = krevlin.fit_sine(raw.tolist(), 7, 33, 2)
    assert a == b == c


def test_sine_fit_statuses_become_exceptions():
    with pytest.raises(krevlin.KrevlinError) as info:
        krevlin.fit_sine([1.0, 2.0], 3, 14)
    assert info.value.status == -1 and info.value.function == "KREV_fitSine"
    with pytest.raises(krevlin.KrevlinError) as info:
        krevlin.fit_sine(np.array([1, 2, 4], np.int16), 1, 2 ** 31 - 1)
    assert info.value.status == 3 and info.value.function == "KREV_fitSine_short"
    assert "singular" in str(info.value)
    with pytest.raises(TypeError):
        krevlin.fit_sine(np.ones(5, complex), 3, 14)


def test_sine_fit_raw_layer_outputs_may_be_null():
    y = np.cos(reference_phase(3, 14, 0, 30)) * 5.0 + 2.0
    I = ctypes.c_double(-1.0)
    off = ctypes.c_double(-1.0)
    assert capi.KREV_fitSine(y, 30, 3, 14, 0, ctypes.byref(I), None, ctypes.byref(off),
                             None) == 0
    assert I.value == pytest.approx(5.0, rel=1e-14) and off.value == pytest.approx(2.0, rel=1e-14)
    assert capi.KREV_fitSine(None, 30, 3, 14, 0, None, None, None, None) == -1


# ---------------------------------------------------------------------------

def test_average_full_against_numpy():
    rng = np.random.default_rng(8)
    n = 20000
    theta = (4 + np.arange(n)) * THETA
    raw = np.round(15000 * np.cos(theta + 0.6) + 80 + rng.normal(0, 40, n)).astype(np.int16)
    wf = krevlin.RFWaveform(100.0, sample_delay_ns=0.0, avg_start_ns=500.0,
                            avg_time_ns=123450.0, amp_scale=2.0, pha_offset_deg=10.0,
                            demod_index=4)
    wf.load(raw)
    start, length = wf.window()
    assert (start, length) == (50, 12345)
    avg = wf.average_full()
    # The demodulator's outputs as direct window sums, with its own coefficients.
    k = (4 + np.arange(n)) % 14
    x = raw.astype(np.float64)
    I = np.convolve(2 * x * np.cos(k * THETA) / 14, np.ones(14))[:n]
    Q = np.convolve(2 * x * np.sin(k * THETA) / 14, np.ones(14))[:n]
    mI = math.fsum(I[start:start + length]) / length
    mQ = math.fsum(Q[start:start + length]) / length
    assert avg.I == pytest.approx(mI, abs=1e-9) and avg.Q == pytest.approx(mQ, abs=1e-9)
    assert avg.amp == pytest.approx(2.0 * math.hypot(mI, mQ), rel=1e-13)
    assert avg.pha_deg == pytest.approx(math.degrees(math.atan2(mQ, mI)) + 10.0, abs=1e-9)
    # The specified average of the same window is truncated, the full one is not.
    wf.demodulate()
    plain = wf.average()
    assert plain.I == math.trunc(plain.I) and avg.I != math.trunc(avg.I)
    assert abs(plain.I - avg.I) < 2 and abs(plain.Q - avg.Q) < 2


def test_average_full_refusals():
    wf = krevlin.RFWaveform(100.0, avg_start_ns=0.0, avg_time_ns=0.0)
    wf.load(np.zeros(100, np.int16))
    with pytest.raises(krevlin.KrevlinError) as info:
        wf.average_full()                       # empty window
    assert info.value.function == "KREV_RFWaveformAvgFull" and "empty" in str(info.value)
    wf.avg_time_ns = 100.0
    wf.demod_index = -1
    with pytest.raises(krevlin.KrevlinError):
        wf.average_full()
    wf.demod_index = 0
    assert wf.average_full().amp == 0.0
    assert capi.KREV_RFWaveformAvgFull(None, None, None, None, None) == -1
