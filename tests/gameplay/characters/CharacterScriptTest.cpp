// Script instructions of a character's states: one row per instruction, from the least state.
#include "CharacterFixture.h"
#include "Characters/CharacterOpcodes.h"
#include "Characters/Equipment/CharacterInventory.h"

#include "World/States/GameObjectState.h"
#include "World/States/ScriptInstructionSet.h"
#include "World/WorldScene.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using Script = CharacterWorld;

// Each row builds a fresh player and soldier, prepares them, runs one instruction on the soldier
// and checks the outcome on either. A row can thus fail on its own, and a new instruction needs
// just one more row with the least state that shows its effect.
TEST_F(Script, EachInstructionChangesItsState)
{
    using C = Character*;
    struct Row {
        int opcode, arg;
        std::function<void(C, C)> setUp;  // soldier, player
        std::function<bool(C, C)> check;
    };
    // Worked rows: 73 sets health to its argument, even 120 over a maximum of 100, while 74 adds
    // and stops at the maximum, 80 + 50 giving 100. 66 hits the target with its argument, 100 - 30
    // = 70, and with 0 falls back to m_damage, 100 - 25 = 75; without a target it does nothing.
    // 267 with 0 keeps a rush time of 300 but lifts -1 to 0, and with 1 it clears 300 too. 271
    // takes the speed in hundredths, 150 becoming 1.5.
    std::vector<Row> const rows = {
        {73, 40, [](C s, C) { s->SetHealthPoints(60); }, [](C s, C) { return s->GetHealthPoints() == 40 && s->GetLastAttacker() == nullptr; }},
        {73, 120, [](C s, C) { s->SetHealthPoints(100); s->SetMaxHealthPoints(100); }, [](C s, C) { return s->GetHealthPoints() == 120; }},
        {74, 50, [](C s, C) { s->SetHealthPoints(80); s->SetMaxHealthPoints(100); }, [](C s, C) { return s->GetHealthPoints() == 100; }},
        {75, 0, [](C s, C) { s->SetHealthPoints(10); s->SetMaxHealthPoints(90); }, [](C s, C) { return s->GetHealthPoints() == 90; }},
        {66, 30, [](C s, C p) { s->SetTarget(p); }, [](C, C p) { return p->GetHealthPoints() == 70; }},
        {66, 30, [](C, C) {}, [](C, C p) { return p->GetHealthPoints() == 100; }},
        // Without an amount the melee damage; without that and a weapon, none.
        {66, 0, [](C s, C p) { s->m_damage = 25; s->SetTarget(p); }, [](C, C p) { return p->GetHealthPoints() == 75; }},
        {66, 0, [](C s, C p) { s->m_damage = 0; s->SetTarget(p); }, [](C, C p) { return p->GetHealthPoints() == 100; }},
        // A kill drops the shoot target and the lost enemy; a wound keeps them.
        {66, 100, [](C s, C p) { s->SetTarget(p); s->SetShootTarget(p); s->SetLastShootTarget(p); },
         [](C s, C p) { return p->IsDead() && s->GetTarget() == p && !s->GetShootingTarget() && !s->GetLastShootTarget(); }},
        {66, 40, [](C s, C p) { s->SetTarget(p); s->SetShootTarget(p); s->SetLastShootTarget(p); },
         [](C s, C p) { return p->GetHealthPoints() == 60 && s->GetShootingTarget() == p && s->GetLastShootTarget() == p; }},
        {90, 0, [](C s, C p) { s->SetShootTarget(p); }, [](C, C p) { return p->IsDead(); }},
        {90, 0, [](C, C) {}, [](C, C p) { return p->IsAlive(); }},
        {165, 0, [](C s, C p) { s->SetShootTarget(p); }, [](C s, C) { return s->GetShootingTarget() == nullptr && s->IsAimDirty(); }},
        {166, 0, [](C s, C p) { s->SetReaction(p, true, true); },
         [](C s, C) { return !s->GetReactionTarget() && !s->IsPinnedRush() && !s->IsPinnedGrenade(); }},
        {167, 0, [](C s, C p) { s->SetReaction(p, true, true); s->SetSoundHeard(true); },
         [](C s, C) { return !s->GetReactionTarget() && !s->IsPinnedRush() && s->IsPinnedGrenade() && !s->IsSoundHeard(); }},
        {183, 42, [](C, C) {}, [](C s, C) { return s->GetRevealsOnAttack() == 42; }},
        {184, 0, [](C s, C p) { s->SetNamedTarget(p); }, [](C s, C p) { return s->GetShootingTarget() == p; }},
        {191, 0, [](C s, C p) { s->SetSightedTarget(p); }, [](C s, C p) { return s->GetTarget() == p; }},
        {192, 0, [](C s, C p) { s->SetShootTarget(p); }, [](C s, C) { return !s->GetTarget() && !s->GetShootingTarget(); }},
        {248, 2, [](C, C) {}, [](C s, C) { return s->GetAwarenessLevel() == 2; }},
        {249, 0, [](C, C) {}, [](C s, C) { return s->GetAwarenessRecord() == nullptr; }},  // no manager: nothing
        {256, 0, [](C, C) {}, [](C s, C) { return s->GetAttackFocus() == nullptr; }},
        {256, 0, [](C s, C p) { s->SetTarget(p); }, [](C s, C p) { return s->GetAttackFocus() == p; }},
        {256, 0,
         [](C s, C) {
             // An object that is no character can be a target, and stays one here; the attack
             // focus alone remains empty.
             auto* plain = new GameObject(GameObject::kTypeObject, nullptr, s->m_world);
             s->m_world->GetGameObjectManager()->Add(plain, false);
             s->SetTarget(plain);
         },
         [](C s, C) { return s->GetTarget() != nullptr && s->GetAttackFocus() == nullptr; }},  // not a character
        {165, 0, [](C s, C p) { s->SetShootTarget(p); s->SetLastShootTarget(p); },
         [](C s, C) { return s->GetShootingTarget() == nullptr && s->GetLastShootTarget() == nullptr; }},
        {276, 0, [](C, C) {}, [](C s, C p) { return s->GetSightedTarget() == p && s->GetTarget() == p; }},
        {387, 0, [](C s, C) { s->SetAimDirty(false); }, [](C s, C) { return s->IsAimDirty(); }},
        {228, 4, [](C, C) {}, [](C s, C) { return s->m_movementType == 4; }},
        {254, 1, [](C, C) {}, [](C s, C) { return s->HasFlag(Character::CF_PUSHED_BY_ENEMIES); }},
        {267, 0, [](C s, C) { s->SetRushTime(300); }, [](C s, C) { return s->GetRushTime() == 300; }},
        {267, 0, [](C s, C) { s->SetRushTime(-1); }, [](C s, C) { return s->GetRushTime() == 0; }},
        {267, 1, [](C s, C) { s->SetRushTime(300); }, [](C s, C) { return s->GetRushTime() == 0; }},
        {266, 0, [](C s, C) { s->SetRushTime(300); s->SetRushDuration(1000); }, [](C s, C) { return s->GetRushTime() == 300; }},
        {266, 1, [](C s, C) { s->SetRushTime(300); }, [](C s, C) { return s->GetRushTime() == -1; }},
        {271, 150, [](C, C) {}, [](C s, C) { return s->GetMoveSpeed() == 1.5f; }},
        {445, 0, [](C, C) {}, [](C s, C) { return s->GetBurstShots() == 1; }},
        {447, 0, [](C s, C) { s->SetBurstShots(3); s->SetBurstLength(5); }, [](C s, C) { return !s->GetBurstShots() && !s->GetBurstLength(); }},
        {265, 0, [](C, C) {}, [](C s, C) { return !s->IsTriggerReleased(); }},
        {390, 0, [](C, C) {}, [](C s, C) { return s->CurrentAction() == Character::ACTION_SHOOT; }},
        {252, 1, [](C, C) {}, [](C s, C) { return !s->CanUseMelee(); }},
        {178, 0x30, [](C, C) {}, [](C s, C) { return s->HasFlag(0x30); }},
        {179, 0x8, [](C s, C) { s->SetCharacterFlag(0x8, true); }, [](C s, C) { return !s->HasFlag(0x8); }},
        {215, 0, [](C s, C) { s->SetActiveCommand(5); }, [](C s, C) { return s->GetActiveCommand() == -1; }},
        {452, 0, [](C s, C) { s->SetCrouched(true); }, [](C s, C) { return !s->IsCrouched(); }},
        // Down where it may crouch, with its crouch sound; one kept standing or never crouching stays up.
        {451, 0, [](C s, C) { s->SetCharacterFlag(Character::CF_MAY_CROUCH, true); s->Context().m_sounds.clear(); },
         [](C s, C) {
             // The set-up empties this list after the soldier is made, so the one entry counted
             // here comes from the crouch itself.
             auto const& heard = s->Context().m_sounds;
             return s->IsCrouched() && heard.size() == 1 && heard[0].kind == CharacterContext::SoundRequest::CustomEvent && heard[0].id == 6559;
         }},
        {451, 0, [](C s, C) { s->SetCharacterFlag(Character::CF_MAY_CROUCH | Character::CF_KEEP_STANDING, true); },
         [](C s, C) { return !s->IsCrouched(); }},
        {451, 0, [](C, C) {}, [](C s, C) { return !s->IsCrouched(); }},
        {185, 0, [](C s, C p) { s->SetShootTarget(p); p->m_position = {300, 0, 40}; s->m_movementType = 4; },
         [](C s, C) { return s->GetObjectivePos() == GameObject::vec3(300, 0, 40) && s->GetActiveCommand() == 0 && s->m_movementType == 0; }},
        {185, 0, [](C s, C) { s->SetSoundHeard(true); s->SetSoundPos({-80, 0, 10}); },
         [](C s, C) { return s->GetObjectivePos() == GameObject::vec3(-80, 0, 10) && s->GetActiveCommand() == 0; }},
        {185, 0, [](C, C) {}, [](C s, C) { return s->GetActiveCommand() == -1; }},  // nobody, nothing heard
        {458, 0, [](C, C) {}, [](C s, C) { return s->GetActiveCommand() == -1; }},  // not the player
        {462, 0, [](C s, C) { s->SetActiveCommand(7); s->SetInCutscene(true); },
         [](C s, C) { return s->GetActiveCommand() == -1 && !s->IsInCutscene(); }},
    };
    for (Row const& row : rows) {
        // The player is made even for rows that ignore it, because some instructions find it
        // without a target: 276 sights it with nothing prepared.
        Character* p = Player();
        Character* s = Soldier();
        row.setUp(s, p);
        // 0 means that the instruction was taken, also where it has nothing to act on; a refused
        // opcode gives -1.
        EXPECT_EQ(s->ProcessScriptInstruction(row.opcode, row.arg), 0) << row.opcode;
        EXPECT_TRUE(row.check(s, p)) << "instruction " << row.opcode << " " << row.arg;
    }
}

// Instructions of turrets, sounds, spawning and scripted deaths; a missing object is a no-op.
TEST_F(Script, TurretSoundSpawnAndDeathInstructions)
{
    using C = Character*;
    struct Row {
        int opcode, arg;
        std::function<void(C, C)> setUp; // soldier, player
        std::function<bool(C, C)> check;
    };
    // Script angles are degrees per second, the turn rate is radians per millisecond: 90 / 1000 *
    // pi / 180 is about 0.00157.
    float const turn90 = 90.0f / 1000.0f * 3.14159265f / 180.0f;
    GameObject* bomb = Pooled(174);
    GameObject* rig = Pooled(900);
    // Arms and rifles live on this function's stack and serve all rows, which is why the loop
    // takes them off the characters after each row.
    GameObject arms(GameObject::kTypeFPArms, nullptr, &world);
    TestRifle rifles[3];
    auto armThree = [&rifles](C c) {
        // All three weapons are unlocked and the first is in hand, so a switch to the next gives
        // index 1 and a switch to the remembered weapon 2 cannot be mistaken for it.
        c->SetWeapons({&rifles[0], &rifles[1], &rifles[2]});
        CharacterInventory(*c).SetUnlockFlags({true, true, true});
        c->SetUnlockedWeaponTotal(3);
        c->SetCurrentWeaponIndex(0);
    };
    // The soldier takes the player down: arms, a melee target and the level's rig.
    auto takedown = [this, rig, &arms](C s, C p) {
        world.SetTakedownRig(rig);
        // Starting unspawned lets the checks tell a takedown, which brings the rig out, from a
        // refused one, which leaves it away.
        rig->Unspawn(false);
        s->SetFPArms(&arms);
        s->SetMeleeTarget(p);
        p->m_position = {300, 0, 40};
        p->m_rotation = {0, 1.5f, 0};
    };
    // Yaw 0 looks along +z, so the yaw of a direction is atan2(dz, dx) less a quarter turn; +x
    // comes out as -pi / 2.
    float const quarterTurn = 1.5707964f;
    // Switch and swap rows come in pairs with differing actions: 403 goes to remembered weapon 2
    // under ACTION_SWITCH_TO, but from 0 to 1 otherwise. 420 forgets the swap index in both cases,
    // yet ends the action just when it is the swap, so a shot going on is not cut off. 455 with 0
    // hides the soldier's own rifle and leaves the player's shown. 102 takes a sound id of -1 as
    // no sound.
    std::vector<Row> const rows = {
        {393, 250, takedown,
         [rig, &arms, quarterTurn](C s, C p) {
             // The victim's health is 0 and the rig stands at its place with its yaw, as target of
             // both the arms and the victim. The soldier warps onto the rig in 250 ms, the
             // instruction's argument, and turns to the victim: atan2(40, 300) is about 0.1326,
             // less a quarter turn about -1.438.
             return s->IsInTakedown() && p->IsInTakedown() && p->GetHealthPoints() == 0.0f && !rig->IsUnspawned() &&
                    rig->GetPosition() == GameObject::vec3(300, 0, 40) && rig->GetRotation().Y == 1.5f &&
                    arms.GetTarget() == rig && p->GetTarget() == rig && s->m_warpToPosition == rig->GetPosition() &&
                    std::fabs(s->m_warpToRotation.Y - (std::atan2(40.0f, 300.0f) - quarterTurn)) < 1e-5f &&
                    s->m_warpDuration == 250 && s->m_warpElapsed == 0;
         }},
        // Without the rig, the arms or a melee target nothing happens.
        {393, 250, [&](C s, C p) { takedown(s, p); world.SetTakedownRig(nullptr); },
         [](C s, C p) { return !s->IsInTakedown() && !p->IsInTakedown() && p->IsAlive() && s->m_warpElapsed < 0; }},
        {393, 250, [&](C s, C p) { takedown(s, p); s->SetFPArms(nullptr); },
         [rig](C s, C p) { return !s->IsInTakedown() && p->IsAlive() && rig->IsUnspawned(); }},
        {393, 250, [&](C s, C p) { takedown(s, p); s->SetMeleeTarget(nullptr); },
         [](C s, C p) { return !s->IsInTakedown() && p->IsAlive(); }},
        {394, 0, [this, rig](C, C) { world.SetTakedownRig(rig); rig->ClearTriggers(); },
         [rig](C s, C) { return rig->m_user == s && rig->m_triggerer == s && rig->Triggered(0); }},
        {394, 0, [this](C, C) { world.SetTakedownRig(nullptr); }, [](C, C) { return true; }},
        // The death warp: 300 ms back to where it died, turned toward the look point from where
        // it is now, pitch and roll kept.
        {443, 0, [](C s, C) { s->SetDeathPosition({100, 0, 0}); s->SetDeathLookPoint({600, 0, 0}); s->m_rotation = {0.2f, 0.4f, 0.1f}; },
         [&](C s, C) {
             // From the soldier at the origin the look point (600, 0, 0) lies along +x, a yaw of
             // -pi / 2, so adding a quarter turn must give nearly 0. X and Z of the rotation are
             // the 0.2 and 0.1 set before.
             return s->m_warpToPosition == GameObject::vec3(100, 0, 0) && s->m_warpDuration == 300 && s->m_warpElapsed == 0 &&
                    s->m_warpRotates && std::fabs(s->m_warpToRotation.Y + quarterTurn) < 1e-5f &&
                    s->m_warpToRotation.X == 0.2f && s->m_warpToRotation.Z == 0.1f;
         }},
        // A body that died where it stands keeps facing the way it did.
        {443, 0, [](C s, C p) { s->m_rotation.Y = 0.7f; s->OnDeath(p, 1.0f, Character::DAMAGE_SCRIPT, true); },
         [](C s, C) { return s->m_warpToPosition == s->GetDeathPosition() && std::fabs(s->m_warpToRotation.Y - 0.7f) < 1e-5f; }},
        // Weapons: a chosen switch goes to the remembered weapon, any other to the next one.
        {403, 0, [&](C s, C) { armThree(s); s->SetAction(Character::ACTION_SWITCH_TO); s->SetSwitchToWeapon(2); },
         [](C s, C) { return s->GetCurrentWeaponIndex() == 2; }},
        {403, 0, [&](C s, C) { armThree(s); s->SetSwitchToWeapon(2); }, [](C s, C) { return s->GetCurrentWeaponIndex() == 1; }},
        {420, 0, [](C s, C) { s->SetAction(Character::ACTION_SWAP_WEAPON); s->SetSwapWeaponIndex(1); },
         [](C s, C) { return s->CurrentAction() == Character::ACTION_NONE && s->GetSwapWeaponIndex() == -1; }},
        {420, 0, [](C s, C) { s->SetAction(Character::ACTION_SHOOT); s->SetSwapWeaponIndex(1); },
         [](C s, C) { return s->CurrentAction() == Character::ACTION_SHOOT && s->GetSwapWeaponIndex() == -1; }},
        {422, 0, [](C s, C) { s->SetAction(Character::ACTION_RECEIVE_WEAPON); s->SetSwapWeaponIndex(2); },
         [](C s, C) { return s->CurrentAction() == Character::ACTION_NONE && s->GetSwapWeaponIndex() == -1; }},
        {422, 0, [](C s, C) { s->SetAction(Character::ACTION_RELOAD); }, [](C s, C) { return s->CurrentAction() == Character::ACTION_RELOAD; }},
        // The character's own weapon, not the player's.
        {455, 0, [&](C s, C p) { armThree(s); Arm(p, rifles[1]); rifles[0].SetVisible(true); rifles[1].SetVisible(true); },
         [&](C, C) { return !(rifles[0].m_flags & GameObject::VISIBLE) && (rifles[1].m_flags & GameObject::VISIBLE); }},
        {455, 1, [&](C s, C) { armThree(s); rifles[0].SetVisible(false); },
         [&](C, C) { return (rifles[0].m_flags & GameObject::VISIBLE) != 0; }},
        {455, 1, [](C, C) {}, [](C s, C) { return s->GetCurrentWeapon() == nullptr; }},  // unarmed: nothing
        {79, 90, [](C s, C p) { s->SetTarget(p); p->m_position = {0, 0, 500}; },
         [&](C s, C) { return s->IsFaceObjective() && s->GetTurnRate() == turn90 && !s->GetTurnObject(); }},
        {79, 90, [](C, C) {}, [](C s, C) { return !s->IsFaceObjective() && s->GetTurnRate() == 0.0f; }},
        {80, 0, [](C s, C p) { s->SetAlarm(p); p->m_rotation.Y = 1.25f; }, [](C s, C) { return s->m_rotation.Y == 1.25f; }},
        {80, 0, [](C s, C) { s->m_rotation.Y = 0.5f; }, [](C s, C) { return s->m_rotation.Y == 0.5f; }},
        {171, 0, [](C s, C p) { s->SetIncomingGrenade(p); }, [](C s, C) { return s->GetIncomingGrenade() == nullptr; }},
        {193, 0, [](C s, C p) { s->SetNearTurret(p); }, [](C s, C p) { return s->GetTarget() == p; }},
        {193, 0, [](C s, C p) { s->SetTarget(p); }, [](C s, C) { return s->GetTarget() == nullptr; }},
        {102, 0, [](C s, C) { s->SetScriptSoundA(612); }, [this](C, C) { return !context.m_sounds.empty() && context.m_sounds.back().id == 612; }},
        {102, 0, [](C s, C) { s->SetScriptSoundA(-1); }, [this](C, C) { return context.m_sounds.empty(); }},
        {244, 0, [](C s, C) { s->SetScriptSoundB(613); }, [this](C, C) { return !context.m_sounds.empty() && context.m_sounds.back().id == 613; }},
        {247, 3, [](C, C) {}, [this](C, C) { return context.m_barkSets == std::vector<int>{3}; }},
        {450, 0, [this](C, C) { world.GetAllyState().hp = 37; }, [](C s, C) { return s->GetHealthPoints() == 37.0f; }},
        {457, 0, [this](C, C) { world.SetTime(4321); }, [](C s, C) { return s->GetSpawnReleaseTime() == 4321; }},
        {441, 0, [](C s, C) { s->m_position = {0, 320, 0}; s->SetFloorHeight(300.0f); },
         [](C s, C) { return s->IsJumpingDown() && s->GetJumpStartY() == 320 && s->GetJumpStartFloorY() == 300; }},
        {288, 0, [](C, C) {}, [this](C s, C) { return s->IsDead() && context.m_stealthKills == 0; }},
        {287, 0, [this](C, C) { world.GetLevelStats().magazineWeaponId = 3; world.GetLevelStats().killsWithOneMagazine = 4; },
         [this](C s, C p) {
             // 287 counts a stealth kill and resets the one-magazine count from 4 to 0 and its
             // weapon from 3 to -1; 288 also kills the soldier but counts no stealth kill.
             LevelStats const& stats = world.GetLevelStats();
             return s->IsDead() && context.m_stealthKills == 1 && p->IsAlive() && stats.killsWithOneMagazine == 0 &&
                    stats.magazineWeaponId == -1;
         }},
        {98, 174, [](C s, C) { s->m_position = {40, 0, -70}; },
         [bomb](C s, C) { return !bomb->IsUnspawned() && bomb->GetPosition() == s->GetBellyPosition(); }},
        {466, 0, [](C, C) {}, [](C s, C) { return s->Get3DObject() == nullptr || s->Get3DObject()->IsAnimateEnabled(); }},
    };
    for (Row const& row : rows) {
        // The context belongs to the fixture and is shared by the rows; without this, checks for
        // an empty list or for the last sound would see what an earlier row left.
        context.m_sounds.clear();
        context.m_barkSets.clear();
        context.m_stealthKills = 0;
        Character* p = Player();
        Character* s = Soldier();
        row.setUp(s, p);
        EXPECT_EQ(s->ProcessScriptInstruction(row.opcode, row.arg), 0) << row.opcode;
        EXPECT_TRUE(row.check(s, p)) << "instruction " << row.opcode << " " << row.arg;
        // The fixture's weapons and arms outlive the characters of the row.
        s->SetWeapons({});
        p->SetWeapons({});
        s->SetFPArms(nullptr);
    }
}

// Every model a takedown rig: its root bone 125 units behind its origin.
struct RigScene : WorldScene {
    // Gives any mesh id the same bare model with one node, so a takedown here finds the bone that
    // it warps the taker onto.
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override
    {
        auto model = std::make_unique<LevelSceneObject>(meshId);
        LevelSceneObject::matrix4 behind;
        behind.setTranslation({0.0f, 0.0f, -125.0f});
        model->SetNode(Character::kTakedownBone, behind);
        return model;
    }
};

// The rig's bone is read where the takedown has just put the rig, not where its model was last
// drawn: the taker goes behind the victim, wherever the rig waited before.
TEST_F(Script, ATakedownWarpsOntoTheRigsBoneWhereTheRigNowStands)
{
    // A world of its own for the rig, because the rig's model must carry the bone; the soldier and
    // the player stay in the fixture's world.
    RigScene rigScene;
    World rigWorld{rigScene};
    GameObject rig(0, nullptr, &rigWorld);
    rig.m_flags |= GameObject::UNIQUE_MODEL;
    ASSERT_NE(rig.CreateAndAddMesh(0), nullptr);
    // The model is synchronized once at (-800, 0, 900), so its bone is on record there. A takedown
    // that read it without moving the model first would send the soldier near that place.
    rig.m_position = {-800, 0, 900};
    rig.Synchronize3dObject();
    rig.Unspawn(false);
    world.SetTakedownRig(&rig);
    GameObject arms(GameObject::kTypeFPArms, nullptr, &world);
    Character* p = Player();
    Character* s = Soldier();
    s->SetFPArms(&arms);
    s->SetMeleeTarget(p);
    p->m_position = {300, 0, 40};
    p->m_rotation = {0, 1.5f, 0};
    EXPECT_EQ(s->ProcessScriptInstruction(393, 250), 0);
    EXPECT_TRUE(s->IsInTakedown());
    // (0, 0, -125) turned by the victim's yaw, from the victim.
    EXPECT_NEAR(s->m_warpToPosition.X, 300.0f + 125.0f * std::sin(1.5f), 0.01f);
    // With yaw 1.5 the sine is about 0.997 and the cosine 0.071, so the bone lies at about X 424.7
    // and Z 31.2, 125 units from the victim.
    EXPECT_NEAR(s->m_warpToPosition.Z, 40.0f - 125.0f * std::cos(1.5f), 0.01f);
    s->SetFPArms(nullptr);
    world.SetTakedownRig(nullptr);
}

TEST_F(Script, DodgesAndStepsBackGoToAPointBesideOrBehindTheCharacter)
{
    // The soldier stands at (1000, 0, 500) looking along +z; x aside turns to -x in the world.
    struct Row {
        int opcode;
        // Values that the context's random rolls return in turn; a row lists as many as its
        // instruction draws.
        std::vector<int> rolls;
        bool grenade;
        float x, z;  // where the soldier goes
        // -1 marks a step back, whose movement type is checked by not being 3 instead of by one
        // value.
        int movement;
    };
    // Local X is turned around in the world: 200 aside leads from 1000 to 800. With the grenade,
    // 30 % 50 - 50 = -20 gives 1020, and 15 % 20 = 15 back gives 485. The step back takes 150 %
    // 200 - 100 = 50 aside, so 950, and 100 back, so 400.
    Row const rows[] = {
        {187, {4}, false, 800.0f, 500.0f, 4},       // even roll: 200 aside
        {187, {7}, false, 1200.0f, 500.0f, 4},      // odd roll: the other side
        {187, {30, 15}, true, 1020.0f, 485.0f, 4},  // a grenade: (30 % 50 - 50, -(15 % 20)), a short step
        {188, {150}, false, 950.0f, 400.0f, -1},    // 150 % 200 - 100 aside, 100 back
    };
    for (Row const& row : rows) {
        Character* s = Soldier();
        s->m_position = {1000.0f, 0.0f, 500.0f};
        // Type 3 differs from a dodge's 4 and is the one that a step back gives up; the 700 on the
        // next line lets the reset to 0 show.
        s->m_movementType = 3;
        s->SetCloseThreatTime(700);
        GameObject grenade(0, nullptr, &world);
        s->SetIncomingGrenade(row.grenade ? &grenade : nullptr);
        context.Script(row.rolls);
        EXPECT_EQ(s->ProcessScriptInstruction(row.opcode, 0), 0);
        // The grenade is a local of this round; the soldier must not keep a pointer to it.
        s->SetIncomingGrenade(nullptr);
        SCOPED_TRACE(row.opcode);
        EXPECT_FLOAT_EQ(s->GetObjectivePos().X, row.x);
        EXPECT_FLOAT_EQ(s->GetObjectivePos().Z, row.z);
        // No roll is left over, so the instruction drew all the listed ones and took the intended
        // branch.
        EXPECT_FALSE(context.ScriptedLeft());
        if (row.movement >= 0) {
            EXPECT_EQ(s->m_movementType, row.movement);
            continue;
        }
        // Stepping back: movement type 3 is given up; the limit depends on the way back.
        EXPECT_NE(s->m_movementType, 3);
        EXPECT_TRUE(s->GetCloseThreatLimit() == 1000 || s->GetCloseThreatLimit() == 5000);
        EXPECT_EQ(s->GetCloseThreatTime(), 0);
    }
}

TEST_F(Script, OutsideAMatchThereIsNoSpawnPointToGoToButATeamStartPointServes)
{
    Character* s = Soldier();
    s->m_position = {5.0f, 0.0f, 5.0f};
    // Taken without complaint, but with no match there is no spawn point to become the target, and
    // GoToSpawnPoint leaves the soldier where it stood.
    EXPECT_EQ(s->ProcessScriptInstruction(186, 0), 0);
    EXPECT_EQ(s->GetTarget(), nullptr);
    EXPECT_FALSE(s->GoToSpawnPoint(false));
    EXPECT_EQ(s->m_position, GameObject::vec3(5.0f, 0.0f, 5.0f));

    GameObject first(0, nullptr, &world), second(0, nullptr, &world);
    first.SetPosition({100.0f, 0.0f, 0.0f});
    second.SetPosition({-300.0f, 0.0f, 40.0f});
    second.SetRotation({0.0f, 1.5f, 0.0f});
    // Two start points for team 1, counted from 0: index 1 is the second one, whose yaw is taken
    // over with its position, and index 2 is refused. Both are locals, so the list is emptied
    // again at the end.
    world.SetStartPoints(1, {&first, &second});
    s->SetMatchTeam(1);
    EXPECT_TRUE(s->GoToSpawnPoint(true, 1));
    EXPECT_EQ(s->m_position.X, -300.0f);
    EXPECT_EQ(s->m_position.Z, 40.0f);
    EXPECT_EQ(s->m_rotation.Y, 1.5f);
    // No third start point, and none for a character without a team.
    EXPECT_FALSE(s->GoToSpawnPoint(true, 2));
    s->SetMatchTeam(-1);
    EXPECT_FALSE(s->GoToSpawnPoint(true, 0));
    world.SetStartPoints(1, {});
}

TEST_F(Script, FlinchesAreIgnoredUntilTheNextState)
{
    Character* s = Soldier();
    // While flinches are ignored, one set afterwards does not count either. The gain of focus by
    // the next state lifts this; the flinch is set anew after it, so the result does not rest on
    // the earlier one.
    s->ProcessScriptInstruction(83, 0);
    s->SetFlinchType(Character::FLINCH_BIG);
    EXPECT_FALSE(s->ShouldFlinch());
    Structs::GameObjectState record;
    GameObjectState state{record};
    s->SA_OnFocusGain(state);
    s->SetFlinchType(Character::FLINCH_BIG);
    EXPECT_TRUE(s->ShouldFlinchBig());
}

TEST_F(Script, TheBurstPauseIsRolledWithinItsBounds)
{
    Character* s = Soldier();
    s->SetBurstTimeMin(100);
    s->SetBurstTimeMax(300);
    // The roll is folded into the span and added to the minimum: 100 + 250 % (300 - 100) = 150.
    // The maximum of 300 itself is not reached this way.
    context.Script({250});
    s->ProcessScriptInstruction(446, 0);
    EXPECT_EQ(s->GetBurstTimeLeft(), 150);
}

TEST_F(Script, AnInstantTurnFacesTheDetectedEnemyElseTheSound)
{
    Character* s = Soldier();
    s->SetSoundHeard(true);
    s->SetSoundPos({100, 0, 0});
    // Argument 0 turns at once. Nobody is sighted yet, so the sound along +x counts, a yaw of -pi
    // / 2.
    s->ProcessScriptInstruction(81, 0);
    EXPECT_NEAR(s->m_rotation.Y, -1.5707963f, 1e-4f);
    Character* p = Player();
    p->m_position = {0, 0, 100};
    // The sound is still set, but a sighted enemy goes first: it stands along +z, so the yaw
    // becomes 0.
    s->SetSightedTarget(p);
    s->ProcessScriptInstruction(81, 0);
    EXPECT_NEAR(s->m_rotation.Y, 0.0f, 1e-4f);
    // A non-zero argument turns over time instead: 90 degrees per second are 0.0015708 radians per
    // millisecond, and the enemy becomes the object to turn to.
    s->ProcessScriptInstruction(81, 90);
    EXPECT_NEAR(s->GetTurnRate(), 0.0015708f, 1e-6f);
    EXPECT_EQ(s->GetTurnObject(), p);
}

TEST_F(Script, OtherInstructionsReachTheObjectsSet)
{
    Character* s = Soldier();
    // The qualified call skips the character's override, so the right-hand side is the plain
    // object's own answer to compare with.
    for (int opcode : {1, 50, 65, 470})
        EXPECT_EQ(s->ProcessScriptInstruction(opcode, 0), s->GameObject::ProcessScriptInstruction(opcode, 0)) << opcode;
}

// A level object's instructions reach the character it targets and the player.
// A zone around an enemy's jammer jams the player's radar on entry (1) and frees it on any other
// argument; an ally's jammer, another kind of target or a jammer of nobody's does nothing.
TEST_F(Script, AnEnemysJammerZoneJamsThePlayersRadar)
{
    constexpr int kJammer = 233;
    struct Row {
        int targetMetatype;
        int ownerFaction; // 0: no owner
        std::vector<int> args;
        // Zones are counted, not just flagged, so leaving one of two overlapping jammers keeps the
        // radar jammed.
        int zones;
        bool jammed;
    };
    // The player's side is faction 1 here, so owner 2 is an enemy. {1, 1, 0} counts 1, 2, 1 and
    // stays jammed; {1, 7} counts 1, 0, since 7 leaves just as 0 does. The last three rows are
    // turned away by owner or metatype and count nothing.
    Row const rows[] = {
        {kJammer, 2, {1}, 1, true},
        {kJammer, 2, {1, 1, 0}, 1, true},  // two jammers, one left
        {kJammer, 2, {1, 0}, 0, false},
        {kJammer, 2, {1, 7}, 0, false},     // any other argument leaves
        {kJammer, 1, {1}, 0, false},        // an ally's
        {kJammer, 0, {1}, 0, false},        // nobody's
        {kJammer + 1, 2, {1}, 0, false},    // not a jammer
    };
    for (Row const& row : rows) {
        Character* p = Player();
        Character* owner = row.ownerFaction ? Soldier("owner") : nullptr;
        if (owner)
            owner->SetFaction(row.ownerFaction);
        GameObject jammer(GameObject::kTypeObject, nullptr, &world);
        jammer.m_metatype = row.targetMetatype;
        GameObject zone(GameObject::kTypeTriggerZone, nullptr, &world);
        // The zone finds the jammer through its target and the jammer's side through its
        // instigator; with no instigator there is no side to be an enemy of.
        zone.m_target = &jammer;
        zone.m_instigator = owner;
        for (int arg : row.args)
            zone.ProcessScriptInstruction(483, arg);
        EXPECT_EQ(p->GetJammerZones(), row.zones) << row.targetMetatype << " " << row.ownerFaction << " " << row.args.size();
        EXPECT_EQ(p->IsRadarJammed(), row.jammed) << row.targetMetatype << " " << row.ownerFaction << " " << row.args.size();
    }
}

TEST_F(Script, AnObjectsInstructionsReachItsTargetCharacterAndThePlayer)
{
    Character* p = Player();
    Character* s = Soldier();
    TestRifle rifle, pistol;
    rifle.ammoType = 2;
    p->SetWeapons({&rifle, &pistol});
    // Just weapon 0 is unlocked, so that 240 below has the pistol at index 1 to unlock and take in
    // hand.
    CharacterInventory(*p).SetUnlockFlags({true, false});
    p->SetCurrentWeaponIndex(0);
    CharacterInventory(*p).SetAmmoCapacity(2, 90);
    CharacterInventory(*p).SetAmmo(2, 10);
    auto* lever = new GameObject(GameObject::kTypeObject, nullptr, &world);
    manager.Add(lever, false);
    lever->m_target = s;

    // 180 sets the given bits on the lever's target and 181 clears them: 0x30 less 0x10 leaves
    // 0x20.
    lever->ProcessScriptInstruction(180, 0x30);
    EXPECT_TRUE(s->HasFlag(0x30));
    lever->ProcessScriptInstruction(181, 0x10);
    EXPECT_TRUE(s->HasFlag(0x20));
    EXPECT_FALSE(s->HasFlag(0x10));

    // The lever itself, the object that runs the instruction, goes onto its target's list of
    // obstructors, and 59 takes it off again.
    lever->ProcessScriptInstruction(58, 0);
    ASSERT_EQ(s->GetNumLocalObstructors(), 1);
    EXPECT_EQ(s->GetLocalObstructor(0), lever);
    lever->ProcessScriptInstruction(59, 0);
    EXPECT_EQ(s->GetNumLocalObstructors(), 0);

    struct Ammo {
        int arg;
        int expected;
    };
    // The cases build on one another: 10 + 30 = 40, then a huge count stops at the capacity of 90
    // without overflowing int, then 90 - 1000 stops at 0. In another order the expected values
    // change.
    for (Ammo const a : {Ammo{30, 40}, Ammo{0x7fffffff, 90}, Ammo{-1000, 0}}) {
        lever->ProcessScriptInstruction(243, a.arg);
        EXPECT_EQ(p->GetReserveAmmo(2), a.expected) << "a count of " << a.arg << " stays within the reserve";
    }

    lever->ProcessScriptInstruction(240, 1);
    EXPECT_TRUE(CharacterInventory(*p).IsIdWeaponUnlocked(1));
    EXPECT_EQ(p->GetCurrentWeaponIndex(), 1) << "taken in hand";
    lever->ProcessScriptInstruction(241, 0);
    EXPECT_FALSE(CharacterInventory(*p).IsIdWeaponUnlocked(0));
    lever->ProcessScriptInstruction(242, 1);
    EXPECT_TRUE(CharacterInventory(*p).IsIdWeaponUnlocked(0));

    lever->ProcessScriptInstruction(220, 0);
    EXPECT_TRUE(p->IsSprintMode());
    p->SetManualSprint(true);
    lever->ProcessScriptInstruction(219, 0);
    EXPECT_FALSE(p->IsManualSprint());

    // Instructions for a character change nothing on an object that is not one.
    auto* crate = new GameObject(GameObject::kTypeObject, nullptr, &world);
    manager.Add(crate, false);
    lever->m_target = crate;
    lever->ProcessScriptInstruction(180, 0x30);
    lever->ProcessScriptInstruction(58, 0);
    EXPECT_EQ(crate->m_flags, 0u);
}

} // namespace

namespace {

// Knives: shown and hidden by the script; a hidden knife lets go of the hand it rode. (Models
// without the hand nodes leave a shown knife unattached.)
TEST_F(Script, KnivesAreShownAndHiddenAndLetGoWhenHidden)
{
    Character* p = Player();
    GameObject left(0, nullptr, &world), right(0, nullptr, &world);
    p->SetKnives(&left, &right);  // the test world has no knife models to spawn
    struct Row {
        int opcode, arg;
        bool leftShown, rightShown;
    };
    // The rows run in order on one player, each starting from what the last one left: left shown,
    // then both, then the right alone, then none. 7 shows a knife just as 1 does.
    Row const rows[] = {{468, 1, true, false}, {469, 7, true, true}, {468, 0, false, true}, {469, 0, false, false}};
    for (Row const& row : rows) {
        // Both knives are attached before each row, so that letting go is a change the row has to
        // make; showing a knife must not detach it.
        for (GameObject* knife : {p->GetKnife(), p->GetKnifeR()})
            knife->AttachToObject(p, 0);
        EXPECT_EQ(p->ProcessScriptInstruction(row.opcode, row.arg), 0);
        EXPECT_EQ((p->GetKnife()->m_flags & GameObject::VISIBLE) != 0, row.leftShown) << row.opcode << " " << row.arg;
        EXPECT_EQ((p->GetKnifeR()->m_flags & GameObject::VISIBLE) != 0, row.rightShown) << row.opcode << " " << row.arg;
        GameObject* addressed = row.opcode == 468 ? p->GetKnife() : p->GetKnifeR();
        EXPECT_EQ(addressed->IsAttached(), row.arg != 0) << "a hidden knife is detached";
    }
    // Any object may show or hide the player's knives and weapon.
    Character* s0 = Soldier("scripted");
    // Called past the character's override, the soldier acts as any object would, and the knives
    // shown are the player's, not its own.
    s0->GameObject::ProcessScriptInstruction(468, 1);
    EXPECT_TRUE(p->GetKnife()->m_flags & GameObject::VISIBLE);
    s0->GameObject::ProcessScriptInstruction(468, 0);
    EXPECT_FALSE(p->GetKnife()->m_flags & GameObject::VISIBLE);
    TestRifle rifle;
    Arm(p, rifle);
    rifle.SetVisible(true);
    s0->GameObject::ProcessScriptInstruction(455, 0);
    EXPECT_FALSE(rifle.m_flags & GameObject::VISIBLE);
    s0->GameObject::ProcessScriptInstruction(455, 1);
    EXPECT_TRUE(rifle.m_flags & GameObject::VISIBLE);
    p->SetWeapons({});
    p->SetKnives(nullptr, nullptr);
    // A soldier without knives ignores the request.
    Character* s = Soldier();
    EXPECT_EQ(s->ProcessScriptInstruction(468, 1), 0);
    EXPECT_EQ(s->ProcessScriptInstruction(469, 1), 0);
}

} // namespace

namespace {

// Instructions any object runs on the player or on a character target.
TEST_F(Script, ObjectsScriptThePlayerAndCharacterTargets)
{
    using C = Character*;
    struct Row {
        int opcode, arg;
        std::function<void(C, C)> setUp;  // runner, player
        std::function<bool(C, C)> check;
    };
    // Bits and counters change apart from their neighbours: 289 with 0 clears 0x1000 and leaves
    // 0x1; 436 with 0 takes the plain zone count from 2 to 1; 440 with 1 empties the railing count
    // of 3 and leaves the other at 2. 449 stores the target's health for the ally as a whole
    // number, 37.5 becoming 37, and without a target leaves the stored 5 alone.
    std::vector<Row> const rows = {
        {286, 0, [](C, C) {}, [](C, C p) { return p->m_movementType == 5; }},
        {289, 1, [](C s, C p) { s->SetTarget(p); }, [](C, C p) { return p->HasFlag(0x1000u); }},
        {289, 0, [](C s, C p) { s->SetTarget(p); p->SetCharacterFlag(0x1001u, true); }, [](C, C p) { return p->HasFlag(1u) && !p->HasFlag(0x1000u); }},
        {310, 0, [](C s, C p) { p->SetTurret(s); }, [](C, C p) { return p->GetTurret() == nullptr; }},
        {433, 0, [](C, C) {}, [](C, C p) { return !p->CanChangeStance(); }},
        {434, 2, [](C, C) {}, [](C, C p) { return !p->CanChangeStance(); }},  // 2 toggles
        {434, 1, [](C, C p) { p->SetCanChangeStance(false); }, [](C, C p) { return p->CanChangeStance(); }},
        {435, 0, [](C, C) {}, [](C, C p) { return p->GetAntiJumpZones() == 1 && p->GetAntiJumpRailingZones() == 0; }},
        {435, 1, [](C, C) {}, [](C, C p) { return p->GetAntiJumpRailingZones() == 1; }},
        {436, 0, [](C, C p) { p->SetAntiJumpZones(2); }, [](C, C p) { return p->GetAntiJumpZones() == 1; }},
        {440, 1, [](C, C p) { p->SetAntiJumpZones(2); p->SetAntiJumpRailingZones(3); },
         [](C, C p) { return p->GetAntiJumpZones() == 2 && p->GetAntiJumpRailingZones() == 0; }},
        // Stand, and stay so: a crouched player gets up, a standing one does not crouch.
        {433, 0, [](C, C p) { p->SetCrouched(true); }, [](C, C p) { return !p->IsCrouched() && !p->CanChangeStance(); }},
        {433, 0, [](C, C) {}, [](C, C p) { return !p->IsCrouched() && !p->CanChangeStance(); }},
        {253, 0, [](C, C) {}, [](C, C p) { return !p->IsHealthRegenSwitch(); }},
        {253, 1, [](C, C p) { p->SetHealthRegenSwitch(false); }, [](C, C p) { return p->IsHealthRegenSwitch(); }},
        {449, 0, [this](C s, C p) { s->SetTarget(p); p->SetHealthPoints(37.5f); world.GetAllyState().character = nullptr; },
         [this](C, C p) { return world.GetAllyState().character == p && world.GetAllyState().hp == 37; }},
        {449, 0, [this](C s, C) { s->SetTarget(nullptr); world.GetAllyState().character = nullptr; world.GetAllyState().hp = 5; },
         [this](C, C) { return world.GetAllyState().character == nullptr && world.GetAllyState().hp == 5; }},
    };
    for (Row const& row : rows) {
        Character* p = Player();
        Character* s = Soldier();
        row.setUp(s, p);
        // The runner is a soldier, but the qualified call runs the object's set, as a lever or a
        // zone would.
        EXPECT_EQ(s->GameObject::ProcessScriptInstruction(row.opcode, row.arg), 0) << row.opcode;
        EXPECT_TRUE(row.check(s, p)) << "instruction " << row.opcode << " " << row.arg;
    }
}

} // namespace

namespace {

// Every model has the three hand dummies, in this order.
class HandScene : public WorldScene {
public:
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override
    {
        auto model = std::make_unique<LevelSceneObject>(meshId);
        // HandGunHoldLeft goes in before HandGunHold, which is its beginning: a lookup that
        // matched beginnings would give the right knife the left hand.
        for (char const* hand : {"HandLeftGunHold", "HandGunHoldLeft", "HandGunHold"})
            model->SetNode(hand, LevelSceneObject::matrix4());
        return model;
    }
};

// Member order matters: the world is built on the scene and the manager comes from the world. On
// destruction the world goes first, while the scene and the context that the character was given
// are still there.
struct KnifeHands : ::testing::Test {
    CharacterContext context;
    HandScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

// The left knife rides the arms' left hand, or the character's without arms; the right knife
// only the arms' right hand.
TEST_F(KnifeHands, EachKnifeRidesItsOwnHand)
{
    auto* p = new Character(GameObject::kTypeCharacter, nullptr, &world, &context);
    p->Load(CharacterRecord("player", Character::CF_MAIN, 100));
    manager.Add(p, false);
    world.SetPlayer(p);
    ASSERT_NE(p->CreateAndAddMesh(1), nullptr);
    GameObject left(0, nullptr, &world), right(0, nullptr, &world), lever(0, nullptr, &world);
    p->SetKnives(&left, &right);

    lever.ProcessScriptInstruction(468, 1);
    lever.ProcessScriptInstruction(469, 1);
    EXPECT_EQ(left.m_attachObject, p);
    EXPECT_EQ(left.m_attachNode, p->FindDummy("HandLeftGunHold"));
    EXPECT_FALSE(right.IsAttached()) << "no right hand to hold it without arms";

    GameObject arms(GameObject::kTypeFPArms, nullptr, &world);
    ASSERT_NE(arms.CreateAndAddMesh(1), nullptr);
    p->SetFPArms(&arms);
    // Showing a knife that is already shown picks its hand anew: the left one moves from the
    // character to the arms, and the right one finds a hand for the first time.
    lever.ProcessScriptInstruction(468, 1);
    lever.ProcessScriptInstruction(469, 1);
    EXPECT_EQ(left.m_attachObject, &arms);
    EXPECT_EQ(left.m_attachNode, arms.FindDummy("HandGunHoldLeft"));
    EXPECT_EQ(right.m_attachObject, &arms);
    EXPECT_EQ(right.m_attachNode, arms.FindDummy("HandGunHold"));
    EXPECT_NE(left.m_attachNode, right.m_attachNode);

    lever.ProcessScriptInstruction(468, 0);
    lever.ProcessScriptInstruction(469, 0);
    EXPECT_FALSE(left.IsAttached());
    EXPECT_FALSE(right.IsAttached());
    p->SetFPArms(nullptr);
    p->SetKnives(nullptr, nullptr);
}

} // namespace

namespace {

// The character's rows are sorted and apart, each named and run, so a lookup finds an opcode's
// own row and nothing for an opcode between rows.
TEST(CharacterScriptRows, EachOpcodeFindsItsOwnRowAndAGapFindsNone)
{
    int count = 0;
    Character::ScriptRow const* rows = Character::ScriptRows(count);
    ASSERT_GT(count, 0);
    // A row covers the opcodes from first to last, both included. Rows must rise without
    // overlapping: the last of one below the first of the next, so that no opcode belongs to two
    // rows and a search by order works.
    for (int i = 0; i < count; ++i) {
        Character::ScriptRow const& row = rows[i];
        ASSERT_LE(row.first, row.last) << row.name;
        if (i > 0) {
            EXPECT_LT(rows[i - 1].last, row.first) << rows[i - 1].name << " then " << row.name;
        }
        EXPECT_TRUE(row.name && std::strlen(row.name) > 0) << row.first;
        EXPECT_NE(row.run, nullptr) << row.name;
        for (int opcode = row.first; opcode <= row.last; ++opcode) {
            EXPECT_EQ(Character::FindScriptRow(opcode), &row) << row.name;
        }
        // For the first row the range is empty; before a later one it runs over the gap, so a row
        // ending at 75 and one starting at 79 would have 76, 77 and 78 tried.
        for (int opcode = i > 0 ? rows[i - 1].last + 1 : row.first; opcode < row.first; ++opcode) {
            EXPECT_EQ(Character::FindScriptRow(opcode), nullptr) << opcode;
        }
    }
    // The ends of int are tried along with the opcodes just outside the table, since a search
    // doing arithmetic on the opcode could overflow there.
    for (int opcode : {INT_MIN, -1, 0, rows[0].first - 1, rows[count - 1].last + 1, INT_MAX})
        EXPECT_EQ(Character::FindScriptRow(opcode), nullptr) << opcode;
    // Rows under their names, wherever they sit in the table.
    struct Named {
        int opcode;
        char const* name;
    };
    // The loop above would pass a table whose names were exchanged between rows; here opcode and
    // name are tied together.
    Named const named[] = {{CharacterOp::DAMAGE_TARGET, "DAMAGE_TARGET"},         {CharacterOp::DODGE, "DODGE"},
                           {CharacterOp::STEP_BACK, "STEP_BACK"},                 {CharacterOp::END_COMMAND, "END_COMMAND"},
                           {CharacterOp::END_COMMAND_AGAIN, "END_COMMAND_AGAIN"}, {CharacterOp::PERFORM_SHOOT, "PERFORM_SHOOT"},
                           {CharacterOp::SHOW_PLAYER_KNIFE_RIGHT, "SHOW_PLAYER_KNIFE_RIGHT"}, {CharacterOp::CROUCH, "CROUCH"},
                           {CharacterOp::STAND, "STAND"}};
    for (Named const& n : named) {
        Character::ScriptRow const* row = Character::FindScriptRow(n.opcode);
        ASSERT_NE(row, nullptr) << n.name;
        EXPECT_STREQ(row->name, n.name);
    }
}

// Every opcode the table names reaches its row on a character: where the object's set has no row
// of it the object would refuse it (-1), the character answers 0. An opcode between rows gets the
// object's answer.
TEST_F(Script, EveryNamedOpcodeReachesItsRowAndAnOpcodeBetweenRowsFallsBack)
{
    int count = 0;
    Character::ScriptRow const* rows = Character::ScriptRows(count);
    int refusedByObjects = 0;
    for (int i = 0; i < count; ++i) {
        for (int opcode = rows[i].first; opcode <= rows[i].last; ++opcode) {
            Player();
            EXPECT_EQ(Soldier()->ProcessScriptInstruction(opcode, 0), 0) << rows[i].name;
            // An opcode outside the object's set shows that the character's own row answered: the
            // plain object gives -1 for it, the character 0.
            if (!ScriptInstructionSet::Find(opcode)) {
                EXPECT_EQ(Soldier()->GameObject::ProcessScriptInstruction(opcode, 0), -1) << rows[i].name;
                ++refusedByObjects;
            }
        }
        if (i == 0)
            continue;
        for (int opcode = rows[i - 1].last + 1; opcode < rows[i].first; ++opcode) {
            // In a gap the character has no row and passes the opcode on, so the answer is 0 or -1
            // by whether the object's set has it.
            int const expected = ScriptInstructionSet::Find(opcode) ? 0 : -1;
            EXPECT_EQ(Soldier()->ProcessScriptInstruction(opcode, 0), expected) << opcode;
        }
    }
    // Guards the proof itself: were nearly all opcodes in the object's set too, a 0 would not show
    // which set had answered.
    EXPECT_GT(refusedByObjects, count / 2);

    // Between rows the object's row runs on the character.
    Character* s = Soldier("between");
    // If 314 ever got a character row, the lines below would no longer show the fallback, so the
    // test stops here.
    ASSERT_EQ(Character::FindScriptRow(314), nullptr);
    EXPECT_EQ(s->ProcessScriptInstruction(314, 27), 0);
    EXPECT_EQ(s->m_scriptArg, 27);
}

// Where both sets name an opcode, a character runs its own row, on itself, not the object's.
TEST_F(Script, AnOpcodeBothSetsNameRunsTheCharactersOwnRow)
{
    using C = Character*;
    struct Row {
        int opcode, arg;
        std::function<void(C, C)> setUp;  // soldier, player
        std::function<bool(C, C)> check;  // true after the character's row, false after the object's
    };
    TestRifle soldiersRifle, playersRifle;
    GameObject knives[4] = {GameObject(0, nullptr, &world), GameObject(0, nullptr, &world), GameObject(0, nullptr, &world),
                            GameObject(0, nullptr, &world)};
    // For the kill, argument 0 falls back to m_damage, and 100 takes all of the player's 100
    // health. In the other rows both characters hold the same kind of item in the same state, so
    // whose item changed tells which set's row ran.
    std::vector<Row> const rows = {
        // A kill: the object's row drops its target; the character's keeps it and drops the shoot target.
        {CharacterOp::DAMAGE_TARGET, 0, [](C s, C p) { s->m_damage = 100; s->SetTarget(p); s->SetShootTarget(p); },
         [](C s, C p) { return p->IsDead() && s->GetTarget() == p && !s->GetShootingTarget(); }},
        // The character's own weapon and knives, not the player's.
        {CharacterOp::SHOW_PLAYER_WEAPON, 0,
         [&](C s, C p) {
             Arm(s, soldiersRifle);
             Arm(p, playersRifle);
             soldiersRifle.SetVisible(true);
             playersRifle.SetVisible(true);
         },
         [&](C, C) { return !(soldiersRifle.m_flags & GameObject::VISIBLE) && (playersRifle.m_flags & GameObject::VISIBLE); }},
        {CharacterOp::SHOW_PLAYER_KNIFE, 1,
         [&](C s, C p) {
             s->SetKnives(&knives[0], &knives[1]);
             p->SetKnives(&knives[2], &knives[3]);
             for (GameObject& knife : knives)
                 knife.SetVisible(false);
         },
         [&](C, C) { return (knives[0].m_flags & GameObject::VISIBLE) && !(knives[2].m_flags & GameObject::VISIBLE); }},
        {CharacterOp::SHOW_PLAYER_KNIFE_RIGHT, 1,
         [&](C s, C p) {
             s->SetKnives(&knives[0], &knives[1]);
             p->SetKnives(&knives[2], &knives[3]);
             for (GameObject& knife : knives)
                 knife.SetVisible(false);
         },
         [&](C, C) { return (knives[1].m_flags & GameObject::VISIBLE) && !(knives[3].m_flags & GameObject::VISIBLE); }},
    };
    for (Row const& row : rows) {
        // Without a row in the object's set there would be nothing to tell apart.
        ASSERT_NE(ScriptInstructionSet::Find(row.opcode), nullptr) << row.opcode;
        for (bool own : {true, false}) {
            Character* p = Player();
            Character* s = Soldier();
            row.setUp(s, p);
            // The plain call looks in the character's set first; the qualified one goes straight
            // to the object's.
            int const result = own ? s->ProcessScriptInstruction(row.opcode, row.arg) : s->GameObject::ProcessScriptInstruction(row.opcode, row.arg);
            EXPECT_EQ(result, 0) << row.opcode;
            // Both ways return 0, so the check makes the difference: it has to be true for the
            // character's row and false for the object's, which also catches a check too weak to
            // tell them apart.
            EXPECT_EQ(row.check(s, p), own) << row.opcode << (own ? " on the character" : " on the object");
            // Weapons and knives are locals shared by all rounds, so both characters drop them
            // before the next pair is made.
            s->SetWeapons({});
            p->SetWeapons({});
            s->SetKnives(nullptr, nullptr);
            p->SetKnives(nullptr, nullptr);
        }
    }
}

// Looking at the target turns the shown body to it by an offset from the model's yaw; looking at
// nothing after a look drops that offset and keeps the body as last shown.
TEST_F(Script, LookAtTargetSetsTheShownTurnAndDropsItWithoutATarget)
{
    using C = Character*;
    struct Row {
        char const* what;
        std::function<void(C, C)> setUp;  // soldier, player
        // Gives the object the soldier should look at; a function, because the characters are made
        // anew for each row.
        GameObject* (*look)(C, C);
        float offset, yaw;
    };
    // Body and model start with different yaws, so a mix-up of the two shows in the result.
    float const kModelYaw = 0.5f, kYaw = 1.0f;
    // The player is at +x: 0 less a quarter turn. The expected offset is 0.5 - 1.5708 = -1.0708,
    // while the body's own yaw stays 1.
    float const toPlayer = std::atan2(0.0f, 100.0f) - 1.5707963f;
    // Looking at itself gives no offset. With nothing to look at, the outcome depends on the past:
    // without an earlier look the body keeps its yaw of 1, after one it takes the model's 0.5, the
    // way it was last shown, so it does not jump when the offset goes.
    std::vector<Row> const rows = {
        {"the player", [](C s, C p) { s->SetTarget(p); }, [](C, C p) -> GameObject* { return p; }, kModelYaw + toPlayer, kYaw},
        {"itself", [](C s, C) { s->SetTarget(s); }, [](C s, C) -> GameObject* { return s; }, 0.0f, kYaw},
        {"nothing, never having looked", [](C, C) {}, [](C, C) -> GameObject* { return nullptr; }, 0.0f, kYaw},
        {"nothing, after the player",
         [](C s, C p) {
             s->SetTarget(p);
             s->ProcessScriptInstruction(CharacterOp::LOOK_AT_TARGET, 0);
             s->SetTarget(nullptr);
         },
         [](C, C) -> GameObject* { return nullptr; }, 0.0f, kModelYaw},
    };
    for (Row const& row : rows) {
        Character* p = Player();
        Character* s = Soldier();
        // Both places are set before the row's own set-up, since the last row already looks at the
        // player there.
        s->m_position = {0, 0, 0};
        p->m_position = {100, 0, 0};
        s->m_rotation.Y = kYaw;
        s->SetModelYaw(kModelYaw);
        row.setUp(s, p);
        EXPECT_EQ(s->ProcessScriptInstruction(CharacterOp::LOOK_AT_TARGET, 0), 0) << row.what;
        EXPECT_EQ(s->GetDisplayFaceObject(), row.look(s, p)) << row.what;
        EXPECT_FLOAT_EQ(s->GetDisplayYawOffset(), row.offset) << row.what;
        EXPECT_FLOAT_EQ(s->m_rotation.Y, row.yaw) << row.what;
    }
}

} // namespace
