/*
 * Answers questions about a player from its game object and adds match experience to the local
 * player. The queries go through GetPlayerId, which yields -1 for a null object or an unoccupied
 * slot, so callers need one test.
 */
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <algorithm>

namespace {

// The match experience is 17 bits of the score record.
constexpr int kMaxMatchXp = 0x1FFFF;

} // namespace

std::function<void(int)> WorldSynchronizer::s_uploadProfilePart;

int WorldSynchronizer::GetPlayerId(GameObject const* object) const
{
    int const id = object ? m_world.PlayerSlotOf(object) : -1;
    return IsSlotOccupied(id) ? id : -1;
}

int WorldSynchronizer::GetPlayerIcon(GameObject const* object) const
{
    PlayerInfo const* info = GetPlayerInfo(GetPlayerId(object));
    return info ? info->GetRankIcon() : -1;
}

char const* WorldSynchronizer::GetPlayerName(GameObject const* object) const
{
    int const id = GetPlayerId(object);
    // The name came over the wire: its last byte is kept as the terminator.
    return id >= 0 ? m_slots[id].info.name : nullptr;
}

int WorldSynchronizer::GetPlayerNameColorText(GameObject const* object) const
{
    int const id = GetPlayerId(object);
    if (id >= 0 && id == m_localPlayer)
        return kOwnNameColourText;
    // Requiring a team of 0 or more keeps a player without a team from being coloured as a mate.
    int const team = id >= 0 ? m_block.players[id].GetTeamSigned() : -1;
    return team >= 0 && team == GetLocalTeam() ? kMateNameColourText : kOtherNameColourText;
}

bool WorldSynchronizer::PlayerEarnXP(GameObject const* object, int xp)
{
    int const id = GetPlayerId(object);
    if (id < 0 || id != m_localPlayer)
        return false;
    MatchState& state = m_block.players[id];
    // A negative value means no experience yet and counts as 0: earning 50 from -1 gives 50, not
    // 49.
    int const before = std::max(state.GetMatchXpSigned(), 0);
    state.SetMatchXp(std::clamp(before + xp, 0, kMaxMatchXp));
    m_resultDirty = true;
    return true;
}
