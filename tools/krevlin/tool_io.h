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
#include <stdexcept>
#include <string>
#include <vector>

namespace krevlin_tool {

/** An input or a setting rejected; what() is the whole message (file:line: what). */
class InputError : public std::runtime_error {
public:
    explicit InputError(const std::string &message) : std::runtime_error(message) {}
};

/** A library call that failed on accepted input. */
class LibraryError : public std::runtime_error {
public:
    explicit LibraryError(const std::string &message) : std::runtime_error(message) {}
};

/** Exit statuses of the file subcommands. */
enum ExitStatus { kExitOk = 0, kExitInput = 1, kExitLibrary = 3 };

/**
 * Runs a subcommand's body; prints "krevlin NAME: message" to stderr for an
 * InputError (returns kExitInput), a LibraryError or a failed allocation
 * (returns kExitLibrary); otherwise returns what body returns.
 */
int run_guarded(const char *name, const std::function<int()> &body);

/** The whole content of a file; InputError when it cannot be opened or read. */
std::string read_file(const std::string &path);

/** How a file of samples is read. */
enum class SampleFormat { Auto, Binary, Text };

/** Samples of a file and where they came from (for the report). */
struct Samples {
    std::vector<std::int16_t> values;
    std::string source;  // e.g. "file.csv, column 'raw'"
};

/**
 * Raw 16-bit samples from path: binary (little-endian, two bytes a sample) or
 * text (one sample per line, or the column `column` of a CSV file, by name or
 * 1-based number; empty: the file must have one column). Auto takes the
 * extensions .bin, .raw, .i16 and .dat as binary and anything else as text.
 * A text sample is a number with a whole value within -32768 .. 32767.
 */
Samples read_samples(const std::string &path, SampleFormat format, const std::string &column);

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

/** s as a JSON string literal. */
std::string json_string(const std::string &s);

/**
 * Output that appears whole or not at all: to a file, written to a temporary
 * file beside it and renamed over it by commit(); to standard output ("-" or
 * empty), written directly (the caller writes only after every input has been
 * accepted). Not committed: the temporary file is removed, the target untouched.
 */
class Output {
public:
    explicit Output(const std::string &path);
    ~Output();
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    std::FILE *stream() const { return stream_; }
    bool is_stdout() const { return path_.empty(); }
    const std::string &path() const { return path_; }
    /** Flushes and moves the file into place; InputError when that fails. */
    void commit();

private:
    std::string path_;
    std::string temp_;
    std::FILE *stream_ = nullptr;
    bool done_ = false;
};

} // namespace krevlin_tool

#endif
