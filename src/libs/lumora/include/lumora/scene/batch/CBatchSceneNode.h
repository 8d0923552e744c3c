#pragma once
// Draws a batch mesh with visibility decided per segment. Every segment is offered to the
// culler on its own (its culling data is its global id); each accepted segment registers. An
// opaque batch registers once per tick and is drawn in one call over index data whose visible
// segments were moved to the front (rebuilt only when the visible set changes). A transparent
// batch registers each visible segment in the transparent pass, so segments sort back to front
// with everything else; consecutive segments of one batch are merged into one draw.
//
// Batch geometry is in world space: boxes go to the culler untransformed. Call setup() once the
// mesh is built, and again when its batches or their index data sizes change.
#include "lumora/scene/node/IMeshSceneNode.h"
#include "lumora/scene/batch/CBatchMesh.h"
#include "lumora/video/driver/EBufferTypes.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <vector>

namespace lumora::video {
class IBuffer;
class IVideoDriver;
} // namespace lumora::video

namespace lumora::scene {

class CBatchSceneNode : public IMeshSceneNode {
public:
    // Render data of a whole-node registration: every opaque batch.
    static constexpr std::uintptr_t AllBatches = ~std::uintptr_t(0);

    struct SBatchVisibilityInfo {
        std::uint32_t RegistrationTick = 0;
        std::uint32_t DrawnTick = 0;
        std::uint32_t DrawnSegmentCount = 0;
        bool Dirty = true;
        std::vector<CBatchMesh::Segment*> VisibleSegments;
        std::uint32_t IndexCount = 0;
    };

    // A null mesh gives an empty one. usage is the working index buffer's (EBU_NONE: client
    // memory).
    CBatchSceneNode(int id, video::IVideoDriver* driver, video::E_BUFFER_USAGE usage,
                    const boost::intrusive_ptr<CBatchMesh>& mesh, bool wholeNodeRegistration, bool secondFlag);
    ~CBatchSceneNode() override;

    void serializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) const override {}
    void deserializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) override {}

    bool onRegisterSceneNode(const void* cullingData) override;
    void render(void* userData) override;
    const core::aabbox3df& getBoundingBox() const override;
    const core::aabbox3df& getTransformedBoundingBox() const override { return getBoundingBox(); }
    void getTransformedBoundingBox(const void* cullingData, core::aabbox3df& box) const override;
    void getCullingData(ICullingDataConsumer& consumer) override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(unsigned int i) const override;
    unsigned int getMaterialCount() const override;
    void setAutomaticCulling(const void*, E_CULLING_TYPE type) override { CullingType = type; }
    E_CULLING_TYPE getAutomaticCulling(const void* = nullptr) const override { return CullingType; }
    E_SCENE_NODE_TYPE getType() const override { return ESNT_BATCH; }
    boost::intrusive_ptr<ISceneNode> clone() const override { return nullptr; }
    // The mesh is fixed at construction.
    void setMesh(const boost::intrusive_ptr<IMesh>&) override {}
    const boost::intrusive_ptr<IMesh>& getMesh() const override { return MeshAsIMesh; }
    const boost::intrusive_ptr<CBatchMesh>& getBatchMesh() const { return Mesh; }

    // Sizes the visibility infos and the working buffer.
    virtual void setup();
    // Gathers the indices of batch b's visible segments from source into destination; answers
    // how many were copied.
    virtual std::uint32_t updateIndices(std::uint32_t b, video::IBuffer& destination, const video::IBuffer& source);

    std::uint32_t getTotalIndexCount(std::uint32_t b) const;
    void setupWorkingCache();
    void flushBatch(std::uint32_t b, video::IVideoDriver* driver, bool transparent);
    void renderTransparentSegment(video::IVideoDriver* driver, std::uint32_t b, std::uint32_t i);
    void invalidateVisibleIndexCache(std::uint32_t b);

    const SBatchVisibilityInfo& getVisibilityInfo(std::uint32_t b) const { return Infos[b]; }
    std::uint32_t getVisibilityInfoCount() const { return static_cast<std::uint32_t>(Infos.size()); }
    const boost::intrusive_ptr<video::IBuffer>& getWorkingBuffer() const { return WorkingBuffer; }
    // How many times an opaque index order was rebuilt (for tests and measurements).
    std::uint32_t getReorderCount() const { return ReorderCount; }
    bool getSecondFlag() const { return SecondFlag; }

private:
    boost::intrusive_ptr<CBatchMesh> Mesh;
    boost::intrusive_ptr<IMesh> MeshAsIMesh;
    E_CULLING_TYPE CullingType = EAC_FRUSTUM_BOX;
    bool WholeNodeRegistration;
    boost::intrusive_ptr<video::IBuffer> WorkingBuffer;
    video::E_BUFFER_USAGE Usage;
    boost::intrusive_ptr<video::IVideoDriver> Driver;
    std::uint32_t WholeNodeRegistrationTick = ~0u;
    bool SecondFlag;
    std::uint32_t PendingTransparentBatch = ~0u;
    std::vector<SBatchVisibilityInfo> Infos;
    std::uint32_t ReorderCount = 0;
};

} // namespace lumora::scene
