/*
 * file_commands.cpp - the command lines of the file subcommands (demod,
 * calib, circle, cosfit): options, --help texts with their examples, and the
 * hand-over to the bodies in demod.cpp, calib.cpp, circle.cpp and cosfit.cpp.
 */
#include "commands.h"
#include "file_commands.h"
#include "tool_io.h"

#include <cmath>
#include <memory>
#include <string>

namespace krevlin_tool {

namespace {

// CLI11 check of an option's value: a finite decimal number.
CLI::Validator finite_number()
{
    // CLI11 takes an empty return string as "accepted" and a non-empty one as the error text, so
    // the two returns of the lambda are the whole result. The "NUMBER" argument is the description
    // that the help shows beside the option.
    return CLI::Validator(
        [](std::string &text) -> std::string {
            // Left without a value on purpose of order: the || below reads v only once
            // parse_number has returned true, so the parse must stay the left operand.
            double v;
            // isfinite is a separate condition because a double can also hold an infinity or a
            // NaN, and neither can serve as a frequency, time or scale.
            if (!parse_number(text, v) || !std::isfinite(v)) {
                return "must be a finite number, not '" + text + "'";
            }
            return std::string();
        },
        "NUMBER");
}

} // namespace

// Only describes the subcommand; nothing is demodulated during this call. The parse of app fills
// the options and then runs the callback, which stores the exit status. status is captured by
// reference, so the caller's variable must outlive the parse, and it keeps its value when another
// subcommand is chosen.
void register_demod(CLI::App &app, int &status)
{
    // add_option binds references to the fields of this object, and they are written during the
    // parse, after this function has returned. The copy of the shared pointer held by the callback
    // keeps the object alive until then; a local struct would leave those references dangling.
    auto o = std::make_shared<DemodOptions>();
    CLI::App *cmd = app.add_subcommand(
        "demod", "Demodulate raw digitiser samples from a file into I, Q, amplitude and phase");
    // No check for an existing file is attached, so a wrong path passes the command line stage and
    // is left to run_demod.
    cmd->add_option("FILE", o->file, "File of raw samples")->required();
    // capture_default_str copies the field's present value into the help, so the initial values in
    // DemodOptions are the defaults and the help follows a change made there.
    cmd->add_option("--format", o->format, "How FILE is read: auto (by extension), binary, text")
        ->check(CLI::IsMember({"auto", "binary", "text"}))
        ->capture_default_str();
    cmd->add_option("--column", o->column,
                    "Column of samples in a CSV file: a header name or a number from 1");
    cmd->add_option("--scheme", o->scheme, "windowed (3/14, record) or iq (1/4, arrays)")
        ->check(CLI::IsMember({"windowed", "iq"}))
        ->capture_default_str();
    cmd->add_option("--sample-freq", o->sampleFreq_MHz, "Sampling frequency, MHz (sampleFreq_MHz)")
        ->required()
        ->check(finite_number());
    cmd->add_option("--sample-delay", o->sampleDelay_ns, "Time of sample 0, ns (sampleDelay_ns)")
        ->check(finite_number())
        ->capture_default_str();
    // The window's defaults depend on the samples read, so there is no fixed value to capture and
    // the help states them in words. The callback records whether this option and --window-length
    // were given.
    cmd->add_option("--window-start", o->avgStartTime_ns,
                    "Start of the averaging window, ns (avgStartTime_ns); default: sample 0")
        ->check(finite_number());
    cmd->add_option("--window-length", o->avgTime_ns,
                    "Length of the averaging window, ns (avgTime_ns); default: to the last sample")
        ->check(finite_number());
    cmd->add_option("--amp-scale", o->ampScale, "Amplitude scale per count (ampScale)")
        ->check(finite_number())
        ->capture_default_str();
    cmd->add_option("--phase-offset", o->phaOffset_deg, "Phase offset, degrees (phaOffset_deg)")
        ->check(finite_number())
        ->capture_default_str();
    // A check sees one option's text only, so just the lower bound can be tested here. The upper
    // bound is --period, which may come later on the command line; the callback compares the two
    // after the parse.
    cmd->add_option("--demod-index", o->demodCoefIdCur,
                    "Coefficient index of the first sample, 0..13 (demodCoefIdCur; windowed; "
                    "0 .. period-1 with --period)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    cmd->add_flag("--full-precision", o->fullPrecision,
                  "Windowed scheme in double precision: I/Q not truncated to 16 bits, window "
                  "means not truncated, and the sine fit over the window (KREV_)");
    // The range keeps M and N at 1 or more and within a 32-bit signed int. The conditions that tie
    // the two together, gcd(M, N) = 1 and 2M < N, are beyond a check on a single option.
    cmd->add_option("--cycles", o->cycles,
                    "IF of the windowed scheme: cycles periods in --period samples (with "
                    "--full-precision)")
        ->check(CLI::Range(1, 2147483647))
        ->capture_default_str();
    cmd->add_option("--period", o->period, "Samples in which the IF makes --cycles periods")
        ->check(CLI::Range(1, 2147483647))
        ->capture_default_str();
    // The option pointer is kept because --averages-only needs it for its exclusion.
    CLI::Option *output =
        cmd->add_option("-o,--output", o->output, "CSV of the samples to this file ('-': standard output)")
            ->capture_default_str();
    // excludes looks at what was typed, not at the value: the default of --output does not clash
    // with this flag, an explicit -o does.
    cmd->add_flag("--averages-only", o->averagesOnly, "Write no CSV; only the window averages")
        ->excludes(output);
    cmd->add_flag("--json", o->json, "Window averages as JSON");
    // Worked numbers of the first example: at 100 MHz a sample lasts 10 ns, so 1400 ns is 140
    // samples and 39200 ns is 3920 samples. Both are whole multiples of the 14-sample IF period
    // (10 and 280 periods), so the window covers complete periods.
    cmd->footer(
        "FILE is 16-bit little-endian binary (.bin, .raw, .i16, .dat, or --format\n"
        "binary) or text: one sample per line, or a CSV or blank-separated table with\n"
        "the column chosen by --column. Blank lines and lines starting with '#' are\n"
        "skipped; a first line that is not all numbers is the header.\n"
        "Schemes:\n"
        "  windowed  the record path of an IOC: ORVIK_RFWaveformDemod,\n"
        "            ORVIK_RFWaveformIQ2AP and ORVIK_RFWaveformAvg on one waveform\n"
        "            record; IF at 3/14 of the sampling frequency; at most 65536\n"
        "            samples (a longer file is refused).\n"
        "  iq        IQ sampling, ORVIK_rfDemod_IQ on arrays of any length; IF at 1/4\n"
        "            of the sampling frequency; a window running past the last sample\n"
        "            is cut there.\n"
        "--full-precision (windowed): the same demodulator with its I/Q kept in double\n"
        "(KREV_demodNearIQ) and the window means not truncated (KREV_RFWaveformAvgFull\n"
        "on the record); adds the least-squares sine fit over the window's samples\n"
        "(KREV_fitSine_short: fitI, fitQ, fitOffset, fitResidualRms, fitAmp,\n"
        "fitPha_deg). With --cycles M --period N the IF is M/N of the sampling\n"
        "frequency (gcd(M, N) = 1, 0 < 2M < N; 1/4, 2/7, 7/33, ...): arrays of any\n"
        "length, the window cut at the last sample read, --demod-index 0 .. N-1.\n"
        "Writes index,I,Q,amplitude,phase_deg per sample (amplitude x ampScale, phase\n"
        "+ phaOffset_deg in [-180, 180]), then the window averages (avgDataI, avgDataQ,\n"
        "avgDataAmp, avgDataPha_deg): to standard output, or to standard error when the\n"
        "CSV goes to standard output. Without --window-length the window runs to the\n"
        "last sample read; without --window-start it starts at sample 0. Nothing is\n"
        "written when an input is rejected.\n"
        "\n"
        "Example:\n"
        "  krevlin demod examples/data/waveform.csv --column raw --sample-freq 100 \\\n"
        "      --window-start 1400 --window-length 39200 --amp-scale 5e-5 -o iq.csv\n"
        "  krevlin demod examples/data/waveform.csv --column raw --sample-freq 100 \\\n"
        "      --window-start 1400 --full-precision --averages-only\n"
        "Exit status: 0 done; 1 the input or a setting was rejected; 3 a library call\n"
        "failed; 100 and above: a bad command line.");
    // CLI11 calls this once the subcommand's arguments are all parsed, so values and counts are
    // final whatever their order. cmd can be held as a plain pointer because app owns the
    // subcommand.
    cmd->callback([o, cmd, &status]() {
        // The counts separate "given" from "left at the default", which the values cannot do:
        // --window-start 0 sets startGiven even if the field already held 0.
        o->startGiven = cmd->count("--window-start") > 0;
        o->lengthGiven = cmd->count("--window-length") > 0;
        o->indexGiven = cmd->count("--demod-index") > 0;
        // One of the pair is enough; the other then keeps its default, and run_demod receives
        // both.
        o->pairGiven = cmd->count("--cycles") > 0 || cmd->count("--period") > 0;
        // With --period 4 an index of 3 passes and 4 is refused with the range 0..3. The test
        // applies to either scheme, using the default period if none was given. It throws outside
        // run_guarded so that the error leaves the parse as a CLI11 one, with a code from 100 up,
        // and status is not written.
        if (o->demodCoefIdCur >= o->period) {
            throw CLI::ValidationError("--demod-index", "must be below the period, 0.." +
                                                            std::to_string(o->period - 1));
        }
        status = run_guarded("demod", [&]() { return run_demod(*o); });
    });
}


// Same pattern as register_demod, but every option here has a default that can be used as it
// stands, so the callback needs no counts and passes the options on directly.
void register_calib(CLI::App &app, int &status)
{
    auto o = std::make_shared<CalibOptions>();
    CLI::App *cmd = app.add_subcommand(
        "calib", "One IQ modulator calibration step from sent and measured I/Q points");
    cmd->add_option("FILE", o->file, "CSV of sent and measured points")->required();
    cmd->add_option("--sent-i", o->sentI, "Column of the sent I (name or number from 1)")
        ->capture_default_str();
    cmd->add_option("--sent-q", o->sentQ, "Column of the sent Q")->capture_default_str();
    cmd->add_option("--measured-i", o->measuredI, "Column of the measured I")->capture_default_str();
    cmd->add_option("--measured-q", o->measuredQ, "Column of the measured Q")->capture_default_str();
    // The delimiter splits 1,0,0,1 into four values before the check runs on each of them; without
    // it the whole text would be tested as one number and refused. expected(4) rejects a shorter
    // or longer list. The order is row by row, so 1,0,0,1 is the identity matrix.
    cmd->add_option("--corr", o->corr,
                    "Correction matrix in force a11,a12,a21,a22 (corr_a11_old ...)")
        ->expected(4)
        ->delimiter(',')
        ->check(finite_number())
        ->capture_default_str();
    cmd->add_option("--offset", o->offset, "Offsets in force I,Q (offset_I_old, offset_Q_old)")
        ->expected(2)
        ->delimiter(',')
        ->check(finite_number())
        ->capture_default_str();
    cmd->add_option("--pha-scale", o->phaImbalanceScale,
                    "Factor on the fitted phase imbalance (phaImbalanceScale)")
        ->check(finite_number())
        ->capture_default_str();
    // The sign matters, so any finite factor is accepted, negative ones and 0 included. With -1 a
    // fitted offset of 0.02 contributes -0.02 to the new offset; with 0 the offset in force stays.
    cmd->add_option("--offset-scale", o->offsetScale,
                    "Factor on the fitted offsets before they are added to those in force "
                    "(offsetScale; -1 cancels them)")
        ->check(finite_number())
        ->capture_default_str();
    cmd->add_option("-o,--output", o->output, "Write the result to this file ('-': standard output)")
        ->capture_default_str();
    cmd->add_flag("--json", o->json, "Write the result as JSON");
    cmd->footer(
        "FILE is a CSV whose header names the columns of the points sent to the\n"
        "modulator and of the points measured at its output (3 to 360 points; the sent\n"
        "points not on one line). The record of ORVIK_appl_calibIQMod is set from FILE\n"
        "and the options; prints the fitted complex gain (int_ki, int_kq), phase and\n"
        "amplitude imbalances and input-referred offsets, then the new correction\n"
        "matrix and offsets (corr_a11 .. corr_a22, offset_I, offset_Q).\n"
        "\n"
        "Example:\n"
        "  krevlin calib examples/data/calib.csv --corr 1,0,0,1 --offset 0,0 \\\n"
        "      --pha-scale 1 --offset-scale -1 --json\n"
        "Exit status: 0 done; 1 the input was rejected (nothing written); 3 the\n"
        "calibration failed; 100 and above: a bad command line.");
    cmd->callback([o, &status]() { status = run_guarded("calib", [&]() { return run_calib(*o); }); });
}


// Same pattern as register_demod; the added step is that the callback turns the presence of any
// outlier option into one flag, rejecting, for run_circle.
void register_circle(CLI::App &app, int &status)
{
    auto o = std::make_shared<CircleOptions>();
    CLI::App *cmd = app.add_subcommand("circle", "Fit a circle to a cloud of points");
    cmd->add_option("FILE", o->file, "File of points")->required();
    cmd->add_option("--x", o->xColumn, "Column of x (a header name or a number from 1)")
        ->capture_default_str();
    cmd->add_option("--y", o->yColumn, "Column of y")->capture_default_str();
    // The match is exact and case-sensitive, so "Kasa" is refused. Only the name is checked here;
    // whether the method goes with outlier options depends on rejecting, known after the parse.
    cmd->add_option("--method", o->method,
                    "kasa (the algebraic fit), hyper (no radius bias) or geometric "
                    "(orthogonal distances, with standard errors)")
        ->check(CLI::IsMember({"kasa", "hyper", "geometric"}))
        ->capture_default_str();
    // Both checks must pass. finite_number is needed beside the sign check because comparisons
    // with a NaN are false, so a test against bounds alone can let it through.
    cmd->add_option("--xerr", o->xerr, "Spread limit in x, standard deviations (xerr_threshold)")
        ->check(finite_number())
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    cmd->add_option("--yerr", o->yerr, "Spread limit in y, standard deviations (yerr_threshold)")
        ->check(finite_number())
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    // Unlike the spread limits, 0 is refused: a limit of 0 radii would reject every point off the
    // centre. With 1.1 and a fitted radius of 2, points up to 2.2 from the centre are kept.
    cmd->add_option("--aerr", o->aerr, "Distance limit, radii of the fitted circle (aerr_threshold)")
        ->check(finite_number())
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // The help gives the default in words because it holds only when another outlier option
    // switches the rejection on.
    cmd->add_option("--max-iterations", o->maxIteration,
                    "Most fits of the outlier rejection, 1 .. 1000 (max_iteration; default 10 "
                    "when another outlier option is given)")
        ->check(CLI::Range(1, 1000));
    cmd->add_option("-o,--output", o->output, "Write the result to this file ('-': standard output)")
        ->capture_default_str();
    cmd->add_flag("--json", o->json, "Write the result as JSON");
    cmd->footer(
        "FILE holds the points (x, y), at least 3 not on one line, as CSV or blank-\n"
        "separated columns. Without outlier options: Orvik_common_fit_circle, the\n"
        "algebraic least-squares circle. With any of them: Orvik_common_fit_circle_opt,\n"
        "which first rejects the points farther from the mean than --xerr (--yerr)\n"
        "standard deviations in x (y), then, over up to --max-iterations fits, the\n"
        "points farther from the fitted centre than --aerr radii.\n"
        "--method hyper: KREV_fit_circle_hyper, whose radius is not biased on arcs\n"
        "(the algebraic fit's is, by up to thousands of sigma^2/R on short arcs).\n"
        "--method geometric: KREV_fit_circle_geometric, the least squares of the\n"
        "orthogonal distances (at most 100 iterations, relative step 1e-12), with\n"
        "the standard errors of centre and radius. Both fit every point: the\n"
        "outlier options go with --method kasa only.\n"
        "\n"
        "Examples:\n"
        "  krevlin circle examples/data/circle.csv --x I --y Q\n"
        "  krevlin circle examples/data/circle.csv --x I --y Q --xerr 3 --yerr 3 \\\n"
        "      --aerr 1.1 --max-iterations 10 --json\n"
        "  krevlin circle examples/data/circle.csv --x I --y Q --method geometric\n"
        "Exit status: 0 done; 1 the input was rejected (nothing written); 3 the fit\n"
        "failed; 100 and above: a bad command line.");
    cmd->callback([o, cmd, &status]() {
        // The addition binds before the comparison, so this asks whether any of the four was
        // typed: --xerr 3 --aerr 1.1 gives 1 + 0 + 1 + 0 = 2, hence true. Typing a default value
        // counts too, and limits not typed keep their defaults.
        o->rejecting = cmd->count("--xerr") + cmd->count("--yerr") + cmd->count("--aerr") +
                           cmd->count("--max-iterations") > 0;
        status = run_guarded("circle", [&]() { return run_circle(*o); });
    });
}


// Same pattern as register_demod, with no choice to derive from counts: the callback hands the
// parsed options straight to run_cosfit.
void register_cosfit(CLI::App &app, int &status)
{
    auto o = std::make_shared<CosfitOptions>();
    CLI::App *cmd = app.add_subcommand("cosfit", "Fit a cosine to a phase scan");
    cmd->add_option("FILE", o->file, "File of the phase scan")->required();
    // Kept as text so that a header name or a number both fit; it can be matched to a column only
    // when the file is read, so nothing is checked here.
    cmd->add_option("--phase", o->phaseColumn,
                    "Column of the phases, degrees (a header name or a number from 1)")
        ->capture_default_str();
    cmd->add_option("--value", o->valueColumn, "Column of the measured values")->capture_default_str();
    cmd->add_option("-o,--output", o->output, "Write the result to this file ('-': standard output)")
        ->capture_default_str();
    cmd->add_flag("--json", o->json, "Write the result as JSON");
    // With amp 2, phaOff_deg 30 and ampOff 5 the model gives its maximum 7 at phase 30 and its
    // minimum 3 at 210. Three unknowns need three distinct phases, and 0 and 360 count as one
    // because the cosine cannot tell them apart.
    cmd->footer(
        "Fits value = amp cos(phase - phaOff_deg) + ampOff (Orvik_common_fitCos). FILE\n"
        "holds the scan phases in degrees and the measured values, as CSV or blank-\n"
        "separated columns, with at least 3 distinct phases modulo 360. Prints the\n"
        "phase of the maximum phaOff_deg in [-180, 180], amp and ampOff.\n"
        "\n"
        "Example:\n"
        "  krevlin cosfit examples/data/phase_scan.csv --phase phase_deg --value power\n"
        "Exit status: 0 done; 1 the input was rejected (nothing written); 3 the fit\n"
        "failed; 100 and above: a bad command line.");
    cmd->callback([o, &status]() { status = run_guarded("cosfit", [&]() { return run_cosfit(*o); }); });
}


} // namespace krevlin_tool
