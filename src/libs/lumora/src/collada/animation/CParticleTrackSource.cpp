/*
 * Finds the animation tracks of one database that particles can use, and keeps them for reuse. The
 * find methods choose an animation by material or id and pass it to track, which fetches the key
 * data on first need and creates one track per combination of animation, use and interpolation. A
 * null result means that no usable track exists.
 */
#include "lumora/collada/animation/CParticleTrackSource.h"

#include "lumora/collada/animation/CAnimationStreamingManager.h"

#include <algorithm>

namespace lumora::collada {

namespace {

// Channel kinds of material animations.
constexpr SChannel::Type kMaterialColor = 29;
constexpr SChannel::Type kMaterialParameter = 114;
constexpr SChannel::Type kTextureTransform = 115; // 115 to 119 all match it
constexpr unsigned char kWholeValue = 255;

} // namespace

CParticleTrackSource::CParticleTrackSource(const CColladaDatabase& db) : Database(db) {}

const SAnimationData* CParticleTrackSource::data()
{
    if (Fetched)
        return Block ? Block->getData() : nullptr;
    // Set before the checks, so a failed first attempt is also remembered and is not repeated on
    // later calls.
    Fetched = true;
    CAnimationStreamingManager* streaming = CAnimationStreamingManager::Instance;
    if (streaming == nullptr || Database.getRoot() == nullptr)
        return nullptr;
    const bool clips = !Database.getAnimationClipLibrary().empty();
    const SAnimationClip* clip = clips ? Database.getAnimationClip(0) : &Database.getRoot()->DefaultClip;
    // Picks the time nearest to 0 inside the clip. The bounds are sorted because std::clamp needs
    // them in order: a clip from 30 to 10 gives 10, one from -5 to 20 gives 0.
    const int time = clip != nullptr ? std::clamp(0, std::min(clip->Start, clip->End), std::max(clip->Start, clip->End))
                                     : 0;
    // With no clip library the default clip only supplies the time; the key itself carries a null
    // clip.
    const SAnimationBlockSearchKey key{&Database, clips ? clip : nullptr, time};
    streaming->getAnimationBlock(key, Block);
    return Block ? Block->getData() : nullptr;
}

const void* CParticleTrackSource::getAnimationData() { return data(); }

const ps::IParticleTrack* CParticleTrackSource::track(const SAnimation* animation, E_TRACK_USE use, bool interpolate)
{
    if (animation == nullptr)
        return nullptr;
    const SAnimationData* keys = data();
    if (keys == nullptr)
        return nullptr;
    // A failed creation is stored as null too, so it is neither retried nor logged again. The map
    // owns the tracks, and callers get plain pointers that must not outlive this source.
    auto [at, fresh] = Tracks.try_emplace({animation, static_cast<int>(use), interpolate});
    if (fresh)
        at->second = CParticleAnimationTrack::create(Database.getResFile()->getImage(), animation,
                                                     Database.getAnimationTrack(animation), keys, use, interpolate);
    return at->second.get();
}

const ps::IParticleTrack* CParticleTrackSource::findColorTrack(const char* material, const char* diffuseParameter,
                                                               bool interpolate)
{
    if (material == nullptr || *material == '\0')
        return nullptr;
    const ps::IParticleTrack* found = nullptr;
    // The order sets the priority: the named parameter, then the material's colour channel, then
    // the standard diffuse parameter. An animation that exists but does not fit a colour also
    // falls through to the next step.
    if (diffuseParameter != nullptr)
        found = track(Database.getAnimation(material, kMaterialParameter, diffuseParameter), ETU_COLOR, interpolate);
    if (found == nullptr)
        found = track(Database.getAnimation(material, kMaterialColor, kWholeValue), ETU_COLOR, interpolate);
    if (found == nullptr)
        found = track(Database.getAnimation(material, kMaterialParameter, DiffuseColorParameter), ETU_COLOR,
                      interpolate);
    return found;
}

const ps::IParticleTrack* CParticleTrackSource::findTextureTransformTrack(const char* material, bool interpolate)
{
    if (material == nullptr || *material == '\0')
        return nullptr;
    return track(Database.getAnimation(material, kTextureTransform, kWholeValue), ETU_TEXTURE_TRANSFORM,
                 interpolate);
}

// Lookup by id offers no choice of interpolation; these tracks are always created with it on.
const ps::IParticleTrack* CParticleTrackSource::findTrack(const char* id, E_TRACK_USE use)
{
    return id != nullptr ? track(Database.getAnimation(id), use, true) : nullptr;
}

} // namespace lumora::collada
