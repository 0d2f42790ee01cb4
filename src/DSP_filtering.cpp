// SPDX-License-Identifier: BSD-3-Clause
/*
 * DSP_filtering.cpp - FIR filters (forwards, inverse time) and the data shift.
 */
#include "DSP_filtering.h"

#include "DSP_required_interface.h"
#include "detail/fir_kernels.h"

#include <cstddef>
#include <cstring>

// The filter loops, once for each instruction set of their table (see
// detail/fir_kernel.inc); the exported filters run the row that pick() gives.
// Every row gives the same bits.
#define KREVLIN_KERNEL "detail/fir_kernel.inc"
#define KREVLIN_KERNEL_AVX2 KREVLIN_KERNEL
#define KREVLIN_KERNEL_AVX512 KREVLIN_KERNEL
#include "detail/kernel_variants.h"

namespace {

constexpr krevlin::detail::Variant<krevlin::detail::FirKernel> kFirRows[] = {
    {krevlin::detail::Isa::baseline, {fir_baseline::fir_forward, fir_baseline::fir_inverse}},
#if KREVLIN_X86_VARIANTS
    {krevlin::detail::Isa::avx2, {fir_avx2::fir_forward, fir_avx2::fir_inverse}},
    {krevlin::detail::Isa::avx512, {fir_avx512::fir_forward, fir_avx512::fir_inverse}},
#endif
};
static_assert(krevlin::detail::rows_in_order(kFirRows), "the baseline first, then wider sets");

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

namespace krevlin {
namespace detail {

const VariantTable<FirKernel> kFirVariants{kFirRows};

} // namespace detail
} // namespace krevlin

extern "C" {

int DSP_FIR_filter(const double *rawData, const double *coef, double *filteredData, int pointNum,
                   int tapNum) noexcept
{
    const int status = fir_check(rawData, coef, filteredData, pointNum, tapNum);
    if (status != 0) {
        return status;
    }
    krevlin::detail::kFirVariants.pick().forward(rawData, coef, filteredData, pointNum, tapNum);
    return 0;
}

int DSP_FIR_filter_time_inverse(const double *rawData, const double *coef, double *filteredData,
                                int pointNum, int tapNum) noexcept
{
    const int status = fir_check(rawData, coef, filteredData, pointNum, tapNum);
    if (status != 0) {
        return status;
    }
    krevlin::detail::kFirVariants.pick().inverse(rawData, coef, filteredData, pointNum, tapNum);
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
