# SPDX-License-Identifier: BSD-3-Clause
"""Where the package looks for libKrevlin.so, and what it says when it cannot load it."""

import os
import shutil
import subprocess
import sys

import pytest

from conftest import PYTHON_DIR, REPO_DIR

PROBE = "import krevlin, sys; sys.stdout.write(krevlin.capi.LIBRARY_PATH)"


def _run(env_changes, pythonpath, cwd):
    env = {k: v for k, v in os.environ.items()
           if k not in ("KREVLIN_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH")}
    env.update(env_changes)
    env["PYTHONPATH"] = pythonpath
    return subprocess.run([sys.executable, "-c", PROBE], env=env, cwd=cwd,
                          capture_output=True, text=True, timeout=60)


@pytest.fixture
def loose_package(tmp_path):
    """A copy of the package outside any checkout."""
    dest = tmp_path / "site"
    shutil.copytree(os.path.join(PYTHON_DIR, "krevlin"), dest / "krevlin",
                    ignore=shutil.ignore_patterns("__pycache__", "libKrevlin.so*"))
    return dest


def test_environment_variable_file_and_directory(library_path, tmp_path):
    for value in (library_path, os.path.dirname(library_path)):
        run = _run({"KREVLIN_LIBRARY": value}, PYTHON_DIR, str(tmp_path))
        assert run.returncode == 0, run.stderr
        loaded, _, origin = run.stdout.partition(" (from ")
        assert os.path.realpath(loaded) == os.path.realpath(library_path)
        assert origin == "KREVLIN_LIBRARY)"


def test_a_wrong_environment_variable_is_an_error_not_a_fallback(tmp_path):
    missing = str(tmp_path / "nowhere" / "libKrevlin.so.1")
    run = _run({"KREVLIN_LIBRARY": missing}, PYTHON_DIR, str(tmp_path))
    assert run.returncode != 0
    assert "LibraryNotFoundError" in run.stderr and missing in run.stderr
    assert "no such file" in run.stderr
    bogus = tmp_path / "libKrevlin.so.1"
    bogus.write_text("not a shared object")
    run = _run({"KREVLIN_LIBRARY": str(bogus)}, PYTHON_DIR, str(tmp_path))
    assert run.returncode != 0 and "cannot be loaded" in run.stderr


def test_nothing_found_lists_every_place_tried(loose_package, tmp_path):
    run = _run({}, str(loose_package), str(tmp_path))
    assert run.returncode != 0
    text = run.stderr
    assert "tried:" in text
    assert os.path.join(str(loose_package), "krevlin", "libKrevlin.so.1") in text
    assert "system search path" in text and "find_library" in text
    assert "set KREVLIN_LIBRARY" in text


def test_next_to_the_package(loose_package, library_path, tmp_path):
    shutil.copy(library_path, loose_package / "krevlin" / "libKrevlin.so.1")
    run = _run({}, str(loose_package), str(tmp_path))
    assert run.returncode == 0, run.stderr
    assert run.stdout == os.path.join(str(loose_package), "krevlin", "libKrevlin.so.1")


def test_the_system_search_path(loose_package, library_path, tmp_path):
    libdir = tmp_path / "lib"
    libdir.mkdir()
    shutil.copy(library_path, libdir / "libKrevlin.so.1")
    run = _run({"LD_LIBRARY_PATH": str(libdir)}, str(loose_package), str(tmp_path))
    assert run.returncode == 0, run.stderr
    assert run.stdout == "libKrevlin.so.1 (system search path)"


def test_the_checkout_build_tree(tmp_path):
    built = os.path.join(REPO_DIR, "build", "default", "libKrevlin.so.1")
    if not os.path.exists(built):
        pytest.skip("no default build in this checkout")
    run = _run({}, PYTHON_DIR, str(tmp_path))
    assert run.returncode == 0, run.stderr
    assert run.stdout == built


def test_an_install_found_through_pkg_config(loose_package, library_path, tmp_path):
    """A library installed under a prefix loads through its krevlin.pc, with
    nothing on the loader's path; without the .pc the error says what was asked."""
    prefix = tmp_path / "prefix"
    libdir = prefix / "lib"
    (libdir / "pkgconfig").mkdir(parents=True)
    shutil.copy(library_path, libdir / "libKrevlin.so.1")
    (libdir / "pkgconfig" / "krevlin.pc").write_text(
        "prefix=${pcfiledir}/../..\nlibdir=${prefix}/lib\n"
        "Name: Krevlin\nDescription: test\nVersion: 1.1.0\nLibs: -L${libdir} -lKrevlin\n")
    run = _run({"PKG_CONFIG_PATH": str(libdir / "pkgconfig")}, str(loose_package),
               str(tmp_path))
    assert run.returncode == 0, run.stderr
    loaded, _, origin = run.stdout.partition(" (")
    assert os.path.realpath(loaded) == os.path.realpath(str(libdir / "libKrevlin.so.1"))
    assert origin == "pkg-config)"

    empty = tmp_path / "empty"
    empty.mkdir()
    run = _run({"PKG_CONFIG_PATH": str(empty), "PKG_CONFIG_LIBDIR": str(empty)},
               str(loose_package), str(tmp_path))
    assert run.returncode != 0
    assert ("pkg-config --variable=libdir krevlin: no krevlin.pc found "
            "(PKG_CONFIG_PATH=%s)" % empty) in run.stderr
