// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_poly_fit_stable on hard generated problems with exact answers
 * (refdata/poly_hard.txt): on every one at least the digits that an SVD-based
 * least-squares fit (numpy.polyfit) reaches, and at least 14 (the refinement
 * of the residual with the solution reaches the exact solution's rounding on
 * large residuals too).
 */
#include "KREV_fitting.h"

#include "test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Vec = std::vector<double>;

// One record of the reference file. exact holds degree + 1 coefficients in the order in which the
// fit writes its own, since the two are compared index by index.
struct Problem {
    std::string name;
    int degree = 0;
    double numpyLre = 0.0;
    Vec x, y, exact;
};

// Splits at whitespace and converts each token by itself, so a token that is not a number becomes
// 0.0 and does not end the list.
Vec numbers(const std::string &rest)
{
    std::istringstream in(rest);
    Vec v;
    std::string item;
    while (in >> item) {
        v.push_back(std::strtod(item.c_str(), nullptr));
    }
    return v;
}

// A "problem" line opens a record and the lines after it fill the newest one. A file that cannot
// be opened gives an empty list, which the caller's count check catches.
std::vector<Problem> load()
{
    std::ifstream in(std::string(KREVLIN_REFDATA_DIR) + "/poly_hard.txt");
    std::vector<Problem> out;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t sp = line.find(' ');
        const std::string key = line.substr(0, sp);
        const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (key == "problem") {
            out.emplace_back();
            out.back().name = rest;
        } else if (out.empty() || key == "#") {
            // This test must come before the branches below, because out.back() is undefined while
            // no record is open.
            continue;
        } else if (key == "degree") {
            out.back().degree = std::stoi(rest);
        } else if (key == "numpy_lre") {
            out.back().numpyLre = std::strtod(rest.c_str(), nullptr);
        } else if (key == "x") {
            out.back().x = numbers(rest);
        } else if (key == "y") {
            out.back().y = numbers(rest);
        } else if (key == "exact") {
            out.back().exact = numbers(rest);
        }
    }
    return out;
}

// Correct significant digits, from 0 to 15: 1.001 against 1 gives about 3. Equality is tested
// first because it would lead to log10(0), or to 0/0 for an exact zero.
double lre(double got, double exact)
{
    if (got == exact) {
        return 15.0;
    }
    // A NaN would pass through the clamp, and std::min in the test would then drop it, hiding the
    // failed coefficient.
    if (!std::isfinite(got)) {
        return 0.0;
    }
    return std::clamp(-std::log10(std::fabs(got - exact) / std::fabs(exact)), 0.0, 15.0);
}

TEST(KrevPolyFitStable, HardProblemsNeverFewerDigitsThanAnSvdFit)
{
    const std::vector<Problem> problems = load();
    // Without this count, an empty list would skip the loop and pass.
    ASSERT_EQ(problems.size(), 24u);
    for (const Problem &p : problems) {
        ASSERT_EQ(p.x.size(), p.y.size()) << p.name;
        ASSERT_EQ(p.exact.size(), static_cast<std::size_t>(p.degree) + 1) << p.name;
        Vec P(p.exact.size(), 0.0);
        ASSERT_EQ(KREV_poly_fit_stable(p.x.data(), p.y.data(), static_cast<int>(p.x.size()),
                                       p.degree, P.data()),
                  0)
            << p.name;
        double worst = 15.0;
        for (std::size_t k = 0; k < P.size(); ++k) {
            worst = std::min(worst, lre(P[k], p.exact[k]));
        }
        std::printf("[ LRE      ] %-50s stable fit %5.2f, numpy.polyfit %5.2f\n", p.name.c_str(),
                    worst, p.numpyLre);
        // The SVD fit's figure is rounded to 0.01 digit.
        EXPECT_GE(worst, p.numpyLre - 0.005) << p.name;
        // This floor holds however poorly the SVD fit does; above 14 digits the comparison before
        // it is the stricter one.
        EXPECT_GE(worst, 14.0) << p.name;
    }
}

} // namespace
