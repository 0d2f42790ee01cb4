// SPDX-License-Identifier: BSD-3-Clause
/*
 * alloc_fail.cpp - the --wrap=calloc / --wrap=free hooks behind alloc_fail.h.
 */
#include "alloc_fail.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <unordered_set>

// Calls to calloc and free arrive at the __wrap_ functions, which forward them to the __real_ ones
// unless the call number matches the armed one. Successful blocks enter a set and leave it when
// freed, so its size is the number outstanding. The mutex guards that set, while the counters are
// atomic.
extern "C" void *__real_calloc(std::size_t n, std::size_t size);
extern "C" void __real_free(void *ptr);
extern "C" void *__wrap_calloc(std::size_t n, std::size_t size);
extern "C" void __wrap_free(void *ptr);

namespace {

std::atomic<long> g_calls{0};
std::atomic<long> g_failAt{0};
std::mutex g_mutex;

std::unordered_set<void *> &live_set()
{
    static std::unordered_set<void *> s;
    return s;
}

} // namespace

extern "C" void *__wrap_calloc(std::size_t n, std::size_t size)
{
    const long call = ++g_calls;
    const long failAt = g_failAt.load();
    if (failAt > 0 && call == failAt) {
        return nullptr;
    }
    void *p = __real_calloc(n, size);
    if (p != nullptr) {
        std::lock_guard<std::mutex> lock(g_mutex);
        live_set().insert(p);
    }
    return p;
}

extern "C" void __wrap_free(void *ptr)
{
    if (ptr != nullptr) {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Erase before the real free: afterwards another thread could receive the same address,
        // and a late erase would drop its new entry.
        live_set().erase(ptr);
    }
    __real_free(ptr);
}

namespace krevtest {

void alloc_reset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls = 0;
    g_failAt = 0;
    live_set().clear();
}

void alloc_fail_at(long n)
{
    // Stored as an absolute call number: after 5 calls, n = 2 gives 7, so only the seventh fails.
    g_failAt = n <= 0 ? 0 : g_calls.load() + n;
}

long alloc_calls()
{
    return g_calls.load();
}

long alloc_live()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<long>(live_set().size());
}

long for_each_alloc_failure(const std::function<void(long k)> &run)
{
    alloc_reset();
    run(0);
    const long total = alloc_calls();
    for (long k = 1; k <= total; ++k) {
        alloc_reset();
        alloc_fail_at(k);
        run(k);
        alloc_fail_at(0);
    }
    return total;
}

} // namespace krevtest
