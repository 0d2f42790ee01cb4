/*
 * fit_checks.h - checks the file subcommands make on point sets before a fit,
 * so that a singular system is reported instead of fitted.
 */
#ifndef KREVLIN_TOOL_FIT_CHECKS_H
#define KREVLIN_TOOL_FIT_CHECKS_H

#include <cmath>
#include <vector>

namespace krevlin_tool {

/**
 * True when the points (x[i], y[i]) lie on one straight line or on one point,
 * to rounding: the smaller principal axis of their scatter is below 1e-12 of
 * the larger (in variance), or both are zero.
 */
inline bool points_collinear(const std::vector<double> &x, const std::vector<double> &y)
{
    const std::size_t n = x.size();
    if (n == 0) {
        return true;
    }
    double mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = x[i] - mx, dy = y[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // Eigenvalues of [[sxx, sxy], [sxy, syy]].
    const double half = 0.5 * (sxx + syy);
    const double d = std::hypot(0.5 * (sxx - syy), sxy);
    const double big = half + d;
    const double small = (sxx * syy - sxy * sxy) / (big > 0.0 ? big : 1.0);
    return !(big > 0.0) || small <= 1e-12 * big;
}

} // namespace krevlin_tool

#endif
