// SPDX-License-Identifier: BSD-3-Clause
/*
 * krevlin cavity on the sample pulse of examples/data (cavity.txt, made by
 * make_cavity.py): every number of the report and every row of the in-pulse
 * CSV against the cavity functions called directly on the same samples (the
 * printed doubles read back exactly, so the comparisons are exact), and the
 * refusals of the command line and of the record's split.
 */
#include "KREV_cavity.h"

#include "tool_harness.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using krevtool::json_number;
using krevtool::kData;
using krevtool::kTool;
using krevtool::Outcome;
using krevtool::slurp;
using krevtool::text_number;
using CavityToolTest = krevtool::ToolTest;

// The numbers of the JSON list after "key": [.
std::vector<double> json_list(const std::string &json, const std::string &key)
{
    // The quotes make the key match as a whole name, and the colon, space and bracket must match
    // the tool's JSON layout exactly.
    const std::string k = "\"" + key + "\": [";
    const std::size_t at = json.find(k);
    std::vector<double> v;
    // ADD_FAILURE records the error without leaving the function, which it could not do here with
    // ASSERT because a value is returned. The empty list then fails the caller's comparison as
    // well.
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << key << " in\n" << json;
        return v;
    }
    const char *p = json.c_str() + at + k.size();
    while (*p != ']' && *p != '\0') {
        char *end = nullptr;
        v.push_back(std::strtod(p, &end));
        p = end;
        // Separators are skipped here so that the outer loop sees the closing bracket right after
        // the last number; strtod itself would pass over spaces but not commas.
        while (*p == ',' || *p == ' ' || *p == '\n') {
            ++p;
        }
    }
    return v;
}

// The six columns of the sample file (a comment line, a header, then rows).
std::vector<std::vector<double>> cavity_columns()
{
    std::istringstream in(slurp(kData + "/cavity.txt"));
    std::string line;
    std::vector<std::vector<double>> cols(6);
    while (std::getline(in, line)) {
        // The header is recognised by its first letter, p. Data rows begin with a number and so
        // are never dropped by this test.
        if (line.empty() || line[0] == '#' || line[0] == 'p') {
            continue;
        }
        std::istringstream words(line);
        for (auto &c : cols) {
            std::string w;
            words >> w;
            c.push_back(std::strtod(w.c_str(), nullptr));
        }
    }
    return cols;
}

// What the tool computes, from the library called here.
struct Expected {
    // abcd holds four complex factors as real and imaginary pairs, a in entries 0 and 1, b in 2
    // and 3. det comes from the decay fit, while det0 comes with kLfd from the fit over the pulse.
    double halfBw, det, amp0, pha0, sdHalfBw, sdDet, abcd[8], kLfd, det0;
    std::vector<double> amp, detuning;
};

// Repeats the tool's chain of library calls, each step feeding the next, so their order is fixed.
// start splits the record: samples before it are the pulse, those from it on are the decay. EXPECT
// is used because ASSERT cannot return from a function with a result.
Expected expected(const std::vector<std::vector<double>> &c, int start, double dt, int window, double minAmp)
{
    Expected e{};
    const int n = static_cast<int>(c[0].size());
    // Fits the tail only: with 2000 samples and a start of 1200 it gets 800.
    EXPECT_EQ(KREV_cavity_decay_fit(c[0].data() + start, c[1].data() + start, n - start, dt, &e.halfBw, &e.det,
                                    &e.amp0, &e.pha0, &e.sdHalfBw, &e.sdDet), 0);
    // Takes the half-bandwidth and detuning just fitted, so it cannot run before the decay fit.
    EXPECT_EQ(KREV_cavity_calib_fwd_refl(c[0].data(), c[1].data(), c[2].data(), c[3].data(), c[4].data(),
                                         c[5].data(), start, dt, window, e.halfBw, e.det, e.abcd), 0);
    std::vector<double> vfI(start), vfQ(start);
    e.amp.resize(start);
    e.detuning.resize(start);
    const double *a = e.abcd;
    for (int k = 0; k < start; ++k) {
        // V_f = a F + b R, complex products written out.
        vfI[k] = a[0] * c[2][k] - a[1] * c[3][k] + (a[2] * c[4][k] - a[3] * c[5][k]);
        vfQ[k] = a[0] * c[3][k] + a[1] * c[2][k] + (a[2] * c[5][k] + a[3] * c[4][k]);
        e.amp[k] = std::hypot(c[0][k], c[1][k]);
    }
    // Works on the first start samples with the calibrated forward signal, not the raw one.
    // Samples without a full slope window come back as NaN.
    EXPECT_EQ(KREV_cavity_detuning(c[0].data(), c[1].data(), vfI.data(), vfQ.data(), start, dt, window, e.halfBw,
                                   nullptr, e.detuning.data()), 0);
    // The amplitude limit is applied to a copy, because the CSV lists the detuning of every pulse
    // sample, including those the fit leaves out.
    std::vector<double> fitted(e.detuning);
    for (int k = 0; k < start; ++k) {
        // NaN takes a sample out of the fit. An amplitude equal to the limit stays in, and a limit
        // of 0 removes nothing since hypot is never negative.
        fitted[k] = e.amp[k] < minAmp ? NAN : fitted[k];
    }
    EXPECT_EQ(KREV_cavity_lfd_fit(e.amp.data(), fitted.data(), start, &e.kLfd, &e.det0), 0);
    return e;
}

// Exact equality, NaN equal to NaN.
bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

TEST_F(CavityToolTest, ReportAndDetuningMatchTheLibrary)
{
    const auto cols = cavity_columns();
    ASSERT_EQ(cols[0].size(), 2000u);
    const struct {
        std::vector<std::string> timing;
        double dt;
        int start, window;
        double minAmp;
    } cases[] = {
        {{"--dt", "1e-6"}, 1e-6, 1200, 5, 0.0},
        {{"--sample-freq", "1e6", "--deriv-window", "11", "--lfd-min-amp", "2"}, 1.0 / 1e6, 1200, 11, 2.0},
        {{"--dt", "1e-6", "--deriv-window", "3", "--lfd-min-amp", "7.25"}, 1e-6, 1250, 3, 7.25},  // the decay fitted from a later start
    };
    for (const auto &c : cases) {
        // One number identifies the case in a failure message: start 1200 with window 5 shows as
        // 6200, start 1250 with window 3 as 4250.
        SCOPED_TRACE(c.start + 1000 * c.window);
        const Expected e = expected(cols, c.start, c.dt, c.window, c.minAmp);
        // The order matters: entries 4 to 8, from --f0 to --json, are later erased by position for
        // the text run. The timing options are appended after them and so survive.
        std::vector<std::string> args = {"cavity", kData + "/cavity.txt", "--decay-start", std::to_string(c.start),
                                         "--f0", "1.3e9", "-o", path("det.csv"), "--json"};
        args.insert(args.end(), c.timing.begin(), c.timing.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(json_number(r.out, "dt_s"), c.dt);
        EXPECT_EQ(json_number(r.out, "derivWindow"), c.window);
        EXPECT_EQ(json_number(r.out, "halfBandwidth_Hz"), e.halfBw);
        EXPECT_EQ(json_number(r.out, "sdHalfBandwidth_Hz"), e.sdHalfBw);
        EXPECT_EQ(json_number(r.out, "detuning_Hz"), e.det);
        EXPECT_EQ(json_number(r.out, "sdDetuning_Hz"), e.sdDet);
        EXPECT_EQ(json_number(r.out, "amp0"), e.amp0);
        EXPECT_EQ(json_number(r.out, "pha0_deg"), e.pha0);
        // The loaded Q is f0 over the full bandwidth, twice the half-bandwidth: for about 130 Hz,
        // 1.3e9 / 260 gives 5e6.
        EXPECT_EQ(json_number(r.out, "loadedQ"), 1.3e9 / (2.0 * e.halfBw));
        EXPECT_EQ(json_number(r.out, "kLfd"), e.kLfd);
        EXPECT_EQ(json_number(r.out, "minAmp"), c.minAmp);
        EXPECT_EQ(json_number(r.out, "detuning0_Hz"), e.det0);
        EXPECT_EQ(json_list(r.out, "abcd"), std::vector<double>(e.abcd, e.abcd + 8));

        std::istringstream csv(slurp(path("det.csv")));
        std::string line;
        std::getline(csv, line);
        EXPECT_EQ(line, "index,time_s,amplitude,detuning_Hz");
        int rows = 0, bad = 0, nans = 0;
        // Stops after five bad rows to keep the log short; the row count below then normally fails
        // too.
        while (std::getline(csv, line) && bad < 5) {
            long index = -1;
            double t = 0, amp = 0, det = 0;
            char *p = nullptr;
            index = std::strtol(line.c_str(), &p, 10);
            // Each call leaves p on the comma after its number, and p + 1 steps over it. strtod
            // also reads nan, which same() then accepts against a NaN from the library.
            t = std::strtod(p + 1, &p);
            amp = std::strtod(p + 1, &p);
            det = std::strtod(p + 1, &p);
            const bool ok = index == rows && t == rows * c.dt && amp == e.amp[rows] && same(det, e.detuning[rows]);
            if (!ok) {
                ++bad;
                ADD_FAILURE() << "row " << rows << ": " << line;
            }
            nans += std::isnan(det) ? 1 : 0;
            ++rows;
        }
        EXPECT_EQ(rows, c.start);
        // A window of 5 fits at 1200 - 5 + 1 = 1196 places in the pulse, which leaves 4 samples
        // without a slope.
        EXPECT_EQ(nans, c.window - 1);  // the samples whose slope window does not fit

        // The text report carries the same numbers; no loaded Q without --f0.
        args.erase(args.begin() + 4, args.begin() + 9);
        const Outcome t = run(args);
        ASSERT_EQ(t.status, 0) << t.err;
        EXPECT_EQ(text_number(t.out, "halfBandwidth_Hz"), e.halfBw);
        EXPECT_EQ(text_number(t.out, "kLfd"), e.kLfd);
        EXPECT_EQ(t.out.find("loadedQ"), std::string::npos) << t.out;
    }
    // The sample pulse: the decay recovers the half-bandwidth it was made with.
    const Expected e = expected(cols, 1200, 1e-6, 5, 0.0);
    // The tolerance is five of the fit's own standard deviations, so it follows the noise of the
    // sample instead of being a fixed number of hertz.
    EXPECT_NEAR(e.halfBw, 130.0, 5 * e.sdHalfBw);
}

TEST_F(CavityToolTest, Refusals)
{
    const std::string file = kData + "/cavity.txt";
    // Status 2 is for a command line that is wrong in itself, 1 for one the record cannot satisfy.
    // A start of 1997 leaves 2000 - 1997 = 3 decay samples, below 4, and a start of 6 is below the
    // 5 + 2 = 7 the default window needs.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string fragment;
    } cases[] = {
        {{"--decay-start", "1200"}, 2, "--dt or --sample-freq is required"},
        {{"--decay-start", "1200", "--dt", "1e-6", "--sample-freq", "1e6"}, 2, "excludes"},
        {{"--dt", "1e-6"}, 2, "--decay-start"},
        {{"--decay-start", "1200", "--dt", "0"}, 2, "--dt"},
        {{"--decay-start", "1200", "--dt", "1e-6", "--deriv-window", "4"}, 2, "--deriv-window"},
        {{"--decay-start", "1200", "--dt", "1e-6", "--deriv-window", "1"}, 2, "--deriv-window"},
        {{"--decay-start", "1200", "--dt", "1e-6", "--f0", "-1"}, 2, "--f0"},
        {{"--decay-start", "-1", "--dt", "1e-6"}, 2, "--decay-start"},
        {{"--decay-start", "1200", "--dt", "1e-6", "--lfd-min-amp", "-0.5"}, 2, "--lfd-min-amp"},
        {{"--decay-start", "1200", "--dt", "1e-6", "-o", "-"}, 2, "-o -"},
        {{"--decay-start", "1997", "--dt", "1e-6"}, 1, "fewer than the 4 the decay fit needs"},
        {{"--decay-start", "6", "--dt", "1e-6"}, 1, "fewer pulse samples than --deriv-window + 2 (7)"},
        {{"--decay-start", "1200", "--dt", "1e-6", "--columns", "probe_I,probe_Q,fwd_I,fwd_Q,refl_I,x"}, 1,
         "no column 'x'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fragment);
        std::vector<std::string> args = {"cavity", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The case ending in a dash brings its own -o, and a second one would hide what it tests.
        if (c.args.back() != "-") {
            args.push_back("-o");
            args.push_back(path("det.csv"));
        }
        const Outcome r = run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        // A refused run must leave no partial report and, as checked next, no CSV.
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::ifstream(path("det.csv")).good());
    }
}

} // namespace

namespace {

// Above every amplitude of the pulse no sample is left for K: the report says
// so (null in the JSON) and the rest of it stands.
TEST_F(CavityToolTest, NoSampleForTheLorentzForceFit)
{
    // An empty fit is not an error for the tool: the status stays 0, and the library's return code
    // 3 appears only in the note.
    const Outcome r = run({"cavity", kData + "/cavity.txt", "--dt", "1e-6", "--decay-start", "1200",
                           "--lfd-min-amp", "100", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"kLfd\": null"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"detuning0_Hz\": null"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"note\": \"no fit: KREV_cavity_lfd_fit returned 3\""), std::string::npos) << r.out;
    const auto cols = cavity_columns();
    // The limit here is 0, not 100, because expected() requires the Lorentz force fit to succeed.
    // The half-bandwidth comes from the decay and does not depend on the limit.
    const Expected e = expected(cols, 1200, 1e-6, 5, 0.0);
    EXPECT_EQ(json_number(r.out, "halfBandwidth_Hz"), e.halfBw);
}

} // namespace
