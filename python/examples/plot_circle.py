#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-3-Clause
"""An I/Q cloud with its fitted circle and the outliers the fit rejected.

Synthesises the I/Q response of a cavity as a noisy circle with one point in
ten thrown outwards and two wild readings, fits it with outlier rejection
(Orvik_common_fit_circle_opt) and, for comparison, without
(Orvik_common_fit_circle), and plots both; or fits the points of the CSV
FILE given (columns --x and --y, by header name or number from 1).

    /usr/bin/python3 python/examples/plot_circle.py [FILE] [--x COL] [--y COL]
        [--unit UNIT] [--output DIR] [--show]

For instance: plot_circle.py examples/data/circle.csv --unit counts
"""

import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))          # the package, from a checkout

import krevlin  # noqa: E402
import _figure  # noqa: E402


def iq_cloud(seed=77):
    n = 120
    rng = np.random.default_rng(seed)
    t = 2 * np.pi * np.arange(n) / n
    r = np.full(n, 1.2)
    r[3::10] *= 1.35 + 0.25 * rng.random(r[3::10].size)
    z = 0.4 - 0.3j + r * np.exp(1j * t)
    z += rng.normal(0.0, 0.01, n) + 1j * rng.normal(0.0, 0.01, n)
    return np.concatenate([z, [3.2 + 2.6j, -2.9 + 2.2j]])


def options(ap):
    ap.add_argument("--x", default="1", help="column of I (header name or number from 1)")
    ap.add_argument("--y", default="2", help="column of Q")
    ap.add_argument("--unit", default=None,
                    help="unit of I and Q (default MV for the example's cloud, else counts)")


def main(argv=None):
    args, plt = _figure.parse_args(__doc__, argv, options)
    fig = draw(args, plt)
    return _figure.save(fig, args, plt, "circle.png")


def draw(args, plt):
    """The figure of the points (args.file, or the example's cloud)."""
    if args.file is None:
        z = iq_cloud()
    else:
        x, y = _figure.read_columns(args.file, (args.x, args.y))
        z = x + 1j * y
    unit = args.unit or ("MV" if args.file is None else "counts")
    robust = krevlin.fit_circle_robust(z, xerr=3.0, yerr=3.0, aerr=1.1, max_iteration=10)
    plain = krevlin.fit_circle(z)

    fig, ax = plt.subplots(figsize=(6.5, 6))
    ax.plot(z[robust.kept].real, z[robust.kept].imag, ".", ms=5, color="C0",
            label="points kept (%d)" % robust.kept.sum())
    ax.plot(z[~robust.kept].real, z[~robust.kept].imag, "x", ms=7, color="C3",
            label="rejected (%d)" % (~robust.kept).sum())
    t = np.linspace(0, 2 * np.pi, 400)
    for c, style, name in ((robust.circle, "-", "with rejection"),
                           (plain, "--", "without rejection")):
        ax.plot(c.x0 + c.radius * np.cos(t), c.y0 + c.radius * np.sin(t), style,
                color="k" if style == "-" else "0.5", lw=1.2,
                label="fit %s: centre (%.3f, %.3f), r %.3f" % (name, c.x0, c.y0, c.radius))
    ax.plot(robust.x0, robust.y0, "+", color="k", ms=10)
    ax.set_aspect("equal")
    ax.set_xlabel("I [%s]" % unit)
    ax.set_ylabel("Q [%s]" % unit)
    ax.grid(alpha=0.3)
    ax.legend(loc="upper center", fontsize=8, bbox_to_anchor=(0.5, -0.1), ncol=1)
    ax.set_title("Circle fit of an I/Q cloud (%d of %d points kept)"
                 % (robust.kept.sum(), robust.kept.size), fontsize=10)
    return fig


if __name__ == "__main__":
    main()
