#pragma once
// A two-dimensional blend space on a plane through the origin: a parameter point is projected
// onto two axes (used as given, neither normalised nor made orthogonal).
#include "lumora/collada/animation/IParametricController2d.h"

namespace lumora::collada {

class CPlanarParametricController2d : public IParametricController2d {
public:
    CPlanarParametricController2d(const CColladaDatabase& db,
                                  const parametric_animation_set::SParametricController& record,
                                  const SAnimationClipID* ids, int idCount);
    CPlanarParametricController2d(const core::vector3df& first, const core::vector3df& second);

    int getAnimationWeights(const core::vector3df& parameter, SAnimationWeight* out) override;
    core::vector2df getSurfaceVertex(CAnimatorBlenderSampler& sampler, const core::vector3df& weights) override;
    core::vector2df convert3DCoordTo2DCoord(const core::vector3df& v) const override;
    core::vector3df convert2DCoordTo3DCoord(const core::vector2df& p) const override;

    const core::vector3df& getFirstAxis() const { return First; }
    const core::vector3df& getSecondAxis() const { return Second; }

private:
    core::vector3df First{1.0f, 0.0f, 0.0f};
    core::vector3df Second{0.0f, 1.0f, 0.0f};
};

} // namespace lumora::collada
