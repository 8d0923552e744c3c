/*
 * Implements a byte string that keeps short text inside the object and longer text on the heap,
 * plus UTF-8 coding, case folding and bounded C-string copies. Stored sizes count the terminator,
 * while length arguments don't. Changes of length go through resize, which moves text between the
 * two forms, and a hash is cached in part of mHashWord beside a permanent flag. The low-level
 * assign and resize leave that hash alone, so methods that change text must reset it or copy the
 * source's. The UTF-8 methods are built on one decoder and one encoder.
 */
#include "vecta/core/String.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vecta/core/Allocator.h"

namespace vecta {
namespace {

inline unsigned char asciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

inline unsigned char asciiUpper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

constexpr std::uint32_t kReplacement = 0xFFFD;

} // namespace

String::String()
{
    mLocal.size = 1;
    mLocal.buffer[0] = 0;
}

String::String(char const* text) : String()
{
    if (text)
        assign(text, static_cast<int>(std::strlen(text)));
}

String::String(char const* text, int length) : String()
{
    if (text && length > 0)
        assign(text, length);
}

String::String(String const& other) : String()
{
    assign(other.c_str(), other.length());
    // Only the hash bits are taken from the source; the permanent flag is not copied.
    mHashWord = (mHashWord & ~kHashMask) | (static_cast<std::uint32_t>(other.getHash()) & kHashMask);
}

String::~String()
{
    if (isHeap())
        free_internal(mHeap.buffer, static_cast<std::size_t>(mHeap.capacity));
}

// Leaves the cached hash as it was, so callers changing existing text must update it.
void String::assign(char const* text, int length)
{
    resize(length);
    // The source may be this string's own text (moved by the resize only when it grew).
    std::memmove(data(), text, static_cast<std::size_t>(length));
    data()[length] = 0;
}

String& String::operator=(String const& other)
{
    if (this == &other)
        return *this;
    int hash = other.getHash();
    assign(other.c_str(), other.length());
    // Copying the hash saves computing it again, and this string keeps its own permanent flag.
    mHashWord = (mHashWord & ~kHashMask) | (static_cast<std::uint32_t>(hash) & kHashMask);
    return *this;
}

String& String::operator=(char const* text)
{
    if (!text)
        return *this;
    if (text == c_str())
        return *this;
    int n = static_cast<int>(std::strlen(text));
    // A text inside this string's own storage is copied out before the storage moves.
    char const* begin = c_str();
    // The range includes the terminator, so a pointer to the very end also counts as inside.
    if (text >= begin && text <= begin + length()) {
        String copy(text);
        assign(copy.c_str(), copy.length());
    } else {
        assign(text, n);
    }
    resetHash();
    return *this;
}

bool String::operator==(String const& other) const
{
    if (this == &other)
        return true;
    // Lengths are compared first, so bytes after an embedded zero count here; the C-string
    // overload stops at the first zero.
    return length() == other.length() && std::memcmp(c_str(), other.c_str(), length()) == 0;
}

bool String::operator==(char const* text) const
{
    return text && std::strcmp(c_str(), text) == 0;
}

// Sets the length to n characters, keeps the text that fits and terminates it. Crossing kInlineMax
// in either direction moves the text to the other form, so pointers from c_str or data may go
// stale.
void String::resize(int n)
{
    if (n < 0)
        n = 0;
    if (n == length())
        return;
    // Room for n characters and the terminator, rounded up to 16 bytes: 15 gives 16, and 16 gives
    // 32.
    int alloc = (n + 16) & ~15;
    if (isHeap()) {
        if (n > kInlineMax) {
            // A smaller rounded size also reallocates, so heap strings give memory back as they
            // shrink.
            if (mHeap.capacity != alloc) {
                mHeap.buffer = static_cast<char*>(realloc_internal(
                    mHeap.buffer, static_cast<std::size_t>(alloc),
                    static_cast<std::size_t>(mHeap.capacity)));
                mHeap.capacity = alloc;
            }
            mHeap.size = n + 1;
            mHeap.buffer[n] = 0;
        } else {
            // The pointer and capacity are saved before mLocal is written, so the old block can
            // still be freed.
            char* old = mHeap.buffer;
            int capacity = mHeap.capacity;
            Local local;
            local.size = static_cast<signed char>(n + 1);
            for (int i = 0; i < 15 && old[i]; ++i)
                local.buffer[i] = old[i];
            local.buffer[n] = 0;
            mLocal = local;
            free_internal(old, static_cast<std::size_t>(capacity));
        }
        return;
    }
    if (n > kInlineMax) {
        char* text = static_cast<char*>(malloc_internal(static_cast<std::size_t>(alloc)));
        std::memset(text, 0, static_cast<std::size_t>(alloc));
        // The inline size counts the terminator, so it is copied too.
        std::memcpy(text, mLocal.buffer, static_cast<std::size_t>(mLocal.size));
        Heap heap;
        heap.flag = -1;
        heap.size = n + 1;
        heap.capacity = alloc;
        heap.buffer = text;
        mHeap = heap;
        return;
    }
    mLocal.size = static_cast<signed char>(n + 1);
    mLocal.buffer[n] = 0;
}

void String::erase(int pos, int count)
{
    int len = length();
    if (pos < 0 || count <= 0 || pos >= len)
        return;
    // A count past the end is cut: erase(2, 10) on "hello" removes 3 characters and leaves "he".
    if (count > len - pos)
        count = len - pos;
    char* text = data();
    // The tail moves down before resize, which would otherwise cut it off.
    std::memmove(text + pos, text + pos + count, static_cast<std::size_t>(len - pos - count));
    resize(len - count);
    resetHash();
}

// Runs from the last byte to the first with ASCII letters lowered, so "Ab" and "aB" hash alike
// although operator== tells them apart. For "A", 5381 * 33 = 177573 is XORed with 97 to give
// 177604, and the mask is applied after that.
int String::computeHash() const
{
    std::uint32_t h = 5381;
    auto const* text = reinterpret_cast<unsigned char const*>(c_str());
    for (int i = length() - 1; i >= 0; --i)
        h = (h * 33u) ^ asciiLower(text[i]);
    mHashWord = (mHashWord & ~kHashMask) | (h & kHashMask);
    return signedHash(mHashWord & kHashMask);
}

void String::setPermanent(bool permanent)
{
    if (permanent)
        mHashWord |= kPermanentBit;
    else
        mHashWord &= ~kPermanentBit;
}

// Compares without regard to ASCII case; both pointers must be valid. The result is the difference
// at the first mismatch, so "abc" against "ABD" gives -1.
int String::stricmp(char const* a, char const* b)
{
    auto const* x = reinterpret_cast<unsigned char const*>(a);
    auto const* y = reinterpret_cast<unsigned char const*>(b);
    for (;; ++x, ++y) {
        int d = asciiLower(*x) - asciiLower(*y);
        // With no difference, a zero in one text means both have ended.
        if (d != 0 || *x == 0)
            return d;
    }
}

int String::charCountUTF8(char const* text, int byteLength)
{
    if (byteLength <= 0 || !text)
        return 0;
    char const* cursor = text;
    int count = 0;
    while (decodeNextUnicodeCharacter(&cursor) != 0) {
        ++count;
        // Tested after counting, so a character that starts before byteLength and runs past it is
        // included.
        if (cursor - text >= byteLength)
            break;
    }
    return count;
}

// Walks from the start, so the cost grows with the index. An index past the end gives 0.
std::uint32_t String::charAtUTF8(int index) const
{
    char const* cursor = c_str();
    std::uint32_t c = decodeNextUnicodeCharacter(&cursor);
    for (int i = 0; i < index && c != 0; ++i)
        c = decodeNextUnicodeCharacter(&cursor);
    return c;
}

// Positions count characters, not bytes, and end is exclusive. A start past the end gives an empty
// string, and an end past it is cut to the text.
String String::substringUTF8(int start, int end) const
{
    String out;
    if (end <= start)
        return out;
    char const* cursor = c_str();
    for (int i = 0; i < start; ++i) {
        if (decodeNextUnicodeCharacter(&cursor) == 0)
            return out;
    }
    char const* first = cursor;
    for (int i = start; i < end; ++i) {
        if (decodeNextUnicodeCharacter(&cursor) == 0)
            break;
    }
    out.assign(first, static_cast<int>(cursor - first));
    return out;
}

void String::appendWideChar(std::uint16_t c)
{
    appendWideChar(static_cast<std::uint32_t>(c));
}

void String::appendWideChar(std::uint32_t c)
{
    // The encoder writes at most 6 bytes and no terminator.
    char bytes[8];
    int n = 0;
    encodeUnicodeCharacter(bytes, &n, c);
    int len = length();
    resize(len + n);
    std::memcpy(data() + len, bytes, static_cast<std::size_t>(n));
    data()[len + n] = 0;
    resetHash();
}

namespace {

// Works in two passes: the first encodes into scratch space just to add up the bytes, so the
// output is sized once before the second writes it. The source must end in a zero unit and must
// not lie in the output string.
template <class Unit>
void encodeUnits(String* out, Unit const* text)
{
    char bytes[8];
    int total = 0;
    for (Unit const* p = text; *p; ++p) {
        int n = 0;
        encodeUnicodeCharacter(bytes, &n, *p);
        total += n;
    }
    out->resize(total);
    char* dst = out->data();
    int index = 0;
    for (Unit const* p = text; *p; ++p)
        encodeUnicodeCharacter(dst, &index, *p);
    dst[index] = 0;
    out->resetHash();
}

} // namespace

void String::encodeUTF8FromWchar(String* out, std::uint16_t const* text)
{
    encodeUnits(out, text);
}

void String::encodeUTF8FromWchar(String* out, std::uint32_t const* text)
{
    encodeUnits(out, text);
}

String String::toLowerUTF8() const
{
    String out;
    char const* cursor = c_str();
    // Only ASCII letters change case. Other characters are encoded again as decoded, so malformed
    // bytes come out as U+FFFD.
    while (std::uint32_t c = decodeNextUnicodeCharacter(&cursor))
        out.appendWideChar(c < 0x80 ? static_cast<std::uint32_t>(asciiLower(static_cast<unsigned char>(c))) : c);
    return out;
}

String String::toUpperUTF8() const
{
    String out;
    char const* cursor = c_str();
    while (std::uint32_t c = decodeNextUnicodeCharacter(&cursor))
        out.appendWideChar(c < 0x80 ? static_cast<std::uint32_t>(asciiUpper(static_cast<unsigned char>(c))) : c);
    return out;
}

// Copies text, turning a space before "!", ":", ";" or "?" into a no-break space (bytes C2 A0) and
// each marker byte into 0x11. Output can be longer than the input, so the two buffers must not
// overlap.
void String::formatUnicodeText(char const* src, char* dst, int dstSize, int marker)
{
    if (!dst || dstSize <= 0)
        return;
    int o = 0;
    signed char const m = static_cast<signed char>(marker);
    for (char const* p = src; p && *p; ++p) {
        char c = *p;
        if (c == ' ' && (p[1] == '!' || p[1] == ':' || p[1] == ';' || p[1] == '?')) {
            // One byte stays reserved for the terminator, and the pair is never split: with
            // dstSize 4 and o at 2, 4 > 3 ends the copy.
            if (o + 2 > dstSize - 1)
                break;
            dst[o++] = static_cast<char>(0xC2);
            dst[o++] = static_cast<char>(0xA0);
            continue;
        }
        if (o + 1 > dstSize - 1)
            break;
        dst[o++] = static_cast<signed char>(c) == m ? static_cast<char>(0x11) : c;
    }
    dst[o] = 0;
}

String String::formatUnicodeText(int marker) const
{
    // Results longer than 2047 bytes are cut.
    char buffer[2048];
    formatUnicodeText(c_str(), buffer, sizeof buffer, marker);
    return String(buffer);
}

String stringPrintf(char const* format, ...)
{
    // Formatted text is cut at 499 bytes.
    char buffer[500];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return String(buffer);
}

// Returns the next character and moves the cursor past the bytes used, or returns 0 and stays put
// at the terminator. Malformed input gives U+FFFD. For E2 82 AC the value goes 2, 130, 8364, which
// is U+20AC.
std::uint32_t decodeNextUnicodeCharacter(char const** cursor)
{
    auto const* p = reinterpret_cast<unsigned char const*>(*cursor);
    unsigned c = *p;
    if (c == 0)
        return 0;
    ++p;
    *cursor = reinterpret_cast<char const*>(p);
    if (c < 0x80)
        return c;
    int k;
    std::uint32_t value;
    if ((c & 0xE0) == 0xC0) {
        k = 1;
        value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        k = 2;
        value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        k = 3;
        value = c & 0x07;
    } else if ((c & 0xFC) == 0xF8) {
        k = 4;
        value = c & 0x03;
    } else if ((c & 0xFE) == 0xFC) {
        k = 5;
        value = c & 0x01;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < k; ++i) {
        unsigned b = *p;
        // A sequence cut short by the terminator reads as the end of the text.
        if (b == 0)
            return 0;
        // The unexpected byte is not consumed, so the next call starts a character with it.
        if ((b & 0xC0) != 0x80)
            return kReplacement;
        ++p;
        *cursor = reinterpret_cast<char const*>(p);
        value = (value << 6) | (b & 0x3F);
    }
    bool ok;
    // Rejects values that would fit a shorter form, as well as surrogates, U+FFFE and U+FFFF. C0
    // 80 decodes to 0, fails the 0x80 limit and becomes U+FFFD, so a zero result can't come from a
    // complete sequence.
    switch (k) {
    case 1: ok = value >= 0x80; break;
    case 2: ok = value >= 0x800 && !(value >= 0xD800 && value <= 0xDFFF) && value != 0xFFFE && value != 0xFFFF; break;
    case 3: ok = value >= 0x10000; break;
    case 4: ok = value >= (1u << 21); break;
    default: ok = value >= (1u << 26); break;
    }
    return ok ? value : kReplacement;
}

// Writes 1 to 6 bytes at *index and moves it on, without a terminator; the caller provides the
// room. U+00E9 becomes C3 A9. Values from 2^31 up write nothing.
void encodeUnicodeCharacter(char* buffer, int* index, std::uint32_t cp)
{
    int i = *index;
    auto put = [&](std::uint32_t b) { buffer[i++] = static_cast<char>(b & 0xFF); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | cp >> 6);
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | cp >> 12);
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else if (cp < (1u << 21)) {
        put(0xF0 | cp >> 18);
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else if (cp < (1u << 26)) {
        put(0xF8 | cp >> 24);
        put(0x80 | ((cp >> 18) & 0x3F));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else if (cp < (1u << 31)) {
        put(0xFC | cp >> 30);
        put(0x80 | ((cp >> 24) & 0x3F));
        put(0x80 | ((cp >> 18) & 0x3F));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
    *index = i;
}

// Unlike strnlen, the count includes the terminator: "ab" gives 3. If none is found within max,
// the result is max.
unsigned Strnlen_s(char const* s, unsigned max)
{
    if (max == 0 || !s)
        return 0;
    for (unsigned i = 0; i < max; ++i) {
        if (s[i] == 0)
            return i + 1;
    }
    return max;
}

int Strcpy_s(char* dst, unsigned size, char const* src)
{
    constexpr int kERange = 34;
    if (!dst || size == 0 || !src)
        return kERange;
    std::size_t n = std::strlen(src) + 1;
    if (n > size) {
        // Text that doesn't fit leaves an empty string, not a cut one.
        dst[0] = 0;
        return kERange;
    }
    std::memcpy(dst, src, n);
    return 0;
}

int Strncpy_s(char* dst, unsigned size, char const* src, unsigned count)
{
    if (!dst || !src || count > size)
        return 1;
    unsigned copied = 0;
    while (copied < count && src[copied] != 0) {
        dst[copied] = src[copied];
        ++copied;
    }
    // The terminator needs room of its own: copying 4 characters into a buffer of size 4 leaves
    // none.
    if (copied < size)
        dst[copied] = 0;
    return 0;
}

double getNAN()
{
    // All bits are set except the low 29, which makes a NaN. Those 29 are just the mantissa bits a
    // double has beyond a float, so narrowing drops only zeros.
    std::uint64_t bits = ~std::uint64_t{0} & ~((std::uint64_t{1} << 29) - 1);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace vecta
