// SPDX-License-Identifier: BSD-3-Clause
/*
 * krevlin - the library's command-line tool.
 *
 * Each subcommand adds itself to the registry (command.h); main only builds
 * the CLI11 application from it, dispatches, and turns a bad command line
 * into exit status 2 with "krevlin: ..." and a failed final write into 4.
 */
#include "command.h"
#include "output.h"

#include "KREV_version.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    using namespace krevlin_tool;
    // A closed pipe or a file size limit is a failed write (exit status 4),
    // reported as such, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    CLI::App app{"krevlin: LLRF signal processing with libKrevlin", "krevlin"};
    // The version of the library the tool runs with, which is the one it reports on.
    app.set_version_flag("--version", std::string("krevlin ") + KREV_version());
    app.require_subcommand(1);
    app.footer(std::string("Each subcommand has --help with an example.\n") + kExitStatusHelp);
    int status = 0;
    for (const Command &c : commands()) {
        c.add(app, status);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() == 0) {
            status = app.exit(e);  // --help, --version
        } else {
            std::fprintf(stderr, "krevlin: %s\nRun 'krevlin --help' or 'krevlin SUBCOMMAND --help' "
                                 "for more information.\n",
                         e.what());
            return kExitUsage;
        }
    }
    // What is still buffered on standard output, checked like every write.
    std::cout.flush();
    const bool coutFailed = !std::cout;
    const int flushed = std::fflush(stdout);
    if (coutFailed || flushed != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "krevlin: cannot write to standard output\n");
        return kExitOutput;
    }
    const int last = run_guarded(argc > 1 ? argv[1] : "", []() {
        standard_output().flush();
        return 0;
    });
    return last != 0 ? last : status;
}
