# SPDX-License-Identifier: BSD-3-Clause
"""Shared fixtures of the Python package's tests.

CTest (python/CMakeLists.txt) sets KREVLIN_LIBRARY to the build's library,
KREVLIN_INCLUDE_DIR to the headers, KREVLIN_ABI_LIST to the list of exported
functions and KREVLIN_CC to the C compiler. Run by hand from a checkout after
a build (``/usr/bin/python3 -m pytest python/tests``) the defaults below find
the same things.
"""

import os
import re
import shutil
import sys

import numpy  # noqa: F401  - fail at once, loudly, without numpy
import pytest

TESTS_DIR = os.path.dirname(os.path.abspath(__file__))
PYTHON_DIR = os.path.dirname(TESTS_DIR)
REPO_DIR = os.path.dirname(PYTHON_DIR)

if PYTHON_DIR not in sys.path:
    sys.path.insert(0, PYTHON_DIR)


@pytest.fixture(scope="session")
def include_dir():
    path = os.environ.get("KREVLIN_INCLUDE_DIR", os.path.join(REPO_DIR, "src"))
    assert os.path.isfile(os.path.join(path, "Orvik_signalProcess.h")), \
        "the library's headers are not in %s (set KREVLIN_INCLUDE_DIR)" % path
    return path


@pytest.fixture(scope="session")
def abi_list():
    path = os.environ.get("KREVLIN_ABI_LIST",
                          os.path.join(REPO_DIR, "tests", "abi", "exported_functions.txt"))
    with open(path) as f:
        return [line.strip() for line in f if line.strip()]


@pytest.fixture(scope="session")
def c_compiler():
    cc = os.environ.get("KREVLIN_CC") or shutil.which("cc") or shutil.which("gcc")
    if not cc or not os.path.exists(cc) and not shutil.which(cc):
        pytest.skip("no C compiler to measure the records' layout with")
    return cc


@pytest.fixture(scope="session")
def python_dir():
    return PYTHON_DIR


@pytest.fixture(scope="session")
def library_path():
    from krevlin import capi
    return capi.LIBRARY._name


@pytest.fixture(scope="session")
def tool():
    """The build's krevlin tool (KREVLIN_TOOL, or build/default's)."""
    path = os.environ.get("KREVLIN_TOOL",
                          os.path.join(REPO_DIR, "build", "default", "tools", "krevlin", "krevlin"))
    if not os.path.isfile(path):
        pytest.skip("the krevlin tool is not built (%s)" % path)
    return path


# A status opens a clause of an @return text: at its start, after ';', ':' or
# '(', or after a full stop (not the '..' of a range), and is followed by a
# word, a '(' or a ','  ("0 made; 1 matrix is null; 2 ...", "0; -1, tested").
_STATUS = re.compile(r"(?:^|[;:(]\s*|(?<![.\d])\.\s+)(-?\d+)(?:\s+(?=[A-Za-z(*])|,)")


def header_parser():
    """python/generate_prototypes.py as a module: the one parser of the
    headers' declarations and doc comments."""
    import importlib.util
    found = importlib.util.spec_from_file_location(
        "generate_prototypes", os.path.join(PYTHON_DIR, "generate_prototypes.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


@pytest.fixture(scope="session")
def header_statuses(include_dir):
    """{function: the statuses its header's @return documents} for every
    exported function returning int status codes."""
    found, aliases = {}, {}
    for header, function, decl, body in header_parser().declarations(include_dir):
        if not decl.startswith("int "):
            continue
        r = re.search(r"@return\s+(.*?)(?=\n\s*\*\s*@|\Z)", body, re.S)
        assert r, "%s: %s documents no @return" % (header, function)
        ret = " ".join(line.strip().lstrip("*").strip() for line in r.group(1).splitlines())
        same = re.match(r"as (\w+)\b", ret)
        if same:
            aliases[function] = same.group(1)
        else:
            found[function] = {int(s) for s in _STATUS.findall(ret)}
    for function, other in aliases.items():
        found[function] = found[other]
    return found


def assert_tool_step(expect, step):
    """The fit and the correction of `krevlin calib --json` (expect) are
    those of the CalibrationStep Python gives on the same points, exactly."""
    d, c = step.distortion, step.correction
    assert expect["fit"] == {"int_ki": d.ki, "int_kq": d.kq, "int_offset_I": d.offset_i,
                             "int_offset_Q": d.offset_q,
                             "int_phaImbalance_deg": d.pha_imbalance_deg,
                             "int_ampImbalance": d.amp_imbalance}
    assert expect["correction"] == {"corr_a11": c.a11, "corr_a12": c.a12, "corr_a21": c.a21,
                                    "corr_a22": c.a22, "offset_I": c.offset_i,
                                    "offset_Q": c.offset_q}
