#pragma once
// The HUD's fire and use buttons, the target's health bar, the magazine's bar, the gunship's
// selector, the countdown, the hint's panel, the cutscene's bar, the radio's panel and the
// intro's panel as the program's window shows them in the mission, the way from the title screen
// to the mission's Start, the pause menu and its Restart, the failure's Retry, the walk up to
// an object until its use button shows and a held walk until a picture shows what it walks to:
// what the mission's program tests share.
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramMenus.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vntest::programuse {

namespace sample = vntools::sample;
using namespace std::chrono_literals;

// HUD units to the window's pixels.
inline constexpr auto& Hud = programhudtext::HudPx;

inline int PixelsNear(WindowPicture const& s, std::array<std::uint8_t, 3> colour, int tolerance, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = std::max(y0, 0); s.Valid() && y < std::min(y1, WindowPicture::kHeight); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, WindowPicture::kWidth); ++x)
            n += CloseColour(s.At(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

inline bool SquareShown(WindowPicture const& s, std::array<int, 2> const& at, int half, std::array<std::uint8_t, 3> colour)
{
    int const x = Hud(at[0]), y = Hud(at[1]), h = Hud(half) - 4;
    return PixelsNear(s, colour, 14, x - h, y - h, x + h, y + h) > h * h * 3;
}

inline bool FireButtonShown(WindowPicture const& s)
{
    return SquareShown(s, sample::kHudFireButton, sample::kHudFireHalfSize, sample::kHudFireColour);
}

// How many of a square's centre and its four points `inset` HUD units inside its corners show
// its colour.
inline int SquarePointsShown(WindowPicture const& s, std::array<int, 2> const& at, int half, std::array<std::uint8_t, 3> colour,
                             int inset)
{
    if (!s.Valid())
        return 0;
    int const h = half - inset;
    int n = 0;
    for (auto const& p : {std::array<int, 2>{0, 0}, {-h, -h}, {h, -h}, {-h, h}, {h, h}})
        n += CloseColour(s.At(Hud(at[0] + p[0]), Hud(at[1] + p[1])), colour, 14) ? 1 : 0;
    return n;
}

// The fire button at its centre and near each corner: drawn whole, or anything of it drawn.
inline bool FireButtonWholeShown(WindowPicture const& s)
{
    return SquarePointsShown(s, sample::kHudFireButton, sample::kHudFireHalfSize, sample::kHudFireColour, 8) == 5;
}

inline bool FireButtonPartShown(WindowPicture const& s)
{
    return SquarePointsShown(s, sample::kHudFireButton, sample::kHudFireHalfSize, sample::kHudFireColour, 8) > 0;
}

// The fire button's centre alone.
inline bool FireButtonCentreShown(WindowPicture const& s)
{
    return s.Valid() && CloseColour(s.At(Hud(sample::kHudFireButton[0]), Hud(sample::kHudFireButton[1])), sample::kHudFireColour, 14);
}

// How many pixels of a square of HUD units about `at` show a colour.
inline int SquarePixels(WindowPicture const& s, std::array<int, 2> const& at, int half, std::array<std::uint8_t, 3> colour)
{
    return PixelsNear(s, colour, 14, Hud(at[0] - half), Hud(at[1] - half), Hud(at[0] + half), Hud(at[1] + half));
}

inline bool UseButtonShown(WindowPicture const& s)
{
    return SquareShown(s, sample::kHudUseButton, sample::kHudUseHalfSize, sample::kHudUseColour);
}

// The share of the cutscene's dark bar along the window's foot its colour covers: four rows about
// its middle, the Skip at its right aside.
inline double CutsceneBarShare(WindowPicture const& s)
{
    int const y = WindowPicture::Y((sample::kCutsceneBar[1] + sample::kCutsceneBar[3]) / 2);
    int const x0 = WindowPicture::X(sample::kCutsceneBar[0] + 20), x1 = WindowPicture::X(sample::kCutsceneSkipButton[0] - 20);
    return s.Valid() ? double(PixelsNear(s, sample::kCutsceneBarsColour, 10, x0, y - 2, x1, y + 2)) / (4 * (x1 - x0)) : 0;
}

// A cutscene the player may skip: most of the bar, and its Skip.
inline bool CutsceneBarShown(WindowPicture const& s)
{
    return CutsceneBarShare(s) > 0.75 && s.HasButton(sample::kCutsceneSkipButton);
}

inline bool RadioShown(WindowPicture const& s)
{
    auto const& p = sample::kHudDialogPanel;
    return PixelsNear(s, sample::kHudDialogColour, 12, Hud(p[0]), Hud(p[1]), Hud(p[2]), Hud(p[3])) >
           (Hud(p[2]) - Hud(p[0])) * (Hud(p[3]) - Hud(p[1])) / 3;
}

// The hint's blue panel under the message line, over a third of it.
inline bool HintShown(WindowPicture const& s)
{
    auto const& p = sample::kHudHintPanel;
    return PixelsNear(s, sample::kHudHintColour, 12, Hud(p[0]), Hud(p[1]), Hud(p[2]), Hud(p[3])) >
           (Hud(p[2]) - Hud(p[0])) * (Hud(p[3]) - Hud(p[1])) / 3;
}

// The objective's target's health bar: its green along the bar's middle row, in pixels, from
// `margin` pixels before its start to as many past its end.
inline int TargetHealthBar(WindowPicture const& s, int margin = 2)
{
    int n = 0;
    int const y = Hud(sample::kHudHealthBar[1]);
    for (int x = Hud(sample::kHudHealthBar[0]) - margin;
         s.Valid() && x < Hud(sample::kHudHealthBar[0] + sample::kHudHealthBarLength) + margin; ++x)
        n += CloseColour(s.At(x, y), sample::kHudHealthColour, 20) ? 1 : 0;
    return n;
}

// The magazine's bar under the rounds: its longest row of amber pixels.
inline int MagazineBar(WindowPicture const& s)
{
    int const x0 = Hud(sample::kHudAmmoPanel[0] - sample::kHudAmmoHalfWidth);
    int const x1 = Hud(sample::kHudAmmoPanel[0] + sample::kHudAmmoHalfWidth);
    int const y1 = std::min(WindowPicture::kHeight, Hud(sample::kHudAmmoPanel[1] + sample::kHudAmmoHalfHeight));
    int longest = 0;
    for (int y = Hud(sample::kHudAmmoPanel[1]); y < y1; ++y) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += CloseColour(s.At(x, y), sample::kHudMagazineColour, 30) ? 1 : 0;
        longest = std::max(longest, n);
    }
    return longest;
}

// A slot's centre on the gunship's weapon selector (k from 0).
inline std::array<int, 2> GunshipSlot(int k)
{
    return {sample::kHudGunshipSelector[0] + k * sample::kHudGunshipSlotWidth + sample::kHudGunshipSlotWidth / 2,
            sample::kHudGunshipSelector[1] + sample::kHudGunshipSelectorHeight / 2};
}

// The gunship's weapon selector: each slot's panel colour, or the mark of the gun in hand in
// one of them; -1 when not shown.
inline int GunshipMarkedSlot(WindowPicture const& s)
{
    if (!s.Valid())
        return -1;
    int marked = -1;
    for (int k = 0; k < 3; ++k) {
        std::array<std::uint8_t, 3> const p = s.At(Hud(GunshipSlot(k)[0]), Hud(GunshipSlot(k)[1]));
        if (CloseColour(p, sample::kHudGunshipMarkColour, 14) && marked < 0)
            marked = k;
        else if (!CloseColour(p, sample::kHudGunshipSelectorColour, 14))
            return -1;
    }
    return marked;
}

inline bool GunshipShown(WindowPicture const& s)
{
    return GunshipMarkedSlot(s) >= 0;
}

// The HUD's countdown under the health bar, read as text ("" while none shows).
inline std::string Countdown(WindowPicture const& s)
{
    if (!s.Valid())
        return {};
    return programhudtext::ReadText(s, Hud(sample::kHudTimer[0] - 20), Hud(sample::kHudTimer[1] - 4),
                                    Hud(sample::kHudTimer[0] + sample::kHudTimerWidth + 20),
                                    Hud(sample::kHudTimer[1] + sample::kHudTimerHeight + 4), U"0123456789:");
}

// The intro's panel near its corners (most of them: the loading panel has text there too, in
// another colour).
inline bool IntroPanelShown(WindowPicture const& s)
{
    int const(&p)[4] = sample::kIntroPanel;
    int n = 0;
    for (int x : {p[0] + 6, p[2] - 6})
        for (int y : {p[1] + 6, p[3] - 6})
            n += CloseColour(s.At(WindowPicture::X(x), WindowPicture::Y(y)), sample::kMenuPanelColour, 6) ? 1 : 0;
    return n >= 3;
}

// The mission's briefing's Start button.
inline constexpr int kMissionStart[4] = {330, 440, 630, 520};

// From the main menu through Play and "Three Rooms" to the mission's Start, tapped.
inline void StartTheMissionFromTheMainMenu(ProgramWindow& window)
{
    ASSERT_TRUE(window.ChooseTheMission()) << window.WhyNot() << "\n" << window.ConsoleTail();
    window.TapIn(kMissionStart);
}

// The program started (with `environment`), then from the title screen through Play and "Three
// Rooms" to the mission's Start, tapped; the intro then shows over the level and goes after its
// time.
inline void StartTheMission(ProgramWindow& window, std::map<std::string, std::string> const& environment = {})
{
    ASSERT_TRUE(window.Open(VN_PROGRAM, environment)) << window.WhyNot();
    ASSERT_TRUE(window.ReachMainMenu()) << window.WhyNot();
    ASSERT_NO_FATAL_FAILURE(StartTheMissionFromTheMainMenu(window));
}

// The pause menu: its Resume and Quit.
inline constexpr int kPauseResume[4] = {330, 200, 630, 270};
inline constexpr int kPauseQuit[4] = {330, 400, 630, 470};
inline bool PauseMenuShown(WindowPicture const& s)
{
    return s.HasButton(kPauseResume) && s.HasButton(kPauseQuit);
}

// The pause menu's Restart.
inline std::array<int, 4> PauseRestartButton()
{
    static std::vector<sample::MenuScreen> const screens = sample::InGameScreens();
    sample::MenuButton const& restart = programmenus::Button(programmenus::Screen(screens, "menu_IGM"), "btn_restart");
    return {restart.x0, restart.y0, restart.x1, restart.y1};
}

// The menu key pauses (pressed again until the pause menu shows its Restart and still does a
// second later, which a loaded machine may be slow to take).
inline void PauseTheMission(ProgramWindow& window)
{
    std::array<int, 4> const button = PauseRestartButton();
    int const restartAt[4] = {button[0], button[1], button[2], button[3]};
    bool paused = false;
    auto const pausedShown = [&restartAt](WindowPicture const& s) { return PauseMenuShown(s) && s.HasButton(restartAt); };
    for (int attempt = 0; attempt < 4 && !paused; ++attempt) {
        window.Key("Pause");
        // Still paused a second later: a key pressed again while the first was on its way
        // resumes at once.
        paused = window.WaitFor(10s, pausedShown);
        window.Run(1s);
        paused = paused && pausedShown(window.Read());
    }
    ASSERT_TRUE(paused) << "the menu key did not pause\n" << window.ConsoleTail();
}

// The mission's loading screen's Start, offered as at the first start, tapped until the screen
// goes.
inline void TapTheLoadedMissionsStart(ProgramWindow& window, char const* how)
{
    auto const startOffered = [](WindowPicture const& s) { return s.HasButton(kMissionStart); };
    ASSERT_TRUE(window.WaitFor(90s, startOffered)) << how << " did not offer the level's Start\n" << window.ConsoleTail();
    ASSERT_TRUE(window.TapInUntil(kMissionStart, startOffered, [&](WindowPicture const& s) { return s.Valid() && !startOffered(s); }))
        << "Start did not take the loading screen away\n" << window.ConsoleTail();
}

// Paused (PauseTheMission), Restart is tapped until the menu goes; the level loads again and its
// Start is tapped.
inline void RestartFromThePauseMenu(ProgramWindow& window)
{
    std::array<int, 4> const button = PauseRestartButton();
    int const restartAt[4] = {button[0], button[1], button[2], button[3]};
    ASSERT_NO_FATAL_FAILURE(PauseTheMission(window));
    ASSERT_TRUE(window.TapInUntil(restartAt, PauseMenuShown, [](WindowPicture const& s) { return s.Valid() && !PauseMenuShown(s); }))
        << "Restart did not take the pause menu away\n" << window.ConsoleTail();
    ASSERT_NO_FATAL_FAILURE(TapTheLoadedMissionsStart(window, "the restart"));
}

// The program stopped and opened again on the same home, then from its title screen Play, the
// list's "Continue" and the loaded mission's Start: the mission goes on from its saved
// checkpoint.
inline void ReopenAndContinue(ProgramWindow& window)
{
    EXPECT_EQ(window.Stop(), 0);
    ASSERT_TRUE(window.Open(VN_PROGRAM, {})) << window.WhyNot();
    ASSERT_TRUE(window.ReachMainMenu()) << window.WhyNot();
    ASSERT_TRUE(window.TapInUntil(kPlayButton, MainMenuShown, MissionListShown)) << "Play did not show the list of missions";
    // The list's show frame answers first: a few frames for it to draw.
    window.Run(1500ms);
    ASSERT_TRUE(window.Read().HasButton(sample::kContinueButton)) << "no Continue on the list\n" << window.ConsoleTail();
    ASSERT_TRUE(window.TapInUntil(sample::kContinueButton, MissionListShown, [](WindowPicture const& s) { return !MissionListShown(s); },
                                  120s, 45s))
        << "Continue did not leave the list of missions";
    ASSERT_NO_FATAL_FAILURE(TapTheLoadedMissionsStart(window, "Continue"));
}

// The failure's Retry button, and the failure showing it.
inline constexpr int kMissionRetry[4] = {330, 280, 630, 350};
inline bool FailureShown(WindowPicture const& s)
{
    return s.Valid() && s.HasButton(kMissionRetry);
}

// Retry tapped, again while the failure stays, until the failure goes.
inline void TapRetry(ProgramWindow& window)
{
    ASSERT_TRUE(window.TapInUntil(kMissionRetry, FailureShown, [](WindowPicture const& s) { return s.Valid() && !FailureShown(s); }))
        << "Retry did not take the failure away\n" << window.ConsoleTail();
}

// Walked straight ahead in pushes of the move stick until the use button shows on two pictures
// while he stands: `inReach` says whether it did. Each push is held for its time within one run
// of xdotool: a walk held until a picture showed the button went on as long as a loaded machine
// took to read it and start the lift, past the object. A push that left the view as it was (no
// frame drawn in it) is held longer.
inline void WalkUpUntilUseShows(ProgramWindow& window, bool& inReach)
{
    using Clock = std::chrono::steady_clock;
    int const reach = Hud(sample::kHudStickReach + 20);
    int const x = Hud(sample::kHudMoveStick[0]), y = Hud(sample::kHudMoveStick[1]);
    std::chrono::milliseconds hold = 300ms;
    inReach = false;
    for (auto const deadline = Clock::now() + 120s; Clock::now() < deadline && !inReach;) {
        WindowPicture const before = window.Read();
        if (UseButtonShown(before)) {
            window.Run(300ms);
            inReach = UseButtonShown(window.Read());
            if (inReach)
                break;
        }
        ASSERT_TRUE(window.Nudge(x, y, 0, -reach * 3 / 4, hold));
        window.Run(150ms);
        WindowPicture const after = window.Read();
        hold = after.Valid() && before.Valid() && after.rgb == before.rgb ? std::min(hold * 2, std::chrono::milliseconds(1200)) : 300ms;
    }
}

// The movement stick held pushed by (dx, dy) window pixels until a picture shows `there`, at
// most for `limit`; whether one did.
inline bool WalkUntil(ProgramWindow& window, int dx, int dy, std::chrono::seconds limit,
                      std::function<bool(WindowPicture const&)> const& there)
{
    int const x = Hud(sample::kHudMoveStick[0]), y = Hud(sample::kHudMoveStick[1]);
    if (!window.Press(x, y))
        return false;
    window.Run(100ms);
    bool const came = window.MoveTo(x + dx, y + dy) && window.WaitFor(limit, there);
    return window.Release() && came;
}

// With the HUD gone, whether the failure screen comes (the guard's fire on the way).
inline bool Died(ProgramWindow& window)
{
    if (FireButtonShown(window.Read()))
        return false;
    window.WaitFor(60s, [](WindowPicture const& s) { return FailureShown(s) || FireButtonShown(s); });
    return FailureShown(window.Read());
}

} // namespace vntest::programuse
