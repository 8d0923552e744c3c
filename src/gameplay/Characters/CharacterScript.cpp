// The script instructions a character's states run on entry. Instructions a character does not
// answer go to the game object's set unchanged.
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/CharacterOpcodes.h"
#include "Characters/Combat/CharacterShot.h"
#include "World/States/GameObjectState.h"
#include "World/States/GameObjectStateAnimId.h"
#include "World/States/InteractionState.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Weapons/GrenadeRack.h"
#include "Weapons/Weapon.h"
#include "Weapons/WeaponRack.h"
#include "Core/AngleFunctions.h"
#include "World/Objects/GameObjectManager.h"
#include "AI/AwarenessManager.h"
#include "World/Zones/InteractionZone.h"
#include "World/Zones/SpawnPoint.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

// Carries out the script instructions of a character's states. Gaining focus clears the per-state
// switches, starts an interaction if the state is one, and then hands over to the game object. An
// instruction arrives at ProcessScriptInstruction, which finds its row by binary search in one
// sorted table and runs that row's handler; an opcode without a row goes to the game object.
// Handlers keep nothing of their own: they pass results to one another through the character's
// fields, such as m_target, m_coverZone and m_nearTurret, so the order in which a script lists its
// instructions matters. The longer handlers are methods of the character, placed after the lookup.
void Character::SA_OnFocusGain(StateAutomat::State& state)
{
    // Per-state switches are cleared before the new state's instruction runs.
    m_noFlinchThisState = false;
    // Like the flinch switch, this must be reset before the base call below: a state whose own
    // instruction sets it would otherwise lose it again at once.
    m_forceMoveShoot = false;
    // The type is read from the state's data, and the cast relies on each state given to a
    // character being a GameObjectState.
    bool const interaction = static_cast<GameObjectState const&>(state).Data().type == GameObjectState::kInteraction;
    if (auto* zone = interaction ? dynamic_cast<InteractionZone*>(m_interactionZone) : nullptr)
        BeginInteraction(*zone, state);
    // The base call comes after BeginInteraction, so it meets the state with the zone's animation
    // already set and the character already turned.
    GameObject::SA_OnFocusGain(state);
}

// Turns an offset in the character's own frame into a world point and sets it on the floor. At yaw
// 0 an offset of (0, 0, -100) ends 100 lower on world Z; at a yaw of a quarter turn the sine is 1
// and the same offset ends 100 higher on world X, which is again straight behind.
Character::vec3 Character::PointOnFloorAt(vec3 const& local) const
{
    // The local offset turned by the yaw as the character's own moves are (z ahead, x aside).
    float const s = std::sin(m_rotation.Y), c = std::cos(m_rotation.Y);
    vec3 point = m_position + vec3(-local.Z * s - local.X * c, local.Y, local.Z * c - local.X * s);
    // The floor search starts at torso height, so the height comes from here and not from local.Y.
    // Where no floor is found the point keeps the torso's height.
    point.Y = GetTorsoPosition().Y;
    CollisionResult const floor = CollideSafeFloor(point, nullptr, -1, true);
    if (floor.m_type == CollisionResult::k_floor)
        point.Y = floor.m_position.Y;
    return point;
}

// The rows' handlers see the character's own fields: the table is a member of the character.
struct Character::ScriptTable {
    using C = Character;
    static void DodgeOrStepBack(C& c, int opcode, int arg);
    static void EndCommand(C& c, int opcode, int arg);
    static ScriptRow const kRows[];
};

// Serves both the DODGE and STEP_BACK rows. It picks an offset in the character's own frame, lets
// PointOnFloorAt turn it into a world point and makes that the place to go; the two opcodes differ
// in the offset and in what follows the choice.
void Character::ScriptTable::DodgeOrStepBack(C& c, int opcode, int)
{
    // Movement type 3 is dropped before the new move is chosen. A step back to an unreachable
    // point sets no type later on, so for that case this is the only place where 3 is left.
    if (c.m_movementType == 3)
        c.SetMovementType(0);
    int const r = c.m_context->Rand();
    // X is aside and Z is ahead, so a negative Z lies behind. A step back goes 100 behind with a
    // random shift aside: a draw of 250 gives 250 % 200 - 100 = -50. Since STEP_BACK is tested
    // first, an incoming grenade changes only a dodge. Without a grenade a dodge goes 200 to one
    // side, chosen by whether the draw is even.
    vec3 offset;
    if (opcode == CharacterOp::STEP_BACK)
        offset = vec3(static_cast<float>(r % 200 - 100), 0.0f, -100.0f);
    else if (c.m_incomingGrenade)
        offset = vec3(static_cast<float>(r % 50 - 50), 0.0f, -static_cast<float>(c.m_context->Rand() % 20));
    else
        offset = vec3(r % 2 == 0 ? 200.0f : -200.0f, 0.0f, 0.0f);
    c.SelectGoToPosition(c.PointOnFloorAt(offset));
    // A dodge is made without testing the way, and it leaves the close threat fields as they were.
    if (opcode == CharacterOp::DODGE) {
        c.SetMovementType(4);
        return;
    }
    // The test comes after SelectGoToPosition, once the new point has been chosen.
    bool const reachable = c.TestReachability(nullptr);
    if (reachable)
        c.SetMovementType(0);
    // The close threat count starts again from 0 with a limit that depends on the outcome: 1000
    // when the step back can be made, 5000 when it cannot.
    c.m_closeThreatLimit = reachable ? 1000 : 5000;
    c.m_closeThreatTime = 0;
}

// Three rows share this handler. It ignores the opcode and the argument, so each of them does the
// same thing: no command is active afterwards.
void Character::ScriptTable::EndCommand(C& c, int, int)
{
    // END_COMMAND_RESTORE_HEIGHT keeps the height as it is.
    c.m_activeCommand = -1;
}

// A row's opcode and its name, from the one list of the character's opcodes.
#define CHARACTER_OP(name) CharacterOp::name, CharacterOp::name, #name

// Rows must stand in ascending order of opcode, because FindScriptRow does a binary search; a row
// out of order may not be found although it is in the table. CHARACTER_OP fills in the first and
// last opcode of a row with the same value, so each row written with it answers exactly one
// opcode.
Character::ScriptRow const Character::ScriptTable::kRows[] = {
    {CHARACTER_OP(DAMAGE_TARGET),
     [](C& c, int, int a) {
         // Without an amount the character strikes as in melee, or failing that as its weapon does.
         Character* const target = Cast(c.m_target);
         if (!target)
             return;
         // The first amount that is not zero wins: the instruction's argument, then m_damage, then
         // the held weapon's damage. An argument of 0 therefore means "use my own damage" and not
         // "do no damage".
         int const amount = a != 0 ? a : c.m_damage != 0 ? c.m_damage : c.GetHeldWeaponDamage();
         // On a result of 1 the character lets go of both its shoot target and the enemy it had
         // lost, so that GO_TO_ENEMY does not pick either of them up again.
         if (target->DamageHealth(&c, static_cast<float>(amount), DAMAGE_BULLET) == 1) {
             c.ClearShootTarget();
             c.m_lostEnemy = nullptr;
         }
     }},
    {CHARACTER_OP(SET_HEALTH),
     [](C& c, int, int a) {
         // In god mode the main character's health is not changed at all, neither down nor up.
         if (c.IsMain() && c.m_context->IsGodMode())
             return;
         // Lowering health goes through DamageHealth with the difference, so going from 100 to 30
         // is a hit of 70. Raising it, or setting it to the same value, writes the field directly
         // and, unlike HEAL, does not cap it at the maximum.
         if (c.m_health > static_cast<float>(a))
             c.DamageHealth(nullptr, c.m_health - static_cast<float>(a), DAMAGE_SCRIPT);
         else
             c.m_health = static_cast<float>(a);
     }},
    {CHARACTER_OP(HEAL), [](C& c, int, int a) { c.m_health = std::min(c.m_health + static_cast<float>(a), static_cast<float>(c.GetMaxHealthPoints())); }},
    {CHARACTER_OP(HEAL_FULL), [](C& c, int, int) { c.m_health = static_cast<float>(c.GetMaxHealthPoints()); }},
    {CHARACTER_OP(FACE_TARGET), [](C& c, int, int a) { c.FaceObject(c.m_target, a); }},
    {CHARACTER_OP(FACE_OBJECTIVE),
     [](C& c, int, int a) {
         // A timed turn toward where the target's path goes next.
         if (c.m_target) {
             c.RefreshObjectivePositionAndPathfinding(true);
             // The argument is in thousandths of a degree and the rate in radians: 90000 becomes
             // 90 degrees, about 1.571.
             c.m_turnRate = static_cast<float>(a) / 1000.0f * 3.14159265f / 180.0f;
             c.m_turnTime = 0;
             // The turn follows the objective, so an object set for an earlier turn is dropped.
             c.m_turnObject = nullptr;
             c.m_faceObjective = true;
         }
     }},
    {CHARACTER_OP(FACE_ALARM_ROTATION), [](C& c, int, int) { if (c.m_alarm) c.m_rotation.Y = c.m_alarm->GetRotation().Y; }},
    {CHARACTER_OP(FACE_DETECTED_ENEMY),
     [](C& c, int, int a) {
         // The heard sound counts only when the argument is 0 and there is no detected enemy. A
         // non-zero argument goes to FaceObject with m_detectedEnemy as it is, null included.
         if (a != 0 || c.m_detectedEnemy) {
             c.FaceObject(c.m_detectedEnemy, a);
         } else if (c.m_soundHeard) {
             vec3 const d = c.m_soundPos - c.m_position;
             // Yaw 0 looks along world Z, a quarter turn away from where atan2 has its zero. A
             // sound straight along +Z gives pi/2 - pi/2 = 0, and one along +X gives -pi/2, which
             // matches the directions used in PointOnFloorAt.
             c.m_rotation.Y = std::atan2(d.Z, d.X) - 1.5707963f;
         }
     }},
    {CHARACTER_OP(LOOK_AT_TARGET),
     [](C& c, int, int) {
         // Looking at nothing any more: the body stays as it was last shown, not turned by the old look.
         if (c.m_displayFaceObject && !c.m_target) {
             c.m_displayYawOffset = 0.0f;
             c.m_rotation.Y = c.m_modelYaw;
         }
         c.m_displayFaceObject = c.m_target;
         // There is no direction from a character to itself, so with itself as target the offset
         // is left as it was.
         if (c.m_target && c.m_target != &c)
             c.m_displayYawOffset = c.m_modelYaw + YawTo(c.m_position, c.m_target->m_position);
     }},
    {CHARACTER_OP(NO_FLINCH_THIS_STATE), [](C& c, int, int) { c.m_noFlinchThisState = true; }},
    {CHARACTER_OP(FACE_COVER),
     [](C& c, int, int) {
         if (c.m_coverZone) {
             c.m_faceCover = true;
             c.FaceObject(c.m_coverZone, 0);
         }
     }},
    {CHARACTER_OP(ADVANCE_FIRING),
     [](C& c, int, int) {
         // Advancing while firing ends the facing toward cover that FACE_COVER began.
         c.m_faceCover = false;
         c.m_advanceFiring = true;
         c.m_blindRunSide = -1;
     }},
    {CHARACTER_OP(FACE_SHOOT_TARGET), [](C& c, int, int a) { c.FaceObject(c.m_shootTarget, a); }},
    {CHARACTER_OP(TEST_REACHABILITY), [](C& c, int, int) { c.TestReachability(c.m_target); }},
    {CHARACTER_OP(KILL_SHOOT_TARGET), [](C& c, int, int) { if (Character* shoot = Cast(c.m_shootTarget)) shoot->DamageAllHealth(&c); }},
    {CHARACTER_OP(PLACE_AT_BELLY), [](C& c, int, int a) { c.PlaceObjectAtBelly(a); }},
    {CHARACTER_OP(PLAY_SOUND_A), [](C& c, int, int) { if (c.m_scriptSoundA >= 0) c.m_context->PlaySound(c.m_scriptSoundA, false); }},
    {CHARACTER_OP(CLEAR_SHOOT_TARGET),
     [](C& c, int, int) {
         c.ClearShootTarget();
         c.m_lostEnemy = nullptr;
     }},
    {CHARACTER_OP(CLEAR_PINNED_TARGET), [](C& c, int, int) { c.SetReaction(nullptr, false, false); }},
    {CHARACTER_OP(CLEAR_PINNED_AND_HEARD),
     [](C& c, int, int) {
         c.m_pinnedTarget = nullptr;
         c.m_pinnedRush = false;
         c.m_soundHeard = false;
     }},
    {CHARACTER_OP(FORGET_HEARD_SOUND), [](C& c, int, int) { c.m_soundHeard = false; }},
    {CHARACTER_OP(CLEAR_ALARM_OBJECT), [](C& c, int, int) { c.m_alarm = nullptr; }},
    {CHARACTER_OP(BECOME_TARGETS_USER), [](C& c, int, int) { if (c.m_target) c.m_target->SetUser(&c); }},
    {CHARACTER_OP(CLEAR_INCOMING_GRENADE), [](C& c, int, int) { c.m_incomingGrenade = nullptr; }},
    {CHARACTER_OP(SET_CHARACTER_FLAGS), [](C& c, int, int a) { c.m_characterFlags |= static_cast<std::uint32_t>(a); }},
    {CHARACTER_OP(CLEAR_CHARACTER_FLAGS), [](C& c, int, int a) { c.m_characterFlags &= ~static_cast<std::uint32_t>(a); }},
    {CHARACTER_OP(SELECT_ENEMY), [](C& c, int, int) { c.SelectEnemy(); }},
    {CHARACTER_OP(SET_REVEALS_ON_ATTACK), [](C& c, int, int a) { c.m_revealsOnAttack = a; }},
    {CHARACTER_OP(SHOOT_NAMED_TARGET), [](C& c, int, int) { c.SetShootTarget(c.m_namedTarget); }},
    {CHARACTER_OP(GO_TO_ENEMY),
     [](C& c, int, int) {
         // The best knowledge comes first: the enemy being shot at, then the one lost from sight,
         // then the one detected. A heard sound serves only when all three are missing, and with
         // nothing known the character's present move is left alone.
         GameObject const* enemy = c.m_shootTarget ? c.m_shootTarget : c.m_lostEnemy ? c.m_lostEnemy : c.m_detectedEnemy;
         if (!enemy && !c.m_soundHeard)
             return;
         vec3 point = enemy ? enemy->GetPosition() : c.m_soundPos;
         // The search starts at the enemy's or the sound's own height, and that height is kept
         // when no floor is found.
         CollisionResult const floor = c.CollideSafeFloor(point, nullptr, -1, true);
         if (floor.m_type == CollisionResult::k_floor)
             point.Y = floor.m_position.Y;
         c.SelectGoToPosition(point);
         c.SetMovementType(0);
     }},
    {CHARACTER_OP(TARGET_RANDOM_SPAWN_POINT), [](C& c, int, int) { if (GameObject* point = c.m_context->RandomSpawnPointMP(c)) c.SetTarget(point); }},
    {CHARACTER_OP(DODGE), DodgeOrStepBack},
    {CHARACTER_OP(STEP_BACK), DodgeOrStepBack},
    {CHARACTER_OP(FIND_COVER),
     [](C& c, int, int) {
         // The roll is made before FindCover so that the search can take the wish into account.
         // With a chance of 30, a roll of 29 asks for front cover and a roll of 30 does not.
         c.m_wantFrontCover = c.m_context->Percent() < c.m_frontCoverChance;
         c.FindCover();
     }},
    {CHARACTER_OP(TARGET_COVER), [](C& c, int, int) { if (c.m_coverZone) c.SetTarget(c.m_coverZone); }},
    {CHARACTER_OP(TARGET_DETECTED_ENEMY),
     [](C& c, int, int) {
         c.SetMovementType(0);
         c.SetTarget(c.m_detectedEnemy);
     }},
    {CHARACTER_OP(TARGET_ALARM_OBJECT),
     [](C& c, int, int) {
         c.SetTarget(c.m_alarm);
         c.ClearShootTarget();
         if (c.m_target)
             c.FaceObject(c.m_target, 0);
     }},
    {CHARACTER_OP(TARGET_TURRET), [](C& c, int, int) { c.TargetTurret(); }},
    {CHARACTER_OP(WARP_TO_COVER),
     [](C& c, int, int) {
         if (c.m_coverZone) {
             c.WarpToObject(c.m_coverZone, 200, true);
             // The mark stays set until CLEAR_WARPED_TO_COVER runs or, for a character other than
             // the main one, until LEAVE_COVER gives up the zone.
             c.m_warpedToCover = true;
         }
     }},
    {CHARACTER_OP(CLEAR_WARPED_TO_COVER), [](C& c, int, int) { c.m_warpedToCover = false; }},
    {CHARACTER_OP(WARP_TO_TARGET_SMOOTH), [](C& c, int, int a) { if (c.m_target) c.WarpToObject(c.m_target, a, true); }},
    {CHARACTER_OP(WARP_TARGET_HERE), [](C& c, int, int a) { if (c.m_target) c.m_target->WarpToObject(&c, a, true); }},
    {CHARACTER_OP(SET_CUTSCENE), [](C& c, int, int a) { c.SetInCutscene(a != 0); }},
    {CHARACTER_OP(END_COMMAND), EndCommand},
    {CHARACTER_OP(END_COMMAND_RESTORE_HEIGHT), EndCommand},
    {CHARACTER_OP(GRAB_NEAR_TURRET),
     [](C& c, int, int) {
         // Only levels with a turret in reach run it; without one it does nothing.
         if (c.m_nearTurret && c.StartAction_GrabTurret(c.m_nearTurret)) {
             // The turret is triggered only after StartAction_GrabTurret has agreed to the grab,
             // so a refused grab leaves it untouched.
             c.m_nearTurret->Trigger(&c, 0, &c);
             c.PerformAction_GrabTurret(0);
         }
     }},
    {CHARACTER_OP(RELEASE_NEAR_TURRET),
     [](C& c, int, int a) {
         // Start, perform and end run back to back within this one instruction, so the release
         // does not wait for later instructions to finish it. With an argument of 1 the near
         // turret is forgotten too, and GRAB_NEAR_TURRET then does nothing until m_nearTurret is
         // set again.
         c.StartAction_ReleaseTurret(c.m_turret, true, false);
         c.PerformAction_ReleaseTurret(0);
         c.EndAction_ReleaseTurret();
         if (a == 1)
             c.m_nearTurret = nullptr;
     }},
    {CHARACTER_OP(LOOK_AT_HOLDER), [](C& c, int, int) { c.m_lookAtHolder = c.m_target; }},
    {CHARACTER_OP(SET_MOVEMENT_TYPE), [](C& c, int, int a) { c.SetMovementType(a); }},
    {CHARACTER_OP(PLAY_SOUND_B), [](C& c, int, int) { if (c.m_scriptSoundB >= 0) c.m_context->PlaySound(c.m_scriptSoundB, false); }},
    {CHARACTER_OP(NOTHING), [](C&, int, int) {}},
    {CHARACTER_OP(LOAD_BARKS), [](C& c, int, int a) { c.m_context->LoadMultiplayerBarks(a); }},
    {CHARACTER_OP(SET_AWARENESS), [](C& c, int, int a) { c.SetAwarenessLevel(a); }},
    {CHARACTER_OP(TAKE_PERCEPTION),
     [](C& c, int, int) {
         // A character that already holds an awareness record does not ask for a second one, so
         // running the instruction again is harmless to the one it has.
         if (!c.m_awarenessInfo && c.m_world && c.m_world->GetAwarenessManager())
             c.m_world->GetAwarenessManager()->GetAwarenessInfo(&c);
     }},
    {CHARACTER_OP(SPREAD_AWARENESS),
     [](C& c, int, int) {
         if (c.m_world && c.m_world->GetAwarenessManager())
             c.m_world->GetAwarenessManager()->UpdateGroupAwareness(&c, c.m_awarenessLevel);
     }},
    {CHARACTER_OP(SET_NO_SLIDE), [](C& c, int, int a) { c.m_noSlide = a > 0; }},
    {CHARACTER_OP(SET_NO_MELEE), [](C& c, int, int a) { c.m_canMelee = a == 0; }},
    {CHARACTER_OP(SET_AVOIDANCE_PUSH),
     [](C& c, int, int a) {
         if (a != 0)
             c.m_characterFlags |= CF_PUSHED_BY_ENEMIES;
         else
             c.m_characterFlags &= ~static_cast<std::uint32_t>(CF_PUSHED_BY_ENEMIES);
     }},
    {CHARACTER_OP(NAME_TARGET),
     [](C& c, int, int) {
         // Only a character or vehicle can be singled out; anything else changes nothing.
         Character* const target = Cast(c.m_target);
         if (target && (target->m_type == kTypeCharacter || target->m_type == kTypeVehicle))
             c.m_namedTarget = target;
     }},
    {CHARACTER_OP(RESPAWN), [](C& c, int, int) { c.Respawn(); }},
    {CHARACTER_OP(FORCE_MOVE_SHOOT), [](C& c, int, int a) { c.m_forceMoveShoot = a != 0; }},
    {CHARACTER_OP(WAIT_TRIGGER_RELEASE), [](C& c, int, int) { c.m_triggerReleased = false; }},
    {CHARACTER_OP(STOP_RUSH_TIMER), [](C& c, int, int a) { if (a == 1 || c.m_rushTime > c.m_rushDuration) c.m_rushTime = -1; }},
    {CHARACTER_OP(START_RUSH_TIMER), [](C& c, int, int a) { if (a == 1 || c.m_rushTime < 0) c.m_rushTime = 0; }},
    {CHARACTER_OP(SET_MOVE_SPEED), [](C& c, int, int a) { c.m_moveSpeed = static_cast<float>(a) / 100.0f; }},
    {CHARACTER_OP(TARGET_PLAYER),
     [](C& c, int, int) {
         if (c.m_world && c.m_world->GetPlayer()) {
             // The player becomes the detected enemy as well as the target, so later
             // FACE_DETECTED_ENEMY, TARGET_DETECTED_ENEMY and GO_TO_ENEMY instructions can work
             // from the same choice.
             c.m_detectedEnemy = c.m_world->GetPlayer();
             c.SetTarget(c.m_world->GetPlayer());
         }
     }},
    {CHARACTER_OP(DISMEMBER), [](C& c, int, int a) { if (c.IsDismembermentActive()) c.ExecuteDismemberment(a, 100, c.GetDirection()); }},
    {CHARACTER_OP(STEALTH_KILL_BY_PLAYER),
     [](C& c, int, int) {
         // A player is found only through the world, so inside this block m_world is known not to
         // be null.
         if (Character* player = Cast(c.m_world ? c.m_world->GetPlayer() : nullptr)) {
             // A kill without a shot ends the run of kills with one magazine.
             c.m_world->GetLevelStats().ClearKillsWithOneMagazine();
             c.m_context->StealthKill();
             c.OnDeath(player, 1.0f, DAMAGE_HEADSHOT, false);
         }
     }},
    {CHARACTER_OP(DIE_WITHOUT_REWARD), [](C& c, int, int) { c.OnDeath(c.m_world ? c.m_world->GetPlayer() : nullptr, 1.0f, DAMAGE_BULLET, true); }},
    {CHARACTER_OP(AIM_ENEMY), [](C& c, int, int) { if (c.m_shootTarget) c.AimEnemy(); }},
    {CHARACTER_OP(UNAIM_ENEMY), [](C& c, int, int) { c.UnaimEnemy(); }},
    {CHARACTER_OP(PRESS_TRIGGER), [](C& c, int, int) { c.PressTrigger(); }},
    {CHARACTER_OP(START_RELOAD), [](C& c, int, int) { c.StartAction_Reload(); }},
    {CHARACTER_OP(START_SHOOT), [](C& c, int, int) { c.StartAction_Shoot(); }},
    {CHARACTER_OP(THROW_GRENADE),
     [](C& c, int, int a) {
         // The kind must be stored before the throw starts, since StartAction_ThrowGrenade is not
         // given it. Only kind 1 starts the world's grenade timer.
         c.m_currentGrenade = a;
         if (a == 1 && c.m_world)
             c.m_world->SetGrenadeTimer(World::kGrenadeTimerMs);
         c.StartAction_ThrowGrenade(nullptr, -1);
     }},
    {CHARACTER_OP(START_MELEE), [](C& c, int, int) { c.StartAction_Melee(); }},
    {CHARACTER_OP(TAKEDOWN), [](C& c, int, int a) { c.StartTakedown(a); }},
    {CHARACTER_OP(TRIGGER_TAKEDOWN_RIG), [](C& c, int, int) { if (GameObject* rig = c.m_world ? c.m_world->GetTakedownRig() : nullptr) rig->Trigger(&c, 0, &c); }},
    {CHARACTER_OP(START_KICK), [](C& c, int, int) { c.StartAction_Kick(); }},
    {CHARACTER_OP(START_SWITCH_WEAPON), [](C& c, int, int) { c.StartAction_SwitchWeapon(true); }},
    {CHARACTER_OP(START_RELEASE_TURRET), [](C& c, int, int) { c.StartAction_ReleaseTurret(c.m_target, true, false); }},
    {CHARACTER_OP(PERFORM_SHOOT),
     [](C& c, int, int) {
         // One shot straight from the script, with no fire sound; a human needs a weapon for it.
         if (!c.IsHuman() || c.GetCurrentWeapon())
             CharacterShot(c).PerformAction_Shoot();
     }},
    {CHARACTER_OP(PERFORM_MELEE), [](C& c, int, int) { c.PerformAction_Melee(); }},
    {CHARACTER_OP(PERFORM_KICK), [](C& c, int, int) { c.PerformAction_Kick(); }},
    {CHARACTER_OP(PERFORM_RELOAD), [](C& c, int, int a) { CharacterInventory(c).PerformAction_Reload(a); }},
    {CHARACTER_OP(PERFORM_SWITCH_WEAPON),
     [](C& c, int, int) { CharacterInventory(c).PerformAction_SwitchWeapon(c.m_action == ACTION_SWITCH_TO ? c.m_switchToWeapon : -1); }},
    {CHARACTER_OP(PERFORM_SWAP_WEAPON), [](C& c, int, int) { c.PerformAction_SwapWeapon(); }},
    {CHARACTER_OP(PERFORM_SWAP_GRENADE), [](C& c, int, int) { c.PerformAction_SwapGrenade(); }},
    {CHARACTER_OP(PERFORM_RECEIVE_WEAPON), [](C& c, int, int) { CharacterInventory(c).PerformAction_ReceiveWeapon(); }},
    {CHARACTER_OP(PERFORM_GRAB_TURRET), [](C& c, int, int a) { c.PerformAction_GrabTurret(a); }},
    {CHARACTER_OP(PERFORM_RELEASE_TURRET), [](C& c, int, int a) { c.PerformAction_ReleaseTurret(a); }},
    {CHARACTER_OP(PERFORM_RELEASE_GRENADE), [](C& c, int, int) { c.PerformAction_ReleaseGrenade(); }},
    {CHARACTER_OP(PERFORM_SLIDE), [](C& c, int, int) { c.PerformAction_Slide(); }},
    {CHARACTER_OP(END_MELEE), [](C& c, int, int) { c.EndAction_Melee(); }},
    {CHARACTER_OP(END_KICK), [](C& c, int, int) { c.EndAction_Kick(); }},
    {CHARACTER_OP(END_THROW_JAMMER), [](C& c, int, int) { c.EndAction_ThrowJammer(); }},
    {CHARACTER_OP(END_THROW_CLAYMORE), [](C& c, int, int) { c.EndAction_ThrowClaymore(); }},
    {CHARACTER_OP(END_THROW_SENSOR), [](C& c, int, int) { c.EndAction_ThrowSensor(); }},
    {CHARACTER_OP(END_THROW_EXPLOSIVE), [](C& c, int, int) { c.EndAction_ThrowExplosive(); }},
    {CHARACTER_OP(END_SHOOT), [](C& c, int, int) { c.EndAction_Shoot(); }},
    {CHARACTER_OP(END_RELOAD), [](C& c, int, int) { c.EndAction_Reload(); }},
    {CHARACTER_OP(END_SWITCH_WEAPON), [](C& c, int, int) { c.EndAction_SwitchWeapon(); }},
    {CHARACTER_OP(END_SWAP_WEAPON), [](C& c, int, int) { c.EndAction_SwapWeapon(); }},
    {CHARACTER_OP(END_SWAP_GRENADE), [](C& c, int, int) { c.EndAction_SwapGrenade(); }},
    {CHARACTER_OP(END_RECEIVE_WEAPON), [](C& c, int, int) { c.EndAction_ReceiveWeapon(); }},
    {CHARACTER_OP(END_THROW_GRENADE), [](C& c, int, int) { c.EndAction_ThrowGrenade(); }},
    {CHARACTER_OP(END_RELEASE_TURRET), [](C& c, int, int) { c.EndAction_ReleaseTurret(); }},
    {CHARACTER_OP(END_GRAB_TURRET), [](C& c, int, int) { c.EndAction_GrabTurret(); }},
    {CHARACTER_OP(END_SLIDE_CROUCHED),
     [](C& c, int, int) {
         c.m_crouched = true;
         c.ResetSlide();
         // All three sprint switches go off together with the decay; one left on would carry the
         // sprint over from the slide into the crouch.
         c.m_sprintMode = c.m_manualSprint = c.m_autoSprint = false;
         c.m_sprintDecay = 0;
     }},
    {CHARACTER_OP(END_ACTION), [](C& c, int, int) { c.EndAction(); }},
    {CHARACTER_OP(SWITCH_HAND), [](C& c, int, int a) { c.PerformAction_SwitchHand(a == 1); }},
    {CHARACTER_OP(START_JUMP_DOWN),
     [](C& c, int, int) {
         // Both heights are stored as whole numbers, cut toward zero: 12.9 becomes 12 and -12.9
         // becomes -12. BeginInteraction records the same pair for a jump-down zone but sets
         // m_shouldJumpDown, while here the jump is marked as under way.
         c.m_jumpStartFloorY = static_cast<int>(c.m_floorHeight);
         c.m_jumpStartY = static_cast<int>(c.m_position.Y);
         c.m_jumpingDown = true;
     }},
    {CHARACTER_OP(SET_LANDING_KIND), [](C& c, int, int a) { c.m_landingKind = a; }},
    {CHARACTER_OP(DEATH_WARP), [](C& c, int, int) { c.DeathWarp(); }},
    {CHARACTER_OP(LAND), [](C& c, int, int) { c.Land(0, true); }},
    {CHARACTER_OP(BURST_PAUSE_STARTED), [](C& c, int, int) { c.m_burstShots = 1; }},
    {CHARACTER_OP(BURST_TIME_RANDOM), [](C& c, int, int) { c.m_burstTimeLeft = c.RollBetween(c.m_burstTimeMin, c.m_burstTimeMax); }},
    {CHARACTER_OP(BURST_RESET), [](C& c, int, int) { c.m_burstShots = c.m_burstLength = 0; }},
    {CHARACTER_OP(RESET_SCRIPT_TIMER), [](C& c, int, int) { c.m_scriptTimer = c.m_scriptTimerRecord; }},
    {CHARACTER_OP(RESTORE_ALLY_HEALTH), [](C& c, int, int) { if (c.m_world) c.m_health = static_cast<float>(c.m_world->GetAllyState().hp); }},
    {CHARACTER_OP(CROUCH), [](C& c, int, int) { c.Crouch(false); }},
    {CHARACTER_OP(STAND), [](C& c, int, int) { c.Stand(); }},
    {CHARACTER_OP(DROP_WEAPON), [](C& c, int, int) { if (!c.IsMain() && c.GetCurrentWeapon()) CharacterInventory(c).PerformAction_DropCurrentWeapon(); }},
    {CHARACTER_OP(TAKE_WEAPON), [](C& c, int, int a) { if (!c.IsMain() && !c.GetCurrentWeapon()) CharacterInventory(c).PerformAction_GrabCurrentWeapon(a); }},
    {CHARACTER_OP(SHOW_PLAYER_WEAPON), [](C& c, int, int a) { if (GameObject* weapon = c.GetCurrentWeapon()) weapon->SetVisible(a != 0); }},
    {CHARACTER_OP(DROP_GIFT),
     [](C& c, int, int) {
         c.DropGift();
         // The weapon is looked up after DropGift, so what is hidden is whatever is in hand once
         // the gift has been dropped. The main character's weapon stays visible.
         if (GameObject* weapon = c.GetCurrentWeapon(); weapon && !c.IsMain())
             weapon->SetVisible(false);
     }},
    {CHARACTER_OP(RELEASE_SPAWN_SLOT),
     [](C& c, int, int) {
         // The spawn point that made this character may make another.
         if (auto* spawner = dynamic_cast<SpawnPoint*>(c.m_owner))
             spawner->DecSpawnedObjects(&c);
         // The time is noted even when no spawn point owns the character, and it is 0 without a
         // world.
         c.m_spawnReleaseTime = c.m_world ? c.m_world->GetTime() : 0;
     }},
    {CHARACTER_OP(TAKE_COVER), [](C& c, int, int) { c.TakeCover(); }},
    {CHARACTER_OP(LEAVE_COVER),
     [](C& c, int, int) {
         if (c.IsMain()) {
             c.ExitCover();
         } else if (c.m_coverZone) {
             // The zone is remembered before ReleaseCover, while m_coverZone still names it. The
             // target is cleared only if it is that same zone, so a character already heading
             // elsewhere keeps its goal.
             c.m_leftCover = c.m_coverZone;
             if (c.m_target == c.m_coverZone)
                 c.SetTarget(nullptr);
             c.ReleaseCover();
             c.m_warpedToCover = false;
         }
     }},
    {CHARACTER_OP(END_EXIT_COVER), [](C& c, int, int) { c.EndExitCover(); }},
    {CHARACTER_OP(END_COMMAND_AGAIN), EndCommand},
    {CHARACTER_OP(FORGET_FORCED_COVER), [](C& c, int, int) { if (c.m_forcedCover && c.m_coverZone == c.m_forcedCover) c.m_forcedCover = nullptr; }},
    {CHARACTER_OP(SET_PREFERRED_COVER), [](C& c, int, int) { c.m_preferredCover = c.m_target && c.m_target->m_type == kTypeCoverZone ? c.m_target : nullptr; }},
    {CHARACTER_OP(FORCE_ANIMATE), [](C& c, int, int) { c.ForceAnimate(); }},
    {CHARACTER_OP(STOP_FLINCH), [](C& c, int, int) { c.StopFlinch(); }},
    {CHARACTER_OP(SHOW_PLAYER_KNIFE), [](C& c, int, int a) { c.ShowKnife(a != 0); }},
    {CHARACTER_OP(SHOW_PLAYER_KNIFE_RIGHT), [](C& c, int, int a) { c.ShowKnifeR(a != 0); }},
};

#undef CHARACTER_OP

// Hands out the whole table, with its length in count. The table is static and constant, so the
// pointer stays good and the rows are for reading only.
Character::ScriptRow const* Character::ScriptRows(int& count)
{
    count = static_cast<int>(std::size(ScriptTable::kRows));
    return ScriptTable::kRows;
}

// Finds the row whose range of opcodes holds the given one, or returns null when the character has
// no answer to it.
Character::ScriptRow const* Character::FindScriptRow(int opcode)
{
    auto const* end = std::end(ScriptTable::kRows);
    // This finds the first row whose last opcode is not below the one sought. That row may still
    // begin above it, hence the check on first: with rows for 10 and 12, a search for 11 stops at
    // 12, and since 12 <= 11 is false the result is null.
    auto const* it = std::lower_bound(std::begin(ScriptTable::kRows), end, opcode,
                                      [](ScriptRow const& row, int op) { return row.last < op; });
    return it != end && it->first <= opcode ? it : nullptr;
}

// Returns 0 once a row has run, even if its handler found nothing to do. The game object is not
// asked in that case, so adding a row here takes that opcode away from the game object's set.
int Character::ProcessScriptInstruction(int opcode, int arg)
{
    if (ScriptRow const* row = FindScriptRow(opcode)) {
        row->run(*this, opcode, arg);
        return 0;
    }
    return GameObject::ProcessScriptInstruction(opcode, arg);
}

// Puts an object of the given kind at the character's belly, using one the world has available
// before spawning another. If there is no world, no manager or the spawn fails, nothing is placed.
void Character::PlaceObjectAtBelly(int metatype)
{
    if (!m_world)
        return;
    GameObject* object = m_world->GetAvailableObject(metatype);
    bool const fresh = !object;
    if (fresh) {
        GameObjectManager* manager = m_world->GetGameObjectManager();
        object = manager ? manager->SpawnGameObject(metatype, nullptr) : nullptr;
        if (!object)
            return;
    }
    // The position is set before Initialize or Respawn, so the object starts its life at the
    // belly. A newly spawned object is initialized, while one taken from the world is respawned.
    object->SetPosition(GetBellyPosition());
    if (fresh)
        object->Initialize();
    else
        object->Respawn();
}

void Character::TargetTurret()
{
    // Without a turret near, null is passed on as the target.
    SetTarget(m_nearTurret);
}

// Updates the model of a remote copy at once during a match; for other characters, or outside a
// match, it does nothing.
void Character::ForceAnimate()
{
    LevelSceneObject* model = Get3DObject();
    if (!model || !IsRemoteCopy() || !m_context->inMatch)
        return;
    // Animation is switched on for this one update and then put back to what m_modelSynchronized
    // says, so a model that was held still is held still again afterwards.
    model->EnableAnimate(true);
    model->Update(0);
    model->EnableAnimate(m_modelSynchronized);
    Synchronize3dObject();
}

// Applies a zone's effects to its user as the interaction state gains focus: flag, facing and
// animation first, then the zone's own action, then letting go of the zone as target or cover.
void Character::BeginInteraction(InteractionZone& zone, StateAutomat::State& state)
{
    constexpr std::uint32_t kInteractionFlag = 1u << 23;
    if (!zone.ZoneFlag())
        m_flags &= ~kInteractionFlag;
    // The zone puts its user the way the interaction was made.
    if (zone.AnimFlag())
        m_rotation.Y = zone.GetRotation().Y;
    // The state's own animation is replaced only when the zone names one and at least one
    // animation is found for this character; otherwise the state keeps what it had.
    if (auto* interactionState = dynamic_cast<InteractionState*>(&state); interactionState && !zone.AnimName().empty()) {
        GameObjectStateAnimId anims;
        if (anims.ResolveAnims(zone.AnimName().c_str(), *this) > 0)
            interactionState->SetInteractionAnim(anims);
    }
    // The target and cover are compared after the zone has acted, so a target that its action may
    // have changed to something else is not cleared.
    zone.ExecuteInteraction();
    if (m_target == &zone)
        SetTarget(nullptr);
    // Interacting with the zone the character holds cover in gives the spot back.
    if (m_coverZone == &zone)
        ReleaseCover();
    if (zone.m_type == kTypeJumpDownZone) {
        m_shouldJumpDown = true;
        m_jumpStartFloorY = static_cast<int>(m_floorHeight);
        m_jumpStartY = static_cast<int>(m_position.Y);
    }
    m_interactionDone = true;
}

// Brings the first-person arms, the victim and this character together at the takedown rig. The
// rig is placed under the victim, and this character is then warped to the rig over the given
// time.
void Character::StartTakedown(int ms)
{
    // Level data runs the takedown only where all three exist; elsewhere it does nothing.
    GameObject* rig = m_world ? m_world->GetTakedownRig() : nullptr;
    Character* victim = Cast(m_meleeTarget);
    if (!rig || !victim || !m_fpArms)
        return;
    m_inTakedown = true;
    m_fpArms->SetTarget(rig);
    victim->SetTarget(rig);
    // The rig goes on the floor below the victim, or at the victim's own height if no floor is
    // found, and takes the victim's rotation.
    vec3 at = victim->GetPosition();
    CollisionResult const floor = victim->CollideSafeFloor(at, nullptr, -1, true);
    if (floor.m_type == CollisionResult::k_floor)
        at.Y = floor.m_position.Y;
    rig->SetPosition(at);
    rig->SetRotation(victim->GetRotation());
    rig->Respawn();
    rig->UpdateRoom(false);
    victim->m_inTakedown = true;
    // Health is written directly and not through DamageHealth, so none of that method's handling
    // of a hit takes place here.
    victim->m_health = 0.0f;
    // Onto the rig's root bone (the rig's own place without one), turned toward it from here;
    // the model is put where the rig now stands first, or the bone is where it was last drawn.
    rig->Synchronize3dObject();
    vec3 bone = rig->GetPosition();
    LevelSceneObject const* model = rig->Get3DObject();
    if (int const node = rig->FindDummy(kTakedownBone); model && node >= 0)
        bone = model->GetNodeAbsolute(node).getTranslation();
    WarpToPos(bone, FacingFromHere(bone), ms, true, false);
}

// Gives the rotation that looks at a point from where the character stands, keeping pitch and
// roll. With a yaw of 6.2 and a wanted direction of 0.1, the shortest turn is about +0.183, so the
// result is 6.383 and a warp does not spin almost a full circle back. A point straight above or
// below has no direction, and the yaw stays.
Character::vec3 Character::FacingFromHere(vec3 const& point) const
{
    vec3 const look = point - m_position;
    vec3 rotation = m_rotation;
    // The shortest turn, so the yaw stays next to the one it had.
    if (look.X != 0.0f || look.Z != 0.0f)
        rotation.Y += GetAngleDeltaRad(rotation.Y, DirectionToRotation(look).Y);
    return rotation;
}

void Character::DeathWarp()
{
    // The facing is worked out from the present position, before the warp moves the character. The
    // two lines after this call must follow it, as they overwrite parts of the rotation the warp
    // is heading for.
    WarpToPos(m_deathPosition, FacingFromHere(m_deathLookPoint), kDeathWarpMs, true, true);
    // The warp turns the yaw only; the body keeps its pitch and roll.
    m_warpToRotation.X = m_rotation.X;
    m_warpToRotation.Z = m_rotation.Z;
}

void Character::PerformAction_SwapWeapon()
{
    // The rack the swap began at (the script that started it made it the triggerer).
    auto* rack = dynamic_cast<WeaponRack*>(m_triggerer);
    if (m_isUsingTurret || !rack)
        return;
    // Both weapons are looked up before the swap, because the rack's button must be told what they
    // were once the inventory has already changed. The callback holds these locals by reference,
    // so it may be used only while the swap call is running.
    CharacterInventory inventory(*this);
    Weapon const* given = inventory.GetCurrentWeapon();
    Weapon const* taken = inventory.WeaponAt(m_swapWeaponIndex);
    inventory.PerformAction_SwapWeapon([&](int kept, bool added) {
        return rack->SwitchButtonFromWeapons(given, taken, kept, added);
    });
}

void Character::PerformAction_SwapGrenade()
{
    // The rack itself does the exchange; if the triggerer is not a grenade rack, nothing happens.
    if (auto* rack = dynamic_cast<GrenadeRack*>(m_triggerer))
        rack->SwapGrenades(*this);
}

void Character::EndAction_SwapWeapon()
{
    EndActionIf(ACTION_SWAP_WEAPON);
    // The index is cleared whatever EndActionIf decided, so a later swap cannot pick up the weapon
    // chosen for this one. EndAction_ReceiveWeapon clears the same field for the same reason.
    m_swapWeaponIndex = -1;
}

void Character::EndAction_ReceiveWeapon()
{
    EndActionIf(ACTION_RECEIVE_WEAPON);
    m_swapWeaponIndex = -1;
}
