/*
 * Collects draws into one append buffer instead of drawing them. draw and drawInfo both lead to
 * thisAppendBatch, which may split a draw into clusters, then bakes the segments behind what the
 * buffer already holds. When a segment no longer fits, flush hands the finished batch to the
 * EndOfBatch callback and empties the buffer. NewBatch links the two: it is set by flush and makes
 * the next segment announce itself through StartOfBatch. The owner must call flush after the last
 * draw to receive the remaining batch.
 */
#include "lumora/video/batch/CBatchDriver.h"

#include "lumora/os/Printer.h"
#include "lumora/video/driver/IRenderedNodeSource.h"
#include "lumora/video/batch/SegmentSplitting.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"

#include <algorithm>

namespace lumora::video {

namespace {

// Holds its own reference to the streams and a copy of the primitives, so clusters built inside
// the splitting block outlive it.
struct SSegment {
    boost::intrusive_ptr<const CVertexStreams> Streams;
    CPrimitiveStream Primitives;
};

} // namespace

CBatchDriver::CBatchDriver(std::uint32_t vertexBufferSize, std::uint32_t indexBufferSize, IVideoDriver* driver,
                           IRenderedNodeSource* nodes)
    : IBatchDriver(driver), VertexBufferSize(vertexBufferSize), IndexBufferSize(indexBufferSize),
      RenderedNodes(nodes)
{
    setOption(EVDO_BATCHING, true);
    // Feature queries answer as the real driver would.
    if (driver != nullptr)
        for (unsigned f = 0; f < EVDF_COUNT; ++f)
            setFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(f), driver->queryFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(f)));
    releaseBuffer();
    initBuffer();
}

CBatchDriver::~CBatchDriver()
{
    CompileInfo.MeshBuffer.reset();
    CompileInfo.VertexStreams.reset();
}

// Does nothing while an append buffer exists, so new sizes take effect only after releaseBuffer.
void CBatchDriver::initBuffer()
{
    if (CurrentAppendBuffer != nullptr)
        return;
    AppendBuffers.push_back(boost::intrusive_ptr<scene::CAppendMeshBuffer>(
        new scene::CAppendMeshBuffer(VertexBufferSize, IndexBufferSize, this, EBU_NONE, 0xFFFFFFFFu)));
    CurrentAppendIndex = 0;
    CurrentAppendBuffer = AppendBuffers.front().get();
}

// Drops the collected data without calling EndOfBatch. The baker goes too, so later draws are left
// out until a new one is set, even after initBuffer.
void CBatchDriver::releaseBuffer()
{
    if (CurrentAppendBuffer != nullptr) {
        AppendBuffers.clear();
        CurrentAppendBuffer = nullptr;
        CurrentAppendIndex = 0;
    }
    BatchBaker.reset();
    clearImplementationDependentData();
}

bool CBatchDriver::draw(const boost::intrusive_ptr<const CVertexStreams>& streams, const CPrimitiveStream& primitives,
                        CDriverBinding**, const boost::intrusive_ptr<const scene::CMeshBuffer>& meshBuffer)
{
    IRenderedNode* node = RenderedNodes != nullptr ? RenderedNodes->getRenderedNode() : nullptr;
    return thisAppendBatch(streams, primitives, meshBuffer, node);
}

bool CBatchDriver::drawInfo(const scene::SDrawInfo& info)
{
    // A draw without primitives counts as done, not as an error.
    if (info.PrimitiveStream == nullptr)
        return true;
    return thisAppendBatch(info.VertexStreams, *info.PrimitiveStream, info.MeshBuffer, info.Node);
}

// Ends appending before the callback sees the buffer, and clears it only afterwards. An empty
// batch is not reported.
void CBatchDriver::flush()
{
    scene::CAppendMeshBuffer* B = CurrentAppendBuffer;
    if (B != nullptr) {
        B->endAppend();
        if (EndOfBatch != nullptr && B->getUsedVertexBytes() != 0)
            (*EndOfBatch)(*B, BatchMaterial);
        B->clear();
    }
    NewBatch = true;
}

// Returns true on every path, even when segments are left out, so callers learn of such cases only
// from the log.
bool CBatchDriver::thisAppendBatch(const boost::intrusive_ptr<const CVertexStreams>& streams,
                                   const CPrimitiveStream& primitives,
                                   const boost::intrusive_ptr<const scene::CMeshBuffer>& meshBuffer,
                                   IRenderedNode* node)
{
    if (!streams)
        return true;
    std::vector<SSegment> segments;

    // Splitting into clusters, when the choice (if any) agrees and a setting asks for it.
    bool split = true;
    // The callback sees the whole draw in CompileInfo, so these fields are set before it is asked.
    if (SplitSegmentChoice != nullptr) {
        CompileInfo.VertexStreams = streams;
        CompileInfo.PrimitiveStream = &primitives;
        CompileInfo.MeshBuffer = meshBuffer;
        split = (*SplitSegmentChoice)(0, 0, CompileInfo);
    }
    // Grid and tree exclude each other, and each needs its own setting to be non-zero. For the
    // tree this also protects the division by KdTreeByteBudget below.
    split = split && ((GridCellSize != core::vector3d<float>(0.0f, 0.0f, 0.0f) && !KdTreeSelected) ||
                      (KdTreeByteBudget != 0 && KdTreeSelected));
    if (split) {
        std::vector<std::uint16_t> triangles;
        std::vector<STriangleElement> elements;
        core::aabbox3d<float> box;
        SClusterMap clusters;
        if (getTriangleElements(*streams, primitives, triangles, elements, box)) {
            if (KdTreeSelected) {
                const std::uint32_t vertices =
                    primitives.VertexEnd > primitives.VertexStart ? primitives.VertexEnd - primitives.VertexStart : 0u;
                std::uint32_t stride = 0;
                for (const SVertexStream* s = streams->getStreamsBegin(); s != streams->getStreamsEnd() && stride == 0; ++s)
                    if (s->Buffer)
                        stride = s->Stride;
                // Number of budget-sized parts in the draw: 1000 vertices of 32 bytes with a
                // budget of 8000 give 4, so clusters of 250 vertices are asked for.
                const std::uint64_t n = std::uint64_t{stride} * vertices / KdTreeByteBudget;
                // A budget below one vertex asks for clusters of no vertices: the draw stays whole.
                if (n > 1 && vertices / n != 0)
                    kdTreeClustering(clusters, elements, static_cast<unsigned>(vertices / n), box);
            } else {
                spatialGridClustering(clusters, elements, GridCellSize);
            }
        }
        // A single cluster would only repeat the draw, so it is appended whole.
        if (clusters.size() >= 2) {
            for (const auto& [key, cluster] : clusters) {
                SClusterSegment built;
                if (!buildClusterSegment(*this, *streams, triangles, cluster, built)) {
                    os::Printer::log("Batch driver: a cluster could not be built; the draw stays whole", ELL_ERROR);
                    // Discards the clusters already built; the whole draw then takes their place
                    // and no triangle is added twice.
                    segments.clear();
                    break;
                }
                segments.push_back({built.Streams, built.Primitives});
            }
        }
    }
    if (segments.empty())
        segments.push_back({streams, primitives});

    scene::CAppendMeshBuffer* B = CurrentAppendBuffer;
    if (B == nullptr)
        return true;
    for (const SSegment& segment : segments) {
        const CPrimitiveStream& p = segment.Primitives;
        if (p.PrimitiveType <= EPT_LINES || p.PrimitiveType > EPT_QUADS || p.IndexType != EIT_16BIT)
            continue;
        // Unindexed quads unpack to nothing: their triangles would be left unwritten.
        if (p.PrimitiveType == EPT_QUADS && !p.IndexBuffer)
            continue;
        if (p.VertexEnd <= p.VertexStart)
            continue;
        const std::uint32_t V = p.VertexEnd - p.VertexStart;
        const std::uint32_t P = getPrimitiveCount(p.PrimitiveType, p.IndexCount);
        // Quads take two triangles each: the index space is counted in triangles.
        const std::uint32_t T = getTriangleCount(p.PrimitiveType, p.IndexCount);
        if (T == 0)
            continue;
        if (!BatchBaker) {
            os::Printer::log("Batch driver: the draw's material has no batch baker; the draw is left out", ELL_WARNING);
            continue;
        }
        const std::uint32_t Sv = std::max<std::uint32_t>(B->getVertexStride(), 1u);
        const std::uint32_t Si = std::max<std::uint32_t>(B->getIndexSize(), 1u);
        const std::uint32_t Cv = B->getVertexCapacity();
        const std::uint32_t Ci = B->getIndexCapacity();
        // A segment an empty batch cannot hold would overrun the buffers or wrap the 16-bit indices.
        if (V > Cv / Sv || V > 0xFFFFu || 3ull * T > Ci / Si) {
            os::Printer::logf(ELL_ERROR,
                              "Batch driver: a segment of %u vertices and %u triangles does not fit an empty batch "
                              "(%u vertices, %u triangles at most); it is left out",
                              V, T, std::min(Cv / Sv, 0xFFFFu), Ci / Si / 3u);
            continue;
        }
        // Besides room in both buffers, the vertex numbers must stay within 16 bits: with 65000
        // vertices used, a segment of 600 starts a new batch even if bytes are left. flush clears
        // the same buffer, so B stays valid.
        if ((Cv - B->getUsedVertexBytes()) / Sv < V || (Ci - B->getUsedIndexBytes()) / Si < 3ull * T ||
            0xFFFFu - B->getUsedVertexBytes() / Sv < V)
            flush();
        if (NewBatch) {
            if (StartOfBatch != nullptr)
                (*StartOfBatch)(BatchMaterial);
            NewBatch = false;
        }
        if (!B->beginAppend()) {
            os::Printer::log("Batch driver: the append buffer cannot be mapped; the draw is left out", ELL_ERROR);
            continue;
        }

        const unsigned char* sourceMap;
        // The map gives the stream index for each attribute. Without a set map it is rebuilt for
        // each segment, with 255 left where the segment has no such stream.
        if (CurrentAttributeMap != nullptr && *CurrentAttributeMap) {
            sourceMap = (*CurrentAttributeMap)->getEntries();
        } else {
            std::fill(std::begin(DefaultAttribMap), std::end(DefaultAttribMap), static_cast<unsigned char>(255));
            for (unsigned i = 0; i < segment.Streams->getStreamCount(); ++i) {
                const E_VERTEX_ATTRIBUTE a = segment.Streams->getStreamsBegin()[i].Attribute;
                if (a < EVA_COUNT)
                    DefaultAttribMap[a] = static_cast<unsigned char>(i);
            }
            sourceMap = DefaultAttribMap;
        }
        // Taken before baking: these are the first free vertex and triangle slots, and the sizes
        // below are computed from them.
        const std::uint32_t usedVertices = B->getUsedVertexBytes() / Sv;
        const std::uint32_t usedTriangles = B->getUsedIndexBytes() / Si / 3u;
        const boost::intrusive_ptr<CVertexAttributeMap>& targetMap = BatchBaker->getVertexAttributeMap();
        BatchBaker->bake(segment.Streams, p, BatchSourceCopy, BatchSourceTechnique, sourceMap, B->getVertexStreams(),
                         B->getPrimitiveStream(), BatchMaterial.get(), targetMap ? targetMap->getEntries() : nullptr,
                         this, p.VertexStart, p.VertexEnd, 0, P, usedVertices, usedTriangles, 0xFFFFFFFFu);

        // Taking the maximum means the used sizes never shrink here, whatever they were after
        // bake.
        B->setUsedVertexBytes(std::max(B->getUsedVertexBytes(), Sv * (V + usedVertices)));
        B->setUsedIndexBytes(std::max(B->getUsedIndexBytes(), Si * 3u * (usedTriangles + T)));
        // Counts, not bytes: whoever reads the batch's streams sees what was appended.
        const std::uint32_t vertexCount = B->getUsedVertexBytes() / Sv;
        B->getVertexStreams()->setVertexCount(vertexCount);
        CPrimitiveStream& bp = B->getPrimitiveStream();
        // Describes the whole batch so far, not just this segment: all triangles from offset 0
        // over all used vertices.
        bp.IndexBuffer = B->getIndexBuffer();
        bp.Offset = 0;
        bp.IndexCount = B->getUsedIndexBytes() / Si;
        bp.VertexStart = 0;
        bp.VertexEnd = vertexCount;
        bp.IndexType = EIT_16BIT;
        bp.PrimitiveType = EPT_TRIANGLES;

        // Called once for each appended segment, after its data is in the batch. The primitive
        // pointer is valid only during the call.
        if (SegmentCompile != nullptr) {
            CompileInfo.Node = node;
            CompileInfo.VertexStreams = segment.Streams;
            CompileInfo.PrimitiveStream = &p;
            CompileInfo.MeshBuffer = meshBuffer;
            CompileInfo.Flags = 1;
            (*SegmentCompile)(CompileInfo);
        }
    }
    // The segments die here: the compile information must not point at them.
    CompileInfo.PrimitiveStream = nullptr;
    return true;
}

// Judges by the blend state of pass 0 of the current technique alone. A technique that is out of
// range or has no passes counts as not transparent.
bool isNotTransparent(const CMaterial& material)
{
    const CMaterialRenderer& r = *material.getMaterialRenderer();
    const unsigned char t = material.getTechnique();
    if (t >= r.getTechniqueCount() || r.getTechnique(t).PassCount == 0)
        return true;
    return !r.getRenderPass(t, 0).RenderState.getBlendEnable();
}

} // namespace lumora::video
