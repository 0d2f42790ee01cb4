/*
 * krevlin demo - placeholder until the waveform road is in place.
 */
#include "commands.h"

#include <cstdio>

namespace krevlin_tool {

void register_demo(CLI::App &app, int &status)
{
    CLI::App *cmd = app.add_subcommand("demo", "Synthesise one acquisition and recover it");
    cmd->callback([&status]() {
        std::puts("krevlin demo: the waveform road is not built yet");
        status = 0;
    });
}

} // namespace krevlin_tool
