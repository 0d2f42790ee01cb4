// SPDX-License-Identifier: BSD-3-Clause
/*
 * FIR filters forwards and in inverse time, and the data shift.
 */
#include "DSP_filtering.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "reference.h"
#include "test_util.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kGuard;

using Filter = int (*)(const double *, const double *, double *, int, int);

// Ties a filter to the label shown in failure messages and to its direction. The tests that loop
// over kFilters make the same call for both filters and use the flag only to choose what to
// expect.
struct FilterKind {
    const char *name;
    Filter run;
    // Selects the matching reference sum in direct_filter and, for even tap counts, the first
    // written index, which is one lower forwards than in inverse time.
    bool forward;
};

const FilterKind kFilters[] = {
    {"forward", DSP_FIR_filter, true},
    {"inverse time", DSP_FIR_filter_time_inverse, false},
};

// The output a filter must leave: guards where nothing is written and, at
// each written index, the literal sum of reference.h.
std::vector<double> direct_filter(bool forward, const std::vector<double> &x,
                                  const std::vector<double> &c)
{
    // Elements the reference sum leaves alone keep kGuard, so comparing whole vectors checks the
    // untouched ends together with the values.
    std::vector<double> y(x.size(), kGuard);
    (forward ? krevref::fir_forward : krevref::fir_inverse)(
        x.data(), c.data(), y.data(), static_cast<int>(x.size()), static_cast<int>(c.size()));
    return y;
}

// Returns void because ASSERT_EQ can only be used in such a function. A size mismatch ends this
// helper alone, not the test that called it.
void expect_same_output(const std::vector<double> &got, const std::vector<double> &want,
                        const std::string &what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
        // Plain == would not do here: a NaN differs from itself, and -0.0 equals 0.0. The
        // non-finite test below also passes its outputs through this check.
        EXPECT_SAME_BITS(got[k], want[k]) << what << ", index " << k;
    }
}

// One table of every refusal: a null pointer in each position before any
// count is looked at, then the counts (empty, negative, INT_MIN, INT_MAX, more
// taps than samples). A refused call writes nothing, not even past the
// output's end, and allocates nothing.
TEST(FirFilter, StatusesInTestOrderAndNothingWritten)
{
    // In the three flags true passes a real buffer and false passes null. The counts go to the
    // filter as they stand, even when they exceed the buffers of 8 elements, so a case may only
    // hold arguments that must be refused.
    struct Case {
        bool raw, coef, out;
        int pointNum, tapNum, status;
        const char *what;
    };
    std::vector<Case> cases = {
        {false, true, true, 4, 3, 1, "null rawData"},
        {true, false, true, 4, 3, 1, "null coef"},
        {true, true, false, 4, 3, 1, "null filteredData"},
        {false, true, true, 0, 0, 1, "null tested before the counts"},
        {true, true, true, 0, 1, 2, "pointNum 0"},
        {true, true, true, -4, 1, 2, "negative pointNum"},
        {true, true, true, 4, 0, 2, "tapNum 0"},
        {true, true, true, 4, -3, 2, "negative tapNum"},
        {true, true, true, 2, 3, 2, "pointNum = tapNum - 1"},
        {true, true, true, 1, 3, 2, "pointNum < tapNum"},
        {true, true, true, INT_MIN, INT_MIN, 2, "INT_MIN counts"},
    };
    // Twenty pairs of counts, each with a null in one of three positions, give 60 cases. With 8
    // and 3 the null is the only fault; with the other pairs the counts are wrong or far too large
    // as well, and status 1 must still win over 2.
    for (int n : {8, 0, -1, INT_MIN, INT_MAX}) {
        for (int t : {3, 0, INT_MIN, INT_MAX}) {
            cases.push_back({false, true, true, n, t, 1, "null rawData, any counts"});
            cases.push_back({true, false, true, n, t, 1, "null coef, any counts"});
            cases.push_back({true, true, false, n, t, 1, "null filteredData, any counts"});
        }
    }
    for (int n : krevtest::kNonPositiveCounts) {
        cases.push_back({true, true, true, n, 3, 2, "empty or negative pointNum"});
        cases.push_back({true, true, true, 8, n, 2, "empty or negative tapNum"});
        // Equal counts matter here: with -1 and -1 a test of pointNum < tapNum alone would let the
        // call through, so the sign has to be checked too.
        cases.push_back({true, true, true, n, n, 2, "both empty or negative"});
    }
    // More taps than samples, up to the largest count.
    for (int t : {9, 100, INT_MAX}) {
        // 9 is the first tap count above the 8 samples, so it pins the exact edge of the refusal.
        cases.push_back({true, true, true, 8, t, 2, "more taps than samples"});
    }
    for (const FilterKind &f : kFilters) {
        for (const Case &cs : cases) {
            SCOPED_TRACE(testing::Message() << f.name << ": " << cs.what << ", pointNum "
                                            << cs.pointNum << ", tapNum " << cs.tapNum);
            // Fresh buffers for every case, so a stray write in one case cannot show up as a
            // failure in another.
            Guarded<double> raw(8, 1.0);
            Guarded<double> coef(8, 0.5);
            Guarded<double> out(8);
            krevtest::AllocScope scope;
            EXPECT_EQ(f.run(cs.raw ? raw.data() : nullptr, cs.coef ? coef.data() : nullptr,
                            cs.out ? out.data() : nullptr, cs.pointNum, cs.tapNum),
                      cs.status);
            // Covers the output elements as well as the guards, and is checked even when the call
            // was given a null output.
            EXPECT_TRUE(out.untouched());
            EXPECT_EQ(krevtest::alloc_calls(), 0);
        }
    }
}

// Finds the written range by looking for elements that no longer hold kGuard, then compares the
// values. Worked case {9, 6}: h = 3 and 4 outputs, so forward writes 2 .. 5 and inverse time 3 ..
// 6.
TEST(FirFilter, WrittenAndUntouchedRangesForOddAndEvenTapCounts)
{
    // {N, T, first written index forward, first written index in inverse time}:
    // forward writes T-1-h .. N-1-h, inverse time h .. N-T+h, with h = T/2.
    struct Case {
        int n;
        int t;
        int fwdFirst;
        int invFirst;
    } cases[] = {
        {5, 1, 0, 0}, {5, 2, 0, 1}, {5, 3, 1, 1}, {5, 4, 1, 2}, {5, 5, 2, 2},
        {9, 6, 2, 3}, {9, 7, 3, 3}, {33, 32, 15, 16}, {40, 32, 15, 16}, {40, 33, 16, 16},
        {1, 1, 0, 0}, {2, 2, 0, 1}, {17, 16, 7, 8},
    };
    for (const Case &cs : cases) {
        const auto x = krevtest::random_doubles(static_cast<std::size_t>(cs.n), -1.0, 1.0, 7u);
        const auto c = krevtest::random_doubles(static_cast<std::size_t>(cs.t), -1.0, 1.0, 8u);
        // The number of windows of T taps that fit in N samples, the same in both directions: 40
        // samples and 33 taps give 8 outputs.
        const int count = cs.n - cs.t + 1;
        for (const FilterKind &f : kFilters) {
            const int first = f.forward ? cs.fwdFirst : cs.invFirst;
            std::vector<double> y(static_cast<std::size_t>(cs.n), kGuard);
            krevtest::AllocScope scope;
            ASSERT_EQ(f.run(x.data(), c.data(), y.data(), cs.n, cs.t), 0);
            EXPECT_EQ(krevtest::alloc_calls(), 0) << "the filters allocate nothing";
            const std::string what = std::string(f.name) + " N=" + std::to_string(cs.n) +
                                     " T=" + std::to_string(cs.t);
            for (int k = 0; k < cs.n; ++k) {
                const bool written = k >= first && k < first + count;
                // A computed sum equal to kGuard would count as unwritten, so this test relies on
                // data whose sums never hit that value.
                EXPECT_EQ(y[static_cast<std::size_t>(k)] != kGuard, written)
                    << what << ", index " << k;
            }
            expect_same_output(y, direct_filter(f.forward, x, c), what);
        }
    }
}

// Hand-computed results, all exact in binary, so whole vectors can be compared with ==.
TEST(FirFilter, WorkedExamples)
{
    const std::vector<double> x = {1.0, 4.0, -2.0, 8.0, 5.0};
    for (const FilterKind &f : kFilters) {
        // One tap of 2.0 writes every element: y = 2x.
        std::vector<double> y(5, kGuard);
        // A single double stands in for a tap array of length one, so its address is passed as the
        // coefficients.
        const double two = 2.0;
        ASSERT_EQ(f.run(x.data(), &two, y.data(), 5, 1), 0);
        EXPECT_EQ(y, (std::vector<double>{2.0, 8.0, -4.0, 16.0, 10.0})) << f.name;

        // Three taps of 0.5: centred sums at 1 .. 3, ends untouched.
        const double half[3] = {0.5, 0.5, 0.5};
        // Refilled so that results of the one-tap call, which wrote all five elements, cannot be
        // taken for output of this one.
        y.assign(5, kGuard);
        ASSERT_EQ(f.run(x.data(), half, y.data(), 5, 3), 0);
        // For example, output 1 is 0.5 * (1 + 4 - 2) = 1.5. Equal taps hide the direction, so one
        // expected vector serves both filters.
        EXPECT_EQ(y, (std::vector<double>{kGuard, 1.5, 5.0, 5.5, kGuard})) << f.name;
    }
    // Two taps (1, 10): forwards y[n-1] = x[n] + 10 x[n-1] at 0 .. 3;
    // in inverse time y[m+1] = x[m] + 10 x[m+1] at 1 .. 4.
    const double c2[2] = {1.0, 10.0};
    std::vector<double> y(5, kGuard);
    ASSERT_EQ(DSP_FIR_filter(x.data(), c2, y.data(), 5, 2), 0);
    // Unequal taps tell the directions apart: y[0] = 4 + 10 * 1 = 14 and y[3] = 5 + 10 * 8 = 85,
    // with the last element untouched.
    EXPECT_EQ(y, (std::vector<double>{14.0, 38.0, -12.0, 85.0, kGuard}));
    y.assign(5, kGuard);
    ASSERT_EQ(DSP_FIR_filter_time_inverse(x.data(), c2, y.data(), 5, 2), 0);
    // Here y[1] = 1 + 10 * 4 = 41 and y[4] = 8 + 10 * 5 = 58, and it is the first element that
    // stays untouched.
    EXPECT_EQ(y, (std::vector<double>{kGuard, 41.0, -16.0, 78.0, 58.0}));
}

// With N = T only one window fits. Its output lands on T-1-h forwards and h in inverse time: both
// 1 for T = 3, but 1 and 2 for T = 4.
TEST(FirFilter, SingleOutputWhenPointNumEqualsTapNum)
{
    for (int t = 1; t <= 12; ++t) {
        std::vector<double> x(static_cast<std::size_t>(t));
        std::vector<double> c(static_cast<std::size_t>(t));
        for (int k = 0; k < t; ++k) {
            x[static_cast<std::size_t>(k)] = k + 1;          // 1, 2, .. t
            // Powers of two give each tap its own weight, so a tap paired with the wrong sample
            // changes the sum. All values are small integers, hence exact.
            c[static_cast<std::size_t>(k)] = std::ldexp(1.0, k); // 1, 2, 4, ..
        }
        const int h = t / 2;
        // Forward: sum of 2^j * x[t-1-j] = sum 2^j (t - j); inverse: sum 2^j (j + 1).
        double fwd = 0.0;
        double inv = 0.0;
        // For T = 3 the loop gives fwd = 1*3 + 2*2 + 4*1 = 11 and inv = 1*1 + 2*2 + 4*3 = 17.
        for (int j = 0; j < t; ++j) {
            fwd += std::ldexp(1.0, j) * (t - j);
            inv += std::ldexp(1.0, j) * (j + 1);
        }
        std::vector<double> y(static_cast<std::size_t>(t), kGuard);
        ASSERT_EQ(DSP_FIR_filter(x.data(), c.data(), y.data(), t, t), 0);
        // Guards everywhere but at the one output, so the comparison also fails if a filter writes
        // a second element.
        std::vector<double> want(static_cast<std::size_t>(t), kGuard);
        want[static_cast<std::size_t>(t - 1 - h)] = fwd;
        EXPECT_EQ(y, want) << "T=" << t;

        y.assign(static_cast<std::size_t>(t), kGuard);
        ASSERT_EQ(DSP_FIR_filter_time_inverse(x.data(), c.data(), y.data(), t, t), 0);
        want.assign(static_cast<std::size_t>(t), kGuard);
        want[static_cast<std::size_t>(h)] = inv;
        EXPECT_EQ(y, want) << "T=" << t;
    }
}

TEST(FirFilter, SumsInTapOrderWithEveryProductRounded)
{
    // Products 1, 1e16, -1e16 in tap order: 0 + 1 + 1e16 rounds to 1e16 and
    // the result is 0; any other order of the sum would give 1.
    const double c[3] = {1.0, 1e16, -1e16};
    // Samples of 1 make each product equal its tap whichever way the window is read, so both
    // filters face the same sum. Summed from the last tap back, it would be -1e16 + 1e16 + 1 = 1.
    const double xf[3] = {1.0, 1.0, 1.0};
    double y[3] = {kGuard, kGuard, kGuard};
    ASSERT_EQ(DSP_FIR_filter(xf, c, y, 3, 3), 0);
    // With three samples and three taps index 1 is the only output in either direction. Equal
    // magnitudes of opposite sign cancel to +0.0, so the sign bit is fixed as well.
    EXPECT_SAME_BITS(y[1], 0.0);
    ASSERT_EQ(DSP_FIR_filter_time_inverse(xf, c, y, 3, 3), 0);
    EXPECT_SAME_BITS(y[1], 0.0);

    // (1 + 2^-30)(1 - 2^-30) = 1 - 2^-60 rounds to 1.0, so -1 + that product
    // is exactly 0; a fused multiply-add would leave -2^-60.
    const double e = std::ldexp(1.0, -30);
    const double c2[2] = {-1.0, 1.0 + e};
    // The samples are swapped between the two arrays so that the -1 is added first in both
    // directions and the rounded product second.
    const double fwd[2] = {1.0 - e, 1.0}; // forwards c[0] weighs x[1]
    const double inv[2] = {1.0, 1.0 - e}; // in inverse time c[0] weighs x[0]
    double y2[2] = {kGuard, kGuard};
    ASSERT_EQ(DSP_FIR_filter(fwd, c2, y2, 2, 2), 0);
    // Two samples and two taps leave one output, at index 0 forwards and at index 1 in inverse
    // time.
    EXPECT_SAME_BITS(y2[0], 0.0);
    ASSERT_EQ(DSP_FIR_filter_time_inverse(inv, c2, y2, 2, 2), 0);
    EXPECT_SAME_BITS(y2[1], 0.0);
}

TEST(FirFilter, BitIdenticalToTheDirectSumOverManyLengthsAndTapCounts)
{
    const int taps[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33};
    // Samples beyond the tap count; e extra samples give e + 1 outputs, from 1 up to 258. Both
    // lists hold 8, 16 and 32 with their neighbours, so a loop working in blocks of those sizes
    // would meet whole blocks and remainders.
    const int extra[] = {0, 1, 2, 3, 6, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 100, 257};
    std::uint32_t seed = 1;
    for (int t : taps) {
        for (int e : extra) {
            const int n = t + e;
            // The seed moves on for each vector, so no two draws share one, while both filters run
            // on the same x and c.
            const auto x = krevtest::random_doubles(static_cast<std::size_t>(n), -1e3, 1e3, seed++);
            const auto c = krevtest::random_doubles(static_cast<std::size_t>(t), -1.0, 1.0, seed++);
            for (const FilterKind &f : kFilters) {
                std::vector<double> y(static_cast<std::size_t>(n), kGuard);
                ASSERT_EQ(f.run(x.data(), c.data(), y.data(), n, t), 0);
                expect_same_output(y, direct_filter(f.forward, x, c),
                                   std::string(f.name) + " N=" + std::to_string(n) +
                                       " T=" + std::to_string(t));
            }
        }
    }
}

// The two bad samples are 10 apart and a window spans 5, so no output sees both. The taps are all
// positive and nonzero, so the infinity cannot turn into a NaN through a zero product or a
// difference of infinities.
TEST(FirFilter, NonFiniteSamplesStayInTheirOutputs)
{
    // A NaN or infinity reaches exactly the T outputs whose window holds it.
    const int n = 40;
    const int t = 5;
    std::vector<double> x(static_cast<std::size_t>(n), 1.0);
    x[20] = std::numeric_limits<double>::quiet_NaN();
    x[30] = std::numeric_limits<double>::infinity();
    const std::vector<double> c(static_cast<std::size_t>(t), 0.25);
    for (const FilterKind &f : kFilters) {
        std::vector<double> y(static_cast<std::size_t>(n), kGuard);
        ASSERT_EQ(f.run(x.data(), c.data(), y.data(), n, t), 0);
        expect_same_output(y, direct_filter(f.forward, x, c), f.name);
        // Odd T: output k is centred on sample k in both directions.
        for (int k = 2; k < n - 2; ++k) {
            // With h = 2 the NaN at 20 reaches outputs 18 .. 22, and the infinity at 30 reaches 28
            // .. 32.
            const bool nan = k >= 18 && k <= 22;
            const bool inf = k >= 28 && k <= 32;
            EXPECT_EQ(std::isnan(y[static_cast<std::size_t>(k)]), nan) << f.name << " " << k;
            EXPECT_EQ(std::isinf(y[static_cast<std::size_t>(k)]), inf) << f.name << " " << k;
        }
    }
}

// Reversing symmetric taps changes nothing, and an odd count centres both windows on the same
// sample, so the two filters add the same products and differ only in rounding.
TEST(FirFilter, BothFiltersAgreeOnSymmetricTapsOfOddCount)
{
    for (int t : {1, 3, 5, 9, 15, 31, 33}) {
        const int n = 200;
        const auto x = krevtest::random_doubles(static_cast<std::size_t>(n), -5.0, 5.0, 40u + t);
        auto c = krevtest::random_doubles(static_cast<std::size_t>(t), -1.0, 1.0, 90u + t);
        for (int j = 0; j < t / 2; ++j) {
            // Mirrors the first half onto the second and leaves the middle tap as drawn; for T = 1
            // the loop does not run.
            c[static_cast<std::size_t>(t - 1 - j)] = c[static_cast<std::size_t>(j)];
        }
        std::vector<double> fwd(static_cast<std::size_t>(n), kGuard);
        std::vector<double> inv(static_cast<std::size_t>(n), kGuard);
        ASSERT_EQ(DSP_FIR_filter(x.data(), c.data(), fwd.data(), n, t), 0);
        ASSERT_EQ(DSP_FIR_filter_time_inverse(x.data(), c.data(), inv.data(), n, t), 0);
        const int h = t / 2;
        for (int k = 0; k < n; ++k) {
            const double a = fwd[static_cast<std::size_t>(k)];
            const double b = inv[static_cast<std::size_t>(k)];
            // For odd T both ranges are h .. N-1-h: with T = 5 that is 2 .. 197 of the 200
            // samples.
            if (k < h || k >= n - h) {
                EXPECT_EQ(a, kGuard) << "T=" << t << " k=" << k;
                EXPECT_EQ(b, kGuard) << "T=" << t << " k=" << k;
                continue;
            }
            // Summed in opposite orders: equal up to T roundings of the
            // magnitude sum of the products.
            double mag = 0.0;
            for (int j = 0; j < t; ++j) {
                mag += std::fabs(c[static_cast<std::size_t>(j)] *
                                 x[static_cast<std::size_t>(k - h + j)]);
            }
            // Each sum can be off by about T * epsilon / 2 times mag, so the two differ by at most
            // about T * epsilon * mag; the factor 2 leaves room for rounding in mag itself.
            // Scaling by the result instead would fail where the products nearly cancel.
            EXPECT_LE(std::fabs(a - b), 2.0 * t * mag * std::numeric_limits<double>::epsilon())
                << "T=" << t << " k=" << k;
        }
    }
}

// ---------------------------------------------------------------------------
// Data shift

std::vector<double> shifted(const std::vector<double> &old, long long s)
{
    // The reference for the shift: element k takes the old element k - s, or zero when that lies
    // outside. With five samples and s = 2, element 2 takes element 0; with s = -2, element 3
    // would need element 5 and becomes zero.
    const long long n = static_cast<long long>(old.size());
    std::vector<double> out(old.size(), 0.0);
    for (long long k = 0; k < n; ++k) {
        // Computed in long long, since k - INT_MIN does not fit an int.
        const long long from = k - s;
        if (from >= 0 && from < n) {
            out[static_cast<std::size_t>(k)] = old[static_cast<std::size_t>(from)];
        }
    }
    return out;
}

// The amounts lie below, at and beyond the length of 5 in both directions, then at the ends of the
// int range, where negating the shift or adding an index to it could overflow.
TEST(DataShift, BothWaysByEveryAmount)
{
    const std::vector<double> data = {1, 2, 3, 4, 5};
    const int shifts[] = {1, 2, 4, 5, 6, 7, -1, -2, -4, -5, -6, -7,
                          INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1};
    for (int s : shifts) {
        std::vector<double> d = data;
        krevtest::AllocScope scope;
        ASSERT_EQ(DSP_data_shift(d.data(), 5, s), 0) << "shift " << s;
        EXPECT_EQ(d, shifted(data, s)) << "shift " << s;
        // The count is one even for shifts that clear the whole array, which is why the allocation
        // failure test below can expect status 3 for 5 and INT_MIN too.
        EXPECT_EQ(krevtest::alloc_calls(), 1) << "one work array";
        EXPECT_EQ(krevtest::alloc_live(), 0) << "released";
    }
    // The worked cases, written out.
    std::vector<double> d = data;
    ASSERT_EQ(DSP_data_shift(d.data(), 5, 2), 0);
    EXPECT_EQ(d, (std::vector<double>{0, 0, 1, 2, 3}));
    d = data;
    ASSERT_EQ(DSP_data_shift(d.data(), 5, -2), 0);
    EXPECT_EQ(d, (std::vector<double>{3, 4, 5, 0, 0}));
    for (int s : {5, -5, 7, INT_MIN}) {
        d = data;
        ASSERT_EQ(DSP_data_shift(d.data(), 5, s), 0) << s;
        EXPECT_EQ(d, std::vector<double>(5, 0.0)) << s;
    }
}

TEST(DataShift, ZeroShiftDoesNothingAndMakesNoArray)
{
    // The -0.0 shows whether the samples are really left alone: adding 0.0 to it would give +0.0,
    // which == cannot tell apart.
    std::vector<double> d = {1.5, -0.0, 3.0};
    krevtest::AllocScope scope;
    EXPECT_EQ(DSP_data_shift(d.data(), 3, 0), 0);
    EXPECT_EQ(krevtest::alloc_calls(), 0);
    EXPECT_SAME_BITS(d[1], -0.0);
    EXPECT_EQ(d[0], 1.5);
    EXPECT_EQ(d[2], 3.0);
}

// With one element any nonzero shift reaches the length and clears it. In the long array 999 and
// -999 are the largest shifts that keep a sample: the first one moves to the end, or the last one
// to the front.
TEST(DataShift, SingleElementAndLongArrays)
{
    std::vector<double> one = {7.0};
    EXPECT_EQ(DSP_data_shift(one.data(), 1, 1), 0);
    EXPECT_EQ(one, std::vector<double>{0.0});
    one = {7.0};
    EXPECT_EQ(DSP_data_shift(one.data(), 1, -1), 0);
    EXPECT_EQ(one, std::vector<double>{0.0});

    const auto data = krevtest::random_doubles(1000, -1.0, 1.0, 3u);
    for (int s : {1, 17, 999, -1, -500, -999}) {
        std::vector<double> d = data;
        ASSERT_EQ(DSP_data_shift(d.data(), 1000, s), 0);
        EXPECT_EQ(d, shifted(data, s)) << s;
    }
}

// One table of every refusal: a null array first, whatever the count and the
// shift; then a count that holds no sample, before the shift is looked at.
// Nothing is written, not past the ends either, and nothing allocated.
TEST(DataShift, Statuses)
{
    struct Case {
        bool data;
        int pointNum, shiftNum, status;
    };
    // A null array with count 0 must give 1, not 2. A count of 0 with shift 0 must give 2,
    // although a zero shift of a valid array succeeds without doing anything.
    std::vector<Case> cases = {{false, 3, 1, 1}, {false, 0, 0, 1}, {true, 0, 0, 2},
                               {true, 0, 1, 2},  {true, -3, 1, 2}, {true, INT_MIN, INT_MIN, 2}};
    for (int n : {5, 0, -1, INT_MIN, INT_MAX}) {
        cases.push_back({false, n, 2, 1});
    }
    for (int n : krevtest::kNonPositiveCounts) {
        for (int s : {0, 2, INT_MIN}) {
            cases.push_back({true, n, s, 2});
        }
    }
    // One scope spans the whole table, so the single check after the loop covers every refusal in
    // it.
    krevtest::AllocScope scope;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "data " << c.data << ", pointNum " << c.pointNum
                                        << ", shiftNum " << c.shiftNum);
        Guarded<double> d(5, 1.0);
        const auto before = d.snapshot();
        EXPECT_EQ(DSP_data_shift(c.data ? d.data() : nullptr, c.pointNum, c.shiftNum), c.status);
        EXPECT_TRUE(d.unchanged_since(before));
    }
    EXPECT_EQ(krevtest::alloc_calls(), 0);
}

// The callback runs once with k = 0, where no allocation fails, and once for the failing
// allocation. A status of 3 with the data unchanged means the work array has to be obtained before
// any sample is moved or cleared.
TEST(DataShift, AllocationFailureLeavesDataAndLeaksNothing)
{
    for (int s : {2, -2, 5, INT_MIN}) {
        const std::vector<double> data = {1, 2, 3, 4, 5};
        const long n = krevtest::for_each_alloc_failure([&](long k) {
            // Each run needs its own copy, because the successful one changes the samples.
            std::vector<double> d = data;
            const int status = DSP_data_shift(d.data(), 5, s);
            if (k == 0) {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(d, shifted(data, s));
            } else {
                EXPECT_EQ(status, 3) << "shift " << s << ", failing calloc " << k;
                EXPECT_EQ(d, data) << "shift " << s;
            }
            EXPECT_EQ(krevtest::alloc_live(), 0);
        });
        // One allocation to fail, in line with the single work array counted in
        // BothWaysByEveryAmount. A second allocation in the shift would break this count.
        EXPECT_EQ(n, 1) << "shift " << s;
    }
}

} // namespace
