/*
 * Skins vertices on the CPU and writes the results into process buffers obtained from the driver.
 * init clears the skinned streams of the proxy buffer and describes them as three floats each. For
 * each draw onPrepareBufferForRendering asks the driver for memory and, if that succeeds, calls
 * skin, which maps the source and proxy streams and passes them to skinVertices. That function
 * picks a blendLoop for the vectors present. MapBone and UnmapBone rebind joints to other scene
 * nodes by marking the shared cache stale.
 */
#include "lumora/collada/detail/CSoftwareSkinTechnique.h"

#include "collada/mesh/MeshBinding.h"

#include "lumora/video/driver/IVideoDriver.h"

#include <cstring>

namespace lumora::collada::detail {

namespace {

constexpr std::uint32_t bit(video::E_VERTEX_ATTRIBUTE a)
{
    return 1u << a;
}

inline void load3(float* v, const std::uint8_t* p)
{
    // Copied as bytes because a stream's offset and stride need not leave the address aligned for
    // float.
    std::memcpy(v, p, 12);
}

inline void store3(std::uint8_t* p, const float* v)
{
    std::memcpy(p, v, 12);
}

// Vectors: the 3x3 part only. The form is fixed per loop so the inner work has no stream tests.
template <int Vectors>
void blendLoop(const core::matrix4* palette, std::uint32_t influences, std::uint32_t count,
               const SSkinVertexStreams& s)
{
    const SSkinVertexStreams::SIn in[3] = {s.Normal, s.Tangent, s.Binormal};
    const SSkinVertexStreams::SOut out[3] = {s.OutNormal, s.OutTangent, s.OutBinormal};
    for (std::uint32_t v = 0; v < count; ++v) {
        // A weight record holds four joint index bytes followed by the float weights, so with two
        // influences bytes 0 to 11 are in use.
        const std::uint8_t* record = s.Weights + std::size_t(v) * s.WeightStride;
        float w[4];
        std::memcpy(w, record + 4, 4u * influences);
        float p[3] = {0.0f, 0.0f, 0.0f};
        float acc[3][3] = {};
        // With no influence or a zero first weight nothing is blended, and the vertex and its
        // vectors are written as zeros.
        if (influences != 0 && w[0] != 0.0f) {
            float src[3];
            load3(src, s.Position.Data + std::size_t(v) * s.Position.Stride);
            float vec[3][3];
            for (int k = 0; k < Vectors; ++k)
                load3(vec[k], in[k].Data + std::size_t(v) * in[k].Stride);
            // Blending stops at the first zero weight, so the used weights must be packed at the
            // front: 0.7, 0.3, 0, 0 blends two joints, while 0.5, 0, 0.5 would ignore the third.
            // The weights are not normalized here. The first one is already known to be nonzero,
            // hence the test at the end of the loop.
            for (std::uint32_t j = 0;; ++j) {
                const float* m = palette[record[j]].pointer();
                const float wj = w[j];
                // Matrices are stored by column, with the translation in elements 12 to 14.
                // Positions add it, while the vectors below leave it out because they are
                // directions.
                p[0] += wj * (m[0] * src[0] + m[4] * src[1] + m[8] * src[2] + m[12]);
                p[1] += wj * (m[1] * src[0] + m[5] * src[1] + m[9] * src[2] + m[13]);
                p[2] += wj * (m[2] * src[0] + m[6] * src[1] + m[10] * src[2] + m[14]);
                for (int k = 0; k < Vectors; ++k) {
                    acc[k][0] += wj * (m[0] * vec[k][0] + m[4] * vec[k][1] + m[8] * vec[k][2]);
                    acc[k][1] += wj * (m[1] * vec[k][0] + m[5] * vec[k][1] + m[9] * vec[k][2]);
                    acc[k][2] += wj * (m[2] * vec[k][0] + m[6] * vec[k][1] + m[10] * vec[k][2]);
                }
                if (j + 1 >= influences || w[j + 1] == 0.0f)
                    break;
            }
        }
        store3(s.OutPosition.Data + std::size_t(v) * s.OutPosition.Stride, p);
        for (int k = 0; k < Vectors; ++k)
            store3(out[k].Data + std::size_t(v) * out[k].Stride, acc[k]);
    }
}

} // namespace

// Tangent and binormal are skinned only together with the normal and only if both have input and
// output. A normal alone takes the one-vector loop, and without a normal only positions are
// written.
void skinVertices(const core::matrix4* palette, std::uint32_t influences, std::uint32_t count,
                  const SSkinVertexStreams& s)
{
    if (s.Position.Data == nullptr || s.OutPosition.Data == nullptr || s.Weights == nullptr)
        return;
    // A record has four index bytes and blendLoop has room for four weights, so a larger count
    // would overrun both.
    if (influences > 4)
        influences = 4;
    const bool normals = s.Normal.Data && s.OutNormal.Data;
    if (normals && s.Tangent.Data && s.OutTangent.Data && s.Binormal.Data && s.OutBinormal.Data)
        blendLoop<3>(palette, influences, count, s);
    else if (normals)
        blendLoop<1>(palette, influences, count, s);
    else
        blendLoop<0>(palette, influences, count, s);
}

bool CSoftwareSkinTechnique::init(SSkinBuffer& entry, scene::CMeshBuffer* source, video::IVideoDriver* driver,
                                  bool sharing)
{
    scene::CMeshBuffer* proxy = initProxyBuffer(source, entry, driver);
    video::CVertexStreams& streams = *proxy->getVertexStreams();
    std::uint32_t mask = 0;
    for (video::E_VERTEX_ATTRIBUTE a :
         {video::EVA_POSITION, video::EVA_NORMAL, video::EVA_TANGENT0, video::EVA_BINORMAL0}) {
        if (video::SVertexStream* s = streams.findStream(a)) {
            // The proxy must stop pointing at the source's vertices, since skinned results differ
            // per instance. The buffer comes from the driver later, and a stride of 0 is read as
            // 12 bytes in skin.
            s->Buffer = nullptr;
            s->Offset = 0;
            s->ValueType = video::EVAVT_FLOAT;
            s->ComponentCount = 3;
            s->Stride = 0;
            mask |= bit(a);
        }
    }
    streams.updateStates(false);
    // A sharing entry gets no binding of its own here, so it returns before the driver is asked
    // for memory.
    if (sharing)
        return false;
    const video::CPrimitiveStream& primitives = proxy->getPrimitiveStream();
    ensureOwnedBinding(*proxy, driver);
    // Only the streams found above that the shader also reads are requested.
    driver->getProcessBuffer(video::EPBT_BINDING, primitives.VertexStart, primitives.VertexEnd,
                             mask & shaderAttributeMask(entry.Material.get()), proxy->getVertexStreams(),
                             proxy->getDriverBindingSlot(), true);
    return true;
}

video::E_DRIVER_ALLOCATION_RESULT CSoftwareSkinTechnique::onPrepareBufferForRendering(
    E_PREPARE_BUFFER_STEP step, std::uint32_t buffer, video::IVideoDriver* driver, SSkinBuffer& entry,
    scene::CMeshBuffer* source)
{
    scene::CMeshBuffer* proxy = entry.ProxyBuffer.get();
    if (proxy == nullptr)
        return video::EDAR_UNAVAILABLE;
    // Step 0 uses the proxy's own binding, which ensureOwnedBinding must prepare first. Any other
    // step takes shared memory.
    const video::E_PROCESS_BUFFER_TYPE kind = static_cast<std::uint32_t>(step) == 0 ? video::EPBT_BINDING : video::EPBT_SHARED;
    // A stream is requested only if it can be skinned, exists in the proxy and is read by the
    // shader. With position, normal and tangent in the proxy but a shader reading just position
    // and normal, the tangent is left out.
    const std::uint32_t mask = (bit(video::EVA_POSITION) | bit(video::EVA_NORMAL) | bit(video::EVA_TANGENT0) |
                                bit(video::EVA_BINORMAL0)) &
                               proxy->getVertexStreams()->getAttributeMask() &
                               shaderAttributeMask(entry.Material.get());
    const video::CPrimitiveStream& primitives = proxy->getPrimitiveStream();
    if (kind == video::EPBT_BINDING)
        ensureOwnedBinding(*proxy, driver);
    const video::E_DRIVER_ALLOCATION_RESULT result =
        driver->getProcessBuffer(kind, primitives.VertexStart, primitives.VertexEnd, mask, proxy->getVertexStreams(),
                                 proxy->getDriverBindingSlot(), false);
    // Without a successful allocation the proxy streams have no memory to write to, so skinning is
    // skipped and the result tells the caller.
    if ((result & video::EDAR_SUCCESS) != 0)
        skin(buffer, entry, source);
    return result;
}

void CSoftwareSkinTechnique::skin(std::uint32_t, SSkinBuffer& entry, scene::CMeshBuffer* source)
{
    prepareCache();
    scene::CMeshBuffer* proxy = entry.ProxyBuffer.get();
    if (proxy == nullptr || source == nullptr)
        return;
    const video::CPrimitiveStream& primitives = source->getPrimitiveStream();
    if (primitives.VertexEnd <= primitives.VertexStart)
        return;
    const std::uint32_t first = primitives.VertexStart;
    const std::uint32_t count = primitives.VertexEnd - first;
    // FirstVertex is where this buffer starts in the skin's weight table. With FirstVertex 100 and
    // VertexEnd 50 the table needs at least 150 records.
    if (std::size_t(entry.FirstVertex) + primitives.VertexEnd > Skin.WeightVertexCount)
        return; // the weight table does not cover the buffer
    const std::uint32_t mask = shaderAttributeMask(entry.Material.get());
    const video::CVertexStreams& in = *source->getVertexStreams();
    video::CVertexStreams& out = *proxy->getVertexStreams();

    using In = video::SVertexStream::SMapBuffer<const std::uint8_t>;
    using Out = video::SVertexStream::SMapBuffer<std::uint8_t>;
    // The map objects live outside the loop because the pointers taken from them are still used by
    // skinVertices at the end.
    In inMaps[4];
    Out outMaps[4];
    SSkinVertexStreams::SIn* ins[4];
    SSkinVertexStreams::SOut* outs[4];
    SSkinVertexStreams s;
    ins[0] = &s.Position, ins[1] = &s.Normal, ins[2] = &s.Tangent, ins[3] = &s.Binormal;
    outs[0] = &s.OutPosition, outs[1] = &s.OutNormal, outs[2] = &s.OutTangent, outs[3] = &s.OutBinormal;
    const video::E_VERTEX_ATTRIBUTE attributes[4] = {video::EVA_POSITION, video::EVA_NORMAL, video::EVA_TANGENT0,
                                                     video::EVA_BINORMAL0};
    for (int k = 0; k < 4; ++k) {
        const video::SVertexStream* is = in.findStream(attributes[k]);
        const video::SVertexStream* os = out.findStream(attributes[k]);
        if (is == nullptr || os == nullptr || !is->Buffer || !os->Buffer)
            continue;
        // Position is exempt from the mask test, because skinVertices does nothing without it.
        if (k > 0 && (mask & bit(attributes[k])) == 0)
            continue;
        // Only three floats per vertex are skinned; anything else is left as it is.
        if (is->ValueType != video::EVAVT_FLOAT || is->ComponentCount < 3 || os->ValueType != video::EVAVT_FLOAT ||
            os->ComponentCount < 3)
            continue;
        const std::uint8_t* ip = inMaps[k].map(*is, video::EBRMA_READ);
        std::uint8_t* op = outMaps[k].map(*os, video::EBMA_WRITE);
        if (ip == nullptr || op == nullptr)
            continue;
        const std::uint32_t inStride = is->Stride ? is->Stride : 12u;
        const std::uint32_t outStride = os->Stride ? os->Stride : 12u;
        // The last vertex must fit in both buffers: at offset 0 and stride 12, a VertexEnd of 100
        // needs 99 * 12 + 12 = 1200 bytes. A stream that does not fit is skipped and the others go
        // on.
        if (is->Offset + std::size_t(primitives.VertexEnd - 1) * inStride + 12u > is->Buffer->getSize() ||
            os->Offset + std::size_t(primitives.VertexEnd - 1) * outStride + 12u > os->Buffer->getSize())
            continue;
        // Both pointers move to the first vertex of the range, so blendLoop can count from 0.
        ins[k]->Data = ip + std::size_t(first) * inStride;
        ins[k]->Stride = inStride;
        outs[k]->Data = op + std::size_t(first) * outStride;
        outs[k]->Stride = outStride;
    }
    // Weights are indexed from the start of the skin, not of the buffer: FirstVertex 100 and first
    // 8 begin at record 108.
    s.Weights = Skin.Weights + (std::size_t(entry.FirstVertex) + first) * Skin.weightStride();
    s.WeightStride = Skin.weightStride();
    skinVertices(Cache.Matrices.data(), Skin.Influences, count, s);
}

// Binds joints to differently named nodes. For each joint the first pair whose old name matches
// wins, and pairs with a null name are ignored. Joints without a match keep their own name.
void CSoftwareSkinTechnique::MapBone(const char** names, const char** newNames, int count)
{
    MappedNames.clear();
    for (std::uint32_t j = 0; j < Skin.JointCount; ++j)
        for (int k = 0; k < count; ++k)
            if (names[k] && newNames[k] && std::strcmp(Skin.JointNames[j], names[k]) == 0) {
                MappedNames.emplace_back(j, newNames[k]);
                break;
            }
    // JointsStale makes preparePtrCache look the nodes up now, while MappedNames is still filled.
    // MatricesStale leaves the matrices to the next prepareCache.
    Cache.Flags |= SSkinCache::JointsStale | SSkinCache::MatricesStale;
    preparePtrCache();
    // The binding holds until the table is rebuilt: names revert as the record's were restored.
    MappedNames.clear();
}

// With the mapping empty, jointName returns the skin's own names again, so the lookup binds the
// original nodes. The matrices follow at the next prepareCache.
void CSoftwareSkinTechnique::UnmapBone()
{
    MappedNames.clear();
    Cache.Flags |= SSkinCache::JointsStale | SSkinCache::MatricesStale;
    preparePtrCache();
}

} // namespace lumora::collada::detail
