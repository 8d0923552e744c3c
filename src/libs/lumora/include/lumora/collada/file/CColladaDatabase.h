#pragma once
// The handle through which everything reads a scene database: a counted reference to the
// cached file plus the construction factory to build with. Handles are small values; objects
// built from a database keep a copy, which keeps the file loaded. When the last handle of a
// file that only the cache still holds goes, the file is unloaded.
//
// Getters return records inside the loaded image (or null) without copying. References inside
// records are followed with get() and text(), which check them against the image. Getters by
// index check the index too: indices come from files.
#include "lumora/collada/file/CResFile.h"
#include "lumora/collada/file/SCollada.h"
#include "lumora/io/IReadFile.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace lumora::video {
class IVideoDriver;
class ITexture;
class CMaterial;
class CMaterialRenderer;
} // namespace lumora::video

namespace lumora::scene {
class CAtlasRules;
class ISceneNode;
class ICameraSceneNode;
class CLightSceneNode;
class ILODSelector;
} // namespace lumora::scene

namespace lumora::collada {

class CColladaFactory;
class CResFileManager;
class CAnimationTrackEx;
class CRootSceneNode;
class IMesh;
class CSceneNodeAnimatorSet;
class CParametricAnimationSet;

// A hold a caller took on a database's file, for an object built from it to keep in its handle
// (made in place, without a handle to move from and destroy), and the handle's factory.
struct SHeldFile {
    CResFile* File = nullptr;
    CColladaFactory* Factory = nullptr;
};

class CColladaDatabase {
public:
    // Library bits of find().
    enum E_LIBRARY : unsigned {
        EL_ANIMATION = 0x1,
        EL_ANIMATION_CLIP = 0x2,
        EL_IMAGE = 0x4,
        EL_EFFECT = 0x8,
        EL_MATERIAL = 0x10,
        EL_GEOMETRY = 0x20,
        EL_CONTROLLER = 0x40,
        EL_VISUAL_SCENE = 0x80,
    };

    // The factory handles use when none is given; set by the construction code.
    static CColladaFactory* DefaultFactory;

    CColladaDatabase() = default;
    explicit CColladaDatabase(const char* name, CColladaFactory* factory = nullptr);
    CColladaDatabase(const boost::intrusive_ptr<io::IReadFile>& file, bool inPlace,
                     CColladaFactory* factory = nullptr);
    explicit CColladaDatabase(const boost::intrusive_ptr<io::IReadFile>& file,
                              CColladaFactory* factory = nullptr);
    // The file `name` looked up next to other's file.
    CColladaDatabase(const CColladaDatabase* other, const char* name,
                     CColladaFactory* factory = nullptr);
    explicit CColladaDatabase(const boost::intrusive_ptr<CResFile>& file,
                              CColladaFactory* factory = nullptr);
    // Takes over the hold `file` carries. In line, as the move and the destructor are: every node
    // built from a database is handed a handle this way.
    explicit CColladaDatabase(boost::intrusive_ptr<CResFile>&& file, CColladaFactory* factory = nullptr)
        : File(std::move(file)), Factory(factory ? factory : DefaultFactory)
    {
    }
    // Takes over a hold the caller took on held.File, with held.Factory as it is.
    explicit CColladaDatabase(const SHeldFile& held) : File(held.File, false), Factory(held.Factory) {}
    CColladaDatabase(const CColladaDatabase& other);
    // Like a copy (the kept objects stay with other), but the hold on the file moves over.
    CColladaDatabase(CColladaDatabase&& other) noexcept : File(std::move(other.File)), Factory(other.Factory) {}
    CColladaDatabase& operator=(const CColladaDatabase& other);
    // In line: scenes are built of nodes that each take a handle over from a moved-from one.
    [[gnu::always_inline]] ~CColladaDatabase()
    {
        // A moved-from or empty handle has nothing to give back.
        if (File || Objects != nullptr)
            release();
    }

    const boost::intrusive_ptr<CResFile>& getResFile() const { return File; }
    bool isLoaded() const { return File && File->isLoaded(); }
    CColladaFactory* getFactory() const { return Factory; }
    const SCollada* getRoot() const { return File ? File->getRoot() : nullptr; }
    const char* getFileName() const { return File ? File->getName().c_str() : ""; }

    // Following references inside records.
    template <class T>
    [[gnu::always_inline]] const T* get(res::Ref<T> ref) const
    {
        return File ? File->getImage().get(ref) : nullptr;
    }
    template <class T>
    std::span<const T> get(const res::vector<T>& list) const
    {
        return File ? File->getImage().get(list) : std::span<const T>();
    }
    template <class T>
    [[gnu::always_inline]] std::span<const T> get(res::Ref<T> ref, std::int64_t count) const
    {
        return File ? File->getImage().get(ref, count) : std::span<const T>();
    }
    const char* text(res::String s) const { return File ? File->getImage().text(s) : nullptr; }
    // A URL's id ("#id" -> "id"); null for none or an empty text.
    const char* urlId(res::String url) const;

    const char* getVersion() const;
    std::span<const SInstanceEntry> getScene() const;
    std::span<const SAnimationClip> getAnimationClipLibrary() const;

    const SAnimation* getAnimation(int index) const;
    const SAnimationClip* getAnimationClip(int index) const;
    const SCamera* getCamera(int index) const;
    const SLight* getLight(int index) const;
    const SImage* getImage(int index) const;
    const SEffect* getEffect(int index) const;
    const SMaterial* getMaterial(int index) const;
    const SGeometry* getGeometry(int index) const;
    const SController* getController(int index) const;
    const SForce* getForce(int index) const;
    const SParametricAnimationSet* getParametricAnimationSet(int index) const;
    const SEmitter* getEmitter(int index) const;
    const SNimbusEmitter* getNimbusEmitter(int index) const;
    const SCoronas* getCoronas(int index) const;
    const SVisualScene* getVisualScene(int index) const;

    const SAnimation* getAnimation(const char* id) const;
    const SAnimationClip* getAnimationClip(const char* id) const;
    const SCamera* getCamera(const char* id) const;
    const SLight* getLight(const char* id) const;
    const SImage* getImage(const char* id) const;
    const SEffect* getEffect(const char* id) const;
    const SMaterial* getMaterial(const char* id) const;
    const SGeometry* getGeometry(const char* id) const;
    const SController* getController(const char* id) const;
    const SForce* getForce(const char* id) const;
    const SParametricAnimationSet* getParametricAnimationSet(const char* id) const;
    const SEmitter* getEmitter(const char* id) const;
    const SNimbusEmitter* getNimbusEmitter(const char* id) const;
    const SCoronas* getCoronas(const char* id) const;
    const SVisualScene* getVisualScene(const char* id) const;

    // Index of a record in its library, or -1.
    int indexOf(const SMaterial* material) const;
    int indexOf(const SAnimation* animation) const;

    // The first record with that id in the libraries of `mask`, in bit order; mask becomes
    // the library's bit. Null (mask unchanged) when none.
    const void* find(const char* id, unsigned& mask) const;

    // Depth-first, pre-order walk of visual scene 0 (or from `start`).
    const SNode* getNode(const char* id) const;
    const SNode* getNode(const char* id, const SNode& start) const;
    // The first node instance (kind 10) whose URL less its first character is `name`.
    const SInstanceNode* getDummy(const char* name) const;
    const SInstanceNode* getDummy(const char* name, const SNode& start) const;

    const SAnimation* getAnimation(const char* target, SChannel::Type kind, unsigned char sub) const;
    const SAnimation* getAnimation(const char* target, SChannel::Type kind,
                                   const char* parameter) const;
    const SAnimation* getBlendableAnimation(const SChannel* channel) const;
    const SAnimation* getBlendableAnimation(const SAnimation* animation) const;
    const SAnimationSegment* getAnimationSegment(int time) const;

    // The rest value a channel of that kind animates: 1 and `out` set when found, else 0.
    // `extra` is the channel's word at offset 12 (sub-index or parameter text).
    int getDefaultValue(const char* target, SChannel::Type kind, const void** out,
                        const void* extra) const;
    int getDefaultValue(const SChannel* channel, const void** out) const;
    int getDefaultValue(const SAnimation* animation, const void** out) const;

    // Post-load results.
    const SEffect* getMaterialEffect(const SMaterial* material) const;
    const SImage* getSamplerImage(const SSampler* sampler) const;
    const SGeometry* getMorphTarget(const SMorph* morph, int index) const;
    const CAnimationTrackEx* getAnimationTrack(const SAnimation* animation) const;
    // The shared track applicator that plays an animation record of `file`; null for a kind,
    // key encoding or value layout no applicator serves.
    static const CAnimationTrackEx* getAnimationTrackEx(const res::File& file, const SAnimation* animation);

    // On-demand blocks of this file: the block's data (read on first use) or null; each
    // acquire is matched by one release.
    const void* acquire(const res::SOnDemandPointer& pointer) const;
    void release(const res::SOnDemandPointer& pointer) const;
    // A geometry's mesh record when meshes are not on demand.
    const SMesh* getMesh(const SGeometry* geometry) const;

    // ---- building engine objects through the handle's factory ----

    // The renderer of an effect; a null effect (or an id not found, which is logged) gives the
    // pink wireframe renderer, or "NULL" on the null driver.
    boost::intrusive_ptr<video::CMaterialRenderer> constructEffect(video::IVideoDriver* driver, const SEffect* effect,
                                                                   CRootSceneNode* root = nullptr) const;
    boost::intrusive_ptr<video::CMaterialRenderer> constructEffect(video::IVideoDriver* driver, int index,
                                                                   CRootSceneNode* root = nullptr) const;
    boost::intrusive_ptr<video::CMaterialRenderer> constructEffect(video::IVideoDriver* driver, const char* id,
                                                                   CRootSceneNode* root = nullptr) const;
    // A material instance of a material record; textures named relative to this database's
    // folder are found while it is built. Null for a missing record.
    boost::intrusive_ptr<video::CMaterial> constructMaterial(video::IVideoDriver* driver, const SMaterial* material,
                                                             CRootSceneNode* root = nullptr) const;
    boost::intrusive_ptr<video::CMaterial> constructMaterial(video::IVideoDriver* driver, int index,
                                                             CRootSceneNode* root = nullptr) const;
    boost::intrusive_ptr<video::CMaterial> constructMaterial(video::IVideoDriver* driver, const char* id,
                                                             CRootSceneNode* root = nullptr) const;
    boost::intrusive_ptr<video::ITexture> constructImage(video::IVideoDriver* driver, const SImage* image) const;
    boost::intrusive_ptr<video::ITexture> constructImage(video::IVideoDriver* driver, int index) const;
    boost::intrusive_ptr<video::ITexture> constructImage(video::IVideoDriver* driver, const char* id) const;
    // Every image record in order; out, when given, has one slot per image record.
    void constructAllImages(video::IVideoDriver* driver, boost::intrusive_ptr<video::ITexture>* out = nullptr) const;
    // The atlas rules of this database (never null; the caller owns them).
    scene::CAtlasRules* constructAtlasRules() const;
    // The parametric animation set of that id, with its animations loaded; null when none.
    boost::intrusive_ptr<CParametricAnimationSet> constructParametricAnimationSet(const char* id) const;
    // The rules of another database file; null when it cannot be loaded.
    static scene::CAtlasRules* constructAtlasRules(const boost::intrusive_ptr<io::IReadFile>& file, bool inPlace,
                                                   CColladaFactory* factory);
    static scene::CAtlasRules* constructAtlasRules(const char* name, CColladaFactory* factory);
    // The material record of that id in the database file of that name, opened next to this one.
    const SMaterial* getMaterial(const char* file, const char* id) const;

    // ---- building scenes through the handle's factory ----

    enum E_CONSTRUCT_FLAG : unsigned {
        ECF_ANIMATOR = 1,   // also build the animator (when the database has animations)
        ECF_ALL_IMAGES = 2, // build every image first
        ECF_IN_PLACE = 4,   // the read-file form: use the file's memory in place
    };

    // The database's scene: a root from the factory with every visual scene the scene record
    // names built under it, then post-loaded. Null when the file is not loaded.
    boost::intrusive_ptr<CRootSceneNode> constructScene(video::IVideoDriver* driver, unsigned flags) const;
    // The scene of another database file, through a temporary handle; null when it cannot load.
    static boost::intrusive_ptr<CRootSceneNode> constructScene(video::IVideoDriver* driver, const char* name,
                                                               unsigned flags, CColladaFactory* factory);
    static boost::intrusive_ptr<CRootSceneNode> constructScene(video::IVideoDriver* driver,
                                                               const boost::intrusive_ptr<io::IReadFile>& file,
                                                               unsigned flags, CColladaFactory* factory);
    // A visual scene under root (named after it); root unchanged for a null scene.
    boost::intrusive_ptr<CRootSceneNode> constructVisualScene(video::IVideoDriver* driver, const SVisualScene* scene,
                                                              const boost::intrusive_ptr<CRootSceneNode>& root) const;
    // A visual scene under a new root; null for a null scene.
    boost::intrusive_ptr<CRootSceneNode> constructVisualScene(video::IVideoDriver* driver,
                                                              const SVisualScene* scene) const;
    boost::intrusive_ptr<CRootSceneNode> constructVisualScene(video::IVideoDriver* driver, const char* id) const;
    // One node record (with its content and children) under a root of its own.
    boost::intrusive_ptr<CRootSceneNode> constructNode(video::IVideoDriver* driver, const SNode* node) const;
    boost::intrusive_ptr<CRootSceneNode> constructNode(video::IVideoDriver* driver, const char* id) const;
    static boost::intrusive_ptr<CRootSceneNode> constructNode(video::IVideoDriver* driver, const char* name,
                                                              const char* id, CColladaFactory* factory);
    // One node record with its content and children, sharing root's directory and materials.
    boost::intrusive_ptr<scene::ISceneNode> constructNode(video::IVideoDriver* driver, const SNode* node,
                                                          const boost::intrusive_ptr<CRootSceneNode>& root) const;

    // The mesh of a geometry record (kind 0 only).
    boost::intrusive_ptr<IMesh> constructGeometry(video::IVideoDriver* driver, const SGeometry* geometry) const;
    boost::intrusive_ptr<IMesh> constructGeometry(video::IVideoDriver* driver, const char* id) const;
    // Geometry id of the database file `file`, found next to this one.
    boost::intrusive_ptr<IMesh> constructGeometry(video::IVideoDriver* driver, const char* file, const char* id) const;
    // The mesh of a geometry instance with its materials and vertex-attribute maps.
    boost::intrusive_ptr<IMesh> constructGeometry(video::IVideoDriver* driver, const SInstanceGeometry* instance,
                                                  const boost::intrusive_ptr<CRootSceneNode>& root) const;
    // Skin (kind 0) or morph (kind 1) meshes; null for other kinds.
    boost::intrusive_ptr<IMesh> constructController(video::IVideoDriver* driver, const SController* controller,
                                                    const boost::intrusive_ptr<CRootSceneNode>& root) const;
    // The mesh of a controller instance with its materials and maps.
    boost::intrusive_ptr<IMesh> constructController(video::IVideoDriver* driver, const SInstanceController* instance,
                                                    const boost::intrusive_ptr<CRootSceneNode>& root) const;
    boost::intrusive_ptr<scene::CLightSceneNode> constructLight(const SLight* light,
                                                                const boost::intrusive_ptr<CRootSceneNode>& root) const;
    boost::intrusive_ptr<scene::ICameraSceneNode>
    constructCamera(const SCamera* camera, const boost::intrusive_ptr<CRootSceneNode>& root) const;
    // Coronas named by an instance get the instance's materials in order.
    boost::intrusive_ptr<scene::ISceneNode> constructCoronas(const SCoronas* coronas, video::IVideoDriver* driver,
                                                             const boost::intrusive_ptr<CRootSceneNode>& root) const;
    boost::intrusive_ptr<scene::ISceneNode> constructCoronas(const SInstanceCoronas* instance,
                                                             video::IVideoDriver* driver,
                                                             const boost::intrusive_ptr<CRootSceneNode>& root) const;
    // Particle systems, through the factory; one named by an instance gets the instance's
    // names and materials.
    boost::intrusive_ptr<scene::ISceneNode> constructEmitter(const SEmitter* emitter, video::IVideoDriver* driver,
                                                             const res::vector<res::String>* names,
                                                             const boost::intrusive_ptr<CRootSceneNode>& root) const;
    boost::intrusive_ptr<scene::ISceneNode> constructEmitter(const SInstanceEmitter* instance,
                                                             video::IVideoDriver* driver,
                                                             const boost::intrusive_ptr<CRootSceneNode>& root) const;
    boost::intrusive_ptr<scene::ISceneNode>
    constructNimbusEmitter(const SNimbusEmitter* emitter, video::IVideoDriver* driver,
                           const res::vector<res::String>* names, const boost::intrusive_ptr<CRootSceneNode>& root) const;
    boost::intrusive_ptr<scene::ISceneNode> constructNimbusEmitter(const SInstanceEmitter* instance,
                                                                   video::IVideoDriver* driver,
                                                                   const boost::intrusive_ptr<CRootSceneNode>& root) const;
    // A force node by the force's kind (gravity, wind, deflector, vortex); null for others.
    boost::intrusive_ptr<scene::ISceneNode> constructForce(const SForce* force,
                                                           const boost::intrusive_ptr<CRootSceneNode>& root) const;
    boost::intrusive_ptr<scene::ISceneNode> constructForce(const SInstanceForce* instance,
                                                           const boost::intrusive_ptr<CRootSceneNode>& root) const;
    // By library index; null (root unchanged) for an index outside the library.
    boost::intrusive_ptr<CRootSceneNode> constructVisualScene(video::IVideoDriver* driver, int index) const;
    boost::intrusive_ptr<CRootSceneNode> constructVisualScene(video::IVideoDriver* driver, int index,
                                                              const boost::intrusive_ptr<CRootSceneNode>& root) const;
    boost::intrusive_ptr<IMesh> constructGeometry(video::IVideoDriver* driver, int index) const;

    // The player of this database's animations; null when it has no animations and no events.
    boost::intrusive_ptr<CSceneNodeAnimatorSet> constructAnimator() const;
    static boost::intrusive_ptr<CSceneNodeAnimatorSet> constructAnimator(const boost::intrusive_ptr<io::IReadFile>& file,
                                                                         bool inPlace, CColladaFactory* factory);
    static boost::intrusive_ptr<CSceneNodeAnimatorSet> constructAnimator(const boost::intrusive_ptr<io::IReadFile>& file,
                                                                         CColladaFactory* factory);
    static boost::intrusive_ptr<CSceneNodeAnimatorSet> constructAnimator(const char* name, CColladaFactory* factory);

    // The light a light parameter names when this scene has none of it: asks the factory.
    boost::intrusive_ptr<scene::CLightSceneNode>
    getExternalLightSceneNode(const boost::intrusive_ptr<const video::CMaterial>& material, std::uint16_t parameter,
                              std::uint32_t element, const char* url) const;
    boost::intrusive_ptr<scene::CLightSceneNode>
    getExternalLightSceneNode(const boost::intrusive_ptr<const video::CMaterialRenderer>& renderer,
                              std::uint16_t parameter, std::uint32_t element, const char* url) const;

    // ---- levels of detail ----
    // The selector of a level-of-detail controller: the one root holds under the controller's id
    // text, else a new one from the factory, registered with root. Null when none can be made.
    boost::intrusive_ptr<scene::ILODSelector> constructLodSelector(const SController* controller,
                                                                   const boost::intrusive_ptr<CRootSceneNode>& root) const;
    // The node of a level-of-detail instance entry (a LOD mesh node for kind 14, a scene-graph
    // LOD node for kind 15); null when its controller is missing or gives no selector.
    boost::intrusive_ptr<scene::ISceneNode> constructLodInstance(video::IVideoDriver* driver, const SInstanceEntry& entry,
                                                                 const boost::intrusive_ptr<CRootSceneNode>& root) const;

    // Objects the handle keeps alive; released with the handle.
    void keep(const boost::intrusive_ptr<IReferenceCounted>& object)
    {
        if (Objects == nullptr)
            Objects = new ObjectList();
        Objects->push_back(object);
    }

private:
    void letGo();
    void release();

    boost::intrusive_ptr<CResFile> File;
    CColladaFactory* Factory = nullptr;
    // Made by the first keep: every node holds a handle, and hardly any handle keeps objects.
    // Owned (deleted by release), held plainly so a handle without any ends with a test alone.
    using ObjectList = std::vector<boost::intrusive_ptr<IReferenceCounted>>;
    ObjectList* Objects = nullptr;
};

} // namespace lumora::collada
