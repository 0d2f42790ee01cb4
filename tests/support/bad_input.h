/* SPDX-License-Identifier: BSD-3-Clause */
/*
 * bad_input.h - the values a caller can get wrong, and guarded arrays that
 * show whether a refused call wrote anything, for the bad-input tables.
 */
#ifndef KREVLIN_TESTS_BAD_INPUT_H
#define KREVLIN_TESTS_BAD_INPUT_H

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "test_util.h"

namespace krevtest {

/** Counts that mean "empty" and must never be read as a size. */
constexpr int kNonPositiveCounts[] = {0, -1, INT_MIN};

/** Non-positive counts and the largest count. */
constexpr int kExtremeCounts[] = {0, -1, INT_MIN, INT_MAX};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/** Settings that are not finite numbers. */
constexpr double kNonFinite[] = {kNaN, kInf, -kInf};

/**
 * The count refusals of the polynomial fit (and of the interpolations and the
 * stable fit, which share its checks), in test order: (pointNum, order,
 * status). 46341 points of order 46340 pass every check but need a design
 * matrix of 46341^2 > 2^31 - 1 elements: 3.
 */
struct PolyCountCase {
    int pointNum;
    int order;
    int status;
};
constexpr PolyCountCase kPolyCountCases[] = {
    {0, 1, 2}, {-1, 1, 2}, {INT_MIN, 1, 2}, {4, 0, 2}, {4, -1, 2}, {4, INT_MIN, 2},
    {4, 4, 2}, {4, 5, 2}, {4, INT_MAX, 2}, {1, 1, 2}, {INT_MIN, INT_MIN, 2},
    {46341, 46340, 3},
};

/** A record's window settings (sampling frequency, delay, start, length), one case of a table. */
struct WindowCase {
    const char *what;
    double freq, delay, start, time;
};

/**
 * The settings {100 MHz, 200 ns, 1200 ns, 500 ns}, each one in turn replaced
 * by each value of kNonFinite.
 */
inline std::vector<WindowCase> nonfinite_window_cases()
{
    std::vector<WindowCase> cases;
    for (double v : kNonFinite) {
        cases.push_back({"sampleFreq_MHz", v, 200.0, 1200.0, 500.0});
        cases.push_back({"sampleDelay_ns", 100.0, v, 1200.0, 500.0});
        cases.push_back({"avgStartTime_ns", 100.0, 200.0, v, 500.0});
        cases.push_back({"avgTime_ns", 100.0, 200.0, 1200.0, v});
    }
    return cases;
}

/** Puts a case's window settings into a waveform record (RF or analog). */
template <class Record> void set_window(Record &r, const WindowCase &c)
{
    r.sampleFreq_MHz = c.freq;
    r.sampleDelay_ns = c.delay;
    r.avgStartTime_ns = c.start;
    r.avgTime_ns = c.time;
}

/** The guard value of each element type. */
template <class T> constexpr T guard_value();
template <> constexpr double guard_value<double>() { return kGuard; }
template <> constexpr std::int16_t guard_value<std::int16_t>() { return 0x5A5A; }
template <> constexpr int guard_value<int>() { return 0x5A5A5A5A; }
template <> constexpr std::uint32_t guard_value<std::uint32_t>() { return 0xA5A5A5A5u; }

/**
 * n elements between guard elements on either side. The elements start as
 * the guard value too (or as given), so that a refused call can be checked
 * to have written nothing, and a call that writes can be checked to have
 * stayed within its range.
 */
template <class T> class Guarded {
public:
    static constexpr std::size_t kPad = 4;

    explicit Guarded(std::size_t n) : v_(n + 2 * kPad, guard_value<T>()), n_(n) {}
    Guarded(std::size_t n, T fill) : Guarded(n)
    {
        for (std::size_t i = 0; i < n_; ++i) {
            v_[kPad + i] = fill;
        }
    }

    T *data() { return v_.data() + kPad; }
    const T *data() const { return v_.data() + kPad; }
    T &operator[](std::size_t i) { return v_[kPad + i]; }
    const T &operator[](std::size_t i) const { return v_[kPad + i]; }
    std::size_t size() const { return n_; }

    /** The guards on both sides still hold the guard value. */
    bool guards_intact() const
    {
        for (std::size_t i = 0; i < kPad; ++i) {
            if (!same(v_[i]) || !same(v_[kPad + n_ + i])) {
                return false;
            }
        }
        return true;
    }

    /** Everything, guards included, as it is now. */
    std::vector<T> snapshot() const { return v_; }

    /** Nothing was written since the snapshot s (bit for bit). */
    bool unchanged_since(const std::vector<T> &s) const
    {
        return s.size() == v_.size() && std::memcmp(s.data(), v_.data(), s.size() * sizeof(T)) == 0;
    }

    /** Nothing at all was written: every element and guard is the guard value. */
    bool untouched() const
    {
        for (const T &x : v_) {
            if (!same(x)) {
                return false;
            }
        }
        return true;
    }

private:
    static bool same(const T &x)
    {
        const T g = guard_value<T>();
        return std::memcmp(&x, &g, sizeof x) == 0;
    }

    std::vector<T> v_;
    std::size_t n_;
};

/**
 * The same double: bit for bit (signed zeros distinguished), or both NaN. The
 * sign and payload of a NaN produced from two NaN operands are not specified
 * and differ between builds, so they are not compared.
 */
inline ::testing::AssertionResult same_value(const char *ea, const char *eb, double a, double b)
{
    if ((std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << ea << " = " << a << " and " << eb << " = " << b
                                         << " are not the same value";
}

/** Bit-for-bit equality of two objects (records, arrays). */
template <class T> bool same_bytes(const T &a, const T &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace krevtest

#define EXPECT_SAME_VALUE(a, b) EXPECT_PRED_FORMAT2(krevtest::same_value, a, b)

#endif /* KREVLIN_TESTS_BAD_INPUT_H */
