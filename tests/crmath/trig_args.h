// SPDX-License-Identifier: BSD-3-Clause
/*
 * trig_args.h - the arguments of sin, cos and tan the tests and the search
 * for hard cases draw: random across binades, and those the library passes
 * (the demodulator's coefficients, the phases of the fits, angles converted
 * from degrees, the cavity's rotation).
 */
#ifndef KREVLIN_TESTS_TRIG_ARGS_H
#define KREVLIN_TESTS_TRIG_ARGS_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "splitmix_rng.h"

namespace krevtest {

// n arguments per binade [2^e, 2^(e+1)) for e_lo <= e <= e_hi, random
// significand, random sign.
inline std::vector<double> trig_random_args(std::uint64_t seed, int e_lo, int e_hi, int n)
{
    krevlin_common::SplitMixRng rng(seed);
    std::vector<double> xs;
    xs.reserve(static_cast<std::size_t>(e_hi - e_lo + 1) * static_cast<std::size_t>(n));
    for (int e = e_lo; e <= e_hi; ++e) {
        for (int i = 0; i < n; ++i) {
            const double m = 1.0 + rng.uniform();
            const double x = std::ldexp(m < 2.0 ? m : 1.0, e);
            xs.push_back(rng.uniform() < 0.5 ? -x : x);
        }
    }
    return xs;
}

constexpr double kTrigPi = 3.141592653589793;

// The arguments the library computes, `scale` controlling how many: the
// demodulator's k * phase step (14 of them), 2 pi j / p taken to its quarter
// turn (psi = (pi/2) r / p, |r| <= p/2), n 3 pi / 7, degrees to radians
// (deg * pi / 180) over a full turn in both directions, and v k for the
// cavity's rotation per sample v.
inline std::vector<double> trig_library_args(int scale)
{
    std::vector<double> xs;
    const double pha_step = 1.3463968515384828;
    for (int k = 0; k < 14; ++k) {
        xs.push_back(static_cast<double>(k) * pha_step);
    }
    const double half_pi = 1.5707963267948966;
    for (int p = 1; p <= 40 * scale; ++p) {
        for (int r = -p / 2; r <= p / 2; ++r) {
            xs.push_back(half_pi * static_cast<double>(r) / static_cast<double>(p));
        }
    }
    for (int n = 0; n < 2000 * scale; ++n) {
        xs.push_back(static_cast<double>(n) * 3.0 * kTrigPi / 7.0);
    }
    for (int d = -3600 * scale; d <= 3600 * scale; ++d) {
        const double deg = 360.0 * static_cast<double>(d) / (3600.0 * scale);
        xs.push_back(deg * kTrigPi / 180.0);
    }
    krevlin_common::SplitMixRng rng(0x7a11);
    for (int i = 0; i < 4 * scale; ++i) {
        const double v = (2.0 * rng.uniform() - 1.0) * kTrigPi;
        for (int k = 0; k < 2048; ++k) {
            xs.push_back(v * static_cast<double>(k));
        }
    }
    return xs;
}

// tan's arguments: the phase imbalance of the modulator's calibration,
// -deg * pi / 180 for |deg| <= 45 in steps of 0.01 / scale degree.
inline std::vector<double> tan_library_args(int scale)
{
    std::vector<double> xs;
    for (int d = -4500 * scale; d <= 4500 * scale; ++d) {
        const double deg = static_cast<double>(d) / (100.0 * scale);
        xs.push_back(-deg * kTrigPi / 180.0);
    }
    return xs;
}

} // namespace krevtest

#endif /* KREVLIN_TESTS_TRIG_ARGS_H */
