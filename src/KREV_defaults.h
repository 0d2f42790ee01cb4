/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file KREV_defaults.h
 * @brief The recommended settings of the library's records, for front ends
 * that offer them as defaults (macros only, no function).
 *
 * IQ modulator calibration (ORVIK_struc_calibIQMod of Orvik_calibIQMod.h):
 * ORVIK_appl_calibIQMod forms the new offsets as
 *   offset = offset_old + offsetScale * int_offset
 * and applies the phase imbalance int_phaImbalance_deg * phaImbalanceScale.
 * With the settings below one calibration step cancels the fitted offsets
 * and corrects the whole fitted phase imbalance.
 */
#ifndef KREV_DEFAULTS_H
#define KREV_DEFAULTS_H

/**
 * Recommended offsetScale of ORVIK_struc_calibIQMod: -1, so that the fitted
 * input-referred offset is subtracted from the offsets in force (cancelled).
 */
#define KREV_CALIB_OFFSET_SCALE_DEFAULT (-1.0)

/**
 * Recommended phaImbalanceScale of ORVIK_struc_calibIQMod: 1, the whole fitted
 * phase imbalance enters the correction.
 */
#define KREV_CALIB_PHA_IMBALANCE_SCALE_DEFAULT 1.0

#endif /* KREV_DEFAULTS_H */
