#pragma once
// The root of a scene built from a scene database: the parent of the scene's top nodes, the
// scene's directory (its particle systems, morphing meshes, cameras and lights, found by id),
// its material cache and its post-load coordinator. Through its base it holds the database
// handle, so the file stays loaded while the root lives.
//
// The material cache holds one reference per built material instance, so meshes sharing a
// material share one instance. A cached instance whose last outside holder lets go leaves the
// cache and dies (the material release rule asks the root to remove it). The destructor first
// clears every cached instance's link back to the root, so that releasing them does not call
// into a dying root.
//
// The directory lists hold plain pointers: their objects live as nodes of the tree or meshes
// of those nodes.
#include "lumora/collada/animation/IAnimationTargetRoot.h"
#include "lumora/collada/node/CSceneNode.h"
#include "lumora/scene/lod/ILODSelector.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/IMaterialOwner.h"
#include "lumora/scene/animator/CIKSolver.h"
#include "lumora/scene/animator/CSceneNodeAnimatorCCDIK.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::scene {
class ICameraSceneNode;
class CLightSceneNode;
} // namespace lumora::scene

namespace lumora::collada {

struct SMaterial;
class IMesh;

class CRootSceneNode : public CSceneNode, public IAnimationTargetRoot, public video::IMaterialOwner {
public:
    static constexpr scene::E_SCENE_NODE_TYPE Type = static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daer"));

    struct SMaterialInfo {
        const SMaterial* Record = nullptr;
        boost::intrusive_ptr<video::CMaterial> Material;
    };

    // A root of no database (materials built outside a scene).
    CRootSceneNode();
    explicit CRootSceneNode(const CColladaDatabase& database);
    ~CRootSceneNode() override;

    // The database's file name.
    const char* getUID() const override;
    scene::E_SCENE_NODE_TYPE getType() const override { return Type; }
    // "Source": the database's file name, after the node's own attributes.
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    // The root registers nothing and is never culled as a whole.
    bool onRegisterSceneNode(const void* context) override;
    void getCullingData(scene::ICullingDataConsumer& consumer) override;
    void setAutomaticCulling(const void* context, scene::E_CULLING_TYPE type) override { Culling = type; }
    scene::E_CULLING_TYPE getAutomaticCulling(const void* context = nullptr) const override { return Culling; }
    // The i-th cached material instance; null past the cache. getMaterialCount stays 0, so
    // walks by count do not visit the cache.
    boost::intrusive_ptr<video::CMaterial> getMaterial(unsigned int index) const override;

    // ---- directory ----
    void addParticleSystem(scene::ISceneNode* system) { ParticleSystems.push_back(system); }
    void addLight(scene::CLightSceneNode* light) { Lights.push_back(light); }
    void addMorphingMesh(IMesh* mesh) { MorphingMeshes.push_back(mesh); }
    void removeMorphingMesh(IMesh* mesh);
    // Expires when the root dies: what may outlive it watches this instead of holding it.
    std::weak_ptr<CRootSceneNode*> getAliveToken() const { return Alive; }
    void addCamera(scene::ICameraSceneNode* camera) { Cameras.push_back(camera); }
    // Ids compare ignoring case for cameras and particle systems, exactly for lights and morphs.
    scene::ICameraSceneNode* getCamera(const char* id) const;
    scene::ISceneNode* getParticleSystem(const char* id) const;
    scene::CLightSceneNode* getLight(const char* id) const;
    IMesh* getMorphingMesh(const char* id) const;
    // Level-of-detail selectors, keyed by the address of their controller's id text (the
    // record's own text), so that equal names of different records stay apart. An existing
    // entry is kept.
    void addLodSelector(const boost::intrusive_ptr<scene::ILODSelector>& selector, const char* name);
    boost::intrusive_ptr<scene::ILODSelector> getLodSelector(const char* name) const;
    const std::list<scene::ISceneNode*>& getParticleSystems() const { return ParticleSystems; }
    const std::list<scene::CLightSceneNode*>& getLights() const { return Lights; }
    const std::list<scene::ICameraSceneNode*>& getCameras() const { return Cameras; }
    // Before post-load the skin waits for the finished tree; after it, it is attached at once.
    void attachSkin(IMesh* skin);
    std::size_t getSkinsToAttachCount() const { return SkinsToAttach.size(); }

    // ---- materials ----
    // The cached instance whose name is id; null when none.
    video::CMaterial* hasMaterial(const char* id) const;
    // Caches the instance (one reference) and links it back to this node.
    void addMaterial(const SMaterial* record, const boost::intrusive_ptr<video::CMaterial>& material);
    // Builds the record's instance through the database and caches it; null when none was built.
    boost::intrusive_ptr<video::CMaterial> addMaterial(const SMaterial* record, video::IVideoDriver* driver);
    // The same for a record of another file: its id and settings are read through that file's
    // handle, which the caller holds while the record is used.
    boost::intrusive_ptr<video::CMaterial> addMaterial(const CColladaDatabase& database, const SMaterial* record,
                                                       video::IVideoDriver* driver);
    // The cached instance of the record's id, else (with a driver) a new one.
    boost::intrusive_ptr<video::CMaterial> getMaterial(const SMaterial* record, video::IVideoDriver* driver);
    boost::intrusive_ptr<video::CMaterial> getMaterial(const CColladaDatabase& database, const SMaterial* record,
                                                       video::IVideoDriver* driver);
    boost::intrusive_ptr<video::CMaterial> getMaterial(const char* id, video::IVideoDriver* driver);
    // Unlinks the entry that holds material and releases its reference; nothing when absent.
    void removeMaterial(const video::CMaterial* material) override;
    std::size_t getCachedMaterialCount() const { return Materials.size(); }

    // A light parameter whose light is named by URL, bound by resolveURLs once the scene is
    // built: an element of a material's parameter or of a renderer's default. The link holds
    // its target so that a target dropped during construction is not written through a
    // dangling pointer.
    enum E_URL_TARGET : std::uint32_t { EUT_MATERIAL = 0, EUT_RENDERER = 1 };
    struct SURLLink {
        E_URL_TARGET Kind = EUT_MATERIAL;
        std::string URL;
        boost::intrusive_ptr<video::CMaterial> Material;
        boost::intrusive_ptr<video::CMaterialRenderer> Renderer;
        std::uint16_t Parameter = 0xFFFF;
        std::uint32_t Element = 0;
    };
    using SURLToResolve = SURLLink;
    void addURLToResolve(const boost::intrusive_ptr<video::CMaterial>& material, std::uint16_t parameter,
                         std::uint32_t element, const char* url);
    void addURLToResolve(const boost::intrusive_ptr<video::CMaterialRenderer>& renderer, std::uint16_t parameter,
                         std::uint32_t element, const char* url);
    const std::list<SURLLink>& getURLsToResolve() const { return URLsToResolve; }
    // Binds every pending link to its light: "#uid" of a light of this scene, else what the
    // database's factory finds (a light found there without a parent joins this scene).
    // Unresolved links are logged; the list is emptied.
    void resolveURLs();

    // ---- inverse kinematics ----
    // A chain of n bones ending at the first node named nodeName (ignoring case) below this
    // root; the root's IK animator is made on first use. Null when no node has that name.
    boost::intrusive_ptr<scene::CIKSolver> addIKSolver(const char* nodeName, int n, scene::E_IK_SOLVER_TYPE type);
    // Removes all solvers and drops the IK animator.
    void removeIKSolvers();
    const boost::intrusive_ptr<scene::CSceneNodeAnimatorCCDIK>& getIKAnimator() const { return IKAnimator; }
    // Runs the node's animators, then hands the IK animator to the scene manager for the frame.
    void onAnimate(float time) override;

    // ---- what animations bind to ----
    scene::ISceneNode* findAnimatedNode(const char* uid) override;
    scene::ICameraSceneNode* findAnimatedCamera(const char* name) override { return getCamera(name); }
    video::CLight* findAnimatedLight(const char* name) override;
    video::CMaterial* findMaterial(const char* id) override { return hasMaterial(id); }
    float* getMorphTargetWeight(const char* mesh, unsigned target) override;

    // ---- the end of construction ----
    // Attaches the waiting skins, binds the cameras' targets and the particle systems, updates
    // the positions of the whole tree, recomputes the box and marks the world box stale.
    void onPostLoad();
    void attachSkin();
    void attachCameras();
    void attachParticleSystems();
    bool isPostLoaded() const { return PostLoaded; }

protected:
    std::list<scene::ISceneNode*> ParticleSystems;
    // Held until post-load, so a skin nobody else keeps is not attached after it is gone.
    std::list<boost::intrusive_ptr<IMesh>> SkinsToAttach;
    std::list<IMesh*> MorphingMeshes;
    std::list<scene::ICameraSceneNode*> Cameras;
    std::list<SMaterialInfo> Materials;
    std::list<scene::CLightSceneNode*> Lights;
    boost::intrusive_ptr<scene::CSceneNodeAnimatorCCDIK> IKAnimator;
    bool PostLoaded = false;
    scene::E_CULLING_TYPE Culling = scene::EAC_OFF;
    std::list<SURLToResolve> URLsToResolve;
    std::map<const char*, boost::intrusive_ptr<scene::ILODSelector>> LodSelectors;
    std::shared_ptr<CRootSceneNode*> Alive = std::make_shared<CRootSceneNode*>(this);
};

} // namespace lumora::collada
