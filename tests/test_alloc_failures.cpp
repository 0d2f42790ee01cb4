// SPDX-License-Identifier: BSD-3-Clause
/*
 * Every allocation failure of every function that allocates, as one table.
 *
 * The library allocates at two calloc call sites: MEMM_buffer_create, behind
 * every buffer adapter and so behind every matrix, complex vector, ring and
 * work array, and the interchange record permu of the linear solver. Each row
 * below is one function on one path: it sets up fresh inputs, calls the
 * function, and checks the outcome for run k of for_each_alloc_failure
 * (k = 0 nothing fails; k = 1..N the k-th calloc of the call fails): the
 * status documented for that failure, the outputs and records that must be
 * left as they were, and, after the row's own clean-up, no block still live.
 * The row also states how many callocs the clean call makes, so that a
 * change in what a function allocates shows here.
 */
#include "DSP_filtering.h"
#include "DSP_required_interface.h"
#include "KREV_calib.h"
#include "KREV_cavity.h"
#include "KREV_checks.h"
#include "KREV_fitting.h"
#include "KREV_signalProcess.h"
#include "MATH_complex_computation.h"
#include "MATH_linear_equations.h"
#include "MATH_matrix_computation.h"
#include "MATH_polynomial.h"
#include "MATH_required_interface.h"
#include "MATH_statistics.h"
#include "MEMM_buffer_operation.h"
#include "MEMM_circular_buf_operation.h"
#include "Orvik_calibIQMod.h"
#include "Orvik_required_interface.h"
#include "detail/cr_math.h"

#include "alloc_fail.h"
#include "reference.h"
#include "test_util.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using krevtest::kGuard;
using Vec = std::vector<double>;

// Drives library functions through calloc failures from one list of rows. table() builds the rows,
// the parameterised test hands the run function of each to for_each_alloc_failure, and that calls
// it once per failure number k, with k = 0 the clean run. After each run the count of live blocks
// must be 0, and at the end the number of callocs found must equal the one the row states. Runs
// share nothing but the allocation counters behind alloc_fail.h, so a row must build its inputs
// afresh inside its lambda and free what a successful call made.
constexpr double kPi = 3.141592653589793;

// One entry of the table. The factories below return it by value, with a lambda that captures by
// copy, because the lambda runs long after the factory's parameters are gone.
struct AllocRow {
    // Also the suffix of the generated test, so it must be unique in the table and hold only
    // letters, digits and underscores. The pointer is not owned; the rows pass string literals.
    const char *name;  // function and path, a test name
    long callocs;      // callocs of the clean call
    // Returns void, which the ASSERT_ macros need: a failed one leaves the lambda, and the
    // caller's check for live blocks still follows.
    std::function<void(long k)> run;
};

// Bit-for-bit equality of two arrays (NaN payloads, signed zeros).
bool same(const double *a, const double *b, std::size_t n)
{
    return std::memcmp(a, b, n * sizeof(double)) == 0;
}

// Takes a whole buffer with its guards, so one call shows both that the output was not touched and
// that nothing was written beside it. An empty vector counts as untouched.
bool all_guard(const Vec &v)
{
    for (double x : v) {
        if (!(x == kGuard)) {
            return false;
        }
    }
    return true;
}

/* -------------------------------------------------------------- buffers */

AllocRow memm_buffer_create()
{
    return {"MEMM_buffer_create", 1, [](long k) {
                void *p = MEMM_buffer_create(16, sizeof(double));
                if (k == 0) {
                    ASSERT_NE(p, nullptr);
                    // The clean run has to give its block back here, or the live-block check after
                    // the run would fail.
                    MEMM_buffer_delete(p);
                } else {
                    EXPECT_EQ(p, nullptr);
                }
            }};
}

// One row for any create and delete pair with this signature. The two function pointers are copied
// into the lambda, so the same checks serve the MATH, DSP and Orvik adapters.
AllocRow adapter_create(const char *name, int (*create)(double **, int),
                        int (*del)(double **))
{
    return {name, 1, [create, del](long k) {
                double sentinel = kGuard;
                // buf starts at a real double rather than at null. A null found after a failure
                // was therefore stored by create, and the unchanged sentinel shows that the old
                // target was not written through.
                double *buf = &sentinel;
                const int status = create(&buf, 8);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_EQ(del(&buf), 0);
                } else {
                    EXPECT_EQ(status, 2);
                    EXPECT_EQ(buf, nullptr) << "a failed create stores the null result";
                    EXPECT_EQ(sentinel, kGuard);
                }
            }};
}

/* ------------------------------------------------------------------ ring */

AllocRow ring_create_new()
{
    return {"MEMM_circular_buffer_create_new", 1, [](long k) {
                // The starting numbers -7 and 5 differ from the 6 and 0 expected after a failed
                // create, so those checks can pass only if the call wrote both fields.
                MEMM_DATA_CIRCULAR_BUF ring{-7, 5, nullptr};
                const int status = MEMM_circular_buffer_create_new(&ring, 6);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_EQ(MEMM_circular_buffer_delete_new(&ring), 0);
                } else {
                    EXPECT_EQ(status, 3);
                    // Documented: the new count, currentId 0 and a null array.
                    EXPECT_EQ(ring.pointNum, 6);
                    EXPECT_EQ(ring.currentId, 0);
                    EXPECT_EQ(ring.data, nullptr);
                    // A ring whose array could not be made must refuse a push with status 1
                    // instead of writing through the null array.
                    EXPECT_EQ(MEMM_circular_buffer_push(&ring, 1.0), 1);
                }
            }};
}

// The start index picks the path: 2 needs a rotation and two work arrays, 0 is in order already
// and allocates nothing. With 0 callocs only the clean run takes place, so the failure branch
// below serves the rotated ring.
AllocRow ring_reshape(int currentId, long callocs)
{
    const char *name = currentId == 0 ? "MEMM_circular_buffer_reshape_in_order"
                                      : "MEMM_circular_buffer_reshape";
    return {name, callocs, [currentId](long k) {
                double slots[7] = {kGuard, 1, 2, 3, 4, 5, kGuard};
                MEMM_DATA_CIRCULAR_BUF ring{};
                // The ring uses the caller's array between two guards, so there is nothing to
                // delete afterwards. This call lies inside the counted run too, so the row with 0
                // callocs also shows that create_ext makes none.
                ASSERT_EQ(MEMM_circular_buffer_create_ext(&ring, 5, slots + 1), 0);
                ring.currentId = currentId;
                const int status = MEMM_circular_buffer_reshape(&ring);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_EQ(ring.currentId, 0);
                    for (int i = 0; i < 5; ++i) {
                        // The oldest element moves to slot 0. With currentId = 2 the slots 1 2 3 4
                        // 5 must become 3 4 5 1 2; with 0 they keep their order.
                        EXPECT_EQ(slots[1 + i], 1.0 + (currentId + i) % 5);
                    }
                } else {
                    EXPECT_EQ(status, 3);
                    EXPECT_EQ(ring.currentId, currentId) << "the ring is left untouched";
                    for (int i = 0; i < 5; ++i) {
                        EXPECT_EQ(slots[1 + i], 1.0 + i);
                    }
                }
                EXPECT_EQ(slots[0], kGuard);
                EXPECT_EQ(slots[6], kGuard);
            }};
}

/* -------------------------------------------------------- complex vectors */

AllocRow complex_create_new()
{
    // Two arrays are made, so k = 2 is the case to watch: the first array exists when the second
    // fails, and the live-block check then shows whether it was released.
    return {"MATH_complex_create_new", 2, [](long k) {
                double a = kGuard;
                double b = kGuard;
                // Each field starts at a value that the call would change on success: the count is
                // not 4, the mode is not the requested MODE_AP, and the pointers lead to locals.
                // An early write to the record would show in the checks below.
                MATH_DATA_COMPLEX c{-3, MODE_IQ, &a, &b};
                const int status = MATH_complex_create_new(&c, 4, MODE_AP);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_EQ(c.mode, MODE_AP);
                    EXPECT_EQ(MATH_complex_delete_new(&c), 0);
                } else {
                    EXPECT_EQ(status, 3);
                    EXPECT_EQ(c.pointNum, -3) << "the record is left unchanged";
                    EXPECT_EQ(c.mode, MODE_IQ);
                    EXPECT_EQ(c.real_amp, &a);
                    EXPECT_EQ(c.imag_pha, &b);
                }
            }};
}

/* -------------------------------------------------------------- matrices */

AllocRow matrix_create_new()
{
    return {"MATH_matrix_create_new", 1, [](long k) {
                double d = kGuard;
                // Starts row-major, while a successful create sets column-major. Both the clean
                // and the failed run therefore tell whether majorDim was written.
                MATH_DATA_MATRIX m{-1, -2, MAJOR_ROW, &d};
                const int status = MATH_matrix_create_new(&m, 3, 4);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_EQ(m.majorDim, MAJOR_COL);
                    EXPECT_EQ(MATH_matrix_delete_new(&m), 0);
                } else {
                    EXPECT_EQ(status, 3);
                    EXPECT_EQ(m.rowNum, -1) << "the record is left unchanged";
                    EXPECT_EQ(m.colNum, -2);
                    EXPECT_EQ(m.majorDim, MAJOR_ROW);
                    EXPECT_EQ(m.data, &d);
                }
            }};
}

// The storage order decides the cost: a row-major swap takes one temporary array, a column-major
// one takes none. The failure branch is thus reached only for MAJOR_ROW.
AllocRow matrix_swap_row(MATH_ENUM_MATRIX_MDIM order, long callocs)
{
    const char *name = order == MAJOR_ROW ? "MATH_matrix_swap_row_row_major"
                                          : "MATH_matrix_swap_row_col_major";
    return {name, callocs, [order](long k) {
                double a[6] = {1, 2, 3, 4, 5, 6};
                const double before[6] = {1, 2, 3, 4, 5, 6};
                MATH_DATA_MATRIX m{2, 3, order, a};
                const int status = MATH_matrix_swap_row(&m, 0, 1);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    // The same six numbers form different matrices. Row-major rows are (1, 2, 3)
                    // and (4, 5, 6), so the swap brings 4 to the corner; column-major rows are (1,
                    // 3, 5) and (2, 4, 6), so it brings 2.
                    EXPECT_EQ(MATH_matrix_get_element(&m, 0, 0), order == MAJOR_ROW ? 4.0 : 2.0);
                } else {
                    EXPECT_EQ(status, 3);
                    EXPECT_TRUE(same(a, before, 6)) << "the matrix is left unchanged";
                }
            }};
}

/* ------------------------------------------------------- LU and the solver */

AllocRow lu_decomp()
{
    return {"MATH_matrix_LU_decomp", 1, [](long k) {
                double a[4] = {1, 1, 0, 1}; // rows (1, 0), (1, 1), column-major
                const double before[4] = {1, 1, 0, 1};
                MATH_DATA_MATRIX m{2, 2, MAJOR_COL, a};
                // -5 is no row index, so an entry written before the failed allocation was noticed
                // would be seen.
                int perm[2] = {-5, -5};
                const int status = MATH_matrix_LU_decomp(&m, perm);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    // Both rows have largest element 1, so both scaled pivots in column 0 are 1.
                    // The rule that the last of equal candidates wins picks row 1.
                    EXPECT_EQ(perm[0], 1) << "the tie goes to the later row";
                } else {
                    EXPECT_EQ(status, 2);
                    EXPECT_TRUE(same(a, before, 4));
                    EXPECT_EQ(perm[0], -5);
                    EXPECT_EQ(perm[1], -5);
                }
            }};
}

// From order 64 on a row-major matrix is factored in a column-major copy (the
// second calloc); when the copy cannot be made it is factored in place, with
// the same factors and interchanges (those of the plain recurrence).
AllocRow lu_decomp_row_major_copy()
{
    return {"MATH_matrix_LU_decomp_row_major_copy", 2, [](long k) {
                constexpr int n = 64;
                constexpr std::size_t nn = static_cast<std::size_t>(n) * n;
                Vec a = krevtest::random_doubles(nn, -1.0, 1.0, 5);
                const Vec before(a);
                Vec want(a);
                // Filled with -1 while perm below starts at -5. An entry that neither side wrote
                // would then compare unequal instead of passing by accident.
                std::vector<int> wantPerm(static_cast<std::size_t>(n), -1);
                const auto at = [](int i, int j) {
                    return static_cast<std::size_t>(i) * static_cast<std::size_t>(n) +
                           static_cast<std::size_t>(j);
                };
                // The reference factors a second copy of the input, reached row by row through
                // at(). Its row swap exchanges all n columns, including multipliers stored
                // earlier, which the bitwise comparison of the factors depends on. Status 0 is
                // asserted because a zero row would stop it with 3.
                ASSERT_EQ(krevref::crout_lu(
                              n, [&](int i, int j) { return want[at(i, j)]; },
                              [&](int i, int j, double v) { want[at(i, j)] = v; },
                              [&](int r1, int r2) {
                                  for (int c = 0; c < n; ++c) {
                                      std::swap(want[at(r1, c)], want[at(r2, c)]);
                                  }
                              },
                              wantPerm.data()),
                          0);
                MATH_DATA_MATRIX m{n, n, MAJOR_ROW, a.data()};
                std::vector<int> perm(static_cast<std::size_t>(n), -5);
                const int status = MATH_matrix_LU_decomp(&m, perm.data());
                // Only the first calloc is fatal. k = 2 loses just the column-major copy, so it
                // shares the success branch with the clean run and must give the same bits.
                if (k == 1) {
                    EXPECT_EQ(status, 2);
                    EXPECT_TRUE(same(a.data(), before.data(), nn));
                    EXPECT_EQ(perm, std::vector<int>(static_cast<std::size_t>(n), -5));
                } else {
                    ASSERT_EQ(status, 0);
                    EXPECT_EQ(perm, wantPerm);
                    EXPECT_TRUE(same(a.data(), want.data(), nn)) << "the factors";
                }
            }};
}

// A system of rowNum x colNum, column-major, with x guarded on both sides.
struct System {
    Vec a;
    Vec b;
    Vec x; // colNum + 2: x[0] and x[colNum + 1] are guards
    // Its data pointer stays null until solver() has the System in its own variable, so the record
    // never refers to the array of another object.
    MATH_DATA_MATRIX m;
};

// For 3 x 3 the rows come out as (2, 0, 0), (1, 2, 1) and (1, 2, 5), with determinant 16. For 2 x
// 3 they are the first two of these, still independent. pow(0, 0) is 1, which gives row 0 its
// leading element.
System make_system(int rowNum, int colNum)
{
    System s;
    s.a.resize(static_cast<std::size_t>(rowNum * colNum));
    for (int c = 0; c < colNum; ++c) {
        for (int r = 0; r < rowNum; ++r) {
            // Rows (1, r, r^2 ...) plus the identity: full rank either way.
            s.a[static_cast<std::size_t>(c * rowNum + r)] =
                std::pow(static_cast<double>(r), c) + (r == c ? 1.0 : 0.0);
        }
    }
    for (int r = 0; r < rowNum; ++r) {
        s.b.push_back(1.0 + 0.5 * r);
    }
    s.x.assign(static_cast<std::size_t>(colNum + 2), kGuard);
    s.m = MATH_DATA_MATRIX{rowNum, colNum, MAJOR_COL, nullptr};
    return s;
}

// Shared by square, tall and wide systems and by two entry points with the same contract: status 3
// whichever calloc fails, with A0, b0 and x unchanged. Callers state the callocs, since those
// depend on the shape.
AllocRow solver(const char *name, int rowNum, int colNum, long callocs,
                int (*solve)(MATH_DATA_MATRIX *, double *, double *))
{
    return {name, callocs, [=](long k) {
                System s = make_system(rowNum, colNum);
                s.m.data = s.a.data();
                const Vec a0 = s.a;
                const Vec b0 = s.b;
                // x is passed from its second element, so a write one place before or after the
                // colNum results lands on a guard.
                const int status = solve(&s.m, s.b.data(), s.x.data() + 1);
                EXPECT_EQ(s.x.front(), kGuard);
                EXPECT_EQ(s.x.back(), kGuard);
                EXPECT_TRUE(same(s.b.data(), b0.data(), b0.size())) << "b0 is only read";
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_NE(s.x[1], kGuard);
                } else {
                    EXPECT_EQ(status, 3);
                    EXPECT_TRUE(all_guard(s.x)) << "x is left as it was";
                    // A0 is compared only after a failure. A late failure, in the LU step inside
                    // the solver, is the one that could find the matrix already worked on.
                    EXPECT_TRUE(same(s.a.data(), a0.data(), a0.size())) << "A0 is left as it was";
                }
            }};
}

// A row-major square system whose first pivot forces a row interchange: the
// interchanges move elements in place and make no temporary row.
AllocRow solver_row_major()
{
    return {"MATH_linear_equations_solver_row_major_interchange", 2, [](long k) {
                // The zero in the corner cannot serve as pivot, so row 1 must come up first. The
                // solution is exact: the first row gives x2 = 2, the second x1 = 3 - 2 = 1, hence
                // the plain equality checks below.
                double a[4] = {0.0, 1.0, 1.0, 1.0}; // rows (0, 1), (1, 1)
                const double b[2] = {2.0, 3.0};
                Vec x(4, kGuard);
                MATH_DATA_MATRIX m{2, 2, MAJOR_ROW, a};
                const int status = MATH_linear_equations_solver(&m, b, x.data() + 1);
                EXPECT_EQ(x.front(), kGuard);
                EXPECT_EQ(x.back(), kGuard);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_EQ(x[1], 1.0);
                    EXPECT_EQ(x[2], 2.0);
                } else {
                    EXPECT_EQ(status, 3);
                    EXPECT_TRUE(all_guard(x));
                    // These two elements are the first column, 0 over 1. An interchange left
                    // behind by a failed call would turn them round.
                    EXPECT_EQ(a[0], 0.0) << "A0 is left as it was";
                    EXPECT_EQ(a[2], 1.0);
                }
            }};
}

// The derivative filters with a table of its own: no allocation at all.
AllocRow mea_derivative()
{
    // The lambda ignores k because with 0 callocs there is no failure to inject. If the function
    // began to allocate, the count check in the test would report it.
    return {"Orvik_common_mea_derivative", 0, [](long) {
                Vec in(40);
                for (std::size_t i = 0; i < in.size(); ++i) {
                    in[i] = 3.0 * static_cast<double>(i);
                }
                Vec der(40, kGuard);
                ASSERT_EQ(Orvik_common_mea_derivative(in.data(), der.data(), 1.5, 40), 0);
                // The input rises by 3 per sample and the spacing passed is 1.5, so the slope must
                // be 3 / 1.5 = 2. Element 15 is well inside the 40 points, away from both ends.
                EXPECT_REL(der[15], 2.0, 1e-14);
            }};
}

/* ------------------------------------------- full-precision estimators */

// The KREV_ estimators allocate nothing: rows of 0 callocs, so that a change
// shows here.
AllocRow krev_demod_near_iq()
{
    return {"KREV_demodNearIQ", 0, [](long) {
                std::vector<std::int16_t> raw(3000);
                for (std::size_t i = 0; i < raw.size(); ++i) {
                    // Multiples of 1000 from -16000 to 16000, so the cast to 16 bits is exact. As
                    // 7 and 33 share no factor, the pattern repeats after 33 samples.
                    raw[i] = static_cast<std::int16_t>(1000 * ((i * 7) % 33) - 16000);
                }
                Vec I(raw.size(), kGuard), Q(raw.size(), kGuard);
                // Two periods in one row: 33, at which the samples repeat, and 1000, at which they
                // do not. Neither may allocate, and only the status is checked.
                for (int period : {33, 1000}) {
                    ASSERT_EQ(KREV_demodNearIQ(raw.data(), 3000, 7, period, 2, I.data(), Q.data()), 0);
                }
            }};
}

AllocRow krev_fit_sine()
{
    return {"KREV_fitSine", 0, [](long) {
                Vec y(500);
                std::vector<std::int16_t> s(500);
                for (std::size_t i = 0; i < y.size(); ++i) {
                    // Reducing i modulo 14 keeps the angle small and makes samples 14 apart
                    // identical to the bit. The values lie between -93 and 107, so rounding to 16
                    // bits on the next line cannot overflow.
                    y[i] = 100.0 * std::cos(2.0 * kPi * 3.0 * static_cast<double>(i % 14) / 14.0) + 7.0;
                    s[i] = static_cast<std::int16_t>(std::lround(y[i]));
                }
                double I = 0, Q = 0, off = 0, rms = 0;
                for (int period : {14, 1001}) {
                    // 3 cycles in 14 samples is the true frequency of the data. 500 in 1001 is a
                    // long period with no common factor, which tries the fit far from the short
                    // case; the status alone is checked there.
                    const int cycles = period == 14 ? 3 : 500;
                    ASSERT_EQ(KREV_fitSine(y.data(), 500, cycles, period, 0, &I, &Q, &off, &rms), 0);
                    ASSERT_EQ(KREV_fitSine_short(s.data(), 500, cycles, period, 0, &I, &Q, &off, &rms), 0);
                }
            }};
}

AllocRow krev_avg_full()
{
    return {"KREV_RFWaveformAvgFull", 0, [](long) {
                // Owned by a unique_ptr so that a failed ASSERT_, which leaves the lambda at once,
                // still frees the record.
                std::unique_ptr<ORVIK_struc_RFWaveform> wf(new ORVIK_struc_RFWaveform());
                ASSERT_EQ(ORVIK_initRFWaveform(wf.get(), 100), 0);
                wf->sampleFreq_MHz = 100.0;
                wf->avgStartTime_ns = 100.0;
                // At 100 MHz a sample lasts 10 ns, so this window spans 60000 samples, far beyond
                // the 100 given at initialisation. The call must still succeed, and without
                // allocating.
                wf->avgTime_ns = 600000.0;
                double I = kGuard, Q = kGuard, A = kGuard, P = kGuard;
                ASSERT_EQ(KREV_RFWaveformAvgFull(wf.get(), &I, &Q, &A, &P), 0);
                EXPECT_EQ(A, 0.0);
            }};
}

// The conditioning and the window allocate nothing either.
AllocRow krev_conditioning_and_window()
{
    return {"KREV_fit_conditioning_and_window", 0, [](long) {
                const double x[4] = {0.0, 1.0, 2.0, 3.0};
                const double y[4] = {0.0, 1.0, 0.0, -1.0};
                double r = kGuard;
                ASSERT_EQ(KREV_fit_conditioning(x, y, 4, KREV_FIT_MODEL_CIRCLE, &r), 0);
                // The cosine model is called with a null y and must still return 0: its
                // conditioning depends on the abscissas alone.
                ASSERT_EQ(KREV_fit_conditioning(x, nullptr, 4, KREV_FIT_MODEL_COSINE, &r), 0);
                std::unique_ptr<ORVIK_struc_RFWaveform> wf(new ORVIK_struc_RFWaveform());
                ASSERT_EQ(ORVIK_initRFWaveform(wf.get(), 100), 0);
                wf->sampleFreq_MHz = 100.0;
                wf->avgTime_ns = 600.0;
                int start = -1;
                int length = -1;
                ASSERT_EQ(KREV_RFWaveformWindow(wf.get(), 100, &start, &length), 0);
                // 600 ns at 100 MHz, that is at 10 ns per sample, makes 60 samples.
                EXPECT_EQ(length, 60);
            }};
}

// Gives the solver the exact pointer type that solver() takes. The library function reads its
// right-hand side through a pointer to const, and function pointers do not convert between the two
// forms.
int math_solver(MATH_DATA_MATRIX *A, double *b, double *x)
{
    return MATH_linear_equations_solver(A, b, x);
}

/* ----------------------------------------------------------- polynomials */

// Points (i, 1 + 2i + 3i^2 + 0.1 (-1)^i), i = 0 .. n-1.
Vec poly_x(int n)
{
    Vec x;
    for (int i = 0; i < n; ++i) {
        x.push_back(i);
    }
    return x;
}

// For i = 0..3 the values are 1.1, 5.9, 17.1 and 33.9. They lie on no straight line, so an order-1
// fit leaves a residual, which rms_detrend() below needs for its positive result.
Vec poly_y(int n)
{
    Vec y;
    for (int i = 0; i < n; ++i) {
        y.push_back(1.0 + 2.0 * i + 3.0 * i * i + (i % 2 == 0 ? 0.1 : -0.1));
    }
    return y;
}

// The shape follows from the arguments: 3 points at order 2 give a square 3 x 3 system, 6 points a
// least-squares one. The solver's extra arrays for the second case raise the count from 3 to 5.
AllocRow poly_fit(const char *name, int pointNum, int polyOrder, long callocs)
{
    return {name, callocs, [=](long k) {
                const Vec x = poly_x(pointNum);
                const Vec y = poly_y(pointNum);
                // A guard on each side of the polyOrder + 1 coefficients.
                const std::size_t size = static_cast<std::size_t>(polyOrder) + 3;
                Vec P(size, kGuard);
                const int status = MATH_poly_fit(x.data(), y.data(), pointNum, polyOrder,
                                                 P.data() + 1);
                // (at(): checked reads, so that GCC at -O3 does not see a
                // possibly empty vector read through a null pointer)
                const double before = P.at(0), after = P.at(size - 1);
                EXPECT_EQ(before, kGuard);
                EXPECT_EQ(after, kGuard);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_NE(P[1], kGuard);
                } else {
                    // One status covers both sources of failure, the design matrix made by the fit
                    // itself and the arrays made by the solver beneath it.
                    EXPECT_EQ(status, 3);
                    EXPECT_TRUE(all_guard(P)) << "P is left as it was";
                }
            }};
}

AllocRow poly_interp_val()
{
    // The count adds up along the call chain: 1 for the coefficients, 1 for the design matrix and
    // 4 for the least-squares solver.
    return {"MATH_poly_interp_val", 6, [](long k) {
                const Vec x = poly_x(4);
                const Vec y = poly_y(4);
                const double v = MATH_poly_interp_val(x.data(), y.data(), 4, 1, 0, 1.5);
                if (k == 0) {
                    // The function has no status, so a failure shows only as the return value 3.0.
                    // The data must be such that the clean result is something else, or the two
                    // branches could not be told apart.
                    EXPECT_NE(v, 3.0);
                } else {
                    EXPECT_EQ(v, 3.0) << "the refusal value of a work array not made";
                }
            }};
}

AllocRow poly_interp_val_vec()
{
    // Also 6 callocs, as for a single value: the three positions share one fit, and the results go
    // straight into the caller's array.
    return {"MATH_poly_interp_val_vec", 6, [](long k) {
                const Vec x = poly_x(4);
                const Vec y = poly_y(4);
                const Vec at = {0.5, 1.5, 2.5};
                Vec out(5, kGuard);
                const int status = MATH_poly_interp_val_vec(x.data(), y.data(), 4, 1, 0, 3,
                                                            at.data(), out.data() + 1);
                EXPECT_EQ(out.front(), kGuard);
                EXPECT_EQ(out.back(), kGuard);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_NE(out[1], kGuard);
                } else {
                    EXPECT_EQ(status, 3);
                    EXPECT_TRUE(all_guard(out)) << "interpVal is left as it was";
                }
            }};
}

AllocRow rms_detrend()
{
    // The 8 callocs are the index axis, the trend array and the 6 of the interpolation call, so k
    // = 3 and later fail inside the nested call.
    return {"MATH_statistic_rms_detrend", 8, [](long k) {
                const Vec y = poly_y(4);
                const double r = MATH_statistic_rms_detrend(y.data(), 4, 1);
                if (k == 0) {
                    EXPECT_GT(r, 0.0);
                } else {
                    // Compared by bits, so -0.0 would not pass. The clean result is above 0, which
                    // keeps the failure value distinct from a real one for this input.
                    EXPECT_SAME_BITS(r, 0.0) << "the failure result";
                }
            }};
}

/* ------------------------------------------------------------ data shift */

AllocRow data_shift(const char *name, int shiftNum, long callocs,
                    int (*shift)(double *, int, int))
{
    // Serves shifts up, down and by nothing, through either library layer. A shift by 0 needs no
    // work array, so its row has 0 callocs and only the clean run.
    return {name, callocs, [=](long k) {
                double d[7] = {kGuard, 1, 2, 3, 4, 5, kGuard};
                const int status = shift(d + 1, 5, shiftNum);
                EXPECT_EQ(d[0], kGuard);
                EXPECT_EQ(d[6], kGuard);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    // Shifting 1 2 3 4 5 by 2 gives 0 0 1 2 3, so the first slot is 0 and the
                    // third holds the old first value. For the other shifts only the status and
                    // the guards are checked.
                    if (shiftNum == 2) {
                        EXPECT_EQ(d[1], 0.0);
                        EXPECT_EQ(d[3], 1.0);
                    }
                } else {
                    EXPECT_EQ(status, 3);
                    for (int i = 0; i < 5; ++i) {
                        EXPECT_EQ(d[1 + i], 1.0 + i) << "data is left unchanged";
                    }
                }
            }};
}

/* --------------------------------------------------------- RF common layer */

AllocRow orvik_matrix_create()
{
    return {"Orvik_common_matrix_create", 1, [](long k) {
                double d = kGuard;
                // Filled with a wrong size and a live pointer, so that the emptied record can be
                // told from an untouched one. This layer differs from MATH_matrix_create_new,
                // which keeps the old record on a failure.
                ORVIK_DATA_MATRIX m{5, 5, MAJOR_COL, &d};
                const int status = Orvik_common_matrix_create(&m, 3, 2);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_EQ(Orvik_common_matrix_delete(&m), 0);
                } else {
                    EXPECT_EQ(status, 3);
                    EXPECT_EQ(m.rowNum, 0) << "the record is left empty";
                    EXPECT_EQ(m.colNum, 0);
                    EXPECT_EQ(m.data, nullptr);
                    EXPECT_EQ(d, kGuard);
                    EXPECT_EQ(Orvik_common_matrix_delete(&m), 2) << "an empty record: no harm";
                }
            }};
}

// Puts the RF layer's entry point behind the signature solver() expects, so both layers meet the
// same checks.
int orvik_solver(MATH_DATA_MATRIX *A, double *b, double *x)
{
    return Orvik_common_linear_fit(A, b, x);
}

// Nine points: eight on the circle of centre (1, 2) and radius 3, and (7, 2).
struct Cloud {
    Vec x, y;
};

// The ninth point lies 6 from the centre, twice the radius. It comes last so that fit_circle() can
// leave it out by passing a count of 8, while the fits that reject points get all 9.
Cloud nine_points()
{
    Cloud c;
    for (int k = 0; k < 8; ++k) {
        c.x.push_back(1.0 + 3.0 * std::cos(45.0 * k * kPi / 180.0));
        c.y.push_back(2.0 + 3.0 * std::sin(45.0 * k * kPi / 180.0));
    }
    c.x.push_back(7.0);
    c.y.push_back(2.0);
    return c;
}

AllocRow fit_cos()
{
    // Six callocs: the design matrix, the right-hand side and the 4 of the least-squares solver. A
    // failure of any of them comes back as -1 from this function, not as the solver's 3.
    return {"Orvik_common_fitCos", 6, [](long k) {
                Vec pha;
                Vec value;
                for (int i = 0; i < 12; ++i) {
                    pha.push_back(30.0 * i);
                    value.push_back(2.0 * std::cos((30.0 * i + 120.0) * kPi / 180.0) - 1.0);
                }
                double phaOff = kGuard;
                double amp = kGuard;
                double ampOff = kGuard;
                const int status =
                    Orvik_common_fitCos(pha.data(), value.data(), 12, &phaOff, &amp, &ampOff);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    // The data are 2 cos(pha + 120) - 1, and the fit reports the angle that is
                    // subtracted, as in cos(pha - phaOff), hence the minus sign.
                    EXPECT_NEAR(phaOff, -120.0, 1e-12);
                } else {
                    EXPECT_EQ(status, -1);
                    EXPECT_EQ(phaOff, kGuard) << "no output is written";
                    EXPECT_EQ(amp, kGuard);
                    EXPECT_EQ(ampOff, kGuard);
                }
            }};
}

AllocRow fit_circle()
{
    return {"Orvik_common_fit_circle", 6, [](long k) {
                Cloud c = nine_points();
                double result[5] = {kGuard, kGuard, kGuard, kGuard, kGuard};
                // Only the first 8 points are used, which lie on the circle, so the radius must
                // come back as 3 to within rounding. result holds the centre and then the radius,
                // between two guards.
                const int status = Orvik_common_fit_circle(c.x.data(), c.y.data(), 8, result + 1);
                EXPECT_EQ(result[0], kGuard);
                EXPECT_EQ(result[4], kGuard);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_NEAR(result[3], 3.0, 1e-13);
                } else {
                    EXPECT_EQ(status, 1);
                    EXPECT_EQ(result[1], kGuard) << "result is left as it was";
                    EXPECT_EQ(result[2], kGuard);
                    EXPECT_EQ(result[3], kGuard);
                }
            }};
}

// Spread thresholds 3 keep all nine points; the first fit rejects four, the
// second fits the remaining five and rejects nothing: two passes of six
// callocs each after the three arrays of the call.
AllocRow fit_circle_opt()
{
    return {"Orvik_common_fit_circle_opt", 3 + 2 * 6, [](long k) {
                Cloud c = nine_points();
                // The three inner values match neither the guards nor the circle that is expected,
                // so a partly written or first-pass result cannot be mistaken for the old
                // contents.
                double result[5] = {kGuard, -1.5, -2.5, -3.5, kGuard};
                const int status = Orvik_common_fit_circle_opt(c.x.data(), c.y.data(), 9,
                                                               result + 1, 3.0, 3.0, 1.1, 5);
                EXPECT_EQ(result[0], kGuard);
                EXPECT_EQ(result[4], kGuard);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_NEAR(result[1], 1.0, 1e-13);
                    EXPECT_NEAR(result[3], 3.0, 1e-13);
                } else {
                    // With 15 callocs, k = 1..3 hits the call's own arrays, k = 4..9 the first
                    // pass and k = 10..15 the second. In the last group a circle has already been
                    // found, and it must still not reach result.
                    EXPECT_EQ(status, 1) << "k = " << k;
                    // Also when the second pass cannot make its arrays: the
                    // circle the call was given, not the first pass's.
                    EXPECT_EQ(result[1], -1.5) << "result holds what it held at the call";
                    EXPECT_EQ(result[2], -2.5);
                    EXPECT_EQ(result[3], -3.5);
                }
            }};
}

// The same calls as Orvik_common_fit_circle_opt's; on a failure the kept
// flags and their count are not written either.
AllocRow fit_circle_opt_kept()
{
    return {"KREV_fit_circle_opt_kept", 3 + 2 * 6, [](long k) {
                Cloud c = nine_points();
                double result[3] = {-1.5, -2.5, -3.5};
                // All flags start at 7 and the count at -7, a value no count can take, so a write
                // on the failure path shows in either output.
                unsigned char kept[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
                int keptNum = -7;
                const int status = KREV_fit_circle_opt_kept(c.x.data(), c.y.data(), 9, result,
                                                            3.0, 3.0, 1.1, 5, kept, &keptNum);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_NEAR(result[2], 3.0, 1e-13);
                    // At least three points are needed to define a circle, and no more than the
                    // nine given can be kept.
                    EXPECT_GE(keptNum, 3);
                    EXPECT_LE(keptNum, 9);
                } else {
                    EXPECT_EQ(status, 1) << "k = " << k;
                    EXPECT_EQ(result[0], -1.5) << "result holds what it held at the call";
                    EXPECT_EQ(result[2], -3.5);
                    EXPECT_EQ(keptNum, -7) << "keptNum written on a failure";
                    for (unsigned char f : kept) {
                        EXPECT_EQ(f, 7) << "kept written on a failure";
                    }
                }
            }};
}

AllocRow orvik_poly_fit()
{
    // No abscissas are passed, so the function makes an index axis itself: 1 calloc for that and 5
    // for the least-squares fit. Two coefficients are written, between two guards.
    return {"Orvik_common_poly_fit", 6, [](long k) {
                const Vec y = poly_y(5);
                Vec coef(4, kGuard);
                const int status = Orvik_common_poly_fit(y.data(), 5, 1, coef.data() + 1);
                EXPECT_EQ(coef.front(), kGuard);
                EXPECT_EQ(coef.back(), kGuard);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_NE(coef[1], kGuard);
                } else {
                    // The layer beneath returns 3 for a missing work array; here the caller sees
                    // 1.
                    EXPECT_EQ(status, 1) << "no fit could be made";
                    EXPECT_TRUE(all_guard(coef)) << "coef is left unchanged";
                }
            }};
}

AllocRow orvik_linear_interp()
{
    return {"Orvik_common_linear_interp", 1 + 6, [](long k) {
                const double data[4] = {0, 1, 0, 1};
                const double v = Orvik_common_linear_interp(data, 4, 1.0);
                if (k == 0) {
                    // The value comes from a straight line fitted to all four points, not from
                    // joining neighbours. The means are 1.5 and 0.5 and the slope is 1 / 5, so at
                    // 1.0 the line gives 0.5 - 0.5 x 0.2 = 0.4, although data[1] is 1.
                    EXPECT_REL(v, 0.4, 1e-15);
                } else if (k == 1) {
                    // The two failure values differ by where the allocation failed: k = 1 is the
                    // axis, k = 2..7 the fit. Moving the axis allocation would swap them and break
                    // this row.
                    EXPECT_EQ(v, 1.0) << "no index axis: the value for a missing array";
                } else {
                    EXPECT_EQ(v, 3.0) << "the fit's arrays could not be made";
                }
            }};
}

/* --------------------------------------------------------------- calibration */

// Eight points on a circle of radius 0.5 through the modulator ki 0.9,
// kq 0.2, g 1.05, phi 3 degrees, input offset (0.01, -0.02).
void modulator_points(double *inI, double *inQ, double *outI, double *outQ, int n)
{
    const double ki = 0.9;
    const double kq = 0.2;
    const double g = 1.05;
    const double phi = 3.0 * kPi / 180.0;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * kPi * i / n;
        inI[i] = 0.5 * std::cos(t);
        inQ[i] = 0.5 * std::sin(t);
        // The offset is added before the gain, and the axis error comes last, so the order of
        // these steps is part of the model. For i = 0 the input (0.5, 0) becomes (0.51, -0.02),
        // and the complex gain turns it into kI = 0.463 and kQ = 0.084.
        const double sI = inI[i] + 0.01;
        const double sQ = inQ[i] - 0.02;
        const double kI = ki * sI - kq * sQ;
        const double kQ = kq * sI + ki * sQ;
        outI[i] = kI + g * std::sin(phi) * kQ;
        outQ[i] = g * std::cos(phi) * kQ;
    }
}

AllocRow calib_fit()
{
    // The fit needs the same six arrays as the cosine and circle fits. All six results are preset
    // to the guard value, so a failed call that filled some of them before giving up would be
    // seen.
    return {"ORVIK_func_calibIQModDistortion", 6, [](long k) {
                double inI[8], inQ[8], outI[8], outQ[8];
                modulator_points(inI, inQ, outI, outQ, 8);
                double o[6] = {kGuard, kGuard, kGuard, kGuard, kGuard, kGuard};
                const int status = ORVIK_func_calibIQModDistortion(
                    inI, inQ, outI, outQ, 8, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5]);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_NEAR(o[0], 0.9, 1e-13);
                } else {
                    EXPECT_EQ(status, -1);
                    for (double v : o) {
                        EXPECT_EQ(v, kGuard) << "no output is written";
                    }
                }
            }};
}

AllocRow calib_apply()
{
    return {"ORVIK_appl_calibIQMod", 6, [](long k) {
                ORVIK_struc_calibIQMod r;
                // The record is cleared as raw bytes because it is later compared as raw bytes;
                // fields not set below start at 0, among them offset_Q_old.
                std::memset(&r, 0, sizeof r);
                r.pno = 8;
                modulator_points(r.dataIn_I, r.dataIn_Q, r.dataOut_I, r.dataOut_Q, 8);
                // With the diagonal at 1 and the rest 0 the correction in force is the identity,
                // so the new matrix below is the increment itself.
                r.corr_a11_old = 1.0;
                r.corr_a22_old = 1.0;
                r.offset_I_old = 0.25;
                r.phaImbalanceScale = 1.0;
                r.offsetScale = 1.0;
                // What an earlier calibration left in the fitted fields.
                r.int_ki = 0.5;
                r.int_kq = 0.125;
                r.int_offset_I = 0.03;
                r.int_offset_Q = -0.04;
                r.int_phaImbalance_deg = 2.0;
                r.int_ampImbalance = 1.21;
                ORVIK_struc_calibIQMod before;
                std::memcpy(&before, &r, sizeof r);
                const int status = ORVIK_appl_calibIQMod(&r);
                // The points, the correction in force and the scales are never written.
                EXPECT_EQ(std::memcmp(&r, &before, offsetof(ORVIK_struc_calibIQMod, int_ki)), 0);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_NEAR(r.int_ki, 0.9, 1e-13);
                } else {
                    EXPECT_EQ(status, -1);
                    // The fitted fields keep their contents, and the new
                    // correction is formed from them.
                    EXPECT_EQ(std::memcmp(&r.int_ki, &before.int_ki, 6 * sizeof(double)), 0);
                    // The stored imbalance of 2 degrees times phaImbalanceScale. The expressions
                    // below repeat the order of operations and use the library's own cr_tan and
                    // cr_cos, because the results are compared bit for bit.
                    const double pha = 2.0 * 1.0;
                    EXPECT_SAME_BITS(r.corr_a11, 1.0);
                    EXPECT_SAME_BITS(r.corr_a12, krevlin::detail::cr_tan(-pha * kPi / 180.0));
                    EXPECT_SAME_BITS(r.corr_a21, 0.0);
                    // int_ampImbalance enters through its square root: 1.21 gives 1.1, so the
                    // element is 1 / (cos 2 deg x 1.1), about 0.91.
                    EXPECT_SAME_BITS(r.corr_a22, 1.0 / (krevlin::detail::cr_cos(pha * kPi / 180.0) *
                                                        std::sqrt(1.21)));
                    EXPECT_SAME_BITS(r.offset_I, 0.25 + 1.0 * 0.03);
                    EXPECT_SAME_BITS(r.offset_Q, 0.0 + 1.0 * -0.04);
                }
            }};
}

/* ----------------------------------------------------------- KREV_ fits */

// One work array (factor, right-hand side, residual and the per-column
// values).
AllocRow krev_poly_fit_stable(const char *name, int pointNum, int order)
{
    // One calloc serves both the square and the least-squares case, unlike MATH_poly_fit, whose
    // count grows with the shape.
    return {name, 1, [pointNum, order](long k) {
                Vec x, y;
                for (int i = 0; i < pointNum; ++i) {
                    x.push_back(i);
                    // Exactly 1 + x + x^2, so each coefficient is 1 whatever the number of points.
                    // The checks read P[2], so order must be at least 2.
                    y.push_back(1.0 + i + i * i);
                }
                // The order + 1 coefficients and a guard after them.
                const std::size_t size = static_cast<std::size_t>(order) + 2;
                Vec P(size, kGuard);
                const int status = KREV_poly_fit_stable(x.data(), y.data(), pointNum, order,
                                                        P.data());
                const double after = P.at(size - 1); // checked, as above
                EXPECT_EQ(after, kGuard);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_NEAR(P[0], 1.0, 1e-13);
                    EXPECT_NEAR(P[2], 1.0, 1e-13);
                } else {
                    EXPECT_EQ(status, 3);
                    EXPECT_TRUE(all_guard(P)) << "P is written only on success";
                }
            }};
}

// The circle fits and the calibration quality figures allocate nothing:
// a row of 0 callocs, as for the full-precision estimators.
AllocRow krev_circles_and_quality()
{
    return {"KREV_circle_fits_and_quality", 0, [](long) {
                double sI[8], sQ[8], mI[8], mQ[8];
                modulator_points(sI, sQ, mI, mQ, 8);
                // r has no initial value. KREV_fit_circle_hyper therefore has to stay ahead of the
                // geometric fit, which is handed the same array.
                double r[3], cov[9], q[3];
                int it = 0;
                ASSERT_EQ(KREV_fit_circle_hyper(mI, mQ, 8, r), 0);
                ASSERT_EQ(KREV_fit_circle_geometric(mI, mQ, 8, r, 20, 1e-12, cov, &it), 0);
                ASSERT_EQ(KREV_calibIQMod_quality(sI, sQ, mI, mQ, 8, &q[0], &q[1], &q[2]), 0);
            }};
}

// The update's fit is the specified one: its callocs, and on any failure the
// whole record left as it was.
AllocRow calib_update()
{
    // Unlike ORVIK_appl_calibIQMod above, which forms a new correction from the old fitted fields
    // when its fit fails, this call must leave the whole record alone.
    return {"KREV_calibIQMod_update", 6, [](long k) {
                std::unique_ptr<ORVIK_struc_calibIQMod> r(new ORVIK_struc_calibIQMod());
                std::memset(r.get(), 0, sizeof *r);
                r->pno = 8;
                modulator_points(r->dataIn_I, r->dataIn_Q, r->dataOut_I, r->dataOut_Q, 8);
                r->corr_a11_old = 1.0;
                r->corr_a22_old = 1.0;
                // This field and corr_a11 below belong to what a successful update rewrites.
                // Starting them at values other than the result makes a partial write visible in
                // the comparison.
                r->int_ki = 0.5;
                r->corr_a11 = 0.25;
                std::unique_ptr<ORVIK_struc_calibIQMod> before(new ORVIK_struc_calibIQMod(*r));
                const int status = KREV_calibIQMod_update(r.get(), 1.0);
                if (k == 0) {
                    ASSERT_EQ(status, 0);
                    EXPECT_NEAR(r->int_ki, 0.9, 1e-13);
                } else {
                    EXPECT_EQ(status, -1);
                    EXPECT_EQ(std::memcmp(r.get(), before.get(), sizeof *r), 0);
                }
            }};
}

// The cavity diagnostics allocate nothing.
AllocRow krev_cavity()
{
    return {"KREV_cavity", 0, [](long) {
                Vec I(64), Q(64), fI(64, 1.0), fQ(64, 0.0), d(64), h(64), abcd(8);
                // A field filling towards 2 while it turns slowly: the amplitude 2 (1 - exp(-0.01
                // k)) rises from 0 to about 0.93 at k = 63.
                for (int k = 0; k < 64; ++k) {
                    I[k] = 2.0 * (1.0 - std::exp(-0.01 * k)) * std::cos(0.003 * k);
                    Q[k] = 2.0 * (1.0 - std::exp(-0.01 * k)) * std::sin(0.003 * k);
                }
                double fh, df, A, ph, K, d0;
                // Some output variables are passed twice, since this row looks only at the status
                // and the allocation count, not at the values.
                ASSERT_EQ(KREV_cavity_decay_fit(I.data() + 32, Q.data() + 32, 32, 1e-6, &fh, &df, &A,
                                                &ph, &fh, &df),
                          0);
                ASSERT_EQ(KREV_cavity_detuning(I.data(), Q.data(), fI.data(), fQ.data(), 64, 1e-6, 3,
                                               0.0, h.data(), d.data()),
                          0);
                // Takes d from the detuning call above, so the two must stay in this order for the
                // fit to see computed values.
                ASSERT_EQ(KREV_cavity_lfd_fit(I.data(), d.data(), 64, &K, &d0), 0);
                ASSERT_EQ(KREV_cavity_calib_fwd_refl(I.data(), Q.data(), fI.data(), fQ.data(),
                                                     Q.data(), I.data(), 64, 1e-6, 3, 1600.0, 480.0,
                                                     abcd.data()),
                          0);
            }};
}

/* ------------------------------------------------------------------ table */

std::vector<AllocRow> table()
{
    // Builds fresh rows on each call, once for the parameterised suite and once for the summary. A
    // function that starts to allocate differently needs its count changed here, and so does every
    // row whose function calls it: one more calloc in the linear solver would touch the
    // polynomial, circle and calibration rows too.
    return {
        memm_buffer_create(),
        adapter_create("MATH_buffer_create", MATH_buffer_create, MATH_buffer_delete),
        adapter_create("DSP_buffer_create", DSP_buffer_create, DSP_buffer_delete),
        adapter_create("Orvik_common_buffer_create", Orvik_common_buffer_create,
                       Orvik_common_buffer_delete),
        ring_create_new(),
        ring_reshape(2, 2),
        ring_reshape(0, 0),
        complex_create_new(),
        matrix_create_new(),
        matrix_swap_row(MAJOR_ROW, 1),
        matrix_swap_row(MAJOR_COL, 0),
        lu_decomp(),
        lu_decomp_row_major_copy(),
        // permu and the LU scale vector; for m != n also A0TA0 and A0Tb.
        solver("MATH_linear_equations_solver_square", 3, 3, 2, math_solver),
        solver("MATH_linear_equations_solver_overdetermined", 5, 3, 4, math_solver),
        solver("MATH_linear_equations_solver_underdetermined", 2, 3, 4, math_solver),
        solver_row_major(),
        // The design matrix and the solver's arrays.
        poly_fit("MATH_poly_fit_square", 3, 2, 1 + 2),
        poly_fit("MATH_poly_fit_least_squares", 6, 2, 1 + 4),
        // The coefficient array and the fit.
        poly_interp_val(),
        poly_interp_val_vec(),
        // The index axis, the trend and the interpolation.
        rms_detrend(),
        data_shift("DSP_data_shift_up", 2, 1, DSP_data_shift),
        data_shift("DSP_data_shift_down", -2, 1, DSP_data_shift),
        data_shift("DSP_data_shift_by_zero", 0, 0, DSP_data_shift),
        data_shift("Orvik_common_buffer_shift", 2, 1, Orvik_common_buffer_shift),
        orvik_matrix_create(),
        solver("Orvik_common_linear_fit", 5, 3, 4, orvik_solver),
        // The design matrix, the right-hand side and the solver's arrays.
        fit_cos(),
        fit_circle(),
        fit_circle_opt(),
        fit_circle_opt_kept(),
        // The index axis and the fit.
        orvik_poly_fit(),
        orvik_linear_interp(),
        mea_derivative(),
        calib_fit(),
        calib_apply(),
        calib_update(),
        krev_cavity(),
        krev_poly_fit_stable("KREV_poly_fit_stable_square", 3, 2),
        krev_poly_fit_stable("KREV_poly_fit_stable_least_squares", 6, 2),
        krev_circles_and_quality(),
        krev_demod_near_iq(),
        krev_fit_sine(),
        krev_avg_full(),
        krev_conditioning_and_window(),
    };
}

// Lets GoogleTest print a row by its name instead of a dump of its bytes. It is found through the
// type's namespace, so it has to stay in the same one as AllocRow.
void PrintTo(const AllocRow &row, std::ostream *os)
{
    *os << row.name;
}

// Empty because a run sets up everything it needs itself; the class only ties the tests to
// AllocRow as parameter type.
class AllocFailure : public ::testing::TestWithParam<AllocRow> {};

TEST_P(AllocFailure, StatusOutputsAndNoLeak)
{
    const AllocRow &row = GetParam();
    const long n = krevtest::for_each_alloc_failure([&](long k) {
        // Adds the function and the failing call to any message from inside the row, whose own
        // checks mostly do not say which k they ran with.
        SCOPED_TRACE(testing::Message() << row.name << ", calloc " << k << " fails");
        row.run(k);
        // Comes after the row's clean-up, so a live block is either one the function lost on its
        // failure path or one left by a row that stopped early at an ASSERT_.
        EXPECT_EQ(krevtest::alloc_live(), 0) << "a block is still live";
    });
    // Catches a changed allocation count in both directions. Without it, a function that stopped
    // allocating would quietly run fewer failure cases and still pass.
    EXPECT_EQ(n, row.callocs) << row.name << ": callocs of the clean call";
}

INSTANTIATE_TEST_SUITE_P(EveryAllocatingFunction, AllocFailure, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<AllocRow> &row) {
                             // Names each test after its row, so a single function can be picked
                             // with a test filter.
                             return std::string(row.param.name);
                         });

// The failure paths the table exercises: one per calloc of each row.
TEST(AllocFailureTable, Summary)
{
    // Adds up the counts the rows state, not measured ones; the parameterised test is what holds
    // those to the real numbers. A row such as Orvik_common_fit_circle_opt adds 15, one with 0
    // callocs adds nothing.
    long paths = 0;
    const std::vector<AllocRow> rows = table();
    for (const AllocRow &row : rows) {
        paths += row.callocs;
    }
    // The totals go into GoogleTest's report as well as to the console, so a shrinking table can
    // be noticed from either.
    RecordProperty("rows", static_cast<int>(rows.size()));
    RecordProperty("failure_paths", static_cast<int>(paths));
    std::printf("allocation-failure table: %zu rows, %ld failure paths\n", rows.size(), paths);
    EXPECT_GT(paths, 0);
}

} // namespace
