// On Mesa, a guard dies where the player sees it: brought in front of the player and shot
// dead, it falls (its death clip tips the body back about its feet) and the body stays on the
// floor, still drawn seconds later, its machine at rest in its last state.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Scene/Objects/SceneObject.h"
#include "InGame/GameWorldScene.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include "lumora/scene/node/ISceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

namespace sample = vntools::sample;

// Soldier-coloured pixels in the view's middle band, above a row and below another.
struct Body {
    int high = 0;  // well above the view's centre: a standing body's chest and head
    int low = 0;   // below the centre: a body on the floor in front of the player
};

Body SoldierPixels()
{
    Body b;
    int const cx = sampletest::kMesaWidth / 2, cy = sampletest::kMesaHeight / 2;
    for (int y = 0; y < sampletest::kMesaHeight; ++y)
        for (int x = cx - 150; x < cx + 150; ++x) {
            if (!sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kSoldierColour, 10))
                continue;
            // The far soldier beyond the portals reaches a few pixels above the centre at most.
            b.high += y < cy - 20 ? 1 : 0;
            b.low += y > cy + 10 ? 1 : 0;
        }
    return b;
}

struct Death {
    std::string missing;
    Body standing, fallen, later;
    float hipTurn = 0;  // the hip's tilt once fallen, radians
    bool dead = false, inPlay = false, drawn = false;
    int stateLater = -1, stateFallen = -1;
};

Death ShootTheGuardInFront(sampletest::SampleGame& game)
{
    Death d;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* guard = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[1]))
                        : nullptr;
    auto* model = guard ? dynamic_cast<SceneLevelObject*>(guard->Get3DObject()) : nullptr;
    lumora::scene::ISceneNode* hip = model ? model->Object().FindNodeByNameInThisLSDBOnly(sample::kMotionNode) : nullptr;
    if (!player || !guard || !hip) {
        d.missing = !player ? "no player" : !guard ? "no guard" : "no hip node";
        return d;
    }
    // The guard of the third room (not the objective's, whose death ends the mission) brought
    // 400 units in front of the player, who faces +x.
    guard->SetPosition({player->GetPosition().X + 400.0f, guard->GetPosition().Y, player->GetPosition().Z});
    for (int i = 0; i < 3; ++i)
        game.Frame();
    d.standing = SoldierPixels();
    guard->DamageHealth(player, 1000.0f, Character::DAMAGE_BULLET);
    for (int ms = 0; ms < sample::kDieClipMs + 400; ms += sampletest::SampleGame::kFrameMs)
        game.Frame();
    d.fallen = SoldierPixels();
    d.hipTurn = 2.0f * std::acos(std::fabs(hip->getRotation().W));
    d.stateFallen = sampletest::StateIndex(*guard);
    // Five seconds on, the body is still there.
    for (int ms = 0; ms < 5000; ms += sampletest::SampleGame::kFrameMs)
        game.Frame();
    d.later = SoldierPixels();
    d.dead = guard->IsDead();
    d.inPlay = !guard->IsUnspawned();
    d.drawn = (guard->m_flags & GameObject::VISIBLE) != 0 && model->GetPlace().visible;
    d.stateLater = sampletest::StateIndex(*guard);
    return d;
}

TEST(SampleGuardDeathMesa, TheShotGuardFallsAndItsBodyStaysOnTheFloor)
{
    Death d;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { d = ShootTheGuardInFront(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(d.missing.empty()) << d.missing;
    // Standing, its chest and head rise well above the view's centre (the eyes' height).
    EXPECT_GT(d.standing.high, 200) << "the guard does not stand in front of the player";
    // Fallen, nothing of it is left up there, and it lies on the floor in front.
    EXPECT_EQ(d.fallen.high, 0) << "the guard did not fall";
    EXPECT_GT(d.fallen.low, 200);
    EXPECT_NEAR(d.hipTurn, sample::kDieAngle, 0.05f) << "the death clip did not end tipped back";
    // Seconds later: dead, in play, drawn where it fell, its machine at rest.
    EXPECT_TRUE(d.dead);
    EXPECT_TRUE(d.inPlay) << "the body left play";
    EXPECT_TRUE(d.drawn);
    EXPECT_EQ(d.later.high, 0);
    EXPECT_NEAR(d.later.low, d.fallen.low, d.fallen.low / 10) << "the body did not stay";
    EXPECT_EQ(d.stateLater, d.stateFallen);
}

} // namespace
