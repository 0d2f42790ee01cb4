// SPDX-License-Identifier: BSD-3-Clause
/*
 * cavity.cpp - `krevlin cavity FILE`: the diagnostics of one cavity pulse from
 * the probe, forward and reflected signals as I/Q column pairs: the
 * half-bandwidth and detuning from the decay (KREV_cavity_decay_fit), the
 * forward/reflected calibration over the pulse (KREV_cavity_calib_fwd_refl),
 * the detuning at every sample of the pulse from the calibrated forward wave
 * (KREV_cavity_detuning) and the Lorentz-force detuning constant over it
 * (KREV_cavity_lfd_fit).
 */
#include "command.h"
#include "output.h"
#include "report.h"
#include "tool_io.h"

#include "KREV_cavity.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace krevlin_tool {

namespace {

/** krevlin cavity: the file's columns, the timing and the split of the record. */
struct CavityOptions {
    std::string file;
    // The order is fixed, not the names: run_cavity takes the values by position, so entries 0 to
    // 5 must stay probe I, Q, forward I, Q and reflected I, Q whatever names or numbers --columns
    // supplies.
    std::vector<std::string> columns{"probe_I", "probe_Q", "fwd_I", "fwd_Q", "refl_I", "refl_Q"};
    // Zero stands for "not given" in both. The command line accepts only values above zero for
    // either, so a typed value cannot be mistaken for the default.
    double dt = 0.0, sampleFreq = 0.0;
    // Index of the first decay sample, counted from 0, and so also the number of pulse samples
    // before it.
    long long decayStart = 0;
    double f0 = 0.0;
    int derivWindow = 5;
    double lfdMinAmp = 0.0;
    // Empty means that no CSV is written; the report itself goes to standard output either way.
    std::string output;
    bool json = false;
};

std::string status_text(const char *name, int st)
{
    return std::string(name) + " returned " + std::to_string(st);
}

// Splits the record at --decay-start and chains the library calls: the decay fit supplies the
// half-bandwidth and detuning, the calibration uses both, the detuning trace uses the
// half-bandwidth and the calibrated forward wave, and the Lorentz-force fit uses that trace. The
// calls therefore cannot be reordered. Every failure is thrown, except that of the last fit, which
// is reported as a note.
int run_cavity(const CavityOptions &o)
{
    // The parser refuses both options together but cannot tell that neither was given, so that
    // case is caught here, before the file is read.
    if (o.dt == 0.0 && o.sampleFreq == 0.0) {
        throw UsageError("--dt or --sample-freq is required");
    }
    if (o.output == "-") {
        throw UsageError("-o - would put the CSV into the report on standard output; name a file");
    }
    const Columns c = read_columns(o.file, o.columns);
    const std::size_t n = c.values[0].size();
    // A sampling frequency of 1e6 Hz gives 1e-6 s. The test below is for extreme frequencies: the
    // reciprocal of 1e-310, for example, overflows to infinity although the frequency itself
    // passed the option check.
    const double dt = o.dt > 0.0 ? o.dt : 1.0 / o.sampleFreq;
    if (!std::isfinite(dt) || !(dt > 0.0)) {
        throw InputError("--sample-freq " + format_double(o.sampleFreq) + " gives no finite sample interval");
    }
    // The library takes its sample counts as int. With this bound the narrowing casts that make
    // nDecay and nPulse cannot lose anything.
    if (n > 2147483647u) {
        throw InputError(o.file + ": too many samples for a count");
    }
    const long long N = static_cast<long long>(n);
    const long long start = o.decayStart;
    // With --decay-start 1200, a record of 1203 samples leaves 3 and is refused, while 1204
    // samples leave 4 and pass. A start beyond the end of the record is refused here too, before
    // it is used as a pointer offset.
    if (start >= N || N - start < 4) {
        throw InputError(o.file + ": " + count_of(N, "sample", "samples") + "; --decay-start " +
                         std::to_string(start) + " leaves fewer than the 4 the decay fit needs");
    }
    // With the default window of 5 the pulse needs at least 7 samples. The sum stays within int
    // because --deriv-window is capped at 2147483645. Passing this test also means that the pulse
    // vectors below are not empty.
    if (start < o.derivWindow + 2) {
        throw InputError(o.file + ": --decay-start " + std::to_string(start) +
                         " leaves fewer pulse samples than --deriv-window + 2 (" +
                         std::to_string(o.derivWindow + 2) + ")");
    }
    const auto &pI = c.values[0], &pQ = c.values[1], &fI = c.values[2], &fQ = c.values[3],
               &rI = c.values[4], &rQ = c.values[5];
    const int nDecay = static_cast<int>(N - start), nPulse = static_cast<int>(start);

    double halfBw = 0.0, det = 0.0, amp0 = 0.0, pha0 = 0.0, sdHalfBw = 0.0, sdDet = 0.0;
    // The probe pointers are advanced by start, so the fit sees the decay alone and its sample 0
    // is the record's sample start.
    int st = KREV_cavity_decay_fit(pI.data() + start, pQ.data() + start, nDecay, dt, &halfBw, &det, &amp0,
                                   &pha0, &sdHalfBw, &sdDet);
    if (st != 0) {
        throw LibraryError(status_text("KREV_cavity_decay_fit", st) + " on the " +
                           count_of(nDecay, "sample", "samples") + " from --decay-start: no fit of the decay");
    }
    // A zero status is not enough, since the half-bandwidth goes into the later calls and divides
    // in the loaded Q. The negated comparison also refuses NaN, which a plain "<= 0" would let
    // through.
    if (!(halfBw > 0.0)) {
        throw LibraryError("KREV_cavity_decay_fit found no decay (half-bandwidth " + format_double(halfBw) +
                           " Hz) in the samples from --decay-start");
    }
    // Four complex coefficients a, b, c and d, stored as real and imaginary parts in turn: a is
    // abcd[0] + j abcd[1], b is abcd[2] + j abcd[3], and so on.
    double abcd[8];
    // The arrays are passed from their beginning with nPulse as the count, which keeps the decay
    // samples out of the calibration.
    st = KREV_cavity_calib_fwd_refl(pI.data(), pQ.data(), fI.data(), fQ.data(), rI.data(), rQ.data(), nPulse,
                                    dt, o.derivWindow, halfBw, det, abcd);
    if (st != 0) {
        throw LibraryError(status_text("KREV_cavity_calib_fwd_refl", st) +
                           " on the pulse (samples before --decay-start): no forward/reflected calibration");
    }
    // The forward wave in the probe's units, V_f = a F + b R.
    std::vector<double> vfI(start), vfQ(start), amp(start), detuning(start);
    for (long long k = 0; k < start; ++k) {
        vfI[k] = abcd[0] * fI[k] - abcd[1] * fQ[k] + (abcd[2] * rI[k] - abcd[3] * rQ[k]);
        vfQ[k] = abcd[0] * fQ[k] + abcd[1] * fI[k] + (abcd[2] * rQ[k] + abcd[3] * rI[k]);
        amp[k] = std::hypot(pI[k], pQ[k]);
    }
    // Only the half-bandwidth is taken from the decay fit here; the detuning is this call's
    // result, one value for each pulse sample.
    st = KREV_cavity_detuning(pI.data(), pQ.data(), vfI.data(), vfQ.data(), nPulse, dt, o.derivWindow, halfBw,
                              nullptr, detuning.data());
    if (st != 0) {
        throw LibraryError(status_text("KREV_cavity_detuning", st) + " on the pulse");
    }
    // The fit of K skips the samples below --lfd-min-amp: there the detuning
    // of a noisy probe scatters as 1/|V| and would outweigh the rest.
    std::vector<double> lfdDetuning(detuning);
    for (long long k = 0; k < start; ++k) {
        if (amp[k] < o.lfdMinAmp) {
            // Samples are marked with NaN rather than removed, so that index k still means the
            // same sample in amp and lfdDetuning. With the default minimum of 0 nothing is marked,
            // as an amplitude is not below zero.
            lfdDetuning[k] = NAN;
        }
    }
    double kLfd = 0.0, det0 = 0.0;
    st = KREV_cavity_lfd_fit(amp.data(), lfdDetuning.data(), nPulse, &kLfd, &det0);
    // A failure of this fit does not end the command: the decay, the calibration and the detuning
    // trace are still valid results, so the report gives no constants and a note with the status
    // instead.
    const bool haveLfd = st == 0;

    const std::string source = o.file + ", columns '" + c.names[0] + "' .. '" + c.names[5] + "'";
    Report rep;
    rep.text("input", source).as(source + " (" + count_of(N, "sample", "samples") + ")");
    rep.integer("samples", N).json_only();
    rep.number("dt_s", dt, "s");
    rep.integer("decayStart", start);
    rep.integer("derivWindow", o.derivWindow);
    Report &decay = rep.group("decay", "decay (KREV_cavity_decay_fit)");
    decay.number("halfBandwidth_Hz", halfBw, "Hz").number("sdHalfBandwidth_Hz", sdHalfBw, "Hz");
    decay.number("detuning_Hz", det, "Hz").number("sdDetuning_Hz", sdDet, "Hz");
    decay.number("amp0", amp0).number("pha0_deg", pha0, "deg");
    // --f0 is optional and zero means not given. For 1.3e9 Hz and a half-bandwidth of 200 Hz the
    // loaded Q is 1.3e9 / 400 = 3.25e6.
    if (o.f0 > 0.0) {
        decay.number("loadedQ", o.f0 / (2.0 * halfBw));
    } else {
        decay.none("loadedQ");
    }
    Report &lfd = rep.group("lfd", "Lorentz-force detuning over the pulse (KREV_cavity_lfd_fit)");
    lfd.number("minAmp", o.lfdMinAmp);
    if (haveLfd) {
        lfd.number("kLfd", kLfd, "Hz/amp^2").number("detuning0_Hz", det0, "Hz");
    } else {
        lfd.none("kLfd").none("detuning0_Hz");
        lfd.text("note", "no fit: " + status_text("KREV_cavity_lfd_fit", st));
    }
    Report &cal = rep.group("calibration", "forward/reflected calibration (KREV_cavity_calib_fwd_refl)");
    cal.numbers("abcd", std::vector<double>(abcd, abcd + 8))
        .as("a " + format_double(abcd[0]) + " " + format_double(abcd[1]) + "j, b " + format_double(abcd[2]) +
            " " + format_double(abcd[3]) + "j, c " + format_double(abcd[4]) + " " + format_double(abcd[5]) +
            "j, d " + format_double(abcd[6]) + " " + format_double(abcd[7]) + "j");

    // The CSV is committed before the report is printed, so an error thrown while writing it
    // leaves standard output without a report that would suggest success.
    if (!o.output.empty()) {
        Output csv(o.output, {o.file});
        std::string text = "index,time_s,amplitude,detuning_Hz\n";
        for (long long k = 0; k < start; ++k) {
            // Time counts from the first sample of the record: at 1e-6 s per sample, row 250 has
            // time 0.00025 s. The detuning is the unmasked one and can be NaN near the ends of the
            // pulse, where the slope window does not fit.
            text += std::to_string(k) + "," + format_double(static_cast<double>(k) * dt) + "," +
                    format_double(amp[k]) + "," + format_double(detuning[k]) + "\n";
        }
        csv.sink().write(text);
        csv.commit();
    }
    Sink &out = standard_output();
    out.write(o.json ? rep.render_json() : rep.render_text());
    out.flush();
    return kExitOk;
}

void add_cavity(CLI::App &app, int &status)
{
    // The options are bound to this object by reference and read after this function has returned.
    // The callback's copy of the shared pointer is what keeps them alive until then.
    auto o = std::make_shared<CavityOptions>();
    CLI::App *cmd = app.add_subcommand("cavity", "Loaded Q, detuning, Lorentz-force detuning and the "
                                                 "forward/reflected calibration of a cavity pulse");
    cmd->add_option("FILE", o->file, "Text file of probe, forward and reflected I/Q columns ('-': standard input)")
        ->required();
    // Takes exactly six values, which may be joined by commas in one argument.
    cmd->add_option("--columns", o->columns,
                    "The six columns probe I,Q, forward I,Q, reflected I,Q (names or numbers from 1)")
        ->expected(6)
        ->delimiter(',')
        ->capture_default_str();
    CLI::Option *dt = cmd->add_option("--dt", o->dt, "Sample interval, s")->transform(number_from(0.0, true));
    CLI::Option *fs = cmd->add_option("--sample-freq", o->sampleFreq, "Sampling frequency, Hz")
                          ->transform(number_from(0.0, true));
    // Giving both options is a parse error; giving neither is left to run_cavity.
    dt->excludes(fs);
    fs->excludes(dt);
    cmd->add_option("--decay-start", o->decayStart,
                    "First sample of the decay (the drive off from there); the pulse is before it")
        ->required()
        ->transform(whole_number(0, 2147483647));
    cmd->add_option("--f0", o->f0, "Cavity frequency, Hz, for the loaded Q = f0 / (2 f_half)")
        ->transform(number_from(0.0, true));
    // CLI11 puts a transform ahead of the checks, so the range test has already accepted the text
    // as a whole number when the parity check calls std::stoll on it.
    cmd->add_option("--deriv-window", o->derivWindow, "Samples of the slope dV/dt (odd, >= 3)")
        ->transform(whole_number(3, 2147483645))
        ->check(CLI::Validator(
            [](std::string &t) -> std::string {
                return std::stoll(t) % 2 == 1 ? std::string() : "must be odd, not " + t;
            },
            "ODD"))
        ->capture_default_str();
    cmd->add_option("--lfd-min-amp", o->lfdMinAmp,
                    "Fit K on the pulse samples whose amplitude |V| is at least this (probe units)")
        ->transform(number_from(0.0, false))
        ->capture_default_str();
    cmd->add_option("-o,--output", o->output, "Write the in-pulse amplitude and detuning as CSV to this file");
    cmd->add_flag("--json", o->json, "Write the report as JSON");
    cmd->footer(help_footer(
        "FILE holds the probe V, the measured forward F and reflected R signals as I/Q\n"
        "column pairs (default names probe_I probe_Q fwd_I fwd_Q refl_I refl_Q), one\n"
        "sample a row, every --dt seconds (or at --sample-freq). The samples from\n"
        "--decay-start on are the decay: KREV_cavity_decay_fit gives the half-bandwidth\n"
        "f_half and the detuning with their standard deviations (and with --f0 the\n"
        "loaded Q = f0 / (2 f_half)). Over the pulse (the samples before it, drive on,\n"
        "no switching of the drive inside it) KREV_cavity_calib_fwd_refl calibrates F\n"
        "and R against the probe with that f_half and detuning (the detuning taken as\n"
        "constant), KREV_cavity_detuning gives the detuning at every sample from the\n"
        "calibrated forward wave a F + b R and the decay's f_half (NaN where the slope's\n"
        "--deriv-window does not fit), and KREV_cavity_lfd_fit the Lorentz-force\n"
        "constant K of detuning = detuning0 - K |V|^2 over its samples with |V| at\n"
        "least --lfd-min-amp (at low field the detuning of a noisy probe scatters as\n"
        "1/|V|). -o FILE writes the\n"
        "pulse's samples as index,time_s,amplitude,detuning_Hz; the report goes to\n"
        "standard output.",
        {"krevlin cavity examples/data/cavity.txt --dt 1e-6 --decay-start 1200 --f0 1.3e9 \\\n"
         "--lfd-min-amp 2"}));
    cmd->callback([o, &status]() { status = run_guarded("cavity", [&]() { return run_cavity(*o); }); });
}

// Constructed before main runs, which is how the subcommand enters the registry. Order 60 lists it
// after circle, which has 40.
const Registration registration("cavity", 60, add_cavity);

} // namespace

} // namespace krevlin_tool
