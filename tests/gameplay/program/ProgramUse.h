#pragma once
// The HUD's buttons, the cutscene's bar and the radio's panel as the program's window shows them
// in the mission, and the walk up to an object until its use button shows: what the tests of the
// objects a player uses in a cutscene (the console, the valve) share.
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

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

inline bool UseButtonShown(WindowPicture const& s)
{
    return SquareShown(s, sample::kHudUseButton, sample::kHudUseHalfSize, sample::kHudUseColour);
}

inline bool CutsceneBarShown(WindowPicture const& s)
{
    int const y = WindowPicture::Y((sample::kCutsceneBar[1] + sample::kCutsceneBar[3]) / 2);
    int const x0 = WindowPicture::X(sample::kCutsceneBar[0] + 20), x1 = WindowPicture::X(sample::kCutsceneSkipButton[0] - 20);
    return s.Valid() && PixelsNear(s, sample::kCutsceneBarsColour, 10, x0, y - 2, x1, y + 2) > (x1 - x0) * 3 &&
           s.HasButton(sample::kCutsceneSkipButton);
}

inline bool RadioShown(WindowPicture const& s)
{
    auto const& p = sample::kHudDialogPanel;
    return PixelsNear(s, sample::kHudDialogColour, 12, Hud(p[0]), Hud(p[1]), Hud(p[2]), Hud(p[3])) >
           (Hud(p[2]) - Hud(p[0])) * (Hud(p[3]) - Hud(p[1])) / 3;
}

// Walked straight ahead (three tries) until the use button shows on two pictures, and still
// once he stands: `inReach` says whether it did.
inline void WalkUpUntilUseShows(ProgramWindow& window, bool& inReach)
{
    int const reach = Hud(sample::kHudStickReach + 20);
    auto const useShownTwice = [&window](WindowPicture const& s) {
        if (!UseButtonShown(s))
            return false;
        window.Run(200ms);
        return UseButtonShown(window.Read());
    };
    inReach = false;
    for (int attempt = 0; attempt < 3 && !inReach; ++attempt) {
        int const x = Hud(sample::kHudMoveStick[0]), y = Hud(sample::kHudMoveStick[1]);
        ASSERT_TRUE(window.Press(x, y));
        window.Run(100ms);
        ASSERT_TRUE(window.MoveTo(x, y - reach * 3 / 4));
        inReach = window.WaitFor(20s, useShownTwice);
        ASSERT_TRUE(window.Release());
        window.Run(300ms);
        inReach = inReach && UseButtonShown(window.Read());
    }
}

} // namespace vntest::programuse
