/*
 * A printf-style formatter that does its own parsing and conversion and does not depend on the
 * locale. The public functions lead to Vsnprintf, which wraps the buffer in an Output and lets
 * format walk the format string. For a directive, format gathers flags, width, precision and
 * length, reads the matching argument and passes it to an emit function. Output drops what does
 * not fit but goes on counting, so the result is the full length. Arguments are read strictly in
 * sequence, so one of the wrong type can spoil those after it.
 */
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
    // A null buffer and a size of 0 both end as null with nothing stored. A non-null mBuffer
    // therefore implies mSize >= 1, and the mSize - 1 in the other methods cannot wrap.
    Output(char* buffer, std::size_t size) : mBuffer(size ? buffer : nullptr), mSize(buffer ? size : 0) {}

    void put(char c)
    {
        if (mBuffer && mCount < mSize - 1)
            mBuffer[mCount] = c;
        ++mCount;
    }

    void put(char const* s, std::size_t n)
    {
        // One place stays reserved for the terminator. With size 4, "abcdef" stores "abc" and
        // counts 6, and terminate then writes at index 3.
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

struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    std::size_t width = 0;
    int precision = -1;  // -1: none given
    Length length = Length::Default;
};

// Enough for 64 bits in the smallest base used: octal needs 22 digits. A larger integer precision
// is cut to 24.
constexpr int kMaxIntDigits = 24;
// Keeps the scale in emitFloat at 10^9 or below, so %.12f prints nine decimals.
constexpr int kMaxFractionDigits = 9;

// Sign (or blank), then zeros or blanks to the width, then the digits.
void emitNumber(Output& out, Directive const& dir, char sign, char const* digits, std::size_t n)
{
    // Zeros go between sign and digits, blanks go before the sign. For -42 in width 6, len is 3
    // and pad is 3, giving "-00042" with the zero flag and "   -42" without it.
    std::size_t len = n + (sign ? 1 : 0);
    std::size_t pad = dir.width > len ? dir.width - len : 0;
    if (!dir.left && !dir.zero)
        out.repeat(' ', pad);
    if (sign)
        out.put(sign);
    if (!dir.left && dir.zero)
        out.repeat('0', pad);
    out.put(digits, n);
    if (dir.left)
        out.repeat(' ', pad);
}

// Plus wins over space when both are given. 0 means no sign, and emitNumber then leaves it out of
// the width.
char signFor(Directive const& dir, bool negative)
{
    if (negative)
        return '-';
    if (dir.plus)
        return '+';
    if (dir.space)
        return ' ';
    return 0;
}

void emitInteger(Output& out, Directive const& dir, std::uint64_t magnitude, bool negative, unsigned base,
                 bool upper)
{
    char const* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[kMaxIntDigits];
    int n = 0;
    // Digits are written from the end of tmp backwards, because the lowest comes out first. The
    // body runs once even for 0, which gives "0".
    do {
        tmp[kMaxIntDigits - 1 - n] = alphabet[magnitude % base];
        magnitude /= base;
        ++n;
    } while (magnitude && n < kMaxIntDigits);
    int minDigits = std::min(dir.precision, kMaxIntDigits);
    // Precision is a minimum digit count: 7 with precision 3 becomes "007". With none given it is
    // -1 and the loop does not run.
    while (n < minDigits) {
        tmp[kMaxIntDigits - 1 - n] = '0';
        ++n;
    }
    emitNumber(out, dir, signFor(dir, negative), tmp + kMaxIntDigits - n, static_cast<std::size_t>(n));
}

// Fixed-point with the fraction rounded half up. Integer parts beyond 64 bits and non-finite
// values go through the C++ library's locale-independent conversion.
void emitFloat(Output& out, Directive const& dir, double value)
{
    int precision = dir.precision < 0 ? 6 : std::min(dir.precision, kMaxFractionDigits);
    // Negative zero prints without a sign, while a small negative value rounded to zero keeps it:
    // -0.001 with %.1f gives "-0.0".
    bool negative = std::signbit(value) && value != 0.0;
    double magnitude = std::fabs(value);
    // The largest double has 309 integer digits; with the point and nine decimals that is 319
    // characters.
    char buf[400];
    std::size_t n = 0;

    // The limit lies below 2^64, about 1.845e19, so the cast is defined and the carry into intPart
    // cannot wrap.
    if (std::isfinite(magnitude) && magnitude < 1.8e19) {
        std::uint64_t scale = 1;
        for (int i = 0; i < precision; ++i)
            scale *= 10;
        auto intPart = static_cast<std::uint64_t>(magnitude);
        double fraction = magnitude - static_cast<double>(intPart);
        auto fracDigits = static_cast<std::uint64_t>(fraction * static_cast<double>(scale) + 0.5);
        // Rounding can carry into the integer part. For 0.999 with precision 2, 99.9 + 0.5 is cut
        // to 100, which reaches the scale, and the result is "1.00". With precision 0 the scale is
        // 1, so 2.5 becomes 3.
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
    Directive padding = dir;
    if (!std::isfinite(magnitude))
        padding.zero = false;  // "00inf" would read as a number
    emitNumber(out, padding, signFor(dir, negative), buf, n);
}

void emitText(Output& out, Directive const& dir, char const* s)
{
    if (!s)
        s = "<NULL>";
    std::size_t n = dir.precision >= 0 ? strnlen(s, static_cast<std::size_t>(dir.precision)) : std::strlen(s);
    std::size_t pad = dir.width > n ? dir.width - n : 0;
    if (!dir.left)
        out.repeat(' ', pad);
    out.put(s, n);
    if (dir.left)
        out.repeat(' ', pad);
}

// Moves p to the first character that is not a digit. Without digits the result is 0, so "%.f"
// means precision 0.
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

// The list is passed by reference so that reading here advances it for the caller too. char and
// short arrive promoted to int and are narrowed afterwards. Length::Long reads a long long, so the
// argument must be that wide.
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

        Directive dir;
        // Flags may come in any order and repeat. '#' is accepted without effect.
        for (;; ++p) {
            if (*p == '-')
                dir.left = true;
            else if (*p == '+')
                dir.plus = true;
            else if (*p == ' ')
                dir.space = true;
            else if (*p == '0')
                dir.zero = true;
            else if (*p != '#')
                break;
        }

        if (*p == '*') {
            int w = va_arg(args, int);
            // A negative width argument means left-justified with its magnitude. Widening before
            // the negation keeps INT_MIN from overflowing.
            if (w < 0) {
                dir.left = true;
                dir.width = static_cast<std::size_t>(-static_cast<long long>(w));
            } else {
                dir.width = static_cast<std::size_t>(w);
            }
            ++p;
        } else {
            dir.width = readDecimal(p);
        }

        if (*p == '.') {
            ++p;
            if (*p == '*') {
                int prec = va_arg(args, int);
                // A negative precision argument counts as none given.
                dir.precision = prec < 0 ? -1 : prec;
                ++p;
            } else {
                dir.precision = static_cast<int>(readDecimal(p));
            }
        }

        for (;; ++p) {
            if (*p == 'h')
                dir.length = dir.length == Length::Short ? Length::Char : Length::Short;
            else if (*p == 'l' || *p == 'j' || *p == 'z' || *p == 't')
                dir.length = Length::Long;
            else if (*p == 'L')
                dir.length = Length::LongDouble;
            else
                break;
        }

        char conv = *p;
        // The string ended inside a directive. Stopping here keeps p from stepping past the
        // terminator.
        if (conv == '\0')
            break;
        ++p;

        // A left-justified number is padded with blanks, never zeros.
        if (dir.left)
            dir.zero = false;

        switch (conv) {
        case 'd':
        case 'i': {
            std::int64_t v = readSigned(args, dir.length);
            // Negating in unsigned arithmetic also covers the lowest value, whose magnitude
            // 9223372036854775808 does not fit in int64_t.
            std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            emitInteger(out, dir, magnitude, v < 0, 10, false);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            Directive unsignedDir = dir;
            unsignedDir.plus = unsignedDir.space = false;
            unsigned base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
            emitInteger(out, unsignedDir, readUnsigned(args, dir.length), false, base, conv == 'X');
            break;
        }
        // Prints bare lowercase hex digits without a "0x" prefix; a null pointer gives "0".
        case 'p': {
            Directive pointerDir = dir;
            pointerDir.plus = pointerDir.space = false;
            auto v = reinterpret_cast<std::uintptr_t>(va_arg(args, void*));
            emitInteger(out, pointerDir, v, false, 16, false);
            break;
        }
        // These share one path, so %e and %g come out in fixed notation as well.
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G': {
            double v = dir.length == Length::LongDouble ? static_cast<double>(va_arg(args, long double))
                                                         : va_arg(args, double);
            emitFloat(out, dir, v);
            break;
        }
        case 'c':
            out.put(static_cast<char>(va_arg(args, int)));
            break;
        case 's':
            emitText(out, dir, va_arg(args, char const*));
            break;
        case '%':
            out.put('%');
            break;
        // The argument is still taken from the list, so that the following directives read their
        // own.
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

// A large width can push the count past INT_MAX, and a plain cast could then turn negative.
int clampToInt(std::size_t n)
{
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

} // namespace

// Returns the length the whole text would have, so a result of size or more means it was cut. A
// null buffer or a size of 0 only measures, and a null fmt gives an empty string.
int Vsnprintf(char* buffer, std::size_t size, char const* fmt, va_list args)
{
    Output out(buffer, size);
    if (fmt) {
        // Where va_list is an array type, the parameter is really a pointer and could not bind to
        // va_list&. The copy can, and it leaves the caller's list unread.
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

// Unlike Vsnprintf, returns the number of characters kept. With size 8, count 3 and the text
// "abcdef", n is 6, kept is 3 and the buffer ends as "abc".
int Vsnprintf_s(char* buffer, std::size_t size, std::size_t count, char const* fmt, va_list args)
{
    int n = Vsnprintf(buffer, size, fmt, args);
    // Has to come before size - 1, which would wrap for a size of 0.
    if (!buffer || size == 0)
        return 0;
    std::size_t kept = std::min({static_cast<std::size_t>(n), count, size - 1});
    buffer[kept] = '\0';
    return static_cast<int>(kept);
}

} // namespace vnf
