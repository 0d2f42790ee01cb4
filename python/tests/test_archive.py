# SPDX-License-Identifier: BSD-3-Clause
"""Pulse archives: lazy reading of every format, and the Dask road equal row
for row to the pulses processed one by one (local threads, and a
LocalCluster of two worker processes on loopback)."""

import pickle

import numpy as np
import pytest

import krevlin
from krevlin import archive

h5py = pytest.importorskip("h5py", reason="python3-h5py is not installed")
pytest.importorskip("dask.array", reason="python3-dask is not installed")

THETA = 2 * np.pi * 3 / 14


def make_pulses(count, n, seed=5):
    rng = np.random.default_rng(seed)
    amp = rng.uniform(3000, 12000, (count, 1))
    pha = rng.uniform(-np.pi, np.pi, (count, 1))
    droop = 1 - 0.1 * np.arange(n) / n
    x = amp * droop * np.cos(np.arange(n) * THETA + pha) + rng.normal(0, 40, (count, n))
    return np.round(x).astype(np.int16)


@pytest.fixture(scope="module")
def pulses():
    return make_pulses(40, 1000)


@pytest.fixture(scope="module")
def files(tmp_path_factory, pulses):
    d = tmp_path_factory.mktemp("archives")
    paths = {}
    paths["npy"] = str(d / "p.npy")
    np.save(paths["npy"], pulses)
    paths["npy_i32"] = str(d / "p32.npy")
    np.save(paths["npy_i32"], pulses.astype(np.int32))
    paths["raw"] = str(d / "p.bin")
    pulses.astype("<i2").tofile(paths["raw"])
    paths["h5"] = str(d / "p.h5")
    with h5py.File(paths["h5"], "w") as f:
        f.create_dataset("run/pulses", data=pulses, chunks=(8, 1000))
        g = f.create_group("each")
        for k, row in enumerate(pulses):
            g.create_dataset("p%03d" % k, data=row)
        f.create_dataset("float", data=pulses.astype(float))
    return paths


@pytest.mark.parametrize("how", [
    lambda p: archive.Archive(p["npy"]),
    lambda p: archive.Archive(p["npy_i32"]),
    lambda p: archive.Archive(p["raw"], record_length=1000),
    lambda p: archive.Archive(p["h5"] + ":/run/pulses"),
    lambda p: archive.Archive(p["h5"], dataset="each"),
], ids=["npy", "npy int32", "raw", "hdf5 2-D", "hdf5 one dataset a pulse"])
def test_every_format_reads_the_pulses_lazily(files, pulses, how):
    a = how(files)
    assert a.shape == pulses.shape and len(a) == 40
    for lo, hi in ((0, 7), (33, 40), (39, 45), (10, 10)):
        block = a[lo:hi]
        assert block.dtype == np.int16 and np.array_equal(block, pulses[lo:hi])
    again = pickle.loads(pickle.dumps(a))
    assert np.array_equal(again[3:5], pulses[3:5])
    a.close()


def test_archives_refuse_what_they_cannot_read(files, tmp_path):
    with pytest.raises(ValueError, match="not a whole number of pulses of 300 samples"):
        archive.Archive(files["raw"], record_length=300)
    with pytest.raises(ValueError, match="record_length"):
        archive.Archive(files["raw"])
    with pytest.raises(ValueError, match="name the HDF5 dataset"):
        archive.Archive(files["h5"])
    with pytest.raises(TypeError, match="16-bit integer samples"):
        archive.Archive(files["h5"], dataset="float")[0:2]
    big = str(tmp_path / "big.npy")
    np.save(big, np.full((2, 5), 40000, np.int32))
    with pytest.raises(ValueError, match="outside the 16-bit range"):
        archive.Archive(big)[0:2]


@pytest.mark.parametrize("full_precision", [False, True])
@pytest.mark.parametrize("chunk", [7, 64])
def test_local_threads_equal_the_pulses_one_by_one(files, pulses, chunk, full_precision):
    settings = krevlin.Settings(100.0, avg_start_ns=1000.0, avg_time_ns=5000.0, amp_scale=0.5)
    table = archive.process(files["h5"] + ":/run/pulses", settings, chunk_pulses=chunk,
                            full_precision=full_precision)
    expect = krevlin.RFWaveform(**settings._asdict()).pulse_figures(
        pulses, full_precision, workers=1)
    assert table.dtype == krevlin.PULSE_DTYPE
    assert table.tobytes() == expect.tobytes()
    assert table["pulse"].tolist() == list(range(40))


def test_the_progress_bar_is_written_to_standard_error(files, pulses, capsys):
    table = archive.process(files["npy"], krevlin.Settings(100.0), chunk_pulses=8,
                            progress=True)
    assert table.tobytes() == krevlin.RFWaveform(100.0).pulse_figures(pulses).tobytes()
    err = capsys.readouterr().err
    assert "100%" in err and "Completed" in err


def test_a_missing_optional_package_names_the_debian_package(monkeypatch):
    import builtins
    real_import = builtins.__import__

    def no_dask(name, *args, **kwargs):
        if name.startswith("dask"):
            raise ImportError("No module named 'dask'")
        return real_import(name, *args, **kwargs)

    monkeypatch.setattr(builtins, "__import__", no_dask)
    with pytest.raises(ImportError, match="install Debian's python3-dask"):
        archive.process("x.npy", krevlin.Settings(100.0))


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_a_local_cluster_of_two_processes_equals_the_sequential_table(tmp_path):
    distributed = pytest.importorskip("distributed", reason="python3-distributed is not installed")
    pulses = make_pulses(512, 16384, seed=11)
    path = str(tmp_path / "archive.h5")
    with h5py.File(path, "w") as f:
        f.create_dataset("pulses", data=pulses, chunks=(32, 16384))
    settings = krevlin.Settings(100.0, sample_delay_ns=200.0, avg_start_ns=20000.0,
                                avg_time_ns=100000.0, amp_scale=0.25, pha_offset_deg=30.0,
                                demod_index=3)
    expect = krevlin.RFWaveform(**settings._asdict()).pulse_figures(pulses, workers=1)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  silence_logs=50) as cluster, \
            distributed.Client(cluster) as client:
        table = archive.process(path + ":/pulses", settings, client=client, chunk_pulses=64)
        used = client.run(lambda: True)
    assert len(used) == 2
    assert table.shape == (512,) and table.tobytes() == expect.tobytes()
    assert np.all(table["windowLength"] == 10000) and np.all(table["avgDataAmp"] > 0)
