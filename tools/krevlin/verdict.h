// SPDX-License-Identifier: BSD-3-Clause
/*
 * verdict.h - the library's verdict on a point set before a fit
 * (KREV_fit_conditioning against the threshold of its model), worded for the
 * tool's messages.
 */
#ifndef KREVLIN_TOOL_VERDICT_H
#define KREVLIN_TOOL_VERDICT_H

#include <string>
#include <vector>

namespace krevlin_tool {

/**
 * The reciprocal condition number of the fit of `model` (KREV_FIT_MODEL_CIRCLE:
 * points (x, y); KREV_FIT_MODEL_COSINE: phases x in degrees, y unused) when it
 * passes the model's threshold (rcond >= threshold, so NaN never passes);
 * otherwise throws InputError("<where>: <what> (rcond R)"), `what` being
 * "points too close to a line" or "phases too close together" unless given.
 */
double require_conditioned(const std::vector<double> &x, const std::vector<double> *y, int model,
                           const std::string &where, const std::string &what = std::string());

} // namespace krevlin_tool

#endif
