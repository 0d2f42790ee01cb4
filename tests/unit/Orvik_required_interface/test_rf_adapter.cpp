// SPDX-License-Identifier: BSD-3-Clause
/*
 * RF adapter layer: buffer adapters, direct I/Q arithmetic, complex wrappers,
 * matrix and solver wrappers, buffer shift.
 */
#include "Orvik_required_interface.h"
#include "detail/cr_math.h"

#include "alloc_fail.h"
#include "test_util.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The library's correctly rounded functions, which every phase and polar
// conversion uses.
using krevlin::detail::cr_atan;
using krevlin::detail::cr_cos;
using krevlin::detail::cr_sin;

using krevtest::kGuard;
using Vec = std::vector<double>;

// The digits matter because angles are compared with this value bit for bit. The literal reads as
// a double two steps above kPi / 2, so writing kPi / 2 here would make the checks on the imaginary
// axis fail.
constexpr double kHalfPi = 1.570796326794897;
constexpr double kPi = 3.141592653589793;

// |got - want| within a few roundings of the terms that formed it.
::testing::AssertionResult near_complex(const char *, const char *, const char *,
                                        std::complex<double> got, std::complex<double> want,
                                        double scale)
{
    // The tolerance is absolute and the same for both parts, because a part that nearly cancels
    // still carries the rounding error of the large terms behind it. A scale of 8 allows 3.2e-15,
    // just under two double epsilons times the scale.
    const double tol = 4e-16 * scale;
    // A NaN in either number makes a comparison false, so it ends in the failure below and cannot
    // pass unnoticed.
    if (std::fabs(got.real() - want.real()) <= tol && std::fabs(got.imag() - want.imag()) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << got.real() << ", " << got.imag()
                                         << ") want (" << want.real() << ", " << want.imag()
                                         << ") tolerance " << tol;
}
// The format macro passes the source text of its three arguments before their values, which is
// what the three unnamed string parameters of near_complex receive.
#define EXPECT_COMPLEX(got, want, scale) EXPECT_PRED_FORMAT3(near_complex, got, want, scale)

/* ------------------------------------------------------------------ buffers */

TEST(OrvikBufferAdapters, CreateDeleteStatuses)
{
    krevtest::AllocScope scope;
    double sentinel = 1.0;
    // The pointer starts at a local variable, so a create that released the old target would be
    // freeing memory that never came from the heap.
    double *buf = &sentinel;
    EXPECT_EQ(Orvik_common_buffer_create(&buf, 0), 1);
    EXPECT_EQ(Orvik_common_buffer_create(&buf, -5), 1);
    EXPECT_EQ(buf, &sentinel) << "a refused create leaves *buf";
    // The count is refused before memory is asked for.
    EXPECT_EQ(krevtest::alloc_calls(), 0);

    // On success the pointer to the local is simply replaced. A caller holding a live buffer must
    // delete it first or lose it.
    ASSERT_EQ(Orvik_common_buffer_create(&buf, 4), 0);
    for (int i = 0; i < 4; ++i) {
        // Comparing bits also rejects -0.0, which EXPECT_EQ would accept as equal to 0.0.
        EXPECT_SAME_BITS(buf[i], 0.0);
    }
    EXPECT_EQ(Orvik_common_buffer_delete(&buf), 0);
    // Clearing the caller's pointer is what lets the second delete see that there is nothing left,
    // and answer 1 instead of freeing twice.
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(Orvik_common_buffer_delete(&buf), 1) << "second delete releases nothing";
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(OrvikBufferAdapters, CreateThatCannotAllocate)
{
    krevtest::AllocScope scope;
    double sentinel = 1.0;
    double *buf = &sentinel;
    // The failure has to be armed after the scope is opened and just before the create, so that it
    // strikes the buffer's own allocation.
    krevtest::alloc_fail_at(1);
    EXPECT_EQ(Orvik_common_buffer_create(&buf, 3), 2);
    // Status 2 differs from a refused count in its effect as well: *buf becomes null instead of
    // keeping its old value, so a delete afterwards has nothing to release.
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(Orvik_common_buffer_delete(&buf), 1);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(OrvikBufferAdapters, CopyAndRamp)
{
    double src[3] = {1.0, -2.0, 3.5};
    // One element more than the count of 3: a write past the end would destroy the guard value.
    // The tests below use the same pattern with arrays of n + 1 elements.
    double dst[4] = {kGuard, kGuard, kGuard, kGuard};
    EXPECT_EQ(Orvik_common_buffer_copy(nullptr, src, 3), 1);
    EXPECT_EQ(Orvik_common_buffer_copy(dst, nullptr, -1), 1) << "null before the count";
    EXPECT_EQ(Orvik_common_buffer_copy(dst, src, 0), 2);
    EXPECT_EQ(dst[0], kGuard);
    EXPECT_EQ(Orvik_common_buffer_copy(dst, src, 3), 0);
    EXPECT_EQ(Vec(dst, dst + 4), (Vec{1.0, -2.0, 3.5, kGuard}));

    EXPECT_EQ(Orvik_common_buffer_init_linear(nullptr, 0.0, 1.0, 3), 1);
    EXPECT_EQ(Orvik_common_buffer_init_linear(dst, 0.0, 1.0, -1), 2);
    EXPECT_EQ(Orvik_common_buffer_init_linear(dst, 1.0, 0.5, 3), 0);
    // Element k is start + step * k, so start 1.0 and step 0.5 give 1.0, 1.5 and 2.0, and the
    // guard after them stays.
    EXPECT_EQ(Vec(dst, dst + 4), (Vec{1.0, 1.5, 2.0, kGuard}));

    Vec ramp(1000);
    ASSERT_EQ(Orvik_common_buffer_init_linear(ramp.data(), 3.0, 0.1, 1000), 0);
    // 0.1 has no exact binary form, so a running sum would gather the roundings of 999 additions.
    // Start + step * index has one rounded product and one rounded sum, which is what the bit
    // comparison demands.
    EXPECT_SAME_BITS(ramp[999], 3.0 + 0.1 * 999.0) << "each element from its own index";
}

/* ------------------------------------------------------ direct I/Q arithmetic */

TEST(OrvikDirectIQ, SubScaleInPlaceOverItsRangeOnly)
{
    // An odd count leaves a remainder for a loop that works on several points at once: 37 is 9 * 4
    // + 1.
    const int n = 37;
    Vec i1 = krevtest::random_doubles(n + 1, -5, 5, 1);
    Vec q1 = krevtest::random_doubles(n + 1, -5, 5, 2);
    const Vec i2 = krevtest::random_doubles(n + 1, -5, 5, 3);
    const Vec q2 = krevtest::random_doubles(n + 1, -5, 5, 4);
    const Vec i1Before = i1;
    const Vec q1Before = q1;
    // The guards go in after the snapshots were taken, at index 37, one past the last point the
    // call may touch.
    i1[n] = kGuard;
    q1[n] = kGuard;
    // The wrapper takes pointers to non-const, so it gets copies; i2 and q2 stay as the reference
    // that shows whether the second operand was written.
    Vec i2c = i2;
    Vec q2c = q2;
    EXPECT_EQ(Orvik_common_complex_sub_scale(i1.data(), q1.data(), i2c.data(), q2c.data(), -1.75, n), 0);
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        // With scale -1.75 the subtraction adds: 2 and 4 would give 2 + 7 = 9. The bits must
        // match, so the library has to round the product and the difference as this expression
        // does; fusing them on one side only could change the last bit.
        EXPECT_SAME_BITS(i1[u], i1Before[u] - -1.75 * i2[u]);
        EXPECT_SAME_BITS(q1[u], q1Before[u] - -1.75 * q2[u]);
    }
    EXPECT_EQ(i1[n], kGuard);
    EXPECT_EQ(q1[n], kGuard);
    EXPECT_EQ(i2c, i2) << "second operand only read";

    // Nothing to do for a count of 0 or less, whatever the arrays.
    const Vec snapshot = i1;
    EXPECT_EQ(Orvik_common_complex_sub_scale(i1.data(), q1.data(), i2c.data(), q2c.data(), 3.0, 0), 0);
    EXPECT_EQ(Orvik_common_complex_sub_scale(nullptr, nullptr, nullptr, nullptr, 3.0, -4), 0);
    EXPECT_EQ(i1, snapshot);

    // The same arrays as both operands with scale 1 clear them.
    EXPECT_EQ(Orvik_common_complex_sub_scale(i1.data(), q1.data(), i1.data(), q1.data(), 1.0, n), 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(i1[static_cast<std::size_t>(i)], 0.0);
        EXPECT_EQ(q1[static_cast<std::size_t>(i)], 0.0);
    }
    // One step too far would have turned the guard into 0 as well.
    EXPECT_EQ(i1[n], kGuard);
}

TEST(OrvikDirectIQ, MagnitudesOfDoubleArrays)
{
    const int n = 33;
    const Vec vi = krevtest::random_doubles(n, -1e3, 1e3, 5);
    const Vec vq = krevtest::random_doubles(n, -1e3, 1e3, 6);
    Vec a(n + 1, kGuard);
    Vec ci = vi;
    Vec cq = vq;
    EXPECT_EQ(Orvik_common_complex_abs_vector_float(ci.data(), cq.data(), a.data(), n), 0);
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        // The plain formula is the contract here. std::hypot scales its arguments and can round
        // differently, so switching to it could break the bit comparison.
        EXPECT_SAME_BITS(a[u], std::sqrt(vi[u] * vi[u] + vq[u] * vq[u]));
    }
    EXPECT_EQ(a[n], kGuard);
    // In place over the I array.
    EXPECT_EQ(Orvik_common_complex_abs_vector_float(ci.data(), cq.data(), ci.data(), n), 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_SAME_BITS(ci[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(Orvik_common_complex_abs_vector_float(nullptr, nullptr, nullptr, 0), 0);
}

TEST(OrvikDirectIQ, MagnitudesOfIntegerArraysDoNotOverflow)
{
    // The squares must be formed in double. 2000000000 squared is 4e18, far beyond 32 bits, and
    // the two squares of INT32_MIN add up to 2^63, one more than a signed 64-bit integer can hold.
    int32_t vi[4] = {2000000000, INT32_MIN, -3, 0};
    int32_t vq[4] = {2000000000, INT32_MIN, 4, 0};
    double a[5] = {kGuard, kGuard, kGuard, kGuard, kGuard};
    EXPECT_EQ(Orvik_common_complex_abs_vector_long(vi, vq, a, 4), 0);
    EXPECT_SAME_BITS(a[0], std::sqrt(8e18));
    // This expected value is reached by another route and may round differently. Near 2.8e9
    // neighbouring doubles differ by about 1.7e-16 of the value, so the limit admits one step but
    // not two.
    EXPECT_REL(a[0], 2.0 * std::sqrt(2.0) * 1e9, 2e-16);
    // Powers of two are exact in double, so the sum is exactly 2^63 and the square root is the
    // only rounding.
    EXPECT_SAME_BITS(a[1], std::sqrt(2.0 * 2147483648.0 * 2147483648.0));
    EXPECT_EQ(a[2], 5.0);
    EXPECT_EQ(a[3], 0.0);
    EXPECT_EQ(a[4], kGuard);
    EXPECT_EQ(Orvik_common_complex_abs_vector_long(vi, vq, a, -1), 0);
    EXPECT_EQ(a[4], kGuard);
}

TEST(OrvikDirectIQ, MagnitudeAndAngleOfAPair)
{
    EXPECT_EQ(Orvik_common_complex_abs(3.0, -4.0), 5.0);
    EXPECT_EQ(Orvik_common_complex_abs(0.0, 0.0), 0.0);
    // The phase is atan(q / i), moved by pi when i is negative: (-1, 1) gives -pi/4 + pi = 3pi/4
    // and (-1, -1) gives pi/4 - pi = -3pi/4. Two results are conventions to keep: the origin has
    // phase 0, and the negative real axis gives -pi for either sign of a zero q, where std::atan2
    // gives +pi for +0.
    struct Case {
        double i, q, phase;
    } cases[] = {
        {0.0, 0.0, 0.0},          {0.0, 2.0, kHalfPi},      {-0.0, -2.0, -kHalfPi},
        {1.0, 0.0, 0.0},          {-1.0, 0.0, -kPi},        {-1.0, -0.0, -kPi},
        {1.0, 1.0, cr_atan(1.0)}, {-1.0, 1.0, cr_atan(-1.0) + kPi},
        {-1.0, -1.0, cr_atan(1.0) - kPi},
    };
    for (const Case &c : cases) {
        EXPECT_SAME_BITS(Orvik_common_complex_angle(c.i, c.q), c.phase) << c.i << ", " << c.q;
    }
    EXPECT_TRUE(std::isnan(Orvik_common_complex_angle(NAN, 1.0)));
}

/* --------------------------------------------------------- complex wrappers */

struct IQ {
    // Element k of i and element k of q together are point k, so the two vectors must have the
    // same length.
    Vec i, q;
};

// The offset of 100 keeps the two parts on different seeds. The seeds 10, 20, 30 and 40 used below
// lead to 110 to 140 for q, so no seed occurs twice among these arrays.
IQ random_iq(int n, std::uint32_t seed)
{
    return {krevtest::random_doubles(static_cast<std::size_t>(n), -3, 3, seed),
            krevtest::random_doubles(static_cast<std::size_t>(n), -3, 3, seed + 100)};
}

TEST(OrvikComplexWrappers, AddAndDivAgainstStdComplex)
{
    const int n = 17;
    IQ x = random_iq(n, 10);
    IQ y = random_iq(n, 20);
    y.i[3] = 0.0;
    y.q[3] = 0.0; // a zero divisor at one point only
    Vec si(n + 1, kGuard);
    Vec sq(n + 1, kGuard);
    EXPECT_EQ(Orvik_common_complex_add(x.i.data(), x.q.data(), y.i.data(), y.q.data(), si.data(),
                                       sq.data(), n), 0);
    for (int k = 0; k < n; ++k) {
        const auto u = static_cast<std::size_t>(k);
        const std::complex<double> want =
            std::complex<double>(x.i[u], x.q[u]) + std::complex<double>(y.i[u], y.q[u]);
        // Complex addition is one rounded sum per part, so the results can be required to agree to
        // the bit. Division takes several roundings and is compared with a tolerance further down.
        EXPECT_SAME_BITS(si[u], want.real());
        EXPECT_SAME_BITS(sq[u], want.imag());
    }
    EXPECT_EQ(si[n], kGuard);
    EXPECT_EQ(sq[n], kGuard);

    Vec di(n + 1, kGuard);
    Vec dq(n + 1, kGuard);
    EXPECT_EQ(Orvik_common_complex_div(x.i.data(), x.q.data(), y.i.data(), y.q.data(), di.data(),
                                       dq.data(), n), 0);
    for (int k = 0; k < n; ++k) {
        const auto u = static_cast<std::size_t>(k);
        // std::complex would give infinities or NaN for a zero divisor, so it cannot supply the
        // expected value. The wrapper gives 0 + j0 at that point, still returns 0 and carries on
        // with the points after it.
        if (k == 3) {
            EXPECT_EQ(di[u], 0.0);
            EXPECT_EQ(dq[u], 0.0);
            continue;
        }
        const std::complex<double> want =
            std::complex<double>(x.i[u], x.q[u]) / std::complex<double>(y.i[u], y.q[u]);
        // The limit comes to 1.6e-15 times the magnitude of the quotient, for instance 3.2e-15 on
        // each part of a quotient of magnitude 2.
        EXPECT_COMPLEX(std::complex<double>(di[u], dq[u]), want, 4.0 * std::abs(want));
    }
    EXPECT_EQ(di[n], kGuard);
    EXPECT_EQ(dq[n], kGuard);

    // The result may be written over the first operand.
    IQ z = x;
    EXPECT_EQ(Orvik_common_complex_add(z.i.data(), z.q.data(), y.i.data(), y.q.data(), z.i.data(),
                                       z.q.data(), n), 0);
    // si carries its guard as an 18th element, which has to be cut off before the comparison with
    // the 17 points of z.i.
    EXPECT_EQ(z.i, Vec(si.begin(), si.end() - 1));
}

TEST(OrvikComplexWrappers, ConstantOperandIsBroadcast)
{
    const int n = 9;
    const IQ x = random_iq(n, 30);
    // The wrappers need pointers to non-const, so c is passed and x stays the reference. The
    // expected values below rely on c being unchanged up to the in-place call at the end.
    IQ c = x;
    Vec oi(n + 1, kGuard);
    Vec oq(n + 1, kGuard);

    // Multiplying by j turns (I, Q) into (-Q, I).
    EXPECT_EQ(Orvik_common_complex_mul_const(c.i.data(), c.q.data(), 0.0, 1.0, oi.data(),
                                             oq.data(), n), 0);
    for (int k = 0; k < n; ++k) {
        const auto u = static_cast<std::size_t>(k);
        // Products by 0 and 1 are exact: I * 0 - Q * 1 is -Q and I * 1 + Q * 0 is I. EXPECT_EQ
        // also ignores the sign of a zero, which these formulas may change.
        EXPECT_EQ(oi[u], -x.q[u]);
        EXPECT_EQ(oq[u], x.i[u]);
    }
    EXPECT_EQ(oi[n], kGuard);

    const std::complex<double> w(0.75, -1.25);
    EXPECT_EQ(Orvik_common_complex_mul_const(c.i.data(), c.q.data(), w.real(), w.imag(), oi.data(),
                                             oq.data(), n), 0);
    for (int k = 0; k < n; ++k) {
        const auto u = static_cast<std::size_t>(k);
        const std::complex<double> z(x.i[u], x.q[u]);
        // The scale uses the magnitudes of the factors, not of the product's parts. For z = (1, 2)
        // the product is (3.25, 0.25): the small imaginary part comes from -1.25 + 1.5, yet its
        // error belongs to those larger terms, so the limit is about 2.6e-15 for both parts.
        EXPECT_COMPLEX(std::complex<double>(oi[u], oq[u]), z * w, 2.0 * std::abs(z) * std::abs(w));
    }

    EXPECT_EQ(Orvik_common_complex_div_const(c.i.data(), c.q.data(), w.real(), w.imag(), oi.data(),
                                             oq.data(), n), 0);
    for (int k = 0; k < n; ++k) {
        const auto u = static_cast<std::size_t>(k);
        const std::complex<double> z(x.i[u], x.q[u]);
        EXPECT_COMPLEX(std::complex<double>(oi[u], oq[u]), z / w, 4.0 * std::abs(z / w));
    }

    // Division by 0 + j0 gives 0 + j0 everywhere, with status 0.
    EXPECT_EQ(Orvik_common_complex_div_const(c.i.data(), c.q.data(), 0.0, 0.0, oi.data(),
                                             oq.data(), n), 0);
    // Until this call the arrays held the quotients by w, so the zeros were written by it and are
    // not left over.
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(oi[static_cast<std::size_t>(k)], 0.0);
        EXPECT_EQ(oq[static_cast<std::size_t>(k)], 0.0);
    }
    EXPECT_EQ(oi[n], kGuard);
    EXPECT_EQ(oq[n], kGuard);
    EXPECT_EQ(c.i, x.i) << "the operand is only read";

    // In place: the output arrays are the input arrays.
    EXPECT_EQ(Orvik_common_complex_mul_const(c.i.data(), c.q.data(), 2.0, 0.0, c.i.data(),
                                             c.q.data(), n), 0);
    for (int k = 0; k < n; ++k) {
        // Doubling is exact, so the in-place result can be compared without a tolerance.
        EXPECT_EQ(c.i[static_cast<std::size_t>(k)], 2.0 * x.i[static_cast<std::size_t>(k)]);
    }
}

// The wrappers build their records in the order c1, c2, c3, and a record tests its arrays before
// its count. The status is that of the first record to fail, so a null array in c2 gives 1 with a
// good count, but 2 when the count is 0, because c1 has already failed on it.
TEST(OrvikComplexWrappers, RecordBuildingFailuresWriteNothing)
{
    double a[2] = {1.0, 2.0};
    double b[2] = {3.0, 4.0};
    double c[2] = {5.0, 6.0};
    double d[2] = {7.0, 8.0};
    double o1[2] = {kGuard, kGuard};
    double o2[2] = {kGuard, kGuard};
    using Binary = int (*)(double *, double *, double *, double *, double *, double *, int);
    const Binary binaries[] = {Orvik_common_complex_add, Orvik_common_complex_div};
    for (Binary f : binaries) {
        struct Case {
            double *i1, *q1, *i2, *q2, *i3, *q3;
            int n;
            int status;
            const char *what;
        } cases[] = {
            {nullptr, b, c, d, o1, o2, 2, 1, "c1 null I"},
            {a, b, c, nullptr, o1, o2, 2, 1, "c2 null Q"},
            {a, b, c, d, nullptr, o2, 2, 1, "c3 null I"},
            {a, b, c, d, o1, nullptr, 2, 1, "c3 null Q"},
            {a, b, c, d, o1, o2, 0, 2, "count 0"},
            {a, b, nullptr, d, nullptr, o2, 0, 2, "c1 fails first on its count"},
            {nullptr, b, c, d, o1, o2, -1, 1, "c1's null array before its count"},
        };
        for (const Case &k : cases) {
            EXPECT_EQ(f(k.i1, k.q1, k.i2, k.q2, k.i3, k.q3, k.n), k.status) << k.what;
            // The guards hold because the arithmetic starts only once all three records stand.
            EXPECT_EQ(o1[0], kGuard) << k.what;
            EXPECT_EQ(o2[0], kGuard) << k.what;
            EXPECT_EQ(a[0], 1.0);
            EXPECT_EQ(c[0], 5.0);
        }
    }
    using Constant = int (*)(double *, double *, double, double, double *, double *, int);
    const Constant constants[] = {Orvik_common_complex_mul_const, Orvik_common_complex_div_const};
    for (Constant f : constants) {
        // The constant operand comes as two doubles, so a null array can only belong to c1 or c3.
        EXPECT_EQ(f(a, nullptr, 1.0, 1.0, o1, o2, 2), 1);
        EXPECT_EQ(f(a, b, 1.0, 1.0, o1, nullptr, 2), 1);
        EXPECT_EQ(f(a, b, 1.0, 1.0, nullptr, nullptr, 0), 2) << "c1's count before c3's arrays";
        EXPECT_EQ(f(a, b, 1.0, 1.0, o1, o2, -3), 2);
        EXPECT_EQ(o1[0], kGuard);
        EXPECT_EQ(o2[0], kGuard);
    }
}

TEST(OrvikComplexWrappers, PolarAndOrthogonal)
{
    double vi[3] = {3.0, -1.0, 0.0};
    double vq[3] = {4.0, 0.0, 0.0};
    // The conversion is in place: vi receives the magnitudes and vq the phases, so (3, 4) becomes
    // (5, 0.9273).
    EXPECT_EQ(Orvik_common_complex_polar(vi, vq, 3), 0);
    EXPECT_EQ(vi[0], 5.0);
    EXPECT_SAME_BITS(vq[0], cr_atan(4.0 / 3.0));
    EXPECT_EQ(vi[1], 1.0);
    EXPECT_EQ(vq[1], -kPi) << "negative real axis gives -pi";
    EXPECT_EQ(vi[2], 0.0);
    EXPECT_EQ(vq[2], 0.0);

    // This call takes the magnitudes and phases the polar call left in vi and vq, so the two must
    // stay in this order.
    EXPECT_EQ(Orvik_common_complex_orthogonal(vi, vq, 3), 0);
    // The way there and back rounds several times, so 3 and 4 return only to within a few
    // roundings.
    EXPECT_REL(vi[0], 3.0, 4e-16);
    EXPECT_REL(vq[0], 4.0, 4e-16);
    EXPECT_EQ(vi[1], cr_cos(-kPi));
    // kPi is not exactly pi, so its sine is about -1.2e-16 and not 0. The point (-1, 0) therefore
    // does not come back with a zero Q part.
    EXPECT_EQ(vq[1], cr_sin(-kPi));

    EXPECT_EQ(Orvik_common_complex_polar(nullptr, vq, 3), 1);
    EXPECT_EQ(Orvik_common_complex_polar(vi, vq, 0), 2);
    EXPECT_EQ(Orvik_common_complex_orthogonal(vi, nullptr, 3), 1);
    EXPECT_EQ(Orvik_common_complex_orthogonal(vi, vq, -1), 2);
    EXPECT_REL(vi[0], 3.0, 4e-16) << "refused calls change nothing";
}

TEST(OrvikComplexWrappers, PolarIntoOtherArrays)
{
    const IQ x = random_iq(8, 40);
    IQ c = x;
    Vec amp(9, kGuard);
    Vec pha(9, kGuard);
    // The sources are first copied into amp and pha, and the conversion then runs in place on the
    // copies. The cases below follow from these two steps.
    EXPECT_EQ(Orvik_common_complex_polar_d(c.i.data(), c.q.data(), amp.data(), pha.data(), 8), 0);
    EXPECT_EQ(c.i, x.i);
    EXPECT_EQ(c.q, x.q);
    for (std::size_t u = 0; u < 8; ++u) {
        EXPECT_SAME_BITS(amp[u], std::sqrt(x.i[u] * x.i[u] + x.q[u] * x.q[u]));
        EXPECT_SAME_BITS(pha[u], Orvik_common_complex_angle(x.i[u], x.q[u]));
        // std::atan2 is an independent check that holds off the axes. For a negative i with q = +0
        // it gives +pi and the library -pi, so such a point would not fit in this data.
        EXPECT_REL(pha[u], std::atan2(x.q[u], x.i[u]), 1e-15);
    }
    EXPECT_EQ(amp[8], kGuard);
    EXPECT_EQ(pha[8], kGuard);

    // A missing source is not reported: what buf_A and buf_P hold is converted.
    double a2[2] = {3.0, 0.0};
    // Only one point is converted. p2[0] is replaced by the copied Q while a2[0] keeps its 3.0, so
    // the magnitude mixes the two.
    double p2[2] = {4.0, -2.0};
    EXPECT_EQ(Orvik_common_complex_polar_d(nullptr, c.q.data(), a2, p2, 1), 0);
    EXPECT_EQ(a2[0], std::sqrt(3.0 * 3.0 + c.q[0] * c.q[0])) << "Q was copied, I was not";
    double a3[1] = {3.0};
    // With neither source copied, the pair (3, 4) already in the destinations is the point
    // converted, and its magnitude is 5.
    double p3[1] = {4.0};
    EXPECT_EQ(Orvik_common_complex_polar_d(nullptr, nullptr, a3, p3, 1), 0);
    EXPECT_EQ(a3[0], 5.0);

    // A record that cannot be built: only the copies have written.
    double p4[2] = {kGuard, kGuard};
    EXPECT_EQ(Orvik_common_complex_polar_d(c.i.data(), c.q.data(), nullptr, p4, 2), 1);
    // p4 holds the raw Q values and not phases: the copy came first, and the record then failed on
    // the null amplitude array before the conversion.
    EXPECT_EQ(p4[0], x.q[0]);
    EXPECT_EQ(p4[1], x.q[1]);
    double a5[1] = {kGuard};
    double p5[1] = {kGuard};
    // A count of 0 stops the copies too, so both guards survive, and the status comes from the
    // record.
    EXPECT_EQ(Orvik_common_complex_polar_d(c.i.data(), c.q.data(), a5, p5, 0), 2);
    EXPECT_EQ(a5[0], kGuard);
    EXPECT_EQ(p5[0], kGuard);
}

/* ------------------------------------------------------ matrices and solver */

TEST(OrvikMatrixWrappers, CreateSetDelete)
{
    krevtest::AllocScope scope;
    ORVIK_DATA_MATRIX m;
    // The fields start with values that a successful create must replace, the storage order
    // included: MAJOR_ROW goes in and MAJOR_COL comes out.
    m.rowNum = 99;
    m.colNum = 99;
    m.majorDim = MAJOR_ROW;
    m.data = nullptr;
    ASSERT_EQ(Orvik_common_matrix_create(&m, 2, 3), 0);
    EXPECT_EQ(m.rowNum, 2);
    EXPECT_EQ(m.colNum, 3);
    EXPECT_EQ(m.majorDim, MAJOR_COL);
    for (int i = 0; i < 6; ++i) {
        EXPECT_SAME_BITS(m.data[i], 0.0);
    }
    // An element lies at row + column * rowNum, so with two rows (1, 2) is at 1 + 2 * 2 = 5 and
    // (0, 1) at 0 + 1 * 2 = 2.
    EXPECT_EQ(Orvik_common_matrix_set_element(&m, 1, 2, 7.5), 0);
    EXPECT_EQ(Orvik_common_matrix_set_element(&m, 0, 1, -2.0), 0);
    EXPECT_EQ(m.data[5], 7.5) << "column-major: (1, 2) at index 5";
    EXPECT_EQ(m.data[2], -2.0);
    EXPECT_EQ(Orvik_common_matrix_delete(&m), 0);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.rowNum, 0);
    EXPECT_EQ(Orvik_common_matrix_delete(&m), 2);
    EXPECT_EQ(krevtest::alloc_live(), 0);

    // A refused size leaves the record empty, and deleting it does no harm.
    double junk = 1.0;
    m.rowNum = 4;
    m.colNum = 4;
    // The data pointer refers to a local, so the refused create has to clear it without releasing
    // it. Had it stayed, the delete that follows would try to free stack memory.
    m.data = &junk;
    EXPECT_EQ(Orvik_common_matrix_create(&m, 0, 3), 2);
    EXPECT_EQ(m.rowNum, 0);
    EXPECT_EQ(m.colNum, 0);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(Orvik_common_matrix_delete(&m), 2);
    EXPECT_EQ(Orvik_common_matrix_create(nullptr, 2, 2), 1);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(OrvikMatrixWrappers, CreateThatCannotAllocateLeavesTheRecordEmpty)
{
    // The body runs several times and so makes its own record on each run. k = 0 is the run in
    // which allocation works; in the others one fails, and status 3 tells that apart from a
    // refused size, which gives 2.
    krevtest::for_each_alloc_failure([](long k) {
        ORVIK_DATA_MATRIX m{};
        const int status = Orvik_common_matrix_create(&m, 3, 2);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(Orvik_common_matrix_delete(&m), 0);
        } else {
            EXPECT_EQ(status, 3);
            EXPECT_EQ(m.rowNum, 0);
            EXPECT_EQ(m.colNum, 0);
            EXPECT_EQ(m.data, nullptr);
            // The failed create left an empty record, so deleting it is allowed, frees nothing and
            // answers 2.
            EXPECT_EQ(Orvik_common_matrix_delete(&m), 2);
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "k = " << k;
    });
}

TEST(OrvikMatrixWrappers, WrapAddMultiply)
{
    double a[6] = {1, 4, 2, 5, 3, 6}; // 2x3 column-major: rows (1 2 3), (4 5 6)
    double b[6] = {1, 0, -1, 2, 0.5, 1}; // 3x2 column-major: rows (1 2), (0 0.5), (-1 1)
    double sum[6] = {kGuard, kGuard, kGuard, kGuard, kGuard, kGuard};
    // A 2x2 product fills four elements; the fifth is a guard.
    double prod[5] = {kGuard, kGuard, kGuard, kGuard, kGuard};
    ORVIK_DATA_MATRIX A{}, A2{}, B{}, S{}, P{};
    EXPECT_EQ(Orvik_common_matrix_create_ext(&A, 2, 3, a), 0);
    EXPECT_EQ(A.data, a) << "wrapped, not copied";
    EXPECT_EQ(A.majorDim, MAJOR_COL);
    // Both records wrap the same array, which is why the sum below is twice a.
    EXPECT_EQ(Orvik_common_matrix_create_ext(&A2, 2, 3, a), 0);
    EXPECT_EQ(Orvik_common_matrix_create_ext(&B, 3, 2, b), 0);
    EXPECT_EQ(Orvik_common_matrix_create_ext(&S, 2, 3, sum), 0);
    EXPECT_EQ(Orvik_common_matrix_create_ext(&P, 2, 2, prod), 0);
    EXPECT_EQ(Orvik_common_matrix_create_ext(&S, 2, 3, nullptr), 1);
    EXPECT_EQ(S.data, nullptr) << "emptied before the wrap was refused";
    // A refused wrap empties the record, so S has to be wrapped again before the add can use it.
    // The same holds after the negative column count.
    EXPECT_EQ(Orvik_common_matrix_create_ext(&S, 2, 3, sum), 0);
    EXPECT_EQ(Orvik_common_matrix_create_ext(&S, 2, -3, sum), 2);
    EXPECT_EQ(Orvik_common_matrix_create_ext(&S, 2, 3, sum), 0);

    EXPECT_EQ(Orvik_common_matrix_add(&A, &A2, &S), 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sum[i], 2.0 * a[i]);
    }
    EXPECT_EQ(Orvik_common_matrix_add(&A, &B, &S), 2) << "shapes differ";

    EXPECT_EQ(Orvik_common_matrix_mul(&A, &B, &P), 0);
    // rows (1 2 3)(4 5 6) x rows (1 2)(0 0.5)(-1 1) = rows (-2 6)(-2 16.5)
    EXPECT_EQ(Vec(prod, prod + 5), (Vec{-2, -2, 6, 16.5, kGuard}));
    // Two 2x3 matrices cannot be multiplied: the left one has 3 columns, the right one 2 rows.
    EXPECT_EQ(Orvik_common_matrix_mul(&A, &A2, &P), 2);
    EXPECT_EQ(Orvik_common_matrix_mul(&A, nullptr, &P), 1);
}

TEST(OrvikMatrixWrappers, LinearFitSquareAndLeastSquares)
{
    krevtest::AllocScope scope;
    ORVIK_DATA_MATRIX A{};
    ASSERT_EQ(Orvik_common_matrix_create(&A, 2, 2), 0);
    Orvik_common_matrix_set_element(&A, 0, 0, 2.0);
    Orvik_common_matrix_set_element(&A, 0, 1, 1.0);
    Orvik_common_matrix_set_element(&A, 1, 0, 1.0);
    Orvik_common_matrix_set_element(&A, 1, 1, 3.0);
    double b[2] = {3.0, 5.0};
    double x[3] = {kGuard, kGuard, kGuard};
    // A square system is solved directly. From 2x + y = 3 and x + 3y = 5 the determinant is 5, so
    // x = (9 - 5) / 5 = 0.8 and y = (10 - 3) / 5 = 1.4.
    EXPECT_EQ(Orvik_common_linear_fit(&A, b, x), 0);
    EXPECT_REL(x[0], 0.8, 4e-16);
    EXPECT_REL(x[1], 1.4, 4e-16);
    EXPECT_EQ(x[2], kGuard);
    EXPECT_EQ(b[0], 3.0);
    // The record is used again below, so its memory must be released first; a new create would
    // overwrite the pointer.
    EXPECT_EQ(Orvik_common_matrix_delete(&A), 0);

    // Least-squares line through (0, 1), (1, 2), (2, 4): 5/6 + 1.5 x.
    ASSERT_EQ(Orvik_common_matrix_create(&A, 3, 2), 0);
    // Column 0 holds ones for the constant term and column 1 the abscissae 0, 1, 2. With sums x =
    // 3, xx = 5, y = 7 and xy = 10, the slope is (3 * 10 - 3 * 7) / 6 = 1.5 and the constant (5 *
    // 7 - 3 * 10) / 6 = 5/6.
    for (int r = 0; r < 3; ++r) {
        Orvik_common_matrix_set_element(&A, r, 0, 1.0);
        Orvik_common_matrix_set_element(&A, r, 1, static_cast<double>(r));
    }
    // The contents are compared for this non-square matrix alone, so the test gives no promise
    // that a square matrix survives the fit.
    const Vec before(A.data, A.data + 6);
    double b3[3] = {1.0, 2.0, 4.0};
    EXPECT_EQ(Orvik_common_linear_fit(&A, b3, x), 0);
    EXPECT_REL(x[0], 5.0 / 6.0, 1e-15);
    EXPECT_REL(x[1], 1.5, 1e-15);
    EXPECT_EQ(Vec(A.data, A.data + 6), before) << "a non-square matrix is only read";
    EXPECT_EQ(Orvik_common_matrix_delete(&A), 0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

/* ------------------------------------------------------------- buffer shift */

TEST(OrvikBufferShift, ShiftsWithZeroFillAndPassesStatuses)
{
    // Element k moves to k + shift and the places left free become 0; what leaves the array is
    // lost. A shift of 2 turns 1 2 3 4 5 into 0 0 1 2 3, and one of 5 or more in either direction
    // clears all five elements.
    struct Case {
        int shift;
        Vec want;
    } cases[] = {
        {2, {0, 0, 1, 2, 3}}, {-2, {3, 4, 5, 0, 0}}, {5, {0, 0, 0, 0, 0}},
        {-5, {0, 0, 0, 0, 0}}, {7, {0, 0, 0, 0, 0}}, {0, {1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases) {
        Vec v{1, 2, 3, 4, 5, kGuard};
        EXPECT_EQ(Orvik_common_buffer_shift(v.data(), 5, c.shift), 0) << c.shift;
        EXPECT_EQ(Vec(v.begin(), v.begin() + 5), c.want) << c.shift;
        EXPECT_EQ(v[5], kGuard);
    }
    Vec v{1, 2, 3};
    EXPECT_EQ(Orvik_common_buffer_shift(nullptr, 3, 1), 1);
    // The count is tested even when the shift is 0 and nothing would have to move.
    EXPECT_EQ(Orvik_common_buffer_shift(v.data(), 0, 0), 2);

    krevtest::for_each_alloc_failure([](long k) {
        Vec w{1, 2, 3, 4};
        const int status = Orvik_common_buffer_shift(w.data(), 4, 1);
        EXPECT_EQ(status, k == 0 ? 0 : 3);
        // The shift needs work memory, and after a failed allocation the data must be as before.
        // The memory therefore has to be obtained before the first element is written.
        EXPECT_EQ(w, k == 0 ? (Vec{0, 1, 2, 3}) : (Vec{1, 2, 3, 4}));
        EXPECT_EQ(krevtest::alloc_live(), 0);
    });
}

} // namespace
