/*
 * Plays fire sounds on a small ring of emitter handles, the slot being a running count modulo the
 * emitters in use. One-shots advance the count and loops do not, so a repeated loop request finds
 * its own slot again. A stop only starts a fade, and a flag per slot tells a fading sound from a
 * held one.
 */
#include "Characters/Combat/FireSoundEmitters.h"

#include "Sound/SoundManager.h"

#include "audex/core/AudexEngine.h"

namespace {

// The engine that made the handle, while it runs; never a fresh one (a handle of an engine
// that is gone means nothing to the next).
audex::AudexEngine* EngineOf(audex::EmitterHandle const& e)
{
    // The id and the handle's own engine are tested first, so a stale handle yields null and the
    // singleton is not asked for.
    return e.GetId() != -1 && e.GetEngine() && *e.GetEngine() ? audex::AudexEngine::GetAudexEngine() : nullptr;
}

constexpr float kFadeSeconds = FireSoundEmitters::kFadeOutMs / 1000.0f;

} // namespace

FireSoundEmitters::~FireSoundEmitters()
{
    Reset();
}

bool FireSoundEmitters::IsPlaying(int i) const
{
    audex::EmitterHandle const& e = m_handles[static_cast<std::size_t>(i)];
    audex::AudexEngine* engine = EngineOf(e);
    return engine && engine->IsAlive(e) && !engine->IsDone(e);
}

void FireSoundEmitters::Play(SoundManager* sounds, int soundId, bool loop, bool player,
                             lumora::core::vector3df const& position)
{
    if (soundId == -1)
        return;
    // With a count of 4 the player gets slot 1 (4 % 3), anyone else slot 0 (4 % 2).
    int const slot = m_count % Used(player);
    if (loop && IsPlaying(slot) && !m_stopping[static_cast<std::size_t>(slot)]) {
        m_looping = true;
        return;
    }
    audex::EmitterHandle& e = m_handles[static_cast<std::size_t>(slot)];
    if (IsPlaying(slot))
        EngineOf(e)->Stop(e, kFadeSeconds);
    m_stopping[static_cast<std::size_t>(slot)] = false;
    if (sounds)
        sounds->PlayEx(soundId, player ? nullptr : &position, loop, 1.0f, 1.0f, 0, false, &e, -1, -1.0f, -1.0f);
    if (loop)
        m_looping = true;
    else
        ++m_count;
}

void FireSoundEmitters::Stop()
{
    // Goes over all three slots, not just those in use, since Stop isn't told whose sounds they
    // are.
    for (int i = 0; i < kEmitters; ++i)
        if (IsPlaying(i)) {
            EngineOf(m_handles[static_cast<std::size_t>(i)])->Stop(m_handles[static_cast<std::size_t>(i)], kFadeSeconds);
            m_stopping[static_cast<std::size_t>(i)] = true;
        }
    m_looping = false;
}

void FireSoundEmitters::Recycle(bool player)
{
    for (int i = 0; i < Used(player); ++i) {
        if (m_handles[static_cast<std::size_t>(i)].GetId() == -1 || IsPlaying(i))
            continue;
        m_handles[static_cast<std::size_t>(i)] = audex::EmitterHandle();
        m_stopping[static_cast<std::size_t>(i)] = false;
    }
}

void FireSoundEmitters::Reset()
{
    // Must come before the handles are emptied, as the fade-out needs them.
    Stop();
    for (audex::EmitterHandle& e : m_handles)
        e = audex::EmitterHandle();
    m_stopping = {};
}
