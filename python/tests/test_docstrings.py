# SPDX-License-Identifier: BSD-3-Clause
"""Every public function and class of the package (the names of the
``__all__`` of ``krevlin``, ``krevlin.types``, ``krevlin.cavity`` and
``krevlin.archive``, and the public methods of those classes) is documented
in numpydoc form: Parameters (when it takes any, naming each of them),
Returns (functions and methods that return something), Examples (functions
and classes; they run as doctests in test_doctests.py)."""

import importlib
import inspect
import re

import pytest

# A numpydoc section: its name on one line, underlined by dashes.
_SECTION = re.compile(r"^([A-Z][A-Za-z ]*)\n-{3,}[ \t]*$", re.M)


def sections(obj):
    return set(_SECTION.findall(inspect.cleandoc(obj.__doc__ or "")))


def documented_parameters(obj):
    """The names the Parameters section describes ("x, y : array_like"
    names x and y; "**kwargs" names kwargs)."""
    doc = inspect.cleandoc(obj.__doc__ or "")
    m = re.search(r"^Parameters\n-{3,}\n(.*?)(?=^[A-Z][A-Za-z ]*\n-{3,}$|\Z)", doc, re.M | re.S)
    names = set()
    for line in (m.group(1).splitlines() if m else []):
        if line and not line[0].isspace():
            names.update(n.strip().lstrip("*") for n in line.split(" : ")[0].split(","))
    return names


def signature_parameters(obj, bound):
    try:
        params = list(inspect.signature(obj).parameters)
    except (TypeError, ValueError):
        return set()
    return set(params[1:] if bound else params)


def takes_arguments(obj, bound):
    """Whether a call of ``obj`` takes any argument (``self`` aside)."""
    try:
        params = list(inspect.signature(obj).parameters)
    except (TypeError, ValueError):       # ctypes records: fields by position or name
        return True
    return len(params) > (1 if bound else 0)


def returns_something(function):
    ret = inspect.signature(function).return_annotation
    return ret not in (None, "None")


def public(module_name):
    module = importlib.import_module(module_name)
    for name in module.__all__:
        obj = getattr(module, name)
        if ((inspect.isfunction(obj) or inspect.isclass(obj))
                and obj.__module__.startswith("krevlin")):   # not ctypes.c_int and its kind
            yield "%s.%s" % (module_name, name), obj


def methods(cls):
    """The public methods a class of the package defines itself (not those
    of tuple or ctypes.Structure)."""
    for klass in cls.__mro__:
        if not klass.__module__.startswith("krevlin"):
            continue
        for name, attr in vars(klass).items():
            if not name.startswith("_") and inspect.isfunction(attr):
                yield name, attr


def needed(obj, method=False):
    want = set()
    if takes_arguments(obj, bound=method):
        want.add("Parameters")
    if inspect.isclass(obj):
        want.add("Examples")
    else:
        if returns_something(obj):
            want.add("Returns")
        if not method:
            want.add("Examples")
    return want


def _modules():
    names = ["krevlin", "krevlin.types", "krevlin.cavity"]
    try:
        import dask.array  # noqa: F401
        names.append("krevlin.archive")
    except ImportError:
        pass
    return names


CASES = [case for module in _modules() for case in public(module)]


@pytest.mark.parametrize("name,obj", CASES, ids=[c[0] for c in CASES])
def test_public_names_have_their_numpydoc_sections(name, obj):
    missing = sorted(needed(obj) - sections(obj))
    assert not missing, "%s lacks %s" % (name, ", ".join(missing))
    undocumented = sorted(signature_parameters(obj, False) - documented_parameters(obj))
    assert not undocumented, "%s: Parameters omits %s" % (name, ", ".join(undocumented))
    if inspect.isclass(obj):
        lacking = ["%s.%s lacks %s" % (name, m, ", ".join(sorted(needed(f, True) - sections(f))))
                   for m, f in methods(obj) if needed(f, True) - sections(f)]
        lacking += ["%s.%s: Parameters omits %s" % (name, m, ", ".join(sorted(
                        signature_parameters(f, True) - documented_parameters(f))))
                    for m, f in methods(obj)
                    if signature_parameters(f, True) - documented_parameters(f)]
        assert not lacking, "; ".join(lacking)


def krevlin_fit_circle():
    import krevlin
    return krevlin.fit_circle


def test_the_check_sees_what_it_checks():
    """The section pattern reads numpydoc headings only, and every public
    class and function of the package is among the cases."""
    def documented(x):
        """One line.

        Parameters
        ----------
        x : int

        Returns
        -------
        int
        """
        return x

    assert sections(documented) == {"Parameters", "Returns"}
    assert documented_parameters(documented) == {"x"}
    assert documented_parameters(krevlin_fit_circle()) == {"x", "y", "method"}
    assert needed(documented) - sections(documented) == {"Examples"}
    names = {c[0] for c in CASES}
    assert {"krevlin.RFWaveform", "krevlin.fit_circle_hyper", "krevlin.KrevlinError",
            "krevlin.ORVIK_struc_RFWaveform"} <= names
