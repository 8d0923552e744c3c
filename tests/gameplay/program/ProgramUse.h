#pragma once
// The HUD's fire and use buttons, the target's health bar, the countdown, the hint's panel, the
// cutscene's bar, the radio's panel and the intro's panel as the program's window shows them in
// the mission, the way from the title screen to the mission's Start, the failure's Retry and the
// walk up to an object until its use button shows: what the mission's program tests share.
#include "gameplay/program/ProgramHudText.h"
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

namespace vntest::programuse {

namespace sample = vntools::sample;
using namespace std::chrono_literals;

// HUD units to the window's pixels.
inline int Hud(int units)
{
    return units * WindowPicture::kHeight / sample::kMenuStageHeight;
}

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

// The objective's target's health bar: its green along the bar's middle row, in pixels.
inline int TargetHealthBar(WindowPicture const& s)
{
    int n = 0;
    int const y = Hud(sample::kHudHealthBar[1]);
    for (int x = Hud(sample::kHudHealthBar[0]) - 2; s.Valid() && x < Hud(sample::kHudHealthBar[0] + sample::kHudHealthBarLength) + 2; ++x)
        n += CloseColour(s.At(x, y), sample::kHudHealthColour, 20) ? 1 : 0;
    return n;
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

// From the title screen through Play and "Three Rooms" to the mission's Start, tapped; the
// intro then shows over the level and goes after its time.
inline void StartTheMission(ProgramWindow& window)
{
    ASSERT_TRUE(window.Open(VN_PROGRAM, {})) << window.WhyNot();
    ASSERT_TRUE(window.ReachMainMenu()) << window.WhyNot();
    ASSERT_TRUE(window.ChooseTheMission()) << window.WhyNot() << "\n" << window.ConsoleTail();
    window.TapIn(kMissionStart);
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

} // namespace vntest::programuse
