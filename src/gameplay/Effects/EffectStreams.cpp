/*
 * Builds the vertex streams for blended effects: three attributes interleaved in one buffer,
 * zeroed and sized for a fixed number of vertices.
 */
#include "Effects/EffectStreams.h"

#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/driver/IVideoDriver.h"

using namespace lumora;

namespace EffectStreams {

boost::intrusive_ptr<video::CVertexStreams> Create(video::IVideoDriver* driver, int vertexCount)
{
    if (!driver)
        return nullptr;
    boost::intrusive_ptr<video::IBuffer> buffer = driver->createBuffer(video::EBT_VERTEX, video::EBU_NONE, 0, nullptr, true);
    boost::intrusive_ptr<video::CVertexStreams> streams = video::CVertexStreams::allocate(1, 1u << video::EVA_COLOR0);
    if (!buffer || !streams)
        return nullptr;
    // Each attribute starts where the one before ends: 12 bytes of position, then 8 of texture
    // coordinate put the colour at 20, and its 4 bytes complete the 24-byte stride.
    auto set = [&](video::E_VERTEX_ATTRIBUTE a, unsigned offset, video::E_VERTEX_ATTRIBUTE_VALUE_TYPE type,
                   std::uint8_t count) {
        video::SVertexStream* s = streams->getStream(a);
        s->Buffer = buffer;
        s->Offset = offset;
        s->ValueType = type;
        s->ComponentCount = count;
        s->Stride = k_vertexBytes;
    };
    set(video::EVA_POSITION, 0, video::EVAVT_FLOAT, 3);
    set(video::EVA_TEXCOORD0, 12, video::EVAVT_FLOAT, 2);
    set(video::EVA_COLOR0, 20, video::EVAVT_UBYTE, 4);
    const unsigned bytes = static_cast<unsigned>(vertexCount * k_vertexBytes);
    // The trailing () zeroes the storage, so vertices the effect has not written yet sit at the
    // origin with a zero colour.
    buffer->reset(bytes, new unsigned char[bytes](), true);
    streams->setVertexCount(static_cast<std::uint32_t>(vertexCount));
    streams->updateStates(false);
    return streams;
}

} // namespace EffectStreams
