// The state-machine conditions a character answers: one row per id, from the least state that
// decides it.
#include "CharacterFixture.h"

#include "Characters/Equipment/CharacterInventory.h"
#include "World/States/GameObjectState.h"
#include "AI/AwarenessInfo.h"
#include "World/Zones/CoverZone.h"

#include <functional>

namespace {

struct Conditions : CharacterWorld {
    // Asks through a throwaway state, so whatever an answer uses up or remembers between two calls
    // is kept in the character or the world. The state's type matters to conditions such as 237,
    // which tells an idle state from a moving one.
    int Ask(Character* c, int id, int stateType = GameObjectState::kPlain)
    {
        Structs::GameObjectState record;
        record.type = stateType;
        GameObjectState state{record};
        return c->SA_CheckCondition(state, id);
    }
};

TEST_F(Conditions, EachIdAnswersFromItsState)
{
    struct Row {
        // The setup gets the soldier, who answers, and the player, who mostly serves as target,
        // attacker or threat.
        int id;
        std::function<void(Character*, Character*)> setUp;  // soldier, player
        int answer;
    };
    using C = Character*;
    // Positions are read from a soldier at the origin with yaw 0, so positive z is ahead and
    // negative z behind. 113 is health in percent, 37.5 of 50 giving 75, and a maximum of 0
    // answers 0 instead of dividing by it. 125 compares plain distance with the range of 500: 400
    // is inside, 600 outside. In 334 to 340 the activity sits in bits 2 to 4 of byte 6; the 0x60
    // in the row for 337 sets bits 5 and 6, which must not change the answer.
    std::vector<Row> const rows = {
        {69, [](C s, C) { s->SetActiveCommand(1); s->SetReachability(0); }, 1},  // command 1: unreachable
        {69, [](C s, C) { s->SetReachability(2); s->SetPathLength(0); s->SetHasSteerPoint(false); }, 1},
        {69, [](C s, C) { s->SetObjectiveFloor(-1); s->SetObjectivePos({100, 0, 0}); }, 0},
        {70, [](C s, C) { s->SetReachability(3); }, 1},
        {70, [](C s, C) { s->SetReachability(0); }, 0},
        {72, [](C s, C) { s->m_rotation.Y = 2.5f; }, 1},
        {73, [](C s, C p) { s->SetTarget(p); p->m_position = {0, 0, 100}; }, 1},
        {73, [](C s, C p) { s->SetTarget(p); p->m_position = {0, 0, -100}; }, 0},
        {73, [](C, C) {}, 0},
        {75, [](C s, C p) { s->SetTarget(p); p->m_position = {100, 0, 100}; }, 1},
        {75, [](C s, C p) { s->SetTarget(p); p->m_position = {0, 0, 100}; }, 0},
        {75, [](C, C) {}, 0},  // without a target: not asked, answered "no"
        {71, [](C s, C) { s->SetSteerPoint({0, 0, -50}); }, 1},
        {71, [](C s, C) { s->SetSteerPoint({10, 0, 50}); }, 0},
        {139, [](C s, C) { s->SetActiveCommand(0); }, 1},
        {143, [](C s, C) { s->SetActiveCommand(5); }, 1},
        {145, [](C s, C) { s->SetActiveCommand(5); }, 0},
        {84, [](C, C p) { p->SetCrouched(true); }, 1},
        {88, [](C s, C) { s->SetBlindRunSide(-2); }, -2},
        {92, [](C s, C) { s->m_movementType = 5; }, 1},
        {95, [](C s, C) { s->SetBehaviourVariant(2); }, 2},
        {98, [](C, C) {}, 1},
        {110, [](C s, C) { s->SetCharacterFlag(Character::CF_MAY_CROUCH, true); s->SetStanceChangeTimer(0); }, 1},
        {110, [](C s, C) { s->SetCharacterFlag(Character::CF_MAY_CROUCH, true); s->SetStanceChangeTimer(10); }, 0},
        {113, [](C s, C) { s->SetMaxHealthPoints(50); s->SetHealthPoints(37.5f); }, 75},
        {113, [](C s, C) { s->SetMaxHealthPoints(0); }, 0},
        {114, [](C s, C p) { s->SetSightedTarget(p); }, 1},
        {115, [](C, C) {}, 1},
        {115, [](C s, C p) { s->SetSightedTarget(p); p->m_position = {100, 0, 0}; }, 0},
        {118, [](C s, C p) { s->SetShootTarget(p); }, 1},
        {120, [](C, C) {}, 0},
        {122, [](C, C) {}, 1},
        {123, [](C, C) {}, 1},
        {125, [](C s, C p) { s->SetUnarmedAttackRange(500); s->SetShootTarget(p); p->m_position = {0, 0, 400}; }, 1},
        {125, [](C s, C p) { s->SetUnarmedAttackRange(500); s->SetShootTarget(p); p->m_position = {0, 0, 600}; }, 0},
        {130, [](C s, C p) { s->SetShootTarget(p); }, 1},
        {131, [](C s, C) { s->SetAimCountdown(0); }, 1},
        {131, [](C s, C) { s->SetAimCountdown(3); }, 0},
        {133, [](C s, C) { s->SetAwarenessLevel(2); }, 2},
        {134, [](C s, C) { s->SetAlarmed(true); }, 1},
        {147, [](C s, C p) { p->SetTarget(s); }, 1},
        {148, [](C, C) {}, 0},
        {149, [](C s, C) { s->SetSoundHeard(true); }, 1},
        {152, [](C s, C p) { s->SetCoverObject(p); }, 1},
        {156, [](C s, C p) { s->SetCoverObject(p); s->SetForcedCoverObject(p); }, 1},
        {165, [](C s, C) { s->SetAntiJumpRailingZones(1); }, 1},
        {179, [](C s, C) { s->SetNumGrenades(3, 0); }, 3},
        {183, [](C, C) {}, 0},
        {341, [](C, C) {}, 0},
        {226, [](C s, C p) { s->SetShootTarget(p); s->SetCloseThreatLimit(1000); s->SetCloseThreatTime(1001); }, 1},
        {226, [](C s, C p) { s->SetShootTarget(p); s->SetCloseThreatLimit(1000); s->SetCloseThreatTime(1000); }, 0},
        {226, [](C s, C) { s->SetCloseThreatLimit(0); s->SetCloseThreatTime(50); }, 0},  // no shoot target
        {226, [](C s, C p) { s->SetShootTarget(p); s->SetCharacterFlag(Character::CF_KEEP_STANDING, true); s->SetCloseThreatTime(50); }, 0},
        {185, [](C s, C p) { s->SetLastAttacker(p); s->SetLastHitZone(2); }, 1},
        {185, [](C s, C p) { s->SetLastAttacker(p); s->SetLastHitZone(1); }, 0},
        {186, [](C s, C) { s->ForceFlinchType(Character::FLINCH_SMALL); }, 1},
        {191, [](C s, C) { s->ForceFlinchType(Character::FLINCH_LAST_STAND); }, 1},
        {192, [](C, C) {}, 0},
        {193, [](C s, C) { s->SetDeathType(1); }, 1},
        {196, [](C s, C) { s->SetDeathType(5); }, 1},
        {200, [](C s, C) { s->SetDeathType(4); }, 1},
        {200, [](C s, C) { s->SetDeathType(1); }, 0},
        {201, [](C, C) {}, 100},
        {202, [](C s, C) { s->SetFlashTime(1); }, 1},
        {204, [](C s, C) { s->SetCrouched(true); }, 1},
        {219, [](C, C) {}, 1},
        {221, [](C s, C) { s->SetCharacterFlag(Character::CF_KEEP_CROUCHED, true); }, 1},
        {225, [](C s, C) { s->SetCharacterFlag(Character::CF_KEEP_STANDING, true); }, 1},
        {235, [](C s, C) { s->SetBurstTimeLeft(321); }, 321},
        {241, [](C s, C) { s->SetTurnRate(0.5f); }, 0},
        {244, [](C s, C) { s->SetScriptTimer(77); }, 77},
        {247, [](C s, C) { s->SetInTakedown(true); }, 1},
        {247, [](C, C) {}, 0},
        {267, [](C s, C) { s->SetPressingTrigger(true); }, 1},
        {268, [](C s, C) { s->SetAction(Character::ACTION_SHOOT); }, 1},
        {275, [](C s, C) { s->SetAction(Character::ACTION_RELOAD); }, 1},
        {277, [](C s, C p) { s->SetShootTarget(p); }, 1},
        {294, [](C s, C) { s->SetAction(Character::ACTION_SWITCH_PREVIOUS); }, 1},
        {310, [](C s, C) { s->SetIronSightState(true); }, 1},
        {329, [](C, C) {}, 1},  // no weapon: nothing in the magazine
        // The shared ten-second event: one soldier at a time unless it always takes part.
        {82, [](C s, C) { s->SetSharedEventChance(100); s->m_world->SetEventTimer(5000); }, 1},
        {82, [](C s, C) { s->SetSharedEventChance(99); s->m_world->SetEventTimer(5000); }, 0},
        {82, [](C s, C) { s->SetSharedEventChance(0); }, 0},
        {116, [](C s, C) { s->SetAdvanceFiring(true); }, 1},
        {116, [](C, C) {}, 0},
        // Hit from behind on a turret: let go; from the front: hold on.
        {215, [](C s, C p) { s->SetWasHit(true); s->SetLastAttacker(p); p->m_position = {0, 0, -100}; }, 1},
        {215, [](C s, C p) { s->SetWasHit(true); s->SetLastAttacker(p); p->m_position = {0, 0, 100}; }, 0},
        {215, [](C s, C p) { s->SetLastAttacker(p); p->m_position = {0, 0, -100}; }, 0},  // not this frame
        // The stealth opening: the player close behind a soldier that may be surprised.
        {216, [](C s, C p) { s->m_flags |= 1u << 23; p->m_position = {0, 0, -300}; }, 1},
        {216, [](C s, C p) { s->m_flags |= 1u << 23; p->m_position = {0, 0, -600}; }, 0},
        {216, [](C s, C p) { s->m_flags |= 1u << 23; p->m_position = {0, 0, 300}; }, 0},
        {216, [](C, C p) { p->m_position = {0, 0, -300}; }, 0},
        // On a turret whose gun points at the shoot target.
        {218, [](C s, C p) { s->SetUsingTurret(true); s->SetShootTarget(p); s->SetTurretAligned(true); }, 1},
        {218, [](C s, C) { s->SetUsingTurret(true); s->SetTurretAligned(true); }, 0},
        {218, [](C s, C p) { s->SetShootTarget(p); s->SetTurretAligned(true); }, 0},
        {218, [](C s, C p) { s->SetUsingTurret(true); s->SetShootTarget(p); }, 0},
        {227, [](C s, C) { s->SetRoomChaseDepth(1); }, 1},
        {227, [](C s, C) { s->SetRoomChaseDepth(1); s->SetCharacterFlag(Character::CF_KEEP_CROUCHED, true); }, 0},
        {227, [](C, C) {}, 0},
        {230, [](C s, C p) { s->SetIncomingGrenade(p); }, 1},
        {230, [](C, C) {}, 0},
        {231, [](C, C) {}, 0},  // without rooms the player is nowhere else
        // Escort: the player lags behind, far and ahead of no waypoint still to go.
        {292, [](C s, C p) { s->SetNearPlayerDistSq(10000); p->m_position = {0, 0, -500}; }, 1},
        {292, [](C s, C p) { s->SetNearPlayerDistSq(10000); p->m_position = {0, 0, -50}; }, 0},
        {292, [](C s, C p) {
             // The limit is a squared distance, so 10000 means 100 units. The player is 900 away
             // but stands only 100 from the waypoint, against the soldier's 1000, so being far
             // ahead does not count as lagging.
             s->SetNearPlayerDistSq(10000);
             p->m_position = {0, 0, 900};
             // The waypoint is handed to the world's object manager, since it has to outlive this
             // lambda: the condition is asked after the setup returns.
             auto* w = new GameObject(0, nullptr, s->m_world);
             w->m_position = {0, 0, 1000};
             s->m_world->GetGameObjectManager()->Add(w, false);
             // This array is gone when the lambda returns, so the soldier has to take over its
             // entries and not its address.
             GameObject* list[] = {w};
             s->CopyTargetList(list, 1);
         }, 0},
        {292, [](C s, C p) {
             s->SetNearPlayerDistSq(10000);
             // Behind the soldier, the player is 1900 from the waypoint against the soldier's
             // 1000, so this time the distance does count as lagging.
             p->m_position = {0, 0, -900};
             auto* w = new GameObject(0, nullptr, s->m_world);
             w->m_position = {0, 0, 1000};
             s->m_world->GetGameObjectManager()->Add(w, false);
             GameObject* list[] = {w};
             s->CopyTargetList(list, 1);
         }, 1},
        {300, [](C, C) {}, 1},  // nothing in the hand
        {302, [](C s, C) { s->SetCurrentGrenadeId(4); }, 1},
        {302, [](C s, C) { s->SetCurrentGrenadeId(3); }, 0},
        {313, [](C, C) {}, -1},
        {315, [](C, C) {}, -1},
        {317, [](C, C) {}, -1},
        {318, [](C, C) {}, 0},
        {322, [](C, C) {}, 0},
        // The activity the match state carries.
        {334, [](C s, C) { s->SetSyncStateByte(6, 1 << 2); }, 1},
        {337, [](C s, C) { s->SetSyncStateByte(6, 4 << 2 | 0x60); }, 1},
        {340, [](C s, C) { s->SetSyncStateByte(6, 7 << 2); }, 1},
        {340, [](C s, C) { s->SetSyncStateByte(6, 6 << 2); }, 0},
    };
    // New characters for each row keep targets, flags and timers of one row out of the next. The
    // world stays the same, so an event timer set by one row for 82 is still there for the row
    // after it.
    for (Row const& row : rows) {
        Character* p = Player();
        Character* s = Soldier();
        row.setUp(s, p);
        EXPECT_EQ(Ask(s, row.id), row.answer) << "condition " << row.id;
    }
}

// These answers come from the weapon in hand, so the rows change the rifle and leave the soldier
// alone.
TEST_F(Conditions, TheHeldWeaponAnswersItsOwnIds)
{
    using R = TestRifle&;
    struct Row {
        int id;
        std::function<void(R)> setUp;
        int answer;
    };
    // Fire modes 2, 0 and 1 belong to 248, 249 and 250, and reload kinds 1 and 2 to 253 and 254.
    // 252 answers 1 for an untouched rifle, where 251 answers 0, yet it is no plain opposite of
    // 251: without a weapon both answer 0. 313 and 315 hand back the weapon's own number and not a
    // yes or no.
    std::vector<Row> const rows = {
        {248, [](R r) { r.fireMode = 2; }, 1}, {248, [](R r) { r.fireMode = 1; }, 0},
        {249, [](R r) { r.fireMode = 0; }, 1}, {250, [](R r) { r.fireMode = 1; }, 1},
        {251, [](R r) { r.scoped = true; }, 1}, {251, [](R) {}, 0},
        {252, [](R) {}, 1},                    {253, [](R r) { r.reloadKind = 1; }, 1},
        {254, [](R r) { r.reloadKind = 2; }, 1}, {254, [](R r) { r.reloadKind = 1; }, 0},
        {255, [](R r) { r.reloaded = true; }, 1}, {255, [](R) {}, 0},
        {256, [](R r) { r.moveVariant = true; }, 1},
        {291, [](R r) { r.waitsForRelease = true; }, 1},  // the trigger starts released
        {291, [](R) {}, 0},
        {311, [](R r) { r.sightTransition = true; }, 1},
        {313, [](R r) { r.weaponId = 17; }, 17},
        {315, [](R r) { r.weaponClass = 4; }, 4},
    };
    for (Row const& row : rows) {
        TestRifle rifle;
        Character* s = Soldier();
        Arm(s, rifle);
        // The row's values are put in after arming, so they are what the condition reads whatever
        // arming does to the rifle.
        row.setUp(rifle);
        EXPECT_EQ(Ask(s, row.id), row.answer) << "condition " << row.id;
        // The rifle dies at the end of this round while the soldier stays in the world, so the
        // soldier must not keep a pointer to it.
        s->SetWeapons({});
        s->SetCurrentWeaponIndex(-1);
    }
    // Without a weapon every one of them answers "no" (or -1 for the values).
    Character* bare = Soldier();
    // 313 and 315 are left out here because their answer for no weapon is -1, which the table of
    // the soldier's own conditions checks.
    for (int id : {248, 249, 250, 251, 252, 255, 256, 291, 311})
        EXPECT_EQ(Ask(bare, id), 0) << "condition " << id;
}

// A positive answer uses the hit up, so that one hit does not set off several reactions. A
// negative one leaves it for the conditions asked after it.
TEST_F(Conditions, AHitThisFrameIsToldByWhatDealtItAndAnsweredOnce)
{
    // The order is that of the sources array below, which is indexed by these values.
    enum Source { kRifle, kRocket, kOwnSideRocket, kGrenade, kBareHands };
    struct Row {
        // A rocket from the soldier's own side answers both 318 and 319, so which of the two is
        // asked first decides which one gets the hit.
        Source source;
        int answer317, answer318, answer319, answer320;
    } const rows[] = {
        {kRifle, 23, 0, 0, 0},
        {kRocket, -1, 1, 0, 0},
        {kOwnSideRocket, -1, 1, 1, 0},
        {kGrenade, -1, 0, 0, 1},
        {kBareHands, -1, 0, 0, 0},  // a character without a weapon
    };
    for (Row const& row : rows) {
        int const answers[] = {row.answer317, row.answer318, row.answer319, row.answer320};
        // Each condition gets a hit of its own; with a shared one, the answer to 318 would use up
        // the hit before 319 is asked.
        for (int i = 0; i < 4; ++i) {
            TestRifle rifle;
            rifle.weaponId = 23;
            Character* player = Player();
            Character* s = Soldier();
            Character* mate = Soldier("mate");
            // The second argument names who fired it. With the mate there, the rocket comes from
            // the soldier's own side; with the player, from the enemy.
            GameObject rocket(GameObject::kTypeRocket, row.source == kOwnSideRocket ? mate : player, &world);
            GameObject grenade(GameObject::kTypeGrenade, player, &world);
            // Both kinds of rocket share one object, as they differ by who fired it. Bare hands
            // have no object, hence the null.
            GameObject* const sources[] = {&rifle, &rocket, &rocket, &grenade, nullptr};
            s->SetWasHit(true);
            // For the rifle and bare hands the attacker is the player, but for a rocket or grenade
            // it is the projectile itself, so the side has to be found through the projectile.
            s->SetLastAttacker(row.source == kRifle || row.source == kBareHands ? player : sources[row.source]);
            s->SetLastAttackerWeapon(sources[row.source]);
            int const id = 317 + i;
            EXPECT_EQ(Ask(s, id), answers[i]) << "source " << row.source << ", condition " << id;
            // 23 and 1 count as told, 0 and -1 as not told. For a rifle hit, 317 answers 23 and
            // clears the hit flag, while 318 answers 0 and leaves it set.
            bool const consumed = answers[i] > 0;
            EXPECT_EQ(s->WasHit(), !consumed) << "source " << row.source << ", condition " << id;
            if (consumed) {
                // With the hit gone, 317 falls back to -1, its value for no weapon, and the others
                // to 0.
                EXPECT_EQ(Ask(s, id), id == 317 ? -1 : 0) << "asked again in the frame";
            }
            // The rifle, rocket and grenade are local to this round, so the soldier has to forget
            // them before they are destroyed.
            s->SetLastAttacker(nullptr);
            s->SetLastAttackerWeapon(nullptr);
        }
    }
}

TEST_F(Conditions, ObjectIdsAndIdsOutsideTheRangeGoToTheGameObject)
{
    Character* s = Soldier();
    Structs::GameObjectState record;
    GameObjectState state{record};
    // The qualified call passes by the character's own version, so both sides of the comparison
    // ask the same object with the same state. The ids include gaps within the character's range,
    // such as 117, 224 and 316, as well as 342 and 500 past its end.
    for (int id : {0, 5, 19, 21, 30, 117, 224, 316, 333, 342, 500})
        EXPECT_EQ(s->SA_CheckCondition(state, id), s->GameObject::SA_CheckCondition(state, id)) << id;
}

// A condition that consumes clears what it saw when it answers yes, so a state machine that asks
// again does not take the same event twice.
TEST_F(Conditions, ConsumingIdsAnswerOnce)
{
    Character* s = Soldier();
    s->SetRespawnFlag(true);
    EXPECT_EQ(Ask(s, 81), 1);
    EXPECT_EQ(Ask(s, 81), 0);
    // 141 looks at command 4, says no and must leave it for 142, which takes it and sets the
    // command to -1.
    s->SetActiveCommand(4);
    EXPECT_EQ(Ask(s, 141), 0);  // only its own command is consumed
    EXPECT_EQ(s->GetActiveCommand(), 4);
    EXPECT_EQ(Ask(s, 142), 1);
    EXPECT_EQ(s->GetActiveCommand(), -1);
    EXPECT_EQ(Ask(s, 142), 0);
    // Actions follow the same rule: 279 says no and leaves the action in place, then 280 says yes
    // and ends it.
    s->SetAction(Character::ACTION_GENERIC + 1);
    EXPECT_EQ(Ask(s, 279), 0);
    EXPECT_EQ(Ask(s, 280), 1);
    EXPECT_EQ(s->CurrentAction(), Character::ACTION_NONE);
}

TEST_F(Conditions, TheReactRollIsRenewedOnlyWhenItsTimerRanOut)
{
    Character* s = Soldier();
    Character* p = Player();
    s->SetSightedTarget(p);
    s->SetReactChance(50);
    s->SetReactRollPeriod(1000);
    // A negative timer has run out, so the next question draws a new roll and starts the timer
    // again at the period of 1000.
    s->SetReactRollTimer(-1);
    // 49 is below the chance of 50 and answers yes. The 10 is a spare: it is still left after the
    // second question, which proves that no new roll was drawn.
    context.Script({49, 10});
    EXPECT_EQ(Ask(s, 228), 1);
    EXPECT_EQ(s->GetReactRollTimer(), 1000);
    EXPECT_EQ(Ask(s, 228), 1);  // the same roll
    EXPECT_TRUE(context.ScriptedLeft());
    // The roll is due again, but with nobody sighted the answer is no whatever the chance.
    s->SetReactRollTimer(-1);
    context.Script({});
    s->SetSightedTarget(nullptr);
    EXPECT_EQ(Ask(s, 228), 0);
}

// The attacker's place is given relative to the soldier and turned with it, so the answer may
// depend on the side alone. Straight behind is half a turn from the yaw: for 3.0 that is about
// 6.14, past kPi, so angles compared without wrapping would go wrong.
TEST_F(Conditions, AHitFromStraightBehindIsTheSameSideForEveryYaw)
{
    Character* s = Soldier();
    Character* p = Player();
    s->SetLastAttacker(p);
    for (float yaw : {0.0f, 0.7f, 1.6f, 3.0f, -2.2f}) {
        s->m_rotation.Y = yaw;
        p->m_position = s->GetAbsolutePosition({0, 0, -200});
        EXPECT_EQ(Ask(s, 192), 1) << yaw;
        p->m_position = s->GetAbsolutePosition({0, 0, 200});
        EXPECT_EQ(Ask(s, 192), 0) << yaw;
    }
}

TEST_F(Conditions, IdleAndWeaponStatesAreToldApart)
{
    Character* s = Soldier();
    EXPECT_EQ(Ask(s, 237, GameObjectState::kIdle), 1);
    EXPECT_EQ(Ask(s, 237, GameObjectState::kMove), 0);
    TestRifle rifle;
    // Magazine and reserve get different numbers, so that 330, the loaded rounds, and 332, the
    // reserve, cannot be mixed up.
    rifle.magazine = 7;
    rifle.ammoType = 3;
    Arm(s, rifle);
    // The inventory object is a temporary, yet the amount lasts: it is written through to the
    // soldier. The type has to match the rifle's 3, since 332 looks up the reserve of the weapon
    // in hand.
    CharacterInventory(*s).SetAmmo(3, 40);
    EXPECT_EQ(Ask(s, 330), 7);
    EXPECT_EQ(Ask(s, 332), 40);
    EXPECT_EQ(Ask(s, 329), 0);
}

} // namespace

namespace {

// Both conditions want a weapon of class 2 or 4, a shoot target and a lucky roll. 79 also wants
// low cover, kind 0, while 80 passes in the open and behind high cover alike.
TEST_F(Conditions, RiflesFireFromLowCoverOrAnywhereHalfTheTime)
{
    struct Row {
        int id;
        int coverKind; // -1: not in cover
        int weaponClass;
        bool target;
        int roll;
        int answer;
    };
    // A roll has to be below 50: 49 passes and 50 does not. Rows that fail on cover, class or
    // target use low rolls such as 0 or 10, so the roll cannot be what stopped them.
    Row const rows[] = {
        {79, 0, 2, true, 49, 1},  {79, 0, 4, true, 0, 1},    {79, 0, 2, true, 50, 0},  // half the time
        {79, 1, 2, true, 0, 0},   {79, -1, 2, true, 0, 0},   // a high cover, or none
        {79, 0, 1, true, 0, 0},   {79, 0, 3, true, 0, 0},    {79, 0, 0, true, 0, 0},   // pistol, shotgun, unarmed
        {79, 0, 2, false, 0, 0},  // nobody to shoot at
        {80, -1, 2, true, 10, 1}, {80, 1, 4, true, 10, 1},   {80, -1, 2, true, 90, 0},
        {80, -1, 5, true, 10, 0}, {80, -1, 4, false, 10, 0},
    };
    // Without a shoot target the soldier picks one first.
    {
        // The player stands 300 away, within the weapon's range of 1000, and no shoot target is
        // set. Asking 80 therefore has a side effect: the player becomes the shoot target.
        Character* s = Soldier();
        s->SetWeaponAttackRange(1000);
        s->SetInterestDistance(100);
        Character* p = Player();
        p->SetRevealsOnAttack(100);
        p->m_position = {0, 0, 300};
        TestRifle rifle;
        rifle.weaponClass = 2;
        Arm(s, rifle);
        context.Script({10});
        EXPECT_EQ(Ask(s, 80), 1);
        EXPECT_EQ(s->GetShootingTarget(), p);
        // The rifle ends with this block while the soldier stays in the world, so it is taken away
        // first.
        s->SetWeapons({});
        p->SetRevealsOnAttack(0); // nobody else's to choose
    }
    for (Row const& row : rows) {
        Character* s = Soldier();
        Character* p = Player();
        TestRifle rifle;
        rifle.weaponClass = row.weaponClass;
        // Class 0 means unarmed, so the rifle is not handed over at all.
        if (row.weaponClass > 0)
            Arm(s, rifle);
        // Kind 0 is low cover and 1 is high. With -1 no zone is made and the soldier has no cover
        // object.
        if (row.coverKind >= 0) {
            Structs::CoverZone r;
            r.type = 5;
            r.name = "cover";
            r.sideMask = 3;
            r.coverKind = row.coverKind;
            auto* zone = new CoverZone(5, nullptr, &world);
            // Load takes a record it can own, so it gets a heap copy of the local one.
            zone->Load(std::make_unique<Structs::CoverZone>(r));
            manager.Add(zone, false);
            s->SetCoverObject(zone);
        }
        // Leaving the target unset is not enough, as the soldier would pick the player himself;
        // unspawned, the player cannot be picked.
        if (row.target)
            s->SetShootTarget(p);
        else
            p->Unspawn(false); // SelectEnemy finds nobody
        // The roll is scripted even for rows that are decided without one, which is why leftovers
        // are drained at the end of the round.
        context.Script({row.roll});
        EXPECT_EQ(Ask(s, row.id), row.answer)
            << "condition " << row.id << " cover " << row.coverKind << " class " << row.weaponClass << " roll " << row.roll;
        s->SetWeapons({});
        // A number left over here would otherwise be drawn by the next row in place of its own.
        while (context.ScriptedLeft()) // a row answered before rolling
            context.Rand();
    }
}

TEST_F(Conditions, CoverChangesFollowTheStayTimerAndChances)
{
    Character* s = Soldier();
    // An ordinary pooled object is enough as cover, since these conditions compare which object is
    // held and not what kind of zone it is.
    GameObject* zone = Pooled(1);
    s->SetCoverObject(zone);
    s->SetCoverStayMin(1000);
    s->SetCoverStayMax(3000);
    // A negative timer has run out, so the next question decides anew whether to stay.
    s->SetCoverStayTimer(-1);
    s->SetStayInCoverChance(60);
    context.Script({40, 500});  // 40 stays (not above 60): the timer is rolled in [1000, 3000)
    EXPECT_EQ(Ask(s, 169), 0);
    // The second scripted number is added to the minimum: 1000 + 500 = 1500.
    EXPECT_EQ(s->GetCoverStayTimer(), 1500);
    EXPECT_EQ(Ask(s, 169), 0);  // the timer runs
    s->SetCoverStayTimer(-1);
    // 61 is above the chance of 60, so the soldier decides to leave. One number is enough, as no
    // new stay has to be timed.
    context.Script({61});
    EXPECT_EQ(Ask(s, 169), 1);
    // The decision is remembered: 171 reports it, while 169 does not make it a second time.
    EXPECT_EQ(Ask(s, 171), 1);
    EXPECT_EQ(Ask(s, 169), 0);  // already decided
    // When the preferred cover is the one already held there is nowhere better to go, so 169 stays
    // at no and 166 answers yes.
    s->SetPreferredCover(zone);
    EXPECT_EQ(Ask(s, 169), 0);  // the preferred cover is the held one
    EXPECT_EQ(Ask(s, 166), 1);
}

TEST_F(Conditions, ARushRunsUntilItsTimeIsUpOrItsEnemyIsNear)
{
    Character* s = Soldier();
    Character* p = Player();
    p->m_position = {0, 0, 300};
    s->SetShootTarget(p);
    // The range is kept squared: the player at 300 gives 90000, well within 250000.
    s->SetRushRangeSq(500 * 500);
    s->SetRushDuration(2000);
    // 100 of the 2000 have passed, so the rush is still on: 178 answers yes, and 176 does not
    // start another.
    s->SetRushTime(100);
    s->SetRushChance(100);
    EXPECT_EQ(Ask(s, 176), 0);  // rushing and in range already
    EXPECT_EQ(Ask(s, 178), 1);
    EXPECT_EQ(Ask(s, 177), 0);  // nothing seen
    // Past 2000 the rush is over and 178 turns to no. 176 may then answer yes, as the roll of 99
    // is below the chance of 100.
    s->SetRushTime(2500);
    context.Script({99});
    EXPECT_EQ(Ask(s, 176), 1);
    EXPECT_EQ(Ask(s, 178), 0);
}

// The soldier holds plain pointers to other objects, so each place that keeps one has to drop it
// when told of a deletion, or it would dangle.
TEST_F(Conditions, ADeletedObjectIsForgottenEverywhere)
{
    Character* s = Soldier();
    GameObject* o = Pooled(1);
    s->SetAlarm(o);
    s->SetLastShootTarget(o);
    s->SetPinnedTarget(o);
    s->AddLocalObstructor(o);
    // The notice is sent by hand and the object itself stays alive, so the test looks only at what
    // the soldier forgets.
    s->OnObjectDeleted(o);
    EXPECT_EQ(s->GetAlarm(), nullptr);
    EXPECT_EQ(s->GetLastShootTarget(), nullptr);
    // The pinned target is checked through the reaction target, which is where it would show up.
    EXPECT_EQ(s->GetReactionTarget(), nullptr);
    EXPECT_EQ(s->GetNumLocalObstructors(), 0);
}

} // namespace

namespace {

// The grenade decisions: a stocked, idle, unmounted soldier with a seen enemy and free pooled
// grenades may throw; type 1 waits for the world's shared timer, which a type-1 throw starts.
struct GrenadeDecisions : Conditions {
    // The pool is made once and used again by each Prepare. Entry 0 is the grenade for type 0,
    // entries 1 and 2 are those for type 1.
    void SetUp() override
    {
        for (int metatype : {216, 213, 213})
            pooled.push_back(Pooled(metatype));
        Prepare();
    }
    // A fresh player and soldier, every pooled grenade free, the timer stopped.
    void Prepare()
    {
        // The old soldier still points to the awareness record that is replaced below, so it is
        // detached first. On the first call there is no soldier yet.
        if (soldier)
            soldier->SetAwarenessRecord(nullptr);
        // An unspawned grenade is a free one; clearing the flag, as some rows do, makes it count
        // as in use.
        for (GameObject* o : pooled)
            o->m_status |= GameObject::UNSPAWNED;
        world.SetGrenadeTimer(-1);
        player = Player();
        soldier = Soldier();
        soldier->SetSightedTarget(player);
        record = std::make_unique<AwarenessInfo>(&world);
        record->SetOwner(soldier);
        soldier->SetAwarenessRecord(record.get());
        // The player is entered both as an active enemy and as a visible character, so the sighted
        // target set above is backed by what the soldier knows.
        record->AddActiveEnemy(player, 100.0f);
        record->AddVisibleCharacter(player, 2);
        // One grenade of each type, each with a chance of 50, so a row can take away one type and
        // leave the other.
        soldier->SetNumGrenades(1, 0);
        soldier->SetNumGrenades(1, 1);
        soldier->SetGrenadeChance(50);
        soldier->SetGrenade2Chance(50);
        // 1000 lies between the limits for a type-0 throw: the rows show 499 as too near and 30001
        // as too far.
        player->m_position = {0, 0, 1000};
    }
    // The record belongs to this fixture and is destroyed before the world that holds the soldier,
    // so the soldier must let go of it here.
    void TearDown() override { soldier->SetAwarenessRecord(nullptr); }
    std::vector<GameObject*> pooled;  // 216, 213, 213
    std::unique_ptr<AwarenessInfo> record;
    Character* player = nullptr;
    Character* soldier = nullptr;
};

TEST_F(GrenadeDecisions, EachRuleCanStopAThrow)
{
    struct Row {
        char const* what;
        std::function<void(GrenadeDecisions&)> setUp;
        int answer180, answer181, answer182;
    };
    using T = GrenadeDecisions&;
    // 180 asks whether a type-0 throw is possible at all, so cooldown, sight and distance do not
    // touch it. 181 adds those three. 182 is for type 1: it also needs the cooldown over and the
    // enemy seen, but ignores the distance and waits for the shared timer. It needs both pooled
    // type-1 grenades free, so one in use already stops it, while a single free type-0 grenade is
    // enough for the other two.
    std::vector<Row> const rows = {
        {"all met", [](T) {}, 1, 1, 1},
        {"busy", [](T t) { t.soldier->SetAction(Character::ACTION_SHOOT); }, 0, 0, 0},
        {"cooling down", [](T t) { t.soldier->SetGrenadeCooldown(1); }, 1, 0, 0},
        {"no type-0 grenade", [](T t) { t.soldier->SetNumGrenades(0, 0); }, 0, 0, 1},
        {"no type-1 grenade", [](T t) { t.soldier->SetNumGrenades(0, 1); }, 1, 1, 0},
        {"a grenade in hand", [](T t) { t.soldier->SetHeldGrenade(t.player); }, 0, 0, 0},
        {"shared timer runs", [](T t) { t.world.SetGrenadeTimer(1); }, 1, 1, 0},
        {"enemy not seen", [](T t) { t.soldier->SetSightedTarget(t.Soldier("other")); }, 1, 0, 0},
        {"enemy too near", [](T t) { t.player->m_position = {0, 0, 499}; }, 1, 0, 1},
        {"enemy too far", [](T t) { t.player->m_position = {0, 0, 30001}; }, 1, 0, 1},
        {"one pooled type-1 grenade", [](T t) { t.pooled[1]->m_status &= ~GameObject::UNSPAWNED; }, 1, 1, 0},
        {"no pooled type-0 grenade", [](T t) { t.pooled[0]->m_status &= ~GameObject::UNSPAWNED; }, 0, 0, 1},
    };
    for (Row const& row : rows) {
        int const answers[] = {row.answer180, row.answer181, row.answer182};
        for (int i = 0; i < 3; ++i) {
            // Set up afresh for each condition, because asking 181 starts the cooldown, which
            // would turn the answer to 182 into no.
            Prepare();
            row.setUp(*this);
            // 49 is just below both chances of 50, so the roll passes and the row's own rule
            // decides.
            context.Script({49});
            EXPECT_EQ(Ask(soldier, 180 + i), answers[i]) << row.what << ", condition " << 180 + i;
            soldier->SetHeldGrenade(nullptr);
        }
    }
}

TEST_F(GrenadeDecisions, TheChanceIsDrawnAgainstEachRecordValue)
{
    // The roll has to be below the chance, so 50 against 50 fails where 49 passed.
    context.Script({50});
    EXPECT_EQ(Ask(soldier, 181), 0);
    EXPECT_EQ(soldier->GetGrenadeCooldown(), Character::kGrenadeCooldownMs);  // asked: the next try waits
    // Cleared by hand, so that the refusal below comes from the roll and not from the cooldown
    // that 181 has just started.
    soldier->SetGrenadeCooldown(0);
    context.Script({50});
    EXPECT_EQ(Ask(soldier, 182), 0);
    // One more than the roll is enough. The cooldown is not cleared again before this question, so
    // the yes also shows that a refused 182 does not start it, unlike a refused 181.
    soldier->SetGrenade2Chance(51);
    context.Script({50});
    EXPECT_EQ(Ask(soldier, 182), 1);
}

TEST_F(GrenadeDecisions, ATypeOneThrowHoldsTheOthersForTwoSeconds)
{
    // Another soldier throws, which shows that the timer is shared through the world and not kept
    // by the thrower.
    Character* other = Soldier("other");
    // The instruction's second argument is the grenade type, which becomes the current grenade id.
    other->ProcessScriptInstruction(391, 0);
    EXPECT_EQ(world.GetGrenadeTimer(), -1);  // type 0 leaves the timer alone
    other->ProcessScriptInstruction(391, 1);
    EXPECT_EQ(other->GetCurrentGrenadeId(), 1);
    EXPECT_EQ(world.GetGrenadeTimer(), World::kGrenadeTimerMs);
    // A roll of 0 passes against the chance of 50, so the no that follows is the timer's doing.
    context.Script({0});
    EXPECT_EQ(Ask(soldier, 182), 0);
    // Shortened to 1, so a single update of 1 runs it out and frees the others.
    world.SetGrenadeTimer(1);
    world.Update(1);
    context.Script({0});
    EXPECT_EQ(Ask(soldier, 182), 1);
    // The value at rest is read and not assumed, and a long update must leave it as it is.
    int const stopped = world.GetGrenadeTimer();
    world.Update(3000);
    EXPECT_EQ(world.GetGrenadeTimer(), stopped);  // a stopped timer stays put, it never wraps
}

} // namespace

namespace {

// The object conditions that look at characters: dead targets and instigators, crouching, the
// player's death, and the standing soldiers of each side.
TEST_F(Conditions, ObjectConditionsReadTheCharactersTheyAskAbout)
{
    using C = Character*;
    // The setup gets the soldier, who is asked, and the player, who is looked at as target,
    // instigator or the world's player.
    struct Row {
        int id;
        std::function<void(C, C)> setUp;  // soldier, player
        int answer;
    };
    // Dead means health of 0 or less, so -3 is dead and 0.25 still stands. 40 and 41 count
    // standing characters, leaving out dead and unspawned ones. 35 answers the target's grenades
    // of type 0, 4, and not the 9 of type 1. 36 answers 0 when the target is no character, as the
    // knife is not. For 391 the soldier's metatype picks the instigator's skill: 1565 reads skill
    // 2 and 96 skill 0, while 95 reads none and answers 0 even with each skill at 1.
    std::vector<Row> const rows = {
        {29, [](C s, C p) { s->SetTarget(p); p->SetHealthPoints(0); }, 1},
        {29, [](C s, C p) { s->SetTarget(p); p->SetHealthPoints(0.5f); }, 0},
        {30, [](C s, C p) { s->m_instigator = p; p->SetHealthPoints(-3); }, 1},
        {30, [](C s, C p) { s->m_instigator = p; }, 0},
        {205, [](C, C p) { p->SetCrouched(true); }, 1},
        {205, [](C, C) {}, 0},
        {206, [](C s, C p) { s->SetTarget(p); p->SetCrouched(true); }, 1},
        {206, [](C s, C p) { s->SetTarget(p); }, 0},
        {289, [](C, C p) { p->SetHealthPoints(0); }, 1},
        {289, [](C, C) {}, 0},
        {40, [](C, C) {}, 1},                                   // the soldier
        {40, [](C s, C) { s->SetHealthPoints(0); }, 0},
        {40, [](C s, C) { s->m_status |= GameObject::UNSPAWNED; }, 0},
        {41, [](C, C) {}, 1},                                   // the player
        {41, [](C, C p) { p->SetHealthPoints(0.25f); }, 1},            // above 0, however little
        {32, [](C s, C p) { s->SetTarget(p); p->SetAction(Character::ACTION_RELOAD); }, 1},
        {32, [](C s, C p) { s->SetTarget(p); p->SetAction(Character::ACTION_SHOOT); }, 0},
        {33, [](C s, C p) { s->SetTarget(p); p->SetIronSightState(true); }, 1},
        {34, [](C s, C p) { s->SetTarget(p); p->SetAction(Character::ACTION_SWITCH_PREVIOUS); }, 1},
        {35, [](C s, C p) { s->SetTarget(p); p->SetNumGrenades(4, 0); p->SetNumGrenades(9, 1); }, 4},
        {36, [](C s, C p) { s->SetTarget(p); p->SetCurrentGrenadeId(3); }, 3},
        {36, [](C s, C p) { s->SetTarget(p->GetKnife()); p->SetCurrentGrenadeId(3); }, 0},  // not a character
        {107, [](C s, C p) { s->SetTarget(p); p->SetAction(Character::ACTION_SHOOT); }, 1},
        {107, [](C s, C) { s->SetTarget(nullptr); }, 0},
        // Actions seen are ended (the table's own test shows the ending).
        {281, [](C s, C p) { s->SetTarget(p); p->SetAction(Character::ACTION_PICK_WEAPON); }, 1},
        {282, [](C s, C p) { s->SetTarget(p); p->SetAction(Character::ACTION_PICK_WEAPON); }, 0},
        {283, [](C s, C p) { s->SetTarget(p); p->SetAction(Character::ACTION_PICK_WEAPON + 2); }, 1},
        {284, [](C s, C p) { s->SetTarget(p); p->SetAction(Character::ACTION_GENERIC + 3); }, 1},
        {284, [](C s, C p) { s->SetTarget(p); p->SetAction(Character::ACTION_PICK_WEAPON); }, 0},
        {285, [](C s, C p) { s->SetTarget(p); p->SetAction(Character::ACTION_GENERIC); }, 1},
        {286, [](C s, C p) { s->SetTarget(p); p->SetAction(Character::ACTION_GENERIC); }, 0},
        {288, [](C, C p) { p->SetAction(Character::ACTION_GENERIC + 1); }, 1},
        {288, [](C, C p) { p->SetAction(Character::ACTION_RELOAD); }, 0},
        {391, [](C s, C p) { s->m_metatype = 1565; s->m_instigator = p; p->SetSkillLevels(std::vector<std::uint8_t>(Character::kSkills, 0)); p->SetSkillLevel(2, 2); }, 2},
        {391, [](C s, C p) { s->m_metatype = 96; s->m_instigator = p; p->SetSkillLevels(std::vector<std::uint8_t>(Character::kSkills, 0)); p->SetSkillLevel(0, 1); }, 1},
        {391, [](C s, C p) { s->m_metatype = 95; s->m_instigator = p; p->SetSkillLevels(std::vector<std::uint8_t>(Character::kSkills, 1)); }, 0},
    };
    for (Row const& row : rows) {
        // The counts of 40 and 41 take in everyone in the manager, so characters left by earlier
        // rows would make them too high.
        manager.Clear();
        auto record = CharacterRecord("player", Character::CF_MAIN | Character::CF_VULNERABLE, 100);
        // The faction is written into the record before the character is made from it; 41 finds
        // the player by that side.
        record->params[35] = GameObject::kGoodFaction;
        Character* p = Make(std::move(record));
        // The clearing above removed the earlier player, so the world is pointed to the new one.
        // 205, 288 and 289 look at the world's player, not at a target.
        world.SetPlayer(p);
        Character* s = Soldier();
        row.setUp(s, p);
        // Kept before asking, since the question itself may end the action.
        int const action = p->CurrentAction();
        EXPECT_EQ(Ask(s, row.id), row.answer) << "condition " << row.id;
        // For 281 to 288 a yes ends the player's action, and a no leaves it as it was for another
        // condition to find. Other conditions that look at actions, such as 32 and 107, are not
        // held to this here.
        if (row.id >= 281 && row.id <= 288) {
            EXPECT_EQ(p->CurrentAction(), row.answer ? static_cast<int>(Character::ACTION_NONE) : action) << "condition " << row.id;
        }
    }
}

} // namespace
