/*
 * Carries out the numbered instructions that scripts give to level objects. Run finds the opcode's
 * row in one sorted table and calls its handler with the running object, the opcode and one
 * integer argument; a handler shared by several rows tells them apart by the opcode. Handlers keep
 * no state of their own: they act on the object, its target, target list, owner and instigator,
 * and reach the player, HUD, sound and match through the world or global instances. A missing
 * world or HUD makes a handler skip the work that needs it, and Run still reports success.
 */
#include "World/States/ScriptInstructionSet.h"
#include "World/States/ObjectOpcodes.h"

#include "Characters/Character.h"
#include "Core/MathConstants.h"
#include "World/Objects/GameObject.h"
#include "Data/GameSettings.h"
#include "Effects/LightSwitch.h"
#include "Level/LevelCharacter.h"
#include "Level/WorldMusic.h"
#include "Level/WorldQueries.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/ScenePortal.h"
#include "Sound/SoundManager.h"
#include "World/States/ScriptedCharacter.h"
#include "World/WorldMatchRole.h"
#include "World/Zones/AreaEffectTarget.h"
#include "AI/AwarenessInfo.h"
#include "Level/ScreenEffects.h"
#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "World/WorldScene.h"
#include "AI/AwarenessInfo.h"
#include "World/Objects/GrenadeMetatypes.h"
#include "World/Zones/SpawnPoint.h"
#include "World/Zones/TriggerZone.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

using G = GameObject;
using Row = ScriptInstructionSet::Row;

// Kept squared so that the distance test needs no square root: 2250000 is 1500 times 1500, so
// targets more than 1500 units away count as far.
constexpr float kFarWarpSq = 2250000.0f;
constexpr int kDefaultWarpMs = 500;
constexpr int kFailSound = 5322;

// The player of the running object's world. Null when the object is in no world, so callers have
// to allow for it.
G* Player(G& self)
{
    return self.m_world ? self.m_world->GetPlayer() : nullptr;
}

void ActivateTargetList(G& self, bool on)
{
    // Empty places in the list are skipped. Self is passed along as the one that activates, for
    // both switching on and switching off.
    for (int i = 0; i < self.m_targetCount; ++i)
        if (G* o = self.m_targetList[i])
            o->Activate(&self, on);
}

// Null when the object is in no world; the light instructions then do nothing.
LightSwitch* Lights(G& self)
{
    return self.m_world ? self.m_world->GetLightSwitch() : nullptr;
}

// A fade over arg ms: in toward the first light set, out toward the second.
void LightSwitchFade(G& self, int opcode, int arg)
{
    LightSwitch* lights = Lights(self);
    if (!lights)
        return;
    // The argument is in milliseconds and m_duration in seconds, so 1500 becomes 1.5. It is
    // written before the light set is chosen, so the length is in place when the fade is asked
    // for.
    lights->m_duration = static_cast<float>(arg) / 1000.0f;
    if (opcode == ObjectOp::LIGHT_SWITCH_FADE_IN)
        lights->SetToFirst();
    else
        lights->SetToSecond();
}

// The argument is a mask: its bits are added and the others stay. With flags 5 and arg 2 the
// result is 7.
void SetFlags(G& self, int, int arg)
{
    self.m_flags |= static_cast<std::uint32_t>(arg);
    self.m_status |= G::DIRTY;
}

void ClearFlags(G& self, int, int arg)
{
    // The complement keeps the bits outside the mask: flags 7 and arg 2 leave 5.
    self.m_flags &= ~static_cast<std::uint32_t>(arg);
    self.m_status |= G::DIRTY;
}

// Brings the bit in arg back to what the object started with, and does nothing when it already
// agrees. For arg 4, an object that began with the bit and lost it runs SET_FLAGS, and one that
// gained it runs CLEAR_FLAGS. Going through ProcessScriptInstruction puts the change on the same
// path as one a script asks for.
void RestoreFlags(G& self, int, int arg)
{
    auto const bits = static_cast<std::uint32_t>(arg);
    if ((self.m_initialFlags & bits) && !(self.m_flags & bits))
        self.ProcessScriptInstruction(ObjectOp::SET_FLAGS, arg);
    else if (!(self.m_initialFlags & bits) && (self.m_flags & bits))
        self.ProcessScriptInstruction(ObjectOp::CLEAR_FLAGS, arg);
}

void KillTarget(G& self, int, int)
{
    // Characters and spawn points answer their own kills; any other target leaves play.
    if (G* t = self.m_target; t && !t->IsCharacter() && t->m_type != G::kTypeSpawnPoint)
        t->Unspawn(false);
    // The target is dropped in every case, also when it was a character or spawn point that this
    // handler left in play.
    self.SetTarget(nullptr);
}

void TriggerTargetAndSave(G& self, int opcode, int arg)
{
    // Trigger gets a number taken from the opcode: TRIGGER_TARGET sends 0, and the numbered
    // opcodes send their distance from TRIGGER_TARGET_BIT_0, so the third of them sends 2.
    if (self.m_target)
        self.m_target->Trigger(&self, opcode == ObjectOp::TRIGGER_TARGET ? 0 : opcode - ObjectOp::TRIGGER_TARGET_BIT_0, nullptr);
    (void)arg;  // argument 99 also saves the checkpoint: the save layer answers it
}

void TriggerTargetList(G& self, int, int arg)
{
    // A filled list takes precedence, and the single target is triggered just when the list is
    // empty. Unlike in TriggerTargetAndSave, the number sent is the script's argument.
    if (self.m_targetCount > 0) {
        for (int i = 0; i < self.m_targetCount; ++i)
            if (G* o = self.m_targetList[i])
                o->Trigger(&self, arg, nullptr);
    } else if (self.m_target) {
        self.m_target->Trigger(&self, arg, nullptr);
    }
}

void TriggerRandomInList(G& self, int, int arg)
{
    // The count is tested first because a remainder by zero is undefined. One place is drawn; if
    // it is empty, nothing is triggered and no other place is tried.
    if (self.m_targetCount > 0)
        if (G* o = self.m_targetList[std::rand() % self.m_targetCount])
            o->Trigger(&self, arg, nullptr);
}

// Moves the object to its target over a time that depends on arg and the distance. A positive arg
// is the time in milliseconds and 0 stands for 500. A negative arg, or a target more than 1500
// units away, gives a time of 0, so an arg of 800 has no effect on a far target.
void WarpToTargetSmooth(G& self, int, int arg)
{
    G* t = self.m_target;
    if (!t)
        return;
    G::vec3 const d = t->m_position - self.m_position;
    if (d.X * d.X + d.Y * d.Y + d.Z * d.Z > kFarWarpSq || arg < 0)
        self.WarpToObject(t, 0, true);
    else
        self.WarpToObject(t, arg == 0 ? kDefaultWarpMs : arg, true);
    // Set after the warp call, so it holds for both branches whatever that call does to it.
    self.m_warpRotates = true;
}

void Spawn(G& self, int, int arg)
{
    // Local copies are handed over by pointer, so the spawned object's pose cannot shift if the
    // spawner moves during the call. A grenade passes no rotation.
    G::vec3 const position = self.m_position, rotation = self.m_rotation;
    self.SpawnObject(arg, &position, self.IsGrenade() ? nullptr : &rotation);
}

void SpawnAsTarget(G& self, int, int arg)
{
    G::vec3 const position = self.m_position, rotation = self.m_rotation;
    // The new object becomes the target, so the instructions that follow can act on it. When
    // SpawnObject gives null, the old target is still replaced, by null.
    self.SetTarget(self.SpawnObject(arg, &position, &rotation));
}

void SpawnAtTarget(G& self, int opcode, int arg)
{
    G* t = self.m_target;
    if (!t)
        return;
    // The pose comes from the target, while self remains the object that does the spawning.
    G::vec3 const position = t->m_position, rotation = t->GetRotation();
    G* spawned = self.SpawnObject(arg, &position, &rotation);
    if (!spawned)
        return;
    // The two opcodes differ in the tie that remains. An owned object points back to self, which
    // is marked as having owned objects; an attached one follows the target it appeared on.
    if (opcode == ObjectOp::SPAWN_OWNED_AT_TARGET) {
        spawned->m_owner = &self;
        self.m_status |= G::HAS_OWNED_OBJECTS;
    } else {
        spawned->SetFollowObject(t, 0);
    }
}

void ScatterNearStart(G& self, int, int)
{
    G* t = self.m_target;
    if (!t)
        return;
    // Each offset is 0 to 249 units and is first pointed away from where the target now stands.
    // With a start X of 100 and a present X of 400, a drawn 60 becomes -60 and gives 40.
    float dx = static_cast<float>(std::rand() % 250), dz = static_cast<float>(std::rand() % 250);
    if (t->GetInitialPosition().X < t->m_position.X)
        dx = -dx;
    if (t->GetInitialPosition().Z < t->m_position.Z)
        dz = -dz;
    // On about half of the runs one offset has its sign turned, but never both, so at least one
    // axis still points away from the target's present place.
    if (std::rand() & 1) {
        if (std::rand() & 1)
            dx = -dx;
        else
            dz = -dz;
    }
    // The offset is 0 on Y, so the target gets back the height of its start.
    t->SetPosition(t->GetInitialPosition() + G::vec3(dx, 0.0f, dz));
}

// ---- characters the script names ----

ScriptedCharacter* Scripted(G* o)
{
    // Null for a null object, for one that is not a character, and for a character whose class is
    // not a ScriptedCharacter, so callers need a single test.
    return o && o->IsCharacter() ? dynamic_cast<ScriptedCharacter*>(o) : nullptr;
}

// The player as scripts drive it; null when there is no world, no player, or no ScriptedCharacter
// behind the player.
ScriptedCharacter* ScriptedPlayer(G& self)
{
    return Scripted(Player(self));
}

// ---- damage, flashes and enemies ----

constexpr int kScriptDamageType = 3;
constexpr int kFlashTargetMs = 6500;
// An argument of 0 selects this radius, or the one below for a stun, so a script cannot ask for a
// radius of zero.
constexpr int kDefaultFlashRadius = 3000;
constexpr int kDefaultStunRadius = 1000;

// Damage and flashes go through this cast, so a target that is not a character takes neither from
// the handlers that use it.
AreaEffectTarget* CharacterTarget(G* o)
{
    return o && o->IsCharacter() ? dynamic_cast<AreaEffectTarget*>(o) : nullptr;
}

// DamageTarget and DamageInRange read null as no match and act freely, while ReplaceTarget needs a
// match to do anything.
WorldMatchRole* Match(G& self)
{
    return self.m_world ? self.m_world->GetMatchRole() : nullptr;
}

constexpr int kJammerMetatype = 233;
constexpr int kClaimedObjectMetatype = 95;
constexpr int kReplacementMetatype = 94;

// The player's radar is jammed (arg 1) or freed while an enemy's jammer is the target.
void JammerZone(G& self, int, int arg)
{
    G* player = Player(self);
    auto const* side = dynamic_cast<AwarenessCharacter const*>(player);
    // Whose side the jammer is on is judged by this object's instigator, not by the target.
    // Without a character there, or with one who is no enemy of the player, nothing changes.
    G const* owner = self.m_instigator;
    if (!side || !self.m_target || self.m_target->m_metatype != kJammerMetatype || !owner || !owner->IsCharacter() ||
        !side->IsEnemyWith(owner))
        return;
    // One opcode serves both directions: 1 enters the zone and any other value leaves it.
    if (LevelCharacter* c = AsLevelCharacter(player))
        arg == 1 ? c->EnterJammerZone() : c->ExitJammerZone();
}

// The host swaps a claimed object its claimer's enemy triggered for a replacement from the pool,
// put in play here for the claimer on every device.
void ReplaceTarget(G& self, int, int)
{
    WorldMatchRole* match = Match(self);
    G* claimed = self.m_target;
    G* triggerer = self.m_triggerer;
    if (!match || !match->IsMatchHost() || !claimed || claimed->m_metatype != kClaimedObjectMetatype || !triggerer ||
        !triggerer->IsCharacter())
        return;
    // The claimer may be null. It then counts as having team -1, passes both tests below, and the
    // replacement comes into play without an instigator.
    G* claimer = claimed->m_instigator;
    if (claimer == triggerer)
        return;
    // Team -1 stands for no team and does not stop the swap. A shared team does: with both on team
    // 1 the object stays claimed.
    int const claimerTeam = claimer && claimer->IsCharacter() ? claimer->MatchTeam() : -1;
    if (claimerTeam != -1 && claimerTeam == triggerer->MatchTeam())
        return;
    G* replacement = self.m_world->GetAvailableObject(kReplacementMetatype);
    // The claimed object leaves play even when the pool had no replacement to give, since that
    // test comes after.
    claimed->Unspawn(false);
    if (!replacement)
        return;
    // Place, rotation and instigator are set before SpawnNetworkObject, so that call finds the
    // object complete.
    replacement->SetPosition(self.m_position);
    replacement->SetRotation(self.m_rotation);
    replacement->m_instigator = claimer;
    match->SpawnNetworkObject(*replacement, claimer);
}

// Outside a match the script's own type; in a match the host deals the metatype's type and a
// client only the one metatype whose damage it is trusted with.
void DamageTarget(G& self, int, int arg)
{
    AreaEffectTarget* target = CharacterTarget(self.m_target);
    if (!target)
        return;
    // An argument of 0 means the object's own damage, so 0 is dealt this way just when m_damage is
    // 0 too.
    int const amount = arg != 0 ? arg : self.m_damage;
    int type = kScriptDamageType;
    if (WorldMatchRole* match = Match(self)) {
        if (match->IsMatchHost())
            type = self.GetDamageType();
        else if (self.m_metatype == GrenadeMetatype::kImpact)
            type = self.GetDamageType();
        else
            return;
    }
    // The target is let go when DamageFromArea returns true, so later instructions no longer find
    // it. On false it stays for another attempt.
    if (target->DamageFromArea(&self, amount, type))
        self.SetTarget(nullptr);
}

// Without an amount a character deals its weapon's damage.
void DamageTargetType3(G& self, int, int arg)
{
    AreaEffectTarget* target = CharacterTarget(self.m_target);
    if (!target)
        return;
    // Three sources are tried in order: the argument, m_damage, then a scripted character's held
    // weapon. With the first two at 0 and a weapon of 40, the amount is 40.
    int amount = arg != 0 ? arg : self.m_damage;
    if (amount == 0)
        if (ScriptedCharacter const* me = Scripted(&self))
            amount = me->GetHeldWeaponDamage();
    // The result is not used, so the target stays set, unlike in DamageTarget.
    target->DamageFromArea(&self, amount, kScriptDamageType);
}

// Only the host deals area damage in a match. Without a radius a character reaches as far as
// its attacks; any other object damages nothing.
void DamageInRange(G& self, int, int arg)
{
    if (WorldMatchRole* match = Match(self); match && !match->IsMatchHost())
        return;
    int radius = arg;
    // Zero and negative arguments both ask for the attack range. The second test then stops
    // objects that have none, and characters whose range is below 1.
    if (radius < 1)
        if (ScriptedCharacter const* me = Scripted(&self))
            radius = me->GetScriptAttackRange();
    if (radius < 1)
        return;
    int damage = self.m_damage;
    // A rocket whose thrower is a vehicle takes the vehicle's damage if that is at least 1: a
    // rocket of 50 from a vehicle of 120 deals 120. Other rockets keep their own.
    if (self.IsRocket())
        if (G const* thrower = self.GetThrower(); thrower && thrower->m_type == G::kTypeVehicle && thrower->m_damage >= 1)
            damage = thrower->m_damage;
    self.DamageCharactersInRange(damage, radius);
}

void FlashTarget(G& self, int, int)
{
    G* t = self.m_target;
    if (!t)
        return;
    // The flash reaches characters alone, but the flag below is set on whatever target there is.
    if (AreaEffectTarget* target = CharacterTarget(t))
        target->FlashFromArea(&self, kFlashTargetMs, true);
    t->m_flags |= G::ACTIVATE_ROOMS;
}

// The enemies' human characters still in play; the list is taken before any of them changes.
template <class F>
void ForEachEnemyHuman(G& self, F&& f)
{
    if (!self.m_world)
        return;
    WorldQueries queries(*self.m_world);
    queries.CacheAllCharacters();
    int count = 0;
    G* const* bad = queries.GetBadCharacters(count);
    std::vector<G*> const enemies(bad, bad + count);
    // The tests run at each character's turn, so one that an earlier call of f took out of play is
    // passed over.
    for (G* o : enemies)
        if (o && o->IsHuman() && !o->IsUnspawned())
            f(*o);
}

void KillAllEnemies(G& self, int, int)
{
    // Enemies that are not an AreaEffectTarget are passed over. Self goes along as the source of
    // the damage.
    ForEachEnemyHuman(self, [&](G& o) {
        if (AreaEffectTarget* target = CharacterTarget(&o))
            target->DamageAllHealth(&self);
    });
}

void CharacterOfTarget(G& self, int opcode, int arg)
{
    // One cast and one null test serve four opcodes. The obstructor pair passes self; the flag
    // pair passes arg as a mask and differs in the last argument, true to set and false to clear.
    ScriptedCharacter* c = Scripted(self.m_target);
    if (!c)
        return;
    switch (opcode) {
    case ObjectOp::ADD_LOCAL_OBSTRUCTOR_TO_TARGET: c->AddLocalObstructor(&self); break;
    case ObjectOp::REMOVE_LOCAL_OBSTRUCTOR_FROM_TARGET: c->RemoveLocalObstructor(&self); break;
    case ObjectOp::SET_TARGET_CHARACTER_FLAGS: c->ChangeCharacterFlags(static_cast<std::uint32_t>(arg), true); break;
    case ObjectOp::CLEAR_TARGET_CHARACTER_FLAGS: c->ChangeCharacterFlags(static_cast<std::uint32_t>(arg), false); break;
    default: break;
    }
}

// Declared ahead because PlayerActions uses it before its definition further down.
GameplayHud* ScriptHud();

// The player's turret, sprint and weapon instructions.
void PlayerActions(G& self, int opcode, int arg)
{
    ScriptedCharacter* p = ScriptedPlayer(self);
    if (!p)
        return;
    // The grab and release cases pass self, so the object running the instruction is the one the
    // player takes hold of or lets go.
    switch (opcode) {
    case ObjectOp::PLAYER_GRAB_TURRET: p->StartAction_GrabTurret(&self); break;
    case ObjectOp::PLAYER_RELEASE_TURRET:
        p->StartAction_ReleaseTurret(&self, true, false);
        // The exit button goes together with the turret. Without a HUD the release above has still
        // taken place.
        if (GameplayHud* hud = ScriptHud())
            hud->MakeDisappearButton("ExitTurret");
        break;
    case ObjectOp::PLAYER_RETURN_TURRET: p->ReturnTurret(); break;
    case ObjectOp::PLAYER_STOP_SPRINT: p->StopSprintFromScript(); break;
    case ObjectOp::PLAYER_SPRINT_MODE: p->SprintModeFromScript(); break;
    // The two receive opcodes differ in the last argument alone, true here and false for the quiet
    // one.
    case ObjectOp::PLAYER_RECEIVE_WEAPON: p->ReceiveWeaponFromScript(arg, true); break;
    case ObjectOp::PLAYER_RECEIVE_WEAPON_QUIET: p->ReceiveWeaponFromScript(arg, false); break;
    case ObjectOp::PLAYER_LOCK_THIRD_WEAPON: p->LockThirdWeaponFromScript(); break;
    case ObjectOp::PLAYER_UNLOCK_AND_SWITCH_WEAPON: p->UnlockAndSwitchWeapon(arg); break;
    case ObjectOp::PLAYER_LOCK_WEAPON: p->LockWeapon(arg); break;
    // A positive argument passes true, while 0 and negative ones pass false. That differs from the
    // switches in this table that take any nonzero value as on.
    case ObjectOp::PLAYER_UNLOCK_ALL_WEAPONS: p->UnlockAllWeapons(arg > 0); break;
    case ObjectOp::PLAYER_ADD_AMMO: p->AddAmmoForCurrentWeapon(arg); break;
    default: break;
    }
}

void FlashPlayer(G& self, int, int arg)
{
    constexpr int kFlashSound = 11;
    // The sound and the flash test their needs apart, so the sound plays even when there is no
    // player to flash.
    if (SoundManager* sounds = SoundManager::s_instance)
        sounds->Play(kFlashSound, false, 0);
    if (AreaEffectTarget* player = CharacterTarget(Player(self)))
        player->FlashFromArea(&self, arg, true);
}

// ---- sounds and music ----

bool SoundPlaying(int id)
{
    // Without a sound manager the answer is false, so the IF_SILENT cases go on to PlaySound.
    return SoundManager::s_instance && SoundManager::s_instance->IsPlaying(id, false);
}

void ScriptSound(G& self, int opcode, int arg)
{
    constexpr int kFadeInMs = 1000, kFadeOutMs = 1500;
    // The play cases vary three things: looping, top priority and the fade-in time. The IF_SILENT
    // forms ask SoundPlaying first, so running them again while the sound plays does not start it
    // a second time.
    switch (opcode) {
    case ObjectOp::PLAY_SOUND: self.PlaySound(arg, false, false, 0, 1.0f); break;
    case ObjectOp::PLAY_SOUND_LOOP: self.PlaySound(arg, true, false, 0, 1.0f); break;
    case ObjectOp::PLAY_SOUND_LOOP_FADE_IN: self.PlaySound(arg, true, false, kFadeInMs, 1.0f); break;
    case ObjectOp::PLAY_SOUND_IF_SILENT: if (!SoundPlaying(arg)) self.PlaySound(arg, false, false, 0, 1.0f); break;
    case ObjectOp::PLAY_SOUND_LOOP_IF_SILENT: if (!SoundPlaying(arg)) self.PlaySound(arg, true, false, 0, 1.0f); break;
    case ObjectOp::PLAY_SOUND_LOOP_FADE_IN_IF_SILENT: if (!SoundPlaying(arg)) self.PlaySound(arg, true, false, kFadeInMs, 1.0f); break;
    case ObjectOp::PLAY_SOUND_TOP_PRIORITY: self.PlaySound(arg, false, true, 0, 1.0f); break;
    case ObjectOp::PLAY_SOUND_LOOP_FADE_IN_TOP_PRIORITY: self.PlaySound(arg, true, true, kFadeInMs, 1.0f); break;
    case ObjectOp::STOP_SOUND: self.StopSound(arg, 0); break;
    case ObjectOp::STOP_SOUND_FADE_OUT: self.StopSound(arg, kFadeOutMs); break;
    default: break;
    }
}

WorldMusic* Music(G& self)
{
    return self.m_world ? self.m_world->GetMusic() : nullptr;
}

// ---- places ----

void WarpToTargetNode(G& self, int opcode, int)
{
    // All three opcodes need the target: it is the object that moves, or the destination of self
    // or of the player.
    G* t = self.m_target;
    if (!t)
        return;
    if (opcode == ObjectOp::WARP_TARGET_TO_ITS_TARGET_NODE) {
        // The destination is the target's own target, and the node is named on the one that moves.
        // Without either of them it stays where it is.
        if (t->m_target && !t->m_attachNodeName.empty())
            t->WarpToObjectNode(t->m_target);
    } else if (opcode == ObjectOp::WARP_TO_TARGET_NODE) {
        self.WarpToObjectNode(t);
    } else if (G* player = Player(self)) {
        player->WarpToObjectNode(t);
    }
}

// Within 250 on x and z of where the running character last saw its enemy, or of the target's
// start.
void ScatterNearEnemy(G& self, int, int)
{
    G* t = self.m_target;
    if (!t)
        return;
    // The target's start is the fallback. It is replaced just when self is a character with a
    // sighted enemy and an awareness record that tells where that enemy was last visible.
    G::vec3 base = t->GetInitialPosition();
    auto const* me = self.IsCharacter() ? dynamic_cast<AwarenessCharacter const*>(&self) : nullptr;
    if (G* enemy = me ? me->GetSightedTarget() : nullptr)
        if (AwarenessInfo const* seen = me->GetAwarenessRecord())
            base = seen->GetLastVisiblePos(enemy);
    // The remainder runs from 0 to 499, so the offset runs from -250 to 249. X and Z are drawn
    // apart, which makes the area a square and not a circle.
    float const dx = static_cast<float>(std::rand() % 500 - 250);
    float const dz = static_cast<float>(std::rand() % 500 - 250);
    t->SetPosition(base + G::vec3(dx, 0.0f, dz));
}

// Two rows lead here, so the opcode picks the trophy, 24 or 20, and the argument is not used.
void UnlockTrophy(G&, int opcode, int)
{
    if (GameSettings* settings = GameSettings::GetInstance())
        settings->UnlockTrophy(opcode == ObjectOp::UNLOCK_TROPHY_24 ? 24 : 20);
}

// The HUD level scripts talk to: the gameplay state's.
GameplayHud* ScriptHud()
{
    // Null while there is no Gameplay instance; the HUD handlers then return without effect.
    return Gameplay::s_instance ? Gameplay::s_instance->GetHud() : nullptr;
}

// Argument 1 shows the opcode's HUD element, any other hides it.
void HudElement(G&, int opcode, int arg)
{
    // Indexed by the opcode's distance from HUD_ELEMENT_0, so the order has to follow the rows:
    // opcode 319 is at place 2 and gives element 11. Another opcode sent here needs an entry of
    // its own.
    constexpr int kElements[] = {0, 1, 11, 3, 10, 4, 6, 7, 5};  // opcodes 317 to 325
    GameplayHud* hud = ScriptHud();
    if (!hud)
        return;
    int const element = kElements[opcode - ObjectOp::HUD_ELEMENT_0];
    if (arg == 1)
        hud->ActivateElement(element);
    else
        hud->DesactivateElement(element);
}

// The radio dialog, the countdown and the timed progress bar; "on" is any argument but 0.
void HudScript(G&, int opcode, int arg)
{
    GameplayHud* hud = ScriptHud();
    if (!hud)
        return;
    // Used by the pause and show cases. The starts, the dialog face and the bar's info take the
    // number itself.
    bool const on = arg != 0;
    switch (opcode) {
    case ObjectOp::START_DIALOG: hud->StartDialog(arg); break;
    case ObjectOp::STOP_DIALOG: hud->StopDialog(); break;
    case ObjectOp::DIALOG_FACE: hud->SetDialogFace(arg); break;
    // Seconds; a count past what milliseconds hold is cut to the range.
    case ObjectOp::START_TIMER: hud->StartTimer(static_cast<int>(std::clamp<long long>(arg * 1000LL, INT_MIN, INT_MAX))); break;
    case ObjectOp::STOP_TIMER: hud->StopTimer(); break;
    // One opcode both pauses and resumes, with 0 for resuming; the progress bar works the same
    // way.
    case ObjectOp::PAUSE_TIMER: hud->PauseTimer(on); break;
    case ObjectOp::START_PROGRESS_BAR: hud->StartProgressBar(arg); break;
    case ObjectOp::STOP_PROGRESS_BAR: hud->StopProgressBar(); break;
    case ObjectOp::PAUSE_PROGRESS_BAR: hud->PauseProgressBar(on); break;
    case ObjectOp::SHOW_PROGRESS_BAR: hud->ShowProgressBar(on); break;
    case ObjectOp::PROGRESS_BAR_INFO: hud->SetProgressBarInfo(arg); break;
    default: break;
    }
}

// Two rows lead here, and the opcode decides between showing and hiding, not the argument.
void ObjectivesShown(G&, int opcode, int)
{
    if (GameplayHud* hud = ScriptHud())
        hud->ShowObjectives(opcode == ObjectOp::SHOW_OBJECTIVES);
}

void ObjectivesInTurret(G&, int, int arg)
{
    if (GameplayHud* hud = ScriptHud())
        hud->ForceShowObjectivesInTurretMode(arg != 0);
}

// The view's limits: a range of arg degrees (negative: free), or limit 0's centre at arg
// degrees, turned to over half a second or at once.
void LookLimit(G&, int opcode, int arg)
{
    GameplayHud* hud = ScriptHud();
    if (!hud)
        return;
    // The B opcodes are numbered after the A ones, so one comparison tells the limits apart: 368
    // gives limit 0 and 371 gives limit 1.
    int const limit = opcode >= ObjectOp::LOOK_LIMIT_B_RANGE ? 1 : 0;
    // The range is given as a full width in degrees and passed on as half of it in radians: 90
    // becomes 45 degrees, about 0.785. Any negative argument is passed as -1.
    if (opcode == ObjectOp::LOOK_LIMIT_A_RANGE || opcode == ObjectOp::LOOK_LIMIT_B_RANGE)
        hud->SetScriptLookLimitRange(limit, arg >= 0 ? static_cast<float>(arg) / 2.0f * kDegToRad : -1.0f);
    else
        hud->RecentreLookLimit(limit, static_cast<float>(arg) * kDegToRad, opcode == ObjectOp::LOOK_LIMIT_A_CENTRE_BLEND || opcode == ObjectOp::LOOK_LIMIT_B_CENTRE_BLEND ? 500 : 0);
}

// Argument 1 starts the opcode's element blinking, any other stops it.
void BlinkElement(G&, int opcode, int arg)
{
    constexpr int kElements[] = {0, 1, 11, 3, 10, 4, 6, 7, 5};  // opcodes 329 to 337
    GameplayHud* hud = ScriptHud();
    if (!hud)
        return;
    // The table covers the opcodes up to BLINK_ELEMENT_5. The two later ones lie past its end, so
    // they are kept from indexing it and name elements 9 and 12 directly.
    int const element = opcode <= ObjectOp::BLINK_ELEMENT_5 ? kElements[opcode - ObjectOp::BLINK_ELEMENT_0] : (opcode == ObjectOp::BLINK_ELEMENT_9 ? 9 : 12);
    if (arg == 1)
        hud->StartBlink(element, true);
    else
        hud->StopBlink(element);
}

// The named controls: the turret's exit button, the gunship's blinking controls, and the
// tutorial's animations of the controls (opcodes from 355 on play the second form).
void NamedControl(G&, int opcode, int arg)
{
    // Names in opcode order, counted from ANIMATE_THUMBSTICK_MOVE. The length of this array is
    // also the distance between the two runs of animation opcodes, so it cannot grow without
    // renumbering the second run.
    constexpr char const* kAnimated[] = {"Thumbstick_move", "Thumbstick_camera", "compass_base", "crouch",
                                         "sprint", "weapon_selector", "Fire", "grenade_selector",
                                         "iron_sight", "leftRight", "upDown"};  // opcodes 344 to 354
    GameplayHud* hud = ScriptHud();
    if (!hud)
        return;
    // The branches go by rising opcode, so their order matters: the exit button, then what remains
    // up to BLINK_AC130_INVERT_COLOR, then the animations.
    if (opcode == ObjectOp::HUD_EXIT_TURRET_BUTTON) {
        if (arg == 1)
            hud->ActivateButton("ExitTurret", true);
        else
            hud->DesactivateButton("ExitTurret", false);
    } else if (opcode <= ObjectOp::BLINK_AC130_INVERT_COLOR) {
        char const* name = opcode == ObjectOp::BLINK_AC130_WEAPON_SELECTOR ? "weapon_selector_AC130" : "AC130_InvertColor";
        if (arg == 1)
            hud->StartBlink(name, true);
        else
            hud->StopBlink(name);
    } else {
        // The remainder folds the second run of opcodes onto the same names: 361 is 17 past 344,
        // 17 leaves 6 after division by 11, and entry 6 is Fire.
        int const i = (opcode - ObjectOp::ANIMATE_THUMBSTICK_MOVE) % static_cast<int>(std::size(kAnimated));
        hud->AnimateElement(kAnimated[i], arg, opcode >= ObjectOp::ANIMATE_ALT_THUMBSTICK_MOVE);
    }
}

// Warnings (shown until hidden) and tutorial hints.
void WarningAndHint(G&, int opcode, int arg)
{
    GameplayHud* hud = ScriptHud();
    if (!hud)
        return;
    // HIDE_HINT has no case of its own and takes the default, so a further row that leads here
    // needs a case or it will hide the hint.
    switch (opcode) {
    case ObjectOp::SHOW_WARNING: hud->ShowWarningMessage(true, arg, -1); break;
    case ObjectOp::SHOW_WARNING_ALT: hud->ShowWarningMessage(false, arg, -1); break;
    case ObjectOp::SHOW_HINT: hud->ShowHint(arg); break;
    default: hud->HideHint(); break;
    }
}

// The player as a LevelCharacter, for the handlers that need more than the scripted side of it.
// Callers test for null.
LevelCharacter* PlayerCharacter(G& self)
{
    return AsLevelCharacter(Player(self));
}

// The mission ends; a cutscene being skipped ends first, so the end's screens come up over the
// HUD without its bars.
void EndMission(G& self, int, int arg)
{
    // The HUD gets one update after OnEndCutscene, so the end of the cutscene has been worked
    // through before EndMission runs below.
    if (GameplayHud* hud = ScriptHud(); hud && self.m_world && self.m_world->IsSkippingCutscene()) {
        hud->OnEndCutscene();
        hud->Update(100);
    }
    if (Gameplay::s_instance)
        Gameplay::s_instance->EndMission(arg);
    // The HUD is asked for again, not kept from above, because EndMission has run in between.
    if (GameplayHud* hud = ScriptHud())
        hud->ReInitDisplayNames();
}

// The mission fails once: the game stands under the failure screen with the level's reason,
// and only the failure's sound plays.
void FailMission(G& self, int, int arg)
{
    World* world = self.m_world;
    // Tested before anything else, so a second failure neither pushes another menu nor replaces
    // the first reason.
    if (!world || world->IsMissionFailed())
        return;
    // Runs first, so the world has already failed when its text id is read for the menu below.
    world->FailMission(true, arg);
    if (GameplayHud* hud = ScriptHud()) {
        hud->Pause(true, false);
        // Controls are released and the HUD is reset before the menu is pushed, so the reset
        // cannot take the menu away again.
        hud->ReleaseAllControls();
        hud->ResetHud();
        hud->PushFailMenu(world->GetFailTextId());
    }
    if (WorldMusic* music = Music(self))
        music->StopAmbientMusic();
    if (SoundManager* sounds = SoundManager::s_instance) {
        // Everything is silenced before the failure sound starts. The other way round, that sound
        // would be stopped with the rest.
        sounds->StopAllSounds(-1, true, 0.5f);
        sounds->StopAllAmbientSounds();
        sounds->Play(kFailSound, false, 0);
    }
}

// The air strike's selector offered (any argument but 0), or taken away together with a
// grenade in the player's hand; either way the level offers air strikes from now on.
void AirStrikeSelector(G& self, int, int arg)
{
    if (GameplayHud* hud = ScriptHud()) {
        if (arg != 0) {
            hud->ActivateButton("airstrike_selector", true);
        } else {
            // The grenade is released just while grabbing it is the player's current action, and
            // before the button goes.
            if (Character const* player = Character::Cast(Player(self)); player && player->CurrentAction() == Character::ACTION_GRAB_GRENADE)
                hud->ReleaseGrenade();
            hud->DesactivateButton("airstrike_selector", false);
        }
    }
    // Stands outside the HUD test and the argument test, so the world is told in each case, also
    // for an argument of 0 or without a HUD.
    if (self.m_world)
        self.m_world->SetAirStrikeSelectorShown(true);
}

// Arms attached the other way round turn their owner about, so the view keeps its heading.
void AttachToTarget(G& self, int, int arg)
{
    if (!self.m_target)
        return;
    self.AttachToObject(self.m_target, self.m_attachNodeName.c_str());
    // Other objects, and arms with another argument, just attach. The owner's yaw gains half a
    // turn, while the arms' own yaw is set to pi outright; DIRTY marks that direct write.
    if (arg == 1 && self.m_type == G::kTypeFPArms) {
        if (G* owner = self.m_owner)
            owner->SetRotation(owner->GetRotation() + G::vec3(0.0f, kPi, 0.0f));
        self.m_rotation.Y = kPi;
        self.m_status |= G::DIRTY;
    }
}

// A state animation jumps to one millisecond before its end.
void FinishAnimation(G& self, int, int)
{
    LevelSceneObject* model = self.Get3DObject();
    // There has to be a model with an animation set and a state animation under way; otherwise
    // there is no end to jump to.
    if (!model || self.m_currentAnim < 0 || !model->HasAnimSet())
        return;
    // With a length of 1000 and a time of 400, 599 is left, which brings the time to 999. From 999
    // on the result is 0 or less and the model is not advanced.
    int const left = model->GetAnimLength(model->GetCurrentAnim()) - model->GetAnimTime() - 1;
    if (left > 0)
        model->Update(left);
    self.m_status |= G::DIRTY;
}

void KillOpenSpawnPoints(G& self, int, int)
{
    GameObjectManager* manager = self.m_world ? self.m_world->GetGameObjectManager() : nullptr;
    // Walks the manager's linked list through m_next; without a world or manager it starts at null
    // and ends at once. A spawn point has to be active and open to be killed.
    for (G* o = manager ? manager->Head() : nullptr; o; o = o->m_next)
        if (o->m_type == G::kTypeSpawnPoint && (o->m_flags & G::ACTIVE))
            if (auto* point = dynamic_cast<SpawnPoint*>(o); point && point->IsOpen())
                point->Kill();
}

void PlayerStanceAndJump(G& self, int opcode, int arg)
{
    LevelCharacter* player = PlayerCharacter(self);
    if (!player)
        return;
    // The anti-jump cases take this as a yes or no. The stance case passes arg itself, since
    // SetCanChangeStance is given a number.
    bool const on = arg != 0;
    switch (opcode) {
    case ObjectOp::PLAYER_STAND_LOCKED:
        // Standing, and kept so.
        player->Stand();
        // The lock comes after Stand, so it cannot get in the way of the change it is meant to
        // hold.
        player->SetCanChangeStance(0);
        break;
    case ObjectOp::PLAYER_CAN_CHANGE_STANCE: player->SetCanChangeStance(arg); break;
    case ObjectOp::ENTER_ANTI_JUMP_ZONE: player->EnterAntiJumpZone(on); break;
    case ObjectOp::EXIT_ANTI_JUMP_ZONE: player->ExitAntiJumpZone(on); break;
    case ObjectOp::RESET_ANTI_JUMP_ZONE: player->ResetAntiJumpZone(on); break;
    default: break;
    }
}

// In a match the shake fades with the distance of the object's model from the player.
void ShakeCamera(G& self, int, int arg)
{
    LevelCharacter* player = PlayerCharacter(self);
    if (!player)
        return;
    float strength = 1.0f;
    // Outside a match, or when this object has no model, the strength stays 1 at any distance. The
    // model just has to exist: the distance is measured between the two objects' positions.
    if (self.m_world && self.m_world->IsMultiplayer() && self.Get3DObject()) {
        float const d = Player(self)->m_position.getDistanceFrom(self.m_position);
        if (d > 5000.0f)
            return;
        // Full up to 500 and then falling evenly to 0 at 5000: at 2750 it is 2250 / 4500, or 0.5.
        // At 500 the formula gives 1, so the strength does not jump there.
        if (d > 500.0f)
            strength = (5000.0f - d) / 4500.0f;
    }
    player->ShakeArms(arg, strength);
}

// Spawn points in the target list (and the target, arg 1) send what they spawn after the enemy
// of the character that used this object.
void AimSpawnsAtUserEnemy(G& self, int, int arg)
{
    // The enemy comes from m_user and not from self, so nothing happens until a character has used
    // this object and has a sighted target.
    G* user = self.m_user;
    auto const* fighter = user && user->IsCharacter() ? dynamic_cast<AwarenessCharacter const*>(user) : nullptr;
    G* enemy = fighter ? fighter->GetSightedTarget() : nullptr;
    if (!enemy)
        return;
    // Passes over null and anything that is not a spawn point, so the target list may hold other
    // objects as well.
    auto const aim = [enemy](G* o) {
        if (auto* point = o && o->m_type == G::kTypeSpawnPoint ? dynamic_cast<SpawnPoint*>(o) : nullptr)
            point->SetEnemy(enemy);
    };
    for (int i = 0; i < self.m_targetCount; ++i)
        aim(self.m_targetList[i]);
    // The target is aimed in addition to the list, not in its place.
    if (arg == 1)
        aim(self.m_target);
}

// The limbs of the mask come off for sure, cut straight down.
void DismemberTarget(G& self, int, int arg)
{
    constexpr int kCertain = 100;
    LevelCharacter* t = AsLevelCharacter(self.m_target);
    // The chance passed is the certain one, but IsDismembermentActive can still rule the cut out
    // beforehand.
    if (t && t->IsDismembermentActive())
        t->ExecuteDismemberment(arg, kCertain, G::vec3(0.0f, 0.0f, 0.0f));
}

// arg 0 every character in the zone, 1 the enemies, 2 the allies.
void KillCharactersInTargetZone(G& self, int, int arg)
{
    G* t = self.m_target;
    // Passing IsZone is not enough: the cast also has to find a TriggerZone, the class this call
    // belongs to. Other targets are ignored.
    if (auto* zone = t && t->IsZone() ? dynamic_cast<TriggerZone*>(t) : nullptr)
        zone->KillCharactersInZone(arg);
}

// A rack running these offers its own weapon (by button) or grenades.
void PlayerWeaponSwap(G& self, int opcode, int arg)
{
    LevelCharacter* player = PlayerCharacter(self);
    if (!player)
        return;
    // Both swaps pass self as the object that offers the weapon or grenades, along with arg.
    // Removing the weapons needs neither.
    switch (opcode) {
    case ObjectOp::PLAYER_SWAP_WEAPON: player->SwapWeaponFromScript(&self, arg); break;
    case ObjectOp::PLAYER_REMOVE_WEAPONS: player->RemoveWeapons(); break;
    case ObjectOp::PLAYER_SWAP_GRENADE: player->SwapGrenadeFromScript(&self, arg); break;
    default: break;
    }
}

// Custom volumes (arg percent) of the sound groups of each opcode's mask; the last two block or
// let through the dialogue voices of custom events.
void SoundLayer(G&, int opcode, int arg)
{
    // In opcode order, counted from SOUND_GROUP_VOLUME_8. The last mask, 196, is 128 + 64 + 4, so
    // its opcode sets the volume of several groups at once.
    constexpr int kGroupMasks[] = {8, 2, 1, 196};  // opcodes 476 to 479
    SoundManager* sounds = SoundManager::s_instance;
    if (!sounds)
        return;
    // An argument of 50 gives a volume of 0.5. The opcodes above this bound are the two switches,
    // which do not read the argument.
    if (opcode <= ObjectOp::SOUND_GROUP_VOLUME_196)
        sounds->SetGroupCustomVolume(kGroupMasks[opcode - ObjectOp::SOUND_GROUP_VOLUME_8], static_cast<float>(arg) / 100.0f);
    else
        sounds->BlockDialogCustomEvents(opcode == ObjectOp::SOUND_SWITCH_ON);
}

void MovementLock(G&, int op, int)
{
    // The switch number is the opcode's distance from MOVEMENT_LOCK_A, so A is 0 and B is 1. It is
    // turned on whatever the argument.
    if (GameplayHud* h = ScriptHud())
        h->SetMovementSwitch(op - ObjectOp::MOVEMENT_LOCK_A, true);
}

void DropBombs(G& s, int op, int a)
{
    // The running object drops the bombs for both opcodes; the last argument is true for the form
    // aimed at the target.
    s.DropBomb(a, op == ObjectOp::DROP_BOMBS_AT_TARGET);
}

// A level turns a vehicle display's switch on for good (the next level starts with them reset),
// whatever the argument.
void VehicleDisplaySwitch(G&, int op, int)
{
    // Numbered by distance from the first opcode, as the movement locks are: A is 0 and B is 1.
    if (GameplayHud* h = ScriptHud())
        h->SetVehicleDisplaySwitch(op - ObjectOp::VEHICLE_DISPLAY_SWITCH_A, true);
}

void ThermalVision(G& s, int op, int)
{
    // The manager is reached through the world's scene. Without a world or a manager the vision
    // stays as it is.
    if (CustomSceneManager* scene = s.m_world ? s.m_world->GetScene().GetSceneManager() : nullptr)
        scene->EnableThermalVision(op == ObjectOp::THERMAL_VISION_ON);
}

// Rows in opcode order; null handlers belong to the character, HUD, sound, save, match and
// scene layers.
Row const kRows[] = {
    {21, 21, "SHOW_TARGET", [](G& s, int, int) { if (s.m_target) s.m_target->SetVisible(true); }},
    {22, 22, "HIDE_TARGET", [](G& s, int, int) { if (s.m_target) s.m_target->SetVisible(false); }},
    {27, 27, "FORCE_OBJECTIVES_IN_TURRET_MODE", ObjectivesInTurret},
    {28, 28, "SHOW_OBJECTIVES", ObjectivesShown},
    {29, 29, "HIDE_OBJECTIVES", ObjectivesShown},
    {30, 30, "START_MELEE_VICTIM_BLOOD", [](G& s, int, int a) { if (ScriptedCharacter* p = ScriptedPlayer(s)) p->StartMeleeVictimBlood(a != 0); }},
    {31, 31, "SET_CAMERA_RECENTER_SWITCH", [](G&, int, int) { if (GameplayHud* h = ScriptHud()) h->SetCameraRecenterSwitch(true); }},
    {32, 32, "SET_FAIL_TEXT", [](G& s, int, int a) { if (s.m_world) s.m_world->SetFailTextId(a); }},
    {52, 52, "ACTIVATE", [](G& s, int, int) { s.Activate(&s, true); }},
    {53, 53, "DEACTIVATE", [](G& s, int, int) { s.Activate(&s, false); }},
    {54, 54, "SHOW", [](G& s, int, int) { s.SetVisible(true); }},
    {55, 55, "HIDE", [](G& s, int, int) { s.SetVisible(false); }},
    {56, 56, "OBSTRUCT_ON", [](G& s, int, int) { s.SetObstruct(true); }},
    {57, 57, "OBSTRUCT_OFF", [](G& s, int, int) { s.SetObstruct(false); }},
    {58, 58, "ADD_LOCAL_OBSTRUCTOR_TO_TARGET", CharacterOfTarget},
    {59, 59, "REMOVE_LOCAL_OBSTRUCTOR_FROM_TARGET", CharacterOfTarget},
    {60, 60, "OPEN_PORTAL", [](G& s, int, int) { if (s.m_portal) s.m_portal->Open(); }},
    {61, 61, "CLOSE_PORTAL", [](G& s, int, int) { if (s.m_portal) s.m_portal->Close(); }},
    {62, 62, "ACTIVATE_TARGET", [](G& s, int, int) { if (s.m_target) s.m_target->Activate(&s, true); }},
    {63, 63, "DEACTIVATE_TARGET", [](G& s, int, int) { if (s.m_target) s.m_target->Activate(&s, false); }},
    {64, 64, "ACTIVATE_TARGET_LIST", [](G& s, int, int) { ActivateTargetList(s, true); }},
    {65, 65, "DEACTIVATE_TARGET_LIST", [](G& s, int, int) { ActivateTargetList(s, false); }},
    {66, 66, "DAMAGE_TARGET", DamageTarget},
    {67, 67, "DAMAGE_TARGET_TYPE3", DamageTargetType3},
    {68, 68, "DAMAGE_IN_RANGE", DamageInRange},
    {69, 69, "SET_TARGET_DAMAGE",
     [](G& s, int, int a) { if (s.m_target) s.m_target->m_damage = a < 0 ? s.m_damage : a; }},
    {70, 70, "FLASH_IN_RANGE", [](G& s, int, int a) { s.FlashCharactersInRange(a != 0 ? a : kDefaultFlashRadius); }},
    {71, 71, "STUN_IN_RANGE", [](G& s, int, int a) { s.StunCharactersInRange(a != 0 ? a : kDefaultStunRadius); }},
    {72, 72, "FLASH_TARGET", FlashTarget},
    {76, 76, "RESTORE_ALLY_HP", [](G& s, int, int) { if (s.m_world) WorldQueries(*s.m_world).SetAllyHP(s.m_world->GetAllyState().maxHp); }},
    {88, 88, "KILL_TARGET", KillTarget},
    {89, 89, "KILL_TARGET_COUNTED", KillTarget},
    {91, 91, "KILL_ALL_ENEMIES", KillAllEnemies},
    {92, 92, "UNSPAWN", [](G& s, int, int) { s.Unspawn(false); }},
    {93, 93, "UNSPAWN_TARGET", [](G& s, int, int) { if (s.m_target) s.m_target->Unspawn(false); }},
    {94, 94, "UNSPAWN_ALL_ENEMIES", [](G& s, int, int) { ForEachEnemyHuman(s, [](G& o) { o.Unspawn(false); }); }},
    {95, 95, "UNSPAWN_AND_RESPAWN",
     [](G& s, int, int) {
         s.Unspawn(false);
         // Set last, so the mark stands whatever Unspawn does to the status.
         s.m_status |= G::RESPAWN_PENDING;
     }},
    {96, 96, "SPAWN", Spawn},
    {97, 97, "SPAWN_AS_TARGET", SpawnAsTarget},
    {99, 99, "SPAWN_OWNED_AT_TARGET", SpawnAtTarget},
    {100, 100, "SPAWN_ATTACHED_TO_TARGET", SpawnAtTarget},
    {101, 101, "PLAY_SOUND", ScriptSound},
    {103, 103, "PLAY_SOUND_LOOP", ScriptSound},
    {104, 104, "PLAY_SOUND_LOOP_FADE_IN", ScriptSound},
    {105, 105, "PLAY_SOUND_IF_SILENT", ScriptSound},
    {106, 106, "PLAY_SOUND_LOOP_IF_SILENT", ScriptSound},
    {107, 107, "PLAY_SOUND_LOOP_FADE_IN_IF_SILENT", ScriptSound},
    {108, 108, "PLAY_SOUND_TOP_PRIORITY", ScriptSound},
    {109, 109, "PLAY_SOUND_LOOP_FADE_IN_TOP_PRIORITY", ScriptSound},
    {110, 110, "STOP_SOUND", ScriptSound},
    {111, 111, "STOP_SOUND_FADE_OUT", ScriptSound},
    {112, 112, "START_AMBIENT_MUSIC", [](G& s, int, int) { if (WorldMusic* m = Music(s)) m->StartAmbientMusic(); }},
    {113, 113, "STOP_AMBIENT_MUSIC", [](G& s, int, int) { if (WorldMusic* m = Music(s)) m->StopAmbientMusic(); }},
    {121, 122, "END_MISSION", EndMission},
    {123, 123, "SAVE_CHECKPOINT", [](G& s, int, int arg) { if (s.m_world) s.m_world->SaveCheckPoint(false, arg ? &s : nullptr); }},
    {125, 125, "TRIGGER_SELF", [](G& s, int, int) { s.Trigger(&s, 0, nullptr); }},
    {126, 141, "TRIGGER_SELF_BIT", [](G& s, int op, int) { s.Trigger(&s, op - 126, nullptr); }},
    {142, 142, "TRIGGER_TARGET", TriggerTargetAndSave},
    {143, 158, "TRIGGER_TARGET_BIT", TriggerTargetAndSave},
    {159, 159, "TRIGGER_TARGET_LIST", TriggerTargetList},
    {160, 160, "TRIGGER_RANDOM_IN_TARGET_LIST", TriggerRandomInList},
    {162, 162, "CLEAR_TRIGGERS", [](G& s, int, int) { s.ClearTriggers(); }},
    {163, 163, "CLEAR_TARGET", [](G& s, int, int) { s.SetTarget(nullptr); }},
    {164, 164, "CLEAR_TARGET_LIST", [](G& s, int, int) { s.m_targetCount = 0; }},
    {172, 172, "AIM_SPAWNS_AT_USER_ENEMY", AimSpawnsAtUserEnemy},
    {173, 173, "SET_FLAGS", SetFlags},
    {174, 174, "CLEAR_FLAGS", ClearFlags},
    {175, 175, "RESTORE_FLAGS", RestoreFlags},
    {176, 176, "SET_TARGET_FLAGS",
     [](G& s, int, int a) { if (s.m_target) s.m_target->m_flags |= static_cast<std::uint32_t>(a); }},
    {177, 177, "CLEAR_TARGET_FLAGS",
     [](G& s, int, int a) { if (s.m_target) s.m_target->m_flags &= ~static_cast<std::uint32_t>(a); }},
    {180, 180, "SET_TARGET_CHARACTER_FLAGS", CharacterOfTarget},
    {181, 181, "CLEAR_TARGET_CHARACTER_FLAGS", CharacterOfTarget},
    {197, 197, "WARP_TO_TARGET_SMOOTH", WarpToTargetSmooth},
    {198, 198, "WARP_TARGET_TO_ITS_TARGET",
     [](G& s, int, int a) { if (s.m_target && s.m_target->m_target) s.m_target->WarpToObject(s.m_target->m_target, a, true); }},
    {199, 199, "WARP_TARGET_TO_ITS_TARGET_NODE", WarpToTargetNode},
    {200, 200, "WARP_TO_TARGET_NODE", WarpToTargetNode},
    {201, 201, "WARP_PLAYER_TO_TARGET_NODE", WarpToTargetNode},
    {202, 202, "WARP_TARGET_HERE", [](G& s, int, int a) { if (s.m_target) s.m_target->WarpToObject(&s, a, true); }},
    {203, 203, "WARP_TARGET_HERE_NO_ROTATION",
     [](G& s, int, int a) { if (s.m_target) s.m_target->WarpToObject(&s, a, false); }},
    {204, 204, "WARP_TARGET_TO_OWNER",
     [](G& s, int, int a) { if (s.m_target) s.m_target->WarpToObject(s.m_owner, a, true); }},
    {205, 205, "SCATTER_TARGET_NEAR_ENEMY", ScatterNearEnemy},
    {206, 206, "SCATTER_TARGET_NEAR_START", ScatterNearStart},
    {207, 207, "RESET_TO_START",
     [](G& s, int, int) {
         s.SetPosition(s.GetInitialPosition());
         s.SetRotation(s.GetInitialRotation());
     }},
    {208, 208, "TURN_LIKE_TARGET", [](G& s, int, int) { if (s.m_target) s.SetRotation(s.m_target->GetRotation()); }},
    {210, 210, "START_CUTSCENE", [](G& s, int, int a) { if (a > 0 && s.m_world) s.m_world->SetCutscene(a, &s); }},
    {212, 212, "END_CUTSCENE", [](G& s, int, int) { if (s.m_world) s.m_world->SetCutscene(0, nullptr); }},
    {216, 216, "PLAYER_GRAB_TURRET", PlayerActions},
    {217, 217, "PLAYER_RELEASE_TURRET", PlayerActions},
    {218, 218, "PLAYER_RETURN_TURRET", PlayerActions},
    {219, 219, "PLAYER_STOP_SPRINT", PlayerActions},
    {220, 220, "PLAYER_SPRINT_MODE", PlayerActions},
    {221, 221, "RESET_AIRSTRIKE",
     [](G& s, int, int) {
         // The HUD's timer and the world's count are handled apart, so a missing HUD does not keep
         // the count from going back to 0.
         if (GameplayHud* h = ScriptHud())
             h->SetAirStrikeRecoveryTimer();
         if (s.m_world)
             s.m_world->GetLevelStats().tankKillsWithAirStrike = 0;
     }},
    {227, 227, "AIRSTRIKE_SELECTOR", AirStrikeSelector},
    {229, 229, "STOP_FOLLOWING", [](G& s, int, int) { s.SetFollowObject(nullptr, 0); }},
    {230, 230, "FOLLOW_TARGET", [](G& s, int, int) { if (s.m_target) s.SetFollowObject(s.m_target, 0); }},
    {231, 231, "TARGET_FOLLOW_ITS_TARGET",
     [](G& s, int, int) { if (s.m_target && s.m_target->m_target) s.m_target->SetFollowObject(s.m_target->m_target, 0); }},
    {232, 232, "PLAYER_FOLLOW_TARGET",
     [](G& s, int, int a) { if (Player(s) && s.m_target) Player(s)->SetFollowObject(s.m_target, a); }},
    {233, 233, "PLAYER_SMOOTH_FOLLOW", [](G& s, int, int a) { if (Player(s)) Player(s)->m_smoothFollow = a != 0; }},
    {234, 234, "PLAYER_STOP_FOLLOWING",
     [](G& s, int, int) {
         if (G* p = Player(s)) {
             // The follow link is cut before the floor is updated, so the update is made for a
             // player that no longer follows anything.
             p->SetFollowObject(nullptr, 0);
             p->UpdateFloor(false);
         }
     }},
    // The floor is found at once, so the next snap lands on it rather than on a stale one.
    {235, 235, "SNAP_TO_FLOOR_ON",
     [](G& s, int, int) {
         s.m_flags |= G::SNAP_TO_FLOOR;
         s.InitFloor();
     }},
    {236, 236, "PLAYER_RECEIVE_WEAPON", PlayerActions},
    {237, 237, "PLAYER_RECEIVE_WEAPON_QUIET", PlayerActions},
    {238, 238, "PLAYER_LOCK_THIRD_WEAPON", PlayerActions},
    {240, 240, "PLAYER_UNLOCK_AND_SWITCH_WEAPON", PlayerActions},
    {241, 241, "PLAYER_LOCK_WEAPON", PlayerActions},
    {242, 242, "PLAYER_UNLOCK_ALL_WEAPONS", PlayerActions},
    {243, 243, "PLAYER_ADD_AMMO", PlayerActions},
    {253, 253, "PLAYER_HEALTH_REGEN", [](G& s, int, int a) { if (LevelCharacter* p = PlayerCharacter(s)) p->SetHealthRegenSwitch(a != 0); }},
    {255, 255, "FLASH_PLAYER", FlashPlayer},
    {257, 257, "HUD_JOYSTICK", [](G&, int, int a) { if (GameplayHud* h = ScriptHud()) h->ActivateJoystick(a != 0); }},
    {260, 260, "UNLOCK_TROPHY_24", UnlockTrophy},
    {261, 261, "UNLOCK_TROPHY_20", UnlockTrophy},
    {262, 262, "SET_WORLD_SPEED",
     [](G& s, int, int a) { if (s.m_world) s.m_world->SetSpeedFactorTarget(static_cast<float>(a) / 100.0f); }},
    {263, 263, "RESET_WORLD_SPEED", [](G& s, int, int) { if (s.m_world) s.m_world->SetSpeedFactorTarget(1.0f); }},
    {268, 268, "ATTACH_TO_TARGET", AttachToTarget},
    {269, 269, "ATTACH_TARGET_TO_ITS_TARGET",
     [](G& s, int, int) { if (s.m_target && s.m_target->m_target) s.m_target->AttachToObject(s.m_target->m_target, s.m_target->m_attachNodeName.c_str()); }},
    {270, 270, "DETACH", [](G& s, int, int) { s.Detach(); }},
    {272, 272, "FINISH_ANIMATION", FinishAnimation},
    {273, 273, "STOP_ANIMATION", [](G& s, int, int) { if (LevelSceneObject* m = s.Get3DObject()) m->SwitchAnim(-1, 0); }},
    {274, 274, "MAKE_TARGET_FOLLOW_ME", [](G& s, int, int) { if (s.m_target) s.m_target->SetFollowObject(&s, 0); }},
    {275, 275, "MAKE_TARGET_STOP_FOLLOWING",
     [](G& s, int, int) {
         if (s.m_target) {
             // The same two steps, in the same order, as for a player who stops following.
             s.m_target->SetFollowObject(nullptr, 0);
             s.m_target->UpdateFloor(false);
         }
     }},
    {277, 277, "KILL_OPEN_SPAWN_POINTS", KillOpenSpawnPoints},
    {279, 279, "DISMEMBER_TARGET", DismemberTarget},
    {280, 280, "PLAYER_ARMS_KILL_CAM_SWITCH", [](G& s, int, int) { if (ScriptedCharacter* p = ScriptedPlayer(s)) p->AllowArmsKillCam(); }},
    {281, 281, "SHOW_WARNING", WarningAndHint},
    {282, 282, "SHOW_WARNING_ALT", WarningAndHint},
    {283, 283, "SHOW_HINT", WarningAndHint},
    {284, 284, "HIDE_HINT", WarningAndHint},
    {285, 285, "KILL_CHARACTERS_IN_TARGET_ZONE", KillCharactersInTargetZone},
    {286, 286, "PLAYER_MOVEMENT_TYPE_5", [](G& s, int, int) { if (LevelCharacter* p = PlayerCharacter(s)) p->SetMovementType(5); }},
    {289, 289, "TARGET_CHARACTER_FLAG_12",
     [](G& s, int, int a) { if (LevelCharacter* t = AsLevelCharacter(s.m_target)) t->SetCharacterFlag(0x1000u, a != 0); }},
    {290, 290, "FAIL_MISSION", FailMission},
    {291, 291, "RAISE_HIDDEN_FRAMES",
     [](G& s, int, int a) { if (s.m_world) s.m_world->SetHiddenFrames(std::max(s.m_world->GetHiddenFrames(), a)); }},
    {292, 292, "HUD_DETONATOR", [](G&, int, int a) { if (GameplayHud* h = ScriptHud()) h->ActivateDetonator(a); }},
    {298, 298, "START_DIALOG", HudScript},
    {299, 299, "STOP_DIALOG", HudScript},
    {300, 300, "DIALOG_FACE", HudScript},
    {301, 301, "START_TIMER", HudScript},
    {302, 302, "STOP_TIMER", HudScript},
    {303, 303, "PAUSE_TIMER", HudScript},
    {304, 304, "TIMER_DISPLAY_SWITCH", [](G&, int, int) { if (GameplayHud* h = ScriptHud()) h->SetTimerDisplaySwitch(true); }},
    {305, 305, "START_PROGRESS_BAR", HudScript},
    {306, 306, "STOP_PROGRESS_BAR", HudScript},
    {307, 307, "PAUSE_PROGRESS_BAR", HudScript},
    {308, 308, "SHOW_PROGRESS_BAR", HudScript},
    {309, 309, "PROGRESS_BAR_INFO", HudScript},
    {310, 310, "PLAYER_RESET_TURRET", [](G& s, int, int) { if (LevelCharacter* p = PlayerCharacter(s)) p->ResetTurret(); }},
    {311, 311, "FORCE_MUSIC_STATE",
     [](G& s, int, int a) {
         if (s.m_world) {
             // The state is requested and locked together. RELEASE_MUSIC_STATE clears the lock
             // alone and leaves the requested state as it was set here.
             s.m_world->GetMusicState().requestedState = a;
             s.m_world->GetMusicState().stateLocked = true;
         }
     }},
    {312, 312, "RELEASE_MUSIC_STATE", [](G& s, int, int) { if (s.m_world) s.m_world->GetMusicState().stateLocked = false; }},
    {313, 313, "CHANGE_MUSIC", [](G& s, int, int a) { if (WorldMusic* m = Music(s)) m->ChangeMusic(a); }},
    {314, 314, "SET_SCRIPT_ARG", [](G& s, int, int a) { s.m_scriptArg = a; }},
    {315, 315, "SET_SCRIPT_VALUE", [](G& s, int, int a) { s.m_scriptValue = a; }},
    {316, 316, "HUD_AC130_DISPLAY", [](G&, int, int) { if (GameplayHud* h = ScriptHud()) h->ActivateAC130Display(); }},
    {317, 317, "HUD_ELEMENT_0", HudElement},
    {318, 318, "HUD_ELEMENT_1", HudElement},
    {319, 319, "HUD_ELEMENT_11", HudElement},
    {320, 320, "HUD_ELEMENT_3", HudElement},
    {321, 321, "HUD_ELEMENT_10", HudElement},
    {322, 322, "HUD_ELEMENT_4", HudElement},
    {323, 323, "HUD_ELEMENT_6", HudElement},
    {324, 324, "HUD_ELEMENT_7", HudElement},
    {325, 325, "HUD_ELEMENT_5", HudElement},
    {328, 328, "HUD_EXIT_TURRET_BUTTON", NamedControl},
    {329, 329, "BLINK_ELEMENT_0", BlinkElement},
    {330, 330, "BLINK_ELEMENT_1", BlinkElement},
    {331, 331, "BLINK_ELEMENT_11", BlinkElement},
    {332, 332, "BLINK_ELEMENT_3", BlinkElement},
    {333, 333, "BLINK_ELEMENT_10", BlinkElement},
    {334, 334, "BLINK_ELEMENT_4", BlinkElement},
    {335, 335, "BLINK_ELEMENT_6", BlinkElement},
    {336, 336, "BLINK_ELEMENT_7", BlinkElement},
    {337, 337, "BLINK_ELEMENT_5", BlinkElement},
    {340, 340, "BLINK_ELEMENT_9", BlinkElement},
    {341, 341, "BLINK_ELEMENT_12", BlinkElement},
    {342, 342, "BLINK_AC130_WEAPON_SELECTOR", NamedControl},
    {343, 343, "BLINK_AC130_INVERT_COLOR", NamedControl},
    {344, 344, "ANIMATE_THUMBSTICK_MOVE", NamedControl},
    {345, 345, "ANIMATE_THUMBSTICK_CAMERA", NamedControl},
    {346, 346, "ANIMATE_COMPASS", NamedControl},
    {347, 347, "ANIMATE_CROUCH", NamedControl},
    {348, 348, "ANIMATE_SPRINT", NamedControl},
    {349, 349, "ANIMATE_WEAPON_SELECTOR", NamedControl},
    {350, 350, "ANIMATE_FIRE", NamedControl},
    {351, 351, "ANIMATE_GRENADE_SELECTOR", NamedControl},
    {352, 352, "ANIMATE_IRON_SIGHT", NamedControl},
    {353, 353, "ANIMATE_LEFT_RIGHT", NamedControl},
    {354, 354, "ANIMATE_UP_DOWN", NamedControl},
    {355, 355, "ANIMATE_ALT_THUMBSTICK_MOVE", NamedControl},
    {356, 356, "ANIMATE_ALT_THUMBSTICK_CAMERA", NamedControl},
    {357, 357, "ANIMATE_ALT_COMPASS", NamedControl},
    {358, 358, "ANIMATE_ALT_CROUCH", NamedControl},
    {359, 359, "ANIMATE_ALT_SPRINT", NamedControl},
    {360, 360, "ANIMATE_ALT_WEAPON_SELECTOR", NamedControl},
    {361, 361, "ANIMATE_ALT_FIRE", NamedControl},
    {362, 362, "ANIMATE_ALT_GRENADE_SELECTOR", NamedControl},
    {363, 363, "ANIMATE_ALT_IRON_SIGHT", NamedControl},
    {364, 364, "ANIMATE_ALT_LEFT_RIGHT", NamedControl},
    {365, 365, "ANIMATE_ALT_UP_DOWN", NamedControl},
    {366, 366, "PLAYER_ARMS_ROTATION_CHECK", [](G& s, int, int a) { if (ScriptedCharacter* p = ScriptedPlayer(s)) p->ArmsRotationCheck(a != 0); }},
    {367, 367, "LOOK_LIMIT_A_RANGE", LookLimit},
    {368, 368, "LOOK_LIMIT_A_CENTRE_BLEND", LookLimit},
    {369, 369, "LOOK_LIMIT_A_CENTRE", LookLimit},
    {370, 370, "LOOK_LIMIT_B_RANGE", LookLimit},
    {371, 371, "LOOK_LIMIT_B_CENTRE_BLEND", LookLimit},
    {372, 372, "LOOK_LIMIT_B_CENTRE", LookLimit},
    {373, 373, "MOVEMENT_LOCK_A", MovementLock},
    {374, 374, "MOVEMENT_LOCK_B", MovementLock},
    {379, 379, "RESIZE_ZONE",
     [](G& s, int, int a) {
         // Acts on the running object itself, not on its target, and just when it is a trigger
         // zone. The argument is a percentage, so 150 passes 1.5.
         if (auto* zone = s.m_type == G::kTypeTriggerZone ? dynamic_cast<TriggerZone*>(&s) : nullptr)
             zone->ResizeZone(static_cast<float>(a) / 100.0f);
     }},
    {383, 383, "DROP_BOMBS", DropBombs},
    {384, 384, "DROP_BOMBS_AT_TARGET", DropBombs},
    {395, 395, "CLEAR_PLAYER_ALT_BONE",
     [](G& s, int, int) {
         if (G* player = Player(s))
             player->SetAlternateBone(false);
     }},
    {428, 428, "PLAYER_SWAP_WEAPON", PlayerWeaponSwap},
    {429, 429, "PLAYER_REMOVE_WEAPONS", PlayerWeaponSwap},
    {430, 430, "PLAYER_SWAP_GRENADE", PlayerWeaponSwap},
    {433, 433, "PLAYER_STAND_LOCKED", PlayerStanceAndJump},
    {434, 434, "PLAYER_CAN_CHANGE_STANCE", PlayerStanceAndJump},
    {435, 435, "ENTER_ANTI_JUMP_ZONE", PlayerStanceAndJump},
    {436, 436, "EXIT_ANTI_JUMP_ZONE", PlayerStanceAndJump},
    {437, 437, "VEHICLE_DISPLAY_SWITCH_A", VehicleDisplaySwitch},
    {438, 438, "VEHICLE_DISPLAY_SWITCH_B", VehicleDisplaySwitch},
    {439, 439, "HUD_VEHICLE_DISPLAY", [](G&, int, int) { if (GameplayHud* h = ScriptHud()) h->ActivateVehicleDisplay(); }},
    {440, 440, "RESET_ANTI_JUMP_ZONE", PlayerStanceAndJump},
    {449, 449, "SAVE_ALLY_HP",
     [](G& s, int, int) { if (s.m_world && s.m_target && s.m_target->IsCharacter()) WorldQueries::SaveAllyHP(*s.m_world, s.m_target); }},
    {455, 455, "SHOW_PLAYER_WEAPON",
     [](G& s, int, int a) {
         // Applies to the weapon held at this moment. A weapon the player changes to later is not
         // touched by this run.
         if (LevelCharacter* p = PlayerCharacter(s))
             if (G* weapon = p->GetCurrentWeapon())
                 weapon->SetVisible(a != 0);
     }},
    {468, 468, "SHOW_PLAYER_KNIFE", [](G& s, int, int a) { if (LevelCharacter* p = PlayerCharacter(s)) p->ShowKnife(a != 0); }},
    {469, 469, "SHOW_PLAYER_KNIFE_RIGHT", [](G& s, int, int a) { if (LevelCharacter* p = PlayerCharacter(s)) p->ShowKnifeR(a != 0); }},
    {470, 470, "RESERVED_470", nullptr},
    {471, 471, "SHAKE_CAMERA", ShakeCamera},
    {474, 474, "START_POST_EFFECT", [](G&, int, int arg) { if (Gameplay::s_instance) Gameplay::s_instance->GetScreenEffects().StartPostEffect(arg); }},
    {475, 475, "STOP_POST_EFFECT", [](G&, int, int) { if (Gameplay::s_instance) Gameplay::s_instance->GetScreenEffects().StopPostEffect(true); }},
    {476, 476, "SOUND_GROUP_VOLUME_8", SoundLayer},
    {477, 477, "SOUND_GROUP_VOLUME_2", SoundLayer},
    {478, 478, "SOUND_GROUP_VOLUME_1", SoundLayer},
    {479, 479, "SOUND_GROUP_VOLUME_196", SoundLayer},
    {480, 480, "SOUND_SWITCH_OFF", SoundLayer},
    {481, 481, "SOUND_SWITCH_ON", SoundLayer},
    {482, 482, "MP_GAMEPLAY_EVENT", [](G& s, int, int a) { if (s.m_world) s.m_world->ScriptGameplayEventMP(s, a); }},
    {483, 483, "JAMMER_ZONE", JammerZone},
    {485, 485, "MP_REPLACE_TARGET", ReplaceTarget},
    {494, 494, "CLEAR_OWNER", [](G& s, int, int) { s.m_owner = nullptr; }},
    {495, 495, "RESERVED_495", nullptr},
    {496, 496, "TAKE_TARGET_INSTIGATOR", [](G& s, int, int) { if (s.m_target) s.m_instigator = s.m_target->m_instigator; }},
    {497, 497, "LIGHT_SWITCH_PARAM", [](G& s, int, int a) { if (LightSwitch* l = Lights(s)) l->m_easing = a; }},
    {498, 498, "LIGHT_SWITCH_FADE_IN", LightSwitchFade},
    {499, 499, "LIGHT_SWITCH_FADE_OUT", LightSwitchFade},
    {500, 500, "LIGHT_SWITCH_TO_TARGET_HEIGHT", [](G& s, int, int) { if (LightSwitch* l = Lights(s)) l->SetToObjectHeight(static_cast<G const*>(s.m_target)); }},
    {501, 501, "THERMAL_VISION_ON", ThermalVision},
    {502, 502, "THERMAL_VISION_OFF", ThermalVision},
    {503, 503, "NUKE_EFFECT_START", [](G& s, int, int) { if (s.m_world) WorldQueries(*s.m_world).StartNukeEffect(); }},
    {504, 504, "NUKE_EFFECT_STOP", [](G& s, int, int) { if (s.m_world) WorldQueries(*s.m_world).EndNukeEffect(); }},
};

} // namespace

// Gives out the table itself, not a copy, and its length through count. The table is constant and
// lives as long as the program, so the pointer stays valid.
ScriptInstructionSet::Row const* ScriptInstructionSet::Rows(int& count)
{
    count = static_cast<int>(std::size(kRows));
    return kRows;
}

// A binary search on the last opcode of each row, so the rows must stay sorted and must not
// overlap. For 130 the first row whose last is at least 130 is 126 to 141, and 126 is not above
// 130, so it is found. For 102 the search stops at the row for 103, which begins too high, and the
// result is null.
ScriptInstructionSet::Row const* ScriptInstructionSet::Find(int opcode)
{
    auto const it = std::lower_bound(std::begin(kRows), std::end(kRows), opcode,
                                     [](Row const& row, int op) { return row.last < op; });
    return it != std::end(kRows) && it->first <= opcode ? it : nullptr;
}

// Returns -1 for an opcode without a row and 0 in every other case, also when the handler found
// nothing to do. The result therefore tells whether the instruction is known, not whether it had
// an effect.
int ScriptInstructionSet::Run(GameObject& self, int opcode, int arg)
{
    Row const* row = Find(opcode);
    if (!row) {
        // The name may be null, which %s must not be given, hence the fallback text.
        std::fprintf(stderr, "object %s: instruction %d is not in the set, skipped\n",
                     self.GetName() ? self.GetName() : "(unnamed)", opcode);
        return -1;
    }
    // A row without a handler is known but has nothing to run here. It gives 0 and prints no
    // message, unlike an opcode that is not in the table.
    if (row->run)
        row->run(self, opcode, arg);
    return 0;
}
