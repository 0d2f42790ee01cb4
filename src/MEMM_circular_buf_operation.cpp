// SPDX-License-Identifier: BSD-3-Clause
/*
 * MEMM_circular_buf_operation.cpp - a fixed-length ring of doubles over the
 * heap buffer primitives.
 */
#include "MEMM_circular_buf_operation.h"

#include "MEMM_buffer_operation.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// A slot index the ring may write: the record must describe a ring in use.
inline bool in_use(const MEMM_DATA_CIRCULAR_BUF *cirBuf) noexcept
{
    return cirBuf->pointNum >= 1 && cirBuf->currentId >= 0 &&
           cirBuf->currentId < cirBuf->pointNum;
}

inline std::size_t bytes_of(int count) noexcept
{
    return static_cast<std::size_t>(count) * sizeof(double);
}

} // namespace

extern "C" {

int MEMM_circular_buffer_create_new(MEMM_DATA_CIRCULAR_BUF *cirBuf, int pointNum) noexcept
{
    if (cirBuf == nullptr) {
        return 1;
    }
    if (pointNum < 1) {
        return 2;
    }
    cirBuf->pointNum = pointNum;
    cirBuf->currentId = 0;
    // calloc's block is zero-filled already; a null result is stored too.
    cirBuf->data = static_cast<double *>(
        MEMM_buffer_create(static_cast<unsigned int>(pointNum), sizeof(double)));
    return cirBuf->data == nullptr ? 3 : 0;
}

int MEMM_circular_buffer_create_ext(MEMM_DATA_CIRCULAR_BUF *cirBuf, int pointNum,
                                    double *data) noexcept
{
    if (cirBuf == nullptr) {
        return 1;
    }
    if (pointNum < 1) {
        return 2;
    }
    if (data == nullptr) {
        return 3;
    }
    cirBuf->pointNum = pointNum;
    cirBuf->currentId = 0;
    cirBuf->data = data;
    return 0;
}

int MEMM_circular_buffer_delete_new(MEMM_DATA_CIRCULAR_BUF *cirBuf) noexcept
{
    if (cirBuf == nullptr || cirBuf->data == nullptr) {
        return 1;
    }
    cirBuf->pointNum = 0;
    cirBuf->currentId = 0;
    cirBuf->data = static_cast<double *>(MEMM_buffer_delete(cirBuf->data));
    return 0;
}

int MEMM_circular_buffer_init(MEMM_DATA_CIRCULAR_BUF *cirBuf, double initValue,
                              double stepValue, double *sourceBuf, int sel) noexcept
{
    if (cirBuf == nullptr) {
        return 1;
    }
    // The ring restarts at slot 0 whatever the fill makes of its arguments.
    cirBuf->currentId = 0;
    return MEMM_buffer_init(cirBuf->data, initValue, stepValue, sourceBuf, cirBuf->pointNum,
                            sel);
}

int MEMM_circular_buffer_clear(MEMM_DATA_CIRCULAR_BUF *cirBuf) noexcept
{
    if (cirBuf == nullptr || cirBuf->data == nullptr) {
        return 1;
    }
    double *const data = cirBuf->data;
    const int n = cirBuf->pointNum;
    for (int i = 0; i < n; ++i) {
        data[i] = 0.0;
    }
    return 0;
}

int MEMM_circular_buffer_push(MEMM_DATA_CIRCULAR_BUF *cirBuf, double newData) noexcept
{
    if (cirBuf == nullptr || cirBuf->data == nullptr) {
        return 1;
    }
    // A record whose currentId points outside its slots would make this an
    // out-of-bounds write.
    if (!in_use(cirBuf)) {
        return 2;
    }
    int id = cirBuf->currentId;
    cirBuf->data[id] = newData;
    ++id;
    cirBuf->currentId = id == cirBuf->pointNum ? 0 : id;
    return 0;
}

int MEMM_circular_buffer_reshape(MEMM_DATA_CIRCULAR_BUF *cirBuf) noexcept
{
    if (cirBuf == nullptr || cirBuf->data == nullptr) {
        return 1;
    }
    if (!in_use(cirBuf)) {
        return 2;
    }
    const int n = cirBuf->pointNum;
    const int id = cirBuf->currentId;
    if (id == 0) {
        return 0; // already oldest first
    }
    // Slots 0 .. id-1 are the newer part, id .. n-1 the older part; both are
    // non-empty here. Both work arrays are made before the ring is touched.
    const int newerNum = id;
    const int olderNum = n - id;
    auto *newer = static_cast<double *>(
        MEMM_buffer_create(static_cast<unsigned int>(newerNum), sizeof(double)));
    if (newer == nullptr) {
        return 3;
    }
    auto *older = static_cast<double *>(
        MEMM_buffer_create(static_cast<unsigned int>(olderNum), sizeof(double)));
    if (older == nullptr) {
        MEMM_buffer_delete(newer);
        return 3;
    }
    double *const data = cirBuf->data;
    std::memcpy(newer, data, bytes_of(newerNum));
    std::memcpy(older, data + id, bytes_of(olderNum));
    std::memcpy(data, older, bytes_of(olderNum));
    std::memcpy(data + olderNum, newer, bytes_of(newerNum));
    cirBuf->currentId = 0;
    MEMM_buffer_delete(newer);
    MEMM_buffer_delete(older);
    return 0;
}

void MEMM_circular_buffer_print(MEMM_DATA_CIRCULAR_BUF *cirBuf) noexcept
{
    if (cirBuf == nullptr || cirBuf->data == nullptr) {
        return;
    }
    std::printf("The circular buffer current ID: %d\n", cirBuf->currentId);
    const double *const data = cirBuf->data;
    const int n = cirBuf->pointNum;
    for (int i = 0; i < n; ++i) {
        std::printf("%f ", data[i]);
    }
    std::putchar('\n');
}

} // extern "C"
