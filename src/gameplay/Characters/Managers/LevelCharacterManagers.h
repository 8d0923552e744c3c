#pragma once
// The characters' share of a level's managers: the spawn budget of the level's enemies, made per
// level (a match level gets the large budget) and updated every world frame. It is the level's
// spawn point host: open points register with the budget, and the enemies the world updates are
// counted against it.
#include "Characters/Managers/CharacterManager.h"
#include "World/LevelData/LevelManagers.h"
#include "World/Zones/SpawnPoint.h"

#include <map>
#include <memory>

class CharacterSpawnSource;

class LevelCharacterManagers : public LevelManagers, public SpawnPointHost {
public:
    LevelCharacterManagers(World& world, bool multiplayer);
    ~LevelCharacterManagers() override;

    void Update(int dt) override;
    // The spawn budget starts over and the player drops what it was doing.
    void OnRestartCheckpoint() override;
    void OnEnemyCharacterUpdated(GameObject& character) override;
    CharacterManager& GetCharacterManager() { return m_characters; }

    void IncNumOpened(SpawnPoint& point) override;
    void DecNumOpened(SpawnPoint& point) override;
    bool HasRoomForSpawn() const override { return m_characters.HasRoomForSpawn(); }
    // Counts the spawn in this frame's living enemies and gives the character what the point
    // holds for it.
    void OnSpawned(SpawnPoint& point, GameObject& object) override;

    // The maker the game installs at start-up.
    static std::unique_ptr<LevelManagers> Make(World& world, bool multiplayer);

private:
    World& m_world;
    CharacterManager m_characters;
    // Each point as the budget sees it, kept for the level (a point closing from within the
    // budget's own walk must not free what the walk still holds).
    std::map<SpawnPoint*, std::unique_ptr<CharacterSpawnSource>> m_sources;
};
