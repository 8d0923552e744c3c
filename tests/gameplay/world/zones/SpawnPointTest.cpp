// Spawn points and groups: thresholds, one at a time, total limits, trigger toggles, the spawn
// place beside an unwalkable tile, player facing across the half turn, and groups that die with
// their points. Random delays come from srand-seeded rand().
#include "../../scene/RoomLevel.h"
#include "gameplay/ai/awareness/Fighter.h"
#include "gameplay/ai/pathing/AsciiGrid.h"

#include "Level/GameObjectPool.h"
#include "Level/LevelCharacter.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/GameObjectState.h"
#include "World/Zones/SpawnPoint.h"
#include "World/Zones/TriggerZone.h"
#include "World/World.h"

#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

using vec3 = GameObject::vec3;
// Shared by AddGuards and the points' default metatypes, so that a point finds the guards made for
// it.
constexpr int kGuard = 50;

// Stands in for the game side. The opened count is a balance that goes up on opening and down on
// closing, so 0 means each opened point was also reported closed. A test sets room to false to
// hold spawning back, and spawned keeps the objects in the order they came.
struct CountingHost : SpawnPointHost {
    void IncNumOpened(SpawnPoint&) override { ++opened; }
    void DecNumOpened(SpawnPoint&) override { --opened; }
    bool HasRoomForSpawn() const override { return room; }
    void OnSpawned(SpawnPoint&, GameObject& o) override { spawned.push_back(&o); }
    int opened = 0;
    bool room = true;
    std::vector<GameObject*> spawned;
};

struct Spawns : ::testing::Test {
    void SetUp() override
    {
        std::srand(7);
        world.SetSpawnPointHost(&host);
    }
    // Unspawned pooled guards, free for any point.
    void AddGuards(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* o = new GameObject(GameObject::kTypeCharacter, nullptr, &world);
            auto r = std::make_unique<Structs::GameObjectBasic>();
            r->type = GameObject::kTypeCharacter;
            r->name = "guard_" + std::to_string(i);
            o->Load(std::move(r));
            o->m_metatype = kGuard;
            // Both bits are set before the guard joins the manager, so a point can take it from
            // there as a free one.
            o->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
            manager.Add(o, false);
        }
    }
    SpawnPoint* AddPoint(Structs::SpawnPoint fields, char const* name = "point")
    {
        // A record without metatypes gets kGuard, so a test names one only when it matters.
        // Initialize runs after the point is loaded and added; a point naming a group therefore
        // needs that group in the manager beforehand.
        auto* p = new SpawnPoint(GameObject::kTypeSpawnPoint, nullptr, &world);
        auto r = std::make_unique<Structs::SpawnPoint>(std::move(fields));
        r->type = GameObject::kTypeSpawnPoint;
        r->name = name;
        if (r->metatypes.empty())
            r->metatypes = {kGuard};
        p->Load(std::move(r));
        manager.Add(p, false);
        p->Initialize();
        p->m_flags |= GameObject::ACTIVE;
        return p;
    }
    // Switched on by a trigger that is not a zone.
    void Enable(SpawnPoint* p)
    {
        // Trigger is followed by an Update of 0 ms, which lets the point act on it without any
        // delay running down. This is a toggle: called on an enabled point it closes it again.
        p->Trigger(nullptr, 1, nullptr);
        p->Update(0);
    }
    // Feeds ready objects as the character side would.
    static int Feed(SpawnPoint* p, int count)
    {
        // IncReadyObjects returns null when the point takes no more, so the result can be smaller
        // than the count asked for.
        int fed = 0;
        for (int i = 0; i < count; ++i)
            fed += p->IncReadyObjects() != nullptr ? 1 : 0;
        return fed;
    }

    // The host comes first so that it is destroyed last: the world holds a pointer to it.
    CountingHost host;
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

// A point's fields are its record's as loaded, with the values it adjusts adjusted (the limit of
// ready and spawned objects clamped to the queues' eight, parameter 82 squared from 1 on (at
// most the int's largest), the spawned characters' base animation lowered); a point given no
// record has the defaults.
TEST_F(Spawns, APointsFieldsAreItsRecordsWithTheValuesItAdjusts)
{
    struct Case {
        int maxObjects, param82;
        char const* baseAnim;
        int wantMaxObjects, want82;
        char const* wantBaseAnim;
    };
    // The limit of ready and spawned objects is clamped at both ends, so 20 becomes 8 and -3
    // becomes 0. For parameter 82, 0 and -1 stay as they are and 3 becomes 9. The square of 46340
    // is 2147395600, just inside an int's 2147483647, while that of 46341 would be 2147488281.
    Case const cases[] = {
        {20, 3, "Idle_A", SpawnPoint::kMaxObjects, 9, "idle_a"},
        {-3, 0, "", 0, 0, ""},
        {5, -1, "RUN", 5, -1, "run"},
        {SpawnPoint::kMaxObjects, 1, "x", SpawnPoint::kMaxObjects, 1, "x"},
        // A square past the int's range (a damaged file's value) stands at its largest.
        {1, 46340, "x", 1, 46340 * 46340, "x"},
        {1, 46341, "x", 1, std::numeric_limits<int>::max(), "x"},
        {1, std::numeric_limits<int>::max(), "x", 1, std::numeric_limits<int>::max(), "x"},
    };
    for (Case const& c : cases) {
        Structs::SpawnPoint f;
        f.maxObjects = c.maxObjects;
        f.overrideParam82 = c.param82;
        f.spawnBaseAnim = c.baseAnim;
        f.dropsGift = 1;
        f.delayMin = 40;
        f.groupName = "Group_A";
        SpawnPoint* p = AddPoint(f);
        Structs::SpawnPoint const& got = p->Fields();
        EXPECT_EQ(got.maxObjects, c.wantMaxObjects) << c.maxObjects;
        EXPECT_EQ(got.overrideParam82, c.want82) << c.param82;
        EXPECT_EQ(got.spawnBaseAnim, c.wantBaseAnim) << c.baseAnim;
        // The rest as the record holds it, and what is read through the record is the same.
        EXPECT_EQ(got.dropsGift, 1);
        EXPECT_EQ(got.delayMin, 40);
        EXPECT_EQ(got.groupName, "Group_A");
        EXPECT_EQ(got.name, "point");
        auto const* record = dynamic_cast<Structs::SpawnPoint const*>(p->Record());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->dropsGift, 1);
        EXPECT_EQ(record->maxObjects, c.wantMaxObjects);
    }
    SpawnPoint bare(GameObject::kTypeSpawnPoint, nullptr, &world);
    Structs::SpawnPoint const none{};
    EXPECT_EQ(bare.Fields().maxObjects, none.maxObjects);
    EXPECT_EQ(bare.Fields().overrideParam82, none.overrideParam82);
    EXPECT_EQ(bare.Fields().totalLimit, none.totalLimit);
    // A record of the base type has no spawn fields to read, so the point keeps answering with the
    // defaults instead of reading past it.
    bare.Load(std::make_unique<Structs::GameObjectBasic>());
    EXPECT_EQ(bare.Fields().totalLimit, none.totalLimit);
    EXPECT_TRUE(bare.Fields().metatypes.empty());
}

// Delays and a range from a damaged file, as far apart as an int's ends: the point loads and
// restarts its timer without an overflow (the sanitizers' build stops at one), its fields as read.
TEST_F(Spawns, DelaysAsFarApartAsAnIntsEndsLoad)
{
    int const lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    struct Case {
        int delayMin, delayMax;
    };
    // From lowest to highest the range is 4294967295, and from -1 to highest it is 2147483648, one
    // more than an int holds. With both ends equal the range is 0, but the delay itself is at the
    // int's limit.
    for (Case const c : {Case{lowest, highest}, Case{lowest, 1}, Case{-1, highest}, Case{highest, highest},
                         Case{lowest, lowest}}) {
        Structs::SpawnPoint f;
        f.delayMin = c.delayMin;
        f.delayMax = c.delayMax;
        SpawnPoint* p = AddPoint(f);
        EXPECT_EQ(p->Fields().delayMin, c.delayMin);
        EXPECT_EQ(p->Fields().delayMax, c.delayMax);
        for (int i = 0; i < 3; ++i)
            p->Update(16);
    }
}

TEST_F(Spawns, NothingSpawnsBelowTheThresholdThenOnePerDelay)
{
    // One guard more than maxObjects, so the point's own limit is what ends the feeding, not an
    // empty pool.
    AddGuards(4);
    Structs::SpawnPoint f;
    f.maxObjects = 3;
    f.spawnThreshold = 3;
    f.delayMin = 100;
    f.delayMax = 200;
    SpawnPoint* p = AddPoint(f);
    Enable(p);
    EXPECT_TRUE(p->IsOpen());
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(Feed(p, 2), 2);
    // Thirty updates of 16 ms are 480 ms, well past the longest delay of 200, so only the
    // threshold can be holding the spawn back.
    for (int i = 0; i < 30; ++i)
        p->Update(16);
    EXPECT_EQ(p->GetSpawnedCount(), 0);
    // Two are ready already, so one more reaches the limit of three and the other four calls get
    // null.
    EXPECT_EQ(Feed(p, 5), 1) << "at most maxObjects ready and spawned";
    int frames = 0;
    std::vector<int> spawnFrames;
    // The frame limit ends the loop if a spawn never comes. At most one frame is noted per update,
    // so two spawns in the same update would leave too few frames or too short a gap. The later
    // spawns come although fewer than three objects are still ready.
    while (p->GetSpawnedCount() < 3 && frames < 200) {
        p->Update(16);
        ++frames;
        if (static_cast<int>(spawnFrames.size()) < p->GetSpawnedCount())
            spawnFrames.push_back(frames);
    }
    ASSERT_EQ(spawnFrames.size(), 3u);
    // Every spawn after the first waits for a delay of 100 to 200 ms.
    for (std::size_t i = 1; i < spawnFrames.size(); ++i) {
        EXPECT_GE((spawnFrames[i] - spawnFrames[i - 1]) * 16, 100);
        // A delay that runs out between two updates is noticed at the next one, hence the extra 16
        // ms: a delay of 200 takes 13 updates, which is 208 ms.
        EXPECT_LE((spawnFrames[i] - spawnFrames[i - 1]) * 16, 200 + 16);
    }
    EXPECT_EQ(host.spawned.size(), 3u);
    EXPECT_FALSE(host.spawned[0]->IsUnspawned());
    EXPECT_EQ(host.spawned[0]->m_owner, p);
}

TEST_F(Spawns, ACharacterSpawnedByAPointGivenAnEnemyAttacksIt)
{
    using awarenesstest::Fighter;
    Structs::SpawnPoint f;
    f.maxObjects = 3;
    SpawnPoint* p = AddPoint(f);
    GameObject enemy(0, nullptr, &world);
    auto* calm = new Fighter(&world, {}, 2);
    auto* sent = new Fighter(&world, {}, 2);
    manager.Add(calm, false);
    manager.Add(sent, false);
    // IncSpawnedObjects is called directly, without opening or feeding the point, because the
    // enemy is handed over in this step. The calm fighter goes first, while the point has no enemy
    // yet.
    p->IncSpawnedObjects(calm);
    EXPECT_EQ(calm->assigned, nullptr) << "without an enemy it finds its own";
    EXPECT_EQ(calm->sighted, nullptr);
    EXPECT_EQ(calm->level, 0);
    p->SetEnemy(&enemy);
    p->IncSpawnedObjects(sent);
    EXPECT_EQ(sent->assigned, &enemy) << "sent after it";
    EXPECT_EQ(sent->sighted, nullptr) << "not yet seen";
    EXPECT_EQ(sent->level, 3) << "attacking";
    EXPECT_EQ(p->GetEnemy(), &enemy) << "the point keeps it for the next";
}

// A fighter as the level sees it: its closest enemy and whether it is an enemy soldier are set
// by the test.
struct Recruit : awarenesstest::Fighter, LevelCharacter {
    explicit Recruit(World* world) : Fighter(world, {}, 2) {}
    float GetCurrentHealth() const override { return 100.0f; }
    float GetFullHealth() const override { return 100.0f; }
    void SetCurrentHealth(float) override {}
    // Returns null when neutrals are asked for, so a case expecting the near enemy passes only if
    // the point asks without them.
    GameObject* GetClosestEnemy(bool includeNeutral) const override { return includeNeutral ? nullptr : closest; }
    bool IsEnemy() const override { return enemySoldier; }
    GameObject* closest = nullptr;
    bool enemySoldier = false;
};

TEST_F(Spawns, ACharacterAttacksOnSpawnWhenThePointOrItsGroupAsks)
{
    // The group is in the manager before the points that name it, since they look it up by name.
    auto* group = new SpawnGroup(GameObject::kTypeSpawnGroup, nullptr, &world);
    auto record = std::make_unique<Structs::SpawnGroup>();
    record->name = "squad";
    group->Load(std::move(record));
    manager.Add(group, false);
    GameObject named(0, nullptr, &world), near(0, nullptr, &world), player(0, nullptr, &world);
    world.SetPlayer(&player);
    // The values index the array of expected enemies below, so both must keep the same order.
    enum Who { kNobody, kNamed, kNear, kPlayer };
    struct Case {
        bool attackOnSpawn, inGroup, groupInCombat, pointEnemy, hasClosest, enemySoldier;
        Who attacks;
    };
    // The rows fix an order of choice. The point's own enemy comes first and needs no flag.
    // Otherwise the point's attackOnSpawn or a group in combat must ask; then the closest enemy is
    // taken, and failing that the player, but only by an enemy soldier.
    Case const cases[] = {
        {false, false, false, false, true, true, kNobody},  // nothing asks: it finds its own
        {false, true, false, false, true, true, kNobody},   // a calm group
        {true, false, false, false, true, true, kNear},
        {true, false, false, false, false, true, kPlayer},  // no enemy near: the player
        {true, false, false, false, false, false, kNobody}, // an ally with nobody near
        {false, true, true, false, true, false, kNear},     // its group is fighting
        {false, true, true, false, false, true, kPlayer},
        {true, false, false, true, true, true, kNamed},     // the point's own enemy first
        {false, false, false, true, false, false, kNamed},
    };
    int i = 0;
    for (Case const& c : cases) {
        Structs::SpawnPoint f;
        f.maxObjects = 3;
        f.attackOnSpawn = c.attackOnSpawn ? 1 : 0;
        if (c.inGroup)
            f.groupName = "squad";
        // The group is shared by the cases, so its state is set anew in each, before the character
        // is reported.
        group->m_combat = c.groupInCombat;
        // The counter moves on here, so the trace below numbers the cases from one.
        SpawnPoint* p = AddPoint(f, ("p" + std::to_string(i++)).c_str());
        if (c.pointEnemy)
            p->SetEnemy(&named);
        auto* r = new Recruit(&world);
        manager.Add(r, false);
        r->closest = c.hasClosest ? &near : nullptr;
        r->enemySoldier = c.enemySoldier;
        p->IncSpawnedObjects(r);
        GameObject* const expected[] = {nullptr, &named, &near, &player};
        SCOPED_TRACE(i);
        EXPECT_EQ(r->assigned, expected[c.attacks]);
        EXPECT_EQ(r->sighted, nullptr) << "sent after an enemy is not seeing it";
        EXPECT_EQ(r->level, c.attacks == kNobody ? 0 : 3);
        EXPECT_EQ(p->GetEnemy(), c.pointEnemy ? &named : nullptr) << "a found enemy is not kept";
    }
}

TEST_F(Spawns, OneAtATimeWaitsForTheLastSpawnToGo)
{
    AddGuards(2);
    Structs::SpawnPoint f;
    f.maxObjects = 2;
    f.oneAtATime = 1;
    SpawnPoint* p = AddPoint(f);
    Enable(p);
    Feed(p, 2);
    // The second object is ready all this time, and five updates still give one spawn because the
    // first has not gone.
    for (int i = 0; i < 5; ++i)
        p->Update(16);
    EXPECT_EQ(p->GetSpawnedCount(), 1);
    // Reporting the first as gone makes way for the second at the next update. The count of those
    // spawned now is 1 again, while the total goes on to 2.
    p->DecSpawnedObjects(host.spawned[0]);
    p->Update(16);
    EXPECT_EQ(p->GetSpawnedCount(), 1);
    EXPECT_EQ(p->GetSpawnedTotal(), 2);
    // The host may say there is no room for another spawn.
    host.room = false;
    p->DecSpawnedObjects(host.spawned[1]);
    Feed(p, 1);
    p->Update(16);
    EXPECT_EQ(p->GetSpawnedTotal(), 2);
}

TEST_F(Spawns, TheTotalLimitKillsThePointAndReleasesItsReadyObjects)
{
    AddGuards(3);
    Structs::SpawnPoint f;
    f.maxObjects = 3;
    f.totalLimit = 2;
    SpawnPoint* p = AddPoint(f);
    Enable(p);
    // Three are made ready for a limit of two, so one is left over when the second spawn kills the
    // point.
    Feed(p, 3);
    p->Update(16);
    p->Update(16);
    EXPECT_EQ(p->GetSpawnedTotal(), 2);
    EXPECT_FALSE(p->IsAlive());
    EXPECT_FALSE(p->IsOpen());
    EXPECT_EQ(p->GetReadyCount(), 0);
    EXPECT_EQ(host.opened, 0);
    int released = 0;
    // Walks the manager's list for guards that are unspawned and have no owner. Two guards are in
    // play, so exactly the left-over one must be free for another point.
    for (GameObject* o = manager.Head(); o; o = o->m_next)
        released += o->m_metatype == kGuard && o->IsUnspawned() && o->m_owner == nullptr ? 1 : 0;
    EXPECT_EQ(released, 1);
    // A dead point may still be updated, and it must not spawn again.
    p->Update(16);
    EXPECT_EQ(p->GetSpawnedTotal(), 2);
}

TEST_F(Spawns, TriggeringAnEnabledPointClosesItAndAZoneOnBitZeroKillsIt)
{
    AddGuards(2);
    Structs::SpawnPoint f;
    f.maxObjects = 2;
    // The threshold is above what is fed, so nothing spawns and the ready object stays queued
    // until the point closes.
    f.spawnThreshold = 2;
    SpawnPoint* p = AddPoint(f);
    Enable(p);
    Feed(p, 1);
    // The same trigger a second time disables the point and lets its ready object go; a third
    // opens it again.
    Enable(p);
    EXPECT_FALSE(p->IsEnabled());
    EXPECT_FALSE(p->IsOpen());
    EXPECT_EQ(p->GetReadyCount(), 0);
    Enable(p);
    EXPECT_TRUE(p->IsOpen());
    TriggerZone zone(GameObject::kTypeTriggerZone, nullptr, &world);
    // The sender makes the difference: a trigger zone on bit 0 ends the point for good, where a
    // null sender on bit 1 only toggled it. Respawn is what brings it back.
    p->Trigger(&zone, 0, &zone);
    p->Update(16);
    EXPECT_FALSE(p->IsAlive());
    EXPECT_FALSE(p->IsOpen());
    p->Respawn();
    EXPECT_TRUE(p->IsAlive());
}

TEST_F(Spawns, APointOnAnUnwalkableTileSpawnsOnTheFirstWalkableNeighbourOfItsFloor)
{
    std::vector<std::unique_ptr<PathFindingGrid>> grids;
    // Tile edges on multiples of 100; the point stands at (300, 300) on the wall.
    grids.push_back(MakeAsciiGrid({"......", "......", "...#..", "..###.", "...#..", "......"}, 100, 0.0f, 50.0f).grid);
    world.SetPathFindingGrids(std::move(grids), 30);
    Structs::SpawnPoint f;
    f.posX = 350;
    f.posY = 60;
    SpawnPoint* p = AddPoint(f);
    // This is tile (3, 3), the middle of a cross of wall, so its four direct neighbours are
    // blocked as well. The result is two tiles off on both axes, and its height is the grid's 0,
    // not the point's 60.
    p->m_position = vec3(350, 60, 350);
    vec3 const at = p->GetSpawnPosition();
    // x -200 first: (150, 150) is walkable.
    EXPECT_EQ(at, vec3(150, 0, 150));
    // A point on a walkable tile keeps its place and only takes the floor's height.
    p->m_position = vec3(50, 60, 50);
    EXPECT_EQ(p->GetSpawnPosition(), vec3(50, 0, 50));
    // Off the grid there is no tile to judge, so the place comes back unchanged, height included.
    p->m_position = vec3(5000, 60, 5000);
    EXPECT_EQ(p->GetSpawnPosition(), vec3(5000, 60, 5000));
}

TEST_F(Spawns, ThePlayerFacesAPointAcrossTheHalfTurn)
{
    GameObject player(GameObject::kTypeCharacter, nullptr, &world);
    world.SetPlayer(&player);
    Structs::SpawnPoint f;
    SpawnPoint* p = AddPoint(f);
    struct Case {
        vec3 point;
        float yaw;
        bool facing;
    } const cases[] = {
        {{0, 0, 100}, 0.0f, true},        // straight ahead (+z)
        {{0, 0, -100}, 0.0f, false},      // behind
        {{0, 0, -100}, 3.1f, true},       // turned round
        {{0, 0, -100}, -3.1f, true},      // turned round the other way: across -pi
        {{100, 0, 0}, -1.5f, true},
    };
    for (Case const& c : cases) {
        p->m_position = c.point;
        player.m_rotation = vec3(0, c.yaw, 0);
        EXPECT_EQ(p->IsMcFacing(), c.facing) << c.point.Z << " " << c.yaw;
    }
}

TEST_F(Spawns, AGroupDiesWithItsLastPointAndItsLastCharacter)
{
    AddGuards(2);
    auto* group = new SpawnGroup(GameObject::kTypeSpawnGroup, nullptr, &world);
    auto record = std::make_unique<Structs::SpawnGroup>();
    record->name = "squad";
    // The first value is the group's limit of characters at once: its points report 4, not the 9
    // of their own records.
    record->values[0] = 4;
    group->Load(std::move(record));
    manager.Add(group, false);
    Structs::SpawnPoint f;
    f.groupName = "squad";
    f.maxObjects = 1;
    f.maxConcurrent = 9;
    SpawnPoint* a = AddPoint(f, "a");
    SpawnPoint* b = AddPoint(f, "b");
    EXPECT_EQ(a->GetGroup(), group);
    EXPECT_EQ(a->GetMaxConcurrentObjects(), 4);
    EXPECT_EQ(group->m_liveMembers, 2);
    Enable(a);
    Feed(a, 1);
    a->Update(16);
    ASSERT_EQ(a->GetSpawnedCount(), 1);
    // Both points are dead but a's character is not, and the group's Update counts both. It ends
    // only at the Update after the character is reported gone.
    a->Kill();
    b->Kill();
    group->Update(16);
    EXPECT_TRUE(group->m_alive) << "a's character is still alive";
    a->DecSpawnedObjects(host.spawned[0]);
    group->Update(16);
    EXPECT_FALSE(group->m_alive);
    // The alerted condition still answers for a group that has died.
    group->m_alerted = true;
    Structs::GameObjectState stateRecord;
    GameObjectState state{stateRecord};
    EXPECT_EQ(group->SA_CheckCondition(state, SpawnGroup::kConditionAlerted), 1);
}

} // namespace

namespace {

TEST_F(Spawns, AUsedUpPoolGivesUpTheGuardFarthestBehindTheCamera)
{
    // The library is started before the driver and the scene are made. The null driver draws
    // nothing, which is enough here, as only the camera's place and direction matter.
    lumora::init();
    boost::intrusive_ptr<lumora::video::IVideoDriver> driver =
        new lumora::video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr));
    boost::intrusive_ptr<CustomSceneManager> scene = new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr);

    AddGuards(3);
    std::vector<GameObject*> guards;
    for (GameObject* o = manager.Head(); o; o = o->m_next)
        if (o->m_metatype == kGuard)
            guards.push_back(o);
    ASSERT_EQ(guards.size(), 3u);
    // All three in play: one ahead of the camera, two behind it at 300 and 900.
    vec3 const places[] = {{0, 0, 2000}, {0, 0, -300}, {50, 0, -900}};
    for (std::size_t i = 0; i < guards.size(); ++i) {
        // Respawn puts the guards in play, so no free one is left and the point has to take one
        // back.
        guards[i]->Respawn();
        guards[i]->SetPosition(places[i]);
    }
    Structs::SpawnPoint fields;
    // One more than there are guards, so the last null below comes from the guard in view and not
    // from the point's limit.
    fields.maxObjects = 4;
    SpawnPoint* p = AddPoint(fields);

    EXPECT_EQ(p->IncReadyObjects(), nullptr) << "without a camera nothing is taken";
    world.SetRoomScene(scene.get());
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera = roomlevel::Camera(*scene, {0, 0, 0}, {0, 0, 100});
    GameObject* taken = p->IncReadyObjects();
    // The guard at 900 behind goes before the one at 300. Once taken it is unspawned and owned by
    // the point, so the next call moves on to the nearer one.
    EXPECT_EQ(taken, guards[2]);
    EXPECT_TRUE(guards[2]->IsUnspawned()) << "made ready to spawn again";
    EXPECT_EQ(guards[2]->m_owner, p);
    EXPECT_EQ(p->IncReadyObjects(), guards[1]);
    EXPECT_EQ(p->IncReadyObjects(), nullptr) << "the one in view stays";
    EXPECT_FALSE(guards[0]->IsUnspawned());

    // Taken down in reverse: the world lets go of the scene first, then the camera, the scene and
    // the driver are released. The pointers are reset by hand because otherwise they would let go
    // at the end of the test, after lumora::exit().
    world.SetRoomScene(nullptr);
    camera->remove();
    camera.reset();
    scene->setActiveCamera(nullptr);
    scene->clear();
    scene.reset();
    driver.reset();
    lumora::exit();
}

} // namespace

TEST_F(Spawns, APointSizesThePoolOfItsMetatypeWithinItsLimits)
{
    struct Case {
        char const* what;
        int asked, maxConcurrent, totalLimit, maxObjects, want;
    };
    // The wanted counts fit one rule: the asked number plus maxObjects, capped by the lower of the
    // two limits, but never below what was asked. A limit of -1 does not cap. So 2 asked and 3
    // made give 5 under a limit of 9, while 6 asked stay 6 although only 3 may stand at once.
    for (Case const k : {Case{"as many as stand at once", 0, 3, -1, 5, 3},
                         Case{"nothing asked: the total limit caps", 0, 3, 2, 5, 2},
                         Case{"no concurrency limit: the total limit", 0, -1, 4, 5, 4},
                         Case{"more asked than stand at once", 6, 3, -1, 5, 6},
                         Case{"at most what it makes beyond the asked", 2, 9, -1, 3, 5},
                         Case{"nothing made", 0, -1, -1, 0, 0}}) {
        SCOPED_TRACE(k.what);
        Structs::SpawnPoint f;
        f.maxConcurrent = k.maxConcurrent;
        f.totalLimit = k.totalLimit;
        f.maxObjects = k.maxObjects;
        SpawnPoint* p = AddPoint(f);
        GameObjectPool pool;
        // With nothing asked the pool starts without an entry, so the check below shows that the
        // point adds one itself, even for a count of 0.
        if (k.asked > 0) {
            ASSERT_TRUE(pool.Request(kGuard, k.asked));
        }
        p->CollectGameObjectPool(pool);
        ASSERT_NE(pool.Find(kGuard), nullptr) << "its metatype is always in the request";
        EXPECT_EQ(pool.Find(kGuard)->count, k.want);
    }
}

TEST_F(Spawns, TheWorldAsksEachNewObjectForItsNeedsOnce)
{
    Structs::SpawnPoint f;
    f.maxConcurrent = 2;
    f.maxObjects = 4;
    SpawnPoint* p = AddPoint(f);
    // The NEW bit marks an object that has not reported its needs. The world's collection clears
    // it, which is why the second pool stays empty.
    ASSERT_TRUE(p->m_status & GameObject::NEW);
    GameObjectPool pool;
    world.CollectGameObjectPool(pool);
    ASSERT_NE(pool.Find(kGuard), nullptr);
    // Four could be made but only two may stand at once, so two are asked for.
    EXPECT_EQ(pool.Find(kGuard)->count, 2);
    EXPECT_FALSE(p->m_status & GameObject::NEW);
    GameObjectPool again;
    world.CollectGameObjectPool(again);
    EXPECT_TRUE(again.Empty()) << "reported already";
    EXPECT_EQ(pool.Find(GameObject::kModelImpactMetatype), nullptr) << "no model rays are tested against";
}
