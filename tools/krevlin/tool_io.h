/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * tool_io.h - input and output of the file subcommands (demod, calib, circle,
 * cosfit): reading samples and tables of numbers with messages that name the
 * file and the line, exact printing of doubles, and output that appears whole
 * or not at all.
 */
#ifndef KREVLIN_TOOL_TOOL_IO_H
#define KREVLIN_TOOL_TOOL_IO_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "command.h"

namespace krevlin_tool {


/** How a file of samples is read. */
enum class SampleFormat { Auto, Binary, Text, Npy };

/** How samples are read from a file. */
struct SampleOptions {
    SampleFormat format = SampleFormat::Auto;
    std::string column;        // of a text table: name or number from 1
    std::string dtype = "i2";  // raw binary: i2, i4, >i2, >i4 (little-endian unless '>')
    int channels = 1;          // raw binary or a text column: interleaved channels
    int channel = 1;           // the one taken, 1 .. channels
    // I/Q input: a complex NumPy array (N,) is read as (N, 2), its real and
    // imaginary parts in turn; without it a complex array is refused.
    bool complexPairs = false;
};

/** Samples of a file and where they came from (for the report). */
struct Samples {
    std::vector<std::int16_t> values;
    std::string source;         // e.g. "file.csv, column 'raw'"
    long long pulseLength = 0;  // a 2-D array (pulses x samples): samples of a pulse
};

/**
 * How many samples a reader may take: past maxSamples it stops and throws
 * InputError(refuse(n, exact)), where n is the count known (exact: the file's
 * size gives it; otherwise at least n).
 */
struct SampleLimit {
    long long maxSamples = 0;
    std::function<std::string(long long n, bool exact)> refuse;
};

/**
 * Raw 16-bit samples from path ("-": standard input): binary (little-endian,
 * two bytes a sample) or text (one sample per line, or the column `column` of
 * a CSV file, by name or 1-based number; empty: the file must have one
 * column). Auto takes the extensions .bin, .raw, .i16 and .dat as binary and
 * .npy as a NumPy array (int16, int32 or float64, either byte order, C or
 * Fortran order, 1-D or 2-D pulses x samples; complex64 or complex128 of
 * shape (N,) with options.complexPairs, as (N, 2)), anything else as text. A
 * sample is a whole number within -32768 .. 32767 whatever the type that
 * holds it. Read in bounded chunks; refused as soon as `limit` is
 * exceeded (before reading, when the file's size tells).
 */
Samples read_samples(const std::string &path, const SampleOptions &options, const SampleLimit &limit);

/** Receives samples read in turn, a batch at a time. */
using SampleStream = std::function<void(const std::int16_t *samples, std::size_t count)>;

/**
 * read_samples without holding the samples: each batch goes to out as it is
 * read (raw binary and text; not a NumPy file). Returns the source's name.
 */
std::string stream_samples(const std::string &path, const SampleOptions &options,
                           const SampleLimit &limit, const SampleStream &out);

/** How path is read under `format`: Auto resolved by the extension. */
SampleFormat format_of(const std::string &path, SampleFormat format);

/** A table of numbers read from a text file: the columns asked for, by row. */
struct Columns {
    std::vector<std::vector<double>> values;  // values[c][row], every value finite
    std::vector<std::string> names;           // as given in the header, or "column N"
};

/**
 * Reads the columns `columnNames` (each a header name or a 1-based number) of a
 * CSV or whitespace-separated text file. Blank lines and lines starting with
 * '#' are skipped; the first other line is a header when one of its fields is
 * not a number. Every row must have as many fields as the first one; every
 * value asked for must be a finite number.
 */
Columns read_columns(const std::string &path, const std::vector<std::string> &columnNames);

/**
 * Reads the whole of text (blanks around it and quotes aside) as a decimal
 * number; false when it is not one. "inf" and "nan" read as such.
 */
bool parse_number(const std::string &text, double &v);

/** Shortest text that reads back as exactly v ("nan", "inf", "-inf" for those). */
std::string format_double(double v);

/** v as a JSON value: format_double, or null when not finite. */
std::string json_number(double v);

/** s as a CSV field: quoted (quotes doubled) when it holds a comma, a quote or a line end. */
std::string csv_field(const std::string &s);

/** s as a JSON string literal. */
std::string json_string(const std::string &s);

} // namespace krevlin_tool

#endif
