// SPDX-License-Identifier: BSD-3-Clause
/*
 * cosfit.cpp - `krevlin cosfit FILE`: the cosine fit of a phase scan,
 * value = amp cos(phase - phaOff_deg) + ampOff, by Orvik_common_fitCos.
 */
#include "command.h"
#include "output.h"
#include "report.h"
#include "tool_io.h"
#include "verdict.h"

#include "KREV_checks.h"
#include "Orvik_required_interface.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace krevlin_tool {

namespace {

constexpr double kPi = 3.141592653589793;

/** krevlin cosfit: the file's columns. */
struct CosfitOptions {
    std::string file;
    // Selectors stay text because each may be a header name or a number from 1; the defaults take
    // the first two columns.
    std::string phaseColumn = "1", valueColumn = "2";
    std::string output = "-";
    bool json = false;
};

// Failures leave by exception, so kExitOk is the only value returned; the callback runs this
// inside run_guarded.
int run_cosfit(const CosfitOptions &o)
{
    // The order of the request fixes the order of c.values: phases at 0, measured values at 1.
    Columns c = read_columns(o.file, {o.phaseColumn, o.valueColumn});
    std::vector<double> &pha = c.values[0];
    std::vector<double> &value = c.values[1];
    const std::size_t n = pha.size();
    // The fit takes its count as an int, so n must not exceed 2147483647 before the cast below.
    if (n > 2147483647u) {
        throw InputError(o.file + ": too many points for a count");
    }
    const double rcond = require_conditioned(pha, nullptr, KREV_FIT_MODEL_COSINE,
                                             o.file + ": column '" + c.names[0] + "'");
    double phaOff = 0.0, amp = 0.0, ampOff = 0.0;
    const int st = Orvik_common_fitCos(pha.data(), value.data(), static_cast<int>(n), &phaOff,
                                       &amp, &ampOff);
    if (st != 0) {
        throw LibraryError("Orvik_common_fitCos returned " + std::to_string(st));
    }
    // A zero status alone is not relied on: a NaN or infinity here would spread into the residuals
    // and the report.
    if (!std::isfinite(phaOff) || !std::isfinite(amp) || !std::isfinite(ampOff)) {
        throw LibraryError("Orvik_common_fitCos gave a value that is not finite");
    }

    const std::string source = o.file + ", columns '" + c.names[0] + "', '" + c.names[1] + "'";
    Report rep;
    rep.text("input", source).as(source + " (" + count_of(static_cast<long long>(n), "point", "points") + ")");
    rep.integer("points", static_cast<long long>(n)).json_only();
    rep.text("model", "value = amp cos(phase - phaOff_deg) + ampOff (Orvik_common_fitCos)").text_only();
    rep.number("phaOff_deg", phaOff);
    rep.number("amp", amp);
    rep.number("ampOff", ampOff);
    // The rms of the residuals of the fitted cosine.
    double sq = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        // Phases are in degrees, std::cos takes radians. With amp 2, phaOff 30 and ampOff 1, a
        // phase of 90 gives 2 cos(60 deg) + 1 = 2, so a measured 2.1 leaves r = 0.1.
        const double r = value[i] - (amp * std::cos((pha[i] - phaOff) * kPi / 180.0) + ampOff);
        sq += r * r;
    }
    // Divides by n, with no allowance for the three fitted parameters: residuals 0.1 and -0.1 give
    // sqrt(0.02 / 2) = 0.1.
    rep.number("residual_rms", std::sqrt(sq / static_cast<double>(n)));
    rep.number("rcond", rcond);
    // Constructed only after reading, checking and fitting have succeeded, so an exception from
    // those steps never gets as far as the output.
    Output out(o.output, {o.file});
    out.sink().write(o.json ? rep.render_json() : rep.render_text());
    out.commit();
    return kExitOk;
}

void add_cosfit(CLI::App &app, int &status)
{
    // The options bind to these fields by reference and parsing happens after this function
    // returns; the callback's copy of the pointer keeps them alive.
    auto o = std::make_shared<CosfitOptions>();
    CLI::App *cmd = app.add_subcommand("cosfit", "Fit a cosine to a phase scan");
    cmd->add_option("FILE", o->file, "File of the phase scan ('-': standard input)")->required();
    cmd->add_option("--phase", o->phaseColumn,
                    "Column of the phases, degrees (a header name or a number from 1)")
        ->capture_default_str();
    cmd->add_option("--value", o->valueColumn, "Column of the measured values")->capture_default_str();
    add_result_options(*cmd, o->output, o->json);
    cmd->footer(help_footer(
        "Fits value = amp cos(phase - phaOff_deg) + ampOff (Orvik_common_fitCos). FILE\n"
        "holds the scan phases in degrees and the measured values, as CSV or blank-\n"
        "separated columns; phases too close together are refused (the reciprocal\n"
        "condition number of the fit, KREV_fit_conditioning, printed as rcond, must be\n"
        "at least KREV_COSINE_RCOND_MIN, 1e-6). Prints the phase of the maximum\n"
        "phaOff_deg in [-180, 180], amp, ampOff and the rms of the residuals.",
        {"krevlin cosfit examples/data/phase_scan.csv --phase phase_deg --value power"}));
    // status is captured by reference, so the caller's variable must outlive parsing.
    cmd->callback([o, &status]() { status = run_guarded("cosfit", [&]() { return run_cosfit(*o); }); });
}

// add_cosfit has internal linkage; passing it to this namespace-scope object is what makes it
// reachable from outside.
const Registration registration("cosfit", 50, add_cosfit);

} // namespace

} // namespace krevlin_tool
