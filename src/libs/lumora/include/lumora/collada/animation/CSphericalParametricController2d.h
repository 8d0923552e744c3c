#pragma once
// A two-dimensional blend space on the sphere of directions: a direction becomes its azimuth
// around the up axis (from forward towards side, -pi..pi) and its angle from up (0..pi).
// Triangles that straddle the azimuth seam are stored with one corner moved by a full turn,
// and a query that misses retries one full turn over.
#include "lumora/collada/animation/IParametricController2d.h"

namespace lumora::collada {

class CSphericalParametricController2d : public IParametricController2d {
public:
    CSphericalParametricController2d(const core::vector3df& forward, const core::vector3df& up);
    CSphericalParametricController2d(const CColladaDatabase& db,
                                     const parametric_animation_set::SParametricController& record,
                                     const SAnimationClipID* ids, int idCount);

    int getAnimationWeights(const core::vector3df& direction, SAnimationWeight* out) override;
    core::vector2df getSurfaceVertex(CAnimatorBlenderSampler& sampler, const core::vector3df& weights) override;
    core::vector2df convert3DCoordTo2DCoord(const core::vector3df& v) const override;
    core::vector3df convert2DCoordTo3DCoord(const core::vector2df& p) const override;
    void addSurfaceToGrid(const SAnimationSurface& surface, core::vector2df* corners) override;

    const core::vector3df& getForward() const { return Forward; }
    const core::vector3df& getSide() const { return Side; }
    const core::vector3df& getUp() const { return Up; }

private:
    void setFrame(const core::vector3df& forward, const core::vector3df& up);

    core::vector3df Forward{0.0f, 0.0f, 1.0f};
    core::vector3df Side{0.0f, 0.0f, 0.0f};
    core::vector3df Up{0.0f, 1.0f, 0.0f};
};

} // namespace lumora::collada
