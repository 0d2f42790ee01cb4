/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * detail/rf_waveform.h - rules of the RF waveform record shared by the
 * operations that read it: the averaging window formed from the record's
 * settings, and the reference phase step of the 14-sample windowed
 * demodulator. ORVIK_RFWaveformAvg, ORVIK_analogWaveformAvg and
 * KREV_RFWaveformAvgFull form their windows with the one function below, and
 * KREV_RFWaveformWindow gives it for an array of any length, so that they all
 * agree on which samples a setting selects. Internal: not
 * installed, not exported.
 */
#ifndef KREVLIN_DETAIL_RF_WAVEFORM_H
#define KREVLIN_DETAIL_RF_WAVEFORM_H

#include "Orvik_signalProcess.h"

#include <cmath>
#include <cstdint>

namespace krevlin {
namespace detail {

// The double nearest 3*pi/7 = 2*pi*3/14: the reference phase of the windowed
// demodulator advances by three IF periods every 14 samples.
constexpr double kDemodPhaStep = 1.3463968515384828;
constexpr int kDemodPeriod = 14;

struct AveragingWindow {
    int start;
    int length; // <= 0: empty
};

// A double that truncates into the signed 32-bit range (NaN does not).
inline bool fits_int32(double v) noexcept
{
    return v > -2147483649.0 && v < 2147483648.0;
}

// Forms the window over an array of arrayLength >= 1 samples (the record's
// ORVIK_WF_POINT_NUM_MAX) from the settings, each passed in once (the caller
// reads the volatile ones from the record exactly once). Refuses (false)
// non-finite settings, a start or length beyond 32 bits and a start before
// sample 0; what it accepts lies within the array or is empty.
inline bool averaging_window(double sampleFreq_MHz, double sampleDelay_ns,
                             double avgStartTime_ns, double avgTime_ns, int arrayLength,
                             AveragingWindow *w) noexcept
{
    if (!std::isfinite(sampleFreq_MHz) || !std::isfinite(sampleDelay_ns) ||
        !std::isfinite(avgStartTime_ns) || !std::isfinite(avgTime_ns)) {
        return false;
    }
    const double start = (avgStartTime_ns - sampleDelay_ns) * sampleFreq_MHz / 1000.0;
    const double length = sampleFreq_MHz * avgTime_ns / 1000.0;
    if (!fits_int32(start) || !fits_int32(length)) {
        return false;
    }
    w->start = static_cast<int>(start);
    w->length = static_cast<int>(length);
    if (w->start < 0) {
        return false;
    }
    // A window running past the array is cut to end one short of the last
    // index; one that ends exactly at the last index is kept whole.
    if (static_cast<std::int64_t>(w->start) + w->length > arrayLength) {
        w->length = arrayLength - 1 - w->start;
    }
    return true;
}

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_RF_WAVEFORM_H */
