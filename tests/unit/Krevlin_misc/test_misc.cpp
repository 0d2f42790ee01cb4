// SPDX-License-Identifier: BSD-3-Clause
/*
 * The local time of day as text, and character replacement.
 */
#include "Krevlin_misc.h"

#include "detail/local_time.h"

#include "test_util.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace {

// Sets the process's time zone for one test and restores it afterwards.
class ScopedTimeZone {
public:
    // The zone is process-wide state, so no other thread may use the environment while an instance
    // lives. Instances may nest, as each restores what it found, provided the inner one ends
    // first.
    explicit ScopedTimeZone(const char *tz)
    {
        const char *old = std::getenv("TZ");
        // Tells an unset TZ from an empty one: the destructor must remove the variable in the
        // first case, not set it to an empty text.
        hadOld_ = old != nullptr;
        if (hadOld_) {
            // Copied before setenv, which may invalidate the pointer getenv returned.
            old_ = old;
        }
        setenv("TZ", tz, 1);
        // Makes the C library take up the new TZ at once; localtime_r, unlike localtime, need not
        // re-read it.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    bool hadOld_ = false;
    std::string old_;
};

// Numbered as in std::tm, with wday 0 for Sunday and mon 0 for January, except that year is the
// full year.
struct Fields {
    int wday, mon, mday, hour, min, sec, year;
};

// Reads exactly n decimal digits from at. The caller must make sure that at + n lies within s, as
// nothing here checks it. On failure value holds the digits read so far: "1x" returns false with
// 1.
bool digits(const std::string &s, std::size_t at, std::size_t n, int &value)
{
    value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// Reads "Www Mmm dd hh:mm:ss yyyy\n" strictly: 24 characters and a newline,
// English abbreviations, the day right-aligned with a blank, two-digit time.
bool parse(const std::string &s, Fields &f)
{
    static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The size is tested first, so the indexing here and below stays within the text.
    if (s.size() != 25 || s[24] != '\n' || s[3] != ' ' || s[7] != ' ' || s[10] != ' ' ||
        s[13] != ':' || s[16] != ':' || s[19] != ' ') {
        return false;
    }
    f.wday = f.mon = -1;
    for (int i = 0; i < 7; ++i) {
        if (s.compare(0, 3, kDays[i]) == 0) {
            f.wday = i;
        }
    }
    for (int i = 0; i < 12; ++i) {
        if (s.compare(4, 3, kMonths[i]) == 0) {
            f.mon = i;
        }
    }
    if (f.wday < 0 || f.mon < 0) {
        return false;
    }
    // A blank-padded day is made two digits for digits(): " 1" becomes "01". A day that itself
    // begins with 0 is refused, since asctime pads with a blank.
    const std::string day = s[8] == ' ' ? "0" + s.substr(9, 1) : s.substr(8, 2);
    if (s[8] == '0' || !digits(day, 0, 2, f.mday) || f.mday < 1 || f.mday > 31) {
        return false;
    }
    return digits(s, 11, 2, f.hour) && digits(s, 14, 2, f.min) && digits(s, 17, 2, f.sec) &&
           digits(s, 20, 4, f.year) && f.hour < 24 && f.min < 60 && f.sec < 61;
}

bool same_fields(const Fields &f, const std::tm &t)
{
    return f.wday == t.tm_wday && f.mon == t.tm_mon && f.mday == t.tm_mday &&
           f.hour == t.tm_hour && f.min == t.tm_min && f.sec == t.tm_sec &&
           f.year == t.tm_year + 1900;
}

TEST(GetSystemTime, IsAsctimeOfTheLocalTimeNow)
{
    for (const char *tz : {static_cast<const char *>(nullptr), "UTC0", "KRV-05:30", "QQQ+11"}) {
        // With a null tz this stays empty and the process's own zone applies. Otherwise the old
        // zone is restored at the end of each pass, before the next one is set.
        std::unique_ptr<ScopedTimeZone> zone;
        if (tz != nullptr) {
            zone = std::make_unique<ScopedTimeZone>(tz);
        }
        const char *label = tz != nullptr ? tz : "the process's zone";
        const std::time_t before = std::time(nullptr);
        const char *p = getSystemTime();
        const std::time_t after = std::time(nullptr);
        ASSERT_NE(p, nullptr) << label;
        // This must be a copy: getSystemTime returns shared storage, which the asctime call in the
        // loop overwrites. Comparing through p would compare the buffer with itself.
        const std::string text = p;
        Fields f{};
        EXPECT_TRUE(parse(text, f)) << label << ": \"" << text << "\"";
        bool matched = false;
        for (std::time_t t = before; t <= after && !matched; ++t) {
            matched = text == std::asctime(std::localtime(&t));
        }
        EXPECT_TRUE(matched) << label << ": \"" << text << "\" is not the local time of any "
                             << "second in [" << before << ", " << after << "]";
    }
}

TEST(GetSystemTime, FollowsTheZoneOffset)
{
    // The fields against the UTC calendar of the same instant shifted by the
    // zone's offset, formed without localtime.
    struct Zone {
        // In POSIX zone strings the sign counts westward, opposite to offset_s: "KRV-05:30" is
        // ahead of UTC by 5 * 3600 + 30 * 60 = 19800 s, and "QQQ+11" is behind by 11 * 3600 =
        // 39600 s.
        const char *tz;
        long offset_s; // local - UTC
    } zones[] = {{"UTC0", 0}, {"KRV-05:30", 19800}, {"QQQ+11", -39600}};
    for (const Zone &z : zones) {
        ScopedTimeZone zone(z.tz);
        const std::time_t before = std::time(nullptr);
        const std::string text = getSystemTime();
        const std::time_t after = std::time(nullptr);
        Fields f{};
        ASSERT_TRUE(parse(text, f)) << z.tz << ": \"" << text << "\"";
        bool matched = false;
        for (std::time_t t = before; t <= after && !matched; ++t) {
            // gmtime_r ignores TZ, so shifting the instant yields the local fields: 00:00:00 UTC
            // plus 19800 s reads 05:30:00.
            const std::time_t shifted = t + z.offset_s;
            std::tm utc{};
            ASSERT_NE(gmtime_r(&shifted, &utc), nullptr);
            matched = same_fields(f, utc);
        }
        EXPECT_TRUE(matched) << z.tz << ": \"" << text << "\"";
    }
}

TEST(GetSystemTime, TheTextIsTheRuntimesSharedAsctimeStorage)
{
    const char *p = getSystemTime();
    std::tm other{};
    other.tm_year = 1999 - 1900;
    other.tm_mon = 11;
    other.tm_mday = 31;
    // asctime prints the weekday it is given and does not derive it, so Friday is set by hand.
    other.tm_wday = 5;
    other.tm_hour = 23;
    other.tm_min = 59;
    other.tm_sec = 58;
    const char *q = std::asctime(&other);
    EXPECT_EQ(p, q) << "one buffer, overwritten by the next conversion";
    EXPECT_STREQ(p, "Fri Dec 31 23:59:58 1999\n");
}

TEST(LocalTimeText, FixedInstantsAndTheTextOfATimeThatCannotBeFormed)
{
    ScopedTimeZone zone("UTC0");
    // Held in a string of its own, so the cut made near the end of this test cannot alter it.
    const std::string unknown = krevlin::detail::kUnknownTimeText;
    // Years 1000 to 9999 give a date of exactly 25 characters. Each bound is tested with its
    // neighbour one second outside: -30610224001 falls in year 999 and 253402300800 in year 10000.
    struct Case {
        std::time_t t;
        std::string text;
        const char *what;
    } cases[] = {
        {1709211909, "Thu Feb 29 13:05:09 2024\n", "a leap day"},
        {0, "Thu Jan  1 00:00:00 1970\n", "the epoch, day padded with a blank"},
        {-30610224000, "Wed Jan  1 00:00:00 1000\n", "first four-digit year"},
        {253402300799, "Fri Dec 31 23:59:59 9999\n", "last four-digit year"},
        {-30610224001, unknown, "a three-digit year"},
        {253402300800, unknown, "a five-digit year"},
        {std::numeric_limits<std::time_t>::max(), unknown, "a year beyond int"},
        {std::numeric_limits<std::time_t>::min(), unknown, "a year below int"},
    };
    for (const Case &c : cases) {
        const char *p = krevlin::detail::local_time_text(c.t);
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(std::string(p), c.text) << c.what;
    }
    {
        // 13:05:09 UTC plus 5:30 is 18:35:09. This zone ends with the block, and the outer UTC0
        // applies again below.
        ScopedTimeZone india("KRV-05:30");
        EXPECT_STREQ(krevlin::detail::local_time_text(1709211909), "Thu Feb 29 18:35:09 2024\n");
    }

    // The fixed text has the shape of a date and reads as none.
    EXPECT_EQ(unknown.size(), 25u);
    EXPECT_EQ(unknown.back(), '\n');
    Fields f{};
    EXPECT_FALSE(parse(unknown, f));

    // A caller that cut the newline of the fixed text gets it whole next time.
    char *p = krevlin::detail::local_time_text(253402300800);
    p[24] = '\0';
    EXPECT_EQ(std::string(krevlin::detail::local_time_text(253402300800)), unknown);
    EXPECT_EQ(std::string(krevlin::detail::unknown_time_text()), unknown);
}

TEST(StringReplace, Cases)
{
    struct Case {
        std::string text;
        char src;
        char des;
        std::string after;
        const char *what;
    } cases[] = {
        {"a/b/c", '/', '_', "a_b_c", "every occurrence"},
        {"abc", '/', '_', "abc", "no occurrence"},
        {"", '/', '_', "", "empty text"},
        {"///", '/', '_', "___", "only occurrences"},
        {"/a/", '/', '_', "_a_", "at both ends"},
        {"aaaa", 'a', 'b', "bbbb", "every character"},
        {"a/b/c", '/', '/', "a/b/c", "src equal to des"},
        {"a/b/c", '\0', '_', "a/b/c", "src the NUL character"},
        {"x\xff" "y\xff", '\xff', '\x01', "x\x01y\x01", "characters with the top bit set"},
        {"abab", 'a', 'b', "bbbb", "a replacement that is another match's character"},
    };
    for (const Case &c : cases) {
        // The call edits in place, so it gets a copy. For the empty text &buf[0] is the
        // terminating NUL, which must stay.
        std::string buf = c.text;
        stringReplace(&buf[0], c.src, c.des);
        EXPECT_EQ(buf, c.after) << c.what;
    }
}

TEST(StringReplace, StopsAtTheTerminatingNul)
{
    // The bytes after the NUL are not part of the text.
    char buf[] = {'a', '/', '\0', '/', 'b', '\0'};
    stringReplace(buf, '/', '_');
    // All six bytes are compared, with an explicit length, because a plain C string comparison
    // would stop at the first NUL and miss a change behind it.
    EXPECT_EQ(std::string(buf, sizeof buf), std::string("a_\0/b\0", 6));
    stringReplace(buf, '\0', '_');
    EXPECT_EQ(std::string(buf, sizeof buf), std::string("a_\0/b\0", 6));

    // A NUL written in place ends the text: what follows is no longer searched,
    // exactly as a search from the start after each replacement would find.
    char cut[] = "a/b/c";
    // The array holds six bytes with its NUL. The slash at index 1 becomes the end of the text, so
    // the one at index 3 must remain.
    stringReplace(cut, '/', '\0');
    EXPECT_EQ(std::string(cut, sizeof cut), std::string("a\0b/c\0", 6));
}

TEST(StringReplace, NullTextIsLeftAlone)
{
    stringReplace(nullptr, '/', '_'); // returns, reads nothing
    SUCCEED();
}

TEST(StringReplace, LongTexts)
{
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> pick(0, 3);
    // The slash stands twice, so about half the characters are matches.
    const char alphabet[] = {'/', 'a', 'b', '/'};
    for (std::size_t n : {std::size_t{1} << 10, std::size_t{1} << 20}) {
        std::string text(n, ' ');
        for (char &ch : text) {
            ch = alphabet[pick(gen)];
        }
        std::string expected = text;
        std::replace(expected.begin(), expected.end(), '/', '_');
        stringReplace(&text[0], '/', '_');
        EXPECT_EQ(text, expected) << n << " characters";
    }
    // A long text of nothing but matches: the rescanning form would take
    // n^2 / 2 steps here; a single pass is immediate.
    std::string all(std::size_t{1} << 22, '/');
    // Here n is 4194304, so n^2 / 2 is about 8.8e12 steps. No time is measured: a rescanning form
    // would show as a test that does not finish in reasonable time.
    stringReplace(&all[0], '/', '_');
    EXPECT_EQ(all, std::string(std::size_t{1} << 22, '_'));
}

} // namespace
