// SPDX-License-Identifier: BSD-3-Clause
#include "test_util.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

namespace krevtest {

namespace {
// Supports the tests with floating-point comparisons that explain their failures, a stdout capture
// and seeded random data. ordered() maps a double's bits to an integer that rises with its value,
// both zeros giving 0; ulp_distance subtracts two such integers and near_ulp builds on that. The
// failure messages print values through show().
std::int64_t ordered(double x)
{
    std::int64_t i;
    std::memcpy(&i, &x, sizeof i);
    return i < 0 ? INT64_MIN - i : i;
}

std::string show(double x)
{
    std::ostringstream os;
    // 17 significant digits identify a double, so two values one ulp apart print differently.
    os.precision(17);
    os << x;
    return os.str();
}
} // namespace

std::uint64_t ulp_distance(double a, double b)
{
    const std::int64_t ia = ordered(a);
    const std::int64_t ib = ordered(b);
    // Subtracting as unsigned avoids signed overflow when a and b are large and of opposite sign.
    return ia > ib ? static_cast<std::uint64_t>(ia) - static_cast<std::uint64_t>(ib)
                   : static_cast<std::uint64_t>(ib) - static_cast<std::uint64_t>(ia);
}

::testing::AssertionResult near_rel(const char *ea, const char *eb, const char *er,
                                    double a, double b, double rel)
{
    // Equal values leave here, so two zeros never reach the division by scale below.
    if (a == b || (std::isnan(a) && std::isnan(b))) {
        return ::testing::AssertionSuccess();
    }
    const double scale = std::fmax(std::fabs(a), std::fabs(b));
    if (std::fabs(a - b) <= rel * scale) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << ea << " = " << show(a) << " and " << eb << " = " << show(b)
           << " differ by " << show(std::fabs(a - b) / scale) << " relative, more than "
           << er << " = " << show(rel);
}

::testing::AssertionResult near_ulp(const char *ea, const char *eb, const char *en,
                                    double a, double b, std::uint64_t n)
{
    if (a == b || (std::isnan(a) && std::isnan(b))) {
        return ::testing::AssertionSuccess();
    }
    const std::uint64_t d = ulp_distance(a, b);
    // The finite test matters: the largest double and infinity are neighbours in bit order, 1
    // apart.
    if (std::isfinite(a) && std::isfinite(b) && d <= n) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << ea << " = " << show(a) << " and " << eb << " = "
                                         << show(b) << " are " << d << " ulp apart, more than "
                                         << en << " = " << n;
}

::testing::AssertionResult same_bits(const char *ea, const char *eb, double a, double b)
{
    if (std::memcmp(&a, &b, sizeof a) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << ea << " = " << show(a) << " and " << eb << " = " << show(b) << " differ in bits";
}

std::string capture_stdout(const std::function<void()> &fn)
{
    // Text buffered before the call must go out first, or it would be captured as fn's.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// The engine's sequence is fixed by the C++ standard but the distribution's mapping is not, so
// values may differ between standard libraries.
std::vector<double> random_doubles(std::size_t n, double lo, double hi, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(lo, hi);
    std::vector<double> v(n);
    for (double &x : v) {
        x = dist(gen);
    }
    return v;
}

// lo and hi must fit in 16 bits, as the draw is made in int and then narrowed.
std::vector<std::int16_t> random_shorts(std::size_t n, int lo, int hi, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    std::vector<std::int16_t> v(n);
    for (std::int16_t &x : v) {
        x = static_cast<std::int16_t>(dist(gen));
    }
    return v;
}

} // namespace krevtest
