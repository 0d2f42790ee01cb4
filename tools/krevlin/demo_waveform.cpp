// SPDX-License-Identifier: BSD-3-Clause
/*
 * demo_waveform.cpp - the waveform section of `krevlin demo`.
 *
 * One acquisition of 65536 samples is synthesised: a carrier at 3/14 of the
 * sampling frequency, A cos(2 pi (3/14) (n + demodCoefIdCur) - phi) + offset +
 * noise, rounded to 16 bits. Its phase is taken against the demodulator's
 * reference (sample 0 sits at coefficient demodCoefIdCur), so that the road
 * should give I = A cos(phi), Q = A sin(phi), amplitude A * ampScale and phase
 * phi + phaOffset_deg. The record is set as an IOC would set it and the three
 * operations of the road run on it. Beside the road's averages the report
 * gives the full-precision estimators of the same window
 * (KREV_RFWaveformAvgFull, KREV_fitSine_short), each against the set values
 * and against the Cramer-Rao bound of the window.
 */
#include "demo_waveform.h"

#include "KREV_signalProcess.h"
#include "Orvik_signalProcess.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace krevlin_tool {

namespace {

constexpr int kSamples = ORVIK_WF_POINT_NUM_MAX;
constexpr double kPi = 3.14159265358979323846;

// The averaging window in samples as the library forms it (truncation toward
// zero, the cut of a window running past the arrays).
struct Window {
    long start = 0;
    long length = 0;
    bool cut = false;
};

Window window_of(const WaveformDemoSettings &s)
{
    Window w;
    w.start = static_cast<long>((s.avgStartTime_ns - s.sampleDelay_ns) * s.sampleFreq_MHz / 1000.0);
    w.length = static_cast<long>(s.sampleFreq_MHz * s.avgTime_ns / 1000.0);
    if (w.start + w.length > kSamples) {
        w.length = kSamples - 1 - w.start;
        w.cut = true;
    }
    return w;
}

// Gaussian noise from the standard 64-bit Mersenne Twister by Box-Muller, so
// that a seed gives the same acquisition with every standard library.
class Gaussian {
public:
    explicit Gaussian(std::uint64_t seed) : gen_(seed) {}
    double next()
    {
        if (have_) {
            have_ = false;
            return spare_;
        }
        const double u1 = 1.0 - static_cast<double>(gen_() >> 11) * 0x1p-53; // (0, 1]
        const double u2 = static_cast<double>(gen_() >> 11) * 0x1p-53;
        const double r = std::sqrt(-2.0 * std::log(u1));
        spare_ = r * std::sin(2.0 * kPi * u2);
        have_ = true;
        return r * std::cos(2.0 * kPi * u2);
    }

private:
    std::mt19937_64 gen_;
    double spare_ = 0.0;
    bool have_ = false;
};

void synthesise(const WaveformDemoSettings &s, ORVIK_struc_RFWaveform &wf)
{
    Gaussian noise(s.seed);
    const double phi = s.phase_deg * kPi / 180.0;
    for (int n = 0; n < kSamples; ++n) {
        // The carrier's phase advances 3/14 of a turn per sample; whole turns
        // are taken off first so that every 14th sample has the same phase.
        const int k = (n + s.demodCoefIdCur) % 14;
        const double carrier = s.amplitude * std::cos(2.0 * kPi * 3.0 * k / 14.0 - phi);
        const double v = std::nearbyint(carrier + s.offset + s.noise * noise.next());
        wf.wfRaw[n] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
}

// What the road can miss by, in counts of the I/Q vector.
//
// - Noise: each output sums 14 samples with weights 2 cos / 14; over a window
//   of L outputs every sample weighs about 2 cos / L in the mean, so the noise
//   (with the rounding to 16 bits, 1/sqrt(12) count rms) leaves a standard
//   error of sigma * sqrt(2 / L) in I and in Q. Five of them.
// - Truncation, deterministic: every demodulated output is truncated toward
//   zero to a whole count, and so is the window mean: each shortens I and Q
//   by less than one count (with noise about half a count each, so about
//   -1.27 counts of amplitude on average over phases). Below 2 counts per
//   component.
// - Rounding to 16 bits without noise does not average out: it is periodic
//   with the carrier and moves each output by at most (2/14) * 0.5 * 8.99 =
//   0.65 count per component (8.99 = sum of |cos| over the 14 coefficients).
// - Outputs 0 to 12 sum a window still filling: they are far from the
//   carrier's I/Q (and hold the DC offset). A window that takes them in
//   moves by at most 2 (A + |offset| + 5 sigma) (13 - i) / 14 / L for each.
// The two deterministic terms act on I and Q together: sqrt(2) per count.
double bound_counts(const WaveformDemoSettings &s, const Window &w)
{
    const double L = static_cast<double>(w.length);
    const double sigma = std::sqrt(s.noise * s.noise + 1.0 / 12.0);
    const double statistical = 5.0 * sigma * std::sqrt(2.0 / L);
    const double truncation = std::sqrt(2.0) * (2.0 + 0.65);
    double filling = 0.0;
    const double peak = s.amplitude + std::fabs(s.offset) + 5.0 * s.noise;
    for (long i = w.start; i < std::min(13L, w.start + w.length); ++i) {
        filling += 2.0 * peak * static_cast<double>(13 - i) / 14.0 / L;
    }
    return statistical + truncation + std::sqrt(2.0) * filling;
}

std::string format_g(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

double wrap_deg(double d)
{
    return std::remainder(d, 360.0);
}

// What the full-precision estimators can miss by, in counts of the I/Q
// vector: five standard errors of the noise, the 16-bit rounding of a
// noiseless carrier (periodic, at most 0.65 count per component, as above)
// and, for the window average, the outputs of a window still filling. No
// truncation.
double bound_full_counts(const WaveformDemoSettings &s, const Window &w, bool filling)
{
    const double L = static_cast<double>(w.length);
    const double sigma = std::sqrt(s.noise * s.noise + 1.0 / 12.0);
    double fill = 0.0;
    const double peak = s.amplitude + std::fabs(s.offset) + 5.0 * s.noise;
    if (filling) {
        for (long i = w.start; i < std::min(13L, w.start + w.length); ++i) {
            fill += 2.0 * peak * static_cast<double>(13 - i) / 14.0 / L;
        }
    }
    return 5.0 * sigma * std::sqrt(2.0 / L) + std::sqrt(2.0) * (0.65 + fill);
}

// One estimate of the carrier beside the set values.
struct Recovered {
    double I, Q;     // counts
    double amp;      // counts x ampScale
    double pha_deg;  // with phaOffset_deg, in [-180, 180]
};

Recovered recovered_from(double I, double Q, const WaveformDemoSettings &s)
{
    return {I, Q, std::sqrt(I * I + Q * Q) * s.ampScale,
            ORVIK_normPha_deg(s.phaOffset_deg + ORVIK_vectorPha_rad_norm(I, Q) * 180.0 / kPi,
                              180.0, -180.0)};
}

} // namespace

void add_waveform_demo_options(CLI::App &cmd, WaveformDemoSettings &s)
{
    cmd.add_option("--amplitude", s.amplitude, "Carrier amplitude, counts")
        ->check(CLI::Number)
        ->check(CLI::Range(1.0, 32767.0))
        ->capture_default_str();
    cmd.add_option("--phase", s.phase_deg, "Carrier phase against the demodulation reference, degrees")
        ->check(CLI::Number)
        ->check(CLI::Range(-360.0, 360.0))
        ->capture_default_str();
    cmd.add_option("--noise", s.noise, "Gaussian noise, counts rms")
        ->check(CLI::Number)
        ->check(CLI::Range(0.0, 5000.0))
        ->capture_default_str();
    cmd.add_option("--offset", s.offset, "DC offset, counts")
        ->check(CLI::Number)
        ->check(CLI::Range(-32768.0, 32767.0))
        ->capture_default_str();
    cmd.add_option("--seed", s.seed, "Seed of the noise")->capture_default_str();
    cmd.add_option("--window-start", s.avgStartTime_ns, "Start of the averaging window, ns")
        ->check(CLI::Number)
        ->capture_default_str();
    cmd.add_option("--window-length", s.avgTime_ns, "Length of the averaging window, ns")
        ->check(CLI::Number)
        ->capture_default_str();
    cmd.add_option("--sample-freq", s.sampleFreq_MHz, "Sampling frequency, MHz")
        ->check(CLI::Number)
        ->check(CLI::Range(1.0, 100000.0))
        ->capture_default_str();
    cmd.add_option("--phase-offset", s.phaOffset_deg, "Phase offset of the record, degrees")
        ->check(CLI::Number)
        ->check(CLI::Range(-360.0, 360.0))
        ->capture_default_str();
    cmd.add_option("--demod-index", s.demodCoefIdCur,
                   "Demodulation coefficient index of sample 0 (demodCoefIdCur)")
        ->check(CLI::TypeValidator<int>())
        ->check(CLI::Range(0, 13))
        ->capture_default_str();
    cmd.add_option("--repeat", s.repeat, "Runs of the road for the timing (the best is shown)")
        ->check(CLI::TypeValidator<int>())
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    cmd.add_flag("!--no-timing", s.timing, "Leave out the timing line (for comparable output)");
}

void check_waveform_demo_settings(const WaveformDemoSettings &s)
{
    const struct {
        const char *flag;
        double value;
    } values[] = {{"--amplitude", s.amplitude},       {"--phase", s.phase_deg},
                  {"--noise", s.noise},               {"--offset", s.offset},
                  {"--window-start", s.avgStartTime_ns}, {"--window-length", s.avgTime_ns},
                  {"--sample-freq", s.sampleFreq_MHz}, {"--phase-offset", s.phaOffset_deg}};
    for (const auto &v : values) {
        if (!std::isfinite(v.value)) {
            throw CLI::ValidationError(v.flag, "must be a finite number");
        }
    }
    if (s.amplitude + std::fabs(s.offset) + 5.0 * s.noise > 32767.0) {
        throw CLI::ValidationError("--amplitude",
                                   "amplitude + |offset| + 5 x noise exceeds 32767 counts: the "
                                   "16-bit digitiser would clip");
    }
    const double startSample = (s.avgStartTime_ns - s.sampleDelay_ns) * s.sampleFreq_MHz / 1000.0;
    if (startSample <= -1.0) {
        throw CLI::ValidationError("--window-start",
                                   "the window starts before sample 0 (sample 0 is at " +
                                       format_g(s.sampleDelay_ns) + " ns)");
    }
    if (startSample >= kSamples) {
        throw CLI::ValidationError("--window-start", "the window starts after the last of the " +
                                                         std::to_string(kSamples) + " samples");
    }
    if (s.sampleFreq_MHz * s.avgTime_ns / 1000.0 >= 2147483648.0) {
        throw CLI::ValidationError("--window-length", "too long for a count of samples");
    }
    if (window_of(s).length < 1) {
        throw CLI::ValidationError("--window-length", "the window holds no whole sample");
    }
}

int demo_waveform_report(const WaveformDemoSettings &s, std::FILE *out)
{
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    if (ORVIK_initRFWaveform(wf.get(), kSamples) != 0) {
        return 3;
    }
    wf->sampleFreq_MHz = s.sampleFreq_MHz;
    wf->sampleDelay_ns = s.sampleDelay_ns;
    wf->avgStartTime_ns = s.avgStartTime_ns;
    wf->avgTime_ns = s.avgTime_ns;
    wf->ampScale = s.ampScale;
    wf->phaOffset_deg = s.phaOffset_deg;
    wf->demodCoefIdCur = s.demodCoefIdCur;
    synthesise(s, *wf);

    const int demod = ORVIK_RFWaveformDemod(wf.get());
    const int ap = ORVIK_RFWaveformIQ2AP(wf.get());
    const int avg = ORVIK_RFWaveformAvg(wf.get());
    if (demod != 0 || ap != 0 || avg != 0) {
        std::fprintf(stderr,
                     "krevlin demo: the road failed: ORVIK_RFWaveformDemod %d, "
                     "ORVIK_RFWaveformIQ2AP %d, ORVIK_RFWaveformAvg %d\n",
                     demod, ap, avg);
        return 3;
    }

    const Window w = window_of(s);
    const double phi = s.phase_deg * kPi / 180.0;
    const double setI = s.amplitude * std::cos(phi);
    const double setQ = s.amplitude * std::sin(phi);
    const double setAmp = s.amplitude * s.ampScale;
    const double setPha = wrap_deg(s.phase_deg + s.phaOffset_deg);
    const double gotAmp = wf->avgDataAmp;
    const double gotPha = wf->avgDataPha_deg;
    const double errAmp = gotAmp - setAmp;
    const double errPha = wrap_deg(gotPha - setPha);
    const double tolCounts = bound_counts(s, w);
    const double tolAmp = tolCounts * s.ampScale;
    const double tolPha = tolCounts < s.amplitude ? std::asin(tolCounts / s.amplitude) * 180.0 / kPi : 180.0;
    const bool pass = std::fabs(errAmp) <= tolAmp && std::fabs(errPha) <= tolPha;

    std::fprintf(out, "Acquisition (synthesised, %d samples of 16 bits)\n", kSamples);
    std::fprintf(out, "  carrier            3/14 of the sampling frequency = %.6f MHz\n",
                 s.sampleFreq_MHz * 3.0 / 14.0);
    std::fprintf(out, "  amplitude          %.1f counts\n", s.amplitude);
    std::fprintf(out, "  phase              %.3f deg against the demodulation reference\n", s.phase_deg);
    std::fprintf(out, "  DC offset          %.1f counts\n", s.offset);
    std::fprintf(out, "  noise              %.1f counts rms, Gaussian, seed %llu\n", s.noise,
                 static_cast<unsigned long long>(s.seed));
    std::fprintf(out, "Record settings\n");
    std::fprintf(out, "  sampleFreq_MHz     %g\n", s.sampleFreq_MHz);
    std::fprintf(out, "  sampleDelay_ns     %g\n", s.sampleDelay_ns);
    std::fprintf(out, "  avgStartTime_ns    %g\n", s.avgStartTime_ns);
    std::fprintf(out, "  avgTime_ns         %g\n", s.avgTime_ns);
    std::fprintf(out, "  ampScale           %g MV per count\n", s.ampScale);
    std::fprintf(out, "  phaOffset_deg      %g\n", s.phaOffset_deg);
    std::fprintf(out, "  demodCoefIdCur     %d\n", s.demodCoefIdCur);
    std::fprintf(out, "Averaging window     samples %ld to %ld (%ld sample%s%s)\n", w.start,
                 w.start + w.length - 1, w.length, w.length == 1 ? "" : "s",
                 w.cut ? ", cut to end one short of the last sample" : "");
    std::fprintf(out, "\n");
    std::fprintf(out, "                     %14s %14s %14s %14s\n", "set", "recovered", "error", "bound");
    std::fprintf(out, "  I mean [counts]    %14.3f %14.0f %14.3f\n", setI, wf->avgDataI, wf->avgDataI - setI);
    std::fprintf(out, "  Q mean [counts]    %14.3f %14.0f %14.3f\n", setQ, wf->avgDataQ, wf->avgDataQ - setQ);
    std::fprintf(out, "  amplitude [MV]     %14.6f %14.6f %14.6f %14.6f\n", setAmp, gotAmp, errAmp, tolAmp);
    std::fprintf(out, "  phase [deg]        %14.4f %14.4f %14.4f %14.4f\n", setPha, gotPha, errPha, tolPha);
    std::fprintf(out, "  (bound: 5 standard errors of the noise over the window, plus the road's\n"
                      "   truncations and 16-bit rounding: %.2f counts of the I/Q vector)\n",
                 tolCounts);

    // The full-precision estimators of the same window. The demodulator's
    // reference phase makes A cos(theta - phi) come out as (A cos phi,
    // A sin phi), and so does the sine fit (the same sign convention).
    const double sigma = std::sqrt(s.noise * s.noise + 1.0 / 12.0);
    const double L = static_cast<double>(w.length);
    const double crbA = sigma * std::sqrt(2.0 / L);                           // counts
    const double crbPha = sigma / s.amplitude * std::sqrt(2.0 / L) * 180.0 / kPi; // degrees
    double fI = 0.0;
    double fQ = 0.0;
    if (KREV_RFWaveformAvgFull(wf.get(), &fI, &fQ, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "krevlin demo: KREV_RFWaveformAvgFull refused the window\n");
        return 3;
    }
    const Recovered full = recovered_from(fI, fQ, s);
    double sI = 0.0;
    double sQ = 0.0;
    double sOffset = 0.0;
    double sRms = 0.0;
    // The fit needs three samples; a shorter window is shown as such.
    const bool fitted =
        w.length >= 3 &&
        KREV_fitSine_short(wf->wfRaw + w.start, static_cast<int>(w.length), 3, 14,
                           static_cast<int>(w.start) + s.demodCoefIdCur, &sI, &sQ, &sOffset,
                           &sRms) == 0;
    const Recovered fit = recovered_from(sI, sQ, s);
    const double tolFull = bound_full_counts(s, w, true);
    const double tolFit = bound_full_counts(s, w, false);
    auto within = [&](const Recovered &r, double tol) {
        const double tolA = tol * s.ampScale;
        const double tolP = tol < s.amplitude ? std::asin(tol / s.amplitude) * 180.0 / kPi : 180.0;
        return std::fabs(r.amp - setAmp) <= tolA &&
               std::fabs(wrap_deg(r.pha_deg - setPha)) <= tolP;
    };
    const bool passFull = within(full, tolFull);
    const bool passFit = !fitted || within(fit, tolFit);

    std::fprintf(out, "\nFull precision, the same window (errors also in units of the Cramer-Rao bound)\n");
    std::fprintf(out, "                     %14s %14s %14s %10s\n", "set", "recovered", "error", "/ bound");
    auto rows = [&](const char *title, const Recovered &r, const char *iq) {
        std::fprintf(out, "  %s\n", title);
        std::fprintf(out, "    I%-6s[counts]  %14.3f %14.3f %14.3f %10.2f\n", iq, setI, r.I,
                     r.I - setI, (r.I - setI) / crbA);
        std::fprintf(out, "    Q%-6s[counts]  %14.3f %14.3f %14.3f %10.2f\n", iq, setQ, r.Q,
                     r.Q - setQ, (r.Q - setQ) / crbA);
        std::fprintf(out, "    amplitude [MV]   %14.6f %14.6f %14.6f %10.2f\n", setAmp, r.amp,
                     r.amp - setAmp, (r.amp - setAmp) / (crbA * s.ampScale));
        std::fprintf(out, "    phase [deg]      %14.4f %14.4f %14.4f %10.2f\n", setPha, r.pha_deg,
                     wrap_deg(r.pha_deg - setPha), wrap_deg(r.pha_deg - setPha) / crbPha);
    };
    std::fprintf(out, "  ORVIK_RFWaveformAvg (above), against the bound\n");
    std::fprintf(out, "    amplitude [MV]   %14.6f %14.6f %14.6f %10.2f\n", setAmp, gotAmp, errAmp,
                 errAmp / (crbA * s.ampScale));
    std::fprintf(out, "    phase [deg]      %14.4f %14.4f %14.4f %10.2f\n", setPha, gotPha, errPha,
                 errPha / crbPha);
    rows("KREV_RFWaveformAvgFull (demodulated outputs in double, mean not truncated)", full,
         " mean ");
    if (fitted) {
        rows("KREV_fitSine_short (least squares over the window's raw samples)", fit, " ");
        std::fprintf(out, "    offset [counts]  %14.3f %14.3f %14.3f\n", s.offset, sOffset,
                     sOffset - s.offset);
        std::fprintf(out, "    residual rms     %14.3f %14.3f   (noise with 16-bit rounding)\n",
                     sigma, sRms);
    } else {
        std::fprintf(out, "  KREV_fitSine_short: the window holds fewer than 3 samples\n");
    }
    std::fprintf(out, "  (Cramer-Rao bound for %ld samples at %.2f counts rms with the rounding:\n"
                      "   sigma_A = %.4f counts = %.3g MV, sigma_phi = %.3g deg)\n",
                 w.length, sigma, crbA, crbA * s.ampScale, crbPha);

    if (s.timing) {
        double best = 1e300;
        for (int r = 0; r < s.repeat; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            ORVIK_RFWaveformDemod(wf.get());
            ORVIK_RFWaveformIQ2AP(wf.get());
            ORVIK_RFWaveformAvg(wf.get());
            const auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        }
        std::fprintf(out, "\nTime per acquisition: %.3f ms (%.1f ns per sample; demodulation, "
                          "amplitude and phase, averages; best of %d)\n",
                     best * 1e3, best * 1e9 / kSamples, s.repeat);
    }
    const bool passAll = pass && passFull && passFit;
    if (!passFull || !passFit) {
        std::fprintf(out, "\nFull precision: %s outside its bound (%.2f counts)\n",
                     !passFull ? "KREV_RFWaveformAvgFull" : "KREV_fitSine_short",
                     !passFull ? tolFull : tolFit);
    }
    std::fprintf(out, "\nRecovery %s\n",
                 passAll ? "within the bound: PASS" : "OUTSIDE the bound: FAIL");
    return passAll ? 0 : 1;
}

} // namespace krevlin_tool
