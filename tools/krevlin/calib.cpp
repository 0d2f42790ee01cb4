// SPDX-License-Identifier: BSD-3-Clause
/*
 * calib.cpp - `krevlin calib FILE`: one IQ modulator calibration step from a
 * CSV of sent and measured I/Q points, through ORVIK_appl_calibIQMod (the
 * specified step, --method specified) or KREV_calibIQMod_update (the fitted
 * map inverted up to its complex gain, --method full) on a calibration record
 * set from the file and the options.
 */
#include "command.h"
#include "verdict.h"
#include "output.h"
#include "report.h"
#include "tool_io.h"

#include "KREV_calib.h"
#include "KREV_checks.h"
#include "KREV_fitting.h"
#include "Orvik_calibIQMod.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace krevlin_tool {

namespace {

// run_calib compares the file's point count with this before copying, because the copy loop itself
// has no bound check. The help footer repeats 360 as plain text, so the two must change together.
constexpr int kCalibPoints = 360;  // the record's arrays
constexpr double kPi = 3.141592653589793;

/** krevlin calib: the file's columns, the correction in force and the scales. */
struct CalibOptions {
    std::string file;
    // Each selector is a column name or a number counted from 1. They are passed to read_columns
    // as sent I, sent Q, measured I, measured Q, and the rest of the code relies on that order by
    // index.
    std::string sentI = "sent_I", sentQ = "sent_Q", measuredI = "measured_I",
                measuredQ = "measured_Q";
    // Row by row: a11, a12, a21, a22. The identity here and the zero offsets below stand for a
    // modulator that has no correction in force yet.
    std::vector<double> corr{1.0, 0.0, 0.0, 1.0};
    std::vector<double> offset{0.0, 0.0};
    double phaImbalanceScale = 1.0;
    // The negative sign makes the step subtract the fitted offset: a fitted 0.02 with 0.05 in
    // force contributes -0.02, giving 0.03.
    double offsetScale = -1.0;
    std::string method = "specified";
    double stepFraction = 1.0;
    // Given on the command line (each belongs to one method).
    bool phaScaleGiven = false, offsetScaleGiven = false, stepFractionGiven = false;
    std::string output = "-";
    bool json = false;
};

// Figures for the points as measured, in percent (evm), dB (irr) and dBc (lo).
struct Quality {
    double evm = 0.0, irr = 0.0, lo = 0.0;
};

// The correction step converges poorly when the fitted gain's phase theta has
// sqrt(3) |sin theta| > 0.9 (31.3 < |theta| < 148.7 degrees, modulo 180).
constexpr double kConvergenceLimit = 0.9;

// The absolute sine gives the same figure for theta, -theta and theta + 180. For example, 30
// degrees gives 1.732 * 0.5 = 0.866, just inside the limit, while 90 degrees gives 1.732, well
// outside it.
double convergence_figure(double gainPha_deg)
{
    return std::sqrt(3.0) * std::fabs(std::sin(gainPha_deg * kPi / 180.0));
}

// CLI11 check: a step fraction, in (0, 1].
CLI::Validator step_fraction()
{
    // CLI11 takes an empty string as acceptance and anything else as the error message to show.
    return CLI::Validator(
        [](std::string &text) -> std::string {
            // The lower end is left to number_from, whose message is passed on unchanged; only the
            // upper end is tested below.
            const std::string check = number_from(0.0, true)(text);
            if (!check.empty()) {
                return check;
            }
            double v = 0.0;
            // Written as a negated comparison so that a NaN is refused too; v > 1.0 would be false
            // for it and let it through.
            if (!parse_number(text, v) || !(v <= 1.0)) {
                return "must be within (0, 1], not " + text;
            }
            return std::string();
        },
        "S");
}

// Builds one report that serves both the JSON and the text form; entries that suit only one of
// them are marked json_only or text_only. It expects a record on which the step has already
// succeeded, and it changes nothing in it.
Report calib_report(const std::string &source, const ORVIK_struc_calibIQMod &r, const Quality &q,
                    const CalibOptions &o)
{
    const bool full = o.method == "full";
    const auto f = [](double v) { return format_double(v); };
    // The fitted gain int_ki + j int_kq in polar form. With int_ki = 0 and int_kq = 1 this gives
    // magnitude 1 and phase 90 degrees; atan2 keeps the quadrant and needs no division by int_ki.
    const double gain = std::hypot(r.int_ki, r.int_kq);
    const double gainPha = std::atan2(r.int_kq, r.int_ki) * 180.0 / kPi;
    Report rep;
    rep.text("input", source).as(source + " (" + count_of(r.pno, "point", "points") + ")");
    rep.integer("pno", r.pno).json_only();
    rep.text("method", o.method).as(full ? "full (KREV_calibIQMod_update)"
                                         : "specified (ORVIK_appl_calibIQMod)");
    Report &in = rep.group("in", "correction in force");
    // Called on rep, not on in, and before rep receives another entry: the marker applies to what
    // was added last, here the whole group. The text form gets the same values as a single matrix
    // line further down.
    rep.json_only();
    in.number("corr_a11_old", r.corr_a11_old).number("corr_a12_old", r.corr_a12_old);
    in.number("corr_a21_old", r.corr_a21_old).number("corr_a22_old", r.corr_a22_old);
    in.number("offset_I_old", r.offset_I_old).number("offset_Q_old", r.offset_Q_old);
    if (full) {
        in.number("stepFraction", o.stepFraction);
    } else {
        in.number("phaImbalanceScale", r.phaImbalanceScale).number("offsetScale", r.offsetScale);
    }
    rep.text("correction in force", "").text_only().as(
        "[[" + f(r.corr_a11_old) + ", " + f(r.corr_a12_old) + "], [" + f(r.corr_a21_old) + ", " +
        f(r.corr_a22_old) + "]], offsets (" + f(r.offset_I_old) + ", " + f(r.offset_Q_old) + ")");
    if (full) {
        // Repeated at the top level for the text form, since the group that holds it is left out
        // there.
        rep.number("stepFraction", o.stepFraction).text_only();
    } else {
        rep.number("phaImbalanceScale", r.phaImbalanceScale).text_only();
        rep.number("offsetScale", r.offsetScale).text_only();
    }
    Report &fit = rep.group("fit", "fitted distortion (ORVIK_func_calibIQModDistortion)");
    fit.number("int_ki", r.int_ki).number("int_kq", r.int_kq);
    fit.number("complex_gain", gain).text_only().as(
        f(gain) + " at " + f(gainPha) + " deg");
    fit.number("int_offset_I", r.int_offset_I).number("int_offset_Q", r.int_offset_Q);
    fit.number("int_phaImbalance_deg", r.int_phaImbalance_deg);
    fit.number("int_ampImbalance", r.int_ampImbalance);
    Report &qual = rep.group("quality", "quality of the points measured (KREV_calibIQMod_quality)");
    qual.number("evm_percent", q.evm, "%").number("irr_dB", q.irr, "dB").number("lo_dBc", q.lo, "dBc");
    // The text form already shows this phase in the complex_gain line.
    rep.number("gainPha_deg", gainPha).json_only();
    // The full update converges in one round at every phase of the gain.
    rep.flag("converges_well", full || !(convergence_figure(gainPha) > kConvergenceLimit)).json_only();
    Report &cor = rep.group("correction", "new correction");
    cor.number("corr_a11", r.corr_a11).number("corr_a12", r.corr_a12);
    cor.number("corr_a21", r.corr_a21).number("corr_a22", r.corr_a22);
    cor.number("offset_I", r.offset_I).number("offset_Q", r.offset_Q);
    return rep;
}

// Goes from cheap checks to costly work: option conflicts, file, point count, geometry, then the
// step, its results and the output. Every failure is thrown as an exception, so reaching the end
// means success.
int run_calib(const CalibOptions &o)
{
    const bool full = o.method == "full";
    // The test uses the "given" flags, not the values, so --pha-scale 1 with --method full is
    // refused even though 1 is the default.
    if (full && (o.phaScaleGiven || o.offsetScaleGiven)) {
        throw UsageError(std::string(o.phaScaleGiven ? "--pha-scale" : "--offset-scale") +
                         " goes with --method specified; --method full does not use the scales");
    }
    if (!full && o.stepFractionGiven) {
        throw UsageError("--step-fraction goes with --method full; the specified step has "
                         "--pha-scale and --offset-scale");
    }
    const Columns c = read_columns(o.file, {o.sentI, o.sentQ, o.measuredI, o.measuredQ});
    // The length of the first column stands for all four; the copy loop indexes the others with
    // it.
    const std::size_t n = c.values[0].size();
    std::string source = o.file;
    if (n > static_cast<std::size_t>(kCalibPoints)) {
        throw InputError(o.file + ": " + std::to_string(n) + " points, more than the " +
                         std::to_string(kCalibPoints) + " a calibration record holds");
    }
    if (n < 3) {
        throw InputError(o.file + ": " + std::to_string(n) + " point" + (n == 1 ? "" : "s") +
                         "; the fit of 6 parameters needs at least 3");
    }
    // The fit's design rows are [sent I, sent Q, 1], as a circle's are.
    require_conditioned(c.values[0], &c.values[1], KREV_FIT_MODEL_CIRCLE, o.file,
                        "the sent points (columns '" + c.names[0] + "', '" + c.names[1] +
                            "') lie too close to a line: the fit is singular");

    auto r = std::make_unique<ORVIK_struc_calibIQMod>();
    // Clears the array entries beyond the last point as well as the result fields. Wiping bytes is
    // valid only while the record stays a plain C struct, without members that have constructors.
    std::memset(r.get(), 0, sizeof *r);
    // n lies between 3 and 360 here, so the narrowing loses nothing.
    r->pno = static_cast<int>(n);
    for (std::size_t i = 0; i < n; ++i) {
        r->dataIn_I[i] = c.values[0][i];
        r->dataIn_Q[i] = c.values[1][i];
        r->dataOut_I[i] = c.values[2][i];
        r->dataOut_Q[i] = c.values[3][i];
    }
    r->corr_a11_old = o.corr[0];
    r->corr_a12_old = o.corr[1];
    r->corr_a21_old = o.corr[2];
    r->corr_a22_old = o.corr[3];
    r->offset_I_old = o.offset[0];
    r->offset_Q_old = o.offset[1];
    // Both scales are copied whatever the method; with full they can only hold their defaults,
    // because giving one was refused above.
    r->phaImbalanceScale = o.phaImbalanceScale;
    r->offsetScale = o.offsetScale;
    // The step fraction is passed as an argument, unlike the scales, which travel in the record.
    // Either call leaves the fit in the int_ fields and the new correction in the corr_ and
    // offset_ fields of the same record.
    if (full) {
        if (KREV_calibIQMod_update(r.get(), o.stepFraction) != 0) {
            throw LibraryError("KREV_calibIQMod_update returned -1: no correction can be derived "
                               "from these points (the fit failed or a result is not finite)");
        }
    } else if (ORVIK_appl_calibIQMod(r.get()) != 0) {
        throw LibraryError("ORVIK_appl_calibIQMod returned -1: no distortion can be derived "
                           "from these points (the fitted matrix is singular)");
    }
    const double outs[] = {r->int_ki, r->int_kq, r->int_offset_I, r->int_offset_Q,
                           r->int_phaImbalance_deg, r->int_ampImbalance, r->corr_a11, r->corr_a12,
                           r->corr_a21, r->corr_a22, r->offset_I, r->offset_Q};
    // A zero return alone is not relied on: one NaN or infinity among the fitted values or the new
    // correction stops the run before anything is reported.
    for (const double v : outs) {
        if (!std::isfinite(v)) {
            throw LibraryError("the calibration gave a value that is not finite: the measured "
                               "points do not determine the modulator");
        }
    }

    Quality q;
    // Judges the points from the file, which were measured with the old correction in force. The
    // figures therefore describe the state before this step, not what the new correction will
    // reach.
    const int qs = KREV_calibIQMod_quality(r->dataIn_I, r->dataIn_Q, r->dataOut_I, r->dataOut_Q, r->pno,
                                           &q.evm, &q.irr, &q.lo);
    if (qs != 0) {
        throw LibraryError("KREV_calibIQMod_quality returned " + std::to_string(qs));
    }
    const Report rep = calib_report(source, *r, q, o);
    const double gainPha = std::atan2(r->int_kq, r->int_ki) * 180.0 / kPi;
    // The same comparison as converges_well in the report, so the two must stay in agreement. It
    // is only a warning: the result is still written and the exit status stays kExitOk.
    if (!full && convergence_figure(gainPha) > kConvergenceLimit) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "krevlin calib: warning: the fitted gain's phase is %.1f deg, where the "
                      "correction step converges poorly (sqrt(3) |sin| = %.3f > 0.9: 31.3 to 148.7 "
                      "deg, modulo 180); use --method full\n",
                      gainPha, convergence_figure(gainPha));
        // Sent to standard error so that a report on standard output remains parseable JSON.
        standard_error().write(text);
        standard_error().flush();
    }
    // Created only after the last calculation that can fail, so a failed calibration never gets as
    // far as the output. An exception while rendering or writing skips the commit.
    Output out(o.output, {o.file});
    out.sink().write(o.json ? rep.render_json() : rep.render_text());
    out.commit();
    return kExitOk;
}

void add_calib(CLI::App &app, int &status)
{
    // CLI11 keeps references to these fields and fills them during parsing, after this function
    // has returned. The callback's copy of the shared pointer keeps them alive until then.
    auto o = std::make_shared<CalibOptions>();
    CLI::App *cmd = app.add_subcommand(
        "calib", "One IQ modulator calibration step from sent and measured I/Q points");
    cmd->add_option("FILE", o->file, "CSV of sent and measured points ('-': standard input)")->required();
    cmd->add_option("--sent-i", o->sentI, "Column of the sent I (name or number from 1)")
        ->capture_default_str();
    cmd->add_option("--sent-q", o->sentQ, "Column of the sent Q")->capture_default_str();
    cmd->add_option("--measured-i", o->measuredI, "Column of the measured I")->capture_default_str();
    cmd->add_option("--measured-q", o->measuredQ, "Column of the measured Q")->capture_default_str();
    // Exactly four values are required because run_calib reads corr[0] to corr[3] without checking
    // the size.
    cmd->add_option("--corr", o->corr,
                    "Correction matrix in force a11,a12,a21,a22 (corr_a11_old ...)")
        ->expected(4)
        ->delimiter(',')
        ->transform(finite_number())
        ->capture_default_str();
    cmd->add_option("--offset", o->offset, "Offsets in force I,Q (offset_I_old, offset_Q_old)")
        ->expected(2)
        ->delimiter(',')
        ->transform(finite_number())
        ->capture_default_str();
    // Since only these two words pass, run_calib can compare with "full" and treat everything else
    // as the specified step.
    cmd->add_option("--method", o->method,
                    "specified: the step of ORVIK_appl_calibIQMod; full: KREV_calibIQMod_update, "
                    "the fitted map inverted up to its complex gain")
        ->check(CLI::IsMember({"specified", "full"}))
        ->capture_default_str();
    // This pointer and the two below are kept so that the callback can ask whether the option was
    // given.
    CLI::Option *pha = cmd->add_option("--pha-scale", o->phaImbalanceScale,
                                       "Factor on the fitted phase imbalance (phaImbalanceScale; "
                                       "--method specified)")
                           ->transform(finite_number())
                           ->capture_default_str();
    CLI::Option *off = cmd->add_option("--offset-scale", o->offsetScale,
                                       "Factor on the fitted offsets before they are added to those "
                                       "in force (offsetScale; -1 cancels them; --method specified)")
                           ->transform(finite_number())
                           ->capture_default_str();
    CLI::Option *step = cmd->add_option("--step-fraction", o->stepFraction,
                                        "Fraction of the full step, in (0, 1] (--method full)")
                            ->transform(step_fraction())
                            ->capture_default_str();
    add_result_options(*cmd, o->output, o->json);
    cmd->footer(help_footer(
        "FILE is a CSV whose header names the columns of the points sent to the\n"
        "modulator and of the points measured at its output (3 to 360 points; the sent\n"
        "points not on one line). The record of ORVIK_appl_calibIQMod is set from FILE\n"
        "and the options; prints the fitted complex gain (int_ki, int_kq), phase and\n"
        "amplitude imbalances and input-referred offsets, then the new correction\n"
        "matrix and offsets (corr_a11 .. corr_a22, offset_I, offset_Q), and the quality\n"
        "of the points (KREV_calibIQMod_quality: EVM %, image rejection dB, carrier\n"
        "leakage dBc). A warning on standard error when the fitted gain's phase theta\n"
        "makes the correction step converge poorly: sqrt(3) |sin theta| > 0.9, that is\n"
        "31.3 < |theta| < 148.7 degrees modulo 180 (converges_well in the JSON).\n"
        "--method full (KREV_calibIQMod_update) fits the same distortion, then makes the\n"
        "corrected chain the fitted map's pure complex gain, without image and offset,\n"
        "in one round at every phase of the gain; --step-fraction S applies the\n"
        "fraction S of that step (the scales are not used: giving one is refused).",
        {"krevlin calib examples/data/calib.csv --corr 1,0,0,1 --offset 0,0 \\\n"
         "--pha-scale 1 --offset-scale -1 --json",
         "krevlin calib examples/data/calib.csv --method full --step-fraction 0.5"}));
    // Runs once the command line is parsed. A count above zero tells an option that was typed from
    // one left at its default, which the stored value cannot show. status is captured by reference
    // and must outlive the parsing.
    cmd->callback([o, pha, off, step, &status]() {
        o->phaScaleGiven = pha->count() > 0;
        o->offsetScaleGiven = off->count() > 0;
        o->stepFractionGiven = step->count() > 0;
        // The usage, input and library errors thrown by run_calib pass through run_guarded, whose
        // return value becomes the program's status.
        status = run_guarded("calib", [&]() { return run_calib(*o); });
    });
}

// A namespace-scope object: its constructor hands add_calib over during static initialisation, so
// no other code has to name this subcommand.
const Registration registration("calib", 30, add_calib);

} // namespace

} // namespace krevlin_tool
