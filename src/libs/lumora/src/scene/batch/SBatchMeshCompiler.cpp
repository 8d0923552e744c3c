/*
 * Turns the draws gathered by a CBatchDriver into the batches of a CBatchMesh. The compiler
 * installs itself as that driver's three callbacks: the start call opens an entry in BatchInfos
 * with a cloned material, the segment call records a vertex and index range, and the end call
 * copies the closed batch into buffers of its own. postProcess then hands the entries to the mesh.
 * The steps share Failed: once a segment or batch is refused it stays set, and no mesh is built.
 */
#include "lumora/scene/batch/SBatchMeshCompiler.h"

#include "lumora/core/ILogger.h"
#include "lumora/os/Printer.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/batch/BatchUtilities.h"
#include "lumora/video/batch/CBatchDriver.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/mesh/CAppendMeshBuffer.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace lumora::scene {

namespace {

constexpr std::uint32_t MaxBatchVertices = 65535;

} // namespace

SBatchMeshCompiler::SBatchMeshCompiler(video::IVideoDriver* driver, CSceneManager* sceneManager, CBatchMesh* mesh,
                                       std::uint32_t vertexBufferBytes, std::uint32_t indexBufferBytes,
                                       ISegmentCompileCallback* segmentCallback, IEndOfBatchCallback* endCallback,
                                       IStartOfBatchCallback* startCallback)
    : Driver(driver),
      BatchDriver(new video::CBatchDriver(vertexBufferBytes, indexBufferBytes, driver, sceneManager)),
      SceneManager(sceneManager),
      UserSegment(segmentCallback),
      UserEnd(endCallback),
      UserStart(startCallback),
      Mesh(mesh)
{
    BatchDriver->setStartOfBatchCallback(this);
    BatchDriver->setEndOfBatchCallback(this);
    BatchDriver->setSegmentCompileCallback(this);
}

// The callbacks are cleared before the batch driver is released, so nothing it does while shutting
// down can call into a compiler that is being destroyed.
SBatchMeshCompiler::~SBatchMeshCompiler()
{
    BatchInfos.clear();
    if (BatchDriver) {
        BatchDriver->setStartOfBatchCallback(nullptr);
        BatchDriver->setEndOfBatchCallback(nullptr);
        BatchDriver->setSegmentCompileCallback(nullptr);
    }
    BatchDriver.reset();
    Driver.reset();
}

// The entry is added even if the material is missing or cannot be cloned; its Material then stays
// unset and the following segments still have a batch to join. The totals restart because ranges
// count from the start of each batch.
void SBatchMeshCompiler::operator()(const boost::intrusive_ptr<video::CMaterial>& material)
{
    if (UserStart != nullptr)
        (*UserStart)(material);
    BatchInfos.emplace_back();
    VertexTotal = 0;
    IndexTotal = 0;
    if (!material || !material->getMaterialRenderer())
        return;
    const video::CMaterialRenderer& renderer = *material->getMaterialRenderer();
    video::IVideoDriver* driver = renderer.getDriver() != nullptr ? renderer.getDriver() : Driver.get();
    video::CMaterialRendererManager* manager = driver != nullptr ? driver->getMaterialRendererManager() : nullptr;
    if (manager == nullptr)
        return;
    const std::string name = manager->getUniqueName(renderer.getName());
    boost::intrusive_ptr<video::CMaterialRenderer> clone =
        core::cloneMaterialRenderer(renderer, material->getTechnique(), *manager, name.c_str());
    if (!clone) {
        os::Printer::log("Batch compiler: the batch renderer could not be cloned", name.c_str(), ELL_ERROR);
        return;
    }
    clone->initParametersToIdentity();
    static const char Letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string materialName;
    const char* base = material->getName();
    if (base != nullptr && base[0] != '\0') {
        materialName = base;
        materialName += '_';
    }
    // The random characters make equal names unlikely when several batches come from one material,
    // but do not rule them out. A material named stone gives stone_ plus ten characters; an
    // unnamed one gives the ten alone.
    for (int i = 0; i < 10; ++i)
        materialName += Letters[std::rand() % 62];
    boost::intrusive_ptr<video::CMaterial> batchMaterial = video::CMaterial::allocate(clone, materialName.c_str());
    if (batchMaterial)
        core::copyMaterialParameters(*batchMaterial, *material);
    BatchInfos.back().Material = batchMaterial;
}

void SBatchMeshCompiler::operator()(const SCompileInfo& info)
{
    std::uint16_t flags = info.Flags;
    if (UserSegment != nullptr) {
        // The callback gets a copy whose SegmentIndex is the number this segment will have if
        // accepted, and only Flags is taken back. It runs before the checks, so it also sees
        // segments that are then refused.
        SCompileInfo copy = info;
        copy.SegmentIndex = SegmentCount;
        (*UserSegment)(copy);
        flags = copy.Flags;
    }
    if (BatchInfos.empty() || info.PrimitiveStream == nullptr) {
        os::Printer::log("Batch compiler: a segment arrived outside a batch; left out", ELL_ERROR);
        Failed = true;
        return;
    }
    const video::CPrimitiveStream& p = *info.PrimitiveStream;
    // A reversed range counts as empty rather than wrapping to a huge unsigned number.
    const std::uint32_t nv = p.VertexEnd >= p.VertexStart ? p.VertexEnd - p.VertexStart : 0;
    const std::uint32_t ni = p.IndexCount;
    // Ranges are 16-bit: a batch past 65535 vertices would wrap its indices.
    if (VertexTotal + nv > MaxBatchVertices) {
        os::Printer::log("Batch compiler: a batch would pass 65535 vertices; the compile is refused", ELL_ERROR);
        Failed = true;
        return;
    }
    SSegmentConstructInfo record;
    record.GlobalSegmentId = SegmentCount++;
    // The limit above keeps these casts exact; a total of 70000 would be stored as 4464. Ranges
    // exclude their end: after a segment of 4 vertices and 6 indices, the next starts at vertex 4
    // and index 6.
    record.VertexStart = static_cast<std::uint16_t>(VertexTotal);
    record.VertexEnd = static_cast<std::uint16_t>(VertexTotal + nv);
    record.IndexStart = IndexTotal;
    record.IndexEnd = IndexTotal + ni;
    VertexTotal += nv;
    IndexTotal += ni;
    record.Flags = flags;
    const ISceneNode* node = static_cast<const ISceneNode*>(info.Node);
    if (info.MeshBuffer && info.MeshBuffer->getLastFlag() != 0 && node != nullptr) {
        // Produced at run time (skinned, morphed): the driver writes it into the batch.
        record.Source = const_cast<CMeshBuffer*>(info.MeshBuffer.get());
        // This is a pointer to the node's box, not a copy, so the box has to outlive every use of
        // the pointer.
        record.SourceBox = const_cast<core::aabbox3df*>(&node->getBoundingBox());
    }
    // Only the low 16 bits are kept, so layer -1 is stored as 0xFFFF.
    record.RenderingLayer =
        node != nullptr ? static_cast<std::uint16_t>(node->getRenderingLayer() & 0xFFFF) : 0;
    BatchInfos.back().Segments.push_back(record);
}

// The batch is copied at its used size, so the new buffers carry none of the append buffer's spare
// room. Each early return sets Failed and leaves this entry without a MeshBuffer.
void SBatchMeshCompiler::operator()(const CAppendMeshBuffer& buffer, const boost::intrusive_ptr<video::CMaterial>& material)
{
    if (UserEnd != nullptr)
        (*UserEnd)(buffer, material);
    VertexTotal = 0;
    IndexTotal = 0;
    if (BatchInfos.empty() || !Driver) {
        Failed = true;
        return;
    }
    const std::uint32_t vertexBytes = buffer.getUsedVertexBytes();
    const std::uint32_t indexBytes = buffer.getUsedIndexBytes();
    const std::uint32_t stride = buffer.getVertexStride();
    if (stride == 0 || !buffer.getVertexBuffer() || !buffer.getIndexBuffer()) {
        Failed = true;
        return;
    }
    auto* vertexData = new unsigned char[vertexBytes != 0 ? vertexBytes : 1];
    auto* indexData = new unsigned char[indexBytes != 0 ? indexBytes : 1];
    boost::intrusive_ptr<video::IBuffer> vb =
        Driver->createBuffer(video::EBT_VERTEX, video::EBU_NONE, vertexBytes, vertexData, true);
    boost::intrusive_ptr<video::IBuffer> ib =
        Driver->createBuffer(video::EBT_INDEX, video::EBU_NONE, indexBytes, indexData, true);
    if (!vb || !ib) {
        Failed = true;
        return;
    }
    {
        const boost::intrusive_ptr<const video::IBuffer> fromV = buffer.getVertexBuffer();
        const boost::intrusive_ptr<const video::IBuffer> fromI = buffer.getIndexBuffer();
        video::SMapBufferRead srcV(fromV, video::EBRMA_READ);
        video::SMapBufferRead srcI(fromI, video::EBRMA_READ);
        video::SMapBufferWrite dstV(vb, video::EBMA_WRITE);
        video::SMapBufferWrite dstI(ib, video::EBMA_WRITE);
        if (!srcV.get() || !srcI.get() || !dstV.get() || !dstI.get()) {
            os::Printer::log("Batch compiler: a closed batch could not be mapped; the compile is refused", ELL_ERROR);
            Failed = true;
            return;
        }
        std::memcpy(dstV.get(), srcV.get(), vertexBytes);
        std::memcpy(dstI.get(), srcI.get(), indexBytes);
    }
    boost::intrusive_ptr<video::CVertexStreams> streams = buffer.allocateConfiguredVertexStreams(vb);
    if (!streams) {
        Failed = true;
        return;
    }
    streams->setVertexCount(vertexBytes / stride);
    // An index size of 0 is taken as 2 bytes, matching the 16-bit type given to the stream: 600
    // used bytes then make 300 indices.
    const std::uint32_t indexSize = buffer.getIndexSize() != 0 ? buffer.getIndexSize() : 2;
    BatchInfos.back().MeshBuffer = new CMeshBuffer(
        streams, video::CPrimitiveStream(ib, 0, indexBytes / indexSize, 0, vertexBytes / stride, video::EIT_16BIT,
                                         video::EPT_TRIANGLES));
}

// Constructed becomes true only if no step failed and the mesh accepts the batches; without a mesh
// it stays false and nothing is logged. The entries are cleared on every path, so this has to be
// the last step of a compile.
void SBatchMeshCompiler::postProcess()
{
    Constructed = false;
    if (Mesh != nullptr) {
        if (Failed)
            os::Printer::log("Batch compiler: the compile had refused draws; no batch mesh is built", ELL_ERROR);
        else
            Constructed = Mesh->construct(BatchInfos, SegmentCount, Driver.get());
    }
    BatchInfos.clear();
}

} // namespace lumora::scene
