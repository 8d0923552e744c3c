/*
 * Plays and stops an object's sounds through the one SoundManager. The play methods get the
 * manager from a helper that withholds it while the world skips a cutscene, so no sound starts
 * then. They differ in where the sound is placed.
 */
#include "World/Objects/GameObject.h"

#include "Sound/SoundManager.h"
#include "World/World.h"

#include <cmath>

namespace {

SoundManager* Sounds(World const* world)
{
    if (world && world->IsSkippingCutscene())
        return nullptr;
    return SoundManager::s_instance;
}

} // namespace

void GameObject::PlaySound(int soundId, bool loop, bool topPriority, int fadeInMs, float pitch)
{
    SoundManager* sounds = Sounds(m_world);
    if (!sounds)
        return;
    if ((m_flags & SOUND_2D) || IsOrIsOwnedByMainCharacter()) {
        sounds->PlayEx(soundId, nullptr, loop, 1.0f, pitch, fadeInMs, false, nullptr, -1, -1.0f, -1.0f);
        return;
    }
    sounds->PlayEx(soundId, &m_position, loop, 1.0f, pitch, fadeInMs, topPriority, nullptr, -1, -1.0f, -1.0f);
}

void GameObject::PlaySoundOffset(int soundId, vec3 const& offset, bool loop, bool topPriority, int fadeInMs,
                                 float pitch)
{
    SoundManager* sounds = Sounds(m_world);
    if (!sounds)
        return;
    // The offset lies in the object's own axes: it is scaled, then turned by yaw alone. At scale 1
    // and a yaw of 90 degrees, (1, 0, 0) becomes (0, 0, 1).
    float const x = offset.X * m_scale.X, y = offset.Y * m_scale.Y, z = offset.Z * m_scale.Z;
    float const c = std::cos(m_rotation.Y), s = std::sin(m_rotation.Y);
    vec3 const at = m_position + vec3(x * c - z * s, y, z * c + x * s);
    sounds->PlayEx(soundId, &at, loop, 1.0f, pitch, fadeInMs, topPriority, nullptr, -1, -1.0f, -1.0f);
}

void GameObject::StopSound(int soundId, int fadeOutMs)
{
    // Takes the manager directly, so a sound can be stopped even while a cutscene is skipped.
    if (SoundManager* sounds = SoundManager::s_instance)
        sounds->Stop(soundId, fadeOutMs);
}

void GameObject::PlayTPStepSound()
{
    SoundManager* sounds = Sounds(m_world);
    if (!sounds || !IsNetworkPlayerSlaveMP() || !m_world || !m_world->GetPlayer() || IsSilent())
        return;
    vec3 const at = m_position - vec3(0.0f, 9.0f, 0.0f);
    sounds->PlayEx(kTPStepSound, &at, false, 1.0f, 1.0f, 0, false, nullptr, -1, -1.0f, 15.0f);
}
