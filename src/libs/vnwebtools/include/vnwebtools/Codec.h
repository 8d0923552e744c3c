#pragma once
// Text codecs and digests of the web tools: standard base64, base64 over a caller's 64-character
// key and the generator of such keys, the compact "blob" 6-bit packing, URL encoding after
// RFC 1738 and RFC 3986 and its decoding, SHA-256 and MD5 as upper-case hexadecimal text.
// Encoders append to their output; decoders write as many bytes as the matching size function
// says, so the caller sizes the buffer with it.
#include <cstdint>
#include <string>

namespace vnwt {

extern char const s_base64EncodeTable[65];
extern char const s_blobEncodeTable[65];
extern char const rfc3986unreservedchar[67];
extern uint8_t const RandomParity[256];

class Codec {
public:
    static bool EncodeBase64(void const* bytes, uint32_t length, std::string& out);
    static uint32_t DecodeBase64(char const* text, uint32_t length, uint8_t* out);
    static uint32_t DecodeBase64(std::string const& text, uint8_t* out);
    static uint32_t GetDecodedBase64DataSize(std::string const& text);

    static bool EncodeBase64Custom(void const* bytes, uint32_t length, std::string& out, char const* key);
    static uint32_t DecodeBase64Custom(char const* text, uint32_t length, uint8_t* out, char const* key);
    static uint32_t DecodeBase64Custom(std::string const& text, uint8_t* out, char const* key);
    static void GenerateBase64CustomKey(char* out64, uint32_t seedA, uint32_t seedB);
    static void GenerateBase64CustomKey(char* out64);
    static uint32_t Random(uint32_t& seedA, uint32_t& seedB);

    static bool EncodeBlob(void const* bytes, uint32_t length, std::string& out);
    static uint32_t DecodeBlob(std::string const& text, uint8_t* out);
    static uint32_t GetDecodedBlobDataSize(std::string const& text);

    static bool EncodeUrlRFC1738(std::string const& in, std::string& out);
    static bool EncodeUrlRFC3986(std::string const& in, std::string& out);
    static bool DecodeUrl(std::string const& in, std::string& out);
    static void EncUrl_GetKeysFromChar(uint8_t byte, char& high, char& low);
    static uint8_t EncUrl_GetCharFromKeys(char high, char low);
    static uint8_t Dec64_GetKeyFromChar(char c);
    static uint8_t SSEncDec_GetKeyFromChar(char c);

    // Write 64 (SHA-256) or 32 (MD5) upper-case hexadecimal digits, no terminating zero.
    static bool GenerateSHA256(void const* bytes, uint32_t length, char* out64);
    static bool GenerateMD5(void const* bytes, uint32_t length, char* out32);
};

// SHA-256 in steps, over OpenSSL.
class SHA256_CTX {
public:
    SHA256_CTX();
    ~SHA256_CTX();
    SHA256_CTX(SHA256_CTX const&) = delete;
    SHA256_CTX& operator=(SHA256_CTX const&) = delete;
    void* Native() const { return m_ctx; }

private:
    void* m_ctx;
};

int SHA256_Init(SHA256_CTX* context);
int SHA256_Update(SHA256_CTX* context, void const* bytes, std::size_t length);
int SHA256_Final(uint8_t* digest32, SHA256_CTX* context);

} // namespace vnwt
