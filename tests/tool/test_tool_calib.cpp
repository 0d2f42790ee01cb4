// SPDX-License-Identifier: BSD-3-Clause
/*
 * krevlin calib --method full: the tool's correction against
 * KREV_calibIQMod_update called directly on the same file and settings (every
 * printed double reads back exactly, so the comparisons are exact), the one
 * round that removes the image at a loop phase where the specified step
 * diverges, and the refusals of the method's options.
 */
#include "KREV_calib.h"
#include "KREV_fitting.h"
#include "Orvik_calibIQMod.h"

#include "tool_harness.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
using CalibToolTest = krevtool::ToolTest;

constexpr double kPi = 3.141592653589793;

// A CSV with a header line, as columns of numbers.
std::vector<std::vector<double>> csv_columns(const std::string &file)
{
    // The file is read whole and parsed from memory. A field that is not a number becomes 0
    // through strtod and raises no error, so the tests' own size checks are what guard the input.
    std::istringstream in(slurp(file));
    std::string line;
    std::getline(in, line);
    // The column count comes from the header alone, commas plus one: three commas give four
    // columns. Every data row must hold that many fields, so that all columns end up equally long.
    std::vector<std::vector<double>> cols(1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')));
    while (std::getline(in, line)) {
        std::size_t start = 0;
        for (auto &c : cols) {
            // In the last field find returns npos, and substr cuts the resulting huge length at
            // the end of the line. start then wraps to 0, which does no harm because it is set
            // afresh for each row.
            const std::size_t comma = line.find(',', start);
            c.push_back(std::strtod(line.substr(start, comma - start).c_str(), nullptr));
            start = comma + 1;
        }
    }
    return cols;
}

// The correction in force before the update. corr runs row by row as a11, a12, a21, a22 and offset
// as I, Q, the order in which both record_of and the --corr and --offset lists take them.
struct Setting {
    double corr[4];
    double offset[2];
};

// Builds the library's input by column position: 0 and 1 are the points sent, 2 and 3 those
// measured. It needs at least four columns of equal length and no more rows than the record's
// arrays hold.
ORVIK_struc_calibIQMod record_of(const std::vector<std::vector<double>> &cols, const Setting &s)
{
    ORVIK_struc_calibIQMod rec;
    // Clears everything not set below, including phaImbalanceScale and offsetScale. A caller that
    // runs the specified method has to set those two itself.
    std::memset(&rec, 0, sizeof rec);
    rec.pno = static_cast<int>(cols[0].size());
    for (int i = 0; i < rec.pno; ++i) {
        rec.dataIn_I[i] = cols[0][i];
        rec.dataIn_Q[i] = cols[1][i];
        rec.dataOut_I[i] = cols[2][i];
        rec.dataOut_Q[i] = cols[3][i];
    }
    rec.corr_a11_old = s.corr[0];
    rec.corr_a12_old = s.corr[1];
    rec.corr_a21_old = s.corr[2];
    rec.corr_a22_old = s.corr[3];
    rec.offset_I_old = s.offset[0];
    rec.offset_Q_old = s.offset[1];
    return rec;
}

std::string list_of(const double *v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        char t[40];
        // Seventeen significant digits are enough for a double to read back bit for bit: 0.1 + 0.2
        // goes out as 0.30000000000000004. The longest such number takes 24 characters, so 40
        // leaves room for the comma and the terminator.
        std::snprintf(t, sizeof t, "%s%.17g", i ? "," : "", v[i]);
        s += t;
    }
    return s;
}

// Paired by index with outputs_of: entry k here names value k there. A result added to one must be
// added to the other at the same place.
const char *const kOutputs[] = {"int_ki", "int_kq", "int_offset_I", "int_offset_Q", "int_phaImbalance_deg",
                                "int_ampImbalance", "corr_a11", "corr_a12", "corr_a21", "corr_a22",
                                "offset_I", "offset_Q"};

std::vector<double> outputs_of(const ORVIK_struc_calibIQMod &r)
{
    return {r.int_ki, r.int_kq, r.int_offset_I, r.int_offset_Q, r.int_phaImbalance_deg, r.int_ampImbalance,
            r.corr_a11, r.corr_a12, r.corr_a21, r.corr_a22, r.offset_I, r.offset_Q};
}

TEST_F(CalibToolTest, FullMethodMatchesTheUpdateCalledDirectly)
{
    const std::string file = kData + "/calib.csv";
    const auto cols = csv_columns(file);
    // record_of indexes columns 0 to 3 unchecked, so a wrong shape has to end the test here.
    ASSERT_EQ(cols.size(), 4u);
    ASSERT_EQ(cols[0].size(), 16u);
    const Setting identity = {{1, 0, 0, 1}, {0, 0}};
    const Setting inForce = {{1, 0.1, -0.05, 0.98}, {0.002, -0.001}};
    const struct {
        const char *name;
        Setting setting;
        double step;        // the fraction passed
        // When false the option is left off and step still goes to the direct call, which pins the
        // tool's default fraction to 1.0.
        bool stepGiven;     // --step-fraction on the command line
    } cases[] = {
        {"defaults", identity, 1.0, false},
        {"full step given", inForce, 1.0, true},
        {"half step", inForce, 0.5, true},
        {"small step", identity, 1e-3, true},
        {"odd fraction", inForce, 0.1 + 0.2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ORVIK_struc_calibIQMod rec = record_of(cols, c.setting);
        // The update writes its results into the same record that held the input, so outputs_of
        // must be read after this call.
        ASSERT_EQ(KREV_calibIQMod_update(&rec, c.step), 0);
        const std::vector<double> expect = outputs_of(rec);
        std::vector<std::string> args = {"calib", file, "--method", "full", "--corr", list_of(c.setting.corr, 4),
                                         "--offset", list_of(c.setting.offset, 2)};
        if (c.stepGiven) {
            args.push_back("--step-fraction");
            args.push_back(list_of(&c.step, 1));
        }
        // Kept as the last argument, because the text run further down reuses the list after
        // dropping just its final entry.
        args.push_back("--json");
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        for (std::size_t k = 0; k < expect.size(); ++k) {
            EXPECT_EQ(json_number(r.out, kOutputs[k]), expect[k]) << kOutputs[k];
        }
        EXPECT_EQ(json_number(r.out, "stepFraction"), c.step);
        EXPECT_NE(r.out.find("\"method\": \"full\""), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"converges_well\": true"), std::string::npos) << r.out;
        // The scales are not used by the update and not reported with it.
        EXPECT_EQ(r.out.find("Scale"), std::string::npos) << r.out;

        // Removes --json. The same calculation is now printed as text and has to give the same
        // doubles.
        args.pop_back();
        const Outcome t = run(args);
        ASSERT_EQ(t.status, 0) << t.err;
        for (std::size_t k = 0; k < expect.size(); ++k) {
            EXPECT_EQ(text_number(t.out, kOutputs[k]), expect[k]) << kOutputs[k];
        }
        EXPECT_EQ(text_number(t.out, "stepFraction"), c.step);
    }
}

TEST_F(CalibToolTest, SpecifiedIsTheDefaultMethod)
{
    const std::string file = kData + "/calib.csv";
    ORVIK_struc_calibIQMod rec = record_of(csv_columns(file), {{1, 0, 0, 1}, {0, 0}});
    // No scale is passed to the tool below, so these two values have to equal its defaults for the
    // results to agree.
    rec.phaImbalanceScale = 1.0;
    rec.offsetScale = -1.0;
    ASSERT_EQ(ORVIK_appl_calibIQMod(&rec), 0);
    const std::vector<double> expect = outputs_of(rec);
    // One expectation serves both command lines: leaving --method out must be the same as naming
    // specified.
    for (const auto &args : {std::vector<std::string>{"calib", file, "--json"},
                             std::vector<std::string>{"calib", file, "--method", "specified", "--json"}}) {
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (std::size_t k = 0; k < expect.size(); ++k) {
            EXPECT_EQ(json_number(r.out, kOutputs[k]), expect[k]) << kOutputs[k];
        }
        EXPECT_NE(r.out.find("\"method\": \"specified\""), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("stepFraction"), std::string::npos) << r.out;
    }
}

// A modulator turning the points by 60 degrees (where the specified step
// diverges) with an imbalance and an offset: the specified step warns and
// suggests --method full; the full step does not warn, and the drive it
// computes, put through the same modulator, is a pure gain without image.
TEST_F(CalibToolTest, FullMethodRemovesTheImageWhereTheSpecifiedStepWarns)
{
    const double a = 60 * kPi / 180, g = 1.04, phi = 2.5 * kPi / 180;
    // measured = D K sent + (k, l): K the turn, D an amplitude and phase imbalance.
    const auto modulator = [&](double i, double q, double &mi, double &mq) {
        const double ki = i * std::cos(a) - q * std::sin(a), kq = i * std::sin(a) + q * std::cos(a);
        mi = g * (ki * std::cos(phi) - kq * std::sin(phi)) + 0.01;
        mq = (kq * std::cos(phi) - ki * std::sin(phi)) / g - 0.02;
    };
    std::string csv = "sent_I,sent_Q,measured_I,measured_Q\n";
    for (int k = 0; k < 12; ++k) {
        // Twelve points 30 degrees apart on a circle of radius 0.5. Their mean is zero, so the
        // mean of the measured points is the modulator's offset alone.
        const double i = 0.5 * std::cos(2 * kPi * k / 12), q = 0.5 * std::sin(2 * kPi * k / 12);
        double mi, mq;
        modulator(i, q, mi, mq);
        char line[160];
        std::snprintf(line, sizeof line, "%.17g,%.17g,%.17g,%.17g\n", i, q, mi, mq);
        csv += line;
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(path("turned.csv")) << csv;

    const Outcome s = run({"calib", path("turned.csv"), "--json"});
    // The warning goes to stderr only; the run still succeeds with status 0.
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.err.find("use --method full\n"), std::string::npos) << s.err;
    const Outcome f = run({"calib", path("turned.csv"), "--method", "full", "--json"});
    ASSERT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.err, "");

    // The chain after one round: drive = C s + o through the modulator.
    const double c11 = json_number(f.out, "corr_a11"), c12 = json_number(f.out, "corr_a12");
    const double c21 = json_number(f.out, "corr_a21"), c22 = json_number(f.out, "corr_a22");
    const double oI = json_number(f.out, "offset_I"), oQ = json_number(f.out, "offset_Q");
    std::vector<double> sI, sQ, mI, mQ;
    for (int k = 0; k < 12; ++k) {
        const double i = 0.5 * std::cos(2 * kPi * k / 12), q = 0.5 * std::sin(2 * kPi * k / 12);
        double mi, mq;
        // The computed matrix and offset are applied to the point first and the modulator second,
        // as a real drive would pass. The original i and q stay the reference for the quality
        // figures.
        modulator(c11 * i + c12 * q + oI, c21 * i + c22 * q + oQ, mi, mq);
        sI.push_back(i);
        sQ.push_back(q);
        mI.push_back(mi);
        mQ.push_back(mq);
    }
    double evm, irr, lo;
    ASSERT_EQ(KREV_calibIQMod_quality(sI.data(), sQ.data(), mI.data(), mQ.data(), 12, &evm, &irr, &lo), 0);
    // Exact cancellation leaves only rounding errors, so the image and offset figures are held to
    // wide limits instead of fixed values. evm is filled in by the call but not checked.
    EXPECT_GT(irr, 250.0);
    EXPECT_LT(lo, -250.0);
}

TEST_F(CalibToolTest, MethodOptionsRefused)
{
    const std::string file = kData + "/calib.csv";
    // The fraction must lie above 0 and not exceed 1. 1.0000000000000002 is the next double after
    // 1, so the upper limit is tested without any tolerance. With the specified method even a
    // fraction of 1 is refused, given or default, and the full method refuses the scales.
    const struct {
        std::vector<std::string> extra;
        std::string fragment;
    } cases[] = {
        {{"--method", "newton"}, "--method"},
        {{"--method", "full", "--step-fraction", "0"}, "--step-fraction"},
        {{"--method", "full", "--step-fraction", "-0.5"}, "--step-fraction"},
        {{"--method", "full", "--step-fraction", "1.0000000000000002"}, "--step-fraction"},
        {{"--method", "full", "--step-fraction", "nan"}, "--step-fraction"},
        {{"--method", "full", "--step-fraction", "half"}, "--step-fraction"},
        {{"--step-fraction", "0.5"}, "--step-fraction"},
        {{"--method", "specified", "--step-fraction", "1"}, "--step-fraction"},
        {{"--method", "full", "--pha-scale", "1"}, "--pha-scale"},
        {{"--method", "full", "--offset-scale", "-1"}, "--offset-scale"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extra[c.extra.size() - 1]);
        // An output file is requested in each case so that the end of the loop can check that a
        // refused command creates none.
        std::vector<std::string> args = {"calib", file, "-o", path("out.txt")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::ifstream(path("out.txt")).good());
    }
}

} // namespace
