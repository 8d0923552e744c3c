#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <vector>

#include "vecta/core/Adler32.h"

namespace {

std::uint32_t zlibAdler(std::uint32_t start, std::vector<unsigned char> const& bytes, std::size_t from, std::size_t n)
{
    return static_cast<std::uint32_t>(::adler32(start, bytes.data() + from, static_cast<uInt>(n)));
}

// The wide path sums 32-byte steps in runs of 173 steps and reduces once a run: lengths around
// a step, a run and several runs, at odd addresses, from fresh and from worn-in sums, with the
// largest bytes (the sums' worst case) and with noise.
TEST(Adler32, GivesZlibsChecksumForEveryLengthStartAndByteRange)
{
    std::mt19937 rng(31);
    std::vector<unsigned char> bytes(3 * 65536 + 64);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    std::vector<unsigned char> const noise = bytes;
    std::vector<unsigned char> const full(noise.size(), 0xFF);
    std::vector<unsigned char> const empty(noise.size(), 0);
    struct Case {
        std::size_t length;
        std::uint32_t start;
    } const cases[] = {
        {0, 1},         {1, 1},         {31, 1},           {32, 1},          {33, 0xFFF0FFF0},
        {63, 1},        {64, 0x12345678}, {173 * 32 - 1, 1}, {173 * 32, 0xFFF0FFF0}, {173 * 32 + 1, 1},
        {5552, 1},      {5553, 0xFFF0FFF0}, {65536, 1},      {65536 * 3 + 17, 0xFFF0FFF0},
    };
    for (Case const& c : cases) {
        for (std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{13}}) {
            for (auto const* bytes : {&noise, &full, &empty}) {
                ASSERT_EQ(vecta::updateAdler32(c.start, bytes->data() + offset, c.length),
                          zlibAdler(c.start, *bytes, offset, c.length))
                    << c.length << " bytes at " << offset << " from " << c.start;
            }
        }
    }
    // In pieces of every size it is the checksum of the whole.
    std::uint32_t const whole = zlibAdler(1, noise, 0, 20000);
    for (std::size_t piece = 1; piece < 300; piece += 7) {
        std::uint32_t a = 1;
        for (std::size_t at = 0; at < 20000; at += piece)
            a = vecta::updateAdler32(a, noise.data() + at, std::min(piece, 20000 - at));
        ASSERT_EQ(a, whole) << piece;
    }
}

} // namespace
