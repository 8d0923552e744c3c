#pragma once
// What a particle scene node draws: the interleaved vertices the bakers wrote, and a primitive
// stream over the shared index buffer that draws one copy of the template mesh per particle.
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::ps {

struct PRenderData {
    boost::intrusive_ptr<video::CVertexStreams> VertexStreams;
    video::CPrimitiveStream PrimitiveStream{nullptr, 0, 0, 0, 0, static_cast<video::E_INDEX_TYPE>(255),
                                            video::EPT_TRIANGLES};
    std::uint32_t BytesPerParticle = 0;
    std::uint16_t VertexSize = 0;

    // Sizes the render streams for a template mesh: every active attribute of the template,
    // interleaved in attribute order, which is also how the template keeps its vertices.
    void setRenderDataInfo(const scene::CMeshBuffer& mesh)
    {
        const boost::intrusive_ptr<video::CVertexStreams>& source = mesh.getVertexStreams();
        const std::uint32_t mask = source ? source->getActiveAttributeMask() : 0u;
        if (!VertexStreams || (VertexStreams->getAttributeMask() & mask) != mask)
            VertexStreams = video::CVertexStreams::allocate(mask);
        boost::intrusive_ptr<video::IBuffer> buffer;
        if (const video::SVertexStream* s = VertexStreams->findStream(video::EVA_POSITION))
            buffer = s->Buffer;
        VertexSize = VertexStreams->setupStreams(buffer, mask);
        BytesPerParticle = static_cast<std::uint32_t>(VertexSize) * (source ? source->getVertexCount() : 0u);
    }
};

} // namespace lumora::ps
