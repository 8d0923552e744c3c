#pragma once
// A three-dimensional blend space: the parameter is a point (where a bone should reach); the
// tetrahedron holding it mixes its vertices' four-clip blends by the point's barycentric
// coordinates.
#include "lumora/collada/animation/CBarycentricGrid3d.h"
#include "lumora/collada/animation/IParametricController.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace lumora::collada {

class CAnimatorBlenderSampler;

namespace parametric_animation_set {

struct S3DController {
    std::uint32_t QuadCount;
    res::Ref<std::int32_t> Quads; // four clip-id indices each
    SBarycentricGrid3D Grid;
};
static_assert(sizeof(S3DController) == 60);

} // namespace parametric_animation_set

class CParametricController3d : public IParametricController {
public:
    struct SAnimationParam {
        int Animations[4];
        int Clips[4];
    };

    CParametricController3d();
    // From a record; ids is the set's clip-id table of idCount entries. A record that does not
    // fit its data gives a logged error and an empty blend space.
    CParametricController3d(const CColladaDatabase& db, const parametric_animation_set::SParametricController& record,
                            const SAnimationClipID* ids, int idCount);

    // 4 with out[0..3] written, or 0 (out untouched).
    int getAnimationWeights(const core::vector3df& point, SAnimationWeight* out) override;

    // Where a blend of the sampler's current four clips puts its bone.
    core::vector3df getVolumeVertex(CAnimatorBlenderSampler& sampler, const core::vector4df& weights);
    // A volume whose vertices are placed where the sampler's blends land.
    void addVolume(const int animations[4], const int clips[4], CAnimatorBlenderSampler& sampler,
                   const core::vector4df weights[4]);
    void addVolume(const int animations[4], const int clips[4], const core::vector3df vertices[4],
                   const core::vector4df weights[4]);
    void addVolume(const SAnimationVolume& volume, const core::vector3df vertices[4]);
    // Eight volumes in place of one; the edge points are sampled, not halfway between vertices.
    void subdivideVolume(const SAnimationVolume& volume, const core::vector3df vertices[4],
                         CAnimatorBlenderSampler& sampler);
    // passes times, every volume into eight; the cells are dropped until setup().
    void subdivideVolumes(int passes, CAnimatorBlenderSampler& sampler);
    void setup() { Grid->build(); }

    const std::vector<SAnimationParam>& getParams() const { return Params; }
    const CBarycentricGrid3d& getGrid() const { return *Grid; }

private:
    std::vector<SAnimationParam> Params;
    boost::intrusive_ptr<CBarycentricGrid3d> Grid;
};

} // namespace lumora::collada
