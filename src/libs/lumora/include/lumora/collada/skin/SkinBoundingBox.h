#pragma once
// The world box of a skinned mesh, from its joints: each joint box carried by its joint (all
// eight corners, so a rotated joint stays inside), or the joint positions when the skin has no
// boxes. Missing joints add nothing.
#include "lumora/collada/skin/SSkinCache.h"
#include "lumora/collada/skin/SSkinData.h"
#include "lumora/core/aabbox3d.h"

namespace lumora::collada {

// The box is empty (minimum at the largest float, maximum at its negative) when no joint adds
// to it.
core::aabbox3d<float> computeSkinBoundingBox(const SSkinData& skin, const SSkinCache& cache);

} // namespace lumora::collada
