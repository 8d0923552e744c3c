/*
 * Keeps the tables of a loaded scene (materials, lights, cameras, morphing meshes, LOD selectors,
 * particle systems) beside the node tree and looks entries up by id or name. Links to parts that
 * may not exist yet are queued during loading: skins wait for onPostLoad, light references for
 * resolveURLs. onPostLoad attaches skins, cameras and particle systems, then settles positions and
 * boxes, reusing what the scene builder already walked where it can. After that a new skin is
 * attached at once.
 */
#include "lumora/collada/root/CRootSceneNode.h"

#include "lumora/collada/mesh/CMorphingMesh.h"
#include "lumora/collada/mesh/IMesh.h"
#include "lumora/collada/node/CCameraSceneNode.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/os/Printer.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/special/CLightSceneNode.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "vnf/text/String.h"

#include "collada/root/SBuiltScene.h"

#include <cstring>
#include <typeinfo>
#include <utility>

namespace lumora::collada {

SBuiltScene& builtScene()
{
    // One record per thread, so scenes built at the same time on different threads do not mix
    // their progress.
    thread_local SBuiltScene scene;
    return scene;
}

CRootSceneNode::CRootSceneNode() : CSceneNode(CColladaDatabase(), nullptr) {}

CRootSceneNode::CRootSceneNode(const CColladaDatabase& database) : CSceneNode(database, nullptr) {}

CRootSceneNode::~CRootSceneNode()
{
    // Meshes that outlive the root no longer reach back into it.
    Alive.reset();
    removeAll();
    removeIKSolvers();
    // A material can outlive the root through references held elsewhere, so its pointer back to
    // the root is cleared first.
    for (SMaterialInfo& info : Materials)
        if (info.Material)
            info.Material->setRootSceneNode(nullptr);
    // The light, camera and particle system lists hold plain pointers to nodes the tree may just
    // have released; clearing the lists reads none of them.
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
    // The base class got no node record to take an id from, so the file name stands in for one.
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
    // Counts index down along the list: with three entries, index 2 is tested as 2, 1 and 0 and
    // gives the third. An index past the end gives null.
    for (const SMaterialInfo& info : Materials)
        if (index-- == 0)
            return info.Material;
    return nullptr;
}

void CRootSceneNode::removeMorphingMesh(IMesh* mesh)
{
    for (auto it = MorphingMeshes.begin(); it != MorphingMeshes.end(); ++it) {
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
    // Compared with vnf::Stricmp, unlike lights, morphing meshes and materials, whose strcmp
    // accepts only the exact spelling.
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
    // An unknown id and a mesh of another class both end in null, as dynamic_cast passes a null
    // pointer through. Weights are asked for one place further on, so target 0 reads index 1.
    auto* morph = dynamic_cast<CMorphingMesh*>(getMorphingMesh(mesh));
    return morph ? morph->getWeightPtr(target + 1u) : nullptr;
}

void CRootSceneNode::addLodSelector(const boost::intrusive_ptr<scene::ILODSelector>& selector, const char* name)
{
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
    // Before post-load the tree may still be incomplete, so the skin waits in a list whose
    // reference keeps it alive until then.
    if (PostLoaded)
        skin->attach(this);
    else
        SkinsToAttach.emplace_back(skin);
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

// Gives a plain pointer without a reference of its own; a caller that keeps it past the entry's
// removal must take one.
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
    // Appends without looking for an entry of the same name; the overloads that take a driver
    // check that before they come here.
    if (!material)
        return;
    material->setRootSceneNode(this);
    Materials.push_back(SMaterialInfo{record, material});
}

boost::intrusive_ptr<video::CMaterial> CRootSceneNode::addMaterial(const SMaterial* record,
                                                                   video::IVideoDriver* driver)
{
    return addMaterial(Database, record, driver);
}

boost::intrusive_ptr<video::CMaterial> CRootSceneNode::addMaterial(const CColladaDatabase& database,
                                                                   const SMaterial* record,
                                                                   video::IVideoDriver* driver)
{
    boost::intrusive_ptr<video::CMaterial> material = database.constructMaterial(driver, record, this);
    // Nothing is added when the list already gives this very object under its name. A nameless
    // material, or one whose name finds a different entry, is appended; in the second case lookups
    // by that name still find the earlier one.
    if (material && hasMaterial(material->getName()) != material.get())
        addMaterial(record, material);
    return material;
}

boost::intrusive_ptr<video::CMaterial> CRootSceneNode::getMaterial(const SMaterial* record,
                                                                   video::IVideoDriver* driver)
{
    return getMaterial(Database, record, driver);
}

boost::intrusive_ptr<video::CMaterial> CRootSceneNode::getMaterial(const CColladaDatabase& database,
                                                                   const SMaterial* record,
                                                                   video::IVideoDriver* driver)
{
    if (record == nullptr)
        return nullptr;
    // The search goes by id alone, so an entry of the same id made from another database is
    // returned instead of a new one. Without a driver this lookup is all that happens.
    if (video::CMaterial* cached = hasMaterial(database.text(record->Id)))
        return cached;
    return driver != nullptr ? addMaterial(database, record, driver) : nullptr;
}

boost::intrusive_ptr<video::CMaterial> CRootSceneNode::getMaterial(const char* id, video::IVideoDriver* driver)
{
    if (video::CMaterial* cached = hasMaterial(id))
        return cached;
    return driver != nullptr ? addMaterial(Database.getMaterial(id), driver) : nullptr;
}

void CRootSceneNode::addURLToResolve(const boost::intrusive_ptr<video::CMaterial>& material,
                                     std::uint16_t parameter, std::uint32_t element, const char* url)
{
    SURLLink link;
    link.Kind = EUT_MATERIAL;
    // A null URL is kept as an empty string, which resolveURLs sends straight to the database's
    // external lookup.
    link.URL = url ? url : "";
    link.Material = material;
    link.Parameter = parameter;
    link.Element = element;
    URLsToResolve.push_back(std::move(link));
}

void CRootSceneNode::addURLToResolve(const boost::intrusive_ptr<video::CMaterialRenderer>& renderer,
                                     std::uint16_t parameter, std::uint32_t element, const char* url)
{
    SURLLink link;
    link.Kind = EUT_RENDERER;
    link.URL = url ? url : "";
    link.Renderer = renderer;
    link.Parameter = parameter;
    link.Element = element;
    URLsToResolve.push_back(std::move(link));
}

void CRootSceneNode::resolveURLs()
{
    std::list<SURLLink> links;
    // Taking the whole queue first means a link added while resolving goes into the fresh list and
    // waits for the next call. Each link is tried once, and one that fails is dropped after the
    // log line.
    links.swap(URLsToResolve);
    for (const SURLLink& link : links) {
        boost::intrusive_ptr<scene::CLightSceneNode> light;
        // "#lamp" looks for "lamp" among this scene's lights. A URL without the mark, or an id not
        // found here, goes to the external lookup with its full text.
        if (!link.URL.empty() && link.URL[0] == '#')
            light = getLight(link.URL.c_str() + 1);
        if (!light) {
            light = link.Kind == EUT_MATERIAL
                        ? Database.getExternalLightSceneNode(link.Material, link.Parameter, link.Element, link.URL.c_str())
                        : Database.getExternalLightSceneNode(link.Renderer, link.Parameter, link.Element, link.URL.c_str());
        }
        if (!light) {
            os::Printer::log("failed to resolve light parameter", ELL_ERROR);
            continue;
        }
        // A light without a parent came from outside the tree: it is hung under the root, which
        // keeps it alive, and registered. One that has a parent is already in place and must not
        // be added twice.
        if (light->getParent() == nullptr) {
            addChild(light);
            addLight(light.get());
        }
        if (link.Kind == EUT_MATERIAL && link.Material)
            link.Material->setParameter(link.Parameter, link.Element, light->getLight());
        else if (link.Kind == EUT_RENDERER && link.Renderer)
            link.Renderer->setParameter(link.Parameter, link.Element, light->getLight());
    }
}

boost::intrusive_ptr<scene::CIKSolver> CRootSceneNode::addIKSolver(const char* nodeName, int n,
                                                                   scene::E_IK_SOLVER_TYPE type)
{
    // Made on first use, before the node is looked up, so the animator exists even when the name
    // finds nothing and null is returned.
    if (!IKAnimator)
        IKAnimator = new scene::CSceneNodeAnimatorCCDIK(this);
    boost::intrusive_ptr<scene::ISceneNode> node = nodeName ? getSceneNodeFromName(nodeName) : nullptr;
    return node ? IKAnimator->addIKSolver(node, n, type) : nullptr;
}

void CRootSceneNode::removeIKSolvers()
{
    if (!IKAnimator)
        return;
    // The solvers are removed explicitly because dropping the reference alone would leave them in
    // place if someone else still holds the animator.
    IKAnimator->removeIKSolvers();
    IKAnimator.reset();
}

void CRootSceneNode::onAnimate(float time)
{
    CSceneNode::onAnimate(time);
    if (IKAnimator && getSceneManager() != nullptr)
        getSceneManager()->registerCCDIKAnimator(IKAnimator);
}

void CRootSceneNode::attachSkin()
{
    std::list<boost::intrusive_ptr<IMesh>> skins;
    // The loop runs over a local list, so an attach that queues another skin cannot change the
    // list being walked.
    skins.swap(SkinsToAttach);
    for (const boost::intrusive_ptr<IMesh>& skin : skins)
        skin->attach(this);
}

void CRootSceneNode::attachCameras()
{
    for (scene::ICameraSceneNode* camera : Cameras) {
        auto* own = dynamic_cast<CCameraSceneNode*>(camera);
        if (own == nullptr || own->getTargetURL().empty())
            continue;
        // The first character is skipped as the URL's mark: "#target" looks for the node "target".
        // The test for an empty URL above guarantees there is a character to skip.
        own->setTargetNode(getSceneNodeFromUID(own->getTargetURL().c_str() + 1));
    }
}

void CRootSceneNode::attachParticleSystems()
{
    for (scene::ISceneNode* node : ParticleSystems)
        if (auto* system = dynamic_cast<ps::IParticleSystemSceneNode*>(node))
            system->attach(this);
}

void CRootSceneNode::onPostLoad()
{
    attachSkin();
    attachCameras();
    attachParticleSystems();
    // A class derived from this one may compute its box otherwise.
    SBuiltScene& built = builtScene();
    if (built.Root == this) {
        // The record is cleared as it is taken, so a later root that happens to get the same
        // address cannot pick up this one's box.
        const SBuiltScene done = std::exchange(built, SBuiltScene());
        // What the construction walked is what this walk would give; anything else, or a root
        // changed in between, takes the whole walk (which gives the walked subtrees the same again).
        if (done.Walked != 0 && !done.Others && walkLeavesRootAsItIs(*this))
            finishWalkOfRoot(done.Box);
        else
            updatePositionsAndBoxes();
    } else if (typeid(*this) == typeid(CRootSceneNode)) {
        updatePositionsAndBoxes();
    } else {
        // Positions are updated before the box is computed, so a derived class's own box
        // calculation sees the new transforms.
        updateAbsolutePosition(true);
        computeBoundingBox();
    }
    Flags |= EF_BOX_STALE;
    PostLoaded = true;
}

scene::ISceneNode* CRootSceneNode::findAnimatedNode(const char* uid)
{
    // The tree owns the node; the returned pointer lives as long as the node stays in it.
    return uid == nullptr ? nullptr : getSceneNodeFromUID(uid).get();
}

video::CLight* CRootSceneNode::findAnimatedLight(const char* name)
{
    // getLight gives null for a null name, so none is tested for here. The light stays owned by
    // its node.
    scene::CLightSceneNode* node = getLight(name);
    return node != nullptr ? node->getLight().get() : nullptr;
}

} // namespace lumora::collada
