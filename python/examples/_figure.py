"""The command line and the output of the plotting examples, shared by each."""

import argparse
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def parse_args(doc, argv=None):
    """--output DIR (default: output/ beside the examples) and --show.

    Selects matplotlib's Agg backend unless a window is wanted, and returns
    (args, pyplot)."""
    ap = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    ap.add_argument("--output", default=os.path.join(HERE, "output"), help="folder of the PNG")
    ap.add_argument("--show", action="store_true", help="open a window as well")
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
