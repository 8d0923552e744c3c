// Banned names: read word by word, at most 15 characters, compared without case; a missing
// file bans nobody and is not looked for again.
#include "Multiplayer/Net/BannedPlayers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

struct FreshList {
    FreshList() { BannedPlayers::Unload(); }
    ~FreshList() { BannedPlayers::Unload(); }
};

TEST(BannedPlayers, FifteenCharacterNamesAreBannedInAnyCaseAndLongerWordsSkipped)
{
    FreshList fresh;
    vntest::TempDir dir;
    std::string const path =
        dir.Write("banned.txt", "Griefer15chars_\n  sixteen_chars_xx\tshort\r\nlast");
    ASSERT_TRUE(BannedPlayers::LoadFile(path.c_str()));
    BannedPlayers::m_isLoaded = true;
    EXPECT_EQ(BannedPlayers::m_bannedPlayerList.size(), 3u);
    EXPECT_TRUE(BannedPlayers::IsBanned("griefer15CHARS_"));
    EXPECT_FALSE(BannedPlayers::IsBanned("sixteen_chars_xx"));
    // Not a prefix of the skipped word either.
    EXPECT_FALSE(BannedPlayers::IsBanned("sixteen_chars_x"));
    EXPECT_TRUE(BannedPlayers::IsBanned("SHORT"));
    EXPECT_TRUE(BannedPlayers::IsBanned("last"));
    EXPECT_FALSE(BannedPlayers::IsBanned(nullptr));
}

TEST(BannedPlayers, WithoutTheFileNobodyIsBannedAndItIsNotLookedForAgain)
{
    FreshList fresh;
    EXPECT_FALSE(BannedPlayers::IsLoaded());
    EXPECT_FALSE(BannedPlayers::IsBanned("anyone"));
    EXPECT_TRUE(BannedPlayers::IsLoaded());
    EXPECT_TRUE(BannedPlayers::m_bannedPlayerList.empty());
    EXPECT_FALSE(BannedPlayers::LoadFile("/nonexistent/banned.txt"));
}

} // namespace
