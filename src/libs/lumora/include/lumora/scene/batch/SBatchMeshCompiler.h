#pragma once
// Turns the static geometry of a set of nodes into one batch mesh. It merges nothing itself: it
// owns a batch driver, records what the driver reports (a batch opens, a draw was appended, a
// batch closes), copies each closed batch into buffers of exactly its size, and hands the
// result to the batch mesh's construct. The scene manager's compile drives a run:
//     SBatchMeshCompiler compiler(driver, &manager, mesh.get(), 5 << 20, 1 << 20);
//     manager.compile(root, &compiler);
// Each batch gets a private single-technique clone of its renderer and a private material.
#include "lumora/scene/batch/CBatchMesh.h"
#include "lumora/video/batch/IBatchCompiler.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <vector>

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::scene {

class CSceneManager;

class SBatchMeshCompiler : public IBatchCompiler {
public:
    // The two sizes are the byte capacities of the batch driver's append buffer, so the largest
    // batch. The callbacks (may be null) and the mesh must outlive the compiler.
    SBatchMeshCompiler(video::IVideoDriver* driver, CSceneManager* sceneManager, CBatchMesh* mesh,
                       std::uint32_t vertexBufferBytes, std::uint32_t indexBufferBytes,
                       ISegmentCompileCallback* segmentCallback = nullptr, IEndOfBatchCallback* endCallback = nullptr,
                       IStartOfBatchCallback* startCallback = nullptr);
    ~SBatchMeshCompiler() override;
    SBatchMeshCompiler(const SBatchMeshCompiler&) = delete;
    SBatchMeshCompiler& operator=(const SBatchMeshCompiler&) = delete;

    // Segment compile.
    void operator()(const SCompileInfo& info) override;
    // End of batch.
    void operator()(const CAppendMeshBuffer& buffer, const boost::intrusive_ptr<video::CMaterial>& material) override;
    // Start of batch.
    void operator()(const boost::intrusive_ptr<video::CMaterial>& material) override;
    // Builds the target mesh; a run whose records could not be kept (see failed()) builds
    // nothing.
    void postProcess() override;
    video::CBatchDriver* getBatchDriver() override { return BatchDriver.get(); }

    const std::vector<SBatchMetaInfo>& getBatchInfos() const { return BatchInfos; }
    CSceneManager* getSceneManager() const { return SceneManager; }
    std::uint32_t getSegmentCount() const { return SegmentCount; }
    // True once a draw was refused (a batch past 16-bit ranges, or a draw with no open batch).
    bool failed() const { return Failed; }
    // The result of the last construct.
    bool constructed() const { return Constructed; }

private:
    boost::intrusive_ptr<video::IVideoDriver> Driver;
    boost::intrusive_ptr<video::CBatchDriver> BatchDriver;
    CSceneManager* SceneManager;
    std::vector<SBatchMetaInfo> BatchInfos;
    ISegmentCompileCallback* UserSegment;
    IEndOfBatchCallback* UserEnd;
    IStartOfBatchCallback* UserStart;
    std::uint32_t SegmentCount = 0;
    std::uint32_t VertexTotal = 0;
    std::uint32_t IndexTotal = 0;
    CBatchMesh* Mesh;
    bool Failed = false;
    bool Constructed = false;
};

} // namespace lumora::scene
