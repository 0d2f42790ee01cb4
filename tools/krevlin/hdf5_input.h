// SPDX-License-Identifier: BSD-3-Clause
/*
 * hdf5_input.h - samples from a dataset of an HDF5 file, FILE.h5:/group/dataset
 * (through the HDF5 C library when the tool is built with it).
 */
#ifndef KREVLIN_TOOL_HDF5_INPUT_H
#define KREVLIN_TOOL_HDF5_INPUT_H

#include "tool_io.h"

#include <string>

namespace krevlin_tool {

/** True when path names a dataset of an HDF5 file (FILE.h5:/..., FILE.hdf5:/...). */
bool is_hdf5_path(const std::string &path);

/**
 * The samples of the dataset: 1-D, or 2-D pulses x samples (pulseLength set),
 * of any integer or float type holding whole 16-bit values. Refused before
 * reading when it holds more than limit.maxSamples; InputError naming how to
 * get HDF5 support when the tool was built without it. With complexPairs
 * (I/Q input) a 1-D dataset of complex numbers, the compound {r, i} of two
 * numbers in which h5py stores them, is read as N x 2, its parts in turn;
 * without it such a dataset is refused, naming --iq.
 */
Samples read_hdf5(const std::string &path, const SampleLimit &limit, bool complexPairs = false);

} // namespace krevlin_tool

#endif
