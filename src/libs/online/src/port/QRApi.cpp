/*
 * Gives the online code one set of helpers for files, time, text, memory and debug output. Files
 * are opened by name under the app's directories and then used through small integer handles into
 * a fixed table. The text helpers write into buffers the caller supplies, unless they are asked to
 * allocate. Debug output goes through a small formatter that knows only %d and %s.
 */
#include "online/port/QRApi.h"

#include "online/OnlineClock.h"

#include "vnf/app/App.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <strings.h>

namespace online {

namespace {

// A handle is the slot index plus one, which leaves 0 free to mean "no file".
std::FILE* g_files[QR_API_MAX_FILES] = {};

std::FILE* FileOf(int handle)
{
    return handle >= 1 && handle <= QR_API_MAX_FILES ? g_files[handle - 1] : nullptr;
}

} // namespace

int QR_API_FILE_OPEN(char const* name, char const* mode)
{
    if (!name || !mode)
        return 0;
    int slot = 0;
    while (slot < QR_API_MAX_FILES && g_files[slot])
        ++slot;
    if (slot == QR_API_MAX_FILES)
        return 0;
    char path[1024];
    // The save path is joined without a slash, so it has to end in one itself; only the app path
    // gets one added.
    int n = std::strcmp(name, "oconf.bar") == 0 ? std::snprintf(path, sizeof path, "%s/%s", vnf::m_appPath, name)
                                                 : std::snprintf(path, sizeof path, "%s%s", vnf::m_savePath, name);
    // A length of 1024 or more means the path was cut, and opening it could hit a different file.
    if (n < 0 || n >= static_cast<int>(sizeof path))
        return 0;
    g_files[slot] = std::fopen(path, mode);
    return g_files[slot] ? slot + 1 : 0;
}

void QR_API_FILE_CLOSE(int handle)
{
    if (std::FILE* f = FileOf(handle)) {
        std::fclose(f);
        g_files[handle - 1] = nullptr;
    }
}

int QR_API_FILE_READ(char* buffer, int size, int count, int handle)
{
    std::FILE* f = FileOf(handle);
    if (!f || size <= 0 || count <= 0)
        return 0;
    // Counts whole items, not bytes: 22 bytes left with size 4 and count 10 gives 5.
    return static_cast<int>(std::fread(buffer, static_cast<std::size_t>(size), static_cast<std::size_t>(count), f));
}

int QR_API_FILE_WRITE(char const* data, int size, int count, int handle)
{
    std::FILE* f = FileOf(handle);
    if (!f || size <= 0 || count <= 0)
        return 0;
    return static_cast<int>(std::fwrite(data, static_cast<std::size_t>(size), static_cast<std::size_t>(count), f));
}

int QR_API_FILE_GET_LENGTH(int handle)
{
    std::FILE* f = FileOf(handle);
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_SET);
    long const start = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    long const end = std::ftell(f);
    // The position ends at the start of the file whatever it was before, so ask for the length
    // before reading.
    std::fseek(f, 0, SEEK_SET);
    return static_cast<int>(end - start);
}

void QR_API_SET_CLOCK(int (*clock)())
{
    online::SetClockSource(clock);
}

bool QR_API_FILE_RENAME(char const* from, char const* to)
{
    if (!from || !to)
        return false;
    char a[1024];
    char b[1024];
    int const n = std::snprintf(a, sizeof a, "%s%s", vnf::m_savePath, from);
    int const m = std::snprintf(b, sizeof b, "%s%s", vnf::m_savePath, to);
    if (n < 0 || m < 0 || n >= static_cast<int>(sizeof a) || m >= static_cast<int>(sizeof b))
        return false;
    // Both names lie under the save path; on POSIX systems an existing target file is replaced.
    return std::rename(a, b) == 0;
}

int QR_API_GET_TIME()
{
    return online::NowMs();
}

int QR_API_GET_RANDOM(char const* text)
{
    static bool seeded = false;
    // Seeds once per process; seeding on each call would repeat the same number within one second.
    if (!seeded) {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        seeded = true;
    }
    int sum = 0;
    for (char const* p = text; p && *p; ++p)
        sum += static_cast<signed char>(*p);
    return sum + std::rand();
}

char* QR_API_ITOA(int value, char* out, int base)
{
    static char const kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The buffer must fit the longest result, which in base 2 is 34 characters: sign, 32 digits
    // and terminator. An unsupported base falls back to 10.
    if (base < 2 || base > 36)
        base = 10;
    char* p = out;
    if (value == 0) {
        *p++ = '0';
        *p = 0;
        return out;
    }
    // Through unsigned, so the most negative value has its digits too.
    unsigned magnitude = static_cast<unsigned>(value);
    if (value < 0) {
        *p++ = '-';
        magnitude = 0u - magnitude;
    }
    char* first = p;
    for (; magnitude != 0; magnitude /= static_cast<unsigned>(base))
        *p++ = kDigits[magnitude % static_cast<unsigned>(base)];
    *p = 0;
    // The digits were produced lowest first and are reversed here. The start lies after the sign,
    // so -255 in base 16 becomes "-FF".
    for (char* q = p - 1; first < q; ++first, --q) {
        char c = *first;
        *first = *q;
        *q = c;
    }
    return out;
}

char* QR_API_FTOA(float value, char* out, int size)
{
    if (out && size > 0)
        std::snprintf(out, static_cast<std::size_t>(size), "%f", static_cast<double>(value));
    return out;
}

int QR_API_ATOI(char const* text)
{
    return text ? std::atoi(text) : 0;
}

double QR_API_ATOF(char const* text)
{
    return text ? std::atof(text) : 0.0;
}

char* QR_API_IP_INT2STR(unsigned ip, char* out)
{
    std::snprintf(out, 16, "%u.%u.%u.%u", ip & 0xFF, ip >> 8 & 0xFF, ip >> 16 & 0xFF, ip >> 24 & 0xFF);
    return out;
}

unsigned QR_API_IP_STR2INT(char const* text)
{
    unsigned ip = 0;
    if (!text)
        return 0;
    char const* p = text;
    for (int part = 0; part < 4; ++part) {
        unsigned value = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            value = value * 10 + static_cast<unsigned>(*p - '0');
        ip |= (value & 0xFF) << (8 * part);
        if (*p != '.')
            break;
        ++p;
    }
    return ip;
}

char* QR_API_GetNationality(char* out)
{
    std::memcpy(out, "CN", 3);
    return out;
}

char* QR_API_STRNEW(char const* text)
{
    if (!text)
        return nullptr;
    std::size_t n = std::strlen(text);
    // The caller owns the copy and must release it with delete[], not with QR_API_FREE, which
    // calls free.
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

int QR_API_STRCASECMP(char const* a, char const* b)
{
    return strcasecmp(a, b);
}

char const* QR_API_STRCHR(char const* text, int c, int mode)
{
    // Mode 1 finds the first occurrence, any other value the last.
    return mode == 1 ? std::strchr(text, c) : std::strrchr(text, c);
}

char const* QR_API_STRCHRFIND(char const* text, int c, int count)
{
    if (!text)
        return nullptr;
    char const* p = text;
    // Returns the position just after the count-th match: "a,b,c" with a comma and 2 gives "c". A
    // count of 0 returns the text itself, too few matches null.
    for (int i = 0; i < count; ++i) {
        p = std::strchr(p, c);
        if (!p)
            return nullptr;
        ++p;
    }
    return p;
}

char* QR_API_STRTRIM(char* text)
{
    if (!text)
        return text;
    std::size_t lead = 0;
    while (text[lead] == ' ')
        ++lead;
    // Only leading spaces go; trailing ones stay. The ranges overlap, hence memmove, and the extra
    // byte moves the terminator along.
    std::memmove(text, text + lead, std::strlen(text + lead) + 1);
    return text;
}

void QR_API_TOLOWER(char const* text, char* out)
{
    if (!text || !out)
        return;
    for (; *text; ++text, ++out)
        *out = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
    *out = 0;
}

void* QR_API_MALLOC(int size)
{
    return size >= 0 ? std::malloc(static_cast<std::size_t>(size)) : nullptr;
}

void QR_API_FREE(void const* block)
{
    std::free(const_cast<void*>(block));
}

int ConvertUnicodeToUTF8(char* out, unsigned short const* text, int count)
{
    // The output needs up to three bytes per unit plus a terminator, which the returned length
    // leaves out.
    int n = 0;
    for (int i = 0; i < count; ++i) {
        unsigned const u = text[i];
        if (u < 0x80) {
            out[n++] = static_cast<char>(u);
        } else if (u < 0x800) {
            out[n++] = static_cast<char>(0xC0 | u >> 6);
            out[n++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // 0x4E2D, for example, becomes E4 B8 AD.
            out[n++] = static_cast<char>(0xE0 | u >> 12);
            out[n++] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
            out[n++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    out[n] = 0;
    return n;
}

int ConvertUTF8ToUnicode(unsigned short* out, char const* text, int length)
{
    auto const* s = reinterpret_cast<unsigned char const*>(text);
    int n = 0;
    for (int i = 0; i < length;) {
        unsigned const lead = s[i];
        if (lead >= 0xE0) {
            // A sequence cut off by the end of the input is dropped, so nothing past length is
            // read.
            if (i + 3 > length)
                break;
            out[n++] = static_cast<unsigned short>((lead & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
            i += 3;
        } else if (lead >= 0xC0) {
            if (i + 2 > length)
                break;
            out[n++] = static_cast<unsigned short>((lead & 0x1F) << 6 | (s[i + 1] & 0x3F));
            i += 2;
        } else {
            out[n++] = static_cast<unsigned short>(lead);
            i += 1;
        }
    }
    out[n] = 0;
    return n;
}

int TranslateUtf82Unicode(unsigned short** out, char const* text, int length, int allocate)
{
    if (!out || length < 0)
        return 0;
    if (allocate)
        *out = new unsigned short[static_cast<std::size_t>(length) + 1];
    std::memset(*out, 0, (static_cast<std::size_t>(length) + 1) * 2);
    return ConvertUTF8ToUnicode(*out, text, length);
}

int TranslateUnicode2Utf8(char** out, unsigned short const* text, int count, int allocate)
{
    if (!out || count < 0)
        return 0;
    if (allocate)
        *out = new char[static_cast<std::size_t>(count) * 3 + 1];
    // Clears the full worst-case size, so a buffer passed in without allocate must hold count * 3
    // + 1 bytes.
    std::memset(*out, 0, static_cast<std::size_t>(count) * 3 + 1);
    return ConvertUnicodeToUTF8(*out, text, count);
}

int UTF8ToUnicode_Old(unsigned short* out, char const* text)
{
    return ConvertUTF8ToUnicode(out, text, static_cast<int>(std::strlen(text)));
}

int ConvertUnicodeToUTF8_Old(char* out, unsigned short const* text)
{
    int count = 0;
    while (text[count])
        ++count;
    if (!out) {
        // Without a buffer the result is the size to allocate, terminator included: the units 0x61
        // and 0xE9 give 1 + 1 + 2 = 4, while the real conversion returns 3.
        int bytes = 1;
        for (int i = 0; i < count; ++i)
            bytes += text[i] < 0x80 ? 1 : text[i] < 0x800 ? 2 : 3;
        return bytes;
    }
    return ConvertUnicodeToUTF8(out, text, count);
}

// The log hooks have empty bodies, so calling them has no effect.
void QR_DEBUG_INIT() {}
void QR_DEBUG_FINALIZE() {}
void QR_DEBUG_OPEN_SENDDATA_LOG() {}
void QR_DEBUG_OPEN_RECVDATA_LOG() {}
void QR_DEBUG_SAVE_SENDDATA_LOG(char const*, int) {}
void QR_DEBUG_SAVE_RECVDATA_LOG(char const*, int) {}
void QR_DEBUG_CLOSE_SENDDATA_LOG() {}
void QR_DEBUG_CLOSE_RECVDATA_LOG() {}

namespace {

int FormatV(char* out, int size, char const* format, va_list args)
{
    if (!out || size <= 0)
        return 0;
    int n = 0;
    auto put = [&](char c) {
        // Keeps the last byte for the terminator and silently drops what does not fit; the
        // returned length counts only what was stored.
        if (n + 1 < size)
            out[n++] = c;
    };
    for (char const* p = format; p && *p; ++p) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        ++p;
        if (*p == 'd') {
            char digits[40];
            for (char const* d = QR_API_ITOA(va_arg(args, int), digits, 10); *d; ++d)
                put(*d);
        } else if (*p == 's') {
            // A null string prints as nothing.
            for (char const* s = va_arg(args, char const*); s && *s; ++s)
                put(*s);
        } else if (*p == 0) {
            break;
        } else {
            // Such a sequence consumes no argument: "%%" prints "%", and "%5d" prints "5d" while
            // its value stays for the next %d or %s.
            put(*p); // any other "%" is dropped
        }
    }
    out[n] = 0;
    return n;
}

} // namespace

int QR_DEBUG_FORMAT(char* out, int size, char const* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = FormatV(out, size, format, args);
    va_end(args);
    return n;
}

void _QR_DEBUG_OUT(char const* format, ...)
{
    // Static, as 80 KB would be a lot for a thread's stack; each call overwrites the text of the
    // one before.
    static char message[81920];
    va_list args;
    va_start(args, format);
    FormatV(message, static_cast<int>(sizeof message), format, args);
    va_end(args);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The parts are not padded, so three seconds past 9:05 shows as [9:5:3].
    std::printf("[%d:%d:%d]\t%s\n", local.tm_hour, local.tm_min, local.tm_sec, message);
}

} // namespace online
