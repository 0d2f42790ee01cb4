// SPDX-License-Identifier: BSD-3-Clause
/*
 * krevlin demo - the library at work on built-in data.
 *
 * The report is made of sections, each from a file of its own with its own
 * flags: the waveform road (demo_waveform.cpp), then the IQ modulator
 * calibration and the measurement fits (demo_calib.cpp), the cavity
 * diagnostics (demo_cavity.cpp). A later section is
 * one more add_*_options call and one more *_report call below.
 */
#include "command.h"
#include "demo_calib.h"
#include "demo_cavity.h"
#include "demo_waveform.h"

#include <cstdio>
#include <memory>

namespace krevlin_tool {

namespace {

void add_demo(CLI::App &app, int &status)
{
    CLI::App *cmd = app.add_subcommand(
        "demo", "Synthesise an RF acquisition, an IQ modulator, I/Q scans and a cavity pulse, and recover them");
    cmd->footer(help_footer(
        "Prints one report in sections: the waveform road, the IQ modulator\n"
        "calibration, the measurement fits and the cavity diagnostics. Exit status 1\n"
        "here: a recovered value lies outside the bound the noise explains.",
        {"krevlin demo --amplitude 12000 --phase -60 --noise 100 --window-start 2000 \\\n"
         "--window-length 50000 --no-timing"}));
    auto waveform = std::make_shared<WaveformDemoSettings>();
    add_waveform_demo_options(*cmd, *waveform);
    cmd->callback([waveform, &status]() {
        check_waveform_demo_settings(*waveform);
        std::printf("krevlin demo: one RF acquisition through the waveform road\n\n");
        const int waveformStatus = demo_waveform_report(*waveform, stdout);
        std::printf("\n");
        const int calibStatus = demo_calibration_report(stdout);
        std::printf("\n");
        const int fitsStatus = demo_fits_report(stdout);
        std::printf("\n");
        const int cavityStatus = demo_cavity_report(stdout);
        // The first section that failed gives the exit status.
        status = waveformStatus != 0 ? waveformStatus
                 : calibStatus != 0  ? calibStatus
                 : fitsStatus != 0   ? fitsStatus
                                     : cavityStatus;
    });
}

const Registration registration("demo", 10, add_demo);

} // namespace

} // namespace krevlin_tool
