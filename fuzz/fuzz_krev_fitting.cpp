// SPDX-License-Identifier: BSD-3-Clause
/*
 * fuzz_krev_fitting.cpp - the KREV_ fits: the Hyper and geometric circle fits,
 * the QR polynomial fit and the IQ modulator quality figures.
 */
#include "fuzz_support.h"

#include "KREV_fitting.h"

using kfuzz::Array;
using kfuzz::Input;
using kfuzz::maybe_null;
using kfuzz::same_bits;

namespace {

constexpr int kMaxPoints = 200;

// Keeps at least one element for a refused count, so the call receives valid pointers with it.
size_t len(int n) { return n > 0 ? static_cast<size_t>(n) : 1; }

bool untouched(const Array<double> &a, const std::vector<double> &before) { return a.same_as(before); }

bool finite_all(const Array<double> &a, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(a[i])) return false;
    }
    return true;
}

/** A cloud: points near a circle (an arc of any span), on a line, or any values. */
void cloud(Input &in, Array<double> &x, Array<double> &y)
{
    const size_t n = x.size();
    switch (in.pick(4)) {
    case 0: {
        const double cx = in.moderate(), cy = in.moderate();
        // Taking the magnitude and adding a small amount keeps the radius above zero.
        const double r = std::fabs(in.moderate()) + 1e-3;
        const double start = in.moderate(), span = in.moderate() * 1e-3;
        // The noise scales with the radius, from one half of it down to 2^-60 of it, so clouds
        // range from rough to practically exact circles.
        const double noise = std::ldexp(1.0, -in.range(1, 60)) * r;
        for (size_t i = 0; i < n; ++i) {
            const double t = start + span * static_cast<double>(i);
            x[i] = cx + r * std::cos(t) + noise * in.moderate() * 1e-4;
            y[i] = cy + r * std::sin(t) + noise * in.moderate() * 1e-4;
        }
        break;
    }
    case 1: {
        const double a = in.moderate(), b = in.moderate(), c = in.moderate(), d = in.moderate();
        for (size_t i = 0; i < n; ++i) {
            // About a third of the points share t = 0, and the others repeat whole numbers, so the
            // line contains many coincident points.
            const double t = in.pick(3) == 0 ? 0.0 : static_cast<double>(in.range(-50, 50));
            x[i] = a + b * t;
            y[i] = c + d * t;
        }
        break;
    }
    case 2:
        in.fill_mixed(x);
        in.fill_mixed(y);
        break;
    default:
        in.fill(x);
        in.fill(y);
        break;
    }
}

void hyper(Input &in)
{
    // One draw in six gives too few points: a refused count, or 1 or 2, which are valid counts but
    // cannot define a circle.
    const int n = in.pick(6) == 0 ? (in.flag() ? in.bad_count() : in.range(1, 2)) : in.range(3, kMaxPoints);
    Array<double> x(len(n)), y(len(n)), res(3);
    cloud(in, x, y);
    for (size_t i = 0; i < 3; ++i) res[i] = -7.0;
    const auto before = res.snapshot();
    const double *px = maybe_null(in, x.get());
    const double *py = maybe_null(in, y.get());
    double *pr = maybe_null(in, res.get());
    const int st = KREV_fit_circle_hyper(px, py, n, pr);
    if (px == nullptr || py == nullptr || pr == nullptr) {
        KF_CHECK(st == 1);
    } else if (n < 3) {
        KF_CHECK(st == 2);
    } else {
        // Clouds on a line or with extreme values may have no usable circle, so both success and
        // failure are accepted; the checks below then tie the output to the status.
        KF_CHECK(st == 0 || st == 3);
    }
    if (st == 0) {
        KF_CHECK(finite_all(res, 3) && res[2] > 0.0);
    } else {
        // Any nonzero status must leave all three results at their presets.
        KF_CHECK(untouched(res, before));
    }
}

void geometric(Input &in)
{
    const int n = in.pick(6) == 0 ? (in.flag() ? in.bad_count() : in.range(1, 2)) : in.range(3, kMaxPoints);
    Array<double> x(len(n)), y(len(n)), res(3), cov(9);
    Array<int> it(1);
    cloud(in, x, y);
    for (size_t i = 0; i < 3; ++i) res[i] = -7.0;
    for (size_t i = 0; i < 9; ++i) cov[i] = -7.0;
    it[0] = -7;
    // Any limit the contract allows; INT_MAX only on small clouds, whose
    // iterations are cheap (a fit whose minimum lies at an infinite radius
    // iterates until the limit).
    int maxIteration;
    switch (in.pick(6)) {
    case 0: maxIteration = in.bad_count(); break;
    case 1: maxIteration = n <= 12 ? INT_MAX : 64; break;
    default: maxIteration = in.range(1, 64); break;
    }
    double tolerance;
    switch (in.pick(4)) {
    case 0: tolerance = in.real(); break;
    case 1: tolerance = 0.0; break;
    // Tolerances from 1 down to 2^-60; the other cases add exact zero, which is allowed, and
    // arbitrary values that may be negative or not finite.
    default: tolerance = std::ldexp(1.0, -in.range(0, 60)); break;
    }
    const auto bres = res.snapshot(), bcov = cov.snapshot();
    const double *px = maybe_null(in, x.get());
    const double *py = maybe_null(in, y.get());
    double *pr = maybe_null(in, res.get());
    // The covariance and the iteration count are optional outputs, so a null here is not an error
    // and does not enter the expected status.
    double *pc = in.flag() ? cov.get() : nullptr;
    int *pi = in.flag() ? it.get() : nullptr;
    const int st = KREV_fit_circle_geometric(px, py, n, pr, maxIteration, tolerance, pc, pi);
    if (px == nullptr || py == nullptr || pr == nullptr) {
        KF_CHECK(st == 1);
    } else if (n < 3 || maxIteration < 1 || !std::isfinite(tolerance) || tolerance < 0.0) {
        KF_CHECK(st == 2);
    } else {
        KF_CHECK(st == 0 || st == 3 || st == 4);
    }
    // Status 4 also delivers a complete circle, but with the iteration limit used up; the count
    // must then equal maxIteration.
    if (st == 0 || st == 4) {
        KF_CHECK(finite_all(res, 3) && res[2] > 0.0);
        if (pc != nullptr) {
            // Three points determine the three circle parameters exactly and leave no residual to
            // estimate a variance from, so the covariance must be NaN. With more points every
            // entry must be finite.
            for (size_t i = 0; i < 9; ++i) KF_CHECK(n == 3 ? std::isnan(cov[i]) : std::isfinite(cov[i]));
            // The nine entries form a 3 by 3 matrix, and mirrored entries must agree bit for bit:
            // index 1 with 3, 2 with 6, 5 with 7.
            KF_CHECK(same_bits(cov[1], cov[3]) && same_bits(cov[2], cov[6]) && same_bits(cov[5], cov[7]));
        } else {
            KF_CHECK(cov.same_as(bcov));
        }
        if (pi != nullptr) {
            KF_CHECK(it[0] >= 1 && it[0] <= maxIteration);
            if (st == 4) KF_CHECK(it[0] == maxIteration);
        } else {
            KF_CHECK(it[0] == -7);
        }
    } else {
        // A failed fit must leave every output alone, the optional ones included.
        KF_CHECK(res.same_as(bres) && cov.same_as(bcov) && it[0] == -7);
    }
}

void poly(Input &in)
{
    const int n = in.count(kMaxPoints);
    const int order = in.pick(5) == 0 ? in.any_int() : in.range(1, 12);
    Array<double> x(len(n)), y(len(n));
    switch (in.pick(3)) {
    case 0:
        // Whole numbers in a narrow range produce many repeated x values, so there can be fewer
        // distinct points than coefficients.
        for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(in.range(-30, 30));
        in.fill_mixed(y);
        break;
    case 1:
        in.fill_mixed(x);
        in.fill_mixed(y);
        break;
    default:
        in.fill(x);
        in.fill(y);
        break;
    }
    // A polynomial of order 2 has three coefficients, hence the plus one. Orders outside 1 to 12
    // get a single slot, which suffices because those calls are refused.
    const size_t coefs = order >= 1 && order <= 12 ? static_cast<size_t>(order) + 1 : 1;
    Array<double> P(coefs);
    for (size_t i = 0; i < coefs; ++i) P[i] = -7.0;
    const auto before = P.snapshot();
    const double *px = maybe_null(in, x.get());
    const double *py = maybe_null(in, y.get());
    double *pp = maybe_null(in, P.get());
    // An order beyond the array's coefficients is only passed when refused.
    if (order > 12 && order < n) return;
    const int st = KREV_poly_fit_stable(px, py, n, order, pp);
    if (px == nullptr || py == nullptr || pp == nullptr) {
        KF_CHECK(st == 1);
    } else if (n < 1 || order < 1 || order >= n) {
        KF_CHECK(st == 2);
    } else {
        // Repeated or extreme x values can leave the polynomial undetermined, so status 3 is
        // allowed for valid arguments.
        KF_CHECK(st == 0 || st == 3);
    }
    if (st == 0) {
        KF_CHECK(finite_all(P, coefs));
    } else {
        KF_CHECK(P.same_as(before));
    }
}

// Feeds sent pairs (a, b) and measured pairs (c, d) to the quality figures, either linked by a
// linear model or unrelated.
void quality(Input &in)
{
    const int n = in.pick(6) == 0 ? (in.flag() ? in.bad_count() : in.range(1, 2)) : in.range(3, kMaxPoints);
    Array<double> a(len(n)), b(len(n)), c(len(n)), d(len(n)), out(3);
    cloud(in, a, b);
    if (in.flag()) {
        // Through a modulator: measured = M sent + (k, l), with noise.
        const double m0 = in.moderate(), m1 = in.moderate(), m2 = in.moderate(), m3 = in.moderate();
        const double k = in.moderate(), l = in.moderate();
        for (size_t i = 0; i < a.size(); ++i) {
            // With m0 = 2, m1 = 0 and k = 1, a sent value of 3 is measured as about 7; the small
            // noise term keeps the relation from being exact.
            c[i] = m0 * a[i] + m1 * b[i] + k + 1e-6 * in.moderate();
            d[i] = m2 * a[i] + m3 * b[i] + l + 1e-6 * in.moderate();
        }
    } else {
        in.fill_mixed(c);
        in.fill_mixed(d);
    }
    for (size_t i = 0; i < 3; ++i) out[i] = -7.0;
    const auto before = out.snapshot();
    const double *p[4] = {maybe_null(in, a.get()), maybe_null(in, b.get()), maybe_null(in, c.get()),
                          maybe_null(in, d.get())};
    // Each figure is requested independently, so all eight combinations of wanted and null outputs
    // can occur.
    double *o[3] = {in.flag() ? &out[0] : nullptr, in.flag() ? &out[1] : nullptr,
                    in.flag() ? &out[2] : nullptr};
    const int st = KREV_calibIQMod_quality(p[0], p[1], p[2], p[3], n, o[0], o[1], o[2]);
    // A missing input or fewer than three points must fail with -1. Null outputs are left out of
    // this test because they are permitted.
    if (p[0] == nullptr || p[1] == nullptr || p[2] == nullptr || p[3] == nullptr || n < 3) {
        KF_CHECK(st == -1);
    } else {
        // Valid arguments may still fail when the data cannot support the figures.
        KF_CHECK(st == 0 || st == -1);
    }
    if (st == 0) {
        for (size_t i = 0; i < 3; ++i) {
            if (o[i] == nullptr) {
                KF_CHECK(same_bits(out[i], -7.0));
            } else {
                KF_CHECK(!std::isnan(out[i]));
            }
        }
        // The permitted limits differ: the first figure is finite and not negative, the second may
        // reach plus infinity but not minus infinity, and the third the reverse.
        if (o[0] != nullptr) KF_CHECK(std::isfinite(out[0]) && out[0] >= 0.0);
        if (o[1] != nullptr) KF_CHECK(out[1] != -std::numeric_limits<double>::infinity());
        if (o[2] != nullptr) KF_CHECK(out[2] != std::numeric_limits<double>::infinity());
    } else {
        KF_CHECK(out.same_as(before));
    }
}

} // namespace

// Each input runs exactly one of the four checks, unlike a stepped harness, so the remaining bytes
// all go to a single fit and no state passes between checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    switch (in.pick(4)) {
    case 0: hyper(in); break;
    case 1: geometric(in); break;
    case 2: poly(in); break;
    default: quality(in); break;
    }
    return 0;
}
