#!/usr/bin/env python3
"""An RF pulse through the waveform road: amplitude and phase against time,
with the averaging window marked.

Synthesises one acquisition of a cavity pulse (filling, flat top, decay with
a detuning that turns the phase) as 16-bit digitiser samples at an IF of 3/14
of the sampling frequency, runs it through an RF waveform record
(demodulation, amplitude and phase, window average) and plots the result.

    /usr/bin/python3 python/examples/plot_waveform.py [--output DIR] [--show]
"""

import argparse
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))          # the package, from a checkout

import krevlin  # noqa: E402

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


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--output", default=os.path.join(HERE, "output"), help="folder of the PNG")
    ap.add_argument("--show", action="store_true", help="open a window as well")
    args = ap.parse_args(argv)
    import matplotlib
    if not args.show:
        matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    wf = krevlin.RFWaveform(sample_freq_mhz=FS_MHZ, sample_delay_ns=200.0,
                            avg_start_ns=30000.0, avg_time_ns=15000.0,
                            amp_scale=AMP_SCALE, pha_offset_deg=-25.0, demod_index=0)
    acq = wf.process(acquisition())
    start, length = acq.window
    t_us = acq.time_ns / 1000.0
    w0, w1 = t_us[start], t_us[start + length - 1]

    # Without signal the phase is that of the noise: it is drawn only where
    # the amplitude is above 5 % of the pulse's.
    on = acq.amp > 0.05 * acq.amp.max()
    fig, (ax_a, ax_p) = plt.subplots(2, 1, sharex=True, figsize=(8, 5.5))
    ax_a.plot(t_us, acq.amp, lw=0.8, color="C0")
    ax_a.set_ylabel("amplitude [MV]")
    ax_p.plot(t_us, np.where(on, acq.pha_deg, np.nan), lw=0.8, color="C1")
    ax_p.set_ylabel("phase [deg]")
    ax_p.set_xlabel("time [us]")
    for ax, mean, fmt, where in ((ax_a, acq.average.amp, "%.4f MV", "center right"),
                                 (ax_p, acq.average.pha_deg, "%.3f deg", "lower left")):
        ax.axvspan(w0, w1, color="0.85", zorder=0, label="averaging window")
        ax.hlines(mean, w0, w1, colors="k", lw=1.5, label="window mean " + fmt % mean)
        ax.legend(loc=where, fontsize=8)
        ax.grid(alpha=0.3)
    fig.suptitle("RF pulse through ORVIK_RFWaveformDemod / IQ2AP / Avg: window %d samples "
                 "from sample %d" % (length, start), fontsize=10)
    fig.tight_layout()
    os.makedirs(args.output, exist_ok=True)
    path = os.path.join(args.output, "waveform.png")
    fig.savefig(path, dpi=90)
    if args.show:
        plt.show()
    plt.close(fig)
    print(path)
    return path


if __name__ == "__main__":
    main()
