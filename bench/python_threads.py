#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Speed-up of the Python package's thread pool over pulses.

Demodulates a block of pulses x samples with krevlin.demodulate (the record
road of every pulse: ORVIK_rfDemod and ORVIK_RFWaveformIQ2AP) and with
RFWaveform.pulse_figures on 1, 2, 4 and 8 threads, checks that every result
equals the one-thread result bit for bit, and prints pulses per second and
the speed-up against one thread.

    /usr/bin/python3 bench/python_threads.py [--build DIR] [--pulses P]
        [--samples N] [--threads 1,2,4,8] [--repetitions R]

Each time is the best of --repetitions runs. The machine's other load shows
in the figures: run it on otherwise idle cores (taskset -c to choose them).
"""

import argparse
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    ap.add_argument("--pulses", type=int, default=256)
    ap.add_argument("--samples", type=int, default=16384)
    ap.add_argument("--threads", default="1,2,4,8")
    ap.add_argument("--repetitions", type=int, default=3)
    args = ap.parse_args()
    os.environ.setdefault("KREVLIN_LIBRARY", os.path.join(args.build, "libKrevlin.so.1"))
    sys.path.insert(0, os.path.join(ROOT, "python"))
    import numpy as np
    import krevlin

    rng = np.random.default_rng(1)
    n = args.samples
    theta = 2 * np.pi * 3 / 14 * np.arange(n)
    raw = np.round(9000 * np.cos(theta + rng.uniform(-3, 3, (args.pulses, 1)))
                   + rng.normal(0, 30, (args.pulses, n))).astype(np.int16)
    wf = krevlin.RFWaveform(100.0)
    cases = [("demodulate", lambda w: krevlin.demodulate(raw, workers=w)),
             ("pulse_figures", lambda w: wf.pulse_figures(raw, workers=w))]
    threads = [int(t) for t in args.threads.split(",")]
    print("%d pulses x %d samples, %d processors available"
          % (args.pulses, n, len(os.sched_getaffinity(0))))
    print("%-14s %8s %12s %9s" % ("case", "threads", "pulses/s", "speed-up"))
    for name, call in cases:
        reference = call(1)
        base = None
        for w in threads:
            best = float("inf")
            for _ in range(args.repetitions):
                t0 = time.perf_counter()
                got = call(w)
                best = min(best, time.perf_counter() - t0)
            same = (all(np.array_equal(a, b) for a, b in zip(got, reference))
                    if isinstance(got, tuple) else np.array_equal(got, reference))
            if not same:
                raise SystemExit("%s on %d threads differs from one thread" % (name, w))
            rate = args.pulses / best
            base = base or rate
            print("%-14s %8d %12.0f %8.2fx" % (name, w, rate, rate / base))


if __name__ == "__main__":
    main()
