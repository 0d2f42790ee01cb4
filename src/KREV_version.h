/* SPDX-License-Identifier: BSD-3-Clause */
/**
 * @file KREV_version.h
 * @brief The version of the library a program runs with.
 *
 * The version a program was compiled against is in the generated header
 * krevlin_version.h (KREVLIN_VERSION_STRING and its parts); comparing the two
 * tells whether the library loaded at run time is the one the program was
 * built for.
 */
#ifndef KREV_VERSION_H
#define KREV_VERSION_H

#include "krevlin_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * The library's version as text, "MAJOR.MINOR.PATCH" (equal to
 * KREVLIN_VERSION_STRING of the krevlin_version.h it was built with).
 * @return a static string of the library; never null, never to be released.
 */
KREVLIN_API const char *KREV_version(void) KREVLIN_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KREV_VERSION_H */
