#pragma once
// Fingers on the program's 1024 x 600 screen, sent through the framework's event path as a real
// finger's touches go, with the game's frames between them; and where the movies' stage and
// the HUD's units fall on that screen.
#include "gameplay/sample/SampleGame.h"
#include "gameplay/sample/SampleMesaRun.h"

#include "vnf/events/CoreEvent.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sampletest {

struct ScreenPoint {
    int x = 0, y = 0;
};

// The menus' 960 x 640 stage kept in its aspect: 600 / 640 of its size, centred across the width.
inline ScreenPoint StageOnScreen(float stageX, float stageY)
{
    constexpr float kScale = 600.0f / 640.0f;
    constexpr float kLeft = (1024.0f - 960.0f * kScale) / 2.0f;
    return {static_cast<int>(std::lround(kLeft + stageX * kScale)), static_cast<int>(std::lround(stageY * kScale))};
}

// HUD units (the 960 x 640 reference screen) fitted to the screen's height, from its left edge.
inline ScreenPoint HudOnScreen(float hudX, float hudY)
{
    constexpr float kHudPerPixel = 640.0f / 600.0f;
    return {static_cast<int>(std::lround(hudX / kHudPerPixel)), static_cast<int>(std::lround(hudY / kHudPerPixel))};
}

// The pixels of the last Mesa frame near `colour` in a HUD box (x0, y0, x1, y1 in HUD units).
inline int HudBoxPixels(std::array<int, 4> box, std::array<std::uint8_t, 3> colour, int tolerance)
{
    ScreenPoint const a = HudOnScreen(float(box[0]), float(box[1]));
    ScreenPoint const b = HudOnScreen(float(box[2]), float(box[3]));
    int n = 0;
    for (int y = std::max(a.y, 0); y < std::min(b.y, kMesaHeight); ++y)
        for (int x = std::max(a.x, 0); x < std::min(b.x, kMesaWidth); ++x)
            n += NearColour(MesaPixel(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

class Fingers {
public:
    explicit Fingers(SampleGame& game) : m_game(game) {}

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            m_game.Frame();
    }
    // A finger put down at p; its id for the moves and the lift.
    std::uint32_t Down(ScreenPoint p)
    {
        std::uint32_t const id = ++m_lastId;
        Send(vnf::IET_TOUCHPAD_BEGAN, id, p);
        return id;
    }
    void Move(std::uint32_t id, ScreenPoint p) { Send(vnf::IET_TOUCHPAD_MOVED, id, p); }
    void Up(std::uint32_t id, ScreenPoint p) { Send(vnf::IET_TOUCHPAD_ENDED, id, p); }
    // Down, held a few frames, up, and frames for what it set off.
    void Tap(ScreenPoint p)
    {
        std::uint32_t const id = Down(p);
        Frames(3);
        Up(id, p);
        Frames(8);
    }
    // A tap on a movie's button, above its label.
    void Tap(vntools::sample::MenuButton const& button)
    {
        Tap(StageOnScreen(static_cast<float>(button.x0 + button.x1) / 2.0f, static_cast<float>(button.y0) + 8.0f));
    }

private:
    void Send(vnf::InputEventType type, std::uint32_t id, ScreenPoint p)
    {
        vnf::TouchPadEvent touch;
        touch.type = type;
        touch.touchId = id;
        touch.position = {static_cast<short>(p.x), static_cast<short>(p.y)};
        m_game.OnEvent(touch);
    }

    SampleGame& m_game;
    std::uint32_t m_lastId = 0;
};

// The movement stick held pushed all the way (forward or back) for up to frames frames, or until
// done says so, then let go.
template <typename Done>
void HoldMoveStick(SampleGame& game, bool forward, int frames, Done done)
{
    namespace sample = vntools::sample;
    Fingers fingers(game);
    auto stick = [](int dy) {
        return HudOnScreen(static_cast<float>(sample::kHudMoveStick[0]), static_cast<float>(sample::kHudMoveStick[1] + dy));
    };
    int const push = (sample::kHudStickReach + 20) * (forward ? -1 : 1);
    std::uint32_t const thumb = fingers.Down(stick(0));
    fingers.Frames(1);
    fingers.Move(thumb, stick(push));
    for (int i = 0; i < frames && !done(); ++i)
        game.Frame();
    fingers.Up(thumb, stick(push));
}

// From the title screen to the multiplayer menus' first screen, as a player taps his way there.
inline void TapToTheMultiplayerMenus(Fingers& fingers)
{
    namespace sample = vntools::sample;
    std::vector<sample::MenuScreen> const main = sample::MainMenuScreens();
    fingers.Frames(6);
    fingers.Tap(*sample::FindButton(*sample::FindScreen(main, "menu_Logo"), "btn_start"));
    fingers.Tap(*sample::FindButton(*sample::FindScreen(main, "menu_StartMenu"), "btn_multiplayer"));
    fingers.Frames(6);
}

// The two fingers a player sprints with: one on the HUD's sprint stick, then a thumb on the
// movement stick pushing it ahead past its reach; where each stays.
struct SprintFingers {
    std::uint32_t sprint = 0, thumb = 0;
    ScreenPoint sprintAt, thumbAt;
};

inline SprintFingers SprintAhead(Fingers& fingers)
{
    namespace sample = vntools::sample;
    SprintFingers f;
    f.sprintAt = HudOnScreen(float(sample::kHudSprintStick[0]), float(sample::kHudSprintStick[1]));
    f.thumbAt = HudOnScreen(float(sample::kHudMoveStick[0]), float(sample::kHudMoveStick[1] - sample::kHudStickReach - 20));
    f.sprint = fingers.Down(f.sprintAt);
    fingers.Frames(2);
    f.thumb = fingers.Down(HudOnScreen(float(sample::kHudMoveStick[0]), float(sample::kHudMoveStick[1])));
    fingers.Frames(1);
    fingers.Move(f.thumb, f.thumbAt);
    return f;
}

} // namespace sampletest
