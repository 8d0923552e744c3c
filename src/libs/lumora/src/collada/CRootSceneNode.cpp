/*
 * Serves as the root of a loaded COLLADA scene and keeps the lists by which its materials,
 * cameras, lights, particle systems, morphing meshes and LOD selectors are found. Materials are
 * held by counted reference and point back to this node, a link that is set on adding and cleared
 * on destruction. Cameras, lights, particle systems and meshes are listed as plain pointers, so an
 * entry must not outlive its object. Skins wait in a queue until onPostLoad attaches them; after
 * that attachSkin attaches them directly.
 */
#include "lumora/collada/CRootSceneNode.h"

#include "lumora/collada/mesh/CMorphingMesh.h"
#include "lumora/collada/mesh/IMesh.h"
#include "lumora/scene/CLightSceneNode.h"
#include "lumora/scene/ICameraSceneNode.h"
#include "vnf/text/String.h"

#include <cstring>
#include <utility>

namespace lumora::collada {

CRootSceneNode::CRootSceneNode() : CSceneNode(CColladaDatabase(), nullptr) {}

CRootSceneNode::CRootSceneNode(const CColladaDatabase& database) : CSceneNode(database, nullptr) {}

CRootSceneNode::~CRootSceneNode()
{
    // Meshes that outlive the root no longer reach back into it.
    Alive.reset();
    removeAll();
    // Other holders of a reference can keep a material alive beyond this node, so its back pointer
    // is cleared before the list lets go of it.
    for (SMaterialInfo& info : Materials)
        if (info.Material)
            info.Material->setRootSceneNode(nullptr);
    URLsToResolve.clear();
    Lights.clear();
    Materials.clear();
    Cameras.clear();
    MorphingMeshes.clear();
    LodSelectors.clear();
    SkinsToAttach.clear();
    ParticleSystems.clear();
}

const char* CRootSceneNode::getUID() const
{
    // The root goes by the file name of its database, which serializeAttributes also writes as the
    // source.
    return Database.getFileName();
}

void CRootSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    CSceneNode::serializeAttributes(out, options);
    if (out != nullptr)
        out->addString("Source", getUID(), false);
}

bool CRootSceneNode::onRegisterSceneNode(const void*)
{
    return true;
}

void CRootSceneNode::getCullingData(scene::ICullingDataConsumer&) {}

boost::intrusive_ptr<video::CMaterial> CRootSceneNode::getMaterial(unsigned int index) const
{
    // Counts index down while walking the list, so an index at or past the end falls through to
    // null.
    for (const SMaterialInfo& info : Materials)
        if (index-- == 0)
            return info.Material;
    return nullptr;
}

void CRootSceneNode::removeMorphingMesh(IMesh* mesh)
{
    for (auto it = MorphingMeshes.begin(); it != MorphingMeshes.end(); ++it) {
        // Matches by address and drops the first hit. The immediate return matters, as erase
        // invalidates the iterator that the loop would advance.
        if (*it == mesh) {
            MorphingMeshes.erase(it);
            return;
        }
    }
}

scene::ICameraSceneNode* CRootSceneNode::getCamera(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    for (scene::ICameraSceneNode* camera : Cameras)
        if (vnf::Stricmp(camera->getUID(), id) == 0)
            return camera;
    return nullptr;
}

scene::ISceneNode* CRootSceneNode::getParticleSystem(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    for (scene::ISceneNode* system : ParticleSystems)
        if (vnf::Stricmp(system->getUID(), id) == 0)
            return system;
    return nullptr;
}

scene::CLightSceneNode* CRootSceneNode::getLight(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    for (scene::CLightSceneNode* light : Lights)
        if (std::strcmp(light->getUID(), id) == 0)
            return light;
    return nullptr;
}

IMesh* CRootSceneNode::getMorphingMesh(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    for (IMesh* mesh : MorphingMeshes)
        if (std::strcmp(mesh->getId(), id) == 0)
            return mesh;
    return nullptr;
}

float* CRootSceneNode::getMorphTargetWeight(const char* mesh, unsigned target)
{
    // A null id, an unknown mesh and a mesh of another type all end in null here, since
    // dynamic_cast passes null through. Weight slots are shifted by one against targets: target 0
    // is slot 1, target 2 is slot 3.
    auto* morph = dynamic_cast<CMorphingMesh*>(getMorphingMesh(mesh));
    return morph ? morph->getWeightPtr(target + 1u) : nullptr;
}

void CRootSceneNode::addLodSelector(const boost::intrusive_ptr<scene::ILODSelector>& selector, const char* name)
{
    // emplace does not overwrite, so a selector already stored under the name stays in place.
    if (selector && name != nullptr)
        LodSelectors.emplace(name, selector);
}

boost::intrusive_ptr<scene::ILODSelector> CRootSceneNode::getLodSelector(const char* name) const
{
    const auto found = LodSelectors.find(name);
    return found != LodSelectors.end() ? found->second : nullptr;
}

void CRootSceneNode::attachSkin(IMesh* skin)
{
    if (skin == nullptr)
        return;
    // Until onPostLoad has run, the skin is only queued. The queue holds a plain pointer, so the
    // mesh must stay alive until it is attached.
    if (PostLoaded)
        skin->attach(this);
    else
        SkinsToAttach.push_back(skin);
}

void CRootSceneNode::removeMaterial(const video::CMaterial* material)
{
    for (auto it = Materials.begin(); it != Materials.end(); ++it) {
        if (it->Material.get() != material)
            continue;
        // The entry leaves the list before its reference goes: that release runs the material
        // release rule again, which asks this node once more and must find nothing.
        boost::intrusive_ptr<video::CMaterial> held = std::move(it->Material);
        Materials.erase(it);
        held.reset();
        return;
    }
}

// Returns the first material whose name equals id exactly. The pointer carries no reference of its
// own, so a caller that keeps it needs an intrusive_ptr, as the getMaterial overloads return.
video::CMaterial* CRootSceneNode::hasMaterial(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    // A material of a record without an id has no name.
    for (const SMaterialInfo& info : Materials) {
        const char* name = info.Material ? info.Material->getName() : nullptr;
        if (name != nullptr && std::strcmp(name, id) == 0)
            return info.Material.get();
    }
    return nullptr;
}

void CRootSceneNode::addMaterial(const SMaterial* record, const boost::intrusive_ptr<video::CMaterial>& material)
{
    if (!material)
        return;
    // No check for duplicates is made here; the overload that takes a driver does that before
    // calling.
    material->setRootSceneNode(this);
    Materials.push_back(SMaterialInfo{record, material});
}

boost::intrusive_ptr<video::CMaterial> CRootSceneNode::addMaterial(const SMaterial* record,
                                                                   video::IVideoDriver* driver)
{
    boost::intrusive_ptr<video::CMaterial> material = Database.constructMaterial(driver, record, this);
    // Construction receives this node and may have listed the material already; comparing the
    // pointers avoids a second entry. A different material under the same name does not stop the
    // new one from being added.
    if (material && hasMaterial(material->getName()) != material.get())
        addMaterial(record, material);
    return material;
}

boost::intrusive_ptr<video::CMaterial> CRootSceneNode::getMaterial(const SMaterial* record,
                                                                   video::IVideoDriver* driver)
{
    if (record == nullptr)
        return nullptr;
    if (video::CMaterial* cached = hasMaterial(Database.text(record->Id)))
        return cached;
    // A null driver turns the call into a pure lookup: what is not cached is not built.
    return driver != nullptr ? addMaterial(record, driver) : nullptr;
}

boost::intrusive_ptr<video::CMaterial> CRootSceneNode::getMaterial(const char* id, video::IVideoDriver* driver)
{
    if (video::CMaterial* cached = hasMaterial(id))
        return cached;
    // As with the record overload, the list is asked first and the database only when there is a
    // driver to build with.
    return driver != nullptr ? addMaterial(Database.getMaterial(id), driver) : nullptr;
}

void CRootSceneNode::addURLToResolve(const void* target, std::uint16_t parameter, std::uint32_t element,
                                     const char* url)
{
    // A null URL is kept as empty text, so the entry is still recorded.
    URLsToResolve.push_back(SURLToResolve{target, parameter, element, url ? url : ""});
}

void CRootSceneNode::onPostLoad()
{
    std::list<IMesh*> skins;
    // The queue is emptied into a local list first, so a call to attachSkin made during the loop
    // cannot change the list being walked.
    skins.swap(SkinsToAttach);
    for (IMesh* skin : skins)
        skin->attach(this);
    updateAbsolutePosition(true);
    computeBoundingBox();
    Flags |= EF_BOX_STALE;
    // Set last: from here on attachSkin no longer queues, as nothing in this class would drain the
    // queue until another onPostLoad.
    PostLoaded = true;
}

scene::ISceneNode* CRootSceneNode::findAnimatedNode(const char* uid)
{
    // The tree owns the node; the returned pointer lives as long as the node stays in it.
    return uid == nullptr ? nullptr : getSceneNodeFromUID(uid).get();
}

video::CLight* CRootSceneNode::findAnimatedLight(const char* name)
{
    scene::CLightSceneNode* node = getLight(name);
    // The light belongs to its node, so the plain pointer returned adds no reference to it.
    return node != nullptr ? node->getLight().get() : nullptr;
}

} // namespace lumora::collada
