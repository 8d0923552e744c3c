#pragma once
// A triangle selector for large static geometry: the mesh's triangles are also sorted into an
// octree, so box and line queries visit only the nodes they reach. Results then come in walk
// order (a node's own triangles, then its children in octant order), not in stored order; the
// count and the all-triangles query use the flat list.
#include "lumora/scene/collision/CTriangleSelector.h"

namespace lumora::scene {

class COctTreeTriangleSelector : public CTriangleSelector {
public:
    struct SOctTreeNode {
        SOctTreeNode() : Bounds(core::vector3df(kMax, kMax, kMax), core::vector3df(-kMax, -kMax, -kMax)) {}
        ~SOctTreeNode();
        SOctTreeNode(const SOctTreeNode&) = delete;
        SOctTreeNode& operator=(const SOctTreeNode&) = delete;

        TriangleArray Triangles;
        // By octant: bit 2 the high x half, bit 0 the high y half, bit 1 the high z half.
        SOctTreeNode* Children[8] = {};
        core::aabbox3df Bounds;

    private:
        static constexpr float kMax = 3.402823466e+38f;
    };

    // A node holding more than splitThreshold triangles is split.
    COctTreeTriangleSelector(const boost::intrusive_ptr<const IMesh>& mesh, const ISceneNode* node,
                             int splitThreshold, bool bakeTransformation);
    ~COctTreeTriangleSelector() override;
    COctTreeTriangleSelector(const COctTreeTriangleSelector&) = delete;
    COctTreeTriangleSelector& operator=(const COctTreeTriangleSelector&) = delete;

    using CTriangleSelector::getTriangles;
    void getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount, const core::aabbox3df& box,
                      const core::matrix4* transform) const override;
    void getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                      const core::line3df& line, const core::matrix4* transform) const override;

    int getNodeCount() const { return NodeCount; }
    int getSplitThreshold() const { return SplitThreshold; }
    // Null for a selector without triangles.
    const SOctTreeNode* getRootNode() const { return RootNode; }

protected:
    void constructOctTree(SOctTreeNode* node);
    void getTrianglesFromOctTreeBox(const SOctTreeNode* node) const;
    void getTrianglesFromOctTreeLine(const SOctTreeNode* node) const;

    SOctTreeNode* RootNode = nullptr;
    int NodeCount = 0;
    int SplitThreshold;
};

} // namespace lumora::scene
