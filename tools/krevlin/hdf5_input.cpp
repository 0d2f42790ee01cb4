// SPDX-License-Identifier: BSD-3-Clause
/*
 * hdf5_input.cpp - reading a dataset of an HDF5 file.
 */
#include "hdf5_input.h"
#include "command.h"

#include <cmath>

#if KREVLIN_TOOL_HAVE_HDF5
#include <hdf5.h>
#endif

namespace krevlin_tool {

namespace {

// FILE and /dataset of FILE.h5:/dataset.
bool split_path(const std::string &path, std::string &file, std::string &dataset)
{
    // The extension and the ":/" after it must both match, so a colon elsewhere in the path splits
    // nothing. For "run.h5:/g/d", at is 3 and colon is 6, giving the file "run.h5" and the dataset
    // "/g/d", whose leading slash is kept.
    for (const char *ext : {".h5:/", ".hdf5:/", ".H5:/", ".he5:/"}) {
        const std::size_t at = path.find(ext);
        if (at != std::string::npos) {
            const std::size_t colon = path.find(':', at);
            file = path.substr(0, colon);
            dataset = path.substr(colon + 1);
            return true;
        }
    }
    return false;
}

} // namespace

// Decides on the text of the path alone; the file is not opened and need not exist.
bool is_hdf5_path(const std::string &path)
{
    std::string file, dataset;
    return split_path(path, file, dataset);
}

#if KREVLIN_TOOL_HAVE_HDF5

namespace {

// Closes an HDF5 handle on every path out.
struct Handle {
    // A negative id is HDF5's mark of failure and stands here for nothing to close. Handles
    // declared one after another close in reverse order, so a dataset is closed before the file it
    // belongs to.
    hid_t id;
    herr_t (*close)(hid_t);
    ~Handle()
    {
        if (id >= 0) {
            close(id);
        }
    }
};

} // namespace

namespace {

// Whether `type` is a complex number as h5py writes one: a compound of two
// numbers named r and i, in that order.
bool is_complex(hid_t type)
{
    if (H5Tget_class(type) != H5T_COMPOUND || H5Tget_nmembers(type) != 2) {
        return false;
    }
    bool ok = true;
    for (unsigned k = 0; k < 2; ++k) {
        // The library allocates the name, so it goes back through H5free_memory. The loop records
        // a mismatch in ok instead of returning early, which keeps that release on the path of
        // both members.
        char *name = H5Tget_member_name(type, k);
        const H5T_class_t c = H5Tget_member_class(type, k);
        ok = ok && name != nullptr && std::string(name) == (k == 0 ? "r" : "i") &&
             (c == H5T_INTEGER || c == H5T_FLOAT);
        H5free_memory(name);
    }
    return ok;
}

} // namespace

Samples read_hdf5(const std::string &path, const SampleLimit &limit, bool complexPairs)
{
    std::string file, dataset;
    // The result is not looked at: the caller is expected to have asked is_hdf5_path first, as
    // file and dataset stay empty for a path without a match.
    split_path(path, file, dataset);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // the tool words its own messages
    const Handle f{H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose};
    if (f.id < 0) {
        throw InputError("cannot open '" + file + "' as an HDF5 file");
    }
    const Handle d{H5Dopen2(f.id, dataset.c_str(), H5P_DEFAULT), H5Dclose};
    if (d.id < 0) {
        throw InputError(file + ": no dataset '" + dataset + "'");
    }
    const Handle type{H5Dget_type(d.id), H5Tclose};
    const H5T_class_t cls = H5Tget_class(type.id);
    const bool complex = is_complex(type.id);
    // Tested ahead of the class check below, so that complex data read without --iq gets the
    // message naming that option and not the general one.
    if (complex && !complexPairs) {
        throw InputError(path + ": a dataset of complex numbers (compound {r, i}): I/Q, not "
                                "samples; read it with --iq");
    }
    if (cls != H5T_INTEGER && cls != H5T_FLOAT && !complex) {
        throw InputError(path + ": not a dataset of numbers (integers or floats)");
    }
    const Handle space{H5Dget_space(d.id), H5Sclose};
    const int rank = H5Sget_simple_extent_ndims(space.id);
    if (rank < 1 || rank > 2) {
        throw InputError(path + ": a dataset of " + std::to_string(rank) +
                         " dimensions; 1 (samples) or 2 (pulses x samples) are read");
    }
    if (complex && rank != 1) {
        throw InputError(path + ": a dataset of complex numbers of 2 dimensions; --iq reads 1 "
                                "(one I/Q pair a number)");
    }
    // For a 1-D dataset only dims[0] is filled in, and row is then 1, or 2 for complex numbers.
    hsize_t dims[2] = {0, 0};
    H5Sget_simple_extent_dims(space.id, dims, nullptr);
    // A complex number is read as a row of 2: its real and imaginary parts.
    const hsize_t row = rank == 2 ? dims[1] : complex ? 2 : 1;
    // Counts single values, not elements: 1000 complex numbers give n = 2000, and that is what the
    // limit is compared with.
    const long long n = static_cast<long long>(dims[0]) * static_cast<long long>(row);
    if (n > limit.maxSamples) {
        throw InputError(limit.refuse(n, true));
    }
    Samples s;
    s.source = path + ", HDF5 dataset";
    if (rank == 2 || complex) {
        s.pulseLength = static_cast<long long>(row);
        s.source += (complex ? " of complex numbers (" : " (") + std::to_string(dims[0]) + " x " +
                    std::to_string(row) + ")";
    }
    // The memory type: double, or the compound {double r; double i}.
    const Handle pair{complex ? H5Tcreate(H5T_COMPOUND, 2 * sizeof(double)) : -1, H5Tclose};
    // For plain numbers pair holds -1 and is neither filled nor closed. HDF5 matches compound
    // members by name and converts each to double, so the parts arrive in buf as r, i, r, i.
    if (complex) {
        H5Tinsert(pair.id, "r", 0, H5T_NATIVE_DOUBLE);
        H5Tinsert(pair.id, "i", sizeof(double), H5T_NATIVE_DOUBLE);
    }
    // Read in rows of the first dimension, converted to double by the library.
    s.values.reserve(static_cast<std::size_t>(n));
    // Aims at 65536 values a read, in whole rows: a row of 100 gives 655 rows, and a row of 100000
    // gives 0, raised to 1 so that the loop advances. The inner max avoids a division by zero when
    // the second dimension is 0.
    const hsize_t perRead = std::max<hsize_t>(1, (1u << 16) / std::max<hsize_t>(row, 1));
    std::vector<double> buf;
    for (hsize_t at = 0; at < dims[0]; at += perRead) {
        // The last block is cut to the rows that are left. With rank 1, HDF5 uses just the first
        // entry of count and start, so for complex data the selection counts complex numbers while
        // buf has room for two doubles each.
        const hsize_t count[2] = {std::min(perRead, dims[0] - at), row};
        const hsize_t start[2] = {at, 0};
        H5Sselect_hyperslab(space.id, H5S_SELECT_SET, start, nullptr, count, nullptr);
        const Handle mem{H5Screate_simple(rank, count, nullptr), H5Sclose};
        buf.resize(static_cast<std::size_t>(count[0] * row));
        if (H5Dread(d.id, complex ? pair.id : H5T_NATIVE_DOUBLE, mem.id, space.id, H5P_DEFAULT, buf.data()) < 0) {
            throw InputError(path + ": the dataset cannot be read");
        }
        for (std::size_t k = 0; k < buf.size(); ++k) {
            const double v = buf[k];
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused too. What passes is whole and within 16 bits, so the cast below is exact.
            if (!(v >= -32768.0 && v <= 32767.0) || v != std::trunc(v)) {
                // The element number is the count of values accepted so far, from 0 and across
                // rows: in a dataset of 3 x 100, row 2, column 5 is reported as element 205.
                throw InputError(path + ": element " + std::to_string(s.values.size()) + ": " +
                                 format_double(v) +
                                 " is not a 16-bit sample (a whole number within -32768 .. 32767)");
            }
            s.values.push_back(static_cast<std::int16_t>(v));
        }
    }
    // A dimension of 0 passes the size limit with n = 0 and ends up here.
    if (s.values.empty()) {
        throw InputError(path + ": an empty dataset");
    }
    return s;
}

#else

// Has the signature of the full reader, so callers need no condition of their own; is_hdf5_path
// still recognises such paths in this build, and the user gets this message.
Samples read_hdf5(const std::string &path, const SampleLimit &, bool)
{
    throw InputError(path + ": this krevlin was built without HDF5; install the HDF5 C library "
                            "(Debian: apt-get install libhdf5-dev) and build it again");
}

#endif

} // namespace krevlin_tool
