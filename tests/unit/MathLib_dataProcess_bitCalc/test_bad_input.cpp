// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the array utilities (MATHLIB_u32ToShortArray,
 * MATHLIB_getEveryNSubArray): null pointers in each position, counts,
 * offsets and steps of every sign and size.
 */
#include "MathLib_dataProcess_bitCalc.h"

#include "bad_input.h"
#include "test_util.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using krevtest::Guarded;

// Each row in the table must return -1 and leave both output buffers as they were, so a refusal
// has to be decided before the first store.
TEST(BadInputBitCalc, SplitRefusesAndWritesNothing)
{
    struct Case {
        bool data, hi, lo;
        int pointNum;
    };
    std::vector<Case> cases;
    // With null words the result is -1 for every count, including the valid 4 and INT_MAX, whether
    // or not output pointers are given.
    for (int n : {4, 0, -1, INT_MIN, INT_MAX}) {
        cases.push_back({false, true, true, n});
        cases.push_back({false, false, false, n});
    }
    // Here the words are valid and at least one output is given, so the count alone is what causes
    // the refusal.
    for (int n : krevtest::kNonPositiveCounts) {
        cases.push_back({true, true, true, n});
        cases.push_back({true, true, false, n});
        cases.push_back({true, false, true, n});
    }
    // Valid words and a valid count of 4 are still refused when there is no output to write to.
    cases.push_back({true, false, false, 4});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.data << c.hi << c.lo << " pointNum " << c.pointNum);
        const uint32_t words[4] = {0x80000000u, 0xFFFFFFFFu, 0x00008000u, 0x00030005u};
        Guarded<int16_t> hi(4);
        Guarded<int16_t> lo(4);
        EXPECT_EQ(MATHLIB_u32ToShortArray(c.data ? words : nullptr, c.pointNum,
                                          c.hi ? hi.data() : nullptr, c.lo ? lo.data() : nullptr),
                  -1);
        EXPECT_TRUE(hi.untouched());
        EXPECT_TRUE(lo.untouched());
    }
}

TEST(BadInputBitCalc, DecimationRefusesInEveryPosition)
{
    struct Case {
        bool data, sub;
        int pointNum, idOffset, everyN;
    };
    std::vector<Case> cases;
    // A null pointer outranks an empty request: counts 0 and INT_MIN return 0 when both pointers
    // are valid, but must return -1 here.
    for (int n : {10, 0, INT_MIN, INT_MAX}) {
        cases.push_back({false, true, n, 0, 1});
        cases.push_back({true, false, n, 0, 1});
    }
    for (int off : {-1, INT_MIN}) {
        cases.push_back({true, true, 10, off, 1});
    }
    for (int every : {0, -1, INT_MIN}) {
        cases.push_back({true, true, 10, 0, every});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.data << c.sub << " pointNum " << c.pointNum
                                        << ", idOffset " << c.idOffset << ", everyN "
                                        << c.everyN);
        Guarded<int16_t> data(10, 7);
        Guarded<int16_t> sub(10);
        EXPECT_EQ(MATHLIB_getEveryNSubArray(c.data ? data.data() : nullptr, c.pointNum,
                                            c.sub ? sub.data() : nullptr, c.idOffset, c.everyN),
                  -1);
        EXPECT_TRUE(sub.untouched());
    }
}

TEST(BadInputBitCalc, DecimationCountsOffsetsAndStepsOfEverySize)
{
    // pointNum - idOffset and idOffset + k * everyN are formed without
    // overflow: an offset at or past the end picks nothing; a step beyond
    // the array picks the first sample only.
    struct Case {
        // Wrapped 32-bit arithmetic would show up here: INT_MIN - INT_MAX is -4294967295, which
        // wraps to 1 and would look like one element to pick. Steps 9 and 10 from offset 0 bracket
        // the end of the array: index 9 is below pointNum 10 and is picked, index 10 is not.
        int pointNum, idOffset, everyN;
        std::vector<int> picked; // indexes into data
    } cases[] = {
        {10, 10, 1, {}}, {10, 11, 1, {}}, {10, INT_MAX, 1, {}}, {0, 0, 1, {}},
        {-1, 0, 1, {}}, {INT_MIN, 0, 1, {}}, {INT_MIN, INT_MAX, 3, {}},
        {10, 9, INT_MAX, {9}}, {10, 0, INT_MAX, {0}}, {10, 0, 9, {0, 9}}, {10, 0, 10, {0}},
        {10, 3, 1, {3, 4, 5, 6, 7, 8, 9}}, {10, 9, 1, {9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pointNum " << c.pointNum << ", idOffset "
                                        << c.idOffset << ", everyN " << c.everyN);
        Guarded<int16_t> data(10, 0);
        // Each value encodes its own index, so a wrong pick shows which element was read.
        for (std::size_t i = 0; i < 10; ++i) {
            data[i] = static_cast<int16_t>(100 + i);
        }
        Guarded<int16_t> sub(10);
        EXPECT_EQ(MATHLIB_getEveryNSubArray(data.data(), c.pointNum, sub.data(), c.idOffset,
                                            c.everyN),
                  0);
        for (std::size_t k = 0; k < 10; ++k) {
            // Slots past the last pick must still hold the guard value, so the one loop checks the
            // picked values and that no extra ones were written.
            const int16_t expected = k < c.picked.size()
                                         ? static_cast<int16_t>(100 + c.picked[k])
                                         : krevtest::guard_value<int16_t>();
            EXPECT_EQ(sub[k], expected) << "slot " << k;
        }
        // Picks may write to the slots, so only the guards around the buffer are required to be
        // unchanged.
        EXPECT_TRUE(sub.guards_intact());
    }
}

} // namespace
