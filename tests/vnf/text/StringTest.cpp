/*
 * Checks the bounded copy, append, length and comparison functions on C strings, mostly at the
 * edges of a buffer. The copying functions return 0 when the text fitted and 1 when it was cut or
 * could not be copied, and the tests compare that code together with the buffer's content. Heap
 * blocks of exact size stand in where an access past the end should be caught by a memory checker.
 * Later checks in a test often reuse the buffer left by earlier ones, so their order matters.
 */
#include "vnf/text/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(String, StrncpySHonoursItsCount)
{
    // A token taken from a longer, unterminated buffer: only count characters may be read.
    std::vector<char> source = {'a', 'b', 'c', 'd'};  // heap block without terminator
    char dst[16];
    std::memset(dst, 'Z', sizeof dst);
    EXPECT_EQ(vnf::Strncpy_s(dst, sizeof dst, source.data(), 2), 0);
    EXPECT_STREQ(dst, "ab");
    // The source has no terminator, so the one that ends dst must be added by the copy itself.
    EXPECT_EQ(vnf::Strncpy_s(dst, sizeof dst, source.data(), 4), 0);
    EXPECT_STREQ(dst, "abcd");
    EXPECT_EQ(vnf::Strncpy_s(dst, sizeof dst, "xy", 10), 0) << "a shorter text stops at its end";
    EXPECT_STREQ(dst, "xy");
    EXPECT_EQ(vnf::Strncpy_s(dst, sizeof dst, "xy", 0), 0);
    EXPECT_STREQ(dst, "");
}

TEST(String, StrncpySCutsToTheBuffer)
{
    char dst[3];
    // Three bytes hold two characters and the terminator. Asking for three characters is a cut and
    // returns 1; asking for two fits exactly and returns 0, though the source is longer.
    EXPECT_EQ(vnf::Strncpy_s(dst, sizeof dst, "abcdef", 3), 1);
    EXPECT_STREQ(dst, "ab");
    EXPECT_EQ(vnf::Strncpy_s(dst, sizeof dst, "abcdef", 2), 0);
    EXPECT_STREQ(dst, "ab");
}

TEST(String, StrcpySStaysInsideTheBuffer)
{
    char big[8];
    EXPECT_EQ(vnf::Strcpy_s(big, sizeof big, "hello"), 0);
    EXPECT_STREQ(big, "hello");

    // A heap block of exactly 4 bytes: AddressSanitizer catches any write past it.
    std::vector<char> four(4, 'Z');
    EXPECT_EQ(vnf::Strcpy_s(four.data(), four.size(), "abcdef"), 1);
    EXPECT_STREQ(four.data(), "abc");
    EXPECT_EQ(vnf::Strcpy_s(four.data(), four.size(), "abc"), 0);
    EXPECT_STREQ(four.data(), "abc");

    EXPECT_EQ(vnf::Strcpy_s(four.data(), 0, "x"), 1);
    EXPECT_STREQ(four.data(), "abc") << "size 0 writes nothing";
    // A null source counts as a failure, but the buffer is still emptied so that no old text
    // remains in it.
    EXPECT_EQ(vnf::Strcpy_s(four.data(), four.size(), nullptr), 1);
    EXPECT_STREQ(four.data(), "");

    char arr[64];
    EXPECT_EQ(vnf::Strcpy_s(arr, "array form"), 0);
    EXPECT_STREQ(arr, "array form");
}

TEST(String, StrcatSAppendsAndReportsCuts)
{
    char buf[8] = "abc";
    EXPECT_EQ(vnf::Strcat_s(buf, sizeof buf, "de"), 0);
    EXPECT_STREQ(buf, "abcde");
    // Five of the eight bytes are in use and one is kept for the terminator, so only f and g are
    // added.
    EXPECT_EQ(vnf::Strcat_s(buf, sizeof buf, "fghij"), 1);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(vnf::Strcat_s(buf, sizeof buf, ""), 0);

    char full[4] = {'w', 'x', 'y', 'z'};  // no terminator inside the buffer
    // With no terminator inside the size there is no end to append at; the call reports 1 and the
    // last byte is sacrificed to end the string.
    EXPECT_EQ(vnf::Strcat_s(full, sizeof full, "q"), 1);
    EXPECT_EQ(full[3], '\0');
}

TEST(String, StrnlenSCountsTheTerminatorUpToMax)
{
    // The terminator is included in the count when it lies within max: abc gives 4, not 3 as the C
    // function of similar name would. With max 2 the scan stops at 2.
    EXPECT_EQ(vnf::Strnlen_s("abc", 10), 4u);
    EXPECT_EQ(vnf::Strnlen_s("abc", 2), 2u);
    EXPECT_EQ(vnf::Strnlen_s("abc", 4), 4u);
    EXPECT_EQ(vnf::Strnlen_s("abc", 0), 0u);
    EXPECT_EQ(vnf::Strnlen_s("", 5), 1u);
    EXPECT_EQ(vnf::Strnlen_s(nullptr, 5), 0u);
    std::vector<char> raw(3, 'x');  // no terminator: must not read past max
    EXPECT_EQ(vnf::Strnlen_s(raw.data(), raw.size()), 3u);
}

TEST(String, CaseInsensitiveComparisons)
{
    // want is compared for equality, so the results must be exactly -1, 0 or 1, not just have the
    // right sign. A null text compares equal to an empty one.
    struct Case {
        char const* a;
        char const* b;
        int want;
    };
    Case const cases[] = {
        {"Hello", "hELLO", 0},
        {"a", "B", -1},
        {"b", "A", 1},
        {"abc", "ab", 1},
        {"ab", "abc", -1},
        {"", "", 0},
        {"\x80", "A", -1},  // bytes from 0x80 up sort before ASCII
        {"A", "\xff", 1},
        {"_", "a", 1},      // folding is to upper case: '_' (0x5f) is above 'A'
        {nullptr, "", 0},
    };
    for (auto const& c : cases)
        EXPECT_EQ(vnf::Stricmp(c.a, c.b), c.want) << (c.a ? c.a : "null") << " vs " << c.b;

    // The first three characters match after folding; with a count of 4, X against Y decides and
    // gives -1.
    EXPECT_EQ(vnf::Strnicmp("abcX", "ABCy", 3), 0);
    EXPECT_EQ(vnf::Strnicmp("abcX", "ABCy", 4), -1);
    EXPECT_EQ(vnf::Strnicmp("ab", "AB", 10), 0);
    // Only the ASCII letters need folding here; ß is matched by itself.
    EXPECT_EQ(vnf::Wcsicmp(L"Straße", L"STRAßE"), 0);
    EXPECT_EQ(vnf::Wcsicmp(L"a", L"B"), -1);
    EXPECT_EQ(vnf::Wcsicmp(L"\x4e2d", L"a"), 1);
}

TEST(String, ToUpperOnlyFoldsAsciiLetters)
{
    EXPECT_EQ(vnf::toupper('a'), 'A');
    EXPECT_EQ(vnf::toupper('z'), 'Z');
    EXPECT_EQ(vnf::toupper('A'), 'A');
    EXPECT_EQ(vnf::toupper('{'), '{');
    EXPECT_EQ(vnf::toupper(0xe9), 0xe9);
    // -23 is the byte 0xe9 seen as a signed char. Both forms must come back unchanged.
    EXPECT_EQ(vnf::toupper(-23), -23);
}

TEST(String, PlainWrappers)
{
    char text[] = "a/b/c";
    EXPECT_EQ(vnf::Strlen(text), 5u);
    EXPECT_EQ(vnf::Strrchr(text, '/'), text + 3);
    EXPECT_EQ(vnf::Strchr(text, '/'), text + 1);
    EXPECT_EQ(vnf::Strstr(text, "b/"), text + 2);
    char const* ctext = text;
    EXPECT_EQ(vnf::Strstr(ctext, "zz"), nullptr);
    EXPECT_LT(vnf::Strcmp("a", "b"), 0);
    EXPECT_EQ(vnf::Strncmp("abX", "abY", 2), 0);
    char copy[8];
    EXPECT_STREQ(vnf::Strcpy(copy, "hi"), "hi");
}

} // namespace
