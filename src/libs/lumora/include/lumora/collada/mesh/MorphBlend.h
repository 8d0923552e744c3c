#pragma once
// The blend of a morphing mesh's buffer: positions (and normals) as the weighted sum of the
// targets', target 0 being the base. Three floats per vertex in every stream.
#include "lumora/core/CMatrix4.h"

#include <cstdint>
#include <span>

namespace lumora::collada {

struct SMorphSource {
    const std::uint8_t* Positions = nullptr;
    std::uint32_t PositionStride = 12;
    const std::uint8_t* Normals = nullptr; // none: the target adds no normals
    std::uint32_t NormalStride = 12;
    float Weight = 0.0f;
};

struct SMorphOutput {
    std::uint8_t* Positions = nullptr;
    std::uint32_t PositionStride = 12;
    std::uint8_t* Normals = nullptr; // none: normals are not blended
    std::uint32_t NormalStride = 12;
};

// With `normalised`, the base weight becomes 1 minus the target weights (subtracted in order)
// and is stored back into targets[0]; otherwise the base weighs 1. Targets up to the first
// weight above 1e-6 in magnitude are skipped, later ones of weight exactly 0 too. When no
// weight is significant the output is zero rather than left as it was. Normals are blended only
// when the first blended target has them and are not renormalised.
void morphVertices(std::span<SMorphSource> targets, bool normalised, std::uint32_t count, const SMorphOutput& out);

// Moves blended output by `world`: positions are transformed, normals rotated (not renormalised,
// as the batch compiler does with static geometry).
void placeMorphOutput(const core::matrix4& world, std::uint32_t count, const SMorphOutput& out);

} // namespace lumora::collada
