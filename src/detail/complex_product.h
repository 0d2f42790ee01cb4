// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/complex_product.h - the product of two complex doubles written out,
 * (a + jb)(c + jd) = (ac - bd) + j(ad + bc): four IEEE products and two IEEE
 * sums, nothing else.
 *
 * std::complex's operator* leaves the form to the compiler: GCC and Clang
 * emit these six operations and call the run-time routine __muldc3 when both
 * parts come out NaN (to recover infinities as C's Annex G asks), and a
 * compiler allowed to contract fuses a product into a sum. Written out, the
 * bits are those of the six operations on every compiler (the library is
 * built with -ffp-contract=off). For finite operands the two agree bit for
 * bit: both parts NaN would need ac and bd infinite of one sign and ad and bc
 * infinite of opposite signs, which the signs of a, b, c, d cannot give.
 *
 * Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_COMPLEX_PRODUCT_H
#define KREVLIN_DETAIL_COMPLEX_PRODUCT_H

#include <complex>

namespace krevlin {
namespace detail {

inline std::complex<double> complex_product(std::complex<double> x,
                                            std::complex<double> y) noexcept
{
    const double a = x.real();
    const double b = x.imag();
    const double c = y.real();
    const double d = y.imag();
    return std::complex<double>(a * c - b * d, a * d + b * c);
}

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_COMPLEX_PRODUCT_H */
