// SPDX-License-Identifier: BSD-3-Clause
/*
 * Bad input to the two small utilities of Krevlin_misc (stringReplace,
 * getSystemTime): a null text, characters the text cannot hold, a shared
 * text the caller changed.
 */
#include "Krevlin_misc.h"

#include "test_util.h"

#include <cstring>

namespace {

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
