/*
 * Checks the storage, hashing and UTF-8 handling of String, and the bounded C-string helpers that
 * go with it. Hashes are compared with referenceHash, a separate implementation in plain standard
 * C++, so a mistake in one does not hide in the other. The decoder and encoder are driven by
 * tables, and the encoder's output is passed back through the decoder. Tests of size limits place
 * marker bytes after the destination or check the exact length at the cut.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/VectaHost.h"
#include "vecta/core/String.h"

using namespace vecta;

namespace {

class StringTest : public vectatest::VectaTest {};

// The hash as documented: from the last byte to the first, ASCII folded to lower case.
int referenceHash(std::string const& s)
{
    std::uint32_t h = 5381;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        // Going through unsigned char keeps bytes above 0x7F from being sign-extended into the
        // hash.
        unsigned char b = static_cast<unsigned char>(*it);
        if (b >= 'A' && b <= 'Z')
            b = static_cast<unsigned char>(b + 32);
        // Multiplication binds tighter than the exclusive or: the old hash is multiplied by 33,
        // then the byte is mixed in.
        h = h * 33u ^ b;
    }
    // Only 24 bits are kept, and bit 23 serves as the sign: 0x800000 becomes -0x800000 and
    // 0xFFFFFF becomes -1.
    h &= 0xFFFFFF;
    return (h & 0x800000) ? static_cast<int>(h) - 0x1000000 : static_cast<int>(h);
}

TEST_F(StringTest, ShortTextsStayInlineAndLongerOnesMoveToTheHeap)
{
    String s("abcdefghijklmn"); // 14 bytes
    EXPECT_TRUE(s.isInline());
    s.appendWideChar(std::uint32_t{'o'});
    EXPECT_FALSE(s.isInline());
    // The heap capacity includes the terminator: 15 characters fit 16 bytes exactly, while 16
    // characters need 17 and so get 32.
    EXPECT_EQ(s.heapCapacity(), 16);
    EXPECT_STREQ(s.c_str(), "abcdefghijklmno");
    s.resize(16);
    EXPECT_EQ(s.heapCapacity(), 32);
    // Shrinking to 14 cuts the text and moves it back into the inline storage.
    s.resize(14);
    EXPECT_TRUE(s.isInline());
    EXPECT_STREQ(s.c_str(), "abcdefghijklmn");
    EXPECT_EQ(s.length(), 14);
    String t;
    t.resize(15);
    EXPECT_EQ(t.heapCapacity(), 16);
}

TEST_F(StringTest, HashMatchesTheFoldedReferenceAndIgnoresCase)
{
    for (std::string text : {"", "a", "ab", "ABC", "abc", "movieclip_with_a_long_name", "\xC3\xA9t\xC3\xA9",
                             "_root.menu.btn_play", "Z"}) {
        String s(text.c_str());
        EXPECT_EQ(s.getHash(), referenceHash(text)) << text;
    }
    // With no bytes to mix in, the seed itself is the hash.
    EXPECT_EQ(String("").getHash(), 5381);
    EXPECT_EQ(String("ABC").getHash(), String("abc").getHash());
    // Worked by hand for two letters: the last byte, b, enters first and a second.
    std::uint32_t ab = ((5381u * 33u) ^ 'b') * 33u ^ 'a';
    EXPECT_EQ(String("ab").getHash(), static_cast<int>(ab & 0xFFFFFF) - ((ab & 0x800000) ? 0x1000000 : 0));
}

TEST_F(StringTest, HashIsSignExtendedFrom24Bits)
{
    // Find a short text whose hash has bit 23 set.
    bool found = false;
    // Tries two-letter prefixes until the reference turns negative. The flag checked at the end
    // keeps the test from passing without having met such a text.
    for (char c = 'a'; c <= 'z' && !found; ++c) {
        for (char d = 'a'; d <= 'z' && !found; ++d) {
            char text[4] = {c, d, 'x', 0};
            int h = String(text).getHash();
            if (referenceHash(text) < 0) {
                EXPECT_LT(h, 0);
                EXPECT_GE(h, -0x800000);
                found = true;
            }
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(StringTest, CopiesTakeTheHashButNotThePermanentFlag)
{
    String a("Label");
    a.setPermanent(true);
    String b(a);
    // The permanent flag belongs to the object and not to its text: a copy does not receive it,
    // and assigning to a permanent string does not clear it.
    EXPECT_FALSE(b.isPermanent());
    EXPECT_EQ(b.getHash(), a.getHash());
    String c;
    c.setPermanent(true);
    c = a;
    EXPECT_TRUE(c.isPermanent());
    EXPECT_EQ(c, a);
    c = "other";
    // The hash taken over from Label must not outlive the text it was computed for.
    EXPECT_EQ(c.getHash(), referenceHash("other"));
}

TEST_F(StringTest, AssignmentAndErase)
{
    String s("hello, world and more text");
    // The source points into the string's own buffer, so the assignment must not destroy those
    // bytes before it has copied them.
    s = s.c_str() + 7;
    EXPECT_STREQ(s.c_str(), "world and more text");
    // Removes nine characters from index 5, the words and more with their leading spaces. The ten
    // left fit inline again, and the hash has to follow the new text.
    s.erase(5, 9);
    EXPECT_STREQ(s.c_str(), "world text");
    EXPECT_TRUE(s.isInline());
    EXPECT_EQ(s.getHash(), referenceHash("world text"));
    StringI i("Show");
    EXPECT_TRUE(i == StringI("sHOW"));
    EXPECT_FALSE(String("Show") == String("sHOW"));
    EXPECT_EQ(String::stricmp("ABC", "abd") < 0, true);
}

// Invalid input yields 0xFFFD and decoding goes on. In E2 28 A1 the bad second byte is not
// swallowed but decoded as a parenthesis. A sequence cut off by the end of the text yields nothing
// at all.
TEST_F(StringTest, DecoderTable)
{
    struct Case {
        char const* bytes;
        std::vector<std::uint32_t> codes;
    } const cases[] = {
        {"\xC3\xA9", {0xE9}},
        {"\xC0\x80", {0xFFFD}},
        {"\xE2\x28\xA1", {0xFFFD, '(', 0xFFFD}},
        {"\xE2\x82", {}},
        {"a\xF0\x9F\x98\x80z", {'a', 0x1F600, 'z'}},
        {"\xED\xA0\x80", {0xFFFD}},       // a surrogate
        {"\xEF\xBF\xBF", {0xFFFD}},       // U+FFFF
        {"\xF8\x88\x80\x80\x80", {0x200000}},
        {"\xFE\xFF", {0xFFFD, 0xFFFD}},
        {"\x80x", {0xFFFD, 'x'}},
        {"\xF4\x90\x80\x80", {0x110000}}, // above U+10FFFF is accepted
    };
    for (Case const& c : cases) {
        char const* cursor = c.bytes;
        std::vector<std::uint32_t> got;
        // Bounds the loop, so a decoder that stopped advancing would fail the comparison instead
        // of hanging.
        for (int guard = 0; guard < 16; ++guard) {
            std::uint32_t cp = decodeNextUnicodeCharacter(&cursor);
            if (cp == 0)
                break;
            got.push_back(cp);
        }
        EXPECT_EQ(got, c.codes) << c.bytes;
        // Calling again at the end still returns 0, so the cursor must not have passed the
        // terminator.
        EXPECT_EQ(decodeNextUnicodeCharacter(&cursor), 0u);
    }
    // Both bytes of the overlong form are consumed for the one replacement character.
    char const* overlong = "\xC0\x80z";
    decodeNextUnicodeCharacter(&overlong);
    EXPECT_EQ(*overlong, 'z');
}

TEST_F(StringTest, EncoderTable)
{
    struct Case {
        std::uint32_t cp;
        std::string bytes;
    } const cases[] = {
        {0x41, "A"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD800, "\xED\xA0\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x80000000u, ""},
    };
    for (Case const& c : cases) {
        // The longest sequence is six bytes, so the zeroed buffer stays terminated for the decoder
        // below.
        char buffer[8] = {};
        int index = 0;
        encodeUnicodeCharacter(buffer, &index, c.cp);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(index)), c.bytes) << c.cp;
        // Round trip through the decoder.
        if (index > 0 && !(c.cp >= 0xD800 && c.cp <= 0xDFFF)) {
            // Surrogates are left out because the encoder writes them but the decoder turns them
            // into 0xFFFD. The value with bit 31 set encodes to nothing, so it has no bytes to
            // read back.
            char const* cursor = buffer;
            EXPECT_EQ(decodeNextUnicodeCharacter(&cursor), c.cp);
        }
    }
}

TEST_F(StringTest, Utf8Operations)
{
    String s("h\xC3\xA9llo");
    // The limit counts bytes and the result counts characters: three bytes hold h and the two-byte
    // letter.
    EXPECT_EQ(String::charCountUTF8(s.c_str(), 3), 2);
    EXPECT_EQ(String::charCountUTF8(s.c_str(), s.length()), 5);
    EXPECT_EQ(String::charCountUTF8(s.c_str(), 0), 0);
    EXPECT_EQ(s.charAtUTF8(1), 0xE9u);
    // A negative index reads the first character, and one past the end gives 0.
    EXPECT_EQ(s.charAtUTF8(-3), std::uint32_t{'h'});
    EXPECT_EQ(s.charAtUTF8(9), 0u);
    // The end index is exclusive, so 1 to 3 takes two characters; an end of 50 is cut to the
    // length.
    EXPECT_STREQ(s.substringUTF8(1, 3).c_str(), "\xC3\xA9l");
    EXPECT_STREQ(s.substringUTF8(2, 2).c_str(), "");
    EXPECT_STREQ(s.substringUTF8(3, 50).c_str(), "lo");
    // Case conversion changes ASCII letters only, so the accented one stays.
    EXPECT_STREQ(s.toUpperUTF8().c_str(), "H\xC3\xA9LLO");
    EXPECT_STREQ(String("MiXeD 12").toLowerUTF8().c_str(), "mixed 12");

    // The two halves of the surrogate pair are encoded separately as three bytes each, not joined
    // into one character. The 32-bit input below gives the four-byte form.
    std::uint16_t utf16[] = {'a', 0xE9, 0xD83D, 0xDE00, 0};
    String out;
    String::encodeUTF8FromWchar(&out, utf16);
    EXPECT_EQ(std::string(out.c_str()), std::string("a\xC3\xA9\xED\xA0\xBD\xED\xB8\x80"));
    std::uint32_t utf32[] = {'a', 0x1F600, 0};
    // The reused output is replaced and not appended to, and its hash matches the new text.
    String::encodeUTF8FromWchar(&out, utf32);
    EXPECT_EQ(std::string(out.c_str()), std::string("a\xF0\x9F\x98\x80"));
    EXPECT_EQ(out.getHash(), referenceHash("a\xF0\x9F\x98\x80"));
}

TEST_F(StringTest, FormatUnicodeTextNeverOverrunsItsDestination)
{
    // A space before such punctuation becomes a no-break space, C2 A0, while other spaces stay.
    // The separator character becomes the byte 0x11.
    EXPECT_STREQ(String("Bonjour !").formatUnicodeText('|').c_str(), "Bonjour\xC2\xA0!");
    EXPECT_STREQ(String("a|b").formatUnicodeText('|').c_str(), "a\x11" "b");
    EXPECT_STREQ(String("x ? y :z").formatUnicodeText('|').c_str(), "x\xC2\xA0? y\xC2\xA0:z");

    // The function is told of four bytes only; the fifth is a marker that must survive.
    char small[5];
    std::memset(small, 'Z', sizeof small);
    String::formatUnicodeText("ab !!", small, 4, '|');
    EXPECT_STREQ(small, "ab"); // the two-byte space does not fit whole
    EXPECT_EQ(small[4], 'Z');

    std::string longText(5000, 'x');
    // Longer results are cut at 2047 bytes.
    EXPECT_EQ(String(longText.c_str()).formatUnicodeText('|').length(), 2047);
}

TEST_F(StringTest, BoundedCopies)
{
    char dst[8];
    EXPECT_EQ(Strcpy_s(dst, 4, "abc"), 0);
    EXPECT_STREQ(dst, "abc");
    // The text needs four bytes with its terminator. A failed copy returns 34 and leaves an empty
    // string instead of a cut one.
    EXPECT_EQ(Strcpy_s(dst, 3, "abc"), 34);
    EXPECT_STREQ(dst, "");
    EXPECT_EQ(Strcpy_s(nullptr, 3, "a"), 34);
    EXPECT_EQ(Strcpy_s(dst, 0, "a"), 34);

    std::memset(dst, 'Z', sizeof dst);
    // The count equals the destination size, so three bytes are copied and no terminator is
    // written; the marker after them is untouched. One byte more is refused with 1.
    EXPECT_EQ(Strncpy_s(dst, 3, "abcdef", 3), 0);
    EXPECT_EQ(std::string(dst, 4), "abcZ");
    EXPECT_EQ(Strncpy_s(dst, 3, "abcdef", 4), 1);
    // A source shorter than the count ends the copy, and the result is terminated.
    EXPECT_EQ(Strncpy_s(dst, 8, "ab", 5), 0);
    EXPECT_STREQ(dst, "ab");

    EXPECT_EQ(Strnlen_s("abc", 0), 0u);
    // The terminator is counted when it lies within the limit, so abc gives 4; otherwise the limit
    // is returned.
    EXPECT_EQ(Strnlen_s("abc", 10), 4u);
    EXPECT_EQ(Strnlen_s("abcdef", 3), 3u);
}

TEST_F(StringTest, PrintfCutsAt499Bytes)
{
    std::string text(600, 'q');
    String s = stringPrintf("%s", text.c_str());
    EXPECT_EQ(s.length(), 499);
    EXPECT_EQ(stringPrintf("%d-%s", 42, "x"), "42-x");
}

TEST(StringNan, IsAQuietNanWithTheSignBit)
{
    double d = getNAN();
    std::uint64_t bits;
    // Copying the bytes shows the exact pattern, which a comparison could not, since NaN equals
    // nothing. Sign and exponent bits are all set, and so is the top fraction bit, which marks a
    // quiet NaN.
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(bits, 0xFFFFFFFFE0000000ull);
    EXPECT_TRUE(std::isnan(d));
}

} // namespace
