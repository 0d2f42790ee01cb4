// SPDX-License-Identifier: BSD-3-Clause
// sin, cos, sincos and tan against MPFR: specials and tiny arguments exactly,
// the fast path alone (whenever it settles, MPFR's result; how often it
// refuses), the whole functions, the arguments the library passes, the
// listed hard cases, and the fast path's error against its bound.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "detail/cr_math.h"
#include "detail/cr_trig.h"
#include "mpfr_oracle.h"
#include "trig_args.h"

namespace {

using krevtest::Fn;
namespace kd = krevlin::detail;

// One row per function: the fast path reports through its return value whether it settled and
// writes the result through the pointer, while the whole function and the slow path return theirs.
// The tf value selects the same function in cr_trig_eval, and mpfr_op is its MPFR counterpart,
// which observe calls at its own precision.
struct Trig {
    Fn fn;
    kd::TrigFn tf;
    bool (*fast)(double, double *) noexcept;
    double (*full)(double) noexcept;
    double (*slow)(double) noexcept;
    int (*mpfr_op)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
};

// The order is relied on: trig_of and the library-argument tests index sin as 0, cos as 1 and tan
// as 2.
const Trig kTrig[] = {
    {Fn::Sin, kd::TrigFn::Sin, kd::cr_sin_fast, kd::cr_sin, kd::cr_sin_slow, mpfr_sin},
    {Fn::Cos, kd::TrigFn::Cos, kd::cr_cos_fast, kd::cr_cos, kd::cr_cos_slow, mpfr_cos},
    {Fn::Tan, kd::TrigFn::Tan, kd::cr_tan_fast, kd::cr_tan, kd::cr_tan_slow, mpfr_tan},
};

const Trig &trig_of(Fn f)
{
    // Anything other than Sin or Cos falls through to the tan row.
    return f == Fn::Sin ? kTrig[0] : f == Fn::Cos ? kTrig[1] : kTrig[2];
}

bool same_bits(double a, double b)
{
    // Comparing bits tells -0.0 from 0.0, which == would treat as equal. Two NaNs match whatever
    // their sign or payload, since the bits of a NaN result are not part of what is tested.
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Checks the fast path and the whole function on xs against MPFR; returns
// how many the fast path refused. Where the fast path refuses, the whole
// function must be the slow path's result (whose own tests hold it to
// MPFR's).
std::size_t check_against_mpfr(const Trig &t, const std::vector<double> &xs, const char *what)
{
    std::size_t refused = 0;
    // Counts mismatches over the whole call, so a broken function reports its first ten arguments
    // rather than flooding the log. The test has failed by then anyway.
    int failures = 0;
    for (double x : xs) {
        const double got = t.full(x);
        double r = 0.0;
        // A refusal leaves r without a meaning, so this branch looks only at the whole function
        // and skips the MPFR evaluation.
        if (!t.fast(x, &r)) {
            ++refused;
            if (!same_bits(got, t.slow(x)) && ++failures <= 10) {
                ADD_FAILURE() << what << ": " << krevtest::fn_name(t.fn) << "(" << std::hexfloat << x
                              << ") is not the slow path's";
            }
            continue;
        }
        const double want = krevtest::mpfr_nearest(t.fn, x);
        // Both values are compared: r shows that the fast path was right to settle, got that the
        // whole function hands on the same result.
        if ((!same_bits(r, want) || !same_bits(got, want)) && ++failures <= 10) {
            ADD_FAILURE() << what << ": " << krevtest::fn_name(t.fn) << "(" << std::hexfloat << x << ") = " << r
                          << " (fast), " << got << ", MPFR " << want;
        }
    }
    std::printf("[ trig ] %s %s: %zu arguments, fast path refused %zu\n", krevtest::fn_name(t.fn), what,
                xs.size(), refused);
    return refused;
}

TEST(CrTrig, SpecialsAndTinyArgumentsExactly)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        Fn fn;
        double x, want;
    };
    // The nonzero finite rows hold because the next term of the series is below half an ulp. For
    // sin just under 2^-26, x^3/6 is about 2^-80.6 against a half ulp of 2^-80, so x is the
    // nearest double. For cos just under 2^-27, x^2/2 is about 2^-55 against 2^-54 below 1.
    const Case cases[] = {
        {Fn::Sin, 0.0, 0.0},        {Fn::Sin, -0.0, -0.0},      {Fn::Sin, inf, nan},
        {Fn::Sin, -inf, nan},       {Fn::Sin, nan, nan},        {Fn::Sin, tiny, tiny},
        {Fn::Sin, -0x1p-1022, -0x1p-1022},
        {Fn::Sin, 0x1.fffffffffffffp-27, 0x1.fffffffffffffp-27}, // largest settled as x
        {Fn::Cos, 0.0, 1.0},        {Fn::Cos, -0.0, 1.0},       {Fn::Cos, inf, nan},
        {Fn::Cos, -inf, nan},       {Fn::Cos, nan, nan},        {Fn::Cos, -tiny, 1.0},
        {Fn::Cos, 0x1.fffffffffffffp-28, 1.0},
        {Fn::Tan, 0.0, 0.0},        {Fn::Tan, -0.0, -0.0},      {Fn::Tan, inf, nan},
        {Fn::Tan, -inf, nan},       {Fn::Tan, nan, nan},        {Fn::Tan, -tiny, -tiny},
        {Fn::Tan, 0x1.fffffffffffffp-28, 0x1.fffffffffffffp-28},
    };
    for (const Case &c : cases) {
        const Trig &t = trig_of(c.fn);
        // -7.0 is no expected result of any row, so a fast path that returns true without writing
        // r fails the comparison below.
        double r = -7.0;
        EXPECT_TRUE(t.fast(c.x, &r)) << krevtest::fn_name(c.fn) << "(" << c.x << ")";
        EXPECT_TRUE(same_bits(r, c.want)) << krevtest::fn_name(c.fn) << "(" << c.x << ") = " << r;
        EXPECT_TRUE(same_bits(t.full(c.x), c.want)) << krevtest::fn_name(c.fn) << "(" << c.x << ")";
        if (c.fn != Fn::Tan) {
            double s = -7.0;
            double co = -7.0;
            kd::cr_sincos(c.x, &s, &co);
            EXPECT_TRUE(same_bits(s, kd::cr_sin(c.x)) && same_bits(co, kd::cr_cos(c.x))) << "sincos(" << c.x << ")";
        }
    }
    // Around the thresholds of the tiny arguments, every neighbour against
    // MPFR (the ones below them settled without evaluation).
    std::vector<double> xs;
    // Each edge contributes 128 arguments: the positive ones start at the edge and step towards
    // zero, the negative ones start at its mirror image and step to larger magnitudes.
    for (double edge : {0x1p-28, 0x1p-27, 0x1p-26, 0x1p-25}) {
        double lo = edge;
        double hi = edge;
        for (int i = 0; i < 64; ++i) {
            xs.push_back(lo);
            xs.push_back(-hi);
            lo = std::nextafter(lo, 0.0);
            hi = std::nextafter(hi, 1.0);
        }
    }
    for (const Trig &t : kTrig) {
        EXPECT_EQ(check_against_mpfr(t, xs, "near the tiny thresholds"), 0u);
    }
}

TEST(CrTrig, RandomAcrossBinadesOfTheReduction)
{
    for (const Trig &t : kTrig) {
        // Adding the function's number to the seed gives each function its own draw. Both
        // exponents are inclusive, so this is 48 binades of 300, or 14400 arguments, ending just
        // below 2^22.
        const std::vector<double> xs = krevtest::trig_random_args(0x7716 + static_cast<unsigned>(t.fn), -26, 21, 300);
        EXPECT_LE(check_against_mpfr(t, xs, "random |x| in [2^-26, 2^22)"), 1u);
    }
}

TEST(CrTrig, BeyondTheReductionTheSlowPathDecides)
{
    for (const Trig &t : kTrig) {
        const std::vector<double> xs = krevtest::trig_random_args(0xb10c + static_cast<unsigned>(t.fn), 22, 1023, 8);
        // The expected count is the full size: each argument from 2^22 up has to be refused, so
        // the check made here is that the whole function equals the slow path.
        EXPECT_EQ(check_against_mpfr(t, xs, "random |x| in [2^22, 2^1024)"), xs.size());
    }
}

TEST(CrTrig, TheLibrarysArguments)
{
    const std::vector<double> xs = krevtest::trig_library_args(1);
    EXPECT_LE(check_against_mpfr(kTrig[0], xs, "library arguments"), 1u);
    EXPECT_LE(check_against_mpfr(kTrig[1], xs, "library arguments"), 1u);
    EXPECT_LE(check_against_mpfr(kTrig[2], krevtest::tan_library_args(1), "phase imbalance"), 1u);
    // The demodulator's coefficients: every one settled by the fast path.
    for (int k = 0; k < 14; ++k) {
        const double x = static_cast<double>(k) * 1.3463968515384828;
        double s = 0.0;
        double c = 0.0;
        // These 14 products also occur in the list above, where one refusal is tolerated; here
        // none is. The values themselves are not compared in this loop.
        EXPECT_TRUE(kd::cr_sin_fast(x, &s) && kd::cr_cos_fast(x, &c)) << k;
    }
}

// The doubles nearest k pi/2 and their neighbours, where the reduction
// cancels the most: for k up to `count`, then spread up to the reduction's
// limit.
std::vector<double> near_quarter_turns(int count, int spread)
{
    std::vector<double> xs;
    mpfr_t v;
    // 200 bits leave ample room beyond a double's 53 for a k of up to 22 bits, so the conversion
    // below yields the double nearest k pi/2.
    mpfr_init2(v, 200);
    auto add = [&](std::int64_t k) {
        mpfr_const_pi(v, MPFR_RNDN);
        mpfr_mul_si(v, v, static_cast<long>(k), MPFR_RNDN);
        mpfr_div_2ui(v, v, 1, MPFR_RNDN);
        const double x = mpfr_get_d(v, MPFR_RNDN);
        if (std::fabs(x) < 0x1p22) {
            xs.push_back(x);
            xs.push_back(std::nextafter(x, 0.0));
            // Aiming at 2x moves away from zero for either sign, so with the line above both
            // neighbours are taken. This needs a nonzero x, which holds because the loops below
            // pass no k of 0.
            xs.push_back(std::nextafter(x, 2.0 * x));
        }
    };
    for (int k = 1; k <= count; ++k) {
        add(k);
        add(-k);
    }
    for (int j = 1; j <= spread; ++j) {
        // 2^22 2/pi is about 2670176.85, so the last multiple, at j = spread, is about 4194302.66
        // and still passes the limit in add. The cast truncates the steps between to whole k.
        add(static_cast<std::int64_t>(2670176.0 * j / spread)); // 2^22 2/pi
    }
    mpfr_clear(v);
    return xs;
}

TEST(CrTrig, NearMultiplesOfHalfPi)
{
    const std::vector<double> xs = near_quarter_turns(2000, 2000);
    for (const Trig &t : kTrig) {
        // The count of refusals is printed but not bounded, as cancellation makes these arguments
        // unrepresentative; correctness is still checked for each.
        check_against_mpfr(t, xs, "next to k pi/2");
    }
}

TEST(CrTrigSweep, NearMultiplesOfHalfPiDensely)
{
    // Six arguments per k in the first part and three per step of the second make 900000. The
    // separate suite name lets a test filter include or leave out the long runs.
    const std::vector<double> xs = near_quarter_turns(100000, 100000);
    for (const Trig &t : kTrig) {
        check_against_mpfr(t, xs, "next to k pi/2, dense");
    }
}

// Where the reduced argument passes from one entry of the table to the next
// ((i + 1/2)/256, then z = r - i/256 reaches +-2^-9), the neighbours of
// each boundary.
TEST(CrTrig, TableBoundaries)
{
    std::vector<double> xs;
    // The last boundary, 201.5/256 = 0.7871, lies just above pi/4 = 0.7854. Each (i + 0.5)/256 is
    // exact in a double, so the stepping starts on the boundary itself.
    for (int i = 0; i <= 201; ++i) {
        double lo = (i + 0.5) / 256.0;
        double hi = lo;
        for (int j = 0; j < 4; ++j) {
            xs.push_back(lo);
            xs.push_back(-hi);
            lo = std::nextafter(lo, 0.0);
            hi = std::nextafter(hi, 1.0);
        }
    }
    for (const Trig &t : kTrig) {
        EXPECT_EQ(check_against_mpfr(t, xs, "table boundaries"), 0u);
    }
}

TEST(CrTrig, SincosIsSinAndCos)
{
    // The exponents run from below the tiny thresholds to beyond 2^22, so agreement is also tested
    // where the fast path refuses. The reference is cr_sin and cr_cos, whose own correctness the
    // other tests establish.
    std::vector<double> xs = krevtest::trig_random_args(0x51c0, -30, 40, 50);
    const std::vector<double> lib = krevtest::trig_library_args(1);
    xs.insert(xs.end(), lib.begin(), lib.end());
    for (double x : xs) {
        double s = 0.0;
        double c = 0.0;
        kd::cr_sincos(x, &s, &c);
        ASSERT_TRUE(same_bits(s, kd::cr_sin(x))) << std::hexfloat << x;
        ASSERT_TRUE(same_bits(c, kd::cr_cos(x))) << std::hexfloat << x;
    }
}

struct HardCase {
    Fn fn;
    double x;
};

// The included file has to expand to initializers of the form {Fn, double}.
const HardCase kHard[] = {
#include "../data/crmath/trig_hard.inc"
};

TEST(CrTrig, ListedHardCases)
{
    for (const Trig &t : kTrig) {
        std::vector<double> xs;
        for (const HardCase &h : kHard) {
            if (h.fn == t.fn) {
                xs.push_back(h.x);
            }
        }
        // Without this, a function with no listed case would pass with nothing checked.
        EXPECT_FALSE(xs.empty());
        check_against_mpfr(t, xs, "listed hard cases");
    }
}

// |hi + lo - f(x)| / err at 320 bits, and the same relative to |f(x)|.
struct Observed {
    // Both are running maxima, so zero is the neutral start when the parts of several threads are
    // merged.
    double ratio = 0.0;
    double rel = 0.0;
    std::size_t evaluated = 0;
};

Observed observe(const Trig &t, const std::vector<double> &xs, std::size_t begin, std::size_t end)
{
    Observed o;
    mpfr_t v, d;
    // The argument list is variadic and ends at a null mpfr_ptr; the cast gives the terminator the
    // type the callee reads.
    mpfr_inits2(320, v, d, static_cast<mpfr_ptr>(nullptr));
    for (std::size_t i = begin; i < end; ++i) {
        kd::DD y;
        double err = 0.0;
        if (!kd::cr_trig_eval(t.tf, xs[i], &y, &err)) {
            continue;
        }
        ++o.evaluated;
        mpfr_set_d(v, xs[i], MPFR_RNDN);
        t.mpfr_op(v, v, MPFR_RNDN);
        // Taking off hi and then lo at 320 bits keeps the tiny remainder, which adding hi + lo in
        // double would round away.
        mpfr_sub_d(d, v, y.hi, MPFR_RNDN);
        mpfr_sub_d(d, d, y.lo, MPFR_RNDN);
        mpfr_abs(d, d, MPFR_RNDN);
        // Rounded up so that the error is not understated, and read here because the division
        // below overwrites d.
        const double e = mpfr_get_d(d, MPFR_RNDU);
        o.ratio = std::max(o.ratio, e / err);
        mpfr_div(d, d, v, MPFR_RNDN);
        o.rel = std::max(o.rel, std::fabs(mpfr_get_d(d, MPFR_RNDU)));
    }
    mpfr_clears(v, d, static_cast<mpfr_ptr>(nullptr));
    mpfr_free_cache(); // this thread's constants, lost when it ends
    return o;
}

void check_bound(const Trig &t, const std::vector<double> &xs, unsigned threads)
{
    // Sized before any thread starts, so the elements stay put and each worker writes its own slot
    // without a lock. They are read after the joins.
    std::vector<Observed> parts(threads);
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k) {
        // k is captured by value because the loop goes on changing it while the workers run.
        pool.emplace_back([&, k] {
            // The slices meet without gap or overlap: 10 arguments on 3 threads give [0, 3), [3,
            // 6) and [6, 10).
            parts[k] = observe(t, xs, xs.size() * k / threads, xs.size() * (k + 1) / threads);
        });
    }
    for (std::thread &th : pool) {
        th.join();
    }
    Observed all;
    for (const Observed &o : parts) {
        all.ratio = std::max(all.ratio, o.ratio);
        all.rel = std::max(all.rel, o.rel);
        all.evaluated += o.evaluated;
    }
    std::printf("[ trig ] %s: %zu evaluations, observed error at most %.3g of the bound, "
                "relative 2^%.1f\n",
                krevtest::fn_name(t.fn), all.evaluated, all.ratio, std::log2(all.rel));
    // Requires at least four bits of margin between the observed error and the claimed bound.
    EXPECT_LT(all.ratio, 1.0 / 16);
}

TEST(CrTrig, ErrorFarBelowTheBound)
{
    for (const Trig &t : kTrig) {
        check_bound(t, krevtest::trig_random_args(0xe440 + static_cast<unsigned>(t.fn), -26, 21, 200), 1);
    }
}

TEST(CrTrigSweep, ErrorFarBelowTheBoundOnAMillion)
{
    // hardware_concurrency may return 0 when the number is unknown; the outer max turns that into
    // one thread, which also keeps check_bound from dividing by zero.
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (const Trig &t : kTrig) {
        check_bound(t, krevtest::trig_random_args(0xe441 + static_cast<unsigned>(t.fn), -26, 21, 21000), threads);
    }
}

TEST(CrTrigSweep, RefusalRateOfTheFastPath)
{
    for (const Trig &t : kTrig) {
        const std::vector<double> xs =
            krevtest::trig_random_args(0x4ef0 + static_cast<unsigned>(t.fn), -26, 21, 200000);
        std::size_t refused = 0;
        for (double x : xs) {
            double r;
            refused += t.fast(x, &r) ? 0 : 1;
        }
        std::printf("[ trig ] %s: fast path refused %zu of %zu random arguments in [2^-26, 2^22)\n",
                    krevtest::fn_name(t.fn), refused, xs.size());
        // With 48 binades of 200000, or 9600000 arguments, the integer division gives 9 and the
        // limit is 11. The fixed 2 keeps a small sample from failing on a stray refusal.
        EXPECT_LE(refused, xs.size() / 1000000 + 2);
    }
}

TEST(CrTrigSweep, TheLibrarysArgumentsDensely)
{
    const std::vector<double> xs = krevtest::trig_library_args(8);
    EXPECT_LE(check_against_mpfr(kTrig[0], xs, "library arguments, dense"), 2u);
    EXPECT_LE(check_against_mpfr(kTrig[1], xs, "library arguments, dense"), 2u);
    // Scale 10 means steps of 0.001 degree over +-45 degrees, 90001 arguments against 9001 in the
    // short test.
    EXPECT_LE(check_against_mpfr(kTrig[2], krevtest::tan_library_args(10), "phase imbalance, dense"), 2u);
}

} // namespace
