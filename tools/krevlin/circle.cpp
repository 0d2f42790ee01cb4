// SPDX-License-Identifier: BSD-3-Clause
/*
 * circle.cpp - `krevlin circle FILE`: the circle fit of a cloud of points
 * (I/Q points of a cavity's response, say), plain (Orvik_common_fit_circle)
 * or rejecting outliers (Orvik_common_fit_circle_opt), or by the Hyper or
 * the geometric fit (KREV_fit_circle_hyper, KREV_fit_circle_geometric).
 */
#include "command.h"
#include "verdict.h"
#include "output.h"
#include "report.h"
#include "tool_io.h"

#include "KREV_checks.h"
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
// Both limits are also spelled out in the --help text of add_circle, which has to be changed
// together with them.
constexpr double kGeometricTolerance = 1e-12;

/** krevlin circle: the file's columns, the fit and the outlier rejection. */
struct CircleOptions {
    std::string file;
    // Each is a header name or a column number counted from 1, kept as text because either form
    // may be given.
    std::string xColumn = "1", yColumn = "2";
    std::string method = "kasa";  // kasa, hyper, geometric
    // These thresholds matter only when rejecting is set; a plain fit ignores them.
    double xerr = 3.0, yerr = 3.0, aerr = 1.1;
    // Zero means not given. The option accepts 1 to 1000, so run_circle can recognise zero and put
    // in its own default.
    int maxIteration = 0;
    std::string output = "-";
    bool json = false;
    // Set by the callback from the options actually typed. The values alone cannot tell, since
    // --xerr 3 equals the default and still asks for rejection.
    bool rejecting = false;  // an outlier option was given
};

// The rms of the points' distances from the circle, over the points kept
// (all when kept is null).
double residual_rms(const std::vector<double> &x, const std::vector<double> &y, const double *circle,
                    const unsigned char *kept)
{
    // For a circle of radius 5 about the origin, the point (3, 4) lies on it and adds 0, while (6,
    // 8) is 10 from the centre and adds 25; the rms of the two is sqrt(25 / 2), about 3.54. With
    // no point counted the division would be 0 / 0 and give NaN, so run_circle makes sure of at
    // least 3 points before it calls this.
    double sum = 0.0;
    long long count = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (kept == nullptr || kept[i] != 0) {
            const double d = std::hypot(x[i] - circle[0], y[i] - circle[1]) - circle[2];
            sum += d * d;
            ++count;
        }
    }
    return std::sqrt(sum / static_cast<double>(count));
}

// Reads the points, tests their conditioning, runs one of four fits and then sorts out its status
// from the most specific message to the most general. The output is opened after all of these
// checks, so a refused input or a failed fit does not touch it. The options are not const because
// the default iteration limit is filled in here.
int run_circle(CircleOptions &o)
{
    // Any one outlier option turns rejection on, so the limit may still be unset: --xerr 2 alone
    // runs with up to 10 fits.
    if (o.rejecting && o.maxIteration == 0) {
        o.maxIteration = 10;
    }
    Columns c = read_columns(o.file, {o.xColumn, o.yColumn});
    std::vector<double> &x = c.values[0];
    std::vector<double> &y = c.values[1];
    const std::size_t n = x.size();
    if (n < 3) {
        throw InputError(o.file + ": " + count_of(static_cast<long long>(n), "point", "points") +
                         "; a circle needs at least 3");
    }
    // The fits take the number of points as int, and this bound makes the cast to count below
    // exact.
    if (n > 2147483647u) {
        throw InputError(o.file + ": too many points for a count");
    }
    const bool hyper = o.method == "hyper";
    const bool geometric = o.method == "geometric";
    // The hyper and geometric calls take no thresholds. Refusing the combination keeps outlier
    // options from being silently ignored.
    if ((hyper || geometric) && o.rejecting) {
        throw InputError("--method " + o.method +
                         " fits every point; the outlier options (--xerr, --yerr, --aerr, "
                         "--max-iterations) go with --method kasa only");
    }
    // Done on all the points before any fit is tried. The number is kept for the report and
    // describes the whole cloud, even when the rejection later drops some of it.
    const double rcond = require_conditioned(x, &y, KREV_FIT_MODEL_CIRCLE, o.file);
    // Centre x, centre y and radius, in that order, whichever fit fills it.
    double result[3] = {0.0, 0.0, 0.0};
    double cov[9] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int iterations = 0;
    const int count = static_cast<int>(n);
    // Used in the error messages and in the report. Its conditions must follow the same order as
    // the calls below, or the report would name a fit that was not run.
    const char *function = hyper       ? "KREV_fit_circle_hyper"
                           : geometric ? "KREV_fit_circle_geometric"
                           : o.rejecting ? "KREV_fit_circle_opt_kept"
                                         : "Orvik_common_fit_circle";
    // One flag for each point, nonzero for kept. It starts with every point kept, and only the
    // rejecting fit is given the array to change.
    std::vector<unsigned char> kept(n, 1);
    int keptNum = count;
    int st = 0;
    if (hyper) {
        st = KREV_fit_circle_hyper(x.data(), y.data(), count, result);
    } else if (geometric) {
        st = KREV_fit_circle_geometric(x.data(), y.data(), count, result, kGeometricMaxIteration,
                                       kGeometricTolerance, cov, &iterations);
    } else if (o.rejecting) {
        st = KREV_fit_circle_opt_kept(x.data(), y.data(), count, result, o.xerr, o.yerr, o.aerr,
                                      o.maxIteration, kept.data(), &keptNum);
    } else {
        st = Orvik_common_fit_circle(x.data(), y.data(), count, result);
    }
    // Statuses 3 and 4 get their own wording here for these two methods only. The same numbers
    // from the other fits fall through to the general message further down.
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
    // The flags are examined only after a fit that succeeded; any other status goes on to the
    // general check below.
    if (o.rejecting && st == 0) {
        // The kept points must make a circle of their own.
        if (keptNum < 3) {
            throw InputError(o.file + ": the outlier rejection kept " +
                             count_of(keptNum, "point", "points") +
                             "; a circle needs at least 3 (loosen --xerr, --yerr or --aerr)");
        }
        // The kept points are gathered into vectors of their own because the conditioning test
        // takes whole vectors, not flags. A cloud that is well conditioned as a whole can still be
        // reduced to a few points near a line. The number returned for this subset is not stored.
        std::vector<double> kx, ky;
        for (std::size_t i = 0; i < n; ++i) {
            if (kept[i] != 0) {
                kx.push_back(x[i]);
                ky.push_back(y[i]);
            }
        }
        require_conditioned(kx, &ky, KREV_FIT_MODEL_CIRCLE, o.file,
                            "the points the outlier rejection kept lie too close to a line");
    }
    if (st != 0) {
        throw LibraryError(std::string(function) + " returned " + std::to_string(st));
    }
    // Catches a fit that reports success with an infinite or NaN result, which would otherwise be
    // printed as a circle.
    if (!std::isfinite(result[0]) || !std::isfinite(result[1]) || !std::isfinite(result[2])) {
        throw LibraryError(std::string(function) +
                           " found no circle (a radius or centre that is not finite)");
    }

    const std::string source = o.file + ", columns '" + c.names[0] + "', '" + c.names[1] + "'";
    Report rep;
    rep.text("input", source).as(source + " (" + count_of(static_cast<long long>(n), "point", "points") + ")");
    rep.integer("points", static_cast<long long>(n)).json_only();
    // The name of the fit is entered twice, as "function" for the JSON and as "fit" for the text,
    // so each form of the report shows it once.
    rep.text("function", function).json_only();
    rep.text("fit", function).text_only();
    rep.number("rcond", rcond);
    if (o.rejecting) {
        rep.number("xerr_threshold", o.xerr);
        rep.number("yerr_threshold", o.yerr);
        rep.number("aerr_threshold", o.aerr);
        rep.integer("max_iteration", o.maxIteration);
    }
    if (geometric) {
        // The JSON has the iterations here, ahead of the circle, while the text shows them after
        // it; hence the second entry below.
        rep.integer("iterations", iterations).json_only();
        rep.numbers("covariance", std::vector<double>(cov, cov + 9)).json_only();
    }
    rep.number("centre_x", result[0]);
    rep.number("centre_y", result[1]);
    rep.number("radius", result[2]);
    if (!geometric) {
        // With rejection, the rms covers the kept points alone; otherwise the null pointer selects
        // all of them.
        rep.number("residual_rms", residual_rms(x, y, result, o.rejecting ? kept.data() : nullptr));
    }
    if (geometric) {
        rep.integer("iterations", iterations).text_only();
        // Standard errors from the covariance (NaN for three points: no
        // residual degree of freedom; null in the JSON).
        rep.number("sd_centre_x", std::sqrt(cov[0]));
        rep.number("sd_centre_y", std::sqrt(cov[4]));
        rep.number("sd_radius", std::sqrt(cov[8]));
    }
    if (o.rejecting) {
        rep.integer("kept", keptNum).as(std::to_string(keptNum) + " of " +
                                        count_of(static_cast<long long>(n), "point", "points") +
                                        " (the last pass's)");
    }
    // The input's name goes in with the output's, and commit comes last, after the whole report
    // has been written.
    Output out(o.output, {o.file});
    out.sink().write(o.json ? rep.render_json() : rep.render_text());
    out.commit();
    return kExitOk;
}

// Declares the options and leaves the work to the callback. The shared pointer captured there
// keeps the bound options alive after this function returns, and status must outlive the parse
// because it is captured by reference.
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
    // A limit of zero is accepted for the spreads in x and y, while --aerr below must be above
    // zero.
    cmd->add_option("--xerr", o->xerr, "Spread limit in x, standard deviations (xerr_threshold)")
        ->transform(number_from(0.0, false))
        ->capture_default_str();
    cmd->add_option("--yerr", o->yerr, "Spread limit in y, standard deviations (yerr_threshold)")
        ->transform(number_from(0.0, false))
        ->capture_default_str();
    cmd->add_option("--aerr", o->aerr, "Distance limit, radii of the fitted circle (aerr_threshold)")
        ->transform(number_from(0.0, true))
        ->capture_default_str();
    // The lower bound of 1 keeps zero free to mean that the option was not given.
    cmd->add_option("--max-iterations", o->maxIteration,
                    "Most fits of the outlier rejection, 1 .. 1000 (max_iteration; default 10 "
                    "when another outlier option is given)")
        ->transform(whole_number(1, 1000));
    add_result_options(*cmd, o->output, o->json);
    cmd->footer(help_footer(
        "FILE holds the points (x, y), at least 3 not on one line, as CSV or blank-\n"
        "separated columns. Without outlier options: Orvik_common_fit_circle, the\n"
        "algebraic least-squares circle. With any of them: Orvik_common_fit_circle_opt,\n"
        "which first rejects the points farther from the mean than --xerr (--yerr)\n"
        "standard deviations in x (y), then, over up to --max-iterations fits, the\n"
        "points farther from the fitted centre than --aerr radii (KREV_fit_circle_opt_kept,\n"
        "the same fit, which also tells the points its last pass kept); a fit that\n"
        "keeps fewer than 3 points, or points too close to a line, is refused. Points\n"
        "too close to a line are refused before any fit: the reciprocal condition\n"
        "number of the fit (KREV_fit_conditioning, printed as rcond) must be at least\n"
        "KREV_CIRCLE_RCOND_MIN (1e-6). residual_rms: the rms of the distances of the\n"
        "points (those kept) from the circle.\n"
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
        // Counts how often each option occurred on the command line, so a value equal to its
        // default still turns the rejection on. This has to happen before run_circle, which reads
        // the flag first.
        o->rejecting = cmd->count("--xerr") + cmd->count("--yerr") + cmd->count("--aerr") +
                           cmd->count("--max-iterations") > 0;
        status = run_guarded("circle", [&]() { return run_circle(*o); });
    });
}

const Registration registration("circle", 40, add_circle);

} // namespace

} // namespace krevlin_tool
