#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""The detuning of a superconducting cavity over its RF pulse.

Simulates a 1.3 GHz cavity (half-bandwidth 216.7 Hz, detuning 200 Hz at zero
field, Lorentz-force detuning K = 0.5 Hz/MV^2 through a mechanical response of
0.1 ms) driven for a fill and a flat top, then left to decay, and plots the
field's amplitude and the detuning at every sample from the cavity equation
(KREV_cavity_detuning, with the half-bandwidth of the decay fit,
KREV_cavity_decay_fit) beside the set detuning; or the probe and forward
columns of the text FILE given (as examples/data/cavity.txt lays them out:
probe_I probe_Q fwd_I fwd_Q ..., MV) with --dt and --decay-start.

    /usr/bin/python3 python/examples/plot_cavity.py [FILE] [--dt S]
        [--decay-start N] [--output DIR] [--show]

For instance: plot_cavity.py examples/data/cavity.txt --decay-start 1200
"""

import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))          # the package, from a checkout

import krevlin  # noqa: E402
from krevlin import cavity  # noqa: E402
import _figure  # noqa: E402

F_HALF, DF0, K_LFD, TAU_M = 1.3e9 / (2 * 3e6), 200.0, 0.5, 1e-4


def options(ap):
    ap.add_argument("--dt", type=float, default=1e-6, help="sampling interval, s (default 1e-6)")
    ap.add_argument("--decay-start", type=int, default=None,
                    help="first sample of the decay (FILE only; the example's own: 1300)")


def pulse():
    """The example's pulse: probe, forward wave (MV), the set detuning (Hz) and
    the first sample of the decay."""
    dt = 1e-6
    fill, flat, decay = 500, 800, 1200
    drive = np.concatenate([np.full(fill, 40.0 + 0j), np.full(flat, 20.0 + 0j),
                            np.zeros(decay, complex)])
    probe, df = cavity.simulate(drive, dt, F_HALF, DF0, k_lfd=K_LFD, tau_m_s=TAU_M)
    rng = np.random.default_rng(5)
    probe = probe + 1e-3 * (rng.standard_normal(probe.size) + 1j * rng.standard_normal(probe.size))
    return probe, drive, df, fill + flat


def draw(args, plt):
    """The figure of the pulse (args.file, or the example's own)."""
    if args.file is None:
        probe, forward, set_df, start = pulse()
        dt = 1e-6
    else:
        cols = np.loadtxt(args.file, comments="#", skiprows=2, ndmin=2)
        probe = cols[:, 0] + 1j * cols[:, 1]
        forward = cols[:, 2] + 1j * cols[:, 3]
        set_df, dt = None, args.dt
        start = args.decay_start if args.decay_start is not None else probe.size // 2
    fit = cavity.decay_fit(probe[start:], dt)
    _, df = cavity.detuning(probe[:start], forward[:start], dt, deriv_window=9,
                            half_bandwidth_hz=fit.half_bandwidth_hz)
    t_ms = np.arange(probe.size) * dt * 1e3

    fig, (ax_a, ax_d) = plt.subplots(2, 1, figsize=(7, 6), sharex=True)
    ax_a.plot(t_ms, np.abs(probe), color="C0", lw=1.2, label="probe |V|")
    ax_a.axvline(t_ms[start], color="0.5", ls=":", lw=1)
    ax_a.set_ylabel("amplitude [MV]")
    ax_a.grid(alpha=0.3)
    ax_a.legend(loc="upper right", fontsize=8)
    ax_a.set_title("Cavity pulse: half-bandwidth %.2f +- %.2f Hz, decay detuning %.2f Hz"
                   % (fit.half_bandwidth_hz, fit.sd_half_bandwidth_hz, fit.detuning_hz),
                   fontsize=10)
    ax_d.plot(t_ms[:start], df, ".", ms=2, color="C1",
              label="from the cavity equation (KREV_cavity_detuning)")
    if set_df is not None:
        ax_d.plot(t_ms, set_df, "-", color="k", lw=1, label="set (Lorentz-force detuning)")
    ax_d.set_xlabel("time [ms]")
    ax_d.set_ylabel("detuning [Hz]")
    ax_d.grid(alpha=0.3)
    ax_d.legend(loc="upper center", fontsize=8, bbox_to_anchor=(0.5, -0.25), ncol=2)
    return fig


def main(argv=None):
    args, plt = _figure.parse_args(__doc__, argv, options)
    fig = draw(args, plt)
    return _figure.save(fig, args, plt, "cavity.png")


if __name__ == "__main__":
    main()
