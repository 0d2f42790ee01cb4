// SPDX-License-Identifier: BSD-3-Clause
/*
 * Buffer primitives: fill and copy, per element.
 */
#include "MEMM_buffer_operation.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times one MEMM_buffer_init call per iteration over a buffer of 65536 doubles that is allocated
// before the timed loop, so the reported items per second count elements and exclude the
// allocation.
void BM_buffer_init_ramp(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> buf(static_cast<std::size_t>(n));
    for (auto _ : state) {
        MEMM_buffer_init(buf.data(), 1.0, 0.5, nullptr, n, 1);
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_buffer_init_ramp)->Arg(65536);

} // namespace
