// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_signalProcess.cpp - full-precision window averages, windowed
 * demodulation at any IF of cycles/period, and the sine fit at a known
 * frequency.
 */
#include "KREV_signalProcess.h"

#include "Orvik_signalProcess.h"
#include "detail/cr_math.h"
#include "detail/phase.h"
#include "detail/rf_waveform.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

using krevlin::detail::cr_sincos;
using krevlin::detail::kPi;
// The double nearest pi / 2 (for the reduced angles below; pi itself is the
// double nearest it, kPi).
constexpr double kHalfPiD = 1.5707963267948966;

// Periods up to this many samples get coefficient tables on the stack
// (2 x 256 doubles); longer periods evaluate the coefficients as needed.
constexpr int kTableMax = 256;

// ---------------------------------------------------------------------------
// Sums.

// Neumaier's compensated sum: the rounding error of every addition is carried
// along and added at the end.
struct Compensated {
    double sum = 0.0;
    double carry = 0.0;
    void add(double x) noexcept
    {
        const double t = sum + x;
        if (std::fabs(sum) >= std::fabs(x)) {
            carry += (sum - t) + x;
        } else {
            carry += (x - t) + sum;
        }
        sum = t;
    }
    double value() const noexcept { return sum + carry; }
};

// Sums of N quantities over the samples, each taken in blocks of kSumBlock
// terms whose partial sums go into compensated totals: the error stays that of
// a sum of kSumBlock terms, however many samples there are.
constexpr int kSumBlock = 64;

template <int N> class BlockedSums {
public:
    void add(const double (&x)[N]) noexcept
    {
        for (int i = 0; i < N; ++i) {
            part_[i] += x[i];
        }
        if (++count_ == kSumBlock) {
            flush();
        }
    }
    double value(int i) noexcept
    {
        flush();
        return total_[i].value();
    }

private:
    void flush() noexcept
    {
        for (int i = 0; i < N; ++i) {
            total_[i].add(part_[i]);
            part_[i] = 0.0;
        }
        count_ = 0;
    }
    double part_[N] = {};
    Compensated total_[N];
    int count_ = 0;
};

// ---------------------------------------------------------------------------
// The IF pair and the reference phase.

int gcd(int a, int b) noexcept
{
    while (b != 0) {
        const int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// 0 < 2 cycles < period and gcd(cycles, period) = 1: the IF lies strictly
// between DC and half the sampling frequency, and the reference phase runs
// through all `period` phases before it repeats.
bool valid_pair(int cycles, int period) noexcept
{
    if (cycles <= 0 || period <= 0) {
        return false;
    }
    if (2 * static_cast<std::int64_t>(cycles) >= period) {
        return false;
    }
    return gcd(period, cycles) == 1;
}

// x mod p in [0, p) for any x (p > 0).
std::int64_t mod_floor(std::int64_t x, std::int64_t p) noexcept
{
    const std::int64_t r = x % p;
    return r < 0 ? r + p : r;
}

struct Phasor {
    double c;
    double s;
};

// cos and sin of 2 pi j / p for 0 <= j < p. The angle is taken apart into
// whole quarter turns (exact, in integers) and a rest within +-pi/4, so that
// the argument of cos and sin is small and the quarter-turn values (0, +-1)
// come out exact.
Phasor phasor(std::int64_t j, std::int64_t p) noexcept
{
    // q = nearest integer to 4j/p, r = 4j - q p in [-p/2, p/2].
    const std::int64_t q = (8 * j + p) / (2 * p);
    const std::int64_t r = 4 * j - q * p;
    const double psi = kHalfPiD * static_cast<double>(r) / static_cast<double>(p);
    double sr = 0.0, cr = 0.0;
    cr_sincos(psi, &sr, &cr);
    switch (q & 3) {
    case 0:
        return {cr, sr};
    case 1:
        return {-sr, cr};
    case 2:
        return {-cr, -sr};
    default:
        return {sr, -cr};
    }
}

// ---------------------------------------------------------------------------
// Windowed demodulation at cycles/period.
//
// The window sum over the last `period` samples slides by one term per
// sample. The coefficient of raw[n] and of raw[n - period] is the same, so
// the slide is S += c_k * (raw[n] - raw[n - period]), the difference an exact
// integer: one product and one addition per component and sample. The
// rounding of the slides would still accumulate as a random walk over a long
// record, so every kResync samples the sum is formed afresh from its
// `period` terms, which bounds the error whatever the length.

constexpr int kResync = 1024;

// Coefficients (2 / period) cos and sin of 2 pi cycles k / period, from a
// table for short periods, evaluated on demand otherwise.
class DemodCoefficients {
public:
    DemodCoefficients(int cycles, int period) noexcept
        : cycles_(cycles), period_(period), tabled_(period <= kTableMax)
    {
        if (tabled_) {
            for (int k = 0; k < period; ++k) {
                const Phasor ph = evaluate(k);
                cI_[k] = ph.c;
                cQ_[k] = ph.s;
            }
        }
    }

    Phasor operator()(int k) const noexcept
    {
        return tabled_ ? Phasor{cI_[k], cQ_[k]} : evaluate(k);
    }

private:
    Phasor evaluate(int k) const noexcept
    {
        const std::int64_t j = mod_floor(static_cast<std::int64_t>(cycles_) * k, period_);
        const Phasor ph = phasor(j, period_);
        const double p = static_cast<double>(period_);
        return {2.0 * ph.c / p, 2.0 * ph.s / p};
    }

    int cycles_;
    int period_;
    bool tabled_;
    double cI_[kTableMax];
    double cQ_[kTableMax];
};

void demod_near_iq(const std::int16_t *raw, int pointNum, int cycles, int period,
                   int startIndex, double *outI, double *outQ) noexcept
{
    const DemodCoefficients coef(cycles, period);
    const int first = startIndex % period;
    double sI = 0.0;
    double sQ = 0.0;
    int k = first;
    // The window still filling: the direct sum in sample order.
    const int filling = pointNum < period ? pointNum : period;
    for (int n = 0; n < filling; ++n) {
        const Phasor c = coef(k);
        const double x = raw[n];
        sI = sI + c.c * x;
        sQ = sQ + c.s * x;
        outI[n] = sI;
        outQ[n] = sQ;
        if (++k == period) {
            k = 0;
        }
    }
    // Full windows: slide, and form the sum afresh every kResync outputs.
    const int resync = period > kResync ? period : kResync;
    int untilResync = resync;
    for (int n = period; n < pointNum; ++n) {
        if (--untilResync == 0) {
            untilResync = resync;
            // Sum of raw[m] c_(k_m) over m = n - period + 1 .. n in sample
            // order; k_m runs from k + 1 (mod period) up to k.
            double fI = 0.0;
            double fQ = 0.0;
            int km = k + 1 == period ? 0 : k + 1;
            for (int m = n - period + 1; m <= n; ++m) {
                const Phasor c = coef(km);
                const double x = raw[m];
                fI = fI + c.c * x;
                fQ = fQ + c.s * x;
                if (++km == period) {
                    km = 0;
                }
            }
            sI = fI;
            sQ = fQ;
        } else {
            const Phasor c = coef(k);
            const double d = static_cast<double>(static_cast<int>(raw[n]) -
                                                 static_cast<int>(raw[n - period]));
            sI = sI + c.c * d;
            sQ = sQ + c.s * d;
        }
        outI[n] = sI;
        outQ[n] = sQ;
        if (++k == period) {
            k = 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Sine fit at a known frequency.
//
// The columns are taken about the reference phase theta_c of the middle
// sample c: with phi_n = theta_n - theta_c = 2 pi d_n / period,
// d_n = cycles (n - c) mod period,
//   data[n] ~ a cos(phi_n) + b sin(phi_n) + offset
//           = a u_n + b v_n + (a + offset),  u_n = cos(phi_n) - 1, v_n = sin(phi_n).
// u and v are formed from the half angle (u = -2 sin^2(phi/2),
// v = 2 sin(phi/2) cos(phi/2)), so that they keep their relative accuracy
// however small phi is: a window far shorter than the period does not lose
// its digits to cos(phi) ~ 1. The intercept is eliminated by centring the
// columns on their means, which leaves the 2 x 2 normal equations of the
// centred columns; (a, b) is then rotated back by theta_c:
//   I = a cos(theta_c) - b sin(theta_c),  Q = a sin(theta_c) + b cos(theta_c).

struct Basis {
    double u;
    double v;
};

Basis basis_of(std::int64_t d, std::int64_t p) noexcept
{
    // Half angle pi d' / p with d' = d taken into (-p/2, p/2]: within +-pi/2.
    const std::int64_t ds = 2 * d > p ? d - p : d;
    const double half = kPi * static_cast<double>(ds) / static_cast<double>(p);
    double sh = 0.0, ch = 0.0;
    cr_sincos(half, &sh, &ch);
    return {-2.0 * sh * sh, 2.0 * sh * ch};
}

class FitBasis {
public:
    explicit FitBasis(int period) noexcept : period_(period), tabled_(period <= kTableMax)
    {
        if (tabled_) {
            for (int d = 0; d < period; ++d) {
                const Basis b = basis_of(d, period);
                u_[d] = b.u;
                v_[d] = b.v;
            }
        }
    }

    Basis operator()(int d) const noexcept
    {
        return tabled_ ? Basis{u_[d], v_[d]} : basis_of(d, period_);
    }

private:
    int period_;
    bool tabled_;
    double u_[kTableMax];
    double v_[kTableMax];
};

// (d + cycles) mod period for 0 <= d < period, without passing INT_MAX.
inline int next_phase(int d, int cycles, int period) noexcept
{
    return d < period - cycles ? d + cycles : d - (period - cycles);
}

// The fit is refused as singular when the condition number of its design
// exceeds 1 / (8 DBL_EPSILON) ~ 5.6e14, where rounding alone would leave no
// significant digit in the parameters. The design [u, v, 1] differs from
// [cos theta, sin theta, 1] by a rotation and a unit shear, so their condition
// numbers agree to a small factor; from the centred normal equations,
// kappa^2 ~ (L + Suu + Svv) (Suu + Svv) / det (the smallest eigenvalue of the
// centred 2 x 2 system is at least det / (Suu + Svv)).
constexpr double kCondition = (8.0 * DBL_EPSILON) * (8.0 * DBL_EPSILON);

struct SineFit {
    double I, Q, offset, residualRms;
};

template <typename T>
int fit_sine(const T *data, int pointNum, int cycles, int period, int startIndex,
             bool wantResidual, SineFit *out) noexcept
{
    const FitBasis basis(period);
    const std::int64_t p = period;
    const int c = pointNum / 2;
    // d_0 = cycles (0 - c) mod period, then + cycles per sample.
    const int d0 = static_cast<int>(mod_floor(-static_cast<std::int64_t>(cycles) * c, p));
    const double count = static_cast<double>(pointNum);

    // Means of the columns and of the data.
    BlockedSums<3> means;
    int d = d0;
    for (int n = 0; n < pointNum; ++n) {
        const Basis b = basis(d);
        means.add({b.u, b.v, static_cast<double>(data[n])});
        d = next_phase(d, cycles, period);
    }
    const double mu = means.value(0) / count;
    const double mv = means.value(1) / count;
    const double my = means.value(2) / count;

    // The centred normal equations.
    BlockedSums<5> normal;
    d = d0;
    for (int n = 0; n < pointNum; ++n) {
        const Basis b = basis(d);
        const double cu = b.u - mu;
        const double cv = b.v - mv;
        const double cy = static_cast<double>(data[n]) - my;
        normal.add({cu * cu, cv * cv, cu * cv, cu * cy, cv * cy});
        d = next_phase(d, cycles, period);
    }
    const double suu = normal.value(0);
    const double svv = normal.value(1);
    const double suv = normal.value(2);
    const double suy = normal.value(3);
    const double svy = normal.value(4);
    const double det = suu * svv - suv * suv;
    const double trace = suu + svv;
    if (!(det > kCondition * (count + trace) * trace)) {
        return 3;
    }
    const double a = (svv * suy - suv * svy) / det;
    const double b = (suu * svy - suv * suy) / det;
    // data ~ a (u + 1) + b v + offset: the intercept of the centred fit is
    // my - a mu - b mv = a + offset.
    const double offset = my - a * (1.0 + mu) - b * mv;

    double rms = 0.0;
    if (wantResidual) {
        BlockedSums<1> squares;
        d = d0;
        for (int n = 0; n < pointNum; ++n) {
            const Basis bn = basis(d);
            const double r = (static_cast<double>(data[n]) - my) - a * (bn.u - mu) -
                             b * (bn.v - mv);
            squares.add({r * r});
            d = next_phase(d, cycles, period);
        }
        rms = std::sqrt(squares.value(0) / count);
    }

    // Reference phase of the middle sample: index (startIndex + c) mod period.
    const std::int64_t kc = mod_floor(static_cast<std::int64_t>(startIndex) + c, p);
    const Phasor ref = phasor(mod_floor(static_cast<std::int64_t>(cycles) * kc, p), p);
    out->I = a * ref.c - b * ref.s;
    out->Q = a * ref.s + b * ref.c;
    out->offset = offset;
    out->residualRms = rms;
    return 0;
}

template <typename T>
int fit_sine_checked(const T *data, int pointNum, int cycles, int period, int startIndex,
                     double *I, double *Q, double *offset, double *residualRms) noexcept
{
    if (data == nullptr || pointNum < 3 || !valid_pair(cycles, period)) {
        return -1;
    }
    SineFit fit{};
    const int status =
        fit_sine(data, pointNum, cycles, period, startIndex, residualRms != nullptr, &fit);
    if (status != 0) {
        return status;
    }
    if (I != nullptr) {
        *I = fit.I;
    }
    if (Q != nullptr) {
        *Q = fit.Q;
    }
    if (offset != nullptr) {
        *offset = fit.offset;
    }
    if (residualRms != nullptr) {
        *residualRms = fit.residualRms;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Full-precision window average of an RF record.
//
// The mean over the window [s, e] of the outputs I_n = sum of t_m over
// m = max(0, n - 13) .. n is the sum of t_m w_m / L, w_m the number of window
// outputs that sample m enters: w_m = min(e, m + 13) - max(s, m) + 1. With
// t_m = raw[m] * (2 cs[k_m] / 14), the samples of one coefficient index k
// gather into the exact integer X_k = sum of raw[m] w_m (|X_k| < 2^46), and
// the mean is sum over k of (2 cs[k] / 14) X_k / L: 14 products, added with a
// compensated (Neumaier) sum.

struct IQ {
    double I, Q;
};

// Adds raw[m] * w_m into X[k_m] for m in [first, end), w_m by the formula.
void add_weighted(const std::int16_t *raw, int first, int end, int start, int last, int k,
                  std::int64_t *X) noexcept
{
    using krevlin::detail::kDemodPeriod;
    for (int m = first; m < end; ++m) {
        const int hi = m + (kDemodPeriod - 1) < last ? m + (kDemodPeriod - 1) : last;
        const int lo = m > start ? m : start;
        X[k] += static_cast<std::int64_t>(raw[m]) * (hi - lo + 1);
        if (++k == kDemodPeriod) {
            k = 0;
        }
    }
}

IQ window_mean_full(const std::int16_t *raw, int demodIdCur, int start, int length) noexcept
{
    using krevlin::detail::kDemodPeriod;
    using krevlin::detail::kDemodPhaStep;
    const int last = start + length - 1;
    const int from = start >= kDemodPeriod - 1 ? start - (kDemodPeriod - 1) : 0;
    const int id = demodIdCur % kDemodPeriod;
    const auto phase_of = [id](int m) { return (id + m % kDemodPeriod) % kDemodPeriod; };
    std::int64_t X[kDemodPeriod] = {};
    // Samples start .. last - 13 enter all 14 outputs of their windows
    // (w = 14): summed per position in blocks of 14, which start at one
    // coefficient index and vectorise; the samples before and after, at most
    // 13 on each side, by their weights.
    const int interiorEnd = last - (kDemodPeriod - 1) + 1; // exclusive
    if (interiorEnd > start) {
        add_weighted(raw, from, start, start, last, phase_of(from), X);
        std::int64_t B[kDemodPeriod] = {};
        int m = start;
        for (; m + kDemodPeriod <= interiorEnd; m += kDemodPeriod) {
            for (int j = 0; j < kDemodPeriod; ++j) {
                B[j] += raw[m + j];
            }
        }
        for (int j = 0; m + j < interiorEnd; ++j) {
            B[j] += raw[m + j];
        }
        const int k0 = phase_of(start);
        for (int j = 0; j < kDemodPeriod; ++j) {
            X[(k0 + j) % kDemodPeriod] += kDemodPeriod * B[j];
        }
        add_weighted(raw, interiorEnd, last + 1, start, last, phase_of(interiorEnd), X);
    } else {
        add_weighted(raw, from, last + 1, start, last, phase_of(from), X);
    }
    Compensated sI;
    Compensated sQ;
    for (int j = 0; j < kDemodPeriod; ++j) {
        // The demodulator's coefficients, cos and sin of j * step, step in double.
        const double phase = static_cast<double>(j) * kDemodPhaStep;
        const double x = static_cast<double>(X[j]);
        double s = 0.0, c = 0.0;
        cr_sincos(phase, &s, &c);
        sI.add(2.0 * c / 14.0 * x);
        sQ.add(2.0 * s / 14.0 * x);
    }
    const double L = static_cast<double>(length);
    return {sI.value() / L, sQ.value() / L};
}

} // namespace

extern "C" {

int KREV_RFWaveformAvgFull(const ORVIK_struc_RFWaveform *wf, double *avgI, double *avgQ,
                           double *avgAmp, double *avgPha_deg) noexcept
{
    if (wf == nullptr) {
        return -1;
    }
    krevlin::detail::AveragingWindow w{};
    if (!krevlin::detail::averaging_window(wf->sampleFreq_MHz, wf->sampleDelay_ns,
                                           wf->avgStartTime_ns, wf->avgTime_ns,
                                           ORVIK_WF_POINT_NUM_MAX, &w)) {
        return -1;
    }
    if (w.length <= 0) {
        return -1;
    }
    const int demodIdCur = wf->demodCoefIdCur;
    if (demodIdCur < 0) {
        return -1;
    }
    const IQ mean = window_mean_full(wf->wfRaw, demodIdCur, w.start, w.length);
    // The volatile settings, read once each.
    const double ampScale = wf->ampScale;
    const double phaOffset_deg = wf->phaOffset_deg;
    const double amp = std::sqrt(mean.I * mean.I + mean.Q * mean.Q) * ampScale;
    const double pha = ORVIK_normPha_deg(
        phaOffset_deg + krevlin::detail::degrees_of(ORVIK_vectorPha_rad_norm(mean.I, mean.Q)),
        180.0, -180.0);
    if (avgI != nullptr) {
        *avgI = mean.I;
    }
    if (avgQ != nullptr) {
        *avgQ = mean.Q;
    }
    if (avgAmp != nullptr) {
        *avgAmp = amp;
    }
    if (avgPha_deg != nullptr) {
        *avgPha_deg = pha;
    }
    return 0;
}

int KREV_demodNearIQ(const int16_t *raw, int pointNum, int cycles, int period, int startIndex,
                     double *IOut, double *QOut) noexcept
{
    if (raw == nullptr || IOut == nullptr || QOut == nullptr) {
        return -1;
    }
    if (pointNum <= 0) {
        return -1;
    }
    if (!valid_pair(cycles, period)) {
        return -1;
    }
    if (startIndex < 0) {
        return -1;
    }
    demod_near_iq(raw, pointNum, cycles, period, startIndex, IOut, QOut);
    return 0;
}

int KREV_fitSine(const double *data, int pointNum, int cycles, int period, int startIndex,
                 double *I, double *Q, double *offset, double *residualRms) noexcept
{
    return fit_sine_checked(data, pointNum, cycles, period, startIndex, I, Q, offset,
                            residualRms);
}

int KREV_fitSine_short(const int16_t *data, int pointNum, int cycles, int period,
                       int startIndex, double *I, double *Q, double *offset,
                       double *residualRms) noexcept
{
    return fit_sine_checked(data, pointNum, cycles, period, startIndex, I, Q, offset,
                            residualRms);
}

} // extern "C"
