/*
 * detail/cpu_dispatch.h - choosing between the baseline kernels and the
 * kernels for wider vector units at run time.
 *
 * The library is built for the baseline of its architecture. A few loops
 * (the FIR filters, the demodulator, the amplitude/phase conversion, the LU
 * update) also have a variant compiled for AVX2; the exported function asks
 * best_isa() which one the processor it runs on can execute and calls it.
 *
 * Every variant performs exactly the IEEE operations of the baseline code, in
 * the same order, on independent lanes: AVX2 is enabled without FMA, so no
 * product can be fused into a sum whatever -ffp-contract says, and the results
 * are bit for bit the same on every processor. The tests run each variant the
 * processor supports against a plain form of the computation and check the
 * library's machine code for fused multiply-adds.
 *
 * Kernels for AVX2 are compiled between KREVLIN_AVX2_BEGIN and
 * KREVLIN_AVX2_END (every function defined there targets AVX2) and called
 * only when best_isa() says so. Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_CPU_DISPATCH_H
#define KREVLIN_DETAIL_CPU_DISPATCH_H

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KREVLIN_HAVE_AVX2_KERNELS 1
#else
#define KREVLIN_HAVE_AVX2_KERNELS 0
#endif

#if KREVLIN_HAVE_AVX2_KERNELS
#if defined(__clang__)
#define KREVLIN_AVX2_BEGIN                                                                          \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define KREVLIN_AVX2_END _Pragma("clang attribute pop")
#else
#define KREVLIN_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define KREVLIN_AVX2_END _Pragma("GCC pop_options")
#endif
#endif

namespace krevlin {
namespace detail {

/* The instruction sets a kernel can be compiled for. */
enum class Isa { baseline, avx2 };

/* Whether the processor (and the operating system, which must save the wide
 * registers) supports AVX2. */
inline bool cpu_has_avx2() noexcept
{
#if KREVLIN_HAVE_AVX2_KERNELS
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

/* The widest variant this processor can run. */
inline Isa best_isa() noexcept
{
    return cpu_has_avx2() ? Isa::avx2 : Isa::baseline;
}

/* Whether the variant for isa can run here (the tests run every one that can). */
inline bool isa_available(Isa isa) noexcept
{
    return isa == Isa::baseline || cpu_has_avx2();
}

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

#endif /* KREVLIN_DETAIL_CPU_DISPATCH_H */
