// The player's first-person rig: its record, respawn, the kill camera's chance and phases,
// warps, placement, what it draws, footsteps, conditions and cutscene instructions.
#include "Core/MathConstants.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "gameplay/arms/ArmsFixture.h"

#include "Vehicles/Vehicle.h"
#include "World/States/GameObjectState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Compares by distance, so the tolerance holds for the whole offset and not for each coordinate
// separately.
bool Near(GameObject::vec3 const& a, GameObject::vec3 const& b, float eps = 1e-3f)
{
    return a.getDistanceFrom(b) <= eps;
}

// Counts the requests for one sound that the context has recorded so far. Requests add up until a
// test clears the list or replaces the context.
int Count(CharacterContext const& context, int sound)
{
    return static_cast<int>(std::count_if(context.m_sounds.begin(), context.m_sounds.end(),
                                          [&](CharacterContext::SoundRequest const& r) { return r.id == sound; }));
}

// Gives the suite its name; the world, the player, the model and the helpers such as Rig() and
// Victim() are inherited.
struct Arms : ArmsWorld {};

TEST_F(Arms, RecordValuesReachTheRig)
{
    // The record's values come in the order shake reduction in percent, run step distance and
    // volume, sprint step distance and volume, step interval in ms.
    FPArms* rig = Rig(ArmsRecord(40, 140, 80, 200, 90, 1000));
    EXPECT_EQ(rig->m_runStepDistance, 140);
    EXPECT_EQ(rig->m_runStepVolume, 80);
    EXPECT_EQ(rig->m_sprintStepDistance, 200);
    EXPECT_EQ(rig->m_sprintStepVolume, 90);
    EXPECT_EQ(rig->m_stepInterval, 1000);
    ASSERT_TRUE(rig->Shake(0, 1.0f));
    EXPECT_FLOAT_EQ(rig->Effects().ShakeAmplitude(), 60.0f) << "hit shakes reduced by 40 %";
    EXPECT_EQ(rig->GetCamera(), model.camera.get());
    EXPECT_EQ(rig->GetWeaponCamera(), model.weaponCamera.get());
}

TEST_F(Arms, TheLevelsObjectFileMakesArmsRigsOfItsTypeTenRecords)
{
    // The level loader finds the class through a maker registered for the type, so this has to
    // come before LoadFrom.
    FPArms::RegisterObjectMaker();
    std::string const file = gd::ObjectFile({gd::ObjectRecordBytes(ArmsRecord(25, 1, 2, 3, 4, 5))});
    LevelDataReader in(reinterpret_cast<unsigned char const*>(file.data()), static_cast<int>(file.size()));
    ASSERT_TRUE(manager.LoadFrom(in, "arms"));
    // The registration is static and would outlast this test, so it is taken back as soon as the
    // file is loaded.
    GameObjectManager::RegisterObjectMaker(GameObject::kTypeFPArms, nullptr);
    auto* rig = dynamic_cast<FPArms*>(manager.Head());
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->m_stepInterval, 5);
    ASSERT_TRUE(rig->Shake(0, 1.0f));
    // A reduction of 25 % leaves 100 * 0.75 = 75 at intensity 1.
    EXPECT_FLOAT_EQ(rig->Effects().ShakeAmplitude(), 75.0f);
}

TEST_F(Arms, RespawnRestoresViewPitchAndKillCameraClock)
{
    FPArms* rig = Rig();
    // View, pitch and clock are first moved off their starting values, so a respawn that forgot
    // one of them would show.
    rig->SetFov(0.5f);
    rig->SetPitch(0.3f);
    rig->SetKillCamCooldown(0);
    rig->Respawn();
    EXPECT_FLOAT_EQ(model.camera->getFOV(), 0.8f);
    EXPECT_FLOAT_EQ(rig->GetPitch(), -6.0f * kPi / 180.0f);
    EXPECT_EQ(rig->KillCamCooldown(), 80000);
    EXPECT_EQ(rig->KillCamStreak(), 0);
    EXPECT_FALSE(rig->IsKillCamRunning());
}

struct ChanceRow {
    int cooldown;
    int roll;  // rand() % 100
    bool starts;
};

TEST_F(Arms, KillCameraChanceFallsWithTheCooldown)
{
    // The rows fit a limit of 100 - cooldown / 400, with the kill camera starting when the roll
    // does not exceed it. A cooldown of 20000 gives 50, so 50 starts it and 51 does not; 40000
    // gives 0, which a roll of 0 still meets; 80000 gives -100, which no roll meets.
    for (ChanceRow row : {ChanceRow{0, 99, true}, ChanceRow{40000, 0, true}, ChanceRow{40000, 1, false},
                          ChanceRow{20000, 50, true}, ChanceRow{20000, 51, false}, ChanceRow{80000, 0, false}}) {
        FPArms* rig = Rig();
        Character* victim = Victim(1000);
        world.SetTime(10000);
        rig->TryStartKillCam(victim, true);
        EXPECT_FALSE(rig->IsKillCamRunning()) << "a first kill never starts it";
        world.SetTime(12000);
        // Set after the first kill and just before the second, so the chance is worked out from
        // exactly this value.
        rig->SetKillCamCooldown(row.cooldown);
        context.Script({row.roll});
        rig->TryStartKillCam(victim, true);
        EXPECT_EQ(rig->IsKillCamRunning(), row.starts) << row.cooldown << " " << row.roll;
        // The scripted roll must have been used up, also in the rows that refuse. A refusal before
        // the draw would leave it behind and prove nothing about the chance.
        EXPECT_FALSE(context.ScriptedLeft());
        if (rig->IsKillCamRunning())
            rig->StopKillCam();
    }
}

// Each row breaks one condition for starting and keeps the others met, so a start points to the
// condition that is no longer checked.
struct RefusalRow {
    char const* why;
    float distance;
    bool eligible;
    int secondKillAt;
    bool sniper;
    bool match;
    bool sightToggled = false;  // by the HUD's iron-sight button, its blend still running
};

TEST_F(Arms, KillCameraNeverStartsForNearVictimsBodyShotsLateKillsSnipersOrMatches)
{
    for (RefusalRow row : {RefusalRow{"near", 800, true, 12000, false, false}, RefusalRow{"body shot", 1000, false, 12000, false, false},
                           RefusalRow{"6 s later", 1000, true, 16001, false, false},
                           RefusalRow{"sniper", 1000, true, 12000, true, false},
                           RefusalRow{"match", 1000, true, 12000, false, true},
                           RefusalRow{"sight toggled", 1000, true, 12000, false, false, true}}) {
        FPArms* rig = Rig();
        if (row.sniper)
            Give(player, gd::WeaponRecord("SVD", Weapon::CLASS_SNIPER, 7));
        // The sniper rifle was just added and is therefore the last weapon; -1 leaves the player
        // with no weapon in hand.
        player->SetCurrentWeaponIndex(row.sniper ? static_cast<int>(player->GetWeapons().size()) - 1 : -1);
        context.inMatch = row.match;
        Character* victim = Victim(row.distance);
        world.SetTime(10000);
        rig->TryStartKillCam(victim, true);
        world.SetTime(row.secondKillAt);
        // A cooldown of 0 and a roll of 0 would start the kill camera for certain, so a refusal
        // can only come from the row's own condition.
        rig->SetKillCamCooldown(0);
        context.Script({0});
        // Set after the first kill, so that kill still opens the streak and the toggle meets the
        // second one alone.
        context.ironSightToggle = row.sightToggled;
        rig->TryStartKillCam(victim, row.eligible);
        EXPECT_FALSE(rig->IsKillCamRunning()) << row.why;
        // A refused kill may leave its roll undrawn, and the match and toggle flags are still set.
        // A fresh context keeps them out of the next row.
        context = CharacterContext();
    }
}

TEST_F(Arms, AStreakRestartedLongAfterTheLastKillCountsItsFirstKill)
{
    FPArms* rig = Rig();
    Character* victim = Victim(1000);
    world.SetTime(60000);
    rig->TryStartKillCam(victim, true);
    world.SetTime(70000);  // 10 s later: a new streak of one
    rig->TryStartKillCam(victim, true);
    EXPECT_EQ(rig->KillCamStreak(), 1);
    world.SetTime(71000);
    rig->SetKillCamCooldown(0);
    // At a cooldown of 0 even the highest roll starts the kill camera, so the result depends on
    // the streak alone: the kill at 71000 has to be its second.
    context.Script({99});
    rig->TryStartKillCam(victim, true);
    EXPECT_TRUE(rig->IsKillCamRunning()) << "the kill that restarted the streak counts for the next";
}

// The 1200 ms split into 200 of zooming in, 950 of holding and 50 of returning. The steps of 10 ms
// land exactly on these borders, which lets each loop check one phase.
TEST_F(Arms, DefaultKillCameraZoomsInHoldsAndReturnsWithItsSoundsOnce)
{
    FPArms* rig = Rig();
    Character* victim = Victim(1000);
    rig->Respawn();
    rig->StartKillCam(victim);
    EXPECT_EQ(Count(context, FPArms::kSoundKillCamStart), 1);
    EXPECT_EQ(context.m_postEffect, FPArms::kPostEffectKillCam);
    EXPECT_FLOAT_EQ(world.GetSpeedFactorTarget(), 0.55f);
    EXPECT_EQ(rig->KillCamTime(), 1200);
    int t = 0;
    for (; t < 200; t += 10) {
        rig->Update(10);
        // The elapsed time includes this update. After 100 ms the view is halfway, 0.8 - 0.525 / 2
        // = 0.5375.
        EXPECT_NEAR(model.camera->getFOV(), 0.8f + (0.275f - 0.8f) * (t + 10) / 200.0f, 1e-5f) << t;
    }
    for (; t < 1140; t += 10) {
        rig->Update(10);
        EXPECT_FLOAT_EQ(model.camera->getFOV(), 0.275f) << t;
        EXPECT_FALSE(model.hands->isVisible()) << "the hands are hidden while it films";
    }
    EXPECT_EQ(Count(context, FPArms::kSoundKillCamEnd), 0);
    // The first of these updates reaches 1150 ms, where the return begins: its share is 50 / 50
    // and the view still 0.275. At 1190 ms the share is 0 and the view is back at 0.8, one step
    // before the end.
    for (; t < 1190; t += 10) {
        rig->Update(10);
        EXPECT_NEAR(model.camera->getFOV(), 0.8f + (0.275f - 0.8f) * (1190 - t) / 50.0f, 1e-5f) << t;
    }
    EXPECT_EQ(Count(context, FPArms::kSoundKillCamEnd), 1) << "once, on entering the return";
    // The 120th step reaches 1200 ms and ends the kill camera: the game speed target, the hands
    // and the cooldown are restored, and the run is added to the level's statistics.
    rig->Update(10);
    EXPECT_FALSE(rig->IsKillCamRunning());
    EXPECT_FLOAT_EQ(model.camera->getFOV(), 0.8f);
    EXPECT_EQ(Count(context, FPArms::kSoundKillCamEnd), 1);
    EXPECT_EQ(rig->KillCamCooldown(), 80000);
    EXPECT_FLOAT_EQ(world.GetSpeedFactorTarget(), 1.0f);
    EXPECT_TRUE(model.hands->isVisible());
    EXPECT_EQ(world.GetLevelStats().killCams, 1);
}

TEST_F(Arms, InIronSightTheKillCameraZoomsTheWeaponsCameraFromItsSightView)
{
    FPArms* rig = Rig();
    Weapon* rifle = Rifle(player);
    player->SetCurrentWeaponIndex(0);
    ArmsModel gun;  // a model without a camera: the arms' weapon camera serves
    rifle->BindScene(gun.hands.get(), nullptr);
    // A precondition of the checks below: the rifle must really share the arms' weapon camera, or
    // they would read a camera that the rifle does not use.
    ASSERT_EQ(rifle->GetCamera(), model.weaponCamera.get());
    rifle->m_ironSightFov = 0.5f;
    player->SetIronSightState(true);
    rig->Respawn();
    rig->StartKillCam(Victim(1000));
    for (int t = 0; t < 200; t += 10)
        rig->Update(10);
    EXPECT_FLOAT_EQ(model.weaponCamera->getFOV(), 0.115f);
    EXPECT_FLOAT_EQ(model.camera->getFOV(), 0.8f) << "the first-person camera is left alone";
    // The remaining 1000 ms run through the hold and the return, which leads to the weapon's own
    // 0.5 and not to the 0.8 of the first-person camera.
    for (int t = 200; t < 1200; t += 10)
        rig->Update(10);
    EXPECT_FALSE(rig->IsKillCamRunning());
    EXPECT_FLOAT_EQ(model.weaponCamera->getFOV(), 0.5f) << "back to the weapon's sight view";
}

TEST_F(Arms, ScriptedKillCameraTakesTheCustomTiming)
{
    FPArms* rig = Rig();
    Character* victim = Victim(1000);
    rig->Respawn();
    // The custom values have to be in place before 486 starts the camera. 488 gives the view in
    // thousandths, 400 for 0.4, and 492 the game speed in percent, 25 for 0.25. 489 to 491 give
    // times in ms, which add up to 100 + 300 + 100 = 500.
    rig->ProcessScriptInstruction(488, 400);
    rig->ProcessScriptInstruction(489, 100);
    rig->ProcessScriptInstruction(490, 300);
    rig->ProcessScriptInstruction(491, 100);
    rig->ProcessScriptInstruction(492, 25);
    // Instruction 486 names no victim; the camera films the rig's current target, so the target is
    // set first.
    rig->m_target = victim;
    rig->ProcessScriptInstruction(486, 0);
    ASSERT_TRUE(rig->IsKillCamRunning());
    EXPECT_EQ(rig->KillCamTime(), 500);
    EXPECT_FLOAT_EQ(world.GetSpeedFactorTarget(), 0.25f);
    // The first 100 ms complete the zoom, so the view already stands at its custom value.
    rig->Update(100);
    EXPECT_NEAR(model.camera->getFOV(), 0.4f, 1e-6f);
    rig->ProcessScriptInstruction(487, 0);
    EXPECT_FALSE(rig->KillCamSettings().custom) << "487 restores the default";
    EXPECT_EQ(rig->KillCamSettings().hold, 950);
}

TEST_F(Arms, FarWarpsJumpAndNearOnesGlideForHalfASecond)
{
    FPArms* rig = Rig();
    GameObject far(0, nullptr, &world);
    far.SetPosition({2000, 0, 0});
    far.SetRotation({0, 1.0f, 0});
    // 2000 units away the rig jumps in the call itself and takes the object's position and yaw,
    // with its pitch set level. No update is needed afterwards.
    rig->WarpToObject(&far, 0, true);
    EXPECT_EQ(rig->GetPosition(), far.GetPosition());
    EXPECT_EQ(rig->m_warpElapsed, -1) << "no timed warp";
    EXPECT_FLOAT_EQ(rig->GetPitch(), 0.0f);
    // Turned by the owner's yaw before it takes the rig's.
    GameObject::vec3 const offset(4.7f, 0, FPArms::ForwardOffset(0));
    EXPECT_TRUE(Near(player->GetPosition(), far.GetPosition() - offset)) << "the owner stands behind the rig";
    EXPECT_FLOAT_EQ(player->m_rotation.Y, 1.0f);

    GameObject near(0, nullptr, &world);
    near.SetPosition(rig->GetPosition() + GameObject::vec3(500, 0, 0));
    rig->WarpToObject(&near, 0, false);
    EXPECT_EQ(rig->m_warpDuration, 500);
    // Half of the 500 ms covers half of the 500 units, so 250 are still to go.
    rig->UpdateWarpTo(250);
    EXPECT_TRUE(Near(rig->GetPosition(), near.GetPosition() - GameObject::vec3(250, 0, 0)));
    // The end of the glide sets the target's position itself, hence the exact comparison, and -1
    // marks that no warp is running.
    rig->UpdateWarpTo(250);
    EXPECT_EQ(rig->GetPosition(), near.GetPosition());
    EXPECT_EQ(rig->m_warpElapsed, -1);
}

TEST_F(Arms, TheRigStandsAheadOfItsOwnerByItsPitchAndCrouchesWithIt)
{
    FPArms* rig = Rig();
    player->SetPosition({100, 0, 200});
    player->m_rotation.Y = 0.5f;
    rig->SetPitch(-0.2f);
    rig->SnapThisToOwner();
    // The distance along the view depends on the pitch: at -0.2 it is 61.8 * -0.199 - 23.9 *
    // 0.980, about -35.7. With the sideways -5 it is then turned by the owner's yaw and added to
    // the owner's position.
    float const f = 61.8f * std::sin(-0.2f) - 23.9f * std::cos(-0.2f);
    GameObject::vec3 const want(100 + (-5 * std::cos(0.5f) - f * std::sin(0.5f)), 0, 200 + (-5 * std::sin(0.5f) + f * std::cos(0.5f)));
    EXPECT_TRUE(Near(rig->GetPosition(), want));
    EXPECT_FLOAT_EQ(rig->GetRotation().Y, 0.5f);
    player->SetCrouched(true);
    // The crouch takes 13 frames to reach its bottom, so 20 are enough. The owner stands at height
    // 0, which makes the rig's height the crouch offset alone.
    for (int i = 0; i < 20; ++i)
        rig->Update(16);
    EXPECT_EQ(rig->Effects().CrouchOffset(), -50);
    EXPECT_NEAR(rig->GetPosition().Y, -50.0f, 1e-4f);
}

TEST_F(Arms, TheModelTakesTheRigsPitchAndYawTurnedTheEnginesWay)
{
    FPArms* rig = Rig();
    player->m_rotation.Y = 0.7f;
    rig->SetPitch(-0.2f);
    rig->Update(16);
    // Update works on the rig's own values; this call carries them over to the model's node, so it
    // has to come before the rotation is read.
    rig->Synchronize3dObject();
    // Both signs are turned round: the rig's pitch of -0.2 and yaw of 0.7 become 0.2 and -0.7 on
    // the model.
    lumora::core::quaternion const want(0.2f, -0.7f, 0.0f);
    EXPECT_NEAR(std::fabs(model.root->getRotation().dotProduct(want)), 1.0f, 1e-5f);
}

TEST_F(Arms, InACutscenesKillCameraTheModelTakesTheRigsPitchToo)
{
    FPArms* rig = Rig();
    Character* victim = Victim(1000);
    rig->Respawn();
    player->SetInCutscene(true);
    rig->m_target = victim;
    rig->ProcessScriptInstruction(486, 0);
    ASSERT_TRUE(rig->IsKillCamRunning());
    rig->SetPitch(-0.2f);
    rig->Update(16);
    rig->Synchronize3dObject();
    // The yaw is read back from the rig instead of being fixed here, since this check is about the
    // pitch.
    lumora::core::quaternion const want(0.2f, -rig->GetRotation().Y, 0.0f);
    EXPECT_NEAR(std::fabs(model.root->getRotation().dotProduct(want)), 1.0f, 1e-5f);
    player->SetInCutscene(false);
}

struct DrawRow {
    char const* situation;
    bool weaponUnlocked, reloadKeepsArms, cutscene, knife;
    bool drawn;
};

TEST_F(Arms, TheArmsAreDrawnWhenTheyHaveSomethingToHold)
{
    // Each row but the empty-handed one gives a single reason to draw the arms, so a reason that
    // stops working cannot hide behind another.
    for (DrawRow row : {DrawRow{"weapon", true, false, false, false, true}, DrawRow{"empty handed", false, false, false, false, false},
                        DrawRow{"reload keeps arms", false, true, false, false, true},
                        DrawRow{"cutscene", false, false, true, false, true}, DrawRow{"knife", false, false, false, true, true}}) {
        FPArms* rig = Rig();
        Weapon* rifle = Rifle(player);
        player->SetCurrentWeaponIndex(static_cast<int>(player->GetWeapons().size()) - 1);
        CharacterInventory inventory(*player);
        // All flags get the same value, so it does not matter which one belongs to the rifle.
        inventory.SetUnlockFlags(std::vector<bool>(inventory.UnlockFlags().size(), row.weaponUnlocked));
        rifle->m_armsVisibleOnReload = row.reloadKeepsArms;
        player->SetAction(row.reloadKeepsArms ? Character::ACTION_RELOAD : Character::ACTION_NONE);
        player->SetInCutscene(row.cutscene);
        GameObject knife(0, nullptr, &world);
        knife.SetVisible(row.knife);
        player->SetKnives(&knife, player->GetKnifeR());
        rig->Update(16);
        EXPECT_EQ((rig->m_flags & GameObject::VISIBLE) != 0, row.drawn) << row.situation;
        EXPECT_EQ(model.hands->isVisible(), row.drawn) << row.situation;
        EXPECT_EQ((rifle->m_flags & GameObject::VISIBLE) != 0, row.drawn) << row.situation;
        EXPECT_EQ((player->m_flags & GameObject::VISIBLE) != 0, false) << "the owner's own model is never drawn";
        // The player keeps a plain pointer to the knife, which dies at the end of this row, so it
        // is taken back here. Weapons, cutscene and unlock flags are cleared too, so that the next
        // row starts from the same state.
        player->SetKnives(nullptr, player->GetKnifeR());
        player->SetInCutscene(false);
        player->SetWeapons({});
        CharacterInventory(*player).SetUnlockFlags({});
    }
}

TEST_F(Arms, OnATurretNeitherArmsNorOwnerAreDrawn)
{
    FPArms* rig = Rig();
    Weapon* turret = Rifle(player);
    // The same weapon is both the turret and the current one; in this state the arms stay hidden
    // although a weapon is in hand.
    player->SetTurretWeapon(turret);
    player->SetCurrentWeaponIndex(0);
    rig->Update(16);
    EXPECT_EQ(rig->m_flags & GameObject::VISIBLE, 0u);
    EXPECT_EQ(player->m_flags & GameObject::VISIBLE, 0u);
}

struct StepRow {
    char const* how;
    float speed;  // units per second
    bool sprint, silent;
    int minSteps, maxSteps;
};

TEST_F(Arms, FootstepsFollowTheIntervalOrTheDistanceWhicheverComesFirst)
{
    // The loop runs 313 frames of 16 ms. At 100 units per second a step comes after 63 frames, the
    // first count to pass 1000 ms. At 300 the 140 units are passed after 30 frames of 4.8, and at
    // 500 the 200 units after 25 frames of 8.
    for (StepRow row : {StepRow{"slow run", 100, false, false, 4, 5}, StepRow{"fast run", 300, false, false, 10, 11},
                        StepRow{"sprint", 500, true, false, 12, 13}, StepRow{"silent", 300, false, true, 0, 0}}) {
        context = CharacterContext();
        FPArms* rig = Rig(ArmsRecord(0, 140, 80, 200, 90, 1000));
        rig->m_ownerSilent = row.silent;
        context.moveStick = 0.8f;
        player->SetMoveDir({1, 0, 0});
        player->SetSprintMode(row.sprint);
        player->SetPosition({0, 0, 0});
        // The distance is counted from the last step, so it starts where the player stands;
        // otherwise the first step could come too early.
        rig->m_lastStepPosition = player->GetPosition();
        std::vector<float> stepsAt;
        for (int t = 0; t < 5000; t += 16) {
            player->SetPosition(player->GetPosition() + GameObject::vec3(row.speed * 0.016f, 0, 0));
            std::size_t const before = context.m_sounds.size();
            // A longer sound list is the sign of a step, and the position is noted in the same
            // frame so that the gaps can be measured.
            rig->Update(16);
            if (context.m_sounds.size() > before)
                stepsAt.push_back(player->GetPosition().X);
        }
        int const steps = static_cast<int>(stepsAt.size());
        EXPECT_GE(steps, row.minSteps) << row.how;
        EXPECT_LE(steps, row.maxSteps) << row.how;
        EXPECT_EQ(Count(context, 6796), steps) << "no floor lookup: the generic step";
        for (std::size_t i = 1; i < stepsAt.size(); ++i) {
            float const gap = stepsAt[i] - stepsAt[i - 1];
            // The gaps are whole frames: 63 * 1.6 = 100.8, 25 * 8 = 200 and 30 * 4.8 = 144. The
            // tolerance of 9 allows for one frame more or less even when sprinting.
            float const want = row.speed == 100 ? 100.8f : (row.sprint ? 200.0f : 144.0f);
            EXPECT_NEAR(gap, want, 9.0f) << row.how << ": a second apart, else the step distance";
        }
        if (steps > 0) {
            EXPECT_FLOAT_EQ(rig->m_lastStepVolume, row.sprint ? 0.9f : 0.8f) << row.how;
        }
        player->SetSprintMode(false);
    }
}

TEST_F(Arms, StepSoundsFollowTheFloorMaterial)
{
    FPArms* rig = Rig();
    // Material 4 and -1, which stands for no material here, both fall back to the generic step
    // 6796.
    for (auto [material, sound] : {std::pair{1, 6790}, {3, 6791}, {2, 6793}, {6, 6794}, {5, 6795}, {4, 6796}, {-1, 6796}}) {
        // Stands in for the floor lookup and checks its ray, which must run 100 units downwards.
        // The material is captured under its own name again because a structured binding could not
        // be captured directly before C++20.
        rig->m_floorMaterialProbe = [material = material](GameObject::vec3 const& from, GameObject::vec3 const& to) {
            EXPECT_FLOAT_EQ(from.Y - to.Y, 100.0f);
            return material;
        };
        context.m_sounds.clear();
        rig->PlayMCStepSound(1.0f);
        EXPECT_EQ(Count(context, sound), 1) << material;
    }
    // Muting drops the request itself; the sound is not merely asked for at volume 0.
    rig->m_stepsMuted = true;
    context.m_sounds.clear();
    rig->PlayMCStepSound(1.0f);
    EXPECT_TRUE(context.m_sounds.empty());
}

TEST_F(Arms, ConditionsAnswerForTheRigOrPassToTheOwner)
{
    FPArms* rig = Rig();
    Weapon* rifle = Rifle(player);
    player->SetCurrentWeaponIndex(0);
    // A level object's machine holds states of its own kind, which its conditions read.
    Structs::GameObjectState record;
    GameObjectState state(record);
    rifle->m_armsStateFlag = true;
    // Condition 257 reads the flag from the weapon in the player's hand, so the rifle has to be
    // the current weapon.
    EXPECT_TRUE(rig->SA_CheckCondition(state, 257));
    rifle->m_armsStateFlag = false;
    EXPECT_FALSE(rig->SA_CheckCondition(state, 257));
    player->SetThirdWeaponLockPending(true);
    EXPECT_TRUE(rig->SA_CheckCondition(state, 243));
    // The lock is still pending, so the changed answer to 243 comes from the reload alone. The
    // same action makes 275 true.
    player->SetAction(Character::ACTION_RELOAD);
    EXPECT_FALSE(rig->SA_CheckCondition(state, 243)) << "not while reloading";
    EXPECT_TRUE(rig->SA_CheckCondition(state, 275)) << "the owner's reload condition";
    EXPECT_FALSE(rig->SA_CheckCondition(state, 323));
    rig->StartKillCam(Victim(1000));
    EXPECT_TRUE(rig->SA_CheckCondition(state, 323));
}

TEST_F(Arms, CutsceneInstructionsStartAndEndTheOwnersCutscene)
{
    FPArms* rig = Rig();
    Rifle(player);
    Rifle(player);
    // The second weapon is in hand when the cutscene starts, so that the return to index 1 can
    // later be told from the default 0.
    player->SetCurrentWeaponIndex(1);
    player->SetIronSightState(true);
    player->SetAction(Character::ACTION_RELOAD);
    rig->SetPitch(0.4f);
    // Starting the cutscene clears what could disturb it: iron sight, the running reload and the
    // pitch, all of which were set just before.
    rig->ProcessScriptInstruction(210, 0);
    EXPECT_TRUE(player->IsInCutscene());
    EXPECT_TRUE(rig->Hud().cutsceneMode);
    EXPECT_TRUE(rig->Hud().cutsceneHudFlag);
    EXPECT_FALSE(player->IsInIronSight());
    EXPECT_EQ(player->CurrentAction(), Character::ACTION_NONE) << "the reload is cancelled";
    EXPECT_FLOAT_EQ(rig->GetPitch(), 0.0f);
    EXPECT_TRUE(rig->IsInCutscene());
    rig->ProcessScriptInstruction(212, 0);
    EXPECT_FALSE(player->IsInCutscene());
    EXPECT_FALSE(rig->Hud().cutsceneMode);
    // Another weapon is taken before 239, because a switch back to the weapon already in hand
    // would show nothing.
    player->SetCurrentWeaponIndex(0);
    rig->ProcessScriptInstruction(239, 0);
    EXPECT_EQ(player->GetSwitchToWeapon(), 1) << "back to the weapon held when the cutscene started";
    rig->ProcessScriptInstruction(214, 1);
    EXPECT_TRUE(rig->Hud().quickTimeTapped);
    GameObject knife(0, nullptr, &world);
    player->SetKnives(&knife, player->GetKnifeR());
    // The parameter decides: 1 shows the player's knife and 0 hides it.
    rig->ProcessScriptInstruction(468, 1);
    EXPECT_NE(knife.m_flags & GameObject::VISIBLE, 0u);
    rig->ProcessScriptInstruction(468, 0);
    EXPECT_EQ(knife.m_flags & GameObject::VISIBLE, 0u);
    // The knife is a local object, so the player must not keep pointing to it.
    player->SetKnives(nullptr, player->GetKnifeR());
    // 194 ends the ride: only a vehicle the player follows blows up.
    player->m_followObject = &knife;
    // The followed object is no vehicle here, so the instruction has to find that out and leave it
    // alone.
    rig->ProcessScriptInstruction(194, 0);
    Vehicle truck(GameObject::kTypeVehicle, nullptr, &world);
    player->m_followObject = &truck;
    rig->ProcessScriptInstruction(194, 0);
    EXPECT_TRUE(truck.m_exploding);
    player->m_followObject = nullptr;
}

TEST_F(Arms, TheCameraTakesTheBaseRotationWithTheEffectsOnTop)
{
    FPArms* rig = Rig();
    // With no effect running the camera gets the base rotation unchanged, which here is no
    // rotation at all.
    rig->Update(16);
    EXPECT_NEAR(std::fabs(rig->CameraRotation().dotProduct(lumora::core::quaternion())), 1.0f, 1e-6f);
    lumora::core::vector3df still = model.camera->getTarget() - model.camera->getAbsolutePosition();
    ASSERT_TRUE(rig->Shake(2, 1.0f));
    rig->Update(100);
    // 400 ms left of 500: r = 0.8, a = 24 degrees, e = -0.1 s.
    float const a = 0.8f * 30.0f * kPi / 180.0f;
    lumora::core::quaternion const want(0.0f, a * std::sin(-1.6f), a * std::sin(-4.8f));
    EXPECT_NEAR(std::fabs(rig->CameraRotation().dotProduct(want)), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(model.camera->getRotation().dotProduct(want)), 1.0f, 1e-5f);
    lumora::core::vector3df shaken = model.camera->getTarget() - model.camera->getAbsolutePosition();
    // Rounding can push the product slightly above 1, where the arc cosine is not a number, so it
    // is clamped first. The yaw of about 0.42 radians turns the look direction; the roll adds
    // almost nothing, hence the lower bound of 0.3.
    float const turn = std::acos(std::clamp(still.normalize().dotProduct(shaken.normalize()), -1.0f, 1.0f));
    EXPECT_GT(turn, 0.3f) << "the camera looks elsewhere";
}

TEST_F(Arms, ShotsHitsAndJumpsReachTheRigThroughTheCharacter)
{
    FPArms* rig = Rig();
    CharacterArms* arms = CharacterArms::Of(player->GetFPArms());
    ASSERT_EQ(arms, rig);
    arms->StartShootingDamping(100, 300, 0, 0, 200);
    EXPECT_TRUE(rig->IsShootingDampingActive());
    arms->StopShootingDamping();
    EXPECT_FALSE(rig->IsShootingDampingActive());
    EXPECT_TRUE(arms->Shake(4, 1.0f));
    // Refused because the shake of the line above is still running, not because of the direction.
    EXPECT_FALSE(arms->Shake(0, 1.0f, 90.0f));
}

} // namespace

namespace {

// Any level object counts the player's turn through the rig and reads it back in degrees, and
// switches kill cameras back on.
TEST_F(Arms, ALevelObjectCountsThePlayersTurnAndAllowsKillCameras)
{
    FPArms* rig = Rig();
    auto* lever = new GameObject(GameObject::kTypeObject, nullptr, &world);
    manager.Add(lever, false);
    // A level object's machine holds states of its own kind, which its conditions read.
    Structs::GameObjectState record;
    GameObjectState state(record);
    auto totals = [&] {
        std::vector<int> out;
        // The order matters for the lists below: 325 is the turn about y, 326 about x, and 327 and
        // 328 are the same two without sign.
        for (int id = 325; id <= 328; ++id)
            out.push_back(lever->SA_CheckCondition(state, id));
        return out;
    };
    player->m_rotation.Y = 0.5f;
    rig->SetPitch(0.1f);
    // The rig takes the starting view before counting begins, so moving there does not enter the
    // totals.
    rig->Update(16);
    EXPECT_EQ(lever->ProcessScriptInstruction(366, 1), 0);
    // The view turns right by 0.9 radians and down by 0.3 over three frames.
    for (int frame = 1; frame <= 3; ++frame) {
        player->m_rotation.Y = 0.5f - 0.3f * static_cast<float>(frame);
        rig->SetPitch(0.1f + 0.1f * static_cast<float>(frame));
        rig->Update(16);
    }
    // 0.9 radians are 51.57 degrees, cut to 51, and 0.3 are 17.19, cut to 17. A falling yaw counts
    // as positive and a rising pitch as negative.
    int const y = static_cast<int>(0.9f * 180.0f / kPi), x = -static_cast<int>(0.3f * 180.0f / kPi);
    ASSERT_EQ(y, 51);
    EXPECT_EQ(totals(), (std::vector<int>{y, x, y, -x})) << "about y, about x, and both without sign";
    EXPECT_EQ(rig->SA_CheckCondition(state, 326), x) << "the rig's own machine reads the same";

    // Counting again starts from zero; switched off, the totals are zero and stay there.
    lever->ProcessScriptInstruction(366, 1);
    EXPECT_EQ(totals(), (std::vector<int>{0, 0, 0, 0}));
    player->m_rotation.Y = 0.0f;
    rig->Update(16);
    // The last view had a yaw of 0.5 - 0.9 = -0.4, so going to 0 is a turn of 22.9 degrees, cut
    // towards zero.
    EXPECT_EQ(totals()[0], -22) << "counting from the view of the restart, a turn left by 0.4 radians";
    lever->ProcessScriptInstruction(366, 0);
    player->m_rotation.Y = -1.0f;
    // The view turns by a full radian while counting is off, which the totals must not pick up.
    rig->Update(16);
    EXPECT_EQ(totals(), (std::vector<int>{0, 0, 0, 0}));

    rig->m_killCamAllowed = false;
    EXPECT_EQ(lever->ProcessScriptInstruction(280, 0), 0);
    EXPECT_TRUE(rig->m_killCamAllowed);

    // Without arms the player answers zero and the switches change nothing.
    player->SetFPArms(nullptr);
    EXPECT_EQ(totals(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(lever->ProcessScriptInstruction(366, 1), 0);
    EXPECT_EQ(lever->ProcessScriptInstruction(280, 0), 0);
    // The rig is handed back, so the player leaves the test connected as it came.
    player->SetFPArms(rig);
}

} // namespace

TEST_F(Arms, LeavingCoverToTheFrontTheRigStepsOnlyAlongTheLargerTurnedAxis)
{
    using vec3 = GameObject::vec3;
    // Sine and cosine of 45 degrees. At that yaw a step of (10, 2, -2) turns into 12 * q = 8.49
    // along x and 8 * q = 5.66 along z; the smaller part is dropped and the height of 2 is kept.
    float const q = 0.70710678f;
    struct Case {
        int command;
        float yawDeg;
        vec3 delta, moved;
    };
    Case const cases[] = {
        // Vaulting: the step turned by the owner's yaw, its smaller horizontal part dropped.
        {7, 0, {10, 2, 0}, {10, 2, 0}},
        {7, 0, {0, 2, 10}, {0, 2, 10}},
        {7, 90, {10, 2, 0}, {0, 2, 10}},
        {7, 90, {0, 2, 10}, {-10, 2, 0}},
        {7, 45, {10, 2, -2}, {12 * q, 2, 0}},
        {7, 45, {10, 2, 2}, {0, 2, 12 * q}},
        // The larger by size: a long step backwards beats a short one forwards.
        {7, 45, {-10, 2, 2}, {-12 * q, 2, 0}},
        // Any other command: the rig takes the whole step as it comes.
        {6, 0, {10, 2, 0}, {10, 2, 0}},
        {6, 90, {10, 2, 0}, {10, 2, 0}},
        {-1, 45, {10, 2, -2}, {10, 2, -2}},
        {-1, 90, {0, 2, 10}, {0, 2, 10}},
    };
    FPArms* rig = Rig();
    for (Case const& c : cases) {
        player->SetActiveCommand(c.command);
        player->m_rotation.Y = c.yawDeg * kDegToRad;
        // The rig's own yaw plays no part.
        rig->m_rotation.Y = 0.3f;
        // A start away from the origin shows that the step is added to the position and does not
        // replace it.
        vec3 const start(100, 50, -200);
        rig->SetPosition(start);
        // Names the case in a failure message, since all cases share the same checks.
        SCOPED_TRACE(testing::Message() << "command " << c.command << ", yaw " << c.yawDeg << ", delta " << c.delta.X << ","
                                        << c.delta.Y << "," << c.delta.Z);
        EXPECT_TRUE(rig->MoveFromAnimationMotion(c.delta, 16));
        vec3 const got = rig->GetPosition() - start;
        EXPECT_NEAR(got.X, c.moved.X, 1e-3f);
        EXPECT_NEAR(got.Y, c.moved.Y, 1e-3f);
        EXPECT_NEAR(got.Z, c.moved.Z, 1e-3f);
    }
}
