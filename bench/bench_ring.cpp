// SPDX-License-Identifier: BSD-3-Clause
/*
 * The ring of doubles: a push per value, and a reshape of 65536 slots beside
 * a plain block copy and an in-place rotation of the same size.
 */
#include "MEMM_circular_buf_operation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Pushes in batches of 1024 so that the cost of the timing loop is spread thin. With 1000 slots
// each batch runs past the end of the ring; with 65536 it takes 64 batches to fill it once.
void BM_ring_push(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> slots(static_cast<std::size_t>(n));
    MEMM_DATA_CIRCULAR_BUF ring{};
    // The ring works on storage owned by the vector, which therefore has to outlive every use of
    // the ring.
    MEMM_circular_buffer_create_ext(&ring, n, slots.data());
    double v = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            MEMM_circular_buffer_push(&ring, v);
            // Carries on across batches, so successive pushes store different values.
            v += 1.0;
        }
        benchmark::DoNotOptimize(slots.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_ring_push)->Arg(1000)->Arg(65536);

// The start positions cover both extremes (1 and 65535), the exact half (32768) and an uneven
// split (20000), since the cost may depend on where the ring is cut.
void BM_ring_reshape(benchmark::State &state)
{
    const int n = 65536;
    const int id = static_cast<int>(state.range(0));
    std::vector<double> slots(static_cast<std::size_t>(n), 1.0);
    MEMM_DATA_CIRCULAR_BUF ring{};
    MEMM_circular_buffer_create_ext(&ring, n, slots.data());
    for (auto _ : state) {
        // Set again before each call so that every pass reshapes from the same position, whatever
        // the previous call left in the field.
        ring.currentId = id;
        MEMM_circular_buffer_reshape(&ring);
        benchmark::DoNotOptimize(slots.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    // Counts each slot once, 65536 * 8 = 524288 bytes per pass, as the copy baseline does, so the
    // two throughputs compare.
    state.SetBytesProcessed(state.iterations() * n * static_cast<long>(sizeof(double)));
}
BENCHMARK(BM_ring_reshape)->Arg(1)->Arg(20000)->Arg(32768)->Arg(65535);

// Baseline: one block copy of the same 65536 doubles.
void BM_ring_baseline_copy(benchmark::State &state)
{
    const std::size_t n = 65536;
    std::vector<double> a(n, 1.0), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n * sizeof(double));
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(n));
    state.SetBytesProcessed(state.iterations() * static_cast<long>(n * sizeof(double)));
}
BENCHMARK(BM_ring_baseline_copy);

// Baseline: the same rotation in place, without work arrays.
void BM_ring_baseline_rotate(benchmark::State &state)
{
    const std::size_t n = 65536;
    const auto id = static_cast<std::ptrdiff_t>(state.range(0));
    std::vector<double> a(n, 1.0);
    for (auto _ : state) {
        // Brings element id to the front. The array is not restored between passes, but the
        // distance, and so the work, stays the same.
        std::rotate(a.begin(), a.begin() + id, a.end());
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(n));
}
BENCHMARK(BM_ring_baseline_rotate)->Arg(20000)->Arg(32768);

} // namespace
