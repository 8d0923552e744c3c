#include "InGame/GameplayMatchRole.h"

#include "Characters/Character.h"

#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "InGame/Gameplay.h"
#include "World/GameplayHud.h"
#include "World/World.h"

WorldSynchronizer* GameplayMatchRole::Synchronizer() const
{
    return m_game.GetWorldSynchronizer();
}

WorldMatchWorld* GameplayMatchRole::MatchObjects() const
{
    return m_game.GetMatchWorld();
}

bool GameplayMatchRole::IsOnlineMatch() const
{
    return m_game.IsOnlineMatch();
}

bool GameplayMatchRole::PlayerMaySpawn() const
{
    if (m_game.IsInMatchLobbyScreen())
        return false;
    // A player waiting for his first spawn may go once the lobby's countdown is over.
    Character const* player = Character::Cast(m_game.GetWorld() ? m_game.GetWorld()->GetPlayer() : nullptr);
    return !player || !player->IsWaitingForFirstSpawnMP() || m_game.TimeLeftBeforeSpawn() < 1;
}

bool GameplayMatchRole::HasPeers() const
{
    return m_game.GetMatchLink() != nullptr;
}

int GameplayMatchRole::GetGameMode() const
{
    WorldSynchronizer const* sync = m_game.GetWorldSynchronizer();
    return sync ? sync->GetSettings().GetGameMode() : -1;
}

void GameplayMatchRole::IncHit(GameObject* attacker, GameObject* victim, float amount)
{
    if (MatchStatistics* statistics = m_game.GetMatchStatistics())
        statistics->Stats().IncHit(attacker, victim, amount);
}

void GameplayMatchRole::IncKill(GameObject* killer, GameObject* victim, bool headshot, bool melee, int damageType)
{
    MatchStatistics* statistics = m_game.GetMatchStatistics();
    WorldSynchronizer* sync = m_game.GetWorldSynchronizer();
    if (!statistics || !sync)
        return;
    Character const* target = Character::Cast(victim);
    MultiplayerStatsManager::killDetails details;
    details.headshot = headshot;
    details.melee = melee;
    details.victimBlinded = target && target->GetFlashTime() > 0;
    details.victimSlowed = target && target->GetStunTime() > 0;
    // The synchronizer counts the kill itself; a kill that finished the match finds it over.
    details.finalKill = sync->IsMatchFinished();
    details.killKind = damageType;
    statistics->Stats().IncKill(killer, victim, details);
}

bool GameplayMatchRole::GameplayEventMP(Character* character, int id, GameObject* object)
{
    MatchGameplayEvents* events = m_game.GetMatchEvents();
    return events && events->GameplayEventMP(character, id, object);
}

bool GameplayMatchRole::GameplayEventMP(int id, GameObject* object)
{
    MatchGameplayEvents* events = m_game.GetMatchEvents();
    return events && events->GameplayEventMP(id, object);
}

bool GameplayMatchRole::ScriptGameplayEventMP(GameObject& source, int id)
{
    MatchGameplayEvents* events = m_game.GetMatchEvents();
    return events && events->ScriptEvent(source, id);
}

void GameplayMatchRole::StartMP()
{
    if (MatchGameplayEvents* events = m_game.GetMatchEvents())
        events->StartMP();
    // Every start point is free again and no spawn point was chosen last.
    if (WorldMatchWorld* world = m_game.GetMatchWorld())
        world->GetSpawnChooser().ResetStartPoints();
    WorldSynchronizer const* sync = m_game.GetWorldSynchronizer();
    GameplayHud* hud = m_game.GetHud();
    if (!hud)
        return;
    hud->SetObjectiveText("");
    hud->HideDamageOverlay();
    int const minutes = sync ? sync->GetSettings().GetTimeLimit() : 0;
    // The lobby waits a minute and a half; play runs its limit and ten seconds more.
    if (minutes > 0 && !sync->IsHostAlone())
        hud->StartTimer(sync->IsInMatchLobby() ? kLobbyMs : minutes * 60000 + 10000);
    // A restart keeps the match id, so the HUD would not make the bars' captions again itself.
    hud->InitProgressBarsText();
}
