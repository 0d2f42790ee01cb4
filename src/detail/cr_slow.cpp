// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_slow.cpp - placeholder: forwards to the C library until the library's
 * own correctly rounded form replaces it.
 */
#include <cmath>

#include "cr_math.h"

namespace krevlin {
namespace detail {

double cr_atan_slow(double x) noexcept { return std::atan(x); }
double cr_atan2_slow(double y, double x) noexcept { return std::atan2(y, x); }
double cr_sin_slow(double x) noexcept { return std::sin(x); }
double cr_cos_slow(double x) noexcept { return std::cos(x); }
double cr_tan_slow(double x) noexcept { return std::tan(x); }
double cr_exp_slow(double x) noexcept { return std::exp(x); }
double cr_log_slow(double x) noexcept { return std::log(x); }
double cr_log10_slow(double x) noexcept { return std::log10(x); }

} // namespace detail
} // namespace krevlin
