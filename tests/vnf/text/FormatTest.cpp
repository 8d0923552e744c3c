/*
 * Checks printf-style formatting by comparing finished text and return values with fixed
 * expectations. The tests whose output fits go through Fmt, which formats into a local buffer and
 * also compares the returned count with the text length. Tests about short or null buffers call
 * the formatting functions directly, because there the count and the stored text differ. The
 * expectations fix a dialect that departs from standard printf in places, so the C library cannot
 * serve as a reference for them. No state is shared between the tests.
 */
#include "vnf/text/Format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

// Formats are deliberately not literal-checked in a few cases below (unknown conversions, 'w').
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"

namespace {

// The returned count is checked as well as the text, so a table entry tests both. Output has to
// stay below 512 characters: a cut text makes n larger than strlen(buf) and the check fails.
// Taking args by value turns string literals into pointers before they are passed on.
template <class... Args>
std::string Fmt(char const* fmt, Args... args)
{
    char buf[512];
    int n = vnf::Snprintf(buf, sizeof buf, fmt, args...);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf))) << fmt;
    return buf;
}

TEST(Format, IntegerTable)
{
    // The got strings are built while the table is initialised, so a count mismatch inside Fmt is
    // reported, with its format, before the loop compares a single text.
    struct Case {
        std::string got;
        char const* want;
    };
    // Width counts the sign, and zero padding goes after it: -42 in width 5 becomes -0042. A
    // negative * width means left-justified. For %hd, 70000 - 65536 leaves 4464. The # flag adds
    // no 0x prefix, and + has no effect on %u.
    Case const cases[] = {
        {Fmt("%d", 42), "42"},
        {Fmt("%5d", 42), "   42"},
        {Fmt("%-5d|", 42), "42   |"},
        {Fmt("%05d", -42), "-0042"},
        {Fmt("%.3d", 7), "007"},
        {Fmt("%+d", 5), "+5"},
        {Fmt("% d", 5), " 5"},
        {Fmt("%+d", -5), "-5"},
        {Fmt("%i", INT_MIN), "-2147483648"},
        {Fmt("%x", 255), "ff"},
        {Fmt("%X", 255), "FF"},
        {Fmt("%o", 8), "10"},
        {Fmt("%u", -1), "4294967295"},
        {Fmt("%#x", 255), "ff"},
        {Fmt("%*d", 4, 1), "   1"},
        {Fmt("%*d|", -4, 1), "1   |"},
        {Fmt("%.*d", 3, 1), "001"},
        {Fmt("%hd", 70000), "4464"},        // read as 16-bit
        {Fmt("%hu", -1), "65535"},
        {Fmt("%hhx", 0x1ff), "ff"},
        {Fmt("%d", 0), "0"},
        {Fmt("%.40d", 1), "000000000000000000000001"},  // at most 24 digits
        {Fmt("%+u", 3u), "3"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Format, SixtyFourBitLengthForms)
{
    // On this platform long, long long, size_t and pointers are 64-bit: reading them as 32-bit
    // would print the wrong number and shift every following argument.
    EXPECT_EQ(Fmt("%ld %d", 1L << 40, 7), "1099511627776 7");
    // LLONG_MIN has no positive counterpart in 64 bits, so simply negating it before producing
    // digits would overflow.
    EXPECT_EQ(Fmt("%lld", LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(Fmt("%llu", ULLONG_MAX), "18446744073709551615");
    EXPECT_EQ(Fmt("%lx", 0xdeadbeefcafef00dUL), "deadbeefcafef00d");
    EXPECT_EQ(Fmt("%zu %d", static_cast<std::size_t>(5000000000ULL), 3), "5000000000 3");
    EXPECT_EQ(Fmt("%zd", static_cast<std::ptrdiff_t>(-5000000000LL)), "-5000000000");
    EXPECT_EQ(Fmt("%jd", static_cast<std::intmax_t>(-1)), "-1");
    EXPECT_EQ(Fmt("%td", static_cast<std::ptrdiff_t>(-2)), "-2");
    // 2 to the power 63 is 8 to the power 21, hence a 1 and 21 zeros: 22 digits, the longest a
    // 64-bit value gets in octal.
    EXPECT_EQ(Fmt("%lo", 1UL << 63), "1000000000000000000000");
    // Pointers print as bare lower-case hex, without 0x or padding, so null is a single 0.
    EXPECT_EQ(Fmt("%p", reinterpret_cast<void*>(0x7fff12345678ULL)), "7fff12345678");
    EXPECT_EQ(Fmt("%p|%d", reinterpret_cast<void*>(UINTPTR_MAX), 9), "ffffffffffffffff|9");
    EXPECT_EQ(Fmt("%p", static_cast<void*>(nullptr)), "0");
}

TEST(Format, FloatsAreFixedPointRoundedHalfUp)
{
    struct Case {
        std::string got;
        char const* want;
    };
    // Halves round away from zero here: 2.5 gives 3, where the usual round-to-even would give 2.
    // 0.96 at one digit becomes 10 tenths, so the carry has to reach the integer part. %e and %g
    // also print in fixed notation with six decimals by default, and negative zero loses its sign.
    Case const cases[] = {
        {Fmt("%.2f", 3.14159), "3.14"},
        {Fmt("%f", -0.5), "-0.500000"},
        {Fmt("%.12f", 1.0), "1.000000000"},  // at most 9 fraction digits
        {Fmt("%e", 1500.0), "1500.000000"},
        {Fmt("%E", 2.5), "2.500000"},
        {Fmt("%g", 0.25), "0.250000"},
        {Fmt("%G", 100.0), "100.000000"},
        {Fmt("%.0f", 2.5), "3"},
        {Fmt("%.0f", 2.4), "2"},
        {Fmt("%.1f", 0.96), "1.0"},  // carry into the integer part
        {Fmt("%.2f", 9.999), "10.00"},
        {Fmt("%8.2f", 1.5), "    1.50"},
        {Fmt("%-8.2f|", 1.5), "1.50    |"},
        {Fmt("%08.2f", -1.5), "-0001.50"},
        {Fmt("%+.1f", 1.0), "+1.0"},
        {Fmt("%.1f", 0.0f), "0.0"},
        {Fmt("%.1f", -0.0), "0.0"},
        {Fmt("%.3Lf", 2.5L), "2.500"},  // long double is wider than double here
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Format, LargeAndNonFiniteFloatsPrintTheirValue)
{
    // Integer parts beyond 32 bits are printed, not wrapped through a 32-bit integer.
    EXPECT_EQ(Fmt("%.1f", 3000000000.0), "3000000000.0");
    EXPECT_EQ(Fmt("%.0f", -1e15), "-1000000000000000");
    EXPECT_EQ(Fmt("%.0f", 1e20), "100000000000000000000");
    std::string huge = Fmt("%.2f", 1e300);
    // 301 integer digits, then the point and two decimals. Only the first two digits are compared,
    // since the double nearest to 1e300 is not exactly that power of ten.
    EXPECT_EQ(huge.size(), 301u + 3u);
    EXPECT_EQ(huge.substr(0, 2), "10");
    EXPECT_EQ(Fmt("%f", HUGE_VAL), "inf");
    EXPECT_EQ(Fmt("%f", -HUGE_VAL), "-inf");
    EXPECT_EQ(Fmt("%5f", NAN), "  nan");
    // The 0 flag is ignored for infinity; zeros in front of inf would make no sense, so spaces
    // fill the width.
    EXPECT_EQ(Fmt("%06f", -HUGE_VAL), "  -inf");
}

TEST(Format, TextsCharactersAndPercent)
{
    EXPECT_EQ(Fmt("%s", "hello"), "hello");
    EXPECT_EQ(Fmt("%.3s", "abcdef"), "abc");
    EXPECT_EQ(Fmt("%s", static_cast<char const*>(nullptr)), "<NULL>");
    EXPECT_EQ(Fmt("%6s|%-6s|", "ab", "cd"), "    ab|cd    |");
    // The argument arrives as an int and is narrowed to one byte: 0x100 + 'k' prints k.
    EXPECT_EQ(Fmt("%c%c", 'o', 0x100 + 'k'), "ok");
    EXPECT_EQ(Fmt("%5c", 'x'), "x") << "width does not apply to c";
    EXPECT_EQ(Fmt("100%5%"), "100%") << "width does not apply to %";
    EXPECT_EQ(Fmt("a%wzb"), "ab") << "w swallows the next character";
    EXPECT_EQ(Fmt("a%qb%d", 4), "ab4") << "unknown conversions take no argument";
}

TEST(Format, ShortBufferPlacesWhatFitsAndReturnsFullLength)
{
    char buf[8];
    // Filling with Z first makes a missing terminator show up in the string comparison.
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(vnf::Snprintf(buf, sizeof buf, "%s", "abcdefghij"), 10);
    EXPECT_STREQ(buf, "abcdefg");

    char one[1] = {'Z'};
    // With a size of 1 only the terminator fits, yet the full length 3 is still returned.
    EXPECT_EQ(vnf::Snprintf(one, 1, "%d", 123), 3);
    EXPECT_EQ(one[0], '\0');

    EXPECT_EQ(vnf::Snprintf(nullptr, 0, "%d-%s", 12, "xy"), 5) << "measuring needs no buffer";
    EXPECT_EQ(vnf::Snprintf(nullptr, 100, "%d", 12), 2);

    // Padding past the buffer is counted, not written.
    char small[4];
    // The single digit would land at position 100, so the three characters that fit are padding
    // and the fourth byte is the terminator.
    EXPECT_EQ(vnf::Snprintf(small, sizeof small, "%100d", 1), 100);
    EXPECT_STREQ(small, "   ");
}

TEST(Format, EndOfFormatInsideAConversionStops)
{
    EXPECT_EQ(Fmt("abc%"), "abc");
    EXPECT_EQ(Fmt("abc%-08.3l"), "abc");
    EXPECT_EQ(Fmt("abc%w"), "abc") << "w at the end must not skip the terminator";
}

TEST(Format, PercentNStoresNothing)
{
    int sink = -7;
    short shortSink = -7;
    // Both pointers are still consumed, otherwise the final %d would print part of an address
    // instead of 5.
    EXPECT_EQ(Fmt("ab%ncd%hn%d", &sink, &shortSink, 5), "abcd5");
    EXPECT_EQ(sink, -7);
    EXPECT_EQ(shortSink, -7);
}

TEST(Format, SprintfSUsesTheArraySize)
{
    char buf[6];
    // The size 6 comes from the array type, leaving five characters and the terminator. The result
    // is the uncut length, 9.
    EXPECT_EQ(vnf::Sprintf_s(buf, "%d-%d", 1234, 5678), 9);
    EXPECT_STREQ(buf, "1234-");
}

// Vsnprintf_s takes a va_list, which only a variadic function can make, so the test needs this
// wrapper.
int CallVsnprintfS(char* buf, std::size_t size, std::size_t count, char const* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = vnf::Vsnprintf_s(buf, size, count, fmt, args);
    va_end(args);
    return n;
}

TEST(Format, VsnprintfSCutsAtCountAndWithinTheBuffer)
{
    char buf[16];
    // Unlike Snprintf, the result is the number of characters placed: the smallest of the text
    // length, count and size - 1. Size 5 with count 100 therefore gives 4, and a null buffer of
    // size 0 gives 0 instead of measuring.
    EXPECT_EQ(CallVsnprintfS(buf, sizeof buf, 3, "%s", "abcdef"), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(CallVsnprintfS(buf, 5, 100, "%s", "abcdef"), 4);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(CallVsnprintfS(buf, sizeof buf, 100, "%d", 42), 2);
    EXPECT_STREQ(buf, "42");
    EXPECT_EQ(CallVsnprintfS(nullptr, 0, 100, "%d", 42), 0);
}

} // namespace
