// Who is an enemy, and how a character learns of one: hits, sounds and witnesses.
#include "CharacterFixture.h"

#include "World/States/GameObjectState.h"
#include "AI/AwarenessManager.h"

namespace {

using AwarenessRules = CharacterWorld;

// Exercises how characters tell friend from foe and how they come to notice an enemy. Sides are
// settled by IsEnemyWith, which reads factions or match teams depending on the shared
// context.inMatch. Hits, sounds and witnessed attacks then set a sighted target, a pending sound
// or a raised awareness level. What a character currently perceives sits in an AwarenessInfo
// record lent by an AwarenessManager, so the tests that rely on one must hand it out first and
// detach it before the record or its manager goes away.
TEST_F(AwarenessRules, EnemiesByFactionOutsideAMatchAndByTeamInOne)
{
    Character* a = Soldier("a");
    Character* b = Soldier("b");
    // Each row sets the faction and the team at odds where it can. Factions 1 and 2 on the same
    // team are friends in a match, while two members of faction 2 on teams 0 and 1 are enemies.
    // Team -1 means no team, so it is hostile even to someone of its own faction.
    struct Case {
        bool match;
        int factionA, factionB, teamA, teamB;
        bool enemies;
    } const cases[] = {
        {false, 2, 2, 0, 1, false}, {false, 1, 2, 0, 0, true}, {false, 3, 2, 0, 0, true},
        {true, 2, 2, 0, 1, true},   {true, 1, 2, 0, 0, false}, {true, 1, 1, -1, 0, true},
    };
    for (Case const& c : cases) {
        context.inMatch = c.match;
        a->SetFaction(c.factionA);
        b->SetFaction(c.factionB);
        a->SetMatchTeam(c.teamA), b->SetMatchTeam(c.teamB);
        EXPECT_EQ(a->IsEnemyWith(*b), c.enemies) << c.match << c.factionA << c.factionB << c.teamA << c.teamB;
        EXPECT_EQ(b->IsEnemyWith(static_cast<GameObject const*>(a)), c.enemies);
        // This matters most in the last row, where a has no team and would otherwise count as
        // everyone's enemy, itself included.
        EXPECT_FALSE(a->IsEnemyWith(*a));
    }
    EXPECT_FALSE(a->IsEnemyWith(static_cast<GameObject const*>(nullptr)));
}

TEST_F(AwarenessRules, AVehicleInAMatchTakesItsDriversSide)
{
    context.inMatch = true;
    Character* driver = Soldier("driver");
    driver->SetMatchTeam(0);
    auto* vehicle = new Character(GameObject::kTypeVehicle, driver, &world, &context);
    vehicle->Load(CharacterRecord("jeep", 0, 500));
    manager.Add(vehicle, false);
    // Deliberately the opposite of the driver's team 0: if the vehicle's own team counted, both
    // checks below would find enemies.
    vehicle->SetMatchTeam(1);
    Character* friendOfDriver = Soldier("friend");
    friendOfDriver->SetMatchTeam(0);
    EXPECT_FALSE(vehicle->IsEnemyWith(*friendOfDriver));
    EXPECT_FALSE(friendOfDriver->IsEnemyWith(*vehicle));
}

// A deployed turret answers for its owner: in a match without teams it is the enemy of every
// other player and never of its own (whose turret would otherwise shoot him).
TEST_F(AwarenessRules, ATurretInAMatchWithoutTeamsSparesItsOwnerAndFightsTheOthers)
{
    context.inMatch = true;
    Character* owner = Soldier("owner");
    Character* other = Soldier("other");
    auto* turret = new Character(GameObject::kTypeVehicle, owner, &world, &context);
    turret->Load(CharacterRecord("turret", 0, 500));
    manager.Add(turret, false);
    // All three share the value -1, so equal teams cannot be what makes owner and turret friends;
    // only the owner passed to the turret's constructor can.
    for (Character* c : {owner, other, turret})
        c->SetMatchTeam(-1);
    EXPECT_FALSE(turret->IsEnemyWith(*owner));
    EXPECT_FALSE(owner->IsEnemyWith(*turret));
    EXPECT_TRUE(turret->IsEnemyWith(*other));
    EXPECT_TRUE(other->IsEnemyWith(*turret));
}

TEST_F(AwarenessRules, SoundsAreHeardWithinTheirKindsShareOfTheHearingRange)
{
    Character* s = Soldier();
    // Ranges are stored squared, but the shares apply to the plain distance. Footsteps carry 5 %
    // of 1000, which is 50, so 40 is heard and 60 is not; 5 % of the squared range would reach
    // about 223 and let both through.
    s->SetHearingRangeSq(1000.0f * 1000.0f);
    struct Case {
        int kind;
        float distance;
        bool heard;
    } const cases[] = {
        {1, 40.0f, true},   {1, 60.0f, false},   // footsteps: 5 % of the range
        {2, 190.0f, true},  {2, 210.0f, false},  // 20 %
        {3, 2500.0f, true}, {3, 3100.0f, false}, // explosions: three times the range
        {0, 1000.0f, true}, {0, 1100.0f, false}, // a shot: the range itself
    };
    for (Case const& c : cases) {
        // A sound still pending would shut out the next one, and a level left at 3 would hide a
        // sound that was missed.
        s->SetSoundHeard(false);
        s->SetAwarenessLevel(0);
        s->AddDetectedSound({c.distance, 0, 0}, c.distance * c.distance, c.kind);
        // The limit itself is included: a shot at exactly 1000 is heard.
        EXPECT_EQ(s->IsSoundHeard(), c.heard) << c.kind << " at " << c.distance;
        EXPECT_EQ(s->GetAwarenessLevel(), c.heard ? 3 : 0);
    }
}

TEST_F(AwarenessRules, APendingSoundOrAVisibleEnemyShutsOutSounds)
{
    Character* s = Soldier();
    s->SetHearingRangeSq(1e6f);
    s->AddDetectedSound({10, 0, 0}, 100.0f, 0);
    s->AddDetectedSound({20, 0, 0}, 400.0f, 0);
    // The second sound was in range but came while the first was pending, so the first position
    // stays.
    EXPECT_EQ(s->GetSoundPos().X, 10.0f);

    Character* p = Player();
    AwarenessInfo record(&world);
    record.SetOwner(s);
    s->SetAwarenessRecord(&record);
    record.AddActiveEnemy(p, 100.0f);
    record.AddVisibleCharacter(p, 2);
    ASSERT_EQ(s->GetNumVisibleEnemies(), 1);
    EXPECT_EQ(s->GetVisibleEnemy(0), p);
    EXPECT_TRUE(s->IsInVisibles(p));
    // With the pending sound cleared, only the visible enemy can block the explosion, which at 30
    // is far inside its reach of 3000.
    s->SetSoundHeard(false);
    s->AddDetectedSound({30, 0, 0}, 900.0f, 3);
    EXPECT_FALSE(s->IsSoundHeard());
    // The record is a local of this test, so the soldier must not keep pointing at it.
    s->SetAwarenessRecord(nullptr);
}

TEST_F(AwarenessRules, ASixthAttackerIsRefused)
{
    Character* s = Soldier();
    std::vector<Character*> attackers;
    for (int i = 0; i < 6; ++i)
        attackers.push_back(Soldier("attacker"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(s->AddAttacker(attackers[static_cast<std::size_t>(i)]));
    // Five attackers fill the list. The sixth is turned away without replacing an earlier one, and
    // asking for an index past the last entry gives null.
    EXPECT_FALSE(s->AddAttacker(attackers[5]));
    EXPECT_EQ(s->GetNumAttackers(), 5);
    EXPECT_EQ(s->GetAttacker(4), attackers[4]);
    EXPECT_EQ(s->GetAttacker(5), nullptr);
    s->ClearAttackers();
    EXPECT_EQ(s->GetNumAttackers(), 0);
}

TEST_F(AwarenessRules, TheNearerOfTwoDetectedEnemiesIsKept)
{
    Character* s = Soldier();
    Character* far = Soldier("far");
    Character* near = Soldier("near");
    far->m_position = {900, 0, 0};
    near->m_position = {100, 0, 0};
    s->AddDetectedEnemy(far);
    s->AddDetectedEnemy(near);
    EXPECT_EQ(s->GetSightedTarget(), near);
    // Reporting the far enemy again, this time after the near one, shows that distance decides and
    // not the order of reports.
    s->AddDetectedEnemy(far);
    EXPECT_EQ(s->GetSightedTarget(), near);
    EXPECT_EQ(s->GetAwarenessLevel(), 3);
}

TEST_F(AwarenessRules, VisionWidensAndReachesFartherOnceAlerted)
{
    Character* s = Soldier();
    s->SetVisibilityHalfAngle(0.5f);
    s->SetVisibilityDistSq(100.0f);
    s->SetAlertVisibilityDistSq(400.0f);
    EXPECT_FLOAT_EQ(s->GetVisibilityAngle(), 0.5f);
    EXPECT_FLOAT_EQ(s->GetVisibilityDistSQ(), 100.0f);
    // Level 3 switches both values: the angle goes from 0.5 to 1.0 and the squared distance from
    // 100 to 400, which doubles the reach from 10 to 20.
    s->SetAwarenessLevel(3);
    EXPECT_FLOAT_EQ(s->GetVisibilityAngle(), 1.0f);
    EXPECT_FLOAT_EQ(s->GetVisibilityDistSQ(), 400.0f);
    s->SetAlertVisibilityDistSq(-1.0f);  // no alert range: the normal one
    EXPECT_FLOAT_EQ(s->GetVisibilityDistSQ(), 100.0f);
    Character* p = Player();
    p->SetAwarenessTimer(900);
    // The player's timer is capped, so 900 is stored as 100.
    EXPECT_EQ(p->GetAwarenessTimer(), 100);
}

TEST_F(AwarenessRules, ADeadVictimOfASilencedShotLearnsNothingButWitnessesDo)
{
    Character* p = Player();
    p->SetRevealsOnAttack(100);
    TestRifle silenced;
    silenced.silenced = true;
    Arm(p, silenced);
    Character* victim = Soldier("victim");
    victim->m_position = {0, 0, 1000};
    Character* watcher = Soldier("watcher");  // looks along +z at the victim
    watcher->m_position = {0, 0, 0};
    watcher->SetVisibilityHalfAngle(0.3f);
    // A negative range does not keep the watcher from seeing the victim 1000 away.
    watcher->SetVisibilityDistSq(-1.0f);
    Character* listener = Soldier("listener");  // turned away, but within a fifth of its hearing
    listener->m_position = {0, 0, 1100};
    listener->m_rotation.Y = 3.14159f;
    // A fifth of 600 is 120, and the victim lies 100 away, so the silenced shot is just within
    // earshot.
    listener->SetHearingRangeSq(600.0f * 600.0f);
    Character* blind = Soldier("blind");  // turned away and too far to hear
    blind->m_position = {0, 0, 2000};
    blind->m_rotation.Y = 3.14159f;

    // The bystanders get their records from the same manager that AlertWitnesses is given below.
    AwarenessManager awareness(world);
    for (Character* c : {watcher, listener, blind})
        awareness.GetAwarenessInfo(c);

    victim->SetHealthPoints(0.0f);
    victim->TestDetectEnemy(p);
    EXPECT_EQ(victim->GetSightedTarget(), nullptr);
    victim->AlertWitnesses(awareness, p);
    EXPECT_EQ(watcher->GetSightedTarget(), p);
    EXPECT_EQ(listener->GetSightedTarget(), p);
    EXPECT_EQ(blind->GetSightedTarget(), nullptr);

    // The victim is still at zero health, so the change of rifle alone accounts for it now
    // learning of the attacker.
    TestRifle loud;
    Arm(p, loud);
    victim->TestDetectEnemy(p);
    EXPECT_EQ(victim->GetSightedTarget(), p);
}

TEST_F(AwarenessRules, AnAttackerThatRevealsNothingOrIsAFriendIsNotDetected)
{
    Character* p = Player();
    Character* s = Soldier();
    // With 0 an attack gives nothing away. The same player is detected at the end once the value
    // is 100, which rules out any other cause for the first refusal.
    p->SetRevealsOnAttack(0);
    s->TestDetectEnemy(p);
    EXPECT_EQ(s->GetSightedTarget(), nullptr);
    Character* comrade = Soldier("comrade");
    comrade->SetRevealsOnAttack(100);
    s->TestDetectEnemy(comrade);
    EXPECT_EQ(s->GetSightedTarget(), nullptr);
    p->SetRevealsOnAttack(100);
    s->TestDetectEnemy(p);
    EXPECT_EQ(s->GetSightedTarget(), p);
}

TEST_F(AwarenessRules, OnlyTheNearestUnclaimedSoldierRingsTheAlarm)
{
    Character* near = Soldier("near");
    Character* far = Soldier("far");
    auto* alarm = new GameObject(0, nullptr, &world);
    manager.Add(alarm, false);
    alarm->m_position = {100, 0, 0};
    far->m_position = {900, 0, 0};
    near->SetAlarm(alarm);
    far->SetAlarm(alarm);
    EXPECT_TRUE(far->ShouldRingAlarm());  // nobody runs to it yet
    // A soldier counts as running to the alarm when the alarm is its target. The near one is
    // closer, so the far one leaves it to him.
    near->SetTarget(alarm);
    EXPECT_FALSE(far->ShouldRingAlarm());
    far->SetTarget(alarm);
    near->SetTarget(nullptr);
    // The far soldier is already on its way, but a claim from farther off does not hold back a
    // nearer one.
    EXPECT_TRUE(near->ShouldRingAlarm());
    // Once somebody is using the alarm, distance no longer matters.
    alarm->m_user = far;
    EXPECT_FALSE(near->ShouldRingAlarm());
}

// Leaving the game (unspawned) or entering it again (respawned) empties a character's perception
// record. A soldier's goes back to the manager and a perceiving soldier takes one again on its
// next update; the player keeps his, the one record kept for him.
TEST_F(AwarenessRules, LeavingOrReenteringTheGameEmptiesTheRecordAndOnlyTheSoldiersGoesBack)
{
    enum Event { kUnspawn, kRespawn };
    struct Case {
        bool player;
        Event event;
        bool perceives;
        bool holdsAfterUpdate;
    } const cases[] = {
        {false, kUnspawn, true, false},  // out of the game: nothing to perceive with
        {false, kRespawn, true, true},
        {false, kRespawn, false, false},  // only a script hands it one again
        {true, kUnspawn, false, true},
        {true, kRespawn, false, true},
    };
    int row = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << row++);
        Character* p = Player();
        Character* s = Soldier();
        AwarenessManager& awareness = world.CreateAwarenessManager();
        // The player has his record as soon as the manager exists, while a soldier's is assigned
        // by asking for it.
        AwarenessInfo* record = c.player ? p->GetAwarenessRecord() : awareness.GetAwarenessInfo(s);
        ASSERT_NE(record, nullptr);
        Character* holder = c.player ? p : s;
        Character* other = c.player ? s : p;
        // Puts an entry into the record, so that its emptying can be seen afterwards.
        record->AddActiveEnemy(other, 100.0f);
        ASSERT_TRUE(record->IsInActives(other));
        if (c.perceives)
            holder->SetCharacterFlag(Character::CF_PERCEPTION, true);
        // Makes the perception flag part of the starting flags as well as the current ones.
        holder->SetInitialCharacterFlags(holder->CurrentCharacterFlags());

        if (c.event == kUnspawn)
            holder->Unspawn(false);
        else
            holder->Respawn();
        // The pointer taken before the event still serves, because a returned record is emptied
        // and loses its owner but is not destroyed.
        EXPECT_FALSE(record->IsInActives(other)) << "the record starts empty";
        if (c.player) {
            EXPECT_EQ(holder->GetAwarenessRecord(), record);
            EXPECT_EQ(record->GetOwner(), holder);
        } else {
            EXPECT_EQ(holder->GetAwarenessRecord(), nullptr);
            EXPECT_EQ(record->GetOwner(), nullptr) << "free for the next soldier";
        }

        // This is where a respawned soldier with the perception flag takes a record again. An
        // unspawned one does not, even with the flag set.
        holder->Update(16);
        EXPECT_EQ(holder->GetAwarenessRecord() != nullptr, c.holdsAfterUpdate);
        // A failed EXPECT does not stop the test, so the pointer is checked again before it is
        // used.
        if (c.holdsAfterUpdate && holder->GetAwarenessRecord()) {
            EXPECT_EQ(holder->GetAwarenessRecord()->GetOwner(), holder);
        }
        p->Unspawn(false);
        s->Unspawn(false);
        // The next row's manager replaces this one and its records.
        p->SetAwarenessRecord(nullptr);
        s->SetAwarenessRecord(nullptr);
    }
}

// A soldier whose script sets it keeping pace with its target (movement type 3) looks out for
// dead allies: one lying near and in front alarms it (its condition 134); any other movement type
// does not look.
TEST_F(AwarenessRules, ASoldierKeepingPaceIsAlarmedByADeadAllyInFront)
{
    float z = 0;
    for (int movementType : {3, 0, 4}) {
        SCOPED_TRACE(movementType);
        // Each case far from the others.
        z += 10000;
        Character* guard = Soldier("guard");
        guard->SetPosition({0, 0, z});
        guard->m_rotation.Y = -1.5707964f;  // facing +X
        // The 0 is what makes this ally dead, as nothing later in the test kills it.
        Character* ally = Soldier("ally", 0);
        ally->SetPosition({1000, 0, z});
        ASSERT_FALSE(guard->IsEnemyWith(*ally));
        EXPECT_EQ(guard->ProcessScriptInstruction(228, movementType), 0);
        Structs::GameObjectState record;
        GameObjectState state{record};
        // The condition must be off before the look around, or the check at the end would prove
        // nothing.
        EXPECT_EQ(guard->SA_CheckCondition(state, 134), 0);
        AwarenessManager awareness(world);
        AwarenessInfo* info = awareness.GetAwarenessInfo(guard);
        ASSERT_NE(info, nullptr);
        // Its next look around is due.
        guard->SetAwarenessTimer(0);
        // The update returns 1 for all three movement types, so a condition that stays 0 does not
        // come from a skipped update.
        EXPECT_EQ(awareness.UpdateAwareness(info), 1);
        EXPECT_EQ(guard->SA_CheckCondition(state, 134), movementType == 3 ? 1 : 0);
    }
}

} // namespace
