# SPDX-License-Identifier: BSD-3-Clause
"""Batches of pulses: arrays of shape (..., samples) worked along the last
axis, the pulses shared out over a pool of threads.

The library's calls release the GIL (ctypes does for every call into a
shared object), so pulses processed on several threads run in parallel. Each
pulse is computed exactly as a call on that pulse alone would compute it:
threads change the time taken, never a result.
"""

import ctypes
import os
import threading
from concurrent.futures import ThreadPoolExecutor
from typing import Callable, Optional

from . import _convert

__all__ = ["resolve_workers", "run", "copy"]


def copy(dst, src):
    """dst[...] = src for two C-contiguous arrays of one dtype and size, by
    ctypes' memmove, which releases the GIL while it copies (numpy's
    assignment holds it): the copies into and out of a record then overlap
    on the threads as the library's calls do."""
    if dst.nbytes:
        ctypes.memmove(dst.ctypes.data, src.ctypes.data, dst.nbytes)


def resolve_workers(workers: Optional[int]) -> int:
    """``workers`` checked (None: the number of processors the process may
    run on)."""
    if workers is None:
        try:
            return max(1, len(os.sched_getaffinity(0)))
        except (AttributeError, OSError):      # not every platform has affinity
            return max(1, os.cpu_count() or 1)
    return _convert.integer(workers, "workers", 1, 1024)


def run(count: int, work: Callable[[range], None], workers: Optional[int]) -> None:
    """Call ``work(pulses)`` on ranges of pulse indices covering 0 .. count-1
    once each, on up to ``workers`` threads; the first exception raised by a
    range is raised here once every range is done."""
    workers = min(resolve_workers(workers), max(count, 1))
    if workers == 1:
        work(range(count))
        return
    # A few ranges per thread balance pulses of unequal cost; each range
    # makes its own work state (a record) once.
    pieces = min(count, workers * 4)
    bounds = [count * k // pieces for k in range(pieces + 1)]
    with ThreadPoolExecutor(max_workers=workers) as pool:
        futures = [pool.submit(work, range(bounds[k], bounds[k + 1])) for k in range(pieces)]
        errors = [f.exception() for f in futures]
    for e in errors:
        if e is not None:
            raise e


_local = threading.local()


def thread_record(factory: Callable[[], object], key: str):
    """One work record per thread and kind (``factory()`` on first use)."""
    rec = getattr(_local, key, None)
    if rec is None:
        rec = factory()
        setattr(_local, key, rec)
    return rec
