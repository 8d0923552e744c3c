// AI awareness: enemies entering the active list by range and sides, levels advancing by the
// nearest enemy's distance, one full AI update per frame, sight making an alert character
// engaged, the stalest owner giving its record up, forgetting, and group alarms.
#include "Fighter.h"

#include "Sound/SoundManager.h"
#include "AI/AwarenessManager.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/Zones/SpawnPoint.h"
#include "World/Zones/TriggerZone.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using vec3 = GameObject::vec3;
using awarenesstest::Fighter;

// No match role is set here, so fighters without network flags can take records. Tests that loop
// over cases in this one world have to neutralise the fighters of earlier cases themselves.
struct Awareness : ::testing::Test {
    void SetUp() override { std::srand(11); }
    // The pointer returned is for the test to adjust and inspect; no test deletes it.
    Fighter* Add(vec3 position, int side)
    {
        auto* f = new Fighter(&world, position, side);
        manager.Add(f, false);
        return f;
    }
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

TEST_F(Awareness, LevelsFollowTheNearestEnemysDistance)
{
    Fighter* guard = Add(vec3(0, 0, 0), 2);
    Fighter* enemy = Add(vec3(0, 0, 0), 1);
    AwarenessManager awareness(world);
    AwarenessInfo* record = awareness.GetAwarenessInfo(guard);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(guard->GetAwarenessRecord(), record);
    // The level is set from the distance and not stepped: 5000 takes a guard from 0 to 2 at once,
    // 15000 gives 1, and 30000 brings a guard at 1 back to 0. The nearer the enemy, the sooner the
    // next look, from 200-499 at level 2 up to 2000-2999 at level 0.
    struct Case {
        int levelBefore;
        float distance;
        int levelAfter;
        int timerMin, timerMax;
    } const cases[] = {
        {0, 5000, 2, 200, 499}, {0, 15000, 1, 700, 999}, {1, 30000, 0, 2000, 2999}, {0, 30000, 0, 2000, 2999},
    };
    for (Case const& c : cases) {
        // Passing true forgets the enemy altogether, active entry included, so each distance is
        // judged afresh. In the first pass there is nothing to remove yet.
        record->RemoveVisibleCharacter(enemy, true);
        guard->level = c.levelBefore;
        // A timer still running would make UpdateAwareness return 0 without evaluating, and the
        // last case left one of up to 2999.
        guard->timer = 0;
        enemy->m_position = vec3(c.distance, 0, 0);
        EXPECT_EQ(awareness.UpdateAwareness(record), 1);
        EXPECT_EQ(guard->level, c.levelAfter) << c.distance;
        EXPECT_GE(guard->timer, c.timerMin);
        EXPECT_LE(guard->timer, c.timerMax);
    }
    // A waiting timer: nothing happens.
    guard->timer = 50;
    EXPECT_EQ(awareness.UpdateAwareness(record), 0);
}

TEST_F(Awareness, AGuardOnTheLookoutNoticesADeadAllyNearAndInFront)
{
    // The first row meets all the conditions and each later row breaks one of them: motion mode,
    // the body's health, direction, distance or side.
    struct Case {
        char const* name;
        int motionMode;
        vec3 where;
        int side;
        int health;
        bool noticed;
    } const cases[] = {
        {"dead ally in front", 3, vec3(1000, 0, 0), 2, 0, true},
        {"not on the lookout", 0, vec3(1000, 0, 0), 2, 0, false},
        {"ally alive", 3, vec3(1000, 0, 0), 2, 100, false},
        {"behind", 3, vec3(-1000, 0, 0), 2, 0, false},
        {"too far", 3, vec3(2600, 0, 0), 2, 0, false},
        {"a dead enemy", 3, vec3(1000, 0, 0), 1, 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a world of its own. In a shared one the noticeable body of the first row
        // would still lie there and spoil the rows that expect nothing.
        WorldScene caseScene;
        World caseWorld{caseScene};
        GameObjectManager& objects = caseWorld.CreateGameObjectManager();
        auto* guard = new Fighter(&caseWorld, vec3(0, 0, 0), 2);
        guard->m_rotation.Y = -1.5707964f;  // facing +X
        guard->motionMode = c.motionMode;
        objects.Add(guard, false);
        auto* body = new Fighter(&caseWorld, c.where, c.side);
        body->health = c.health;
        objects.Add(body, false);
        AwarenessManager awareness(caseWorld);
        AwarenessInfo* record = awareness.GetAwarenessInfo(guard);
        ASSERT_NE(record, nullptr);
        // The evaluation runs in all the rows, so an unnoticed body was looked at and rejected,
        // not skipped by a timer.
        EXPECT_EQ(awareness.UpdateAwareness(record), 1);
        EXPECT_EQ(guard->noticedDeadAlly, c.noticed);
    }
}

// Stands in for the sound system and logs the event ids in order instead of playing them, so a
// test can check both which call was made and how often.
struct CallOuts : SoundManager {
    std::vector<int> events;
    bool PlayCustomEvent(int id, vector3d const*, bool) override
    {
        events.push_back(id);
        return true;
    }
};

TEST_F(Awareness, ThePlayersSideCallsOutWhereAnEnemyItSeesIsOnce)
{
    // Directions are taken from the player and not from the guard who sees the enemy. Facing +X,
    // he has -Z on his left and +Z on his right. The rocket launcher outranks direction: the same
    // spot in front gives 6713 instead of 6581.
    struct Case {
        char const* name;
        vec3 where;  // the player stands at the origin facing +X
        bool rocket;
        bool guardIsEnemy;
        bool match;
        std::vector<int> events;
    } const cases[] = {
        {"in front", vec3(1000, 0, 0), false, false, false, {6581}},
        {"on his left", vec3(0, 0, -1000), false, false, false, {6603}},
        {"on his right", vec3(0, 0, 1000), false, false, false, {6614}},
        {"behind", vec3(-1000, 0, 0), false, false, false, {6548}},
        {"with a rocket launcher", vec3(1000, 0, 0), true, false, false, {6713}},
        {"seen by the other side", vec3(1000, 0, 0), false, true, false, {}},
        {"in a match", vec3(1000, 0, 0), false, false, true, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CallOuts sounds;
        // The instance points at a local, so it is set before the case's world exists and cleared
        // once the inner scope has destroyed that world. Left set, it would dangle after this pass
        // of the loop.
        SoundManager::s_instance = &sounds;
        {
            WorldScene caseScene;
            World caseWorld{caseScene};
            caseWorld.SetMultiplayer(c.match);
            GameObjectManager& objects = caseWorld.CreateGameObjectManager();
            auto* player = new Fighter(&caseWorld, vec3(0, 0, 0), 2);
            player->m_rotation.Y = -1.5707964f;
            objects.Add(player, false);
            caseWorld.SetPlayer(player);
            // The guard and the enemy swap sides together, so they are opponents in all the rows.
            // With guardIsEnemy the one seen is on the player's own side and nothing is called
            // out.
            auto* guard = new Fighter(&caseWorld, vec3(0, 0, 100), c.guardIsEnemy ? 1 : 2);
            objects.Add(guard, false);
            auto* enemy = new Fighter(&caseWorld, c.where, c.guardIsEnemy ? 2 : 1);
            objects.Add(enemy, false);
            enemy->rocket = c.rocket;
            AwarenessManager awareness(caseWorld);
            AwarenessInfo* record = awareness.GetAwarenessInfo(guard);
            ASSERT_NE(record, nullptr);
            record->AddActiveEnemy(enemy, 1.0f);
            record->AddVisibleCharacter(enemy, 2);
            // Seeing the same enemy again must add no second event, which is why the expected
            // lists hold one id at most.
            record->AddVisibleCharacter(enemy, 2);
            EXPECT_EQ(sounds.events, c.events) << "once, and only by the player's side out of a match";
        }
        SoundManager::s_instance = nullptr;
    }
}

TEST_F(Awareness, OnlyEnemiesInRangeThatCanBeDetectedBecomeActive)
{
    // Each fighter that must be refused fails for a single reason. The friendly, hidden and dead
    // ones all stand closer than the accepted one at 1000, so distance cannot explain their
    // absence.
    Fighter* guard = Add(vec3(0, 0, 0), 2);
    Fighter* near = Add(vec3(1000, 0, 0), 1);
    Fighter* friendly = Add(vec3(500, 0, 0), 2);
    Fighter* far = Add(vec3(25000, 0, 0), 1);
    Fighter* hidden = Add(vec3(800, 0, 0), 1);
    hidden->detectable = false;
    Fighter* dead = Add(vec3(700, 0, 0), 1);
    dead->health = 0;
    AwarenessManager awareness(world);
    AwarenessInfo* record = awareness.GetAwarenessInfo(guard);
    record->CheckEnemiesInRange();
    EXPECT_TRUE(record->IsInActives(near));
    EXPECT_FALSE(record->IsInActives(friendly));
    EXPECT_FALSE(record->IsInActives(far));
    EXPECT_FALSE(record->IsInActives(hidden));
    EXPECT_FALSE(record->IsInActives(dead));
    // Seen, then gone far away: still active, never visible.
    record->AddVisibleCharacter(near, 2);
    EXPECT_TRUE(record->IsInVisibles(near));
    EXPECT_EQ(guard->sighted, near);
    near->m_position = vec3(20000, 0, 0);
    // The enemy has moved since it was added, and this call goes by its present position. It loses
    // its visible state but keeps its active entry, and WasVisible still remembers the sighting.
    record->CheckFarthestActive();
    EXPECT_TRUE(record->IsInActives(near));
    EXPECT_FALSE(record->IsInVisibles(near));
    EXPECT_TRUE(record->WasVisible(near));
    // Removal through the manager reaches the guard's record without naming it, and also clears
    // the guard's sighted pointer, so nothing goes on referring to the removed character.
    awareness.RemoveFromProximityLists(near);
    EXPECT_FALSE(record->IsInActives(near));
    EXPECT_EQ(guard->sighted, nullptr);
}

TEST_F(Awareness, AFullListDisplacesOnlyItsFarthestForANearerEnemy)
{
    Fighter* guard = Add(vec3(0, 0, 0), 2);
    AwarenessManager awareness(world);
    AwarenessInfo* record = awareness.GetAwarenessInfo(guard);
    // The enemies stand at 1000, 1100, 1200 and so on, one per slot. The later one at 9000 is
    // beyond them all as long as kSlots is 80 or less; a larger list would break the test's
    // premise.
    for (int i = 0; i < AwarenessInfo::kSlots; ++i)
        record->AddActiveEnemy(Add(vec3(1000.0f + 100.0f * static_cast<float>(i), 0, 0), 1), 0);
    // The enemies went in with distance 0, so the real distances have to be worked out before the
    // farthest can be asked for.
    record->CheckFarthestActive();
    // The character is remembered and not its slot index, because the slot may hold someone else
    // after the displacement.
    GameObject* farthest = record->GetActive(record->GetFarthestActive());
    Fighter* fartherStill = Add(vec3(9000, 0, 0), 1);
    // The distance argument is squared: 9000 * 9000 here, and 100 for the enemy 10 units away
    // below.
    record->AddActiveEnemy(fartherStill, 9000.0f * 9000.0f);
    EXPECT_FALSE(record->IsInActives(fartherStill));
    Fighter* close = Add(vec3(10, 0, 0), 1);
    record->AddActiveEnemy(close, 100.0f);
    EXPECT_TRUE(record->IsInActives(close));
    EXPECT_FALSE(record->IsInActives(farthest));
    // The newcomer took over a slot, so the count stays at the limit.
    EXPECT_EQ(record->GetActiveCount(), AwarenessInfo::kSlots);
}

TEST_F(Awareness, OneAICharacterMakesAFullUpdatePerFrameAndSightEngagesAnAlertOne)
{
    Fighter* first = Add(vec3(0, 0, 0), 2);
    Fighter* second = Add(vec3(100, 0, 0), 2);
    Add(vec3(3000, 0, 0), 1);
    AwarenessManager awareness(world);
    // The records are requested in this order, and the first frame's full update goes to the first
    // of them.
    awareness.GetAwarenessInfo(first);
    awareness.GetAwarenessInfo(second);
    awareness.Update(16);
    EXPECT_EQ(first->level, 2);
    EXPECT_EQ(second->level, 0) << "the second waits a frame";
    awareness.Update(16);
    EXPECT_EQ(second->level, 2);
    // Alert: once its look timer has run out, the enemy is seen (nothing stands between).
    first->timer = 0;
    // Seeing takes several frames because the look timer has to run down at 16 a frame, and 60
    // frames allow 960 in all. Zeroing the first one's timer lets it evaluate each frame, while
    // 1000 on the second keeps it from claiming the frame's single full update.
    for (int frame = 0; frame < 60 && first->level != 3; ++frame) {
        first->timer = 0;
        second->timer = 1000;
        awareness.Update(16);
    }
    // Distance alone took this fighter to 2; level 3 needs an enemy actually seen.
    EXPECT_EQ(first->level, 3);
    EXPECT_EQ(first->GetAwarenessRecord()->GetVisibleCount(), 1);
    EXPECT_TRUE(first->GetAwarenessRecord()->HasCloseShootEnemy() == false);
    // A dead owner frees its record.
    second->health = 0;
    // The second still has most of its 1000 timer left, so a dead owner is dropped without waiting
    // for its next evaluation.
    awareness.Update(16);
    EXPECT_EQ(second->GetAwarenessRecord(), nullptr);
}

TEST_F(Awareness, WithFifteenLivingOwnersTheStalestGivesItsRecordUp)
{
    AwarenessManager awareness(world);
    std::vector<Fighter*> owners;
    // Records are handed out from index 1 in the order of asking, so owners[i] holds record i + 1.
    // These fifteen leave none free for a sixteenth soldier.
    for (int i = 0; i < 15; ++i) {
        owners.push_back(Add(vec3(0, 0, 0), 2));
        owners.back()->m_lastUpdateTime = 1000 + i;
        ASSERT_NE(awareness.GetAwarenessInfo(owners.back()), nullptr);
    }
    // Staleness is judged by the last update time and not by who asked first: 5 is far below the
    // 1000 to 1014 of the others, although this owner was the seventh to ask.
    owners[6]->m_lastUpdateTime = 5;
    Fighter* late = Add(vec3(0, 0, 0), 2);
    AwarenessInfo* record = awareness.GetAwarenessInfo(late);
    // owners[6] held record 7, and the newcomer receives that very object. The old owner's pointer
    // must be cleared as well, or two fighters would share one record.
    EXPECT_EQ(record, awareness.GetAwarenessInfo(7));
    EXPECT_EQ(owners[6]->GetAwarenessRecord(), nullptr);
    EXPECT_EQ(record->GetOwner(), late);
}

TEST_F(Awareness, AnAlarmSpreadsThroughTheSpawnGroup)
{
    SpawnGroup group(GameObject::kTypeSpawnGroup, nullptr, &world);
    Fighter* caller = Add(vec3(0, 0, 0), 2);
    Fighter* mate = Add(vec3(0, 0, 0), 2);
    Fighter* calm = Add(vec3(0, 0, 0), 2);
    Fighter* enemy = Add(vec3(0, 0, 0), 1);
    // The enemy is put in the same group to show that side is checked as well as membership. The
    // calm one has the right side and the same position but no group, so it stays at 0 too.
    caller->group = mate->group = enemy->group = &group;
    // The caller's sighted enemy travels with the alarm, so the mate learns whom to face without
    // having seen anyone.
    caller->sighted = enemy;
    mate->level = 1;
    AwarenessManager awareness(world);
    awareness.UpdateGroupAwareness(caller, 3);
    EXPECT_TRUE(group.m_alerted);
    EXPECT_TRUE(group.m_combat);
    EXPECT_EQ(mate->level, 3);
    EXPECT_EQ(mate->sighted, enemy);
    EXPECT_EQ(calm->level, 0);
    EXPECT_EQ(enemy->level, 0);
}

// A spread combat alert (above level 2) alarms each ally it raises, as a dead ally does; a
// lower alert, or an ally already at the level, is left unalarmed.
TEST_F(Awareness, ACombatAlertAlarmsTheAlliesItRaises)
{
    // Two conditions must hold for the alarm: the spread level is above 2 and the ally's level
    // rises. Spreading 2 to an ally at 1 raises it quietly, and spreading 3 to one already at 3
    // changes nothing.
    struct Case {
        int spread;
        int mateLevel;
        int levelAfter;
        bool alarmed;
    } const cases[] = {{3, 1, 3, true}, {3, 2, 3, true}, {2, 1, 2, false}, {3, 3, 3, false}};
    for (Case const& k : cases) {
        SCOPED_TRACE(testing::Message() << "level " << k.spread << " spread to an ally at " << k.mateLevel);
        SpawnGroup group(GameObject::kTypeSpawnGroup, nullptr, &world);
        Fighter* caller = Add(vec3(0, 0, 0), 2);
        Fighter* mate = Add(vec3(0, 0, 0), 2);
        caller->group = mate->group = &group;
        mate->level = k.mateLevel;
        AwarenessManager awareness(world);
        awareness.UpdateGroupAwareness(caller, k.spread);
        EXPECT_EQ(mate->level, k.levelAfter);
        EXPECT_EQ(mate->noticedDeadAlly, k.alarmed);
        EXPECT_FALSE(caller->noticedDeadAlly) << "the caller alarms the others";
        // The group lives for one pass of the loop while both fighters stay in the world, so their
        // pointers to it are cleared before it is destroyed.
        caller->group = mate->group = nullptr;
    }
}

TEST_F(Awareness, APinnedAllyDrawsTheNearestEnemyThatPassesItsRollAndOnlyOne)
{
    Fighter* player = Add(vec3(0, 0, 0), 1);
    world.SetPlayer(player);
    Fighter* pinned = Add(vec3(100, 0, 0), 1);
    Fighter* rusher = Add(vec3(2000, 0, 0), 2);
    // A chance of 100 makes the roll certain to pass, so the choice below rests on distance and
    // not on the random seed.
    rusher->rushChance = 100;
    // Added after the rusher but chosen before it: it is 900 from the pinned ally against 1900, so
    // the order in the world does not decide.
    Fighter* nearer = Add(vec3(1000, 0, 0), 2);
    nearer->rushChance = 100;
    Fighter* tooFar = Add(vec3(6000, 0, 0), 2);
    tooFar->rushChance = 100;
    AwarenessManager awareness(world);
    awareness.AddPinDownChar(pinned);
    awareness.UpdatePinnedReactions();
    EXPECT_EQ(nearer->reactionTarget, pinned);
    EXPECT_TRUE(nearer->rushing);
    EXPECT_EQ(rusher->reactionTarget, nullptr);
    EXPECT_EQ(tooFar->reactionTarget, nullptr);
    // Already answered: no second reaction.
    awareness.AddPinDownChar(pinned);
    awareness.UpdatePinnedReactions();
    // The ally was queued again and the rusher would pass its roll, so its staying put comes from
    // the ally having been answered already, not from an empty queue.
    EXPECT_EQ(rusher->reactionTarget, nullptr);
}

TEST_F(Awareness, AGrenadierNeverThrowsWithin500Units)
{
    Fighter* player = Add(vec3(0, 0, 0), 1);
    world.SetPlayer(player);
    Fighter* pinned = Add(vec3(100, 0, 0), 1);
    // It has grenades and a certain roll, so distance alone holds it back: it stands 300 from the
    // pinned ally and 400 from the player, both under 500.
    Fighter* close = Add(vec3(400, 0, 0), 2);
    close->grenadeChance = 100;
    close->grenades = 3;
    Fighter* away = Add(vec3(1100, 0, 0), 2);
    away->grenadeChance = 100;
    Fighter* empty = Add(vec3(900, 0, 0), 2);
    empty->grenadeChance = 100;
    AwarenessManager awareness(world);
    awareness.AddPinDownChar(pinned);
    awareness.UpdatePinnedReactions();
    EXPECT_EQ(close->reactionTarget, nullptr);
    EXPECT_EQ(empty->reactionTarget, nullptr) << "no grenades";
    EXPECT_EQ(away->reactionTarget, nullptr) << "no grenades either";
    // One grenade is all that changes between the two rounds. The fighter at 900 is nearer but
    // still has none, so it is passed over and does not block the one behind it. The first round
    // drew no reaction, so the ally can still be answered now.
    away->grenades = 1;
    awareness.AddPinDownChar(pinned);
    awareness.UpdatePinnedReactions();
    EXPECT_EQ(away->reactionTarget, pinned);
    EXPECT_TRUE(away->throwing);
}

TEST_F(Awareness, AZoneKnowsWhetherAnEnemyOfACharacterStandsInIt)
{
    Fighter* guard = Add(vec3(0, 0, 0), 2);
    Fighter* mate = Add(vec3(10, 0, 0), 2);
    auto* zone = new TriggerZone(GameObject::kTypeTriggerZone, nullptr, &world);
    // The zone takes over this description through the move. At scale 200 the positions used here
    // fall clearly inside (0, 10 and 20) or outside (500).
    auto r = std::make_unique<Structs::TriggerZone>();
    r->name = "yard";
    r->scaleX = r->scaleY = r->scaleZ = 200;
    zone->Load(std::move(r));
    manager.Add(zone, false);
    Fighter* intruder = Add(vec3(500, 0, 0), 1);
    zone->Initialize();
    // The zone is loaded, added, initialised and made active before its first update, and the
    // question about its occupants comes after that update.
    zone->m_flags |= GameObject::ACTIVE;
    zone->Update(16);
    // The guard and his mate are both inside, so a zone occupied by one's own side alone does not
    // count as holding an enemy.
    EXPECT_FALSE(zone->EnemyInZone(guard));
    intruder->m_position = vec3(20, 0, 0);
    // The intruder's move is followed by another update before the zone is asked again, so that
    // its occupants are current.
    zone->Update(16);
    EXPECT_TRUE(zone->EnemyInZone(guard));
    // For the intruder, the guard and his mate inside are enemies.
    EXPECT_TRUE(zone->WasInZone(mate));
    EXPECT_TRUE(zone->EnemyInZone(intruder));
}

TEST_F(Awareness, AnEnemyThatKnowsTheOwnerSeesHimBackWhenHeIsSeen)
{
    Fighter* guard = Add(vec3(0, 0, 0), 2);
    Fighter* enemy = Add(vec3(800, 0, 0), 1);
    AwarenessManager awareness(world);
    AwarenessInfo* mine = awareness.GetAwarenessInfo(guard);
    AwarenessInfo* theirs = awareness.GetAwarenessInfo(enemy);
    // Both records need the other fighter as an active enemy first: the sighting is passed back to
    // an enemy that already knows the owner.
    mine->CheckEnemiesInRange();
    theirs->CheckEnemiesInRange();
    ASSERT_TRUE(theirs->IsInActives(guard));
    EXPECT_FALSE(theirs->IsInVisibles(guard));
    // Slot 0 holds the enemy, the sole active one. Just the guard's record runs the test, yet the
    // two visible points are found in both records, so the enemy's sighting comes from this same
    // call.
    mine->TestCharacterVisiblePoints(0, false);
    EXPECT_EQ(mine->GetNumVisiblePoints(enemy), 2);
    EXPECT_EQ(theirs->GetNumVisiblePoints(guard), 2);
    EXPECT_EQ(enemy->sighted, guard);
}

// After its look round, a soldier chooses whom it may strike among those in front of it; the
// player's HUD makes his own choice.
TEST_F(Awareness, TheLookRoundEndsWithASoldiersMeleeCheckInFrontButNotThePlayers)
{
    Fighter* guard = Add(vec3(0, 0, 0), 2);
    Fighter* player = Add(vec3(100, 0, 0), 1);
    world.SetPlayer(player);
    AwarenessManager awareness(world);
    AwarenessInfo* mine = awareness.GetAwarenessInfo(guard);
    AwarenessInfo* theirs = awareness.GetAwarenessInfo(player);
    mine->CheckEnemiesInRange();
    theirs->CheckEnemiesInRange();
    mine->TestCharacterVisiblePoints(0, false);
    ASSERT_TRUE(mine->IsInVisibles(player));
    // The logs are emptied so that the counts below cover UpdateVisibles alone, whatever the steps
    // before it may have added.
    guard->meleeChecks.clear();
    player->meleeChecks.clear();
    mine->UpdateVisibles();
    theirs->UpdateVisibles();
    ASSERT_EQ(guard->meleeChecks.size(), 1u);
    EXPECT_TRUE(guard->meleeChecks[0].first);
    EXPECT_FALSE(guard->meleeChecks[0].second);
    // The player has an active enemy in his record just as the guard has, so the missing check
    // comes from his being the player.
    EXPECT_TRUE(player->meleeChecks.empty());
    world.SetPlayer(nullptr);
}

TEST_F(Awareness, AnEnemyNotLookedForHearsARunningOwnerAndACamouflagedOneIsDroppedUnderAnInstigator)
{
    // The last three values place the enemy at the same spot behind the guard. They differ in
    // whether he was assigned that enemy or last shot at it, and either one makes him look for it
    // outside his cone.
    enum Where { kInCone, kBehind, kBehindSentAfter, kBehindLost };
    // Hearing needs a running guard and an enemy that is not the player and is not looked for; one
    // that is seen is not told. Camouflage drops the enemy just when the guard also has an
    // instigator: the last three rows have both, the instigator alone and the camouflage alone.
    struct Case {
        Where where;
        bool running, enemyIsPlayer, instigator, camouflage;
        bool active, seen, heard;
    } const cases[] = {
        {kBehind, true, false, false, false, true, false, true},
        {kBehind, false, false, false, false, true, false, false},
        {kBehind, true, true, false, false, true, false, false},  // the player is never told
        {kInCone, true, false, false, false, true, true, false},
        {kBehindSentAfter, true, false, false, false, true, true, false},
        {kBehindLost, true, false, false, false, true, true, false},
        {kInCone, false, false, true, true, false, false, false},
        {kInCone, false, false, true, false, true, true, false},
        {kInCone, false, false, false, true, true, true, false},
    };
    int row = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(row++);
        Fighter* guard = Add(vec3(0, 0, 0), 2);
        guard->angle = 0.7f;  // facing +z
        guard->running = c.running;
        Fighter* enemy = Add(c.where == kInCone ? vec3(0, 0, 1000) : vec3(0, 0, -1000), 1);
        enemy->camouflage = c.camouflage;
        // The instigator is created in all the rows, far off and on the guard's side, so the rows
        // differ by the guard's pointer to it and not by who is in the world.
        Fighter* instigator = Add(vec3(0, 0, 50000), 2);
        guard->m_instigator = c.instigator ? instigator : nullptr;
        world.SetPlayer(c.enemyIsPlayer ? enemy : nullptr);
        if (c.where == kBehindSentAfter)
            guard->assigned = enemy;
        if (c.where == kBehindLost)
            guard->lastShootTarget = enemy;
        AwarenessManager awareness(world);
        AwarenessInfo* record = awareness.GetAwarenessInfo(guard);
        // The squared distance fits the positions, 1000 * 1000, and the same figure is expected in
        // what the enemy hears.
        record->AddActiveEnemy(enemy, 1e6f);
        record->UpdateTimers(1);
        record->TestForDetectedCharacters();
        EXPECT_EQ(record->IsInActives(enemy), c.active);
        EXPECT_EQ(record->IsInVisibles(enemy), c.seen);
        // This one is an assert because the lines below read the first entry.
        ASSERT_EQ(enemy->heard.size(), c.heard ? 1u : 0u);
        if (c.heard) {
            EXPECT_EQ(enemy->heard[0].kind, 1);
            EXPECT_EQ(enemy->heard[0].pos, guard->GetPosition());
            EXPECT_FLOAT_EQ(enemy->heard[0].distSq, 1e6f);
        }
        // All three remain in the shared world, so they are killed to keep them from counting as
        // living characters in the next row, which reuses the same positions.
        for (Fighter* f : {guard, enemy, instigator})
            f->health = 0;
        world.SetPlayer(nullptr);
    }
}

TEST_F(Awareness, TheShootTargetLostFromSightBecomesTheLastOneUnlessItIsGone)
{
    enum State { kAlive, kDead, kUnspawned };
    // The enemy becomes the last shoot target when it was the current one, is alive and spawned,
    // and is not being forgotten. Focus follows a different rule: it survives while the enemy is
    // alive, even when forgotten, and is dropped for a dead or unspawned one.
    struct Case {
        State state;
        bool forget, wasShootTarget, focus;
        bool lastIsIt, focusKept;
    } const cases[] = {
        {kAlive, false, true, true, true, true},
        {kDead, false, true, true, false, false},
        {kUnspawned, false, true, true, false, false},
        {kAlive, true, true, true, false, true},  // forgotten: no last one either
        {kAlive, false, false, false, false, false},
        {kDead, true, false, true, false, false},
    };
    int row = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(row++);
        Fighter* guard = Add(vec3(0, 0, 0), 2);
        Fighter* enemy = Add(vec3(1000, 0, 0), 1);
        AwarenessManager awareness(world);
        AwarenessInfo* record = awareness.GetAwarenessInfo(guard);
        record->AddActiveEnemy(enemy, 1e6f);
        record->AddVisibleCharacter(enemy, 2);
        guard->shootTarget = c.wasShootTarget ? enemy : nullptr;
        guard->focus = c.focus ? enemy : nullptr;
        guard->SetTarget(enemy);
        // The state changes after the enemy was seen and targeted, so the removal meets pointers
        // set while it was still alive and in play.
        if (c.state == kDead)
            enemy->health = 0;
        if (c.state == kUnspawned)
            enemy->m_status |= GameObject::UNSPAWNED;
        record->RemoveVisibleCharacter(enemy, c.forget);
        EXPECT_EQ(guard->shootTarget, nullptr);
        EXPECT_EQ(guard->lastShootTarget, c.lastIsIt ? enemy : nullptr);
        EXPECT_EQ(guard->focus, c.focusKept ? enemy : nullptr);
        // The general target outlives the loss of sight, even for a dead enemy; forgetting is what
        // clears it, together with the active entry.
        EXPECT_EQ(guard->GetTarget(), c.forget ? nullptr : enemy);
        EXPECT_EQ(record->IsInActives(enemy), !c.forget);
        for (Fighter* f : {guard, enemy})
            f->health = 0;
    }
}

} // namespace
