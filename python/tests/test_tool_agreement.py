# SPDX-License-Identifier: BSD-3-Clause
"""The tool and the package refuse the same degenerate fits, on the same
numbers: both go by the library's verdicts (KREV_fit_conditioning against
the header's thresholds, the points KREV_fit_circle_opt_kept kept), so the
tool exits with status 1 where Python raises, and both name the same rcond
(printed "%.3g") or the same count of kept points."""

import re
import subprocess

import numpy as np
import pytest

import krevlin

BUMP = ([0.0, 1.0, 2.0, 3.0], [0.0, 1e-7, 0.0, 0.0])          # a bump of 1e-7 on a line
LINE = ([0.0, 1.0, 2.0, 3.0, 4.0], [0.0, 1.0, 2.0, 3.0, 4.0])  # collinear
# A circle of radius 5 and a point inside it: --xerr 0.1 keeps the three on x = 0.
THREE_ON_A_LINE = ([0.0, 0.0, 0.0, 5.0, -5.0, 3.0, -3.0, 3.0, -3.0],
                   [5.0, -5.0, 1.0, 0.0, 0.0, 4.0, 4.0, -4.0, -4.0])
CIRCLE = ([1.0, 0.0, -1.0, 0.0, 0.7071], [0.0, 1.0, 0.0, -1.0, 0.7071])

# (id, header, columns, tool arguments after the file, the Python call)
CASES = [
    ("phases 0, -1e-20, 90", ("phase", "value"), ([0.0, -1e-20, 90.0], [1.0, 2.0, 3.0]),
     ["cosfit"], lambda a, b: krevlin.fit_cosine(a, b)),
    ("phases 0, 1e-13, 2e-13", ("phase", "value"), ([0.0, 1e-13, 2e-13], [1.0, 2.0, 3.0]),
     ["cosfit"], lambda a, b: krevlin.fit_cosine(a, b)),
    ("bump, kasa", ("x", "y"), BUMP, ["circle"], lambda x, y: krevlin.fit_circle(x, y)),
    ("bump, hyper", ("x", "y"), BUMP, ["circle", "--method", "hyper"],
     lambda x, y: krevlin.fit_circle(x, y, method="hyper")),
    ("bump, geometric", ("x", "y"), BUMP, ["circle", "--method", "geometric"],
     lambda x, y: krevlin.fit_circle_geometric(x, y)),
    ("bump, robust", ("x", "y"), BUMP, ["circle", "--aerr", "2"],
     lambda x, y: krevlin.fit_circle_robust(x, y, aerr=2.0)),
    ("collinear, robust", ("x", "y"), LINE, ["circle", "--xerr", "3"],
     lambda x, y: krevlin.fit_circle_robust(x, y, xerr=3.0)),
    ("kept three on a line", ("x", "y"), THREE_ON_A_LINE, ["circle", "--xerr", "0.1"],
     lambda x, y: krevlin.fit_circle_robust(x, y, xerr=0.1)),
    ("xerr 0 keeps nothing", ("x", "y"), CIRCLE, ["circle", "--xerr", "0"],
     lambda x, y: krevlin.fit_circle_robust(x, y, xerr=0.0)),
]

_RCOND = re.compile(r"\(rcond ([^)]+)\)")
_KEPT = re.compile(r"kept (\d+) points?|(\d+) points? kept")


def write_columns(path, header, columns):
    with open(path, "w") as f:
        f.write(",".join(header) + "\n")
        for row in zip(*columns):
            f.write(",".join(repr(v) for v in row) + "\n")


def run_tool(tool, args, path):
    return subprocess.run([tool, args[0], str(path)] + args[1:], capture_output=True,
                          text=True, timeout=60)


@pytest.mark.parametrize("name,header,columns,args,call", CASES, ids=[c[0] for c in CASES])
def test_tool_and_python_refuse_the_same_degenerate_fits(tool, tmp_path, name, header, columns,
                                                         args, call):
    path = tmp_path / "points.csv"
    write_columns(path, header, columns)
    with pytest.raises((ValueError, krevlin.KrevlinError)) as info:
        call(*(np.array(c) for c in columns))
    said = str(info.value)
    run = run_tool(tool, args, path)
    assert run.returncode == 1 and run.stdout == "", (run.returncode, run.stdout, run.stderr)
    assert run.stderr.startswith("krevlin %s: %s: " % (args[0], path)), run.stderr
    rcond = _RCOND.findall(said)
    if rcond:
        assert _RCOND.findall(run.stderr) == rcond, (said, run.stderr)
    else:
        kept = [a or b for a, b in _KEPT.findall(said)]
        assert kept and [a or b for a, b in _KEPT.findall(run.stderr)] == kept, (said, run.stderr)
    if header[0] == "phase":
        assert "phases too close together" in said and "phases too close together" in run.stderr
    elif rcond:
        assert "too close to a line" in said and "too close to a line" in run.stderr
