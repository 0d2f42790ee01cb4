/*
 * Faults the fuzz harnesses (fuzz/) found, each shown by the smallest call
 * that met it. Under the sanitizer build these calls were reported before the
 * library was mended; here they must also give the documented results.
 */
#include "MATH_complex_computation.h"

#include "test_util.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A C caller may hold any 32-bit value in a complex vector's mode, and pass
// any as a mode argument. The library used to load such a value as the C++
// enumeration, which is undefined outside MODE_IQ and MODE_AP (the sanitizer
// build reported it); it now reads and copies the integer. These helpers make
// the calls as a C caller does; their own handling of the value is not what
// is under test, so the sanitizer does not look at them.
#define KREVTEST_AS_A_C_CALLER __attribute__((no_sanitize("undefined")))

KREVTEST_AS_A_C_CALLER int create_new(MATH_DATA_COMPLEX *v, int n, int32_t mode)
{
    MATH_ENUM_COMPLEX_MODE m;
    std::memcpy(&m, &mode, sizeof m);
    return MATH_complex_create_new(v, n, m);
}

KREVTEST_AS_A_C_CALLER int create_ext(MATH_DATA_COMPLEX *v, double *a, double *b, int n,
                                      int32_t mode)
{
    MATH_ENUM_COMPLEX_MODE m;
    std::memcpy(&m, &mode, sizeof m);
    return MATH_complex_create_ext(v, a, b, n, m);
}

KREVTEST_AS_A_C_CALLER int set_element(MATH_DATA_COMPLEX *v, int id, int32_t mode, double x,
                                       double y)
{
    MATH_ENUM_COMPLEX_MODE m;
    std::memcpy(&m, &mode, sizeof m);
    return MATH_complex_set_element(v, id, m, x, y);
}

int32_t mode_int(const MATH_DATA_COMPLEX &v)
{
    int32_t m;
    std::memcpy(&m, &v.mode, sizeof m);
    return m;
}

TEST(FuzzFindings, ComplexModeOutsideTheEnumeratorsIsHeldAsTheInt)
{
    for (int32_t mode : {2, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(mode);
        MATH_DATA_COMPLEX v{};
        ASSERT_EQ(create_new(&v, 2, mode), 0);
        EXPECT_EQ(mode_int(v), mode);
        v.real_amp[0] = 2.0;
        v.imag_pha[0] = 0.0;

        // Printed as "A/P": every mode but MODE_IQ.
        const std::string text = krevtest::capture_stdout([&] { MATH_complex_print(&v); });
        EXPECT_NE(text.find("mode = A/P\n"), std::string::npos) << text;

        // A point given in the record's own (unknown) form is stored as it comes.
        ASSERT_EQ(set_element(&v, 1, mode, 3.0, 4.0), 0);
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
        EXPECT_EQ(mode_int(out), mode);
        EXPECT_EQ(ra[0], 4.0);
        ASSERT_EQ(MATH_complex_conj(&v, &out), 0);
        EXPECT_EQ(mode_int(out), mode);

        // Not MODE_AP: polar converts it (and sets MODE_AP).
        double wa[2] = {0.0, -1.0}, wp[2] = {1.0, 0.0};
        MATH_DATA_COMPLEX w{2, MODE_IQ, wa, wp};
        std::memcpy(&w.mode, &mode, sizeof mode);
        ASSERT_EQ(MATH_complex_polar(&w), 0);
        EXPECT_EQ(mode_int(w), MODE_AP);
        EXPECT_EQ(wa[0], 1.0);
        EXPECT_EQ(wp[1], -3.141592653589793);

        // Not MODE_IQ: orthogonal converts it, and so do the two-operand
        // operations, whose result is MODE_IQ.
        ASSERT_EQ(create_ext(&w, wa, wp, 2, mode), 0);
        EXPECT_EQ(mode_int(w), mode);
        wa[0] = 2.0;
        wp[0] = 0.0;
        ASSERT_EQ(MATH_complex_add(&w, &v, nullptr), 0);
        EXPECT_EQ(mode_int(w), MODE_IQ);
        EXPECT_EQ(mode_int(v), MODE_IQ);
        EXPECT_EQ(wa[0], 4.0);

        EXPECT_EQ(MATH_complex_delete_new(&v), 0);
    }
}

} // namespace
