// SPDX-License-Identifier: BSD-3-Clause
/*
 * Accuracy against the NIST Statistical Reference Datasets (StRD): the
 * polynomial fit on the linear least-squares sets Norris, Pontius and
 * Wampler1, and the statistics on the univariate sets NumAcc1, NumAcc2,
 * Michelso and Lew.
 *
 * The figure is the number of correct significant digits,
 *   LRE = -log10(|got - certified| / |certified|),
 * capped at the 15 digits that the certified values are given to. Each
 * dataset has a floor a little below what the library's method reaches: the
 * fit solves the normal equations, which square the condition number of the
 * design matrix, so an ill-conditioned fit keeps fewer digits.
 */
#include "MATH_polynomial.h"
#include "MATH_statistics.h"

#include "test_util.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef KREVLIN_REFDATA_DIR
#error "KREVLIN_REFDATA_DIR must name the folder of the reference data"
#endif

namespace {

// ---------------------------------------------------------------------------
// A reader for the plain JSON of the reference files: objects, arrays,
// strings (with the simple escapes), numbers, true, false and null. Numbers
// keep their text, so that a certified value is converted once, by strtod.

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    std::string text; // the number's characters, or the string's contents
    bool boolean = false;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    const Json &operator[](const std::string &key) const
    {
        static const Json missing;
        const auto it = members.find(key);
        return it == members.end() ? missing : it->second;
    }
    bool has(const std::string &key) const { return members.count(key) != 0; }
    double number() const
    {
        // Certified values appear as numbers and, as the text of the source,
        // as strings ("0.673565789473684E-03"); both are read by strtod.
        return std::strtod(text.c_str(), nullptr);
    }
    std::vector<double> numbers() const
    {
        std::vector<double> v;
        for (const Json &j : items) {
            v.push_back(j.number());
        }
        return v;
    }
};

class JsonReader {
public:
    explicit JsonReader(std::string text) : s_(std::move(text)) {}

    bool parse(Json &out)
    {
        if (!value(out)) {
            return false;
        }
        skip();
        return pos_ == s_.size();
    }

private:
    void skip()
    {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) {
            ++pos_;
        }
    }
    bool literal(const char *word)
    {
        const std::string w(word);
        if (s_.compare(pos_, w.size(), w) != 0) {
            return false;
        }
        pos_ += w.size();
        return true;
    }
    bool string(std::string &out)
    {
        if (s_[pos_] != '"') {
            return false;
        }
        ++pos_;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c == '\\') {
                if (pos_ >= s_.size()) {
                    return false;
                }
                const char e = s_[pos_++];
                switch (e) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'u': // not needed by these files: keep a placeholder
                    if (pos_ + 4 > s_.size()) {
                        return false;
                    }
                    pos_ += 4;
                    c = '?';
                    break;
                default: c = e; break; // \" \\ \/
                }
            }
            out.push_back(c);
        }
        if (pos_ >= s_.size()) {
            return false;
        }
        ++pos_; // closing quote
        return true;
    }
    bool value(Json &out)
    {
        skip();
        if (pos_ >= s_.size()) {
            return false;
        }
        const char c = s_[pos_];
        if (c == '{') {
            out.kind = Json::Object;
            ++pos_;
            skip();
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            for (;;) {
                skip();
                std::string key;
                if (pos_ >= s_.size() || !string(key)) {
                    return false;
                }
                skip();
                if (pos_ >= s_.size() || s_[pos_] != ':') {
                    return false;
                }
                ++pos_;
                if (!value(out.members[key])) {
                    return false;
                }
                skip();
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == '}') {
                    ++pos_;
                    return true;
                }
                return false;
            }
        }
        if (c == '[') {
            out.kind = Json::Array;
            ++pos_;
            skip();
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            for (;;) {
                out.items.emplace_back();
                if (!value(out.items.back())) {
                    return false;
                }
                skip();
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == ']') {
                    ++pos_;
                    return true;
                }
                return false;
            }
        }
        if (c == '"') {
            out.kind = Json::String;
            return string(out.text);
        }
        if (literal("true")) {
            out.kind = Json::Bool;
            out.boolean = true;
            return true;
        }
        if (literal("false")) {
            out.kind = Json::Bool;
            return true;
        }
        if (literal("null")) {
            out.kind = Json::Null;
            return true;
        }
        // A number: keep its characters.
        const std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) ||
                                    s_[pos_] == '-' || s_[pos_] == '+' || s_[pos_] == '.' ||
                                    s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
        }
        if (pos_ == start) {
            return false;
        }
        out.kind = Json::Number;
        out.text = s_.substr(start, pos_ - start);
        return true;
    }

    std::string s_;
    std::size_t pos_ = 0;
};

bool load(const std::string &name, Json &out)
{
    const std::string path = std::string(KREVLIN_REFDATA_DIR) + "/" + name;
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    JsonReader reader(ss.str());
    if (!reader.parse(out)) {
        ADD_FAILURE() << "cannot parse " << path;
        return false;
    }
    return true;
}

TEST(JsonReaderSelfCheck, ReadsTheShapesOfTheReferenceFiles)
{
    Json j;
    JsonReader r(R"( {"a": [1, -2.5e-3, "0.1E+02"], "b": {"c": null, "d": true, "e": false},
                     "s": "x\"y\\z", "empty": [], "o": {}} )");
    ASSERT_TRUE(r.parse(j));
    EXPECT_EQ(j["a"].numbers(), (std::vector<double>{1.0, -2.5e-3, 10.0}));
    EXPECT_EQ(j["b"]["c"].kind, Json::Null);
    EXPECT_TRUE(j["b"]["d"].boolean);
    EXPECT_EQ(j["b"]["e"].kind, Json::Bool);
    EXPECT_EQ(j["s"].text, "x\"y\\z");
    EXPECT_TRUE(j["empty"].items.empty());
    EXPECT_TRUE(j["o"].members.empty());
    JsonReader bad(R"({"a": [1, 2)");
    Json k;
    EXPECT_FALSE(bad.parse(k));
}

// ---------------------------------------------------------------------------

double lre(double got, double certified)
{
    if (got == certified) {
        return 15.0;
    }
    if (!std::isfinite(got)) {
        return 0.0;
    }
    const double rel = std::fabs(got - certified) / std::fabs(certified);
    return std::clamp(-std::log10(rel), 0.0, 15.0);
}

void report(const std::string &dataset, const std::string &what, double got, double certified,
            double value, double floor)
{
    std::printf("[ LRE      ] %-9s %-16s LRE %5.2f  (floor %4.1f)  got %.15e  certified %.15e\n",
                dataset.c_str(), what.c_str(), value, floor, got, certified);
    EXPECT_GE(value, floor) << dataset << " " << what << ": got " << got << ", certified "
                            << certified;
}

struct FitCase {
    const char *file;
    const char *name;
    int degree;
    double floor; // the smallest LRE over the coefficients that must be reached
};

TEST(NistReferenceData, PolynomialFit)
{
    // The fit reaches at least 12.3 digits on Norris, 11.5 on Pontius and 7.6
    // on Wampler1, whose normal matrix of x^0 .. x^10 over 0 .. 20 is the
    // worst conditioned; the constant term is the least accurate coefficient.
    const FitCase cases[] = {
        {"nist_lls_Norris.json", "Norris", 1, 12.0},
        {"nist_lls_Pontius.json", "Pontius", 2, 11.0},
        {"nist_lls_Wampler1.json", "Wampler1", 5, 7.0},
    };
    for (const FitCase &c : cases) {
        Json d;
        if (!load(c.file, d)) {
            continue;
        }
        const std::vector<double> x = d["x"].numbers();
        const std::vector<double> y = d["y"].numbers();
        const int n = static_cast<int>(d["N"].number());
        ASSERT_EQ(static_cast<int>(x.size()), n) << c.name;
        ASSERT_EQ(static_cast<int>(y.size()), n) << c.name;
        const std::vector<double> cert = d["certified_text"]["coefficients"].numbers();
        ASSERT_EQ(static_cast<int>(cert.size()), c.degree + 1) << c.name;

        std::vector<double> P(cert.size() + 1, krevtest::kGuard);
        ASSERT_EQ(MATH_poly_fit(x.data(), y.data(), n, c.degree, P.data()), 0) << c.name;
        EXPECT_EQ(P.back(), krevtest::kGuard) << c.name << ": only polyOrder + 1 written";
        for (std::size_t k = 0; k < cert.size(); ++k) {
            report(c.name, "B" + std::to_string(k), P[k], cert[k], lre(P[k], cert[k]), c.floor);
        }
    }
}

struct UnivariateCase {
    const char *file;
    const char *name;
    double meanFloor;
    double stdFloor;
    double rmsFloor;
};

TEST(NistReferenceData, Statistics)
{
    // Sums in index order lose at most about one digit on these sets (NumAcc2:
    // 1001 values near 1.2 whose rounding errors accumulate; Michelso: a
    // standard deviation 4000 times smaller than the mean).
    const UnivariateCase cases[] = {
        {"nist_univ_NumAcc1.json", "NumAcc1", 14.5, 14.5, 14.5},
        {"nist_univ_NumAcc2.json", "NumAcc2", 13.5, 14.0, 13.5},
        {"nist_univ_Michelso.json", "Michelso", 14.5, 13.5, 14.5},
        {"nist_univ_Lew.json", "Lew", 14.5, 14.5, 14.5},
    };
    for (const UnivariateCase &c : cases) {
        Json d;
        if (!load(c.file, d)) {
            continue;
        }
        const std::vector<double> y = d["y"].numbers();
        const int n = static_cast<int>(d["N"].number());
        ASSERT_EQ(static_cast<int>(y.size()), n) << c.name;
        const double certMean = d["certified_text"]["mean"].number();
        // NIST certifies the sample standard deviation (divisor N-1); the
        // library's is the population form. The population value and the RMS
        // beside it were derived exactly from the data (not certified).
        const double certStd = d["derived_not_certified"]["sd_population"].number();
        const double certRms = d["derived_not_certified"]["rms"].number();
        const double sample = d["certified_text"]["sd_sample"].number();
        EXPECT_REL(certStd, sample * std::sqrt((n - 1.0) / n), 1e-15)
            << c.name << ": the derived population value agrees with the certified one"
            << " to its 15 digits";

        const double mean = MATH_statistic_avg(y.data(), n);
        const double sd = MATH_statistic_std(y.data(), n);
        const double rms = MATH_statistic_rms(y.data(), n);
        report(c.name, "mean", mean, certMean, lre(mean, certMean), c.meanFloor);
        report(c.name, "std (population)", sd, certStd, lre(sd, certStd), c.stdFloor);
        report(c.name, "rms (derived)", rms, certRms, lre(rms, certRms), c.rmsFloor);
    }
}

} // namespace
