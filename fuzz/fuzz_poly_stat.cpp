// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_poly_stat.cpp - polynomial evaluation, fits and interpolation, and the
 * statistics of double arrays (each against its direct formula).
 */
#include "fuzz_support.h"

#include "MATH_polynomial.h"
#include "MATH_statistics.h"

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;
using kfuzz::same_value;

namespace {

constexpr int kMaxPoints = 200;
// Bounds the coefficient arrays, which hold order + 1 elements, so at most 9.
constexpr int kMaxOrder = 8;

/** An order: refused ones (any int below 1), or 1 .. kMaxOrder. */
int order(Input &in)
{
    // any_int can also give an order above kMaxOrder; callers with a coefficient array must then
    // check order_fits() before the call, because that array holds just one element.
    return in.pick(6) == 0 ? (in.flag() ? in.bad_count() : in.any_int()) : in.range(1, kMaxOrder);
}

int der(Input &in)
{
    return in.pick(5) == 0 ? in.any_int() : in.range(0, 1);
}

bool order_fits(int o) { return o >= 1 && o <= kMaxOrder; }

// Horner's scheme gives the value and the first derivative in one pass, with P[k] the coefficient
// of x^k. dv must be updated before v, as it needs the old v. With P = {1, 2, 3} and x = 2, v goes
// 3, 8, 17 and dv goes 0, 3, 14.
double horner(double x, const double *P, int n, int d)
{
    double v = P[n], dv = 0.0;
    for (int k = n - 1; k >= 0; --k) {
        dv = dv * x + v;
        v = v * x + P[k];
    }
    return d == 0 ? v : dv;
}

void poly_val(Input &in)
{
    const int o = order(in), d = der(in);
    Array<double> P(order_fits(o) ? static_cast<size_t>(o) + 1 : 1);
    in.fill(P);
    const double x = in.real();
    const double *pp = maybe_null(in, P.get());
    if (!order_fits(o) && pp != nullptr && o >= 1) return; // P must hold o + 1 coefficients
    const double v = MATH_poly_val(x, pp, o, d);
    // The function returns a double and no status: 1.0 stands for a null array and 2.0 for a bad
    // order or derivative, with null tested first.
    if (pp == nullptr) KF_CHECK(same_bits(v, 1.0));
    else if (o < 1 || (d != 0 && d != 1)) KF_CHECK(same_bits(v, 2.0));
    else KF_CHECK(same_value(v, horner(x, P.get(), o, d)));
}

void poly_val_vec(Input &in)
{
    const int o = order(in), d = der(in);
    const int n = in.count(kMaxPoints);
    Array<double> P(order_fits(o) ? static_cast<size_t>(o) + 1 : 1);
    Array<double> X(n > 0 ? static_cast<size_t>(n) : 1), Y(n > 0 ? static_cast<size_t>(n) : 1);
    in.fill(P);
    in.fill(X);
    in.fill(Y);
    if (!order_fits(o) && o >= 1) return;
    const auto before = Y.snapshot();
    const double *xp = maybe_null(in, X.get());
    const double *pp = maybe_null(in, P.get());
    double *yp = maybe_null(in, Y.get());
    const int st = MATH_poly_val_vec(xp, pp, n, o, d, yp);
    // Nulls take precedence over bad counts, orders and derivatives; both refusals leave Y as it
    // was.
    if (!xp || !pp || !yp) {
        KF_CHECK(st == 1 && Y.same_as(before));
    } else if (n < 1 || o < 1 || (d != 0 && d != 1)) {
        KF_CHECK(st == 2 && Y.same_as(before));
    } else {
        KF_CHECK(st == 0);
        for (int i = 0; i < n; ++i) KF_CHECK(same_value(Y[static_cast<size_t>(i)], horner(X[static_cast<size_t>(i)], P.get(), o, d)));
    }
}

void poly_fit(Input &in)
{
    const int o = order(in);
    const int n = in.count(kMaxPoints);
    Array<double> X(n > 0 ? static_cast<size_t>(n) : 1), Y(n > 0 ? static_cast<size_t>(n) : 1);
    Array<double> P(order_fits(o) ? static_cast<size_t>(o) + 1 : 1);
    in.fill_mixed(X);
    in.fill_mixed(Y);
    in.fill(P);
    // A large order may go ahead when it is not below n, as it must then be refused: order 50 with
    // 20 points is passed on, but with 200 points it would need room for 51 coefficients in a
    // one-element array.
    if (!order_fits(o) && o >= 1 && o < n) return;
    const auto before = P.snapshot();
    const double *xp = maybe_null(in, X.get());
    const double *yp = maybe_null(in, Y.get());
    double *pp = maybe_null(in, P.get());
    const int st = MATH_poly_fit(xp, yp, n, o, pp);
    if (!xp || !yp || !pp) {
        KF_CHECK(st == 1 && P.same_as(before));
    } else if (n < 1 || o < 1 || o >= n) {
        KF_CHECK(st == 2 && P.same_as(before));
    } else {
        KF_CHECK(st == 0);
    }
}

void interp(Input &in, bool vec)
{
    // Interpolation takes no coefficient array from the caller, so no order has to be held back
    // and any int goes to the call.
    const int o = order(in), d = der(in);
    const int n = in.count(kMaxPoints);
    const int m = in.count(kMaxPoints);
    Array<double> X(n > 0 ? static_cast<size_t>(n) : 1), Y(n > 0 ? static_cast<size_t>(n) : 1);
    Array<double> XI(m > 0 ? static_cast<size_t>(m) : 1), YI(m > 0 ? static_cast<size_t>(m) : 1);
    in.fill_mixed(X);
    in.fill_mixed(Y);
    in.fill(XI);
    in.fill(YI);
    const auto before = YI.snapshot();
    const double *xp = maybe_null(in, X.get());
    const double *yp = maybe_null(in, Y.get());
    if (!vec) {
        // XI has an element even when m is zero or negative, so XI[0] can be read.
        const double v = MATH_poly_interp_val(xp, yp, n, o, d, XI[0]);
        if (!xp || !yp) KF_CHECK(same_bits(v, 1.0));
        else if (n < 1 || o < 1 || o >= n || (d != 0 && d != 1)) KF_CHECK(same_bits(v, 2.0));
        return;
    }
    const double *xip = maybe_null(in, XI.get());
    double *yip = maybe_null(in, YI.get());
    const int st = MATH_poly_interp_val_vec(xp, yp, n, o, d, m, xip, yip);
    if (!xp || !yp || !xip || !yip) {
        KF_CHECK(st == 1 && YI.same_as(before));
    } else if (n < 1 || o < 1 || m < 1 || o >= n || (d != 0 && d != 1)) {
        KF_CHECK(st == 2 && YI.same_as(before));
    } else {
        KF_CHECK(st == 0);
    }
}

void stats(Input &in)
{
    // A count the statistics do not test: 0 or negative (nothing read but, for
    // the extremes, element 0), or 1 .. the array's length.
    const int n = in.pick(6) == 0 ? in.bad_count() : in.range(1, kMaxPoints);
    Array<double> a(n > 0 ? static_cast<size_t>(n) : 1);
    if (in.flag()) in.fill(a); else in.fill_mixed(a);
    const auto before = a.snapshot();
    double sum = 0.0, sq = 0.0;
    for (int i = 0; i < n; ++i) sum += a[static_cast<size_t>(i)];
    for (int i = 0; i < n; ++i) sq += a[static_cast<size_t>(i)] * a[static_cast<size_t>(i)];
    // With n = 0 this is 0.0 / 0, a NaN, which the library's average is expected to give as well.
    const double mean = sum / n;
    double dev = 0.0;
    for (int i = 0; i < n; ++i) {
        const double e = a[static_cast<size_t>(i)] - mean;
        // The sum is later divided by n, not n - 1: for 1 and 3 the mean is 2, dev is 2 and the
        // deviation is sqrt(2 / 2) = 1.
        dev += e * e;
    }
    // The search starts from element 0 and moves on strict comparisons, so a NaN there stays to
    // the end and a later NaN is passed over. For n <= 0 the loop does not run and element 0 is
    // the result.
    double mx = a[0], mn = a[0], ma = std::fabs(a[0]);
    for (int i = 1; i < n; ++i) {
        const double v = a[static_cast<size_t>(i)];
        if (v > mx) mx = v;
        if (v < mn) mn = v;
        if (std::fabs(v) > ma) ma = std::fabs(v);
    }
    KF_CHECK(same_value(MATH_statistic_avg(a.get(), n), mean));
    KF_CHECK(same_value(MATH_statistic_rms(a.get(), n), std::sqrt(sq / n)));
    KF_CHECK(same_value(MATH_statistic_std(a.get(), n), std::sqrt(dev / n)));
    KF_CHECK(same_bits(MATH_statistic_max(a.get(), n), mx));
    KF_CHECK(same_bits(MATH_statistic_min(a.get(), n), mn));
    KF_CHECK(same_bits(MATH_statistic_max_abs(a.get(), n), ma));
    const int o = in.pick(4) == 0 ? in.any_int() : in.range(0, kMaxOrder);
    const double r = MATH_statistic_rms_detrend(a.get(), n, o);
    // Orders that cannot be fitted, below 1 or not below n, fall back to the plain rms without
    // detrending; a count of zero or less gives 0.0.
    if (n <= 0) KF_CHECK(same_bits(r, 0.0));
    else if (o < 1 || o >= n) KF_CHECK(same_value(r, std::sqrt(sq / n)));
    KF_CHECK(a.same_as(before));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    return kfuzz::run_steps(in, 8, [&] {
        // interp() appears twice, once for the single value and once for the vector form.
        switch (in.pick(6)) {
        case 0: poly_val(in); break;
        case 1: poly_val_vec(in); break;
        case 2: poly_fit(in); break;
        case 3: interp(in, false); break;
        case 4: interp(in, true); break;
        default: stats(in); break;
        }
    });
}
