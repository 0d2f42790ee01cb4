// SPDX-License-Identifier: BSD-3-Clause
/*
 * The cavity's complex product written out (detail/complex_product.h) gives
 * the bits std::complex<double>'s operator* gave before it: for finite
 * operands across every binade (products that overflow or underflow
 * included), and for the products the cavity forms on the records of its
 * tests (V_{k+1} conj(V_k), conj(z_k) V_k, F conj(V), the calibration's
 * decay times V).
 */
#include "detail/complex_product.h"

#include "cavity_sim.h"
#include "splitmix_rng.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using cavsim::cplx;
using krevlin::detail::complex_product;

// splitmix64's raw 64-bit outputs, for bit patterns.
struct Bits {
    std::uint64_t state;
    std::uint64_t next()
    {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// Any finite double: sign, exponent field 0 .. 2046 (subnormals and zeros
// included) and mantissa drawn uniformly.
double any_finite(Bits &rng)
{
    for (;;) {
        const std::uint64_t bits = rng.next();
        if (((bits >> 52) & 0x7ff) != 0x7ff) {
            double x;
            std::memcpy(&x, &bits, sizeof x);
            return x;
        }
    }
}

// Bits of both parts; a NaN part (inf - inf of a product that overflows) is
// formed by the same operation in both and compared as NaN.
::testing::AssertionResult same_product(cplx x, cplx y)
{
    const cplx mine = complex_product(x, y);
    const cplx theirs = x * y;
    const auto same = [](double a, double b) {
        return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
    };
    if (same(mine.real(), theirs.real()) && same(mine.imag(), theirs.imag())) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << std::hexfloat << "(" << x.real() << ", " << x.imag() << ") * (" << y.real() << ", "
           << y.imag() << "): (" << mine.real() << ", " << mine.imag() << ") written out, ("
           << theirs.real() << ", " << theirs.imag() << ") by operator*";
}

TEST(CavityComplexProduct, SameBitsAsStdComplexForFiniteOperands)
{
    Bits rng{20261225};
    krevlin_common::SplitMixRng gauss(7);
    int failures = 0;
    for (int i = 0; i < 200000 && failures < 5; ++i) {
        const cplx x(any_finite(rng), any_finite(rng));
        const cplx y(any_finite(rng), any_finite(rng));
        const ::testing::AssertionResult r = same_product(x, y);
        EXPECT_TRUE(r);
        failures += r ? 0 : 1;
    }
    // Operands of one scale, so that the four products neither all overflow
    // nor all underflow (the random draw rarely gives cancellation).
    for (int i = 0; i < 200000 && failures < 5; ++i) {
        const double s = std::ldexp(1.0, static_cast<int>(rng.next() % 2098) - 1074);
        const cplx x(s * gauss.gauss(), s * gauss.gauss());
        const cplx y(gauss.gauss() / s, gauss.gauss());
        const ::testing::AssertionResult r = same_product(x, y);
        EXPECT_TRUE(r);
        failures += r ? 0 : 1;
    }
    const double big = 1.7976931348623157e308;
    const double tiny = 4.9406564584124654e-324;
    const double edge[] = {0.0, -0.0, 1.0, -1.0, big, -big, tiny, -tiny, 1e154, -1e-160};
    for (double a : edge) {
        for (double b : edge) {
            for (double c : edge) {
                for (double d : edge) {
                    EXPECT_TRUE(same_product(cplx(a, b), cplx(c, d)));
                }
            }
        }
    }
}

TEST(CavityComplexProduct, SameBitsOnTheCavityRecords)
{
    constexpr double kPi = 3.141592653589793;
    // The decays, the fill and the Lorentz-force pulse of the cavity's tests.
    struct Decay {
        int n;
        double dt, fHalf, detuning, A0, phi0_deg;
    };
    const Decay decays[] = {
        {1000, 1e-6, 200.0, 0.0, 1.0, 0.0},     {1000, 1e-6, 200.0, 1000.0, 2.5, 120.0},
        {4000, 2e-6, 100.0, -37.0, 0.3, -170.0}, {1000, 1e-6, 48.0, 20.0, 12.0, 45.0},
        {4, 1e-7, 2.0e4, 5.0e3, 1e3, 179.0},     {64, 1e-5, 300.0, -600.0, 1e-3, 179.999},
        {4000, 1e-6, 150.0, 300.0, 1.0, 30.0},
    };
    std::vector<std::vector<cplx>> records;
    for (const Decay &c : decays) {
        records.push_back(cavsim::exact(std::vector<cplx>(c.n, cplx(0.0, 0.0)), c.dt, c.fHalf,
                                        c.detuning, std::polar(c.A0, c.phi0_deg * kPi / 180.0)));
    }
    const std::vector<cplx> drive(3000, std::polar(1.0, 0.4));
    records.push_back(drive);
    records.push_back(cavsim::exact(drive, 1e-6, 130.0, 250.0));
    std::vector<cplx> lfdDrive(2200, cplx(0.0, 0.0));
    for (int k = 0; k < 800; ++k) {
        lfdDrive[k] = cplx(12.0, 0.0);
    }
    for (int k = 800; k < 1500; ++k) {
        lfdDrive[k] = cplx(8.0, 1.0);
    }
    records.push_back(cavsim::lorentz(lfdDrive, 1e-6, 130.0, 50.0, 1.0, 0.0).V);

    const cplx decay(2.0 * kPi * 130.0, -2.0 * kPi * 250.0);
    const std::vector<cplx> &fill = records[records.size() - 2];
    long compared = 0;
    for (const std::vector<cplx> &V : records) {
        for (std::size_t k = 0; k < V.size(); ++k) {
            const cplx next = V[k + 1 < V.size() ? k + 1 : k];
            const cplx other = fill[k % fill.size()];
            ASSERT_TRUE(same_product(next, std::conj(V[k]))) << k;
            ASSERT_TRUE(same_product(std::conj(other), V[k])) << k;
            ASSERT_TRUE(same_product(drive[k % drive.size()], std::conj(V[k]))) << k;
            ASSERT_TRUE(same_product(decay, V[k])) << k;
            compared += 4;
        }
    }
    EXPECT_EQ(compared, 4 * 19268) << "every sample of the 10 records";
}

} // namespace
