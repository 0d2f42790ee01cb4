/*
 * circle.cpp - `krevlin circle FILE`: the circle fit of a cloud of points
 * (I/Q points of a cavity's response, say), plain (Orvik_common_fit_circle)
 * or rejecting outliers (Orvik_common_fit_circle_opt), or by the Hyper or
 * the geometric fit (KREV_fit_circle_hyper, KREV_fit_circle_geometric).
 */
#include "command.h"
#include "fit_checks.h"
#include "output.h"
#include "report.h"
#include "tool_io.h"

#include "KREV_fitting.h"
#include "Orvik_required_interface.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace krevlin_tool {

namespace {

// The geometric fit's limits: far more iterations than a circle of points
// that has one needs (a dozen at most on arcs of 90 degrees and more).
constexpr int kGeometricMaxIteration = 100;
constexpr double kGeometricTolerance = 1e-12;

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

int run_circle(CircleOptions &o)
{
    if (o.rejecting && o.maxIteration == 0) {
        o.maxIteration = 10;
    }
    Columns c = read_columns(o.file, {o.xColumn, o.yColumn});
    std::vector<double> &x = c.values[0];
    std::vector<double> &y = c.values[1];
    const std::size_t n = x.size();
    if (n < 3) {
        throw InputError(o.file + ": " + std::to_string(n) + " point" + (n == 1 ? "" : "s") +
                         "; a circle needs at least 3");
    }
    if (n > 2147483647u) {
        throw InputError(o.file + ": too many points for a count");
    }
    if (points_collinear(x, y)) {
        throw InputError(o.file + ": the points lie on one straight line: no circle fits them");
    }
    const bool hyper = o.method == "hyper";
    const bool geometric = o.method == "geometric";
    if ((hyper || geometric) && o.rejecting) {
        throw InputError("--method " + o.method +
                         " fits every point; the outlier options (--xerr, --yerr, --aerr, "
                         "--max-iterations) go with --method kasa only");
    }
    // NaN until a fit writes it: a rejection that keeps no point leaves it so.
    double result[3] = {NAN, NAN, NAN};
    double cov[9] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int iterations = 0;
    const int count = static_cast<int>(n);
    const char *function = hyper       ? "KREV_fit_circle_hyper"
                           : geometric ? "KREV_fit_circle_geometric"
                           : o.rejecting ? "Orvik_common_fit_circle_opt"
                                         : "Orvik_common_fit_circle";
    int st = 0;
    if (hyper) {
        st = KREV_fit_circle_hyper(x.data(), y.data(), count, result);
    } else if (geometric) {
        st = KREV_fit_circle_geometric(x.data(), y.data(), count, result, kGeometricMaxIteration,
                                       kGeometricTolerance, cov, &iterations);
    } else if (o.rejecting) {
        st = Orvik_common_fit_circle_opt(x.data(), y.data(), count, result, o.xerr, o.yerr, o.aerr,
                                         o.maxIteration);
    } else {
        st = Orvik_common_fit_circle(x.data(), y.data(), count, result);
    }
    if ((hyper || geometric) && st == 3) {
        throw LibraryError(std::string(function) +
                           " found no circle (the points are collinear or coincident to rounding)");
    }
    if (geometric && st == 4) {
        throw LibraryError(std::string(function) + " did not converge within " +
                           std::to_string(kGeometricMaxIteration) +
                           " iterations (the points may lie on a nearly straight arc); try "
                           "--method hyper");
    }
    if (st != 0) {
        throw LibraryError(std::string(function) + " returned " + std::to_string(st));
    }
    if (o.rejecting && std::isnan(result[2])) {
        throw InputError(o.file + ": the outlier rejection kept no point (--xerr " +
                         format_double(o.xerr) + ", --yerr " + format_double(o.yerr) +
                         "): no circle fitted");
    }
    const bool finite = std::isfinite(result[0]) && std::isfinite(result[1]) && std::isfinite(result[2]);
    if (o.rejecting && !finite) {
        // The last pass fitted fewer points than a circle needs.
        throw InputError(o.file + ": the outlier rejection kept fewer than 3 points; a circle "
                         "needs at least 3 (loosen --xerr, --yerr or --aerr)");
    }
    if (!finite) {
        throw LibraryError(std::string(function) +
                           " found no circle (a radius or centre that is not finite)");
    }
    // The points the final circle keeps, by the fit's own distance test.
    int outside = 0;
    if (o.rejecting) {
        for (std::size_t i = 0; i < n; ++i) {
            const double d = std::sqrt((x[i] - result[0]) * (x[i] - result[0]) +
                                       (y[i] - result[1]) * (y[i] - result[1]));
            outside += d / result[2] > o.aerr ? 1 : 0;
        }
        const long long kept = static_cast<long long>(n) - outside;
        if (kept < 3) {
            throw InputError(o.file + ": the outlier rejection kept " +
                             count_of(kept, "point", "points") +
                             "; a circle needs at least 3 (loosen --xerr, --yerr or --aerr)");
        }
    }

    const std::string source = o.file + ", columns '" + c.names[0] + "', '" + c.names[1] + "'";
    Report rep;
    rep.text("input", source).as(source + " (" + count_of(static_cast<long long>(n), "point", "points") + ")");
    rep.integer("points", static_cast<long long>(n)).json_only();
    rep.text("function", function).json_only();
    rep.text("fit", function).text_only();
    if (o.rejecting) {
        rep.number("xerr_threshold", o.xerr);
        rep.number("yerr_threshold", o.yerr);
        rep.number("aerr_threshold", o.aerr);
        rep.integer("max_iteration", o.maxIteration);
    }
    if (geometric) {
        rep.integer("iterations", iterations).json_only();
        rep.numbers("covariance", std::vector<double>(cov, cov + 9)).json_only();
    }
    rep.number("centre_x", result[0]);
    rep.number("centre_y", result[1]);
    rep.number("radius", result[2]);
    if (geometric) {
        rep.integer("iterations", iterations).text_only();
        // Standard errors from the covariance (NaN for three points: no
        // residual degree of freedom; null in the JSON).
        rep.number("sd_centre_x", std::sqrt(cov[0]));
        rep.number("sd_centre_y", std::sqrt(cov[4]));
        rep.number("sd_radius", std::sqrt(cov[8]));
    }
    if (o.rejecting) {
        rep.integer("beyond_aerr", outside).json_only();
        rep.text("beyond aerr", "").text_only().as(
            std::to_string(outside) + " of " + count_of(static_cast<long long>(n), "point", "points") +
            " lie beyond aerr_threshold radii of the final circle");
    }
    Output out(o.output, {o.file});
    out.sink().write(o.json ? rep.render_json() : rep.render_text());
    out.commit();
    return kExitOk;
}

void add_circle(CLI::App &app, int &status)
{
    auto o = std::make_shared<CircleOptions>();
    CLI::App *cmd = app.add_subcommand("circle", "Fit a circle to a cloud of points");
    cmd->add_option("FILE", o->file, "File of points ('-': standard input)")->required();
    cmd->add_option("--x", o->xColumn, "Column of x (a header name or a number from 1)")
        ->capture_default_str();
    cmd->add_option("--y", o->yColumn, "Column of y")->capture_default_str();
    cmd->add_option("--method", o->method,
                    "kasa (the algebraic fit), hyper (no radius bias) or geometric "
                    "(orthogonal distances, with standard errors)")
        ->check(CLI::IsMember({"kasa", "hyper", "geometric"}))
        ->capture_default_str();
    cmd->add_option("--xerr", o->xerr, "Spread limit in x, standard deviations (xerr_threshold)")
        ->transform(number_from(0.0, false))
        ->capture_default_str();
    cmd->add_option("--yerr", o->yerr, "Spread limit in y, standard deviations (yerr_threshold)")
        ->transform(number_from(0.0, false))
        ->capture_default_str();
    cmd->add_option("--aerr", o->aerr, "Distance limit, radii of the fitted circle (aerr_threshold)")
        ->transform(number_from(0.0, true))
        ->capture_default_str();
    cmd->add_option("--max-iterations", o->maxIteration,
                    "Most fits of the outlier rejection, 1 .. 1000 (max_iteration; default 10 "
                    "when another outlier option is given)")
        ->transform(whole_number(1, 1000));
    cmd->add_option("-o,--output", o->output, "Write the result to this file ('-': standard output)")
        ->capture_default_str();
    cmd->add_flag("--json", o->json, "Write the result as JSON");
    cmd->footer(help_footer(
        "FILE holds the points (x, y), at least 3 not on one line, as CSV or blank-\n"
        "separated columns. Without outlier options: Orvik_common_fit_circle, the\n"
        "algebraic least-squares circle. With any of them: Orvik_common_fit_circle_opt,\n"
        "which first rejects the points farther from the mean than --xerr (--yerr)\n"
        "standard deviations in x (y), then, over up to --max-iterations fits, the\n"
        "points farther from the fitted centre than --aerr radii; a fit that keeps\n"
        "fewer than 3 points is refused.\n"
        "--method hyper: KREV_fit_circle_hyper, whose radius is not biased on arcs\n"
        "(the algebraic fit's is, by up to thousands of sigma^2/R on short arcs).\n"
        "--method geometric: KREV_fit_circle_geometric, the least squares of the\n"
        "orthogonal distances (at most 100 iterations, relative step 1e-12), with\n"
        "the standard errors of centre and radius. Both fit every point: the\n"
        "outlier options go with --method kasa only.",
        {"krevlin circle examples/data/circle.csv --x I --y Q",
         "krevlin circle examples/data/circle.csv --x I --y Q --xerr 3 --yerr 3 \\\n"
         "--aerr 1.1 --max-iterations 10 --json",
         "krevlin circle examples/data/circle.csv --x I --y Q --method geometric"}));
    cmd->callback([o, cmd, &status]() {
        o->rejecting = cmd->count("--xerr") + cmd->count("--yerr") + cmd->count("--aerr") +
                           cmd->count("--max-iterations") > 0;
        status = run_guarded("circle", [&]() { return run_circle(*o); });
    });
}

const Registration registration("circle", 40, add_circle);

} // namespace

} // namespace krevlin_tool
