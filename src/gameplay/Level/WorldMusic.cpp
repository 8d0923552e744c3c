#include "Level/WorldMusic.h"

#include "Level/LevelCharacter.h"
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

namespace {

constexpr int kFightingAwareness = 3;
constexpr float kFade = 0.5f;
constexpr float kStopFade = 2.0f;

} // namespace

WorldMusic::WorldMusic(World& world, MusicEmitters& emitters) : m_world(world), m_emitters(emitters) {}

char const* WorldMusic::StateName(int state)
{
    return state >= 0 && state < static_cast<int>(std::size(s_musicStateStr)) ? s_musicStateStr[state] : s_musicStateStr[0];
}

void WorldMusic::StartAmbientMusic()
{
    if (m_world.m_musicId == -1)
        return;
    if (!m_emitters.IsEmpty(MusicEmitters::kAmbient) && m_emitters.IsPlaying(MusicEmitters::kAmbient))
        return;
    if (m_world.m_requestedMusicState == -1)
        m_world.m_requestedMusicState = kLowAction;
    m_world.m_musicState = m_world.m_requestedMusicState;
    m_emitters.Play(MusicEmitters::kAmbient, m_world.m_musicId, true);
    m_emitters.SetInteractiveMusicState(MusicEmitters::kAmbient, StateName(m_world.m_musicState));
    if (m_oneShotMusicPlaying && m_emitters.IsPlaying(MusicEmitters::kOneShot))
        m_emitters.Pause(MusicEmitters::kAmbient, 0.0f);
}

void WorldMusic::StopAmbientMusic()
{
    if (!m_emitters.IsEmpty(MusicEmitters::kAmbient) && m_emitters.IsPlaying(MusicEmitters::kAmbient)) {
        m_emitters.Stop(MusicEmitters::kAmbient, kStopFade);
        m_emitters.Clear(MusicEmitters::kAmbient);
    }
}

void WorldMusic::PauseAmbientMusic()
{
    if (m_emitters.IsPlaying(MusicEmitters::kAmbient))
        m_emitters.Pause(MusicEmitters::kAmbient, 0.0f);
}

void WorldMusic::PlayNoneLoopingMusic(int soundId)
{
    if (m_oneShotMusicPlaying && m_emitters.IsPlaying(MusicEmitters::kOneShot))
        m_emitters.Stop(MusicEmitters::kOneShot, kFade);
    m_oneShotMusicPlaying = true;
    m_emitters.Pause(MusicEmitters::kAmbient, kFade);
    m_emitters.Play(MusicEmitters::kOneShot, soundId, false);
}

void WorldMusic::StopNoneLoopingMusic()
{
    m_emitters.Stop(MusicEmitters::kOneShot, kFade);
    m_oneShotMusicPlaying = false;
    m_emitters.Clear(MusicEmitters::kOneShot);
    m_emitters.Resume(MusicEmitters::kAmbient, kFade);
}

void WorldMusic::ChangeMusic(int soundId)
{
    StopAmbientMusic();
    m_world.m_musicId = soundId;
    StartAmbientMusic();
}

void WorldMusic::RestoreDefaultMusic()
{
    ChangeMusic(m_world.m_defaultMusicId);
}

int WorldMusic::CountFighters() const
{
    if (m_countFighters)
        return m_countFighters();
    int count = 0;
    if (GameObjectManager* objects = m_world.GetGameObjectManager())
        for (GameObject* o = objects->Head(); o; o = o->m_next)
            if (LevelCharacter const* c = AsLevelCharacter(o))
                if (!o->IsUnspawned() && c->GetCurrentHealth() > 0.0f && c->GetAwarenessState() == kFightingAwareness)
                    ++count;
    return count;
}

void WorldMusic::UpdateAmbientMusic()
{
    if (m_oneShotMusicPlaying && !m_emitters.IsPlaying(MusicEmitters::kOneShot)) {
        m_oneShotMusicPlaying = false;
        m_emitters.Clear(MusicEmitters::kOneShot);
        m_emitters.Resume(MusicEmitters::kAmbient, kFade);
    }
    if (!m_inMatch) {
        if (m_world.m_musicFrozen || m_paused || m_world.IsMissionFailed())
            return;
        if (!m_world.m_musicStateLocked) {
            int const fighters = CountFighters();
            if (m_world.m_musicState == kHighAction && fighters == 0)
                m_world.m_requestedMusicState = kLowAction;
            else if (m_world.m_musicState != kHighAction && fighters > kHighActionFighters)
                m_world.m_requestedMusicState = kHighAction;
        }
    }
    if (m_world.m_requestedMusicState != m_world.m_musicState) {
        m_world.m_musicState = m_world.m_requestedMusicState;
        m_emitters.SetInteractiveMusicState(MusicEmitters::kAmbient, StateName(m_world.m_musicState));
    }
}
