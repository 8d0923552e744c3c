/*
 * Keeps the ambient and the one-shot voice in step with the music numbers held in the world.
 * Callers change the track or the requested state, and UpdateAmbientMusic brings the voices into
 * line: it first notices a one-shot that has ended, then lets the fighting choose a state, then
 * passes a changed state to the emitter. StartAmbientMusic takes over the requested state at once
 * and does not wait for the update. m_oneShotMusicPlaying links the two voices, since it tells
 * that the ambient track is paused and has to be resumed.
 */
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
    // A number outside the table, such as the -1 from before the first start, gives "ambient".
    return state >= 0 && state < static_cast<int>(std::size(s_musicStateStr)) ? s_musicStateStr[state] : s_musicStateStr[0];
}

void WorldMusic::StartAmbientMusic()
{
    if (m_world.GetMusicState().track == -1)
        return;
    // A track that is already playing is left alone, so a second start does not begin it again.
    if (!m_emitters.IsEmpty(MusicEmitters::kAmbient) && m_emitters.IsPlaying(MusicEmitters::kAmbient))
        return;
    if (m_world.GetMusicState().requestedState == -1)
        m_world.GetMusicState().requestedState = kLowAction;
    m_world.GetMusicState().state = m_world.GetMusicState().requestedState;
    m_emitters.Play(MusicEmitters::kAmbient, m_world.GetMusicState().track, true);
    m_emitters.SetInteractiveMusicState(MusicEmitters::kAmbient, StateName(m_world.GetMusicState().state));
    // An ambient track started under a one-shot piece is paused at once; the end of the one-shot
    // resumes it.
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
    // Cleared here so that the next update does not take the stopped piece for one that has just
    // ended and resume the ambient track a second time.
    m_oneShotMusicPlaying = false;
    m_emitters.Clear(MusicEmitters::kOneShot);
    m_emitters.Resume(MusicEmitters::kAmbient, kFade);
}

void WorldMusic::ChangeMusic(int soundId)
{
    // The stop has to come first: StartAmbientMusic returns while the old track is playing, and
    // the new id would be stored but not heard. With -1 the music stops and nothing follows it.
    StopAmbientMusic();
    m_world.GetMusicState().track = soundId;
    StartAmbientMusic();
}

void WorldMusic::RestoreDefaultMusic()
{
    ChangeMusic(m_world.GetMusicState().defaultTrack);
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
    // Stands before the checks for frozen, paused and failed, so a one-shot that ends during any
    // of them still gives the music back to the ambient track.
    if (m_oneShotMusicPlaying && !m_emitters.IsPlaying(MusicEmitters::kOneShot)) {
        m_oneShotMusicPlaying = false;
        m_emitters.Clear(MusicEmitters::kOneShot);
        m_emitters.Resume(MusicEmitters::kAmbient, kFade);
    }
    if (!m_inMatch) {
        // Leaving here also holds back a state that was asked for; it stays in requestedState and
        // is taken once the hold is over.
        if (m_world.GetMusicState().frozen || m_paused || m_world.IsMissionFailed())
            return;
        if (!m_world.GetMusicState().stateLocked) {
            int const fighters = CountFighters();
            // Rising and falling have different limits, so the music does not flicker. With
            // kHighActionFighters at 2, a third fighter raises it to high action, two or one keep
            // it there, and only none left brings it down to low action.
            if (m_world.GetMusicState().state == kHighAction && fighters == 0)
                m_world.GetMusicState().requestedState = kLowAction;
            else if (m_world.GetMusicState().state != kHighAction && fighters > kHighActionFighters)
                m_world.GetMusicState().requestedState = kHighAction;
        }
    }
    if (m_world.GetMusicState().requestedState != m_world.GetMusicState().state) {
        m_world.GetMusicState().state = m_world.GetMusicState().requestedState;
        m_emitters.SetInteractiveMusicState(MusicEmitters::kAmbient, StateName(m_world.GetMusicState().state));
    }
}
