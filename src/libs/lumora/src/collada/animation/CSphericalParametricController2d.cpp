/*
 * Maps 3D directions to azimuth and polar angle around a fixed frame, so that the planar blending
 * of the base class can serve a sphere. Azimuth jumps from Pi to -Pi behind the frame; a surface
 * lying across that seam is stored with one corner moved a full turn, and a lookup that finds
 * nothing is repeated a full turn over.
 */
#include "lumora/collada/animation/CSphericalParametricController2d.h"

#include "lumora/collada/animation/CAnimatorBlenderSampler.h"
#include "lumora/os/Printer.h"

#include <cmath>

namespace lumora::collada {

namespace {
constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;
} // namespace

CSphericalParametricController2d::CSphericalParametricController2d(const core::vector3df& forward,
                                                                   const core::vector3df& up)
{
    setFrame(forward, up);
}

CSphericalParametricController2d::CSphericalParametricController2d(
    const CColladaDatabase& db, const parametric_animation_set::SParametricController& record,
    const SAnimationClipID* ids, int idCount)
    : IParametricController2d(db, record, ids, idCount)
{
    const auto* data = block(db, record);
    auto frame = data ? db.get(data->Parameters, 6) : std::span<const float>();
    // Six floats are expected, forward and then up; without them this constructor does not set the
    // frame.
    if (frame.empty()) {
        os::Printer::logf(ELL_ERROR, "Parametric controller %s: no spherical frame", Id);
        return;
    }
    setFrame(core::vector3df(frame[0], frame[1], frame[2]), core::vector3df(frame[3], frame[4], frame[5]));
}

void CSphericalParametricController2d::setFrame(const core::vector3df& forward, const core::vector3df& up)
{
    Forward = forward;
    Forward.normalize();
    Up = up;
    Up.normalize();
    // Forward (0, 0, 1) and up (0, 1, 0) give side (1, 0, 0). Axes that are not perpendicular are
    // not corrected, and the two conversions then no longer undo each other.
    Side = Up.crossProduct(Forward);
    Side.normalize();
}

core::vector2df CSphericalParametricController2d::convert3DCoordTo2DCoord(const core::vector3df& v) const
{
    const float azimuth = std::atan2(v.dotProduct(Side), v.dotProduct(Forward));
    // Dividing by the length lets v be unnormalized, but it must not be the zero vector.
    const float polar = std::acos(v.dotProduct(Up) / v.getLength());
    return core::vector2df(azimuth, polar);
}

core::vector3df CSphericalParametricController2d::convert2DCoordTo3DCoord(const core::vector2df& p) const
{
    return (Forward * std::cos(p.X) + Side * std::sin(p.X)) * std::sin(p.Y) + Up * std::cos(p.Y);
}

int CSphericalParametricController2d::getAnimationWeights(const core::vector3df& direction, SAnimationWeight* out)
{
    core::vector2df p = convert3DCoordTo2DCoord(direction);
    const int n = IParametricController2d::getAnimationWeights(p, out);
    if (n != 0)
        return n;
    // Triangles across the seam were stored a full turn over.
    p.X += p.X > 0.0f ? -TwoPi : TwoPi;
    return IParametricController2d::getAnimationWeights(p, out);
}

void CSphericalParametricController2d::addSurfaceToGrid(const SAnimationSurface& surface, core::vector2df* corners)
{
    // A corner is odd only if it lies more than Pi from both others. Azimuths 3.0, 3.1 and -3.0
    // make corner 2 odd and move it to 3.28, where the second lookup for azimuth -3.0 finds it;
    // -2, 0 and 2 make none odd.
    const float x0 = corners[0].X, x1 = corners[1].X, x2 = corners[2].X;
    int odd = -1;
    if (std::fabs(x0 - x1) > Pi) {
        if (std::fabs(x0 - x2) > Pi)
            odd = 0;
        else if (std::fabs(x1 - x2) > Pi)
            odd = 1;
    } else if (std::fabs(x1 - x2) > Pi && std::fabs(x0 - x2) > Pi) {
        odd = 2;
    }
    if (odd >= 0)
        corners[odd].X += corners[odd].X > 0.0f ? -TwoPi : TwoPi;
    IParametricController2d::addSurfaceToGrid(surface, corners);
}

core::vector2df CSphericalParametricController2d::getSurfaceVertex(CAnimatorBlenderSampler& sampler, const core::vector3df& weights)
{
    // The bone direction depends on the sampler's weights, so they have to be set first.
    sampler.setWeights(weights);
    return convert3DCoordTo2DCoord(sampler.getBoneDirection());
}

} // namespace lumora::collada
