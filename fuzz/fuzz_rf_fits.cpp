// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_rf_fits.cpp - the RF common layer: direct I/Q arithmetic, the complex
 * and matrix wrappers, the solver wrapper, the cosine fit, the circle fits
 * (with outlier rejection), the index-axis fits and the derivative.
 */
#include "fuzz_support.h"

#include "Orvik_required_interface.h"

#include <memory>

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;
using kfuzz::same_value;

namespace {

// Upper limit for the point counts drawn here, and so for the arrays sized from them.
constexpr int kMaxPoints = 200;

// Array length for a count n. A refused count still gets one element, so the library receives a
// real pointer with it and a negative n is not cast to a huge size: -1 gives 1, 7 gives 7.
size_t len(int n) { return n > 0 ? static_cast<size_t>(n) : 1; }

/** A count for the functions that test it: refused values or 1 .. max. */
int tested(Input &in, int max) { return in.pick(6) == 0 ? in.bad_count() : in.range(1, max); }

// Runs one arithmetic function per call and recomputes its result from the formula. Where an
// output may land on an input, the expected value comes from a snapshot taken before the call.
// With n <= 0 the comparison loops do not run, so the checks left are on the return value.
void direct_iq(Input &in)
{
    // These test nothing: valid arrays of pointNum, or a count <= 0.
    const int n = in.pick(8) == 0 ? in.bad_count() : in.range(1, kMaxPoints);
    Array<double> i1(len(n)), q1(len(n)), i2(len(n)), q2(len(n)), a(len(n));
    Array<int32_t> li(len(n)), lq(len(n));
    in.fill(i1); in.fill(q1); in.fill(i2); in.fill(q2);
    for (size_t k = 0; k < li.size(); ++k) {
        // The extremes have squares that do not fit in 32 bits. The expected value in case 2
        // converts to double before squaring for that reason.
        li[k] = in.pick(4) == 0 ? INT32_MIN : static_cast<int32_t>(in.u32());
        lq[k] = in.pick(4) == 0 ? INT32_MAX : static_cast<int32_t>(in.u32());
    }
    switch (in.pick(5)) {
    case 0: {
        const double s = in.real();
        // With self set, both operands are the same arrays, so the function reads what it is
        // overwriting. The expected value becomes old - s * old: 6 with s 0.5 gives 3.
        const bool self = in.pick(4) == 0;
        const auto b1 = i1.snapshot(), b2 = self ? i1.snapshot() : i2.snapshot();
        KF_CHECK(Orvik_common_complex_sub_scale(i1.get(), q1.get(), self ? i1.get() : i2.get(),
                                                 self ? q1.get() : q2.get(), s, n) == 0);
        for (int k = 0; k < n; ++k)
            KF_CHECK(same_value(i1[static_cast<size_t>(k)], b1[static_cast<size_t>(k)] - s * b2[static_cast<size_t>(k)]));
        break;
    }
    case 1: {
        double *out = in.pick(3) == 0 ? i1.get() : a.get();
        const auto bi = i1.snapshot(), bq = q1.snapshot();
        KF_CHECK(Orvik_common_complex_abs_vector_float(i1.get(), q1.get(), out, n) == 0);
        for (int k = 0; k < n; ++k) {
            const size_t j = static_cast<size_t>(k);
            KF_CHECK(same_value(out[k], std::sqrt(bi[j] * bi[j] + bq[j] * bq[j])));
        }
        break;
    }
    case 2:
        KF_CHECK(Orvik_common_complex_abs_vector_long(li.get(), lq.get(), a.get(), n) == 0);
        for (int k = 0; k < n; ++k) {
            const size_t j = static_cast<size_t>(k);
            const double x = li[j], y = lq[j];
            KF_CHECK(same_value(a[j], std::sqrt(x * x + y * y)));
        }
        break;
    case 3: {
        const double x = in.real(), y = in.real();
        KF_CHECK(same_value(Orvik_common_complex_abs(x, y), std::sqrt(x * x + y * y)));
        const double p = Orvik_common_complex_angle(x, y);
        // NaN is accepted because real() can supply NaN operands; other angles must lie within
        // plus or minus pi.
        KF_CHECK(std::isnan(p) || (p >= -3.141592653589793 && p <= 3.141592653589793));
        break;
    }
    default: {
        const double v = Orvik_common_mea_avg(i1.get(), n);
        // A zero count must give NaN, while a negative one must give zero of either sign, since ==
        // treats -0.0 and 0.0 alike. For a positive count the mean is computed but not compared.
        if (n == 0) KF_CHECK(std::isnan(v));
        else if (n < 0) KF_CHECK(v == 0.0);
        break;
    }
    }
}

// Calls one wrapper with pointers that may be null and a count that may be refused, then predicts
// the status from the order in which the arguments are examined. Successful results are not
// compared with a formula here.
void complex_wrappers(Input &in)
{
    const int n = tested(in, kMaxPoints);
    Array<double> i1(len(n)), q1(len(n)), i2(len(n)), q2(len(n)), i3(len(n)), q3(len(n));
    in.fill(i1); in.fill(q1); in.fill(i2); in.fill(q2); in.fill(i3); in.fill(q3);
    const auto o1 = i3.snapshot(), o2 = q3.snapshot(), s1 = i1.snapshot(), s2 = q1.snapshot();
    // Nulls replace the pointers, not the Arrays, so the snapshots can still be compared after a
    // call that was given null.
    double *a = maybe_null(in, i1.get()), *b = maybe_null(in, q1.get());
    double *c = maybe_null(in, i2.get()), *d = maybe_null(in, q2.get());
    double *e = maybe_null(in, i3.get()), *f = maybe_null(in, q3.get());
    const int which = in.pick(7);
    if (which <= 3 && in.pick(4) == 0) { // the output over the first operand
        // If a or b is null, the output becomes null too. The status is still 1, because the first
        // operand is tested before later is considered.
        e = a;
        f = b;
    }
    const double k1 = in.real(), k2 = in.real();
    int st = 0;
    bool later = false; // a null array of a record built after the first
    switch (which) {
    // later matters only once a, b and n are good. With c null and n 0 the first record already
    // fails on its count, giving 2; with c null and n 5 the status is 1.
    case 0: st = Orvik_common_complex_add(a, b, c, d, e, f, n); later = !c || !d || !e || !f; break;
    case 1: st = Orvik_common_complex_div(a, b, c, d, e, f, n); later = !c || !d || !e || !f; break;
    case 2: st = Orvik_common_complex_mul_const(a, b, k1, k2, e, f, n); later = !e || !f; break;
    case 3: st = Orvik_common_complex_div_const(a, b, k1, k2, e, f, n); later = !e || !f; break;
    case 4: st = Orvik_common_complex_polar(a, b, n); break;
    case 5: st = Orvik_common_complex_orthogonal(a, b, n); break;
    default: {
        // This function has its own order of tests, so it is checked here and returns early. The
        // expected status depends on e, f and n alone: a null a or b does not change it.
        st = Orvik_common_complex_polar_d(a, b, e, f, n);
        if (!e || !f) KF_CHECK(st == 1);
        else if (n <= 0) KF_CHECK(st == 2 && i3.same_as(o1) && q3.same_as(o2));
        else KF_CHECK(st == 0);
        KF_CHECK(i1.same_as(s1) && q1.same_as(s2));
        return;
    }
    }
    // The first record that cannot be built gives the status: its null
    // array, else the count (the same count for every record).
    if (!a || !b) {
        KF_CHECK(st == 1);
    } else if (n <= 0) {
        KF_CHECK(st == 2);
    } else if (later) {
        KF_CHECK(st == 1);
    } else {
        KF_CHECK(st == 0);
        // Success ends here, because the in-place and overlaid calls may now have changed i1 and
        // q1, which the checks below require to be untouched.
        return;
    }
    // Nothing written on a refusal.
    if (which <= 3) KF_CHECK((e == a || i3.same_as(o1)) && (f == b || q3.same_as(o2)));
    // Covers the in-place functions, and also the overlaid output, for which the line above skips
    // i3 and q3.
    KF_CHECK(i1.same_as(s1) && q1.same_as(s2));
}

// A valid dimension. With a limit of 10, a matrix built from two of them has at most 100 elements.
int mdim(Input &in) { return in.range(1, 10); }

// Exercises creation with deletion, creation over a caller's buffer, and, in half of the draws,
// multiplication or addition.
void matrix_wrappers(Input &in)
{
    switch (in.pick(4)) {
    case 0: {
        // Starts as 3 x 3 so that a refusal which fails to reset the dimensions to 0 is noticed.
        ORVIK_DATA_MATRIX m{3, 3, MAJOR_ROW, nullptr};
        int r = tested(in, 10), c = tested(in, 10);
        // 65536 x 65536 is 2^32 elements, a product that wraps to 0 in 32 bits. The real size in
        // doubles is far above the allocation limit set in fuzz_support.h.
        if (in.pick(6) == 0) r = c = 65536;
        ORVIK_DATA_MATRIX *mp = maybe_null(in, &m);
        const int st = Orvik_common_matrix_create(mp, r, c);
        if (!mp) { KF_CHECK(st == 1); return; }
        if (r <= 0 || c <= 0) { KF_CHECK(st == 2 && m.rowNum == 0 && m.colNum == 0 && !m.data); return; }
        // Status 3 is accepted for any positive size, provided the matrix is left empty.
        if (st == 3) { KF_CHECK(m.rowNum == 0 && m.colNum == 0 && !m.data); return; }
        KF_CHECK(st == 0 && m.rowNum == r && m.colNum == c);
        // Writing to each position lets AddressSanitizer notice a block smaller than r * c.
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < c; ++j) KF_CHECK(Orvik_common_matrix_set_element(&m, i, j, in.real()) == 0);
        // The && fixes the order: the first delete succeeds, and the second finds an emptied
        // matrix and must return 2 instead of freeing again.
        KF_CHECK(Orvik_common_matrix_delete(&m) == 0 && Orvik_common_matrix_delete(&m) == 2);
        KF_CHECK(Orvik_common_matrix_delete(nullptr) == 1);
        break;
    }
    case 1: {
        const int r = tested(in, 10), c = tested(in, 10);
        // The product is formed only when both counts are positive, so it is at most 100 and
        // cannot overflow on a value such as INT_MIN.
        Array<double> buf(r > 0 && c > 0 ? static_cast<size_t>(r * c) : 1);
        ORVIK_DATA_MATRIX m{3, 3, MAJOR_ROW, nullptr};
        ORVIK_DATA_MATRIX *mp = maybe_null(in, &m);
        double *bp = maybe_null(in, buf.get());
        const int st = Orvik_common_matrix_create_ext(mp, r, c, bp);
        // A null pointer takes precedence over a bad dimension. No delete follows, since buf owns
        // the storage and frees it.
        KF_CHECK(st == (!mp || !bp ? 1 : (r <= 0 || c <= 0) ? 2 : 0));
        break;
    }
    default: {
        const bool mul = in.flag();
        const int r = mdim(in), k = mdim(in), c = mul ? mdim(in) : k;
        // One time in six a dimension of B is redrawn, which usually makes the operands mismatch.
        // A product needs br == k; a sum needs B to have the shape of A.
        const int br = in.pick(6) == 0 ? mdim(in) : (mul ? k : r);
        const int bc = in.pick(6) == 0 ? mdim(in) : c;
        // The output follows the real bc, not c: for a product, 2 x 3 by 3 x 4 needs 8 elements,
        // and a redrawn bc is still valid.
        Array<double> ab(static_cast<size_t>(r * k)), bb(static_cast<size_t>(br * bc)), ob(static_cast<size_t>(r * (mul ? bc : k)));
        in.fill(ab); in.fill(bb);
        ORVIK_DATA_MATRIX A{r, k, MAJOR_COL, ab.get()}, B{br, bc, MAJOR_COL, bb.get()}, O{0, 0, MAJOR_COL, ob.get()};
        ORVIK_DATA_MATRIX *ap = maybe_null(in, &A), *bp = maybe_null(in, &B), *op = maybe_null(in, &O);
        const int st = mul ? Orvik_common_matrix_mul(ap, bp, op) : Orvik_common_matrix_add(ap, bp, op);
        if (!ap || !bp || !op) KF_CHECK(st == 1);
        else if (mul ? k != br : (r != br || c != bc)) KF_CHECK(st == 2);
        else KF_CHECK(st == 0);
        break;
    }
    }
}

// Solves systems with at least as many rows as unknowns, m >= n, and square ones at least a third
// of the time. The arrays are valid and exactly sized; the status must be 0 whatever the data, and
// x is not compared.
void linear_fit(Input &in)
{
    const int n = in.range(1, 8);
    const int m = in.pick(3) == 0 ? n : in.range(n, 40);
    Array<double> a(static_cast<size_t>(m * n)), b(static_cast<size_t>(m)), x(static_cast<size_t>(n));
    in.fill_mixed(a);
    in.fill_mixed(b);
    ORVIK_DATA_MATRIX A{m, n, MAJOR_COL, a.get()};
    // The order changes how the elements are read, not how many there are, so the same m * n
    // buffer serves both.
    if (in.flag()) A.majorDim = MAJOR_ROW;
    KF_CHECK(Orvik_common_linear_fit(&A, b.get(), x.get()) == 0);
}

void fit_cos(Input &in)
{
    const int n = in.pick(6) == 0 ? in.bad_count() : in.range(1, 60);
    Array<double> ph(len(n)), v(len(n));
    if (in.flag()) { in.fill(ph); in.fill(v); } else { in.fill_mixed(ph); in.fill_mixed(v); }
    // Marker values that show whether an output was written; each output pointer may be null
    // independently of the others.
    double o[3] = {-1.5, -2.5, -3.5};
    double *pp = maybe_null(in, ph.get()), *vp = maybe_null(in, v.get());
    double *r0 = in.pick(4) == 0 ? nullptr : &o[0];
    double *r1 = in.pick(4) == 0 ? nullptr : &o[1];
    double *r2 = in.pick(4) == 0 ? nullptr : &o[2];
    const int st = Orvik_common_fitCos(pp, vp, n, r0, r1, r2);
    if (!pp || !vp || n <= 0) {
        KF_CHECK(st == -1 && same_bits(o[0], -1.5) && same_bits(o[1], -2.5) && same_bits(o[2], -3.5));
        return;
    }
    KF_CHECK(st == 0);
    // NaN is allowed because the data may hold special values. Otherwise the first output must lie
    // in -180 to 180.
    if (r0 && !std::isnan(o[0])) KF_CHECK(o[0] >= -180.0 && o[0] <= 180.0);
}

// Serves both circle fits; opt selects the one that takes a starting triple and an iteration
// limit. Inputs must stay unchanged, and a refused count must leave res at its markers.
void fit_circle(Input &in, bool opt)
{
    // The arrays are not tested: always valid for point_num.
    const int n = in.pick(6) == 0 ? in.bad_count() : in.range(1, kMaxPoints);
    Array<double> x(len(n)), y(len(n));
    if (in.pick(4) == 0) {
        in.fill(x);
        in.fill(y);
    } else { // points near a circle, some far off
        // Adding 1 keeps the radius from being zero.
        const double cx = in.moderate(), cy = in.moderate(), r = std::fabs(in.moderate()) + 1.0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double t = in.moderate();
            // k stretches the distance from the centre for about one point in ten: centre 10, r 5,
            // t 0 gives x 15 with k 1, but 25 with k 3.
            const double k = in.pick(10) == 0 ? in.moderate() : 1.0;
            x[i] = cx + k * r * std::cos(t);
            y[i] = cy + k * r * std::sin(t);
        }
    }
    const auto xs = x.snapshot(), ys = y.snapshot();
    double res[3] = {-1.5, -2.5, -3.5};
    int st;
    int maxIt = 0;
    if (!opt) {
        st = Orvik_common_fit_circle(x.get(), y.get(), n, res);
    } else {
        const double tx = in.real(), ty = in.real(), ta = in.real();
        maxIt = in.pick(3) == 0 ? in.any_int() : in.range(0, 12);
        st = Orvik_common_fit_circle_opt(x.get(), y.get(), n, res, tx, ty, ta, maxIt);
    }
    KF_CHECK(x.same_as(xs) && y.same_as(ys));
    if (n < 1) {
        KF_CHECK(st == 1 && same_bits(res[0], -1.5) && same_bits(res[1], -2.5) && same_bits(res[2], -3.5));
        return;
    }
    KF_CHECK(st == 0);
    // With no iterations allowed the call still reports success, but res must keep its markers.
    if (opt && maxIt <= 0) KF_CHECK(same_bits(res[0], -1.5) && same_bits(res[1], -2.5) && same_bits(res[2], -3.5));
}

void index_fits(Input &in)
{
    const int n = in.pick(6) == 0 ? in.bad_count() : in.range(1, kMaxPoints);
    Array<double> d(len(n)), der(len(n));
    in.fill_mixed(d);
    // Marker value, used below to find which derivative elements were written.
    for (size_t i = 0; i < der.size(); ++i) der[i] = -12345.678;
    switch (in.pick(4)) {
    case 0: {
        const int o = in.pick(5) == 0 ? in.any_int() : in.range(1, 6);
        // coef holds o + 1 coefficients whenever the fit may write them.
        const bool fits = o >= 1 && o <= kMaxPoints;
        // One element is enough when o is above 200: n never exceeds 200 for a valid count, so o
        // >= n and nothing may be written.
        Array<double> coef(fits ? static_cast<size_t>(o) + 1 : 1);
        in.fill(coef);
        const auto cb = coef.snapshot();
        const double *dp = maybe_null(in, d.get());
        double *cp = maybe_null(in, coef.get());
        const int st = Orvik_common_poly_fit(dp, n, o, cp);
        if (n <= 0) KF_CHECK(st == 1 && coef.same_as(cb));
        else KF_CHECK(st == 0);
        // The status stays 0 in these cases when n is positive, so the untouched coefficients are
        // the sign that no fit was made. With n 5, order 4 may write five coefficients and order 5
        // none.
        if (!dp || !cp || o < 1 || o >= n) KF_CHECK(coef.same_as(cb));
        break;
    }
    case 1: {
        const double *dp = maybe_null(in, d.get());
        const double v = Orvik_common_linear_interp(dp, n, in.real());
        // Fixed results stand for the cases without a line: 1.0 for null or a refused count, 2.0
        // for a single point.
        if (n <= 0 || !dp) KF_CHECK(same_bits(v, 1.0));
        else if (n == 1) KF_CHECK(same_bits(v, 2.0));
        break;
    }
    default: {
        const double dt = in.real();
        double *dp = maybe_null(in, d.get()), *op = maybe_null(in, der.get());
        const int st = Orvik_common_mea_derivative(dp, op, dt, n);
        int want = 0;
        // A count of 1 .. 31 reaches the filter, which refuses it, only
        // after dt has been tested.
        if (!dp || !op) want = 1;
        else if (n <= 0) want = 2;
        else if (!(dt > 0)) want = 3; // NaN included
        else if (n < 32) want = 2;
        KF_CHECK(st == want);
        for (int i = 0; i < n; ++i) {
            // The filter leaves 15 elements unwritten at the start and 16 at the end: n 32 writes
            // index 15 alone, n 100 writes 15 to 83.
            const bool written = st == 0 && i >= 15 && i <= n - 17;
            if (!written) KF_CHECK(same_bits(der[static_cast<size_t>(i)], -12345.678));
        }
        break;
    }
    }
}

} // namespace

// One input drives up to six steps, and the bytes consumed by one step decide where the next
// begins. The arrays live inside a step, so nothing carries over except the position in the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    return kfuzz::run_steps(in, 6, [&] {
        switch (in.pick(9)) {
        case 0: direct_iq(in); break;
        case 1: complex_wrappers(in); break;
        case 2: matrix_wrappers(in); break;
        case 3: linear_fit(in); break;
        case 4: fit_cos(in); break;
        case 5: fit_circle(in, false); break;
        case 6: fit_circle(in, true); break;
        case 7: index_fits(in); break;
        // Run for its memory and arithmetic behaviour; no result is checked.
        default: Orvik_common_gen_circle(in.real(), in.real(), in.real()); break;
        }
    });
}
