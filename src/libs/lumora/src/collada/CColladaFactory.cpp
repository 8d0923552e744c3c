/*
 * Turns the effect, material and image records of a COLLADA database into material renderers,
 * materials and textures of a video driver. createMaterial looks in the root node for a material
 * of the same id, then obtains a renderer and builds the material on it. createMaterialRenderer in
 * turn reuses a renderer the driver's manager already holds under the effect's name. Smaller
 * methods settle the name, the platform row and the extra effects, and the factory hands itself to
 * the free construction function, which can ask it again. SEffectTechniqueMap carries technique
 * names with their index row and the deleters that release them.
 */
#include "lumora/collada/CColladaFactory.h"

#include "lumora/collada/CRootSceneNode.h"
#include "lumora/collada/EffectConstruction.h"
#include "lumora/collada/MaterialConstruction.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/shader/CNullShaderManager.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <cstring>

namespace lumora::collada {

using namespace video;

SEffectTechniqueMap::~SEffectTechniqueMap()
{
    // set stores nothing for a zero count, so Count also tells whether the pointers and deleters
    // below were filled in.
    if (Count == 0)
        return;
    if (NamesDeleter != nullptr)
        NamesDeleter(static_cast<void*>(Names), NamesData);
    // A null deleter marks memory that the map merely borrows.
    if (IndicesDeleter != nullptr)
        IndicesDeleter(const_cast<std::uint8_t*>(Indices), IndicesData);
}

void SEffectTechniqueMap::set(std::uint32_t count, const char** names, Deleter namesDeleter, void* namesData,
                              const std::uint8_t* indices, Deleter indicesDeleter, void* indicesData)
{
    if (count == 0)
        return;
    // Names and Indices run in parallel over Count entries: index i belongs to virtual technique
    // name i.
    Count = count;
    Names = names;
    NamesDeleter = namesDeleter;
    NamesData = namesData;
    Indices = indices;
    IndicesDeleter = indicesDeleter;
    IndicesData = indicesData;
}

void defaultVirtualTechniqueNamesDeleter(void* names, void*)
{
    // Counterpart of the allocProcessBuffer call in getEffectPlatformTechniqueMap, so the array
    // must go back to that heap and not through delete. The strings it points at are not owned by
    // it and stay untouched.
    core::releaseProcessBuffer(names);
}

bool CColladaFactory::useImageIDAsTextureHashName(const CColladaDatabase&, const SImage*)
{
    // With false, createImage passes a null hash name; with true it would pass the text of the
    // image's id.
    return false;
}

boost::intrusive_ptr<ITexture> CColladaFactory::createImage(const CColladaDatabase& db, IVideoDriver* driver,
                                                            const SImage* image)
{
    if (driver == nullptr || image == nullptr || driver->getTextureManager() == nullptr)
        return nullptr;
    const char* file = db.text(image->File);
    if (file == nullptr || file[0] == 0)
        return nullptr;
    const char* hashName = useImageIDAsTextureHashName(db, image) ? db.text(image->Id) : nullptr;
    CTextureManager& textures = *driver->getTextureManager();
    io::IFileSystem* fs = CResFileManager::Inst ? CResFileManager::Inst->getFileSystem() : nullptr;
    if (fs != nullptr) {
        // The image path is first taken relative to the directory of the database file: for a
        // database in data/level, the image a.tga is asked for as data/level/a.tga. When that
        // yields no texture, or there is no file system, the path is tried as written.
        const std::string dir = fs->getFileDir(db.getFileName());
        boost::intrusive_ptr<ITexture> texture = textures.getTexture((dir + "/" + file).c_str(), hashName);
        if (texture)
            return texture;
    }
    return textures.getTexture(file, hashName);
}

void CColladaFactory::getAdditionalEffects(const CColladaDatabase&, const SEffect*, SEffectList&) {}

std::string CColladaFactory::getEffectName(const CColladaDatabase&, const char* effectName, const char*)
{
    return effectName ? effectName : "";
}

std::uint32_t CColladaFactory::getEffectPlatform(const CColladaDatabase& db, const SEffect*,
                                                 const SPlatformTechniqueMap& platformMap)
{
    auto platforms = db.get(platformMap.Platforms, platformMap.PlatformCount);
    // The position of the first platform named exactly LowEnd is the row number in the platform
    // table; for the list High, LowEnd that is 1. Without a match the result is row 0, even for an
    // empty list, which the caller catches by its PlatformCount test.
    for (std::uint32_t i = 0; i < platforms.size(); ++i) {
        const char* name = db.text(platforms[i]);
        if (name != nullptr && std::strcmp(name, "LowEnd") == 0)
            return i;
    }
    return 0;
}

void CColladaFactory::getEffectPlatformTechniqueMap(const CColladaDatabase& db, const SEffect* effect,
                                                    const SPlatformTechniqueMap& platformMap,
                                                    SEffectTechniqueMap& out)
{
    // Each early return leaves out as the caller passed it, so a map that fails a check has no
    // effect.
    if (platformMap.Enabled == 0)
        return;
    const std::uint32_t platform = getEffectPlatform(db, effect, platformMap);
    const std::uint32_t n = platformMap.VirtualTechniqueCount;
    auto virtuals = db.get(platformMap.VirtualTechniques, n);
    // Rows and names come from the file: a map that does not hold them is not used.
    auto table = db.get(platformMap.Table, (std::int64_t{platform} + 1) * n);
    // The table holds one row of n indices per platform. With platform 1 and n = 3 it must supply
    // (1 + 1) * 3 = 6 entries, of which 3 to 5 are the row used. The product is formed in 64 bits
    // because large counts from the file could wrap in 32.
    if (n == 0 || virtuals.size() != n || platform >= platformMap.PlatformCount ||
        table.size() != (std::size_t{platform} + 1) * n)
        return;
    auto** names = static_cast<const char**>(core::allocProcessBuffer(static_cast<int>(n * sizeof(const char*))));
    if (names == nullptr)
        return;
    for (std::uint32_t i = 0; i < n; ++i) {
        const char* name = db.text(virtuals[i]);
        // An unreadable name becomes an empty string instead of being skipped, which keeps the
        // names aligned with the index row.
        names[i] = name ? name : "";
    }
    // The map takes over the name array through its deleter but borrows the row, hence the null
    // deleter: the database's data must outlive the map.
    out.set(n, names, &defaultVirtualTechniqueNamesDeleter, nullptr, table.data() + std::size_t{platform} * n,
            nullptr, nullptr);
}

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
    // The null driver does not look at the effect: the renderer is called NULL whatever the record
    // holds, and its single pass has blending and culling switched off.
    if (driver->getDriverType() == video::EDT_NULL) {
        if (manager.beginMaterialRenderer("NULL", true)) {
            manager.beginTechnique("NULL", true);
            boost::intrusive_ptr<IShader> shader;
            // The shader stays null when the shader manager is of another type; the pass is added
            // either way.
            if (auto* shaders = dynamic_cast<CNullShaderManager*>(driver->getShaderManager()))
                shader = shaders->createShader("NULL");
            detail::renderpass::SRenderState state;
            state.setBlendFactorSrc(EBF_ONE);
            state.setBlendFactorDest(EBF_ZERO);
            state.setBlendEquation(EBE_ADD);
            state.setBlendEnable(false);
            state.setCullFace(EFS_BACK);
            state.setCullFaceEnable(false);
            state.setFrontFace(EFW_CCW);
            state.setDepthTestEnable(true);
            state.setDepthFunc(ECF_LEQUAL);
            state.setDepthMask(true);
            manager.addRenderPass(boost::intrusive_ptr<const IShader>(shader), state);
            manager.endTechnique(false, 0);
        }
        const unsigned short id = manager.endMaterialRenderer();
        return id == 0xFFFF ? nullptr : manager.get(id);
    }
    // A material whose effect cannot be found still gets something visible to draw with.
    if (effect == nullptr)
        return manager.createPinkWireFrameMaterialRenderer("Material PinkWireFrame");
    const std::string name = getEffectName(db, effectName, fileName);
    // The name is the cache key, so effects that getEffectName maps to one name share the renderer
    // built first. The id 0xFFFF means that no renderer has the name.
    const unsigned short existing = manager.getId(name.c_str());
    if (existing != 0xFFFF)
        return manager.get(existing);
    SEffectList list;
    // The requested effect is entered first, ahead of whatever getAdditionalEffects appends.
    list.Entries.push_back(SEffectList::SEntry{db, effect});
    getAdditionalEffects(db, effect, list);
    return collada::createMaterialRenderer(db, driver, name.c_str(), list, root, *this);
}

boost::intrusive_ptr<CMaterial> CColladaFactory::createMaterial(const CColladaDatabase& db, IVideoDriver* driver,
                                                                const SMaterial* material, CRootSceneNode* root)
{
    if (material == nullptr)
        return nullptr;
    // Checked before any renderer work. A record without a readable id passes null, for which
    // hasMaterial finds nothing, so such a material is built anew.
    if (root != nullptr) {
        if (CMaterial* cached = root->hasMaterial(db.text(material->Id)))
            return cached;
    }
    const char* url = db.text(material->EffectUrl);
    // The leading # of a local reference is not part of the name: #metal and metal both give
    // metal, and a missing URL gives the empty name.
    const char* effectName = url && url[0] == '#' ? url + 1 : (url ? url : "");
    boost::intrusive_ptr<CMaterialRenderer> renderer =
        createMaterialRenderer(db, driver, db.getMaterialEffect(material), effectName, db.text(material->EffectFile),
                               root);
    if (!renderer)
        return nullptr;
    return createMaterial(db, driver, renderer, material, root);
}

boost::intrusive_ptr<CMaterial> CColladaFactory::createMaterial(const CColladaDatabase& db, IVideoDriver* driver,
                                                                const boost::intrusive_ptr<CMaterialRenderer>& renderer,
                                                                const SMaterial* material, CRootSceneNode* root)
{
    if (material == nullptr)
        return nullptr;
    // The qualifier is needed to reach the free function; an unqualified call would find the
    // member overloads.
    return collada::createMaterial(db, driver, renderer, *material, root);
}

void CColladaFactory::getShaderCompilerOptions(const CColladaDatabase& db, const SEffect*, const STechnique*,
                                               const SPass* pass, std::string& vertexOptions,
                                               std::string& fragmentOptions)
{
    // Without a pass the caller's strings keep their contents; with one, both are overwritten,
    // with empty text where the pass has none.
    if (pass == nullptr)
        return;
    const char* v = db.text(pass->VertexOptions);
    const char* f = db.text(pass->FragmentOptions);
    vertexOptions = v ? v : "";
    fragmentOptions = f ? f : "";
}

} // namespace lumora::collada
