// The vehicle: its record, the steering and speed integrator, the hard turn, braking to a stop at
// the last objective, the body springs, the chain of explosions, its sounds and script operations.
#include "Core/MathConstants.h"
#include "VehicleFixture.h"

#include "Vehicles/Vehicle.h"
#include "World/States/MoveState.h"

#include <cmath>

namespace {

// Each test builds its vehicle through the game-data writer and reader, so the record conversion
// is part of the setup. Tests then set members such as m_speed or m_steer by hand and call one
// update step, or Drive for the AI and integrator together, which keeps expected values computable
// from the record and the frame time.
struct VehicleTest : TurretWorld {
    // A forward vehicle of base speed 1.0: top speed 100 %, accel 50 %, decel 100 %, steering
    // limit 30 degrees at 90 degrees per second both ways, hard turns down to 50 %.
    Vehicle* Make(std::map<int, int> values = {})
    {
        // Fields 6 and 11 are sound ids and need an explicit -1 for no sound: ReadVehicleRecord
        // fills an absent field with 0, and 0 is a valid sound id. Other fields left out here,
        // such as the springs, do start at 0.
        std::map<int, int> v = {{1, 50}, {5, 100}, {6, -1}, {9, 30}, {10, 50}, {11, -1}, {25, 100}, {26, 90}, {27, 90}};
        // A test's values replace the defaults field by field, so it names only the fields it is
        // about.
        for (auto const& [k, value] : values)
            v[k] = value;
        auto* vehicle = new Vehicle(GameObject::kTypeVehicle, nullptr, &world, &context);
        vehicle->Load(ReadVehicleRecord(v));
        // The record gives accel and top speed as shares; this base speed is what they scale. Its
        // sign is the driving direction, which the backward test flips after Make.
        vehicle->SetMoveSpeed(1.0f);
        manager.Add(vehicle, false);
        return vehicle;
    }
    // Frames of the driving AI and the integrator.
    static void Drive(Vehicle* v, int frames, int ms = 100)
    {
        // The AI step goes first because it sets m_throttle and moves m_steer, and the integrator
        // turns both into speed and heading within the same frame.
        for (int i = 0; i < frames; ++i) {
            v->UpdateDrivingAI(ms);
            v->UpdatePhysics(ms);
        }
    }
    // In most tests its only role is to be a non-null m_target, since a vehicle without a target
    // gets throttle 0.
    GameObject target{0, nullptr, &world};
};

TEST_F(VehicleTest, RecordValuesInOrder)
{
    // Apart from 30 and 45, which occur twice, the 27 values all differ, so two swapped fields
    // show up as a wrong member.
    Vehicle* v = Make({{1, 150}, {2, 40}, {3, 7}, {4, 8}, {5, 60}, {6, 901}, {7, 300}, {8, 1}, {9, 45},
                       {10, 30}, {11, 902}, {12, 250}, {13, 600}, {14, 20}, {15, 3}, {16, 10}, {17, 30},
                       {18, 90}, {19, 5}, {20, 4}, {21, 25}, {22, 80}, {23, 6}, {24, 0}, {25, 120}, {26, 45},
                       {27, 180}});
    EXPECT_FLOAT_EQ(v->m_accel, 1.5f);
    // The brake is recorded as a positive percentage but kept as a negative throttle: 40 becomes
    // -0.4.
    EXPECT_FLOAT_EQ(v->m_brakeThrottle, -0.4f);
    // A second copy is kept because script operation 120 can change m_brakeThrottle during play; a
    // respawn goes back to the record's value.
    EXPECT_FLOAT_EQ(v->m_initialBrakeThrottle, -0.4f);
    EXPECT_FLOAT_EQ(v->m_hitPitchImpulse, 7.0f);
    EXPECT_FLOAT_EQ(v->m_hitRollImpulse, 8.0f);
    EXPECT_FLOAT_EQ(v->m_decel, 0.6f);
    EXPECT_EQ(v->m_engineSound, 901);
    EXPECT_EQ(v->m_soundRange, 300);
    EXPECT_TRUE(v->m_enginePitchLocked);
    EXPECT_NEAR(v->m_maxSteer, 45 * kPi / 180, 1e-6f);
    EXPECT_FLOAT_EQ(v->m_turnSpeedFactor, 0.3f);
    EXPECT_EQ(v->m_engine2Sound, 902);
    EXPECT_FLOAT_EQ(v->m_reachDistance, 250.0f);
    EXPECT_FLOAT_EQ(v->m_passDistance, 600.0f);
    // The drift spring has a single damping field, 14, which fills both the moving and the stopped
    // value. The pitch and roll springs have one field for each: 17 and 18, 21 and 22.
    EXPECT_FLOAT_EQ(v->m_drift.damping, 0.2f);
    EXPECT_FLOAT_EQ(v->m_drift.dampingStopped, 0.2f);
    EXPECT_FLOAT_EQ(v->m_drift.stiffness, 3.0f);
    EXPECT_NEAR(v->m_drift.maxAngle, 10 * kPi / 180, 1e-6f);
    EXPECT_FLOAT_EQ(v->m_pitchSpring.damping, 0.3f);
    EXPECT_FLOAT_EQ(v->m_pitchSpring.dampingStopped, 0.9f);
    EXPECT_FLOAT_EQ(v->m_pitchSpring.stiffness, 5.0f);
    EXPECT_NEAR(v->m_pitchSpring.maxAngle, 4 * kPi / 180, 1e-6f);
    EXPECT_FLOAT_EQ(v->m_rollSpring.damping, 0.25f);
    EXPECT_FLOAT_EQ(v->m_rollSpring.dampingStopped, 0.8f);
    EXPECT_FLOAT_EQ(v->m_rollSpring.stiffness, 6.0f);
    EXPECT_FLOAT_EQ(v->m_rollSpring.maxAngle, 0.0f);
    EXPECT_FLOAT_EQ(v->m_maxSpeedFactor, 1.2f);
    EXPECT_NEAR(v->m_steerReturnRate, 45 * kPi / 180, 1e-6f);
    EXPECT_NEAR(v->m_steerOutRate, kPi, 1e-6f);
    EXPECT_TRUE(v->m_hasBody);
    EXPECT_FLOAT_EQ(v->GetHealthPoints(), 500.0f);
    EXPECT_FALSE(v->IsHuman());
    // The default record leaves the spring fields 14 to 24 at 0, and such a vehicle counts as
    // having no body.
    EXPECT_FALSE(Make()->m_hasBody);
}

TEST_F(VehicleTest, FullSpeedAfterTwoSeconds)
{
    Vehicle* v = Make();
    v->m_target = &target;
    // Accel 0.5 on base speed 1.0 adds 0.05 per 100 ms frame: 0.5 after ten frames and 1.0 after
    // twenty. The last ten frames would reach 1.5, so they show the cap at top speed.
    Drive(v, 10);
    EXPECT_NEAR(v->m_speed, 0.5f, 1e-5f);
    Drive(v, 10);
    EXPECT_NEAR(v->m_speed, 1.0f, 1e-5f);
    Drive(v, 10);
    EXPECT_FLOAT_EQ(v->m_speed, 1.0f);
    // Without a target the throttle is 0 and the speed holds.
    v->m_target = nullptr;
    Drive(v, 5);
    EXPECT_FLOAT_EQ(v->m_throttle, 0.0f);
    EXPECT_FLOAT_EQ(v->m_speed, 1.0f);
}

TEST_F(VehicleTest, SteeringFollowsTheObjectiveAtItsRates)
{
    // Different return and outward rates, 45 and 90 degrees per second, make it visible which of
    // the two a frame used.
    Vehicle* v = Make({{26, 45}, {27, 90}});
    float const limit = 30 * kPi / 180;
    // 1 radian is about 57 degrees, well past the 30 degree limit, so the steering keeps moving
    // outward until the limit stops it.
    v->SetObjectiveYaw(1.0f);
    v->UpdateDrivingAI(100);
    EXPECT_NEAR(v->m_steer, 9 * kPi / 180, 1e-5f);  // away from the centre at 90 degrees/s
    // Ten more frames at 9 degrees would bring the steering to 99 degrees; it must stay at 30.
    for (int i = 0; i < 10; ++i)
        v->UpdateDrivingAI(100);
    EXPECT_NEAR(v->m_steer, limit, 1e-5f);
    v->SetObjectiveYaw(0.0f);
    v->UpdateDrivingAI(100);
    EXPECT_NEAR(v->m_steer, limit - 4.5f * kPi / 180, 1e-5f);  // back toward it at 45
}

TEST_F(VehicleTest, HardTurnSlowsTowardTheTurnSpeed)
{
    float const limit = 30 * kPi / 180;
    struct Row {
        float share;   // steering as a share of its limit
        bool hard;
        float after;   // speed after 1 s at full speed
    } const rows[] = {{0.3f, true, 0.7f}, {0.1f, false, 1.0f}, {1.0f, true, 0.5f}};
    for (Row const& r : rows) {
        // 1000 degrees per second is 100 degrees per frame, more than the whole steering range, so
        // the steering is at its objective from the first frame and the share is constant.
        Vehicle* v = Make({{26, 1000}, {27, 1000}});
        v->m_target = &target;
        v->m_speed = 1.0f;
        // The objective is a heading, so with the vehicle's own heading at 0 it equals the
        // steering angle wanted.
        v->SetObjectiveYaw(r.share * limit);
        v->m_rotation.Y = 0.0f;
        float lowest = 1.0f;
        for (int i = 0; i < 10; ++i) {
            // Hold the heading: only the integrator's speed is measured here.
            v->m_rotation.Y = 0.0f;
            Drive(v, 1);
            // The lowest speed is kept as well as the last one, so a dip below the turn speed that
            // recovers before the end still fails.
            lowest = std::min(lowest, v->m_speed);
        }
        EXPECT_EQ(v->m_hardTurn, r.hard) << r.share;
        EXPECT_NEAR(v->m_speed, r.after, 1e-4f) << r.share;
        EXPECT_GE(lowest, 0.5f - 1e-6f);
    }
}

TEST_F(VehicleTest, YawTurnsWithSteeringAndSpeed)
{
    Vehicle* v = Make();
    v->m_speed = 0.5f;
    v->m_steer = 0.2f;
    v->m_maxSpeedFactor = 1.0f;
    // Only the integrator runs, since the AI step would move the hand-set steering toward the
    // objective. The expected yaw is 0.2 x 4 x 0.5 x 0.1 s = 0.04 radians.
    v->UpdatePhysics(100);
    EXPECT_NEAR(v->m_rotation.Y, 0.2f * 4.0f * 0.5f * 0.1f, 1e-6f);
}

TEST_F(VehicleTest, BrakesAtTheLastObjectiveAndReportsItReachedWhenStopped)
{
    Vehicle* v = Make({{2, 50}, {12, 100}});
    v->m_target = &target;
    v->m_speed = 1.0f;
    v->SetObjectivePos({0, 0, 80});
    // The objective is 80 away and the reach is 100, but the vehicle is still moving. The query
    // answers false and starts the braking itself, so calling it has a side effect.
    EXPECT_FALSE(v->IsObjectiveReached());
    EXPECT_TRUE(v->m_braking);
    int frames = 0;
    // The query is asked again after each frame, and the bound of 100 frames ends the loop if the
    // vehicle fails to stop.
    while (!v->IsObjectiveReached() && frames < 100) {
        Drive(v, 1);
        ++frames;
    }
    EXPECT_FLOAT_EQ(v->m_throttle, -0.5f);
    EXPECT_EQ(frames, 20);  // 1.0 to 0 at 0.5 per second
    EXPECT_FLOAT_EQ(v->m_speed, 0.0f);
    EXPECT_FALSE(v->m_braking);
}

TEST_F(VehicleTest, ObjectiveReachedWithinReachOrOncePassed)
{
    Vehicle* v = Make({{12, 100}, {13, 300}});
    struct Row {
        GameObject::vec3 objective;
        float baseSpeed;
        bool reached;
    } const rows[] = {
        {{0, 0, 90}, 1.0f, true},     {{0, 0, 200}, 1.0f, false},  {{0, 0, -200}, 1.0f, true},
        {{0, 0, -400}, 1.0f, false},  {{0, 0, 200}, -1.0f, true},  {{0, 0, -200}, -1.0f, false},
    };
    for (Row const& r : rows) {
        v->SetObjectivePos(r.objective);
        v->SetMoveSpeed(r.baseSpeed);
        EXPECT_EQ(v->IsObjectiveReached(), r.reached) << r.objective.Z << " " << r.baseSpeed;
        // The vehicle stands still and its record has no brake value, so reaching the objective
        // starts no braking, unlike in the test above.
        EXPECT_FALSE(v->m_braking);
    }
    // Reach 0 turns the reach test off.
    Vehicle* off = Make({{12, 0}, {13, 0}});
    off->SetObjectivePos({0, 0, 1});
    EXPECT_FALSE(off->IsObjectiveReached());
}

TEST_F(VehicleTest, NewObjectiveEndsTheBraking)
{
    Vehicle* v = Make({{2, 50}, {12, 100}});
    v->m_speed = 1.0f;
    v->SetObjectivePos({0, 0, 50});
    ASSERT_FALSE(v->IsObjectiveReached());
    ASSERT_TRUE(v->m_braking);
    v->SetObjectivePos({0, 0, 5000});
    // The braking flag is looked at only after a whole Update with the new objective, which lies
    // far outside the reach of 100.
    v->Update(33);
    EXPECT_FALSE(v->m_braking);
}

TEST_F(VehicleTest, BackwardVehicleStaysAtOrBelowZero)
{
    Vehicle* v = Make();
    v->SetMoveSpeed(-1.0f);
    v->m_target = &target;
    // Three seconds at 0.5 per second would give -1.5, so the cap at top speed holds for the
    // negative direction too.
    Drive(v, 30);
    EXPECT_NEAR(v->m_speed, -1.0f, 1e-5f);
    v->m_speed = 0.3f;
    // With no target the throttle is 0, so the drop from 0.3 to 0 in one frame comes from the
    // direction limit and not from driving.
    v->m_target = nullptr;
    Drive(v, 1);
    EXPECT_FLOAT_EQ(v->m_speed, 0.0f);
}

// The spring needs no world or record, so it is tested without the fixture.
TEST(VehicleSpring, ClampsAndSettles)
{
    Vehicle::Spring s;
    s.stiffness = 50.0f;
    s.damping = 2.0f;
    s.dampingStopped = 8.0f;
    s.maxAngle = 0.2f;
    s.Impulse(40.0f);
    // The impulse is large enough to drive the position into its stop at 1 within one frame. The
    // stop also takes away the velocity, and the angle is the position times maxAngle: 1 x 0.2.
    s.Update(100, false);
    EXPECT_FLOAT_EQ(s.position, 1.0f);
    EXPECT_FLOAT_EQ(s.velocity, 0.0f);
    EXPECT_FLOAT_EQ(s.Angle(), 0.2f);
    for (int i = 0; i < 300; ++i)
        s.Update(33, false);
    EXPECT_NEAR(s.position, 0.0f, 0.02f);
    // Damping stops the spring without pushing it back: a huge damping leaves no velocity.
    s.Reset();
    s.dampingStopped = 1e6f;
    s.Impulse(1.0f);
    // True selects dampingStopped. 1e6 over 33 ms is a factor of 33000, which would throw the
    // velocity far to the other side if it were simply subtracted. The position stays at 0 as
    // well, so the damping acts before the velocity moves the spring.
    s.Update(33, true);
    EXPECT_FLOAT_EQ(s.velocity, 0.0f);
    EXPECT_FLOAT_EQ(s.position, 0.0f);
}

TEST_F(VehicleTest, HitFromTheLeftRollsTheBodyAndTheSpringBringsItBack)
{
    Vehicle* v = Make({{4, 3}, {19, 40}, {21, 300}, {22, 300}, {23, 40}, {24, 10}});
    // The record has no mesh, so the flag for the body node is set by hand.
    v->m_hasBodyNode = true;
    GameObject attacker(0, nullptr, &world);
    attacker.m_position = {-500, 0, 0};
    v->SetLastAttacker(&attacker);
    // The hit reaches the body through a pending flinch. UpdateBody uses it up, so one hit gives
    // one impulse.
    v->ForceFlinchType(Character::FLINCH_SMALL);
    v->UpdateBody(33);
    EXPECT_FALSE(v->ShouldFlinch());
    EXPECT_GT(v->m_rollSpring.position, 0.0f);
    // The roll spring's sign is opposite to the body's Z rotation.
    EXPECT_LT(v->m_bodyRotation.Z, 0.0f);
    EXPECT_FLOAT_EQ(v->m_pitchSpring.position, 0.0f);
    for (int i = 0; i < 300; ++i)
        v->UpdateBody(33);
    EXPECT_NEAR(v->m_rollSpring.position, 0.0f, 0.01f);
}

TEST_F(VehicleTest, AccelerationTiltsThePitchSpring)
{
    Vehicle* v = Make({{19, 40}, {20, 5}});
    v->m_hasBodyNode = true;
    v->m_speed = 0.0f;
    // This first call only gives the vehicle a previous speed of 0 to measure the change from.
    v->UpdateBody(100);
    v->m_speed = 0.05f;
    v->UpdateBody(100);
    // 0.05 gained in 100 ms is 0.5 per second, which becomes the spring's target. The next step
    // gains 0.95, or 9.5 per second, and the target is capped at 1.
    EXPECT_FLOAT_EQ(v->m_pitchSpring.target, 0.5f);
    v->m_speed = 1.0f;
    v->UpdateBody(100);
    EXPECT_FLOAT_EQ(v->m_pitchSpring.target, 1.0f);
}

TEST_F(VehicleTest, ExplosionsEveryFourHundredMsWithinTheirBox)
{
    Vehicle* v = Make();
    v->m_position = {1000, 0, 2000};
    v->m_rotation.Y = kPi / 2;
    std::vector<GameObject*> blasts;
    for (int i = 0; i < 3; ++i)
        blasts.push_back(Pooled(Vehicle::kExplosionMetatype));
    // The rolls are drawn from 0 up and then shifted by -25 for x and -500 for z, so these three
    // give the local offset (24, 149, 499), the far corner of the box.
    context.Script({24 + 25, 149, 499 + 500});
    v->StopAndExplode();
    EXPECT_FALSE(v->m_soundEnabled);
    // The first explosion comes with the first update after StopAndExplode; the 400 ms spacing
    // counts from there, which puts the next two at frames 4 and 8.
    v->UpdateExplosion(100);
    // Local (24, 149, 499) turned by a quarter: x = 24 cos - 499 sin, z = 24 sin + 499 cos.
    EXPECT_NEAR(blasts[0]->GetPosition().X, 1000.0f - 499.0f, 1e-2f);
    EXPECT_NEAR(blasts[0]->GetPosition().Y, 149.0f, 1e-3f);
    EXPECT_NEAR(blasts[0]->GetPosition().Z, 2000.0f + 24.0f, 1e-2f);
    EXPECT_FALSE(blasts[0]->IsUnspawned());
    auto spawned = [&] {
        return std::count_if(blasts.begin(), blasts.end(), [](GameObject* b) { return !b->IsUnspawned(); });
    };
    std::vector<int> spawnFrames;
    for (int frame = 1; frame <= 8; ++frame) {
        auto const before = spawned();
        v->UpdateExplosion(100);
        auto const after = spawned();
        if (after > before)
            spawnFrames.push_back(frame);
    }
    EXPECT_EQ(spawnFrames, (std::vector<int>{4, 8}));
    // The later two explosions use unscripted rolls, so only the bounds are checked. The turn
    // about Y keeps the horizontal distance, which is at most that of the box corner, about 499.6.
    for (GameObject* b : blasts) {
        GameObject::vec3 const d = b->GetPosition() - v->GetPosition();
        EXPECT_LE(std::fabs(d.Y), 149.0f);
        EXPECT_LE(std::sqrt(d.X * d.X + d.Z * d.Z), std::sqrt(24.0f * 24.0f + 499.0f * 499.0f) + 1e-2f);
    }
    // An exploding vehicle brakes hard to a stop.
    v->m_speed = 1.0f;
    Drive(v, 1);
    // The default record's brake value is 0, so this throttle comes from the exploding state
    // alone.
    EXPECT_FLOAT_EQ(v->m_throttle, -5.0f);
}

TEST_F(VehicleTest, EngineLoopPitchFollowsSpeedAndSteering)
{
    Vehicle* v = Make({{6, 901}, {7, 300}});
    v->UpdateSound(33);
    VehicleSoundEmitter const& e = v->m_engineEmitter;
    EXPECT_TRUE(e.IsPlaying());
    EXPECT_EQ(e.SoundId(), 901);
    EXPECT_TRUE(e.IsLooped());
    EXPECT_EQ(e.LastFadeMs(), 2000);
    EXPECT_FLOAT_EQ(e.Range(), 300.0f);
    EXPECT_FLOAT_EQ(e.Pitch(), 1.0f);
    // At top speed going straight the pitch climbs 0.001 per ms toward 2.
    v->m_maxSpeedFactor = 1.0f;
    v->m_actualSpeed = 1.0f;
    v->UpdateSound(100);
    EXPECT_NEAR(e.Pitch(), 1.1f, 1e-5f);
    // Two more seconds allow a climb of 2.0 where 0.9 is left, so the pitch must stop at 2.
    for (int i = 0; i < 20; ++i)
        v->UpdateSound(100);
    EXPECT_NEAR(e.Pitch(), 2.0f, 1e-5f);
    // Hard steering pulls it down to 1: 2 - |2 x 0.5 x 1|.
    v->m_steer = 0.5f;
    for (int i = 0; i < 20; ++i)
        v->UpdateSound(100);
    EXPECT_NEAR(e.Pitch(), 1.0f, 1e-5f);
    // Pitch changes act on the running loop; the emitter is started just once.
    EXPECT_EQ(e.Starts(), 1);
    // A locked engine keeps the pitch it has.
    v->m_enginePitchLocked = true;
    v->m_steer = 0.0f;
    v->UpdateSound(100);
    EXPECT_NEAR(e.Pitch(), 1.0f, 1e-5f);
    // The lock holds back only what the emitter is given: the vehicle's own pitch value still
    // climbs by 0.1 in this frame.
    EXPECT_NEAR(v->m_enginePitch, 1.1f, 1e-5f);
    v->StopSound();
    EXPECT_FALSE(e.IsPlaying());
    EXPECT_EQ(e.LastFadeMs(), 2000);
    // An update after StopSound must not start the loop again.
    v->UpdateSound(200);
    EXPECT_FALSE(e.IsPlaying());
}

TEST_F(VehicleTest, SpeedLoopGainSkidAndGun)
{
    Vehicle* v = Make({{11, 902}});
    v->m_maxSpeedFactor = 1.0f;
    v->m_actualSpeed = 1.0f;
    v->UpdateSound(33);
    VehicleSoundEmitter const& loop = v->m_speedEmitter;
    EXPECT_TRUE(loop.IsPlaying());
    EXPECT_EQ(loop.SoundId(), 902);
    // The level creeps up by a fifteenth per frame; the gain follows in steps above 0.1.
    EXPECT_FLOAT_EQ(loop.Gain(), 0.0f);
    // After the first frame the level is 1/15, about 0.067, too small a step to pass on. The
    // second frame brings it to 0.133, which exceeds 0.1 and becomes the gain.
    for (int i = 0; i < 2; ++i)
        v->UpdateSound(33);
    EXPECT_GT(loop.Gain(), 0.1f);
    for (int i = 0; i < 100; ++i)
        v->UpdateSound(33);
    EXPECT_FLOAT_EQ(loop.Gain(), 1.0f);

    v->SetCharacterFlag(Vehicle::kSkids, true);
    // The skid needs the flag and enough steering: 0.1 radians is too little, 0.2 starts it once.
    v->m_steer = 0.1f;
    v->UpdateSound(33);
    EXPECT_EQ(v->m_skidEmitter.Starts(), 0);
    v->m_steer = 0.2f;
    v->UpdateSound(33);
    EXPECT_EQ(v->m_skidEmitter.Starts(), 1);
    EXPECT_EQ(v->m_skidEmitter.SoundId(), Vehicle::kSkidSound);
    EXPECT_FALSE(v->m_skidEmitter.IsLooped());

    Vehicle* gun = Make();
    // The gun loop needs both the armed metatype and the shoot action, so the first update stays
    // silent.
    gun->m_metatype = Vehicle::kArmedMetatype;
    gun->m_position = {500, 100, -300};
    gun->UpdateSound(33);
    EXPECT_FALSE(gun->m_gunEmitter.IsPlaying());
    gun->SetAction(Character::ACTION_SHOOT);
    gun->UpdateSound(33);
    EXPECT_TRUE(gun->m_gunEmitter.IsPlaying());
    EXPECT_EQ(gun->m_gunEmitter.SoundId(), Vehicle::kGunSound);
    EXPECT_FLOAT_EQ(gun->m_gunEmitter.Gain(), 0.5f);
    EXPECT_FLOAT_EQ(gun->m_gunEmitter.Range(), 250.0f);
    // Emitter positions are a hundredth of world units: 500 becomes 5.
    EXPECT_FLOAT_EQ(gun->m_gunEmitter.Position().X, 5.0f);
    gun->ProcessScriptInstruction(116, 0);
    EXPECT_FALSE(gun->m_gunEmitter.IsPlaying());
}

TEST_F(VehicleTest, ScriptOperations)
{
    Vehicle* v = Make({{25, 200}});
    v->ProcessScriptInstruction(117, 0);
    EXPECT_EQ(v->m_autoFireInterval, 100);
    EXPECT_EQ(v->m_autoFireTimer, 0);
    v->ProcessScriptInstruction(118, 3);
    // Any nonzero argument is meant as a lock here; 3 stands in for that.
    EXPECT_TRUE(v->m_enginePitchLocked);
    v->ProcessScriptInstruction(118, 0);
    EXPECT_FALSE(v->m_enginePitchLocked);
    v->ProcessScriptInstruction(119, 50);
    EXPECT_FLOAT_EQ(v->m_speed, 1.0f);  // half of 200 % of 1.0
    v->ProcessScriptInstruction(120, 30);
    EXPECT_FLOAT_EQ(v->m_brakeThrottle, -0.3f);
    v->ProcessScriptInstruction(115, 0);
    EXPECT_FALSE(v->m_soundEnabled);
    v->ProcessScriptInstruction(114, 0);
    EXPECT_TRUE(v->m_soundEnabled);
}

TEST_F(VehicleTest, RespawnClearsTheRide)
{
    Vehicle* v = Make({{2, 50}, {19, 40}, {20, 5}});
    v->StopAndExplode();
    v->m_braking = true;
    // A brake value as a script could leave it; the respawn must bring back -0.5 from the record's
    // 50.
    v->m_brakeThrottle = -0.9f;
    v->m_autoFireInterval = 100;
    v->m_pitchSpring.position = 0.5f;
    v->Respawn();
    EXPECT_FALSE(v->m_exploding);
    EXPECT_FALSE(v->m_braking);
    EXPECT_TRUE(v->m_soundEnabled);
    EXPECT_FLOAT_EQ(v->m_brakeThrottle, -0.5f);
    EXPECT_EQ(v->m_autoFireInterval, -1);
    EXPECT_FLOAT_EQ(v->m_pitchSpring.position, 0.0f);
}

TEST_F(VehicleTest, MoveStateDrivesOtherStatesStop)
{
    Vehicle* v = Make();
    v->m_target = &target;
    // Straight ahead and far away, so the vehicle neither steers nor arrives while its speed is
    // measured.
    target.m_position = {0, 0, 10000};
    Structs::GameObjectState record;
    record.type = GameObjectState::kMove;
    MoveState move{record};
    for (int i = 0; i < 10; ++i)
        v->SA_OnUpdate(move, 100);
    EXPECT_TRUE(v->m_driving);
    EXPECT_NEAR(v->m_speed, 0.5f, 1e-5f);
    // The speed drives the animation unless the vehicle plays it at full speed.
    EXPECT_FLOAT_EQ(v->m_animSpeed, v->m_speed);
    // The speed is still near 0.5 here, so an animation speed of 1 can only come from the flag.
    v->SetCharacterFlag(Vehicle::kAnimAtFullSpeed, true);
    v->SA_OnUpdate(move, 100);
    EXPECT_FLOAT_EQ(v->m_animSpeed, 1.0f);
    // Nothing moved the vehicle: no distance, no actual speed.
    EXPECT_FLOAT_EQ(v->m_actualSpeed, 0.0f);

    record.type = GameObjectState::kPlain;
    GameObjectState plain{record};
    v->SA_OnUpdate(plain, 100);
    EXPECT_FALSE(v->m_driving);
}

TEST_F(VehicleTest, AutoFireWithoutAVisibleEnemyStopsTheGun)
{
    Vehicle* v = Make();
    v->m_metatype = Vehicle::kArmedMetatype;
    v->ProcessScriptInstruction(117, 0);
    v->SetAction(Character::ACTION_SHOOT);
    v->UpdateSound(33);
    ASSERT_TRUE(v->m_gunEmitter.IsPlaying());
    v->UpdateAutoFire(60);
    EXPECT_EQ(v->m_autoFireTimer, 60);
    EXPECT_TRUE(v->m_gunEmitter.IsPlaying());
    // 60 + 60 passes the interval of 100. The timer restarts at 0 without carrying the extra 20
    // over, and the check for a visible enemy then ends both the sound and the shoot action.
    v->UpdateAutoFire(60);
    EXPECT_EQ(v->m_autoFireTimer, 0);
    EXPECT_FALSE(v->m_gunEmitter.IsPlaying());
    EXPECT_EQ(v->CurrentAction(), Character::ACTION_NONE);
}

} // namespace
