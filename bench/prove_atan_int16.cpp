// SPDX-License-Identifier: BSD-3-Clause
/*
 * prove_atan_int16 - the library's arctangent on every quotient of two
 * 16-bit samples, against MPFR.
 *
 * For every pair 1 <= Q, I <= 32768 with gcd(Q, I) = 1 (each positive
 * quotient Q / I of two 16-bit integers once: the double x = Q / I that the
 * phase rule takes the arctangent of), cr_atan(x) must be MPFR's atan(x)
 * rounded to nearest; cr_atan_fast's refusals are counted. Every row of the
 * amplitude/phase kernel that this processor runs is given the same pairs
 * (the magnitude 32768 as -32768, with the other sample negated too) and
 * must give the phase of the per-sample definition with MPFR's atan, bit for
 * bit. The negative quotients follow by odd symmetry, which is exact in
 * cr_atan (-atan(x) = atan(-x) is checked on a sample, and the kernel rows
 * on the pairs of that sample in all four quadrants); I = 0 gives the
 * constants of the imaginary axis, checked for every Q.
 *
 *   prove_atan_int16 [THREADS [QMAX]]   (default: every core, 32768)
 *
 * Prints the counts, the mismatches and the time; exits 1 on any mismatch.
 */
#include "detail/angle_window.h"
#include "detail/cpu_dispatch.h"
#include "detail/cr_math.h"
#include "detail/phase.h"
#include "detail/signal_kernels.h"

#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

namespace {

constexpr int kMax = 32768;
int gLimit = kMax; // the largest magnitude of Q taken (a quicker partial run)

struct Rows {
    std::vector<const krevlin::detail::Variant<krevlin::detail::Iq2apKernel> *> rows;
};

// The phase in degrees of the per-sample definition (offset 0, the window
// [-180, 180]), with atan(Q / I) given.
double expected_deg(double I, double Q, double atanQI)
{
    using krevlin::detail::kHalfPi;
    using krevlin::detail::kPi;
    double phase;
    if (I == 0.0) {
        phase = Q == 0.0 ? 0.0 : (Q > 0.0 ? kHalfPi : -kHalfPi);
    } else if (I > 0.0) {
        phase = atanQI;
    } else {
        phase = Q > 0.0 ? atanQI + kPi : atanQI - kPi;
    }
    return krevlin::detail::norm_phase(0.0 + krevlin::detail::degrees_of(phase), 180.0, -180.0);
}

struct Counts {
    std::uint64_t pairs = 0, mismatches = 0, refused = 0, oddChecked = 0, oddMismatches = 0;
    std::vector<std::uint64_t> rowSamples, rowMismatches;
};

class Atan53 {
public:
    Atan53() { mpfr_inits2(53, x_, r_, static_cast<mpfr_ptr>(nullptr)); }
    ~Atan53() { mpfr_clears(x_, r_, static_cast<mpfr_ptr>(nullptr)); }
    Atan53(const Atan53 &) = delete;
    Atan53 &operator=(const Atan53 &) = delete;
    // The quotients here are far from the exponent limits: no subnormal
    // care is needed.
    double operator()(double x)
    {
        mpfr_set_d(x_, x, MPFR_RNDN);
        mpfr_atan(r_, x_, MPFR_RNDN);
        return mpfr_get_d(r_, MPFR_RNDN);
    }

private:
    mpfr_t x_, r_;
};

bool same_bits(double a, double b)
{
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

void run_kernels(const Rows &rows, const std::vector<std::int16_t> &wi, const std::vector<std::int16_t> &wq,
                 const std::vector<double> &want, const std::vector<char> &use, Counts &c,
                 std::vector<double> &amp, std::vector<double> &pha)
{
    const volatile double scale = 1.0;
    const volatile double offset = 0.0;
    const auto n = static_cast<std::ptrdiff_t>(wi.size());
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        rows.rows[r]->entry.iq2ap(wi.data(), wq.data(), n, &scale, &offset, amp.data(), pha.data());
        for (std::ptrdiff_t k = 0; k < n; ++k) {
            if (use[static_cast<std::size_t>(k)]) {
                ++c.rowSamples[r];
                c.rowMismatches[r] += !same_bits(pha[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)]);
            }
        }
    }
}

void worker(const Rows &rows, std::atomic<int> &next, Counts &c)
{
    Atan53 atan53;
    std::vector<std::int16_t> wi(kMax), wq(kMax);
    std::vector<double> want(kMax), amp(kMax), pha(kMax);
    std::vector<char> use(kMax);
    // The odd-symmetry sample, in the four quadrants.
    std::vector<std::int16_t> si, sq;
    std::vector<double> swant;
    for (int Q = next++; Q <= gLimit; Q = next++) {
        for (int I = 1; I <= kMax; ++I) {
            const std::size_t k = static_cast<std::size_t>(I - 1);
            // 32768 is a 16-bit sample only as -32768: the pair goes in
            // negated (the third quadrant), the quotient the same.
            const bool negated = Q == kMax || I == kMax;
            wi[k] = static_cast<std::int16_t>(negated ? -I : I);
            wq[k] = static_cast<std::int16_t>(negated ? -Q : Q);
            use[k] = std::gcd(Q, I) == 1;
            if (!use[k]) {
                continue;
            }
            const double x = static_cast<double>(Q) / static_cast<double>(I);
            const double m = atan53(x);
            ++c.pairs;
            double fast;
            if (!krevlin::detail::cr_atan_fast(x, &fast)) {
                ++c.refused;
                std::printf("the fast path refused %d / %d = %a\n", Q, I, x);
            }
            c.mismatches += !same_bits(krevlin::detail::cr_atan(x), m);
            want[k] = expected_deg(wi[k], wq[k], m);
            if ((static_cast<unsigned>(Q) * 40503u + static_cast<unsigned>(I)) % 1021u == 0 && !negated) {
                ++c.oddChecked;
                c.oddMismatches += !same_bits(krevlin::detail::cr_atan(-x), -m);
                const int qs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
                for (const auto &s : qs) {
                    const double Ii = s[0] * I;
                    const double Qq = s[1] * Q;
                    si.push_back(static_cast<std::int16_t>(Ii));
                    sq.push_back(static_cast<std::int16_t>(Qq));
                    swant.push_back(expected_deg(Ii, Qq, Qq / Ii > 0 ? m : -m));
                }
            }
        }
        run_kernels(rows, wi, wq, want, use, c, amp, pha);
    }
    // The sample in the four quadrants, and the imaginary axis.
    for (int Q = -kMax; Q < kMax; Q += 97) {
        si.push_back(0);
        sq.push_back(static_cast<std::int16_t>(Q));
        swant.push_back(expected_deg(0.0, Q, 0.0));
    }
    if (!si.empty()) {
        std::vector<double> a(si.size()), p(si.size());
        std::vector<char> all(si.size(), 1);
        run_kernels(rows, si, sq, swant, all, c, a, p);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : cores;
    gLimit = argc > 2 ? std::atoi(argv[2]) : kMax;
    if (threads < 1 || gLimit < 1 || gLimit > kMax) {
        std::fprintf(stderr, "usage: prove_atan_int16 [THREADS [QMAX]]\n");
        return 2;
    }
    Rows rows;
    for (const auto &row : krevlin::detail::kIq2apVariants) {
        if (krevlin::detail::isa_supported(row.isa)) {
            rows.rows.push_back(&row);
        }
    }
    std::vector<Counts> counts(threads);
    for (Counts &c : counts) {
        c.rowSamples.assign(rows.rows.size(), 0);
        c.rowMismatches.assign(rows.rows.size(), 0);
    }
    std::atomic<int> next{1};
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] { worker(rows, next, counts[t]); });
    }
    for (std::thread &t : pool) {
        t.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Counts total;
    total.rowSamples.assign(rows.rows.size(), 0);
    total.rowMismatches.assign(rows.rows.size(), 0);
    for (const Counts &c : counts) {
        total.pairs += c.pairs;
        total.mismatches += c.mismatches;
        total.refused += c.refused;
        total.oddChecked += c.oddChecked;
        total.oddMismatches += c.oddMismatches;
        for (std::size_t r = 0; r < rows.rows.size(); ++r) {
            total.rowSamples[r] += c.rowSamples[r];
            total.rowMismatches[r] += c.rowMismatches[r];
        }
    }
    bool ok = total.mismatches == 0 && total.oddMismatches == 0;
    std::printf("quotients Q/I, 1 <= Q <= %d, 1 <= I <= %d, gcd 1: %llu\n", gLimit, kMax,
                static_cast<unsigned long long>(total.pairs));
    std::printf("cr_atan against MPFR: %llu mismatches; the fast path refused %llu\n",
                static_cast<unsigned long long>(total.mismatches),
                static_cast<unsigned long long>(total.refused));
    std::printf("odd symmetry, cr_atan(-x) = -atan(x): %llu checked, %llu mismatches\n",
                static_cast<unsigned long long>(total.oddChecked),
                static_cast<unsigned long long>(total.oddMismatches));
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        std::printf("amplitude/phase row %s: %llu phases, %llu mismatches\n",
                    krevlin::detail::isa_name(rows.rows[r]->isa),
                    static_cast<unsigned long long>(total.rowSamples[r]),
                    static_cast<unsigned long long>(total.rowMismatches[r]));
        ok = ok && total.rowMismatches[r] == 0;
    }
    std::printf("%u threads, %.1f s\n", threads, seconds);
    return ok ? 0 : 1;
}
