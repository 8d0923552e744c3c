#pragma once
// A two-dimensional blend space covered by triangles. Each corner of a triangle is a known
// blend of the triangle's three clips; a point inside gets the barycentric mixture of its
// corners' blends. The subclass says how a parameter maps onto the plane.
#include "lumora/collada/animation/CBarycentricGrid2d.h"
#include "lumora/collada/animation/IParametricController.h"
#include "lumora/core/vector2d.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace lumora::collada {

class CAnimatorBlenderSampler;

// Corner c of a triangle gives clip c the weight 1.
extern const core::vector3df SurfaceDefaultWeights[3];

namespace parametric_animation_set {

// The two-dimensional block of a controller record.
struct S2DController {
    std::uint32_t Projection; // 0 planar, 1 spherical
    res::Ref<float> Parameters;
    std::int32_t TriangleCount;
    res::Ref<std::int32_t> Triangles; // three clip-id indices each
    SBarycentricGrid2D Grid;
};
static_assert(sizeof(S2DController) == 56);

} // namespace parametric_animation_set

class IParametricController2d : public IParametricController {
public:
    struct SAnimationParam {
        int Animations[3];
        int Clips[3];
    };

    IParametricController2d();
    // From a record; ids is the set's clip-id table of idCount entries. A record whose
    // triangles or grid do not fit gives a logged error and an empty blend space.
    IParametricController2d(const CColladaDatabase& db, const parametric_animation_set::SParametricController& record,
                            const SAnimationClipID* ids, int idCount);

    // Weights at a blend-space point: 3 with out[0..2] written, or 0.
    int getAnimationWeights(const core::vector2df& p, SAnimationWeight* out) const;
    using IParametricController::getAnimationWeights;

    // Where a blend of the sampler's current three clips lands in the blend space.
    virtual core::vector2df getSurfaceVertex(CAnimatorBlenderSampler& sampler, const core::vector3df& weights) = 0;
    virtual core::vector2df convert3DCoordTo2DCoord(const core::vector3df& v) const = 0;
    virtual core::vector3df convert2DCoordTo3DCoord(const core::vector2df& p) const = 0;
    virtual void addSurfaceToGrid(const SAnimationSurface& surface, core::vector2df* corners);

    // A triangle with its corners placed by the caller.
    void addSurface(const int animations[3], const int clips[3], core::vector2df* corners,
                    const core::vector3df weights[3]);
    // A triangle whose corners are placed where the sampler's blends land.
    void addSurface(const int animations[3], const int clips[3], CAnimatorBlenderSampler& sampler,
                    const core::vector3df weights[3]);
    // Clip 0 of three animations, one per corner.
    void addSurface(int a, int b, int c, CAnimatorBlenderSampler& sampler);
    // Four triangles in place of one; the edge points are sampled, not halfway between corners.
    void subdivideSurface(const SAnimationSurface& surface, const core::vector2df corners[3],
                          CAnimatorBlenderSampler& sampler);
    // levels times, every triangle into four; the cells are dropped until setup().
    void subdivideSurfaces(int levels, CAnimatorBlenderSampler& sampler);
    // Builds the cells of the triangles added; queries before that use the exact road.
    void setup();

    const std::vector<SAnimationParam>& getParams() const { return Params; }
    const CBarycentricGrid2d<SAnimationSurface>& getGrid() const { return *Grid; }

protected:
    // Reads the record's block; null when it is missing or not whole.
    static const parametric_animation_set::S2DController*
    block(const CColladaDatabase& db, const parametric_animation_set::SParametricController& record);

    std::vector<SAnimationParam> Params;
    boost::intrusive_ptr<CBarycentricGrid2d<SAnimationSurface>> Grid;
};

} // namespace lumora::collada
