// The online profile: one part at a time to and from the bytes the profile service keeps, and
// confirmed uploads copied into the device profile's cache of the online identity.
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/PlayerProfileOnline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using P = PlayerProfileBase;

// Saving "pfil" brings the play time up to date: a fixed clock keeps the bytes comparable.
std::uint32_t FixedClock()
{
    return 6000000; // a whole minute: dates are kept in minutes
}

struct PlayerProfileOnlineTest : ::testing::Test {
    void SetUp() override { P::SetClock(FixedClock); }
    // The clock is set on the class, not on one profile, so left in place it would carry over into
    // later tests in the same process.
    void TearDown() override { P::SetClock(nullptr); }
};

TEST_F(PlayerProfileOnlineTest, SerializeWritesThePartAndMarksItValid)
{
    PlayerProfileOnline online(nullptr);
    EXPECT_FALSE(online.IsProfilePartValid(P::kKeyPfil));
    char buffer[4096];
    // The length is pinned: the 22 bytes include the version byte at the front, so a field added
    // or resized shows up here.
    EXPECT_EQ(22, online.Serialize(buffer, sizeof buffer, P::kKeyPfil));
    EXPECT_EQ(P::kPartVersion, buffer[0]);
    EXPECT_TRUE(online.IsProfilePartValid(P::kKeyPfil));
}

TEST_F(PlayerProfileOnlineTest, EveryPartRoundTripsThroughTheServiceBytes)
{
    PlayerProfileOnline from(nullptr);
    from.AddXp(4321);
    from.AddCredits(250);
    from.AddKillWeapon(3, 1);
    from.AddGameplayAction(7, 1);
    from.AddWin(2, 1);
    from.BuyItem(0, 4, 0);
    for (int key : {P::kKeyPfil, P::kKeyStor, P::kKeyMsts, P::kKeyPsts, P::kKeyPst2, P::kKeyArmo, P::kKeyHhds,
                    P::kKeyHdt1, P::kKeyHdt5}) {
        char buffer[4096];
        int const length = from.Serialize(buffer, sizeof buffer, key);
        ASSERT_GT(length, 0);
        ASSERT_LE(length, 338);
        PlayerProfileOnline to(nullptr);
        EXPECT_EQ(1, to.Deserialize(buffer, length, key));
        EXPECT_TRUE(to.IsProfilePartValid(key));
        char again[4096];
        // Writing the copy out again compares the whole part without a getter for each field. The
        // lengths must match first, since both vectors below are built with the same one.
        ASSERT_EQ(length, to.Serialize(again, sizeof again, key));
        EXPECT_EQ(std::vector<char>(buffer, buffer + length), std::vector<char>(again, again + length)) << key;
    }
}

TEST_F(PlayerProfileOnlineTest, SerializeRefusesABufferTooSmall)
{
    PlayerProfileOnline online(nullptr);
    char buffer[8] = {};
    // The part needs 22 bytes and gets 8. A refusal is reported as length 0, and the valid mark
    // stays off.
    EXPECT_EQ(0, online.Serialize(buffer, sizeof buffer, P::kKeyPfil));
    EXPECT_FALSE(online.IsProfilePartValid(P::kKeyPfil));
}

TEST_F(PlayerProfileOnlineTest, EmptyDownloadKeepsTheResetPart)
{
    PlayerProfileOnline online(nullptr);
    online.InvalidateProfilePart(P::kKeyStor);
    // A null buffer with length 0 succeeds: the part keeps its reset values and still becomes
    // valid.
    EXPECT_EQ(1, online.Deserialize(nullptr, 0, P::kKeyStor));
    EXPECT_TRUE(online.IsProfilePartValid(P::kKeyStor));
    EXPECT_EQ(5000, online.GetTotalCredits());
    EXPECT_FALSE(online.IsItemBought(0, 4, 0));
}

TEST_F(PlayerProfileOnlineTest, OlderVersionByteStillCountsAsCurrent)
{
    PlayerProfileOnline from(nullptr);
    char buffer[4096];
    int const length = from.Serialize(buffer, sizeof buffer, P::kKeyMsts);
    // Only the version byte changes. The rest is laid out as Serialize wrote it, so this covers
    // the version check, not the reading of another layout.
    buffer[0] = 7;
    PlayerProfileOnline to(nullptr);
    EXPECT_EQ(1, to.Deserialize(buffer, length, P::kKeyMsts));
    EXPECT_TRUE(to.IsProfilePartUpToDate(P::kKeyMsts));
    EXPECT_TRUE(to.IsProfilePartLatestVersion(P::kKeyMsts));
}

TEST_F(PlayerProfileOnlineTest, TruncatedDownloadIsRefusedAndKeepsThePart)
{
    PlayerProfileOnline from(nullptr);
    from.AddXp(900);
    char buffer[4096];
    int const length = from.Serialize(buffer, sizeof buffer, P::kKeyPfil);
    PlayerProfileOnline to(nullptr);
    to.AddXp(12);
    // Starts at 1 because length 0 is accepted as an empty download. With 22 bytes in the part,
    // the cuts run from 1 to 21.
    for (int cut = 1; cut < length; ++cut) {
        EXPECT_EQ(0, to.Deserialize(buffer, cut, P::kKeyPfil)) << cut;
        // The same profile takes each cut in turn, so a refused read that had changed the XP would
        // no longer show 12.
        EXPECT_EQ(12, to.GetXp());
        EXPECT_FALSE(to.IsProfilePartValid(P::kKeyPfil));
    }
}

TEST_F(PlayerProfileOnlineTest, ConfirmedUploadsReachTheDeviceCache)
{
    // Declared before online, which gets its address: locals are destroyed in reverse order, so
    // the device profile outlives it.
    PlayerProfileLocal local;
    PlayerProfileOnline online(&local);
    online.AddXp(3000);
    online.IncreaseVeteranRank();
    online.AddXp(1500);
    online.AddCredits(40);

    // This part carries no XP, veteran rank or credits to the cache, so all three stay 0 although
    // online already has them.
    online.OnPlayerProfilePartSavedSuccessfully(P::kKeyMsts);
    EXPECT_EQ(0, local.GetOnlineXp());
    EXPECT_EQ(0, local.GetOnlineVeteranRank());
    EXPECT_EQ(0, local.GetOnlineCredits());

    online.OnPlayerProfilePartSavedSuccessfully(P::kKeyPfil);
    EXPECT_EQ(online.GetXp(), local.GetOnlineXp());
    EXPECT_EQ(1, local.GetOnlineVeteranRank());
    EXPECT_EQ(0, local.GetOnlineCredits());

    online.OnPlayerProfilePartSavedSuccessfully(P::kKeyStor);
    EXPECT_EQ(online.GetTotalCredits(), local.GetOnlineCredits());
}

TEST_F(PlayerProfileOnlineTest, ResetStoreStartsAgainAtFiveThousandCredits)
{
    PlayerProfileOnline online(nullptr);
    EXPECT_EQ(5000, online.GetTotalCredits());
    online.AddCredits(300);
    // Invalidating does two things: it resets the values, here from 5300 to 5000, and clears the
    // valid mark.
    online.InvalidateProfilePart(P::kKeyStor);
    EXPECT_EQ(5000, online.GetTotalCredits());
    EXPECT_FALSE(online.IsProfilePartValid(P::kKeyStor));
}

} // namespace
