#pragma once
// Maps the 30 attribute slots of a draw to stream indices of a vertex stream set; 255 is no
// stream. A shared block: its count is its own, a copy takes only the entries.
#include "lumora/core/ISharedMemoryBlockHeader.h"
#include "lumora/video/driver/EVertexAttributes.h"

#include <cstdint>

namespace lumora::video {

class CVertexStreams;

class CVertexAttributeMap : public ISharedMemoryBlockHeader<CVertexAttributeMap> {
public:
    static constexpr std::uint8_t NoStream = 255;

    // entry[attribute of stream i] = i for every stream of the set.
    explicit CVertexAttributeMap(const CVertexStreams& streams);
    explicit CVertexAttributeMap(const std::uint8_t (&entries)[EVA_COUNT]);
    // All entries empty, then set() when streams is given.
    CVertexAttributeMap(const CVertexStreams* streams, unsigned pairCount, const std::uint8_t* pairs, bool progressive);
    CVertexAttributeMap(const CVertexAttributeMap& other);
    CVertexAttributeMap& operator=(const CVertexAttributeMap& other);

    // pairs holds pairCount (slot, attribute) byte pairs; each slot whose attribute has a stream
    // gets that stream's index, others stay as they are. With progressive the search for a pair
    // starts at the stream found for the one before (pairs in increasing attribute order).
    void set(const CVertexStreams& streams, unsigned pairCount, const std::uint8_t* pairs, bool progressive);

    std::uint8_t operator[](unsigned slot) const { return slot < EVA_COUNT ? Entries[slot] : NoStream; }
    const std::uint8_t* getEntries() const { return Entries; }

private:
    std::uint8_t Entries[EVA_COUNT];
};

} // namespace lumora::video
