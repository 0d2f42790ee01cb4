// SPDX-License-Identifier: BSD-3-Clause
/*
 * command.h - what every krevlin subcommand shares: the registry it adds
 * itself to, the exit statuses and the errors that map onto them, and the
 * option checks of the command line.
 *
 * A subcommand is one source file: its options, its body and a
 * `const Registration` object naming it. main() builds the command line from
 * the registry, so a new subcommand needs no edit anywhere else; the tests
 * enumerate the subcommands from `krevlin --help`.
 */
#ifndef KREVLIN_TOOL_COMMAND_H
#define KREVLIN_TOOL_COMMAND_H

#include <CLI/CLI.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace krevlin_tool {

/** Exit statuses of every subcommand (the table of kExitStatusHelp). */
enum ExitStatus {
    kExitOk = 0,       // done
    kExitInput = 1,    // an input or a setting was rejected; nothing written
    kExitUsage = 2,    // a bad command line; nothing read, nothing written
    kExitLibrary = 3,  // a library call failed on accepted input
    kExitOutput = 4    // an output could not be written
};

/** The exit status table, as --help of every subcommand ends. */
extern const char *const kExitStatusHelp;

/** An input or a setting rejected; what() is the whole message (file:line: what). */
class InputError : public std::runtime_error {
public:
    explicit InputError(const std::string &message) : std::runtime_error(message) {}
};

/** A command line the subcommand cannot act on (beyond what CLI11 checks). */
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string &message) : std::runtime_error(message) {}
};

/** A library call that failed on accepted input. */
class LibraryError : public std::runtime_error {
public:
    explicit LibraryError(const std::string &message) : std::runtime_error(message) {}
};

/** A write, flush or close that failed; the message names the stream. */
class OutputError : public std::runtime_error {
public:
    explicit OutputError(const std::string &message) : std::runtime_error(message) {}
};

/**
 * Runs a subcommand's body; prints "krevlin NAME: message" to standard error
 * for each error above and returns its status (a failed allocation is
 * kExitLibrary); otherwise returns what body returns.
 */
int run_guarded(const char *name, const std::function<int()> &body);

/** Adds a subcommand to app; the one that runs stores its exit status in status. */
using AddCommand = void (*)(CLI::App &app, int &status);

/** One subcommand in the registry. */
struct Command {
    const char *name;
    int order;  // place in --help
    AddCommand add;
};

/** Every subcommand, in the order of --help. */
std::vector<Command> commands();

/** A static object of this type adds a subcommand to the registry. */
struct Registration {
    Registration(const char *name, int order, AddCommand add);
};

/**
 * The --help footer of a subcommand: its description, then "Example:" or
 * "Examples:" with each line of examples indented by two blanks (each example a
 * command line that runs from the source tree; a trailing '\' continues it),
 * then the exit statuses.
 */
std::string help_footer(const std::string &description, const std::vector<std::string> &examples);

/** The options of a subcommand that writes one result: -o,--output FILE and --json. */
void add_result_options(CLI::App &cmd, std::string &output, bool &json);

/** CLI11 check: a finite decimal number (blanks around it are dropped). */
CLI::Validator finite_number();

/** CLI11 check: a finite number at least `low` (above it when `strict`). */
CLI::Validator number_from(double low, bool strict);

/** CLI11 check: a whole number within low .. high (blanks around it are dropped). */
CLI::Validator whole_number(long long low, long long high);

/** "1 sample", "2 samples". */
std::string count_of(long long n, const char *singular, const char *plural);

} // namespace krevlin_tool

#endif
