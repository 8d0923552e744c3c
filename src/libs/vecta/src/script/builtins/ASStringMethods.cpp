/*
 * Implements the native string methods and the text-to-number parsing used by the number
 * functions. The methods read the string from call.thisValue and leave it unchanged, writing a new
 * value to the result. Strings are UTF-8, so two units are in play: searching and splitting walk
 * over bytes, while charAt, slice, substring and substr count characters. Text gathers both sizes
 * once per call.
 */
#include "vecta/script/builtins/ASStringMethods.h"

#include <cmath>
#include <cstring>
#include <string>

#include "vecta/script/builtins/ASArray.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/Player.h"

namespace vecta {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The integer of an argument: truncated toward zero, NaN giving 0.
int intArg(FunctionCall const& call, int i)
{
    return toInt32Sat(call.arg(i).toNumber());
}

int clampTo(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Holds a reference to the string and not a copy, so it must not outlive the call. The field s has
// to stay declared first, because bytes and chars are computed from it.
struct Text {
    explicit Text(FunctionCall const& call)
        : s(call.thisValue.toString()), bytes(s.length()), chars(String::charCountUTF8(s.c_str(), s.length()))
    {
    }
    String const& s;
    int bytes;
    int chars;
};

// The start byte offset of indexOf and lastIndexOf, clamped into the text.
int startByte(FunctionCall const& call, int bytes)
{
    return call.nargs >= 2 ? clampTo(intArg(call, 1), 0, bytes) : 0;
}

void setArrayResult(FunctionCall const& call, ASArray* a)
{
    call.result->setObject(a);
}

} // namespace

void fillStringMethods()
{
    using S = ASStringMethods;
    static NativeMember const kMethods[] = {
        {"toString", S::toString},       {"fromCharCode", S::fromCharCode}, {"charCodeAt", S::charCodeAt},
        {"concat", S::concat},           {"indexOf", S::indexOf},           {"lastIndexOf", S::lastIndexOf},
        {"slice", S::slice},             {"split", S::split},               {"substring", S::substring},
        {"substr", S::substr},           {"toLowerCase", S::toLowerCase},   {"toUpperCase", S::toUpperCase},
        {"charAt", S::charAt},
    };
    addBuiltinMethods(kBuiltinString, kMethods);
    addBuiltinProperty(kBuiltinString, "length", ASStringMethods::length);
}

bool ASStringMethods::toNumber(double* out, char const* text)
{
    return text && parseNumber(text, out);
}

// Accepts leading white space, one sign and decimal digits up to the end of the text. " -42" gives
// -42, while "42px" and "42 " fail. The output is written only on success.
bool ASStringMethods::toNumber(int* out, char const* text)
{
    if (!text)
        return false;
    while (isSpace(*text))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // At least one digit must follow the sign, so "" and "-" fail here.
    if (*text < '0' || *text > '9')
        return false;
    long long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Digits stop adding up once the value is past 2147483648, which keeps it far from
        // overflow, yet the loop still consumes them so that the end test below works.
        // "99999999999" stops at 9999999999 and is then clamped to 2147483647.
        if (v <= 2147483648LL)
            v = v * 10 + (*text - '0');
    }
    if (*text)
        return false;
    // The sign is applied before the clamp, so -2147483648 is reached exactly.
    if (negative)
        v = -v;
    *out = static_cast<int>(v < -2147483648LL ? -2147483648LL : (v > 2147483647LL ? 2147483647LL : v));
    return true;
}

void ASStringMethods::ctor(FunctionCall const& call)
{
    // Needs exactly one argument; other counts give an empty string.
    if (call.nargs != 1) {
        call.result->setString("");
        return;
    }
    String buffer;
    call.result->setString(call.arg(0).toString(buffer));
}

void ASStringMethods::toString(FunctionCall const& call)
{
    call.result->setString(call.thisValue.toString());
}

void ASStringMethods::fromCharCode(FunctionCall const& call)
{
    String out;
    for (int i = 0; i < call.nargs; ++i) {
        std::uint32_t c = toUInt32Sat(call.arg(i).toNumber());
        // A zero code is skipped and adds no character.
        if (c)
            out.appendWideChar(c);
    }
    call.result->setString(out);
}

void ASStringMethods::charCodeAt(FunctionCall const& call)
{
    Text t(call);
    int i = intArg(call, 0);
    // An index outside the text gives NaN here, whereas charAt leaves the result untouched.
    if (i >= 0 && i < t.chars)
        call.result->setDouble(t.s.charAtUTF8(i));
    else
        call.result->setDouble(std::nan(""));
}

void ASStringMethods::charAt(FunctionCall const& call)
{
    Text t(call);
    int i = intArg(call, 0);
    if (i >= 0 && i < t.chars)
        call.result->setString(t.s.substringUTF8(i, i + 1));
}

void ASStringMethods::concat(FunctionCall const& call)
{
    // The text is gathered in a separate string, so the receiver is not changed. The one buffer
    // can serve every argument because its content is appended before the next conversion.
    std::string out = call.thisValue.toCStr();
    String buffer;
    for (int i = 0; i < call.nargs; ++i)
        out += call.arg(i).toString(buffer).c_str();
    call.result->setString(out.c_str());
}

void ASStringMethods::indexOf(FunctionCall const& call)
{
    int found = -1;
    if (call.nargs >= 1) {
        Text t(call);
        char const* search = call.arg(0).toCStr();
        // The clamp keeps the pointer inside the text; at the far end the search sees just the
        // terminator.
        int start = startByte(call, t.bytes);
        char const* hit = std::strstr(t.s.c_str() + start, search);
        // The hit is a byte position and is turned into a character index by counting the
        // characters before it. In "éa" the letter a is at byte 2, since é takes two bytes, and
        // the result is 1.
        if (hit)
            found = String::charCountUTF8(t.s.c_str(), static_cast<int>(hit - t.s.c_str()));
    }
    call.result->setInt(found);
}

void ASStringMethods::lastIndexOf(FunctionCall const& call)
{
    int found = -1;
    if (call.nargs >= 1) {
        Text t(call);
        String const& search = call.arg(0).toString();
        int start = startByte(call, t.bytes);
        int n = search.length();
        // Starts at the last position where the search text still fits and moves back, so the
        // first match is the last one in the text: "an" in "banana" gives 3. A search text longer
        // than the string makes pos negative, the loop does not run and the result is -1.
        for (int pos = t.bytes - n; pos >= start; --pos) {
            if (std::memcmp(t.s.c_str() + pos, search.c_str(), static_cast<std::size_t>(n)) == 0) {
                found = String::charCountUTF8(t.s.c_str(), pos);
                break;
            }
        }
    }
    call.result->setInt(found);
}

void ASStringMethods::slice(FunctionCall const& call)
{
    Text t(call);
    int n = t.chars;
    long long start = call.nargs >= 1 ? intArg(call, 0) : 0;
    long long end = call.nargs >= 2 ? intArg(call, 1) : n;
    // Negative positions count from the end: slice(-3, -1) on "hello" becomes 2 to 4 and gives
    // "ll".
    if (start < 0)
        start += n;
    if (end < 0)
        end += n;
    // The start is held within 0 to n and the end within the start to n, so a reversed range gives
    // an empty string and not a negative length.
    long long from = start < n ? start : n;
    from = from < 0 ? 0 : from;
    long long to = end < n ? end : n;
    to = to < from ? from : to;
    call.result->setString(t.s.substringUTF8(static_cast<int>(from), static_cast<int>(to)));
}

void ASStringMethods::substring(FunctionCall const& call)
{
    Text t(call);
    // Unlike slice, negative positions become 0 here.
    int start = call.nargs >= 1 ? clampTo(intArg(call, 0), 0, t.chars) : 0;
    int end = call.nargs >= 2 ? clampTo(intArg(call, 1), 0, t.chars) : t.chars;
    // Reversed positions are swapped, so (4, 1) gives the same text as (1, 4).
    if (end < start) {
        int swap = start;
        start = end;
        end = swap;
    }
    call.result->setString(t.s.substringUTF8(start, end));
}

void ASStringMethods::substr(FunctionCall const& call)
{
    if (call.nargs < 1)
        return;
    Text t(call);
    int start = clampTo(intArg(call, 0), 0, t.chars);
    // Clamping the length first keeps start + length small enough not to overflow. For "hello"
    // with (3, 10) the length becomes 5, the sum 8 is cut to 5, and the result is "lo".
    int length = call.nargs >= 2 ? clampTo(intArg(call, 1), 0, t.chars) : t.chars;
    int end = start + length < t.chars ? start + length : t.chars;
    // An empty range returns without setting a result.
    if (start >= end)
        return;
    call.result->setString(t.s.substringUTF8(start, end));
}

void ASStringMethods::split(FunctionCall const& call)
{
    Player* player = call.env ? call.env->getPlayer() : nullptr;
    ASArray* a = create<ASArray>(player);
    // The array becomes the result before it is filled, so the early returns below still hand back
    // an array.
    setArrayResult(call, a);
    Text t(call);
    String const& delimiter = call.arg(0).toString();
    // The limit caps the number of pieces: "a,b,c" with limit 2 gives "a" and "b". Without one the
    // character count is used, and a limit below 1 leaves the array empty.
    int limit = call.nargs >= 2 ? intArg(call, 1) : t.chars;
    if (limit < 1)
        return;
    char const* text = t.s.c_str();
    char const* end = text + t.bytes;
    // An empty delimiter makes each character a piece of its own, cut at the byte range that the
    // decoder consumed.
    if (delimiter.isEmpty()) {
        char const* cursor = text;
        for (int count = 0; count < limit && cursor < end; ++count) {
            char const* first = cursor;
            decodeNextUnicodeCharacter(&cursor);
            // Forces progress when the decoder does not move, as otherwise the same spot would be
            // pushed again and again.
            if (cursor == first)
                ++cursor;
            a->push(ASValue(String(first, static_cast<int>(cursor - first))));
        }
        return;
    }
    int dn = delimiter.length();
    char const* segment = text;
    char const* cursor = text;
    int count = 0;
    for (;;) {
        bool atEnd = cursor >= end;
        // The remaining length is tested before the comparison, so memcmp does not read past the
        // end of the text.
        bool match = !atEnd && end - cursor >= dn && std::memcmp(cursor, delimiter.c_str(), static_cast<std::size_t>(dn)) == 0;
        if (atEnd || match) {
            // A piece runs from the end of the previous delimiter to the current position; the
            // last one ends at the end of the text.
            a->push(ASValue(String(segment, static_cast<int>(cursor - segment))));
            if (match) {
                cursor += dn;
                segment = cursor;
            }
            if (cursor >= end || ++count >= limit || a->size() >= ASArray::kMaxLength)
                break;
        } else {
            // Moving by whole characters means the delimiter is tested only at character starts,
            // not in the middle of a multi-byte one.
            char const* before = cursor;
            decodeNextUnicodeCharacter(&cursor);
            // A malformed byte still moves the cursor.
            if (cursor == before)
                ++cursor;
        }
    }
}

void ASStringMethods::toLowerCase(FunctionCall const& call)
{
    call.result->setString(call.thisValue.toString().toLowerUTF8());
}

void ASStringMethods::toUpperCase(FunctionCall const& call)
{
    call.result->setString(call.thisValue.toString().toUpperUTF8());
}

void ASStringMethods::length(FunctionCall const& call)
{
    call.result->setInt(call.thisValue.toString().length());
}

} // namespace vecta
