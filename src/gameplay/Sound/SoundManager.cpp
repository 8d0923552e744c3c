#include "Sound/SoundManager.h"

SoundManager* SoundManager::s_instance = nullptr;
void (*SoundManager::s_afterResumeAll)() = nullptr;

SoundManager::~SoundManager()
{
    if (s_instance == this)
        s_instance = nullptr;
}
