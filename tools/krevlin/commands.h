/*
 * commands.h - subcommands of the krevlin tool.
 */
#ifndef KREVLIN_TOOL_COMMANDS_H
#define KREVLIN_TOOL_COMMANDS_H

#include <CLI/CLI.hpp>

namespace krevlin_tool {

/** Adds every subcommand to app; the one that runs stores its exit status in status. */
void register_commands(CLI::App &app, int &status);

/** krevlin demo: one synthesised acquisition through the waveform road. */
void register_demo(CLI::App &app, int &status);

} // namespace krevlin_tool

#endif
