// A generated level restarted in place from its checkpoint: the objects are made again (none
// left behind, none pointed at after; the pools' kept, unspawned), the saved place comes back,
// the clock, speed, mission state and music are reset as a new attempt needs, the new models
// find their animations again; a missing object file fails the restart.
#include "gameplay/world/AnimatedModel.h"
#include "gameplay/world/LevelFolder.h"

#include "Level/SunGlow.h"
#include "Level/WorldCheckPoint.h"
#include "Level/WorldQueries.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/LevelData/WorldDescriptor.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Restart : public ::testing::Test {
protected:
    explicit Restart(gametest::gd::LevelOptions const& options = {}, std::unique_ptr<WorldScene> madeScene = std::make_unique<WorldScene>())
        : folder(options), scene(std::move(madeScene))
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(folder.Written());
        descriptor = std::make_unique<WorldDescriptor>(folder.DescriptorId());
        ASSERT_TRUE(descriptor->Valid());
        int result = 0;
        for (int call = 0; call < 100 && result == 0; ++call)
            result = world.Load(*descriptor, false);
        ASSERT_EQ(result, 1) << world.LoadError();
        ASSERT_NE(world.GetPlayer(), nullptr);
        checkpoint.m_links.queries = &queries;
        checkpoint.m_links.sun = &sun;
    }
    int ObjectCount() const
    {
        int n = 0;
        for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
            ++n;
        return n;
    }

    gametest::LevelFolder folder;
    std::unique_ptr<WorldDescriptor> descriptor;
    std::unique_ptr<WorldScene> scene;
    World world{*scene};
    vntest::TempDir saves;
    WorldCheckPoint checkpoint{world, saves.Path() + "/"};
    WorldQueries queries{world};
    SunGlow sun;
};

TEST_F(Restart, TheLevelComesBackFromItsCheckpointWithItsObjectsMadeAgain)
{
    world.SetCheckPointIndex(-1);
    world.GetPlayer()->SetPosition({321.0f, 0.0f, -45.0f});
    world.GetLevelStats().kills = 6;
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, true));
    int const objects = ObjectCount();
    int const live = GameObject::LiveCount();

    for (int attempt = 0; attempt < 3; ++attempt) {
        GameObject* const oldPlayer = world.GetPlayer();
        world.GetPlayer()->SetPosition({0, 0, 0});
        world.SetTime(90000);
        world.SetMissionFailed(true);
        world.SetSpeedFactor(0.25f);
        world.SetSpeedFactorTarget(0.25f);
        world.GetLevelStats().kills = 99;
        world.GetLevelStats().countedScriptKills = 4;
        world.GetLevelStats().flags[0] = true;
        world.AddFollower(world.GetPlayer());
        sun.visibility = sun.target = 1.0f;
        queries.m_killCamFov = 2.0f;

        ASSERT_TRUE(checkpoint.ReloadCheckpoint(*descriptor)) << world.LoadError();
        EXPECT_EQ(ObjectCount(), objects) << attempt;
        EXPECT_EQ(GameObject::LiveCount(), live) << "the old objects are gone, attempt " << attempt;
        ASSERT_NE(world.GetPlayer(), nullptr);
        EXPECT_NE(world.GetPlayer(), oldPlayer) << "a new player object";
        EXPECT_EQ(world.GetPlayer()->GetPosition().X, 321.0f);
        EXPECT_EQ(world.GetPlayer()->GetPosition().Z, -45.0f);
        EXPECT_EQ(world.GetFollowers()[0], nullptr);
        EXPECT_EQ(world.GetTime(), 0);
        EXPECT_FALSE(world.IsMissionFailed());
        EXPECT_EQ(world.GetSpeedFactor(), 1.0f);
        EXPECT_EQ(world.GetSpeedFactorTarget(), 1.0f);
        EXPECT_EQ(world.GetFrameCount(), 3);
        EXPECT_TRUE(world.IsReallyStarted());
        EXPECT_EQ(world.GetLevelStats().kills, 6);
        EXPECT_EQ(world.GetLevelStats().countedScriptKills, 0);
        EXPECT_FALSE(world.GetLevelStats().flags[0]);
        EXPECT_TRUE(world.GetLevelStats().unhurt);
        EXPECT_TRUE(world.GetMusicState().stateLocked);
        EXPECT_EQ(world.GetMusicState().requestedState, 0);
        EXPECT_GE(world.GetHiddenFrames(), 5);
        EXPECT_EQ(world.GetCheckPointIndex(), 0);
        EXPECT_EQ(sun.visibility, 0.0f);
        EXPECT_EQ(queries.m_killCamFov, 0.275f);
        EXPECT_NE(world.GetMetatypeCondition(75), nullptr) << "the pooled lists are prepared again";
        // The shared models lend again without reading a deleted user.
        for (auto const& shared : descriptor->sharedObjects)
            EXPECT_NE(world.GetShared3DObject(shared.sharedModel, world.GetPlayer()), nullptr);
    }
}

// The pools are not made again: their objects wait, unspawned, for the next attempt, the one in
// play at the restart too; the level's other objects are made again.
TEST_F(Restart, ThePooledObjectsAreKeptUnspawnedForTheNextAttempt)
{
    auto const pooled = [this] {
        std::vector<GameObject*> found;
        for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
            if (o->m_status & GameObject::POOLED)
                found.push_back(o);
        return found;
    };
    std::vector<GameObject*> const kept = pooled();
    ASSERT_GE(kept.size(), 2u) << "the level fills no pools";
    world.SetCheckPointIndex(-1);
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, true));
    int const live = GameObject::LiveCount();

    for (int attempt = 0; attempt < 2; ++attempt) {
        GameObject* const oldPlayer = world.GetPlayer();
        // One in play, riding the player and pointing at him.
        GameObject* const inPlay = kept.back();
        inPlay->Respawn();
        ASSERT_FALSE(inPlay->IsUnspawned());
        inPlay->SetFollowObject(oldPlayer, 0);
        inPlay->m_target = inPlay->m_user = inPlay->m_triggerer = oldPlayer;
        ASSERT_TRUE(checkpoint.ReloadCheckpoint(*descriptor)) << world.LoadError();
        EXPECT_EQ(pooled(), kept) << "attempt " << attempt;
        for (GameObject* o : kept)
            EXPECT_TRUE(o->IsUnspawned()) << o->m_name << ", attempt " << attempt;
        EXPECT_EQ(inPlay->m_followObject, nullptr) << "it still rides the deleted player";
        EXPECT_EQ(inPlay->m_target, nullptr);
        EXPECT_EQ(inPlay->m_user, nullptr);
        EXPECT_EQ(inPlay->m_triggerer, nullptr);
        EXPECT_EQ(world.GetFollowers()[0], nullptr);
        EXPECT_EQ(GameObject::LiveCount(), live) << "attempt " << attempt;
        EXPECT_NE(world.GetPlayer(), oldPlayer);
    }
}

// The world's own restart, the game's: the world keeps one set of queries for its life, and the
// restart resets its kill camera's custom values and lists again the objects that keep rooms
// active, the ones made anew (none of the deleted ones left in it), each attempt.
TEST_F(Restart, TheWorldsRestartResetsItsKillCameraAndListsAgainTheObjectsThatKeepRoomsActive)
{
    WorldQueries& kept = world.GetQueries();
    auto const keepingRoomsActive = [this] {
        std::vector<GameObject*> found;
        for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
            if (!o->IsUnspawned() && (o->m_flags & GameObject::ACTIVATE_ROOMS) && o != world.GetPlayer())
                found.push_back(o);
        return found;
    };
    auto const listed = [&kept] {
        int count = 0;
        GameObject* const* objects = kept.GetForceActivateRoomObjs(count);
        return std::vector<GameObject*>(objects, objects + count);
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A level object, not a pooled one, so that the restart deletes it.
        GameObject* activating = nullptr;
        for (GameObject* o = world.GetGameObjectManager()->Head(); o && !activating; o = o->m_next)
            if (!o->IsUnspawned() && !(o->m_status & GameObject::POOLED) && o != world.GetPlayer())
                activating = o;
        ASSERT_NE(activating, nullptr);
        activating->m_flags |= GameObject::ACTIVATE_ROOMS;
        kept.CacheForceActivateRoomObjs();
        ASSERT_EQ(listed(), keepingRoomsActive());
        kept.m_killCamCustom = true;
        kept.m_killCamFov = 2.0f;
        kept.m_killCamZoomIn = 1;
        kept.m_killCamHold = 2;
        kept.m_killCamZoomOut = 3;
        kept.m_killCamSpeed = 4;

        ASSERT_TRUE(world.ReloadCheckpoint(*descriptor)) << world.LoadError();
        EXPECT_EQ(&world.GetQueries(), &kept) << attempt;
        EXPECT_FALSE(kept.m_killCamCustom) << attempt;
        EXPECT_EQ(kept.m_killCamFov, 0.275f);
        EXPECT_EQ(kept.m_killCamZoomIn, 200);
        EXPECT_EQ(kept.m_killCamHold, 950);
        EXPECT_EQ(kept.m_killCamZoomOut, 50);
        EXPECT_EQ(kept.m_killCamSpeed, 55);
        EXPECT_EQ(listed(), keepingRoomsActive()) << "the list still holds deleted objects, attempt " << attempt;
    }
}

TEST_F(Restart, AMissingObjectFileFailsTheRestartAndNamesIt)
{
    world.SetCheckPointIndex(-1);
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, true));
    folder.Remove("m1_objects1.obj");
    EXPECT_FALSE(checkpoint.ReloadCheckpoint(*descriptor));
    EXPECT_NE(world.LoadError().find("m1_objects1"), std::string::npos) << world.LoadError();
}

// A level whose prop has its own model and a base animation, in a scene whose models load
// animations.
class AnimatedRestart : public Restart {
protected:
    AnimatedRestart() : Restart(Options(), std::make_unique<gametest::AnimatedScene>()) {}
    static gametest::gd::LevelOptions Options()
    {
        gametest::gd::LevelOptions options;
        options.animatedProp = true;
        return options;
    }
    GameObject* Prop() const
    {
        for (GameObject* o = world.GetGameObjectManager()->Head(); o; o = o->m_next)
            if (o->m_name == "animated_prop")
                return o;
        return nullptr;
    }
};

// The prop made again has a new model, which knows no animation until the restart preloads
// them: its base animation and its animators' usage come back before play.
TEST_F(AnimatedRestart, TheObjectsMadeAgainPreloadTheirBaseAnimations)
{
    int const idle = FileManager::s_mgr->_GetId("m1prop_idle_lsdb");
    ASSERT_GE(idle, 0);
    GameObject* prop = Prop();
    ASSERT_NE(prop, nullptr);
    auto* model = dynamic_cast<gametest::AnimatedModel*>(prop->Get3DObject());
    ASSERT_NE(model, nullptr);
    ASSERT_GE(prop->GetBaseAnimId(), 0) << "the load preloads it";
    EXPECT_EQ(prop->GetBaseAnimId(), model->FindAnim(idle));
    world.SetCheckPointIndex(-1);
    ASSERT_TRUE(checkpoint.SaveCheckPointFile(false, nullptr, true));

    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(checkpoint.ReloadCheckpoint(*descriptor)) << world.LoadError();
        GameObject* const again = Prop();
        ASSERT_NE(again, nullptr);
        auto* newModel = dynamic_cast<gametest::AnimatedModel*>(again->Get3DObject());
        ASSERT_NE(newModel, nullptr);
        int const loaded = newModel->FindAnim(idle);
        EXPECT_GE(loaded, 0) << "the new model has not loaded the base animation, attempt " << attempt;
        EXPECT_EQ(again->GetBaseAnimId(), loaded) << "attempt " << attempt;
        EXPECT_EQ(newModel->usage, 4u) << "its animators play its own trees, attempt " << attempt;
    }
}

} // namespace
