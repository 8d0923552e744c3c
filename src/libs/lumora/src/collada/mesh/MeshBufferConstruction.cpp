/*
 * Turns one primitive group of a mesh record in a resource file's image into a CMeshBuffer.
 * constructMeshBuffer first checks the group's ranges, sources and indices against the image, and
 * on a failure logs an error and returns null before any buffer is made. With a driver it then
 * reuses or creates the index and vertex buffers kept in the file's shared slots, holding
 * MeshBufferSharedContentLock, so that the groups of a mesh can share one vertex buffer. Last it
 * describes each named source as a vertex stream and copies the scale and offset of quantised
 * positions and texture coordinates into the streams' records.
 */
#include "lumora/collada/mesh/MeshBufferConstruction.h"

#include "lumora/collada/file/CResFile.h"
#include "lumora/collada/file/SGeometry.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

namespace lumora::collada {

// Guards the buffer slots that getSharedBuffer hands out by reference. constructMeshBuffer holds
// it from the slot lookup until the buffer is bound, so two threads building groups of the same
// mesh cannot both fill one slot or switch a buffer's usage at the same time.
std::mutex MeshBufferSharedContentLock;

namespace {

using namespace lumora::video;
using scene::CMeshBuffer;

E_PRIMITIVE_TYPE primitiveTypeOf(std::uint32_t kind)
{
    // The position in the table is the kind number stored in the file, so the entries cannot be
    // reordered: kind 1, for example, gives a strip. Numbers past the table fall back to
    // triangles.
    static constexpr E_PRIMITIVE_TYPE Map[] = {EPT_TRIANGLES, EPT_TRIANGLE_STRIP, EPT_LINES, EPT_LINE_STRIP,
                                               EPT_LINE_LOOP};
    return kind < 5 ? Map[kind] : EPT_TRIANGLES;
}

// A shared buffer created by an earlier mesh buffer with another usage takes the new one.
void switchUsage(IBuffer& buffer, E_BUFFER_USAGE usage)
{
    if (buffer.getUsage() == usage)
        return;
    // The unbind has to come before setUsageInternal, so that it runs while the buffer still
    // reports its old usage.
    if (buffer.hasDeviceObject())
        buffer.unbindImpl(6, 0);
    buffer.setUsageInternal(usage);
}

void bindNow(IBuffer& buffer, const SBufferConfig& config)
{
    if (!config.BindNow || buffer.getUsage() == EBU_NONE)
        return;
    // A shared buffer passes through here once for each group that uses it. One that has a device
    // object and neither dirty flag is left alone, so a further group with the same usage does not
    // bind it again.
    const bool upToDate =
        buffer.hasDeviceObject() && (buffer.getFlags() & (IBuffer::EF_DATA_DIRTY | IBuffer::EF_STORAGE_DIRTY)) == 0;
    if (!upToDate)
        buffer.bindImpl(config.BindArgument, 0);
}

// The source lists of a mesh record, each checked to lie in the image; a source is usable
// only when every list names it.
struct SSources {
    std::span<const std::uint32_t> Strides, Offsets, ValueTypes, ComponentCounts;
    std::span<const res::Ref<SScaleOffset>> ScaleOffsets;

    SSources(const res::File& image, const SMesh& mesh)
        : Strides(image.get(mesh.Strides)), Offsets(image.get(mesh.Offsets)), ValueTypes(image.get(mesh.ValueTypes)),
          ComponentCounts(image.get(mesh.ComponentCounts)), ScaleOffsets(image.get(mesh.ScaleOffsets))
    {
    }
    std::size_t count() const
    {
        // The shortest list decides, so a slot below count() can index all four. ScaleOffsets
        // stays out of the minimum because it is optional: getScaleAndOffset checks its length
        // separately and treats a source past its end as not quantised.
        return std::min({Strides.size(), Offsets.size(), ValueTypes.size(), ComponentCounts.size()});
    }
    // The sign is tested first because slots are signed in the records, where -1 stands for an
    // absent source.
    bool has(int slot) const { return slot >= 0 && static_cast<std::size_t>(slot) < count(); }
};

bool refuse(const char* why, std::uint32_t group)
{
    os::Printer::logf(ELL_ERROR, "CMeshBuffer: primitive group %u: %s", group, why);
    return false;
}

// Every source a group names, in stream order, with the attribute it feeds.
struct SNamedSource {
    int Slot;
    E_VERTEX_ATTRIBUTE Attribute;
};

unsigned namedSources(const SMeshBuffer& r, SNamedSource (&out)[EVA_COUNT])
{
    unsigned n = 0;
    // Position is added whatever its slot, so a group without one reaches the has() test in
    // constructMeshBuffer and is refused. Normals, colours and skin sources with slot -1 are left
    // out instead, which makes their absence no error.
    out[n++] = {r.Position, EVA_POSITION};
    for (int t = 0; t < r.texCoordCount(); ++t)
        out[n++] = {r.TexCoord[t], static_cast<E_VERTEX_ATTRIBUTE>(EVA_TEXCOORD0 + t)};
    for (auto [slot, attribute] : {std::pair{r.Normal, EVA_NORMAL}, {r.Color0, EVA_COLOR0}, {r.Color1, EVA_COLOR1}})
        if (slot != -1)
            out[n++] = {slot, attribute};
    for (int t = 0; t < r.tangentCount(); ++t)
        out[n++] = {r.Tangent[t], static_cast<E_VERTEX_ATTRIBUTE>(EVA_TANGENT0 + t)};
    for (int t = 0; t < r.binormalCount(); ++t)
        out[n++] = {r.Binormal[t], static_cast<E_VERTEX_ATTRIBUTE>(EVA_BINORMAL0 + t)};
    for (auto [slot, attribute] : {std::pair{r.SkinWeights, EVA_SKIN_WEIGHTS}, {r.SkinIndices, EVA_SKIN_INDICES}})
        if (slot != -1)
            out[n++] = {slot, attribute};
    return n;
}

// Size of the mesh's vertex data: one block for interleaved sources, else one per source.
std::uint64_t vertexDataSize(const SMesh& mesh, const SSources& sources)
{
    std::uint64_t size = 0;
    // Interleaved sources share one block, so the first stride already covers a whole vertex: 100
    // vertices of stride 32 take 3200 bytes. Separate sources with strides 12, 12 and 8 add up to
    // the same 1200 + 1200 + 800. The 64-bit products keep large counts from wrapping before the
    // caller compares them with the 32-bit limit.
    if (mesh.Interleaved != 0)
        return sources.Strides.empty() ? 0u : std::uint64_t{mesh.VertexCount} * sources.Strides[0];
    for (std::uint32_t stride : sources.Strides)
        size += std::uint64_t{mesh.VertexCount} * stride;
    return size;
}

// Whether every index of the group names a vertex of its range.
template <class T>
bool indicesInRange(const unsigned char* data, std::uint32_t count, std::uint64_t vertices)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        T value;
        // Copying the bytes out avoids relying on the alignment of the index data within the file.
        std::memcpy(&value, data + std::size_t(i) * sizeof(T), sizeof(T));
        if (value >= vertices)
            return false;
    }
    return true;
}

// The scale-and-offset record of a source, or null when the source is not quantised (or not
// listed).
const SScaleOffset* getScaleAndOffset(const CResFile& file, const SMesh& mesh, int slot)
{
    const res::File& image = file.getImage();
    const auto records = image.get(mesh.ScaleOffsets);
    if (slot < 0 || static_cast<std::size_t>(slot) >= records.size() || !records[slot])
        return nullptr;
    return image.get(records[slot]);
}

// Fills streamData[position] from source `slot` of the mesh over vertexBuffer, from the group's
// smallest vertex on; answers position + 1. The slot must be one the mesh lists.
unsigned addStream(const CResFile& file, const SMesh& mesh, const SMeshBuffer& record, int slot,
                   const boost::intrusive_ptr<IBuffer>& vertexBuffer, SVertexStreamData* streamData, unsigned position)
{
    const SSources sources(file.getImage(), mesh);
    SVertexStreamData& e = streamData[position];
    // The entry is cleared before the slot is tested, so an unlisted slot still takes up its
    // position, as a default entry without a buffer.
    e = SVertexStreamData();
    if (!sources.has(slot))
        return position + 1;
    e.Buffer = vertexBuffer;
    // The stream starts at the group's smallest vertex, which is why the group's indices count
    // from there. With a source offset of 12, MinVertex 10 and stride 32 it begins at byte 332.
    // For groups that passed constructMeshBuffer's checks the sum fits 32 bits, since it cannot
    // exceed the end tested there.
    const std::uint64_t offset =
        std::uint64_t{sources.Offsets[slot]} + std::uint64_t{record.MinVertex} * sources.Strides[slot];
    e.Offset = offset <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(offset) : 0xFFFFFFFFu;
    e.ValueType = static_cast<E_VERTEX_ATTRIBUTE_VALUE_TYPE>(sources.ValueTypes[slot]);
    e.ComponentCount = static_cast<std::uint16_t>(sources.ComponentCounts[slot]);
    e.Stride = static_cast<std::uint16_t>(sources.Strides[slot]);
    return position + 1;
}

} // namespace

// Returns null for a group that fails a check. Without a driver the result still has its stream
// layout and primitive range, but no buffers behind them. The buffers are made over the file's own
// bytes, so the image must stay in memory for as long as they may read from it.
boost::intrusive_ptr<CMeshBuffer> constructMeshBuffer(video::IVideoDriver* driver, const CResFile& file,
                                                      const SMesh& mesh, std::uint32_t group,
                                                      const SBufferConfig& vertexConfig,
                                                      const SBufferConfig& indexConfig)
{
    const res::File& image = file.getImage();

    // Everything the group will read is checked before a buffer is made over the file's bytes.
    const std::span<const SMeshBuffer> groups = image.get(mesh.Groups, mesh.GroupCount);
    if (group >= groups.size()) {
        refuse("not in the mesh, or its records lie outside the file", group);
        return nullptr;
    }
    const SMeshBuffer& r = groups[group];
    // MaxVertex is inclusive. Being below VertexCount, it is at most 0xFFFFFFFE, so the + 1 that
    // gives n cannot wrap to zero.
    if (r.PrimitiveKind > EPK_LINE_LOOP || r.MaxVertex < r.MinVertex || r.MaxVertex >= mesh.VertexCount) {
        refuse("unknown primitive kind, or a vertex range outside the mesh", group);
        return nullptr;
    }
    const std::uint32_t n = r.MaxVertex - r.MinVertex + 1u;
    const bool small = !r.hasLongIndices();
    const SSources sources(image, mesh);
    const std::uint64_t vertexBytes = vertexDataSize(mesh, sources);
    const res::Ref<std::uint8_t>* vertexWord = image.get(mesh.VertexData);
    // Sizes above 32 bits are turned into an empty span and refused below, because createBuffer is
    // given the size as an unsigned.
    const std::span<const std::uint8_t> vertexData =
        vertexWord != nullptr && vertexBytes <= 0xFFFFFFFFu ? image.get(*vertexWord, static_cast<std::int64_t>(vertexBytes))
                                                            : std::span<const std::uint8_t>();
    if (vertexBytes == 0 || vertexData.empty()) {
        refuse("the vertex data lies outside the file", group);
        return nullptr;
    }
    SNamedSource named[EVA_COUNT];
    const unsigned namedCount = namedSources(r, named);
    for (unsigned k = 0; k < namedCount; ++k) {
        const int slot = named[k].Slot;
        if (!sources.has(slot)) {
            refuse("names a source the mesh does not list", group);
            return nullptr;
        }
        const std::uint32_t stride = sources.Strides[slot];
        const std::uint32_t type = sources.ValueTypes[slot];
        const std::uint32_t components = sources.ComponentCounts[slot];
        // The last vertex of the range must lie whole inside the vertex data.
        const std::uint64_t end = std::uint64_t{sources.Offsets[slot]} + std::uint64_t{r.MaxVertex} * stride +
                                  std::uint64_t{getValueTypeSize(static_cast<E_VERTEX_ATTRIBUTE_VALUE_TYPE>(type))} *
                                      components;
        // With offset 0, MaxVertex 99, stride 32 and three 4-byte components, end is 99 * 32 + 12
        // = 3180, which fits the 3200 bytes of 100 such vertices. Stride and component count are
        // also held to 16 bits because addStream narrows them to that width.
        if (type >= EVAVT_COUNT || components == 0 || components > 0xFFFFu || stride > 0xFFFFu || end > vertexBytes) {
            refuse("a source's layout does not fit the vertex data", group);
            return nullptr;
        }
    }
    const std::uint64_t indexBytes = std::uint64_t{r.IndexCount} * (small ? 2u : 4u);
    const std::span<const std::uint8_t> indexData =
        indexBytes <= 0xFFFFFFFFu ? image.get(r.Indices, static_cast<std::int64_t>(indexBytes))
                                  : std::span<const std::uint8_t>();
    // An empty span is accepted when the group has no indices: the range check then loops zero
    // times and no index buffer is created.
    if (r.IndexCount != 0 && indexData.empty()) {
        refuse("the index data lies outside the file", group);
        return nullptr;
    }
    // Indices are relative to MinVertex, so they are compared with n and not with the mesh's
    // vertex count. For MinVertex 10 and MaxVertex 19, n is 10 and the valid indices are 0 to 9.
    if (!(small ? indicesInRange<std::uint16_t>(indexData.data(), r.IndexCount, n)
                : indicesInRange<std::uint32_t>(indexData.data(), r.IndexCount, n))) {
        refuse("an index lies past the group's vertices", group);
        return nullptr;
    }

    CPrimitiveStream primitives(nullptr, 0, r.IndexCount, 0, n, small ? EIT_16BIT : EIT_32BIT,
                                       primitiveTypeOf(r.PrimitiveKind));
    boost::intrusive_ptr<IBuffer> vertexBuffer;
    if (driver != nullptr) {
        std::lock_guard<std::mutex> lock(MeshBufferSharedContentLock);
        // The buffers borrow the file's bytes; nothing writes through them. A buffer that
        // borrows other bytes belongs to an on-demand block read again elsewhere: it is
        // replaced, never followed. One that dropped its client copy after upload reads none.
        const auto borrows = [](const boost::intrusive_ptr<IBuffer>& b, const void* data, std::uint64_t size) {
            return b->getSize() == size && (b->getData() == data || (b->getData() == nullptr && b->hasDeviceObject()));
        };
        // This is a reference to the file's slot, so resetting or assigning it changes what later
        // groups find. The key is the group record, giving each group its own index buffer.
        boost::intrusive_ptr<IBuffer>& index = file.getSharedBuffer(&r);
        if (index && !borrows(index, indexData.data(), indexBytes))
            index.reset();
        if (!index && r.IndexCount != 0)
            index = driver->createBuffer(EBT_INDEX, indexConfig.Usage, static_cast<unsigned>(indexBytes),
                                         const_cast<std::uint8_t*>(indexData.data()), false);
        else if (index)
            switchUsage(*index, indexConfig.Usage);
        if (index)
            bindNow(*index, indexConfig);
        primitives.IndexBuffer = index;

        // The key here is the mesh, so all its groups meet in one slot and differ only in the
        // offsets of their streams. Resetting the slot drops just the file's reference; streams
        // built earlier hold their own.
        boost::intrusive_ptr<IBuffer>& vertices = file.getSharedBuffer(&mesh);
        if (vertices && !borrows(vertices, vertexData.data(), vertexBytes))
            vertices.reset();
        if (!vertices)
            vertices = driver->createBuffer(EBT_VERTEX, vertexConfig.Usage, static_cast<unsigned>(vertexBytes),
                                            const_cast<std::uint8_t*>(vertexData.data()), false);
        else
            switchUsage(*vertices, vertexConfig.Usage);
        if (vertices)
            bindNow(*vertices, vertexConfig);
        vertexBuffer = vertices;
    }

    // One entry per gathered stream, in stream (attribute) order.
    SVertexStreamData entries[EVA_COUNT];
    std::uint32_t mask = 0;
    unsigned count = 0;
    // The mask tells which attributes are present but not where their entries lie; that order
    // comes from namedSources alone. Every slot passed has() above, so no default entry arises
    // here.
    for (unsigned k = 0; k < namedCount; ++k) {
        count = addStream(file, mesh, r, named[k].Slot, vertexBuffer, entries, count);
        mask |= 1u << named[k].Attribute;
    }
    boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(mask);
    streams->setupStreams(entries, EVA_ALL_MASK, false);
    streams->setVertexCount(n);

    // The states are read after setupStreams and only added to, which keeps the bits the streams
    // already carry.
    std::uint16_t states = streams->getStates();
    CVertexStreams::SDequantization* records = streams->getRecords();
    auto copyRecord = [](const SScaleOffset& six, CVertexStreams::SDequantization& out) {
        out.Scale = core::vector3d<float>(six.Scale[0], six.Scale[1], six.Scale[2]);
        out.Offset = core::vector3d<float>(six.Offset[0], six.Offset[1], six.Offset[2]);
    };
    if (const SScaleOffset* six = getScaleAndOffset(file, mesh, r.Position)) {
        copyRecord(*six, records[0]);
        states |= CVertexStreams::ES_QUANTIZED_POSITION;
    }
    // Record 0 belongs to the position and record 1 + t to texture coordinate set t, so set 2 uses
    // record 3 and the flag ES_QUANTIZED_TEXCOORD0 << 2. Sets beyond the allocated records are not
    // visited.
    for (int t = 0; t < r.texCoordCount() && static_cast<unsigned>(t) + 1 < streams->getRecordCount(); ++t) {
        if (const SScaleOffset* six = getScaleAndOffset(file, mesh, r.TexCoord[t])) {
            copyRecord(*six, records[1 + t]);
            states |= static_cast<std::uint16_t>(CVertexStreams::ES_QUANTIZED_TEXCOORD0 << t);
        }
    }
    streams->setStates(states);
    return boost::intrusive_ptr<CMeshBuffer>(new CMeshBuffer(streams, primitives));
}

} // namespace lumora::collada
