// On Mesa, the console in the sample mission's first room played with the program's own touches:
// standing in its zone facing it runs the zone's interaction (its hint comes up), facing away
// does not; the HUD's use button shows while the console is ahead, and a tap on it starts the
// level's cutscene with its skip bar and a quick-time event whose prompt is drawn over the view.
// A tap on the prompt answers it (the cutscene ends, the radio speaks, the console is spent);
// left alone it fails when its time is up (the retry hint, the console usable again); the bar's
// Skip runs the cutscene to its end at once. The cutscene's view is the console's camera node:
// it pulls back from the console along the node's clip and comes back, where it leaves the
// player. A radio line running as the cutscene starts is cut short and does not come back. The
// zone's interaction plays the clip it names on the arms: the hands reach down and come back.
#include "gameplay/sample/SampleMissionInPlay.h"
#include "gameplay/sample/SampleTouch.h"

#include "Arms/FPArms.h"
#include "Data/FileManager.h"
#include "Data/StringMgr.h"
#include "Hud/Overlays/MenuDialog.h"
#include "Hud/Overlays/MenuHUD.h"
#include "Menus/MenuBase.h"
#include "Characters/Character.h"
#include "Level/ObjectiveEngine.h"
#include "Menus/MenuManager.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "StateMachine/StateAutomat.h"
#include "InGame/GameWorldScene.h"
#include "World/WorldScene.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include "vntools/SampleArms.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace sampleconsole {

namespace sample = vntools::sample;

enum class Way { Answer, Wait, Skip };

// Where a colour shows on the frame: its pixels and their bounding box.
struct Patch {
    int pixels = 0, x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    sampletest::ScreenPoint Middle() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

template <typename Match>
Patch Find(Match const& match)
{
    Patch p;
    p.x0 = sampletest::kMesaWidth;
    p.y0 = sampletest::kMesaHeight;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            if (match(x, y, sampletest::MesaPixel(x, y))) {
                ++p.pixels;
                p.x0 = std::min(p.x0, x);
                p.y0 = std::min(p.y0, y);
                p.x1 = std::max(p.x1, x);
                p.y1 = std::max(p.y1, y);
            }
    return p;
}

Patch Find(std::array<std::uint8_t, 3> colour)
{
    return Find([&](int, int, sampletest::Pixel const& p) { return sampletest::NearColour(p, colour, 12); });
}

// The prompt blinks: its amber fades towards the view behind it and back. Above the cutscene's
// bar (whose Skip is a deeper orange), amber is what is left of red but no wall's.
// Where the event puts it: its point in percent of the 960 x 640 reference screen.
sampletest::ScreenPoint PromptPoint()
{
    return sampletest::HudOnScreen(9.6f * float(sample::kArmsQtePoint[0]), 6.4f * float(sample::kArmsQtePoint[1]));
}

// Near the event's point only, where nothing else of the HUD stands (the fire button and the
// crouch button are yellow and ochre).
Patch FindPrompt(bool nearPointOnly = false)
{
    int const barTop = sampletest::StageOnScreen(0.0f, float(sample::kCutsceneBar[1])).y;
    sampletest::ScreenPoint const point = PromptPoint();
    return Find([&](int x, int y, sampletest::Pixel const& p) {
        bool const near = std::abs(x - point.x) < 80 && std::abs(y - point.y) < 80;
        return y < barTop - 2 && (!nearPointOnly || near) && p[0] > 150 && p[1] > 90 && p[2] < 70 && p[0] - p[1] < 110;
    });
}

struct Seen {
    std::string why;
    bool hintFacingAway = false, useFacingAway = false;
    bool hintFacing = false, useShown = false;
    int useButtonPixels = 0, promptBefore = -1, promptAfter = -1;
    bool cutscene = false, barsShown = false, qteRan = false;
    Patch prompt;
    int framesToEnd = -1;
    bool skipping = false, qteRunning = false;
    int qteResult = -2;
    bool lineRunning = false, hintAfter = false, interactableAfter = false;
    bool consoleSpent = false, consoleWaits = false;
    int grenadeButtonPixels = -1;
};

// Pixels in the grenade button's colour inside its square.
int GrenadeButtonPixelsAfterCutscene()
{
    int count = 0;
    int const h = sample::kHudGrenadeHalfSize - 2;
    for (int y = sample::kHudGrenadeButton[1] - h; y < sample::kHudGrenadeButton[1] + h; y += 2)
        for (int x = sample::kHudGrenadeButton[0] - h; x < sample::kHudGrenadeButton[0] + h; x += 2) {
            sampletest::ScreenPoint const p = sampletest::HudOnScreen(float(x), float(y));
            count += sampletest::NearColour(sampletest::MesaPixel(p.x, p.y), sample::kHudGrenadeColour, 12);
        }
    return count;
}

bool HintShown(Hud& hud)
{
    MenuHUD const* hints = hud.GetHintOverlay();
    return hints && hints->GetPanel().GetState() == HudHintPanel::kShown;
}

// `grenades`: what he carries as he comes to the console, as the rack's refill gives them.
Seen Play(Way way, int grenades = 0)
{
    Seen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](sampletest::SampleGame& game) {
            sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
            World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
            GameObject* console = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kConsoleName) : nullptr;
            MenuManager* menus = MenuManager::s_instance;
            if (!m.hud || !m.player || !console || !console->GetStateMachine() || !menus || !sampletest::HasMesaFrame()) {
                seen.why = !console ? "no console in the level" : "no HUD, player, menus or frame";
                return;
            }
            sampletest::Fingers fingers(game);
            auto const at = [&](float yaw) {
                m.player->SetPosition({float(sample::kConsoleZonePosition[0]), m.player->GetPosition().Y,
                                       float(sample::kConsoleZonePosition[1])});
                m.player->SetRotation({0.0f, yaw, 0.0f});
                m.player->InitRoom();
                m.player->InitFloor();
            };
            if (grenades > 0) {
                m.player->SetNumGrenades(grenades, 0);
                m.hud->ActivateElement(7);
            }
            // In the zone, the console behind him.
            at(3.14159265f);
            fingers.Frames(15);
            seen.hintFacingAway = HintShown(*m.hud);
            seen.useFacingAway = m.hud->IsClickableIconActive();
            // Turned to it.
            at(0.0f);
            for (int i = 0; i < 30 && !(HintShown(*m.hud) && m.hud->IsClickableIconActive()); ++i)
                game.Frame();
            fingers.Frames(4);
            seen.hintFacing = HintShown(*m.hud);
            seen.useShown = m.hud->IsClickableIconActive();
            seen.useButtonPixels = Find(sample::kHudUseColour).pixels;
            seen.promptBefore = FindPrompt(true).pixels;
            sampletest::KeepMesaShot("console_use");
            fingers.Tap(sampletest::HudOnScreen(float(sample::kHudUseButton[0]), float(sample::kHudUseButton[1])));
            for (int i = 0; i < 30 && !world->IsQteActive(); ++i)
                game.Frame();
            seen.cutscene = world->GetCutsceneId() == sample::kArmsCutsceneId && m.hud->IsInCutscene();
            MenuBase* bars = menus->GetMenuByName(sample::kCutsceneBarsScreen, MenuManager::kAllMovies);
            seen.barsShown = bars && bars->IsVisible();
            seen.qteRan = world->IsQteActive();
            fingers.Frames(3);
            seen.prompt = FindPrompt();
            sampletest::KeepMesaShot("console_prompt");
            if (!seen.qteRan)
                return;
            if (way == Way::Answer)
                fingers.Tap(seen.prompt.Middle());
            else if (way == Way::Skip)
                fingers.Tap(sampletest::StageOnScreen(float(sample::kCutsceneSkipButton[0] + sample::kCutsceneSkipButton[2]) / 2.0f,
                                                      float(sample::kCutsceneSkipButton[1]) + 8.0f));
            for (seen.framesToEnd = 0; seen.framesToEnd < 300 && (world->GetCutsceneId() != 0 || m.hud->IsInCutscene());
                 ++seen.framesToEnd)
                game.Frame();
            // The radio line waits for the HUD to be out of the cutscene.
            fingers.Frames(20);
            seen.skipping = world->IsSkippingCutscene();
            seen.promptAfter = FindPrompt(true).pixels;
            sampletest::KeepMesaShot("console_after");
            seen.qteRunning = world->IsQteActive();
            seen.qteResult = world->GetQteResult();
            MenuDialog const* dialog = m.hud->GetDialogOverlay();
            seen.lineRunning = dialog && dialog->GetLine().IsRunning();
            seen.hintAfter = HintShown(*m.hud);
            seen.interactableAfter = (console->m_flags & GameObject::INTERACTABLE) != 0;
            StateAutomat const& machine = *console->GetStateMachine();
            seen.consoleSpent = machine.GetCurrentState() == machine.GetState(sample::kConsoleDone);
            seen.consoleWaits = machine.GetCurrentState() == machine.GetState(sample::kConsoleWait);
            seen.grenadeButtonPixels = GrenadeButtonPixelsAfterCutscene();
        },
        true);
    if (!run.ready)
        seen.why = "skip";
    else if (!run.played)
        seen.why = run.why;
    return seen;
}

TEST(SampleConsoleMesa, TheConsolesZoneCutsceneAndQuickTimeEventPlayEachWayTheyEnd)
{
    struct Case {
        char const* name;
        Way way;
    } const cases[] = {{"the prompt tapped", Way::Answer}, {"left alone", Way::Wait}, {"skipped", Way::Skip}};
    int const qteMs = sample::kArmsQteEndMs - sample::kArmsQteStartMs;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Seen const s = Play(c.way);
        if (s.why == "skip")
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        ASSERT_EQ(s.why, "");
        EXPECT_FALSE(s.hintFacingAway) << "the interaction ran with the console behind him";
        EXPECT_FALSE(s.useFacingAway) << "the use button showed with the console behind him";
        EXPECT_TRUE(s.hintFacing) << "facing the console in its zone ran no interaction";
        ASSERT_TRUE(s.useShown) << "no use button with the console ahead";
        EXPECT_GT(s.useButtonPixels, 1500) << "the use button is not drawn";
        EXPECT_LT(s.promptBefore, 100) << "a quick-time prompt before any event";
        EXPECT_TRUE(s.cutscene) << "the tap started no cutscene";
        EXPECT_TRUE(s.barsShown) << "no cutscene bar with its skip";
        ASSERT_TRUE(s.qteRan) << "the cutscene put up no quick-time event";
        // 80 HUD units square or more: over 4,000 pixels here.
        EXPECT_GT(s.prompt.pixels, 4000) << "the prompt is not drawn";
        sampletest::ScreenPoint const point = PromptPoint();
        EXPECT_NEAR(s.prompt.Middle().x, point.x, 8);
        EXPECT_NEAR(s.prompt.Middle().y, point.y, 8);
        EXPECT_LT(s.framesToEnd, 300) << "the cutscene never ended";
        EXPECT_FALSE(s.skipping) << "still skipping after the cutscene";
        EXPECT_FALSE(s.qteRunning);
        EXPECT_LT(s.promptAfter, 100) << "the prompt stayed after its event";
        int const endedMs = s.framesToEnd * sampletest::SampleGame::kFrameMs;
        switch (c.way) {
        case Way::Answer:
            EXPECT_EQ(s.qteResult, 1);
            EXPECT_LT(endedMs, qteMs / 2) << "the answer did not end the cutscene";
            EXPECT_TRUE(s.lineRunning) << "no radio line after the answer";
            EXPECT_TRUE(s.consoleSpent);
            EXPECT_FALSE(s.interactableAfter) << "the console offers itself again after it is done";
            break;
        case Way::Wait:
            EXPECT_EQ(s.qteResult, 0);
            EXPECT_GE(endedMs, qteMs - 4 * sampletest::SampleGame::kFrameMs) << "failed before its time was up";
            EXPECT_TRUE(s.hintAfter) << "no retry hint";
            EXPECT_FALSE(s.lineRunning);
            EXPECT_TRUE(s.consoleWaits);
            EXPECT_TRUE(s.interactableAfter) << "the console cannot be used again";
            break;
        case Way::Skip:
            EXPECT_LT(endedMs, qteMs / 3) << "the skip did not run the cutscene to its end";
            EXPECT_EQ(s.qteResult, 0) << "a skipped event counts as unanswered";
            EXPECT_TRUE(s.consoleWaits);
            break;
        }
    }
}

// Out of the cutscene, answered or failed, the grenade button follows his grenades: one who took
// some at the rack can throw them, one who carries none sees no button.
TEST(SampleConsoleMesa, OutOfTheCutsceneTheGrenadeButtonShowsOnlyForAPlayerWithGrenades)
{
    struct Case {
        char const* name;
        Way way;
        int grenades;
        bool shown;
    } const cases[] = {{"answered, with grenades", Way::Answer, 2, true},
                       {"failed, with grenades", Way::Wait, 2, true},
                       {"answered, without", Way::Answer, 0, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Seen const s = Play(c.way, c.grenades);
        if (s.why == "skip")
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        ASSERT_EQ(s.why, "");
        ASSERT_TRUE(s.qteRan) << "the cutscene put up no quick-time event";
        ASSERT_LT(s.framesToEnd, 300) << "the cutscene never ended";
        if (c.shown)
            EXPECT_GT(s.grenadeButtonPixels, 20) << "no grenade button for his grenades after the cutscene";
        else
            EXPECT_EQ(s.grenadeButtonPixels, 0) << "a grenade button after the cutscene with no grenade";
    }
}

// The cutscene left alone: each frame's view against the console's camera clip at the clip's
// time, and the console's size on the frame as the view pulls back; used again, it starts over.
TEST(SampleConsoleCameraMesa, TheCutscenesViewFollowsTheConsolesCameraNodeBackAndForth)
{
    struct Frame {
        int ms = 0;
        lumora::core::vector3df eye, node;
        Patch console;
    };
    std::vector<Frame> frames;
    std::string why;
    lumora::core::vector3df consoleAt, playerAfter;
    bool againQte = false;
    int againMs = -1;
    int consoleBefore = 0;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](sampletest::SampleGame& game) {
            sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
            World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
            GameObject* console = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kConsoleName) : nullptr;
            CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
            if (!m.hud || !m.player || !console || !console->Get3DObject() || !scene || !sampletest::HasMesaFrame()) {
                why = !console ? "no console in the level" : "no HUD, player, scene or frame";
                return;
            }
            auto const eye = [scene] {
                auto const camera = scene->getActiveCamera();
                return camera ? camera->getAbsolutePosition() : lumora::core::vector3df(-1e6f, -1e6f, -1e6f);
            };
            sampletest::Fingers fingers(game);
            m.player->SetPosition({float(sample::kConsoleZonePosition[0]), m.player->GetPosition().Y,
                                   float(sample::kConsoleZonePosition[1])});
            m.player->SetRotation({0.0f, 0.0f, 0.0f});
            m.player->InitRoom();
            m.player->InitFloor();
            for (int i = 0; i < 30 && !m.hud->IsClickableIconActive(); ++i)
                game.Frame();
            fingers.Frames(4);
            consoleAt = console->GetPosition();
            consoleBefore = Find(sample::kConsoleColour).pixels;
            fingers.Tap(sampletest::HudOnScreen(float(sample::kHudUseButton[0]), float(sample::kHudUseButton[1])));
            for (int i = 0; i < 30 && world->GetCutsceneId() != sample::kArmsCutsceneId; ++i)
                game.Frame();
            for (int i = 0; i < 300 && world->GetCutsceneId() == sample::kArmsCutsceneId; ++i) {
                game.Frame();
                if (world->GetCutsceneId() != sample::kArmsCutsceneId)
                    break;
                lumora::core::vector3df at(-1e6f, -1e6f, -1e6f);
                if (auto const* model = dynamic_cast<SceneLevelObject const*>(console->Get3DObject()))
                    if (lumora::scene::ISceneNode const* n = model->NodeOf(model->FindNode(sample::kConsoleCameraNode)))
                        at = n->getAbsolutePosition();
                frames.push_back({console->Get3DObject()->GetAnimTime(), eye(), at, Find(sample::kConsoleColour)});
                if (frames.size() == 40)
                    sampletest::KeepMesaShot("console_camera_back");
            }
            fingers.Frames(20);
            playerAfter = m.player->GetPosition();
            // Used again, the clip starts over: its event comes again, at its time.
            for (int i = 0; i < 60 && !m.hud->IsClickableIconActive(); ++i)
                game.Frame();
            fingers.Tap(sampletest::HudOnScreen(float(sample::kHudUseButton[0]), float(sample::kHudUseButton[1])));
            for (int i = 0; i < 60 && !world->IsQteActive(); ++i)
                game.Frame();
            againQte = world->IsQteActive();
            againMs = console->Get3DObject()->GetAnimTime();
        },
        true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(why, "");
    int const pullFrames = sample::kConsoleCameraPullMs / sampletest::SampleGame::kFrameMs;
    ASSERT_GT(static_cast<int>(frames.size()), pullFrames * 3 / 4) << "the cutscene ended early";
    EXPECT_GT(consoleBefore, 3000) << "the console is not ahead before the cutscene";
    // The node plays the clip; the view hangs at it (it draws the frame before's place, at
    // the rig's eye), keeping one offset the whole way.
    float const zoneZ = consoleAt.Z + float(sample::kConsoleZonePosition[1] - sample::kConsolePosition[1]) - sample::kConsoleCameraStart;
    lumora::core::vector3df const hang = frames[1].eye - frames[0].node;
    EXPECT_LT(std::hypot(hang.X, hang.Z), 40.0f) << "the view is far from the node";
    EXPECT_NEAR(hang.Y, sample::kConsoleCameraEye, 2.0f) << "the view is not at the node's eye height";
    float farthest = 0.0f;
    std::size_t farthestAt = 0;
    int off = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Frame const& f = frames[i];
        std::array<float, 3> const o = sample::ConsoleCameraOffset(f.ms);
        bool near = std::abs(f.node.X - (consoleAt.X + o[0])) < 1.5f && std::abs(f.node.Y - consoleAt.Y) < 1.5f &&
                    std::abs(f.node.Z - (consoleAt.Z + o[2])) < 1.5f;
        if (i > 0) {
            lumora::core::vector3df const d = f.eye - frames[i - 1].node - hang;
            near = near && std::abs(d.X) < 1.5f && std::abs(d.Y) < 1.5f && std::abs(d.Z) < 1.5f;
        }
        if (!near && off++ < 5)
            ADD_FAILURE() << "at " << f.ms << " ms the node stands at (" << f.node.X << ", " << f.node.Y << ", " << f.node.Z
                          << "), the clip's place is z " << consoleAt.Z + o[2] << ", the view at (" << f.eye.X << ", "
                          << f.eye.Y << ", " << f.eye.Z << ")";
        if (zoneZ - f.node.Z > farthest) {
            farthest = zoneZ - f.node.Z;
            farthestAt = i;
        }
    }
    float const nearest = frames[farthestAt].eye.Z;
    EXPECT_GT(frames.front().eye.Z - nearest, 0.6f * sample::kConsoleCameraPull) << "the view did not pull back";
    EXPECT_GT(frames.back().eye.Z - nearest, 0.9f * sample::kConsoleCameraPull) << "the view did not come back";
    // Pulled back, the console stands far narrower on the frame; coming back, as wide again.
    std::size_t back = farthestAt;
    while (back + 1 < frames.size() && frames[back].eye.Z < frames.front().eye.Z)
        ++back;
    int const first = frames.front().console.x1 - frames.front().console.x0;
    int const far = frames[farthestAt].console.x1 - frames[farthestAt].console.x0;
    int const again = frames[back].console.x1 - frames[back].console.x0;
    EXPECT_GT(frames.front().console.pixels, 3000) << "the console is not seen as the cutscene starts";
    EXPECT_LT(far, first * 6 / 10) << "the console did not narrow as the view pulled back";
    EXPECT_GT(again, far * 3 / 2) << "the console did not widen as the view came back";
    // The player is left where the cutscene's view ended, back by the console's zone.
    EXPECT_NEAR(playerAfter.X, frames.back().eye.X, 10.0f);
    EXPECT_NEAR(playerAfter.Z, frames.back().eye.Z, 10.0f);
    EXPECT_LT(std::abs(playerAfter.Z - float(sample::kConsoleZonePosition[1])), float(sample::kConsoleZoneSize) / 2.0f)
        << "the player is not back in the console's zone";
    EXPECT_TRUE(againQte) << "used again, the console's cutscene put up no quick-time event";
    EXPECT_LT(againMs, sample::kArmsQteStartMs + 4 * sampletest::SampleGame::kFrameMs)
        << "used again, the camera's clip did not start over";
}

// A radio line started just before the console is used: the cutscene's start stops it, and its
// panel stays away once the cutscene is over (left alone, so no line of the console's own).
TEST(SampleConsoleRadioMesa, ARadioLineRunningAsTheCutsceneStartsIsCutShort)
{
    std::string why;
    bool runningBefore = false, runningInCutscene = true, runningAfter = true, cutscene = false;
    int panelBefore = 0, panelAfter = -1;
    auto const panel = [] { return sampletest::HudBoxPixels(sample::kHudDialogPanel, sample::kHudDialogColour, 10); };
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](sampletest::SampleGame& game) {
            sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
            World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
            MenuDialog const* dialog = m.hud ? m.hud->GetDialogOverlay() : nullptr;
            if (!m.hud || !m.player || !world || !dialog || !sampletest::HasMesaFrame()) {
                why = "no HUD, player, radio or frame";
                return;
            }
            sampletest::Fingers fingers(game);
            m.player->SetPosition({float(sample::kConsoleZonePosition[0]), m.player->GetPosition().Y,
                                   float(sample::kConsoleZonePosition[1])});
            m.player->SetRotation({0.0f, 0.0f, 0.0f});
            m.player->InitRoom();
            m.player->InitFloor();
            for (int i = 0; i < 30 && !(HintShown(*m.hud) && m.hud->IsClickableIconActive()); ++i)
                game.Frame();
            // The hint the zone put up keeps the radio quiet: it goes first.
            m.hud->HideHint();
            m.hud->SetDialogFace(sample::kRadioFace);
            m.hud->StartDialog(sample::kRadioLineText);
            fingers.Frames(10);
            runningBefore = dialog->GetLine().IsRunning();
            panelBefore = panel();
            fingers.Tap(sampletest::HudOnScreen(float(sample::kHudUseButton[0]), float(sample::kHudUseButton[1])));
            for (int i = 0; i < 30 && world->GetCutsceneId() != sample::kArmsCutsceneId; ++i)
                game.Frame();
            fingers.Frames(3);
            cutscene = world->GetCutsceneId() == sample::kArmsCutsceneId;
            runningInCutscene = dialog->GetLine().IsRunning();
            for (int i = 0; i < 300 && (world->GetCutsceneId() != 0 || m.hud->IsInCutscene()); ++i)
                game.Frame();
            fingers.Frames(20);
            runningAfter = dialog->GetLine().IsRunning();
            panelAfter = panel();
        },
        true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(why, "");
    ASSERT_TRUE(runningBefore) << "the radio line did not start";
    EXPECT_GT(panelBefore, 5000) << "the radio's panel is not drawn";
    ASSERT_TRUE(cutscene) << "the console's cutscene did not start";
    EXPECT_FALSE(runningInCutscene) << "the radio line ran on into the cutscene";
    EXPECT_FALSE(runningAfter);
    EXPECT_EQ(panelAfter, 0) << "the radio's panel came back after the cutscene";
}

// The top row of the arms' pixels on the frame (the frame's height when none shows).
int ArmsTop()
{
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            if (sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kArmsColour, 8))
                return y;
    return sampletest::kMesaHeight;
}

// Facing away in the zone nothing plays; turned to the console, its interaction plays the zone's
// clip (the reach) on the arms for the clip's length, the forearms lower in the view than once
// they are idle again.
TEST(SampleConsoleReachMesa, TheZonesInteractionPlaysTheClipItNamesOnTheArms)
{
    std::string why;
    int reachClip = -2, restTop = -1, deepestTop = -1, afterTop = -1, reachFrames = 0, afterAnim = -2;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](sampletest::SampleGame& game) {
            sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
            auto* arms = m.player ? dynamic_cast<FPArms*>(m.player->GetFPArms()) : nullptr;
            LevelSceneObject* model = arms ? arms->Get3DObject() : nullptr;
            FileManager* files = FileManager::s_mgr;
            if (!m.hud || !model || !files || !sampletest::HasMesaFrame()) {
                why = !model ? "no arms model" : "no HUD, files or frame";
                return;
            }
            reachClip = model->FindAnim(
                files->_GetId((std::string(sample::kArmsAnimPrefix) + sample::ArmsClipName(sample::ArmsClip::Reach) + "_lsdb").c_str()));
            sampletest::Fingers fingers(game);
            auto const at = [&](float yaw) {
                m.player->SetPosition({float(sample::kConsoleZonePosition[0]), m.player->GetPosition().Y,
                                       float(sample::kConsoleZonePosition[1])});
                m.player->SetRotation({0.0f, yaw, 0.0f});
                m.player->InitRoom();
                m.player->InitFloor();
            };
            at(3.14159265f);
            fingers.Frames(15);
            restTop = ArmsTop();
            at(0.0f);
            deepestTop = restTop;
            int const frames = 2 * sample::kArmsReachClipMs / sampletest::SampleGame::kFrameMs;
            for (int i = 0; i < frames; ++i) {
                game.Frame();
                if (model->GetCurrentAnim() == reachClip && reachClip >= 0) {
                    ++reachFrames;
                    deepestTop = std::max(deepestTop, ArmsTop());
                }
            }
            afterTop = ArmsTop();
            afterAnim = model->GetCurrentAnim();
        },
        true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(why, "");
    ASSERT_GE(reachClip, 0) << "the arms have no reach clip";
    EXPECT_LT(restTop, sampletest::kMesaHeight) << "the arms are not seen";
    int const clipFrames = sample::kArmsReachClipMs / sampletest::SampleGame::kFrameMs;
    EXPECT_GE(reachFrames, clipFrames - 3) << "the zone's clip did not play for its length";
    EXPECT_LE(reachFrames, clipFrames + 3) << "the zone's clip played on past its length";
    // Against the same view once the clip is over (facing away, the room behind shows other
    // colours near the arms').
    EXPECT_NE(afterAnim, reachClip) << "the arms stayed in the zone's clip";
    EXPECT_LT(afterTop, sampletest::kMesaHeight) << "the arms are not seen after the clip";
    EXPECT_GE(deepestTop, afterTop + 4) << "the forearms did not drop (after " << afterTop << ", deepest " << deepestTop << ")";
}

// The cutscene's view is the whole of the starter's camera node: with the console turned, the
// view stands where the turned node stands and looks along the console's turned forward axis
// (the node looks along the console's own +z), for a quarter and a half turn.
TEST(SampleConsoleCameraMesa, TheCutscenesViewTurnsWithTheObjectThatStartedIt)
{
    struct Seen {
        float heading = 0.0f;
        int frames = 0;
        lumora::core::vector3df eye, look, node;
    };
    std::vector<Seen> seen;
    std::string why;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](sampletest::SampleGame& game) {
            sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
            World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
            GameObject* console = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kConsoleName) : nullptr;
            CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
            auto const* model = console ? dynamic_cast<SceneLevelObject const*>(console->Get3DObject()) : nullptr;
            lumora::scene::ISceneNode const* node = model ? model->NodeOf(model->FindNode(sample::kConsoleCameraNode)) : nullptr;
            if (!m.player || !console || !node || !scene || !sampletest::HasMesaFrame()) {
                why = !node ? "no console or camera node in the level" : "no player, scene or frame";
                return;
            }
            m.player->SetPosition({float(sample::kConsoleZonePosition[0]), m.player->GetPosition().Y,
                                   float(sample::kConsoleZonePosition[1])});
            m.player->InitRoom();
            m.player->InitFloor();
            game.Frame();
            for (float const heading : {1.57079632679f, 3.14159265359f}) {
                console->SetRotation({0.0f, heading, 0.0f});
                console->Synchronize3dObject();
                world->SetCutscene(sample::kArmsCutsceneId, console);
                Seen s;
                s.heading = heading;
                for (; s.frames < 10 && !m.player->IsInCutscene(); ++s.frames)
                    game.Frame();
                for (int i = 0; i < 5; ++i)
                    game.Frame();
                if (auto const camera = scene->getActiveCamera()) {
                    s.eye = camera->getAbsolutePosition();
                    s.look = camera->getTarget() - s.eye;
                }
                s.node = node->getAbsolutePosition();
                seen.push_back(s);
                world->SetCutscene(0, nullptr);
                for (int i = 0; i < 30 && m.player->IsInCutscene(); ++i)
                    game.Frame();
            }
        },
        true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(why, "");
    ASSERT_EQ(seen.size(), 2u);
    for (Seen const& s : seen) {
        SCOPED_TRACE(testing::Message() << "console turned by " << s.heading << " radians");
        EXPECT_LT(s.frames, 10) << "the cutscene did not start";
        // A heading of h faces (-sin h, 0, cos h).
        float const ahead = std::hypot(s.look.X, s.look.Z);
        ASSERT_GT(ahead, 0.0f) << "no view";
        EXPECT_NEAR(s.look.X / ahead, -std::sin(s.heading), 0.05f) << "the view looks along (" << s.look.X << ", " << s.look.Z << ")";
        EXPECT_NEAR(s.look.Z / ahead, std::cos(s.heading), 0.05f) << "the view looks along (" << s.look.X << ", " << s.look.Z << ")";
        EXPECT_LT(std::hypot(s.eye.X - s.node.X, s.eye.Z - s.node.Z), 40.0f) << "the view is far from the node";
        EXPECT_NEAR(s.eye.Y - s.node.Y, sample::kConsoleCameraEye, 2.0f) << "the view is not at the node's eye height";
    }
}

} // namespace sampleconsole

// The level's first objective, current from the start, is put up in the HUD's objective panel
// (its strip low at the left with the objective's line in white); a tap on the strip puts it
// away, and it stays away while the objective runs on; a hint asked for after (the console's,
// in its zone facing it) is still seen, without the strip or its line.
namespace sampleobjectivepanel {

namespace sample = vntools::sample;

struct Panel {
    int strip = 0, line = 0;
    std::string text;
};

Panel See(MenuHUD const& hints)
{
    Panel p;
    p.strip = sampletest::HudBoxPixels(sample::kHudObjectivePanel, sample::kHudObjectiveColour, 10);
    p.line = sampletest::HudBoxPixels(sample::kHudObjectivePanel, {255, 255, 255}, 60);
    vecta::CharacterHandle const field =
        hints.getOwner() ? hints.getOwner()->find("text_objective", hints.getCharacter()) : vecta::CharacterHandle();
    p.text = field.isValid() ? field.getText().c_str() : "(no field)";
    return p;
}

std::string Text(Panel const& p)
{
    return "strip " + std::to_string(p.strip) + " px, line " + std::to_string(p.line) + " px, text \"" + p.text + "\"";
}

TEST(SampleObjectivePanelMesa, TheCurrentObjectiveShowsInThePanelUntilTappedAway)
{
    std::string missing, expected;
    Panel start, away, later, hinted;
    bool hudFollows = false, running = false, hintShown = false;
    int hintPixels = 0;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
        MenuHUD* hints = m.hud ? m.hud->GetHintOverlay() : nullptr;
        StringMgr const* strings = StringMgr::Get();
        if (!m.hud || !m.objective || !hints || !strings || !sampletest::HasMesaFrame()) {
            missing = !hints ? "no hint overlay" : !m.objective ? "no objective" : "no HUD, strings or frame";
            return;
        }
        char const* line = strings->GetString(m.objective->Node().descriptionTextId);
        expected = line ? line : "(no text)";
        sampletest::Fingers fingers(game);
        fingers.Frames(10);
        hudFollows = m.hud->GetCurrentObjective() == m.objective;
        start = See(*hints);
        sampletest::KeepMesaShot("objective_panel");
        auto const [x0, y0, x1, y1] = sample::kHudObjectivePanel;
        sampletest::ScreenPoint const middle = sampletest::HudOnScreen(float(x0 + x1) / 2.0f, float(y0 + y1) / 2.0f);
        // Retried: a tap the HUD missed leaves the strip up.
        for (int i = 0; i < 3; ++i) {
            fingers.Tap(middle);
            fingers.Frames(4);
            away = See(*hints);
            if (away.strip == 0)
                break;
        }
        fingers.Frames(30);
        later = See(*hints);
        running = m.objective->GetState() == Objective::kRunning;
        if (!m.player)
            return;
        // In the console's zone facing it: its interaction asks for the console's hint.
        m.player->SetPosition({float(sample::kConsoleZonePosition[0]), m.player->GetPosition().Y,
                               float(sample::kConsoleZonePosition[1])});
        m.player->SetRotation({0.0f, 0.0f, 0.0f});
        m.player->InitRoom();
        m.player->InitFloor();
        for (int i = 0; i < 30 && hints->GetPanel().GetState() != HudHintPanel::kShown; ++i)
            game.Frame();
        // In at its "show" label over a few frames.
        fingers.Frames(10);
        hintShown = hints->GetPanel().GetState() == HudHintPanel::kShown;
        hintPixels = sampletest::HudBoxPixels(sample::kHudHintPanel, sample::kHudHintColour, 10);
        hinted = See(*hints);
        sampletest::KeepMesaShot("objective_away_hint");
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    EXPECT_EQ(expected, "Take out the guard in the second room");
    EXPECT_TRUE(hudFollows) << "the HUD's objective is not the level's current one";
    // The strip is 360 x 36 HUD units: about 11,000 pixels here, less the line over it.
    EXPECT_GT(start.strip, 8000) << Text(start);
    EXPECT_GT(start.line, 150) << "no line on the strip: " << Text(start);
    EXPECT_EQ(start.text, expected);
    EXPECT_EQ(away.strip, 0) << "the tap did not put the objective away: " << Text(away);
    EXPECT_EQ(away.line, 0) << Text(away);
    EXPECT_TRUE(running) << "the tap ended the objective itself";
    EXPECT_EQ(later.strip, 0) << "the objective came back by itself: " << Text(later);
    EXPECT_TRUE(hintShown) << "the console's zone asked for no hint";
    // The panel is 420 x 50 HUD units: about 18,000 pixels here, less its line.
    EXPECT_GT(hintPixels, 12000) << "the hint is not seen with the objective put away";
    EXPECT_EQ(hinted.strip, 0) << "the hint brought the objective back: " << Text(hinted);
    EXPECT_EQ(hinted.line, 0) << "the hint brought the objective's line back without its strip: " << Text(hinted);
}

} // namespace sampleobjectivepanel
