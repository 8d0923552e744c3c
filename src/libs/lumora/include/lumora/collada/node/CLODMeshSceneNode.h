#pragma once
// A mesh node that shows one of several meshes of one object, the level of detail, chosen at
// most once per engine tick by a selector from the active camera and the node's world box.
// Registering and drawing the current level's mesh is the mesh node's work. On the compiled
// (batched) path it registers the buffers of every level at once, with render data
// (level + 1) * 65536 + (buffer + 1), and switches to the level of each buffer drawn.
//
// A level without a mesh can be current: the node then shows nothing and its box is empty.
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/scene/lod/ILODSelector.h"

#include <vector>

namespace lumora::collada {

class CLODMeshSceneNode : public CMeshSceneNode {
public:
    static constexpr scene::E_SCENE_NODE_TYPE Type = static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("dael"));

    // No mesh yet; one empty level per level of the selector.
    CLODMeshSceneNode(const boost::intrusive_ptr<scene::ILODSelector>& selector, const SNode* node = nullptr, int id = 0,
                      const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
                      const core::quaternion& rotation = core::quaternion(),
                      const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));
    ~CLODMeshSceneNode() override;

    // Stores the mesh of a level; the first level given a mesh also becomes current.
    void setLevelMesh(std::uint32_t level, const boost::intrusive_ptr<IMesh>& mesh);
    const boost::intrusive_ptr<IMesh>& getLevelMesh(std::uint32_t level) const { return Levels[level]; }
    std::uint32_t getLevelCount() const { return static_cast<std::uint32_t>(Levels.size()); }
    std::uint32_t getCurrentLevel() const { return CurrentLevel; }
    // Makes the level current (its mesh, possibly none); nothing for a level past the list.
    void setCurrentLevel(std::uint32_t level);
    const boost::intrusive_ptr<scene::ILODSelector>& getSelector() const { return Selector; }

    // Chooses the level for the current tick: once per tick, and only with an active camera.
    void updateLOD();
    // The union of the node's world boxes over all levels' meshes; the current level stays.
    core::aabbox3df getGlobalTransformedBoundingBox() const;

    void onAnimate(float timeMs) override;
    using CMeshSceneNode::onAnimate;
    bool onRegisterSceneNodeCompile(const void* context) override;
    void renderCompile(void* renderData) override;
    int getRenderVertexCount(void* renderData) const override;
    const char* getUID() const override;
    scene::E_SCENE_NODE_TYPE getType() const override { return Type; }
    // Same selector, record and transformation; no level meshes and no mesh.
    boost::intrusive_ptr<scene::ISceneNode> clone() const override;

private:
    boost::intrusive_ptr<scene::ILODSelector> Selector;
    std::uint32_t CurrentLevel = 0;
    std::uint32_t LastUpdateTick = ~0u;
    std::vector<boost::intrusive_ptr<IMesh>> Levels;
};

} // namespace lumora::collada
