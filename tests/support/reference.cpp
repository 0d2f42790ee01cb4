// SPDX-License-Identifier: BSD-3-Clause
/*
 * reference.cpp - the plain, literal forms of reference.h.
 */
#include "reference.h"

#include <cmath>

namespace krevref {

// Computes, in plain scalar loops, the FIR filters, the two demodulators and the angle reduction
// that results are compared against; the order of the operations fixes each rounding, so
// regrouping a sum can change last bits. demod_3_14 works in double and stores through to_short,
// while demod_iq stays in int. No function keeps state between calls.
std::int16_t to_short(double v)
{
    // The bounds are open at -32769 and 32768 because truncation follows: -32768.9 still becomes
    // -32768. NaN fails both comparisons and takes the last return.
    if (v > -32769.0 && v < 32768.0) {
        return static_cast<std::int16_t>(static_cast<int>(v));
    }
    return INT16_MIN;
}

// For n = 8 and t = 5, h is 2 and i runs 4..7, writing y[2]..y[5]. y must not be x, since later
// sums read samples at indices already written.
void fir_forward(const double *x, const double *c, double *y, int n, int t)
{
    const int h = t / 2;
    for (int i = t - 1; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < t; ++j) {
            sum = sum + c[j] * x[i - j];
        }
        y[i - h] = sum;
    }
}

// With an even t the written range differs from fir_forward's: n = 8, t = 4 gives y[2]..y[6] here
// and y[1]..y[5] there.
void fir_inverse(const double *x, const double *c, double *y, int n, int t)
{
    const int h = t / 2;
    for (int m = n - t; m >= 0; --m) {
        double sum = 0.0;
        for (int j = 0; j < t; ++j) {
            sum = sum + c[j] * x[m + j];
        }
        y[m + h] = sum;
    }
}

void demod_3_14(const std::int16_t *raw, int n, int demodIdCur, std::int16_t *outI,
                std::int16_t *outQ, double *dI, double *dQ)
{
    // cos and sin of k * 1.3463968515384828 (the double nearest 3 pi / 7,
    // the product k * step rounded to double), each rounded to nearest: the
    // values of a correctly rounded cosine and sine, worked out once in
    // 400-bit arithmetic (MPFR), so that the reference takes no elementary
    // function from a C library (whose last bit may differ).
    static const double var_cs[14] = {
        0x1p+0,
        0x1.c7b90e3024584p-3,
        -0x1.cd4bca9cb5c7p-1,
        -0x1.3f3a0e28bedd3p-1,
        0x1.3f3a0e28beddp-1,
        0x1.cd4bca9cb5c72p-1,
        -0x1.c7b90e3024577p-3,
        -0x1p+0,
        -0x1.c7b90e3024591p-3,
        0x1.cd4bca9cb5c6fp-1,
        0x1.3f3a0e28bedd5p-1,
        -0x1.3f3a0e28bedcdp-1,
        -0x1.cd4bca9cb5c73p-1,
        0x1.c7b90e302456ap-3,
    };
    static const double var_sn[14] = {
        0x0p+0,
        0x1.f329c0558e969p-1,
        0x1.bc4c04d71abc3p-2,
        -0x1.904c37505de4ap-1,
        -0x1.904c37505de4cp-1,
        0x1.bc4c04d71abbdp-2,
        0x1.f329c0558e96ap-1,
        0x1.a79394c9e8a0ap-52,
        -0x1.f329c0558e968p-1,
        -0x1.bc4c04d71abc9p-2,
        0x1.904c37505de48p-1,
        0x1.904c37505de4ep-1,
        -0x1.bc4c04d71abb7p-2,
        -0x1.f329c0558e96ap-1,
    };
    double var_pipeI[15] = {};
    double var_pipeQ[15] = {};
    double var_accI = 0.0;
    double var_accQ = 0.0;
    int var_index = demodIdCur % 14;
    for (int i = 0; i < n; ++i) {
        const double x = raw[i];
        // 14 samples hold three whole cycles, over which cos^2 sums to 7, so the factor 2 / 14
        // makes the output the amplitude.
        var_accI = var_accI + 2 * x * var_cs[var_index] / 14;
        var_accQ = var_accQ + 2 * x * var_sn[var_index] / 14;
        // The shift runs from the old end, so each value is copied before it is overwritten.
        // Element 14 stays 0 until i = 14, so the first full window is at i = 13.
        for (int j = 14; j >= 1; --j) {
            var_pipeI[j] = var_pipeI[j - 1];
            var_pipeQ[j] = var_pipeQ[j - 1];
        }
        var_pipeI[0] = var_accI;
        var_pipeQ[0] = var_accQ;
        var_index = var_index + 1;
        if (var_index == 14) {
            var_index = 0;
        }
        if (dI != nullptr) {
            dI[i] = var_accI - var_pipeI[14];
        }
        if (dQ != nullptr) {
            dQ[i] = var_accQ - var_pipeQ[14];
        }
        if (outI != nullptr) {
            outI[i] = to_short(var_accI - var_pipeI[14]);
        }
        if (outQ != nullptr) {
            outQ[i] = to_short(var_accQ - var_pipeQ[14]);
        }
    }
}

// The widest difference of two samples, 65535, halves to 32767, so the casts to 16 bits lose
// nothing.
void demod_iq(const std::int16_t *raw, int n, std::int16_t *outI, std::int16_t *outQ)
{
    for (int i = 0; i <= n - 4; ++i) {
        const int r0 = raw[i];
        const int r1 = raw[i + 1];
        const int r2 = raw[i + 2];
        const int r3 = raw[i + 3];
        int I = 0;
        int Q = 0;
        switch (i % 4) {
        case 0:
            I = (r0 - r2) / 2;
            Q = (r1 - r3) / 2;
            break;
        case 1:
            I = (r3 - r1) / 2;
            Q = (r0 - r2) / 2;
            break;
        case 2:
            I = (r2 - r0) / 2;
            Q = (r3 - r1) / 2;
            break;
        default:
            I = (r1 - r3) / 2;
            Q = (r2 - r0) / 2;
            break;
        }
        outI[i] = static_cast<std::int16_t>(I);
        outQ[i] = static_cast<std::int16_t>(Q);
    }
    // Runs after the main loop, which has by then written the element at n - 4.
    for (int i = n - 3; i < n; ++i) {
        outI[i] = outI[n - 4];
        outQ[i] = outQ[n - 4];
    }
}

// 540 in [-180, 180] takes one step to 180 and stops, as both ends belong to the window.
double norm_phase_by_turns(double pha_deg, double hi, double lo)
{
    double r = pha_deg;
    while (r > hi || r < lo) {
        if (r > hi) {
            r = r - 360.0;
        }
        if (r < lo) {
            r = r + 360.0;
        }
    }
    return r;
}

} // namespace krevref
