// The match's score on the message overlay: each frame the HUD fills its two bars from the
// match and calls the game mode's score method, local side first, only when it changed: team
// scores with their share of the score limit; in a death match the local player and the
// nearest rival by name and kills.
#include "HudTestSupport.h"

#include "gameplay/menus/MenuTestSupport.h"
#include "gameplay/multiplayer/match/MatchHostFixture.h"
#include "Hud/Overlays/MenuMultiMessage.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kMatchMovie = 11220;

class HudScoreTest : public ::testing::Test {
protected:
    void Load(matchtest::HostFixture& match)
    {
        menutest::Screen messages{"MultiMessages", {0, 90, 200, 255}};
        swfwriter::As2Assembler a;
        // Each score method counts its calls and keeps its arguments as one text.
        for (char const* method : {"deathMatchScores", "teamDeathMatchScores"}) {
            a.defineFunction(method, {"a", "b", "c", "d"});
            a.pushString("this").op(0x1C).pushString("calls").pushString("this").op(0x1C).pushString("calls").op(0x4E);
            a.pushNumber(1).op(0x47).op(0x4F);
            a.pushString("this").op(0x1C).pushString("score");
            a.pushString("a").op(0x1C).pushString("|").op(0x47).pushString("b").op(0x1C).op(0x47);
            a.pushString("|").op(0x47).pushString("c").op(0x1C).op(0x47).pushString("|").op(0x47);
            a.pushString("d").op(0x1C).op(0x47).op(0x4F);
            a.endFunction();
        }
        // The sabotage devices' percentages, one "index:percent;" per call, in order.
        a.defineFunction("sabotageSetDevicePercent", {"a", "b"});
        a.pushString("this").op(0x1C).pushString("devices");
        a.pushString("this").op(0x1C).pushString("devices").op(0x4E);
        a.pushString("a").op(0x1C).op(0x47).pushString(":").op(0x47).pushString("b").op(0x1C).op(0x47);
        a.pushString(";").op(0x47).op(0x4F);
        a.endFunction();
        a.pushString("devices").pushString("").op(0x1D);
        a.pushString("calls").pushNumber(0).op(0x1D);
        messages.script = a.finish();
        env.paths[kMatchMovie] = dir.Write("mp.swf", menutest::Text(menutest::ScreensMovie({messages})));
        manager = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(manager.get());
        hud.QuickLoadBeforeWorld(true);
        manager->Update(42);
        hud.SetMatch(match.sync.get());
    }
    void TearDown() override
    {
        hud.SetMenuManager(nullptr);
        manager.reset();
    }
    std::string Member(char const* name)
    {
        vecta::String buffer;
        return ClipMember::Get(hud.GetMultiMessage()->getCharacter(), name).toString(buffer).c_str();
    }

    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    Hud hud{hudtest::ReferenceScreen()};
};

} // namespace

TEST_F(HudScoreTest, TeamScoresWithTheirShareOfTheLimitLocalTeamFirst)
{
    // Players 0 (here) and 2 on team 0, player 1 on team 1; ten kills win.
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH, 10);
    Load(match);
    ASSERT_NE(hud.GetMultiMessage(), nullptr);
    hud.Update(33);
    EXPECT_EQ(Member("score"), "0|0|0|0");
    EXPECT_EQ(Member("calls"), "1");
    hud.Update(33);
    EXPECT_EQ(Member("calls"), "1") << "unchanged: not called again";

    match.sync->CountKill(2, 1, false);
    match.sync->CountKill(2, 1, false);
    match.sync->CountKill(1, 0, false);
    hud.Update(33);
    EXPECT_EQ(Member("score"), "2|20|1|10");
    EXPECT_EQ(Member("calls"), "2");
}

TEST_F(HudScoreTest, ADeathMatchShowsTheLocalPlayerAndTheNearestRival)
{
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_DEATHMATCH);
    Load(match);
    hud.m_textLanguage = 0;
    // Alice leads with two kills, Bob has one, the local player none.
    match.sync->CountKill(1, 2, false);
    match.sync->CountKill(1, 0, false);
    match.sync->CountKill(2, 0, false);
    hud.Update(33);
    EXPECT_EQ(Member("score"), "host|0|alice|2") << "the local player first, against the leader";
    EXPECT_EQ(hud.GetScoreBar(0).GetText(), std::string("alice")) << "the leader's bar is the first";

    // Now the local player leads: the rival is the second best.
    for (int i = 0; i < 3; ++i)
        match.sync->CountKill(0, 1, false);
    hud.Update(33);
    EXPECT_EQ(Member("score"), "host|3|alice|2");

    // Long names are cut for the bars.
    EXPECT_EQ(hud.ShortPlayerName("Maximilian_the_Great"), "Maximil...");
    hud.m_textLanguage = 6;
    EXPECT_EQ(hud.ShortPlayerName("Maximilian"), "Maxi...");
    EXPECT_EQ(hud.ShortPlayerName("Max"), "Max");
}

// A destroyed device stays where it fell, spawned with no health: the attackers are on the next
// one, whose health the slots follow.
TEST_F(HudScoreTest, SabotageADestroyedDeviceThatStillStandsIsDoneAndTheNextIsAttacked)
{
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_SABOTAGE, 0, 5, 2);
    Load(match);
    match.world.sabotageHealth[0] = 0.0f;
    match.world.sabotageFallen[0] = true;
    match.world.SpawnSabotageDevice(1, 4000.0f);
    match.world.sabotageHealth[1] = 3000.0f;
    hud.Update(33);
    EXPECT_EQ(Member("devices"), "0:0;1:75;2:-1;3:-1;");
}

TEST_F(HudScoreTest, SabotageShowsEachDeviceDoneWaitingOrBeingAttacked)
{
    // Three devices of 4000 health (time limit 5); the first stands.
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_SABOTAGE, 0, 5, 3);
    Load(match);
    hud.Update(33);
    std::string expected = "0:100;1:100;2:100;3:-1;";
    EXPECT_EQ(Member("devices"), expected) << "a fourth slot without a device";
    hud.Update(33);
    EXPECT_EQ(Member("devices"), expected) << "unchanged: not called again";

    match.world.sabotageHealth[0] = 1000.0f;
    hud.Update(33);
    expected += "0:25;1:100;2:100;3:-1;";
    EXPECT_EQ(Member("devices"), expected);

    // The first is gone; the second has a sliver of health left, which never shows as none.
    match.world.sabotageHealth[0] = 0.0f;
    match.world.sabotageHealth[1] = 10.0f;
    hud.Update(33);
    expected += "0:0;1:1;2:100;3:-1;";
    EXPECT_EQ(Member("devices"), expected);

    match.world.sabotageHealth[1] = 0.0f;
    hud.Update(33);
    expected += "0:-1;1:-1;2:-1;3:-1;";
    EXPECT_EQ(Member("devices"), expected) << "no device standing";
}
