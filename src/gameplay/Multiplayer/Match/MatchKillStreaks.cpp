/*
 * Turns kill-streak requests and messages into one decision per event. A message becomes an event
 * in OnGameplayEvent and goes through KillStreak, which applies it at once on a client and judges
 * it on the host. The host checks range, life time and death, then runs the perform hook; a zero
 * code is announced and applied, any other goes back to the requester. Apply decides what the
 * event means for this device's own player.
 */
#include "Multiplayer/Match/MatchKillStreaks.h"

#include "Characters/Character.h"
#include "Core/Sys.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

namespace {

// Kill-streak events travel as messages 43 to 48.
constexpr int kFirstMessage = 43;

} // namespace

MatchKillStreaks::MatchKillStreaks(WorldSynchronizer& sync, WorldMatchWorld& world)
    : perform(&MatchKillStreaks::PerformAction), m_sync(sync), m_world(world)
{
}

int MatchKillStreaks::PerformAction(Character& character, int event)
{
    switch (event) {
    case MatchGameplayEvents::EVENT_KILLSTREAK_SATELLITE: return 0; // the satellite scan needs nothing of the world
    case MatchGameplayEvents::EVENT_KILLSTREAK_AIRSTRIKE: return character.PerformAction_CallAirstrike();
    case MatchGameplayEvents::EVENT_KILLSTREAK_TURRET: return character.PerformAction_ThrowTurret();
    case MatchGameplayEvents::EVENT_KILLSTREAK_HELICOPTER: return character.PerformAction_CallHelico();
    case MatchGameplayEvents::EVENT_KILLSTREAK_BOMBER: return character.PerformAction_CallBomber();
    case MatchGameplayEvents::EVENT_KILLSTREAK_NUKE: return character.PerformAction_CallNuke();
    default: return kNotAKillStreak;
    }
}

bool MatchKillStreaks::OnGameplayEvent(int message, int networkId, int arg)
{
    (void)arg;
    // Message 45 gives 45 - 43 + 20 = 22, the turret.
    int const event = message - kFirstMessage + kFirstEvent;
    if (event < kFirstEvent || event > kLastEvent)
        return true;
    return KillStreak(networkId, event);
}

bool MatchKillStreaks::KillStreak(int slot, int event)
{
    Character* character = m_world.GetCharacter(slot);
    if (!character)
        return false;
    if (m_sync.IsClient()) {
        // The host announced it: apply.
        Apply(*character, slot, event);
        return true;
    }
    int code = kNotNow;
    // The range is tested before the hook, so on the host perform never sees an event outside 20
    // to 25. A dead or too young character skips both branches and keeps kNotNow.
    if (event < kFirstEvent || event > kLastEvent)
        code = kNotAKillStreak;
    else if (m_sync.CanUseKillStreak(character->GetLifeTime()) && !character->IsDead())
        code = perform ? perform(*character, event) : kNotAKillStreak;
    // Zero is the one success value. The refusal names the streak by its index, so event 23 goes
    // back as 3.
    if (code != 0) {
        sys::println("MatchKillStreaks: kill streak %d of player %d refused (%d)", event, slot, code);
        // The requester gets his kill streak back with the warning of the code (the host's
        // own player at once, another player's device by message).
        m_sync.SendRestoreKillStreak(slot, event - kFirstEvent, code);
        return false;
    }
    m_sync.RequestGameplayMessage(slot, event, -1, false);
    Apply(*character, slot, event);
    return true;
}

void MatchKillStreaks::Apply(Character& character, int slot, int event)
{
    int const local = m_sync.GetLocalPlayerId();
    int const mode = m_sync.GetSettings().GetGameMode();
    bool const teamMode =
        mode != MultiplayerMatchSettings::GAME_MODE_DEATHMATCH && mode != MultiplayerMatchSettings::GAME_MODE_KOTH;
    WorldSynchronizer::MatchStateBlock const& block = m_sync.GetMatchStateBlock();
    bool friendly = slot == local;
    // The slot is checked before it indexes players. The local team must be 0 or more, or two
    // players without a team would pass for team mates.
    if (!friendly && teamMode && local >= 0 && slot >= 0 && slot < WorldSynchronizer::kMaxPlayers)
        friendly = block.players[slot].GetTeamSigned() == m_sync.GetLocalTeam() && m_sync.GetLocalTeam() >= 0;
    // The scan starts on this device's own character, not on the caller's, so a team mate's call
    // serves the local player too.
    if (event == kFirstEvent && friendly)
        if (Character* own = m_world.GetCharacter(local))
            own->StartKillchainSatellite();
    // Unlike the scan, the launch runs whichever side called it.
    if (event == kLastEvent)
        m_sync.LaunchNuke(slot);
    if (onApplied)
        onApplied(character, event, friendly);
}
