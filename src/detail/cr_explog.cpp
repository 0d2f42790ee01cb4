// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_explog.cpp - placeholder: forwards to the C library until the library's
 * own correctly rounded form replaces it.
 */
#include <cmath>

#include "cr_math.h"

namespace krevlin {
namespace detail {

bool cr_exp_fast(double, double *) noexcept { return false; }
bool cr_log_fast(double, double *) noexcept { return false; }
bool cr_log10_fast(double, double *) noexcept { return false; }
double cr_exp(double x) noexcept { return std::exp(x); }
double cr_log(double x) noexcept { return std::log(x); }
double cr_log10(double x) noexcept { return std::log10(x); }
double cr_hypot(double x, double y) noexcept { return std::hypot(x, y); }

} // namespace detail
} // namespace krevlin
