// SPDX-License-Identifier: BSD-3-Clause
// Regenerates tests/data/crmath/explog_hard.txt: among many deterministic
// random arguments of exp, log and log10, those whose value lies closest to a
// midpoint between two doubles (MPFR at 320 bits), for the hard-case test of
// test_cr_explog.cpp. Not a test; run by hand:
//   gen_explog_hard > tests/data/crmath/explog_hard.txt
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mpfr_oracle.h"
#include "splitmix_rng.h"

namespace {

// Builds lists of random arguments for exp, log and log10 and prints, for each list, the arguments
// whose results are hardest to round. main fills one vector at a time from a single seeded
// generator and hands it to emit, which removes duplicates, lets the MPFR oracle rank the rest and
// prints the closest ones as hexadecimal doubles. Since the lists share the generator, a changed
// count or an added draw alters each later list.
double from_bits(std::uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// Two draws of 32 bits, because one double holds at most 53 significant bits and could not fill
// all 64.
std::uint64_t draw64(krevlin_common::SplitMixRng &rng)
{
    const auto hi = static_cast<std::uint64_t>(rng.uniform() * 4294967296.0);
    const auto lo = static_cast<std::uint64_t>(rng.uniform() * 4294967296.0);
    return (hi << 32) | lo;
}

void emit(krevtest::Fn f, const char *what, std::vector<double> candidates, std::size_t keep)
{
    std::sort(candidates.begin(), candidates.end());
    // Duplicates would each take one of the keep places; unique needs the sorted order.
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::printf("# %s: the %zu of %zu distinct %s\n", krevtest::fn_name(f), keep, candidates.size(), what);
    for (double x : krevtest::hardest_to_round(f, candidates, keep)) {
        std::printf("%s %a %.3g\n", krevtest::fn_name(f), x, krevtest::midpoint_distance(f, x));
    }
}

} // namespace

int main()
{
    constexpr std::size_t kCandidates = 4000000;
    std::printf("# function, argument, distance of the value to the nearest midpoint in ulps\n");
    krevlin_common::SplitMixRng rng(2027);
    std::vector<double> xs;
    // exp over its normal results.
    for (std::size_t i = 0; i < kCandidates; ++i) {
        xs.push_back(-708.39 + 1418.17 * rng.uniform());
    }
    emit(krevtest::Fn::Exp, "uniform arguments in [-708.39, 709.78]", xs, 60);
    xs.clear();
    for (std::size_t i = 0; i < kCandidates; ++i) {
        // The cast truncates toward zero: a draw of 0.25 for the exponent gives -53 + 14 = -39, so
        // m lies in [2^-39, 2^-38).
        const double m = std::ldexp(1.0 + rng.uniform(), static_cast<int>(-53 + 56 * rng.uniform()));
        xs.push_back(rng.uniform() < 0.5 ? -m : m);
    }
    emit(krevtest::Fn::Exp, "arguments log-uniform in magnitude, 2^-53 to 8", xs, 40);
    for (krevtest::Fn f : {krevtest::Fn::Log, krevtest::Fn::Log10}) {
        xs.clear();
        while (xs.size() < kCandidates) {
            // The mask clears the sign bit; the test below rejects zero, infinity and NaN, and
            // looping on the size makes up for them.
            const double x = from_bits(draw64(rng) & 0x7fffffffffffffffULL);
            if (x > 0.0 && x < HUGE_VAL) {
                xs.push_back(x);
            }
        }
        emit(f, "positive doubles of uniform bits (subnormals included)", xs, 60);
        xs.clear();
        for (std::size_t i = 0; i < kCandidates / 4; ++i) {
            const double x = std::ldexp(1.0 + rng.uniform(), static_cast<int>(-30 + 60 * rng.uniform()));
            xs.push_back(x);
        }
        emit(f, "arguments from 2^-30 to 2^30", xs, 30);
        xs.clear();
        for (std::size_t i = 0; i < kCandidates / 4; ++i) {
            const double d = std::ldexp(rng.uniform(), -static_cast<int>(1 + 40 * rng.uniform()));
            xs.push_back(rng.uniform() < 0.5 ? 1.0 - d : 1.0 + d);
        }
        emit(f, "arguments within 2^-1 to 2^-41 of 1", xs, 30);
    }
    return 0;
}
