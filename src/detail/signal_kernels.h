/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * detail/signal_kernels.h - the waveform loops of Orvik_signalProcess.cpp by
 * instruction set, for the exported functions and for the tests that hold
 * every variant to the plain form. Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_SIGNAL_KERNELS_H
#define KREVLIN_DETAIL_SIGNAL_KERNELS_H

#include "detail/cpu_dispatch.h"

#include <cstddef>
#include <cstdint>

namespace krevlin {
namespace detail {

/* One variant of the windowed demodulator's loop on n >= 1 samples, given the
 * coefficients of the 56 sample positions of a block (rf_demod forms them):
 * outputs stores the 16-bit outputs, differences the differences of the
 * running sums before their conversion (for the tests). */
struct DemodKernel {
    void (*outputs)(const std::int16_t *raw, std::ptrdiff_t n, const double *cI,
                    const double *cQ, std::int16_t *outI, std::int16_t *outQ) noexcept;
    void (*differences)(const std::int16_t *raw, std::ptrdiff_t n, const double *cI,
                        const double *cQ, double *outI, double *outQ) noexcept;
};

/* One variant of amplitude and phase of count >= 1 I/Q samples into wfAmp
 * and wfPha_deg, the two settings read from their record fields once for
 * every sample. */
struct Iq2apKernel {
    void (*iq2ap)(const std::int16_t *wfI, const std::int16_t *wfQ, std::ptrdiff_t count,
                  const volatile double *ampScale, const volatile double *phaOffset_deg,
                  double *wfAmp, double *wfPha_deg) noexcept;
};

/* One variant of the demodulation of a carrier sampled four times a period
 * (detail/demod_iq_kernel.inc): outputs 0 .. last >= 0 of raw, which holds
 * last + 4 samples. */
struct DemodIqKernel {
    void (*outputs)(const std::int16_t *raw, std::ptrdiff_t last, std::int16_t *outI,
                    std::int16_t *outQ) noexcept;
};

/* The variants of the three loops (Orvik_signalProcess.cpp). */
extern const VariantTable<DemodKernel> kDemodVariants;
extern const VariantTable<Iq2apKernel> kIq2apVariants;
extern const VariantTable<DemodIqKernel> kDemodIqVariants;

/* The windowed demodulator on pointNum >= 1 samples with demodIdCur >= 0
 * (reduced modulo 14), with the loop of kernel (a row of kDemodVariants that
 * the processor supports). */
void rf_demod(const DemodKernel &kernel, const std::int16_t *raw, int pointNum, int demodIdCur,
              std::int16_t *outI, std::int16_t *outQ) noexcept;

/* The same loop with the differences of the running sums stored as they
 * are, before their conversion to 16 bits (for the tests). */
void rf_demod_differences(const DemodKernel &kernel, const std::int16_t *raw, int pointNum,
                          int demodIdCur, double *outI, double *outQ) noexcept;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_SIGNAL_KERNELS_H */
