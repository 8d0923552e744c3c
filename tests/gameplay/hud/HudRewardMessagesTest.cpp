// The match statistics' news on the message overlay: experience, a new rank and a completed
// challenge on the rewards line (the line's picture changes with the kind, read back from Mesa),
// with their texts filled from the string tables, never used as formats; a game event on the
// events line naming the player in the colour the match gives him.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/menus/MenuTestSupport.h"
#include "gameplay/multiplayer/match/MatchHostFixture.h"
#include "Hud/Overlays/MenuMultiMessage.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuManager.h"
#include "Profiles/ChallengesMP.h"
#include "Profiles/UnlockConditionsMP.h"
#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMatchMovie = 11220;
constexpr int kXpText = 131100;
constexpr int kRankTitle = 131101;
constexpr int kEventText = 131241;

// this.<member> = <parameter> for each pair.
void Store(swfwriter::As2Assembler& a, std::vector<std::pair<std::string, std::string>> const& members)
{
    for (auto const& [member, parameter] : members)
        a.pushString("this").op(0x1C).pushString(member).pushString(parameter).op(0x1C).op(0x4F);
}

// this.Reward.Kind.gotoAndStop(t + 2): the line's picture of the message's kind.
void ShowKind(swfwriter::As2Assembler& a)
{
    a.pushString("t").op(0x1C).pushNumber(2).op(0x47).pushInt(1);
    a.pushString("this").op(0x1C).pushString("Reward").op(0x4E).pushString("Kind").op(0x4E);
    a.pushString("gotoAndStop").op(0x52).op(0x17);
}


class HudRewardMessagesTest : public CharacterWorld {
protected:
    void SetUp() override
    {
        challenge = ChallengesMP::GetChallenge(0);
        ASSERT_NE(challenge, nullptr);
        conditionText = UnlockConditionsMP::GetUnlockConditionString(challenge->conditions[2]);
        ASSERT_GE(conditionText, 0);
        std::map<int, std::string> texts = {{kXpText, "Headshot"},
                                            {kRankTitle, "Sergeant"},
                                            {131561, "%c%d XP"},
                                            {131558, "Promoted to %s"},
                                            {131576, "Challenge complete"},
                                            {kEventText, "%s defused the bomb"},
                                            {131882, "#00FF00"},
                                            {131883, "#0000FF"},
                                            {131884, "#FF0000"}};
        texts[conditionText] = "Win %d matches";
        ASSERT_TRUE(hudtest::LoadStringIds(strings, texts));

        menutest::Screen messages{"MultiMessages", {0, 0, 90, 255}};
        menutest::Screen::Widget reward{"Reward", "Kind", {"idle", "xp", "challenge", "chain", "rank"}};
        reward.frameColours = {{60, 60, 60, 255}, {255, 200, 0, 255}, {0, 120, 255, 255}, {255, 0, 255, 255}, {0, 200, 0, 255}};
        reward.x0 = 380, reward.y0 = 280, reward.x1 = 580, reward.y1 = 360;
        messages.widgets = {reward};
        swfwriter::As2Assembler a;
        a.defineFunction("rewardsEventMsg", {"t", "i", "a", "b", "c"});
        Store(a, {{"rewardType", "t"}, {"image", "i"}, {"part0", "a"}, {"part1", "b"}, {"part2", "c"}});
        ShowKind(a);
        a.endFunction();
        a.defineFunction("showGameEventLabel", {"e"});
        Store(a, {{"event", "e"}});
        a.endFunction();
        messages.script = a.finish();
        env.paths[kMatchMovie] = dir.Write("mp.swf", menutest::Text(menutest::ScreensMovie({messages})));
        SoundManager::s_instance = &sounds;
    }
    void TearDown() override
    {
        SoundManager::s_instance = nullptr;
        hud.SetMenuManager(nullptr);
        menus.reset();
    }
    void Load()
    {
        menus = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(menus.get());
        hud.QuickLoadBeforeWorld(true);
        menus->Update(42);
        ASSERT_NE(hud.GetMultiMessage(), nullptr);
    }
    std::string Member(char const* name)
    {
        vecta::String buffer;
        return ClipMember::Get(hud.GetMultiMessage()->getCharacter(), name).toString(buffer).c_str();
    }
    std::string Rewards() { return Member("rewardType") + "|" + Member("image") + "|" + Member("part0") + "|" + Member("part1") + "|" + Member("part2"); }
    // The movie frees the line: the next message of the queue follows at the next update.
    void FreeLine(int queue)
    {
        hud.SetIGMMessageAvailable(queue);
        hud.SetIGMMessageReady(queue);
        hud.Update(33);
    }

    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> menus;
    StringMgr strings;
    hudtest::RecordedSounds sounds;
    Hud hud{hudtest::ReferenceScreen()};
    ChallengesMP::Challenge const* challenge = nullptr;
    int conditionText = -1;
};

} // namespace

TEST_F(HudRewardMessagesTest, ExperienceARankAndAChallengeShowOnTheRewardsLineOnMesa)
{
    hudtest::MenuMesa mesa;
    if (!mesa.Start(env))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    Load();
    menus->PopAllMenu(kMatchMovie);
    // The line's picture sits at (380..580, 280..360) of the 960 x 640 stage, letterboxed into
    // the window at 15/16.
    auto line = [&] {
        menus->Update(33);
        return mesa.At(*menus, 512, 300);
    };
    auto near = hudtest::MenuMesa::Near;
    hud.Update(33);
    EXPECT_TRUE(near(line(), {0, 0, 0})) << "no message yet, no overlay";

    hud.StartXPMessage(kXpText, 50, 3);
    hud.StartNewRankMessage(kRankTitle, 7);
    hud.StartChallengeCompletedMessage(250, 0, 2);
    hud.Update(33);
    EXPECT_TRUE(near(line(), {255, 200, 0})) << "the experience's picture";
    EXPECT_EQ(Rewards(), "0|3|Headshot|+50 XP|");
    EXPECT_EQ(sounds.played, std::vector<int>{6880});

    FreeLine(2);
    EXPECT_TRUE(near(line(), {0, 200, 0})) << "the new rank's picture";
    EXPECT_EQ(Rewards(), "3|7|Promoted to Sergeant||");

    FreeLine(2);
    EXPECT_TRUE(near(line(), {0, 120, 255})) << "the challenge's picture";
    std::string const target = strings.formatAmount(challenge->targets[2], false, false);
    EXPECT_EQ(Rewards(), "1|4|Challenge complete|Win " + target + " matches|+250 XP");
    EXPECT_EQ(sounds.played, std::vector<int>{6880}) << "rank and challenge have music, no sound";
}

TEST_F(HudRewardMessagesTest, AmountsTheImmediateAwardAndTextsThatAreNeverFormats)
{
    Load();
    struct Case {
        int xp;
        char const* format;
        char const* shown;
    } const cases[] = {
        {50, "%c%d XP", "+50 XP"},
        {0, "%c%d XP", "+0 XP"},
        {-10, "%c%d XP", "-10 XP"},
        {-2147483647 - 1, "%c%d", "-2147483648"},
        {5, "%n%s%x %c%d%%", "%n+%x 5%"},
        {7, "%c", "+"},
    };
    for (Case const& c : cases) {
        ASSERT_TRUE(hudtest::LoadStringIds(strings, {{kXpText, "Kill"}, {131561, c.format}}));
        hud.ClearMessages();
        hud.StartXPMessage(kXpText, c.xp, 1);
        hud.Update(33);
        EXPECT_EQ(Member("part1"), c.shown) << c.format << " " << c.xp;
    }

    // An award for action 10 goes ahead of the waiting ones and shows at once.
    hud.ClearMessages();
    hud.StartXPMessage(kXpText, 1, 1);
    hud.StartXPMessage(kXpText, 2, 2);
    hud.Update(33);
    hud.StartXPMessage(kXpText, 3, 10);
    EXPECT_EQ(Member("image"), "10");
    EXPECT_EQ(hud.GetMessages().Queued(2), 1u) << "the second award still waits";

    // A challenge or tier outside the table keeps its line with an empty condition.
    ASSERT_TRUE(hudtest::LoadStringIds(strings, {{131561, "%c%d"}}));
    for (auto const& [c, tier] : {std::pair{ChallengesMP::kChallenges, 0}, {-1, 0}, {0, 5}, {0, -1}}) {
        hud.ClearMessages();
        hud.StartChallengeCompletedMessage(10, c, tier);
        hud.Update(33);
        EXPECT_EQ(Member("part1"), "") << c << " " << tier;
        EXPECT_EQ(Member("part2"), "+10");
    }
    // A rank title that is itself a format is only inserted.
    ASSERT_TRUE(hudtest::LoadStringIds(strings, {{kRankTitle, "%s%n"}, {131558, "Promoted to %s"}}));
    hud.ClearMessages();
    hud.StartNewRankMessage(kRankTitle, 2);
    hud.Update(33);
    EXPECT_EQ(Member("part0"), "Promoted to %s%n");
}

TEST_F(HudRewardMessagesTest, AGameEventNamesThePlayerInTheColourTheMatchGivesHim)
{
    Load();
    // Players 0 (this device) and 2 on team 0, player 1 on team 1.
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH);
    hud.SetMatch(match.sync.get());
    Character* own = Player();
    Character* alice = Soldier("alice");
    Character* bob = Soldier("bob");
    Character* stranger = Soldier("stranger");
    match.world.characters = {{own, 0}, {alice, 1}, {bob, 2}};
    stranger->SetCharacterName("stranger");
    bob->SetCharacterName("Bobby");
    struct Case {
        Character const* who;
        char const* shown;
    } const cases[] = {
        {own, "<font color='#00FF00'>host</font> defused the bomb"},
        {alice, "<font color='#FF0000'>alice</font> defused the bomb"},
        {bob, "<font color='#0000FF'>bob</font> defused the bomb"},
        {stranger, "<font color='#FF0000'>stranger</font> defused the bomb"},
        {nullptr, "<font color='#FFFFFF'></font> defused the bomb"},
    };
    for (Case const& c : cases) {
        hud.ClearMessages();
        hud.StartGameEventMessage(c.who, kEventText, 6100);
        hud.Update(33);
        EXPECT_EQ(Member("event"), c.shown);
    }
    EXPECT_EQ(sounds.events, std::vector<int>(5, 6100)) << "each event's sound event";

    // A long name keeps 15 letters, and in the narrow languages 9 and "...".
    stranger->SetCharacterName("AVeryLongPlayerName");
    hud.ClearMessages();
    hud.StartGameEventMessage(stranger, kEventText, -1);
    hud.Update(33);
    EXPECT_EQ(Member("event"), "<font color='#FF0000'>AVeryLongPlayer</font> defused the bomb");
    hud.m_textLanguage = 5;
    hud.ClearMessages();
    hud.StartGameEventMessage(stranger, kEventText, -1);
    hud.Update(33);
    EXPECT_EQ(Member("event"), "<font color='#FF0000'>AVeryLong...</font> defused the bomb");

    // Outside a match the character's own name, in white; no text, an empty line.
    hud.SetMatch(nullptr);
    hud.m_textLanguage = 0;
    hud.ClearMessages();
    hud.StartGameEventMessage(bob, kEventText, -1);
    hud.Update(33);
    EXPECT_EQ(Member("event"), "<font color='#FFFFFF'>Bobby</font> defused the bomb");
    hud.ClearMessages();
    hud.StartGameEventMessage(bob, -1, -1);
    hud.Update(33);
    EXPECT_EQ(Member("event"), "");
}

// What the match says to the player (its end, a zone's news) through the game's HUD: on the
// events line, the name colour's text where a name would go, with its sound event; the match's
// clearing (the lobby, a restart) takes away what still waits.
TEST_F(HudRewardMessagesTest, AMessageToThePlayerShowsOnTheEventsLineAndTheMatchsClearingDropsTheWaitingOnes)
{
    Load();
    ASSERT_TRUE(hudtest::LoadStringIds(strings, {{131139, "%sYour team lost"}, {131140, "Your team won"}, {131882, "#00FF00"}}));
    GameplayHud& match = hud;
    match.StartMessagePlayer(131139, 5910);
    hud.Update(33);
    EXPECT_EQ(Member("event"), "<font color='#00FF00'></font>Your team lost");
    EXPECT_EQ(sounds.events, std::vector<int>{5910});
    EXPECT_EQ(hud.GetMessages().LinesInUse(1), 1);
    EXPECT_EQ(hud.GetMessages().LinesInUse(2), 0) << "not the rewards line";

    // A second one waits for the line; the clearing drops it.
    match.StartMessagePlayer(131140, -1);
    hud.Update(33);
    EXPECT_EQ(hud.GetMessages().Queued(1), 1u);
    match.ClearMatchMessages();
    EXPECT_EQ(hud.GetMessages().Queued(1), 0u);
    FreeLine(1);
    EXPECT_EQ(Member("event"), "<font color='#00FF00'></font>Your team lost") << "nothing followed";
    match.StartMessagePlayer(131140, -1);
    hud.Update(33);
    EXPECT_EQ(Member("event"), "Your team won");
    EXPECT_EQ(sounds.events, std::vector<int>{5910}) << "no sound event of its own";
}

TEST_F(HudRewardMessagesTest, SuddenDeathsObjectiveShowsOnTheRewardsLine)
{
    Load();
    ASSERT_TRUE(hudtest::LoadStringIds(strings, {{15, "Next kill wins%s"}}));
    hud.UpdateSuddenDeathMatchObjective();
    hud.Update(33);
    EXPECT_EQ(Rewards(), "0|34|Next kill wins||");
    EXPECT_EQ(hud.m_suddenDeathObjectives, 1);
}
