/*
 * Keeps a tree of segment lists in which attaching a child takes its segments out of the groups
 * above it, so they are not listed twice. Boxes are built from the leaves upwards through the
 * virtual iterators, so a level-of-detail group adds just the level it currently shows. That group
 * picks its level from the squared camera distance to its own box centre each time an iteration
 * begins.
 */
#include "Scene/Manager/BatchSegmentGroup.h"

#include "Core/BoxFunctions.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Manager/ManualBatchSceneNode.h"

#include <algorithm>
#include <limits>

namespace {

constexpr float Square(float v)
{
    return v * v;
}

std::vector<std::uint32_t> const& NoSegments()
{
    // One shared vector, because begin and end of an empty level are asked for separately and must
    // belong to the same container.
    static std::vector<std::uint32_t> const none;
    return none;
}

} // namespace

// Squared so that comparing needs no square root: 450 is held as 202500. From the second entry on,
// each distance is about 1.5 times the one before.
float const BatchSegmentGroupLOD::c_distancesSQ[k_numDistances] = {
    Square(0.0f),    Square(450.0f),  Square(675.0f),  Square(1012.0f), Square(1518.0f),
    Square(2278.0f), Square(3417.0f), Square(5125.0f), Square(7687.0f), Square(11531.0f)};

BatchSegmentGroup::BatchSegmentGroup() : m_box(EmptyBox()) {}

BatchSegmentGroup::~BatchSegmentGroup() = default;

void BatchSegmentGroup::AddChild(BatchSegmentGroup* child)
{
    AddChild(child, m_children.size());
}

void BatchSegmentGroup::AddChild(BatchSegmentGroup* child, std::size_t index)
{
    // Index 3 in a group with one child grows the list to four and leaves slots 1 and 2 null, so
    // walks over the children must expect null entries.
    if (m_children.size() < index + 1)
        m_children.resize(index + 1, nullptr);
    m_children[index] = child;
    // A level or dynamic node that produced no segment has no group: the index stays empty.
    if (!child)
        return;
    child->m_parent = this;
    // Starts at this group, not at the child, whose list is the one being read and has to stay
    // intact.
    RemoveSegments(child->m_segments);
}

void BatchSegmentGroup::RemoveSegments(std::vector<std::uint32_t> const& segments)
{
    for (BatchSegmentGroup* g = this; g; g = g->m_parent) {
        auto& own = g->m_segments;
        own.erase(std::remove_if(own.begin(), own.end(),
                                 [&](std::uint32_t s) {
                                     return std::find(segments.begin(), segments.end(), s) != segments.end();
                                 }),
                  own.end());
    }
}

void BatchSegmentGroup::ComputeBoundingBox(ManualBatchSceneNode& batchNode)
{
    m_box = EmptyBox();
    bool any = false;
    // Taken in its own statement before SegmentsEnd: the call may switch the level, and iterators
    // of two different levels would not form a range.
    SegmentIterator const begin = SegmentsBegin();
    for (SegmentIterator s = begin, end = SegmentsEnd(); s != end; ++s) {
        lumora::core::aabbox3df const box = batchNode.ComputeSegmentBoundingBox(*s);
        if (!any)
            m_box = box;
        else
            m_box.addInternalBox(box);
        any = true;
    }
    // A level-of-detail group yields no children here, so its level groups' own boxes are not
    // computed.
    for (ChildIterator c = ChildrenBegin(), end = ChildrenEnd(); c != end; ++c) {
        if (!*c)
            continue;
        (*c)->ComputeBoundingBox(batchNode);
        if (!(*c)->HasBox())
            continue;
        if (!any)
            m_box = (*c)->m_box;
        else
            m_box.addInternalBox((*c)->m_box);
        any = true;
    }
    if (any)
        m_box.getEdges(m_corners.data());
}

BatchSegmentGroup const* BatchSegmentGroupLOD::CurrentLevelGroup() const
{
    if (m_currentLevel < 0 || static_cast<std::size_t>(m_currentLevel) >= m_children.size())
        return nullptr;
    return m_children[static_cast<std::size_t>(m_currentLevel)];
}

BatchSegmentGroup::SegmentIterator BatchSegmentGroupLOD::SegmentsBegin()
{
    UpdateLOD();
    BatchSegmentGroup const* level = CurrentLevelGroup();
    // An empty level shows nothing.
    return level ? level->GetSegments().begin() : NoSegments().begin();
}

BatchSegmentGroup::SegmentIterator BatchSegmentGroupLOD::SegmentsEnd() const
{
    BatchSegmentGroup const* level = CurrentLevelGroup();
    return level ? level->GetSegments().end() : NoSegments().end();
}

void BatchSegmentGroupLOD::SelectLevelByDistanceSQ(float distanceSQ)
{
    // Searches from the farthest level down; levels past the tenth have no distance and are not
    // chosen. A squared distance of 500000 fails level 3 (1024144) and passes level 2 (455625); if
    // slot 2 is null, level 1 is taken.
    int const last = std::min(static_cast<int>(m_children.size()), k_numDistances) - 1;
    for (int k = last; k >= 0; --k) {
        if (m_children[static_cast<std::size_t>(k)] && c_distancesSQ[k] <= distanceSQ) {
            m_currentLevel = k;
            return;
        }
    }
}

void BatchSegmentGroupLOD::UpdateLOD()
{
    float const d = m_sceneManager ? m_sceneManager->GetDistanceSQForLOD(m_box.getCenter(), true) : -1.0f;
    if (d < 0.0f)
        SelectLevel(0);
    else
        SelectLevelByDistanceSQ(d);
}
