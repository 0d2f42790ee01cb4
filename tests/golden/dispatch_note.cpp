// SPDX-License-Identifier: BSD-3-Clause
/*
 * dispatch_note.cpp - linked into the golden-output program of the baseline
 * kernels only (compiled, as its copy of the library's objects is, with
 * KREVLIN_TEST_BASELINE_KERNELS): which row the kernels' tables give there,
 * and the widest row this processor could run. The comparison with the
 * default dispatch proves something only where that row is wider than the
 * baseline; the test prints it.
 */
#include "detail/cpu_dispatch.h"
#include "detail/fir_kernels.h"
#include "detail/lu_kernels.h"
#include "detail/signal_kernels.h"

#include <cstdio>

namespace {

template <class Entry>
void note(const char *name, const krevlin::detail::VariantTable<Entry> &table, char *buf,
          std::size_t size, std::size_t &used) noexcept
{
    using krevlin::detail::Isa;
    Isa runs = Isa::baseline;
    Isa widest = Isa::baseline;
    for (const auto &row : table) {
        if (&row.entry == &table.pick()) {
            runs = row.isa;
        }
        if (krevlin::detail::isa_supported(row.isa)) {
            widest = row.isa;
        }
    }
    if (used < size) {
        const int n = std::snprintf(buf + used, size - used, " %s:%s(of %s)", name,
                                    krevlin::detail::isa_name(runs),
                                    krevlin::detail::isa_name(widest));
        used += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

} // namespace

extern "C" void golden_dispatch_note(char *buf, std::size_t size) noexcept;

extern "C" void golden_dispatch_note(char *buf, std::size_t size) noexcept
{
    std::size_t used = 0;
    buf[0] = '\0';
    note("fir", krevlin::detail::kFirVariants, buf, size, used);
    note("lu", krevlin::detail::kLuVariants, buf, size, used);
    note("demod", krevlin::detail::kDemodVariants, buf, size, used);
}
