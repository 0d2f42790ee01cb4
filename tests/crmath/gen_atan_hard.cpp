// SPDX-License-Identifier: BSD-3-Clause
// Searches the arguments of atan and atan2 whose values lie closest to a
// midpoint between two doubles (MPFR at 320 bits, on every core) and writes
// the lists that tests/crmath/test_cr_atan.cpp checks:
//   build/default/tests/gen_atan_hard tests/data/crmath
// writes atan_hard.inc and atan2_hard.inc there. Not a test. The candidates:
// quotients of 16-bit samples (what the phase rule passes), doubles spread
// over the fast path's range and its edges, and pairs for atan2 with
// quotients of every size. Deterministic (splitmix64).
#include "mpfr_oracle.h"
#include "splitmix_rng.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

double log_uniform(krevlin_common::SplitMixRng &rng, double lo_exp, double hi_exp)
{
    return std::exp2(lo_exp + (hi_exp - lo_exp) * rng.uniform());
}

} // namespace

int main(int argc, char **argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    krevlin_common::SplitMixRng rng(20261225);
    std::vector<double> candidates;
    for (int k = 0; k < 1500000; ++k) {
        const double Q = std::floor(rng.uniform() * 32768.0) + 1.0;
        const double I = std::floor(rng.uniform() * 32768.0) + 1.0;
        candidates.push_back(Q / I);
    }
    for (int k = 0; k < 1500000; ++k) {
        candidates.push_back(log_uniform(rng, -27.0, 54.0));
    }
    const std::vector<double> hard = krevtest::hardest_to_round(krevtest::Fn::Atan, candidates, 160);
    FILE *f = std::fopen((dir + "/atan_hard.inc").c_str(), "w");
    if (f == nullptr) {
        std::perror("atan_hard.inc");
        return 1;
    }
    std::fprintf(f, "// SPDX-License-Identifier: BSD-3-Clause\n"
                    "// Arguments x whose atan(x) lies closest to a midpoint, and the distance\n"
                    "// in ulp; written by tests/crmath/gen_atan_hard.cpp.\n");
    for (double x : hard) {
        std::fprintf(f, "%a, // %.3e\n", x, krevtest::midpoint_distance(krevtest::Fn::Atan, x));
    }
    std::fclose(f);

    // atan2: pairs with quotients from 2^-60 to 2^60 in every quadrant.
    std::vector<std::pair<double, double>> pairs;
    for (int k = 0; k < 600000; ++k) {
        const double x = log_uniform(rng, -500.0, 500.0) * (rng.uniform() < 0.5 ? -1.0 : 1.0);
        const double y = x * log_uniform(rng, -60.0, 60.0) * (rng.uniform() < 0.5 ? -1.0 : 1.0);
        pairs.emplace_back(y, x);
    }
    std::vector<std::pair<double, std::size_t>> scored(pairs.size());
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) {
        pool.emplace_back([&, w] {
            for (std::size_t i = w; i < pairs.size(); i += workers) {
                scored[i] = {krevtest::midpoint_distance_atan2(pairs[i].first, pairs[i].second), i};
            }
        });
    }
    for (std::thread &t : pool) {
        t.join();
    }
    std::partial_sort(scored.begin(), scored.begin() + 96, scored.end());
    f = std::fopen((dir + "/atan2_hard.inc").c_str(), "w");
    if (f == nullptr) {
        std::perror("atan2_hard.inc");
        return 1;
    }
    std::fprintf(f, "// SPDX-License-Identifier: BSD-3-Clause\n"
                    "// Pairs {y, x} whose atan2(y, x) lies closest to a midpoint, and the\n"
                    "// distance in ulp; written by tests/crmath/gen_atan_hard.cpp.\n");
    for (int k = 0; k < 96; ++k) {
        const auto &p = pairs[scored[static_cast<std::size_t>(k)].second];
        std::fprintf(f, "{%a, %a}, // %.3e\n", p.first, p.second, scored[static_cast<std::size_t>(k)].first);
    }
    std::fclose(f);
    return 0;
}
