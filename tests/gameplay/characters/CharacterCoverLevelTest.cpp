// Two soldiers of a generated level run the same behaviour machine: on patrol until an enemy is
// in sight, then pick the enemy, search cover, get into it and fire. The one facing the player
// takes the cover that faces him and fires; the one looking away keeps to its patrol.
#include "CharacterFixture.h"

#include "gameplay/data/GameDataFolder.h"
#include "gameplay/ai/pathing/AsciiGrid.h"

#include "Data/FileManager.h"
#include "AI/AwarenessManager.h"
#include "World/Zones/CoverZone.h"
#include "AI/PathFinding.h"
#include "vntools/StateMachineFile.h"

#include <cstdlib>
#include <string>

namespace {

namespace gd = vntools::gamedata;
namespace sm = gd::sm;
using vec3 = GameObject::vec3;

enum { kPatrol, kEngage, kSeekCover, kGetInCover, kFire };

// The soldiers' machine: each state's instruction runs on entry, its transition asks one of
// the character's conditions.
std::vector<gd::MachineState> SoldierMachine()
{
    auto state = [](int instruction, std::vector<std::vector<std::int32_t>> transitions) {
        gd::ObjectStateFields fields;
        fields.anim = "idle";
        fields.instruction = instruction;
        return gd::ObjectState(9, std::move(transitions), fields);
    };
    return {
        state(-1, {{sm::Greater, 148, sm::Literal(0), kEngage}}),  // patrol: an enemy in sight
        state(182, {{118, kSeekCover}}),                           // pick the enemy: one is picked
        state(189, {{152, kGetInCover}}),                          // search cover: a spot is held
        state(195, {{155, kFire}}),                                // warp in: standing in the zone
        state(390, {}),                                            // fire
    };
}

struct CoverLevelScenario : CharacterWorld {
    void SetUp() override
    {
        std::srand(5);
        ASSERT_TRUE(folder.WriteGameData({{{"data/sm/soldier.sm", "soldier_sm"}, gd::StateMachineFile(SoldierMachine())}}));
        ASSERT_TRUE(FileManager::Init());
        machine = FileManager::s_mgr->_GetId("soldier_sm");
        std::vector<std::unique_ptr<PathFindingGrid>> grids;
        grids.push_back(MakeAsciiGrid(std::vector<std::string>(30, std::string(30, '.')), 100, 0.0f, 50.0f).grid);
        world.SetPathFindingGrids(std::move(grids), 30);
        world.SetStepHeight(30);
        context.gridTileSize = 100;
    }
    Character* Guard(char const* name, vec3 position, float yaw)
    {
        auto r = CharacterRecord(name, Character::CF_VULNERABLE | Character::CF_PERCEPTION, 100);
        r->stateMachineIds = {machine};
        r->params[15] = 3000;   // attack range
        r->params[39] = 5;      // burst
        r->params[40] = 3;
        r->params[56] = 100;    // always a cover in front
        r->params[59] = 1000;   // farthest cover
        r->params[72] = 200;    // nearest enemy to a cover
        r->params[65] = 3000;   // sight when alerted
        r->params[66] = 90;     // vision cone
        r->params[67] = 3000;   // sight
        Character* c = Make(std::move(r));
        c->m_position = c->m_lastPosition = position;
        c->m_rotation.Y = yaw;
        c->InitFloor();
        c->Initialize();
        return c;
    }
    CoverZone* Zone(vec3 position, int yawDegrees)
    {
        Structs::CoverZone r;
        r.type = 5;
        r.name = "cover";
        r.posX = static_cast<int>(position.X);
        r.posZ = static_cast<int>(position.Z);
        r.rotY = yawDegrees;
        r.sideMask = 3;
        auto* zone = new CoverZone(5, nullptr, &world);
        zone->Load(std::make_unique<Structs::CoverZone>(r));
        manager.Add(zone, false);
        zone->Initialize();
        zone->m_flags |= GameObject::ACTIVE;
        return zone;
    }
    static int StateOf(Character* c)
    {
        StateAutomat const* m = c->GetStateMachine();
        for (int i = kPatrol; i <= kFire; ++i)
            if (m->GetState(i) == m->GetCurrentState())
                return i;
        return -1;
    }

    gametest::GameDataFolder folder;
    int machine = -1;
};

TEST_F(CoverLevelScenario, ASoldierWhoSeesThePlayerTakesCoverAndFiresOneWhoDoesNotKeepsToItsPatrol)
{
    Character* player = Player();
    player->m_position = {1050, 0, 1850};
    player->SetRevealsOnAttack(100);
    player->InitFloor();
    Character* watcher = Guard("watcher", {1050, 0, 550}, 0.0f);               // faces the player
    Character* stroller = Guard("stroller", {2050, 0, 550}, 3.14159265f);     // looks away
    CoverZone* facingHim = Zone({1050, 0, 850}, 0);
    CoverZone* turnedAway = Zone({1450, 0, 850}, 180);
    auto* waypoint = new GameObject(GameObject::kTypeObject, nullptr, &world);
    waypoint->m_position = {2050, 0, 150};
    manager.Add(waypoint, false);
    stroller->SetTarget(waypoint);
    ASSERT_NE(watcher->GetStateMachine(), nullptr) << StateAutomat::LastError();

    AwarenessManager awareness(world);
    ASSERT_NE(awareness.GetAwarenessInfo(watcher), nullptr);
    ASSERT_NE(awareness.GetAwarenessInfo(stroller), nullptr);
    // Frames as the world runs them: perception first, then every object.
    int frame = 0;
    for (; frame < 1000 && watcher->CurrentAction() != Character::ACTION_SHOOT; ++frame) {
        awareness.Update(16);
        world.Update(16);
    }
    ASSERT_LT(frame, 1000) << "state " << StateOf(watcher) << " level " << watcher->GetAwarenessLevel() << " timer "
                           << watcher->GetAwarenessTimer() << " visible " << watcher->GetNumVisibleEnemies() << " record "
                           << watcher->GetAwarenessRecord() << " health " << watcher->GetHealthPoints() << " p-unspawned " << player->IsUnspawned() << " p-updated " << player->WasUpdatedLastFrame() << " p-flags " << player->m_flags << " enemy " << watcher->IsEnemyWith(*player) << " det " << player->IsDetectableBy(watcher);
    EXPECT_EQ(StateOf(watcher), kFire);
    EXPECT_EQ(watcher->GetShootingTarget(), player);
    EXPECT_EQ(watcher->GetCover(), facingHim);
    EXPECT_TRUE(facingHim->TestInZone(watcher));
    EXPECT_EQ(turnedAway->GetUsedSpots(), 0);
    EXPECT_GE(watcher->GetBurstLength(), 3);
    EXPECT_LE(watcher->GetBurstLength(), 5);

    // A few seconds more: the other one never saw anybody.
    for (int more = 0; more < 300; ++more) {
        awareness.Update(16);
        world.Update(16);
    }
    EXPECT_EQ(StateOf(stroller), kPatrol);
    EXPECT_EQ(stroller->GetNumVisibleEnemies(), 0);
    EXPECT_EQ(stroller->GetTarget(), waypoint);
    EXPECT_EQ(stroller->GetCover(), nullptr);
    EXPECT_EQ(stroller->CurrentAction(), Character::ACTION_NONE);
}

} // namespace
