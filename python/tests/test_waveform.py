# SPDX-License-Identifier: BSD-3-Clause
"""The waveform road of the Pythonic layer against independent numpy arithmetic."""

import math

import numpy as np
import pytest

import krevlin
from krevlin import _convert, capi

THETA = 1.3463968515384828          # the double nearest 3 pi / 7


def direct_windowed(raw, index):
    """I and Q of the windowed demodulator as direct sums over each window
    (no running sums), in double precision, before the 16-bit conversion."""
    n = raw.size
    theta = (index + np.arange(n)) * THETA
    pi = 2.0 * raw * np.cos(theta) / 14.0
    pq = 2.0 * raw * np.sin(theta) / 14.0
    I = np.empty(n)
    Q = np.empty(n)
    for i in range(n):
        lo = max(0, i - 13)
        I[i] = math.fsum(pi[lo:i + 1])
        Q[i] = math.fsum(pq[lo:i + 1])
    return I, Q


def to_int16(v):
    t = np.trunc(v)
    return np.where((t < -32768) | (t > 32767), -32768, t).astype(np.int16)


def assert_truncated(lib, exact):
    """lib is exact truncated to 16 bits, except within rounding of a whole number."""
    near = np.abs(exact - np.round(exact)) < 1e-6
    assert np.array_equal(lib[~near], to_int16(exact[~near]))
    assert np.all(np.abs(lib[near].astype(np.int64) - np.round(exact[near])) <= 1)


def direct_iq(raw):
    r = raw.astype(np.int64)
    n = r.size
    d02 = r[:n - 3] - r[2:n - 1]
    d13 = r[1:n - 2] - r[3:]
    k = np.arange(n - 3) % 4
    I = np.choose(k, [d02, -d13, -d02, d13])
    Q = np.choose(k, [d13, d02, -d13, -d02])
    half = lambda x: np.sign(x) * (np.abs(x) // 2)          # noqa: E731 - toward zero
    I, Q = half(I), half(Q)
    I = np.concatenate([I, np.repeat(I[-1], 3)])
    Q = np.concatenate([Q, np.repeat(Q[-1], 3)])
    return I.astype(np.int16), Q.astype(np.int16)


def wrapped_difference(a, b):
    return (np.asarray(a) - np.asarray(b) + 180.0) % 360.0 - 180.0


def numpy_amp_pha(I, Q, scale, offset):
    I = I.astype(np.float64)
    Q = Q.astype(np.float64)
    return np.sqrt(I * I + Q * Q) * scale, np.degrees(np.arctan2(Q, I)) + offset


def carrier(n, amp, pha_deg, index=0, noise=0.0, seed=1):
    rng = np.random.default_rng(seed)
    theta = (index + np.arange(n)) * 3.0 * np.pi / 7.0
    x = amp * np.cos(theta + np.deg2rad(pha_deg)) + rng.normal(0.0, noise, n)
    return np.clip(np.round(x), -32768, 32767).astype(np.int16)


@pytest.mark.parametrize("index", [0, 2, 7, 13, 20])
def test_windowed_demodulation_is_the_direct_window_sum(index):
    rng = np.random.default_rng(index)
    raw = rng.integers(-30000, 30001, 3000).astype(np.int16)
    d = krevlin.demodulate(raw, demod_index=index)
    I, Q = direct_windowed(raw, index)
    assert_truncated(d.I, I)
    assert_truncated(d.Q, Q)


def test_windowed_demodulation_of_full_scale_overflows_to_minus_32768():
    theta = np.arange(200) * THETA
    raw = np.where(np.cos(theta) >= 0, 32767, -32768).astype(np.int16)
    d = krevlin.demodulate(raw)
    I, _ = direct_windowed(raw, 0)
    assert np.any(I > 32767)
    assert np.all(d.I[I > 32768] == -32768)
    assert_truncated(d.I, I)


def test_iq_sampling_demodulation_is_exact():
    rng = np.random.default_rng(3)
    raw = rng.integers(-32768, 32768, 1001).astype(np.int16)
    d = krevlin.demodulate(raw, scheme="iq")
    I, Q = direct_iq(raw)
    assert np.array_equal(d.I, I) and np.array_equal(d.Q, Q)


@pytest.mark.parametrize("scheme", ["windowed", "iq"])
def test_amplitude_and_phase_against_numpy(scheme):
    raw = carrier(70000, 12000.0, 35.0, noise=40.0)        # crosses a 65536 boundary
    d = krevlin.demodulate(raw, scheme=scheme, amp_scale=0.25, pha_offset_deg=-100.0)
    amp, pha = numpy_amp_pha(d.I, d.Q, 0.25, -100.0)
    assert np.array_equal(d.amp, amp)                     # same operations, same bits
    assert np.max(np.abs(wrapped_difference(d.pha_deg, pha))) < 1e-10
    assert np.all(np.abs(d.pha_deg) <= 180.0)


def test_demodulation_recovers_the_carrier():
    # raw = A cos(theta_n + phi) demodulates to I = A cos(phi), Q = -A sin(phi).
    A, phi = 15000.0, 50.0
    raw = carrier(5000, A, phi, index=9)
    d = krevlin.demodulate(raw, demod_index=9)
    assert np.all(np.abs(d.I[13:] - A * np.cos(np.deg2rad(phi))) <= 2)
    assert np.all(np.abs(d.Q[13:] + A * np.sin(np.deg2rad(phi))) <= 2)
    assert np.all(np.abs(d.amp[13:] - A) < 2.5)
    assert np.all(np.abs(wrapped_difference(d.pha_deg[13:], -phi)) < 0.02)


def test_demod_index_is_the_phase_of_the_first_sample():
    raw = carrier(400, 9000.0, 10.0, noise=30.0)
    whole = krevlin.demodulate(raw, demod_index=4)
    tail = krevlin.demodulate(raw[50:], demod_index=4 + 50)
    assert np.array_equal(whole.I[63:], tail.I[13:]) and np.array_equal(whole.Q[63:], tail.Q[13:])
    again = krevlin.demodulate(raw, demod_index=4 + 14 * 3)
    assert np.array_equal(whole.I, again.I)


def test_record_road_equals_the_array_road():
    raw = carrier(20000, 8000.0, -60.0, noise=25.0, index=3)
    wf = krevlin.RFWaveform(sample_freq_mhz=100.0, sample_delay_ns=200.0, avg_start_ns=5000.0,
                            avg_time_ns=40000.0, amp_scale=2.0, pha_offset_deg=15.0,
                            demod_index=3)
    acq = wf.process(raw)
    d = krevlin.demodulate(raw, demod_index=3, amp_scale=2.0, pha_offset_deg=15.0)
    for a, b in zip(acq[:4], d):
        assert np.array_equal(a, b)
    assert acq.window == (480, 4000)
    assert np.allclose(acq.time_ns[:3], [200.0, 210.0, 220.0], rtol=0, atol=1e-12)
    assert np.shares_memory(wf.I, wf.record.wfI) and wf.I.size == 20000


def average_numpy(I, Q, window, scale, offset):
    start, length = window
    if length <= 0:
        return 0.0, 0.0, 0.0, offset
    aI = math.trunc(int(np.sum(I[start:start + length], dtype=np.int64)) / length)
    aQ = math.trunc(int(np.sum(Q[start:start + length], dtype=np.int64)) / length)
    amp = math.sqrt(float(aI) * aI + float(aQ) * aQ) * scale
    return float(aI), float(aQ), amp, math.degrees(math.atan2(aQ, aI)) + offset


@pytest.mark.parametrize("settings, window", [
    ((100.0, 0.0, 1000.0, 5000.0), (100, 500)),
    ((100.0, 250.0, 1000.0, 5000.0), (75, 500)),
    ((117.3, 13.0, 777.7, 3333.3), (89, 390)),
    ((100.0, 0.0, 600000.0, 55360.0), (60000, 5536)),       # ends exactly at 65535: kept
    ((100.0, 0.0, 600000.0, 55370.0), (60000, 5535)),       # runs past: cut to end at 65534
    ((100.0, 0.0, 655000.0, 100000.0), (65500, 35)),
])
def test_window_average_against_numpy(settings, window):
    f, delay, start, length = settings
    assert krevlin.averaging_window(f, delay, start, length) == window
    raw = carrier(65536, 11000.0, 120.0, noise=200.0, seed=7)
    wf = krevlin.RFWaveform(f, delay, start, length, amp_scale=0.5, pha_offset_deg=30.0)
    acq = wf.process(raw)
    expect = average_numpy(acq.I, acq.Q, window, 0.5, 30.0)
    assert acq.window == window
    assert acq.average[:3] == expect[:3]
    assert abs(wrapped_difference(acq.average.pha_deg, expect[3])) < 1e-10


@pytest.mark.parametrize("settings, window, message", [
    ((100.0, 0.0, 1000.0, 0.0), (100, 0),
     r"holds no sample \(avg_time_ns 0 ns is less than one sample at 100 MHz\)"),
    ((100.0, 0.0, 1000.0, -50.0), (100, 0),
     r"holds no sample \(avg_time_ns -50 ns is less than one sample at 100 MHz\)"),
    ((100.0, 0.0, 1000.0, 9.5), (100, 0),
     r"holds no sample \(avg_time_ns 9.5 ns is less than one sample at 100 MHz\)"),
    ((100.0, 0.0, 655350.0, 100.0), (65535, 0),
     "it starts at sample 65535, where the record's cut leaves none of its 65536 samples"),
])
def test_an_empty_window_set_by_the_caller_is_refused(settings, window, message):
    # The record would average nothing into means of 0; the tool refuses it
    # in these words.
    assert krevlin.averaging_window(*settings) == window
    wf = krevlin.RFWaveform(*settings)
    with pytest.raises(ValueError, match=message):
        wf.process(carrier(65536, 11000.0, 120.0))
    an = krevlin.AnalogWaveform(*settings)
    with pytest.raises(ValueError, match=message):
        an.process(np.ones(65536, np.int16))


@pytest.mark.parametrize("n, delay, start", [
    (1000, 0.0, None), (65536, 0.0, None), (777, 123.0, None), (5000, 30.0, 1030.0),
])
def test_without_window_settings_the_whole_acquisition_is_averaged(n, delay, start):
    raw = carrier(n, 11000.0, 120.0, noise=200.0, seed=3)
    wf = krevlin.RFWaveform(117.3, sample_delay_ns=delay, avg_start_ns=start,
                            amp_scale=0.5, pha_offset_deg=30.0)
    acq = wf.process(raw)
    first = 0 if start is None else int((start - delay) * 117.3 / 1000.0)
    assert acq.window == (first, n - first)
    expect = average_numpy(acq.I, acq.Q, acq.window, 0.5, 30.0)
    assert acq.average[:3] == expect[:3] and acq.average.amp > 0
    # A later, shorter acquisition takes its own whole window; a length set
    # and then taken back gives the whole acquisition again.
    assert wf.process(raw[:500]).window == (first, 500 - first)
    wf.avg_time_ns = 1000.0
    assert wf.process(raw[:500]).window == (first, 117)
    wf.avg_time_ns = None
    assert wf.process(raw[:500]).window == (first, 500 - first)
    an = krevlin.AnalogWaveform(117.3, sample_delay_ns=delay, avg_start_ns=start)
    _, avg = an.process(raw)
    assert avg == math.trunc(int(raw[first:].astype(np.int64).sum()) / (n - first))


@pytest.mark.parametrize("settings", [
    (100.0, 1000.0, 0.0, 5000.0),          # start before sample 0
    (100.0, 0.0, math.nan, 5000.0),
    (100.0, 0.0, 1000.0, math.inf),
    (1e6, 0.0, 1e7, 10.0),                 # start beyond 32 bits
])
def test_refused_window_raises_and_leaves_the_results(settings):
    assert krevlin.averaging_window(*settings) is None
    wf = krevlin.RFWaveform(*settings)
    wf.record.avgDataAmp = 123.0
    wf.load(carrier(1000, 5000.0, 0.0))
    wf.demodulate()
    with pytest.raises(krevlin.KrevlinError) as info:
        wf.average()
    assert info.value.function == "ORVIK_RFWaveformAvg" and info.value.status == -1
    assert "window" in str(info.value)
    assert wf.record.avgDataAmp == 123.0


def test_analog_waveform_against_numpy():
    rng = np.random.default_rng(11)
    raw = rng.integers(-1000, 3000, 10000).astype(np.int16)
    an = krevlin.AnalogWaveform(50.0, sample_delay_ns=100.0, avg_start_ns=2100.0,
                                avg_time_ns=20000.0, amp_scale=0.125)
    amp, avg = an.process(raw)
    assert np.array_equal(amp, 0.125 * raw)
    start, length = krevlin.averaging_window(50.0, 100.0, 2100.0, 20000.0)
    assert (start, length) == (100, 1000)
    assert avg == 0.125 * math.trunc(int(raw[start:start + length].sum()) / length)


# ---------------------------------------------------------------------------
# Statuses and argument handling.

def test_statuses_become_exceptions():
    raw = carrier(100, 1000.0, 0.0)
    with pytest.raises(krevlin.KrevlinError) as info:
        krevlin.demodulate(raw, demod_index=-1)
    err = info.value
    assert (err.function, err.status) == ("ORVIK_rfDemod", -1)
    assert "demodIdCur < 0" in str(err) and "ORVIK_rfDemod returned -1" in str(err)
    with pytest.raises(krevlin.KrevlinError, match="ORVIK_rfDemod_IQ returned -1"):
        krevlin.demodulate(raw[:3], scheme="iq")
    with pytest.raises(krevlin.KrevlinError, match="pointNum <= 0"):
        krevlin.demodulate(np.zeros(0, np.int16))
    wf = krevlin.RFWaveform(100.0, demod_index=-2)
    wf.load(raw)
    with pytest.raises(krevlin.KrevlinError, match="ORVIK_RFWaveformDemod"):
        wf.demodulate()
    with pytest.raises(ValueError, match="scheme"):
        krevlin.demodulate(raw, scheme="fft")
    with pytest.raises(ValueError, match="65536"):
        wf.load(np.zeros(65537, np.int16))


def test_every_status_has_a_meaning(header_statuses):
    for name, (restype, _) in capi.DECLARATIONS.items():
        if restype is capi.ctypes.c_int:
            for status in header_statuses[name] - {0}:
                assert status in krevlin.errors.STATUS_MEANINGS[name], (name, status)
                assert krevlin.meaning(name, status) == \
                    krevlin.errors.STATUS_MEANINGS[name][status]
    assert krevlin.meaning("MEMM_buffer_init", 4) == "sel is not 0, 1 or 2"
    krevlin.check("MATH_poly_fit", 0)


def test_int16_samples_pass_without_a_copy():
    raw = carrier(100, 1000.0, 0.0)
    assert _convert.samples(raw, "raw") is raw
    ro = raw.copy()
    ro.flags.writeable = False
    assert _convert.samples(ro, "raw") is ro        # read only: the library only reads it
    x = np.zeros(10)
    assert _convert.doubles(x, "x") is x


@pytest.mark.parametrize("convertible", [
    lambda r: r.tolist(),
    lambda r: r.astype(np.int64),
    lambda r: r.astype(np.int32),
    lambda r: np.repeat(r, 3)[::3],                  # strided int16 view
    lambda r: r.astype(np.int8) if np.abs(r).max() < 128 else r.astype(np.int32),
])
def test_convertible_samples_give_the_same_result(convertible):
    raw = carrier(300, 100.0, 20.0)
    expect = krevlin.demodulate(raw)
    got = krevlin.demodulate(convertible(raw))
    assert all(np.array_equal(a, b) for a, b in zip(expect, got))


@pytest.mark.parametrize("bad, message", [
    (np.zeros(100), "16-bit integer samples"),
    ([0.5] * 100, "16-bit integer samples"),
    (np.zeros(100, np.complex128), "16-bit integer samples"),
    (np.zeros(100, bool), "16-bit integer samples"),
    (np.int16(5), r"shape \(\.\.\., samples\)"),
])
def test_samples_that_would_change_are_refused(bad, message):
    with pytest.raises(TypeError, match=message):
        krevlin.demodulate(bad)
    with pytest.raises(ValueError, match="outside the 16-bit range"):
        krevlin.demodulate(np.full(100, 40000, np.int32))


def test_output_arrays_are_written_in_place_or_refused():
    raw = carrier(500, 3000.0, 70.0)
    I = np.zeros(500, np.int16)
    Q = np.zeros(500, np.int16)
    d = krevlin.demodulate(raw, out=(I, Q))
    assert d.I is I and d.Q is Q and I.any()
    for bad in (np.zeros(500, np.int32), np.zeros(499, np.int16), np.zeros(1000, np.int16)[::2],
                [0] * 500):
        with pytest.raises(TypeError):
            krevlin.demodulate(raw, out=(bad, Q))
    frozen = np.zeros(500, np.int16)
    frozen.flags.writeable = False
    with pytest.raises(TypeError, match="read-only"):
        krevlin.demodulate(raw, out=(I, frozen))
