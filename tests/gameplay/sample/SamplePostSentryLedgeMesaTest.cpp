// The post sentry of the played sample and room a's ledge, on Mesa with the program's own
// screen; nobody tells the sentry where to go. The player come down onto the lower floor's
// ledge row (the zone its watch keeps), it takes him as its target, looks round, walks to him,
// and its way drops over the ledge through the jump-down zone: it jumps there (the zone's
// interaction, the jump clip carrying it over the edge), lands on the lower floor and aims at
// him from there. The player on the steps' row beyond the zone is not gone for: the sentry stays
// at its post.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "InGame/GameWorldScene.h"
#include "Scene/Objects/SceneObject.h"
#include "StateMachine/StateAutomat.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/Zones/InteractionZone.h"

#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;

struct LedgeCase {
    char const* name;
    float x, z;  // where the player stands on the lower floor
    bool goneFor;
};

struct SentrySeen {
    std::string why;
    vec3 post, takeOff, landing, end;
    bool heard = false, wentFor = false, fromZone = false, forced = false, fellWithClip = false, movesFree = true;
    int jumpedAt = -1, landedAt = -1, aimedBelowAt = -1;
};

SentrySeen WatchTheSentry(sampletest::SampleGame& game, LedgeCase const& c)
{
    SentrySeen s;
    World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
    GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
    Character* sentry = objects ? Character::Cast(objects->GetGameObjectByName(sample::kPostSentryName)) : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* jumpZone = objects ? dynamic_cast<InteractionZone*>(objects->GetGameObjectByName(sample::kJumpDownZoneName)) : nullptr;
    if (!sentry || !player || !jumpZone) {
        s.why = !sentry ? "no post sentry" : !player ? "no player" : "no jump-down zone";
        return s;
    }
    if (sampletest::StateIndex(*sentry) != sample::kPostSentryWatch) {
        s.why = "the sentry does not watch at the start";
        return s;
    }
    s.post = sentry->GetPosition();
    // The player comes down below the ledge, out of the sentry's sight.
    player->SetPosition(vec3(c.x, -sample::kLedgeDrop, c.z));
    player->UpdateFloor(false);
    player->UpdateObstruction();

    constexpr int kJump = sample::kPostSentryJumpStates + sample::kSoldierJump;
    constexpr int kFall = sample::kPostSentryJumpStates + sample::kSoldierJumpFall;
    constexpr int kTouchDown = sample::kPostSentryJumpStates + sample::kSoldierJumpTouchDown;
    int const limit = c.goneFor ? 15000 : sample::kPostSentryHeardMs + 3000;
    for (int ms = 0; ms < limit && s.aimedBelowAt < 0; ms += sampletest::SampleGame::kFrameMs) {
        bool const inZone = sentry->GetUsedInteractionZone() == jumpZone;
        vec3 const before = sentry->GetPosition();
        game.Frame();
        int const state = sampletest::StateIndex(*sentry);
        s.heard = s.heard || (state == sample::kPostSentryHeard && sentry->GetTarget() == player);
        s.wentFor = s.wentFor || state == sample::kPostSentryGoFor;
        s.forced = s.forced || state == kTouchDown;
        bool const jumping = state >= kJump && state <= kTouchDown;
        if (jumping && s.jumpedAt < 0) {
            s.jumpedAt = ms;
            s.takeOff = before;
            s.fromZone = inZone;
        }
        if (state == kFall && sentry->IsJumpingDown() && !s.fellWithClip)
            if (auto* model = dynamic_cast<SceneLevelObject*>(sentry->Get3DObject()))
                if (char const* name = model->Object().GetAnimName(model->Object().GetCurrentAnim()))
                    s.fellWithClip = std::string(name).find(std::string(sample::kSoldierAnimPrefix) + sample::kSoldierJumpClip) !=
                                     std::string::npos;
        if (s.jumpedAt >= 0 && s.landedAt < 0 && !jumping && !sentry->IsJumpingDown()) {
            s.landedAt = ms;
            s.landing = sentry->GetPosition();
            s.movesFree = sentry->MovesFreeOfGrid();
        }
        if (s.landedAt >= 0 && state == sample::kPostSentryAim)
            s.aimedBelowAt = ms;
    }
    s.end = sentry->GetPosition();
    return s;
}

class PostSentryLedge : public testing::TestWithParam<LedgeCase> {};

TEST_P(PostSentryLedge, ThePlayerBelowTheLedgeIsGoneForByAJumpDownIt)
{
    LedgeCase const& c = GetParam();
    SentrySeen s;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { s = WatchTheSentry(game, c); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(s.why.empty()) << s.why;
    if (!c.goneFor) {
        EXPECT_FALSE(s.heard) << "the sentry went for a player beyond the ledge floor's zone";
        EXPECT_FALSE(s.wentFor);
        EXPECT_EQ(s.jumpedAt, -1);
        EXPECT_LT((s.end - s.post).getLength(), 1.0f) << "the sentry left its post";
        return;
    }
    EXPECT_TRUE(s.heard) << "the sentry did not take the player below as its target";
    EXPECT_TRUE(s.wentFor);
    ASSERT_GE(s.jumpedAt, 0) << "the sentry never jumped; it stands at " << s.end.X << ", " << s.end.Y << ", " << s.end.Z;
    EXPECT_TRUE(s.fromZone) << "the jump is not the jump-down zone's interaction";
    EXPECT_TRUE(s.fellWithClip) << "the sentry does not fall playing the jump clip";
    ASSERT_GE(s.landedAt, 0) << "the sentry never landed";
    EXPECT_FALSE(s.forced) << "the sentry was put down, not landed";
    EXPECT_GT(s.jumpedAt, sample::kPostSentryHeardMs) << "it jumped before it looked round";
    EXPECT_NEAR(s.takeOff.Y, 0.0f, 1.0f);
    EXPECT_LT(s.takeOff.Z, sample::kLowerFloorZ0);
    EXPECT_NEAR(s.landing.Y, -sample::kLedgeDrop, 1.0f) << "it landed on the lower floor";
    EXPECT_GT(s.landing.Z, sample::kLowerFloorZ0);
    EXPECT_LE(s.landedAt - s.jumpedAt, sample::kSoldierJumpClipMs);
    EXPECT_FALSE(s.movesFree) << "landed, it keeps to the grid again";
    ASSERT_GE(s.aimedBelowAt, 0) << "landed, the sentry never aimed at the player";
    EXPECT_NEAR(s.end.Y, -sample::kLedgeDrop, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(SampleMesa, PostSentryLedge,
                         testing::Values(LedgeCase{"OnTheLedgeRowNearTheWall", 60.0f, 760.0f, true},
                                         LedgeCase{"ByTheRailNearTheWall", 50.0f, 850.0f, true},
                                         LedgeCase{"OnTheStepsRowBeyondTheZone", 50.0f, 950.0f, false}),
                         [](testing::TestParamInfo<LedgeCase> const& info) { return std::string(info.param.name); });

} // namespace
