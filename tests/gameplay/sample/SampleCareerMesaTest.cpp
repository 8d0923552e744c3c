// On Mesa, the screens over the player's own figures and the music panel as a player reaches
// them in the program: Options → "Music" opens the panel, whose title line the game writes and
// whose play and pause marks the game shows and hides as "Play" and "Pause" are tapped; the
// multiplayer menus' local screen shows the player's card (rank and experience) and his profile
// panel (rank, experience, matches, kills, deaths and kill ratio), and its
// "Statistics" shows the figures of the player's profile, each beside its caption, and leads
// on to the match history (a row per match the profile holds, a row's tap opening that match's
// scoreboard) and the challenges (the lifetime challenges with the levels the profile has
// reached, a row's levels on a tap); the store's "Armory" lists the primary weapons the player may
// take, and a tap on an owned one puts it into the preset, saved with the profile; "Back" leads
// out of each.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleProgram.h"
#include "gameplay/sample/SampleTouch.h"

#include "Data/GameSettings.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Profiles/AttachmentsMP.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/RanksMP.h"
#include "Profiles/SkillsMP.h"

#include "vntools/SampleCareer.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleProfilePanel.h"
#include "vntools/SampleStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace careertest {

namespace sample = vntools::sample;
using sampletest::ScreenPoint;

// Gives the name of the menu on top of the current movie's stack. Without a manager or an open
// menu it returns an empty string, so a lost screen shows up as a failed name comparison and not
// as a crash.
std::string Top()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr;
    return top ? top->getName().c_str() : "";
}

// A character below the top screen's clip (invalid when there is none).
vecta::CharacterHandle OnTop(char const* path)
{
    // The path is resolved from the top menu's own character, so one path such as "btn_back" means
    // a different clip on each screen. Callers therefore have to wait until the wanted screen is
    // on top before they look anything up.
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kCurrentMovie) : nullptr;
    return top && top->getOwner() ? top->getOwner()->find(path, top->getCharacter()) : vecta::CharacterHandle();
}

// A clip that can't be found gives "(none)", while a clip without text gives an empty string. The
// history and scoreboard tests rely on that difference: an empty row must hold empty texts, and a
// missing text clip would fail there as "(none)".
std::string TextOnTop(char const* path)
{
    vecta::CharacterHandle const h = OnTop(path);
    return h.isValid() ? std::string(h.getText().c_str()) : std::string("(none)");
}

// Near-white (label) pixels within a stage rectangle.
int LabelPixels(int x0, int y0, int x1, int y1)
{
    // Both corners go from stage units to screen pixels, and the loops stop before the far corner,
    // so an empty or reversed rectangle counts 0. The result is in screen pixels and changes with
    // the size of the screen, which is why callers compare it with a low floor or with zero and
    // not with an exact count.
    ScreenPoint const a = sampletest::StageOnScreen(static_cast<float>(x0), static_cast<float>(y0));
    ScreenPoint const b = sampletest::StageOnScreen(static_cast<float>(x1), static_cast<float>(y1));
    int n = 0;
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), {255, 255, 255}, 40) ? 1 : 0;
    return n;
}

// Takes the layout constants that are plain arrays of left, top, right and bottom. The reference
// to an array of four makes an array of another length fail to compile; the std::array rectangles
// don't convert to it, so callers pass those element by element.
int LabelPixels(int const (&r)[4])
{
    return LabelPixels(r[0], r[1], r[2], r[3]);
}

// Keeps the characters 0 to 9 and drops the rest, so separators, units, signs and decimal points
// don't matter to a comparison: "1,500" gives "1500" and a ratio of "1.50" gives "150". Two
// numbers in one text would run together.
std::string Digits(std::string const& text)
{
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

// The screens are built on the first call and kept in a static, so the returned reference stays
// good for the whole run. Both lookups are dereferenced at once, so the screen and the button must
// exist in the main menus' list.
sample::MenuButton const& MainButton(char const* screen, char const* name)
{
    static std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    return *sample::FindButton(*sample::FindScreen(screens, screen), name);
}

// Same lookup over the multiplayer menus, with a list of its own. The result refers to the static
// list and not to the name passed in, so callers may build the name in a temporary string within
// the call, as the history rows' taps do.
sample::MenuButton const& MultiplayerButton(char const* screen, char const* name)
{
    static std::vector<sample::MenuScreen> const screens = sample::MultiplayerMenuScreens();
    return *sample::FindButton(*sample::FindScreen(screens, screen), name);
}

// From the title screen through the multiplayer menus and the store to its armory.
void TapToTheArmory(sampletest::Fingers& fingers)
{
    // The frames between the taps let the store come up before its button is tapped. The armory
    // opens as a panel inside the store's screen, so after this Top() still gives the store and
    // the armory's clips are found below the panel's path.
    sampletest::TapToTheMultiplayerMenus(fingers);
    fingers.Tap(MultiplayerButton("menu_multiplayerstart", "btn_store"));
    fingers.Frames(4);
    fingers.Tap(MultiplayerButton(sample::kStoreScreen, "btn_armory"));
}

// The marks as the movie holds them and as drawn.
struct Marks {
    // The flags come from the movie's clips and the counts from the drawn picture. Comparing both
    // catches a mark that the movie calls hidden but that is still drawn, and one that is visible
    // in the movie but doesn't reach the screen.
    bool play = false, pause = false;
    int playPixels = 0, pausePixels = 0;
};

// Needs the music panel on top, because the two mark clips are looked up below the top screen. The
// test calls it after each change, so each Marks is a separate snapshot.
Marks ReadMarks()
{
    Marks m;
    m.play = OnTop("btn_play").isVisible();
    m.pause = OnTop("btn_pause").isVisible();
    m.playPixels = LabelPixels(sample::kMusicPlayMark);
    m.pausePixels = LabelPixels(sample::kMusicPauseMark);
    return m;
}

// What the callback reads while the program runs, checked after the program has ended. The two
// visibility flags start as true, the value the test rejects, so a reading that didn't take place
// can't pass for a hidden line.
struct MusicSeen {
    std::string why;
    std::string options, panel, back;
    std::string title;
    int titlePixels = 0, listPixels = 0;
    bool listVisible = true, playerVisible = true;
    Marks paused, played, afterSteps;
};

// Walks from the title screen to the panel, takes snapshots around the pause, play and step taps,
// and leaves by "Back". The last snapshot is compared with the state after play, so a step button
// that switched a mark would be noticed.
TEST(SampleMusicMesa, TheOptionsMusicPanelShowsTheGamesTitleAndItsMarksFollowPlayAndPause)
{
    MusicSeen seen;
    // The readings are made in the callback and the expectations follow outside it. A return
    // inside the lambda leaves only the lambda, so an early end is noted in `why`, which is
    // asserted first; the skip also has to stand in the test body to end the test.
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
            seen.why = "no menu state";
            return;
        }
        fingers.Frames(6);
        fingers.Tap(MainButton("menu_Logo", "btn_start"));
        fingers.Tap(MainButton("menu_StartMenu", "btn_options"));
        seen.options = Top();
        fingers.Tap(MainButton("menu_Options", "btn_music"));
        fingers.Frames(4);
        seen.panel = Top();
        sampletest::KeepMesaShot("career_music");
        seen.title = TextOnTop(sample::kMusicTitleLine);
        // The title is counted in the band from y 180 to 212. The next count covers the same width
        // over 30 units from the list line's top, where no label pixel may appear while the game
        // keeps that line hidden.
        seen.titlePixels = LabelPixels(300, 180, 660, 212);
        seen.listPixels = LabelPixels(300, sample::kMusicListLineY, 660, sample::kMusicListLineY + 30);
        seen.listVisible = OnTop("playList").isVisible();
        seen.playerVisible = OnTop("audioPlayer").isVisible();
        // Pause comes before play so that both changes are seen: the first tap must bring up the
        // pause mark, the second must bring back the play mark. The steps below then start from a
        // known state, playing.
        fingers.Tap(MainButton(sample::kMusicScreen, "btn_pauseSong"));
        seen.paused = ReadMarks();
        fingers.Tap(MainButton(sample::kMusicScreen, "btn_playSong"));
        seen.played = ReadMarks();
        // The list and song steps change nothing the panel shows.
        for (char const* step : {"btn_nextList", "btn_prevList", "btn_nextSong", "btn_prevSong"})
            fingers.Tap(MainButton(sample::kMusicScreen, step));
        seen.afterSteps = ReadMarks();
        fingers.Tap(MainButton(sample::kMusicScreen, "btn_back"));
        fingers.Frames(4);
        seen.back = Top();
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.options, "menu_Options");
    ASSERT_EQ(seen.panel, sample::kMusicScreen);
    // The game's track title, cut to ten letters.
    EXPECT_EQ(seen.title, "Vexmoor ..");
    EXPECT_GT(seen.titlePixels, 40) << "the title is not drawn";
    // The game hides the panel's playlist and player lines while it is up.
    EXPECT_FALSE(seen.listVisible);
    EXPECT_FALSE(seen.playerVisible);
    EXPECT_EQ(seen.listPixels, 0);
    // The marks tell what the music is doing, not what a tap would do: after a tap on pause the
    // pause mark is up and the play mark is gone. Flags and pixels have to agree on this.
    EXPECT_FALSE(seen.paused.play);
    EXPECT_TRUE(seen.paused.pause);
    EXPECT_EQ(seen.paused.playPixels, 0);
    EXPECT_GT(seen.paused.pausePixels, 40);
    EXPECT_TRUE(seen.played.play);
    EXPECT_FALSE(seen.played.pause);
    EXPECT_GT(seen.played.playPixels, 40);
    EXPECT_EQ(seen.played.pausePixels, 0);
    EXPECT_TRUE(seen.afterSteps.play);
    EXPECT_FALSE(seen.afterSteps.pause);
    EXPECT_EQ(seen.back, "menu_Options");
}

// The local profile with figures each of its own: 260 kills (2 of them headshots), 120
// assists, 4 deaths, 5 matches (3 won, 2 lost), 1,500 experience (rank 2, 1,000 to rank 3).
PlayerProfileLocal* GiveTheProfileFigures()
{
    // Builds the totals through the profile's own counters, on top of whatever it already holds.
    // The tests compare exact totals, so they need a profile that starts from zero. Returns null
    // when there are no settings or no local profile.
    GameSettings* settings = GameSettings::GetInstance();
    PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
    if (!profile)
        return nullptr;
    // Each counter's Add counts one, as a match's events do.
    auto times = [](int n, auto add) {
        for (int i = 0; i < n; ++i)
            add();
    };
    // The first argument picks the action: 0 a plain kill, 1 a headshot, 2 an assist. A headshot
    // counts as a kill too, so 258 plain kills and 2 headshots make the 260 kills the screens must
    // show.
    times(258, [profile] { profile->AddGameplayAction(0, 1); });
    times(2, [profile] { profile->AddGameplayAction(1, 1); });
    times(120, [profile] { profile->AddGameplayAction(2, 1); });
    times(4, [profile] { profile->AddDeath(1); });
    times(5, [profile] { profile->AddMatchPlayed(1); });
    times(3, [profile] { profile->AddWin(0, 1); });
    times(2, [profile] { profile->AddLose(0, 1); });
    profile->AddXp(1500);
    return profile;
}

// The menus up and the local profile given its figures; null, with `why` saying which failed.
PlayerProfileLocal* MenusUpWithTheProfileFigures(sampletest::SampleGame& game, std::string& why)
{
    // The settings are asked for their profile only once the program has reached its menus. On
    // success `why` is left untouched, so it stays empty and the caller's first assertion passes;
    // on failure the caller must leave its callback at once.
    if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
        why = "no menu state";
        return nullptr;
    }
    PlayerProfileLocal* profile = GiveTheProfileFigures();
    if (!profile)
        why = "no local profile";
    return profile;
}

// From the title screen to the multiplayer menus' local screen.
void ToTheLocalScreen(sampletest::Fingers& fingers)
{
    // The frames after the tap let the local screen take the top of the stack. Callers read the
    // card or the panel straight afterwards, and those lookups go to whichever screen is on top.
    sampletest::TapToTheMultiplayerMenus(fingers);
    fingers.Tap(MultiplayerButton("menu_multiplayerstart", "btn_local"));
    fingers.Frames(6);
}

// From the title screen through the multiplayer menus' local screen to the statistics.
void ToTheStatistics(sampletest::Fingers& fingers, std::string& local, std::string& screen, std::string* card = nullptr,
                     int* cardPixels = nullptr)
{
    // The card has to be read between the two taps, since it belongs to the local screen and can't
    // be found once the statistics are on top. Both card pointers are optional, and a null one
    // skips its reading.
    ToTheLocalScreen(fingers);
    local = Top();
    if (card)
        *card = TextOnTop(sample::kPlayerCardLine);
    if (cardPixels)
        *cardPixels = LabelPixels(sample::kPlayerCard);
    fingers.Tap(MultiplayerButton("menu_multiplayerlocal", "btn_statistics"));
    fingers.Frames(4);
    screen = Top();
}

// Values and pixel counts share their key, the row's member name, so a text can be matched with
// its drawn area. `kd` holds the ratio as the profile itself formats it, for comparison with what
// the screen shows.
struct StatisticsSeen {
    std::string why;
    std::string card;
    int cardPixels = 0;
    std::string local, screen, back;
    std::map<std::string, std::string> values;
    std::map<std::string, int> pixels;
    std::string kd;
};

TEST(SampleStatisticsMesa, TheLocalScreensStatisticsShowTheProfilesFiguresBesideTheirCaptions)
{
    StatisticsSeen seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        PlayerProfileLocal* profile = MenusUpWithTheProfileFigures(game, seen.why);
        if (!profile)
            return;
        // The buffer starts zeroed, so it is a valid empty string even before the profile writes
        // into it. The ratio is taken before the screens open, from the same figures they will
        // show.
        char kd[32] = {};
        profile->GetKDRatio(kd, sizeof kd);
        seen.kd = kd;
        ToTheStatistics(fingers, seen.local, seen.screen, &seen.card, &seen.cardPixels);
        sampletest::KeepMesaShot("career_statistics");
        std::vector<sample::StatisticsRow> const& rows = sample::StatisticsRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A row's text clip is named after its member, so "Kills" is read from "lbl_Kills".
            // The rectangle is found by the row's index instead, so the order of the rows and the
            // order of the value boxes have to stay the same.
            std::string const line = std::string("lbl_") + rows[i].member;
            seen.values[rows[i].member] = TextOnTop(line.c_str());
            std::array<int, 4> const r = sample::StatisticsValue(static_cast<int>(i));
            seen.pixels[rows[i].member] = LabelPixels(r[0], r[1], r[2], r[3]);
        }
        fingers.Tap(MultiplayerButton(sample::kStatisticsScreen, "btn_back"));
        fingers.Frames(4);
        seen.back = Top();
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.local, "menu_multiplayerlocal");
    // The local screen's card: the rank's title and the experience.
    EXPECT_EQ(seen.card.rfind(sample::RankTitle(2, "en") + "   ", 0), 0u) << seen.card;
    // The digits of the whole card must be the experience alone. This holds as long as the rank's
    // title contains no digit; a title with one would put it in front of the 1500.
    EXPECT_EQ(Digits(seen.card), "1500") << seen.card;
    EXPECT_GT(seen.cardPixels, 40) << "the card is not drawn";
    ASSERT_EQ(seen.screen, sample::kStatisticsScreen);
    struct Expected {
        char const* member;
        std::string digits;
    };
    // The experience thresholds are indexed from rank 1 at 0, so xpForRank[2] is where rank 3
    // begins: 2,500, which leaves 1,000 for a player with 1,500. Comparing digits alone keeps the
    // check apart from how the screen groups or labels its numbers.
    for (Expected const& e : {Expected{"Kills", "260"}, Expected{"Headshots", "2"}, Expected{"Assists", "120"},
                              Expected{"Deaths", "4"}, Expected{"Matches", "5"}, Expected{"Wins", "3"},
                              Expected{"Loses", "2"}, Expected{"LifetimeXp", "1500"},
                              Expected{"XpToNextRank", std::to_string(RanksMP::xpForRank[2] - 1500)},
                              // 3 wins / 2 losses (+ 0.005) to two places.
                              Expected{"WLRatio", "150"}})
        EXPECT_EQ(Digits(seen.values[e.member]), e.digits) << e.member << ": " << seen.values[e.member];
    // The ratio is compared as full text with the profile's own formatting, since here the decimal
    // point matters. The two rank titles are also compared whole, as taking their digits would say
    // nothing.
    EXPECT_EQ(seen.values["KDRatio"], seen.kd);
    EXPECT_EQ(seen.values["RankTitle"], sample::RankTitle(2, "en"));
    EXPECT_EQ(seen.values["NextRankTitle"], sample::RankTitle(3, "en"));
    // Rows whose text is empty are let off, as they have nothing to draw. The floor is 10 and not
    // 40 because a value can be a single digit, such as the 4 deaths or the 2 headshots.
    for (auto const& [member, count] : seen.pixels) {
        if (!seen.values[member].empty()) {
            EXPECT_GT(count, 10) << member << " (" << seen.values[member] << ") is not drawn";
        }
    }
    EXPECT_EQ(seen.back, "menu_multiplayerlocal");
}

// Texts and pixel counts are keyed by the panel's field names, which are also the clip names.
// `panelShown` starts as false, so a panel that was not looked at fails the test.
struct ProfilePanelSeen {
    std::string why;
    std::string local;
    std::map<std::string, std::string> values;
    std::map<std::string, int> pixels;
    bool panelShown = false;
};

// The local screen's profile panel, left of its buttons: the rank's badge, title and number, and
// the profile's experience, matches, kills, deaths and kill ratio, each drawn.
TEST(SampleProfilePanelMesa, TheLocalScreensProfilePanelShowsTheRankAndTheProfilesFigures)
{
    ProfilePanelSeen seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        if (!MenusUpWithTheProfileFigures(game, seen.why))
            return;
        // The profile already has its figures when the local screen opens, so the panel is read
        // with them in place. No further tap is needed: the panel stands on this screen beside the
        // buttons.
        ToTheLocalScreen(fingers);
        seen.local = Top();
        sampletest::KeepMesaShot("career_profile_panel");
        seen.panelShown = OnTop(sample::kProfilePanel).isVisible();
        for (int i = 0; i < sample::kProfilePanelRows; ++i) {
            // The field's name serves directly as the path on the top screen, without the panel's
            // name in front, unlike the armory's clips. Field i and value box i belong together,
            // so both lists must keep one order.
            char const* field = sample::kProfilePanelFields[i];
            seen.values[field] = TextOnTop(field);
            std::array<int, 4> const r = sample::ProfilePanelValue(i);
            seen.pixels[field] = LabelPixels(r[0], r[1], r[2], r[3]);
        }
        // The rank's number on the badge is read by itself, and its pixels are counted over the
        // whole badge. White parts of the badge's picture would count as well, so the text
        // comparison is what proves the number.
        seen.values["number"] = TextOnTop("number");
        seen.pixels["number"] = LabelPixels(sample::kProfileBadge);
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.local, "menu_multiplayerlocal");
    EXPECT_TRUE(seen.panelShown);
    // 1,500 experience is rank 2; 260 kills over 4 deaths.
    std::map<std::string, std::string> const expected = {
        {"rankName", sample::RankTitle(2, "en")}, {"rankNumber", "Rank 2"}, {"lblXPNumber", "1500"},
        {"lblMatchesNumber", "5"}, {"lblKillsNumber", "260"}, {"lblDeathsNumber", "4"}, {"lblRatioNumber", "65.00"},
        {"number", "2"}};
    // Texts are compared in full here, so a changed number format fails. The ratio is 260 / 4 =
    // 65, shown with two decimals as "65.00".
    for (auto const& [field, text] : expected)
        EXPECT_EQ(seen.values[field], text) << field;
    for (auto const& [field, count] : seen.pixels)
        EXPECT_GT(count, 10) << field << " (" << seen.values[field] << ") is not drawn";
}

// One array entry per row of the history screen, with the pixel counts starting at zero. The two
// mode names come from the game, so the rows' titles are checked against its own wording.
struct HistorySeen {
    std::string why;
    std::string screen, back;
    std::array<std::string, sample::kHistoryRows> titles, scores, results;
    std::array<int, sample::kHistoryRows> titlePixels{}, resultPixels{};
    std::string modeName, deathmatchName;
};

// A finished team match for the history: the teams' scores; the player's team is unknown to
// it, so it counts as lost.
WorldSynchronizer::MatchResult TeamResult(int first, int second)
{
    // Two teams, numbered 0 and 1, with one player each. The scores are narrowed to 16 bits, so
    // they must stay within that range; first and second become the left and right number of the
    // row's score, as in "5 - 3".
    WorldSynchronizer::MatchResult r;
    r.teamCount = 2;
    r.teams[0].team = 0;
    r.teams[0].players = 1;
    r.teams[0].score = static_cast<std::int16_t>(first);
    r.teams[1].team = 1;
    r.teams[1].players = 1;
    r.teams[1].score = static_cast<std::int16_t>(second);
    return r;
}

TEST(SampleHistoryMesa, TheStatisticsHistoryShowsARowPerMatchTheProfileHoldsAndNothingForEmptySlots)
{
    HistorySeen seen;
    using MMS = MultiplayerMatchSettings;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        PlayerProfileLocal* profile = MenusUpWithTheProfileFigures(game, seen.why);
        if (!profile)
            return;
        // Two matches: a team match lost 5 to 3 and a deathmatch won (first place).
        profile->ReadFromMatchResult(TeamResult(5, 3), 1, MMS::GAME_MODE_TEAM_DEATHMATCH, 0);
        // A result without teams, in which the local place decides: places count from 0, so 0 is
        // the winner. It goes into slot 1, under the team match in slot 0, and the rows appear in
        // that order.
        WorldSynchronizer::MatchResult won;
        won.localPlace = 0;
        profile->ReadFromMatchResult(won, 1, MMS::GAME_MODE_DEATHMATCH, 1);
        // The name may come back as null, which must not reach a std::string, so it becomes an
        // empty string instead. The assertion on the mode's name further down then turns that case
        // into a failure.
        char const* mode = MMS::GetMultiplayerGameModeName(MMS::GAME_MODE_TEAM_DEATHMATCH);
        seen.modeName = mode ? mode : "";
        char const* deathmatch = MMS::GetMultiplayerGameModeName(MMS::GAME_MODE_DEATHMATCH);
        seen.deathmatchName = deathmatch ? deathmatch : "";
        std::string local;
        // The screen stored here is the statistics, and it is overwritten as soon as the history
        // is open. The value that gets checked is the later one.
        ToTheStatistics(fingers, local, seen.screen);
        fingers.Tap(MultiplayerButton(sample::kStatisticsScreen, "btn_history"));
        fingers.Frames(4);
        seen.screen = Top();
        sampletest::KeepMesaShot("career_history");
        for (int i = 0; i < sample::kHistoryRows; ++i) {
            auto const k = static_cast<std::size_t>(i);
            seen.titles[k] = TextOnTop(("lbl_title" + std::to_string(i)).c_str());
            seen.scores[k] = TextOnTop(("lbl_score" + std::to_string(i)).c_str());
            seen.results[k] = TextOnTop(("lbl_result" + std::to_string(i)).c_str());
            // The title and the result have boxes of their own, so a row that draws one but not
            // the other is caught. The score is checked by its text alone.
            std::array<int, 4> const t = sample::HistoryTitle(i);
            std::array<int, 4> const r = sample::HistoryResult(i);
            seen.titlePixels[k] = LabelPixels(t[0], t[1], t[2], t[3]);
            seen.resultPixels[k] = LabelPixels(r[0], r[1], r[2], r[3]);
        }
        fingers.Tap(MultiplayerButton(sample::kHistoryScreen, "btn_back"));
        fingers.Frames(4);
        seen.back = Top();
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    ASSERT_EQ(seen.screen, sample::kHistoryScreen);
    // Without this check an unnamed mode would make the next comparison hold between two empty
    // strings, and a row without a title would pass.
    ASSERT_NE(seen.modeName, "");
    EXPECT_EQ(seen.titles[0], seen.modeName);
    EXPECT_EQ(seen.scores[0], "5 - 3");
    EXPECT_EQ(seen.results[0], sample::kHistoryLostText);
    EXPECT_EQ(seen.titles[1], seen.deathmatchName);
    EXPECT_EQ(seen.results[1], sample::kHistoryWonText);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_GT(seen.titlePixels[k], 40) << "row " << k << "'s title is not drawn";
        EXPECT_GT(seen.resultPixels[k], 20) << "row " << k << "'s result is not drawn";
    }
    // The slots after the two stored matches. Joining the three texts checks them at once, and
    // since pixel counts can't be negative, a sum of 0 means that both boxes are clear.
    for (std::size_t k = 2; k < seen.titles.size(); ++k) {
        EXPECT_EQ(seen.titles[k] + seen.scores[k] + seen.results[k], "") << "row " << k;
        EXPECT_EQ(seen.titlePixels[k] + seen.resultPixels[k], 0) << "row " << k;
    }
    EXPECT_EQ(seen.back, sample::kStatisticsScreen);
}

// A player of a stored match (his veteran level 0 unless he is one), and the row the
// scoreboard shows for him.
struct BoardPlayer {
    // The figures are what goes into the stored match, while `row` is where the scoreboard must
    // show the player. It is written by hand in the test's table, so the game's ordering is
    // checked and not repeated.
    char const* name;
    int team, rank, kills, deaths, xp, points;
    int row;
    int veteran;
};

// A first team score below zero marks a match without teams, and StoreMatch then leaves the team
// part of the result alone. `teamsLine` is the text expected above the board, empty for such a
// match.
struct BoardMatch {
    int mode;
    int teamScores[2];
    std::vector<BoardPlayer> players;
    char const* teamsLine;
};

// The match as the history keeps it (players in their stored order, the local player first).
void StoreMatch(PlayerProfileLocal& profile, BoardMatch const& m, int slot)
{
    using WS = WorldSynchronizer;
    // The result holds pointers into the two arrays declared next, so they have to live until the
    // profile has read it at the end of this function. There is one entry per possible player, and
    // a match must not have more than kMaxPlayers.
    WS::MatchResult r;
    std::array<WS::PlayerInfo, WS::kMaxPlayers> infos{};
    std::array<WS::MatchState, WS::kMaxPlayers> states{};
    for (std::size_t j = 0; j < m.players.size(); ++j) {
        BoardPlayer const& p = m.players[j];
        // A name too long for the field is cut and still terminated, because snprintf gets the
        // field's size.
        std::snprintf(infos[j].name, sizeof infos[j].name, "%s", p.name);
        // The rank starts at bit 21 and the veteran level at bit 28, so a rank must stay below 128
        // to leave the level alone, and a level below 16. Cleo's rank 7 and level 2 give
        // 14,680,064 + 536,870,912 = 551,550,976. The unsigned casts matter for Eve's level 10,
        // which reaches the top bit.
        infos[j].bits = std::uint32_t(p.rank) << 21 | std::uint32_t(p.veteran) << 28;
        states[j].SetKills(p.kills);
        states[j].SetDeaths(p.deaths);
        states[j].SetMatchXp(p.xp);
        states[j].SetObjectivePoints(p.points);
        states[j].SetTeam(p.team);
        r.players[j].info = &infos[j];
        r.players[j].state = &states[j];
    }
    r.playerCount = static_cast<std::uint8_t>(m.players.size());
    r.localPlace = 0;
    // Teams are filled in for matches that have them. Each team's player count is taken from the
    // table: in the first match Ada and Bram make 2 for team 0, and Cleo makes 1 for team 1.
    if (m.teamScores[0] >= 0) {
        r.teamCount = 2;
        for (int t = 0; t < 2; ++t) {
            r.teams[t].team = static_cast<std::int8_t>(t);
            r.teams[t].score = static_cast<std::int16_t>(m.teamScores[t]);
            r.teams[t].players = 0;
            for (BoardPlayer const& p : m.players)
                r.teams[t].players = static_cast<std::int8_t>(r.teams[t].players + (p.team == t ? 1 : 0));
        }
    }
    // The slot decides which history row shows the match, so the caller's numbering carries
    // through to the button that opens its scoreboard.
    profile.ReadFromMatchResult(r, 1, m.mode, slot);
}

// One opened scoreboard. The cells are indexed by row and then by column, and `back` is the screen
// reached after leaving this board, so a wrong way back is noticed for each board separately.
struct BoardSeen {
    std::string screen;
    std::string teams;
    std::array<std::array<std::string, sample::kScoreboardColumns>, sample::kScoreboardRows> cells;
    std::array<int, sample::kScoreboardRows> namePixels{};
    int teamsPixels = 0;
    std::string back;
};

// `rowShown` is the movie's flag for a row's button, `rowPixels` the area drawn in the button
// colour. `boards` grows in the order of the taps, which is not the order of the stored matches.
struct ScoreboardSeen {
    std::string why;
    std::string history, afterEmptyRow;
    std::array<bool, sample::kHistoryRows> rowShown{};
    std::array<int, sample::kHistoryRows> rowPixels{};
    std::vector<BoardSeen> boards;
};

TEST(SampleScoreboardMesa, AHistoryRowsTapShowsThatMatchsScoreboardAndAnEmptyRowNone)
{
    using MMS = MultiplayerMatchSettings;
    // A team match (the second team from row 6 on) and a deathmatch, each row's figures its own;
    // Cleo and Eve are veterans, whose rank the veteran's mark follows.
    std::vector<BoardMatch> const matches = {
        {MMS::GAME_MODE_TEAM_DEATHMATCH,
         {9, 5},
         {{"Ada", 0, 4, 6, 2, 350, 1, 0, 0}, {"Bram", 0, 2, 3, 4, 120, 0, 1, 0}, {"Cleo", 1, 7, 5, 3, 300, 2, 6, 2}},
         "9 - 5"},
        {MMS::GAME_MODE_DEATHMATCH, {-1, -1}, {{"Dax", 0, 3, 8, 1, 410, 8, 0, 0}, {"Eve", 0, 1, 2, 7, 90, 2, 1, 10}}, ""},
    };
    ScoreboardSeen seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
            seen.why = "no menu state";
            return;
        }
        GameSettings* settings = GameSettings::GetInstance();
        PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
        if (!profile) {
            seen.why = "no local profile";
            return;
        }
        // Match m goes into slot m. The row buttons tapped later and the comparison at the end
        // both depend on this numbering.
        for (std::size_t m = 0; m < matches.size(); ++m)
            StoreMatch(*profile, matches[m], static_cast<int>(m));
        std::string local, screen;
        ToTheStatistics(fingers, local, screen);
        fingers.Tap(MultiplayerButton(sample::kStatisticsScreen, "btn_history"));
        fingers.Frames(4);
        seen.history = Top();
        for (int i = 0; i < sample::kHistoryRows; ++i) {
            auto const k = static_cast<std::size_t>(i);
            seen.rowShown[k] = OnTop(("btn_match" + std::to_string(i)).c_str()).isVisible();
            // Here the button's fill colour is counted instead of white, so the area shows whether
            // the button itself is drawn and not just its caption. An empty slot must leave no
            // trace of that colour.
            std::array<int, 4> const r = sample::HistoryRowButton(i);
            ScreenPoint const a = sampletest::StageOnScreen(static_cast<float>(r[0]), static_cast<float>(r[1]));
            ScreenPoint const b = sampletest::StageOnScreen(static_cast<float>(r[2]), static_cast<float>(r[3]));
            for (int y = a.y; y < b.y; ++y)
                for (int x = a.x; x < b.x; ++x)
                    seen.rowPixels[k] += sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kMenuButtonColour, 12) ? 1 : 0;
        }
        // A row with no match leads nowhere.
        fingers.Tap(MultiplayerButton(sample::kHistoryScreen, "btn_match2"));
        // The frames give a board that opened by mistake time to come up. Without them the check
        // could look too early and pass.
        fingers.Frames(4);
        seen.afterEmptyRow = Top();
        // The deathmatch first, then the team match: each board is that row's own.
        for (int m : {1, 0}) {
            BoardSeen board;
            fingers.Tap(MultiplayerButton(sample::kHistoryScreen, ("btn_match" + std::to_string(m)).c_str()));
            fingers.Frames(4);
            board.screen = Top();
            if (m == 0)
                sampletest::KeepMesaShot("career_scoreboard");
            board.teams = TextOnTop(sample::kScoreboardTeamsLine);
            int const* const t = sample::kScoreboardTeamsLineBox;
            board.teamsPixels = LabelPixels(t[0], t[1], t[2], t[3]);
            for (int i = 0; i < sample::kScoreboardRows; ++i) {
                auto const k = static_cast<std::size_t>(i);
                for (int c = 0; c < sample::kScoreboardColumns; ++c)
                    board.cells[k][static_cast<std::size_t>(c)] =
                        TextOnTop((sample::kScoreboardColumnNames[c] + std::to_string(i)).c_str());
                // Column 1 is the name, the second entry in the expected cells further down. It
                // stands for the row's drawing, because a name gives more pixels than a single
                // digit.
                std::array<int, 4> const n = sample::ScoreboardCell(i, 1);
                board.namePixels[k] = LabelPixels(n[0], n[1], n[2], n[3]);
            }
            fingers.Tap(MultiplayerButton(sample::kScoreboardScreen, "btn_back"));
            fingers.Frames(4);
            board.back = Top();
            // The first board stored is the deathmatch, match 1, and the second is the team match,
            // match 0. The comparison below has to turn the order around again.
            seen.boards.push_back(board);
        }
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    ASSERT_EQ(seen.history, sample::kHistoryScreen);
    for (std::size_t k = 0; k < seen.rowShown.size(); ++k) {
        bool const held = k < matches.size();
        EXPECT_EQ(seen.rowShown[k], held) << "row " << k;
        // Rows 0 and 1 hold matches and must have a drawn button; the floor of 500 is far above a
        // label's because a filled button covers much more than its text. The other rows must show
        // nothing.
        if (held)
            EXPECT_GT(seen.rowPixels[k], 500) << "row " << k << "'s button is not drawn";
        else
            EXPECT_EQ(seen.rowPixels[k], 0) << "row " << k;
    }
    EXPECT_EQ(seen.afterEmptyRow, sample::kHistoryScreen);
    ASSERT_EQ(seen.boards.size(), 2u);
    for (std::size_t b = 0; b < seen.boards.size(); ++b) {
        BoardSeen const& board = seen.boards[b];
        // Board 0 belongs to match 1 and board 1 to match 0, following the order of the taps.
        BoardMatch const& m = matches[b == 0 ? 1 : 0];
        ASSERT_EQ(board.screen, sample::kScoreboardScreen) << "board " << b;
        EXPECT_EQ(board.teams, m.teamsLine);
        if (*m.teamsLine)
            EXPECT_GT(board.teamsPixels, 40) << "the teams' scores are not drawn";
        else
            EXPECT_EQ(board.teamsPixels, 0);
        // Places each player at the row the table expects, and the pointers left null stand for
        // rows that must be empty. In the team match rows 0, 1 and 6 are filled, so rows 2 to 5
        // have to be blank between the teams.
        std::array<BoardPlayer const*, sample::kScoreboardRows> at{};
        for (BoardPlayer const& p : m.players)
            at[static_cast<std::size_t>(p.row)] = &p;
        for (std::size_t k = 0; k < at.size(); ++k) {
            // Starts as empty texts, which is what a row without a player must show. A veteran's
            // level follows his rank, so Cleo's first cell is "7 V2" and Eve's "1 V10", while
            // Ada's is just "4". The entries follow the board's column order: rank, name, kills,
            // deaths, experience, points.
            std::array<std::string, sample::kScoreboardColumns> expected{};
            if (BoardPlayer const* p = at[k])
                expected = {std::to_string(p->rank) + (p->veteran > 0 ? " V" + std::to_string(p->veteran) : ""),
                            p->name,           std::to_string(p->kills),
                            std::to_string(p->deaths), std::to_string(p->xp), std::to_string(p->points)};
            EXPECT_EQ(board.cells[k], expected) << "board " << b << " row " << k;
            if (at[k])
                EXPECT_GT(board.namePixels[k], 20) << "board " << b << " row " << k << "'s name is not drawn";
            else
                EXPECT_EQ(board.namePixels[k], 0) << "board " << b << " row " << k;
        }
        EXPECT_EQ(board.back, sample::kHistoryScreen);
    }
}

// Names and progress belong to the list of challenges, the tiers to the one challenge that was
// tapped. Both are read on the same screen, so no second screen name is kept.
struct ChallengesSeen {
    std::string why;
    std::string screen, back;
    std::string summary;
    std::array<std::string, sample::kChallengeRows> names, progress;
    std::array<int, sample::kChallengeRows> namePixels{};
    std::array<std::string, sample::kChallengeTiers> tiers;
    std::array<int, sample::kChallengeTiers> tierPixels{};
};

TEST(SampleChallengesMesa, TheStatisticsChallengesShowTheLevelsReachedAndARowsLevelsOnATap)
{
    ChallengesSeen seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        if (!MenusUpWithTheProfileFigures(game, seen.why))
            return;
        std::string local;
        ToTheStatistics(fingers, local, seen.screen);
        fingers.Tap(MultiplayerButton(sample::kStatisticsScreen, "btn_challenges"));
        fingers.Frames(4);
        seen.screen = Top();
        seen.summary = TextOnTop("lbl_summary");
        for (int i = 0; i < sample::kChallengeRows; ++i) {
            auto const k = static_cast<std::size_t>(i);
            // The challenge's name is the label inside its button, reached as a child of the
            // button's clip, whereas the progress is a clip of its own beside it.
            seen.names[k] = TextOnTop(("btn_challenge" + std::to_string(i) + ".label").c_str());
            seen.progress[k] = TextOnTop(("lbl_progress" + std::to_string(i)).c_str());
            std::array<int, 4> const r = sample::ChallengeButton(i);
            seen.namePixels[k] = LabelPixels(r[0], r[1], r[2], r[3]);
        }
        // The kills' row: its levels.
        fingers.Tap(MultiplayerButton(sample::kChallengesScreen, "btn_challenge0"));
        sampletest::KeepMesaShot("career_challenges");
        // These lines are filled by the tap on the kills' row, so they have to be read after it.
        // The test expects text in each of them, also for levels that are not begun.
        for (int j = 0; j < sample::kChallengeTiers; ++j) {
            auto const k = static_cast<std::size_t>(j);
            seen.tiers[k] = TextOnTop(("lbl_tier" + std::to_string(j)).c_str());
            std::array<int, 4> const r = sample::ChallengeTier(j);
            seen.tierPixels[k] = LabelPixels(r[0], r[1], r[2], r[3]);
        }
        fingers.Tap(MultiplayerButton(sample::kChallengesScreen, "btn_back"));
        fingers.Frames(4);
        seen.back = Top();
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    ASSERT_EQ(seen.screen, sample::kChallengesScreen);
    // Kills 260 pass 100 and 250; deaths 4 none; assists 120 pass 100; headshots 2 none (the
    // lifetime levels ask 100, 250, 500, 1,000 and 5,000).
    std::array<char const*, sample::kChallengeRows> const progress = {"2/5", "0/5", "1/5", "0/5"};
    // The row order is kills, deaths, assists, headshots, as the expected progress above shows. A
    // level counts once its number is reached: 120 assists pass 100 but not 250, so that row reads
    // "1/5".
    for (std::size_t k = 0; k < seen.names.size(); ++k) {
        EXPECT_EQ(seen.names[k], sample::kChallengeNames[k]);
        EXPECT_EQ(seen.progress[k], progress[k]) << seen.names[k];
        EXPECT_GT(seen.namePixels[k], 40) << seen.names[k] << " is not drawn";
    }
    // The summary adds up the rows: 2 + 0 + 1 + 0 = 3 levels reached, out of 4 challenges with 5
    // levels each.
    EXPECT_EQ(seen.summary, "Challenges: 3 of 20");
    // Two levels done, the third under way (260 of 500: 52%), the last two not begun.
    EXPECT_NE(seen.tiers[0].find("Kill 100 enemies"), std::string::npos) << seen.tiers[0];
    EXPECT_NE(seen.tiers[0].find("100%"), std::string::npos) << seen.tiers[0];
    EXPECT_NE(seen.tiers[1].find("100%"), std::string::npos) << seen.tiers[1];
    EXPECT_NE(seen.tiers[2].find("260/500"), std::string::npos) << seen.tiers[2];
    EXPECT_NE(seen.tiers[2].find(" 52%"), std::string::npos) << seen.tiers[2];
    // The space before the number matters, because "100%" also contains "0%" and would pass
    // without it. A level not begun stays at 0: the fourth asks 1,000 kills, and the 260 made so
    // far are not shown as 26%.
    EXPECT_NE(seen.tiers[3].find(" 0%"), std::string::npos) << seen.tiers[3];
    // Checks just the start of the number, so the line passes whether 5,000 is written with a
    // separator or without.
    EXPECT_NE(seen.tiers[4].find("Kill 5"), std::string::npos) << seen.tiers[4];
    for (std::size_t k = 0; k < seen.tiers.size(); ++k)
        EXPECT_GT(seen.tierPixels[k], 40) << "level " << k << " is not drawn";
    EXPECT_EQ(seen.back, sample::kStatisticsScreen);
}

// The flags and numbers start at values the test rejects: the panel open before its tap, nothing
// drawn after "Back", and -1 where a weapon or a count of 0 is expected. A reading that was
// skipped therefore can't pass.
struct ArmorySeen {
    std::string why;
    std::string store;
    bool panelBefore = true, panelOpen = false, panelAfterBack = true;
    std::vector<int> listed, unlockRanks;
    int rank = 0;
    int chosen = -1, before = -1, after = -1, reloaded = -1;
    std::array<std::string, sample::kArmoryRows> names, states, statesAfter;
    std::array<int, sample::kArmoryRows> namePixels{};
    std::string currentBefore, currentAfter;
    int currentPixels = 0;
    std::string topAfterBack;
    int storeThrough = -1, armoryAfterBack = 0;
};

// Passing -1 asks for the preset that is currently selected. The pointer leads into the profile's
// own settings, so the tests fetch it again after the settings have been loaded. Null without a
// profile.
MultiplayerArmory* ChosenPreset()
{
    GameSettings* settings = GameSettings::GetInstance();
    PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
    return profile ? profile->GetMultiplayerGameSettings().GetArmoryPreset(-1) : nullptr;
}

// The menus up, and the local profile with the preset its player has chosen; empty, or what did
// not come.
std::string AtTheMenusWithAPreset(sampletest::SampleGame& game, PlayerProfileLocal*& profile, MultiplayerArmory*& preset)
{
    // On an empty return both pointers are set and can be used without a check. If the menus don't
    // come up, neither output is written, so the caller has to leave before touching them.
    if (!game.RunUntil(sampletest::SampleGame::kMenu, 6))
        return "no menu state";
    GameSettings* settings = GameSettings::GetInstance();
    profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
    preset = ChosenPreset();
    return profile && preset ? "" : "no local profile";
}

// Compares each row with the game's own sorted list, then taps a weapon that the preset doesn't
// hold yet. The result is followed in four places: the preset, the panel's current line, the saved
// settings and the store after the panel has closed.
TEST(SampleArmoryMesa, TheStoresArmoryListsThePrimaryWeaponsAndATapOnAnOwnedOneEquipsAndSavesIt)
{
    ArmorySeen seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        PlayerProfileLocal* profile = nullptr;
        MultiplayerArmory* preset = nullptr;
        // The reason is stored first and tested next, so a failure ends the callback with `why`
        // already set for the assertion after the run.
        if (seen.why = AtTheMenusWithAPreset(game, profile, preset); !seen.why.empty())
            return;
        // The list's order: the game's primary weapons by the rank that unlocks them.
        RanksMP::InitSortedWeapon();
        // Both lists are filled in one pass and stay in step: entry k of each describes row k of
        // the panel, its weapon and the rank that unlocks it.
        for (RanksMP::UnlockRank const& u : RanksMP::s_sortedPrimaryWeapons) {
            seen.listed.push_back(u.item);
            seen.unlockRanks.push_back(u.rank);
        }
        // The player reaches the rank of the first listed weapon the preset lacks, and owns it.
        seen.before = preset->GetPrimaryWeapon();
        // The loop stops at the first weapon that differs from the equipped one: if the preset
        // holds the weapon of row 0, row 1 is chosen. Staying within kArmoryRows makes sure that
        // the choice has a button to tap.
        for (std::size_t k = 0; k < seen.listed.size() && k < sample::kArmoryRows && seen.chosen < 0; ++k)
            if (seen.listed[k] != seen.before) {
                // The threshold of rank r is at index r - 1. Adding the full threshold to whatever
                // the profile already has is enough to reach the weapon's rank, though the player
                // may end up higher, so the rank is worked out again below.
                seen.chosen = seen.listed[k];
                profile->AddXp(RanksMP::xpForRank[RanksMP::s_sortedPrimaryWeapons[k].rank - 1]);
            }
        if (seen.chosen < 0) {
            seen.why = "no weapon to choose among the first rows";
            return;
        }
        // The first argument of BuyItem is the kind of goods. The tests in this group use 0 for
        // weapons, 1 for attachment slots, 2 for presets, 3 for grenades, 4 for perks, 5 for perk
        // upgrades, 7 to 10 for the signature's parts and 11 for attachments, where the last
        // argument names the weapon.
        profile->BuyItem(0, seen.chosen, 0);
        seen.rank = RanksMP::GetRankForXp(profile->GetXp());
        sampletest::TapToTheMultiplayerMenus(fingers);
        fingers.Tap(MultiplayerButton("menu_multiplayerstart", "btn_store"));
        fingers.Frames(4);
        seen.store = Top();
        // Has to be read with the store open and its "Armory" not yet tapped. Together with the
        // next reading it shows that the tap is what opens the panel.
        seen.panelBefore = OnTop(sample::kArmoryPanel).isVisible();
        fingers.Tap(MultiplayerButton(sample::kStoreScreen, "btn_armory"));
        seen.panelOpen = OnTop(sample::kArmoryPanel).isVisible();
        // Nothing of the store under the panel shows through (its "Armory" lies where the panel
        // has nothing of its own).
        seen.storeThrough = LabelPixels(sample::kArmoryButton);
        // The panel's clips are children of the panel, so their paths start with its name and a
        // dot.
        std::string const panel = std::string(sample::kArmoryPanel) + ".";
        auto read = [&](std::array<std::string, sample::kArmoryRows>& states) {
            for (int i = 0; i < sample::kArmoryRows; ++i)
                states[static_cast<std::size_t>(i)] = TextOnTop((panel + "lbl_state" + std::to_string(i)).c_str());
        };
        for (int i = 0; i < sample::kArmoryRows; ++i) {
            auto const k = static_cast<std::size_t>(i);
            seen.names[k] = TextOnTop((panel + "btn_weapon" + std::to_string(i) + ".label").c_str());
            std::array<int, 4> const r = sample::ArmoryRow(i);
            seen.namePixels[k] = LabelPixels(r[0], r[1], r[2], r[3]);
        }
        read(seen.states);
        seen.currentBefore = TextOnTop((panel + sample::kArmoryCurrentLine).c_str());
        int row = 0;
        // Turns the chosen weapon back into its row. The weapon was picked among the first
        // kArmoryRows entries, so the search ends on a row that has a button.
        while (row < sample::kArmoryRows && seen.listed[static_cast<std::size_t>(row)] != seen.chosen)
            ++row;
        // This layout supplies the places to tap and nothing else, which is why it can be built
        // from an empty argument; what the rows show is read from the movie. Being static, it
        // keeps the button referred to below alive.
        static sample::MenuScreen const box = sample::ArmoryPanel({});
        sample::MenuButton const& weapon = *sample::FindButton(box, "btn_weapon" + std::to_string(row));
        fingers.Tap(weapon);
        // Read straight from the preset the game uses, before anything is loaded, so it shows what
        // the tap did by itself. The saved value is checked apart from this.
        seen.after = preset->GetPrimaryWeapon();
        seen.currentAfter = TextOnTop((panel + sample::kArmoryCurrentLine).c_str());
        seen.currentPixels = LabelPixels(440, 150, 740, 182);
        sampletest::KeepMesaShot("career_armory");
        read(seen.statesAfter);
        fingers.Tap(*sample::FindButton(box, "btn_back"));
        seen.panelAfterBack = OnTop(sample::kArmoryPanel).isVisible();
        seen.armoryAfterBack = LabelPixels(sample::kArmoryButton);
        seen.topAfterBack = Top();
        // What the save holds: the choice comes back when the settings are read again.
        preset->SetPrimaryWeapon(seen.before);
        // The preset in memory was just put back to the old weapon, so the chosen one can return
        // only from the saved settings. Without that step the check would pass even if nothing had
        // been saved.
        GameSettings::GetInstance()->LoadSettings();
        if (MultiplayerArmory* again = ChosenPreset())
            seen.reloaded = again->GetPrimaryWeapon();
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.store, sample::kStoreScreen);
    EXPECT_FALSE(seen.panelBefore);
    ASSERT_TRUE(seen.panelOpen);
    // The loop below uses the list at each row's index, so it needs at least as many weapons as
    // there are rows.
    ASSERT_GE(seen.listed.size(), std::size_t(sample::kArmoryRows));
    for (std::size_t k = 0; k < seen.names.size(); ++k) {
        int const w = seen.listed[k];
        EXPECT_EQ(seen.names[k], sample::kWeaponNames[w]) << "row " << k;
        EXPECT_GT(seen.namePixels[k], 40) << "row " << k << " is not drawn";
        // Three cases: the chosen weapon was bought and must read as owned, a weapon above the
        // player's rank names the rank it needs, and one within his rank may be owned or for sale,
        // since a profile can come with weapons of its own.
        int const unlock = seen.unlockRanks[k];
        if (w == seen.chosen) {
            EXPECT_EQ(seen.states[k], sample::kArmoryOwnedText);
        } else if (unlock > seen.rank) {
            EXPECT_EQ(seen.states[k], sample::kUnlockRankText + std::to_string(unlock)) << "row " << k;
        } else {
            EXPECT_TRUE(seen.states[k] == sample::kArmoryOwnedText || seen.states[k] == sample::kArmoryForSaleText)
                << "row " << k << ": " << seen.states[k];
        }
    }
    // The line must name another weapon before the tap, otherwise the same text afterwards would
    // prove nothing.
    EXPECT_NE(seen.currentBefore, sample::kWeaponNames[seen.chosen]);
    EXPECT_EQ(seen.after, seen.chosen);
    EXPECT_EQ(seen.currentAfter, sample::kWeaponNames[seen.chosen]);
    EXPECT_GT(seen.currentPixels, 40);
    EXPECT_EQ(seen.reloaded, seen.chosen) << "the choice was not saved";
    EXPECT_EQ(seen.storeThrough, 0) << "the store shows through the panel";
    EXPECT_FALSE(seen.panelAfterBack);
    // The store's "Armory" button is counted twice: 0 while the panel covers it, and drawn again
    // once "Back" has closed the panel. The second count also shows that the first looked at the
    // right place.
    EXPECT_GT(seen.armoryAfterBack, 40) << "the store is not back after the panel";
    EXPECT_EQ(seen.topAfterBack, sample::kStoreScreen);
}

// The armory's other kinds: secondary weapons and grenades, each listed in the order of the
// rank that unlocks it, and a tap on an owned one puts it into the preset.
struct KindSeen {
    std::string label;
    std::array<std::string, sample::kArmoryRows> names, states;
    std::array<bool, sample::kArmoryRows> shown{};
    int namePixels = 0;
    int before = -1, after = -1, reloaded = -1;
    std::string currentAfter;
};

// The index into `kinds` is the order in which the panel's kind button reaches them after the
// primary weapons. `labelAround` is the button's text after one more tap, when it has come round
// to the start.
struct KindsSeen {
    std::string why;
    int rank = 0;
    std::array<KindSeen, 2> kinds;  // secondary weapons, grenades
    std::string labelAround;
};

// Item and the lowest rank that unlocks it, by that rank (items of one rank in their order).
std::vector<std::pair<int, int>> ByUnlockRank(int count, std::uint32_t RanksMP::Rank::*mask)
{
    // The member pointer tells which unlock mask of a rank to read, so one function can serve
    // different kinds of items. An item that no rank unlocks is left out of the list.
    std::vector<std::pair<int, int>> list;
    for (int item = 0; item < count; ++item)
        for (int rank = 1; rank <= RanksMP::kRankCount; ++rank) {
            RanksMP::Rank const r = *RanksMP::GetUnlockedItemsForRank(rank);
            // Bit n of the mask stands for item n, so item numbers must stay below the mask's
            // width. The shift binds tighter than the `&`, which makes this one bit compared with
            // 1. Leaving at the first hit gives the lowest rank, since ranks are tried upwards.
            if (r.*mask >> item & 1u) {
                list.push_back({item, rank});
                break;
            }
        }
    // A stable sort keeps items of equal rank in number order: (0, 5), (1, 3), (2, 5) becomes (1,
    // 3), (0, 5), (2, 5). A plain sort could swap items 0 and 2, and the rows would then not
    // match.
    std::stable_sort(list.begin(), list.end(), [](auto const& a, auto const& b) { return a.second < b.second; });
    return list;
}

TEST(SampleArmoryMesa, TheKindsButtonListsSecondaryWeaponsAndGrenadesAndATapEquipsAndSavesOne)
{
    KindsSeen seen;
    // The secondary weapons and grenades in list order; the player reaches rank 12 and owns
    // the crossbow (20, of rank 12) and the flashbang (1, of rank 8).
    RanksMP::InitSortedWeapon();
    std::vector<std::pair<int, int>> secondary;
    for (RanksMP::UnlockRank const& u : RanksMP::s_sortedSecondaryWeapons)
        secondary.push_back({u.item, u.rank});
    std::vector<std::pair<int, int>> const grenades = ByUnlockRank(sample::kGrenadeTypes, &RanksMP::Rank::grenades);
    // Holds its list by reference, so the two lists above have to outlive it; they do, being
    // declared in the test body. `names` is indexed by item number and not by row.
    struct Kind {
        std::vector<std::pair<int, int>> const& list;
        int category, chosen;
        char const* const* names;
    };
    Kind const kinds[2] = {{secondary, 0, 20, sample::kWeaponNames}, {grenades, 3, 1, sample::kGrenadeNames}};
    constexpr int kRank = 12;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        PlayerProfileLocal* profile = nullptr;
        MultiplayerArmory* preset = nullptr;
        if (seen.why = AtTheMenusWithAPreset(game, profile, preset); !seen.why.empty())
            return;
        // Index 11 holds the threshold of rank 12. The amount is added to what the profile has,
        // and the test later insists on exactly rank 12, so the profile must start with little or
        // no experience.
        profile->AddXp(RanksMP::xpForRank[kRank - 1]);
        seen.rank = RanksMP::GetRankForXp(profile->GetXp());
        for (Kind const& k : kinds)
            profile->BuyItem(k.category, k.chosen, 0);
        // Fetches the preset anew on each call, so it can be used before and after the settings
        // are loaded. Without a preset it gives -2, which no expected item matches.
        auto held = [](int kind) {
            MultiplayerArmory* p = ChosenPreset();
            return !p ? -2 : kind == 0 ? p->GetSecondaryWeapon() : p->GetGrenade();
        };
        seen.kinds[0].before = held(0);
        seen.kinds[1].before = held(1);
        TapToTheArmory(fingers);
        static sample::MenuScreen const box = sample::ArmoryPanel({});
        std::string const panel = std::string(sample::kArmoryPanel) + ".";
        for (int k = 0; k < 2; ++k) {
            KindSeen& kind = seen.kinds[static_cast<std::size_t>(k)];
            // One tap per pass moves the panel on, from primary weapons to secondary ones and then
            // to grenades. The entries of `kinds` must stand in that order, or a pass would
            // compare the wrong list.
            fingers.Tap(*sample::FindButton(box, sample::kArmoryKindButtonName));
            kind.label = TextOnTop((panel + sample::kArmoryKindButtonName + ".label").c_str());
            for (int i = 0; i < sample::kArmoryRows; ++i) {
                auto const r = static_cast<std::size_t>(i);
                std::string const n = std::to_string(i);
                kind.names[r] = TextOnTop((panel + "btn_weapon" + n + ".label").c_str());
                kind.states[r] = TextOnTop((panel + "lbl_state" + n).c_str());
                kind.shown[r] = OnTop((panel + "btn_weapon" + n).c_str()).isVisible();
            }
            int row = 0;
            auto const& list = kinds[k].list;
            // The item must be among the first kArmoryRows of its list, because these are the ones
            // with a button. For the flashbang and the crossbow this depends on the game's rank
            // table.
            while (row < sample::kArmoryRows && list[static_cast<std::size_t>(row)].first != kinds[k].chosen)
                ++row;
            std::array<int, 4> const r = sample::ArmoryRow(row);
            kind.namePixels = LabelPixels(r[0], r[1], r[2], r[3]);
            fingers.Tap(*sample::FindButton(box, "btn_weapon" + std::to_string(row)));
            kind.after = held(k);
            kind.currentAfter = TextOnTop((panel + sample::kArmoryCurrentLine).c_str());
            sampletest::KeepMesaShot(k == 0 ? "career_armory_secondary" : "career_armory_grenades");
        }
        fingers.Tap(*sample::FindButton(box, sample::kArmoryKindButtonName));
        seen.labelAround = TextOnTop((panel + sample::kArmoryKindButtonName + ".label").c_str());
        // What the save holds.
        preset->SetSecondaryWeapon(seen.kinds[0].before);
        preset->SetGrenade(seen.kinds[1].before);
        // Both choices have been put back to their old values in memory, so what is read after
        // loading comes from the save. The two kinds are restored by one load, which also shows
        // that saving the grenade kept the secondary weapon.
        GameSettings::GetInstance()->LoadSettings();
        seen.kinds[0].reloaded = held(0);
        seen.kinds[1].reloaded = held(1);
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    ASSERT_EQ(seen.rank, kRank);
    char const* const labels[2] = {"Secondary", "Grenade"};
    for (int k = 0; k < 2; ++k) {
        KindSeen const& kind = seen.kinds[static_cast<std::size_t>(k)];
        Kind const& want = kinds[k];
        SCOPED_TRACE(labels[k]);
        EXPECT_EQ(kind.label, labels[k]);
        ASSERT_GE(want.list.size(), std::size_t(sample::kArmoryRows));
        for (std::size_t i = 0; i < kind.names.size(); ++i) {
            // List entry i gives the item of row i and the rank that unlocks it. The rows must
            // follow this order exactly, including items that share a rank.
            auto const [item, unlock] = want.list[i];
            EXPECT_TRUE(kind.shown[i]) << "row " << i;
            EXPECT_EQ(kind.names[i], want.names[item]) << "row " << i;
            if (item == want.chosen) {
                EXPECT_EQ(kind.states[i], sample::kArmoryOwnedText);
            } else if (unlock > seen.rank) {
                EXPECT_EQ(kind.states[i], sample::kUnlockRankText + std::to_string(unlock)) << "row " << i;
            } else {
                EXPECT_TRUE(kind.states[i] == sample::kArmoryOwnedText || kind.states[i] == sample::kArmoryForSaleText)
                    << "row " << i << ": " << kind.states[i];
            }
        }
        EXPECT_GT(kind.namePixels, 40) << "the chosen row is not drawn";
        // Guards the checks that follow: if the preset had held the item from the start, the tap
        // could do nothing and still pass.
        EXPECT_NE(kind.before, want.chosen);
        EXPECT_EQ(kind.after, want.chosen);
        EXPECT_EQ(kind.currentAfter, want.names[want.chosen]);
        EXPECT_EQ(kind.reloaded, want.chosen) << "the choice was not saved";
    }
    // A locked row among the first: the grenade of rank 14.
    EXPECT_EQ(seen.kinds[1].states[2], std::string(sample::kUnlockRankText) + "14");
    // The kind button goes round: after the grenades a third tap leads back to the primary
    // weapons.
    EXPECT_EQ(seen.labelAround, "Primary");
}

// Each line of the panel is kept three times, before the steps, after "Next" and after "Previous",
// so that the way back can be compared with the start. `boughtAtStart` records the slots before
// the test buys any.
struct PresetsSeen {
    std::string why;
    std::array<bool, MultiplayerGameSettings::kPresets> boughtAtStart{};
    int startPreset = -1, expectedNext = -1;
    int weapon = -1;
    std::string lineBefore, lineAfterNext, lineAfterPrev;
    int linePixels = 0;
    std::string currentBefore, currentAfterNext, currentAfterPrev;
    int chosenAfterNext = -1, chosenAfterPrev = -1, reloaded = -1;
};

TEST(SamplePresetsMesa, TheArmorysPresetStepsSkipSlotsNotBoughtAndListTheChosenPresetsWeapon)
{
    PresetsSeen seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
            seen.why = "no menu state";
            return;
        }
        GameSettings* settings = GameSettings::GetInstance();
        PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
        if (!profile) {
            seen.why = "no local profile";
            return;
        }
        MultiplayerGameSettings& choices = profile->GetMultiplayerGameSettings();
        for (int i = 0; i < MultiplayerGameSettings::kPresets; ++i)
            seen.boughtAtStart[static_cast<std::size_t>(i)] = profile->IsItemBought(2, i, 0);
        // Slots 1 and 4 bought, the chosen one 1: "Next" passes over 2 and 3.
        profile->BuyItem(2, 1, 0);
        // With slots 1 and 4 bought, a step forward from 1 has exactly one right target, 4, as
        // long as 2 and 3 are not bought. That condition is checked after the run from the state
        // recorded above.
        profile->BuyItem(2, 4, 0);
        choices.SetSelectedPreset(1);
        seen.startPreset = 1;
        seen.expectedNext = 4;
        // Presets 1 and 4 each hold one of the first two primary weapons, which the player has
        // the rank for and owns.
        RanksMP::InitSortedWeapon();
        std::vector<int> owned;
        // Takes the first two weapons of the list and adds experience for the second alone. The
        // list is sorted by unlocking rank, so the second weapon's rank also covers the first.
        for (RanksMP::UnlockRank const& u : RanksMP::s_sortedPrimaryWeapons)
            if (owned.size() < 2) {
                owned.push_back(u.item);
                if (owned.size() == 2)
                    profile->AddXp(RanksMP::xpForRank[u.rank - 1]);
            }
        MultiplayerArmory* first = choices.GetArmoryPreset(1);
        MultiplayerArmory* fourth = choices.GetArmoryPreset(4);
        if (!first || !fourth || owned.size() < 2) {
            seen.why = "fewer than two primary weapons";
            return;
        }
        for (int w : owned)
            profile->BuyItem(0, w, 0);
        // The two presets get different weapons, so the panel's current line reveals which preset
        // it is showing. The first preset's weapon must be seen before the step and the fourth's
        // after it.
        first->SetPrimaryWeapon(owned[0]);
        fourth->SetPrimaryWeapon(owned[1]);
        seen.weapon = owned[1];
        TapToTheArmory(fingers);
        std::string const panel = std::string(sample::kArmoryPanel) + ".";
        // Both lambdas read the panel at the moment of the call, so the same two calls can follow
        // each tap.
        auto line = [&] { return TextOnTop((panel + sample::kArmoryPresetLine).c_str()); };
        auto current = [&] { return TextOnTop((panel + sample::kArmoryCurrentLine).c_str()); };
        seen.lineBefore = line();
        seen.currentBefore = current();
        static sample::MenuScreen const box = sample::ArmoryPanel({});
        fingers.Tap(*sample::FindButton(box, "btn_nextPreset"));
        seen.lineAfterNext = line();
        seen.currentAfterNext = current();
        seen.linePixels = LabelPixels(sample::kArmoryPresetLineBox);
        sampletest::KeepMesaShot("career_presets");
        seen.chosenAfterNext = choices.GetSelectedPreset();
        // What the save holds.
        choices.SetSelectedPreset(0);
        // The selection was set to 0 in memory just before, so the 4 expected here can come only
        // from the save.
        settings->LoadSettings();
        seen.reloaded = profile->GetMultiplayerGameSettings().GetSelectedPreset();
        // The step back is made after loading and starts from the restored preset 4. It has to
        // pass over 3 and 2 again and land on 1, so the panel must work on the loaded settings and
        // not on the 0 set before.
        fingers.Tap(*sample::FindButton(box, "btn_prevPreset"));
        seen.lineAfterPrev = line();
        seen.currentAfterPrev = current();
        seen.chosenAfterPrev = profile->GetMultiplayerGameSettings().GetSelectedPreset();
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    // A new profile has bought neither of the slots passed over.
    EXPECT_FALSE(seen.boughtAtStart[2]);
    EXPECT_FALSE(seen.boughtAtStart[3]);
    // Slots count from 0 but the names count from 1: slot 1 appears as number 2, and slot 4 as
    // number 5.
    EXPECT_EQ(seen.lineBefore, sample::kPresetNameText + std::to_string(seen.startPreset + 1));
    EXPECT_NE(seen.currentBefore, sample::kWeaponNames[seen.weapon]);
    EXPECT_EQ(seen.chosenAfterNext, seen.expectedNext);
    EXPECT_EQ(seen.lineAfterNext, sample::kPresetNameText + std::to_string(seen.expectedNext + 1));
    EXPECT_GT(seen.linePixels, 40) << "the preset's name is not drawn";
    EXPECT_EQ(seen.currentAfterNext, sample::kWeaponNames[seen.weapon]);
    EXPECT_EQ(seen.reloaded, seen.expectedNext) << "the choice was not saved";
    EXPECT_EQ(seen.chosenAfterPrev, seen.startPreset);
    EXPECT_EQ(seen.lineAfterPrev, seen.lineBefore);
    EXPECT_EQ(seen.currentAfterPrev, seen.currentBefore);
}

// The perk panel's rows as drawn: the names on the buttons, the states beside them.
struct PerkRows {
    // A full copy of the panel at one moment. The test takes four of them, and they stay
    // comparable after the panel has changed.
    std::string category, current;
    std::array<bool, sample::kPerkRows> shown{};
    std::array<std::string, sample::kPerkRows> names, states;
    std::array<int, sample::kPerkRows> namePixels{};
};

PerkRows ReadPerkRows()
{
    // Needs the perk panel open on the top screen. The name is the label inside the row's button,
    // while the state is a separate clip beside it, so both paths are built from the row's number.
    PerkRows rows;
    std::string const panel = std::string(sample::kPerkPanel) + ".";
    rows.category = TextOnTop((panel + sample::kPerkCategoryLine).c_str());
    rows.current = TextOnTop((panel + sample::kPerkCurrentLine).c_str());
    for (int i = 0; i < sample::kPerkRows; ++i) {
        auto const k = static_cast<std::size_t>(i);
        std::string const button = panel + "btn_perk" + std::to_string(i);
        rows.shown[k] = OnTop(button.c_str()).isVisible();
        rows.names[k] = TextOnTop((button + ".label").c_str());
        rows.states[k] = TextOnTop((panel + "lbl_perkState" + std::to_string(i)).c_str());
        std::array<int, 4> const r = sample::PerkRow(i);
        rows.namePixels[k] = LabelPixels(r[0], r[1], r[2], r[3]);
    }
    return rows;
}

// `listed` holds the game's perk order split by category, so entry k of a category is row k of its
// page. `first`, `other` and `again` differ in category or purchases, and `equipped` follows the
// tap on a perk.
struct PerksSeen {
    std::string why;
    bool perksBefore = true, perksOpen = false, armoryHidden = false, perksAfterBack = true, armoryAfterBack = false;
    std::array<std::vector<RanksMP::UnlockRank>, 2> listed;
    int rank = 1;
    PerkRows first, other, again, equipped;
    int chosen = -1, reloaded = -1;
};

TEST(SamplePerksMesa, TheArmorysPerksListEachCategoryWithItsStatesAndATapOnAnOwnedOneEquipsAndSavesIt)
{
    PerksSeen seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
            seen.why = "no menu state";
            return;
        }
        GameSettings* settings = GameSettings::GetInstance();
        PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
        if (!profile) {
            seen.why = "no local profile";
            return;
        }
        // The panel is opened before any experience or purchase is given, because the first
        // reading must show a new player. What is given later takes effect while the panel is
        // open.
        TapToTheArmory(fingers);
        static sample::MenuScreen const armory = sample::ArmoryPanel({});
        static sample::MenuScreen const perks = sample::PerkPanel();
        seen.perksBefore = OnTop(sample::kPerkPanel).isVisible();
        fingers.Tap(*sample::FindButton(armory, "btn_perks"));
        seen.perksOpen = OnTop(sample::kPerkPanel).isVisible();
        seen.armoryHidden = !OnTop(sample::kArmoryPanel).isVisible();
        // A new player: rank 1, nothing bought.
        seen.first = ReadPerkRows();
        // The game's list, by the rank that unlocks each perk, per category.
        for (RanksMP::UnlockRank const& u : RanksMP::s_sortedSkills)
            seen.listed[static_cast<std::size_t>(SkillsMP::GetCategory(u.item))].push_back(u);
        // A reference to the finished list of the first category; nothing is added to it after
        // this point. Two perks are needed, one to own completely and one to own without its
        // upgrade.
        std::vector<RanksMP::UnlockRank> const& zero = seen.listed[0];
        if (zero.size() < 2) {
            seen.why = "fewer than two perks in the first category";
            return;
        }
        // The rank of the second perk; the first owned with its upgrade, the second without.
        profile->AddXp(RanksMP::xpForRank[zero[1].rank - 1]);
        seen.rank = RanksMP::GetRankForXp(profile->GetXp());
        // Kind 4 is the perk and kind 5 its upgrade. The first perk gets both and must read as
        // owned, the second gets the perk alone and must offer the upgrade.
        profile->BuyItem(4, zero[0].item, 0);
        profile->BuyItem(5, zero[0].item, 0);
        profile->BuyItem(4, zero[1].item, 0);
        // Two taps go to the other category and back. This gives a page without purchases, and the
        // first category listed afresh with the new rank and the new perks.
        fingers.Tap(*sample::FindButton(perks, "btn_category"));
        seen.other = ReadPerkRows();
        fingers.Tap(*sample::FindButton(perks, "btn_category"));
        seen.again = ReadPerkRows();
        // Row 1 shows the second perk, since rows follow the list. It is the one equipped here,
        // although its upgrade is not bought, so owning the perk has to be enough.
        seen.chosen = zero[1].item;
        fingers.Tap(*sample::FindButton(perks, "btn_perk1"));
        seen.equipped = ReadPerkRows();
        sampletest::KeepMesaShot("career_perks");
        MultiplayerArmory* preset = profile->GetMultiplayerGameSettings().GetArmoryPreset(-1);
        if (preset)
            preset->SetSkill(zero[0].item);
        // The preset was given the first perk in memory, so finding the second one after loading
        // proves that the tap saved it.
        settings->LoadSettings();
        if (MultiplayerArmory* again = profile->GetMultiplayerGameSettings().GetArmoryPreset(-1))
            seen.reloaded = again->GetSkill(0);
        fingers.Tap(*sample::FindButton(perks, "btn_back"));
        seen.perksAfterBack = OnTop(sample::kPerkPanel).isVisible();
        seen.armoryAfterBack = OnTop(sample::kArmoryPanel).isVisible();
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    EXPECT_FALSE(seen.perksBefore);
    ASSERT_TRUE(seen.perksOpen);
    EXPECT_TRUE(seen.armoryHidden);
    // Each reading: its category's perks in the game's order, each state as the player's rank
    // and purchases give it; rows past the list hidden and not drawn.
    struct Reading {
        char const* what;
        PerkRows const* rows;
        int category;
        int rank;
        bool bought;
    };
    // The first reading uses rank 1 and no purchases, the two later ones the rank reached and the
    // perks bought. Each expected state is worked out from these values, so one loop serves the
    // three readings.
    Reading const readings[] = {{"new player", &seen.first, 0, 1, false},
                                {"other category", &seen.other, 1, seen.rank, true},
                                {"first again", &seen.again, 0, seen.rank, true}};
    for (Reading const& r : readings) {
        std::vector<RanksMP::UnlockRank> const& list = seen.listed[static_cast<std::size_t>(r.category)];
        EXPECT_EQ(r.rows->category, sample::kPerkCategoryNames[r.category]) << r.what;
        for (std::size_t k = 0; k < sample::kPerkRows; ++k) {
            if (k >= list.size()) {
                EXPECT_FALSE(r.rows->shown[k]) << r.what << " row " << k;
                EXPECT_EQ(r.rows->namePixels[k], 0) << r.what << " row " << k;
                continue;
            }
            RanksMP::UnlockRank const& u = list[k];
            EXPECT_TRUE(r.rows->shown[k]) << r.what << " row " << k;
            EXPECT_EQ(r.rows->names[k], sample::kPerkNames[u.item]) << r.what << " row " << k;
            EXPECT_GT(r.rows->namePixels[k], 30) << r.what << " row " << k << " is not drawn";
            // The order of the cases matters: a perk above the player's rank shows that rank first
            // of all, and only then do purchases count. Perks that match neither case stay for
            // sale. On the other category's page no perk is one of the two bought, so none can
            // read as owned.
            std::string state = sample::kArmoryForSaleText;
            if (u.rank > r.rank)
                state = sample::kUnlockRankText + std::to_string(u.rank);
            else if (r.bought && u.item == seen.listed[0][0].item)
                state = sample::kArmoryOwnedText;
            else if (r.bought && u.item == seen.listed[0][1].item)
                state = sample::kPerkUpgradeText;
            EXPECT_EQ(r.rows->states[k], state) << r.what << " row " << k;
        }
    }
    // The chosen perk must not be the equipped one before the tap, so that the line after it shows
    // a real change.
    EXPECT_NE(seen.again.current, sample::kPerkNames[seen.chosen]);
    EXPECT_EQ(seen.equipped.current, sample::kPerkNames[seen.chosen]);
    EXPECT_EQ(seen.reloaded, seen.chosen) << "the choice was not saved";
    EXPECT_FALSE(seen.perksAfterBack);
    EXPECT_TRUE(seen.armoryAfterBack);
}

// One snapshot of the attachment panel: the weapon and count lines, the slots' texts, and the rows
// with their states. `slotPixels` covers the first slot's line alone.
struct AttachRowsSeen {
    std::string weapon, count;
    std::array<std::string, sample::kAttachSlots> slots;
    std::array<bool, sample::kAttachRows> shown{};
    std::array<std::string, sample::kAttachRows> names, states;
    std::array<int, sample::kAttachRows> namePixels{};
    int slotPixels = 0;
};

AttachRowsSeen ReadAttachRows()
{
    // Needs the attachment panel open on the top screen. The reading changes nothing, so the tests
    // can take it between taps.
    AttachRowsSeen rows;
    std::string const panel = std::string(sample::kAttachPanel) + ".";
    rows.weapon = TextOnTop((panel + sample::kAttachWeaponLine).c_str());
    rows.count = TextOnTop((panel + sample::kAttachCountLine).c_str());
    for (int k = 0; k < sample::kAttachSlots; ++k)
        rows.slots[static_cast<std::size_t>(k)] = TextOnTop((panel + "lbl_slot" + std::to_string(k)).c_str());
    std::array<int, 4> const slot = sample::AttachSlot(0);
    rows.slotPixels = LabelPixels(slot[0], slot[1], slot[2], slot[3]);
    for (int i = 0; i < sample::kAttachRows; ++i) {
        auto const k = static_cast<std::size_t>(i);
        std::string const button = panel + "btn_attach" + std::to_string(i);
        rows.shown[k] = OnTop(button.c_str()).isVisible();
        rows.names[k] = TextOnTop((button + ".label").c_str());
        rows.states[k] = TextOnTop((panel + "lbl_attachState" + std::to_string(i)).c_str());
        std::array<int, 4> const r = sample::AttachRow(i);
        rows.namePixels[k] = LabelPixels(r[0], r[1], r[2], r[3]);
    }
    return rows;
}

// Whether the rank's unlock record holds the attachment.
bool AttachmentUnlocked(int attachment, int rank)
{
    // Looks at the record of this one rank and not at the ranks below it, so an attachment
    // unlocked earlier counts only if this record has its bit too. A rank without a record unlocks
    // nothing.
    RanksMP::Rank const* r = RanksMP::GetUnlockedItemsForRank(rank);
    return r && (r->attachments >> attachment & 1u) != 0;
}

// The slot readings start at -2, because -1 already means an empty slot. That keeps a reading not
// made apart from a slot found empty.
struct AttachSeen {
    std::string why;
    bool open = false, armoryAfterBack = false;
    int weapon = -1, rank = 0;
    std::vector<int> fitting;  // in the game's order: by the rank that unlocks each
    std::vector<int> owned;
    AttachRowsSeen before, fitted, removed;
    int afterFit = -2, reloaded = -2, afterRemove = -2;
};

TEST(SampleAttachmentsMesa, TheArmorysAttachmentsListWhatFitsThePresetsWeaponAndATapFitsOrRemovesOne)
{
    AttachSeen seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        PlayerProfileLocal* profile = nullptr;
        MultiplayerArmory* preset = nullptr;
        if (seen.why = AtTheMenusWithAPreset(game, profile, preset); !seen.why.empty())
            return;
        RanksMP::InitSortedWeapon();
        seen.weapon = RanksMP::s_sortedPrimaryWeapons.front().item;
        // A new player: rank 1 (which unlocks every attachment in the game's table).
        seen.rank = RanksMP::GetRankForXp(profile->GetXp());
        profile->BuyItem(0, seen.weapon, 0);
        preset->SetPrimaryWeapon(seen.weapon);
        // Empties both slots, so the first tap meets a free slot whatever the preset held before.
        preset->SetPrimaryAttachment(0, -1);
        preset->SetPrimaryAttachment(1, -1);
        // The first slot bought, the second not.
        profile->BuyItem(1, 0, 0);
        // Going through the ranks outside and the attachments inside sorts by rank, and by number
        // within a rank: ranks 5, 2, 5 for attachments 0, 1, 2 give the order 1, 0, 2. Ranks
        // outside 0 to 90 would be left out.
        for (int rank = 0; rank <= 90; ++rank)
            for (int a = 0; a < AttachmentsMP::kAttachmentCount; ++a)
                if (AttachmentsMP::GetAttachmentRank(a) == rank && AttachmentsMP::IsAttachmentCompatibleWithWeapon(a, seen.weapon))
                    seen.fitting.push_back(a);
        // Every unlocked one bought for the weapon but the last.
        for (int a : seen.fitting)
            if (AttachmentUnlocked(a, seen.rank))
                seen.owned.push_back(a);
        // The last unlocked attachment is taken off the list next so that one row stays for sale.
        // With fewer than two there would be nothing left to fit.
        if (seen.owned.size() < 2) {
            seen.why = "fewer than two unlocked attachments fit the first weapon";
            return;
        }
        seen.owned.pop_back();
        // Attachments are bought for one weapon, which is why the weapon is the last argument
        // here; the same attachment on another weapon is a separate purchase.
        for (int a : seen.owned)
            profile->BuyItem(11, a, seen.weapon);
        TapToTheArmory(fingers);
        static sample::MenuScreen const armory = sample::ArmoryPanel({});
        static sample::MenuScreen const panel = sample::AttachPanel();
        fingers.Tap(*sample::FindButton(armory, "btn_attachments"));
        // The panel takes the armory's place, so both conditions belong together: the one visible
        // and the other hidden.
        seen.open = OnTop(sample::kAttachPanel).isVisible() && !OnTop(sample::kArmoryPanel).isVisible();
        seen.before = ReadAttachRows();
        // The first owned one into the first slot.
        std::size_t row = 0;
        // The search finds its row, as the owned attachments were taken from the fitting ones.
        while (row < seen.fitting.size() && seen.fitting[row] != seen.owned[0])
            ++row;
        sample::MenuButton const& button = *sample::FindButton(panel, "btn_attach" + std::to_string(row));
        fingers.Tap(button);
        seen.fitted = ReadAttachRows();
        sampletest::KeepMesaShot("career_attachments");
        seen.afterFit = preset->GetPrimaryAttachment(0);
        // Clears the slot in memory so that only the saved settings can bring the attachment back.
        // The preset is then fetched again, and the later readings use that new pointer.
        preset->SetPrimaryAttachment(0, -1);
        GameSettings::GetInstance()->LoadSettings();
        preset = ChosenPreset();
        seen.reloaded = preset ? preset->GetPrimaryAttachment(0) : -2;
        // The same button now has the opposite effect, because its attachment is in the slot again
        // after loading. If the save had not held it, this tap would fit it instead of taking it
        // off.
        fingers.Tap(button);
        seen.removed = ReadAttachRows();
        seen.afterRemove = preset ? preset->GetPrimaryAttachment(0) : -2;
        fingers.Tap(*sample::FindButton(panel, "btn_back"));
        seen.armoryAfterBack = OnTop(sample::kArmoryPanel).isVisible() && !OnTop(sample::kAttachPanel).isVisible();
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    ASSERT_TRUE(seen.open);
    int const first = seen.owned[0];
    auto has = [](std::vector<int> const& v, int a) { return std::find(v.begin(), v.end(), a) != v.end(); };
    struct Reading {
        char const* what;
        AttachRowsSeen const* rows;
        int fitted;
    };
    // `fitted` is the attachment expected in the first slot at that moment, -1 for none. The first
    // and the last reading expect the same panel, so removing must leave no trace.
    for (Reading const& r : {Reading{"before", &seen.before, -1}, Reading{"fitted", &seen.fitted, first},
                             Reading{"removed", &seen.removed, -1}}) {
        EXPECT_EQ(r.rows->weapon, sample::kWeaponNames[seen.weapon]) << r.what;
        EXPECT_EQ(r.rows->count, std::to_string(seen.fitting.size()) + sample::kAttachCountText) << r.what;
        EXPECT_EQ(r.rows->slots[0], std::string("Slot 1: ") + (r.fitted < 0 ? sample::kPerkNoneText : sample::kAttachmentNames[r.fitted]))
            << r.what;
        // The second slot was not bought and must say so in each of the readings, also while the
        // first one is filled.
        EXPECT_EQ(r.rows->slots[1], std::string("Slot 2: ") + sample::kAttachNotBoughtText) << r.what;
        EXPECT_GT(r.rows->slotPixels, 40) << r.what;
        for (std::size_t k = 0; k < sample::kAttachRows; ++k) {
            if (k >= seen.fitting.size()) {
                EXPECT_FALSE(r.rows->shown[k]) << r.what << " row " << k;
                EXPECT_EQ(r.rows->namePixels[k], 0) << r.what << " row " << k;
                continue;
            }
            int const a = seen.fitting[k];
            EXPECT_TRUE(r.rows->shown[k]) << r.what << " row " << k;
            EXPECT_EQ(r.rows->names[k], sample::kAttachmentNames[a]) << r.what << " row " << k;
            EXPECT_GT(r.rows->namePixels[k], 30) << r.what << " row " << k;
            // The cases are tried in order: fitted, locked, not bought, and then owned but of the
            // same category as the fitted one, which reads as taken. What is left is owned and
            // free. With nothing fitted the taken case can't arise, so those rows read as owned in
            // the first and last reading.
            std::string state = sample::kArmoryOwnedText;
            if (a == r.fitted)
                state = sample::kAttachFittedText;
            else if (!AttachmentUnlocked(a, seen.rank))
                state = sample::kAttachLockedText;
            else if (!has(seen.owned, a))
                state = sample::kArmoryForSaleText;
            else if (r.fitted >= 0 && AttachmentsMP::GetAttachmentCategory(a) == AttachmentsMP::GetAttachmentCategory(r.fitted))
                state = sample::kAttachTakenText;
            EXPECT_EQ(r.rows->states[k], state) << r.what << " row " << k << " (attachment " << a << ")";
        }
    }
    EXPECT_EQ(seen.afterFit, first);
    EXPECT_EQ(seen.reloaded, first) << "the fitted attachment was not saved";
    EXPECT_EQ(seen.afterRemove, -1);
    EXPECT_TRUE(seen.armoryAfterBack);
}

// A row for sale: a tap buys the attachment for the preset's weapon at the store's price and fits
// it, the row then "Fitted". Another row for sale that the credits left do not cover is neither
// bought nor fitted, and the one fitted stays in its slot.
TEST(SampleAttachmentsMesa, ATapOnARowForSaleBuysItForTheWeaponAndFitsIt)
{
    struct Seen {
        std::string why;
        int price = -1, creditsBefore = -1, creditsAfter = -1, fitted = -2, poorFitted = -2;
        bool bought = false, boughtForAnother = true, poorBought = true;
        std::string state;
    } seen;
    // The prices and the second attachment are worked out before the program starts, in the test
    // body, where an assertion can still end the test.
    int const weapon = sample::kRifleWeaponId, drum = sample::kDrumMagazineAttachment;
    for (sample::StoreOffer const& o : sample::SampleStoreOffers())
        if (std::string(o.word) == "Attachments" && o.item == drum)
            seen.price = o.price;
    ASSERT_GT(seen.price, 0) << "the store sells no drum magazine";
    // Another attachment for sale, of another kind, whose price the credits left will not cover.
    int other = -1, otherPrice = -1;
    // The second attachment is of another category, so the fitted drum doesn't already take its
    // kind, and the missing credits are what the refusal tests. There is no break, so the last
    // matching offer is the one used.
    for (sample::StoreOffer const& o : sample::SampleStoreOffers())
        if (std::string(o.word) == "Attachments" && o.item != drum &&
            AttachmentsMP::GetAttachmentCategory(o.item) != AttachmentsMP::GetAttachmentCategory(drum) &&
            AttachmentsMP::IsAttachmentCompatibleWithWeapon(o.item, weapon))
            other = o.item, otherPrice = o.price;
    std::vector<int> fitting;
    for (int rank = 0; rank <= 90; ++rank)
        for (int a = 0; a < AttachmentsMP::kAttachmentCount; ++a)
            if (AttachmentsMP::GetAttachmentRank(a) == rank && AttachmentsMP::IsAttachmentCompatibleWithWeapon(a, weapon))
                fitting.push_back(a);
    // The row is the attachment's position in the list, which follows the panel's order by rank
    // and then by number. An attachment that doesn't fit the weapon would give the list's size,
    // which is no row of its own.
    auto const rowOf = [&](int a) { return static_cast<int>(std::find(fitting.begin(), fitting.end(), a) - fitting.begin()); };
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        PlayerProfileLocal* profile = nullptr;
        MultiplayerArmory* preset = nullptr;
        if (seen.why = AtTheMenusWithAPreset(game, profile, preset); !seen.why.empty())
            return;
        preset->SetPrimaryWeapon(weapon);
        preset->SetPrimaryAttachment(0, -1);
        preset->SetPrimaryAttachment(1, -1);
        TapToTheArmory(fingers);
        static sample::MenuScreen const armory = sample::ArmoryPanel({});
        static sample::MenuScreen const panel = sample::AttachPanel();
        fingers.Tap(*sample::FindButton(armory, "btn_attachments"));
        // Taken right before the tap, so the difference to the next reading is the cost of this
        // one purchase and can be compared with the store's price.
        seen.creditsBefore = profile->GetTotalCredits();
        fingers.Tap(*sample::FindButton(panel, "btn_attach" + std::to_string(rowOf(drum))));
        seen.creditsAfter = profile->GetTotalCredits();
        seen.bought = profile->IsItemBought(PlayerProfileBase::kStoreAttachments, drum, weapon);
        // Asks about the next weapon number as well, to show that the purchase counts for the
        // preset's weapon and not for others.
        seen.boughtForAnother = profile->IsItemBought(PlayerProfileBase::kStoreAttachments, drum, weapon + 1);
        seen.fitted = preset->GetPrimaryAttachment(0);
        seen.state = ReadAttachRows().states[static_cast<std::size_t>(rowOf(drum))];
        // Nothing to try the refusal with. The callback ends here and the assertion on `other`
        // after the run reports it.
        if (other < 0)
            return;
        // Credits short of the other's price by one.
        profile->RemoveCredits(profile->GetTotalCredits() - (otherPrice - 1));
        // The player now has one credit less than the price: with 1,200 credits and a price of
        // 500, 701 are taken away and 499 stay. The tap must change nothing, since a single
        // missing credit is enough to refuse.
        fingers.Tap(*sample::FindButton(panel, "btn_attach" + std::to_string(rowOf(other))));
        seen.poorBought = profile->IsItemBought(PlayerProfileBase::kStoreAttachments, other, weapon);
        seen.poorFitted = preset->GetPrimaryAttachment(0);
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.creditsAfter, seen.creditsBefore - seen.price);
    EXPECT_TRUE(seen.bought);
    EXPECT_FALSE(seen.boughtForAnother) << "bought for a weapon it was not bought for";
    EXPECT_EQ(seen.fitted, drum);
    EXPECT_EQ(seen.state, sample::kAttachFittedText);
    ASSERT_GE(other, 0) << "the store sells no second attachment for the rifle";
    EXPECT_FALSE(seen.poorBought);
    // The drum has to be in the slot still. This catches a purchase that empties or replaces the
    // slot before it finds that the credits don't suffice.
    EXPECT_EQ(seen.poorFitted, drum) << "a refused purchase took the fitted one off";
}

// With both slots bought: a first tap fits into the empty first slot, a second (of another
// kind) into the empty second one, a third with both full in place of the first; a tap on the
// second's row takes it off again.
struct TwoSlotsSeen {
    std::string why;
    int weapon = -1;
    // The attachments called a, b and c in the steps below, in the order of their rows. They are
    // of three different kinds, because two of one kind can't be fitted side by side.
    std::array<int, 3> chosen{-1, -1, -1};
    struct Step {
        int first = -2, second = -2;
        AttachRowsSeen rows;
    };
    std::array<Step, 4> steps;  // after each tap: a, b, c, b again
    int reloadedFirst = -2, reloadedSecond = -2;
};

TEST(SampleAttachmentsMesa, WithTheSecondSlotBoughtATapFitsTheEmptySlotAndWithBothFullReplacesTheFirst)
{
    TwoSlotsSeen seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        PlayerProfileLocal* profile = nullptr;
        MultiplayerArmory* preset = nullptr;
        if (seen.why = AtTheMenusWithAPreset(game, profile, preset); !seen.why.empty())
            return;
        RanksMP::InitSortedWeapon();
        seen.weapon = RanksMP::s_sortedPrimaryWeapons.front().item;
        profile->BuyItem(0, seen.weapon, 0);
        preset->SetPrimaryWeapon(seen.weapon);
        preset->SetPrimaryAttachment(0, -1);
        preset->SetPrimaryAttachment(1, -1);
        for (int slot : {0, 1})
            profile->BuyItem(1, slot, 0);
        // Three attachments of three kinds that fit the weapon, each bought for it; the rows in
        // the game's order.
        std::vector<int> fitting;
        for (int rank = 0; rank <= 90; ++rank)
            for (int a = 0; a < AttachmentsMP::kAttachmentCount; ++a)
                if (AttachmentsMP::GetAttachmentRank(a) == rank && AttachmentsMP::IsAttachmentCompatibleWithWeapon(a, seen.weapon))
                    fitting.push_back(a);
        // Takes the first attachment of each new category until there are three: categories 0, 0,
        // 1, 2 would choose the first, third and fourth. Each chosen one is bought at once, the
        // others stay for sale.
        std::vector<int> kinds;
        std::size_t n = 0;
        for (int a : fitting) {
            int const kind = AttachmentsMP::GetAttachmentCategory(a);
            if (n < seen.chosen.size() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
                kinds.push_back(kind);
                seen.chosen[n++] = a;
                profile->BuyItem(11, a, seen.weapon);
            }
        }
        if (n < seen.chosen.size()) {
            seen.why = "fewer than three kinds of attachment fit the first weapon";
            return;
        }
        TapToTheArmory(fingers);
        static sample::MenuScreen const armory = sample::ArmoryPanel({});
        static sample::MenuScreen const panel = sample::AttachPanel();
        fingers.Tap(*sample::FindButton(armory, "btn_attachments"));
        auto rowOf = [&](int a) {
            auto const at = std::find(fitting.begin(), fitting.end(), a);
            return "btn_attach" + std::to_string(at - fitting.begin());
        };
        // The last tap repeats the second attachment, which sits in the second slot by then, so it
        // has to come off and leave the first slot alone.
        int const taps[4] = {seen.chosen[0], seen.chosen[1], seen.chosen[2], seen.chosen[1]};
        for (std::size_t k = 0; k < seen.steps.size(); ++k) {
            fingers.Tap(*sample::FindButton(panel, rowOf(taps[k])));
            // Fetched again in each round, since the second round loads the settings and an older
            // pointer should not be relied on after that.
            MultiplayerArmory* now = ChosenPreset();
            seen.steps[k].first = now ? now->GetPrimaryAttachment(0) : -2;
            seen.steps[k].second = now ? now->GetPrimaryAttachment(1) : -2;
            seen.steps[k].rows = ReadAttachRows();
            // The save is checked after the second tap, the one moment when both slots hold what
            // earlier taps put there. Loading has to restore both, because the third tap counts on
            // finding them full.
            if (k != 1)
                continue;
            sampletest::KeepMesaShot("career_attachments_two");
            // What the save holds with both slots fitted.
            if (MultiplayerArmory* held = ChosenPreset()) {
                held->SetPrimaryAttachment(0, -1);
                held->SetPrimaryAttachment(1, -1);
            }
            GameSettings::GetInstance()->LoadSettings();
            MultiplayerArmory* again = ChosenPreset();
            seen.reloadedFirst = again ? again->GetPrimaryAttachment(0) : -2;
            seen.reloadedSecond = again ? again->GetPrimaryAttachment(1) : -2;
        }
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    int const a = seen.chosen[0], b = seen.chosen[1], c = seen.chosen[2];
    struct Want {
        int first, second;
    };
    // Traced through: a fills slot 1, b fills slot 2, c finds both full and takes the place of a,
    // and the second tap on b empties slot 2. The result is c alone.
    Want const wants[4] = {{a, -1}, {a, b}, {c, b}, {c, -1}};
    auto slotText = [](int slot, int attachment) {
        return "Slot " + std::to_string(slot + 1) + ": " + (attachment < 0 ? sample::kPerkNoneText : sample::kAttachmentNames[attachment]);
    };
    for (std::size_t k = 0; k < seen.steps.size(); ++k) {
        TwoSlotsSeen::Step const& step = seen.steps[k];
        SCOPED_TRACE("after tap " + std::to_string(k + 1));
        EXPECT_EQ(step.first, wants[k].first);
        EXPECT_EQ(step.second, wants[k].second);
        EXPECT_EQ(step.rows.slots[0], slotText(0, wants[k].first));
        EXPECT_EQ(step.rows.slots[1], slotText(1, wants[k].second));
        // Each fitted attachment is looked up among the rows by its name and must read as fitted
        // there, so rows and slots have to tell the same story. Empty slots have no row to check.
        for (int fitted : {wants[k].first, wants[k].second}) {
            if (fitted < 0)
                continue;
            for (std::size_t r = 0; r < step.rows.names.size(); ++r) {
                if (step.rows.names[r] == sample::kAttachmentNames[fitted]) {
                    EXPECT_EQ(step.rows.states[r], sample::kAttachFittedText) << step.rows.names[r];
                }
            }
        }
    }
    EXPECT_EQ(seen.reloadedFirst, a) << "the first slot was not saved";
    EXPECT_EQ(seen.reloadedSecond, b) << "the second slot was not saved";
}

// The four parts of the signature are kept at each stage: as first shown, after "Next", as held by
// the game and as loaded from the save. The numbers start at -1, which no expected choice equals.
struct SignatureSeen {
    std::string why;
    std::string screen, back;
    std::string name;
    std::array<bool, 8> titlesBoughtAtStart{};
    std::string cardTitle, card, title, background;
    int cardPixels = 0;
    std::string titleAfterNext, cardTitleAfterNext, backgroundAfterNext, cardAfterNext, titleAfterPrev;
    int chosenTitle = -1, chosenBackground = -1, reloadedTitle = -1, reloadedBackground = -1, titleAfterPrevChoice = -1;
    // The picture and the sound: as shown, after their "Next", what the game holds and saved.
    std::string picture, sound, pictureAfterNext, soundAfterNext, soundAfterPrev;
    int chosenPicture = -1, chosenSound = -1, reloadedPicture = -1, reloadedSound = -1, soundAfterPrevChoice = -1;
};

TEST(SampleSignatureMesa, TheKillSignatureShowsTheCardAndItsStepsChooseTheNextOwnedTitleAndBackground)
{
    SignatureSeen seen;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::Fingers fingers(game);
        if (!game.RunUntil(sampletest::SampleGame::kMenu, 6)) {
            seen.why = "no menu state";
            return;
        }
        GameSettings* settings = GameSettings::GetInstance();
        PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
        if (!profile) {
            seen.why = "no local profile";
            return;
        }
        // The length is limited to the field's size, so a name that fills the field without a
        // terminator is still read within its bounds.
        seen.name.assign(settings->m_multiplayerName, strnlen(settings->m_multiplayerName, sizeof settings->m_multiplayerName));
        for (int t = 0; t < 8; ++t)
            seen.titlesBoughtAtStart[static_cast<std::size_t>(t)] = profile->IsItemBought(7, t, 0);
        // Titles 2 and 6 and backgrounds 1 and 4 owned; title 2 and background 1 chosen.
        for (int t : {2, 6})
            profile->BuyItem(7, t, 0);
        for (int b : {1, 4})
            profile->BuyItem(9, b, 0);
        // Pictures 3 and 9 and sounds 2 (the list's third, named by text 131272) and 5 owned;
        // picture 3 and sound 2 chosen.
        for (int p : {3, 9})
            profile->BuyItem(8, p, 0);
        for (int k : {2, 5})
            profile->BuyItem(10, k, 0);
        // The starting choices are set before the signature screen is opened, so its first reading
        // must show them. Each is one of the owned items, and the next owned one is a known number
        // of steps away.
        MultiplayerGameSettings& choices = profile->GetMultiplayerGameSettings();
        choices.SetKillSignatureString(2);
        choices.SetKillSignatureBackground(1);
        choices.SetKillSignaturePicture(3);
        choices.SetKillSignatureSound(2);
        sampletest::TapToTheMultiplayerMenus(fingers);
        fingers.Tap(MultiplayerButton("menu_multiplayerstart", "btn_signature"));
        fingers.Frames(4);
        seen.screen = Top();
        auto read = [](char const* line) { return TextOnTop(line); };
        seen.cardTitle = read(sample::kSignatureTitleLine);
        seen.card = read(sample::kSignatureCardLine);
        // The lines are numbered title, background, picture, sound, and the step buttons
        // "btn_next0" to "btn_next3" and "btn_prev0" to "btn_prev3" carry the same numbers.
        seen.title = read(sample::kSignatureChoiceLines[0]);
        seen.background = read(sample::kSignatureChoiceLines[1]);
        seen.picture = read(sample::kSignatureChoiceLines[2]);
        seen.sound = read(sample::kSignatureChoiceLines[3]);
        seen.cardPixels = LabelPixels(sample::kSignatureTitleBox);
        for (char const* next : {"btn_next0", "btn_next1", "btn_next2", "btn_next3"})
            fingers.Tap(MultiplayerButton(sample::kSignatureScreen, next));
        sampletest::KeepMesaShot("career_signature");
        seen.titleAfterNext = read(sample::kSignatureChoiceLines[0]);
        // The card and the choice lines are read separately, because a step must change both. The
        // sound is missing from the card's line, so it can be followed in its choice line alone.
        seen.cardTitleAfterNext = read(sample::kSignatureTitleLine);
        seen.backgroundAfterNext = read(sample::kSignatureChoiceLines[1]);
        seen.cardAfterNext = read(sample::kSignatureCardLine);
        seen.pictureAfterNext = read(sample::kSignatureChoiceLines[2]);
        seen.soundAfterNext = read(sample::kSignatureChoiceLines[3]);
        seen.chosenTitle = choices.GetKillSignatureString();
        seen.chosenBackground = choices.GetKillSignatureBackground();
        seen.chosenPicture = choices.GetKillSignaturePicture();
        seen.chosenSound = choices.GetKillSignatureSound();
        // What the save holds.
        choices.SetKillSignatureString(0);
        choices.SetKillSignatureBackground(0);
        choices.SetKillSignaturePicture(0);
        choices.SetKillSignatureSound(0);
        // The four choices were set to 0 in memory, so the numbers read next can come only from
        // the saved settings.
        settings->LoadSettings();
        seen.reloadedTitle = profile->GetMultiplayerGameSettings().GetKillSignatureString();
        seen.reloadedBackground = profile->GetMultiplayerGameSettings().GetKillSignatureBackground();
        seen.reloadedPicture = profile->GetMultiplayerGameSettings().GetKillSignaturePicture();
        seen.reloadedSound = profile->GetMultiplayerGameSettings().GetKillSignatureSound();
        // These steps start from the loaded choices, title 6 and sound 5, and have to go back to
        // the owned neighbours below them, title 2 and sound 2, over what lies between.
        fingers.Tap(MultiplayerButton(sample::kSignatureScreen, "btn_prev0"));
        seen.titleAfterPrev = read(sample::kSignatureChoiceLines[0]);
        seen.titleAfterPrevChoice = profile->GetMultiplayerGameSettings().GetKillSignatureString();
        fingers.Tap(MultiplayerButton(sample::kSignatureScreen, "btn_prev3"));
        seen.soundAfterPrev = read(sample::kSignatureChoiceLines[3]);
        seen.soundAfterPrevChoice = profile->GetMultiplayerGameSettings().GetKillSignatureSound();
        fingers.Tap(MultiplayerButton(sample::kSignatureScreen, "btn_back"));
        fingers.Frames(4);
        seen.back = Top();
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    ASSERT_EQ(seen.screen, sample::kSignatureScreen);
    // A new profile owns none of the titles passed over.
    for (int t : {3, 4, 5})
        EXPECT_FALSE(seen.titlesBoughtAtStart[static_cast<std::size_t>(t)]) << "title " << t;
    EXPECT_EQ(seen.cardTitle, seen.name + ", " + sample::SignatureTitle(2));
    EXPECT_GT(seen.cardPixels, 40) << "the card's title is not drawn";
    // The card joins background, picture and rank into one line. The rank is 1 because this test
    // gives the profile no experience.
    EXPECT_EQ(seen.card, "Background 1   Picture 3   Rank 1");
    EXPECT_EQ(seen.title, sample::SignatureTitle(2) + ", " + sample::kArmoryOwnedText);
    EXPECT_EQ(seen.background, std::string("Background 1, ") + sample::kArmoryOwnedText);
    // From title 2 the next owned one is 6, so the step passes over 3, 4 and 5; from background 1
    // it is 4, over 2 and 3. A step that moved on by just one would stop at an item the player
    // doesn't own.
    EXPECT_EQ(seen.chosenTitle, 6);
    EXPECT_EQ(seen.chosenBackground, 4);
    EXPECT_EQ(seen.titleAfterNext, sample::SignatureTitle(6) + ", " + sample::kArmoryOwnedText);
    EXPECT_EQ(seen.cardTitleAfterNext, seen.name + ", " + sample::SignatureTitle(6));
    EXPECT_EQ(seen.backgroundAfterNext, std::string("Background 4, ") + sample::kArmoryOwnedText);
    EXPECT_EQ(seen.cardAfterNext, "Background 4   Picture 9   Rank 1");
    EXPECT_EQ(seen.reloadedTitle, 6) << "the title was not saved";
    EXPECT_EQ(seen.reloadedBackground, 4) << "the background was not saved";
    EXPECT_EQ(seen.titleAfterPrevChoice, 2);
    EXPECT_EQ(seen.titleAfterPrev, seen.title);
    // The picture and the sound (the sound by the name its table's text id gives it).
    EXPECT_EQ(seen.picture, std::string("Picture 3, ") + sample::kArmoryOwnedText);
    EXPECT_EQ(seen.sound, std::string("Gong, ") + sample::kArmoryOwnedText);
    EXPECT_EQ(seen.pictureAfterNext, std::string("Picture 9, ") + sample::kArmoryOwnedText);
    EXPECT_EQ(seen.soundAfterNext, std::string("Laugh, ") + sample::kArmoryOwnedText);
    // The picture goes from 3 to 9 and the sound from 2 to 5 by the same rule, which shows that
    // each button moves its own list by one owned item.
    EXPECT_EQ(seen.chosenPicture, 9);
    EXPECT_EQ(seen.chosenSound, 5);
    EXPECT_EQ(seen.reloadedPicture, 9) << "the picture was not saved";
    EXPECT_EQ(seen.reloadedSound, 5) << "the sound was not saved";
    EXPECT_EQ(seen.soundAfterPrevChoice, 2);
    // The text after the step back must equal the first reading in full, the owned mark included.
    EXPECT_EQ(seen.soundAfterPrev, seen.sound);
    EXPECT_EQ(seen.back, "menu_multiplayerstart");
}

} // namespace careertest
