// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/rf_fits.h - the robust circle fit of the RF common layer, shared by
 * Orvik_common_fit_circle_opt and KREV_fit_circle_opt_kept so that both make
 * one computation. Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_RF_FITS_H
#define KREVLIN_DETAIL_RF_FITS_H

namespace krevlin {
namespace detail {

// Orvik_common_fit_circle_opt's computation and status; when the status is
// 0 and kept (keptNum) is not null, kept[i] is 1 for each point still in use
// when the passes ended, 0 otherwise (keptNum their count). On status 1
// neither is written.
int fit_circle_opt(const double *x, const double *y, int point_num, double *result,
                   double xerr_threshold, double yerr_threshold, double aerr_threshold,
                   int max_iteration, unsigned char *kept, int *keptNum) noexcept;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_RF_FITS_H */
