/*
 * Keeps one vertex and one index buffer that are filled through mapped pointers between
 * beginAppend and endAppend. The constructor makes the buffers and gives them client memory where
 * no device object results. configureStream then points vertex streams at the vertex buffer, and
 * adjustStride must follow it, because configuring leaves the stride at 0. Resizing, resetting and
 * destroying all end an open append first, so the mapped pointers do not outlive the mapping.
 */
#include "lumora/video/mesh/CAppendMeshBuffer.h"

#include "lumora/memory/Memory.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace lumora::scene {

using namespace lumora::video;

namespace {

// Calls bindImpl only when the buffer has no device object yet or its data or storage is dirty;
// EBU_NONE buffers are left alone.
void commit(IBuffer& buffer)
{
    if (buffer.getUsage() == EBU_NONE)
        return;
    if (buffer.hasDeviceObject() && (buffer.getFlags() & (IBuffer::EF_DATA_DIRTY | IBuffer::EF_STORAGE_DIRTY)) == 0)
        return;
    buffer.bindImpl(6, 0);
}

// Answers whether the buffer had to be given a client block.
bool giveStorage(IBuffer& buffer, std::uint32_t bytes)
{
    // This commit comes first because it may produce a device object; only when none results is a
    // client block allocated.
    commit(buffer);
    if (buffer.hasDeviceObject())
        return false;
    buffer.reset(bytes, bytes != 0 ? new (memory::EMH_DEFAULT) unsigned char[bytes] : nullptr, true);
    commit(buffer);
    return true;
}

} // namespace

// With a null driver both buffers stay empty, and beginAppend then answers false.
CAppendMeshBuffer::CAppendMeshBuffer(std::uint32_t vertexBytes, std::uint32_t indexBytes, IVideoDriver* driver,
                                     E_BUFFER_USAGE usage, std::uint32_t attributeMask)
    : CMeshBuffer(CVertexStreams::allocate(attributeMask),
                  CPrimitiveStream(nullptr, 0, 0, 0, 0, static_cast<E_INDEX_TYPE>(255), EPT_TRIANGLES)),
      VertexCapacity(vertexBytes), IndexCapacity(indexBytes)
{
    LastFlag = 1;
    if (driver != nullptr) {
        VertexBuffer = driver->createBuffer(EBT_VERTEX, usage, vertexBytes, nullptr, true);
        if (VertexBuffer && giveStorage(*VertexBuffer, vertexBytes))
            ClientStorage = true;
        IndexBuffer = driver->createBuffer(EBT_INDEX, usage, indexBytes, nullptr, true);
        if (IndexBuffer && giveStorage(*IndexBuffer, indexBytes))
            ClientStorage = true;
    }
    PrimitiveStream.IndexBuffer = IndexBuffer;
    PrimitiveStream.IndexType = EIT_16BIT;
}

CAppendMeshBuffer::~CAppendMeshBuffer()
{
    endAppend();
}

// Maps both buffers or neither. MappedVertices marks an open append, so a second call just
// succeeds.
bool CAppendMeshBuffer::beginAppend()
{
    if (MappedVertices != nullptr)
        return true;
    if (!VertexBuffer || !IndexBuffer)
        return false;
    auto* v = static_cast<unsigned char*>(VertexBuffer->map(EBMA_WRITE_CLIENT));
    if (v == nullptr)
        return false;
    auto* i = static_cast<unsigned char*>(IndexBuffer->map(EBMA_WRITE_CLIENT));
    if (i == nullptr) {
        VertexBuffer->unmap();
        return false;
    }
    MappedVertices = v;
    MappedIndices = i;
    return true;
}

void CAppendMeshBuffer::endAppend()
{
    if (MappedVertices == nullptr)
        return;
    VertexBuffer->unmap();
    IndexBuffer->unmap();
    MappedVertices = nullptr;
    MappedIndices = nullptr;
}

void CAppendMeshBuffer::configureStream(std::uint8_t streamIndex, int offset, E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType,
                                        std::uint16_t componentCount)
{
    if (!VertexStreams || streamIndex >= VertexStreams->getStreamCount())
        return;
    SVertexStream& s = VertexStreams->getStreamsBegin()[streamIndex];
    s.Buffer = VertexBuffer;
    s.Offset = static_cast<std::uint32_t>(offset);
    s.ValueType = valueType;
    s.ComponentCount = componentCount;
    s.Stride = 0;
    VertexStreams->updateHomogeneityInternal(false);
    // An index configured twice is listed twice, which only repeats the same work in the loops
    // over the list.
    ConfiguredStreams.push_back(streamIndex);
}

void CAppendMeshBuffer::adjustStride(std::uint16_t stride)
{
    for (std::uint8_t index : ConfiguredStreams)
        VertexStreams->getStreamsBegin()[index].Stride = stride;
    VertexStride = stride;
}

void CAppendMeshBuffer::resize(std::uint32_t vertexBytes, std::uint32_t indexBytes)
{
    endAppend();
    if (VertexBuffer)
        VertexBuffer->reset(vertexBytes, nullptr, true);
    if (IndexBuffer)
        IndexBuffer->reset(indexBytes, nullptr, true);
}

void CAppendMeshBuffer::reset()
{
    endAppend();
    clear();
    for (std::uint8_t index : ConfiguredStreams) {
        VertexStreams->getStreamsBegin()[index].Buffer.reset();
        VertexStreams->updateHomogeneityInternal(false);
    }
    // Swapping with an empty vector gives up the memory as well, which clear would not.
    std::vector<std::uint8_t>().swap(ConfiguredStreams);
}

boost::intrusive_ptr<CVertexStreams>
CAppendMeshBuffer::allocateConfiguredVertexStreams(const boost::intrusive_ptr<IBuffer>& buffer) const
{
    std::uint32_t mask = 0;
    // One bit per attribute: attributes 0 and 3 give 1 | 8 = 9.
    for (std::uint8_t index : ConfiguredStreams)
        mask |= 1u << VertexStreams->getStreamsBegin()[index].Attribute;
    boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
    for (std::uint8_t index : ConfiguredStreams) {
        const SVertexStream& own = VertexStreams->getStreamsBegin()[index];
        // Looked up by attribute because the new set is allocated for the configured streams
        // alone, so its indices can differ from those of VertexStreams.
        SVertexStream* s = streams->getStream(own.Attribute);
        if (s == streams->getStreamsEnd())
            continue;
        s->Buffer = buffer;
        s->Offset = own.Offset;
        s->ValueType = own.ValueType;
        s->ComponentCount = own.ComponentCount;
        s->Stride = own.Stride;
    }
    streams->updateStates(false);
    // Whole vertices only: 100 used bytes at a stride of 24 count as 4. A null buffer or a stride
    // of 0 gives none.
    streams->setVertexCount(buffer && VertexStride != 0 ? UsedVertexBytes / VertexStride : 0u);
    return streams;
}

} // namespace lumora::scene
