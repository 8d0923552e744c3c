/*
 * Copies vertex positions out of the mapped position stream into Draws before passing the call to
 * CNullDriver, so later writes to the stream do not change what a test reads back. A draw whose
 * positions are absent or not three floats is still listed, with Positions empty.
 */
#pragma once
// A null driver that keeps, for every draw, the mesh buffer drawn and the positions its
// streams held at that moment (three floats per vertex of the drawn range).
#include "lumora/video/driver/CNullDriver.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace constructiontest {

class DrawRecordingDriver : public lumora::video::CNullDriver {
public:
    using CNullDriver::CNullDriver;
    using CNullDriver::draw;

    struct SDraw {
        // Not a counted reference: good for comparing identity, but the buffer may be gone by the
        // time a test looks.
        const lumora::scene::CMeshBuffer* Buffer = nullptr;
        std::vector<float> Positions;
    };

    bool draw(const boost::intrusive_ptr<const lumora::video::CVertexStreams>& streams,
              const lumora::video::CPrimitiveStream& primitives, lumora::video::CDriverBinding** binding,
              const boost::intrusive_ptr<const lumora::scene::CMeshBuffer>& meshBuffer) override
    {
        SDraw d;
        d.Buffer = meshBuffer.get();
        const lumora::video::SVertexStream* s = streams ? streams->getStream(lumora::video::EVA_POSITION) : nullptr;
        if (s != nullptr && s != streams->getStreamsEnd() && s->Buffer &&
            s->ValueType == lumora::video::EVAVT_FLOAT && s->ComponentCount == 3) {
            lumora::video::SVertexStream::SMapBuffer<const unsigned char> map(*s, lumora::video::EBRMA_READ);
            const unsigned stride = s->Stride ? s->Stride : 12u;
            for (std::uint32_t v = primitives.VertexStart; map.get() != nullptr && v < primitives.VertexEnd; ++v) {
                // Widened to 64 bits so a large index cannot wrap. With offset 0 and stride 12,
                // vertex 3 needs 48 bytes, so a 47-byte buffer stops after three vertices.
                if (s->Offset + std::uint64_t{v} * stride + 12u > s->Buffer->getSize())
                    break;
                float p[3];
                std::memcpy(p, map.get() + std::size_t(v) * stride, 12);
                d.Positions.insert(d.Positions.end(), p, p + 3);
            }
        }
        Draws.push_back(std::move(d));
        return CNullDriver::draw(streams, primitives, binding, meshBuffer);
    }

    std::vector<SDraw> Draws;
};

} // namespace constructiontest
