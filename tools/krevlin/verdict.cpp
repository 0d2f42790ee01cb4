// SPDX-License-Identifier: BSD-3-Clause
/*
 * verdict.cpp - the library's verdict on a point set before a fit.
 */
#include "verdict.h"
#include "command.h"

#include "KREV_checks.h"

#include <cstdio>

namespace krevlin_tool {

// Asks the library how well conditioned a point set is and turns its status and rcond into a
// returned value, an InputError for unusable points or a LibraryError for an unexpected status.
double require_conditioned(const std::vector<double> &x, const std::vector<double> *y, int model,
                           const std::string &where, const std::string &what)
{
    const bool circle = model == KREV_FIT_MODEL_CIRCLE;
    double rcond = 0.0;
    // The count comes from x alone, so a y that is given must hold at least as many values.
    const int st = KREV_fit_conditioning(x.data(), y != nullptr ? y->data() : nullptr,
                                         static_cast<int>(x.size()), model, &rcond);
    if (st == 2) {
        throw InputError(where + ": " + count_of(static_cast<long long>(x.size()), "point", "points") +
                         "; the fit needs at least 3");
    }
    // Status 3 goes on to the threshold test, where rcond decides.
    if (st != 0 && st != 3) {
        throw LibraryError("KREV_fit_conditioning returned " + std::to_string(st));
    }
    const double threshold = circle ? KREV_CIRCLE_RCOND_MIN : KREV_COSINE_RCOND_MIN;
    // Negated because rcond < threshold is false for NaN and would let it through.
    if (!(rcond >= threshold)) {
        char r[32];
        // Three significant digits: 0.000012345 prints as 1.23e-05.
        std::snprintf(r, sizeof r, "%.3g", rcond);
        throw InputError(where + ": " +
                         (!what.empty() ? what
                          : circle      ? std::string("points too close to a line")
                                        : std::string("phases too close together")) +
                         " (rcond " + r + ")");
    }
    return rcond;
}

} // namespace krevlin_tool
