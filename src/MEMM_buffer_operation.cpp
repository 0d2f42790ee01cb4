// SPDX-License-Identifier: BSD-3-Clause
/*
 * MEMM_buffer_operation.cpp - heap buffers of doubles.
 */
#include "MEMM_buffer_operation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {

void *MEMM_buffer_create(unsigned int pointNum, unsigned int dataSize) noexcept
{
    // calloc checks the product pointNum * dataSize for overflow itself.
    return std::calloc(pointNum, dataSize);
}

void *MEMM_buffer_delete(void *ptr) noexcept
{
    std::free(ptr);
    return nullptr;
}

int MEMM_buffer_init(double *destBuf, double initValue, double stepValue,
                     double *sourceBuf, int pointNum, int sel) noexcept
{
    if (destBuf == nullptr) {
        return 1;
    }
    if (pointNum < 1) {
        return 2;
    }
    if (sel == 2 && sourceBuf == nullptr) {
        return 3;
    }
    switch (sel) {
    case 0: {
        // +0.0 is the all-zero bit pattern: a block fill writes the same bits.
        std::uint64_t bits;
        std::memcpy(&bits, &initValue, sizeof bits);
        if (bits == 0) {
            std::memset(destBuf, 0, static_cast<std::size_t>(pointNum) * sizeof(double));
            return 0;
        }
        for (int i = 0; i < pointNum; ++i) {
            destBuf[i] = initValue;
        }
        return 0;
    }
    case 1:
        // Each element from its own index: no running sum, no drift.
        for (int i = 0; i < pointNum; ++i) {
            destBuf[i] = initValue + stepValue * static_cast<double>(i);
        }
        return 0;
    case 2:
        std::memcpy(destBuf, sourceBuf, static_cast<std::size_t>(pointNum) * sizeof(double));
        return 0;
    default:
        return 4;
    }
}

} // extern "C"
