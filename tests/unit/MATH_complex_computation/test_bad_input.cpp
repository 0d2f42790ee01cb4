// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the complex vectors (MATH_complex_*, MATH_norm_phase): null
 * records and arrays in each position, counts that hold no point, indices off
 * by one, modes other than MODE_IQ and MODE_AP as a C caller may store them,
 * and non-finite values.
 */
#include "MATH_complex_computation.h"
#include "detail/cr_math.h"
#include "MEMM_buffer_operation.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "c_callers.h"
#include "test_util.h"

#include <complex>
#include <string>
#include <vector>

namespace {

// The library's correctly rounded arctangent, which every phase uses.
using krevlin::detail::cr_atan;

using krevtest::Guarded;
using krevtest::kGuard;
using krevtest::kInf;
using krevtest::kNaN;
using krevtest::kNonPositiveCounts;

constexpr double kPi = 3.141592653589793;

// A record over two guarded arrays of 4 elements; its count and mode as given.
struct Vector {
    Guarded<double> re;
    Guarded<double> im;
    MATH_DATA_COMPLEX rec;
    Vector(int n, int mode, double r = 3.0, double i = 4.0)
        : re(4, r), im(4, i), rec{n, MODE_IQ, re.data(), im.data()}
    {
        krevtest_c_set_complex_mode(&rec, mode);
    }
    bool unchanged(double r = 3.0, double i = 4.0) const
    {
        for (std::size_t k = 0; k < 4; ++k) {
            if (!(re[k] == r) || !(im[k] == i)) {
                return false;
            }
        }
        return re.guards_intact() && im.guards_intact();
    }
};

// Which of a record's three pointers is null.
enum Hole { kRecord, kFirstArray, kSecondArray };
constexpr Hole kHoles[] = {kRecord, kFirstArray, kSecondArray};

MATH_DATA_COMPLEX *punch(Vector &v, Hole h)
{
    if (h == kRecord) {
        return nullptr;
    }
    if (h == kFirstArray) {
        v.rec.real_amp = nullptr;
    } else {
        v.rec.imag_pha = nullptr;
    }
    return &v.rec;
}

TEST(BadInputComplex, CreateRefusesAndLeavesTheRecord)
{
    krevtest::AllocScope scope;
    EXPECT_EQ(MATH_complex_create_new(nullptr, 4, MODE_IQ), 1);
    EXPECT_EQ(MATH_complex_create_new(nullptr, 0, MODE_IQ), 1) << "the null record first";
    double a[1];
    double b[1];
    for (int n : {0, -1, -5, INT_MIN}) {
        MATH_DATA_COMPLEX c{7, MODE_AP, a, b};
        const MATH_DATA_COMPLEX before = c;
        EXPECT_EQ(MATH_complex_create_new(&c, n, MODE_IQ), 2) << n;
        EXPECT_EQ(MATH_complex_create_ext(&c, a, b, n, MODE_IQ), 2) << n;
        EXPECT_TRUE(krevtest::same_bytes(c, before));
    }
    // Each null pointer of create_ext, whatever the count.
    for (int n : {4, 0, INT_MIN}) {
        MATH_DATA_COMPLEX c{7, MODE_AP, a, b};
        const MATH_DATA_COMPLEX before = c;
        EXPECT_EQ(MATH_complex_create_ext(nullptr, a, b, n, MODE_IQ), 1);
        EXPECT_EQ(MATH_complex_create_ext(&c, nullptr, b, n, MODE_IQ), 1);
        EXPECT_EQ(MATH_complex_create_ext(&c, a, nullptr, n, MODE_IQ), 1);
        EXPECT_TRUE(krevtest::same_bytes(c, before));
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

TEST(BadInputComplex, DeleteOfAbsentArrays)
{
    krevtest::AllocScope scope;
    EXPECT_EQ(MATH_complex_delete_new(nullptr), 1);
    MATH_DATA_COMPLEX none{5, MODE_AP, nullptr, nullptr};
    EXPECT_EQ(MATH_complex_delete_new(&none), 2);
    EXPECT_EQ(none.pointNum, 0);
    EXPECT_EQ(none.mode, MODE_AP) << "the mode is left";
    // One array absent: the other is still released.
    for (int absent = 0; absent < 2; ++absent) {
        MATH_DATA_COMPLEX half{};
        ASSERT_EQ(MATH_complex_create_new(&half, 3, MODE_IQ), 0);
        double **gone = absent == 0 ? &half.real_amp : &half.imag_pha;
        *gone = static_cast<double *>(MEMM_buffer_delete(*gone));
        EXPECT_EQ(MATH_complex_delete_new(&half), 2);
        EXPECT_EQ(half.real_amp, nullptr);
        EXPECT_EQ(half.imag_pha, nullptr);
        EXPECT_EQ(MATH_complex_delete_new(&half), 2) << "a second delete releases nothing";
    }
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(BadInputComplex, UnknownModeIsHeldAsTheCallerGaveIt)
{
    // C lets a caller pass any int as the mode; the record keeps it, and the
    // operations treat it by their rule for "not MODE_AP" / "not MODE_IQ".
    krevtest::AllocScope scope;
    for (int mode : {2, 7, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(mode);
        MATH_DATA_COMPLEX c{};
        ASSERT_EQ(krevtest_c_complex_create_new(&c, 2, mode), 0);
        EXPECT_EQ(krevtest_c_complex_mode(&c), mode);
        const std::string text = krevtest::capture_stdout([&] { MATH_complex_print(&c); });
        EXPECT_EQ(text, "Complex Vector: point number = 2, mode = A/P\n"
                        "data0 = (0.000000, 0.000000)\ndata1 = (0.000000, 0.000000)\n\n");
        EXPECT_EQ(MATH_complex_delete_new(&c), 0);

        double re[1] = {kGuard};
        double im[1] = {kGuard};
        ASSERT_EQ(krevtest_c_complex_create_ext(&c, re, im, 1, mode), 0);
        EXPECT_EQ(krevtest_c_complex_mode(&c), mode);

        // set_element: the point given in the record's own (unknown) mode is
        // stored as it is; given as I/Q it is converted to A/P.
        EXPECT_EQ(krevtest_c_complex_set_element(&c, 0, mode, 1.0, 2.0), 0);
        EXPECT_EQ(re[0], 1.0);
        EXPECT_EQ(im[0], 2.0);
        EXPECT_EQ(MATH_complex_set_element(&c, 0, MODE_IQ, 0.0, -2.0), 0);
        EXPECT_EQ(re[0], 2.0);
        EXPECT_EQ(im[0], -1.570796326794897);
        EXPECT_EQ(krevtest_c_complex_mode(&c), mode) << "the record's mode never changes";

        // scale: not MODE_AP, so both values are scaled.
        EXPECT_EQ(MATH_complex_scale(&c, 2.0, nullptr), 0);
        EXPECT_EQ(re[0], 4.0);
        EXPECT_EQ(im[0], -2.0 * 1.570796326794897);
        // conj keeps the mode.
        Vector out(9, MODE_IQ);
        EXPECT_EQ(MATH_complex_conj(&c, &out.rec), 0);
        EXPECT_EQ(krevtest_c_complex_mode(&out.rec), mode);
        EXPECT_EQ(out.rec.pointNum, 1);

        // orthogonal: not MODE_IQ, so the values are read as A/P.
        re[0] = 2.0;
        im[0] = 0.0;
        EXPECT_EQ(MATH_complex_orthogonal(&c), 0);
        EXPECT_EQ(c.mode, MODE_IQ);
        EXPECT_EQ(re[0], 2.0);
        EXPECT_EQ(im[0], 0.0);
        // polar: not MODE_AP, so the values are read as I/Q.
        krevtest_c_set_complex_mode(&c, mode);
        re[0] = 0.0;
        im[0] = 3.0;
        EXPECT_EQ(MATH_complex_polar(&c), 0);
        EXPECT_EQ(c.mode, MODE_AP);
        EXPECT_EQ(re[0], 3.0);
        EXPECT_EQ(im[0], 1.570796326794897);

        // A two-operand operation converts an operand of unknown mode as A/P.
        Vector x(1, mode, 2.0, 0.0);
        Vector y(1, MODE_IQ, 1.0, 1.0);
        EXPECT_EQ(MATH_complex_add(&x.rec, &y.rec, nullptr), 0);
        EXPECT_EQ(x.rec.mode, MODE_IQ);
        EXPECT_EQ(x.re[0], 3.0);
        EXPECT_EQ(x.im[0], 1.0);
    }
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

// A fault the fuzz harness found: the library loaded a mode outside MODE_IQ
// and MODE_AP (which a C caller may store) as the C++ enumeration, undefined
// behaviour the sanitizer build reported; it now reads and copies the int.
// The calls are made as a C caller makes them (c_callers.h).
TEST(BadInputComplex, ModeOutsideTheEnumeratorsIsReadAsTheIntNotLoadedAsTheEnum)
{
    for (int mode : {2, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(mode);
        MATH_DATA_COMPLEX v{};
        ASSERT_EQ(krevtest_c_complex_create_new(&v, 2, mode), 0);
        EXPECT_EQ(krevtest_c_complex_mode(&v), mode);
        v.real_amp[0] = 2.0;
        v.imag_pha[0] = 0.0;

        // Printed as "A/P": every mode but MODE_IQ.
        const std::string text = krevtest::capture_stdout([&] { MATH_complex_print(&v); });
        EXPECT_NE(text.find("mode = A/P\n"), std::string::npos) << text;

        // A point given in the record's own (unknown) form is stored as it comes.
        ASSERT_EQ(krevtest_c_complex_set_element(&v, 1, mode, 3.0, 4.0), 0);
        EXPECT_EQ(v.real_amp[1], 3.0);
        EXPECT_EQ(v.imag_pha[1], 4.0);
        // Given as I/Q into it, the point is stored as amplitude and phase.
        ASSERT_EQ(MATH_complex_set_element(&v, 1, MODE_IQ, 3.0, 4.0), 0);
        EXPECT_EQ(v.real_amp[1], 5.0);

        // Scale copies the mode into the result; a mode other than MODE_AP
        // scales both values.
        double ra[2], ip[2];
        MATH_DATA_COMPLEX out{0, MODE_IQ, ra, ip};
        ASSERT_EQ(MATH_complex_scale(&v, 2.0, &out), 0);
        EXPECT_EQ(krevtest_c_complex_mode(&out), mode);
        EXPECT_EQ(ra[0], 4.0);
        ASSERT_EQ(MATH_complex_conj(&v, &out), 0);
        EXPECT_EQ(krevtest_c_complex_mode(&out), mode);

        // Not MODE_AP: polar converts it (and sets MODE_AP).
        double wa[2] = {0.0, -1.0}, wp[2] = {1.0, 0.0};
        MATH_DATA_COMPLEX w{2, MODE_IQ, wa, wp};
        krevtest_c_set_complex_mode(&w, mode);
        ASSERT_EQ(MATH_complex_polar(&w), 0);
        EXPECT_EQ(krevtest_c_complex_mode(&w), MODE_AP);
        EXPECT_EQ(wa[0], 1.0);
        EXPECT_EQ(wp[1], -3.141592653589793);

        // Not MODE_IQ: orthogonal converts it, and so do the two-operand
        // operations, whose result is MODE_IQ.
        ASSERT_EQ(krevtest_c_complex_create_ext(&w, wa, wp, 2, mode), 0);
        EXPECT_EQ(krevtest_c_complex_mode(&w), mode);
        wa[0] = 2.0;
        wp[0] = 0.0;
        ASSERT_EQ(MATH_complex_add(&w, &v, nullptr), 0);
        EXPECT_EQ(krevtest_c_complex_mode(&w), MODE_IQ);
        EXPECT_EQ(krevtest_c_complex_mode(&v), MODE_IQ);
        EXPECT_EQ(wa[0], 4.0);

        EXPECT_EQ(MATH_complex_delete_new(&v), 0);
    }
}

TEST(BadInputComplex, SetElementIndexOffByOne)
{
    struct Case {
        int pointNum;
        int id;
    } cases[] = {{4, -1}, {4, 4}, {4, INT_MAX}, {4, INT_MIN}, {0, 0}, {-1, 0}, {INT_MIN, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pointNum " << c.pointNum << ", id " << c.id);
        Vector v(c.pointNum, MODE_IQ);
        EXPECT_EQ(MATH_complex_set_element(&v.rec, c.id, MODE_AP, 1.0, 0.5), 2);
        EXPECT_TRUE(v.unchanged());
    }
    for (Hole h : kHoles) {
        Vector v(4, MODE_IQ);
        EXPECT_EQ(MATH_complex_set_element(punch(v, h), 0, MODE_IQ, 1.0, 1.0), 1);
        EXPECT_TRUE(v.unchanged());
    }
}

TEST(BadInputComplex, OneOperandOperationsRefuseNullPointers)
{
    using Op = int (*)(MATH_DATA_COMPLEX *, MATH_DATA_COMPLEX *);
    const struct {
        const char *name;
        Op op;
    } ops[] = {
        {"scale", [](MATH_DATA_COMPLEX *a, MATH_DATA_COMPLEX *r) { return MATH_complex_scale(a, 2.0, r); }},
        {"conj", [](MATH_DATA_COMPLEX *a, MATH_DATA_COMPLEX *r) { return MATH_complex_conj(a, r); }},
        {"polar", [](MATH_DATA_COMPLEX *a, MATH_DATA_COMPLEX *) { return MATH_complex_polar(a); }},
        {"orthogonal",
         [](MATH_DATA_COMPLEX *a, MATH_DATA_COMPLEX *) { return MATH_complex_orthogonal(a); }},
    };
    for (const auto &o : ops) {
        SCOPED_TRACE(o.name);
        // In either mode: the one a conversion would leave, and the one it
        // would change (no conversion comes before the null test).
        for (int mode : {MODE_AP, MODE_IQ}) {
            for (Hole h : kHoles) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", hole " << h);
                Vector in(4, mode);
                Vector out(9, MODE_IQ);
                EXPECT_EQ(o.op(punch(in, h), &out.rec), 1);
                EXPECT_TRUE(in.unchanged());
                EXPECT_TRUE(out.unchanged());
                EXPECT_EQ(out.rec.pointNum, 9);
                if (h != kRecord) {
                    EXPECT_EQ(krevtest_c_complex_mode(&in.rec), mode);
                }
            }
        }
        // A result record whose array is null (scale and conj only).
        if (std::string(o.name) == "scale" || std::string(o.name) == "conj") {
            for (Hole h : {kFirstArray, kSecondArray}) {
                Vector in(4, MODE_AP);
                Vector out(9, MODE_IQ);
                EXPECT_EQ(o.op(&in.rec, punch(out, h)), 1);
                EXPECT_TRUE(in.unchanged());
                EXPECT_EQ(out.rec.pointNum, 9) << "nothing changed";
                EXPECT_EQ(out.rec.mode, MODE_IQ) << "nothing changed";
                EXPECT_TRUE(out.unchanged());
            }
        }
    }
}

TEST(BadInputComplex, OneOperandOperationsOnEmptyCounts)
{
    // No point to compute: the header of the result is written, no element.
    for (int n : kNonPositiveCounts) {
        SCOPED_TRACE(n);
        Vector in(n, MODE_AP);
        Vector out(9, MODE_IQ);
        EXPECT_EQ(MATH_complex_scale(&in.rec, kNaN, &out.rec), 0);
        EXPECT_EQ(out.rec.pointNum, n);
        EXPECT_EQ(out.rec.mode, MODE_AP);
        EXPECT_TRUE(out.unchanged());
        EXPECT_EQ(MATH_complex_conj(&in.rec, nullptr), 0);
        EXPECT_TRUE(in.unchanged());
        EXPECT_EQ(MATH_complex_orthogonal(&in.rec), 0);
        EXPECT_EQ(in.rec.mode, MODE_IQ) << "the mode switches, no point is converted";
        EXPECT_EQ(MATH_complex_polar(&in.rec), 0);
        EXPECT_EQ(in.rec.mode, MODE_AP);
        EXPECT_TRUE(in.unchanged());
    }
}

using BinaryOp = int (*)(MATH_DATA_COMPLEX *, MATH_DATA_COMPLEX *, MATH_DATA_COMPLEX *);
const struct {
    const char *name;
    BinaryOp op;
} kBinaryOps[] = {
    {"add", MATH_complex_add},
    {"sub", MATH_complex_sub},
    {"mul", MATH_complex_mul},
    {"div", MATH_complex_div},
};

TEST(BadInputComplex, TwoOperandOperationsRefuseNullPointersInEachPosition)
{
    for (const auto &o : kBinaryOps) {
        for (int operand = 0; operand < 3; ++operand) {
            for (Hole h : kHoles) {
                if (operand == 2 && h == kRecord) {
                    continue; // a null result is the in-place form
                }
                SCOPED_TRACE(testing::Message() << o.name << ", operand " << operand << ", hole "
                                                << h);
                Vector x(4, MODE_AP);
                Vector y(4, MODE_AP);
                Vector r(9, MODE_AP);
                Vector *v[3] = {&x, &y, &r};
                MATH_DATA_COMPLEX *p[3] = {&x.rec, &y.rec, &r.rec};
                p[operand] = punch(*v[operand], h);
                EXPECT_EQ(o.op(p[0], p[1], p[2]), 1);
                // Nothing has been changed: no conversion, no header.
                for (Vector *w : v) {
                    EXPECT_TRUE(w->unchanged());
                    EXPECT_EQ(w->rec.mode, MODE_AP);
                }
                EXPECT_EQ(r.rec.pointNum, 9);
            }
        }
    }
}

TEST(BadInputComplex, TwoOperandOperationsOnCountsThatDoNotFit)
{
    struct Case {
        int n;
        int m;
        int status;
        bool written; // points combined
    } cases[] = {
        {4, 3, 2, false}, {3, 4, 2, false}, {1, 4, 2, false}, {4, 0, 2, false},
        {4, -1, 2, false}, {4, INT_MIN, 2, false}, {0, 4, 2, false}, {INT_MIN, 4, 2, false},
        {0, 0, 0, false}, {-1, -1, 0, false}, {INT_MIN, INT_MIN, 0, false},
        {0, 1, 0, false}, {-5, 1, 0, false}, {4, 1, 0, true}, {4, 4, 0, true},
    };
    for (const auto &o : kBinaryOps) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << o.name << ": n " << c.n << ", m " << c.m);
            Vector x(c.n, MODE_AP, 2.0, 0.0);
            Vector y(c.m, MODE_AP, 1.0, 0.0);
            Vector r(9, MODE_AP);
            EXPECT_EQ(o.op(&x.rec, &y.rec, &r.rec), c.status);
            // The conversions and the result header are made before the counts
            // are compared; with n <= 0 no point is combined.
            EXPECT_EQ(x.rec.mode, MODE_IQ);
            EXPECT_EQ(y.rec.mode, MODE_IQ);
            EXPECT_EQ(r.rec.pointNum, c.n);
            EXPECT_EQ(r.rec.mode, MODE_IQ);
            EXPECT_TRUE(r.re.guards_intact());
            EXPECT_TRUE(r.im.guards_intact());
            if (!c.written) {
                EXPECT_TRUE(r.unchanged());
            }
        }
    }
}

TEST(BadInputComplex, NonFiniteAndExtremePointsAgainstStdComplex)
{
    // Every pair of these values as (f, g) and as (a, b): no crash, results
    // in the result arrays only, and sums, differences and products as
    // std::complex's component formulas give them.
    const double values[] = {kNaN, kInf, -kInf, 0.0, -0.0, 1.0, 1e308, 1e-310};
    for (double f : values) {
        for (double a : values) {
            for (double b : values) {
                SCOPED_TRACE(testing::Message() << "(" << f << ", 1) op (" << a << ", " << b << ")");
                Vector x(1, MODE_IQ, f, 1.0);
                Vector y(1, MODE_IQ, a, b);
                Vector r(9, MODE_AP);
                ASSERT_EQ(MATH_complex_add(&x.rec, &y.rec, &r.rec), 0);
                EXPECT_SAME_VALUE(r.re[0], f + a);
                EXPECT_SAME_VALUE(r.im[0], 1.0 + b);
                ASSERT_EQ(MATH_complex_sub(&x.rec, &y.rec, &r.rec), 0);
                EXPECT_SAME_VALUE(r.re[0], f - a);
                ASSERT_EQ(MATH_complex_mul(&x.rec, &y.rec, &r.rec), 0);
                EXPECT_SAME_VALUE(r.re[0], f * a - 1.0 * b);
                EXPECT_SAME_VALUE(r.im[0], f * b + a * 1.0);
                ASSERT_EQ(MATH_complex_div(&x.rec, &y.rec, &r.rec), 0);
                if (a == 0.0 && b == 0.0) {
                    EXPECT_SAME_BITS(r.re[0], 0.0) << "a zero divisor gives a zero point";
                    EXPECT_SAME_BITS(r.im[0], 0.0);
                } else if (std::isfinite(a) && std::isfinite(b) && std::fpclassify(f) != FP_SUBNORMAL &&
                           std::isfinite(f)) {
                    // (A subnormal dividend loses digits in its products with
                    // the scaled divisor; it is run for the absence of faults.)
                    const std::complex<long double> q =
                        std::complex<long double>(f, 1.0L) / std::complex<long double>(a, b);
                    EXPECT_REL(r.re[0], static_cast<double>(q.real()), 1e-15);
                    EXPECT_REL(r.im[0], static_cast<double>(q.imag()), 1e-15);
                }
                EXPECT_TRUE(r.re.guards_intact());
                EXPECT_TRUE(r.im.guards_intact());
                EXPECT_EQ(r.re[1], 3.0) << "only the point in use is written";
            }
        }
    }
}

TEST(BadInputComplex, NonFiniteSettingsOfTheOneOperandOperations)
{
    // Factors, points and phases that are not finite: each operation writes
    // the points in use with what its formula gives, and nothing beyond.
    for (double v : krevtest::kNonFinite) {
        SCOPED_TRACE(v);
        Vector iq(2, MODE_IQ);
        EXPECT_EQ(MATH_complex_scale(&iq.rec, v, nullptr), 0);
        EXPECT_SAME_VALUE(iq.re[0], 3.0 * v);
        EXPECT_EQ(iq.re[2], 3.0) << "only the points in use";
        Vector ap(2, MODE_AP);
        EXPECT_EQ(MATH_complex_scale(&ap.rec, v, nullptr), 0);
        EXPECT_EQ(ap.im[0], 4.0) << "the phase is kept";
        EXPECT_EQ(MATH_complex_set_element(&ap.rec, 1, MODE_IQ, v, 0.0), 0);
        EXPECT_SAME_VALUE(ap.re[1], std::sqrt(v * v));
        EXPECT_EQ(MATH_complex_set_element(&iq.rec, 1, MODE_AP, v, v), 0);
        EXPECT_TRUE(std::isnan(iq.re[1])) << "cos of a non-finite phase is NaN";
        Vector polar(2, MODE_AP, v, 0.0);
        EXPECT_EQ(MATH_complex_orthogonal(&polar.rec), 0);
        EXPECT_SAME_VALUE(polar.re[0], v * krevlin::detail::cr_cos(0.0));
        Vector rect(2, MODE_IQ, v, v);
        EXPECT_EQ(MATH_complex_polar(&rect.rec), 0);
        EXPECT_SAME_VALUE(rect.re[0], std::sqrt(v * v + v * v));
        EXPECT_TRUE(std::isnan(rect.im[0])) << "the phase of two non-finite parts";
        EXPECT_EQ(MATH_complex_conj(&rect.rec, nullptr), 0);
        for (Vector *w : {&iq, &ap, &polar, &rect}) {
            EXPECT_TRUE(w->re.guards_intact());
            EXPECT_TRUE(w->im.guards_intact());
        }
        EXPECT_EQ(iq.re[3], 3.0);
        EXPECT_EQ(ap.re[3], 3.0);
        EXPECT_SAME_VALUE(polar.re[3], v);
        EXPECT_SAME_VALUE(rect.re[3], v);
    }
}

TEST(BadInputComplex, NormPhaseOfNonFiniteInputs)
{
    struct Case {
        double I, Q, phase;
    } cases[] = {
        {kInf, 1.0, 0.0},                      // atan(0)
        {-kInf, 1.0, kPi},                     // atan(-0) + pi
        {-kInf, -1.0, -kPi},                   // atan(0) - pi
        {-kInf, 0.0, -kPi},                    // the negative real axis
        {1.0, kInf, cr_atan(kInf)},            // atan(+inf), not the axis constant
        {1.0, -kInf, cr_atan(-kInf)},
        {0.0, kInf, 1.570796326794897},        // I = 0: the axis constant
        {0.0, -kInf, -1.570796326794897},
        {-0.0, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        EXPECT_SAME_BITS(MATH_norm_phase(c.I, c.Q), c.phase) << c.I << ", " << c.Q;
    }
    for (double I : {kNaN, kInf, -kInf, 0.0, 1.0, -1.0}) {
        for (double Q : {kNaN, kInf, -kInf, 0.0, 1.0}) {
            const double p = MATH_norm_phase(I, Q);
            const bool nanExpected = std::isnan(I) || std::isnan(Q) ||
                                     (std::isinf(I) && std::isinf(Q));
            EXPECT_EQ(std::isnan(p), nanExpected) << I << ", " << Q;
            if (!nanExpected) {
                EXPECT_LE(std::fabs(p), kPi) << I << ", " << Q;
            }
        }
    }
}

TEST(BadInputComplex, PrintOfAbsentOrEmptyVectors)
{
    EXPECT_EQ(krevtest::capture_stdout([] { MATH_complex_print(nullptr); }), "");
    MATH_DATA_COMPLEX noArrays{2, MODE_IQ, nullptr, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_complex_print(&noArrays); }), "");
    for (int n : kNonPositiveCounts) {
        MATH_DATA_COMPLEX empty{n, MODE_IQ, nullptr, nullptr};
        EXPECT_EQ(krevtest::capture_stdout([&] { MATH_complex_print(&empty); }),
                  "Complex Vector: point number = " + std::to_string(n) + ", mode = I/Q\n\n");
    }
}

} // namespace
