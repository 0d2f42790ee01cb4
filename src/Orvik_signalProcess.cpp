/*
 * Orvik_signalProcess.cpp - RF and analog waveform records: demodulation,
 * amplitude/phase, scaling and window averages.
 */
#include "Orvik_signalProcess.h"

#include "MathLib_dataProcess_statistics.h"
#include "detail/cpu_dispatch.h"
#include "detail/rf_waveform.h"
#include "detail/signal_kernels.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#if KREVLIN_HAVE_AVX2_KERNELS || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr double kPi = 3.141592653589793;
// Two units in the last place above the double nearest pi/2: the value the
// phase of a point on the imaginary axis has always had in this library.
constexpr double kHalfPi = 1.570796326794897;
constexpr double kTurn = 360.0;
constexpr int kArrayLength = ORVIK_WF_POINT_NUM_MAX;

// The reference phase step (the double nearest 3*pi/7) and the 14 samples
// after which the coefficients repeat.
constexpr double kPhaStep = krevlin::detail::kDemodPhaStep;
constexpr int kPeriod = krevlin::detail::kDemodPeriod;

double nan_value() noexcept
{
    return std::numeric_limits<double>::quiet_NaN();
}

// ---------------------------------------------------------------------------
// Phase of an I/Q pair.

double vector_phase(double I, double Q) noexcept
{
    if (I == 0.0) {
        if (Q == 0.0) {
            return 0.0;
        }
        if (Q > 0.0) {
            return kHalfPi;
        }
        if (Q < 0.0) {
            return -kHalfPi;
        }
        return Q; // NaN
    }
    if (I > 0.0) {
        return std::atan(Q / I);
    }
    // I < 0 or NaN (a NaN I makes atan NaN whichever branch follows).
    if (Q > 0.0) {
        return std::atan(Q / I) + kPi;
    }
    return std::atan(Q / I) - kPi;
}

// ---------------------------------------------------------------------------
// Angle into a window by whole turns.
//
// The defining procedure steps by one turn at a time: while r > hi or r < lo,
// { if r > hi: r = r - 360; if r < lo: r = r + 360 }, every step rounded. Its
// work grows with |r| / 360, and from 2^56 on the steps are no longer exact
// (they round to 352, 384, 256 or 512 by binade), so a shortcut by fmod would
// not give the same result. The code below follows the same sequence of
// rounded values, but passes over runs of equal steps in one operation: within
// one binade of r every step rounds alike (in the binade of ulp 16 the step
// 360 is a tie and alternates once, 368 then 352 for ever), so n steps are one
// exact subtraction of n * step. That bounds the work by a few iterations per
// binade.

struct Steps {
    double value;
    bool stuck; // a step of 360 no longer changes value
};

// Pass over a run of equal downward steps from x (x > h, |x| >= 4096, x
// finite), stopping safely before h and before the edge of x's binade.
double skip_equal_steps_down(double x, double h) noexcept
{
    const double y1 = x - kTurn;
    const double y2 = y1 - kTurn;
    const double step = x - y1; // exact: x and y1 are within a factor of 2
    if (step == 0.0 || y1 - y2 != step) {
        return x; // stuck at the next step, or the tie of the ulp-16 binade not settled
    }
    const double mag = std::fabs(x);
    int e = 0;
    std::frexp(mag, &e); // mag in [2^(e-1), 2^e)
    const double lower = std::ldexp(1.0, e - 1);
    // Room left in the binade in the direction of the steps (exact by
    // Sterbenz), less two turns so that every step skipped stays inside it.
    const double room = (x > 0.0 ? mag - lower : 2.0 * lower - mag) - 2.0 * kTurn;
    if (!(room > 0.0)) {
        return x;
    }
    // Margins of a few steps absorb the rounding of the two quotients.
    const double inBinade = std::floor(room / step) - 3.0;
    const double aboveLimit = std::floor((x - h) / step * (1.0 - 0x1p-50)) - 4.0;
    const double n = inBinade < aboveLimit ? inBinade : aboveLimit;
    if (!(n >= 2.0)) {
        return x;
    }
    // n * step < room and x - n * step lie in x's binade on the lattice of its
    // ulp: both are exact.
    return x - n * step;
}

// The downward steps from x > h until the value is not above h.
Steps step_down(double x, double h) noexcept
{
    for (;;) {
        const double y = x - kTurn;
        if (y == x) {
            return {x, true};
        }
        x = y;
        if (!(x > h)) {
            return {x, false};
        }
        if (std::fabs(x) >= 4096.0) {
            x = skip_equal_steps_down(x, h);
        }
    }
}

// An exact zero reached by steps is +0 (x + 360 = 0 rounds to +0), whichever
// direction it came from; a mirrored result would carry the other sign.
double positive_zero(double v) noexcept
{
    return v == 0.0 ? 0.0 : v;
}

// The upward steps from x < l: the mirror image (rounding to nearest is
// symmetric in sign, so fl(x + 360) = -fl(-x - 360), but for the sign of an
// exact zero).
Steps step_up(double x, double l) noexcept
{
    const Steps s = step_down(-x, -l);
    return {positive_zero(-s.value), s.stuck};
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t q = a / b;
    if ((a % b) != 0 && ((a % b) < 0) != (b < 0)) {
        --q;
    }
    return q;
}

// Largest x - 360k not above h, exactly, rounded once to a double. x is an
// integer (|x| > 2^62, where a step no longer changes it), h is finite.
double reduce_down(double x, double h) noexcept
{
    const auto fx = static_cast<std::int64_t>(std::fmod(x, kTurn)); // exact, |fx| < 360
    if (std::fabs(h) < 0x1p62) {
        // The result is an integer, so "not above h" is "not above floor(h)".
        const auto H = static_cast<std::int64_t>(std::floor(h));
        return static_cast<double>(fx + 360 * floor_div(H - fx, 360));
    }
    // h is an integer as well: the result is h - ((h - x) mod 360).
    const auto fh = static_cast<std::int64_t>(std::fmod(h, kTurn));
    std::int64_t g = (fh - fx) % 360;
    if (g < 0) {
        g += 360;
    }
    return h - static_cast<double>(g);
}

double reduce_up(double x, double l) noexcept
{
    return positive_zero(-reduce_down(-x, -l));
}

// The stepping itself, near the window. A window narrower than a turn that
// lies between two turns of r makes the values repeat; Brent's cycle test
// finds that, and the cap bounds the work whatever happens.
double settle(double r, double hi, double lo) noexcept
{
    double saved = r;
    long power = 1;
    long length = 0;
    for (int i = 0; i < 4096; ++i) {
        if (!(r > hi) && !(r < lo)) {
            return r;
        }
        if (r > hi) {
            r = r - kTurn;
        }
        if (r < lo) {
            r = r + kTurn;
        }
        if (r == saved) {
            return nan_value(); // the steps repeat for ever
        }
        if (++length == power) {
            saved = r;
            power *= 2;
            length = 0;
        }
    }
    return nan_value();
}

double norm_phase_far(double r, double hi, double lo) noexcept
{
    if (lo > hi) {
        return nan_value(); // every angle is above or below: no turn ends it
    }
    if (std::isinf(r)) {
        return nan_value();
    }
    if (r > hi) {
        const Steps s = step_down(r, hi);
        if (s.stuck) {
            if (std::isinf(hi)) {
                return nan_value(); // hi is -inf: no turn gets below it
            }
            const double v = reduce_down(s.value, hi);
            return v < lo ? nan_value() : v;
        }
        r = s.value;
        if (r < lo) {
            r = r + kTurn; // the second test of the same step
        }
    } else {
        const Steps s = step_up(r, lo);
        if (s.stuck) {
            if (std::isinf(lo)) {
                return nan_value();
            }
            const double v = reduce_up(s.value, lo);
            return v > hi ? nan_value() : v;
        }
        r = s.value;
    }
    return settle(r, hi, lo);
}

inline double norm_phase(double pha, double hi, double lo) noexcept
{
    if (!(pha > hi) && !(pha < lo)) {
        return pha; // in the window (or NaN)
    }
    return norm_phase_far(pha, hi, lo);
}

double phase_deg(double offset_deg, double I, double Q) noexcept
{
    return norm_phase(offset_deg + vector_phase(I, Q) * 180.0 / kPi, 180.0, -180.0);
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

// Amplitude and phase of RF waveforms: the loop once for the baseline
// instruction set and once for AVX2 (see detail/iq2ap_kernel.inc).
namespace iq2ap_baseline {
#define KREVLIN_IQ2AP_LANES 2
#include "detail/iq2ap_kernel.inc"
#undef KREVLIN_IQ2AP_LANES
} // namespace iq2ap_baseline

#if KREVLIN_HAVE_AVX2_KERNELS
KREVLIN_AVX2_BEGIN
namespace iq2ap_avx2 {
#define KREVLIN_IQ2AP_LANES 4
#include "detail/iq2ap_kernel.inc"
#undef KREVLIN_IQ2AP_LANES
} // namespace iq2ap_avx2
KREVLIN_AVX2_END
#endif

// ---------------------------------------------------------------------------
// Averaging window: formed by the record's shared rule (detail/rf_waveform.h).

using Window = krevlin::detail::AveragingWindow;
using krevlin::detail::averaging_window;

std::int16_t window_mean(const std::int16_t *data, const Window &w) noexcept
{
    // start + length <= 65536 whenever length > 0; an empty window reads nothing.
    return w.length > 0 ? MATHLIB_avg_short(data + w.start, w.length) : std::int16_t(0);
}

// ---------------------------------------------------------------------------
// Windowed demodulation: the loop once for the baseline instruction set and
// once for AVX2 (see detail/demod_kernel.inc); both give the same bits.

namespace demod_baseline {
#define KREVLIN_DEMOD_LANES 2
#include "detail/demod_kernel.inc"
#undef KREVLIN_DEMOD_LANES
} // namespace demod_baseline

#if KREVLIN_HAVE_AVX2_KERNELS
KREVLIN_AVX2_BEGIN
namespace demod_avx2 {
#include "detail/demod_avx2.inc"
} // namespace demod_avx2
KREVLIN_AVX2_END
#endif

// Halved differences of two samples: |difference| <= 65535, so the halves,
// truncated toward zero, always fit 16 bits.
inline void store_iq(std::int16_t *outI, std::int16_t *outQ, int i, int dI, int dQ) noexcept
{
    outI[i] = static_cast<std::int16_t>(dI / 2);
    outQ[i] = static_cast<std::int16_t>(dQ / 2);
}

int clamp_count(int pointNum) noexcept
{
    return pointNum > kArrayLength ? kArrayLength : pointNum;
}

} // namespace

namespace krevlin {
namespace detail {

namespace {

// The 14 coefficients, recomputed on every call, and those of the 56 sample
// positions of a block (every block starts at the same one), then the loop.
template <class Out>
void demod_dispatch(Isa isa, const std::int16_t *raw, int pointNum, int demodIdCur, Out *outI,
                    Out *outQ) noexcept
{
    double cs[kPeriod];
    double sn[kPeriod];
    for (int k = 0; k < kPeriod; ++k) {
        cs[k] = std::cos(static_cast<double>(k) * kPhaStep);
        sn[k] = std::sin(static_cast<double>(k) * kPhaStep);
    }
    constexpr int kBlock = 4 * kPeriod;
    const int first = demodIdCur % kPeriod;
    double coefI[kBlock];
    double coefQ[kBlock];
    for (int j = 0; j < kBlock; ++j) {
        coefI[j] = cs[(first + j) % kPeriod];
        coefQ[j] = sn[(first + j) % kPeriod];
    }
#if KREVLIN_HAVE_AVX2_KERNELS
    if (isa == Isa::avx2) {
        demod_avx2::demodulate(raw, pointNum, coefI, coefQ, outI, outQ);
        return;
    }
#endif
    static_cast<void>(isa);
    demod_baseline::demodulate(raw, pointNum, coefI, coefQ, outI, outQ);
}

} // namespace

void rf_demod(Isa isa, const std::int16_t *raw, int pointNum, int demodIdCur, std::int16_t *outI,
              std::int16_t *outQ) noexcept
{
    demod_dispatch(isa, raw, pointNum, demodIdCur, outI, outQ);
}

void rf_demod_differences(Isa isa, const std::int16_t *raw, int pointNum, int demodIdCur,
                          double *outI, double *outQ) noexcept
{
    demod_dispatch(isa, raw, pointNum, demodIdCur, outI, outQ);
}

void rf_iq2ap(Isa isa, const std::int16_t *wfI, const std::int16_t *wfQ, int count,
              const volatile double *ampScale, const volatile double *phaOffset_deg, double *wfAmp,
              double *wfPha_deg) noexcept
{
#if KREVLIN_HAVE_AVX2_KERNELS
    if (isa == Isa::avx2) {
        iq2ap_avx2::iq2ap(wfI, wfQ, count, ampScale, phaOffset_deg, wfAmp, wfPha_deg);
        return;
    }
#endif
    static_cast<void>(isa);
    iq2ap_baseline::iq2ap(wfI, wfQ, count, ampScale, phaOffset_deg, wfAmp, wfPha_deg);
}

} // namespace detail
} // namespace krevlin

extern "C" {

double ORVIK_vectorPha_rad_norm(double I, double Q) noexcept
{
    return vector_phase(I, Q);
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
        krevlin::detail::rf_iq2ap(krevlin::detail::best_isa(), wf->wfI, wf->wfQ, count,
                                  &wf->ampScale, &wf->phaOffset_deg, wf->wfAmp, wf->wfPha_deg);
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
    krevlin::detail::rf_demod(krevlin::detail::best_isa(), rawDataBuf, pointNum, demodIdCur,
                              IOutBuf, QOutBuf);
    return 0;
}

int ORVIK_rfDemod_IQ(const int16_t *rawDataBuf, int pointNum, int16_t *IOutBuf,
                     int16_t *QOutBuf) noexcept
{
    if (rawDataBuf == nullptr || IOutBuf == nullptr || QOutBuf == nullptr || pointNum <= 3) {
        return -1;
    }
    // theta_n = n pi / 2: the four phases of the output index pick the
    // differences; taken four outputs at a time.
    const int last = pointNum - 4;
    int i = 0;
    for (; i + 3 <= last; i += 4) {
        const int r0 = rawDataBuf[i];
        const int r1 = rawDataBuf[i + 1];
        const int r2 = rawDataBuf[i + 2];
        const int r3 = rawDataBuf[i + 3];
        const int r4 = rawDataBuf[i + 4];
        const int r5 = rawDataBuf[i + 5];
        const int r6 = rawDataBuf[i + 6];
        store_iq(IOutBuf, QOutBuf, i, r0 - r2, r1 - r3);
        store_iq(IOutBuf, QOutBuf, i + 1, r4 - r2, r1 - r3);
        store_iq(IOutBuf, QOutBuf, i + 2, r4 - r2, r5 - r3);
        store_iq(IOutBuf, QOutBuf, i + 3, r4 - r6, r5 - r3);
    }
    for (; i <= last; ++i) {
        const int r0 = rawDataBuf[i];
        const int r1 = rawDataBuf[i + 1];
        const int r2 = rawDataBuf[i + 2];
        const int r3 = rawDataBuf[i + 3];
        switch (i & 3) {
        case 0:
            store_iq(IOutBuf, QOutBuf, i, r0 - r2, r1 - r3);
            break;
        case 1:
            store_iq(IOutBuf, QOutBuf, i, r3 - r1, r0 - r2);
            break;
        case 2:
            store_iq(IOutBuf, QOutBuf, i, r2 - r0, r3 - r1);
            break;
        default:
            store_iq(IOutBuf, QOutBuf, i, r1 - r3, r2 - r0);
            break;
        }
    }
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
