// The HUD over the mission as the player sees it in the program's window: its controls and its
// always-visible mark hidden under the intro and the pause menu, shown in play; its debug button
// draws the frame's figures in a line across the top of the window and takes them away again; its
// crouch button lowers the view and raises it again; a player lying dead keeps only the mark,
// and his Retry starts the mission over from its checkpoint, also once the guard's fire has hurt
// him, or plays on from the second doorway's checkpoint once he has passed it; the pause menu's
// Restart starts the level over at its start, also once he has passed that checkpoint;
// the sentry behind the start fights the player who comes up to it, and falls to his fire, or to
// two strikes of his melee button, which shows only once he is near it; the
// player who walks into the first room's far corner flies the gunship in thermal greys, takes its
// heaviest gun with a tap on the gunship's selector, inverts the greys and walks on after it;
// the player who walks into the first room's near corner rides the vehicle drawn there along its
// way, the HUD on its display without the move stick, and has the stick back when he gets out.
#include "gameplay/program/ProgramMenus.h"
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramSoldier.h"
#include "gameplay/program/ProgramUse.h"
#include "Level/CheckPointRecord.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleArms.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vntest::missionhud {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;
using programrooms::EdgesOfRoom;
using programrooms::HealthBandAlpha;
using programuse::Hud;
// The intro over the level: most of its panel's corners.
constexpr auto& IntroShown = programuse::IntroPanelShown;


// The HUD's fire button near its centre and its four corners; any of them: what the HUD draws.
constexpr auto& FireButtonShown = programuse::FireButtonWholeShown;
constexpr auto& AnyHudShown = programuse::FireButtonPartShown;

// The game's mark on the HUD's always-visible screen: its tag's colour near its four corners,
// clear of its letters.
bool MarkShown(WindowPicture const& s)
{
    int const c[2] = {sample::kHudMark[0], sample::kHudMark[1]};
    int const w = sample::kHudMarkHalfSize[0] - 6, h = sample::kHudMarkHalfSize[1] - 4;
    for (auto const& p : {std::array<int, 2>{-w, -h}, {w, -h}, {-w, h}, {w, h}})
        if (!CloseColour(s.At(Hud(c[0] + p[0]), Hud(c[1] + p[1])), sample::kHudMarkColour, 14))
            return false;
    return true;
}

// The magazine's bar under the rounds: its longest row of amber pixels.
using programuse::MagazineBar;

// The pause menu's Resume and Quit.
using programuse::PauseMenuShown;

// The mission playing: the intro gone, the HUD's fire button and aim mark shown.
bool MissionPlaying(WindowPicture const& s)
{
    return !IntroShown(s) && FireButtonShown(s) && MarkShown(s);
}

// The debug line's rows: how many pixels show one of its backgrounds (grey, or the cyan, azure
// and blue of a frame near, at or over its budget), and how many its black text, over the whole
// width and in the top left corner where "FPS:" begins.
struct DebugStrip {
    int background = 0, text = 0, cornerText = 0;
};

DebugStrip ReadDebugStrip(WindowPicture const& s)
{
    using Rgb = std::array<std::uint8_t, 3>;
    Rgb const backgrounds[] = {{127, 127, 127}, {0, 255, 255}, {0, 127, 255}, {0, 0, 255}};
    DebugStrip d;
    for (int y = 1; y < 9; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgb const p = s.At(x, y);
            for (Rgb const& b : backgrounds)
                d.background += CloseColour(p, b, 10) ? 1 : 0;
            if (CloseColour(p, {0, 0, 0}, 10)) {
                ++d.text;
                d.cornerText += x < 40 ? 1 : 0;
            }
        }
    return d;
}

bool DebugLineShown(WindowPicture const& s)
{
    DebugStrip const d = ReadDebugStrip(s);
    return d.background > kWidth * 8 / 2 && d.text > 50 && d.cornerText > 5;
}

bool DebugLineGone(WindowPicture const& s)
{
    return ReadDebugStrip(s).background < 100;
}

std::string StripText(WindowPicture const& s)
{
    DebugStrip const d = ReadDebugStrip(s);
    return "background " + std::to_string(d.background) + ", text " + std::to_string(d.text) + ", corner " +
           std::to_string(d.cornerText);
}

// Ceiling pixels in the upper third of the window: fewer with the eye lower.
int CeilingPixels(WindowPicture const& s)
{
    int n = 0;
    for (int y = 0; y < kHeight / 3; ++y)
        for (int x = 0; x < kWidth; x += 2)
            n += CloseColour(s.At(x, y), sample::kCeilingColour, 6) ? 1 : 0;
    return n;
}

class MissionHudProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // From the title screen through Play and "Three Rooms" to the mission's Start; the intro
    // then shows over the level and goes after its time.
    void StartTheMission()
    {
        ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow));
    }

    // The mission started and playing once its intro has gone.
    void PlayTheMission()
    {
        ASSERT_NO_FATAL_FAILURE(StartTheMission());
        ASSERT_TRUE(mWindow.WaitFor(30s, MissionPlaying)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    }

    // A finger on a point of the HUD (its units), held a moment as a tap.
    void TapHud(std::array<int, 2> const& at)
    {
        ASSERT_TRUE(mWindow.Press(Hud(at[0]), Hud(at[1])));
        mWindow.Run(150ms);
        ASSERT_TRUE(mWindow.Release());
    }

    // The magazine's bar once the HUD has faded in: the same length on pictures 300 ms apart.
    int SteadyMagazineBar()
    {
        int last = -1;
        for (auto const end = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < end;) {
            int const now = MagazineBar(mWindow.Read());
            if (now > 20 && std::abs(now - last) <= 1)
                return now;
            last = now;
            mWindow.Run(300ms);
        }
        return last;
    }

    // The movement stick pulled back walks the player backwards from his start into the mine
    // along the end wall; `died` is set once a picture shows `dead`. A pull may fall before the
    // controls answer on a loaded machine, so he pulls again while the HUD still shows.
    void WalkBackIntoTheMine(std::function<bool(WindowPicture const&)> const& dead, bool& died)
    {
        died = programrooms::WalkBackUntil(mWindow, dead);
    }

    ProgramWindow mWindow;
};

// The mission's intro shows over the level without the HUD; once it goes, the HUD shows and its
// fire button fires (the magazine's bar gets shorter).
TEST_F(MissionHudProgram, TheIntroShowsWithoutTheHudThenTheHudsFireButtonFires)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    // Every picture of the intro, the first one found among them.
    int introFrames = 0, withHud = 0;
    auto const intro = [&introFrames, &withHud](WindowPicture const& s) {
        if (!s.Valid() || !IntroShown(s))
            return false;
        ++introFrames;
        withHud += AnyHudShown(s) || MagazineBar(s) > 0 || MarkShown(s) ? 1 : 0;
        return true;
    };
    ASSERT_TRUE(mWindow.WaitFor(20s, intro)) << "the intro did not show\n" << mWindow.ConsoleTail();
    mWindow.Show("intro");
    for (auto const end = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < end;) {
        if (!intro(mWindow.Read()))
            break;
        mWindow.Run(100ms);
    }
    EXPECT_EQ(withHud, 0) << "the HUD's controls showed over the intro in " << withHud << " of " << introFrames
                          << " pictures";
    ASSERT_TRUE(mWindow.WaitFor(60s, [](WindowPicture const& s) { return !IntroShown(s) && FireButtonShown(s); }))
        << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    mWindow.Show("hud-after-intro");
    EXPECT_TRUE(MarkShown(mWindow.Read())) << "the HUD's always-visible screen in play";
    ASSERT_TRUE(mWindow.WaitFor(10s, [](WindowPicture const& s) { return MagazineBar(s) > 20; }))
        << "no magazine bar on the HUD";
    int const full = MagazineBar(mWindow.Read());
    // A press may fall before the controls answer on a loaded machine: the player fires again.
    bool fired = false;
    for (int attempt = 0; attempt < 4 && !fired; ++attempt) {
        ASSERT_TRUE(mWindow.Press(Hud(sample::kHudFireButton[0]), Hud(sample::kHudFireButton[1])));
        mWindow.Run(400ms);
        ASSERT_TRUE(mWindow.Release());
        fired = mWindow.WaitFor(5s, [full](WindowPicture const& s) { return MagazineBar(s) < full - 2; });
    }
    mWindow.Show("hud-fired");
    EXPECT_TRUE(fired) << "the fire button did not fire: the bar stayed " << full << "\n" << mWindow.ConsoleTail();
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The HUD's screen shows in play but not under the pause menu that the menu key brings; the same
// key takes the menu away and the HUD is back.
TEST_F(MissionHudProgram, TheHudShowsInPlayButNotUnderThePauseMenu)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    ASSERT_TRUE(mWindow.WaitFor(60s, [](WindowPicture const& s) { return !IntroShown(s) && FireButtonShown(s); }))
        << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    mWindow.Show("hud-play");
    // The intro holds the keys for its time, which a loaded machine may stretch: asked again.
    bool paused = false;
    for (int attempt = 0; attempt < 4 && !paused; ++attempt) {
        mWindow.Key("Pause");
        paused = mWindow.WaitFor(10s, PauseMenuShown);
    }
    ASSERT_TRUE(paused) << "the menu key did not pause\n" << mWindow.ConsoleTail();
    mWindow.Show("hud-paused");
    {
        // Its buttons where the in-game movie lays them out, each label in its text (a later
        // frame, so that a menu still fading in is not taken for it).
        static std::vector<sample::MenuScreen> const screens = sample::InGameScreens();
        sample::MenuScreen const& pause = programmenus::Screen(screens, "menu_IGM");
        mWindow.Run(300ms);
        WindowPicture const s = mWindow.Read();
        std::string const wrong = programmenus::Misaligned(s, pause);
        std::string const misread = programmenus::Misread(s, programmenus::LabelsOf(pause, {"btn_resume", "btn_restart", "btn_quit"}), "en");
        if (!wrong.empty() || !misread.empty())
            mWindow.Keep(s, "hud-paused-misaligned");
        EXPECT_EQ(wrong, "");
        EXPECT_EQ(misread, "");
    }
    for (int i = 0; i < 4; ++i) {
        mWindow.Run(250ms);
        WindowPicture const s = mWindow.Read();
        EXPECT_TRUE(PauseMenuShown(s));
        EXPECT_FALSE(FireButtonShown(s)) << "the HUD showed under the pause menu";
        EXPECT_FALSE(MarkShown(s)) << "the HUD's always-visible screen showed under the pause menu";
    }
    mWindow.Key("Pause");
    ASSERT_TRUE(mWindow.WaitFor(20s, [](WindowPicture const& s) { return !PauseMenuShown(s) && FireButtonShown(s) && MarkShown(s); }))
        << "the menu key on the pause menu did not go back to the game\n" << mWindow.ConsoleTail();
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The menu key stops the level: a reload started just before it stands while the pause menu
// is up (a reload takes a second of game time) and ends after the game goes on.
TEST_F(MissionHudProgram, AReloadStandsWhileTheGameIsPausedAndEndsAfter)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    ASSERT_TRUE(mWindow.WaitFor(60s, [](WindowPicture const& s) { return !IntroShown(s) && FireButtonShown(s); }))
        << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(mWindow.WaitFor(10s, [](WindowPicture const& s) { return MagazineBar(s) > 20; }))
        << "no magazine bar on the HUD";
    int const full = MagazineBar(mWindow.Read());
    auto const notFull = [full](WindowPicture const& s) { return MagazineBar(s) < full - 2; };
    bool fired = false;
    for (int attempt = 0; attempt < 4 && !fired; ++attempt) {
        ASSERT_TRUE(mWindow.Press(Hud(sample::kHudFireButton[0]), Hud(sample::kHudFireButton[1])));
        mWindow.Run(400ms);
        ASSERT_TRUE(mWindow.Release());
        fired = mWindow.WaitFor(5s, notFull);
    }
    ASSERT_TRUE(fired) << "the fire button did not fire\n" << mWindow.ConsoleTail();
    // A finger on the ammunition panel starts the reload; the menu key while it is still down.
    ASSERT_TRUE(mWindow.Press(Hud(sample::kHudAmmoPanel[0]), Hud(sample::kHudAmmoPanel[1])));
    mWindow.Run(100ms);
    mWindow.Key("Pause");
    bool const paused = mWindow.WaitFor(10s, PauseMenuShown);
    ASSERT_TRUE(mWindow.Release());
    ASSERT_TRUE(paused) << "the menu key did not pause\n" << mWindow.ConsoleTail();
    for (int i = 0; i < 8; ++i) {
        mWindow.Run(500ms);
        EXPECT_TRUE(PauseMenuShown(mWindow.Read()));
    }
    mWindow.Key("Pause");
    ASSERT_TRUE(mWindow.WaitFor(20s, [](WindowPicture const& s) { return !PauseMenuShown(s) && FireButtonShown(s); }))
        << "the menu key on the pause menu did not go back to the game\n" << mWindow.ConsoleTail();
    WindowPicture const back = mWindow.Read();
    mWindow.Show("reload-after-pause");
    EXPECT_TRUE(notFull(back)) << "the reload went on under the pause menu: the bar is " << MagazineBar(back) << " of "
                               << full;
    EXPECT_TRUE(mWindow.WaitFor(20s, [full](WindowPicture const& s) { return MagazineBar(s) >= full - 2; }))
        << "the reload did not end after the pause: the bar is " << MagazineBar(mWindow.Read()) << " of " << full;
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The back key in the level pauses it; on the pause menu it presses Quit, which leaves the
// mission for the main menu.
TEST_F(MissionHudProgram, EscapePausesTheLevelAndOnThePauseMenuQuitsToTheMainMenu)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    ASSERT_TRUE(mWindow.WaitFor(60s, [](WindowPicture const& s) { return !IntroShown(s) && FireButtonShown(s); }))
        << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    bool paused = false;
    for (int attempt = 0; attempt < 4 && !paused; ++attempt) {
        mWindow.Key("Escape");
        paused = mWindow.WaitFor(10s, PauseMenuShown);
    }
    ASSERT_TRUE(paused) << "the back key did not pause\n" << mWindow.ConsoleTail();
    mWindow.Show("escape-paused");
    mWindow.Key("Escape");
    EXPECT_TRUE(mWindow.WaitFor(30s, [](WindowPicture const& s) { return s.HasButton(kPlayButton) && s.HasButton(kOptionsButton); }))
        << "the back key on the pause menu did not lead to the main menu\n" << mWindow.ConsoleTail();
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The debug button switches the debug line: off at the start, drawn by the engine's GUI over
// the top of the window (its background as the frame's cost asks, its black text from the left
// corner) after a tap, gone after the next.
TEST_F(MissionHudProgram, TheDebugButtonDrawsTheDebugLineAcrossTheTopAndTakesItAway)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    ASSERT_TRUE(mWindow.WaitFor(30s, [](WindowPicture const& s) { return !IntroShown(s) && FireButtonShown(s); }))
        << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    // The HUD's controls answer some frames after the intro.
    mWindow.Run(1000ms);
    WindowPicture const before = mWindow.Read();
    ASSERT_TRUE(DebugLineGone(before)) << StripText(before);
    EXPECT_TRUE(CloseColour(before.At(Hud(sample::kHudDebugButton[0] - sample::kHudDebugHalfSize + 4),
                                      Hud(sample::kHudDebugButton[1] - sample::kHudDebugHalfSize + 4)),
                            sample::kHudDebugColour, 14))
        << "no debug button on the HUD";
    // A tap may fall before the controls answer on a loaded machine: the player taps again.
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(TapHud(sample::kHudDebugButton));
        shown = mWindow.WaitFor(10s, DebugLineShown);
    }
    WindowPicture const on = mWindow.Read();
    ASSERT_TRUE(shown) << "the debug line did not show: " << StripText(on) << "\n" << mWindow.ConsoleTail();
    mWindow.Show("debug-line");
    // It stays while nothing is pressed.
    mWindow.Run(1000ms);
    EXPECT_TRUE(DebugLineShown(mWindow.Read())) << StripText(mWindow.Read());
    ASSERT_NO_FATAL_FAILURE(TapHud(sample::kHudDebugButton));
    EXPECT_TRUE(mWindow.WaitFor(10s, DebugLineGone)) << "the second tap left the line: " << StripText(mWindow.Read());
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The crouch button: a tap crouches the player, and the view drops (less of the ceiling in the
// window's top third); a second tap stands him up and the view is as before.
TEST_F(MissionHudProgram, TheCrouchButtonLowersTheViewAndASecondTapRaisesItAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    ASSERT_TRUE(mWindow.WaitFor(30s, [](WindowPicture const& s) { return !IntroShown(s) && FireButtonShown(s); }))
        << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    mWindow.Run(1000ms);
    WindowPicture const before = mWindow.Read();
    EXPECT_TRUE(CloseColour(before.At(Hud(sample::kHudCrouchButton[0] - sample::kHudCrouchHalfSize + 4),
                                      Hud(sample::kHudCrouchButton[1] - sample::kHudCrouchHalfSize + 4)),
                            sample::kHudCrouchColour, 14))
        << "no crouch button on the HUD";
    // The mission has no perks: no perk button under the crouch button.
    EXPECT_FALSE(CloseColour(before.At(Hud(sample::kHudPerkButton[0] - sample::kHudPerkHalfSize + 4),
                                       Hud(sample::kHudPerkButton[1] - sample::kHudPerkHalfSize + 4)),
                             sample::kHudPerkColour, 14))
        << "a perk button on the mission's HUD";
    // Nor grenades: no grenade button at the left edge.
    EXPECT_FALSE(CloseColour(before.At(Hud(sample::kHudGrenadeButton[0] - sample::kHudGrenadeHalfSize + 4),
                                       Hud(sample::kHudGrenadeButton[1] - sample::kHudGrenadeHalfSize + 4)),
                             sample::kHudGrenadeColour, 14))
        << "a grenade button on the mission's HUD";
    int const standing = CeilingPixels(before);
    ASSERT_GT(standing, 1000) << "no ceiling in sight";
    auto lower = [standing](WindowPicture const& s) { return CeilingPixels(s) < standing * 95 / 100; };
    // A tap may fall before the controls answer on a loaded machine: the player taps again.
    bool crouched = false;
    for (int attempt = 0; attempt < 3 && !crouched; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(TapHud(sample::kHudCrouchButton));
        crouched = mWindow.WaitFor(5s, lower);
    }
    ASSERT_TRUE(crouched) << "the view did not drop: " << standing << " then " << CeilingPixels(mWindow.Read()) << "\n"
                          << mWindow.ConsoleTail();
    mWindow.Show("crouched");
    ASSERT_NO_FATAL_FAILURE(TapHud(sample::kHudCrouchButton));
    EXPECT_TRUE(mWindow.WaitFor(5s, [standing](WindowPicture const& s) {
        int const n = CeilingPixels(s);
        return n > standing * 99 / 100 && n < standing * 101 / 100;
    })) << "standing up again: " << standing << " then " << CeilingPixels(mWindow.Read());
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The player steps back from his start into the mine along the end wall and dies: lying dead
// he sees the level without the HUD's controls (no fire button, no magazine bar), only its
// always-visible mark, in slow motion, until the mission's failure shows with its Retry and
// Quit where the in-game movie lays them out.
TEST_F(MissionHudProgram, ThePlayerLyingDeadSeesOnlyTheMarkUntilTheFailureShows)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    ASSERT_TRUE(mWindow.WaitFor(30s, [](WindowPicture const& s) { return !IntroShown(s) && FireButtonShown(s) && MarkShown(s); }))
        << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    mWindow.Run(500ms);
    int const retry[4] = {330, 280, 630, 350};
    auto const failed = [&retry](WindowPicture const& s) { return s.HasButton(retry); };
    int deadPictures = 0, markedDead = 0;
    auto const dead = [&](WindowPicture const& s) {
        if (!s.Valid() || failed(s) || AnyHudShown(s) || MagazineBar(s) > 0)
            return false;
        ++deadPictures;
        markedDead += MarkShown(s) ? 1 : 0;
        return true;
    };
    bool died = false;
    ASSERT_NO_FATAL_FAILURE(WalkBackIntoTheMine(dead, died));
    ASSERT_TRUE(died) << "the walk back did not end in the mine\n" << mWindow.ConsoleTail();
    auto const diedAt = std::chrono::steady_clock::now();
    mWindow.Show("lying-dead");
    // Every picture until the failure: the controls gone, the mark there.
    while (!failed(mWindow.Read()) && deadPictures < 400) {
        if (!dead(mWindow.Read()))
            break;
        mWindow.Run(50ms);
    }
    EXPECT_GE(deadPictures, 2) << "the player lying dead was hardly seen";
    EXPECT_EQ(markedDead, deadPictures) << "the mark went with the player's life";
    ASSERT_TRUE(mWindow.WaitFor(20s, failed)) << "the failure did not show\n" << mWindow.ConsoleTail();
    // His death slows the world to half speed, and the failure waits half its delay in the
    // world's time: the whole delay on the clock (a loaded machine only stretches it).
    auto const lyingMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - diedAt);
    EXPECT_GE(lyingMs.count(), sample::kMissionFailDelayMs * 2 / 3) << "no slow motion while he fell";
    mWindow.Show("failed");
    {
        // Its buttons where the in-game movie lays them out, each label in its text: once the
        // screen has faded in, and on a later frame.
        static std::vector<sample::MenuScreen> const screens = sample::InGameScreens();
        sample::MenuScreen const& fail = programmenus::Screen(screens, "menu_fail");
        auto const labels = programmenus::LabelsOf(fail, {"btn_retry", "btn_quit"});
        auto const laidOut = [&](WindowPicture const& s) {
            return programmenus::Misaligned(s, fail).empty() && programmenus::Misread(s, labels, "en").empty();
        };
        bool const ok = mWindow.WaitFor(20s, laidOut);
        mWindow.Run(300ms);
        WindowPicture const s = mWindow.Read();
        if (!ok || !laidOut(s))
            mWindow.Keep(s, "failed-misaligned");
        EXPECT_TRUE(ok) << "the failure's buttons:" << programmenus::Misaligned(s, fail) << programmenus::Misread(s, labels, "en");
        EXPECT_EQ(programmenus::Misaligned(s, fail), "") << "a later frame";
        EXPECT_EQ(programmenus::Misread(s, labels, "en"), "") << "a later frame";
        EXPECT_TRUE(failed(s));
    }
    EXPECT_EQ(mWindow.Stop(), 0);
}

// How wide the doorway in the first room's far wall stands in the view, by the second room's
// green seen through it: from the view's middle to its left edge, where no HUD control covers
// it. The farther the player stands from it, the narrower.
int FarWallHalfWidth(WindowPicture const& s)
{
    int left = kWidth / 2;
    for (int y = kHeight / 6; y < kHeight / 2; y += 2)
        for (int x = 0; x < left; ++x)
            if (CloseColour(s.At(x, y), sample::WallColour(1), 20)) {
                left = x;
                break;
            }
    return kWidth / 2 - left;
}

// The checkpoint's screen alone on a dark window: its small panel, nothing where the failure's
// and the intro's larger panels would reach beyond it.
bool CheckpointScreenShown(WindowPicture const& s)
{
    auto const panel = [&s](int x, int y) {
        return CloseColour(s.At(WindowPicture::X(x), WindowPicture::Y(y)), sample::kMenuPanelColour, 12);
    };
    return panel(290, 270) && panel(670, 370) && !panel(250, 210) && !panel(710, 390);
}

// Killed in the mine after spending rounds, the player retries from the mission's checkpoint,
// its start as no other was reached: the mission starts over under its intro, and once it goes
// he stands where he started, seeing what he saw there, alive with the HUD's controls back, a
// full magazine, and the fire button firing again.
TEST_F(MissionHudProgram, RetryAfterDyingInTheMineStartsOverFromTheCheckpointWithTheHudBack)
{
    using Clock = std::chrono::steady_clock;
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    int const full = SteadyMagazineBar();
    ASSERT_GT(full, 20) << "no magazine bar";
    WindowPicture const start = mWindow.Read();
    int const startWall = FarWallHalfWidth(start);
    ASSERT_GT(startWall, kWidth / 16) << "the doorway is not ahead at the start";
    mWindow.Show("retry-start");
    // Rounds spent before the death, which the retry gives back.
    bool fired = false;
    for (int attempt = 0; attempt < 4 && !fired; ++attempt) {
        ASSERT_TRUE(mWindow.Press(Hud(sample::kHudFireButton[0]), Hud(sample::kHudFireButton[1])));
        mWindow.Run(400ms);
        ASSERT_TRUE(mWindow.Release());
        fired = mWindow.WaitFor(5s, [full](WindowPicture const& s) { return MagazineBar(s) < full - 2; });
    }
    ASSERT_TRUE(fired) << "the fire button did not fire before the walk back";
    int const retry[4] = {330, 280, 630, 350};
    auto const failed = [&retry](WindowPicture const& s) { return s.HasButton(retry); };
    int deadWall = 0;
    auto const dead = [&](WindowPicture const& s) {
        if (!s.Valid() || failed(s) || AnyHudShown(s) || MagazineBar(s) > 0)
            return false;
        deadWall = FarWallHalfWidth(s);
        return true;
    };
    bool died = false;
    ASSERT_NO_FATAL_FAILURE(WalkBackIntoTheMine(dead, died));
    ASSERT_TRUE(died) << "the walk back did not end in the mine\n" << mWindow.ConsoleTail();
    // He fell farther from the wall than he started: the view after the retry tells the two apart.
    EXPECT_LT(deadWall, startWall * 19 / 20) << "he died where he started (" << deadWall << " against " << startWall << ")";
    ASSERT_TRUE(mWindow.WaitFor(30s, failed)) << "the failure did not show\n" << mWindow.ConsoleTail();
    mWindow.Show("retry-failed");
    ASSERT_TRUE(mWindow.TapInUntil(retry, failed, [&failed](WindowPicture const& s) { return s.Valid() && !failed(s); }))
        << "Retry did not take the failure away\n" << mWindow.ConsoleTail();
    // Every picture until he plays again: the checkpoint's screen while the level reloads (a
    // quick reload may draw it between two reads), then the intro over the level.
    bool checkpointSeen = false, introSeen = false, back = false;
    WindowPicture after;
    for (auto const end = Clock::now() + 90s; Clock::now() < end && !back;) {
        after = mWindow.Read();
        checkpointSeen = checkpointSeen || CheckpointScreenShown(after);
        introSeen = introSeen || IntroShown(after);
        back = introSeen && MissionPlaying(after);
        if (!back)
            mWindow.Run(50ms);
    }
    if (!back)
        mWindow.Keep(after);
    ASSERT_TRUE(back) << "no play after the retry (intro " << (introSeen ? "seen" : "unseen") << ")\n" << mWindow.ConsoleTail();
    std::printf("the checkpoint's screen was %sseen\n", checkpointSeen ? "" : "not ");
    ASSERT_TRUE(mWindow.WaitFor(10s, [full](WindowPicture const& s) { return MagazineBar(s) >= full - 2; }))
        << "the magazine was not full again: " << MagazineBar(mWindow.Read()) << " against " << full;
    int const refilled = SteadyMagazineBar();
    WindowPicture const again = mWindow.Read();
    mWindow.Show("retry-again");
    int const againWall = FarWallHalfWidth(again);
    EXPECT_NEAR(againWall, startWall, startWall / 50 + 4) << "not back at the start (dead " << deadWall << ")";
    EXPECT_TRUE(MarkShown(again));
    EXPECT_GE(refilled, full - 2) << "the magazine was not full again";
    // And his controls answer: the fire button spends a round again.
    fired = false;
    for (int attempt = 0; attempt < 4 && !fired; ++attempt) {
        ASSERT_TRUE(mWindow.Press(Hud(sample::kHudFireButton[0]), Hud(sample::kHudFireButton[1])));
        mWindow.Run(400ms);
        ASSERT_TRUE(mWindow.Release());
        fired = mWindow.WaitFor(5s, [refilled](WindowPicture const& s) { return MagazineBar(s) < refilled - 2; });
    }
    EXPECT_TRUE(fired) << "the fire button did not fire after the retry\n" << mWindow.ConsoleTail();
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The nearest soldier in the view: the middle of its colour around the 16-pixel column with
// most of it, its top row and how tall it is there (a soldier near the player stands tall, one
// through the doorways is small, one lying dead is low); x -1 when none is in view.
struct SoldierSpot {
    int x = -1, y = -1, top = -1, height = 0;
};
SoldierSpot NearestSoldier(WindowPicture const& s)
{
    auto soldier = [&s](int x, int y) { return CloseColour(s.At(x, y), sample::kSoldierColour, 10); };
    int const best = programsoldier::SoldierColumn(s);
    SoldierSpot spot;
    if (best < 0)
        return spot;
    double sx = 0, sy = 0;
    int n = 0, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; y += 2)
        for (int x = std::max(0, best - 40); x < std::min(kWidth, best + 56); ++x)
            if (soldier(x, y)) {
                sx += x;
                sy += y;
                ++n;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    spot.x = static_cast<int>(sx / n);
    spot.y = static_cast<int>(sy / n);
    spot.top = top;
    spot.height = bottom - top;
    return spot;
}

// The damage direction's arrow pointing up from the crosshair: its red pixels above the
// crosshair, about its reach from it, when the blow came from ahead.
int ArrowAhead(WindowPicture const& s)
{
    int n = 0;
    int const cx = kWidth / 2, cy = kHeight / 2;
    int const reach = Hud(sample::kHudArrowReach);
    for (int y = cy - reach - Hud(sample::kHudArrowLength) - 4; y < cy - reach + 8; ++y)
        for (int x = cx - Hud(sample::kHudArrowHalfWidth) - 4; x <= cx + Hud(sample::kHudArrowHalfWidth) + 4; ++x)
            n += CloseColour(s.At(x, y), sample::kHudArrowColour, 30) ? 1 : 0;
    return n;
}

// The player's way to the sentry behind the start: the sticks dragged, the view turned round
// until it stands in the view and kept on it under the crosshair.
class SentryApproach {
public:
    explicit SentryApproach(ProgramWindow& window) : mWindow(window) {}

    // A finger on a stick, pushed by (dx, dy) window pixels and held.
    void Drag(std::array<int, 2> const& stick, int dx, int dy, std::chrono::milliseconds hold)
    {
        int const x = Hud(stick[0]), y = Hud(stick[1]);
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        ASSERT_TRUE(mWindow.MoveTo(x + dx, y + dy));
        mWindow.Run(hold);
        ASSERT_TRUE(mWindow.Release());
        mWindow.Run(100ms);
    }

    // A turn by the camera stick. A loaded machine's long frames may take a short push in no
    // frame at all: a push that left the view as it was is held twice as long the next time.
    void Turn(int dx, int dy)
    {
        std::uint64_t const before = ViewSignature(mWindow.Read());
        Drag(sample::kHudCameraStick, dx, dy, mTurnHold);
        if (ViewSignature(mWindow.Read()) == before)
            mTurnHold = std::min(mTurnHold * 2, std::chrono::milliseconds(960));
    }

    // Turned round until a soldier stands near in the view (seen on two pictures).
    bool TurnRoundToTheSentry()
    {
        bool found = false;
        for (auto const deadline = Clock::now() + 120s; Clock::now() < deadline && !found;) {
            WindowPicture const s = mWindow.Read();
            auto const near = [](WindowPicture const& p) { return p.Valid() && NearestSoldier(p).height > kTall; };
            if (near(s)) {
                mWindow.Run(200ms);
                found = near(mWindow.Read());
                continue;
            }
            if (int const tilt = s.Valid() ? TiltOff(s) : 0; tilt != 0)
                Turn(0, tilt * Reach() / 4);
            else
                Turn(Reach() / 2, 0);
        }
        return found;
    }

    // Kept under the crosshair in small turns: true once the nearest soldier is on it, else a
    // turn towards it.
    bool Aim(WindowPicture const& s)
    {
        SoldierSpot const at = NearestSoldier(s);
        int const off = at.x - kWidth / 2;
        int tilt = at.y - kHeight / 2;
        // On it when its colour lies above and below the crosshair (a near soldier reaches past
        // the window's bottom, so the middle of its colour is no aim), and squarely on it with
        // its colour at either side too (the arms hide some of it, which moves its middle).
        auto const soldierAt = [&s](int dx, int dy) {
            return CloseColour(s.At(kWidth / 2 + dx, kHeight / 2 + dy), sample::kSoldierColour, 10);
        };
        bool const onIt = soldierAt(0, -24) && soldierAt(0, 24);
        if (onIt && soldierAt(-24, 0) && soldierAt(24, 0))
            return true;
        if (std::abs(off) <= 8 && (onIt || std::abs(tilt) <= 40))
            return true;
        if (onIt)
            tilt = 0;
        int const reach = Reach();
        int const px = std::abs(off) <= 8 ? 0 : (std::abs(off) > 100 ? reach / 2 : reach / 4) * (off < 0 ? -1 : 1);
        int const py = std::abs(tilt) <= 40 ? 0 : reach / 4 * (tilt < 0 ? -1 : 1);
        Turn(px, py);
        return false;
    }

    static int Reach() { return Hud(sample::kHudStickReach); }

    // The move stick pushed ahead and held for at most `hold`, until a picture read meanwhile
    // shows what `stop` asks or the nearest soldier no longer stands near the crosshair's column
    // (to be aimed at again). Held across the readings: on a loaded machine a picture's reading
    // takes far longer than a short push, and pushes with readings between them left the player
    // standing in the sentry's fire most of the way.
    void WalkAheadUntil(std::chrono::milliseconds hold, std::function<bool(WindowPicture const&)> const& stop)
    {
        int const x = Hud(sample::kHudMoveStick[0]), y = Hud(sample::kHudMoveStick[1]);
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        ASSERT_TRUE(mWindow.MoveTo(x, y - Reach()));
        for (auto const end = Clock::now() + hold; Clock::now() < end;) {
            WindowPicture const s = mWindow.Read();
            if (!s.Valid())
                continue;
            if (stop(s))
                break;
            SoldierSpot const at = NearestSoldier(s);
            if (at.x < 0 || std::abs(at.x - kWidth / 2) > kWidth / 8)
                break;
            mWindow.Run(10ms);
        }
        ASSERT_TRUE(mWindow.Release());
        mWindow.Run(100ms);
    }

    // A soldier standing within a few hundred units is over a third of the window's height and
    // reaches above its middle, the eye's height; fallen, he lies below it.
    static constexpr int kTall = kHeight / 3;
    static bool SentryAhead(WindowPicture const& s)
    {
        SoldierSpot const at = s.Valid() ? NearestSoldier(s) : SoldierSpot{};
        return at.height > kTall && at.top < kHeight / 2;
    }
    static bool Fallen(WindowPicture const& s)
    {
        SoldierSpot const at = s.Valid() ? NearestSoldier(s) : SoldierSpot{};
        return at.x >= 0 && std::abs(at.x - kWidth / 2) < kWidth / 4 && at.top > kHeight / 2;
    }

private:
    using Clock = std::chrono::steady_clock;

    static std::uint64_t ViewSignature(WindowPicture const& s)
    {
        std::uint64_t sum = 0;
        // Above the arms and right of the radar, whose sway and blips change the picture
        // without a turn.
        for (int y = 60; s.Valid() && y < kHeight * 3 / 5; y += 30)
            for (int x = Hud(sample::kHudRadar[0] + sample::kHudRadarSize) + 20; x < kWidth; x += 8)
                for (std::uint8_t const c : s.At(x, y))
                    sum = sum * 31 + c;
        return sum;
    }

    // A press is never quite on the stick's centre, so turns tilt the view a little: with the
    // ceiling (or the floor) across much of the window's middle row (level, the row meets the
    // walls, and through the doorways the rooms beyond) it is tilted back.
    static int TiltOff(WindowPicture const& s)
    {
        int ceiling = 0, floor = 0, n = 0;
        for (int x = 0; x < kWidth; x += 16, ++n) {
            auto const p = s.At(x, kHeight / 2);
            ceiling += CloseColour(p, sample::kCeilingColour, 12) ? 1 : 0;
            floor += CloseColour(p, sample::kFloorColour, 12) ? 1 : 0;
        }
        return ceiling * 10 > n * 4 ? 1 : floor * 10 > n * 4 ? -1 : 0;
    }

    ProgramWindow& mWindow;
    std::chrono::milliseconds mTurnHold = 60ms;
};

// The player walks into the second room and stands there until the guard's fire hurts him (the
// health band shows), walks back towards the mine and dies (in it, or of the fire on the way). His Retry starts the
// mission over: the level's objects are made again, the guard who shot him among them, and the
// HUD's damage marks no longer point at the guard that went; he stands at the start unhurt with
// the HUD's controls back.
TEST_F(MissionHudProgram, HurtByTheGuardAndKilledThePlayerRetriesAndPlaysOnUnhurt)
{
    using Clock = std::chrono::steady_clock;
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    ASSERT_TRUE(EdgesOfRoom(mWindow.Read(), 0)) << "the start is not in the first room";
    // The stick pushed up walks him ahead through the doorway.
    WindowPicture last;
    bool const inRoomB = programrooms::WalkAheadInto(mWindow, 1, last);
    if (!inRoomB)
        mWindow.Keep(last);
    ASSERT_TRUE(inRoomB) << "the walk did not reach the second room";
    // There the guard sees him and fires: he waits for a hit.
    double band = 0;
    for (auto const deadline = Clock::now() + 120s; Clock::now() < deadline && band < 0.1;) {
        last = mWindow.Read();
        ASSERT_TRUE(!last.Valid() || AnyHudShown(last)) << "he died before he walked back\n" << mWindow.ConsoleTail();
        band = std::max(band, HealthBandAlpha(last));
        mWindow.Run(100ms);
    }
    mWindow.Show("hurt");
    ASSERT_GE(band, 0.1) << "the guard's fire never hurt him";
    int const retry[4] = {330, 280, 630, 350};
    auto const failed = [&retry](WindowPicture const& s) { return s.HasButton(retry); };
    auto const dead = [&](WindowPicture const& s) { return s.Valid() && (failed(s) || (!AnyHudShown(s) && MagazineBar(s) == 0)); };
    bool died = false;
    for (auto const deadline = Clock::now() + 120s; Clock::now() < deadline && !died;)
        ASSERT_NO_FATAL_FAILURE(WalkBackIntoTheMine(dead, died));
    ASSERT_TRUE(died) << "the walk back did not end in the mine\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(mWindow.WaitFor(30s, failed)) << "the failure did not show\n" << mWindow.ConsoleTail();
    mWindow.Show("hurt-failed");
    ASSERT_TRUE(mWindow.TapInUntil(retry, failed, [&failed](WindowPicture const& s) { return s.Valid() && !failed(s); }))
        << "Retry did not take the failure away\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(mWindow.WaitFor(90s, [&](WindowPicture const& s) { return MissionPlaying(s) && MagazineBar(s) > 20; }))
        << "no play after the retry\n" << mWindow.ConsoleTail();
    mWindow.Run(1000ms);
    WindowPicture const again = mWindow.Read();
    mWindow.Show("hurt-again");
    EXPECT_TRUE(MissionPlaying(again)) << "the program did not play on after the retry\n" << mWindow.ConsoleTail();
    EXPECT_TRUE(EdgesOfRoom(again, 0)) << "the retry did not stand him in the first room";
    EXPECT_NEAR(HealthBandAlpha(again), 0.0, 0.05) << "he came back hurt";
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The checkpoint the program last saved in its save folder; false while there is none it reads.
using programrooms::SavedCheckPoint;

// The stick pushed up walks him straight ahead until a checkpoint past the level's start is
// saved, which `record` then holds. He must not die on the way: the HUD shows after each push.
void WalkAheadUntilACheckpointIsSaved(ProgramWindow& window, CheckPointRecord& record)
{
    ASSERT_NO_FATAL_FAILURE(programrooms::WalkToTheSecondDoorway(window, &record, AnyHudShown));
}

// The HUD's checkpoint notice: its green strip near its four corners, clear of its words.
bool CheckpointNoticeShown(WindowPicture const& s)
{
    auto const [x0, y0, x1, y1] = sample::kHudCheckpointNotice;
    for (auto const& p : {std::array<int, 2>{x0 + 4, y0 + 3}, {x1 - 4, y0 + 3}, {x0 + 4, y1 - 3}, {x1 - 4, y1 - 3}})
        if (!s.Valid() || !CloseColour(s.At(Hud(p[0]), Hud(p[1])), sample::kHudCheckpointColour, 14))
            return false;
    return true;
}

// The player walks straight ahead from his start along the doorways' line until the checkpoint
// in the second doorway is saved as he passes it (the HUD's notice shows that it is), then walks back (hurt on the way) towards the
// mine and dies in the first room. His Retry plays on from that checkpoint: he stands in the
// second room by the doorway, facing on into the third (its wall and its walls through the
// doorway at both edges of the view), not at the start.
TEST_F(MissionHudProgram, KilledAfterTheSecondDoorwaysCheckpointThePlayerRetriesFromIt)
{
    using Clock = std::chrono::steady_clock;
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    ASSERT_TRUE(EdgesOfRoom(mWindow.Read(), 0)) << "the start is not in the first room";
    CheckPointRecord record;
    ASSERT_TRUE(SavedCheckPoint(mWindow.HomeFolder(), record) && record.IsLevelStart()) << "no level start saved";
    EXPECT_FALSE(CheckpointNoticeShown(mWindow.Read())) << "the level's start shows the checkpoint notice";
    ASSERT_NO_FATAL_FAILURE(WalkAheadUntilACheckpointIsSaved(mWindow, record));
    EXPECT_NEAR(record.position[0], 2 * static_cast<int>(sample::kRoomSize), 40) << "saved away from the doorway";
    bool const noticed = mWindow.WaitFor(3s, CheckpointNoticeShown);
    mWindow.Show("checkpoint-saved");
    EXPECT_TRUE(noticed) << "the saved checkpoint showed no notice";
    int const retry[4] = {330, 280, 630, 350};
    auto const failed = [&retry](WindowPicture const& s) { return s.HasButton(retry); };
    WindowPicture deadView;
    auto const dead = [&](WindowPicture const& s) {
        bool const is = s.Valid() && (failed(s) || (!AnyHudShown(s) && MagazineBar(s) == 0));
        if (is && !deadView.Valid() && !failed(s))
            deadView = s;
        return is;
    };
    bool died = false;
    for (auto const deadline = Clock::now() + 120s; Clock::now() < deadline && !died;)
        ASSERT_NO_FATAL_FAILURE(WalkBackIntoTheMine(dead, died));
    ASSERT_TRUE(died) << "the walk back did not end in his death\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(mWindow.WaitFor(30s, failed)) << "the failure did not show\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(mWindow.TapInUntil(retry, failed, [&failed](WindowPicture const& s) { return s.Valid() && !failed(s); }))
        << "Retry did not take the failure away\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(mWindow.WaitFor(90s, [&](WindowPicture const& s) { return MissionPlaying(s) && MagazineBar(s) > 20; }))
        << "no play after the retry\n" << mWindow.ConsoleTail();
    // Room c's walls at both edges of the view, on one of a few pictures: a soldier or the
    // vehicle passing in front covers an edge for a moment.
    WindowPicture again;
    for (auto const until = Clock::now() + 6s; Clock::now() < until && !EdgesOfRoom(again, 2);) {
        mWindow.Run(500ms);
        again = mWindow.Read();
    }
    mWindow.Show("checkpoint-again");
    EXPECT_TRUE(EdgesOfRoom(again, 2)) << "the retry did not stand him by the second doorway\n" << mWindow.ConsoleTail();
    EXPECT_FALSE(EdgesOfRoom(again, 0)) << "the retry stood him at the start";
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The pause menu's Restart, after the player has walked past the second doorway's checkpoint and
// spent rounds: the level loads again and starts over at its start, not at that checkpoint, under
// its intro; once it goes he stands where he started, seeing what he saw there, with the HUD's
// controls back and a full magazine.
TEST_F(MissionHudProgram, ThePauseMenusRestartStartsTheLevelOverAtItsStartWithTheHudBack)
{
    using Clock = std::chrono::steady_clock;
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    auto const playing = [](WindowPicture const& s) { return !IntroShown(s) && FireButtonShown(s) && MarkShown(s); };
    ASSERT_TRUE(mWindow.WaitFor(30s, playing)) << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    int const full = SteadyMagazineBar();
    ASSERT_GT(full, 20) << "no magazine bar";
    WindowPicture const start = mWindow.Read();
    int const startWall = FarWallHalfWidth(start);
    ASSERT_TRUE(EdgesOfRoom(start, 0)) << "the start is not in the first room";
    ASSERT_GT(startWall, kWidth / 16) << "the doorway is not ahead at the start";
    bool fired = false;
    for (int attempt = 0; attempt < 4 && !fired; ++attempt) {
        ASSERT_TRUE(mWindow.Press(Hud(sample::kHudFireButton[0]), Hud(sample::kHudFireButton[1])));
        mWindow.Run(400ms);
        ASSERT_TRUE(mWindow.Release());
        fired = mWindow.WaitFor(5s, [full](WindowPicture const& s) { return MagazineBar(s) < full - 2; });
    }
    ASSERT_TRUE(fired) << "the fire button did not fire before the walk";
    // Ahead until the second doorway's checkpoint is saved: a restart of the checkpoint would
    // stand him there.
    CheckPointRecord record;
    ASSERT_NO_FATAL_FAILURE(WalkAheadUntilACheckpointIsSaved(mWindow, record));
    mWindow.Run(500ms);
    ASSERT_FALSE(EdgesOfRoom(mWindow.Read(), 0)) << "the walk left him in the first room";
    mWindow.Show("restart-walked");

    // The level loads again, its loading screen offering its Start as at the first start.
    ASSERT_NO_FATAL_FAILURE(programuse::RestartFromThePauseMenu(mWindow));
    // Every picture until he plays again: the intro over the level first.
    bool introSeen = false, back = false;
    WindowPicture after;
    for (auto const end = Clock::now() + 90s; Clock::now() < end && !back;) {
        after = mWindow.Read();
        introSeen = introSeen || IntroShown(after);
        back = introSeen && playing(after);
        if (!back)
            mWindow.Run(50ms);
    }
    if (!back)
        mWindow.Keep(after);
    ASSERT_TRUE(back) << "no play after the restart (intro " << (introSeen ? "seen" : "unseen") << ")\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(mWindow.WaitFor(10s, [full](WindowPicture const& s) { return MagazineBar(s) >= full - 2; }))
        << "the magazine was not full again: " << MagazineBar(mWindow.Read()) << " against " << full;
    int const refilled = SteadyMagazineBar();
    WindowPicture const again = mWindow.Read();
    mWindow.Show("restart-again");
    EXPECT_TRUE(EdgesOfRoom(again, 0)) << "the restart did not stand him in the first room";
    EXPECT_NEAR(FarWallHalfWidth(again), startWall, startWall / 50 + 4) << "not back at the start";
    EXPECT_TRUE(MarkShown(again));
    EXPECT_GE(refilled, full - 2) << "the magazine was not full again";
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The melee button: its steel blue over most of its square.
bool MeleeButtonShown(WindowPicture const& s)
{
    int const x = Hud(sample::kHudMeleeButton[0]), y = Hud(sample::kHudMeleeButton[1]);
    int const h = Hud(sample::kHudMeleeHalfSize) - 4;
    int n = 0;
    for (int py = y - h; s.Valid() && py < y + h; ++py)
        for (int px = x - h; px < x + h; ++px)
            n += CloseColour(s.At(px, py), sample::kHudMeleeColour, 14) ? 1 : 0;
    return n > h * h * 2;
}

// The sentry at the player's back: out of the view at the start, found by turning round; the
// player walks up to it until it fights him (the arrow points ahead at it, the health band
// strengthens as his health falls), then shoots it down: it no longer stands, and the band
// grows no more.
TEST_F(MissionHudProgram, TheSentryBehindTheStartFightsThePlayerWhoComesUpAndFallsToHisFire)
{
    using Clock = std::chrono::steady_clock;
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    ASSERT_TRUE(mWindow.WaitFor(30s, [](WindowPicture const& s) { return !IntroShown(s) && FireButtonShown(s); }))
        << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    SentryApproach approach(mWindow);
    auto const sentryAhead = &SentryApproach::SentryAhead;
    {
        WindowPicture const start = mWindow.Read();
        EXPECT_FALSE(sentryAhead(start)) << "the sentry is in view from the start";
        EXPECT_NEAR(HealthBandAlpha(start), 0.0, 0.05) << "the player starts hurt";
    }
    int const reach = SentryApproach::Reach();
    auto const drag = [&](std::array<int, 2> const& stick, int dx, int dy, std::chrono::milliseconds hold) {
        approach.Drag(stick, dx, dy, hold);
    };
    // Turned round until the sentry stands in the view (seen on two pictures).
    bool const found = approach.TurnRoundToTheSentry();
    if (!found)
        mWindow.Show("sentry-not-found");
    ASSERT_TRUE(found) << "turning round showed no sentry\n" << mWindow.ConsoleTail();
    mWindow.Show("sentry-seen");

    // Kept under the crosshair in small turns; walked up to until it fights, then shot at.
    auto const aim = [&](WindowPicture const& s) { return approach.Aim(s); };
    double const bandBefore = HealthBandAlpha(mWindow.Read());
    bool fought = false;
    int arrowSeen = 0;
    double bandFought = 0;
    // What a picture shows of the fight: the arrow ahead, the band's strength.
    auto const look = [&](WindowPicture const& s) {
        arrowSeen = std::max(arrowSeen, ArrowAhead(s));
        bandFought = std::max(bandFought, HealthBandAlpha(s));
        return arrowSeen > 20 && bandFought > 0.03;
    };
    // Walked up to with the stick held across the pictures' readings, until it fights him or he
    // stands close enough to strike it (he goes no nearer then), each walk followed by a look
    // of a second: it sees him within its sight, and its aim takes its time. A walk lasts a second
    // at most: the way from the start to it is short. Short pushes with
    // readings between them took a loaded machine longer than the walk's time.
    int walks = 0;
    for (auto const deadline = Clock::now() + 120s; Clock::now() < deadline && !fought;) {
        WindowPicture const s = mWindow.Read();
        if (!s.Valid() || NearestSoldier(s).x < 0)
            continue;
        if (look(s)) {
            fought = true;
            continue;
        }
        if (!aim(s))
            continue;
        if (!MeleeButtonShown(s)) {
            ++walks;
            approach.WalkAheadUntil(1000ms, [&](WindowPicture const& p) { return look(p) || MeleeButtonShown(p); });
            std::printf("walk %d: arrow %d, band %.2f, soldier %d tall\n", walks, arrowSeen, bandFought, NearestSoldier(mWindow.Read()).height);
        }
        for (int i = 0; i < 10 && !fought; ++i) {
            mWindow.Run(100ms);
            WindowPicture const after = mWindow.Read();
            fought = after.Valid() && look(after);
        }
    }
    if (!fought)
        mWindow.Show("sentry-not-fighting");
    ASSERT_TRUE(fought) << "the sentry did not fight the player who came up to it (health band " << bandFought << ")\n"
                        << mWindow.ConsoleTail();
    EXPECT_NEAR(bandBefore, 0.0, 0.05);
    mWindow.Show("sentry-fighting");

    // Shot at until it no longer stands but lies before him, below the eye's height (two
    // pictures running).
    auto const fallen = &SentryApproach::Fallen;
    int const fireX = Hud(sample::kHudFireButton[0]), fireY = Hud(sample::kHudFireButton[1]);
    bool down = false;
    int shots = 0;
    for (auto const deadline = Clock::now() + 90s; Clock::now() < deadline && !down;) {
        WindowPicture const s = mWindow.Read();
        if (!s.Valid())
            continue;
        look(s);
        // Dead, the player would see the HUD's controls go.
        if (!FireButtonShown(s) && !FireButtonShown(mWindow.Read())) {
            mWindow.Keep(s, "sentry-killed-player");
            FAIL() << "the sentry killed the player after " << shots << " bursts";
        }
        if (!sentryAhead(s)) {
            mWindow.Run(300ms);
            down = fallen(mWindow.Read());
            // Fallen at the feet of a player who came up close, it lies out of the view below:
            // a step or two back shows it.
            for (int step = 0; shots > 0 && step < 4 && !down && !sentryAhead(mWindow.Read()); ++step) {
                drag(sample::kHudMoveStick, 0, reach, 200ms);
                down = mWindow.WaitFor(3s, [&](WindowPicture const& p) {
                    if (!fallen(p))
                        return false;
                    mWindow.Run(200ms);
                    return fallen(mWindow.Read());
                });
                std::printf("stepped back %d: down %d\n", step + 1, down ? 1 : 0);
            }
            continue;
        }
        if (!aim(s))
            continue;
        // A burst of a few rounds: on a loaded machine a single round's tap and the next aim
        // take longer than the sentry's aim.
        ASSERT_TRUE(mWindow.Press(fireX, fireY));
        mWindow.Run(400ms);
        ASSERT_TRUE(mWindow.Release());
        ++shots;
        mWindow.Run(100ms);
    }
    if (!down)
        mWindow.Show("sentry-standing");
    ASSERT_TRUE(down) << "the player's fire did not bring the sentry down\n" << mWindow.ConsoleTail();
    EXPECT_GE(shots, 1);
    EXPECT_GT(arrowSeen, 20) << "no damage arrow pointed ahead at the sentry";
    // Down, it fires no more: over the next seconds the band grows no stronger.
    mWindow.Run(500ms);
    double const bandDown = HealthBandAlpha(mWindow.Read());
    mWindow.Run(2500ms);
    double const bandLater = HealthBandAlpha(mWindow.Read());
    mWindow.Show("sentry-down");
    EXPECT_GT(bandFought, bandBefore + 0.03) << "his health did not fall";
    EXPECT_LE(bandLater, bandDown + 0.03) << "the player was still being hit after the sentry fell";
    EXPECT_EQ(mWindow.Stop(), 0);
}

// Walked up to the sentry behind the start, the player sees the melee button come, and strikes
// the sentry with it (never firing) until it falls; the sentry, struck and striking back, hurts
// him meanwhile. Far from it, the button is not there.
TEST_F(MissionHudProgram, WalkedUpToTheSentryThePlayerStrikesItDownWithTheMeleeButtonAndIsHurtMeanwhile)
{
    using Clock = std::chrono::steady_clock;
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    ASSERT_TRUE(mWindow.WaitFor(30s, [](WindowPicture const& s) { return !IntroShown(s) && FireButtonShown(s); }))
        << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    EXPECT_FALSE(MeleeButtonShown(mWindow.Read())) << "a melee button at the start, far from any enemy";
    int const magazine = SteadyMagazineBar();
    double const bandBefore = HealthBandAlpha(mWindow.Read());
    SentryApproach approach(mWindow);
    bool const found = approach.TurnRoundToTheSentry();
    if (!found)
        mWindow.Show("melee-sentry-not-found");
    ASSERT_TRUE(found) << "turning round showed no sentry\n" << mWindow.ConsoleTail();
    EXPECT_FALSE(MeleeButtonShown(mWindow.Read())) << "a melee button with the sentry still far";

    // Kept under the crosshair and walked up to in short steps until the melee button shows on
    // two pictures; each step a second at most, the way from the start to it being short (a
    // longer one carried him on into its reach before he could strike).
    double band = 0;
    auto const meleeTwice = [&](WindowPicture const& s) {
        band = std::max(band, HealthBandAlpha(s));
        if (!MeleeButtonShown(s))
            return false;
        mWindow.Run(200ms);
        return MeleeButtonShown(mWindow.Read());
    };
    bool inReach = false;
    int pushes = 0;
    for (auto const deadline = Clock::now() + 120s; Clock::now() < deadline && !inReach;) {
        WindowPicture const s = mWindow.Read();
        if (!s.Valid() || NearestSoldier(s).x < 0)
            continue;
        if (meleeTwice(s)) {
            inReach = true;
            continue;
        }
        if (!approach.Aim(s))
            continue;
        ++pushes;
        approach.WalkAheadUntil(1000ms, [&](WindowPicture const& p) {
            band = std::max(band, HealthBandAlpha(p));
            return MeleeButtonShown(p);
        });
        std::printf("push %d: band %.2f, soldier %d tall\n", pushes, band, NearestSoldier(mWindow.Read()).height);
        for (int i = 0; i < 4 && !inReach; ++i) {
            mWindow.Run(100ms);
            inReach = meleeTwice(mWindow.Read());
        }
    }
    mWindow.Show("melee-in-reach");
    ASSERT_TRUE(inReach) << "walking up to the sentry showed no melee button\n" << mWindow.ConsoleTail();
    // In reach, it fights him: its hit awaited before he strikes, since two quick strikes can
    // fell it before it answers on a machine whose frames run slower than the clock.
    bool const answered = mWindow.WaitFor(20s, [&](WindowPicture const& p) {
        band = std::max(band, HealthBandAlpha(p));
        return band > bandBefore + 0.03;
    });
    std::printf("in reach; answered %d, band %.2f\n", answered ? 1 : 0, band);

    // Struck while the button shows, until the sentry lies before him (two pictures running):
    // its health takes two of his strikes.
    int strikes = 0;
    bool down = false;
    for (auto const deadline = Clock::now() + 60s; Clock::now() < deadline && !down;) {
        WindowPicture const s = mWindow.Read();
        if (!s.Valid())
            continue;
        band = std::max(band, HealthBandAlpha(s));
        if (!FireButtonShown(s) && !FireButtonShown(mWindow.Read())) {
            mWindow.Keep(s, "melee-killed-player");
            FAIL() << "the sentry killed the player after " << strikes << " strikes";
        }
        // Fallen at his feet it is out of the view below, and offers no strike.
        auto const gone = [](WindowPicture const& p) { return !SentryApproach::SentryAhead(p) && !MeleeButtonShown(p); };
        if (strikes > 0 && gone(s)) {
            mWindow.Run(300ms);
            WindowPicture const again = mWindow.Read();
            down = gone(again);
            SoldierSpot const at = NearestSoldier(again);
            std::printf("gone after %d strikes: down %d, soldier at %d top %d height %d\n", strikes, down ? 1 : 0, at.x, at.top, at.height);
            continue;
        }
        if (!MeleeButtonShown(s)) {
            mWindow.Run(100ms);
            continue;
        }
        TapHud(sample::kHudMeleeButton);
        ++strikes;
        std::printf("strike %d: band %.2f\n", strikes, band);
        // The strike's clip runs before the next one.
        mWindow.Run(std::chrono::milliseconds(sample::kArmsMeleeClipMs + 200));
    }
    if (!down)
        mWindow.Show("melee-sentry-standing");
    ASSERT_TRUE(down) << "the melee button's strikes did not bring the sentry down after " << strikes << "\n"
                      << mWindow.ConsoleTail();
    // A step or two back, it lies before him below the eye's height.
    bool lying = false;
    for (int step = 0; step < 4 && !lying; ++step) {
        approach.Drag(sample::kHudMoveStick, 0, SentryApproach::Reach(), 200ms);
        lying = mWindow.WaitFor(3s, [this](WindowPicture const& p) {
            if (!SentryApproach::Fallen(p))
                return false;
            mWindow.Run(200ms);
            return SentryApproach::Fallen(mWindow.Read());
        });
    }
    mWindow.Show("melee-sentry-down");
    EXPECT_TRUE(lying) << "stepped back, the player saw no sentry lying before him";
    EXPECT_GE(strikes, 2) << "one strike of the player's felled the sentry, which takes two";
    EXPECT_GT(band, bandBefore + 0.03) << "the sentry, struck, never hurt the player";
    // Not a round fired: the magazine's bar as long as at the start.
    EXPECT_NEAR(SteadyMagazineBar(), magazine, 2) << "the sentry fell to fire, not to strikes";
    EXPECT_FALSE(MeleeButtonShown(mWindow.Read())) << "the melee button stayed over the fallen sentry";
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The move stick's knob drawn where its tip stands (HUD units off the stick's centre): paler than
// the floor and the stick's base under it.
bool MoveKnobAt(WindowPicture const& s, int dx, int dy)
{
    auto const p = s.At(Hud(sample::kHudMoveStick[0] + dx), Hud(sample::kHudMoveStick[1] + dy));
    return p[0] > 140 && p[1] > 140 && p[2] > 140;
}

// The grenade button, which the mission's player, carrying none, never has.
bool GrenadeButtonShown(WindowPicture const& s)
{
    int const h = sample::kHudGrenadeHalfSize - 6;
    return CloseColour(s.At(Hud(sample::kHudGrenadeButton[0] - h), Hud(sample::kHudGrenadeButton[1] - h)),
                       sample::kHudGrenadeColour, 14);
}

bool CrouchButtonShown(WindowPicture const& s)
{
    int const h = sample::kHudCrouchHalfSize - 4;
    return CloseColour(s.At(Hud(sample::kHudCrouchButton[0] - h), Hud(sample::kHudCrouchButton[1] - h)),
                       sample::kHudCrouchColour, 14);
}

// The vehicle's violet, every other pixel.
int VehiclePixels(WindowPicture const& s)
{
    int n = 0;
    for (int y = 0; y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2)
            n += CloseColour(s.At(x, y), sample::kVehicleColour, 10) ? 1 : 0;
    return n;
}

// The upper view left of the right stick, where no HUD control stands, every few pixels.
std::vector<std::array<std::uint8_t, 3>> UpperView(WindowPicture const& s)
{
    std::vector<std::array<std::uint8_t, 3>> out;
    for (int y = Hud(70); s.Valid() && y < Hud(150); y += 3)
        for (int x = Hud(260); x < Hud(540); x += 3)
            out.push_back(s.At(x, y));
    return out;
}

// The share in percent of the two views' pixels that differ.
int ChangedShare(std::vector<std::array<std::uint8_t, 3>> const& a, std::vector<std::array<std::uint8_t, 3>> const& b)
{
    std::size_t const n = std::min(a.size(), b.size());
    int changed = 0;
    for (std::size_t i = 0; i < n; ++i)
        changed += CloseColour(a[i], b[i], 40) ? 0 : 1;
    return n ? static_cast<int>(100 * changed / static_cast<int>(n)) : 0;
}

TEST_F(MissionHudProgram, ThePlayerWhoWalksIntoTheNearCornerRidesTheVehicleWithoutTheMoveStickAndGetsItBack)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    ASSERT_TRUE(mWindow.WaitFor(60s, [](WindowPicture const& s) {
        return !IntroShown(s) && FireButtonShown(s) && MoveKnobAt(s, 0, 0) && CrouchButtonShown(s) && !GrenadeButtonShown(s);
    })) << "the HUD with its move stick did not show after the intro\n" << mWindow.ConsoleTail();
    mWindow.Show("vehicle-start");
    EXPECT_GT(VehiclePixels(mWindow.Read()), 50) << "the vehicle in the corner is not drawn";
    // The corner lies ahead and about 30 degrees to the left of the start. The finger pushes
    // past the stick's reach; its knob stands at the reach, that way.
    int const push = sample::kHudStickReach + 20;
    int const fingerX = -push / 2, fingerY = -push * 7 / 8;
    double const length = std::hypot(double(fingerX), double(fingerY));
    int const knobX = int(fingerX * sample::kHudStickReach / length), knobY = int(fingerY * sample::kHudStickReach / length);
    auto const riding = [&](WindowPicture const& s) {
        return FireButtonShown(s) && !MoveKnobAt(s, 0, 0) && !MoveKnobAt(s, knobX, knobY) && !CrouchButtonShown(s);
    };
    // What each picture of the ride's way shows, printed while it changes: a failure's output
    // tells what the window showed and when.
    auto const rideStart = std::chrono::steady_clock::now();
    std::string lastSeen;
    auto const describe = [&](char const* what, WindowPicture const& s) {
        char line[160];
        std::snprintf(line, sizeof line, "fire %d, knob at rest %d, knob pushed %d, crouch %d, violet %d", FireButtonShown(s) ? 1 : 0,
                      MoveKnobAt(s, 0, 0) ? 1 : 0, MoveKnobAt(s, knobX, knobY) ? 1 : 0, CrouchButtonShown(s) ? 1 : 0,
                      VehiclePixels(s) / 100);
        std::string const seen = std::string(what) + ": " + line;
        if (seen != lastSeen)
            std::printf("%s: %.1f s, %s\n", what, std::chrono::duration<double>(std::chrono::steady_clock::now() - rideStart).count(), line);
        lastSeen = seen;
    };
    auto const walking = [](WindowPicture const& s) {
        return FireButtonShown(s) && MoveKnobAt(s, 0, 0) && CrouchButtonShown(s);
    };
    // The first picture of the ride, as he gets in (the vehicle starts at once), and the first
    // with the finger off the stick while it carries him.
    std::optional<WindowPicture> gotIn, inside;
    int const x = Hud(sample::kHudMoveStick[0]), y = Hud(sample::kHudMoveStick[1]);
    bool walked = false;
    // The ride is short: a loaded machine may end it before a picture after the finger's lift
    // shows. Found out of the vehicle at the ride's end then (the view carried from where he got
    // in and standing still), the level is started again for another ride.
    for (int ride = 0; ride < 3 && !inside; ++ride) {
        if (ride > 0) {
            std::printf("the ride was over before a picture after the finger's lift: the level again\n");
            ASSERT_NO_FATAL_FAILURE(programuse::RestartFromThePauseMenu(mWindow));
            ASSERT_TRUE(mWindow.WaitFor(60s, [&](WindowPicture const& s) { return walking(s) && !IntroShown(s); }))
                << "the HUD with its move stick did not show after the restart\n" << mWindow.ConsoleTail();
        }
        gotIn.reset();
        // A push that no frame took, or that ended against a wall short of the zone, is pushed
        // again. The finger is lifted on the first picture of the ride.
        for (int attempt = 0; attempt < 3 && !gotIn; ++attempt) {
            ASSERT_TRUE(mWindow.Press(x, y));
            mWindow.Run(100ms);
            ASSERT_TRUE(mWindow.MoveTo(x + Hud(fingerX), y + Hud(fingerY)));
            walked = walked || mWindow.WaitFor(10s, [&](WindowPicture const& s) { return MoveKnobAt(s, knobX, knobY); });
            mWindow.WaitFor(30s, [&](WindowPicture const& s) {
                describe("walk", s);
                if (riding(s))
                    gotIn = s;
                return gotIn.has_value();
            });
            ASSERT_TRUE(mWindow.Release());
        }
        if (!gotIn)
            break;
        mWindow.Keep(*gotIn, "vehicle-got-in");
        WindowPicture after = mWindow.Read();
        for (int i = 0; i < 10 && !after.Valid(); ++i)
            after = mWindow.Read();
        describe("lifted", after);
        if (riding(after) || !walking(after)) {
            inside = after;
            break;
        }
        // The walking display back: the fault, unless the ride is over (he stands still where it
        // carried him; the view may settle a moment as he gets out).
        int const carried = ChangedShare(UpperView(*gotIn), UpperView(after));
        int moving = 100;
        WindowPicture still = after;
        for (int i = 0; i < 2 && moving >= 3; ++i) {
            mWindow.Run(300ms);
            WindowPicture const later = mWindow.Read();
            describe("lifted, later", later);
            moving = ChangedShare(UpperView(still), UpperView(later));
            still = later;
        }
        std::printf("walking display after the lift: carried %d%%, moving %d%%\n", carried, moving);
        if (carried <= 10 || moving >= 3)
            inside = after;
    }
    EXPECT_TRUE(walked) << "the move stick's knob did not follow the push";
    if (!gotIn)
        mWindow.Show("vehicle-not-reached");
    ASSERT_TRUE(gotIn.has_value()) << "the walk into the near corner did not put the HUD on the vehicle's display\n"
                                   << mWindow.ConsoleTail();
    ASSERT_TRUE(inside.has_value()) << "each ride was over before a picture after the finger's lift showed it\n" << mWindow.ConsoleTail();
    // The finger off, the stick stays away while he rides.
    mWindow.Keep(*inside, "vehicle-riding");
    EXPECT_TRUE(riding(*inside)) << "the move stick came back as soon as the finger left it";
    EXPECT_FALSE(GrenadeButtonShown(*inside)) << "the vehicle's display shows a grenade button he has no grenade for";
    // Out of the vehicle after the ride, his walking display is back, the knob at rest.
    auto const walkingTwice = [&](WindowPicture const& s) {
        describe("ride", s);
        if (!walking(s))
            return false;
        mWindow.Run(300ms);
        return walking(mWindow.Read());
    };
    EXPECT_TRUE(mWindow.WaitFor(60s, walkingTwice)) << "the move stick did not come back after the ride\n"
                                                          << mWindow.ConsoleTail();
    WindowPicture const out = mWindow.Read();
    mWindow.Show("vehicle-left");
    EXPECT_FALSE(GrenadeButtonShown(out)) << "the walking display came back with a grenade button he has no grenade for";
    // The move stick taken from him, he was carried along its way: the view is not where he got in.
    ASSERT_TRUE(gotIn.has_value());
    EXPECT_GT(ChangedShare(UpperView(*gotIn), UpperView(out)), 10) << "the ride did not carry his view along";
}

} // namespace
} // namespace vntest::missionhud

namespace vntest::missionhud {
namespace {

using programuse::GunshipMarkedSlot;
using programuse::GunshipShown;
using programuse::GunshipSlot;

// The zoom's marked slot under "GUNSHIP" (2 for the 20 mm's wide view, 0 for the 105 mm), or -1.
int GunshipZoom(WindowPicture const& s)
{
    int const cx = sample::kHudGunshipText[0] + sample::kHudGunshipZoomOffset[0];
    int const cy = sample::kHudGunshipText[1] + sample::kHudGunshipZoomOffset[1];
    int const w = sample::kHudGunshipZoomSlotWidth;
    for (int k = 0; s.Valid() && k < 3; ++k)
        if (CloseColour(s.At(Hud(cx - w + k * w), Hud(cy)), sample::kHudGunshipMarkColour, 14))
            return k;
    return -1;
}

// The view left of the crosshair, where no HUD control stands (from the start, the first room's
// far wall), every few pixels.
std::vector<std::array<std::uint8_t, 3>> ViewBand(WindowPicture const& s)
{
    std::vector<std::array<std::uint8_t, 3>> out;
    for (int y = Hud(260); s.Valid() && y < Hud(300); y += 3)
        for (int x = Hud(280); x < Hud(380); x += 3)
            out.push_back(s.At(x, y));
    return out;
}

// The share in percent of the band's pixels (or pixel pairs) the rule holds for.
template <typename Rule>
int Share(std::vector<std::array<std::uint8_t, 3>> const& a, std::vector<std::array<std::uint8_t, 3>> const& b, Rule rule)
{
    std::size_t const n = std::min(a.size(), b.size());
    int hits = 0;
    for (std::size_t i = 0; i < n; ++i)
        hits += rule(a[i], b[i]) ? 1 : 0;
    return n ? static_cast<int>(100 * hits / static_cast<int>(n)) : 0;
}

bool GreyPixel(std::array<std::uint8_t, 3> const& p)
{
    return std::abs(int(p[0]) - int(p[1])) <= 8 && std::abs(int(p[1]) - int(p[2])) <= 8;
}

TEST_F(MissionHudProgram, ThePlayerWhoWalksIntoTheFarCornerFliesTheGunshipInvertsItsViewAndWalksOn)
{
    ASSERT_NO_FATAL_FAILURE(StartTheMission());
    ASSERT_TRUE(mWindow.WaitFor(60s, [](WindowPicture const& s) { return !IntroShown(s) && FireButtonShown(s); }))
        << "the HUD did not show after the intro\n" << mWindow.ConsoleTail();
    auto const normal = ViewBand(mWindow.Read());
    mWindow.Show("gunship-start");
    EXPECT_FALSE(GunshipShown(mWindow.Read())) << "the gunship's display shows at the start";
    EXPECT_LT(Share(normal, normal, [](auto p, auto) { return GreyPixel(p); }), 50) << "the room looks grey at the start";
    // The walk into the first room's far corner, until the gunship's display shows twice.
    auto const shownTwice = [this](WindowPicture const& s) {
        if (!GunshipShown(s))
            return false;
        mWindow.Run(300ms);
        return GunshipShown(mWindow.Read());
    };
    bool flying = false;
    ASSERT_NO_FATAL_FAILURE(programrooms::WalkToTheGunship(mWindow, shownTwice, flying));
    if (!flying)
        mWindow.Show("gunship-not-reached");
    ASSERT_TRUE(flying) << "the walk to the far corner did not reach the gunship\n" << mWindow.ConsoleTail();
    // The section is short: the selector's third slot is tapped at once, the 20 mm in hand then
    // (its mark in the first slot, the zoom's widest view). The 105 mm is taken: the selector
    // marks its slot and the zoom its narrowest view, on a later picture too. A tap whose
    // switch did not come is tapped again.
    WindowPicture const first = mWindow.Read();
    int const markedFirst = GunshipMarkedSlot(first), zoomFirst = GunshipZoom(first);
    auto const heavyTaken = [](WindowPicture const& s) { return GunshipMarkedSlot(s) == 2 && GunshipZoom(s) == 0; };
    bool taken = false;
    for (int tap = 0; tap < 3 && !taken; ++tap) {
        TapHud(GunshipSlot(2));
        taken = mWindow.WaitFor(4s, heavyTaken);
    }
    mWindow.Run(300ms);
    WindowPicture const gunship = mWindow.Read();
    mWindow.Show("gunship");
    EXPECT_EQ(markedFirst, 0) << "the selector did not mark the 20 mm first";
    EXPECT_EQ(zoomFirst, 2) << "the zoom did not show the 20 mm's wide view first";
    EXPECT_TRUE(taken) << "a tap on the selector's third slot did not take the 105 mm";
    EXPECT_EQ(GunshipMarkedSlot(gunship), 2) << "the selector's mark left the 105 mm's slot";
    EXPECT_EQ(GunshipZoom(gunship), 0) << "the zoom left the 105 mm's view";
    auto const thermal = ViewBand(gunship);
    EXPECT_GT(Share(thermal, thermal, [](auto p, auto) { return GreyPixel(p); }), 90) << "the gunship's view is not thermal";
    // The colours' switch: each grey turns to its complement; a second tap turns it back.
    auto const inverted = [&thermal](WindowPicture const& s) {
        return Share(thermal, ViewBand(s), [](auto t, auto i) { return std::abs(int(t[1]) + int(i[1]) - 255) <= 24; }) > 80;
    };
    TapHud(sample::kHudGunshipInvertButton);
    EXPECT_TRUE(mWindow.WaitFor(10s, inverted)) << "the colours' switch did not invert the view";
    mWindow.Show("gunship-inverted");
    TapHud(sample::kHudGunshipInvertButton);
    EXPECT_TRUE(mWindow.WaitFor(10s, [&thermal](WindowPicture const& s) {
        return Share(thermal, ViewBand(s), [](auto t, auto b) { return std::abs(int(t[1]) - int(b[1])) <= 16; }) > 80;
    })) << "a second tap did not turn the view back";
    // After its time the gunship's display goes and the room's colours come back. Over the
    // section's ending the selector blinks: on some picture it has faded from the thermal view.
    bool faded = false;
    EXPECT_TRUE(mWindow.WaitFor(60s, [&faded](WindowPicture const& s) {
        int const grey = Share(ViewBand(s), ViewBand(s), [](auto p, auto) { return GreyPixel(p); });
        faded = faded || (s.Valid() && !GunshipShown(s) && grey > 90);
        return !GunshipShown(s) && FireButtonShown(s) && grey < 50;
    })) << "the gunship's display stayed\n" << mWindow.ConsoleTail();
    mWindow.Show("gunship-left");
    EXPECT_TRUE(faded) << "the gunship's selector did not blink before the display went";
    // His walking display back whole, without the grenade button he has no grenade for.
    EXPECT_TRUE(mWindow.WaitFor(10s, [](WindowPicture const& s) { return CrouchButtonShown(s) && MoveKnobAt(s, 0, 0); }))
        << "the walking display did not come back after the gunship\n" << mWindow.ConsoleTail();
    mWindow.Run(500ms);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(GrenadeButtonShown(mWindow.Read())) << "the way back from the gunship showed a grenade button";
        mWindow.Run(300ms);
    }
}

} // namespace
} // namespace vntest::missionhud
