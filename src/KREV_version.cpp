// SPDX-License-Identifier: BSD-3-Clause
/*
 * KREV_version.cpp - the library's version at run time.
 */
#include "KREV_version.h"

#include "krevlin_version.h"

extern "C" const char *KREV_version(void) noexcept
{
    return KREVLIN_VERSION_STRING;
}
