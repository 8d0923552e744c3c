/*
 * Converts bytes to text and back: Base64 with the standard or a caller's alphabet, a second
 * 64-character format, percent-encoding for URLs, and digests through OpenSSL. The public methods
 * are mostly thin layers over helpers that take the alphabet or digest as a parameter. Text
 * encoders append to the output string without clearing it, while the byte decoders write into a
 * buffer the caller must size beforehand with the matching size method. Those decoders report no
 * bad characters; they count as 0.
 */
#include "vnwebtools/Codec.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include <openssl/evp.h>

namespace vnwt {

char const s_base64EncodeTable[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
char const s_blobEncodeTable[65] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
char const rfc3986unreservedchar[67] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

namespace {

constexpr uint8_t Parity(unsigned i)
{
    unsigned bits = 0;
    for (; i; i >>= 1)
        bits ^= i & 1u;
    return static_cast<uint8_t>(bits);
}

// Feedback taps of the key generator: bits 31, 21, 1 and 0 of A; bits 31, 30, 29 and 24 of B.
constexpr uint32_t kTapsA = 0x80200003u;
constexpr uint32_t kTapsB = 0xE1u;   // within B's top byte

// Folding the four bytes together with XOR keeps the parity of the whole word, since bits that
// cancel do so in pairs; one table lookup then replaces 32 steps.
uint8_t Parity32(uint32_t v)
{
    return RandomParity[(v ^ (v >> 8) ^ (v >> 16) ^ (v >> 24)) & 0xFF];
}

// Maps a character to its position in a 64-character alphabet; characters outside it give 0.
struct DecodeTable {
    uint8_t value[256] = {};
    explicit DecodeTable(char const* alphabet)
    {
        for (unsigned i = 0; i < 64; ++i)
            value[static_cast<uint8_t>(alphabet[i])] = static_cast<uint8_t>(i);
    }
    uint8_t operator()(char c) const { return value[static_cast<uint8_t>(c)]; }
};

DecodeTable const& StandardTable()
{
    static DecodeTable const table(s_base64EncodeTable);
    return table;
}

DecodeTable const& BlobTable()
{
    static DecodeTable const table(s_blobEncodeTable);
    return table;
}

// alphabet must hold at least 64 characters. Three bytes become four symbols, and a remainder of
// one or two bytes is padded with "=" to a full group: the single byte 77 gives indices 19 and 16,
// so "TQ==" in the standard alphabet.
bool EncodeBase64With(void const* bytes, uint32_t length, std::string& out, char const* alphabet)
{
    if (!bytes || length == 0 || !alphabet)
        return false;
    auto const* b = static_cast<uint8_t const*>(bytes);
    out.reserve(out.size() + (static_cast<std::size_t>(length) + 2) / 3 * 4);
    uint32_t i = 0;
    for (; i + 3 <= length; i += 3) {
        out += alphabet[b[i] >> 2];
        out += alphabet[((b[i] & 3) << 4) | (b[i + 1] >> 4)];
        out += alphabet[((b[i + 1] & 15) << 2) | (b[i + 2] >> 6)];
        out += alphabet[b[i + 2] & 63];
    }
    if (length - i == 1) {
        out += alphabet[b[i] >> 2];
        out += alphabet[(b[i] & 3) << 4];
        out += "==";
    } else if (length - i == 2) {
        out += alphabet[b[i] >> 2];
        out += alphabet[((b[i] & 3) << 4) | (b[i + 1] >> 4)];
        out += alphabet[(b[i + 1] & 15) << 2];
        out += '=';
    }
    return true;
}

uint32_t UnpaddedLength(char const* text, uint32_t length)
{
    while (length > 0 && text[length - 1] == '=')
        --length;
    return length;
}

// n counts symbols without padding. Seven symbols are one group of four, 3 bytes, plus three that
// carry 2 more, so 5; a single left-over symbol holds just six bits and adds nothing.
uint32_t DecodedSize(uint32_t n)
{
    return n / 4 * 3 + (n % 4 == 2 ? 1 : 0) + (n % 4 == 3 ? 2 : 0);
}

// out needs room for DecodedSize of the unpadded length, as its size is not known here. Returns
// the number of bytes written, 0 for null arguments.
uint32_t DecodeBase64With(char const* text, uint32_t length, uint8_t* out, DecodeTable const& key)
{
    if (!out || !text)
        return 0;
    uint32_t n = UnpaddedLength(text, length);
    uint32_t written = 0;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint8_t k0 = key(text[i]), k1 = key(text[i + 1]), k2 = key(text[i + 2]), k3 = key(text[i + 3]);
        out[written++] = static_cast<uint8_t>((k0 << 2) | (k1 >> 4));
        out[written++] = static_cast<uint8_t>(((k1 & 15) << 4) | (k2 >> 2));
        out[written++] = static_cast<uint8_t>(((k2 & 3) << 6) | k3);
    }
    uint32_t rest = n - i;
    if (rest >= 2) {
        uint8_t k0 = key(text[i]), k1 = key(text[i + 1]);
        out[written++] = static_cast<uint8_t>((k0 << 2) | (k1 >> 4));
        if (rest == 3) {
            uint8_t k2 = key(text[i + 2]);
            out[written++] = static_cast<uint8_t>(((k1 & 15) << 4) | (k2 >> 2));
        }
    }
    return written;
}

bool EncodeUrlWith(std::string const& in, std::string& out, char const* keep)
{
    for (char c : in) {
        auto byte = static_cast<uint8_t>(c);
        // isalnum is asked about ASCII alone, so bytes above 127 get escaped whatever the locale.
        // Zero is excluded because strchr would match it against the terminator of keep.
        bool plain = (byte < 128 && std::isalnum(byte)) || (byte != 0 && std::strchr(keep, c));
        if (plain) {
            out += c;
        } else {
            char high;
            char low;
            Codec::EncUrl_GetKeysFromChar(byte, high, low);
            out += '%';
            out += high;
            out += low;
        }
    }
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Writes 2 * length upper-case digits and no terminator, so a caller who wants a C string adds the
// zero itself.
void WriteHex(uint8_t const* digest, unsigned length, char* out)
{
    static char const digits[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < length; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
}

bool Digest(EVP_MD const* md, void const* bytes, uint32_t length, char* out)
{
    if (!bytes || length == 0 || !out)
        return false;
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_Digest(bytes, length, digest, &size, md, nullptr) != 1)
        return false;
    WriteHex(digest, size, out);
    return true;
}

} // namespace

// These macros multiply a run of Parity calls, so the 256 entries are constants, ready before
// static objects with run-time constructors.
#define VNWT_P2(n) Parity(n), Parity(n + 1)
#define VNWT_P4(n) VNWT_P2(n), VNWT_P2(n + 2)
#define VNWT_P8(n) VNWT_P4(n), VNWT_P4(n + 4)
#define VNWT_P16(n) VNWT_P8(n), VNWT_P8(n + 8)
#define VNWT_P64(n) VNWT_P16(n), VNWT_P16(n + 16), VNWT_P16(n + 32), VNWT_P16(n + 48)
uint8_t const RandomParity[256] = {VNWT_P64(0), VNWT_P64(64), VNWT_P64(128), VNWT_P64(192)};
#undef VNWT_P64
#undef VNWT_P16
#undef VNWT_P8
#undef VNWT_P4
#undef VNWT_P2

bool Codec::EncodeBase64(void const* bytes, uint32_t length, std::string& out)
{
    return EncodeBase64With(bytes, length, out, s_base64EncodeTable);
}

uint32_t Codec::DecodeBase64(char const* text, uint32_t length, uint8_t* out)
{
    return DecodeBase64With(text, length, out, StandardTable());
}

uint32_t Codec::DecodeBase64(std::string const& text, uint8_t* out)
{
    return DecodeBase64(text.data(), static_cast<uint32_t>(text.size()), out);
}

// Gives the exact buffer size for DecodeBase64: "TQ==" loses its padding, leaves two symbols and
// needs 1 byte.
uint32_t Codec::GetDecodedBase64DataSize(std::string const& text)
{
    return DecodedSize(UnpaddedLength(text.data(), static_cast<uint32_t>(text.size())));
}

bool Codec::EncodeBase64Custom(void const* bytes, uint32_t length, std::string& out, char const* key)
{
    return EncodeBase64With(bytes, length, out, key);
}

uint32_t Codec::DecodeBase64Custom(char const* text, uint32_t length, uint8_t* out, char const* key)
{
    if (!key)
        return 0;
    // Only the 128 seven-bit characters map; anything else counts as 0.
    DecodeTable table(s_base64EncodeTable);
    // The constructor fills in the standard alphabet; without this clearing, characters missing
    // from key would keep their standard values instead of giving 0.
    std::memset(table.value, 0, sizeof table.value);
    for (unsigned i = 0; i < 64; ++i) {
        auto c = static_cast<uint8_t>(key[i]);
        if (c < 128)
            table.value[c] = static_cast<uint8_t>(i);
    }
    return DecodeBase64With(text, length, out, table);
}

uint32_t Codec::DecodeBase64Custom(std::string const& text, uint8_t* out, char const* key)
{
    return DecodeBase64Custom(text.data(), static_cast<uint32_t>(text.size()), out, key);
}

// Advances two 32-bit feedback shift registers, A to the right and B to the left, and mixes them
// with XOR. The seeds are changed in place, so the next call continues the sequence. From 1 and 1,
// A becomes 0x80000000, B becomes 2, and the result is 0x80000002.
uint32_t Codec::Random(uint32_t& seedA, uint32_t& seedB)
{
    uint32_t topA = Parity32(seedA & kTapsA);
    seedA = (seedA >> 1) | (topA << 31);
    uint32_t lowB = RandomParity[(seedB >> 24) & kTapsB];
    seedB = (seedB << 1) | lowB;
    return seedA ^ seedB;
}

// The seeds are copies, so the same pair yields the same key again. Each draw removes its
// character from the pool of 66, which makes the 64 results distinct. out64 gets no terminator.
// The pool's order is part of the result: changing it makes other keys, and text encoded under the
// old ones no longer decodes.
void Codec::GenerateBase64CustomKey(char* out64, uint32_t seedA, uint32_t seedB)
{
    if (!out64)
        return;
    std::string pool(rfc3986unreservedchar);
    for (unsigned i = 0; i < 64; ++i) {
        uint32_t index = Random(seedA, seedB) % static_cast<uint32_t>(pool.size());
        out64[i] = pool[index];
        pool.erase(index, 1);
    }
}

void Codec::GenerateBase64CustomKey(char* out64)
{
    if (!out64)
        return;
    std::string pool(rfc3986unreservedchar);
    for (unsigned i = 0; i < 64; ++i) {
        uint32_t index = static_cast<uint32_t>(std::rand()) % static_cast<uint32_t>(pool.size());
        out64[i] = pool[index];
        pool.erase(index, 1);
    }
}

// Packs three bytes into a little-endian 24-bit value and emits its low six bits first, the
// reverse of Base64's order, without padding. The single byte 65 splits into 1 and 1 and is
// written as "11".
bool Codec::EncodeBlob(void const* bytes, uint32_t length, std::string& out)
{
    if (!bytes || length == 0)
        return false;
    auto const* b = static_cast<uint8_t const*>(bytes);
    for (uint32_t i = 0; i < length; i += 3) {
        uint32_t rest = length - i;
        uint32_t v = b[i];
        if (rest > 1)
            v |= static_cast<uint32_t>(b[i + 1]) << 8;
        if (rest > 2)
            v |= static_cast<uint32_t>(b[i + 2]) << 16;
        unsigned symbols = rest >= 3 ? 4 : rest + 1;
        for (unsigned s = 0; s < symbols; ++s)
            out += s_blobEncodeTable[(v >> (6 * s)) & 63];
    }
    return true;
}

// Undoes EncodeBlob: a group of n symbols gives n - 1 bytes, so "11" becomes 1 | 1 << 6, which is
// 65. A lone last symbol can't hold a byte and is dropped.
uint32_t Codec::DecodeBlob(std::string const& text, uint8_t* out)
{
    if (!out)
        return 0;
    DecodeTable const& key = BlobTable();
    uint32_t written = 0;
    std::size_t n = text.size();
    for (std::size_t i = 0; i < n; i += 4) {
        std::size_t rest = n - i;
        if (rest == 1)
            break;
        std::size_t symbols = rest >= 4 ? 4 : rest;
        uint32_t v = 0;
        for (std::size_t s = 0; s < symbols; ++s)
            v |= static_cast<uint32_t>(key(text[i + s])) << (6 * s);
        for (std::size_t byte = 0; byte + 1 < symbols; ++byte)
            out[written++] = static_cast<uint8_t>(v >> (8 * byte));
    }
    return written;
}

uint32_t Codec::GetDecodedBlobDataSize(std::string const& text)
{
    // The blob decoder takes the whole text, "=" included.
    return DecodedSize(static_cast<uint32_t>(text.size()));
}

// Under this set "+" passes through and "~" becomes %7E; the RFC 3986 form below does the opposite
// and writes "+" as %2B.
bool Codec::EncodeUrlRFC1738(std::string const& in, std::string& out)
{
    return EncodeUrlWith(in, out, "$-_.+!*'(),");
}

bool Codec::EncodeUrlRFC3986(std::string const& in, std::string& out)
{
    return EncodeUrlWith(in, out, "-._~");
}

// Leaves "+" as it is rather than making it a space. Escapes are decoded once: "%2541" gives
// "%41".
bool Codec::DecodeUrl(std::string const& in, std::string& out)
{
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A "%" without two hexadecimal digits after it is kept as it is.
        if (in[i] == '%' && i + 2 < in.size() && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0) {
            out += static_cast<char>(EncUrl_GetCharFromKeys(in[i + 1], in[i + 2]));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

void Codec::EncUrl_GetKeysFromChar(uint8_t byte, char& high, char& low)
{
    static char const digits[] = "0123456789ABCDEF";
    high = digits[byte >> 4];
    low = digits[byte & 15];
}

uint8_t Codec::EncUrl_GetCharFromKeys(char high, char low)
{
    int h = HexValue(high);
    int l = HexValue(low);
    return static_cast<uint8_t>(((h < 0 ? 0 : h) << 4) | (l < 0 ? 0 : l));
}

uint8_t Codec::Dec64_GetKeyFromChar(char c)
{
    return StandardTable()(c);
}

uint8_t Codec::SSEncDec_GetKeyFromChar(char c)
{
    return BlobTable()(c);
}

bool Codec::GenerateSHA256(void const* bytes, uint32_t length, char* out64)
{
    return Digest(EVP_sha256(), bytes, length, out64);
}

bool Codec::GenerateMD5(void const* bytes, uint32_t length, char* out32)
{
    return Digest(EVP_md5(), bytes, length, out32);
}

SHA256_CTX::SHA256_CTX() : m_ctx(EVP_MD_CTX_new()) {}

SHA256_CTX::~SHA256_CTX()
{
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_ctx));
}

// Call order is Init, then Update as often as needed, then Final; after Final the context takes no
// more data until Init runs again. Results follow OpenSSL, 1 for success.
int SHA256_Init(SHA256_CTX* context)
{
    if (!context || !context->Native())
        return 0;
    return EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context->Native()), EVP_sha256(), nullptr);
}

int SHA256_Update(SHA256_CTX* context, void const* bytes, std::size_t length)
{
    if (!context || !context->Native())
        return 0;
    return EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context->Native()), bytes, length);
}

// Writes 32 raw bytes, unlike GenerateSHA256, which writes hexadecimal text.
int SHA256_Final(uint8_t* digest32, SHA256_CTX* context)
{
    if (!digest32 || !context || !context->Native())
        return 0;
    unsigned size = 0;
    return EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context->Native()), digest32, &size);
}

} // namespace vnwt
