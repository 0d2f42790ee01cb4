// SPDX-License-Identifier: BSD-3-Clause
// exp, log, log10 and hypot of the library against MPFR: special values,
// thresholds, exact cases, random arguments across every binade, the
// arguments the library passes, the hard cases of the committed list, and the
// fast paths' error against the bound their rounding test uses.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "detail/cr_explog.h"
#include "detail/cr_math.h"
#include "mpfr_oracle.h"
#include "splitmix_rng.h"

namespace kd = krevlin::detail;
using krevtest::Fn;
using krevtest::mpfr_nearest;
using krevtest::mpfr_nearest_hypot;

namespace {

// Checks exp, log, log10 and hypot bit by bit against MPFR or literal values. For the first three,
// check compares the fast-path and full results with one MPFR value and counts in a Tally; report
// prints the refusal rate and fails the test if a mismatch was counted, so each Tally must end in
// report. hypot goes through check_hypot, which counts in a long that the test itself asserts on.
// measure_error looks at the unrounded hi + lo approximations and their error bound instead. The
// generators take fixed seeds, and the Sweep tests use larger samples.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bits(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double from_bits(std::uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// Same bits, or both NaN.
bool same(double a, double b) { return (a != a && b != b) || bits(a) == bits(b); }

std::uint64_t draw64(krevlin_common::SplitMixRng &rng)
{
    const auto hi = static_cast<std::uint64_t>(rng.uniform() * 4294967296.0);
    const auto lo = static_cast<std::uint64_t>(rng.uniform() * 4294967296.0);
    return (hi << 32) | lo;
}

// A positive finite double with uniformly drawn bits: every binade alike,
// subnormals included.
double any_positive(krevlin_common::SplitMixRng &rng)
{
    // Loops until a draw is accepted: the mask has cleared the sign, so only zero and the one
    // exponent field in 2048 that holds infinity and NaN are rejected.
    for (;;) {
        const double x = from_bits(draw64(rng) & 0x7fffffffffffffffULL);
        if (x > 0.0 && x < kInf) {
            return x;
        }
    }
}

bool fast_of(Fn f, double x, double *r)
{
    // Callers pass Exp, Log or Log10 only: the default stands for Log10 and would take any other
    // function for it. full_of is built the same way.
    switch (f) {
    case Fn::Exp: return kd::cr_exp_fast(x, r);
    case Fn::Log: return kd::cr_log_fast(x, r);
    default: return kd::cr_log10_fast(x, r);
    }
}

double full_of(Fn f, double x)
{
    switch (f) {
    case Fn::Exp: return kd::cr_exp(x);
    case Fn::Log: return kd::cr_log(x);
    default: return kd::cr_log10(x);
    }
}

// The fast path alone (whenever it answers, MPFR's result) and the whole
// function (always MPFR's result); returns the refusals.
struct Tally {
    long calls = 0;
    long refused = 0;
    long wrong_fast = 0;
    long wrong_full = 0;
};

// A refusal leaves r unused, and the full function is checked in either case, so one argument can
// add to both refused and wrong_full.
void check(Fn f, double x, Tally *t)
{
    const double want = mpfr_nearest(f, x);
    double r = 0.0;
    ++t->calls;
    if (fast_of(f, x, &r)) {
        if (!same(r, want)) {
            // Counts each mismatch but prints the first five only; report then fails on the total.
            if (++t->wrong_fast <= 5) {
                ADD_FAILURE() << krevtest::fn_name(f) << " fast(" << std::hexfloat << x << ") = " << r
                              << ", MPFR " << want;
            }
        }
    } else {
        ++t->refused;
    }
    const double full = full_of(f, x);
    if (!same(full, want)) {
        if (++t->wrong_full <= 5) {
            ADD_FAILURE() << krevtest::fn_name(f) << "(" << std::hexfloat << x << ") = " << full << ", MPFR "
                          << want;
        }
    }
}

void report(const char *what, Fn f, const Tally &t)
{
    std::printf("[ %s ] %s: %ld arguments, fast path refused %ld (%.3g)\n", what, krevtest::fn_name(f), t.calls,
                t.refused, t.calls ? static_cast<double>(t.refused) / static_cast<double>(t.calls) : 0.0);
    EXPECT_EQ(t.wrong_fast, 0);
    EXPECT_EQ(t.wrong_full, 0);
}

// Arguments of exp: uniform over the whole domain with an overflowing and an
// underflowing margin, and |x| drawn log-uniformly from 2^-60 to 2^10.
std::vector<double> exp_arguments(std::size_t n, std::uint64_t seed)
{
    krevlin_common::SplitMixRng rng(seed);
    std::vector<double> xs;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 2 == 0) {
            // Covers [-750, 715): exp overflows above about 709.78 and rounds to 0 below about
            // -745.13, so both ends go past the limits.
            xs.push_back(-750.0 + 1465.0 * rng.uniform());
        } else {
            const double m = std::ldexp(1.0 + rng.uniform(), static_cast<int>(-60 + 70 * rng.uniform()));
            xs.push_back(rng.uniform() < 0.5 ? -m : m);
        }
    }
    return xs;
}

// Arguments of log and log10: uniform bits (every binade, subnormals), and
// arguments within 2^-20 of 1 on both sides.
std::vector<double> log_arguments(std::size_t n, std::uint64_t seed)
{
    krevlin_common::SplitMixRng rng(seed);
    std::vector<double> xs;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 4 != 3) {
            xs.push_back(any_positive(rng));
        } else {
            // d is a fraction times 2^-1 to 2^-52. With draws of 0.5 for both, the exponent is -27
            // and d = 2^-28; the smallest d leave 1.0 + d at exactly 1.
            const double d = std::ldexp(rng.uniform(), -static_cast<int>(1 + 52 * rng.uniform()));
            xs.push_back(rng.uniform() < 0.5 ? 1.0 - d : 1.0 + d);
        }
    }
    return xs;
}

TEST(CrExpLog, SpecialValuesExactly)
{
    struct Case {
        double (*f)(double);
        const char *name;
        double x;
        double want;
    };
    // exp(-2^-54) shows how close these cases come: 1 - 2^-54 is the midpoint between 1 - 2^-53
    // and 1, and the next term of the series, 2^-109, lifts the value just above it, so 1 is
    // right.
    const Case cases[] = {
        {kd::cr_exp, "exp", 0.0, 1.0},
        {kd::cr_exp, "exp", -0.0, 1.0},
        {kd::cr_exp, "exp", kInf, kInf},
        {kd::cr_exp, "exp", -kInf, 0.0},
        {kd::cr_exp, "exp", kNaN, kNaN},
        {kd::cr_exp, "exp", 710.0, kInf},
        {kd::cr_exp, "exp", 1e300, kInf},
        {kd::cr_exp, "exp", -746.0, 0.0},
        {kd::cr_exp, "exp", -1e300, 0.0},
        {kd::cr_exp, "exp", 0x1p-1074, 1.0},
        {kd::cr_exp, "exp", -0x1p-1074, 1.0},
        {kd::cr_exp, "exp", 0x1p-55, 1.0},
        {kd::cr_exp, "exp", -0x1p-54, 1.0},
        {kd::cr_log, "log", 1.0, 0.0},
        {kd::cr_log, "log", 0.0, -kInf},
        {kd::cr_log, "log", -0.0, -kInf},
        {kd::cr_log, "log", -1.0, kNaN},
        {kd::cr_log, "log", -0x1p-1074, kNaN},
        {kd::cr_log, "log", -kInf, kNaN},
        {kd::cr_log, "log", kInf, kInf},
        {kd::cr_log, "log", kNaN, kNaN},
        {kd::cr_log, "log", 2.0, 0x1.62e42fefa39efp-1},
        {kd::cr_log10, "log10", 1.0, 0.0},
        {kd::cr_log10, "log10", 0.0, -kInf},
        {kd::cr_log10, "log10", -0.0, -kInf},
        {kd::cr_log10, "log10", -2.0, kNaN},
        {kd::cr_log10, "log10", kInf, kInf},
        {kd::cr_log10, "log10", kNaN, kNaN},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(same(c.f(c.x), c.want)) << c.name << "(" << c.x << ") = " << c.f(c.x);
    }
    // The fast paths answer the special values themselves.
    double r = 0.0;
    EXPECT_TRUE(kd::cr_exp_fast(-0.0, &r) && r == 1.0);
    EXPECT_TRUE(kd::cr_log_fast(1.0, &r) && same(r, 0.0));
    EXPECT_TRUE(kd::cr_log10_fast(0.0, &r) && r == -kInf);
}

TEST(CrExpLog, Log10OfPowersOfTenIsTheExponentFromTheFastPath)
{
    double p = 1.0;
    for (int k = 0; k <= 22; ++k) {
        double r = -1.0;
        EXPECT_TRUE(kd::cr_log10_fast(p, &r)) << k;
        EXPECT_TRUE(same(r, static_cast<double>(k))) << k << ": " << r;
        EXPECT_TRUE(same(kd::cr_log10(p), static_cast<double>(k))) << k;
        // 10^22 = 2^22 * 5^22, and 5^22 is below 2^53, so it fits the significand. The product
        // after the last round is inexact but unused.
        p *= 10.0; // exact up to 10^22
    }
}

TEST(CrExpLog, ThresholdsAndTinyResults)
{
    Tally t;
    // Overflow, the bottom of the normal range, the rounding to the
    // smallest subnormal, each with 300 doubles on either side.
    const double edges[] = {0x1.62e42fefa39efp+9, -0x1.6232bdd7abcd2p+9, -0x1.74385446d71c3p+9,
                            -0x1.74910d52d3051p+9, 0x1p-27, -0x1p-27};
    for (double e : edges) {
        // Doubles of one sign are ordered like their bit patterns, so adding d to the integer
        // moves d doubles away from zero, or toward it when d is negative. The cast through
        // int64_t makes a negative d wrap modulo 2^64, which subtracts.
        const std::uint64_t b = bits(e);
        for (int d = -300; d <= 300; ++d) {
            check(Fn::Exp, from_bits(b + static_cast<std::uint64_t>(static_cast<std::int64_t>(d))), &t);
        }
    }
    // Results across the subnormal range.
    krevlin_common::SplitMixRng rng(71);
    for (int i = 0; i < 20000; ++i) {
        check(Fn::Exp, -708.4 - 36.8 * rng.uniform(), &t);
    }
    report("thresholds", Fn::Exp, t);
    // These are pairs of neighbouring doubles: the first of each is the last argument with a
    // finite, or a nonzero, result, and the next one gives infinity or 0.
    EXPECT_EQ(kd::cr_exp(0x1.62e42fefa39efp+9), 0x1.fffffffffff2ap+1023);
    EXPECT_EQ(kd::cr_exp(0x1.62e42fefa39fp+9), kInf);
    EXPECT_EQ(kd::cr_exp(-0x1.74910d52d3051p+9), 0x1p-1074);
    EXPECT_EQ(kd::cr_exp(-0x1.74910d52d3052p+9), 0.0);

    // log and log10 of subnormals and of the binade edges.
    Tally l, l10;
    for (int e = -1074; e <= 1023; ++e) {
        const double x = std::ldexp(1.0, e);
        for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, kInf)}) {
            if (y > 0.0 && y < kInf) {
                check(Fn::Log, y, &l);
                check(Fn::Log10, y, &l10);
            }
        }
    }
    report("binade edges", Fn::Log, l);
    report("binade edges", Fn::Log10, l10);
}

// Arguments of few bits near 0 (exp) and 1 (log, log10): 1 + x + x^2/2 and
// t - t^2/2 fall on midpoints there, the values a cubic term away.
TEST(CrExpLog, FewBitArgumentsNearZeroAndOne)
{
    Tally e, l, l10;
    for (int k = 1; k <= 3000; ++k) {
        // k = 4 with s = -28 is x = 2^-26: 1 + x + x^2/2 = 1 + 2^-26 + 2^-53 is exactly a
        // midpoint, and only x^3/6, about 2^-80.6, decides that the result rounds up.
        for (int s : {-53, -47, -40, -33, -28}) {
            check(Fn::Exp, std::ldexp(k, s), &e);
            check(Fn::Exp, -std::ldexp(k, s), &e);
        }
        for (double d : {std::ldexp(k, -52), std::ldexp(k, -53), std::ldexp(k, -45), std::ldexp(k, -35)}) {
            // For k * 2^-53 with odd k, 1.0 + d is a tie and rounds to an even neighbour, while
            // 1.0 - d is exact, as doubles below 1 lie twice as close. k = 1 thus tests 1 itself
            // on the upper side.
            check(Fn::Log, 1.0 + d, &l);
            check(Fn::Log, 1.0 - d, &l);
            check(Fn::Log10, 1.0 + d, &l10);
            check(Fn::Log10, 1.0 - d, &l10);
        }
    }
    report("few bits", Fn::Exp, e);
    report("few bits", Fn::Log, l);
    report("few bits", Fn::Log10, l10);
}

TEST(CrExpLog, RandomArgumentsAgreeWithMpfr)
{
    for (Fn f : {Fn::Exp, Fn::Log, Fn::Log10}) {
        const std::vector<double> xs = f == Fn::Exp ? exp_arguments(100000, 3) : log_arguments(100000, 5);
        Tally t;
        for (double x : xs) {
            check(f, x, &t);
        }
        report("random", f, t);
    }
}

// The arguments the library passes: the cavity's decay exp(-u k) over the
// samples of a pulse and log of its squared magnitudes, the quality
// figures' log10 of sums of squares and of sample counts.
TEST(CrExpLog, ArgumentsOfTheLibrary)
{
    krevlin_common::SplitMixRng rng(11);
    Tally e, l, l10;
    for (int i = 0; i < 400; ++i) {
        const double u = std::ldexp(1.0 + rng.uniform(), -static_cast<int>(4 + 20 * rng.uniform()));
        // The step is drawn anew after each argument, 1 to 40, so the loop visits about 200 of the
        // 4096 values. With u below 2^-3, -u * k stays above -512, well inside exp's normal range.
        for (int k = 0; k < 4096; k += 1 + static_cast<int>(40 * rng.uniform())) {
            check(Fn::Exp, -u * k, &e);
        }
        const double w = std::ldexp(rng.uniform(), static_cast<int>(-40 + 60 * rng.uniform()));
        check(Fn::Log, w, &l);
        check(Fn::Log10, w * w, &l10);
        check(Fn::Log10, static_cast<double>(1 + static_cast<int>(1e6 * rng.uniform())), &l10);
    }
    report("library", Fn::Exp, e);
    report("library", Fn::Log, l);
    report("library", Fn::Log10, l10);
}

// The hard cases of tests/data/crmath/explog_hard.txt (gen_explog_hard).
TEST(CrExpLog, HardCasesOfTheCommittedList)
{
    std::string path = __FILE__;
    // Finds the list beside the source through the path given to the compiler, not through the
    // working directory, so the source tree must still be in place at run time.
    path = path.substr(0, path.rfind('/')) + "/../data/crmath/explog_hard.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::string line;
    Tally t[3];
    const Fn fns[3] = {Fn::Exp, Fn::Log, Fn::Log10};
    int n = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream ls(line);
        std::string name, hex;
        ls >> name >> hex;
        const double x = std::strtod(hex.c_str(), nullptr);
        for (int j = 0; j < 3; ++j) {
            if (name == krevtest::fn_name(fns[j])) {
                check(fns[j], x, &t[j]);
                ++n;
            }
        }
    }
    // Stops a cut or unreadable list from passing with nothing checked. The generator asks for 100
    // lines for exp and 120 for each logarithm, 340 in all.
    EXPECT_GE(n, 150);
    for (int j = 0; j < 3; ++j) {
        report("hard cases", fns[j], t[j]);
    }
}

// |approx - f(x)| / |f(x)| at 320 bits, over the arguments; the largest
// against the bound of the rounding test.
void measure_error(Fn f, const std::vector<double> &xs)
{
    mpfr_t v, a;
    mpfr_inits2(320, v, a, static_cast<mpfr_ptr>(nullptr));
    double worst = 0.0, worst_ratio = 0.0;
    for (double x : xs) {
        // Outside this range, and for tiny |x|, cr_exp_approx isn't called, so those arguments add
        // nothing to the result; they still count in the printed size.
        if (f == Fn::Exp && !(std::fabs(x) >= 0x1p-54 && x >= -746.0 && x <= 710.0)) {
            continue;
        }
        // log(1) is 0, and a relative error would divide by it.
        if (f != Fn::Exp && x == 1.0) {
            continue;
        }
        const kd::ExplogApprox p =
            f == Fn::Exp ? kd::cr_exp_approx(x) : f == Fn::Log ? kd::cr_log_approx(x) : kd::cr_log10_approx(x);
        mpfr_set_d(v, x, MPFR_RNDN);
        if (f == Fn::Exp) {
            mpfr_exp(v, v, MPFR_RNDN);
            // exp(x) is approximated by (hi + lo) * 2^scale, so the exact value is divided by
            // 2^scale before the comparison, not the approximation multiplied.
            mpfr_mul_2si(v, v, -p.scale, MPFR_RNDN);
        } else if (f == Fn::Log) {
            mpfr_log(v, v, MPFR_RNDN);
        } else {
            mpfr_log10(v, v, MPFR_RNDN);
        }
        mpfr_set_d(a, p.hi, MPFR_RNDN);
        mpfr_add_d(a, a, p.lo, MPFR_RNDN);
        mpfr_sub(a, a, v, MPFR_RNDN);
        mpfr_div(a, a, v, MPFR_RNDN);
        const double rel = std::fabs(mpfr_get_d(a, MPFR_RNDN));
        // err is an absolute error on the scale of hi, and the division turns it into a relative
        // one that can be compared with rel.
        const double bound = p.err / std::fabs(p.hi);
        if (rel > worst) {
            worst = rel;
        }
        // Kept apart from worst, because the bound may vary with the argument and the largest
        // error needn't come closest to its bound.
        if (rel / bound > worst_ratio) {
            worst_ratio = rel / bound;
        }
    }
    mpfr_clears(v, a, static_cast<mpfr_ptr>(nullptr));
    std::printf("[ error ] %s: %zu arguments, largest relative error 2^%.2f, %.3g of the bound\n",
                krevtest::fn_name(f), xs.size(), worst > 0 ? std::log2(worst) : -999.0, worst_ratio);
    // Asks for a margin of 4 bits: an error of 1/20 of the bound passes, 1/10 fails.
    EXPECT_LT(worst_ratio, 1.0 / 16);
}

TEST(CrExpLog, ErrorFarBelowTheBound)
{
    measure_error(Fn::Exp, exp_arguments(20000, 21));
    measure_error(Fn::Log, log_arguments(20000, 22));
    measure_error(Fn::Log10, log_arguments(20000, 23));
}

TEST(CrExpLogSweep, ErrorFarBelowTheBound)
{
    measure_error(Fn::Exp, exp_arguments(1000000, 31));
    measure_error(Fn::Log, log_arguments(1000000, 32));
    measure_error(Fn::Log10, log_arguments(1000000, 33));
}

TEST(CrExpLogSweep, RandomArgumentsAgreeWithMpfr)
{
    for (Fn f : {Fn::Exp, Fn::Log, Fn::Log10}) {
        const std::vector<double> xs = f == Fn::Exp ? exp_arguments(1000000, 41) : log_arguments(1000000, 43);
        Tally t;
        for (double x : xs) {
            check(f, x, &t);
        }
        report("random sweep", f, t);
    }
}

// hypot ---------------------------------------------------------------------

void check_hypot(double x, double y, long *wrong)
{
    const double want = mpfr_nearest_hypot(x, y);
    const double got = kd::cr_hypot(x, y);
    // The && counts on a mismatch only; beyond five the count goes on without printing, so the
    // caller has to assert that it is 0.
    if (!same(got, want) && ++*wrong <= 5) {
        ADD_FAILURE() << "hypot(" << std::hexfloat << x << ", " << y << ") = " << got << ", MPFR " << want;
    }
}

TEST(CrHypot, SpecialValuesExactly)
{
    struct Case {
        double x, y, want;
    };
    // Infinity wins even over NaN, and the result carries no sign. Two legs of one unit, 2^-1074,
    // give 1.414 units, which rounds to 1.
    const Case cases[] = {
        {kInf, kNaN, kInf},  {kNaN, -kInf, kInf}, {-kInf, 1.0, kInf}, {kNaN, 1.0, kNaN},
        {1.0, kNaN, kNaN},   {0.0, -0.0, 0.0},    {-0.0, -0.0, 0.0},  {-3.0, 4.0, 5.0},
        {0.0, -2.5, 2.5},    {-0x1p-1074, 0.0, 0x1p-1074},
        {0x1.fffffffffffffp+1023, 0x1.fffffffffffffp+1023, kInf},
        {0x1p1023, 0x1p1023, 0x1.6a09e667f3bcdp+1023},
        {0x1p-1074, 0x1p-1074, 0x1p-1074}, // sqrt 2 units of 2^-1074
        {0x3p-1074, 0x4p-1074, 0x5p-1074},
        {1.0, 0x1p-60, 1.0},
    };
    for (const Case &c : cases) {
        const double r = kd::cr_hypot(c.x, c.y);
        EXPECT_TRUE(same(r, c.want)) << c.x << ", " << c.y << ": " << r;
        EXPECT_TRUE(same(kd::cr_hypot(c.y, c.x), c.want)) << c.y << ", " << c.x;
    }
}

// Pythagorean triples (p^2 - q^2, 2pq, p^2 + q^2): scaled by powers of two
// the results are exact; with a 54-bit odd hypotenuse the value is a
// midpoint between two doubles (ties to even), and one ulp off one leg it
// lies just beside a midpoint.
TEST(CrHypot, PythagoreanTriplesAndMidpoints)
{
    krevlin_common::SplitMixRng rng(5);
    long wrong = 0;
    int ties = 0;
    for (int i = 0; i < 20000; ++i) {
        const int bitsp = 2 + static_cast<int>(25 * rng.uniform());
        // p stays below 2^27, so p * p + q * q is below 2^55 and fits the integer; q runs from 1
        // and doesn't exceed p, so the difference of squares can't wrap.
        const auto p = static_cast<std::uint64_t>(std::ldexp(1.0 + rng.uniform(), bitsp));
        const auto q = 1 + static_cast<std::uint64_t>(static_cast<double>(p - 1) * rng.uniform());
        const double a = static_cast<double>(p * p - q * q);
        const double b = static_cast<double>(2 * p * q);
        const double c = static_cast<double>(p * p + q * q);
        const int s = static_cast<int>(-1000 + 2000 * rng.uniform());
        // Below 2^53 all three sides convert exactly, so the answer is known without MPFR: p = 2,
        // q = 1 gives 3, 4, 5. With a large s both sides of the comparison can become infinite.
        if (p * p + q * q < (std::uint64_t{1} << 53)) {
            EXPECT_EQ(kd::cr_hypot(std::ldexp(a, s), std::ldexp(b, s)), std::ldexp(c, s)) << p << " " << q;
        }
        check_hypot(std::ldexp(a, s), std::ldexp(b, s), &wrong);
    }
    // Hypotenuse of 54 bits, legs of at most 53: p^2 + q^2 in (2^53, 2^54).
    for (int i = 0; i < 20000 && ties < 3000; ++i) {
        // 1.414 squared is just under 2, so each square lies from 2^52 to below 2^53 and the sum
        // from 2^53 to below 2^54.
        const auto p = static_cast<std::uint64_t>(std::ldexp(1.0 + 0.414 * rng.uniform(), 26));
        const auto q = static_cast<std::uint64_t>(std::ldexp(1.0 + 0.414 * rng.uniform(), 26));
        const std::uint64_t lo = p < q ? p : q, hi = p < q ? q : p;
        const std::uint64_t a = hi * hi - lo * lo, b = 2 * hi * lo, c = hi * hi + lo * lo;
        // An odd c of 54 bits isn't a double but lies midway between the doubles c - 1 and c + 1.
        // b may also need 54 bits, but it is even, so it converts exactly.
        if (c <= (std::uint64_t{1} << 53) || c >= (std::uint64_t{1} << 54) || (c & 1) == 0 ||
            a >= (std::uint64_t{1} << 53) || (b >> 1) >= (std::uint64_t{1} << 53)) {
            continue;
        }
        ++ties;
        const double ad = static_cast<double>(a), bd = static_cast<double>(b);
        check_hypot(ad, bd, &wrong);
        check_hypot(std::nextafter(ad, 0.0), bd, &wrong);
        check_hypot(std::nextafter(ad, kInf), bd, &wrong);
        check_hypot(ad, std::nextafter(bd, 0.0), &wrong);
        // Scaling is exact, as the legs are whole multiples of 2^-1070, so the tie remains; the
        // plain squares of such legs would underflow to 0.
        check_hypot(std::ldexp(ad, -1070), std::ldexp(bd, -1070), &wrong);
    }
    std::printf("[ hypot ] %d midpoint triples\n", ties);
    EXPECT_GT(ties, 1000);
    EXPECT_EQ(wrong, 0);
}

std::vector<std::pair<double, double>> hypot_arguments(std::size_t n, std::uint64_t seed)
{
    krevlin_common::SplitMixRng rng(seed);
    std::vector<std::pair<double, double>> v;
    for (std::size_t i = 0; i < n; ++i) {
        double x, y;
        switch (i % 4) {
        case 0: // any two doubles
            x = any_positive(rng);
            y = any_positive(rng);
            break;
        case 1: // exponents within 70 of each other, anywhere
            x = any_positive(rng);
            y = std::ldexp(1.0 + rng.uniform(), std::ilogb(x) + static_cast<int>(-70 + 140 * rng.uniform()));
            break;
        case 2: // near the overflow and in the subnormals
            x = std::ldexp(1.0 + rng.uniform(), 1023 - static_cast<int>(3 * rng.uniform()));
            y = std::ldexp(1.0 + rng.uniform(), 1023 - static_cast<int>(60 * rng.uniform()));
            // i % 4 is 2 here, so i % 8 is 2 or 6 and this takes each second case. The mask keeps
            // the 52 fraction bits, which makes x subnormal or 0.
            if (i % 8 == 6) {
                x = from_bits(draw64(rng) & 0x000fffffffffffffULL);
                y = std::ldexp(1.0 + rng.uniform(), -1074 + static_cast<int>(60 * rng.uniform()));
            }
            break;
        default: // close legs: the sum of squares at a binade edge
            x = std::ldexp(1.0 + rng.uniform(), static_cast<int>(-1000 + 2000 * rng.uniform()));
            y = x * (1.0 - std::ldexp(rng.uniform(), -static_cast<int>(53 * rng.uniform())));
            break;
        }
        v.push_back({rng.uniform() < 0.5 ? -x : x, rng.uniform() < 0.5 ? -y : y});
    }
    return v;
}

TEST(CrHypot, RandomPairsAgreeWithMpfr)
{
    long wrong = 0;
    for (const auto &xy : hypot_arguments(200000, 7)) {
        check_hypot(xy.first, xy.second, &wrong);
    }
    // The library's: Givens rotations of bounded rows, the norms of three
    // components, the magnitudes of complex samples.
    krevlin_common::SplitMixRng rng(8);
    for (int i = 0; i < 20000; ++i) {
        const double a = 2000.0 * rng.uniform() - 1000.0, b = 2000.0 * rng.uniform() - 1000.0;
        const double c = std::ldexp(rng.uniform(), -static_cast<int>(30 * rng.uniform()));
        check_hypot(a, b, &wrong);
        // Nests the call as a norm of three components does: the rounded length of two is a leg of
        // the next.
        check_hypot(kd::cr_hypot(a, b), c, &wrong);
        check_hypot(32767.0 * rng.uniform(), -32768.0 * rng.uniform(), &wrong);
    }
    EXPECT_EQ(wrong, 0);
}

TEST(CrHypotSweep, RandomPairsAgreeWithMpfr)
{
    long wrong = 0;
    for (const auto &xy : hypot_arguments(2000000, 9)) {
        check_hypot(xy.first, xy.second, &wrong);
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
