// Feeds arbitrary text to every decoder of the web tools' codecs, each into a buffer of exactly
// the size its size function reports, and checks that encoding the input and decoding it again
// gives the input back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vnwebtools/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string text(reinterpret_cast<char const*>(data), size);
    uint32_t length = static_cast<uint32_t>(size);

    std::vector<uint8_t> out(vnwt::Codec::GetDecodedBase64DataSize(text) + 1);
    if (vnwt::Codec::DecodeBase64(text, out.data()) != out.size() - 1)
        std::abort();
    out.assign(vnwt::Codec::GetDecodedBlobDataSize(text) + 1, 0);
    if (vnwt::Codec::DecodeBlob(text, out.data()) != out.size() - 1)
        std::abort();
    char key[64];
    vnwt::Codec::GenerateBase64CustomKey(key, size, length * 31u + 7u);
    out.assign(vnwt::Codec::GetDecodedBase64DataSize(text) + 1, 0);
    vnwt::Codec::DecodeBase64Custom(text, out.data(), key);
    std::string decoded;
    vnwt::Codec::DecodeUrl(text, decoded);

    if (size == 0)
        return 0;
    std::string encoded;
    vnwt::Codec::EncodeBase64Custom(data, length, encoded, key);
    std::vector<uint8_t> back(vnwt::Codec::GetDecodedBase64DataSize(encoded));
    if (back.size() != size || vnwt::Codec::DecodeBase64Custom(encoded, back.data(), key) != size
        || std::string(back.begin(), back.end()) != text)
        std::abort();
    encoded.clear();
    vnwt::Codec::EncodeBlob(data, length, encoded);
    back.assign(vnwt::Codec::GetDecodedBlobDataSize(encoded), 0);
    if (back.size() != size || vnwt::Codec::DecodeBlob(encoded, back.data()) != size
        || std::string(back.begin(), back.end()) != text)
        std::abort();
    std::string url;
    std::string plain;
    vnwt::Codec::EncodeUrlRFC3986(text, url);
    vnwt::Codec::DecodeUrl(url, plain);
    if (plain != text)
        std::abort();
    char digest[64];
    vnwt::Codec::GenerateSHA256(data, length, digest);
    return 0;
}
