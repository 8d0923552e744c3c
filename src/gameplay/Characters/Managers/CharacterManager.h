#pragma once
// Keeps the number of enemies alive in a level within a budget. Open spawn points register; every
// frame the manager counts the enemies the world updated, lets the points prepare characters
// while there is room, removes dead bodies (the first to die first) to make room, and removes a
// living enemy the player cannot see (the farthest behind the camera) when the budget is
// exceeded. It also counts the enemies in combat for the ambient music.
//
// The lists are bounded (32 open points, 16 updated enemies a frame); registrations beyond them
// are refused rather than written past the end.
#include <lumora/core/vector3d.h>

class CharacterContext;
class CharacterSpawnSource;
class Character;
class World;

class CharacterManager {
public:
    static constexpr int kMaxOpened = 32;
    static constexpr int kMaxUpdated = 16;
    static constexpr int kDefaultBudget = 5;
    static constexpr int kLargeBudget = 10;

    CharacterManager(World* world, bool large, CharacterContext* context = nullptr);
    virtual ~CharacterManager() = default;

    virtual void Update(int dt);
    bool HasRoomForSpawn() const { return m_maxCharacters == -1 || m_numAlive < m_maxCharacters; }
    // False when the point is already open or the list is full.
    bool IncNumOpened(CharacterSpawnSource* point);
    void DecNumOpened(CharacterSpawnSource* point);
    void OnSpawnPointListChanged();
    // False when the list of this frame is full (the character is then not counted).
    bool OnCharacterUpdated(Character* character);
    void OnRestartCheckpoint();
    bool IncReadyObjects();
    void UnspawnDeadCharacter();
    void OnCharacterSpawned() { ++m_numSpawnedThisFrame; }
    // Where the camera is and looks at this frame (the world sets it before the update).
    void SetCamera(lumora::core::vector3df const& position, lumora::core::vector3df const& target)
    {
        m_cameraPosition = position;
        m_cameraTarget = target;
    }

    World* m_world;
    CharacterContext* m_context;
    CharacterSpawnSource* m_openedSpawnPoints[kMaxOpened] = {};
    int m_numOpened = 0;
    int m_totalSpawnWeight = 0;
    int m_maxCharacters = kDefaultBudget;
    int m_numAlive = 0;
    int m_numReady = 0;
    Character* m_updatedCharacters[kMaxUpdated] = {};
    int m_numUpdated = 0;
    int m_numInCombat = 0;
    int m_numDead = 0;
    int m_numSpawnedThisFrame = 0;
    lumora::core::vector3df m_cameraPosition, m_cameraTarget;

private:
    bool AskPoint(CharacterSpawnSource& point);
    void UnspawnCharacter(Character& character);
};
