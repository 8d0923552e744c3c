// A character's match state from a peer: one setup byte chooses who receives it (client or
// server, remote copy or not, the percent-health character, 0 to 3 weapons), then ten bytes are
// applied and the state is written back. Nothing may index past the weapon list or leave the
// health and yaw outside what the state can carry.
#include "Characters/Character.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Characters/Context/CharacterContext.h"
#include "World/Objects/GameObject.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 + Character::kSyncStateSize)
        return 0;
    std::uint8_t const setup = data[0];
    CharacterContext context;
    context.inMatch = true;
    context.isServer = (setup & 1) == 0;
    Character c(GameObject::kTypeCharacter, nullptr, nullptr, &context);
    if (setup & 2)
        c.m_flags |= GameObject::REMOTE_PLAYER;
    if (setup & 4)
        c.m_metatype = 1561;
    std::size_t const weapons = setup >> 3 & 3;
    c.SetWeapons(std::vector<GameObject*>(weapons, nullptr));
    CharacterInventory(c).SetUnlockFlags(std::vector<bool>(weapons, true));
    c.SetMaxHealthPoints(100);
    c.SetHealthPoints(100.0f);
    c.m_spawnTime = -1000;

    Character::SyncStateGameObject state;
    for (std::size_t offset = 1; offset + Character::kSyncStateSize <= size; offset += Character::kSyncStateSize) {
        std::memcpy(state, data + offset, sizeof state);
        c.SyncStateFromMP(state);
        if (c.GetCurrentWeaponIndex() >= static_cast<int>(weapons))
            std::abort();
        if (!(c.GetHealthPoints() >= 0.0f && c.GetHealthPoints() <= 10230.0f) || std::fabs(c.m_rotation.Y) > 3.1416f)
            std::abort();
        c.SyncStateToMP(state);
    }
    return 0;
}
