#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""An IQ modulator's points before and after each calibration step.

Synthesises a modulator (complex gain, amplitude and phase imbalance of its Q
channel, input offsets, noise), sends a ring of set points through the
correction in force, measures, calibrates (ORVIK_appl_calibIQMod), puts the
new correction in force and repeats. The top row shows, for the first three
steps, the measured points before the step and after it (divided by the
fitted complex gain, so that a perfect modulator gives the set ring, and
with their deviations from it drawn five times larger); the bottom panel
shows the residual error of every step. Given a CSV FILE of one step's
points (columns sent_I, sent_Q, measured_I, measured_Q, as for the tool's
calib), plots them with the step's fit and new correction instead.

    /usr/bin/python3 python/examples/plot_calibration.py [FILE] [--unit UNIT]
        [--output DIR] [--show]

For instance: plot_calibration.py examples/data/calib.csv --unit V
"""

import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))          # the package, from a checkout

import krevlin  # noqa: E402
import _figure  # noqa: E402

KI, KQ, G, PHI_DEG = 0.85, 0.25, 1.06, 4.0          # the modulator
OFFSET = 0.012 - 0.018j                             # its input offset
NOISE = 5e-5
RADIUS = 0.5
POINTS = 36
STEPS = 10
MAGNIFY = 5.0       # the deviations from the set ring are drawn this much larger


class Modulator:
    def __init__(self, seed=20240611):
        K = np.array([[KI, -KQ], [KQ, KI]])
        phi = math.radians(PHI_DEG)
        D = np.array([[1.0, G * math.sin(phi)], [0.0, G * math.cos(phi)]])
        self.M = D @ K
        self.rng = np.random.default_rng(seed)

    def measure(self, drive):
        x = np.vstack([drive.real + OFFSET.real, drive.imag + OFFSET.imag])
        y = self.M @ x + self.rng.normal(0.0, NOISE, x.shape)
        return y[0] + 1j * y[1]


def best_gain(setpoints, measured):
    return np.vdot(setpoints, measured) / np.vdot(setpoints, setpoints)


def rms_error(setpoints, measured):
    g = best_gain(setpoints, measured)
    return float(np.sqrt(np.mean(np.abs(measured - g * setpoints) ** 2)))


def run():
    """Every step: the points measured before it, the correction it gives, and
    the residual; and the points measured with the last correction."""
    mod = Modulator()
    s = RADIUS * np.exp(2j * np.pi * np.arange(POINTS) / POINTS)
    corr = krevlin.IQCorrection.identity()
    steps = []
    for _ in range(STEPS):
        m = mod.measure(corr.apply(s))
        step = krevlin.calibrate_iq_modulator(s, m, corr)     # offset scale -1: the default
        steps.append((m, step, rms_error(s, m)))
        corr = step.correction
    final = mod.measure(corr.apply(s))
    return s, steps, final


def options(ap):
    ap.add_argument("--unit", default="V", help="unit of I and Q (default V)")


def main(argv=None):
    args, plt = _figure.parse_args(__doc__, argv, options)
    fig = draw(args, plt) if args.file is None else draw_file(args, plt)
    return _figure.save(fig, args, plt, "calibration.png")


def draw_file(args, plt):
    """One step from the user's points: sent, measured, and the step's result."""
    si, sq, mi, mq = _figure.read_columns(args.file, ("sent_I", "sent_Q", "measured_I",
                                                      "measured_Q"))
    s, m = si + 1j * sq, mi + 1j * mq
    step = krevlin.calibrate_iq_modulator(s, m)
    d, c = step.distortion, step.correction
    fig, ax = plt.subplots(figsize=(7, 6.4))
    ax.plot(s.real, s.imag, "o", ms=4, mfc="none", color="0.4", label="sent")
    ax.plot(m.real, m.imag, ".", ms=6, color="C0", label="measured")
    ax.set_aspect("equal")
    ax.set_xlabel("I [%s]" % args.unit)
    ax.set_ylabel("Q [%s]" % args.unit)
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8, loc="upper left", bbox_to_anchor=(1.02, 1.0))
    ax.set_title("%s: gain %.4f%+.4fj, g %.4f, phi %.3f deg, offset (%.4g, %.4g) %s\n"
                 "new correction [[%.4f, %.4f], [%.4f, %.4f]], offsets (%.4g, %.4g) %s"
                 % (os.path.basename(args.file), d.ki, d.kq, d.amp_imbalance,
                    d.pha_imbalance_deg, d.offset_i, d.offset_q, args.unit, c.a11, c.a12,
                    c.a21, c.a22, c.offset_i, c.offset_q, args.unit), fontsize=8)
    return fig


def draw(args, plt):
    """The example's ten steps."""
    s, steps, final = run()
    after = [m for m, _, _ in steps[1:]] + [final]
    residuals = [r for _, _, r in steps] + [rms_error(s, final)]

    fig = plt.figure(figsize=(9, 6.4))
    grid = fig.add_gridspec(2, 3, height_ratios=[1.15, 1.0])
    for k in range(3):
        ax = fig.add_subplot(grid[0, k])
        before = steps[k][0]
        fit = steps[k][1].distortion
        ax.plot(s.real, s.imag, "-", color="0.75", lw=1, label="set points")
        for pts, mark, name in ((before, "o", "before"), (after[k], ".", "after")):
            z = s + MAGNIFY * (pts / best_gain(s, pts) - s)
            ax.plot(z.real, z.imag, mark, ms=4 if mark == "o" else 5, mfc="none" if
                    mark == "o" else None, label="%s: EVM %.2g %%" % (
                        name, 100 * rms_error(s, pts) / (abs(best_gain(s, pts)) * RADIUS)))
        ax.set_title("step %d: fitted g %.4f, phi %.3f deg\n(deviations x%g)" % (
            k + 1, fit.amp_imbalance, fit.pha_imbalance_deg, MAGNIFY), fontsize=8)
        ax.set_aspect("equal")
        ax.set_xlim(-0.75, 0.75)
        ax.set_ylim(-0.75, 0.75)
        ax.set_xlabel("I [%s]" % args.unit, fontsize=7)
        ax.set_ylabel("Q [%s]" % args.unit, fontsize=7)
        ax.tick_params(labelsize=7)
        ax.grid(alpha=0.3)
        ax.legend(fontsize=6.5, loc="upper center", bbox_to_anchor=(0.5, -0.22))
    ax = fig.add_subplot(grid[1, :])
    ax.semilogy(range(len(residuals)), residuals, "o-", ms=4)
    ax.axhline(math.sqrt(2) * NOISE, color="0.5", ls="--", lw=1, label="noise floor")
    ax.set_xlabel("calibration steps made [count]")
    ax.set_ylabel("rms error of the measured points [%s]" % args.unit)
    ax.grid(alpha=0.3, which="both")
    ax.legend(fontsize=8)
    fig.suptitle("IQ modulator calibration (ORVIK_appl_calibIQMod): modulator gain "
                 "%.2f%+.2fj, g %.2f, phi %.1f deg, offset (%.3f, %.3f)"
                 % (KI, KQ, G, PHI_DEG, OFFSET.real, OFFSET.imag), fontsize=9)
    return fig


if __name__ == "__main__":
    main()
