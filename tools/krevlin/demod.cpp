/*
 * demod.cpp - `krevlin demod FILE`: raw digitiser samples from a file through
 * the library's demodulation, amplitude/phase conversion and window average.
 *
 * Two schemes:
 * - windowed (IF at 3/14 of the sampling frequency): the record path an IOC
 *   runs, ORVIK_RFWaveformDemod, ORVIK_RFWaveformIQ2AP and ORVIK_RFWaveformAvg
 *   on an ORVIK_struc_RFWaveform set from the options; at most 65536 samples.
 * - iq (IF at 1/4 of the sampling frequency): ORVIK_rfDemod_IQ on arrays of
 *   any length; amplitude and phase by ORVIK_RFWaveformIQ2AP on the outputs
 *   taken 65536 at a time, and the window means by MATHLIB_avg_short.
 * The windowed scheme in full precision (--full-precision): the same
 * demodulator with its outputs in double (KREV_demodNearIQ), amplitude and
 * phase of those by the record's formulas, the window means not truncated
 * (KREV_RFWaveformAvgFull on the record at 3/14; a compensated mean of the
 * outputs on arrays at another cycles/period), and the sine fit over the
 * window's samples (KREV_fitSine_short).
 */
#include "file_commands.h"
#include "tool_io.h"

#include "KREV_signalProcess.h"
#include "MathLib_dataProcess_statistics.h"
#include "Orvik_signalProcess.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace krevlin_tool {

namespace {

constexpr long long kRecordSamples = ORVIK_WF_POINT_NUM_MAX;
constexpr double kPi = 3.141592653589793;

// The windowed scheme at the record's IF, 3/14 of the sampling frequency.
bool record_pair(const DemodOptions &o)
{
    return o.cycles == 3 && o.period == 14;
}

// The averaging window in samples, as the record's averaging forms it.
struct Window {
    double startExact = 0.0;
    double lengthExact = 0.0;
    long long start = 0;
    long long length = 0;
    bool cut = false;
};

Window window_of(const DemodOptions &o, long long bound, bool recordCut)
{
    Window w;
    w.startExact = (o.avgStartTime_ns - o.sampleDelay_ns) * o.sampleFreq_MHz / 1000.0;
    w.lengthExact = o.sampleFreq_MHz * o.avgTime_ns / 1000.0;
    if (!(w.startExact > -1.0 && w.startExact < 2147483648.0)) {
        throw InputError(w.startExact <= -1.0
                             ? "the averaging window starts before sample 0 (--window-start " +
                                   format_double(o.avgStartTime_ns) +
                                   " ns is earlier than --sample-delay " +
                                   format_double(o.sampleDelay_ns) + " ns by a sample or more)"
                             : "the averaging window's start is too far for a count of samples");
    }
    if (!(w.lengthExact > -2147483649.0 && w.lengthExact < 2147483648.0)) {
        throw InputError("the averaging window's length is too long for a count of samples");
    }
    w.start = static_cast<long long>(w.startExact);
    w.length = static_cast<long long>(w.lengthExact);
    if (w.start + w.length > bound) {
        // The record cuts a window running past its arrays to end one short
        // of the last index; the array path cuts at the last sample read.
        w.length = recordCut ? bound - 1 - w.start : bound - w.start;
        w.cut = true;
    }
    if (w.length < 1) {
        if (!w.cut) {
            throw InputError("the averaging window holds no sample (--window-length " +
                             format_double(o.avgTime_ns) + " ns is less than one sample at " +
                             format_double(o.sampleFreq_MHz) + " MHz)");
        }
        throw InputError("the averaging window holds no sample: it starts at sample " +
                         std::to_string(w.start) +
                         (recordCut ? ", where the record's cut leaves none of its " +
                                          std::to_string(bound) + " samples"
                                    : ", after the last of the " + std::to_string(bound) +
                                          " samples"));
    }
    return w;
}

// The window over the whole acquisition: avgTime_ns whose truncated length in
// samples is exactly n.
double whole_length_ns(double sampleFreq_MHz, long long n)
{
    double t = static_cast<double>(n) * 1000.0 / sampleFreq_MHz;
    for (int i = 0; i < 64 && static_cast<long long>(sampleFreq_MHz * t / 1000.0) < n; ++i) {
        t = std::nextafter(t, HUGE_VAL);
    }
    for (int i = 0; i < 64 && static_cast<long long>(sampleFreq_MHz * t / 1000.0) > n; ++i) {
        t = std::nextafter(t, -HUGE_VAL);
    }
    return t;
}

// The sine fit over the window (full precision).
struct Fit {
    bool done = false;
    double I = 0.0, Q = 0.0, offset = 0.0, rms = 0.0, amp = 0.0, pha = 0.0;
};

struct Result {
    std::string source;
    long long samples = 0;
    Window window;
    std::vector<std::int16_t> I, Q;
    std::vector<double> fullI, fullQ; // full precision: the outputs in double
    std::vector<double> amp, pha;
    double avgI = 0.0, avgQ = 0.0, avgAmp = 0.0, avgPha = 0.0;
    Fit fit;
};

void note(const std::string &text)
{
    std::fprintf(stderr, "krevlin demod: note: %s\n", text.c_str());
}

void set_record(ORVIK_struc_RFWaveform &wf, const DemodOptions &o)
{
    wf.sampleFreq_MHz = o.sampleFreq_MHz;
    wf.sampleDelay_ns = o.sampleDelay_ns;
    wf.avgStartTime_ns = o.avgStartTime_ns;
    wf.avgTime_ns = o.avgTime_ns;
    wf.ampScale = o.ampScale;
    wf.phaOffset_deg = o.phaOffset_deg;
    wf.demodCoefIdCur = o.demodCoefIdCur;
}

// The record path's common start: refuses more samples than a record holds,
// forms the window (with its notes) and returns a record holding the samples
// and the settings. `splitHint` ends the refusal, `zeroWhat` names what the
// record holds past the samples read.
std::unique_ptr<ORVIK_struc_RFWaveform> load_record(const DemodOptions &o,
                                                    const std::vector<std::int16_t> &raw,
                                                    Result &r, const char *splitHint,
                                                    const char *zeroWhat)
{
    const long long n = static_cast<long long>(raw.size());
    if (n > kRecordSamples) {
        throw InputError(r.source + ": " + std::to_string(n) +
                         " samples, more than the " + std::to_string(kRecordSamples) +
                         " a waveform record holds; split the file" + splitHint);
    }
    r.window = window_of(o, kRecordSamples, true);
    if (r.window.start + r.window.length > n) {
        note("the window (samples " + std::to_string(r.window.start) + " to " +
             std::to_string(r.window.start + r.window.length - 1) + ") runs past the " +
             std::to_string(n) + " samples read: the record's " + zeroWhat + " there are 0");
    }
    if (r.window.cut) {
        note("the window runs past the record's " + std::to_string(kRecordSamples) +
             " samples and is cut to end at sample " +
             std::to_string(r.window.start + r.window.length - 1));
    }
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    if (ORVIK_initRFWaveform(wf.get(), static_cast<int>(n)) != 0) {
        throw LibraryError("ORVIK_initRFWaveform failed");
    }
    set_record(*wf, o);
    std::copy(raw.begin(), raw.end(), wf->wfRaw);
    return wf;
}

void run_record(const DemodOptions &o, const std::vector<std::int16_t> &raw, Result &r)
{
    const long long n = static_cast<long long>(raw.size());
    auto wf = load_record(o, raw, r,
                          " (the iq scheme works on arrays of any length, for IQ-sampled "
                          "signals)",
                          "I/Q");
    const int demod = ORVIK_RFWaveformDemod(wf.get());
    const int ap = ORVIK_RFWaveformIQ2AP(wf.get());
    const int avg = ORVIK_RFWaveformAvg(wf.get());
    if (demod != 0 || ap != 0 || avg != 0) {
        throw LibraryError("the record road failed: ORVIK_RFWaveformDemod " + std::to_string(demod) +
                           ", ORVIK_RFWaveformIQ2AP " + std::to_string(ap) +
                           ", ORVIK_RFWaveformAvg " + std::to_string(avg));
    }
    r.I.assign(wf->wfI, wf->wfI + n);
    r.Q.assign(wf->wfQ, wf->wfQ + n);
    r.amp.assign(wf->wfAmp, wf->wfAmp + n);
    r.pha.assign(wf->wfPha_deg, wf->wfPha_deg + n);
    r.avgI = wf->avgDataI;
    r.avgQ = wf->avgDataQ;
    r.avgAmp = wf->avgDataAmp;
    r.avgPha = wf->avgDataPha_deg;
}

void run_iq(const DemodOptions &o, const std::vector<std::int16_t> &raw, Result &r)
{
    const long long n = static_cast<long long>(raw.size());
    if (n < 4) {
        throw InputError(r.source + ": " + std::to_string(n) +
                         " sample" + (n == 1 ? "" : "s") + "; IQ sampling needs at least 4");
    }
    if (n > INT_MAX) {
        throw InputError(r.source + ": " + std::to_string(n) + " samples, more than a count holds");
    }
    r.window = window_of(o, n, false);
    if (r.window.cut) {
        note("the window runs past the " + std::to_string(n) +
             " samples read and is cut to end at the last one");
    }
    r.I.resize(static_cast<std::size_t>(n));
    r.Q.resize(static_cast<std::size_t>(n));
    if (ORVIK_rfDemod_IQ(raw.data(), static_cast<int>(n), r.I.data(), r.Q.data()) != 0) {
        throw LibraryError("ORVIK_rfDemod_IQ failed");
    }
    // Amplitude and phase with the record's own conversion, a record's worth
    // of samples at a time (each sample is converted on its own).
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    r.amp.resize(static_cast<std::size_t>(n));
    r.pha.resize(static_cast<std::size_t>(n));
    const auto convert = [&](const std::int16_t *I, const std::int16_t *Q, long long count,
                             double *amp, double *pha) {
        if (ORVIK_initRFWaveform(wf.get(), static_cast<int>(count)) != 0) {
            throw LibraryError("ORVIK_initRFWaveform failed");
        }
        set_record(*wf, o);
        std::copy(I, I + count, wf->wfI);
        std::copy(Q, Q + count, wf->wfQ);
        if (ORVIK_RFWaveformIQ2AP(wf.get()) != 0) {
            throw LibraryError("ORVIK_RFWaveformIQ2AP failed");
        }
        std::copy(wf->wfAmp, wf->wfAmp + count, amp);
        std::copy(wf->wfPha_deg, wf->wfPha_deg + count, pha);
    };
    for (long long at = 0; at < n; at += kRecordSamples) {
        const long long count = std::min(kRecordSamples, n - at);
        convert(r.I.data() + at, r.Q.data() + at, count, r.amp.data() + at, r.pha.data() + at);
    }
    // Window means, then their amplitude and phase as the record forms them.
    const int start = static_cast<int>(r.window.start);
    const int length = static_cast<int>(r.window.length);
    const std::int16_t mI = MATHLIB_avg_short(r.I.data() + start, length);
    const std::int16_t mQ = MATHLIB_avg_short(r.Q.data() + start, length);
    double amp = 0.0, pha = 0.0;
    convert(&mI, &mQ, 1, &amp, &pha);
    r.avgI = mI;
    r.avgQ = mQ;
    r.avgAmp = amp;
    r.avgPha = pha;
}

// Amplitude and phase of a double I/Q pair by the record's formulas.
double amplitude_of(double I, double Q, const DemodOptions &o)
{
    return std::sqrt(I * I + Q * Q) * o.ampScale;
}

double phase_of(double I, double Q, const DemodOptions &o)
{
    return ORVIK_normPha_deg(o.phaOffset_deg + ORVIK_vectorPha_rad_norm(I, Q) * 180.0 / kPi,
                             180.0, -180.0);
}

// The outputs of KREV_demodNearIQ over every sample, with their amplitude and phase.
void demodulate_full(const DemodOptions &o, const std::vector<std::int16_t> &raw, Result &r)
{
    const std::size_t n = raw.size();
    r.fullI.resize(n);
    r.fullQ.resize(n);
    if (KREV_demodNearIQ(raw.data(), static_cast<int>(n), o.cycles, o.period, o.demodCoefIdCur,
                         r.fullI.data(), r.fullQ.data()) != 0) {
        throw LibraryError("KREV_demodNearIQ failed");
    }
    r.amp.resize(n);
    r.pha.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        r.amp[i] = amplitude_of(r.fullI[i], r.fullQ[i], o);
        r.pha[i] = phase_of(r.fullI[i], r.fullQ[i], o);
    }
}

// The sine fit over the window's samples; a window of fewer than 3 samples or
// a singular fit gives none, with a note.
void fit_window(const DemodOptions &o, const std::int16_t *window, const Window &w, Fit &fit)
{
    if (w.length < 3) {
        note("the sine fit needs 3 samples in the window; none made");
        return;
    }
    // The reference phase of the window's first sample.
    const long long start = (static_cast<long long>(o.demodCoefIdCur) + w.start) % o.period;
    const int status = KREV_fitSine_short(window, static_cast<int>(w.length), o.cycles, o.period,
                                          static_cast<int>(start), &fit.I, &fit.Q, &fit.offset,
                                          &fit.rms);
    if (status == 3) {
        note("the sine fit is singular: the window is too short for the period; none made");
        return;
    }
    if (status != 0) {
        throw LibraryError("KREV_fitSine_short failed (" + std::to_string(status) + ")");
    }
    fit.amp = amplitude_of(fit.I, fit.Q, o);
    fit.pha = phase_of(fit.I, fit.Q, o);
    fit.done = true;
}

// 3/14 in full precision: the record's window and its full-precision average.
void run_full_record(const DemodOptions &o, const std::vector<std::int16_t> &raw, Result &r)
{
    auto wf = load_record(o, raw, r, "", "samples");
    demodulate_full(o, raw, r);
    if (KREV_RFWaveformAvgFull(wf.get(), &r.avgI, &r.avgQ, &r.avgAmp, &r.avgPha) != 0) {
        throw LibraryError("KREV_RFWaveformAvgFull failed");
    }
    fit_window(o, wf->wfRaw + r.window.start, r.window, r.fit);
}

// Another cycles/period in full precision: arrays of any length.
void run_full_arrays(const DemodOptions &o, const std::vector<std::int16_t> &raw, Result &r)
{
    const long long n = static_cast<long long>(raw.size());
    if (n < 1) {
        throw InputError(r.source + ": no samples");
    }
    if (n > INT_MAX) {
        throw InputError(r.source + ": " + std::to_string(n) + " samples, more than a count holds");
    }
    r.window = window_of(o, n, false);
    if (r.window.cut) {
        note("the window runs past the " + std::to_string(n) +
             " samples read and is cut to end at the last one");
    }
    demodulate_full(o, raw, r);
    // The window means in double, each a compensated (Neumaier) sum.
    double sum[2] = {0.0, 0.0};
    double carry[2] = {0.0, 0.0};
    for (long long i = r.window.start; i < r.window.start + r.window.length; ++i) {
        const double x[2] = {r.fullI[static_cast<std::size_t>(i)], r.fullQ[static_cast<std::size_t>(i)]};
        for (int c = 0; c < 2; ++c) {
            const double t = sum[c] + x[c];
            carry[c] += std::fabs(sum[c]) >= std::fabs(x[c]) ? (sum[c] - t) + x[c] : (x[c] - t) + sum[c];
            sum[c] = t;
        }
    }
    const double L = static_cast<double>(r.window.length);
    r.avgI = (sum[0] + carry[0]) / L;
    r.avgQ = (sum[1] + carry[1]) / L;
    r.avgAmp = amplitude_of(r.avgI, r.avgQ, o);
    r.avgPha = phase_of(r.avgI, r.avgQ, o);
    fit_window(o, raw.data() + r.window.start, r.window, r.fit);
}

void append_int(std::string &line, long long v)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    line.append(buf, res.ptr);
}

void write_samples(std::FILE *out, const Result &r)
{
    std::fputs("index,I,Q,amplitude,phase_deg\n", out);
    std::string line;
    const bool full = !r.fullI.empty();
    const std::size_t n = full ? r.fullI.size() : r.I.size();
    for (std::size_t i = 0; i < n; ++i) {
        line.clear();
        append_int(line, static_cast<long long>(i));
        line += ',';
        if (full) {
            line += format_double(r.fullI[i]);
            line += ',';
            line += format_double(r.fullQ[i]);
        } else {
            append_int(line, r.I[i]);
            line += ',';
            append_int(line, r.Q[i]);
        }
        line += ',';
        line += format_double(r.amp[i]);
        line += ',';
        line += format_double(r.pha[i]);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
}

void write_summary(std::FILE *out, const DemodOptions &o, const Result &r)
{
    const bool windowed = o.scheme == "windowed";
    const long long last = r.window.start + r.window.length - 1;
    if (o.json) {
        std::fprintf(out, "{\n");
        std::fprintf(out, "  \"input\": %s,\n", json_string(r.source).c_str());
        std::fprintf(out, "  \"samples\": %lld,\n", r.samples);
        std::fprintf(out, "  \"scheme\": %s,\n", json_string(o.scheme).c_str());
        std::fprintf(out, "  \"sampleFreq_MHz\": %s,\n", json_number(o.sampleFreq_MHz).c_str());
        std::fprintf(out, "  \"sampleDelay_ns\": %s,\n", json_number(o.sampleDelay_ns).c_str());
        std::fprintf(out, "  \"avgStartTime_ns\": %s,\n", json_number(o.avgStartTime_ns).c_str());
        std::fprintf(out, "  \"avgTime_ns\": %s,\n", json_number(o.avgTime_ns).c_str());
        std::fprintf(out, "  \"ampScale\": %s,\n", json_number(o.ampScale).c_str());
        std::fprintf(out, "  \"phaOffset_deg\": %s,\n", json_number(o.phaOffset_deg).c_str());
        if (windowed) {
            std::fprintf(out, "  \"demodCoefIdCur\": %d,\n", o.demodCoefIdCur);
        }
        std::fprintf(out, "  \"windowStart\": %lld,\n", r.window.start);
        std::fprintf(out, "  \"windowLength\": %lld,\n", r.window.length);
        std::fprintf(out, "  \"avgDataI\": %s,\n", json_number(r.avgI).c_str());
        std::fprintf(out, "  \"avgDataQ\": %s,\n", json_number(r.avgQ).c_str());
        std::fprintf(out, "  \"avgDataAmp\": %s,\n", json_number(r.avgAmp).c_str());
        if (o.fullPrecision) {
            std::fprintf(out, "  \"avgDataPha_deg\": %s,\n", json_number(r.avgPha).c_str());
            std::fprintf(out, "  \"fullPrecision\": true,\n");
            std::fprintf(out, "  \"cycles\": %d,\n", o.cycles);
            std::fprintf(out, "  \"period\": %d,\n", o.period);
            const auto fit = [&](double v) { return r.fit.done ? json_number(v) : std::string("null"); };
            std::fprintf(out, "  \"fitI\": %s,\n", fit(r.fit.I).c_str());
            std::fprintf(out, "  \"fitQ\": %s,\n", fit(r.fit.Q).c_str());
            std::fprintf(out, "  \"fitOffset\": %s,\n", fit(r.fit.offset).c_str());
            std::fprintf(out, "  \"fitResidualRms\": %s,\n", fit(r.fit.rms).c_str());
            std::fprintf(out, "  \"fitAmp\": %s,\n", fit(r.fit.amp).c_str());
            std::fprintf(out, "  \"fitPha_deg\": %s\n", fit(r.fit.pha).c_str());
        } else {
            std::fprintf(out, "  \"avgDataPha_deg\": %s\n", json_number(r.avgPha).c_str());
        }
        std::fprintf(out, "}\n");
        return;
    }
    std::fprintf(out, "input            %s (%lld samples)\n", r.source.c_str(), r.samples);
    if (o.fullPrecision) {
        std::fprintf(out, "scheme           windowed, IF at %d/%d of the sampling frequency, full "
                          "precision (%s)\n",
                     o.cycles, o.period,
                     record_pair(o) ? "KREV_demodNearIQ, KREV_RFWaveformAvgFull, KREV_fitSine_short"
                                    : "KREV_demodNearIQ, window means in double, KREV_fitSine_short");
    } else {
        std::fprintf(out, "scheme           %s\n",
                     windowed ? "windowed, IF at 3/14 of the sampling frequency (ORVIK_RFWaveformDemod)"
                              : "iq, IF at 1/4 of the sampling frequency (ORVIK_rfDemod_IQ)");
    }
    std::fprintf(out, "sampleFreq_MHz   %s\n", format_double(o.sampleFreq_MHz).c_str());
    std::fprintf(out, "sampleDelay_ns   %s\n", format_double(o.sampleDelay_ns).c_str());
    std::fprintf(out, "avgStartTime_ns  %s\n", format_double(o.avgStartTime_ns).c_str());
    std::fprintf(out, "avgTime_ns       %s\n", format_double(o.avgTime_ns).c_str());
    std::fprintf(out, "ampScale         %s\n", format_double(o.ampScale).c_str());
    std::fprintf(out, "phaOffset_deg    %s\n", format_double(o.phaOffset_deg).c_str());
    if (windowed) {
        std::fprintf(out, "demodCoefIdCur   %d\n", o.demodCoefIdCur);
    }
    std::fprintf(out, "window           samples %lld to %lld (%lld sample%s)\n", r.window.start,
                 last, r.window.length, r.window.length == 1 ? "" : "s");
    std::fprintf(out, "avgDataI         %s\n", format_double(r.avgI).c_str());
    std::fprintf(out, "avgDataQ         %s\n", format_double(r.avgQ).c_str());
    std::fprintf(out, "avgDataAmp       %s\n", format_double(r.avgAmp).c_str());
    std::fprintf(out, "avgDataPha_deg   %s\n", format_double(r.avgPha).c_str());
    if (o.fullPrecision && r.fit.done) {
        std::fprintf(out, "fitI             %s\n", format_double(r.fit.I).c_str());
        std::fprintf(out, "fitQ             %s\n", format_double(r.fit.Q).c_str());
        std::fprintf(out, "fitOffset        %s\n", format_double(r.fit.offset).c_str());
        std::fprintf(out, "fitResidualRms   %s\n", format_double(r.fit.rms).c_str());
        std::fprintf(out, "fitAmp           %s\n", format_double(r.fit.amp).c_str());
        std::fprintf(out, "fitPha_deg       %s\n", format_double(r.fit.pha).c_str());
    }
}

} // namespace

int run_demod(DemodOptions &o)
{
    if (!(o.sampleFreq_MHz > 0.0)) {
        throw InputError("--sample-freq must be above 0 MHz");
    }
    if (o.scheme != "windowed" && o.indexGiven) {
        throw InputError("--demod-index applies to the windowed scheme only (IQ sampling "
                         "starts at phase 0 on the first sample)");
    }
    if (o.scheme != "windowed" && (o.fullPrecision || o.pairGiven)) {
        throw InputError("--full-precision, --cycles and --period apply to the windowed scheme "
                         "(IQ sampling at 1/4 in full precision: --cycles 1 --period 4 "
                         "--full-precision)");
    }
    if (!record_pair(o)) {
        if (!o.fullPrecision) {
            throw InputError("--cycles " + std::to_string(o.cycles) + " --period " +
                             std::to_string(o.period) +
                             ": the 16-bit record road is at 3/14 only; add --full-precision");
        }
        if (!(2LL * o.cycles < o.period) || std::gcd(o.cycles, o.period) != 1) {
            throw InputError("--cycles " + std::to_string(o.cycles) + " --period " +
                             std::to_string(o.period) +
                             ": the IF must make cycles whole periods in period samples, with "
                             "0 < 2 cycles < period and no common divisor");
        }
    }
    const SampleFormat format = o.format == "binary" ? SampleFormat::Binary
                                : o.format == "text" ? SampleFormat::Text
                                                     : SampleFormat::Auto;
    if (format == SampleFormat::Binary && !o.column.empty()) {
        throw InputError("--column applies to text files, not to binary samples");
    }
    Samples s = read_samples(o.file, format, o.column);
    Result r;
    r.source = s.source;
    r.samples = static_cast<long long>(s.values.size());
    // Without a window: from sample 0, or from the start given, to the last
    // sample read.
    if (!o.startGiven) {
        o.avgStartTime_ns = o.sampleDelay_ns;
    }
    if (!o.lengthGiven) {
        const bool record = o.scheme == "windowed" && record_pair(o);
        const long long last = record ? std::min<long long>(r.samples, kRecordSamples) : r.samples;
        const double start = (o.avgStartTime_ns - o.sampleDelay_ns) * o.sampleFreq_MHz / 1000.0;
        const long long first =
            start > 0.0 && start < static_cast<double>(last) ? static_cast<long long>(start) : 0;
        o.avgTime_ns = whole_length_ns(o.sampleFreq_MHz, last - first);
    }
    if (o.scheme == "windowed" && o.fullPrecision) {
        if (record_pair(o)) {
            run_full_record(o, s.values, r);
        } else {
            run_full_arrays(o, s.values, r);
        }
    } else if (o.scheme == "windowed") {
        run_record(o, s.values, r);
    } else {
        run_iq(o, s.values, r);
    }

    // Everything accepted and computed: now the output.
    if (!o.averagesOnly) {
        Output csv(o.output);
        write_samples(csv.stream(), r);
        csv.commit();
        write_summary(csv.is_stdout() ? stderr : stdout, o, r);
    } else {
        write_summary(stdout, o, r);
    }
    return kExitOk;
}

} // namespace krevlin_tool
