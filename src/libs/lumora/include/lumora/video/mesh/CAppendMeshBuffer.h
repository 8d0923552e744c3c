#pragma once
// A mesh buffer whose vertex and index buffers have a fixed byte capacity and are filled by
// appending: the driver's batching writes consecutive small draws into it and draws them as
// one triangle list. The batch baker lays the streams out (configureStream, adjustStride); the
// appending code opens a mapping of both buffers, writes, and raises the used counts.
#include "lumora/video/mesh/CMeshBuffer.h"

#include <cstdint>
#include <vector>

namespace lumora::scene {

class CAppendMeshBuffer : public CMeshBuffer {
public:
    // Both buffers are committed at once; one that gets no device object receives a client
    // block of its capacity.
    CAppendMeshBuffer(std::uint32_t vertexBytes, std::uint32_t indexBytes, video::IVideoDriver* driver,
                      video::E_BUFFER_USAGE usage, std::uint32_t attributeMask);
    ~CAppendMeshBuffer() override;

    void configureStream(std::uint8_t streamIndex, int offset, video::E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType,
                         std::uint16_t componentCount);
    void adjustStride(std::uint16_t stride);
    // Forgets what was appended; buffers, streams and mapping stay.
    void clear()
    {
        UsedVertexBytes = 0;
        UsedIndexBytes = 0;
    }
    // Ends an open mapping and gives both buffers new sizes without client copies.
    void resize(std::uint32_t vertexBytes, std::uint32_t indexBytes);
    // Ends an open mapping, clears, and detaches the configured streams.
    void reset();
    // Maps both buffers for writing; false (nothing left mapped) when either cannot be mapped.
    bool beginAppend();
    // Unmaps both buffers when a mapping is open.
    void endAppend();
    bool isMapped() const { return MappedVertices != nullptr; }

    // A stream set of exactly the configured attributes, with their layouts, over buffer; its
    // vertex count is the appended vertex count (0 without a buffer).
    boost::intrusive_ptr<video::CVertexStreams>
    allocateConfiguredVertexStreams(const boost::intrusive_ptr<video::IBuffer>& buffer) const;

    std::uint32_t getVertexCapacity() const { return VertexCapacity; }
    std::uint32_t getIndexCapacity() const { return IndexCapacity; }
    std::uint32_t getUsedVertexBytes() const { return UsedVertexBytes; }
    std::uint32_t getUsedIndexBytes() const { return UsedIndexBytes; }
    void setUsedVertexBytes(std::uint32_t bytes) { UsedVertexBytes = bytes; }
    void setUsedIndexBytes(std::uint32_t bytes) { UsedIndexBytes = bytes; }
    std::uint32_t getVertexStride() const { return VertexStride; }
    std::uint32_t getIndexSize() const { return IndexSize; }
    unsigned char* getMappedVertices() const { return MappedVertices; }
    unsigned char* getMappedIndices() const { return MappedIndices; }
    const boost::intrusive_ptr<video::IBuffer>& getVertexBuffer() const { return VertexBuffer; }
    const boost::intrusive_ptr<video::IBuffer>& getIndexBuffer() const { return IndexBuffer; }
    bool hasClientStorage() const { return ClientStorage; }
    const std::vector<std::uint8_t>& getConfiguredStreams() const { return ConfiguredStreams; }

private:
    std::uint32_t VertexCapacity;
    std::uint32_t UsedVertexBytes = 0;
    std::uint32_t IndexCapacity;
    std::uint32_t UsedIndexBytes = 0;
    std::uint32_t VertexStride = 1;
    std::uint32_t IndexSize = 2;
    unsigned char* MappedVertices = nullptr;
    unsigned char* MappedIndices = nullptr;
    boost::intrusive_ptr<video::IBuffer> VertexBuffer;
    boost::intrusive_ptr<video::IBuffer> IndexBuffer;
    bool ClientStorage = false;
    std::vector<std::uint8_t> ConfiguredStreams;
};

} // namespace lumora::scene
