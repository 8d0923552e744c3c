/*
 * Adapts the base factory to the game while a scene database loads: textures, effect platforms,
 * materials, shader options, animators and particle systems. Several methods talk through member
 * flags instead of arguments. createLumoraNewParticleSystem raises the soft-particle flags before
 * handing over to the base, and createMaterial uses them to pick a technique. createMaterial also
 * raises m_alphaTest around its base call, where getShaderCompilerOptions can see it, and clears
 * all three flags at the end. The order of these steps is therefore part of how the class works.
 */
#include "Scene/Engine/CustomColladaFactory.h"

#include "Scene/Objects/CustomAnimators.h"
#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Engine/CustomMaterialUserData.h"
#include "Scene/Manager/SceneSettings.h"

#include "App/Application.h"

#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/SLight.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/texture/CTextureManager.h"

#include <cctype>
#include <cstring>
#include <string>

using namespace lumora;

CustomColladaFactory CustomColladaFactory::factory;

boost::intrusive_ptr<video::ITexture> CustomColladaFactory::createImage(collada::CColladaDatabase const& db,
                                                                      video::IVideoDriver* driver,
                                                                      collada::SImage const* image)
{
    // Runs ahead of the checks, so an image that is turned down still counts as progress.
    Application::LoadingRefreshCallback();
    if (!driver || !image || !driver->getTextureManager())
        return nullptr;
    char const* file = db.text(image->File);
    if (!file || !*file)
        return nullptr;
    // Image files are looked up by their lower-case names (the file image itself stays as read).
    std::string name(file);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A null hash name means the base class did not ask for the image id to be used.
    char const* hashName = useImageIDAsTextureHashName(db, image) ? db.text(image->Id) : nullptr;
    video::CTextureManager& textures = *driver->getTextureManager();
    boost::intrusive_ptr<video::ITexture> texture;
    io::IFileSystem* fs = collada::CResFileManager::Inst ? collada::CResFileManager::Inst->getFileSystem() : nullptr;
    if (fs)
        texture = textures.getTexture((fs->getFileDir(db.getFileName()) + "/" + name).c_str(), hashName);
    // Second try, by bare name, for images not found in the database's folder or when there is no
    // file system.
    if (!texture)
        texture = textures.getTexture(name.c_str(), hashName);
    SetupTexture(texture.get());
    return texture;
}

std::uint32_t CustomColladaFactory::getEffectPlatform(collada::CColladaDatabase const& db, collada::SEffect const*,
                                                      collada::SPlatformTechniqueMap const& platformMap)
{
    // The names are compared exactly, including case, with those stored in the file.
    char const* wanted = SceneSettings::Get().highEndEffects ? "HighEnd" : "LowEnd";
    auto platforms = db.get(platformMap.Platforms, platformMap.PlatformCount);
    for (std::uint32_t i = 0; i < platforms.size(); ++i) {
        char const* name = db.text(platforms[i]);
        if (name && std::strcmp(name, wanted) == 0)
            return i;
    }
    return 0;
}

boost::intrusive_ptr<scene::ISceneNode> CustomColladaFactory::createNode(collada::CColladaDatabase const& db,
                                                                       collada::SNode const* node)
{
    Application::LoadingRefreshCallback();
    return CColladaFactory::createNode(db, node);
}

// A material counts as alpha tested when one of its sampler images has "1bit" in its file name or
// id. The search is case-sensitive and uses the name as stored, not the lower-case form
// createImage looks up.
bool CustomColladaFactory::SetupForAlphaTest(collada::CColladaDatabase const& db, collada::SMaterial const* material)
{
    if (!material)
        return false;
    for (collada::SParamSetting const& param : db.get(material->Params, material->ParamCount)) {
        if (!collada::SParam::isSampler(param.Type))
            continue;
        std::int32_t const* count = db.get(param.Count);
        if (!count)
            continue;
        // A parameter may hold an array of samplers, and one match among them is enough.
        for (auto const& value : db.get(param.Values.as<res::Ref<collada::SSampler>>(), *count)) {
            collada::SSampler const* sampler = db.get(value);
            // An image index of -1 means the sampler has none, so it must not reach getImage.
            collada::SImage const* image = sampler && sampler->Image != -1 ? db.getImage(sampler->Image) : nullptr;
            char const* file = image ? db.text(image->File) : nullptr;
            char const* id = image ? db.text(image->Id) : nullptr;
            if ((file && std::strstr(file, "1bit")) || (id && std::strstr(id, "1bit")))
                return true;
        }
    }
    return false;
}

// Builds the material through the base, then adjusts it by its name: technique, polygon offset and
// alpha reference. Without a renderer those adjustments are skipped, but the flags are still
// cleared and SetupMaterial still runs.
boost::intrusive_ptr<video::CMaterial> CustomColladaFactory::createMaterial(collada::CColladaDatabase const& db,
                                                                          video::IVideoDriver* driver,
                                                                          collada::SMaterial const* record,
                                                                          collada::CRootSceneNode* root)
{
    // Must be set before the base call, so that shader options requested during it already include
    // ALPHATEST.
    m_alphaTest = SetupForAlphaTest(db, record);
    // Soft techniques are used only with post effects on; clearing this flag is enough, because
    // m_softFacing is looked at only when it is set.
    if (!SceneSettings::Get().postEffects)
        m_softParticles = false;
    boost::intrusive_ptr<video::CMaterial> material = CColladaFactory::createMaterial(db, driver, record, root);
    video::CMaterialRenderer* renderer = material ? material->getMaterialRenderer().get() : nullptr;
    if (renderer) {
        char const* name = material->getName();
        char const* technique = "lighting";
        // Both the flag and the name are needed: "Smoke_Soft" gets "Soft" or "SoftFacing" inside a
        // soft particle system, and "lighting" elsewhere.
        if (m_softParticles && std::strstr(name, "_Soft"))
            technique = m_softFacing ? "SoftFacing" : "Soft";
        const unsigned char id = renderer->getTechniqueID(technique);
        // 0xFF means the renderer has no technique of that name; the material then keeps the one
        // the base gave it.
        if (id != 0xFF)
            material->getState().Technique = id;

        // The first match wins; the renderer is shared by the effect's materials, which all
        // get the offset.
        struct Offset {
            // Matched anywhere in the name, not just at its end.
            char const* ending;
            float factor;
            float units;
        } const offsets[] = {{"_LowOffset", -0.5f, -1.0f}, {"_MediumOffset", -1.0f, -2.0f}, {"_HighOffset", -2.0f, -4.0f}};
        for (Offset const& o : offsets) {
            if (!std::strstr(name, o.ending))
                continue;
            for (unsigned char t = 0; t < renderer->getTechniqueCount(); ++t) {
                // A technique without passes has no pass 0 to fetch. In the others only the first
                // pass gets the offset.
                if (renderer->getTechnique(t).PassCount == 0)
                    continue;
                video::SRenderPass& pass = renderer->getRenderPass(t, 0);
                auto& state = pass.RenderState;
                // The pass is written and marked only if something differs, so a second material
                // with the same offset leaves the shared renderer untouched.
                if (!state.getPolygonOffsetFillEnable() || state.PolygonOffsetFactor != o.factor ||
                    state.PolygonOffsetUnits != o.units) {
                    state.setPolygonOffsetFillEnable(true);
                    state.PolygonOffsetFactor = o.factor;
                    state.PolygonOffsetUnits = o.units;
                    pass.Applied = 1;
                    pass.HashDirty = 1;
                }
            }
            break;
        }
        if (m_alphaTest) {
            // 0xFFFF means the renderer has no alpha reference parameter, in which case none is
            // set.
            const unsigned short alphaRef = renderer->getParameterID(video::ESPT_ALPHA_REF, 0, false);
            if (alphaRef != 0xFFFF)
                material->setParameterCvt(alphaRef, 0, 0.5f);
        }
    }
    // The flags describe one material. Left standing, they would give the next one the ALPHATEST
    // define or a soft technique it did not ask for.
    m_alphaTest = false;
    m_softParticles = false;
    m_softFacing = false;
    SetupMaterial(material.get());
    return material;
}

void CustomColladaFactory::getShaderCompilerOptions(collada::CColladaDatabase const& db, collada::SEffect const* effect,
                                                    collada::STechnique const* technique, collada::SPass const* pass,
                                                    std::string& vertexOptions, std::string& fragmentOptions)
{
    CColladaFactory::getShaderCompilerOptions(db, effect, technique, pass, vertexOptions, fragmentOptions);
    // Added after the base has filled in its options, and to both stages so that they agree. The
    // leading newline keeps the define on a line of its own, as the preprocessor requires.
    if (m_alphaTest) {
        vertexOptions += "\n#define ALPHATEST";
        fragmentOptions += "\n#define ALPHATEST";
    }
}

// With a static filter set, the animation set is built here from this one database; otherwise the
// base decides.
boost::intrusive_ptr<collada::CSceneNodeAnimatorSet> CustomColladaFactory::createAnimator(
    collada::CColladaDatabase const& db)
{
    if (!m_animatorStaticFilter)
        return CColladaFactory::createAnimator(db);
    boost::intrusive_ptr<collada::CAnimationSet> set(new collada::CAnimationSet());
    set->addAnimationLibrary(db);
    set->compile();
    // The filter name only selects this class, whose constructor takes it without using it. The
    // raw pointer becomes the returned intrusive_ptr, which owns the animator.
    return new CustomSceneNodeAnimatorStaticFilter(set, m_animatorStaticFilter);
}

// The null driver gets a placeholder, so the effect is not built for it. A missing driver or
// renderer manager goes to the base instead.
boost::intrusive_ptr<video::CMaterialRenderer> CustomColladaFactory::createMaterialRenderer(
    collada::CColladaDatabase const& db, video::IVideoDriver* driver, collada::SEffect const* effect,
    char const* effectName, char const* fileName, collada::CRootSceneNode* root)
{
    if (driver && driver->getDriverType() == video::EDT_NULL && driver->getMaterialRendererManager())
        return driver->getMaterialRendererManager()->createPlaceholderMaterialRenderer(driver);
    return CColladaFactory::createMaterialRenderer(db, driver, effect, effectName, fileName, root);
}

namespace {

// The record is read-only in the loaded file: the clamp goes into a copy (its references are
// file offsets, so the copy reads the same data). The count is the word at offset 24.
template <class Record>
Record WithAtMostParticles(Record const& record, std::int32_t most)
{
    Record copy = record;
    auto* bytes = reinterpret_cast<unsigned char*>(&copy);
    std::int32_t count = 0;
    // Puts the count together lowest byte first, whatever the machine's own byte order: 0xE8,
    // 0x03, 0, 0 gives 1000.
    for (int i = 0; i < 4; ++i)
        count |= static_cast<std::int32_t>(std::uint32_t{bytes[24 + i]} << (8 * i));
    // A count at or below the limit stays as it is. A limit of 300 would be written back as 0x2C,
    // 0x01, 0, 0.
    if (count > most)
        for (int i = 0; i < 4; ++i)
            bytes[24 + i] = static_cast<unsigned char>((static_cast<std::uint32_t>(most) >> (8 * i)) & 0xFFu);
    return copy;
}

} // namespace

boost::intrusive_ptr<scene::ISceneNode> CustomColladaFactory::createParticleSystem(
    collada::CColladaDatabase const& db, video::IVideoDriver* driver, collada::SEmitter const* emitter,
    res::vector<res::String> const* names, collada::CRootSceneNode* root)
{
    if (!emitter)
        return nullptr;
    // A local copy, so its address is good only until this call returns.
    const collada::SEmitter clamped = WithAtMostParticles(*emitter, k_maxParticles);
    return CColladaFactory::createParticleSystem(db, driver, &clamped, names, root);
}

// Besides limiting the count, tells createMaterial what kind of particles its material is for. The
// flags have to be raised before the base call, which may create that material.
boost::intrusive_ptr<scene::ISceneNode> CustomColladaFactory::createLumoraNewParticleSystem(
    collada::CColladaDatabase const& db, video::IVideoDriver* driver, collada::SNimbusEmitter const* emitter,
    res::vector<res::String> const* names, collada::CRootSceneNode* root)
{
    if (!emitter)
        return nullptr;
    // Mesh particles leave the flags alone; only the others can get a soft technique.
    if ((emitter->Flags & collada::SNimbusEmitter::ENF_MESH) == 0) {
        m_softParticles = true;
        std::uint8_t const* billboard = db.get(emitter->RenderData);
        // The first byte of the render data decides: 0 selects "SoftFacing", while any other
        // value, or no data, leaves plain "Soft".
        if (billboard && *billboard == 0)
            m_softFacing = true;
    }
    const collada::SNimbusEmitter clamped = WithAtMostParticles(*emitter, k_maxParticles);
    return CColladaFactory::createLumoraNewParticleSystem(db, driver, &clamped, names, root);
}
