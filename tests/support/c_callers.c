/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * c_callers.c - see c_callers.h. Compiled as C.
 */
#include "c_callers.h"

/* These functions take enum arguments as plain int, cast them, and either access the record's
   field or forward to the library and return its status unchanged. C permits casting an int that
   matches no enumerator, whereas in C++ a value outside the enum's range can be undefined
   behaviour. */
void krevtest_c_set_complex_mode(MATH_DATA_COMPLEX *data, int mode)
{
    data->mode = (MATH_ENUM_COMPLEX_MODE)mode;
}

int krevtest_c_complex_mode(const MATH_DATA_COMPLEX *data)
{
    return (int)data->mode;
}

void krevtest_c_set_matrix_order(MATH_DATA_MATRIX *matrix, int order)
{
    /* No range check here: an order matching no enumerator is stored too, and the matrix's other
       fields stay as they were. */
    matrix->majorDim = (MATH_ENUM_MATRIX_MDIM)order;
}

int krevtest_c_matrix_order(const MATH_DATA_MATRIX *matrix)
{
    return (int)matrix->majorDim;
}

int krevtest_c_complex_create_new(MATH_DATA_COMPLEX *data, int pointNum, int mode)
{
    return MATH_complex_create_new(data, pointNum, (MATH_ENUM_COMPLEX_MODE)mode);
}

int krevtest_c_complex_create_ext(MATH_DATA_COMPLEX *data, double *real_amp_Buf,
                                  double *imag_pha_Buf, int pointNum, int mode)
{
    return MATH_complex_create_ext(data, real_amp_Buf, imag_pha_Buf, pointNum,
                                   (MATH_ENUM_COMPLEX_MODE)mode);
}

int krevtest_c_complex_set_element(MATH_DATA_COMPLEX *data, int id, int mode,
                                   double real_amp_Data, double imag_pha_Data)
{
    return MATH_complex_set_element(data, id, (MATH_ENUM_COMPLEX_MODE)mode, real_amp_Data,
                                    imag_pha_Data);
}
