/*
 * circle.cpp - `krevlin circle FILE`: the circle fit of a cloud of points
 * (I/Q points of a cavity's response, say), plain (Orvik_common_fit_circle)
 * or rejecting outliers (Orvik_common_fit_circle_opt).
 */
#include "file_commands.h"
#include "fit_checks.h"
#include "tool_io.h"

#include "Orvik_required_interface.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace krevlin_tool {

namespace {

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
    double result[3] = {0.0, 0.0, 0.0};
    const int count = static_cast<int>(n);
    const char *function = o.rejecting ? "Orvik_common_fit_circle_opt" : "Orvik_common_fit_circle";
    const int st = o.rejecting ? Orvik_common_fit_circle_opt(x.data(), y.data(), count, result,
                                                             o.xerr, o.yerr, o.aerr, o.maxIteration)
                               : Orvik_common_fit_circle(x.data(), y.data(), count, result);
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
