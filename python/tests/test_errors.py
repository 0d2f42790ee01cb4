# SPDX-License-Identifier: BSD-3-Clause
"""The statuses' meanings of errors.py are those the headers document."""

import pytest

import krevlin
from krevlin import capi
from krevlin.errors import STATUS_MEANINGS


def test_the_meanings_are_the_statuses_each_header_documents(header_statuses):
    int_functions = {name for name, (restype, _) in capi.DECLARATIONS.items()
                     if restype is capi.ctypes.c_int}
    assert set(header_statuses) == int_functions
    assert set(STATUS_MEANINGS) == int_functions
    differ = {name: (sorted(header_statuses[name] - {0}), sorted(STATUS_MEANINGS[name]))
              for name in int_functions
              if header_statuses[name] - {0} != set(STATUS_MEANINGS[name])}
    assert not differ, "documented statuses vs errors.py meanings: %s" % differ


@pytest.mark.parametrize("function, status, text", [
    ("MEMM_buffer_init", 4, "sel is not 0, 1 or 2"),
    ("MATH_poly_fit", 0, "success"),
    ("MATH_poly_fit", 4, "status 4, which the header of MATH_poly_fit does not document"),
    ("ORVIK_rfDemod", 2, "status 2, which the header of ORVIK_rfDemod does not document"),
    ("no_such_function", -1, "status -1, which the header of no_such_function does not document"),
])
def test_meaning_has_no_generic_fallback(function, status, text):
    assert krevlin.meaning(function, status) == text


def test_a_failure_status_raises_with_its_meaning():
    krevlin.check("MATH_poly_fit", 0)
    with pytest.raises(krevlin.KrevlinError) as info:
        krevlin.check("MATH_poly_fit", 2, "5 points")
    assert str(info.value) == ("MATH_poly_fit returned 2: pointNum < 1, polyOrder < 1 or "
                               "polyOrder >= pointNum (5 points)")
