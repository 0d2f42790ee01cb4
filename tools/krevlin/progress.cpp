// SPDX-License-Identifier: BSD-3-Clause
/*
 * progress.cpp - the progress bar of long work.
 */
#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace krevlin_tool {

// Draws a one-line status on standard error and keeps rewriting it in place. The constructor
// decides once whether anything is shown and starts the clock. After that, update drops calls that
// come too soon after the last drawing, and the destructor wipes the line if one was ever drawn.
Progress::Progress(std::string unit, long long total, bool enabled)
    : unit_(std::move(unit)), total_(total), shown_(enabled && isatty(2) == 1),
      start_(std::chrono::steady_clock::now()), last_(start_)
{
}

Progress::~Progress()
{
    if (drawn_) {
        std::fprintf(stderr, "\r\033[K");
    }
}

void Progress::update(long long done)
{
    if (!shown_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // last_ starts equal to start_, so work that ends within 200 ms never draws a bar.
    if (now - last_ < std::chrono::milliseconds(200)) {
        return;
    }
    last_ = now;
    const double secs = std::chrono::duration<double>(now - start_).count();
    const double rate = secs > 0.0 ? static_cast<double>(done) / secs : 0.0;
    char line[160];
    if (total_ > 0) {
        const double part = static_cast<double>(done) / static_cast<double>(total_);
        const int width = 24;
        // With 30 of 120 done, part is 0.25 and 6 of the 24 cells are filled; the clamp below
        // holds a done beyond total_ at 24.
        const int full = static_cast<int>(part * width);
        std::string bar(static_cast<std::size_t>(full < width ? full : width), '#');
        bar.resize(width, '.');
        const double left = rate > 0.0 ? static_cast<double>(total_ - done) / rate : 0.0;
        std::snprintf(line, sizeof line, "\r[%s] %lld of %lld %s, %.3g %s/s, %d:%02d left\033[K",
                      bar.c_str(), done, total_, unit_.c_str(), rate, unit_.c_str(),
                      static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    } else {
        std::snprintf(line, sizeof line, "\r%lld %s, %.3g %s/s\033[K", done, unit_.c_str(), rate,
                      unit_.c_str());
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
    drawn_ = true;
}

} // namespace krevlin_tool
