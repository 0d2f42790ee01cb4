# SPDX-License-Identifier: BSD-3-Clause
"""The Examples of the package's docstrings run, and give what they show."""

import doctest
import importlib

import pytest

MODULES = ["krevlin.waveform", "krevlin.fits", "krevlin.calibration", "krevlin.full_precision",
           "krevlin.errors", "krevlin.archive"]


@pytest.mark.parametrize("name", MODULES)
def test_docstring_examples(name):
    if name == "krevlin.archive":
        pytest.importorskip("dask.array", reason="python3-dask is not installed")
    module = importlib.import_module(name)
    result = doctest.testmod(module, optionflags=doctest.NORMALIZE_WHITESPACE, verbose=False)
    assert result.attempted > 0, "%s has no example" % name
    assert result.failed == 0
