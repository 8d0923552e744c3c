/*
 * Keeps the buffer for a processed vertex range and lays vertex streams out over it.
 * getProcessBuffer serves the stored range again or allocates for a new one, while pointAtSource
 * gives that memory up and aims the streams at another provider's vertices. The stored range, mask
 * and stride describe the buffer, so they must change along with it. Among the detail helpers,
 * getStrides has to run before assignBuffer, because it writes the offsets that assignBuffer adds
 * to.
 */
#include "lumora/video/driver/CDriverBinding.h"

#include "lumora/memory/Memory.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace lumora::video {

CDriverBinding::~CDriverBinding()
{
    // The buffer owns its memory: freeing it needs no driver, which may be gone by now.
    if (ProcessBuffer)
        ProcessBuffer->reset(0, nullptr, true);
    ProcessBuffer.reset();
}

// Returns the current buffer if there is one, so a new range reuses the same object and its other
// holders see the change. A newly created buffer is empty and is not stored here.
boost::intrusive_ptr<IBuffer> CDriverBinding::getNewAllocator(IVideoDriver* driver) const
{
    if (ProcessBuffer)
        return ProcessBuffer;
    return driver != nullptr ? driver->createBuffer(EBT_VERTEX, EBU_NONE, 0, nullptr, true) : nullptr;
}

// The range excludes vertexEnd. A matching request keeps the memory and lays out the given streams
// again, as they may not be the ones used before. Newly allocated memory is uninitialised, so the
// caller has to fill it.
E_DRIVER_ALLOCATION_RESULT CDriverBinding::getProcessBuffer(IVideoDriver* driver, std::uint32_t vertexStart,
                                                            std::uint32_t vertexEnd, std::uint32_t attributeMask,
                                                            CVertexStreams& streams, bool allowReallocate)
{
    const bool wanted = vertexEnd > vertexStart && attributeMask != 0;
    const bool same = vertexStart == VertexStart && vertexEnd == VertexEnd && attributeMask == AttributeMask;
    if (hasProcessData() && same) {
        if (wanted) {
            Stride = detail::getStrides(attributeMask, streams);
            detail::assignBuffer(ProcessBuffer, Stride, 0, attributeMask, streams);
        }
        return EDAR_SUCCESS;
    }
    if (!allowReallocate)
        return hasProcessData() ? EDAR_OTHER_RANGE : EDAR_UNAVAILABLE;

    boost::intrusive_ptr<IBuffer> buffer = getNewAllocator(driver);
    if (wanted && buffer) {
        Stride = detail::getStrides(attributeMask, streams);
        // Vertices 10 to 110 at 20 bytes each need 2000 bytes. The size is 0 when no stream
        // matches the mask.
        const std::uint64_t size = std::uint64_t{vertexEnd - vertexStart} * Stride;
        if (size != 0 && size <= 0x7FFFFFFFu) {
            buffer->reset(static_cast<unsigned>(size), new (memory::EMH_DEFAULT) unsigned char[size], true);
            detail::assignBuffer(buffer, Stride, 0, attributeMask, streams);
        } else {
            buffer->reset(0, nullptr, true);
        }
        ProcessBuffer = buffer;
    } else {
        ProcessBuffer.reset();
    }
    VertexStart = vertexStart;
    VertexEnd = vertexEnd;
    AttributeMask = attributeMask;
    return hasProcessData() ? EDAR_SUCCESS : EDAR_NO_DATA;
}

// Gives up its own memory first, even if the source then turns out to be unusable.
E_DRIVER_ALLOCATION_RESULT CDriverBinding::pointAtSource(std::uint32_t vertexStart, std::uint32_t attributeMask,
                                                         CVertexStreams& streams)
{
    if (ProcessBuffer)
        ProcessBuffer->reset(0, nullptr, true);
    ProcessBuffer.reset();
    VertexStart = VertexEnd = AttributeMask = 0;
    Stride = 0;
    CVertexStreams* from = Source != nullptr ? Source->getSourceStreams(SourceIndex) : nullptr;
    if (from == nullptr || from->getStreamsBegin() == from->getStreamsEnd())
        return EDAR_UNAVAILABLE;
    const std::uint32_t first = Source->getSourceFirstVertex(SourceIndex);
    const SVertexStream& lead = *from->getStreamsBegin();
    const std::uint32_t stride = lead.Stride != 0 ? lead.Stride : lead.getElementSize();
    // Byte distance from vertexStart to the source's first vertex: first 100, start 40 and stride
    // 32 give 60 * 32 = 1920. A source that begins before vertexStart is refused, and the upper
    // limit keeps the signed cast in range.
    const std::uint64_t delta = std::uint64_t{first >= vertexStart ? first - vertexStart : 0} * stride;
    if (first < vertexStart || delta > 0x7FFFFFFFu)
        return EDAR_UNAVAILABLE;
    streams.setStreams(*from, attributeMask, static_cast<std::int32_t>(delta), true);
    return EDAR_SOURCE;
}

namespace detail {

// Packs the wanted attributes in stream order: sizes 12, 4 and 8 get offsets 0, 12 and 16, and 24
// is returned. Clearing each bit once used means only the first stream of an attribute counts.
std::uint16_t getStrides(std::uint32_t attributeMask, CVertexStreams& streams)
{
    std::uint32_t sum = 0;
    for (SVertexStream* s = streams.getStreamsBegin(); s != streams.getStreamsEnd() && attributeMask != 0; ++s) {
        if (s->Attribute >= 32 || (attributeMask & (1u << s->Attribute)) == 0)
            continue;
        s->Offset = sum;
        sum += s->getElementSize();
        attributeMask &= ~(1u << s->Attribute);
    }
    return static_cast<std::uint16_t>(sum);
}

// The offset is added to what each stream already has, so calling this twice without getStrides in
// between adds it twice.
void assignBuffer(const boost::intrusive_ptr<IBuffer>& buffer, unsigned stride, unsigned offset,
                  std::uint32_t attributeMask, CVertexStreams& streams)
{
    for (SVertexStream* s = streams.getStreamsBegin(); s != streams.getStreamsEnd(); ++s) {
        if (s->Attribute >= 32 || (attributeMask & (1u << s->Attribute)) == 0)
            continue;
        s->Buffer = buffer;
        streams.updateHomogeneityInternal(true);
        s->Stride = static_cast<std::uint16_t>(stride);
        s->Offset += offset;
    }
}

// Detaches the matching streams and returns the first buffer found among them; their offsets are
// kept.
boost::intrusive_ptr<IBuffer> clearBuffer(unsigned, std::uint32_t attributeMask, CVertexStreams& streams)
{
    boost::intrusive_ptr<IBuffer> first;
    for (SVertexStream* s = streams.getStreamsBegin(); s != streams.getStreamsEnd(); ++s) {
        if (s->Attribute >= 32 || (attributeMask & (1u << s->Attribute)) == 0)
            continue;
        if (!first)
            first = s->Buffer;
        s->Buffer.reset();
        streams.updateHomogeneityInternal(true);
        s->Stride = 0;
    }
    return first;
}

} // namespace detail

} // namespace lumora::video
