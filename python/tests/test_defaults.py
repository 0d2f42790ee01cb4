# SPDX-License-Identifier: BSD-3-Clause
"""One set of defaults and constants, defined once in the headers: the
package's generated module equals the headers' macros, and the tool and
Python give the same numbers on the same file with their defaults."""

import ast
import csv
import json
import os
import re
import subprocess

import numpy as np
import pytest

import krevlin
from krevlin import _constants

from conftest import PYTHON_DIR, REPO_DIR, assert_tool_step

_DEFINE = re.compile(r"^#define\s+((?:KREV_|ORVIK_WF_POINT_NUM_MAX)\w*)\s+\(?([-+]?[0-9][0-9.]*"
                     r"(?:[eE][-+]?[0-9]+)?)\)?\s*(?:/[*/].*)?$")


def header_macros(include_dir):
    names = sorted(f for f in os.listdir(include_dir) if re.match(r"KREV_\w+\.h$", f))
    macros = {}
    for name in names + ["Orvik_signalProcess.h"]:
        with open(os.path.join(include_dir, name)) as f:
            for line in f:
                m = _DEFINE.match(line.rstrip("\n"))
                if m:
                    macros[m.group(1)] = m.group(2)
    return macros


def test_the_constants_module_holds_exactly_the_headers_numeric_macros(include_dir):
    carried = {k: v for k, v in vars(_constants).items() if k.isupper()}
    expect = {k: ast.literal_eval(v) for k, v in header_macros(include_dir).items()}
    assert carried == expect
    assert krevlin.types.ORVIK_WF_POINT_NUM_MAX == _constants.ORVIK_WF_POINT_NUM_MAX == 65536


def test_the_committed_constants_module_is_the_generated_one():
    generated = os.environ.get("KREVLIN_GENERATED_CONSTANTS",
                               os.path.join(REPO_DIR, "build", "default", "python", "krevlin",
                                            "_constants.py"))
    if not os.path.isfile(generated):
        pytest.skip("no build tree with the generated module (%s)" % generated)
    with open(generated) as f, open(os.path.join(PYTHON_DIR, "krevlin", "_constants.py")) as g:
        assert g.read() == f.read(), \
            "copy %s to python/krevlin/_constants.py (a header's macros changed)" % generated


def calib_points(path):
    with open(path) as f:
        rows = list(csv.DictReader(f))
    col = {k: np.array([float(r[k]) for r in rows]) for k in rows[0]}
    return (col["sent_I"] + 1j * col["sent_Q"], col["measured_I"] + 1j * col["measured_Q"])


@pytest.mark.parametrize("options, kwargs", [
    ([], {}),
    (["--corr", "1.01,0.02,-0.03,0.98", "--offset", "0.01,-0.02"],
     {"correction": (1.01, 0.02, -0.03, 0.98, 0.01, -0.02)}),
])
def test_calibration_defaults_agree_with_the_tool(tool, options, kwargs):
    path = os.path.join(REPO_DIR, "examples", "data", "calib.csv")
    out = subprocess.run([tool, "calib", path, "--json"] + options, check=True,
                         capture_output=True, text=True).stdout
    expect = json.loads(out)
    sent, measured = calib_points(path)
    step = krevlin.calibrate_iq_modulator(sent, measured, **kwargs)
    d, c = step.distortion, step.correction
    assert (expect["in"]["offsetScale"], expect["in"]["phaImbalanceScale"]) == \
        (krevlin.calibration.DEFAULT_OFFSET_SCALE, krevlin.calibration.DEFAULT_PHA_IMBALANCE_SCALE)
    assert_tool_step(expect, step)
    # The default cancels the fitted offset (it is not added with its sign).
    assert np.sign(c.offset_i - (kwargs.get("correction") or [0] * 6)[4]) == -np.sign(d.offset_i)


@pytest.mark.parametrize("options, kwargs", [
    ([], {}),
    (["--sample-delay", "30", "--window-start", "1030"],
     {"sample_delay_ns": 30.0, "avg_start_ns": 1030.0}),
    (["--window-length", "5000", "--amp-scale", "0.5", "--phase-offset", "15"],
     {"avg_time_ns": 5000.0, "amp_scale": 0.5, "pha_offset_deg": 15.0}),
])
def test_waveform_defaults_agree_with_the_tool(tool, options, kwargs):
    path = os.path.join(REPO_DIR, "examples", "data", "waveform.bin")
    out = subprocess.run([tool, "demod", path, "--sample-freq", "100", "--json",
                          "--averages-only"] + options,
                         check=True, capture_output=True, text=True).stdout
    expect = json.loads(out)
    acq = krevlin.RFWaveform(100.0, **kwargs).process(np.fromfile(path, "<i2"))
    assert acq.window == (expect["windowStart"], expect["windowLength"])
    assert acq.average == (expect["avgDataI"], expect["avgDataQ"], expect["avgDataAmp"],
                           expect["avgDataPha_deg"])
