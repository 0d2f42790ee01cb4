// SPDX-License-Identifier: BSD-3-Clause
/*
 * Orvik_calibIQMod.cpp - IQ modulator distortion fit and correction update.
 *
 * Reaches the lower modules only through the RF adapter layer
 * (Orvik_common_*): design matrix, element setting, least-squares solve,
 * phase angle and magnitude, and the buffer adapters.
 */
#include "Orvik_calibIQMod.h"

#include "Orvik_required_interface.h"
#include "detail/cr_math.h"
#include "detail/matrix_access.h"
#include "detail/phase.h"

#include <climits>
#include <cmath>

namespace {

using krevlin::detail::cr_cos;
using krevlin::detail::cr_tan;
using krevlin::detail::degrees_of;
using krevlin::detail::radians_of;

// The design matrix is filled through Orvik_common_matrix_set_element
// inlined: the same element of either storage order is written, with the
// strides taken once and no call per element.
using krevlin::detail::StridedMatrix;
using krevlin::detail::strided;

// The record's arrays hold this many points.
constexpr int kRecordPoints =
    static_cast<int>(sizeof(ORVIK_struc_calibIQMod::dataIn_I) / sizeof(double));

// Six unknowns per fit: a, b, c, d, k, l.
constexpr int kUnknowns = 6;

// The design matrix has 2 pno rows of 6 elements; a larger pno could not be
// counted in an int (and its rows could not be addressed).
constexpr int kMaxFitPoints = INT_MAX / (2 * kUnknowns);

// What the fit derives from the solution.
struct Distortion {
    double ki;
    double kq;
    double offset_I;
    double offset_Q;
    double phaImbalance_deg;
    double ampImbalance;
};

// Inverts M = D x K and (k, l) = M x offset. Returns false when M is singular
// (det = 0 or c^2 + d^2 = 0) and no distortion can be derived, and when the
// solution itself is not finite: a design matrix without rank (all sent points
// zero, say) leaves a zero row in the normal equations, whose substitutions
// then divide by zero, and NaN or infinite points give no fit either.
bool derive(const double *X, Distortion *out) noexcept
{
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(X[i])) {
            return false;
        }
    }
    const double a = X[0];
    const double b = X[1];
    const double c = X[2];
    const double d = X[3];
    const double k = X[4];
    const double l = X[5];

    const double det = a * d - b * c;
    double var_ki = 0.0;
    double var_kq = 0.0;
    double gcosf = 0.0;
    double gsinf = 0.0;
    bool direct = false;
    if (d != 0.0) {
        const double cd = c / d;
        var_ki = (a - b * c / d) / (cd * cd + 1.0);
        var_kq = var_ki * c / d;
        direct = var_kq != 0.0 && var_ki != 0.0 && det != 0.0;
        if (direct) {
            gcosf = c / var_kq;
            gsinf = (b + var_kq) / var_ki;
        }
    }
    if (!direct) {
        // The same inversion in a form that divides only by det and by
        // c^2 + d^2: c = g cos(phi) kq and d = g cos(phi) ki, so
        // c^2 + d^2 = g cos(phi) det. It serves a gain without rotation
        // (c = 0, kq = 0), where the form above divides 0 by 0.
        const double s = c * c + d * d;
        if (det == 0.0 || s == 0.0) {
            return false;
        }
        var_ki = d * det / s;
        var_kq = c * det / s;
        gcosf = s / det;
        gsinf = (a * c + b * d) / det;
    }

    out->ki = var_ki;
    out->kq = var_kq;
    out->phaImbalance_deg = degrees_of(Orvik_common_complex_angle(gcosf, gsinf));
    out->ampImbalance = Orvik_common_complex_abs(gcosf, gsinf);
    out->offset_I = (d * k - b * l) / det;
    out->offset_Q = (a * l - c * k) / det;
    return true;
}

void write_if(double *dest, double value) noexcept
{
    if (dest != nullptr) {
        *dest = value;
    }
}

} // namespace

extern "C" {

int ORVIK_func_calibIQModDistortion(double *dataIn_I, double *dataIn_Q, double *dataOut_I,
                                    double *dataOut_Q, int pno, double *ki, double *kq,
                                    double *offset_I, double *offset_Q, double *phaImbalance_deg,
                                    double *ampImbalance) noexcept
{
    if (dataIn_I == nullptr || dataIn_Q == nullptr || dataOut_I == nullptr ||
        dataOut_Q == nullptr || pno <= 0 || pno > kMaxFitPoints) {
        return -1;
    }
    double X[kUnknowns] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    const int rows = 2 * pno;

    ORVIK_DATA_MATRIX A{};
    double *B = nullptr;
    const int mStatus = Orvik_common_matrix_create(&A, rows, kUnknowns);
    const int bStatus = Orvik_common_buffer_create(&B, rows);
    if (mStatus != 0 || bStatus != 0) {
        if (mStatus == 0) {
            Orvik_common_matrix_delete(&A);
        }
        if (bStatus == 0) {
            Orvik_common_buffer_delete(&B);
        }
        return -1;
    }

    // Row 2i:   [I, Q, 0, 0, 1, 0] = measured I
    // Row 2i+1: [0, 0, I, Q, 0, 1] = measured Q
    // The zeros are there from the matrix's creation.
    const StridedMatrix a = strided(&A);
    for (int i = 0; i < pno; ++i) {
        const int r = 2 * i;
        a.at(r, 0) = dataIn_I[i];
        a.at(r, 1) = dataIn_Q[i];
        a.at(r, 4) = 1.0;
        a.at(r + 1, 2) = dataIn_I[i];
        a.at(r + 1, 3) = dataIn_Q[i];
        a.at(r + 1, 5) = 1.0;
        B[r] = dataOut_I[i];
        B[r + 1] = dataOut_Q[i];
    }

    // A singular system still counts as solved; a non-zero status only says
    // that the solver could not make its work arrays and X holds nothing.
    const int solved = Orvik_common_linear_fit(&A, B, X);
    Distortion dist{};
    const bool derived = solved == 0 && derive(X, &dist);

    Orvik_common_matrix_delete(&A);
    Orvik_common_buffer_delete(&B);
    if (!derived) {
        return -1;
    }
    write_if(ki, dist.ki);
    write_if(kq, dist.kq);
    write_if(offset_I, dist.offset_I);
    write_if(offset_Q, dist.offset_Q);
    write_if(phaImbalance_deg, dist.phaImbalance_deg);
    write_if(ampImbalance, dist.ampImbalance);
    return 0;
}

int ORVIK_appl_calibIQMod(ORVIK_struc_calibIQMod *arg) noexcept
{
    // The record holds 360 points: a larger count would read beyond its arrays.
    if (arg == nullptr || arg->pno <= 0 || arg->pno > kRecordPoints) {
        return -1;
    }
    const int status = ORVIK_func_calibIQModDistortion(
        arg->dataIn_I, arg->dataIn_Q, arg->dataOut_I, arg->dataOut_Q, arg->pno, &arg->int_ki,
        &arg->int_kq, &arg->int_offset_I, &arg->int_offset_Q, &arg->int_phaImbalance_deg,
        &arg->int_ampImbalance);

    // The increment is the inverse of D for the scaled phase imbalance and
    // the square root of the amplitude imbalance; it is applied whatever the
    // fit's result, from the int_ fields as they now stand.
    const double applied_phaImbalance_deg = arg->int_phaImbalance_deg * arg->phaImbalanceScale;
    const double applied_ampImbalance = std::sqrt(arg->int_ampImbalance);
    const double inc_distMatrix_a11 = 1.0;
    const double inc_distMatrix_a12 = cr_tan(radians_of(-applied_phaImbalance_deg));
    const double inc_distMatrix_a21 = 0.0;
    const double inc_distMatrix_a22 =
        1.0 / (cr_cos(radians_of(applied_phaImbalance_deg)) * applied_ampImbalance);

    // new = old x increment, the correction in force on the left.
    const double old11 = arg->corr_a11_old;
    const double old12 = arg->corr_a12_old;
    const double old21 = arg->corr_a21_old;
    const double old22 = arg->corr_a22_old;
    arg->corr_a11 = old11 * inc_distMatrix_a11 + old12 * inc_distMatrix_a21;
    arg->corr_a12 = old11 * inc_distMatrix_a12 + old12 * inc_distMatrix_a22;
    arg->corr_a21 = old21 * inc_distMatrix_a11 + old22 * inc_distMatrix_a21;
    arg->corr_a22 = old21 * inc_distMatrix_a12 + old22 * inc_distMatrix_a22;

    arg->offset_I = arg->offset_I_old + arg->offsetScale * arg->int_offset_I;
    arg->offset_Q = arg->offset_Q_old + arg->offsetScale * arg->int_offset_Q;
    return status;
}

} // extern "C"
