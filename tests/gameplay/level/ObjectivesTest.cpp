// Objectives read from files of the project's writer: leaves completing by their target, lists
// running in order and failing by restrictions first, checkpoint resets, health targets, the
// changed flag, and damaged files refused.
#include "LevelTestObjects.h"

#include "Level/ObjectiveEngine.h"
#include "Level/ObjectiveList.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/World.h"

#include "vntools/ObjectivesFile.h"

#include <gtest/gtest.h>

namespace {

namespace gd = vntools::gamedata;
using leveltest::TestCharacter;
using leveltest::TestHud;

// Completion type 0 waits for the named character's health to run out; the node's kind keeps its
// default, which makes it a leaf.
gd::ObjectiveNode Kill(char const* target)
{
    gd::ObjectiveNode n;
    n.completionType = 0;
    n.targetName = target;
    return n;
}

// Completion type 1 waits for the named object to be triggered.
gd::ObjectiveNode Reach(char const* zone)
{
    gd::ObjectiveNode n;
    n.completionType = 1;
    n.targetName = zone;
    return n;
}

// Kind 1 makes the node a list. The objectives run one after another, while the restrictions are
// watched throughout and fail the list when one of them completes.
gd::ObjectiveNode List(std::vector<gd::ObjectiveNode> objectives, std::vector<gd::ObjectiveNode> restrictions = {})
{
    gd::ObjectiveNode n;
    n.kind = 1;
    n.subObjectives = std::move(objectives);
    n.restrictions = std::move(restrictions);
    return n;
}

// Builds a world with four characters and three trigger zones that objectives can name, and loads
// objectives through the same byte format the engine reads. The vectors keep plain pointers for
// the tests to reach the objects; the fixture itself never deletes them.
class Objectives : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameObjectManager& objects = world.CreateGameObjectManager();
        for (char const* name : {"a", "b", "c", "d"}) {
            auto* c = new TestCharacter(&world, name);
            characters.push_back(c);
            objects.Add(c, false);
        }
        // The tests use these by index: zones[0] is zone1, zones[1] is zone2 and zones[2] is the
        // marker.
        for (char const* name : {"zone1", "zone2", "marker"}) {
            auto* o = new GameObject(GameObject::kTypeTriggerZone, nullptr, &world);
            o->m_name = name;
            // Starts out visible, so that a cleared VISIBLE flag later can only come from an
            // objective hiding the object.
            o->m_flags = GameObject::VISIBLE | GameObject::ACTIVE;
            zones.push_back(o);
            objects.Add(o, false);
        }
        // The HUD has to be set before a load, because loading already starts the list and
        // refreshes the indicator.
        engine.m_hud = &hud;
    }
    bool Load(gd::ObjectiveNode const& root) { return LoadBytes(gd::ObjectivesFile(root)); }
    bool LoadBytes(std::string const& bytes)
    {
        // The reader gets a pointer into the string, which therefore has to live until
        // LoadObjectives returns.
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        return engine.LoadObjectives(in, "test objectives");
    }
    // The cast is unchecked: call this only after loading a file whose root is a list.
    ObjectiveList& Root() { return *static_cast<ObjectiveList*>(engine.GetRoot()); }

    WorldScene scene;
    World world{scene};
    ObjectiveEngine engine{world};
    TestHud hud;
    std::vector<TestCharacter*> characters;
    std::vector<GameObject*> zones;
};

TEST_F(Objectives, AListRunsItsObjectivesInOrderAndCompletesWithItsLast)
{
    ASSERT_TRUE(Load(List({Kill("a"), Reach("zone1")})));
    EXPECT_EQ(engine.GetCurrentObjectiveId(), 0);
    // Loading counts as a change; the next Update that switches nothing clears the flag.
    EXPECT_TRUE(engine.HasCurrentObjectiveChanged());
    engine.Update(33);
    EXPECT_FALSE(engine.HasCurrentObjectiveChanged());
    EXPECT_EQ(engine.GetLastObjectiveSwitchTime(), 33);

    // The zone reached early keeps its trigger until its objective is current.
    zones[0]->Trigger(nullptr, 0, nullptr);
    characters[0]->health = 0.0f;
    // One Update finishes at most one objective. The zone is already triggered, yet its objective
    // only becomes current here and completes in the Update after.
    engine.Update(33);
    EXPECT_EQ(engine.GetCurrentObjectiveId(), 1);
    EXPECT_TRUE(engine.HasCurrentObjectiveChanged());
    // The time since the last switch had reached 33 and restarts from 0 at the switch.
    EXPECT_EQ(engine.GetLastObjectiveSwitchTime(), 0);
    engine.Update(33);
    EXPECT_EQ(Root().GetState(), Objective::kComplete);
}

// The HUD's marker is refreshed as the list starts, as each objective takes over and once the
// last is done, which stays the current one but no longer runs.
TEST_F(Objectives, TheObjectiveIndicatorIsRefreshedAtEachSwitchAndOnceTheLastIsDone)
{
    ASSERT_TRUE(Load(List({Kill("a"), Kill("b")})));
    // Taken as a baseline, since the test fixes only that loading refreshes at least once; what
    // counts is one more refresh for each switch or end.
    int const started = hud.indicatorUpdates;
    EXPECT_GE(started, 1);
    characters[0]->health = 0.0f;
    engine.Update(33);
    EXPECT_EQ(hud.indicatorUpdates, started + 1);
    characters[1]->health = 0.0f;
    engine.Update(33);
    EXPECT_EQ(Root().GetState(), Objective::kComplete);
    EXPECT_EQ(hud.indicatorUpdates, started + 2);
    // An index of -1 asks for the current objective.
    ASSERT_NE(engine.GetObjective(-1), nullptr);
    EXPECT_EQ(engine.GetObjective(-1)->GetState(), Objective::kComplete);
}

TEST_F(Objectives, ARestrictionCompletingWithTheLastObjectiveFailsTheList)
{
    ASSERT_TRUE(Load(List({Kill("a")}, {Kill("b")})));
    // Both die before the same Update, so only the order of the checks decides between complete
    // and failed.
    characters[0]->health = 0.0f;
    characters[1]->health = 0.0f;
    engine.Update(33);
    EXPECT_EQ(Root().GetState(), Objective::kFailed);
    EXPECT_EQ(Root().GetSubObjective(0)->GetState(), Objective::kRunning) << "restrictions are looked at first";
}

TEST_F(Objectives, AKillObjectiveWhoseTargetIsNoCharacterNeverCompletesByItself)
{
    // "zone1" exists but is no character. As the first objective never completes, the second is
    // never reached.
    ASSERT_TRUE(Load(List({Kill("zone1"), Kill("nobody")})));
    // A trigger completes a reach objective, but means nothing to a kill objective.
    zones[0]->Trigger(nullptr, 0, nullptr);
    for (int i = 0; i < 5; ++i)
        engine.Update(33);
    EXPECT_EQ(engine.GetCurrentObjectiveId(), 0);
    EXPECT_EQ(Root().GetState(), Objective::kRunning);
}

TEST_F(Objectives, ACheckpointPutsTheListBackAtItsIndexAndRunsTheRestAgain)
{
    gd::ObjectiveNode third = Kill("c");
    third.hiddenObjectNames = {"marker"};
    ASSERT_TRUE(Load(List({Kill("a"), Kill("b"), third, Kill("d")}, {Reach("zone2")})));
    EXPECT_FALSE(zones[2]->m_flags & GameObject::VISIBLE) << "hidden until its objective is current";
    for (TestCharacter* c : characters)
        c->health = 0.0f;
    // Four objectives at one per Update need four calls, even though all four targets are dead
    // from the start.
    for (int i = 0; i < 4; ++i)
        engine.Update(33);
    ASSERT_EQ(Root().GetState(), Objective::kComplete);
    EXPECT_FALSE(zones[2]->m_flags & GameObject::VISIBLE) << "hidden again once complete";

    // Objectives before the index count as complete, and those from it on run again. Character c
    // is still dead, so objective 2 would complete in the next Update if nothing failed the list
    // first.
    engine.ResetToCheckPoint(2);
    EXPECT_TRUE(engine.HasCurrentObjectiveChanged());
    EXPECT_EQ(engine.GetCurrentObjectiveId(), 2);
    EXPECT_EQ(Root().GetState(), Objective::kRunning);
    EXPECT_EQ(Root().GetSubObjective(0)->GetState(), Objective::kComplete);
    EXPECT_EQ(Root().GetSubObjective(1)->GetState(), Objective::kComplete);
    EXPECT_EQ(Root().GetSubObjective(2)->GetState(), Objective::kRunning);
    EXPECT_EQ(Root().GetSubObjective(3)->GetState(), Objective::kRunning);
    EXPECT_TRUE(zones[2]->m_flags & GameObject::VISIBLE) << "the current leaf is activated again";
    EXPECT_EQ(engine.GetObjective(-1), Root().GetSubObjective(2));

    // A restriction that had failed the list runs again after the reset.
    zones[1]->Trigger(nullptr, 0, nullptr);
    engine.Update(33);
    EXPECT_EQ(Root().GetState(), Objective::kFailed);
    // Without this the restriction would find zone2 still triggered and fail the list again in the
    // next Update.
    zones[1]->ClearTriggers();
    engine.ResetToCheckPoint(3);
    // Character d has been dead since the first run; he needs health again, or objective 3 would
    // complete at once.
    characters[3]->health = 50.0f;
    engine.Update(33);
    EXPECT_EQ(Root().GetState(), Objective::kRunning);
    // The move from index 2 to 3 had set the flag, and the Update cleared it, so the next check
    // starts from a clear flag.
    EXPECT_FALSE(engine.HasCurrentObjectiveChanged());
    engine.ResetToCheckPoint(3);
    EXPECT_FALSE(engine.HasCurrentObjectiveChanged()) << "the same index is no change";
    engine.ResetToCheckPoint(99);
    EXPECT_EQ(engine.GetCurrentObjectiveId(), 3) << "an index beyond the list is ignored";
}

TEST_F(Objectives, ASpawnedCharacterBecomesTheHealthTargetItIsNamedFor)
{
    gd::ObjectiveNode escort = Reach("zone1");
    escort.healthTargetName = "late";
    escort.healthTargetNumber = 1;
    // No character called "late" exists yet, so the load succeeds and leaves the target empty.
    ASSERT_TRUE(Load(List({escort})));
    EXPECT_EQ(engine.GetObjective(-1)->GetHealthTarget(), nullptr);
    // These two are not added to the object manager; the engine learns of them only through the
    // calls below, and it matches them by name.
    TestCharacter other(&world, "other"), late(&world, "late");
    engine.OnCharacterSpawned(&other);
    EXPECT_EQ(engine.GetObjective(-1)->GetHealthTarget(), nullptr);
    engine.OnCharacterSpawned(&late);
    EXPECT_EQ(engine.GetObjective(-1)->GetHealthTarget(), &late);
}

// Without a list there is no index to report, so the id stays -1, while asking for the current
// objective gives the root itself.
TEST_F(Objectives, ALeafRootIsItsOwnCurrentObjective)
{
    ASSERT_TRUE(Load(Reach("zone1")));
    EXPECT_EQ(engine.GetCurrentObjectiveId(), -1);
    EXPECT_EQ(engine.GetObjective(-1), engine.GetRoot());
    zones[0]->Trigger(nullptr, 3, nullptr);
    engine.Update(33);
    EXPECT_EQ(engine.GetRoot()->GetState(), Objective::kComplete);
}

TEST_F(Objectives, DamagedFilesAreRefusedWithNoObjectives)
{
    // A nested list and a restriction are included so that the cuts below fall inside every kind
    // of node.
    std::string const good = gd::ObjectivesFile(List({Kill("a"), List({Reach("zone1")})}, {Kill("b")}));
    gd::ObjectiveNode tooMany = Kill("a");
    // Six hidden object names are more than the loader accepts for one objective.
    tooMany.hiddenObjectNames.assign(6, "marker");
    gd::ObjectiveNode badKind = Kill("a");
    badKind.kind = 2;
    gd::ObjectiveNode deep = Kill("a");
    // Wraps the leaf in 40 lists, a depth the loader has to refuse.
    for (int i = 0; i < 40; ++i)
        deep = List({deep});
    // Each of these breaks one rule only: too many hidden names, an unknown kind, 51 objectives,
    // 33 restrictions, and nesting too deep.
    std::vector<std::string> cases = {gd::ObjectivesFile(tooMany), gd::ObjectivesFile(badKind),
                                      gd::ObjectivesFile(List(std::vector<gd::ObjectiveNode>(51, Kill("a")))),
                                      gd::ObjectivesFile(List({Kill("a")}, std::vector<gd::ObjectiveNode>(33, Kill("b")))),
                                      gd::ObjectivesFile(deep)};
    // Adds every shorter beginning of the good file, from no bytes to one byte missing. The loop
    // stops before the full length, which is valid.
    for (std::size_t n = 0; n < good.size(); ++n)
        cases.push_back(good.substr(0, n));
    for (std::string const& bytes : cases) {
        EXPECT_FALSE(LoadBytes(bytes)) << bytes.size() << " bytes";
        EXPECT_EQ(engine.GetRoot(), nullptr);
        EXPECT_EQ(engine.GetObjective(-1), nullptr);
        // Updating with no root has to do nothing rather than crash.
        engine.Update(33);
    }
    // The same engine still loads a good file after all the refusals, so a failed load leaves
    // nothing behind that blocks the next.
    EXPECT_TRUE(LoadBytes(good));
}

} // namespace
