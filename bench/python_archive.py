#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Pulses per second of krevlin.archive.process on a LocalCluster of 1, 2,
4 and 8 worker processes, with each worker's peak resident memory.

Writes an HDF5 archive of --pulses x --samples int16 pulses into a
temporary directory, then for each worker count starts a LocalCluster of
that many single-threaded processes on loopback, computes the per-pulse
table (timed from submission to the last row, the cluster already up),
checks it equals the 1-worker table byte for byte, and reads each worker's
peak resident set (getrusage). The last line gives the local threaded
scheduler for comparison.

    /usr/bin/python3 bench/python_archive.py [--build DIR] [--pulses P]
        [--samples N] [--workers 1,2,4,8] [--chunk C]
"""

import argparse
import os
import resource
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def peak_rss_mib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    ap.add_argument("--pulses", type=int, default=4096)
    ap.add_argument("--samples", type=int, default=16384)
    ap.add_argument("--workers", default="1,2,4,8")
    ap.add_argument("--chunk", type=int, default=64)
    args = ap.parse_args()
    os.environ.setdefault("KREVLIN_LIBRARY", os.path.join(args.build, "libKrevlin.so.1"))
    python_dir = os.path.join(ROOT, "python")
    sys.path.insert(0, python_dir)
    os.environ["PYTHONPATH"] = python_dir + os.pathsep + os.environ.get("PYTHONPATH", "")
    import numpy as np
    import h5py
    import distributed
    import krevlin
    from krevlin import archive

    rng = np.random.default_rng(2)
    n = args.samples
    settings = krevlin.Settings(100.0, avg_start_ns=10000.0, avg_time_ns=100000.0)
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "archive.h5")
        with h5py.File(path, "w") as f:
            ds = f.create_dataset("pulses", (args.pulses, n), np.int16, chunks=(args.chunk, n))
            theta = 2 * np.pi * 3 / 14 * np.arange(n)
            for lo in range(0, args.pulses, 256):
                hi = min(args.pulses, lo + 256)
                ds[lo:hi] = np.round(9000 * np.cos(theta + rng.uniform(-3, 3, (hi - lo, 1)))
                                     + rng.normal(0, 30, (hi - lo, n))).astype(np.int16)
        mib = args.pulses * n * 2 / 2 ** 20
        print("%d pulses x %d samples (%.0f MiB of int16), blocks of %d pulses, %d processors"
              % (args.pulses, n, mib, args.chunk, len(os.sched_getaffinity(0))))
        print("%-22s %12s %9s %22s" % ("scheduler", "pulses/s", "speed-up",
                                       "peak RSS/worker (MiB)"))
        reference, base = None, None
        for w in [int(v) for v in args.workers.split(",")]:
            with distributed.LocalCluster(n_workers=w, threads_per_worker=1, processes=True,
                                          host="127.0.0.1", dashboard_address=None,
                                          silence_logs=50) as cluster, \
                    distributed.Client(cluster) as client:
                client.run(lambda: __import__("krevlin"))      # workers warmed up
                t0 = time.perf_counter()
                table = archive.process(path + ":/pulses", settings, client=client,
                                        chunk_pulses=args.chunk)
                dt = time.perf_counter() - t0
                rss = sorted(client.run(peak_rss_mib).values())
            if reference is None:
                reference = table
            elif table.tobytes() != reference.tobytes():
                raise SystemExit("the table of %d workers differs from 1 worker's" % w)
            rate = args.pulses / dt
            base = base or rate
            print("%-22s %12.0f %8.2fx %22s" % ("LocalCluster %d proc" % w, rate, rate / base,
                                                "%.0f .. %.0f" % (rss[0], rss[-1])))
        t0 = time.perf_counter()
        table = archive.process(path + ":/pulses", settings, chunk_pulses=args.chunk)
        dt = time.perf_counter() - t0
        if table.tobytes() != reference.tobytes():
            raise SystemExit("the threaded scheduler's table differs")
        print("%-22s %12.0f %9s %22s" % ("threads (local)", args.pulses / dt, "",
                                         "%.0f (this process)" % peak_rss_mib()))


if __name__ == "__main__":
    main()
