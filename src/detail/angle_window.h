// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/angle_window.h - an angle brought into a window [lo, hi] by whole
 * turns of 360 degrees, as ORVIK_normPha_deg defines it: while the angle is
 * above hi, 360 is subtracted; while below lo, added; each step rounded.
 * ORVIK_normPha_deg and the phase of every waveform sample use this one
 * rule. Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_ANGLE_WINDOW_H
#define KREVLIN_DETAIL_ANGLE_WINDOW_H

namespace krevlin {
namespace detail {

// The result of the stepping for an angle outside [lo, hi] (or a window with
// lo > hi): the value the steps end at, or NaN when they never end (an
// infinite angle, lo > hi, a window narrower than a turn that the steps jump
// over, a bound no turn reaches). See detail/angle_window.cpp.
double norm_phase_far(double r, double hi, double lo) noexcept;

// The angle pha in the window [lo, hi]: pha itself when it lies there (or is
// NaN), else the value of the stepping.
inline double norm_phase(double pha, double hi, double lo) noexcept
{
    if (!(pha > hi) && !(pha < lo)) {
        return pha; // in the window (or NaN)
    }
    return norm_phase_far(pha, hi, lo);
}

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_ANGLE_WINDOW_H */
