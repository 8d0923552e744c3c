/*
 * Packs bytes into text of 64 printable symbols and back, and finds fields in delimited text. A
 * symbol carries six bits, lowest bit first, so encoder and decoder must keep the same bit order
 * and alphabet. The decoder works out the byte count from the text length alone. The field readers
 * share FindField, which locates a field without copying it. Buffers handed out come from new[],
 * and the caller frees them with delete[].
 */
#include "online/port/SSEncDec.h"

#include <cstring>

namespace online {

namespace {

constexpr char kAlphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Inverse of kAlphabet, indexed by the unsigned character value. Characters outside the alphabet
// hold -1, which needs signed char because plain char may be unsigned.
struct KeyTable {
    signed char keys[256];
    KeyTable()
    {
        std::memset(keys, -1, sizeof keys);
        for (int i = 0; i < 64; ++i)
            keys[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
};

// The start and length of field n; false when the text has fewer delimiters than n.
bool FindField(char const* text, int n, int delimiter, int& start, int& length)
{
    start = 0;
    length = 0;
    if (!text || n < 0)
        return false;
    int field = 0;
    int i = 0;
    // Stops just past delimiter n: for "a|bc|d" and n = 1, i ends at 2 and the length comes out as
    // 2.
    for (; text[i] && field < n; ++i)
        if (static_cast<unsigned char>(text[i]) == static_cast<unsigned char>(delimiter))
            ++field;
    if (field < n)
        return false;
    start = i;
    while (text[i] && static_cast<unsigned char>(text[i]) != static_cast<unsigned char>(delimiter))
        ++i;
    length = i - start;
    return true;
}

} // namespace

char SSEncDec_GetCharFromKeyByIndex(int index)
{
    return kAlphabet[index & 63];
}

int SSEncDec_GetKeyFromChar(char symbol)
{
    static KeyTable const table;
    int key = table.keys[static_cast<unsigned char>(symbol)];
    // An unknown character decodes as 0, just like 'A', so bad input is not reported.
    return key < 0 ? 0 : key;
}

char* SSEncDec_ByteArray2Blob(unsigned char const* bytes, int count)
{
    if (count < 0 || (count > 0 && !bytes))
        return nullptr;
    long long const bits = 8LL * count;
    long long symbols = (bits + 5) / 6;
    // Bits that fill their symbols exactly get one symbol more: 3 bytes are 24 bits, so 4 becomes
    // 5, and the decoder still finds 30 / 8 = 3 bytes.
    if (count != 0 && bits % 6 == 0)
        ++symbols;
    char* blob = new char[static_cast<std::size_t>(symbols) + 1];
    for (long long k = 0; k < symbols; ++k) {
        unsigned value = 0;
        for (int b = 0; b < 6; ++b) {
            long long const bit = 6 * k + b;
            // Bits past the end count as zero. The single byte 65 gives 1 from its low six bits
            // and 1 from its top two, hence "BB".
            if (bit < bits && (bytes[bit / 8] >> (bit % 8) & 1))
                value |= 1u << b;
        }
        blob[k] = SSEncDec_GetCharFromKeyByIndex(static_cast<int>(value));
    }
    blob[symbols] = 0;
    return blob;
}

char* SSEncDec_String2Blob(char const* text)
{
    return SSEncDec_ByteArray2Blob(reinterpret_cast<unsigned char const*>(text),
                                   text ? static_cast<int>(std::strlen(text)) : 0);
}

int SSEncDec_Blob2ByteArray(unsigned char** out, char const* blob)
{
    std::size_t const symbols = blob ? std::strlen(blob) : 0;
    std::size_t const length = 6 * symbols / 8;
    // Zeroed because the loop only sets bits; the extra byte stays 0 and terminates the text for
    // SSEncDec_Blob2String.
    auto* bytes = new unsigned char[length + 1]();
    for (std::size_t k = 0; k < symbols; ++k) {
        unsigned const value = static_cast<unsigned>(SSEncDec_GetKeyFromChar(blob[k]));
        for (int b = 0; b < 6; ++b) {
            std::size_t const bit = 6 * k + static_cast<std::size_t>(b);
            // Drops the padding: 2 symbols hold 12 bits but only 1 byte, so bits 8 to 11 are
            // ignored.
            if (bit / 8 < length && (value >> b & 1))
                bytes[bit / 8] = static_cast<unsigned char>(bytes[bit / 8] | 1u << (bit % 8));
        }
    }
    if (out)
        *out = bytes;
    else
        delete[] bytes;
    return static_cast<int>(length);
}

char* SSEncDec_Blob2String(char const* blob)
{
    unsigned char* bytes = nullptr;
    SSEncDec_Blob2ByteArray(&bytes, blob);
    return reinterpret_cast<char*>(bytes);
}

// Returns the offset of field n in text, or -1 when it is missing or empty. The offset is returned
// even if the copy in out was cut to outSize - 1 characters.
int QR_API_PARSE_DATA(char const* text, char* out, int outSize, int n, int delimiter)
{
    if (out && outSize > 0)
        out[0] = 0;
    int start = 0;
    int length = 0;
    if (!FindField(text, n, delimiter, start, length) || length == 0)
        return -1;
    if (out && outSize > 0) {
        int const kept = length < outSize - 1 ? length : outSize - 1;
        std::memcpy(out, text + start, static_cast<std::size_t>(kept));
        out[kept] = 0;
    }
    return start;
}

int getValue(char const* text, char* out, int outSize, int n, int delimiter)
{
    QR_API_PARSE_DATA(text, out, outSize, n, delimiter);
    return 0;
}

int QR_API_PARSE_DATA_NEW(char const* text, char** out, int n, int delimiter)
{
    int start = 0;
    int length = 0;
    bool const found = FindField(text, n, delimiter, start, length);
    // A missing field still yields an allocated empty string, because FindField sets length to 0
    // before it searches.
    if (out) {
        *out = new char[static_cast<std::size_t>(length) + 1];
        if (length > 0)
            std::memcpy(*out, text + start, static_cast<std::size_t>(length));
        (*out)[length] = 0;
    }
    return found && length > 0 ? start : -1;
}

} // namespace online
