// SPDX-License-Identifier: BSD-3-Clause
/*
 * Splitting 32-bit words into 16-bit halves, and decimation of 16-bit arrays.
 */
#include "MathLib_dataProcess_bitCalc.h"

#include "test_util.h"

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Marks slots that must stay unwritten. As 23130 it fits int16_t without a narrowing conversion.
constexpr int16_t kGuard16 = 0x5A5A; // no half of the words below

// The two's-complement reading of a 16-bit pattern, by arithmetic.
int16_t signed_of(uint32_t pattern)
{
    // The pattern must be within 0 to 65535. Values from 32768 up have 65536 subtracted, so 65535
    // gives -1 and 32768 gives -32768, while 32767 is kept. The result is in range before the
    // cast, so nothing depends on how an out-of-range conversion behaves.
    const long v = static_cast<long>(pattern);
    return static_cast<int16_t>(v >= 32768 ? v - 65536 : v);
}

// Dividing by 65536 drops the low 16 bits and the remainder keeps only them, so both helpers pass
// signed_of a value in its range. For 0x80018001 each passes 32769 and returns -32767.
int16_t hi_of(uint32_t w) { return signed_of(w / 65536u); }
int16_t lo_of(uint32_t w) { return signed_of(w % 65536u); }

TEST(U32ToShortArray, SplitsWordsIntoSigned16BitHalves)
{
    struct Case {
        uint32_t word;
        int16_t hi;
        int16_t lo;
        const char *what;
    } cases[] = {
        {3u * 65536u + 5u, 3, 5, "small halves"},
        {4294967295u, -1, -1, "all bits"},
        {2147483648u, -32768, 0, "top bit of the high half"},
        {32768u, 0, -32768, "top bit of the low half"},
        {0u, 0, 0, "zero"},
        {65535u, 0, -1, "low half full"},
        {65536u, 1, 0, "carry into the high half"},
        {0x7FFF7FFFu, 32767, 32767, "largest positive halves"},
        {0x80018001u, -32767, -32767, "one above the smallest"},
        {0x12345678u, 0x1234, 0x5678, "mixed"},
    };
    const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
    std::vector<uint32_t> words;
    for (const Case &c : cases) {
        words.push_back(c.word);
    }
    // One slot more than the words need, so that a store past pointNum lands on a guard inside the
    // vector.
    std::vector<int16_t> hi(static_cast<std::size_t>(n) + 1, kGuard16);
    std::vector<int16_t> lo(static_cast<std::size_t>(n) + 1, kGuard16);
    ASSERT_EQ(MATHLIB_u32ToShortArray(words.data(), n, hi.data(), lo.data()), 0);
    for (int i = 0; i < n; ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(hi[static_cast<std::size_t>(i)], c.hi) << c.what;
        EXPECT_EQ(lo[static_cast<std::size_t>(i)], c.lo) << c.what;
        // The helpers are held against the hand-written rows too, because the random test below
        // uses them as its reference.
        EXPECT_EQ(hi_of(c.word), c.hi) << c.what << " (the table itself)";
        EXPECT_EQ(lo_of(c.word), c.lo) << c.what << " (the table itself)";
    }
    EXPECT_EQ(hi.back(), kGuard16);
    EXPECT_EQ(lo.back(), kGuard16);
}

// The modes are both outputs, high halves only and low halves only. The first is checked against
// the helpers and the other two against the first, so a null output must not change what the other
// one receives.
TEST(U32ToShortArray, TheThreeModesGiveTheSameHalves)
{
    // The fixed seed gives the same words on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    // Many of the counts sit at or next to multiples of 8 and 32, so an implementation that worked
    // in blocks would have to handle its leftover elements as well.
    for (int n : {1, 2, 3, 7, 8, 9, 16, 23, 31, 32, 33, 1000}) {
        std::vector<uint32_t> words(static_cast<std::size_t>(n));
        for (uint32_t &w : words) {
            w = static_cast<uint32_t>(gen());
        }
        const std::size_t len = static_cast<std::size_t>(n) + 1;
        std::vector<int16_t> bothHi(len, kGuard16), bothLo(len, kGuard16);
        std::vector<int16_t> onlyHi(len, kGuard16), onlyLo(len, kGuard16);
        ASSERT_EQ(MATHLIB_u32ToShortArray(words.data(), n, bothHi.data(), bothLo.data()), 0);
        ASSERT_EQ(MATHLIB_u32ToShortArray(words.data(), n, onlyHi.data(), nullptr), 0);
        ASSERT_EQ(MATHLIB_u32ToShortArray(words.data(), n, nullptr, onlyLo.data()), 0);
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            ASSERT_EQ(bothHi[i], hi_of(words[i])) << "n " << n << ", word " << i;
            ASSERT_EQ(bothLo[i], lo_of(words[i])) << "n " << n << ", word " << i;
            ASSERT_EQ(onlyHi[i], bothHi[i]) << "n " << n << ", word " << i;
            ASSERT_EQ(onlyLo[i], bothLo[i]) << "n " << n << ", word " << i;
        }
        for (const auto *v : {&bothHi, &bothLo, &onlyHi, &onlyLo}) {
            EXPECT_EQ(v->back(), kGuard16) << "n " << n << ": nothing beyond pointNum";
        }
    }
}

// The buffers are shared by all rows and never refilled, so a stray write in one row also fails
// the rows after it.
TEST(U32ToShortArray, Refusals)
{
    uint32_t words[2] = {0x00010002u, 0x00030004u};
    int16_t hi[2] = {kGuard16, kGuard16};
    int16_t lo[2] = {kGuard16, kGuard16};
    struct Case {
        const uint32_t *data;
        int pointNum;
        int16_t *hi;
        int16_t *lo;
        const char *what;
    } cases[] = {
        {nullptr, 2, hi, lo, "null words"},
        {words, 0, hi, lo, "no words"},
        {words, -1, hi, lo, "negative count"},
        {words, INT_MIN, hi, lo, "most negative count"},
        {words, 2, nullptr, nullptr, "no output"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MATHLIB_u32ToShortArray(c.data, c.pointNum, c.hi, c.lo), -1) << c.what;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(hi[i], kGuard16) << c.what;
            EXPECT_EQ(lo[i], kGuard16) << c.what;
        }
    }
}

TEST(GetEveryNSubArray, PicksTheGivenIndexes)
{
    const int16_t data[10] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
    struct Case {
        int idOffset;
        int everyN;
        // Holds the expected values, not indexes; the data is 100 plus the index. Offset 1 with
        // step 3 takes indexes 1, 4 and 7, and the next one, 10, is outside. An empty list still
        // expects a return of 0.
        std::vector<int16_t> picked;
    } cases[] = {
        {1, 3, {101, 104, 107}},
        {0, 4, {100, 104, 108}},
        {0, 1, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
        {9, 1, {109}},
        {9, 5, {109}},
        {3, 100, {103}},
        {0, 9, {100, 109}},
        {10, 1, {}},
        {11, 2, {}},
    };
    for (const Case &c : cases) {
        std::vector<int16_t> sub(12, kGuard16);
        EXPECT_EQ(MATHLIB_getEveryNSubArray(data, 10, sub.data(), c.idOffset, c.everyN), 0)
            << "offset " << c.idOffset << ", every " << c.everyN;
        std::vector<int16_t> expected = c.picked;
        // At most 10 values are picked, so the resize only pads with guards. The single comparison
        // then covers the values, their number and the untouched tail.
        expected.resize(12, kGuard16);
        EXPECT_EQ(sub, expected) << "offset " << c.idOffset << ", every " << c.everyN;
    }
}

TEST(GetEveryNSubArray, CountAndLastIndexForEveryOffsetAndStep)
{
    std::vector<int16_t> data(40);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The values run from 1000 to 1273 and are all different, and none equals the guard, so a
        // wrong index or a missing write cannot pass as a match.
        data[i] = static_cast<int16_t>(1000 + 7 * static_cast<int>(i));
    }
    // The ranges go past both ends on purpose: counts below zero, and offsets up to two beyond the
    // 40 elements, must succeed with no picks.
    for (int pointNum = -2; pointNum <= 40; ++pointNum) {
        for (int idOffset = 0; idOffset <= 42; ++idOffset) {
            for (int everyN = 1; everyN <= 12; ++everyN) {
                std::vector<int16_t> sub(45, kGuard16);
                ASSERT_EQ(MATHLIB_getEveryNSubArray(data.data(), pointNum, sub.data(), idOffset,
                                                    everyN),
                          0);
                const int pno = pointNum - idOffset;
                // Rounds the division up, since a partial last step still contributes its first
                // element. For pointNum 10, offset 1 and step 3, pno is 9 and (9 + 2) / 3 gives 3
                // picks. The test for pno > 0 keeps count from going negative, which would become
                // a huge start index when cast for the tail loop below.
                const int count = pno > 0 ? (pno + everyN - 1) / everyN : 0;
                for (int k = 0; k < count; ++k) {
                    ASSERT_EQ(sub[static_cast<std::size_t>(k)],
                              data[static_cast<std::size_t>(idOffset + k * everyN)])
                        << pointNum << " " << idOffset << " " << everyN << " pick " << k;
                }
                // Checks the expected count itself: the last index must be inside the array and
                // one more step must leave it. In the example above, 7 is below 10 and 7 + 3 is
                // not.
                if (count > 0) {
                    const int last = idOffset + (count - 1) * everyN;
                    ASSERT_LT(last, pointNum);
                    ASSERT_GE(last + everyN, pointNum) << "the last index below pointNum";
                }
                for (std::size_t k = static_cast<std::size_t>(count); k < sub.size(); ++k) {
                    ASSERT_EQ(sub[k], kGuard16)
                        << pointNum << " " << idOffset << " " << everyN << ": "
                        << "nothing beyond the " << count << " picks";
                }
            }
        }
    }
}

// Input and output are the same buffer. Pick k is written to slot k and read from 1 + k * everyN,
// which is always further on, so a forward pass reads each source before overwriting it. Step 1 is
// the tightest case, a shift down by one slot.
TEST(GetEveryNSubArray, InPlace)
{
    for (int everyN : {1, 2, 3}) {
        std::vector<int16_t> buf{10, 11, 12, 13, 14, 15, 16, 17};
        ASSERT_EQ(MATHLIB_getEveryNSubArray(buf.data(), 8, buf.data(), 1, everyN), 0);
        std::vector<int16_t> expected;
        for (int i = 1; i < 8; i += everyN) {
            // Computed from the index because buf has already been overwritten by the call.
            expected.push_back(static_cast<int16_t>(10 + i));
        }
        // Only the picked prefix is compared; what the call leaves behind it is not part of the
        // check.
        EXPECT_EQ(std::vector<int16_t>(buf.begin(), buf.begin() + static_cast<long>(expected.size())),
                  expected)
            << "every " << everyN;
    }
}

TEST(GetEveryNSubArray, Refusals)
{
    const int16_t data[4] = {1, 2, 3, 4};
    int16_t sub[4] = {kGuard16, kGuard16, kGuard16, kGuard16};
    // The last row has offset 5 with only 4 elements, which would pick nothing and return 0 with a
    // valid step. Step 0 must still turn it into -1.
    struct Case {
        const int16_t *data;
        int16_t *sub;
        int idOffset;
        int everyN;
        const char *what;
    } cases[] = {
        {nullptr, sub, 0, 1, "null data"},
        {data, nullptr, 0, 1, "null output"},
        {data, sub, -1, 1, "negative offset"},
        {data, sub, INT_MIN, 1, "most negative offset"},
        {data, sub, 0, 0, "step 0"},
        {data, sub, 0, -3, "negative step"},
        {data, sub, 5, 0, "step tested whatever the offset"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MATHLIB_getEveryNSubArray(c.data, 4, c.sub, c.idOffset, c.everyN), -1) << c.what;
        for (int16_t v : sub) {
            EXPECT_EQ(v, kGuard16) << c.what;
        }
    }
    // Nothing to pick is not a refusal.
    EXPECT_EQ(MATHLIB_getEveryNSubArray(data, 0, sub, 0, 1), 0);
    EXPECT_EQ(MATHLIB_getEveryNSubArray(data, -4, sub, 0, 1), 0);
    for (int16_t v : sub) {
        EXPECT_EQ(v, kGuard16);
    }
}

// A 16-bit array of INT_MAX elements as address space only: every page is
// unreadable except the ones holding the given indexes, so that a read of
// any other element faults.
class SparseArray {
public:
    // If the mapping or a page change fails, base_ ends up null, so data() has to be tested before
    // use. The indexes must lie from 0 to INT_MAX - 1.
    explicit SparseArray(const std::vector<long> &readable)
    {
        bytes_ = static_cast<std::size_t>(INT_MAX) * sizeof(int16_t);
        // PROT_NONE makes any access fault, and MAP_NORESERVE asks for no swap space to be set
        // aside, so nearly 4 GiB can be mapped while only the few opened pages are ever touched.
        void *p = mmap(nullptr, bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
        if (p == MAP_FAILED) {
            return;
        }
        base_ = static_cast<int16_t *>(p);
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        for (long i : readable) {
            const std::size_t at = static_cast<std::size_t>(i) * sizeof(int16_t);
            // mprotect needs a page-aligned address, so the byte offset is rounded down to the
            // start of its page. With 4096-byte pages, index 5 is at byte 10 and opens page 0. The
            // neighbours on an opened page become readable too, and read as zero.
            char *pageStart = static_cast<char *>(p) + at / page * page;
            if (mprotect(pageStart, page, PROT_READ | PROT_WRITE) != 0) {
                munmap(p, bytes_);
                // Tells the caller about the failure and keeps the destructor from unmapping the
                // range a second time.
                base_ = nullptr;
                return;
            }
            // Must come after the page is opened, or the store itself would fault. The remainder
            // keeps the value within int16_t, and the test computes its expected values the same
            // way.
            base_[i] = static_cast<int16_t>(i % 30000);
        }
    }
    ~SparseArray()
    {
        if (base_ != nullptr) {
            munmap(base_, bytes_);
        }
    }
    // The object owns its mapping, and a copy would unmap the same range twice.
    SparseArray(const SparseArray &) = delete;
    SparseArray &operator=(const SparseArray &) = delete;
    const int16_t *data() const { return base_; }

private:
    int16_t *base_ = nullptr;
    std::size_t bytes_ = 0;
};

// With pointNum INT_MAX, the index after the last pick does not fit in int or is just outside the
// array. Step 2^30 from 0 would go on to 2^31, and 5 + (INT_MAX - 3) is INT_MAX + 2. In the last
// row the third index is 1 + 2 * 1073741823, exactly INT_MAX, which is not below pointNum.
TEST(GetEveryNSubArray, IndexesNearTheTopOfThe32BitRangeDoNotOverflow)
{
    struct Case {
        int idOffset;
        int everyN;
        std::vector<long> picked; // indexes
        const char *what;
    } cases[] = {
        {0, 1 << 30, {0, 1L << 30}, "k * everyN reaches 2^31"},
        {5, INT_MAX - 3, {5}, "idOffset + everyN passes INT_MAX"},
        {INT_MAX - 1, INT_MAX, {INT_MAX - 1L}, "last element, largest step"},
        {1, INT_MAX / 2, {1, 1 + INT_MAX / 2L}, "two picks, the third would be INT_MAX"},
    };
    for (const Case &c : cases) {
        // Only the pages of the expected picks are opened, so following a wrapped index to another
        // page faults instead of returning a plausible value. The mapping is released at the end
        // of each round.
        SparseArray big(c.picked);
        if (big.data() == nullptr) {
            // The skip returns from the test, so the remaining rows are not run either.
            GTEST_SKIP() << "no address space for a 4 GiB mapping";
        }
        std::vector<int16_t> sub(4, kGuard16);
        EXPECT_EQ(MATHLIB_getEveryNSubArray(big.data(), INT_MAX, sub.data(), c.idOffset, c.everyN),
                  0)
            << c.what;
        for (std::size_t k = 0; k < sub.size(); ++k) {
            const int16_t expected =
                k < c.picked.size() ? static_cast<int16_t>(c.picked[k] % 30000) : kGuard16;
            EXPECT_EQ(sub[k], expected) << c.what << ", pick " << k;
        }
    }
}

TEST(GetEveryNSubArray, ADifferenceBelowTheSmallestCountPicksNothing)
{
    // pointNum - idOffset is below INT_MIN: nothing to pick, nothing read.
    const int16_t data[1] = {1};
    int16_t sub[2] = {kGuard16, kGuard16};
    // The true difference is INT_MIN - 1, which would wrap to INT_MAX and look like a full array.
    EXPECT_EQ(MATHLIB_getEveryNSubArray(data, INT_MIN, sub, 1, 1), 0);
    // The true difference is -4294967290, which wraps to 6. At step 3 that would yield two picks
    // read from far outside the one-element array.
    EXPECT_EQ(MATHLIB_getEveryNSubArray(data, INT_MIN + 5, sub, INT_MAX, 3), 0);
    EXPECT_EQ(sub[0], kGuard16);
    EXPECT_EQ(sub[1], kGuard16);
}

} // namespace
