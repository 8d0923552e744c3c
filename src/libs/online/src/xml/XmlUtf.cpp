/*
 * Converts between UTF-8 and 16-bit units and checks whether bytes are well-formed enough to be
 * UTF-8. Both converters fill a caller's buffer, stop when the next character does not fit and
 * return the number of units or bytes written, without adding a terminator.
 */
#include "online/xml/XmlUtf.h"

namespace slim {

unsigned utf8toutf16(char const* src, unsigned srcSize, wchar_t* dst, unsigned dstCount)
{
    auto const* s = reinterpret_cast<unsigned char const*>(src);
    unsigned i = 0;
    unsigned n = 0;
    while (i < srcSize && n < dstCount) {
        unsigned const lead = s[i];
        if (lead < 0x80) {
            dst[n++] = static_cast<wchar_t>(lead);
            i += 1;
        } else if ((lead & 0xE0) == 0xC0) {
            // A sequence cut off by the end of the input is dropped, and what was converted before
            // it is returned.
            if (i + 2 > srcSize)
                break;
            // The lead gives five bits and the second byte six: C3 A9 becomes 3 << 6 | 0x29, which
            // is 0xE9.
            dst[n++] = static_cast<wchar_t>((lead & 0x1F) << 6 | (s[i + 1] & 0x3F));
            i += 2;
        } else if ((lead & 0xF0) == 0xE0) {
            if (i + 3 > srcSize)
                break;
            dst[n++] = static_cast<wchar_t>((lead & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
            i += 3;
        } else {
            break;
        }
    }
    return n;
}

unsigned utf16toutf8(wchar_t const* src, unsigned count, char* dst, unsigned dstSize)
{
    unsigned n = 0;
    for (unsigned i = 0; i < count; ++i) {
        auto const u = static_cast<unsigned>(src[i]) & 0xFFFF;
        if (u < 0x80) {
            // Room is checked for the whole sequence before its first byte is written, so the
            // output does not end in half a character.
            if (n + 1 > dstSize)
                break;
            dst[n++] = static_cast<char>(u);
        } else if (u < 0x800) {
            if (n + 2 > dstSize)
                break;
            dst[n++] = static_cast<char>(0xC0 | u >> 6);
            dst[n++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            if (n + 3 > dstSize)
                break;
            // The 16 bits split into 4, 6 and 6: 0x20AC becomes E2 82 AC.
            dst[n++] = static_cast<char>(0xE0 | u >> 12);
            dst[n++] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
            dst[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return n;
}

bool detectUtf8(char const* data, unsigned size)
{
    auto const* s = reinterpret_cast<unsigned char const*>(data);
    unsigned i = 0;
    while (i < size) {
        unsigned const lead = s[i];
        unsigned follow = 0;
        if (lead < 0x80)
            follow = 0;
        else if ((lead & 0xE0) == 0xC0)
            follow = 1;
        else if ((lead & 0xF0) == 0xE0)
            follow = 2;
        else if ((lead & 0xF8) == 0xF0)
            follow = 3;
        else
            return false;
        // i + follow is the index of the sequence's last byte. With E2 82 alone, 0 + 2 >= 2
        // answers false before the loop below could read past the end.
        if (i + follow >= size && follow != 0)
            return false; // cut short
        for (unsigned k = 1; k <= follow; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    // Empty input and plain ASCII also end up here.
    return true;
}

} // namespace slim
