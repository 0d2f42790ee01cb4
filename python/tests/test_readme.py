# SPDX-License-Identifier: BSD-3-Clause
"""The README's Python section: its examples run, its images exist."""

import os
import re
import shutil
import subprocess
import sys

import pytest

from conftest import PYTHON_DIR, REPO_DIR


def python_section():
    with open(os.path.join(REPO_DIR, "README.md")) as f:
        text = f.read()
    m = re.search(r"^## Python\n(.*?)(?=^## |\Z)", text, flags=re.S | re.M)
    assert m, "the README has no Python section"
    return m.group(1)


def test_readme_examples_run(tmp_path):
    blocks = re.findall(r"^```python\n(.*?)^```", python_section(), flags=re.S | re.M)
    assert len(blocks) >= 6
    script = tmp_path / "readme_examples.py"
    script.write_text("\n".join(blocks))
    env = dict(os.environ, PYTHONPATH=PYTHON_DIR, MPLBACKEND="Agg")
    run = subprocess.run([sys.executable, str(script)], env=env, cwd=str(tmp_path),
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr


def test_readme_images_exist():
    images = re.findall(r"!\[[^\]]*\]\(([^)]+)\)", python_section())
    assert len(images) == 3
    for rel in images:
        assert os.path.isfile(os.path.join(REPO_DIR, rel)), rel


# Shell blocks of the README that this test does not run, each run elsewhere.
NOT_RUN_HERE = {
    "./run demo": "CI runs ./run demo and ./run test themselves",
    "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build":
        "the packager's build: ./run newcomer and ./run plain in CI",
    "cmake --build build/default ": "the build itself; the check is the test docs.reference",
    "echo 'EPICS_BASE = ": "needs a built EPICS base; the test epics.ioc builds the module and "
        "drives the example IOC",
}


def shell_blocks():
    with open(os.path.join(REPO_DIR, "README.md")) as f:
        text = f.read()
    blocks = re.findall(r"^```sh\n(.*?)^```", text, flags=re.S | re.M)
    run, skipped = [], []
    for block in blocks:
        if any(block.startswith(first) for first in NOT_RUN_HERE):
            skipped.append(block)
        else:
            run.append(block)
    return run, skipped


def test_readme_shell_blocks_run_as_written(tmp_path, library_path):
    """Every shell block of the README, in order, in one fresh shell: a HOME of
    its own, no variable but those the README sets, in a folder laid out as a
    checkout after ./run test (the examples, the Python package, build/default
    the build these tests run against)."""
    run, skipped = shell_blocks()
    assert len(skipped) == len(NOT_RUN_HERE)
    assert any("--prefix ~/.local" in b for b in run)
    assert any("pip install --no-build-isolation" in b for b in run)
    build_dir = os.path.dirname(os.path.realpath(library_path))
    if not os.path.exists(os.path.join(build_dir, "tools", "krevlin", "krevlin")):
        pytest.skip("this build has no krevlin tool to install")
    if "LD_PRELOAD" in os.environ:
        pytest.skip("not under a preloaded sanitizer runtime")
    home = tmp_path / "home"
    home.mkdir()
    checkout = tmp_path / "checkout"
    checkout.mkdir()
    os.symlink(os.path.join(REPO_DIR, "examples"), str(checkout / "examples"))
    shutil.copytree(PYTHON_DIR, str(checkout / "python"), ignore=shutil.ignore_patterns(
        "__pycache__", "*.egg-info", "build", "libKrevlin.so*"))
    (checkout / "build").mkdir()
    os.symlink(build_dir, str(checkout / "build" / "default"))
    script = tmp_path / "readme.sh"
    script.write_text("set -euo pipefail\n" + "\n".join(run))
    env = {"HOME": str(home), "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
    res = subprocess.run(["/bin/bash", str(script)], env=env, cwd=str(checkout),
                         capture_output=True, text=True, timeout=600)
    assert res.returncode == 0, res.stdout[-3000:] + res.stderr[-3000:]
    # What the blocks promise: the tool's window averages, the example's
    # result, the venv's package with the installed library's version.
    assert "avgDataPha_deg   -39.9926696677424" in res.stdout
    import krevlin
    assert "\n%s libKrevlin.so.1 (system search path)\n" % krevlin.__version__ in res.stdout
    assert (home / "krevlin-venv" / "bin" / "python").exists()
