// Speeds by stance and mode, the sprint ramp and stamina, stances, jump-downs, warps and zones.
#include "CharacterFixture.h"

#include "World/States/MoveState.h"

#include <cmath>

namespace {

using Movement = CharacterWorld;

TEST_F(Movement, SpeedTable)
{
    Character* s = Soldier();
    struct Case {
        char const* what;
        bool crouched, ironSight;
        int movementType;
        float perMs;
    };
    // The speeds are distances per millisecond, and GetMovementSpeed multiplies them by the time
    // passed: over 100 ms running covers 50, crouching 25 and movement type 5 about 11.1.
    for (Case k : {Case{"run", false, false, 0, 0.5f}, Case{"crouched", true, false, 0, 0.25f},
                   Case{"very slow", false, false, 5, 1.0f / 9.0f}}) {
        s->SetCrouched(k.crouched);
        s->m_movementType = k.movementType;
        s->SetMoveSpeed(1.0f);
        s->SetAwarenessLevel(3);
        s->SetShootTarget(s);  // a soldier in combat with a target does not sprint
        EXPECT_NEAR(s->GetMovementSpeed(100), k.perMs * 100.0f, 1e-4f) << k.what;
    }
    Character* p = Player();
    context.moveStick = 1.0f;
    // The player's own object fills weapon slot 0, so there is a current weapon when it goes into
    // the sights.
    p->SetWeapons({p});
    p->SetCurrentWeaponIndex(0);
    p->EnterIronSight(0);
    // The walking speed of 0.25 is scaled by 0.4 in the sights, giving 10 over 100 ms, against 50
    // once it has left them.
    EXPECT_NEAR(p->GetMovementSpeed(100), 0.25f * 0.4f * 100.0f, 1e-4f);  // in iron sight the player walks
    p->ExitIronSight(0);
    EXPECT_NEAR(p->GetMovementSpeed(100), 50.0f, 1e-4f);
}

TEST_F(Movement, FailingTheMissionTakesALivingPlayerOutOfTheSights)
{
    struct Case {
        char const* what;
        float health;
        bool inSightAfter;
    };
    for (Case k : {Case{"alive", 100.0f, false}, Case{"dead", 0.0f, true}}) {
        Character* p = Player();
        p->SetWeapons({p});
        p->SetCurrentWeaponIndex(0);
        p->EnterIronSight(0);
        // The health is set after the sights are raised, so the dead row starts out in iron sight
        // like the living one.
        p->SetHealthPoints(k.health);
        // The world is shared by both rows, so the failure of the first has to be taken back
        // before the second.
        world.SetMissionFailed(false);
        world.FailMission(true, -1);
        EXPECT_TRUE(world.IsMissionFailed()) << k.what;
        EXPECT_EQ(p->IsInIronSight(), k.inSightAfter) << k.what;
    }
    // Failing the mission must also work when there is no player to take out of the sights.
    world.SetPlayer(nullptr);
    world.SetMissionFailed(false);
    world.FailMission(true, -1);
    EXPECT_TRUE(world.IsMissionFailed());
}

TEST_F(Movement, SlideFromSprintSpeedDownToWalk)
{
    Character* p = Player();
    p->SetSliding(true);
    // The speed falls evenly over 1800 ms and the time passed counts already: after 1 ms it is
    // 0.6944 - 0.4444 / 1800, about 0.6942.
    EXPECT_NEAR(p->GetMovementSpeed(1), 0.6944444f - (0.6944444f - 0.25f) / 1800.0f, 1e-5f);
    // 1799 ms plus the 1 ms of the call reach the full 1800, where the walking speed of 0.25 is
    // left.
    p->SetSlideTime(1799);
    EXPECT_NEAR(p->GetMovementSpeed(1), 0.25f, 1e-5f);
}

TEST_F(Movement, SprintRampAndDecay)
{
    Character* p = Player();
    context.moveStick = 1.0f;
    p->SwitchSprintMode(true);
    EXPECT_TRUE(p->IsSprinting());
    EXPECT_TRUE(p->ShouldSprint());
    p->Update(250);
    EXPECT_EQ(p->GetSprintElapsed(), 250);
    // 250 of the 500 ms of the ramp give a blend of 0.5, halfway between running at 0.5 and
    // sprinting at 0.6944, about 0.597.
    EXPECT_NEAR(p->GetMovementSpeed(1), 0.5f + 0.5f * (0.6944444f - 0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(p->GetSprintBlend(), 0.5f);
    p->SwitchSprintMode(false);
    EXPECT_EQ(p->GetSprintDecay(), 250);
    // Sprinting again during the decay takes up the ramp at 250 instead of starting from 0, and
    // clears the decay.
    p->SwitchSprintMode(true);
    EXPECT_EQ(p->GetSprintElapsed(), 250);
    EXPECT_EQ(p->GetSprintDecay(), 0);
}

TEST_F(Movement, SprintWaitsForTheCamera)
{
    Character* p = Player();
    context.cameraInterpolating = true;
    p->SwitchSprintMode(true);
    // The request is refused while the camera interpolates, so sprint mode does not come on.
    EXPECT_FALSE(p->IsSprintMode());
}

TEST_F(Movement, StaminaEmptiesAfterTenSecondsAndRefillsAfterTheCooldown)
{
    Character* p = Player();
    p->SetHealthPoints(100.0f);
    context.moveStick = 1.0f;
    p->SwitchSprintMode(true);
    int elapsed = 0;
    // The bound of 20000 ends the loop if the stamina never runs out; the check on the elapsed
    // time then fails.
    while (p->GetSprintCooldown() == 0 && elapsed < 20000) {
        p->Update(100);
        elapsed += 100;
    }
    // Stamina of 100 used up in 10000 ms is 1 for each update of 100 ms.
    EXPECT_EQ(elapsed, 10000);
    EXPECT_EQ(p->GetSprintStamina(), 0.0f);
    EXPECT_EQ(p->GetSprintCooldown(), 3000);
    EXPECT_FALSE(p->IsSprintMode());
    bool exhaustedSound = false, breathing = false;
    // Running out of stamina asks for two sounds: 755 played once and 756 looped.
    for (auto const& s : context.m_sounds) {
        exhaustedSound = exhaustedSound || (s.id == 755 && s.kind == CharacterContext::SoundRequest::Play);
        breathing = breathing || (s.id == 756 && s.kind == CharacterContext::SoundRequest::PlayLooped);
    }
    EXPECT_TRUE(exhaustedSound);
    EXPECT_TRUE(breathing);
    // 29 updates make 2900 of the 3000 ms of cooldown with the stamina still at 0. The next one
    // completes it and refills all 100 at once.
    for (int t = 100; t < 3000; t += 100)
        p->Update(100);
    EXPECT_EQ(p->GetSprintStamina(), 0.0f);
    p->Update(100);
    EXPECT_EQ(p->GetSprintStamina(), 100.0f);
}

TEST_F(Movement, TurningSoldierSlowsAndPlaysSlower)
{
    Character* s = Soldier();
    s->SetMoveSpeed(1.0f);
    s->SetMoveStateTime(1000);
    // A turn of 120 degrees lowers the speed factor to 0.75 and the animation speed to 0.695, and
    // cuts the time in the move state from 1000 to 300.
    float const f = s->MoveSpeedFactor(120.0f * 3.14159265f / 180.0f, 100.0f);
    EXPECT_FLOAT_EQ(f, 0.75f);
    EXPECT_NEAR(s->GetMoveAnimSpeed(), 0.695f, 1e-5f);
    EXPECT_EQ(s->GetMoveStateTime(), 300);
}

TEST_F(Movement, StanceRules)
{
    Character* s = Soldier();
    s->Crouch(false);
    EXPECT_FALSE(s->IsCrouched());  // not allowed to crouch
    s->SetCharacterFlag(Character::CF_MAY_CROUCH, true);
    s->Crouch(false);
    EXPECT_TRUE(s->IsCrouched());
    EXPECT_TRUE(s->IsStanceChanged());
    // This flag overrules Stand and must be cleared again before the stance lock can be tested by
    // itself.
    s->SetCharacterFlag(Character::CF_KEEP_CROUCHED, true);
    s->Stand();
    EXPECT_TRUE(s->IsCrouched());
    s->SetCharacterFlag(static_cast<std::uint32_t>(Character::CF_KEEP_CROUCHED), false);
    // The value 2 flips the permission rather than setting it: the first call forbids a change of
    // stance, the same call below allows it again.
    s->SetCanChangeStance(2);
    s->Stand();
    EXPECT_TRUE(s->IsCrouched());
    s->SetCanChangeStance(2);
    s->Stand();
    EXPECT_FALSE(s->IsCrouched());
}

TEST_F(Movement, MoveTurnsInputByTheYaw)
{
    Character* s = Soldier();
    s->m_rotation.Y = 0.0f;
    EXPECT_TRUE(s->Move({0, 0, 1}));
    EXPECT_NEAR(s->GetMoveDir().Z, 1.0f, 1e-6f);
    // An empty input returns false and also clears the stored direction, so the soldier does not
    // drift on along the last one.
    EXPECT_FALSE(s->Move({0, 0, 0}));
    EXPECT_EQ(s->GetMoveDir(), GameObject::vec3());
    s->SetStunTime(100);
    s->Move({0, 0, 1});
    // While the stun time runs, a full input yields a quarter of the speed.
    EXPECT_FLOAT_EQ(s->GetMoveSpeed(), 0.25f);
}

TEST_F(Movement, JumpDownVelocityAndLanding)
{
    world.SetStepHeight(50);
    Character* s = Soldier();
    s->StartJumpDown({100, 0, 0});
    EXPECT_FLOAT_EQ(s->GetJumpVelocity().X, 300.0f);
    EXPECT_FLOAT_EQ(s->GetJumpVelocity().Y, 500.0f);
    EXPECT_TRUE(s->IsJumpingDown());
    // A drop of 40 with a step height of 50 is no landing.
    s->SetFloorHeight(-40.0f);
    EXPECT_FALSE(s->Land(30, false));
    s->SetFloorHeight(-200.0f);
    s->m_position.Y = -170.0f;
    // From -160 to the present -170 is a fall of only 10, and the landing kind stays at -1.
    s->SetJumpStartY(-160);
    EXPECT_TRUE(s->Land(30, false));
    EXPECT_FALSE(s->IsJumpingDown());
    EXPECT_EQ(s->GetLandingKind(), -1);
}

TEST_F(Movement, WarpsFarAreInstantNearAreTimed)
{
    Character* s = Soldier();
    s->WarpToPos({1600, 0, 0}, {0, 1, 0}, 0, false, false);
    EXPECT_EQ(s->m_position, GameObject::vec3(1600, 0, 0));
    // An elapsed time of -1 means that no timed warp is running: the soldier is already at the
    // target.
    EXPECT_EQ(s->m_warpElapsed, -1);
    // This warp covers 1400 from where the first one ended, so it starts a timer at 0 and runs for
    // 500 ms.
    s->WarpToPos({1600 + 1400, 0, 0}, {0.3f, 1, 0.2f}, 0, true, false);
    EXPECT_EQ(s->m_warpElapsed, 0);
    EXPECT_EQ(s->m_warpDuration, 500);
    // Only the yaw of the requested rotation is kept; the pitch of 0.3 and the roll of 0.2 are
    // dropped.
    EXPECT_EQ(s->m_warpToRotation, GameObject::vec3(0, 1, 0));
}

TEST_F(Movement, ZoneCounters)
{
    Character* s = Soldier();
    s->EnterAntiJumpZone(false);
    s->ExitAntiJumpZone(false);
    // One exit more than entries must not push the count below zero, or the next zone entered
    // would go unnoticed.
    s->ExitAntiJumpZone(false);
    EXPECT_EQ(s->GetAntiJumpZones(), 0);
    s->EnterJammerZone();
    s->EnterJammerZone();
    // Zones are counted, so leaving one of two overlapping jammers still leaves the radar jammed.
    s->ExitJammerZone();
    EXPECT_TRUE(s->IsRadarJammed());
    s->ExitJammerZone();
    EXPECT_FALSE(s->IsRadarJammed());
}

TEST_F(Movement, TimedTurnLandsOnTheTarget)
{
    Character* s = Soldier();
    Character* t = Soldier("target");
    t->m_position = {100, 0, 0};  // yaw atan2(0, 100) - pi/2
    s->FaceObject(t, 90);         // 90 degrees a second
    s->Update(500);
    // Half a second at 90 degrees a second turns 45 degrees, half the way to the target at -90.
    EXPECT_NEAR(s->m_rotation.Y, -0.7853982f, 1e-4f);
    EXPECT_GT(s->GetTurnRate(), 0.0f);
    // Five seconds would be enough for 450 degrees, but the turn stops exactly at the target yaw
    // and sets its rate to 0.
    s->Update(5000);
    EXPECT_FLOAT_EQ(s->m_rotation.Y, -1.5707964f);
    EXPECT_EQ(s->GetTurnRate(), 0.0f);
    s->m_target = t;
    EXPECT_TRUE(s->IsFacingTarget());
}

TEST(Facing, SlavePitchSteps)
{
    // The four bits are read as a signed number from -8 to 7, and each step is 150 / 15 = 10
    // degrees. Starting from -80, nibble 0 is eight steps up and gives 0 degrees.
    EXPECT_NEAR(Character::SlavePitchFromNibble(8), -1.3962634f, 1e-6f);   // -8: -80 degrees
    EXPECT_NEAR(Character::SlavePitchFromNibble(0), 8 * 2.6179938f / 15 - 1.3962634f, 1e-6f);
    EXPECT_NEAR(Character::SlavePitchFromNibble(7), 1.2217305f, 1e-6f);    // capped at +70
}

}  // namespace

namespace {

TEST_F(Movement, MoveStateTurnsTheWayIntoAnimationSpeed)
{
    Structs::GameObjectState record;
    // The speed of the state record is a percentage: 80 scales the animation speed by 0.8, so
    // 0.695 becomes 0.556.
    record.speed = 80;
    MoveState state(record);
    Character* s = Soldier();
    s->SetMoveSpeed(1.0f);
    s->SetMoveStateTime(1000);
    s->SetModelYaw(0.0f);
    s->SetObjectiveYaw(120.0f * 3.14159265f / 180.0f);
    // Positive yaw turns towards -x, so 120 degrees over 1000 units is (-866, 0, -500), in
    // agreement with the objective yaw set above.
    s->SetObjectivePos({-866.0f, 0.0f, -500.0f});  // the objective 1000 units away that way
    s->UpdateMove(state);
    EXPECT_NEAR(s->GetMoveAnimSpeed(), 0.695f * 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(s->m_rotation.Y, s->GetObjectiveYaw());  // no shoot target: it looks along its way
    // Straight ahead from a standing start the ramp holds the speed at 0.45 at first.
    s->SetMoveStateTime(0);
    s->SetObjectiveYaw(0.0f);
    s->SetObjectivePos({0.0f, 0.0f, 1000.0f});
    s->UpdateMove(state);
    EXPECT_NEAR(s->GetMoveAnimSpeed(), 0.9f * 0.8f, 1e-5f);
}

TEST_F(Movement, FirstMatchSpawnIsHiddenAndWaits)
{
    Character* p = Player();
    p->SetMaxHealthPoints(100);
    p->FirstSpawnMP();
    EXPECT_TRUE(p->IsWaitingForFirstSpawnMP());
    EXPECT_FALSE(p->m_flags & GameObject::VISIBLE);
    // The maximum of 100 is kept as the base value, so it is not lost while the hidden player
    // waits with no health.
    EXPECT_EQ(p->GetBaseMaxHealthPoints(), 100);
    EXPECT_EQ(p->GetHealthPoints(), 0.0f);  // respawned at the zero maximum
}

// Where a soldier looks while it moves: where it steers on the run into its own cover, along its
// way to the alarm, else at its shoot target, else at the enemy it lost, else along its way.
TEST_F(Movement, AMovingSoldierFacesItsCoverWayTheAlarmWayOrItsEnemy)
{
    // The order must match the array of expected yaws at the end of the loop, which is indexed by
    // these values.
    enum Facing { kSteer, kObjective, kShoot, kLost, kKept };
    enum Goal { kNone, kCover, kAlarm };
    // The rows show what comes first. An active command or the keep-standing flag leaves the yaw
    // alone. The way to the alarm wins over a shoot target and a timed turn. A run into cover
    // follows the steer point unless the soldier advances firing or a timed turn is on. With no
    // goal it is the shoot target, then the lost enemy, then the way.
    struct Case {
        Goal goal;
        bool shootTarget, lostEnemy, advanceFiring, turning, keepsStanding;
        int command;
        Facing facing;
    } const cases[] = {
        {kNone, true, true, false, false, false, 0, kShoot},
        {kNone, false, true, false, false, false, 0, kLost},
        {kNone, false, false, false, false, false, 0, kObjective},
        {kCover, true, true, false, false, false, 0, kSteer},
        {kCover, false, false, false, false, false, 0, kSteer},
        {kCover, true, false, true, false, false, 0, kShoot},   // advancing while firing
        {kCover, true, false, false, true, false, 0, kKept},    // a timed turn has the say
        {kAlarm, true, true, false, false, false, 0, kObjective},
        {kAlarm, true, false, false, true, false, 0, kObjective},
        {kNone, true, false, false, false, true, 0, kKept},
        {kCover, true, false, false, false, false, 1, kKept},
        {kNone, true, false, false, false, false, 1, kKept},
    };
    Structs::GameObjectState record;
    record.speed = 100;
    MoveState state(record);
    int row = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << row++);
        Character* s = Soldier();
        Character* enemy = Soldier("enemy");
        Character* lost = Soldier("lost");
        GameObject goal(0, nullptr, &world);
        // The goal lies on the diagonal, a way shared with neither the enemy on +z, the lost one
        // on -x nor the steer point on +x, so each facing gives a yaw of its own.
        goal.m_position = {700, 0, 700};
        enemy->m_position = {0, 0, 1000};
        lost->m_position = {-1000, 0, 0};
        // A starting yaw that none of the targets would produce, so finding 3.0 afterwards means
        // the soldier was not turned.
        s->m_rotation.Y = 3.0f;
        s->SetHasSteerPoint(true);
        s->SetSteerPoint({1000, 0, 0});
        s->SetActiveCommand(c.command);
        if (c.goal == kCover)
            s->SetCoverObject(&goal);
        if (c.goal == kAlarm)
            s->SetAlarm(&goal);
        if (c.goal != kNone)
            s->SetTarget(&goal);
        if (c.shootTarget)
            s->SetShootTarget(enemy);
        if (c.lostEnemy)
            s->SetLastShootTarget(lost);
        s->SetAdvanceFiring(c.advanceFiring);
        // A turn rate other than 0 is what marks a timed turn as running.
        if (c.turning)
            s->SetTurnRate(0.001f);
        if (c.keepsStanding)
            s->SetCharacterFlag(Character::CF_KEEP_STANDING, true);
        s->UpdateMove(state);
        float const half = 1.5707964f;
        // Built after UpdateMove so that it reads the objective yaw of this update. Towards +x is
        // minus a quarter turn, towards -x plus a quarter turn.
        float const expected[] = {-half, s->GetObjectiveYaw(), 0.0f, half, 3.0f};
        EXPECT_NEAR(s->m_rotation.Y, expected[c.facing], 1e-4f);
        if (c.facing == kObjective && c.shootTarget) {
            EXPECT_GT(std::fabs(s->GetObjectiveYaw()), 0.1f) << "the objective lies another way than the enemy";
        }
        // The goal is a local of this pass, so every pointer to it is cleared before it goes, and
        // the characters are let go before they are unspawned.
        s->ClearShootTarget();
        s->SetTarget(nullptr);
        s->SetCoverObject(nullptr);
        s->SetAlarm(nullptr);
        s->SetLastShootTarget(nullptr);
        for (Character* gone : {s, enemy, lost})
            gone->Unspawn(false);
    }
}

}  // namespace
