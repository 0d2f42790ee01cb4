# SPDX-License-Identifier: BSD-3-Clause
"""Pulses of shape (..., samples): every pulse's result is the one the pulse
alone gives, whatever the number of threads."""

import math

import numpy as np
import pytest

import krevlin

THETA = 2 * np.pi * 3 / 14


def pulses(shape, seed=1):
    rng = np.random.default_rng(seed)
    n = shape[-1]
    amp = rng.uniform(2000, 12000, shape[:-1] + (1,))
    pha = rng.uniform(-np.pi, np.pi, shape[:-1] + (1,))
    x = amp * np.cos(np.arange(n) * THETA + pha) + rng.normal(0, 30, shape)
    return np.round(x).astype(np.int16)


def same(a, b):
    """Equal bit for bit (NaN where NaN)."""
    return np.array_equal(np.asarray(a), np.asarray(b), equal_nan=True)


@pytest.mark.parametrize("workers", [1, 3])
@pytest.mark.parametrize("shape", [(5, 700), (2, 3, 300), (1, 64)])
def test_array_functions_work_along_the_last_axis(shape, workers):
    raw = pulses(shape)
    flat = raw.reshape(-1, shape[-1])
    for scheme in ("windowed", "iq"):
        d = krevlin.demodulate(raw, scheme, demod_index=5, amp_scale=0.5, pha_offset_deg=9.0,
                               workers=workers)
        for p, row in enumerate(flat):
            one = krevlin.demodulate(row, scheme, demod_index=5, amp_scale=0.5,
                                     pha_offset_deg=9.0)
            for got, expect in zip(d, one):
                assert got.shape == shape and same(got.reshape(-1, shape[-1])[p], expect)
    amp, pha = krevlin.iq_to_amp_pha(raw, raw[..., ::-1].copy(), 2.0, 1.0, workers=workers)
    near = krevlin.demodulate_near_iq(raw, 2, 7, start_index=3, workers=workers)
    fit = krevlin.fit_sine(raw, start_index=2, workers=workers)
    fit_d = krevlin.fit_sine(raw.astype(float), start_index=2, workers=workers)
    for p, row in enumerate(flat):
        a1, p1 = krevlin.iq_to_amp_pha(row, row[::-1].copy(), 2.0, 1.0)
        assert same(amp.reshape(flat.shape)[p], a1) and same(pha.reshape(flat.shape)[p], p1)
        n1 = krevlin.demodulate_near_iq(row, 2, 7, start_index=3)
        assert same(near.I.reshape(flat.shape)[p], n1.I)
        assert same(near.Q.reshape(flat.shape)[p], n1.Q)
        f1 = krevlin.fit_sine(row, start_index=2)
        assert tuple(v.reshape(-1)[p] for v in fit) == f1
        assert tuple(v.reshape(-1)[p] for v in fit_d) == f1
    assert fit.I.shape == shape[:-1]


def test_batch_outputs_in_place_and_errors_from_any_pulse():
    raw = pulses((4, 200))
    I = np.zeros(raw.shape, np.int16)
    Q = np.zeros(raw.shape, np.int16)
    d = krevlin.demodulate(raw, out=(I, Q), workers=2)
    assert d.I is I and I.any()
    with pytest.raises(TypeError, match=r"shape \(4, 200\)"):
        krevlin.demodulate(raw, out=(I[:, :100], Q), workers=2)
    with pytest.raises(krevlin.KrevlinError, match="KREV_fitSine_short returned -1"):
        krevlin.fit_sine(np.zeros((3, 2), np.int16), workers=3)
    with pytest.raises(ValueError, match="workers must be in 1 .. 1024"):
        krevlin.demodulate(raw, workers=0)


@pytest.mark.parametrize("workers", [1, 4])
def test_record_road_over_pulses(workers):
    raw = pulses((3, 2, 1500), seed=4)
    wf = krevlin.RFWaveform(100.0, sample_delay_ns=100.0, avg_start_ns=1100.0, amp_scale=0.25,
                            pha_offset_deg=-20.0, demod_index=2)
    acq = wf.process(raw, workers=workers)
    assert acq.I.shape == raw.shape and acq.average.amp.shape == (3, 2)
    alone = krevlin.RFWaveform(**wf.settings._asdict())
    for idx in np.ndindex(3, 2):
        one = alone.process(raw[idx])
        for got, expect in zip(acq[:4], one[:4]):
            assert same(got[idx], expect)
        assert tuple(m[idx] for m in acq.average) == one.average
        assert acq.window == one.window == (100, 1400)


def test_pulse_figures_against_numpy():
    raw = pulses((6, 3000), seed=9)
    wf = krevlin.RFWaveform(100.0, avg_start_ns=2000.0, avg_time_ns=20000.0, amp_scale=0.5,
                            pha_offset_deg=170.0)
    table = wf.pulse_figures(raw, workers=3)
    assert table.dtype == krevlin.PULSE_DTYPE and table.shape == (6,)
    for p in range(6):
        acq = krevlin.RFWaveform(**wf.settings._asdict()).process(raw[p])
        start, length = acq.window
        amp = acq.amp[start:start + length]
        rel = (acq.pha_deg[start:start + length] - acq.average.pha_deg + 180.0) % 360.0 - 180.0
        row = krevlin.PulseFigures(*table[p].tolist())
        assert row[:7] == (p, 200, 2000) + tuple(acq.average)
        assert row.ampStd_pct == pytest.approx(100 * amp.std() / acq.average.amp, rel=1e-12)
        assert row.ampPtp_pct == pytest.approx(100 * np.ptp(amp) / acq.average.amp, rel=1e-12)
        assert row.phaStd_deg == pytest.approx(rel.std(), rel=1e-12)
        assert row.phaPtp_deg == pytest.approx(np.ptp(rel), rel=1e-12)
        assert -180.0 <= rel.min() and rel.max() < 180.0
        assert row._asdict()["avgDataAmp"] == table["avgDataAmp"][p]
    full = wf.pulse_figures(raw, full_precision=True, workers=2)
    for p in range(6):
        alone = krevlin.RFWaveform(**wf.settings._asdict())
        alone.load(raw[p])
        assert tuple(full[p].tolist())[3:7] == tuple(alone.average_full())
        assert abs(full[p]["avgDataAmp"] - table[p]["avgDataAmp"]) < 1.0
        assert math.isfinite(full[p]["phaStd_deg"]) and full[p]["ampStd_pct"] > 0


def test_analog_channel_over_pulses():
    rng = np.random.default_rng(2)
    raw = rng.integers(-3000, 3000, (2, 3, 900)).astype(np.int16)
    an = krevlin.AnalogWaveform(50.0, avg_start_ns=2000.0, amp_scale=0.125)
    amp, avg = an.process(raw, workers=3)
    assert amp.shape == raw.shape and avg.shape == (2, 3)
    for idx in np.ndindex(2, 3):
        a1, v1 = krevlin.AnalogWaveform(50.0, avg_start_ns=2000.0, amp_scale=0.125).process(
            raw[idx])
        assert same(amp[idx], a1) and avg[idx] == v1
