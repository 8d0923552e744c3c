/*
 * Checks the fill, copy, compare and search helpers on small byte buffers, with guard bytes beside
 * the filled ranges and zero counts with null pointers.
 */
#include "vnf/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(Memory, WideFillsWriteExactlyCountElementsAtAnyAlignment)
{
    std::vector<std::uint8_t> buf(16, 0xee);
    vnf::Memset16(buf.data() + 1, 0x1234, 3);  // odd address
    // Elements are stored low byte first, 0x1234 as 34 12, so three of them cover bytes 1 to 6;
    // the 0xee on either side must survive.
    std::uint8_t const want16[] = {0xee, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xee};
    EXPECT_EQ(std::memcmp(buf.data(), want16, sizeof want16), 0);

    std::fill(buf.begin(), buf.end(), 0xee);
    // Two elements of four bytes cover bytes 3 to 10, so byte 11 must keep 0xee.
    vnf::Memset32(buf.data() + 3, 0xa1b2c3d4u, 2);
    std::uint8_t const want32[] = {0xee, 0xee, 0xee, 0xd4, 0xc3, 0xb2, 0xa1, 0xd4, 0xc3, 0xb2, 0xa1, 0xee};
    EXPECT_EQ(std::memcmp(buf.data(), want32, sizeof want32), 0);

    vnf::Memset16(nullptr, 1, 0);
    vnf::Memset32(nullptr, 1, 0);
}

TEST(Memory, ByteFunctions)
{
    std::uint8_t buf[4];
    vnf::Memset8(buf, 0xab, 4);
    EXPECT_EQ(buf[3], 0xab);
    vnf::Memset(buf, 0, 2);
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(buf[2], 0xab);
    std::uint8_t copy[4];
    vnf::Memcpy(copy, buf, 4);
    EXPECT_EQ(vnf::MemCmp(copy, buf, 4), 0);
    EXPECT_EQ(vnf::MemChr(buf, 0xab, 4), buf + 2);
    std::uint8_t const* cbuf = buf;
    EXPECT_EQ(vnf::MemChr(cbuf, 0x11, 4), nullptr);
    EXPECT_EQ(vnf::Memcpy(copy, nullptr, 0), copy) << "a zero count with null is allowed";
    EXPECT_EQ(vnf::MemCmp(nullptr, nullptr, 0), 0);
}

} // namespace
