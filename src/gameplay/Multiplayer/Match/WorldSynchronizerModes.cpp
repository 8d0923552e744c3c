// The game modes' part of the synchronizer: objective events, zone captures, VIPs, the nuke and
// the reset of the modes' objects for a new match.
#include "Multiplayer/Match/WorldSynchronizer.h"

#include "Core/Sys.h"
#include "Multiplayer/Net/Comms.h"

#include <vnf/base/ByteReader.h>
#include <vnf/base/ByteWriter.h>

// Turns a world event into the network message that the current game mode gives it. It returns 0
// when the mode has no message for the event, when the match is already finished on the direct
// path, or when the world declines the event. Otherwise the request goes through RequestMessage,
// whose result is handed back.
int WorldSynchronizer::RequestGameplayMessage(int player, int worldEvent, int arg, bool hostOnly)
{
    MatchModeState::EventRoute const route = MatchModeState::RouteEvent(worldEvent, m_settings.GetGameMode());
    if (route.message == 0)
        return 0;
    // An event whose route takes no argument carries -1, whatever the caller passed.
    int const sentArg = route.hasArgument ? arg : -1;
    bool const killStreak = worldEvent >= 20 && worldEvent <= 25;
    // Kill streaks the host grants itself and its own C4 need no round trip.
    if (IsHostRole() && ((killStreak && hostOnly) || worldEvent == 27)) {
        // This path bypasses RequestMessage, so a finished match has to be turned away here.
        if (IsMatchFinished())
            return 0;
        return m_world.GameplayEvent(route.message, player, sentArg) ? 1 : 0;
    }
    return RequestMessage(player, route.message, sentArg);
}

// Clears the mode state and the level's mode objects first, then brings back what the current mode
// uses. Random choices are made by the host role alone, and they come after m_modes.Reset, which
// would otherwise wipe them.
void WorldSynchronizer::ResetGameModeElements()
{
    int const mode = m_settings.GetGameMode();
    // VIPs and the first sabotage device wait for a host with company; the timed-defuse bomb below
    // is picked even when the host is alone.
    bool const hostDecides = IsHostRole() && !IsHostAlone();
    m_modes.Reset();
    m_world.UnspawnSabotageDevices();
    m_world.ShowBombObjects(mode == MultiplayerMatchSettings::GAME_MODE_BOMB && !IsHostAlone());
    m_world.ShowConquestZones(mode == MultiplayerMatchSettings::GAME_MODE_CONQUEST);
    if (IsHostRole()) {
        if (mode == MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE) {
            int const bombs = m_world.ModeObjectCount(MatchObjectKind::Bomb);
            // The count is tested first because a remainder by zero is undefined. With 3 bombs, a
            // random value of 7 picks bomb 1.
            if (bombs > 0)
                m_modes.SetBombIndex(int(m_random() % unsigned(bombs)), bombs);
        }
        if (mode == MultiplayerMatchSettings::GAME_MODE_VIP && hostDecides) {
            ChooseVip(0);
            ChooseVip(1);
        }
        if (mode == MultiplayerMatchSettings::GAME_MODE_SABOTAGE && hostDecides &&
            m_world.ModeObjectCount(MatchObjectKind::SabotageDevice) > 0)
            m_world.SpawnSabotageDevice(0, SabotageHealth());
    }
    ScoresChanged();
}

// Collects the occupied slots of the team, then draws one of them. With slots 2, 5 and 9
// collected, a random value of 10 gives index 1, so slot 5. A team without players gets -1.
void WorldSynchronizer::ChooseVip(int team)
{
    int players[kMaxPlayers];
    int count = 0;
    for (int i = 0; i < m_highWater; ++i)
        if (m_slots[i].occupied && m_block.players[i].GetTeamSigned() == team)
            players[count++] = i;
    m_modes.SetVip(team, count > 0 ? players[m_random() % unsigned(count)] : -1);
}

bool WorldSynchronizer::IsVIP(int player) const
{
    if (!IsSlotOccupied(player))
        return false;
    // A player without a team has a negative number here, which must not reach GetVip as an index.
    int const team = m_block.players[player].GetTeamSigned();
    return team >= 0 && m_modes.GetVip(team) == player;
}

void WorldSynchronizer::SendVip()
{
    if (!IsServer())
        return;
    m_out.clear();
    // Both teams travel in one message, -1 included, so a receiver replaces its whole choice at
    // once.
    vnf::ByteWriter(m_out).u8(MSG_VIP).i32(m_modes.GetVip(0)).i32(m_modes.GetVip(1));
    Send(true, Comms::kAllSlots);
}

void WorldSynchronizer::OnVip(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (IsServer()) {
        Refuse("VIP choice", sender, 0);
        return;
    }
    vnf::ByteReader r(data, len);
    r.u8();
    // A braced list is evaluated left to right, so the two reads keep the order in which SendVip
    // wrote them.
    int const vip[2] = {r.i32(), r.i32()};
    // Both values are tested before either is stored, so a malformed message leaves the previous
    // VIPs in place.
    for (int v : vip) {
        if (!r.ok() || v < -1 || v >= kMaxPlayers) {
            Malformed(MSG_VIP, sender);
            return;
        }
    }
    m_modes.SetVip(0, vip[0]);
    m_modes.SetVip(1, vip[1]);
}

void WorldSynchronizer::SendCaptureZone(int team, int zone)
{
    // The range test also guarantees that the casts to one byte below lose nothing.
    if (!IsServer() || team < 0 || team > 1 || zone < 0 || zone >= MatchModeState::kZones)
        return;
    m_out.clear();
    vnf::ByteWriter(m_out)
        .u8(MSG_CAPTURE_ZONE)
        .i32(m_matchId)
        .i32(m_revision)
        .u8(static_cast<std::uint8_t>(team))
        .u8(static_cast<std::uint8_t>(zone));
    Send(true, Comms::kAllSlots);
}

// Shared reader of the capture and conquest-score messages, which have the same head. It fills m
// and returns true only if the fields are in range; whether the match and revision are current is
// left to the caller.
bool WorldSynchronizer::ReadZoneMessage(std::uint8_t const* data, unsigned len, unsigned char sender, char const* what,
                                        ZoneMessage& m)
{
    // Zones change hands and score by the host's word only.
    if (IsServer()) {
        Refuse(what, sender, 0);
        return false;
    }
    vnf::ByteReader r(data, len);
    int const id = r.u8();
    m.matchId = r.i32();
    m.revision = r.i32();
    m.team = r.u8();
    m.zone = r.u8();
    if (id == MSG_INC_CONQUEST_SCORE)
        m.points = r.i8();
    // A capture acts on a zone object of the level, so the level's own count limits it too. A
    // score needs only a valid zone number.
    int const zones = id == MSG_CAPTURE_ZONE ? m_world.ModeObjectCount(MatchObjectKind::ConquestZone) : MatchModeState::kZones;
    if (!r.ok() || m.team > 1 || m.zone >= MatchModeState::kZones || m.zone >= zones) {
        Malformed(id, sender);
        return false;
    }
    return true;
}

void WorldSynchronizer::OnCaptureZone(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    ZoneMessage m;
    if (!ReadZoneMessage(data, len, sender, "zone capture", m))
        return;
    // A capture from another match or from an older revision is dropped; a newer revision than
    // ours is accepted.
    if (m.matchId != m_matchId || m.revision < m_revision)
        return;
    m_modes.SetConquestZoneTeam(m.zone, m.team);
    m_world.CaptureZone(m.team, m.zone);
}

void WorldSynchronizer::LaunchNuke(int player)
{
    if (!IsSlotOccupied(player))
        return;
    // The flag on the player is what GetNukeTeam, IsWinner and the ranking later look for; the
    // launch time is kept apart in m_modes.
    m_block.players[player].SetNuke(true);
    m_modes.LaunchNuke(m_timeMs);
}

bool WorldSynchronizer::IsNukeLaunched() const
{
    // A negative time means no launch, so a launch at time 0 still counts.
    return m_modes.GetNukeLaunchTime() >= 0;
}

// The first flagged slot decides. The result is -1 when nobody launched, and negative too when the
// launcher has no team.
int WorldSynchronizer::GetNukeTeam() const
{
    for (int i = 0; i < m_highWater; ++i)
        if (m_slots[i].occupied && m_block.players[i].GetNuke())
            return m_block.players[i].GetTeamSigned();
    return -1;
}
