# SPDX-License-Identifier: BSD-3-Clause
"""Pulse archives: many pulses, many files, many machines.

An archive is a sequence of pulses of one length, read lazily, a chunk of
pulses at a time:

* HDF5 (``h5py``, Debian's ``python3-h5py``): ``"file.h5:/group/dataset"``,
  a 2-D dataset of pulses x samples, or a group holding one 1-D dataset per
  pulse (taken in the order of their names);
* NumPy ``.npy`` (memory-mapped): 1-D (one pulse) or 2-D pulses x samples;
* raw binary of 16-bit little-endian samples, cut into pulses of
  ``record_length`` samples (:class:`Archive` with ``record_length=``).

Samples must be integers that fit 16 bits (they are the digitiser's); other
kinds are refused as :func:`krevlin.demodulate` refuses them.

:func:`process` maps the waveform road over the archive with Dask
(``dask.array.map_blocks``, Debian's ``python3-dask``): each block of pulses
becomes its rows of the per-pulse table (:data:`krevlin.PULSE_DTYPE`, the
figures of the tool's ``--pulses``), each block computed on one thread
(``workers=1``) so that Dask's own workers are not oversubscribed. It runs
unchanged on the local threaded scheduler (``client=None``), on a
``dask.distributed.LocalCluster`` of processes or on a cluster a
``Client("tcp://...")`` is connected to (``python3-distributed``). What is
shipped to each worker is the archive's description (path, dataset, record
length: a few bytes) and the settings; each worker opens the file itself and
reads only its blocks, so memory stays bounded by the block size and the
file must be reachable under the same path on every machine. Every row is
bit for bit the one the pulse alone gives.
"""

import os
import re
import sys
import threading
from typing import Any, Optional, Tuple, Union

import numpy as np

from . import _convert
from .waveform import PULSE_DTYPE, RFWaveform, Settings

__all__ = ["Archive", "open_archive", "process", "DEFAULT_CHUNK_PULSES"]

#: Pulses per block when none is given: 64 pulses of 16384 samples are 2 MiB
#: of samples and about 10 MiB of work per block.
DEFAULT_CHUNK_PULSES = 64

# Opening an HDF5 file, once per archive object and process, under one lock
# (the threads of the local scheduler share the object).
_OPEN_LOCK = threading.Lock()


def _require(module: str, debian: str, extra: str) -> Any:
    """Import an optional dependency, or say which package brings it."""
    try:
        return __import__(module, fromlist=["_"])
    except ImportError as exc:
        raise ImportError("krevlin.archive needs %s for this: install Debian's %s "
                          "(apt-get install %s) or pip install %s (%s)"
                          % (module, debian, debian, extra, exc)) from None


def _h5py() -> Any:
    return _require("h5py", "python3-h5py", "h5py")


class Archive:
    """A pulse archive read lazily: ``archive[a:b]`` reads pulses a .. b-1
    only, as a (b - a) x samples int16 array.

    ``path``: a ``.h5``/``.hdf5`` file (``dataset`` names the 2-D dataset or
    the group of one dataset per pulse; also written ``"file.h5:/name"``), a
    ``.npy`` file, or a raw binary file of 16-bit little-endian samples
    (``record_length`` samples a pulse; a partial last pulse is refused).
    The object pickles as its description (the open file is not shipped).

    Examples
    --------
    >>> import os, tempfile, numpy
    >>> path = os.path.join(tempfile.mkdtemp(), "pulses.npy")
    >>> numpy.save(path, numpy.arange(12, dtype=numpy.int16).reshape(3, 4))
    >>> a = Archive(path)
    >>> a.shape, a[1:3].tolist()
    ((3, 4), [[4, 5, 6, 7], [8, 9, 10, 11]])
    """

    def __init__(self, path: str, dataset: Optional[str] = None,
                 record_length: Optional[int] = None) -> None:
        path = os.fspath(path)
        named = re.match(r"(.+\.(?:h5|hdf5|he5)):(.+)$", path, re.I)
        if dataset is None and named and not os.path.exists(path):
            path, dataset = named.groups()
        self.path = path
        self.dataset = dataset
        self.record_length = (None if record_length is None else
                              _convert.integer(record_length, "record_length", 1, 2 ** 31 - 1))
        self._handle = None
        self.kind = self._kind()
        self.shape, self.dtype = self._describe()

    # -- description --------------------------------------------------------

    def _kind(self) -> str:
        ext = os.path.splitext(self.path)[1].lower()
        if self.record_length is not None:
            return "raw"
        if ext in (".h5", ".hdf5", ".he5"):
            if not self.dataset:
                raise ValueError("%s: name the HDF5 dataset or group (dataset= or "
                                 "'file.h5:/name')" % self.path)
            return "hdf5"
        if ext == ".npy":
            return "npy"
        raise ValueError("%s: give record_length= for raw binary samples (or a .h5 or .npy "
                         "file)" % self.path)

    def _describe(self) -> Tuple[Tuple[int, int], np.dtype]:
        if self.kind == "raw":
            size = os.path.getsize(self.path)
            record = 2 * self.record_length
            if size % record:
                raise ValueError("%s: %d bytes are not a whole number of pulses of %d samples"
                                 % (self.path, size, self.record_length))
            return (size // record, self.record_length), np.dtype("<i2")
        if self.kind == "npy":
            a = np.load(self.path, mmap_mode="r")
            if a.ndim not in (1, 2):
                raise ValueError("%s: a 1-D pulse or a 2-D pulses x samples array is needed; "
                                 "got shape %s" % (self.path, a.shape))
            shape = a.shape if a.ndim == 2 else (1, a.shape[0])
            return shape, a.dtype
        node = self._open()
        h5py = _h5py()
        if isinstance(node, h5py.Dataset):
            if node.ndim not in (1, 2):
                raise ValueError("%s:%s: a 1-D or 2-D dataset is needed; got shape %s"
                                 % (self.path, self.dataset, node.shape))
            shape = node.shape if node.ndim == 2 else (1, node.shape[0])
            return shape, node.dtype
        names = self._pulse_names(node)
        first = node[names[0]]
        for name in names:
            d = node[name]
            if d.ndim != 1 or d.shape != first.shape or d.dtype != first.dtype:
                raise ValueError("%s:%s/%s: every pulse dataset must be 1-D of shape %s and "
                                 "dtype %s" % (self.path, self.dataset, name, first.shape,
                                               first.dtype))
        return (len(names), first.shape[0]), first.dtype

    def _pulse_names(self, group: Any):
        names = sorted(k for k in group.keys())
        if not names:
            raise ValueError("%s:%s holds no pulse" % (self.path, self.dataset))
        return names

    def _open(self) -> Any:
        with _OPEN_LOCK:
            if self._handle is None:
                f = _h5py().File(self.path, "r")
                self._handle = (f, f[self.dataset])
            return self._handle[1]

    def __getstate__(self):
        state = dict(self.__dict__)
        state["_handle"] = None
        return state

    def close(self) -> None:
        """Close the HDF5 file if it is open (it opens again when read)."""
        if self._handle is not None:
            self._handle[0].close()
            self._handle = None

    @property
    def ndim(self) -> int:
        return 2

    def __len__(self) -> int:
        return self.shape[0]

    def __repr__(self) -> str:
        where = self.path + (":" + self.dataset if self.dataset else "")
        return "Archive(%r, %s, %d pulses x %d samples, %s)" % (
            where, self.kind, self.shape[0], self.shape[1], self.dtype)

    # -- reading ------------------------------------------------------------

    def __getitem__(self, key: Any) -> np.ndarray:
        """Pulses ``key`` (a slice of pulses, optionally with a slice of
        samples, as Dask asks) as int16 samples."""
        if not isinstance(key, tuple):
            key = (key,)
        rows = key[0]
        cols = key[1] if len(key) > 1 else slice(None)
        if not isinstance(rows, slice):
            raise TypeError("an archive is read by slices of pulses")
        start, stop, step = rows.indices(self.shape[0])
        block = self._read(start, max(stop, start))[::step]
        return _convert.samples(np.ascontiguousarray(block[:, cols]), self.path, batch=True)

    def _read(self, start: int, stop: int) -> np.ndarray:
        n = self.shape[1]
        if self.kind == "raw":
            count = (stop - start) * n
            with open(self.path, "rb") as f:
                f.seek(2 * start * n)
                data = np.fromfile(f, dtype="<i2", count=count)
            return data.reshape(stop - start, n)
        if self.kind == "npy":
            a = np.load(self.path, mmap_mode="r")
            return np.array(a[start:stop] if a.ndim == 2 else a[None, :][start:stop])
        node = self._open()
        if isinstance(node, _h5py().Dataset):
            return node[start:stop] if node.ndim == 2 else node[()][None, :][start:stop]
        names = self._pulse_names(node)[start:stop]
        out = np.empty((len(names), n), self.dtype)
        for k, name in enumerate(names):
            node[name].read_direct(out, dest_sel=np.s_[k])
        return out


def open_archive(source: Union[str, "os.PathLike[str]", Archive], **kwargs: Any) -> Archive:
    """``source`` as an :class:`Archive` (an archive is returned as it is)."""
    return source if isinstance(source, Archive) else Archive(source, **kwargs)


def _settings(settings: Union[Settings, RFWaveform, float]) -> Settings:
    if isinstance(settings, RFWaveform):
        return settings.settings
    if isinstance(settings, Settings):
        return settings
    if isinstance(settings, dict):
        return Settings(**settings)
    raise TypeError("settings must be krevlin.Settings or an RFWaveform, not %s"
                    % type(settings).__name__)


def _block_table(block: np.ndarray, settings: Settings, full_precision: bool,
                 block_info: Optional[dict] = None) -> np.ndarray:
    """One block of pulses -> its rows of the table, pulse indices global."""
    table = RFWaveform(**settings._asdict()).pulse_figures(block, full_precision, workers=1)
    if block_info is not None:
        table["pulse"] += block_info[0]["array-location"][0][0]
    return table


def process(source: Union[str, "os.PathLike[str]", Archive], settings: Union[Settings, RFWaveform],
            client: Any = None, chunk_pulses: Optional[int] = None, full_precision: bool = False,
            progress: bool = False) -> np.ndarray:
    """The per-pulse table of an archive, computed with Dask.

    Parameters
    ----------
    source : str, os.PathLike or Archive
        The archive (see :class:`Archive`; a path is opened with its defaults).
    settings : krevlin.Settings or krevlin.RFWaveform
        The channel's settings (window settings None: the whole pulse).
    client : dask.distributed.Client, optional
        Where to run: None, the local threaded scheduler; a client, its
        cluster (a ``LocalCluster`` of processes, or a remote one).
    chunk_pulses : int, optional
        Pulses per block (default :data:`DEFAULT_CHUNK_PULSES`); the memory
        of each worker is bounded by a few blocks.
    full_precision : bool
        The means of ``KREV_RFWaveformAvgFull`` instead of the record's.
    progress : bool
        Show a progress bar on standard error (Dask's local diagnostics, or
        the distributed progress bar, with the dashboard's address).

    Returns
    -------
    numpy.ndarray
        One row per pulse, of dtype :data:`krevlin.PULSE_DTYPE`;
        ``pandas.DataFrame(table)`` takes it as it is.

    Raises
    ------
    ImportError
        Without dask (or h5py for an HDF5 archive), naming the Debian package.

    Examples
    --------
    >>> import os, tempfile, numpy, krevlin
    >>> path = os.path.join(tempfile.mkdtemp(), "pulses.npy")
    >>> t = numpy.arange(2000)
    >>> pulse = numpy.round(8000 * numpy.cos(2 * numpy.pi * 3 / 14 * t))
    >>> numpy.save(path, numpy.tile(pulse.astype(numpy.int16), (6, 1)))
    >>> table = process(path, krevlin.Settings(100.0), chunk_pulses=4)
    >>> table.shape, table["windowLength"].tolist()
    ((6,), [2000, 2000, 2000, 2000, 2000, 2000])
    >>> bool(numpy.all(table["avgDataAmp"] == table["avgDataAmp"][0]))
    True
    """
    da = _require("dask.array", "python3-dask", "'dask[array]'")
    archive = open_archive(source)
    settings = _settings(settings)
    chunk = (DEFAULT_CHUNK_PULSES if chunk_pulses is None
             else _convert.integer(chunk_pulses, "chunk_pulses", 1, 2 ** 31 - 1))
    n = archive.shape[1]
    if n > 65536:
        raise ValueError("%s: %d samples a pulse; the record road holds at most 65536"
                         % (archive.path, n))
    # The archive itself is the source of the blocks: each task pickles its
    # description and reads its own pulses (no lock: every read opens what
    # it reads, h5py's handle is per process).
    raw = da.from_array(archive, chunks=(chunk, n), asarray=False, fancy=False,
                        lock=False, name="krevlin-archive-" + _token(archive))
    table = raw.map_blocks(_block_table, settings, bool(full_precision), dtype=PULSE_DTYPE,
                           drop_axis=1, meta=np.empty((0,), PULSE_DTYPE))
    if client is None:
        if progress:
            from dask.diagnostics import ProgressBar
            with ProgressBar(out=sys.stderr):
                return table.compute(scheduler="threads")
        return table.compute(scheduler="threads")
    future = client.compute(table)
    if progress:
        distributed = _require("distributed", "python3-distributed", "distributed")
        services = client.scheduler_info().get("services", {})
        if "dashboard" in services:        # the link only where a dashboard runs
            print("krevlin.archive: dashboard %s" % client.dashboard_link, file=sys.stderr)
        distributed.progress(future)
    return future.result()


def _token(archive: Archive) -> str:
    st = os.stat(archive.path)
    from hashlib import sha1
    key = "%s|%s|%s|%d|%d" % (os.path.abspath(archive.path), archive.dataset,
                              archive.record_length, st.st_size, st.st_mtime_ns)
    return sha1(key.encode()).hexdigest()[:16]
