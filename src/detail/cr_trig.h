// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_trig.h - the fast path of sin, cos and tan before its rounding
 * test, for the tests that measure its error against the bound it claims.
 * Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_CR_TRIG_H
#define KREVLIN_DETAIL_CR_TRIG_H

#include "double_double.h"

namespace krevlin {
namespace detail {

enum class TrigFn { Sin, Cos, Tan };

// f(x) ~ v->hi + v->lo with |v->hi + v->lo - f(x)| <= *err, as the fast path
// computes them; false for specials, tiny arguments (settled without an
// evaluation), |x| >= 2^22 and the tangents the fast path refuses outright.
bool cr_trig_eval(TrigFn f, double x, DD *v, double *err) noexcept;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_CR_TRIG_H */
