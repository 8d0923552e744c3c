// The level's spawn budget in play: an open spawn point fed from the pool never brings more
// enemies into the level at once than its budget; a dead body is taken away to make room for
// the next one, which brings what the point holds for it (grenades, behaviour overrides).
#include "PlayedRoomsLevel.h"

#include "Characters/CharacterOpcodes.h"
#include "Characters/Managers/LevelCharacterManagers.h"
#include "World/Zones/SpawnPoint.h"
#include "Level/ObjectiveEngine.h"
#include "World/LevelData/LevelDataReader.h"
#include "vntools/ObjectivesFile.h"

#include <algorithm>
#include <vector>

namespace {

namespace gd = vntools::gamedata;

constexpr int kGuard = 80;  // the generated soldiers' metatype

class SpawnBudget : public gametest::PlayedLevel {
protected:
    // The level's soldiers become pooled enemies waiting to be spawned.
    void PoolSoldiers()
    {
        for (GameObject* o = world().GetGameObjectManager()->Head(); o; o = o->m_next) {
            Character* c = Character::Cast(o);
            if (!c || c->IsMain())
                continue;
            c->SetFaction(GameObject::kBadFaction);
            c->SetHasHeadBone(true);  // a person (the generated soldiers have no model)
            c->m_metatype = kGuard;
            c->m_status |= GameObject::POOLED;
            c->Unspawn(false);
            c->m_owner = nullptr;
            guards.push_back(c);
        }
    }
    SpawnPoint* AddPoint(int maxConcurrent, std::string const& group = "")
    {
        auto* p = new SpawnPoint(GameObject::kTypeSpawnPoint, nullptr, &world());
        auto r = std::make_unique<Structs::SpawnPoint>();
        r->type = GameObject::kTypeSpawnPoint;
        r->name = "budget_point";
        r->posX = 1500;
        r->maxConcurrent = maxConcurrent;
        r->maxObjects = 8;
        r->totalLimit = -1;
        r->spawnThreshold = 1;
        r->spawnWeight = 1;
        r->metatypes = {kGuard};
        r->grenades = {2, 1, 0, 0, 0, 0, 0};
        r->overrideParam45 = 77;  // rush chance
        r->overrideParam82 = 30;  // rush range, squared at load
        r->groupName = group;
        p->Load(std::move(r));
        world().GetGameObjectManager()->Add(p, false);
        p->Initialize();
        p->m_flags |= GameObject::ACTIVE;
        gameplay->Update(33);
        // Switched on by a trigger that is not a zone.
        p->Trigger(nullptr, 1, nullptr);
        return p;
    }
    std::vector<Character*> Alive() const
    {
        std::vector<Character*> alive;
        for (Character* c : guards)
            if (!c->IsUnspawned() && c->IsAlive())
                alive.push_back(c);
        return alive;
    }
    int Spawned() const
    {
        return static_cast<int>(std::count_if(guards.begin(), guards.end(), [](Character* c) { return !c->IsUnspawned(); }));
    }
    // Plays frames until the point has this many alive, never seeing more in the level at once.
    ::testing::AssertionResult PlayUntilAlive(int count, int budget)
    {
        for (int frame = 0; frame < 300; ++frame) {
            gameplay->Update(33);
            if (Spawned() > budget)
                return ::testing::AssertionFailure() << Spawned() << " in the level at frame " << frame;
            if (static_cast<int>(Alive().size()) == count) {
                // It stays so.
                for (int more = 0; more < 30; ++more) {
                    gameplay->Update(33);
                    if (Spawned() > budget)
                        return ::testing::AssertionFailure() << Spawned() << " in the level after " << more;
                }
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << Alive().size() << " alive, never " << count;
    }

    std::vector<Character*> guards;
};

TEST_F(SpawnBudget, APointNeverBringsMoreThanItsBudgetAndADeadBodyMakesRoom)
{
    auto* host = dynamic_cast<LevelCharacterManagers*>(world().GetLevelManagers());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(world().GetSpawnPointHost(), host);
    PoolSoldiers();
    ASSERT_GE(guards.size(), 3u) << "the level's soldiers";
    SpawnPoint* point = AddPoint(2);
    gameplay->Update(33);
    ASSERT_TRUE(point->IsOpen());
    EXPECT_EQ(host->GetCharacterManager().m_numOpened, 1);
    EXPECT_EQ(host->GetCharacterManager().m_maxCharacters, 2);

    ASSERT_TRUE(PlayUntilAlive(2, 2));
    Character* first = Alive().front();
    EXPECT_EQ(first->GetNumGrenades(0), 2) << "the point's grenade stock";
    EXPECT_EQ(first->GetNumGrenades(1), 1);
    EXPECT_EQ(first->GetRushChance(), 77) << "the point's overrides";
    EXPECT_EQ(first->GetRushRangeSq(), 900);

    // A death: the body is taken away and another takes its place.
    first->SetCharacterFlag(Character::CF_VULNERABLE, true);
    first->DamageAllHealth(Player());
    ASSERT_GE(first->GetDeathStamp(), 0);
    ASSERT_TRUE(PlayUntilAlive(2, 2));
    EXPECT_TRUE(first->IsUnspawned() || first->IsAlive()) << "the body went (or came back as the next one)";

    // Closed, it brings nobody more: the living stay, the dead are not replaced.
    point->Trigger(nullptr, 1, nullptr);
    gameplay->Update(33);
    EXPECT_FALSE(point->IsOpen());
    EXPECT_EQ(host->GetCharacterManager().m_numOpened, 0);
    for (Character* c : Alive()) {
        c->SetCharacterFlag(Character::CF_VULNERABLE, true);
        c->DamageAllHealth(Player());
    }
    for (int frame = 0; frame < 60; ++frame)
        gameplay->Update(33);
    EXPECT_TRUE(Alive().empty());
}

// A character a point spawns is the current objective's health target when it bears the name
// the objective waits for.
TEST_F(SpawnBudget, ASpawnedCharacterBecomesTheHealthTargetTheObjectiveWaitsFor)
{
    PoolSoldiers();
    ASSERT_FALSE(guards.empty());
    gd::ObjectiveNode escort;
    escort.completionType = 1;
    escort.targetName = "nowhere";
    escort.healthTargetName = "escort";
    escort.healthTargetNumber = 1;
    gd::ObjectiveNode list;
    list.kind = 1;
    list.subObjectives = {escort};
    std::string const bytes = gd::ObjectivesFile(list);
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    ObjectiveEngine& objectives = *gameplay->GetObjectiveEngine();
    ASSERT_TRUE(objectives.LoadObjectives(in, "test objectives"));
    ASSERT_NE(objectives.GetObjective(-1), nullptr);
    EXPECT_EQ(objectives.GetObjective(-1)->GetHealthTarget(), nullptr) << "nobody bears the name yet";
    for (Character* c : guards)
        c->Rename("escort");
    AddPoint(1);
    ASSERT_TRUE(PlayUntilAlive(1, 1));
    EXPECT_EQ(objectives.GetObjective(-1)->GetHealthTarget(), Alive().front());
}

// A spawned character belongs to its point's group: one that calls out its alarm (its script's
// spreading of its awareness) raises the group and the other members it spawned.
TEST_F(SpawnBudget, SpawnedCharactersJoinThePointsGroupAndOneSpreadsItsAlarmToTheOther)
{
    PoolSoldiers();
    ASSERT_GE(guards.size(), 2u);
    auto* group = new SpawnGroup(GameObject::kTypeSpawnGroup, nullptr, &world());
    auto r = std::make_unique<Structs::SpawnGroup>();
    r->type = GameObject::kTypeSpawnGroup;
    r->name = "budget_group";
    r->values[0] = 2;  // the group's cap stands for its points'
    group->Load(std::move(r));
    world().GetGameObjectManager()->Add(group, false);
    group->Initialize();
    group->m_flags |= GameObject::ACTIVE;
    AddPoint(2, "budget_group");
    ASSERT_TRUE(PlayUntilAlive(2, 2));
    std::vector<Character*> const alive = Alive();
    for (Character* c : alive)
        EXPECT_EQ(c->GetSpawnGroup(), group);
    Character& caller = *alive[0];
    Character& other = *alive[1];
    ASSERT_LT(other.GetAwarenessLevel(), 3);
    EXPECT_FALSE(group->m_alerted);
    caller.SetAwarenessLevel(3);
    caller.ProcessScriptInstruction(CharacterOp::SPREAD_AWARENESS, 0);
    EXPECT_EQ(other.GetAwarenessLevel(), 3);
    EXPECT_TRUE(group->m_alerted);
    EXPECT_TRUE(group->m_combat);
}

} // namespace
