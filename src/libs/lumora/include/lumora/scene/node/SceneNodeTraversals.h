#pragma once
// Walks over a node's subtree in depth-first pre-order, without recursion and without
// allocating: only parent pointers and the sibling links of the child lists are followed, so
// the stack use is constant whatever the depth.
//
// A walk applies a rule to each node it reaches: visit (act, then descend), skip (do not
// descend) or stop (end at once). leave() runs for each visited node after its whole subtree
// (a leaf right after its visit, the root last). traverse() answers the number of nodes
// reached, visited or skipped; nodes inside a skipped subtree are not reached.
//
// The rule must not attach or detach nodes of the subtree being walked.
#include "lumora/scene/node/ISceneNode.h"

#include <vector>

namespace lumora::scene {

enum class EWalkStep { Visit, Skip, Stop };

template <class Rule>
int walkSubtree(ISceneNode* root, Rule& rule)
{
    if (root == nullptr)
        return 0;
    int reached = 0;
    ISceneNode* node = root;
    for (;;) {
        ++reached;
        const EWalkStep step = rule.reach(node);
        if (step == EWalkStep::Stop)
            return reached;
        if (step == EWalkStep::Visit) {
            if (!node->getChildren().empty()) {
                node = const_cast<ISceneNode*>(&node->getChildren().front());
                continue;
            }
            rule.leave(node);
        }
        // Move on to the next sibling, climbing while there is none; never beyond the root.
        for (;;) {
            if (node == root)
                return reached;
            ISceneNode* parent = node->getParent();
            auto next = SceneNodeList::s_iterator_to(*node);
            ++next;
            if (next != parent->getChildren().end()) {
                node = const_cast<ISceneNode*>(&*next);
                break;
            }
            node = parent;
            rule.leave(node);
        }
    }
}

// Rules without a leave step.
struct STraversalNoLeave {
    void leave(ISceneNode*) {}
};

struct SUpdateTimeTraversal : STraversalNoLeave {
    float Time = 0.0f;

    explicit SUpdateTimeTraversal(float time = 0.0f) : Time(time) {}
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

struct SAnimateAndUpdateAbsolutePositionTraversal {
    float Time = 0.0f;

    explicit SAnimateAndUpdateAbsolutePositionTraversal(float time = 0.0f) : Time(time) {}
    EWalkStep reach(ISceneNode* node);
    void leave(ISceneNode* node) { node->setFlag(ISceneNode::EF_TRANSFORM_CHANGED, false); }
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

struct SUpdateAbsolutePositionTraversal {
    EWalkStep reach(ISceneNode* node);
    void leave(ISceneNode* node) { node->setFlag(ISceneNode::EF_TRANSFORM_CHANGED, false); }
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

struct SSetAsShadowCasterTraversal : STraversalNoLeave {
    bool Value = false;

    explicit SSetAsShadowCasterTraversal(bool value = false) : Value(value) {}
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

// Single-result searches: Result is a plain pointer (no reference taken), null when nothing
// matched.
template <class Key>
struct SGetSceneNodeTraversal : STraversalNoLeave {
    ISceneNode* Result = nullptr;
    Key Sought;

    explicit SGetSceneNodeTraversal(Key sought) : Sought(sought) {}
};

struct SGetSceneNodeFromIDTraversal : SGetSceneNodeTraversal<int> {
    using SGetSceneNodeTraversal::SGetSceneNodeTraversal;
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

struct SGetSceneNodeFromTypeTraversal : SGetSceneNodeTraversal<E_SCENE_NODE_TYPE> {
    using SGetSceneNodeTraversal::SGetSceneNodeTraversal;
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

struct SGetSceneNodeFromNameTraversal : SGetSceneNodeTraversal<const char*> {
    using SGetSceneNodeTraversal::SGetSceneNodeTraversal;
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

struct SGetSceneNodeFromUIDTraversal : SGetSceneNodeTraversal<const char*> {
    using SGetSceneNodeTraversal::SGetSceneNodeTraversal;
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

struct SGetSceneNodeFromScopeIDTraversal : SGetSceneNodeTraversal<const char*> {
    using SGetSceneNodeTraversal::SGetSceneNodeTraversal;
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

// Collections: every match is appended (each gaining a reference); never stop early.
using SceneNodeArray = std::vector<boost::intrusive_ptr<ISceneNode>>;

template <class Key>
struct SGetSceneNodesTraversal : STraversalNoLeave {
    SceneNodeArray* Output;
    Key Sought;

    SGetSceneNodesTraversal(SceneNodeArray* output, Key sought) : Output(output), Sought(sought) {}
};

struct SGetSceneNodesFromIDTraversal : SGetSceneNodesTraversal<int> {
    using SGetSceneNodesTraversal::SGetSceneNodesTraversal;
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

struct SGetSceneNodesFromTypeTraversal : SGetSceneNodesTraversal<E_SCENE_NODE_TYPE> {
    using SGetSceneNodesTraversal::SGetSceneNodesTraversal;
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

struct SGetSceneNodesFromNameTraversal : SGetSceneNodesTraversal<const char*> {
    using SGetSceneNodesTraversal::SGetSceneNodesTraversal;
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

struct SGetSceneNodesFromUIDTraversal : SGetSceneNodesTraversal<const char*> {
    using SGetSceneNodesTraversal::SGetSceneNodesTraversal;
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

struct SGetSceneNodesFromScopeIDTraversal : SGetSceneNodesTraversal<const char*> {
    using SGetSceneNodesTraversal::SGetSceneNodesTraversal;
    EWalkStep reach(ISceneNode* node);
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

// Prints one line per node through the framework console, indented by depth; nodes at
// MaxDepth or deeper are skipped with their subtrees.
struct SLogTreeTraversal {
    int Depth = 0;
    int MaxDepth = 0x7FFFFFFF;

    explicit SLogTreeTraversal(int maxDepth = 0x7FFFFFFF) : MaxDepth(maxDepth) {}
    EWalkStep reach(ISceneNode* node);
    void leave(ISceneNode*) { --Depth; }
    int traverse(ISceneNode* root) { return walkSubtree(root, *this); }
};

} // namespace lumora::scene
