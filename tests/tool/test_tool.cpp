// SPDX-License-Identifier: BSD-3-Clause
/*
 * The krevlin file subcommands run on the sample files of examples/data and
 * on generated files, their output set against the library called directly
 * on the same data (every printed double reads back exactly, so the
 * comparisons are exact), and on bad input: the message, the exit status,
 * and nothing written.
 */
#include "KREV_checks.h"
#include "KREV_fitting.h"
#include "KREV_signalProcess.h"
#include "MathLib_dataProcess_statistics.h"
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "Orvik_signalProcess.h"

#include "tool_harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using krevtool::kData;
using krevtool::kTool;
using krevtool::Outcome;
using krevtool::shell_quote;
using krevtool::slurp;
// The literal reads as the double nearest to pi, the same value as M_PI. The phases computed here
// with it are compared for equality with what the tool prints, so a literal with fewer digits
// could make those comparisons fail in the last bits.
constexpr double kPi = 3.141592653589793;

/* ----------------------------------------------------------------- helpers */

void spit(const std::string &path, const std::string &content)
{
    // Binary mode keeps the bytes as given, and a std::string is written by its length, so zero
    // bytes inside the content reach the file too. A file that exists is truncated in place, which
    // keeps its inode and its mode; the output tests set up their "old" files this way.
    std::ofstream f(path, std::ios::binary);
    f << content;
}

// Declared ahead because refused() below calls it while the definition stands after BadCase. The
// lookup at instantiation would search only namespace std for std::string arguments, so without
// this line the template would not find the function.
std::string expand(const std::string &s, const std::string &file);

// A scratch folder per test, removed afterwards (tool_harness.h), and the
// refusal tables run in it.
class ToolTest : public krevtool::ToolTest {
protected:
    // Names in the scratch folder (the captured streams aside).
    std::vector<std::string> files() const
    {
        // Names that begin with a dot are listed like the others, so a temporary file such as
        // .krevlin-... that a run leaves behind shows up in the comparisons. Only the two
        // directory entries "." and ".." are dropped.
        std::vector<std::string> names;
        DIR *d = opendir(dir_.c_str());
        while (dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") {
                names.push_back(n);
            }
        }
        closedir(d);
        // readdir gives the entries in no defined order; sorted, the list can be compared with a
        // literal one, which the tests therefore write in sorted order.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Each case's file written to "in" (none when its content is null), the
    // tool run on it ("@" in an argument or the message: the file's path):
    // the status and the message expected, nothing on standard output.
    template <typename Cases> void refused(const Cases &cases) const
    {
        // The cases run one after another in the same scratch folder and under the same file name
        // "in". Cases is a template parameter, so any range will do whose elements have name,
        // content, args, status and message, as BadCase has.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const std::string file = path("in");
            // Removes the file of the case before. A case with null content needs the path to be
            // really absent, as "missing file" does, where the message of the failed open is
            // expected.
            std::remove(file.c_str());
            if (c.content != nullptr) {
                // The content is a C string here, so it ends at its first zero byte. An empty
                // string still makes a file, one of length 0, which is a different case from null.
                spit(file, c.content);
            }
            std::vector<std::string> args;
            for (const auto &a : c.args) {
                args.push_back(expand(a, file));
            }
            const Outcome r = run(args);
            EXPECT_EQ(r.status, c.status);
            // The whole of standard error is compared, not a part of it, so an additional note or
            // a second message fails the case as much as a wrong wording does.
            EXPECT_EQ(r.err, expand(c.message, file));
            EXPECT_EQ(r.out, "");
        }
    }
};

using krevtool::json_number;
using krevtool::text_number;
using krevtool::text_value;

// Splits on line ends and on each comma, with no regard to quotes: a quoted field that holds a
// comma comes out as two. Empty fields are kept, so "1,,2" gives "1", "" and "2", a blank line
// gives one empty field, and an empty text gives no row at all.
std::vector<std::vector<std::string>> csv_rows(const std::string &text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // start stands on the first character of the current field. With "10,2" the comma is found
        // at 2, the field "10" is taken and start becomes 3; the next search finds nothing and
        // ends the loop, leaving "2" for the line after it.
        for (std::size_t c; (c = line.find(',', start)) != std::string::npos; start = c + 1) {
            fields.push_back(line.substr(start, c - start));
        }
        // The field after the last comma has no comma behind it, so it is added here. For a line
        // that ends in a comma this is an empty string, which keeps the number of fields one above
        // the number of commas.
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

// The sample files, read here independently of the tool.
std::vector<std::int16_t> waveform_csv_raw()
{
    std::vector<std::int16_t> raw;
    const auto rows = csv_rows(slurp(kData + "/waveform.csv"));
    // Row 0 is the header and is skipped; std::stoi would throw on its names. Field 1 is the
    // second column, the one the tests give the tool as --column raw or --column 2.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        raw.push_back(static_cast<std::int16_t>(std::stoi(rows[i][1])));
    }
    return raw;
}

// Puts each sample together from its two bytes, the low one first, by shifts and not by copying
// memory, so the result does not depend on the byte order of the machine that runs the test. An
// odd last byte would be dropped by the division by 2.
std::vector<std::int16_t> binary_raw(const std::string &file)
{
    const std::string b = slurp(file);
    std::vector<std::int16_t> raw(b.size() / 2);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The cast to unsigned char comes first because char may be signed: a byte 0xFF would
        // otherwise widen to -1 and set all the higher bits of u.
        const unsigned u = static_cast<unsigned char>(b[2 * i]) |
                           static_cast<unsigned>(static_cast<unsigned char>(b[2 * i + 1])) << 8;
        // Turns the unsigned value into two's complement by hand. The bytes FF FF give u = 65535
        // and so -1; 00 80 give 32768 and so -32768; FF 7F give 32767, which stays as it is.
        raw[i] = static_cast<std::int16_t>(u >= 32768u ? static_cast<int>(u) - 65536 : static_cast<int>(u));
    }
    return raw;
}

// Random samples within lo .. hi, written to file as 16-bit little-endian binary.
std::vector<std::int16_t> random_capture(const std::string &file, std::mt19937 &gen, std::size_t n, int lo, int hi)
{
    // Both bounds belong to the range, so -32768 and 32767 can really occur where a caller asks
    // for them. The generator comes in by reference and moves on, so successive captures differ
    // while the seed in the test keeps each run the same.
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<std::int16_t> raw(n);
    std::string bytes;
    for (auto &v : raw) {
        v = static_cast<std::int16_t>(d(gen));
        // The conversion to unsigned is modulo 65536, so -2 becomes 0xFFFE; the low byte 0xFE is
        // written first and 0xFF after it. binary_raw() reads the pair back in the same order.
        const auto u = static_cast<std::uint16_t>(v);
        bytes += static_cast<char>(u & 0xff);
        bytes += static_cast<char>(u >> 8);
    }
    spit(file, bytes);
    return raw;
}

// The rcond the library gives the cosine fit of these phases, as the tool
// prints it (the degenerate scans give rounding noise, so the figure is the
// library's, not a constant of the test).
std::string cosine_rcond(const std::vector<double> &phases)
{
    // The start value -1 is no possible rcond, so a failure shows plainly in the output if the
    // call leaves it untouched. The null second argument goes with the cosine model, which is
    // given the phases alone.
    double rcond = -1;
    EXPECT_EQ(KREV_fit_conditioning(phases.data(), nullptr, static_cast<int>(phases.size()),
                                    KREV_FIT_MODEL_COSINE, &rcond), 0);
    // Checks that the library too places these phases below its limit. Were the set well enough
    // conditioned, the tool would have no reason to refuse it, and the expected message built from
    // this figure would be pointless.
    EXPECT_LT(rcond, KREV_COSINE_RCOND_MIN);
    char b[32];
    // Three significant digits, the form in which the tool's messages show the rcond. The format
    // here and the tool's must stay the same, because the text goes into a message that is
    // compared whole.
    std::snprintf(b, sizeof b, "%.3g", rcond);
    return b;
}

// Reads one sample a line and passes over empty lines and those starting with '#'. std::stoi
// throws on a line that does not begin with a number, so a file given here must have no header.
std::vector<std::int16_t> lines_raw(const std::string &file)
{
    std::vector<std::int16_t> raw;
    std::istringstream in(slurp(file));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') {
            raw.push_back(static_cast<std::int16_t>(std::stoi(line)));
        }
    }
    return raw;
}

// Transposes the rows into one vector of doubles a column. The number of columns comes from the
// header row, so the file needs a header, and each data row needs at least that many fields; a
// field that is no number would read as 0.
std::vector<std::vector<double>> csv_columns(const std::string &file)
{
    const auto rows = csv_rows(slurp(file));
    std::vector<std::vector<double>> cols(rows[0].size());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        for (std::size_t c = 0; c < cols.size(); ++c) {
            cols[c].push_back(std::strtod(rows[i][c].c_str(), nullptr));
        }
    }
    return cols;
}

// The per-sample CSV of `krevlin demod` against I/Q/amplitude/phase arrays.
void expect_samples(const std::string &csv, const std::vector<std::int16_t> &I,
                    const std::vector<std::int16_t> &Q, const std::vector<double> &amp,
                    const std::vector<double> &pha)
{
    const auto rows = csv_rows(csv);
    // A failed ASSERT leaves only this function, not the test that called it. It has to come
    // before the loop, which indexes rows[i + 1] for each sample.
    ASSERT_EQ(rows.size(), I.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"index", "time_ns", "I", "Q", "amplitude", "phase_deg"}));
    // Stops after five differing samples. A wrong setting usually shifts them all, and tens of
    // thousands of failure lines would hide the first ones, which tell the most.
    int bad = 0;
    for (std::size_t i = 0; i < I.size() && bad < 5; ++i) {
        const auto &r = rows[i + 1];
        // Column 1 is the time, checked on its own.
        const bool same = r.size() == 6 && std::stol(r[0]) == static_cast<long>(i) &&
                          std::stoi(r[2]) == I[i] && std::stoi(r[3]) == Q[i] &&
                          std::strtod(r[4].c_str(), nullptr) == amp[i] &&
                          std::strtod(r[5].c_str(), nullptr) == pha[i];
        if (!same) {
            ++bad;
            ADD_FAILURE() << "sample " << i << ": " << (r.size() > 5 ? r[2] + "," + r[3] + "," + r[4] + "," + r[5] : "?")
                          << " against " << I[i] << "," << Q[i] << "," << amp[i] << "," << pha[i];
        }
    }
}

/* -------------------------------------------- demod against the library */

struct RecordRun {
    // Owning the record through a unique_ptr lets record_road() return it without copying it, and
    // frees it when the test ends. make_unique value-initialises the object, which zeroes a plain
    // C struct before ORVIK_initRFWaveform sees it.
    std::unique_ptr<ORVIK_struc_RFWaveform> wf = std::make_unique<ORVIK_struc_RFWaveform>();
};

// The record road as an IOC runs it.
RecordRun record_road(const std::vector<std::int16_t> &raw, double fs, double delay, double start,
                      double length, double scale, double offset, int index)
{
    // Builds the reference the tool's record output is held against: initialise, set the fields,
    // copy the samples, then demodulate, convert to amplitude and phase, and average, on one and
    // the same record. Each step works on what the ones before it left there, so the order must
    // stay.
    RecordRun r;
    EXPECT_EQ(ORVIK_initRFWaveform(r.wf.get(), static_cast<int>(raw.size())), 0);
    r.wf->sampleFreq_MHz = fs;
    r.wf->sampleDelay_ns = delay;
    r.wf->avgStartTime_ns = start;
    r.wf->avgTime_ns = length;
    r.wf->ampScale = scale;
    r.wf->phaOffset_deg = offset;
    r.wf->demodCoefIdCur = index;
    // No bound is checked here: raw may hold at most the 65536 samples a waveform record has room
    // for. The longest capture given to this function has exactly that many.
    std::copy(raw.begin(), raw.end(), r.wf->wfRaw);
    // These are EXPECTs, as a function that returns a value cannot use ASSERT. A failing library
    // call is reported, but the record is still returned and compared, so further failures may
    // follow from the first one.
    EXPECT_EQ(ORVIK_RFWaveformDemod(r.wf.get()), 0);
    EXPECT_EQ(ORVIK_RFWaveformIQ2AP(r.wf.get()), 0);
    EXPECT_EQ(ORVIK_RFWaveformAvg(r.wf.get()), 0);
    return r;
}

// n is the number of samples the test loaded; only the first n elements of the record's arrays
// take part. The averages are read from run.out, so the run must have used -o or --averages-only:
// with the CSV on standard output the averages go to standard error.
void expect_record_output(const Outcome &run, const std::string &csv, const RecordRun &ref, std::size_t n)
{
    const auto *wf = ref.wf.get();
    expect_samples(csv, std::vector<std::int16_t>(wf->wfI, wf->wfI + n),
                   std::vector<std::int16_t>(wf->wfQ, wf->wfQ + n),
                   std::vector<double>(wf->wfAmp, wf->wfAmp + n),
                   std::vector<double>(wf->wfPha_deg, wf->wfPha_deg + n));
    EXPECT_EQ(text_number(run.out, "avgDataI"), wf->avgDataI);
    EXPECT_EQ(text_number(run.out, "avgDataQ"), wf->avgDataQ);
    EXPECT_EQ(text_number(run.out, "avgDataAmp"), wf->avgDataAmp);
    EXPECT_EQ(text_number(run.out, "avgDataPha_deg"), wf->avgDataPha_deg);
}

// The window in samples follows from the times: (1600 - 200) ns at 100 MHz is sample 140, and
// 39200 ns is 3920 samples, so the last one is 140 + 3920 - 1 = 4059. The delay is subtracted from
// the start because sample 0 lies 200 ns into the time axis.
TEST_F(ToolTest, DemodWindowedCsvColumnMatchesTheRecordRoad)
{
    const Outcome r = run({"demod", kData + "/waveform.csv", "--column", "raw", "--sample-freq", "100",
                       "--sample-delay", "200", "--window-start", "1600", "--window-length", "39200",
                       "--amp-scale", "5e-5", "--phase-offset", "-25", "--demod-index", "0", "-o",
                       path("iq.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto raw = waveform_csv_raw();
    ASSERT_EQ(raw.size(), 4200u);
    const RecordRun ref = record_road(raw, 100, 200, 1600, 39200, 5e-5, -25, 0);
    expect_record_output(r, slurp(path("iq.csv")), ref, raw.size());
    EXPECT_NE(r.out.find("window           samples 140 to 4059 (3920 samples)"), std::string::npos)
        << r.out;
    // The synthesised carrier: amplitude 12000 counts, phase -40 deg.
    EXPECT_NEAR(ref.wf->avgDataAmp, 12000 * 5e-5, 0.002);
    // The phase offset is added to the carrier's phase: -40 - 25 = -65 degrees. These two checks
    // are on the reference and not on the tool, so they show that the library's answer itself
    // describes the signal in the file.
    EXPECT_NEAR(ref.wf->avgDataPha_deg, -40.0 - 25.0, 0.1);
    // The same column by its number, written to standard output: the same
    // samples, the averages on standard error.
    const Outcome byIndex = run({"demod", kData + "/waveform.csv", "--column", "2", "--sample-freq",
                             "100", "--sample-delay", "200", "--window-start", "1600",
                             "--window-length", "39200", "--amp-scale", "5e-5", "--phase-offset",
                             "-25"});
    ASSERT_EQ(byIndex.status, 0) << byIndex.err;
    // The second run names no --demod-index while the first one gives 0; equal output therefore
    // also shows that 0 is the default.
    EXPECT_EQ(byIndex.out, slurp(path("iq.csv")));
    EXPECT_EQ(text_number(byIndex.err, "avgDataAmp"), ref.wf->avgDataAmp);
}

// Covers the window the tool chooses by itself. The reference is given the avgTime_ns the tool
// prints, so tool and library work from one and the same double and the averages can be compared
// exactly.
TEST_F(ToolTest, DemodWindowedBinaryWholeAcquisitionByDefault)
{
    const std::string file = kData + "/waveform.bin";
    const Outcome r = run({"demod", file, "--sample-freq", "125", "--demod-index", "3", "-o", path("iq.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto raw = binary_raw(file);
    ASSERT_EQ(raw.size(), 8192u);
    // No window given: from sample 0 over every sample.
    EXPECT_NE(r.out.find("samples 0 to 8191 (8192 samples)"), std::string::npos) << r.out;
    const double length = text_number(r.out, "avgTime_ns");
    // 8192 samples at 125 MHz last 65536 ns. The cast truncates as a conversion to a count of
    // samples does: a length only a little too small would give 8191 here, and the window would
    // lose its last sample.
    EXPECT_EQ(static_cast<long>(125.0 * length / 1000.0), 8192);
    const RecordRun ref = record_road(raw, 125, 0, 0, length, 1.0, 0.0, 3);
    expect_record_output(r, slurp(path("iq.csv")), ref, raw.size());
    // --format binary reads any name as binary.
    const std::string copy = path("capture.txt");
    // The copy has the extension .txt but holds binary samples, so --format has to win over the
    // name for this run to succeed.
    spit(copy, slurp(file));
    const Outcome forced = run({"demod", copy, "--format", "binary", "--sample-freq", "125",
                            "--demod-index", "3", "--averages-only", "--json"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(json_number(forced.out, "avgDataI"), ref.wf->avgDataI);
    EXPECT_EQ(json_number(forced.out, "avgDataQ"), ref.wf->avgDataQ);
    EXPECT_EQ(json_number(forced.out, "avgDataAmp"), ref.wf->avgDataAmp);
    EXPECT_EQ(json_number(forced.out, "avgDataPha_deg"), ref.wf->avgDataPha_deg);
    EXPECT_EQ(json_number(forced.out, "windowLength"), 8192);
    // A start without a length: the window runs to the last sample.
    const Outcome from = run({"demod", file, "--sample-freq", "125", "--demod-index", "3",
                              "--window-start", "2000", "--averages-only"});
    ASSERT_EQ(from.status, 0) << from.err;
    EXPECT_EQ(from.err, "");
    // 2000 ns at 125 MHz is sample 250, and 8192 - 250 = 7942 samples remain. A window the tool
    // derives reaches the last sample and causes no note, unlike one given too long, which is cut
    // one short of it.
    EXPECT_NE(from.out.find("samples 250 to 8191 (7942 samples)"), std::string::npos) << from.out;
    const RecordRun part = record_road(raw, 125, 0, 2000, text_number(from.out, "avgTime_ns"), 1.0, 0.0, 3);
    EXPECT_EQ(text_number(from.out, "avgDataI"), part.wf->avgDataI);
    EXPECT_EQ(text_number(from.out, "avgDataQ"), part.wf->avgDataQ);
}

// At 1000 MHz a sample lasts 1 ns, so times in ns and sample numbers are the same figures here.
// That makes the window start at sample 65500 exactly, with no rounding between the option and the
// index.
TEST_F(ToolTest, DemodWindowRunningPastTheRecordIsCutAsTheRecordCutsIt)
{
    // 65536 samples, a window starting 36 samples before the end of the record
    // with 100 samples: the record cuts it to 35.
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> d(-20000, 20000);
    std::vector<std::int16_t> raw(65536);
    std::string text;
    for (auto &v : raw) {
        v = static_cast<std::int16_t>(d(gen));
        text += std::to_string(v) + "\n";
    }
    spit(path("full.txt"), text);
    const Outcome r = run({"demod", path("full.txt"), "--sample-freq", "1000", "--window-start",
                       std::to_string((65536 - 36) * 1.0), "--window-length", "100", "--averages-only"});
    ASSERT_EQ(r.status, 0) << r.err;
    // From 65500 to the end of the record there are 36 samples; the cut leaves out the last of
    // them, so 35 remain and the window ends at 65500 + 35 - 1 = 65534. The cut is announced on
    // standard error while the exit status stays 0.
    EXPECT_NE(r.out.find("samples 65500 to 65534 (35 samples)"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("cut to end at sample 65534"), std::string::npos) << r.err;
    // The reference gets the uncut length of 100 ns, so the library cuts the window itself and the
    // tool's averages are measured against that cut, not against one made in the test.
    const RecordRun ref = record_road(raw, 1000, 0, 65500, 100, 1.0, 0.0, 0);
    EXPECT_EQ(text_number(r.out, "avgDataI"), ref.wf->avgDataI);
    EXPECT_EQ(text_number(r.out, "avgDataQ"), ref.wf->avgDataQ);
    EXPECT_EQ(text_number(r.out, "avgDataPha_deg"), ref.wf->avgDataPha_deg);
}

// IQ sampling on arrays: ORVIK_rfDemod_IQ, the amplitude and phase by their
// formula, the window means by MATHLIB_avg_short.
void expect_iq_output(const Outcome &r, const std::string &csv, const std::vector<std::int16_t> &raw,
                      long start, long length, double scale, double offset)
{
    // The whole capture is demodulated in one library call, whatever way the tool took. start and
    // length are samples, not times, and start + length must stay within raw.size(), since the
    // means below read straight from the arrays.
    const std::size_t n = raw.size();
    std::vector<std::int16_t> I(n), Q(n);
    ASSERT_EQ(ORVIK_rfDemod_IQ(raw.data(), static_cast<int>(n), I.data(), Q.data()), 0);
    std::vector<double> amp(n), pha(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = I[i], y = Q[i];
        amp[i] = std::sqrt(x * x + y * y) * scale;
        // The operations must keep this order: offset plus the angle times 180 divided by pi, then
        // the reduction to the range from -180 to 180. The same formula grouped in another way can
        // differ in the last bit, and the comparison is exact.
        pha[i] = ORVIK_normPha_deg(offset + ORVIK_vectorPha_rad_norm(x, y) * 180.0 / kPi, 180, -180);
    }
    expect_samples(csv, I, Q, amp, pha);
    const double mI = MATHLIB_avg_short(I.data() + start, static_cast<int>(length));
    const double mQ = MATHLIB_avg_short(Q.data() + start, static_cast<int>(length));
    EXPECT_EQ(text_number(r.out, "avgDataI"), mI);
    EXPECT_EQ(text_number(r.out, "avgDataQ"), mQ);
    EXPECT_EQ(text_number(r.out, "avgDataAmp"), std::sqrt(mI * mI + mQ * mQ) * scale);
    EXPECT_EQ(text_number(r.out, "avgDataPha_deg"),
              ORVIK_normPha_deg(offset + ORVIK_vectorPha_rad_norm(mI, mQ) * 180.0 / kPi, 180, -180));
}

// The window of 1000 ns and 8000 ns at 100 MHz is samples 100 to 899, the 100 and 800 handed to
// expect_iq_output(). The amplitude scale 2 and the phase offset 170 take part in both the CSV and
// the averages.
TEST_F(ToolTest, DemodIqSamplingOfTheSampleFile)
{
    const std::string file = kData + "/waveform_iq.txt";
    const Outcome r = run({"demod", file, "--scheme", "iq", "--sample-freq", "100", "--window-start",
                       "1000", "--window-length", "8000", "--amp-scale", "2", "--phase-offset",
                       "170", "-o", path("iq.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto raw = lines_raw(file);
    ASSERT_EQ(raw.size(), 1000u);
    expect_iq_output(r, slurp(path("iq.csv")), raw, 100, 800, 2.0, 170.0);
    // The carrier: I 5000, Q -3000.
    EXPECT_NEAR(text_number(r.out, "avgDataI"), 5000, 5);
    EXPECT_NEAR(text_number(r.out, "avgDataQ"), -3000, 5);
}

// 400000 ns at 250 MHz is sample 100000. The capture ends at sample 150000, so the cut window
// stops at 149999 and holds 50000 samples. The samples span the whole 16-bit range, so a negation
// or a sum done in 16 bits would show.
TEST_F(ToolTest, DemodIqSamplingTakesMoreThanARecord)
{
    // 150001 samples: more than two records' worth of amplitude and phase,
    // and a window that runs past the last sample (cut there).
    std::mt19937 gen(11);
    const auto raw = random_capture(path("long.raw"), gen, 150001, -32768, 32767);
    const Outcome r = run({"demod", path("long.raw"), "--scheme", "iq", "--sample-freq", "250",
                       "--window-start", "400000", "--window-length", "1e9", "--phase-offset", "-33",
                       "-o", path("iq.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Cut as the record cuts its own window, one sample short of the last.
    EXPECT_NE(r.out.find("samples 100000 to 149999 (50000 samples)"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("cut to end one short of the last, at sample 149999"), std::string::npos) << r.err;
    expect_iq_output(r, slurp(path("iq.csv")), raw, 100000, 50000, 1.0, -33.0);
}

/* ------------------------------------------------ demod in full precision */

// The per-sample CSV of `krevlin demod --full-precision`: I and Q doubles.
void expect_full_samples(const std::string &csv, const std::vector<double> &I,
                         const std::vector<double> &Q, double scale, double offset)
{
    const auto rows = csv_rows(csv);
    ASSERT_EQ(rows.size(), I.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"index", "time_ns", "I", "Q", "amplitude", "phase_deg"}));
    int bad = 0;
    for (std::size_t i = 0; i < I.size() && bad < 5; ++i) {
        const auto &r = rows[i + 1];
        const double amp = std::sqrt(I[i] * I[i] + Q[i] * Q[i]) * scale;
        const double pha =
            ORVIK_normPha_deg(offset + ORVIK_vectorPha_rad_norm(I[i], Q[i]) * 180.0 / kPi, 180, -180);
        const bool same = r.size() == 6 && std::stol(r[0]) == static_cast<long>(i) &&
                          std::strtod(r[2].c_str(), nullptr) == I[i] &&
                          std::strtod(r[3].c_str(), nullptr) == Q[i] &&
                          std::strtod(r[4].c_str(), nullptr) == amp &&
                          std::strtod(r[5].c_str(), nullptr) == pha;
        if (!same) {
            ++bad;
            ADD_FAILURE() << "sample " << i << " differs";
        }
    }
}

// Three independent references are set against one run: the demodulator on the whole capture for
// the CSV, the full-precision average on a record, and the sine fit on the window. The full and
// fit values appear beside the record road's 16-bit averages under their own keys.
TEST_F(ToolTest, DemodFullPrecisionAtThreeFourteenthsMatchesTheLibrary)
{
    const Outcome r = run({"demod", kData + "/waveform.csv", "--column", "raw", "--sample-freq", "100",
                       "--sample-delay", "200", "--window-start", "1600", "--window-length", "39200",
                       "--amp-scale", "5e-5", "--phase-offset", "-25", "--demod-index", "4",
                       "--full-precision", "-o", path("iq.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto raw = waveform_csv_raw();
    const int n = static_cast<int>(raw.size());
    std::vector<double> I(raw.size()), Q(raw.size());
    // The arguments 3, 14 and 4 are the cycles, the period and the demodulation index. The command
    // line gives only the index, so 3/14 is what the tool takes when --cycles and --period are
    // absent.
    ASSERT_EQ(KREV_demodNearIQ(raw.data(), n, 3, 14, 4, I.data(), Q.data()), 0);
    expect_full_samples(slurp(path("iq.csv")), I, Q, 5e-5, -25.0);
    // The averages: KREV_RFWaveformAvgFull on the record the options set.
    RecordRun ref = record_road(raw, 100, 200, 1600, 39200, 5e-5, -25, 4);
    double aI, aQ, aA, aP;
    // Works on the record that record_road() has already filled and run, so it sees the same
    // window and scaling. The avgData values compared further down must still be those of the
    // 16-bit road after this call.
    ASSERT_EQ(KREV_RFWaveformAvgFull(ref.wf.get(), &aI, &aQ, &aA, &aP), 0);
    EXPECT_EQ(text_number(r.out, "fullI"), aI);
    EXPECT_EQ(text_number(r.out, "fullQ"), aQ);
    EXPECT_EQ(text_number(r.out, "fullAmp"), aA);
    EXPECT_EQ(text_number(r.out, "fullPha_deg"), aP);
    // The record road's own values keep their names beside them.
    EXPECT_EQ(text_number(r.out, "avgDataI"), ref.wf->avgDataI);
    EXPECT_EQ(text_number(r.out, "avgDataQ"), ref.wf->avgDataQ);
    EXPECT_EQ(text_number(r.out, "avgDataAmp"), ref.wf->avgDataAmp);
    EXPECT_EQ(text_number(r.out, "avgDataPha_deg"), ref.wf->avgDataPha_deg);
    // The sine fit over the window's samples 140 .. 4059.
    double fI, fQ, fOff, fRms;
    // The fit starts at sample 140, so its phase index moves on by 140 from the index 4 of sample
    // 0. As 140 is 10 x 14 samples, 144 stands at the same place in the period as 4 does, and the
    // 3920 samples are 280 whole periods.
    ASSERT_EQ(KREV_fitSine_short(raw.data() + 140, 3920, 3, 14, 140 + 4, &fI, &fQ, &fOff, &fRms), 0);
    EXPECT_EQ(text_number(r.out, "fitI"), fI);
    EXPECT_EQ(text_number(r.out, "fitQ"), fQ);
    EXPECT_EQ(text_number(r.out, "fitOffset"), fOff);
    EXPECT_EQ(text_number(r.out, "fitResidualRms"), fRms);
    EXPECT_EQ(text_number(r.out, "fitAmp"), std::sqrt(fI * fI + fQ * fQ) * 5e-5);
    // The carrier: 12000 counts, 40 deg against index 0, so 40 + 4 x 3/14 turns.
    EXPECT_NEAR(aA, 12000 * 5e-5, 5e-5);
    EXPECT_NEAR(text_number(r.out, "fitAmp"), aA, 1e-5);
    EXPECT_NEAR(text_number(r.out, "fitOffset"), 150, 3);
    // Beside the specified road: the same window, whole counts there.
    EXPECT_LT(std::fabs(aI - ref.wf->avgDataI), 2.0);
    EXPECT_LT(std::fabs(aQ - ref.wf->avgDataQ), 2.0);
}

TEST_F(ToolTest, DemodFullPrecisionAtAnotherIfOnArrays)
{
    // A carrier at 7/33 of the sampling frequency, 70000 samples (more than a
    // record: this road works on arrays), a window cut at the last sample.
    const int n = 70000;
    std::vector<std::int16_t> raw(n);
    std::string text;
    std::mt19937 gen(3);
    std::normal_distribution<double> noise(0.0, 20.0);
    for (int i = 0; i < n; ++i) {
        // Sample i stands at place (5 + i) mod 33 of the period. Reducing 7k by 33 as well keeps
        // the cosine's argument below one turn, so its accuracy does not fall off towards sample
        // 70000.
        const long k = (5 + i) % 33;
        const double v = 9000.0 * std::cos(2 * kPi * ((7 * k) % 33) / 33.0 - 0.5) + 80.0 + noise(gen);
        // With the amplitude 9000, the offset 80 and noise of 20 counts rms, the values stay far
        // inside the 16-bit range, so the cast after rounding loses nothing. The rounded values go
        // into both the array and the text file.
        raw[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v));
        text += std::to_string(raw[static_cast<std::size_t>(i)]) + "\n";
    }
    spit(path("if733.txt"), text);
    const Outcome r = run({"demod", path("if733.txt"), "--sample-freq", "100", "--full-precision",
                       "--cycles", "7", "--period", "33", "--demod-index", "5", "--window-start",
                       "5000", "--window-length", "1e7", "--json", "-o", path("iq.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("cut to end one short of the last, at sample 69998"), std::string::npos) << r.err;
    std::vector<double> I(raw.size()), Q(raw.size());
    ASSERT_EQ(KREV_demodNearIQ(raw.data(), n, 7, 33, 5, I.data(), Q.data()), 0);
    expect_full_samples(slurp(path("iq.csv")), I, Q, 1.0, 0.0);
    EXPECT_EQ(json_number(r.out, "windowStart"), 500);
    // 5000 ns at 100 MHz is sample 500, and the cut window ends at 69998, one short of the last
    // sample 69999: 69998 - 500 + 1 = 69499 = n - 501.
    EXPECT_EQ(json_number(r.out, "windowLength"), n - 501);
    EXPECT_EQ(json_number(r.out, "cycles"), 7);
    EXPECT_EQ(json_number(r.out, "period"), 33);
    // The means are summed in long double, which need not round as the tool's own sum does; they
    // are therefore compared within 1e-9 and not for equality as the fit results are.
    long double sI = 0, sQ = 0;
    for (int i = 500; i < n - 1; ++i) {
        sI += I[static_cast<std::size_t>(i)];
        sQ += Q[static_cast<std::size_t>(i)];
    }
    // No record at 7/33: the full-precision means only, under their own keys.
    EXPECT_EQ(r.out.find("avgData"), std::string::npos) << r.out;
    EXPECT_NEAR(json_number(r.out, "fullI"), static_cast<double>(sI / (n - 501)), 1e-9);
    EXPECT_NEAR(json_number(r.out, "fullQ"), static_cast<double>(sQ / (n - 501)), 1e-9);
    double fI, fQ, fOff, fRms;
    // The phase index of the first sample fitted: 5 + 500 = 505, and 505 - 15 x 33 = 10. Only the
    // place within the period matters, so the index is reduced before the call.
    ASSERT_EQ(KREV_fitSine_short(raw.data() + 500, n - 501, 7, 33, (5 + 500) % 33, &fI, &fQ, &fOff,
                                 &fRms), 0);
    EXPECT_EQ(json_number(r.out, "fitI"), fI);
    EXPECT_EQ(json_number(r.out, "fitQ"), fQ);
    EXPECT_EQ(json_number(r.out, "fitOffset"), fOff);
    EXPECT_EQ(json_number(r.out, "fitResidualRms"), fRms);
    // The carrier: I = 9000 cos(0.5), Q = 9000 sin(0.5) (A cos(theta - phi)).
    EXPECT_NEAR(fI, 9000 * std::cos(0.5), 1.0);
    EXPECT_NEAR(fQ, 9000 * std::sin(0.5), 1.0);
    EXPECT_NEAR(json_number(r.out, "fullAmp"), 9000, 1.0);
}

// 20 ns at 100 MHz is two samples, fewer than the three unknowns of the fit (I, Q and the offset).
// The run still succeeds: the averages are given, the fit's values are null in the JSON, and a
// note on standard error says why.
TEST_F(ToolTest, DemodFullPrecisionShortWindowHasNoFit)
{
    const Outcome r = run({"demod", kData + "/waveform.csv", "--column", "raw", "--sample-freq", "100",
                       "--window-start", "100", "--window-length", "20", "--full-precision",
                       "--averages-only", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "krevlin demod: note: the sine fit needs 3 samples in the window; none made\n");
    EXPECT_NE(r.out.find("\"fitI\": null"), std::string::npos) << r.out;
    EXPECT_EQ(json_number(r.out, "windowLength"), 2);
}

/* ---------------------------------------------------- calib, circle, cosfit */

TEST_F(ToolTest, CalibMatchesTheApplicationStep)
{
    const std::string file = kData + "/calib.csv";
    const Outcome r = run({"calib", file, "--corr", "1,0.1,-0.05,0.98", "--offset", "0.002,-0.001",
                       "--pha-scale", "0.5", "--offset-scale", "-0.8", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto cols = csv_columns(file);
    ORVIK_struc_calibIQMod rec;
    // Clears the arrays beyond the points used and the result fields, so the reference does not
    // depend on what the stack held before.
    std::memset(&rec, 0, sizeof rec);
    rec.pno = static_cast<int>(cols[0].size());
    // An ASSERT and not an EXPECT: the loop below writes pno elements into each of the record's
    // arrays, so a sample file of another length must stop the test before it.
    ASSERT_EQ(rec.pno, 16);
    for (int i = 0; i < rec.pno; ++i) {
        rec.dataIn_I[i] = cols[0][i];
        rec.dataIn_Q[i] = cols[1][i];
        rec.dataOut_I[i] = cols[2][i];
        rec.dataOut_Q[i] = cols[3][i];
    }
    // The order of the --corr list is a11, a12, a21, a22, row by row. The values differ from each
    // other and the off-diagonal ones have opposite signs, so a swap of a12 and a21 in the tool
    // would show in the results.
    rec.corr_a11_old = 1;
    rec.corr_a12_old = 0.1;
    rec.corr_a21_old = -0.05;
    rec.corr_a22_old = 0.98;
    rec.offset_I_old = 0.002;
    rec.offset_Q_old = -0.001;
    rec.phaImbalanceScale = 0.5;
    rec.offsetScale = -0.8;
    ASSERT_EQ(ORVIK_appl_calibIQMod(&rec), 0);
    // The order of this table matters: the first twelve entries, int_ki to offset_Q, are also
    // looked up in the text report at the end of the test, the last three in the JSON only. A new
    // entry placed among the first twelve must be in both reports.
    const struct {
        const char *key;
        double value;
    } fields[] = {{"int_ki", rec.int_ki},
                  {"int_kq", rec.int_kq},
                  {"int_offset_I", rec.int_offset_I},
                  {"int_offset_Q", rec.int_offset_Q},
                  {"int_phaImbalance_deg", rec.int_phaImbalance_deg},
                  {"int_ampImbalance", rec.int_ampImbalance},
                  {"corr_a11", rec.corr_a11},
                  {"corr_a12", rec.corr_a12},
                  {"corr_a21", rec.corr_a21},
                  {"corr_a22", rec.corr_a22},
                  {"offset_I", rec.offset_I},
                  {"offset_Q", rec.offset_Q},
                  {"corr_a12_old", 0.1},
                  {"offsetScale", -0.8},
                  {"pno", 16}};
    for (const auto &f : fields) {
        EXPECT_EQ(json_number(r.out, f.key), f.value) << f.key;
    }
    // The modulator of the sample file: gain 0.9 + 0.2j, 1.05, 3 degrees.
    EXPECT_NEAR(rec.int_ki, 0.9, 1e-3);
    EXPECT_NEAR(rec.int_kq, 0.2, 1e-3);
    EXPECT_NEAR(rec.int_ampImbalance, 1.05, 1e-3);
    EXPECT_NEAR(rec.int_phaImbalance_deg, 3.0, 0.05);

    // The text report carries the same numbers.
    const Outcome text = run({"calib", file, "--corr", "1,0.1,-0.05,0.98", "--offset", "0.002,-0.001",
                          "--pha-scale", "0.5", "--offset-scale", "-0.8"});
    ASSERT_EQ(text.status, 0) << text.err;
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(text_number(text.out, fields[k].key), fields[k].value) << fields[k].key;
    }
}

// With no options the old matrix is the identity and the offset scale is -1, so the new offset is
// the fitted one with its sign turned. The equality is exact, which it can be only if the old
// offset counts as 0.
TEST_F(ToolTest, CalibDefaultsAreIdentityAndCancellingOffsets)
{
    const Outcome r = run({"calib", kData + "/calib.csv", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json_number(r.out, "corr_a11_old"), 1.0);
    EXPECT_EQ(json_number(r.out, "corr_a22_old"), 1.0);
    EXPECT_EQ(json_number(r.out, "phaImbalanceScale"), 1.0);
    EXPECT_EQ(json_number(r.out, "offsetScale"), -1.0);
    EXPECT_EQ(json_number(r.out, "offset_I"), -json_number(r.out, "int_offset_I"));
}

TEST_F(ToolTest, CircleMatchesBothFits)
{
    const std::string file = kData + "/circle.csv";
    auto cols = csv_columns(file);
    const int n = static_cast<int>(cols[0].size());
    // Also the size of the array of flags below, kept[65]. The ASSERT stops the test before that
    // array could be written with another number of points.
    ASSERT_EQ(n, 65);
    double plain[3], robust[3];
    ASSERT_EQ(Orvik_common_fit_circle(cols[0].data(), cols[1].data(), n, plain), 0);
    // The thresholds 2.5, 2.8, 1.05 and the 7 passes stand in the order of --xerr, --yerr, --aerr
    // and --max-iterations. Different x and y thresholds make it visible if the tool swapped the
    // two.
    ASSERT_EQ(Orvik_common_fit_circle_opt(cols[0].data(), cols[1].data(), n, robust, 2.5, 2.8, 1.05, 7), 0);

    const Outcome p = run({"circle", file, "--x", "I", "--y", "Q"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(text_value(p.out, "fit"), "Orvik_common_fit_circle");
    EXPECT_EQ(text_number(p.out, "centre_x"), plain[0]);
    EXPECT_EQ(text_number(p.out, "centre_y"), plain[1]);
    EXPECT_EQ(text_number(p.out, "radius"), plain[2]);

    const Outcome o = run({"circle", file, "--xerr", "2.5", "--yerr", "2.8", "--aerr", "1.05",
                       "--max-iterations", "7", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    // With an outlier option the tool names the fit that also reports which points it kept. The
    // test runs that one as well to get the flags, but holds the centre and radius against the
    // plain robust fit, so the two library functions must agree bit for bit.
    EXPECT_NE(o.out.find("\"function\": \"KREV_fit_circle_opt_kept\""), std::string::npos);
    unsigned char kept[65];
    int keptNum = 0;
    double again[3];
    ASSERT_EQ(KREV_fit_circle_opt_kept(cols[0].data(), cols[1].data(), n, again, 2.5, 2.8, 1.05, 7, kept, &keptNum), 0);
    EXPECT_EQ(json_number(o.out, "kept"), keptNum);
    // The residual rms over the points kept.
    double sq = 0;
    // The residual of a point is its distance from the centre minus the radius. Points the
    // rejection dropped are left out of the sum and of the divisor: with them the rms would
    // describe the outliers and not the quality of the fit.
    for (int i = 0; i < n; ++i) {
        if (kept[i] != 0) {
            const double dd = std::hypot(cols[0][static_cast<std::size_t>(i)] - robust[0],
                                         cols[1][static_cast<std::size_t>(i)] - robust[1]) - robust[2];
            sq += dd * dd;
        }
    }
    EXPECT_EQ(json_number(o.out, "residual_rms"), std::sqrt(sq / keptNum));
    EXPECT_EQ(json_number(o.out, "centre_x"), robust[0]);
    EXPECT_EQ(json_number(o.out, "centre_y"), robust[1]);
    EXPECT_EQ(json_number(o.out, "radius"), robust[2]);
    // The outliers gone, the circle of the sample file: (0.4, -0.3), 1.2.
    EXPECT_NEAR(robust[0], 0.4, 0.01);
    EXPECT_NEAR(robust[1], -0.3, 0.01);
    EXPECT_NEAR(robust[2], 1.2, 0.01);

    // One outlier option alone: the other thresholds' defaults, 10 passes.
    double defaults[3];
    // Giving --aerr alone turns the rejection on, with 3.0 for both axis thresholds and 10 passes.
    // The arguments here must follow those defaults, since the radius is compared exactly.
    ASSERT_EQ(Orvik_common_fit_circle_opt(cols[0].data(), cols[1].data(), n, defaults, 3.0, 3.0, 1.2, 10), 0);
    const Outcome d = run({"circle", file, "--aerr", "1.2"});
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(text_number(d.out, "max_iteration"), 10);
    EXPECT_EQ(text_number(d.out, "radius"), defaults[2]);
}

TEST_F(ToolTest, CircleMethodsMatchTheLibrary)
{
    const std::string file = kData + "/circle.csv";
    auto cols = csv_columns(file);
    const int n = static_cast<int>(cols[0].size());
    double hyper[3], geo[3], cov[9];
    int iterations = 0;
    ASSERT_EQ(KREV_fit_circle_hyper(cols[0].data(), cols[1].data(), n, hyper), 0);
    // The limits of 100 iterations and 1e-12 must be the ones the tool passes. With others the
    // iteration could stop at another step, and both the count and the last bits of the radius
    // would differ.
    ASSERT_EQ(KREV_fit_circle_geometric(cols[0].data(), cols[1].data(), n, geo, 100, 1e-12, cov,
                                        &iterations), 0);

    const Outcome h = run({"circle", file, "--x", "I", "--y", "Q", "--method", "hyper"});
    ASSERT_EQ(h.status, 0) << h.err;
    EXPECT_EQ(text_value(h.out, "fit"), "KREV_fit_circle_hyper");
    EXPECT_EQ(text_number(h.out, "centre_x"), hyper[0]);
    EXPECT_EQ(text_number(h.out, "centre_y"), hyper[1]);
    EXPECT_EQ(text_number(h.out, "radius"), hyper[2]);

    const Outcome g = run({"circle", file, "--x", "I", "--y", "Q", "--method", "geometric"});
    ASSERT_EQ(g.status, 0) << g.err;
    EXPECT_EQ(text_value(g.out, "fit"), "KREV_fit_circle_geometric");
    EXPECT_EQ(text_number(g.out, "radius"), geo[2]);
    EXPECT_EQ(text_number(g.out, "iterations"), iterations);
    // cov is the 3 x 3 covariance of centre x, centre y and radius. The variances stand on its
    // diagonal, at elements 0, 4 and 8, and the square root of each is the standard deviation the
    // tool prints.
    EXPECT_EQ(text_number(g.out, "sd_centre_x"), std::sqrt(cov[0]));
    EXPECT_EQ(text_number(g.out, "sd_radius"), std::sqrt(cov[8]));

    const Outcome j = run({"circle", file, "--method", "geometric", "--json"});
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_NE(j.out.find("\"function\": \"KREV_fit_circle_geometric\""), std::string::npos);
    EXPECT_EQ(json_number(j.out, "centre_x"), geo[0]);
    EXPECT_EQ(json_number(j.out, "centre_y"), geo[1]);
    EXPECT_EQ(json_number(j.out, "radius"), geo[2]);
    EXPECT_EQ(json_number(j.out, "iterations"), iterations);
    // The standard deviations the text shows, in the JSON too.
    EXPECT_EQ(json_number(j.out, "sd_centre_x"), std::sqrt(cov[0]));
    EXPECT_EQ(json_number(j.out, "sd_centre_y"), std::sqrt(cov[4]));
    EXPECT_EQ(json_number(j.out, "sd_radius"), std::sqrt(cov[8]));
    // The Hyper fit's residual rms over every point.
    double sq = 0;
    // The hyper fit uses all the points, so its residual runs over all n of them, and the sum is
    // divided by n, not by n less the three parameters.
    for (int i = 0; i < n; ++i) {
        const double e = std::hypot(cols[0][static_cast<std::size_t>(i)] - hyper[0],
                                    cols[1][static_cast<std::size_t>(i)] - hyper[1]) - hyper[2];
        sq += e * e;
    }
    EXPECT_EQ(text_number(h.out, "residual_rms"), std::sqrt(sq / n));
    const std::size_t at = j.out.find("\"covariance\": [");
    ASSERT_NE(at, std::string::npos) << j.out;
    // The text searched for, "covariance": [ with its quotes, is 15 characters long, so p starts
    // on the first digit or sign of element 0.
    const char *p = j.out.c_str() + at + 15;
    for (int e = 0; e < 9; ++e) {
        char *end = nullptr;
        EXPECT_EQ(std::strtod(p, &end), cov[e]) << "covariance element " << e;
        // strtod leaves end on the comma after the number; two more characters bring p to the next
        // one. The list must therefore stay on one line with a comma and a single blank between
        // its elements.
        p = end + 2; // past ", "
    }

    // The default is the algebraic fit.
    const Outcome k = run({"circle", file, "--method", "kasa"});
    ASSERT_EQ(k.status, 0) << k.err;
    EXPECT_EQ(text_value(k.out, "fit"), "Orvik_common_fit_circle");

    // The outlier options go with the algebraic fit only; a method that is
    // not one of the three is a bad command line.
    for (const char *method : {"hyper", "geometric"}) {
        // The combination is refused with status 1, as a setting the fit cannot honour, while the
        // unknown method further down is refused with status 2 by the reading of the command line.
        // Neither prints anything on standard output.
        const Outcome r = run({"circle", file, "--method", method, "--aerr", "1.2"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("krevlin circle: --method ") + method +
                             " fits every point; the outlier options (--xerr, --yerr, --aerr, "
                             "--max-iterations) go with --method kasa only\n");
        EXPECT_EQ(r.out, "");
    }
    const Outcome bad = run({"circle", file, "--method", "pratt"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err.rfind("krevlin: ", 0), 0u) << bad.err;
    EXPECT_NE(bad.err.find("--method"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");
}

TEST_F(ToolTest, CosfitMatchesTheLibrary)
{
    const std::string file = kData + "/phase_scan.csv";
    auto cols = csv_columns(file);
    double phaOff, amp, ampOff;
    ASSERT_EQ(Orvik_common_fitCos(cols[0].data(), cols[1].data(), static_cast<int>(cols[0].size()),
                                  &phaOff, &amp, &ampOff), 0);
    // Two runs of the same fit: text output with the columns found by their place, then JSON with
    // the columns named. The flag below tells them apart by the number of arguments, so another
    // plain text run here must have only two.
    for (const auto &args : {std::vector<std::string>{"cosfit", file},
                             std::vector<std::string>{"cosfit", file, "--phase", "phase_deg",
                                                      "--value", "power", "--json"}}) {
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const bool json = args.size() > 2;
        EXPECT_EQ(json ? json_number(r.out, "phaOff_deg") : text_number(r.out, "phaOff_deg"), phaOff);
        EXPECT_EQ(json ? json_number(r.out, "amp") : text_number(r.out, "amp"), amp);
        EXPECT_EQ(json ? json_number(r.out, "ampOff") : text_number(r.out, "ampOff"), ampOff);
        double sq = 0;
        for (std::size_t i = 0; i < cols[0].size(); ++i) {
            // The model is amp x cos(phase - phaOff) + ampOff in degrees. The conversion
            // multiplies by pi before dividing by 180, and that order has to match the tool's,
            // because the rms made from these terms is compared exactly.
            const double e = cols[1][i] - (amp * std::cos((cols[0][i] - phaOff) * kPi / 180.0) + ampOff);
            sq += e * e;
        }
        EXPECT_EQ(json ? json_number(r.out, "residual_rms") : text_number(r.out, "residual_rms"),
                  std::sqrt(sq / static_cast<double>(cols[0].size())));
        // The same measure decides whether the tool refuses a scan. Here the scan is accepted, and
        // the report carries the figure; cosine_rcond() covers the sets that fall below the limit.
        double rcond = 0;
        ASSERT_EQ(KREV_fit_conditioning(cols[0].data(), nullptr, static_cast<int>(cols[0].size()),
                                        KREV_FIT_MODEL_COSINE, &rcond), 0);
        EXPECT_EQ(json ? json_number(r.out, "rcond") : text_number(r.out, "rcond"), rcond);
    }
    EXPECT_NEAR(phaOff, 57.3, 0.5);
    EXPECT_NEAR(amp, 0.8, 0.01);
}

TEST_F(ToolTest, TextTablesInOtherShapes)
{
    // Blank-separated, CRLF line ends, comments, blank lines, a '+' sign,
    // exponents and quoted names: the same points as a plain CSV.
    spit(path("a.csv"), "x,y\n1,0\n0,1\n-1,0\n0,-1\n");
    // The same four points of the unit circle in a deliberately mixed form. Their circle has
    // centre 0 and radius 1 exactly in doubles, so the two files can be compared with each other
    // and with 1.0 without a tolerance.
    spit(path("b.txt"), "# scan\r\n\"x\"\t\"y\"\r\n\r\n+1.0e0  0\r\n0 1\r\n-1 0\r\n# mid\r\n0 -1e0\r\n");
    const Outcome a = run({"circle", path("a.csv"), "--x", "x", "--y", "y"});
    const Outcome b = run({"circle", path("b.txt"), "--x", "x", "--y", "y"});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(text_number(a.out, "radius"), text_number(b.out, "radius"));
    EXPECT_EQ(text_number(a.out, "radius"), 1.0);
    // Without a header, by number.
    spit(path("c.csv"), "1,0\n0,1\n-1,0\n0,-1\n");
    const Outcome c = run({"circle", path("c.csv")});
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(text_number(c.out, "radius"), 1.0);
    // Samples written as whole numbers in floating-point notation.
    spit(path("s.txt"), "1.0e3\n-2.000e+02\n0\n5\n");
    const Outcome s = run({"demod", path("s.txt"), "--sample-freq", "100", "--averages-only"});
    ASSERT_EQ(s.status, 0) << s.err;
}

/* ---------------------------------------------------------------- bad input */

struct BadCase {
    // Shown through SCOPED_TRACE when the case fails; it is the only thing that tells the entries
    // of a table apart in the output.
    const char *name;
    const char *content;  // written to the file "in" (binary as given); null: no file
    std::vector<std::string> args;  // "@" stands for the file's path
    // 1 for an input or a setting rejected after the command line was understood. Errors of the
    // command line itself exit with 2 and are tested apart, in BadCommandLines.
    int status;
    std::string message;  // expected on standard error ("@" for the file's path)
};

std::string expand(const std::string &s, const std::string &file)
{
    // One pass over the text, with the path added to a separate string, so an '@' inside the path
    // is not replaced again. Each '@' in s is replaced; an expected message cannot hold a literal
    // one.
    std::string out;
    for (const char c : s) {
        out += c == '@' ? file : std::string(1, c);
    }
    return out;
}

TEST_F(ToolTest, BadInputNamesFileLineAndWhatWasWrong)
{
    const std::vector<BadCase> cases = {
        {"missing file", nullptr, {"demod", "@", "--sample-freq", "100"}, 1,
         "krevlin demod: cannot open '@': No such file or directory\n"},
        {"bad sample at line 4", "raw\n1\n2\n1x\n3\n", {"demod", "@", "--sample-freq", "100"}, 1,
         "krevlin demod: @:4: '1x' is not a number\n"},
        {"bad sample in a column", "t,raw\n0,1\n10,2\n20,2.5\n", {"demod", "@", "--column", "raw", "--sample-freq", "100"}, 1,
         "krevlin demod: @:4: column 'raw': '2.5' is not a 16-bit sample (a whole number within -32768 .. 32767)\n"},
        {"sample out of range", "1\n2\n32768\n", {"demod", "@", "--sample-freq", "100"}, 1,
         "krevlin demod: @:3: '32768' is not a 16-bit sample (a whole number within -32768 .. 32767)\n"},
        {"several columns, none chosen", "# x\nt,raw\n0,1\n", {"demod", "@", "--sample-freq", "100"}, 1,
         "krevlin demod: @:2: 2 fields; choose the column of samples with --column (a header name or a number from 1)\n"},
        {"no such column", "t,raw\n0,1\n", {"demod", "@", "--column", "adc", "--sample-freq", "100"}, 1,
         "krevlin demod: @: no column 'adc' (the header has: t, raw)\n"},
        {"column number too large", "0,1\n", {"demod", "@", "--column", "3", "--sample-freq", "100"}, 1,
         "krevlin demod: @: no column 3 (the rows have 2 fields, numbered from 1)\n"},
        {"a name without a header", "0,1\n", {"demod", "@", "--column", "raw", "--sample-freq", "100"}, 1,
         "krevlin demod: @: no header line to find column 'raw' in; give the column by its number (from 1)\n"},
        {"empty text", "# nothing\n\n", {"demod", "@", "--sample-freq", "100"}, 1,
         "krevlin demod: @: no data (the file is empty or holds only blank and '#' lines)\n"},
        {"header only", "raw\n", {"demod", "@", "--sample-freq", "100"}, 1,
         "krevlin demod: @: no data rows below the header\n"},
        {"odd binary", "\x01\x02\x03", {"demod", "@", "--format", "binary", "--sample-freq", "100"}, 1,
         "krevlin demod: @: 3 bytes, an odd number: not 16-bit samples (the last byte, at offset 2, has no pair)\n"},
        {"empty binary", "", {"demod", "@", "--format", "binary", "--sample-freq", "100"}, 1,
         "krevlin demod: @: empty, no samples\n"},
        {"window before sample 0", "1\n2\n3\n4\n", {"demod", "@", "--sample-freq", "100", "--sample-delay", "50", "--window-start", "39"}, 1,
         "krevlin demod: the averaging window starts before sample 0 (--window-start 39 ns is earlier than --sample-delay 50 ns by a sample or more)\n"},
        {"empty window", "1\n2\n3\n4\n", {"demod", "@", "--sample-freq", "100", "--window-length", "5"}, 1,
         "krevlin demod: the averaging window holds no sample (--window-length 5 ns is less than one sample at 100 MHz)\n"},
        {"iq window after the samples", "1\n2\n3\n4\n", {"demod", "@", "--scheme", "iq", "--sample-freq", "100", "--window-start", "40"}, 1,
         "krevlin demod: the averaging window holds no sample: it starts at sample 4, where the cut one short of the last leaves none of the 4 samples\n"},
        {"too few for iq", "1\n2\n3\n", {"demod", "@", "--scheme", "iq", "--sample-freq", "100"}, 1,
         "krevlin demod: @: 3 samples; IQ sampling needs at least 4\n"},
        {"full precision with iq", "1\n2\n3\n4\n", {"demod", "@", "--scheme", "iq", "--full-precision", "--sample-freq", "100"}, 1,
         "krevlin demod: --full-precision, --cycles and --period apply to the windowed scheme (IQ sampling at 1/4 in full precision: --cycles 1 --period 4 --full-precision)\n"},
        {"another IF without full precision", "1\n2\n3\n4\n", {"demod", "@", "--cycles", "1", "--period", "4", "--sample-freq", "100"}, 1,
         "krevlin demod: --cycles 1 --period 4: the 16-bit record road is at 3/14 only; add --full-precision\n"},
        {"IF pair with a common divisor", "1\n2\n3\n4\n", {"demod", "@", "--cycles", "2", "--period", "14", "--full-precision", "--sample-freq", "100"}, 1,
         "krevlin demod: --cycles 2 --period 14: the IF must make cycles whole periods in period samples, with 0 < 2 cycles < period and no common divisor\n"},
        {"IF at half the sampling frequency", "1\n2\n3\n4\n", {"demod", "@", "--cycles", "1", "--period", "2", "--full-precision", "--sample-freq", "100"}, 1,
         "krevlin demod: --cycles 1 --period 2: the IF must make cycles whole periods in period samples, with 0 < 2 cycles < period and no common divisor\n"},
        {"demod index with iq", "1\n2\n3\n4\n", {"demod", "@", "--scheme", "iq", "--demod-index", "2", "--sample-freq", "100"}, 1,
         "krevlin demod: --demod-index applies to the windowed scheme only (IQ sampling starts at phase 0 on the first sample)\n"},
        {"zero sampling frequency", "1\n", {"demod", "@", "--sample-freq", "0"}, 1,
         "krevlin demod: --sample-freq must be above 0 MHz\n"},
        {"calib missing column", "sent_I,sent_Q,out_I,out_Q\n1,2,3,4\n", {"calib", "@"}, 1,
         "krevlin calib: @: no column 'measured_I' (the header has: sent_I, sent_Q, out_I, out_Q)\n"},
        {"calib nan", "sent_I,sent_Q,measured_I,measured_Q\n1,0,1,0\n0,1,0,nan\n", {"calib", "@"}, 1,
         "krevlin calib: @:3: column 'measured_Q': 'nan' is not a finite number\n"},
        {"calib empty field", "sent_I,sent_Q,measured_I,measured_Q\n1,0,,0\n", {"calib", "@"}, 1,
         "krevlin calib: @:2: column 'measured_I': empty field, a number expected\n"},
        {"calib two points", "sent_I,sent_Q,measured_I,measured_Q\n1,0,1,0\n0,1,0,1\n", {"calib", "@"}, 1,
         "krevlin calib: @: 2 points; the fit of 6 parameters needs at least 3\n"},
        {"calib on a line", "sent_I,sent_Q,measured_I,measured_Q\n0,0,0,0\n1,0,1,1\n2,0,2,2\n3,0,3,3\n", {"calib", "@"}, 1,
         "krevlin calib: @: the sent points (columns 'sent_I', 'sent_Q') lie too close to a line: the fit is singular (rcond 0)\n"},
        {"circle short row", "x,y\n1,0\n0\n", {"circle", "@"}, 1,
         "krevlin circle: @:3: 1 field where line 1 has 2\n"},
        {"circle collinear", "1,1\n2,2\n3,3\n", {"circle", "@"}, 1,
         "krevlin circle: @: points too close to a line (rcond 0)\n"},
        {"circle infinity", "x,y\n1,0\n0,inf\n", {"circle", "@"}, 1,
         "krevlin circle: @:3: column 'y': 'inf' is not a finite number\n"},
        {"cosfit two phases", "0,1\n360,1\n90,2\n-270,2\n", {"cosfit", "@"}, 1,
         "krevlin cosfit: @: column 'column 1': phases too close together (rcond " + cosine_rcond({0, 360, 90, -270}) + ")\n"},
        {"number out of range", "x,y\n1,1e-400\n", {"circle", "@"}, 1,
         "krevlin circle: @:2: column 'y': '1e-400' is out of the range of a double\n"},
        {"sample out of the range of a double", "1\n1e400\n", {"demod", "@", "--sample-freq", "100"}, 1,
         "krevlin demod: @:2: '1e400' is not a 16-bit sample (a whole number within -32768 .. 32767)\n"},
        {"control characters shown escaped", "a\tb\n1\t\x01\n", {"circle", "@"}, 1,
         "krevlin circle: @:2: column 'b': '\\x01' is not a number\n"},
        {"long fields cut", "a,bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n1,2\n", {"circle", "@", "--y", "c"}, 1,
         "krevlin circle: @: no column 'c' (the header has: a, bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb...)\n"},
        {"directory", nullptr, {"cosfit", "/"}, 1,
         "krevlin cosfit: cannot read '/': it is a directory\n"},
    };
    refused(cases);
}

// The limit is tested from both sides: 65537 samples are refused and 65536 pass. The message says
// "at least" because a text file has to be read to be counted, and the tool gives up at the first
// sample too many.
TEST_F(ToolTest, TooManySamplesForTheRecordAreRefused)
{
    std::string text;
    for (int i = 0; i < 65537; ++i) {
        text += std::to_string(i % 2000 - 1000) + "\n";
    }
    spit(path("long.txt"), text);
    const Outcome r = run({"demod", path("long.txt"), "--sample-freq", "100", "-o", path("iq.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "krevlin demod: " + path("long.txt") +
                         ": at least 65537 samples, more than the 65536 a waveform record holds; "
                         "split the file (the iq scheme works on arrays of any length, for "
                         "IQ-sampled signals; --full-precision on captures of any length)\n");
    // Only the input is left: neither the output named with -o nor a temporary file was made.
    EXPECT_EQ(files(), (std::vector<std::string>{"long.txt"}));
    // 65536 pass.
    text.resize(text.rfind('\n', text.size() - 2) + 1);
    spit(path("long.txt"), text);
    const Outcome ok = run({"demod", path("long.txt"), "--sample-freq", "100", "-o", path("iq.csv")});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("(65536 samples)"), std::string::npos);
}

TEST_F(ToolTest, NothingIsWrittenWhenAnInputIsRejected)
{
    // An output file that exists keeps its content; no temporary file is
    // left behind; a new output file is not made.
    spit(path("old.csv"), "previous\n");
    spit(path("bad.csv"), "x,y\n1,0\n0,1\n-1,zero\n");
    spit(path("bad.txt"), "1\n2\n3\n4\nx5\n");
    // Each list ends with the output path, which the trace relies on. The errors come at different
    // moments, some at the last line of the input and one, for calib, at the missing columns; in
    // each case the folder must look as it did before.
    const std::vector<std::vector<std::string>> runs = {
        {"demod", path("bad.txt"), "--sample-freq", "100", "-o", path("old.csv")},
        {"demod", path("bad.txt"), "--sample-freq", "100", "-o", path("new.csv")},
        {"circle", path("bad.csv"), "-o", path("old.csv")},
        {"cosfit", path("bad.csv"), "-o", path("new.csv")},
        {"calib", path("bad.csv"), "-o", path("new.csv")},
    };
    for (const auto &args : runs) {
        SCOPED_TRACE(args[0] + " -o " + args.back());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(slurp(path("old.csv")), "previous\n");
        EXPECT_EQ(files(), (std::vector<std::string>{"bad.csv", "bad.txt", "old.csv"}));
    }
    // Accepted: the output replaces the old file whole, nothing else is left.
    const Outcome ok = run({"cosfit", kData + "/phase_scan.csv", "--json", "-o", path("old.csv")});
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(slurp(path("old.csv")).substr(0, 2), "{\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"bad.csv", "bad.txt", "old.csv"}));
    // An output that cannot be made.
    const Outcome nowhere = run({"cosfit", kData + "/phase_scan.csv", "-o", path("no/such/dir.txt")});
    EXPECT_EQ(nowhere.status, 4);
    EXPECT_EQ(nowhere.err.rfind("krevlin cosfit: cannot write '" + path("no/such/dir.txt") + "': ", 0), 0u)
        << nowhere.err;
}

TEST_F(ToolTest, BadCommandLines)
{
    // Only a fragment of each message is checked, with the status 2 and the start "krevlin: ".
    // That prefix has no subcommand in it, unlike the messages about data. The bounds tried are
    // the first values outside: index 14 at the period 14, and index 33 at the period 33.
    const struct {
        std::vector<std::string> args;
        std::string fragment;
    } cases[] = {
        {{"demod", kData + "/waveform_iq.txt"}, "--sample-freq is required"},
        {{"demod", kData + "/waveform_iq.txt", "--sample-freq", "fast"}, "--sample-freq"},
        {{"demod", kData + "/waveform_iq.txt", "--sample-freq", "inf"}, "must be a finite number"},
        {{"demod", kData + "/waveform_iq.txt", "--sample-freq", "100", "--scheme", "ssb"}, "--scheme"},
        {{"demod", kData + "/waveform_iq.txt", "--sample-freq", "100", "--demod-index", "14"}, "--demod-index"},
        {{"demod", kData + "/waveform_iq.txt", "--sample-freq", "100", "--full-precision", "--cycles", "7",
          "--period", "33", "--demod-index", "33"}, "--demod-index"},
        {{"demod", kData + "/waveform_iq.txt", "--sample-freq", "100", "--period", "0"}, "--period"},
        {{"demod", kData + "/waveform_iq.txt", "--sample-freq", "100", "--cycles", "-1"}, "--cycles"},
        {{"demod", kData + "/waveform_iq.txt", "--sample-freq", "100", "--averages-only", "-o", "x"}, "excludes"},
        {{"calib", kData + "/calib.csv", "--corr", "1,0,0"}, "--corr"},
        {{"circle", kData + "/circle.csv", "--aerr", "-1"}, "--aerr"},
        {{"circle", kData + "/circle.csv", "--max-iterations", "0"}, "--max-iterations"},
        {{"cosfit"}, "FILE is required"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : c.args[0]);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("krevlin: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// The subcommands as `krevlin --help` lists them (from the tool's registry).
std::vector<std::string> subcommands()
{
    const std::string out = kTool + " --help";
    std::FILE *p = popen(out.c_str(), "r");
    std::string text;
    char buf[4096];
    // Reads until the pipe gives no more bytes. The test of p comes first, so a popen that failed
    // leaves the text empty rather than reading from a null stream.
    for (std::size_t n; p != nullptr && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) {
        text.append(buf, n);
    }
    if (p != nullptr) {
        pclose(p);
    }
    std::vector<std::string> names;
    // 13 is the length of the heading "Subcommands:" with its line end, so the stream starts at
    // the first entry of the list.
    std::istringstream in(text.substr(text.find("Subcommands:\n") + 13));
    std::string line;
    // An entry is a line indented by two blanks, and the first line without that indent ends the
    // list. The stream extraction then skips the indent and takes the first word, the name.
    while (std::getline(in, line) && line.rfind("  ", 0) == 0) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        names.push_back(name);
    }
    return names;
}

TEST_F(ToolTest, EverySubcommandHasHelpWithAnExample)
{
    const auto subs = subcommands();
    // Guards the loop below: if the list could not be read, it would be empty and the test would
    // pass without having looked at a single subcommand.
    EXPECT_GE(subs.size(), 5u);
    for (const std::string &sub : subs) {
        SCOPED_TRACE(sub);
        const Outcome r = run({sub, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("Usage: krevlin " + sub), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  krevlin " + sub + " "), std::string::npos) << r.out;
        // The one table of exit statuses.
        EXPECT_NE(r.out.find("Exit status:\n  0  done\n  1  an input or a setting was rejected"),
                  std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\n  4  an output could not be written"), std::string::npos);
    }
}

// The examples given in --help run as written, from a folder that holds the
// sample files as examples/data.
TEST_F(ToolTest, HelpExamplesRun)
{
    // The examples name their inputs as examples/data/..., relative to the folder they run in. The
    // link makes that path valid inside the scratch folder, so files the examples write land there
    // and are removed with it.
    ASSERT_EQ(symlink((kData + "/..").c_str(), path("examples").c_str()), 0);
    for (const std::string &sub : subcommands()) {
        int examples = 0;
        const Outcome help = run({sub, "--help"});
        std::istringstream in(help.out);
        std::string line, command;
        while (std::getline(in, line)) {
            // Outside an example only a line that starts with two blanks and "krevlin " is taken.
            // Once a command has begun, the lines that continue it are accepted whatever they
            // start with.
            if (command.empty() && line.rfind("  krevlin ", 0) != 0) {
                continue;
            }
            const bool more = !line.empty() && line.back() == '\\';
            // Drops the closing backslash and joins the next line directly. The indent of that
            // line is kept and serves as the blank between the arguments.
            command += line.substr(0, more ? line.size() - 1 : line.size());
            if (more) {
                continue;
            }
            SCOPED_TRACE(command);
            // Cuts off the program name, 8 characters with its blank, so that the tool under test
            // is run and not a krevlin found on the PATH. The rest goes to the shell unquoted, as
            // a user would type it.
            const std::string args = command.substr(command.find("krevlin ") + 8);
            const std::string cmd = "cd " + shell_quote(dir_) + " && " + shell_quote(kTool) + " " +
                                    args + " >/dev/null 2>" + shell_quote(path(".stderr"));
            const int w = std::system(cmd.c_str());
            EXPECT_TRUE(WIFEXITED(w) && WEXITSTATUS(w) == 0) << slurp(path(".stderr"));
            ++examples;
            command.clear();
        }
        // Without this a change in the layout of the help, after which no line is recognised as an
        // example, would leave the test passing with nothing run.
        EXPECT_GE(examples, 1) << sub;
    }
}

} // namespace

namespace {

/* ------------------------------------------------ output paths and failures */

// Runs the tool with standard output on `outFd` (-1: a file of the scratch
// folder) and, when fsize > 0, a file size limit of that many bytes.
Outcome run_child(const std::string &dir, const std::vector<std::string> &args, int outFd,
                  rlim_t fsize = 0)
{
    const std::string out = dir + "/.stdout", err = dir + "/.stderr";
    // The harness's run() gives no hold on the descriptors and limits of the process, so the child
    // is made by hand. What is set up between the fork and execv holds for the tool alone; the
    // test program keeps its own streams and limits.
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = outFd >= 0 ? outFd : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        // Set after the two files are open, and in force for each file the tool writes, its
        // standard output included. A write past the limit raises SIGXFSZ, whose default action
        // ends the process, so the ordinary exit status the tests expect needs the tool to outlive
        // that signal.
        if (fsize > 0) {
            const struct rlimit lim = {fsize, fsize};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        // The pointers refer to the strings of args and kTool, which live until execv has replaced
        // the process. The list must end with a null pointer, as execv has no other way to tell
        // its length.
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(kTool.c_str()));
        for (const auto &a : args) {
            argv.push_back(const_cast<char *>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(kTool.c_str(), argv.data());
        // Reached only if execv failed. _exit and not exit, so that the child does not flush the
        // buffers of the test program or run its exit handlers a second time. 127 is the status a
        // shell gives for a command it cannot run.
        _exit(127);
    }
    int w = 0;
    waitpid(pid, &w, 0);
    Outcome r;
    // A process ended by a signal has no exit status and gives -1 here, so a tool killed by
    // SIGPIPE or SIGXFSZ fails the comparison with 4.
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    // The captures stand in the scratch folder itself; removed, they do not appear in files(),
    // which the tests compare with the exact names expected.
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

struct stat stat_of(const std::string &p)
{
    struct stat st;
    std::memset(&st, 0, sizeof st);
    // lstat and not stat: a symbolic link is described itself and not the file it points to, which
    // is what the tests ask about. For a path that does not exist the cleared structure comes
    // back, whose mode is no kind of file.
    lstat(p.c_str(), &st);
    return st;
}

} // namespace

// An output path may be something other than a plain file with one name. For each kind the test
// checks two things: the reader at the far end gets the same bytes as on standard output, and the
// object keeps its kind, its inode or its mode.
TEST_F(ToolTest, OutputPathsThatAreNotPlainFilesAreWrittenThrough)
{
    const std::vector<std::string> cosfit = {"cosfit", kData + "/phase_scan.csv", "--json", "-o"};
    // The reference for all the targets below: the same command writing to standard output. The
    // fit is deterministic, so the contents can be compared byte for byte.
    const Outcome plain = run({"cosfit", kData + "/phase_scan.csv", "--json"});
    ASSERT_EQ(plain.status, 0);
    const auto with = [&](const std::string &target) {
        std::vector<std::string> a = cosfit;
        a.push_back(target);
        return a;
    };
    // A symbolic link: followed, the link stays a link.
    spit(path("target.json"), "old\n");
    // The target is relative, so it is resolved from the folder of the link and not from the one
    // the tool runs in. Renaming a temporary file over the link's own name would replace the link
    // and leave target.json with the old content.
    ASSERT_EQ(symlink("target.json", path("link.json").c_str()), 0);
    EXPECT_EQ(run(with(path("link.json"))).status, 0);
    EXPECT_TRUE(S_ISLNK(stat_of(path("link.json")).st_mode));
    EXPECT_EQ(slurp(path("target.json")), plain.out);
    // A dangling link: its target is made.
    ASSERT_EQ(symlink("made.json", path("dangling.json").c_str()), 0);
    EXPECT_EQ(run(with(path("dangling.json"))).status, 0);
    EXPECT_TRUE(S_ISLNK(stat_of(path("dangling.json")).st_mode));
    EXPECT_EQ(slurp(path("made.json")), plain.out);
    // A hard link: both names keep one file, with the new content.
    spit(path("a.json"), "old\n");
    // A new file renamed over a.json would get an inode of its own and leave b.json with the old
    // content. The equal inode together with the new content under the other name shows that the
    // one file was rewritten.
    ASSERT_EQ(link(path("a.json").c_str(), path("b.json").c_str()), 0);
    EXPECT_EQ(run(with(path("a.json"))).status, 0);
    EXPECT_EQ(stat_of(path("a.json")).st_ino, stat_of(path("b.json")).st_ino);
    EXPECT_EQ(slurp(path("b.json")), plain.out);
    // The mode of the file replaced is kept.
    spit(path("private.json"), "old\n");
    // 0600 differs from what the usual creation mask gives a new file, so a replacement made
    // without copying the mode would open a private file to other readers, and the check below
    // would see it.
    ASSERT_EQ(chmod(path("private.json").c_str(), 0600), 0);
    EXPECT_EQ(run(with(path("private.json"))).status, 0);
    EXPECT_EQ(stat_of(path("private.json")).st_mode & 07777, 0600u);
    EXPECT_EQ(slurp(path("private.json")), plain.out);
    // A name of 255 bytes (the longest a directory entry holds).
    const std::string longName = path(std::string(250, 'n') + ".json");
    EXPECT_EQ(run(with(longName)).status, 0);
    EXPECT_EQ(slurp(longName), plain.out);
    // A FIFO stays a FIFO; its reader gets the output.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // The reader must already be on its way when the tool runs: opening a FIFO for writing blocks
    // until someone opens it for reading. The "&" lets std::system return while cat waits in the
    // background.
    const std::string reader = "cat " + shell_quote(path("fifo")) + " > " + shell_quote(path("fifo.out")) + " &";
    ASSERT_EQ(std::system(reader.c_str()), 0);
    EXPECT_EQ(run(with(path("fifo"))).status, 0);
    // The tool may exit before cat has copied the data to its file, so the test polls until that
    // file is no longer empty before it reads it.
    std::system(("while [ ! -s " + shell_quote(path("fifo.out")) + " ]; do sleep 0.01; done; wait").c_str());
    EXPECT_TRUE(S_ISFIFO(stat_of(path("fifo")).st_mode));
    EXPECT_EQ(slurp(path("fifo.out")), plain.out);
    // A device node of our own (the null device's numbers) stays a device.
    if (mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        // Making a device node needs a privilege that ordinary users do not have. That part is
        // then left out with a printed line, while the rest of the test has still run.
        std::printf("[ SKIPPED  ] device node: mknod is not permitted here (%s)\n", std::strerror(errno));
    } else {
        EXPECT_EQ(run(with(path("null"))).status, 0);
        EXPECT_TRUE(S_ISCHR(stat_of(path("null")).st_mode));
    }
    // Nothing else is left in the folder (no temporary file).
    for (const auto &f : files()) {
        EXPECT_NE(f.rfind(".krevlin-", 0), 0u) << f;
    }
}

TEST_F(ToolTest, OutputNamingTheInputIsRefused)
{
    // Works on a copy, since the sample file itself would be at stake if the refusal failed. The
    // alias has another name but leads to the same file, so comparing the two paths as text would
    // not be enough to notice it.
    spit(path("scan.csv"), slurp(kData + "/phase_scan.csv"));
    ASSERT_EQ(symlink("scan.csv", path("alias.csv").c_str()), 0);
    for (const std::string &o : {path("scan.csv"), path("alias.csv")}) {
        SCOPED_TRACE(o);
        const Outcome r = run({"cosfit", path("scan.csv"), "-o", o});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "krevlin cosfit: -o '" + o + "' would overwrite the input '" +
                             path("scan.csv") + "'\n");
        // The input must still be complete: an output opened for writing before the check would
        // already have emptied it.
        EXPECT_EQ(slurp(path("scan.csv")), slurp(kData + "/phase_scan.csv"));
    }
}

TEST_F(ToolTest, FailedWritesExitWithStatusFourAndNameTheStream)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Closed before the children are forked, so that none of them inherits a read end; one left
    // open anywhere would let the writes succeed until the pipe was full. The message "Broken
    // pipe" is the EPIPE error, which a program sees only if SIGPIPE does not end it first.
    close(fds[0]);  // a pipe nobody reads: every write fails
    const std::string wave = kData + "/waveform.csv";
    const std::string stdoutFailed =
        "cannot write to standard output: Broken pipe (part of the output may have been written)\n";
    // The cases cover each subcommand and, for demod, the summary as text and as JSON, the summary
    // after a CSV to a file, and the CSV itself. demo reports in a shorter form, without its own
    // name or the reason.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"demod", wave, "--column", "raw", "--sample-freq", "100", "--averages-only"},
         "krevlin demod: " + stdoutFailed},
        {{"demod", wave, "--column", "raw", "--sample-freq", "100", "--averages-only", "--json"},
         "krevlin demod: " + stdoutFailed},
        {{"demod", wave, "--column", "raw", "--sample-freq", "100", "-o", path("iq.csv")},
         "krevlin demod: " + stdoutFailed},
        {{"demod", wave, "--column", "raw", "--sample-freq", "100"}, "krevlin demod: " + stdoutFailed},
        {{"calib", kData + "/calib.csv"}, "krevlin calib: " + stdoutFailed},
        {{"circle", kData + "/circle.csv", "--x", "I", "--y", "Q"}, "krevlin circle: " + stdoutFailed},
        {{"cosfit", kData + "/phase_scan.csv"}, "krevlin cosfit: " + stdoutFailed},
        {{"demo", "--no-timing"}, "krevlin: cannot write to standard output\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const Outcome r = run_child(dir_, c.args, fds[1]);
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.err, c.message);
    }
    close(fds[1]);
    // The CSV was complete when the summary failed: it is in place.
    EXPECT_EQ(csv_rows(slurp(path("iq.csv"))).size(), 4201u);
    std::remove(path("iq.csv").c_str());
    // A file size limit: the old content of the file given with -o stays, no
    // temporary file is left; standard output to a regular file likewise fails.
    spit(path("old.csv"), "previous\n");
    // 4096 bytes are far less than 4200 rows need, so the write fails part of the way through. The
    // old content can survive only if the new one is first written somewhere else, and the listing
    // shows that this partial file is gone.
    const Outcome big = run_child(
        dir_, {"demod", wave, "--column", "raw", "--sample-freq", "100", "-o", path("old.csv")}, -1, 4096);
    EXPECT_EQ(big.status, 4);
    EXPECT_EQ(big.err, "krevlin demod: cannot write to '" + path("old.csv") +
                           "': File too large (the file keeps its old content)\n");
    EXPECT_EQ(slurp(path("old.csv")), "previous\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"old.csv"}));
    const Outcome fresh = run_child(
        dir_, {"demod", wave, "--column", "raw", "--sample-freq", "100", "-o", path("new.csv")}, -1, 4096);
    EXPECT_EQ(fresh.status, 4);
    // For a name that did not exist before, the failed run leaves no file at all, not even an
    // empty or a partial one.
    EXPECT_EQ(files(), (std::vector<std::string>{"old.csv"}));
    // A full device of our own.
    if (mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        std::printf("[ SKIPPED  ] full device: mknod is not permitted here (%s)\n", std::strerror(errno));
    } else {
        const Outcome full = run({"cosfit", kData + "/phase_scan.csv", "-o", path("full")});
        EXPECT_EQ(full.status, 4);
        // A device is written directly, with no temporary file in between, so the message warns
        // that part of the output may be there; for a regular file it can promise the old content
        // instead.
        EXPECT_EQ(full.err, "krevlin cosfit: cannot write to '" + path("full") +
                                "': No space left on device (part of the output may have been "
                                "written there)\n");
    }
}

TEST_F(ToolTest, RefusalsOfDegenerateFitsWindowsAndSettings)
{
    const std::string circle = kData + "/circle.csv";
    // Eight points on a circle of radius 5, of which --xerr 0.1 keeps the two at x = 0.
    const char *twoKept = "0,5\n0,-5\n5,0\n-5,0\n3,4\n-3,4\n3,-4\n-3,-4\n";
    // The window cases lie at the edge of a double: four samples at 1e-308 MHz would last 4e311
    // ns, more than a double holds, and 1e308 ns at 100 MHz is 1e307 samples, more than a count
    // holds. In the last case x.bin is not made, so the message about --column comes before any
    // attempt to open the file.
    const std::vector<BadCase> cases = {
        {"rejection keeps no point", nullptr, {"circle", circle, "--x", "I", "--y", "Q", "--xerr", "0"}, 1,
         "krevlin circle: " + circle + ": the outlier rejection kept 0 points; a circle needs at least 3 (loosen --xerr, --yerr or --aerr)\n"},
        {"rejection keeps two points", twoKept, {"circle", "@", "--xerr", "0.1"}, 1,
         "krevlin circle: @: the outlier rejection kept 2 points; a circle needs at least 3 (loosen --xerr, --yerr or --aerr)\n"},
        {"rejection keeps three points on a line", "0,5\n0,-5\n0,1\n5,0\n-5,0\n3,4\n-3,4\n3,-4\n-3,-4\n", {"circle", "@", "--xerr", "0.1"}, 1,
         "krevlin circle: @: the points the outlier rejection kept lie too close to a line (rcond 0)\n"},
        // The library's verdict on the degenerate sets that got three answers before.
        {"a bump of 1e-7 on a line, kasa", "0,0\n1,1e-7\n2,0\n3,0\n", {"circle", "@"}, 1,
         "krevlin circle: @: points too close to a line (rcond 3.74e-08)\n"},
        {"a bump of 1e-7 on a line, hyper", "0,0\n1,1e-7\n2,0\n3,0\n", {"circle", "@", "--method", "hyper"}, 1,
         "krevlin circle: @: points too close to a line (rcond 3.74e-08)\n"},
        {"a bump of 1e-7 on a line, geometric", "0,0\n1,1e-7\n2,0\n3,0\n", {"circle", "@", "--method", "geometric"}, 1,
         "krevlin circle: @: points too close to a line (rcond 3.74e-08)\n"},
        {"a bump of 1e-7 on a line, robust", "0,0\n1,1e-7\n2,0\n3,0\n", {"circle", "@", "--aerr", "2"}, 1,
         "krevlin circle: @: points too close to a line (rcond 3.74e-08)\n"},
        {"phases 0, -1e-20, 90", "0,1\n-1e-20,2\n90,3\n", {"cosfit", "@"}, 1,
         "krevlin cosfit: @: column 'column 1': phases too close together (rcond " + cosine_rcond({0, -1e-20, 90}) + ")\n"},
        {"phases 0, 1e-13, 2e-13", "0,1\n1e-13,2\n2e-13,3\n", {"cosfit", "@"}, 1,
         "krevlin cosfit: @: column 'column 1': phases too close together (rcond " + cosine_rcond({0, 1e-13, 2e-13}) + ")\n"},
        {"distance limit keeps no point", nullptr, {"circle", circle, "--x", "I", "--y", "Q", "--aerr", "0.5"}, 1,
         "krevlin circle: " + circle + ": the outlier rejection kept 0 points; a circle needs at least 3 (loosen --xerr, --yerr or --aerr)\n"},
        {"a tiny sampling frequency, no window given", "1\n2\n3\n4\n", {"demod", "@", "--sample-freq", "1e-308"}, 1,
         "krevlin demod: --sample-freq 1e-308 MHz is too low: 4 samples last longer than a time in ns holds (give --window-length)\n"},
        {"a negative window length", "1\n2\n3\n4\n", {"demod", "@", "--sample-freq", "100", "--window-length", "-1e308"}, 1,
         "krevlin demod: the averaging window's length is negative (--window-length -1e+308 ns)\n"},
        {"a window too long", "1\n2\n3\n4\n", {"demod", "@", "--sample-freq", "100", "--window-length", "1e308"}, 1,
         "krevlin demod: the averaging window is longer than a count of samples holds (--window-length 1e+308 ns at --sample-freq 100 MHz)\n"},
        {"a window starting too far", "1\n2\n3\n4\n", {"demod", "@", "--sample-freq", "100", "--window-start", "1.7976931348623157e308"}, 1,
         "krevlin demod: the averaging window starts too far from sample 0 for a count of samples (--window-start 1.7976931348623157e+308 ns, --sample-delay 0 ns, --sample-freq 100 MHz)\n"},
        {"--column with binary by extension", "\x01\x02", {"demod", path("x.bin"), "--column", "2", "--sample-freq", "100"}, 1,
         "krevlin demod: --column applies to text files, not to binary samples\n"},
    };
    refused(cases);
}

// A first line that is a mistyped number is data, refused with file and line
// (it was taken for a header and dropped).
TEST_F(ToolTest, AMalformedFirstSampleIsNotAHeader)
{
    // Each of these looks like a number but is not one as a whole: another base, a separator, an
    // exponent without digits, a sign alone, quotes, two decimal points. Taken for a header, such
    // a line would silently cost the capture its first sample.
    for (const std::string first : {"0x10", "1_000", "5e", "+", "'7'", ".5.5"}) {
        SCOPED_TRACE(first);
        spit(path("in.txt"), first + "\n1\n2\n3\n");
        const Outcome r = run({"demod", path("in.txt"), "--sample-freq", "100"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "krevlin demod: " + path("in.txt") + ":1: '" + first + "' is not a number\n");
        // In a table too: the row is data when no field is a name.
        spit(path("in.csv"), "0," + first + "\n1,2\n2,3\n3,4\n");
        const Outcome t = run({"circle", path("in.csv")});
        EXPECT_EQ(t.status, 1);
        EXPECT_EQ(t.err, "krevlin circle: " + path("in.csv") + ":1: column 'column 2': '" + first +
                             "' is not a number\n");
    }
    // A header still is one.
    spit(path("h.txt"), "raw\n1\n2\n3\n4\n");
    const Outcome h = run({"demod", path("h.txt"), "--sample-freq", "100", "--averages-only"});
    EXPECT_EQ(h.status, 0) << h.err;
    // Four samples out of five lines: the name on the first line is taken as the header and not
    // counted.
    EXPECT_NE(h.out.find("(4 samples)"), std::string::npos);
}

TEST_F(ToolTest, MessagesAndFormsThatMisledBefore)
{
    // One sample, not "1 samples".
    spit(path("one.txt"), "7\n");
    const Outcome one = run({"demod", path("one.txt"), "--sample-freq", "100", "--averages-only"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find(path("one.txt") + " (1 sample)\n"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("samples 0 to 0 (1 sample)\n"), std::string::npos) << one.out;
    // Range refusals give their bounds briefly (no 309-digit limit).
    const Outcome range = run({"demod", path("one.txt"), "--sample-freq", "100", "--demod-index", "-1"});
    EXPECT_EQ(range.status, 2);
    // Only the first line of standard error is compared, so whatever the tool adds below the
    // refusal does not matter here.
    EXPECT_EQ(range.err.substr(0, range.err.find('\n')),
              "krevlin: --demod-index: must be a whole number within 0 .. 2147483646, not '-1'");
    // Blanks around a number are accepted on both sides.
    for (const char *freq : {" 100", "100 ", " 100 "}) {
        const Outcome b = run({"demod", path("one.txt"), "--sample-freq", freq, "--demod-index", "3 ",
                               "--averages-only", "--json"});
        EXPECT_EQ(b.status, 0) << freq << b.err;
        EXPECT_EQ(json_number(b.out, "sampleFreq_MHz"), 100.0);
        EXPECT_EQ(json_number(b.out, "demodCoefIdCur"), 3.0);
    }
    // Line ends of old Macs: a lone CR ends a line; CRLF is one end.
    spit(path("cr.txt"), "1\r2\r\n3\r4");
    const Outcome cr = run({"demod", path("cr.txt"), "--scheme", "iq", "--sample-freq", "100",
                            "--averages-only"});
    ASSERT_EQ(cr.status, 0) << cr.err;
    EXPECT_NE(cr.out.find("(4 samples)"), std::string::npos) << cr.out;
    // A file name that is not UTF-8 is escaped in the JSON (U+FFFD for each
    // stray byte), a valid one is kept.
    const std::string odd = path("caf\xe9\xc3\xa9.txt");
    spit(odd, "1\n2\n3\n4\n");
    const Outcome js = run({"demod", odd, "--sample-freq", "100", "--averages-only", "--json"});
    ASSERT_EQ(js.status, 0) << js.err;
    EXPECT_NE(js.out.find("\"input\": \"" + path("caf\\ufffd\xc3\xa9.txt") + "\""), std::string::npos)
        << js.out;
}

TEST_F(ToolTest, LongInputsAreRefusedBeforeTheyAreReadWhole)
{
    // A sparse file of 4 GiB: refused from its size, without reading it.
    const std::string sparse = path("sparse.bin");
    // ftruncate sets the size without writing data, so the file takes up almost no room on the
    // disk. 4 GiB at two bytes a sample are 2147483648 samples, one more than a signed 32-bit
    // integer holds.
    const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4LL << 30), 0);
    close(fd);
    const Outcome record = run({"demod", sparse, "--sample-freq", "100"});
    EXPECT_EQ(record.status, 1);
    EXPECT_EQ(record.err, "krevlin demod: " + sparse +
                              ": 2147483648 samples, more than the 65536 a waveform record holds; "
                              "split the file (the iq scheme works on arrays of any length, for "
                              "IQ-sampled signals; --full-precision on captures of any length)\n");
    // The iq scheme has no limit of 65536 samples but one of memory: 2147483648 samples at 6 bytes
    // are about 12.9e9 bytes, against the 4294967296 of the default --max-memory. In full
    // precision the same count at 18 bytes is set against 1G.
    const Outcome iq = run({"demod", sparse, "--scheme", "iq", "--sample-freq", "100"});
    EXPECT_EQ(iq.status, 1);
    EXPECT_EQ(iq.err, "krevlin demod: " + sparse +
                          ": 2147483648 samples, 6 bytes a sample in memory: more than --max-memory "
                          "4G (4294967296 bytes) allows\n");
    const Outcome full = run({"demod", sparse, "--full-precision", "--sample-freq", "100",
                              "--max-memory", "1G"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "krevlin demod: " + sparse +
                            ": 2147483648 samples, 18 bytes a sample in memory: more than "
                            "--max-memory 1G (1073741824 bytes) allows\n");
    // An endless input: refused as soon as the limit is passed (binary), or
    // at the first line longer than a text line may be.
    const Outcome zero = run({"demod", "/dev/zero", "--format", "binary", "--sample-freq", "100"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.err.rfind("krevlin demod: /dev/zero: at least ", 0), 0u) << zero.err;
    EXPECT_NE(zero.err.find(" samples, more than the 65536 a waveform record holds"), std::string::npos);
    const Outcome zeroIq = run({"demod", "/dev/zero", "--format", "binary", "--scheme", "iq",
                                "--sample-freq", "100", "--max-memory", "1M"});
    EXPECT_EQ(zeroIq.status, 1);
    EXPECT_NE(zeroIq.err.find("6 bytes a sample in memory: more than --max-memory 1M (1048576 bytes) allows"),
              std::string::npos) << zeroIq.err;
    // Zero bytes hold no line end, so read as text the device is one endless line; the limit on
    // the length of a line is what stops the reading.
    const Outcome text = run({"demod", "/dev/zero", "--sample-freq", "100"});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "krevlin demod: /dev/zero:1: a line longer than 1048576 bytes: not a text of numbers\n");
    const Outcome badLimit = run({"demod", sparse, "--sample-freq", "100", "--max-memory", "lots"});
    EXPECT_EQ(badLimit.status, 2);
}

/* ---------------------------------------------------------- real captures */

TEST_F(ToolTest, StandardInputReadsAsAFileDoes)
{
    const std::string wave = kData + "/waveform.csv";
    const std::vector<std::string> args = {"--column", "raw", "--sample-freq", "100", "--window-start",
                                           "1400", "--averages-only", "--json"};
    std::vector<std::string> fromFile = {"demod", wave};
    fromFile.insert(fromFile.end(), args.begin(), args.end());
    const Outcome f = run(fromFile);
    ASSERT_EQ(f.status, 0) << f.err;
    std::string cmd = "cat " + shell_quote(wave) + " | " + shell_quote(kTool) + " demod -";
    for (const auto &a : args) {
        cmd += " " + shell_quote(a);
    }
    // run() offers no standard input, so the pipeline goes through a shell. Its exit status is
    // that of the last command, the tool, and this is what pclose returns below.
    std::FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) {
        out.append(buf, n);
    }
    EXPECT_EQ(pclose(p), 0);
    // The same numbers; only the name of the input differs.
    const std::string named = "\"input\": \"" + wave + ", column 'raw'\"";
    std::string expected = f.out;
    // Puts the name for standard input in the place of the path, and nothing else, so that the
    // remaining text must match character for character, the column in the name included.
    expected.replace(expected.find(named), named.size(), "\"input\": \"standard input, column 'raw'\"");
    EXPECT_EQ(out, expected);
    // Binary from standard input: the same as the file.
    const std::string bin = kData + "/waveform.bin";
    const Outcome fb = run({"demod", bin, "--sample-freq", "125", "--averages-only"});
    const std::string sh = shell_quote(kTool) + " demod - --format binary --sample-freq 125 --averages-only < " +
                           shell_quote(bin) + " > " + shell_quote(path("out.txt"));
    ASSERT_EQ(std::system(sh.c_str()), 0);
    const std::string fromStdin = slurp(path("out.txt"));
    // The lines before "scheme" name the input and differ between the two runs; from there on the
    // reports have to be equal. The first line of the one from standard input is checked apart.
    EXPECT_EQ(fromStdin.substr(fromStdin.find("\nscheme")), fb.out.substr(fb.out.find("\nscheme")));
    EXPECT_EQ(fromStdin.rfind("input            standard input, 16-bit little-endian binary (8192 samples)\n", 0), 0u)
        << fromStdin;
}

TEST_F(ToolTest, PulsesOfOneCaptureAgainstTheRecordRoadOfEach)
{
    // Three pulses of 4096 samples with 100 samples between them, and a tail
    // that makes no pulse.
    const auto raw = binary_raw(kData + "/waveform.bin");
    // Each pulse takes 2600 samples and the gap after it 100, so pulses start at 0, 2700 and 5400.
    // Three of them with their gaps use 8100 of the 8192 samples, and the 92 left over are those
    // named in the tool's note.
    const long len = 2600, skip = 100;
    const Outcome r = run({"demod", kData + "/waveform.bin", "--sample-freq", "100", "--window-start", "100",
                           "--window-length", "20000", "--amp-scale", "5e-5", "--phase-offset", "170",
                           "--pulses", "--record-length", std::to_string(len), "--record-skip",
                           std::to_string(skip), "-o", path("pulses.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "krevlin demod: note: " + kData + "/waveform.bin, 16-bit little-endian binary: the last "
                         "92 samples make no whole pulse and are not used\n");
    const auto rows = csv_rows(slurp(path("pulses.csv")));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"pulse", "windowStart", "windowLength", "I", "Q", "amp",
                                                 "pha_deg", "ampStd_pct", "ampP2p_pct", "phaStd_deg",
                                                 "phaP2p_deg"}));
    std::vector<double> amps;
    for (long p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        // The samples of pulse p alone, given to a record of their own: demodulation and window
        // start afresh on each pulse, so its first sample has index 0, whatever its place in the
        // capture.
        const std::vector<std::int16_t> pulse(raw.begin() + p * (len + skip), raw.begin() + p * (len + skip) + len);
        const RecordRun ref = record_road(pulse, 100, 0, 100, 20000, 5e-5, 170, 0);
        const auto &row = rows[static_cast<std::size_t>(p) + 1];
        EXPECT_EQ(row[0], std::to_string(p));
        // Window start and length are counted within the pulse: 100 ns at 100 MHz is sample 10 and
        // 20000 ns are 2000 samples, the same for all three.
        EXPECT_EQ(row[1], "10");
        EXPECT_EQ(row[2], "2000");
        EXPECT_EQ(std::strtod(row[3].c_str(), nullptr), ref.wf->avgDataI);
        EXPECT_EQ(std::strtod(row[4].c_str(), nullptr), ref.wf->avgDataQ);
        EXPECT_EQ(std::strtod(row[5].c_str(), nullptr), ref.wf->avgDataAmp);
        EXPECT_EQ(std::strtod(row[6].c_str(), nullptr), ref.wf->avgDataPha_deg);
        // The stability over the window, from the record's per-sample values.
        double sa = 0, sp = 0, lo = HUGE_VAL, hi = -HUGE_VAL, plo = HUGE_VAL, phi = -HUGE_VAL;
        std::vector<double> d(2000);
        for (int i = 0; i < 2000; ++i) {
            const double a = ref.wf->wfAmp[10 + i];
            double e = ref.wf->wfPha_deg[10 + i] - ref.wf->avgDataPha_deg;
            // Brings the deviation from the mean phase into the range from -180 up to 180. A
            // sample at 179 against a mean of -179 gives 358, floor(538 / 360) is 1, and -2
            // remains. Without it one sample beyond the wrap would add 360 degrees to the
            // peak-to-peak value.
            e -= 360.0 * std::floor((e + 180.0) / 360.0);
            d[static_cast<std::size_t>(i)] = e;
            sa += a;
            sp += e;
            lo = std::min(lo, a);
            hi = std::max(hi, a);
            plo = std::min(plo, e);
            phi = std::max(phi, e);
        }
        double va = 0, vp = 0;
        for (int i = 0; i < 2000; ++i) {
            // A second pass, as it needs the mean from the first. The sum of squares is divided by
            // 2000 and not by 1999: the standard deviation is that of the window itself, not an
            // estimate from a sample.
            va += (ref.wf->wfAmp[10 + i] - sa / 2000) * (ref.wf->wfAmp[10 + i] - sa / 2000);
            vp += (d[static_cast<std::size_t>(i)] - sp / 2000) * (d[static_cast<std::size_t>(i)] - sp / 2000);
        }
        const double m = ref.wf->avgDataAmp;
        EXPECT_NEAR(std::strtod(row[7].c_str(), nullptr), 100 * std::sqrt(va / 2000) / m, 1e-12);
        EXPECT_NEAR(std::strtod(row[8].c_str(), nullptr), 100 * (hi - lo) / m, 1e-12);
        EXPECT_NEAR(std::strtod(row[9].c_str(), nullptr), std::sqrt(vp / 2000), 1e-12);
        EXPECT_NEAR(std::strtod(row[10].c_str(), nullptr), phi - plo, 1e-12);
        amps.push_back(static_cast<double>(ref.wf->avgDataAmp));
    }
    // The pulse-to-pulse statistics.
    EXPECT_EQ(text_number(r.out, "pulses"), 3);
    // The text searched for is 13 characters long with its two line ends, so the number is read
    // right behind "mean" and its two blanks. The search includes the heading because the word
    // "mean" alone could belong to another quantity.
    const std::size_t at = r.out.find("\namp\n  mean  ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(std::strtod(r.out.c_str() + at + 13, nullptr), (amps[0] + amps[1] + amps[2]) / 3);
    // JSON Lines: one object a line.
    const Outcome j = run({"demod", kData + "/waveform.bin", "--sample-freq", "100", "--pulses",
                           "--record-length", "4096", "--json", "-o", path("pulses.jsonl")});
    ASSERT_EQ(j.status, 0) << j.err;
    const std::string lines = slurp(path("pulses.jsonl"));
    // 8192 samples in pulses of 4096 with no gap make two pulses, hence two objects and two line
    // ends. With no window given, each pulse is averaged over all its samples.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
    EXPECT_EQ(lines.rfind("{\"pulse\": 0, \"windowStart\": 0, \"windowLength\": 4096, \"I\": ", 0), 0u) << lines;
    EXPECT_EQ(json_number(j.out, "pulses"), 2);
}

// The bad file stands between two good ones, the same file twice. Its error is reported and makes
// the status 1, but the file after it is still processed; the output then holds the header and two
// rows, and the summary counts 2 files.
TEST_F(ToolTest, SeveralFilesOneRowEachPastABadOne)
{
    spit(path("bad.txt"), "1\n2\nx\n");
    const std::string a = kData + "/waveform_iq.txt";
    const Outcome r = run({"demod", a, path("bad.txt"), a, "--scheme", "iq", "--sample-freq", "100",
                           "--window-start", "1000", "--window-length", "8000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("krevlin demod: " + path("bad.txt") + ":3: 'x' is not a number\n"), std::string::npos) << r.err;
    const auto rows = csv_rows(r.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "file");
    const auto raw = lines_raw(a);
    std::vector<std::int16_t> I(raw.size()), Q(raw.size());
    ASSERT_EQ(ORVIK_rfDemod_IQ(raw.data(), static_cast<int>(raw.size()), I.data(), Q.data()), 0);
    for (std::size_t k = 1; k < 3; ++k) {
        EXPECT_EQ(rows[k][0], a);
        EXPECT_EQ(rows[k][1], "0");
        EXPECT_EQ(std::strtod(rows[k][4].c_str(), nullptr), MATHLIB_avg_short(I.data() + 100, 800));
        EXPECT_EQ(std::strtod(rows[k][5].c_str(), nullptr), MATHLIB_avg_short(Q.data() + 100, 800));
    }
    EXPECT_EQ(text_number(r.err, "files"), 2);
}

// With the default window the fit starts at sample 0, so its phase index is the demodulation index
// 2 itself. The sample count exceeds a record's, so any split into pieces would have to carry the
// phase of the period across the joints to pass.
TEST_F(ToolTest, LongCaptureAtThreeFourteenthsInFullPrecisionIsOneLibraryCall)
{
    // 100000 samples: more than a record, in one call of KREV_demodNearIQ.
    std::mt19937 gen(9);
    const auto raw = random_capture(path("long.bin"), gen, 100000, -30000, 30000);
    const Outcome r = run({"demod", path("long.bin"), "--sample-freq", "100", "--full-precision",
                           "--demod-index", "2", "-o", path("iq.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<double> I(raw.size()), Q(raw.size());
    ASSERT_EQ(KREV_demodNearIQ(raw.data(), 100000, 3, 14, 2, I.data(), Q.data()), 0);
    expect_full_samples(slurp(path("iq.csv")), I, Q, 1.0, 0.0);
    EXPECT_NE(r.out.find("samples 0 to 99999 (100000 samples)"), std::string::npos) << r.out;
    double fI, fQ, fOff, fRms;
    ASSERT_EQ(KREV_fitSine_short(raw.data(), 100000, 3, 14, 2, &fI, &fQ, &fOff, &fRms), 0);
    EXPECT_EQ(text_number(r.out, "fitI"), fI);
    EXPECT_EQ(text_number(r.out, "fitQ"), fQ);
}

// The first part holds the three quality figures against the library on the sample file, where no
// warning is due. The second turns a known constellation by known angles and looks at both the
// warning text and the JSON flag, which must agree.
TEST_F(ToolTest, CalibQualityFiguresAndTheConvergenceWarning)
{
    const std::string file = kData + "/calib.csv";
    const auto cols = csv_columns(file);
    const int n = static_cast<int>(cols[0].size());
    double evm, irr, lo;
    ASSERT_EQ(KREV_calibIQMod_quality(cols[0].data(), cols[1].data(), cols[2].data(), cols[3].data(), n,
                                      &evm, &irr, &lo), 0);
    const Outcome r = run({"calib", file, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(json_number(r.out, "evm_percent"), evm);
    EXPECT_EQ(json_number(r.out, "irr_dB"), irr);
    EXPECT_EQ(json_number(r.out, "lo_dBc"), lo);
    EXPECT_NE(r.out.find("\"converges_well\": true"), std::string::npos) << r.out;
    const Outcome t = run({"calib", file});
    EXPECT_EQ(text_number(t.out, "evm_percent"), evm);
    EXPECT_NE(t.out.find("  irr_dB       " + text_value(t.out, "irr_dB") + " dB\n"), std::string::npos) << t.out;
    // A modulator turning the points by theta: a warning from 31.3 to 148.7
    // degrees (modulo 180), none outside.
    const struct {
        // The set straddles both limits, with 30 and 32 at the lower one and 150 just above the
        // upper one. Negative and large angles test the reduction by 180: -120 counts as 60 and
        // 215 as 35, both warned, while -175 counts as 5.
        double theta;
        bool warned;
    } cases[] = {{0, false}, {30, false}, {32, true}, {60, true}, {-120, true}, {150, false}, {-175, false}, {215, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.theta);
        std::string csv = "sent_I,sent_Q,measured_I,measured_Q\n";
        const double a = c.theta * kPi / 180.0;
        for (int k = 0; k < 12; ++k) {
            // Twelve points at steps of 30 degrees on a circle of radius 0.5, each rotated by a
            // for the measured pair. The model is then exact, with no gain error, offset or noise,
            // so the angle of the fitted gain is theta up to rounding.
            const double i = 0.5 * std::cos(2 * kPi * k / 12), q = 0.5 * std::sin(2 * kPi * k / 12);
            char line[160];
            // 17 significant digits bring each double back unchanged, so writing the file adds no
            // error to the rotation. Four such numbers take about 100 characters at the most,
            // within the 160 of the buffer.
            std::snprintf(line, sizeof line, "%.17g,%.17g,%.17g,%.17g\n", i, q, i * std::cos(a) - q * std::sin(a),
                          i * std::sin(a) + q * std::cos(a));
            csv += line;
        }
        spit(path("turned.csv"), csv);
        const Outcome w = run({"calib", path("turned.csv"), "--json"});
        ASSERT_EQ(w.status, 0) << w.err;
        EXPECT_EQ(w.err.find("krevlin calib: warning: the fitted gain's phase is ") == 0, c.warned) << w.err;
        EXPECT_EQ(w.err.find("use --method full\n") != std::string::npos, c.warned);
        EXPECT_NE(w.out.find(c.warned ? "\"converges_well\": false" : "\"converges_well\": true"), std::string::npos);
    }
}

namespace {

// A .npy file: version 1.0 header padded to 64 bytes, then the data.
std::string npy(const std::string &descr, bool fortran, const std::string &shape, const std::string &data)
{
    std::string dict = "{'descr': '" + descr + "', 'fortran_order': " + (fortran ? "True" : "False") +
                       ", 'shape': " + shape + ", }";
    // Ten bytes stand before the dictionary (six of magic, two of format number, two of length)
    // and one line end closes it. Blanks fill up until the sum is a multiple of 64. A dictionary
    // as short as those here ends at 128, which is why the messages in the tests place element 0
    // at byte 128.
    while ((10 + dict.size() + 1) % 64 != 0) {
        dict += ' ';
    }
    dict += '\n';
    std::string h = "\x93NUMPY";
    h += '\x01';
    // Added as a single character: inside a string literal the zero byte would end the text. The
    // two bytes after it are the length of the dictionary with its padding and line end, the low
    // byte first.
    h += '\x00';
    h += static_cast<char>(dict.size() & 0xff);
    h += static_cast<char>(dict.size() >> 8);
    return h + dict + data;
}

// v as `width` bytes, little- or big-endian.
std::string bytes_of(std::uint64_t v, int width, bool big)
{
    // Byte k of v, counted from the lowest, goes to place k or, for big-endian, to width - 1 - k.
    // 0x0102 in two bytes gives 02 01 or 01 02. Bytes above the width are dropped, so a negative
    // value widened to 64 bits still comes out right in two or four.
    std::string b(static_cast<std::size_t>(width), '\0');
    for (int k = 0; k < width; ++k) {
        b[static_cast<std::size_t>(big ? width - 1 - k : k)] = static_cast<char>((v >> (8 * k)) & 0xff);
    }
    return b;
}

std::string double_bytes(double v, bool big)
{
    // memcpy takes over the bit pattern without breaking the aliasing rules. bytes_of() then sorts
    // the bytes by shifts, so the requested order comes out on any machine whose doubles and
    // integers share one byte order.
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return bytes_of(u, 8, big);
}

} // namespace

// Every input format gives the library the same samples: the averages of the
// record road on them, bit for bit.
TEST_F(ToolTest, NumPyRawTypesAndChannelsReadTheSameSamples)
{
    const auto raw = binary_raw(kData + "/waveform.bin");  // 8192 samples
    const std::vector<std::int16_t> pulse(raw.begin(), raw.begin() + 4096);
    // At 125 MHz a sample lasts 8 ns, so 4096 x 8 ns covers the pulse whole, as the tool does by
    // default.
    const RecordRun ref = record_road(pulse, 125, 0, 0, 4096 * 8, 1.0, 0.0, 0);
    std::string i2, i2be, i4, i4be, f8, f8be, chan;
    for (const std::int16_t v : pulse) {
        // Widened with its sign first: -3 becomes FF...FD, so its low four bytes are the right
        // int32 as well as its low two the right int16. Going from the 16-bit pattern without the
        // sign would give 65533 in the wider types.
        const auto u = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
        i2 += bytes_of(u, 2, false);
        i2be += bytes_of(u, 2, true);
        i4 += bytes_of(u, 4, false);
        i4be += bytes_of(u, 4, true);
        f8 += double_bytes(v, false);
        f8be += double_bytes(v, true);
        // Frames of three channels with the capture in the middle. The neighbours are constants
        // unlike the signal, so reading the wrong channel or losing step with the frames changes
        // the averages. --channel counts from 1, so the middle one is 2.
        chan += bytes_of(7, 2, false) + bytes_of(u, 2, false) + bytes_of(static_cast<std::uint64_t>(-3), 2, false);
    }
    const struct {
        const char *name;
        std::string content;
        std::vector<std::string> args;
    } cases[] = {
        {"a.npy", npy("<i2", false, "(4096,)", i2), {}},
        {"b.npy", npy(">i2", false, "(4096,)", i2be), {}},
        {"c.npy", npy("<i4", true, "(4096,)", i4), {}},
        {"d.npy", npy("<f8", false, "(4096,)", f8), {}},
        {"e.npy", npy(">f8", false, "(4096,)", f8be), {}},
        {"f.raw", i4, {"--dtype", "i4"}},
        {"g.raw", i4be, {"--dtype", ">i4"}},
        {"h.raw", i2be, {"--dtype", ">i2"}},
        {"i.raw", chan, {"--channels", "3", "--channel", "2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        spit(path(c.name), c.content);
        std::vector<std::string> args = {"demod", path(c.name), "--sample-freq", "125", "--averages-only", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(json_number(r.out, "samples"), 4096);
        EXPECT_EQ(json_number(r.out, "avgDataI"), ref.wf->avgDataI);
        EXPECT_EQ(json_number(r.out, "avgDataQ"), ref.wf->avgDataQ);
        EXPECT_EQ(json_number(r.out, "avgDataAmp"), ref.wf->avgDataAmp);
        EXPECT_EQ(json_number(r.out, "avgDataPha_deg"), ref.wf->avgDataPha_deg);
    }
    // 2-D: pulses x samples, in C and in Fortran order, one row a pulse.
    const std::vector<std::int16_t> second(raw.begin() + 4096, raw.end());
    const RecordRun ref2 = record_road(second, 125, 0, 0, 4096 * 8, 1.0, 0.0, 0);
    std::string cOrder, fOrder;
    // In C order the last index runs fastest: the 4096 samples of pulse 0 and then those of pulse
    // 1, which is the order of the capture itself.
    for (std::size_t k = 0; k < 8192; ++k) {
        cOrder += bytes_of(static_cast<std::uint64_t>(static_cast<std::int64_t>(raw[k])), 4, false);
    }
    // In Fortran order the first index runs fastest, so the two pulses alternate: raw[0],
    // raw[4096], raw[1], raw[4097] and so on. A reader that ignored the flag in the header would
    // mix the pulses and miss both references.
    for (std::size_t j = 0; j < 4096; ++j) {
        for (std::size_t p = 0; p < 2; ++p) {
            fOrder += double_bytes(raw[p * 4096 + j], false);
        }
    }
    spit(path("c2.npy"), npy("<i4", false, "(2, 4096)", cOrder));
    spit(path("f2.npy"), npy("<f8", true, "(2, 4096)", fOrder));
    for (const char *f : {"c2.npy", "f2.npy"}) {
        SCOPED_TRACE(f);
        const Outcome r = run({"demod", path(f), "--sample-freq", "125"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = csv_rows(r.out);
        ASSERT_EQ(rows.size(), 3u) << r.out;
        // Fields 3, 4 and 6 of the pulse table are I, Q and the phase. Row 0 is the header, so
        // rows 1 and 2 are the two pulses, each against a record run on its half of the capture.
        EXPECT_EQ(std::strtod(rows[1][3].c_str(), nullptr), ref.wf->avgDataI);
        EXPECT_EQ(std::strtod(rows[1][6].c_str(), nullptr), ref.wf->avgDataPha_deg);
        EXPECT_EQ(std::strtod(rows[2][3].c_str(), nullptr), ref2.wf->avgDataI);
        EXPECT_EQ(std::strtod(rows[2][4].c_str(), nullptr), ref2.wf->avgDataQ);
    }
    // What is refused.
    const struct {
        const char *name;
        std::string content;
        std::vector<std::string> args;
        std::string message;  // after "krevlin demod: <path>"
    } bad[] = {
        {"x.npy", npy("<u8", false, "(4,)", std::string(32, '\0')), {}, ": NumPy type '<u8', not one the tool reads (int16, int32 or float64; complex64 or complex128 with --iq)"},
        {"y.npy", npy("<f8", false, "(2,)", double_bytes(1.5, false) + double_bytes(2, false)), {}, ": element 0 (byte 128): 1.5 is not a 16-bit sample (a whole number within -32768 .. 32767)"},
        {"z.npy", npy("<i4", false, "(1,)", bytes_of(40000, 4, false)), {}, ": element 0 (byte 128): 40000 is not a 16-bit sample (a whole number within -32768 .. 32767)"},
        {"w.npy", npy("<i2", false, "(2, 2, 2)", std::string(16, '\0')), {}, ": a NumPy array of 3 dimensions; 1 (samples) or 2 (pulses x samples) are read"},
        {"v.npy", npy("<i2", false, "(5,)", std::string(8, '\0')), {}, ": the NumPy shape holds 5 samples, the file 4"},
        {"u.npy", "not numpy", {}, ": not a NumPy array file (no \\x93NUMPY magic)"},
        {"t.raw", std::string(6, '\0'), {"--dtype", "i4"}, ": 6 bytes of samples, not a whole number of 4-byte samples (2 left at the end)"},
        {"s.raw", std::string(10, '\0'), {"--channels", "2"}, ": 5 samples, not a whole number of frames of 2 channels"},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.name);
        spit(path(c.name), c.content);
        std::vector<std::string> args = {"demod", path(c.name), "--sample-freq", "125"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "krevlin demod: " + path(c.name) + c.message + "\n");
    }
    // A sample type given for a text file is rejected with status 1, once the kind of the input is
    // known. A channel number above the number of channels is wrong whatever the file holds, and
    // gives 2.
    const Outcome textDtype = run({"demod", kData + "/waveform_iq.txt", "--sample-freq", "100", "--dtype", "i4"});
    EXPECT_EQ(textDtype.status, 1);
    const Outcome channel = run({"demod", path("i.raw"), "--sample-freq", "100", "--channels", "2", "--channel", "3"});
    EXPECT_EQ(channel.status, 2);
}

TEST_F(ToolTest, TheCsvTimeColumnAndTheAmplitudeUnit)
{
    const Outcome r = run({"demod", kData + "/waveform_iq.txt", "--scheme", "iq", "--sample-freq", "3",
                           "--sample-delay", "-12.5", "--amp-scale", "2e-4", "--amp-unit", "MV, peak",
                           "-o", path("iq.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = csv_rows(slurp(path("iq.csv")));
    ASSERT_EQ(rows.size(), 1001u);
    // A unit holding a comma is quoted in the header.
    EXPECT_EQ(slurp(path("iq.csv")).substr(0, 51), "index,time_ns,I,Q,\"amplitude (MV, peak)\",phase_deg\n");
    for (std::size_t i = 0; i < 1000; ++i) {
        // The time of sample i is the delay plus i times the sample period, with the period 1000 /
        // 3 ns worked out first. At 3 MHz the period is no exact double, so i x 1000 / 3 or a
        // running sum would differ in the last bits for some rows.
        EXPECT_EQ(std::strtod(rows[i + 1][1].c_str(), nullptr), -12.5 + static_cast<double>(i) * (1000.0 / 3.0)) << i;
    }
    EXPECT_NE(r.out.find("avgDataAmp       " + text_value(r.out, "avgDataAmp") + " MV, peak\n"), std::string::npos) << r.out;
    const Outcome d = run({"demod", kData + "/waveform_iq.txt", "--scheme", "iq", "--sample-freq", "3", "--averages-only"});
    EXPECT_NE(d.out.find(" counts \u00d7 amp-scale\n"), std::string::npos) << d.out;
}

// The iq road to a file streams the capture in chunks; its output is the one
// of a single library call on the whole capture (the path to standard output
// holds the capture), whatever the length and the window's cut.
TEST_F(ToolTest, StreamedIqSamplingIsOneCallBitForBit)
{
    std::mt19937 gen(21);
    // The short lengths 4 and 7 are at and just above the least the iq scheme accepts; the others
    // lie a little above one and two times 65536, so that the end of the capture falls at
    // different places within the last piece read.
    for (const long n : {4L, 7L, 65542L, 65543L, 65544L, 131089L}) {
        SCOPED_TRACE(n);
        const auto raw = random_capture(path("c.bin"), gen, static_cast<std::size_t>(n), -32768, 32767);
        // Both runs end up with the same window. It starts at sample 1, and n - 2 samples just
        // reach n - 2, one short of the last sample n - 1; asking for n has it cut to the same
        // place. For n = 7 both cover samples 1 to 5, and only the second run gives a note.
        for (const bool cut : {false, true}) {
            const std::vector<std::string> base = {"demod", path("c.bin"), "--scheme", "iq", "--sample-freq",
                                                   "1000", "--window-start", "1", "--window-length",
                                                   cut ? std::to_string(n) : std::to_string(n - 2)};
            std::vector<std::string> toFile = base;
            toFile.insert(toFile.end(), {"-o", path("iq.csv")});
            const Outcome f = run(toFile);
            ASSERT_EQ(f.status, 0) << f.err;
            const Outcome s = run(base);
            ASSERT_EQ(s.status, 0) << s.err;
            EXPECT_EQ(slurp(path("iq.csv")), s.out);
            // Standard error of the run to standard output: the same notes, then the summary.
            EXPECT_EQ(f.err + f.out, s.err);
            EXPECT_EQ(f.err.empty(), !cut);
            const long length = cut ? n - 2 : n - 2;  // the record's cut: one short of the last
            expect_iq_output(f, slurp(path("iq.csv")), raw, 1, length, 1.0, 0.0);
            std::vector<std::string> only = base;
            only.push_back("--averages-only");
            // Leaving out the per-sample output must not change the summary: it is the same text
            // as that of the run which wrote the CSV to a file.
            EXPECT_EQ(run(only).out, f.out);
        }
    }
    // Text input streams too.
    const Outcome t = run({"demod", kData + "/waveform_iq.txt", "--scheme", "iq", "--sample-freq", "100",
                           "--averages-only", "--json"});
    const Outcome tm = run({"demod", kData + "/waveform_iq.txt", "--scheme", "iq", "--sample-freq", "100",
                            "--json"});
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(t.err + t.out, tm.err);
}

// I/Q input goes straight to amplitude, phase and means: the I/Q of the iq
// road written as two columns give that road's output again.
TEST_F(ToolTest, IqInputIsTheIqRoadWithoutItsDemodulator)
{
    const auto raw = lines_raw(kData + "/waveform_iq.txt");
    std::vector<std::int16_t> I(raw.size()), Q(raw.size());
    ASSERT_EQ(ORVIK_rfDemod_IQ(raw.data(), static_cast<int>(raw.size()), I.data(), Q.data()), 0);
    std::string csv = "I,Q\n";
    for (std::size_t i = 0; i < raw.size(); ++i) {
        csv += std::to_string(I[i]) + "," + std::to_string(Q[i]) + "\n";
    }
    spit(path("iq_in.csv"), csv);
    const std::vector<std::string> common = {"--sample-freq", "100", "--window-start", "1000", "--window-length",
                                             "8000", "--amp-scale", "2", "--phase-offset", "170"};
    std::vector<std::string> road = {"demod", kData + "/waveform_iq.txt", "--scheme", "iq"};
    road.insert(road.end(), common.begin(), common.end());
    std::vector<std::string> input = {"demod", path("iq_in.csv"), "--iq", "--i-column", "I", "--q-column", "Q"};
    input.insert(input.end(), common.begin(), common.end());
    const Outcome a = run(road);
    const Outcome b = run(input);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    // Both runs write the CSV to standard output, so the averages are on standard error, while
    // expect_iq_output() reads them from the out member. The Outcome made here puts the text of
    // standard error in that place.
    expect_iq_output(Outcome{0, b.err, b.err}, b.out, raw, 100, 800, 2.0, 170.0);
    EXPECT_NE(b.err.find("I/Q input, no demodulation"), std::string::npos) << b.err;
    // What is refused.
    spit(path("bad_iq.csv"), "I,Q\n1,2\n3,40000\n");
    const Outcome big = run({"demod", path("bad_iq.csv"), "--iq", "--sample-freq", "100"});
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.err, "krevlin demod: " + path("bad_iq.csv") + ", I/Q columns 'I', 'Q': row 2: Q 40000 is not a "
                       "16-bit sample (a whole number within -32768 .. 32767)\n");
    EXPECT_EQ(run({"demod", path("iq_in.csv"), "--iq", "--full-precision", "--sample-freq", "100"}).status, 2);
}

namespace {

// The I/Q of the iq road on the sample file, and the options of the I/Q input runs.
struct IqPairs {
    std::vector<std::int16_t> raw, I, Q;
    // Shared by the text run that serves as reference and by the runs on arrays, so that nothing
    // but the form of the input differs. The window is samples 100 to 899, and the 100, 800, 2.0
    // and 170.0 given to expect_iq_output() repeat these options.
    std::vector<std::string> common = {"--sample-freq", "100", "--window-start", "1000", "--window-length",
                                       "8000", "--amp-scale", "2", "--phase-offset", "170"};
};

IqPairs iq_pairs(const std::string &file)
{
    IqPairs p;
    p.raw = lines_raw(file);
    p.I.resize(p.raw.size());
    p.Q.resize(p.raw.size());
    // Done in an EXPECT because the function returns a value. The vectors are sized before the
    // call, as the library writes into them through plain pointers.
    EXPECT_EQ(ORVIK_rfDemod_IQ(p.raw.data(), static_cast<int>(p.raw.size()), p.I.data(), p.Q.data()), 0);
    return p;
}

std::string float_bytes(float v, bool big)
{
    // The single-precision counterpart of double_bytes(). A float has 24 bits of mantissa, so each
    // 16-bit sample is held exactly, and the complex64 files must give the same output as the
    // integer ones.
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return bytes_of(u, 4, big);
}

} // namespace

// I/Q input from an array of rows (I, Q) or of complex numbers: the output of
// the same numbers in two text columns, and of the library called directly.
TEST_F(ToolTest, IqInputFromNumpyArraysIsTheTextColumnsRoad)
{
    const IqPairs p = iq_pairs(kData + "/waveform_iq.txt");
    const std::size_t n = p.raw.size();
    std::string csv = "I,Q\n", i2, i4f, f8, c16, c8be;
    // Builds the interleaved forms in one pass: I0, Q0, I1, Q1 and so on. An N x 2 array in C
    // order and an array of N complex numbers have the same bytes, so what tells them apart is the
    // type and shape in the header.
    for (std::size_t i = 0; i < n; ++i) {
        csv += std::to_string(p.I[i]) + "," + std::to_string(p.Q[i]) + "\n";
        i2 += bytes_of(static_cast<std::uint16_t>(p.I[i]), 2, false) + bytes_of(static_cast<std::uint16_t>(p.Q[i]), 2, false);
        f8 += double_bytes(p.I[i], false) + double_bytes(p.Q[i], false);
        c16 += double_bytes(p.I[i], false) + double_bytes(p.Q[i], false);
        c8be += float_bytes(p.I[i], true) + float_bytes(p.Q[i], true);
    }
    // Fortran order: all of I, then all of Q.
    for (const auto *v : {&p.I, &p.Q}) {
        for (const std::int16_t x : *v) {
            // Widened to 32 bits with the sign before it becomes unsigned; going through the
            // 16-bit pattern would turn -1 into 65535 in the int32 file.
            i4f += bytes_of(static_cast<std::uint32_t>(static_cast<std::int32_t>(x)), 4, false);
        }
    }
    const std::string shape = "(" + std::to_string(n) + ", 2)", flat = "(" + std::to_string(n) + ",)";
    spit(path("iq_cols.csv"), csv);
    std::vector<std::string> text = {"demod", path("iq_cols.csv"), "--iq"};
    text.insert(text.end(), p.common.begin(), p.common.end());
    const Outcome t = run(text);
    ASSERT_EQ(t.status, 0) << t.err;
    std::vector<std::string> textJson = text;
    textJson.insert(textJson.end(), {"--averages-only", "--json"});
    const Outcome tj = run(textJson);
    ASSERT_EQ(tj.status, 0) << tj.err;
    const struct {
        const char *name;
        std::string content;
        const char *source;
    } cases[] = {
        {"iq_i2.npy", npy("<i2", false, shape, i2), "16-bit little-endian NumPy array (1000 x 2)"},
        {"iq_i4f.npy", npy("<i4", true, shape, i4f), "32-bit little-endian NumPy array (1000 x 2)"},
        {"iq_f8.npy", npy("<f8", false, shape, f8), "float64 little-endian NumPy array (1000 x 2)"},
        {"iq_c16.npy", npy("<c16", false, flat, c16), "complex128 little-endian NumPy array (1000 x 2)"},
        {"iq_c8.npy", npy(">c8", true, flat, c8be), "complex64 big-endian NumPy array (1000 x 2)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        spit(path(c.name), c.content);
        std::vector<std::string> args = {"demod", path(c.name), "--iq"};
        args.insert(args.end(), p.common.begin(), p.common.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Equality with the text run is the main check. The comparison with the library that
        // follows it would also catch an error both forms of input have in common.
        EXPECT_EQ(r.out, t.out);
        expect_iq_output(Outcome{0, r.err, r.err}, r.out, p.raw, 100, 800, 2.0, 170.0);
        EXPECT_NE(r.err.find(path(c.name) + ", " + c.source + ", I/Q"), std::string::npos) << r.err;
        args.insert(args.end(), {"--averages-only", "--json"});
        const Outcome j = run(args);
        ASSERT_EQ(j.status, 0) << j.err;
        for (const char *key : {"samples", "avgDataI", "avgDataQ", "avgDataAmp", "avgDataPha_deg"}) {
            EXPECT_EQ(json_number(j.out, key), json_number(tj.out, key)) << key;
        }
    }
    // A 2-column array without --iq is pulses x samples, as every 2-D array.
    const Outcome rows = run({"demod", path("iq_i2.npy"), "--sample-freq", "100", "--scheme", "iq"});
    EXPECT_EQ(rows.status, 1);
    EXPECT_NE(rows.err.find("IQ sampling needs at least 4"), std::string::npos) << rows.err;
    // What is refused.
    const struct {
        const char *name;
        std::string content;
        std::vector<std::string> args;
        int status;
        std::string message;  // after "krevlin demod: <path>"
    } bad[] = {
        {"iq_c.npy", npy("<c16", false, "(2,)", std::string(32, '\0')), {"--sample-freq", "100"}, 1,
         ": a complex NumPy array (complex128 little-endian): I/Q, not samples; read it with --iq"},
        {"iq_c2.npy", npy("<c8", false, "(2, 2)", std::string(32, '\0')), {"--iq", "--sample-freq", "100"}, 1,
         ": a complex NumPy array of 2 dimensions; --iq reads 1 (one I/Q pair a number)"},
        {"iq_h.npy", npy("<c16", false, "(1,)", double_bytes(3, false) + double_bytes(0.5, false)),
         {"--iq", "--sample-freq", "100"}, 1,
         ": element 1 (byte 136): 0.5 is not a 16-bit sample (a whole number within -32768 .. 32767)"},
        {"iq_1d.npy", npy("<i2", false, "(4,)", std::string(8, '\0')), {"--iq", "--sample-freq", "100"}, 1,
         ", 16-bit little-endian NumPy array: --iq reads an array of N rows of 2 (I, Q) or of N complex "
         "numbers; this one is 1-D"},
        {"iq_3.npy", npy("<i2", false, "(2, 3)", std::string(12, '\0')), {"--iq", "--sample-freq", "100"}, 1,
         ", 16-bit little-endian NumPy array (2 x 3): --iq reads an array of N rows of 2 (I, Q) or of N "
         "complex numbers; this one is N x 3"},
        {"iq_0.npy", npy("<i2", false, "(0, 2)", ""), {"--iq", "--sample-freq", "100"}, 1,
         ", 16-bit little-endian NumPy array (0 x 2): no samples"},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.name);
        spit(path(c.name), c.content);
        std::vector<std::string> args = {"demod", path(c.name)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "krevlin demod: " + path(c.name) + c.message + "\n");
    }
    // The values held are counted against --max-memory before reading.
    const Outcome memory = run({"demod", path("iq_i2.npy"), "--iq", "--sample-freq", "100", "--max-memory", "7999"});
    EXPECT_EQ(memory.status, 1);
    EXPECT_EQ(memory.err, "krevlin demod: " + path("iq_i2.npy") + ": 2000 values, 4 bytes a value in memory: more "
                          "than --max-memory 7999 (7999 bytes) allows\n");
    std::vector<std::string> enough = {"demod", path("iq_i2.npy"), "--iq", "--max-memory", "8000"};
    enough.insert(enough.end(), p.common.begin(), p.common.end());
    EXPECT_EQ(run(enough).out, t.out);
    // Columns are for text tables.
    const Outcome columns = run({"demod", path("iq_i2.npy"), "--iq", "--q-column", "1", "--sample-freq", "100"});
    EXPECT_EQ(columns.status, 2);
}

#if KREVLIN_TOOL_HAVE_HDF5
#include <hdf5.h>

// H5S_ALL is an old-style cast.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"

namespace {

// A dataset of `dims` written with the memory type `type` from data.
void write_h5(const std::string &file, const std::string &name, int rank, const hsize_t *dims, hid_t type,
              const void *data)
{
    // Makes a new file, replacing one of the same name. The group /scope has to exist before a
    // dataset is made below it, so name must begin with /scope/.
    const hid_t f = H5Fcreate(file.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t g = H5Gcreate2(f, "/scope", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t s = H5Screate_simple(rank, dims, nullptr);
    // The same type describes the data in the file and in memory, so the values are stored in this
    // machine's own form without conversion. data must hold the product of dims elements of that
    // type, one after the other.
    const hid_t d = H5Dcreate2(f, name.c_str(), type, s, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Dwrite(d, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data);
    // Closed in the reverse order of opening, and the file last. The file must be complete and
    // closed before the tool opens it from another process.
    H5Dclose(d);
    H5Sclose(s);
    H5Gclose(g);
    H5Fclose(f);
}

} // namespace

#pragma GCC diagnostic pop

TEST_F(ToolTest, Hdf5DatasetsReadTheSameSamples)
{
    const auto raw = binary_raw(kData + "/waveform.bin");  // 8192 samples
    const std::vector<std::int16_t> pulse(raw.begin(), raw.begin() + 4096);
    const RecordRun ref = record_road(pulse, 125, 0, 0, 4096 * 8, 1.0, 0.0, 0);
    const std::vector<std::int16_t> second(raw.begin() + 4096, raw.end());
    const RecordRun ref2 = record_road(second, 125, 0, 0, 4096 * 8, 1.0, 0.0, 0);
    // 1-D int16 and float64; 2-D int32 pulses x samples.
    const hsize_t one[1] = {4096}, two[2] = {2, 4096};
    std::vector<double> asDouble(pulse.begin(), pulse.end());
    // The whole capture of 8192 samples. Written as 2 x 4096 in C order, its first half is pulse 0
    // and its second half pulse 1, matching the two references.
    std::vector<std::int32_t> asInt(raw.begin(), raw.end());
    write_h5(path("a.h5"), "/scope/ch1", 1, one, H5T_NATIVE_INT16, pulse.data());
    write_h5(path("b.h5"), "/scope/ch1", 1, one, H5T_NATIVE_DOUBLE, asDouble.data());
    write_h5(path("c.h5"), "/scope/pulses", 2, two, H5T_NATIVE_INT32, asInt.data());
    for (const char *f : {"a.h5", "b.h5"}) {
        SCOPED_TRACE(f);
        // The dataset is named after the file, with a colon between the two. The same name with no
        // such dataset behind it is refused further down, in a message that gives the file and the
        // dataset apart.
        const Outcome r = run({"demod", path(f) + ":/scope/ch1", "--sample-freq", "125", "--averages-only", "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(json_number(r.out, "samples"), 4096);
        EXPECT_EQ(json_number(r.out, "avgDataI"), ref.wf->avgDataI);
        EXPECT_EQ(json_number(r.out, "avgDataQ"), ref.wf->avgDataQ);
        EXPECT_EQ(json_number(r.out, "avgDataPha_deg"), ref.wf->avgDataPha_deg);
    }
    const Outcome p = run({"demod", path("c.h5") + ":/scope/pulses", "--sample-freq", "125"});
    ASSERT_EQ(p.status, 0) << p.err;
    const auto rows = csv_rows(p.out);
    ASSERT_EQ(rows.size(), 3u) << p.out;
    EXPECT_EQ(std::strtod(rows[1][3].c_str(), nullptr), ref.wf->avgDataI);
    EXPECT_EQ(std::strtod(rows[2][3].c_str(), nullptr), ref2.wf->avgDataI);
    EXPECT_EQ(std::strtod(rows[2][6].c_str(), nullptr), ref2.wf->avgDataPha_deg);
    const Outcome missing = run({"demod", path("a.h5") + ":/scope/ch2", "--sample-freq", "125"});
    EXPECT_EQ(missing.status, 1);
    // The file exists and can be read, so this shows that a wrong dataset is told apart from a
    // file that cannot be opened.
    EXPECT_EQ(missing.err, "krevlin demod: " + path("a.h5") + ": no dataset '/scope/ch2'\n");
}
// I/Q input from an HDF5 dataset of rows (I, Q), and of complex numbers as
// h5py stores them (a compound of two floats named r and i).
TEST_F(ToolTest, IqInputFromHdf5DatasetsIsTheTextColumnsRoad)
{
    const IqPairs p = iq_pairs(kData + "/waveform_iq.txt");
    const std::size_t n = p.raw.size();
    std::string csv = "I,Q\n";
    std::vector<std::int16_t> pairs;
    std::vector<double> complexParts;
    for (std::size_t i = 0; i < n; ++i) {
        csv += std::to_string(p.I[i]) + "," + std::to_string(p.Q[i]) + "\n";
        pairs.insert(pairs.end(), {p.I[i], p.Q[i]});
        complexParts.insert(complexParts.end(), {static_cast<double>(p.I[i]), static_cast<double>(p.Q[i])});
    }
    spit(path("iq_cols.csv"), csv);
    std::vector<std::string> text = {"demod", path("iq_cols.csv"), "--iq"};
    text.insert(text.end(), p.common.begin(), p.common.end());
    const Outcome t = run(text);
    ASSERT_EQ(t.status, 0) << t.err;
    const hsize_t two[2] = {n, 2}, one[1] = {n};
    write_h5(path("iq2.h5"), "/scope/iq", 2, two, H5T_NATIVE_INT16, pairs.data());
    const hid_t complexType = H5Tcreate(H5T_COMPOUND, 2 * sizeof(double));
    H5Tinsert(complexType, "r", 0, H5T_NATIVE_DOUBLE);
    H5Tinsert(complexType, "i", sizeof(double), H5T_NATIVE_DOUBLE);
    write_h5(path("iqc.h5"), "/scope/iq", 1, one, complexType, complexParts.data());
    // The type may be closed once write_h5() has returned, as the file keeps its own description
    // of it.
    H5Tclose(complexType);
    // complex64: a compound of two 32-bit floats.
    const std::vector<float> floatParts(complexParts.begin(), complexParts.end());
    const hid_t floatType = H5Tcreate(H5T_COMPOUND, 2 * sizeof(float));
    H5Tinsert(floatType, "r", 0, H5T_NATIVE_FLOAT);
    H5Tinsert(floatType, "i", sizeof(float), H5T_NATIVE_FLOAT);
    write_h5(path("iqf.h5"), "/scope/iq", 1, one, floatType, floatParts.data());
    H5Tclose(floatType);
    for (const char *f : {"iq2.h5", "iqc.h5", "iqf.h5"}) {
        SCOPED_TRACE(f);
        std::vector<std::string> args = {"demod", path(f) + ":/scope/iq", "--iq"};
        args.insert(args.end(), p.common.begin(), p.common.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, t.out);
        expect_iq_output(Outcome{0, r.err, r.err}, r.out, p.raw, 100, 800, 2.0, 170.0);
    }
    // A complex dataset is I/Q, not samples; one of 1.5 is not 16-bit I/Q.
    const Outcome samples = run({"demod", path("iqc.h5") + ":/scope/iq", "--sample-freq", "100"});
    EXPECT_EQ(samples.status, 1);
    EXPECT_EQ(samples.err, "krevlin demod: " + path("iqc.h5") + ":/scope/iq: a dataset of complex numbers "
                           "(compound {r, i}): I/Q, not samples; read it with --iq\n");
    // Elements are counted through the pairs, two to each complex number: index 3 is the Q of the
    // second pair, and the refusal names "element 3". The type is built anew because the earlier
    // one is closed.
    complexParts[3] = 1.5;
    const hid_t again = H5Tcreate(H5T_COMPOUND, 2 * sizeof(double));
    H5Tinsert(again, "r", 0, H5T_NATIVE_DOUBLE);
    H5Tinsert(again, "i", sizeof(double), H5T_NATIVE_DOUBLE);
    write_h5(path("iqh.h5"), "/scope/iq", 1, one, again, complexParts.data());
    // The same n complex numbers laid out in n / 2 rows of 2, so the amount of data fits and only
    // the number of dimensions is at fault. The refusal speaks of the shape and not of the 1.5, so
    // the shape is checked before the values.
    const hsize_t square[2] = {n / 2, 2};
    write_h5(path("iqs.h5"), "/scope/iq", 2, square, again, complexParts.data());
    const Outcome flat = run({"demod", path("iqs.h5") + ":/scope/iq", "--iq", "--sample-freq", "100"});
    EXPECT_EQ(flat.status, 1);
    EXPECT_EQ(flat.err, "krevlin demod: " + path("iqs.h5") + ":/scope/iq: a dataset of complex numbers of 2 "
                        "dimensions; --iq reads 1 (one I/Q pair a number)\n");
    H5Tclose(again);
    const Outcome half = run({"demod", path("iqh.h5") + ":/scope/iq", "--iq", "--sample-freq", "100"});
    EXPECT_EQ(half.status, 1);
    EXPECT_EQ(half.err, "krevlin demod: " + path("iqh.h5") + ":/scope/iq: element 3: 1.5 is not a 16-bit "
                        "sample (a whole number within -32768 .. 32767)\n");
}
#endif

/* ------------------------------------------------------------------- demo */

// The demo's calibration sub-table at a loop phase of 50 degrees and its
// cavity section: each closes with its verdict, and the report is the same
// text on every run (fixed seeds, no timing).
TEST_F(ToolTest, DemoShowsBothCalibrationMethodsAndTheCavityDeterministically)
{
    const Outcome a = run({"demo", "--no-timing"});
    ASSERT_EQ(a.status, 0) << a.out << a.err;
    // These are fragments of the report and not all of it, so other lines may change freely. The
    // absence of "MISSED" is checked too, since the fragments found say nothing about verdicts
    // elsewhere in the report.
    EXPECT_NE(a.out.find("  at a loop phase of 50 deg"), std::string::npos);
    EXPECT_NE(a.out.find("full update reaches it in one round; specified step 28.9 dB -> "),
              std::string::npos);
    EXPECT_NE(a.out.find(": diverges, as stated\n"), std::string::npos);
    EXPECT_NE(a.out.find("Superconducting cavity at 1.3 GHz"), std::string::npos);
    EXPECT_NE(a.out.find("  statuses 0 0 0 0: PASS\n"), std::string::npos);
    EXPECT_EQ(a.out.find("MISSED"), std::string::npos);
    const Outcome b = run({"demo", "--no-timing"});
    EXPECT_EQ(b.status, 0);
    // The whole text is compared, so a time, an address or an unseeded random number anywhere in
    // the report would show. This is what --no-timing is needed for: measured times differ from
    // run to run.
    EXPECT_EQ(b.out, a.out);
}
