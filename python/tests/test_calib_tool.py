# SPDX-License-Identifier: BSD-3-Clause
"""calibrate_iq_modulator(method="full") and `krevlin calib --method full` on
the same file give the same numbers, bit for bit."""

import csv
import json
import os
import subprocess

import pytest

import krevlin

from conftest import REPO_DIR, assert_tool_step


@pytest.mark.parametrize("options, kwargs", [
    ([], {}),
    (["--step-fraction", "0.25", "--corr", "1.01,0.02,-0.03,0.98", "--offset", "0.01,-0.02"],
     {"step_fraction": 0.25, "correction": (1.01, 0.02, -0.03, 0.98, 0.01, -0.02)}),
])
def test_full_method_agrees_with_the_tool(tool, options, kwargs):
    path = os.path.join(REPO_DIR, "examples", "data", "calib.csv")
    out = subprocess.run([tool, "calib", path, "--method", "full", "--json"] + options,
                         check=True, capture_output=True, text=True).stdout
    expect = json.loads(out)
    with open(path) as f:
        rows = list(csv.DictReader(f))
    sent = [complex(float(r["sent_I"]), float(r["sent_Q"])) for r in rows]
    measured = [complex(float(r["measured_I"]), float(r["measured_Q"])) for r in rows]
    step = krevlin.calibrate_iq_modulator(sent, measured, method="full", **kwargs)
    assert expect["method"] == "full"
    assert expect["in"]["stepFraction"] == kwargs.get("step_fraction", 1.0)
    assert_tool_step(expect, step)
