// The level descriptor reads every field in resource order; a missing or damaged descriptor is
// refused with an error naming its file.
#include "LevelFolder.h"

#include "World/LevelData/WorldDescriptor.h"

#include <gtest/gtest.h>

namespace {

namespace gd = vntools::gamedata;
using gametest::BytesStream;

// Neighbouring fields get different values, so a reader that skips or swaps one of them fails a
// comparison below.
gd::LevelDescriptor Sample()
{
    gd::LevelDescriptor d;
    // The colour is written as a plain array: entry 0 comes back as ambientAlpha and entry 3 as
    // ambientRed.
    d.ambient[0] = 255;
    d.ambient[3] = 12;
    d.dialogSoundBank = 3;
    d.teamBarks0 = 4;
    d.teamBarks1 = 5;
    d.briefingBackground = 6;
    d.curtainColorA[0] = 7;
    d.curtainColorB[3] = 8;
    d.infraVision = 1;
    d.failTextIds = {100, 101};
    // Entry 2 of the fog array is the one read back as fogDensity.
    d.fog[2] = 45;
    d.jumpDownHeight = 150;
    d.briefingSound = 9;
    d.engagementText = 10;
    d.titleText = 11;
    d.objectivesText = 12;
    d.situationText = 13;
    d.lightmapFactorZ = 0.5;
    d.lightmapFactorY = 1.0;
    d.lightmapFactorX = 1.5;
    d.locationInfoTime = 3000;
    d.locationTitleText = 14;
    d.music = 15;
    d.missionObjectives = {16, 17, 18};
    d.stepHeight = 40;
    d.skyBox = 19;
    d.sunFactorZ = 1;
    d.sunFactorY = 2;
    d.sunFactorX = 3;
    d.weatherBoxAngle = 90;
    d.objectFiles = {20, 21};
    d.highDetailObjectFiles = {22};
    // A pool is written as its count and then its metatype, so the second pair must read back as
    // poolCount 2 and poolMetatype 77.
    d.objectPools = {{3, 76}, {2, 77}};
    d.checkPointObjectFiles = {20, 21};
    d.models = {23, 24};
    // The third number is read back as sharedRenderFlags and the fourth as sharedModel; the two
    // records differ in their flag so that both values of it are covered.
    d.sharedObjects = {{true, 2, 5, 25}, {false, 1, 0, 26}};
    d.pooledMetatype = 75;
    d.multiplayer = 1;
    d.playerMetatypeMP = 100;
    d.objectives = 27;
    d.floors = {28};
    // The empty name in the middle must keep its place in the list and must not shift "three"
    // forward.
    d.names = {"one", "", "three"};
    return d;
}

TEST(WorldDescriptor, ReadsEveryFieldInResourceOrder)
{
    std::string const bytes = gd::LevelDescriptorBytes(Sample());
    BytesStream in(bytes);
    Structs::WorldDescriptor d;
    ASSERT_TRUE(d.Read(in.Stream()));
    // Ending exactly at the last byte shows that writer and reader agree on the total size. A
    // field left out at the end would not disturb the comparisons below, but it would leave bytes
    // over here.
    EXPECT_EQ(in.Position(), static_cast<int>(bytes.size()));
    EXPECT_EQ(d.ambientAlpha, 255);
    EXPECT_EQ(d.ambientRed, 12);
    EXPECT_EQ(d.dialogSoundBank, 3);
    EXPECT_EQ(d.teamBarks1, 5);
    EXPECT_EQ(d.briefingBackground, 6);
    EXPECT_EQ(d.curtainColorA[0], 7);
    EXPECT_EQ(d.curtainColorB[3], 8);
    EXPECT_EQ(d.infraVision, 1);
    EXPECT_EQ(d.failTextIds, (std::vector<std::int32_t>{100, 101}));
    EXPECT_EQ(d.fogDensity, 45);
    EXPECT_EQ(d.jumpDownHeight, 150);
    EXPECT_EQ(d.briefingSound, 9);
    EXPECT_EQ(d.engagementText, 10);
    EXPECT_EQ(d.titleText, 11);
    EXPECT_EQ(d.situationText, 13);
    // Stored third component first.
    EXPECT_FLOAT_EQ(d.lightmapFactorZ, 0.5f);
    EXPECT_FLOAT_EQ(d.lightmapFactorX, 1.5f);
    EXPECT_EQ(d.locationInfoTime, 3000);
    EXPECT_EQ(d.locationTitleText, 14);
    EXPECT_EQ(d.music, 15);
    EXPECT_EQ(d.missionObjectives, (std::vector<std::int32_t>{16, 17, 18}));
    EXPECT_EQ(d.stepHeight, 40);
    EXPECT_EQ(d.skyBox, 19);
    EXPECT_EQ(d.sunFactorZ, 1);
    EXPECT_EQ(d.sunFactorX, 3);
    EXPECT_EQ(d.weatherBoxAngle, 90);
    EXPECT_EQ(d.objectFiles, (std::vector<std::int32_t>{20, 21}));
    EXPECT_EQ(d.highDetailObjectFiles, (std::vector<std::int32_t>{22}));
    ASSERT_EQ(d.objectPools.size(), 2u);
    EXPECT_EQ(d.objectPools[1].poolCount, 2);
    EXPECT_EQ(d.objectPools[1].poolMetatype, 77);
    EXPECT_EQ(d.models, (std::vector<std::int32_t>{23, 24}));
    ASSERT_EQ(d.sharedObjects.size(), 2u);
    EXPECT_TRUE(d.sharedObjects[0].sharedFlag);
    EXPECT_EQ(d.sharedObjects[0].sharedRenderFlags, 5);
    EXPECT_FALSE(d.sharedObjects[1].sharedFlag);
    EXPECT_EQ(d.sharedObjects[1].sharedModel, 26);
    EXPECT_EQ(d.pooledMetatype, 75);
    EXPECT_EQ(d.multiplayer, 1);
    EXPECT_EQ(d.playerMetatypeMP, 100);
    EXPECT_EQ(d.objectives, 27);
    EXPECT_EQ(d.floors, (std::vector<std::int32_t>{28}));
    EXPECT_EQ(d.names, (std::vector<std::string>{"one", "", "three"}));
}

// Everything but the record count is the same in both descriptors, so the difference in size is
// two records: 2 * 13 = 26 bytes.
TEST(WorldDescriptor, SharedObjectRecordsAreThirteenBytes)
{
    gd::LevelDescriptor one = Sample(), three = Sample();
    one.sharedObjects = {{}};
    three.sharedObjects = {{}, {}, {}};
    EXPECT_EQ(gd::LevelDescriptorBytes(three).size() - gd::LevelDescriptorBytes(one).size(), 26u);
}

// A default descriptor still holds its list counts, so reading must succeed and leave the lists
// empty, unlike a descriptor that is cut short.
TEST(WorldDescriptor, EmptyListsReadAsEmpty)
{
    BytesStream in(gd::LevelDescriptorBytes(gd::LevelDescriptor{}));
    Structs::WorldDescriptor d;
    ASSERT_TRUE(d.Read(in.Stream()));
    EXPECT_TRUE(d.objectFiles.empty());
    EXPECT_TRUE(d.objectPools.empty());
    EXPECT_TRUE(d.sharedObjects.empty());
    EXPECT_TRUE(d.names.empty());
}

// The cut falls at each byte in turn, from an empty stream to one byte short, so it lands between
// fields as well as inside them. The full length is left out because it is the valid one. The
// length is printed on failure to show which field let a short read pass.
TEST(WorldDescriptor, ShortDescriptorIsRefusedAtEveryLength)
{
    std::string const bytes = gd::LevelDescriptorBytes(Sample());
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        BytesStream in(bytes.substr(0, length));
        Structs::WorldDescriptor d;
        EXPECT_FALSE(d.Read(in.Stream())) << length;
    }
}

TEST(WorldDescriptor, ResourceThatIsMissingOrDamagedNamesItsFile)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    // The id is taken once and reused after the file is damaged and then removed, so each
    // descriptor below goes through the same lookup.
    int const id = folder.DescriptorId();
    {
        // The inner braces destroy each descriptor before the file changes again, which also keeps
        // it out of the live count checked at the end.
        WorldDescriptor d(id);
        EXPECT_TRUE(d.Valid()) << d.Error();
        EXPECT_EQ(d.models.size(), 1u);
    }
    // Two bytes are far too short for a descriptor, so the file is found but cannot be read
    // through. The error must then say "damaged" as well as name the path.
    folder.Replace("m1.lvl", "\x01\x02");
    {
        WorldDescriptor d(id);
        EXPECT_FALSE(d.Valid());
        EXPECT_NE(d.Error().find("data/m1.lvl"), std::string::npos) << d.Error();
        EXPECT_NE(d.Error().find("damaged"), std::string::npos) << d.Error();
    }
    folder.Remove("m1.lvl");
    {
        // With the file gone the id must still lead to its path, since the error has to name it.
        WorldDescriptor d(id);
        EXPECT_FALSE(d.Valid());
        EXPECT_NE(d.Error().find("data/m1.lvl"), std::string::npos) << d.Error();
    }
    WorldDescriptor unknown(-3);
    EXPECT_FALSE(unknown.Valid());
    // Only the descriptor with the unknown id is still in scope. It counts as live although it is
    // not valid, and the three before it have been taken off the count by their destructors.
    EXPECT_EQ(WorldDescriptor::LiveCount(), 1);
}

} // namespace
