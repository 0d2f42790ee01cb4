// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/angle_window.cpp - the stepping of an angle into a window by whole
 * turns (ORVIK_normPha_deg), with the work bounded however far the angle is.
 */
#include "detail/angle_window.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kTurn = 360.0;

double nan_value() noexcept
{
    return std::numeric_limits<double>::quiet_NaN();
}

// The defining procedure steps by one turn at a time: while r > hi or r < lo,
// { if r > hi: r = r - 360; if r < lo: r = r + 360 }, every step rounded. Its
// work grows with |r| / 360, and from 2^56 on the steps are no longer exact
// (they round to 352, 384, 256 or 512 by binade), so a shortcut by fmod would
// not give the same result. The code below follows the same sequence of
// rounded values, but passes over runs of equal steps in one operation: within
// one binade of r every step rounds alike (in the binade of ulp 16 the step
// 360 is a tie and alternates once, 368 then 352 for ever), so n steps are one
// exact subtraction of n * step. That bounds the work by a few iterations per
// binade.

struct Steps {
    double value;
    bool stuck; // a step of 360 no longer changes value
};

// Pass over a run of equal downward steps from x (x > h, |x| >= 4096, x
// finite), stopping safely before h and before the edge of x's binade.
double skip_equal_steps_down(double x, double h) noexcept
{
    const double y1 = x - kTurn;
    const double y2 = y1 - kTurn;
    const double step = x - y1; // exact: x and y1 are within a factor of 2
    if (step == 0.0 || y1 - y2 != step) {
        return x; // stuck at the next step, or the tie of the ulp-16 binade not settled
    }
    const double mag = std::fabs(x);
    int e = 0;
    std::frexp(mag, &e); // mag in [2^(e-1), 2^e)
    const double lower = std::ldexp(1.0, e - 1);
    // Room left in the binade in the direction of the steps (exact by
    // Sterbenz), less two turns so that every step skipped stays inside it.
    const double room = (x > 0.0 ? mag - lower : 2.0 * lower - mag) - 2.0 * kTurn;
    if (!(room > 0.0)) {
        return x;
    }
    // Margins of a few steps absorb the rounding of the two quotients.
    const double inBinade = std::floor(room / step) - 3.0;
    const double aboveLimit = std::floor((x - h) / step * (1.0 - 0x1p-50)) - 4.0;
    const double n = inBinade < aboveLimit ? inBinade : aboveLimit;
    if (!(n >= 2.0)) {
        return x;
    }
    // n * step < room and x - n * step lie in x's binade on the lattice of its
    // ulp: both are exact.
    return x - n * step;
}

// The downward steps from x > h until the value is not above h.
Steps step_down(double x, double h) noexcept
{
    for (;;) {
        const double y = x - kTurn;
        if (y == x) {
            return {x, true};
        }
        x = y;
        if (!(x > h)) {
            return {x, false};
        }
        if (std::fabs(x) >= 4096.0) {
            x = skip_equal_steps_down(x, h);
        }
    }
}

// An exact zero reached by steps is +0 (x + 360 = 0 rounds to +0), whichever
// direction it came from; a mirrored result would carry the other sign.
double positive_zero(double v) noexcept
{
    return v == 0.0 ? 0.0 : v;
}

// The upward steps from x < l: the mirror image (rounding to nearest is
// symmetric in sign, so fl(x + 360) = -fl(-x - 360), but for the sign of an
// exact zero).
Steps step_up(double x, double l) noexcept
{
    const Steps s = step_down(-x, -l);
    return {positive_zero(-s.value), s.stuck};
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t q = a / b;
    if ((a % b) != 0 && ((a % b) < 0) != (b < 0)) {
        --q;
    }
    return q;
}

// Largest x - 360k not above h, exactly, rounded once to a double. x is an
// integer (|x| > 2^62, where a step no longer changes it), h is finite.
double reduce_down(double x, double h) noexcept
{
    const auto fx = static_cast<std::int64_t>(std::fmod(x, kTurn)); // exact, |fx| < 360
    if (std::fabs(h) < 0x1p62) {
        // The result is an integer, so "not above h" is "not above floor(h)".
        const auto H = static_cast<std::int64_t>(std::floor(h));
        return static_cast<double>(fx + 360 * floor_div(H - fx, 360));
    }
    // h is an integer as well: the result is h - ((h - x) mod 360).
    const auto fh = static_cast<std::int64_t>(std::fmod(h, kTurn));
    std::int64_t g = (fh - fx) % 360;
    if (g < 0) {
        g += 360;
    }
    return h - static_cast<double>(g);
}

double reduce_up(double x, double l) noexcept
{
    return positive_zero(-reduce_down(-x, -l));
}

// The stepping itself, near the window. A window narrower than a turn that
// lies between two turns of r makes the values repeat; Brent's cycle test
// finds that, and the cap bounds the work whatever happens.
double settle(double r, double hi, double lo) noexcept
{
    double saved = r;
    long power = 1;
    long length = 0;
    for (int i = 0; i < 4096; ++i) {
        if (!(r > hi) && !(r < lo)) {
            return r;
        }
        if (r > hi) {
            r = r - kTurn;
        }
        if (r < lo) {
            r = r + kTurn;
        }
        if (r == saved) {
            return nan_value(); // the steps repeat for ever
        }
        if (++length == power) {
            saved = r;
            power *= 2;
            length = 0;
        }
    }
    return nan_value();
}

} // namespace

double krevlin::detail::norm_phase_far(double r, double hi, double lo) noexcept
{
    if (lo > hi) {
        return nan_value(); // every angle is above or below: no turn ends it
    }
    if (std::isinf(r)) {
        return nan_value();
    }
    if (r > hi) {
        const Steps s = step_down(r, hi);
        if (s.stuck) {
            if (std::isinf(hi)) {
                return nan_value(); // hi is -inf: no turn gets below it
            }
            const double v = reduce_down(s.value, hi);
            return v < lo ? nan_value() : v;
        }
        r = s.value;
        if (r < lo) {
            r = r + kTurn; // the second test of the same step
        }
    } else {
        const Steps s = step_up(r, lo);
        if (s.stuck) {
            if (std::isinf(lo)) {
                return nan_value();
            }
            const double v = reduce_up(s.value, lo);
            return v > hi ? nan_value() : v;
        }
        r = s.value;
    }
    return settle(r, hi, lo);
}
