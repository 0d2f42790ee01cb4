// SPDX-License-Identifier: BSD-3-Clause
/*
 * complex_fixtures.h - what the tests of the complex vectors share: a vector
 * over guarded arrays, the record comparison, the point-wise error bound.
 */
#ifndef KREVLIN_TESTS_COMPLEX_FIXTURES_H
#define KREVLIN_TESTS_COMPLEX_FIXTURES_H

#include "MATH_complex_computation.h"
#include "detail/cr_math.h"

#include "test_util.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace complex_fixtures {

using krevtest::kGuard;
using cd = std::complex<double>;

constexpr double kHalfPiConst = 1.570796326794897;
constexpr double kPiConst = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEps = DBL_EPSILON;

// A complex vector over two arrays with a guard element before and after
// the points, so that a write outside [0, n) is seen.
class Vec {
public:
    Vec(const std::vector<double> &re, const std::vector<double> &im, MATH_ENUM_COMPLEX_MODE mode)
        : n_(re.size()), re_(n_ + 2, kGuard), im_(n_ + 2, kGuard)
    {
        for (std::size_t i = 0; i < n_; ++i) {
            re_[i + 1] = re[i];
            im_[i + 1] = im[i];
        }
        rec.pointNum = static_cast<int32_t>(n_);
        rec.mode = mode;
        rec.real_amp = re_.data() + 1;
        rec.imag_pha = im_.data() + 1;
    }
    // n points, every value kGuard (an output), with a header that no
    // operation would write.
    explicit Vec(std::size_t n) : Vec(std::vector<double>(n, kGuard), std::vector<double>(n, kGuard), MODE_AP)
    {
        rec.pointNum = 999;
    }
    Vec(const Vec &) = delete;
    Vec &operator=(const Vec &) = delete;

    double re(std::size_t i) const { return re_[i + 1]; }
    double im(std::size_t i) const { return im_[i + 1]; }
    cd at(std::size_t i) const { return {re(i), im(i)}; }
    std::size_t size() const { return n_; }

    ::testing::AssertionResult guards() const
    {
        if (re_.front() != kGuard || re_.back() != kGuard || im_.front() != kGuard ||
            im_.back() != kGuard) {
            return ::testing::AssertionFailure() << "a guard element was overwritten";
        }
        return ::testing::AssertionSuccess();
    }
    // All values bit-for-bit as given.
    ::testing::AssertionResult holds(const std::vector<double> &re, const std::vector<double> &im) const
    {
        for (std::size_t i = 0; i < n_; ++i) {
            if (std::memcmp(&re_[i + 1], &re[i], sizeof(double)) != 0 ||
                std::memcmp(&im_[i + 1], &im[i], sizeof(double)) != 0) {
                return ::testing::AssertionFailure()
                       << "point " << i << " is (" << re_[i + 1] << ", " << im_[i + 1]
                       << "), expected (" << re[i] << ", " << im[i] << ")";
            }
        }
        return guards();
    }

    MATH_DATA_COMPLEX rec{};

private:
    std::size_t n_;
    std::vector<double> re_;
    std::vector<double> im_;
};

// The point (a cos p, a sin p) as the library forms it from an amplitude and
// a phase, with the library's own (correctly rounded) cosine and sine.
inline cd polar_point(double a, double p)
{
    double s = 0.0;
    double c = 0.0;
    krevlin::detail::cr_sincos(p, &s, &c);
    return {a * c, a * s};
}

inline bool same_record(const MATH_DATA_COMPLEX &a, const MATH_DATA_COMPLEX &b)
{
    return a.pointNum == b.pointNum && a.mode == b.mode && a.real_amp == b.real_amp &&
           a.imag_pha == b.imag_pha;
}

// |z - ref| <= k * eps * |ref| for the complex point as a whole: a component
// may be far smaller than the other after cancellation.
inline ::testing::AssertionResult near_point(cd z, cd ref, double k)
{
    const double err = std::abs(z - ref);
    if (err <= k * kEps * std::abs(ref)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::scientific << "got (" << z.real() << ", "
                                         << z.imag() << "), expected (" << ref.real() << ", "
                                         << ref.imag() << "), error " << err / std::abs(ref)
                                         << " relative";
}
// The real and the imaginary parts of points.
inline std::vector<double> reals(const std::vector<cd> &p)
{
    std::vector<double> v;
    for (const cd &z : p) {
        v.push_back(z.real());
    }
    return v;
}

inline std::vector<double> imags(const std::vector<cd> &p)
{
    std::vector<double> v;
    for (const cd &z : p) {
        v.push_back(z.imag());
    }
    return v;
}

} // namespace complex_fixtures

#endif /* KREVLIN_TESTS_COMPLEX_FIXTURES_H */
