// SPDX-License-Identifier: BSD-3-Clause
/*
 * output.cpp - checked writes and the output file of -o.
 */
#include "output.h"
#include "command.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace krevlin_tool {

// The note ends each failure message of this sink and tells the user what state the output was
// left in.
Sink::Sink(int fd, std::string name, std::string note)
    : fd_(fd), name_(std::move(name)), note_(std::move(note))
{
    buffer_.reserve(kBuffer);
}

// Throws on each call. The error number is a parameter because cleanup done before the call may
// change errno.
void Sink::fail(const char *what, int err) const
{
    throw OutputError(std::string("cannot ") + what + " " + name_ + ": " + std::strerror(err) +
                      note_);
}

// write may take fewer bytes than asked, for instance on a pipe, so the loop goes on from where it
// stopped; a call interrupted by a signal before writing anything is repeated.
void Sink::put(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write to", errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Sink::drain()
{
    // The buffer is emptied before the write, so that when put throws, a later flush does not send
    // the same bytes again. Its capacity may go with the move, hence the new reserve.
    const std::string pending = std::move(buffer_);
    buffer_.clear();
    buffer_.reserve(kBuffer);
    put(pending.data(), pending.size());
}

void Sink::flush()
{
    drain();
}

Sink &standard_output()
{
    // Made on first use and shared by all callers, so their output goes through one buffer and
    // keeps its order.
    static Sink s(1, "standard output", " (part of the output may have been written)");
    return s;
}

Sink &standard_error()
{
    static Sink s(2, "standard error", " (part of the output may have been written)");
    return s;
}

namespace {

std::string single_quoted(const std::string &s)
{
    return "'" + s + "'";
}

std::string directory_of(const std::string &path)
{
    // "out.csv" gives ".", "/out.csv" gives "/", and "a/b.csv" gives "a".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a dangling symbolic link names (links followed up to a limit); the
// path itself when it is no link.
std::string link_target(std::string path)
{
    // The limit ends the walk when links form a loop.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // lstat fails on a name that does not exist, which is where a dangling link ends: that
        // name is the file to create.
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::vector<char> buf(static_cast<std::size_t>(PATH_MAX) + 1);
        const ssize_t n = readlink(path.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) {
            return path;
        }
        const std::string to(buf.data(), static_cast<std::size_t>(n));
        // A relative target counts from the directory of the link, not from the working directory:
        // "d/a" pointing to "../b" becomes "d/../b".
        path = !to.empty() && to[0] == '/' ? to : directory_of(path) + "/" + to;
    }
    return path;
}

} // namespace

// Chooses one of three routes: standard output, direct writing into something that is not a
// regular file, or a temporary file that takes effect in commit().
Output::Output(const std::string &path, const std::vector<std::string> &inputs)
    : path_(path == "-" ? std::string() : path)
{
    if (path_.empty()) {
        fd_ = 1;
        sink_ = &standard_output();
        return;
    }
    struct stat st;
    const bool exists = stat(path_.c_str(), &st) == 0;
    if (exists) {
        // Compares device and inode, not names, so an input reached through another spelling, a
        // symbolic link or a hard link is recognised, before anything is opened for writing.
        for (const auto &in : inputs) {
            struct stat is;
            if (in != "-" && stat(in.c_str(), &is) == 0 && is.st_dev == st.st_dev &&
                is.st_ino == st.st_ino) {
                throw UsageError("-o " + single_quoted(path_) + " would overwrite the input " + single_quoted(in));
            }
        }
    }
    const std::string name = single_quoted(path_);
    if (exists && S_ISDIR(st.st_mode)) {
        throw OutputError("cannot write " + name + ": it is a directory");
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A FIFO, a device or a socket: written through.
        fd_ = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            throw OutputError("cannot open " + name + ": " + std::strerror(errno));
        }
        sink_ = new Sink(fd_, name, " (part of the output may have been written there)");
        return;
    }
    if (exists) {
        // Resolves symbolic links so that the rename in commit() replaces the file they lead to
        // and leaves the links in place.
        char *real = realpath(path_.c_str(), nullptr);
        target_ = real != nullptr ? real : path_;
        std::free(real);
        // A rename would give new content to this one name and leave the other hard links on the
        // old file.
        inPlace_ = st.st_nlink > 1;
    } else {
        target_ = link_target(path_);
    }
    // The temporary file sits beside the target because rename works only within one file system.
    std::string pattern = directory_of(target_) + "/.krevlin-XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    fd_ = mkstemp(temp.data());
    if (fd_ < 0) {
        throw OutputError("cannot write " + name + ": " + std::strerror(errno));
    }
    temp_ = temp.data();
    if (exists) {
        // The old file's mode and, where permitted, its owner.
        if (fchown(fd_, st.st_uid, st.st_gid) != 0) {
            // Not the owner: the file is ours then, as any new file would be.
        }
        // Comes after fchown, which may clear the set-user-ID and set-group-ID bits. The mask
        // drops the file type from st_mode.
        fchmod(fd_, st.st_mode & 07777);
    } else {
        // The umask can only be read by setting it, so it is put back at once. mkstemp creates
        // files with mode 0600; with a umask of 022 this makes it 0644, as for an ordinarily
        // created file.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
    sink_ = new Sink(fd_, name,
                     exists ? " (the file keeps its old content)" : " (no file was made)");
}

Output::~Output()
{
    // The standard output sink is shared and not owned here. Without a completed hand-over in
    // commit(), the temporary file is removed, so an exception during the output leaves the target
    // as it was.
    if (fd_ != 1) {
        delete sink_;
        if (!done_ && fd_ >= 0) {
            close(fd_);
        }
        if (!done_ && !temp_.empty()) {
            unlink(temp_.c_str());
        }
    }
}

void Output::commit()
{
    // Done while done_ is still false: if this throws, the destructor closes the descriptor and
    // removes the temporary file.
    sink_->flush();
    if (fd_ == 1) {
        return;
    }
    // From here on the destructor leaves the descriptor and the temporary file alone, so the steps
    // below deal with them.
    done_ = true;
    const int fd = fd_;
    fd_ = -1;
    if (temp_.empty()) {
        if (close(fd) != 0) {
            sink_->fail("close", errno);
        }
        return;
    }
    // Does not return, since fail() throws. Callers pass errno by value, so the unlink cannot
    // disturb it.
    const auto failed = [&](const char *what, int err) {
        unlink(temp_.c_str());
        sink_->fail(what, err);
    };
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on an incomplete file.
    if (fsync(fd) != 0) {
        const int err = errno;
        close(fd);
        failed("write", err);
    }
    if (close(fd) != 0) {
        failed("write", errno);
    }
    if (!inPlace_) {
        // The rename swaps the file in one step: other processes see either the old content or the
        // complete new one.
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
            failed("replace", errno);
        }
        return;
    }
    // Several hard links: the complete output copied into the file itself.
    const int from = open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    // O_TRUNC empties the target at this point, so it is opened only once the temporary file is
    // open for reading.
    const int to = from < 0 ? -1 : open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (from < 0 || to < 0) {
        const int err = errno;
        if (from >= 0) {
            close(from);
        }
        failed("write", err);
    }
    // A sink of its own, because the note of sink_ says that the old content is kept, which no
    // longer holds after the truncation.
    Sink copy(to, single_quoted(path_), " (part of the output may have been written there)");
    std::vector<char> buf(1 << 16);
    ssize_t n;
    while ((n = read(from, buf.data(), buf.size())) > 0) {
        copy.write(std::string_view(buf.data(), static_cast<std::size_t>(n)));
    }
    close(from);
    copy.flush();
    if (fsync(to) != 0 || close(to) != 0) {
        failed("write", errno);
    }
    // On this route no rename has used up the temporary file, so it is removed here.
    unlink(temp_.c_str());
}

} // namespace krevlin_tool
