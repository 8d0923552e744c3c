// On Mesa, a guard shot dead in the legs loses its calves where the player sees it: the soldier's
// model is built of modules, each calf's bone rides away on a pooled carrier thrown off the body,
// and the calves are no longer drawn where the guard's feet stood. Restored at its next spawn, the
// body has its calves back and the carriers are gone.
#include "gameplay/sample/SampleMesaRun.h"

#include "Characters/Character.h"
#include "Characters/Combat/CharacterShot.h"
#include "Characters/Context/CharacterContext.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneObject.h"
#include "InGame/GameWorldScene.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "vntools/SampleMission.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using vec3 = lumora::core::vector3df;

constexpr std::array<char const*, 2> kCalves = {"Bip01_L_Calf", "Bip01_R_Calf"};
// The band over the floor below the feet, as high as a third of a calf.
constexpr float kFeetBand = 15.0f;

struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

int SoldierPixels(Area const& a)
{
    int count = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            count += sampletest::NearColour(sampletest::MesaPixel(x, y), sample::kSoldierColour, 10) ? 1 : 0;
    return count;
}

struct LimbLoss {
    std::string missing;
    bool cutBefore = true, cut = false, restored = true;
    int feetBefore = 0, feetAfter = -1;
    int carriers = 0, carriersAfterRespawn = -1;
    int calvesOnCarriers = 0;               // calves hung under a carrier's model root
    std::vector<std::string> calfParents;  // the calves' parents once cut
    float calvesMoved = 0.0f;   // the least any calf moved from where it stood
    float carriersFlew = 0.0f;  // the least any carrier moved from where it was thrown
    float offCarrier = 1e9f;    // the furthest any cut calf is from its carrier
    int parentsBack = 0;
};

std::vector<GameObject*> Carriers(World& world, Character const& owner)
{
    std::vector<GameObject*> out;
    for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
        if (o->m_metatype == sample::kLimbCarrierMetatype && !o->IsUnspawned() && o->GetOwner() == &owner)
            out.push_back(o);
    return out;
}

vec3 Absolute(lumora::scene::ISceneNode* node)
{
    SceneObject::ForceUpdateAbsoluteTransformation(node);
    return node->getAbsolutePosition();
}

std::string NameOf(lumora::scene::ISceneNode const* node)
{
    return node ? node->getName() : std::string("(none)");
}

LimbLoss ShootTheGuardsLegs(sampletest::SampleGame& game)
{
    LimbLoss r;
    ::Gameplay* gameplay = game.Game();
    World* world = gameplay ? gameplay->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    auto* guard = world ? Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[1]))
                        : nullptr;
    auto* model = guard ? dynamic_cast<SceneLevelObject*>(guard->Get3DObject()) : nullptr;
    CustomSceneManager* scene = world ? world->GetScene().GetSceneManager() : nullptr;
    if (!player || !model || !scene) {
        r.missing = !player ? "no player" : !model ? "no guard model" : "no scene";
        return r;
    }
    std::vector<lumora::scene::ISceneNode*> calves;
    for (char const* name : kCalves) {
        calves.push_back(model->Object().FindNodeByNameInThisLSDBOnly(name));
        if (!calves.back()) {
            r.missing = std::string("no ") + name;
            return r;
        }
    }
    std::vector<lumora::scene::ISceneNode*> restParents = {calves[0]->getParent(), calves[1]->getParent()};
    // The guard of the third room (not the objective's) brought 400 units in front of the
    // player, who faces +x.
    guard->SetPosition({player->GetPosition().X + 400.0f, guard->GetPosition().Y, player->GetPosition().Z});
    for (int i = 0; i < 3; ++i)
        game.Frame();
    if (!sampletest::HasMesaFrame()) {
        r.missing = "no frame";
        return r;
    }
    r.cutBefore = guard->IsDismembered();
    // Where the feet stand on the screen: from the floor up the band's height, a calf's width
    // either side.
    Area feetArea{sampletest::kMesaWidth, sampletest::kMesaHeight, 0, 0};
    std::vector<vec3> calvesAt;
    for (lumora::scene::ISceneNode* calf : calves) {
        calvesAt.push_back(Absolute(calf));
        vec3 foot = calvesAt.back();
        foot.Y = guard->GetPosition().Y;
        for (vec3 const& p : {foot, foot + vec3(0, kFeetBand, 0)}) {
            lumora::core::vector2df const s = scene->GetScreenPosition(p, false);
            feetArea.x0 = std::min(feetArea.x0, static_cast<int>(s.X));
            feetArea.x1 = std::max(feetArea.x1, static_cast<int>(s.X));
            feetArea.y0 = std::min(feetArea.y0, static_cast<int>(s.Y));
            feetArea.y1 = std::max(feetArea.y1, static_cast<int>(s.Y));
        }
    }
    int const margin = 12;
    feetArea = {std::clamp(feetArea.x0 - margin, 0, sampletest::kMesaWidth), std::clamp(feetArea.y0, 0, sampletest::kMesaHeight),
                std::clamp(feetArea.x1 + margin, 0, sampletest::kMesaWidth), std::clamp(feetArea.y1, 0, sampletest::kMesaHeight)};
    r.feetBefore = SoldierPixels(feetArea);

    // Shot dead in the legs; every roll of the death comes out lowest, so each calf is cut.
    guard->SetLastHitZone(CharacterShot::PART_LEGS);
    guard->Context().Script(std::vector<int>(16, 0));
    guard->DamageHealth(player, 1000.0f, Character::DAMAGE_BULLET);
    std::vector<GameObject*> carriers = Carriers(*world, *guard);
    std::vector<vec3> thrownFrom;
    for (GameObject* c : carriers)
        thrownFrom.push_back(c->GetPosition());
    // A moment on: the calves fly, the body has hardly begun to tip back.
    for (int ms = 0; ms < 200; ms += sampletest::SampleGame::kFrameMs)
        game.Frame();
    r.cut = guard->IsDismembered();
    r.feetAfter = SoldierPixels(feetArea);
    r.carriers = static_cast<int>(carriers.size());
    r.carriersFlew = carriers.empty() ? 0.0f : 1e9f;
    std::vector<lumora::scene::ISceneNode*> roots;
    for (std::size_t i = 0; i < carriers.size(); ++i) {
        r.carriersFlew = std::min(r.carriersFlew, carriers[i]->GetPosition().getDistanceFrom(thrownFrom[i]));
        if (auto* carried = dynamic_cast<SceneLevelObject*>(carriers[i]->Get3DObject()))
            roots.push_back(carried->Object().GetRootNode());
    }
    r.calvesMoved = 1e9f;
    for (std::size_t i = 0; i < calves.size(); ++i) {
        lumora::scene::ISceneNode* parent = calves[i]->getParent();
        r.calfParents.push_back(NameOf(parent));
        r.calvesOnCarriers += std::find(roots.begin(), roots.end(), parent) != roots.end() ? 1 : 0;
        vec3 const calf = Absolute(calves[i]);
        r.calvesMoved = std::min(r.calvesMoved, calf.getDistanceFrom(calvesAt[i]));
        if (parent)
            r.offCarrier = i == 0 ? calf.getDistanceFrom(Absolute(parent))
                                  : std::max(r.offCarrier, calf.getDistanceFrom(Absolute(parent)));
    }

    // Back in play, the body is whole again and the carriers are gone.
    guard->Respawn();
    game.Frame();
    r.restored = !guard->IsDismembered();
    r.carriersAfterRespawn = static_cast<int>(Carriers(*world, *guard).size());
    for (std::size_t i = 0; i < calves.size(); ++i)
        r.parentsBack += calves[i]->getParent() == restParents[i] ? 1 : 0;
    return r;
}

TEST(SampleLimbLossMesa, AGuardShotDeadInTheLegsLosesItsCalvesOnThrownCarriers)
{
    LimbLoss r;
    sampletest::MesaRun const run =
        sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { r = ShootTheGuardsLegs(game); });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    EXPECT_FALSE(r.cutBefore);
    // Standing, its feet are drawn.
    EXPECT_GT(r.feetBefore, 100);
    EXPECT_TRUE(r.cut) << "the guard kept its calves";
    // Each calf rides its own carrier, thrown off the body.
    ASSERT_EQ(r.carriers, 2);
    ASSERT_EQ(r.calfParents.size(), 2u);
    EXPECT_EQ(r.calvesOnCarriers, 2) << "the calves hang under " << r.calfParents[0] << " and " << r.calfParents[1];
    EXPECT_GT(r.carriersFlew, 20.0f);
    EXPECT_GT(r.calvesMoved, 20.0f);
    // Each sits in its carrier.
    EXPECT_LT(r.offCarrier, 30.0f);
    // Nothing is drawn where the feet stood.
    EXPECT_LT(r.feetAfter, r.feetBefore / 10) << r.feetAfter << " of " << r.feetBefore;
    // Respawned whole.
    EXPECT_TRUE(r.restored);
    EXPECT_EQ(r.parentsBack, 2);
    EXPECT_EQ(r.carriersAfterRespawn, 0);
}

} // namespace
