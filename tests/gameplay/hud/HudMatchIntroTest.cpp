// The match's opening on the message overlay: the game mode's name, the player's team and the
// objective's text go to the overlay's intro at the player's first spawn and each respawn; a new
// lobby host is announced with this device's own text or the new host's name.
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"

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

class HudMatchIntroTest : public CharacterWorld {
protected:
    void SetUp() override
    {
        // The index is the text's id: the first test passes 5 to the HUD and expects "Kill them
        // all" back. Entries left unset are empty strings.
        std::vector<std::string> texts(20);
        texts[5] = "Kill them all";
        texts[16] = "%s is the new host";
        texts[17] = "You are the new host";
        ASSERT_TRUE(hudtest::LoadStrings(strings, texts));
        menutest::Screen messages{"MultiMessages", {0, 90, 200, 255}};
        swfwriter::As2Assembler a;
        // this.intro = mode + "|" + team + "|" + text
        a.defineFunction("introGameModeAndTeam", {"m", "t", "s"});
        // The object and the member's name go on the stack first and stay there while the text is
        // joined above them, because the final store takes object, name and value together.
        a.pushString("this").op(0x1C).pushString("intro");
        a.pushString("m").op(0x1C).pushString("|").op(0x47).pushString("t").op(0x1C).op(0x47);
        a.pushString("|").op(0x47).pushString("s").op(0x1C).op(0x47).op(0x4F);
        a.endFunction();
        a.defineFunction("showNewHostEventMsg", {"n"});
        a.pushString("this").op(0x1C).pushString("host").pushString("n").op(0x1C).op(0x4F);
        a.endFunction();
        messages.script = a.finish();
        // The movie's path has to be registered before QuickLoadBeforeWorld, which loads it
        // through the manager set on the HUD just before.
        env.paths[kMatchMovie] = dir.Write("mp.swf", menutest::Text(menutest::ScreensMovie({messages})));
        menus = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(menus.get());
        hud.QuickLoadBeforeWorld(true);
        menus->Update(42);
        ASSERT_NE(hud.GetMultiMessage(), nullptr);
    }
    void TearDown() override
    {
        // The HUD outlives this call, so it must drop its pointer before the manager is destroyed.
        hud.SetMenuManager(nullptr);
        menus.reset();
    }
    std::string Member(char const* name)
    {
        vecta::String buffer;
        return ClipMember::Get(hud.GetMultiMessage()->getCharacter(), name).toString(buffer).c_str();
    }

    vntest::TempDir dir;
    // The manager keeps the address of env, so env is declared first and is destroyed after it.
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> menus;
    StringMgr strings;
    Hud hud{hudtest::ReferenceScreen()};
};

} // namespace

TEST_F(HudMatchIntroTest, TheOpeningNamesTheModeTheTeamAndTheObjective)
{
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH, 10);
    hud.SetMatch(match.sync.get());
    hud.ShowMPStartGameObjective(5);
    EXPECT_EQ(Member("intro"), "teamDeathMatch|0|Kill them all");
}

// Being alone wins over the mode: mode 2 gives "ctf", but "warmUp" when alone. Modes 6 and 8 share
// one name, and a mode outside the table gives an empty string, not null.
TEST_F(HudMatchIntroTest, ModeNamesAndTheWarmUp)
{
    struct Case {
        int mode;
        bool alone;
        char const* name;
    } const cases[] = {{0, false, "deathMatch"}, {1, false, "teamDeathMatch"}, {2, false, "ctf"},
                       {3, false, "kingOfTheHill"}, {4, false, "conquest"}, {5, false, "sabotage"},
                       {6, false, "bombDefuse"}, {7, false, "vip"}, {8, false, "bombDefuse"},
                       {2, true, "warmUp"}, {9, false, ""}, {-1, false, ""}};
    for (Case const& c : cases)
        EXPECT_STREQ(Hud::MatchModeName(c.mode, c.alone), c.name) << c.mode;
}

TEST_F(HudMatchIntroTest, ANewHostIsThisDeviceOrNamed)
{
    hud.ShowHostMessage(true, "Viper");
    EXPECT_EQ(Member("host"), "You are the new host");
    hud.ShowHostMessage(false, "Viper");
    EXPECT_EQ(Member("host"), "Viper is the new host");
    hud.ShowHostMessage(false, "%s%n");
    EXPECT_EQ(Member("host"), "%s%n is the new host") << "a name is never a format";
}

TEST_F(HudMatchIntroTest, TheFirstSpawnAndEachRespawnAnnounceTheObjective)
{
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_DEATHMATCH, 10);
    hud.SetMatch(match.sync.get());
    Character* player = Player();
    hud.AttachCharacter(player);
    hud.UpdatePlayerControls(33, true);
    EXPECT_EQ(Member("intro"), "deathMatch|-1|") << "the first living frame of the match (no teams)";
    // Emptying the member makes a second announcement visible; otherwise the old text would still
    // be there and look the same.
    ClipMember::Set(hud.GetMultiMessage()->getCharacter(), "intro", "");
    hud.UpdatePlayerControls(33, true);
    EXPECT_EQ(Member("intro"), "") << "once";
    // The frame at zero health announces nothing; the next frame with health back at 100 counts as
    // a respawn.
    player->SetHealthPoints(0.0f);
    hud.UpdatePlayerControls(33, true);
    EXPECT_EQ(Member("intro"), "");
    player->SetHealthPoints(100.0f);
    hud.UpdatePlayerControls(33, true);
    EXPECT_EQ(Member("intro"), "deathMatch|-1|") << "the respawn";
}

// Warm-up is decided before the mode: mode 1 gives 0x20051, but 0x20090 when alone. Mode 7 chooses
// by the vip flag, with team 0 in both rows. The ids can't be computed from the team: in mode 5
// team 0 has the lower id, in mode 6 the higher. An unknown mode gives -1.
TEST_F(HudMatchIntroTest, TheStartObjectiveByModeSideAndWarmUp)
{
    struct Case {
        int mode;
        bool alone;
        int team;
        bool vip;
        int id;
    } const cases[] = {{1, true, 0, false, 0x20090}, {0, false, 1, false, 0x2004F}, {1, false, 0, false, 0x20051},
                       {2, false, 1, false, 0x20053}, {3, false, 0, false, 0x2008C}, {4, false, 0, false, 0x20072},
                       {5, false, 0, false, 0x2006B}, {5, false, 1, false, 0x2006C}, {6, false, 0, false, 0x20061},
                       {6, false, 1, false, 0x20060}, {7, false, 0, true, 0x20081},  {7, false, 0, false, 0x20080},
                       {8, false, 0, false, 0x2005D}, {8, false, 1, false, 0x2005E}, {9, false, 0, false, -1},
                       // Any side but team 0 is the second one, a player without a team too.
                       {5, false, -1, false, 0x2006C}, {6, false, 2, false, 0x20060}, {8, false, -1, false, 0x2005E}};
    for (Case const& c : cases)
        EXPECT_EQ(Hud::StartObjectiveTextId(c.mode, c.alone, c.team, c.vip), c.id) << c.mode << " " << c.team;
}
