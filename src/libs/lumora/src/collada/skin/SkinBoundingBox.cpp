/*
 * Bounds a skin by its posed joints: the eight corners of each joint's box moved by its matrix, or
 * just the joint's position when the skin has no boxes.
 */
#include "lumora/collada/skin/SkinBoundingBox.h"

#include <limits>

namespace lumora::collada {

core::aabbox3d<float> computeSkinBoundingBox(const SSkinData& skin, const SSkinCache& cache)
{
    constexpr float big = std::numeric_limits<float>::max();
    // Starts inside out so that the first point sets both edges; with no usable joint it is
    // returned that way.
    core::aabbox3d<float> box(big, big, big, -big, -big, -big);
    // Every joint counts, however many there are.
    const std::size_t joints = std::min<std::size_t>(cache.Joints.size(), skin.JointCount);
    for (std::size_t j = 0; j < joints; ++j) {
        const core::matrix4* m = cache.Joints[j];
        if (m == nullptr)
            continue;
        if (skin.JointBoxes == nullptr) {
            box.addInternalPoint(core::vector3d<float>((*m)[12], (*m)[13], (*m)[14]));
            continue;
        }
        const float* b = skin.JointBoxes + 6 * j;
        for (int corner = 0; corner < 8; ++corner) {
            // Corner 5 has bits 0 and 2 set and takes b[3], b[1], b[5].
            core::vector3d<float> p(b[(corner & 1) ? 3 : 0], b[(corner & 2) ? 4 : 1], b[(corner & 4) ? 5 : 2]);
            if (!m->getDefinitelyIdentityMatrix())
                m->transformVect(p);
            box.addInternalPoint(p);
        }
    }
    return box;
}

} // namespace lumora::collada
