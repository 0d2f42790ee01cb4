/*
 * krevlin demo - the library at work on built-in data.
 *
 * The report is made of sections, each from a file of its own with its own
 * flags: the waveform road (demo_waveform.cpp). A later section is one more
 * add_*_options call and one more *_report call below.
 */
#include "commands.h"
#include "demo_waveform.h"

#include <cstdio>
#include <memory>

namespace krevlin_tool {

void register_demo(CLI::App &app, int &status)
{
    CLI::App *cmd = app.add_subcommand(
        "demo", "Synthesise one RF acquisition and recover its amplitude and phase");
    cmd->footer("Example: krevlin demo --amplitude 12000 --phase -60 --noise 100 "
                "--window-start 2000 --window-length 50000\n"
                "Exit status: 0 recovered within the bound, 1 outside it, other values "
                "for bad flags or a failed call.");
    auto waveform = std::make_shared<WaveformDemoSettings>();
    add_waveform_demo_options(*cmd, *waveform);
    cmd->callback([waveform, &status]() {
        check_waveform_demo_settings(*waveform);
        std::printf("krevlin demo: one RF acquisition through the waveform road\n\n");
        status = demo_waveform_report(*waveform, stdout);
    });
}

} // namespace krevlin_tool
