// SPDX-License-Identifier: BSD-3-Clause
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
#include "command.h"
#include "hdf5_input.h"
#include "output.h"
#include "progress.h"
#include "report.h"
#include "tool_io.h"

#include "detail/short_conversion.h"

#include "KREV_checks.h"
#include "KREV_signalProcess.h"
#include "MathLib_dataProcess_statistics.h"
#include "Orvik_signalProcess.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace krevlin_tool {

namespace {

/** krevlin demod: the file, its format and the record's settings. */
struct DemodOptions {
    // More than one entry puts run_demod in row mode, one row per file or pulse. With a single
    // entry the per-sample CSV is written, unless --pulses is set or the capture turns out to be a
    // 2-D array.
    std::vector<std::string> files;
    std::string file;             // the one being read
    std::string format = "auto";  // auto, binary, text, npy
    std::string column;           // of a CSV file: name or number from 1
    // The command's callback strips a leading '<', so "<i2" is held as "i2". read_capture compares
    // with exactly "i2" to tell whether a non-default type was asked for, and run_iq_streamed
    // takes a last character of '4' to mean 4 bytes a value.
    std::string dtype = "i2";     // raw binary
    int channels = 1;             // raw binary: interleaved channels
    int channel = 1;              // the one taken, from 1
    std::string scheme = "windowed";
    double sampleFreq_MHz = 0.0;
    double sampleDelay_ns = 0.0;
    double avgStartTime_ns = 0.0;
    // Both window times are in ns on the time axis where sample 0 sits at sampleDelay_ns. When the
    // matching option was not given, default_window overwrites them once the number of samples is
    // known, so the zeros here do not describe a window.
    double avgTime_ns = 0.0;
    double ampScale = 1.0;
    double phaOffset_deg = 0.0;
    // Index into the period of the reference for sample 0 of the array being processed. The
    // callback keeps it below period, so 0 to 13 at 3/14. With --pulses it applies to the first
    // sample of each pulse, as the pulses are processed as separate arrays.
    int demodCoefIdCur = 0;
    // The windowed scheme in full precision (KREV_signalProcess.h): I/Q in
    // double, window means not truncated, and the sine fit over the window;
    // at an IF of cycles/period of the sampling frequency (3/14 is the record's).
    bool fullPrecision = false;
    int cycles = 3;
    int period = 14;
    std::string output = "-";
    bool averagesOnly = false;
    bool json = false;
    std::string maxMemory = "4G";
    std::string ampUnit;          // of the amplitude, for the CSV header and the report
    // Pulses: the capture split into records of recordLength samples, each
    // followed by recordSkip samples that are not used; one row per pulse.
    long long recordLength = 0;
    long long recordSkip = 0;
    bool pulses = false;
    bool quiet = false;           // no progress bar
    // I/Q input: two columns of a text table, straight to amplitude, phase and means.
    bool iqInput = false;
    std::string iColumn = "1", qColumn = "2";
    // Whether the options were given.
    bool startGiven = false;
    // The Given flags are needed because a value alone cannot tell a default from the same value
    // typed by the user: a window start of 0 ns is a legitimate request, while a missing one means
    // sample 0, which lies at sampleDelay_ns. The callback fills them from the option counts.
    bool lengthGiven = false;
    bool indexGiven = false;
    bool pairGiven = false;
    bool schemeGiven = false;
};

// Held as long long so that it mixes with the long long sample counts, for instance in the
// std::min of pulse_row, which needs both arguments of one type.
constexpr long long kRecordSamples = ORVIK_WF_POINT_NUM_MAX;
constexpr double kPi = 3.141592653589793;

// The windowed scheme at the record's IF, 3/14 of the sampling frequency.
bool record_pair(const DemodOptions &o)
{
    // Compares the numbers as given and does not reduce the fraction. 6/28 is therefore not taken
    // for 3/14, and check_options goes on to refuse it for its common divisor 2.
    return o.cycles == 3 && o.period == 14;
}

// Writes the settings and leaves the samples and the point count alone. Where a record is also
// initialised, this is called after ORVIK_initRFWaveform, so that the settings stand whatever the
// initialisation writes.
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

// The averaging window in samples, as the record's averaging forms it.
struct Window {
    // The exact values are kept beside the truncated ones for the range checks and for telling a
    // cut window from a short one. start and length describe the window really used: samples start
    // to start + length - 1.
    double startExact = 0.0;
    double lengthExact = 0.0;
    long long start = 0;
    long long length = 0;
    bool cut = false;
};

// bound is the size of the array the window must fit: a full record for the record road, the
// samples read for the array roads, INT_MAX while a stream's length is still unknown. At 100 MHz
// with no delay, a start of 1400 ns and a length of 39200 ns give start 140 and length 3920, so
// samples 140 to 4059.
Window window_of(const DemodOptions &o, long long bound)
{
    Window w;
    w.startExact = (o.avgStartTime_ns - o.sampleDelay_ns) * o.sampleFreq_MHz / 1000.0;
    w.lengthExact = o.sampleFreq_MHz * o.avgTime_ns / 1000.0;
    // The limit is -1 and not 0 because the conversion to a whole sample truncates toward zero.
    // With a delay of 200 ns at 100 MHz, a start of 195 ns is -0.5 and becomes sample 0, while 190
    // ns is -1.0 and is refused. The upper limit keeps the value within an int. Written as a
    // negated test, the condition also refuses a NaN.
    if (!(w.startExact > -1.0 && w.startExact < 2147483648.0)) {
        throw InputError(w.startExact <= -1.0
                             ? "the averaging window starts before sample 0 (--window-start " +
                                   format_double(o.avgStartTime_ns) +
                                   " ns is earlier than --sample-delay " +
                                   format_double(o.sampleDelay_ns) + " ns by a sample or more)"
                             : "the averaging window starts too far from sample 0 for a count of "
                               "samples (--window-start " +
                                   format_double(o.avgStartTime_ns) + " ns, --sample-delay " +
                                   format_double(o.sampleDelay_ns) + " ns, --sample-freq " +
                                   format_double(o.sampleFreq_MHz) + " MHz)");
    }
    // A length between -1 and 0 passes here because it truncates to 0; it is reported further down
    // as a window of less than one sample. The upper limit that follows keeps the conversion to
    // int in range.
    if (w.lengthExact <= -1.0) {
        throw InputError("the averaging window's length is negative (--window-length " +
                         format_double(o.avgTime_ns) + " ns)");
    }
    if (!(w.lengthExact < 2147483648.0)) {
        throw InputError("the averaging window is longer than a count of samples holds "
                         "(--window-length " + format_double(o.avgTime_ns) + " ns at --sample-freq " +
                         format_double(o.sampleFreq_MHz) + " MHz)");
    }
    // The window itself by the record's rule (KREV_RFWaveformWindow): a window
    // running past the array cut to end one sample short of the last.
    auto rec = std::make_unique<ORVIK_struc_RFWaveform>();
    set_record(*rec, o);
    int start = 0, length = 0;
    // The range checks above must come first, since the results are ints. The cast of bound holds
    // because callers pass a record's size, a sample count limited to INT_MAX when the input is
    // read, or INT_MAX itself.
    if (KREV_RFWaveformWindow(rec.get(), static_cast<int>(bound), &start, &length) != 0) {
        throw LibraryError("KREV_RFWaveformWindow refused the window's settings");
    }
    w.start = start;
    w.length = length;
    // A returned length below the truncated request means the window was shortened. With bound
    // 1000, start 140 and a requested length of 1000, the window would end past the array, so the
    // length becomes 1000 - 1 - 140 = 859 and the last sample used is 998. A window ending exactly
    // at the bound is left whole.
    w.cut = static_cast<long long>(w.lengthExact) > length;
    // An empty window has two causes with different remedies for the user: a requested length
    // under one sample, or a start so late that the cut leaves nothing. A start at sample 999 of
    // 1000 with a length of 5 gives 1000 - 1 - 999 = 0.
    if (w.length < 1) {
        if (!w.cut) {
            throw InputError("the averaging window holds no sample (--window-length " +
                             format_double(o.avgTime_ns) + " ns is less than one sample at " +
                             format_double(o.sampleFreq_MHz) + " MHz)");
        }
        throw InputError("the averaging window holds no sample: it starts at sample " +
                         std::to_string(static_cast<long long>(w.startExact)) + ", where the cut " +
                         "one short of the last leaves none of the " +
                         count_of(bound, "sample", "samples"));
    }
    return w;
}

// The window over the whole acquisition: avgTime_ns whose truncated length in
// samples is exactly n.
double whole_length_ns(double sampleFreq_MHz, long long n)
{
    // The quotient is rounded, so multiplying it back can land just below n and truncate to n - 1,
    // which would lose the last sample. The two loops below nudge t by single representable steps
    // until the truncated product is n.
    double t = static_cast<double>(n) * 1000.0 / sampleFreq_MHz;
    // A very low frequency makes the quotient overflow to infinity. The negated comparison catches
    // that, and NaN as well, before the loops try to step from a value that has no useful
    // neighbour.
    if (!(t < 1e300)) {
        throw InputError("--sample-freq " + format_double(sampleFreq_MHz) + " MHz is too low: " +
                         count_of(n, "sample lasts", "samples last") +
                         " longer than a time in ns holds (give --window-length)");
    }
    // The product must be written as window_of writes lengthExact, operation for operation,
    // because another order could round differently and truncate to another count. The first loop
    // climbs out of n - 1, the second comes back from n + 1, and 64 steps bound both.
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
    // Stays false when the window is too short or the fit is singular. summary then shows the
    // fit's figures as absent, so that the zeros below are not taken for results.
    bool done = false;
    double I = 0.0, Q = 0.0, offset = 0.0, rms = 0.0, amp = 0.0, pha = 0.0;
};

// What the road computed. Amplitude and phase of every sample are kept only
// on the record road (at most a record's worth); the array roads form them
// while writing, so that a sample costs 6 bytes (iq) or 18 (full precision)
// beside its 2 raw bytes held.
struct Result {
    std::string source;
    long long samples = 0;
    Window window;
    std::vector<std::int16_t> I, Q;
    std::vector<double> fullI, fullQ; // full precision: the outputs in double
    std::vector<double> amp, pha;     // record road
    // Says that avgI to avgPha hold values in the record's 16-bit manner. The iq roads set it too,
    // having formed the same four values from arrays. In full precision it is set for a single
    // record at 3/14 and not for longer or other arrays, and summary words the scheme by it.
    bool record = false;              // avgData* from the record road
    double avgI = 0.0, avgQ = 0.0, avgAmp = 0.0, avgPha = 0.0;
    bool full = false;                // full* from the full-precision road
    double fullAvgI = 0.0, fullAvgQ = 0.0, fullAvgAmp = 0.0, fullAvgPha = 0.0;
    Fit fit;
};

// Notes go to standard error so that they do not mix with a CSV or JSON on standard output.
void note(const std::string &text)
{
    std::fprintf(stderr, "krevlin demod: note: %s\n", text.c_str());
}


// The record road's common start: forms the window (with its notes) and
// returns a record holding the samples and the settings. `zeroWhat` names
// what the record holds past the samples read.
std::unique_ptr<ORVIK_struc_RFWaveform> load_record(const DemodOptions &o,
                                                    const std::vector<std::int16_t> &raw,
                                                    Result &r, const char *zeroWhat)
{
    // raw must fit in the record's kRecordSamples slots, because the copy further down takes its
    // length from raw alone.
    const long long n = static_cast<long long>(raw.size());
    // The window is bounded by the record's full size and not by n, so it may reach past the
    // samples read. With 4096 samples and a window of 200 from sample 4000, samples 4096 to 4199
    // are zeros and 104 of the 200 values pull the mean down. That is allowed, and the note tells
    // the user.
    r.window = window_of(o, kRecordSamples);
    if (r.window.start + r.window.length > n) {
        note("the window (samples " + std::to_string(r.window.start) + " to " +
             std::to_string(r.window.start + r.window.length - 1) + ") runs past the " +
             count_of(n, "sample", "samples") + " read: the record's " + zeroWhat + " there are 0");
    }
    if (r.window.cut) {
        note("the window runs past the record's " + std::to_string(kRecordSamples) +
             " samples and is cut to end at sample " +
             std::to_string(r.window.start + r.window.length - 1));
    }
    // The order matters: initialise with the point count, then set the options, then copy the
    // samples. Either of the last two done first would be exposed to whatever the initialisation
    // resets.
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    if (ORVIK_initRFWaveform(wf.get(), static_cast<int>(n)) != 0) {
        throw LibraryError("ORVIK_initRFWaveform failed");
    }
    set_record(*wf, o);
    std::copy(raw.begin(), raw.end(), wf->wfRaw);
    return wf;
}

// The record road: demodulation, amplitude and phase, window average.
void record_road(ORVIK_struc_RFWaveform &wf, Result &r)
{
    const long long n = static_cast<long long>(wf.pointNum);
    const int demod = ORVIK_RFWaveformDemod(&wf);
    const int ap = ORVIK_RFWaveformIQ2AP(&wf);
    const int avg = ORVIK_RFWaveformAvg(&wf);
    if (demod != 0 || ap != 0 || avg != 0) {
        throw LibraryError("the record road failed: ORVIK_RFWaveformDemod " + std::to_string(demod) +
                           ", ORVIK_RFWaveformIQ2AP " + std::to_string(ap) +
                           ", ORVIK_RFWaveformAvg " + std::to_string(avg));
    }
    // The first n points are kept, n being the point count given at initialisation. The averages
    // were formed inside the record and may cover points past n, so they cannot in general be
    // recomputed from these vectors.
    r.I.assign(wf.wfI, wf.wfI + n);
    r.Q.assign(wf.wfQ, wf.wfQ + n);
    r.amp.assign(wf.wfAmp, wf.wfAmp + n);
    r.pha.assign(wf.wfPha_deg, wf.wfPha_deg + n);
    r.record = true;
    r.avgI = wf.avgDataI;
    r.avgQ = wf.avgDataQ;
    r.avgAmp = wf.avgDataAmp;
    r.avgPha = wf.avgDataPha_deg;
}

void run_record(const DemodOptions &o, const std::vector<std::int16_t> &raw, Result &r)
{
    auto wf = load_record(o, raw, r, "I/Q");
    record_road(*wf, r);
}

// Amplitude and phase of 16-bit I/Q by the record's own conversion, a record's
// worth at a time (each sample is converted on its own).
class RecordConversion {
public:
    // Keeps a reference, so the options must outlive the converter. Settings are read from them
    // again at each call.
    explicit RecordConversion(const DemodOptions &o) : o_(o) {}
    void operator()(const std::int16_t *I, const std::int16_t *Q, long long count, double *amp,
                    double *pha)
    {
        // Repeated at each call because count differs between calls, for example on the last part
        // of an array. The settings are written again afterwards for the same reason as in
        // load_record.
        if (ORVIK_initRFWaveform(wf_.get(), static_cast<int>(count)) != 0) {
            throw LibraryError("ORVIK_initRFWaveform failed");
        }
        set_record(*wf_, o_);
        std::copy(I, I + count, wf_->wfI);
        std::copy(Q, Q + count, wf_->wfQ);
        if (ORVIK_RFWaveformIQ2AP(wf_.get()) != 0) {
            throw LibraryError("ORVIK_RFWaveformIQ2AP failed");
        }
        std::copy(wf_->wfAmp, wf_->wfAmp + count, amp);
        std::copy(wf_->wfPha_deg, wf_->wfPha_deg + count, pha);
    }

private:
    const DemodOptions &o_;
    // One record is allocated for the converter's lifetime and reused, so converting a long
    // capture in parts does not allocate a record for each part.
    std::unique_ptr<ORVIK_struc_RFWaveform> wf_ = std::make_unique<ORVIK_struc_RFWaveform>();
};

// The window of the array road over n samples, with its note.
void array_window(const DemodOptions &o, long long n, Result &r)
{
    // Unlike the record road, the bound is the number of samples held, so the window stays inside
    // the arrays and no zeros enter the mean. The price is the cut: a window asked to run past
    // 1000 samples ends at sample 998.
    r.window = window_of(o, n);
    if (r.window.cut) {
        note("the window runs past the " + count_of(n, "sample", "samples") +
             " read and is cut to end one short of the last, at sample " + std::to_string(r.window.start + r.window.length - 1));
    }
}

// The means of r.I and r.Q over the window, then their amplitude and phase as
// the record forms them.
void iq_means(const DemodOptions &o, Result &r)
{
    // Both fit an int because window_of refuses a start or length of 2^31 or more.
    const int start = static_cast<int>(r.window.start);
    const int length = static_cast<int>(r.window.length);
    const std::int16_t mI = MATHLIB_avg_short(r.I.data() + start, length);
    const std::int16_t mQ = MATHLIB_avg_short(r.Q.data() + start, length);
    RecordConversion convert(o);
    // The mean pair is converted as an array of one sample, so the amplitude is that of the mean
    // vector and not the mean of the amplitudes. The two differ when the phase moves within the
    // window: opposite vectors of amplitude 100 average to 0.
    convert(&mI, &mQ, 1, &r.avgAmp, &r.avgPha);
    r.record = true;
    r.avgI = mI;
    r.avgQ = mQ;
}

void run_iq(const DemodOptions &o, const std::vector<std::int16_t> &raw, Result &r)
{
    // Checks the length, then the window, and only then allocates and demodulates, so that a wrong
    // window setting is reported before the costly work. Amplitude and phase per sample are left
    // empty here and formed while the rows are written.
    const long long n = static_cast<long long>(raw.size());
    if (n < 4) {
        throw InputError(r.source + ": " + count_of(n, "sample", "samples") +
                         "; IQ sampling needs at least 4");
    }
    array_window(o, n, r);
    r.I.resize(static_cast<std::size_t>(n));
    r.Q.resize(static_cast<std::size_t>(n));
    if (ORVIK_rfDemod_IQ(raw.data(), static_cast<int>(n), r.I.data(), r.Q.data()) != 0) {
        throw LibraryError("ORVIK_rfDemod_IQ failed");
    }
    iq_means(o, r);
}

// Amplitude and phase of a double I/Q pair by the record's formulas.
double amplitude_of(double I, double Q, const DemodOptions &o)
{
    return std::sqrt(I * I + Q * Q) * o.ampScale;
}

double phase_of(double I, double Q, const DemodOptions &o)
{
    // The offset is added before the normalisation, which brings the sum back into -180 to 180: a
    // vector at 170 degrees with an offset of 30 gives 200 and is reported as -160.
    return ORVIK_normPha_deg(o.phaOffset_deg + ORVIK_vectorPha_rad_norm(I, Q) * 180.0 / kPi,
                             180.0, -180.0);
}

// The outputs of KREV_demodNearIQ over every sample.
void demodulate_full(const DemodOptions &o, const std::vector<std::int16_t> &raw, Result &r)
{
    // The whole capture goes through one call, so the reference index runs on unbroken from
    // demodCoefIdCur at sample 0. The caller must have limited the number of samples to INT_MAX,
    // as read_capture does.
    const std::size_t n = raw.size();
    r.fullI.resize(n);
    r.fullQ.resize(n);
    if (KREV_demodNearIQ(raw.data(), static_cast<int>(n), o.cycles, o.period, o.demodCoefIdCur,
                         r.fullI.data(), r.fullQ.data()) != 0) {
        throw LibraryError("KREV_demodNearIQ failed");
    }
}

// The sine fit over the window's samples; a window of fewer than 3 samples or
// a singular fit gives none, with a note.
void fit_window(const DemodOptions &o, const std::int16_t *window, const Window &w, Fit &fit)
{
    // The fit has three unknowns, I, Q and the offset, hence the minimum of 3 samples. Too few
    // samples do not fail the run: fit.done stays false and the other results are still reported.
    if (w.length < 3) {
        note("the sine fit needs 3 samples in the window; none made");
        return;
    }
    // The reference phase of the window's first sample.
    const long long start = (static_cast<long long>(o.demodCoefIdCur) + w.start) % o.period;
    // The fit sees the window as an array of its own, so the index of its first sample has to be
    // advanced by the window's start. With index 3 and start 140 at period 14 it is 143 mod 14 =
    // 3. Passing demodCoefIdCur unchanged would turn the fitted phase whenever the start is not a
    // multiple of the period.
    const int status = KREV_fitSine_short(window, static_cast<int>(w.length), o.cycles, o.period,
                                          static_cast<int>(start), &fit.I, &fit.Q, &fit.offset,
                                          &fit.rms);
    // Status 3 is an outcome of the data and gives a note; other non-zero statuses stop the run.
    if (status == 3) {
        note("the sine fit is singular: the window is too short for the period; none made");
        return;
    }
    if (status != 0) {
        throw LibraryError("KREV_fitSine_short failed (" + std::to_string(status) + ")");
    }
    // The same formulas as for the window means, so that the fitted amplitude and phase can be
    // compared with them directly, scale and phase offset included.
    fit.amp = amplitude_of(fit.I, fit.Q, o);
    fit.pha = phase_of(fit.I, fit.Q, o);
    fit.done = true;
}

// 3/14 in full precision on one record: the record road's values and, beside
// them, the full-precision average of the same window.
void run_full_record(const DemodOptions &o, const std::vector<std::int16_t> &raw, Result &r)
{
    // Produces two sets of averages from one loaded record, so both use the same window and the
    // same zeros past the samples read.
    auto wf = load_record(o, raw, r, "samples");
    if (KREV_RFWaveformAvgFull(wf.get(), &r.fullAvgI, &r.fullAvgQ, &r.fullAvgAmp, &r.fullAvgPha) != 0) {
        throw LibraryError("KREV_RFWaveformAvgFull failed");
    }
    r.full = true;
    // The samples are taken from the record and not from raw, because the window may extend past
    // raw's end, where the record still has its zeros to read.
    fit_window(o, wf->wfRaw + r.window.start, r.window, r.fit);
    record_road(*wf, r);
    // From the record road just the four averages are kept. The rows of the CSV and the pulse
    // figures are to come from the outputs in double, which demodulate_full forms next.
    r.I.clear();
    r.Q.clear();
    r.amp.clear();
    r.pha.clear();
    demodulate_full(o, raw, r);
}

// Full precision on arrays of any length (another cycles/period, or 3/14
// past a record's worth of samples).
void run_full_arrays(const DemodOptions &o, const std::vector<std::int16_t> &raw, Result &r)
{
    // Leaves r.record false, so the summary has no avgData figures: the 16-bit record road exists
    // for one record at 3/14 only. The samples are not copied into a record, so the window is
    // bounded by n.
    const long long n = static_cast<long long>(raw.size());
    r.window = window_of(o, n);
    if (r.window.cut) {
        note("the window runs past the " + count_of(n, "sample", "samples") +
             " read and is cut to end one short of the last, at sample " + std::to_string(r.window.start + r.window.length - 1));
    }
    demodulate_full(o, raw, r);
    // The window means in double, each a compensated (Neumaier) sum.
    double sum[2] = {0.0, 0.0};
    double carry[2] = {0.0, 0.0};
    for (long long i = r.window.start; i < r.window.start + r.window.length; ++i) {
        const double x[2] = {r.fullI[static_cast<std::size_t>(i)], r.fullQ[static_cast<std::size_t>(i)]};
        for (int c = 0; c < 2; ++c) {
            const double t = sum[c] + x[c];
            // Recovers the part that rounding dropped from sum + x, taking it from whichever
            // operand is larger in size. With sum 1e16 and x 1, t stays 1e16 and (sum - t) + x
            // gives back the 1. The order of these operations is the whole point: a compiler
            // allowed to rearrange floating-point arithmetic would reduce the correction to 0.
            carry[c] += std::fabs(sum[c]) >= std::fabs(x[c]) ? (sum[c] - t) + x[c] : (x[c] - t) + sum[c];
            sum[c] = t;
        }
    }
    const double L = static_cast<double>(r.window.length);
    r.full = true;
    // The collected corrections are added once at the end; adding them to the running sum in the
    // loop would round them away again.
    r.fullAvgI = (sum[0] + carry[0]) / L;
    r.fullAvgQ = (sum[1] + carry[1]) / L;
    r.fullAvgAmp = amplitude_of(r.fullAvgI, r.fullAvgQ, o);
    r.fullAvgPha = phase_of(r.fullAvgI, r.fullAvgQ, o);
    fit_window(o, raw.data() + r.window.start, r.window, r.fit);
}

void append_int(std::string &line, long long v)
{
    // A long long takes at most 20 characters with its sign, so the conversion cannot run out of
    // room. std::to_chars writes no terminator, hence the append by range.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    line.append(buf, res.ptr);
}

// Rows of the per-sample CSV: index, time, I, Q, amplitude, phase.
class SampleRows {
public:
    // Construction already writes the header line, so build one object per output and do it before
    // any row. The step divides by the sampling frequency, which must have been checked to be
    // above 0. The amplitude heading goes through csv_field because the unit is free text from the
    // user and may hold a comma.
    SampleRows(Sink &out, const DemodOptions &o)
        : out_(out), o_(o), step_ns_(1000.0 / o.sampleFreq_MHz), convert_(o)
    {
        out.write("index,time_ns,I,Q," +
                  csv_field(o.ampUnit.empty() ? std::string("amplitude") : "amplitude (" + o.ampUnit + ")") +
                  ",phase_deg\n");
    }
    // 16-bit I/Q from global index `first`, with amplitude and phase given
    // (amp null: formed by the record's conversion, a record's worth at a time).
    void integers(long long first, const std::int16_t *I, const std::int16_t *Q, std::size_t count,
                  const double *amp = nullptr, const double *pha = nullptr)
    {
        // Works in parts of at most one record because RecordConversion holds no more. Without
        // given amplitudes each part is converted into the scratch vectors; with them the loop
        // merely walks the arrays.
        for (std::size_t at = 0; at < count; at += static_cast<std::size_t>(kRecordSamples)) {
            const std::size_t part = std::min(static_cast<std::size_t>(kRecordSamples), count - at);
            const double *a = amp != nullptr ? amp + at : nullptr;
            const double *p = pha != nullptr ? pha + at : nullptr;
            if (a == nullptr) {
                amp_.resize(part);
                pha_.resize(part);
                convert_(I + at, Q + at, static_cast<long long>(part), amp_.data(), pha_.data());
                a = amp_.data();
                p = pha_.data();
            }
            for (std::size_t k = 0; k < part; ++k) {
                // The row index is first + at + k, so a streamed capture can be written chunk by
                // chunk with index and time running on across the calls.
                start(first + static_cast<long long>(at + k));
                append_int(line_, I[at + k]);
                line_ += ',';
                append_int(line_, Q[at + k]);
                finish(a[k], p[k]);
            }
        }
    }
    // I/Q in double, amplitude and phase by the record's formulas.
    void reals(long long first, const double *I, const double *Q, std::size_t count)
    {
        for (std::size_t k = 0; k < count; ++k) {
            start(first + static_cast<long long>(k));
            line_ += format_double(I[k]);
            line_ += ',';
            line_ += format_double(Q[k]);
            finish(amplitude_of(I[k], Q[k], o_), phase_of(I[k], Q[k], o_));
        }
    }

private:
    // start and finish bracket one row, and the caller appends I, a comma and Q between them. The
    // time is computed from the index and not accumulated, so rounding does not build up over a
    // long capture: with a delay of 200 ns at 100 MHz, index 5 gives 200 + 5 x 10 = 250 ns.
    void start(long long i)
    {
        line_.clear();
        append_int(line_, i);
        line_ += ',';
        // The time of the sample: sampleDelay_ns + index x 1000 / sampleFreq_MHz.
        line_ += format_double(o_.sampleDelay_ns + static_cast<double>(i) * step_ns_);
        line_ += ',';
    }
    void finish(double a, double p)
    {
        line_ += ',';
        line_ += format_double(a);
        line_ += ',';
        line_ += format_double(p);
        line_ += '\n';
        out_.write(line_);
    }
    Sink &out_;
    const DemodOptions &o_;
    double step_ns_;
    RecordConversion convert_;
    std::vector<double> amp_, pha_;
    // Reused for all rows so that its storage is kept and a row seldom needs a new allocation.
    std::string line_;
};

void write_samples(Sink &out, const DemodOptions &o, const Result &r)
{
    SampleRows rows(out, o);
    // The order of the tests is the choice of road: outputs in double come first, then the
    // amplitudes the record road kept, and last 16-bit I/Q alone, whose amplitude and phase are
    // formed during the writing.
    if (!r.fullI.empty()) {
        rows.reals(0, r.fullI.data(), r.fullQ.data(), r.fullI.size());
    } else if (!r.amp.empty()) {
        rows.integers(0, r.I.data(), r.Q.data(), r.I.size(), r.amp.data(), r.pha.data());
    } else {
        rows.integers(0, r.I.data(), r.Q.data(), r.I.size());
    }
}

// The unit of the amplitudes shown: --amp-unit, or counts scaled by --amp-scale.
std::string amp_unit(const DemodOptions &o)
{
    return o.ampUnit.empty() ? "counts \u00d7 amp-scale" : o.ampUnit;
}

Report summary(const DemodOptions &o, const Result &r)
{
    const bool windowed = o.scheme == "windowed";
    // The last sample is inclusive, so a window with start 140 and length 3920 is shown as samples
    // 140 to 4059. The length is at least 1 because window_of refuses an empty window.
    const long long last = r.window.start + r.window.length - 1;
    Report rep;
    rep.text("input", r.source).as(r.source + " (" + count_of(r.samples, "sample", "samples") + ")");
    rep.integer("samples", r.samples).json_only();
    std::string scheme;
    // Within full precision, r.record separates the single record, whose mean came from
    // KREV_RFWaveformAvgFull, from the arrays, whose mean was summed in run_full_arrays.
    if (o.fullPrecision) {
        scheme = "windowed, IF at " + std::to_string(o.cycles) + "/" + std::to_string(o.period) +
                 " of the sampling frequency, full precision (" +
                 (r.record ? "KREV_demodNearIQ, KREV_RFWaveformAvgFull, KREV_fitSine_short"
                           : "KREV_demodNearIQ, window means in double, KREV_fitSine_short") +
                 ")";
    } else {
        scheme = windowed ? "windowed, IF at 3/14 of the sampling frequency (ORVIK_RFWaveformDemod)"
                 : o.scheme == "iq-input" ? "I/Q input, no demodulation (ORVIK_RFWaveformIQ2AP, MATHLIB_avg_short)"
                                          : "iq, IF at 1/4 of the sampling frequency (ORVIK_rfDemod_IQ)";
    }
    rep.text("scheme", o.scheme).as(scheme);
    rep.number("sampleFreq_MHz", o.sampleFreq_MHz);
    rep.number("sampleDelay_ns", o.sampleDelay_ns);
    rep.number("avgStartTime_ns", o.avgStartTime_ns);
    rep.number("avgTime_ns", o.avgTime_ns);
    rep.number("ampScale", o.ampScale);
    rep.number("phaOffset_deg", o.phaOffset_deg);
    if (windowed) {
        rep.integer("demodCoefIdCur", o.demodCoefIdCur);
    }
    if (o.fullPrecision) {
        rep.flag("fullPrecision", true).json_only();
        rep.integer("cycles", o.cycles).json_only();
        rep.integer("period", o.period).json_only();
    }
    rep.integer("windowStart", r.window.start).json_only();
    rep.integer("windowLength", r.window.length).json_only();
    rep.text("window", "samples " + std::to_string(r.window.start) + " to " + std::to_string(last) +
                           " (" + count_of(r.window.length, "sample", "samples") + ")")
        .text_only();
    if (r.record) {
        rep.number("avgDataI", r.avgI);
        rep.number("avgDataQ", r.avgQ);
        rep.number("avgDataAmp", r.avgAmp, amp_unit(o));
        rep.number("avgDataPha_deg", r.avgPha);
    }
    if (r.full) {
        rep.number("fullI", r.fullAvgI);
        rep.number("fullQ", r.fullAvgQ);
        rep.number("fullAmp", r.fullAvgAmp, amp_unit(o));
        rep.number("fullPha_deg", r.fullAvgPha);
        const std::pair<const char *, double> fit[] = {
            {"fitI", r.fit.I},          {"fitQ", r.fit.Q},
            {"fitOffset", r.fit.offset}, {"fitResidualRms", r.fit.rms},
            {"fitAmp", r.fit.amp},      {"fitPha_deg", r.fit.pha}};
        for (const auto &f : fit) {
            if (r.fit.done) {
                // The comparison goes through std::string because the name is a char pointer, and
                // comparing two pointers would test addresses and not the text. Just the amplitude
                // carries a unit.
                rep.number(f.first, f.second, f.first == std::string("fitAmp") ? amp_unit(o) : std::string());
            } else {
                rep.none(f.first);
            }
        }
    }
    return rep;
}

// A byte count with an optional K, M, G or T (powers of 1024).
long long parse_bytes(const std::string &text)
{
    std::string digits = text;
    long long scale = 1;
    if (!digits.empty()) {
        const char s = static_cast<char>(std::toupper(static_cast<unsigned char>(digits.back())));
        const char *units = "KMGT";
        // The position in the unit string gives the power: K is 2^10, G is 2^30, so "4G" is 4 x
        // 1073741824 = 4294967296. std::strchr also finds the terminating zero, so a zero
        // character has to be excluded or it would count as a fifth unit.
        if (const char *u = std::strchr(units, s); u != nullptr && s != '\0') {
            scale = 1LL << (10 * (u - units + 1));
            digits.pop_back();
        }
    }
    long long v = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // The number must use up all the digits, so "4GB" is refused: B is not a unit and parsing
    // stops at G. The limit is tested by division before the multiplication, since the product
    // itself could overflow. Zero and negative counts are refused as well.
    if (digits.empty() || r.ptr != digits.data() + digits.size() || r.ec != std::errc() || v < 1 ||
        v > LLONG_MAX / scale) {
        throw UsageError("--max-memory " + text + ": a byte count is expected (a whole number, "
                         "with K, M, G or T for powers of 1024)");
    }
    return v * scale;
}

// Without a window: from sample 0, or from the start given, to the last of
// the n samples read.
void default_window(DemodOptions &o, long long n)
{
    // Sample 0 lies at sampleDelay_ns, so the default start is that time and not 0 ns. A given
    // start is kept, and a missing length is then filled up to the last sample.
    if (!o.startGiven) {
        o.avgStartTime_ns = o.sampleDelay_ns;
    }
    if (!o.lengthGiven) {
        // With 4096 samples at 100 MHz, no delay and a start of 1400 ns, first is 140 and the
        // length 3956, so the window ends exactly at the array's end and is not cut. A start
        // outside the samples counts as 0 here, which leaves the judgement, and the message, to
        // window_of.
        const double start = (o.avgStartTime_ns - o.sampleDelay_ns) * o.sampleFreq_MHz / 1000.0;
        const long long first =
            start > 0.0 && start < static_cast<double>(n) ? static_cast<long long>(start) : 0;
        o.avgTime_ns = whole_length_ns(o.sampleFreq_MHz, n - first);
    }
}

// The output of one capture, everything accepted and computed: the CSV of
// its samples (-o, or standard output) and the report (on standard output,
// or standard error when the CSV is there), or the report alone.
int write_result(const DemodOptions &o, const Result &r)
{
    // The report is built before any output is opened, and the CSV is committed before the report
    // is written. A failure while writing the samples therefore ends the run without a report that
    // would suggest success.
    const Report rep = summary(o, r);
    const std::string text = o.json ? rep.render_json() : rep.render_text();
    if (o.averagesOnly) {
        standard_output().write(text);
        standard_output().flush();
        return kExitOk;
    }
    Output csv(o.output, o.files);
    write_samples(csv.sink(), o, r);
    csv.commit();
    Sink &report = csv.is_stdout() ? standard_error() : standard_output();
    report.write(text);
    report.flush();
    return kExitOk;
}

// I/Q input from --i-column and --q-column of a text table.
void read_iq_columns(const DemodOptions &o, const std::string &file, Result &r)
{
    Columns cols = read_columns(file, {o.iColumn, o.qColumn});
    r.source = (file == "-" ? std::string("standard input") : file) + ", I/Q columns '" +
               cols.names[0] + "', '" + cols.names[1] + "'";
    const std::size_t n = cols.values[0].size();
    // The library takes its counts as int, so a longer table could not be passed on in one call.
    if (n > static_cast<std::size_t>(INT_MAX)) {
        throw InputError(r.source + ": more samples than a library call takes");
    }
    r.samples = static_cast<long long>(n);
    r.I.resize(n);
    r.Q.resize(n);
    for (int k = 0; k < 2; ++k) {
        for (std::size_t i = 0; i < n; ++i) {
            const double v = cols.values[static_cast<std::size_t>(k)][i];
            // The range test is negated so that NaN fails it too, and the comparison with
            // std::trunc refuses fractions such as 12.5. Both must come before the cast: a value
            // out of range has no defined conversion to 16 bits, and a fraction would be dropped
            // silently. Rows are counted from 1 in the message.
            if (!(v >= -32768.0 && v <= 32767.0) || v != std::trunc(v)) {
                throw InputError(r.source + ": row " + std::to_string(i + 1) + ": " + cols.names[static_cast<std::size_t>(k)] +
                                 " " + format_double(v) +
                                 " is not a 16-bit sample (a whole number within -32768 .. 32767)");
            }
            (k == 0 ? r.I : r.Q)[i] = static_cast<std::int16_t>(v);
        }
    }
}

SampleFormat format_option(const DemodOptions &o)
{
    return o.format == "binary" ? SampleFormat::Binary
           : o.format == "text" ? SampleFormat::Text
           : o.format == "npy"  ? SampleFormat::Npy
                                : SampleFormat::Auto;
}

// I/Q input from an array: a NumPy array or an HDF5 dataset of N rows of 2
// (I, Q), or of N complex numbers (I the real part), by the readers of
// samples, which refuse a value that is not a 16-bit sample.
void read_iq_array(const DemodOptions &o, const std::string &file, Result &r)
{
    // Options are recognised as given by differing from their defaults, so one that repeats its
    // default passes without effect.
    if (o.iColumn != "1" || o.qColumn != "2" || o.dtype != "i2" || o.channels != 1) {
        throw UsageError("--iq reads I and Q from the two columns of an array in turn (or the "
                         "parts of its complex numbers); --i-column, --q-column, --dtype and "
                         "--channels do not go with it");
    }
    const long long maxMemory = parse_bytes(o.maxMemory);
    // A pair held costs its two values read and I and Q: 8 bytes.
    SampleLimit limit;
    limit.maxSamples = std::min<long long>(2LL * INT_MAX, maxMemory / 4);
    const std::string shownName = file == "-" ? "standard input" : file;
    limit.refuse = [&](long long n, bool exact) {
        const std::string count = (exact ? "" : "at least ") + count_of(n, "value", "values");
        // The library's limit is named only when the memory allowance would have let INT_MAX pairs
        // through; otherwise the user is told about --max-memory, the limit that was met first and
        // can be raised.
        if (n > 2LL * INT_MAX && 8LL * INT_MAX <= maxMemory) {
            return shownName + ": " + count + ", more I/Q pairs than a library call takes (" +
                   std::to_string(INT_MAX) + ")";
        }
        return shownName + ": " + count + ", 4 bytes a value in memory: more than --max-memory " +
               o.maxMemory + " (" + std::to_string(maxMemory) + " bytes) allows";
    };
    Samples s;
    if (is_hdf5_path(file)) {
        s = read_hdf5(file, limit, true);
    } else {
        SampleOptions so;
        so.format = SampleFormat::Npy;
        so.complexPairs = true;
        s = read_samples(file, so, limit);
    }
    // Both accepted layouts arrive as rows of two values, complex numbers with the real part
    // first. Any other row length would be split into wrong pairs below, and a 1-D array has no
    // pairs at all.
    if (s.pulseLength != 2) {
        throw InputError(s.source + ": --iq reads an array of N rows of 2 (I, Q) or of N complex "
                         "numbers; this one is " +
                         (s.pulseLength == 0 ? std::string("1-D")
                                             : "N x " + std::to_string(s.pulseLength)));
    }
    const std::size_t n = s.values.size() / 2;
    if (n == 0) {
        throw InputError(s.source + ": no samples");
    }
    if (n > static_cast<std::size_t>(INT_MAX)) {
        throw InputError(s.source + ": more samples than a library call takes");
    }
    r.source = s.source + ", I/Q";
    r.samples = static_cast<long long>(n);
    r.I.resize(n);
    r.Q.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        r.I[i] = s.values[2 * i];
        r.Q[i] = s.values[2 * i + 1];
    }
}

// I/Q input: the columns of 16-bit I and Q, without demodulation.
int run_iq_input(DemodOptions &o)
{
    // Refuses the options that would otherwise be ignored without a word: there is no demodulation
    // here, so scheme, precision, period and index have nothing to act on.
    if (o.fullPrecision || o.pairGiven || o.indexGiven || o.pulses || o.files.size() != 1 ||
        !o.column.empty() || o.schemeGiven) {
        throw UsageError("--iq reads I and Q from --i-column and --q-column of one text file, or "
                         "from one array; --scheme, --full-precision, --cycles, --period, "
                         "--demod-index, --column, --pulses and several files do not go with it");
    }
    const std::string file = o.files[0];
    Result r;
    if (is_hdf5_path(file) || format_of(file, format_option(o)) == SampleFormat::Npy) {
        read_iq_array(o, file, r);
    } else {
        read_iq_columns(o, file, r);
    }
    // The window's defaults depend on the number of samples, so they are filled after reading and
    // before array_window. The scheme is renamed for summary, which picks its wording by this text
    // and, since it is no longer "windowed", leaves out the demodulation index.
    default_window(o, r.samples);
    o.scheme = "iq-input";
    array_window(o, r.samples, r);
    iq_means(o, r);
    return write_result(o, r);
}

// Checks the options that do not depend on the input.
void check_options(const DemodOptions &o)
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
        // Twice the cycles must stay below the period, that is, the IF below half the sampling
        // frequency; the product is taken in long long as both numbers can be near 2^31. The
        // common divisor must be 1: 1/4 passes, 2/8 is refused and so is 1/2, where 2 is not below
        // 2.
        if (!(2LL * o.cycles < o.period) || std::gcd(o.cycles, o.period) != 1) {
            throw InputError("--cycles " + std::to_string(o.cycles) + " --period " +
                             std::to_string(o.period) +
                             ": the IF must make cycles whole periods in period samples, with "
                             "0 < 2 cycles < period and no common divisor");
        }
    }
    if (o.recordLength > 0 && !o.pulses) {
        throw UsageError("--record-length and --record-skip go with --pulses");
    }
    if (o.pulses && o.averagesOnly) {
        throw UsageError("--pulses writes one row per pulse; --averages-only does not go with it");
    }
    // A pulse on the 16-bit windowed road goes into a single record. The iq scheme and full
    // precision work on arrays and have no such limit.
    if (o.recordLength > kRecordSamples && o.scheme == "windowed" && !o.fullPrecision) {
        throw InputError("--record-length " + std::to_string(o.recordLength) + ": more than the " +
                         std::to_string(kRecordSamples) + " samples a waveform record holds");
    }
}

// The samples of o.file, refused past what the road takes.
Samples read_capture(const DemodOptions &o, const SampleStream *stream = nullptr)
{
    if (is_hdf5_path(o.file)) {
        if (!o.column.empty() || o.dtype != "i2" || o.channels != 1) {
            throw InputError("--column, --dtype and --channels do not apply to an HDF5 dataset");
        }
        SampleLimit hl;
        const long long maxMemory = parse_bytes(o.maxMemory);
        const bool recordRoad = o.scheme == "windowed" && !o.fullPrecision && !o.pulses;
        // The bytes per sample are the 2 raw ones plus the outputs: two 16-bit values make 6, two
        // doubles make 18. With 4G that is 715827882 samples or, in full precision, 238609294.
        hl.maxSamples = std::min<long long>(INT_MAX, maxMemory / (o.fullPrecision ? 18 : 6));
        hl.refuse = [&](long long n, bool) {
            return o.file + ": " + count_of(n, "sample", "samples") + ", " +
                   std::to_string(o.fullPrecision ? 18 : 6) + " bytes a sample in memory: more "
                   "than --max-memory " + o.maxMemory + " allows";
        };
        Samples s = read_hdf5(o.file, hl);
        // Tested for 1-D data only: in a 2-D dataset each pulse becomes a record of its own, so
        // the total may exceed one record.
        if (recordRoad && s.pulseLength == 0 && static_cast<long long>(s.values.size()) > kRecordSamples) {
            throw InputError(o.file + ": " + count_of(static_cast<long long>(s.values.size()), "sample", "samples") +
                             ", more than the " + std::to_string(kRecordSamples) +
                             " a waveform record holds");
        }
        return s;
    }
    SampleOptions so;
    so.format = o.format == "binary" ? SampleFormat::Binary
                : o.format == "text" ? SampleFormat::Text
                : o.format == "npy"  ? SampleFormat::Npy
                                     : SampleFormat::Auto;
    so.column = o.column;
    so.dtype = o.dtype;
    so.channels = o.channels;
    so.channel = o.channel;
    // Resolves "auto" first, so that the two checks below judge the format really used and not the
    // option's text.
    const SampleFormat format = format_of(o.file, so.format);
    if (format != SampleFormat::Text && !o.column.empty()) {
        throw InputError("--column applies to text files, not to binary samples");
    }
    if (format != SampleFormat::Binary && (o.dtype != "i2" || o.channels != 1)) {
        throw InputError("--dtype and --channels apply to raw binary samples (a NumPy file "
                         "names its type; a text file has columns)");
    }
    const long long maxMemory = parse_bytes(o.maxMemory);
    // What a sample costs held in memory: its raw 2 bytes and the outputs of
    // the road (16-bit I/Q, or I/Q in double).
    const bool record = o.scheme == "windowed" && !o.fullPrecision && !o.pulses;
    const long long perSample = o.fullPrecision ? 18 : 6;
    SampleLimit limit;
    // The limit is enforced by the reader while it reads, so an oversized file is refused without
    // being held whole. Streaming keeps INT_MAX because later calls still take the total and the
    // window as ints.
    limit.maxSamples = record   ? kRecordSamples
                       : stream != nullptr ? INT_MAX  // streamed: constant memory
                                           : std::min<long long>(INT_MAX, maxMemory / perSample);
    const std::string shownName = o.file == "-" ? "standard input" : o.file;
    limit.refuse = [&](long long n, bool exact) {
        const std::string count = (exact ? "" : "at least ") + count_of(n, "sample", "samples");
        if (record) {
            return shownName + ": " + count + ", more than the " + std::to_string(kRecordSamples) +
                   " a waveform record holds; split the file (the iq scheme works on arrays of "
                   "any length, for IQ-sampled signals; --full-precision on captures of any "
                   "length)";
        }
        if (n > INT_MAX && static_cast<long long>(INT_MAX) * perSample <= maxMemory) {
            return shownName + ": " + count + ", more than a library call takes (" +
                   std::to_string(INT_MAX) + ")";
        }
        return shownName + ": " + count + ", " + std::to_string(perSample) +
               " bytes a sample in memory: more than --max-memory " + o.maxMemory + " (" +
               std::to_string(maxMemory) + " bytes) allows";
    };
    // In streaming the samples go to the callback and the returned object carries the source name
    // alone, with no values. The test for an empty input further down is not reached, so the
    // caller has to count the samples itself.
    if (stream != nullptr) {
        Samples s;
        s.source = stream_samples(o.file, so, limit, *stream);
        return s;
    }
    Samples s = read_samples(o.file, so, limit);
    if (s.values.empty()) {
        throw InputError(s.source + ": no samples");
    }
    return s;
}

// The road of the options on one array of samples; `o` gets the window the
// array has when none was given.
Result process(DemodOptions &o, const std::vector<std::int16_t> &raw, const std::string &source)
{
    Result r;
    r.source = source;
    r.samples = static_cast<long long>(raw.size());
    // Full precision uses the record when the IF and the length allow it, since that gives the
    // record's averages beside the precise ones. 65536 samples still qualify; one more goes to the
    // array road.
    const bool oneRecord = o.scheme == "windowed" && record_pair(o) && r.samples <= kRecordSamples;
    default_window(o, r.samples);
    if (o.scheme == "windowed" && o.fullPrecision) {
        if (oneRecord) {
            run_full_record(o, raw, r);
        } else {
            run_full_arrays(o, raw, r);
        }
    } else if (o.scheme == "windowed") {
        run_record(o, raw, r);
    } else {
        run_iq(o, raw, r);
    }
    return r;
}

// Whether the iq road streams this run: one capture of raw binary or text,
// its CSV to a regular file (written whole or not at all) or none.
bool streams(const DemodOptions &o)
{
    // Streaming writes rows before the end of the input has been seen, while the command promises
    // to write nothing when an input is rejected. It is therefore limited to outputs that can be
    // held back until commit.
    if (o.scheme != "iq" || o.pulses || o.files.size() != 1 || is_hdf5_path(o.files[0])) {
        return false;
    }
    const SampleFormat f = o.format == "binary" ? SampleFormat::Binary
                           : o.format == "text" ? SampleFormat::Text
                           : o.format == "npy"  ? SampleFormat::Npy
                                                : SampleFormat::Auto;
    if (format_of(o.files[0], f) == SampleFormat::Npy) {
        return false;
    }
    if (o.averagesOnly) {
        return true;
    }
    struct stat st;
    // A path that does not exist yet counts as a regular file, since it will be created as one.
    // Standard output, a pipe or a device cannot take back rows already written, so those runs
    // hold the capture in memory and go through run_iq.
    return o.output != "-" && (stat(o.output.c_str(), &st) != 0 || S_ISREG(st.st_mode));
}

// The exact sum of at most 32774 samples (it fits 32 bits: 32774 x 32768 <
// 2^31), in eight lanes that the compiler keeps in one vector register; an
// integer sum is the same in any order.
std::int32_t chunk_sum(const std::int16_t *v, long long n)
{
    // The caller passes at most 32774 values: a full chunk is 32768, and the last call can find up
    // to kChunk + 6 samples in the buffer. Enlarging the chunk in run_iq_streamed would have to
    // respect this bound, as the lanes are added into one 32-bit sum.
    std::int32_t lane[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    long long k = 0;
    for (; k + 8 <= n; k += 8) {
        for (int j = 0; j < 8; ++j) {
            lane[j] += v[k + j];
        }
    }
    std::int32_t s = 0;
    for (; k < n; ++k) {
        s += v[k];
    }
    for (const std::int32_t l : lane) {
        s += l;
    }
    return s;
}

// The iq road in constant memory: ORVIK_rfDemod_IQ on chunks that start at a
// multiple of 4 samples (the phase of an output is its index modulo 4) and
// overlap by the 3 samples an output's differences reach ahead, so that every
// output is the one a single call on the whole capture forms; the last call
// takes at least 4 samples and forms the copies of the end. The window means
// are MATHLIB_avg_short's: the exact sum of the window's outputs over its
// length, stored by the library's rule for a 16-bit result.
int run_iq_streamed(DemodOptions &o)
{
    // Must stay a multiple of 4, because every chunk after the first starts at a multiple of this
    // size and its outputs take their phase from the position within the chunk.
    constexpr std::size_t kChunk = 1 << 15;
    if (!o.startGiven) {
        o.avgStartTime_ns = o.sampleDelay_ns;
    }
    // The window's start, and its end before any cut, as for the longest array.
    DemodOptions probe = o;
    if (!o.lengthGiven) {
        // 1500 / f ns is 1.5 samples, which truncates to 1 with half a sample to spare for
        // rounding either way. It satisfies window_of, which refuses an empty window, while the
        // real length is still unknown.
        probe.avgTime_ns = 1500.0 / o.sampleFreq_MHz;  // one sample: the start is what is asked
    }
    const Window w0 = window_of(probe, INT_MAX);
    const long long start = w0.start;
    // Exclusive end of the outputs to sum. Without a given length everything from start onward is
    // summed, because the end of the capture is not known until it has been read.
    const long long uncutEnd = o.lengthGiven ? w0.start + w0.length : LLONG_MAX;

    std::unique_ptr<Output> csv;
    std::unique_ptr<SampleRows> rows;
    if (!o.averagesOnly) {
        // Opened before the first sample is read, as rows are written during the reading. An error
        // thrown later leaves this function before commit is reached.
        csv = std::make_unique<Output>(o.output, o.files);
        rows = std::make_unique<SampleRows>(csv->sink(), o);
    }
    std::vector<std::int16_t> buf, I, Q;
    // Seven more than a chunk: a full buffer gives up kChunk samples and keeps 7, so the final
    // call has at least the 4 samples it needs. With 32775 samples the first call forms outputs 0
    // to 32767 from 32771 samples, and the last forms 32768 to 32774 from the remaining 7.
    buf.reserve(kChunk + 7);
    long long first = 0;  // global index of buf[0], a multiple of 4
    long long n = 0;
    // Up to 2^31 outputs of size 2^15 add up to 2^46 at most, well within 64 bits, and small
    // enough to convert to double without loss for the mean.
    std::int64_t sumI = 0, sumQ = 0;
    std::int16_t lastI = 0, lastQ = 0;
    // Demodulates buf[0 .. count + ahead) and uses its first count outputs.
    const auto demodulate = [&](std::size_t count, std::size_t ahead) {
        // Outputs are formed for the ahead samples too, but dropped: within this call they are the
        // end of an array and get the copies that belong to a real end. The next chunk starts at
        // those samples and forms them properly.
        I.resize(count + ahead);
        Q.resize(count + ahead);
        if (ORVIK_rfDemod_IQ(buf.data(), static_cast<int>(count + ahead), I.data(), Q.data()) != 0) {
            throw LibraryError("ORVIK_rfDemod_IQ failed");
        }
        // The outputs of this chunk inside the window, summed exactly.
        const long long from = std::max(start, first) - first;
        // Both ends are relative to the chunk. With start 40000, a chunk from 32768 to 65535
        // contributes from 7232 up to 32768. For a chunk wholly before or after the window, to is
        // not above from and nothing is added.
        const long long to = std::min(uncutEnd, first + static_cast<long long>(count)) - first;
        if (to > from) {
            sumI += chunk_sum(I.data() + from, to - from);
            sumQ += chunk_sum(Q.data() + from, to - from);
        }
        // The last output is remembered because the window's cut, which depends on the total
        // length, may turn out to exclude it after it has been summed.
        lastI = I[count - 1];
        lastQ = Q[count - 1];
        if (rows) {
            rows->integers(first, I.data(), Q.data(), count);
        }
        // Moves the unused tail to the front, so buf[0] is again the sample with global index
        // first. Both lines belong together: the window sums and the row indices rely on first
        // matching the buffer.
        buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(count));
        first += static_cast<long long>(count);
    };
    // The samples to come, when the file's size tells.
    long long total = 0;
    struct stat st;
    if (o.files[0] != "-" && stat(o.files[0].c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        format_of(o.files[0], o.format == "binary" ? SampleFormat::Binary
                                  : o.format == "text" ? SampleFormat::Text
                                                       : SampleFormat::Auto) == SampleFormat::Binary) {
        // Used for the progress display alone; it stays 0 when the size cannot tell the count, as
        // for text or standard input. A file of 8000000 bytes of i2 in 2 channels gives 2000000
        // samples.
        total = static_cast<long long>(st.st_size) / (o.dtype.back() == '4' ? 4 : 2) / o.channels;
    }
    Progress progress("samples", total, !o.quiet);
    const SampleStream take = [&](const std::int16_t *v, std::size_t count) {
        n += static_cast<long long>(count);
        progress.update(n);
        while (count > 0) {
            // The reader may deliver blocks of any size. Taking no more than the free room means
            // the buffer reaches exactly kChunk + 7 before it is demodulated and does not outgrow
            // its reservation.
            const std::size_t part = std::min(count, kChunk + 7 - buf.size());
            buf.insert(buf.end(), v, v + part);
            v += part;
            count -= part;
            if (buf.size() == kChunk + 7) {
                demodulate(kChunk, 3);
            }
        }
    };
    DemodOptions reading = o;
    reading.file = o.files[0];
    Result r;
    r.source = read_capture(reading, &take).source;
    r.samples = n;
    if (n < 4) {
        throw InputError(r.source + ": " + count_of(n, "sample", "samples") +
                         "; IQ sampling needs at least 4");
    }
    if (!buf.empty()) {
        // With nothing ahead, all outputs are used, the copies at the end included, because this
        // is the true end of the capture. It has to run before the window is settled, since it
        // completes the sums and sets the last outputs.
        demodulate(buf.size(), 0);
    }
    default_window(o, n);
    // Formed again now that n is known; this is the window reported, and the sums taken during the
    // reading must agree with it.
    r.window = window_of(o, n);
    if (r.window.cut) {
        note("the window runs past the " + count_of(n, "sample", "samples") +
             " read and is cut to end one short of the last, at sample " +
             std::to_string(r.window.start + r.window.length - 1));
    }
    const long long summed = std::min(uncutEnd, n);
    const long long end = r.window.start + r.window.length;
    // The sums cover start up to summed. The final window must end there, or one sample earlier
    // when the end of the capture cut it; anything else means the sums belong to another window,
    // and a wrong mean would be reported.
    if (r.window.start != start || (end != summed && !(end == summed - 1 && summed == n))) {
        throw LibraryError("the window of the whole capture is not the one summed");
    }
    // With 1000 samples, start 140 and a requested length of 1000, the sums ran to the end, 1000,
    // while the cut window ends at 140 + 859 = 999. Output 999 was therefore counted too much and
    // is taken out again.
    if (end == summed - 1) {
        sumI -= lastI;
        sumQ -= lastQ;
    }
    const double L = static_cast<double>(r.window.length);
    const std::int16_t mI = krevlin::detail::to_short(static_cast<double>(sumI) / L);
    const std::int16_t mQ = krevlin::detail::to_short(static_cast<double>(sumQ) / L);
    RecordConversion convert(o);
    convert(&mI, &mQ, 1, &r.avgAmp, &r.avgPha);
    r.record = true;
    r.avgI = mI;
    r.avgQ = mQ;
    const Report rep = summary(o, r);
    const std::string text = o.json ? rep.render_json() : rep.render_text();
    if (csv) {
        // Committed after the window has been accepted and the report built, so an error up to
        // this point leaves the CSV uncommitted. The report can go to standard output without a
        // check, because streams refuses a CSV there.
        csv->commit();
    }
    standard_output().write(text);
    standard_output().flush();
    return kExitOk;
}

// One row of --pulses: the means and the stability over the window.
struct PulseRow {
    std::string file;
    long long pulse = 0;
    long long windowStart = 0, windowLength = 0;
    double figure[8] = {};  // I, Q, amp, pha_deg, ampStd_pct, ampP2p_pct, phaStd_deg, phaP2p_deg
};

// The order must match PulseRow::figure, which is filled by position in pulse_row. The names serve
// as CSV headings, JSON keys and group names of the statistics.
const char *const kPulseFigures[8] = {"I", "Q", "amp", "pha_deg",
                                      "ampStd_pct", "ampP2p_pct", "phaStd_deg", "phaP2p_deg"};

// Standard deviation (divided by n) and peak-to-peak of v.
void spread(const std::vector<double> &v, double &sd, double &p2p)
{
    // v must not be empty: the mean divides by its size and the extremes are read through
    // iterators. pulse_row returns before calling this when it has no values. For 1 and 3 the
    // deviation is 1 and the peak-to-peak 2.
    double sum = 0.0;
    for (const double x : v) {
        sum += x;
    }
    const double mean = sum / static_cast<double>(v.size());
    double sq = 0.0;
    for (const double x : v) {
        sq += (x - mean) * (x - mean);
    }
    sd = std::sqrt(sq / static_cast<double>(v.size()));
    const auto mm = std::minmax_element(v.begin(), v.end());
    p2p = *mm.second - *mm.first;
}

PulseRow pulse_row(const DemodOptions &o, const Result &r)
{
    PulseRow row;
    row.windowStart = r.window.start;
    row.windowLength = r.window.length;
    const bool full = r.full;
    row.figure[0] = full ? r.fullAvgI : r.avgI;
    row.figure[1] = full ? r.fullAvgQ : r.avgQ;
    row.figure[2] = full ? r.fullAvgAmp : r.avgAmp;
    row.figure[3] = full ? r.fullAvgPha : r.avgPha;
    // Per-sample amplitude and phase over the window (samples past those read
    // are left out).
    const long long end = std::min(r.window.start + r.window.length, r.samples);
    std::vector<double> amp, pha;
    // Takes the per-sample values from whichever vectors the road filled, in the same order of
    // preference as write_samples, so the spreads describe the outputs that road would have
    // written as rows.
    if (!r.fullI.empty()) {
        for (long long i = r.window.start; i < end; ++i) {
            amp.push_back(amplitude_of(r.fullI[static_cast<std::size_t>(i)], r.fullQ[static_cast<std::size_t>(i)], o));
            pha.push_back(phase_of(r.fullI[static_cast<std::size_t>(i)], r.fullQ[static_cast<std::size_t>(i)], o));
        }
    } else if (!r.amp.empty()) {
        amp.assign(r.amp.begin() + r.window.start, r.amp.begin() + end);
        pha.assign(r.pha.begin() + r.window.start, r.pha.begin() + end);
    } else {
        RecordConversion convert(o);
        for (long long at = r.window.start; at < end; at += kRecordSamples) {
            const long long count = std::min(kRecordSamples, end - at);
            // The vectors grow part by part, and resize keeps the values already converted. The
            // destination pointers are taken after the resize, because growing may move the
            // storage.
            amp.resize(static_cast<std::size_t>(at - r.window.start + count));
            pha.resize(amp.size());
            convert(r.I.data() + at, r.Q.data() + at, count, amp.data() + (at - r.window.start),
                    pha.data() + (at - r.window.start));
        }
    }
    if (amp.empty()) {
        // Without per-sample values the means are still reported, while the four spreads are NAN
        // and not 0, which would read as perfect stability. A NAN also carries into the mean and
        // rms of that figure over the rows.
        for (int k = 4; k < 8; ++k) {
            row.figure[k] = NAN;
        }
        return row;
    }
    // Each phase against the mean phase, wrapped into [-180, 180).
    for (double &p : pha) {
        // Near the end of the range the plain difference would be off by a turn: with a mean of
        // 179 and a sample at -179 it is -358, and floor(-178 / 360) = -1 turns it into 2. Without
        // this a steady phase near 180 degrees would show a peak-to-peak of almost 360.
        const double d = p - row.figure[3];
        p = d - 360.0 * std::floor((d + 180.0) / 360.0);
    }
    double sd, p2p;
    spread(amp, sd, p2p);
    // Relative to the amplitude of the mean vector in this row. When that is 0 the division gives
    // infinity or NAN, which passes into the row as it is.
    row.figure[4] = 100.0 * sd / row.figure[2];
    row.figure[5] = 100.0 * p2p / row.figure[2];
    spread(pha, sd, p2p);
    row.figure[6] = sd;
    row.figure[7] = p2p;
    return row;
}

void write_rows(Sink &out, const std::vector<PulseRow> &rows, bool json, bool withFile)
{
    // CSV gets one header line ahead of the rows; JSON repeats the names in each line and needs
    // none. The file column appears in both when there are several inputs, and the name is quoted
    // through csv_field as it may hold a comma.
    if (!json) {
        out.write(std::string(withFile ? "file," : "") + "pulse,windowStart,windowLength");
        for (const char *f : kPulseFigures) {
            out.write(std::string(",") + f);
        }
        out.write("\n");
    }
    for (const auto &row : rows) {
        if (json) {
            Report line;
            if (withFile) {
                line.text("file", row.file);
            }
            line.integer("pulse", row.pulse);
            line.integer("windowStart", row.windowStart);
            line.integer("windowLength", row.windowLength);
            for (int k = 0; k < 8; ++k) {
                line.number(kPulseFigures[k], row.figure[k]);
            }
            out.write(line.render_json_line());
            continue;
        }
        std::string line;
        if (withFile) {
            line += csv_field(row.file) + ",";
        }
        line += std::to_string(row.pulse) + "," + std::to_string(row.windowStart) + "," +
                std::to_string(row.windowLength);
        for (const double v : row.figure) {
            line += "," + format_double(v);
        }
        out.write(line + "\n");
    }
}

// Mean, rms, min and max of each figure over the rows.
Report row_statistics(const std::vector<PulseRow> &rows, bool pulses)
{
    Report rep;
    rep.integer(pulses ? "pulses" : "files", static_cast<long long>(rows.size()));
    for (int k = 0; k < 8; ++k) {
        // Starting from the infinities lets the first row set both extremes. The rms includes the
        // mean and is not a deviation from it: values 3 and 4 give mean 3.5 and rms sqrt(12.5) =
        // 3.536. rows must not be empty because of the divisions; run_demod returns before this
        // when it has none.
        double sum = 0.0, sq = 0.0, lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const auto &row : rows) {
            const double v = row.figure[k];
            sum += v;
            sq += v * v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const double n = static_cast<double>(rows.size());
        Report &g = rep.group(kPulseFigures[k]);
        g.number("mean", sum / n).number("rms", std::sqrt(sq / n)).number("min", lo).number("max", hi);
    }
    return rep;
}

int run_demod(DemodOptions &given)
{
    // Handled before check_options, whose rules concern demodulation, so the test of the frequency
    // is repeated here.
    if (given.iqInput) {
        if (!(given.sampleFreq_MHz > 0.0)) {
            throw InputError("--sample-freq must be above 0 MHz");
        }
        // The roads fill in the window and the scheme on the options they are given. They work on
        // copies so that given keeps what the user asked for.
        DemodOptions o = given;
        return run_iq_input(o);
    }
    check_options(given);
    if (streams(given)) {
        DemodOptions o = given;
        return run_iq_streamed(o);
    }
    bool rows = given.pulses || given.files.size() > 1;
    Samples first;
    if (!rows) {
        DemodOptions o = given;
        o.file = given.files[0];
        // A single file has to be read before it is known whether it holds one capture or several
        // pulses. The samples are kept in first so that the row loop below need not read them
        // again, which standard input would not allow.
        first = read_capture(o);
        // A 2-D array is pulses x samples: one row a pulse.
        rows = first.pulseLength > 0;
    }
    if (!rows) {
        DemodOptions o = given;
        o.file = given.files[0];
        const Samples &s = first;
        // process writes the default window into o, and write_result receives o by reference, so
        // the report shows the window that was used.
        return write_result(o, process(o, s.values, s.source));
    }
    // One row per file, or per pulse; a file refused is reported and skipped.
    std::vector<PulseRow> all;
    int status = kExitOk;
    for (const std::string &file : given.files) {
        const int st = run_guarded("demod", [&]() {
            DemodOptions base = given;
            base.file = file;
            // first holds data only for a single input read above, and it is then moved rather
            // than copied. Clearing it afterwards gives the moved-from vector a definite empty
            // state for this test.
            const Samples s = !first.values.empty() ? std::move(first) : read_capture(base);
            first.values.clear();
            const long long n = static_cast<long long>(s.values.size());
            // A 2-D array states its own pulse length, so a different --record-length would cut
            // across its rows.
            if (s.pulseLength > 0 && given.recordLength > 0 && given.recordLength != s.pulseLength) {
                throw InputError(s.source + ": a 2-D array of pulses of " +
                                 std::to_string(s.pulseLength) + " samples; --record-length " +
                                 std::to_string(given.recordLength) + " does not match it");
            }
            const long long length = s.pulseLength > 0   ? s.pulseLength
                                     : given.recordLength > 0 ? given.recordLength
                                                              : n;
            // With 10000 samples, length 4096 and skip 100 the stride is 4196: pulses start at 0
            // and 4196, and a third from 8392 would need 12488 samples. The skipped samples need
            // not be present after the last pulse.
            const long long stride = length + given.recordSkip;
            std::vector<PulseRow> mine;
            long long p = 0;
            Progress progress("pulses", n >= length ? (n - length) / stride + 1 : 0, !given.quiet);
            for (long long at = 0; at + length <= n; at += stride, ++p) {
                progress.update(p);
                // A fresh copy for each pulse, because process writes window times into it. The
                // pulse is copied out as its own array too, so its window and its demodulation
                // index count from its first sample.
                DemodOptions o = base;
                const std::vector<std::int16_t> pulse(s.values.begin() + at, s.values.begin() + at + length);
                const Result r = process(o, pulse, s.source);
                PulseRow row = pulse_row(o, r);
                row.file = file;
                row.pulse = p;
                mine.push_back(row);
            }
            // End of the last whole pulse, without its skip. In the example above it is 4196 +
            // 4096 = 8292, which leaves 1708 samples; 100 of them are the skip asked for, so the
            // note reports 1608.
            const long long used = p == 0 ? 0 : (p - 1) * stride + length;
            if (p == 0) {
                throw InputError(s.source + ": " + count_of(n, "sample", "samples") +
                                 ", fewer than one pulse of --record-length " +
                                 std::to_string(length));
            }
            if (n - used > given.recordSkip) {
                note(s.source + ": the last " + count_of(n - used - std::min(n - used, given.recordSkip), "sample", "samples") +
                     " make no whole pulse and are not used");
            }
            // Rows join the result after the whole file has gone through. A file that fails at a
            // later pulse leaves none of its rows behind.
            all.insert(all.end(), mine.begin(), mine.end());
            return kExitOk;
        });
        // The highest status over the files is kept, so a later success does not hide an earlier
        // failure.
        status = std::max(status, st);
    }
    // Nothing was accepted, so no output is opened, and row_statistics is not called with an empty
    // set.
    if (all.empty()) {
        return status;
    }
    Output out(given.output, given.files);
    // Decides whether the statistics count pulses or files. A single file without --pulses can
    // reach this point only as a 2-D array, so its rows are pulses.
    const bool pulses = given.pulses || given.files.size() == 1 || given.recordLength > 0;
    write_rows(out.sink(), all, given.json, given.files.size() > 1);
    out.commit();
    const Report stats = row_statistics(all, pulses);
    Sink &report = out.is_stdout() ? standard_error() : standard_output();
    report.write(given.json ? stats.render_json() : stats.render_text());
    report.flush();
    return status;
}

void add_demod(CLI::App &app, int &status)
{
    // The parser keeps references to these members and fills them after this function has
    // returned. The callback captures the shared pointer by value and so keeps the options alive;
    // status is captured by reference and must outlive the parse.
    auto o = std::make_shared<DemodOptions>();
    CLI::App *cmd = app.add_subcommand(
        "demod", "Demodulate raw digitiser samples from a file into I, Q, amplitude and phase");
    cmd->add_option("FILE", o->files, "Files of raw samples ('-': standard input)")->required();
    cmd->add_option("--format", o->format, "How FILE is read: auto (by extension), binary, text, npy")
        ->check(CLI::IsMember({"auto", "binary", "text", "npy"}))
        ->capture_default_str();
    cmd->add_option("--dtype", o->dtype,
                    "Raw binary samples: i2 (16-bit) or i4 (32-bit), little-endian, or >i2, >i4 "
                    "big-endian")
        ->check(CLI::IsMember({"i2", "i4", ">i2", ">i4", "<i2", "<i4"}))
        ->capture_default_str();
    cmd->add_option("--channels", o->channels, "Raw binary samples of this many interleaved channels")
        ->transform(whole_number(1, 65536))
        ->capture_default_str();
    cmd->add_option("--channel", o->channel, "The channel taken, 1 .. --channels")
        ->transform(whole_number(1, 65536))
        ->capture_default_str();
    cmd->add_option("--column", o->column,
                    "Column of samples in a CSV file: a header name or a number from 1");
    cmd->add_option("--scheme", o->scheme, "windowed (3/14, record) or iq (1/4, arrays)")
        ->check(CLI::IsMember({"windowed", "iq"}))
        ->capture_default_str();
    cmd->add_option("--sample-freq", o->sampleFreq_MHz, "Sampling frequency, MHz (sampleFreq_MHz)")
        ->required()
        ->transform(finite_number());
    cmd->add_option("--sample-delay", o->sampleDelay_ns, "Time of sample 0, ns (sampleDelay_ns)")
        ->transform(finite_number())
        ->capture_default_str();
    cmd->add_option("--window-start", o->avgStartTime_ns,
                    "Start of the averaging window, ns (avgStartTime_ns); default: sample 0")
        ->transform(finite_number());
    cmd->add_option("--window-length", o->avgTime_ns,
                    "Length of the averaging window, ns (avgTime_ns); default: to the last sample")
        ->transform(finite_number());
    cmd->add_option("--amp-scale", o->ampScale, "Amplitude scale per count (ampScale)")
        ->transform(finite_number())
        ->capture_default_str();
    // A label only: it changes headings and the report, while the scaling comes from --amp-scale.
    cmd->add_option("--amp-unit", o->ampUnit,
                    "Unit of the amplitude (amplitude x --amp-scale), named in the CSV header "
                    "and the report (default: counts x amp-scale)");
    cmd->add_option("--phase-offset", o->phaOffset_deg, "Phase offset, degrees (phaOffset_deg)")
        ->transform(finite_number())
        ->capture_default_str();
    // The range here is wide because the real upper limit is the period, which may come later on
    // the command line. The callback compares the two once both are parsed.
    cmd->add_option("--demod-index", o->demodCoefIdCur,
                    "Coefficient index of the first sample, 0..13 (demodCoefIdCur; windowed; "
                    "0 .. period-1 with --period)")
        ->transform(whole_number(0, 2147483646))
        ->capture_default_str();
    cmd->add_flag("--full-precision", o->fullPrecision,
                  "Windowed scheme in double precision: I/Q not truncated to 16 bits, window "
                  "means not truncated, and the sine fit over the window (KREV_)");
    cmd->add_option("--cycles", o->cycles,
                    "IF of the windowed scheme: cycles periods in --period samples (with "
                    "--full-precision)")
        ->transform(whole_number(1, 2147483647))
        ->capture_default_str();
    cmd->add_option("--period", o->period, "Samples in which the IF makes --cycles periods")
        ->transform(whole_number(1, 2147483647))
        ->capture_default_str();
    cmd->add_option("--max-memory", o->maxMemory,
                    "Most memory the samples and their outputs may take, bytes (K, M, G, T: "
                    "powers of 1024)")
        ->capture_default_str();
    CLI::Option *output =
        cmd->add_option("-o,--output", o->output, "CSV of the samples to this file ('-': standard output)")
            ->capture_default_str();
    cmd->add_flag("--averages-only", o->averagesOnly, "Write no CSV; only the window averages")
        ->excludes(output);
    cmd->add_flag("--json", o->json, "Window averages as JSON (the rows of --pulses as JSON Lines)");
    cmd->add_flag("--pulses", o->pulses,
                  "One row per pulse (CSV, or JSON Lines with --json) instead of the samples, "
                  "then the pulse-to-pulse statistics");
    cmd->add_flag("--iq", o->iqInput,
                  "FILE holds I and Q (16-bit): two text columns, an N x 2 array (.npy, HDF5) or "
                  "complex numbers; straight to amplitude, phase and window means");
    cmd->add_option("--i-column", o->iColumn, "With --iq: the column of I (name or number from 1)")
        ->capture_default_str();
    cmd->add_option("--q-column", o->qColumn, "With --iq: the column of Q")->capture_default_str();
    cmd->add_flag("-q,--quiet", o->quiet, "No progress bar (shown on standard error when it is a terminal)");
    cmd->add_option("--record-length", o->recordLength, "Samples of one pulse (with --pulses)")
        ->transform(whole_number(1, 2147483647));
    cmd->add_option("--record-skip", o->recordSkip,
                    "Samples after each pulse that are not used (with --pulses)")
        ->transform(whole_number(0, 2147483647));
    cmd->footer(help_footer(
        "FILE is raw binary (.bin, .raw, .i16, .dat, or --format binary; 16-bit\n"
        "little-endian, or --dtype i4, >i2, >i4; --channels C --channel c takes channel\n"
        "c of C interleaved), a NumPy array (.npy or --format npy: int16, int32 or\n"
        "float64 holding whole 16-bit values, C or Fortran order; a 2-D array is\n"
        "pulses x samples and gives one row a pulse as --pulses does), or\n"
        "a dataset of an HDF5 file (FILE.h5:/group/dataset: 1-D, or 2-D pulses x\n"
        "samples, integers or floats holding whole 16-bit values; when the tool is built\n"
        "with the HDF5 C library, Debian's libhdf5-dev), or\n"
        "(with --iq) I/Q: an N x 2 array of I and Q, a complex64 or complex128 .npy\n"
        "array, or an HDF5 dataset of complex numbers (h5py's compound {r, i}), or\n"
        "text: one sample per line, or a CSV or blank-separated table with\n"
        "the column chosen by --column; '-' reads standard input (text unless --format\n"
        "binary). Blank lines and lines starting with '#' are skipped; a first line\n"
        "with a field that is neither a number nor a mistyped one is the header.\n"
        "Schemes:\n"
        "  windowed  the record path of an IOC: ORVIK_RFWaveformDemod,\n"
        "            ORVIK_RFWaveformIQ2AP and ORVIK_RFWaveformAvg on one waveform\n"
        "            record; IF at 3/14 of the sampling frequency; at most 65536\n"
        "            samples (a longer file is refused before it is read whole).\n"
        "  iq        IQ sampling, ORVIK_rfDemod_IQ on arrays of any length (6 bytes a\n"
        "            sample in memory, within --max-memory); IF at 1/4 of the sampling\n"
        "            frequency; the window cut as the record cuts its own.\n"
        "--full-precision (windowed): the same demodulator with its I/Q kept in double\n"
        "(KREV_demodNearIQ) and the window means not truncated (KREV_RFWaveformAvgFull\n"
        "on one record: fullI, fullQ, fullAmp, fullPha_deg beside the record's avgData*;\n"
        "past 65536 samples, a compensated mean of the outputs in one library call);\n"
        "adds the least-squares sine fit over the window's samples (KREV_fitSine_short:\n"
        "fitI, fitQ, fitOffset, fitResidualRms, fitAmp, fitPha_deg). 18 bytes a sample\n"
        "in memory, within --max-memory. With --cycles M --period N the IF is M/N of\n"
        "the sampling frequency (gcd(M, N) = 1, 0 < 2M < N; 1/4, 2/7, 7/33, ...):\n"
        "arrays of any length, the window cut as the record cuts, --demod-index\n"
        "0 .. N-1.\n"
        "Writes index,time_ns,I,Q,amplitude,phase_deg per sample (time_ns =\n"
        "sampleDelay_ns + index x 1000 / sampleFreq_MHz; amplitude x ampScale, its\n"
        "unit in the header with --amp-unit; phase + phaOffset_deg in [-180, 180]), then the window averages (avgDataI, avgDataQ,\n"
        "avgDataAmp, avgDataPha_deg): to standard output, or to standard error when the\n"
        "CSV goes to standard output. Without --window-length the window runs to the\n"
        "last sample read; without --window-start it starts at sample 0. Nothing is\n"
        "written when an input is rejected.\n"
        "--pulses --record-length N [--record-skip K]: the capture is split into pulses\n"
        "of N samples, each followed by K samples not used; each pulse goes through the\n"
        "road with the window settings counted from its first sample, and gives one row:\n"
        "pulse, windowStart, windowLength, the means I, Q, amp, pha_deg (the record's,\n"
        "or the full-precision ones), and the stability over the window: the standard\n"
        "deviation (divided by n) and the peak-to-peak of the per-sample amplitude in per\n"
        "cent of amp (ampStd_pct, ampP2p_pct) and of the per-sample phase against\n"
        "pha_deg, wrapped into [-180, 180) (phaStd_deg, phaP2p_deg). Then the mean,\n"
        "rms, min and max of each figure over the pulses. Several FILEs give the rows\n"
        "of each in turn (a 'file' column first; one row per file without --pulses);\n"
        "a file refused is reported and skipped, and the exit status is 1.",
        {"krevlin demod examples/data/waveform.csv --column raw --sample-freq 100 \\\n"
         "--window-start 1400 --window-length 39200 --amp-scale 5e-5 -o iq.csv",
         "krevlin demod examples/data/waveform.csv --column raw --sample-freq 100 \\\n"
         "--window-start 1400 --full-precision --averages-only",
         "krevlin demod examples/data/waveform.bin examples/data/waveform.bin --pulses \\\n"
         "--record-length 4096 --sample-freq 125"}));
    // Runs after parsing, so checks that involve two options belong here, whatever order they were
    // typed in. They are thrown as CLI::ValidationError before run_guarded, which leaves their
    // handling to the parser, as for a bad single value.
    cmd->callback([o, cmd, &status]() {
        o->startGiven = cmd->count("--window-start") > 0;
        o->lengthGiven = cmd->count("--window-length") > 0;
        o->indexGiven = cmd->count("--demod-index") > 0;
        o->pairGiven = cmd->count("--cycles") > 0 || cmd->count("--period") > 0;
        o->schemeGiven = cmd->count("--scheme") > 0;
        if (o->files.size() > 1 && o->averagesOnly) {
            throw CLI::ValidationError("--averages-only", "takes one FILE; several give one row each");
        }
        if (o->channel > o->channels) {
            throw CLI::ValidationError("--channel", "must be within 1 .. --channels (" +
                                                        std::to_string(o->channels) + ")");
        }
        // Little-endian is what the plain names mean, so "<i4" becomes "i4" and later comparisons
        // have one spelling to deal with.
        if (!o->dtype.empty() && o->dtype[0] == '<') {
            o->dtype.erase(0, 1);
        }
        if (o->demodCoefIdCur >= o->period) {
            throw CLI::ValidationError("--demod-index", "must be below the period, 0.." +
                                                            std::to_string(o->period - 1));
        }
        status = run_guarded("demod", [&]() { return run_demod(*o); });
    });
}

// The constructor of this namespace-scope object runs during static initialisation and hands over
// add_demod, so no other code has to name the function, which is local to this unnamed namespace.
const Registration registration("demod", 20, add_demod);

} // namespace

} // namespace krevlin_tool
