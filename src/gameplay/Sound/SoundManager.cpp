#include "Sound/SoundManager.h"

SoundManager* SoundManager::s_instance = nullptr;

SoundManager::~SoundManager()
{
    if (s_instance == this)
        s_instance = nullptr;
}
