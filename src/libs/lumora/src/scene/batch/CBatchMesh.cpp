/*
 * Packs many mesh segments into a few batches that share vertex and index buffers, and lets
 * callers reach each segment through a stable global id. construct runs once: it checks the input,
 * puts opaque batches before blending ones and static segments before dynamic ones, and fills the
 * handle table that turns an id into a batch and a position. The accessors and
 * updateSegmentContent go through that table, so they work only after construct. The bounding box
 * is a cache built from a static part, kept until marked dirty, and dynamic boxes that are read
 * again at each update. indexReorder then moves the indices of segments seen in the current tick
 * to the front of a batch's buffer, so that they form one contiguous run.
 */
#include "lumora/scene/batch/CBatchMesh.h"

#include "lumora/core/ILogger.h"
#include "lumora/memory/Pools.h"
#include "lumora/os/Printer.h"
#include "lumora/os/Timer.h"
#include "lumora/video/batch/CBatchDriver.h"
#include "lumora/video/driver/CVertexAttributeMap.h"
#include "lumora/video/driver/IBatchBaker.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/shader/IShader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace lumora::scene {

// Copies the box into a cell of the shared box pool and throws std::bad_alloc when the pool has
// none to give. The result must go back through freeSegmentBox, never through delete.
core::aabbox3df* allocateSegmentBox(const core::aabbox3df& value)
{
    static_assert(sizeof(core::aabbox3df) <= memory::Aabbox3dfCellSize);
    void* cell = memory::Aabbox3dfPool().ordered_malloc();
    if (cell == nullptr)
        throw std::bad_alloc();
    return new (cell) core::aabbox3df(value);
}

// Accepts null. Any other pointer must have come from the same pool, because ordered_free puts the
// cell back into that pool's sorted free list.
void freeSegmentBox(core::aabbox3df* box)
{
    if (box != nullptr)
        memory::Aabbox3dfPool().ordered_free(box);
}

namespace {

bool isEmptyBox(const core::aabbox3df& b)
{
    // One inverted axis is enough to count as empty. A box with equal edges, such as a single
    // point, is not empty.
    return b.MinEdge.X > b.MaxEdge.X || b.MinEdge.Y > b.MaxEdge.Y || b.MinEdge.Z > b.MaxEdge.Z;
}

bool blends(const SBatchMetaInfo& info)
{
    // A batch without a material renderer counts as not blending and so lands among the opaque
    // batches.
    return info.Material && info.Material->getMaterialRenderer() && !video::isNotTransparent(*info.Material);
}

// The swap partition: front cursor stops at an item for the back; back cursor skips those.
template <class T, class Back>
std::size_t partitionFront(std::vector<T>& items, Back goesBack)
{
    // Items before front are known to stay and items from back onward are known to go back; the
    // loop ends when the two meet. The order inside each group may change: with D for back items,
    // D1 D2 S1 S2 becomes S2 S1 D2 D1 and 2 is returned.
    std::size_t front = 0;
    std::size_t back = items.size();
    while (front < back) {
        if (!goesBack(items[front])) {
            ++front;
            continue;
        }
        while (back > front && goesBack(items[back - 1]))
            --back;
        // The back cursor has passed over the item at front too, so everything from front onward
        // already belongs to the back.
        if (back == front)
            break;
        std::swap(items[front], items[back - 1]);
        --back;
        ++front;
    }
    return front;
}

// Segment vertex ends are stored in 16 bits, so 65535 is the largest total that an end can hold.
constexpr std::uint32_t MaxBatchVertices = 65535;

} // namespace

core::aabbox3df CBatchMesh::emptyBox()
{
    // The edges are inverted on purpose: the first real box added replaces both of them, and
    // isEmptyBox can recognise a box to which nothing was added.
    const float m = std::numeric_limits<float>::max();
    return core::aabbox3df(m, m, m, -m, -m, -m);
}

CBatchMesh::CBatchMesh() : StaticBox(emptyBox()), Box(emptyBox()) {}

CBatchMesh::~CBatchMesh() = default;

boost::intrusive_ptr<CMeshBuffer> CBatchMesh::getMeshBuffer(std::uint32_t b) const
{
    return b < Batches.size() ? Batches[b].MeshBuffer : nullptr;
}

boost::intrusive_ptr<video::CMaterial> CBatchMesh::getMaterial(std::uint32_t b) const
{
    return b < Batches.size() ? Batches[b].Material : nullptr;
}

boost::intrusive_ptr<video::CMaterialVertexAttributeMap> CBatchMesh::getMaterialVertexAttributeMap(std::uint32_t b) const
{
    return b < Batches.size() ? Batches[b].AttributeMap : nullptr;
}

void CBatchMesh::setMaterial(std::uint32_t b, const boost::intrusive_ptr<video::CMaterial>& material,
                             const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap)
{
    if (b >= Batches.size())
        return;
    Batches[b].Material = material;
    Batches[b].AttributeMap = attributeMap;
}

const core::aabbox3df& CBatchMesh::getBoundingBox() const
{
    // With RefreshWord at zero the cached box is reused until the static boxes become dirty.
    // Otherwise it is recomputed at most once per timer tick, however often it is asked for.
    if (StaticBoxesDirty || (RefreshWord != 0 && BoxTick != os::Timer::getTickCount()))
        updateBoundingBox();
    return Box;
}

void CBatchMesh::setBoundingBox(const core::aabbox3df& box)
{
    // Stamping the tick keeps the given box in force for the rest of this tick even when
    // RefreshWord is set. A pending static update still replaces it at the next getBoundingBox.
    Box = box;
    BoxTick = os::Timer::getTickCount();
}

std::uint32_t CBatchMesh::getSegmentCount(std::uint32_t b) const
{
    return b < Batches.size() ? static_cast<std::uint32_t>(Batches[b].Segments.size()) : 0;
}

// The id is not range checked here, so callers compare it with Handles.size() first. The handle is
// needed because partitioning changes where a segment sits, while its global id stays the same.
CBatchMesh::Segment& CBatchMesh::getSegment(std::uint32_t s)
{
    const SBatchHandleInfo& h = Handles[s];
    return Batches[h.Batch].Segments[h.Index];
}

const CBatchMesh::Segment& CBatchMesh::getSegment(std::uint32_t s) const
{
    const SBatchHandleInfo& h = Handles[s];
    return Batches[h.Batch].Segments[h.Index];
}

bool CBatchMesh::getVertexRange(std::uint32_t s, std::uint32_t& start, std::uint32_t& end) const
{
    // On a bad id the outputs are left untouched, so the return value must be tested before they
    // are read.
    if (s >= Handles.size())
        return false;
    const Segment& seg = getSegment(s);
    start = seg.VertexStart;
    end = seg.VertexEnd;
    return true;
}

// The storage end marks the room reserved for the segment. It can lie beyond the end of the
// current content after a smaller re-bake.
bool CBatchMesh::getVertexRangeStorage(std::uint32_t s, std::uint32_t& start, std::uint32_t& storageEnd) const
{
    if (s >= Handles.size())
        return false;
    const Segment& seg = getSegment(s);
    start = seg.VertexStart;
    storageEnd = seg.VertexStorageEnd;
    return true;
}

bool CBatchMesh::getIndexRange(std::uint32_t s, std::uint32_t& start, std::uint32_t& end) const
{
    if (s >= Handles.size())
        return false;
    const Segment& seg = getSegment(s);
    start = seg.IndexStart;
    end = seg.IndexEnd;
    return true;
}

bool CBatchMesh::getIndexRangeStorage(std::uint32_t s, std::uint32_t& start, std::uint32_t& storageEnd) const
{
    if (s >= Handles.size())
        return false;
    const Segment& seg = getSegment(s);
    start = seg.IndexStart;
    storageEnd = seg.IndexStorageEnd;
    return true;
}

bool CBatchMesh::getSegmentInfo(std::uint32_t s, SSegmentInfo& info) const
{
    if (s >= Handles.size())
        return false;
    const Segment& seg = getSegment(s);
    info.Source = seg.Source;
    info.Box = seg.Box;
    info.IndexStart = seg.IndexStart;
    info.IndexEnd = seg.IndexEnd;
    info.IndexStorageEnd = seg.IndexStorageEnd;
    info.Flags = seg.Flags;
    info.RenderingLayer = seg.RenderingLayer;
    info.VertexStart = seg.VertexStart;
    info.VertexEnd = seg.VertexEnd;
    info.VertexStorageEnd = seg.VertexStorageEnd;
    // The caller gets a writable pointer into the segment itself, not a copy. It holds only as
    // long as the batch's segment vector is not resized.
    info.ExtraData = const_cast<BatchSegmentExtraData*>(&seg.ExtraData);
    return true;
}

CMeshBuffer* CBatchMesh::getBufferForSegment(std::uint32_t s)
{
    return s < Handles.size() ? Batches[Handles[s].Batch].MeshBuffer.get() : nullptr;
}

const CMeshBuffer* CBatchMesh::getBufferForSegment(std::uint32_t s) const
{
    return s < Handles.size() ? Batches[Handles[s].Batch].MeshBuffer.get() : nullptr;
}

// These are the streams of the whole batch, shared by its segments; getSourceFirstVertex tells
// where this segment's vertices begin in them.
video::CVertexStreams* CBatchMesh::getSourceStreams(std::uint32_t s)
{
    CMeshBuffer* buffer = s < Handles.size() ? getBufferForSegment(s) : nullptr;
    return buffer != nullptr ? buffer->getVertexStreams().get() : nullptr;
}

std::uint32_t CBatchMesh::getSourceFirstVertex(std::uint32_t s) const
{
    // Zero is also a valid first vertex, so the result alone does not reveal a bad id.
    return s < Handles.size() ? getSegment(s).VertexStart : 0u;
}

bool CBatchMesh::setSegmentVisible(std::uint32_t s, bool visible)
{
    if (s >= Handles.size())
        return false;
    Segment& seg = getSegment(s);
    // Only bit 0 changes and the other flags survive: hiding a segment with flags 5 leaves 4, and
    // showing it again gives 5.
    seg.Flags = static_cast<std::uint16_t>(visible ? (seg.Flags | 1u) : (seg.Flags & ~1u));
    return true;
}

void* CBatchMesh::getExtraData(std::uint32_t s)
{
    return s < Handles.size() ? &getSegment(s).ExtraData : nullptr;
}

const void* CBatchMesh::getExtraData(std::uint32_t s) const
{
    return s < Handles.size() ? &getSegment(s).ExtraData : nullptr;
}

// ---- building ----

namespace {

// Every record inside the info's buffers, every range 16-bit, indices 16-bit triangles.
bool checkInfo(const SBatchMetaInfo& info, std::uint32_t segmentCount)
{
    if (!info.MeshBuffer || !info.Material || !info.MeshBuffer->getVertexStreams())
        return false;
    const video::CPrimitiveStream& p = info.MeshBuffer->getPrimitiveStream();
    const std::uint32_t vertices = info.MeshBuffer->getVertexStreams()->getVertexCount();
    if (vertices > MaxBatchVertices + 1 || p.IndexType != video::EIT_16BIT)
        return false;
    // Clamping the offset to the buffer size keeps the unsigned subtraction from wrapping. A
    // 1200-byte buffer with offset 200 has room for 500 16-bit indices; without a buffer only
    // empty index ranges pass.
    const std::uint32_t indexCapacity = p.IndexBuffer ? (p.IndexBuffer->getSize() - std::min(p.Offset, p.IndexBuffer->getSize())) / 2 : 0;
    std::uint64_t vertexSum = 0;
    for (const SSegmentConstructInfo& r : info.Segments) {
        if (r.GlobalSegmentId >= segmentCount || r.VertexEnd < r.VertexStart || r.VertexEnd > vertices
            || r.IndexEnd < r.IndexStart || r.IndexEnd > indexCapacity)
            return false;
        // Ranges are summed rather than taken from the buffer's vertex count because each segment
        // gets its own stretch in the batch, even where two records name the same source vertices.
        vertexSum += r.VertexEnd - r.VertexStart;
    }
    return vertexSum <= MaxBatchVertices;
}

} // namespace

// Makes the buffers follow the order that info.Segments already has after partitioning, and
// rewrites the records to match. Each return of false comes before the first record is changed, so
// a failed call leaves info as it was.
bool CBatchMesh::rebuildMixedBatch(SBatchMetaInfo& info, video::IVideoDriver* driver)
{
    const boost::intrusive_ptr<CMeshBuffer>& old = info.MeshBuffer;
    const video::CPrimitiveStream& oldPrimitives = old->getPrimitiveStream();
    const boost::intrusive_ptr<video::CVertexStreams>& oldStreams = old->getVertexStreams();
    const video::SVertexStream* first = oldStreams->getStreamsBegin();
    if (first == oldStreams->getStreamsEnd() || !first->Buffer || !oldPrimitives.IndexBuffer)
        return false;
    const boost::intrusive_ptr<video::IBuffer> oldVertexBuffer = first->Buffer;
    const std::uint32_t stride = first->Stride;
    for (const video::SVertexStream* s = first; s != oldStreams->getStreamsEnd(); ++s) {
        // The batch layout is one interleaved buffer; anything else cannot be moved as a block.
        if (s->Buffer != oldVertexBuffer || s->Stride != stride)
            return false;
    }
    const unsigned vertexBytes = oldVertexBuffer->getSize();
    const unsigned indexBytes = oldPrimitives.IndexBuffer->getSize();
    auto* vertexData = new unsigned char[std::max(vertexBytes, 1u)];
    auto* indexData = new unsigned char[std::max(indexBytes, 1u)];
    // Indices that no record fills stay zero, which gives degenerate triangles that draw nothing.
    std::memset(indexData, 0, indexBytes);
    std::memset(vertexData, 0, vertexBytes);
    // The driver takes the blocks over. Client memory: drawn from directly, rewritten in place.
    boost::intrusive_ptr<video::IBuffer> vb =
        driver->createBuffer(video::EBT_VERTEX, video::EBU_NONE, vertexBytes, vertexData, true);
    boost::intrusive_ptr<video::IBuffer> ib =
        driver->createBuffer(video::EBT_INDEX, video::EBU_NONE, indexBytes, indexData, true);
    if (!vb || !ib)
        return false;
    boost::intrusive_ptr<video::CVertexStreams> streams = oldStreams->clone();
    for (video::SVertexStream* s = streams->getStreamsBegin(); s != streams->getStreamsEnd(); ++s)
        s->Buffer = vb;
    boost::intrusive_ptr<CMeshBuffer> rebuilt(new CMeshBuffer(
        streams, video::CPrimitiveStream(ib, 0, oldPrimitives.IndexCount, 0, streams->getVertexCount(),
                                         oldPrimitives.IndexType, oldPrimitives.PrimitiveType)));

    video::SMapBufferRead oldV(oldVertexBuffer, video::EBRMA_READ);
    video::SMapBufferRead oldI(oldPrimitives.IndexBuffer, video::EBRMA_READ);
    video::SMapBufferWrite newV(vb, video::EBMA_WRITE);
    video::SMapBufferWrite newI(ib, video::EBMA_WRITE);
    if (!oldV.get() || !oldI.get() || !newV.get() || !newI.get())
        return false;
    const auto* srcV = static_cast<const unsigned char*>(oldV.get());
    // The old primitive stream may begin inside its buffer, so its offset is added here. The new
    // stream is created with offset 0 and needs no such step.
    const auto* srcI = reinterpret_cast<const std::uint16_t*>(static_cast<const unsigned char*>(oldI.get()) + oldPrimitives.Offset);
    auto* dstV = static_cast<unsigned char*>(newV.get());
    auto* dstI = static_cast<std::uint16_t*>(newI.get());
    std::uint32_t vertexTotal = 0;
    std::uint32_t indexTotal = 0;
    for (SSegmentConstructInfo& r : info.Segments) {
        const std::uint32_t nv = r.VertexEnd - r.VertexStart;
        const std::uint32_t ni = r.IndexEnd - r.IndexStart;
        std::memcpy(dstV + std::size_t(vertexTotal) * stride, srcV + std::size_t(r.VertexStart) * stride,
                    std::size_t(nv) * stride);
        // Indices address vertices of the whole buffer, so they shift with their block. With
        // VertexStart 100 and 40 vertices already placed, index 103 becomes 40 + 103 - 100 = 43.
        for (std::uint32_t k = 0; k < ni; ++k)
            dstI[indexTotal + k] = static_cast<std::uint16_t>(vertexTotal + srcI[r.IndexStart + k] - r.VertexStart);
        // The old starts are needed by both copies above, so the record is overwritten only now.
        // The new ranges are running totals, the same ones construct computes afterwards.
        r.VertexStart = static_cast<std::uint16_t>(vertexTotal);
        r.VertexEnd = static_cast<std::uint16_t>(vertexTotal + nv);
        r.IndexStart = indexTotal;
        r.IndexEnd = indexTotal + ni;
        vertexTotal += nv;
        indexTotal += ni;
    }
    // This must stay the last step: old is a reference to this very pointer, and oldPrimitives and
    // oldStreams refer into the buffer it held.
    info.MeshBuffer = rebuilt;
    return true;
}

bool CBatchMesh::construct(std::vector<SBatchMetaInfo>& infos, std::uint32_t segmentCount, video::IVideoDriver* driver)
{
    // Every batch is checked before anything is changed, so one bad batch leaves both the mesh and
    // the infos as they were.
    for (const SBatchMetaInfo& info : infos) {
        if (!checkInfo(info, segmentCount)) {
            os::Printer::log("Batch mesh: a batch does not fit 16-bit ranges or its buffers; nothing is built",
                             ELL_ERROR);
            return false;
        }
    }
    if (!Batches.empty() || !Handles.empty()) {
        os::Printer::log("Batch mesh: construct on a mesh already built is refused", ELL_ERROR);
        return false;
    }

    // This reorders the caller's vector as well. Batches below OpaqueBatchCount do not blend, and
    // the rest do.
    OpaqueBatchCount = static_cast<std::uint32_t>(partitionFront(infos, blends));
    Batches.resize(infos.size());
    Handles.assign(segmentCount, SBatchHandleInfo{});

    for (std::uint32_t i = 0; i < infos.size(); ++i) {
        SBatchMetaInfo& info = infos[i];
        SBatch& batch = Batches[i];
        batch.Material = info.Material;
        batch.AttributeMap = video::CMaterialVertexAttributeMap::allocate(info.Material->getMaterialRenderer(),
                                                                          info.MeshBuffer->getVertexStreams());
        // Static segments come first so that a single count, StaticSegmentCount, separates them
        // from the dynamic ones.
        const std::size_t staticCount =
            partitionFront(info.Segments, [](const SSegmentConstructInfo& r) { return !r.isNotDynamic(); });
        // A batch of one kind only is not reordered by the partition, so its buffers already match
        // and no rebuild is needed.
        if (staticCount != 0 && staticCount != info.Segments.size() && driver != nullptr) {
            if (!rebuildMixedBatch(info, driver))
                os::Printer::log("Batch mesh: a mixed batch could not be rebuilt; its order is kept", ELL_WARNING);
        }
        batch.MeshBuffer = info.MeshBuffer;
        batch.Segments.resize(info.Segments.size());
        // Ranges are laid end to end from zero instead of being copied from the records. For a
        // batch that was not rebuilt, this relies on its records being packed in order without
        // gaps.
        std::uint32_t vertexTotal = 0;
        std::uint32_t indexTotal = 0;
        for (std::uint32_t k = 0; k < info.Segments.size(); ++k) {
            SSegmentConstructInfo& r = info.Segments[k];
            Segment& seg = batch.Segments[k];
            seg.clean();
            seg.ExtraData = BatchSegmentExtraData{};
            const std::uint32_t nv = static_cast<std::uint32_t>(r.VertexEnd - r.VertexStart);
            const std::uint32_t ni = r.IndexEnd - r.IndexStart;
            seg.IndexStart = indexTotal;
            // Content and storage start out equal, so the size given here is the most a later
            // updateSegmentContent can ever put into this segment.
            seg.IndexEnd = seg.IndexStorageEnd = indexTotal + ni;
            seg.VertexStart = static_cast<std::uint16_t>(vertexTotal);
            seg.VertexEnd = seg.VertexStorageEnd = static_cast<std::uint16_t>(vertexTotal + nv);
            seg.LastVisibleTick = 0;
            seg.RenderingLayer = r.RenderingLayer;
            seg.Flags = r.Flags;
            if (!r.isNotDynamic()) {
                // A dynamic segment borrows the source's box instead of copying it, so
                // updateBoundingBox sees later changes to it. The box must therefore outlive its
                // use here.
                seg.Box = r.SourceBox;
                seg.Source = r.Source;
                video::CDriverBinding* binding = driver != nullptr ? driver->createBinding() : nullptr;
                if (binding != nullptr) {
                    binding->setSegmentedMesh(this, r.GlobalSegmentId);
                    binding->setSource(this, r.GlobalSegmentId);
                    r.Source->setDriverBinding(binding, true);
                }
            } else if (r.SourceBox != nullptr) {
                // A static box is copied into a cell the segment holds, and the given one is
                // released. SourceBox must therefore come from the same pool; clearing it keeps
                // the record from pointing at a returned cell.
                seg.Box = allocateSegmentBox(*r.SourceBox);
                freeSegmentBox(r.SourceBox);
                r.SourceBox = nullptr;
            }
            Handles[r.GlobalSegmentId] = SBatchHandleInfo{i, k};
            vertexTotal += nv;
            indexTotal += ni;
        }
        batch.StaticSegmentCount = static_cast<std::uint16_t>(staticCount);
    }
    // The flag forces the first update to fill in missing static boxes and build StaticBox.
    StaticBoxesDirty = true;
    updateBoundingBox();
    return true;
}

void CBatchMesh::initStaticSegmentBoundingBoxes()
{
    for (SBatch& batch : Batches) {
        if (!batch.MeshBuffer || !batch.MeshBuffer->getVertexStreams())
            continue;
        for (std::uint32_t i = 0; i < batch.StaticSegmentCount && i < batch.Segments.size(); ++i) {
            Segment& seg = batch.Segments[i];
            // Boxes supplied through construct are kept; only missing ones are computed from the
            // segment's vertices.
            if (seg.Box != nullptr)
                continue;
            core::aabbox3df box = emptyBox();
            batch.MeshBuffer->getVertexStreams()->computeBoundingBox(seg.VertexStart, seg.VertexEnd, box);
            seg.Box = allocateSegmentBox(box);
        }
    }
}

void CBatchMesh::updateBoundingBox() const
{
    const bool staticDirty = StaticBoxesDirty;
    // The flag is read once up front because it governs both the reset of StaticBox and whether
    // static boxes are added to it in the loop below.
    if (staticDirty) {
        const_cast<CBatchMesh*>(this)->initStaticSegmentBoundingBoxes();
        StaticBox = emptyBox();
    }
    // Box starts again from empty on each update, so it can shrink when dynamic segments move
    // closer together. If no segment has a usable box, it stays inverted.
    Box = emptyBox();
    for (const SBatch& batch : Batches) {
        for (std::uint32_t i = 0; i < batch.Segments.size(); ++i) {
            const Segment& seg = batch.Segments[i];
            if (seg.Box == nullptr)
                continue;
            if (i < batch.StaticSegmentCount) {
                if (staticDirty && !isEmptyBox(*seg.Box))
                    StaticBox.addInternalBox(*seg.Box);
            } else if (!isEmptyBox(*seg.Box)) {
                Box.addInternalBox(*seg.Box);
            }
        }
    }
    // An empty static box would stretch the whole box to the float range.
    if (!isEmptyBox(StaticBox))
        Box.addInternalBox(StaticBox);
    StaticBoxesDirty = false;
    BoxTick = os::Timer::getTickCount();
}

// ---- re-baking ----

bool CBatchMesh::updateSegmentContent(std::uint32_t s, const CMeshBuffer& source, std::uint32_t attributeMask, bool,
                                      const boost::intrusive_ptr<video::CMaterial>& material,
                                      const video::CVertexAttributeMap* attributeMap, video::IVideoDriver* driver)
{
    // An empty attribute mask leaves nothing to bake and is reported as false, like a bad id.
    if (attributeMask == 0 || s >= Handles.size())
        return false;
    if (!material || !material->getMaterialRenderer() || attributeMap == nullptr || !source.getVertexStreams())
        return false;
    const SBatchHandleInfo h = Handles[s];
    SBatch& batch = Batches[h.Batch];
    Segment& seg = batch.Segments[h.Index];
    const video::CPrimitiveStream& p = source.getPrimitiveStream();
    const unsigned primitives = p.getPrimitiveCount();
    // An inverted source range counts as zero vertices instead of wrapping to a huge number.
    const std::uint32_t nv = p.VertexEnd >= p.VertexStart ? p.VertexEnd - p.VertexStart : 0;
    // The new content must fit the reserved room, since the next segment may start right behind
    // it. With VertexStart 100 and VertexStorageEnd 124, up to 24 vertices are accepted. The index
    // sum is done in 64 bits so that a large primitive count cannot wrap past the test.
    if (std::uint32_t(seg.VertexStart) + nv > seg.VertexStorageEnd
        || std::uint64_t(seg.IndexStart) + 3ull * primitives > seg.IndexStorageEnd) {
        os::Printer::log("Batch mesh: new segment content is larger than its storage; refused", ELL_ERROR);
        return false;
    }
    const video::CMaterialRenderer& renderer = *material->getMaterialRenderer();
    const unsigned char technique = material->getTechnique();
    if (technique >= renderer.getTechniqueCount() || renderer.getTechnique(technique).PassCount == 0)
        return false;
    // The baker comes from the shader of pass 0 of the source material, and the target attribute
    // map below is likewise taken from pass 0 of the batch material's technique.
    const video::IShader* shader = renderer.getRenderPass(technique, 0).Shader.get();
    boost::intrusive_ptr<video::IBatchBaker> baker = shader != nullptr ? shader->getBatchBaker() : nullptr;
    if (!baker || !batch.Material || !batch.AttributeMap || !batch.MeshBuffer)
        return false;
    const video::CVertexAttributeMap* target = batch.AttributeMap->get(batch.Material->getTechnique(), 0);
    if (target == nullptr)
        return false;
    // Vertices are written from the segment's first vertex, while the index position is passed in
    // triangles: IndexStart 36 becomes triangle 12. IndexStart must be a multiple of 3 for this
    // division to be exact.
    baker->bake(source.getVertexStreams(), p, material.get(), technique, attributeMap->getEntries(),
                batch.MeshBuffer->getVertexStreams(), batch.MeshBuffer->getPrimitiveStream(), batch.Material.get(),
                target->getEntries(), driver, p.VertexStart, p.VertexEnd, 0, primitives, seg.VertexStart,
                seg.IndexStart / 3, attributeMask);
    // Only the content ends move. The storage ends stay, so a segment that shrinks now can grow
    // back to its full room later.
    seg.VertexEnd = static_cast<std::uint16_t>(seg.VertexStart + nv);
    seg.IndexEnd = seg.IndexStart + 3 * primitives;
    batch.ContentChanged = true;
    return true;
}

// ---- visible segments first ----

std::uint32_t CBatchMesh::SBatch::getIndexDataBytes() const
{
    // Zero makes indexReorder return without touching anything.
    if (!MeshBuffer || !MeshBuffer->getPrimitiveStream().IndexBuffer)
        return 0;
    return MeshBuffer->getPrimitiveStream().IndexBuffer->getSize();
}

std::uint32_t CBatchMesh::SBatch::indexReorder(void* scratch, std::uint32_t scratchBytes, std::uint32_t tick)
{
    // The scratch block must hold the whole index buffer, not just the visible part, because the
    // complete new order is built there before it is copied back.
    const std::uint32_t bytes = getIndexDataBytes();
    if (bytes == 0 || scratch == nullptr || scratchBytes < bytes)
        return 0;
    video::IBuffer& buffer = *MeshBuffer->getPrimitiveStream().IndexBuffer;
    auto* indices = static_cast<std::uint16_t*>(buffer.getData());
    if (indices == nullptr)
        return 0;
    const std::uint32_t count = bytes / 2;
    // Storage that no segment claims stays zero (degenerate).
    std::memset(scratch, 0, bytes);
    auto* out = static_cast<std::uint16_t*>(scratch);
    std::uint32_t front = 0;
    std::uint32_t back = count;
    std::uint32_t result = 0;
    for (Segment& seg : Segments) {
        const std::uint32_t n = seg.IndexEnd - seg.IndexStart;
        // Each segment moves with its whole storage m, not just its n used indices, so its spare
        // room stays with it for later re-bakes.
        const std::uint32_t m = seg.IndexStorageEnd - seg.IndexStart;
        if (m > back - front || seg.IndexStart + n > count)
            return 0;
        std::uint32_t at;
        // The segment must have been stamped with this same tick beforehand; a stamp from an
        // earlier tick puts it with the hidden ones.
        if (seg.isVisible() && seg.LastVisibleTick == tick) {
            at = front;
            front += m;
            result += m;
        } else {
            // Hidden segments fill the buffer from its end, so they come out in reverse order.
            // With 18 indices and segments A (6, hidden), B (6, visible) and C (6, hidden), A goes
            // to 12, B to 0 and C to 6, and the result is 6.
            back -= m;
            at = back;
        }
        // The spare m - n indices stay zero in scratch, so a draw over the whole visible run meets
        // only degenerate triangles there. Index values are copied unchanged because the vertices
        // do not move.
        std::memcpy(out + at, indices + seg.IndexStart, std::size_t(n) * 2);
        seg.IndexStart = at;
        seg.IndexEnd = at + n;
        seg.IndexStorageEnd = at + m;
    }
    std::memcpy(indices, scratch, bytes);
    buffer.setDataDirty();
    ContentChanged = false;
    // The result counts indices from the start of the buffer, including the spare room of visible
    // segments. Zero can mean that no segment was visible or that the reorder was not carried out.
    return result;
}

} // namespace lumora::scene
