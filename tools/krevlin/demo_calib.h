/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * demo_calib.h - the IQ modulator calibration and measurement-fit sections of
 * krevlin demo.
 */
#ifndef KREVLIN_TOOL_DEMO_CALIB_H
#define KREVLIN_TOOL_DEMO_CALIB_H

#include <cstdio>

namespace krevlin_tool {

/**
 * Synthesises an IQ modulator (complex gain, amplitude and phase imbalance,
 * input offsets, measurement noise), drives it with a ring of points through
 * the correction in force, calibrates with ORVIK_appl_calibIQMod, applies the
 * new correction and repeats; writes one line per iteration (fitted gain,
 * imbalances, offsets, residual error of the corrected points, and the
 * quality figures of KREV_calibIQMod_quality: EVM, image rejection, carrier
 * leakage) to out. Then the same modulator with its gain at a loop phase of
 * 50 degrees, calibrated by ORVIK_appl_calibIQMod and by KREV_calibIQMod_update
 * (step fraction 1) side by side: the image rejection of each round.
 * @return 0 when the correction converged to what the noise allows, the full
 *         update reached the noise limit in one round at 50 degrees and the
 *         specified step diverged there, 1 otherwise
 */
int demo_calibration_report(std::FILE *out);

/**
 * A circle fit with outlier rejection of a noisy I/Q cloud with outliers,
 * beside the plain fit, and a cosine fit of a noisy phase scan; writes the set
 * and fitted values to out.
 * @return 0 when every fit recovered its set values within what the noise
 *         explains, 1 otherwise
 */
int demo_fits_report(std::FILE *out);

} // namespace krevlin_tool

#endif
