#pragma once
// The table of hooks through which material renderers, materials and textures are built from a
// scene database. A program changes how database records become engine objects by deriving
// from it and opening its databases with its own instance; a handle opened without one uses
// CColladaDatabase::DefaultFactory, an instance of this class. Factories hold no state.
//
// Hooks receive records of the handle's image; they stay valid while the handle's file is
// loaded. The root scene node may be null (building outside a scene). A null result means that
// nothing was created.
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/SBufferConfig.h"
#include "lumora/collada/file/SEffect.h"
#include "lumora/collada/mesh/IMesh.h"
#include "lumora/collada/node/CSceneNode.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <list>
#include <mutex>
#include <string>

namespace lumora::video {
class IVideoDriver;
class ITexture;
class CMaterial;
class CMaterialRenderer;
} // namespace lumora::video

namespace lumora::scene {
class ICameraSceneNode;
class CLightSceneNode;
class ILODSelector;
} // namespace lumora::scene

namespace lumora::collada {

class CRootSceneNode;
class CSceneNodeAnimatorSet;
class ISceneNodeAnimator;
struct SAnimationClip;

// For one effect: the virtual techniques to build and, per entry, the effect's real technique
// that implements it on the chosen platform. The arrays are freed only through the deleters.
struct SEffectTechniqueMap {
    using Deleter = void (*)(void* array, void* data);

    SEffectTechniqueMap() = default;
    SEffectTechniqueMap(const SEffectTechniqueMap&) = delete;
    SEffectTechniqueMap& operator=(const SEffectTechniqueMap&) = delete;
    ~SEffectTechniqueMap();

    // Nothing when count is 0; otherwise overwrites (does not free) what was set before.
    void set(std::uint32_t count, const char** names, Deleter namesDeleter, void* namesData,
             const std::uint8_t* indices, Deleter indicesDeleter, void* indicesData);

    const char** Names = nullptr;
    Deleter NamesDeleter = nullptr;
    void* NamesData = nullptr;
    const std::uint8_t* Indices = nullptr;
    Deleter IndicesDeleter = nullptr;
    void* IndicesData = nullptr;
    std::uint32_t Count = 0;
};

// Effects merged into one renderer; the first is the main effect.
struct SEffectList {
    struct SEntry {
        CColladaDatabase Database;
        const SEffect* Effect = nullptr;
    };
    std::list<SEntry> Entries;
};

// Returns a names array of getEffectPlatformTechniqueMap to the scratch heap.
void defaultVirtualTechniqueNamesDeleter(void* names, void* data);

// The light node of the engine scene whose UID (ignoring case) is the text after the URL's
// first '#', or the whole URL without one; null when there is none or it is not a light.
boost::intrusive_ptr<scene::CLightSceneNode> getExternalLightSceneNodeDefault(const char* url);

class CColladaFactory {
public:
    virtual ~CColladaFactory() = default;

    virtual bool useImageIDAsTextureHashName(const CColladaDatabase& db, const SImage* image);
    // The texture of the image: first the file next to the database, then the bare file name.
    virtual boost::intrusive_ptr<video::ITexture> createImage(const CColladaDatabase& db, video::IVideoDriver* driver,
                                                              const SImage* image);
    // Effects whose techniques, parameters and bindings are merged into the same renderer.
    virtual void getAdditionalEffects(const CColladaDatabase& db, const SEffect* effect, SEffectList& list);
    // The renderer's registered name, and so the key renderers are shared under.
    virtual std::string getEffectName(const CColladaDatabase& db, const char* effectName, const char* fileName);
    // The index of the first platform named "LowEnd", else 0.
    virtual std::uint32_t getEffectPlatform(const CColladaDatabase& db, const SEffect* effect,
                                            const SPlatformTechniqueMap& platformMap);
    virtual void getEffectPlatformTechniqueMap(const CColladaDatabase& db, const SEffect* effect,
                                               const SPlatformTechniqueMap& platformMap, SEffectTechniqueMap& out);
    virtual boost::intrusive_ptr<video::CMaterialRenderer>
    createMaterialRenderer(const CColladaDatabase& db, video::IVideoDriver* driver, const SEffect* effect,
                           const char* effectName, const char* fileName, CRootSceneNode* root);
    virtual boost::intrusive_ptr<video::CMaterial> createMaterial(const CColladaDatabase& db,
                                                                  video::IVideoDriver* driver,
                                                                  const SMaterial* material, CRootSceneNode* root);
    virtual boost::intrusive_ptr<video::CMaterial>
    createMaterial(const CColladaDatabase& db, video::IVideoDriver* driver,
                   const boost::intrusive_ptr<video::CMaterialRenderer>& renderer, const SMaterial* material,
                   CRootSceneNode* root);
    // Both strings arrive empty; what is left in them becomes the preprocessor text of the two
    // stages and part of the program's cache name.
    virtual void getShaderCompilerOptions(const CColladaDatabase& db, const SEffect* effect,
                                          const STechnique* technique, const SPass* pass,
                                          std::string& vertexOptions, std::string& fragmentOptions);

    // ---- scene construction ----
    // The root of a scene built from db.
    virtual boost::intrusive_ptr<CRootSceneNode> createScene(const CColladaDatabase& db);
    // A node record without content of its own.
    virtual boost::intrusive_ptr<scene::ISceneNode> createNode(const CColladaDatabase& db, const SNode* node);
    // A node record with billboard parameters; none here (such nodes then become plain nodes).
    virtual boost::intrusive_ptr<scene::ISceneNode> createBillboard(const CColladaDatabase& db, const SNode* node);

    // How database meshes make their buffers: no usage asked, nothing bound at once, mesh
    // buffers shared between the meshes of a geometry, skinning and morphing buffers shared.
    virtual SBufferConfig getVertexBufferConfig(const CColladaDatabase& db, const SGeometry* geometry);
    virtual SBufferConfig getIndexBufferConfig(const CColladaDatabase& db, const SGeometry* geometry);
    virtual bool isSharingMeshBuffers(const CColladaDatabase& db, const SGeometry* geometry);
    virtual bool isSharingSkinningBuffer(const CColladaDatabase& db, const SController* controller);
    virtual bool isSharingMorphingBuffer(const CColladaDatabase& db, const SController* controller);

    // The static mesh of a geometry; null when its data cannot be had.
    virtual boost::intrusive_ptr<IMesh> createGeometry(const CColladaDatabase& db, video::IVideoDriver* driver,
                                                       const SGeometry* geometry);
    // Meshes of controllers: skinned and morphing meshes.
    virtual boost::intrusive_ptr<IMesh> createSkin(const CColladaDatabase& db, video::IVideoDriver* driver,
                                                   const SController* controller, CRootSceneNode* root);
    virtual boost::intrusive_ptr<IMesh> createMorph(const CColladaDatabase& db, video::IVideoDriver* driver,
                                                    const SController* controller, CRootSceneNode* root);
    // The selector of a level-of-detail controller: kind 0 by distance, kind 1 by projected
    // area, with the record's thresholds and hysteresis; null for other kinds or unreadable data.
    virtual boost::intrusive_ptr<scene::ILODSelector> createLodSelector(const CColladaDatabase& db,
                                                                        const SController* controller,
                                                                        CRootSceneNode* root);
    virtual boost::intrusive_ptr<IMesh> createModularSkin(const CColladaDatabase& db,
                                                          const SInstanceModularSkin* instance, CRootSceneNode* root);

    // Nodes showing a mesh. data is the node record's user property (may be null), unused here.
    virtual boost::intrusive_ptr<scene::ISceneNode> createMeshNode(const CColladaDatabase& db,
                                                                   const boost::intrusive_ptr<IMesh>& mesh,
                                                                   const SUserProperty* data);
    virtual boost::intrusive_ptr<scene::ISceneNode> createSkinNode(const CColladaDatabase& db,
                                                                   const boost::intrusive_ptr<IMesh>& mesh,
                                                                   const SUserProperty* data);
    virtual boost::intrusive_ptr<scene::ISceneNode> createModularSkinNode(const CColladaDatabase& db,
                                                                          const boost::intrusive_ptr<IMesh>& mesh,
                                                                          const SUserProperty* data);

    // Lights, cameras, coronas, particle systems and forces; none here.
    virtual boost::intrusive_ptr<scene::CLightSceneNode> createLight(const CColladaDatabase& db, const SLight* light);
    virtual boost::intrusive_ptr<scene::ICameraSceneNode> createCameraNode(const CColladaDatabase& db,
                                                                          const SCamera* camera);
    virtual boost::intrusive_ptr<scene::ISceneNode> createCoronas(const CColladaDatabase& db,
                                                                  video::IVideoDriver* driver,
                                                                  const SCoronas* coronas, CRootSceneNode* root);
    virtual boost::intrusive_ptr<scene::ISceneNode> createParticleSystem(const CColladaDatabase& db,
                                                                         video::IVideoDriver* driver,
                                                                         const SEmitter* emitter,
                                                                         const res::vector<res::String>* names,
                                                                         CRootSceneNode* root);
    virtual boost::intrusive_ptr<scene::ISceneNode>
    createLumoraNewParticleSystem(const CColladaDatabase& db, video::IVideoDriver* driver,
                                  const SNimbusEmitter* emitter, const res::vector<res::String>* names,
                                  CRootSceneNode* root);
    virtual boost::intrusive_ptr<scene::ISceneNode> createParticleSystemGravityForce(const CColladaDatabase& db,
                                                                                     const SForce* force);
    virtual boost::intrusive_ptr<scene::ISceneNode> createParticleSystemWindForce(const CColladaDatabase& db,
                                                                                  const SForce* force);
    virtual boost::intrusive_ptr<scene::ISceneNode> createParticleSystemDeflectorForce(const CColladaDatabase& db,
                                                                                       const SForce* force);
    virtual boost::intrusive_ptr<scene::ISceneNode> createParticleSystemVortexForce(const CColladaDatabase& db,
                                                                                    const SForce* force);
    // Whether nodes taken from another database file get that file's animator.
    virtual bool getCreateAndAddAnimatorsForExternEmitters(const CColladaDatabase& db);

    // The animator of a database's animations: a player of a one-library set of db.
    virtual boost::intrusive_ptr<CSceneNodeAnimatorSet> createAnimator(const CColladaDatabase& db);
    // An animator for a clip library; none here, and nothing in the engine asks for one.
    virtual ISceneNodeAnimator* createAnimator(const CColladaDatabase& db, const SAnimationClip* library);
    // The light a light parameter names by URL when the scene being built has no such light.
    // parameter and element say which element will receive it; the default ignores them
    // and looks the URL up among the engine scene's nodes.
    virtual boost::intrusive_ptr<scene::CLightSceneNode>
    getExternalLightSceneNode(const CColladaDatabase& db, const boost::intrusive_ptr<const video::CMaterial>& material,
                              std::uint16_t parameter, std::uint32_t element, const char* url);
    virtual boost::intrusive_ptr<scene::CLightSceneNode>
    getExternalLightSceneNode(const CColladaDatabase& db,
                              const boost::intrusive_ptr<const video::CMaterialRenderer>& renderer,
                              std::uint16_t parameter, std::uint32_t element, const char* url);

    // The vertex-attribute map of one mesh buffer drawn with material, from the instance
    // material's binding table of the renderer's driver family; passes the table does not name
    // map each attribute to its own stream. The first map made for a record is cached with the
    // file and returned again unless force is set. Null on the null driver.
    virtual boost::intrusive_ptr<video::CMaterialVertexAttributeMap>
    createMaterialVertexAttributeMap(const CColladaDatabase& db, const SInstanceMaterial* instanceMaterial,
                                     IMesh* mesh, const boost::intrusive_ptr<video::CMaterial>& material,
                                     std::uint32_t meshBuffer, bool force);

    // Guards the cached vertex-attribute maps of instance-material records.
    static std::mutex ResFileSharedContentLock;
};

} // namespace lumora::collada
