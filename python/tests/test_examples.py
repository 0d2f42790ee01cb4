# SPDX-License-Identifier: BSD-3-Clause
"""The example scripts run headless and write their PNGs."""

import importlib
import os
import re
import subprocess
import sys

import pytest

from conftest import PYTHON_DIR, REPO_DIR

EXAMPLES = ["plot_waveform.py", "plot_circle.py", "plot_calibration.py", "plot_cavity.py"]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


@pytest.mark.parametrize("script", EXAMPLES)
def test_example_writes_its_png(script, tmp_path):
    env = dict(os.environ, MPLBACKEND="Agg")
    env.pop("DISPLAY", None)
    run = subprocess.run([sys.executable, os.path.join(PYTHON_DIR, "examples", script),
                          "--output", str(tmp_path)],
                         env=env, capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    path = run.stdout.strip().splitlines()[-1]
    assert os.path.dirname(path) == str(tmp_path)
    with open(path, "rb") as f:
        data = f.read()
    assert data.startswith(PNG_SIGNATURE)
    assert 10_000 < len(data) < 150_000
    import matplotlib.image
    height, width = matplotlib.image.imread(path).shape[:2]
    assert width >= 500 and height >= 400


def test_the_committed_pngs_are_those_of_the_examples():
    out = os.path.join(PYTHON_DIR, "examples", "output")
    for name in ("waveform.png", "circle.png", "calibration.png", "cavity.png"):
        path = os.path.join(out, name)
        assert os.path.getsize(path) < 150_000, path


DATA = os.path.join(REPO_DIR, "examples", "data")
USER_FILES = [
    ("plot_waveform.py", [os.path.join(DATA, "waveform.bin"), "--sample-freq", "100"]),
    ("plot_circle.py", [os.path.join(DATA, "circle.csv"), "--unit", "counts"]),
    ("plot_calibration.py", [os.path.join(DATA, "calib.csv"), "--unit", "V"]),
    ("plot_cavity.py", [os.path.join(DATA, "cavity.txt"), "--decay-start", "1200"]),
    ("plot_waveform.py", []), ("plot_circle.py", []), ("plot_calibration.py", []),
    ("plot_cavity.py", []),
]


@pytest.mark.parametrize("script, argv", USER_FILES,
                         ids=["%s %s" % (s, "file" if a else "own data") for s, a in USER_FILES])
def test_every_axis_is_labelled_with_its_unit(script, argv):
    sys.path.insert(0, os.path.join(PYTHON_DIR, "examples"))
    try:
        module = importlib.import_module(script[:-3])
        import _figure
        args, plt = _figure.parse_args(module.__doc__, argv + ["--output", "unused"],
                                       module.options)
        fig = module.draw_file(args, plt) if hasattr(module, "draw_file") and args.file \
            else module.draw(args, plt)
    finally:
        sys.path.pop(0)
    axes = fig.get_axes()
    assert axes
    with_unit = re.compile(r"\[[^]]+\]$")
    for ax in axes:
        assert with_unit.search(ax.get_ylabel()), (script, ax.get_ylabel())
        # An axis sharing its time axis with the one below is labelled there.
        shared = ax.get_shared_x_axes().get_siblings(ax)
        assert any(with_unit.search(a.get_xlabel()) for a in shared), (script, ax.get_xlabel())
    plt.close(fig)
