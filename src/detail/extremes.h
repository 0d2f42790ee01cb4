/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * detail/extremes.h - the largest or smallest element, or the largest
 * magnitude, of an array of doubles by the running rule of the statistics:
 * the result starts as element 0 (or its magnitude) and is replaced only by
 * a strictly greater (smaller) one, so a tie keeps the earlier element and a
 * NaN never replaces the result, nor is replaced once it is element 0.
 * Shared by MATH_statistic_max/min/max_abs and MATHLIB_max/min/max_abs_double.
 *
 * The rule's result is the first element whose value is the extreme of the
 * elements that are not NaN (element 0 if that is NaN). The extreme value is
 * found two lanes at a time (maxpd(v, best) is exactly "v if v > best, else
 * best", minpd likewise), in any order, since a maximum of values does not
 * depend on it; equal values other than zeros have the same bits, and for a
 * zero extreme the first zero of the array is returned, with its sign.
 * Internal: not installed.
 */
#ifndef KREVLIN_DETAIL_EXTREMES_H
#define KREVLIN_DETAIL_EXTREMES_H

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace krevlin {
namespace detail {

// The rule itself, one element after the other.
template <bool Greater, bool Magnitude>
inline double running_extreme_plain(const double *x, std::ptrdiff_t n) noexcept
{
    double best = Magnitude ? std::fabs(x[0]) : x[0];
    for (std::ptrdiff_t i = 1; i < n; ++i) {
        const double v = Magnitude ? std::fabs(x[i]) : x[i];
        if (Greater ? v > best : v < best) {
            best = v;
        }
    }
    return best;
}

// x holds at least one element (the rule reads element 0 whatever n is).
template <bool Greater, bool Magnitude>
inline double running_extreme(const double *x, std::ptrdiff_t n) noexcept
{
#if defined(__SSE2__)
    const double first = Magnitude ? std::fabs(x[0]) : x[0];
    if (n < 8 || first != first) {
        return running_extreme_plain<Greater, Magnitude>(x, n);
    }
    const __m128d sign = _mm_set1_pd(-0.0);
    const auto load = [sign](const double *p) {
        const __m128d v = _mm_loadu_pd(p);
        return Magnitude ? _mm_andnot_pd(sign, v) : v;
    };
    const auto pick = [](__m128d v, __m128d best) {
        return Greater ? _mm_max_pd(v, best) : _mm_min_pd(v, best);
    };
    __m128d b0 = _mm_set1_pd(first);
    __m128d b1 = b0;
    std::ptrdiff_t i = 0;
    for (; i + 4 <= n; i += 4) {
        b0 = pick(load(x + i), b0);
        b1 = pick(load(x + i + 2), b1);
    }
    double lanes[4];
    _mm_storeu_pd(lanes, b0);
    _mm_storeu_pd(lanes + 2, b1);
    double best = lanes[0];
    for (int k = 1; k < 4; ++k) {
        if (Greater ? lanes[k] > best : lanes[k] < best) {
            best = lanes[k];
        }
    }
    for (; i < n; ++i) {
        const double v = Magnitude ? std::fabs(x[i]) : x[i];
        if (Greater ? v > best : v < best) {
            best = v;
        }
    }
    if (!Magnitude && best == 0.0) {
        // +0 and -0 compare equal: the first zero is the rule's result.
        for (std::ptrdiff_t j = 0;; ++j) {
            if (x[j] == 0.0) {
                return x[j];
            }
        }
    }
    return best;
#else
    return running_extreme_plain<Greater, Magnitude>(x, n);
#endif
}

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_EXTREMES_H */
