// Request texts: the blob packing both ways (sizes, bit order, round trips), and the field
// readers with their bounds.
#include "online/port/SSEncDec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace online;

namespace {

// Turns symbols back into their 6-bit values, so the tables below can state bits without depending
// on the order of the alphabet.
std::vector<int> Values(char const* blob)
{
    std::vector<int> out;
    for (char const* p = blob; *p; ++p)
        out.push_back(SSEncDec_GetKeyFromChar(*p));
    return out;
}

TEST(RequestBlob, AlphabetIsSixtyFourUrlSafeSymbols)
{
    std::string seen;
    for (int i = 0; i < 64; ++i) {
        char c = SSEncDec_GetCharFromKeyByIndex(i);
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << c;
        EXPECT_EQ(seen.find(c), std::string::npos);
        EXPECT_EQ(SSEncDec_GetKeyFromChar(c), i);
        seen += c;
    }
    // A character outside the alphabet reads as 0, the same as the first symbol, so the result
    // cannot tell a bad character from a real one.
    EXPECT_EQ(SSEncDec_GetKeyFromChar('|'), 0);
}

TEST(RequestBlob, PackingSizesAndBits)
{
    // Bits are packed lowest first. For 0x01 0x02 the first symbol is the low six bits, 1; the
    // second joins the top two bits of 0x01 (0) with the low four of 0x02 shifted up by two, 2 <<
    // 2 = 8; the third is what remains, 0. Three bytes fill four symbols exactly, yet a fifth, 0,
    // still follows.
    struct Case {
        std::vector<unsigned char> bytes;
        std::vector<int> symbols;
    } const cases[] = {
        {{}, {}},
        {{0xFF}, {63, 3}},
        {{0x01, 0x02}, {1, 8, 0}},
        {{0xAB, 0xCD, 0xEF}, {0x2B, 0x36, 0x3C, 0x3B, 0}},
        {{1, 2, 3, 4}, {1, 8, 48, 0, 4, 0}},
    };
    for (Case const& c : cases) {
        char* blob = SSEncDec_ByteArray2Blob(c.bytes.data(), static_cast<int>(c.bytes.size()));
        ASSERT_NE(blob, nullptr);
        EXPECT_EQ(Values(blob), c.symbols) << c.bytes.size();
        unsigned char* back = nullptr;
        int n = SSEncDec_Blob2ByteArray(&back, blob);
        ASSERT_EQ(n, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::vector<unsigned char>(back, back + n), c.bytes);
        // One zero byte beyond the n counted lets the result be read as text; the array belongs to
        // the caller.
        EXPECT_EQ(back[n], 0);
        delete[] back;
        delete[] blob;
    }
    std::vector<int> six;
    for (int len = 0; len < 9; ++len) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(len), 0x5A);
        char* blob = SSEncDec_ByteArray2Blob(bytes.data(), len);
        six.push_back(static_cast<int>(std::strlen(blob)));
        delete[] blob;
    }
    // For len above 0 the size is len * 8 / 6 + 1 in whole numbers: 3 bytes give 24 / 6 + 1 = 5
    // and 4 give 5 + 1 = 6. No bytes give an empty blob.
    EXPECT_EQ(six, (std::vector<int>{0, 2, 3, 5, 6, 7, 9, 10, 11}));
}

TEST(RequestBlob, UnpackingShortBlobsAndRandomRoundTrips)
{
    unsigned char* bytes = nullptr;
    EXPECT_EQ(SSEncDec_Blob2ByteArray(&bytes, ""), 0);
    // Even an empty blob allocates its zero byte, so there is an array to free.
    EXPECT_EQ(bytes[0], 0);
    delete[] bytes;
    std::string two = {SSEncDec_GetCharFromKeyByIndex(0x15), SSEncDec_GetCharFromKeyByIndex(0x3E)};
    EXPECT_EQ(SSEncDec_Blob2ByteArray(&bytes, two.c_str()), 1);
    // Twelve bits hold one whole byte: 0x15 plus the low two bits of 0x3E moved up, 0x80, make
    // 0x95. The four bits left over are dropped.
    EXPECT_EQ(bytes[0], 0x15 | (0x3E & 3) << 6);
    delete[] bytes;

    // The fixed seed repeats the same inputs in each run, so a failure can be reproduced. Lengths
    // run from 0 to 63.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<unsigned char> in(random() % 64);
        for (unsigned char& b : in)
            b = static_cast<unsigned char>(random());
        char* blob = SSEncDec_ByteArray2Blob(in.data(), static_cast<int>(in.size()));
        unsigned char* out = nullptr;
        int n = SSEncDec_Blob2ByteArray(&out, blob);
        ASSERT_EQ(std::vector<unsigned char>(out, out + n), in);
        delete[] out;
        delete[] blob;
    }
    char* text = SSEncDec_String2Blob("f|15|i|7|");
    char* back = SSEncDec_Blob2String(text);
    EXPECT_STREQ(back, "f|15|i|7|");
    delete[] text;
    delete[] back;
}

TEST(RequestFields, ReadingFields)
{
    // The index is where the field begins in the text: in "a|bc|d" field 1 starts at 2. An empty
    // field gives -1 just like a missing one, so callers cannot tell "a||b" from a text that is
    // too short.
    struct Case {
        char const* text;
        int n;
        char const* field;
        int index;
    } const cases[] = {
        {"a|bc|d", 1, "bc", 2}, {"a|bc|d", 2, "d", 5},     {"a|bc|d", 3, "", -1}, {"a|bc|d", 0, "a", 0},
        {"a||b", 1, "", -1},    {"f|15|i|7|", 1, "15", 2}, {"f|15|i|7|", 4, "", -1}, {"", 0, "", -1},
    };
    for (Case const& c : cases) {
        char out[16];
        EXPECT_EQ(QR_API_PARSE_DATA(c.text, out, sizeof out, c.n, '|'), c.index) << c.text << " " << c.n;
        EXPECT_STREQ(out, c.field) << c.text << " " << c.n;
        // The copy is allocated even when the result is -1, then as an empty text, so it is freed
        // in all cases.
        char* copy = nullptr;
        EXPECT_EQ(QR_API_PARSE_DATA_NEW(c.text, &copy, c.n, '|'), c.index);
        EXPECT_STREQ(copy, c.field);
        delete[] copy;
    }
    char out[4];
    // Returns 0 on success, not the field's position as QR_API_PARSE_DATA does.
    EXPECT_EQ(getValue("f|15|i|7|", out, sizeof out, 1, '|'), 0);
    EXPECT_STREQ(out, "15");
    // A field longer than the buffer is cut, never written past it.
    EXPECT_EQ(QR_API_PARSE_DATA("x|abcdefgh|", out, sizeof out, 1, '|'), 2);
    // Four bytes hold three characters and the zero; the returned index does not show that the
    // field was cut.
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(QR_API_PARSE_DATA(nullptr, out, sizeof out, 0, '|'), -1);
}

} // namespace
