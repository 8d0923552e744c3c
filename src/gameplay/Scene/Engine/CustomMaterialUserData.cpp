/*
 * Builds and reads the record that ties a material to its shader parameters, light maps and
 * collision surface. SetupMaterial attaches a new record, whose constructor looks up the parameter
 * and technique ids once, so later code can use numbers instead of names. The collision part stays
 * unassigned until ConstructCollisionMaterial finds the record through Of and fills it from a map,
 * a name ending or the generic type. GetCollisionId then answers hits from the map if there is
 * one, else from the single type.
 */
#include "Scene/Engine/CustomMaterialUserData.h"

#include "Scene/Rooms/CollisionMaterialTexture.h"
#include "Scene/Engine/CustomFileSystem.h"
#include "Scene/Manager/SceneSettings.h"

#include "Data/FileManager.h"

#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/shader/SShaderParameterDef.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <cstring>

using namespace lumora;

namespace {

std::uint16_t Parameter(video::CMaterialRenderer const& renderer, char const* name)
{
    return renderer.getParameterID(name, 0);
}

boost::intrusive_ptr<video::ITexture> TextureAt(video::CMaterial const& material, std::uint16_t id)
{
    boost::intrusive_ptr<video::ITexture> texture;
    // The id is tested first because k_noParameter marks a parameter the renderer lacks. A failed
    // read also ends as null, so callers have one case to test.
    if (id != CustomMaterialUserData::k_noParameter && !material.getParameter(id, 0u, texture))
        texture = nullptr;
    return texture;
}

} // namespace

CustomMaterialUserData::CustomMaterialUserData(video::CMaterial const* material)
{
    video::CMaterialRenderer const* renderer = material ? material->getMaterialRenderer().get() : nullptr;
    // Without a renderer the ids keep their "none" defaults and the light-map set stays empty.
    if (!renderer)
        return;
    m_lightmapFactorId = Parameter(*renderer, "lightmapFactor");
    m_sunFactorId = Parameter(*renderer, "sunFactorA");
    // Shaders name their light map differently; the first name the renderer knows wins, and if
    // none matches the id is left at k_noParameter.
    for (char const* name : {"LightMapSampler", "LightMap", "ambient-sampler"}) {
        m_lightMapSamplerId = Parameter(*renderer, name);
        if (m_lightMapSamplerId != k_noParameter)
            break;
    }
    m_lightMapSampler2Id = Parameter(*renderer, "LightMapSampler2");
    m_lightMapSetFactorId = Parameter(*renderer, "lightMapSetFactor");
    m_depthSamplerId = Parameter(*renderer, "DepthSampler");
    m_normalCubeSamplerId = Parameter(*renderer, "NormalCubeSampler");
    char const* const irradiance[7] = {"cAr", "cAg", "cAb", "cBr", "cBg", "cBb", "cC"};
    for (int i = 0; i < 7; ++i)
        m_irradianceIds[i] = Parameter(*renderer, irradiance[i]);
    m_specDirectionId = Parameter(*renderer, "specDirection");
    m_specIntensityId = Parameter(*renderer, "specIntensity");
    m_pointLightPositionId = Parameter(*renderer, "pointLightPosition");
    m_pointLightIntensityId = Parameter(*renderer, "pointLightIntensity");
    m_waterNormalsId = Parameter(*renderer, "GeneratedWaterNormals");
    m_waterNormalsLowId = Parameter(*renderer, "GeneratedWaterNormalsLow");
    m_depthInfoId = Parameter(*renderer, "depthInfo");
    m_screenSizeId = Parameter(*renderer, "screenSize");
    m_pointLightTechnique = renderer->getTechniqueID("PointLight");
    m_defaultTechnique = renderer->getTechniqueID("Default");
    // Here the sampler exists, so the set gets two entries, even if both are null because no
    // texture is bound.
    if (m_lightMapSamplerId != k_noParameter)
        m_lightMapSet = CreateLightMapSet(TextureAt(*material, m_lightMapSamplerId));
}

CustomMaterialUserData::~CustomMaterialUserData() = default;

void CustomMaterialUserData::InitCollisionFromTexture(int resourceId)
{
    // The lookup may give null. WasCollisionInitialized then stays false, which lets
    // ConstructCollisionMaterial fall back to the texture's name.
    m_collisionTexture = CollisionMaterialTexture::FindOrLoad(resourceId);
    m_collisionTextureId = resourceId;
    // The generation is stored with the pointer so that GetCollisionId can tell when the cache
    // that owns the map has been freed.
    m_collisionGeneration = CollisionMaterialTexture::Generation();
}

int CustomMaterialUserData::GetCollisionId(float u, float v) const
{
    // Materials can outlive the world that freed the maps: the map is looked up again rather
    // than read through a freed pointer.
    if (m_collisionTexture && m_collisionGeneration != CollisionMaterialTexture::Generation()) {
        m_collisionTexture = CollisionMaterialTexture::FindOrLoad(m_collisionTextureId);
        m_collisionGeneration = CollisionMaterialTexture::Generation();
    }
    // The type is used only without a map; it is -1 if none was assigned.
    return m_collisionTexture ? m_collisionTexture->GetId(u, v) : m_collisionType;
}

std::vector<boost::intrusive_ptr<video::ITexture>> CustomMaterialUserData::CreateLightMapSet(
    boost::intrusive_ptr<video::ITexture> const& texture)
{
    if (!texture)
        return {nullptr, nullptr};
    std::string const name = texture->getName();
    const std::size_t set = name.find("_set");
    // A name ending in "_set" has no digit to replace: it is a light map of its own.
    if (set == std::string::npos || set + 4 >= name.size())
        return {texture, texture};
    video::IVideoDriver* driver = texture->getDriver();
    video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    std::vector<boost::intrusive_ptr<video::ITexture>> out;
    for (char digit : {'1', '2'}) {
        std::string member = name;
        // The character after "_set" is swapped: in "room_set0_lm" the match is at 4, so index 8
        // turns from '0' into '1', then '2'. Only one digit is replaced.
        member[set + 4] = digit;
        boost::intrusive_ptr<video::ITexture> found = textures ? textures->getTexture(member.c_str(), nullptr) : nullptr;
        // The original texture stands in for a missing member, so both entries are usable whenever
        // the input was not null.
        out.push_back(found ? found : texture);
    }
    return out;
}

CustomMaterialUserData* CustomMaterialUserData::Of(video::CMaterial const* material)
{
    // The cast gives null for a material without user data or with a record of another class.
    return material ? dynamic_cast<CustomMaterialUserData*>(material->getUserData().get()) : nullptr;
}

std::string CustomMaterialUserData::CollisionMapName(char const* textureName)
{
    std::string name = CustomFileSystem::ShortNameOf(textureName);
    // The short name has '_' in place of the extension's dot, so the last part is normally the
    // extension: "Wall_Woo.tga" becomes "wall_woo_tga" and then "wall_woo_col".
    const std::size_t last = name.rfind('_');
    if (last == std::string::npos)
        return std::string();
    return name.substr(0, last) + "_col";
}

int CustomMaterialUserData::IdFromTextureName(char const* textureName)
{
    std::string name = CustomFileSystem::ShortNameOf(textureName);
    // Without the extension part (the one "_col" would replace).
    std::size_t last = name.rfind('_');
    if (last == std::string::npos)
        return -1;
    name.resize(last);
    last = name.rfind('_');
    // The ending must be exactly four characters with its '_'. "wall_woo_tga" is cut to
    // "wall_woo", where the last '_' is at 4 and 8 - 4 = 4, so "_woo" is compared and gives 2,
    // Wood. "floor_tga" is cut to "floor" and gives -1.
    if (last == std::string::npos || name.size() - last != 4)
        return -1;
    // The index is the returned id, so the order must match CollisionMaterial::Id.
    char const* const endings[7] = {"_gen", "_con", "_woo", "_met", "_gla", "_sof", "_wat"};
    for (int id = 0; id < 7; ++id)
        if (name.compare(last, 4, endings[id]) == 0)
            return id;
    return -1;
}

void CustomMaterialUserData::ConstructCollisionMaterial(video::CMaterial* material)
{
    CustomMaterialUserData* data = Of(material);
    // Rooms may share a material; the first assignment stands and later calls return here.
    if (!data || data->WasCollisionInitialized())
        return;
    // When the profile turns surface materials off, no texture or map is looked up.
    if (!SceneSettings::Get().surfaceMaterials) {
        data->InitCollisionFromType(CollisionMaterial::Generic);
        return;
    }
    video::CMaterialRenderer const* renderer = material->getMaterialRenderer().get();
    std::uint16_t diffuse = k_noParameter;
    if (renderer) {
        // The two sampler names are tried first, and the renderer's first parameter of texture
        // type is the last resort.
        diffuse = renderer->getParameterID("diffuse-sampler", 0);
        if (diffuse == k_noParameter)
            diffuse = renderer->getParameterID("Diffuse", 0);
        if (diffuse == k_noParameter)
            diffuse = renderer->getParameterID(video::ESPT_TEXTURE, 0, false);
    }
    boost::intrusive_ptr<video::ITexture> texture = TextureAt(*material, diffuse);
    if (!texture) {
        data->InitCollisionFromType(CollisionMaterial::Generic);
        return;
    }
    const std::string mapName = CollisionMapName(texture->getName().c_str());
    // No map name or no resource table gives -1, which leads to the name's ending below.
    const int mapId = !mapName.empty() && FileManager::s_mgr ? FileManager::s_mgr->_GetId(mapName.c_str()) : -1;
    if (mapId != -1)
        data->InitCollisionFromTexture(mapId);
    // Reached without a type if there is no map resource or if its map could not be had.
    if (!data->WasCollisionInitialized()) {
        const int id = IdFromTextureName(texture->getName().c_str());
        data->InitCollisionFromType(id >= 0 ? id : CollisionMaterial::Generic);
    }
    // The texture goes with the engine's release rule when the manager is its last holder.
    if (video::IVideoDriver* driver = texture->getDriver())
        if (video::CTextureManager* textures = driver->getTextureManager())
            textures->removeTexture(texture);
}

void SetupMaterial(video::CMaterial* material)
{
    if (!material)
        return;
    material->setUserData(boost::intrusive_ptr<IUserData>(new CustomMaterialUserData(material)));
}
