/*
 * Advances the objective modes each frame and carries out their events. Update picks one rule by
 * game mode; zone counts, owners and times live in the synchronizer's MatchModeState and flags in
 * its MatchWorld, while this class keeps the crown's timer, the local progress and the bomb rules.
 * Most event methods share one order: check mode, player and state, ask RequestGameplayMessage,
 * and change state once it returns nonzero. ApplyEvent sends messages from other devices through
 * the same methods.
 */
#include "Multiplayer/Match/MatchModeRules.h"

#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

void MatchModeRules::Update(int dt)
{
    if (m_sync.IsMatchFinished())
        return;
    int const mode = m_sync.GetSettings().GetGameMode();
    // Every mode but conquest and the hill falls to the bomb rules.
    if (mode == MultiplayerMatchSettings::GAME_MODE_CONQUEST)
        UpdateConquest();
    else if (mode == MultiplayerMatchSettings::GAME_MODE_KOTH)
        UpdateKoth(dt);
    else
        m_bomb.Update(dt);
}

void MatchModeRules::UpdateConquest()
{
    MatchModeState& modes = m_sync.GetModes();
    std::int32_t const now = m_sync.GetTimeMs();
    int const local = m_sync.GetLocalPlayerId();
    // Worked out afresh each frame, so the value falls back to -1 as soon as the local player
    // leaves a filling zone or an opponent joins him there.
    m_progress = -1;
    for (int i = 0; i < MatchModeState::kZones; ++i) {
        int const a = modes.GetNumPlayerInConquestZone(0, i);
        int const b = modes.GetNumPlayerInConquestZone(1, i);
        int const owner = modes.GetConquestZoneTeam(i);
        // Held means owned with no opponent inside; the owners need not be there. With owner 0, a
        // = 0 and b = 0 it is held, with b = 1 team 1 is capturing, and with a = 1 and b = 1 it
        // stands still.
        bool const held = owner >= 0 && (owner == 0 ? b : a) == 0;
        if (held) {
            modes.UpdateConquestZoneTime(i, 1.0f, now);
            if (modes.GetConquestZoneTime(i) > kHoldPointMs - 1) {
                if (!m_sync.IsClient())
                    m_sync.IncConquestScore(i, owner, 1);
                // The surplus is carried over instead of cleared: 5016 ms leaves 16 for the next
                // point. Clients subtract as well, so their clocks keep the host's rhythm.
                modes.SetConquestZoneTime(i, modes.GetConquestZoneTime(i) - kHoldPointMs);
            }
        } else if ((a > 0) != (b > 0)) {
            // One of the counts is zero here, so a + b is the size of the capturing team. One
            // player fills at rate 1.0 and needs 10 seconds; three fill at 1 + 0.5 * 2 = 2.0 and
            // need 5.
            modes.UpdateConquestZoneTime(i, 1.0f + 0.5f * float(a + b - 1), now);
            if (modes.GetConquestZoneTime(i) > kCaptureMs - 1) {
                if (!m_sync.IsClient())
                    CaptureZone(a > 0 ? 0 : 1, i);
                // The reset runs on every device. On the host it follows the change of owner, so
                // the new owner's hold time starts from zero.
                modes.ResetConquestZoneTime(i, now);
            }
            // A zone time of 7500 ms shows as 75 percent.
            if (modes.IsInConquestZone(i, local))
                m_progress = modes.GetConquestZoneTime(i) * 100 / kCaptureMs;
        } else {
            // Nobody, or both teams: the zone's time stands still, and the stamp follows so that
            // the standstill is not counted later.
            modes.UpdateConquestZoneTime(i, 0.0f, now);
        }
    }
}

void MatchModeRules::CaptureZone(int team, int zone)
{
    // The owner is set before anyone is told, so whatever the world does on hearing of the capture
    // already finds the new owner.
    m_sync.GetModes().SetConquestZoneTeam(zone, team);
    m_sync.SendCaptureZone(team, zone);
    // The host's world hears of it as the others' do from the message.
    m_sync.GetWorld().CaptureZone(team, zone);
}

void MatchModeRules::UpdateKoth(int dt)
{
    // The timer also runs down while nobody carries the crown and may go far below zero;
    // CrownTaken makes up for that on the host.
    m_kothTimer -= dt;
    MatchFlagRecord const crown = m_sync.GetWorld().FlagState(-1);
    if (crown.kind != MatchFlagRecord::CARRIED || m_kothTimer > 0)
        return;
    if (!m_sync.IsClient())
        m_sync.IncKotHScore(crown.carrier, 1);
    // The interval starts over in full, without the carry-over that conquest zones have.
    m_kothTimer = kKothPointMs;
}

void MatchModeRules::CrownTaken()
{
    // Without this the host would find an expired timer on the next frame and give a point for
    // merely picking the crown up. A client gives no points and lets UpdateKoth restart its timer.
    if (!m_sync.IsClient())
        m_kothTimer = kKothPointMs;
}

bool MatchModeRules::ZoneEventAllowed(int player) const
{
    // The slot's occupancy is settled here because both callers go on to index players with it.
    return !m_sync.IsHostAlone() && m_sync.GetSettings().GetGameMode() == MultiplayerMatchSettings::GAME_MODE_CONQUEST &&
           !m_sync.IsMatchFinished() && m_sync.IsSlotOccupied(player);
}

bool MatchModeRules::EnterConquestZone(int player, int zone)
{
    // Entering needs a living player. Leaving has no such test, so a player who has just died can
    // still be taken out of his zones.
    if (!ZoneEventAllowed(player) || m_sync.GetWorld().Health(player) <= 0)
        return false;
    if (m_sync.RequestGameplayMessage(player, 10, zone, true) == 0)
        return false;
    int const team = m_sync.GetMatchStateBlock().players[player].GetTeamSigned();
    m_sync.GetModes().AddPlayerInConquestZone(zone, player, team, m_sync.GetTimeMs());
    return true;
}

bool MatchModeRules::LeaveConquestZone(int player, int zone, bool request)
{
    if (!ZoneEventAllowed(player))
        return false;
    // With request false no message is sent and the player is removed on this device at once.
    if (request && m_sync.RequestGameplayMessage(player, 11, zone, true) == 0)
        return false;
    int const team = m_sync.GetMatchStateBlock().players[player].GetTeamSigned();
    m_sync.GetModes().RemovePlayerInConquestZone(zone, player, team, m_sync.GetTimeMs());
    return true;
}

// Flags ----------------------------------------------------------------------------------------

int MatchModeRules::FlagTeam(int player, bool own) const
{
    // For a player of team 0, own gives flag 0 and otherwise flag 1. On the hill both give -1, a
    // valid flag index, so callers must compare with -2 to detect a refusal.
    int const mode = m_sync.GetSettings().GetGameMode();
    if ((mode != MultiplayerMatchSettings::GAME_MODE_CTF && mode != MultiplayerMatchSettings::GAME_MODE_KOTH) ||
        m_sync.IsMatchFinished() || !m_sync.IsSlotOccupied(player))
        return -2;
    if (mode == MultiplayerMatchSettings::GAME_MODE_KOTH)
        return -1;
    int const team = m_sync.GetMatchStateBlock().players[player].GetTeamSigned();
    if (team < 0)
        return -2;
    return own ? team : 1 - team;
}

bool MatchModeRules::CaptureFlag(int player)
{
    int const flag = FlagTeam(player, false);
    if (flag == -2 || m_sync.IsHostAlone())
        return false;
    MatchWorld& world = m_sync.GetWorld();
    MatchFlagRecord const state = world.FlagState(flag);
    // A flag can be taken from its base or from the ground, but not out of another player's hands.
    if (state.kind == MatchFlagRecord::NONE || state.kind == MatchFlagRecord::CARRIED || world.Health(player) <= 0)
        return false;
    if (m_sync.RequestGameplayMessage(player, flag == -1 ? 7 : 0, -1, true) == 0)
        return false;
    world.ApplyFlagState(flag, {MatchFlagRecord::CARRIED, static_cast<std::uint8_t>(player), 255, {}});
    if (flag == -1)
        CrownTaken();
    return true;
}

bool MatchModeRules::RescueFlag(int player)
{
    int const flag = FlagTeam(player, true);
    // This turns away the crown (-1) along with -2, as the crown has no base to go home to.
    if (flag < 0 || m_sync.IsHostAlone())
        return false;
    MatchWorld& world = m_sync.GetWorld();
    // Only a flag lying free: carried or at home it has an owner.
    if (world.FlagState(flag).kind != MatchFlagRecord::FREE || world.Health(player) <= 0)
        return false;
    if (m_sync.RequestGameplayMessage(player, 1, -1, true) == 0)
        return false;
    world.ApplyFlagState(flag, {MatchFlagRecord::AT_BASE, 255, 255, {}});
    return true;
}

bool MatchModeRules::ReturnFlagCompleted(int player)
{
    int const flag = FlagTeam(player, false);
    if (flag == -2 || m_sync.IsHostAlone())
        return false;
    MatchWorld& world = m_sync.GetWorld();
    MatchFlagRecord const state = world.FlagState(flag);
    // The flag must be in this player's own hands. Once it is back at its base a repeated request
    // fails here, so one return cannot score twice.
    if (state.kind != MatchFlagRecord::CARRIED || state.carrier != player || world.Health(player) <= 0)
        return false;
    if (m_sync.RequestGameplayMessage(player, 4, -1, true) == 0)
        return false;
    world.ApplyFlagState(flag, {MatchFlagRecord::AT_BASE, 255, 255, {}});
    m_sync.AddGameObjectivePoint(player);
    return true;
}

bool MatchModeRules::DropFlag(int player)
{
    int const flag = FlagTeam(player, false);
    if (flag == -2)
        return false;
    m_kothTimer = 0;
    MatchWorld& world = m_sync.GetWorld();
    MatchFlagRecord const state = world.FlagState(flag);
    // Keeps the flag where it is when the player who died or left was not the one holding it.
    if (state.kind != MatchFlagRecord::CARRIED || state.carrier != player)
        return false;
    world.ApplyFlagState(flag, {MatchFlagRecord::FREE, 255, 255, world.CharacterPosition(player)});
    return true;
}

bool MatchModeRules::ApplyEvent(int message, int player, int arg)
{
    // A crown taken on the hill arrives as the flag's capture event; FlagTeam then picks the crown
    // from the game mode.
    switch (MatchModeState::ReceiverEvent(message)) {
    case MatchGameplayEvents::EVENT_CAPTURE_FLAG:
        return CaptureFlag(player);
    case MatchGameplayEvents::EVENT_RESCUE_FLAG:
        return RescueFlag(player);
    // Both return messages run the same method, which checks the carrier itself.
    case MatchGameplayEvents::EVENT_RETURN_FLAG:
    case MatchGameplayEvents::EVENT_RETURN_FLAG_COMPLETED:
        return ReturnFlagCompleted(player);
    case MatchGameplayEvents::EVENT_ENTER_ZONE:
        return EnterConquestZone(player, arg);
    case MatchGameplayEvents::EVENT_LEAVE_ZONE:
        return LeaveConquestZone(player, arg, true);
    case MatchGameplayEvents::EVENT_START_DEFUSE:
        return m_bomb.StartDefuseBomb(player);
    case MatchGameplayEvents::EVENT_CANCEL_DEFUSE:
        return m_bomb.CancelDefuseBomb(player);
    case MatchGameplayEvents::EVENT_DEVICE_DESTROYED:
        return SabotageCompleted(player, arg);
    case MatchGameplayEvents::EVENT_PICK_BOMB:
        return m_bomb.PickBomb(player);
    case MatchGameplayEvents::EVENT_START_PLANT:
        return m_bomb.StartPlantBomb(player, arg);
    case MatchGameplayEvents::EVENT_BOMB_PLANTED:
        return m_bomb.BombPlanted(player, arg);
    case MatchGameplayEvents::EVENT_CANCEL_PLANT:
        return m_bomb.CancelPlantBomb(player);
    default:
        // The other modes' events are the world's to judge.
        return true;
    }
}

bool MatchModeRules::SabotageCompleted(int player, int device)
{
    // The device index may come straight from a message, so it is checked against the world's
    // count before the request and the synchronizer use it.
    if (m_sync.GetSettings().GetGameMode() != MultiplayerMatchSettings::GAME_MODE_SABOTAGE || m_sync.IsHostAlone() ||
        device < 0 || device >= m_sync.GetWorld().ModeObjectCount(MatchObjectKind::SabotageDevice))
        return false;
    if (m_sync.RequestGameplayMessage(player, 14, device, true) == 0)
        return false;
    m_sync.SabotageCompleted(device);
    return true;
}
