/*
 * Turns UTF-8 bytes into code points or wide characters and back again. decodeUTF8 does the
 * reading and puts a 0 where a byte starts no usable sequence; widenUTF8 builds on it and drops
 * those zeros. narrowUTF8 goes the other way and leaves out values that have no UTF-8 form.
 */
#include "lumora/gui/environment/GUIUTF8.h"

#include <cstdint>
#include <cstring>

namespace lumora::gui {

std::u32string decodeUTF8(const char* text)
{
    std::u32string out;
    if (text == nullptr)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const std::size_t n = std::strlen(text);
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        std::size_t extra = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The high bits of the lead byte tell how many bytes follow, the low bits start the code:
        // 0xC3 0xA9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            out.push_back(0);
            ++i;
            continue;
        }
        bool valid = true;
        for (std::size_t k = 1; k <= extra; ++k) {
            // A sequence cut off by the end of the text ends the decoding, with no 0 for the
            // missing part.
            if (i + k >= n)
                return out;
            if ((p[i + k] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (!valid) {
            // Only the lead byte is passed over, so the byte that broke the sequence is read again
            // as a possible start.
            out.push_back(0);
            ++i;
            continue;
        }
        out.push_back(code);
        i += extra + 1;
    }
    return out;
}

std::wstring widenUTF8(const char* text)
{
    std::wstring out;
    for (char32_t c : decodeUTF8(text))
        if (c != 0)
            out.push_back(static_cast<wchar_t>(c));
    return out;
}

std::string narrowUTF8(const wchar_t* text, std::size_t length)
{
    std::string out;
    for (std::size_t i = 0; text != nullptr && i < length; ++i) {
        const auto c = static_cast<std::uint32_t>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Surrogate values are not characters and are left out, as are values above 0x10FFFF
            // further down.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace lumora::gui
