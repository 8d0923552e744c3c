#pragma once
// The room batch ("RoomBatch"): one engine batch node holding the static geometry of every room
// and of the pooled objects marked for batching. While the scene manager compiles, the compile
// callback records for every scene node the segments that came from its subtree; rooms and
// objects then claim the groups they draw through, EndCompilation drops the unclaimed ones and
// boxes the rest. During play a claimed group's segments are registered one by one.
//
// Calling order: construct, compile with a ManualBatchCompileCallback, setup, add to the scene,
// claims (rooms, objects), EndCompilation.
#include "Scene/Manager/BatchSegmentGroup.h"

#include "lumora/scene/batch/CBatchSceneNode.h"
#include "lumora/video/batch/IBatchCompiler.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CustomSceneManager;

class ManualBatchSceneNode : public lumora::scene::CBatchSceneNode {
public:
    struct SegmentMapElement {
        std::unique_ptr<BatchSegmentGroup> m_group;
        // Some room, portal or object claimed the group.
        bool m_reserved = false;
    };

    ManualBatchSceneNode(int id, lumora::video::IVideoDriver* driver,
                         boost::intrusive_ptr<lumora::scene::CBatchMesh> const& mesh);
    ~ManualBatchSceneNode() override;

    // Engine set-up, then the game's parameters on every batch material.
    void setup() override;

    // The compile callback's record: segment came from node (and so from its ancestors).
    void RecordSegment(lumora::scene::ISceneNode* node, std::uint32_t segment);
    // The node's group without claiming it; null when the node produced no segment.
    BatchSegmentGroup* GetSegmentGroup(lumora::scene::ISceneNode const* node) const;
    // Claims the node's group; a replacement takes its place (the recorded group is destroyed).
    // Null, and nothing changes, for a node that produced no segment.
    BatchSegmentGroup* ReserveSegmentGroup(lumora::scene::ISceneNode const* node,
                                           std::unique_ptr<BatchSegmentGroup> replacement);
    void FreeUnreservedSegmentGroup();
    void EndCompilation();
    // The segment's box; its eight corners are kept for the frame's culling.
    lumora::core::aabbox3df ComputeSegmentBoundingBox(std::uint32_t segment);
    std::array<lumora::core::vector3df, 8> const* GetSegmentCorners(std::uint32_t segment) const;

    bool IsCompiled() const { return m_compiled; }
    int GetVBOSize() const { return m_vboSize; }
    // One byte per batch: 1 draws the batch again with the glow (or heat) look.
    void SetBatchGlow(std::uint32_t batch, bool on);
    bool IsBatchGlow(std::uint32_t batch) const { return batch < m_batchGlow.size() && m_batchGlow[batch] != 0; }
    void SetBatchHeat(std::uint32_t batch, bool on);
    bool IsBatchHeat(std::uint32_t batch) const { return batch < m_batchHeat.size() && m_batchHeat[batch] != 0; }

private:
    static bool s_useVertexBufferObjects;

    std::map<lumora::scene::ISceneNode const*, SegmentMapElement> m_segmentGroups;
    std::vector<std::uint8_t> m_batchGlow;
    std::vector<std::uint8_t> m_batchHeat;
    std::vector<std::array<lumora::core::vector3df, 8>> m_segmentCorners;
    bool m_compiled = false;
    int m_vboSize = 0;
};

// Reports each compiled segment, with the node being compiled, to the batch node.
class ManualBatchCompileCallback : public lumora::scene::ISegmentCompileCallback {
public:
    ManualBatchCompileCallback(CustomSceneManager* sceneManager, ManualBatchSceneNode* batchNode)
        : m_sceneManager(sceneManager), m_batchNode(batchNode)
    {
    }
    void operator()(lumora::scene::SCompileInfo const& info) override;

private:
    CustomSceneManager* m_sceneManager;
    ManualBatchSceneNode* m_batchNode;
};
