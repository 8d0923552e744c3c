#pragma once
// The animations of one scene database as the tracks of a particle node: material colour and
// texture-transform tracks found by the material's name, and animations by identifier. The key
// data is the streamed block of the database's first clip (its default clip without a clip
// library) at its start, held from the first look-up for as long as the source lives, so the
// tracks never read data the streaming manager has let go.
#include "lumora/collada/animation/CAnimationBlock.h"
#include "lumora/collada/animation/CParticleAnimationTrack.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/particles/IParticleTrackSource.h"

#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace lumora::collada {

class CParticleTrackSource final : public ps::IParticleTrackSource {
public:
    explicit CParticleTrackSource(const CColladaDatabase& db);

    const void* getAnimationData() override;
    const ps::IParticleTrack* findColorTrack(const char* material, const char* diffuseParameter,
                                             bool interpolate) override;
    const ps::IParticleTrack* findTextureTransformTrack(const char* material, bool interpolate) override;
    const ps::IParticleTrack* findTrack(const char* id, E_TRACK_USE use) override;

    // The engine's name of a material's diffuse colour when no effect parameter names it.
    static constexpr const char* DiffuseColorParameter = "__lumora_Diffuse_color";

private:
    const SAnimationData* data();
    // The track of an animation record for a use, made once and kept.
    const ps::IParticleTrack* track(const SAnimation* animation, E_TRACK_USE use, bool interpolate);

    CColladaDatabase Database;
    boost::intrusive_ptr<CAnimationBlock> Block;
    bool Fetched = false;
    std::map<std::tuple<const SAnimation*, int, bool>, std::unique_ptr<CParticleAnimationTrack>> Tracks;
};

} // namespace lumora::collada
