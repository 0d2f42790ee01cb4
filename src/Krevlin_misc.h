/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file Krevlin_misc.h
 * @brief Two small utilities: the local time of day as text, and
 * in-place replacement of one character in a text.
 */
#ifndef KREVLIN_MISC_H
#define KREVLIN_MISC_H

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * The current local time as text, in the form of the runtime's asctime:
 * "Www Mmm dd hh:mm:ss yyyy\n" - weekday and month as three-letter English
 * abbreviations, the day right-aligned in two characters, the time of two
 * digits each, the four-digit year; 24 characters, a newline, then the NUL.
 *
 * When the system clock cannot be read or the time cannot be converted to a
 * local time of that form, the result is the fixed text
 * "??? ??? ?? ??:??:?? ????\n" of the same shape, which no date reads as.
 *
 * @return the text. It lives in shared static storage, not the caller's:
 *         asctime's buffer of the runtime library (or, for the fixed text, a
 *         buffer of this library). It must not be released, and it is
 *         overwritten by the next call of getSystemTime and by any other use
 *         of asctime or ctime in the process. Read (or copy) it before then.
 * Not reentrant: two threads calling it, or one calling it while another uses
 * asctime, ctime or localtime, overwrite each other's text.
 */
KREVLIN_API char *getSystemTime(void) KREVLIN_NOEXCEPT;

/**
 * Replace every occurrence of the character src in the text str by des, in
 * place, up to the terminating NUL, in one left-to-right pass (linear in the
 * text's length). The NUL itself is never a match.
 * @param[in,out] str  NUL-terminated text; a null str is left alone
 * @param[in]     src  the character to replace; the NUL character leaves the
 *                     text unchanged
 * @param[in]     des  its replacement; when equal to src the text is unchanged.
 *                     A NUL replacement ends the text at the first occurrence,
 *                     and the characters after it are not searched.
 */
KREVLIN_API void stringReplace(char *str, char src, char des) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KREVLIN_MISC_H */
