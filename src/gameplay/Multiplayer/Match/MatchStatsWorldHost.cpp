/*
 * Answers a match's statistics from live state: scores, phase, time and settings come from the
 * synchronizer, characters and mode objects from the world, the profile and trophies from the game
 * settings. Results travel the other way through optional hooks, and an unset hook drops its
 * message, except that the online score falls back to saving the settings. Queries about a
 * character accept null and give a neutral answer. Players are identified by their slot, which
 * serves as the network id.
 */
#include "Multiplayer/Match/MatchStatsWorldHost.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Weapons/Weapon.h"
#include "World/Zones/TriggerZone.h"

MatchStatsWorldHost::MatchStatsWorldHost(WorldMatchWorld& world, WorldSynchronizer& synchronizer,
                                         GameSettings& settings)
    : m_world(world), m_sync(synchronizer), m_settings(settings)
{
}

int MatchStatsWorldHost::Now() const
{
    return m_sync.GetTimeMs();
}

PlayerProfileBase* MatchStatsWorldHost::Profile() const
{
    return m_settings.GetPlayerProfile();
}

bool MatchStatsWorldHost::IsOnline() const
{
    // With no hook set the match counts as offline.
    return m_hooks.isOnline && m_hooks.isOnline();
}

int MatchStatsWorldHost::GameMode() const
{
    return int(m_sync.GetSettings().GetGameMode());
}

int MatchStatsWorldHost::WorldId() const
{
    return m_sync.GetSettings().GetWorldId();
}

Character* MatchStatsWorldHost::AsCharacter(GameObject* object) const
{
    // The result is null for a null object, for one that does not report itself a character, and
    // for one whose real type is not Character, so callers need a single null check.
    return object && object->IsCharacter() ? dynamic_cast<Character*>(object) : nullptr;
}

Character* MatchStatsWorldHost::LocalPlayer() const
{
    int const local = m_sync.GetLocalPlayerId();
    // A negative id means this device has no player yet, and it must not reach the slot lookup.
    return local >= 0 ? m_world.GetCharacter(local) : nullptr;
}

bool MatchStatsWorldHost::IsLocalPlayer(Character const* c) const
{
    // The null test matters: with no local player LocalPlayer() is null too, and a null character
    // would otherwise compare equal to it.
    return c && c == LocalPlayer();
}

bool MatchStatsWorldHost::IsHuman(Character const* c) const
{
    return c && c->IsHuman();
}

bool MatchStatsWorldHost::IsSabotageDevice(Character const* c) const
{
    return c && c->m_metatype == kSabotageDeviceMetatype;
}

int MatchStatsWorldHost::Team(Character const* c) const
{
    return c ? c->GetTeam() : -1;
}

bool MatchStatsWorldHost::HasSkill(Character const* c, int skill) const
{
    return c && c->HasSkill(skill);
}

int MatchStatsWorldHost::SkillUpgradeLevel(Character const* c, int skill) const
{
    return c ? c->GetSkillUpgradeLevel(skill) : 0;
}

int MatchStatsWorldHost::CurrentWeapon(Character const* c) const
{
    // The cast gives null both when nothing is held and when the held object is not a Weapon;
    // either way the answer is -1.
    auto const* weapon = c ? dynamic_cast<Weapon const*>(c->GetCurrentWeapon()) : nullptr;
    return weapon ? weapon->GetWeaponId() : -1;
}

bool MatchStatsWorldHost::IsInIronSight(Character const* c) const
{
    return c && c->IsInIronSight();
}

float MatchStatsWorldHost::Health(Character const* c) const
{
    return c ? static_cast<float>(c->GetHealth()) : 0.0f;
}

float MatchStatsWorldHost::MaxHealth(Character const* c) const
{
    return c ? static_cast<float>(c->GetMaxHealthPoints()) : 0.0f;
}

bool MatchStatsWorldHost::SatelliteRunning(Character const* c) const
{
    return c && c->GetSatelliteTimer() > 0;
}

int MatchStatsWorldHost::NetworkId(Character const* c) const
{
    return m_world.SlotOf(c);
}

void MatchStatsWorldHost::PlayerEarnXP(Character* c, int xp)
{
    if (m_hooks.playerEarnXP)
        m_hooks.playerEarnXP(c, xp);
}

void MatchStatsWorldHost::SendOnlineScore()
{
    // The hook replaces the save rather than adding to it: once it is set, nothing is saved from
    // here.
    if (m_hooks.sendOnlineScore)
        m_hooks.sendOnlineScore();
    else
        m_settings.SaveSettings();
}

void MatchStatsWorldHost::SendUpdatePlayerRank(int networkId, int rank)
{
    // Each device announces its own player's rank.
    if (networkId >= 0 && networkId == m_sync.GetLocalPlayerId())
        m_sync.SendUpdatePlayerRank(rank);
}

int MatchStatsWorldHost::PlayerDeaths(int i) const
{
    // Checked before the array is indexed; an empty slot reports 0 deaths whatever its record
    // holds.
    if (!m_sync.IsSlotOccupied(i))
        return 0;
    return m_sync.GetMatchStateBlock().players[i].GetDeaths();
}

bool MatchStatsWorldHost::InZoneOf(GameObject* zoneObject, Character const* c) const
{
    auto* zone = dynamic_cast<TriggerZone*>(zoneObject);
    // The cast rejects null and objects that are not trigger zones, which then count as not
    // containing the character. Constness is cast away only because TestInZone takes a mutable
    // pointer.
    return zone && c && zone->TestInZone(const_cast<Character*>(c));
}

bool MatchStatsWorldHost::InBombZone(Character const* c) const
{
    // Only the first bomb in the level's list is tested.
    return InZoneOf(m_world.GetModeObject(MatchObjectKind::Bomb, 0), c);
}

bool MatchStatsWorldHost::InPickableBombZone(Character const* c) const
{
    if (!m_world.GetPickableBomb())
        return false;
    // The value 255 stands for no plant zone and must not be used as an index. With ownerZone 1,
    // the character is tested against the second plant zone in the level's list.
    int const zone = m_world.PickableBombState().ownerZone;
    return zone != 255 && InZoneOf(m_world.GetModeObject(MatchObjectKind::PlantZone, zone), c);
}

bool MatchStatsWorldHost::IsVIP(Character const* c) const
{
    // A character without a slot gives a negative number, which is never passed on as a player id.
    int const slot = NetworkId(c);
    return slot >= 0 && m_sync.IsVIP(slot);
}

int MatchStatsWorldHost::LocalEntryField(bool kills) const
{
    WorldSynchronizer::MatchResult const& result = m_sync.GetMatchResult();
    // localPlace indexes the result's player list, so it is valid only from 0 to playerCount - 1:
    // with 4 players, place 3 is read and place 4 gives 0. An entry without a state also gives 0,
    // so a result not filled in yet reads as no kills and no deaths.
    int const place = result.localPlace;
    if (place < 0 || place >= result.playerCount || !result.players[place].state)
        return 0;
    WorldSynchronizer::MatchState const& state = *result.players[place].state;
    // Kills are taken clamped while deaths are returned as stored.
    return kills ? state.GetKillsClamped() : state.GetDeaths();
}

int MatchStatsWorldHost::LocalResultKills() const
{
    return LocalEntryField(true);
}

int MatchStatsWorldHost::LocalResultDeaths() const
{
    return LocalEntryField(false);
}

bool MatchStatsWorldHost::IsLocalWinner() const
{
    int const local = m_sync.GetLocalPlayerId();
    // Without a local player there is no winner to ask about, so the answer is false.
    return local >= 0 && m_sync.IsWinner(local);
}

bool MatchStatsWorldHost::IsMatchCompleted() const
{
    return m_sync.GetMatchStateBlock().phase == WorldSynchronizer::PHASE_COMPLETED;
}

int MatchStatsWorldHost::SabotageDeviceCount() const
{
    return m_world.ModeObjectCount(MatchObjectKind::SabotageDevice);
}

int MatchStatsWorldHost::TimeRemaining() const
{
    return m_sync.GetTimeRemaining();
}

void MatchStatsWorldHost::XPMessage(int textId, int xp, int action)
{
    if (m_hooks.xpMessage)
        m_hooks.xpMessage(textId, xp, action);
}

void MatchStatsWorldHost::RankPop()
{
    if (m_hooks.rankPop)
        m_hooks.rankPop();
}

void MatchStatsWorldHost::NewRankMessage(int textId, int rank)
{
    if (m_hooks.newRankMessage)
        m_hooks.newRankMessage(textId, rank);
}

void MatchStatsWorldHost::ChallengeCompletedMessage(int xp, int challenge, int tier)
{
    if (m_hooks.challengeCompletedMessage)
        m_hooks.challengeCompletedMessage(xp, challenge, tier);
}

void MatchStatsWorldHost::GameEventMessage(Character* c, int textId)
{
    if (m_hooks.gameEventMessage)
        m_hooks.gameEventMessage(c, textId);
}

void MatchStatsWorldHost::UnlockTrophy(int trophy)
{
    m_settings.UnlockTrophy(trophy);
}

void MatchStatsWorldHost::PlaySound(int event)
{
    if (m_hooks.playSound)
        m_hooks.playSound(event);
}
