/*
 * cosfit.cpp - `krevlin cosfit FILE`: the cosine fit of a phase scan,
 * value = amp cos(phase - phaOff_deg) + ampOff, by Orvik_common_fitCos.
 */
#include "command.h"
#include "output.h"
#include "report.h"
#include "tool_io.h"

#include "Orvik_required_interface.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace krevlin_tool {

namespace {

/** krevlin cosfit: the file's columns. */
struct CosfitOptions {
    std::string file;
    std::string phaseColumn = "1", valueColumn = "2";
    std::string output = "-";
    bool json = false;
};

int run_cosfit(const CosfitOptions &o)
{
    Columns c = read_columns(o.file, {o.phaseColumn, o.valueColumn});
    std::vector<double> &pha = c.values[0];
    std::vector<double> &value = c.values[1];
    const std::size_t n = pha.size();
    if (n > 2147483647u) {
        throw InputError(o.file + ": too many points for a count");
    }
    // Three distinct phases (modulo a turn) are what the three parameters need.
    std::set<double> distinct;
    for (const double p : pha) {
        double m = std::fmod(p, 360.0);
        m = m < 0.0 ? m + 360.0 : m;
        distinct.insert(m == 360.0 ? 0.0 : m);
    }
    if (distinct.size() < 3) {
        throw InputError(o.file + ": " + std::to_string(distinct.size()) + " distinct phase" +
                         (distinct.size() == 1 ? "" : "s") + " (modulo 360 degrees) in column '" +
                         c.names[0] + "'; the fit needs at least 3");
    }
    double phaOff = 0.0, amp = 0.0, ampOff = 0.0;
    const int st = Orvik_common_fitCos(pha.data(), value.data(), static_cast<int>(n), &phaOff,
                                       &amp, &ampOff);
    if (st != 0) {
        throw LibraryError("Orvik_common_fitCos returned " + std::to_string(st));
    }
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
    Output out(o.output, {o.file});
    out.sink().write(o.json ? rep.render_json() : rep.render_text());
    out.commit();
    return kExitOk;
}

void add_cosfit(CLI::App &app, int &status)
{
    auto o = std::make_shared<CosfitOptions>();
    CLI::App *cmd = app.add_subcommand("cosfit", "Fit a cosine to a phase scan");
    cmd->add_option("FILE", o->file, "File of the phase scan ('-': standard input)")->required();
    cmd->add_option("--phase", o->phaseColumn,
                    "Column of the phases, degrees (a header name or a number from 1)")
        ->capture_default_str();
    cmd->add_option("--value", o->valueColumn, "Column of the measured values")->capture_default_str();
    cmd->add_option("-o,--output", o->output, "Write the result to this file ('-': standard output)")
        ->capture_default_str();
    cmd->add_flag("--json", o->json, "Write the result as JSON");
    cmd->footer(help_footer(
        "Fits value = amp cos(phase - phaOff_deg) + ampOff (Orvik_common_fitCos). FILE\n"
        "holds the scan phases in degrees and the measured values, as CSV or blank-\n"
        "separated columns, with at least 3 distinct phases modulo 360. Prints the\n"
        "phase of the maximum phaOff_deg in [-180, 180], amp and ampOff.",
        {"krevlin cosfit examples/data/phase_scan.csv --phase phase_deg --value power"}));
    cmd->callback([o, &status]() { status = run_guarded("cosfit", [&]() { return run_cosfit(*o); }); });
}

const Registration registration("cosfit", 50, add_cosfit);

} // namespace

} // namespace krevlin_tool
