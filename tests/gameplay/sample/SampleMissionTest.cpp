// The sample mission as the program plays it: the sample data written by its writer into a
// sandbox, the game started on it (its own start-up, state machine and in-game state), the
// mission chosen from the campaign table, loaded through the loading state and played for
// frames. The level's rooms, soldiers, pick-up, checkpoint and objective are there.
#include "gameplay/data/GameDataFolder.h"
#include "gameplay/sample/SampleMissionFixture.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Data/FileStream.h"
#include "Data/StringMgr.h"
#include "GameStart.h"
#include "Level/Objective.h"
#include "Level/ObjectiveEngine.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Rooms/SceneRoom.h"
#include "InGame/GameWorldScene.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/MoveState.h"

#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFile.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "vnf/app/Globals.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

namespace sample = vntools::sample;

using sampletest::SampleGame;
using sampletest::SampleMission;

TEST_F(SampleMission, TheCampaignsMissionLoadsAndPlaysWithItsRoomsSoldiersAndObjective)
{
    ::Gameplay* game = mGame->Game();
    ASSERT_NE(game, nullptr) << "the game's own in-game state";
    ASSERT_TRUE(mGame->RunUntil(SampleGame::kMenu, 4));
    // The campaign table offers the mission as its first chapter's first section, the way back
    // as its second.
    ASSERT_EQ(game->Chapters().size(), 1u);
    sample::SampleData const data = sample::MakeSampleData();
    int const level = data.Id(sample::kDescriptorName);
    int const section = data.Id(sample::kSectionDescriptorName);
    ASSERT_GE(section, 0);
    ASSERT_EQ(game->Chapters()[0].worldIds, (std::vector<std::int32_t>{level, section}));
    // Their titles, in the device's language, as the mission select shows them.
    ASSERT_NE(StringMgr::Get(), nullptr);
    EXPECT_STREQ(StringMgr::Get()->GetString(game->GetNameOfSection(0, 0)), "Three Rooms");
    EXPECT_STREQ(StringMgr::Get()->GetString(game->GetNameOfSection(0, 1)), sample::kSectionTitle);
    std::string why;
    ASSERT_TRUE(mGame->PlayFirstMission(why)) << why;
    EXPECT_FALSE(game->LoadFailed()) << game->LoadError();
    World* world = game->GetWorld();
    ASSERT_NE(world, nullptr);
    for (int i = 0; i < 30; ++i)
        mGame->Frame();
    ASSERT_TRUE(mGame->In(SampleGame::kPlay)) << "the level plays on";
    world = game->GetWorld();
    ASSERT_NE(world, nullptr);
    // The soldier's and the rifle's models came from the model archive: neither is loose.
    EXPECT_NE(FileStream::GetArchiveSource(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(mData.Path() + "/data/DATA_4"));
    for (auto const& f : data.files) {
        std::string const& dvd = f.resource.dvdName;
        if (dvd.ends_with("/soldier.lsdb") || dvd.ends_with("/rifle.lsdb")) {
            EXPECT_FALSE(std::filesystem::exists(mData.Stored(dvd, f.storage))) << dvd;
            EXPECT_FALSE(std::filesystem::exists(mData.Path() + "/" + dvd)) << dvd;
        }
    }

    // The main scene's three rooms, joined by the two portals, each room knowing its own.
    CustomSceneManager* scene = CustomSceneManager::Get();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetNumRooms(), sample::kRoomCount);
    int const portals[sample::kRoomCount] = {1, 2, 1};
    for (int r = 0; r < sample::kRoomCount; ++r) {
        SceneRoom* room = scene->PickRoomByName((std::string("room_") + sample::kRoomTokens[r]).c_str());
        ASSERT_NE(room, nullptr) << sample::kRoomTokens[r];
        EXPECT_EQ(room->GetNumPortals(), portals[r]) << sample::kRoomTokens[r];
    }
    EXPECT_EQ(scene->PickRoom({500, 100, 500}, false), scene->PickRoomByName("room_a"));
    EXPECT_EQ(scene->PickRoom({2500, 100, 500}, false), scene->PickRoomByName("room_c"));

    // The player stands at the start; both soldiers carry the rifle and walk their patrols.
    ASSERT_NE(world->GetPlayer(), nullptr);
    EXPECT_STREQ(world->GetPlayer()->GetName(), "player");
    GameObjectManager& objects = *world->GetGameObjectManager();
    for (char const* name : sample::kSoldierNames) {
        SCOPED_TRACE(name);
        auto* soldier = dynamic_cast<Character*>(objects.GetGameObjectByName(name));
        ASSERT_NE(soldier, nullptr);
        EXPECT_GE(soldier->m_targetCount, 2) << "a patrol of waypoints";
        // The record's health at the game's difficulty, not a writer's placeholder.
        EXPECT_EQ(soldier->GetHealthPoints(), static_cast<float>(sample::kCharacterHealth));
        EXPECT_EQ(soldier->GetMaxHealthPoints(), sample::kCharacterHealth);
        ASSERT_EQ(soldier->GetWeapons().size(), 1u);
        ASSERT_NE(soldier->GetWeapons()[0], nullptr) << "the rifle";
        EXPECT_EQ(soldier->GetWeapons()[0]->m_metatype, sample::kRifleMetatype);
        LevelSceneObject* model = soldier->Get3DObject();
        ASSERT_NE(model, nullptr) << "the soldier's model";
        EXPECT_EQ(model->GetPlace().position[0], soldier->GetPosition().X) << "the model stands where the soldier is";
        EXPECT_TRUE(model->GetPlace().visible);
    }
    // The soldier's model: a skinned body on the joints "hip" and "chest", with its clips; the
    // rifle's model with each rifle.
    auto* soldierModel = dynamic_cast<SceneLevelObject*>(objects.GetGameObjectByName(sample::kSoldierNames[0])->Get3DObject());
    ASSERT_NE(soldierModel, nullptr) << "a model of the game's scene layer";
    EXPECT_NE(soldierModel->Object().FindNodeByNameInThisLSDBOnly("hip"), nullptr);
    EXPECT_NE(soldierModel->Object().FindNodeByNameInThisLSDBOnly("chest"), nullptr);
    // It faces the way the soldier does: its +z (the model's front) turned by the soldier's heading.
    {
        lumora::core::vector3df origin(0, 0, 0), front(0, 0, 1);
        auto const& m = soldierModel->Object().GetRootNode()->getAbsoluteTransformation();
        m.transformVect(origin);
        m.transformVect(front);
        lumora::core::vector3df const facing = front - origin;
        lumora::core::vector3df const wanted = objects.GetGameObjectByName(sample::kSoldierNames[0])->GetDirection();
        EXPECT_NEAR(facing.X, wanted.X, 1e-3f);
        EXPECT_NEAR(facing.Z, wanted.Z, 1e-3f);
    }
    lumora::collada::CColladaDatabase const soldierFile(SceneObject::LoadSharedResFile(data.Id(sample::kSoldierModelName)));
    lumora::collada::SController const* skin = soldierFile.getController("soldier_skin");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->Kind, 0u) << "a skin";
    struct Clip {
        char const* name;
        int start, end;
    };
    for (Clip const c : {Clip{"idle", 0, 1000}, Clip{"walk", 1000, 2000}}) {
        lumora::collada::SAnimationClip const* clip = soldierFile.getAnimationClip(c.name);
        ASSERT_NE(clip, nullptr) << c.name;
        EXPECT_EQ(clip->Start, c.start);
        EXPECT_EQ(clip->End, c.end);
    }
    auto* soldierB = dynamic_cast<Character*>(objects.GetGameObjectByName(sample::kSoldierNames[0]));
    ASSERT_NE(soldierB->GetWeapons()[0]->Get3DObject(), nullptr) << "the rifle's model";
    EXPECT_EQ(soldierB->GetWeapons()[0]->Get3DObject()->ResId(), data.Id(sample::kRifleModelName));

    EXPECT_NE(objects.GetGameObjectByName(sample::kPickupName), nullptr);
    // The checkpoint zone in the portal between b and c, its machine waiting for the player.
    GameObject* checkpoint = objects.GetGameObjectByName(sample::kCheckpointName);
    ASSERT_NE(checkpoint, nullptr);
    StateAutomat* machine = checkpoint->GetStateMachine();
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(machine->IsLoaded());
    EXPECT_EQ(machine->GetCurrentState(), machine->GetState(0));
    // The floor grid covers the three rooms.
    ASSERT_NE(world->GetPathFindingGrid(0), nullptr);

    // The objective: soldier_b killed, running.
    ObjectiveEngine* objectives = game->GetObjectiveEngine();
    ASSERT_NE(objectives, nullptr);
    Objective* objective = objectives->GetObjective(0);
    ASSERT_NE(objective, nullptr);
    EXPECT_EQ(objective->GetState(), Objective::kRunning);
    ASSERT_NE(objective->GetTarget(), nullptr);
    EXPECT_STREQ(objective->GetTarget()->GetName(), sample::kObjectiveTarget);

    // The player steps into the checkpoint zone: it fires and its machine goes on to the save.
    world->GetPlayer()->SetPosition({2 * sample::kRoomSize, 0, 500});
    for (int i = 0; i < 5; ++i)
        mGame->Frame();
    EXPECT_EQ(machine->GetCurrentState(), machine->GetState(1));
}

} // namespace

namespace {

TEST_F(SampleMission, AMainSceneThatIsNoSceneDatabaseFailsTheLoadNamingItAndTheGameGoesBackToTheMenus)
{
    // Files are outside input: the main scene's stored bytes cut to a few.
    std::string const stored = mData.Stored("data/s1.lsdb", vntools::gamedata::Storage::SoftHashed);
    ASSERT_TRUE(std::filesystem::exists(stored));
    mData.Write(stored.substr(mData.Path().size() + 1), "lsdb");
    ::Gameplay* game = mGame->Game();
    ASSERT_NE(game, nullptr);
    std::string why;
    EXPECT_FALSE(mGame->PlayFirstMission(why)) << "a level that failed to load offers no start";
    EXPECT_TRUE(game->LoadFailed());
    EXPECT_NE(game->LoadError().find("s1.lsdb"), std::string::npos) << game->LoadError();
    EXPECT_EQ(game->GetWorld(), nullptr) << "nothing of the level is left";
    EXPECT_TRUE(mGame->RunUntil(SampleGame::kMenu, 8)) << "back to the menus";
    for (int i = 0; i < 8; ++i)
        mGame->Frame();
    EXPECT_TRUE(mGame->In(SampleGame::kMenu)) << "and there it stays: the level is not loaded again";
}

} // namespace

namespace {

TEST_F(SampleMission, ThePlayerWalksIntoThePickUpAndHoldsMoreAmmunition)
{
    ::Gameplay* game = mGame->Game();
    ASSERT_NE(game, nullptr);
    std::string why;
    ASSERT_TRUE(mGame->PlayFirstMission(why)) << why;
    World* world = game->GetWorld();
    ASSERT_NE(world, nullptr);
    Character* player = dynamic_cast<Character*>(world->GetPlayer());
    ASSERT_NE(player, nullptr);
    GameObject* pickup = world->GetGameObjectManager()->GetGameObjectByName(sample::kPickupName);
    ASSERT_NE(pickup, nullptr);
    // Room for the rounds the pick-up gives (ammunition type 1).
    CharacterInventory(*player).SetAmmoCapacity(1, 200);
    CharacterInventory(*player).SetAmmo(1, 10);
    for (int i = 0; i < 3; ++i)
        mGame->Frame();
    EXPECT_EQ(player->GetReserveAmmo(1), 10) << "away from the pick-up nothing is given";

    // The player walks from the start towards the pick-up, a step a frame.
    GameObject::vec3 const to = pickup->GetPosition();
    GameObject::vec3 at = player->GetPosition();
    for (int i = 0; i < 200 && player->GetReserveAmmo(1) == 10; ++i) {
        GameObject::vec3 step = to - at;
        step.Y = 0;
        if (step.getLength() > 20.0f)
            step = step.normalize() * 20.0f;
        at += step;
        player->SetPosition(at);
        mGame->Frame();
    }
    EXPECT_EQ(player->GetReserveAmmo(1), 40) << "30 rounds taken on entering";
    EXPECT_EQ(player->Context().m_shownAmmos, (std::vector<std::pair<int, int>>{{1, 30}})) << "shown on the HUD";
    // Standing in it gives nothing more; only a new entry would.
    for (int i = 0; i < 5; ++i)
        mGame->Frame();
    EXPECT_EQ(player->GetReserveAmmo(1), 40);
}

} // namespace

namespace {

// What the soldier's move state does each update, on the level's own floor grid: it plans to
// the patrol's waypoints in turn. (The level gives the soldier no move state yet, so the test
// runs the update itself.)
TEST_F(SampleMission, SoldierBsMoveUpdatePlansItsPatrolOnTheFloorGrid)
{
    ::Gameplay* game = mGame->Game();
    ASSERT_NE(game, nullptr);
    std::string why;
    ASSERT_TRUE(mGame->PlayFirstMission(why)) << why;
    World* world = game->GetWorld();
    ASSERT_NE(world, nullptr);
    for (int i = 0; i < 3; ++i)
        mGame->Frame();
    GameObjectManager& objects = *world->GetGameObjectManager();
    auto* soldier = dynamic_cast<Character*>(objects.GetGameObjectByName(sample::kSoldierNames[0]));
    ASSERT_NE(soldier, nullptr);
    ASSERT_EQ(soldier->m_targetCount, 2);
    ASSERT_GE(soldier->CurrentFloor(), 0) << "the soldier stands on the floor grid";
    Structs::GameObjectState record;
    record.speed = 100;
    MoveState walk(record);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        GameObject* point = soldier->m_targetList[static_cast<std::size_t>(i)];
        ASSERT_EQ(soldier->GetTarget(), point);
        EXPECT_EQ(point->m_name, "patrol_b_" + std::to_string(i));
        soldier->SetActiveCommand(0);
        soldier->UpdateMove(walk);
        EXPECT_FLOAT_EQ(soldier->GetObjectivePos().X, point->GetPosition().X);
        EXPECT_FLOAT_EQ(soldier->GetObjectivePos().Z, point->GetPosition().Z);
        EXPECT_TRUE(soldier->IsObjectiveReachable()) << "a straight walk across room b";
        EXPECT_EQ(soldier->GetActiveCommand(), 0);
        // It walks onto it (the last step passing it by 3 units) and the waypoint sends it on;
        // with its steer point passed the next update plans to the next one.
        soldier->m_lastPosition = soldier->m_position;
        soldier->SetPosition({point->GetPosition().X - 3.0f, soldier->GetPosition().Y, point->GetPosition().Z});
        soldier->UpdateMove(walk);
        EXPECT_EQ(soldier->GetActiveCommand(), -1) << "arrived";
        soldier->SetWPReached();
        // It stands a frame on the waypoint: its last step no longer sweeps back over the one
        // before (which the floor grid, now asked, would count as reached).
        soldier->m_lastPosition = soldier->m_position;
    }
    EXPECT_EQ(soldier->GetTarget(), soldier->m_targetList[0]) << "the patrol loops";
}

} // namespace

namespace {

// The objects of a room, as the draw and the rays walk them.
std::vector<GameObject*> RoomRun(SceneRoom* room)
{
    std::vector<GameObject*> run;
    for (GameObject* o = room ? room->GetFirst() : nullptr; o && o->m_room == room; o = o->m_next)
        run.push_back(o);
    return run;
}

bool Holds(std::vector<GameObject*> const& run, GameObject* o)
{
    return std::find(run.begin(), run.end(), o) != run.end();
}

} // namespace

// A soldier carried into the next room stands in it from the next frame on: it leaves the old
// room's run of the object list and joins the new one, which the draw and the rays walk.
TEST_F(SampleMission, ASoldierMovedIntoAnotherRoomJoinsItsRunOfTheObjectList)
{
    ::Gameplay* game = mGame->Game();
    ASSERT_NE(game, nullptr);
    std::string why;
    ASSERT_TRUE(mGame->PlayFirstMission(why)) << why;
    for (int i = 0; i < 3; ++i)
        mGame->Frame();
    World* world = game->GetWorld();
    ASSERT_NE(world, nullptr);
    CustomSceneManager* scene = CustomSceneManager::Get();
    ASSERT_NE(scene, nullptr);
    auto* soldier = dynamic_cast<Character*>(world->GetGameObjectManager()->GetGameObjectByName(sample::kSoldierNames[0]));
    ASSERT_NE(soldier, nullptr);
    SceneRoom* from = soldier->m_room;
    ASSERT_NE(from, nullptr) << "the soldier stands in a room";
    EXPECT_TRUE(Holds(RoomRun(from), soldier));
    SceneRoom* to = nullptr;
    float x = 0.0f;
    for (int r = 0; r < sample::kRoomCount && !to; ++r) {
        float const centre = (static_cast<float>(r) + 0.5f) * sample::kRoomSize;
        SceneRoom* room = scene->PickRoom({centre, 100, 500}, false);
        if (room && room != from) {
            to = room;
            x = centre;
        }
    }
    ASSERT_NE(to, nullptr);
    soldier->SetPosition({x, soldier->GetPosition().Y, 500});
    mGame->Frame();
    EXPECT_EQ(soldier->m_room, to);
    EXPECT_TRUE(Holds(RoomRun(to), soldier));
    EXPECT_FALSE(Holds(RoomRun(from), soldier));
    // Every object of the level is still in the list once.
    std::vector<GameObject*> seen;
    for (GameObject* o = world->GetGameObjectManager()->Head(); o; o = o->m_next) {
        EXPECT_FALSE(Holds(seen, o));
        seen.push_back(o);
    }
}
