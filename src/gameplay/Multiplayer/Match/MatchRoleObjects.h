#pragma once
// The world's view of a running match's objects, over its synchronizer and the level's match
// lists: who hosts, the flags, the bomb, the conquest zones' owners, the player slots, the sensor
// zones, and network objects put in play. The gameplay state's role takes it with the state's
// synchronizer; a device of a test takes it with its own.
#include "World/WorldMatchRole.h"

class WorldMatchWorld;
class WorldSynchronizer;

class MatchRoleObjects : public WorldMatchRole {
public:
    bool IsMatchHost() const override;
    int ConquestZoneTeam(GameObject const* zone) const override;
    GameObject* GetFlag(int team) const override;
    GameObject* GetPickableBomb() const override;
    GameObject* GetSlotCharacter(int slot) const override;
    GameObject* GetSensorZone(int index) const override;
    void SpawnNetworkObject(GameObject& object, GameObject* owner) override;
    void CountKill(GameObject* killer, GameObject* victim, bool headshot) override;
    void BeginBatchKills() override;
    void EndBatchKills() override;

protected:
    // Null while the match has none.
    virtual WorldSynchronizer* Synchronizer() const = 0;
    virtual WorldMatchWorld* MatchObjects() const = 0;
};
