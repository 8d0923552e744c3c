/*
 * Sorts a mesh's triangles into a tree of nested boxes, so that box and line queries can skip
 * whole branches whose bounds they miss. The constructor splits a copy of the base selector's
 * triangle list recursively, and a triangle that fits in no octant stays at the node above. A
 * query first fills the inherited query fields through beginQuery and then setQueryBox or
 * setQueryLine; the recursive walk reads them. Those fields are shared, so a second query on the
 * same selector replaces the first one's.
 */
#include "lumora/scene/collision/COctTreeTriangleSelector.h"

#include "lumora/os/Printer.h"
#include "lumora/os/Timer.h"

namespace lumora::scene {

COctTreeTriangleSelector::SOctTreeNode::~SOctTreeNode()
{
    for (SOctTreeNode*& child : Children) {
        delete child;
        child = nullptr;
    }
}

COctTreeTriangleSelector::COctTreeTriangleSelector(const boost::intrusive_ptr<const IMesh>& mesh,
                                                   const ISceneNode* node, int splitThreshold,
                                                   bool bakeTransformation)
    : CTriangleSelector(mesh, node, bakeTransformation), SplitThreshold(splitThreshold)
{
    if (Triangles.empty())
        return;
    const std::uint32_t start = os::Timer::getRealTime();
    RootNode = new SOctTreeNode;
    // A copy: splitting takes triangles out of the node's list, while the inherited list keeps the
    // full set.
    RootNode->Triangles = Triangles;
    constructOctTree(RootNode);
    const std::uint32_t end = os::Timer::getRealTime();
    os::Printer::logf(ELL_INFORMATION, "Needed %ums to create OctTreeTriangleSelector.(%d nodes, %u polys)",
                      end - start, NodeCount, static_cast<unsigned>(Triangles.size()));
}

COctTreeTriangleSelector::~COctTreeTriangleSelector()
{
    delete RootNode;
}

// The node's list must not be empty, since front() is read; the constructor and the fits test
// below see to that. Bounds are taken before triangles move down, so they enclose the whole
// subtree.
void COctTreeTriangleSelector::constructOctTree(SOctTreeNode* node)
{
    ++NodeCount;
    node->Bounds.reset(node->Triangles.front().pointA);
    for (const core::triangle3df& t : node->Triangles) {
        node->Bounds.addInternalPoint(t.pointA);
        node->Bounds.addInternalPoint(t.pointB);
        node->Bounds.addInternalPoint(t.pointC);
    }
    const core::vector3df extent = node->Bounds.getExtent();
    const bool empty = extent.X <= 1e-6f && extent.Y <= 1e-6f && extent.Z <= 1e-6f;
    // A negative threshold acts as 0. A set shrunk to a point stays a leaf, because its box cannot
    // be divided.
    if (empty || node->Triangles.size() <= static_cast<std::size_t>(SplitThreshold < 0 ? 0 : SplitThreshold))
        return;

    const core::vector3df centre = node->Bounds.getCenter();
    core::vector3df corners[8];
    node->Bounds.getEdges(corners);
    const std::size_t total = node->Triangles.size();

    for (int i = 0; i < 8; ++i) {
        core::aabbox3df octant(centre);
        octant.addInternalPoint(corners[i]);
        // Where rounding makes the centre fall on a face of the bounds, one octant can span
        // them whole; a child given every triangle would split the same way for ever.
        std::size_t fits = 0;
        for (const core::triangle3df& t : node->Triangles)
            if (octant.isPointInside(t.pointA) && octant.isPointInside(t.pointB) && octant.isPointInside(t.pointC))
                ++fits;
        // total is the count before the first octant took its share. Of 10 triangles, octant 0 may
        // take 4 and octant 1 the other 6: 6 is not 10, so that child is still made. Each child is
        // smaller than its parent, which ends the recursion.
        if (fits == 0 || fits == total)
            continue;

        auto* child = new SOctTreeNode;
        child->Triangles.reserve(fits);
        TriangleArray keep;
        keep.reserve(node->Triangles.size() - fits);
        for (const core::triangle3df& t : node->Triangles) {
            if (octant.isPointInside(t.pointA) && octant.isPointInside(t.pointB) && octant.isPointInside(t.pointC))
                child->Triangles.push_back(t);
            else
                keep.push_back(t);
        }
        // Taken triangles leave the list before the next octant is tried, so one that fits two
        // octants goes to the first alone.
        node->Triangles.swap(keep);
        node->Children[i] = child;
        constructOctTree(child);
    }
}

void COctTreeTriangleSelector::getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                                            const core::aabbox3df& box, const core::matrix4* transform) const
{
    outTriangleCount = 0;
    if (!beginQuery(triangles, arraySize, transform) || !setQueryBox(box))
        return;
    if (RootNode != nullptr)
        getTrianglesFromOctTreeBox(RootNode);
    outTriangleCount = QueryOutputCount;
}

void COctTreeTriangleSelector::getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                                            const core::line3df& line, const core::matrix4* transform) const
{
    outTriangleCount = 0;
    if (!beginQuery(triangles, arraySize, transform) || !setQueryLine(line))
        return;
    if (RootNode != nullptr)
        getTrianglesFromOctTreeLine(RootNode);
    outTriangleCount = QueryOutputCount;
}

void COctTreeTriangleSelector::getTrianglesFromOctTreeBox(const SOctTreeNode* node) const
{
    if (!QueryBox.intersectsWithBox(node->Bounds))
        return;
    for (const core::triangle3df& t : node->Triangles)
        if (!isOutsideQueryBox(t) && writeTriangle(t))
            return;
    for (const SOctTreeNode* child : node->Children) {
        if (child == nullptr)
            continue;
        getTrianglesFromOctTreeBox(child);
        // The recursive call returns nothing, so a full output array is noticed here by its count.
        if (QueryOutputCount >= QueryOutputSize)
            return;
    }
}

void COctTreeTriangleSelector::getTrianglesFromOctTreeLine(const SOctTreeNode* node) const
{
    if (!QueryBox.intersectsWithBox(node->Bounds) || !node->Bounds.intersectsWithLine(QueryLine))
        return;
    // writeTriangle stands last because it stores the triangle; both tests must pass first.
    for (const core::triangle3df& t : node->Triangles)
        if (!isOutsideQueryBox(t) && isCrossedByQueryLine(t) && writeTriangle(t))
            return;
    for (const SOctTreeNode* child : node->Children) {
        if (child == nullptr)
            continue;
        getTrianglesFromOctTreeLine(child);
        if (QueryOutputCount >= QueryOutputSize)
            return;
    }
}

} // namespace lumora::scene
