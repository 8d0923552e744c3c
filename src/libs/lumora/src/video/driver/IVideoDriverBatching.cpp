// Material binding, batching of small draws through the append buffers, and process buffers.
#include "lumora/video/driver/IVideoDriver.h"

#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"
#include "lumora/video/shader/IShader.h"

#include <algorithm>

namespace lumora::video {

namespace {

// ParametersDirty holds one bit per technique. A technique at or past DirtyBitCount has no bit and
// counts as dirty, which also keeps the shift in range. The technique tested is the one the
// material itself reports.
bool isClean(const CMaterial& material)
{
    const unsigned char effective = material.getTechnique();
    return effective < CMaterialRenderer::DirtyBitCount &&
           (material.getState().ParametersDirty & (1u << effective)) == 0;
}

// Null stands for a technique that is out of range or has no passes, so callers must test the
// result before reading the pass.
const SRenderPass* firstPass(const CMaterial& material, unsigned char technique)
{
    const CMaterialRenderer& renderer = *material.getMaterialRenderer();
    if (technique >= renderer.getTechniqueCount() || renderer.getTechnique(technique).PassCount == 0)
        return nullptr;
    return &renderer.getRenderPass(technique, 0);
}

} // namespace

void IVideoDriver::setMaterialInternal(CMaterial* material, unsigned char technique,
                                       const boost::intrusive_ptr<CVertexAttributeMap>* attributeMap)
{
    // The current fields are set even for null, so clearing the material takes effect at once. The
    // committed pair stays, so binding the same clean material again can still skip the commit.
    CurrentMaterial = material;
    CurrentTechnique = material != nullptr ? technique : 255;
    CurrentAttributeMap = attributeMap;
    if (material == nullptr)
        return;
    const CMaterialRenderer& renderer = *material->getMaterialRenderer();
    const bool known = technique < renderer.getTechniqueCount();
    // The full commit is skipped only if the same unchanged material and technique went up last. A
    // technique with two or more passes is committed every time.
    if (known && material == CommittedMaterial && isClean(*material) && technique == CommittedTechnique &&
        renderer.getTechnique(technique).PassCount <= 1) {
        const SRenderPass* pass = firstPass(*material, technique);
        if (pass != nullptr && pass->Applied != 0)
            commitMaterialRenderer(material->getMaterialRenderer().get());
        return;
    }
    commitCurrentMaterial();
    // These are updated after the commit: while commitCurrentMaterial runs, the pair still names
    // the previous material and the dirty bit is still set.
    CommittedMaterial = material;
    CommittedTechnique = technique;
    material->unsetParametersDirty(technique);
}

// Chooses between binding the material itself and binding its batch material. When a baker is
// found, the batch material is committed and the caller's material lives on as BatchSourceCopy,
// which appendBatch uses for baking and for draws that cannot be batched.
void IVideoDriver::setMaterial(const boost::intrusive_ptr<CMaterial>& material, unsigned char technique,
                               const boost::intrusive_ptr<CVertexAttributeMap>* attributeMap)
{
    // The flag is a request left for the next material change; it is served once and then cleared.
    if ((Flags & ESF_RESTORE_SHADOW_STATE) != 0) {
        restoreShadowState();
        Flags &= ~static_cast<std::uint32_t>(ESF_RESTORE_SHADOW_STATE);
    }
    CMaterial* toCommit = material.get();
    unsigned char commitTechnique = technique;
    if ((Options & EVDO_BATCHING) == 0) {
        // Without a baker, draw goes straight to drawImpl, and the next call with batching on
        // looks the baker up again.
        BatchBaker.reset();
    } else {
        // The dirty bit is cleared when the copy is taken below, so a set bit means that the
        // parameters have changed since and the copy is out of date.
        const bool same = material && material.get() == BatchSource && isClean(*material) &&
                          technique == BatchSourceTechnique;
        if (BatchBaker) {
            // A different but compatible material joins the running batch without a flush. An
            // incompatible one must flush first, because the waiting vertices need the batch
            // material that resetBatchMaterial is about to replace.
            if (!same && !BatchBaker->isCompatible(material, technique)) {
                flush();
                resetBatchMaterial(material, technique);
            } else if ((Flags & ESF_APPEND_LAYOUT_STALE) != 0 && CurrentAppendBuffer != nullptr) {
                // The buffer that became current at the last flush still has another layout. On
                // the other paths resetBatchMaterial configures it when it finds a baker, so the
                // flag can be cleared for all of them below.
                BatchBaker->configureAppendBuffer(AppendBuffers[CurrentAppendIndex]);
            }
        } else {
            resetBatchMaterial(material, technique);
        }
        if (!same) {
            if (BatchSourceCopy != nullptr) {
                // The clone's memory goes back through releaseProcessBuffer, so its destructor is
                // called by hand and delete must not be used on it.
                CMaterial* copy = BatchSourceCopy;
                BatchSourceCopy = nullptr;
                copy->~CMaterial();
                core::releaseProcessBuffer(copy);
            }
            BatchSource = nullptr;
            BatchSourceTechnique = 255;
            // A private copy is needed because the caller may change or destroy its material while
            // the batch is still in use. BatchSource serves only for comparing addresses.
            if (material) {
                BatchSourceCopy = material->cloneHeap(nullptr);
                BatchSource = material.get();
                BatchSourceTechnique = technique;
                material->unsetParametersDirty(technique);
            }
        }
        Flags &= ~static_cast<std::uint32_t>(ESF_APPEND_LAYOUT_STALE);
        // A program without a baker draws its material unbatched.
        if (BatchBaker) {
            toCommit = BatchMaterial.get();
            // The batch material is bound with technique 0 whatever the caller asked for; the
            // caller's technique is kept in BatchSourceTechnique.
            commitTechnique = 0;
        }
    }
    if (toCommit == nullptr) {
        CurrentMaterial = nullptr;
        CurrentTechnique = 255;
        CurrentAttributeMap = attributeMap;
        return;
    }
    setMaterialInternal(toCommit, commitTechnique, attributeMap);
}

void IVideoDriver::resetBatchMaterial(const boost::intrusive_ptr<CMaterial>& material, unsigned char technique)
{
    if (!material) {
        BatchBaker.reset();
        BatchMaterial.reset();
        return;
    }
    // The baker comes from the shader of the technique's first pass. If there is no pass, shader,
    // baker or batch material, both batch fields end up null and draws go out unbatched.
    boost::intrusive_ptr<IBatchBaker> baker;
    if (const SRenderPass* pass = firstPass(*material, technique); pass != nullptr && pass->Shader)
        baker = pass->Shader->getBatchBaker();
    boost::intrusive_ptr<CMaterial> batchMaterial = baker ? baker->getBatchMaterial(material, technique) : nullptr;
    // A baker that makes no batch material cannot batch.
    BatchBaker = batchMaterial ? baker : nullptr;
    BatchMaterial = batchMaterial;
    // A new baker may need another vertex layout, so the append buffer is set up again. It must
    // hold no waiting vertices at this point.
    if (BatchBaker && CurrentAppendBuffer != nullptr)
        BatchBaker->configureAppendBuffer(AppendBuffers[CurrentAppendIndex]);
}

void IVideoDriver::onMaterialDestroyed(CMaterial* material)
{
    if (material == nullptr)
        return;
    // These raw pointers hold no reference, so they must be cleared before the memory goes. One
    // material can fill several of the roles at once, so each is tested on its own.
    if (material == CurrentMaterial) {
        CurrentMaterial = nullptr;
        CurrentTechnique = 255;
        CurrentAttributeMap = nullptr;
    }
    if (material == CommittedMaterial) {
        CommittedMaterial = nullptr;
        CommittedTechnique = 255;
    }
    // A new material at the same address must not pass for the batch's source.
    if (material == BatchSource) {
        BatchSource = nullptr;
        BatchSourceTechnique = 255;
    }
}

bool IVideoDriver::draw(const boost::intrusive_ptr<const CVertexStreams>& streams, const CPrimitiveStream& primitives,
                        CDriverBinding** binding, const boost::intrusive_ptr<const scene::CMeshBuffer>&)
{
    // An empty draw counts as success and leaves the pending batch alone.
    if (primitives.IndexCount == 0)
        return true;
    if ((Options & EVDO_BATCHING) != 0 && BatchBaker)
        return appendBatch(streams, primitives, binding);
    return drawImpl(streams, primitives, binding);
}

bool IVideoDriver::draw(const boost::intrusive_ptr<const CVertexStreams>& streams, const CPrimitiveStream& primitives,
                        CDriverBinding** binding)
{
    return draw(streams, primitives, binding, nullptr);
}

bool IVideoDriver::redraw(const CPrimitiveStream& primitives, CDriverBinding** binding)
{
    // Batched draws were issued earlier than this one, so they must reach the device first.
    flush();
    return redrawImpl(primitives, binding);
}

bool IVideoDriver::drawImpl(const boost::intrusive_ptr<const CVertexStreams>&, const CPrimitiveStream&,
                            CDriverBinding**)
{
    // The base draws nothing and reports failure; a device driver has to supply the real work,
    // here and in redrawImpl.
    return false;
}

bool IVideoDriver::redrawImpl(const CPrimitiveStream&, CDriverBinding**)
{
    return false;
}

scene::CAppendMeshBuffer* IVideoDriver::getAppendBuffer(std::size_t i) const
{
    return i < AppendBuffers.size() ? AppendBuffers[i].get() : nullptr;
}

bool IVideoDriver::appendBatch(const boost::intrusive_ptr<const CVertexStreams>& streams,
                               const CPrimitiveStream& primitives, CDriverBinding** binding)
{
    scene::CAppendMeshBuffer* B = CurrentAppendBuffer;
    // An empty or reversed range gives 0 instead of wrapping around, and the draw then counts as
    // unbatchable.
    const std::uint32_t n = primitives.VertexEnd > primitives.VertexStart ? primitives.VertexEnd - primitives.VertexStart : 0u;
    // Triangles, not primitives: a quad takes two.
    const unsigned triangles = getTriangleCount(primitives.PrimitiveType, primitives.IndexCount);
    // Measures against the whole capacity, not the free part: a draw that fails here would not fit
    // even after a flush. The product is 64 bits wide, since 1.5 billion triangles need 4.5
    // billion indices.
    auto fits = [&](const scene::CAppendMeshBuffer& b) {
        const std::uint32_t stride = b.getVertexStride();
        const std::uint32_t indexSize = b.getIndexSize();
        return std::uint64_t{n} <= b.getVertexCapacity() / stride &&
               3ull * triangles <= b.getIndexCapacity() / indexSize;
    };
    // A buffer that became current at a flush takes the batch layout before it is filled.
    if ((Flags & ESF_APPEND_LAYOUT_STALE) != 0 && B != nullptr) {
        Flags &= ~static_cast<std::uint32_t>(ESF_APPEND_LAYOUT_STALE);
        // This must happen before fits is called, because that divides by the buffer's stride.
        BatchBaker->configureAppendBuffer(AppendBuffers[CurrentAppendIndex]);
    }
    // Quads are left to the device: the baker writes triangle runs only.
    const bool batchable = B != nullptr && streams && n != 0 && triangles != 0 && fits(*B) && n <= BatchVertexLimit &&
                           primitives.PrimitiveType >= EPT_TRIANGLE_STRIP &&
                           primitives.PrimitiveType <= EPT_TRIANGLES &&
                           (!primitives.IndexBuffer || primitives.IndexType == EIT_16BIT);
    if (!batchable) {
        // Normally the pending batch is drawn first to keep the order of draws. With
        // EVDO_KEEP_BATCH it stays, and this draw overtakes it, so the option suits only draws
        // whose order does not matter.
        const bool keep = (Options & EVDO_KEEP_BATCH) != 0;
        if (!keep) {
            drawPendingBatch();
            // Drawing the batch may have switched to a buffer with a different layout, which is
            // then configured for the baker.
            if ((Flags & ESF_APPEND_LAYOUT_STALE) != 0) {
                Flags &= ~static_cast<std::uint32_t>(ESF_APPEND_LAYOUT_STALE);
                if (CurrentAppendBuffer != nullptr)
                    BatchBaker->configureAppendBuffer(AppendBuffers[CurrentAppendIndex]);
            }
        }
        const boost::intrusive_ptr<CVertexAttributeMap>* map = CurrentAttributeMap;
        setMaterialInternal(BatchSourceCopy, BatchSourceTechnique, map);
        drawImpl(streams, primitives, binding);
        if (keep)
            setMaterialInternal(BatchMaterial.get(), 0, map);
        return true;
    }

    {
        const std::uint32_t stride = B->getVertexStride();
        const std::uint32_t indexSize = B->getIndexSize();
        const std::uint32_t usedVertices = B->getUsedVertexBytes() / stride;
        // Vertex space, index space and the reach of 16-bit indices can each force the batch out.
        // With 65000 vertices in use, 535 more are accepted, while 600 cause a flush.
        if (n > (B->getVertexCapacity() - B->getUsedVertexBytes()) / stride ||
            3ull * triangles > (B->getIndexCapacity() - B->getUsedIndexBytes()) / indexSize ||
            0xFFFFu - std::min<std::uint32_t>(usedVertices, 0xFFFFu) < n) {
            drawPendingBatch();
            if ((Flags & ESF_APPEND_LAYOUT_STALE) != 0) {
                Flags &= ~static_cast<std::uint32_t>(ESF_APPEND_LAYOUT_STALE);
                BatchBaker->configureAppendBuffer(AppendBuffers[CurrentAppendIndex]);
            }
            // The flush may have moved on to another buffer, so the pointer is read again, and the
            // strides and fill levels are read again below.
            B = CurrentAppendBuffer;
        }
    }
    if (!B->beginAppend()) {
        // Nothing to write into: the draw goes alone.
        const boost::intrusive_ptr<CVertexAttributeMap>* map = CurrentAttributeMap;
        setMaterialInternal(BatchSourceCopy, BatchSourceTechnique, map);
        drawImpl(streams, primitives, binding);
        // Earlier draws may still be waiting in the buffer, so the batch material is bound again
        // for them.
        setMaterialInternal(BatchMaterial.get(), 0, map);
        return true;
    }

    const unsigned char* sourceMap;
    if (CurrentAttributeMap != nullptr && *CurrentAttributeMap) {
        sourceMap = (*CurrentAttributeMap)->getEntries();
    } else {
        // Without a map, one is built from the streams: if stream 2 carries attribute 5, entry 5
        // becomes 2. The value 255 marks an attribute that the streams lack, and of two streams
        // with the same attribute the later one wins.
        std::fill(std::begin(DefaultAttribMap), std::end(DefaultAttribMap), static_cast<unsigned char>(255));
        for (unsigned i = 0; i < streams->getStreamCount(); ++i) {
            const E_VERTEX_ATTRIBUTE a = streams->getStreamsBegin()[i].Attribute;
            if (a < EVA_COUNT)
                DefaultAttribMap[a] = static_cast<unsigned char>(i);
        }
        sourceMap = DefaultAttribMap;
    }
    const std::uint32_t stride = B->getVertexStride();
    const std::uint32_t indexSize = B->getIndexSize();
    const std::uint32_t usedVertices = B->getUsedVertexBytes() / stride;
    // Used bytes become a triangle count: 24 bytes of 2-byte indices are 12 indices, or 4
    // triangles already stored.
    const std::uint32_t usedTriangles = B->getUsedIndexBytes() / indexSize / 3u;
    const boost::intrusive_ptr<CVertexAttributeMap>& targetMap = BatchBaker->getVertexAttributeMap();
    BatchBaker->bake(streams, primitives, BatchSourceCopy, BatchSourceTechnique, sourceMap, B->getVertexStreams(),
                     B->getPrimitiveStream(), BatchMaterial.get(), targetMap ? targetMap->getEntries() : nullptr,
                     this, primitives.VertexStart, primitives.VertexEnd, 0, triangles, usedVertices, usedTriangles,
                     0xFFFFFFFFu);
    // The fill level is never lowered, even if it is already higher than this draw needs. With
    // stride 32, 10 vertices in use and 4 new ones, it becomes at least 448.
    B->setUsedVertexBytes(std::max(B->getUsedVertexBytes(), stride * (n + usedVertices)));
    B->setUsedIndexBytes(std::max(B->getUsedIndexBytes(), indexSize * 3u * (usedTriangles + triangles)));
    return true;
}

// Draws what the current append buffer holds as one triangle list, empties it and moves on to the
// next buffer. With nothing waiting, it returns early and the same buffer stays current.
bool IVideoDriver::drawPendingBatch()
{
    scene::CAppendMeshBuffer* B = CurrentAppendBuffer;
    if (B == nullptr)
        return true;
    // This comes before the test for emptiness, so a buffer opened by beginAppend is closed on the
    // early return too.
    B->endAppend();
    const std::uint32_t stride = B->getVertexStride();
    // A stride of 0 counts as an empty buffer, which avoids a division by zero.
    const std::uint32_t vertices = stride != 0 ? B->getUsedVertexBytes() / stride : 0u;
    const std::uint32_t indices = B->getUsedIndexBytes() / B->getIndexSize();
    if (vertices == 0 || indices == 0)
        return true;

    CPrimitiveStream& p = B->getPrimitiveStream();
    p.IndexBuffer = B->getIndexBuffer();
    p.Offset = 0;
    p.IndexType = EIT_16BIT;
    p.IndexCount = indices;
    p.VertexStart = 0;
    p.VertexEnd = vertices;
    p.PrimitiveType = EPT_TRIANGLES;
    B->getVertexStreams()->setVertexCount(vertices);
    // Written through the client copies: the device copies are stale.
    if (B->getVertexBuffer())
        B->getVertexBuffer()->setDataDirty();
    if (B->getIndexBuffer())
        B->getIndexBuffer()->setDataDirty();

    // The baker wrote world-space vertices.
    const core::CMatrix4<float> world = getTransform(ETS_WORLD);
    // world is a copy, so it still holds the old matrix for the restore after the draw. A matrix
    // known to be identity saves both calls.
    const bool restoreWorld = !world.getDefinitelyIdentityMatrix();
    if (restoreWorld)
        setTransform(ETS_WORLD, core::CMatrix4<float>());
    const boost::intrusive_ptr<CVertexAttributeMap>* savedMap = CurrentAttributeMap;
    // CurrentAttributeMap points at a smart pointer and not at the map itself, so the case without
    // a baker needs a real, empty smart pointer to point at.
    static const boost::intrusive_ptr<CVertexAttributeMap> noMap;
    CurrentAttributeMap = BatchBaker ? &BatchBaker->getVertexAttributeMap() : &noMap;
    drawImpl(B->getVertexStreams(), p, nullptr);
    CurrentAttributeMap = savedMap;
    if (restoreWorld)
        setTransform(ETS_WORLD, world);

    B->clear();
    const std::vector<std::uint8_t>& before = B->getConfiguredStreams();
    // The buffers take turns: with three of them, index 2 is followed by 0. A single buffer
    // follows itself, so its layout is compared with itself and the flag stays down.
    CurrentAppendIndex = (CurrentAppendIndex + 1) % AppendBuffers.size();
    CurrentAppendBuffer = AppendBuffers[CurrentAppendIndex].get();
    // The buffer is only marked here; appendBatch and setMaterial check the flag and configure it
    // before it is filled.
    if (CurrentAppendBuffer->getConfiguredStreams() != before)
        Flags |= ESF_APPEND_LAYOUT_STALE;
    return true;
}

CDriverBinding* IVideoDriver::createBinding()
{
    return new CDriverBinding(this);
}

CDriverBinding* IVideoDriver::ensureBinding(CDriverBinding** binding)
{
    // A null slot address means the caller has nowhere to keep a binding. Otherwise a new one is
    // stored in the slot, so the next call finds it.
    if (binding == nullptr)
        return nullptr;
    if (*binding == nullptr)
        *binding = createBinding();
    return *binding;
}

E_DRIVER_ALLOCATION_RESULT IVideoDriver::getProcessBuffer(E_PROCESS_BUFFER_TYPE type, std::uint32_t vertexStart,
                                                          std::uint32_t vertexEnd, std::uint32_t attributeMask,
                                                          const boost::intrusive_ptr<CVertexStreams>& streams,
                                                          CDriverBinding** binding, bool allowReallocate)
{
    if (!streams)
        return EDAR_UNAVAILABLE;
    if (type == EPBT_BINDING) {
        CDriverBinding* b = ensureBinding(binding);
        if (b == nullptr)
            return EDAR_UNAVAILABLE;
        // A binding with a source has its vertices elsewhere: the streams are pointed there, and
        // vertexEnd and allowReallocate play no part.
        if (b->getSource() != nullptr)
            return b->pointAtSource(vertexStart, attributeMask, *streams);
        return b->getProcessBuffer(this, vertexStart, vertexEnd, attributeMask, *streams, allowReallocate);
    }
    // Vertices with a home of their own (a kept buffer, a batch's place) take no scratch.
    if (binding != nullptr && *binding != nullptr && ((*binding)->hasProcessData() || (*binding)->getSource() != nullptr))
        return EDAR_UNAVAILABLE;
    // The pool keeps buffer objects without memory; the memory comes from the scratch heap on each
    // request. A buffer made here stays pooled even if the request fails further down.
    if (ProcessBufferPool.empty()) {
        boost::intrusive_ptr<IBuffer> fresh = createBuffer(EBT_VERTEX, EBU_NONE, 0, nullptr, true);
        if (!fresh)
            return EDAR_NO_DATA;
        ProcessBufferPool.push_back(fresh);
    }
    if (vertexEnd <= vertexStart || attributeMask == 0)
        return EDAR_NO_DATA;
    // The buffer is copied out as a counted reference and leaves the pool only after success, so
    // the early returns need no clean-up.
    const boost::intrusive_ptr<IBuffer> buffer = ProcessBufferPool.back();
    const std::uint16_t stride = detail::getStrides(attributeMask, *streams);
    // The size is worked out in 64 bits and held to the int range that the allocator takes: 100
    // million vertices of 32 bytes make 3.2 billion and are refused.
    const std::uint64_t size = std::uint64_t{vertexEnd - vertexStart} * stride;
    // A full scratch heap gives no memory: nothing is attached and the buffer stays pooled.
    void* memory = size != 0 && size <= 0x7FFFFFFFu ? core::allocProcessBuffer(static_cast<int>(size)) : nullptr;
    if (memory == nullptr)
        return EDAR_NO_DATA;
    // releaseProcessBuffer later reads this memory back with getData and returns it to the scratch
    // heap, so the buffer must not free it itself.
    buffer->reset(static_cast<unsigned>(size), memory, false);
    detail::assignBuffer(buffer, stride, 0, attributeMask, *streams);
    ProcessBufferPool.pop_back();
    return EDAR_SUCCESS;
}

E_DRIVER_ALLOCATION_RESULT IVideoDriver::getProcessBuffer(E_PROCESS_BUFFER_TYPE type, std::uint32_t count,
                                                          const boost::intrusive_ptr<scene::CMeshBuffer>& meshBuffer,
                                                          bool allowReallocate)
{
    if (!meshBuffer)
        return EDAR_UNAVAILABLE;
    // The extra reference keeps the mesh buffer alive while its primitive stream and binding slot
    // are in use.
    const boost::intrusive_ptr<scene::CMeshBuffer> hold = meshBuffer;
    const CPrimitiveStream& p = hold->getPrimitiveStream();
    // count is passed on as the attribute mask; the vertex range comes from the mesh buffer's
    // primitive stream.
    return getProcessBuffer(type, p.VertexStart, p.VertexEnd, count, hold->getVertexStreams(),
                            hold->getDriverBindingSlot(), allowReallocate);
}

void IVideoDriver::releaseProcessBuffer(E_PROCESS_BUFFER_TYPE type, const boost::intrusive_ptr<CVertexStreams>& streams,
                                        std::uint32_t, std::uint32_t attributeMask, CDriverBinding* binding)
{
    // Memory kept by a binding does not go to the scratch heap, and its buffer does not join the
    // pool. Given streams, their buffer is emptied; without them, the binding's own.
    if (type == EPBT_BINDING) {
        if (streams) {
            if (attributeMask != 0)
                if (boost::intrusive_ptr<IBuffer> buffer = detail::clearBuffer(0, attributeMask, *streams))
                    buffer->reset(0, nullptr, true);
        } else if (binding != nullptr && binding->ProcessBuffer) {
            binding->ProcessBuffer->reset(0, nullptr, true);
        }
        return;
    }
    if (!streams || attributeMask == 0)
        return;
    // The streams let go of the buffer first, so that none still refers to the memory when it is
    // freed.
    boost::intrusive_ptr<IBuffer> buffer = detail::clearBuffer(0, attributeMask, *streams);
    if (!buffer)
        return;
    // The address must be read before reset drops it. The emptied buffer then rejoins the pool for
    // the next request.
    if (void* memory = buffer->getData())
        core::releaseProcessBuffer(memory);
    buffer->reset(0, nullptr, true);
    ProcessBufferPool.push_back(buffer);
}

} // namespace lumora::video
