/*
 * Checks that SColor packs alpha, blue, green and red from the high byte down to the low one, that
 * a setter leaves the other bytes alone, and that SColorf divides a byte by 255.
 */
#include "lumora/video/image/SColor.h"
#include "lumora/video/image/SColorf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using lumora::video::SColor;
using lumora::video::SColorf;

TEST(SColor, RedIsTheLowByteAndMemoryOrderIsRGBA)
{
    const SColor c(0x44, 0x11, 0x22, 0x33); // alpha, red, green, blue
    EXPECT_EQ(c.color, 0x44332211u);
    // The constructor takes alpha first, yet alpha lies last in memory; this byte order holds on a
    // little-endian machine.
    uint8_t bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
    EXPECT_EQ(c.getRed(), 0x11u);
    EXPECT_EQ(c.getGreen(), 0x22u);
    EXPECT_EQ(c.getBlue(), 0x33u);
    EXPECT_EQ(c.getAlpha(), 0x44u);
}

TEST(SColor, SettersTouchOnlyTheirByte)
{
    SColor c(0xFFFFFFFFu);
    c.setRed(0);
    EXPECT_EQ(c.color, 0xFFFFFF00u);
    c.setBlue(0x12);
    EXPECT_EQ(c.color, 0xFF12FF00u);
    c.setAlpha(0x1FF); // only the low 8 bits count
    EXPECT_EQ(c.getAlpha(), 0xFFu);
}

TEST(SColorf, FromSColorScalesEachByte)
{
    // Blue 51 gives 51 / 255 = 0.2.
    const SColorf f(SColor(128, 255, 0, 51));
    EXPECT_EQ(f.r, 1.0f);
    EXPECT_EQ(f.g, 0.0f);
    EXPECT_FLOAT_EQ(f.b, 0.2f);
    EXPECT_FLOAT_EQ(f.a, 128.0f / 255.0f);
}
