// SPDX-License-Identifier: BSD-3-Clause
/*
 * Complex vectors: arithmetic (scale, conjugate, the two-operand operations
 * and the quotient).
 */
#include "MATH_complex_computation.h"
#include "MATH_required_interface.h"

#include "alloc_fail.h"
#include "complex_fixtures.h"
#include "test_util.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace complex_fixtures;

// ------------------------------------------------------- scale and conj

TEST(MathComplexScaleConj, BothModesInPlaceAndIntoAResult)
{
    // The fourth point has an amplitude of 1e300, which stays finite under the largest factor used
    // (2.5 gives 2.5e300), so the expected arrays hold ordinary numbers. The third point is zero
    // in both arrays.
    const std::vector<double> re = {1.5, -2.0, 0.0, 1e300, -3.25};
    const std::vector<double> im = {-0.5, 4.0, 0.0, -7.0, 2.0};
    struct Case {
        const char *what;
        MATH_ENUM_COMPLEX_MODE mode;
        bool conj;
        double factor;
    } cases[] = {
        {"scale I/Q by 2.5", MODE_IQ, false, 2.5},
        {"scale I/Q by -1", MODE_IQ, false, -1.0},
        {"scale A/P by -2: negative amplitudes, phases kept", MODE_AP, false, -2.0},
        {"scale A/P by 0.1", MODE_AP, false, 0.1},
        {"conj I/Q", MODE_IQ, true, 0.0},
        {"conj A/P: phases negated", MODE_AP, true, 0.0},
    };
    // The expected arrays er and ei are worked out once per case and then compared with three
    // runs: into a separate result, in place, and through a second record that borrows the input's
    // arrays.
    for (const Case &c : cases) {
        std::vector<double> er(re.size());
        std::vector<double> ei(re.size());
        for (std::size_t i = 0; i < re.size(); ++i) {
            // One branch serves both modes: negating the second array is conjugation whether that
            // array holds imaginary parts or phases, so std::conj on the raw pair gives the right
            // expectation for A/P too.
            if (c.conj) {
                const cd z = std::conj(cd(re[i], im[i]));
                er[i] = z.real();
                ei[i] = z.imag();
            } else if (c.mode == MODE_IQ) {
                // In I/Q a real factor multiplies both parts, so -2 + j4 by 2.5 becomes -5 + j10.
                const cd z = cd(re[i], im[i]) * c.factor;
                er[i] = z.real();
                ei[i] = z.imag();
            } else {
                // In A/P the factor goes to the amplitude alone. Amplitude 1.5 at phase -0.5
                // scaled by -2 is expected as -3 at -0.5, with the sign left on the amplitude and
                // not moved into the phase as a half turn.
                er[i] = re[i] * c.factor;
                ei[i] = im[i];
            }
        }
        // Hides the different signatures of the two functions, so the three blocks below are
        // shared by both. The factor is not passed on for conj, which is why those cases carry
        // 0.0.
        auto run = [&](MATH_DATA_COMPLEX *in, MATH_DATA_COMPLEX *out) {
            return c.conj ? MATH_complex_conj(in, out) : MATH_complex_scale(in, c.factor, out);
        };
        {
            // Each block builds its own input, because the in-place and shared-array runs
            // overwrite the arrays that a later block would need.
            Vec in(re, im, c.mode);
            Vec out(re.size());
            ASSERT_EQ(run(&in.rec, &out.rec), 0) << c.what;
            EXPECT_TRUE(in.holds(re, im)) << c.what << ": input unchanged";
            EXPECT_EQ(in.rec.mode, c.mode);
            EXPECT_EQ(out.rec.pointNum, static_cast<int32_t>(re.size())) << c.what;
            EXPECT_EQ(out.rec.mode, c.mode) << c.what;
            EXPECT_TRUE(out.holds(er, ei)) << c.what;
        }
        {
            Vec in(re, im, c.mode);
            ASSERT_EQ(run(&in.rec, nullptr), 0) << c.what;
            EXPECT_TRUE(in.holds(er, ei)) << c.what << ": in place";
            EXPECT_EQ(in.rec.mode, c.mode);
        }
        {
            Vec in(re, im, c.mode);
            // The record starts with count 0 and points at the input's own arrays. The call
            // therefore has to take the count from the input: if it went by the result's count, no
            // point would be computed and the check below would fail.
            MATH_DATA_COMPLEX out{0, MODE_IQ, in.rec.real_amp, in.rec.imag_pha};
            ASSERT_EQ(run(&in.rec, &out), 0) << c.what;
            EXPECT_TRUE(in.holds(er, ei)) << c.what << ": result over the input's arrays";
        }
    }
}

TEST(MathComplexScaleConj, EmptyInputWritesTheResultHeaderOnly)
{
    // A negative count is treated as empty and returns 0, yet it is copied to the result as it
    // stands: -4 stays -4 and is not clamped to 0.
    for (int32_t n : {0, -4}) {
        Vec in(2);
        in.rec.pointNum = n;
        in.rec.mode = MODE_AP;
        Vec out(2);
        // Set to differ from the input's mode, so that finding MODE_AP afterwards proves the
        // header was written.
        out.rec.mode = MODE_IQ;
        EXPECT_EQ(MATH_complex_scale(&in.rec, 3.0, &out.rec), 0);
        EXPECT_EQ(out.rec.pointNum, n);
        EXPECT_EQ(out.rec.mode, MODE_AP);
        // Spoils the header that scale has just filled in. Without this the conj checks would pass
        // on the values left by the previous call.
        out.rec.pointNum = 999;
        out.rec.mode = MODE_IQ;
        EXPECT_EQ(MATH_complex_conj(&in.rec, &out.rec), 0);
        EXPECT_EQ(out.rec.pointNum, n);
        EXPECT_EQ(out.rec.mode, MODE_AP);
        // Checked once after both calls: the arrays still hold the guard value, so neither
        // function stored a point.
        EXPECT_TRUE(out.holds({kGuard, kGuard}, {kGuard, kGuard}));
        EXPECT_TRUE(in.holds({kGuard, kGuard}, {kGuard, kGuard}));
    }
}

// The null records and arrays of scale and conj: one table with the other
// one-operand operations', in test_bad_input.cpp
// (BadInputComplex.OneOperandOperationsRefuseNullPointers).

// ------------------------------------------------- two-operand operations

using BinaryFn = int (*)(MATH_DATA_COMPLEX *, MATH_DATA_COMPLEX *, MATH_DATA_COMPLEX *);

// One row per operation: the function under test next to a reference on std::complex. The tests
// loop over the rows, so a new operation added to the table gets the shared checks as well.
struct BinaryOp {
    const char *name;
    BinaryFn fn;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing.
    cd (*ref)(cd, cd);
    bool exact; // the same formula as std::complex: bit-identical
};

const BinaryOp kOps[] = {
    {"add", MATH_complex_add, [](cd x, cd y) { return x + y; }, true},
    {"sub", MATH_complex_sub, [](cd x, cd y) { return x - y; }, true},
    {"mul", MATH_complex_mul, [](cd x, cd y) { return x * y; }, true},
    {"div", MATH_complex_div, [](cd x, cd y) { return x / y; }, false},
};

::testing::AssertionResult matches(const BinaryOp &op, cd got, cd x, cd y)
{
    const cd ref = op.ref(x, y);
    if (op.exact) {
        // Compares bytes, not values, so a zero of the wrong sign counts as a difference although
        // 0.0 == -0.0.
        if (std::memcmp(&got, &ref, sizeof got) == 0) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << op.name << ": got " << got << ", expected "
                                             << ref << " for " << x << ", " << y;
    }
    // Division is compared within a tolerance, since the quotient may be formed by other steps
    // than std::complex uses and so round differently. The operands are added to the message to
    // identify a failing point.
    return near_point(got, ref, 8) << " (" << op.name << " of " << x << " by " << y << ")";
}

std::vector<double> randoms(std::size_t n, std::uint32_t seed)
{
    return krevtest::random_doubles(n, -100.0, 100.0, seed);
}

TEST(MathComplexBinary, ElementWiseAgainstStdComplex)
{
    for (const BinaryOp &op : kOps) {
        // The lengths include 7, 8 and 9 as well as 16 and 33, so a loop that takes points in
        // blocks would be run with and without a remainder.
        for (std::size_t n : {1u, 2u, 3u, 7u, 8u, 9u, 16u, 33u}) {
            // The offsets of 100 keep the four seeds apart: with n at most 33 they fall in
            // 101..133, 201..233, 301..333 and 401..433, so no two arrays of a run share a seed.
            const auto r1 = randoms(n, 100 + static_cast<std::uint32_t>(n));
            const auto i1 = randoms(n, 200 + static_cast<std::uint32_t>(n));
            const auto r2 = randoms(n, 300 + static_cast<std::uint32_t>(n));
            const auto i2 = randoms(n, 400 + static_cast<std::uint32_t>(n));
            Vec x(r1, i1, MODE_IQ);
            Vec y(r2, i2, MODE_IQ);
            Vec out(n);
            ASSERT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 0) << op.name << " n=" << n;
            EXPECT_EQ(out.rec.pointNum, static_cast<int32_t>(n));
            EXPECT_EQ(out.rec.mode, MODE_IQ);
            EXPECT_TRUE(out.guards()) << op.name << " n=" << n;
            EXPECT_TRUE(x.holds(r1, i1)) << op.name << ": operands are only read";
            EXPECT_TRUE(y.holds(r2, i2)) << op.name;
            for (std::size_t i = 0; i < n; ++i) {
                EXPECT_TRUE(matches(op, out.at(i), x.at(i), y.at(i))) << "n=" << n << " i=" << i;
            }
        }
    }
}

TEST(MathComplexBinary, OnePointSecondOperandIsBroadcast)
{
    // Five points against one. The fourth is 0 + j0, which is a valid numerator here because the
    // divisor y0 is not zero.
    const std::vector<double> r1 = {1, -2, 3.5, 0, 1e-3};
    const std::vector<double> i1 = {0.5, 4, -1, 0, 7};
    const cd y0(-1.25, 0.75);
    for (const BinaryOp &op : kOps) {
        Vec x(r1, i1, MODE_IQ);
        Vec y({y0.real()}, {y0.imag()}, MODE_IQ);
        Vec out(5);
        ASSERT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 0) << op.name;
        EXPECT_EQ(out.rec.pointNum, 5);
        EXPECT_TRUE(out.guards());
        EXPECT_TRUE(y.holds({y0.real()}, {y0.imag()})) << op.name << ": only point 0 is read";
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_TRUE(matches(op, out.at(i), cd(r1[i], i1[i]), y0)) << "i=" << i;
        }
        // In place into the first operand.
        ASSERT_EQ(op.fn(&x.rec, &y.rec, nullptr), 0) << op.name;
        // The separate result from the first call is the yardstick. The comparison is for equality
        // even for div, so the in-place path may not round differently from the other one.
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(x.at(i), out.at(i)) << op.name << " in place, i=" << i;
        }
        EXPECT_TRUE(x.guards());
    }
}

TEST(MathComplexBinary, OnePointFirstOperandIsNotBroadcast)
{
    for (const BinaryOp &op : kOps) {
        Vec x({2}, {3}, MODE_IQ);
        Vec y({1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, MODE_IQ);
        Vec out(5);
        // Broadcasting is one-sided: counts 5 and 1 are accepted, counts 1 and 5 are refused with
        // code 2. Swapping the operands of add or mul is therefore not neutral when one of them
        // has a single point.
        EXPECT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 2) << op.name;
        // The count comes from the first operand, here 1, and not from the five points the result
        // has room for. After code 2 the header describes points that were not computed.
        EXPECT_EQ(out.rec.pointNum, 1) << op.name << ": header written before the count check";
        EXPECT_EQ(out.rec.mode, MODE_IQ);
        EXPECT_TRUE(out.holds(std::vector<double>(5, kGuard), std::vector<double>(5, kGuard)));
        EXPECT_TRUE(x.holds({2}, {3}));
    }
}

TEST(MathComplexBinary, CountCheckComesAfterTheConversions)
{
    // Counts 4 and 3 are neither equal nor a broadcast, so the call must end with code 2, but
    // after the operands have been converted.
    const std::vector<double> a1 = {1, 2, 0.5, 3}, p1 = {0.1, -2, 3, 1};
    const std::vector<double> a2 = {2, 1, 4}, p2 = {-0.3, 0.7, 2.5};
    // Builds the real parts expected after conversion, point by point; polar_im does the same for
    // the imaginary parts. Together they show that the arrays were converted and not merely
    // relabelled by the mode field.
    auto polar_re = [](const std::vector<double> &a, const std::vector<double> &p) {
        std::vector<double> v;
        for (std::size_t i = 0; i < a.size(); ++i) {
            v.push_back(polar_point(a[i], p[i]).real());
        }
        return v;
    };
    auto polar_im = [](const std::vector<double> &a, const std::vector<double> &p) {
        std::vector<double> v;
        for (std::size_t i = 0; i < a.size(); ++i) {
            v.push_back(polar_point(a[i], p[i]).imag());
        }
        return v;
    };
    for (const BinaryOp &op : kOps) {
        // Built anew for each operation: even a refused call leaves its operands in I/Q, so a
        // reused record would no longer exercise the conversion.
        Vec x(a1, p1, MODE_AP);
        Vec y(a2, p2, MODE_AP);
        Vec out(4);
        EXPECT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 2) << op.name;
        EXPECT_EQ(x.rec.mode, MODE_IQ) << op.name << ": first operand converted";
        EXPECT_EQ(y.rec.mode, MODE_IQ) << op.name << ": second operand converted";
        EXPECT_TRUE(x.holds(polar_re(a1, p1), polar_im(a1, p1))) << op.name;
        EXPECT_TRUE(y.holds(polar_re(a2, p2), polar_im(a2, p2))) << op.name;
        EXPECT_EQ(out.rec.pointNum, 4) << op.name << ": result header written";
        EXPECT_EQ(out.rec.mode, MODE_IQ) << op.name;
        EXPECT_TRUE(out.holds(std::vector<double>(4, kGuard), std::vector<double>(4, kGuard)))
            << op.name << ": no point computed";

        // In place: the first operand is converted and keeps its count.
        Vec x2(a1, p1, MODE_AP);
        Vec y2(a2, p2, MODE_AP);
        EXPECT_EQ(op.fn(&x2.rec, &y2.rec, nullptr), 2) << op.name;
        // The count stays 4 and is not cut down to the second operand's 3.
        EXPECT_EQ(x2.rec.pointNum, 4);
        EXPECT_EQ(x2.rec.mode, MODE_IQ);
        EXPECT_EQ(y2.rec.mode, MODE_IQ);
        EXPECT_TRUE(x2.holds(polar_re(a1, p1), polar_im(a1, p1))) << op.name;
    }
}

TEST(MathComplexBinary, AmplitudePhaseOperandsGiveAnIQResult)
{
    const std::vector<double> a1 = {1, 2, 0.5}, p1 = {0.1, -2, 3};
    const std::vector<double> a2 = {2, 1, 4}, p2 = {-0.3, 0.7, -3.1};
    for (const BinaryOp &op : kOps) {
        Vec x(a1, p1, MODE_AP);
        Vec y(a2, p2, MODE_AP);
        Vec out(3);
        ASSERT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 0) << op.name;
        // The operands are converted in their own arrays, so a caller who passes A/P records gets
        // them back in I/Q after a successful call too.
        EXPECT_EQ(x.rec.mode, MODE_IQ);
        EXPECT_EQ(y.rec.mode, MODE_IQ);
        EXPECT_EQ(out.rec.mode, MODE_IQ);
        for (std::size_t i = 0; i < 3; ++i) {
            const cd xi = polar_point(a1[i], p1[i]);
            const cd yi = polar_point(a2[i], p2[i]);
            EXPECT_EQ(x.at(i), xi);
            EXPECT_EQ(y.at(i), yi);
            // The reference is fed the converted points, so an exact operation must match bit for
            // bit what it gives on polar_point's output.
            EXPECT_TRUE(matches(op, out.at(i), xi, yi)) << "i=" << i;
        }
    }
}

// The null records and arrays of the two-operand operations: one table, in
// test_bad_input.cpp (BadInputComplex.TwoOperandOperationsRefuseNullPointersInEachPosition).

TEST(MathComplexBinary, EmptyFirstOperandWritesTheHeaderOnly)
{
    struct Case {
        // n is the first operand's count and m the second's. The pairs are either equal or have m
        // = 1, so none of them is a count mismatch and the expected return is 0.
        int32_t n, m;
    } cases[] = {{0, 0}, {0, 1}, {-2, -2}, {-2, 1}};
    for (const BinaryOp &op : kOps) {
        for (const Case &c : cases) {
            Vec x(2);
            x.rec.pointNum = c.n;
            x.rec.mode = MODE_IQ;
            Vec y(2);
            y.rec.pointNum = c.m;
            y.rec.mode = MODE_IQ;
            Vec out(2);
            EXPECT_EQ(op.fn(&x.rec, &y.rec, &out.rec), 0) << op.name << " " << c.n << "/" << c.m;
            EXPECT_EQ(out.rec.pointNum, c.n);
            EXPECT_EQ(out.rec.mode, MODE_IQ);
            EXPECT_TRUE(out.holds({kGuard, kGuard}, {kGuard, kGuard}));
        }
    }
}

TEST(MathComplexBinary, ResultMayShareTheOperandsArrays)
{
    const std::size_t n = 9;
    const auto r1 = randoms(n, 51), i1 = randoms(n, 52), r2 = randoms(n, 53), i2 = randoms(n, 54);
    for (const BinaryOp &op : kOps) {
        Vec x(r1, i1, MODE_IQ);
        Vec y(r2, i2, MODE_IQ);
        // Computed into arrays of its own, with no overlap, and then used as the expectation for
        // the overlapping calls below.
        Vec ref(n);
        ASSERT_EQ(op.fn(&x.rec, &y.rec, &ref.rec), 0);
        std::vector<double> er, ei;
        for (std::size_t i = 0; i < n; ++i) {
            er.push_back(ref.re(i));
            ei.push_back(ref.im(i));
        }
        {
            Vec a(r1, i1, MODE_IQ), b(r2, i2, MODE_IQ);
            ASSERT_EQ(op.fn(&a.rec, &b.rec, nullptr), 0);
            EXPECT_TRUE(a.holds(er, ei)) << op.name << ": result null, into the first operand";
        }
        {
            Vec a(r1, i1, MODE_IQ), b(r2, i2, MODE_IQ);
            ASSERT_EQ(op.fn(&a.rec, &b.rec, &a.rec), 0);
            EXPECT_TRUE(a.holds(er, ei)) << op.name << ": result record is the first operand";
        }
        {
            Vec a(r1, i1, MODE_IQ), b(r2, i2, MODE_IQ);
            MATH_DATA_COMPLEX out{0, MODE_AP, a.rec.real_amp, a.rec.imag_pha};
            ASSERT_EQ(op.fn(&a.rec, &b.rec, &out), 0);
            EXPECT_TRUE(a.holds(er, ei)) << op.name << ": result over the first's arrays";
        }
        {
            Vec a(r1, i1, MODE_IQ), b(r2, i2, MODE_IQ);
            // Here the second operand is overwritten. With equal counts point i of it is no longer
            // needed once result i is stored, so a forward loop works as long as it reads the
            // whole point first.
            MATH_DATA_COMPLEX out{0, MODE_AP, b.rec.real_amp, b.rec.imag_pha};
            ASSERT_EQ(op.fn(&a.rec, &b.rec, &out), 0);
            EXPECT_TRUE(b.holds(er, ei)) << op.name << ": result over the second's arrays";
        }
        {
            // Crossed: the real parts land in the first operand's imaginary
            // array and the other way round; every value of a point must be
            // read before either of its results is stored.
            Vec a(r1, i1, MODE_IQ), b(r2, i2, MODE_IQ);
            // For 1 + j2 plus 3 + j4, storing the real result 4 at once would replace the 2, and
            // the imaginary part would come out as 4 + 4 = 8 instead of 6. The swapped pointers
            // are also why the check expects ei before er.
            MATH_DATA_COMPLEX out{0, MODE_AP, a.rec.imag_pha, a.rec.real_amp};
            ASSERT_EQ(op.fn(&a.rec, &b.rec, &out), 0);
            EXPECT_TRUE(a.holds(ei, er)) << op.name << ": crossed arrays";
        }
        {
            Vec a(r1, i1, MODE_IQ);
            ASSERT_EQ(op.fn(&a.rec, &a.rec, nullptr), 0) << op.name;
            for (std::size_t i = 0; i < n; ++i) {
                // Rebuilt from the source vectors, since the record itself now holds the result.
                const cd z(r1[i], i1[i]);
                EXPECT_TRUE(matches(op, a.at(i), z, z)) << "one record as both operands, i=" << i;
            }
        }
    }
}

TEST(MathComplexBinary, MultiplyByTheImaginaryUnitTurnsByAQuarter)
{
    // With j = 0 + j1 a point a + jb becomes -b + ja, so 1 + j3 turns into -3 + j1. The single
    // point of j is broadcast over the three.
    Vec x({1, -2, 0.5}, {3, 4, -6}, MODE_IQ);
    Vec j({0}, {1}, MODE_IQ);
    ASSERT_EQ(MATH_complex_mul(&x.rec, &j.rec, nullptr), 0);
    EXPECT_TRUE(x.holds({-3, -4, 6}, {1, -2, 0.5}));
}

TEST(MathComplexDiv, ByAZeroPointGivesAZeroPoint)
{
    // Points 0 and 1 are ordinary quotients, points 2 and 3 have zero divisors of either sign, and
    // point 4 has an infinite imaginary part over the finite divisor 2 + j1.
    const std::vector<double> r1 = {1, -2, 3, kNaN, 5};
    const std::vector<double> i1 = {2, 0.5, -4, 1, kInf};
    const std::vector<double> r2 = {0.5, 3, 0.0, -0.0, 2};
    const std::vector<double> i2 = {-1, 0.25, 0.0, -0.0, 1};
    Vec x(r1, i1, MODE_IQ);
    Vec y(r2, i2, MODE_IQ);
    Vec out(5);
    ASSERT_EQ(MATH_complex_div(&x.rec, &y.rec, &out.rec), 0);
    EXPECT_TRUE(near_point(out.at(0), cd(1, 2) / cd(0.5, -1), 8));
    EXPECT_TRUE(near_point(out.at(1), cd(-2, 0.5) / cd(3, 0.25), 8));
    // The bits are compared so that a negative zero would fail: the result is +0 in both parts,
    // also for the divisor (-0, -0).
    EXPECT_SAME_BITS(out.re(2), 0.0);
    EXPECT_SAME_BITS(out.im(2), 0.0);
    EXPECT_SAME_BITS(out.re(3), 0.0) << "(-0, -0) is a zero point; even a NaN numerator";
    EXPECT_SAME_BITS(out.im(3), 0.0);
    // The real part is (5 * 2 + inf * 1) / 5, which is infinite.
    EXPECT_TRUE(std::isinf(out.re(4))) << "an infinite numerator is divided normally";
    EXPECT_TRUE(out.guards());

    // A broadcast zero point zeroes every point.
    Vec x2(r1, i1, MODE_IQ);
    // One part is +0 and the other -0, so mixed signs count as a zero point too. The NaN and
    // infinite numerators of r1 and i1 are zeroed along with the rest.
    Vec zero({0.0}, {-0.0}, MODE_IQ);
    ASSERT_EQ(MATH_complex_div(&x2.rec, &zero.rec, nullptr), 0);
    EXPECT_TRUE(x2.holds(std::vector<double>(5, 0.0), std::vector<double>(5, 0.0)));
}

TEST(MathComplexDiv, TinyAndHugeDivisorsGiveTheTrueQuotient)
{
    // a*a + b*b underflows or overflows for these; the quotient itself is a
    // normal double. Reference in long double, whose range holds a*a + b*b.
    const std::vector<cd> divisors = {{1e-200, 2e-200}, {3e-170, 0.0}, {0.0, -5e-320},
                                      {-4e-310, 1e-309}, {1e200, -1e200}, {1e300, 1e300},
                                      {0.0, 1.7e308}, {1e-160, 1e-160}};
    // Paired with the divisors by index, so both lists must keep the same length and order. The
    // fifth pair, for example, is (5e210 + j1e210) / (1e200 - j1e200) = 2e10 + j3e10, although the
    // square of 1e200 overflows a double.
    const std::vector<cd> numerators = {{1e-190, 2e-190}, {-3e-160, 1e-161}, {1e-300, 1e-300},
                                        {1e-300, -2e-300}, {5e210, 1e210}, {1e300, -1e300},
                                        {1e300, 1e300}, {1.0, -1.0}};
    Vec x(reals(numerators), imags(numerators), MODE_IQ);
    Vec y(reals(divisors), imags(divisors), MODE_IQ);
    Vec out(divisors.size());
    ASSERT_EQ(MATH_complex_div(&x.rec, &y.rec, &out.rec), 0);
    for (std::size_t i = 0; i < divisors.size(); ++i) {
        using cld = std::complex<long double>;
        // Widened from the stored doubles and not from new long double literals, so the rounding
        // of subnormal divisors such as -5e-320 is the same in the reference and in the tested
        // call.
        const cld q = cld(numerators[i].real(), numerators[i].imag()) /
                      cld(divisors[i].real(), divisors[i].imag());
        const cd ref(static_cast<double>(q.real()), static_cast<double>(q.imag()));
        EXPECT_TRUE(near_point(out.at(i), ref, 8)) << "divisor " << divisors[i];
    }
}

// The quotient by a non-finite divisor: a path of the division that the
// coverage report showed unreached.
TEST(MathComplexDiv, QuotientByANonFiniteDivisorIsThePlainFormula)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // (a f + b g) / c and (a g - b f) / c with c = a a + b b, as they come.
    struct Case {
        // The divisor a + jb; the numerator is f + jg.
        double a, b;
    } cases[] = {{inf, 0.0}, {0.0, -inf}, {nan, 1.0}, {1.0, nan}};
    for (const Case &k : cases) {
        // Declared inside the loop because the quotient is written over f and g, and each case
        // needs the numerators 3 - j2 and 0 + j0 again.
        double f[2] = {3.0, 0.0}, g[2] = {-2.0, 0.0};
        double a[1] = {k.a}, b[1] = {k.b};
        MATH_DATA_COMPLEX x{2, MODE_IQ, f, g};
        // A count of 1 broadcasts the divisor over both numerators.
        MATH_DATA_COMPLEX y{1, MODE_IQ, a, b};
        ASSERT_EQ(MATH_complex_div(&x, &y, nullptr), 0);
        // For a = inf, b = 0 the real part is (inf * 3 + 0 * -2) / inf = inf / inf, which is NaN,
        // and the imaginary part is -inf / inf, NaN again. The result is not the zero one might
        // expect from a finite number over an infinite one.
        EXPECT_TRUE(std::isnan(f[0]) && std::isnan(g[0])) << k.a << " " << k.b;
        // The other point is 0 + j0 divided by the same: NaN as well.
        EXPECT_TRUE(std::isnan(f[1]) && std::isnan(g[1]));
    }
}

} // namespace
