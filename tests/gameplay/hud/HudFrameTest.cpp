// The Hud once a frame and around a level: the shared alert control (a timed warning, the
// out-of-ammunition alert), the level's checklist, and the world's player attached after the
// load.
#include "HudTestSupport.h"
#include "Characters/Equipment/CharacterInventory.h"

#include "gameplay/multiplayer/match/MatchHostFixture.h"

#include "gameplay/weapons/WeaponFixture.h"
#include "Data/GameSettings.h"
#include "Hud/Controls/HUDControlSWF.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Vehicles/Turret.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GrenadeMetatypes.h"
#include "World/Zones/CoverZone.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace hudtest;

namespace {

// Puts a HUD on a fake movie whose log records what the HUD sends to its clips, so the tests check
// the screen by counting lines such as "timer.text: text 1:05". The layout holds one control for
// each piece of the HUD the tests look at; a test that needs a further clip, such as a radar blip,
// adds it to the movie itself.
struct HudFrameTest : WeaponWorld {
    void SetUp() override
    {
        rig.movie.clips["alert"] = {200, 40};
        vntools::gamedata::HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
        vntools::gamedata::HudLayoutControl alert = Control(1, "alertMessage", 480, 100, -1, -1);
        alert.clipPath = "alert";
        alert.defaultAnim = 0;  // hidden ("hide") until an alert shows
        root.children.push_back(alert);
        rig.movie.clips["timer"] = {60, 20};
        rig.movie.clips["timer.text"] = {60, 20};
        rig.movie.clips["timer.nukeIcon"] = {20, 20};
        rig.movie.clips["grenades"] = {20, 20};
        vntools::gamedata::HudLayoutControl timer = Control(1, "Timer", 480, 20, -1, -1);
        timer.clipPath = "timer";
        vntools::gamedata::HudLayoutControl timerText = Control(1, "TimerText", 0, 0, -1, -1);
        timerText.clipPath = "timer.text";
        timer.children.push_back(timerText);
        // The children are added by value, so a control must be complete, its own children
        // included, before it goes into its parent. A change made to the local afterwards would
        // not reach the tree.
        root.children.push_back(timer);
        rig.movie.clips["selector"] = {100, 40};
        rig.movie.clips["strip"] = {100, 40};
        vntools::gamedata::HudLayoutControl selector = Control(1, "weapon_selector", 800, 600, -1, -1);
        selector.clipPath = "selector";
        root.children.push_back(selector);
        vntools::gamedata::HudLayoutControl strip = Control(1, "mc_weapons", 800, 560, -1, -1);
        strip.clipPath = "strip";
        root.children.push_back(strip);
        // Both warnings share the middle of the screen, and one string serves as control name,
        // clip name and clip path, so the log lines of the two are told apart by that name.
        for (char const* name : {"grenade_direction", "flash_grenade_direction"}) {
            rig.movie.clips[name] = {40, 40};
            vntools::gamedata::HudLayoutControl warning = Control(1, name, 480, 320, -1, -1);
            warning.clipPath = name;
            root.children.push_back(warning);
        }
        rig.movie.clips["fps"] = {60, 20};
        rig.movie.clips["fps.text"] = {60, 20};
        vntools::gamedata::HudLayoutControl fps = Control(1, "Debug", 40, 20, -1, -1);
        fps.clipPath = "fps";
        vntools::gamedata::HudLayoutControl fpsText = Control(1, "DebugText", 0, 0, -1, -1);
        fpsText.clipPath = "fps.text";
        fps.children.push_back(fpsText);
        root.children.push_back(fps);
        rig.movie.clips["targetter"] = {40, 40};
        vntools::gamedata::HudLayoutControl targetter = Control(1, "ReticleTargetter", 480, 320, -1, -1);
        targetter.clipPath = "targetter";
        root.children.push_back(targetter);
        rig.movie.clips["radar"] = {80, 80};
        rig.movie.clips["radar.contour"] = {80, 80};
        vntools::gamedata::HudLayoutControl radar = Control(1, "radar_control", 40, 40, -1, -1);
        radar.clipPath = "radar";
        root.children.push_back(radar);
        vntools::gamedata::HudLayoutControl grenades = Control(1, "num_grenades", 900, 600, -1, -1);
        grenades.clipPath = "grenades";
        root.children.push_back(grenades);
        rig.movie.clips["grenade_sel"] = {60, 60};
        vntools::gamedata::HudLayoutControl grenadeKind = Control(1, "grenade_sel", 50, 400, -1, -1);
        grenadeKind.clipPath = "grenade_sel";
        root.children.push_back(grenadeKind);
        rig.movie.clips["heat"] = {160, 20};
        vntools::gamedata::HudLayoutControl heat = Control(1, "turret_heat", 760, 400, -1, -1);
        heat.clipPath = "heat";
        root.children.push_back(heat);
        // This comes last because the root is a plain description: whatever is added to it after
        // this call would be missing from the HUD's controls.
        ASSERT_TRUE(SetLayout(rig.hud, &rig.tracker, root));
    }
    // The HUD's controls log into the rig's movie, which goes first.
    void TearDown() override { rig.hud.SetEngine(nullptr); }
    // The log is not emptied between the steps of a test, so a count is the total since the start
    // of that test. A step that sends nothing leaves the number as it was.
    int Count(char const* call) const { return rig.Count(call); }
    // A rifle given to the character and taken in hand.
    Weapon* RifleInHand(Character* c)
    {
        Weapon* rifle = Rifle(c);
        // A weapon just given is the last in the list, so its index is the size less one: the
        // first rifle of a player without weapons makes the size 1 and the index 0.
        c->SetCurrentWeaponIndex(static_cast<int>(c->GetWeapons().size()) - 1);
        return rifle;
    }
    // The armed player the HUD follows, an enemy straight ahead of him half way to the radar's
    // rim ((0.5, 0.25) of the radar) and the view of both.
    Character* PlayerFacingAnEnemyOnTheRadar(CameraView& view)
    {
        rig.movie.clips["radar.enemy_0"] = {5, 5};
        Character* player = Player();
        RifleInHand(player);
        rig.hud.AttachCharacter(player);
        Character* enemy = Soldier("enemy", 100);
        lumora::core::vector3df ahead = player->GetDirection();
        // With the direction brought to length one, the factor below is the true distance in world
        // units.
        ahead.normalize();
        // 1250 units is half way to the rim, so the radar reaches 2500 units. Straight ahead means
        // up from the middle at (0.5, 0.5): half of the upper half is 0.25, which gives (0.5,
        // 0.25).
        enemy->SetPosition(player->GetPosition() + ahead * 1250.0f);
        view.characters = {player, enemy};
        // The HUD gets the address of the caller's view, so the view must stay alive for as long
        // as the HUD renders with it.
        rig.hud.SetTargetView(&view);
        return player;
    }
    Rig rig;
};

} // namespace

TEST_F(HudFrameTest, ATimedWarningHidesItselfAndLeavesOtherAlertsAlone)
{
    Hud& hud = rig.hud;
    // The last argument is the time to show in milliseconds. State 3 is the timed warning and
    // state 1 the empty gun's alert; both use the same control, which is why hiding one must look
    // at the state first.
    hud.ShowWarningMessage(true, 12, 1000);
    EXPECT_EQ(hud.m_alertState, 3);
    EXPECT_EQ(Count("alert: setAnim(\"show\")"), 1);
    hud.Update(600);
    EXPECT_EQ(hud.m_alertState, 3);
    // 600 and 400 add up to exactly the 1000 asked for: reaching the time is enough to hide the
    // warning, it need not be passed. The timer then goes back to -1, its idle value.
    hud.Update(400);
    EXPECT_EQ(hud.m_alertState, 0) << "ran out";
    EXPECT_EQ(hud.m_warningTimer, -1);
    EXPECT_EQ(Count("alert: setAnim(\"hide\")"), 1);

    // An empty gun's alert is not the warning's to hide.
    Character* player = Player();
    Weapon* rifle = RifleInHand(player);
    rifle->SetAmmo(0);
    hud.AttachCharacter(player);
    // The ammunition alert is decided in Render, not in Update, so a render has to follow the
    // change of ammunition before the state can be read.
    hud.Render();
    EXPECT_EQ(hud.m_alertState, 1);
    // Hiding a warning acts on state 3 alone. Here the state is 1, so neither the state nor the
    // count of "hide" calls may move.
    hud.ShowWarningMessage(false, -1, -1);
    EXPECT_EQ(hud.m_alertState, 1);
    EXPECT_EQ(Count("alert: setAnim(\"hide\")"), 1);
    // Reloaded: the alert goes.
    rifle->SetAmmo(30);
    hud.Render();
    EXPECT_EQ(hud.m_alertState, 0);
    EXPECT_EQ(Count("alert: setAnim(\"hide\")"), 2);
}

TEST_F(HudFrameTest, TheAmmunitionAlertIsSentOnlyWhenTheAmmunitionChanges)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    Weapon* rifle = RifleInHand(player);
    hud.AttachCharacter(player);
    rifle->SetAmmo(0);
    hud.Render();
    // The second render finds the same empty gun and must send nothing; the count of one below
    // covers both.
    hud.Render();
    EXPECT_EQ(Count("alert: setAnim(\"show\")"), 1);
    // A reserve to reload from: no alert.
    hud.Render();
    rifle->SetAmmo(1);
    // Rendering with one round in the gun makes the HUD see a change, so the zero that follows is
    // a new run-out and not the old alert still standing. With 30 rounds in reserve that second
    // run-out must stay silent.
    hud.Render();
    rifle->SetAmmo(0);
    CharacterInventory(*player).SetAmmo(rifle->GetAmmoType(), 30);
    hud.Render();
    EXPECT_EQ(hud.m_alertState, 0);
    EXPECT_EQ(Count("alert: setAnim(\"show\")"), 1);
}

TEST_F(HudFrameTest, AfterTheWorldLoadsThePlayerIsAttachedWithNoEventPending)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    // These events stand for input left over from before the load. LoadAfterWorld has to drop
    // them, or the first frame of the level would act on them.
    hud.SetEvent(0);
    hud.SetEvent(31);
    // The objectives are set before the load and must come through it into the checklist in the
    // same order, unlike the events, which are cleared.
    hud.SetMissionObjectives({100, 200});
    hud.LoadAfterWorld(world);
    EXPECT_EQ(hud.GetAttachedCharacter(), player);
    EXPECT_FALSE(hud.DetectEvent(0, false));
    EXPECT_FALSE(hud.DetectEvent(31, false));
    EXPECT_EQ(hud.GetChecklist().GetIds(), (std::vector<int>{100, 200}));
    EXPECT_FLOAT_EQ(hud.m_cameraSpeedFactor, 0.13f);
    EXPECT_EQ(hud.m_world, &world);
}

TEST_F(HudFrameTest, TheWorldsControlUpdateDrivesALivingPlayerOnceTheHudHasSettled)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    hud.LoadAfterWorld(world);
    // The gate is strict: at exactly kControlsSettleFrames the controls still wait, and one frame
    // more lets them run. The test takes the two values on either side of it.
    hud.m_framesSinceIntro = Hud::kControlsSettleFrames;
    hud.SetEvent(0);
    hud.UpdatePlayerControls(33, false);
    EXPECT_FALSE(hud.m_fireNow);
    // Reading an event with false leaves it pending: the next update fires on this same event with
    // no new SetEvent in between.
    EXPECT_TRUE(hud.DetectEvent(0, false)) << "the touches that ended the intro are not yet read";

    hud.m_framesSinceIntro = Hud::kControlsSettleFrames + 1;
    hud.UpdatePlayerControls(33, false);
    EXPECT_TRUE(hud.m_fireNow);
    // The update that ran has taken the event, so one press cannot fire twice.
    EXPECT_FALSE(hud.DetectEvent(0, false));

    player->SetHealthPoints(0.0f);
    hud.SetEvent(0);
    hud.UpdatePlayerControls(33, false);
    EXPECT_TRUE(hud.DetectEvent(0, false)) << "a dead player's controls wait";
    // The counter goes up with each call, including the two that were held back, so it tells that
    // the update was asked for and not that the player was driven.
    EXPECT_EQ(hud.m_playerControlUpdates, 3);
}

TEST_F(HudFrameTest, TheLookLimitsHoldTheViewWithinTheirRanges)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    hud.AttachCharacter(player);
    // Pitch held within 0.2 of level however far the stick pushes up.
    hud.SetLookLimitRange(0, 0.2f);
    hud.SetLookLimitCentre(0, 0.0f);
    for (int i = 0; i < 20; ++i) {
        // A negative first component raises the pitch. Twenty frames of it end on the upper bound
        // of 0.2.
        hud.m_cameraInput = {-1.0f, 0.0f};
        hud.UpdateCameraMovement(33, false);
    }
    EXPECT_NEAR(hud.m_cameraPitch, 0.2f, 1e-4f);

    // A yaw range the view starts outside of: it is drawn to the near bound and stops there.
    hud.SetLookLimitRange(1, 0.2f);
    // A range of 0.2 around 1.0 allows 0.8 to 1.2. The player starts below 0.8, which the
    // assertion makes sure of; otherwise there would be nothing to draw him back from.
    hud.SetLookLimitCentre(1, 1.0f);
    float const start = player->GetRotation().Y;
    ASSERT_LT(start, 0.8f);
    hud.m_cameraInput = {0.0f, 0.0f};
    hud.UpdateCameraMovement(33, false);
    // One frame moves the view towards the range without a push of the stick; the further frames
    // take it to 1.0 - 0.2 = 0.8, the near bound, and not on to the centre.
    EXPECT_GT(player->GetRotation().Y, start);
    for (int i = 0; i < 40; ++i)
        hud.UpdateCameraMovement(33, false);
    EXPECT_NEAR(player->GetRotation().Y, 0.8f, 1e-4f);

    // Recentring blends the pitch to its centre and then ends.
    hud.SetLookLimitCentre(0, -0.1f);
    // The range is still 0.2, so the new centre allows -0.3 to 0.1. The bounds alone would let the
    // pitch rest at 0.1; recentring is what carries it on to -0.1.
    hud.m_lookLimits[0].recentring = true;
    hud.m_lookLimits[0].blendTime = 100;
    // The blend of 100 ms takes about four frames of 33 ms. The cap of 20 frames keeps a blend
    // that does not end from hanging the test, and the check after the loop reports it.
    for (int i = 0; i < 20 && hud.m_lookLimits[0].recentring; ++i)
        hud.UpdateCameraMovement(33, false);
    EXPECT_FALSE(hud.m_lookLimits[0].recentring);
    EXPECT_NEAR(hud.m_cameraPitch, -0.1f, 1e-4f);

    // A checkpoint's values: anything negative or broken frees the view; the blend time comes
    // back with the recentring cleared.
    hud.SetLookLimitRange(0, -5.0f);
    // -1 is the stored form of "no limit". Whatever negative number comes in is brought to that
    // one value, and so is a NaN, which would otherwise make comparisons with the bounds false.
    EXPECT_EQ(hud.GetLookLimitRange(0), -1.0f);
    hud.SetLookLimitRange(1, std::nanf(""));
    EXPECT_EQ(hud.GetLookLimitRange(1), -1.0f);
    hud.SetLookLimitCentre(1, 7.0f);
    // A centre is kept within half a turn either way: 7.0 less a full turn of about 6.2832 is
    // about 0.7168.
    EXPECT_NEAR(hud.GetLookLimitCentre(1), 7.0f - 2.0f * 3.14159265f, 1e-4f);
    hud.m_lookLimits[1].recentring = true;
    hud.ClearLookLimitRecentre(1, 500);
    EXPECT_FALSE(hud.m_lookLimits[1].recentring);
    EXPECT_EQ(hud.m_lookLimits[1].blendTime, 500);
    EXPECT_EQ(hud.GetLookLimitRange(7), -1.0f) << "only limits 0 and 1";
}

// The stick held up, then down, takes the view to the pitch's limits: crouched in a cover
// zone's spot they reach further both ways; standing in it, crouched out of it, or with the
// zone set but its spot left they are the usual ones.
TEST_F(HudFrameTest, CrouchedInCoverTheViewLooksFurtherUpAndDown)
{
    // The angles are in radians. Crouched in a cover spot the view reaches 80 degrees up and 90
    // down; in the other cases 70 up and 80 down. All three of zone, spot and crouch are needed,
    // and each of the last three cases leaves out at least one.
    struct Case {
        char const* name;
        bool zone, inSpot, crouched;
        float up, down;
    } const cases[] = {
        {"crouched in cover", true, true, true, 1.3962634f, -1.5707964f},
        {"standing in cover", true, true, false, 1.2217305f, -1.3962634f},
        {"crouched out of cover", false, false, true, 1.2217305f, -1.3962634f},
        {"crouched, the spot left", true, false, true, 1.2217305f, -1.3962634f},
    };
    Hud& hud = rig.hud;
    Character* player = Player();
    // The player needs this flag to be allowed to crouch. The assertion in the loop checks the
    // stance, so that a refused crouch is not taken for a wrong limit.
    player->SetCharacterFlag(Character::CF_MAY_CROUCH, true);
    hud.AttachCharacter(player);
    auto* zone = new CoverZone(5, nullptr, &world);
    manager.Add(zone, false);
    // The cases run on one player and one HUD, so each starts from the downward limit the case
    // before it reached, which may lie outside its own limits.
    for (Case const& k : cases) {
        player->SetCoverZone(k.zone ? zone : nullptr);
        player->SetIsInCoverSpot(k.inSpot);
        if (k.crouched)
            player->Crouch(true);
        else
            player->Stand();
        ASSERT_EQ(player->IsCrouched(), k.crouched) << k.name;
        // Sixty frames of 33 ms are enough for the longest way, from 90 degrees down to 80 up, so
        // the view is at rest on its limit when it is read.
        for (int i = 0; i < 60; ++i) {
            hud.m_cameraInput = {-1.0f, 0.0f};
            hud.UpdateCameraMovement(33, false);
        }
        EXPECT_NEAR(hud.m_cameraPitch, k.up, 1e-4f) << k.name;
        for (int i = 0; i < 60; ++i) {
            hud.m_cameraInput = {1.0f, 0.0f};
            hud.UpdateCameraMovement(33, false);
        }
        EXPECT_NEAR(hud.m_cameraPitch, k.down, 1e-4f) << k.name;
    }
    // Takes the zone off the player again, so that he does not go into the teardown still pointing
    // at it.
    player->SetCoverZone(nullptr);
}

TEST_F(HudFrameTest, ALevelScriptTurnsTheViewToALimitsCentreAtOnceOrOverItsBlend)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    hud.AttachCharacter(player);
    // The range set by a script reads back through the same getter as one set with
    // SetLookLimitRange: both write the same limit.
    hud.SetScriptLookLimitRange(0, 0.3f);
    EXPECT_FLOAT_EQ(hud.GetLookLimitRange(0), 0.3f);
    // At once: the view is at the centre before the next frame.
    hud.RecentreLookLimit(0, 0.25f, 0);
    EXPECT_NEAR(hud.m_cameraPitch, 0.25f, 1e-4f);

    // Over half a second: part of the way after one frame, there before 40 frames.
    hud.RecentreLookLimit(0, -0.25f, 500);
    EXPECT_TRUE(hud.m_lookLimits[0].recentring);
    EXPECT_EQ(hud.m_lookLimits[0].blendTime, 500);
    // One frame is 33 of the 500 ms. The two bounds below show that the view has left 0.25 but has
    // not jumped near the -0.25 it is going to.
    hud.UpdateCameraMovement(33, false);
    EXPECT_LT(hud.m_cameraPitch, 0.25f);
    EXPECT_GT(hud.m_cameraPitch, -0.2f);
    // Forty frames are 1320 ms, more than twice the blend, so a blend that works ends well inside
    // the cap.
    for (int i = 0; i < 40 && hud.m_lookLimits[0].recentring; ++i)
        hud.UpdateCameraMovement(33, false);
    EXPECT_FALSE(hud.m_lookLimits[0].recentring);
    EXPECT_NEAR(hud.m_cameraPitch, -0.25f, 1e-4f);
    // A centre beyond half a turn is the same direction within it.
    hud.RecentreLookLimit(1, 3.0f * 3.14159265f / 2.0f, 500);
    EXPECT_NEAR(hud.GetLookLimitCentre(1), -3.14159265f / 2.0f, 1e-4f);
}

TEST_F(HudFrameTest, ASkipPendingOnTheFirstFrameAfterTheIntroIsHonouredOnce)
{
    Hud& hud = rig.hud;
    Player();
    hud.LoadAfterWorld(world);
    scene.SetActiveCamera(true);
    world.SetFrameCount(3);
    hud.m_introScreenShowing = true;
    hud.SetEvent(31);
    // While the intro shows, the update must leave the skip where it is. Event 31 is not set again
    // before the intro ends, so the later skip depends on this one surviving.
    hud.Update(33);
    EXPECT_FALSE(world.IsSkippingCutscene()) << "not while the intro shows";
    EXPECT_TRUE(hud.DetectEvent(31, false));

    hud.m_introScreenShowing = false;
    hud.SetEvent(0);
    // This is the first update after the intro. It takes the pending event 31, turns it into a
    // skipped cutscene and clears the rest, so the fire press made together with it does not reach
    // the game.
    hud.Update(33);
    EXPECT_TRUE(world.IsSkippingCutscene());
    EXPECT_FALSE(hud.DetectEvent(31, false));
    EXPECT_FALSE(hud.DetectEvent(0, false)) << "the frame's other events are dropped";

    // Later frames keep their events.
    world.SetSkippingCutscene(false);
    hud.SetEvent(31);
    // From the second frame on the update no longer reads event 31 for this purpose, so the flag
    // cleared above stays clear and the event stays pending for whoever else reads it.
    hud.Update(33);
    EXPECT_FALSE(world.IsSkippingCutscene());
    EXPECT_TRUE(hud.DetectEvent(31, false));
    // The two updates made since the intro ended are counted; the one made while it was showing is
    // not.
    EXPECT_EQ(hud.m_framesSinceIntro, 2);
}

TEST_F(HudFrameTest, TheTimersTextFollowsItsValueAndTheGrenadeCountIsSentWhenItChanges)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    RifleInHand(player);
    hud.AttachCharacter(player);
    hud.Render();
    EXPECT_EQ(Count("timer: visible 0"), 1) << "stopped";
    EXPECT_EQ(Count("grenades: text 0"), 1);

    // 65000 ms are one minute and five seconds, shown as 1:05 with the seconds filled up to two
    // digits.
    hud.m_timer.Start(65000, 0);
    hud.Render();
    EXPECT_EQ(Count("timer.text: text 1:05"), 1);
    // 65000 - 5500 leaves 59500 ms. The text drops the half second instead of rounding it, so it
    // reads 0:59 and not 1:00.
    hud.Update(5500);
    hud.Render();
    EXPECT_EQ(Count("timer.text: text 0:59"), 1);
    EXPECT_EQ(Count("grenades: text 0"), 1) << "not sent again";
}

// The grenade selector's frame is the kind of grenade the player throws next, told only when
// the kind changes.
TEST_F(HudFrameTest, TheGrenadeSelectorShowsTheKindInHandWhenItChanges)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    RifleInHand(player);
    player->SetCurrentGrenadeId(3);
    hud.AttachCharacter(player);
    hud.Render();
    EXPECT_EQ(Count("grenade_sel: setFrame(3)"), 1);
    hud.Render();
    EXPECT_EQ(Count("grenade_sel: setFrame(3)"), 1) << "not sent again";
    // Frame 0 may be in the log already from before this step, so the test counts from here on
    // rather than expecting a fixed total.
    int const before = Count("grenade_sel: setFrame(0)");
    player->SetCurrentGrenadeId(0);
    hud.Render();
    EXPECT_EQ(Count("grenade_sel: setFrame(0)"), before + 1);
    player->SwitchGrenade();
    hud.Render();
    EXPECT_EQ(Count("grenade_sel: setFrame(0)"), before + 1) << "the next kind of kind 0 is itself";
}

// In a timed match the clock counts down with the match's own clock, shows the match's whole
// length through the warm-up, and a launched nuke's countdown in red.
TEST_F(HudFrameTest, InAMatchTheTimerFollowsTheMatchsClockShowsTheWholeLengthInTheWarmUpAndANukesCountdown)
{
    matchtest::HostFixture match(MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH, 0, 2);
    Hud& hud = rig.hud;
    hud.m_multiplayer = true;
    hud.SetMatch(match.sync.get());
    Character* player = Player();
    RifleInHand(player);
    hud.AttachCharacter(player);
    // The timer gets 130000 ms, ten seconds more than the match's two minutes. That makes the two
    // sources tell apart: 2:00 is the match's length, 2:10 the timer's own value.
    hud.StartTimer(2 * 60000 + 10000);
    // The warm-up changes what is shown and leaves the timer's value alone: once it is switched
    // off, the next render shows the 2:10 that was started.
    hud.m_warmUpControls = true;
    hud.Render();
    EXPECT_EQ(Count("timer.text: text 2:00"), 1) << "the warm-up shows the match's two minutes";
    hud.m_warmUpControls = false;
    hud.Render();
    EXPECT_EQ(Count("timer.text: text 2:10"), 1);

    // The frames' times do not count; the match's clock does.
    match.sync->Update(5000);
    hud.Update(33);
    hud.Render();
    EXPECT_EQ(Count("timer.text: text 2:05"), 1) << "value " << hud.m_timer.GetValue();

    match.sync->LaunchNuke(match.sync->GetLocalPlayerId());
    ASSERT_TRUE(match.sync->IsNukeLaunched());
    // Four seconds after the launch eleven are left. The countdown takes the place of the match's
    // time in the same text control, sent as html because plain text could not carry the colour.
    match.sync->Update(4000);
    hud.Update(33);
    hud.Render();
    EXPECT_EQ(Count("timer.text: html <font color='#FF0000'>0:11</font>"), 1);
    // The match is a local and is destroyed at the end of this test, while the HUD belongs to the
    // fixture and lives on into the teardown, so the HUD must let go of it here.
    hud.SetMatch(nullptr);
}

TEST_F(HudFrameTest, TheFrameRateShowsOnlyWhileTheSettingsAskForIt)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    RifleInHand(player);
    hud.AttachCharacter(player);
    vntest::TempDir saves;
    // The HUD is not handed this object, yet it follows its m_showFps: constructing the settings
    // is enough to make them the ones in force. The folder is declared first so that it outlives
    // them.
    GameSettings settings{saves.Path() + "/"};
    // The counter's clip as the last frame left it.
    auto shown = [this] {
        std::string last;
        // The loop runs to the end of the log, so the latest visibility call wins. With no such
        // call at all the string stays empty and the counter is taken as not shown.
        for (std::string const& call : rig.movie.log.calls)
            if (call.rfind("fps: visible", 0) == 0)
                last = call;
        return last == "fps: visible 1";
    };
    hud.Render();
    EXPECT_FALSE(shown());
    EXPECT_EQ(Count("fps.text: text 0"), 0);
    settings.m_showFps = true;
    hud.Render();
    EXPECT_TRUE(shown());
    EXPECT_EQ(Count("fps.text: text 0"), 1) << "no application: no frames measured";
    settings.m_showFps = false;
    hud.Render();
    EXPECT_FALSE(shown());
}

TEST_F(HudFrameTest, TheCompassRingTurnsWithThePlayersHeading)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    RifleInHand(player);
    hud.AttachCharacter(player);
    // The angle is turned into degrees and its fraction is cut towards zero before the wrap: -57.3
    // becomes -57 and then 303. The 0.5 used next is 28.6 degrees and gives frame 28.
    player->SetRotation({0.0f, -1.0f, 0.0f});
    hud.Render();
    EXPECT_EQ(Count("radar.contour: goto 303"), 1) << "-57.3 degrees";
    player->SetRotation({0.0f, 0.5f, 0.0f});
    hud.Render();
    EXPECT_EQ(Count("radar.contour: goto 28"), 1);

    // The table holds the edges of the wrap. 360 keeps a frame of its own while 361 goes to 1;
    // -0.5 is cut to 0 before the wrap and so is not 359; several turns either way come off at
    // once, so -3610 gives 350.
    struct Case {
        float degrees;
        int frame;
    } const cases[] = {{0.2f, 0},        {359.5f, 359},   {360.2f, 360}, {361.2f, 1},
                       {-10.2f, 350},    {-0.5f, 0},      {3600.5f, 0},  {-3610.2f, 350}};
    for (Case const& c : cases)
        EXPECT_EQ(Hud::CompassFrame(c.degrees / 57.295776f), c.frame) << c.degrees;
    // A NaN heading gives frame 0, so a broken rotation still leads to a frame that exists.
    EXPECT_EQ(Hud::CompassFrame(std::nanf("")), 0);
}

TEST_F(HudFrameTest, RadarBlipsSpanTheDotsAreaAsTheSavedLayoutLeftIt)
{
    Hud& hud = rig.hud;
    // 600 x 500 twips.
    rig.movie.clips["radar.dotsContainer"] = {30, 25};
    CameraView view;
    PlayerFacingAnEnemyOnTheRadar(view);
    hud.Render();
    // Until a layout is saved the blips span the whole radar clip: 80 units are 1600 twips, and
    // (0.5, 0.25) of that is 800,400.
    EXPECT_EQ(Count("radar.enemy_0: pos 800,400"), 1) << "before any saved layout";

    vntest::TempDir saves;
    hud.m_saveFolder = saves.Path() + "/";
    // Saving the layout also measures the dots area, and from then on the blips are placed by that
    // measure: half of 600 is 300 and a quarter of 500 is 125.
    ASSERT_TRUE(hud.SaveHUDPositions());
    hud.Render();
    EXPECT_EQ(Count("radar.enemy_0: pos 300,125"), 1);

    // An area without size keeps the last scale.
    rig.movie.clips["radar.dotsContainer"] = {0, 25};
    ASSERT_TRUE(hud.SaveHUDPositions());
    hud.Render();
    EXPECT_EQ(Count("radar.enemy_0: pos 300,125"), 2);
}

// A layout read back (a later level, the next start of the program) places the blips over the
// dots area as it is then; a file that is not read back leaves the scale as it was.
TEST_F(HudFrameTest, RadarBlipsSpanTheDotsAreaWhenTheSavedLayoutIsReadBack)
{
    Hud& hud = rig.hud;
    rig.movie.clips["radar.dotsContainer"] = {30, 25};
    CameraView view;
    PlayerFacingAnEnemyOnTheRadar(view);
    vntest::TempDir saves;
    hud.m_saveFolder = saves.Path() + "/";
    ASSERT_TRUE(hud.SaveHUDPositions());
    std::string const path = hud.GetCustomHudsFile();
    std::string const bytes = vntest::ReadFile(path);
    // The cases below replace bytes 4 to 7 and cut off the last 5, so the file has to be longer
    // than 8 bytes for both to be real damage.
    ASSERT_GT(bytes.size(), 8u);
    // 800 x 400 twips when read back.
    rig.movie.clips["radar.dotsContainer"] = {40, 20};
    // The two damaged files come first on purpose. The area has already changed size, so a failed
    // read that measured it anyway would show 400,100 at once; the good file, read last, is what
    // brings that position: half of 800 and a quarter of 400.
    struct Case {
        char const* what;
        std::string file;
        bool read;
        char const* position;
    } const cases[] = {
        {"a file cut short", bytes.substr(0, bytes.size() - 5), false, "radar.enemy_0: pos 300,125"},
        {"a file of another layout", bytes.substr(0, 4) + std::string(4, '\x7f') + bytes.substr(8), false,
         "radar.enemy_0: pos 300,125"},
        {"the saved file", bytes, true, "radar.enemy_0: pos 400,100"},
    };
    for (Case const& c : cases) {
        // Write takes a path inside the temporary folder, so the folder's own path and the slash
        // after it are cut off.
        saves.Write(path.substr(saves.Path().size() + 1), c.file);
        EXPECT_EQ(hud.SetHUDPositions(), c.read) << c.what;
        // The first two cases expect the same position, so each is judged by the one line its own
        // render adds.
        int const before = Count(c.position);
        hud.Render();
        EXPECT_EQ(Count(c.position), before + 1) << c.what;
    }
}

// Outside a match the radar shows the player's enemies and allies as the level lists them by
// faction: a neutral character is neither.
TEST_F(HudFrameTest, TheRadarShowsThePlayersEnemiesAndAlliesAsTheLevelListsThem)
{
    Hud& hud = rig.hud;
    // As a spawn leaves them: the character's faction and its record's agree.
    auto make = [&](char const* name, std::uint32_t flags, int faction) {
        std::unique_ptr<Structs::Character> record = CharacterRecord(name, flags, 100);
        // The faction goes into the record before the record is moved into Make, and onto the
        // character after he exists. Both are needed for the two to agree.
        record->params[CharacterField::faction] = faction;
        Character* c = Make(std::move(record));
        c->SetFaction(faction);
        return c;
    };
    Character* player = make("player", Character::CF_MAIN | Character::CF_VULNERABLE, GameObject::kGoodFaction);
    // The world must know its player before LoadAfterWorld, which attaches the world's player to
    // the HUD.
    world.SetPlayer(player);
    RifleInHand(player);
    hud.LoadAfterWorld(world);
    hud.AttachCharacter(player);
    struct Case {
        char const* name;
        int faction;
        int kind;  // -1: not on the radar
    } const cases[] = {{"bad", GameObject::kBadFaction, HudRadar::kEnemy},
                       {"good", GameObject::kGoodFaction, HudRadar::kAlly},
                       {"neutral", GameObject::kNeutralFaction, -1},
                       {"none", 0, -1}};
    lumora::core::vector3df ahead = player->GetDirection();
    ahead.normalize();
    std::map<GameObject const*, Case const*> made;
    // The four characters stand 300, 500, 700 and 900 units ahead, all well within the radar's
    // 2500. One that is missing from the radar is therefore missing for its faction and not for
    // its distance.
    float distance = 300.0f;
    for (Case const& c : cases) {
        Character* other = make(c.name, Character::CF_VULNERABLE, c.faction);
        other->SetPosition(player->GetPosition() + ahead * distance);
        distance += 200.0f;
        made[other] = &c;
    }
    hud.Render();
    std::map<GameObject const*, int> shown;
    for (int i = 0; i < HudRadar::kBlips; ++i) {
        // The radar's slots are split by kind: those below kEnemy belong to allies, those from
        // kEnemy up to enemies. The index alone tells the kind, and a slot counts just when it is
        // active and has an object.
        HudRadar::Blip const& b = hud.m_radar.Get(i);
        if (b.active && b.object)
            shown[b.object] = i < HudRadar::kEnemy ? HudRadar::kAlly : HudRadar::kEnemy;
    }
    EXPECT_EQ(shown.count(player), 0u);
    for (auto const& [object, c] : made) {
        SCOPED_TRACE(c->name);
        // A character without a blip is read as -1, the same value the table uses for "not on the
        // radar", so presence and kind are checked in one comparison.
        auto const found = shown.find(object);
        EXPECT_EQ(found == shown.end() ? -1 : found->second, c->kind);
    }
}

TEST_F(HudFrameTest, TheWeaponStripShowsABoughtExtendedMagazineInSinglePlayerOnly)
{
    Hud& hud = rig.hud;
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    Character* player = Player();
    Weapon* rifle = RifleInHand(player);
    hud.AttachCharacter(player);
    hud.Render();
    EXPECT_EQ(Count("strip: setExtendedMag(false)"), 1);

    // Looks through items 6 to 11 for the one whose magazine fits the rifle's class. If none fits,
    // the loop ends at 12 and the assertion after it stops the test before anything is bought.
    int item = 6;
    while (item <= 11 && PlayerProfileLocal::ExtendedMagKind(item) != rifle->GetWeaponClass())
        ++item;
    ASSERT_LE(item, 11) << "the rifle's class has an extended magazine on sale";
    ASSERT_TRUE(settings.GetPlayerProfileLocal()->BuyExtendedMag(item, 0));
    hud.Render();
    EXPECT_EQ(Count("strip: setExtendedMag(true)"), 0) << "sent with the weapons only";
    // Forgetting the last weapon makes the next render take the rifle for a new one and send the
    // strip again, this time with the purchase. The purchase alone does not cause a new send.
    hud.m_lastWeapon = -1;
    hud.Render();
    EXPECT_EQ(Count("strip: setExtendedMag(true)"), 1);

    // The profile still owns the magazine, but in a match the strip must be told false. The weapon
    // is forgotten once more to force the send.
    hud.m_multiplayer = true;
    hud.m_lastWeapon = -1;
    hud.Render();
    EXPECT_EQ(Count("strip: setExtendedMag(false)"), 2);
}

// What the single-player store sold shows beside the stock: the profile's power ammunition as
// the ammunition's fourth figure, the bought grenades after the grenade count; a match shows
// neither.
TEST_F(HudFrameTest, PowerAmmoAndGrenadesBoughtInTheStoreShowInSinglePlayerOnly)
{
    Hud& hud = rig.hud;
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    PlayerProfileLocal* profile = settings.GetPlayerProfileLocal();
    ASSERT_NE(profile, nullptr);
    made = &CharacterContext::Default();  // the game's context, which keeps the goods in the profile
    Character* player = Player();
    Weapon* rifle = RifleInHand(player);
    rifle->SetAmmo(10);
    CharacterInventory(*player).SetAmmo(rifle->GetAmmoType(), 40);
    hud.AttachCharacter(player);
    // Picks out the ammunition calls for 10 rounds in the gun and 40 in reserve and keeps what
    // follows the last comma. The closing bracket stays on, which is why the expected values read
    // "30)".
    auto const ammos = [this] {
        std::vector<std::string> sent;
        for (std::string const& call : rig.movie.log.calls)
            if (call.rfind("selector: setAmmos(10,40,", 0) == 0)
                sent.push_back(call.substr(call.rfind(',') + 1));
        return sent;
    };
    auto const grenadeTexts = [this] {
        std::vector<std::string> sent;
        for (std::string const& call : rig.movie.log.calls)
            if (call.rfind("grenades: text", 0) == 0)
                sent.push_back(call);
        return sent;
    };
    hud.Render();
    EXPECT_EQ(ammos(), (std::vector<std::string>{"0)"}));
    EXPECT_EQ(Count("grenades: text 0"), 1);

    struct Step {
        bool multiplayer;
        int power;       // held by the profile
        int extra;       // bought grenades held, three a purchase
        char const* powerShown;     // null: the ammunition is not told again
        char const* grenadesShown;  // null: the grenade text is not sent again
    };
    // The steps build on one another with a single profile. The second changes just the grenades
    // and the first just the power ammunition, to show that each text is sent for its own change;
    // the last keeps the goods and switches to a match, where both drop out of the display.
    Step const steps[] = {
        {false, 30, 0, "30)", nullptr},
        {false, 30, 3, nullptr, "grenades: text 0 + 3"},
        {false, 60, 6, "60)", "grenades: text 0 + 6"},
        {true, 60, 6, "0)", "grenades: text 0"},
    };
    for (Step const& step : steps) {
        hud.m_multiplayer = step.multiplayer;
        // AddPowerAmmo takes a difference, so the step's total less what is held is added: 30,
        // then 0, then 30, then 0.
        profile->AddPowerAmmo(step.power - profile->GetPowerAmmo());
        while (profile->GetExtraGrenades() < step.extra)
            ASSERT_TRUE(profile->AddExtraGrenades(0));
        std::size_t const before = ammos().size();
        std::size_t const texts = grenadeTexts().size();
        hud.Render();
        // The second render must send nothing. A HUD that repeated itself would add two lines and
        // fail the size check below.
        hud.Render();
        std::vector<std::string> const sent = ammos();
        ASSERT_EQ(sent.size(), before + (step.powerShown ? 1 : 0)) << step.multiplayer << " " << step.power;
        if (step.powerShown)
            EXPECT_EQ(sent.back(), step.powerShown) << step.multiplayer << " " << step.power;
        std::vector<std::string> const shown = grenadeTexts();
        ASSERT_EQ(shown.size(), texts + (step.grenadesShown ? 1 : 0)) << step.multiplayer << " " << step.extra;
        if (step.grenadesShown)
            EXPECT_EQ(shown.back(), step.grenadesShown) << step.multiplayer << " " << step.extra;
    }
}

// Grenades bought in the pause store bring the grenade button back when the level had switched
// it off for a player carrying none, on foot only: a turret, a cutscene or a match leaves it off.
// Only the purchase brings it: the level switching it off again afterwards holds.
TEST_F(HudFrameTest, GrenadesBoughtBringTheGrenadeButtonBackOnFootOnly)
{
    Hud& hud = rig.hud;
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    PlayerProfileLocal* profile = settings.GetPlayerProfileLocal();
    ASSERT_NE(profile, nullptr);
    made = &CharacterContext::Default();  // the game's context, which keeps the goods in the profile
    Character* player = Player();
    RifleInHand(player);
    hud.AttachCharacter(player);
    constexpr int kGrenadeButton = 7;
    struct Case {
        char const* where;
        bool turret, cutscene, multiplayer;
        bool shown;
    };
    Case const cases[] = {
        {"on foot", false, false, false, true},
        {"at a turret", true, false, false, false},
        {"in a cutscene", false, true, false, false},
        {"in a match", false, false, true, false},
    };
    for (Case const& c : cases) {
        // The grenades of the case before are used up first, so that the purchase below is again a
        // step from none to some.
        while (profile->GetExtraGrenades() > 0)
            profile->RemoveExtraGrenade();
        hud.m_multiplayer = c.multiplayer;
        player->SetUsingTurret(c.turret);
        player->SetInCutscene(c.cutscene);
        hud.DesactivateElement(kGrenadeButton);
        // This render lets the HUD see the player without grenades and the button switched off.
        // The purchase that follows is then a change, which is what brings the button back.
        hud.Render();
        ASSERT_EQ(hud.GetElements().GetState(kGrenadeButton), HudElementTable::kDeactivated) << c.where;
        ASSERT_TRUE(profile->AddExtraGrenades(0));
        hud.Render();
        EXPECT_EQ(hud.GetElements().GetState(kGrenadeButton) == HudElementTable::kActive, c.shown) << c.where;
        EXPECT_EQ(hud.IsElementActive(kGrenadeButton), c.shown) << c.where;
        // The grenades are still held when the button is switched off again. Two renders must
        // leave it off, which shows that it answers to the purchase and not to the stock.
        hud.DesactivateElement(kGrenadeButton);
        hud.Render();
        hud.Render();
        EXPECT_EQ(hud.GetElements().GetState(kGrenadeButton), HudElementTable::kDeactivated) << c.where << ": switched off again";
    }
    player->SetUsingTurret(false);
    player->SetInCutscene(false);
}

TEST_F(HudFrameTest, TheCamerasRecoilLiftsTheTargetterOnlyWhileThePlayerShoots)
{
    struct RecoilView : CameraView {
        // A fixed recoil of 10 units is reported whether or not the player shoots, so the
        // difference between the two renders comes from the HUD's own check of his action.
        float RecoilOffset(Character const&) const override { return 10.0f; }
    } view;
    Hud& hud = rig.hud;
    hud.SetTargetView(&view);
    Character* player = Player();
    RifleInHand(player);
    hud.AttachCharacter(player);
    HUDControl* targetter = hud.GetEngine()->FindControlByName("ReticleTargetter");
    HUDControl::Vec const home = targetter->GetAbsolutePosition();
    hud.Render();
    // The targetter stands at 480,320, which is 9600,6400 in twips. Ten units up are 200 twips, so
    // 9600,6200 is the lifted position and must not be in the log yet.
    EXPECT_EQ(Count("targetter: pos 9600,6200"), 0) << "not shooting: drawn where it stands";

    // The action is set directly, without firing a round, so nothing but the action changes
    // between the renders.
    player->SetAction(Character::ACTION_SHOOT);
    hud.Render();
    EXPECT_EQ(Count("targetter: pos 9600,6200"), 1) << "drawn 10 units up";
    // The offset is applied for the draw and taken back. If it stayed, it would add up from frame
    // to frame and carry the targetter off the screen.
    EXPECT_EQ(targetter->GetAbsolutePosition(), home) << "and back after the draw";
    // The view is a local of this test and the HUD outlives it, so the pointer is taken back
    // before it goes.
    hud.SetTargetView(nullptr);
}

TEST_F(HudFrameTest, TheWeaponPanelIsToldOfWeaponsAndAmmunitionOnlyWhenTheyChange)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    Weapon* m4 = Rifle(player);
    Weapon* ak = Give(player, gd::WeaponRecord("AK", Weapon::CLASS_ASSAULT, 7));
    // Weapons are indexed in the order they were given: the M4 is 0 and the AK, now in hand, is 1.
    player->SetCurrentWeaponIndex(1);
    ak->SetAmmo(20);
    m4->SetAmmo(30);
    CharacterInventory(*player).SetAmmo(ak->GetAmmoType(), 40);
    hud.AttachCharacter(player);
    hud.Render();
    hud.Render();
    EXPECT_EQ(Count("strip: setWeapons(7,3)"), 1) << "the current one and the one the strip offers next";
    // The third figure is how full the magazine is in whole percent: 20 of 30 is 66.7 and is sent
    // as 66. One round less gives 63.3, sent as 63.
    EXPECT_EQ(Count("selector: setAmmos(20,40,66,0)"), 1);

    ak->SetAmmo(19);
    hud.Render();
    EXPECT_EQ(Count("selector: setAmmos(19,40,63,0)"), 1);

    // The next weapon must be unlocked; with none other the strip offers the current one.
    player->SetWeaponUnlockedAt(0, false);
    hud.Render();
    EXPECT_EQ(Count("strip: setWeapons(7,7)"), 1);
}

TEST_F(HudFrameTest, ATurretInHandShowsItsHeatOnItsGaugeAndCountsNoRounds)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    Weapon* rifle = RifleInHand(player);
    rifle->SetAmmo(20);
    CharacterInventory(*player).SetAmmo(rifle->GetAmmoType(), 40);
    gd::ObjectRecord record = gd::WeaponRecord("gun", Weapon::CLASS_TURRET, 22);
    // The record is built as a weapon's, so its type has to be changed to a turret's before it is
    // read as one.
    record.head.type = GameObject::kTypeTurret;
    auto* gun = new Turret(GameObject::kTypeTurret, player, &world, &context);
    gun->Load(ReadRecordAs<Structs::Turret>(record));
    manager.Add(gun, false);
    player->SetTurretWeapon(gun);
    player->SetUsingTurret(true);
    // With a turret weapon set and the turret in use, the gun stands in for the rifle as the
    // current weapon. The rest of the test depends on that.
    ASSERT_EQ(player->GetCurrentWeapon(), gun);
    hud.AttachCharacter(player);
    // The gauge's frame is the heat in percent, whole; the panel is told of no rounds.
    struct Case {
        float heat;
        char const* call;
    };
    // The percentage is cut and not rounded: 0.375 gives 37, and 0.999 gives 99, so the gauge
    // shows 100 for full heat and not just before it.
    for (Case const c : {Case{0.375f, "heat: setFrame(37)"}, Case{0.999f, "heat: setFrame(99)"}, Case{1.0f, "heat: setFrame(100)"}}) {
        gun->SetHeat(c.heat);
        hud.Render();
        EXPECT_EQ(Count(c.call), 1) << c.heat;
    }
    // Matches on the start of the call, so an ammunition message with whatever figures would be
    // found. The rifle has 20 rounds and must not be reported while the turret is in hand.
    EXPECT_EQ(std::count_if(rig.movie.log.calls.begin(), rig.movie.log.calls.end(),
                            [](std::string const& call) { return call.rfind("selector: setAmmos", 0) == 0; }),
              0);

    // Off the turret the rifle's rounds are counted again and the gauge is left alone.
    player->SetUsingTurret(false);
    gun->SetHeat(0.5f);
    hud.Render();
    EXPECT_EQ(Count("selector: setAmmos(20,40,66,0)"), 1);
    EXPECT_EQ(Count("heat: setFrame(50)"), 0);
}

TEST_F(HudFrameTest, APlayerWithNoHandWeaponsShowsTheTurretsGunOnlyAtTheTurret)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    ASSERT_TRUE(player->GetWeapons().empty());
    gd::ObjectRecord record = gd::WeaponRecord("gun", Weapon::CLASS_TURRET, 22);
    record.head.type = GameObject::kTypeTurret;
    auto* gun = new Turret(GameObject::kTypeTurret, player, &world, &context);
    gun->Load(ReadRecordAs<Structs::Turret>(record));
    manager.Add(gun, false);
    HUDControl* selector = hud.GetEngine()->FindControlByName("weapon_selector");
    ASSERT_NE(selector, nullptr);
    hud.AttachCharacter(player);
    auto const setAmmos = [&] {
        return std::count_if(rig.movie.log.calls.begin(), rig.movie.log.calls.end(),
                             [](std::string const& call) { return call.rfind("selector: setAmmos", 0) == 0; });
    };
    // At a turret with its gun, with the gun but at no turret, at a turret with no gun.
    struct Case {
        bool atTurret, withGun;
        int weaponsCalls;
        bool selectorShown;
    };
    // The counts run on through the three cases: the first sends the weapons once, and the total
    // of 1 in the other two means they send nothing. With a single gun both places of setWeapons
    // hold 22.
    for (Case const c : {Case{true, true, 1, true}, Case{false, true, 1, false}, Case{true, false, 1, false}}) {
        player->SetTurret(c.atTurret ? gun : nullptr);
        player->SetTurretWeapon(c.withGun ? gun : nullptr);
        player->SetUsingTurret(c.withGun);
        // The selector is first set to the opposite of what is expected, so the check can pass
        // only if the render itself shows or hides it.
        selector->SetVisible(!c.selectorShown);
        hud.Render();
        hud.Render();
        EXPECT_EQ(Count("strip: setWeapons(22,22)"), c.weaponsCalls) << c.atTurret << c.withGun << ": sent once, at the turret";
        EXPECT_EQ(selector->IsVisible(), c.selectorShown) << c.atTurret << c.withGun;
        EXPECT_EQ(setAmmos(), 0) << c.atTurret << c.withGun << ": no rounds to count";
    }
}

TEST_F(HudFrameTest, ANewPressOfFireEndsAReloadWhileRoundsAreLeft)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    Weapon* rifle = RifleInHand(player);
    rifle->SetAmmo(5);
    hud.AttachCharacter(player);
    ASSERT_TRUE(player->StartAction_Reload());
    // Event 0 is the fire button. This press is new, as no update before it had one, and there are
    // 5 rounds left; both are needed for it to break off the reload.
    hud.SetEvent(0);
    hud.UpdateActions(33);
    EXPECT_FALSE(player->IsPerformingAction_Reload());
    EXPECT_TRUE(player->IsPerformingAction_Shoot()) << "the press fired";

    // Held from the frame before, or with an empty magazine, the reload goes on. No reload
    // starts while a shot runs: the shot's frame passes, then an empty magazine takes the press
    // that the held one follows.
    hud.UpdateActions(33);
    ASSERT_FALSE(player->IsPerformingAction_Shoot());
    // With the magazine empty this press fires nothing, but the HUD still remembers it. The next
    // press then counts as held on from this frame, not as a new one.
    rifle->SetAmmo(0);
    hud.SetEvent(0);
    hud.UpdateActions(33);
    rifle->SetAmmo(5);
    ASSERT_TRUE(player->StartAction_Reload());
    hud.SetEvent(0);
    hud.UpdateActions(33);
    EXPECT_TRUE(player->IsPerformingAction_Reload());
    // An update without the event counts as letting go, so the press after it is new again. That
    // leaves the empty magazine as the one reason for the last reload to go on.
    hud.UpdateActions(33);
    rifle->SetAmmo(0);
    hud.SetEvent(0);
    hud.UpdateActions(33);
    EXPECT_TRUE(player->IsPerformingAction_Reload());
}

TEST_F(HudFrameTest, TheExitButtonAsksThePlayerToLeaveTheTurretOnce)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    hud.AttachCharacter(player);
    hud.UpdateActions(33);
    EXPECT_FALSE(player->TurretExitRequested()) << "no button, no request";
    hud.SetEvent(11);
    hud.UpdateActions(33);
    EXPECT_TRUE(player->TurretExitRequested());
    // Asking twice shows that reading the request does not use it up, so more than one reader can
    // see it in the same frame.
    EXPECT_TRUE(player->TurretExitRequested()) << "what the turret's condition reads";
    EXPECT_FALSE(hud.DetectEvent(11, false)) << "the press is taken";
}

TEST_F(HudFrameTest, GrenadeWarningsPointToTheNearestEighthAndHideWhenTheGrenadesGo)
{
    Hud& hud = rig.hud;
    Character* player = Player();
    RifleInHand(player);
    hud.AttachCharacter(player);
    lumora::core::vector3df ahead = player->GetDirection();
    ahead.normalize();
    // Makes an object of the given metatype and hands it to the manager. The metatype is set
    // before the HUD is told of the object, as it decides between the frag and the flash warning.
    auto grenade = [&](int metatype, lumora::core::vector3df const& at) {
        auto* g = new GameObject(0, nullptr, &world);
        g->m_metatype = metatype;
        g->SetPosition(at);
        manager.Add(g, false);
        return g;
    };
    GameObject* frag = grenade(7, ahead * 300.0f);
    GameObject* flash = grenade(GrenadeMetatype::kFlash, ahead * -300.0f);
    hud.AddGrenadeInProximity(frag);
    hud.AddGrenadeInProximity(flash);
    EXPECT_TRUE(hud.HasFragGrenadeInProximity());
    EXPECT_TRUE(hud.HasFlashGrenadeInProximity());
    hud.Render();
    // Ahead is the eighth 0, turned by a quarter: 90; behind is 4, so 270.
    EXPECT_EQ(Count("grenade_direction: setAnim(\"90\")"), 1);
    // An eighth is 45 degrees, so the name of the animation is the eighth times 45 plus 90: 0
    // gives 90, and 4 gives 180 + 90 = 270.
    EXPECT_EQ(Count("flash_grenade_direction: setAnim(\"270\")"), 1);

    hud.RemoveGrenadeInProximity(frag);
    hud.RemoveGrenadeInProximity(flash);
    EXPECT_FALSE(hud.HasGrenadeInProximity());
    // Removing the grenades changes the HUD's answers at once, but the arrows go away with the
    // next render.
    hud.Render();
    EXPECT_EQ(Count("grenade_direction: visible 0"), 1);
    EXPECT_EQ(Count("flash_grenade_direction: visible 0"), 1);
}

TEST_F(HudFrameTest, ResetAndCheckpointReloadLeaveNothingBehind)
{
    Hud& hud = rig.hud;
    hud.ShowWarningMessage(true, 12, 5000);
    hud.m_timer.Start(30000, 0);
    hud.m_invertMoveX = hud.m_invertMoveZ = true;
    static char storage[4];
    // The storage is no real object: its address just fills the radar slot, so nothing in this
    // test may read a GameObject through it.
    hud.m_radar.Add(reinterpret_cast<GameObject const*>(storage), HudRadar::kEnemy, 0.5f, 0.5f, 0);
    hud.ResetHud();
    EXPECT_EQ(hud.m_alertState, 0);
    EXPECT_EQ(hud.m_warningTimer, -1);
    EXPECT_EQ(hud.m_timer.GetValue(), HudTimer::kStopped);
    EXPECT_FALSE(hud.m_invertMoveX || hud.m_invertMoveZ);
    EXPECT_FALSE(hud.m_radar.Get(HudRadar::kEnemy).active);
    // The reset hides the timer's clip itself; no render has run in this test up to here.
    EXPECT_EQ(Count("timer: visible 0"), 1);

    hud.SetEvent(4);
    rig.tracker.touchBegan({10, 10}, 1);
    // Index 2 is the width of the box, and a width of 0 stands for not measured. The reload puts
    // it back to 0, so the next update measures the screen again.
    hud.m_flashLogicalBox[2] = 1024;
    hud.StartReloadCheckpoint();
    EXPECT_FALSE(hud.DetectEvent(4, false));
    // Sets the event again in the middle of the reload, since both ends have to clear: input that
    // arrives while the checkpoint loads must not act on the restored game.
    hud.SetEvent(4);
    hud.EndReloadCheckpoint();
    EXPECT_FALSE(hud.DetectEvent(4, false));
    EXPECT_EQ(hud.m_flashLogicalBox[2], 0.0f) << "measured again";
}

TEST_F(HudFrameTest, InAMatchKillsAndKillChainsReachTheMessageLines)
{
    Hud& hud = rig.hud;
    rig.movie.clips["MultiMessages"] = {400, 100};
    hud.m_multiplayer = true;
    Character* killer = Soldier();
    Character* victim = Soldier();
    killer->SetCharacterName("Commander_42");
    victim->SetCharacterName("bob");
    Weapon* rifle = RifleInHand(killer);
    hud.StartKillMessage(*killer, *victim, 3);
    hud.StartKillMessage(*killer, *victim, 6);
    // The language is changed after two messages are queued. The second is shown later and still
    // has the full name, so the name is cut when a message is started and not when it is shown.
    hud.m_textLanguage = 5;
    hud.StartKillMessage(*killer, *victim, 15);
    hud.Update(33);
    EXPECT_EQ(Count("MultiMessages: showKilledLabel(\"<font color='#FFFFFF'>Commander_42</font>\",27,\"<font color='#FFFFFF'>bob</font>\")"), 1);
    // One line: the next kill waits for it.
    hud.GetMessages().SetMessageAvailable(0);
    hud.Update(33);
    EXPECT_EQ(Count("MultiMessages: showKilledLabel(\"<font color='#FFFFFF'>Commander_42</font>\",3,\"<font color='#FFFFFF'>bob</font>\")"), 1)
        << "cause 6 shows the weapon " << rifle->GetWeaponId();
    hud.GetMessages().SetMessageAvailable(0);
    hud.Update(33);
    // In this language a long name keeps its first nine characters and gets three dots: the twelve
    // of "Commander_42" become "Commander...". "bob" is short enough to stay whole.
    EXPECT_EQ(Count("MultiMessages: showKilledLabel(\"<font color='#FFFFFF'>Commander...</font>\",40,\"<font color='#FFFFFF'>bob</font>\")"), 1);

    HudKillChains::Match match;
    match.enabled = true;
    match.requirements = {3, 5, 7, 9, 11, 15};
    hud.GetKillChains().Resize(6);
    hud.CheckNewKillchain(5, match);
    hud.Update(33);
    EXPECT_EQ(Count("MultiMessages: rewardsEventMsg(2,0,\"\",\"\",\"\")"), 1) << "the first kind, on the rewards line";
    hud.GetMessages().SetMessageAvailable(2);
    hud.Update(33);
    EXPECT_EQ(Count("MultiMessages: rewardsEventMsg(2,1,\"\",\"\",\"\")"), 1);
    EXPECT_EQ(hud.GetKillChains().GetCount(1), 1);

    hud.ClearMessages();
    EXPECT_EQ(hud.GetMessages().Queued(0), 0u);
}

namespace {

// A HUD whose movie reports its logical box, counting the measures.
class MeasuringHud : public Hud {
public:
    using Hud::Hud;
    // Overrides the measuring with fixed numbers and counts the calls. The method is const, so the
    // counter has to be mutable.
    bool MeasureFlashLogicalBox(float box[4]) const override
    {
        ++measures;
        std::copy(reported, reported + 4, box);
        return true;
    }
    float reported[4] = {0, 0, 1024, 600};
    mutable int measures = 0;
};

} // namespace

TEST(HudLogicalBoxFrames, TheBoxIsMeasuredWhileScreenChangesAreCountedAndTheTreeKeepsItsProportions)
{
    Hud::Screen screen;
    screen.viewportWidth = 1024;
    screen.viewportHeight = 600;
    MeasuringHud hud(screen);
    Tracker tracker;
    FakeMovie movie;
    movie.clips["screen"] = {1024, 600};
    hud.SetClipSource(&movie);
    vntools::gamedata::HudLayoutControl root = Control(1, "root", 0, 0, -1, -1);
    root.clipPath = "screen";
    std::string bytes = vntools::gamedata::HudLayoutFile(root);
    BufferStream buffer(1, static_cast<int>(bytes.size()), reinterpret_cast<unsigned char*>(bytes.data()));
    DataStream stream(buffer, DataStream::kLittleEndian);
    auto engine = std::make_unique<HUDEngine>(hud, &tracker);
    ASSERT_TRUE(engine->Push(engine->CreateAndLoadControl(stream, nullptr, 1, 0)));
    hud.SetEngine(std::move(engine));

    hud.Update(16);
    // A fresh HUD has a box of width 0, which makes the first update measure without a screen
    // change having been counted.
    EXPECT_EQ(hud.measures, 1) << "never measured yet";
    EXPECT_EQ(hud.m_flashLogicalBox[2], 1024.0f);
    auto const* swf = dynamic_cast<HUDControlSWF const*>(hud.GetEngine()->GetRoot());
    ASSERT_NE(swf, nullptr);
    // 960 x 640 on 1024 x 600: the tree is stretched across.
    EXPECT_FLOAT_EQ(swf->GetHudResizeFactors().X, (640.0f / 600.0f) / (960.0f / 1024.0f));
    // The height is the reference and keeps a factor of 1. Across, 640/600 = 1.0667 is divided by
    // 960/1024 = 0.9375, which gives about 1.138.
    EXPECT_FLOAT_EQ(swf->GetHudResizeFactors().Y, 1.0f);

    hud.Update(16);
    EXPECT_EQ(hud.measures, 1) << "measured, and no screen change counted";
    // A countdown of 2 allows two more measures, one an update. Three updates therefore take the
    // total from 1 to 3, and the third finds the countdown at 0 and leaves it there.
    hud.m_screenChangeCountdown = 2;
    hud.Update(16);
    hud.Update(16);
    hud.Update(16);
    EXPECT_EQ(hud.measures, 3);
    EXPECT_EQ(hud.m_screenChangeCountdown, 0);
    // The movie and the tracker are declared after the HUD and so are destroyed before it. The
    // engine's controls use them and have to go while both still exist.
    hud.SetEngine(nullptr);
}

TEST_F(HudFrameTest, TheNukeIconSitsOnTheTimersClipAndALevelsCountdownHidesIt)
{
    Hud& hud = rig.hud;
    hud.SetNukeIconVisible(true);
    // The icon is a clip inside the timer's clip and has no control of its own in the layout, so
    // it is reached by the timer's path and is logged under it.
    EXPECT_EQ(Count("timer.nukeIcon: visible 1"), 1);
    // Starting a level's countdown hides the icon in the same call, without a render.
    hud.StartTimer(90000);
    EXPECT_EQ(Count("timer.nukeIcon: visible 0"), 1);
    EXPECT_EQ(hud.m_timer.GetValue(), 90000);
    hud.Update(1000);
    EXPECT_EQ(hud.m_timer.GetValue(), 89000);
    hud.PauseTimer(true);
    // A paused timer ignores the frame's time but keeps its value; stopping it, as below, replaces
    // the value with kStopped.
    hud.Update(1000);
    EXPECT_EQ(hud.m_timer.GetValue(), 89000) << "paused";
    hud.PauseTimer(false);
    hud.StopTimer();
    EXPECT_EQ(hud.m_timer.GetValue(), HudTimer::kStopped);
}
