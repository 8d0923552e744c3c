/*
 * Passes the world's match queries and events on to whichever synchronizer, statistics, events and
 * match world the Gameplay holds at the moment of the call, keeping no copy of them, so a missing
 * one leads to a skipped step or a plain answer such as false or -1.
 */
#pragma once
// The world's view of the match the gameplay state runs: its synchronizer, link and statistics.
#include "Multiplayer/Match/MatchRoleObjects.h"

class Gameplay;

class GameplayMatchRole final : public MatchRoleObjects {
public:
    explicit GameplayMatchRole(Gameplay& game) : m_game(game) {}

    bool HasPeers() const override;
    int GetGameMode() const override;
    void IncHit(GameObject* attacker, GameObject* victim, float amount) override;
    void IncKill(GameObject* killer, GameObject* victim, bool headshot, bool melee, int damageType) override;
    bool GameplayEventMP(Character* character, int id, GameObject* object) override;
    bool GameplayEventMP(int id, GameObject* object) override;
    bool ScriptGameplayEventMP(GameObject& source, int id) override;
    void StartMP() override;
    bool IsOnlineMatch() const override;
    bool PlayerMaySpawn() const override;

    static constexpr int kLobbyMs = 90000;

protected:
    WorldSynchronizer* Synchronizer() const override;
    WorldMatchWorld* MatchObjects() const override;

private:
    // Held by reference, so the Gameplay must outlive this object.
    Gameplay& m_game;
};
