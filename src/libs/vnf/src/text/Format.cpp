#include "vnf/text/Format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vnf {

namespace {

// Places characters while there is room and counts all of them.
class Output {
public:
    Output(char* buffer, std::size_t size) : mBuffer(size ? buffer : nullptr), mSize(buffer ? size : 0) {}

    void put(char c)
    {
        if (mBuffer && mCount < mSize - 1)
            mBuffer[mCount] = c;
        ++mCount;
    }

    void put(char const* s, std::size_t n)
    {
        if (mBuffer && mCount < mSize - 1) {
            std::size_t room = mSize - 1 - mCount;
            std::memcpy(mBuffer + mCount, s, std::min(n, room));
        }
        mCount += n;
    }

    // Padding is counted arithmetically so that a huge width costs nothing past the buffer.
    void repeat(char c, std::size_t n)
    {
        if (mBuffer && mCount < mSize - 1) {
            std::size_t room = mSize - 1 - mCount;
            std::memset(mBuffer + mCount, c, std::min(n, room));
        }
        mCount += n;
    }

    void terminate()
    {
        if (mBuffer)
            mBuffer[std::min(mCount, mSize - 1)] = '\0';
    }

    std::size_t count() const { return mCount; }

private:
    char* mBuffer;
    std::size_t mSize;
    std::size_t mCount = 0;
};

enum class Length { Default, Char, Short, Long, LongDouble };

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    std::size_t width = 0;
    int precision = -1;  // -1: none given
    Length length = Length::Default;
};

constexpr int kMaxIntDigits = 24;
constexpr int kMaxFractionDigits = 9;

// Sign (or blank), then zeros or blanks to the width, then the digits.
void emitNumber(Output& out, Spec const& spec, char sign, char const* digits, std::size_t n)
{
    std::size_t len = n + (sign ? 1 : 0);
    std::size_t pad = spec.width > len ? spec.width - len : 0;
    if (!spec.left && !spec.zero)
        out.repeat(' ', pad);
    if (sign)
        out.put(sign);
    if (!spec.left && spec.zero)
        out.repeat('0', pad);
    out.put(digits, n);
    if (spec.left)
        out.repeat(' ', pad);
}

char signFor(Spec const& spec, bool negative)
{
    if (negative)
        return '-';
    if (spec.plus)
        return '+';
    if (spec.space)
        return ' ';
    return 0;
}

void emitInteger(Output& out, Spec const& spec, std::uint64_t magnitude, bool negative, unsigned base,
                 bool upper)
{
    char const* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[kMaxIntDigits];
    int n = 0;
    do {
        tmp[kMaxIntDigits - 1 - n] = alphabet[magnitude % base];
        magnitude /= base;
        ++n;
    } while (magnitude && n < kMaxIntDigits);
    int minDigits = std::min(spec.precision, kMaxIntDigits);
    while (n < minDigits) {
        tmp[kMaxIntDigits - 1 - n] = '0';
        ++n;
    }
    emitNumber(out, spec, signFor(spec, negative), tmp + kMaxIntDigits - n, static_cast<std::size_t>(n));
}

// Fixed-point with the fraction rounded half up. Integer parts beyond 64 bits and non-finite
// values go through the C++ library's locale-independent conversion.
void emitFloat(Output& out, Spec const& spec, double value)
{
    int precision = spec.precision < 0 ? 6 : std::min(spec.precision, kMaxFractionDigits);
    bool negative = std::signbit(value) && value != 0.0;
    double magnitude = std::fabs(value);
    char buf[400];
    std::size_t n = 0;

    if (std::isfinite(magnitude) && magnitude < 1.8e19) {
        std::uint64_t scale = 1;
        for (int i = 0; i < precision; ++i)
            scale *= 10;
        auto intPart = static_cast<std::uint64_t>(magnitude);
        double fraction = magnitude - static_cast<double>(intPart);
        auto fracDigits = static_cast<std::uint64_t>(fraction * static_cast<double>(scale) + 0.5);
        if (fracDigits >= scale) {
            ++intPart;
            fracDigits -= scale;
        }
        n = static_cast<std::size_t>(std::to_chars(buf, buf + 32, intPart).ptr - buf);
        if (precision > 0) {
            buf[n++] = '.';
            char* end = buf + n + precision;
            for (char* p = end; p-- > buf + n;) {
                *p = static_cast<char>('0' + fracDigits % 10);
                fracDigits /= 10;
            }
            n += static_cast<std::size_t>(precision);
        }
    } else if (std::isnan(magnitude)) {
        std::memcpy(buf, "nan", 3);
        n = 3;
        negative = false;
    } else if (std::isinf(magnitude)) {
        std::memcpy(buf, "inf", 3);
        n = 3;
    } else {
        auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, precision);
        n = static_cast<std::size_t>(r.ptr - buf);
    }
    emitNumber(out, spec, signFor(spec, negative), buf, n);
}

void emitText(Output& out, Spec const& spec, char const* s)
{
    if (!s)
        s = "<NULL>";
    std::size_t n = spec.precision >= 0 ? strnlen(s, static_cast<std::size_t>(spec.precision)) : std::strlen(s);
    std::size_t pad = spec.width > n ? spec.width - n : 0;
    if (!spec.left)
        out.repeat(' ', pad);
    out.put(s, n);
    if (spec.left)
        out.repeat(' ', pad);
}

std::size_t readDecimal(char const*& p)
{
    std::size_t v = 0;
    while (*p >= '0' && *p <= '9') {
        // Saturate: an absurd width must not wrap around to a small one.
        v = std::min<std::size_t>(v * 10 + static_cast<std::size_t>(*p - '0'), INT_MAX);
        ++p;
    }
    return v;
}

std::int64_t readSigned(va_list& args, Length length)
{
    switch (length) {
    case Length::Char: return static_cast<signed char>(va_arg(args, int));
    case Length::Short: return static_cast<short>(va_arg(args, int));
    case Length::Long: return va_arg(args, long long);
    default: return va_arg(args, int);
    }
}

std::uint64_t readUnsigned(va_list& args, Length length)
{
    switch (length) {
    case Length::Char: return static_cast<unsigned char>(va_arg(args, unsigned));
    case Length::Short: return static_cast<unsigned short>(va_arg(args, unsigned));
    case Length::Long: return va_arg(args, unsigned long long);
    default: return va_arg(args, unsigned);
    }
}

void format(Output& out, char const* p, va_list& args)
{
    while (*p) {
        if (*p != '%') {
            char const* start = p;
            while (*p && *p != '%')
                ++p;
            out.put(start, static_cast<std::size_t>(p - start));
            continue;
        }
        ++p;

        Spec spec;
        for (;; ++p) {
            if (*p == '-')
                spec.left = true;
            else if (*p == '+')
                spec.plus = true;
            else if (*p == ' ')
                spec.space = true;
            else if (*p == '0')
                spec.zero = true;
            else if (*p != '#')
                break;
        }

        if (*p == '*') {
            int w = va_arg(args, int);
            if (w < 0) {
                spec.left = true;
                spec.width = static_cast<std::size_t>(-static_cast<long long>(w));
            } else {
                spec.width = static_cast<std::size_t>(w);
            }
            ++p;
        } else {
            spec.width = readDecimal(p);
        }

        if (*p == '.') {
            ++p;
            if (*p == '*') {
                int prec = va_arg(args, int);
                spec.precision = prec < 0 ? -1 : prec;
                ++p;
            } else {
                spec.precision = static_cast<int>(readDecimal(p));
            }
        }

        for (;; ++p) {
            if (*p == 'h')
                spec.length = spec.length == Length::Short ? Length::Char : Length::Short;
            else if (*p == 'l' || *p == 'j' || *p == 'z' || *p == 't')
                spec.length = Length::Long;
            else if (*p == 'L')
                spec.length = Length::LongDouble;
            else
                break;
        }

        char conv = *p;
        if (conv == '\0')
            break;
        ++p;

        // A left-justified number is padded with blanks, never zeros.
        if (spec.left)
            spec.zero = false;

        switch (conv) {
        case 'd':
        case 'i': {
            std::int64_t v = readSigned(args, spec.length);
            std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            emitInteger(out, spec, magnitude, v < 0, 10, false);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            Spec unsignedSpec = spec;
            unsignedSpec.plus = unsignedSpec.space = false;
            unsigned base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
            emitInteger(out, unsignedSpec, readUnsigned(args, spec.length), false, base, conv == 'X');
            break;
        }
        case 'p': {
            Spec pointerSpec = spec;
            pointerSpec.plus = pointerSpec.space = false;
            auto v = reinterpret_cast<std::uintptr_t>(va_arg(args, void*));
            emitInteger(out, pointerSpec, v, false, 16, false);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G': {
            double v = spec.length == Length::LongDouble ? static_cast<double>(va_arg(args, long double))
                                                         : va_arg(args, double);
            emitFloat(out, spec, v);
            break;
        }
        case 'c':
            out.put(static_cast<char>(va_arg(args, int)));
            break;
        case 's':
            emitText(out, spec, va_arg(args, char const*));
            break;
        case '%':
            out.put('%');
            break;
        case 'n':
            // Deliberately not stored: see the header.
            (void)va_arg(args, void*);
            break;
        case 'w':
            if (*p)
                ++p;
            break;
        default:
            break;
        }
    }
}

int clampToInt(std::size_t n)
{
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

} // namespace

int Vsnprintf(char* buffer, std::size_t size, char const* fmt, va_list args)
{
    Output out(buffer, size);
    if (fmt) {
        va_list copy;
        va_copy(copy, args);
        format(out, fmt, copy);
        va_end(copy);
    }
    out.terminate();
    return clampToInt(out.count());
}

int Snprintf(char* buffer, std::size_t size, char const* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = Vsnprintf(buffer, size, fmt, args);
    va_end(args);
    return n;
}

int Vsprintf_s(char* buffer, std::size_t size, char const* fmt, va_list args)
{
    return Vsnprintf(buffer, size, fmt, args);
}

int Vsnprintf_s(char* buffer, std::size_t size, std::size_t count, char const* fmt, va_list args)
{
    int n = Vsnprintf(buffer, size, fmt, args);
    if (!buffer || size == 0)
        return 0;
    std::size_t kept = std::min({static_cast<std::size_t>(n), count, size - 1});
    buffer[kept] = '\0';
    return static_cast<int>(kept);
}

} // namespace vnf
