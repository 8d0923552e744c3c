// The turret weapon: its record, heat curve and magazine, smoke, aiming limits, half turns and the
// counter-turn on a carrier.
#include "Core/MathConstants.h"
#include "VehicleFixture.h"

#include <cmath>

namespace {

using TurretTest = TurretWorld;

TEST_F(TurretTest, RecordValuesAreConverted)
{
    Turret* t = Gun(Player(), {30, 60, 20, 50, 25, 75});
    EXPECT_NEAR(t->m_pitchDown, 30 * kPi / 180, 1e-6f);
    EXPECT_NEAR(t->m_yawLimit, 60 * kPi / 180, 1e-6f);
    EXPECT_NEAR(t->m_pitchUp, 20 * kPi / 180, 1e-6f);
    EXPECT_FLOAT_EQ(t->m_carryDamping, 0.5f);
    EXPECT_FLOAT_EQ(t->m_carryCoupling, 0.25f);
    EXPECT_FLOAT_EQ(t->m_carryFriction, 0.75f);
    EXPECT_FLOAT_EQ(t->GetMaxTotalSideRotation(), t->m_yawLimit);
    EXPECT_EQ(t->m_magazineSize, 30);
    EXPECT_TRUE(t->IsTurret());
    GameObject const& object = *t;
    EXPECT_TRUE(object.IsWeaponTurret());
    EXPECT_FALSE(object.IsRPG() || object.IsRocket() || object.IsGrenade());
}

TEST_F(TurretTest, HeatGrowsOnlyRightAfterAShot)
{
    Turret* t = Gun(Player());
    t->Shoot();
    // Frames of 33 ms from the shot: starting at 0, 33, 66, 99 they heat; at 132, 165, 198
    // nothing changes; from 231 on the barrel cools while the magazine is short (here down to 0).
    struct Row {
        int start;
        float change;
    } const rows[] = {{0, 33 / 12500.0f},  {33, 33 / 12500.0f}, {66, 33 / 12500.0f}, {99, 33 / 12500.0f},
                      {132, 0.0f},         {165, 0.0f},         {198, 0.0f},         {231, -4 * 33 / 12500.0f}};
    for (Row const& r : rows) {
        ASSERT_EQ(t->m_timeSinceShot, r.start);
        float const before = t->GetHeat();
        t->UpdateHeat(33);
        EXPECT_NEAR(t->GetHeat() - before, r.change, 1e-6f) << r.start;
        EXPECT_EQ(t->GetAmmo(), static_cast<int>((1.0f - t->GetHeat()) * 30.0f));
    }
}

TEST_F(TurretTest, ShootingNeverEmptiesTheMagazineItself)
{
    Turret* t = Gun(Player());
    t->SetAmmo(17);
    t->Shoot();
    EXPECT_EQ(t->GetAmmo(), 17);
    EXPECT_EQ(t->m_timeSinceShot, 0);
}

TEST_F(TurretTest, ContinuousFireOverheatsInTwelveAndAHalfSecondsThenCools)
{
    Character* p = Player();
    Turret* t = Gun(p);
    t->Respawn();
    GameObject* smoke = Pooled(Turret::kSmokeMetatype);
    int frames = 0;
    while (t->GetHeat() < 1.0f && frames < 1000) {
        t->Shoot();
        t->Update(100);
        ++frames;
    }
    EXPECT_GE(frames, 124);
    EXPECT_LE(frames, 126);
    EXPECT_EQ(t->GetAmmo(), 0);
    EXPECT_EQ(context.turretOverheats, 1);
    ASSERT_EQ(context.m_sounds.size(), 1u);
    EXPECT_EQ(context.m_sounds[0].id, Turret::kOverheatSound);
    EXPECT_EQ(t->m_smokeObject, smoke);
    EXPECT_FALSE(smoke->IsUnspawned());
    EXPECT_EQ(smoke->m_attachNodeName, "Turretcanon");

    // Overheated: nothing until 4 s after the last shot, then empty to full in 2.5 s.
    int elapsed = 0;
    while (t->GetHeat() >= 1.0f && elapsed < 10000) {
        t->Update(100);
        elapsed += 100;
    }
    EXPECT_EQ(elapsed, 4000);
    while (t->GetAmmo() < 30 && elapsed < 20000) {
        EXPECT_FALSE(smoke->Triggered(Turret::kSmokeTrigger));
        t->Update(100);
        elapsed += 100;
    }
    EXPECT_NEAR(elapsed, 6500, 100);
    EXPECT_FLOAT_EQ(t->GetHeat(), 0.0f);
    // The smoke is triggered once the magazine is full and forgotten.
    EXPECT_TRUE(smoke->Triggered(Turret::kSmokeTrigger));
    EXPECT_EQ(t->m_smokeObject, nullptr);
}

TEST_F(TurretTest, AimStopsAtItsLimits)
{
    Turret* t = Gun(Player(), {30, 60, 20, 0, 0, 0});
    t->RotateTurret({0.0f, 2.0f, 0.0f});
    EXPECT_FLOAT_EQ(t->m_yaw, t->m_yawLimit);
    t->RotateTurret({0.0f, -5.0f, 0.0f});
    EXPECT_FLOAT_EQ(t->m_yaw, -t->m_yawLimit);
    t->RotateTurret({-1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(t->m_pitch, -t->m_pitchDown);
    t->RotateTurret({3.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(t->m_pitch, t->m_pitchUp);
    t->ResetTurretRotation();
    EXPECT_EQ(t->m_pitch, 0.0f);
    EXPECT_EQ(t->m_yaw, 0.0f);
}

TEST_F(TurretTest, CrossedLimitsFromTheRecordPinTheGun)
{
    Turret* t = Gun(Player(), {-10, -30, -20, 0, 0, 0});
    t->RotateTurret({1.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(t->m_yaw, 0.0f);
    EXPECT_NEAR(t->m_pitch, 10 * kPi / 180, 1e-6f);
    t->RotateTurret({-3.0f, -1.0f, 0.0f});
    EXPECT_NEAR(t->m_pitch, 10 * kPi / 180, 1e-6f);
}

TEST_F(TurretTest, TwoHalfTurnsBringTheFirstHeadingBack)
{
    Turret* t = Gun(Player());
    t->Return();
    t->Update(33);
    // A tenth of the remaining angle per 33.3 ms frame.
    EXPECT_NEAR(t->m_turnOffset, 0.1f * kPi * 33.0f / 33.333332f, 1e-5f);
    for (int i = 0; i < 200; ++i)
        t->Update(33);
    EXPECT_NEAR(t->m_turnOffset, kPi, 1e-3f);
    t->Return();
    for (int i = 0; i < 200; ++i)
        t->Update(33);
    EXPECT_NEAR(std::remainder(t->GetTurretRotationY(), 2 * kPi), 0.0f, 1e-3f);
}

TEST_F(TurretTest, CarriedTurretCounterTurns)
{
    Character* p = Player();
    Turret* t = Gun(p, {30, 90, 20, 50, 100, 100});
    GameObject carrier(0, nullptr, &world);
    t->AttachToCarrier(&carrier, {0, 0, 0});
    t->Update(33);  // first frame: only remembers
    EXPECT_FLOAT_EQ(t->m_yaw, 0.0f);
    t->SetCarrierRotation({0.0f, 0.1f, 0.0f});
    t->Update(33);
    // The carrier's turn is stored and let go at half per second: the gun turns back by the turn
    // less what was let go this frame.
    float const release = 0.033f * 0.5f * 0.1f;
    EXPECT_NEAR(t->m_yaw, release - 0.1f, 1e-5f);
    EXPECT_NEAR(t->m_carried.Y, 0.1f - release, 1e-5f);
    // On a carrier the model root shows the half-turn offset; the master node turns against
    // the gun's yaw.
    t->Return();
    t->Update(33);
    t->Synchronize3dObject();
    EXPECT_FLOAT_EQ(t->m_modelRootYaw, -t->m_turnOffset);
    EXPECT_LT(t->m_modelRootYaw, 0.0f);
    lumora::core::quaternion const expected(0.0f, -t->m_yaw, 0.0f);
    EXPECT_NEAR(std::fabs(t->m_masterRotation.dotProduct(expected)), 1.0f, 1e-5f);
}

TEST_F(TurretTest, AnotherOwnersTurretTakesItsTurn)
{
    Character* s = Soldier();
    s->m_rotation.Y = 1.2f;
    Turret* t = Gun(s);
    t->Update(33);
    EXPECT_FLOAT_EQ(t->m_rotation.Y, 1.2f);
    EXPECT_FLOAT_EQ(t->GetHeat(), 0.0f);
}

TEST_F(TurretTest, RespawnAndUnspawnDropTheSmoke)
{
    Turret* t = Gun(Player());
    GameObject* smoke = Pooled(Turret::kSmokeMetatype);
    smoke->Respawn();
    t->m_smokeObject = smoke;
    t->Unspawn(false);
    EXPECT_TRUE(smoke->IsUnspawned());
    EXPECT_EQ(t->m_smokeObject, nullptr);
}

} // namespace
