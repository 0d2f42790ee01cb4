#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""An RF pulse through the waveform road: amplitude and phase against time,
with the averaging window marked.

Synthesises one acquisition of a cavity pulse (filling, flat top, decay with
a detuning that turns the phase) as 16-bit digitiser samples at an IF of 3/14
of the sampling frequency, or reads the capture FILE given (16-bit
little-endian binary, .npy or a text column; at most 65536 samples, those of
a record), runs it through an RF waveform record (demodulation, amplitude and
phase, window average) and plots the result. Without --window-start and
--window-length the whole acquisition is averaged, as the tool does.

    /usr/bin/python3 python/examples/plot_waveform.py [FILE] [--sample-freq MHZ]
        [--sample-delay NS] [--window-start NS] [--window-length NS]
        [--amp-scale X] [--amp-unit UNIT] [--phase-offset DEG] [--output DIR] [--show]

For instance: plot_waveform.py capture.bin --sample-freq 100 --amp-scale 1
"""

import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))          # the package, from a checkout

import krevlin  # noqa: E402
import _figure  # noqa: E402

FS_MHZ = 100.0          # sampling frequency
N = 8000                # samples: 80 us
AMP_SCALE = 5e-5        # MV per count


def acquisition(seed=1):
    """Raw samples of the pulse, and the set amplitude (counts) and phase."""
    t_us = np.arange(N) / FS_MHZ
    tau = 4.0
    fill_on, fill_off = 5.0, 50.0
    env = np.where(t_us < fill_on, 0.0, 1.0 - np.exp(-(t_us - fill_on) / tau))
    decay = t_us >= fill_off
    env_off = 1.0 - np.exp(-(fill_off - fill_on) / tau)
    env[decay] = env_off * np.exp(-(t_us[decay] - fill_off) / tau)
    amp = 20000.0 * env
    pha = np.deg2rad(20.0 + np.where(decay, 3.0 * (t_us - fill_off), 0.0))
    theta = np.arange(N) * 3.0 * np.pi / 7.0
    rng = np.random.default_rng(seed)
    raw = amp * np.cos(theta + pha) + 150.0 + rng.normal(0.0, 30.0, N)
    return np.clip(np.round(raw), -32768, 32767).astype(np.int16)


def options(ap):
    ap.add_argument("--sample-freq", type=float, default=FS_MHZ, help="sampling frequency, MHz")
    ap.add_argument("--sample-delay", type=float, default=None,
                    help="time of sample 0, ns (default 200 for the example's pulse, else 0)")
    ap.add_argument("--window-start", type=float, default=None, help="averaging window start, ns")
    ap.add_argument("--window-length", type=float, default=None, help="averaging window, ns")
    ap.add_argument("--amp-scale", type=float, default=None,
                    help="amplitude per count (default %g MV for the example's pulse, else 1)"
                    % AMP_SCALE)
    ap.add_argument("--amp-unit", default=None,
                    help="unit of count x amp-scale (default MV for the example, else counts)")
    ap.add_argument("--phase-offset", type=float, default=None, help="phase offset, degrees")


def main(argv=None):
    args, plt = _figure.parse_args(__doc__, argv, options)
    fig = draw(args, plt)
    return _figure.save(fig, args, plt, "waveform.png")


def draw(args, plt):
    """The figure of the capture (args.file, or the example's pulse)."""
    own = args.file is None
    raw = (acquisition() if own else
           _figure.read_samples(args.file)[:krevlin.types.ORVIK_WF_POINT_NUM_MAX])
    pick = (lambda given, example, other: given if given is not None else
            (example if own else other))
    unit = pick(args.amp_unit, "MV", "counts")
    wf = krevlin.RFWaveform(sample_freq_mhz=args.sample_freq,
                            sample_delay_ns=pick(args.sample_delay, 200.0, 0.0),
                            avg_start_ns=pick(args.window_start, 30000.0, None),
                            avg_time_ns=pick(args.window_length, 15000.0, None),
                            amp_scale=pick(args.amp_scale, AMP_SCALE, 1.0),
                            pha_offset_deg=pick(args.phase_offset, -25.0, 0.0), demod_index=0)
    acq = wf.process(raw)
    start, length = acq.window
    t_us = acq.time_ns / 1000.0
    w0, w1 = t_us[start], t_us[start + length - 1]

    # Without signal the phase is that of the noise: it is drawn only where
    # the amplitude is above 5 % of the pulse's.
    on = acq.amp > 0.05 * acq.amp.max()
    fig, (ax_a, ax_p) = plt.subplots(2, 1, sharex=True, figsize=(8, 5.5))
    ax_a.plot(t_us, acq.amp, lw=0.8, color="C0")
    ax_a.set_ylabel("amplitude [%s]" % unit)
    ax_p.plot(t_us, np.where(on, acq.pha_deg, np.nan), lw=0.8, color="C1")
    ax_p.set_ylabel("phase [deg]")
    ax_p.set_xlabel("time [us]")
    for ax, mean, fmt, where in ((ax_a, acq.average.amp, "%.4g " + unit, "center right"),
                                 (ax_p, acq.average.pha_deg, "%.3f deg", "lower left")):
        ax.axvspan(w0, w1, color="0.85", zorder=0, label="averaging window")
        ax.hlines(mean, w0, w1, colors="k", lw=1.5, label="window mean " + fmt % mean)
        ax.legend(loc=where, fontsize=8)
        ax.grid(alpha=0.3)
    fig.suptitle("%s through ORVIK_RFWaveformDemod / IQ2AP / Avg: window %d samples "
                 "from sample %d" % ("RF pulse" if own else os.path.basename(args.file),
                                     length, start), fontsize=10)
    return fig


if __name__ == "__main__":
    main()
