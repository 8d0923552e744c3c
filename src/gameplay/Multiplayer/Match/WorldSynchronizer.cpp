/*
 * Keeps one multiplayer match the same on all devices, with the host's copy of the scores, teams,
 * phase and clock as the one that counts. Update drains the network queue through Dispatch, whose
 * handlers check the sender before they touch the world. Game code enters through the Request
 * methods: the host role acts at once, while a client sends a message and waits for the host's
 * answer. The match id and revision sort out late news, and outgoing messages are built in the
 * shared buffer m_out, so a sender must clear it, fill it and call Send before another one starts.
 */
#include "Multiplayer/Match/WorldSynchronizer.h"

#include "Core/MatchErrors.h"
#include "Core/Sys.h"
#include "Multiplayer/Net/Comms.h"

#include <vnf/base/ByteReader.h>
#include <vnf/base/ByteWriter.h>

#include <cmath>
#include <cstring>

namespace {

// Dispatch drops these ids silently before its switch, so they raise neither the malformed nor the
// refused count. Ids above MSG_LAST end here too.
bool IsIgnoredId(unsigned id)
{
    return id == 12 || id == 19 || id == 22 || id == 28 || id > WorldSynchronizer::MSG_LAST;
}

} // namespace

void WorldSynchronizer::MatchStateBlock::Reset()
{
    for (MatchState& s : players)
        s.Reset();
    teamScore[0] = teamScore[1] = 0;
    // -1 marks a clock that has not been set. Update only counts down values above zero, so it
    // stays -1 until a match start or the host's state fills it.
    timeRemaining = -1;
    phase = PHASE_LOBBY;
}

// Without a Comms object the device plays alone as player 0. With one, the connection id is the
// player's slot, and a negative id means a device that hosts without a player of its own, which is
// why the code tests m_localPlayer before using it as an index.
WorldSynchronizer::WorldSynchronizer(MatchWorld& world, Comms* comms, MultiplayerMatchSettings const& settings)
    : m_world(world), m_comms(comms), m_settings(settings)
{
    m_out.reserve(kMessageCapacity);
    m_block.Reset();
    m_localPlayer = m_comms ? m_comms->GetConnectionId() : 0;
}

WorldSynchronizer::~WorldSynchronizer() = default;

// True only with a connection. A game without Comms is neither server nor client, so use this
// where something is to be sent or received and IsHostRole where the rules are to be decided.
bool WorldSynchronizer::IsServer() const
{
    return m_comms && m_comms->m_host;
}

bool WorldSynchronizer::IsClient() const
{
    return m_comms && !m_comms->m_host;
}

// The side that decides the rules: the network host, or a device playing without any connection.
bool WorldSynchronizer::IsHostRole() const
{
    return !m_comms || m_comms->m_host;
}

bool WorldSynchronizer::IsHostAlone() const
{
    return m_comms && IsServer() && m_hostAlone;
}

int WorldSynchronizer::GetPlayerCount() const
{
    int n = 0;
    // Slots at or above m_highWater are empty by its definition, so the loop can stop there.
    for (int i = 0; i < m_highWater; ++i)
        n += m_slots[i].occupied ? 1 : 0;
    return n;
}

bool WorldSynchronizer::IsTeamMode() const
{
    auto const mode = m_settings.GetGameMode();
    return mode != MultiplayerMatchSettings::GAME_MODE_DEATHMATCH && mode != MultiplayerMatchSettings::GAME_MODE_KOTH;
}

// Maps a sending device to the player it may speak for. On the host, device n owns player n + 1,
// because player 0 is the host's own: device 3 gives player 4. A device beyond the last slot gives
// -1, and since ids read from a message are never negative, comparing them with -1 or -2 always
// fails.
int WorldSynchronizer::SenderPlayer(unsigned char sender) const
{
    if (!m_comms)
        return -1;
    // On a client everything comes from the host (device 0), which speaks for any player.
    if (!m_comms->m_host)
        return sender == 0 ? -2 : -1;
    return sender + 1 < kMaxPlayers ? sender + 1 : -1;
}

// For a message that reads well but that its sender had no right to send. It only counts and logs;
// the caller still has to return.
void WorldSynchronizer::Refuse(char const* what, unsigned char sender, int detail)
{
    ++m_refused;
    sys::println("WorldSynchronizer: refused %s from device %u (%d)", what, unsigned(sender), detail);
}

void WorldSynchronizer::Malformed(int id, unsigned char sender)
{
    ++m_malformed;
    sys::println("WorldSynchronizer: malformed message %d from device %u, ignored", id, unsigned(sender));
}

// Sends whatever m_out holds. An empty message or one above kMessageCapacity is dropped whole, not
// cut, and without a connection the call does nothing, so the solo game can run the same code
// paths.
void WorldSynchronizer::Send(bool reliable, unsigned char destination)
{
    if (!m_comms || m_out.empty() || m_out.size() > kMessageCapacity)
        return;
    m_comms->PutCustomMessageInQueue(m_out.data(), static_cast<unsigned>(m_out.size()), destination, reliable);
}

void WorldSynchronizer::SendToHostOrAll(bool reliable)
{
    // Device 0 is the host, so a client's message goes there alone.
    Send(reliable, IsServer() ? Comms::kAllSlots : 0);
}

// Sets m_highWater to one past the last occupied slot: with slots 0 and 4 taken it becomes 5. It
// has to run after each change of an occupied flag, since several loops stop at it.
void WorldSynchronizer::UpdateHighWater()
{
    m_highWater = 0;
    for (int i = 0; i < kMaxPlayers; ++i)
        if (m_slots[i].occupied)
            m_highWater = i + 1;
}

// Picks the side for a newcomer. With 3 players against 2 he goes to team 1, and with equal sides
// to team 0. Returns -1 outside team modes and when neither side is within the limit; SpawnPlayer
// tells the two cases apart by asking IsTeamMode again.
int WorldSynchronizer::DistributeNextTeam() const
{
    if (!IsTeamMode())
        return -1;
    int count[2] = {0, 0};
    for (int i = 0; i < kMaxPlayers; ++i) {
        int const t = m_block.players[i].GetTeamSigned();
        if (m_slots[i].occupied && t >= 0)
            ++count[t];
    }
    // The smaller side, unless it holds more than the match's largest number of players.
    int const most = m_settings.GetMaxPlayers();
    int const team = count[1] < count[0] ? 1 : 0;
    if (count[team] <= most)
        return team;
    return count[1 - team] <= most ? 1 - team : -1;
}

// Counts against kTeamCapacity, not the match's player limit that DistributeNextTeam uses. A
// player already on the team is counted as well, so a caller that lets him ask for his own side
// must test that first.
bool WorldSynchronizer::HasRoomInTeam(int team) const
{
    int count = 0;
    for (int i = 0; i < kMaxPlayers; ++i)
        if (m_slots[i].occupied && m_block.players[i].GetTeamSigned() == team)
            ++count;
    return count < kTeamCapacity;
}

// Fills a slot and creates its character. A negative team asks for automatic placement. An
// occupied slot is left as it is and still returns true, so calling twice does no harm. The slot's
// info must be stored beforehand, because the character's name is read from it.
bool WorldSynchronizer::SpawnPlayer(int id, int team)
{
    if (id < 0 || id >= kMaxPlayers)
        return false;
    if (!m_slots[id].occupied) {
        if (team < 0) {
            team = DistributeNextTeam();
            // No side has room for him: he stays out of the match.
            if (team < 0 && IsTeamMode())
                return false;
        }
        // Stored before the spawn: the local player's first spawn loads his team's voices.
        m_block.players[id].SetState(1);
        // State and team go in ahead of SpawnCharacter and are taken back if it fails, so a
        // refused player leaves no trace in the block that is sent to clients.
        m_block.players[id].SetTeam(team);
        if (!m_world.SpawnCharacter(id, team)) {
            m_block.players[id].SetTeam(-1);
            m_block.players[id].SetState(0);
            return false;
        }
        // Named before the scores change: the new sides make the HUD's tags again, and a
        // character without a name gets none.
        m_world.SetCharacterName(id, m_slots[id].info.name);
        m_slots[id].occupied = true;
        // A player has come, so the idle countdown of a host without its own player ends; Update
        // ignores a negative timer.
        m_hostIdleTimer = -1;
        // The result lists the newcomer (the lobby asks for it at once).
        ScoresChanged();
    }
    UpdateHighWater();
    return true;
}

// Takes the character out of the world, then empties the slot and its part of the match state.
// Does nothing for an empty slot. Setting m_playersChanged makes the host publish the new list at
// the end of the same Update when the removal happens inside it.
void WorldSynchronizer::RemovePlayer(int id)
{
    if (!IsSlotOccupied(id))
        return;
    m_world.RemoveCharacter(id);
    bool const wasVip = IsVIP(id);
    // Must come before the block entry is reset, since the team is read from there. SendVip waits
    // until the slot is empty and the scores are updated.
    if (wasVip)
        m_modes.SetVip(m_block.players[id].GetTeamSigned(), -1);
    m_slots[id] = Slot{};
    m_block.players[id].Reset();
    UpdateHighWater();
    m_playersChanged = true;
    ScoresChanged();
    if (wasVip)
        SendVip();
}

// Settings -------------------------------------------------------------------------------------

void WorldSynchronizer::EncodeSettings(int matchId, int revision, MultiplayerMatchSettings const& s, std::uint8_t out[12])
{
    // All twelve bytes are copied first and the first seven then overwritten, so only the last
    // five still hold the settings' own bytes.
    std::memcpy(out, s.Bytes(), 12);
    int const world = s.GetWorldId();
    // A map index travels instead of the world id. A negative id is passed through as it is, so -1
    // goes out as FF FF FF.
    int const level = world < 0 ? world : WorldIdToMapIndex(world);
    // The first seven bytes carry the match, the revision and a 24-bit map index.
    vnf::ByteWriter(out, 7)
        .u16(static_cast<std::uint16_t>(matchId))
        .u16(static_cast<std::uint16_t>(revision))
        .u16(static_cast<std::uint16_t>(level))
        .u8(static_cast<std::uint8_t>(level >> 16));
}

// Reverse of EncodeSettings. The outputs are written only after the map has been accepted, so a
// false return leaves the caller's values untouched.
bool WorldSynchronizer::DecodeSettings(std::uint8_t const in[12], int& matchId, int& revision, MultiplayerMatchSettings& s)
{
    int level = in[4] | in[5] << 8 | in[6] << 16;
    // Extends the sign of the 24-bit value: FF FF FF reads as 0xFFFFFF, and taking away 0x1000000
    // gives -1, which means no map.
    if (level & 0x800000)
        level -= 0x1000000;
    int worldId = -1;
    if (level >= 0) {
        worldId = MapIndexToWorldId(level);
        // A map none of the seven would load nothing: keep the settings we have.
        if (worldId < 0)
            return false;
    }
    matchId = static_cast<std::int16_t>(in[0] | in[1] << 8);
    revision = static_cast<std::int16_t>(in[2] | in[3] << 8);
    // The raw bytes go in first and the world id after them, because the first seven bytes hold
    // the match header and not settings.
    s.SetBytes(in);
    s.SetWorldId(worldId);
    return true;
}

void WorldSynchronizer::SendSettings(unsigned char destination)
{
    std::uint8_t bytes[12];
    EncodeSettings(m_matchId, m_revision, m_settings, bytes);
    m_out.clear();
    vnf::ByteWriter(m_out).u8(MSG_SYNC_SETTINGS).bytes(bytes, 12);
    Send(true, destination);
}

void WorldSynchronizer::OnRequestSettings(unsigned char sender)
{
    if (!IsServer())
        return;
    SendSettings(sender);
}

// Client side only. Decodes into a copy, so that a bad message changes nothing, then takes over
// the settings and the match id.
void WorldSynchronizer::OnSyncSettings(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (IsServer()) {
        Refuse("settings", sender, 0);
        return;
    }
    vnf::ByteReader r(data, len);
    r.u8();
    std::uint8_t bytes[12];
    if (!r.bytes(bytes, sizeof bytes)) {
        Malformed(MSG_SYNC_SETTINGS, sender);
        return;
    }
    int matchId = 0;
    int revision = 0;
    MultiplayerMatchSettings s = m_settings;
    if (!DecodeSettings(bytes, matchId, revision, s)) {
        Malformed(MSG_SYNC_SETTINGS, sender);
        return;
    }
    m_settings = s;
    // Kept because m_matchId is overwritten before the question of following the host is decided.
    // The callback also runs first, so the next match starts with the settings already taken.
    int const previous = m_matchId;
    // A new match counts its match-state revisions from the start again.
    if (matchId != m_matchId)
        m_revision = 0;
    m_matchId = matchId;
    if (onSettingsTaken)
        onSettingsTaken();
    // The host has moved on to another match: this device follows it there (one that has
    // heard of no match yet only takes the settings).
    if (previous >= 0 && matchId != previous)
        StartNextMatch();
}

// Match state ----------------------------------------------------------------------------------

void WorldSynchronizer::EncodeBlock(MatchStateBlock const& block, std::uint8_t out[kStateBlockSize])
{
    std::vector<std::uint8_t> v;
    v.reserve(kStateBlockSize);
    vnf::ByteWriter w(v);
    for (MatchState const& s : block.players)
        w.u32(s.a).u32(s.b);
    w.i16(block.teamScore[0]).i16(block.teamScore[1]).i32(block.timeRemaining).u8(block.phase);
    std::memcpy(out, v.data(), kStateBlockSize);
}

void WorldSynchronizer::DecodeBlock(std::uint8_t const in[kStateBlockSize], MatchStateBlock& block)
{
    vnf::ByteReader r(in, kStateBlockSize);
    for (MatchState& s : block.players) {
        s.a = r.u32();
        s.b = r.u32();
    }
    block.teamScore[0] = r.i16();
    block.teamScore[1] = r.i16();
    block.timeRemaining = r.i32();
    block.phase = r.u8();
}

// Appends to m_out without clearing it, because the host places the list at the end of a match
// state. Each record takes 21 bytes: slot, 16 for the name, 4 for the bits. There is no count; the
// reader goes on until the message ends, so nothing may follow the list.
void WorldSynchronizer::EncodePlayerInfos()
{
    vnf::ByteWriter w(m_out);
    w.u8(MSG_SYNC_PLAYER_INFO);
    for (int i = 0; i < m_highWater; ++i) {
        if (!m_slots[i].occupied)
            continue;
        // Only the host's copy of all slots travels: a client sends its own.
        if (!IsServer() && i != m_localPlayer)
            continue;
        w.u8(static_cast<std::uint8_t>(i)).bytes(m_slots[i].info.name, 16).u32(m_slots[i].info.bits);
    }
}

// Hands the teams of the block to the characters, and notices whether any side or outfit differs
// from the last call.
void WorldSynchronizer::ApplyTeamsToWorld()
{
    bool changed = false;
    for (int i = 0; i < kMaxPlayers; ++i) {
        int faction = 0;
        if (m_slots[i].occupied && i < m_highWater) {
            MatchState const& state = m_block.players[i];
            m_world.SetCharacterTeam(i, state.GetTeamSigned());
            if (m_world.HasCharacter(i))
                faction = (state.GetTeamSigned() + 2) * 32 + state.GetModel();
        }
        changed = changed || faction != m_appliedFactions[i];
        m_appliedFactions[i] = faction;
    }
    // Only a real change: every score change passes here too, and making the tags again
    // hides them for a moment. The result's sides change with them (the lobby asks at once).
    if (!changed)
        return;
    ScoresChanged();
    if (onFactionsChanged)
        onFactionsChanged();
}

void WorldSynchronizer::EncodeSyncMatchState()
{
    std::uint8_t block[kStateBlockSize];
    EncodeBlock(m_block, block);
    // Each message built gets a higher revision, even one meant for a single device. Clients drop
    // a state whose revision is below the last they took, so an overtaken message cannot bring
    // back old scores.
    ++m_revision;
    vnf::ByteWriter(m_out)
        .u8(MSG_SYNC_MATCH_STATE)
        .i32(m_matchId)
        .i32(m_revision)
        .bytes(block, kStateBlockSize)
        .u8(static_cast<std::uint8_t>(m_settings.GetGameMode()));
    {
        vnf::ByteWriter w(m_out);
        m_modes.WriteRecords(w, m_settings.GetGameMode(), m_world);
    }
    EncodePlayerInfos();
}

void WorldSynchronizer::SendMatchState(unsigned char destination)
{
    // Every change of the block is published: the characters take their teams here.
    ApplyTeamsToWorld();
    if (!IsServer())
        return;
    m_out.clear();
    EncodeSyncMatchState();
    Send(true, destination);
}

// Settings and full match state travel in one message, so a client never reads the new match's
// records with the old match's mode.
void WorldSynchronizer::SendNextMatchSettings()
{
    ApplyTeamsToWorld();
    if (!IsServer())
        return;
    std::uint8_t bytes[12];
    EncodeSettings(m_matchId, m_revision, m_settings, bytes);
    m_out.clear();
    vnf::ByteWriter(m_out).u8(MSG_NEXT_MATCH).u8(MSG_SYNC_SETTINGS).bytes(bytes, 12);
    EncodeSyncMatchState();
    Send(true, Comms::kAllSlots);
}

// Takes over the host's next match as a whole or not at all. The inner state can only be read once
// the new settings are in place, so the old values are saved, replaced, and put back if the state
// turns out damaged.
void WorldSynchronizer::DecodeNextMatch(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (IsServer()) {
        Refuse("next match", sender, 0);
        return;
    }
    vnf::ByteReader r(data, len);
    r.u8();
    int const inner = r.u8();
    std::uint8_t bytes[12];
    r.bytes(bytes, sizeof bytes);
    int matchId = 0;
    int revision = 0;
    MultiplayerMatchSettings s = m_settings;
    // The inner message is left unread in the reader: its id is only peeked at, because
    // DecodeSyncMatchState expects to start on that byte.
    if (!r.ok() || inner != MSG_SYNC_SETTINGS || r.remaining() == 0 || r.cursor()[0] != MSG_SYNC_MATCH_STATE ||
        !DecodeSettings(bytes, matchId, revision, s)) {
        Malformed(MSG_NEXT_MATCH, sender);
        return;
    }
    // An older match's news changes nothing.
    if (m_localPlayer >= 0 && matchId < m_matchId)
        return;
    MultiplayerMatchSettings const savedSettings = m_settings;
    int const savedMatchId = m_matchId;
    int const savedRevision = m_revision;
    MatchModeState const savedModes = m_modes;
    m_settings = s;
    // Revisions start again with each match. Without this, the old match's high number would make
    // the first states of the new one look outdated.
    if (matchId != m_matchId)
        m_revision = 0;
    m_matchId = matchId;
    // The modes start again before the host's records of them are read.
    m_modes.Reset();
    // The state is read with the new settings (its mode's records); a damaged one (logged
    // there) leaves the old match as it was.
    if (!DecodeSyncMatchState(r.cursor(), unsigned(r.remaining()), sender)) {
        m_settings = savedSettings;
        m_matchId = savedMatchId;
        m_revision = savedRevision;
        m_modes = savedModes;
        return;
    }
    for (Slot& slot : m_slots)
        slot.stateReceived = false;
    ScoresChanged();
    if (onSettingsTaken)
        onSettingsTaken();
    if (onNextMatch)
        onNextMatch();
}

// Weapon tuning ---------------------------------------------------------------------------------

bool WorldSynchronizer::EncodeWeaponSettings(int index)
{
    m_out.clear();
    m_out.push_back(MSG_WEAPON_SETTINGS);
    return m_world.EncodeWeaponSettings(index, m_out);
}

void WorldSynchronizer::SendWeaponsSettings(unsigned char device)
{
    if (!IsServer())
        return;
    for (int i = 0, n = m_world.WeaponSlotCount(); i < n; ++i)
        if (EncodeWeaponSettings(i))
            Send(true, device);
}

// The data after the message id goes to the world, which gives -1 for data it cannot read.
// Settings made for other animations are logged and remembered in m_weaponSettingsMismatch, and
// are not counted as malformed.
void WorldSynchronizer::DecodeWeaponSettings(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    // The host's numbers are the match's: nobody tunes the host's weapons.
    if (IsServer()) {
        Refuse("weapon settings", sender, 0);
        return;
    }
    if (len < 2) {
        Malformed(MSG_WEAPON_SETTINGS, sender);
        return;
    }
    int const result = m_world.DecodeWeaponSettings(data + 1, len - 1);
    if (result == -1) {
        Malformed(MSG_WEAPON_SETTINGS, sender);
    } else if (result == MatchError::WEAPON_SETTINGS_MISMATCH) {
        sys::println("WorldSynchronizer: weapon %d's settings were made for other animations", int(data[1]));
        m_weaponSettingsMismatch = true;
    }
}

// Reads player records until the message ends. From the host the list is complete, and slots it
// leaves out are removed; from a client only the record of its own slot is taken. Returns false
// for a wrong id or a cut record.
bool WorldSynchronizer::DecodePlayerInfos(vnf::ByteReader& r, unsigned char sender, bool fromHost)
{
    if (r.u8() != MSG_SYNC_PLAYER_INFO)
        return false;
    bool listed[kMaxPlayers] = {};
    while (r.ok() && r.remaining() > 0) {
        int const id = r.u8();
        PlayerInfo info;
        r.bytes(info.name, 16);
        info.bits = r.u32();
        if (!r.ok())
            return false;
        // The name comes off the wire and may fill all 16 bytes, so the end is forced before it is
        // used as a string.
        info.name[15] = '\0';
        if (id >= kMaxPlayers) {
            Malformed(MSG_SYNC_PLAYER_INFO, sender);
            // The whole record has been read by now, so the loop can skip it and carry on with the
            // next one.
            continue;
        }
        if (!fromHost && id != SenderPlayer(sender)) {
            Refuse("player info for another slot", sender, id);
            continue;
        }
        // Marked before the local player is skipped.
        listed[id] = true;
        if (id == m_localPlayer)
            continue;
        // On the local network (or from a host without a player of its own) every joining
        // player fires with the host's numbers.
        if (!fromHost && (m_localPlayer < 0 || !m_comms || m_comms->m_connectionMode != kOnlineConnection))
            SendWeaponsSettings(sender);
        bool const isNew = !m_slots[id].occupied;
        // The host's choice of team is read from m_block, so DecodeSyncMatchState must have stored
        // the new block before it calls here. For a client's record, -1 lets SpawnPlayer pick the
        // side.
        int const team = fromHost ? m_block.players[id].GetTeamSigned() : -1;
        // The record is the slot's before the spawn, which names the player's character.
        PlayerInfo const before = m_slots[id].info;
        // If the spawn fails, the old record is put back, so the slot does not keep the name of a
        // player who never came in.
        m_slots[id].info = info;
        if (isNew && !SpawnPlayer(id, team)) {
            m_slots[id].info = before;
            continue;
        }
        if (isNew)
            m_playersChanged = true;
    }
    // The host's list is complete: a slot it does not name has left.
    if (fromHost)
        for (int i = 0; i < kMaxPlayers; ++i)
            if (!listed[i] && i != m_localPlayer && m_slots[i].occupied)
                RemovePlayer(i);
    return true;
}

// Host side of a client's join. When a second player ends the host's time alone, a new match
// starts so that both begin together.
void WorldSynchronizer::OnSyncPlayerInfo(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (!IsServer()) {
        // Clients get the host's list inside the match state only.
        return;
    }
    // Read before the records, since these may spawn the second player and clear the flag.
    bool const wasAlone = m_hostAlone;
    vnf::ByteReader r(data, len);
    if (!DecodePlayerInfos(r, sender, false))
        Malformed(MSG_SYNC_PLAYER_INFO, sender);
    if (GetPlayerCount() > 1)
        m_hostAlone = false;
    if (onLobbyPlayersChanged)
        onLobbyPlayersChanged();
    if (wasAlone && !m_hostAlone)
        StartNextMatch();
    // Makes Update publish the match state after the queue is drained, so several joins in one
    // step share a message.
    m_playersChanged = true;
}

void WorldSynchronizer::OnSyncMatchState(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (IsServer()) {
        Refuse("match state", sender, 0);
        return;
    }
    // A player the host's list adds or drops changes this device's lobby as much as the host's.
    bool occupied[kMaxPlayers];
    for (int i = 0; i < kMaxPlayers; ++i)
        occupied[i] = m_slots[i].occupied;
    DecodeSyncMatchState(data, len, sender);
    bool changed = false;
    for (int i = 0; i < kMaxPlayers; ++i)
        changed |= occupied[i] != m_slots[i].occupied;
    if (changed && onLobbyPlayersChanged)
        onLobbyPlayersChanged();
}

// Takes the host's match state in two stages: everything that can be checked on the raw values is
// checked first, then the block, players and mode records are put in place. Returns false for a
// damaged message, and true for one that is merely outdated and was skipped. DecodeNextMatch
// relies on that difference to decide whether to go back.
bool WorldSynchronizer::DecodeSyncMatchState(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    vnf::ByteReader r(data, len);
    r.u8();
    int const matchId = r.i32();
    int const revision = r.i32();
    std::uint8_t bytes[kStateBlockSize];
    r.bytes(bytes, kStateBlockSize);
    int const mode = r.u8();
    MatchModeState::Received records;
    if (!r.ok() || mode != m_settings.GetGameMode() || !MatchModeState::ReadRecords(r, mode, records)) {
        Malformed(MSG_SYNC_MATCH_STATE, sender);
        return false;
    }
    // An equal revision is still taken; only a lower one within the same match, or any from an
    // older match, is skipped.
    if (matchId < m_matchId || (matchId == m_matchId && revision < m_revision))
        return true;
    MatchStateBlock block;
    DecodeBlock(bytes, block);
    // Relies on PHASE_LOBBY being the highest phase value. A phase added after it would be turned
    // down here.
    bool valid = block.phase <= PHASE_LOBBY;
    // Team 2 and models beyond the twelve outfits name nothing.
    for (MatchState const& p : block.players)
        valid = valid && (p.b >> 12 & 0x3) != 2 && p.GetModel() < kMaxPlayers;
    if (!valid) {
        Malformed(MSG_SYNC_MATCH_STATE, sender);
        return false;
    }
    // Our own experience is only known here until our score confirmation reaches the host.
    if (m_localPlayer >= 0 && m_localPlayer < kMaxPlayers)
        block.players[m_localPlayer].SetMatchXp(m_block.players[m_localPlayer].GetMatchXpSigned());
    MatchStateBlock const old = m_block;
    // Stored before the player list is read, as the newcomers' teams are looked up in it. The old
    // block serves both for going back and for seeing whether play has just begun.
    m_block = block;
    vnf::ByteReader infos(r.cursor(), r.remaining());
    if (!DecodePlayerInfos(infos, sender, true)) {
        m_block = old;
        Malformed(MSG_SYNC_MATCH_STATE, sender);
        return false;
    }
    // Has to be worked out before m_matchId is replaced below. True when the phase changes to
    // running, or when a different match arrives already running.
    bool const startsPlay = m_block.phase == PHASE_RUNNING && (old.phase != PHASE_RUNNING || matchId != m_matchId);
    if (matchId != m_matchId)
        m_joinedFinished = false;
    m_matchId = matchId;
    m_revision = revision;
    m_modes.ApplyRecords(records, mode, m_world, m_world.ModeObjectCount(MatchObjectKind::Bomb));
    ApplyTeamsToWorld();
    ScoresChanged();
    // A match already over when we arrived has no winner among us.
    if (m_joinedState == 0 && m_block.phase != PHASE_RUNNING && m_block.phase != PHASE_LOBBY)
        m_joinedFinished = true;
    if (m_block.phase == PHASE_RUNNING)
        m_joinedState = 3;
    else if (m_joinedState == 0)
        m_joinedState = 1;
    // Play began for this device (started from the lobby, or running when it joined): the level
    // starts over and its player comes into the match, to the armory.
    if (startsPlay && m_localPlayer >= 0 && onRestartWorld)
        onRestartWorld();
    return true;
}

// World state ----------------------------------------------------------------------------------

void WorldSynchronizer::SendWorldState(int dt)
{
    m_worldStateTimer += dt;
    if (m_worldStateTimer < kWorldStateIntervalMs)
        return;
    m_worldStateTimer = 0;
    if (!m_comms)
        return;
    m_out.clear();
    vnf::ByteWriter w(m_out);
    w.u8(MSG_SYNC_WORLD_STATE).i32(m_matchId);
    // Appends one record, the id and then its state. No length is written, so both devices must
    // get the same SyncStateSize for an id. A record that would not fit under kMessageCapacity is
    // left out whole.
    auto const add = [&](int id) {
        int const size = m_world.SyncStateSize(id);
        if (size <= 0 || m_out.size() + 1 + unsigned(size) > kMessageCapacity)
            return;
        // Zeroed each time, so bytes the writer does not set never carry over from the previous
        // record.
        m_stateScratch.assign(unsigned(size), 0);
        m_world.WriteSyncState(id, m_stateScratch.data());
        w.u8(static_cast<std::uint8_t>(id)).bytes(m_stateScratch.data(), m_stateScratch.size());
    };
    if (IsServer()) {
        for (int i = 0; i < m_highWater; ++i)
            if (m_slots[i].occupied)
                add(i);
        // The spawned ones: a client removes what the host no longer lists.
        int const objects = m_world.NetworkObjectCount();
        // Object ids share the one-byte range with the players, and kNoId is kept for "none", so
        // the count stops below it.
        for (int i = 0; i < objects && kFirstObjectId + i < kNoId; ++i)
            if (m_world.IsNetworkObjectSynced(kFirstObjectId + i))
                add(kFirstObjectId + i);
    } else if (IsSlotOccupied(m_localPlayer)) {
        add(m_localPlayer);
    }
    Send(false, IsServer() ? Comms::kAllSlots : 0);
    // The sudden death's objective is shown once, as it begins.
    bool const suddenDeath = IsSuddenDeath();
    // Fires on the change from off to on only; m_suddenDeathSent holds the answer of the previous
    // sending.
    if (suddenDeath && !m_suddenDeathSent && onSuddenDeath)
        onSuddenDeath();
    m_suddenDeathSent = suddenDeath;
}

void WorldSynchronizer::OnSyncWorldState(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    vnf::ByteReader r(data, len);
    r.u8();
    int const matchId = r.i32();
    if (!r.ok()) {
        Malformed(MSG_SYNC_WORLD_STATE, sender);
        return;
    }
    // States of another match, older or newer, are dropped without a log. Unreliable messages may
    // well cross a change of match.
    if (matchId != m_matchId)
        return;
    int const objects = m_world.NetworkObjectCount();
    // One flag for each object id, cleared for this message. ReadWorldStateRecords sets those it
    // meets.
    m_listedObjects.assign(std::size_t(objects > 0 ? objects : 0), false);
    // The deaths the states bring count as one change of the scores.
    BeginBatchKills();
    bool const complete = ReadWorldStateRecords(r, sender, objects);
    EndBatchKills();
    // A list that broke off says nothing about the objects after the break, so none may be removed
    // on its account.
    if (!complete)
        return;
    // The host lists every object it has spawned: one it left out is gone there.
    if (!IsServer() && sender == 0)
        for (int i = 0; i < objects; ++i)
            if (!m_listedObjects[std::size_t(i)])
                m_world.UnspawnNetworkObject(kFirstObjectId + i);
}

// Applies the records one after another and returns false as soon as one cannot be read or is
// refused. Records before that point stay applied.
bool WorldSynchronizer::ReadWorldStateRecords(vnf::ByteReader& r, unsigned char sender, int objects)
{
    while (r.remaining() > 0) {
        int const id = r.u8();
        bool const isPlayer = id < kMaxPlayers;
        bool const isObject = id >= kFirstObjectId && id - kFirstObjectId < objects;
        if ((!isPlayer && !isObject) || (isPlayer && !m_slots[id].occupied)) {
            // Without the id's size the rest cannot be read.
            Malformed(MSG_SYNC_WORLD_STATE, sender);
            return false;
        }
        int const size = m_world.SyncStateSize(id);
        // The bytes are taken from the reader before any of the skips below, so that the next
        // record starts at the right place.
        auto const state = r.bytes(size > 0 ? std::size_t(size) : 0);
        if (size <= 0 || !r.ok()) {
            Malformed(MSG_SYNC_WORLD_STATE, sender);
            return false;
        }
        if (IsServer()) {
            // A client speaks for its own player only.
            if (id != SenderPlayer(sender)) {
                Refuse("world state for another player", sender, id);
                return false;
            }
        }
        // The local player is moved by this device, not by the network. A client hands the host's
        // view of him to a separate reader; the host ignores it.
        if (id == m_localPlayer) {
            if (!IsServer())
                m_world.ReadHostStateOfOwnPlayer(id, state.data());
            continue;
        }
        // The host holds back a player's states until he has confirmed his respawn. Those sent
        // earlier would still describe the place he was in before and pull him back there.
        if (isPlayer && !m_slots[id].stateReceived && IsServer())
            continue;
        if (isObject)
            m_listedObjects[std::size_t(id - kFirstObjectId)] = true;
        m_world.ReadSyncState(id, state.data());
    }
    return true;
}

// Hits -----------------------------------------------------------------------------------------

bool WorldSynchronizer::ValidateHit(int victim, int source, float damage, int kind) const
{
    if (!std::isfinite(damage) || damage < 0 || kind < 0 || kind > 15)
        return false;
    // A match clock starts ten seconds above the limit, and hits do not count until that extra
    // time has run off. With a limit of 10 minutes it starts at 610000, and 600000 - 610000 is
    // negative; from 600000 downwards hits are accepted.
    if (m_settings.GetTimeLimit() > 0 && m_settings.GetTimeLimit() * 60000 - m_block.timeRemaining < 0)
        return false;
    // A player in the match or a network object (a deployed turret, a device) with health left.
    if ((!IsSlotOccupied(victim) && !IsNetworkObjectId(victim)) || m_world.Health(victim) <= 0)
        return false;
    if (IsMatchFinished())
        return false;
    // A dead shooter's bullets and blows do not count; explosives do.
    if ((kind == 0 || kind == 1 || kind == 7) && source >= 0 && source < kMaxPlayers && m_slots[source].occupied &&
        m_world.Health(source) <= 0)
        return false;
    return true;
}

// Returns 1 if the caller may apply the damage now and 0 if not. The host role decides by
// ValidateHit. A client gets 0 and its hit goes to the host, except while it is applying messages,
// when the host has already decided and nothing may be sent back.
int WorldSynchronizer::RequestHit(int victim, int attacker, float damage, int kind)
{
    if (IsHostRole())
        return ValidateHit(victim, attacker, damage, kind) ? 1 : 0;
    if (m_inDispatch)
        return 1;
    // Damage travels in tenths, cut off and held within 16 bits: 12.34 becomes 123 and arrives as
    // 12.3. Above 3276.7 it stays at that value, so it cannot wrap round to a negative number.
    float const scaled = std::trunc(damage * 10.0f);
    std::int16_t const wire = scaled > 32767.0f ? std::int16_t(32767) : scaled < 0 ? std::int16_t(0) : std::int16_t(scaled);
    m_out.clear();
    vnf::ByteWriter(m_out)
        .u8(MSG_HIT)
        .u8(victim >= 0 && victim < kNoId ? std::uint8_t(victim) : kNoId)
        .u8(attacker >= 0 && attacker < kNoId ? std::uint8_t(attacker) : kNoId)
        .u8(static_cast<std::uint8_t>(kind))
        .i16(wire);
    Send(true, 0);
    return 0;
}

// Host side of a client's hit. The attacker must be the sender's own player or a network object,
// and only after that test is the attacker id a valid index into m_slots.
void WorldSynchronizer::OnHit(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (!IsServer()) {
        return;
    }
    vnf::ByteReader r(data, len);
    r.u8();
    int const victim = r.u8();
    int const attacker = r.u8();
    int const kind = r.u8();
    float const damage = float(r.i16()) * 0.1f;
    if (!r.ok()) {
        Malformed(MSG_HIT, sender);
        return;
    }
    int const objects = m_world.NetworkObjectCount();
    bool const attackerIsObject = attacker >= kFirstObjectId && attacker - kFirstObjectId < objects;
    if (!attackerIsObject && attacker != SenderPlayer(sender)) {
        Refuse("hit in another player's name", sender, attacker);
        return;
    }
    // Until the respawn is confirmed, the client may still be shooting from its old place.
    if (!attackerIsObject && !m_slots[attacker].stateReceived) {
        Refuse("hit from a player not yet spawned", sender, attacker);
        return;
    }
    if (!ValidateHit(victim, attacker, damage, kind)) {
        Refuse("hit outside the rules", sender, victim);
        return;
    }
    // ApplyDamage may count the kill itself. The counter is compared afterwards, so a death is
    // counted once whichever of the two notices it.
    unsigned const counted = m_killsCounted;
    m_world.ApplyDamage(victim, attacker, damage, kind);
    if (m_world.Health(victim) <= 0 && counted == m_killsCounted)
        CountKill(attacker < kMaxPlayers ? attacker : -1, victim, kind == 1);
}

// Respawn --------------------------------------------------------------------------------------

int WorldSynchronizer::ReadOwnPlayer(std::uint8_t const* data, unsigned len, unsigned char sender, char const* what)
{
    if (!IsServer())
        return -1;
    vnf::ByteReader r(data, len);
    r.u8();
    int const player = r.u8();
    if (!r.ok()) {
        Malformed(data[0], sender);
        return -1;
    }
    if (player != SenderPlayer(sender) || !IsSlotOccupied(player)) {
        Refuse(what, sender, player);
        return -1;
    }
    return player;
}

// Reads the match id that follows the message id. False on a client and for a short message. It
// does not compare the id with the current match; the caller does.
bool WorldSynchronizer::ReadMatchId(std::uint8_t const* data, unsigned len, unsigned char sender, int& matchId)
{
    if (!IsServer())
        return false;
    vnf::ByteReader r(data, len);
    r.u8();
    matchId = r.i32();
    if (!r.ok())
        Malformed(data[0], sender);
    return r.ok();
}

// Places a player on the host, marks him as not yet confirmed and tells everyone where he stands.
// Does nothing without spawn points or for an empty slot.
void WorldSynchronizer::Respawn(int player)
{
    int const points = m_world.SpawnPointCount();
    if (points <= 0 || !IsSlotOccupied(player))
        return;
    // A team match's first spawns (its first ten seconds of play, or any without a time limit)
    // go to the team's start points.
    int const limit = m_settings.GetTimeLimit() * 60000;
    // With a limit of 10 minutes the clock starts at 610000, so the difference runs from -10000
    // upwards and the start points serve until 590000 remains. That covers the ten seconds in
    // which hits do not count and the ten after them.
    bool const start = IsTeamMode() && limit - GetTimeRemaining() < 10000;
    MatchPosition at;
    // The player faces where the point does, on every device.
    float yaw = 0.0f;
    if (!start || !m_world.TakeStartPoint(player, at, yaw)) {
        int const chosen = m_world.ChooseSpawnPoint(player);
        // If the world names no usable point, the points are taken in turn: with 5 of them, the
        // one after 4 is 0.
        m_nextSpawnPoint = chosen >= 0 && chosen < points ? chosen : (m_nextSpawnPoint + 1) % points;
        at = m_world.SpawnPoint(m_nextSpawnPoint);
        yaw = m_world.SpawnPointYaw(m_nextSpawnPoint);
    }
    m_world.PlaceCharacter(player, at, yaw);
    // The host's own player needs no confirmation. The others count as absent until
    // MSG_CONFIRM_RESPAWN comes, and their hits, events and states are refused or skipped
    // meanwhile.
    m_slots[player].stateReceived = player == m_localPlayer;
    int const team = m_block.players[player].GetTeamSigned();
    // The first player to respawn on a team without a VIP takes the part. It is sent before m_out
    // is cleared for the respawn message, since both use that buffer.
    if (m_settings.GetGameMode() == MultiplayerMatchSettings::GAME_MODE_VIP && team >= 0 && m_modes.GetVip(team) < 0) {
        m_modes.SetVip(team, player);
        SendVip();
    }
    if (m_block.players[player].GetKills() & 0x200)
        m_block.players[player].SetKills(0);
    m_out.clear();
    vnf::ByteWriter(m_out)
        .u8(MSG_RESPAWN)
        .i32(m_matchId)
        .u8(static_cast<std::uint8_t>(player))
        .f32(at.x)
        .f32(at.y)
        .f32(at.z)
        .f32(yaw);
    Send(true, Comms::kAllSlots);
}

void WorldSynchronizer::OnPlayerRespawn(int player)
{
    if (!IsSlotOccupied(player) || !(m_block.players[player].GetKills() & 0x200))
        return;
    m_block.players[player].SetKills(0);
    ScoresChanged();
}

// Returns 1 if the respawn is done or may go on locally, 0 if it was turned down or only asked
// for. After a nuke the host allows none.
int WorldSynchronizer::RequestRespawn(int player)
{
    if (IsHostRole()) {
        if (m_block.phase == PHASE_NUKED)
            return 0;
        Respawn(player);
        return 1;
    }
    if (m_inDispatch)
        return 1;
    m_out.clear();
    vnf::ByteWriter(m_out).u8(MSG_REQUEST_RESPAWN).u8(static_cast<std::uint8_t>(player));
    Send(true, 0);
    return 0;
}

void WorldSynchronizer::OnRequestRespawn(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    int const player = ReadOwnPlayer(data, len, sender, "respawn for another player");
    if (player < 0 || m_block.phase == PHASE_NUKED)
        return;
    Respawn(player);
}

// Client side of a respawn. Returns true when the message is dealt with, which includes refused,
// damaged and outdated ones, and false when it came too early and should be tried again.
bool WorldSynchronizer::OnRespawn(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (IsServer()) {
        Refuse("respawn broadcast", sender, 0);
        return true;
    }
    vnf::ByteReader r(data, len);
    r.u8();
    int const matchId = r.i32();
    int const player = r.u8();
    MatchPosition at;
    at.x = r.f32();
    at.y = r.f32();
    at.z = r.f32();
    float const yaw = r.f32();
    if (!r.ok() || player >= kMaxPlayers || !Finite(at) || !std::isfinite(yaw)) {
        Malformed(MSG_RESPAWN, sender);
        return true;
    }
    if (matchId < m_matchId)
        return true;
    // The respawn overtook the news of its match or of its player. Dropping it would leave that
    // player without a place, so Dispatch puts it back in the queue.
    if (matchId > m_matchId || !m_slots[player].occupied)
        return false;
    m_slots[player].stateReceived = true;
    m_world.PlaceCharacter(player, at, yaw);
    if (m_block.players[player].GetKills() & 0x200)
        m_block.players[player].SetKills(0);
    // Only the player's own device confirms. From then on the host accepts his states and hits.
    if (player == m_localPlayer) {
        m_out.clear();
        vnf::ByteWriter(m_out).u8(MSG_CONFIRM_RESPAWN).u8(static_cast<std::uint8_t>(player));
        Send(true, 0);
    }
    return true;
}

void WorldSynchronizer::OnConfirmRespawn(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    int const player = ReadOwnPlayer(data, len, sender, "respawn confirmation for another player");
    if (player >= 0)
        m_slots[player].stateReceived = true;
}

// Lifecycle ------------------------------------------------------------------------------------

void WorldSynchronizer::Init(PlayerInfo const& localInfo)
{
    for (Slot& s : m_slots)
        s = Slot{};
    m_highWater = 0;
    m_hostLeft = false;
    m_hostAlone = IsHostRole();
    if (m_localPlayer >= 0 && m_localPlayer < kMaxPlayers) {
        // Stored ahead of SpawnPlayer, which names the character from it, and cleared again if the
        // spawn fails.
        m_slots[m_localPlayer].info = localInfo;
        m_slots[m_localPlayer].info.name[15] = '\0';
        if (!SpawnPlayer(m_localPlayer, -1))
            m_slots[m_localPlayer].info = PlayerInfo{};
    }
    if (m_localPlayer < 0)
        m_hostIdleTimer = 0;
    // The limit in milliseconds plus ten seconds of lead: 10 minutes give 610000.
    m_block.timeRemaining = m_settings.GetTimeLimit() * 60000 + 10000;
    if (m_localPlayer >= 0 && m_localPlayer < kMaxPlayers)
        m_block.players[m_localPlayer].SetMatchXp(0);
    ResetGameModeElements();
    if (IsClient()) {
        m_out.clear();
        EncodePlayerInfos();
        Send(true, 0);
    }
}

// Moves on to the lobby of another match. The host builds a fresh state, raises the match id and
// sends it all out; a client only clears what was left over and waits for the host's version.
void WorldSynchronizer::StartNextMatch()
{
    if (!IsHostRole()) {
        // What the last match left goes; the host's state of the new one follows.
        m_modes.Reset();
        for (Slot& slot : m_slots)
            slot.stateReceived = false;
        if (m_localPlayer >= 0 && m_localPlayer < kMaxPlayers)
            m_block.players[m_localPlayer].SetMatchXp(0);
        ScoresChanged();
        if (onNextMatch)
            onNextMatch();
        return;
    }
    // Kept because the reset wipes the teams, and players stay on their side from one team match
    // to the next.
    MatchStateBlock const old = m_block;
    m_block.Reset();
    for (int i = 0; i < kMaxPlayers; ++i) {
        m_slots[i].stateReceived = false;
        if (!m_slots[i].occupied)
            continue;
        m_block.players[i].SetState(1);
        m_block.players[i].SetTeam(IsTeamMode() ? old.players[i].GetTeamSigned() : -1);
    }
    m_hostAlone = GetPlayerCount() < 2;
    ++m_matchId;
    m_revision = 0;
    // The reset has put the phase back to the lobby, so this is the lobby's wait: 90 seconds.
    m_block.timeRemaining = 90000;
    ResetGameModeElements();
    SendNextMatchSettings();
    if (onNextMatch)
        onNextMatch();
}

// Turns the lobby into play, on the host role only. The settings message must leave before the
// respawns, as these carry the new match id and clients hold back a respawn from a match they have
// not heard of.
void WorldSynchronizer::StartMatchFromLobby()
{
    if (!IsHostRole())
        return;
    m_hostAlone = GetPlayerCount() < 2;
    // The host's player comes in once more while the lobby still holds (no match counted yet).
    ResetGameModeElements();
    if (onLocalFirstSpawn)
        onLocalFirstSpawn();
    ResetGameModeElements();
    m_block.phase = PHASE_RUNNING;
    ++m_matchId;
    m_revision = 0;
    m_block.timeRemaining = m_settings.GetTimeLimit() * 60000 + 10000;
    SendNextMatchSettings();
    ScoresChanged();
    // The level starts over for play; the first spawn into it counts the match.
    if (onRestartWorld)
        onRestartWorld();
    ApplyTeamsToWorld();
    m_world.ResetStartPoints();
    for (int i = 0; i < m_highWater; ++i)
        if (m_slots[i].occupied)
            Respawn(i);
}

// Stops play and publishes the result. Kill values with bit 0x200 set are zeroed first, so they do
// not stand in the final scores.
void WorldSynchronizer::FinishMatch()
{
    m_block.phase = PHASE_STOPPED;
    for (MatchState& s : m_block.players)
        if (s.GetKills() & 0x200)
            s.SetKills(0);
    if (IsServer())
        SendMatchState();
}

void WorldSynchronizer::RequestStopMatch()
{
    if (IsHostRole()) {
        FinishMatch();
        return;
    }
    m_out.clear();
    vnf::ByteWriter(m_out).u8(MSG_REQUEST_STOP_MATCH).i32(m_matchId);
    Send(true, 0);
}

void WorldSynchronizer::OnRequestStopMatch(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    int matchId = 0;
    // A request that names another match came late and must not stop the one now running.
    if (ReadMatchId(data, len, sender, matchId) && matchId == m_matchId)
        FinishMatch();
}

void WorldSynchronizer::OnStartMatch(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    int matchId = 0;
    // Only the match host may start play; on the local network that is this server.
    if (ReadMatchId(data, len, sender, matchId))
        Refuse("match start", sender, matchId);
}

// Teams and ranks ------------------------------------------------------------------------------

void WorldSynchronizer::RequestChangeTeam(int team)
{
    if (!IsSlotOccupied(m_localPlayer))
        return;
    if (IsHostRole()) {
        if (team < 0 || team > 1 || !HasRoomInTeam(team))
            return;
        m_block.players[m_localPlayer].SetTeam(team);
        SendMatchState();
        MCTeamChanged();
        return;
    }
    m_out.clear();
    vnf::ByteWriter(m_out).u8(MSG_REQUEST_CHANGE_TEAM).u8(static_cast<std::uint8_t>(m_localPlayer)).i8(static_cast<std::int8_t>(team));
    Send(true, 0);
}

void WorldSynchronizer::OnRequestChangeTeam(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (!IsServer())
        return;
    vnf::ByteReader r(data, len);
    r.u8();
    int const player = r.u8();
    int const team = r.i8();
    if (!r.ok()) {
        Malformed(MSG_REQUEST_CHANGE_TEAM, sender);
        return;
    }
    // A player in play keeps his side: only one not yet spawned, or waiting for his first
    // spawn, changes it.
    if (player != SenderPlayer(sender) || !IsSlotOccupied(player) || team < 0 || team > 1 || !IsTeamMode() ||
        (m_block.players[player].GetTeamSigned() != team && !HasRoomInTeam(team)) || m_world.IsCharacterInPlay(player)) {
        Refuse("team change", sender, team);
        return;
    }
    m_block.players[player].SetTeam(team);
    SendMatchState();
}

// Only ranks 1 to 90 are taken. The local record is changed first, so later player lists carry the
// new rank too.
void WorldSynchronizer::SendUpdatePlayerRank(int rank)
{
    if (!IsSlotOccupied(m_localPlayer) || rank < 1 || rank > 90)
        return;
    PlayerInfo& info = m_slots[m_localPlayer].info;
    // The rank sits in seven bits from bit 21 up, which hold up to 127. They are cleared before
    // the new value goes in: rank 90 adds 0x0B400000 and leaves the other bits alone.
    info.bits = (info.bits & ~(0x7Fu << 21)) | std::uint32_t(rank) << 21;
    m_out.clear();
    vnf::ByteWriter(m_out).u8(MSG_UPDATE_PLAYER_RANK).u8(static_cast<std::uint8_t>(m_localPlayer)).u8(static_cast<std::uint8_t>(rank));
    SendToHostOrAll(true);
}

void WorldSynchronizer::OnUpdatePlayerRank(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    vnf::ByteReader r(data, len);
    r.u8();
    int const player = r.u8();
    int const rank = r.u8();
    if (!r.ok() || player >= kMaxPlayers || rank < 1 || rank > 90) {
        Malformed(MSG_UPDATE_PLAYER_RANK, sender);
        return;
    }
    if (IsServer() && player != SenderPlayer(sender)) {
        Refuse("rank of another player", sender, player);
        return;
    }
    // The host's broadcast also reaches the player it came from, whose record is up to date
    // already.
    if (!IsSlotOccupied(player) || player == m_localPlayer)
        return;
    PlayerInfo& info = m_slots[player].info;
    info.bits = (info.bits & ~(0x7Fu << 21)) | std::uint32_t(rank) << 21;
    if (onPlayerRankChanged)
        onPlayerRankChanged();
    // Clients send to the host alone, so it has to pass the rank on to the others.
    if (IsServer()) {
        m_out.clear();
        vnf::ByteWriter(m_out).u8(MSG_UPDATE_PLAYER_RANK).u8(static_cast<std::uint8_t>(player)).u8(static_cast<std::uint8_t>(rank));
        Send(true, Comms::kAllSlots);
    }
}

void WorldSynchronizer::SendDisconnect(bool reliable)
{
    m_out.clear();
    vnf::ByteWriter(m_out).u8(MSG_DISCONNECT).u8(static_cast<std::uint8_t>(m_localPlayer < 0 ? kNoId : m_localPlayer));
    SendToHostOrAll(reliable);
}

// On the host this frees the sender's own slot. A client takes notice only of device 0, whose
// leaving sets m_hostLeft.
void WorldSynchronizer::OnDisconnect(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    vnf::ByteReader r(data, len);
    r.u8();
    int const player = r.u8();
    if (!r.ok()) {
        Malformed(MSG_DISCONNECT, sender);
        return;
    }
    if (IsServer()) {
        if (player != SenderPlayer(sender)) {
            Refuse("disconnect of another player", sender, player);
            return;
        }
        // Asked before the removal, which empties the slot. A repeated message then causes no
        // second lobby update.
        bool const listed = IsSlotOccupied(player);
        RemovePlayer(player);
        // A player leaving by his own word is shown gone as one whose device went silent.
        if (listed && onLobbyPlayersChanged)
            onLobbyPlayersChanged();
        return;
    }
    if (sender == 0)
        m_hostLeft = true;
}

// Gameplay events -------------------------------------------------------------------------------

bool WorldSynchronizer::IsGameplayEvent(int id)
{
    return (id >= 14 && id <= 18) || id == 20 || id == 21 || (id >= 31 && id <= 33) || (id >= 36 && id <= 39) ||
           (id >= 42 && id <= 48);
}

void WorldSynchronizer::EncodeGameplayEvent(int messageId, int networkId, int arg)
{
    m_out.clear();
    vnf::ByteWriter(m_out)
        .u8(static_cast<std::uint8_t>(messageId))
        .u8(networkId >= 0 && networkId < kNoId ? std::uint8_t(networkId) : kNoId)
        .i16(static_cast<std::int16_t>(arg));
}

// Returns 1 if the caller may carry out the event now, 0 if it may not or has to wait for the
// host. After the match has ended all events are turned down.
int WorldSynchronizer::RequestMessage(int networkId, int messageId, int arg)
{
    if (IsMatchFinished() || !IsGameplayEvent(messageId))
        return 0;
    if (IsHostRole()) {
        // The rules checking a client's event ask too: its broadcast follows their answer.
        if (m_applyingClientEvent)
            return 1;
        EncodeGameplayEvent(messageId, networkId, arg);
        Send(true, Comms::kAllSlots);
        return 1;
    }
    // Applying the host's broadcast runs the same game code: it must not echo it back.
    if (m_inDispatch)
        return 1;
    EncodeGameplayEvent(messageId, networkId, arg);
    Send(true, 0);
    return 0;
}

void WorldSynchronizer::SendTriggerC4(int player, int charge)
{
    if (!IsServer() || !IsSlotOccupied(player))
        return;
    // Sent straight, not through RequestMessage, which holds back broadcasts while a client's
    // event is being applied. OnGameplayEvent counts on this message and does not send its own for
    // a C4.
    EncodeGameplayEvent(MSG_TRIGGER_C4, player, charge);
    Send(true, Comms::kAllSlots);
}

void WorldSynchronizer::CompleteMatchByNuke()
{
    m_block.phase = PHASE_NUKED;
    ScoresChanged();
}

// The host tests the event against its rules and passes on what they accept; a client simply
// applies what it is sent.
void WorldSynchronizer::OnGameplayEvent(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    vnf::ByteReader r(data, len);
    int const id = r.u8();
    int const who = r.u8();
    int const arg = r.i16();
    if (!r.ok()) {
        Malformed(id, sender);
        return;
    }
    bool const isObject = who >= kFirstObjectId && who - kFirstObjectId < m_world.NetworkObjectCount();
    if (!isObject && !IsSlotOccupied(who)) {
        Malformed(id, sender);
        return;
    }
    if (IsServer()) {
        if (who != SenderPlayer(sender) || !m_slots[who].stateReceived || IsMatchFinished()) {
            Refuse("gameplay event", sender, who);
            return;
        }
        // The host's rules decide: a refused event is not passed on, a taken one once.
        m_applyingClientEvent = true;
        bool const taken = m_world.GameplayEvent(id, who, arg);
        m_applyingClientEvent = false;
        if (!taken) {
            Refuse("gameplay event the rules do not allow", sender, id);
            return;
        }
        // The host's C4 message names the charge it fired, and was sent with it.
        if (id == MSG_TRIGGER_C4)
            return;
        EncodeGameplayEvent(id, who, arg);
        Send(true, Comms::kAllSlots);
        return;
    }
    m_world.GameplayEvent(id, who, arg);
}

// Dispatch -------------------------------------------------------------------------------------

void WorldSynchronizer::Dispatch(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (!data || len == 0 || len > kMessageCapacity)
        return;
    unsigned const id = data[0];
    if (IsIgnoredId(id))
        return;
    switch (id) {
    case MSG_REQUEST_SETTINGS:
        OnRequestSettings(sender);
        break;
    case MSG_SYNC_SETTINGS:
        OnSyncSettings(data, len, sender);
        break;
    case MSG_SYNC_PLAYER_INFO:
        OnSyncPlayerInfo(data, len, sender);
        break;
    case MSG_SYNC_MATCH_STATE:
        OnSyncMatchState(data, len, sender);
        break;
    case MSG_SYNC_WORLD_STATE:
        OnSyncWorldState(data, len, sender);
        break;
    case MSG_HIT:
        OnHit(data, len, sender);
        break;
    case MSG_REQUEST_RESPAWN:
        OnRequestRespawn(data, len, sender);
        break;
    case MSG_RESPAWN:
        // A respawn that came too early is queued again with its sender kept, as OnRespawn needs
        // nothing else to try once more.
        if (!OnRespawn(data, len, sender) && m_comms)
            m_comms->RequeueCustomMessage(const_cast<std::uint8_t*>(data), len, sender);
        break;
    case MSG_CONFIRM_RESPAWN:
        OnConfirmRespawn(data, len, sender);
        break;
    case MSG_DISCONNECT:
        OnDisconnect(data, len, sender);
        break;
    case MSG_WEAPON_SETTINGS:
        DecodeWeaponSettings(data, len, sender);
        break;
    case MSG_NEXT_MATCH:
        DecodeNextMatch(data, len, sender);
        break;
    case MSG_REQUEST_STOP_MATCH:
        OnRequestStopMatch(data, len, sender);
        break;
    case MSG_REQUEST_MATCH_STATE:
        if (IsServer())
            SendMatchState(sender);
        break;
    case MSG_REQUEST_CHANGE_TEAM:
        OnRequestChangeTeam(data, len, sender);
        break;
    case MSG_START_MATCH:
        OnStartMatch(data, len, sender);
        break;
    case MSG_UPDATE_PLAYER_RANK:
        OnUpdatePlayerRank(data, len, sender);
        break;
    case MSG_CONFIRM_SCORE:
        OnConfirmScore(data, len, sender);
        break;
    case MSG_INC_KOTH_SCORE:
        OnIncKotHScore(data, len, sender);
        break;
    case MSG_INC_CONQUEST_SCORE:
        OnIncConquestScore(data, len, sender);
        break;
    case MSG_CAPTURE_ZONE:
        OnCaptureZone(data, len, sender);
        break;
    case MSG_VIP:
        OnVip(data, len, sender);
        break;
    case MSG_THROW_GRENADE:
        OnThrowGrenade(data, len, sender);
        break;
    case MSG_THROW_ROCKET:
        OnThrowRocket(data, len, sender);
        break;
    case MSG_ATTACH_STICKY_GRENADE:
        OnAttachStickyGrenade(data, len, sender);
        break;
    case MSG_SPAWN_NETWORK_OBJECT:
        OnSpawnNetworkObject(data, len, sender);
        break;
    case MSG_RESTORE_KILL_STREAK:
        OnRestoreKillStreak(data, len, sender);
        break;
    case MSG_KICK_OUT_PLAYER:
        OnKickOutPlayer(data, len, sender);
        break;
    default:
        if (IsGameplayEvent(int(id)))
            OnGameplayEvent(data, len, sender);
        // Other messages of the game modes, scores and objects are not handled here.
        break;
    }
}

// One step of the match: first the messages, then lost players and the new state, then the clock
// and the end of the match. The order lets joins, leaves and kills of this step reach the clients
// in the same step.
void WorldSynchronizer::Update(int dt)
{
    // Stays set for the whole step. On a client the Request methods then answer 1 without sending,
    // so applying the host's news does not send it back.
    m_inDispatch = true;
    m_playersChanged = false;
    // The end is read once, before the loop. A message queued while handling the others, such as a
    // respawn put back, waits for the next step and cannot keep the loop running.
    std::uint32_t const end = m_comms ? m_comms->QueueWriteIndex() : 0;
    while (m_comms && m_comms->QueueReadIndex() != end) {
        unsigned len = 0;
        unsigned char sender = 0;
        unsigned char* msg = m_comms->GetCustomMessageInQueue(len, sender);
        if (msg)
            Dispatch(msg, len, sender);
    }
    if (IsServer()) {
        for (int i = 0; i < m_highWater; ++i) {
            if (!m_slots[i].occupied || i == m_localPlayer)
                continue;
            // Reverse of SenderPlayer: player 4 belongs to device 3. Player 0 has no device, so he
            // is removed here if he is not the local player.
            int const device = i - 1;
            if (device < 0 || !m_comms->m_connectedSlot[device]) {
                RemovePlayer(i);
                if (onLobbyPlayersChanged)
                    onLobbyPlayersChanged();
            }
        }
        if (m_playersChanged)
            SendMatchState();
        // The upper bound stops the timer once it has passed the limit, so the line is logged a
        // single time.
        if (m_localPlayer < 0 && m_hostIdleTimer >= 0 && m_hostIdleTimer < kHostIdleQuitMs) {
            m_hostIdleTimer += dt;
            if (m_hostIdleTimer >= kHostIdleQuitMs)
                sys::println("WorldSynchronizer: no player joined, the host quits");
        }
    }
    // Stands in for the match timer until the HUD's own is there: play and the lobby's wait
    // count down.
    if ((m_block.phase == PHASE_RUNNING || m_block.phase == PHASE_LOBBY) && m_settings.GetTimeLimit() > 0 &&
        m_block.timeRemaining > 0)
        m_block.timeRemaining = m_block.timeRemaining > dt ? m_block.timeRemaining - dt : 0;
    m_timeMs += dt;
    // Only the host role may end the match. CheckEndOfMatch runs after the clock has moved, so a
    // match whose time has just run out is seen in this step.
    if (IsHostRole() && m_block.phase == PHASE_RUNNING && CheckEndOfMatch())
        SendMatchState();
    m_inDispatch = false;
}
