// SPDX-License-Identifier: BSD-3-Clause
/*
 * double_double.h - unevaluated sums of two doubles (hi + lo, |lo| <= ulp(hi) / 2)
 * for the few places that need about 106 bits: error-free transformations by
 * Knuth's two-sum and Dekker's product (with Veltkamp's split, so that no fused
 * multiply-add is needed and the results do not depend on compiler flags;
 * the library is built with -ffp-contract=off, which these rely on).
 */
#ifndef KREVLIN_DETAIL_DOUBLE_DOUBLE_H
#define KREVLIN_DETAIL_DOUBLE_DOUBLE_H

namespace krevlin {
namespace detail {

struct DD {
    double hi;
    double lo;
};

// a + b = s + e exactly (any a, b).
inline DD two_sum(double a, double b) noexcept
{
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// a + b = s + e exactly for |a| >= |b|.
inline DD fast_two_sum(double a, double b) noexcept
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// a = hi + lo, each of 26 significant bits (|a| below 2^996).
inline DD split(double a) noexcept
{
    const double c = 134217729.0 * a; // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a b = p + e exactly, with b given split.
inline DD two_prod(double a, double b, const DD &bs) noexcept
{
    const double p = a * b;
    const DD as = split(a);
    const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, e};
}

// The three below leave their result unnormalised (|lo| a few units in the
// last place of hi rather than half of one), which keeps about 100 bits and
// saves the renormalising sum on every step of a chain of them.

// (x.hi + x.lo) b + c, with b given split as bs.
inline DD mul_add(const DD &x, double b, const DD &bs, double c) noexcept
{
    const DD p = two_prod(x.hi, b, bs);
    DD s = two_sum(p.hi, c);
    s.lo += p.lo + x.lo * b;
    return s;
}

// (x.hi + x.lo) b, with b given split as bs.
inline DD mul(const DD &x, double b, const DD &bs) noexcept
{
    DD p = two_prod(x.hi, b, bs);
    p.lo += x.lo * b;
    return p;
}

// x + (y.hi + y.lo).
inline DD add(const DD &x, const DD &y) noexcept
{
    DD s = two_sum(x.hi, y.hi);
    s.lo += x.lo + y.lo;
    return s;
}

// (a.hi + a.lo) (b.hi + b.lo), unnormalised, dropping a.lo b.lo (relative
// error below 2^-102).
inline DD mul_dd(const DD &a, const DD &b) noexcept
{
    DD p = two_prod(a.hi, b.hi, split(b.hi));
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return p;
}

// y - (x.hi + x.lo), rounded to double.
inline double sub_rounded(double y, const DD &x) noexcept
{
    const DD d = two_sum(y, -x.hi);
    return d.hi + (d.lo - x.lo);
}

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_DOUBLE_DOUBLE_H */
