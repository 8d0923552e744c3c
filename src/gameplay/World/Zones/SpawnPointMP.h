#pragma once
// A multiplayer spawn point of the level: where match players (re)spawn. It belongs to a team
// (-1 any) and serves the game modes of its mask; loading it puts it on the world's list.
#include "World/Objects/GameObject.h"

#include <cstdint>

class SpawnPointMP : public GameObject {
public:
    SpawnPointMP(int type, GameObject* parent, World* world);
    // Leaves the world's list.
    ~SpawnPointMP() override;

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;

    int GetTeam() const { return m_team; }
    // The record's first value, kept as it came.
    int GetData() const { return m_data; }
    std::uint32_t GetGameModeMask() const { return m_gameModeMask; }
    bool CanBeUseWithGameMode(int mode) const { return CanBeUseWithGameMode(m_gameModeMask, mode); }
    // One bit of the mask per game mode (modes 3 to 8 in the order the level editor lists them).
    static bool CanBeUseWithGameMode(std::uint32_t mask, int mode);

private:
    int m_data = 0;
    std::uint32_t m_gameModeMask = 0;
    int m_team = -1;
};
