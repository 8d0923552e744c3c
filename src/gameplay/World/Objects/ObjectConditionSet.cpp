/*
 * Answers numbered questions about an object and its state with an int: a yes or no, a count, a
 * distance, a health. Evaluate finds the number's row by binary search in one constant table,
 * which must stay sorted by id, and calls the row's function. The number is passed along, so a row
 * that covers a range can tell its conditions apart. Some questions also change what they ask
 * about: they switch off an animation's looping, end a character's action or use up a QTE result.
 * Asking those twice can give two different answers.
 */
#include "World/Objects/ObjectConditionSet.h"

#include "Level/LevelCharacter.h"
#include "Level/WorldQueries.h"
#include "World/GameplayHud.h"
#include "World/Objects/GameObject.h"
#include "World/States/GameObjectState.h"
#include "World/States/ScriptedCharacter.h"
#include "World/World.h"
#include "World/WorldMatchRole.h"
#include "World/WorldScene.h"
#include "World/Zones/SpawnPoint.h"
#include "World/Zones/TriggerZone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <iterator>

namespace {

using G = GameObject;
using S = GameObjectState;
using Row = ObjectConditionSet::Row;

// The one instruction that StateDone waits for when the state has no animation.
constexpr int kWarpToTargetSmooth = 197;

// Can be null, and is without a world, so the rows test the result before they use it.
G* Player(G& self)
{
    return self.m_world ? self.m_world->GetPlayer() : nullptr;
}

// A character's health in whole points; 0 for no character.
int Health(G const* object)
{
    LevelCharacter const* character = AsLevelCharacter(object);
    // The fraction is cut off: 0.5 left reads as 0 here, while Dead compares the float and still
    // says no.
    return character ? static_cast<int>(character->GetCurrentHealth()) : 0;
}

// Both are compared with the player's one current action, so conditions 211 and 212 cannot both be
// true at once.
constexpr int kGrabTurret = 28;
constexpr int kReleaseTurret = 29;

// A user that is no character, or the player, is friendly; another character by its team.
int UserFriendly(G& self)
{
    // The caller has made sure that m_user is not null. For another character, team 0 gives 1 and
    // team 1 gives 0.
    return !self.m_user->IsCharacter() || self.m_user == Player(self) ? 1 : 1 - self.m_user->MatchTeam();
}

// The running match (null outside one).
WorldMatchRole* Match(G const& self)
{
    // An object without a world counts as outside a match.
    return self.m_world ? self.m_world->GetMatchRole() : nullptr;
}

// A character's team in the match: -1 outside one, for no character or a player of no team.
int Team(G const& self, G const* object)
{
    // MatchTeam is called only after the match, the object and its being a character are settled.
    return Match(self) && object && object->IsCharacter() ? object->MatchTeam() : -1;
}

// 1 for team 0, 0 for team 1 and for any other value.
int OneMinusTeam(int team)
{
    // Without the range test a team of -1 would give 1 - (-1) = 2, and the row would answer 2
    // instead of 0.
    return team == 0 || team == 1 ? 1 - team : 0;
}

constexpr int kConquestZoneMetatype = 98;
constexpr int kClaimedObjectMetatype = 95;

// The team a match condition asks about for the object itself: a human player's, or a conquest
// zone's owner; kNotAsked for anything else (and outside a match).
constexpr int kNotAsked = -100;
int OwnTeam(G& self)
{
    WorldMatchRole const* match = Match(self);
    if (!match)
        return kNotAsked;
    // A character that is not human goes on to the metatype test below.
    if (self.IsCharacter() && self.IsHuman())
        return Team(self, &self);
    if (self.m_metatype == kConquestZoneMetatype)
        return match->ConquestZoneTeam(&self);
    // The value differs from -1, which the NEUTRAL row takes as belonging to no team. A plain
    // object is therefore neither neutral nor of team 0 or 1.
    return kNotAsked;
}

// The triggerer carries the flag of the team (the hill's for -1); 0 when the level has none.
int TriggererHoldsFlag(G& self, int team)
{
    G const* flag = Match(self) ? Match(self)->GetFlag(team) : nullptr;
    // The triggerer is tested for null first: a flag without an owner would otherwise equal a
    // missing triggerer and answer 1.
    return flag && self.m_triggerer && flag->GetOwner() == self.m_triggerer ? 1 : 0;
}

// A bomb carried by the triggerer of the team, or (ownerIsSelf) lying with this object.
int BombOwned(G& self, int team, bool ownerIsSelf)
{
    G const* bomb = Match(self) ? Match(self)->GetPickableBomb() : nullptr;
    // The triggerer's team counts in both forms. With ownerIsSelf, the bomb belongs to this
    // object, but someone of the given team must still be the triggerer.
    if (!bomb || !self.m_triggerer || Team(self, self.m_triggerer) != team)
        return 0;
    return bomb->GetOwner() == (ownerIsSelf ? &self : self.m_triggerer) ? 1 : 0;
}

// An enemy stands in this zone. Off the host: of the target's instigator, among those the zone
// tests. On the host, for a claimed object's zone: a living player other than the claimer, of
// another team when he has one.
int EnemyInZone(G& self)
{
    // Stays null when this object is no zone; both branches below then answer 0.
    auto* zone = self.IsZone() ? dynamic_cast<TriggerZone*>(&self) : nullptr;
    WorldMatchRole const* match = Match(self);
    // Being outside a match leads here too. The zone then answers for the target's instigator, and
    // the player slots are not searched.
    if (!match || !match->IsMatchHost())
        return zone && self.m_target && zone->EnemyInZone(self.m_target->m_instigator) ? 1 : 0;
    G const* claimed = self.m_target;
    // The instigator of the target counts as claimer only when the target has the claimed object's
    // metatype. Any other target leaves this null, which ends in 0 below.
    G const* claimer = claimed && claimed->m_metatype == kClaimedObjectMetatype ? claimed->m_instigator : nullptr;
    // The triggerer is needed only to be there; the search below goes through the match's slots
    // and does not look at him again.
    if (!zone || !self.m_triggerer || !claimer)
        return 0;
    // Stays -1 for a claimer of no team, and then every other living player counts as an enemy.
    int const claimerTeam = Team(self, claimer);
    for (int slot = 0; slot < WorldMatchRole::kPlayerSlots; ++slot) {
        G* c = match->GetSlotCharacter(slot);
        LevelCharacter const* player = AsLevelCharacter(c);
        // An empty slot yields no character and is passed over, as are the claimer himself and
        // players with no health left.
        if (!player || c == claimer || player->GetCurrentHealth() == 0.0f)
            continue;
        // With a claimer of team 0, players of team 0 are skipped, while those of team 1 or of no
        // team go on to the zone test.
        if (claimerTeam != -1 && Team(self, c) == claimerTeam)
            continue;
        // One enemy inside settles it, so the remaining slots are not tested.
        if (zone->TestInZone(c))
            return 1;
    }
    return 0;
}

// Distance in the horizontal plane, truncated.
int FlatDistance(G const& a, G const& b)
{
    float const dx = a.m_position.X - b.m_position.X, dz = a.m_position.Z - b.m_position.Z;
    // Height plays no part: 3 along X and 4 along Z give 5 however far one stands above the other.
    // Offsets of 1 and 1 give 1.41, returned as 1.
    return static_cast<int>(std::sqrt(dx * dx + dz * dz));
}

bool Dead(G const* object)
{
    // Null, or an object that is no LevelCharacter, answers false. "Not dead" therefore does not
    // prove that there is a living character.
    LevelCharacter const* character = AsLevelCharacter(object);
    return character && character->GetCurrentHealth() <= 0.0f;
}

// A spawn group whose living members all went.
bool GroupGone(G* object)
{
    // The type is compared before the cast, and null or another type of object answers false.
    // TARGET_GONE can thus ask this and Dead about the same target, whatever it is.
    auto* group = object && object->m_type == G::kTypeSpawnGroup ? dynamic_cast<SpawnGroup*>(object) : nullptr;
    return group && !group->m_alive;
}

int ObjectsInZone(G* object)
{
    // An object that is no trigger zone, or a missing one, counts as an empty zone.
    auto* zone = object && object->m_type == G::kTypeTriggerZone ? dynamic_cast<TriggerZone*>(object) : nullptr;
    return zone ? zone->GetNumObjectsInZone() : 0;
}

// Human characters of one side still standing.
int LivingCharacters(G& self, bool enemies)
{
    if (!self.m_world)
        return 0;
    // The queries object lives for this call alone, so the characters are gathered afresh each
    // time the condition is asked.
    WorldQueries queries(*self.m_world);
    queries.CacheAllCharacters();
    int count = 0;
    // The call also sets count, the length of the list walked below.
    G* const* list = enemies ? queries.GetBadCharacters(count) : queries.GetGoodCharacters(count);
    int living = 0;
    // AsLevelCharacter is asked besides Dead because Dead says no for an object that is no
    // LevelCharacter, which would then be counted as living.
    for (int i = 0; i < count; ++i)
        if (G* c = list[i]; c && c->IsHuman() && !c->IsUnspawned() && AsLevelCharacter(c) && !Dead(c))
            ++living;
    return living;
}

// A question put to a character target; 0 for anything else.
template <class F>
int OfCharacter(G const* object, F ask)
{
    LevelCharacter const* character = AsLevelCharacter(object);
    // A bool answer becomes 0 or 1, while a count or an id comes through as it is. A result of 0
    // can therefore also mean that there was no character.
    return character ? static_cast<int>(ask(*character)) : 0;
}
using C = LevelCharacter const&;

// A character found doing the action asked about is done with it: the asking state takes over.
template <class F>
int ActionSeen(G* object, F ask)
{
    LevelCharacter* character = AsLevelCharacter(object);
    if (!character || !ask(*character))
        return 0;
    // Ended only after a yes. A second condition asking about the same action may then find it
    // gone, so the order in which conditions are asked matters.
    character->EndAction();
    return 1;
}

// The instigator's level in the skill the object's metatype stands for; 0 for other metatypes.
int InstigatorSkillLevel(G& self)
{
    struct SkillOf {
        int metatype, skill;
    };
    // Pairs a metatype with the skill index handed to GetSkillUpgradeLevel: an object of metatype
    // 87 reads the instigator's level in skill 1.
    constexpr SkillOf kSkills[] = {{87, 1}, {96, 0}, {1565, 2}, {234, 3}};
    LevelCharacter const* instigator = AsLevelCharacter(static_cast<G const*>(self.m_instigator));
    if (!instigator)
        return 0;
    for (SkillOf const& s : kSkills)
        if (s.metatype == self.m_metatype)
            return instigator->GetSkillUpgradeLevel(s.skill);
    return 0;
}

ScriptedCharacter const* Scripted(G const* object)
{
    // Null also for a character of another class, so callers check the result even when they know
    // the target is a character.
    return object && object->IsCharacter() ? dynamic_cast<ScriptedCharacter const*>(object) : nullptr;
}

// A record int of the weapon a character target holds; -1 for no character or no weapon.
int HeldWeaponField(G const* object, int index)
{
    ScriptedCharacter const* character = Scripted(object);
    // The fallback of -1 is the same value that Absent gives for the two weapon conditions.
    return character ? character->GetHeldWeaponField(index) : -1;
}

// The view's turn since the player's arms started counting, in degrees: 325 and 327 about y,
// 326 and 328 about x, the last two without sign.
int PlayerTotalRotation(G& self, S const&, int id)
{
    ScriptedCharacter const* player = Scripted(Player(self));
    // The flag chooses the axis, true for x. Without a player the turn is 0. A turn of -90 about y
    // reads as -90 for id 325 and as 90 for id 327.
    int const degrees = player ? player->GetArmsTotalRotation(id == 326 || id == 328) : 0;
    return id >= 327 ? std::abs(degrees) : degrees;
}

// Without a 3D object or a state animation every animation counts as finished. Asking switches
// the looping off: the state waits for the end of one pass.
int AnimFinished(G& self, S const& state, int)
{
    LevelSceneObject* model = self.Get3DObject();
    // Answering 1 here keeps a state that waits for an animation from waiting forever on an object
    // that has none to play.
    if (!model || !state.HasAnim())
        return 1;
    // Must come before the question below: a looping animation would start over instead of
    // reaching an end.
    model->SetAnimLoopEnabled(false);
    return model->IsAnimFinished() ? 1 : 0;
}

int AnimBlendDone(G& self, S const& state, int)
{
    LevelSceneObject const* model = self.Get3DObject();
    if (!model || !state.HasAnim())
        return 1;
    // The second test covers an animation shorter than its blend, which ends before its time
    // reaches the blend time. Looping is left as it was, unlike in AnimFinished.
    return model->GetAnimTime() >= model->GetBlendTime() || model->IsAnimFinished() ? 1 : 0;
}

int StateDone(G& self, S const& state, int)
{
    // An animation takes precedence: a smooth warp state that also has one is done when the
    // animation is, whether or not the warp has ended.
    if (state.HasAnim())
        return self.SA_CheckCondition(state, ObjectConditionSet::ANIM_FINISHED);
    // WARP_DONE reads the object's m_warpElapsed, where a negative value means that no warp is
    // under way.
    if (state.Data().instruction == kWarpToTargetSmooth)
        return self.SA_CheckCondition(state, ObjectConditionSet::WARP_DONE);
    // With neither an animation nor a smooth warp to wait for, the state is done the first time it
    // is asked.
    return 1;
}

// Rows in id order; null rows give the value for an absent object (characters, HUD and match
// answer them through their own classes).
Row const kRows[] = {
    {-1, -1, "STATE_DONE", StateDone},
    {11, 11, "SCRIPT_VALUE", [](G& s, S const&, int) { return s.m_scriptValue; }},
    {20, 20, "ANIM_FINISHED", AnimFinished},
    {21, 21, "ANIM_BLEND_DONE", AnimBlendDone},
    {22, 22, "WARP_DONE", [](G& s, S const&, int) { return s.m_warpElapsed < 0 ? 1 : 0; }},
    {23, 23, "PLAYER_WARP_DONE", [](G& s, S const&, int) { return Player(s) && Player(s)->m_warpElapsed < 0 ? 1 : 0; }},
    {24, 24, "TARGET_ANIM_FINISHED",
     [](G& s, S const&, int) { return s.m_target && s.m_target->Get3DObject() && s.m_target->Get3DObject()->IsAnimFinished() ? 1 : 0; }},
    {26, 26, "TARGET_PLAYING_ANIM", [](G& s, S const&, int) { return s.m_target && s.m_target->IsPlayingAnim() ? 1 : 0; }},
    {27, 27, "ALWAYS", [](G&, S const&, int) { return 1; }},
    {28, 28, "ACTIVE", [](G& s, S const&, int) { return (s.m_flags & G::ACTIVE) ? 1 : 0; }},
    {29, 29, "TARGET_GONE", [](G& s, S const&, int) { return GroupGone(s.m_target) || Dead(s.m_target) ? 1 : 0; }},
    {30, 30, "INSTIGATOR_DEAD", [](G& s, S const&, int) { return Dead(s.m_instigator) ? 1 : 0; }},
    {32, 32, "TARGET_RELOADING", [](G& s, S const&, int) { return OfCharacter(s.m_target, [](C c) { return c.IsPerformingAction_Reload(); }); }},
    {33, 33, "TARGET_IN_IRON_SIGHT", [](G& s, S const&, int) { return OfCharacter(s.m_target, [](C c) { return c.IsInIronSight(); }); }},
    {34, 34, "TARGET_SWITCHING_WEAPON",
     [](G& s, S const&, int) { return OfCharacter(s.m_target, [](C c) { return c.IsPerformingAction_SwitchWeapon(); }); }},
    {35, 35, "TARGET_GRENADE_COUNT", [](G& s, S const&, int) { return OfCharacter(s.m_target, [](C c) { return c.GetNumGrenades(0); }); }},
    {36, 36, "TARGET_GRENADE_ID", [](G& s, S const&, int) { return OfCharacter(s.m_target, [](C c) { return c.GetCurrentGrenadeId(); }); }},
    {37, 37, "OBJECTS_IN_ZONE", [](G& s, S const&, int) { return ObjectsInZone(&s); }},
    {38, 38, "OBJECTS_IN_TARGET_ZONE", [](G& s, S const&, int) { return ObjectsInZone(s.m_target); }},
    {39, 39, "OBJECTS_IN_TARGET_ZONE_2", [](G& s, S const&, int) { return ObjectsInZone(s.m_target); }},
    {40, 40, "LIVING_ENEMIES", [](G& s, S const&, int) { return LivingCharacters(s, true); }},
    {41, 41, "LIVING_FRIENDS", [](G& s, S const&, int) { return LivingCharacters(s, false); }},
    {42, 42, "GROUP_GONE", [](G& s, S const&, int) { return GroupGone(&s) ? 1 : 0; }},
    {43, 43, "ROTATION_SPEED", [](G&, S const&, int) { return G::GetDegreesPerSeconds(); }},
    {44, 44, "TARGET_ROTATION_SPEED", [](G&, S const&, int) { return 0; }},
    {45, 45, "TRIGGERED_ANY", [](G& s, S const&, int) { return s.TriggeredAny() ? 1 : 0; }},
    {46, 61, "TRIGGERED", [](G& s, S const&, int id) { return s.Triggered(id - 46) ? 1 : 0; }},
    {62, 62, "CUTSCENE_ID", [](G& s, S const&, int) { return s.m_world ? s.m_world->GetCutsceneId() : 0; }},
    {63, 63, "IN_MATCH", [](G& s, S const&, int) { return s.m_world && s.m_world->IsMultiplayer() ? 1 : 0; }},
    {64, 64, "IN_ONLINE_MATCH", [](G& s, S const&, int) { return Match(s) && Match(s)->IsOnlineMatch() ? 1 : 0; }},
    // Outside a match nothing keeps a player waiting.
    {65, 65, "PLAYER_MAY_SPAWN", [](G& s, S const&, int) { return Player(s) && (!Match(s) || Match(s)->PlayerMaySpawn()) ? 1 : 0; }},
    {66, 66, "HAS_BASE_ANIM", [](G& s, S const&, int) { return s.GetBaseAnim() ? 1 : 0; }},
    {67, 67, "TARGET_LIST_COUNT", [](G& s, S const&, int) { return s.m_targetCount; }},
    // Outside a match this device is its own server.
    {68, 68, "IS_SERVER", [](G& s, S const&, int) { return !Match(s) || Match(s)->IsMatchHost() ? 1 : 0; }},
    {105, 105, "TARGET_WALKING", [](G& s, S const&, int) { return OfCharacter(s.m_target, [](C c) { return c.IsWalking(); }); }},
    {106, 106, "TARGET_RUNNING", [](G& s, S const&, int) { return OfCharacter(s.m_target, [](C c) { return c.IsRunning(); }); }},
    {107, 107, "TARGET_SHOOTING", [](G& s, S const&, int) { return OfCharacter(s.m_target, [](C c) { return c.IsPerformingAction_Shoot(); }); }},
    {117, 117, "HAS_TARGET", [](G& s, S const&, int) { return s.m_target ? 1 : 0; }},
    {136, 136, "TARGET_HEALTH", [](G& s, S const&, int) { return Health(s.m_target); }},
    {137, 137, "PLAYER_HEALTH", [](G& s, S const&, int) { return Health(Player(s)); }},
    {138, 138, "FOLLOWED_HEALTH", [](G& s, S const&, int) { return Health(s.m_followObject); }},
    {205, 205, "PLAYER_CROUCHED", [](G& s, S const&, int) { return OfCharacter(Player(s), [](C c) { return c.IsCrouched(); }); }},
    {206, 206, "TARGET_CROUCHED", [](G& s, S const&, int) { return OfCharacter(s.m_target, [](C c) { return c.IsCrouched(); }); }},
    {207, 207, "RAIL_MODE", [](G& s, S const&, int) { return s.m_world && WorldQueries::IsInRailMode(*s.m_world) ? 1 : 0; }},
    {209, 209, "PLAYER_ON_TURRET", [](G& s, S const&, int) { return Player(s) && Player(s)->IsUsingTurret() ? 1 : 0; }},
    {210, 210, "USER_FRIENDLY_OR_PLAYER_RELEASED",
     [](G& s, S const&, int) {
         // A missing user is handled like the player: the answer is whether the player has asked
         // to leave the turret, and 0 when there is no player.
         if (!s.m_user || s.m_user == Player(s))
             return Player(s) && Player(s)->TurretExitRequested() ? 1 : 0;
         // Only a user other than the player gets this far, so the result is 1 for a non-character
         // and depends on the team for a character.
         return UserFriendly(s);
     }},
    {211, 211, "PLAYER_GRABBING_TURRET",
     [](G& s, S const&, int) { return Player(s) && Player(s)->CurrentAction() == kGrabTurret ? 1 : 0; }},
    {212, 212, "PLAYER_RELEASING_TURRET",
     [](G& s, S const&, int) { return Player(s) && Player(s)->CurrentAction() == kReleaseTurret ? 1 : 0; }},
    {213, 213, "USER_FRIENDLY", [](G& s, S const&, int) { return s.m_user ? UserFriendly(s) : 1; }},
    {232, 232, "USER_IS_OTHER_CHARACTER",
     [](G& s, S const&, int) { return s.m_user && s.m_user->IsCharacter() && s.m_user != Player(s) ? 1 : 0; }},
    {233, 233, "USER_IS_PLAYER", [](G& s, S const&, int) { return s.m_user && s.m_user == Player(s) ? 1 : 0; }},
    {238, 238, "DISTANCE_TO_PLAYER", [](G& s, S const&, int) { return Player(s) ? FlatDistance(*Player(s), s) : 0; }},
    {239, 239, "TARGET_DISTANCE_TO_PLAYER",
     [](G& s, S const&, int) { return Player(s) && s.m_target ? FlatDistance(*Player(s), *s.m_target) : 0; }},
    {240, 240, "TARGET_DISTANCE", [](G& s, S const&, int) { return s.m_target ? FlatDistance(s, *s.m_target) : 0; }},
    {263, 263, "QTE_SUCCEEDED", [](G& s, S const&, int) { return s.m_world && s.m_world->GetQteResult() == 1 ? 1 : 0; }},
    {264, 264, "QTE_SUCCEEDED_CONSUME",
     [](G& s, S const&, int) {
         // Only a result of 1 is used up. A failure, 0, stays in the world for QTE_FAILED to read.
         if (!s.m_world || s.m_world->GetQteResult() != 1)
             return 0;
         // With the result at -1, both QTE_SUCCEEDED and QTE_FAILED answer 0 until another result
         // is set. QTE_SUCCEEDED itself leaves the result in place, so it can be asked repeatedly.
         s.m_world->SetQteResult(-1);
         return 1;
     }},
    {265, 265, "QTE_FAILED", [](G& s, S const&, int) { return s.m_world && s.m_world->GetQteResult() == 0 ? 1 : 0; }},
    {266, 266, "NO_QTE_RUNNING", [](G& s, S const&, int) { return s.m_world && s.m_world->IsQteActive() ? 0 : 1; }},
    {281, 283, "TARGET_PICKING_WEAPON",
     [](G& s, S const&, int id) { return ActionSeen(s.m_target, [id](LevelCharacter& c) { return c.IsPerformingAction_PickWeapon(id - 281); }); }},
    {284, 284, "TARGET_GENERIC_ACTION",
     [](G& s, S const&, int) { return ActionSeen(s.m_target, [](LevelCharacter& c) { return c.IsPerformingAction_Generic(); }); }},
    {285, 286, "TARGET_GENERIC_ACTION_0",
     [](G& s, S const&, int id) { return ActionSeen(s.m_target, [id](LevelCharacter& c) { return c.IsPerformingAction_Generic(id - 285); }); }},
    {287, 287, "TARGET_PUBLIC_VALUE", [](G& s, S const&, int) { return s.m_target ? s.m_target->m_publicValue : 0; }},
    {288, 288, "PLAYER_GENERIC_ACTION",
     [](G& s, S const&, int) { return ActionSeen(Player(s), [](LevelCharacter& c) { return c.IsPerformingAction_Generic(); }); }},
    {289, 289, "PLAYER_DEAD", [](G& s, S const&, int) { return Dead(Player(s)) ? 1 : 0; }},
    {314, 314, "TARGET_WEAPON_KIND", [](G& s, S const&, int) { return HeldWeaponField(s.m_target, 0); }},
    {316, 316, "TARGET_WEAPON_VALUE", [](G& s, S const&, int) { return HeldWeaponField(s.m_target, 1); }},
    {324, 324, "MISSION_FAILED", [](G& s, S const&, int) { return s.m_world && s.m_world->IsMissionFailed() ? 1 : 0; }},
    {325, 325, "PLAYER_TOTAL_Y_ROTATION", PlayerTotalRotation},
    {326, 326, "PLAYER_TOTAL_X_ROTATION", PlayerTotalRotation},
    {327, 327, "PLAYER_TOTAL_Y_ROTATION_ABS", PlayerTotalRotation},
    {328, 328, "PLAYER_TOTAL_X_ROTATION_ABS", PlayerTotalRotation},
    {331, 331, "TARGET_AMMO",
     [](G& s, S const&, int) { ScriptedCharacter const* t = Scripted(s.m_target); return t ? t->GetHeldWeaponAmmo() : 0; }},
    {333, 333, "HUD_TIMER", [](G& s, S const&, int) { GameplayHud const* h = GameplayHud::OfWorld(s.m_world); return h ? h->GetTimerValue() : -1; }},
    {372, 372, "TARGET_ACTIVE", [](G& s, S const&, int) { return s.m_target && (s.m_target->m_flags & G::ACTIVE) ? 1 : 0; }},
    {373, 373, "TARGET_UNSPAWNED", [](G& s, S const&, int) { return s.m_target && s.m_target->IsUnspawned() ? 1 : 0; }},
    {374, 374, "INSTIGATOR_UNSPAWNED",
     [](G& s, S const&, int) { return s.m_instigator && s.m_instigator->IsUnspawned() ? 1 : 0; }},
    {375, 375, "GRENADE_NEARBY", [](G& s, S const&, int) { GameplayHud const* h = GameplayHud::OfWorld(s.m_world); return h && h->HasGrenadeInProximity() ? 1 : 0; }},
    {379, 379, "TRIGGERER_TEAM_0", [](G& s, S const&, int) { return OneMinusTeam(Team(s, s.m_triggerer)); }},
    {380, 380, "TRIGGERER_TEAM_1", [](G& s, S const&, int) { return Team(s, s.m_triggerer) == 1 ? 1 : 0; }},
    {381, 381, "NEUTRAL", [](G& s, S const&, int) { return OwnTeam(s) == -1 ? 1 : 0; }},
    {382, 382, "TEAM_0", [](G& s, S const&, int) { return OwnTeam(s) == kNotAsked ? 0 : OneMinusTeam(OwnTeam(s)); }},
    {383, 383, "TEAM_1", [](G& s, S const&, int) { return OwnTeam(s) == 1 ? 1 : 0; }},
    {384, 384, "TRIGGERER_CARRIES_BOMB_TEAM_1", [](G& s, S const&, int) { return BombOwned(s, 1, false); }},
    {385, 385, "BOMB_OWNED_BY_ME_TEAM_0", [](G& s, S const&, int) { return BombOwned(s, 0, true); }},
    {386, 386, "OWNER_NOT_CHARACTER", [](G& s, S const&, int) { return s.m_owner && !s.m_owner->IsCharacter() ? 1 : 0; }},
    // A flag the level lacks answers 0.
    {387, 387, "TRIGGERER_HOLDS_FLAG_0", [](G& s, S const&, int) { return TriggererHoldsFlag(s, 0); }},
    {388, 388, "TRIGGERER_HOLDS_FLAG_1", [](G& s, S const&, int) { return TriggererHoldsFlag(s, 1); }},
    {389, 389, "TRIGGERER_HOLDS_NEUTRAL_FLAG", [](G& s, S const&, int) { return TriggererHoldsFlag(s, -1); }},
    {390, 390, "ENEMY_IN_ZONE", [](G& s, S const&, int) { return EnemyInZone(s); }},
    {391, 391, "INSTIGATOR_SKILL_LEVEL", [](G& s, S const&, int) { return InstigatorSkillLevel(s); }},
};

} // namespace

// Returns null for a number that no row covers. The pointer leads into the constant table, so it
// stays valid and the caller does not own it.
ObjectConditionSet::Row const* ObjectConditionSet::Find(int condition)
{
    // Finds the first row whose last id is not below the condition. This needs rows in rising
    // order whose ranges do not overlap; a row put in the wrong place could make itself or its
    // neighbours impossible to find.
    auto const it = std::lower_bound(std::begin(kRows), std::end(kRows), condition,
                                     [](Row const& row, int id) { return row.last < id; });
    // The row found may begin after the number, so its first id is checked too. Condition 50 lands
    // on the row 46 to 61 and is accepted, with 50 - 46 = 4 as the trigger index. Condition 25
    // lands on row 26 and gives null.
    return it != std::end(kRows) && it->first <= condition ? it : nullptr;
}

// Gives the answer for an object that is not there. The two animation conditions count as
// fulfilled, in line with what AnimFinished and AnimBlendDone answer without a 3D object.
int ObjectConditionSet::Absent(int condition)
{
    switch (condition) {
    case ANIM_FINISHED:
    case ANIM_BLEND_DONE:
    case ALWAYS:
        return 1;
    case TARGET_WEAPON_KIND:
    case TARGET_WEAPON_VALUE:
        return -1;
    default:
        return 0;
    }
}

int ObjectConditionSet::Evaluate(GameObject& self, GameObjectState const& state, int condition)
{
    Row const* row = Find(condition);
    if (!row) {
        // The 0 returned below looks just like an ordinary "no", so this line is what tells an
        // unknown number apart. It is printed each time such a condition is asked. The name is
        // replaced when null because %s needs a valid string.
        std::fprintf(stderr, "object %s: condition %d is not in the set, answered 0\n",
                     self.GetName() ? self.GetName() : "(unnamed)", condition);
        return 0;
    }
    // The condition is passed on for the rows that serve several ids. The result is not limited to
    // 0 and 1: distances, health and counts come back as they are.
    return row->value ? row->value(self, state, condition) : Absent(condition);
}
