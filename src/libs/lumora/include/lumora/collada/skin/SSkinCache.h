#pragma once
// What the two skin techniques of one mesh share: the joint transforms found in the scene and
// the palette computed from them, each recomputed only when marked stale.
#include "lumora/core/CMatrix4.h"

#include <cstdint>
#include <vector>

namespace lumora::collada {

struct SSkinCache {
    static constexpr std::uint32_t MatricesStale = 0x1u;
    static constexpr std::uint32_t BoundingBoxStale = 0x8u;
    static constexpr std::uint32_t AnimatedStale = 0xFFFFu; // everything a new pose changes
    static constexpr std::uint32_t JointsStale = 0x10000u;

    std::uint32_t Flags = 0xFFFFFFFFu;
    std::vector<core::matrix4> Matrices;
    // The joints' absolute transformations; null for a joint not found under the attached node.
    std::vector<const core::matrix4*> Joints;
};

} // namespace lumora::collada
