/*
 * detail/signal_kernels.h - the waveform loops of Orvik_signalProcess.cpp by
 * instruction set, for the exported functions and for the tests that hold
 * every variant to the plain form. Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_SIGNAL_KERNELS_H
#define KREVLIN_DETAIL_SIGNAL_KERNELS_H

#include "detail/cpu_dispatch.h"

#include <cstdint>

namespace krevlin {
namespace detail {

/* The windowed demodulator on pointNum >= 1 samples with demodIdCur >= 0
 * (reduced modulo 14); isa must be available. */
void rf_demod(Isa isa, const std::int16_t *raw, int pointNum, int demodIdCur, std::int16_t *outI,
              std::int16_t *outQ) noexcept;

/* The same loop with the differences of the running sums stored as they
 * are, before their conversion to 16 bits (for the tests). */
void rf_demod_differences(Isa isa, const std::int16_t *raw, int pointNum, int demodIdCur,
                          double *outI, double *outQ) noexcept;

/* Amplitude and phase of count >= 1 I/Q samples into wfAmp and wfPha_deg, the
 * two settings read from their record fields once for every sample; isa must
 * be available. */
void rf_iq2ap(Isa isa, const std::int16_t *wfI, const std::int16_t *wfQ, int count,
              const volatile double *ampScale, const volatile double *phaOffset_deg, double *wfAmp,
              double *wfPha_deg) noexcept;

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_SIGNAL_KERNELS_H */
