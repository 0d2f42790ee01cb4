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

/** krevlin demod FILE: raw samples from a file through the demodulation road. */
void register_demod(CLI::App &app, int &status);

/** krevlin calib FILE: one IQ modulator calibration step from sent and measured points. */
void register_calib(CLI::App &app, int &status);

/** krevlin circle FILE: circle fit, plain or rejecting outliers. */
void register_circle(CLI::App &app, int &status);

/** krevlin cosfit FILE: cosine fit of a phase scan. */
void register_cosfit(CLI::App &app, int &status);

} // namespace krevlin_tool

#endif
