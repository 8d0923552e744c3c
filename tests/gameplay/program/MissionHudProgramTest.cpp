// The HUD over the mission as the player sees it in the program's window: its controls and its
// always-visible mark hidden under the intro and the pause menu, shown in play; its debug button
// draws the frame's figures in a line across the top of the window and takes them away again; its
// crouch button lowers the view and raises it again; a player lying dead keeps only the mark.
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace vntest::missionhud {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;

constexpr int kWidth = WindowPicture::kWidth;
constexpr int kHeight = WindowPicture::kHeight;

int const kStart[4] = {330, 440, 630, 520};
// The pause menu's Resume and Quit.
int const kResume[4] = {330, 200, 630, 270};
int const kQuit[4] = {330, 400, 630, 470};

// HUD units to the window's pixels.
int Hud(int units)
{
    return units * kHeight / sample::kMenuStageHeight;
}

// The HUD's fire button near its centre and its four corners.
bool FireButtonShown(WindowPicture const& s)
{
    int const c[2] = {sample::kHudFireButton[0], sample::kHudFireButton[1]};
    int const h = sample::kHudFireHalfSize - 8;
    for (auto const& p : {std::array<int, 2>{0, 0}, {-h, -h}, {h, -h}, {-h, h}, {h, h}})
        if (!CloseColour(s.At(Hud(c[0] + p[0]), Hud(c[1] + p[1])), sample::kHudFireColour, 14))
            return false;
    return true;
}

// Any of the HUD's fire button, or its ammunition panel's amber bar: what the HUD draws.
bool AnyHudShown(WindowPicture const& s)
{
    int const c[2] = {sample::kHudFireButton[0], sample::kHudFireButton[1]};
    int const h = sample::kHudFireHalfSize - 8;
    for (auto const& p : {std::array<int, 2>{0, 0}, {-h, -h}, {h, -h}, {-h, h}, {h, h}})
        if (CloseColour(s.At(Hud(c[0] + p[0]), Hud(c[1] + p[1])), sample::kHudFireColour, 14))
            return true;
    return false;
}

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
int MagazineBar(WindowPicture const& s)
{
    int const x0 = Hud(sample::kHudAmmoPanel[0] - sample::kHudAmmoHalfWidth);
    int const x1 = Hud(sample::kHudAmmoPanel[0] + sample::kHudAmmoHalfWidth);
    int longest = 0;
    for (int y = Hud(sample::kHudAmmoPanel[1]); y < std::min(kHeight, Hud(sample::kHudAmmoPanel[1] + sample::kHudAmmoHalfHeight));
         ++y) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += CloseColour(s.At(x, y), sample::kHudMagazineColour, 30) ? 1 : 0;
        longest = std::max(longest, n);
    }
    return longest;
}

bool PauseMenuShown(WindowPicture const& s)
{
    return s.HasButton(kResume) && s.HasButton(kQuit);
}

// The intro's panel near its corners.
bool IntroShown(WindowPicture const& s)
{
    int const(&p)[4] = sample::kIntroPanel;
    int n = 0;
    for (int x : {p[0] + 6, p[2] - 6})
        for (int y : {p[1] + 6, p[3] - 6})
            n += CloseColour(s.At(WindowPicture::X(x), WindowPicture::Y(y)), sample::kMenuPanelColour, 6) ? 1 : 0;
    return n >= 3;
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
        ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {})) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ChooseTheMission()) << mWindow.WhyNot() << "\n" << mWindow.ConsoleTail();
        mWindow.TapIn(kStart);
    }

    // A finger on a point of the HUD (its units), held a moment as a tap.
    void TapHud(std::array<int, 2> const& at)
    {
        ASSERT_TRUE(mWindow.Press(Hud(at[0]), Hud(at[1])));
        mWindow.Run(150ms);
        ASSERT_TRUE(mWindow.Release());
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
// always-visible mark, in slow motion, until the mission's failure shows with its Retry.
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
    // The movement stick pulled back walks him backwards; a pull may fall before the controls
    // answer on a loaded machine, so he pulls again while the HUD still shows.
    int const x = Hud(sample::kHudMoveStick[0]), y = Hud(sample::kHudMoveStick[1]);
    bool died = false;
    for (int attempt = 0; attempt < 4 && !died; ++attempt) {
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        ASSERT_TRUE(mWindow.MoveTo(x, y + Hud(sample::kHudStickReach + 20)));
        for (auto const end = std::chrono::steady_clock::now() + 4s; std::chrono::steady_clock::now() < end && !died;) {
            died = dead(mWindow.Read());
            mWindow.Run(50ms);
        }
        ASSERT_TRUE(mWindow.Release());
    }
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
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::missionhud
