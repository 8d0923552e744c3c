#pragma once
// The player's UTF-8 byte string. Up to 14 bytes live inside the object; longer texts live in
// library storage in blocks of a multiple of 16 bytes. Each string caches a 24-bit hash folded
// over ASCII case, shared by String and StringI keys. The text is always zero-terminated.
#include <cstdint>

namespace vecta {

class String {
public:
    static constexpr int kInlineMax = 14;

    String();
    String(char const* text);
    String(char const* text, int length);
    String(String const& other);
    ~String();

    String& operator=(String const& other);
    String& operator=(char const* text);

    bool operator==(String const& other) const;
    bool operator==(char const* text) const;
    bool operator!=(String const& other) const { return !(*this == other); }
    bool operator!=(char const* text) const { return !(*this == text); }

    char const* c_str() const { return isHeap() ? mHeap.buffer : mLocal.buffer; }
    int length() const { return (isHeap() ? mHeap.size : mLocal.size) - 1; }
    bool isEmpty() const { return length() == 0; }
    bool isInline() const { return !isHeap(); }
    // Bytes allocated for a heap text; 0 inline.
    int heapCapacity() const { return isHeap() ? mHeap.capacity : 0; }
    // Writable text of length() bytes, for callers that fill it after a resize.
    char* data() { return isHeap() ? mHeap.buffer : mLocal.buffer; }

    // Keeps the first min(length, n) bytes; bytes past the old length are undefined until
    // written. The hash is left as it was.
    void resize(int n);
    void erase(int pos, int count);

    // The cached hash, computed on first use; sign-extended from 24 bits.
    int getHash() const
    {
        std::uint32_t bits = mHashWord & kHashMask;
        return bits == kHashMask ? computeHash() : signedHash(bits);
    }
    void resetHash() { mHashWord |= kHashMask; }
    bool isPermanent() const { return (mHashWord & kPermanentBit) != 0; }
    void setPermanent(bool permanent);

    // ASCII case-insensitive comparison, independent of the C locale.
    static int stricmp(char const* a, char const* b);

    static int charCountUTF8(char const* text, int byteLength);
    std::uint32_t charAtUTF8(int index) const;
    String substringUTF8(int start, int end) const;
    void appendWideChar(std::uint16_t c);
    void appendWideChar(std::uint32_t c);
    static void encodeUTF8FromWchar(String* out, std::uint16_t const* text);
    static void encodeUTF8FromWchar(String* out, std::uint32_t const* text);
    // Only ASCII letters change.
    String toLowerUTF8() const;
    String toUpperUTF8() const;

    // Typographic clean-up: a space before ! : ; ? becomes U+00A0, the marker byte becomes
    // 0x11. Writes at most dstSize bytes including the terminator, never half a character.
    static void formatUnicodeText(char const* src, char* dst, int dstSize, int marker);
    // The same into a string; the result holds at most 2047 bytes.
    String formatUnicodeText(int marker) const;

private:
    static constexpr std::uint32_t kHashMask = 0x00FFFFFFu;
    static constexpr std::uint32_t kPermanentBit = 0x01000000u;

    bool isHeap() const { return mLocal.size == -1; }
    int computeHash() const;
    // Sign-extends bit 23.
    static int signedHash(std::uint32_t bits) { return static_cast<int>(bits ^ 0x00800000u) - 0x00800000; }
    void assign(char const* text, int length);

    struct Local {
        signed char size; // length + 1, or -1 in the heap form
        char buffer[15];
    };
    struct Heap {
        signed char flag; // -1
        int size;         // length + 1
        int capacity;
        char* buffer;
    };
    union {
        Local mLocal;
        Heap mHeap;
    };
    mutable std::uint32_t mHashWord = kHashMask;
};

// A string compared without regard to ASCII case; same hash as String.
class StringI : public String {
public:
    using String::String;
    StringI() = default;
    StringI(String const& s) : String(s) {}

    bool operator==(StringI const& other) const { return stricmp(c_str(), other.c_str()) == 0; }
    bool operator==(char const* text) const { return stricmp(c_str(), text) == 0; }
    bool operator!=(StringI const& other) const { return !(*this == other); }
};

// Formats into a 500-byte work buffer: output longer than 499 bytes is cut.
String stringPrintf(char const* format, ...) __attribute__((format(printf, 1, 2)));

// The next code point, advancing the cursor; 0 at the end of the text (cursor left on it).
// A malformed sequence gives U+FFFD.
std::uint32_t decodeNextUnicodeCharacter(char const** cursor);
// Writes the UTF-8 form (1 to 6 bytes, none at 2^31 and above) at buffer[*index], no terminator.
void encodeUnicodeCharacter(char* buffer, int* index, std::uint32_t codePoint);

unsigned Strnlen_s(char const* s, unsigned max);
int Strcpy_s(char* dst, unsigned size, char const* src);
int Strncpy_s(char* dst, unsigned size, char const* src, unsigned count);
double getNAN();

} // namespace vecta
