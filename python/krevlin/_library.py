# SPDX-License-Identifier: BSD-3-Clause
"""Finding and loading libKrevlin.so.

The shared object is looked for, in this order:

1. the file named by the environment variable ``KREVLIN_LIBRARY`` (a path to
   the library itself, or to the directory that holds it); when it is set,
   nothing else is tried, so that a script never runs silently against
   another build than the one it names;
2. next to this package: ``libKrevlin.so.1`` or ``libKrevlin.so`` in the
   package directory (a copy dropped there, or bundled at install time);
3. when the package sits in a checkout (``<checkout>/python/krevlin``), the
   checkout's build tree ``<checkout>/build/default/``, so that ``python/`` is
   usable straight from a build;
4. the system's search path of the dynamic loader (``LD_LIBRARY_PATH``, the
   ld.so cache, the default directories), as ``libKrevlin.so.1``;
5. the library directory of an installed Krevlin as its pkg-config file says
   (``pkg-config --variable=libdir krevlin``), so that a library installed by
   ``cmake --install`` under a prefix (``/usr/local``, or another one named in
   ``PKG_CONFIG_PATH``) loads before ``ldconfig`` has run, or without it;
6. ``ctypes.util.find_library("Krevlin")``.

When none loads, :class:`LibraryNotFoundError` lists every place tried and
why it failed.
"""

import ctypes
import ctypes.util
import os
import subprocess

ENV_VAR = "KREVLIN_LIBRARY"
SONAME = "libKrevlin.so.1"
_NAMES = (SONAME, "libKrevlin.so")


class LibraryNotFoundError(OSError):
    """libKrevlin.so could not be found or loaded (raised by ``import krevlin``).

    Parameters
    ----------
    tried : iterable of (str, str)
        ``(place, reason)`` for every attempt, kept as the attribute
        ``tried``; the message lists them and says how to name the library.

    Examples
    --------
    >>> from krevlin import LibraryNotFoundError
    >>> e = LibraryNotFoundError([("/opt/libKrevlin.so.1", "no such file")])
    >>> e.tried, str(e).splitlines()[1]
    ([('/opt/libKrevlin.so.1', 'no such file')], '  - /opt/libKrevlin.so.1: no such file')
    """

    def __init__(self, tried):
        self.tried = list(tried)
        lines = ["cannot load the Krevlin shared library (%s); tried:" % SONAME]
        lines += ["  - %s: %s" % (place, reason) for place, reason in self.tried]
        lines.append("set %s to the path of libKrevlin.so.1 (for instance "
                     "build/default/libKrevlin.so.1 after './run test'), install "
                     "the library where the dynamic loader finds it, or name the "
                     "folder of an installed krevlin.pc in PKG_CONFIG_PATH" % ENV_VAR)
        super().__init__("\n".join(lines))


def _try_file(path, tried):
    if not os.path.exists(path):
        tried.append((path, "no such file"))
        return None
    try:
        return ctypes.CDLL(path)
    except OSError as exc:
        tried.append((path, "cannot be loaded: %s" % exc))
        return None


def _candidates_in(directory):
    return [os.path.join(directory, name) for name in _NAMES]


def _pkg_config_libdir(tried):
    """The libdir of krevlin.pc, or None (with the reason in ``tried``)."""
    place = "pkg-config --variable=libdir krevlin"
    try:
        run = subprocess.run(["pkg-config", "--variable=libdir", "krevlin"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             universal_newlines=True, timeout=30)
    except (OSError, subprocess.SubprocessError) as exc:
        tried.append((place, "pkg-config cannot be run: %s" % exc))
        return None
    libdir = run.stdout.strip()
    if run.returncode != 0 or not libdir:
        where = os.environ.get("PKG_CONFIG_PATH")
        tried.append((place, "no krevlin.pc found%s" % (
            " (PKG_CONFIG_PATH=%s)" % where if where else
            " (PKG_CONFIG_PATH is not set)")))
        return None
    return libdir


def load():
    """Load the library; return ``(CDLL, description of where it came from)``."""
    tried = []
    env = os.environ.get(ENV_VAR)
    if env:
        paths = _candidates_in(env) if os.path.isdir(env) else [env]
        for path in paths:
            lib = _try_file(path, tried)
            if lib is not None:
                return lib, "%s (from %s)" % (path, ENV_VAR)
        tried = [("%s=%s: %s" % (ENV_VAR, env, place), reason) for place, reason in tried]
        raise LibraryNotFoundError(tried)

    here = os.path.dirname(os.path.abspath(__file__))
    for path in _candidates_in(here):
        lib = _try_file(path, tried)
        if lib is not None:
            return lib, path

    checkout = os.path.dirname(os.path.dirname(here))
    if os.path.isfile(os.path.join(checkout, "CMakeLists.txt")):
        for path in _candidates_in(os.path.join(checkout, "build", "default")):
            lib = _try_file(path, tried)
            if lib is not None:
                return lib, path

    try:
        return ctypes.CDLL(SONAME), "%s (system search path)" % SONAME
    except OSError as exc:
        tried.append(("%s on the system search path" % SONAME, str(exc)))

    libdir = _pkg_config_libdir(tried)
    if libdir is not None:
        path = os.path.join(libdir, SONAME)
        lib = _try_file(path, tried)
        if lib is not None:
            return lib, "%s (pkg-config)" % path

    found = ctypes.util.find_library("Krevlin")
    if found:
        try:
            return ctypes.CDLL(found), "%s (ctypes.util.find_library)" % found
        except OSError as exc:
            tried.append((found + " (ctypes.util.find_library)", str(exc)))
    else:
        tried.append(("ctypes.util.find_library('Krevlin')", "not found"))
    raise LibraryNotFoundError(tried)
