// SPDX-License-Identifier: BSD-3-Clause
/*
 * splitmix_rng.h - the generator of the simulated measurements: splitmix64
 * for uniform draws and Box-Muller for Gaussian ones, so that the tests, the
 * Monte Carlo studies and the demo draw the same numbers on every platform
 * and standard library. Internal to the repository's programs; not installed.
 */
#ifndef KREVLIN_TOOLS_COMMON_SPLITMIX_RNG_H
#define KREVLIN_TOOLS_COMMON_SPLITMIX_RNG_H

#include <cmath>
#include <cstdint>

namespace krevlin_common {

class SplitMixRng {
public:
    explicit SplitMixRng(std::uint64_t seed) : state_(seed) {}

    /** Uniform in (0, 1): the 53 high bits of the next splitmix64 output, centred in their cell. */
    double uniform()
    {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return (static_cast<double>(z >> 11) + 0.5) * (1.0 / 9007199254740992.0);
    }

    /** Standard normal: the cosine branch of one Box-Muller pair (two uniform draws). */
    double gauss()
    {
        const double u1 = uniform();
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
    }

private:
    static constexpr double kPi = 3.141592653589793;
    std::uint64_t state_;
};

} // namespace krevlin_common

#endif /* KREVLIN_TOOLS_COMMON_SPLITMIX_RNG_H */
