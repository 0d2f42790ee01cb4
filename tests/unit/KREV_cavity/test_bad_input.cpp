// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the cavity diagnostics (KREV_cavity_decay_fit,
 * KREV_cavity_detuning, KREV_cavity_lfd_fit, KREV_cavity_calib_fwd_refl):
 * counts of every non-positive value, windows at the edges of int, and
 * settings that are not finite, each refused with guarded outputs untouched.
 * The refusals for ordinary data are in test_cavity.cpp beside the
 * simulator.
 */
#include "KREV_cavity.h"

#include "bad_input.h"
#include "test_util.h"

#include <climits>
#include <vector>

namespace {

using krevtest::Guarded;
using krevtest::kNonFinite;
using krevtest::kNonPositiveCounts;

// Length of each input column and of the per-sample outputs. It bounds the accepted windows below:
// 15 is the longest odd window that fits in 16 samples.
constexpr int kN = 16;

// Six input columns, each a ramp plus a ripple of period 3 that grows with the column index, so
// a[2][4] = 3 * 0.1 * 4 + 1 * 0.01 * 2 = 1.22. The ripple keeps columns 4 and 5, read as one
// complex wave, from being a complex multiple of columns 2 and 3; the calibration would refuse
// collinear waves with 3, and the accepted call below expects 0.
struct Inputs {
    std::vector<double> a[6];
    Inputs()
    {
        for (int i = 0; i < 6; ++i) {
            for (int k = 0; k < kN; ++k) {
                a[i].push_back((i + 1) * 0.1 * k + (k % 3) * 0.01 * i);
            }
        }
    }
    // The columns are not resized after construction, so these pointers hold for the life of the
    // object.
    const double *p(int i) const { return a[i].data(); }
};

TEST(BadInputCavity, CountsThatAreNotASize)
{
    const Inputs in;
    for (int n : kNonPositiveCounts) {
        SCOPED_TRACE(n);
        // Slots 0 to 5 serve the decay fit, 6 and 7 the Lorentz-force fit, and the calibration is
        // given all eight. Sharing works because each call must refuse without writing.
        Guarded<double> out(8);
        EXPECT_EQ(KREV_cavity_decay_fit(in.p(0), in.p(1), n, 1e-6, &out[0], &out[1], &out[2],
                                        &out[3], &out[4], &out[5]),
                  2);
        Guarded<double> fh(kN), df(kN);
        EXPECT_EQ(KREV_cavity_detuning(in.p(0), in.p(1), in.p(2), in.p(3), n, 1e-6, 3, 0.0,
                                       fh.data(), df.data()),
                  2);
        EXPECT_EQ(KREV_cavity_lfd_fit(in.p(0), in.p(1), n, &out[6], &out[7]), 2);
        EXPECT_EQ(KREV_cavity_calib_fwd_refl(in.p(0), in.p(1), in.p(2), in.p(3), in.p(4), in.p(5),
                                             n, 1e-6, 3, 100.0, 0.0, out.data()),
                  2);
        EXPECT_TRUE(out.untouched());
        EXPECT_TRUE(fh.untouched());
        EXPECT_TRUE(df.untouched());
    }
}

TEST(BadInputCavity, WindowsAtTheEdgesOfInt)
{
    const Inputs in;
    // Each value breaks a window rule: negative, below 3, even, or longer than the record. INT_MAX
    // is odd, so only its length rules it out, and a length check that computed W + 2 in int would
    // overflow.
    for (int W : {INT_MIN, INT_MIN + 1, -1, 0, 1, 2, INT_MAX - 1, INT_MAX}) {
        SCOPED_TRACE(W);
        Guarded<double> fh(kN), df(kN), abcd(8);
        EXPECT_EQ(KREV_cavity_detuning(in.p(0), in.p(1), in.p(2), in.p(3), kN, 1e-6, W, 0.0,
                                       fh.data(), df.data()),
                  2);
        EXPECT_EQ(KREV_cavity_calib_fwd_refl(in.p(0), in.p(1), in.p(2), in.p(3), in.p(4), in.p(5),
                                             kN, 1e-6, W, 100.0, 0.0, abcd.data()),
                  2);
        EXPECT_TRUE(fh.untouched() && df.untouched() && abcd.untouched());
    }
    // The longest windows each function takes.
    Guarded<double> df(kN), abcd(8);
    // With 15 samples and a window of 15, only sample 7 has a full window.
    EXPECT_EQ(KREV_cavity_detuning(in.p(0), in.p(1), in.p(2), in.p(3), kN - 1, 1e-6, kN - 1, 10.0,
                                   nullptr, df.data()),
              0);
    EXPECT_TRUE(df.guards_intact());
    // Slot 15 lies inside the buffer but past the count of 15, so it must keep its guard value.
    EXPECT_EQ(df[kN - 1], krevtest::kGuard);
    // The calibration needs window + 2 samples: 13 + 2 = 15 fits in 16, while the next odd window,
    // 15, would need 17.
    EXPECT_EQ(KREV_cavity_calib_fwd_refl(in.p(0), in.p(1), in.p(2), in.p(3), in.p(4), in.p(5), kN,
                                         1e-6, kN - 3, 100.0, 0.0, abcd.data()),
              0);
    EXPECT_TRUE(abcd.guards_intact());
}

TEST(BadInputCavity, SettingsThatAreNotFinite)
{
    const Inputs in;
    for (double x : kNonFinite) {
        SCOPED_TRACE(x);
        Guarded<double> out(6), df(kN), abcd(8);
        EXPECT_EQ(KREV_cavity_decay_fit(in.p(0), in.p(1), kN, x, &out[0], &out[1], &out[2],
                                        &out[3], nullptr, nullptr),
                  2);
        EXPECT_EQ(KREV_cavity_detuning(in.p(0), in.p(1), in.p(2), in.p(3), kN, x, 3, 0.0, nullptr,
                                       df.data()),
                  2);
        EXPECT_EQ(KREV_cavity_detuning(in.p(0), in.p(1), in.p(2), in.p(3), kN, 1e-6, 3, x, nullptr,
                                       df.data()),
                  2);
        // One setting at a time takes the bad value and the other two stay valid, so a refusal can
        // only come from that one.
        for (int which = 0; which < 3; ++which) {
            const double dt = which == 0 ? x : 1e-6;
            const double fh = which == 1 ? x : 100.0;
            const double det = which == 2 ? x : 0.0;
            EXPECT_EQ(KREV_cavity_calib_fwd_refl(in.p(0), in.p(1), in.p(2), in.p(3), in.p(4),
                                                 in.p(5), kN, dt, 3, fh, det, abcd.data()),
                      2);
        }
        EXPECT_TRUE(out.untouched() && df.untouched() && abcd.untouched());
    }
}

} // namespace
