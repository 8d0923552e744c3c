// Lobby parameters and queries: the count and types from "oconf.bar", entry bounds, and the
// packed block.
#include "online/lobby/CLobbyParameterAndQuery.h"
#include "online/LocalConfigFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace online;

namespace {

// Checks how a lobby parameter set gets its count and types and how it is packed for sending. One
// test writes a temporary configuration file and builds a set from it; another hands the types in
// directly and compares the packed bytes; the last looks at the line parser alone. Pack turns the
// raw block into a vector so that whole blocks compare at once, an empty vector meaning there was
// no block. The configuration path is shared by the whole process, so whoever sets it clears it
// again.
std::vector<uint8_t> Pack(CLobbyParameterAndQuery& q)
{
    int length = -1;
    std::unique_ptr<unsigned char[]> block(q.PackParameter(length));
    if (!block) {
        EXPECT_EQ(length, 0);
        return {};
    }
    return std::vector<uint8_t>(block.get(), block.get() + length);
}

// Has to exist before the set that reads the file. The destructor body runs before dir is
// destroyed, so the path is cleared while the file is still there.
struct ConfigFile {
    vntest::TempDir dir;
    explicit ConfigFile(std::string const& text) { online::LocalConfigPath() = dir.Write("oconf.bar", text); }
    ~ConfigFile() { online::LocalConfigPath().clear(); }
};

compareOptT Code(int c)
{
    return static_cast<compareOptT>(c);
}

TEST(LobbyParameters, CountAndTypesComeFromTheLocalConfiguration)
{
    struct Case {
        char const* text;
        // 12 is cut to 10 and -4 raised to 0. In the first row the count is 3, so the fourth type,
        // 9, is left out and reads as 0.
        int count;
        std::vector<uint8_t> types;
    } const cases[] = {
        {"GAME_PARAM_COUNT: 3\r\nGAME_PARAM_TYPE: 1|2|1|9\r\n", 3, {1, 2, 1, 0}},
        {"GAME_PARAM_COUNT: 12\n", 10, {0}},
        {"GAME_PARAM_COUNT: -4\n", 0, {0}},
        // Types read before the count are dropped: the count is not known yet.
        {"GAME_PARAM_TYPE: 5|5\nGAME_PARAM_COUNT: 2\n", 2, {0, 0}},
        // Reading stops at the first empty line.
        {"VGI: 1\n\nGAME_PARAM_COUNT: 4\n", 0, {0}},
    };
    for (auto const& c : cases) {
        ConfigFile file(c.text);
        CLobbyParameterAndQuery q;
        EXPECT_EQ(q.Count(), c.count) << c.text;
        for (size_t i = 0; i < c.types.size(); ++i)
            EXPECT_EQ(q.Type(static_cast<int>(i)), c.types[i]) << c.text << " type " << i;
    }
    online::LocalConfigPath() = "/nonexistent/oconf.bar";
    CLobbyParameterAndQuery none;
    EXPECT_EQ(none.Count(), 0);
    EXPECT_TRUE(Pack(none).empty());
    online::LocalConfigPath().clear();
}

TEST(LobbyParameters, PackedBlocks)
{
    char text[] = "5|1";
    {
        CLobbyParameterAndQuery q(std::vector<uint8_t>{1, 1, 1});
        q.SetParameterValue(0, text);
        EXPECT_EQ(Pack(q), (std::vector<uint8_t>{1, 0, 1, 0, 3, '5', '|', '1'}));
    }
    {
        CLobbyParameterAndQuery q(std::vector<uint8_t>(10, 1));
        q.AddQueryMaxPlayerCount(Code(7), 8);
        // One entry: index 11, code 7, a two-byte length of 1, then the number 8 as text.
        EXPECT_EQ(Pack(q), (std::vector<uint8_t>{1, 11, 7, 0, 1, '8'}));
        // A count of 0 takes the query out again, so nothing is left to pack.
        q.AddQueryMaxPlayerCount(Code(7), 0);
        EXPECT_TRUE(Pack(q).empty());
    }
    {
        CLobbyParameterAndQuery q(std::vector<uint8_t>(10, 4));
        // Ten parameters have the indices 0 to 9; 10, -1 and a null text store nothing.
        q.SetParameterValue(10, text);
        q.SetParameterValue(-1, text);
        q.SetParameterValue(3, nullptr);
        EXPECT_TRUE(Pack(q).empty());
        // A condition and then a value on the same index: the value stays.
        q.AddQueryCondition(2, Code(2), 42);
        // The entry then packs with its type 4 where the condition would have put its code 2.
        q.SetParameterValue(2, text);
        q.AddQueryCondition(5, Code(2), text);
        q.AddQueryCondition(9, Code(3), -7);
        std::vector<uint8_t> const packed = Pack(q);
        EXPECT_EQ(packed, (std::vector<uint8_t>{3, 2, 4, 0, 3, '5', '|', '1', 5, 2, 0, 3, '5', '|', '1', 9, 3, 0, 2,
                                                '-', '7'}));
    }
}

TEST(LobbyParameters, ConfigurationLineSyntax)
{
    auto const lines = online::ParseConfigLines("  Key :  value: with colon  \r\nbare\r\n\r\nafter: x\n\nnot: read\n");
    // A line holding only a CR does not stop the reading; an empty line does.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].first, "Key ");
    EXPECT_EQ(lines[0].second, "value: with colon  ");
    EXPECT_EQ(lines[1].first, "bare");
    EXPECT_EQ(lines[1].second, "");
    EXPECT_EQ(lines[2].first, "");
    EXPECT_EQ(lines[3].first, "after");
}

} // namespace
