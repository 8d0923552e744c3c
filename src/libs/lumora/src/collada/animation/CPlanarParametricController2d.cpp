/*
 * Reduces 3D blend parameters to the 2D space of the base class by taking their dot products with
 * two axes, First and Second. The base class then works out the animation weights from that 2D
 * point. Surface vertices sampled from a blender go through the same projection, so parameters and
 * vertices can be compared directly.
 */
#include "lumora/collada/animation/CPlanarParametricController2d.h"

#include "lumora/collada/animation/CAnimatorBlenderSampler.h"
#include "lumora/os/Printer.h"

namespace lumora::collada {

CPlanarParametricController2d::CPlanarParametricController2d(
    const CColladaDatabase& db, const parametric_animation_set::SParametricController& record,
    const SAnimationClipID* ids, int idCount)
    : IParametricController2d(db, record, ids, idCount)
{
    const auto* data = block(db, record);
    // Six floats are needed: 0 to 2 form the first axis, 3 to 5 the second.
    auto axes = data ? db.get(data->Parameters, 6) : std::span<const float>();
    if (axes.empty()) {
        os::Printer::logf(ELL_ERROR, "Parametric controller %s: no plane axes", Id);
        return;
    }
    First = core::vector3df(axes[0], axes[1], axes[2]);
    Second = core::vector3df(axes[3], axes[4], axes[5]);
}

CPlanarParametricController2d::CPlanarParametricController2d(const core::vector3df& first,
                                                             const core::vector3df& second)
    : First(first), Second(second)
{
}

core::vector2df CPlanarParametricController2d::convert3DCoordTo2DCoord(const core::vector3df& v) const
{
    return core::vector2df(v.dotProduct(First), v.dotProduct(Second));
}

core::vector3df CPlanarParametricController2d::convert2DCoordTo3DCoord(const core::vector2df& p) const
{
    // This undoes the projection only for perpendicular unit axes: with First = (2, 0, 0), the
    // point (1, 0) becomes (2, 0, 0), which projects back to 4.
    return First * p.X + Second * p.Y;
}

int CPlanarParametricController2d::getAnimationWeights(const core::vector3df& parameter, SAnimationWeight* out)
{
    return IParametricController2d::getAnimationWeights(convert3DCoordTo2DCoord(parameter), out);
}

core::vector2df CPlanarParametricController2d::getSurfaceVertex(CAnimatorBlenderSampler& sampler, const core::vector3df& weights)
{
    sampler.setWeights(weights);
    return convert3DCoordTo2DCoord(sampler.getBonePosition());
}

} // namespace lumora::collada
