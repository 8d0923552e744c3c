// The enemy budget: spawn points asked while there is room, dead bodies and unseen enemies removed.
#include "gameplay/characters/CharacterFixture.h"

#include "Characters/Managers/CharacterManager.h"
#include "Characters/Managers/CharacterSpawnSource.h"

namespace {

// A spawn point whose answers are plain fields, so a test sets the state it wants and then reads
// how often the manager asked or closed it.
struct Point : CharacterSpawnSource {
    int GetSpawnWeight() const override { return weight; }
    int GetReadyCount() const override { return ready; }
    int GetReadyMax() const override { return readyMax; }
    bool IsPriority() const override { return priority; }
    int GetActivity() const override { return activity; }
    bool WasUpdatedLastFrame() const override { return updated; }
    bool WouldReallyLoveToSpawn() const override { return wants; }
    int GetMaxConcurrentObjects() const override { return maxConcurrent; }
    void Close(bool) override { ++closed; }
    bool IncReadyObjects() override
    {
        // The request is counted before the answer, so a refused one shows up in asked as well.
        ++asked;
        return accepts;
    }
    // The defaults describe an open point that the world updates, with room for one character (0
    // ready of 1) and, by the -1, no limit of its own on the budget.
    int weight = 1, ready = 0, readyMax = 1, activity = 0, maxConcurrent = -1, closed = 0, asked = 0;
    bool priority = false, updated = true, wants = false, accepts = true;
};

struct Manager : CharacterWorld {
    CharacterManager characters{&world, false, &context};
    // The enemy is alive and placed but not yet known to the manager; a test has to report it
    // through OnCharacterUpdated before Update counts it.
    Character* Enemy(GameObject::vec3 position)
    {
        Character* c = Soldier();
        c->SetHealthPoints(100.0f);
        c->m_position = position;
        return c;
    }
};

TEST_F(Manager, BudgetFromTheOpenPoints)
{
    // Five is the budget while no open point sets one.
    EXPECT_EQ(characters.m_maxCharacters, 5);
    EXPECT_TRUE(characters.HasRoomForSpawn());
    Point a, b;
    a.maxConcurrent = 3;
    b.maxConcurrent = 7;
    characters.IncNumOpened(&a);
    characters.IncNumOpened(&b);
    // The largest limit counts, not the sum: 3 and 7 give 7, not 10. The spawn weights do add up,
    // 1 + 1 = 2.
    EXPECT_EQ(characters.m_maxCharacters, 7);
    EXPECT_EQ(characters.m_totalSpawnWeight, 2);
    characters.DecNumOpened(&b);
    // Closing a point works the budget out again from those still open. The result 3 is below
    // five, so five is a fallback for when no point sets a limit, not a lower bound.
    EXPECT_EQ(characters.m_maxCharacters, 3);
    characters.DecNumOpened(&a);
    EXPECT_EQ(characters.m_maxCharacters, 5);
    // The second constructor argument raises the fallback from 5 to 10.
    EXPECT_EQ(CharacterManager(&world, true, &context).m_maxCharacters, 10);
}

TEST_F(Manager, ListsAreBounded)
{
    // Sized once and never grown, because the manager keeps the addresses of the points.
    std::vector<Point> points(CharacterManager::kMaxOpened + 1);
    for (int i = 0; i < CharacterManager::kMaxOpened; ++i)
        EXPECT_TRUE(characters.IncNumOpened(&points[static_cast<std::size_t>(i)]));
    EXPECT_FALSE(characters.IncNumOpened(&points.back()));
    EXPECT_FALSE(characters.IncNumOpened(&points[0]));  // already open
    for (int i = 0; i < CharacterManager::kMaxUpdated; ++i)
        EXPECT_TRUE(characters.OnCharacterUpdated(Enemy({0, 0, 0})));
    // One enemy beyond the limit is refused with false, and the list does not grow.
    EXPECT_FALSE(characters.OnCharacterUpdated(Enemy({0, 0, 0})));
}

TEST_F(Manager, FarthestEnemyBehindTheCameraMakesRoom)
{
    // The point wants to spawn, which makes the manager look for room when the budget is full, but
    // it refuses the request, so only the removal is tested.
    Point p;
    p.wants = true;
    p.accepts = false;
    characters.IncNumOpened(&p);
    // The camera stands at the origin and looks along +z, so a negative z lies behind it.
    characters.SetCamera({0, 0, 0}, {0, 0, 1});
    // This enemy is the farthest of all at 5000, yet it is in front and must stay. Behind the
    // camera the distances are 100, 900, about 361 for the one at the side, and 300, so the one at
    // 900 goes.
    Character* front = Enemy({0, 0, 5000});
    Character* near = Enemy({0, 0, -100});
    Character* far = Enemy({0, 0, -900});
    Character* side = Enemy({300, 0, -200});
    Character* other = Enemy({0, 0, -300});
    for (Character* c : {front, near, far, side, other})
        characters.OnCharacterUpdated(c);
    characters.Update(33);  // five alive at the budget of five
    EXPECT_TRUE(far->IsUnspawned());
    EXPECT_FALSE(front->IsUnspawned());
    EXPECT_FALSE(near->IsUnspawned());
}

TEST_F(Manager, DeadBodyThatDiedFirstIsRemovedForANewCharacter)
{
    Point p;
    p.updated = true;
    p.ready = 0;
    characters.IncNumOpened(&p);
    std::vector<Character*> enemies;
    for (int i = 0; i < 5; ++i)
        enemies.push_back(Enemy({0, 0, 100.0f * static_cast<float>(i)}));
    // The stamps are set in reverse: body 3 gets 200 and body 1 gets 100. The lower stamp died
    // first and is removed first.
    enemies[3]->SetHealthPoints(0.0f);
    enemies[3]->SetDeathStamp(200);
    enemies[1]->SetHealthPoints(0.0f);
    enemies[1]->SetDeathStamp(100);
    for (Character* c : enemies)
        characters.OnCharacterUpdated(c);
    characters.Update(33);
    // One body makes room for one character: the point is asked once, its yes raises the ready
    // count to 1, and the second body stays.
    EXPECT_EQ(p.asked, 1);
    EXPECT_TRUE(enemies[1]->IsUnspawned());
    EXPECT_FALSE(enemies[3]->IsUnspawned());
    EXPECT_EQ(characters.m_numReady, 1);
}

// No point is open, no camera is set and two enemies are far below the budget of five, so the
// removal comes from the rail mode and the player's facing alone.
TEST_F(Manager, RailSequenceRemovesEnemiesOutsideThePlayersFront)
{
    Character* player = Player();
    context.railMode = true;
    Character* ahead = Enemy({0, 0, 500});
    Character* behind = Enemy({0, 0, -500});
    characters.OnCharacterUpdated(ahead);
    characters.OnCharacterUpdated(behind);
    characters.Update(33);
    EXPECT_FALSE(ahead->IsUnspawned());
    EXPECT_TRUE(behind->IsUnspawned());
    (void)player;
}

TEST_F(Manager, CountsEnemiesInCombat)
{
    Character* a = Enemy({0, 0, 0});
    Character* b = Enemy({0, 0, 0});
    // Level 3 counts as combat and level 2 does not, which marks the border.
    a->SetAwarenessLevel(3);
    b->SetAwarenessLevel(2);
    characters.OnCharacterUpdated(a);
    characters.OnCharacterUpdated(b);
    characters.Update(33);
    EXPECT_EQ(characters.m_numInCombat, 1);
    // Update empties the list of reported characters, so each one has to report again before the
    // next Update.
    EXPECT_EQ(characters.m_numUpdated, 0);
}

TEST_F(Manager, ClosesPointsTheWorldNoLongerUpdates)
{
    Point p;
    // The point stays registered but says that the world skipped it last frame; the manager
    // answers by calling its Close once.
    p.updated = false;
    characters.IncNumOpened(&p);
    characters.Update(33);
    EXPECT_EQ(p.closed, 1);
}

}  // namespace
