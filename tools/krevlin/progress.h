// SPDX-License-Identifier: BSD-3-Clause
/*
 * progress.h - a progress bar on standard error for long work: what is done,
 * the rate and the time left; shown only when standard error is a terminal.
 */
#ifndef KREVLIN_TOOL_PROGRESS_H
#define KREVLIN_TOOL_PROGRESS_H

#include <chrono>
#include <string>

namespace krevlin_tool {

class Progress {
public:
    /**
     * `unit` names what is counted ("samples", "pulses"); total 0 when not
     * known. Shown when `enabled` and standard error is a terminal.
     */
    Progress(std::string unit, long long total, bool enabled);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    /** `done` of the total so far; redrawn at most five times a second. */
    void update(long long done);

private:
    std::string unit_;
    long long total_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

} // namespace krevlin_tool

#endif
