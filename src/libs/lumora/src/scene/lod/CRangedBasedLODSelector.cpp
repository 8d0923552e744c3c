/*
 * Chooses a level of detail from the distance between the eye and the nearest point of a box,
 * level 0 being the closest. Thresholds are distances and must rise; selection reads Hysteresis
 * with the same index, so the two lists are kept equal in length.
 */
#include "lumora/scene/lod/CRangedBasedLODSelector.h"

#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/lod/LODSelectorIO.h"

#include <cmath>
#include <limits>

namespace lumora::scene {

CRangedBasedLODSelector::CRangedBasedLODSelector(const float* thresholds, const float* hysteresis, unsigned count)
{
    if (count != 0 && thresholds != nullptr && hysteresis != nullptr) {
        Thresholds.assign(thresholds, thresholds + count);
        Hysteresis.assign(hysteresis, hysteresis + count);
    }
}

CRangedBasedLODSelector::CRangedBasedLODSelector(const std::vector<float>& thresholds,
                                                 const std::vector<float>& hysteresis)
{
    if (thresholds.size() != hysteresis.size())
        return;
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        // With a hysteresis above its threshold, even distance 0 could not win back the finer
        // level. The negated tests refuse NaN as well.
        if (!(thresholds[i] > 0.0f) || !(thresholds[i] > hysteresis[i]))
            return;
    }
    Thresholds = thresholds;
    Hysteresis = hysteresis;
}

// Clamping each axis gives the nearest point of the box, which is the eye itself when it is
// inside, so the result there is 0. Eye X 5 against a box from -1 to 1 is 4 away on that axis.
float CRangedBasedLODSelector::distanceToBox(const core::vector3df& eye, const core::aabbox3d<float>& box)
{
    const auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    const core::vector3df inside(clamp(eye.X, box.MinEdge.X, box.MaxEdge.X),
                                 clamp(eye.Y, box.MinEdge.Y, box.MaxEdge.Y),
                                 clamp(eye.Z, box.MinEdge.Z, box.MaxEdge.Z));
    const core::vector3df d = eye - inside;
    return std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
}

std::uint32_t CRangedBasedLODSelector::selectLOD(const boost::intrusive_ptr<const ICameraSceneNode>& camera,
                                                 const core::aabbox3d<float>& box, std::uint32_t currentLevel) const
{
    // Without a camera the box counts as farthest away, which leads to the last level.
    const float m = camera ? distanceToBox(camera->getAbsolutePosition(), box) : std::numeric_limits<float>::max();
    const std::uint32_t count = static_cast<std::uint32_t>(Thresholds.size());
    std::uint32_t k = 0;
    while (k < count && !(m < Thresholds[k]))
        ++k;
    // Holds the coarser level until the eye is nearer by the hysteresis: with 10 and 2, distance 9
    // stays at level 1 and 7 returns to 0.
    if (k < currentLevel && k < count && m + Hysteresis[k] > Thresholds[k])
        return k + 1;
    return k;
}

void CRangedBasedLODSelector::serialize(io::IWriteFile* file) const
{
    writeLODFloats(file, Thresholds);
    writeLODFloats(file, Hysteresis);
}

void CRangedBasedLODSelector::getRange(std::uint32_t i, float& nearDistance, float& farDistance) const
{
    if (i >= Thresholds.size())
        return;
    nearDistance = i == 0 ? 0.0f : Thresholds[i - 1];
    farDistance = Thresholds[i];
}

} // namespace lumora::scene
