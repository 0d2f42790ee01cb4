// SPDX-License-Identifier: BSD-3-Clause
/*
 * output.h - where the subcommands write: checked, buffered writes to a file
 * descriptor, and the output file given with -o.
 *
 * Every write, flush and close is checked; a failure throws OutputError
 * naming the stream (exit status 4). A regular file is written whole or not at
 * all: a temporary file in its directory, with its mode, synced and renamed
 * over it (a file with several hard links is copied into in place once the
 * temporary file is complete, so that the links stay). A path that is not a
 * regular file (a FIFO, a device) is written through, and a symbolic link is
 * followed to its target.
 */
#ifndef KREVLIN_TOOL_OUTPUT_H
#define KREVLIN_TOOL_OUTPUT_H

#include <string>
#include <string_view>
#include <vector>

namespace krevlin_tool {

/** Buffered, checked writes to a file descriptor (not owned). */
class Sink {
public:
    /** `name` for messages ("standard output", "'iq.csv'"); `note` ends them. */
    Sink(int fd, std::string name, std::string note = std::string());
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;
    ~Sink() = default;

    void write(std::string_view text)
    {
        if (buffer_.size() + text.size() > kBuffer) {
            drain();
        }
        if (text.size() > kBuffer) {
            put(text.data(), text.size());
        } else {
            buffer_.append(text);
        }
    }
    /** Writes out what is buffered; OutputError when that fails. */
    void flush();
    const std::string &name() const { return name_; }
    int fd() const { return fd_; }
    /** Throws the OutputError of a failed operation on the stream, errno `err`. */
    [[noreturn]] void fail(const char *what, int err) const;

private:
    static constexpr std::size_t kBuffer = 1 << 16;
    void drain();
    void put(const char *data, std::size_t size);
    int fd_;
    std::string name_;
    std::string note_;
    std::string buffer_;
};

/** Standard output and standard error as sinks. */
Sink &standard_output();
Sink &standard_error();

/** The output named by -o ("-": standard output). */
class Output {
public:
    /**
     * Opens path for writing. UsageError when it names one of `inputs` (the
     * same file, however reached); OutputError when it cannot be opened.
     */
    Output(const std::string &path, const std::vector<std::string> &inputs);
    ~Output();
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    Sink &sink() { return *sink_; }
    bool is_stdout() const { return fd_ == 1; }
    /** Flushes, syncs and puts the file in place; OutputError when that fails. */
    void commit();

private:
    std::string path_;    // as given
    std::string target_;  // the regular file replaced (a symbolic link followed)
    std::string temp_;    // the temporary file, when there is one
    bool inPlace_ = false;  // several hard links: copied into at commit
    int fd_ = -1;
    Sink *sink_ = nullptr;
    std::vector<char> storage_;
    bool done_ = false;
};

} // namespace krevlin_tool

#endif
