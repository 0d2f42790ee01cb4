// SPDX-License-Identifier: BSD-3-Clause
/*
 * Orvik_signalProcess.cpp - RF and analog waveform records: demodulation,
 * amplitude/phase, scaling and window averages.
 */
#include "Orvik_signalProcess.h"

#include "MathLib_dataProcess_statistics.h"
#include "detail/angle_window.h"
#include "detail/cr_math.h"
#include "detail/phase.h"
#include "detail/rf_waveform.h"
#include "detail/signal_kernels.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// pi and the angle of the imaginary axis (detail/phase.h), which Iq2apRules
// hands on to the lane form of the quadrant rule in detail/iq2ap_kernel.inc.
using krevlin::detail::kHalfPi;
using krevlin::detail::kPi;
constexpr int kArrayLength = ORVIK_WF_POINT_NUM_MAX;

// The reference phase step (the double nearest 3*pi/7) and the 14 samples
// after which the coefficients repeat.
constexpr double kPhaStep = krevlin::detail::kDemodPhaStep;
constexpr int kPeriod = krevlin::detail::kDemodPeriod;

// ---------------------------------------------------------------------------
// Phase of an I/Q pair: the library's quadrant rule (detail/phase.h).

using krevlin::detail::iq_phase;

// ---------------------------------------------------------------------------
// Angle into a window by whole turns: detail/angle_window.h.

using krevlin::detail::norm_phase;
using krevlin::detail::norm_phase_far;

double phase_deg(double offset_deg, double I, double Q) noexcept
{
    return norm_phase(offset_deg + krevlin::detail::degrees_of(iq_phase(I, Q)), 180.0, -180.0);
}

// Amplitude and phase of one I/Q sample, as defined.
inline void iq2ap_sample(std::int16_t i16, std::int16_t q16, double ampScale, double phaOffset_deg,
                         double *amp, double *pha_deg) noexcept
{
    const double I = i16;
    const double Q = q16;
    *amp = std::sqrt(I * I + Q * Q) * ampScale;
    *pha_deg = phase_deg(phaOffset_deg, I, Q);
}

// What the amplitude/phase loop takes from this file (detail/iq2ap_kernel.inc):
// the quadrant constants, the reduction of a phase outside the window and the
// definition for one sample.
struct Iq2apRules {
    static constexpr double pi = kPi;
    static constexpr double halfPi = kHalfPi;
    static double far_phase(double deg) noexcept { return norm_phase_far(deg, 180.0, -180.0); }
    static void sample(std::int16_t i16, std::int16_t q16, double ampScale, double phaOffset_deg,
                       double *amp, double *pha_deg) noexcept
    {
        iq2ap_sample(i16, q16, ampScale, phaOffset_deg, amp, pha_deg);
    }
};

} // namespace

// Amplitude and phase of RF waveforms: the loop once for each instruction set
// of its table (see detail/iq2ap_kernel.inc).
#define KREVLIN_KERNEL "detail/iq2ap_kernel.inc"
#define KREVLIN_KERNEL_AVX2 KREVLIN_KERNEL
#define KREVLIN_KERNEL_AVX512 KREVLIN_KERNEL
#include "detail/kernel_variants.h"

namespace {

constexpr krevlin::detail::Variant<krevlin::detail::Iq2apKernel> kIq2apRows[] = {
    {krevlin::detail::Isa::baseline, {iq2ap_baseline::iq2ap<Iq2apRules>}},
#if KREVLIN_X86_VARIANTS
    {krevlin::detail::Isa::avx2, {iq2ap_avx2::iq2ap<Iq2apRules>}},
    {krevlin::detail::Isa::avx512, {iq2ap_avx512::iq2ap<Iq2apRules>}},
#endif
};
static_assert(krevlin::detail::rows_in_order(kIq2apRows), "the baseline first, then wider sets");

// ---------------------------------------------------------------------------
// Averaging window: formed by the record's shared rule (detail/rf_waveform.h).

using Window = krevlin::detail::AveragingWindow;
using krevlin::detail::averaging_window;

std::int16_t window_mean(const std::int16_t *data, const Window &w) noexcept
{
    // start + length <= 65536 whenever length > 0; an empty window reads nothing.
    return w.length > 0 ? MATHLIB_avg_short(data + w.start, w.length) : std::int16_t(0);
}

} // namespace

// ---------------------------------------------------------------------------
// Windowed demodulation: the loop once for each instruction set of its table
// (see detail/demod_kernel.inc, detail/demod_avx2.inc and
// detail/demod_avx512.inc); all give the same bits.
#define KREVLIN_KERNEL "detail/demod_kernel.inc"
#define KREVLIN_KERNEL_AVX2 "detail/demod_avx2.inc"
#define KREVLIN_KERNEL_AVX512 "detail/demod_avx512.inc"
#include "detail/kernel_variants.h"

namespace {

constexpr krevlin::detail::Variant<krevlin::detail::DemodKernel> kDemodRows[] = {
    {krevlin::detail::Isa::baseline,
     {demod_baseline::demodulate<std::int16_t>, demod_baseline::demodulate<double>}},
#if KREVLIN_X86_VARIANTS
    {krevlin::detail::Isa::avx2,
     {demod_avx2::demodulate<std::int16_t>, demod_avx2::demodulate<double>}},
    {krevlin::detail::Isa::avx512,
     {demod_avx512::demodulate<std::int16_t>, demod_avx512::demodulate<double>}},
#endif
};
static_assert(krevlin::detail::rows_in_order(kDemodRows), "the baseline first, then wider sets");

} // namespace

// Demodulation of a carrier sampled four times a period: the loop once for
// each instruction set of its table (see detail/demod_iq_kernel.inc). Its
// lanes are 16 bits wide, which AVX-512F without BW does not widen: an
// AVX-512 processor runs the AVX2 row.
#define KREVLIN_KERNEL "detail/demod_iq_kernel.inc"
#define KREVLIN_KERNEL_AVX2 KREVLIN_KERNEL
#include "detail/kernel_variants.h"

namespace {

constexpr krevlin::detail::Variant<krevlin::detail::DemodIqKernel> kDemodIqRows[] = {
    {krevlin::detail::Isa::baseline, {demod_iq_baseline::outputs}},
#if KREVLIN_X86_VARIANTS
    {krevlin::detail::Isa::avx2, {demod_iq_avx2::outputs}},
#endif
};
static_assert(krevlin::detail::rows_in_order(kDemodIqRows), "the baseline first, then wider sets");

int clamp_count(int pointNum) noexcept
{
    return pointNum > kArrayLength ? kArrayLength : pointNum;
}

} // namespace

namespace krevlin {
namespace detail {

const VariantTable<DemodKernel> kDemodVariants{kDemodRows};
const VariantTable<Iq2apKernel> kIq2apVariants{kIq2apRows};
const VariantTable<DemodIqKernel> kDemodIqVariants{kDemodIqRows};

namespace {

// The 14 coefficients, recomputed on every call, and those of the 56 sample
// positions of a block (every block starts at the same one).
constexpr int kBlock = 4 * kPeriod;

void demod_coefficients(int demodIdCur, double *coefI, double *coefQ) noexcept
{
    double cs[kPeriod];
    double sn[kPeriod];
    for (int k = 0; k < kPeriod; ++k) {
        cr_sincos(static_cast<double>(k) * kPhaStep, &sn[k], &cs[k]);
    }
    const int first = demodIdCur % kPeriod;
    for (int j = 0; j < kBlock; ++j) {
        coefI[j] = cs[(first + j) % kPeriod];
        coefQ[j] = sn[(first + j) % kPeriod];
    }
}

} // namespace

void rf_demod(const DemodKernel &kernel, const std::int16_t *raw, int pointNum, int demodIdCur,
              std::int16_t *outI, std::int16_t *outQ) noexcept
{
    double coefI[kBlock];
    double coefQ[kBlock];
    demod_coefficients(demodIdCur, coefI, coefQ);
    kernel.outputs(raw, pointNum, coefI, coefQ, outI, outQ);
}

void rf_demod_differences(const DemodKernel &kernel, const std::int16_t *raw, int pointNum,
                          int demodIdCur, double *outI, double *outQ) noexcept
{
    double coefI[kBlock];
    double coefQ[kBlock];
    demod_coefficients(demodIdCur, coefI, coefQ);
    kernel.differences(raw, pointNum, coefI, coefQ, outI, outQ);
}

} // namespace detail
} // namespace krevlin

extern "C" {

double ORVIK_vectorPha_rad_norm(double I, double Q) noexcept
{
    return iq_phase(I, Q);
}

double ORVIK_normPha_deg(double pha_deg, double hiLimit, double loLimit) noexcept
{
    return norm_phase(pha_deg, hiLimit, loLimit);
}

int ORVIK_initRFWaveform(ORVIK_struc_RFWaveform *wf, int pointNum) noexcept
{
    if (wf == nullptr) {
        return -1;
    }
    // Field by field: the volatile fields are written as volatile objects.
    wf->chId = 0;
    wf->valid = 0;
    wf->pointNum = 0;
    wf->demodCoefIdCur = 0;
    wf->sampleFreq_MHz = 0.0;
    wf->sampleDelay_ns = 0.0;
    wf->avgStartTime_ns = 0.0;
    wf->avgTime_ns = 0.0;
    std::memset(wf->wfRaw, 0, sizeof wf->wfRaw);
    std::memset(wf->wfI, 0, sizeof wf->wfI);
    std::memset(wf->wfQ, 0, sizeof wf->wfQ);
    std::memset(wf->wfAmp, 0, sizeof wf->wfAmp);
    std::memset(wf->wfPha_deg, 0, sizeof wf->wfPha_deg);
    wf->ampScale = 0.0;
    wf->phaOffset_deg = 0.0;
    wf->avgDataI = 0.0;
    wf->avgDataQ = 0.0;
    wf->avgDataAmp = 0.0;
    wf->avgDataPha_deg = 0.0;
    wf->pointNum = pointNum;
    wf->ampScale = 1.0;
    return 0;
}

int ORVIK_initAnalogWaveform(ORVIK_struc_analogWaveform *wf, int pointNum) noexcept
{
    if (wf == nullptr) {
        return -1;
    }
    wf->chId = 0;
    wf->pointNum = 0;
    wf->sampleFreq_MHz = 0.0;
    wf->sampleDelay_ns = 0.0;
    wf->avgStartTime_ns = 0.0;
    wf->avgTime_ns = 0.0;
    std::memset(wf->wfRaw, 0, sizeof wf->wfRaw);
    std::memset(wf->wfAmp, 0, sizeof wf->wfAmp);
    wf->ampScale = 0.0;
    wf->avgData = 0.0;
    wf->pointNum = pointNum;
    wf->ampScale = 1.0;
    return 0;
}

int ORVIK_RFWaveformIQ2AP(ORVIK_struc_RFWaveform *wf) noexcept
{
    if (wf == nullptr) {
        return -1;
    }
    const int count = clamp_count(wf->pointNum);
    if (count > 0) {
        // ampScale and phaOffset_deg are volatile: read for every sample.
        krevlin::detail::kIq2apVariants.pick().iq2ap(wf->wfI, wf->wfQ, count, &wf->ampScale,
                                                     &wf->phaOffset_deg, wf->wfAmp,
                                                     wf->wfPha_deg);
    }
    return 0;
}

int ORVIK_RFWaveformAvg(ORVIK_struc_RFWaveform *wf) noexcept
{
    if (wf == nullptr) {
        return -1;
    }
    Window w{};
    if (!averaging_window(wf->sampleFreq_MHz, wf->sampleDelay_ns, wf->avgStartTime_ns,
                          wf->avgTime_ns, kArrayLength, &w)) {
        return -1;
    }
    wf->avgDataI = window_mean(wf->wfI, w);
    wf->avgDataQ = window_mean(wf->wfQ, w);
    // Read back from the record, once for the amplitude and once for the phase.
    {
        const double I = wf->avgDataI;
        const double Q = wf->avgDataQ;
        wf->avgDataAmp = std::sqrt(I * I + Q * Q) * wf->ampScale;
    }
    {
        const double I = wf->avgDataI;
        const double Q = wf->avgDataQ;
        wf->avgDataPha_deg = phase_deg(wf->phaOffset_deg, I, Q);
    }
    return 0;
}

int ORVIK_analogWaveformScale(ORVIK_struc_analogWaveform *wf) noexcept
{
    if (wf == nullptr) {
        return -1;
    }
    const int count = clamp_count(wf->pointNum);
    for (int i = 0; i < count; ++i) {
        wf->wfAmp[i] = wf->ampScale * static_cast<double>(wf->wfRaw[i]);
    }
    return 0;
}

int ORVIK_analogWaveformAvg(ORVIK_struc_analogWaveform *wf) noexcept
{
    if (wf == nullptr) {
        return -1;
    }
    Window w{};
    if (!averaging_window(wf->sampleFreq_MHz, wf->sampleDelay_ns, wf->avgStartTime_ns,
                          wf->avgTime_ns, kArrayLength, &w)) {
        return -1;
    }
    const double mean = window_mean(wf->wfRaw, w);
    wf->avgData = wf->ampScale * mean;
    return 0;
}

int ORVIK_rfDemod(const int16_t *rawDataBuf, int pointNum, int demodIdCur, int16_t *IOutBuf,
                  int16_t *QOutBuf) noexcept
{
    if (rawDataBuf == nullptr || IOutBuf == nullptr || QOutBuf == nullptr || pointNum <= 0 ||
        demodIdCur < 0) {
        return -1;
    }
    krevlin::detail::rf_demod(krevlin::detail::kDemodVariants.pick(), rawDataBuf, pointNum,
                              demodIdCur, IOutBuf, QOutBuf);
    return 0;
}

int ORVIK_rfDemod_IQ(const int16_t *rawDataBuf, int pointNum, int16_t *IOutBuf,
                     int16_t *QOutBuf) noexcept
{
    if (rawDataBuf == nullptr || IOutBuf == nullptr || QOutBuf == nullptr || pointNum <= 3) {
        return -1;
    }
    // theta_n = n pi / 2: the four phases of the output index pick the
    // halved differences (detail/demod_iq_kernel.inc).
    const int last = pointNum - 4;
    krevlin::detail::kDemodIqVariants.pick().outputs(rawDataBuf, last, IOutBuf, QOutBuf);
    // The last three outputs copy the last one formed.
    for (int k = last + 1; k < pointNum; ++k) {
        IOutBuf[k] = IOutBuf[last];
        QOutBuf[k] = QOutBuf[last];
    }
    return 0;
}

int ORVIK_RFWaveformDemod(ORVIK_struc_RFWaveform *wf) noexcept
{
    if (wf == nullptr) {
        return -1;
    }
    return ORVIK_rfDemod(wf->wfRaw, clamp_count(wf->pointNum), wf->demodCoefIdCur, wf->wfI,
                         wf->wfQ);
}

} // extern "C"
