// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_explog.h - the double-double evaluations behind cr_exp, cr_log and
 * cr_log10 before their rounding, for the tests that measure their error
 * against the bound the rounding test uses. Internal: not installed, not
 * exported.
 */
#ifndef KREVLIN_DETAIL_CR_EXPLOG_H
#define KREVLIN_DETAIL_CR_EXPLOG_H

namespace krevlin {
namespace detail {

// f(x) = 2^scale (hi + lo) with |2^scale (hi + lo) - f(x)| <= 2^scale err.
struct ExplogApprox {
    double hi;
    double lo;
    double err;
    int scale;
};

// For -746 <= x <= 710 and |x| >= 2^-54: hi in [0.7, 1.42].
ExplogApprox cr_exp_approx(double x) noexcept;
// For finite x > 0, x != 1 (scale 0).
ExplogApprox cr_log_approx(double x) noexcept;
ExplogApprox cr_log10_approx(double x) noexcept;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_CR_EXPLOG_H */
