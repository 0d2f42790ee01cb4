// SPDX-License-Identifier: BSD-3-Clause
/*
 * reference.h - the plain, literal forms of the library's algorithms, written
 * once, that the tests, the benchmarks and the fuzz harnesses compare the
 * library against (and the benchmarks time as the baseline of its speed).
 *
 * Each function follows the definition of its algorithm step by step: the
 * same operations in the same order, in double, one output at a time, with
 * no blocking, no vectors and no shortcut. It is built with
 * -ffp-contract=off like the library, so that no product is fused into a
 * sum. None of them checks its arguments: the caller passes what the
 * library would accept (non-null arrays, counts the library takes).
 */
#ifndef KREVLIN_TESTS_REFERENCE_H
#define KREVLIN_TESTS_REFERENCE_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace krevref {

/**
 * The 16-bit rule of the library's outputs: truncate toward zero; a value
 * outside -32768..32767 (and NaN) is stored as -32768.
 */
std::int16_t to_short(double v);

/**
 * The forward FIR filter: for n = T-1 .. N-1 in ascending order,
 * y[n - h] = c[0] x[n] + c[1] x[n-1] + ... + c[T-1] x[n-T+1], h = T/2, the
 * sum from 0.0 in tap order. The other elements of y are not written.
 * @param[in]  x  N samples
 * @param[in]  c  T taps
 * @param[out] y  N elements, of which N - T + 1 are written
 * @param      n  N, at least T
 * @param      t  T, at least 1
 */
void fir_forward(const double *x, const double *c, double *y, int n, int t);

/**
 * The FIR filter in inverse time: for m = N-T down to 0,
 * y[m + h] = c[0] x[m] + c[1] x[m+1] + ... + c[T-1] x[m+T-1], h = T/2, the
 * sum from 0.0 in tap order. The other elements of y are not written.
 * Arguments as fir_forward's.
 */
void fir_inverse(const double *x, const double *c, double *y, int n, int t);

/**
 * The windowed demodulator at 3/14 of the sampling frequency: the 14-entry
 * cosine and sine tables of k times 1.3463968515384828 (correctly rounded
 * values, written out), the running sums
 * 2 x c / 14 from 0, two 15-element delay lines shifted at every sample, and
 * each output the running sum minus its value 14 samples earlier.
 * @param[in]  raw         N samples
 * @param      n           N, at least 1
 * @param      demodIdCur  table index of the first sample, 0 or more (taken
 *                         modulo 14)
 * @param[out] outI, outQ  N outputs each, through to_short (may be null)
 * @param[out] dI, dQ      N differences each before their conversion (may be
 *                         null)
 */
void demod_3_14(const std::int16_t *raw, int n, int demodIdCur, std::int16_t *outI,
                std::int16_t *outQ, double *dI = nullptr, double *dQ = nullptr);

/**
 * The IQ-sampling demodulator at 1/4 of the sampling frequency: output i
 * from the samples i .. i+3 as two halved differences picked by i mod 4, in
 * int, halved toward zero; the last three outputs copy the one at N - 4.
 * @param[in]  raw         N samples
 * @param      n           N, at least 4
 * @param[out] outI, outQ  N outputs each
 */
void demod_iq(const std::int16_t *raw, int n, std::int16_t *outI, std::int16_t *outQ);

/**
 * An angle in degrees brought into [lo, hi] one whole turn (360) at a time:
 * while it is above hi subtract 360, while below lo add 360. Only for
 * moderate angles and windows of a turn or more (or ones the steps reach):
 * it loops for ever where the steps go back and forth.
 */
double norm_phase_by_turns(double pha_deg, double hi, double lo);

/**
 * Crout's LU decomposition with implicit pivoting, as the column-by-column
 * recurrence: for column j, the upper part A(i, j) for i < j, then the lower
 * part with the pivot search (the last row of the largest scaled magnitude),
 * the row interchange, 1e-20 for a vanishing pivot and the division by the
 * pivot. Every element's products are subtracted in increasing k.
 *
 * The matrix is reached through get(i, j), set(i, j, v) and swapRows(a, b),
 * so that one form serves any storage.
 * @return 3 for a zero row (nothing written), otherwise 0 with perm[j] the
 *         row interchanged with row j
 */
template <class Get, class Set, class SwapRows>
int crout_lu(int n, Get get, Set set, SwapRows swapRows, int *perm)
{
    std::vector<double> scale(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) {
            const double t = std::fabs(get(i, j));
            if (t > big) {
                big = t;
            }
        }
        if (big == 0.0) {
            return 3;
        }
        scale[static_cast<std::size_t>(i)] = 1.0 / big;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = get(i, j);
            for (int k = 0; k < i; ++k) {
                sum = sum - get(i, k) * get(k, j);
            }
            set(i, j, sum);
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; ++i) {
            double sum = get(i, j);
            for (int k = 0; k < j; ++k) {
                sum = sum - get(i, k) * get(k, j);
            }
            set(i, j, sum);
            const double merit = scale[static_cast<std::size_t>(i)] * std::fabs(sum);
            if (merit >= big) {
                big = merit;
                imax = i;
            }
        }
        if (imax != j) {
            swapRows(imax, j);
            scale[static_cast<std::size_t>(imax)] = scale[static_cast<std::size_t>(j)];
        }
        perm[j] = imax;
        if (get(j, j) == 0.0) {
            set(j, j, 1e-20);
        }
        if (j < n - 1) {
            const double r = 1.0 / get(j, j);
            for (int i = j + 1; i < n; ++i) {
                set(i, j, get(i, j) * r);
            }
        }
    }
    return 0;
}

} // namespace krevref

#endif /* KREVLIN_TESTS_REFERENCE_H */
