/*
 * Checks a comparison functor that returns true when two texts differ, so it is a test for
 * inequality and not an ordering. It compares characters, not addresses, and takes null for an
 * empty text.
 */
#include "Core/lstr.h"

#include <gtest/gtest.h>

namespace {

TEST(Lstr, AnswersWhetherTheTextsDiffer)
{
    lstr differ;
    char a[] = "alpha";
    char b[] = "alpha";
    EXPECT_FALSE(differ(a, b)) << "equal texts at different addresses";
    EXPECT_TRUE(differ("alpha", "alphb"));
    EXPECT_TRUE(differ("alpha", "alph"));
    EXPECT_TRUE(differ("Alpha", "alpha")) << "case matters";
    EXPECT_FALSE(differ(nullptr, "")) << "null reads as empty";
    EXPECT_TRUE(differ(nullptr, "x"));
}

} // namespace
