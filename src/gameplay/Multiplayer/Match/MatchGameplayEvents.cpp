/*
 * Turns match events from level scripts, network messages and the game into rule changes,
 * announcements and statistics. Events of a character meet in one GameplayEventMP, which checks
 * the clock, the character, the mode and the zone before Run hands them to the mode rules, the
 * bomb rules or the kill streaks. Announcements and statistics follow only when the rule accepted
 * the event. A death takes two steps: LeaveObjectives records what the victim held, then
 * CountObjectiveKill uses that record up to credit the killer. StartMP resets the per-match state,
 * and Update drives the rules and the timed sounds.
 */
#include "Multiplayer/Match/MatchGameplayEvents.h"

#include "Characters/Character.h"
#include "Core/Sys.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Multiplayer/Match/MatchKillStreaks.h"
#include "Multiplayer/Match/MatchModeState.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Profiles/MultiplayerStatsManager.h"
#include "World/World.h"

#include <algorithm>

namespace {

using Settings = MultiplayerMatchSettings;

// Six messages in a row, 43 to 48, stand for the kill streaks, in the order of their events.
constexpr int kFirstKillStreakMessage = 43;
constexpr int kTriggerC4Message = 42;

// Cancellations (and a destroyed device, which its last attacker may have destroyed dying) are
// the only events of a dead character.
bool AllowedWhenDead(int id)
{
    return id == MatchGameplayEvents::EVENT_CANCEL_RETURN_FLAG || id == MatchGameplayEvents::EVENT_CANCEL_DEFUSE ||
           id == MatchGameplayEvents::EVENT_LEAVE_ZONE || id == MatchGameplayEvents::EVENT_CANCEL_PLANT ||
           id == MatchGameplayEvents::EVENT_DEVICE_DESTROYED;
}

} // namespace

// The callback holds this object's address, so the object must not be copied or moved while the
// callback is in use. stats is tested when a defuse completes, so it may be set or cleared after
// construction.
MatchGameplayEvents::MatchGameplayEvents(WorldSynchronizer& sync, WorldMatchWorld& world, MatchKillStreaks& killStreaks)
    : m_sync(sync), m_world(world), m_killStreaks(killStreaks), m_rules(sync)
{
    // The host's statistics hear of a defuse it completed; a client's hear of it at the match's end.
    m_rules.GetBombRules().onDefuseCompleted = [this] {
        if (stats)
            stats->DefuseBombCompleted();
    };
}

// Checks only the mode and whether the player has a team; the rules behind it may still refuse. A
// plant start, for example, passes here in the timed-defuse mode, but MatchBombRules accepts it in
// the bomb mode alone. Ids not listed are admitted only within the kill-streak range.
bool MatchGameplayEvents::AdmittedInMode(int id, int mode, bool hasTeam)
{
    switch (id) {
    case EVENT_CAPTURE_FLAG:
        return (mode == Settings::GAME_MODE_CTF && hasTeam) || mode == Settings::GAME_MODE_KOTH;
    case EVENT_RESCUE_FLAG:
    case EVENT_RETURN_FLAG:
    case EVENT_CANCEL_RETURN_FLAG:
    case EVENT_RETURN_FLAG_COMPLETED:
        return mode == Settings::GAME_MODE_CTF && hasTeam;
    case EVENT_START_DEFUSE:
    case EVENT_CANCEL_DEFUSE:
    case EVENT_START_PLANT:
    case EVENT_CANCEL_PLANT:
        return (mode == Settings::GAME_MODE_BOMB || mode == Settings::GAME_MODE_TIMED_DEFUSE) && hasTeam;
    case EVENT_CAPTURE_CROWN:
        return mode == Settings::GAME_MODE_KOTH;
    case EVENT_ENTER_ZONE:
    case EVENT_LEAVE_ZONE:
        return mode == Settings::GAME_MODE_CONQUEST && hasTeam;
    case EVENT_DEVICE_DESTROYED:
        return mode == Settings::GAME_MODE_SABOTAGE && hasTeam;
    case EVENT_PICK_BOMB:
    case EVENT_BOMB_PLANTED:
        return mode == Settings::GAME_MODE_BOMB && hasTeam;
    case EVENT_TRIGGER_C4:
        return true;
    default:
        return id >= EVENT_KILLSTREAK_SATELLITE && id <= EVENT_KILLSTREAK_NUKE;
    }
}

bool MatchGameplayEvents::IsTeamMode() const
{
    int const mode = m_sync.GetSettings().GetGameMode();
    return mode != Settings::GAME_MODE_DEATHMATCH && mode != Settings::GAME_MODE_KOTH;
}

// The local player is friendly to himself even without a team. The test for local >= 0 keeps an
// unknown slot of -1 from matching a missing local player, and two players without a team, both at
// -1, are not friends.
bool MatchGameplayEvents::IsFriendly(int slot) const
{
    int const local = m_sync.GetLocalPlayerId();
    if (slot == local && local >= 0)
        return true;
    if (!IsTeamMode() || !m_sync.IsSlotOccupied(slot))
        return false;
    int const team = m_sync.GetMatchStateBlock().players[slot].GetTeamSigned();
    return team >= 0 && team == m_sync.GetLocalTeam();
}

void MatchGameplayEvents::Announce(Character const* character, int id, bool friendly)
{
    if (onAnnounce)
        onAnnounce(character, id, friendly);
}

// Finds the object by its address among the level's objects of that kind. A null or foreign object
// gives -1, which callers either reject themselves or pass to a rule that does.
int MatchGameplayEvents::ObjectIndex(int kind, GameObject const* object) const
{
    auto const k = static_cast<MatchObjectKind>(kind);
    for (int i = 0, n = m_world.ModeObjectCount(k); i < n; ++i)
        if (object && m_world.GetModeObject(k, i) == object)
            return i;
    return -1;
}

// The gate for events that belong to a character. True means the event was carried out, false that
// a check or a rule turned it down. In a timed match an event at exactly 0 ms left still passes,
// since only a negative time is refused.
bool MatchGameplayEvents::GameplayEventMP(Character* character, int id, GameObject* object)
{
    if (!character)
        return false;
    // A timed match whose clock ran out takes no more events.
    if (m_sync.GetSettings().GetTimeLimit() > 0 && m_sync.GetTimeRemaining() < 0)
        return false;
    int const slot = m_world.SlotOf(character);
    bool const local = slot >= 0 && slot == m_sync.GetLocalPlayerId();
    // The host applies this to every character, a client only to its own player: a remote
    // character's event goes through on a client even if he is already dead there.
    if (character->IsDead() && (!m_sync.IsClient() || local) && !AllowedWhenDead(id))
        return false;
    int const mode = m_sync.GetSettings().GetGameMode();
    bool const valid = slot >= 0 && m_sync.IsSlotOccupied(slot);
    int const team = valid ? m_sync.GetMatchStateBlock().players[slot].GetTeamSigned() : -1;
    // The order matters: an invalid slot ends the test before ZoneFitsFlagEvent uses it as an
    // index into the player table.
    if (!valid || !AdmittedInMode(id, mode, team != -1) || !ZoneFitsFlagEvent(slot, id, object))
        return false;
    bool const result = Run(*character, slot, id, object);
    // The score is refreshed even if Run refused the event.
    m_sync.UpdateScore();
    return result;
}

// Expects a slot already checked by GameplayEventMP. Each case lets the rule act first and leaves
// at once on a refusal, so a refused event is neither announced nor counted.
bool MatchGameplayEvents::Run(Character& character, int slot, int id, GameObject* object)
{
    MatchBombRules& bomb = m_rules.GetBombRules();
    int const mode = m_sync.GetSettings().GetGameMode();
    switch (id) {
    case EVENT_CAPTURE_FLAG:
    case EVENT_CAPTURE_CROWN: {
        if (!m_rules.CaptureFlag(slot))
            return false;
        // The mode, not the id, decides whether this is the crown, so a capture-flag event in the
        // hill mode is announced as a crown too.
        bool const crown = mode == Settings::GAME_MODE_KOTH;
        bool const friendly = crown ? slot == m_sync.GetLocalPlayerId() : IsFriendly(slot);
        Announce(&character, crown ? EVENT_CAPTURE_CROWN : EVENT_CAPTURE_FLAG, friendly);
        if (stats)
            stats->IncCaptureFlag(&character);
        return true;
    }
    case EVENT_RESCUE_FLAG:
        if (!m_rules.RescueFlag(slot))
            return false;
        Announce(&character, id, IsFriendly(slot));
        if (stats)
            stats->IncSaveFlag(&character);
        return true;
    // Both ids complete the return at once and are announced as completed.
    case EVENT_RETURN_FLAG:
    case EVENT_RETURN_FLAG_COMPLETED:
        if (!m_rules.ReturnFlagCompleted(slot))
            return false;
        Announce(&character, EVENT_RETURN_FLAG_COMPLETED, IsFriendly(slot));
        if (stats)
            stats->IncReturnFlag(&character);
        return true;
    case EVENT_CANCEL_RETURN_FLAG:
        return CancelReturnFlag(slot);
    case EVENT_START_DEFUSE: {
        // Read before StartDefuseBomb adds the player. Later defusers join silently, though each
        // one's start is counted in the statistics.
        bool const first = m_sync.GetModes().GetNumPlayerInDefuseZone() == 0;
        if (!bomb.StartDefuseBomb(slot))
            return false;
        if (first)
            Announce(&character, id, IsFriendly(slot));
        if (stats)
            stats->IncStartDefuseBomb(&character);
        return true;
    }
    case EVENT_CANCEL_DEFUSE:
        // Applies to human characters only; a death takes another way, as LeaveObjectives calls
        // CancelDefuse directly.
        return character.IsHuman() && CancelDefuse(character, slot);
    case EVENT_ENTER_ZONE:
    case EVENT_LEAVE_ZONE: {
        // Only a zone of the level: an index of none would be passed on as it came.
        int const zone = ObjectIndex(int(MatchObjectKind::ConquestZone), object);
        if (zone < 0)
            return false;
        bool const entered = id == EVENT_ENTER_ZONE;
        if (!(entered ? m_rules.EnterConquestZone(slot, zone) : m_rules.LeaveConquestZone(slot, zone, true)))
            return false;
        ZoneChanged(character, slot, zone, entered);
        return true;
    }
    case EVENT_DEVICE_DESTROYED:
        return SabotageCompleted(slot, object);
    case EVENT_PICK_BOMB:
        if (!bomb.PickBomb(slot))
            return false;
        // Favours team 1, the attackers, whoever picked the bomb up.
        Announce(&character, id, m_sync.GetLocalTeam() == 1);
        return true;
    case EVENT_START_PLANT:
        // An object that is no plant zone becomes -1, which StartPlantBomb refuses.
        return bomb.StartPlantBomb(slot, ObjectIndex(int(MatchObjectKind::PlantZone), object));
    case EVENT_BOMB_PLANTED:
        if (!bomb.BombPlanted(slot, ObjectIndex(int(MatchObjectKind::PlantZone), object)))
            return false;
        Announce(&character, id, false);
        if (stats)
            stats->IncBombPlanted(&character);
        return true;
    case EVENT_CANCEL_PLANT:
        return bomb.CancelPlantBomb(slot);
    case EVENT_TRIGGER_C4:
        return TriggerC4(character, object);
    default:
        if (id >= EVENT_KILLSTREAK_SATELLITE && id <= EVENT_KILLSTREAK_NUKE) {
            if (!m_killStreaks.KillStreak(slot, id))
                return false;
            if (stats)
                stats->KillStreakUsed(&character, id == EVENT_KILLSTREAK_NUKE);
            return true;
        }
        // Announcements only (8, 9, 16) and script events (12, 13, 26) do nothing here.
        return false;
    }
}

// The operations take the flag from the player's team, not from the zone that fired: a flag's or
// base's zone only acts for the one its event is about. Else a player in his own flag's zone would
// take the enemy flag from afar, and a carrier in the enemy's base would score there.
bool MatchGameplayEvents::ZoneFitsFlagEvent(int slot, int id, GameObject const* object) const
{
    // Events without an object pass, as flag messages from the network do: OnMatchMessage gives
    // them none.
    if (!object || m_sync.GetSettings().GetGameMode() != Settings::GAME_MODE_CTF)
        return true;
    bool flagOrBase = false;
    for (int t = 0; t < 2; ++t)
        flagOrBase = flagOrBase || object == m_world.GetFlag(t) || object == m_world.GetFlagBase(t);
    if (!flagOrBase)
        return true;
    int const team = m_sync.GetMatchStateBlock().players[slot].GetTeamSigned();
    if (team != 0 && team != 1)
        return false;
    // For a player of team 0, a capture fits flag 1 or base 1, a rescue only flag 0, and a return
    // only base 0.
    switch (id) {
    case EVENT_CAPTURE_FLAG: return object == m_world.GetFlag(1 - team) || object == m_world.GetFlagBase(1 - team);
    case EVENT_RESCUE_FLAG: return object == m_world.GetFlag(team);
    case EVENT_RETURN_FLAG:
    case EVENT_RETURN_FLAG_COMPLETED: return object == m_world.GetFlagBase(team);
    default: return true;
    }
}

// Only sends the request and leaves the flag's state alone; the result tells whether the request
// was accepted. It is meant for the carrier, so anyone else is refused.
bool MatchGameplayEvents::CancelReturnFlag(int slot)
{
    int const mode = m_sync.GetSettings().GetGameMode();
    if ((mode != Settings::GAME_MODE_CTF && mode != Settings::GAME_MODE_KOTH) || m_sync.IsMatchFinished() ||
        m_sync.IsHostAlone())
        return false;
    int const team = m_sync.GetMatchStateBlock().players[slot].GetTeamSigned();
    // In the flag mode a player carries the other team's flag, so team 1 asks for flag 0. The
    // hill's crown is asked for as -1, and -2 marks a player without a team.
    int const flag = mode == Settings::GAME_MODE_CTF ? (team < 0 ? -2 : 1 - team) : -1;
    if (flag == -2)
        return false;
    MatchFlagRecord const state = m_world.FlagState(flag);
    if (state.kind != MatchFlagRecord::CARRIED || state.carrier != slot)
        return false;
    return m_sync.RequestGameplayMessage(slot, EVENT_CANCEL_RETURN_FLAG, -1, true) != 0;
}

// Given up (or cut short by his death), his defuse cooldown restarts either way.
bool MatchGameplayEvents::CancelDefuse(Character& character, int slot)
{
    if (!m_rules.GetBombRules().CancelDefuseBomb(slot))
        return false;
    // The bomb rules have already taken him off the list, so this is announced only when nobody is
    // left defusing.
    if (m_sync.GetModes().GetNumPlayerInDefuseZone() == 0)
        Announce(&character, EVENT_CANCEL_DEFUSE, false);
    if (stats)
        stats->ResetDefuseBombCooldown(&character);
    return true;
}

// The device must be one of the level's and the rules must accept its loss. The message about it
// appears only while the match goes on: with three devices, for index 0 or 1 but not for 2.
bool MatchGameplayEvents::SabotageCompleted(int slot, GameObject* device)
{
    int const index = ObjectIndex(int(MatchObjectKind::SabotageDevice), device);
    if (index < 0 || !m_rules.SabotageCompleted(slot, index))
        return false;
    if (stats)
        stats->IncDestroyDevice(m_world.GetCharacter(slot));
    int const devices = m_world.ModeObjectCount(MatchObjectKind::SabotageDevice);
    bool const last = index == devices - 1;
    bool const current = m_world.CurrentSabotageDevice() >= 0;
    if (!m_sync.IsMatchCompleted() && current && !last) {
        if (onMessage)
            onMessage(kDeviceDestroyedText,
                      m_sync.GetLocalTeam() != 0 ? kDeviceDestroyedSoundOthers : kDeviceDestroyedSoundTeam0);
        // Calls the overload without a character, which refreshes the score after the device
        // changed.
        GameplayEventMP(EVENT_DEVICE_UPDATE, nullptr);
    }
    return true;
}

// Handles events that no character causes. The result does not say whether anything was done: a
// device update and a nuke's end return false after their work.
bool MatchGameplayEvents::GameplayEventMP(int id, GameObject* object)
{
    (void)object;
    int const mode = m_sync.GetSettings().GetGameMode();
    switch (id) {
    case EVENT_DEVICE_UPDATE:
        // The HUD reads the scores and the current device's health from the synchronizer.
        if (!m_sync.IsHostAlone() && mode == Settings::GAME_MODE_SABOTAGE)
            m_sync.UpdateScore();
        return false;
    case EVENT_DEVICE_DAMAGED:
        if (m_sync.IsHostAlone())
            return false;
        if (mode != Settings::GAME_MODE_SABOTAGE)
            return true;
        if (onMessage)
            onMessage(kDeviceDamagedText, -1);
        Announce(nullptr, id, m_sync.GetLocalTeam() == 1);
        m_sync.UpdateScore();
        return true;
    case EVENT_NUKE_END:
        m_sync.CompleteMatchByNuke();
        return false;
    default:
        return false;
    }
}

// Takes a character off his objectives. Any departure drops the flag and the bomb; a death also
// ends his defuse, takes him out of his zones and stores the record for CountObjectiveKill, which
// must therefore be called afterwards.
void MatchGameplayEvents::LeaveObjectives(Character& character, bool died)
{
    int const slot = m_world.SlotOf(&character);
    if (slot < 0 || slot >= kSlots)
        return;
    // Cleared before the early returns, so a record from an earlier death cannot be credited now.
    m_deaths[slot] = {};
    if (!m_sync.IsSlotOccupied(slot))
        return;
    int const mode = m_sync.GetSettings().GetGameMode();
    DeathRecord left;
    left.flag = m_rules.DropFlag(slot);
    if (left.flag) {
        Announce(&character, mode == Settings::GAME_MODE_KOTH ? EVENT_DROP_CROWN : EVENT_DROP_FLAG, IsFriendly(slot));
        if (stats)
            stats->FlagDropped(&character);
    }
    // DropBomb also cancels the carrier's own plant or defuse, on the host or on that player's own
    // machine.
    left.bomb = m_rules.GetBombRules().DropBomb(slot);
    if (left.bomb)
        Announce(&character, EVENT_DROP_BOMB, m_sync.GetLocalTeam() == 1);
    if (!died)
        return;
    // Covers a defuser who was not carrying the bomb, whose defuse DropBomb left running.
    if (m_sync.GetModes().IsInDefuseZone(slot))
        CancelDefuse(character, slot);
    MatchModeState const& modes = m_sync.GetModes();
    int const team = TeamOf(slot);
    // Limited to the zones the mode state can hold, even if the level has more.
    int const zones = std::min(m_world.ModeObjectCount(MatchObjectKind::ConquestZone), int(MatchModeState::kZones));
    bool first = true;
    for (int zone = 0; zone < zones; ++zone) {
        if (!modes.IsInConquestZone(zone, slot))
            continue;
        // The first zone he stood in: his team's to take, none of his opponents inside.
        if (first && mode == Settings::GAME_MODE_CONQUEST && team >= 0)
            left.takingZone = modes.GetConquestZoneTeam(zone) != team && modes.GetNumPlayerInConquestZone(1 - team, zone) == 0;
        first = false;
        // Leaving comes after the takingZone test, which must see the zone as it was when he died.
        // Each accepted exit is then reported with the new head counts.
        if (m_rules.LeaveConquestZone(slot, zone, false))
            ZoneChanged(character, slot, zone, false);
    }
    m_deaths[slot] = left;
}

// Credits a kill with what the victim gave up in LeaveObjectives. Nobody is credited for a death
// without a killer or for one's own.
void MatchGameplayEvents::CountObjectiveKill(Character& victim, Character* credited)
{
    int const slot = m_world.SlotOf(&victim);
    if (slot < 0 || slot >= kSlots)
        return;
    DeathRecord const left = m_deaths[slot];
    // Emptied before the checks, so the record serves one call only, whether or not anyone is
    // credited.
    m_deaths[slot] = {};
    if (!stats || !credited || credited == &victim)
        return;
    if (left.flag)
        stats->IncKillFlagCarrier(credited);
    if (left.bomb)
        stats->IncKillBombCarrier(credited);
    int const creditedSlot = m_world.SlotOf(credited);
    // An unoccupied slot counts as no team and earns no zone credit; the zone credit also needs
    // the two to be on different teams.
    int const creditedTeam = creditedSlot >= 0 && m_sync.IsSlotOccupied(creditedSlot) ? TeamOf(creditedSlot) : -1;
    if (left.takingZone && creditedTeam >= 0 && creditedTeam != TeamOf(slot)) {
        stats->IncStopOpponentConquestZone(credited);
        m_sync.UpdateScore();
    }
}

// Gives -1 for a slot out of range, but does not test whether the slot is occupied; callers that
// need that must ask first.
int MatchGameplayEvents::TeamOf(int slot) const
{
    if (slot < 0 || slot >= kSlots)
        return -1;
    return m_sync.GetMatchStateBlock().players[slot].GetTeamSigned();
}

// The news value is used directly as the column, so its values must keep the table's order: zone 1
// with news 2 gives text 0x20077 and sound 5624. Zones beyond the third have no message and get -1
// for both.
MatchGameplayEvents::ZoneMessage MatchGameplayEvents::ZoneMessageOf(int zone, ZoneNews news)
{
    // By zone: under attack, being taken, taken by the local team, taken by the other team.
    static constexpr ZoneMessage kMessages[3][4] = {
        {{0x20079, 5569}, {0x20073, 5646}, {0x20076, 5613}, {0x2007C, 5536}},
        {{0x2007A, 5580}, {0x20074, 5657}, {0x20077, 5624}, {0x2007D, 5547}},
        {{0x2007B, 5591}, {0x20075, 5668}, {0x20078, 5635}, {0x2007E, 5558}},
    };
    if (zone < 0 || zone >= 3 || news < ZONE_UNDER_ATTACK || news > ZONE_CAPTURED_BY_THEM)
        return {-1, -1};
    return kMessages[zone][news];
}

void MatchGameplayEvents::ShowZoneMessage(int zone, ZoneNews news)
{
    ZoneMessage const m = ZoneMessageOf(zone, news);
    if (m.text >= 0 && onMessage)
        onMessage(m.text, m.sound);
}

// Judges an entry or exit from the local team's side and must run after the rules have updated the
// zone, since it relies on the new head counts. Without a local team of 0 or 1 it does nothing at
// all.
void MatchGameplayEvents::ZoneChanged(Character& character, int slot, int zone, bool entered)
{
    MatchModeState const& modes = m_sync.GetModes();
    int const ours = m_sync.GetLocalTeam();
    if (ours < 0 || ours > 1)
        return;
    int const own = modes.GetNumPlayerInConquestZone(ours, zone);
    int const other = modes.GetNumPlayerInConquestZone(1 - ours, zone);
    bool const oursInside = TeamOf(slot) == ours;
    bool const held = modes.GetConquestZoneTeam(zone) == ours;
    // A zone we hold is under attack when a single opponent is inside and none of ours. If one
    // player of each side stood there and ours leaves, the counts become 0 and 1 and the warning
    // appears.
    if (held && own == 0 && other == 1 && (!entered || !oursInside)) {
        ShowZoneMessage(zone, ZONE_UNDER_ATTACK);
        if (!entered && stats) {
            stats->IncEnterConquestZone(&character);
            m_sync.UpdateScore();
        }
    } else if (!held && own == 1 && other == 0 && (entered ? oursInside : !oursInside)) {
        // Reached when one of ours is alone in a zone we do not hold, either because he walked
        // into it empty or because the last opponent left.
        ShowZoneMessage(zone, ZONE_CAPTURING);
        if (!entered && stats) {
            int const local = m_sync.GetLocalPlayerId();
            // Here it was an opponent who left, so the credit goes to the local player, and only
            // if he is inside.
            if (local >= 0 && modes.IsInConquestZone(zone, local))
                stats->IncEnterConquestZone(m_world.GetCharacter(local));
            m_sync.UpdateScore();
        }
    }
    if (onObjectiveChanged)
        onObjectiveChanged();
    if (!entered && stats)
        stats->ResetConquestCooldown(&character);
}

// Tells the local player that a zone has changed hands; only a capture by his own team is counted
// in the statistics.
void MatchGameplayEvents::CaptureZoneMP(int team, int zone)
{
    int const ours = m_sync.GetLocalTeam();
    ShowZoneMessage(zone, team == ours ? ZONE_CAPTURED_BY_US : ZONE_CAPTURED_BY_THEM);
    if (team == ours && stats) {
        // Every player inside when his team took it.
        for (int slot = 0; slot < kSlots; ++slot)
            if (m_sync.GetModes().IsInConquestZone(zone, slot))
                if (Character* c = m_world.GetCharacter(slot))
                    stats->IncConquestZone(c);
    }
    if (onObjectiveChanged)
        onObjectiveChanged();
    m_sync.UpdateScore();
}

// Finds out who caused a script's event. A zone names the character that triggered it, and a
// destroyed device, itself a character, names its last attacker. Everything else, including a zone
// triggered by something that is no character, goes to the overload without a character.
bool MatchGameplayEvents::ScriptEvent(GameObject& source, int id)
{
    if (source.IsZone()) {
        if (Character* triggerer = Character::Cast(source.m_triggerer))
            return GameplayEventMP(triggerer, id, &source);
    } else if (Character* self = Character::Cast(&source); self && id == EVENT_DEVICE_DESTROYED) {
        return GameplayEventMP(Character::Cast(self->GetLastAttacker()), id, &source);
    }
    return GameplayEventMP(id, &source);
}

// Fires one charge: the one named by the hint if it qualifies, else the first spawned charge of
// this character found in the world. Finding none still returns true, so the event counts as
// handled.
bool MatchGameplayEvents::TriggerC4(Character& character, GameObject* hint)
{
    GameObject* charge = nullptr;
    // A client knows no owner of the host's charges: the host names the one it fired.
    if (hint && hint->m_metatype == kC4Metatype && !hint->IsUnspawned() &&
        (m_sync.IsClient() || hint->m_instigator == &character))
        charge = hint;
    World* world = character.m_world;
    if (!charge && world)
        for (GameObject* perk : world->GetPerks())
            if (perk && perk->m_metatype == kC4Metatype && !perk->IsUnspawned() && perk->m_instigator == &character) {
                // The first match in the world's list is taken, so with several charges placed
                // only a hint can single out another one.
                charge = perk;
                break;
            }
    if (!charge)
        return true;
    charge->Trigger(&character, kC4TriggerBit, &character);
    // Every other device fires its copy of the same charge.
    if (m_sync.IsServer())
        m_sync.SendTriggerC4(m_world.SlotOf(&character), m_world.NetworkIdOf(charge));
    return true;
}

// Translates a network message into an event and its object, then sends it through the same checks
// as a local event. An unknown character or a message without an event is refused.
bool MatchGameplayEvents::OnMatchMessage(int message, int networkId, int arg)
{
    Character* character = m_world.GetCharacter(networkId);
    if (!character)
        return false;
    int event = -1;
    GameObject* object = nullptr;
    if (message == kTriggerC4Message) {
        event = EVENT_TRIGGER_C4;
        // Only the host names the charge.
        if (m_sync.IsClient() && arg >= WorldSynchronizer::kFirstObjectId)
            object = m_world.GetNetworkObject(arg - WorldSynchronizer::kFirstObjectId);
    } else if (message >= kFirstKillStreakMessage && message < kFirstKillStreakMessage + 6) {
        // Message 45, for example, becomes the third kill-streak event.
        event = EVENT_KILLSTREAK_SATELLITE + message - kFirstKillStreakMessage;
    } else {
        event = MatchModeState::ReceiverEvent(message);
        // For these messages arg is an index among the level's objects of that kind; Run later
        // turns the object back into its index.
        switch (message) {
        case MatchModeState::MSG_ENTER_ZONE:
        case MatchModeState::MSG_LEAVE_ZONE: object = m_world.GetModeObject(MatchObjectKind::ConquestZone, arg); break;
        case MatchModeState::MSG_DEVICE_DESTROYED: object = m_world.GetModeObject(MatchObjectKind::SabotageDevice, arg); break;
        case MatchModeState::MSG_START_PLANT:
        case MatchModeState::MSG_BOMB_PLANTED: object = m_world.GetModeObject(MatchObjectKind::PlantZone, arg); break;
        default: break;
        }
        // The hill's crown travels as a capture: in that mode it is the crown's.
        if (event == EVENT_CAPTURE_FLAG && m_sync.GetSettings().GetGameMode() == Settings::GAME_MODE_KOTH)
            event = EVENT_CAPTURE_CROWN;
    }
    if (event < 0)
        return false;
    return GameplayEventMP(character, event, object);
}

// Forgets the last alarm, so that the coming match can sound its own, and drops death records left
// from the match before.
void MatchGameplayEvents::StartMP()
{
    m_lastMinuteMatch = -2;
    m_rules.GetBombRules().StartMatch();
    for (DeathRecord& d : m_deaths)
        d = {};
}

void MatchGameplayEvents::Update(int dt)
{
    // The alarm of a timed match's last minute, once a match (a next match arms it again).
    if (m_sync.GetSettings().GetTimeLimit() > 0 && !m_sync.IsInMatchLobby() && m_lastMinuteMatch != m_sync.GetMatchId() &&
        m_sync.GetTimeRemaining() < kLastMinuteMs) {
        // The match id is stored before the callback, so later frames of the same match find it
        // and do not raise the alarm again.
        m_lastMinuteMatch = m_sync.GetMatchId();
        if (onLastMinute)
            onLastMinute();
    }
    m_rules.Update(dt);
    // The beep is read after the rules have been updated, and only in the two bomb modes; -1 plays
    // nothing.
    int sound = -1;
    if (int const mode = m_sync.GetSettings().GetGameMode();
        mode == Settings::GAME_MODE_BOMB || mode == Settings::GAME_MODE_TIMED_DEFUSE)
        sound = m_rules.GetBombRules().LastBeep();
    if (sound >= 0 && onSound)
        onSound(sound);
}
