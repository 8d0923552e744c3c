// On Mesa, the valve in the sample mission's first room played with the program's own touches:
// the HUD's use button starts its cutscene, whose quick-time event asks for a drag to the right
// of the HUD's slider. The slider's value and its knob on the frame follow the finger along the
// track; a drag to the right beyond the threshold answers the event (the cutscene ends, the radio
// speaks, the valve is spent); a drag the wrong way, one short of the threshold, or none, fails
// when its time is up (the retry hint, the valve usable again).
#include "gameplay/sample/SampleMissionInPlay.h"
#include "gameplay/sample/SampleTouch.h"

#include "Hud/Controls/DraggableSWF.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Overlays/MenuDialog.h"
#include "Hud/Overlays/MenuHUD.h"
#include "InGame/GameWorldScene.h"
#include "StateMachine/StateAutomat.h"
#include "World/WorldScene.h"

#include "vntools/SampleArms.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Named apart: the sample tests share unity batches.
namespace samplevalve {

namespace sample = vntools::sample;

// The knob's pixels on the last frame and their mean column (-1 without any).
struct Knob {
    int pixels = 0, x = -1;
};

Knob FindKnob()
{
    Knob k;
    long sum = 0;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            if (sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kHudDragKnobColour, 12)) {
                ++k.pixels;
                sum += x;
            }
    if (k.pixels > 0)
        k.x = static_cast<int>(sum / k.pixels);
    return k;
}

// Where the event puts the slider, in HUD units: its point in percent of the 960 x 640 reference.
float SliderX() { return 9.6f * float(sample::kValveQtePoint[0]); }
float SliderY() { return 6.4f * float(sample::kValveQtePoint[1]); }

struct Seen {
    std::string why;
    bool useShown = false, cutscene = false, qteRan = false, sliderActive = false;
    int directionBits = -1;
    Knob knobBefore, knobHalfway;
    int valueHalfway = -1;
    int framesToEnd = -1;
    int qteResult = -2;
    Knob knobAfter;
    bool lineRunning = false, hintAfter = false, interactableAfter = false, valveSpent = false, valveWaits = false;
};

bool HintShown(Hud& hud)
{
    MenuHUD const* hints = hud.GetHintOverlay();
    return hints && hints->GetPanel().GetState() == HudHintPanel::kShown;
}

// The valve used from in front of it, and the slider dragged by dx HUD units (0: left alone),
// after a drag by `before` units lifted first (0: none).
Seen Play(int dx, int before = 0)
{
    Seen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](sampletest::SampleGame& game) {
            sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
            World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
            GameObject* valve = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kValveName) : nullptr;
            if (!m.hud || !m.player || !valve || !valve->GetStateMachine() || !m.hud->GetEngine() || !sampletest::HasMesaFrame()) {
                seen.why = !valve ? "no valve in the level" : "no HUD, player or frame";
                return;
            }
            auto* slider = dynamic_cast<DraggableSWF*>(m.hud->GetEngine()->FindControlByName("DraggableQTE"));
            if (!slider) {
                seen.why = "no drag slider in the HUD";
                return;
            }
            sampletest::Fingers fingers(game);
            // In front of it, facing it (-z).
            m.player->SetPosition({float(sample::kValvePosition[0]), m.player->GetPosition().Y, float(sample::kValvePosition[1] + 110)});
            m.player->SetRotation({0.0f, 3.14159265f, 0.0f});
            m.player->InitRoom();
            m.player->InitFloor();
            for (int i = 0; i < 30 && !m.hud->IsClickableIconActive(); ++i)
                game.Frame();
            fingers.Frames(4);
            seen.useShown = m.hud->IsClickableIconActive();
            fingers.Tap(sampletest::HudOnScreen(float(sample::kHudUseButton[0]), float(sample::kHudUseButton[1])));
            for (int i = 0; i < 40 && !world->IsQteActive(); ++i)
                game.Frame();
            seen.cutscene = world->GetCutsceneId() == sample::kArmsCutsceneId && m.hud->IsInCutscene();
            seen.qteRan = world->IsQteActive();
            if (!seen.qteRan)
                return;
            fingers.Frames(3);
            seen.sliderActive = slider->IsActive();
            seen.directionBits = slider->GetDirectionBits();
            seen.knobBefore = FindKnob();
            sampletest::KeepMesaShot("valve_slider");
            if (before != 0) {
                sampletest::ScreenPoint const from = sampletest::HudOnScreen(SliderX(), SliderY());
                sampletest::ScreenPoint const to = sampletest::HudOnScreen(SliderX() + float(before), SliderY());
                std::uint32_t const finger = fingers.Down(from);
                fingers.Frames(3);
                fingers.Move(finger, to);
                fingers.Frames(3);
                fingers.Up(finger, to);
                fingers.Frames(3);
            }
            if (dx != 0) {
                sampletest::ScreenPoint const from = sampletest::HudOnScreen(SliderX(), SliderY());
                std::uint32_t const finger = fingers.Down(from);
                fingers.Frames(3);
                fingers.Move(finger, sampletest::HudOnScreen(SliderX() + float(dx) / 2.0f, SliderY()));
                fingers.Frames(3);
                seen.valueHalfway = slider->GetSliderValue();
                seen.knobHalfway = FindKnob();
                sampletest::KeepMesaShot("valve_slider_halfway");
                sampletest::ScreenPoint const to = sampletest::HudOnScreen(SliderX() + float(dx), SliderY());
                fingers.Move(finger, to);
                fingers.Frames(3);
                fingers.Up(finger, to);
            }
            for (seen.framesToEnd = 0; seen.framesToEnd < 300 && (world->GetCutsceneId() != 0 || m.hud->IsInCutscene());
                 ++seen.framesToEnd)
                game.Frame();
            // The radio line waits for the HUD to be out of the cutscene.
            fingers.Frames(20);
            seen.knobAfter = FindKnob();
            sampletest::KeepMesaShot("valve_after");
            seen.qteResult = world->GetQteResult();
            MenuDialog const* dialog = m.hud->GetDialogOverlay();
            seen.lineRunning = dialog && dialog->GetLine().IsRunning();
            seen.hintAfter = HintShown(*m.hud);
            seen.interactableAfter = (valve->m_flags & GameObject::INTERACTABLE) != 0;
            StateAutomat const& machine = *valve->GetStateMachine();
            seen.valveSpent = machine.GetCurrentState() == machine.GetState(sample::kValveDone);
            seen.valveWaits = machine.GetCurrentState() == machine.GetState(sample::kValveWait);
        },
        true);
    if (!run.ready)
        seen.why = "skip";
    else if (!run.played)
        seen.why = run.why;
    return seen;
}

TEST(SampleValveMesa, TheSliderFollowsTheDragAndOnlyADragRightPastTheThresholdAnswersTheEvent)
{
    struct Case {
        char const* name;
        int dx;          // HUD units; 0 left alone
        int halfway;     // the slider's value halfway along the drag
        bool answered;
        int before = 0;  // a drag lifted before it
    } const cases[] = {
        {"dragged right past the threshold", 160, 90, true},
        {"dragged left", -160, 50, false},
        {"dragged right short of the threshold", 80, 70, false},
        {"left alone", 0, -1, false},
        {"dragged left, then right past the threshold", 160, 90, true, -160},
    };
    int const qteMs = sample::kValveQteEndMs - sample::kValveQteStartMs;
    float const pixelsPerUnit = 600.0f / 640.0f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Seen const s = Play(c.dx, c.before);
        if (s.why == "skip")
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        ASSERT_EQ(s.why, "");
        ASSERT_TRUE(s.useShown) << "no use button with the valve ahead";
        EXPECT_TRUE(s.cutscene) << "the tap started no cutscene";
        ASSERT_TRUE(s.qteRan) << "the cutscene put up no quick-time event";
        EXPECT_TRUE(s.sliderActive) << "the drag event brought in no slider";
        EXPECT_EQ(s.directionBits, 4) << "the slider does not ask for a drag to the right only";
        // The knob stands at the event's point, in the track's middle.
        EXPECT_GT(s.knobBefore.pixels, 1200) << "the knob is not drawn";
        EXPECT_NEAR(s.knobBefore.x, sampletest::HudOnScreen(SliderX(), SliderY()).x, 4);
        if (c.dx != 0) {
            EXPECT_NEAR(s.valueHalfway, c.halfway, 2) << "the slider's value does not follow the drag";
            // Its frame puts the knob (value - 50) / 50 of the range from the middle.
            float const moved = float(c.halfway - 50) / 50.0f * float(sample::kHudDragRange) * pixelsPerUnit;
            EXPECT_NEAR(float(s.knobHalfway.x - s.knobBefore.x), moved, 5.0f) << "the knob does not follow the drag";
        }
        EXPECT_LT(s.framesToEnd, 300) << "the cutscene never ended";
        EXPECT_LT(s.knobAfter.pixels, 100) << "the slider stayed after its event";
        int const endedMs = s.framesToEnd * sampletest::SampleGame::kFrameMs;
        if (c.answered) {
            EXPECT_EQ(s.qteResult, 1);
            EXPECT_LT(endedMs, qteMs / 2) << "the drag did not end the cutscene";
            EXPECT_TRUE(s.lineRunning) << "no radio line after the answer";
            EXPECT_TRUE(s.valveSpent);
            EXPECT_FALSE(s.interactableAfter) << "the valve offers itself again after it is done";
        } else {
            EXPECT_EQ(s.qteResult, 0);
            EXPECT_GE(endedMs, qteMs - 30 * sampletest::SampleGame::kFrameMs) << "failed before its time was up";
            EXPECT_TRUE(s.hintAfter) << "no retry hint";
            EXPECT_FALSE(s.lineRunning);
            EXPECT_TRUE(s.valveWaits);
            EXPECT_TRUE(s.interactableAfter) << "the valve cannot be used again";
        }
    }
}

// The valve left alone until its event's time is up, the player then left as the cutscene left
// him for five seconds (whether the use button showed meanwhile), then turned where he stands
// to face the valve: where he stood and which way he faced before the tap and after the
// cutscene, the frames until the use button showed once he faced it, and whether its tap started
// the cutscene again.
struct Again {
    std::string why;
    bool firstCutscene = false, ended = false, waits = false;
    GameObject::vec3 atBefore, atAfter, turnBefore, turnAfter;
    bool useFacingAway = false;
    int framesToUse = -1;
    bool secondCutscene = false, secondHudInCutscene = false, secondSliderActive = false;
    Knob secondKnob;
};

Again PlayAgain()
{
    Again a;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](sampletest::SampleGame& game) {
            sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
            World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
            GameObject* valve = world ? world->GetGameObjectManager()->GetGameObjectByName(sample::kValveName) : nullptr;
            if (!m.hud || !m.player || !valve || !valve->GetStateMachine()) {
                a.why = !valve ? "no valve in the level" : "no HUD or player";
                return;
            }
            sampletest::Fingers fingers(game);
            sampletest::ScreenPoint const use = sampletest::HudOnScreen(float(sample::kHudUseButton[0]), float(sample::kHudUseButton[1]));
            auto const tapUntilCutscene = [&] {
                fingers.Tap(use);
                for (int i = 0; i < 40 && !world->IsQteActive(); ++i)
                    game.Frame();
                return world->IsQteActive() && world->GetCutsceneId() == sample::kArmsCutsceneId;
            };
            // In front of it, facing it (-z).
            m.player->SetPosition({float(sample::kValvePosition[0]), m.player->GetPosition().Y, float(sample::kValvePosition[1] + 110)});
            m.player->SetRotation({0.0f, 3.14159265f, 0.0f});
            m.player->InitRoom();
            m.player->InitFloor();
            for (int i = 0; i < 30 && !m.hud->IsClickableIconActive(); ++i)
                game.Frame();
            fingers.Frames(4);
            a.atBefore = m.player->GetPosition();
            a.turnBefore = m.player->GetRotation();
            a.firstCutscene = tapUntilCutscene();
            if (!a.firstCutscene)
                return;
            for (int i = 0; i < 400 && (world->GetCutsceneId() != 0 || m.hud->IsInCutscene()); ++i)
                game.Frame();
            a.ended = world->GetCutsceneId() == 0 && !m.hud->IsInCutscene();
            StateAutomat const& machine = *valve->GetStateMachine();
            a.atAfter = m.player->GetPosition();
            a.turnAfter = m.player->GetRotation();
            for (int i = 0; i < 5000 / sampletest::SampleGame::kFrameMs; ++i) {
                game.Frame();
                a.useFacingAway = a.useFacingAway || m.hud->IsClickableIconActive();
            }
            a.waits = machine.GetCurrentState() == machine.GetState(sample::kValveWait);
            sampletest::KeepMesaShot("valve_facing_away");
            // Turned where he stands (yaw 0 faces +z, pi -z).
            GameObject::vec3 const at = m.player->GetPosition();
            float const yaw = std::atan2(-(float(sample::kValvePosition[0]) - at.X), float(sample::kValvePosition[1]) - at.Z);
            m.player->SetRotation({0.0f, yaw, 0.0f});
            for (int i = 0; i < 2000 / sampletest::SampleGame::kFrameMs && a.framesToUse < 0; ++i) {
                game.Frame();
                if (m.hud->IsClickableIconActive())
                    a.framesToUse = i;
            }
            fingers.Frames(4);
            a.secondCutscene = a.framesToUse >= 0 && tapUntilCutscene();
            if (!a.secondCutscene)
                return;
            fingers.Frames(3);
            auto const* slider = dynamic_cast<DraggableSWF const*>(m.hud->GetEngine()->FindControlByName("DraggableQTE"));
            a.secondHudInCutscene = m.hud->IsInCutscene();
            a.secondSliderActive = slider && slider->IsActive();
            a.secondKnob = FindKnob();
            sampletest::KeepMesaShot("valve_slider_again");
        },
        true);
    if (!run.ready)
        a.why = "skip";
    else if (!run.played)
        a.why = run.why;
    return a;
}

// The event's time up, the valve may be used again, but the cutscene leaves the player where its
// view ended, looking out over the room with the valve behind him: no use button then. Turned
// round where he stands, he has it back at once, and its tap starts the cutscene again with the
// slider's knob drawn in the track's middle (the last event's end had taken it away).
TEST(SampleValveMesa, WhenTheEventsTimeIsUpThePlayerLeftFacingAwayTurnsRoundAndUsesTheValveAgain)
{
    Again const a = PlayAgain();
    if (a.why == "skip")
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(a.why, "");
    ASSERT_TRUE(a.firstCutscene) << "the first tap started no cutscene";
    ASSERT_TRUE(a.ended) << "the cutscene never ended";
    EXPECT_TRUE(a.waits) << "the valve does not wait for another use";
    // Used facing -z, left facing +z on the valve's front, within its reach.
    EXPECT_NEAR(a.turnBefore.Y, 3.14159265f, 0.01f);
    EXPECT_NEAR(std::remainder(a.turnAfter.Y, 2.0f * 3.14159265f), 0.0f, 0.3f) << "the cutscene did not leave him facing out over the room";
    float const dx = a.atAfter.X - float(sample::kValvePosition[0]), dz = a.atAfter.Z - float(sample::kValvePosition[1]);
    EXPECT_GT(dz, 0.0f) << "not on the valve's front";
    EXPECT_LT(std::sqrt(dx * dx + dz * dz), 250.0f) << "left out of the valve's reach";
    EXPECT_FALSE(a.useFacingAway) << "a use button with the valve behind him";
    EXPECT_GE(a.framesToUse, 0) << "no use button facing the valve again";
    EXPECT_LE(a.framesToUse, 500 / sampletest::SampleGame::kFrameMs);
    ASSERT_TRUE(a.secondCutscene) << "the second tap started no cutscene";
    EXPECT_TRUE(a.secondHudInCutscene) << "the HUD is not in the second cutscene";
    EXPECT_TRUE(a.secondSliderActive) << "the second event brought in no slider";
    EXPECT_GT(a.secondKnob.pixels, 1200) << "the knob is not drawn in the second event";
    EXPECT_NEAR(a.secondKnob.x, sampletest::HudOnScreen(SliderX(), SliderY()).x, 4) << "the knob is not in the track's middle";
}

} // namespace samplevalve
