// SPDX-License-Identifier: BSD-3-Clause
/*
 * Orvik_required_interface.cpp - the RF module's adapters over MEMM, MATH and
 * DSP, the index-axis fits and the derivative. The cosine and circle fits
 * declared in the same header are in detail/rf_fits.cpp.
 */
#include "Orvik_required_interface.h"

#include "DSP_filtering.h"
#include "MATH_complex_computation.h"
#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"
#include "MATH_polynomial.h"
#include "MATH_statistics.h"
#include "MEMM_buffer_operation.h"
#include "detail/buffer_adapter.h"

#include <cmath>

namespace {

// The 32-tap least-squares slope filter: coefficient k weighs the sample
// 15.5 - k places after the window centre; 2728 is the sum of (15.5 - k)^2
// over the 32 taps, so the filter gives the slope of the fitted line.
constexpr int kDerTaps = 32;
constexpr double kDerNorm = 2728.0;

using ComplexOp = int (*)(MATH_DATA_COMPLEX *, MATH_DATA_COMPLEX *, MATH_DATA_COMPLEX *);

// Wraps three pairs of arrays (c1, c2, c3 in that order, the first failure
// ending the call) and makes one two-operand operation.
int complex_binary(ComplexOp op, double *i1, double *q1, int n1, double *i2, double *q2, int n2,
                   double *i3, double *q3, int n3) noexcept
{
    ORVIK_DATA_COMPLEX c1{};
    ORVIK_DATA_COMPLEX c2{};
    ORVIK_DATA_COMPLEX c3{};
    int status = MATH_complex_create_ext(&c1, i1, q1, n1, MODE_IQ);
    if (status != 0) {
        return status;
    }
    status = MATH_complex_create_ext(&c2, i2, q2, n2, MODE_IQ);
    if (status != 0) {
        return status;
    }
    status = MATH_complex_create_ext(&c3, i3, q3, n3, MODE_IQ);
    if (status != 0) {
        return status;
    }
    return op(&c1, &c2, &c3);
}

} // namespace

extern "C" {

/* ---------------------------------------------------------------- buffers */

int Orvik_common_buffer_create(double **buf, int pointNum) noexcept
{
    return krevlin::detail::buffer_create(buf, pointNum);
}

int Orvik_common_buffer_delete(double **buf) noexcept
{
    return krevlin::detail::buffer_delete(buf);
}

int Orvik_common_buffer_copy(double *destBuf, double *srcBuf, int pointNum) noexcept
{
    return krevlin::detail::buffer_copy(destBuf, srcBuf, pointNum);
}

int Orvik_common_buffer_init_linear(double *destBuf, double initValue, double stepValue,
                                    int pointNum) noexcept
{
    return krevlin::detail::buffer_init_linear(destBuf, initValue, stepValue, pointNum);
}

/* ------------------------------------------------------ direct I/Q arithmetic */

int Orvik_common_complex_sub_scale(double *buf_I1, double *buf_Q1, double *buf_I2,
                                   double *buf_Q2, double data_scale, int pointNum) noexcept
{
    // The second operand may alias the first: each element is read before
    // it is written, one index at a time.
    for (int i = 0; i < pointNum; ++i) {
        buf_I1[i] = buf_I1[i] - data_scale * buf_I2[i];
        buf_Q1[i] = buf_Q1[i] - data_scale * buf_Q2[i];
    }
    return 0;
}

int Orvik_common_complex_abs_vector_float(double *buf_I, double *buf_Q, double *buf_A,
                                          int pointNum) noexcept
{
    for (int i = 0; i < pointNum; ++i) {
        const double vi = buf_I[i];
        const double vq = buf_Q[i];
        buf_A[i] = std::sqrt(vi * vi + vq * vq);
    }
    return 0;
}

int Orvik_common_complex_abs_vector_long(int32_t *buf_I, int32_t *buf_Q, double *buf_A,
                                         int pointNum) noexcept
{
    for (int i = 0; i < pointNum; ++i) {
        // Converted before squaring: 2e9 squared does not fit 32 bits.
        const double vi = static_cast<double>(buf_I[i]);
        const double vq = static_cast<double>(buf_Q[i]);
        buf_A[i] = std::sqrt(vi * vi + vq * vq);
    }
    return 0;
}

double Orvik_common_complex_abs(double data_I, double data_Q) noexcept
{
    return std::sqrt(data_I * data_I + data_Q * data_Q);
}

double Orvik_common_complex_angle(double data_I, double data_Q) noexcept
{
    return MATH_norm_phase(data_I, data_Q);
}

/* --------------------------------------------------------- complex wrappers */

int Orvik_common_complex_add(double *buf_I1, double *buf_Q1, double *buf_I2, double *buf_Q2,
                             double *buf_I3, double *buf_Q3, int pointNum) noexcept
{
    return complex_binary(MATH_complex_add, buf_I1, buf_Q1, pointNum, buf_I2, buf_Q2, pointNum,
                          buf_I3, buf_Q3, pointNum);
}

int Orvik_common_complex_div(double *buf_I1, double *buf_Q1, double *buf_I2, double *buf_Q2,
                             double *buf_I3, double *buf_Q3, int pointNum) noexcept
{
    return complex_binary(MATH_complex_div, buf_I1, buf_Q1, pointNum, buf_I2, buf_Q2, pointNum,
                          buf_I3, buf_Q3, pointNum);
}

int Orvik_common_complex_mul_const(double *buf_I1, double *buf_Q1, double data_I2,
                                   double data_Q2, double *buf_I3, double *buf_Q3,
                                   int pointNum) noexcept
{
    // The constant is a one-point vector, broadcast over every point.
    double constI = data_I2;
    double constQ = data_Q2;
    return complex_binary(MATH_complex_mul, buf_I1, buf_Q1, pointNum, &constI, &constQ, 1,
                          buf_I3, buf_Q3, pointNum);
}

int Orvik_common_complex_div_const(double *buf_I1, double *buf_Q1, double data_I2,
                                   double data_Q2, double *buf_I3, double *buf_Q3,
                                   int pointNum) noexcept
{
    double constI = data_I2;
    double constQ = data_Q2;
    return complex_binary(MATH_complex_div, buf_I1, buf_Q1, pointNum, &constI, &constQ, 1,
                          buf_I3, buf_Q3, pointNum);
}

int Orvik_common_complex_polar(double *buf_I, double *buf_Q, int pointNum) noexcept
{
    ORVIK_DATA_COMPLEX c_data{};
    const int status = MATH_complex_create_ext(&c_data, buf_I, buf_Q, pointNum, MODE_IQ);
    if (status != 0) {
        return status;
    }
    return MATH_complex_polar(&c_data);
}

int Orvik_common_complex_polar_d(double *buf_I, double *buf_Q, double *buf_A, double *buf_P,
                                 int pointNum) noexcept
{
    // A failed copy is not reported: the record below then converts what
    // buf_A and buf_P already hold.
    MEMM_buffer_init(buf_A, 0.0, 0.0, buf_I, pointNum, 2);
    MEMM_buffer_init(buf_P, 0.0, 0.0, buf_Q, pointNum, 2);
    ORVIK_DATA_COMPLEX c_data{};
    const int status = MATH_complex_create_ext(&c_data, buf_A, buf_P, pointNum, MODE_IQ);
    if (status != 0) {
        return status;
    }
    return MATH_complex_polar(&c_data);
}

int Orvik_common_complex_orthogonal(double *buf_A, double *buf_P, int pointNum) noexcept
{
    ORVIK_DATA_COMPLEX c_data{};
    const int status = MATH_complex_create_ext(&c_data, buf_A, buf_P, pointNum, MODE_AP);
    if (status != 0) {
        return status;
    }
    return MATH_complex_orthogonal(&c_data);
}

/* ------------------------------------------------------ matrices and solver */

int Orvik_common_matrix_create(ORVIK_DATA_MATRIX *matrix, int rowNum, int colNum) noexcept
{
    MATH_matrix_init(matrix);
    return MATH_matrix_create_new(matrix, rowNum, colNum);
}

int Orvik_common_matrix_create_ext(ORVIK_DATA_MATRIX *matrix, int rowNum, int colNum,
                                   double *extBuf) noexcept
{
    MATH_matrix_init(matrix);
    return MATH_matrix_create_ext(matrix, rowNum, colNum, extBuf);
}

int Orvik_common_matrix_delete(ORVIK_DATA_MATRIX *matrix) noexcept
{
    return MATH_matrix_delete_new(matrix);
}

int Orvik_common_matrix_set_element(MATH_DATA_MATRIX *matrixIn, int rowId, int colId,
                                    double elemData) noexcept
{
    MATH_matrix_set_element(matrixIn, rowId, colId, elemData);
    return 0;
}

int Orvik_common_matrix_add(ORVIK_DATA_MATRIX *matrix1, ORVIK_DATA_MATRIX *matrix2,
                            ORVIK_DATA_MATRIX *matrixOut) noexcept
{
    return MATH_matrix_add(matrix1, matrix2, matrixOut);
}

int Orvik_common_matrix_mul(ORVIK_DATA_MATRIX *matrix1, ORVIK_DATA_MATRIX *matrix2,
                            ORVIK_DATA_MATRIX *matrixOut) noexcept
{
    return MATH_matrix_mul(matrix1, matrix2, matrixOut);
}

int Orvik_common_linear_fit(ORVIK_DATA_MATRIX *A, double *b, double *x) noexcept
{
    return MATH_linear_equations_solver(A, b, x);
}

int Orvik_common_buffer_shift(double *buf, int point_num, int shift_num) noexcept
{
    return DSP_data_shift(buf, point_num, shift_num);
}

void Orvik_common_gen_circle(double x0, double y0, double a) noexcept
{
    static_cast<void>(x0);
    static_cast<void>(y0);
    static_cast<void>(a);
}

/* ------------------------------------------------- index-axis fits, derivative */

int Orvik_common_poly_fit(const double *data, int pointNum, int poly_order, double *coef) noexcept
{
    double *buf_x = nullptr;
    if (Orvik_common_buffer_create(&buf_x, pointNum) == 0) {
        Orvik_common_buffer_init_linear(buf_x, 0.0, 1.0, pointNum);
    }
    // A refusal of the fit (status 1 or 2) leaves coef unchanged and is no
    // failure of this routine; status 3 says its design matrix could not be
    // made, which is reported like an axis that could not be made.
    const int fitted = MATH_poly_fit(buf_x, data, pointNum, poly_order, coef);
    const int released = Orvik_common_buffer_delete(&buf_x);
    return fitted == 3 ? 1 : released;
}

double Orvik_common_linear_interp(const double *dataIn, int pointNum, double dest_x) noexcept
{
    double *buf_x = nullptr;
    if (Orvik_common_buffer_create(&buf_x, pointNum) == 0) {
        Orvik_common_buffer_init_linear(buf_x, 0.0, 1.0, pointNum);
    }
    const double tmp_result = MATH_poly_interp_val(buf_x, dataIn, pointNum, 1, 0, dest_x);
    Orvik_common_buffer_delete(&buf_x);
    return tmp_result;
}

int Orvik_common_mea_derivative(double *dataIn, double *dataDer, double dt, int pointNum) noexcept
{
    double fir_coef[kDerTaps];
    for (int k = 0; k < kDerTaps; ++k) {
        fir_coef[k] = (15.5 - static_cast<double>(k)) / kDerNorm;
    }
    if (dataIn == nullptr || dataDer == nullptr) {
        return 1;
    }
    if (pointNum <= 0) {
        return 2;
    }
    // A NaN interval is no interval either: refused like one <= 0, rather
    // than filling the output with NaN and reporting success.
    if (!(dt > 0.0)) {
        return 3;
    }
    for (double &c : fir_coef) {
        c = c / dt;
    }
    return DSP_FIR_filter(dataIn, fir_coef, dataDer, pointNum, kDerTaps);
}

double Orvik_common_mea_avg(const double *dataIn, int pointNum) noexcept
{
    return MATH_statistic_avg(dataIn, pointNum);
}

} // extern "C"
