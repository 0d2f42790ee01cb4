/*
 * circle.cpp - `krevlin circle FILE`: the circle fit of a cloud of points
 * (I/Q points of a cavity's response, say), plain (Orvik_common_fit_circle)
 * or rejecting outliers (Orvik_common_fit_circle_opt), or by the Hyper or
 * the geometric fit (KREV_fit_circle_hyper, KREV_fit_circle_geometric).
 */
#include "file_commands.h"
#include "fit_checks.h"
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

} // namespace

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
    double result[3] = {0.0, 0.0, 0.0};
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
    if (!std::isfinite(result[0]) || !std::isfinite(result[1]) || !std::isfinite(result[2])) {
        throw LibraryError(std::string(function) +
                           " found no circle (a radius or centre that is not finite)" +
                           (o.rejecting ? ": too few points may have survived the rejection" : ""));
    }
    // The points the final circle keeps, by the fit's own distance test.
    int outside = 0;
    if (o.rejecting) {
        for (std::size_t i = 0; i < n; ++i) {
            const double d = std::sqrt((x[i] - result[0]) * (x[i] - result[0]) +
                                       (y[i] - result[1]) * (y[i] - result[1]));
            outside += d / result[2] > o.aerr ? 1 : 0;
        }
    }

    Output out(o.output);
    std::FILE *f = out.stream();
    const std::string source = o.file + ", columns '" + c.names[0] + "', '" + c.names[1] + "'";
    if (o.json) {
        std::fprintf(f, "{\n  \"input\": %s,\n  \"points\": %zu,\n  \"function\": %s,\n",
                     json_string(source).c_str(), n, json_string(function).c_str());
        if (o.rejecting) {
            std::fprintf(f, "  \"xerr_threshold\": %s,\n  \"yerr_threshold\": %s,\n"
                            "  \"aerr_threshold\": %s,\n  \"max_iteration\": %d,\n",
                         json_number(o.xerr).c_str(), json_number(o.yerr).c_str(),
                         json_number(o.aerr).c_str(), o.maxIteration);
        }
        if (geometric) {
            std::fprintf(f, "  \"iterations\": %d,\n  \"covariance\": [", iterations);
            for (int k = 0; k < 9; ++k) {
                std::fprintf(f, "%s%s", k == 0 ? "" : ", ", json_number(cov[k]).c_str());
            }
            std::fprintf(f, "],\n");
        }
        std::fprintf(f, "  \"centre_x\": %s,\n  \"centre_y\": %s,\n  \"radius\": %s\n}\n",
                     json_number(result[0]).c_str(), json_number(result[1]).c_str(),
                     json_number(result[2]).c_str());
    } else {
        std::fprintf(f, "input           %s (%zu points)\n", source.c_str(), n);
        std::fprintf(f, "fit             %s\n", function);
        if (o.rejecting) {
            std::fprintf(f, "xerr_threshold  %s\n", format_double(o.xerr).c_str());
            std::fprintf(f, "yerr_threshold  %s\n", format_double(o.yerr).c_str());
            std::fprintf(f, "aerr_threshold  %s\n", format_double(o.aerr).c_str());
            std::fprintf(f, "max_iteration   %d\n", o.maxIteration);
        }
        std::fprintf(f, "centre_x        %s\n", format_double(result[0]).c_str());
        std::fprintf(f, "centre_y        %s\n", format_double(result[1]).c_str());
        std::fprintf(f, "radius          %s\n", format_double(result[2]).c_str());
        if (geometric) {
            std::fprintf(f, "iterations      %d\n", iterations);
            // Standard errors from the covariance (NaN for three points: no
            // residual degree of freedom).
            std::fprintf(f, "sd_centre_x     %s\n", format_double(std::sqrt(cov[0])).c_str());
            std::fprintf(f, "sd_centre_y     %s\n", format_double(std::sqrt(cov[4])).c_str());
            std::fprintf(f, "sd_radius       %s\n", format_double(std::sqrt(cov[8])).c_str());
        }
        if (o.rejecting) {
            std::fprintf(f, "beyond aerr     %d of %zu points lie beyond aerr_threshold radii "
                            "of the final circle\n",
                         outside, n);
        }
    }
    out.commit();
    return kExitOk;
}

} // namespace krevlin_tool
