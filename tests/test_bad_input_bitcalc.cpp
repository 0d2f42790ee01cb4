/*
 * Bad input to the array utilities (MATHLIB_u32ToShortArray,
 * MATHLIB_getEveryNSubArray) and the two small utilities of Krevlin_misc
 * (stringReplace, getSystemTime): null pointers in each position, counts,
 * offsets and steps of every sign and size, characters the text cannot hold.
 */
#include "Krevlin_misc.h"
#include "MathLib_dataProcess_bitCalc.h"

#include "bad_input.h"
#include "test_util.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using krevtest::Guarded;

TEST(BadInputBitCalc, SplitRefusesAndWritesNothing)
{
    struct Case {
        bool data, hi, lo;
        int pointNum;
    };
    std::vector<Case> cases;
    for (int n : {4, 0, -1, INT_MIN, INT_MAX}) {
        cases.push_back({false, true, true, n});
        cases.push_back({false, false, false, n});
    }
    for (int n : krevtest::kNonPositiveCounts) {
        cases.push_back({true, true, true, n});
        cases.push_back({true, true, false, n});
        cases.push_back({true, false, true, n});
    }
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
        for (std::size_t i = 0; i < 10; ++i) {
            data[i] = static_cast<int16_t>(100 + i);
        }
        Guarded<int16_t> sub(10);
        EXPECT_EQ(MATHLIB_getEveryNSubArray(data.data(), c.pointNum, sub.data(), c.idOffset,
                                            c.everyN),
                  0);
        for (std::size_t k = 0; k < 10; ++k) {
            const int16_t expected = k < c.picked.size()
                                         ? static_cast<int16_t>(100 + c.picked[k])
                                         : krevtest::guard_value<int16_t>();
            EXPECT_EQ(sub[k], expected) << "slot " << k;
        }
        EXPECT_TRUE(sub.guards_intact());
    }
}

TEST(BadInputMisc, StringReplaceWithCharactersTheTextCannotTake)
{
    stringReplace(nullptr, 'a', 'b'); // left alone
    struct Case {
        const char *text;
        char src, des;
        const char *result;
    } cases[] = {
        {"a/b/c", '\0', '_', "a/b/c"},       // the NUL never matches
        {"a/b/c", '/', '/', "a/b/c"},        // nothing to change
        {"a/b/c", '/', '\0', "a"},           // the first replacement ends the text
        {"", '/', '_', ""},
        {"\xff\x80x\xff", '\xff', 'y', "y\x80xy"}, // characters above 127
        {"aaaa", 'a', 'b', "bbbb"},
    };
    for (const Case &c : cases) {
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        std::memcpy(buf, c.text, std::strlen(c.text) + 1);
        stringReplace(buf, c.src, c.des);
        EXPECT_STREQ(buf, c.result) << c.text;
        EXPECT_EQ(buf[std::strlen(c.text) + 1], '#') << "nothing past the text is touched";
    }
}

TEST(BadInputMisc, SystemTimeAfterTheCallerChangedTheText)
{
    // The text is shared storage; a caller that cuts or overwrites it still
    // gets a whole text of the same shape from the next call.
    char *t = getSystemTime();
    ASSERT_NE(t, nullptr);
    std::memset(t, 'x', 10);
    t[3] = '\0';
    const char *again = getSystemTime();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::strlen(again), 25u) << again;
    EXPECT_EQ(again[24], '\n');
}

} // namespace
