/*
 * Checks the codec against independent answers, namely fixed vectors and OpenSSL, and by round
 * trips through the matching decoder. The base64, URL and blob encoders append to a string, while
 * the base64 and blob decoders write into a buffer that the caller sizes beforehand with the
 * matching size function. Size function and decoder therefore have to agree exactly, and several
 * tests hold them to it, also for malformed text. Pattern supplies repeatable input bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "vnwebtools/Codec.h"
#include "vnwebtools/md5.h"

namespace vnwt {
namespace {

// Reproducible test bytes of every value.
std::vector<uint8_t> Pattern(std::size_t n, uint32_t seed)
{
    std::vector<uint8_t> out(n);
    for (auto& b : out) {
        // Unsigned arithmetic wraps at 2^32, so a seed gives the same bytes on every platform. The
        // top byte is used because the low bits of such a generator repeat after a short period.
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

TEST(Codec, Base64MatchesRfcAndOpenSsl)
{
    struct Case {
        char const* in;
        char const* out;
    };
    for (Case c : {Case{"a", "YQ=="}, Case{"ab", "YWI="}, Case{"abc", "YWJj"}, Case{"foobar", "Zm9vYmFy"}}) {
        std::string text = "pre:";
        ASSERT_TRUE(Codec::EncodeBase64(c.in, static_cast<uint32_t>(strlen(c.in)), text));
        EXPECT_EQ(text, std::string("pre:") + c.out) << "appends, never empties first";
    }
    // The lengths cover all three remainders modulo 3, and so no padding, one and two padding
    // characters.
    for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 63u, 64u, 1000u}) {
        auto data = Pattern(n, static_cast<uint32_t>(n));
        std::string mine;
        ASSERT_TRUE(Codec::EncodeBase64(data.data(), static_cast<uint32_t>(n), mine));
        // Three bytes become four characters, rounded up, plus one for the zero that
        // EVP_EncodeBlock writes but leaves out of its return value. For n = 4 that is 4 * 2 + 1 =
        // 9.
        std::vector<unsigned char> theirs(4 * ((n + 2) / 3) + 1);
        int length = EVP_EncodeBlock(theirs.data(), data.data(), static_cast<int>(n));
        EXPECT_EQ(mine, std::string(reinterpret_cast<char*>(theirs.data()), static_cast<std::size_t>(length)));
        ASSERT_EQ(Codec::GetDecodedBase64DataSize(mine), n);
        std::vector<uint8_t> back(n);
        EXPECT_EQ(Codec::DecodeBase64(mine, back.data()), n);
        EXPECT_EQ(back, data);
    }
    std::string untouched = "x";
    // Null or empty input fails before anything is appended.
    EXPECT_FALSE(Codec::EncodeBase64(nullptr, 3, untouched));
    EXPECT_FALSE(Codec::EncodeBase64("abc", 0, untouched));
    EXPECT_EQ(untouched, "x");
    // Without a destination the decoder reports 0 bytes.
    EXPECT_EQ(Codec::DecodeBase64(std::string("YWJj"), nullptr), 0u);
}

TEST(Codec, DecodedSizeTable)
{
    struct Case {
        char const* text;
        uint32_t size;
    };
    // The size is the number of characters before the padding times 3 / 4, rounded down: "YQ=="
    // gives 2 * 3 / 4 = 1, "YWJjYQ" gives 6 * 3 / 4 = 4, and a lone "Y" holds no whole byte.
    for (Case c : {Case{"", 0}, Case{"Y", 0}, Case{"YQ==", 1}, Case{"YWI=", 2}, Case{"YWJj", 3},
                   Case{"====", 0}, Case{"YWJjYQ", 4}}) {
        EXPECT_EQ(Codec::GetDecodedBase64DataSize(c.text), c.size) << c.text;
    }
}

TEST(Codec, UrlEncodingTables)
{
    struct Case {
        char const* in;
        char const* rfc3986;
        char const* rfc1738;
    };
    // The two variants differ both ways: RFC 3986 keeps "~" and escapes "$" and "+!*'(),", RFC
    // 1738 does the opposite. Both write a space as %20, and a two-byte UTF-8 character is escaped
    // byte by byte.
    Case const cases[] = {
        {" ", "%20", "%20"},
        {"~", "~", "%7E"},
        {"$", "%24", "$"},
        {"a-b_c.d", "a-b_c.d", "a-b_c.d"},
        {"+!*'(),", "%2B%21%2A%27%28%29%2C", "+!*'(),"},
        {"\xC3\xA9/", "%C3%A9%2F", "%C3%A9%2F"},
    };
    for (Case const& c : cases) {
        std::string a;
        std::string b;
        EXPECT_TRUE(Codec::EncodeUrlRFC3986(c.in, a));
        EXPECT_TRUE(Codec::EncodeUrlRFC1738(c.in, b));
        EXPECT_EQ(a, c.rfc3986);
        EXPECT_EQ(b, c.rfc1738);
        std::string back;
        Codec::DecodeUrl(a, back);
        EXPECT_EQ(back, c.in);
    }
    std::string out;
    // Lower-case hex digits are accepted, and a plus stays a plus instead of turning into a space.
    Codec::DecodeUrl("%41%62%7e+", out);
    EXPECT_EQ(out, "Ab~+");
    out.clear();
    Codec::DecodeUrl("50%", out);
    EXPECT_EQ(out, "50%") << "a cut escape stays as it is, no read past the end";
    out.clear();
    Codec::DecodeUrl("%4", out);
    EXPECT_EQ(out, "%4");
}

TEST(Codec, DigestsMatchOpenSslAndRfcVectors)
{
    char sha[65] = {};
    char md5[33] = {};
    // The spare last byte is a marker: the digest functions write exactly 64 and 32 characters, so
    // callers must pass the length themselves, as the strings below do.
    sha[64] = '#';
    md5[32] = '#';
    ASSERT_TRUE(Codec::GenerateSHA256("abc", 3, sha));
    EXPECT_EQ(std::string(sha, 64), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_EQ(sha[64], '#') << "no terminating zero";
    ASSERT_TRUE(Codec::GenerateMD5("abc", 3, md5));
    EXPECT_EQ(std::string(md5, 32), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5[32], '#');
    // A second call overwrites the earlier digest in the same buffer.
    ASSERT_TRUE(Codec::GenerateMD5("message digest", 14, md5));
    EXPECT_EQ(std::string(md5, 32), "F96B697D7CB7938D525A2F31AAF161D0");
    // The one-shot functions refuse empty input, although the stepwise MD5 below does produce a
    // digest for it.
    EXPECT_FALSE(Codec::GenerateSHA256("abc", 0, sha));
    EXPECT_FALSE(Codec::GenerateMD5(nullptr, 3, md5));

    // The stepwise context gives the one-shot answer, fed in uneven pieces.
    auto data = Pattern(1000, 7);
    SHA256_CTX context;
    ASSERT_EQ(SHA256_Init(&context), 1);
    // The pieces are 1 + 500 + 499 = 1000 bytes. None of the cuts falls on a 64-byte block
    // boundary, so the context has to carry a partial block from call to call.
    SHA256_Update(&context, data.data(), 1);
    SHA256_Update(&context, data.data() + 1, 500);
    SHA256_Update(&context, data.data() + 501, 499);
    uint8_t digest[32];
    ASSERT_EQ(SHA256_Final(digest, &context), 1);
    uint8_t theirs[32];
    unsigned size = 0;
    EVP_Digest(data.data(), data.size(), theirs, &size, EVP_sha256(), nullptr);
    EXPECT_EQ(0, memcmp(digest, theirs, 32));
}

TEST(Codec, Md5InStepsMatchesRfcSuite)
{
    struct Case {
        char const* text;
        char const* digest;
    };
    Case const cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (Case const& c : cases) {
        md5_state_s state;
        md5_init(&state);
        std::size_t n = strlen(c.text);
        // Splitting in half gives two empty appends for "", which must leave the state unharmed,
        // and 40 + 40 bytes for the longest text, where the second append crosses the 64-byte
        // block boundary.
        md5_append(&state, reinterpret_cast<uint8_t const*>(c.text), n / 2);
        md5_append(&state, reinterpret_cast<uint8_t const*>(c.text) + n / 2, n - n / 2);
        uint8_t digest[16];
        md5_finish(&state, digest);
        char hex[33] = {};
        // Each write puts two digits and a zero, and the next write covers that zero. The last one
        // starts at 30 and ends at 32, the final element of hex.
        for (int i = 0; i < 16; ++i)
            snprintf(hex + 2 * i, 3, "%02X", digest[i]);
        EXPECT_STREQ(hex, c.digest) << c.text;
    }
}

TEST(Codec, CustomKeyIsADeterministicPermutation)
{
    // The key is exactly 64 characters with no terminator, so every string made from it needs an
    // explicit length.
    char key[64];
    char again[64];
    Codec::GenerateBase64CustomKey(key, 0x12345678u, 0x9ABCDEF0u);
    Codec::GenerateBase64CustomKey(again, 0x12345678u, 0x9ABCDEF0u);
    EXPECT_EQ(std::string(key, 64), std::string(again, 64));
    std::set<char> seen(key, key + 64);
    EXPECT_EQ(seen.size(), 64u) << "no character repeats";
    for (char c : seen)
        EXPECT_NE(strchr(rfc3986unreservedchar, c), nullptr);
    char other[64];
    Codec::GenerateBase64CustomKey(other, 1, 2);
    EXPECT_NE(std::string(key, 64), std::string(other, 64));

    for (std::size_t n : {1u, 2u, 3u, 100u}) {
        auto data = Pattern(n, 3);
        std::string text;
        ASSERT_TRUE(Codec::EncodeBase64Custom(data.data(), static_cast<uint32_t>(n), text, key));
        // The size function takes no key; only encoding and decoding have to share one.
        std::vector<uint8_t> back(Codec::GetDecodedBase64DataSize(text));
        ASSERT_EQ(back.size(), n);
        EXPECT_EQ(Codec::DecodeBase64Custom(text, back.data(), key), n);
        EXPECT_EQ(back, data);
    }
}

TEST(Codec, BlobRoundTripsLeastSignificantBitsFirst)
{
    std::string text;
    // 0x3F is 00111111 in binary. Its low six bits, 63, make the first character and the two
    // remaining zero bits the second; starting from the high end would give 15 first.
    uint8_t one = 0x3F;
    ASSERT_TRUE(Codec::EncodeBlob(&one, 1, text));
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0], s_blobEncodeTable[63]);
    EXPECT_EQ(text[1], s_blobEncodeTable[0]);
    // Three bytes fill four six-bit characters exactly, while lengths such as 1 or 2 leave spare
    // bits in the last one.
    for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 6u, 257u}) {
        auto data = Pattern(n, 11);
        std::string blob;
        ASSERT_TRUE(Codec::EncodeBlob(data.data(), static_cast<uint32_t>(n), blob));
        ASSERT_EQ(Codec::GetDecodedBlobDataSize(blob), n);
        std::vector<uint8_t> back(n);
        EXPECT_EQ(Codec::DecodeBlob(blob, back.data()), n);
        EXPECT_EQ(back, data);
        for (char c : blob)
            EXPECT_EQ(Codec::SSEncDec_GetKeyFromChar(c) < 64, true);
    }
}

TEST(Codec, DecodersStayInsideTheSizeTheyReport)
{
    // Hostile texts: the decoders write exactly the reported size (ASan watches the buffer).
    for (std::string text : {"=", "A", "AB=C", "%%%%", "\xFF\xFE\x80", "AAAAA", "A=A=A="}) {
        // The extra byte keeps data() a real pointer when the reported size is 0, as for "A"; the
        // comparison subtracts it again.
        std::vector<uint8_t> out(Codec::GetDecodedBase64DataSize(text) + 1);
        EXPECT_EQ(Codec::DecodeBase64(text, out.data()), out.size() - 1);
        std::vector<uint8_t> blob(Codec::GetDecodedBlobDataSize(text) + 1);
        EXPECT_EQ(Codec::DecodeBlob(text, blob.data()), blob.size() - 1);
    }
}

} // namespace
} // namespace vnwt
