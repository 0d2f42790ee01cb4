// SPDX-License-Identifier: BSD-3-Clause
/*
 * The version: the generated header and the library agree.
 */
#include "KREV_version.h"
#include "krevlin_version.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, LibraryAndHeaderGiveOneVersion)
{
    const char *v = KREV_version();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, KREVLIN_VERSION_STRING);
    EXPECT_EQ(std::string(v), std::to_string(KREVLIN_VERSION_MAJOR) + "." +
                                  std::to_string(KREVLIN_VERSION_MINOR) + "." +
                                  std::to_string(KREVLIN_VERSION_PATCH));
    EXPECT_EQ(v, KREV_version()); // one static string, not a new one per call
}
