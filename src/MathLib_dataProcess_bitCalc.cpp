// SPDX-License-Identifier: BSD-3-Clause
/*
 * MathLib_dataProcess_bitCalc.cpp - word splitting and decimation.
 */
#include "MathLib_dataProcess_bitCalc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The 16-bit pattern u read as a two's-complement value, without relying on
// an implementation-defined narrowing conversion.
inline int16_t as_signed16(uint32_t u) noexcept
{
    const uint16_t bits = static_cast<uint16_t>(u & 0xFFFFu);
    int16_t s;
    std::memcpy(&s, &bits, sizeof s);
    return s;
}

} // namespace

extern "C" {

int MATHLIB_u32ToShortArray(const uint32_t *data, int32_t pointNum, int16_t *arrayHi,
                            int16_t *arrayLo) noexcept
{
    if (data == nullptr || pointNum <= 0 || (arrayHi == nullptr && arrayLo == nullptr)) {
        return -1;
    }
    // One loop per mode keeps each inner loop free of branches.
    if (arrayHi != nullptr && arrayLo != nullptr) {
        for (int32_t i = 0; i < pointNum; ++i) {
            const uint32_t w = data[i];
            arrayHi[i] = as_signed16(w >> 16);
            arrayLo[i] = as_signed16(w);
        }
    } else if (arrayHi != nullptr) {
        for (int32_t i = 0; i < pointNum; ++i) {
            arrayHi[i] = as_signed16(data[i] >> 16);
        }
    } else {
        for (int32_t i = 0; i < pointNum; ++i) {
            arrayLo[i] = as_signed16(data[i]);
        }
    }
    return 0;
}

int MATHLIB_getEveryNSubArray(const int16_t *data, int32_t pointNum, int16_t *subArray,
                              int32_t idOffset, int32_t everyN) noexcept
{
    if (data == nullptr || subArray == nullptr || idOffset < 0 || everyN <= 0) {
        return -1;
    }
    // pointNum - idOffset and the picked indexes idOffset + k * everyN can pass
    // INT32_MAX (a very negative pointNum, a large everyN): form them in 64 bits.
    const int64_t end = pointNum;
    const int64_t start = idOffset;
    if (end - start <= 0) {
        return 0;
    }
    // Each pick is read before its slot, at or below the index read, is
    // written, so subArray may be data itself (decimation in place).
    if (everyN == 1) {
        std::memmove(subArray, data + start, static_cast<std::size_t>(end - start) * sizeof *data);
        return 0;
    }
    const int64_t step = everyN;
    int16_t *out = subArray;
    for (int64_t i = start; i < end; i += step) {
        *out++ = data[i];
    }
    return 0;
}

} // extern "C"
