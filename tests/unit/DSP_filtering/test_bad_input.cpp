// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the FIR filters and the data shift (DSP_*): null pointers in
 * each position, counts 0, -1, INT_MIN, INT_MAX, more taps than samples,
 * shifts of every magnitude up to INT_MIN, and non-finite samples and taps.
 */
#include "DSP_filtering.h"

#include "alloc_fail.h"
#include "bad_input.h"
#include "test_util.h"

#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kGuard;
using krevtest::kInf;
using krevtest::kNaN;

using Filter = int (*)(const double *, const double *, double *, int, int);
const struct {
    const char *name;
    Filter filter;
} kFilters[] = {{"forward", DSP_FIR_filter}, {"inverse time", DSP_FIR_filter_time_inverse}};

// The refusals of the filters are one table with their statuses, in
// test_filtering.cpp (FirFilter.StatusesInTestOrderAndNothingWritten).

TEST(BadInputFiltering, NonFiniteSamplesAndTapsStayInTheWrittenRange)
{
    // A non-finite sample or tap spreads over the outputs whose window holds
    // it, as the sums of products give; the untouched ends and the guards stay.
    for (const auto &f : kFilters) {
        for (double v : krevtest::kNonFinite) {
            for (int where = 0; where < 2; ++where) {
                SCOPED_TRACE(testing::Message() << f.name << ", " << v
                                                << (where == 0 ? " in a sample" : " in a tap"));
                std::vector<double> raw = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
                std::vector<double> coef = {0.25, 0.5, 0.25};
                (where == 0 ? raw[4] : coef[1]) = v;
                Guarded<double> out(10);
                ASSERT_EQ(f.filter(raw.data(), coef.data(), out.data(), 10, 3), 0);
                EXPECT_TRUE(out.guards_intact());
                EXPECT_EQ(out[0], kGuard) << "the first element is not written";
                EXPECT_EQ(out[9], kGuard) << "the last element is not written";
                for (std::size_t n = 1; n <= 8; ++n) {
                    // Output n sums the taps over samples n-1 .. n+1 (both directions
                    // agree on which samples; only the order of the sum differs).
                    double expect = 0.0;
                    for (std::size_t j = 0; j < 3; ++j) {
                        expect += coef[j] * raw[n - 1 + j];
                    }
                    EXPECT_EQ(std::isnan(out[n]), std::isnan(expect)) << "output " << n;
                    if (!std::isnan(expect)) {
                        EXPECT_EQ(out[n], expect) << "output " << n;
                    }
                }
            }
        }
    }
}

// The refusals of the shift are one table with their statuses, in
// test_filtering.cpp (DataShift.Statuses).
TEST(BadInputFiltering, ShiftsOfEveryMagnitudeUpToIntMin)
{
    krevtest::AllocScope scope;
    // Shifts of pointNum places or more, either way, up to INT_MIN whose
    // magnitude no int holds: all zeros, status 0, no sample wraps.
    for (int s : {5, -5, 6, -6, INT_MAX, -INT_MAX, INT_MIN}) {
        Guarded<double> d(5, 0.0);
        for (std::size_t i = 0; i < 5; ++i) {
            d[i] = 1.0 + static_cast<double>(i);
        }
        EXPECT_EQ(DSP_data_shift(d.data(), 5, s), 0) << s;
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_SAME_BITS(d[i], 0.0) << s;
        }
        EXPECT_TRUE(d.guards_intact());
        EXPECT_EQ(krevtest::alloc_live(), 0);
    }
    // One short of the length, both ways: one sample remains.
    for (int s : {4, -4}) {
        Guarded<double> d(5, 0.0);
        for (std::size_t i = 0; i < 5; ++i) {
            d[i] = 1.0 + static_cast<double>(i);
        }
        EXPECT_EQ(DSP_data_shift(d.data(), 5, s), 0);
        EXPECT_EQ(d[s > 0 ? 4 : 0], s > 0 ? 1.0 : 5.0) << s;
        EXPECT_EQ(d[s > 0 ? 0 : 4], 0.0) << s;
        EXPECT_TRUE(d.guards_intact());
    }
}

} // namespace
