# SPDX-License-Identifier: BSD-3-Clause
"""The package installs offline with pip (Debian's setuptools, no network)."""

import os
import shutil
import subprocess
import sys

import krevlin
from conftest import PYTHON_DIR


def test_pip_installs_the_package_offline(tmp_path, library_path):
    src = tmp_path / "src"
    shutil.copytree(PYTHON_DIR, src, ignore=shutil.ignore_patterns(
        "__pycache__", "*.egg-info", "build", "tests", "examples", "libKrevlin.so*"))
    site = tmp_path / "site"
    run = subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation",
                          "--no-index", "--no-deps", "--disable-pip-version-check",
                          "--target", str(site), str(src)],
                         capture_output=True, text=True, timeout=300,
                         env=dict(os.environ, PIP_NO_CACHE_DIR="1"))
    assert run.returncode == 0, run.stdout + run.stderr
    assert (site / "krevlin" / "capi.py").is_file()
    assert (site / "krevlin" / "py.typed").is_file()     # type checkers read the hints
    dist = [p for p in site.glob("*.dist-info")
            if p.name.startswith("krevlin-%s" % krevlin.__version__)]
    assert len(dist) == 1
    metadata = (dist[0] / "METADATA").read_text().splitlines()
    assert "License: BSD-3-Clause" in metadata
    assert "Classifier: License :: OSI Approved :: BSD License" in metadata
    # numpy the only dependency; h5py, dask and distributed optional extras.
    requires = sorted(line.split(": ", 1)[1] for line in metadata
                      if line.startswith("Requires-Dist: "))
    assert [r.replace("'", '"').replace(" ", "") for r in requires] == sorted([
        'numpy', 'matplotlib;extra=="examples"', 'h5py;extra=="hdf5"', 'h5py;extra=="archive"',
        'dask[array];extra=="archive"', 'distributed;extra=="archive"'])
    probe = ("import krevlin, numpy; "
             "d = krevlin.demodulate(numpy.arange(100, dtype=numpy.int16)); "
             "print(krevlin.__file__); print(d.I.dtype)")
    env = dict(os.environ, PYTHONPATH=str(site), KREVLIN_LIBRARY=library_path)
    run = subprocess.run([sys.executable, "-c", probe], env=env, cwd=str(tmp_path),
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.split()
    assert lines[0].startswith(str(site)) and lines[1] == "int16"


def test_the_package_carries_the_version_of_the_library(library_path):
    """pyproject.toml, the package and the loaded library give one version."""
    with open(os.path.join(PYTHON_DIR, "pyproject.toml")) as f:
        text = f.read()
    declared = [line.split('"')[1] for line in text.splitlines() if line.startswith("version = ")]
    assert declared == [krevlin.capi.KREV_version().decode("ascii")]
    assert krevlin.__version__ == declared[0]
