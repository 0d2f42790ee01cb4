// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/cr_slow.cpp - the slow paths of the correctly rounded functions:
 * the double nearest atan, atan2, sin, cos, tan, exp, log and log10 for every
 * double argument, evaluated in the multiple-precision arithmetic of
 * mp_number.h (binary floating numbers of N 64-bit limbs, integer arithmetic
 * only, so the same bits on every processor).
 *
 * Ziv's strategy: each function is evaluated at 256 bits (N = 4) together
 * with a bound 2^(e - good) on the error of the value held (e its exponent);
 * mp::round_to_double() returns the double nearest the true value when no
 * midpoint between two doubles lies within that bound, otherwise the
 * evaluation is repeated at 512 and then 1024 bits. The hardest doubles
 * known for these functions need about twice 53 bits and a few dozen more,
 * so the first level (at least 232 good bits) settles every argument the
 * tests meet and the others are the safety net; were the last level left
 * unsettled, the value it holds would be rounded as it stands.
 *
 * Error bounds, with u = 2^(1 - 64N) the relative error of one operation
 * (mp_number.h; the constants' tables truncated to N limbs are within u
 * too), J the number of terms of a series (its running sum truncates at each
 * of the J additions: J u relative to the sum), and `good` the bits of the
 * bound 2^(e - good) handed to the rounding (2^-(64N - k) = 2^(k-1) u):
 *
 * atan(x): |x| > 1 goes through atan(x) = pi/2 - atan(1/x) (1/x: u); the
 *   argument t in (0, 1] is halved (at most twice) by
 *   atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))) until t < 2^-2: each halving
 *   (1 + t^2: 2u; sqrt: 4u plus half of that; 1 + s: u; the quotient: u)
 *   adds below 9u to the relative error of t, and atan's condition number
 *   is at most 1 on (0, 1], so relative errors pass through (<= 19u). The
 *   series t - t^3/3 + t^5/5 - ... runs until a term falls below
 *   2^-(64N+8) t (the terms shrink by t^2 < 2^-4, the tail is below the
 *   last term): J <= (64N + 8)/4 + 1 <= 259 terms, below (J + 2) u
 *   relative (the sum stays within [0.98 t, t]). So atan(t) is within
 *   2^9 u; pi/2 - atan(1/x) >= pi/4 is formed from terms of at most pi/2:
 *   below 2^10 u. good = 64N - 16 (2^15 u).
 * atan2(y, x): the quotient of the smaller magnitude by the larger (u), the
 *   core above, then pi/2 - a and pi - a (results of at least pi/4 from
 *   terms of at most pi/2, no cancellation): below 2^11 u; good = 64N - 16.
 * exp(x): x = k ln 2 + r, k = round(x / ln 2) in double (any k would do;
 *   |k| <= 1077, |r| < 0.35), r within an absolute 2^11 u (k ln 2: the table
 *   and the product, u each of |k ln 2| < 747); an absolute error d of r is
 *   a relative error d of exp(r). exp(r) = exp(r/2^10)^(2^10): Taylor's
 *   series of exp(t), |t| < 2^-11, by Horner's rule with (64N + 10)/11 + 2
 *   terms (the tail is below 2^-(64N+10); the inner steps' errors shrink by
 *   |t|/n: below 4u), then ten squarings (each doubles the relative error
 *   and adds u): below 2^10 (4u + u) + 2^11 u < 2^14 u. 2^k is exact.
 *   good = 64N - 24 (2^23 u).
 * log(x): x = 2^k f with f in [sqrt(2)/2, sqrt(2)], log f = 2 atanh(s) with
 *   s = (f - 1) / (f + 1) (f - 1 and f + 1 exact, the quotient u),
 *   |s| < 0.172, the series s + s^3/3 + ... until a term falls below
 *   2^-(64N+8) s (terms shrink by s^2 < 2^-5: J <= 210): below 2^8 u. For
 *   k != 0, k ln 2 is within 2u of itself and |k ln 2| <= 2 |log x| (the
 *   smallest |log x| with k != 0 is log(sqrt 2)): below 2^8 u + 6u.
 *   log10 = log * (1/ln 10) adds 2u. good = 64N - 24 for both. log10 of a
 *   power of ten is an integer, a double, and the rounding test settles it.
 * sin, cos, tan: |x| < 0.78 is its own reduced argument, exact. Otherwise
 *   |x| = M 2^E (M an integer of 53 bits) is reduced as
 *   |x| 2/pi = 4j + k + f, |f| <= 1/2, with the bits of 2/pi from the
 *   committed table (cr_slow_tables.h): the table limbs whose products with
 *   M 2^E are multiples of 4 are skipped, those past the limb that brings
 *   the product below 2^-F (F = 64N + 64) are dropped (an error below 2^-F
 *   in f), and f is exact in the integer product until its truncation to N
 *   limbs (u). r = f pi/2 (2u more): its relative error is below
 *   2^(1-F)/|f| + 3u, known at run time from the exponent of f, so however
 *   close |x| comes to a multiple of pi/2 the bound says so (for doubles
 *   |f| > 2^-63 anyway); the code's bound for r, 2^-good_r with
 *   good_r = min(F - 2 + e_f, 64N - 3) - 1, covers each term twice.
 *   sin r and cos r: Taylor's series on |r| <= pi/4 until a term falls
 *   below 2^-(64N+8) of the result (J <= 95): below 1.42 (J + 3) u < 2^8 u
 *   (|r| / sin r <= 1.11 and 1 / cos r <= 1.42 scale the sum's truncations),
 *   plus the error of r (sin's and cos's condition numbers on |r| <= pi/4
 *   are at most 1). good = min(64N - 12, good_r - 4), each term below half
 *   its share. tan = sin/cos or -cos/sin: condition number at most pi/2 in
 *   r, twice the series' error plus u: good - 2.
 *
 * The test CrSlow.ErrorBoundsHoldAtEveryLevel checks the value held at each
 * level against MPFR at 1600 bits; the observed errors stay below 2^-6 of
 * these bounds.
 *
 * Special values (NaN, infinities, zeros, log of 0 and of negative numbers,
 * log(1) = +0) are as C gives them, settled before the evaluation.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "cr_math.h"
#include "cr_slow.h"
#include "cr_slow_tables.h"
#include "mp_number.h"

namespace krevlin {
namespace detail {

namespace {

using mp::Num;

// The value held and the bits of its error bound (0: the evaluation failed,
// try the next precision).
template <int N> struct Eval {
    Num<N> v;
    int good;
};

template <int N> using Lvl = std::integral_constant<int, N>;

// Ziv's loop over 256, 512 and 1024 bits.
template <class F> double ziv(F f) noexcept
{
    double r = 0;
    {
        const Eval<4> a = f(Lvl<4>{});
        if (a.good > 0 && mp::round_to_double(a.v, a.good, &r)) {
            return r;
        }
    }
    {
        const Eval<8> a = f(Lvl<8>{});
        if (a.good > 0 && mp::round_to_double(a.v, a.good, &r)) {
            return r;
        }
    }
    const Eval<16> a = f(Lvl<16>{});
    if (a.good > 0 && mp::round_to_double(a.v, a.good, &r)) {
        return r;
    }
    return mp::nearest_of(a.v);
}

template <int N> Num<N> pi_half() noexcept { return mp::from_table<N>(mp::kPiHalf, 18, 1); }
template <int N> Num<N> one() noexcept { return mp::from_u64<N>(1); }

constexpr double kPiD = 0x1.921fb54442d18p+1;       // the double nearest pi
constexpr double kPiHalfD = 0x1.921fb54442d18p+0;   // pi/2
constexpr double kPiQuarterD = 0x1.921fb54442d18p-1; // pi/4
constexpr double kThreePiQuarterD = 0x1.2d97c7f3321d2p+1; // 3pi/4

// --- atan ------------------------------------------------------------------

// atan(t) for 0 < t <= 1: halved below 1/4 (two halvings cost less than
// the longer series they spare), then the series.
template <int N> Num<N> atan_core(Num<N> t) noexcept
{
    int halvings = 0;
    while (t.e > -2) {
        const Num<N> s = mp::sqrt(mp::add(one<N>(), mp::mul(t, t)));
        t = mp::div(t, mp::add(one<N>(), s));
        ++halvings;
    }
    const Num<N> z = mp::mul(t, t);
    Num<N> power = t;
    Num<N> sum = t;
    for (unsigned j = 1;; ++j) {
        power = mp::mul(power, z);
        const Num<N> term = mp::div_u64(power, 2 * j + 1);
        sum = (j & 1) != 0 ? mp::sub(sum, term) : mp::add(sum, term);
        if (term.is_zero() || term.e < t.e - 64 * N - 8) {
            break;
        }
    }
    return mp::scale2(sum, halvings);
}

template <int N> Eval<N> atan_eval(double x) noexcept
{
    const Num<N> ax = mp::from_double<N>(std::fabs(x));
    Num<N> a = std::fabs(x) > 1.0 ? mp::sub(pi_half<N>(), atan_core(mp::div(one<N>(), ax))) : atan_core(ax);
    a.neg = x < 0;
    return {a, 64 * N - 16};
}

template <int N> Eval<N> atan2_eval(double y, double x) noexcept
{
    const Num<N> ay = mp::from_double<N>(std::fabs(y));
    const Num<N> ax = mp::from_double<N>(std::fabs(x));
    Num<N> a = std::fabs(y) <= std::fabs(x) ? atan_core(mp::div(ay, ax))
                                            : mp::sub(pi_half<N>(), atan_core(mp::div(ax, ay)));
    if (std::signbit(x)) {
        a = mp::sub(mp::scale2(pi_half<N>(), 1), a);
    }
    a.neg = std::signbit(y);
    return {a, 64 * N - 16};
}

// --- exp, log ----------------------------------------------------------------

template <int N> Eval<N> exp_eval(double x) noexcept
{
    const double kd = std::floor(x * 0x1.71547652b82fep0 + 0.5);
    const auto k = static_cast<std::int64_t>(kd);
    const Num<N> kln2 = mp::mul_u64(mp::from_table<N>(mp::kLn2, 18, 0), static_cast<std::uint64_t>(k < 0 ? -k : k));
    const Num<N> r = k < 0 ? mp::add(mp::from_double<N>(x), kln2) : mp::sub(mp::from_double<N>(x), kln2);
    constexpr int kSquarings = 10;
    const Num<N> t = mp::scale2(r, -kSquarings);
    // Horner: p = 1 + t/1 (1 + t/2 (1 + ... (1 + t/M))).
    const unsigned terms = (64 * N + 10) / 11 + 2;
    Num<N> p = one<N>();
    for (unsigned n = terms; n >= 1; --n) {
        p = mp::add(one<N>(), mp::div_u64(mp::mul(t, p), n));
    }
    for (int i = 0; i < kSquarings; ++i) {
        p = mp::mul(p, p);
    }
    return {mp::scale2(p, k), 64 * N - 24};
}

template <int N> Num<N> log_value(double x) noexcept
{
    int k = 0;
    double f = std::frexp(x, &k); // x = f 2^k, f in [1/2, 1)
    f *= 2.0;
    --k;
    if (f > 1.4142135623730951) {
        f *= 0.5;
        ++k;
    }
    const Num<N> fm = mp::from_double<N>(f);
    const Num<N> s = mp::div(mp::sub(fm, one<N>()), mp::add(fm, one<N>()));
    Num<N> sum = s;
    if (!s.is_zero()) {
        const Num<N> z = mp::mul(s, s);
        Num<N> power = s;
        for (unsigned j = 1;; ++j) {
            power = mp::mul(power, z);
            const Num<N> term = mp::div_u64(power, 2 * j + 1);
            sum = mp::add(sum, term);
            if (term.is_zero() || term.e < s.e - 64 * N - 8) {
                break;
            }
        }
    }
    sum = mp::scale2(sum, 1);
    if (k != 0) {
        Num<N> kln2 = mp::mul_u64(mp::from_table<N>(mp::kLn2, 18, 0), static_cast<std::uint64_t>(k < 0 ? -k : k));
        kln2.neg = k < 0;
        sum = mp::add(kln2, sum);
    }
    return sum;
}

// Arguments log and log10 settle without evaluation; true with *r set.
bool log_special(double x, double *r) noexcept
{
    if (std::isnan(x)) {
        *r = x + x;
    } else if (x < 0.0) {
        *r = std::numeric_limits<double>::quiet_NaN();
    } else if (x == 0.0) {
        *r = -HUGE_VAL;
    } else if (x == HUGE_VAL) {
        *r = x;
    } else if (x == 1.0) {
        *r = 0.0;
    } else {
        return false;
    }
    return true;
}

// --- sin, cos, tan -------------------------------------------------------------

// |x| 2/pi = 4j + quadrant + f, r = f pi/2, good = the bits of r's relative
// error bound (0 when f came out zero: more precision needed).
template <int N> struct Reduced {
    Num<N> r;
    unsigned quadrant;
    int good;
};

template <int N> Reduced<N> reduce(double ax) noexcept
{
    if (ax < 0.78) {
        return {mp::from_double<N>(ax), 0, 64 * N};
    }
    std::uint64_t b;
    std::memcpy(&b, &ax, sizeof b);
    const std::uint64_t m = (b & ((1ULL << 52) - 1)) | (1ULL << 52);
    const int e = static_cast<int>(b >> 52) - 1075; // ax = m 2^e, e in [-53, 971]
    constexpr int F = 64 * N + 64;
    // Table limb i has weight 2^(-64(i+1)): the limbs i < i0 give multiples
    // of 4, the limbs past i1 less than 2^-F.
    const int i0 = e >= 2 ? (e - 2) / 64 : 0;
    const int i1 = (53 + e + F + 63) / 64 - 1;
    const int len = i1 - i0 + 1; // at most 20 for N = 16
    constexpr int kMax = 24;
    std::uint64_t p[kMax + 1];
    std::uint64_t carry = 0;
    for (int j = len - 1; j >= 0; --j) {
        const mp::u128 t = static_cast<mp::u128>(m) * mp::kTwoOverPi[i0 + j] + carry;
        p[j + 1] = static_cast<std::uint64_t>(t);
        carry = static_cast<std::uint64_t>(t >> 64);
    }
    p[0] = carry;
    // |x| 2/pi = p 2^-s (mod 4).
    const int s = 64 * (i1 + 1) - e;
    const int plen = len + 1;
    auto bit = [&](int pos) { return static_cast<unsigned>((p[plen - 1 - pos / 64] >> (pos % 64)) & 1); };
    const unsigned k0 = bit(s) | (bit(s + 1) << 1);
    const unsigned half = bit(s - 1);
    // Keep the s fraction bits; above one half, take f - 1 = -(2^s - frac) 2^-s.
    for (int i = 0; i < plen; ++i) {
        const int lo = 64 * (plen - 1 - i); // bit position of limb i's bit 0
        if (lo >= s) {
            p[i] = 0;
        } else if (lo + 64 > s) {
            p[i] &= (1ULL << (s - lo)) - 1;
        }
    }
    if (half != 0) {
        std::uint64_t borrow = 0;
        for (int i = plen - 1; i >= 0; --i) {
            const mp::u128 d = static_cast<mp::u128>(0) - p[i] - borrow;
            p[i] = static_cast<std::uint64_t>(d);
            borrow = static_cast<std::uint64_t>(d >> 64) != 0 ? 1 : 0;
        }
        for (int i = 0; i < plen; ++i) {
            const int lo = 64 * (plen - 1 - i);
            if (lo >= s) {
                p[i] = 0;
            } else if (lo + 64 > s) {
                p[i] &= (1ULL << (s - lo)) - 1;
            }
        }
    }
    const Num<N> f = mp::from_limbs<N>(p, plen, 64 * plen - s, half != 0);
    if (f.is_zero()) {
        return {f, 0, 0};
    }
    const Num<N> r = mp::mul(f, pi_half<N>());
    const std::int64_t from_table = static_cast<std::int64_t>(F) - 2 + f.e; // f.e <= 0
    const std::int64_t bits = (from_table < 64 * N - 3 ? from_table : 64 * N - 3) - 1;
    return {r, (k0 + half) & 3, bits > 0 ? static_cast<int>(bits) : 0};
}

template <int N> Num<N> sin_series(const Num<N> &r) noexcept
{
    const Num<N> z = mp::mul(r, r);
    Num<N> term = r;
    Num<N> sum = r;
    for (std::uint64_t j = 1;; ++j) {
        term = mp::div_u64(mp::mul(term, z), (2 * j) * (2 * j + 1));
        sum = (j & 1) != 0 ? mp::sub(sum, term) : mp::add(sum, term);
        if (term.is_zero() || term.e < r.e - 64 * N - 8) {
            return sum;
        }
    }
}

template <int N> Num<N> cos_series(const Num<N> &r) noexcept
{
    const Num<N> z = mp::mul(r, r);
    Num<N> term = one<N>();
    Num<N> sum = term;
    for (std::uint64_t j = 1;; ++j) {
        term = mp::div_u64(mp::mul(term, z), (2 * j - 1) * (2 * j));
        sum = (j & 1) != 0 ? mp::sub(sum, term) : mp::add(sum, term);
        if (term.is_zero() || term.e < -64 * N - 8) {
            return sum;
        }
    }
}

enum class Trig { Sin, Cos, Tan };

template <int N> Eval<N> trig_eval(Trig fn, double x) noexcept
{
    const Reduced<N> red = reduce<N>(std::fabs(x));
    if (red.good == 0) {
        return {red.r, 0};
    }
    const int good_sc = (red.good - 4 < 64 * N - 12 ? red.good - 4 : 64 * N - 12);
    const unsigned q = red.quadrant;
    Num<N> v;
    if (fn == Trig::Tan) {
        const Num<N> s = sin_series(red.r);
        const Num<N> c = cos_series(red.r);
        v = (q & 1) == 0 ? mp::div(s, c) : mp::negate(mp::div(c, s));
        if (std::signbit(x)) {
            v = mp::negate(v);
        }
        return {v, good_sc - 2};
    }
    const unsigned qq = fn == Trig::Cos ? (q + 1) & 3 : q; // cos x = sin(x + pi/2)
    v = (qq & 1) == 0 ? sin_series(red.r) : cos_series(red.r);
    if (qq >= 2) {
        v = mp::negate(v);
    }
    if (fn == Trig::Sin && std::signbit(x)) {
        v = mp::negate(v);
    }
    return {v, good_sc};
}

bool trig_special(Trig fn, double x, double *r) noexcept
{
    if (std::isnan(x)) {
        *r = x + x;
    } else if (std::isinf(x)) {
        *r = std::numeric_limits<double>::quiet_NaN();
    } else if (x == 0.0) {
        *r = fn == Trig::Cos ? 1.0 : x;
    } else {
        return false;
    }
    return true;
}

bool atan_special(double x, double *r) noexcept
{
    if (std::isnan(x)) {
        *r = x + x;
    } else if (std::isinf(x)) {
        *r = x > 0 ? kPiHalfD : -kPiHalfD;
    } else if (x == 0.0) {
        *r = x;
    } else {
        return false;
    }
    return true;
}

bool atan2_special(double y, double x, double *r) noexcept
{
    const double sy = std::signbit(y) ? -1.0 : 1.0;
    if (std::isnan(x) || std::isnan(y)) {
        *r = x + y;
    } else if (y == 0.0) {
        *r = std::signbit(x) ? sy * kPiD : y;
    } else if (std::isinf(y)) {
        *r = sy * (std::isinf(x) ? (x > 0 ? kPiQuarterD : kThreePiQuarterD) : kPiHalfD);
    } else if (x == 0.0) {
        *r = sy * kPiHalfD;
    } else if (std::isinf(x)) {
        *r = x > 0 ? sy * 0.0 : sy * kPiD;
    } else {
        return false;
    }
    return true;
}

bool exp_special(double x, double *r) noexcept
{
    if (std::isnan(x)) {
        *r = x + x;
    } else if (x > 710.0) { // exp(x) > 2^1024
        *r = HUGE_VAL;
    } else if (x < -746.0) { // exp(x) < 2^-1076
        *r = 0.0;
    } else {
        return false;
    }
    return true;
}

bool special(SlowFn f, double y, double x, double *r) noexcept
{
    switch (f) {
    case SlowFn::Atan: return atan_special(x, r);
    case SlowFn::Atan2: return atan2_special(y, x, r);
    case SlowFn::Sin: return trig_special(Trig::Sin, x, r);
    case SlowFn::Cos: return trig_special(Trig::Cos, x, r);
    case SlowFn::Tan: return trig_special(Trig::Tan, x, r);
    case SlowFn::Exp: return exp_special(x, r);
    case SlowFn::Log:
    case SlowFn::Log10: return log_special(x, r);
    }
    return false;
}

// The evaluation of f at N limbs (the argument not special).
template <int N> Eval<N> evaluate(SlowFn f, double y, double x) noexcept
{
    switch (f) {
    case SlowFn::Atan: return atan_eval<N>(x);
    case SlowFn::Atan2: return atan2_eval<N>(y, x);
    case SlowFn::Sin: return trig_eval<N>(Trig::Sin, x);
    case SlowFn::Cos: return trig_eval<N>(Trig::Cos, x);
    case SlowFn::Tan: return trig_eval<N>(Trig::Tan, x);
    case SlowFn::Exp: return exp_eval<N>(x);
    case SlowFn::Log: return {log_value<N>(x), 64 * N - 24};
    case SlowFn::Log10: return {mp::mul(log_value<N>(x), mp::from_table<N>(mp::kInvLn10, 18, -1)), 64 * N - 24};
    }
    return {mp::zero<N>(), 0};
}

double slow(SlowFn f, double y, double x) noexcept
{
    double r = 0;
    if (special(f, y, x, &r)) {
        return r;
    }
    return ziv([&](auto lvl) { return evaluate<decltype(lvl)::value>(f, y, x); });
}

template <int N> bool level(SlowFn f, double y, double x, double *r) noexcept
{
    const Eval<N> a = evaluate<N>(f, y, x);
    return a.good > 0 && mp::round_to_double(a.v, a.good, r);
}

template <int N> bool value(SlowFn f, double y, double x, SlowValue *out) noexcept
{
    const Eval<N> a = evaluate<N>(f, y, x);
    std::memset(out->m, 0, sizeof out->m);
    std::memcpy(out->m, a.v.m, sizeof a.v.m);
    out->e = a.v.e;
    out->neg = a.v.neg;
    out->good = a.good;
    return true;
}

} // namespace

namespace {

// One level of the slow path, at 4, 8 or 16 limbs, for the tests' hooks below:
// false for a special value (settled without a level) or another count.
template <class Run> bool at_level(SlowFn f, double y, double x, int limbs, Run run) noexcept
{
    double s = 0;
    if (special(f, y, x, &s)) {
        return false;
    }
    switch (limbs) {
    case 4: return run(std::integral_constant<int, 4>{});
    case 8: return run(std::integral_constant<int, 8>{});
    case 16: return run(std::integral_constant<int, 16>{});
    default: return false;
    }
}

} // namespace

bool cr_slow_value(SlowFn f, double y, double x, int limbs, SlowValue *v) noexcept
{
    return at_level(f, y, x, limbs, [&](auto n) { return value<decltype(n)::value>(f, y, x, v); });
}

bool cr_slow_level(SlowFn f, double y, double x, int limbs, double *r) noexcept
{
    return at_level(f, y, x, limbs, [&](auto n) { return level<decltype(n)::value>(f, y, x, r); });
}

double cr_atan_slow(double x) noexcept { return slow(SlowFn::Atan, 0.0, x); }
double cr_atan2_slow(double y, double x) noexcept { return slow(SlowFn::Atan2, y, x); }
double cr_sin_slow(double x) noexcept { return slow(SlowFn::Sin, 0.0, x); }
double cr_cos_slow(double x) noexcept { return slow(SlowFn::Cos, 0.0, x); }
double cr_tan_slow(double x) noexcept { return slow(SlowFn::Tan, 0.0, x); }
double cr_exp_slow(double x) noexcept { return slow(SlowFn::Exp, 0.0, x); }
double cr_log_slow(double x) noexcept { return slow(SlowFn::Log, 0.0, x); }
double cr_log10_slow(double x) noexcept { return slow(SlowFn::Log10, 0.0, x); }

} // namespace detail
} // namespace krevlin
