// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/lanes.h - the lane helpers of the vector kernels, once per
 * instruction set, and the brackets of a kernel's variant.
 *
 * For every instruction set of detail/cpu_dispatch.h this header defines, in
 * namespace krevlin::detail::lanes_<isa> and compiled for that set:
 * Lanes (KREVLIN_LANES_<isa> doubles, the GCC and Clang vector extension,
 * whose element-wise operations round each lane as the scalar operation
 * does), Ints and Shorts of as many lanes, kLanes, and load_lanes,
 * store_lanes, splat, load_samples (16-bit samples as doubles) and
 * square_root (correctly rounded, as std::sqrt). It defines them by
 * including itself once per instruction set with KREVLIN_LANES_ISA set.
 *
 * A kernel's .inc includes this header, then brackets its code with
 * KREVLIN_VARIANT_BEGIN(kernel) and KREVLIN_VARIANT_END; the file that
 * includes the .inc defines KREVLIN_ISA (baseline, avx2 or avx512) first.
 * Between the brackets every function is compiled for that instruction set,
 * lives in namespace kernel_<isa> (in the includer's anonymous namespace) and
 * sees the lane helpers of that set; KREVLIN_VARIANT_LANES is its lane count.
 *
 * Internal: not installed, not exported.
 */
#ifndef KREVLIN_LANES_ISA
#ifndef KREVLIN_DETAIL_LANES_H
#define KREVLIN_DETAIL_LANES_H

#include "detail/cpu_dispatch.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if KREVLIN_X86_VARIANTS || defined(__SSE2__)
#include <immintrin.h>
#endif

#define KREVLIN_CAT_(a, b) a##b
#define KREVLIN_CAT(a, b) KREVLIN_CAT_(a, b)
#define KREVLIN_PRAGMA_(x) _Pragma(#x)
#define KREVLIN_PRAGMA(x) KREVLIN_PRAGMA_(x)

// A region in which every function defined is compiled for isa (a string of
// the compiler's target attribute). Only the target changes: the
// floating-point options (-ffp-contract=off among them) stay the library's.
#if defined(__clang__)
#define KREVLIN_TARGET_PUSH(isa)                                                                 \
    KREVLIN_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define KREVLIN_TARGET_POP KREVLIN_PRAGMA(clang attribute pop)
#else
#define KREVLIN_TARGET_PUSH(isa)                                                                 \
    KREVLIN_PRAGMA(GCC push_options) KREVLIN_PRAGMA(GCC target(isa))
#define KREVLIN_TARGET_POP KREVLIN_PRAGMA(GCC pop_options)
#endif

// The region of each instruction set (the baseline needs none).
#define KREVLIN_BEGIN_baseline
#define KREVLIN_END_baseline
#if KREVLIN_X86_VARIANTS
#define KREVLIN_BEGIN_avx2 KREVLIN_TARGET_PUSH(KREVLIN_TARGET_avx2)
#define KREVLIN_END_avx2 KREVLIN_TARGET_POP
#define KREVLIN_BEGIN_avx512 KREVLIN_TARGET_PUSH(KREVLIN_TARGET_avx512)
#define KREVLIN_END_avx512 KREVLIN_TARGET_POP
#endif

// The brackets of a kernel's code for the instruction set KREVLIN_ISA.
#define KREVLIN_VARIANT_BEGIN(kernel)                                                             \
    KREVLIN_CAT(KREVLIN_BEGIN_, KREVLIN_ISA)                                                      \
    namespace {                                                                                   \
    namespace KREVLIN_CAT(kernel##_, KREVLIN_ISA) {                                               \
    using namespace krevlin::detail::KREVLIN_CAT(lanes_, KREVLIN_ISA);
#define KREVLIN_VARIANT_END                                                                       \
    }                                                                                             \
    }                                                                                             \
    KREVLIN_CAT(KREVLIN_END_, KREVLIN_ISA)
#define KREVLIN_VARIANT_LANES KREVLIN_CAT(KREVLIN_LANES_, KREVLIN_ISA)

namespace krevlin {
namespace detail {

/*
 * An empty barrier on a pointer: the compiler no longer sees how the address
 * was derived, so it cannot carry loaded values from one iteration of a loop
 * to a later one through rotating registers (predictive commoning, at -O3),
 * which costs more than the loads it saves in the filter kernels. It emits no
 * instruction.
 */
template <class T> inline T *opaque(T *p) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+r"(p));
#endif
    return p;
}

} // namespace detail
} // namespace krevlin

#define KREVLIN_LANES_ISA baseline
#include "detail/lanes.h"
#undef KREVLIN_LANES_ISA
#if KREVLIN_X86_VARIANTS
#define KREVLIN_LANES_ISA avx2
#include "detail/lanes.h"
#undef KREVLIN_LANES_ISA
#define KREVLIN_LANES_ISA avx512
#include "detail/lanes.h"
#undef KREVLIN_LANES_ISA
#endif

#endif /* KREVLIN_DETAIL_LANES_H */
#else /* KREVLIN_LANES_ISA: the helpers of one instruction set */

#define KREVLIN_LANES_NOW KREVLIN_CAT(KREVLIN_LANES_, KREVLIN_LANES_ISA)

KREVLIN_CAT(KREVLIN_BEGIN_, KREVLIN_LANES_ISA)
namespace krevlin {
namespace detail {
namespace KREVLIN_CAT(lanes_, KREVLIN_LANES_ISA) {

typedef double Lanes __attribute__((vector_size(KREVLIN_LANES_NOW * sizeof(double))));
typedef int Ints __attribute__((vector_size(KREVLIN_LANES_NOW * sizeof(int))));
typedef short Shorts __attribute__((vector_size(KREVLIN_LANES_NOW * sizeof(short))));
constexpr std::ptrdiff_t kLanes = KREVLIN_LANES_NOW;

inline Lanes load_lanes(const double *p) noexcept
{
    Lanes v;
    std::memcpy(&v, p, sizeof v); // unaligned load
    return v;
}

inline void store_lanes(double *p, Lanes v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

inline Lanes splat(double v) noexcept
{
    Lanes r;
    for (std::ptrdiff_t k = 0; k < kLanes; ++k) {
        r[k] = v;
    }
    return r;
}

// kLanes 16-bit samples as doubles (exact).
inline Lanes load_samples(const std::int16_t *p) noexcept
{
#if KREVLIN_LANES_NOW == 4 && KREVLIN_X86_VARIANTS
    const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    return _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(s));
#elif KREVLIN_LANES_NOW == 2 && defined(__SSE2__)
    int pair;
    std::memcpy(&pair, p, sizeof pair);
    const __m128i s = _mm_cvtsi32_si128(pair);
    return _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16));
#else
    Shorts s;
    std::memcpy(&s, p, sizeof s);
    return __builtin_convertvector(__builtin_convertvector(s, Ints), Lanes);
#endif
}

// The correctly rounded square root of every lane.
inline Lanes square_root(Lanes v) noexcept
{
#if KREVLIN_LANES_NOW == 8 && KREVLIN_X86_VARIANTS
    return _mm512_mask_sqrt_pd(v, 0xff, v); // every lane (the masked form names its source)
#elif KREVLIN_LANES_NOW == 4 && KREVLIN_X86_VARIANTS
    return _mm256_sqrt_pd(v);
#elif KREVLIN_LANES_NOW == 2 && defined(__SSE2__)
    return _mm_sqrt_pd(v);
#else
    for (std::ptrdiff_t k = 0; k < kLanes; ++k) {
        v[k] = std::sqrt(v[k]);
    }
    return v;
#endif
}

} // namespace lanes_<isa>
} // namespace detail
} // namespace krevlin
KREVLIN_CAT(KREVLIN_END_, KREVLIN_LANES_ISA)

#undef KREVLIN_LANES_NOW
#endif /* KREVLIN_LANES_ISA */
