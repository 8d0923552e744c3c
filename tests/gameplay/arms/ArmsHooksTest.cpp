// What the player's character does reaches its arms: the shot's camera recoil and drift, hits
// and blasts shake the view, a jump down bounces it, sprinting widens it and a kill may be filmed.
#include "gameplay/arms/ArmsFixture.h"
#include "Characters/Equipment/CharacterInventory.h"

#include "Scene/Objects/SceneObject.h"
#include "Characters/Combat/CharacterShot.h"

#include <algorithm>
#include <cmath>

namespace {

struct Hooks : ArmsWorld {
    // A rifle in the player's hands drifting 0.01..0.03 degrees per ms in 100 ms kicks.
    Weapon* Armed()
    {
        Weapon* w = Rifle(player);
        // The index is that of the last weapon in the list, so the new rifle is the one in hand
        // even if the player already carried others.
        player->SetCurrentWeaponIndex(static_cast<int>(player->GetWeapons().size()) - 1);
        player->SetUnlockedWeaponTotal(player->UnlockedWeaponCount());
        // Speeds are stored in ten-thousandths of a degree per ms: 100 / 10000 = 0.01 and 300 /
        // 10000 = 0.03. Tilt is zero below, so only yaw drifts and the tests can check a single
        // axis.
        w->m_dampYawSpeedMin = 100;
        w->m_dampYawSpeedMax = 300;
        w->m_dampTiltSpeedMin = w->m_dampTiltSpeedMax = 0;
        w->m_dampTime = 200;
        w->m_ammo = 30;
        return w;
    }
};

TEST_F(Hooks, TheShotStartsTheDriftAndTheCameraRecoilAndItsEndStopsTheDrift)
{
    FPArms* rig = Rig();
    Armed();
    ASSERT_TRUE(player->StartAction_Shoot());
    // The recoil is measured from the aim at the start of the shot, so it is zero until the dummy
    // node turns. Turning that node by -0.05 about X then reads back as -0.05.
    EXPECT_NEAR(rig->GetCameraRecoil(), 0.0f, 1e-6f);
    // The cutscene dummy's aim moves as the weapon kicks.
    lumora::scene::ISceneNode* node = SceneObject::FindNodeByNameInThisLSDBOnly(model.root.get(), "FPSCamCutscene_Dummy");
    ASSERT_NE(node, nullptr);
    node->setRotation(lumora::core::quaternion(-0.05f, 0.0f, 0.0f));
    EXPECT_NEAR(rig->GetCameraRecoil(), -0.05f, 1e-5f);

    // The drift needs no victim: it starts although the shot is given an empty list of hits.
    CharacterShot(*player).PerformAction_Shoot(Hits({}));
    EXPECT_TRUE(rig->IsShootingDampingActive()) << "the burst drifts the view";
    player->EndAction_Shoot();
    EXPECT_FALSE(rig->IsShootingDampingActive());
}

TEST_F(Hooks, InIronSightTheDriftIsScaledByTheWeapon)
{
    FPArms* rig = Rig();
    Weapon* w = Armed();
    w->m_dampIronSightYawScale = 0.5f;
    player->SetIronSightState(true);
    player->StartAction_Shoot();
    CharacterShot(*player).PerformAction_Shoot(Hits({}));
    ASSERT_TRUE(rig->IsShootingDampingActive());
    // Scripted before the update because the kick is rolled there. With the sight's scale the top
    // speed is 300 x 0.5 / 10000 = 0.015, and after 1 ms of the 100 ms kick it has lost a
    // hundredth: -0.015 + 0.00015 = -0.01485.
    context.Script({0, 0});  // the strongest kick: -max
    rig->Effects().UpdateShootingDamping(1);
    EXPECT_NEAR(rig->Effects().DampYawSpeed(), -0.015f + 0.015f / 100.0f, 1e-6f)
        << "300 x 0.5 / 10000 per ms, slowing over the 100 ms kick";
}

TEST_F(Hooks, ABulletShakesThePlayersViewFromTheShootersSide)
{
    FPArms* rig = Rig();
    Character* s = Soldier("shooter");
    Weapon* w = Give(s, gd::WeaponRecord("ak", Weapon::CLASS_ASSAULT, 3));
    s->SetCurrentWeaponIndex(0);
    // The shooter stands 300 units away, well inside the near distance, where accuracy is 100, so
    // the scripted roll of 0 is a hit. The player's 1000 health points keep the hit from killing.
    w->m_nearDistance = 5000;
    w->m_farDistance = 6000;
    w->m_accuracyNear = 100;
    player->SetHealthPoints(1000.0f);
    player->SetPosition({0.0f, 0.0f, 300.0f});
    player->SetRotation({0.0f, 3.14159265f, 0.0f});  // facing the shooter
    s->SetShootTarget(player);
    context.Script({0});
    ASSERT_EQ(CharacterShot(*s).PerformAction_Shoot().damageCount, 1);
    EXPECT_TRUE(rig->Effects().IsShaking());
    EXPECT_EQ(rig->Effects().ShakeDuration(), 300) << "a hit shake";
    // Rig() uses the default record, whose reduction is 40: an amplitude of 100 less 40 % gives
    // 60.
    EXPECT_FLOAT_EQ(rig->Effects().ShakeAmplitude(), 60.0f) << "reduced by the rig's 40 %";
    // From the front the view pitches and does not roll.
    lumora::core::quaternion const q = rig->Effects().UpdateShake(75);
    EXPECT_GT(std::fabs(q.X), 0.01f);
    EXPECT_NEAR(q.Y, 0.0f, 1e-4f);
    EXPECT_NEAR(q.Z, 0.0f, 1e-4f);
}

TEST_F(Hooks, ABlastThatLeavesThePlayerAliveShakesItsView)
{
    FPArms* rig = Rig();
    player->SetHealthPoints(100.0f);
    GameObject grenade(GameObject::kTypeGrenade, nullptr, &world);
    // 10 points of damage out of 100 leave the player alive, which this case requires. The blast's
    // shake lasts 100 ms, against 300 ms for a bullet hit.
    player->DamageHealth(&grenade, 10.0f, Character::DAMAGE_GRENADE_215);
    EXPECT_TRUE(rig->Effects().IsShaking());
    EXPECT_EQ(rig->Effects().ShakeDuration(), 100);
}

TEST_F(Hooks, AJumpDownTiltsTheViewAndTheLandingBouncesIt)
{
    FPArms* rig = Rig();
    player->StartJumpDown({100.0f, 0.0f, 0.0f});
    // 20 frames of 16 ms are 320 ms of falling, yet the bounce timer stays at 0: it is Land() that
    // starts it, not time in the air.
    for (int i = 0; i < 20; ++i)
        rig->Update(16);
    EXPECT_EQ(rig->Effects().BounceTimer(), 0) << "in the air";
    ASSERT_TRUE(player->Land(0, true));
    EXPECT_EQ(rig->Effects().BounceTimer(), 1000);
    EXPECT_EQ(std::count_if(context.m_sounds.begin(), context.m_sounds.end(), [](auto const& r) { return r.id == 647; }), 1);
    rig->Update(16);
    EXPECT_LT(rig->Effects().BounceTimer(), 1000);
}

TEST_F(Hooks, SprintingWidensTheViewAndStoppingBringsItBack)
{
    FPArms* rig = Rig();
    rig->Respawn();
    player->SwitchSprintMode(true);
    EXPECT_TRUE(rig->Effects().IsSprintFovActive());
    for (int t = 0; t < 1600; t += 16)
        rig->Update(16);
    // After 100 frames of 16 ms with the sprint still on, the camera is at 0.8, the angle
    // ArmsModel gives its cameras.
    EXPECT_NEAR(model.camera->getFOV(), 0.8f, 1e-5f);
    player->SwitchSprintMode(false);
    EXPECT_FALSE(rig->Effects().IsSprintFovActive());
}

TEST_F(Hooks, AnInstantTurnOrFarWarpLevelsTheViewAndBringsTheRigAlong)
{
    FPArms* rig = Rig();
    rig->SetPitch(0.4f);
    GameObject there(0, nullptr, &world);
    there.SetPosition({0, 0, 500});
    player->FaceObject(&there, 0);
    EXPECT_FLOAT_EQ(rig->GetPitch(), 0.0f);
    EXPECT_FLOAT_EQ(rig->GetRotation().Y, player->m_rotation.Y);
    // The pitch is set again because the turn has just levelled it; otherwise the check after the
    // warp would pass without the warp doing anything.
    rig->SetPitch(0.4f);
    player->WarpToPos({3000, 0, 0}, {0, 1.0f, 0}, 0, true, false);
    EXPECT_FLOAT_EQ(rig->GetPitch(), 0.0f);
    EXPECT_NEAR(rig->GetPosition().X, 3000.0f, 30.0f) << "at the character again";
}

TEST_F(Hooks, InACutsceneTheArmsLeaveTheOverlay)
{
    Rig();
    player->SetInCutscene(true);
    // The flag is read from the hands' node, so this checks that the player's cutscene state
    // travels through the rig to the model.
    EXPECT_EQ(SceneObject::GetGameData(model.hands.get()) & SceneObject::k_gameDataOverlay, 0u);
    player->SetInCutscene(false);
    EXPECT_NE(SceneObject::GetGameData(model.hands.get()) & SceneObject::k_gameDataOverlay, 0u);
}

// Path grids that are walkable everywhere.
struct OpenFloorContext : CharacterContext {
    // The outputs are written even when the floor is closed; callers learn from the return value
    // alone whether the spot can be used.
    bool ProbeGridFloor(lumora::core::vector3df const&, float& height, std::uint32_t& tile) const override
    {
        height = 0.0f;
        tile = 1;
        return open;
    }
    bool open = true;
};

TEST_F(Hooks, TheDeathViewMovesTheDeadPlayerBesideAKillerInSight)
{
    FPArms* rig = Rig();
    OpenFloorContext grids;
    // Only the killer gets the open-floor context, the player keeps the fixture's. Closing it
    // makes the death view refuse, so the floor is probed through the killer.
    auto* killer = new Character(GameObject::kTypeCharacter, nullptr, &world, &grids);
    killer->SetHasHeadBone(true);
    killer->Load(CharacterRecord("killer", Character::CF_VULNERABLE, 100));
    manager.Add(killer, false);
    killer->SetPosition({0, 0, 1000});
    player->SetLastAttacker(killer);
    player->SetLastHitKindMP(1);
    // Set beforehand so that the check below shows the death view clearing it.
    player->m_flags |= GameObject::SNAP_TO_FLOOR;
    rig->ProcessScriptInstruction(493, 0);
    EXPECT_EQ(player->m_warpDuration, 150);
    // The killer is at z = 1000 with yaw 0, which points along +z, so the spot is 1000 + 300 =
    // 1300.
    EXPECT_TRUE(player->m_warpToPosition.getDistanceFrom({0, 0, 1300}) < 1e-3f) << "300 units along the killer's yaw";
    EXPECT_EQ(player->m_flags & GameObject::SNAP_TO_FLOOR, 0u);

    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and the braced list could not be looped over.
    for (auto refuse : {+[](Character* p, Character*, OpenFloorContext&) { p->SetLastHitKindMP(2); },
                        +[](Character*, Character*, OpenFloorContext& g) { g.open = false; },
                        +[](Character* p, Character*, OpenFloorContext&) { p->SetLastAttacker(p); }}) {
        // Everything is put back first, so each round has one reason to refuse: hit kind 2, no
        // floor, or a player who is their own last attacker. The duration is zeroed because the
        // successful view left 150 in it.
        player->m_warpDuration = 0;
        player->SetLastAttacker(killer);
        player->SetLastHitKindMP(0);
        grids.open = true;
        refuse(player, killer, grids);
        EXPECT_FALSE(rig->DeathView());
        EXPECT_EQ(player->m_warpDuration, 0);
    }
}

TEST_F(Hooks, ASecondFarHeadShotKillMayBeFilmed)
{
    FPArms* rig = Rig();
    Armed()->m_damage = 1000;
    Character* first = Victim(1000);
    Character* second = Victim(1200);
    second->SetPosition({0, 0, 1200});
    first->SetHealthPoints(10.0f);
    second->SetHealthPoints(10.0f);
    world.SetTime(10000);
    rig->Respawn();
    rig->SetKillCamCooldown(0);
    player->StartAction_Shoot();
    CharacterShot(*player).PerformAction_Shoot(Hits({{first, CharacterShot::PART_HEAD}}));
    EXPECT_TRUE(first->IsDead());
    EXPECT_FALSE(rig->IsKillCamRunning()) << "the first kill of a streak";
    world.SetTime(11000);
    // The cooldown is cleared before both kills, so it can't be what decides. What differs is that
    // the second kill follows the first by 1000 ms, from 10000 to 11000, and so continues the
    // streak.
    rig->SetKillCamCooldown(0);
    CharacterShot(*player).PerformAction_Shoot(Hits({{second, CharacterShot::PART_HEAD}}));
    EXPECT_TRUE(second->IsDead());
    EXPECT_TRUE(rig->IsKillCamRunning());
}

} // namespace
