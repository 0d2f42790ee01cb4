// SPDX-License-Identifier: BSD-3-Clause
/*
 * Complex vectors: the records (create, delete, set an element) and their
 * printed text.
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

// ------------------------------------------------------- create and delete

// The refusals of create_new are one table with create_ext's, in
// test_bad_input.cpp (BadInputComplex.CreateRefusesAndLeavesTheRecord).

TEST(MathComplexCreate, NewMakesZeroPointsAndDeleteReleasesThem)
{
    krevtest::AllocScope scope;
    double a = 1.0;
    double b = 2.0;
    // The record starts with a count and pointers of its own. Creation overwrites them without
    // releasing anything; a and b are locals, so freeing them would be an error, and a caller must
    // delete a record that owns arrays before making it anew.
    MATH_DATA_COMPLEX rec{3, MODE_IQ, &a, &b};
    ASSERT_EQ(MATH_complex_create_new(&rec, 9, MODE_AP), 0);
    EXPECT_EQ(rec.pointNum, 9);
    EXPECT_EQ(rec.mode, MODE_AP);
    ASSERT_NE(rec.real_amp, nullptr);
    ASSERT_NE(rec.imag_pha, nullptr);
    EXPECT_NE(rec.real_amp, rec.imag_pha);
    for (int i = 0; i < 9; ++i) {
        EXPECT_SAME_BITS(rec.real_amp[i], 0.0);
        EXPECT_SAME_BITS(rec.imag_pha[i], 0.0);
    }
    // One block for each of the two arrays, which must be separate.
    EXPECT_EQ(krevtest::alloc_live(), 2);

    // Delete clears both pointers and the count. This is what lets the second delete below find
    // nothing to release and answer 2 instead of freeing the blocks again.
    EXPECT_EQ(MATH_complex_delete_new(&rec), 0);
    EXPECT_EQ(rec.real_amp, nullptr);
    EXPECT_EQ(rec.imag_pha, nullptr);
    EXPECT_EQ(rec.pointNum, 0);
    EXPECT_EQ(rec.mode, MODE_AP) << "delete keeps the mode";
    EXPECT_EQ(krevtest::alloc_live(), 0);

    EXPECT_EQ(MATH_complex_delete_new(&rec), 2) << "second delete reports, releases nothing";
    EXPECT_EQ(MATH_complex_delete_new(nullptr), 1);

    // A deleted record may be made anew.
    ASSERT_EQ(MATH_complex_create_new(&rec, 1, MODE_IQ), 0);
    EXPECT_EQ(MATH_complex_delete_new(&rec), 0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(MathComplexCreate, EveryAllocationFailureOfNew)
{
    double a = 1.0;
    double b = 2.0;
    const MATH_DATA_COMPLEX before{77, MODE_AP, &a, &b};
    // k is 0 for the run in which nothing fails, otherwise the number of the allocation that
    // fails. The total returned at the end is the number of allocations made by creation, here one
    // for each array.
    const long total = krevtest::for_each_alloc_failure([&](long k) {
        // Each run starts from a fresh copy, because a successful creation changes the record.
        MATH_DATA_COMPLEX rec = before;
        const int status = MATH_complex_create_new(&rec, 16, MODE_IQ);
        if (k == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(MATH_complex_delete_new(&rec), 0);
        } else {
            EXPECT_EQ(status, 3) << "allocation " << k << " failed";
            // With k = 2 the first array already exists when the second one fails. It has to be
            // released and the record left alone, so the new pointers may be stored only after
            // both allocations have succeeded.
            EXPECT_TRUE(same_record(rec, before)) << "allocation " << k << " failed";
        }
        EXPECT_EQ(krevtest::alloc_live(), 0) << "allocation " << k << " failed: leak";
    });
    EXPECT_EQ(total, 2);
}

TEST(MathComplexDelete, OneArrayAbsentStillReleasesTheOther)
{
    for (int absent = 0; absent < 2; ++absent) {
        krevtest::AllocScope scope;
        MATH_DATA_COMPLEX rec{};
        ASSERT_EQ(MATH_complex_create_new(&rec, 5, MODE_AP), 0);
        // Releasing one array through the address of its field leaves a record with a single
        // array, the left one or the right one depending on absent.
        ASSERT_EQ(MATH_buffer_delete(absent == 0 ? &rec.real_amp : &rec.imag_pha), 0);
        // Status 2 reports the missing array but does not mean that nothing was done: the other
        // array is released and the fields are cleared all the same.
        EXPECT_EQ(MATH_complex_delete_new(&rec), 2) << "absent " << absent;
        EXPECT_EQ(rec.real_amp, nullptr);
        EXPECT_EQ(rec.imag_pha, nullptr);
        EXPECT_EQ(rec.pointNum, 0);
        EXPECT_EQ(rec.mode, MODE_AP);
        EXPECT_EQ(krevtest::alloc_live(), 0) << "absent " << absent;
    }
}

TEST(MathComplexDelete, OneBlockBehindBothFieldsIsReleasedOnce)
{
    krevtest::AllocScope scope;
    double *block = nullptr;
    ASSERT_EQ(MATH_buffer_create(&block, 4), 0);
    MATH_DATA_COMPLEX rec{};
    // Wrapping accepts the same block for both fields. Delete then has to notice that the pointers
    // are equal, since freeing each field in turn would free the block twice.
    ASSERT_EQ(MATH_complex_create_ext(&rec, block, block, 4, MODE_IQ), 0);
    EXPECT_EQ(MATH_complex_delete_new(&rec), 0);
    EXPECT_EQ(rec.real_amp, nullptr);
    EXPECT_EQ(rec.imag_pha, nullptr);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

TEST(MathComplexCreate, ExtStatusesAndWrapping)
{
    krevtest::AllocScope scope;
    double re[3] = {1, 2, 3};
    double im[3] = {4, 5, 6};
    double x = 0.0;
    // A recognisable earlier content, so that a refused call which had stored even one field would
    // show in same_record.
    const MATH_DATA_COMPLEX before{42, MODE_AP, &x, &x};
    MATH_DATA_COMPLEX rec = before;
    struct Case {
        MATH_DATA_COMPLEX *data;
        double *re, *im;
        int pointNum, status;
        const char *what;
    } cases[] = {
        {nullptr, re, im, 3, 1, "null record"},
        {&rec, nullptr, im, 3, 1, "null real/amplitude array"},
        {&rec, re, nullptr, 3, 1, "null imaginary/phase array"},
        {&rec, nullptr, im, 0, 1, "null array tested before the count"},
        {&rec, re, im, 0, 2, "zero count"},
        {&rec, re, im, -1, 2, "negative count"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MATH_complex_create_ext(c.data, c.re, c.im, c.pointNum, MODE_IQ), c.status)
            << c.what;
        EXPECT_TRUE(same_record(rec, before)) << c.what;
    }
    // The wrapped arrays still belong to the caller. Here they are on the stack, so this record
    // must not be given to MATH_complex_delete_new, which frees what the fields point to.
    ASSERT_EQ(MATH_complex_create_ext(&rec, re, im, 3, MODE_IQ), 0);
    EXPECT_EQ(rec.pointNum, 3);
    EXPECT_EQ(rec.mode, MODE_IQ);
    EXPECT_EQ(rec.real_amp, re) << "wrapped, not copied";
    EXPECT_EQ(rec.imag_pha, im);
    EXPECT_EQ(re[1], 2.0);
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

// ------------------------------------------------------------ set_element

TEST(MathComplexSetElement, Statuses)
{
    Vec v({1, 2, 3}, {4, 5, 6}, MODE_IQ);
    EXPECT_EQ(MATH_complex_set_element(nullptr, 0, MODE_IQ, 9, 9), 1);
    EXPECT_EQ(MATH_complex_set_element(&v.rec, -1, MODE_IQ, 9, 9), 2);
    EXPECT_EQ(MATH_complex_set_element(&v.rec, 3, MODE_IQ, 9, 9), 2) << "id equal to pointNum";
    // The given form differs from the record's here, so the range check has to come before the
    // converted values are stored, too.
    EXPECT_EQ(MATH_complex_set_element(&v.rec, 1 << 30, MODE_AP, 9, 9), 2);
    // This copy shares the arrays of v, so a write made through it would also be caught by the
    // check of v at the end.
    MATH_DATA_COMPLEX noArray = v.rec;
    noArray.imag_pha = nullptr;
    EXPECT_EQ(MATH_complex_set_element(&noArray, 0, MODE_IQ, 9, 9), 1);
    EXPECT_EQ(MATH_complex_set_element(&noArray, 7, MODE_IQ, 9, 9), 1) << "null before range";
    noArray = v.rec;
    noArray.real_amp = nullptr;
    EXPECT_EQ(MATH_complex_set_element(&noArray, 0, MODE_IQ, 9, 9), 1);
    EXPECT_TRUE(v.holds({1, 2, 3}, {4, 5, 6}));
    EXPECT_EQ(v.rec.mode, MODE_IQ);
}

TEST(MathComplexSetElement, ConvertsIntoTheRecordsForm)
{
    // in1 and in2 are read in givenMode, out1 and out2 are expected in recordMode. When the forms
    // agree the numbers pass through untouched, so a phase of 7.0 stays 7.0; otherwise (3, 4) in
    // I/Q is stored as 5 and atan2(4, 3).
    struct Case {
        MATH_ENUM_COMPLEX_MODE recordMode, givenMode;
        double in1, in2, out1, out2;
        const char *what;
    } cases[] = {
        {MODE_IQ, MODE_IQ, 3.0, -4.0, 3.0, -4.0, "same form: stored unchanged"},
        {MODE_IQ, MODE_IQ, -0.0, kInf, -0.0, kInf, "same form: even -0 and inf"},
        {MODE_AP, MODE_AP, 2.0, 7.0, 2.0, 7.0, "same form: phase not wrapped"},
        {MODE_AP, MODE_IQ, 3.0, 4.0, 5.0, std::atan2(4.0, 3.0), "I/Q into A/P"},
        {MODE_AP, MODE_IQ, -1.0, 0.0, 1.0, -kPiConst, "negative real axis"},
        {MODE_AP, MODE_IQ, 0.0, -2.0, 2.0, -kHalfPiConst, "negative imaginary axis"},
        {MODE_AP, MODE_IQ, 0.0, 0.0, 0.0, 0.0, "origin"},
        {MODE_IQ, MODE_AP, 2.0, M_PI / 3, polar_point(2.0, M_PI / 3).real(),
         polar_point(2.0, M_PI / 3).imag(), "A/P into I/Q"},
        {MODE_IQ, MODE_AP, 1.0, 7.0, polar_point(1.0, 7.0).real(), polar_point(1.0, 7.0).imag(),
         "phase beyond pi"},
        {MODE_IQ, MODE_AP, -2.0, 0.5, polar_point(-2.0, 0.5).real(), polar_point(-2.0, 0.5).imag(),
         "negative amplitude"},
    };
    for (const Case &c : cases) {
        Vec v({10, 11, 12}, {20, 21, 22}, c.recordMode);
        ASSERT_EQ(MATH_complex_set_element(&v.rec, 1, c.givenMode, c.in1, c.in2), 0) << c.what;
        EXPECT_SAME_BITS(v.re(1), c.out1) << c.what;
        // The second value is allowed one ulp, as the expected phase of (3, 4) comes from atan2
        // and not from the library's own phase function.
        EXPECT_ULP(v.im(1), c.out2, 1) << c.what;
        EXPECT_EQ(v.rec.mode, c.recordMode) << c.what << ": the record's form never changes";
        // Element 1 is compared with itself here, so what this line tests is that its neighbours 0
        // and 2 kept their values.
        EXPECT_TRUE(v.holds({10, v.re(1), 12}, {20, v.im(1), 22})) << c.what;
    }
}

// ------------------------------------------------------------------ print

TEST(MathComplexPrint, ExactText)
{
    Vec iq({1, 3}, {2, 4}, MODE_IQ);
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_complex_print(&iq.rec); }),
              "Complex Vector: point number = 2, mode = I/Q\n"
              "data0 = (1.000000, 2.000000)\n"
              "data1 = (3.000000, 4.000000)\n"
              "\n");
    // Numbers are printed with six decimals and no exponent: 1e10 is written out in full, and
    // -4e-7 rounds to zero but keeps its minus sign.
    Vec ap({-0.5, 1e10, 2.25}, {-3.141592653589793, 0, -4e-7}, MODE_AP);
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_complex_print(&ap.rec); }),
              "Complex Vector: point number = 3, mode = A/P\n"
              "data0 = (-0.500000, -3.141593)\n"
              "data1 = (10000000000.000000, 0.000000)\n"
              "data2 = (2.250000, -0.000000)\n"
              "\n");
    // Null arrays are acceptable when the count is zero: the heading and the closing blank line
    // still appear. With a count of 2 and one null array, as in the next test, nothing is printed
    // at all.
    MATH_DATA_COMPLEX empty{0, MODE_IQ, nullptr, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_complex_print(&empty); }),
              "Complex Vector: point number = 0, mode = I/Q\n\n");
}

TEST(MathComplexPrint, NothingForARecordWithoutData)
{
    EXPECT_EQ(krevtest::capture_stdout([] { MATH_complex_print(nullptr); }), "");
    double re[2] = {1, 2};
    MATH_DATA_COMPLEX noIm{2, MODE_IQ, re, nullptr};
    EXPECT_EQ(krevtest::capture_stdout([&] { MATH_complex_print(&noIm); }), "");
}

} // namespace
