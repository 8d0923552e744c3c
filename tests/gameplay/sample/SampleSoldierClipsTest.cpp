// The sample's animations as the engine reads them: every track of every scene database of the
// sample binds to its key data without a refusal, the soldier's clips read back at their keys,
// and a soldier playing its idle in the mission moves its chest between two keys.
#include "Core/MathConstants.h"
#include "gameplay/sample/SampleMissionFixture.h"
#include "lumora/collada/animation/AnimationFixture.h"

#include "Characters/Character.h"
#include "Scene/Objects/SceneAnimationSet.h"
#include "Scene/Objects/SceneObject.h"
#include "InGame/GameWorldScene.h"
#include "World/Objects/GameObjectManager.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include "lumora/scene/node/ISceneNode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>

namespace {

namespace sample = vntools::sample;
using namespace lumora::collada;
namespace res = lumora::res;

constexpr float kChestHeight = 90.0f;

// Every error line logged.
std::string Errors(lsdbtest::LogCapture const& log)
{
    std::string out;
    for (auto const& line : log->at(lumora::ELL_ERROR))
        out += line + "\n";
    return out;
}

TEST(SampleAnimations, EveryTrackOfEverySceneDatabaseBindsToItsKeyData)
{
    sample::SampleData const data = sample::MakeSampleData();
    int databases = 0, soldierTracks = 0;
    for (vntools::gamedata::File const& file : data.files) {
        std::string const& name = file.resource.dvdName;
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".lsdb") != 0)
            continue;
        SCOPED_TRACE(name);
        res::File image;
        ASSERT_EQ(lsdbtest::LoadImage(image, file.bytes), 0);
        SCollada const* root = image.root();
        ASSERT_NE(root, nullptr);
        auto const animations = image.get(root->Animations);
        if (animations.empty())
            continue;
        auto const* segments = image.get(root->Segments);
        ASSERT_NE(segments, nullptr) << "tracks without key data";
        auto const list = image.get(*segments);
        ASSERT_FALSE(list.empty());
        ++databases;
        for (SAnimationSegment const& segment : list) {
            COnDemandReader reader(iotest::MemoryFile(file.bytes, name.c_str()));
            auto const* block = static_cast<SAnimationData const*>(image.acquire(segment.Data, reader));
            ASSERT_NE(block, nullptr);
            for (SAnimation const& a : animations) {
                char const* id = image.text(a.Id);
                SCOPED_TRACE(id ? id : "");
                CAnimationTrackEx const* track = CColladaDatabase::getAnimationTrackEx(image, &a);
                ASSERT_NE(track, nullptr);
                lsdbtest::LogCapture log;
                SAnimationAccessor accessor;
                EXPECT_TRUE(accessor.bind(image, &a, block, *track, nullptr));
                EXPECT_EQ(Errors(log), "");
                if (name.find("soldier") != std::string::npos && name.find("rifle") == std::string::npos)
                    ++soldierTracks;
            }
        }
    }
    // The soldier's model and its six clips, the rifle, its shoot clips, the arms and theirs.
    EXPECT_GE(databases, 13);
    // Hip and chest in the model and in each clip but the death, which turns the hip alone (the
    // two hit clips and the gunner's kneel among them).
    EXPECT_EQ(soldierTracks, 19);
}

// A soldier clip's track of a joint's place read at a key.
struct KeyCase {
    sample::SoldierClip clip;
    char const* joint;
    int frame;  // keys are every frame at 30 a second
};

void PrintTo(KeyCase const& c, std::ostream* os)
{
    *os << sample::SoldierClipName(c.clip) << " " << c.joint << " frame " << c.frame;
}

// The clips as the soldier's description has them, t seconds in: walking, the hip goes forward
// at the walking speed and the chest bobs 4 units twice a second; idle, the chest breathes 2
// units once; firing, the chest jerks 3 units back and settles.
std::array<float, 3> Place(KeyCase const& c)
{
    float const t = static_cast<float>(c.frame) / 30.0f;
    bool const hip = std::string(c.joint) == "hip";
    switch (c.clip) {
    case sample::SoldierClip::Walk:
        return hip ? std::array<float, 3>{0, 0, t * sample::kWalkSpeed}
                   : std::array<float, 3>{0, kChestHeight + 4.0f * std::fabs(std::sin(t * 2.0f * kPi)), 0};
    case sample::SoldierClip::Fire:
        return hip ? std::array<float, 3>{0, 0, 0}
                   : std::array<float, 3>{0, kChestHeight, -3.0f * std::sin(t * 1000.0f / sample::kFireClipMs * kPi)};
    default:
        return hip ? std::array<float, 3>{0, 0, 0} : std::array<float, 3>{0, kChestHeight + 2.0f * std::sin(t * kPi), 0};
    }
}

class SoldierClipKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(SoldierClipKeys, TheTrackReadsItsPlaceAtTheKey)
{
    KeyCase const& c = GetParam();
    animtest::LoadedDatabase db(sample::SoldierAnimation(c.clip));
    ASSERT_TRUE(db.Ok);
    ASSERT_NE(db.Data, nullptr) << "the clip's key data";
    std::string const id = std::string(c.joint) + "-node_track";
    ASSERT_NE(db.track(id), nullptr) << id;
    lsdbtest::LogCapture log;
    SAnimationAccessor accessor;
    ASSERT_TRUE(db.bind(accessor, id)) << Errors(log);
    float const ms = std::round(static_cast<float>(c.frame) * 1000.0f / 30.0f);
    float out[3] = {-1, -1, -1};
    db.track(id)->getValue(accessor, ms, out, true);
    std::array<float, 3> const place = Place(c);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(out[k], place[static_cast<std::size_t>(k)], 1e-3f) << id << " at " << ms << " ms, axis " << k;
}

// The chest in each clip at two keys where it stands apart, and the hip walking.
KeyCase const kKeyCases[] = {
    {sample::SoldierClip::Idle, "chest", 0},  {sample::SoldierClip::Idle, "chest", 15},
    {sample::SoldierClip::Idle, "hip", 15},   {sample::SoldierClip::Walk, "chest", 0},
    {sample::SoldierClip::Walk, "chest", 6},  {sample::SoldierClip::Walk, "hip", 6},
    {sample::SoldierClip::Walk, "hip", 30},   {sample::SoldierClip::Fire, "chest", 0},
    {sample::SoldierClip::Fire, "chest", 4},  {sample::SoldierClip::Fire, "hip", 4},
};

INSTANTIATE_TEST_SUITE_P(Keys, SoldierClipKeys, testing::ValuesIn(kKeyCases));

using sampletest::SampleMission;

// A soldier of the played mission playing its idle through the game's animation player: the
// chest rises 2 units by half a second in, and nothing is refused on the way.
TEST_F(SampleMission, ASoldiersIdleMovesItsChest)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    auto* soldier = dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[0]));
    ASSERT_NE(soldier, nullptr);
    auto* model = dynamic_cast<SceneLevelObject*>(soldier->Get3DObject());
    ASSERT_NE(model, nullptr);
    SceneObject& object = model->Object();
    lumora::scene::ISceneNode* chest = object.FindNodeByNameInThisLSDBOnly("chest");
    ASSERT_NE(chest, nullptr);

    // Seen, the soldier animates whole (unseen, only its motion node).
    model->SetMotionFilterEnabled(false);
    lsdbtest::LogCapture log;
    sample::SampleData const data = sample::MakeSampleData();
    int const idle = object.FindAndLoadAnim(data.Id("soldier_idle_lsdb"));
    ASSERT_GE(idle, 0);
    SceneAnimationSet::CompileAnimationSets();
    if (!object.GetAnimatorTrees())
        object.InitAnimators(false, false);
    object.SwitchAnim(idle, 0, SceneObject::TB_RESET_TIME);
    object.Update(0);
    float const start = chest->getPosition().Y;
    for (int i = 0; i < 15; ++i)
        object.Update(33);
    float const half = chest->getPosition().Y;
    EXPECT_NEAR(start, kChestHeight, 0.05f);
    EXPECT_NEAR(half, kChestHeight + 2.0f * std::sin(0.495f * kPi), 0.05f);
    EXPECT_EQ(Errors(log), "");
}

} // namespace
