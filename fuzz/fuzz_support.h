/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * fuzz_support.h - what every harness shares: reading values from the fuzzer's
 * bytes, caller arrays of an exact size, and the check that stops the run.
 *
 * A harness drives the library as any caller may: with every value that a
 * function tests (null pointers, counts of 0, -1, INT_MIN, INT_MAX, unknown
 * modes, NaN and infinities), and with arrays of exactly the size the
 * function's contract asks for whenever it does not test that size itself.
 * Arrays are separate heap blocks of that exact size, so AddressSanitizer sees
 * the first element read or written beyond them.
 */
#ifndef KREVLIN_FUZZ_SUPPORT_H
#define KREVLIN_FUZZ_SUPPORT_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Large allocations that the library is asked for (a count of INT_MAX, a
// matrix of 46340 x 46340) must fail as they would on a full heap, so that the
// library's "cannot be made" paths run instead of a fuzzer out-of-memory stop.
extern "C" const char *__asan_default_options(void);
extern "C" const char *__asan_default_options(void)
{
    return "allocator_may_return_null=1:max_allocation_size_mb=64:detect_leaks=1:"
           "strict_string_checks=1";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace kfuzz {

/** Stop the run: a result broke the function's documented contract. */
[[noreturn]] inline void violated(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: contract violated: %s\n", file, line, what);
    std::abort();
}

#define KF_CHECK(cond)                                               \
    do {                                                             \
        if (!(cond)) ::kfuzz::violated(#cond, __FILE__, __LINE__);   \
    } while (0)

/** Same bits (so NaN equals NaN and -0.0 differs from 0.0). */
inline bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

/**
 * Same value: the same bits, or both NaN. The sign and payload of a NaN
 * depend on the order in which the processor meets the operands, which the
 * compiler may commute; they carry no meaning.
 */
inline bool same_value(double a, double b)
{
    return same_bits(a, b) || (std::isnan(a) && std::isnan(b));
}

/** The print routines write to standard output: send it nowhere. */
inline void quiet_stdout()
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
}

/** A caller's heap array of exactly n elements (a distinct block, even for n 0). */
template <class T> class Array {
public:
    explicit Array(size_t n) : n_(n), p_(static_cast<T *>(std::malloc(n * sizeof(T) + (n == 0)))) {
        if (p_ == nullptr) std::abort();
        for (size_t i = 0; i < n_; ++i) p_[i] = T();
    }
    ~Array() { std::free(p_); }
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
    T *get() { return p_; }
    const T *get() const { return p_; }
    size_t size() const { return n_; }
    T &operator[](size_t i) { return p_[i]; }
    const T &operator[](size_t i) const { return p_[i]; }
    std::vector<T> snapshot() const { return std::vector<T>(p_, p_ + n_); }
    bool same_as(const std::vector<T> &v) const {
        return v.size() == n_ && (n_ == 0 || std::memcmp(p_, v.data(), n_ * sizeof(T)) == 0);
    }

private:
    size_t n_;
    T *p_;
};

/** Values drawn from the fuzzer's bytes, biased toward the ones that break code. */
class Input {
public:
    Input(const uint8_t *data, size_t size) : p_(data, size) {}

    bool empty() { return p_.remaining_bytes() == 0; }
    bool flag() { return p_.ConsumeBool(); }
    /** 0 .. n-1 */
    int pick(int n) { return p_.ConsumeIntegralInRange<int>(0, n - 1); }
    int range(int lo, int hi) { return p_.ConsumeIntegralInRange<int>(lo, hi); }
    uint8_t byte() { return p_.ConsumeIntegral<uint8_t>(); }
    uint32_t u32() { return p_.ConsumeIntegral<uint32_t>(); }

    /** Any int, with the edges of the range and the small values favoured. */
    int any_int()
    {
        switch (pick(12)) {
        case 0: return INT_MIN;
        case 1: return INT_MIN + 1;
        case 2: return -1;
        case 3: return 0;
        case 4: return 1;
        case 5: return 2;
        case 6: return INT_MAX - 1;
        case 7: return INT_MAX;
        case 8: return range(-70000, 70000);
        case 9: return range(-40, 40);
        default: return p_.ConsumeIntegral<int>();
        }
    }

    /** A count that the function refuses: 0, negative, INT_MIN. */
    int bad_count()
    {
        switch (pick(5)) {
        case 0: return 0;
        case 1: return -1;
        case 2: return INT_MIN;
        case 3: return INT_MIN + 1;
        default: return range(INT_MIN, 0);
        }
    }

    /** Mostly a valid count 1 .. maxValid, sometimes one that is refused. */
    int count(int maxValid)
    {
        if (pick(8) == 0) return bad_count();
        return range(1, maxValid);
    }

    /** Any double: the special values, raw bit patterns and ordinary magnitudes. */
    double real()
    {
        switch (pick(24)) {
        case 0: return 0.0;
        case 1: return -0.0;
        case 2: return std::numeric_limits<double>::quiet_NaN();
        case 3: return -std::numeric_limits<double>::quiet_NaN();
        case 4: return std::numeric_limits<double>::infinity();
        case 5: return -std::numeric_limits<double>::infinity();
        case 6: return DBL_MAX;
        case 7: return -DBL_MAX;
        case 8: return DBL_MIN;
        case 9: return std::numeric_limits<double>::denorm_min();
        case 10: return 1.0;
        case 11: return -1.0;
        case 12: return 1e300;
        case 13: return 1e-300;
        case 14: return 2147483648.0;
        case 15: return -2147483649.0;
        case 16: return 32767.5;
        case 17: return -32768.5;
        case 18: {
            uint64_t bits = p_.ConsumeIntegral<uint64_t>();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        case 19: return static_cast<double>(range(-100, 100));
        case 20: return p_.ConsumeFloatingPointInRange<double>(-1.0, 1.0);
        default: return p_.ConsumeFloatingPointInRange<double>(-1e5, 1e5);
        }
    }

    /** An ordinary finite value of moderate size (for data that should mean something). */
    double moderate() { return p_.ConsumeFloatingPointInRange<double>(-1e4, 1e4); }

    /** Any 16-bit sample, the extremes favoured. */
    int16_t sample()
    {
        switch (pick(6)) {
        case 0: return INT16_MIN;
        case 1: return INT16_MAX;
        case 2: return 0;
        case 3: return -1;
        default: return p_.ConsumeIntegral<int16_t>();
        }
    }

    /** Fill an array, each element from real() or, when `tame`, moderate(). */
    void fill(Array<double> &a, bool tame = false)
    {
        for (size_t i = 0; i < a.size(); ++i) a[i] = tame ? moderate() : real();
    }
    void fill(Array<int16_t> &a)
    {
        for (size_t i = 0; i < a.size(); ++i) a[i] = sample();
    }

    /** Data whose meaning is mostly tame but now and then carries a special value. */
    void fill_mixed(Array<double> &a)
    {
        const bool wild = pick(4) == 0;
        for (size_t i = 0; i < a.size(); ++i) a[i] = (wild && pick(8) == 0) ? real() : moderate();
    }

    std::string text(size_t maxLen) { return p_.ConsumeRandomLengthString(maxLen); }

private:
    FuzzedDataProvider p_;
};

/** The pointer, or null when the fuzzer says so (about one call in eight). */
template <class T> T *maybe_null(Input &in, T *p)
{
    return in.pick(8) == 0 ? nullptr : p;
}

/**
 * One fuzzer input as a sequence of operations: `step` (which draws what it
 * does from `in`) runs up to maxSteps times while bytes remain. Returns 0,
 * the fuzzer entry point's value.
 */
template <class Step> int run_steps(Input &in, int maxSteps, Step step)
{
    for (int i = 0; i < maxSteps && !in.empty(); ++i) step();
    return 0;
}

} // namespace kfuzz

#endif /* KREVLIN_FUZZ_SUPPORT_H */
