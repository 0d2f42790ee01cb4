// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/mp_number.h - the small multiple-precision arithmetic of the slow
 * paths of the correctly rounded functions (cr_slow.cpp): binary floating
 * numbers of N 64-bit limbs, on the stack, in integer arithmetic only (64-bit
 * limbs, 128-bit products), so that every result is the same on every
 * processor.
 *
 * A Num<N> is (-1)^neg * 0.m * 2^e with the N limbs of m most significant
 * first and normalised (the top bit of m[0] set), so |x| lies in
 * [2^(e-1), 2^e); zero has m all zero. Every operation truncates its exact
 * result to N limbs (toward zero): with u = 2^(1 - 64N), the relative error
 * of mul, mul_u64, div_u64, div and of an addition of like signs is below u;
 * a subtraction is exact to below 2^(e - 64N - 64) (e the larger operand's
 * exponent; one guard limb) before its truncation, so it is exact to u of
 * its result plus that absolute term. sqrt (Newton on 1/sqrt, products only)
 * has a relative error below 4u. The callers (cr_slow.cpp) sum these per function
 * into their error bounds.
 *
 * round_to_double() gives the double nearest the true value when the value
 * held and a bound on its error settle it.
 *
 * Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_MP_NUMBER_H
#define KREVLIN_DETAIL_MP_NUMBER_H

#include <cmath>
#include <cstdint>
#include <cstring>

namespace krevlin {
namespace detail {
namespace mp {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128; // GCC and Clang, x86-64 and aarch64
using i64 = std::int64_t;

// --- limb arrays, most significant limb first ------------------------------

inline int clz64(u64 v) noexcept { return v == 0 ? 64 : __builtin_clzll(v); }

// Leading zero bits of a[0..len).
inline int clz_limbs(const u64 *a, int len) noexcept
{
    for (int i = 0; i < len; ++i) {
        if (a[i] != 0) {
            return 64 * i + clz64(a[i]);
        }
    }
    return 64 * len;
}

// dst[0..dlen) = the dlen limbs of src[0..slen) shifted left by s bits
// (0 <= s < 64 * slen), limbs past the end of src read as zero.
inline void shl_take(u64 *dst, int dlen, const u64 *src, int slen, int s) noexcept
{
    const int q = s / 64;
    const int r = s % 64;
    for (int i = 0; i < dlen; ++i) {
        const int j = i + q;
        const u64 hi = j < slen ? src[j] : 0;
        const u64 lo = j + 1 < slen ? src[j + 1] : 0;
        dst[i] = r == 0 ? hi : (hi << r) | (lo >> (64 - r));
    }
}

// a[0..len) >>= s bits (s >= 0), truncating.
inline void shr_inplace(u64 *a, int len, i64 s) noexcept
{
    if (s >= 64 * static_cast<i64>(len)) {
        std::memset(a, 0, sizeof(u64) * static_cast<unsigned>(len));
        return;
    }
    const int q = static_cast<int>(s / 64);
    const int r = static_cast<int>(s % 64);
    for (int i = len - 1; i >= 0; --i) {
        const int j = i - q;
        const u64 lo = j >= 0 ? a[j] : 0;
        const u64 hi = j - 1 >= 0 ? a[j - 1] : 0;
        a[i] = r == 0 ? lo : (lo >> r) | (hi << (64 - r));
    }
}

// a -= b over len limbs; returns the borrow.
inline u64 sub_limbs(u64 *a, const u64 *b, int len) noexcept
{
    u64 borrow = 0;
    for (int i = len - 1; i >= 0; --i) {
        const u128 d = static_cast<u128>(a[i]) - b[i] - borrow;
        a[i] = static_cast<u64>(d);
        borrow = static_cast<u64>(d >> 64) != 0 ? 1 : 0;
    }
    return borrow;
}

// a += b over len limbs; returns the carry.
inline u64 add_limbs(u64 *a, const u64 *b, int len) noexcept
{
    u64 carry = 0;
    for (int i = len - 1; i >= 0; --i) {
        const u128 s = static_cast<u128>(a[i]) + b[i] + carry;
        a[i] = static_cast<u64>(s);
        carry = static_cast<u64>(s >> 64);
    }
    return carry;
}

inline int cmp_limbs(const u64 *a, const u64 *b, int len) noexcept
{
    for (int i = 0; i < len; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

// --- the numbers -----------------------------------------------------------

template <int N> struct Num {
    u64 m[N];
    i64 e;
    bool neg;

    bool is_zero() const noexcept { return m[0] == 0; }
};

template <int N> inline Num<N> zero() noexcept
{
    Num<N> z;
    std::memset(z.m, 0, sizeof z.m);
    z.e = 0;
    z.neg = false;
    return z;
}

// The number 0.w * 2^e (w of len limbs, most significant first) truncated to
// N limbs and normalised.
template <int N> inline Num<N> from_limbs(const u64 *w, int len, i64 e, bool neg) noexcept
{
    Num<N> r = zero<N>();
    const int z = clz_limbs(w, len);
    if (z == 64 * len) {
        return r;
    }
    shl_take(r.m, N, w, len, z);
    r.e = e - z;
    r.neg = neg;
    return r;
}

// Exact: every double fits in one limb.
template <int N> inline Num<N> from_double(double x) noexcept
{
    u64 b;
    std::memcpy(&b, &x, sizeof b);
    const bool neg = (b >> 63) != 0;
    const int be = static_cast<int>((b >> 52) & 0x7ff);
    u64 mant = b & ((1ULL << 52) - 1);
    int ex; // |x| = mant * 2^ex
    if (be == 0) {
        ex = -1074;
    } else {
        mant |= 1ULL << 52;
        ex = be - 1075;
    }
    const u64 w[1] = {mant};
    return from_limbs<N>(w, 1, ex + 64, neg);
}

template <int N> inline Num<N> from_u64(u64 v) noexcept
{
    const u64 w[1] = {v};
    return from_limbs<N>(w, 1, 64, false);
}

// A constant table (limbs most significant first, the constant being
// 0.t * 2^e) truncated to N limbs.
template <int N> inline Num<N> from_table(const u64 *t, int len, i64 e) noexcept
{
    return from_limbs<N>(t, len < N ? len : N, e, false);
}

template <int N> inline Num<N> negate(Num<N> a) noexcept
{
    a.neg = !a.neg && !a.is_zero();
    return a;
}

template <int N> inline Num<N> scale2(Num<N> a, i64 k) noexcept
{
    if (!a.is_zero()) {
        a.e += k;
    }
    return a;
}

// |a| versus |b|.
template <int N> inline int cmp_mag(const Num<N> &a, const Num<N> &b) noexcept
{
    if (a.is_zero() || b.is_zero()) {
        return a.is_zero() ? (b.is_zero() ? 0 : -1) : 1;
    }
    if (a.e != b.e) {
        return a.e < b.e ? -1 : 1;
    }
    return cmp_limbs(a.m, b.m, N);
}

template <int N> inline Num<N> add(const Num<N> &x, const Num<N> &y) noexcept
{
    if (y.is_zero()) {
        return x;
    }
    if (x.is_zero()) {
        return y;
    }
    const bool swap = cmp_mag(x, y) < 0;
    const Num<N> &a = swap ? y : x; // |a| >= |b|
    const Num<N> &b = swap ? x : y;
    u64 wa[N + 1];
    u64 wb[N + 1];
    std::memcpy(wa, a.m, sizeof a.m);
    wa[N] = 0;
    std::memcpy(wb, b.m, sizeof b.m);
    wb[N] = 0;
    shr_inplace(wb, N + 1, a.e - b.e);
    if (a.neg == b.neg) {
        const u64 carry = add_limbs(wa, wb, N + 1);
        i64 e = a.e;
        if (carry != 0) {
            shr_inplace(wa, N + 1, 1);
            wa[0] |= 1ULL << 63;
            ++e;
        }
        return from_limbs<N>(wa, N + 1, e, a.neg);
    }
    sub_limbs(wa, wb, N + 1);
    return from_limbs<N>(wa, N + 1, a.e, a.neg);
}

template <int N> inline Num<N> sub(const Num<N> &x, const Num<N> &y) noexcept { return add(x, negate(y)); }

template <int N> inline Num<N> mul(const Num<N> &a, const Num<N> &b) noexcept
{
    if (a.is_zero() || b.is_zero()) {
        return zero<N>();
    }
    u64 w[2 * N];
    std::memset(w, 0, sizeof w);
    for (int i = N - 1; i >= 0; --i) {
        u64 carry = 0;
        for (int j = N - 1; j >= 0; --j) {
            const u128 p = static_cast<u128>(a.m[i]) * b.m[j] + w[i + j + 1] + carry;
            w[i + j + 1] = static_cast<u64>(p);
            carry = static_cast<u64>(p >> 64);
        }
        w[i] = carry;
    }
    return from_limbs<N>(w, 2 * N, a.e + b.e, a.neg != b.neg);
}

template <int N> inline Num<N> mul_u64(const Num<N> &a, u64 v) noexcept
{
    if (a.is_zero() || v == 0) {
        return zero<N>();
    }
    u64 w[N + 1];
    u64 carry = 0;
    for (int i = N - 1; i >= 0; --i) {
        const u128 p = static_cast<u128>(a.m[i]) * v + carry;
        w[i + 1] = static_cast<u64>(p);
        carry = static_cast<u64>(p >> 64);
    }
    w[0] = carry;
    return from_limbs<N>(w, N + 1, a.e + 64, a.neg);
}

template <int N> inline Num<N> div_u64(const Num<N> &a, u64 v) noexcept
{
    if (a.is_zero()) {
        return a;
    }
    u64 w[N + 1];
    u128 rem = 0;
    for (int i = 0; i <= N; ++i) {
        const u128 cur = (rem << 64) | (i < N ? a.m[i] : 0);
        w[i] = static_cast<u64>(cur / v);
        rem = cur % v;
    }
    return from_limbs<N>(w, N + 1, a.e, a.neg);
}

// a / b for b nonzero: the quotient ma 2^(64N) / mb of the mantissas
// (N + 1 limbs, truncated) by Knuth's long division in base 2^64 (mb is
// normalised, as the method needs), then truncated to N limbs.
template <int N> inline Num<N> div(const Num<N> &a, const Num<N> &b) noexcept
{
    static_assert(N >= 2, "the quotient digit estimate needs two divisor limbs");
    if (a.is_zero()) {
        return a;
    }
    // Least significant limb first in this function.
    u64 u[2 * N + 1];
    u64 v[N];
    u64 q[N + 1];
    for (int i = 0; i < N; ++i) {
        u[i] = 0;
        u[N + i] = a.m[N - 1 - i];
        v[i] = b.m[N - 1 - i];
    }
    u[2 * N] = 0;
    const u128 base = static_cast<u128>(1) << 64;
    for (int j = N; j >= 0; --j) {
        // Estimate the digit from the top two limbs (never too small, at most
        // one too large after the correction by the next divisor limb).
        const u128 top = (static_cast<u128>(u[j + N]) << 64) | u[j + N - 1];
        u128 qhat = top / v[N - 1];
        u128 rhat = top % v[N - 1];
        while (qhat >= base || qhat * v[N - 2] > ((rhat << 64) | u[j + N - 2])) {
            --qhat;
            rhat += v[N - 1];
            if (rhat >= base) {
                break;
            }
        }
        // u[j .. j+N] -= qhat v
        u64 carry = 0;
        u64 borrow = 0;
        for (int i = 0; i < N; ++i) {
            const u128 p = qhat * v[i] + carry;
            carry = static_cast<u64>(p >> 64);
            const u128 t = static_cast<u128>(u[i + j]) - static_cast<u64>(p) - borrow;
            u[i + j] = static_cast<u64>(t);
            borrow = (t >> 64) != 0 ? 1 : 0;
        }
        const u128 t = static_cast<u128>(u[j + N]) - carry - borrow;
        u[j + N] = static_cast<u64>(t);
        if ((t >> 64) != 0) { // one too large: add v back
            --qhat;
            u64 c = 0;
            for (int i = 0; i < N; ++i) {
                const u128 s = static_cast<u128>(u[i + j]) + v[i] + c;
                u[i + j] = static_cast<u64>(s);
                c = static_cast<u64>(s >> 64);
            }
            u[j + N] += c;
        }
        q[j] = static_cast<u64>(qhat);
    }
    u64 w[N + 1];
    for (int i = 0; i <= N; ++i) {
        w[i] = q[N - i];
    }
    return from_limbs<N>(w, N + 1, a.e - b.e + 64, a.neg != b.neg);
}

// sqrt(a) for a > 0, by multiplications only: Newton's iteration for
// y = 1/sqrt(a), y <- y + y (1 - a y^2) / 2, from the double 1/sqrt of a's
// leading 53 bits (50 correct bits, doubling per step; one step more leaves
// only the last step's truncations, below 3u in y), then sqrt(a) = a y:
// relative error below 4u.
template <int N> inline Num<N> sqrt(const Num<N> &a) noexcept
{
    const bool odd = (a.e & 1) != 0;
    // a = f * 2^(e - odd), f in [1/2, 2)
    const double f = std::ldexp(static_cast<double>(a.m[0] >> 11), odd ? -52 : -53);
    Num<N> y = scale2(from_double<N>(1.0 / std::sqrt(f)), -(a.e - (odd ? 1 : 0)) / 2);
    int steps = 1;
    for (int bits = 50; bits < 64 * N; bits *= 2) {
        ++steps;
    }
    const Num<N> one = from_u64<N>(1);
    for (int i = 0; i < steps; ++i) {
        const Num<N> residual = sub(one, mul(a, mul(y, y)));
        y = add(y, scale2(mul(y, residual), -1));
    }
    return mul(a, y);
}

// --- rounding to double ----------------------------------------------------

// Bit i (from the least significant, bits past the top read as zero) of m.
template <int N> inline unsigned bit_at(const Num<N> &v, i64 i) noexcept
{
    if (i < 0 || i >= 64 * N) {
        return 0;
    }
    return static_cast<unsigned>((v.m[N - 1 - i / 64] >> (i % 64)) & 1);
}

// With |v - y| <= 2^(v.e - good) for the true value y (good < 64N - 2),
// true and *r the double nearest y (ties cannot occur: the functions'
// values are never midpoints) when no midpoint between two doubles lies
// within the bound; false otherwise. Results below half the smallest
// subnormal round to zero, beyond the largest double to infinity.
template <int N> inline bool round_to_double(const Num<N> &v, int good, double *r) noexcept
{
    const double sign = v.neg ? -1.0 : 1.0;
    if (v.is_zero()) {
        return false;
    }
    if (v.e > 1100) {
        *r = sign * HUGE_VAL;
        return true;
    }
    if (v.e < -1100) { // |y| < 2^-1099 (1 + 2^-good): below half the least subnormal
        *r = sign * 0.0;
        return true;
    }
    // ulp of the result: 2^U; the rounding bit of m is b - 1, the error's
    // bit e_m, in units of m's last bit.
    const i64 U = v.e - 53 > -1074 ? v.e - 53 : -1074;
    const i64 b = U - (v.e - 64 * N);
    const i64 e_m = 64 * N - good;
    if (e_m + 1 > b - 2) {
        return false;
    }
    // y rounds like v when v - err and v + err lie on the same side of the
    // midpoint: with the rounding bit h = 1 (v above the midpoint) some bit
    // between it and the error must be 1, with h = 0 some bit must be 0.
    // Crossing into the neighbouring ulp is harmless: the error is far below
    // a quarter ulp, so no other midpoint is within reach.
    const unsigned h = bit_at(v, b - 1);
    bool settled = false;
    for (i64 i = b - 2; i > e_m; --i) {
        if (bit_at(v, i) == h) {
            settled = true;
            break;
        }
    }
    if (!settled) {
        return false;
    }
    u64 q = 0;
    for (int i = 54; i >= 0; --i) {
        q = (q << 1) | bit_at(v, b + i);
    }
    q += h;
    *r = sign * std::ldexp(static_cast<double>(q), static_cast<int>(U));
    return true;
}

// The double nearest the value v holds (the last resort when no precision
// settles the rounding; never reached for the functions' values).
template <int N> inline double nearest_of(const Num<N> &v) noexcept
{
    double r = 0;
    if (v.is_zero() || round_to_double(v, 64 * N - 3, &r)) {
        return r;
    }
    const i64 U = v.e - 53 > -1074 ? v.e - 53 : -1074;
    const i64 b = U - (v.e - 64 * N);
    u64 q = 0;
    for (int i = 54; i >= 0; --i) {
        q = (q << 1) | bit_at(v, b + i);
    }
    q += bit_at(v, b - 1);
    return (v.neg ? -1.0 : 1.0) * std::ldexp(static_cast<double>(q), static_cast<int>(U));
}

} // namespace mp
} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_MP_NUMBER_H */
