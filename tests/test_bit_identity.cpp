// SPDX-License-Identifier: BSD-3-Clause
/*
 * test_bit_identity.cpp - the fast paths against the plain form of the same
 * computation, bit for bit.
 *
 * Each plain form below follows the definition literally: the demodulator's
 * running sums with two 15-element delay lines shifted at every sample, the
 * FIR's sum over j = 0 .. T-1 for one output at a time, amplitude and phase
 * one sample at a time with the angle brought into the window by whole turns,
 * the statistics as index-order sums, the LU decomposition column by column
 * through the element functions, the substitutions, the normal equations as
 * a triple loop, and the calibration and circle fit on top of those. Every
 * row of a kernel's table of variants (detail/cpu_dispatch.h) that the
 * processor can run is held to the plain form on random data of many
 * lengths, around every block and vector width the loops use, so a new row
 * is tested as soon as it is in its table; the exported functions too.
 */
#include "DSP_filtering.h"
#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"
#include "MATH_statistics.h"
#include "MathLib_dataProcess_statistics.h"
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "Orvik_signalProcess.h"
#include "detail/cpu_dispatch.h"
#include "detail/cr_math.h"
#include "detail/fir_kernels.h"
#include "detail/gram_kernels.h"
#include "detail/lu_kernels.h"
#include "detail/signal_kernels.h"

#include "alloc_fail.h"
#include "reference.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using krevlin::detail::Isa;
using krevlin::detail::isa_name;
using krevlin::detail::isa_supported;
using krevlin::detail::Variant;
using krevlin::detail::VariantTable;

// The literal is the double nearest to pi. The plain forms scale angles as x * 180.0 / kPi,
// multiplying first and dividing second; regrouping into one factor 180.0 / kPi would round
// differently and break the comparison in the last bit.
constexpr double kPi = 3.141592653589793;

// Lengths: the short ones, around every block and vector width the loops use
// (vectors of 2, 4 and 8, demodulation blocks of 56, amplitude/phase chunks
// of 64, filter blocks of 16, 32 and 64 outputs), and long ones.
const std::vector<int> kLengths = {0,   1,   2,   3,   4,   5,    6,    7,    8,    9,    13,
                                   14,  15,  16,  17,  27,  28,   29,   31,   32,   33,   47,
                                   48,  49,  55,  56,  57,  63,   64,   65,   111,  112,  113,
                                   127, 128, 129, 167, 168, 169,  191,  192,  193,  255,  256,
                                   257, 1000, 4095, 4096, 4097, 65535, 65536};

// The rows of a kernel's table that this processor can run.
template <class Entry>
std::vector<const Variant<Entry> *> runnable(const VariantTable<Entry> &table)
{
    // Rows are returned as pointers into the table itself, in table order, so the table has to
    // outlive the result. A row the processor cannot run is left out silently, which means the
    // loops over this list cover fewer rows on an older processor without any test failing.
    std::vector<const Variant<Entry> *> rows;
    for (const Variant<Entry> &row : table) {
        if (isa_supported(row.isa)) {
            rows.push_back(&row);
        }
    }
    return rows;
}

// Random 16-bit samples over the whole range, with runs of the extremes and
// of zero mixed in.
std::vector<std::int16_t> random_shorts(std::size_t n, std::uint32_t seed)
{
    // The same seed gives the same samples on every run with one standard library. The
    // distributions are implementation-defined, so another library may produce other samples; that
    // does no harm, because both sides of each comparison read the same array.
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> pick(0, 19);
    std::vector<std::int16_t> v(n);
    for (std::int16_t &x : v) {
        // One draw out of twenty decides each special value: 0 gives -32768, 1 gives 32767, 2
        // gives 0, and the other seventeen fall through to the uniform draw. So about 5 percent of
        // the samples sit at each of the three values, on top of what the uniform draw hits by
        // chance.
        const int p = pick(gen);
        x = static_cast<std::int16_t>(p == 0 ? -32768 : p == 1 ? 32767 : p == 2 ? 0 : any(gen));
    }
    return v;
}

// Compares the representation and not the value: 0.0 and -0.0 are equal under == but differ here,
// and a NaN equals a NaN with the same bits although == would deny it. Both properties are needed
// by the tests with signed zeros and NaNs.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The 16-bit rule (reference.h).
constexpr auto plain_to_short = krevref::to_short;

// ---------------------------------------------------------------------------
// Windowed demodulation, as defined: running sums and delay lines of 15.

// The literal form of reference.h: the 16-bit outputs (outI, outQ) and the
// differences before their conversion (dI, dQ); each may be null.
void plain_demod(const std::int16_t *raw, int pointNum, int demodIdCur, std::int16_t *outI,
                 std::int16_t *outQ, double *dI = nullptr, double *dQ = nullptr)
{
    krevref::demod_3_14(raw, pointNum, demodIdCur, outI, outQ, dI, dQ);
}

// ---------------------------------------------------------------------------
// Amplitude and phase, one sample at a time.

double plain_vector_phase(double I, double Q)
{
    if (I == 0.0) {
        if (Q == 0.0) {
            return 0.0;
        }
        return Q > 0.0 ? 1.570796326794897 : -1.570796326794897;
    }
    if (I > 0.0) {
        return krevlin::detail::cr_atan(Q / I);
    }
    return Q > 0.0 ? krevlin::detail::cr_atan(Q / I) + kPi
                   : krevlin::detail::cr_atan(Q / I) - kPi;
}

// By whole turns, one step at a time (the values used here are moderate; reference.h).
constexpr auto plain_norm_phase = krevref::norm_phase_by_turns;

void plain_iq2ap(const std::int16_t *wfI, const std::int16_t *wfQ, int count, double ampScale,
                 double phaOffset_deg, double *amp, double *pha)
{
    // The angle is turned into degrees before the offset is added, and the window is applied last.
    // For I = 0, Q = 5 and an offset of 12.5 the vector angle is about 90 degrees and the phase
    // about 102.5; with an offset of 179.75 the sum of about 269.75 lies outside the window and
    // comes back as about -90.25.
    for (int i = 0; i < count; ++i) {
        const double I = wfI[i];
        const double Q = wfQ[i];
        // The squares are at most 2^30 each and their sum at most 2^31, so everything under the
        // root is exact in double. Only the square root and the multiplication by ampScale round,
        // in that order.
        amp[i] = std::sqrt(I * I + Q * Q) * ampScale;
        pha[i] = plain_norm_phase(phaOffset_deg + plain_vector_phase(I, Q) * 180.0 / kPi, 180.0,
                                  -180.0);
    }
}

// ---------------------------------------------------------------------------
// FIR filters, one output at a time.

// The literal forms of reference.h.
constexpr auto plain_fir_forward = krevref::fir_forward;
constexpr auto plain_fir_inverse = krevref::fir_inverse;

// ---------------------------------------------------------------------------
// Typed statistics, index-order sums in double.

template <typename T> double plain_sum(const T *x, int n)
{
    // Adding strictly from index 0 upwards fixes where each rounding happens. A sum split into
    // lanes and joined at the end can differ in the last bit for general doubles, while for 16-bit
    // samples the partial sums are integers far below 2^53 at the lengths used here, so any order
    // gives the same result.
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s = s + static_cast<double>(x[i]);
    }
    return s;
}

// Needs n of at least 1, as x[0] is read unconditionally. The strict comparison keeps the first of
// equal values, so the maximum of {-0.0, 0.0} is -0.0. Comparisons with NaN are false: a NaN later
// in the array is passed over, while a NaN in x[0] is never replaced and becomes the result.
template <typename T, bool Greater> T plain_extreme(const T *x, int n)
{
    T best = x[0];
    for (int i = 1; i < n; ++i) {
        if (Greater ? x[i] > best : x[i] < best) {
            best = x[i];
        }
    }
    return best;
}

// -32768 has no positive counterpart in 16 bits and keeps its sign. As a magnitude it therefore
// ranks below all the others: the largest magnitude of {3, -32768} is 3, and an array holding
// nothing but -32768 yields -32768.
std::int16_t short_magnitude(std::int16_t x)
{
    return x == INT16_MIN ? x : static_cast<std::int16_t>(x < 0 ? -x : x);
}

// The division is done in double and the quotient converted to 16 bits once, at the end. The
// converted value is also what plain_std_short takes as its mean.
std::int16_t plain_avg_short(const std::int16_t *x, int n)
{
    return plain_to_short(plain_sum(x, n) / n);
}

std::int16_t plain_max_abs_short(const std::int16_t *x, int n)
{
    // Starting from the magnitude of x[0] rather than from 0 matters when every sample is -32768:
    // a start at 0 would never be replaced and would give 0 instead of -32768.
    std::int16_t best = short_magnitude(x[0]);
    for (int i = 1; i < n; ++i) {
        if (short_magnitude(x[i]) > best) {
            best = short_magnitude(x[i]);
        }
    }
    return best;
}

std::int16_t plain_std_short(const std::int16_t *x, int n)
{
    // The deviations are taken from the mean after its conversion to 16 bits, so m and every d are
    // integers. With |d| up to 65535 a square stays below 2^32, and the sum remains exact for up
    // to 2^21 samples. Using the unconverted mean would give another result whenever the true mean
    // has a fraction.
    const double m = plain_avg_short(x, n);
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = static_cast<double>(x[i]) - m;
        s = s + d * d;
    }
    return plain_to_short(std::sqrt(s / n));
}

std::int16_t plain_rms_short(const std::int16_t *x, int n)
{
    // Each square is an integer of at most 2^30, so the running sum stays exact up to 2^23
    // samples; beyond that the additions may round and their order begins to matter. The divisor
    // is n, and the root is converted to 16 bits last.
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = x[i];
        s = s + v * v;
    }
    return plain_to_short(std::sqrt(s / n));
}

// ---------------------------------------------------------------------------
// LU decomposition by columns (Crout, implicit partial pivoting) through the
// element functions, and the solver on top of it.

double get(const MATH_DATA_MATRIX *a, int i, int j)
{
    // Reading and writing through the element functions lets the same plain code serve
    // column-major and row-major matrices, and column-major ones whose stride is larger than their
    // order.
    return MATH_matrix_get_element(a, i, j);
}

void set(MATH_DATA_MATRIX *a, int i, int j, double v)
{
    MATH_matrix_set_element(a, i, j, v);
}

// Crout's recurrence of reference.h through the element functions.
int plain_lu(MATH_DATA_MATRIX *A, int *permutation)
{
    // The order of the system is taken from colNum, so a column-major matrix may have more stored
    // rows than that; the rows below the square part are not part of the factorisation. The matrix
    // is overwritten by its factors, and the permutation records for each column the row it was
    // interchanged with.
    return krevref::crout_lu(
        A->colNum, [A](int i, int j) { return get(A, i, j); },
        [A](int i, int j, double v) { set(A, i, j, v); },
        [A](int r1, int r2) { MATH_matrix_swap_row(A, r1, r2); }, permutation);
}

// Solves in place with the factors from plain_lu: x enters as the right-hand side and leaves as
// the solution. The first pass applies the row interchanges and solves with the lower factor,
// whose diagonal is an implied 1, so it has no division; the second pass runs backwards through
// the upper factor.
void plain_substitute(const MATH_DATA_MATRIX *A, const int *permu, double *x)
{
    const int n = A->colNum;
    int first = -1;
    for (int i = 0; i < n; ++i) {
        const int ip = permu[i];
        double sum = x[ip];
        // The interchange is done one step at a time, in the order the factorisation made it. With
        // permu[0] = 2, the first step takes x[2] as the current value and stores the old x[0] in
        // slot 2, where a later step picks it up. If permu[i] equals i the assignment changes
        // nothing.
        x[ip] = x[i];
        // While all values so far are zero, no products are formed. This is visible in the bits: a
        // zero times an infinite or NaN factor would give NaN, and subtracting a zero product may
        // turn -0.0 into 0.0. A value of -0.0 counts as zero in the test below, whereas a NaN
        // counts as non-zero and starts the products.
        if (first >= 0) {
            for (int j = first; j < i; ++j) {
                sum = sum - get(A, i, j) * x[j];
            }
        } else if (sum != 0.0) {
            first = i;
        }
        x[i] = sum;
    }
    // Going from the last row up, each x[j] with j > i is already final when row i needs it. The
    // products are subtracted in ascending j and the division by the diagonal comes last; another
    // order would round differently.
    for (int i = n - 1; i >= 0; --i) {
        double sum = x[i];
        for (int j = i + 1; j < n; ++j) {
            sum = sum - get(A, i, j) * x[j];
        }
        x[i] = sum / get(A, i, i);
    }
}

// A0^T A0 and A0^T b, each element an accumulator from 0 over k in order.
void plain_normal_equations(const MATH_DATA_MATRIX *A0, const double *b, std::vector<double> *ata,
                            std::vector<double> *atb)
{
    // All n * n elements are computed, both triangles included. Swapping i and j only swaps the
    // factors of each product, so the two triangles agree and a kernel that computes one and
    // mirrors it can still match.
    const int m = A0->rowNum;
    const int n = A0->colNum;
    ata->assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    atb->assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double s = 0.0;
            for (int k = 0; k < m; ++k) {
                s = s + get(A0, k, i) * get(A0, k, j);
            }
            (*ata)[static_cast<std::size_t>(j) * static_cast<std::size_t>(n) +
                   static_cast<std::size_t>(i)] = s; // column-major
        }
        // The right-hand side uses the same k order as the matrix elements. A0 and b are only
        // read, so the caller's system survives a least-squares solve unchanged.
        double s = 0.0;
        for (int k = 0; k < m; ++k) {
            s = s + get(A0, k, i) * b[k];
        }
        (*atb)[static_cast<std::size_t>(i)] = s;
    }
}

// The solver; A0 is overwritten by its factors when square, as the library's is.
void plain_solve(MATH_DATA_MATRIX *A0, const double *b0, double *x)
{
    const int m = A0->rowNum;
    const int n = A0->colNum;
    // The zeros give every entry a valid index even where the decomposition stops early and leaves
    // entries unwritten: the status is not looked at, and the substitution then runs with what is
    // there.
    std::vector<int> permu(static_cast<std::size_t>(n), 0);
    // A matrix that is not square is solved through its normal equations, in separate storage. A
    // square one is factored directly, so its result comes from different roundings; a fit with
    // exactly as many equations as unknowns takes that second way.
    if (m != n) {
        std::vector<double> ata;
        std::vector<double> atb;
        plain_normal_equations(A0, b0, &ata, &atb);
        MATH_DATA_MATRIX system{n, n, MAJOR_COL, ata.data()};
        plain_lu(&system, permu.data());
        for (int i = 0; i < n; ++i) {
            x[i] = atb[static_cast<std::size_t>(i)];
        }
        // x holds the right-hand side of the normal equations here, copied just before, because
        // the substitution works in place.
        plain_substitute(&system, permu.data(), x);
        return;
    }
    // The square path destroys A0 but not b0, which is copied into x first. Callers that need the
    // matrix again have to keep a copy, as the tests below do.
    plain_lu(A0, permu.data());
    for (int i = 0; i < n; ++i) {
        x[i] = b0[i];
    }
    plain_substitute(A0, permu.data(), x);
}

// ---------------------------------------------------------------------------
// Calibration and the fits, on the plain solver.

struct PlainDistortion {
    double ki, kq, offset_I, offset_Q, phaImbalance_deg, ampImbalance;
};

// Fits outI = pa * inI + pb * inQ + pk and outQ = pc * inI + pd * inQ + pl by least squares and
// then converts the six coefficients to the distortion parameters. Each point contributes two
// equations, so three points are the minimum, and at exactly three the 6 x 6 system is square and
// solved without normal equations.
PlainDistortion plain_calibration(const double *inI, const double *inQ, const double *outI,
                                  const double *outQ, int pno)
{
    const int rows = 2 * pno;
    std::vector<double> a(static_cast<std::size_t>(rows) * 6, 0.0);
    std::vector<double> b(static_cast<std::size_t>(rows), 0.0);
    MATH_DATA_MATRIX A{rows, 6, MAJOR_COL, a.data()};
    for (int i = 0; i < pno; ++i) {
        set(&A, 2 * i, 0, inI[i]);
        set(&A, 2 * i, 1, inQ[i]);
        set(&A, 2 * i, 4, 1.0);
        set(&A, 2 * i + 1, 2, inI[i]);
        set(&A, 2 * i + 1, 3, inQ[i]);
        set(&A, 2 * i + 1, 5, 1.0);
        b[static_cast<std::size_t>(2 * i)] = outI[i];
        b[static_cast<std::size_t>(2 * i + 1)] = outQ[i];
    }
    double X[6] = {};
    plain_solve(&A, b.data(), X);
    const double pa = X[0], pb = X[1], pc = X[2], pd = X[3], pk = X[4], pl = X[5];
    // With g and f for the imbalance, the steps below invert pa = ki + kq * g sin f, pb = ki * g
    // sin f - kq, pc = kq * g cos f and pd = ki * g cos f. For pa = 2, pb = -1, pc = 1, pd = 2 the
    // ratio pc / pd is 0.5, ki = 2.5 / 1.25 = 2, kq = 1, g cos f = 1 and g sin f = 0: no
    // imbalance.
    const double det = pa * pd - pb * pc;
    const double var_ki = (pa - pb * pc / pd) / ((pc / pd) * (pc / pd) + 1.0);
    // Evaluated from left to right as (var_ki * pc) / pd. Reusing the quotient pc / pd from the
    // line above would be equal in exact arithmetic but may differ in the last bit.
    const double var_kq = var_ki * pc / pd;
    const double gcosf = pc / var_kq;
    const double gsinf = (pb + var_kq) / var_ki;
    PlainDistortion r{};
    r.ki = var_ki;
    r.kq = var_kq;
    r.phaImbalance_deg = Orvik_common_complex_angle(gcosf, gsinf) * 180.0 / kPi;
    r.ampImbalance = Orvik_common_complex_abs(gcosf, gsinf);
    // The offsets refer to the input side: the fitted constants pk and pl are the matrix applied
    // to the offsets, and Cramer's rule undoes that. With the matrix 2, -1, 1, 2 the determinant
    // is 5; pk = 0 and pl = 0.5 give the offsets 0.1 and 0.2.
    r.offset_I = (pd * pk - pb * pl) / det;
    r.offset_Q = (pa * pl - pc * pk) / det;
    return r;
}

// Uses the linear form x^2 + y^2 = 2x * X0 + 2y * X1 + X2, in which X0 and X1 are the centre and
// X2 is the squared radius minus the squares of the centre. Writes centre x, centre y and radius
// to result. It needs at least three points; at three the system is square.
void plain_circle(const double *x, const double *y, int n, double *result)
{
    std::vector<double> a(static_cast<std::size_t>(n) * 3, 0.0);
    std::vector<double> b(static_cast<std::size_t>(n), 0.0);
    MATH_DATA_MATRIX A{n, 3, MAJOR_COL, a.data()};
    for (int i = 0; i < n; ++i) {
        set(&A, i, 0, 2.0 * x[i]);
        set(&A, i, 1, 2.0 * y[i]);
        set(&A, i, 2, 1.0);
        b[static_cast<std::size_t>(i)] = x[i] * x[i] + y[i] * y[i];
    }
    double X[3] = {};
    plain_solve(&A, b.data(), X);
    result[0] = X[0];
    result[1] = X[1];
    // For a circle of radius 3 around (1, 2), X2 is 9 - 1 - 4 = 4 and the root of 1 + 4 + 4
    // returns 3. X2 is added between the two squares, and this order of additions is part of what
    // is compared.
    result[2] = std::sqrt(X[0] * X[0] + X[2] + X[1] * X[1]);
}

// A cosine with a phase offset is linear in sin and cos: amp * cos(p - p0) + off has the sine
// coefficient amp * sin p0 and the cosine coefficient amp * cos p0. The fit solves for these two
// and the constant, then turns the pair back into an angle and a length.
void plain_fit_cos(const double *pha_deg, const double *value, int pno, double *phaOff_deg,
                   double *amp, double *ampOff)
{
    std::vector<double> a(static_cast<std::size_t>(pno) * 3, 0.0);
    std::vector<double> b(value, value + pno);
    MATH_DATA_MATRIX A{pno, 3, MAJOR_COL, a.data()};
    for (int i = 0; i < pno; ++i) {
        // Multiplies by kPi before dividing by 180, the mirror image of the conversion to degrees;
        // the argument of the sine and cosine has to match to the bit for the fit to match.
        const double pha = pha_deg[i] * kPi / 180.0;
        double s = 0.0, c = 0.0;
        krevlin::detail::cr_sincos(pha, &s, &c);
        set(&A, i, 0, s);
        set(&A, i, 1, c);
        set(&A, i, 2, 1.0);
    }
    double X[3] = {};
    // For 2 * cos(p - 30 degrees) + 0.5 the solution is about X[0] = 1.0, X[1] = 1.732 and X[2] =
    // 0.5. The cosine coefficient is passed first and the sine coefficient second, which gives 30
    // degrees and amplitude 2.
    plain_solve(&A, b.data(), X);
    *phaOff_deg = Orvik_common_complex_angle(X[1], X[0]) * 180.0 / kPi;
    *amp = Orvik_common_complex_abs(X[1], X[0]);
    *ampOff = X[2];
}

} // namespace

// ===========================================================================
// Demodulation

TEST(BitIdentity, WindowedDemodulatorEveryVariantAndLength)
{
    // One buffer serves all lengths; it has to hold at least the longest entry of kLengths, 65536
    // samples.
    const auto raw = random_shorts(65536 + 8, 11);
    for (const auto *row : runnable(krevlin::detail::kDemodVariants)) {
        const char *isa = isa_name(row->isa);
        for (int n : kLengths) {
            if (n == 0) {
                continue; // refused before any loop runs (below)
            }
            // The starting positions cover both ends and the middle of the 14-sample coefficient
            // cycle, and values beyond one cycle: 14, 27 and 1000003 leave the remainders 0, 13
            // and 11. A kernel that forgets to reduce the index fails on these.
            for (int id : {0, 5, 13, 14, 27, 1000003}) {
                // Four extra elements hold the same filler in the expected and the actual vectors.
                // Since whole vectors are compared, a kernel that stores a full vector past the
                // n-th output is caught along with a wrong output.
                std::vector<std::int16_t> wantI(static_cast<std::size_t>(n) + 4, 7);
                std::vector<std::int16_t> wantQ(wantI);
                std::vector<std::int16_t> gotI(wantI);
                std::vector<std::int16_t> gotQ(wantI);
                plain_demod(raw.data(), n, id, wantI.data(), wantQ.data());
                krevlin::detail::rf_demod(row->entry, raw.data(), n, id, gotI.data(), gotQ.data());
                ASSERT_EQ(gotI, wantI) << isa << " n=" << n << " id=" << id;
                ASSERT_EQ(gotQ, wantQ) << isa << " n=" << n << " id=" << id;
                // The running sums themselves, bit for bit: a 16-bit output
                // would hide a difference in the last place.
                std::vector<double> wantDI(static_cast<std::size_t>(n) + 4, krevtest::kGuard);
                std::vector<double> wantDQ(wantDI);
                std::vector<double> gotDI(wantDI);
                std::vector<double> gotDQ(wantDI);
                // The null outputs leave only the differences to be written. They are the values
                // before conversion to 16 bits, where an error of one unit in the last place is
                // still visible.
                plain_demod(raw.data(), n, id, nullptr, nullptr, wantDI.data(), wantDQ.data());
                krevlin::detail::rf_demod_differences(row->entry, raw.data(), n, id,
                                                      gotDI.data(), gotDQ.data());
                // The length covers the four guard elements as well, so an overrun fails here too.
                // memcmp also tells -0.0 from 0.0, which comparing the vectors with == would not.
                ASSERT_EQ(0, std::memcmp(gotDI.data(), wantDI.data(), wantDI.size() * 8))
                    << isa << " n=" << n << " id=" << id;
                ASSERT_EQ(0, std::memcmp(gotDQ.data(), wantDQ.data(), wantDQ.size() * 8))
                    << isa << " n=" << n << " id=" << id;
            }
        }
    }
}

TEST(BitIdentity, WindowedDemodulatorEveryVariantOnCarrierAndFullScale)
{
    // A carrier near full scale (in range while the window fills) and
    // full-scale noise (differences out of range become -32768).
    std::vector<std::int16_t> carrierSamples(65536);
    // The carrier makes 3 turns in 14 samples, the pattern the demodulator is built for, and its
    // peak of 32000 leaves room below the 16-bit limit. The phase of 0.3 keeps the samples off the
    // symmetric points: sample 0 is 32000 * cos(0.3), rounded to 30571.
    for (int n = 0; n < 65536; ++n) {
        carrierSamples[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(
            std::lround(32000.0 * std::cos(2.0 * kPi * 3.0 / 14.0 * n + 0.3)));
    }
    const std::vector<std::int16_t> &carrier = carrierSamples;
    const auto noise = random_shorts(65536, 12);
    // Full scale in step with the I coefficients' signs, its amplitude swept
    // from -32767 to 32767: the I differences cross -32769 and 32768 (about
    // 1.3 counts a sample) and leave the range on both sides.
    std::vector<std::int16_t> sweepSamples(65536);
    // The 3 in the index must equal the start position 3 passed to the demodulator below,
    // otherwise the signs no longer line up and the differences stay smaller. At n = 0, a is
    // -32767 and the cosine of 9 pi / 7 is negative, so the sample is +32767.
    for (int n = 0; n < 65536; ++n) {
        const double a = 32767.0 * (2.0 * n / 65535.0 - 1.0);
        const double c = std::cos(static_cast<double>((3 + n) % 14) * 3.0 * kPi / 7.0);
        sweepSamples[static_cast<std::size_t>(n)] =
            static_cast<std::int16_t>(std::lround(c < 0.0 ? -a : a));
    }
    const std::vector<std::int16_t> &sweep = sweepSamples;
    {
        std::vector<double> dI(65536);
        std::vector<double> dQ(65536);
        plain_demod(sweep.data(), 65536, 3, nullptr, nullptr, dI.data(), dQ.data());
        ASSERT_LT(*std::min_element(dI.begin(), dI.end()), -32769.0);
        ASSERT_GE(*std::max_element(dI.begin(), dI.end()), 32768.0);
    }
    for (const auto *raw : {&carrier, &noise, &sweep}) {
        // The lengths stop inside the first window (1, 13), at one full coefficient cycle (14), at
        // one demodulation block and one sample more (56, 57), and well beyond.
        for (int n : {1, 13, 14, 56, 57, 1000, 65536}) {
            std::vector<std::int16_t> wantI(static_cast<std::size_t>(n) + 3, -5);
            std::vector<std::int16_t> wantQ(wantI);
            std::vector<std::int16_t> gotI(wantI);
            std::vector<std::int16_t> gotQ(wantI);
            plain_demod(raw->data(), n, 3, wantI.data(), wantQ.data());
            // The exported function goes first and must agree with the plain form; the loop after
            // it runs the individual rows, of which the exported function uses only one.
            ASSERT_EQ(ORVIK_rfDemod(raw->data(), n, 3, gotI.data(), gotQ.data()), 0);
            ASSERT_EQ(gotI, wantI) << n;
            ASSERT_EQ(gotQ, wantQ) << n;
            // Every row's conversion of the out-of-range differences.
            for (const auto *row : runnable(krevlin::detail::kDemodVariants)) {
                std::vector<std::int16_t> rowI(wantI.size(), -5);
                std::vector<std::int16_t> rowQ(rowI);
                krevlin::detail::rf_demod(row->entry, raw->data(), n, 3, rowI.data(), rowQ.data());
                ASSERT_EQ(rowI, wantI) << isa_name(row->isa) << " n=" << n;
                ASSERT_EQ(rowQ, wantQ) << isa_name(row->isa) << " n=" << n;
            }
        }
    }
    // A count of 0 is refused with -1, and the outputs must keep their filler value 9. The loops
    // above leave this length out for that reason.
    std::int16_t outI[2] = {9, 9};
    std::int16_t outQ[2] = {9, 9};
    EXPECT_EQ(ORVIK_rfDemod(noise.data(), 0, 0, outI, outQ), -1);
    EXPECT_EQ(outI[0], 9);
    EXPECT_EQ(outQ[0], 9);
}

// ===========================================================================
// Amplitude and phase

TEST(BitIdentity, AmplitudePhaseEveryVariantAndLength)
{
    auto I = random_shorts(65536, 21);
    auto Q = random_shorts(65536, 22);
    // Both axes and the origin, scattered.
    for (std::size_t i = 0; i < I.size(); i += 7) {
        I[i] = 0;
    }
    for (std::size_t i = 3; i < Q.size(); i += 11) {
        Q[i] = 0;
    }
    struct Settings {
        double scale;
        double offset;
    };
    // A scale of -2.5 turns the zero amplitude of the origin into -0.0, which the bit comparison
    // sees. The offsets push the angle out of the window by differing amounts: with 725 a vector
    // angle of 180 gives 905, which takes three whole turns down to -175.
    const Settings settings[] = {{1.0, 0.0}, {1.0 / 20000.0, 12.5}, {-2.5, 179.75}, {0.0, -350.0},
                                 {3.0, 725.0}};
    for (const auto *row : runnable(krevlin::detail::kIq2apVariants)) {
        const char *isa = isa_name(row->isa);
        for (int n : kLengths) {
            for (const Settings &st : settings) {
                const std::size_t len = static_cast<std::size_t>(n) + 2;
                std::vector<double> wantA(len, krevtest::kGuard);
                std::vector<double> wantP(len, krevtest::kGuard);
                std::vector<double> gotA(len, krevtest::kGuard);
                std::vector<double> gotP(len, krevtest::kGuard);
                plain_iq2ap(I.data(), Q.data(), n, st.scale, st.offset, wantA.data(),
                            wantP.data());
                // The kernel takes scale and offset through pointers to volatile, so each setting
                // needs objects of its own whose addresses can be passed.
                const volatile double scale = st.scale;
                const volatile double offset = st.offset;
                // A length of 0 is not handed to the kernel; both sides then keep nothing but
                // guard values. For other lengths the two extra elements show a write past the
                // end.
                if (n > 0) {
                    row->entry.iq2ap(I.data(), Q.data(), n, &scale, &offset, gotA.data(),
                                     gotP.data());
                }
                for (std::size_t i = 0; i < len; ++i) {
                    ASSERT_TRUE(same_bits(gotA[i], wantA[i]))
                        << isa << " n=" << n << " i=" << i;
                    ASSERT_TRUE(same_bits(gotP[i], wantP[i]))
                        << isa << " n=" << n << " i=" << i;
                }
            }
        }
    }
}

TEST(BitIdentity, WaveformRoadExported)
{
    // The structure contains whole waveforms of 65536 points as 16-bit values and as doubles, more
    // than a megabyte, so it is placed on the heap instead of the test's stack.
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    const auto raw = random_shorts(65536, 31);
    for (int n : {1, 57, 1000, 65535, 65536}) {
        ORVIK_initRFWaveform(wf.get(), n);
        std::memcpy(wf->wfRaw, raw.data(), sizeof wf->wfRaw);
        wf->demodCoefIdCur = 9;
        wf->ampScale = 0.75;
        wf->phaOffset_deg = -100.0;
        wf->sampleFreq_MHz = 100.0;
        // At 100 MHz a sample lasts 10 ns, so 30 ns is sample 3. The requested duration of 1e6 ns
        // would be 100000 samples, more than the waveform holds.
        wf->avgStartTime_ns = 30.0;
        wf->avgTime_ns = 1e6; // runs past the end: cut
        ASSERT_EQ(ORVIK_RFWaveformDemod(wf.get()), 0);
        ASSERT_EQ(ORVIK_RFWaveformIQ2AP(wf.get()), 0);
        ASSERT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0);

        const std::size_t len = static_cast<std::size_t>(n);
        std::vector<std::int16_t> I(65536, 0); // beyond pointNum: 0 from initialisation
        std::vector<std::int16_t> Q(65536, 0);
        plain_demod(raw.data(), n, 9, I.data(), Q.data());
        ASSERT_EQ(0, std::memcmp(wf->wfI, I.data(), sizeof wf->wfI)) << n;
        ASSERT_EQ(0, std::memcmp(wf->wfQ, Q.data(), sizeof wf->wfQ)) << n;
        std::vector<double> A(len);
        std::vector<double> P(len);
        plain_iq2ap(I.data(), Q.data(), n, 0.75, -100.0, A.data(), P.data());
        ASSERT_EQ(0, std::memcmp(wf->wfAmp, A.data(), len * sizeof(double))) << n;
        ASSERT_EQ(0, std::memcmp(wf->wfPha_deg, P.data(), len * sizeof(double))) << n;
        // The window: start 3, cut to end one short of the last index.
        const int start = 3;
        // The window is 65532 samples long whatever n is, because it is cut at the end of the
        // storage and not at pointNum. For small n the average therefore consists mostly of the
        // zeros behind the demodulated samples; for n = 1 it sees only zeros.
        const int length = 65535 - start;
        // The means go through the 16-bit conversion before amplitude and phase are formed from
        // them. Averaging in double, or averaging the amplitude waveform, would give different
        // values.
        const double mI = plain_avg_short(I.data() + start, length);
        const double mQ = plain_avg_short(Q.data() + start, length);
        EXPECT_TRUE(same_bits(wf->avgDataI, mI)) << n;
        EXPECT_TRUE(same_bits(wf->avgDataQ, mQ)) << n;
        EXPECT_TRUE(same_bits(wf->avgDataAmp, std::sqrt(mI * mI + mQ * mQ) * 0.75)) << n;
        EXPECT_TRUE(same_bits(wf->avgDataPha_deg,
                              plain_norm_phase(-100.0 + plain_vector_phase(mI, mQ) * 180.0 / kPi,
                                               180.0, -180.0)))
            << n;
    }
}

// ===========================================================================
// FIR filters

TEST(BitIdentity, FirFiltersEveryVariantTapCountAndLength)
{
    auto x = krevtest::random_doubles(65536, -1.0, 1.0, 41);
    // Special values travel through the lanes as through the scalar sums.
    x[100] = std::numeric_limits<double>::infinity();
    x[301] = -0.0;
    x[777] = std::numeric_limits<double>::quiet_NaN();
    // Two huge neighbours of opposite sign swallow the small terms added between or before them,
    // so a filter that sums its taps in another order gives a clearly different output here.
    x[2000] = 1e300;
    x[2001] = -1e300;
    for (const auto *row : runnable(krevlin::detail::kFirVariants)) {
        const char *isa = isa_name(row->isa);
        // The tap counts lie on and next to 8, 16 and 32, and include a single tap, for which the
        // filter is only a multiplication.
        for (int t : {1, 2, 3, 7, 8, 15, 16, 17, 31, 32, 33}) {
            const auto c = krevtest::random_doubles(static_cast<std::size_t>(t), -1.0, 1.0,
                                                    static_cast<std::uint32_t>(t));
            std::vector<int> lengths;
            // Starting at n = t gives exactly one position where all taps overlap the data, and n
            // = t + 136 gives 137 such positions, more than two of the largest blocks. Shorter
            // inputs than the tap count are not exercised here.
            for (int n = t; n <= t + 136; ++n) {
                lengths.push_back(n); // every remainder of blocks of 16, 32 and 64 outputs
            }
            for (int n : kLengths) {
                // Only the lengths above the dense range are added, so none is run twice.
                if (n > t + 136) {
                    lengths.push_back(n);
                }
            }
            for (int n : lengths) {
                const std::size_t len = static_cast<std::size_t>(n);
                for (bool forward : {true, false}) {
                    // Both outputs start from the guard value, so an element that one form writes
                    // and the other leaves alone counts as a difference.
                    std::vector<double> want(len, krevtest::kGuard);
                    std::vector<double> got(len, krevtest::kGuard);
                    if (forward) {
                        plain_fir_forward(x.data(), c.data(), want.data(), n, t);
                        row->entry.forward(x.data(), c.data(), got.data(), n, t);
                    } else {
                        plain_fir_inverse(x.data(), c.data(), want.data(), n, t);
                        row->entry.inverse(x.data(), c.data(), got.data(), n, t);
                    }
                    ASSERT_EQ(0, std::memcmp(got.data(), want.data(), len * sizeof(double)))
                        << isa << (forward ? " forward" : " inverse") << " t=" << t
                        << " n=" << n;
                }
            }
        }
    }
}

TEST(BitIdentity, FirFiltersAndDerivativeExported)
{
    const auto x = krevtest::random_doubles(65536, -3.0, 3.0, 42);
    const auto c = krevtest::random_doubles(32, -1.0, 1.0, 43);
    for (int n : {32, 33, 47, 48, 63, 64, 65, 1000, 65536}) {
        const std::size_t len = static_cast<std::size_t>(n);
        std::vector<double> want(len, krevtest::kGuard);
        std::vector<double> got(len, krevtest::kGuard);
        plain_fir_forward(x.data(), c.data(), want.data(), n, 32);
        ASSERT_EQ(DSP_FIR_filter(x.data(), c.data(), got.data(), n, 32), 0);
        ASSERT_EQ(0, std::memcmp(got.data(), want.data(), len * sizeof(double))) << n;
        std::fill(want.begin(), want.end(), krevtest::kGuard);
        std::fill(got.begin(), got.end(), krevtest::kGuard);
        plain_fir_inverse(x.data(), c.data(), want.data(), n, 32);
        ASSERT_EQ(DSP_FIR_filter_time_inverse(x.data(), c.data(), got.data(), n, 32), 0);
        ASSERT_EQ(0, std::memcmp(got.data(), want.data(), len * sizeof(double))) << n;
        // The derivative: the 32-tap slope filter, each coefficient divided by dt.
        double coef[32];
        // 2728 is the sum of (15.5 - k)^2 for k = 0 .. 31, which makes these the least-squares
        // slope weights for unit spacing; the first is 15.5 / 2728, about 0.00568. Dividing by the
        // step 0.125, a power of two, is exact and multiplies it by 8 to about 0.0455.
        for (int k = 0; k < 32; ++k) {
            coef[k] = (15.5 - k) / 2728.0;
            coef[k] = coef[k] / 0.125;
        }
        std::fill(want.begin(), want.end(), krevtest::kGuard);
        std::fill(got.begin(), got.end(), krevtest::kGuard);
        plain_fir_forward(x.data(), coef, want.data(), n, 32);
        // x is const, so the derivative gets a writable copy of the first n samples.
        std::vector<double> in(x.begin(), x.begin() + n);
        ASSERT_EQ(Orvik_common_mea_derivative(in.data(), got.data(), 0.125, n), 0);
        ASSERT_EQ(0, std::memcmp(got.data(), want.data(), len * sizeof(double))) << n;
    }
}

// ===========================================================================
// Typed statistics

TEST(BitIdentity, TypedStatisticsShortEveryLength)
{
    const auto noise = random_shorts(65536, 51);
    const std::vector<std::int16_t> lowest(65536, INT16_MIN);
    const std::vector<std::int16_t> highest(65536, INT16_MAX);
    std::vector<std::int16_t> alternating(65536);
    for (std::size_t i = 0; i < alternating.size(); ++i) {
        // The pattern -32768, 32767, 5 has a period of 3, which does not divide any vector width,
        // so the extremes pass through every lane as the array goes on.
        alternating[i] =
            static_cast<std::int16_t>(i % 3 == 0 ? INT16_MIN : i % 3 == 1 ? INT16_MAX : 5);
    }
    const std::vector<std::int16_t> &mixed = alternating;
    for (const auto *data : {&noise, &lowest, &highest, &mixed}) {
        for (int n : kLengths) {
            if (n == 0) {
                continue;
            }
            const std::int16_t *x = data->data();
            ASSERT_EQ(MATHLIB_avg_short(x, n), plain_avg_short(x, n)) << n;
            // The extra parentheses are needed: the preprocessor would take the comma between the
            // two template arguments as the separator of another macro argument.
            ASSERT_EQ(MATHLIB_max_short(x, n), (plain_extreme<std::int16_t, true>(x, n))) << n;
            ASSERT_EQ(MATHLIB_min_short(x, n), (plain_extreme<std::int16_t, false>(x, n))) << n;
            ASSERT_EQ(MATHLIB_max_abs_short(x, n), plain_max_abs_short(x, n)) << n;
            ASSERT_EQ(MATHLIB_std_short(x, n), plain_std_short(x, n)) << n;
            ASSERT_EQ(MATHLIB_rms_short(x, n), plain_rms_short(x, n)) << n;
        }
    }
    // Every position of the extreme, inside a vector and in the last,
    // overlapping one.
    for (int n : {16, 17, 23, 24, 31}) {
        for (int at = 0; at < n; ++at) {
            std::vector<std::int16_t> v(static_cast<std::size_t>(n), 3);
            v[static_cast<std::size_t>(at)] = -32768;
            ASSERT_EQ(MATHLIB_min_short(v.data(), n), -32768);
            // The element at this position is -32768, which as a magnitude keeps its sign and
            // loses against the 3 of its neighbours. An implementation that saturates it to 32767
            // or widens it to 32768 fails here; the -4 below is the ordinary case.
            ASSERT_EQ(MATHLIB_max_abs_short(v.data(), n), 3);
            v[static_cast<std::size_t>(at)] = -4;
            ASSERT_EQ(MATHLIB_max_abs_short(v.data(), n), 4);
            v[static_cast<std::size_t>(at)] = 32767;
            ASSERT_EQ(MATHLIB_max_short(v.data(), n), 32767);
        }
    }
}

TEST(BitIdentity, TypedStatisticsLongArraysKeepTheIndexOrderSum)
{
    // Beyond 2^21 (deviations) and 2^23 (squares) samples an exact integer
    // sum may differ from the rounded index-order sum; there the definition's
    // loops run.
    const int n = (1 << 23) + 5;
    // Nearly every square is 2^30, so the sum of squares passes 2^53 near the end of the array.
    // The one value 32767 has an odd square, 1073676289, which keeps the exact sum odd; beyond
    // 2^53 an odd integer has no double, so rounding is certain to occur.
    std::vector<std::int16_t> v(static_cast<std::size_t>(n), -32768);
    v[1] = 32767;
    EXPECT_EQ(MATHLIB_rms_short(v.data(), n), plain_rms_short(v.data(), n));
    EXPECT_EQ(MATHLIB_std_short(v.data(), n), plain_std_short(v.data(), n));
    EXPECT_EQ(MATHLIB_avg_short(v.data(), n), plain_avg_short(v.data(), n));
    // One sample more than the limit for deviations and still far below the one for squares, to
    // test the switch of the standard deviation by itself.
    const int m = (1 << 21) + 1;
    EXPECT_EQ(MATHLIB_std_short(v.data(), m), plain_std_short(v.data(), m));
}

TEST(BitIdentity, TypedStatisticsDoubleEveryLength)
{
    const auto x = krevtest::random_doubles(65536, -1e3, 1e3, 52);
    for (int n : kLengths) {
        if (n == 0) {
            continue;
        }
        const double *p = x.data();
        // Unlike the 16-bit functions, the mean stays a full double and the deviations are taken
        // from it directly. The deviation sums need this mean first, so two passes over the data
        // are unavoidable in the definition.
        const double m = plain_sum(p, n) / n;
        double ss = 0.0;
        double sq = 0.0;
        for (int i = 0; i < n; ++i) {
            ss = ss + (p[i] - m) * (p[i] - m);
            sq = sq + p[i] * p[i];
        }
        double maxAbs = std::fabs(p[0]);
        for (int i = 1; i < n; ++i) {
            if (std::fabs(p[i]) > maxAbs) {
                maxAbs = std::fabs(p[i]);
            }
        }
        // The two families of statistics functions are held to the same expected values, so they
        // also have to agree with each other to the last bit.
        ASSERT_TRUE(same_bits(MATHLIB_avg_double(p, n), m)) << n;
        ASSERT_TRUE(same_bits(MATHLIB_std_double(p, n), std::sqrt(ss / n))) << n;
        ASSERT_TRUE(same_bits(MATHLIB_rms_double(p, n), std::sqrt(sq / n))) << n;
        ASSERT_TRUE(same_bits(MATHLIB_max_double(p, n), (plain_extreme<double, true>(p, n)))) << n;
        ASSERT_TRUE(same_bits(MATHLIB_min_double(p, n), (plain_extreme<double, false>(p, n)))) << n;
        ASSERT_TRUE(same_bits(MATHLIB_max_abs_double(p, n), maxAbs)) << n;
        ASSERT_TRUE(same_bits(MATH_statistic_avg(p, n), m)) << n;
        ASSERT_TRUE(same_bits(MATH_statistic_std(p, n), std::sqrt(ss / n))) << n;
        ASSERT_TRUE(same_bits(MATH_statistic_rms(p, n), std::sqrt(sq / n))) << n;
        ASSERT_TRUE(same_bits(MATH_statistic_max(p, n), (plain_extreme<double, true>(p, n)))) << n;
        ASSERT_TRUE(same_bits(MATH_statistic_min(p, n), (plain_extreme<double, false>(p, n)))) << n;
        ASSERT_TRUE(same_bits(MATH_statistic_max_abs(p, n), maxAbs)) << n;
    }
}

TEST(BitIdentity, ExtremesOfDoublesWithNaNsZerosAndTies)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::mt19937 gen(53);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_real_distribution<double> u(-4.0, 4.0);
    // Kinds: random values with NaNs; non-positive values whose maximum is a
    // zero of either sign (and non-negative for the minimum); few distinct
    // values (ties); infinities; NaN first.
    for (int kind = 0; kind < 6; ++kind) {
        // The full range of lengths is repeated for each kind because the position of a NaN or
        // zero relative to the vector borders is what makes the difference: the first of equal
        // zeros must win even when lanes are compared in parallel and joined afterwards.
        for (int n : kLengths) {
            if (n == 0) {
                continue;
            }
            for (int trial = 0; trial < 3; ++trial) {
                std::vector<double> x(static_cast<std::size_t>(n));
                for (double &v : x) {
                    const int p = pick(gen);
                    // The ten values of p set the shares: in kinds 1 and 2 three tenths are zeros
                    // of each sign, in kind 3 p % 3 - 1 gives only -1, 0 and 1, and in kind 4 a
                    // tenth each is an infinity of either sign or a NaN. Kind 5 is ordinary data
                    // whose first element is replaced below.
                    switch (kind) {
                    case 0: v = p == 0 ? nan : u(gen); break;
                    case 1: v = p < 3 ? -0.0 : p < 6 ? 0.0 : -std::fabs(u(gen)); break;
                    case 2: v = p < 3 ? 0.0 : p < 6 ? -0.0 : std::fabs(u(gen)); break;
                    case 3: v = static_cast<double>(p % 3) - 1.0; break;
                    case 4: v = p == 0 ? inf : p == 1 ? -inf : p == 2 ? nan : u(gen); break;
                    default: v = u(gen); break;
                    }
                }
                if (kind == 5) {
                    // A NaN in front must survive to the result, as every comparison with it is
                    // false. A vector loop that starts its lanes from several elements has to
                    // treat this case separately from NaNs further on.
                    x[0] = nan;
                }
                const double *p = x.data();
                double maxAbs = std::fabs(p[0]);
                for (int i = 1; i < n; ++i) {
                    if (std::fabs(p[i]) > maxAbs) {
                        maxAbs = std::fabs(p[i]);
                    }
                }
                const double mx = plain_extreme<double, true>(p, n);
                const double mn = plain_extreme<double, false>(p, n);
                ASSERT_TRUE(same_bits(MATHLIB_max_double(p, n), mx)) << kind << " n=" << n;
                ASSERT_TRUE(same_bits(MATHLIB_min_double(p, n), mn)) << kind << " n=" << n;
                ASSERT_TRUE(same_bits(MATHLIB_max_abs_double(p, n), maxAbs)) << kind << " n=" << n;
                ASSERT_TRUE(same_bits(MATH_statistic_max(p, n), mx)) << kind << " n=" << n;
                ASSERT_TRUE(same_bits(MATH_statistic_min(p, n), mn)) << kind << " n=" << n;
                ASSERT_TRUE(same_bits(MATH_statistic_max_abs(p, n), maxAbs)) << kind << " n=" << n;
            }
        }
    }
}

// ===========================================================================
// LU decomposition and the solver

TEST(BitIdentity, LuDecompositionAndSquareSolveBothOrders)
{
    std::vector<int> sizes;
    for (int n = 1; n <= 17; ++n) {
        sizes.push_back(n);
    }
    for (int n : {31, 32, 33, 63, 64, 65, 127, 128, 129}) {
        sizes.push_back(n);
    }
    for (int n : sizes) {
        const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
        auto a = krevtest::random_doubles(nn, -1.0, 1.0, static_cast<std::uint32_t>(100 + n));
        const auto b = krevtest::random_doubles(static_cast<std::size_t>(n), -1.0, 1.0,
                                                static_cast<std::uint32_t>(200 + n));
        if (n >= 4) {
            a[1] = 0.0;                           // an exact zero
            a[static_cast<std::size_t>(n)] = a[0]; // a tie of the pivot merit is possible
        }
        // The same numbers are read in both orders, so the row-major matrix is the transpose of
        // the column-major one. The two runs therefore factor different matrices, each against its
        // own plain result.
        for (MATH_ENUM_MATRIX_MDIM order : {MAJOR_COL, MAJOR_ROW}) {
            std::vector<double> fa(a);
            std::vector<double> pa(a);
            MATH_DATA_MATRIX F{n, n, order, fa.data()};
            MATH_DATA_MATRIX P{n, n, order, pa.data()};
            std::vector<int> pperm(static_cast<std::size_t>(n), -1);
            // The plain factors are computed once per order and stay in pa as the reference, while
            // fa is refilled from a before each run because the factorisation overwrites it.
            const int plainStatus = plain_lu(&P, pperm.data());
            for (const auto *row : runnable(krevlin::detail::kLuVariants)) {
                const char *isa = isa_name(row->isa);
                std::copy(a.begin(), a.end(), fa.begin());
                std::vector<int> fperm(static_cast<std::size_t>(n), -1);
                ASSERT_EQ(krevlin::detail::lu_decomp(row->entry, &F, fperm.data()), plainStatus)
                    << n;
                // The permutation is compared before the factors: a different choice of pivot row
                // shows up here directly instead of as a mass of differing elements.
                ASSERT_EQ(fperm, pperm) << isa << " n=" << n << " order " << order;
                ASSERT_EQ(0, std::memcmp(fa.data(), pa.data(), nn * sizeof(double)))
                    << isa << " n=" << n << " order " << order;
            }
            std::copy(a.begin(), a.end(), fa.begin());
            std::vector<int> eperm(static_cast<std::size_t>(n), -1);
            ASSERT_EQ(MATH_matrix_LU_decomp(&F, eperm.data()), plainStatus) << n;
            ASSERT_EQ(eperm, pperm) << n;
            ASSERT_EQ(0, std::memcmp(fa.data(), pa.data(), nn * sizeof(double))) << n;

            // The solver gets fresh copies, since it overwrites a square matrix. The factors it
            // leaves behind are compared as well as the solution.
            std::vector<double> sa(a);
            std::vector<double> qa(a);
            MATH_DATA_MATRIX S{n, n, order, sa.data()};
            MATH_DATA_MATRIX Qm{n, n, order, qa.data()};
            std::vector<double> x(static_cast<std::size_t>(n), krevtest::kGuard);
            std::vector<double> want(static_cast<std::size_t>(n), krevtest::kGuard);
            ASSERT_EQ(MATH_linear_equations_solver(&S, b.data(), x.data()), 0);
            plain_solve(&Qm, b.data(), want.data());
            ASSERT_EQ(0, std::memcmp(x.data(), want.data(), x.size() * sizeof(double)))
                << n << " order " << order;
            ASSERT_EQ(0, std::memcmp(sa.data(), qa.data(), nn * sizeof(double))) << n;
        }
    }
}

// The factorisation by blocks of columns, in place and in the padded
// column-major copy (row-major matrices too), in every row the processor
// runs, against the column-by-column recurrence: orders around the tile
// heights, the block width and the switch to blocks, strides equal to the
// order and beyond it (one of 512 doubles, for which the copy is chosen),
// random matrices (pivots interchanged at almost every column),
// Hilbert matrices (ill-conditioned), rows graded over many binades (the
// implicit scaling decides the pivots), repeated rows (exactly vanishing
// pivots replaced, ties of the pivot merit) and a NaN and an infinity (NaN
// spreading through the factors, columns of NaN keeping their diagonal
// rows); and the square solve through MATH_linear_equations_solver
// at the orders next to the multiples of 64.
TEST(BitIdentity, LuBlockedAndCopiedFactorsEveryRow)
{
    using krevlin::detail::LuPath;
    struct Case {
        int n;
        int rows; // the column-major stride; row-major matrices have n rows
        const char *kind;
    };
    std::vector<Case> cases;
    std::vector<int> sizes;
    for (int n = 1; n <= 72; ++n) {
        sizes.push_back(n);
    }
    for (int n : {96, 97, 127, 128, 129, 136, 191, 192, 255, 256, 257, 264, 300}) {
        sizes.push_back(n);
    }
    for (int n : sizes) {
        cases.push_back({n, n, "random"});
    }
    for (int n : {5, 17, 63, 64, 65, 128, 129, 256}) {
        cases.push_back({n, n, "hilbert"});
        cases.push_back({n, n, "graded"});
        cases.push_back({n, n, "repeated"});
        cases.push_back({n, n, "nan"});
        // A stride five beyond the order applies to the column-major run only; the row-major run
        // of the same case is the plain n x n matrix again.
        cases.push_back({n, n + 5, "random"});
    }
    cases.push_back({250, 256, "random"});
    cases.push_back({300, 512, "random"}); // the copy chosen for the stride
    cases.push_back({200, 256, "graded"});

    // The two arrays run in parallel: pathNames[p] is the label of paths[p] in the failure
    // messages, so a path added to one needs its name at the same place in the other.
    const LuPath paths[] = {LuPath::columns, LuPath::blocked, LuPath::copied, LuPath::chosen};
    const char *const pathNames[] = {"columns", "blocked", "copied", "chosen"};
    for (const Case &t : cases) {
        const int n = t.n;
        const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
        // The seed depends on the order alone, so the kinds of one order start from the same
        // random numbers and differ only by what the loop below changes.
        std::vector<double> d = krevtest::random_doubles(nn, -1.0, 1.0,
                                                         static_cast<std::uint32_t>(300 + n));
        const std::string kind = t.kind;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                double &v = d[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) +
                              static_cast<std::size_t>(j)]; // row-wise
                if (kind == "hilbert") {
                    // Elements 1 / (i + j + 1): the first row is 1, 1/2, 1/3 and so on.
                    // Neighbouring rows become nearly parallel as the order grows, so small
                    // differences in rounding are strongly magnified in the later pivots.
                    v = 1.0 / static_cast<double>(i + j + 1);
                } else if (kind == "graded") {
                    // The power of two runs from -30 to 30 and jumps from row to row: row 0 gets
                    // -30, row 1 gets -23, row 9 gets 63 % 61 - 30 = -28. ldexp only shifts the
                    // exponent, so the digits of the random values are kept.
                    v = std::ldexp(v, (i * 7) % 61 - 30);
                } else if (kind == "nan" && i == n / 2 && (j == n / 3 || j == n - 1)) {
                    // Both special values sit in the middle row: the NaN in column n / 3 and the
                    // infinity in the last column. For n = 5 that is row 2 with columns 1 and 4.
                    v = j == n - 1 ? std::numeric_limits<double>::infinity()
                                   : std::numeric_limits<double>::quiet_NaN();
                } else if (kind == "repeated" && i % 3 == 2) {
                    // Row 2 repeats row 0, row 5 repeats row 3, and so on. The source row has been
                    // completed already because i runs upwards, and it is never itself a repeated
                    // row, as its index is a multiple of 3.
                    v = d[static_cast<std::size_t>(i - 2) * static_cast<std::size_t>(n) +
                          static_cast<std::size_t>(j)];
                }
            }
        }
        for (MATH_ENUM_MATRIX_MDIM order : {MAJOR_COL, MAJOR_ROW}) {
            const int rows = order == MAJOR_COL ? t.rows : n;
            const std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(n);
            // With a stride beyond n the storage has rows that belong to no matrix element. They
            // keep the guard value, and since the comparison further down covers the whole
            // storage, a factorisation that writes into the padding is found out.
            std::vector<double> stored(size, krevtest::kGuard);
            MATH_DATA_MATRIX S{rows, n, order, stored.data()};
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    MATH_matrix_set_element(&S, i, j,
                                            d[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) +
                                              static_cast<std::size_t>(j)]);
                }
            }
            std::vector<double> pa(stored);
            MATH_DATA_MATRIX P{rows, n, order, pa.data()};
            std::vector<int> pperm(static_cast<std::size_t>(n), -1);
            const int plainStatus = plain_lu(&P, pperm.data());
            // Every kind must be factored to the end by the plain form. Were one refused, the
            // comparisons would only show that both sides left the matrix alone.
            ASSERT_EQ(plainStatus, 0) << kind << " n=" << n;
            for (const auto *row : runnable(krevlin::detail::kLuVariants)) {
                for (std::size_t p = 0; p < std::size(paths); ++p) {
                    std::vector<double> fa(stored);
                    MATH_DATA_MATRIX F{rows, n, order, fa.data()};
                    std::vector<int> fperm(static_cast<std::size_t>(n), -1);
                    ASSERT_EQ(krevlin::detail::lu_decomp(row->entry, &F, fperm.data(), paths[p]),
                              plainStatus);
                    // The text is built by a lambda because the streamed part of an assertion is
                    // evaluated only on failure; the many passing runs pay nothing for the string
                    // work.
                    const auto where = [&] {
                        return std::string(isa_name(row->isa)) + " " + pathNames[p] + " " + kind +
                               " n=" + std::to_string(n) + " rows=" + std::to_string(rows) +
                               (order == MAJOR_COL ? " col" : " row");
                    };
                    ASSERT_EQ(fperm, pperm) << where();
                    ASSERT_EQ(0, std::memcmp(fa.data(), pa.data(), size * sizeof(double))) << where();
                }
            }
            // The square solve on top of the blocked factors, at the orders
            // that take them.
            if (n >= krevlin::detail::kLuBlockedMin && rows == n && (n % 64 <= 1 || n % 64 == 63)) {
                // Reached for orders such as 127, 128 and 129. The stored rows must equal n here,
                // since the solver would take a larger rowNum as more equations than unknowns and
                // go through the normal equations.
                auto b = krevtest::random_doubles(static_cast<std::size_t>(n), -1.0, 1.0,
                                                  static_cast<std::uint32_t>(400 + n));
                if (kind == "graded") {
                    // Leading zeros (one of them -0) of the interchanged
                    // right-hand side: no products until its first non-zero.
                    for (int i = 0; i < 2 * n / 3; ++i) {
                        // For n = 128 the elements 0 to 84 are zero and element 42 is -0.0. The
                        // interchanges scatter them before the substitution sees them, and the
                        // sign of the zero must come through as in the plain form.
                        b[static_cast<std::size_t>(i)] = i == n / 3 ? -0.0 : 0.0;
                    }
                }
                std::vector<double> sa(stored);
                std::vector<double> qa(stored);
                MATH_DATA_MATRIX Sm{n, n, order, sa.data()};
                MATH_DATA_MATRIX Qm{n, n, order, qa.data()};
                std::vector<double> x(static_cast<std::size_t>(n), krevtest::kGuard);
                std::vector<double> want(static_cast<std::size_t>(n), krevtest::kGuard);
                ASSERT_EQ(MATH_linear_equations_solver(&Sm, b.data(), x.data()), 0);
                plain_solve(&Qm, b.data(), want.data());
                ASSERT_EQ(0, std::memcmp(x.data(), want.data(), x.size() * sizeof(double)))
                    << kind << " n=" << n << (order == MAJOR_COL ? " col" : " row");
                ASSERT_EQ(0, std::memcmp(sa.data(), qa.data(), size * sizeof(double))) << n;
            }
        }
    }
}

TEST(BitIdentity, SingularAndZeroPivotSystems)
{
    // A vanishing pivot (TINY) and a matrix with a zero row (status 3, the
    // substitutions over the unfactored matrix).
    const double singular[] = {1, 2, 3, 2, 4, 6, 1, 0, 1};
    // Read by columns, the middle row of this matrix is zero; read by rows, the middle column is.
    // One set of numbers thus gives a refused matrix in one order and a vanishing pivot in the
    // other. In the array before it the second line is twice the first.
    const double zeroRow[] = {1, 0, 2, 3, 0, 4, 5, 0, 6};
    const double b[] = {1, 2, 3};
    for (const double *m : {singular, zeroRow}) {
        for (MATH_ENUM_MATRIX_MDIM order : {MAJOR_COL, MAJOR_ROW}) {
            std::vector<double> sa(m, m + 9);
            std::vector<double> qa(m, m + 9);
            MATH_DATA_MATRIX S{3, 3, order, sa.data()};
            MATH_DATA_MATRIX Qm{3, 3, order, qa.data()};
            double x[3];
            double want[3];
            MATH_linear_equations_solver(&S, b, x);
            plain_solve(&Qm, b, want);
            ASSERT_EQ(0, std::memcmp(x, want, sizeof x));
            ASSERT_EQ(sa, qa);
        }
    }
}

TEST(BitIdentity, MatrixProductEveryShapeAndOrder)
{
    // Every tile shape of the products (rows and columns 1 .. 7 around the
    // tiles of 3 and of 6 x 1), inner dimensions around the unrolled widths,
    // all four combinations of storage orders, against the accumulator that
    // adds a(i, k) * b(k, j) for k in order from 0.
    for (int R = 1; R <= 7; ++R) {
        for (int N = 1; N <= 7; ++N) {
            for (int K : {0, 1, 2, 5, 33}) {
                // The one extra element keeps the storage non-empty when K is 0. With no inner
                // dimension every element of the product must become 0.0, overwriting the guard
                // value.
                const auto av = krevtest::random_doubles(static_cast<std::size_t>(R * K) + 1, -1.0,
                                                         1.0, static_cast<std::uint32_t>(R * 100 + K));
                const auto bv = krevtest::random_doubles(static_cast<std::size_t>(K * N) + 1, -1.0,
                                                         1.0, static_cast<std::uint32_t>(N * 100 + K));
                for (MATH_ENUM_MATRIX_MDIM oa : {MAJOR_COL, MAJOR_ROW}) {
                    for (MATH_ENUM_MATRIX_MDIM ob : {MAJOR_COL, MAJOR_ROW}) {
                        std::vector<double> a(av);
                        std::vector<double> b(bv);
                        MATH_DATA_MATRIX A{R, K, oa, a.data()};
                        MATH_DATA_MATRIX B{K, N, ob, b.data()};
                        std::vector<double> o(static_cast<std::size_t>(R * N), krevtest::kGuard);
                        MATH_DATA_MATRIX O{R, N, MAJOR_COL, o.data()};
                        ASSERT_EQ(MATH_matrix_mul(&A, &B, &O), 0);
                        for (int i = 0; i < R; ++i) {
                            for (int j = 0; j < N; ++j) {
                                // The accumulator starts at +0.0, so a sum of nothing but negative
                                // zeros still comes out as +0.0. A product that starts from its
                                // first term instead would give -0.0.
                                double sum = 0.0;
                                for (int k = 0; k < K; ++k) {
                                    sum = sum + get(&A, i, k) * get(&B, k, j);
                                }
                                ASSERT_TRUE(same_bits(get(&O, i, j), sum))
                                    << R << "x" << K << "x" << N << " orders " << oa << ob;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(BitIdentity, LeastSquaresSolveBothOrders)
{
    // 360 x 3 and 720 x 6 are the shapes that the circle or cosine fit and the calibration produce
    // for 360 points; the others vary the number of unknowns from 1 to 12, with row counts on and
    // off the vector widths.
    const int shapes[][2] = {{2, 1},  {3, 2},   {10, 3},  {33, 7},
                             {64, 6}, {360, 3}, {720, 6}, {101, 12}};
    for (const auto &shape : shapes) {
        const int m = shape[0];
        const int n = shape[1];
        const std::size_t mn = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
        auto a = krevtest::random_doubles(mn, -2.0, 2.0, static_cast<std::uint32_t>(m * 31 + n));
        a[0] = 0.0;
        const auto b = krevtest::random_doubles(static_cast<std::size_t>(m), -1.0, 1.0,
                                                static_cast<std::uint32_t>(m + n));
        for (MATH_ENUM_MATRIX_MDIM order : {MAJOR_COL, MAJOR_ROW}) {
            std::vector<double> sa(a);
            std::vector<double> pa(a);
            MATH_DATA_MATRIX S{m, n, order, sa.data()};
            MATH_DATA_MATRIX P{m, n, order, pa.data()};
            std::vector<double> x(static_cast<std::size_t>(n), krevtest::kGuard);
            std::vector<double> want(static_cast<std::size_t>(n), krevtest::kGuard);
            ASSERT_EQ(MATH_linear_equations_solver(&S, b.data(), x.data()), 0);
            plain_solve(&P, b.data(), want.data());
            ASSERT_EQ(0, std::memcmp(x.data(), want.data(), x.size() * sizeof(double)))
                << m << "x" << n << " order " << order;
            ASSERT_EQ(sa, a); // only read
        }
    }
}

// ===========================================================================
// Calibration, circle fit, cosine fit

TEST(BitIdentity, CalibrationFitEveryPointCount)
{
    std::mt19937 gen(61);
    std::normal_distribution<double> noise(0.0, 1e-3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Three points give six equations for six unknowns, so the first count tests the directly
    // factored square system, and the larger counts test the normal equations.
    for (int pno : {3, 4, 7, 8, 9, 16, 31, 32, 33, 100, 359, 360}) {
        const std::size_t len = static_cast<std::size_t>(pno);
        std::vector<double> inI(len);
        std::vector<double> inQ(len);
        std::vector<double> outI(len);
        std::vector<double> outQ(len);
        // The coefficients vary from fit to fit but stay in bounds: c lies between 0.16 and 0.26
        // and d between 0.85 and 1.05. The parameter formulas divide by quantities built from
        // them, and these ranges, with noise of only 0.001, keep the divisors away from zero.
        const double a = 0.9 + 0.1 * u(gen);
        const double b = -0.2 + 0.05 * u(gen);
        const double c = 0.21 + 0.05 * u(gen);
        const double d = 0.95 + 0.1 * u(gen);
        for (std::size_t k = 0; k < len; ++k) {
            inI[k] = u(gen);
            inQ[k] = u(gen);
            outI[k] = a * inI[k] + b * inQ[k] + 0.01 + noise(gen);
            outQ[k] = c * inI[k] + d * inQ[k] - 0.02 + noise(gen);
        }
        double ki, kq, oI, oQ, pha, amp;
        ASSERT_EQ(ORVIK_func_calibIQModDistortion(inI.data(), inQ.data(), outI.data(),
                                                  outQ.data(), pno, &ki, &kq, &oI, &oQ, &pha,
                                                  &amp),
                  0);
        // The comparison is with the plain computation and not with the coefficients a to d: the
        // noise makes the fitted values differ from those, but both computations must differ in
        // the same way.
        const PlainDistortion want =
            plain_calibration(inI.data(), inQ.data(), outI.data(), outQ.data(), pno);
        EXPECT_TRUE(same_bits(ki, want.ki)) << pno;
        EXPECT_TRUE(same_bits(kq, want.kq)) << pno;
        EXPECT_TRUE(same_bits(oI, want.offset_I)) << pno;
        EXPECT_TRUE(same_bits(oQ, want.offset_Q)) << pno;
        EXPECT_TRUE(same_bits(pha, want.phaImbalance_deg)) << pno;
        EXPECT_TRUE(same_bits(amp, want.ampImbalance)) << pno;
    }
}

TEST(BitIdentity, CircleAndCosineFitsEveryPointCount)
{
    std::mt19937 gen(71);
    std::normal_distribution<double> noise(0.0, 0.01);
    for (int n : {3, 4, 7, 8, 9, 16, 31, 32, 33, 100, 360, 1000}) {
        const std::size_t len = static_cast<std::size_t>(n);
        std::vector<double> x(len);
        std::vector<double> y(len);
        for (std::size_t i = 0; i < len; ++i) {
            // The points go once around a circle of radius 3 with centre (1, 2), evenly spaced and
            // without repeating the first one. Even three points are then far from lying on a
            // line, which would make the system singular.
            const double t = 2.0 * kPi * static_cast<double>(i) / n;
            x[i] = 1.0 + 3.0 * std::cos(t) + noise(gen);
            y[i] = 2.0 + 3.0 * std::sin(t) + noise(gen);
        }
        double got[3] = {krevtest::kGuard, krevtest::kGuard, krevtest::kGuard};
        double want[3];
        ASSERT_EQ(Orvik_common_fit_circle(x.data(), y.data(), n, got), 0);
        plain_circle(x.data(), y.data(), n, want);
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(same_bits(got[k], want[k])) << n << " " << k;
        }

        std::vector<double> pha(len);
        std::vector<double> val(len);
        for (std::size_t i = 0; i < len; ++i) {
            // The phases run from -90 to just below 270 degrees, one full turn, so the sine,
            // cosine and constant columns stay well separated. The signal has amplitude 2, phase
            // 30 degrees and offset 0.5.
            pha[i] = 360.0 * static_cast<double>(i) / n - 90.0;
            val[i] = 2.0 * std::cos((pha[i] - 30.0) * kPi / 180.0) + 0.5 + noise(gen);
        }
        double p, a, o, wp, wa, wo;
        ASSERT_EQ(Orvik_common_fitCos(pha.data(), val.data(), n, &p, &a, &o), 0);
        plain_fit_cos(pha.data(), val.data(), n, &wp, &wa, &wo);
        EXPECT_TRUE(same_bits(p, wp)) << n;
        EXPECT_TRUE(same_bits(a, wa)) << n;
        EXPECT_TRUE(same_bits(o, wo)) << n;
    }
}

// ===========================================================================
// No heap allocation on the waveform road, in the filters, the typed
// statistics and the demodulators.

TEST(BitIdentity, HotPathsMakeNoHeapAllocation)
{
    // Everything that allocates, from the waveform to the input and output vectors, is set up
    // before the counting scope is opened further down. A vector created after that point would
    // itself be counted and fail the test.
    auto wf = std::make_unique<ORVIK_struc_RFWaveform>();
    ORVIK_initRFWaveform(wf.get(), 65536);
    const auto raw = random_shorts(65536, 81);
    std::memcpy(wf->wfRaw, raw.data(), sizeof wf->wfRaw);
    wf->sampleFreq_MHz = 100.0;
    wf->avgTime_ns = 5000.0;
    const auto x = krevtest::random_doubles(65536, -1.0, 1.0, 82);
    std::vector<double> y(65536);
    std::vector<double> xin(x);
    const auto c = krevtest::random_doubles(32, -1.0, 1.0, 83);
    std::vector<std::int16_t> I(65536);
    std::vector<std::int16_t> Q(65536);

    krevtest::AllocScope scope;
    EXPECT_EQ(ORVIK_RFWaveformDemod(wf.get()), 0);
    EXPECT_EQ(ORVIK_RFWaveformIQ2AP(wf.get()), 0);
    EXPECT_EQ(ORVIK_RFWaveformAvg(wf.get()), 0);
    EXPECT_EQ(ORVIK_rfDemod(raw.data(), 65536, 4, I.data(), Q.data()), 0);
    EXPECT_EQ(ORVIK_rfDemod_IQ(raw.data(), 65536, I.data(), Q.data()), 0);
    EXPECT_EQ(DSP_FIR_filter(x.data(), c.data(), y.data(), 65536, 32), 0);
    EXPECT_EQ(DSP_FIR_filter_time_inverse(x.data(), c.data(), y.data(), 65536, 32), 0);
    EXPECT_EQ(Orvik_common_mea_derivative(xin.data(), y.data(), 1e-3, 65536), 0);
    // The results go into a volatile variable so that the compiler has to keep the calls, whose
    // values nothing else uses.
    volatile double sink = 0.0;
    sink = sink + MATHLIB_avg_short(raw.data(), 65536) + MATHLIB_max_short(raw.data(), 65536) +
           MATHLIB_min_short(raw.data(), 65536) + MATHLIB_max_abs_short(raw.data(), 65536) +
           MATHLIB_std_short(raw.data(), 65536) + MATHLIB_rms_short(raw.data(), 65536);
    sink = sink + MATHLIB_avg_double(x.data(), 65536) + MATHLIB_max_double(x.data(), 65536) +
           MATHLIB_min_double(x.data(), 65536) + MATHLIB_max_abs_double(x.data(), 65536) +
           MATHLIB_std_double(x.data(), 65536) + MATHLIB_rms_double(x.data(), 65536);
    // Both the number of allocations and the balance are checked; a call that allocates and frees
    // again leaves the balance at 0 and is found only by the first.
    EXPECT_EQ(krevtest::alloc_calls(), 0);
    EXPECT_EQ(krevtest::alloc_live(), 0);
}

// ===========================================================================
// The dispatch: each exported function runs the row that pick() gives, the
// kernel's widest row not wider than the widest instruction set the
// processor supports.

template <class Entry> const Entry *row_for(const VariantTable<Entry> &table, Isa isa)
{
    // Returns the address inside the table, for comparison with the address of what pick()
    // returns. A table without a row for this instruction set gives null, which never equals that
    // address, so a removed row fails the test.
    for (const Variant<Entry> &row : table) {
        if (row.isa == isa) {
            return &row.entry;
        }
    }
    return nullptr;
}

template <class Entry> const Entry *expected_pick(const VariantTable<Entry> &table)
{
    // Works out independently what pick() should return. It relies on kIsas listing the sets from
    // narrow to wide, so that the last supported one is the widest.
    Isa widest = Isa::baseline;
    for (Isa isa : krevlin::detail::kIsas) {
        if (isa_supported(isa)) {
            widest = isa;
        }
    }
    const Entry *best = nullptr;
    for (const Variant<Entry> &row : table) {
        // The last row that fits wins, which requires the table's rows in ascending order and the
        // enumerators numbered by width. With rows for baseline and AVX2 on an AVX-512 processor
        // both pass the test and the AVX2 row is returned.
        if (static_cast<int>(row.isa) <= static_cast<int>(widest)) {
            best = &row.entry;
        }
    }
    return best;
}

TEST(BitIdentity, EveryKernelRunsItsWidestRowTheProcessorSupports)
{
    // Each instruction set extends the one before it.
    EXPECT_TRUE(isa_supported(Isa::baseline));
    for (std::size_t k = 1; k < std::size(krevlin::detail::kIsas); ++k) {
        // The choice of a row compares only ranks with the widest supported set, so a gap in the
        // chain could select a row the processor cannot run. Checking each set against its
        // predecessor covers the whole chain.
        if (isa_supported(krevlin::detail::kIsas[k])) {
            EXPECT_TRUE(isa_supported(krevlin::detail::kIsas[k - 1]))
                << isa_name(krevlin::detail::kIsas[k]);
        }
    }
    // Addresses are compared, not contents: the test asks whether pick() returned that very row of
    // the table.
    EXPECT_EQ(&krevlin::detail::kFirVariants.pick(),
              expected_pick(krevlin::detail::kFirVariants));
    EXPECT_EQ(&krevlin::detail::kLuVariants.pick(),
              expected_pick(krevlin::detail::kLuVariants));
    EXPECT_EQ(&krevlin::detail::kDemodVariants.pick(),
              expected_pick(krevlin::detail::kDemodVariants));
    EXPECT_EQ(&krevlin::detail::kIq2apVariants.pick(),
              expected_pick(krevlin::detail::kIq2apVariants));
    EXPECT_EQ(&krevlin::detail::kGramVariants.pick(),
              expected_pick(krevlin::detail::kGramVariants));
    // On an AVX-512 processor the FIR, the LU steps and the demodulator run
    // their AVX-512 rows and a kernel without one (the normal equations) its
    // AVX2 row.
    if (isa_supported(Isa::avx512)) {
        EXPECT_EQ(&krevlin::detail::kFirVariants.pick(),
                  row_for(krevlin::detail::kFirVariants, Isa::avx512));
        EXPECT_EQ(&krevlin::detail::kLuVariants.pick(),
                  row_for(krevlin::detail::kLuVariants, Isa::avx512));
        EXPECT_EQ(&krevlin::detail::kDemodVariants.pick(),
                  row_for(krevlin::detail::kDemodVariants, Isa::avx512));
        EXPECT_EQ(&krevlin::detail::kGramVariants.pick(),
                  row_for(krevlin::detail::kGramVariants, Isa::avx2));
    }
}

// ===========================================================================
// No instruction of the library (linked into this executable) fuses a
// multiply and an add: it is compiled with -ffp-contract=off, which is what
// keeps the AVX-512 variants (AVX-512F has fused multiply-adds of its own, on
// %zmm, %ymm and %xmm) as exact as the others.

TEST(BitIdentity, NoFusedMultiplyAddInTheMachineCode)
{
    FILE *p = popen("objdump -d --no-show-raw-insn /proc/self/exe 2>/dev/null", "r");
    if (p == nullptr) {
        GTEST_SKIP() << "objdump not available";
    }
    char line[512];
    long lines = 0;
    std::vector<std::string> fused;
    while (std::fgets(line, sizeof line, p) != nullptr) {
        ++lines;
        const std::string s(line);
        for (const char *op : {"vfmadd", "vfmsub", "vfnmadd", "vfnmsub"}) {
            // At most five matching lines are kept, enough for a failure message without storing a
            // large listing.
            if (s.find(op) != std::string::npos && fused.size() < 5) {
                fused.push_back(s);
            }
        }
    }
    pclose(p);
    // popen starts a shell and so succeeds even when the tool is not installed; the missing tool
    // shows only as empty output. Without this check the test would pass without having looked at
    // any instruction.
    if (lines == 0) {
        GTEST_SKIP() << "objdump not available";
    }
    // front() is evaluated only if the expectation fails, and then the vector has at least one
    // element, so the empty vector is never accessed.
    EXPECT_TRUE(fused.empty()) << fused.front();
}
