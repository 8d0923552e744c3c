#pragma once
// Per buffer of a skinned mesh: the buffer that is drawn, its material and the technique that
// skins it.
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::collada {

namespace detail {
class ISkinTechnique;
}

struct SSkinBuffer {
    static constexpr std::uint8_t None = 255;

    boost::intrusive_ptr<scene::CMeshBuffer> ProxyBuffer;
    boost::intrusive_ptr<video::CMaterial> Material;
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> AttributeMap;
    detail::ISkinTechnique* Technique = nullptr; // one of the mesh's own
    std::uint8_t ChosenTechnique = None;
    std::uint8_t InitialisedTechnique = None;
    std::uint8_t SkinIndicesStream = None;
    std::uint32_t FirstVertex = 0; // in the skin's weight table
};

} // namespace lumora::collada
