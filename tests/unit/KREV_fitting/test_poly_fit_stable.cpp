// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_fitting: the QR polynomial fit and its refinement.
 */
#include "KREV_fitting.h"

#include "MATH_polynomial.h"

#include "alloc_fail.h"
#include "test_util.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef KREVLIN_REFDATA_DIR
#error "KREVLIN_REFDATA_DIR must name the folder of the reference data"
#endif

namespace {

using krevtest::kGuard;
using Vec = std::vector<double>;

// Tests KREV_poly_fit_stable for accuracy, refusals and clean-up. Accuracy is judged in two ways:
// as a count of correct digits against stored reference files, where small loaders turn text into
// vectors and the smallest count over the coefficients is compared with a floor, and as a
// tolerance around worked results or an independent long double solution. Output arrays are mostly
// prefilled with kGuard, so a write past the last coefficient, or a write by a failing call,
// becomes visible. The failure tests open an allocation scope before the call and read its
// counters afterwards, so that order has to be kept.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/* ------------------------------------------------------- stable poly fit */

// The numbers of a JSON array that follows "key" (after an optional anchor
// key), numbers or numeric strings.
Vec json_numbers(const std::string &text, const std::string &anchor, const std::string &key)
{
    std::size_t pos = 0;
    // The search for the key starts at the anchor, so an earlier key of the same name is passed
    // over. A missing anchor or key gives an empty vector; for the certified coefficients the size
    // check in the test then fails.
    if (!anchor.empty()) {
        pos = text.find("\"" + anchor + "\"");
        if (pos == std::string::npos) {
            return {};
        }
    }
    pos = text.find("\"" + key + "\"", pos);
    if (pos == std::string::npos) {
        return {};
    }
    pos = text.find('[', pos);
    const std::size_t end = text.find(']', pos);
    Vec v;
    std::string item;
    // The loop includes the closing bracket itself, because ']' stores the last number just as a
    // comma stores the ones before it. Stopping one character earlier would lose that last number.
    for (std::size_t i = pos + 1; i <= end; ++i) {
        const char ch = text[i];
        if (ch == ',' || ch == ']') {
            // Without this test an empty array would yield one element, since strtod turns an
            // empty string into 0.0.
            if (!item.empty()) {
                v.push_back(std::strtod(item.c_str(), nullptr));
            }
            item.clear();
        } else if (ch != '"' && ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t') {
            // Quotes and white space never reach the item, so a bare 1.5 and a quoted one convert
            // alike.
            item += ch;
        }
    }
    return v;
}

// Measures agreement as -log10 of the relative error, held between 0 and 15: 1.001 against 1
// scores 3. A certified value of 0 scores 15 for an exact 0, and 0 for anything else, because the
// division then gives infinity.
double lre(double got, double certified)
{
    // Equality has to be settled first: 0 against 0 would otherwise become 0/0, a NaN.
    if (got == certified) {
        return 15.0;
    }
    // A NaN must not get past this point. The callers use std::min(worst, score), which keeps
    // worst when the score is NaN, so a NaN coefficient would go unnoticed.
    if (!std::isfinite(got)) {
        return 0.0;
    }
    return std::clamp(-std::log10(std::fabs(got - certified) / std::fabs(certified)), 0.0, 15.0);
}

TEST(KrevPolyFitStable, NistDigitsAtLeastThoseOfAnSvdFit)
{
    // The smallest LRE over the coefficients: at least what an SVD-based
    // least-squares fit (numpy.polyfit: 13.0, 12.1, 9.2) reaches on each set,
    // and 12 on Wampler1.
    struct Case {
        const char *file;
        int degree;
        double floor;
    } cases[] = {
        {"nist_lls_Norris.json", 1, 13.0},
        {"nist_lls_Pontius.json", 2, 12.1},
        {"nist_lls_Wampler1.json", 5, 12.0},
    };
    for (const Case &c : cases) {
        std::ifstream in(std::string(KREVLIN_REFDATA_DIR) + "/" + c.file);
        ASSERT_TRUE(in) << c.file;
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        const Vec x = json_numbers(text, "", "x");
        const Vec y = json_numbers(text, "", "y");
        const Vec cert = json_numbers(text, "certified_text", "coefficients");
        ASSERT_EQ(x.size(), y.size()) << c.file;
        ASSERT_EQ(cert.size(), static_cast<std::size_t>(c.degree) + 1) << c.file;
        // One element more than the fit may write; it stays at kGuard unless the fit runs past
        // degree + 1 coefficients.
        Vec P(cert.size() + 1, kGuard);
        ASSERT_EQ(KREV_poly_fit_stable(x.data(), y.data(), static_cast<int>(x.size()), c.degree,
                                       P.data()), 0) << c.file;
        EXPECT_EQ(P.back(), kGuard) << c.file;
        // Starts at the cap of lre, so the first coefficient with fewer digits replaces it and a
        // perfect fit reports 15.
        double worst = 15.0;
        for (std::size_t k = 0; k < cert.size(); ++k) {
            worst = std::min(worst, lre(P[k], cert[k]));
        }
        std::printf("[ LRE      ] %-24s stable fit, smallest LRE %5.2f (floor %4.1f)\n", c.file,
                    worst, c.floor);
        EXPECT_GE(worst, c.floor) << c.file;
    }
}

// Hard generated problems with exact answers (refdata/poly_hard.txt): on
// every one at least the digits that an SVD-based least-squares fit
// (numpy.polyfit) reaches, and at least 14 (the refinement of the residual
// with the solution reaches the exact solution's rounding on large residuals
// too).
struct Problem {
    std::string name;
    int degree = 0;
    double numpyLre = 0.0;
    Vec x, y, exact;
};

// Splits on white space and converts token by token. A token that is not a number becomes 0.0 and
// still counts, so the vector is as long as the line has tokens.
Vec line_numbers(const std::string &rest)
{
    std::istringstream in(rest);
    Vec v;
    std::string item;
    while (in >> item) {
        v.push_back(std::strtod(item.c_str(), nullptr));
    }
    return v;
}

// Reads one "key rest" pair per line. A "problem" line opens a new entry and the lines after it
// fill that entry, in whatever order they come. Lines before the first problem, comment lines and
// unknown keys are skipped. A file that cannot be opened gives an empty list, which the count
// check in the test reports.
std::vector<Problem> load_hard_problems()
{
    std::ifstream in(std::string(KREVLIN_REFDATA_DIR) + "/poly_hard.txt");
    std::vector<Problem> out;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t sp = line.find(' ');
        // With no space in the line sp is npos, and substr then takes the whole line as the key.
        const std::string key = line.substr(0, sp);
        const std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (key == "problem") {
            out.emplace_back();
            out.back().name = rest;
        } else if (out.empty() || key == "#") {
            continue;
        } else if (key == "degree") {
            out.back().degree = std::stoi(rest);
        } else if (key == "numpy_lre") {
            out.back().numpyLre = std::strtod(rest.c_str(), nullptr);
        } else if (key == "x") {
            out.back().x = line_numbers(rest);
        } else if (key == "y") {
            out.back().y = line_numbers(rest);
        } else if (key == "exact") {
            out.back().exact = line_numbers(rest);
        }
    }
    return out;
}

TEST(KrevPolyFitStable, HardProblemsNeverFewerDigitsThanAnSvdFit)
{
    const std::vector<Problem> problems = load_hard_problems();
    // Guards against a missing or shortened data file: with no problems loaded, the loop below
    // would pass without testing anything.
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
        EXPECT_GE(worst, 14.0) << p.name;
    }
}

TEST(KrevPolyFitStable, WorkedFits)
{
    struct Case {
        Vec x, y;
        int order;
        Vec expected;
        double tol;
        const char *what;
    } cases[] = {
        {{0, 1, 2}, {1, 3, 7}, 2, {1, 1, 1}, 4e-16, "square: through every point"},
        {{0, 1, 2, 3}, {0, 1, 1, 2}, 1, {0.1, 0.6}, 4e-16, "least-squares line"},
        {{-2, -1, 0, 1, 2, 3}, {-17, -2, 1, 4, 19, 58}, 3, {1, 1, 0, 2}, 2e-15, "exact cubic"},
        {{1000, 1001, 1002, 1003, 1004}, {3, 5, 7, 9, 11}, 1, {-1997, 2}, 1e-11,
         "line far from the origin"},
    };
    // Coefficients are in ascending powers. For the least-squares line the means are 1.5 and 1,
    // the slope is 3/5 = 0.6 and the intercept 1 - 0.6 x 1.5 = 0.1, hence {0.1, 0.6}.
    for (const Case &c : cases) {
        Vec P(c.expected.size() + 1, kGuard);
        ASSERT_EQ(KREV_poly_fit_stable(c.x.data(), c.y.data(), static_cast<int>(c.x.size()),
                                       c.order, P.data()), 0) << c.what;
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            // The added 1 keeps the bound above zero where the expected coefficient is 0, as for
            // the square term of the cubic. For the line far from the origin, -1997 may be off by
            // 1e-11 x 1998, about 2e-8.
            EXPECT_NEAR(P[k], c.expected[k], c.tol * (1.0 + std::fabs(c.expected[k]))) << c.what;
        }
        EXPECT_EQ(P.back(), kGuard) << c.what;
    }
}

// Least squares through the normal equations in long double with partial
// pivoting: an independent reference for well-conditioned fits.
Vec reference_fit(const Vec &x, const Vec &y, int order)
{
    const int m = order + 1;
    // An augmented matrix: columns 0 to m - 1 hold the sums of products of powers, column m the
    // right-hand side, so row swaps and eliminations carry both along.
    std::vector<std::vector<long double>> N(m, std::vector<long double>(m + 1, 0.0L));
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::vector<long double> pw(m);
        pw[0] = 1.0L;
        for (int j = 1; j < m; ++j) {
            pw[j] = pw[j - 1] * x[i];
        }
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c) {
                N[r][c] += pw[r] * pw[c];
            }
            N[r][m] += pw[r] * y[i];
        }
    }
    for (int k = 0; k < m; ++k) {
        int p = k;
        for (int r = k + 1; r < m; ++r) {
            if (std::fabs(N[r][k]) > std::fabs(N[p][k])) {
                p = r;
            }
        }
        // Brings the largest remaining entry of column k onto the diagonal, which keeps the factor
        // f at most 1 in size.
        std::swap(N[k], N[p]);
        for (int r = k + 1; r < m; ++r) {
            // The factor has to be taken before the row is changed, since the loop starts at c = k
            // and overwrites N[r][k] itself.
            const long double f = N[r][k] / N[k][k];
            for (int c = k; c <= m; ++c) {
                N[r][c] -= f * N[k][c];
            }
        }
    }
    Vec P(m);
    // Back substitution must run from the highest power down, because each row needs the
    // coefficients above it.
    for (int k = m - 1; k >= 0; --k) {
        long double s = N[k][m];
        for (int c = k + 1; c < m; ++c) {
            s -= N[k][c] * P[c];
        }
        P[k] = static_cast<double>(s / N[k][k]);
    }
    return P;
}

TEST(KrevPolyFitStable, RandomFitsAgainstLongDoubleNormalEquations)
{
    // Abscissae drawn one in each of n equal cells of [-1, 1): a design of
    // modest condition, whose normal equations keep 11 digits even where
    // long double is computed in double precision (under valgrind).
    for (int order = 1; order <= 4; ++order) {
        // At n = order + 1 the curve passes through all the points; the larger counts leave a
        // residual to minimise.
        for (int n : {order + 1, order + 2, 10, 33, 200}) {
            // The ordinates below use a seed 100 higher, so within one case they do not come from
            // the seed of the abscissae.
            const Vec u = krevtest::random_doubles(n, 0.0, 1.0, 100 + n + order);
            Vec x(n);
            for (int i = 0; i < n; ++i) {
                // With n = 4 the cells are 0.5 wide: i = 0 and u = 0.5 give -0.75. Two points
                // cannot share a cell, which keeps the abscissae apart.
                x[i] = -1.0 + 2.0 * (i + u[i]) / n;
            }
            const Vec y = krevtest::random_doubles(n, -5.0, 5.0, 200 + n + order);
            const Vec ref = reference_fit(x, y, order);
            Vec P(order + 1, kGuard);
            ASSERT_EQ(KREV_poly_fit_stable(x.data(), y.data(), n, order, P.data()), 0);
            // The error is measured against the largest coefficient, so one that happens to lie
            // near zero is not held to a relative error of its own.
            double scale = 0.0;
            for (double v : ref) {
                scale = std::max(scale, std::fabs(v));
            }
            for (int k = 0; k <= order; ++k) {
                EXPECT_NEAR(P[k], ref[k], 1e-11 * scale) << "order " << order << ", n " << n;
            }
        }
    }
}

TEST(KrevPolyFitStable, RefusalsAsThoseOfTheSpecifiedFit)
{
    const Vec x = {0, 1, 2, 3, 4};
    const Vec y = {1, 2, 5, 10, 17};
    struct Case {
        const double *x, *y;
        bool nullP;
        int n, order;
        const char *what;
    } cases[] = {
        {nullptr, y.data(), false, 5, 2, "X0 null"},
        {x.data(), nullptr, false, 5, 2, "Y0 null"},
        {x.data(), y.data(), true, 5, 2, "P null"},
        {nullptr, y.data(), false, 0, 0, "a null pointer first"},
        {x.data(), y.data(), false, 0, 2, "no point"},
        {x.data(), y.data(), false, -1, 2, "pointNum -1"},
        {x.data(), y.data(), false, INT_MIN, 2, "pointNum INT_MIN"},
        {x.data(), y.data(), false, 5, 0, "constant"},
        {x.data(), y.data(), false, 5, -1, "order -1"},
        {x.data(), y.data(), false, 5, INT_MIN, "order INT_MIN"},
        {x.data(), y.data(), false, 5, 5, "order = pointNum"},
        {x.data(), y.data(), false, 5, INT_MAX, "order INT_MAX"},
        {x.data(), y.data(), false, 5, 4, "order = pointNum - 1: accepted"},
    };
    for (const Case &c : cases) {
        // Six elements leave room for the coefficients of order 5, the smallest order refused for
        // being too high.
        Vec P1(6, kGuard), P2(6, kGuard);
        const int specified =
            MATH_poly_fit(c.x, c.y, c.n, c.order, c.nullP ? nullptr : P1.data());
        // Opened after MATH_poly_fit has run, so that the counters concern the stable fit.
        krevtest::AllocScope scope;
        const int stable =
            KREV_poly_fit_stable(c.x, c.y, c.n, c.order, c.nullP ? nullptr : P2.data());
        // The two fits are compared with each other and not with fixed codes, so rows with several
        // faults also pin down which fault is reported first.
        EXPECT_EQ(stable, specified) << c.what;
        // The accepted row is exempt: it writes its coefficients and may allocate.
        if (stable != 0) {
            for (double v : P2) {
                EXPECT_EQ(v, kGuard) << c.what;
            }
            EXPECT_EQ(krevtest::alloc_calls(), 0) << c.what;
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << c.what;
    }
}

TEST(KrevPolyFitStable, RankDeficientOrNotFiniteWritesNothing)
{
    struct Case {
        Vec x, y;
        int order;
        const char *what;
    } cases[] = {
        {{2, 2, 2, 2}, {1, 2, 3, 4}, 1, "one abscissa"},
        {{0, 0, 1, 1, 0}, {1, 2, 3, 4, 5}, 2, "two abscissae, three coefficients"},
        {{-1, 1, -1, 1, 1, -1}, {1, 2, 3, 4, 5, 6}, 3, "two abscissae, four coefficients"},
        {{0, 0, 0}, {1, 2, 3}, 1, "all at zero"},
        {{0, 1, 2, 3}, {0, kNaN, 1, 2}, 1, "NaN ordinate"},
        {{0, kInf, 2, 3}, {0, 1, 1, 2}, 1, "infinite abscissa"},
        {{0, 1e200, 2, 3}, {0, 1, 1, 2}, 2, "a power overflows"},
    };
    // Two distinct abscissae fix two coefficients at most, so a quadratic through them has no
    // unique answer however many points repeat them. In the last row 1e200 squared is 1e400,
    // beyond the range of double.
    for (const Case &c : cases) {
        Vec P(c.order + 2, kGuard);
        krevtest::AllocScope scope;
        EXPECT_EQ(KREV_poly_fit_stable(c.x.data(), c.y.data(), static_cast<int>(c.x.size()),
                                       c.order, P.data()), 3) << c.what;
        for (double v : P) {
            EXPECT_EQ(v, kGuard) << c.what;
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << c.what;
    }
}

TEST(KrevPolyFitStable, WorkArrayThatCannotBeCounted)
{
    // pointNum x (polyOrder + 3) + 8 (polyOrder + 1) beyond INT_MAX: refused
    // before any allocation (the arrays are never read).
    const double x[1] = {0.0};
    double P[2] = {kGuard, kGuard};
    krevtest::AllocScope scope;
    EXPECT_EQ(KREV_poly_fit_stable(x, x, INT_MAX, 1, P), 3);
    // Here the product alone still fits: 536870911 x 4 = 2147483644. Adding 8 x 2 = 16 takes it
    // past INT_MAX = 2147483647, so the check has to cover the whole sum.
    EXPECT_EQ(KREV_poly_fit_stable(x, x, INT_MAX / 4, 1, P), 3);
    EXPECT_EQ(P[0], kGuard);
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

TEST(KrevPolyFitStable, EveryAllocationFailure)
{
    const Vec x = {0, 1, 2, 3, 4, 5};
    // The values of 1 + x + x^2, so all three coefficients are 1.
    const Vec y = {1, 3, 7, 13, 21, 31};
    const long n = krevtest::for_each_alloc_failure([&](long k) {
        double P[4] = {kGuard, kGuard, kGuard, kGuard};
        const int status = KREV_poly_fit_stable(x.data(), y.data(), 6, 2, P);
        // The run with k = 0 has to succeed; in the others the failed allocation must be reported
        // as 3 with the output left alone.
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_NEAR(P[0], 1.0, 1e-14);
            EXPECT_NEAR(P[1], 1.0, 1e-14);
            EXPECT_NEAR(P[2], 1.0, 1e-14);
        } else {
            EXPECT_EQ(status, 3) << "k = " << k;
            EXPECT_EQ(P[0], kGuard) << "k = " << k;
            EXPECT_EQ(P[2], kGuard) << "k = " << k;
        }
        EXPECT_EQ(P[3], kGuard) << "k = " << k;
        EXPECT_EQ(krevtest::alloc_live(), 0) << "k = " << k;
    });
    // Pins the fit to a single allocation; splitting the work array into several would change this
    // count.
    EXPECT_EQ(n, 1);
}

} // namespace
