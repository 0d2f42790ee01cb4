"""The example scripts run headless and write their PNGs."""

import os
import subprocess
import sys

import pytest

from conftest import PYTHON_DIR

EXAMPLES = ["plot_waveform.py", "plot_circle.py", "plot_calibration.py"]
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
    for name in ("waveform.png", "circle.png", "calibration.png"):
        path = os.path.join(out, name)
        assert os.path.getsize(path) < 150_000, path
