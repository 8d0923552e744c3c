#include "lumora/video/mesh/CMeshBuffer.h"

#include "lumora/video/driver/IVideoDriver.h"

#include <cstring>
#include <vector>

namespace lumora::scene {

std::mutex CMeshBuffer::ResFileSharedContentLock;

namespace {

using namespace lumora::video;

E_PRIMITIVE_TYPE primitiveTypeOf(std::uint32_t kind)
{
    static constexpr E_PRIMITIVE_TYPE Map[] = {EPT_TRIANGLES, EPT_TRIANGLE_STRIP, EPT_LINES, EPT_LINE_STRIP,
                                               EPT_LINE_LOOP};
    return kind < 5 ? Map[kind] : EPT_TRIANGLES;
}

// A shared buffer created by an earlier mesh buffer with another usage takes the new one.
void switchUsage(IBuffer& buffer, E_BUFFER_USAGE usage)
{
    if (buffer.getUsage() == usage)
        return;
    if (buffer.hasDeviceObject())
        buffer.unbindImpl(6, 0);
    buffer.setUsageInternal(usage);
}

void bindNow(IBuffer& buffer, const SBufferConfig& config)
{
    if (!config.BindNow || buffer.getUsage() == EBU_NONE)
        return;
    const bool upToDate =
        buffer.hasDeviceObject() && (buffer.getFlags() & (IBuffer::EF_DATA_DIRTY | IBuffer::EF_STORAGE_DIRTY)) == 0;
    if (!upToDate)
        buffer.bindImpl(config.BindArgument, 0);
}

bool validSlot(const SMeshSourceView& mesh, int slot)
{
    return slot >= 0 && static_cast<std::uint32_t>(slot) < mesh.SourceCount;
}

} // namespace

CMeshBuffer::CMeshBuffer(video::IVideoDriver* driver, const SMeshSourceView& mesh, const SMeshBufferRecordView& r,
                         const SBufferConfig& vertexConfig, const SBufferConfig& indexConfig)
{
    const std::uint32_t n = r.MaxIndex >= r.MinIndex ? r.MaxIndex - r.MinIndex + 1u : 0u;
    const bool small = n < 65536u;
    PrimitiveStream = CPrimitiveStream(nullptr, 0, r.IndexCount, 0, n, small ? EIT_16BIT : EIT_32BIT,
                                       primitiveTypeOf(r.PrimitiveKind));
    {
        std::lock_guard<std::mutex> lock(ResFileSharedContentLock);
        if (r.SharedIndexBuffer != nullptr && driver != nullptr) {
            boost::intrusive_ptr<IBuffer>& index = *r.SharedIndexBuffer;
            if (!index)
                index = driver->createBuffer(EBT_INDEX, indexConfig.Usage, r.IndexCount * (small ? 2u : 4u),
                                             r.IndexData, false);
            else
                switchUsage(*index, indexConfig.Usage);
            if (index)
                bindNow(*index, indexConfig);
            PrimitiveStream.IndexBuffer = index;
        }
        if (mesh.SharedVertexBuffer != nullptr && driver != nullptr) {
            boost::intrusive_ptr<IBuffer>& vertices = *mesh.SharedVertexBuffer;
            if (!vertices) {
                std::uint64_t size = 0;
                if (mesh.Interleaved)
                    size = mesh.SourceCount > 0 ? std::uint64_t{mesh.VertexCount} * mesh.Strides[0] : 0u;
                else
                    for (std::uint32_t s = 0; s < mesh.SourceCount; ++s)
                        size += std::uint64_t{mesh.VertexCount} * mesh.Strides[s];
                if (size <= 0xFFFFFFFFu)
                    vertices = driver->createBuffer(EBT_VERTEX, vertexConfig.Usage, static_cast<unsigned>(size),
                                                    mesh.VertexData, false);
            } else {
                switchUsage(*vertices, vertexConfig.Usage);
            }
            if (vertices)
                bindNow(*vertices, vertexConfig);
        }
    }

    // One entry per gathered stream, in stream (attribute) order.
    SVertexStreamData entries[EVA_COUNT];
    std::uint32_t mask = 0;
    unsigned count = 0;
    auto add = [&](int slot, E_VERTEX_ATTRIBUTE attribute) {
        if (!validSlot(mesh, slot))
            return false;
        count = addStream(mesh, r, slot, entries, count);
        mask |= 1u << attribute;
        return true;
    };
    add(r.Position, EVA_POSITION);
    for (unsigned t = 0; t < 4; ++t)
        if (!add(r.TexCoords[t], static_cast<E_VERTEX_ATTRIBUTE>(EVA_TEXCOORD0 + t)))
            break;
    add(r.Normal, EVA_NORMAL);
    add(r.Color0, EVA_COLOR0);
    add(r.Color1, EVA_COLOR1);
    for (unsigned t = 0; t < 4; ++t)
        if (!add(r.Tangents[t], static_cast<E_VERTEX_ATTRIBUTE>(EVA_TANGENT0 + t)))
            break;
    for (unsigned t = 0; t < 4; ++t)
        if (!add(r.Binormals[t], static_cast<E_VERTEX_ATTRIBUTE>(EVA_BINORMAL0 + t)))
            break;
    add(r.SkinWeights, EVA_SKIN_WEIGHTS);
    add(r.SkinIndices, EVA_SKIN_INDICES);

    VertexStreams = CVertexStreams::allocate(mask);
    VertexStreams->setupStreams(entries, EVA_ALL_MASK, false);
    VertexStreams->setVertexCount(n);

    std::uint16_t states = VertexStreams->getStates();
    CVertexStreams::SDequantization* records = VertexStreams->getRecords();
    auto copyRecord = [](const float* six, CVertexStreams::SDequantization& out) {
        out.Scale = core::vector3d<float>(six[0], six[1], six[2]);
        out.Offset = core::vector3d<float>(six[3], six[4], six[5]);
    };
    if (const float* six = getScaleAndOffset(mesh, r.Position)) {
        copyRecord(six, records[0]);
        states |= CVertexStreams::ES_QUANTIZED_POSITION;
    }
    for (unsigned t = 0; t < 4 && t + 1 < VertexStreams->getRecordCount(); ++t) {
        if (!validSlot(mesh, r.TexCoords[t]))
            break;
        if (const float* six = getScaleAndOffset(mesh, r.TexCoords[t])) {
            copyRecord(six, records[1 + t]);
            states |= static_cast<std::uint16_t>(CVertexStreams::ES_QUANTIZED_TEXCOORD0 << t);
        }
    }
    VertexStreams->setStates(states);
}

CMeshBuffer::~CMeshBuffer()
{
    if (OwnsBinding)
        delete Binding;
    Binding = nullptr;
}

void CMeshBuffer::onDelete()
{
    if (Binding != nullptr)
        Binding->onDelete();
}

boost::intrusive_ptr<CMeshBuffer> CMeshBuffer::clone() const
{
    boost::intrusive_ptr<CMeshBuffer> copy(
        new CMeshBuffer(VertexStreams ? VertexStreams->clone() : nullptr, PrimitiveStream));
    copy->LastFlag = LastFlag;
    return copy;
}

const float* CMeshBuffer::getScaleAndOffset(const SMeshSourceView& mesh, int slot)
{
    if (!validSlot(mesh, slot) || mesh.ScaleAndOffset == nullptr)
        return nullptr;
    return mesh.ScaleAndOffset[slot];
}

unsigned CMeshBuffer::addStream(const SMeshSourceView& mesh, const SMeshBufferRecordView& record, int slot,
                                video::SVertexStreamData* streamData, unsigned position)
{
    SVertexStreamData& e = streamData[position];
    e.Buffer = mesh.SharedVertexBuffer != nullptr ? *mesh.SharedVertexBuffer : nullptr;
    const std::uint64_t offset = std::uint64_t{mesh.Offsets[slot]} + std::uint64_t{record.MinIndex} * mesh.Strides[slot];
    e.Offset = offset <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(offset) : 0xFFFFFFFFu;
    e.ValueType = static_cast<E_VERTEX_ATTRIBUTE_VALUE_TYPE>(mesh.ValueTypes[slot]);
    e.ComponentCount = static_cast<std::uint16_t>(mesh.ComponentCounts[slot]);
    e.Stride = static_cast<std::uint16_t>(mesh.Strides[slot]);
    return position + 1;
}

} // namespace lumora::scene
