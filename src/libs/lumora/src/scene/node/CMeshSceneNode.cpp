/*
 * Draws a mesh as a scene node. On registration it looks at the materials of the mesh's parts and
 * queues the node for the passes they need; render then draws only the parts that belong to the
 * pass in progress. The mesh may be missing, so the methods test it before use. Attributes name
 * the mesh as the scene manager's mesh cache knows it, and reading them asks that cache for the
 * mesh.
 */
#include "lumora/scene/node/CMeshSceneNode.h"

#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/material/CMaterialRenderer.h"

namespace lumora::scene {

namespace {

// getBoundingBox returns a reference, so the box for a missing mesh must outlive the call.
const core::aabbox3df ZeroBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

} // namespace

CMeshSceneNode::CMeshSceneNode(const boost::intrusive_ptr<IMesh>& mesh, int id, const core::vector3df& position,
                               const core::quaternion& rotation, const core::vector3df& scale)
    : IMeshSceneNode(id, position, rotation, scale), Mesh(mesh)
{
}

const core::aabbox3df& CMeshSceneNode::getBoundingBox() const
{
    // The culler asks every mesh node for its box, also one whose mesh is not set yet.
    return Mesh ? Mesh->getBoundingBox() : ZeroBox;
}

unsigned int CMeshSceneNode::getMaterialCount() const
{
    return Mesh ? Mesh->getMeshBufferCount() : 0;
}

boost::intrusive_ptr<video::CMaterial> CMeshSceneNode::getMaterial(unsigned int index) const
{
    if (!Mesh || index >= Mesh->getMeshBufferCount())
        return {};
    return Mesh->getMaterial(index);
}

bool CMeshSceneNode::onRegisterSceneNode(const void* context)
{
    if (!Mesh || SceneManager == nullptr)
        return true;
    RenderCount = 0;
    int solid = 0;
    int transparent = 0;
    const std::uint32_t count = Mesh->getMeshBufferCount();
    // Only the presence of each kind matters, so the loop stops once both are found: with solid,
    // blending, solid it ends after the second part. A part without a material counts as solid
    // here, though render skips it.
    for (std::uint32_t i = 0; i < count && (solid == 0 || transparent == 0); ++i) {
        const boost::intrusive_ptr<video::CMaterial> material = Mesh->getMaterial(i);
        if (material && material->firstPassBlends())
            ++transparent;
        else
            ++solid;
    }
    if (solid != 0)
        SceneManager->registerNode(this, context, nullptr, nullptr, ESNRP_SOLID, nullptr, ESNRP_NODE_LAYER);
    if (transparent != 0)
        SceneManager->registerNode(this, context, nullptr, nullptr, ESNRP_TRANSPARENT, nullptr, ESNRP_NODE_LAYER);
    // This comes on top of the passes above, so one node can be queued up to three times.
    if (hasFlag(EF_SHADOW_CASTER))
        SceneManager->registerNode(this, context, nullptr, nullptr, ESNRP_SHADOW_RECEIVERS, nullptr, ESNRP_NODE_LAYER);
    return true;
}

void CMeshSceneNode::render(void*)
{
    video::IVideoDriver* driver = SceneManager != nullptr ? SceneManager->getVideoDriver() : nullptr;
    if (!Mesh || driver == nullptr)
        return;
    const bool transparentPass = SceneManager->getSceneNodeRenderPass() == ESNRP_TRANSPARENT;
    // While the manager compiles, the parts are drawn together whatever the pass is.
    const bool everything = SceneManager->isCompiling();
    ++RenderCount;
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);

    const std::uint32_t count = Mesh->getMeshBufferCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const boost::intrusive_ptr<CMeshBuffer> buffer = Mesh->getMeshBuffer(i);
        if (!buffer)
            continue;
        const boost::intrusive_ptr<video::CMaterial> material = Mesh->getMaterial(i);
        // A part without a material has nothing to draw it with.
        if (!material)
            continue;
        // In the transparent pass a part that does not blend gives false against true and is
        // skipped. In the other passes, shadow receivers included, the blending parts are skipped
        // instead.
        if (!everything && material->firstPassBlends() != transparentPass)
            continue;
        const unsigned char technique = material->getTechnique();
        const boost::intrusive_ptr<video::CMaterialVertexAttributeMap> maps = Mesh->getMaterialVertexAttributeMap(i);
        // entry points into the array owned by maps, so maps has to stay in scope until
        // setMaterial has run. It remains null when there are no maps or the technique has no
        // slot.
        const boost::intrusive_ptr<video::CVertexAttributeMap>* entry = nullptr;
        if (maps) {
            const int slot = maps->getSlotIndex(technique, 0);
            if (slot >= 0)
                entry = &maps->getMaps()[slot];
        }
        driver->setMaterial(material, technique, entry);
        driver->draw(buffer->getVertexStreams(), buffer->getPrimitiveStream(), buffer->getDriverBindingSlot(), buffer);
    }
}

boost::intrusive_ptr<ISceneNode> CMeshSceneNode::clone() const
{
    // The mesh is cloned along with the node. cloneMembers then brings over the rest of the base
    // state, children and animators included.
    boost::intrusive_ptr<CMeshSceneNode> copy(
        new CMeshSceneNode(Mesh ? Mesh->clone() : boost::intrusive_ptr<IMesh>(), ID, Position, Rotation, Scale));
    copy->cloneMembers(this);
    return copy;
}

void CMeshSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IMeshSceneNode::serializeAttributes(out, options);
    if (out == nullptr)
        return;
    const IMeshCache* cache = SceneManager != nullptr ? SceneManager->getMeshCache() : nullptr;
    const char* name = cache != nullptr && Mesh ? cache->getMeshName(Mesh) : nullptr;
    out->addString("Mesh", name != nullptr ? name : "", false);
}

void CMeshSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (in != nullptr) {
        const std::string name = in->getString("Mesh");
        IMeshCache* cache = SceneManager != nullptr ? SceneManager->getMeshCache() : nullptr;
        if (!name.empty() && cache != nullptr) {
            const char* current = Mesh ? cache->getMeshName(Mesh) : nullptr;
            // A mesh that already has the wanted name is not fetched again. If the cache cannot
            // supply the new one, the node keeps the mesh it has.
            if (current == nullptr || name != current) {
                boost::intrusive_ptr<IMesh> mesh = cache->getMesh(name.c_str());
                if (mesh)
                    setMesh(mesh);
            }
        }
    }
    IMeshSceneNode::deserializeAttributes(in, options);
}

} // namespace lumora::scene
