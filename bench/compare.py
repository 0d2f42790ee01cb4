#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Krevlin beside the alternatives, in one run: one table.

Runs the comparison cases of the benchmark program (bench/bench_compare.cpp:
Krevlin, the sqrt+atan floor, the plain FIR loop and, when the build found
it, LAPACK through LAPACKE), then, in the same run and on the same kind of
data, vectorised numpy implementations of the same computations, checks that
every numpy reference computes what Krevlin computes (through the shared
object, with ctypes), and prints the table: case, Krevlin's time, the
reference's time and the ratio Krevlin / reference (below 1: Krevlin is
faster), against the targets; then each path against the limits of the
machine it runs on (the sqrt+atan floor with the C library's atan and with
the library's own, the add-chain floor of a sum in specified order, the
memory bandwidth), all measured in the same run; then the cost against the
size of the work.

The numpy side runs in a child process whose C library allocator keeps large
blocks on the heap (MALLOC_MMAP_THRESHOLD_ and MALLOC_TRIM_THRESHOLD_ raised
to 2^30), so numpy's temporaries reuse memory already mapped instead of
faulting fresh pages in on every call: the ratios compare computation, not
the kernel's page faults. A benchmark case that is absent (a build without
LAPACKE, an older benchmark program) shows as n/a.

    /usr/bin/python3 bench/compare.py [--build DIR] [--cpu N] [--markdown]

Every time is the best of --repetitions runs of at least --min-time seconds.
"""

import argparse
import ctypes
import json
import math
import os
import platform
import resource
import subprocess
import sys
import timeit

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
N = 65536
PI = 3.141592653589793
STEP = 1.3463968515384828  # the double nearest 3*pi/7


# ---------------------------------------------------------------------------
# Data of the same kind as the benchmark program's.

def acquisition(n=N):
    rng = np.random.default_rng(1)
    t = np.arange(n)
    raw = np.round(20000.0 * np.cos(2.0 * np.pi * 3.0 / 14.0 * t + 0.7) + rng.normal(0.0, 30.0, n))
    return raw.astype(np.int16)


def calibration_points():
    rng = np.random.default_rng(7)
    ki, kq, g, phi = 0.9, 0.2, 1.05, 3.0 * PI / 180.0
    ma, mb = ki + g * math.sin(phi) * kq, -kq + g * math.sin(phi) * ki
    mc, md = g * math.cos(phi) * kq, g * math.cos(phi) * ki
    t = 2.0 * PI * np.arange(360) / 360.0
    inI, inQ = 0.5 * np.cos(t), 0.5 * np.sin(t)
    outI = ma * (inI + 0.01) + mb * (inQ - 0.02) + rng.normal(0, 1e-4, 360)
    outQ = mc * (inI + 0.01) + md * (inQ - 0.02) + rng.normal(0, 1e-4, 360)
    return inI, inQ, outI, outQ


def circle_points(outliers):
    rng = np.random.default_rng(11)
    t = 2.0 * PI * np.arange(360) / 360.0
    r = np.where((np.arange(360) % 12 == 5) & outliers, 4.5, 3.0)
    return 1.0 + r * np.cos(t) + rng.normal(0, 0.01, 360), 2.0 + r * np.sin(t) + rng.normal(0, 0.01, 360)


# ---------------------------------------------------------------------------
# The numpy references.

K = np.arange(14)
CS = np.cos(K * STEP)
SN = np.sin(K * STEP)


def np_to_short(d):
    """Truncation toward zero; outside (-32769, 32768): -32768."""
    ok = (d > -32769.0) & (d < 32768.0)
    return np.where(ok, np.trunc(d), -32768.0).astype(np.int16)


def np_demod(raw, idc=5):
    """Running sums by cumsum (sequential, as the definition), minus 14 back."""
    k = (idc + np.arange(raw.size)) % 14
    x2 = 2.0 * raw
    out = []
    for table in (CS, SN):
        acc = np.cumsum(x2 * table[k] / 14.0)
        d = acc.copy()
        d[14:] -= acc[:-14]
        out.append(np_to_short(d))
    return out


def np_iq2ap(I, Q, scale=1.0 / 20000.0, offset=12.0):
    i = I.astype(np.float64)
    q = Q.astype(np.float64)
    amp = np.sqrt(i * i + q * q) * scale
    pha = np.degrees(np.arctan2(q, i)) + offset
    pha = np.where(pha > 180.0, pha - 360.0, np.where(pha < -180.0, pha + 360.0, pha))
    return amp, pha


def np_window(I, Q, start, length, scale=1.0 / 20000.0, offset=12.0):
    mi = float(np.trunc(I[start:start + length].mean()))
    mq = float(np.trunc(Q[start:start + length].mean()))
    pha = math.degrees(math.atan2(mq, mi)) + offset
    return mi, mq, math.hypot(mi, mq) * scale, pha


def np_road(raw):
    I, Q = np_demod(raw)
    amp, pha = np_iq2ap(I, Q)
    return I, Q, amp, pha, np_window(I, Q, 0, raw.size)


FIR_C = (15.5 - np.arange(32)) / 2728.0 / 1e-3


def np_fir(x):
    return np.convolve(x, FIR_C, 'valid')


def np_calib(inI, inQ, outI, outQ):
    n = inI.size
    A = np.zeros((2 * n, 6))
    A[0::2, 0], A[0::2, 1], A[0::2, 4] = inI, inQ, 1.0
    A[1::2, 2], A[1::2, 3], A[1::2, 5] = inI, inQ, 1.0
    b = np.empty(2 * n)
    b[0::2], b[1::2] = outI, outQ
    a, bb, c, d, k, l = np.linalg.lstsq(A, b, rcond=None)[0]
    det = a * d - bb * c
    ki = (a - bb * c / d) / ((c / d) ** 2 + 1.0)
    kq = ki * c / d
    gc, gs = c / kq, (bb + kq) / ki
    return ki, kq, (d * k - bb * l) / det, (a * l - c * k) / det, math.degrees(math.atan2(gs, gc)), math.hypot(gc, gs)


def np_circle(x, y):
    A = np.column_stack((2.0 * x, 2.0 * y, np.ones_like(x)))
    X = np.linalg.lstsq(A, x * x + y * y, rcond=None)[0]
    return X[0], X[1], math.sqrt(X[0] * X[0] + X[2] + X[1] * X[1])


def np_circle_opt(x, y, xerr=3.0, yerr=3.0, aerr=1.1, max_iteration=5):
    keep = (np.abs(x - x.mean()) <= x.std() * xerr) & (np.abs(y - y.mean()) <= y.std() * yerr)
    result = None
    for _ in range(max_iteration):
        result = np_circle(x[keep], y[keep])
        far = keep & (np.hypot(x - result[0], y - result[1]) / result[2] > aerr)
        if not far.any():
            break
        keep &= ~far
    return result


def np_stats(kind):
    def rms(v):
        f = v.astype(np.float64)
        return np.sqrt(np.mean(f * f))
    return {'avg': np.mean, 'max': np.max, 'min': np.min, 'max_abs': lambda v: np.max(np.abs(v)),
            'std': np.std, 'rms': rms}[kind]


# ---------------------------------------------------------------------------
# Krevlin through ctypes, to check that each reference computes the same.

class RFWaveform(ctypes.Structure):
    _fields_ = [('chId', ctypes.c_uint32), ('valid', ctypes.c_uint16), ('pointNum', ctypes.c_int32),
                ('demodCoefIdCur', ctypes.c_int32), ('sampleFreq_MHz', ctypes.c_double),
                ('sampleDelay_ns', ctypes.c_double), ('avgStartTime_ns', ctypes.c_double),
                ('avgTime_ns', ctypes.c_double), ('wfRaw', ctypes.c_int16 * N),
                ('wfI', ctypes.c_int16 * N), ('wfQ', ctypes.c_int16 * N),
                ('wfAmp', ctypes.c_double * N), ('wfPha_deg', ctypes.c_double * N),
                ('ampScale', ctypes.c_double), ('phaOffset_deg', ctypes.c_double),
                ('avgDataI', ctypes.c_double), ('avgDataQ', ctypes.c_double),
                ('avgDataAmp', ctypes.c_double), ('avgDataPha_deg', ctypes.c_double)]


class Matrix(ctypes.Structure):
    _fields_ = [('rowNum', ctypes.c_int), ('colNum', ctypes.c_int), ('majorDim', ctypes.c_int),
                ('data', ctypes.POINTER(ctypes.c_double))]


def dptr(a):
    return a.ctypes.data_as(ctypes.POINTER(ctypes.c_double))


def check_references(lib):
    """Each numpy reference against Krevlin's result on the same input."""
    checks = []

    def record(name, ok, detail=''):
        checks.append((name, ok, detail))

    raw = acquisition()
    wf = RFWaveform()
    lib.ORVIK_initRFWaveform(ctypes.byref(wf), N)
    ctypes.memmove(wf.wfRaw, raw.ctypes.data, raw.nbytes)
    wf.demodCoefIdCur, wf.sampleFreq_MHz, wf.avgTime_ns = 5, 100.0, 10.0 * N
    wf.ampScale, wf.phaOffset_deg = 1.0 / 20000.0, 12.0
    lib.ORVIK_RFWaveformDemod(ctypes.byref(wf))
    lib.ORVIK_RFWaveformIQ2AP(ctypes.byref(wf))
    lib.ORVIK_RFWaveformAvg(ctypes.byref(wf))
    I, Q, amp, pha, window = np_road(raw)
    kI = np.frombuffer(wf.wfI, dtype=np.int16)
    kQ = np.frombuffer(wf.wfQ, dtype=np.int16)
    record('demod (numpy cumsum) = ORVIK_rfDemod, every sample exactly',
           np.array_equal(I, kI) and np.array_equal(Q, kQ))
    kA = np.frombuffer(wf.wfAmp, dtype=np.float64)
    kP = np.frombuffer(wf.wfPha_deg, dtype=np.float64)
    dp = np.abs(kP - pha)
    record('amplitude/phase (numpy sqrt, arctan2) ~ ORVIK_RFWaveformIQ2AP',
           np.array_equal(amp, kA) and dp.max() < 1e-9, 'phase within %.1e deg' % dp.max())
    record('window averages ~ ORVIK_RFWaveformAvg',
           window[0] == wf.avgDataI and window[1] == wf.avgDataQ
           and abs(window[2] - wf.avgDataAmp) < 1e-12 and abs(window[3] - wf.avgDataPha_deg) < 1e-9)

    x = np.random.default_rng(3).uniform(-1.0, 1.0, N)
    der = np.zeros(N)
    lib.Orvik_common_mea_derivative(dptr(x), dptr(der), ctypes.c_double(1e-3), N)
    y = np_fir(x)
    d = np.abs(der[15:N - 16] - y).max() / np.abs(y).max()
    record('numpy.convolve ~ Orvik_common_mea_derivative', d < 1e-13, 'relative %.1e' % d)

    for kind in ('avg', 'max', 'min', 'max_abs', 'std', 'rms'):
        fs = getattr(lib, 'MATHLIB_%s_short' % kind)
        fs.restype = ctypes.c_int16
        fd = getattr(lib, 'MATHLIB_%s_double' % kind)
        fd.restype = ctypes.c_double
        got_s = fs(raw.ctypes.data_as(ctypes.POINTER(ctypes.c_int16)), N)
        want_s = np_stats(kind)(raw)
        got_d = fd(dptr(x), N)
        want_d = float(np_stats(kind)(x))
        ok = int(np.trunc(want_s)) == got_s and abs(got_d - want_d) <= 1e-12 * max(1.0, abs(want_d))
        record('numpy %s ~ MATHLIB_%s_short and _double' % (kind, kind), ok)

    for n in (6, 32, 128):
        rng = np.random.default_rng(n)
        a = rng.uniform(-1, 1, (n, n))
        b = rng.uniform(-1, 1, n)
        work = np.asfortranarray(a.copy())
        m = Matrix(n, n, 0, dptr(work))
        xs = np.zeros(n)
        lib.MATH_linear_equations_solver(ctypes.byref(m), dptr(b), dptr(xs))
        want = np.linalg.solve(a, b)
        d = np.abs(xs - want).max() / np.abs(want).max()
        record('numpy.linalg.solve ~ MATH_linear_equations_solver, n = %d' % n, d < 1e-10, 'relative %.1e' % d)

    inI, inQ, outI, outQ = calibration_points()
    outs = [ctypes.c_double() for _ in range(6)]
    lib.ORVIK_func_calibIQModDistortion(dptr(inI), dptr(inQ), dptr(outI), dptr(outQ), 360,
                                        *[ctypes.byref(o) for o in outs])
    got = np.array([o.value for o in outs])
    want = np.array(np_calib(inI, inQ, outI, outQ))
    d = np.abs(got - want).max()
    record('numpy lstsq calibration ~ ORVIK_func_calibIQModDistortion', d < 1e-9, 'within %.1e' % d)

    for outliers, fn in ((False, 'circle'), (True, 'circleopt')):
        cx, cy = circle_points(outliers)
        res = (ctypes.c_double * 3)()
        if outliers:
            lib.Orvik_common_fit_circle_opt(dptr(cx), dptr(cy), 360, res, ctypes.c_double(3.0),
                                            ctypes.c_double(3.0), ctypes.c_double(1.1), 5)
            want = np_circle_opt(cx, cy)
        else:
            lib.Orvik_common_fit_circle(dptr(cx), dptr(cy), 360, res)
            want = np_circle(cx, cy)
        d = max(abs(res[i] - want[i]) for i in range(3))
        record('numpy lstsq %s ~ Orvik_common_fit_%s' % (fn, 'circle_opt' if outliers else 'circle'),
               d < 1e-9, 'within %.1e' % d)
    return checks


# ---------------------------------------------------------------------------
# Timing.

# The numpy side's allocator: blocks up to 1 GiB from the heap, which is not
# trimmed below 1 GiB of free space, so that temporaries are reused.
HEAP_ENV = {'MALLOC_MMAP_THRESHOLD_': str(1 << 30), 'MALLOC_TRIM_THRESHOLD_': str(1 << 30)}
FAULTS = {}


def best_time(fn, repetitions, min_time, key=None):
    """Seconds per call: the best of `repetitions` runs of at least min_time.
    With a key, the minor page faults per call of the timed runs go to FAULTS."""
    timer = timeit.Timer(fn)
    number = 1
    while timer.timeit(number) < min_time:
        number *= 2
    before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    best = min(timer.repeat(repetitions, number)) / number
    if key is not None:
        FAULTS[key] = (resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before) / (repetitions * number)
    return best


def numpy_times(repetitions, min_time):
    t = {}

    def timed(key, fn):
        t[key] = best_time(fn, repetitions, min_time, key)

    raw = acquisition()
    for n in (1024, 2048, 4096, 8192, 16384, 32768, 65536):
        r = raw[:n].copy()
        timed(('road', n), lambda: np_road(r))
    I, Q = np_demod(raw)
    timed(('demod', N), lambda: np_demod(raw))
    timed(('iq2ap', N), lambda: np_iq2ap(I, Q))
    timed(('avg', N), lambda: np_window(I, Q, 0, N))
    x = np.random.default_rng(3).uniform(-1.0, 1.0, N)
    for n in (1024, 2048, 4096, 8192, 16384, 32768, 65536):
        xs = x[:n].copy()
        timed(('fir32', n), lambda: np_fir(xs))
    for kind in ('avg', 'max', 'min', 'max_abs', 'std', 'rms'):
        f = np_stats(kind)
        timed(('stat_%s_short' % kind, N), lambda: f(raw))
        timed(('stat_%s_double' % kind, N), lambda: f(x))
    for n in (4, 6, 8, 16, 32, 64, 128):
        rng = np.random.default_rng(n)
        a = np.asfortranarray(rng.uniform(-1, 1, (n, n)))
        b = rng.uniform(-1, 1, n)
        timed(('solve', n), lambda: np.linalg.solve(a, b))
    inI, inQ, outI, outQ = calibration_points()
    A = np.zeros((720, 6))
    A[0::2, 0], A[0::2, 1], A[0::2, 4] = inI, inQ, 1.0
    A[1::2, 2], A[1::2, 3], A[1::2, 5] = inI, inQ, 1.0
    bb = np.empty(720)
    bb[0::2], bb[1::2] = outI, outQ
    timed(('lstsq', 720), lambda: np.linalg.lstsq(A, bb, rcond=None))
    timed(('calib', 360), lambda: np_calib(inI, inQ, outI, outQ))
    cx, cy = circle_points(False)
    timed(('circle', 360), lambda: np_circle(cx, cy))
    ox, oy = circle_points(True)
    timed(('circleopt', 360), lambda: np_circle_opt(ox, oy))
    return t


def numpy_times_in_child(repetitions, min_time, cpu):
    """numpy_times() in a child process with HEAP_ENV: its times and the minor
    page faults per call of each case."""
    cmd = [sys.executable, os.path.abspath(__file__), '--numpy-child',
           '--repetitions', str(repetitions), '--min-time', repr(min_time)]
    if cpu is not None:
        cmd += ['--cpu', str(cpu)]
    env = dict(os.environ, **HEAP_ENV)
    out = json.loads(subprocess.run(cmd, check=True, stdout=subprocess.PIPE, env=env, text=True).stdout)
    times = {(c, n): v for c, n, v in out['times']}
    faults = {(c, n): v for c, n, v in out['faults']}
    return times, faults


def numpy_child(repetitions, min_time):
    t = numpy_times(repetitions, min_time)
    json.dump({'times': [[c, n, v] for (c, n), v in t.items()],
               'faults': [[c, n, v] for (c, n), v in FAULTS.items()]}, sys.stdout)
    return 0


def bench_times(bench, repetitions, min_time, cpu, t=None):
    """Times of the cmp/ cases of one benchmark program (none if it is not
    there), added to t: (case, implementation, size) -> seconds per call."""
    t = {} if t is None else t
    if not os.path.exists(bench):
        print('note: %s not built, its cases show as n/a' % bench)
        return t
    cmd = [bench, '--benchmark_filter=^cmp/', '--benchmark_format=json',
           '--benchmark_min_time=%g' % min_time, '--benchmark_repetitions=%d' % repetitions]
    if cpu is not None:
        cmd = ['taskset', '-c', str(cpu)] + cmd
    out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    scale = {'ns': 1e-9, 'us': 1e-6, 'ms': 1e-3, 's': 1.0}
    for b in json.loads(out)['benchmarks']:
        if b.get('run_type') != 'iteration':
            continue
        parts = b['run_name'].split('/')
        if len(parts) != 4:
            continue
        _, case, impl, size = parts
        key = (case, impl, int(size))
        v = b['real_time'] * scale[b['time_unit']]
        t[key] = min(t.get(key, v), v)
    return t


# ---------------------------------------------------------------------------
# The table.

# (case, size, reference, the target for Krevlin / reference, or None)
ROWS = [
    ('road', N, 'floor', 0.5), ('road', N, 'numpy', 0.25),
    ('demod', N, 'numpy', 0.1),
    ('iq2ap', N, 'floor', None), ('iq2ap', N, 'numpy', 0.35),
    ('avg', N, 'numpy', None),
    ('fir32', N, 'plain', 1.0 / 3.0), ('fir32', N, 'numpy', 0.125),
    ('calib', 360, 'dgels', 0.3), ('calib', 360, 'numpy', None),
    ('circle', 360, 'dgels', 0.3), ('circle', 360, 'numpy', None),
    ('circleopt', 360, 'dgels', None), ('circleopt', 360, 'numpy', None),
    ('lstsq', 720, 'dgels', None), ('lstsq', 720, 'numpy', None),
    ('solve', 6, 'dgesv', 1.0), ('solve', 32, 'dgesv', 1.0), ('solve', 128, 'dgesv', 1.0),
    ('solve', 6, 'numpy', None), ('solve', 32, 'numpy', None), ('solve', 128, 'numpy', None),
] + [('stat_%s_%s' % (k, e), N, 'numpy', None)
     for e in ('short', 'double') for k in ('avg', 'max', 'min', 'max_abs', 'std', 'rms')]

REFERENCE_NAMES = {'floor': 'sqrt+atan floor', 'plain': 'plain loop', 'numpy': 'numpy',
                   'dgesv': 'LAPACKE dgesv', 'dgels': 'LAPACKE dgels'}

CASE_NAMES = {
    'road': 'waveform road (demod, IQ2AP, avg)', 'demod': 'ORVIK_rfDemod',
    'iq2ap': 'ORVIK_RFWaveformIQ2AP', 'avg': 'ORVIK_RFWaveformAvg',
    'fir32': '32-tap FIR (mea_derivative)', 'calib': 'calibration, 360 points',
    'circle': 'circle fit, 360 points', 'circleopt': 'circle fit with rejection, 360',
    'lstsq': 'least squares 720 x 6', 'solve': 'linear solver n x n',
}


def fmt_time(s):
    if s is None:
        return 'n/a'
    for unit, f in (('s', 1.0), ('ms', 1e-3), ('us', 1e-6)):
        if s >= f:
            return '%.3g %s' % (s / f, unit)
    return '%.3g ns' % (s / 1e-9)


def fmt_ratio(k, r):
    return 'n/a' if k is None or not r else '%.3g' % (k / r)


def lookup(kt, nt, case, impl, size):
    if impl == 'numpy':
        return nt.get((case, size))
    return kt.get((case, impl, size))

# ---------------------------------------------------------------------------
# The limits of the machine: what each path needs at least of the floor
# measurements (krevlin_bench's cmp/addchain, cmp/memread and cmp/memcopy,
# krevlin_bench's cmp/iq2ap/floor and krevlin_bench_variants'
# cmp/iq2ap/cr_floor, all at 65536 samples).
#
# case: (sqrt+atan samples, dependent additions, bytes read, bytes written);
# None where the limit does not bind the path.
LIMITS = {
    'road': (N, N, 10 * N, 20 * N),   # demod 2 -> 4, IQ2AP 4 -> 16, window 4 bytes a sample
    'demod': (None, N, 2 * N, 4 * N),  # one addition a sample (I and Q side by side)
    'iq2ap': (N, None, 4 * N, 16 * N),
    'avg': (None, None, 4 * N, 0),
    'fir32': (None, None, 8 * N, 8 * N),
}
for _k in ('avg', 'max', 'min', 'max_abs', 'std', 'rms'):
    LIMITS['stat_%s_short' % _k] = (None, None, 2 * N, 0)
    LIMITS['stat_%s_double' % _k] = (None, {'avg': N, 'std': 2 * N, 'rms': N}.get(_k), 8 * N, 0)
LIMITS['stat_std_double'] = (None, 2 * N, 16 * N, 0)  # the mean, then the squared deviations


def memory_floor(kt, read, written):
    """Seconds to read `read` bytes and write `written` from the level of the
    memory hierarchy that holds them: min(read, written) bytes at the copy
    rate, the rest at the read rate (reads) or the copy rate (writes), both
    measured with a footprint of at least read + written bytes (the smallest
    measured; the largest when none is as large). None without measurements."""
    sizes = sorted(n for c, i, n in kt if (c, i) == ('memread', 'floor') and ('memcopy', 'floor', n // 2) in kt)
    if not sizes:
        return None, None
    fit = [n for n in sizes if n >= read + written]
    size = fit[0] if fit else sizes[-1]
    read_rate = size / kt[('memread', 'floor', size)]
    copy_rate = (size // 2) / kt[('memcopy', 'floor', size // 2)]
    both = min(read, written)
    return both / copy_rate + (read - both) / read_rate + (written - both) / copy_rate, size


def fmt_bytes(n):
    for unit, f in (('MiB', 1 << 20), ('KiB', 1 << 10)):
        if n >= f:
            return '%g %s' % (n / f, unit)
    return '%d B' % n


def limits_table(kt, markdown):
    per_atan = kt.get(('iq2ap', 'floor', N))
    per_cr = kt.get(('iq2ap', 'cr_floor', N))
    per_add = kt.get(('addchain', 'floor', N))
    rows = []
    for case in ('road', 'demod', 'iq2ap', 'avg', 'fir32') + tuple(
            'stat_%s_%s' % (k, e) for e in ('short', 'double') for k in ('avg', 'max', 'min', 'max_abs', 'std', 'rms')):
        samples, adds, read, written = LIMITS[case]
        k = kt.get((case, 'krevlin', N))
        row = [CASE_NAMES.get(case, case), N, fmt_time(k)]
        for per in (per_atan, per_cr):
            if samples is None:
                row += ['-', '-']
            else:
                f = per * samples / N if per else None
                row += [fmt_time(f), fmt_ratio(k, f)]
        if adds is None:
            row += ['-', '-']
        else:
            f = per_add * adds / N if per_add else None
            row += [fmt_time(f), fmt_ratio(k, f)]
        f, size = memory_floor(kt, read, written)
        row += ['%s (%s r, %s w)' % (fmt_time(f), fmt_bytes(read), fmt_bytes(written)), fmt_ratio(k, f)]
        rows.append(tuple(row))
    return table(rows, ('case', 'size', 'Krevlin', 'sqrt+atan (C library)', 'ratio', 'sqrt+cr_atan (Krevlin)',
                        'ratio', 'add chain', 'ratio', 'memory', 'ratio'), markdown)


def limits_measured(kt, markdown):
    rows = []
    for name, key in (('sqrt+atan, C library, per sample', ('iq2ap', 'floor', N)),
                      ('sqrt+cr_atan, Krevlin, per sample', ('iq2ap', 'cr_floor', N)),
                      ('dependent double addition', ('addchain', 'floor', N))):
        v = kt.get(key)
        rows.append((name, 'n/a' if v is None else '%.3g ns' % (v / N / 1e-9)))
    for c, i, n in sorted(k for k in kt if k[:2] in (('memread', 'floor'), ('memcopy', 'floor'))):
        what = 'streaming read of %s' % fmt_bytes(n) if c == 'memread' else 'copy of %s' % fmt_bytes(n)
        rows.append((what, '%.3g GB/s' % (n / kt[(c, i, n)] / 1e9)))
    if not any(k[:2] == ('memread', 'floor') for k in kt):
        rows.append(('streaming read, copy', 'n/a'))
    return table(rows, ('limit', 'measured'), markdown)


def table(rows, header, markdown):
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    lines = []
    if markdown:
        lines.append('| ' + ' | '.join(header) + ' |')
        lines.append('|' + '|'.join('---' for _ in header) + '|')
        for r in rows:
            lines.append('| ' + ' | '.join(str(c) for c in r) + ' |')
    else:
        lines.append('  '.join(h.ljust(w) for h, w in zip(header, widths)))
        lines.append('  '.join('-' * w for w in widths))
        for r in rows:
            lines.append('  '.join(str(c).ljust(w) for c, w in zip(r, widths)))
    return '\n'.join(lines)


def machine():
    """The processor's model name (with its family and model, and the widest
    vector extension it has) and the number of processors."""
    model, cores = platform.processor() or '?', os.cpu_count()
    info = {}
    try:
        for line in subprocess.run(['lscpu'], stdout=subprocess.PIPE, text=True).stdout.splitlines():
            key, _, value = line.partition(':')
            info[key.strip()] = value.strip()
    except OSError:
        pass
    model = info.get('Model name', model)
    if 'CPU family' in info:
        model += ' (family %s, model %s)' % (info['CPU family'], info.get('Model', '?'))
    flags = info.get('Flags', '').split()
    if flags:
        model += ', ' + ('AVX-512' if 'avx512f' in flags else 'AVX2' if 'avx2' in flags else 'no AVX2')
    return model, cores


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--build', default=os.path.join(ROOT, 'build', 'default'),
                    help='build folder of the default preset (default: build/default)')
    ap.add_argument('--cpu', type=int, default=None, help='pin both sides to this CPU')
    ap.add_argument('--repetitions', type=int, default=5)
    ap.add_argument('--min-time', type=float, default=0.1, help='seconds per timing run')
    ap.add_argument('--markdown', action='store_true', help='print the tables as Markdown')
    ap.add_argument('--no-build', action='store_true', help='do not build the benchmark programs')
    ap.add_argument('--numpy-child', action='store_true', help=argparse.SUPPRESS)
    args = ap.parse_args()

    if args.numpy_child:
        if args.cpu is not None:
            os.sched_setaffinity(0, {args.cpu})
        return numpy_child(args.repetitions, args.min_time)

    if not args.no_build:
        if not os.path.exists(os.path.join(args.build, 'CMakeCache.txt')):
            subprocess.run(['cmake', '--preset', 'default'], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(['cmake', '--build', args.build, '--target', 'krevlin_bench', 'Krevlin'],
                       check=True, stdout=subprocess.DEVNULL)
        # The variants' program holds the floor with the library's own atan;
        # without it that column shows n/a.
        subprocess.run(['cmake', '--build', args.build, '--target', 'krevlin_bench_variants'],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bench = os.path.join(args.build, 'bench', 'krevlin_bench')
    variants = os.path.join(args.build, 'bench', 'krevlin_bench_variants')
    lib = ctypes.CDLL(os.path.join(args.build, 'libKrevlin.so'))
    if args.cpu is not None:
        os.sched_setaffinity(0, {args.cpu})

    model, cores = machine()
    print('machine: %s, %d cores; Python %s, numpy %s' % (model, cores, platform.python_version(), np.__version__))
    checks = check_references(lib)
    for name, ok, detail in checks:
        print('check: %-64s %s%s' % (name, 'ok' if ok else 'DIFFERS', ('  (' + detail + ')') if detail else ''))

    kt = bench_times(bench, args.repetitions, args.min_time, args.cpu)
    bench_times(variants, args.repetitions, args.min_time, args.cpu, kt)
    nt, faults = numpy_times_in_child(args.repetitions, args.min_time, args.cpu)
    print('numpy: run with %s (temporaries from the heap, reused: no page faults of fresh '
          'memory in its times); minor page faults per call: at most %.3g'
          % (' '.join('%s=%s' % kv for kv in sorted(HEAP_ENV.items())), max(faults.values(), default=0.0)))

    rows = []
    missed = 0
    for case, size, ref, target in ROWS:
        k = lookup(kt, nt, case, 'krevlin', size)
        r = lookup(kt, nt, case, ref, size)
        verdict = ''
        if target is not None:
            if k is None or r is None:
                verdict = '<= %.3g: n/a' % target
            else:
                verdict = ('<= %.3g: ' % target) + ('met' if k / r <= target else 'MISSED')
                missed += k / r > target
        rows.append((CASE_NAMES.get(case, case), size, fmt_time(k), REFERENCE_NAMES[ref], fmt_time(r),
                     fmt_ratio(k, r), verdict))
    print()
    print(table(rows, ('case', 'size', 'Krevlin', 'reference', 'ref. time', 'Krevlin/ref', 'target'),
                args.markdown))

    print('\nagainst the limits of this machine (ratio: Krevlin / limit; about 1 is at the limit, '
          'within the noise of a shared machine)')
    print(limits_table(kt, args.markdown))
    print('\nthe limits measured')
    print(limits_measured(kt, args.markdown))

    def scaling(case, refs, sizes, unit):
        out = []
        for n in sizes:
            k = lookup(kt, nt, case, 'krevlin', n)
            row = [n, fmt_time(k), 'n/a' if k is None else '%.3g' % (k / n / unit)]
            for ref in refs:
                r = lookup(kt, nt, case, ref, n)
                row += [fmt_time(r), fmt_ratio(k, r)]
            out.append(tuple(row))
        header = ['N', 'Krevlin', 'Krevlin per ' + ('sample (ns)' if unit == 1e-9 else 'n^3 (ns)')]
        for ref in refs:
            header += [REFERENCE_NAMES[ref], 'ratio']
        return table(out, tuple(header), args.markdown)

    sizes = (1024, 2048, 4096, 8192, 16384, 32768, 65536)
    print('\nwaveform road against N')
    print(scaling('road', ('floor', 'numpy'), sizes, 1e-9))
    print('\n32-tap FIR against N')
    print(scaling('fir32', ('plain', 'numpy'), sizes, 1e-9))
    print('\nlinear solver against n')
    out = []
    for n in (4, 6, 8, 16, 32, 64, 128):
        k = lookup(kt, nt, 'solve', 'krevlin', n)
        row = [n, fmt_time(k), 'n/a' if k is None else '%.3g' % (k / n ** 3 / 1e-9)]
        for ref in ('dgesv', 'numpy'):
            r = lookup(kt, nt, 'solve', ref, n)
            row += [fmt_time(r), fmt_ratio(k, r)]
        out.append(tuple(row))
    print(table(out, ('n', 'Krevlin', 'Krevlin per n^3 (ns)', 'LAPACKE dgesv', 'ratio', 'numpy', 'ratio'),
                args.markdown))
    bad = sum(1 for _, ok, _ in checks if not ok)
    print('\n%d target(s) missed, %d reference check(s) differ' % (missed, bad))
    return 0


if __name__ == '__main__':
    sys.exit(main())
