/*
 * Pins padding with blanks, cutting to a width and trimming trailing blanks.
 */
#include <gtest/gtest.h>

#include "io/platform.hpp"

TEST(Platform, FixedPadsAndCutsText) {
    EXPECT_EQ(io::fixed("ab", 4), "ab  ");
    EXPECT_EQ(io::fixed("abcdef", 4), "abcd");
    EXPECT_EQ(io::trim_right("ab  "), "ab");
}
