/*
 * Places a mesh in the scene and draws it buffer by buffer. A node is given its mesh at once, or
 * starts pending with just the records, driver and material from which makeMesh builds it later.
 * While pending, its local box and id are answered from the records. Registration prepares each
 * buffer and queues it with its number as render data, and render turns that data back into a
 * buffer and draws it.
 */
#include "lumora/collada/node/CMeshSceneNode.h"

#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/video/driver/GeometryUtil.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/material/CMaterialRenderer.h"

#include <cstdint>
#include <utility>

namespace lumora::collada {

namespace {

// Lives for the whole program, so getBoundingBox can return a reference even when there is no
// mesh.
const core::aabbox3df ZeroBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

void* renderDataOf(std::uint32_t buffer)
{
    // Shifting by one keeps buffer 0 distinct from null render data: buffer 0 travels as 1, and
    // bufferOf takes the 1 off again.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(buffer) + 1u);
}

// Render data 0 (never registered) gives an index no mesh has.
std::uint32_t bufferOf(const void* renderData)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(renderData) - 1u);
}

} // namespace

CMeshSceneNode::CMeshSceneNode(const boost::intrusive_ptr<IMesh>& mesh, const SNode* node, int id,
                               const core::vector3df& position, const core::quaternion& rotation,
                               const core::vector3df& scale)
    : IMeshSceneNode(id, position, rotation, scale), Node(node), Mesh(mesh)
{
}

// The geometry and instance are kept as pointers, so the records must stay valid until makeMesh
// has run. The box is copied, minimum corner first, which lets bounds be answered without building
// the mesh.
CMeshSceneNode::CMeshSceneNode(CColladaDatabase database, video::IVideoDriver* driver, const SGeometry& geometry,
                               const SMesh& mesh, const SInstanceGeometry& instance,
                               boost::intrusive_ptr<video::CMaterial> material)
    : IMeshSceneNode(SAtRest{}, 0), Pending(true), PendingDatabase(std::move(database)), PendingDriver(driver),
      PendingGeometry(&geometry), PendingInstance(&instance), PendingMaterial(std::move(material)),
      PendingBox(mesh.Box[0], mesh.Box[1], mesh.Box[2], mesh.Box[3], mesh.Box[4], mesh.Box[5])
{
}

// The material pointer is adopted without adding a reference. The caller must already hold one for
// this node and must not release it itself, or the count would drop too far.
CMeshSceneNode::CMeshSceneNode(SWorldLater, SHeldFile database, video::IVideoDriver* driver,
                               const SGeometry& geometry, const SMesh& mesh, const SInstanceGeometry& instance,
                               video::CMaterial* heldMaterial)
    : IMeshSceneNode(SAtRest{}, SWorldLater{}, 0), Pending(true), PendingDatabase(database), PendingDriver(driver),
      PendingGeometry(&geometry), PendingInstance(&instance), PendingMaterial(heldMaterial, false),
      PendingBox(mesh.Box[0], mesh.Box[1], mesh.Box[2], mesh.Box[3], mesh.Box[4], mesh.Box[5])
{
}

CMeshSceneNode::~CMeshSceneNode()
{
    Mesh.reset();
    PendingMaterial.reset();
}

void CMeshSceneNode::makeMesh() const
{
    // Cleared before the work starts, so a build that yields no mesh leaves the node without one
    // instead of pending.
    Pending = false;
    // The construction's steps for a geometry instance, now: the mesh, then its material and map.
    CColladaFactory& factory = *PendingDatabase.getFactory();
    boost::intrusive_ptr<IMesh> mesh = factory.createGeometry(PendingDatabase, PendingDriver, PendingGeometry);
    const auto materials = PendingDatabase.get(PendingInstance->Materials, PendingInstance->MaterialCount);
    // Only the first material record is used, and it is bound to buffer 0. An instance without
    // materials leaves the mesh's own material setup unchanged.
    if (mesh && !materials.empty())
        mesh->setMaterial(0, PendingMaterial,
                          factory.createMaterialVertexAttributeMap(PendingDatabase, &materials[0], mesh.get(),
                                                                   PendingMaterial, 0, false));
    Mesh = mesh;
    PendingMaterial.reset();
    // The database handle is empty from here on; later id lookups go through the mesh.
    PendingDatabase = CColladaDatabase();
}

bool CMeshSceneNode::onRegisterSceneNode(const void* context)
{
    video::IVideoDriver* driver = SceneManager != nullptr ? SceneManager->getVideoDriver() : nullptr;
    if (!getMesh() || driver == nullptr)
        return true;
    IMesh& mesh = *getDatabaseMesh();
    mesh.setPlacement(AbsoluteTransformation);
    const std::uint32_t count = mesh.getMeshBufferCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!mesh.getMeshBuffer(i))
            continue;
        const boost::intrusive_ptr<video::CMaterial> material = mesh.getMaterial(i);
        if (!material)
            continue;
        const video::E_DRIVER_ALLOCATION_RESULT code = mesh.onPrepareBufferForRendering(EPBS_REGISTRATION, driver, i);
        // Any other result means the buffer is not queued this time; the remaining buffers still
        // get their turn.
        if (code != video::EDAR_UNAVAILABLE && code != video::EDAR_SUCCESS)
            continue;
        const scene::E_SCENE_NODE_RENDER_PASS pass = material->firstPassBlends() ? scene::ESNRP_TRANSPARENT : scene::ESNRP_SOLID;
        SceneManager->registerNode(this, context, material, renderDataOf(i), pass, nullptr, scene::ESNRP_NODE_LAYER);
        // The buffer is queued a second time with the same render data, so render can be called
        // once for each of the two passes.
        if (hasFlag(EF_SHADOW_CASTER))
            SceneManager->registerNode(this, context, material, renderDataOf(i), scene::ESNRP_SHADOW_RECEIVERS,
                                       nullptr, scene::ESNRP_NODE_LAYER);
    }
    return true;
}

void CMeshSceneNode::onAnimate(float timeMs)
{
    IMeshSceneNode::onAnimate(timeMs);
    // A static mesh does nothing when animated: one not made yet stays so.
    if (!Pending && Mesh && hasFlag(EF_ANIMATION_ENABLED))
        getDatabaseMesh()->onAnimate(timeMs);
}

void CMeshSceneNode::render(void* renderData)
{
    video::IVideoDriver* driver = SceneManager != nullptr ? SceneManager->getVideoDriver() : nullptr;
    if (!getMesh() || driver == nullptr)
        return;
    IMesh& mesh = *getDatabaseMesh();
    mesh.setTransform(driver, AbsoluteTransformation);
    // Null render data wraps round to the largest index, which is expected to find no buffer and
    // end the call below.
    const std::uint32_t i = bufferOf(renderData);
    const boost::intrusive_ptr<scene::CMeshBuffer> buffer = mesh.getMeshBuffer(i);
    const boost::intrusive_ptr<video::CMaterial> material = mesh.getMaterial(i);
    if (!buffer || !material)
        return;
    // A buffer already prepared is not prepared again. The code is kept because the release after
    // the draw depends on its success bit, so that a buffer prepared just for this call is given
    // back.
    const video::E_DRIVER_ALLOCATION_RESULT code = mesh.isBufferPrepared(i)
                                                       ? video::EDAR_UNAVAILABLE
                                                       : mesh.onPrepareBufferForRendering(EPBS_RENDERING, driver, i);
    const unsigned char technique = material->getTechnique();
    const boost::intrusive_ptr<video::CMaterialVertexAttributeMap> maps = mesh.getMaterialVertexAttributeMap(i);
    const boost::intrusive_ptr<video::CVertexAttributeMap>* entry = nullptr;
    if (maps) {
        // A negative slot means there is no map for this technique; the driver then receives a
        // null entry.
        const int slot = maps->getSlotIndex(technique, 0);
        if (slot >= 0)
            entry = &maps->getMaps()[slot];
    }
    driver->setMaterial(material, technique, entry);
    driver->draw(buffer->getVertexStreams(), buffer->getPrimitiveStream(), buffer->getDriverBindingSlot(), buffer);
    // Must follow the draw, which still needs the prepared data.
    if ((code & video::EDAR_SUCCESS) != 0)
        mesh.releaseProcessBuffer(driver, i);
}

int CMeshSceneNode::getRenderVertexCount(void* renderData) const
{
    const boost::intrusive_ptr<scene::IMesh>& mesh = getMesh();
    const boost::intrusive_ptr<scene::CMeshBuffer> buffer = mesh ? mesh->getMeshBuffer(bufferOf(renderData)) : nullptr;
    // Counts all vertices in the buffer's streams, not the number of indices drawn; a missing mesh
    // or buffer gives 0.
    return buffer ? static_cast<int>(buffer->getVertexStreams()->getVertexCount()) : 0;
}

const core::aabbox3df& CMeshSceneNode::getBoundingBox() const
{
    // Asking for bounds must not force the mesh to be built, so the box from the record answers.
    if (Pending)
        return PendingBox;
    return Mesh ? Mesh->getBoundingBox() : ZeroBox;
}

const core::aabbox3df& CMeshSceneNode::getTransformedBoundingBox() const
{
    if (!hasFlag(EF_BOX_STALE))
        return TransformedBoundingBox;
    // The exact path transforms the vertices themselves, which gives a tighter fit than boxing a
    // turned box. A sphere of radius 1 turned by 45 degrees keeps a half width of 1, while its
    // turned box would reach about 1.41.
    if (!hasFlag(EF_EXACT_BOX) || !getMesh())
        return IMeshSceneNode::getTransformedBoundingBox();
    TransformedBoundingBox = ZeroBox;
    bool first = true;
    for (std::uint32_t i = 0; i < Mesh->getMeshBufferCount(); ++i) {
        const boost::intrusive_ptr<scene::CMeshBuffer> buffer = Mesh->getMeshBuffer(i);
        const video::SVertexStream* positions =
            buffer ? buffer->getVertexStreams()->findStream(video::EVA_POSITION) : nullptr;
        // Buffers without readable positions add nothing to the box.
        if (positions == nullptr || !positions->Buffer)
            continue;
        video::SVertexStream::SMapBuffer<const unsigned char> map(*positions, video::EBRMA_READ);
        if (map.get() == nullptr)
            continue;
        core::aabbox3df box;
        video::computeBoundingBoxWithTransformation(map.get(), positions->ValueType, positions->ComponentCount,
                                                   positions->Stride, buffer->getVertexStreams()->getVertexCount(),
                                                   box, AbsoluteTransformation);
        // The first box replaces the zero box instead of extending it. Otherwise a mesh spanning 5
        // to 6 on an axis would report 0 to 6, because the origin would be included.
        if (first)
            TransformedBoundingBox = box;
        else
            TransformedBoundingBox.addInternalBox(box);
        first = false;
    }
    // Children report boxes that are already transformed, so they are merged as they are. Both
    // extreme corners suffice for boxes aligned to the axes.
    for (const scene::ISceneNode& child : Children) {
        const core::aabbox3df& box = child.getTransformedBoundingBox();
        TransformedBoundingBox.addInternalPoint(box.MaxEdge);
        TransformedBoundingBox.addInternalPoint(box.MinEdge);
    }
    // The result is cached until the flag is set again, so whatever changes the mesh, the
    // placement or a child has to set it.
    Flags &= ~EF_BOX_STALE;
    return TransformedBoundingBox;
}

const char* CMeshSceneNode::getUID() const
{
    // The mesh's id is its geometry's.
    if (Pending) {
        // Reads the geometry's id straight from the record, so asking for an id does not build the
        // mesh. A missing text becomes an empty string.
        const char* id = PendingDatabase.text(PendingGeometry->Id);
        return id ? id : "";
    }
    // The node record's id takes precedence over the mesh's. Its text is looked up in the mesh's
    // database, hence the need for both.
    if (Node != nullptr && Mesh) {
        const char* id = getDatabaseMesh()->getDatabase().text(Node->Id);
        return id ? id : "";
    }
    return Mesh ? getDatabaseMesh()->getId() : "";
}

boost::intrusive_ptr<video::CMaterial> CMeshSceneNode::getMaterial(unsigned int index) const
{
    const boost::intrusive_ptr<scene::IMesh>& mesh = getMesh();
    return mesh ? mesh->getMaterial(index) : nullptr;
}

unsigned int CMeshSceneNode::getMaterialCount() const
{
    const boost::intrusive_ptr<scene::IMesh>& mesh = getMesh();
    // Materials are counted by mesh buffers, so an index below this count may still give a null
    // material.
    return mesh ? mesh->getMeshBufferCount() : 0u;
}

} // namespace lumora::collada
