/*
 * Pins the conversions between char and wchar_t strings as plain per-character casts without any
 * encoding: narrowing keeps the low eight bits and widening extends the sign, so bytes survive a
 * round trip but larger wide characters do not.
 */
#include "lumora/core/stringConversions.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumora::core;

TEST(StringConversions, NarrowingKeepsTheLowByte)
{
    // 0x141 and 0x41 both narrow to 0x41. 0x1F600 narrows to a zero byte inside the result, which
    // must not cut it short.
    const wchar_t wide[] = {0x141, 0x41, 0x1F600, static_cast<wchar_t>(-23), 0xFF, 0};
    const std::string n = stringw2stringc(wide);
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(static_cast<unsigned char>(n[0]), 0x41);
    EXPECT_EQ(static_cast<unsigned char>(n[1]), 0x41);
    EXPECT_EQ(static_cast<unsigned char>(n[2]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(n[3]), 0xE9);
    EXPECT_EQ(static_cast<unsigned char>(n[4]), 0xFF);
    EXPECT_EQ(string2stringc(wide), n);
}

TEST(StringConversions, WideningSignExtendsEachByte)
{
    // The literal is split because the a would otherwise be read as part of the hex escape.
    const std::wstring w = stringc2stringw("\xE9" "a\x80\x7F");
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0], -23);
    EXPECT_EQ(w[1], L'a');
    EXPECT_EQ(w[2], -128);
    EXPECT_EQ(w[3], 0x7F);
    EXPECT_EQ(stringw2stringc(w.c_str()), "\xE9" "a\x80\x7F");
}

TEST(StringConversions, EveryByteSurvivesWideningThenNarrowing)
{
    std::string all;
    // Starts at 1, since a zero byte would end the text for the pointer overloads.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::wstring w = stringc2stringw(all);
    ASSERT_EQ(w.size(), 255u);
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(w[b - 1], b < 0x80 ? b : b - 256);
    EXPECT_EQ(stringw2stringc(w.c_str()), all);
    EXPECT_EQ(stringc2stringw(all.c_str()), w);
}

TEST(StringConversions, NullGivesAnEmptyString)
{
    EXPECT_EQ(stringw2stringc(nullptr), "");
    EXPECT_EQ(string2stringc(nullptr), "");
    EXPECT_EQ(stringc2stringw(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(stringc2stringw(std::string()), L"");
}
