// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_atan.cpp - placeholder: forwards to the C library until the library's
 * own correctly rounded form replaces it.
 */
#include <cmath>

#include "cr_math.h"

namespace krevlin {
namespace detail {

bool cr_atan_fast(double, double *) noexcept { return false; }
bool cr_atan2_fast(double, double, double *) noexcept { return false; }
double cr_atan(double x) noexcept { return std::atan(x); }
double cr_atan2(double y, double x) noexcept { return std::atan2(y, x); }

} // namespace detail
} // namespace krevlin
