/*
 * krevlin - the library's command-line tool.
 *
 * Each subcommand registers itself through commands.h; main only builds the
 * CLI11 application and dispatches.
 */
#include "commands.h"

#include "KREV_version.h"

#include <CLI/CLI.hpp>

#include <string>

int main(int argc, char **argv)
{
    CLI::App app{"krevlin: LLRF signal processing with libKrevlin", "krevlin"};
    // The version of the library the tool runs with, which is the one it reports on.
    app.set_version_flag("--version", std::string("krevlin ") + KREV_version());
    app.require_subcommand(1);
    int status = 0;
    krevlin_tool::register_commands(app, status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        return app.exit(e);
    }
    return status;
}
