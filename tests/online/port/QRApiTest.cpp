// The porting layer: the open-file table and its folders, numbers and addresses, texts, the
// UTF conversions and the debug formatter.
#include "online/port/QRApi.h"
#include "support/ServiceFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace online;

namespace {

// Callers pass bare names and the layer picks the folder: oconf.bar is found in "app", while
// serverConfig.sav is created in "save". A handle of 0 means the open failed.
TEST(QRApi, FilesOpenInTheirFolders)
{
    onlinetest::ServiceFolders folders("qrapi");
    folders.Write("app", "oconf.bar", "local");
    int conf = QR_API_FILE_OPEN("oconf.bar", "rb");
    ASSERT_NE(conf, 0);
    EXPECT_EQ(QR_API_FILE_GET_LENGTH(conf), 5);
    char text[8] = {};
    EXPECT_EQ(QR_API_FILE_READ(text, 1, 5, conf), 5);
    EXPECT_STREQ(text, "local");
    QR_API_FILE_CLOSE(conf);

    int save = QR_API_FILE_OPEN("serverConfig.sav", "wb");
    ASSERT_NE(save, 0);
    EXPECT_EQ(QR_API_FILE_WRITE("abc", 1, 3, save), 3);
    QR_API_FILE_CLOSE(save);
    EXPECT_TRUE(std::filesystem::exists(folders.root / "save" / "serverConfig.sav"));

    // Fills the whole table with one file opened again and again. It works only if the two handles
    // above were closed; a leaked one would make an open in this loop return 0.
    int handles[QR_API_MAX_FILES];
    for (int& h : handles) {
        h = QR_API_FILE_OPEN("serverConfig.sav", "rb");
        EXPECT_NE(h, 0);
    }
    EXPECT_EQ(QR_API_FILE_OPEN("serverConfig.sav", "rb"), 0); // a ninth
    for (int h : handles)
        QR_API_FILE_CLOSE(h);
    EXPECT_EQ(QR_API_FILE_OPEN("missing.sav", "rb"), 0);
    // Handle 0, the failed open, reads nothing, and closing a number outside the table does no
    // harm.
    EXPECT_EQ(QR_API_FILE_READ(text, 1, 1, 0), 0);
    QR_API_FILE_CLOSE(99);
}

TEST(QRApi, NumbersAndAddresses)
{
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, and
    // ITOA must not negate it blindly. A base it cannot write, such as 99, falls back to decimal.
    struct Case {
        int value, base;
        char const* text;
    } const cases[] = {{-255, 16, "-FF"}, {0, 10, "0"},      {35, 36, "Z"},
                       {5, 2, "101"},     {-2147483647 - 1, 10, "-2147483648"}, {42, 99, "42"}};
    for (Case const& c : cases) {
        char out[40];
        EXPECT_STREQ(QR_API_ITOA(c.value, out, c.base), c.text);
    }
    // The first part of the address goes into the lowest byte, so 10 is in bits 0 to 7 and 5 in
    // bits 24 to 31.
    unsigned ip = QR_API_IP_STR2INT("10.0.0.5");
    EXPECT_EQ(ip & 0xFF, 10u);
    EXPECT_EQ(ip >> 24, 5u);
    char out[16];
    EXPECT_STREQ(QR_API_IP_INT2STR(ip, out), "10.0.0.5");
    // A part keeps only its low 8 bits, 300 - 256 = 44, and missing parts are 0. A fifth part is
    // ignored.
    EXPECT_EQ(QR_API_IP_STR2INT("300.1"), 44u | 1u << 8);
    EXPECT_EQ(QR_API_IP_STR2INT("1.2.3.4.5"), 0x04030201u);
    EXPECT_STREQ(QR_API_GetNationality(out), "CN");
    // Exactly "1.500" and its zero.
    char small[6];
    EXPECT_STREQ(QR_API_FTOA(1.5f, small, sizeof small), "1.500");
    int a = QR_API_GET_TIME();
    EXPECT_GE(QR_API_GET_TIME() - a, 0);
}

TEST(QRApi, Texts)
{
    char text[] = "  a b";
    EXPECT_STREQ(QR_API_STRTRIM(text), "a b");
    // The number says how many separators to skip, and "a|b" has only one, so asking for two gives
    // null.
    EXPECT_STREQ(QR_API_STRCHRFIND("a|b|c", '|', 2), "c");
    EXPECT_EQ(QR_API_STRCHRFIND("a|b", '|', 2), nullptr);
    // With 1 the search finds the first dot, with 0 the last; the result starts at the dot itself.
    EXPECT_STREQ(QR_API_STRCHR("a.b.c", '.', 1), ".b.c");
    EXPECT_STREQ(QR_API_STRCHR("a.b.c", '.', 0), ".c");
    char lower[8];
    QR_API_TOLOWER("AbC1", lower);
    EXPECT_STREQ(lower, "abc1");
    char* copy = QR_API_STRNEW("x");
    EXPECT_STREQ(copy, "x");
    delete[] copy;
    EXPECT_EQ(QR_API_STRNEW(nullptr), nullptr);
    EXPECT_EQ(QR_API_STRLEN(nullptr), 0);
}

TEST(QRApi, UtfConversions)
{
    unsigned short const euro[] = {0x20AC, 'a', 0xE9, 0};
    char out[16];
    // Three units become 3 + 1 + 2 = 6 bytes. The old function, given no buffer, returns the size
    // to allocate, 7 with the zero.
    EXPECT_EQ(ConvertUnicodeToUTF8(out, euro, 3), 6);
    EXPECT_STREQ(out, "\xE2\x82\xAC" "a\xC3\xA9");
    EXPECT_EQ(ConvertUnicodeToUTF8_Old(nullptr, euro), 7);
    unsigned short units[8];
    EXPECT_EQ(ConvertUTF8ToUnicode(units, out, 6), 3);
    EXPECT_EQ(units[0], 0x20AC);
    EXPECT_EQ(units[3], 0);
    // The unfinished sequence at the end is dropped, so only the 'a' counts.
    EXPECT_EQ(ConvertUTF8ToUnicode(units, "a\xE2\x82", 3), 1); // cut short
    unsigned short* made = nullptr;
    // Allocates the result, which the caller frees with delete[].
    EXPECT_EQ(TranslateUtf82Unicode(&made, "\xC3\xA9!", 3, 1), 2);
    EXPECT_EQ(made[0], 0xE9);
    delete[] made;
    char* bytes = nullptr;
    EXPECT_EQ(TranslateUnicode2Utf8(&bytes, euro, 3, 1), 6);
    delete[] bytes;
}

TEST(QRApi, DebugFormatKnowsDecimalsAndTexts)
{
    char out[32];
    // A null text prints as nothing, and a conversion it does not know, "%x", is copied as it
    // stands. A size of 6 below leaves 5 characters and the zero.
    QR_DEBUG_FORMAT(out, sizeof out, "%d|%s|%s|%x%%", -12, "ab", static_cast<char const*>(nullptr));
    EXPECT_STREQ(out, "-12|ab||x%");
    QR_DEBUG_FORMAT(out, 6, "%s", "a long message");
    EXPECT_STREQ(out, "a lon");
}

} // namespace
