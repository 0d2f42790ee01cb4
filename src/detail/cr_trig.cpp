// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_trig.cpp - placeholder: forwards to the C library until the library's
 * own correctly rounded form replaces it.
 */
#include <cmath>

#include "cr_math.h"

namespace krevlin {
namespace detail {

bool cr_sin_fast(double, double *) noexcept { return false; }
bool cr_cos_fast(double, double *) noexcept { return false; }
bool cr_tan_fast(double, double *) noexcept { return false; }
double cr_sin(double x) noexcept { return std::sin(x); }
double cr_cos(double x) noexcept { return std::cos(x); }
void cr_sincos(double x, double *s, double *c) noexcept { *s = std::sin(x); *c = std::cos(x); }
double cr_tan(double x) noexcept { return std::tan(x); }

} // namespace detail
} // namespace krevlin
