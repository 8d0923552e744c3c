/*
 * Checks that getString turns an enumeration value into its table text, and into "unknown" when
 * the table has no text for it. Each probe enumeration has its own getStringsInternal overload,
 * chosen by the pointer type, whose table ends with a null entry.
 */
#include "lumora/core/getStrings.h"

#include <gtest/gtest.h>

namespace enumname_test {

enum E_SIGNED_PROBE : int { ESP_A = 0, ESP_B = 1, ESP_NONE = 2 };
enum E_UNSIGNED_PROBE : unsigned { EUP_A = 0, EUP_NONE = 0xFFFFFFFFu };

const char* const* getStringsInternal(E_SIGNED_PROBE*)
{
    static const char* const names[] = {"a", "b", nullptr};
    return names;
}

const char* const* getStringsInternal(E_UNSIGNED_PROBE*)
{
    static const char* const names[] = {"first", nullptr};
    return names;
}

} // namespace enumname_test

TEST(GetString, ValuesWithoutATableEntryPrintAsUnknown)
{
    using namespace enumname_test;
    using lumora::core::getString;
    EXPECT_STREQ(getString(ESP_A), "a");
    EXPECT_STREQ(getString(ESP_B), "b");
    EXPECT_STREQ(getString(ESP_NONE), "unknown");
    // Values below zero or far past the null entry must be caught before they are used as an
    // index.
    EXPECT_STREQ(getString(static_cast<E_SIGNED_PROBE>(-1)), "unknown");
    EXPECT_STREQ(getString(static_cast<E_SIGNED_PROBE>(1000)), "unknown");
    EXPECT_STREQ(getString(EUP_A), "first");
    EXPECT_STREQ(getString(EUP_NONE), "unknown");
}
