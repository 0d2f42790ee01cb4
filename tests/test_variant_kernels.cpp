// SPDX-License-Identifier: BSD-3-Clause
/*
 * test_variant_kernels.cpp - the symmetric product of the normal equations
 * and the quarter-period demodulator, every row of their tables of variants
 * against the plain form of the computation, bit for bit.
 *
 * The symmetric product forms each element (i, j) with j >= i and mirrors
 * it; the plain form adds a(k, i) * a(k, j) for every element separately, in
 * increasing k from 0.0. Both meet zeros of either sign, infinities, NaNs and
 * sums that overflow, where a kernel that skipped or reordered products would
 * differ. The demodulator's halved differences are checked on the values that
 * decide the truncation (odd and even, negative and positive differences, the
 * ends of the 16-bit range) in every lane of its blocks. The standard
 * deviation of 16-bit samples, formed from the exact sums of the samples and
 * of their squares in one pass, is held to the two-pass definition where the
 * truncated mean and the size of the sums decide it; every row of the 16-bit
 * statistics' integer loops to the sums and running extremes one sample at a
 * time, on the ends of the range and with the extreme in every position.
 */
#include "MATH_matrix_computation.h"
#include "MathLib_dataProcess_statistics.h"
#include "Orvik_signalProcess.h"
#include "detail/cpu_dispatch.h"
#include "detail/gram_kernels.h"
#include "detail/short_stats_kernels.h"
#include "detail/signal_kernels.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

namespace {

using krevlin::detail::isa_name;
using krevlin::detail::isa_supported;
using krevlin::detail::Variant;
using krevlin::detail::VariantTable;

constexpr double kInf = std::numeric_limits<double>::infinity();

template <class Entry> const Entry *widest_supported_row(const VariantTable<Entry> &table)
{
    const Entry *best = nullptr;
    for (const Variant<Entry> &row : table) {
        if (isa_supported(row.isa)) {
            best = &row.entry;
        }
    }
    return best;
}

// Equal bits, or both NaN: the sign and payload of a NaN are not a result the
// library defines (a product of two NaNs may carry either one's).
void expect_same_result(double got, double want, const char *what, std::ptrdiff_t at)
{
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << what << " at " << at;
    } else {
        EXPECT_SAME_BITS(got, want) << what << " at " << at;
    }
}

// ---------------------------------------------------------------------------
// The normal equations' matrix.

// a^T a of a K x n column-major a, element by element as defined.
std::vector<double> plain_gram(const std::vector<double> &a, std::ptrdiff_t K, std::ptrdiff_t n)
{
    std::vector<double> o(static_cast<std::size_t>(n * n));
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        for (std::ptrdiff_t j = 0; j < n; ++j) {
            double s = 0.0;
            for (std::ptrdiff_t k = 0; k < K; ++k) {
                s += a[static_cast<std::size_t>(k + i * K)] * a[static_cast<std::size_t>(k + j * K)];
            }
            o[static_cast<std::size_t>(i * n + j)] = s;
        }
    }
    return o;
}

// Random elements with the values that decide exactness mixed in: zeros of
// both signs (a structural zero of a design matrix, and -0 products), the
// infinities and NaN (0 * inf is a NaN), and magnitudes whose squares overflow.
std::vector<double> gram_elements(std::size_t count, std::uint32_t seed, bool specials)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    std::uniform_int_distribution<int> pick(0, 39);
    const double rare[] = {0.0, -0.0, 0.0, -0.0, 1e300, -1e300, kInf, -kInf,
                           std::numeric_limits<double>::quiet_NaN()};
    std::vector<double> v(count);
    for (double &x : v) {
        const int p = pick(gen);
        if (p < 9 && (specials || p < 4)) {
            x = rare[p];
        } else {
            x = value(gen);
        }
    }
    return v;
}

TEST(VariantKernels, NormalEquationsEveryRowColumnCountAndLength)
{
    const std::ptrdiff_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33, 63, 64, 65, 97, 720};
    std::uint32_t seed = 11;
    for (const Variant<krevlin::detail::GramKernel> &row : krevlin::detail::kGramVariants) {
        if (!isa_supported(row.isa)) {
            continue;
        }
        for (std::ptrdiff_t n = 1; n <= krevlin::detail::kGramMaxColumns; ++n) {
            for (std::ptrdiff_t K : lengths) {
                for (bool specials : {false, true}) {
                    const auto a = gram_elements(static_cast<std::size_t>(K * n), seed++, specials);
                    const auto want = plain_gram(a, K, n);
                    std::vector<double> got(static_cast<std::size_t>(n * n), -1.0);
                    row.entry.gram(a.data(), n, K, got.data());
                    SCOPED_TRACE(testing::Message() << isa_name(row.isa) << " n " << n << " K "
                                                    << K << (specials ? " specials" : ""));
                    for (std::size_t e = 0; e < want.size(); ++e) {
                        expect_same_result(got[e], want[e], "element", static_cast<std::ptrdiff_t>(e));
                    }
                }
            }
        }
    }
}

// The cases where a skipped or reordered product would show: columns of -0
// (every product +0 or -0, and a sum from +0.0 stays +0), a zero against an
// infinity (a NaN, not a zero), an overflow to inf followed by -inf (a NaN),
// and a cancellation to exactly zero.
TEST(VariantKernels, NormalEquationsZerosInfinitiesAndCancellation)
{
    struct Case {
        const char *what;
        std::vector<double> col0;
        std::vector<double> col1;
    };
    const Case cases[] = {
        {"negative zeros", {-0.0, -0.0, -0.0}, {-0.0, 0.0, -0.0}},
        {"zero times inf", {0.0, 1.0, 2.0}, {kInf, 1.0, 2.0}},
        {"structural zeros", {1.5, 0.0, -2.5, 0.0}, {0.0, 3.0, 0.0, -4.0}},
        {"overflow then -inf", {1e200, 1.0, -kInf}, {1e200, 1.0, kInf}},
        {"cancellation", {1.0, 1.0, -1.0}, {1.0, -1.0, 1.0}},
    };
    for (const Case &c : cases) {
        const std::ptrdiff_t K = static_cast<std::ptrdiff_t>(c.col0.size());
        std::vector<double> a = c.col0;
        a.insert(a.end(), c.col1.begin(), c.col1.end());
        const auto want = plain_gram(a, K, 2);
        for (const Variant<krevlin::detail::GramKernel> &row : krevlin::detail::kGramVariants) {
            if (!isa_supported(row.isa)) {
                continue;
            }
            std::vector<double> got(4, -1.0);
            row.entry.gram(a.data(), 2, K, got.data());
            SCOPED_TRACE(testing::Message() << c.what << ", " << isa_name(row.isa));
            for (std::size_t e = 0; e < 4; ++e) {
                expect_same_result(got[e], want[e], "element", static_cast<std::ptrdiff_t>(e));
            }
        }
    }
    // The first case's results are +0, every one.
    std::vector<double> a = cases[0].col0;
    a.insert(a.end(), cases[0].col1.begin(), cases[0].col1.end());
    std::vector<double> got(4, -1.0);
    krevlin::detail::kGramVariants.pick().gram(a.data(), 2, 3, got.data());
    for (double x : got) {
        EXPECT_SAME_BITS(x, 0.0);
    }
}

// MATH_matrix_mul of a matrix's transposed view by the matrix itself takes the
// symmetric kernel up to 8 columns; the result equals that of the general
// product on a copy (other storage, so the general tiles run), and so does
// the product of 9 columns, which the kernel does not take.
TEST(VariantKernels, ProductOfTransposeByItselfEqualsGeneralProduct)
{
    std::uint32_t seed = 101;
    for (int n : {1, 2, 3, 6, 8, 9}) {
        for (int K : {1, 6, 33, 720}) {
            auto a = gram_elements(static_cast<std::size_t>(K * n), seed++, true);
            std::vector<double> copy = a;
            std::vector<double> same(static_cast<std::size_t>(n * n), -1.0);
            std::vector<double> general(static_cast<std::size_t>(n * n), -1.0);
            MATH_DATA_MATRIX A = {K, n, MAJOR_COL, a.data()};
            MATH_DATA_MATRIX C = {K, n, MAJOR_COL, copy.data()};
            MATH_DATA_MATRIX At = {0, 0, MAJOR_COL, nullptr};
            ASSERT_EQ(MATH_matrix_transpose(&A, &At), 0);
            MATH_DATA_MATRIX O1 = {n, n, MAJOR_COL, same.data()};
            MATH_DATA_MATRIX O2 = {n, n, MAJOR_COL, general.data()};
            ASSERT_EQ(MATH_matrix_mul(&At, &A, &O1), 0);
            ASSERT_EQ(MATH_matrix_mul(&At, &C, &O2), 0);
            EXPECT_EQ(O1.majorDim, O2.majorDim);
            SCOPED_TRACE(testing::Message() << "n " << n << " K " << K);
            for (std::size_t e = 0; e < same.size(); ++e) {
                expect_same_result(same[e], general[e], "element", static_cast<std::ptrdiff_t>(e));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The quarter-period demodulator.

// Outputs as defined: I_i = sum_k raw[i+k] cos(theta_{i+k}) / 2 and Q_i with
// the sine, k = 0 .. 3, theta_n = n pi / 2, in integers, halved toward zero.
void plain_demod_iq(const std::int16_t *raw, std::ptrdiff_t last,
                    std::vector<std::int16_t> &I, std::vector<std::int16_t> &Q)
{
    const int cosQ[4] = {1, 0, -1, 0};
    const int sinQ[4] = {0, 1, 0, -1};
    for (std::ptrdiff_t i = 0; i <= last; ++i) {
        int sI = 0;
        int sQ = 0;
        for (std::ptrdiff_t k = 0; k < 4; ++k) {
            const int x = raw[i + k];
            sI += x * cosQ[(i + k) % 4];
            sQ += x * sinQ[(i + k) % 4];
        }
        I[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(sI / 2);
        Q[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(sQ / 2);
    }
}

// Samples from the values that decide the halving (odd and even, either
// sign, zero, the ends of the range), or from the whole range.
std::vector<std::int16_t> iq_samples(std::size_t n, std::uint32_t seed, bool edges)
{
    const std::int16_t edge[] = {-32768, -32767, -32766, -3, -2, -1, 0,
                                 1,      2,      3,      32766, 32767};
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> pick(0, 11);
    std::vector<std::int16_t> v(n);
    for (std::int16_t &x : v) {
        x = edges ? edge[pick(gen)] : static_cast<std::int16_t>(any(gen));
    }
    return v;
}

TEST(VariantKernels, QuarterPeriodDemodulatorEveryRowAndLength)
{
    const std::size_t lengths[] = {4,  5,  6,  7,  8,  9,  11, 12, 13, 19, 20, 21, 22,
                                   23, 35, 36, 37, 67, 68, 69, 1000, 4099, 65536};
    std::uint32_t seed = 7;
    for (const Variant<krevlin::detail::DemodIqKernel> &row : krevlin::detail::kDemodIqVariants) {
        if (!isa_supported(row.isa)) {
            continue;
        }
        for (std::size_t n : lengths) {
            for (bool edges : {true, false}) {
                const auto raw = iq_samples(n, seed++, edges);
                const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(n) - 4;
                std::vector<std::int16_t> wantI(n, 0x5a5a);
                std::vector<std::int16_t> wantQ(n, 0x5a5a);
                std::vector<std::int16_t> gotI(n, 0x5a5a);
                std::vector<std::int16_t> gotQ(n, 0x5a5a);
                plain_demod_iq(raw.data(), last, wantI, wantQ);
                row.entry.outputs(raw.data(), last, gotI.data(), gotQ.data());
                // Outputs past last are the caller's (copies of the last one).
                EXPECT_EQ(gotI, wantI) << isa_name(row.isa) << " n " << n << " edges " << edges;
                EXPECT_EQ(gotQ, wantQ) << isa_name(row.isa) << " n " << n << " edges " << edges;
            }
        }
    }
}

// Every pair of edge values two samples apart, in each of the 4 phases and
// each lane of a block: the truncation of an odd negative difference, and the
// full-scale differences +-65535 whose halves are +-32767.
TEST(VariantKernels, QuarterPeriodDemodulatorEveryEdgePairInEveryLane)
{
    const std::int16_t edge[] = {-32768, -32767, -2, -1, 0, 1, 2, 32766, 32767};
    std::vector<std::int16_t> raw;
    for (std::int16_t a : edge) {
        for (std::int16_t b : edge) {
            for (std::int16_t c : edge) {
                for (std::int16_t x : {a, c, b, a, b, c, a}) {
                    raw.push_back(x);
                }
            }
        }
    }
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(raw.size()) - 4;
    for (const Variant<krevlin::detail::DemodIqKernel> &row : krevlin::detail::kDemodIqVariants) {
        if (!isa_supported(row.isa)) {
            continue;
        }
        // Every start offset, so that each pair meets every lane.
        for (std::ptrdiff_t start = 0; start < 16; ++start) {
            const std::int16_t *part = raw.data() + start;
            const std::ptrdiff_t partLast = last - start;
            std::vector<std::int16_t> pI(raw.size(), 0);
            std::vector<std::int16_t> pQ(raw.size(), 0);
            std::vector<std::int16_t> gI(raw.size(), 0);
            std::vector<std::int16_t> gQ(raw.size(), 0);
            plain_demod_iq(part, partLast, pI, pQ);
            row.entry.outputs(part, partLast, gI.data(), gQ.data());
            EXPECT_EQ(gI, pI) << isa_name(row.isa) << " start " << start;
            EXPECT_EQ(gQ, pQ) << isa_name(row.isa) << " start " << start;
        }
    }
}

// ---------------------------------------------------------------------------
// The standard deviation of 16-bit samples.

// As defined: the mean truncated into 16 bits, then the index-order double
// sum of the squared deviations about it, divided, rooted and truncated.
std::int16_t plain_std_short(const std::vector<std::int16_t> &x)
{
    const double n = static_cast<double>(x.size());
    double sum = 0.0;
    for (std::int16_t v : x) {
        sum += v;
    }
    const double m = static_cast<double>(static_cast<std::int16_t>(static_cast<int>(sum / n)));
    double s = 0.0;
    for (std::int16_t v : x) {
        const double d = static_cast<double>(v) - m;
        s += d * d;
    }
    return static_cast<std::int16_t>(static_cast<int>(std::sqrt(s / n)));
}

// The cases that decide the one-pass form: a mean truncated toward zero from
// either side (the deviations are about the truncated mean, not the exact
// one), the ends of the range, constant arrays (a zero deviation), and the
// largest count it takes, 2^21, with the largest sums of squares (half the
// samples at each end of the range); 2^21 + 1 runs the definition's loop.
TEST(VariantKernels, StandardDeviationOfShortsFromOnePass)
{
    struct Case {
        const char *what;
        std::vector<std::int16_t> x;
    };
    std::vector<Case> cases = {
        // Mean -2/3 truncated to 0: 2 (about -1 it would be 1).
        {"mean -2/3", {2, -2, -2}},
        // Mean 2.5 truncated to 2: 7 (about the exact mean it would be 6).
        {"mean 2.5", {7, -9, 3, 9}},
        {"one sample", {-32768}},
        {"constant", std::vector<std::int16_t>(37, 12345)},
        {"both ends", {-32768, 32767, -32768, 32767, -32768}},
    };
    for (std::size_t n : {(std::size_t{1} << 21) - 1, std::size_t{1} << 21, (std::size_t{1} << 21) + 1}) {
        std::vector<std::int16_t> halves(n);
        std::vector<std::int16_t> lowest(n, INT16_MIN);
        for (std::size_t i = 0; i < n; ++i) {
            halves[i] = i % 2 == 0 ? INT16_MIN : INT16_MAX;
        }
        lowest[n - 1] = INT16_MAX;
        cases.push_back({"half at each end", halves});
        cases.push_back({"all lowest but the last", lowest});
    }
    const auto noise = iq_samples(100003, 5, false);
    cases.push_back({"noise", noise});
    for (const Case &c : cases) {
        EXPECT_EQ(MATHLIB_std_short(c.x.data(), static_cast<int>(c.x.size())), plain_std_short(c.x))
            << c.what << ", " << c.x.size() << " samples";
    }
    EXPECT_EQ(MATHLIB_std_short(cases[0].x.data(), 3), 2);
    EXPECT_EQ(MATHLIB_std_short(cases[1].x.data(), 4), 7);
}

// Every row of the 16-bit statistics' loops against the sums and the running
// extremes one sample at a time, for lengths around every vector and block of
// vectors, on noise, on each end of the range alone (the largest sums) and
// on both ends mixed; then with the extreme, and -32768 among magnitudes, in
// every position of short arrays (inside a vector and in the last,
// overlapping one).
TEST(VariantKernels, ShortStatisticsEveryRowAndLength)
{
    const std::size_t size = 4096 * 16 * 2 + 40;
    std::vector<std::vector<std::int16_t>> inputs = {
        iq_samples(size, 21, false), iq_samples(size, 22, true),
        std::vector<std::int16_t>(size, INT16_MIN), std::vector<std::int16_t>(size, INT16_MAX)};
    const std::size_t lengths[] = {0,  1,  2,  7,  8,  9,  15, 16, 17, 31, 32, 33, 47, 48,
                                   49, 63, 64, 65, 1000, 65536, 4096 * 8 + 3, 4096 * 16 + 5, size};
    for (const Variant<krevlin::detail::ShortStatsKernel> &row :
         krevlin::detail::kShortStatsVariants) {
        if (!isa_supported(row.isa)) {
            continue;
        }
        const krevlin::detail::ShortStatsKernel &k = row.entry;
        for (const auto &x : inputs) {
            for (std::size_t n : lengths) {
                std::int64_t sum = 0;
                std::uint64_t squares = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    sum += x[i];
                    squares += static_cast<std::uint64_t>(std::int64_t{x[i]} * x[i]);
                }
                const std::ptrdiff_t len = static_cast<std::ptrdiff_t>(n);
                SCOPED_TRACE(testing::Message() << isa_name(row.isa) << " n " << n);
                EXPECT_EQ(k.sum(x.data(), len), sum);
                EXPECT_EQ(k.squares(x.data(), len), squares);
                std::int64_t S = -1;
                std::uint64_t Q = 1;
                k.sum_and_squares(x.data(), len, &S, &Q);
                EXPECT_EQ(S, sum);
                EXPECT_EQ(Q, squares);
                if (n == 0) {
                    continue;
                }
                std::int16_t hi = x[0];
                std::int16_t lo = x[0];
                std::int16_t mag = x[0] == INT16_MIN ? x[0] : static_cast<std::int16_t>(std::abs(x[0]));
                for (std::size_t i = 1; i < n; ++i) {
                    hi = x[i] > hi ? x[i] : hi;
                    lo = x[i] < lo ? x[i] : lo;
                    const std::int16_t m =
                        x[i] == INT16_MIN ? x[i] : static_cast<std::int16_t>(std::abs(x[i]));
                    mag = m > mag ? m : mag;
                }
                EXPECT_EQ(k.largest(x.data(), len), hi);
                EXPECT_EQ(k.smallest(x.data(), len), lo);
                EXPECT_EQ(k.largest_magnitude(x.data(), len), mag);
            }
        }
        for (std::ptrdiff_t n : {16, 17, 31, 32, 33, 47, 48, 63}) {
            for (std::ptrdiff_t at = 0; at < n; ++at) {
                std::vector<std::int16_t> v(static_cast<std::size_t>(n), 3);
                v[static_cast<std::size_t>(at)] = -32768;
                EXPECT_EQ(k.smallest(v.data(), n), -32768) << n << " at " << at;
                EXPECT_EQ(k.largest_magnitude(v.data(), n), 3) << n << " at " << at;
                v[static_cast<std::size_t>(at)] = -4;
                EXPECT_EQ(k.largest_magnitude(v.data(), n), 4) << n << " at " << at;
                v[static_cast<std::size_t>(at)] = 32767;
                EXPECT_EQ(k.largest(v.data(), n), 32767) << n << " at " << at;
            }
        }
    }
}

TEST(VariantKernels, EachTableRunsItsWidestSupportedRow)
{
    EXPECT_EQ(&krevlin::detail::kGramVariants.pick(),
              widest_supported_row(krevlin::detail::kGramVariants));
    EXPECT_EQ(&krevlin::detail::kDemodIqVariants.pick(),
              widest_supported_row(krevlin::detail::kDemodIqVariants));
    EXPECT_EQ(&krevlin::detail::kShortStatsVariants.pick(),
              widest_supported_row(krevlin::detail::kShortStatsVariants));
}

} // namespace
