// A remote player's real model: the motion filter keeps its main animation to the upper body's
// bones, so that the legs' walk cycle underneath moves the rest.
#include "../scene/SceneTestWorld.h"
#include "CharacterFixture.h"
#include "gameplay/scene/GameSceneWorld.h"

#include "Scene/Objects/SceneAnimationSet.h"
#include "Scene/Objects/SceneObject.h"
#include "InGame/GameWorldScene.h"

#include <algorithm>
#include <string>

namespace {

namespace lsdb = vntools::lsdb;

// A bone as the exporter writes it (id "<name>-node", which the tracks target) at a place.
lsdb::Node Bone(std::string const& name, float x, float y, float z, std::vector<lsdb::Node> children = {})
{
    lsdb::Node n = scenetest::Bone(name, std::move(children));
    n.Position[0] = x;
    n.Position[1] = y;
    n.Position[2] = z;
    return n;
}

class RemoteModel : public scenetest::SceneWorld {
protected:
    // A soldier whose "wave" moves a spine bone, a hand bone and a calf 10 along z in a second.
    void SetUp() override
    {
        // The hand hangs below the spine while the calf hangs beside it under Bip01, so the upper
        // body and the legs are separate branches.
        lsdb::Database soldier = scenetest::Model({scenetest::Node(
            "Bip01", {Bone("Bip01_Spine1", 0, 100, 0, {Bone("Bip01_R_Hand", -30, 40, 0)}), Bone("Bip01_L_Calf", 15, 50, 0),
                      scenetest::MeshNode("body")})});
        lsdb::Database wave = scenetest::Model({Bone("Bip01_Spine1", 0, 100, 0), Bone("Bip01_R_Hand", -30, 40, 0),
                                                Bone("Bip01_L_Calf", 15, 50, 0)});
        // Z rises by 10 over 1000, so at time 500 a bone that the wave moves stands at Z 5; X and
        // Y keep the bone's own place.
        scenetest::AddTranslation(wave, "Bip01_Spine1-node", {0, 100, 0}, {0, 100, 10}, 1000);
        scenetest::AddTranslation(wave, "Bip01_R_Hand-node", {-30, 40, 0}, {-30, 40, 10}, 1000);
        scenetest::AddTranslation(wave, "Bip01_L_Calf-node", {15, 50, 0}, {15, 50, 10}, 1000);
        WriteData({{"data/models/soldier.lsdb", lsdb::WriteDatabase(soldier)},
                   {"data/anims/soldier/wave.lsdb", lsdb::WriteDatabase(wave)}});
        StartEngine();
        game.Start(*manager);
    }
    void TearDown() override
    {
        // The game runs on the base's manager, so it stops before the base takes that down.
        game.Stop();
        SceneWorld::TearDown();
    }

    CharacterContext context;
    scenetest::GameSceneWorld game;
};

TEST_F(RemoteModel, TheMotionFilterKeepsTheMainAnimationToTheUpperBody)
{
    ASSERT_EQ(Character::kUpperBodyBoneCount, 14);
    std::unique_ptr<Structs::Character> r = CharacterRecord("remote", Character::CF_VULNERABLE, 100);
    // The record is moved into Load below, so its model has to be named here.
    r->meshId = Id("soldier_lsdb");
    auto* c = new Character(GameObject::kTypeCharacter, nullptr, game.world.get(), &context);
    c->Load(std::move(r));
    game.objects->Add(c, false);
    auto* model = dynamic_cast<SceneLevelObject*>(c->Get3DObject());
    ASSERT_NE(model, nullptr);
    SceneObject& o = model->Object();
    int const wave = o.FindAndLoadAnim(Id("wave_lsdb"));
    ASSERT_GE(wave, 0);
    // The wave is loaded before the sets are compiled, and the animators are made after both,
    // ahead of the switch to the wave below.
    SceneAnimationSet::CompileAnimationSets();
    o.InitAnimators(false, false);
    // The character becomes a remote player before its model is set up; InitRemoteModel then gives
    // the model the upper body's bone names as its filter, in the table's order.
    c->m_flags |= GameObject::REMOTE_PLAYER;
    c->InitRemoteModel();
    EXPECT_EQ(model->GetSetup().filterBones,
              std::vector<std::string>(Character::kUpperBodyBones, Character::kUpperBodyBones + Character::kUpperBodyBoneCount));

    auto* spine = o.FindNodeByNameInThisLSDBOnly("Bip01_Spine1");
    auto* hand = o.FindNodeByNameInThisLSDBOnly("Bip01_R_Hand");
    auto* calf = o.FindNodeByNameInThisLSDBOnly("Bip01_L_Calf");
    ASSERT_TRUE(spine && hand && calf);
    o.ForceInterpolation(true);
    o.SwitchAnim(wave, 0, SceneObject::TB_RESET_TIME);
    o.Update(0);
    struct Case {
        bool filter;
        float spineZ, handZ, calfZ; // the calf keeps its marked place when left out
    };
    // The calf tells the cases apart: it is not in the upper body's list, so with the filter on it
    // keeps 77, and with it off it gets the wave's 5 like the others.
    Case const cases[] = {{true, 5.0f, 5.0f, 77.0f}, {false, 5.0f, 5.0f, 5.0f}};
    for (Case const& k : cases) {
        SCOPED_TRACE(k.filter ? "filter on" : "filter off");
        model->SetMotionFilterEnabled(k.filter);
        // 77 lies outside the wave's range of 0 to 10, so an untouched bone cannot pass for a
        // moved one. Marking again in the second case also wipes what the first left.
        for (auto* node : {spine, hand, calf})
            node->setPosition({node->getPosition().X, node->getPosition().Y, 77.0f});
        o.SetAnimTime(500.0f);
        o.Animate();
        EXPECT_NEAR(spine->getPosition().Z, k.spineZ, 1e-3f);
        EXPECT_NEAR(hand->getPosition().Z, k.handZ, 1e-3f);
        EXPECT_NEAR(calf->getPosition().Z, k.calfZ, 1e-3f);
    }
}

} // namespace
