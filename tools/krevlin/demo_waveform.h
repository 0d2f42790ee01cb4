/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * demo_waveform.h - the waveform section of `krevlin demo`: one synthesised
 * RF acquisition through the library's waveform road.
 */
#ifndef KREVLIN_TOOL_DEMO_WAVEFORM_H
#define KREVLIN_TOOL_DEMO_WAVEFORM_H

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>

namespace krevlin_tool {

/** What the section synthesises and how the record is set. */
struct WaveformDemoSettings {
    // The acquisition.
    double amplitude = 20000.0;  // carrier amplitude, counts
    double phase_deg = 30.0;     // carrier phase against the demodulation reference, degrees
    double offset = 150.0;       // DC offset, counts
    double noise = 30.0;         // Gaussian noise, counts rms
    std::uint64_t seed = 1;      // of the noise
    // The record's settings.
    double sampleFreq_MHz = 100.0;
    double sampleDelay_ns = 200.0;
    double avgStartTime_ns = 10000.0;
    double avgTime_ns = 400000.0;
    double ampScale = 5e-5;      // MV per count
    double phaOffset_deg = -25.0;
    int demodCoefIdCur = 3;
    // The timing line.
    bool timing = true;
    int repeat = 20;
};

/** Adds the section's flags to the demo subcommand, bound to settings. */
void add_waveform_demo_options(CLI::App &cmd, WaveformDemoSettings &settings);

/**
 * Checks the settings together (the flags' own ranges are checked by CLI11);
 * throws CLI::ValidationError with a message naming the flag.
 */
void check_waveform_demo_settings(const WaveformDemoSettings &settings);

/**
 * Synthesises the acquisition, runs ORVIK_RFWaveformDemod, ORVIK_RFWaveformIQ2AP
 * and ORVIK_RFWaveformAvg on it and prints the report to out.
 * @return 0 the recovered amplitude and phase are within the bound the noise
 *         and the road's truncations explain; 1 they are not; 3 a library call failed
 */
int demo_waveform_report(const WaveformDemoSettings &settings, std::FILE *out);

} // namespace krevlin_tool

#endif
