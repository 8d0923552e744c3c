/*
 * Plays each music voice through its own slot of m_handles, indexed by Voice. Play passes the
 * slot's address to the sound manager, and the later controls hand the stored handle to the
 * engine. Without a sound manager or an engine these calls do nothing, and IsPlaying answers
 * false.
 */
#include "Level/MusicEmitters.h"

#include "Sound/SoundManager.h"

#include "audex/core/AudexEngine.h"

void AudexMusicEmitters::Play(Voice voice, int soundId, bool loop)
{
    if (SoundManager* sound = SoundManager::s_instance)
        sound->PlayEx(soundId, nullptr, loop, 1.0f, 1.0f, 0, false, &m_handles[voice], -1, -1.0f, -1.0f);
}

bool AudexMusicEmitters::IsEmpty(Voice voice) const
{
    // Clear stores this same default handle, so a cleared voice is empty until its slot receives
    // another one.
    return m_handles[voice] == audex::EmitterHandle();
}

bool AudexMusicEmitters::IsPlaying(Voice voice)
{
    audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine();
    return engine && !IsEmpty(voice) && engine->IsPlaying(m_handles[voice]);
}

void AudexMusicEmitters::Stop(Voice voice, float fade)
{
    if (audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine())
        engine->Stop(m_handles[voice], fade);
}

void AudexMusicEmitters::Pause(Voice voice, float fade)
{
    if (audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine())
        engine->Pause(m_handles[voice], fade);
}

void AudexMusicEmitters::Resume(Voice voice, float fade)
{
    if (audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine())
        engine->Resume(m_handles[voice], fade);
}

void AudexMusicEmitters::SetInteractiveMusicState(Voice voice, char const* state)
{
    if (audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine())
        engine->SetInteractiveMusicState(m_handles[voice], state);
}
