#pragma once
// The draw order of a subtree as a tree of records: a group (kind 1) begins with a leaf
// (kind 0) for its own node, followed by one record per child. Records come from
// memory::RenderTreePool through allocate() and go back with release(), which also releases
// the records below.
#include <vector>

namespace lumora::scene {

class ISceneNode;

struct SRenderTree {
    enum E_KIND : int { EK_LEAF = 0, EK_GROUP = 1 };

    int Kind = EK_LEAF;
    ISceneNode* Node = nullptr;
    std::vector<SRenderTree*> Children;

    static SRenderTree* allocate();
    static void release(SRenderTree* tree);
};

} // namespace lumora::scene
