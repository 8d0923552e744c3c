// The fire sounds of a character's shots.
#include "Characters/Character.h"

#include "Sound/SoundManager.h"

void Character::PlayFireSound(int soundId, bool loop)
{
    m_fireSounds.Play(SoundManager::s_instance, soundId, loop, IsMain(), m_position);
}
