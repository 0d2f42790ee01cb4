// SPDX-License-Identifier: BSD-3-Clause
// The multiple-precision slow paths called directly, against MPFR: the
// constant tables, special values, exact cases, random arguments over every
// binade and the committed hard cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <mpfr.h>

#include "detail/cr_math.h"
#include "detail/cr_slow.h"
#include "detail/cr_slow_tables.h"
#include "detail/mp_number.h"
#include "mpfr_oracle.h"
#include "splitmix_rng.h"

namespace kd = krevlin::detail;
using krevtest::Fn;

namespace {

// Tests the slow paths from the bottom up: number arithmetic and constant tables first, then whole
// functions, then single precision levels, their error bounds and the final rounding decision.
// Generators build argument vectors from fixed seeds, expect_all_match sends each argument through
// both the slow path and the MPFR oracle, and same() compares the two doubles by their bits.
// Multiple-precision values are limb arrays with the most significant limb first, read as a
// fraction times 2^e, and are rebuilt as MPFR numbers for comparison. The tests can run in any
// order; the error bound test changes MPFR's exponent range and sets it back after its last loop.
std::uint64_t bits(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Same double, bit for bit (any NaN matches any NaN).
::testing::AssertionResult same(double got, double want)
{
    // Comparing bits tells +0 from -0, which == would treat as equal; the NaN case comes first
    // because NaN payloads and signs are not part of the contract.
    if ((std::isnan(got) && std::isnan(want)) || bits(got) == bits(want)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << std::hexfloat << got << ", want " << want;
}

// Maps the oracle's function tag to the matching slow path, so one loop can drive both sides.
// atan2 takes two arguments and is called directly by its tests.
double slow(Fn f, double x)
{
    switch (f) {
    case Fn::Atan: return kd::cr_atan_slow(x);
    case Fn::Sin: return kd::cr_sin_slow(x);
    case Fn::Cos: return kd::cr_cos_slow(x);
    case Fn::Tan: return kd::cr_tan_slow(x);
    case Fn::Exp: return kd::cr_exp_slow(x);
    case Fn::Log: return kd::cr_log_slow(x);
    case Fn::Log10: return kd::cr_log10_slow(x);
    }
    // Reached only when f equals none of the listed tags; a new one-argument function needs a case
    // above, or its results are compared as 0.
    return 0;
}

// The number of arguments of `xs` where the slow path differs from MPFR
// (the first few reported).
void expect_all_match(Fn f, const std::vector<double> &xs)
{
    int bad = 0;
    for (double x : xs) {
        const double want = krevtest::mpfr_nearest(f, x);
        const double got = slow(f, x);
        if (!same(got, want)) {
            // The increment sits in the condition, so each mismatch is counted while only the
            // first five are printed; the final expectation still reports the full total.
            if (++bad <= 5) {
                ADD_FAILURE() << krevtest::fn_name(f) << "(" << std::hexfloat << x << "): " << same(got, want).message();
            }
        }
    }
    EXPECT_EQ(bad, 0) << krevtest::fn_name(f) << ": " << bad << " of " << xs.size() << " differ";
    std::printf("%-6s %zu arguments against MPFR\n", krevtest::fn_name(f), xs.size());
}

// Arguments spread over every binade from 2^lo to 2^hi, both signs when
// `both_signs`, `per` per binade: the mantissa uniform, plus the binade's ends.
std::vector<double> binades(int lo, int hi, int per, bool both_signs, std::uint64_t seed)
{
    // A fixed seed makes the list the same on each run, so a reported argument can be reproduced.
    krevlin_common::SplitMixRng rng(seed);
    std::vector<double> xs;
    for (int e = lo; e <= hi; ++e) {
        for (int i = 0; i < per; ++i) {
            // Drawn even when the next lines replace it, so the generator advances equally for
            // each i. Slots 0 and 1 hold the binade's ends, hence random mantissas appear only
            // from per = 3 on; per = 1 yields just the powers of two.
            double x = std::ldexp(1.0 + rng.uniform(), e);
            if (i == 0) {
                x = std::ldexp(1.0, e);
            } else if (i == 1) {
                // For e = 1023 the inner ldexp overflows to infinity, and the step towards 0
                // brings back the largest finite double, so the top binade's upper end is covered
                // too.
                x = std::nextafter(std::ldexp(1.0, e + 1), 0.0);
            }
            if (!std::isfinite(x) || x == 0) {
                continue;
            }
            // The sign follows the parity of i: with both_signs the lower end (i = 0) stays
            // positive and the upper end (i = 1) turns negative, so per = 1 gives positive
            // arguments only.
            xs.push_back(both_signs && (i & 1) != 0 ? -x : x);
        }
    }
    return xs;
}

// Subnormal arguments: random mantissas at every subnormal binade.
std::vector<double> subnormals(int per, bool both_signs, std::uint64_t seed)
{
    krevlin_common::SplitMixRng rng(seed);
    std::vector<double> xs;
    for (int e = -1074; e < -1022; ++e) {
        for (int i = 0; i < per; ++i) {
            // The lower the binade, the fewer mantissa bits survive: at e = -1074 the result can
            // only be one or two times 2^-1074.
            const double x = std::ldexp(1.0 + rng.uniform(), e); // rounds to the subnormal grid
            if (x != 0) {
                xs.push_back(both_signs && (i & 1) != 0 ? -x : x);
            }
        }
    }
    // The smallest and the largest subnormal are appended whatever per and the seed are, and
    // always positive, so the list also suits the logarithms.
    xs.push_back(std::numeric_limits<double>::denorm_min());
    xs.push_back(std::nextafter(0x1p-1022, 0.0));
    return xs;
}

// Spreads arguments evenly by value, where binades() spreads them by exponent. It serves ranges in
// which the result changes throughout, such as the exponential between its underflow and overflow
// cutoffs.
std::vector<double> uniform_range(double a, double b, int count, std::uint64_t seed)
{
    krevlin_common::SplitMixRng rng(seed);
    std::vector<double> xs;
    for (int i = 0; i < count; ++i) {
        xs.push_back(a + (b - a) * rng.uniform());
    }
    return xs;
}

// --- the multiple-precision arithmetic ------------------------------------------

// 0.m * 2^e with sign, as an MPFR number of the given precision (exact).
void to_mpfr(mpfr_t out, const std::uint64_t *m, int limbs, std::int64_t e, bool neg)
{
    // The caller must have initialised out with enough precision for all limbs, at least 64 *
    // limbs bits; otherwise the additions below round and the conversion is no longer exact.
    mpfr_t limb;
    mpfr_init2(limb, 64);
    mpfr_set_ui(out, 0, MPFR_RNDN);
    for (int i = 0; i < limbs; ++i) {
        // Each limb goes in as two 32-bit halves because unsigned long may be only 32 bits wide.
        mpfr_set_ui(limb, static_cast<unsigned long>(m[i] >> 32), MPFR_RNDN);
        mpfr_mul_2ui(limb, limb, 32, MPFR_RNDN);
        mpfr_add_ui(limb, limb, static_cast<unsigned long>(m[i] & 0xffffffffu), MPFR_RNDN);
        // Limb i has weight 2^(e - 64 (i + 1)). For example, m[0] = 2^63 with e = 1 contributes
        // 2^63 * 2^(1 - 64) = 1.
        mpfr_mul_2si(limb, limb, static_cast<long>(e) - 64 * (i + 1), MPFR_RNDN);
        mpfr_add(out, out, limb, MPFR_RNDN);
    }
    if (neg) {
        mpfr_neg(out, out, MPFR_RNDN);
    }
    mpfr_clear(limb);
}

// Builds a normalised operand from two sources: the congruential state fills the limbs and is
// passed by reference so that successive calls continue the sequence, while rng picks the special
// limbs, the exponent and the sign.
template <int N> kd::mp::Num<N> random_num(krevlin_common::SplitMixRng &rng, std::uint64_t &state)
{
    kd::mp::Num<N> x;
    for (int i = 0; i < N; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        x.m[i] = state ^ (state >> 29);
        // Runs of ones and zeros, where carries and borrows travel.
        if (rng.uniform() < 0.2) {
            x.m[i] = rng.uniform() < 0.5 ? ~0ULL : 0;
        }
    }
    // Set after the loop, since a limb may have been replaced by zero: the leading bit must be one
    // so that the fraction lies in [1/2, 1).
    x.m[0] |= 1ULL << 63;
    // Exponents run from -20 to 19, so two operands differ by less than one limb in scale and
    // their bits overlap in each addition.
    x.e = static_cast<std::int64_t>(rng.uniform() * 40) - 20;
    x.neg = rng.uniform() < 0.5;
    return x;
}

// Products, quotients and the scalar forms are the exact result truncated to
// N limbs (MPFR's rounding toward zero at 64N bits); sums and differences and
// square roots within their stated bounds.
template <int N> void check_arithmetic(int count, std::uint64_t seed)
{
    namespace m = kd::mp;
    krevlin_common::SplitMixRng rng(seed);
    std::uint64_t state = seed;
    mpfr_t a, b, want, got, diff;
    // A product of two N-limb numbers needs up to 128N bits, so it is held exactly with a limb to
    // spare: for N = 4 the precision is 576 bits against the 512 needed.
    mpfr_inits2(64 * N * 2 + 64, a, b, want, got, diff, static_cast<mpfr_ptr>(nullptr));
    int bad = 0;
    auto check_exact = [&](const m::Num<N> &r, const char *what) {
        // Cuts the reference down to the width under test, discarding the low bits as the
        // truncating operations must.
        mpfr_prec_round(want, 64 * N, MPFR_RNDZ);
        to_mpfr(got, r.m, N, r.e, r.neg);
        if (mpfr_cmp(got, want) != 0 && ++bad <= 5) {
            ADD_FAILURE() << what << " at " << N << " limbs differs from the truncated exact result";
        }
        // Restores the working precision that the rounding above narrowed. This also discards the
        // value, so want must be computed anew before each exact check.
        mpfr_set_prec(want, 64 * N * 2 + 64);
    };
    // |r - want| <= 2^k u |ref| with u = 2^(1 - 64N).
    auto check_within = [&](const m::Num<N> &r, mpfr_t ref, int k, const char *what) {
        to_mpfr(got, r.m, N, r.e, r.neg);
        mpfr_sub(diff, got, want, MPFR_RNDN);
        mpfr_abs(diff, diff, MPFR_RNDN);
        mpfr_t bound;
        mpfr_init2(bound, 64);
        mpfr_abs(bound, ref, MPFR_RNDN);
        // The extra 1 comes from u = 2^(1 - 64N): with N = 4 and k = 2 the bound is |ref| *
        // 2^-253.
        mpfr_mul_2si(bound, bound, k + 1 - 64 * N, MPFR_RNDN);
        if (mpfr_cmp(diff, bound) > 0 && ++bad <= 5) {
            ADD_FAILURE() << what << " at " << N << " limbs outside its bound";
        }
        mpfr_clear(bound);
    };
    for (int i = 0; i < count; ++i) {
        m::Num<N> x = random_num<N>(rng, state);
        m::Num<N> y = random_num<N>(rng, state);
        if (i % 4 == 1) { // nearly equal magnitudes: cancellation, long carries
            y = x;
            // Changes at most the low byte of the last limb, so the sum cancels nearly all bits,
            // or all of them when that byte of state is zero. The leading bit is in m[0] and stays
            // set, so y remains normalised.
            y.m[N - 1] ^= state & 0xff;
            y.neg = !x.neg;
        }
        to_mpfr(a, x.m, N, x.e, x.neg);
        to_mpfr(b, y.m, N, y.e, y.neg);
        mpfr_mul(want, a, b, MPFR_RNDN);
        check_exact(m::mul(x, y), "mul");
        // The quotient is generally not finite in binary, so it is rounded toward zero here and
        // again in check_exact. Two truncations equal one, whereas rounding to nearest first could
        // carry up into the kept bits.
        mpfr_div(want, a, b, MPFR_RNDZ);
        check_exact(m::div(x, y), "div");
        // The low bit is forced on, so k is never zero and can serve as the divisor below as well
        // as the factor.
        const std::uint64_t k = (state >> 3) | 1;
        mpfr_mul_ui(want, a, static_cast<unsigned long>(k), MPFR_RNDN);
        check_exact(m::mul_u64(x, k), "mul_u64");
        mpfr_div_ui(want, a, static_cast<unsigned long>(k), MPFR_RNDZ);
        check_exact(m::div_u64(x, k), "div_u64");
        // a + b: u of the result plus 2^(e - 64N - 64), e the larger exponent.
        mpfr_add(want, a, b, MPFR_RNDN);
        const m::Num<N> s = m::add(x, y);
        to_mpfr(got, s.m, N, s.e, s.neg);
        mpfr_sub(diff, got, want, MPFR_RNDN);
        mpfr_abs(diff, diff, MPFR_RNDN);
        mpfr_t bound, t;
        mpfr_inits2(64, bound, t, static_cast<mpfr_ptr>(nullptr));
        // The bound is rounded upward at each step, so its 64-bit computation cannot make it
        // tighter than the stated one.
        mpfr_abs(bound, want, MPFR_RNDU);
        mpfr_mul_2si(bound, bound, 1 - 64 * N, MPFR_RNDU);
        // This absolute term matters after cancellation, when the result is tiny and a purely
        // relative bound would be too strict. With N = 4 and a larger exponent of 0 it is 2^-320.
        mpfr_set_ui_2exp(t, 1, static_cast<long>(std::max(x.e, y.e)) - 64 * N - 64, MPFR_RNDN);
        mpfr_add(bound, bound, t, MPFR_RNDU);
        if (mpfr_cmp(diff, bound) > 0 && ++bad <= 5) {
            ADD_FAILURE() << "add at " << N << " limbs outside its bound";
        }
        mpfr_clears(bound, t, static_cast<mpfr_ptr>(nullptr));
        // The root needs a nonnegative operand, so the sign is dropped from x and from its MPFR
        // copy alike. This comes last because the checks above use the signed values.
        x.neg = false;
        mpfr_abs(a, a, MPFR_RNDN);
        mpfr_sqrt(want, a, MPFR_RNDN);
        check_within(m::sqrt(x), want, 2, "sqrt");
    }
    EXPECT_EQ(bad, 0) << N << " limbs";
    mpfr_clears(a, b, want, got, diff, static_cast<mpfr_ptr>(nullptr));
}

TEST(CrSlow, ArithmeticMatchesMpfr)
{
    // The widths of 256, 512 and 1024 bits are the ones the level tests below request; the counts
    // fall as the numbers grow longer.
    check_arithmetic<4>(3000, 61);
    check_arithmetic<8>(1000, 62);
    check_arithmetic<16>(400, 63);
}

// --- the tables --------------------------------------------------------------

void expect_table(const char *name, const std::uint64_t *t, int count, int shift, void (*set)(mpfr_t))
{
    mpfr_t c, limb;
    // The 256 bits beyond the table keep rounding errors in the constant well below its last limb,
    // where they could otherwise alter the floor.
    mpfr_inits2(64 * count + 256, c, limb, static_cast<mpfr_ptr>(nullptr));
    set(c);
    // Scales the constant into [1/2, 1), so that its first limb starts with a one bit. After this
    // the integer part of c is zero, which the limb extraction relies on.
    mpfr_mul_2si(c, c, -shift, MPFR_RNDN);
    for (int i = 0; i < count; ++i) {
        // limb i = floor(c * 2^(64 (i + 1))) mod 2^64
        mpfr_mul_2ui(c, c, 64, MPFR_RNDN);
        // The integer part is the next limb; subtracting it leaves the fraction from which the
        // following round takes its limb.
        mpfr_floor(limb, c);
        mpfr_sub(c, c, limb, MPFR_RNDN);
        // Splits the limb into an upper half, the integer part after division by 2^32, and a lower
        // half, the remainder scaled back, so that each fits an unsigned long of 32 bits.
        mpfr_div_2ui(limb, limb, 32, MPFR_RNDN);
        mpfr_t hi;
        mpfr_init2(hi, 64);
        mpfr_floor(hi, limb);
        const auto h = static_cast<std::uint64_t>(mpfr_get_ui(hi, MPFR_RNDN));
        mpfr_sub(limb, limb, hi, MPFR_RNDN);
        mpfr_mul_2ui(limb, limb, 32, MPFR_RNDN);
        const auto l = static_cast<std::uint64_t>(mpfr_get_ui(limb, MPFR_RNDN));
        mpfr_clear(hi);
        EXPECT_EQ(t[i], (h << 32) | l) << name << " limb " << i;
    }
    mpfr_clears(c, limb, static_cast<mpfr_ptr>(nullptr));
}

TEST(CrSlow, ConstantTablesMatchMpfr)
{
    namespace m = kd::mp;
    // 2/pi is about 0.637 and so needs no shift; the same holds for ln 2, about 0.693.
    expect_table("2/pi", m::kTwoOverPi, 40, 0, [](mpfr_t c) {
        mpfr_const_pi(c, MPFR_RNDN);
        mpfr_ui_div(c, 2, c, MPFR_RNDN);
    });
    // pi/2 is about 1.571 and exceeds 1, so the table holds it halved, about 0.785: shift 1.
    expect_table("pi/2", m::kPiHalf, 18, 1, [](mpfr_t c) {
        mpfr_const_pi(c, MPFR_RNDN);
        mpfr_div_2ui(c, c, 1, MPFR_RNDN);
    });
    expect_table("ln 2", m::kLn2, 18, 0, [](mpfr_t c) { mpfr_const_log2(c, MPFR_RNDN); });
    // 1/ln 10 is about 0.434, whose first bit would be zero, so the table holds it doubled, about
    // 0.869: shift -1.
    expect_table("1/ln 10", m::kInvLn10, 18, -1, [](mpfr_t c) {
        mpfr_set_ui(c, 10, MPFR_RNDN);
        mpfr_log(c, c, MPFR_RNDN);
        mpfr_ui_div(c, 1, c, MPFR_RNDN);
    });
}

// --- special values and exact cases ---------------------------------------------

TEST(CrSlow, SpecialValuesAsC)
{
    const double inf = HUGE_VAL;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double pi = 0x1.921fb54442d18p+1;
    struct Case {
        Fn f;
        double x, want;
    };
    // The finite exponential rows sit outside the cutoffs near 709.78 and -745.13. 1e-300 is not a
    // double, yet the logarithm of its nearest double still rounds to -300.
    const Case cases[] = {
        {Fn::Atan, nan, nan},     {Fn::Atan, inf, pi / 2},  {Fn::Atan, -inf, -pi / 2}, {Fn::Atan, 0.0, 0.0},
        {Fn::Atan, -0.0, -0.0},   {Fn::Sin, nan, nan},      {Fn::Sin, inf, nan},       {Fn::Sin, -inf, nan},
        {Fn::Sin, 0.0, 0.0},      {Fn::Sin, -0.0, -0.0},    {Fn::Cos, inf, nan},       {Fn::Cos, -0.0, 1.0},
        {Fn::Cos, 0.0, 1.0},      {Fn::Tan, -inf, nan},     {Fn::Tan, -0.0, -0.0},     {Fn::Tan, 0.0, 0.0},
        {Fn::Exp, nan, nan},      {Fn::Exp, inf, inf},      {Fn::Exp, -inf, 0.0},      {Fn::Exp, 0.0, 1.0},
        {Fn::Exp, -0.0, 1.0},     {Fn::Exp, 710.0, inf},    {Fn::Exp, 1e308, inf},     {Fn::Exp, -746.0, 0.0},
        {Fn::Exp, -1e308, 0.0},   {Fn::Log, nan, nan},      {Fn::Log, -1.0, nan},      {Fn::Log, -inf, nan},
        {Fn::Log, 0.0, -inf},     {Fn::Log, -0.0, -inf},    {Fn::Log, inf, inf},       {Fn::Log, 1.0, 0.0},
        {Fn::Log10, -0.0, -inf},  {Fn::Log10, 1.0, 0.0},    {Fn::Log10, inf, inf},     {Fn::Log10, -2.0, nan},
        {Fn::Log10, 100.0, 2.0},  {Fn::Log10, 1e22, 22.0},  {Fn::Log10, 1e-300, -300.0}, {Fn::Log10, 1e308, 308.0},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(same(slow(c.f, c.x), c.want)) << krevtest::fn_name(c.f) << "(" << c.x << ")";
        // The same argument is also put to the oracle, so the literal table and the oracle confirm
        // each other on special values.
        EXPECT_TRUE(same(slow(c.f, c.x), krevtest::mpfr_nearest(c.f, c.x))) << krevtest::fn_name(c.f) << "(" << c.x << ")";
    }
    // An exact zero result must be +0 for the argument 1, as Annex F of the C standard has it.
    EXPECT_FALSE(std::signbit(kd::cr_log_slow(1.0)));
    EXPECT_FALSE(std::signbit(kd::cr_log10_slow(1.0)));
}

TEST(CrSlow, Atan2QuadrantsAndSpecialsAsC)
{
    const double inf = HUGE_VAL;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each of the 11 values is paired with each, 121 calls in all. The mix of the least subnormal
    // and the largest double gives quotients far outside the range of a double.
    const double v[] = {0.0, -0.0, 1.0, -1.0, 0x1p-1074, -0x1p-1074, 0x1.fffffffffffffp+1023, -3.5, inf, -inf, nan};
    for (double y : v) {
        for (double x : v) {
            EXPECT_TRUE(same(kd::cr_atan2_slow(y, x), krevtest::mpfr_nearest_atan2(y, x))) << "atan2(" << y << ", " << x << ")";
        }
    }
}

// Powers of ten and of two: log10(10^k) = k exactly for the powers that are
// doubles, and every other power as MPFR rounds it.
TEST(CrSlow, ExactAndNearExactCases)
{
    double p = 1.0;
    // The running product stays exact up to 10^22, because 5^22 is below 2^53 and the factors of
    // two only move the exponent. A rounded p would no longer have an integer logarithm.
    for (int k = 0; k <= 22; ++k, p *= 10.0) {
        EXPECT_TRUE(same(kd::cr_log10_slow(p), static_cast<double>(k))) << k;
    }
    std::vector<double> pw;
    // The range stops at -323 because 1e-324 is less than half the least subnormal and would read
    // as zero.
    for (int k = -323; k <= 308; ++k) {
        pw.push_back(std::strtod(("1e" + std::to_string(k)).c_str(), nullptr));
    }
    for (int k = -1074; k <= 1023; ++k) {
        pw.push_back(std::ldexp(1.0, k));
    }
    expect_all_match(Fn::Log10, pw);
    expect_all_match(Fn::Log, pw);
    // Near 1, near the exp thresholds, near multiples of pi/2 in double.
    std::vector<double> e;
    // The starting points are the overflow cutoff, both sides of the cutoff to zero, the border
    // where results become subnormal, and 0, around which the result is close to 1.
    for (double t : {709.782712893384, -745.1332191019411, -745.1332191019412, -708.3964185322641, 0.0}) {
        double x = t;
        for (int i = 0; i < 40; ++i) {
            e.push_back(x);
            e.push_back(-x);
            // Walks one double at a time, 40 values upward here and 40 downward below. From 0.0
            // the steps are multiples of 2^-1074, so the tiniest arguments are included.
            x = std::nextafter(x, 1e9);
        }
        x = t;
        for (int i = 0; i < 40; ++i) {
            e.push_back(x);
            x = std::nextafter(x, -1e9);
        }
    }
    expect_all_match(Fn::Exp, e);
    std::vector<double> one;
    double up = 1.0, down = 1.0;
    for (int i = 0; i < 200; ++i) {
        // Doubles are 2^-52 apart just above 1 and 2^-53 below it, so 200 steps stay within 2^-44
        // of 1, where the logarithm nearly vanishes and an evaluation loses leading bits by
        // cancellation.
        up = std::nextafter(up, 2.0);
        down = std::nextafter(down, 0.0);
        one.push_back(up);
        one.push_back(down);
    }
    expect_all_match(Fn::Log, one);
    expect_all_match(Fn::Log10, one);
    std::vector<double> mult;
    for (int k = 1; k < 200; ++k) {
        // The factor is pi/2 rounded to a double and the product rounds again, so the neighbours
        // on both sides are taken as well to straddle the true multiple.
        const double x = k * 1.5707963267948966;
        mult.push_back(x);
        mult.push_back(std::nextafter(x, 0.0));
        mult.push_back(std::nextafter(x, 1e9));
    }
    for (Fn f : {Fn::Sin, Fn::Cos, Fn::Tan}) {
        expect_all_match(f, mult);
    }
}

// Powers of two: exp(2^-53) and exp(-2^-54) lie 2^-107 and 2^-109 from a
// midpoint, log(1 +- 2^-k) and the odd functions of tiny arguments just off a
// double, tan near its poles for the doubles nearest odd multiples of pi/2.
TEST(CrSlow, PowersOfTwoAndTheirNeighbours)
{
    std::vector<double> p2;
    for (int k = -1074; k <= 1023; ++k) {
        const double x = std::ldexp(1.0, k);
        p2.push_back(x);
        p2.push_back(-x);
    }
    // For exp the closeness is visible in the series: exp(2^-53) = 1 + 2^-53 + 2^-107 + ..., and 1
    // + 2^-53 is the midpoint between 1 and the next double.
    for (Fn f : {Fn::Atan, Fn::Sin, Fn::Cos, Fn::Tan, Fn::Exp}) {
        expect_all_match(f, p2);
    }
    std::vector<double> near1;
    // At k = 53 the first sum is a tie and rounds to 1.0 itself, while 1 - 2^-53 is still exact
    // and 1 + 3 * 2^-54 rounds to 1 + 2^-52.
    for (int k = 1; k <= 53; ++k) {
        near1.push_back(1.0 + std::ldexp(1.0, -k));
        near1.push_back(1.0 - std::ldexp(1.0, -k));
        near1.push_back(1.0 + 3 * std::ldexp(1.0, -k - 1));
    }
    expect_all_match(Fn::Log, near1);
    expect_all_match(Fn::Log10, near1);
    std::vector<double> poles;
    // The step of 2 keeps to odd multiples, where the cosine passes through zero: the tangent is
    // huge there and changes sign between one side of the pole and the other.
    for (int k = 1; k < 2000; k += 2) {
        const double x = k * 1.5707963267948966;
        poles.push_back(x);
        poles.push_back(std::nextafter(x, 0.0));
        poles.push_back(std::nextafter(x, 1e300));
    }
    expect_all_match(Fn::Tan, poles);
    // 6381956970095103 * 2^797 lies within 2^-61 of an odd multiple of
    // pi/2 (its cosine is -0x1.14ae72e6ba22fp-61): the reduction's hardest
    // double; with its neighbours.
    std::vector<double> closest{0x1.6ac5b262ca1ffp+849};
    for (int i = 0; i < 4; ++i) {
        // Steps from the element added last, so the list climbs four successive doubles; the one
        // below the starting point follows separately.
        closest.push_back(std::nextafter(closest.back(), HUGE_VAL));
    }
    closest.push_back(std::nextafter(0x1.6ac5b262ca1ffp+849, 0.0));
    for (Fn f : {Fn::Sin, Fn::Cos, Fn::Tan}) {
        expect_all_match(f, closest);
    }
    // Compared with a literal as well, so this case does not depend on the oracle.
    EXPECT_TRUE(same(kd::cr_cos_slow(0x1.6ac5b262ca1ffp+849), -0x1.14ae72e6ba22fp-61));
}

// --- random arguments over every binade ---------------------------------------

TEST(CrSlow, AtanEveryBinade)
{
    // Three per binade means both ends and one random mantissa, over 2098 binades from the least
    // subnormal to the largest exponent.
    expect_all_match(Fn::Atan, binades(-1074, 1023, 3, true, 11));
    expect_all_match(Fn::Atan, subnormals(2, true, 12));
}

TEST(CrSlow, Atan2RandomQuotients)
{
    krevlin_common::SplitMixRng rng(13);
    int bad = 0;
    for (int i = 0; i < 3000; ++i) {
        // The exponent is drawn from -1075 to 1022, so y ranges from subnormal to nearly the
        // largest doubles, with either sign.
        const double y = (rng.uniform() < 0.5 ? -1 : 1) * std::ldexp(1.0 + rng.uniform(), static_cast<int>(rng.uniform() * 2098) - 1075);
        // Every third x is independent of y, which mostly gives extreme quotients. The others are
        // y times a factor between 2^-20 and 2^20, which keeps the angle away from the axes.
        const double x = (rng.uniform() < 0.5 ? -1 : 1) *
                         (i % 3 == 0 ? std::ldexp(1.0 + rng.uniform(), static_cast<int>(rng.uniform() * 2098) - 1075)
                                     : y * std::ldexp(1.0 + rng.uniform(), static_cast<int>(rng.uniform() * 40) - 20));
        // y times a factor of up to 2^20 can overflow; such pairs are skipped, since infinities
        // have their own test.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            continue;
        }
        if (!same(kd::cr_atan2_slow(y, x), krevtest::mpfr_nearest_atan2(y, x)) && ++bad <= 5) {
            ADD_FAILURE() << "atan2(" << std::hexfloat << y << ", " << x << ")";
        }
    }
    // 16-bit integer pairs, as the library's phases from I/Q samples.
    for (int i = 0; i < 2000; ++i) {
        // Yields the integers from -32768 to 32767, the full signed 16-bit range, zero included.
        const double y = std::floor(rng.uniform() * 65536) - 32768;
        const double x = std::floor(rng.uniform() * 65536) - 32768;
        if (!same(kd::cr_atan2_slow(y, x), krevtest::mpfr_nearest_atan2(y, x)) && ++bad <= 5) {
            ADD_FAILURE() << "atan2(" << y << ", " << x << ")";
        }
    }
    EXPECT_EQ(bad, 0);
}

TEST(CrSlow, ExpLogEveryBinade)
{
    // The top binade, 512 to 1024, contains both cutoffs, so overflow to infinity and underflow to
    // zero occur here too.
    expect_all_match(Fn::Exp, binades(-1074, 9, 3, true, 21));
    expect_all_match(Fn::Exp, uniform_range(-746, 710, 2000, 22));
    expect_all_match(Fn::Exp, subnormals(1, true, 23));
    for (Fn f : {Fn::Log, Fn::Log10}) {
        // Only positive arguments: a negative one gives NaN without exercising the evaluation.
        expect_all_match(f, binades(-1074, 1023, 2, false, 24));
        expect_all_match(f, subnormals(2, false, 25));
        expect_all_match(f, uniform_range(0.5, 2.0, 1000, 26));
    }
}

TEST(CrSlow, SinCosTanEveryBinade)
{
    // The seeds are the same for each function, so sine, cosine and tangent see identical
    // arguments.
    for (Fn f : {Fn::Sin, Fn::Cos, Fn::Tan}) {
        expect_all_match(f, binades(-1074, 1023, 2, true, 31));
        expect_all_match(f, subnormals(1, true, 32));
        expect_all_match(f, uniform_range(-10, 10, 500, 33));
    }
}

// --- every precision level on its own -------------------------------------------

// Each level (256, 512, 1024 bits) settles ordinary arguments by itself, and
// what it settles is MPFR's result: the larger levels are checked although
// the first one settles nearly everything in the full function.
TEST(CrSlow, EveryPrecisionLevelSettlesAndMatches)
{
    struct Set {
        kd::SlowFn f;
        Fn oracle;
        std::vector<double> xs;
    };
    std::vector<double> any = binades(-1074, 1023, 1, true, 41);
    std::vector<double> trig = binades(-1074, 1023, 1, true, 42);
    const std::vector<double> exps = uniform_range(-746, 710, 300, 43);
    std::vector<double> pos = binades(-1074, 1023, 1, false, 44);
    for (double x : uniform_range(0.6, 1.6, 100, 45)) {
        pos.push_back(x);
    }
    pos.erase(std::remove(pos.begin(), pos.end(), 1.0), pos.end()); // log(1) = 0 needs no evaluation
    const Set sets[] = {
        {kd::SlowFn::Atan, Fn::Atan, any}, {kd::SlowFn::Sin, Fn::Sin, trig},  {kd::SlowFn::Cos, Fn::Cos, trig},
        {kd::SlowFn::Tan, Fn::Tan, trig},  {kd::SlowFn::Exp, Fn::Exp, exps},  {kd::SlowFn::Log, Fn::Log, pos},
        {kd::SlowFn::Log10, Fn::Log10, pos},
    };
    for (const Set &set : sets) {
        int unsettled = 0, bad = 0;
        // Each argument picked goes through all three levels, so a disagreement between levels
        // shows up on the same input.
        for (std::size_t i = 0; i < set.xs.size(); i += 3) { // a third of the arguments at each level
            const double x = set.xs[i];
            const double want = krevtest::mpfr_nearest(set.oracle, x);
            for (int limbs : {4, 8, 16}) {
                double got = 0;
                // A false return means the level could not decide the rounding. It is counted
                // apart from wrong results, because in the full function a higher level could
                // still settle it, whereas a wrong double would be final.
                if (!kd::cr_slow_level(set.f, 0.0, x, limbs, &got)) {
                    ++unsettled;
                } else if (!same(got, want) && ++bad <= 5) {
                    ADD_FAILURE() << krevtest::fn_name(set.oracle) << "(" << std::hexfloat << x << ") at " << limbs
                                  << " limbs: " << same(got, want).message();
                }
            }
        }
        EXPECT_EQ(unsettled, 0) << krevtest::fn_name(set.oracle);
        EXPECT_EQ(bad, 0) << krevtest::fn_name(set.oracle);
    }
    krevlin_common::SplitMixRng rng(46);
    for (int i = 0; i < 200; ++i) {
        // Subtracting 0.5 gives both signs, so all four quadrants occur, with scales from 2^-100
        // to 2^99.
        const double y = std::ldexp(rng.uniform() - 0.5, static_cast<int>(rng.uniform() * 200) - 100);
        const double x = std::ldexp(rng.uniform() - 0.5, static_cast<int>(rng.uniform() * 200) - 100);
        for (int limbs : {4, 8, 16}) {
            double got = 0;
            EXPECT_TRUE(kd::cr_slow_level(kd::SlowFn::Atan2, y, x, limbs, &got));
            EXPECT_TRUE(same(got, krevtest::mpfr_nearest_atan2(y, x))) << y << " " << x << " " << limbs;
        }
    }
    double r = 0;
    EXPECT_FALSE(kd::cr_slow_level(kd::SlowFn::Atan, 0.0, 0.5, 5, &r));      // no such level
    EXPECT_FALSE(kd::cr_slow_level(kd::SlowFn::Log, 0.0, 1.0, 4, &r));       // settled without evaluation
    EXPECT_FALSE(kd::cr_slow_level(kd::SlowFn::Exp, 0.0, HUGE_VAL, 4, &r));
}

// The error bounds against MPFR at 1600 bits: for each level the value held
// lies within its bound 2^(e - good) of the true value; the largest ratio of
// the observed error to the bound is printed (in bits: the margin left).
TEST(CrSlow, ErrorBoundsHoldAtEveryLevel)
{
    struct Set {
        kd::SlowFn f;
        // The signature shared by MPFR's one-argument functions, so a single loop can compute the
        // reference for each set.
        int (*op)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
        std::vector<double> xs;
    };
    std::vector<double> any = binades(-1074, 1023, 1, true, 51);
    std::vector<double> small{0x1.6ac5b262ca1ffp+849}; // within 2^-61 of a multiple of pi/2
    for (std::size_t i = 0; i < any.size(); i += 5) {
        small.push_back(any[i]);
    }
    std::vector<double> pos;
    for (double x : small) {
        // The logarithms reuse the same magnitudes with the sign removed, plus values around 1,
        // where the result is small and a relative bound is hardest to keep.
        pos.push_back(std::fabs(x));
    }
    for (double x : uniform_range(0.6, 1.6, 60, 52)) {
        pos.push_back(x);
    }
    const Set sets[] = {
        {kd::SlowFn::Atan, mpfr_atan, small},
        {kd::SlowFn::Sin, mpfr_sin, small},
        {kd::SlowFn::Cos, mpfr_cos, small},
        {kd::SlowFn::Tan, mpfr_tan, small},
        {kd::SlowFn::Exp, mpfr_exp, uniform_range(-746, 710, 300, 53)},
        {kd::SlowFn::Log, mpfr_log, pos},
        {kd::SlowFn::Log10, mpfr_log10, pos},
    };
    mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    // Differences between nearly equal numbers can have very small exponents, so the range is
    // opened as far as MPFR allows. The setting outlives this function, hence the saved limits are
    // put back at the end.
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    mpfr_t truth, held, a, limb;
    // 1600 bits leave 576 beyond the widest level of 1024, so the reference's own rounding error
    // does not count.
    mpfr_inits2(1600, truth, held, a, limb, static_cast<mpfr_ptr>(nullptr));
    const char *names[] = {"atan", "sin", "cos", "tan", "exp", "log", "log10"};
    int idx = 0;
    for (const Set &set : sets) {
        for (int limbs : {4, 8, 16}) {
            long worst = -100000; // max over x of log2(observed error) - log2(bound)
            for (double x : set.xs) {
                kd::SlowValue v;
                // No value was produced for this argument, so there is no error to measure.
                if (!kd::cr_slow_value(set.f, 0.0, x, limbs, &v)) {
                    continue;
                }
                mpfr_set_d(a, x, MPFR_RNDN);
                set.op(truth, a, MPFR_RNDN);
                mpfr_set_ui(held, 0, MPFR_RNDN);
                for (int i = 0; i < limbs; ++i) {
                    mpfr_set_ui(limb, static_cast<unsigned long>(v.m[i] >> 32), MPFR_RNDN);
                    mpfr_mul_2ui(limb, limb, 32, MPFR_RNDN);
                    mpfr_add_ui(limb, limb, static_cast<unsigned long>(v.m[i] & 0xffffffffu), MPFR_RNDN);
                    mpfr_mul_2si(limb, limb, static_cast<long>(v.e) - 64 * (i + 1), MPFR_RNDN);
                    mpfr_add(held, held, limb, MPFR_RNDN);
                }
                if (v.neg) {
                    mpfr_neg(held, held, MPFR_RNDN);
                }
                mpfr_sub(held, held, truth, MPFR_RNDN);
                // An exact hit has no exponent to read: mpfr_get_exp is meaningful only for
                // nonzero numbers.
                if (mpfr_zero_p(held)) {
                    continue;
                }
                const long err_exp = static_cast<long>(mpfr_get_exp(held)); // |error| < 2^err_exp
                // Negative means room to spare. With v.e = 1 and good = 200 the bound is 2^-199;
                // an error of 0.75 * 2^-200 has exponent -200, which gives a margin of -1.
                const long margin = err_exp - (static_cast<long>(v.e) - v.good);
                worst = std::max(worst, margin);
                EXPECT_LE(err_exp, static_cast<long>(v.e) - v.good) << names[idx] << "(" << std::hexfloat << x << ") at " << limbs << " limbs";
            }
            std::printf("%-6s %4d bits: observed error at most 2^%ld of the bound\n", names[idx], 64 * limbs, worst);
        }
        // Moves in step with sets, so names must list the functions in the same order.
        ++idx;
    }
    // atan2 on quotients over the whole exponent range.
    krevlin_common::SplitMixRng rng(54);
    mpfr_t b;
    mpfr_init2(b, 1600);
    for (int limbs : {4, 8, 16}) {
        long worst = -100000;
        for (int i = 0; i < 150; ++i) {
            // The exponents run from -1000 to 999 for both arguments, so quotients reach about
            // 2^2000 either way, well beyond what a double could hold.
            const double y = (rng.uniform() - 0.5) * std::ldexp(1.0, static_cast<int>(rng.uniform() * 2000) - 1000);
            const double x = (rng.uniform() - 0.5) * std::ldexp(1.0, static_cast<int>(rng.uniform() * 2000) - 1000);
            kd::SlowValue v;
            ASSERT_TRUE(kd::cr_slow_value(kd::SlowFn::Atan2, y, x, limbs, &v));
            mpfr_set_d(a, y, MPFR_RNDN);
            mpfr_set_d(b, x, MPFR_RNDN);
            mpfr_atan2(truth, a, b, MPFR_RNDN);
            mpfr_set_ui(held, 0, MPFR_RNDN);
            for (int j = 0; j < limbs; ++j) {
                mpfr_set_ui(limb, static_cast<unsigned long>(v.m[j] >> 32), MPFR_RNDN);
                mpfr_mul_2ui(limb, limb, 32, MPFR_RNDN);
                mpfr_add_ui(limb, limb, static_cast<unsigned long>(v.m[j] & 0xffffffffu), MPFR_RNDN);
                mpfr_mul_2si(limb, limb, static_cast<long>(v.e) - 64 * (j + 1), MPFR_RNDN);
                mpfr_add(held, held, limb, MPFR_RNDN);
            }
            if (v.neg) {
                mpfr_neg(held, held, MPFR_RNDN);
            }
            mpfr_sub(held, held, truth, MPFR_RNDN);
            if (mpfr_zero_p(held)) {
                continue;
            }
            const long err_exp = static_cast<long>(mpfr_get_exp(held));
            worst = std::max(worst, err_exp - (static_cast<long>(v.e) - v.good));
            EXPECT_LE(err_exp, static_cast<long>(v.e) - v.good) << "atan2(" << y << ", " << x << ") at " << limbs << " limbs";
        }
        std::printf("%-6s %4d bits: observed error at most 2^%ld of the bound\n", "atan2", 64 * limbs, worst);
    }
    mpfr_clear(b);
    mpfr_clears(truth, held, a, limb, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
}

// The rounding test of the multiple-precision values: values built exactly
// on, and at known distances from, the midpoints, with known error bounds.
TEST(CrSlow, RoundingTestRefusesOnlyWhenAMidpointIsWithinTheBound)
{
    namespace m = kd::mp;
    using Num = m::Num<4>;
    // 0.w * 2^e with w the bits at the given offsets below the top (offset 0
    // is the leading bit).
    auto make = [](std::int64_t e, std::initializer_list<int> offsets, bool neg) {
        Num v = m::zero<4>();
        for (int o : offsets) {
            // Offset o selects bit o % 64 from the top of limb o / 64, so it weighs 2^(e - 1 - o).
            // With e = 1, offsets {0, 1} give 1.5 and {0, 53} give 1 + 2^-53, a midpoint.
            v.m[o / 64] |= 1ULL << (63 - o % 64);
        }
        v.e = e;
        v.neg = neg;
        return v;
    };
    struct Case {
        const char *what;
        Num v;
        int good;
        bool settled;
        double result;
    };
    const double u = 0x1p-52;
    // The bound is 2^(e - good): for e = 1 and good = 200 it is 2^-199. A bit at offset 150 puts
    // the value 2^-150 past the midpoint, which settles; one at offset 220 adds only 2^-220, which
    // does not.
    const Case cases[] = {
        {"a double", make(1, {0, 1}, false), 200, true, 1.5},
        {"the midpoint above 1", make(1, {0, 53}, false), 200, false, 0},
        {"above the midpoint by more than the bound", make(1, {0, 53, 150}, false), 200, true, 1 + u},
        {"above the midpoint within the bound", make(1, {0, 53, 220}, false), 200, false, 0},
        {"below the midpoint by more than the bound", make(1, {0, 54, 55, 56, 57, 100}, false), 99, true, 1.0},
        {"just below a power of two", make(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                             21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                                             40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58},
                                      false),
         100, true, 1.0},
        {"just below a power of two, the bound reaching the midpoint",
         make(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                  29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53},
              false),
         100, false, 0},
        {"negative, rounding away", make(1, {0, 53, 150}, true), 200, true, -(1 + u)},
        {"half the least subnormal", make(-1074, {0}, false), 200, false, 0},
        {"above half the least subnormal", make(-1074, {0, 120}, false), 200, true, 0x1p-1074},
        {"below half the least subnormal", make(-1075, {0, 1, 2, 120}, false), 200, true, 0.0},
        {"far below the subnormals", make(-1200, {0}, true), 200, true, -0.0},
        {"a subnormal's midpoint", make(-1060, {0, 14}, false), 200, false, 0},
        {"the midpoint to infinity", make(1024, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
                                                38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53},
                                         false),
         200, false, 0},
        {"beyond it", make(1024, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                  23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
                                  44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 150},
                           false),
         200, true, HUGE_VAL},
        {"below it", make(1024, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
                                 45, 46, 47, 48, 49, 50, 51, 52, 150},
                          false),
         200, true, 0x1.fffffffffffffp+1023},
        {"a bound too coarse for any test", make(1, {0, 1}, false), 40, false, 0},
        {"far beyond the largest double", make(1200, {0}, true), 200, true, -HUGE_VAL},
        {"zero (never a value to round)", m::zero<4>(), 200, false, 0},
    };
    for (const Case &c : cases) {
        // On a refusal only the return value is tested here, not what r holds.
        double r = 12345.0;
        EXPECT_EQ(m::round_to_double(c.v, c.good, &r), c.settled) << c.what;
        if (c.settled) {
            EXPECT_TRUE(same(r, c.result)) << c.what;
        }
    }
    // The last resort rounds the value held as it stands: like the test
    // where the test settles, otherwise to the nearer side of the held bits.
    EXPECT_TRUE(same(m::nearest_of(make(1, {0, 1}, false)), 1.5));
    // The same value was refused above with good = 200; taken as exact, it lies 2^-220 past the
    // midpoint and goes up.
    EXPECT_TRUE(same(m::nearest_of(make(1, {0, 53, 220}, false)), 1 + u));
    // Offset 54 adds 2^-54, a quarter of an ulp at 1, so the magnitude rounds back to 1 and the
    // sign is kept.
    EXPECT_TRUE(same(m::nearest_of(make(1, {0, 54, 220}, true)), -1.0));
    EXPECT_TRUE(same(m::nearest_of(m::zero<4>()), 0.0));
}

// --- hard cases ------------------------------------------------------------------

TEST(CrSlow, CommittedHardCases)
{
    std::ifstream in(std::string(KREVLIN_CRMATH_DATA_DIR) + "/slow_hard_cases.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream ls(line);
        std::string name, arg;
        ls >> name >> arg;
        // strtod accepts hexadecimal floating notation as well as decimal, so arguments can be
        // given bit for bit.
        const double x = std::strtod(arg.c_str(), nullptr);
        if (name == "atan2") {
            std::string arg2;
            ls >> arg2;
            const double x2 = std::strtod(arg2.c_str(), nullptr);
            // For atan2 the first number on the line is y and the second x.
            EXPECT_TRUE(same(kd::cr_atan2_slow(x, x2), krevtest::mpfr_nearest_atan2(x, x2))) << line;
            ++count;
            continue;
        }
        bool found = false;
        for (Fn f : {Fn::Atan, Fn::Sin, Fn::Cos, Fn::Tan, Fn::Exp, Fn::Log, Fn::Log10}) {
            if (name == krevtest::fn_name(f)) {
                EXPECT_TRUE(same(slow(f, x), krevtest::mpfr_nearest(f, x))) << name << "(" << arg << ")";
                found = true;
            }
        }
        // A name that matches no function fails the test, so a misspelt line cannot pass
        // unnoticed.
        EXPECT_TRUE(found) << line;
        ++count;
    }
    // Guards against a truncated data file: at least 320 cases, 40 on average for each of the
    // eight functions. Only the total is checked, not the share of each.
    EXPECT_GE(count, 8 * 40);
}

// --- sweeps (main test step only) -------------------------------------------------

TEST(CrSlowSweep, EveryFunctionManyBinades)
{
    for (Fn f : {Fn::Atan, Fn::Sin, Fn::Cos, Fn::Tan}) {
        // The tag is added to the seed, so each function gets its own random mantissas, 40
        // arguments in each of the 2098 binades.
        expect_all_match(f, binades(-1074, 1023, 40, true, 101 + static_cast<int>(f)));
    }
    expect_all_match(Fn::Exp, uniform_range(-746, 710, 60000, 111));
    // Denser sampling where the exponential varies: for arguments far below 2^-54 in magnitude the
    // result just rounds to 1, so the lower binades add little.
    expect_all_match(Fn::Exp, binades(-80, 9, 300, true, 112));
    for (Fn f : {Fn::Log, Fn::Log10}) {
        expect_all_match(f, binades(-1074, 1023, 30, false, 113));
        // 0.7 to 1.5 surrounds 1, where the logarithm changes sign and cancellation is strongest.
        expect_all_match(f, uniform_range(0.7, 1.5, 30000, 114));
    }
}

// The library's phases: atan2 of 16-bit I/Q samples.
TEST(CrSlowSweep, Atan2Int16Pairs)
{
    krevlin_common::SplitMixRng rng(121);
    int bad = 0;
    // There are 2^32 possible pairs, so this is a sample, fixed by the seed; as elsewhere, all
    // mismatches are counted and five are shown.
    for (int i = 0; i < 300000; ++i) {
        const double y = std::floor(rng.uniform() * 65536) - 32768;
        const double x = std::floor(rng.uniform() * 65536) - 32768;
        if (!same(kd::cr_atan2_slow(y, x), krevtest::mpfr_nearest_atan2(y, x)) && ++bad <= 5) {
            ADD_FAILURE() << "atan2(" << y << ", " << x << ")";
        }
    }
    EXPECT_EQ(bad, 0);
}

} // namespace
