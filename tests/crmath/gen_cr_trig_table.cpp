// SPDX-License-Identifier: BSD-3-Clause
// Prints the constants of src/detail/cr_trig.cpp, computed with MPFR at 400
// bits: pi/2 in four parts for the range reduction (three of 31 significant
// bits, so that k times each is exact for |k| < 2^22, and the rest rounded
// to a double), -1/6 as a double-double, and sin and cos of i/256 for
// 0 <= i <= 201 as double-doubles (each the double nearest the value, then
// the double nearest the remainder). Not a test: run it by hand
// (./build/default/tests/gen_cr_trig_table) and paste its output.
#include <mpfr.h>

#include <cstdio>

namespace {

const mpfr_prec_t kPrec = 400;

// The double nearest v rounded to `bits` significant bits; v -= it.
double take(mpfr_t v, int bits)
{
    mpfr_t t;
    mpfr_init2(t, bits);
    mpfr_set(t, v, MPFR_RNDN);
    const double d = mpfr_get_d(t, MPFR_RNDN); // exact: bits <= 53
    mpfr_sub_d(v, v, d, MPFR_RNDN);
    mpfr_clear(t);
    return d;
}

void print_dd(mpfr_t v, const char *sep)
{
    mpfr_t w;
    mpfr_init2(w, kPrec);
    mpfr_set(w, v, MPFR_RNDN);
    const double hi = take(w, 53);
    const double lo = take(w, 53);
    std::printf("{%a, %a}%s", hi, lo, sep);
    mpfr_clear(w);
}

} // namespace

int main()
{
    mpfr_t v, a, s, c;
    mpfr_inits2(kPrec, v, a, s, c, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_div_2ui(v, v, 1, MPFR_RNDN);
    const double p1 = take(v, 31);
    const double p2 = take(v, 31);
    const double p3 = take(v, 31);
    const double p4 = take(v, 53);
    std::printf("// pi/2 = P1 + P2 + P3 + P4 + %.3g\n", mpfr_get_d(v, MPFR_RNDN));
    std::printf("constexpr double kP1 = %a;\nconstexpr double kP2 = %a;\n", p1, p2);
    std::printf("constexpr double kP3 = %a;\nconstexpr double kP4 = %a;\n", p3, p4);
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_ui_div(v, 2, v, MPFR_RNDN);
    std::printf("constexpr double kTwoOverPi = %a;\n", mpfr_get_d(v, MPFR_RNDN));
    mpfr_set_si(v, -1, MPFR_RNDN);
    mpfr_div_ui(v, v, 6, MPFR_RNDN);
    std::printf("constexpr DD kMinusSixth = ");
    print_dd(v, ";\n");
    std::printf("// {sin(i/256), cos(i/256)}, i = 0, ..., 201\nconst DD kSinCos[202][2] = {\n");
    for (int i = 0; i <= 201; ++i) {
        mpfr_set_si(a, i, MPFR_RNDN);
        mpfr_div_2ui(a, a, 8, MPFR_RNDN);
        mpfr_sin_cos(s, c, a, MPFR_RNDN);
        std::printf("    {");
        print_dd(s, ", ");
        print_dd(c, "},\n");
    }
    std::printf("};\n");
    mpfr_clears(v, a, s, c, static_cast<mpfr_ptr>(nullptr));
    return 0;
}
