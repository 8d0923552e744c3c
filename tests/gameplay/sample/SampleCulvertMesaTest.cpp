// On Mesa, room b's culvert as the player crawls through it: outside, the objective's marker
// stands over its target and the view turns freely; crawling in, the roof rumbles (the view rolls
// by the long light shake's amplitude, dying away over its time), the view is turned along the
// passage at once and held within the culvert's range however long the camera stick pushes, and
// the marker is put away; crawling out, the stick turns the view past that range and the marker
// is back.
#include "gameplay/sample/SampleCameraRoll.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "InGame/GameWorldScene.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleCulvert.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

// Named apart: the sample tests share unity batches.
namespace sampleculvert {

namespace sample = vntools::sample;
using sampletest::SampleGame;
using vec3 = lumora::core::vector3df;

constexpr int kFrame = SampleGame::kFrameMs;
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
// The long light shake: 3 s, a tenth of 12 degrees at its start, fading evenly.
constexpr int kRumbleMs = 3000;
constexpr float kRumbleRoll = 1.2f * kDegree;

float Wrap(float a)
{
    a = std::fmod(a + std::numbers::pi_v<float>, 2.0f * std::numbers::pi_v<float>);
    if (a < 0)
        a += 2.0f * std::numbers::pi_v<float>;
    return a - std::numbers::pi_v<float>;
}

int MarkerPixels()
{
    int n = 0;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = 0; x < sampletest::kMesaWidth; ++x)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kHudObjectiveMarkerColour, 12) ? 1 : 0;
    return n;
}

struct Crawl {
    std::string missing;
    int stateBefore = -1, stateIn = -1, stateOut = -1;
    int markerOutside = -1, markerInside = -1, markerBack = -1;
    float rollBefore = 0;     // the most over a still stretch outside
    float rollEarly = 0;      // the most over the rumble's first half second
    float rollLate = 0;       // the most after the rumble's time
    int enteredInFrames = -1;  // to the view turned, crawling in
    float yawTurnedTo = 0;     // then, turned away from the passage before
    float yawPushedRight = 0, yawPushedLeft = 0;  // inside, after long pushes of the stick
    float yawFreed = 0;       // outside, after the same push
};

Crawl CrawlThrough(SampleGame& game)
{
    Crawl c;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    GameObject* zone = objects ? objects->GetGameObjectByName(sample::kCulvertZoneName) : nullptr;
    Character* target = objects ? Character::Cast(objects->GetGameObjectByName(sample::kObjectiveTarget)) : nullptr;
    if (!scene || !player || !zone || !target || !sampletest::HasMesaFrame()) {
        c.missing = !scene ? "no scene" : !player ? "no player" : !zone ? "no culvert" : !target ? "no target" : "no frame";
        return c;
    }
    // The mission's soldiers unarmed: they would shoot him down on the way.
    for (GameObject* o = objects->Head(); o; o = o->m_next)
        if (Character* s = Character::Cast(o); s && s != player && s->IsEnemy())
            s->RemoveWeapons();
    float const inX = float(sample::kCulvertPosition[0]), inZ = float(sample::kCulvertPosition[1]);
    float const outZ = inZ - float(sample::kCulvertZoneSize) / 2 - 60.0f;
    float x = inX, z = outZ;
    auto put = [&] {
        player->SetPosition(vec3(x, player->GetPosition().Y, z));
        player->InitRoom();
        player->UpdateFloor(false);
    };
    auto face = [&](float yaw) {
        vec3 r = player->GetRotation();
        r.Y = yaw;
        player->SetRotation(r);
    };
    // The target stood ahead of the view, a little to the side, so its marker is in sight.
    auto targetAhead = [&] {
        auto const camera = scene->getActiveCamera();
        if (!camera)
            return;
        vec3 f = camera->getTarget() - camera->getAbsolutePosition();
        f.Y = 0.0f;
        f.normalize();
        vec3 const side(f.Z, 0.0f, -f.X);
        vec3 const at = player->GetPosition() + f * 400.0f + side * 40.0f;
        target->SetPosition(vec3(at.X, target->GetPosition().Y, at.Z));
    };
    auto frames = [&](int n, bool withTarget) {
        for (int i = 0; i < n; ++i) {
            put();
            if (withTarget)
                targetAhead();
            game.Frame();
        }
    };
    sampletest::Fingers fingers(game);
    int const stickX = sample::kHudCameraStick[0], stickY = sample::kHudCameraStick[1];
    // The camera stick pushed one way for `n` frames, on the spot.
    auto push = [&](int direction, int n) {
        sampletest::ScreenPoint const stick = sampletest::HudOnScreen(float(stickX), float(stickY));
        std::uint32_t const thumb = fingers.Down(stick);
        frames(1, false);
        sampletest::ScreenPoint const pushed =
            sampletest::HudOnScreen(float(stickX + direction * sample::kHudStickReach / 2), float(stickY));
        fingers.Move(thumb, pushed);
        frames(n, false);
        fingers.Up(thumb, pushed);
        frames(6, false);
        return Wrap(player->GetRotation().Y);
    };

    // Outside, facing along the passage: the marker over the target, the view still.
    face(float(sample::kCulvertLookCentre) * kDegree);
    frames(20, true);
    c.stateBefore = sampletest::StateIndex(*zone);
    c.markerOutside = MarkerPixels();
    for (int i = 0; i < 15; ++i) {
        frames(1, false);
        c.rollBefore = std::max(c.rollBefore, sampletest::CameraRoll(*scene));
    }

    // Turned well away from the passage, in.
    float const away = float(sample::kCulvertLookCentre + 3 * sample::kCulvertLookRange) * kDegree;
    face(away);
    frames(2, false);
    z = inZ;
    // The machine takes a step a frame; the view is turned on the frame the step is taken.
    int t = 0;
    for (; t <= 500; t += kFrame) {
        frames(1, true);
        int const state = sampletest::StateIndex(*zone);
        if (state >= sample::kCulvertFacing && c.enteredInFrames < 0) {
            c.enteredInFrames = t / kFrame + 1;
            c.yawTurnedTo = Wrap(player->GetRotation().Y);
        }
        c.rollEarly = std::max(c.rollEarly, sampletest::CameraRoll(*scene));
    }
    c.stateIn = sampletest::StateIndex(*zone);
    for (; t <= kRumbleMs + 4 * kFrame; t += kFrame)
        frames(1, true);
    c.markerInside = MarkerPixels();
    for (int i = 0; i < 10; ++i) {
        c.rollLate = std::max(c.rollLate, sampletest::CameraRoll(*scene));
        frames(1, false);
    }
    c.yawPushedRight = push(1, 40);
    c.yawPushedLeft = push(-1, 80);

    // Out again: the same push turns past the culvert's range; facing the passage, the marker
    // is back.
    z = outZ;
    frames(3, false);
    c.stateOut = sampletest::StateIndex(*zone);
    c.yawFreed = push(-1, 80);
    face(float(sample::kCulvertLookCentre) * kDegree);
    frames(10, true);
    c.markerBack = MarkerPixels();
    return c;
}

TEST(SampleCulvertMesa, InsideTheRoofRumblesTheViewIsHeldAlongThePassageAndTheMarkerIsPutAway)
{
    Crawl c;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { c = CrawlThrough(game); }, true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(c.missing, "");
    float const centre = float(sample::kCulvertLookCentre) * kDegree;
    float const half = float(sample::kCulvertLookRange) / 2.0f * kDegree;
    int const side = sample::kHudObjectiveMarkerSize * 600 / 640;

    EXPECT_EQ(c.stateBefore, sample::kCulvertEmpty);
    EXPECT_GT(c.markerOutside, side * side * 3 / 4) << "no marker over the target outside";
    EXPECT_LT(c.rollBefore, 0.05f * kRumbleRoll) << "the view rolls before the culvert";

    // In: the machine waits for him to crawl out, the view turned along the passage at once.
    EXPECT_EQ(c.stateIn, sample::kCulvertUnmarked);
    EXPECT_GT(c.enteredInFrames, 0) << "the view was never turned";
    EXPECT_LE(c.enteredInFrames, sample::kCulvertFacing + 1);
    EXPECT_LT(std::fabs(Wrap(c.yawTurnedTo - centre)), 0.01f) << "not turned along the passage: " << c.yawTurnedTo;
    // The rumble at its amplitude (sampled, so at least most of it), then gone.
    EXPECT_GT(c.rollEarly, 0.5f * kRumbleRoll) << "no rumble";
    EXPECT_LT(c.rollEarly, 1.05f * kRumbleRoll) << "more than the light rumble";
    EXPECT_LT(c.rollLate, 0.05f * kRumbleRoll) << "the rumble outlasts its time";
    EXPECT_LT(c.markerInside, side) << "the marker is still shown in the culvert";
    // Held at the range's ends, having reached them.
    for (auto [yaw, way] : {std::pair{c.yawPushedRight, "right"}, std::pair{c.yawPushedLeft, "left"}}) {
        float const off = std::fabs(Wrap(yaw - centre));
        EXPECT_LE(off, half + 0.02f) << "turned past the culvert's range (" << way << "): " << yaw;
        EXPECT_GT(off, half - 2.0f * kDegree) << "the stick did not turn the view to the range's end (" << way << ")";
    }
    EXPECT_LT(Wrap(c.yawPushedLeft - centre) * Wrap(c.yawPushedRight - centre), 0.0f)
        << "the pushes did not reach both ends";

    // Out: free, and the marker back.
    EXPECT_EQ(c.stateOut, sample::kCulvertEmpty);
    EXPECT_GT(std::fabs(Wrap(c.yawFreed - c.yawPushedLeft)), 10.0f * kDegree) << "the view is still held outside";
    EXPECT_GT(c.markerBack, side * side * 3 / 4) << "the marker did not come back";
}

} // namespace sampleculvert
