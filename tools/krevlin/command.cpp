// SPDX-License-Identifier: BSD-3-Clause
/*
 * command.cpp - the registry of subcommands, the exit statuses and the option
 * checks shared by every subcommand.
 */
#include "command.h"
#include "tool_io.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

namespace krevlin_tool {

// The wording repeats the ExitStatus values of command.h by hand, so a status added or renumbered
// there must be changed here as well.
const char *const kExitStatusHelp =
    "Exit status:\n"
    "  0  done\n"
    "  1  an input or a setting was rejected (nothing written)\n"
    "  2  a bad command line (\"krevlin: ...\" on standard error; nothing written)\n"
    "  3  a library call failed\n"
    "  4  an output could not be written (a regular file given with -o keeps its\n"
    "     old content; a FIFO, a device or standard output may hold part of it)";

namespace {

std::vector<Command> &registry()
{
    // A static inside a function is built on its first use. Registration objects in different
    // source files are constructed in no fixed order relative to each other, and a namespace-scope
    // vector might not exist yet when the first of them is added.
    static std::vector<Command> all;
    return all;
}

} // namespace

Registration::Registration(const char *name, int order, AddCommand add)
{
    registry().push_back(Command{name, order, add});
}

std::vector<Command> commands()
{
    // Sorts a copy, so the registry keeps its order of registration. Two commands with the same
    // order number would come out in an unspecified sequence, as std::sort is not stable.
    std::vector<Command> all = registry();
    std::sort(all.begin(), all.end(),
              [](const Command &a, const Command &b) { return a.order < b.order; });
    return all;
}

int run_guarded(const char *name, const std::function<int()> &body)
{
    const auto fail = [name](const char *what, int status) {
        std::fprintf(stderr, "krevlin %s: %s\n", name, what);
        return status;
    };
    // The four error classes are siblings, so the sequence of the handlers does not matter. An
    // exception of another type is not caught here and passes on to the caller.
    try {
        return body();
    } catch (const InputError &e) {
        return fail(e.what(), kExitInput);
    } catch (const UsageError &e) {
        return fail(e.what(), kExitUsage);
    } catch (const LibraryError &e) {
        return fail(e.what(), kExitLibrary);
    } catch (const OutputError &e) {
        return fail(e.what(), kExitOutput);
    } catch (const std::bad_alloc &) {
        return fail("out of memory", kExitLibrary);
    }
}

std::string help_footer(const std::string &description, const std::vector<std::string> &examples)
{
    std::string text = description + "\n\n" + (examples.size() == 1 ? "Example:\n" : "Examples:\n");
    for (const auto &e : examples) {
        std::size_t start = 0;
        while (start < e.size()) {
            // Splits an example at its line breaks. The first line is indented by two blanks and
            // each later one by six, so "a \\\nb" prints b further in, as a continuation of the
            // same command.
            const std::size_t end = e.find('\n', start);
            const std::size_t stop = end == std::string::npos ? e.size() : end;
            text += (start == 0 ? "  " : "      ") + e.substr(start, stop - start) + "\n";
            start = stop + 1;
        }
    }
    return text + kExitStatusHelp;
}

// Both references are stored in the options and written during parsing, so they must outlive it.
// The help shows whatever value output holds at this moment as the default.
void add_result_options(CLI::App &cmd, std::string &output, bool &json)
{
    cmd.add_option("-o,--output", output, "Write the result to this file ('-': standard output)")
        ->capture_default_str();
    cmd.add_flag("--json", json, "Write the result as JSON");
}

namespace {

std::string trimmed(const std::string &text)
{
    const std::size_t a = text.find_first_not_of(" \t");
    // Text that is empty or all blanks has no first character to keep, and returns empty before
    // the length is computed.
    if (a == std::string::npos) {
        return std::string();
    }
    const std::size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
}

} // namespace

CLI::Validator finite_number()
{
    return CLI::Validator(
        [](std::string &text) -> std::string {
            // The trimmed text is written back into the argument, so later checks and the
            // conversion see it without blanks. This takes effect only when the validator is
            // attached with transform; CLI11's check discards changes.
            text = trimmed(text);
            double v;
            if (!parse_number(text, v) || !std::isfinite(v)) {
                return "must be a finite number, not '" + text + "'";
            }
            return std::string();
        },
        "NUMBER");
}

CLI::Validator number_from(double low, bool strict)
{
    return CLI::Validator(
        [low, strict](std::string &text) -> std::string {
            text = trimmed(text);
            double v;
            if (!parse_number(text, v) || !std::isfinite(v)) {
                return "must be a finite number, not '" + text + "'";
            }
            // With low at 0, the text "0" is refused when strict and accepted otherwise.
            if (strict ? !(v > low) : !(v >= low)) {
                return std::string("must be ") + (strict ? "above " : "at least ") +
                       format_double(low) + ", not " + text;
            }
            return std::string();
        },
        "NUMBER");
}

CLI::Validator whole_number(long long low, long long high)
{
    return CLI::Validator(
        [low, high](std::string &text) -> std::string {
            text = trimmed(text);
            long long v = 0;
            const char *end = text.data() + text.size();
            // std::from_chars does not accept a leading plus sign, so it is stepped over here and
            // "+7" reads as 7.
            const char *begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
            const auto r = std::from_chars(begin, end, v);
            // Comparing the stop position with the end refuses trailing characters: "1.5" stops at
            // the point. A number too large for long long is refused through the error code, not
            // wrapped.
            if (text.empty() || r.ptr != end || r.ec != std::errc() || v < low || v > high) {
                return "must be a whole number within " + std::to_string(low) + " .. " +
                       std::to_string(high) + ", not '" + text + "'";
            }
            return std::string();
        },
        "INT");
}

std::string count_of(long long n, const char *singular, const char *plural)
{
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

} // namespace krevlin_tool
