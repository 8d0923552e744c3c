// Scores, the end of a match and its result.
#include "Multiplayer/Match/WorldSynchronizer.h"

#include "Core/Sys.h"
#include "Multiplayer/Net/Comms.h"

#include <vnf/base/ByteReader.h>
#include <vnf/base/ByteWriter.h>

#include <algorithm>

namespace {

using Mode = MultiplayerMatchSettings::EGameMode;

// In these modes players are ranked one by one; in the others the team scores decide.
bool IsFreeForAll(int mode)
{
    return mode == MultiplayerMatchSettings::GAME_MODE_DEATHMATCH || mode == MultiplayerMatchSettings::GAME_MODE_KOTH;
}

// Modes whose first point decides the match.
bool EndsAtFirstPoint(int mode)
{
    return mode == MultiplayerMatchSettings::GAME_MODE_BOMB || mode == MultiplayerMatchSettings::GAME_MODE_VIP ||
           mode == MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE;
}

// Adds in int and saturates, so a score of 32767 plus 1 stays 32767 instead of wrapping to a
// negative one.
std::int16_t AddScore(std::int16_t score, int points)
{
    int const v = std::clamp(int(score) + points, -32768, 32767);
    return static_cast<std::int16_t>(v);
}

} // namespace

// Marks the cached result as stale; the next GetMatchResult rebuilds it. Code that changes scores
// must call this before asking for the leader, a tie or the end of the match.
void WorldSynchronizer::ScoresChanged()
{
    m_resultDirty = true;
}

// Ends the match and settles the kill counts. Kills are a 10-bit signed field: bit 0x200 is the
// sign, so a raw 0x3FF, which is -1, becomes 0 in the final result.
void WorldSynchronizer::CompleteMatch()
{
    m_block.phase = PHASE_COMPLETED;
    for (MatchState& s : m_block.players)
        if (s.GetKills() & 0x200)
            s.SetKills(0);
    ScoresChanged();
}

// Books one death: the killer gains or loses a kill, the victim gains a death, and then the end of
// the match is tested. Inside a batch the same change is also added to the batch tallies, which
// EndBatchKills writes back as the final values.
void WorldSynchronizer::CountKill(int killer, int victim, bool headshot)
{
    if (m_block.phase != PHASE_RUNNING || !IsSlotOccupied(victim))
        return;
    ++m_killsCounted;
    MatchState& dead = m_block.players[victim];
    if (IsSlotOccupied(killer)) {
        MatchState& k = m_block.players[killer];
        int const mode = m_settings.GetGameMode();
        // In a free-for-all everyone but oneself is an enemy. Killing oneself, or a mate in a team
        // mode, costs a kill instead of earning one.
        bool const enemy = killer != victim && (IsFreeForAll(mode) || k.GetTeamSigned() != dead.GetTeamSigned());
        int const d = enemy ? 1 : -1;
        if (enemy && headshot)
            k.SetHeadshots(k.GetHeadshots() + 1);
        int const kills = k.GetKillsClamped() + d;
        int const team = k.GetTeamSigned();
        bool const teamScores = mode == MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH && team >= 0;
        // A penalty at 0 kills leaves both the player and the team score untouched. At 3 kills it
        // leaves 2, and in team deathmatch it takes a point from the team.
        if (kills < 0) {
            k.SetKills(0);
        } else {
            k.SetKills(kills);
            if (teamScores)
                m_block.teamScore[team] = AddScore(m_block.teamScore[team], d);
        }
        // The batch tallies take the change unclamped. From 0 kills, a penalty followed by a kill
        // ends at 0 here, while the per-kill path above ends at 1.
        if (m_batchKills) {
            m_batchKillCounts[killer] += d;
            if (teamScores)
                m_batchTeamScores[team] += d;
        }
    }
    // The death counts even when no valid killer is known.
    dead.SetDeaths(dead.GetDeaths() + 1);
    ScoresChanged();
    if (onKillCounted)
        onKillCounted(IsSlotOccupied(killer) ? killer : -1, victim);
    // Every device counts the deaths it sees: the host's block goes out only when the kill ends
    // the match. Sent for each kill, it reached a client before the death it counts, which
    // then counted that kill twice.
    if (CheckEndOfMatch())
        SendMatchState();
}

// Opens a group of kills that is scored as one, with the end of the match held back until it
// closes. Each call needs its own EndBatchKills: the outermost batch has depth 0, and a nested one
// only raises the depth.
void WorldSynchronizer::BeginBatchKills()
{
    // A batch opened inside another (a blast while a world state is read) joins it.
    if (m_batchKills && ++m_batchDepth > 0)
        return;
    m_batchDepth = 0;
    m_batchKills = true;
    // All slots are copied, not just those in use, because EndBatchKills writes all of them back.
    for (int i = 0; i < kMaxPlayers; ++i) {
        int const k = m_block.players[i].GetKills();
        // Extends the sign of the 10-bit field: a raw 0x3FE less 0x400 is -2.
        m_batchKillCounts[i] = (k & 0x200) ? k - 0x400 : k;
    }
    m_batchTeamScores[0] = m_block.teamScore[0];
    m_batchTeamScores[1] = m_block.teamScore[1];
}

// Closes the innermost batch. When that is the outermost one, the tallies replace the players'
// kills and the team scores, each floored at 0, and the end of the match is tested.
void WorldSynchronizer::EndBatchKills()
{
    if (!m_batchKills)
        return;
    if (m_batchDepth > 0) {
        --m_batchDepth;
        return;
    }
    // This must be cleared before the test below, since CheckEndOfMatch decides nothing while a
    // batch is open.
    m_batchKills = false;
    bool changed = false;
    for (int i = 0; i < kMaxPlayers; ++i) {
        MatchState& s = m_block.players[i];
        int const k = m_batchKillCounts[i] < 0 ? 0 : m_batchKillCounts[i] & 0x3FF;
        // CountKill has already updated the live value, so this reports a change only where the
        // two ways of counting disagree.
        changed = changed || k != s.GetKills();
        s.SetKills(k);
    }
    for (int t = 0; t < 2; ++t) {
        auto const score = static_cast<std::int16_t>(std::clamp(m_batchTeamScores[t], 0, 32767));
        changed = changed || score != m_block.teamScore[t];
        m_block.teamScore[t] = score;
    }
    if (changed)
        ScoresChanged();
    // The end held back during the batch is decided now.
    bool const wasRunning = m_block.phase == PHASE_RUNNING;
    // CheckEndOfMatch also returns true for a match that ended earlier; wasRunning keeps such an
    // end from being announced again.
    bool const ended = wasRunning && CheckEndOfMatch();
    if (changed || ended)
        SendMatchState();
}

// Credits the player, and also the team when the player has one. The state is sent after the end
// test, so it carries the final phase if this point decided the match.
void WorldSynchronizer::AddGameObjectivePoint(int player)
{
    if (m_block.phase != PHASE_RUNNING || !IsSlotOccupied(player))
        return;
    MatchState& s = m_block.players[player];
    s.SetObjectivePoints(s.GetObjectivePoints() + 1);
    int const team = s.GetTeamSigned();
    if (team >= 0)
        m_block.teamScore[team] = AddScore(m_block.teamScore[team], 1);
    ScoresChanged();
    CheckEndOfMatch();
    SendMatchState();
}

// Runs on the server when points are earned and on a client through OnIncKotHScore. Only the
// server passes the points on, so a received message is not sent back out.
void WorldSynchronizer::IncKotHScore(int player, int points)
{
    if (m_block.phase != PHASE_RUNNING || !IsSlotOccupied(player))
        return;
    MatchState& s = m_block.players[player];
    // Objective points are kept between 0 and 127: 125 plus 5 gives 127.
    s.SetObjectivePoints(std::clamp(s.GetObjectivePoints() + points, 0, 0x7F));
    ScoresChanged();
    CheckEndOfMatch();
    if (IsServer()) {
        m_out.clear();
        vnf::ByteWriter(m_out)
            .u8(MSG_INC_KOTH_SCORE)
            .i32(m_matchId)
            .u8(static_cast<std::uint8_t>(player))
            .i8(static_cast<std::int8_t>(points));
        Send(true, Comms::kAllSlots);
    }
}

// Adds zone points to a team on the server and, through OnIncConquestScore, on the clients. The
// match id and revision in the message let a receiver drop points that belong to an earlier state.
void WorldSynchronizer::IncConquestScore(int zone, int team, int points)
{
    if (m_block.phase != PHASE_RUNNING || team < 0 || team > 1 || zone < 0 || zone >= MatchModeState::kZones)
        return;
    if (IsServer()) {
        CheckEndOfMatch();
        m_out.clear();
        vnf::ByteWriter(m_out)
            .u8(MSG_INC_CONQUEST_SCORE)
            .i32(m_matchId)
            .i32(m_revision)
            .u8(static_cast<std::uint8_t>(team))
            .u8(static_cast<std::uint8_t>(zone))
            .i8(static_cast<std::int8_t>(points));
        Send(true, Comms::kAllSlots);
    }
    m_block.teamScore[team] = AddScore(m_block.teamScore[team], points);
    ScoresChanged();
    // The next frame's test would end it too; doing it now keeps every score the limit allows.
    CheckEndOfMatch();
}

// Common path for events that score for a whole team. In the modes that end at the first point,
// the end test completes the match at once, and the state sent afterwards carries both the point
// and the new phase.
void WorldSynchronizer::AddTeamPoint(int team)
{
    if (m_block.phase != PHASE_RUNNING || team < 0 || team > 1)
        return;
    m_block.teamScore[team] = AddScore(m_block.teamScore[team], 1);
    ScoresChanged();
    CheckEndOfMatch();
    SendMatchState();
}

// The team that lost its VIP gives the point to the other one: 0 scores for 1, and 1 for 0.
void WorldSynchronizer::KilledVIP(int team)
{
    if (team == 0 || team == 1)
        AddTeamPoint(1 - team);
}

// A defused bomb scores for team 0, a failed defusal for team 1.
void WorldSynchronizer::DefuseBombCompleted()
{
    AddTeamPoint(0);
}

void WorldSynchronizer::DefuseBombFailed()
{
    AddTeamPoint(1);
}

// Health grows with the time limit and the player limit, 12 players being full measure. A time
// limit of 10 with 6 players gives 10 * 800 * 0.5 = 4000.
float WorldSynchronizer::SabotageHealth() const
{
    return float(m_settings.GetTimeLimit()) * 800.0f * (float(m_settings.GetMaxPlayers()) / 12.0f);
}

// Scores a fallen device for team 0. The host role also brings up the next device or, when none is
// left, completes the match.
void WorldSynchronizer::SabotageCompleted(int device)
{
    int const devices = m_world.ModeObjectCount(MatchObjectKind::SabotageDevice);
    if (m_block.phase != PHASE_RUNNING || device < 0 || device >= devices)
        return;
    if (IsHostRole()) {
        int next = -1;
        // Searches upwards from the fallen device and takes the first one not yet spawned; earlier
        // devices are not revisited.
        for (int i = device + 1; i < devices && next < 0; ++i)
            if (!m_world.IsSabotageDeviceSpawned(i))
                next = i;
        if (next >= 0)
            m_world.SpawnSabotageDevice(next, SabotageHealth());
        else
            CompleteMatch();
    }
    // The last device's point is added after CompleteMatch, so the result is marked stale once
    // more and the state goes out only after that.
    m_block.teamScore[0] = AddScore(m_block.teamScore[0], 1);
    ScoresChanged();
    if (IsHostRole())
        CheckEndOfMatch();
    SendMatchState();
}

// Reads the value that decides the mode from the top of the ranking: team score, objective points
// or kills. It is 0 while no player is ranked, so an empty match cannot reach a score limit.
int WorldSynchronizer::GetLeaderScore()
{
    MatchResult const& r = GetMatchResult();
    int const mode = m_settings.GetGameMode();
    if (!IsFreeForAll(mode))
        return r.teamCount > 0 && r.playerCount > 0 ? r.teams[0].score : 0;
    if (r.playerCount == 0)
        return 0;
    MatchState const& first = *r.players[0].state;
    return mode == MultiplayerMatchSettings::GAME_MODE_KOTH ? first.GetObjectivePoints() : first.GetKillsClamped();
}

// Compares the first two entries of the ranking by the value that decides the mode. Sabotage is
// settled by the devices that fell and is never a tie, so its time-out ends the match.
bool WorldSynchronizer::IsTie()
{
    int const mode = m_settings.GetGameMode();
    if (mode == MultiplayerMatchSettings::GAME_MODE_SABOTAGE)
        return false;
    MatchResult const& r = GetMatchResult();
    if (!IsFreeForAll(mode))
        return r.teamCount == 2 && r.teams[0].score == r.teams[1].score;
    if (r.playerCount < 2)
        return false;
    MatchState const& a = *r.players[0].state;
    MatchState const& b = *r.players[1].state;
    if (mode == MultiplayerMatchSettings::GAME_MODE_KOTH)
        return a.GetObjectivePoints() == b.GetObjectivePoints();
    return a.GetKillsClamped() == b.GetKillsClamped();
}

bool WorldSynchronizer::IsSuddenDeath()
{
    int const mode = m_settings.GetGameMode();
    if (mode == MultiplayerMatchSettings::GAME_MODE_SABOTAGE || mode == MultiplayerMatchSettings::GAME_MODE_BOMB ||
        mode == MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE)
        return false;
    // This is worked out from the clock and the scores at each call, so it ends by itself once a
    // point breaks the tie. A time limit of 0 means the match has no clock to run out.
    return m_settings.GetTimeLimit() > 0 && m_block.timeRemaining == 0 && IsTie();
}

// Only the host role decides the end, by time, by score limit or by first point. The return value
// tells whether the match is no longer running, whoever ended it, so it is also true on later
// calls.
bool WorldSynchronizer::CheckEndOfMatch()
{
    if (IsHostRole() && m_block.phase == PHASE_RUNNING && !m_batchKills) {
        bool end = false;
        // A tie at time-out plays on until the next point decides it.
        if (m_settings.GetTimeLimit() > 0 && m_block.timeRemaining == 0 && !IsTie())
            end = true;
        int const limit = m_settings.GetScoreLimit();
        // The leader comes from the cached result, so callers must have marked it stale after
        // changing a score.
        int const leader = GetLeaderScore();
        if (limit > 0 && leader >= limit)
            end = true;
        if (EndsAtFirstPoint(m_settings.GetGameMode()) && leader > 0)
            end = true;
        if (end)
            CompleteMatch();
    }
    return m_block.phase != PHASE_RUNNING;
}

// Strict ranking order of two players. The slot number is the last criterion, so two different
// players never compare equal and the same data gives the same order everywhere.
bool WorldSynchronizer::PlayerOrderBefore(PlayerEntry const& a, PlayerEntry const& b) const
{
    int const mode = m_settings.GetGameMode();
    bool const nuked = m_block.phase == PHASE_NUKED;
    // After a nuke the player who launched it comes first, then that player's team; the usual
    // criteria sort the rest.
    if (nuked) {
        if (a.state->GetNuke() != b.state->GetNuke())
            return a.state->GetNuke();
        int const nukeTeam = GetNukeTeam();
        int const ta = a.state->GetTeamSigned(), tb = b.state->GetTeamSigned();
        if (nukeTeam >= 0 && ta != tb && (ta == nukeTeam || tb == nukeTeam))
            return ta == nukeTeam;
    }
    if (a.team != b.team && a.team && b.team)
        return a.team < b.team; // team entries are sorted: the earlier entry ranks first
    // In these two modes objective points outrank kills.
    if (mode == MultiplayerMatchSettings::GAME_MODE_CTF || mode == MultiplayerMatchSettings::GAME_MODE_KOTH) {
        if (a.state->GetObjectivePoints() != b.state->GetObjectivePoints())
            return a.state->GetObjectivePoints() > b.state->GetObjectivePoints();
    }
    if (a.state->GetKillsClamped() != b.state->GetKillsClamped())
        return a.state->GetKillsClamped() > b.state->GetKillsClamped();
    if (a.state->GetDeaths() != b.state->GetDeaths())
        return a.state->GetDeaths() < b.state->GetDeaths();
    return a.slot < b.slot;
}

// Returns the cached ranking, rebuilding it only when it is stale. The entries point into the live
// slots, the live scores and the result's own team array, so the reference must not be kept across
// a rebuild.
WorldSynchronizer::MatchResult const& WorldSynchronizer::GetMatchResult()
{
    if (!m_resultDirty)
        return m_result;
    ++m_resultRecomputes;
    m_resultDirty = false;
    MatchResult& r = m_result;
    r = MatchResult{};
    int const mode = m_settings.GetGameMode();
    bool const teams = !IsFreeForAll(mode);
    if (teams) {
        r.teamCount = 2;
        for (int t = 0; t < 2; ++t)
            r.teams[t] = TeamEntry{static_cast<std::int8_t>(t), 0, m_block.teamScore[t]};
        for (int i = 0; i < m_highWater; ++i) {
            int const t = m_block.players[i].GetTeamSigned();
            // Only occupied slots in state 1 count, and a player without a team must not index the
            // array.
            if (m_slots[i].occupied && m_block.players[i].GetState() == 1 && t >= 0)
                ++r.teams[t].players;
        }
        int const nukeTeam = m_block.phase == PHASE_NUKED ? GetNukeTeam() : -1;
        // Teams rank by nuke, then score, then number of players, and last by the lower team
        // number.
        auto const teamBefore = [nukeTeam](TeamEntry const& a, TeamEntry const& b) {
            if (nukeTeam >= 0 && a.team != b.team && (a.team == nukeTeam || b.team == nukeTeam))
                return a.team == nukeTeam;
            if (a.score != b.score)
                return a.score > b.score;
            if (a.players != b.players)
                return a.players > b.players;
            return a.team < b.team;
        };
        // This must come before the players are listed, because their entries point at the sorted
        // teams. With scores 4 and 7, team 1 moves to the front.
        if (teamBefore(r.teams[1], r.teams[0]))
            std::swap(r.teams[0], r.teams[1]);
    }
    for (int i = 0; i < m_highWater; ++i) {
        MatchState& s = m_block.players[i];
        if (!m_slots[i].occupied || s.GetState() != 1)
            continue;
        int const t = s.GetTeamSigned();
        // Without this test a player without a team would be attached to the second team below.
        if (teams && t < 0)
            continue;
        PlayerEntry& e = r.players[r.playerCount++];
        e.info = &m_slots[i].info;
        e.state = &s;
        e.team = teams ? (r.teams[0].team == t ? &r.teams[0] : &r.teams[1]) : nullptr;
        e.slot = std::uint32_t(i);
    }
    std::stable_sort(r.players, r.players + r.playerCount,
                     [this](PlayerEntry const& a, PlayerEntry const& b) { return PlayerOrderBefore(a, b); });
    for (int i = 0; i < r.playerCount; ++i)
        if (int(r.players[i].slot) == m_localPlayer)
            r.localPlace = static_cast<std::int8_t>(i);
    return r;
}

// Tells whether a player won, once the match has stopped. Somebody who joined an already finished
// match never counts as a winner.
bool WorldSynchronizer::IsWinner(int player)
{
    if (m_block.phase == PHASE_RUNNING || m_joinedFinished || !IsSlotOccupied(player))
        return false;
    MatchResult const& r = GetMatchResult();
    int const mode = m_settings.GetGameMode();
    MatchState const& me = m_block.players[player];
    if (m_block.phase == PHASE_NUKED) {
        for (int i = 0; i < m_highWater; ++i) {
            if (!m_slots[i].occupied || !m_block.players[i].GetNuke())
                continue;
            // In team modes the launcher's whole team wins; in a free-for-all the launcher alone
            // does.
            if (i == player || (!IsFreeForAll(mode) && m_block.players[i].GetTeamSigned() == me.GetTeamSigned()))
                return true;
        }
        return false;
    }
    if (mode == MultiplayerMatchSettings::GAME_MODE_SABOTAGE) {
        // The defenders hold unless every device fell.
        bool const attackersWon = r.teamCount > 0 &&
                                  r.teams[0].score >= m_world.ModeObjectCount(MatchObjectKind::SabotageDevice);
        return attackersWon ? me.GetTeamSigned() == 0 : me.GetTeamSigned() != 0;
    }
    if (r.playerCount == 0)
        return false;
    // Comparing values instead of places lets tied leaders share the win: two players on a leading
    // 12 kills both win.
    if (mode == MultiplayerMatchSettings::GAME_MODE_DEATHMATCH)
        return me.GetKillsClamped() == r.players[0].state->GetKillsClamped();
    if (mode == MultiplayerMatchSettings::GAME_MODE_KOTH)
        return me.GetObjectivePoints() == r.players[0].state->GetObjectivePoints();
    return r.teamCount == 2 && me.GetTeamSigned() == r.teams[0].team;
}

// End-of-match exchange ------------------------------------------------------------------------

void WorldSynchronizer::SendConfirmScore(int player)
{
    // Without a valid player the message still goes out, with -1 for both fields; OnConfirmScore
    // accepts that form and ignores it.
    int xp = -1;
    if (IsSlotOccupied(player)) {
        xp = m_block.players[player].GetMatchXpSigned();
        // A negative value marks a score as not yet received, and CheckAllScoresReceived would
        // wait on it, so it becomes 0.
        xp = xp < 0 ? 0 : xp;
        // What the others store is what we keep.
        m_block.players[player].SetMatchXp(xp);
    } else {
        player = -1;
    }
    m_out.clear();
    vnf::ByteWriter(m_out).u8(MSG_CONFIRM_SCORE).i32(m_matchId).i32(player).i32(xp);
    SendToHostOrAll(true);
    CheckAllScoresReceived();
}

void WorldSynchronizer::OnConfirmScore(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    vnf::ByteReader r(data, len);
    r.u8();
    int const matchId = r.i32();
    int const player = r.i32();
    int const xp = r.i32();
    // The experience range is tested only for a real player, since -1 is legal for both fields
    // together.
    if (!r.ok() || player < -1 || player >= kMaxPlayers || (player >= 0 && (xp < 0 || xp > 0x1FFFF))) {
        Malformed(MSG_CONFIRM_SCORE, sender);
        return;
    }
    if (matchId != m_matchId || player < 0 || !IsSlotOccupied(player))
        return;
    // A client may confirm its own score only; the server alone speaks for others.
    if (IsServer() && player != SenderPlayer(sender)) {
        Refuse("score of another player", sender, player);
        return;
    }
    // The local player's own value is not overwritten by a message that comes back.
    if (player != m_localPlayer)
        m_block.players[player].SetMatchXp(xp);
    if (IsServer()) {
        m_out.clear();
        vnf::ByteWriter(m_out).u8(MSG_CONFIRM_SCORE).i32(m_matchId).i32(player).i32(m_block.players[player].GetMatchXpSigned());
        Send(true, Comms::kAllSlots);
    }
    if (IsMatchFinished())
        ScoresChanged();
    CheckAllScoresReceived();
    if (onScoreConfirmed)
        onScoreConfirmed();
}

// Runs after each confirmation and gives up until every score it waits for is in. Then it
// publishes the top three and records a completed match.
void WorldSynchronizer::CheckAllScoresReceived()
{
    if (!IsMatchFinished() || IsInMatchLobby())
        return;
    std::vector<int> players;
    for (int i = 0; i < m_highWater; ++i) {
        // A player whose state never arrived is not waited for, so it cannot hold up the result.
        if (!m_slots[i].occupied || !(m_slots[i].stateReceived || i == m_localPlayer))
            continue;
        if (m_block.players[i].GetMatchXpSigned() < 0)
            return;
        players.push_back(i);
    }
    // Equal scores keep slot order because the sort is stable.
    std::stable_sort(players.begin(), players.end(), [this](int a, int b) {
        return m_block.players[a].GetMatchXpSigned() > m_block.players[b].GetMatchXpSigned();
    });
    m_topPlayers.clear();
    for (std::size_t i = 0; i < players.size() && i < 3; ++i)
        m_topPlayers.push_back({m_slots[players[i]].info.name, m_block.players[players[i]].GetMatchXpSigned()});
    if (onTopPlayers)
        onTopPlayers(m_topPlayers);
    // A stopped match leaves no record; a completed one exactly one.
    if (m_block.phase != PHASE_COMPLETED || m_recordedMatchId == m_matchId || m_joinedFinished)
        return;
    // The id is stored before the callback runs, so a later confirmation finds the match already
    // recorded.
    m_recordedMatchId = m_matchId;
    if (onMatchRecorded)
        onMatchRecorded(GetMatchResult(), WorldIdToMapIndex(m_settings.GetWorldId()), m_settings.GetGameMode());
}

void WorldSynchronizer::OnIncKotHScore(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    if (IsServer()) {
        Refuse("hill score", sender, 0);
        return;
    }
    vnf::ByteReader r(data, len);
    r.u8();
    int const matchId = r.i32();
    int const player = r.u8();
    int const points = r.i8();
    if (!r.ok() || player >= kMaxPlayers) {
        Malformed(MSG_INC_KOTH_SCORE, sender);
        return;
    }
    // Points from another match are ignored. IncKotHScore does not pass them on here, because the
    // server was turned away above.
    if (matchId == m_matchId)
        IncKotHScore(player, points);
}

void WorldSynchronizer::OnIncConquestScore(std::uint8_t const* data, unsigned len, unsigned char sender)
{
    ZoneMessage m;
    if (!ReadZoneMessage(data, len, sender, "conquest score", m))
        return;
    if (m.matchId == m_matchId && m.revision >= m_revision)
        IncConquestScore(m.zone, m.team, m.points);
}

void WorldSynchronizer::ScoreUploadFailure()
{
    ++m_scoreUploadFailures;
    sys::println("WorldSynchronizer: score upload failed (%d so far)", m_scoreUploadFailures);
}
