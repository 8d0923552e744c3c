/*
 * Holds what the skinning techniques share: the lazily updated joint and matrix cache, the weight
 * buffer and the proxy mesh buffer. Two stale flags drive the cache: preparePtrCache resolves
 * joint names to node transformations, and prepareCache then combines these with the bind matrices
 * into the palette. initProxyBuffer builds a mesh buffer that mirrors the source's streams but
 * takes weights and indices from the weight buffer kept in the skin data, which is created on
 * demand under a lock.
 */
#include "lumora/collada/detail/ISkinTechnique.h"
#include "lumora/collada/mesh/MeshBufferConstruction.h"

#include "lumora/os/Printer.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/shader/IShader.h"

#include <cstring>
#include <mutex>

namespace lumora::collada::detail {

namespace {

// out = a x b, both affine (row 3 of each taken as 0 0 0 1).
void affineMultiply(float* out, const float* a, const float* b)
{
    // Matrices are stored by column. Only the last column of b has a 1 in row 3, so a's
    // translation is added once, after the loop: translations of 5 and 1 along x give 6 in
    // out[12]. out must not be a, whose columns are read again on each pass.
    for (int c = 0; c < 4; ++c) {
        const float b0 = b[4 * c], b1 = b[4 * c + 1], b2 = b[4 * c + 2];
        for (int r = 0; r < 3; ++r)
            out[4 * c + r] = a[r] * b0 + a[4 + r] * b1 + a[8 + r] * b2;
    }
    out[12] += a[12];
    out[13] += a[13];
    out[14] += a[14];
    out[3] = out[7] = out[11] = 0.0f;
    out[15] = 1.0f;
}

} // namespace

std::uint32_t shaderAttributeMask(const video::CMaterial* material)
{
    // All bits set means the shader's needs are unknown, so callers that intersect with this mask
    // drop no stream.
    if (material == nullptr || !material->getMaterialRenderer())
        return 0xFFFFFFFFu;
    const auto& technique = material->getMaterialRenderer()->getTechnique(material->getTechnique());
    if (technique.PassCount == 0 || technique.FirstPass == nullptr || !technique.FirstPass[0].Shader)
        return 0xFFFFFFFFu;
    return technique.FirstPass[0].Shader->getVertexAttributeMask();
}

// The result is joint x inverse bind x bind shape, applied to a vertex from right to left. Without
// a joint only the bind shape is applied, which leaves the mesh in its bind pose.
void computeSkinningMatrix(const core::matrix4* joint, const float* inverseBind, const float* bindShape,
                           core::matrix4& out)
{
    float m[16];
    if (joint == nullptr) {
        std::memcpy(m, bindShape, sizeof m);
        m[3] = m[7] = m[11] = 0.0f;
        m[15] = 1.0f;
    } else if (joint->getDefinitelyIdentityMatrix()) {
        // An identity joint saves one of the two multiplications.
        affineMultiply(m, inverseBind, bindShape);
    } else {
        float t[16];
        affineMultiply(t, joint->pointer(), inverseBind);
        affineMultiply(m, t, bindShape);
    }
    for (unsigned i = 0; i < 16; ++i)
        out[i] = m[i];
    // The elements were just overwritten, so an identity mark left from earlier would let later
    // code skip a matrix that matters, as the joint test above does.
    out.setDefinitelyIdentityMatrix(false);
}

const char* ISkinTechnique::jointName(std::uint32_t j) const
{
    // A mapped name takes precedence over the skin's own. Its pointer is valid only until
    // MappedNames changes.
    for (const auto& mapped : MappedNames)
        if (mapped.first == j)
            return mapped.second.c_str();
    return j < Skin.JointNames.size() ? Skin.JointNames[j] : "";
}

void ISkinTechnique::preparePtrCache()
{
    if ((Cache.Flags & SSkinCache::JointsStale) == 0)
        return;
    // Every entry starts as null, so a joint whose node is not found stays null and
    // computeSkinningMatrix handles it.
    Cache.Joints.assign(Skin.JointCount, nullptr);
    for (std::uint32_t j = 0; j < Skin.JointCount; ++j) {
        const char* name = jointName(j);
        boost::intrusive_ptr<scene::ISceneNode> node = Node ? Node->getSceneNodeFromScopeID(name) : nullptr;
        if (node) {
            // The cache keeps the bare address of the matrix and no reference to the node, so the
            // node must live until the joints are resolved again.
            Cache.Joints[j] = &node->getAbsoluteTransformation();
        } else {
            // Drawn in its bind pose rather than read through a null joint.
            os::Printer::logf(ELL_WARNING, "Skin joint \"%s\" is not in the scene", name);
        }
    }
    // Cleared even if joints were missing: they are not searched for again, nor warned about,
    // until the flag is set anew.
    Cache.Flags &= ~SSkinCache::JointsStale;
}

void ISkinTechnique::prepareCache()
{
    // Moving a joint does not by itself refresh the palette. Whoever moves it must have
    // MatricesStale set.
    if ((Cache.Flags & SSkinCache::MatricesStale) == 0)
        return;
    // Must come first, because the loop reads Cache.Joints.
    preparePtrCache();
    Cache.Matrices.resize(Skin.JointCount);
    // Each inverse bind matrix takes 16 floats, so joint 2 starts at float 32.
    for (std::uint32_t j = 0; j < Skin.JointCount; ++j)
        computeSkinningMatrix(Cache.Joints[j], Skin.InverseBindMatrices + 16u * j, Skin.BindShapeMatrix,
                              Cache.Matrices[j]);
    Cache.Flags &= ~SSkinCache::MatricesStale;
}

void ISkinTechnique::MapBone(const char**, const char**, int) {}

void ISkinTechnique::UnmapBone() {}

boost::intrusive_ptr<video::IBuffer> ISkinTechnique::getWeightBuffer(video::IVideoDriver* driver) const
{
    const std::size_t size = std::size_t(Skin.WeightVertexCount) * Skin.weightStride();
    std::lock_guard<std::mutex> lock(MeshBufferSharedContentLock);
    boost::intrusive_ptr<video::IBuffer>& slot = Skin.weightBufferSlot();
    // One buffer serves all users of the slot and is replaced only if it is too small. Without a
    // driver the slot is returned as it is, possibly null.
    if ((!slot || slot->getSize() < size) && driver != nullptr && size > 0)
        slot = driver->createBuffer(video::EBT_VERTEX, video::EBU_NONE, static_cast<unsigned>(size),
                                    const_cast<std::uint8_t*>(Skin.Weights), false);
    return slot;
}

scene::CMeshBuffer* ISkinTechnique::initProxyBuffer(scene::CMeshBuffer* source, SSkinBuffer& entry,
                                                    video::IVideoDriver* driver)
{
    const video::CVertexStreams& sourceStreams = *source->getVertexStreams();
    // The proxy is allocated once per entry. Later calls keep it and only refresh its streams from
    // the source.
    if (!entry.ProxyBuffer) {
        const std::uint32_t mask = sourceStreams.getAttributeMask() | (1u << video::EVA_SKIN_WEIGHTS) |
                                   (1u << video::EVA_SKIN_INDICES);
        boost::intrusive_ptr<video::CVertexStreams> streams =
            video::CVertexStreams::allocate(0, mask, sourceStreams.getTexCoordCount(), 0, nullptr, nullptr);
        entry.ProxyBuffer = new scene::CMeshBuffer(streams, source->getPrimitiveStream());
        entry.ProxyBuffer->setLastFlag(1);
        const video::SVertexStream* begin = streams->getStreamsBegin();
        const video::SVertexStream* indices = streams->getStream(video::EVA_SKIN_INDICES);
        // Remembers the position of the index stream within the proxy's stream array.
        entry.SkinIndicesStream = static_cast<std::uint8_t>(indices - begin);
    }
    video::CVertexStreams& proxy = *entry.ProxyBuffer->getVertexStreams();
    const unsigned records = std::min(proxy.getRecordCount(), sourceStreams.getRecordCount());
    for (unsigned r = 0; r < records; ++r)
        proxy.getRecords()[r] = sourceStreams.getRecords()[r];
    proxy.setVertexCount(sourceStreams.getVertexCount());
    // The mask leaves out the two skin streams, which are set below from the weight buffer.
    proxy.setStreams(sourceStreams, ~((1u << video::EVA_SKIN_WEIGHTS) | (1u << video::EVA_SKIN_INDICES)), 0, false);

    const std::uint32_t stride = Skin.weightStride();
    boost::intrusive_ptr<video::IBuffer> weights = getWeightBuffer(driver);
    if (video::SVertexStream* s = proxy.findStream(video::EVA_SKIN_INDICES)) {
        s->Buffer = weights;
        // Indices and weights are interleaved in one buffer, the weights 4 bytes after the
        // indices. With FirstVertex 10 and a stride of 20 they start at bytes 200 and 204.
        s->Offset = entry.FirstVertex * stride;
        s->ValueType = video::EVAVT_UBYTE;
        s->ComponentCount = 4;
        s->Stride = static_cast<std::uint16_t>(stride);
    }
    if (video::SVertexStream* s = proxy.findStream(video::EVA_SKIN_WEIGHTS)) {
        s->Buffer = weights;
        s->Offset = entry.FirstVertex * stride + 4u;
        s->ValueType = video::EVAVT_FLOAT;
        s->ComponentCount = Skin.Influences;
        s->Stride = static_cast<std::uint16_t>(stride);
    }
    proxy.updateStates(false);
    return entry.ProxyBuffer.get();
}

} // namespace lumora::collada::detail
