/*
 * Load converts the record's radii to squared sound units and has the sound loaded. Each Update
 * then measures the squared distance to the listener and adds the object to the sound manager or
 * removes it. A flag remembers the current state, so the manager is called only when the listener
 * crosses a limit.
 */
#include "Level/AmbientSound.h"

#include "Sound/SoundManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/World.h"

#include "audex/core/AudexEngine.h"

#include <algorithm>
#include <cmath>

std::function<GameObject::vec3()> AmbientSound::s_listener;
std::function<void(GameObject::vec3 const&, GameObject::vec3 const&, lumora::video::SColor)> AmbientSound::s_debugLine;
bool AmbientSound::s_debugDraw = false;

namespace {

// A radius in world units as a squared distance in sound units.
float SoundUnitsSq(int worldUnits)
{
    // 1500 world units are 15 sound units, which gives 225.
    float const r = static_cast<float>(worldUnits) / 100.0f;
    return r * r;
}

GameObject::vec3 Listener()
{
    if (AmbientSound::s_listener)
        return AmbientSound::s_listener();
    GameObject::vec3 p;
    if (audex::AudexEngine* engine = audex::AudexEngine::GetAudexEngine())
        engine->Get3DListenerPosition(p.X, p.Y, p.Z);
    return p;
}

} // namespace

AmbientSound::AmbientSound(int type, GameObject* owner, World* world) : GameObject(type, owner, world) {}

AmbientSound::~AmbientSound()
{
    // The manager was given a plain pointer to this object, so it has to drop it before the object
    // goes.
    if (SoundManager* sound = SoundManager::s_instance)
        sound->RemoveAmbientSound(this);
}

void AmbientSound::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    GameObject::Load(std::move(record));
    auto const* r = Structs::RecordAs<Structs::AmbientSound const>(Record());
    // Without a matching record the radii stay at -1, and Update then never registers the sound.
    if (!r)
        return;
    m_fullVolumeRadiusSq = SoundUnitsSq(r->FullVolumeRadius());
    m_listenRadiusMinSq = SoundUnitsSq(r->ListenRadiusMin());
    m_listenRadiusMaxSq = SoundUnitsSq(r->ListenRadiusMax());
    m_priority = r->AmbientPriority();
    m_replayDelayMin = r->ReplayDelayMin();
    m_replayDelayMax = r->ReplayDelayMax();
    m_soundId = r->AmbientSoundId();
    if (SoundManager* sound = SoundManager::s_instance)
        sound->LoadSound(m_soundId, false);
}

void AmbientSound::Update(int)
{
    if (!m_world || m_world->GetFrameCount() < kWarmUpFrames)
        return;
    vec3 const offset = GetPosition() * 0.01f - Listener();
    // Cutting the fraction widens the outer limit slightly: 225.6 becomes 225 and still lies
    // within a maximum of 225.
    float const d2 = std::trunc(offset.dotProduct(offset));
    SoundManager* sound = SoundManager::s_instance;
    if (m_registered && ((m_listenRadiusMaxSq != -1.0f && d2 > m_listenRadiusMaxSq) || d2 < m_listenRadiusMinSq)) {
        if (sound)
            sound->RemoveAmbientSound(this);
        m_registered = false;
    }
    // Both limits belong to the ring, and the removal test above uses strict comparisons, so one
    // distance cannot remove and add the sound in the same update.
    if (!m_registered && m_listenRadiusMaxSq != -1.0f && m_listenRadiusMinSq <= d2 && d2 <= m_listenRadiusMaxSq) {
        if (sound)
            sound->AddAmbientSound(this);
        m_registered = true;
    }
    if (s_debugDraw && s_debugLine) {
        s_debugLine(GetPosition() - vec3(0, 20, 0), GetPosition() + vec3(0, 20, 0), lumora::video::SColor(255, 255, 0, 0));
        // An unset radius of -1 is raised to 0 before the root, and RenderCircle draws nothing for
        // it.
        RenderCircle(std::sqrt(std::max(m_listenRadiusMaxSq, 0.0f)), lumora::video::SColor(255, 0, 255, 0));
        RenderCircle(std::sqrt(std::max(m_fullVolumeRadiusSq, 0.0f)), lumora::video::SColor(255, 0, 0, 255));
    }
}

void AmbientSound::RenderCircle(float radius, lumora::video::SColor const& colour)
{
    // Ten segments per sound unit, so a radius of 15 gives 150; below 0.1 there are none.
    int const segments = static_cast<int>(radius * 10.0f);
    if (segments <= 0 || !s_debugLine)
        return;
    vec3 const centre = GetPosition();
    vec3 previous;
    // Runs up to and including segments, so the last point meets the first and closes the circle.
    for (int b = 0; b <= segments; ++b) {
        float const angle = 2.0f * 3.14159265f * static_cast<float>(b) / static_cast<float>(segments);
        // The factor 100 turns sound units back into world units; the circle lies flat at the
        // object's height.
        vec3 const point(centre.X + 100.0f * radius * std::sin(angle), centre.Y,
                         centre.Z + 100.0f * radius * std::cos(angle));
        if (b > 0)
            s_debugLine(previous, point, colour);
        previous = point;
    }
}
