// On Mesa, the kill camera of the player's second head shot kill of a streak, far off, once the
// camera's chance has come back: the world slows to 55 % of its speed, the view zooms in to
// the camera's field of view and out again, blurred towards its middle by the scale the game's
// curve gives for the camera's time (each pixel the mean of four samples stepping towards the
// middle), for 1.2 s of the world's time; then all is as it was.
#include "gameplay/sample/SampleFrameMatch.h"
#include "gameplay/sample/SampleMesaRun.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Effects/EffectParam.h"
#include "Effects/PostEffects.h"
#include "InGame/Gameplay.h"
#include "Level/ScreenEffects.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleArms.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using sampletest::SampleGame;

// Regions of the start's view clear of the HUD (left, top, right, bottom, from the top left).
constexpr int kKillCamViewParts[][4] = {{240, 150, 600, 236}, {880, 250, 1024, 520}, {280, 380, 360, 470}};

constexpr auto& KillCamFrameAt = sampletest::FilteredAt;

// The blur's scale for the camera's time t (s), as the game's curve gives it.
float KillCamScale(float t)
{
    float k = 0.0f;
    if (t < 0.2f)
        k = t / 0.2f;
    else if (t < 1.1500001f)
        k = 1.0f;
    else if (t < 1.2f)
        k = (1.2f - t) / 0.05f;
    return -0.015f * k;
}

struct KillCamSeen {
    std::string why;
    float firstDistance = -1, secondDistance = -1;
    bool afterFirst = true;       // a camera after the streak's first kill
    bool started = false;
    float slowest = 1, savedFov = -1, narrowest = 10;
    int steps = 0, scaleOff = 0;
    std::string firstOff;
    int worldMs = 0;              // the world's time the camera ran
    int effectAfter = -2;
    float speedAfter = -1, fovAfter = -1;  // the world's speed it heads for, the view's field
    float scale = 0;
    lumora::core::vector2d<float> centre;
    std::vector<unsigned char> blurred, plain;
};

TEST(SampleKillCamMesa, ASecondFarHeadShotKillSlowsTheWorldZoomsInAndBlursTheViewTowardsItsMiddle)
{
    KillCamSeen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        World* world = gameplay ? gameplay->GetWorld() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        auto* arms = player ? dynamic_cast<FPArms*>(player->GetFPArms()) : nullptr;
        PostEffects* stack = PostEffects::s_instance;
        if (!arms || !stack || !sampletest::HasMesaFrame()) {
            s.why = !player ? "no player" : !arms ? "no arms" : !stack ? "no post effects" : "no frame";
            return;
        }
        auto soldier = [&](char const* name) { return Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(name)); };
        Character* first = soldier(sample::kSentryName);
        Character* second = soldier(sample::kWardenName);
        if (!first || !second) {
            s.why = "no soldiers in room c";
            return;
        }
        // The camera's chance comes back over the time played since the player's spawn: played
        // until it is whole, the player kept whole meanwhile.
        for (int i = 0; i < 4000 && arms->KillCamCooldown() > 0; ++i) {
            player->SetHealthPoints(static_cast<float>(player->GetMaxHealthPoints()));
            game.Frame();
        }
        if (arms->KillCamCooldown() > 0 || player->IsDead()) {
            s.why = "the camera's chance never came back";
            return;
        }
        ScreenEffects& effects = gameplay->GetScreenEffects();
        // Two head shot kills in a row, as the player's shot reports each to his arms.
        auto kill = [&](Character* victim, float& distance) {
            distance = (victim->GetPosition() - player->GetPosition()).getLength();
            victim->DamageHealth(player, victim->GetHealthPoints() + 1.0f, Character::DAMAGE_HEADSHOT);
            arms->TryStartKillCam(victim, true);
        };
        kill(first, s.firstDistance);
        s.afterFirst = arms->IsKillCamRunning();
        game.Frame();
        s.savedFov = arms->GetFov();
        kill(second, s.secondDistance);
        s.started = arms->IsKillCamRunning() && effects.Current() == ScreenEffects::kKillCam;
        if (!s.started) {
            s.why = "no kill camera";
            return;
        }
        auto const& blur = stack->EffectAs<PostEffects::EffectParamRadialBlur>(PostEffects::RadialBlur);
        bool read = false;
        for (int i = 0; i < 200 && effects.Current() == ScreenEffects::kKillCam; ++i) {
            float const t = static_cast<float>(effects.Time()) / 1000.0f;
            s.worldMs += static_cast<int>(static_cast<float>(game.frameMs) * world->GetSpeedFactor());
            game.Frame();
            if (effects.Current() != ScreenEffects::kKillCam)
                break;
            s.slowest = std::min(s.slowest, world->GetSpeedFactor());
            s.narrowest = std::min(s.narrowest, arms->GetFov());
            ++s.steps;
            if (std::fabs(blur.scale - KillCamScale(t)) > 1e-5f && s.scaleOff++ == 0)
                s.firstOff = "at " + std::to_string(t) + " s: " + std::to_string(blur.scale);
            // Once in the hold: a still view drawn blurred and then plain.
            if (!read && t > 0.5f) {
                read = true;
                int const frameMs = game.frameMs;
                game.frameMs = 0;
                game.Frame();
                s.scale = blur.scale;
                s.centre = blur.center;
                s.blurred = sampletest::MesaFrame();
                sampletest::KeepMesaShot("kill_cam_blurred");
                stack->DesactivateDefaultEffect();
                game.Frame();
                s.plain = sampletest::MesaFrame();
                stack->ActivateDefaultEffect(PostEffects::RadialBlur);
                game.frameMs = frameMs;
            }
        }
        for (int i = 0; i < 3; ++i)
            game.Frame();
        s.effectAfter = effects.Current();
        s.speedAfter = world->GetSpeedFactorTarget();
        s.fovAfter = arms->GetFov();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    EXPECT_GE(s.firstDistance, 900.0f);
    EXPECT_GE(s.secondDistance, 900.0f);
    EXPECT_FALSE(s.afterFirst) << "a camera on the streak's first kill";
    EXPECT_NEAR(s.slowest, 0.55f, 0.01f) << "the world did not slow";
    EXPECT_NEAR(s.narrowest, 0.275f, 0.01f) << "the view did not zoom in";
    EXPECT_EQ(s.scaleOff, 0) << s.scaleOff << " of " << s.steps << " steps off the curve, the first " << s.firstOff;
    EXPECT_NEAR(s.worldMs, 1200, 2 * SampleGame::kFrameMs) << "the camera's world time";
    EXPECT_EQ(s.effectAfter, ScreenEffects::kNone);
    EXPECT_EQ(s.speedAfter, 1.0f) << "the world stays slowed";
    EXPECT_NEAR(s.fovAfter, s.savedFov, 1e-4f) << "the view's field came back";
    std::size_t const size = static_cast<std::size_t>(sampletest::kMesaWidth * sampletest::kMesaHeight * 4);
    ASSERT_EQ(s.blurred.size(), size);
    ASSERT_EQ(s.plain.size(), size);
    EXPECT_NEAR(s.scale, -0.015f, 1e-6f) << "read outside the hold";

    // Each pixel as the blur gives it from the plain frame: the mean of four samples stepping
    // from it towards the middle by the scale times its distance each.
    int const w = sampletest::kMesaWidth, h = sampletest::kMesaHeight;
    // Within the frame's dither: it keeps five bits of red and blue.
    sampletest::EffectMatch const m = sampletest::MatchEffect(kKillCamViewParts, 9, [&](int x, int top, int& moved, int& d) {
        int const y = h - 1 - top;
        float const u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
        float const v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
        float const du = (u - s.centre.X) * s.scale, dv = (v - s.centre.Y) * s.scale;
        for (int c = 0; c < 3; ++c) {
            float want = 0;
            for (int step = 0; step < 4; ++step)
                want += 0.25f * KillCamFrameAt(s.plain, (u + static_cast<float>(step) * du) * static_cast<float>(w) - 0.5f,
                                               (v + static_cast<float>(step) * dv) * static_cast<float>(h) - 0.5f, c);
            float const as = KillCamFrameAt(s.plain, static_cast<float>(x), static_cast<float>(y), c);
            moved = std::max(moved, static_cast<int>(std::lround(std::fabs(want - as))));
            d = std::max(d, static_cast<int>(std::lround(std::fabs(want - KillCamFrameAt(s.blurred, static_cast<float>(x), static_cast<float>(y), c)))));
        }
    });
    ASSERT_GT(m.changed, 200) << "the blur shows nowhere";
    EXPECT_EQ(m.matched, m.changed) << m.matched << " of " << m.changed << " as the blur gives them, the worst off by " << m.worst
                                    << ", the first at " << m.first;
}

} // namespace

// On Mesa, the mission player's death as his arms show it. Shot dead by soldier_b, who stands in
// room b facing him through the opening, the player's view moves beside the soldier (the place
// 300 units along the soldier's heading) in 150 ms; then a cutscene starts and the kill camera
// zooms in on the soldier's head, which it keeps in the middle of the view (the soldier's
// colour fills it) at the camera's field of view, for the death's share of the world's time;
// the world runs at the death's half speed meanwhile and after, and the cutscene is over before
// the mission fails. Killed by nothing, the view stays where he fell and no camera runs.
namespace sampledeathview {

namespace sample = vntools::sample;
using sampletest::SampleGame;

// The soldier in room b on the start's line through the opening, facing the player (-x).
constexpr float kSoldierX = 1450.0f, kSoldierZ = 500.0f, kSoldierYaw = 1.5707964f;
constexpr float kPlayerYaw = -1.5707964f;  // the player faces +x
// Where the death view puts the player: 300 units along the soldier's heading.
constexpr float kViewX = kSoldierX - 300.0f * 1.0f, kViewZ = kSoldierZ;
// How far his fall may move the dead player.
constexpr float kFall = 20.0f;
// The middle of the view, a box this many pixels either side.
constexpr int kMiddle = 6;

struct Seen {
    std::string why;
    bool soldierSeen = false;
    float startX = 0, startZ = 0;
    float viewX = 0, viewZ = 0;     // the player's place once the warp is over
    bool killCam = false, inCutsceneDuring = true;
    float narrowest = 10;
    float slowest = 10, fastest = 0;  // the world's speed while the camera ran
    int worldMs = 0;                // the world's time the camera ran
    int holdFrames = 0;
    float headOffFirst = 0, headOff = 1e9f;  // the head's distance from the view's middle as the hold starts and ends, pixels
    int middleSoldier = 0, middleCount = 0;  // the view's middle as the hold ends
    bool inCutsceneAfter = true;
    float speedAfter = -1;
};

bool IsSoldier(sampletest::Pixel p)
{
    return sampletest::NearColour(p, sample::kSoldierColour, 8);
}

Seen Die(bool bySoldier)
{
    Seen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        auto* arms = player ? dynamic_cast<FPArms*>(player->GetFPArms()) : nullptr;
        auto* soldier = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget))
                              : nullptr;
        CustomSceneManager* scene = world ? world->GetRoomScene() : nullptr;
        if (!arms || !soldier || !scene || !sampletest::HasMesaFrame()) {
            s.why = !player ? "no player" : !arms ? "no arms" : !soldier ? "no soldier_b" : !scene ? "no scene" : "no frame";
            return;
        }
        auto hold = [&] {
            soldier->SetPosition({kSoldierX, soldier->GetPosition().Y, kSoldierZ});
            soldier->SetRotation({0.0f, kSoldierYaw, 0.0f});
        };
        hold();
        soldier->UpdateFloor(false);
        player->SetRotation({0.0f, kPlayerYaw, 0.0f});
        for (int i = 0; i < 4; ++i) {
            hold();
            game.Frame();
        }
        for (int y = 0; y < sampletest::kMesaHeight && !s.soldierSeen; y += 2)
            for (int x = 0; x < sampletest::kMesaWidth && !s.soldierSeen; x += 2)
                s.soldierSeen = IsSoldier(sampletest::MesaPixel(x, y));
        s.startX = player->GetPosition().X;
        s.startZ = player->GetPosition().Z;
        player->DamageHealth(bySoldier ? soldier : nullptr, player->GetHealthPoints() + 1.0f, Character::DAMAGE_BULLET);
        int const w = sampletest::kMesaWidth, h = sampletest::kMesaHeight;
        bool ended = false;
        for (int i = 0; i < 200 && !ended; ++i) {
            hold();
            bool const running = arms->IsKillCamRunning();
            if (running)
                s.worldMs += static_cast<int>(static_cast<float>(game.frameMs) * world->GetSpeedFactor());
            game.Frame();
            if (!arms->IsKillCamRunning()) {
                ended = s.killCam || i > 60;
                continue;
            }
            if (!s.killCam) {
                s.viewX = player->GetPosition().X;
                s.viewZ = player->GetPosition().Z;
            }
            s.killCam = true;
            s.inCutsceneDuring = s.inCutsceneDuring && player->IsInCutscene();
            s.narrowest = std::min(s.narrowest, arms->GetFov());
            s.slowest = std::min(s.slowest, world->GetSpeedFactor());
            s.fastest = std::max(s.fastest, world->GetSpeedFactor());
            // In the hold, the zoom done: the view turns the head towards its middle; the last
            // frame of the hold is the one read.
            if (std::fabs(arms->GetFov() - 0.275f) < 1e-3f) {
                lumora::core::vector2d<float> const at = scene->GetScreenPosition(soldier->GetHeadPosition(), false);
                float const off = std::hypot(at.X - 0.5f * static_cast<float>(w), at.Y - 0.5f * static_cast<float>(h));
                if (s.holdFrames++ == 0)
                    s.headOffFirst = off;
                s.headOff = off;
                s.middleSoldier = s.middleCount = 0;
                for (int y = h / 2 - kMiddle; y <= h / 2 + kMiddle; ++y)
                    for (int x = w / 2 - kMiddle; x <= w / 2 + kMiddle; ++x) {
                        ++s.middleCount;
                        s.middleSoldier += IsSoldier(sampletest::MesaPixel(x, y)) ? 1 : 0;
                    }
                sampletest::KeepMesaShot("death_view_kill_cam");
            }
        }
        if (!s.killCam) {
            s.viewX = player->GetPosition().X;
            s.viewZ = player->GetPosition().Z;
        }
        for (int i = 0; i < 3; ++i)
            game.Frame();
        s.inCutsceneAfter = player->IsInCutscene();
        s.speedAfter = world->GetSpeedFactorTarget();
    });
    if (!run.ready)
        s.why = "skip";
    else if (!run.played)
        s.why = run.why;
    return s;
}

TEST(SampleDeathViewMesa, ShotDeadBySoldierTheViewMovesBesideHimAndTheKillCameraKeepsHisHeadInTheMiddle)
{
    Seen const s = Die(true);
    if (s.why == "skip")
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(s.why.empty()) << s.why;
    ASSERT_TRUE(s.soldierSeen) << "the soldier is not in the start's view";
    EXPECT_NEAR(s.viewX, kViewX, kFall) << "from " << s.startX;
    EXPECT_NEAR(s.viewZ, kViewZ, kFall) << "from " << s.startZ;
    ASSERT_TRUE(s.killCam) << "no kill camera";
    EXPECT_TRUE(s.inCutsceneDuring) << "the camera ran outside the cutscene";
    EXPECT_NEAR(s.narrowest, 0.275f, 0.01f);
    EXPECT_NEAR(s.worldMs, sample::kArmsDeathKillCamMs, 2 * SampleGame::kFrameMs) << "the camera's world time";
    ASSERT_GT(s.middleCount, 0) << "the hold was never seen";
    EXPECT_GT(s.holdFrames, 5);
    EXPECT_LT(s.headOff, 40.0f) << "the head is off the view's middle, from " << s.headOffFirst;
    EXPECT_LT(s.headOff, s.headOffFirst - 40.0f) << "the view did not turn to the head";
    EXPECT_EQ(s.middleSoldier, s.middleCount) << "the view's middle is not the soldier";
    EXPECT_FALSE(s.inCutsceneAfter) << "the cutscene outlived the camera";
    EXPECT_EQ(s.speedAfter, 0.5f) << "the death's slow motion did not come back";
    EXPECT_NEAR(s.slowest, 0.5f, 0.01f);
    EXPECT_NEAR(s.fastest, 0.5f, 0.01f) << "the camera changed the world's speed";
}

TEST(SampleDeathViewMesa, KilledByNothingTheViewStaysWhereHeFellAndNoCameraRuns)
{
    Seen const s = Die(false);
    if (s.why == "skip")
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(s.why.empty()) << s.why;
    // Only his fall moves him.
    EXPECT_NEAR(s.viewX, s.startX, kFall);
    EXPECT_NEAR(s.viewZ, s.startZ, kFall);
    EXPECT_FALSE(s.killCam);
    EXPECT_FALSE(s.inCutsceneAfter) << "the death's cutscene never ended";
}

} // namespace sampledeathview
