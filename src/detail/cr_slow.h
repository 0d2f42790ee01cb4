// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_slow.h - the slow paths' single precision levels, for the tests:
 * the multiple-precision evaluation of cr_slow.cpp at one precision alone,
 * so that every level (256, 512 and 1024 bits) is checked, not only the
 * first that settles.
 * Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_CR_SLOW_H
#define KREVLIN_DETAIL_CR_SLOW_H

#include <cstdint>

namespace krevlin {
namespace detail {

enum class SlowFn { Atan, Atan2, Sin, Cos, Tan, Exp, Log, Log10 };

// The evaluation of f(x) (atan2: f(y, x)) at 64 * limbs bits, limbs 4, 8 or
// 16: true with *r the correctly rounded result when that level's error
// bound settles the rounding; false when it does not, when limbs is none of
// those, or when the argument is one the slow path settles without
// evaluation (NaN, infinities, zeros, outside exp's range, log's specials).
bool cr_slow_level(SlowFn f, double y, double x, int limbs, double *r) noexcept;

// The value a level holds before its rounding, and its error bound: the
// number (-1)^neg * 0.m * 2^e (m the `limbs` limbs, most significant first,
// normalised), within 2^(e - good) of the true value.
struct SlowValue {
    std::uint64_t m[16];
    std::int64_t e;
    bool neg;
    int good;
};

// The value of f(x) (atan2: f(y, x)) at 64 * limbs bits, as cr_slow_level
// evaluates it; false for the arguments and limbs cr_slow_level refuses.
bool cr_slow_value(SlowFn f, double y, double x, int limbs, SlowValue *v) noexcept;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_CR_SLOW_H */
