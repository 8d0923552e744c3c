/*
 * Draws a batched mesh whose segments are culled one by one but drawn together. getCullingData
 * offers each segment to the consumer, onRegisterSceneNode records what is visible and queues
 * draws, and render decodes the queued user data and flushes the batches. Opaque batches reorder
 * their index buffer when the visible set changes, while transparent segments are gathered into
 * WorkingBuffer in the order render is called for them. setup must run once the mesh is built and
 * before registration, since with empty Infos nothing is queued.
 */
#include "lumora/scene/batch/CBatchSceneNode.h"

#include "lumora/os/Timer.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"

#include <algorithm>
#include <cstring>

namespace lumora::scene {

namespace {

// Culling data is not an address here: the pointer value itself is the mesh-wide segment number,
// so segment 0 travels as null and the pointer must never be dereferenced.
std::uint32_t segmentOf(const void* cullingData)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(cullingData));
}

const boost::intrusive_ptr<video::CVertexAttributeMap>* attributeEntry(const CBatchMesh::SBatch& batch)
{
    if (!batch.Material || !batch.AttributeMap)
        return nullptr;
    const int slot = batch.AttributeMap->getSlotIndex(batch.Material->getTechnique(), 0);
    return slot >= 0 ? &batch.AttributeMap->getMaps()[slot] : nullptr;
}

} // namespace

// A null mesh is replaced by an empty CBatchMesh, so the other methods use Mesh without testing
// it.
CBatchSceneNode::CBatchSceneNode(int id, video::IVideoDriver* driver, video::E_BUFFER_USAGE usage,
                                 const boost::intrusive_ptr<CBatchMesh>& mesh, bool wholeNodeRegistration,
                                 bool secondFlag)
    : IMeshSceneNode(id),
      Mesh(mesh ? mesh : boost::intrusive_ptr<CBatchMesh>(new CBatchMesh)),
      MeshAsIMesh(Mesh),
      WholeNodeRegistration(wholeNodeRegistration),
      Usage(usage),
      Driver(driver),
      SecondFlag(secondFlag)
{
}

CBatchSceneNode::~CBatchSceneNode() = default;

const core::aabbox3df& CBatchSceneNode::getBoundingBox() const
{
    return Mesh->getBoundingBox();
}

void CBatchSceneNode::getTransformedBoundingBox(const void* cullingData, core::aabbox3df& box) const
{
    const std::uint32_t s = segmentOf(cullingData);
    if (Mesh->getHandle(s) == nullptr) {
        box = Mesh->getBoundingBox();
        return;
    }
    const CBatchMesh::Segment& seg = Mesh->getSegment(s);
    box = seg.Box != nullptr ? *seg.Box : Mesh->getBoundingBox();
}

void CBatchSceneNode::getCullingData(ICullingDataConsumer& consumer)
{
    const std::uint32_t count = Mesh->getHandleCount();
    for (std::uint32_t s = 0; s < count; ++s)
        consumer.consume(this, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(s)));
}

boost::intrusive_ptr<video::CMaterial> CBatchSceneNode::getMaterial(unsigned int i) const
{
    return Mesh->getMaterial(i);
}

unsigned int CBatchSceneNode::getMaterialCount() const
{
    return Mesh->getMeshBufferCount();
}

std::uint32_t CBatchSceneNode::getTotalIndexCount(std::uint32_t b) const
{
    std::uint32_t total = 0;
    for (const CBatchMesh::Segment* s = Mesh->getSegmentBegin(b); s != Mesh->getSegmentEnd(b); ++s)
        total += s->IndexEnd - s->IndexStart;
    return total;
}

// Clearing before resizing gives every batch fresh state and drops the raw segment pointers kept
// in VisibleSegments. The value ~0u fails the range test in renderTransparentSegment, so no batch
// counts as pending.
void CBatchSceneNode::setup()
{
    Infos.clear();
    Infos.resize(Mesh->getMeshBufferCount());
    PendingTransparentBatch = ~0u;
    setupWorkingCache();
}

void CBatchSceneNode::setupWorkingCache()
{
    // The reorder works over a batch's whole index buffer, which stays at its built size even
    // when a re-baked segment uses less of its storage: size for the buffers, not the sums.
    std::uint32_t bytes = 0;
    // Indices take two bytes each. The largest batch decides the size, because the batches take
    // turns with the one buffer.
    for (std::uint32_t b = 0; b < Mesh->getMeshBufferCount(); ++b)
        bytes = std::max({bytes, Mesh->getBatch(b).getIndexDataBytes(), 2 * getTotalIndexCount(b)});
    if (Driver == nullptr)
        return;
    // Client memory whatever the usage: both the reorder and the transparent gather write it.
    auto* data = new unsigned char[bytes != 0 ? bytes : 1];
    std::memset(data, 0, bytes != 0 ? bytes : 1);
    if (!WorkingBuffer) {
        WorkingBuffer = Driver->createBuffer(video::EBT_INDEX, Usage, bytes, data, true);
        if (!WorkingBuffer)
            delete[] data;
    } else {
        WorkingBuffer->reset(bytes, data, true);
    }
}

// Opaque segments join their batch's visible list here; transparent ones are queued singly and
// join it in render. A segment without a handle queues nothing, and the result is still true.
bool CBatchSceneNode::onRegisterSceneNode(const void* cullingData)
{
    const std::uint32_t s = segmentOf(cullingData);
    const CBatchMesh::SBatchHandleInfo* h = Mesh->getHandle(s);
    if (h == nullptr || h->Batch >= Infos.size() || SceneManager == nullptr)
        return true;
    const std::uint32_t b = h->Batch;
    const std::uint32_t i = h->Index;
    CBatchMesh::Segment& seg = Mesh->getSegment(b, i);
    SBatchVisibilityInfo& info = Infos[b];
    const std::uint32_t tick = os::Timer::getTickCount();
    const CBatchMesh::SBatch& batch = Mesh->getBatch(b);

    if (b < Mesh->getOpaqueBatchCount()) {
        // The first visible segment of a batch in a tick empties the list of the previous pass and
        // queues the draw, one per batch or, with WholeNodeRegistration, one per node. Later
        // segments only join the list.
        if (info.RegistrationTick != tick) {
            info.VisibleSegments.clear();
            if (!WholeNodeRegistration) {
                SceneManager->registerNode(this, cullingData, batch.Material,
                                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(b)), ESNRP_SOLID,
                                           nullptr, ESNRP_NODE_LAYER);
            } else if (WholeNodeRegistrationTick != tick) {
                SceneManager->registerNode(this, cullingData, nullptr, reinterpret_cast<void*>(AllBatches),
                                           ESNRP_AUTO, nullptr, ESNRP_NODE_LAYER);
                WholeNodeRegistrationTick = tick;
            }
            info.RegistrationTick = tick;
        }
        // A segment that was not visible in the last drawn pass forces a reorder. One that dropped
        // out is caught by the count in flushBatch: after drawing A and B, a pass with A alone
        // does not set Dirty, but 1 differs from 2.
        if (seg.LastVisibleTick != info.DrawnTick)
            info.Dirty = true;
        seg.LastVisibleTick = tick;
        info.VisibleSegments.push_back(&seg);
        return true;
    }

    if (info.RegistrationTick != tick) {
        info.VisibleSegments.clear();
        info.RegistrationTick = tick;
    }
    const core::vector3df centre = seg.Box != nullptr ? seg.Box->getCenter() : core::vector3df(0.0f, 0.0f, 0.0f);
    // The low 16 bits hold the batch and the bits above hold the segment plus one: batch 3,
    // segment 4 gives 0x50003. The plus one keeps even segment 0 at 0x10000 or above, which is how
    // render tells this form from a bare batch number.
    const std::uintptr_t data = static_cast<std::uintptr_t>(b) | (static_cast<std::uintptr_t>(i) + 1) << 16;
    SceneManager->registerNode(this, cullingData, batch.Material, reinterpret_cast<void*>(data), ESNRP_TRANSPARENT,
                               &centre, static_cast<int>(static_cast<std::int16_t>(seg.RenderingLayer)));
    info.Dirty = true;
    return true;
}

void CBatchSceneNode::render(void* userData)
{
    video::IVideoDriver* driver = Driver.get();
    if (driver == nullptr || !WorkingBuffer)
        return;
    driver->setTransform(video::ETS_WORLD, getAbsoluteTransformation());
    const bool batching = driver->getOption(video::EVDO_BATCHING);
    if (batching)
        driver->setOption(video::EVDO_BATCHING, false);
    const std::uintptr_t data = reinterpret_cast<std::uintptr_t>(userData);
    // AllBatches is tested first so that it is not decoded as a batch number or as a batch and
    // segment pair.
    if (data == AllBatches) {
        const std::uint32_t opaque = std::min<std::uint32_t>(Mesh->getOpaqueBatchCount(), Infos.size());
        for (std::uint32_t b = 0; b < opaque; ++b)
            flushBatch(b, driver, false);
    } else if (data < 0x10000u) {
        if (data < Infos.size())
            flushBatch(static_cast<std::uint32_t>(data), driver, false);
    } else {
        const std::uint32_t b = static_cast<std::uint32_t>(data & 0xFFFFu);
        const std::uint32_t i = static_cast<std::uint32_t>((data >> 16) - 1);
        if (b < Infos.size() && i < Mesh->getSegmentCount(b))
            renderTransparentSegment(driver, b, i);
    }
    if (batching)
        driver->setOption(video::EVDO_BATCHING, true);
}

// Neighbouring transparent segments of one batch become one draw. While the scene manager reports
// this node as the next to render, the segment only joins the list and the flush is left to a
// later call.
void CBatchSceneNode::renderTransparentSegment(video::IVideoDriver* driver, std::uint32_t b, std::uint32_t i)
{
    SBatchVisibilityInfo& info = Infos[b];
    const std::uint32_t p = PendingTransparentBatch;
    // An empty list means batch b starts a new run, so the pending batch is drawn first to keep
    // the order. With segments from batches 0, 0 and 1, the call for batch 1 first draws both
    // segments of batch 0.
    if (info.VisibleSegments.empty() && p < Infos.size() && p != b) {
        flushBatch(p, driver, true);
        Infos[p].VisibleSegments.clear();
    }
    PendingTransparentBatch = b;
    info.VisibleSegments.push_back(&Mesh->getSegment(b, i));
    if (SceneManager != nullptr && SceneManager->getNextRenderedNode() == this)
        return;
    flushBatch(b, driver, true);
    info.VisibleSegments.clear();
}

void CBatchSceneNode::flushBatch(std::uint32_t b, video::IVideoDriver* driver, bool transparent)
{
    SBatchVisibilityInfo& info = Infos[b];
    CBatchMesh::SBatch& batch = Mesh->getBatch(b);
    if (!info.VisibleSegments.empty() && batch.MeshBuffer && WorkingBuffer) {
        const CMeshBuffer& mb = *batch.MeshBuffer;
        const video::CPrimitiveStream& own = mb.getPrimitiveStream();
        driver->setMaterial(batch.Material, batch.Material ? batch.Material->getTechnique() : 0xFF,
                            attributeEntry(batch));
        if (transparent) {
            info.IndexCount = own.IndexBuffer ? updateIndices(b, *WorkingBuffer, *own.IndexBuffer) : 0;
            driver->draw(mb.getVertexStreams(),
                         video::CPrimitiveStream(WorkingBuffer, 0, info.IndexCount, own.VertexStart, own.VertexEnd,
                                                 own.IndexType, own.PrimitiveType));
        } else {
            // While the visible set and the content are unchanged, the reorder is skipped and the
            // previous IndexCount is used again. The scratch mapping leaves scope before the draw;
            // if mapping fails, the count is 0.
            if (info.Dirty || info.VisibleSegments.size() != info.DrawnSegmentCount || batch.ContentChanged) {
                video::SMapBufferWrite scratch(WorkingBuffer, video::EBMA_WRITE);
                info.IndexCount = scratch.get() != nullptr
                                      ? batch.indexReorder(scratch.get(), WorkingBuffer->getSize(), info.RegistrationTick)
                                      : 0;
                info.Dirty = false;
                info.DrawnSegmentCount = static_cast<std::uint32_t>(info.VisibleSegments.size());
                ++ReorderCount;
            }
            // The draw reads the batch's own index buffer from index 0, so the reorder has to
            // leave the visible indices at its front.
            driver->draw(mb.getVertexStreams(),
                         video::CPrimitiveStream(own.IndexBuffer, 0, info.IndexCount, own.VertexStart, own.VertexEnd,
                                                 own.IndexType, own.PrimitiveType));
        }
    }
    info.DrawnTick = info.RegistrationTick;
}

// Packs the visible ranges end to end in list order and returns the number of 16-bit indices:
// ranges 0 to 6 and 30 to 36 land at 0 and 6, and 12 is returned. A range that would pass either
// buffer's end stops the copy.
std::uint32_t CBatchSceneNode::updateIndices(std::uint32_t b, video::IBuffer& destination, const video::IBuffer& source)
{
    SBatchVisibilityInfo& info = Infos[b];
    boost::intrusive_ptr<video::IBuffer> dst(&destination);
    boost::intrusive_ptr<const video::IBuffer> src(&source);
    video::SMapBufferWrite out(dst, video::EBMA_WRITE);
    video::SMapBufferRead in(src, video::EBRMA_READ);
    std::uint32_t copied = 0;
    if (out.get() != nullptr && in.get() != nullptr) {
        auto* to = static_cast<std::uint16_t*>(out.get());
        const auto* from = static_cast<const std::uint16_t*>(in.get());
        const std::uint32_t capacity = destination.getSize() / 2;
        const std::uint32_t available = source.getSize() / 2;
        for (const CBatchMesh::Segment* seg : info.VisibleSegments) {
            const std::uint32_t n = seg->IndexEnd - seg->IndexStart;
            if (copied + n > capacity || seg->IndexEnd > available)
                break;
            std::memcpy(to + copied, from + seg->IndexStart, std::size_t(n) * 2);
            copied += n;
        }
    }
    info.Dirty = false;
    return copied;
}

// Clearing the list drops its raw segment pointers. Dirty and the drawn count of 0 make the next
// opaque flush with visible segments reorder again.
void CBatchSceneNode::invalidateVisibleIndexCache(std::uint32_t b)
{
    if (b >= Infos.size())
        return;
    Infos[b].VisibleSegments.clear();
    Infos[b].Dirty = true;
    Infos[b].DrawnSegmentCount = 0;
}

} // namespace lumora::scene
