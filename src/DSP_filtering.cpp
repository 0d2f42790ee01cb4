/*
 * DSP_filtering.cpp - FIR filters (forwards, inverse time) and the data shift.
 */
#include "DSP_filtering.h"

#include "DSP_required_interface.h"

#include <cstddef>
#include <cstring>

// GCC's predictive commoning would carry the samples loaded for tap j over to
// tap j + 1 (they are one sample apart), rotating them through the spare
// registers and spilling the accumulators; plain loads are faster here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-predictive-commoning")
#endif

namespace {

// Outputs computed together by the filter kernel. Each output keeps its own
// accumulator and adds its products in the order j = 0 .. T-1, every product
// rounded before it is added (the library is built without contraction), so
// a block gives bit for bit what one output at a time gives; the block only
// lets the additions of independent outputs overlap and shares the load of
// coef[j] among them.
constexpr std::ptrdiff_t kBlock = 16;

// Two lanes of doubles: element-wise products and sums, each rounded as the
// scalar operation is (GCC and Clang vector extension).
typedef double Lanes2 __attribute__((vector_size(16)));
constexpr std::ptrdiff_t kLaneCount = 2;
constexpr std::ptrdiff_t kLaneBlocks = kBlock / kLaneCount;

inline Lanes2 load_lanes(const double *p) noexcept
{
    Lanes2 v;
    std::memcpy(&v, p, sizeof v); // unaligned load
    return v;
}

inline void store_lanes(double *p, Lanes2 v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

// Direction of the filter: the sample that coefficient j weighs for output k
// of a block based at x is x[k - j] forwards and x[k + j] in inverse time.
template <bool Forward>
inline const double *tap_base(const double *x, std::ptrdiff_t j) noexcept
{
    return Forward ? x - j : x + j;
}

// kBlock outputs y[0 .. kBlock-1] of the block based at x.
template <bool Forward>
inline void fir_block(const double *__restrict x, const double *__restrict c,
                      double *__restrict y, std::ptrdiff_t tapNum) noexcept
{
    Lanes2 acc[kLaneBlocks];
#pragma GCC unroll 8
    for (std::ptrdiff_t q = 0; q < kLaneBlocks; ++q) {
        acc[q] = Lanes2{0.0, 0.0};
    }
    for (std::ptrdiff_t j = 0; j < tapNum; ++j) {
        const Lanes2 cj = Lanes2{c[j], c[j]};
        const double *xj = tap_base<Forward>(x, j);
#pragma GCC unroll 8
        for (std::ptrdiff_t q = 0; q < kLaneBlocks; ++q) {
            const Lanes2 product = cj * load_lanes(xj + q * kLaneCount);
            acc[q] = acc[q] + product;
        }
    }
#pragma GCC unroll 8
    for (std::ptrdiff_t q = 0; q < kLaneBlocks; ++q) {
        store_lanes(y + q * kLaneCount, acc[q]);
    }
}

// One output y[0] of the window based at x.
template <bool Forward>
inline void fir_one(const double *x, const double *c, double *y, std::ptrdiff_t tapNum) noexcept
{
    double acc = 0.0;
    for (std::ptrdiff_t j = 0; j < tapNum; ++j) {
        const double product = c[j] * *tap_base<Forward>(x, j);
        acc = acc + product;
    }
    *y = acc;
}

// The checks shared by both filters, in their documented order.
int fir_check(const double *rawData, const double *coef, const double *filteredData,
              int pointNum, int tapNum) noexcept
{
    if (rawData == nullptr || coef == nullptr || filteredData == nullptr) {
        return 1;
    }
    if (pointNum < 1 || tapNum < 1 || pointNum < tapNum) {
        return 2;
    }
    return 0;
}

} // namespace

extern "C" {

int DSP_FIR_filter(const double *rawData, const double *coef, double *filteredData, int pointNum,
                   int tapNum) noexcept
{
    const int status = fir_check(rawData, coef, filteredData, pointNum, tapNum);
    if (status != 0) {
        return status;
    }
    const std::ptrdiff_t n = pointNum;
    const std::ptrdiff_t t = tapNum;
    const std::ptrdiff_t h = t / 2;
    // Outputs for the newest samples t-1 .. n-1 in ascending order, written h
    // places earlier: y[i - h] = sum_j c[j] * x[i - j].
    std::ptrdiff_t i = t - 1;
    for (; i + kBlock <= n; i += kBlock) {
        fir_block<true>(rawData + i, coef, filteredData + (i - h), t);
    }
    for (; i < n; ++i) {
        fir_one<true>(rawData + i, coef, filteredData + (i - h), t);
    }
    return 0;
}

int DSP_FIR_filter_time_inverse(const double *rawData, const double *coef, double *filteredData,
                                int pointNum, int tapNum) noexcept
{
    const int status = fir_check(rawData, coef, filteredData, pointNum, tapNum);
    if (status != 0) {
        return status;
    }
    const std::ptrdiff_t n = pointNum;
    const std::ptrdiff_t t = tapNum;
    const std::ptrdiff_t h = t / 2;
    // Outputs for the oldest samples n-t down to 0 in descending order,
    // written h places later: y[m + h] = sum_j c[j] * x[m + j].
    std::ptrdiff_t end = n - t + 1; // outputs m < end remain to be made
    for (; end >= kBlock; end -= kBlock) {
        const std::ptrdiff_t m = end - kBlock;
        fir_block<false>(rawData + m, coef, filteredData + (m + h), t);
    }
    while (end > 0) {
        --end;
        fir_one<false>(rawData + end, coef, filteredData + (end + h), t);
    }
    return 0;
}

int DSP_data_shift(double *data, int pointNum, int shiftNum) noexcept
{
    if (data == nullptr) {
        return 1;
    }
    if (pointNum < 1) {
        return 2;
    }
    if (shiftNum == 0) {
        return 0;
    }
    double *tmpBuf = nullptr;
    if (DSP_buffer_create(&tmpBuf, pointNum) != 0) {
        return 3;
    }
    // The magnitude in 64 bits: -INT_MIN does not fit an int. A shift of
    // pointNum places or more copies nothing and leaves tmpBuf all 0.0.
    const long long n = pointNum;
    const long long s = shiftNum < 0 ? -static_cast<long long>(shiftNum) : shiftNum;
    if (s < n) {
        const int kept = static_cast<int>(n - s);
        const std::ptrdiff_t off = static_cast<std::ptrdiff_t>(s);
        if (shiftNum > 0) {
            DSP_buffer_copy(tmpBuf + off, data, kept);
        } else {
            DSP_buffer_copy(tmpBuf, data + off, kept);
        }
    }
    DSP_buffer_copy(data, tmpBuf, pointNum);
    return DSP_buffer_delete(&tmpBuf) != 0 ? 3 : 0;
}

} // extern "C"
