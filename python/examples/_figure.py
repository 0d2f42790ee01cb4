# SPDX-License-Identifier: BSD-3-Clause
"""The command line, the input and the output of the plotting examples,
shared by each."""

import argparse
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def parse_args(doc, argv=None, options=None):
    """FILE (optional: the user's data; without it the example makes its
    own), --output DIR (default: output/ beside the examples), --show, and
    the example's own ``options(parser)``.

    Selects matplotlib's Agg backend unless a window is wanted, and returns
    (args, pyplot)."""
    ap = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    ap.add_argument("file", nargs="?", help="the data to plot (default: made by the example)")
    ap.add_argument("--output", default=os.path.join(HERE, "output"), help="folder of the PNG")
    ap.add_argument("--show", action="store_true", help="open a window as well")
    if options is not None:
        options(ap)
    args = ap.parse_args(argv)
    import matplotlib
    if not args.show:
        matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return args, plt


def save(fig, args, plt, name):
    """Writes the figure as args.output/name, shows it if asked, prints and
    returns the path."""
    fig.tight_layout()
    os.makedirs(args.output, exist_ok=True)
    path = os.path.join(args.output, name)
    fig.savefig(path, dpi=90)
    if args.show:
        plt.show()
    plt.close(fig)
    print(path)
    return path


def read_columns(path, names):
    """Columns of a CSV with a header line, each given by its header name or
    its number from 1, as float64 arrays."""
    import numpy as np
    with open(path) as f:
        header = [h.strip() for h in f.readline().split(",")]
    data = np.loadtxt(path, delimiter=",", skiprows=1, ndmin=2)
    out = []
    for name in names:
        k = int(name) - 1 if str(name).isdigit() else header.index(name)
        out.append(np.ascontiguousarray(data[:, k]))
    return out


def read_samples(path):
    """16-bit samples of a capture: .npy (the first pulse of a 2-D array),
    text (.txt, .csv: the first column after an optional header) or raw
    16-bit little-endian binary (anything else)."""
    import numpy as np
    ext = os.path.splitext(path)[1].lower()
    if ext == ".npy":
        a = np.load(path)
        return a[0] if a.ndim == 2 else a
    if ext in (".txt", ".csv"):
        with open(path) as f:
            first = f.readline().split(",")[0].strip()
        skip = 0 if first.lstrip("+-").isdigit() else 1
        return np.loadtxt(path, delimiter=",", skiprows=skip, usecols=0, ndmin=1).astype(np.int64)
    return np.fromfile(path, dtype="<i2")
