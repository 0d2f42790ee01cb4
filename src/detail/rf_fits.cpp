// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/rf_fits.cpp - the measurement fits of the RF common layer, declared
 * in Orvik_required_interface.h: the cosine over a phase scan, the algebraic
 * circle and the circle with outlier rejection (shared with
 * KREV_fit_circle_opt_kept through detail/rf_fits.h). They make their
 * systems through the layer's own adapters and solve them with its solver
 * wrapper.
 */
#include "Orvik_required_interface.h"

#include "MATH_statistics.h"
#include "detail/cr_math.h"
#include "detail/matrix_access.h"
#include "detail/phase.h"
#include "detail/rf_fits.h"

#include <cmath>

namespace {

// The design matrices are filled through Orvik_common_matrix_set_element
// inlined: the same element of either storage order is written, with the
// strides taken once and no call per element.
using krevlin::detail::StridedMatrix;
using krevlin::detail::strided;

// Builds the design matrix and right-hand side of a linear fit. On success
// both are made; on failure whichever was made is released again and false
// is returned. The records start empty so that a release finds nothing that
// was not made.
bool make_fit_system(ORVIK_DATA_MATRIX *A, double **B, int rowNum, int colNum) noexcept
{
    const int mStatus = Orvik_common_matrix_create(A, rowNum, colNum);
    const int bStatus = Orvik_common_buffer_create(B, rowNum);
    if (mStatus == 0 && bStatus == 0) {
        return true;
    }
    if (mStatus == 0) {
        Orvik_common_matrix_delete(A);
    }
    if (bStatus == 0) {
        Orvik_common_buffer_delete(B);
    }
    return false;
}

// The algebraic circle fit on point_num >= 1 points. Returns 0 after a fit
// (result written), 1 when a work array, the solver's included, could not be
// made (result left as it was, what was made released).
int circle_fit(const double *x, const double *y, int point_num, double *result) noexcept
{
    ORVIK_DATA_MATRIX A{};
    double *B = nullptr;
    if (!make_fit_system(&A, &B, point_num, 3)) {
        return 1;
    }
    const StridedMatrix a = strided(&A);
    for (int i = 0; i < point_num; ++i) {
        const double xi = x[i];
        const double yi = y[i];
        a.at(i, 0) = 2.0 * xi;
        a.at(i, 1) = 2.0 * yi;
        a.at(i, 2) = 1.0;
        B[i] = xi * xi + yi * yi;
    }
    double X[3] = {0.0, 0.0, 0.0};
    // The solver reports singular systems as solved; a non-zero status only
    // means it could not make its own work arrays and X holds no solution.
    const int solved = Orvik_common_linear_fit(&A, B, X);
    if (solved == 0) {
        result[0] = X[0];
        result[1] = X[1];
        result[2] = std::sqrt(X[0] * X[0] + X[2] + X[1] * X[1]);
    }
    Orvik_common_matrix_delete(&A);
    const int released = Orvik_common_buffer_delete(&B);
    return solved == 0 ? released : 1;
}

} // namespace

int krevlin::detail::fit_circle_opt(const double *x, const double *y, int point_num,
                                    double *result, double xerr_threshold,
                                    double yerr_threshold, double aerr_threshold,
                                    int max_iteration, unsigned char *kept,
                                    int *keptNum) noexcept
{
    double *x1 = nullptr;
    double *y1 = nullptr;
    double *flag = nullptr;
    const int sx = Orvik_common_buffer_create(&x1, point_num);
    const int sy = Orvik_common_buffer_create(&y1, point_num);
    const int sf = Orvik_common_buffer_create(&flag, point_num);
    if (sx != 0 || sy != 0 || sf != 0) {
        // Covers point_num < 1 too, where nothing was made.
        Orvik_common_buffer_delete(&x1);
        Orvik_common_buffer_delete(&y1);
        Orvik_common_buffer_delete(&flag);
        return 1;
    }
    // x1 and y1 are zero from their creation.
    Orvik_common_buffer_init_linear(flag, 1.0, 0.0, point_num);

    // First rejection, by the spread of each coordinate about its mean.
    const double rms_x = MATH_statistic_std(x, point_num);
    const double rms_y = MATH_statistic_std(y, point_num);
    const double avg_x = MATH_statistic_avg(x, point_num);
    const double avg_y = MATH_statistic_avg(y, point_num);
    const double lim_x = rms_x * xerr_threshold;
    const double lim_y = rms_y * yerr_threshold;
    for (int i = 0; i < point_num; ++i) {
        if (std::fabs(x[i] - avg_x) > lim_x || std::fabs(y[i] - avg_y) > lim_y) {
            flag[i] = 0.0;
        }
    }

    // Passes of fit and rejection by the ratio distance / radius. result is
    // kept as it came so that a fit that cannot make its arrays leaves the
    // caller's circle as it was.
    const double saved[3] = {result[0], result[1], result[2]};
    int status = 0;
    int j = 0;
    while (j < max_iteration) {
        int cur_pno = 0;
        for (int i = 0; i < point_num; ++i) {
            if (flag[i] == 1.0) {
                x1[cur_pno] = x[i];
                y1[cur_pno] = y[i];
                ++cur_pno;
            }
        }
        if (cur_pno == 0) {
            // Every point rejected: nothing to fit and nothing left to reject;
            // result keeps the circle of the previous pass.
            break;
        }
        if (circle_fit(x1, y1, cur_pno, result) != 0) {
            result[0] = saved[0];
            result[1] = saved[1];
            result[2] = saved[2];
            status = 1;
            break;
        }
        int err_pno = 0;
        for (int i = 0; i < point_num; ++i) {
            if (flag[i] == 1.0) {
                const double dx = x[i] - result[0];
                const double dy = y[i] - result[1];
                if (std::sqrt(dx * dx + dy * dy) / result[2] > aerr_threshold) {
                    flag[i] = 0.0;
                    ++err_pno;
                }
            }
        }
        if (err_pno == 0) {
            break;
        }
        ++j;
    }

    if (status == 0) {
        int count = 0;
        for (int i = 0; i < point_num; ++i) {
            const bool in_use = flag[i] == 1.0;
            count += in_use ? 1 : 0;
            if (kept != nullptr) {
                kept[i] = in_use ? 1 : 0;
            }
        }
        if (keptNum != nullptr) {
            *keptNum = count;
        }
    }
    Orvik_common_buffer_delete(&x1);
    Orvik_common_buffer_delete(&y1);
    const int released = Orvik_common_buffer_delete(&flag);
    return status != 0 ? status : released;
}

extern "C" {

int Orvik_common_fitCos(double *pha_deg, double *value, int pno, double *phaOff_deg, double *amp,
                        double *ampOff) noexcept
{
    if (pha_deg == nullptr || value == nullptr || pno <= 0) {
        return -1;
    }
    double X[3] = {0.0, 0.0, 0.0};
    ORVIK_DATA_MATRIX A{};
    double *B = nullptr;
    if (!make_fit_system(&A, &B, pno, 3)) {
        return -1;
    }
    // value = X0 sin(pha) + X1 cos(pha) + X2, with X1 = amp cos(phaOff) and
    // X0 = amp sin(phaOff).
    const StridedMatrix a = strided(&A);
    for (int i = 0; i < pno; ++i) {
        const double pha = krevlin::detail::radians_of(pha_deg[i]);
        double s = 0.0, c = 0.0;
        krevlin::detail::cr_sincos(pha, &s, &c);
        a.at(i, 0) = s;
        a.at(i, 1) = c;
        a.at(i, 2) = 1.0;
        B[i] = value[i];
    }
    // A singular system still counts as solved; a non-zero status only says
    // that the solver could not make its work arrays.
    const int solved = Orvik_common_linear_fit(&A, B, X);
    if (solved == 0) {
        if (phaOff_deg != nullptr) {
            *phaOff_deg = krevlin::detail::degrees_of(Orvik_common_complex_angle(X[1], X[0]));
        }
        if (amp != nullptr) {
            *amp = Orvik_common_complex_abs(X[1], X[0]);
        }
        if (ampOff != nullptr) {
            *ampOff = X[2];
        }
    }
    Orvik_common_matrix_delete(&A);
    Orvik_common_buffer_delete(&B);
    return solved == 0 ? 0 : -1;
}

int Orvik_common_fit_circle(double *x, double *y, int point_num, double *result) noexcept
{
    // No point: no system to set up; 1 is what releasing a right-hand side
    // that was never made reports.
    if (point_num < 1) {
        return 1;
    }
    return circle_fit(x, y, point_num, result);
}

int Orvik_common_fit_circle_opt(double *x, double *y, int point_num, double *result,
                                double xerr_threshold, double yerr_threshold,
                                double aerr_threshold, int max_iteration) noexcept
{
    return krevlin::detail::fit_circle_opt(x, y, point_num, result, xerr_threshold,
                                           yerr_threshold, aerr_threshold, max_iteration,
                                           nullptr, nullptr);
}

} // extern "C"
