/*
 * Keeps a multiplayer spawn point on the world's list from Load until destruction and tells which
 * game modes it serves.
 */
#include "World/Zones/SpawnPointMP.h"

#include "World/LevelData/LevelObjectRecords.h"
#include "World/World.h"

#include <iterator>
#include <vector>

SpawnPointMP::SpawnPointMP(int type, GameObject* parent, World* world) : GameObject(type, parent, world) {}

SpawnPointMP::~SpawnPointMP()
{
    if (m_world)
        m_world->RemoveSpawnPointMP(this);
}

bool SpawnPointMP::CanBeUseWithGameMode(std::uint32_t mask, int mode)
{
    // Maps a mode to its bit: mode 3 reads bit 4, so a mask of 16 serves mode 3 alone. Modes
    // outside the table are refused.
    static constexpr int kBit[] = {0, 1, 2, 4, 6, 7, 8, 5, 3};
    return mode >= 0 && mode < int(std::size(kBit)) && (mask >> kBit[mode] & 1u) != 0;
}

void SpawnPointMP::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    if (auto const* r = Structs::RecordAs<Structs::SpawnPointMP const>(record.get())) {
        m_data = r->values[0];
        m_gameModeMask = static_cast<std::uint32_t>(r->GameModeMask());
        m_team = r->Team();
    }
    GameObject::Load(std::move(record));
    if (m_world)
        m_world->AddSpawnPointMP(this);
}
