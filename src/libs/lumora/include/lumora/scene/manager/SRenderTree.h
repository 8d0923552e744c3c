#pragma once
// The draw order of a subtree as a tree of records: a group (kind 1) begins with a leaf
// (kind 0) for its own node, followed by one record per child. Records come from
// memory::RenderTreePool through allocate() and go back with release(), which also releases
// the records below.
#include <vector>

namespace lumora::scene {

class ISceneNode;

struct SRenderTree {
    // A level-of-detail group holds two records: the coarse form, then its finer replacement.
    enum E_KIND : int { EK_LEAF = 0, EK_GROUP = 1, EK_LOD_GROUP = 2 };

    int Kind = EK_LEAF;
    ISceneNode* Node = nullptr;
    std::vector<SRenderTree*> Children;

    static SRenderTree* allocate();
    static void release(SRenderTree* tree);
};

} // namespace lumora::scene
