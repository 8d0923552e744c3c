/*
 * Passes slider changes from the settings to the sound groups they drive, and forgets the global
 * manager when that very one is destroyed.
 */
#include "Sound/SoundManager.h"

SoundManager* SoundManager::s_instance = nullptr;
void (*SoundManager::s_afterResumeAll)() = nullptr;

SoundManager::~SoundManager()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void SoundManager::Sliders::OnVolumeChanged(Slider slider, float volume, bool atOnce)
{
    if (s_instance != &m_sound)
        return;
    int const groups = slider == Slider::Music ? m_sound.GetBGMVolumeSliderMask() : m_sound.GetSFXVolumeSliderMask();
    m_sound.SetVolume(groups, volume, atOnce);
}
