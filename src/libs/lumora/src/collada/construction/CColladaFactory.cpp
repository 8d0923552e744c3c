/*
 * Builds textures, materials, meshes, scene nodes, lights and LOD selectors from the records of a
 * Collada database. Small policy methods, such as those for effect names, buffer configurations
 * and platforms, supply answers that the larger creators ask for. A material is built by finding
 * or creating its renderer first and then handing both to a free function. Once mesh and material
 * exist, their vertex streams are matched to the renderer's passes, and that result is shared
 * through the resource file under a static lock. Many creators answer null for a null record, so
 * callers have to expect it.
 */
#include "lumora/collada/construction/CColladaFactory.h"

#include "lumora/collada/node/CBillboardSceneNode.h"
#include "lumora/collada/node/CCameraFreeSceneNode.h"
#include "lumora/collada/node/CCoronasSceneNode.h"
#include "lumora/collada/node/CLightSceneNode.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/effect/EffectConstruction.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/ParticleConstruction.h"
#include "lumora/collada/effect/MaterialConstruction.h"
#include "lumora/collada/file/CResFile.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/mesh/CMesh.h"
#include "lumora/collada/mesh/CMorphingMesh.h"
#include "lumora/collada/mesh/CSkinnedMesh.h"
#include "lumora/collada/mesh/CModularSkinnedMesh.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/collada/node/CSkinnedMeshSceneNode.h"
#include "lumora/collada/node/CModularSkinnedMeshSceneNode.h"
#include "lumora/scene/special/CLightSceneNode.h"
#include "lumora/scene/lod/CProjectionBasedLODSelector.h"
#include "lumora/scene/lod/CRangedBasedLODSelector.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/os/Printer.h"
#include "lumora/particles/node/CParticleSystemSceneNode.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/shader/CNullShaderManager.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <cstring>
#include <span>
#include <vector>

namespace lumora::collada {

using namespace video;

// Count doubles as the sign of ownership: an empty map releases nothing. Each array is released
// only if it came with a deleter, so a borrowed array is left alone.
SEffectTechniqueMap::~SEffectTechniqueMap()
{
    if (Count == 0)
        return;
    if (NamesDeleter != nullptr)
        NamesDeleter(static_cast<void*>(Names), NamesData);
    if (IndicesDeleter != nullptr)
        IndicesDeleter(const_cast<std::uint8_t*>(Indices), IndicesData);
}

// Takes the arrays together with the deleters that will release them; a null deleter marks an
// array as borrowed, and it must then outlive the map. With a count of 0 the map stays as it was
// and the arrays remain the caller's. Call it on an empty map, since arrays from an earlier call
// are not released.
void SEffectTechniqueMap::set(std::uint32_t count, const char** names, Deleter namesDeleter, void* namesData,
                              const std::uint8_t* indices, Deleter indicesDeleter, void* indicesData)
{
    if (count == 0)
        return;
    Count = count;
    Names = names;
    NamesDeleter = namesDeleter;
    NamesData = namesData;
    Indices = indices;
    IndicesDeleter = indicesDeleter;
    IndicesData = indicesData;
}

// Gives back just the pointer array that getEffectPlatformTechniqueMap allocates. The strings it
// points to are database text or literals and are not freed.
void defaultVirtualTechniqueNamesDeleter(void* names, void*)
{
    core::releaseProcessBuffer(names);
}

// With false, createImage hands the texture manager a null hash name.
bool CColladaFactory::useImageIDAsTextureHashName(const CColladaDatabase&, const SImage*)
{
    return false;
}

// Looks beside the database file first and then tries the path as written. If the database's
// directory is "models" and the image is "wood.png", it asks for "models/wood.png" and then for
// "wood.png".
boost::intrusive_ptr<ITexture> CColladaFactory::createImage(const CColladaDatabase& db, IVideoDriver* driver,
                                                            const SImage* image)
{
    if (driver == nullptr || image == nullptr || driver->getTextureManager() == nullptr)
        return nullptr;
    const char* file = db.text(image->File);
    // An empty name would turn into a request for the directory itself further down.
    if (file == nullptr || file[0] == 0)
        return nullptr;
    const char* hashName = useImageIDAsTextureHashName(db, image) ? db.text(image->Id) : nullptr;
    CTextureManager& textures = *driver->getTextureManager();
    // A missing manager or file system just skips the first lookup; the plain path is still tried.
    io::IFileSystem* fs = CResFileManager::Inst ? CResFileManager::Inst->getFileSystem() : nullptr;
    if (fs != nullptr) {
        const std::string dir = fs->getFileDir(db.getFileName());
        boost::intrusive_ptr<ITexture> texture = textures.getTexture((dir + "/" + file).c_str(), hashName);
        if (texture)
            return texture;
    }
    return textures.getTexture(file, hashName);
}

// Adds nothing, so the list in createMaterialRenderer holds just the effect itself.
void CColladaFactory::getAdditionalEffects(const CColladaDatabase&, const SEffect*, SEffectList&) {}

// The result is the key under which createMaterialRenderer looks for an existing renderer. The
// file name is ignored, so effects with equal names in different files map to the same key. A null
// name becomes an empty string, because std::string cannot be built from null.
std::string CColladaFactory::getEffectName(const CColladaDatabase&, const char* effectName, const char*)
{
    return effectName ? effectName : "";
}

// Answers a row index for the technique table: that of the first platform named "LowEnd", or 0 if
// no name matches or the list cannot be read.
std::uint32_t CColladaFactory::getEffectPlatform(const CColladaDatabase& db, const SEffect*,
                                                 const SPlatformTechniqueMap& platformMap)
{
    auto platforms = db.get(platformMap.Platforms, platformMap.PlatformCount);
    for (std::uint32_t i = 0; i < platforms.size(); ++i) {
        const char* name = db.text(platforms[i]);
        if (name != nullptr && std::strcmp(name, "LowEnd") == 0)
            return i;
    }
    return 0;
}

// The table has one row per platform and one column per virtual technique; the chosen row is
// passed on in out. With platform 1 and 3 techniques, it must hold (1 + 1) * 3 = 6 entries, and
// the row starts at entry 3. Each early return leaves out untouched.
void CColladaFactory::getEffectPlatformTechniqueMap(const CColladaDatabase& db, const SEffect* effect,
                                                    const SPlatformTechniqueMap& platformMap,
                                                    SEffectTechniqueMap& out)
{
    if (platformMap.Enabled == 0)
        return;
    const std::uint32_t platform = getEffectPlatform(db, effect, platformMap);
    const std::uint32_t n = platformMap.VirtualTechniqueCount;
    auto virtuals = db.get(platformMap.VirtualTechniques, n);
    // Rows and names come from the file: a map that does not hold them is not used.
    auto table = db.get(platformMap.Table, (std::int64_t{platform} + 1) * n);
    // Zero techniques need a test of their own, since empty spans would match a size of 0. The
    // platform is compared as well, because getEffectPlatform answers 0 even for an empty platform
    // list.
    if (n == 0 || virtuals.size() != n || platform >= platformMap.PlatformCount ||
        table.size() != (std::size_t{platform} + 1) * n)
        return;
    auto** names = static_cast<const char**>(core::allocProcessBuffer(static_cast<int>(n * sizeof(const char*))));
    if (names == nullptr)
        return;
    for (std::uint32_t i = 0; i < n; ++i) {
        const char* name = db.text(virtuals[i]);
        // A name that cannot be read becomes an empty string, so readers of the map find no null
        // entries.
        names[i] = name ? name : "";
    }
    // The name array is handed over with its deleter. The row is borrowed from the database, hence
    // its null deleter, and the map must not outlive that data.
    out.set(n, names, &defaultVirtualTechniqueNamesDeleter, nullptr, table.data() + std::size_t{platform} * n,
            nullptr, nullptr);
}

// The order of the cases matters: without a manager there is no result, the null driver or a
// missing effect gets a placeholder, a known name gets the existing renderer, and only after that
// is a new one built.
boost::intrusive_ptr<CMaterialRenderer> CColladaFactory::createMaterialRenderer(const CColladaDatabase& db,
                                                                               IVideoDriver* driver,
                                                                               const SEffect* effect,
                                                                               const char* effectName,
                                                                               const char* fileName,
                                                                               CRootSceneNode* root)
{
    if (driver == nullptr || driver->getMaterialRendererManager() == nullptr)
        return nullptr;
    CMaterialRendererManager& manager = *driver->getMaterialRendererManager();
    if (driver->getDriverType() == video::EDT_NULL || effect == nullptr)
        return manager.createPlaceholderMaterialRenderer(driver);
    const std::string name = getEffectName(db, effectName, fileName);
    const unsigned short existing = manager.getId(name.c_str());
    // 0xFFFF is the id that stands for a name the manager does not know.
    if (existing != 0xFFFF)
        return manager.get(existing);
    SEffectList list;
    // The effect itself goes in first, so additional effects come after it.
    list.Entries.push_back(SEffectList::SEntry{db, effect});
    getAdditionalEffects(db, effect, list);
    return collada::createMaterialRenderer(db, driver, name.c_str(), list, root, *this);
}

// Finds or creates the renderer from the material's effect and then builds the material on it.
// Without a renderer there is no material.
boost::intrusive_ptr<CMaterial> CColladaFactory::createMaterial(const CColladaDatabase& db, IVideoDriver* driver,
                                                                const SMaterial* material, CRootSceneNode* root)
{
    if (material == nullptr)
        return nullptr;
    if (root != nullptr) {
        // A root that already has a material of this id returns it, so its users share one object
        // and no renderer lookup is needed.
        if (CMaterial* cached = root->hasMaterial(db.text(material->Id)))
            return cached;
    }
    const char* url = db.text(material->EffectUrl);
    // Removes the leading '#' of a local reference: "#wood-fx" becomes "wood-fx". A URL without it
    // is used whole, and a null one becomes an empty name.
    const char* effectName = url && url[0] == '#' ? url + 1 : (url ? url : "");
    boost::intrusive_ptr<CMaterialRenderer> renderer =
        createMaterialRenderer(db, driver, db.getMaterialEffect(material), effectName, db.text(material->EffectFile),
                               root);
    if (!renderer)
        return nullptr;
    return createMaterial(db, driver, renderer, material, root);
}

// For callers that already hold a renderer. It skips the search for a cached material that the
// other overload makes.
boost::intrusive_ptr<CMaterial> CColladaFactory::createMaterial(const CColladaDatabase& db, IVideoDriver* driver,
                                                                const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                                                const SMaterial* material, CRootSceneNode* root)
{
    if (material == nullptr)
        return nullptr;
    return collada::createMaterial(db, driver, renderer, *material, root);
}

// Without a pass both strings keep what the caller put in them. Otherwise both are replaced, and
// options that are missing become empty.
void CColladaFactory::getShaderCompilerOptions(const CColladaDatabase& db, const SEffect*, const STechnique*,
                                               const SPass* pass, std::string& vertexOptions,
                                               std::string& fragmentOptions)
{
    if (pass == nullptr)
        return;
    const char* v = db.text(pass->VertexOptions);
    const char* f = db.text(pass->FragmentOptions);
    vertexOptions = v ? v : "";
    fragmentOptions = f ? f : "";
}

// Guards the vertex attribute maps that createMaterialVertexAttributeMap keeps in resource files.
// It is static, so one lock serves all factories and files.
std::mutex CColladaFactory::ResFileSharedContentLock;

boost::intrusive_ptr<CRootSceneNode> CColladaFactory::createScene(const CColladaDatabase& db)
{
    return boost::intrusive_ptr<CRootSceneNode>(new CRootSceneNode(db));
}

boost::intrusive_ptr<scene::ISceneNode> CColladaFactory::createNode(const CColladaDatabase& db, const SNode* node)
{
    return boost::intrusive_ptr<scene::ISceneNode>(new CSceneNode(db, node));
}

boost::intrusive_ptr<scene::ISceneNode> CColladaFactory::createBillboard(const CColladaDatabase& db, const SNode* node)
{
    // The raw pointer from the conditional is taken over by the returned intrusive_ptr. Several
    // creators below use the same form.
    return node != nullptr ? new CBillboardSceneNode(db, node) : nullptr;
}

// createGeometry asks for this and the index buffer configuration separately, so the two can
// differ; here both are the defaults.
SBufferConfig CColladaFactory::getVertexBufferConfig(const CColladaDatabase&, const SGeometry*)
{
    return SBufferConfig();
}

SBufferConfig CColladaFactory::getIndexBufferConfig(const CColladaDatabase&, const SGeometry*)
{
    return SBufferConfig();
}

bool CColladaFactory::isSharingMeshBuffers(const CColladaDatabase&, const SGeometry*)
{
    return true;
}

bool CColladaFactory::isSharingSkinningBuffer(const CColladaDatabase&, const SController*)
{
    return true;
}

bool CColladaFactory::isSharingMorphingBuffer(const CColladaDatabase&, const SController*)
{
    return true;
}

boost::intrusive_ptr<IMesh> CColladaFactory::createGeometry(const CColladaDatabase& db, IVideoDriver* driver,
                                                            const SGeometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    // Held by an intrusive_ptr from the start, so the mesh is released if the check below gives it
    // up.
    boost::intrusive_ptr<CMesh> mesh(new CMesh(db, driver, *geometry, getVertexBufferConfig(db, geometry),
                                               getIndexBufferConfig(db, geometry),
                                               isSharingMeshBuffers(db, geometry)));
    // Its data could not be read (logged by the mesh).
    if (mesh->getSourceMesh() == nullptr)
        return nullptr;
    return mesh;
}

boost::intrusive_ptr<IMesh> CColladaFactory::createSkin(const CColladaDatabase& db, IVideoDriver* driver,
                                                        const SController* controller, CRootSceneNode* root)
{
    // Each controller kind has its own creator; one of another kind gives null here instead of
    // being read as a skin.
    if (controller == nullptr || controller->Kind != ECK_SKIN)
        return nullptr;
    return CSkinnedMesh::create(db, driver, *controller, root);
}

boost::intrusive_ptr<IMesh> CColladaFactory::createMorph(const CColladaDatabase& db, IVideoDriver* driver,
                                                         const SController* controller, CRootSceneNode* root)
{
    if (controller == nullptr || controller->Kind != ECK_MORPH)
        return nullptr;
    return CMorphingMesh::create(db, driver, *controller, root);
}

// Builds the selector that chooses between the levels of an LOD controller. Levels and thresholds
// must agree, otherwise the controller's id is logged and the result is null.
boost::intrusive_ptr<scene::ILODSelector> CColladaFactory::createLodSelector(const CColladaDatabase& db,
                                                                             const SController* controller,
                                                                             CRootSceneNode*)
{
    // The data reference is converted to SLod below, which is right only for a controller of this
    // kind.
    if (controller == nullptr || controller->Kind != ECK_LOD)
        return nullptr;
    const char* id = db.text(controller->Id);
    const SLod* lod = db.get(controller->Data.as<SLod>());
    const SLodRanges* ranges = lod ? db.get(lod->Ranges) : nullptr;
    // n levels need n - 1 thresholds and as many hysteresis values.
    const std::size_t thresholds = lod && lod->LevelCount > 0 ? lod->LevelCount - 1u : 0u;
    // Missing ranges give empty spans, so the one test below can report every mismatch.
    const std::span<const float> a = ranges ? db.get(ranges->A) : std::span<const float>();
    const std::span<const float> b = ranges ? db.get(ranges->B) : std::span<const float>();
    // Four levels need three values in each array, and a single level needs none. Longer arrays
    // are accepted, and the copies below take just the values needed.
    if (lod == nullptr || ranges == nullptr || lod->LevelCount == 0 || a.size() < thresholds || b.size() < thresholds) {
        os::Printer::logf(ELL_ERROR, "LOD controller \"%s\": its levels and thresholds do not match", id ? id : "");
        return nullptr;
    }
    const std::vector<float> first(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(thresholds));
    const std::vector<float> second(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(thresholds));
    // The kind decides how the two arrays are used; an unknown kind gives null without a message.
    switch (lod->SelectorKind) {
    case 0: return new scene::CRangedBasedLODSelector(first, second);
    case 1: return new scene::CProjectionBasedLODSelector(first, second);
    default: return nullptr;
    }
}

boost::intrusive_ptr<IMesh> CColladaFactory::createModularSkin(const CColladaDatabase& db,
                                                               const SInstanceModularSkin* instance,
                                                               CRootSceneNode* root)
{
    if (instance == nullptr)
        return nullptr;
    return boost::intrusive_ptr<IMesh>(new CModularSkinnedMesh(db, instance, root, -1, true, nullptr));
}

boost::intrusive_ptr<scene::ISceneNode> CColladaFactory::createMeshNode(const CColladaDatabase&,
                                                                        const boost::intrusive_ptr<IMesh>& mesh,
                                                                        const SUserProperty*)
{
    return boost::intrusive_ptr<scene::ISceneNode>(new CMeshSceneNode(mesh));
}

boost::intrusive_ptr<scene::ISceneNode> CColladaFactory::createSkinNode(const CColladaDatabase&,
                                                                        const boost::intrusive_ptr<IMesh>& mesh,
                                                                        const SUserProperty*)
{
    // A skin node needs the skinned interface, so a plain mesh gives null. A null mesh ends the
    // same way, because the cast passes null through.
    boost::intrusive_ptr<ISkinnedMesh> skinned(dynamic_cast<ISkinnedMesh*>(mesh.get()));
    if (!skinned)
        return nullptr;
    return boost::intrusive_ptr<scene::ISceneNode>(new CSkinnedMeshSceneNode(skinned));
}

boost::intrusive_ptr<scene::ISceneNode> CColladaFactory::createModularSkinNode(const CColladaDatabase&,
                                                                               const boost::intrusive_ptr<IMesh>& mesh,
                                                                               const SUserProperty*)
{
    // The node is built from the modular class itself, so a mesh that is skinned in another way is
    // turned away here.
    boost::intrusive_ptr<CModularSkinnedMesh> modular(dynamic_cast<CModularSkinnedMesh*>(mesh.get()));
    if (!modular)
        return nullptr;
    return boost::intrusive_ptr<scene::ISceneNode>(new CModularSkinnedMeshSceneNode(modular));
}

boost::intrusive_ptr<scene::CLightSceneNode> CColladaFactory::createLight(const CColladaDatabase& db, const SLight* light)
{
    // The unqualified name is the light node built from Collada data; it is returned as the scene
    // class of the same name.
    return light != nullptr ? new CLightSceneNode(db, *light) : nullptr;
}

boost::intrusive_ptr<scene::ICameraSceneNode> CColladaFactory::createCameraNode(const CColladaDatabase& db,
                                                                               const SCamera* camera)
{
    return camera != nullptr ? new CCameraFreeSceneNode(db, *camera) : nullptr;
}

boost::intrusive_ptr<scene::ISceneNode> CColladaFactory::createCoronas(const CColladaDatabase& db, IVideoDriver* driver,
                                                                       const SCoronas* coronas, CRootSceneNode* root)
{
    return coronas != nullptr ? new CCoronasSceneNode(db, driver, *coronas, root) : nullptr;
}

boost::intrusive_ptr<scene::ISceneNode> CColladaFactory::createParticleSystem(const CColladaDatabase& db,
                                                                              IVideoDriver* driver,
                                                                              const SEmitter* emitter,
                                                                              const res::vector<res::String>* names,
                                                                              CRootSceneNode*)
{
    // The name list is passed to the builder as it came, without a check for null.
    return emitter != nullptr ? buildEmitter(db, driver, *emitter, names) : nullptr;
}

boost::intrusive_ptr<scene::ISceneNode>
CColladaFactory::createLumoraNewParticleSystem(const CColladaDatabase& db, IVideoDriver* driver,
                                               const SNimbusEmitter* emitter, const res::vector<res::String>* names,
                                               CRootSceneNode*)
{
    return emitter != nullptr ? buildNimbusEmitter(db, driver, *emitter, names) : nullptr;
}

boost::intrusive_ptr<scene::ISceneNode> CColladaFactory::createParticleSystemGravityForce(const CColladaDatabase& db,
                                                                              const SForce* force)
{
    // The four force creators call the same builder with the same arguments. It is not told which
    // one called, so the kind of force can come only from the record.
    return force != nullptr ? buildForce(db, *force) : nullptr;
}

boost::intrusive_ptr<scene::ISceneNode> CColladaFactory::createParticleSystemWindForce(const CColladaDatabase& db,
                                                                              const SForce* force)
{
    return force != nullptr ? buildForce(db, *force) : nullptr;
}

boost::intrusive_ptr<scene::ISceneNode> CColladaFactory::createParticleSystemDeflectorForce(const CColladaDatabase& db,
                                                                              const SForce* force)
{
    return force != nullptr ? buildForce(db, *force) : nullptr;
}

boost::intrusive_ptr<scene::ISceneNode> CColladaFactory::createParticleSystemVortexForce(const CColladaDatabase& db,
                                                                              const SForce* force)
{
    return force != nullptr ? buildForce(db, *force) : nullptr;
}

bool CColladaFactory::getCreateAndAddAnimatorsForExternEmitters(const CColladaDatabase&)
{
    return true;
}

boost::intrusive_ptr<CSceneNodeAnimatorSet> CColladaFactory::createAnimator(const CColladaDatabase& db)
{
    return new CSceneNodeAnimatorSet(db);
}

// Builds nothing for a single clip, so callers must be ready for null.
ISceneNodeAnimator* CColladaFactory::createAnimator(const CColladaDatabase&, const SAnimationClip*)
{
    return nullptr;
}

// Only the URL decides here and in the renderer overload below; the other arguments are ignored.
boost::intrusive_ptr<scene::CLightSceneNode>
CColladaFactory::getExternalLightSceneNode(const CColladaDatabase&, const boost::intrusive_ptr<const CMaterial>&,
                                           std::uint16_t, std::uint32_t, const char* url)
{
    return getExternalLightSceneNodeDefault(url);
}

boost::intrusive_ptr<scene::CLightSceneNode>
CColladaFactory::getExternalLightSceneNode(const CColladaDatabase&, const boost::intrusive_ptr<const CMaterialRenderer>&,
                                           std::uint16_t, std::uint32_t, const char* url)
{
    return getExternalLightSceneNodeDefault(url);
}

// Searches the scene manager of the running device, not the database, so the light must already be
// in that scene. "lamps.dae#sun" and "#sun" both look for "sun"; without a '#' the whole text is
// taken as the id.
boost::intrusive_ptr<scene::CLightSceneNode> getExternalLightSceneNodeDefault(const char* url)
{
    if (url == nullptr || CResFileManager::Inst == nullptr || CResFileManager::Inst->getDevice() == nullptr)
        return nullptr;
    scene::CSceneManager* manager = CResFileManager::Inst->getDevice()->getSceneManager();
    if (manager == nullptr)
        return nullptr;
    const char* hash = std::strchr(url, '#');
    boost::intrusive_ptr<scene::ISceneNode> node = manager->getSceneNodeFromUID(hash ? hash + 1 : url, nullptr);
    // The type test is what makes the static_cast below valid: another kind of node with this id
    // gives null.
    if (!node || node->getType() != scene::ESNT_LIGHT)
        return nullptr;
    return static_cast<scene::CLightSceneNode*>(node.get());
}

namespace {

// The binding table of an instance material for a driver type. The stored tables are kept by
// driver family (type masks 0x460, 0x7, 0x18, 0x300, 0x80 in stored order); this engine's
// OpenGL ES 2.0 driver is of the programmable family (0x8), the null driver of none.
int bindingTableOf(video::E_DRIVER_TYPE type)
{
    // For OpenGL ES 2.0 the family 0x8 has no bit in common with 0x7 but one with 0x18, so the
    // answer is table 2. With family 0 every test fails and the answer is -1.
    const std::uint32_t family = type == video::EDT_OGLES2 ? 0x8u : 0u;
    if (family & 0x7u)
        return 1;
    if (family & 0x18u)
        return 2;
    if (family & 0x460u)
        return 0;
    if (family & 0x300u)
        return 3;
    if (family & 0x80u)
        return 4;
    return -1;
}

// The pass bindings of a table entry lie one after another: per pass a u32 pair count, then
// that many (shader input slot, vertex attribute) byte pairs, padded to a multiple of 4 bytes.
// Answers the pairs of each pass in order; stops at the first pass that leaves the file.
template <class F>
void forEachPassBinding(const CColladaDatabase& db, res::Ref<std::uint8_t> passes, std::int32_t passCount, F&& f)
{
    // Runs on across all passes, because each block's length depends on its own pair count and no
    // pass can be found without walking those before it.
    std::uint32_t offset = 0;
    // The pass number is handed on as an unsigned char, so the loop ends before it could wrap at
    // 256.
    for (std::int32_t j = 0; j < passCount && j < 256; ++j) {
        // The top bit is not part of the offset. The range is tested without it and in 64 bits, so
        // adding the running offset cannot carry into that bit.
        const std::uint32_t base = passes.Value & 0x7FFFFFFFu;
        if (base == 0 || std::uint64_t{base} + offset + 4u > 0x7FFFFFFFu)
            return;
        const auto* count = db.get(res::Ref<std::uint32_t>{passes.Value + offset});
        // Caps the count so that one pass takes at most 4 + 131072 bytes; 256 of these still fit
        // the 32-bit offset easily.
        if (count == nullptr || *count > 0xFFFFu)
            return;
        const auto pairs = db.get(res::Ref<std::uint8_t>{passes.Value + offset + 4u}, std::int64_t{2} * *count);
        // No pairs is a valid count, so an empty span is a failure only when some were expected.
        if (*count != 0 && pairs.empty())
            return;
        // A pass without pairs is still reported, with a count of 0 and a null pointer.
        f(static_cast<unsigned char>(j), *count, pairs.empty() ? nullptr : pairs.data());
        // Three pairs take 6 bytes, padded to 8, so the next pass begins 4 + 8 = 12 bytes further
        // on.
        offset += 4u + ((2u * *count + 3u) & ~3u);
    }
}

} // namespace

// Ties each pass of the material's renderer to the vertex streams of one mesh buffer. Bindings
// stored in the file go in first, and passes left without one get a default map. The result is
// cached per instance material; with force a new map is built even if one is cached.
boost::intrusive_ptr<CMaterialVertexAttributeMap>
CColladaFactory::createMaterialVertexAttributeMap(const CColladaDatabase& db, const SInstanceMaterial* instanceMaterial,
                                                  IMesh* mesh, const boost::intrusive_ptr<CMaterial>& material,
                                                  std::uint32_t meshBuffer, bool force)
{
    if (instanceMaterial == nullptr || !material || !material->getMaterialRenderer() || !db.getResFile())
        return nullptr;
    const boost::intrusive_ptr<CMaterialRenderer>& renderer = material->getMaterialRenderer();
    // A driver of no family has no table (and no cached map): nothing to lock for.
    const int table = renderer->getDriver() ? bindingTableOf(renderer->getDriver()->getDriverType()) : -1;
    if (table < 0)
        return nullptr;
    // Held until the return, because cached refers to shared storage and the map is stored there
    // before it is filled. Without the lock another thread could pick up a map that is half done.
    std::lock_guard<std::mutex> lock(ResFileSharedContentLock);
    boost::intrusive_ptr<CMaterialVertexAttributeMap>& cached = db.getResFile()->getInstanceMaterialMap(instanceMaterial);
    if (cached && !force)
        return cached;
    boost::intrusive_ptr<CMaterialVertexAttributeMap> map = CMaterialVertexAttributeMap::allocate(renderer);
    if (!map)
        return nullptr;
    // The first map becomes the shared one. A forced map does not replace it and belongs to this
    // caller alone.
    if (!cached)
        cached = map;
    // The buffer is kept in a local pointer because its streams are used through a raw one below.
    const boost::intrusive_ptr<scene::CMeshBuffer> buffer = mesh ? mesh->getMeshBuffer(meshBuffer) : nullptr;
    const CVertexStreams* streams = buffer ? buffer->getVertexStreams().get() : nullptr;
    // Without streams there is nothing to bind, so the map goes back as it was allocated.
    if (streams == nullptr)
        return map;
    const SVertexBindingTable& bindings = instanceMaterial->Bindings[table];
    for (const STechniqueBinding& entry : db.get(bindings.Techniques, bindings.TechniqueCount)) {
        const char* name = db.text(entry.Name);
        // 255 marks a technique the renderer does not know. An entry without a name gets the same
        // value, and both are skipped.
        const unsigned char technique = name ? renderer->getTechniqueID(name) : 255;
        if (technique == 255)
            continue;
        forEachPassBinding(db, entry.Passes, entry.PassCount,
                           [&](unsigned char pass, std::uint32_t count, const std::uint8_t* pairs) {
                               boost::intrusive_ptr<CVertexAttributeMap> passMap(
                                   new CVertexAttributeMap(streams, count, pairs, false));
                               map->set(technique, pass, passMap);
                           });
    }
    // Created at the first gap and then shared by every pass that lacks a binding, so a fully
    // bound material needs none.
    boost::intrusive_ptr<CVertexAttributeMap> defaults;
    for (unsigned char t = 0; t < renderer->getTechniqueCount(); ++t) {
        for (unsigned char p = 0; p < renderer->getTechnique(t).PassCount; ++p) {
            // Bindings that came from the file are kept; only gaps are filled. This loop must
            // therefore run after the one above.
            if (map->get(t, p) != nullptr)
                continue;
            if (!defaults)
                defaults = new CVertexAttributeMap(*streams);
            map->set(t, p, defaults);
        }
    }
    return map;
}

} // namespace lumora::collada
