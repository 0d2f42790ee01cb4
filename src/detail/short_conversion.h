/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * detail/short_conversion.h - storing a computed double as a 16-bit sample.
 *
 * The library's one rule for a floating-point value stored as a signed 16-bit
 * sample or returned as a 16-bit result: truncate toward zero; a truncated
 * value outside -32768..32767 (and a NaN) becomes -32768. The range test comes
 * before the conversion, so no out-of-range double is ever converted to an
 * integer. Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_SHORT_CONVERSION_H
#define KREVLIN_DETAIL_SHORT_CONVERSION_H

#include <cstdint>

namespace krevlin {
namespace detail {

inline std::int16_t to_short(double v) noexcept
{
    // v in (-32769, 32768) truncates into -32768..32767; a NaN fails both tests.
    if (v > -32769.0 && v < 32768.0) {
        return static_cast<std::int16_t>(static_cast<int>(v));
    }
    return INT16_MIN;
}

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_SHORT_CONVERSION_H */
