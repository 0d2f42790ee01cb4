// SPDX-License-Identifier: BSD-3-Clause
// Writes the table of src/detail/cr_atan.cpp: for c = i/256 (i = 0 .. 256)
// the double-doubles nearest atan(c), pi/2 - atan(c), pi - atan(c) and
// pi/2 + atan(c) (each hi the double nearest the value, lo the double nearest
// the rest), from MPFR at 400 bits. Not a test: run it and paste its output
// over the table when the table's layout changes.
//   build/default/tests/gen_atan_table > table.txt
#include <mpfr.h>

#include <cstdio>

namespace {

void print_dd(mpfr_t v)
{
    mpfr_t rest;
    mpfr_init2(rest, 400);
    const double hi = mpfr_get_d(v, MPFR_RNDN);
    mpfr_sub_d(rest, v, hi, MPFR_RNDN);
    const double lo = mpfr_get_d(rest, MPFR_RNDN);
    std::printf("%a, %a", hi, lo);
    mpfr_clear(rest);
}

} // namespace

int main()
{
    mpfr_t c, a, pi, half_pi, v;
    mpfr_inits2(400, c, a, pi, half_pi, v, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(pi, MPFR_RNDN);
    mpfr_div_2ui(half_pi, pi, 1, MPFR_RNDN);
    const char *names[4] = {"atan(c)", "pi/2 - atan(c)", "pi - atan(c)", "pi/2 + atan(c)"};
    for (int k = 0; k < 4; ++k) {
        std::printf("    // %s\n", names[k]);
        for (int i = 0; i <= 256; ++i) {
            mpfr_set_ui(c, static_cast<unsigned>(i), MPFR_RNDN);
            mpfr_div_2ui(c, c, 8, MPFR_RNDN);
            mpfr_atan(a, c, MPFR_RNDN);
            switch (k) {
            case 0: mpfr_set(v, a, MPFR_RNDN); break;
            case 1: mpfr_sub(v, half_pi, a, MPFR_RNDN); break;
            case 2: mpfr_sub(v, pi, a, MPFR_RNDN); break;
            default: mpfr_add(v, half_pi, a, MPFR_RNDN); break;
            }
            std::printf("    ");
            print_dd(v);
            std::printf(",\n");
        }
    }
    mpfr_clears(c, a, pi, half_pi, v, static_cast<mpfr_ptr>(nullptr));
    return 0;
}
