/*
 * Lets one mesh node switch between several meshes, one for each level of detail. Animation asks
 * the selector for a level and puts that level's mesh into the pointer the base class draws from.
 * Compile registration instead queues the buffers of all levels, packing level and buffer number
 * into the render data. The matching render call unpacks them, switches to that level and leaves
 * the drawing to the base class.
 */
#include "lumora/collada/node/CLODMeshSceneNode.h"

#include "lumora/os/Timer.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/culling/ICuller.h"
#include "lumora/video/material/CMaterialRenderer.h"

#include <cstdint>
#include <limits>

namespace lumora::collada {

namespace {

// Render data is (level + 1) * 65536 + (buffer + 1). Level 2, buffer 3 gives 196612; dividing by
// 65536 returns 3 with remainder 4, and taking 1 from each restores the pair. Values below 65536
// carry no level.
constexpr std::uintptr_t LevelUnit = 65536;

// Blending materials go to the transparent pass, as on the mesh node's own path.
scene::E_SCENE_NODE_RENDER_PASS passOf(const video::CMaterial& material)
{
    return material.firstPassBlends() ? scene::ESNRP_TRANSPARENT : scene::ESNRP_SOLID;
}

} // namespace

CLODMeshSceneNode::CLODMeshSceneNode(const boost::intrusive_ptr<scene::ILODSelector>& selector, const SNode* node,
                                     int id, const core::vector3df& position, const core::quaternion& rotation,
                                     const core::vector3df& scale)
    : CMeshSceneNode(nullptr, node, id, position, rotation, scale), Selector(selector)
{
    // The selector fixes the number of levels here; without one there are none, and setLevelMesh
    // ignores every call.
    Levels.resize(Selector ? Selector->getLODCount() : 0u);
}

CLODMeshSceneNode::~CLODMeshSceneNode()
{
    Levels.clear();
    Selector.reset();
}

void CLODMeshSceneNode::setLevelMesh(std::uint32_t level, const boost::intrusive_ptr<IMesh>& mesh)
{
    if (level >= Levels.size())
        return;
    Levels[level] = mesh;
    // The first mesh to arrive becomes the current one, whatever its level, so the node has
    // something to show before any selection is made.
    if (!Mesh && mesh) {
        Mesh = mesh;
        CurrentLevel = level;
        Flags |= EF_BOX_STALE;
    }
}

void CLODMeshSceneNode::setCurrentLevel(std::uint32_t level)
{
    if (level >= Levels.size())
        return;
    CurrentLevel = level;
    // The slot may be empty. Mesh is then null, and the base class draws nothing.
    Mesh = Levels[level];
}

void CLODMeshSceneNode::updateLOD()
{
    const std::uint32_t tick = os::Timer::getTickCount();
    // Selection runs at most once per timer tick, however often the node is animated within it.
    if (tick == LastUpdateTick)
        return;
    std::uint32_t level = CurrentLevel;
    // Without a manager, camera or selector the current level is kept.
    if (SceneManager != nullptr && SceneManager->getActiveCamera() && Selector) {
        const boost::intrusive_ptr<const scene::ICameraSceneNode> camera = SceneManager->getActiveCamera();
        level = Selector->selectLOD(camera, getTransformedBoundingBox(), CurrentLevel);
    }
    setCurrentLevel(level);
    LastUpdateTick = tick;
    if (SceneManager != nullptr && SceneManager->getCuller() != nullptr)
        SceneManager->getCuller()->notifyHierarchyChanged(this, Parent);
}

core::aabbox3df CLODMeshSceneNode::getGlobalTransformedBoundingBox() const
{
    const float big = std::numeric_limits<float>::max();
    core::aabbox3df result(big, big, big, -big, -big, -big);
    // Each level's mesh is swapped in and the box marked stale, so that the ordinary box code
    // computes that level's world box. Mesh, the cached box and the flags are put back afterwards;
    // nothing else may use the node in between. If no level has a mesh, the result stays inverted.
    auto& self = const_cast<CLODMeshSceneNode&>(*this);
    const boost::intrusive_ptr<scene::IMesh> current = Mesh;
    const core::aabbox3df box = TransformedBoundingBox;
    const std::uint32_t flags = Flags;
    for (const boost::intrusive_ptr<IMesh>& level : Levels) {
        // A level without a mesh has no box to add.
        if (!level)
            continue;
        self.Mesh = level;
        Flags |= EF_BOX_STALE;
        const core::aabbox3df& world = getTransformedBoundingBox();
        result.addInternalPoint(world.MinEdge);
        result.addInternalPoint(world.MaxEdge);
    }
    self.Mesh = current;
    TransformedBoundingBox = box;
    Flags = flags;
    return result;
}

void CLODMeshSceneNode::onAnimate(float timeMs)
{
    updateLOD();
    CMeshSceneNode::onAnimate(timeMs);
}

bool CLODMeshSceneNode::onRegisterSceneNodeCompile(const void* context)
{
    if (SceneManager == nullptr)
        return true;
    for (std::uint32_t i = 0; i < Levels.size(); ++i) {
        if (!Levels[i])
            continue;
        IMesh& mesh = *Levels[i];
        // The bound keeps buffer + 1 within the low 16 bits. Buffer 65535 would otherwise carry
        // into the level part.
        for (std::uint32_t j = 0; j < mesh.getMeshBufferCount() && j + 1 < LevelUnit; ++j) {
            const boost::intrusive_ptr<video::CMaterial> material = mesh.getMaterial(j);
            // A buffer without a material is never drawn.
            if (!material)
                continue;
            void* renderData = reinterpret_cast<void*>((i + 1) * LevelUnit + (j + 1));
            SceneManager->registerNode(this, context, material, renderData, passOf(*material), nullptr,
                                       scene::ESNRP_NODE_LAYER);
        }
    }
    return true;
}

void CLODMeshSceneNode::renderCompile(void* renderData)
{
    const auto data = reinterpret_cast<std::uintptr_t>(renderData);
    if (data >= LevelUnit) {
        // The level stays selected after the draw. The remainder is the one-based buffer number
        // that the base class's render expects.
        setCurrentLevel(static_cast<std::uint32_t>(data / LevelUnit - 1));
        render(reinterpret_cast<void*>(data % LevelUnit));
        return;
    }
    render(renderData);
}

int CLODMeshSceneNode::getRenderVertexCount(void* renderData) const
{
    const auto data = reinterpret_cast<std::uintptr_t>(renderData);
    if (data < LevelUnit)
        return CMeshSceneNode::getRenderVertexCount(renderData);
    const std::uintptr_t level = data / LevelUnit - 1;
    // Render data naming a level that is out of range or empty counts no vertices.
    if (level >= Levels.size() || !Levels[level])
        return 0;
    const boost::intrusive_ptr<scene::CMeshBuffer> buffer =
        Levels[level]->getMeshBuffer(static_cast<std::uint32_t>(data % LevelUnit - 1));
    return buffer ? static_cast<int>(buffer->getVertexStreams()->getVertexCount()) : 0;
}

const char* CLODMeshSceneNode::getUID() const
{
    // The record's id needs a database; any level's mesh has the one the record belongs to.
    const IMesh* any = getDatabaseMesh();
    // Any level will do here, since the mesh is needed only to reach the database that holds the
    // record's text.
    for (std::size_t i = 0; any == nullptr && i < Levels.size(); ++i)
        any = Levels[i].get();
    if (Node != nullptr && any != nullptr) {
        const char* id = any->getDatabase().text(Node->Id);
        return id ? id : "";
    }
    if (Mesh)
        return getDatabaseMesh()->getId();
    if (!Levels.empty() && Levels[0])
        return Levels[0]->getId();
    return "";
}

boost::intrusive_ptr<scene::ISceneNode> CLODMeshSceneNode::clone() const
{
    boost::intrusive_ptr<CLODMeshSceneNode> copy(
        new CLODMeshSceneNode(Selector, Node, ID, Position, Rotation, Scale));
    // The constructor call passes on only the selector, record, id and placement; other state has
    // to come through cloneMembers.
    copy->cloneMembers(this);
    return copy;
}

} // namespace lumora::collada
