# SPDX-License-Identifier: BSD-3-Clause
"""The Krevlin support module against EPICS base and a running IOC.

Builds epics/ with base's build system (the library, krevlinSupport, the
example IOC krevlinDemo), checks the library that build makes as the CMake
build's is checked (its exported symbols, its krevlin_version.h, the Python
tests run on it), then starts the example IOC on the loopback interface and
drives it over Channel Access with base's own caput and caget: every output
of a synthesised 3/14 acquisition, of the full-precision routine, of the
IQ modulator calibration and of the fits is compared bit for bit with the
library called directly (the Python package over the CMake build's library).
Then 100 acquisitions in a row with the IOC's resident memory and a monitor
that must see no disconnection, the refusals of mismatched fields at iocInit,
and the two ways a site builds an IOC with the module.

    /usr/bin/python3 tests/epics/ioc_test.py REPOSITORY BUILD_DIR WORK_DIR LIBRARY VERSION

BUILD_DIR is the CMake build (its install is one of the site builds), LIBRARY
its libKrevlin.so.1 (the reference) and VERSION the project's version.

EPICS base is found through EPICS_BASE (environment) or
epics/configure/RELEASE.local; without it the test exits with status 77
(skipped) and says how to provide base. Any failure exits with status 1.
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time

import numpy as np

SKIP = 77
PREFIX = "KREVLIN:DEMO:"

repo, build_dir, work, cmake_lib = (os.path.abspath(a) for a in sys.argv[1:5])
version = sys.argv[5]
epics_dir = os.path.join(repo, "epics")
failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, flush=True)


local_release = os.path.join(epics_dir, "configure", "RELEASE.local")


def release_base():
    if os.path.exists(local_release):
        for line in open(local_release):
            m = re.match(r"\s*EPICS_BASE\s*=\s*(\S+)", line)
            if m:
                return m.group(1)
    return ""


base = os.environ.get("EPICS_BASE", "") or release_base()
if not base:
    print("skipped: EPICS base not found. Build EPICS base 7.0 (CA and the IOC core suffice) "
          "outside the repository and set EPICS_BASE=/path/to/base, or write "
          "'EPICS_BASE = /path/to/base' into epics/configure/RELEASE.local (kept out of git).")
    sys.exit(SKIP)
if not os.path.exists(os.path.join(base, "configure", "CONFIG_BASE")):
    print(f"FAIL: EPICS_BASE={base} is not a built EPICS base")
    sys.exit(1)
# Base's build reads EPICS_BASE from a RELEASE file only: one from the
# environment goes into epics/configure/RELEASE.local (which git ignores).
if not release_base():
    with open(local_release, "a") as f:
        f.write(f"EPICS_BASE = {base}\n")
    print(f"wrote EPICS_BASE = {base} into {local_release}")
elif os.path.realpath(release_base()) != os.path.realpath(base):
    print(f"FAIL: EPICS_BASE={base} in the environment, {release_base()} in {local_release}")
    sys.exit(1)

host_arch = os.environ.get("EPICS_HOST_ARCH") or subprocess.run(
    ["perl", os.path.join(base, "lib", "perl", "EpicsHostArch.pl")],
    capture_output=True, text=True, check=True).stdout.strip()
bin_dir = os.path.join(base, "bin", host_arch)
env = dict(os.environ, EPICS_HOST_ARCH=host_arch, EPICS_BASE=base)
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)


def run(cmd, **kw):
    kw.setdefault("env", env)
    r = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} failed ({r.returncode}):\n{r.stdout[-3000:]}\n"
                           f"{r.stderr[-3000:]}")
    return r


# ---------------------------------------------------------------------------
# The module, built by base's build system.
t0 = time.monotonic()
run(["make", "-C", epics_dir, f"-j{os.environ.get('KREVLIN_EPICS_JOBS', '6')}"])
print(f"module build: {time.monotonic() - t0:.1f} s", flush=True)
lib = os.path.join(epics_dir, "lib", host_arch, "libKrevlin.so.1")
ioc = os.path.join(epics_dir, "bin", host_arch, "krevlinDemo")

# The library it makes: the same acceptance checks as the CMake build's.
r = subprocess.run(["cmake", f"-DLIB={lib}",
                    f"-DEXPECTED={repo}/tests/abi/exported_functions.txt",
                    f"-DHEADERS={repo}/src", "-DREQUIRE_ALL=ON",
                    "-P", f"{repo}/tests/abi/check_exports.cmake"],
                   capture_output=True, text=True)
if r.returncode != 0:
    fail("the library of base's build exports other symbols than the list:\n" + r.stdout + r.stderr)
abidiff = shutil.which("abidiff")
if abidiff:
    r = subprocess.run(["cmake", "-DMODE=check", f"-DLIB={lib}",
                        f"-DBASELINE={repo}/tests/abi/libKrevlin.abi", f"-DABIDIFF={abidiff}",
                        "-P", f"{repo}/tests/abi/abi_baseline.cmake"],
                       capture_output=True, text=True)
    if r.returncode != 0:
        fail("the library of base's build differs from the ABI baseline:\n" + r.stdout + r.stderr)
else:
    print("abidiff not found (Debian abigail-tools): the ABI baseline is not compared")
soname = subprocess.run(["readelf", "-d", lib], capture_output=True, text=True).stdout
if "[libKrevlin.so.1]" not in soname:
    fail("the library of base's build has no SONAME libKrevlin.so.1")
made_h = open(os.path.join(epics_dir, "include", "krevlin_version.h")).read()
cmake_h = open(os.path.join(build_dir, "include", "krevlin_version.h")).read()
if made_h != cmake_h:
    fail("epics/include/krevlin_version.h differs from the CMake build's")
t0 = time.monotonic()
r = subprocess.run(["/usr/bin/python3", "-m", "pytest", "-q", "-p", "no:cacheprovider",
                    os.path.join(repo, "python", "tests")],
                   env=dict(env, KREVLIN_LIBRARY=lib, PYTHONPATH=os.path.join(repo, "python"),
                            PYTHONDONTWRITEBYTECODE="1", MPLBACKEND="Agg",
                            KREVLIN_INCLUDE_DIR=os.path.join(repo, "src"),
                            KREVLIN_ABI_LIST=os.path.join(repo, "tests/abi/exported_functions.txt")),
                   capture_output=True, text=True)
if r.returncode != 0:
    fail("the Python tests fail on the library of base's build:\n" + r.stdout[-4000:])
else:
    print(f"Python tests on base's library: {r.stdout.strip().splitlines()[-1]} "
          f"({time.monotonic() - t0:.0f} s)", flush=True)

# The reference: the library called directly, the CMake build's.
os.environ["KREVLIN_LIBRARY"] = cmake_lib
sys.path.insert(0, os.path.join(repo, "python"))
from krevlin import capi, types  # noqa: E402

# ---------------------------------------------------------------------------
# Channel Access on the loopback interface only, on free ports.


def free_port():
    while True:
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as t:
            t.bind(("127.0.0.1", 0))
            port = t.getsockname()[1]
        try:
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
                u.bind(("127.0.0.1", port))
            return port
        except OSError:
            continue


server_port, repeater_port = free_port(), free_port()
ca_env = dict(env,
              EPICS_CAS_INTF_ADDR_LIST="127.0.0.1", EPICS_CA_ADDR_LIST="127.0.0.1",
              EPICS_CA_AUTO_ADDR_LIST="NO", EPICS_CAS_AUTO_BEACON_ADDR_LIST="NO",
              EPICS_CAS_BEACON_ADDR_LIST="127.0.0.1",
              EPICS_CA_SERVER_PORT=str(server_port), EPICS_CAS_SERVER_PORT=str(server_port),
              EPICS_CA_REPEATER_PORT=str(repeater_port),
              EPICS_CAS_BEACON_PORT=str(repeater_port),
              EPICS_CA_MAX_ARRAY_BYTES="4000000")
started = []   # processes this test started, stopped by their pid at the end


def start(cmd, log, **kw):
    p = subprocess.Popen(cmd, env=ca_env, stdin=subprocess.PIPE, stdout=log,
                         stderr=subprocess.STDOUT, **kw)
    started.append(p)
    return p


def stop(p):
    if p.poll() is None:
        os.kill(p.pid, signal.SIGTERM)
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            os.kill(p.pid, signal.SIGKILL)
            p.wait()


# Our own repeater, so that no client spawns one that would outlive the test.
repeater = start([os.path.join(bin_dir, "caRepeater")],
                 open(os.path.join(work, "caRepeater.log"), "w"))


def ca(tool, *args, timeout=60):
    r = subprocess.run([os.path.join(bin_dir, tool)] + list(args), env=ca_env,
                       capture_output=True, text=True, timeout=timeout)
    if r.returncode != 0:
        raise RuntimeError(f"{tool} {' '.join(args[:3])} ...: {r.stdout}{r.stderr}")
    return r.stdout


def caget(name):
    """One value, read with 17 significant digits (exactly the double)."""
    out = ca("caget", "-t", "-g17", PREFIX + name).split()
    return float(out[0])


def caget_array(name, dtype):
    """The elements in use of a waveform (its NORD), 17 significant digits."""
    nord = int(caget(name + ".NORD"))
    out = ca("caget", "-t", "-g17", "-#", str(nord), PREFIX + name).split()
    n = int(out[0])
    if n != nord:
        fail(f"caget of {name} gave {n} elements, not its NORD {nord}")
    return np.array([float(v) for v in out[1:1 + n]]).astype(dtype)


def caget_text(field):
    return ca("caget", "-t", PREFIX + field).strip()


def caput(name, value):
    ca("caput", "-c", "-w", "30", PREFIX + name, repr(value))


def caput_array(name, values):
    vals = [repr(int(v)) if np.issubdtype(np.asarray(values).dtype, np.integer) else repr(float(v))
            for v in values]
    ca("caput", "-c", "-w", "60", "-a", PREFIX + name, str(len(vals)), *vals)


def bits(a):
    return np.ascontiguousarray(a, dtype=np.float64).view(np.uint64)


def same(what, got, want):
    if np.asarray(want).dtype == np.int16:
        ok = np.array_equal(np.asarray(got, dtype=np.int64), np.asarray(want, dtype=np.int64))
    else:
        ok = np.array_equal(bits(np.atleast_1d(got)), bits(np.atleast_1d(want)))
    if not ok:
        g, w = np.atleast_1d(got), np.atleast_1d(want)
        where = "" if g.size != w.size else f", first difference at {np.flatnonzero(g != w)[:1]}"
        fail(f"{what}: IOC {g[:4]} ({g.size}) library {w[:4]} ({w.size}){where}")
    return ok


def vmrss_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise RuntimeError("no VmRSS")


ERROR_LINE = re.compile(r"error|fail|warn|refused|illegal|not found|unknown|invalid|"
                        r"can't|cannot|disconnect|abort|assert|segmentation|bad ", re.I)


def ioc_errors(log_path, expected=()):
    """The lines of the IOC's output that report a problem, but the expected ones."""
    bad = []
    for line in open(log_path, errors="replace"):
        if ERROR_LINE.search(line) and not any(e in line for e in expected):
            bad.append(line.rstrip())
    return bad


def wait_for(name, proc, log_path):
    for _ in range(100):
        if proc.poll() is not None:
            raise RuntimeError(f"the IOC ended ({proc.returncode}):\n" + open(log_path).read())
        r = subprocess.run([os.path.join(bin_dir, "caget"), "-w", "0.2", "-t", PREFIX + name],
                           env=ca_env, capture_output=True, text=True)
        if r.returncode == 0:
            return
        time.sleep(0.1)
    raise RuntimeError(f"the IOC does not serve {PREFIX}{name}")


# ---------------------------------------------------------------------------
# The references: the library on fresh records, the inputs as the IOC has them.


def reference_rf(raw, s):
    wf = types.ORVIK_struc_RFWaveform()
    capi.ORVIK_initRFWaveform(wf, 0)
    wf.wfRaw[:len(raw)] = raw
    wf.pointNum = len(raw)
    wf.sampleFreq_MHz, wf.sampleDelay_ns = s["FS_MHZ"], s["DELAY_NS"]
    wf.avgStartTime_ns, wf.avgTime_ns = s["AVG_START_NS"], s["AVG_TIME_NS"]
    wf.ampScale, wf.phaOffset_deg = s["AMP_SCALE"], s["PHA_OFFSET_DEG"]
    wf.demodCoefIdCur = int(s["DEMOD_IDX"])
    st = [capi.ORVIK_RFWaveformDemod(wf), capi.ORVIK_RFWaveformIQ2AP(wf), capi.ORVIK_RFWaveformAvg(wf)]
    assert st == [0, 0, 0], st
    n = len(raw)
    full = [np.zeros(1) for _ in range(4)]
    assert capi.KREV_RFWaveformAvgFull(wf, *full) == 0
    first, length = int(s["FIT_START"]), int(s["FIT_LENGTH"])
    if length == 0:   # the averaging window
        start, count = np.zeros(1, np.int32), np.zeros(1, np.int32)
        assert capi.KREV_RFWaveformWindow(wf, n, start, count) == 0
        first, length = int(start[0]), int(count[0])
    fit = [np.zeros(1) for _ in range(4)]
    seg = np.ascontiguousarray(raw[first:first + length], dtype=np.int16)
    assert capi.KREV_fitSine_short(seg, length, 3, 14, int(s["DEMOD_IDX"]) % 14 + first, *fit) == 0
    return {"I": wf.wfI[:n].copy(), "Q": wf.wfQ[:n].copy(), "AMP": wf.wfAmp[:n].copy(),
            "PHA": wf.wfPha_deg[:n].copy(), "AVG_I": wf.avgDataI, "AVG_Q": wf.avgDataQ,
            "AVG_AMP": wf.avgDataAmp, "AVG_PHA": wf.avgDataPha_deg,
            "FULL_AVG_I": full[0][0], "FULL_AVG_Q": full[1][0], "FULL_AVG_AMP": full[2][0],
            "FULL_AVG_PHA": full[3][0], "FIT_I": fit[0][0], "FIT_Q": fit[1][0],
            "FIT_OFFSET": fit[2][0], "FIT_RMS": fit[3][0]}


def acquisition(n, amp, pha, seed, idx):
    """A 3/14 carrier of amplitude amp and phase pha with noise, 16-bit counts."""
    rng = np.random.default_rng(seed)
    k = np.arange(n) + idx
    x = amp * np.cos(3 * np.pi / 7 * k + pha) + 40.0 + rng.normal(0, 25, n)
    return np.clip(np.round(x), -32768, 32767).astype(np.int16)


RF_OUT = ["I", "Q", "AMP", "PHA"]
RF_AVG = ["AVG_I", "AVG_Q", "AVG_AMP", "AVG_PHA", "FULL_AVG_I", "FULL_AVG_Q", "FULL_AVG_AMP",
          "FULL_AVG_PHA", "FIT_I", "FIT_Q", "FIT_OFFSET", "FIT_RMS"]
SETTINGS = ["FS_MHZ", "DELAY_NS", "AVG_START_NS", "AVG_TIME_NS", "AMP_SCALE", "PHA_OFFSET_DEG",
            "DEMOD_IDX", "FIT_START", "FIT_LENGTH"]


def check_rf(what, raw, outputs=True):
    s = {k: caget(k) for k in SETTINGS}
    want = reference_rf(raw, s)
    ok = True
    if outputs:
        for k in RF_OUT:
            ok &= same(f"{what}: {k}", caget_array(k, want[k].dtype), want[k])
    for k in RF_AVG:
        ok &= same(f"{what}: {k}", caget(k), want[k])
    return want, ok


# ---------------------------------------------------------------------------
# The example IOC.
boot = os.path.join(epics_dir, "iocBoot", "iocKrevlinDemo")
ioc_log = os.path.join(work, "ioc.log")
t_ioc = time.monotonic()
proc = start([ioc, "st.cmd"], open(ioc_log, "w"), cwd=boot)
try:
    wait_for("RAW", proc, ioc_log)

    # One acquisition of every sample the record holds, settings off the grid.
    settings = {"FS_MHZ": 117.64705882352941, "DELAY_NS": 13.5, "AVG_START_NS": 20000.25,
                "AVG_TIME_NS": 150000.0, "AMP_SCALE": 0.012345678901234567,
                "PHA_OFFSET_DEG": 33.3, "DEMOD_IDX": 5, "FIT_START": 2500, "FIT_LENGTH": 17500}
    for k, v in settings.items():
        caput(k, v)
    raw = acquisition(65536, 12000.0, 0.7, 1, 5)
    caput_array("RAW", raw)
    want, ok = check_rf("65536-sample acquisition", raw)
    averages = {k: (caget(k), want[k]) for k in ["AVG_I", "AVG_Q", "AVG_AMP", "AVG_PHA"]}
    print("caget -g17 of the four averages beside the library's:")
    for k, (got, lib_value) in averages.items():
        print(f"  {PREFIX}{k:<8} {ca('caget', '-t', '-g17', PREFIX + k).strip():>24}   "
              f"library {lib_value!r}")
    if caget_text("DEMOD.SEVR") != "NO_ALARM" or caget_text("DEMOD_FULL.SEVR") != "NO_ALARM":
        fail("an RF routine is in alarm after a good acquisition")

    # A shorter acquisition after it, its window running past its end: the
    # IOC's record answers as a fresh one (no samples left from the longer one).
    caput("AVG_START_NS", 30000.0)
    caput("FIT_START", 0)
    caput("FIT_LENGTH", 0)
    short = acquisition(5000, 9000.0, -2.1, 2, 5)
    caput_array("RAW", short)
    check_rf("5000 samples after 65536, window past the end", short)

    # A refused window (start before sample 0): INVALID alarm, status -1,
    # outputs left as they were.
    before = caget("AVG_AMP")
    caput("AVG_START_NS", -100.0)
    caput_array("RAW", short)
    if caget_text("DEMOD.SEVR") != "INVALID" or caget("DEMOD") != -1.0:
        fail(f"a window before sample 0 is not refused: {caget_text('DEMOD.SEVR')}")
    if caget("AVG_AMP") != before:
        fail("a refused acquisition changed AVG_AMP")
    caput("AVG_START_NS", 20000.25)

    # The IQ modulator calibration: two rounds, the second from the first's
    # correction, against the library's record carried the same way.
    rng = np.random.default_rng(3)
    ang = np.radians(np.arange(0, 360, 10.0))
    sent_i, sent_q = 5000 * np.cos(ang), 5000 * np.sin(ang)
    g, phi, ki, kq = 1.07, np.radians(4.0), 0.83, 0.21

    def modulator(si, sq):
        ui, uq = si + 120.0, sq - 75.0
        di, dq = ui + g * np.sin(phi) * uq, g * np.cos(phi) * uq
        return (ki * di - kq * dq + rng.normal(0, 0.5, si.size),
                kq * di + ki * dq + rng.normal(0, 0.5, si.size))

    cal = types.ORVIK_struc_calibIQMod()
    cal_old = {"CAL_OFFSET_I_OLD": 0.0, "CAL_OFFSET_Q_OLD": 0.0, "CAL_A11_OLD": 1.0,
               "CAL_A12_OLD": 0.0, "CAL_A21_OLD": 0.0, "CAL_A22_OLD": 1.0}
    cal_out = ["CAL_KI", "CAL_KQ", "CAL_FIT_OFFSET_I", "CAL_FIT_OFFSET_Q", "CAL_PHA_IMB_DEG",
               "CAL_AMP_IMB", "CAL_OFFSET_I", "CAL_OFFSET_Q", "CAL_A11", "CAL_A12", "CAL_A21",
               "CAL_A22"]
    for rnd in range(2):
        meas_i, meas_q = modulator(sent_i, sent_q)
        for name, v in [("CAL_SENT_I", sent_i), ("CAL_SENT_Q", sent_q),
                        ("CAL_MEAS_I", meas_i), ("CAL_MEAS_Q", meas_q)]:
            caput_array(name, v)
        for k, v in cal_old.items():
            caput(k, v)
        ca("caput", "-c", PREFIX + "CALIB.PROC", "1")
        n = sent_i.size
        cal.pno = n
        cal.dataIn_I[:n], cal.dataIn_Q[:n] = sent_i, sent_q
        cal.dataOut_I[:n], cal.dataOut_Q[:n] = meas_i, meas_q
        (cal.offset_I_old, cal.offset_Q_old, cal.corr_a11_old, cal.corr_a12_old,
         cal.corr_a21_old, cal.corr_a22_old) = (caget(k) for k in cal_old)
        cal.phaImbalanceScale = caget("CAL_PHA_SCALE")
        cal.offsetScale = caget("CAL_OFFSET_SCALE")
        assert capi.ORVIK_appl_calibIQMod(cal) == 0
        lib_vals = [cal.int_ki, cal.int_kq, cal.int_offset_I, cal.int_offset_Q,
                    cal.int_phaImbalance_deg, cal.int_ampImbalance, cal.offset_I, cal.offset_Q,
                    cal.corr_a11, cal.corr_a12, cal.corr_a21, cal.corr_a22]
        for name, v in zip(cal_out, lib_vals):
            same(f"calibration round {rnd + 1}: {name}", caget(name), v)
        # The next round starts from this round's correction.
        cal_old = dict(zip(cal_old, [caget(k) for k in cal_out[6:]]))
    # The full update (method 1), a round at step fractions 1 and 0.5, against
    # the library's on the same record; a fraction outside (0, 1] is refused
    # with the outputs left as they were.
    caput("CAL_METHOD", 1)
    for step in (1.0, 0.5):
        caput("CAL_STEP", step)
        for k, v in cal_old.items():
            caput(k, v)
        ca("caput", "-c", PREFIX + "CALIB.PROC", "1")
        (cal.offset_I_old, cal.offset_Q_old, cal.corr_a11_old, cal.corr_a12_old,
         cal.corr_a21_old, cal.corr_a22_old) = (caget(k) for k in cal_old)
        assert capi.KREV_calibIQMod_update(cal, step) == 0
        lib_vals = [cal.int_ki, cal.int_kq, cal.int_offset_I, cal.int_offset_Q,
                    cal.int_phaImbalance_deg, cal.int_ampImbalance, cal.offset_I, cal.offset_Q,
                    cal.corr_a11, cal.corr_a12, cal.corr_a21, cal.corr_a22]
        for name, v in zip(cal_out, lib_vals):
            same(f"full calibration update, step {step}: {name}", caget(name), v)
        if caget_text("CALIB.SEVR") != "NO_ALARM":
            fail("the full calibration update is in alarm")
    kept = caget("CAL_A11")
    caput("CAL_STEP", 0.0)
    ca("caput", "-c", PREFIX + "CALIB.PROC", "1")
    if caget_text("CALIB.SEVR") != "INVALID" or caget("CALIB") != -1.0 or caget("CAL_A11") != kept:
        fail("a step fraction of 0 is not refused")
    caput("CAL_STEP", 1.0)
    # A method the routine does not run, and arrays of unequal counts: refused.
    caput("CAL_METHOD", 7)
    ca("caput", "-c", PREFIX + "CALIB.PROC", "1")
    if caget_text("CALIB.SEVR") != "INVALID":
        fail("an unknown calibration method is not refused")
    caput("CAL_METHOD", 0)
    caput_array("CAL_MEAS_Q", meas_q[:-1])
    ca("caput", "-c", PREFIX + "CALIB.PROC", "1")
    if caget_text("CALIB.SEVR") != "INVALID":
        fail("calibration arrays of unequal counts are not refused")

    # The fits.
    t = np.radians(np.linspace(-40, 75, 24))
    cx, cy = 300.0 + 1500.0 * np.cos(t) + rng.normal(0, 2, t.size), \
        -800.0 + 1500.0 * np.sin(t) + rng.normal(0, 2, t.size)
    caput_array("CIRCLE_X", cx)
    caput_array("CIRCLE_Y", cy)
    ca("caput", "-c", PREFIX + "FIT_CIRCLE.PROC", "1")
    res = np.zeros(3)
    assert capi.Orvik_common_fit_circle(cx.copy(), cy.copy(), cx.size, res) == 0
    for name, v in zip(["CIRCLE_X0", "CIRCLE_Y0", "CIRCLE_R"], res):
        same(f"circle fit: {name}", caget(name), v)

    def rcond(x, y, model):
        r = np.zeros(1)
        st = capi.KREV_fit_conditioning(np.asarray(x, float), None if y is None else
                                        np.asarray(y, float), len(x), model, r)
        assert st == 0
        return r[0]

    same("circle fit: CIRCLE_RCOND", caget("CIRCLE_RCOND"), rcond(cx, cy, 0))
    pha = np.arange(-180.0, 180.0, 15.0)
    val = 2.5 * np.cos(np.radians(pha - 37.0)) + 0.4 + rng.normal(0, 0.01, pha.size)
    caput_array("COS_PHA_DEG", pha)
    caput_array("COS_VALUE", val)
    ca("caput", "-c", PREFIX + "FIT_COS.PROC", "1")
    out = [np.zeros(1) for _ in range(3)]
    assert capi.Orvik_common_fitCos(pha.copy(), val.copy(), pha.size, *out) == 0
    for name, v in zip(["COS_PHA_OFF_DEG", "COS_AMP", "COS_AMP_OFF"], out):
        same(f"cosine fit: {name}", caget(name), v[0])
    same("cosine fit: COS_RCOND", caget("COS_RCOND"), rcond(pha, val, 1))
    fitted = {k: caget(k) for k in ["CIRCLE_R", "COS_AMP"]}

    # Degenerate sets: the library's verdict refuses them (status 3, INVALID
    # alarm, the outputs left as they were, the rcond in the aSub's VALD).
    degenerate = [("FIT_CIRCLE", "CIRCLE_X", [0.0, 1.0, 2.0, 3.0], "CIRCLE_Y", [0.0, 1e-7, 0.0, 0.0], 0),
                  ("FIT_COS", "COS_PHA_DEG", [0.0, -1e-20, 90.0], "COS_VALUE", [1.0, 2.0, 3.0], 1),
                  ("FIT_COS", "COS_PHA_DEG", [0.0, 1e-13, 2e-13], "COS_VALUE", [1.0, 2.0, 3.0], 1)]
    for rec, xn, x, yn, y, model in degenerate:
        caput_array(xn, x)
        caput_array(yn, y)
        ca("caput", "-c", PREFIX + rec + ".PROC", "1")
        what = f"{rec} on {x}, {y}"
        if caget_text(rec + ".SEVR") != "INVALID" or caget(rec) != 3.0:
            fail(f"{what} is not refused: {caget_text(rec + '.SEVR')}, status {caget(rec)}")
        same(f"{what}: rcond", caget(rec + ".VALD"), rcond(x, y if model == 0 else None, model))
    if {k: caget(k) for k in fitted} != fitted:
        fail("a refused fit changed its outputs")
    # A good set again clears the alarm.
    caput_array("CIRCLE_X", cx)
    caput_array("CIRCLE_Y", cy)
    ca("caput", "-c", PREFIX + "FIT_CIRCLE.PROC", "1")
    if caget_text("FIT_CIRCLE.SEVR") != "NO_ALARM":
        fail("the circle fit stays in alarm after good points")
    # Points of unequal counts: refused, the outputs left as they were.
    caput_array("CIRCLE_Y", cy[:-1])
    ca("caput", "-c", PREFIX + "FIT_CIRCLE.PROC", "1")
    if caget_text("FIT_CIRCLE.SEVR") != "INVALID" or caget("CIRCLE_R") != res[2]:
        fail("circle points of unequal counts are not refused")

    # 100 acquisitions in a row, each waiting for completion, under a monitor.
    mon_log = os.path.join(work, "camonitor.log")
    monitor = start([os.path.join(bin_dir, "camonitor"), "-g17", PREFIX + "AVG_AMP"],
                    open(mon_log, "w"))
    caput("AVG_START_NS", 20000.25)
    caput("FIT_START", 2500)
    caput("FIT_LENGTH", 17500)
    rss = {}
    t0 = time.monotonic()
    for k in range(1, 101):
        raw = acquisition(65536, 12000.0, 0.05 * k, 100 + k, 5)
        caput_array("RAW", raw)
        if k in (10, 100):
            rss[k] = vmrss_kib(proc.pid)
    loop_s = time.monotonic() - t0
    check_rf("the 100th acquisition", raw, outputs=False)
    time.sleep(1.0)
    stop(monitor)
    mon = open(mon_log).read()
    updates = mon.count(PREFIX + "AVG_AMP")
    if "disconnect" in mon.lower() or updates < 10:
        fail(f"the monitor saw a disconnection or too few updates ({updates}):\n" + mon[-2000:])
    print(f"camonitor of AVG_AMP: {updates} updates, no disconnection")
    print(f"100 acquisitions: {loop_s:.1f} s; VmRSS after the 10th {rss[10]} KiB, "
          f"after the 100th {rss[100]} KiB ({rss[100] - rss[10]:+d} KiB)")
    if abs(rss[100] - rss[10]) > 1024:
        fail(f"VmRSS grew by {rss[100] - rss[10]} KiB from the 10th to the 100th acquisition")
    if proc.poll() is not None:
        fail("the IOC ended during the test")
finally:
    stop(proc)
print(f"IOC test: {time.monotonic() - t_ioc:.1f} s", flush=True)
if f"Krevlin {version}\n" not in open(ioc_log).read():
    fail(f"krevlinVersion did not print 'Krevlin {version}'")
for line in ioc_errors(ioc_log):
    fail("IOC: " + line)

# ---------------------------------------------------------------------------
# Fields that do not fit are refused at iocInit with a message, never processed.
refuse_dir = os.path.join(work, "refusals")
os.makedirs(refuse_dir)
with open(os.path.join(refuse_dir, "st.cmd"), "w") as f:
    f.write(f'dbLoadDatabase "{epics_dir}/dbd/krevlinDemo.dbd"\n'
            "krevlinDemo_registerRecordDeviceDriver pdbbase\n"
            f'dbLoadRecords "{repo}/tests/epics/krevlin_refusals.db", "P={PREFIX}"\n'
            "iocInit\n")
refuse_log = os.path.join(refuse_dir, "ioc.log")
proc = start([ioc, "st.cmd"], open(refuse_log, "w"), cwd=refuse_dir)
expected = {
    "BAD_RAW_TYPE": "krevlinRFWaveform: record KREVLIN:DEMO:BAD_RAW_TYPE: FTA is DOUBLE; it must be SHORT",
    "BAD_RAW_COUNT": "krevlinRFWaveform: record KREVLIN:DEMO:BAD_RAW_COUNT: NOA is 70000; A must hold 1 to 65536 elements",
    "BAD_OUT_COUNT": "krevlinRFWaveform: record KREVLIN:DEMO:BAD_OUT_COUNT: NOVC is 100, below NOA 1000; VALC must hold every element of A",
    "BAD_SETTING": "krevlinRFWaveformFull: record KREVLIN:DEMO:BAD_SETTING: NOB is 2; B must hold exactly 1 element",
    "BAD_CALIB": "krevlinCalibIQMod: record KREVLIN:DEMO:BAD_CALIB: NOA is 400; A must hold 1 to 360 elements",
    "BAD_METHOD": "krevlinCalibIQMod: record KREVLIN:DEMO:BAD_METHOD: FTM is DOUBLE; it must be LONG",
    "BAD_FIT": "krevlinFitCircle: record KREVLIN:DEMO:BAD_FIT: FTVC is SHORT; it must be DOUBLE",
    "BAD_FIT_COUNT": "krevlinFitCos: record KREVLIN:DEMO:BAD_FIT_COUNT: NOA is 2; A must hold at least 3 elements",
    "NO_INAM": "krevlinFitCos: record KREVLIN:DEMO:NO_INAM has no INAM krevlinFitCosInit",
}
try:
    wait_for("BAD_RAW_TYPE", proc, refuse_log)
    for name in expected:
        ca("caput", "-c", PREFIX + name + ".PROC", "1")
        if caget_text(name + ".SEVR") != "INVALID":
            fail(f"the refused record {name} is not in INVALID alarm after processing")
    if proc.poll() is not None:
        fail("the IOC with refused records ended")
finally:
    stop(proc)
text = open(refuse_log).read()
for name, message in expected.items():
    if message not in text:
        fail(f"no refusal message for {name}: {message}")
unexpected = [l for l in ioc_errors(refuse_log, ["krevlin"]) if l]
for line in unexpected:
    fail("IOC with refused records: " + line)

# ---------------------------------------------------------------------------
# The two ways a site builds an IOC with the module.
site_srcs = os.path.join(epics_dir, "krevlinDemoApp", "src")


def site_app(top, release, config_site=""):
    """An IOC application of a site: its own configure and App, the demo's database."""
    os.makedirs(os.path.join(top, "configure"))
    for f in ["CONFIG", "Makefile", "RULES", "RULES_DIRS", "RULES_TOP", "RULES.ioc"]:
        shutil.copy(os.path.join(epics_dir, "configure", f), os.path.join(top, "configure"))
    open(os.path.join(top, "configure", "RELEASE"), "w").write(release)
    open(os.path.join(top, "configure", "CONFIG_SITE"), "w").write(config_site)
    open(os.path.join(top, "Makefile"), "w").write(
        "TOP = .\ninclude $(TOP)/configure/CONFIG\nDIRS += configure siteApp\n"
        "siteApp_DEPEND_DIRS = configure\ninclude $(TOP)/configure/RULES_TOP\n")
    app = os.path.join(top, "siteApp")
    os.makedirs(app)
    open(os.path.join(app, "Makefile"), "w").write(
        "TOP = ..\ninclude $(TOP)/configure/CONFIG\n"
        f"SRC_DIRS += {site_srcs}\n"
        "PROD_IOC = siteIoc\nDBD += siteIoc.dbd\n"
        "siteIoc_DBD += base.dbd krevlinSupport.dbd\n"
        "siteIoc_SRCS += siteIoc_registerRecordDeviceDriver.cpp\n"
        "siteIoc_SRCS_DEFAULT += krevlinDemoMain.cpp\n"
        "siteIoc_LIBS += krevlinSupport Krevlin $(EPICS_BASE_IOC_LIBS)\n"
        "include $(TOP)/configure/RULES\n")
    run(["make", "-C", top, "-j4"])
    exe = os.path.join(top, "bin", host_arch, "siteIoc")
    with open(os.path.join(top, "st.cmd"), "w") as f:
        f.write(f'dbLoadDatabase "{top}/dbd/siteIoc.dbd"\nsiteIoc_registerRecordDeviceDriver pdbbase\n'
                f'dbLoadRecords "{epics_dir}/db/krevlinDemo.db", "P=SITE:"\niocInit\n'
                "krevlinVersion\n")
    log = os.path.join(top, "ioc.log")
    r = subprocess.run([exe, os.path.join(top, "st.cmd")], input="exit\n", env=ca_env,
                       capture_output=True, text=True, timeout=60, cwd=top)
    open(log, "w").write(r.stdout + r.stderr)
    if f"Krevlin {version}" not in r.stdout:
        fail(f"the site IOC in {top} did not run krevlinVersion:\n{r.stdout}{r.stderr}")
    for line in ioc_errors(log):
        fail(f"site IOC {top}: {line}")
    return exe


# 1. The module in the site's support/: KREVLIN points at epics/.
exe = site_app(os.path.join(work, "site-module"),
               f"KREVLIN = {epics_dir}\nEPICS_BASE = {base}\n")
ldd = subprocess.run(["ldd", exe], capture_output=True, text=True).stdout
if os.path.join(epics_dir, "lib", host_arch, "libKrevlin.so.1") not in ldd:
    fail("the site IOC with KREVLIN does not load the module's libKrevlin:\n" + ldd)

# 2. The CMake-installed library: the module built with KREVLIN_INSTALL (in a
# copy of its files, as a site's support/ holds it), then a site IOC on it.
prefix = os.path.join(work, "prefix")
run(["cmake", "--install", build_dir, "--prefix", prefix])
installed_lib = subprocess.run(["find", prefix, "-name", "libKrevlin.so.1"],
                               capture_output=True, text=True).stdout.split()[0]
module = os.path.join(work, "support", "krevlin")
shutil.copytree(epics_dir, module, ignore=shutil.ignore_patterns(
    "O.*", "bin", "lib", "include", "dbd", "db", "RELEASE.local", "CONFIG_SITE.local", "envPaths"))
open(os.path.join(module, "configure", "RELEASE.local"), "w").write(f"EPICS_BASE = {base}\n")
open(os.path.join(module, "configure", "CONFIG_SITE.local"), "w").write(
    f"KREVLIN_INSTALL = {prefix}\nKREVLIN_INSTALL_LIB = {os.path.dirname(installed_lib)}\n")
run(["make", "-C", module, "-j4"])
if os.path.exists(os.path.join(module, "lib", host_arch, "libKrevlin.so.1")):
    fail("with KREVLIN_INSTALL the module still builds its own libKrevlin")
exe = site_app(os.path.join(work, "site-installed"),
               f"KREVLIN = {module}\nEPICS_BASE = {base}\n",
               f"USR_INCLUDES += -I{prefix}/include/krevlin\n"
               f"Krevlin_DIR = {os.path.dirname(installed_lib)}\n")
ldd = subprocess.run(["ldd", exe], capture_output=True, text=True).stdout
if installed_lib not in ldd:
    fail("the site IOC on the CMake install does not load the installed libKrevlin:\n" + ldd)

for p in started:
    stop(p)
if failures:
    print(f"{len(failures)} failure(s)")
    sys.exit(1)
print("EPICS IOC test passed")
