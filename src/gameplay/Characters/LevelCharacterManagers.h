#pragma once
// The characters' share of a level's managers: the spawn budget of the level's enemies, made per
// level (a match level gets the large budget) and updated every world frame.
#include "Characters/CharacterManager.h"
#include "World/Level/LevelManagers.h"

class LevelCharacterManagers : public LevelManagers {
public:
    LevelCharacterManagers(World& world, bool multiplayer);

    void Update(int dt) override;
    // The spawn budget starts over and the player drops what it was doing.
    void OnRestartCheckpoint() override;
    CharacterManager& GetCharacterManager() { return m_characters; }

    // The maker the game installs at start-up.
    static std::unique_ptr<LevelManagers> Make(World& world, bool multiplayer);

private:
    World& m_world;
    CharacterManager m_characters;
};
