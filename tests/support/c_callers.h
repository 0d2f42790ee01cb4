/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * c_callers.h - calls made the way a C caller makes them.
 *
 * A C program may hold any int in an enumeration object and pass it where
 * the library's prototypes take MATH_ENUM_COMPLEX_MODE or store it in a
 * record's MATH_ENUM_MATRIX_MDIM field: C gives an enumeration the range of
 * its integer type. C++ does not (7 is outside the range of an enumeration
 * whose enumerators are 0 and 1), so the tests cannot form such a value
 * themselves; these helpers, compiled as C, do it for them.
 */
#ifndef KREVLIN_TESTS_C_CALLERS_H
#define KREVLIN_TESTS_C_CALLERS_H

#include "MATH_complex_computation.h"
#include "MATH_matrix_computation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The field as an int, written and read as C does. */
void krevtest_c_set_complex_mode(MATH_DATA_COMPLEX *data, int mode);
int krevtest_c_complex_mode(const MATH_DATA_COMPLEX *data);
void krevtest_c_set_matrix_order(MATH_DATA_MATRIX *matrix, int order);
int krevtest_c_matrix_order(const MATH_DATA_MATRIX *matrix);

/* The functions that take a mode by value, called with an int. */
int krevtest_c_complex_create_new(MATH_DATA_COMPLEX *data, int pointNum, int mode);
int krevtest_c_complex_create_ext(MATH_DATA_COMPLEX *data, double *real_amp_Buf,
                                  double *imag_pha_Buf, int pointNum, int mode);
int krevtest_c_complex_set_element(MATH_DATA_COMPLEX *data, int id, int mode,
                                   double real_amp_Data, double imag_pha_Data);

#ifdef __cplusplus
}
#endif

#endif /* KREVLIN_TESTS_C_CALLERS_H */
