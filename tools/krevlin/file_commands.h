/*
 * file_commands.h - the file subcommands of krevlin (demod, calib, circle,
 * cosfit): their options, filled by the command line, and their bodies.
 *
 * Each body lives in a file of its own (demod.cpp, ...) that does not see
 * CLI11; the four are registered with the command line in file_commands.cpp,
 * the one source of them that includes the (large, header-only) CLI11.
 * A body throws InputError or LibraryError (tool_io.h) for what it rejects
 * and writes nothing then; it returns the exit status otherwise.
 */
#ifndef KREVLIN_TOOL_FILE_COMMANDS_H
#define KREVLIN_TOOL_FILE_COMMANDS_H

#include <string>
#include <vector>

namespace krevlin_tool {

/** krevlin demod: the file, its format and the record's settings. */
struct DemodOptions {
    std::string file;
    std::string format = "auto";  // auto, binary, text
    std::string column;           // of a CSV file: name or number from 1
    std::string scheme = "windowed";
    double sampleFreq_MHz = 0.0;
    double sampleDelay_ns = 0.0;
    double avgStartTime_ns = 0.0;
    double avgTime_ns = 0.0;
    double ampScale = 1.0;
    double phaOffset_deg = 0.0;
    int demodCoefIdCur = 0;
    // The windowed scheme in full precision (KREV_signalProcess.h): I/Q in
    // double, window means not truncated, and the sine fit over the window;
    // at an IF of cycles/period of the sampling frequency (3/14 is the record's).
    bool fullPrecision = false;
    int cycles = 3;
    int period = 14;
    std::string output = "-";
    bool averagesOnly = false;
    bool json = false;
    // Whether the options were given.
    bool startGiven = false;
    bool lengthGiven = false;
    bool indexGiven = false;
    bool pairGiven = false;
};

/** krevlin calib: the file's columns, the correction in force and the scales. */
struct CalibOptions {
    std::string file;
    std::string sentI = "sent_I", sentQ = "sent_Q", measuredI = "measured_I",
                measuredQ = "measured_Q";
    std::vector<double> corr{1.0, 0.0, 0.0, 1.0};
    std::vector<double> offset{0.0, 0.0};
    double phaImbalanceScale = 1.0;
    double offsetScale = -1.0;
    std::string output = "-";
    bool json = false;
};

/** krevlin circle: the file's columns, the fit and the outlier rejection. */
struct CircleOptions {
    std::string file;
    std::string xColumn = "1", yColumn = "2";
    std::string method = "kasa";  // kasa, hyper, geometric
    double xerr = 3.0, yerr = 3.0, aerr = 1.1;
    int maxIteration = 0;
    std::string output = "-";
    bool json = false;
    bool rejecting = false;  // an outlier option was given
};

/** krevlin cosfit: the file's columns. */
struct CosfitOptions {
    std::string file;
    std::string phaseColumn = "1", valueColumn = "2";
    std::string output = "-";
    bool json = false;
};

int run_demod(DemodOptions &o);
int run_calib(const CalibOptions &o);
int run_circle(CircleOptions &o);
int run_cosfit(const CosfitOptions &o);

} // namespace krevlin_tool

#endif
