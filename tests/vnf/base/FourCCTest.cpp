#include "vnf/base/ByteReader.h"
#include "vnf/base/FourCC.h"

#include <gtest/gtest.h>

namespace {

static_assert(vnf::FourCC("RIFF") == 0x46464952u);
static_assert(vnf::FourCC('a', 'b', 'c', 'd') == vnf::FourCC("abcd"));

TEST(FourCC, MatchesTheWordReadFromTheFileBytes)
{
    char const bytes[] = {'W', 'A', 'V', 'E'};
    vnf::ByteReader r(bytes, 4);
    EXPECT_EQ(r.u32(), vnf::FourCC("WAVE"));
}

TEST(FourCC, HighBytesDoNotSignExtend)
{
    // A signed char 0xff must give 0xff in its byte, not smear ones over the others.
    EXPECT_EQ(vnf::FourCC('\xff', 0, 0, 0), 0x000000ffu);
    EXPECT_EQ(vnf::FourCC(0, 0, 0, '\x80'), 0x80000000u);
}

TEST(FourCC, PrintsWithUnprintableBytesMasked)
{
    EXPECT_EQ(vnf::FourCCToString(vnf::FourCC("PVR!")), "PVR!");
    EXPECT_EQ(vnf::FourCCToString(0x00ff4241u), "AB??");
}

} // namespace
