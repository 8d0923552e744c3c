// Shared 3D models lent to level objects (who loses an instance when all are used) and the
// rounds that fill the object pools at load.
#include "LevelTestObjects.h"

#include "Level/GameObjectPool.h"
#include "Level/GraphicalPool.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using leveltest::TestCharacter;

// The fixture puts hand-made users into a world whose clock the test sets, lends them instances
// from one pool, then reads back who held an instance before, who holds it now and which status
// bits changed. Instances keep the order in which they were added, so an index into Instances()
// names a known borrower. The object pool tests at the end need no world: they drive Fill with
// lambdas that record what it asks for.
class SharedModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.CreateGameObjectManager();
        // The current step runs from 967 to 1000, so a user last updated at 990 was updated within
        // it and one at 500 long before.
        world.SetTime(1000);
        world.SetPreviousTime(967);
    }
    GameObject* User(int lastUpdate)
    {
        auto* o = new GameObject(GameObject::kTypeObject, nullptr, &world);
        // Both bits are cleared so that a later IsUnspawned() that is true comes from the pool
        // taking the model away, not from how the object was made.
        o->m_status &= ~static_cast<std::uint32_t>(GameObject::UNSPAWNED | GameObject::NEW);
        o->m_lastUpdateTime = lastUpdate;
        world.GetGameObjectManager()->Add(o, false);
        return o;
    }
    TestCharacter* Character(int corpseOrder, int characterFlags = 0)
    {
        auto* c = new TestCharacter(&world, nullptr);
        auto record = std::make_unique<Structs::Character>();
        // The flags travel in the record, so they must be set before Load receives it; the player
        // is the character made with 1.
        record->params[23] = characterFlags;
        c->Load(std::move(record));
        // Status, corpse order and update time are set after Load, so loading cannot overwrite
        // them.
        c->m_status &= ~static_cast<std::uint32_t>(GameObject::UNSPAWNED | GameObject::NEW);
        c->corpseOrder = corpseOrder;
        c->m_lastUpdateTime = 990;
        world.GetGameObjectManager()->Add(c, false);
        return c;
    }

    // Members are built in this order: the world needs the scene, and the pool needs the world.
    WorldScene scene;
    World world{scene};
    int loads = 0;
    GraphicalPool pool{world, [this](int model) {
                           ++loads;
                           return std::make_unique<LevelSceneObject>(model);
                       }};
};

TEST_F(SharedModels, EachCallAddsOneInstanceUpToTheCountAndANamedCountRisesPerCall)
{
    for (int i = 0; i < 5; ++i)
        pool.AddShared3DObject(1, 3, 0, false, nullptr);
    EXPECT_EQ(pool.InstanceCount(1), 3);
    for (int i = 1; i <= 5; ++i) {
        pool.AddShared3DObject(2, 3, 0, false, "soldier");
        EXPECT_EQ(pool.InstanceCount(2), std::min(i, 3)) << i;
    }
    pool.AddShared3DObject(3, 2, GraphicalPool::kNoFogFlag | GraphicalPool::kNoLightingFlag, true, nullptr);
    pool.AddShared3DObject(4, 2, 0, false, nullptr);
    EXPECT_FALSE((*pool.Instances(3))[0].object->m_fog);
    EXPECT_FALSE((*pool.Instances(3))[0].object->m_lighting);
    EXPECT_TRUE((*pool.Instances(3))[0].flag);
    EXPECT_TRUE((*pool.Instances(4))[0].object->m_fog);
    EXPECT_TRUE((*pool.Instances(4))[0].object->m_lighting);

    // An instance merged into a batch stops the pool from growing; so does a pending restart.
    (*pool.Instances(4))[0].object->m_batched = true;
    // The count asked for is 2 and one instance exists, so without the batched mark this call
    // would add the second.
    pool.AddShared3DObject(4, 2, 0, false, nullptr);
    EXPECT_EQ(pool.InstanceCount(4), 1);
    pool.m_restartPending = true;
    pool.AddShared3DObject(5, 2, 0, false, nullptr);
    EXPECT_EQ(pool.InstanceCount(5), 0);
    EXPECT_EQ(pool.GetShared3DObject(5, User(990), nullptr), nullptr) << "no pool for the model";
}

TEST_F(SharedModels, AUserAskingAgainGetsItsOwnInstanceWithoutARelease)
{
    pool.AddShared3DObject(1, 2, 0, false, nullptr);
    GameObject* a = User(990);
    // Starting as the user itself, previous can read null below only if the pool wrote it: a free
    // instance had no holder before.
    GameObject* previous = a;
    LevelSceneObject* first = pool.GetShared3DObject(1, a, &previous);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(previous, nullptr);
    // The other instance is still free, yet the user gets the one it already holds, and previous
    // names the user itself.
    EXPECT_EQ(pool.GetShared3DObject(1, a, &previous), first);
    EXPECT_EQ(previous, a);
    EXPECT_FALSE(a->m_status & GameObject::MODEL_RELEASED);
}

TEST_F(SharedModels, WhenAllAreUsedTheUserLongestWithoutAnUpdateLosesItsInstance)
{
    for (int i = 0; i < 3; ++i)
        pool.AddShared3DObject(1, 3, 0, false, nullptr);
    GameObject* recent = User(995);
    GameObject* stale = User(500);
    GameObject* staler = User(400);
    for (GameObject* u : {recent, stale, staler})
        ASSERT_NE(pool.GetShared3DObject(1, u, nullptr), nullptr);
    // Time moves on first, so the loss falls in a later step than the loan. A loss within the same
    // step can also take the loser out of the scene.
    world.SetTime(1033);
    GameObject* previous = nullptr;
    GameObject* newcomer = User(1033);
    LevelSceneObject* taken = pool.GetShared3DObject(1, newcomer, &previous);
    EXPECT_EQ(previous, staler);
    // The loans went out in order, 0 to recent, 1 to stale and 2 to staler, so the instance of the
    // user last updated at 400 is number 2.
    EXPECT_EQ(taken, (*pool.Instances(1))[2].object.get());
    EXPECT_TRUE(staler->m_status & GameObject::MODEL_RELEASED);
    EXPECT_FALSE(staler->IsUnspawned()) << "a living object given its instance earlier stays";
    EXPECT_EQ(pool.Release3DObject(1, newcomer), newcomer);
    EXPECT_EQ(pool.Release3DObject(1, newcomer), nullptr);
}

TEST_F(SharedModels, CorpsesGiveUpTheirInstanceFirstTheOldestCorpseFirstAndThePlayerNever)
{
    for (int i = 0; i < 4; ++i)
        pool.AddShared3DObject(1, 4, 0, false, nullptr);
    TestCharacter* player = Character(-1, 1);
    TestCharacter* young = Character(1);
    TestCharacter* old = Character(3);
    // An update time of 10 is the oldest of the four, yet this user loses its instance third,
    // after the characters with corpse orders 3 and 1.
    GameObject* idle = User(10);
    for (GameObject* u : {static_cast<GameObject*>(player), static_cast<GameObject*>(young),
                          static_cast<GameObject*>(old), idle})
        ASSERT_NE(pool.GetShared3DObject(1, u, nullptr), nullptr);
    old->health = 0.0f;
    world.SetTime(1100);
    GameObject* previous = nullptr;
    pool.GetShared3DObject(1, User(1100), &previous);
    EXPECT_EQ(previous, old);
    EXPECT_TRUE(old->IsUnspawned()) << "a dead character without its model leaves the scene";
    pool.GetShared3DObject(1, User(1100), &previous);
    EXPECT_EQ(previous, young);
    EXPECT_FALSE(young->IsUnspawned()) << "still alive";

    pool.GetShared3DObject(1, User(1100), &previous);
    EXPECT_EQ(previous, idle);
    // Only the player's instance is left: nobody takes it.
    for (int i = 0; i < 3; ++i)
        pool.Release3DObject(1, (*pool.Instances(1))[static_cast<std::size_t>(i + 1)].user);
    for (int i = 0; i < 3; ++i)
        pool.GetShared3DObject(1, User(1100), nullptr);
    // All four instances are lent again. The player's update time of 990 is older than the others'
    // 1100, so by time alone it would lose; instance 1, the first after the player's, is taken
    // instead.
    EXPECT_EQ(pool.GetShared3DObject(1, User(1100), &previous), (*pool.Instances(1))[1].object.get());
    EXPECT_NE(previous, player);
    EXPECT_EQ((*pool.Instances(1))[0].user, player);
}

TEST_F(SharedModels, OfTwoObjectsAskingInTheSameStepTheYoungerKeepsTheScene)
{
    pool.AddShared3DObject(1, 1, 0, false, nullptr);
    // The clock stays at 1000 throughout, so each loan and the loss that follows it fall in one
    // step and the spawn times decide: 100 against 900 sends the elder away, 50 against 900 leaves
    // the younger in the scene without its model.
    GameObject* elder = User(1000);
    elder->m_spawnTime = 100;
    ASSERT_NE(pool.GetShared3DObject(1, elder, nullptr), nullptr);
    GameObject* younger = User(1000);
    younger->m_spawnTime = 900;
    ASSERT_NE(pool.GetShared3DObject(1, younger, nullptr), nullptr);
    EXPECT_TRUE(elder->IsUnspawned()) << "lost in the step it was given: it leaves the scene";

    GameObject* older = User(1000);
    older->m_spawnTime = 50;
    ASSERT_NE(pool.GetShared3DObject(1, older, nullptr), nullptr);
    EXPECT_FALSE(younger->IsUnspawned()) << "the older newcomer does not push the younger out";
}

TEST(ObjectPoolRounds, NeedsOfNewObjectsAreSpawnedInFurtherRoundsNeverTwice)
{
    // Rifles (10) need 2 grenades (11) each round they are made; grenades need rifles back.
    std::map<int, int> spawned;
    std::vector<int> fresh;
    auto const collect = [&](GameObjectPool& r) {
        // Made objects state their needs once. After 10 and 12 are made, 10 asks for two of 11 and
        // 12 asks for two of 10; the three of 10 already made cover that, and so they cover what
        // 11 asks for next.
        for (int m : fresh)
            r.Request(m == 10 ? 11 : 10, 2);
        fresh.clear();
    };
    auto const spawn = [&](int m, int n) {
        // Counts are summed, so a second spawning of 10 would show as more than 3.
        spawned[m] += n;
        fresh.push_back(m);
        return true;
    };
    GameObjectPool request;
    request.Request(10, 3);
    request.Request(12, 1);
    request.Request(10, 2);
    // An entry is a count and then a metatype. Asking for 10 with 3 and later with 2 keeps the
    // larger count, not the sum of 5.
    EXPECT_EQ(request.Entries(), (std::vector<GameObjectPool::Entry>{{3, 10}, {1, 12}}));
    ASSERT_TRUE(GameObjectPool::Fill(request, collect, spawn));
    EXPECT_EQ(spawned, (std::map<int, int>{{10, 3}, {11, 2}, {12, 1}}));
    EXPECT_FALSE(GameObjectPool::Fill(request, nullptr, [](int, int) { return false; }));
}

TEST(ObjectPoolRounds, ARequestHoldsAtMost256MetatypesAndEndlessNeedsStop)
{
    GameObjectPool request;
    for (int m = 0; m < GameObjectPool::kMaxEntries; ++m)
        EXPECT_TRUE(request.Request(m, 1));
    EXPECT_FALSE(request.Request(999, 1));
    EXPECT_TRUE(request.Request(5, 9)) << "a known metatype still takes a larger count";
    int rounds = 0;
    int next = 1000;
    GameObjectPool one;
    one.Request(next, 1);
    // Each collection asks for a metatype not seen before, so the needs never run out. The spawn
    // lambda fails at call 1000, which makes a true result proof that Fill stopped by its own
    // limit.
    EXPECT_TRUE(GameObjectPool::Fill(
        one, [&](GameObjectPool& r) { r.Request(++next, 1); }, [&](int, int) { return ++rounds < 1000; }));
    EXPECT_EQ(rounds, GameObjectPool::kMaxRounds + 1) << "the first round also makes what the first collection added";
}

} // namespace
