// The player's first-person arms in the sample: their scene database reads back through the
// engine's reader with its skeleton, its skin's joints and weights and the clips' tracks; and the
// player of the sample mission carries them (the game spawns them from the player's record), sees
// through their camera, holds the rifle in their hand, and they idle, fire while the player
// shoots and reload while it reloads, the clip's end filling the magazine; in a match the host's own player carries them the same way.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMissionFixture.h"
#include "lumora/collada/animation/AnimationFixture.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneObject.h"
#include "Weapons/Weapon.h"
#include "World/World.h"
#include "World/WorldScene.h"
#include "vntools/SampleArms.h"
#include "vntools/SampleMission.h"

#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

namespace sample = vntools::sample;
using namespace lumora::collada;
namespace res = lumora::res;

// Every node of the scene by name, with its parent's name ("" at the top).
void Walk(res::File const& image, std::span<SNode const> nodes, std::string const& parent,
          std::map<std::string, std::string>& out)
{
    for (SNode const& n : nodes) {
        char const* name = image.text(n.Name);
        std::string const own = name ? name : "";
        out[own] = parent;
        Walk(image, image.get(n.Children, n.ChildCount), own, out);
    }
}

TEST(SampleArmsDatabase, TheModelReadsBackWithItsSkeletonSkinAndCamera)
{
    animtest::LoadedDatabase db(sample::ArmsDatabase());
    ASSERT_TRUE(db.Ok);
    res::File const& image = db.Image;
    SCollada const* root = image.root();
    ASSERT_NE(root, nullptr);

    std::map<std::string, std::string> parents;
    for (SVisualScene const& scene : image.get(root->VisualScenes))
        Walk(image, image.get(scene.Nodes, scene.NodeCount), "", parents);
    // The skeleton, and the nodes the rig looks up by name.
    std::map<std::string, std::string> const expected = {
        {"Bip01", ""},
        {"Bip01_Spine", "Bip01"},
        {"Bip01_R_Forearm", "Bip01_Spine"},
        {"Bip01_L_Forearm", "Bip01_Spine"},
        {"HandGunHold", "Bip01_R_Forearm"},
        {"HandLeftGunHold", "Bip01_L_Forearm"},
        {"HandLeftGunHold_Grip", "Bip01_L_Forearm"},
        {"HandGunHoldLeft", "Bip01_L_Forearm"},
        {"fp_hands", ""},
        {"FPSCamCutscene", ""},
        {"FPSCam", "FPSCamCutscene"},
        {"FPSCamWeapon", "FPSCamCutscene"},
        {"UpVector", "FPSCamCutscene"},
    };
    for (auto const& [name, parent] : expected) {
        auto const found = parents.find(name);
        ASSERT_NE(found, parents.end()) << name;
        EXPECT_EQ(found->second, parent) << name;
    }
    // The eye's camera, and the weapon camera beside it for sights.
    EXPECT_EQ(image.get(root->Cameras).size(), 2u);

    ASSERT_EQ(root->ControllersOnDemand, 0);
    SSkin const* skin = nullptr;
    for (SController const& c : image.get(root->Controllers)) {
        char const* id = image.text(c.Id);
        if (c.Kind == ECK_SKIN && id && std::string(id) == "fp_arms_skin")
            skin = image.get(c.Data.as<SSkin>());
    }
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->JointCount, 3u);
    auto const joints = image.get(skin->JointNames, skin->JointCount);
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_STREQ(image.text(joints[j]), sample::kArmsJoints[j]);
    // Each joint's inverse bind takes the model to the joint: the right forearm's is minus its place.
    auto const binds = image.get(skin->InverseBindMatrices, 16 * skin->JointCount);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(binds[static_cast<std::size_t>(16 + 12 + k)], -sample::kArmsRightForearm[static_cast<std::size_t>(k)]);
    EXPECT_FLOAT_EQ(binds[13], -sample::kArmsSpineHeight);
    // Two forearms of 24 vertices (12 triangles) each, every vertex wholly on its own forearm.
    ASSERT_EQ(skin->WeightVertexCount, 48u);
    ASSERT_EQ(skin->MaxInfluences, 1u);
    auto const weights = image.get(skin->Weights, skin->WeightVertexCount * skin->weightStride());
    for (std::uint32_t v = 0; v < skin->WeightVertexCount; ++v) {
        std::uint8_t const* at = weights.data() + v * skin->weightStride();
        float weight = 0.0f;
        std::memcpy(&weight, at + 4, sizeof weight);
        EXPECT_EQ(at[0], v < 24 ? 1 : 2) << "vertex " << v;
        EXPECT_FLOAT_EQ(weight, 1.0f) << "vertex " << v;
    }
}

// A clip's track of a joint's place read at a time.
struct TrackCase {
    sample::ArmsClip clip;
    char const* track;
    float ms;
    std::array<float, 3> place;
};

class SampleArmsClips : public testing::TestWithParam<TrackCase> {};

TEST_P(SampleArmsClips, TheClipsTracksReadBackAtTheirKeys)
{
    TrackCase const& c = GetParam();
    animtest::LoadedDatabase db(sample::ArmsAnimation(c.clip));
    ASSERT_TRUE(db.Ok);
    ASSERT_NE(db.Data, nullptr) << "the clip's key data";
    std::string const id = std::string(c.track) + "_" + sample::ArmsClipName(c.clip);
    ASSERT_NE(db.track(id), nullptr) << id;
    lsdbtest::LogCapture log;
    SAnimationAccessor accessor;
    ASSERT_TRUE(db.bind(accessor, id)) << id;
    EXPECT_TRUE(log->at(lumora::ELL_ERROR).empty());
    float out[3] = {-1, -1, -1};
    db.track(id)->getValue(accessor, c.ms, out, true);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(out[k], c.place[static_cast<std::size_t>(k)], 1e-3f) << id << " at " << c.ms << " ms, axis " << k;
}

// The forearms' places relative to the spine, and the spine's on the root.
constexpr float kX = sample::kArmsRightForearm[0];
constexpr float kY = sample::kArmsRightForearm[1] - sample::kArmsSpineHeight;
constexpr float kZ = sample::kArmsRightForearm[2];
constexpr float kLeftX = sample::kArmsLeftForearm[0];
constexpr float kSpine = sample::kArmsSpineHeight;

TrackCase const kTrackCases[] = {
    {sample::ArmsClip::Idle, "spine", 0.0f, {0, kSpine, 0}},
    {sample::ArmsClip::Idle, "spine", 500.0f, {0, kSpine + 1.0f, 0}},
    {sample::ArmsClip::Idle, "right", 500.0f, {kX, kY, kZ}},
    {sample::ArmsClip::Fire, "right", 0.0f, {kX, kY, kZ}},
    {sample::ArmsClip::Fire, "right", sample::kArmsFireClipMs / 2.0f, {kX, kY, kZ - sample::kArmsFireKick}},
    {sample::ArmsClip::Fire, "left", sample::kArmsFireClipMs / 2.0f, {kLeftX, kY, kZ}},
    {sample::ArmsClip::Fire, "right", float(sample::kArmsFireClipMs), {kX, kY, kZ}},
    {sample::ArmsClip::Reload, "right", sample::kArmsReloadClipMs / 2.0f, {kX, kY - sample::kArmsReloadDrop, kZ}},
    {sample::ArmsClip::Reload, "left", sample::kArmsReloadClipMs / 2.0f, {kLeftX, kY - sample::kArmsReloadDrop, kZ}},
    {sample::ArmsClip::Reload, "spine", sample::kArmsReloadClipMs / 2.0f, {0, kSpine, 0}},
    {sample::ArmsClip::Melee, "right", sample::kArmsMeleeClipMs / 2.0f, {kX, kY, kZ + sample::kArmsMeleeThrust}},
    {sample::ArmsClip::Melee, "left", sample::kArmsMeleeClipMs / 2.0f, {kLeftX, kY, kZ}},
    {sample::ArmsClip::Melee, "right", float(sample::kArmsMeleeClipMs), {kX, kY, kZ}},
};

INSTANTIATE_TEST_SUITE_P(Keys, SampleArmsClips, testing::ValuesIn(kTrackCases));

using sampletest::SampleMission;

// The index of the arms' clip in their model, found by the clip file's resource id.
int ClipAnim(LevelSceneObject const& model, sample::SampleData const& data, sample::ArmsClip clip)
{
    return model.FindAnim(data.Id(std::string(sample::kArmsAnimPrefix) + sample::ArmsClipName(clip) + "_lsdb"));
}

// The world's player carries its arms, sees through their camera, holds the rifle in their hand,
// and they idle, fire while it shoots and reload while it reloads.
void ExpectThePlayerCarriesItsArms(sampletest::SampleGame& game, World* world)
{
    ASSERT_NE(world, nullptr);
    Character* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    auto* arms = dynamic_cast<FPArms*>(player->GetFPArms());
    ASSERT_NE(arms, nullptr) << "the player's record spawns its arms";
    EXPECT_EQ(arms->m_type, GameObject::kTypeFPArms);
    EXPECT_EQ(arms->GetOwnerCharacter(), player);
    LevelSceneObject* model = arms->Get3DObject();
    ASSERT_NE(model, nullptr) << "the arms' model is loaded";
    sample::SampleData const data = sample::MakeSampleData();
    EXPECT_EQ(model->ResId(), data.Id("fp_arms_lsdb"));
    lumora::scene::ISceneNode* root = arms->GetModelNode();
    ASSERT_NE(root, nullptr);
    for (char const* node : {"Bip01_Spine", "fp_hands", "HandGunHold", "FPSCamCutscene"})
        EXPECT_NE(SceneObject::FindNodeByNameInThisLSDBOnly(root, node), nullptr) << node;

    // The view is the arms' camera, so they are drawn (the player's own body is not).
    ASSERT_NE(arms->GetCamera(), nullptr);
    CustomSceneManager* scene = world->GetScene().GetSceneManager();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getActiveCamera().get(), arms->GetCamera());
    EXPECT_TRUE(arms->HasCameraFocus());
    EXPECT_TRUE(arms->m_flags & GameObject::VISIBLE);
    EXPECT_FALSE(player->m_flags & GameObject::VISIBLE);

    // The rifle rides the right hand.
    auto* rifle = dynamic_cast<Weapon*>(player->GetCurrentWeapon());
    ASSERT_NE(rifle, nullptr);
    EXPECT_TRUE(rifle->IsAttached());
    lumora::scene::ISceneNode* hold = SceneObject::FindNodeByNameInThisLSDBOnly(root, sample::kArmsGunHold);
    ASSERT_NE(rifle->GetModelNode(), nullptr);
    EXPECT_EQ(rifle->GetModelNode()->getParent(), hold);
    EXPECT_GE(rifle->ShootAnims().GetAnimId(0), 0) << "the rifle's shoot clip in the arms' hands";

    int const idle = ClipAnim(*model, data, sample::ArmsClip::Idle);
    int const fire = ClipAnim(*model, data, sample::ArmsClip::Fire);
    int const reload = ClipAnim(*model, data, sample::ArmsClip::Reload);
    ASSERT_GE(idle, 0);
    ASSERT_GE(fire, 0);
    ASSERT_GE(reload, 0);
    EXPECT_EQ(model->GetCurrentAnim(), idle);

    // Shooting plays the fire clip until the shot's action ends.
    ASSERT_TRUE(player->StartAction_Shoot());
    bool fired = false;
    for (int i = 0; i < 5 && !fired; ++i) {
        game.Frame();
        fired = model->GetCurrentAnim() == fire;
    }
    EXPECT_TRUE(fired) << "the arms fire while the player shoots";
    player->EndAction_Shoot();
    for (int i = 0; i < 3; ++i)
        game.Frame();
    EXPECT_EQ(model->GetCurrentAnim(), idle);

    // Reloading plays the reload clip.
    ASSERT_TRUE(player->StartAction_Reload());
    bool reloaded = false;
    for (int i = 0; i < 5 && !reloaded; ++i) {
        game.Frame();
        reloaded = model->GetCurrentAnim() == reload;
    }
    EXPECT_TRUE(reloaded) << "the arms reload while the player reloads";

    // The clip's end fills the magazine from the reserve and ends the reload; the arms idle again.
    // (Without the clips' event sheet the magazine stayed empty, the reserve full, for good.)
    rifle->SetAmmo(0);
    int const magazine = rifle->GetMaxAmmo();
    int const type = rifle->GetAmmoType();
    CharacterInventory(*player).SetAmmo(type, 2 * magazine);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        game.Frame();
        ended = !player->IsPerformingAction_Reload();
    }
    EXPECT_TRUE(ended) << "the reload never ended";
    EXPECT_EQ(rifle->GetAmmo(), magazine);
    EXPECT_EQ(player->GetReserveAmmo(type), magazine);
    for (int i = 0; i < 5; ++i)
        game.Frame();
    EXPECT_EQ(model->GetCurrentAnim(), idle);
}

TEST_F(SampleMission, ThePlayerCarriesItsArmsThatHoldTheRifleFireAndReload)
{
    ExpectThePlayerCarriesItsArms(*mGame, StartFirstMission());
}

class SampleMatchArms : public sampletest::SampleMission {
protected:
    void TearDown() override
    {
        mLink.reset();
        SampleMission::TearDown();
    }
    std::unique_ptr<sampletest::LoopbackLink> mLink;
};

// In a match the host's own player, once spawned, carries the same arms, and again after a death.
TEST_F(SampleMatchArms, TheHostsPlayerCarriesItsArmsThatHoldTheRifleFireAndReloadAndAgainAfterARespawn)
{
    mLink = std::make_unique<sampletest::LoopbackLink>(*mGame);
    std::string why;
    ASSERT_TRUE(sampletest::HostSampleMatchAndSpawn(*mGame, why)) << why;
    World* world = mGame->Game()->GetWorld();
    ASSERT_TRUE(world && world->IsMultiplayer());
    ExpectThePlayerCarriesItsArms(*mGame, world);
    if (HasFatalFailure())
        return;

    // Killed and spawned again at a spawn point, the player sees through its arms again, the
    // rifle in their hand.
    WorldSynchronizer* sync = mGame->Game()->GetWorldSynchronizer();
    WorldMatchWorld* match = mGame->Game()->GetMatchWorld();
    ASSERT_TRUE(sync && match);
    int const me = sync->GetLocalPlayerId();
    Character* player = Character::Cast(world->GetPlayer());
    auto* arms = dynamic_cast<FPArms*>(player->GetFPArms());
    match->ApplyDamage(me, me, 10.0f * sample::kCharacterHealth, 0);
    for (int i = 0; i < 10; ++i)
        mGame->Frame();
    ASSERT_LE(match->Health(me), 0.0f) << "the player died";
    EXPECT_TRUE(arms->IsInDeadState());
    ASSERT_EQ(sync->RequestRespawn(me), 1);
    for (int i = 0; i < 5; ++i)
        mGame->Frame();
    EXPECT_GT(match->Health(me), 0.0f);
    EXPECT_EQ(player->GetFPArms(), arms) << "the same arms";
    EXPECT_FALSE(arms->IsInDeadState());
    CustomSceneManager* scene = world->GetScene().GetSceneManager();
    EXPECT_EQ(scene->getActiveCamera().get(), arms->GetCamera());
    EXPECT_TRUE(arms->HasCameraFocus());
    EXPECT_TRUE(arms->m_flags & GameObject::VISIBLE);
    EXPECT_FALSE(player->m_flags & GameObject::VISIBLE);
    auto* rifle = dynamic_cast<Weapon*>(player->GetCurrentWeapon());
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rifle->GetModelNode(), nullptr);
    EXPECT_EQ(rifle->GetModelNode()->getParent(), SceneObject::FindNodeByNameInThisLSDBOnly(arms->GetModelNode(), sample::kArmsGunHold));
}

} // namespace
