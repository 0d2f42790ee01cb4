// SPDX-License-Identifier: BSD-3-Clause
/*
 * detail/kernel_variants.h - a kernel compiled once per instruction set of
 * its table of variants.
 *
 * Include it at file scope with KREVLIN_KERNEL defined as the kernel's .inc
 * (a string) and, for each wider instruction set the kernel has a variant
 * for, KREVLIN_KERNEL_AVX2 or KREVLIN_KERNEL_AVX512 defined as the .inc of
 * that variant (KREVLIN_KERNEL itself, or a file written for that set). The
 * .inc is included with KREVLIN_ISA naming each set in turn (the baseline
 * always; the wider ones on x86-64 only, see detail/cpu_dispatch.h), and the
 * macros are undefined after. No include guard: included once per kernel.
 */
#include "detail/cpu_dispatch.h"

#define KREVLIN_ISA baseline
#include KREVLIN_KERNEL
#undef KREVLIN_ISA

#if KREVLIN_X86_VARIANTS && defined(KREVLIN_KERNEL_AVX2)
#define KREVLIN_ISA avx2
#include KREVLIN_KERNEL_AVX2
#undef KREVLIN_ISA
#endif

#if KREVLIN_X86_VARIANTS && defined(KREVLIN_KERNEL_AVX512)
#define KREVLIN_ISA avx512
#include KREVLIN_KERNEL_AVX512
#undef KREVLIN_ISA
#endif

#undef KREVLIN_KERNEL
#undef KREVLIN_KERNEL_AVX2
#undef KREVLIN_KERNEL_AVX512
