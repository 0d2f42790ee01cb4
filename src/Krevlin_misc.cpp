// SPDX-License-Identifier: BSD-3-Clause
/*
 * Krevlin_misc.cpp - local time of day as text, character replacement.
 */
#include "Krevlin_misc.h"

#include "detail/local_time.h"

#include <cstring>
#include <ctime>

namespace krevlin {
namespace detail {

char *unknown_time_text() noexcept
{
    // Refreshed on every use, so that a caller that changed the previous text
    // (cut its newline, say) still gets the whole fixed text.
    static char unknown[sizeof kUnknownTimeText];
    std::memcpy(unknown, kUnknownTimeText, sizeof unknown);
    return unknown;
}

char *local_time_text(std::time_t t) noexcept
{
    const std::tm *local = std::localtime(&t);
    // asctime's text has the documented shape only for a four-digit year; for
    // others some runtimes overrun their buffer, so those are not passed on.
    if (local != nullptr && local->tm_year >= 1000 - 1900 && local->tm_year <= 9999 - 1900) {
        char *text = std::asctime(local);
        if (text != nullptr && std::strlen(text) == sizeof kUnknownTimeText - 1 &&
            text[sizeof kUnknownTimeText - 2] == '\n') {
            return text;
        }
    }
    return unknown_time_text();
}

} // namespace detail
} // namespace krevlin

extern "C" {

char *getSystemTime(void) noexcept
{
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) {
        return krevlin::detail::unknown_time_text(); // the clock cannot be read
    }
    return krevlin::detail::local_time_text(now);
}

void stringReplace(char *str, char src, char des) noexcept
{
    if (str == nullptr || src == '\0' || src == des) {
        return;
    }
    // One pass: a replaced character never becomes a new match (des != src),
    // so this equals rescanning from the start after each replacement. A NUL
    // written in place ends the text there, and with it the search.
    for (char *p = str; *p != '\0'; ++p) {
        if (*p == src) {
            *p = des;
            if (des == '\0') {
                break;
            }
        }
    }
}

} // extern "C"
