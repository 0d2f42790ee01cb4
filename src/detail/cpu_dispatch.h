/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * detail/cpu_dispatch.h - the instruction sets a kernel can be compiled for,
 * the table of a kernel's variants, and the choice of one at run time.
 *
 * The library is built for the baseline of its architecture. A few loops
 * (the FIR filters, the 3/14 and IQ-sampling demodulators, the amplitude/phase
 * conversion, the LU steps, the normal equations of a transposed product, the
 * statistics of 16-bit samples) also have variants compiled for wider vector
 * units. Each such kernel
 * declares its variants once, in a VariantTable: one row per instruction set
 * it has code for, from the baseline upwards. The exported function calls
 * table.pick(), the row of the widest instruction set that the processor (and
 * the operating system, which must save the wide registers) supports; a
 * kernel without a row for that set runs its next narrower one, so an
 * AVX-512 processor runs the AVX2 row of a kernel that has no AVX-512 row.
 * The tests walk the same tables and hold every row the processor can run to
 * the plain form of the computation, bit for bit.
 *
 * Adding a variant is its code and one row: the kernel's .inc (its code stands
 * between KREVLIN_VARIANT_BEGIN and KREVLIN_VARIANT_END, detail/lanes.h) is
 * compiled once more, for the new instruction set, by detail/kernel_variants.h,
 * and its functions become a row of the kernel's table. Instruction sets other than the baseline exist on
 * x86-64 only (KREVLIN_X86_VARIANTS); elsewhere every table has its baseline
 * row alone.
 *
 * Every variant performs exactly the IEEE operations of the baseline code, in
 * the same order, on independent lanes, so the results are bit for bit the
 * same on every processor. No product may be fused into a sum: AVX-512F has
 * fused multiply-adds of its own (on %zmm and, with VL, on %ymm/%xmm), which
 * the compiler emits for a * b + c under -ffp-contract=fast whatever the other
 * target options say. The library is therefore compiled with -ffp-contract=off
 * (CMakeLists.txt, epics/src/Makefile), no kernel enables contraction for a
 * function (no optimize attribute or pragma, no fma intrinsic), and a test
 * scans the library's machine code for fused multiply-adds.
 *
 * Internal: not installed, not exported.
 */
#ifndef KREVLIN_DETAIL_CPU_DISPATCH_H
#define KREVLIN_DETAIL_CPU_DISPATCH_H

#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KREVLIN_X86_VARIANTS 1
#else
#define KREVLIN_X86_VARIANTS 0
#endif

/*
 * The instruction sets, one entry each: KREVLIN_LANES_<isa> doubles per
 * vector, and the compiler's target for the functions of its variants
 * (KREVLIN_TARGET_<isa>; none for the baseline). AVX2 is enabled without FMA;
 * AVX-512 means AVX-512F, DQ and VL on top of AVX2.
 */
#define KREVLIN_LANES_baseline 2
#define KREVLIN_LANES_avx2 4
#define KREVLIN_LANES_avx512 8
#if KREVLIN_X86_VARIANTS
#define KREVLIN_TARGET_avx2 "avx2"
#define KREVLIN_TARGET_avx512 "avx2,avx512f,avx512dq,avx512vl"
#endif

namespace krevlin {
namespace detail {

/* The instruction sets, from the narrowest; each extends the one before. */
enum class Isa { baseline, avx2, avx512 };

constexpr Isa kIsas[] = {Isa::baseline, Isa::avx2, Isa::avx512};

inline const char *isa_name(Isa isa) noexcept
{
    switch (isa) {
    case Isa::avx2:
        return "avx2";
    case Isa::avx512:
        return "avx512";
    case Isa::baseline:
        break;
    }
    return "baseline";
}

/* Whether this processor, and the operating system, can run code compiled for
 * isa (the compiler's run-time check covers both). */
inline bool isa_supported(Isa isa) noexcept
{
#if KREVLIN_X86_VARIANTS
    // The runtime fills its record of the processor in a constructor; asking
    // again is harmless, and makes a call from another library's constructor,
    // which may run first, safe as well.
    __builtin_cpu_init();
    switch (isa) {
    case Isa::avx2:
        return __builtin_cpu_supports("avx2") != 0;
    case Isa::avx512:
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("avx512f") != 0 &&
               __builtin_cpu_supports("avx512dq") != 0 && __builtin_cpu_supports("avx512vl") != 0;
    case Isa::baseline:
        break;
    }
    return true;
#else
    return isa == Isa::baseline;
#endif
}

/* One row of a kernel's table: the functions compiled for isa. */
template <class Entry> struct Variant {
    Isa isa;
    Entry entry;
};

/* Whether the rows of a table start with the baseline and rise strictly. */
template <class Entry, std::size_t N>
constexpr bool rows_in_order(const Variant<Entry> (&rows)[N]) noexcept
{
    if (rows[0].isa != Isa::baseline) {
        return false;
    }
    for (std::size_t k = 1; k < N; ++k) {
        if (static_cast<int>(rows[k].isa) <= static_cast<int>(rows[k - 1].isa)) {
            return false;
        }
    }
    return true;
}

/* A kernel's variants: its rows, the baseline first, each wider than the one
 * before (checked where the table is defined, by rows_in_order). */
template <class Entry> class VariantTable {
public:
    template <std::size_t N>
    constexpr explicit VariantTable(const Variant<Entry> (&rows)[N]) noexcept
        : rows_(rows), count_(N)
    {
    }

    const Variant<Entry> *begin() const noexcept { return rows_; }
    const Variant<Entry> *end() const noexcept { return rows_ + count_; }

    /* The row of the widest instruction set this processor supports. A copy
     * of the library's objects built for the golden-output test with
     * KREVLIN_TEST_BASELINE_KERNELS defined (tests/golden) always runs the
     * baseline row instead, whatever the processor; the library itself is
     * never built so. */
    const Entry &pick() const noexcept
    {
#if defined(KREVLIN_TEST_BASELINE_KERNELS)
        return rows_[0].entry;
#else
        std::size_t k = count_ - 1;
        while (k > 0 && !isa_supported(rows_[k].isa)) {
            --k;
        }
        return rows_[k].entry;
#endif
    }

private:
    const Variant<Entry> *rows_;
    std::size_t count_;
};

} // namespace detail
} // namespace krevlin

#endif /* KREVLIN_DETAIL_CPU_DISPATCH_H */
