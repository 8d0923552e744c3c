#pragma once
// Shows one of several representations of a model, chosen once per engine tick by a selector
// from the active camera and the node's box. The representations form a tree of records: a
// record's main node stands for its whole region at its level; its extra nodes and child
// records together stand for the same region one level finer. Level 0 is the finest, the root
// the coarsest. All representation nodes are children of this node, which draws nothing and
// only switches their visibility, and only when the level changes.
#include "lumora/scene/lod/ILODSelector.h"
#include "lumora/scene/node/ISceneNode.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <vector>

namespace lumora::scene {

class CLODSceneNode : public virtual ISceneNode {
public:
    struct SLodNode {
        boost::intrusive_ptr<ISceneNode> MainNode;
        SLodNode* Parent = nullptr;
        std::vector<boost::intrusive_ptr<ISceneNode>> ExtraNodes;
        std::vector<SLodNode*> Children;
    };

    CLODSceneNode(const boost::intrusive_ptr<ILODSelector>& selector, int id = -1);
    ~CLODSceneNode() override;

    // A child record for `parent` from the shared record pool; the node releases it.
    SLodNode* addChildRecord(SLodNode* parent);
    SLodNode& getRoot() { return Root; }
    const SLodNode& getRoot() const { return Root; }

    // Attaches the tree's nodes as children and takes the root main node's box; call once the
    // tree is filled.
    void updateLODNodes();
    // Chooses and applies the level for the current engine tick (at most once per tick).
    void updateLOD();
    // The level the selector asks for now (0 without an active camera or selector).
    std::uint32_t getLOD() const;
    std::uint32_t getCurrentLevel() const { return CurrentLevel; }
    const boost::intrusive_ptr<ILODSelector>& getSelector() const { return Selector; }

    bool onRegisterSceneNodeCompile(const void* context) override;
    void onAnimate(float timeMs) override;
    using ISceneNode::onAnimate;
    void render(void* context) override;
    void getRenderTree(SRenderTree* tree) override;
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    E_SCENE_NODE_TYPE getType() const override { return ESNT_LOD; }
    boost::intrusive_ptr<ISceneNode> clone() const override { return nullptr; }

private:
    void updateLOD(std::uint32_t level, std::uint32_t target, const SLodNode& record);
    void updateLODNodes(const SLodNode& record);
    void getRenderTree(SRenderTree* tree, const SLodNode& record);
    static void releaseRecords(SLodNode& root);

    boost::intrusive_ptr<ILODSelector> Selector;
    SLodNode Root;
    core::aabbox3df Box;
    std::uint32_t CurrentLevel = ~0u;
    std::uint32_t LastUpdateTick = ~0u;
};

} // namespace lumora::scene
