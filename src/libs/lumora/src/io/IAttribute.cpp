/*
 * Supplies fallback behaviour for attributes that do not handle a given type, and converts numbers
 * and bytes to and from text. The narrow string getter is built on the wide one and the wide
 * setter on the narrow one, so a subclass can implement just the other half of each pair. The
 * helpers in attr_text accept bad input without an error: integers are clamped, unknown hex digits
 * count as zero, and copyText alone tells its caller that text was cut.
 */
#include "lumora/io/IAttribute.h"
#include "lumora/core/stringConversions.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/texture/ITexture.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace lumora::io {

std::string IAttribute::getString() {
    return core::stringw2stringc(getStringW().c_str());
}

void IAttribute::setString(const wchar_t* text) {
    if (text == nullptr) {
        return;
    }
    const std::string narrowed = core::stringw2stringc(text);
    setString(narrowed.c_str());
}

boost::intrusive_ptr<video::ITexture> IAttribute::getTexture() { return nullptr; }

boost::intrusive_ptr<video::CLight> IAttribute::getLight() { return nullptr; }

void IAttribute::setTexture(const boost::intrusive_ptr<video::ITexture>&) {}

void IAttribute::setLight(const boost::intrusive_ptr<video::CLight>&) {}

// Minimum above maximum on each axis marks a box that holds no point.
core::aabbox3d<float> IAttribute::getBBox() {
    const float m = std::numeric_limits<float>::max();
    return core::aabbox3d<float>(m, m, m, -m, -m, -m);
}

namespace attr_text {

std::string fromInt(int value) {
    char buf[16];
    // to_chars writes no terminator, so the length comes from the returned end pointer.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// Keeps six significant digits, so 1234567 becomes "1.23457e+06" and reading the text back may
// give a slightly different float.
std::string fromFloat(float value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

int toInt(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    std::int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        // Growth stops once the value reaches 2^40, far above the int range, so a long run of
        // digits cannot overflow 64 bits. The result is clamped below: "99999999999" gives
        // 2147483647.
        if (value < (std::int64_t(1) << 40)) {
            value = value * 10 + (*p - '0');
        }
        ++p;
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

std::string toHex(const void* data, int length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    if (data == nullptr || length <= 0) {
        return out;
    }
    const auto* b = static_cast<const std::uint8_t*>(data);
    out.reserve(static_cast<std::size_t>(length) * 2);
    for (int i = 0; i < length; ++i) {
        out.push_back(digits[b[i] >> 4]);
        out.push_back(digits[b[i] & 0xF]);
    }
    return out;
}

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    // Capital letters also land here and count as 0; toHex writes lower case only.
    return 0;
}
} // namespace

// Zeroes the whole buffer first, so short text leaves zero bytes at the end. A lone last digit
// fills the high half: "1f2" gives 0x1F, 0x20.
void fromHex(const std::string& text, void* out, int maxLength) {
    if (out == nullptr || maxLength <= 0) {
        return;
    }
    auto* b = static_cast<std::uint8_t*>(out);
    std::memset(b, 0, static_cast<std::size_t>(maxLength));
    std::size_t pos = 0;
    for (int i = 0; i < maxLength && pos < text.size(); ++i) {
        const int high = hexDigit(text[pos]);
        if (pos + 1 >= text.size()) {
            b[i] = static_cast<std::uint8_t>(high * 16);
            break;
        }
        b[i] = static_cast<std::uint8_t>(high * 16 + hexDigit(text[pos + 1]));
        pos += 2;
    }
}

namespace {
template <class C>
bool copyTextTo(const std::basic_string<C>& text, C* out, std::size_t outSize) {
    if (out == nullptr || outSize == 0) {
        return text.empty();
    }
    // One element is reserved for the terminator: "hello" into 4 characters becomes "hel" and
    // returns false.
    const std::size_t n = text.size() < outSize - 1 ? text.size() : outSize - 1;
    std::char_traits<C>::copy(out, text.data(), n);
    out[n] = 0;
    return n == text.size();
}
} // namespace

bool copyText(const std::string& text, char* out, std::size_t outSize) { return copyTextTo(text, out, outSize); }

bool copyText(const std::wstring& text, wchar_t* out, std::size_t outSize) {
    return copyTextTo(text, out, outSize);
}

} // namespace attr_text

} // namespace lumora::io
