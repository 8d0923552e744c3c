#include "Characters/LevelCharacterManagers.h"

LevelCharacterManagers::LevelCharacterManagers(World& world, bool multiplayer) : m_characters(&world, multiplayer) {}

void LevelCharacterManagers::Update(int dt)
{
    m_characters.Update(dt);
}

std::unique_ptr<LevelManagers> LevelCharacterManagers::Make(World& world, bool multiplayer)
{
    return std::make_unique<LevelCharacterManagers>(world, multiplayer);
}
