#pragma once
// The batch segments that came from one scene node and its subtree, less those handed to child
// groups. Rooms hold one group each, with child groups for their level-of-detail nodes and
// batched dynamic nodes. The batch node owns every group; a group owns neither its parent nor
// its children.
//
// Iterate segments with SegmentsBegin before SegmentsEnd: a level-of-detail group refreshes its
// level in SegmentsBegin, and SegmentsEnd then answers for that level.
#include "lumora/core/aabbox3d.h"
#include "lumora/core/vector3d.h"

#include <array>
#include <cstdint>
#include <vector>

class CustomSceneManager;
class ManualBatchSceneNode;

class BatchSegmentGroup {
public:
    using SegmentIterator = std::vector<std::uint32_t>::const_iterator;
    using ChildIterator = std::vector<BatchSegmentGroup*>::const_iterator;

    BatchSegmentGroup();
    virtual ~BatchSegmentGroup();
    BatchSegmentGroup(BatchSegmentGroup const&) = delete;
    BatchSegmentGroup& operator=(BatchSegmentGroup const&) = delete;

    virtual ChildIterator ChildrenBegin() const { return m_children.begin(); }
    virtual ChildIterator ChildrenEnd() const { return m_children.end(); }
    virtual SegmentIterator SegmentsBegin() { return m_segments.begin(); }
    virtual SegmentIterator SegmentsEnd() const { return m_segments.end(); }

    void AddSegment(std::uint32_t segment) { m_segments.push_back(segment); }
    // Puts child at index (the next free index without one): the child's segments leave this
    // group and its ancestors. A null child only reserves the index.
    void AddChild(BatchSegmentGroup* child);
    void AddChild(BatchSegmentGroup* child, std::size_t index);
    // Drops the listed segments here and in every ancestor, keeping the order of the others.
    void RemoveSegments(std::vector<std::uint32_t> const& segments);
    // The box of the segments (as iterated) and of the children's boxes; a group without any
    // keeps an empty box.
    void ComputeBoundingBox(ManualBatchSceneNode& batchNode);

    BatchSegmentGroup* GetParent() const { return m_parent; }
    std::vector<BatchSegmentGroup*> const& GetChildren() const { return m_children; }
    std::vector<std::uint32_t> const& GetSegments() const { return m_segments; }
    lumora::core::aabbox3df const& GetBox() const { return m_box; }
    bool HasBox() const { return m_box.MinEdge.X <= m_box.MaxEdge.X; }

protected:
    BatchSegmentGroup* m_parent = nullptr;
    std::vector<BatchSegmentGroup*> m_children;
    std::vector<std::uint32_t> m_segments;
    lumora::core::aabbox3df m_box;
    std::array<lumora::core::vector3df, 8> m_corners{};
};

// A group whose children are the levels of one level-of-detail node (child k is level k): it
// shows the segments of the level the camera distance picks, and no children.
class BatchSegmentGroupLOD : public BatchSegmentGroup {
public:
    static constexpr int k_numDistances = 10;
    // Squared camera distances from which each level may be used.
    static float const c_distancesSQ[k_numDistances];

    explicit BatchSegmentGroupLOD(CustomSceneManager* sceneManager) : m_sceneManager(sceneManager) {}

    ChildIterator ChildrenBegin() const override { return m_children.end(); }
    SegmentIterator SegmentsBegin() override;
    SegmentIterator SegmentsEnd() const override;

    void SelectLevel(int level) { m_currentLevel = level; }
    // The highest existing level whose distance the squared distance reaches; otherwise the
    // level stays.
    void SelectLevelByDistanceSQ(float distanceSQ);
    // By the camera's distance to the box centre; level 0 without a usable distance.
    void UpdateLOD();
    int GetCurrentLevel() const { return m_currentLevel; }

private:
    BatchSegmentGroup const* CurrentLevelGroup() const;

    CustomSceneManager* m_sceneManager;
    int m_currentLevel = 0;
};
