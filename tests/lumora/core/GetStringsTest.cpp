/*
 * Checks that getStrings finds the table belonging to an enumeration through the
 * getStringsInternal overload declared beside it. The overload's pointer argument only selects the
 * function; its value is never read.
 */
#include "lumora/core/getStrings.h"

#include <gtest/gtest.h>

namespace enumstrings_test {

enum E_FRUIT { EF_APPLE, EF_PEAR };
enum E_EMPTY { EE_NONE };

const char* const* getStringsInternal(E_FRUIT*)
{
    static const char* const names[] = {"Apple", "Pear", nullptr};
    return names;
}

const char* const* getStringsInternal(E_EMPTY*)
{
    static const char* const names[] = {nullptr};
    return names;
}

} // namespace enumstrings_test

TEST(GetStrings, AnswersTheTableOfTheEnumerationsOwnOverload)
{
    using namespace enumstrings_test;
    const char* const* fruit = lumora::core::getStrings<E_FRUIT>();
    ASSERT_NE(fruit, nullptr);
    EXPECT_STREQ(fruit[EF_APPLE], "Apple");
    EXPECT_STREQ(fruit[EF_PEAR], "Pear");
    // Two names fill entries 0 and 1, so the ending null, which a caller walking the table stops
    // at, is entry 2.
    EXPECT_EQ(fruit[2], nullptr);
    // Each enumeration reaches its own table, and the same one on every call.
    EXPECT_EQ(lumora::core::getStrings<E_EMPTY>()[0], nullptr);
    EXPECT_EQ(lumora::core::getStrings<E_FRUIT>(), fruit);
}
