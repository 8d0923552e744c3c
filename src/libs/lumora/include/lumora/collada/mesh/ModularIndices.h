#pragma once
// The index list of a combined buffer of a modular skinned mesh: each module's triangles, moved
// past the vertices of the modules before it. Strips, fans and quads become triangle lists, and
// the list takes 32-bit indices once the combined vertices no longer fit 16 bits, so no index
// wraps onto another module's vertices.
#include "lumora/video/driver/CPrimitiveStream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumora::collada {

struct SCombinedIndices {
    video::E_INDEX_TYPE IndexType = video::EIT_16BIT;
    std::vector<std::uint8_t> Bytes; // IndexCount indices of IndexType
    std::uint32_t IndexCount = 0;
    std::uint32_t VertexCount = 0; // the modules' vertex ranges, one after the other
};

// Each part's vertices [VertexStart, VertexEnd) land after the previous parts'. Null, with an
// error logged, when a part's indices cannot be read or name a vertex outside its range.
std::optional<SCombinedIndices> combineModuleIndices(std::span<const video::CPrimitiveStream* const> parts);

} // namespace lumora::collada
