// The level made ready for a match, at its start and at every restart: what play left lying is
// taken away, the objects that leave particles behind start over, and the match's own side
// (the clock on the HUD, the start points, the bomb's beeps, the last minute) begins anew.
#include "World/World.h"

#include "Sound/SoundManager.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/WorldMatchRole.h"

#include <vector>

namespace {

// The most pickups a restart takes away.
constexpr int kMaxPickups = 32;
// The bomb's beep near its end.
constexpr int kBombBeepSound = 333;

} // namespace

void World::StartMP()
{
    GameObjectManager* objects = GetGameObjectManager();
    if (objects) {
        // Pickups dropped during play (the level's own were there from its start).
        std::vector<GameObject*> pickups;
        for (GameObject* o = objects->Head(); o && int(pickups.size()) < kMaxPickups; o = o->m_next)
            if (o->m_type == GameObject::kTypePickable && !o->IsUnspawned())
                pickups.push_back(o);
        for (GameObject* o : pickups)
            if (o->m_spawnTime != 0)
                o->Unspawn(false);
    }
    if (SoundManager* sound = SoundManager::s_instance)
        sound->LoadSound(kBombBeepSound, false);
    if (objects) {
        // Objects that leave particles start again: the level's own respawn, the others go.
        for (GameObject* o = objects->Head(); o; o = o->m_next) {
            if (!((o->m_flags | o->m_initialFlags) & GameObject::KILL_PARTICLES))
                continue;
            bool const fromLevelStart = o->m_spawnTime == 0;
            o->Unspawn(false);
            if (fromLevelStart) {
                o->Respawn();
                o->m_spawnTime = 0;
            }
        }
    }
    if (m_matchRole)
        m_matchRole->StartMP();
}
