// The program's drawn frame in the sample mission: the scene's clock advances by the frame's
// step, stands while the level is paused and runs slow with the world's slow motion.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Data/GameSettings.h"
#include "Hud/Hud.h"
#include "World/GameplayHud.h"
#include "World/World.h"
#include "Characters/Character.h"

#include "lumora/gui/controls/IGUIStaticText.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The callback only plays frames and stores what it measures; the checks come after the run, so a
// machine without a context skips the test and does not fail it. Every reading starts at -1, a
// value no check accepts, so a callback that returns early cannot pass for a good run.
TEST(SampleFrameMesa, TheScenesClockStandsWhilePausedAndFollowsTheSlowMotion)
{
    struct Seen {
        float playing = -1, paused = -1, slow = -1;
    } seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        auto* scene = dynamic_cast<lumora::scene::CSceneManager*>(game.GetDevice()->getSceneManager());
        World* world = gameplay ? gameplay->GetWorld() : nullptr;
        if (!scene || !world || !gameplay->GetHud())
            return;
        // Runs exactly one frame and returns how far the scene's total time moved across it. The
        // total itself is never compared, so time gathered before the measurement does not matter.
        auto step = [&] {
            float const before = scene->getTotalTime();
            game.Frame();
            return scene->getTotalTime() - before;
        };
        seen.playing = step();
        gameplay->GetHud()->Pause(false, false);
        // An unmeasured frame follows each change of state, so the next step is measured with the
        // new state already in force.
        game.Frame();
        seen.paused = step();
        gameplay->GetHud()->UnPause(false);
        game.Frame();
        // The target and the current factor are both set to 0.5, leaving no gap between them for
        // the measured frame to cross. A 33 ms step should then move the scene by 16.5 ms.
        world->SetSpeedFactorTarget(0.5f);
        world->SetSpeedFactor(0.5f);
        game.Frame();
        seen.slow = step();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_TRUE(run.played) << run.why;
    EXPECT_FLOAT_EQ(seen.playing, sampletest::SampleGame::kFrameMs);
    EXPECT_FLOAT_EQ(seen.paused, 0.0f);
    EXPECT_FLOAT_EQ(seen.slow, sampletest::SampleGame::kFrameMs * 0.5f);
}

// Calls the two static helpers directly, with no game running. Figures left unset in the struct
// print as 0, hence "Objects: 0/0" and "SOUND: 0/0/0". The cost given agrees with the sum the
// drawn line is held to below: 234 triangles + 200 * 5 calls = 1234.
TEST(ApplicationDebugLine, TheLinesTextAndItsBackgroundByTheFramesCost)
{
    Application::DebugLine d;
    d.fps = 30;
    d.cost = 1234;
    d.drawCalls = 5;
    d.drawCalls3D = 3;
    d.drawCallsSWF = 2;
    d.primitives = 234;
    d.visibleRooms = 2;
    d.rooms = 3;
    d.cameraRoom = "room_a";
    d.x = 1, d.y = -2, d.z = 3;
    d.investigatedNodes = 7;
    d.pathRequests = 1;
    EXPECT_EQ(Application::DebugLineText(d),
              "FPS:30 Cost: 1234 Draw:5 (3D:3,SWF:2) Tris: 234 Rooms: 2/3(room_a[1, -2, 3]) Objects: 0/0 PF: 7/1 SOUND: 0/0/0");
    // Each limit is tried on both sides: a cost of exactly 20000, 25000 or 30000 keeps the lower
    // band's colour and one more moves it up. The investigated nodes have a limit of their own:
    // 1001 of them give the colour of the highest cost band even at a cost of 0.
    struct Case {
        int cost, investigated;
        std::uint32_t colour;
    } const cases[] = {{20000, 0, 0xFF7F7F7F}, {20001, 0, 0xFF00FFFF}, {25000, 0, 0xFF00FFFF}, {25001, 0, 0xFF007FFF},
                       {30000, 0, 0xFF007FFF}, {30001, 0, 0xFF0000FF}, {0, 1000, 0xFF7F7F7F}, {0, 1001, 0xFF0000FF}};
    for (Case const& c : cases)
        EXPECT_EQ(Application::DebugLineBackground(c.cost, c.investigated), c.colour) << c.cost << " " << c.investigated;
}

// The setting switches the line on: the engine's GUI draws it across the top of the frame.
TEST(SampleFrameMesa, TheDebugLineIsDrawnAcrossTheTopWhenItsSettingIsOn)
{
    struct Seen {
        int backgroundOff = -1, backgroundOn = -1, textPixels = -1;
        std::string text;
        sampletest::Pixel expected{};
    } seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        lumora::gui::IGUIStaticText* line = game.GetFPSText();
        if (!line)
            return;
        // Within the 16-bit colour buffer's rounding.
        auto strip = [&](sampletest::Pixel want) {
            // Counts matching pixels over the full width in rows 1 to 8, so the largest possible
            // result is kMesaWidth * 8, the figure the background check below takes half of.
            int n = 0;
            for (int x = 0; x < sampletest::kMesaWidth; ++x)
                for (int y = 1; y < 9; ++y)
                    n += sampletest::NearColour(sampletest::MesaPixel(x, y), {std::uint8_t(want[0]), std::uint8_t(want[1]), std::uint8_t(want[2])}) ? 1 : 0;
            return n;
        };
        // The baseline is taken before the setting goes on. It looks for 127, 127, 127, the
        // background of the cheapest band (0x7F7F7F).
        game.Frame();
        seen.backgroundOff = strip({127, 127, 127});
        GameSettings::GetInstance()->SetShowDebugInfo(true);
        game.Frame();
        game.Frame();
        std::wstring const wide = line->getText();
        // Narrows each wide character to one char, which keeps the text intact as long as the line
        // is plain ASCII.
        seen.text.assign(wide.begin(), wide.end());
        // The colour the line's own figures call for.
        int cost = 0, investigated = 0, requests = 0;
        // Skips the six characters of "Cost: "; stoi then stops at the first character that is not
        // a digit. Without the label the cost stays 0.
        if (std::size_t at = seen.text.find("Cost: "); at != std::string::npos)
            cost = std::stoi(seen.text.substr(at + 6));
        if (std::size_t at = seen.text.find("PF: "); at != std::string::npos)
            std::sscanf(seen.text.c_str() + at, "PF: %d/%d", &investigated, &requests);
        // The cost varies with what the frame drew, so the expected colour is worked out from the
        // printed figures instead of being fixed. For example, 0xFF007FFF splits into 0, 127, 255,
        // and the alpha byte is dropped.
        std::uint32_t const argb = Application::DebugLineBackground(cost, investigated);
        seen.expected = {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
        seen.backgroundOn = strip(seen.expected);
        seen.textPixels = strip({0, 0, 0});
        // Switched off again so that nothing run afterwards finds the line still on.
        GameSettings::GetInstance()->SetShowDebugInfo(false);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_TRUE(run.played) << run.why;
    // rfind from position 0 can match only at the very start, so this is a "starts with" check; it
    // also fails on the empty text left by an early return.
    EXPECT_EQ(seen.text.rfind("FPS:", 0), 0u) << seen.text;
    // The running world's figures: the rooms the camera sees of the level's three, the objects
    // the world's pass updated and put in step with their models, the sound engine's sources
    // and emitters.
    int visible = -1, rooms = -1, updated = -1, synchronised = -1, sources = -1, emitters = -1, playing = -1;
    // Figures whose label is not found stay at -1, and the checks below then fail with the whole
    // line in their message.
    if (std::size_t at = seen.text.find(" Rooms: "); at != std::string::npos)
        std::sscanf(seen.text.c_str() + at, " Rooms: %d/%d", &visible, &rooms);
    if (std::size_t at = seen.text.find(" Objects: "); at != std::string::npos)
        std::sscanf(seen.text.c_str() + at, " Objects: %d/%d", &updated, &synchronised);
    if (std::size_t at = seen.text.find(" SOUND: "); at != std::string::npos)
        std::sscanf(seen.text.c_str() + at, " SOUND: %d/%d/%d", &sources, &emitters, &playing);
    EXPECT_EQ(rooms, 3) << seen.text;
    EXPECT_GE(visible, 1) << seen.text;
    EXPECT_LE(visible, rooms) << seen.text;
    EXPECT_GT(updated, 0) << seen.text;
    EXPECT_GT(synchronised, 0) << seen.text;
    EXPECT_GT(sources, 0) << "the level's sounds are loaded: " << seen.text;
    EXPECT_GE(emitters, playing) << seen.text;
    // The frame's draw calls: the 3D pass's (the rooms) and the menus' (the HUD's movies) among
    // them, each counted in the frame that drew them; the cost charges each call.
    int cost = -1, draws = -1, draws3D = -1, drawsSWF = -1, tris = -1;
    // Reads the figures in their printed order, discarding the FPS through %*d. sscanf stops at
    // the first mismatch and leaves the later figures at -1, so a change to the line's wording or
    // order must be made here too.
    std::sscanf(seen.text.c_str(), "FPS:%*d Cost: %d Draw:%d (3D:%d,SWF:%d) Tris: %d", &cost, &draws, &draws3D, &drawsSWF, &tris);
    EXPECT_GT(draws3D, 0) << seen.text;
    EXPECT_GT(drawsSWF, 0) << seen.text;
    // At least, not equal: the total may include calls that belong to neither pass.
    EXPECT_GE(draws, draws3D + drawsSWF) << seen.text;
    EXPECT_GT(tris, 0) << seen.text;
    EXPECT_EQ(cost, tris + 200 * draws) << seen.text;
    EXPECT_LT(seen.backgroundOff, 100) << "off, nothing is drawn over the top of the frame";
    EXPECT_GT(seen.textPixels, 50) << "the text in black over it";
    // Half the strip is enough, since the black text covers part of the background.
    EXPECT_GT(seen.backgroundOn, sampletest::kMesaWidth * 8 / 2) << "the line's background " << sampletest::PixelText(seen.expected);
}

// Pixels of the frame near the colour.
int CountNear(std::array<std::uint8_t, 3> colour)
{
    // Reads the frame as it stands, so callers run their frames before counting.
    int n = 0;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), colour) ? 1 : 0;
    return n;
}

// Over play the menus, the HUD's movie among them, draw while the settings show the HUD or the
// game is paused under its menu.
TEST(SampleFrameMesa, OverPlayTheMenusDrawOnlyWhileTheHudShowsOrThePauseMenuIsUp)
{
    namespace sample = vntools::sample;
    struct Seen {
        int barShown = -1, barHidden = -1, panelPaused = -1, panelHidden = -1, barAgain = -1;
    } seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        GameSettings* settings = GameSettings::GetInstance();
        Hud* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
        if (!settings || !hud)
            return;
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i)
                game.Frame();
        };
        frames(2);
        seen.barShown = CountNear(sample::kHudHealthColour);
        // Counted with no menu up and used only in the failure message, for comparison with the
        // paused count.
        seen.panelHidden = CountNear(sample::kMenuPanelColour);
        settings->m_hudVisible = false;
        frames(2);
        seen.barHidden = CountNear(sample::kHudHealthColour);
        // Paused while the HUD's setting is still off, so panel pixels counted here show that the
        // pause menu does not depend on that setting.
        hud->Pause(true, false);
        // Eight frames where the setting's change gets two, leaving the menu time to come up
        // before it is counted.
        frames(8);
        seen.panelPaused = CountNear(sample::kMenuPanelColour);
        hud->UnPause(true);
        // The setting is restored before the last count, which also leaves the HUD switched on for
        // whatever follows.
        settings->m_hudVisible = true;
        frames(8);
        seen.barAgain = CountNear(sample::kHudHealthColour);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_TRUE(run.played) << run.why;
    EXPECT_GT(seen.barShown, 200) << "the target's health bar of the HUD's movie";
    EXPECT_EQ(seen.barHidden, 0) << "the HUD switched off in the settings: no menu drawn over play";
    EXPECT_GT(seen.panelPaused, 10000) << "the pause menu draws whatever the HUD's setting, was " << seen.panelHidden;
    EXPECT_GT(seen.barAgain, 200);
}

// The HUD movie's two screens by the player's state: in play the controls and the game's mark;
// with the player lying dead only the mark; under the pause menu neither.
TEST(SampleFrameMesa, ThePlayerLyingDeadSeesOnlyTheHudsAlwaysVisibleMark)
{
    namespace sample = vntools::sample;
    struct Seen {
        int fireAlive = -1, markAlive = -1, fireDead = -1, markDead = -1, markPaused = -1;
    } seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        Hud* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
        if (!player || !hud)
            return;
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i)
                game.Frame();
        };
        frames(2);
        // Both colours are counted while he lives, so a later zero means the element went away and
        // not that it was never drawn.
        seen.fireAlive = CountNear(sample::kHudFireColour);
        seen.markAlive = CountNear(sample::kHudMarkColour);
        player->SetHealthPoints(0.0f);
        frames(2);
        seen.fireDead = CountNear(sample::kHudFireColour);
        seen.markDead = CountNear(sample::kHudMarkColour);
        // His health is still zero here, so the last count is of the pause menu over a dead
        // player's HUD.
        hud->Pause(true, false);
        frames(8);
        seen.markPaused = CountNear(sample::kHudMarkColour);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_TRUE(run.played) << run.why;
    // Most of the mark's tag in its colour, its white letters aside.
    int const tag = sampletest::HudOnScreen(static_cast<float>(2 * sample::kHudMarkHalfSize[0]), 0).x *
                    sampletest::HudOnScreen(0, static_cast<float>(2 * sample::kHudMarkHalfSize[1])).y / 3;
    EXPECT_GT(seen.fireAlive, 1000) << "the fire button in play";
    // The tag figure is a third of the mark's area on screen: a mark 60 by 30 pixels would have to
    // show more than 600 in its colour.
    EXPECT_GT(seen.markAlive, tag) << "the mark in play";
    // Exactly zero is required, so nothing else in the scene may come near the fire button's
    // colour.
    EXPECT_EQ(seen.fireDead, 0) << "the controls' screen goes with the player's life";
    EXPECT_GT(seen.markDead, tag) << "the always-visible screen stays";
    EXPECT_EQ(seen.markPaused, 0) << "under the pause menu neither screen shows";
}

} // namespace
