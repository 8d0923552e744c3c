/*
 * Keeps a byte table that gives, for each attribute slot, the index of the vertex stream feeding
 * it, or NoStream. The table is filled directly from the streams' own attributes, copied, or built
 * from slot and attribute pairs.
 */
#include "lumora/video/driver/CVertexAttributeMap.h"

#include "lumora/video/driver/CVertexStreams.h"

#include <cstring>

namespace lumora::video {

CVertexAttributeMap::CVertexAttributeMap(const CVertexStreams& streams)
{
    std::memset(Entries, NoStream, sizeof Entries);
    const SVertexStream* s = streams.getStreamsBegin();
    // If two streams carry the same attribute, the later one wins.
    for (unsigned i = 0; i < streams.getStreamCount(); ++i)
        if (s[i].Attribute < EVA_COUNT)
            Entries[s[i].Attribute] = static_cast<std::uint8_t>(i);
}

CVertexAttributeMap::CVertexAttributeMap(const std::uint8_t (&entries)[EVA_COUNT])
{
    std::memcpy(Entries, entries, sizeof Entries);
}

CVertexAttributeMap::CVertexAttributeMap(const CVertexStreams* streams, unsigned pairCount, const std::uint8_t* pairs,
                                         bool progressive)
{
    std::memset(Entries, NoStream, sizeof Entries);
    if (streams != nullptr)
        set(*streams, pairCount, pairs, progressive);
}

CVertexAttributeMap::CVertexAttributeMap(const CVertexAttributeMap& other) : ISharedMemoryBlockHeader(other)
{
    std::memcpy(Entries, other.Entries, sizeof Entries);
}

CVertexAttributeMap& CVertexAttributeMap::operator=(const CVertexAttributeMap& other)
{
    // Assignment replaces the entries and leaves the shared block header alone, whereas the copy
    // constructor passes it on.
    std::memcpy(Entries, other.Entries, sizeof Entries);
    return *this;
}

// Each pair is two bytes, slot then attribute. A pair whose attribute has no stream leaves its
// slot as it was.
void CVertexAttributeMap::set(const CVertexStreams& streams, unsigned pairCount, const std::uint8_t* pairs,
                              bool progressive)
{
    unsigned start = 0;
    for (unsigned p = 0; p < pairCount; ++p) {
        const std::uint8_t slot = pairs[2 * p];
        const auto attribute = static_cast<E_VERTEX_ATTRIBUTE>(pairs[2 * p + 1]);
        const SVertexStream* found = streams.getStream(attribute, progressive ? start : 0);
        if (found == streams.getStreamsEnd())
            continue;
        const auto index = static_cast<unsigned>(found - streams.getStreamsBegin());
        // A slot number past the table names no slot.
        if (slot < EVA_COUNT)
            Entries[slot] = static_cast<std::uint8_t>(index);
        // Later searches begin at this stream, so progressive pairs must come in ascending
        // attribute order. Starting at the match, not after it, lets one attribute feed several
        // slots.
        if (progressive)
            start = index;
    }
}

} // namespace lumora::video
