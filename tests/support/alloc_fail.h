/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * alloc_fail.h - counting and failing the library's heap allocations in tests.
 *
 * The test executables link the library's objects with
 * -Wl,--wrap=calloc -Wl,--wrap=free, so every calloc and free the library
 * makes passes through this utility first. A test can count the allocations
 * of a call, make the n-th one fail, and check that every block made was
 * released again.
 */
#ifndef KREVLIN_TESTS_ALLOC_FAIL_H
#define KREVLIN_TESTS_ALLOC_FAIL_H

#include <functional>

namespace krevtest {

/** Counters to zero, no failure armed. */
void alloc_reset();

/** Make the n-th calloc from now fail (1 = the next one); 0 disarms. */
void alloc_fail_at(long n);

/** callocs made since the last reset (failed ones included). */
long alloc_calls();

/** Blocks handed out by calloc since the last reset and not yet freed. */
long alloc_live();

/**
 * RAII guard for one test step: resets on entry; alloc_live() on leaving the
 * scope tells what the step leaked.
 */
class AllocScope {
public:
    AllocScope() { alloc_reset(); }
    ~AllocScope() { alloc_fail_at(0); }
    AllocScope(const AllocScope &) = delete;
    AllocScope &operator=(const AllocScope &) = delete;
};

/**
 * Fail each allocation of an operation in turn.
 *
 * `run(k)` must set up fresh inputs, perform the operation once and check its
 * outcome; k is 0 for the clean run (nothing fails) and 1..N for the run in
 * which the k-th calloc fails, N being the number of callocs of the clean run.
 * After every run all blocks must have been released again, which the caller
 * checks inside `run` (alloc_live() after its own clean-up) or through the
 * returned count. Returns N.
 */
long for_each_alloc_failure(const std::function<void(long k)> &run);

} // namespace krevtest

#endif /* KREVLIN_TESTS_ALLOC_FAIL_H */
