/*
 * Keeps the lighting state of a level and writes it into materials one at a time. The set pair and
 * blend factor are passed on to the irradiance manager, so lightmaps and irradiance follow the
 * same transition. Point lights gather in a list from which SetMaterialParameters picks the
 * strongest at the material's position. Apart from that, the code makes a flat grey texture and a
 * shadow target; BeginShadow and EndShadow need the target made by InitShadowRenderTarget and do
 * nothing without it.
 */
#include "Effects/LightManager.h"

#include "Core/Sys.h"
#include "Data/FileManager.h"
#include "Effects/IrradianceShaderHelper.h"
#include "Scene/Engine/CustomMaterialUserData.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneObject.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/video/driver/IMultipleRenderTarget.h"
#include "lumora/video/driver/IRenderBuffer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace lumora;
using core::vector3d;

namespace {

constexpr std::uint16_t kNoParameter = CustomMaterialUserData::k_noParameter;

} // namespace

// The baker keeps a plain pointer to the irradiance manager, so m_irradiance must stay declared
// before m_baker: it is then built first and destroyed last. The flat lightmap is made in the body
// because it reaches the driver through m_sceneManager.
LightManager::LightManager(CustomSceneManager* manager)
    : m_irradiance(std::make_unique<IrradianceManager>()),
      m_baker(std::make_unique<IrradianceBaker>(m_irradiance.get())), m_sceneManager(manager)
{
    InitFlatLightMap();
}

LightManager::~LightManager()
{
    Clear();
}

video::IVideoDriver* LightManager::Driver() const
{
    return m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr;
}

boost::intrusive_ptr<video::ITexture> LightManager::GetLightMap(CustomMaterialUserData* data, int set) const
{
    // Materials carry lightmaps for sets 0 and 1 only; other sets have none.
    if (!data || set < 0 || static_cast<std::size_t>(set) >= data->m_lightMapSet.size())
        return nullptr;
    return data->m_lightMapSet[static_cast<std::size_t>(set)];
}

boost::intrusive_ptr<video::ITexture> LightManager::GetFirstLightMap(CustomMaterialUserData* data) const
{
    return GetLightMap(data, m_firstSet);
}

boost::intrusive_ptr<video::ITexture> LightManager::GetSecondLightMap(CustomMaterialUserData* data) const
{
    return GetLightMap(data, m_secondSet);
}

boost::intrusive_ptr<video::ITexture> LightManager::GetNearestLightMap(CustomMaterialUserData* data) const
{
    // A factor of exactly 0.5 selects the second set.
    return m_factor < 0.5f ? GetFirstLightMap(data) : GetSecondLightMap(data);
}

// Sets and factor are held both here and in the irradiance manager. Changing them other than
// through these two setters would let lightmaps and irradiance drift apart.
void LightManager::SetSets(int first, int second)
{
    m_firstSet = first;
    m_secondSet = second;
    m_irradiance->SetSets(first, second);
}

void LightManager::SetFactor(float factor)
{
    m_factor = factor;
    m_irradiance->SetFactor(factor);
}

void LightManager::SetMaterialParameters(video::CMaterial& material, vector3d<float> const& position, bool hot)
{
    // Each block below depends on parameter ids, so a material receives just the values its shader
    // declares.
    CustomMaterialUserData* data = CustomMaterialUserData::Of(&material);
    if (!data)
        return;

    if (IrradianceShaderHelper::HasIrradianceParameters(material)) {
        IrradiancePoint point;
        // Hot objects take precedence over thermal vision, and both replace the volumes' light
        // with a uniform ambient level.
        if (hot)
            point.FromAmbiantLight({k_hotAmbientLevel, k_hotAmbientLevel, k_hotAmbientLevel});
        else if (m_thermalVision)
            point.FromAmbiantLight({k_thermalAmbientLevel, k_thermalAmbientLevel, k_thermalAmbientLevel});
        else
            point = m_irradiance->GetPoint(position);
        // A flatter highlight: the peak leans towards the horizon.
        vector3d<float> d = point.GetPeakDirection();
        if (d != vector3d<float>(0, 0, 0)) {
            // Halving y turns (0.6, 0.8, 0) into (0.6, 0.4, 0), which normalises to about (0.83,
            // 0.55, 0).
            d.Y *= 0.5f;
            const float lengthSq = d.X * d.X + d.Y * d.Y + d.Z * d.Z;
            // Tested again because the squares of very small components can underflow to zero even
            // when the vector itself is not zero.
            if (lengthSq != 0.0f)
                d = d * (1.0f / std::sqrt(lengthSq));
            point.SetPeakDirection(d);
        }
        IrradianceShaderHelper::SetMaterialParameters(material, point);
    }

    if (data->m_pointLightPositionId != kNoParameter && data->m_pointLightIntensityId != kNoParameter) {
        const PointLightInfo light = GetDominantLight(position);
        // Starting from the default technique returns a material to it once no light reaches it;
        // otherwise the point light technique would stay set.
        std::uint8_t technique = data->m_defaultTechnique;
        if (!light.IsEmpty()) {
            material.setParameter(data->m_pointLightPositionId, 0u, light.GetPosition());
            material.setParameter(data->m_pointLightIntensityId, 0u, light.GetIntensity());
            technique = data->m_pointLightTechnique;
        }
        // A material without a recorded technique keeps its current one.
        if (technique != CustomMaterialUserData::k_noTechnique)
            material.getState().Technique = technique;
    }

    if (data->m_lightMapSamplerId != kNoParameter) {
        // One lightmap is enough at either end of the blend. It is also used when the shader lacks
        // the second sampler or the factor, and during thermal vision.
        const bool single = m_factor == 0.0f || m_factor == 1.0f || data->m_lightMapSampler2Id == kNoParameter ||
                            data->m_lightMapSetFactorId == kNoParameter || m_thermalVision;
        if (single) {
            material.setParameter(data->m_lightMapSamplerId, 0u, GetNearestLightMap(data));
            // At factor 1 the second set's lightmap sits in the first sampler, so the shader's
            // factor must be 0. Writing it also replaces a value left from an earlier blend.
            if (data->m_lightMapSetFactorId != kNoParameter)
                material.setParameter(data->m_lightMapSetFactorId, 0u, 0.0f);
        } else {
            material.setParameter(data->m_lightMapSamplerId, 0u, GetFirstLightMap(data));
            material.setParameter(data->m_lightMapSampler2Id, 0u, GetSecondLightMap(data));
            material.setParameter(data->m_lightMapSetFactorId, 0u, m_factor);
        }
    }

    if (data->m_lightmapFactorId != kNoParameter && m_thermalVision)
        material.setParameter(data->m_lightmapFactorId, 0u,
                              core::vector4d<float>(k_thermalAmbientLevel, k_thermalAmbientLevel,
                                                    k_thermalAmbientLevel, 1.0f));
}

bool LightManager::LoadIrradiance(int resourceId)
{
    // Emptied before loading, so a failed load does not leave the previous level's irradiance in
    // use.
    m_irradiance->Clear();
    return m_irradiance->Load(resourceId);
}

void LightManager::RegisterPointLight(vector3d<float> const& position, vector3d<float> const& intensity)
{
    m_pointLights.emplace_back(position, intensity);
}

void LightManager::RegisterPointLight(scene::ISceneNode const* node, vector3d<float> const& intensity)
{
    m_pointLights.emplace_back(node, intensity);
}

void LightManager::UnregisterAll()
{
    // Swapping with a temporary also frees the vector's memory, which clear() would keep.
    std::vector<PointLightInfo>().swap(m_pointLights);
}

PointLightInfo LightManager::GetDominantLight(vector3d<float> const& point) const
{
    PointLightInfo best;
    // Starting at 0 with a strict comparison leaves out lights without influence and keeps the
    // earliest on a tie: 0.2, 0.7, 0.7 picks the second light. When none qualifies, the
    // default-constructed result is returned, which the caller tests with IsEmpty.
    float bestInfluence = 0.0f;
    for (PointLightInfo const& light : m_pointLights) {
        const float influence = light.GetInfluence(point);
        if (influence > bestInfluence) {
            best = light;
            bestInfluence = influence;
        }
    }
    return best;
}

// Resets what belongs to a level. The active sets, the factor, the flat lightmap and the shadow
// target are left as they are.
void LightManager::Clear()
{
    m_thermalVision = false;
    UnregisterAll();
    m_irradiance->Clear();
    // The roots are taken out of the scene while their owning objects still exist; the list is
    // destroyed afterwards.
    for (std::unique_ptr<SceneObject> const& sphere : m_debugSpheres)
        if (scene::ISceneNode* root = sphere->GetRootNode())
            root->remove();
    m_debugSpheres.clear();
}

void LightManager::CreateDebugSphere(scene::ISceneNode* parent, vector3d<float> const& position) const
{
    // A missing file manager, an unknown name and a model that did not load all end in a null
    // root, so one message covers them.
    int const id = FileManager::s_mgr ? FileManager::s_mgr->_GetId("debug_irradiance_sphere_lsdb") : -1;
    auto sphere = id >= 0 ? std::make_unique<SceneObject>(id, false) : nullptr;
    scene::ISceneNode* root = sphere && sphere->IsLoaded() ? sphere->GetRootNode() : nullptr;
    if (!root) {
        sys::println("LightManager: no debug sphere model (debug_irradiance_sphere_lsdb)");
        return;
    }
    if (parent)
        SceneObject::AttachNodeTo(root, parent);
    root->setPosition(position);
    root->setVisible(true);
    root->updateAbsolutePosition(true);
    // The list owns the sphere from here on. It is mutable, which lets this const method add to
    // it.
    m_debugSpheres.push_back(std::move(sphere));
}

void LightManager::BakeNode(scene::ISceneNode* node) const
{
    m_baker->BakeNode(node, IrradianceBaker::PerMesh);
}

void LightManager::InitFlatLightMap()
{
    video::IVideoDriver* driver = Driver();
    video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    if (!textures)
        return;
    video::STextureDesc desc;
    desc.Type = video::ETT_2D;
    desc.Format = video::EPF_R8G8B8A8;
    desc.Size = {1, 1};
    desc.Depth = 1;
    desc.HasMipmaps = false;
    desc.IsRenderTarget = false;
    // The old texture is removed before its name is registered again, which lets this method run
    // more than once.
    if (m_flatLightMap)
        textures->removeTexture(m_flatLightMap);
    m_flatLightMap = textures->addTexture("flatlightmap", desc, false);
    if (!m_flatLightMap)
        return;
    // 255 x 0.3 = 76.5 is cut to 76 (0x4C), giving the pixel 0xFF4C4C4C. With equal colour
    // channels, swapping red and blue would change nothing.
    const auto grey = static_cast<std::uint32_t>(255.0f * k_thermalAmbientLevel);
    const std::uint32_t pixel = 0xFF000000u | grey << 16 | grey << 8 | grey;
    if (void* p = m_flatLightMap->map(video::EBMA_WRITE)) {
        // Four bytes are the whole 1x1 image; a larger size would need a loop over rows.
        std::memcpy(p, &pixel, 4);
        m_flatLightMap->unmap();
    }
}

void LightManager::InitShadowRenderTarget()
{
    // The cast gives null for a null driver as well as for one of another type.
    auto* gl = dynamic_cast<video::COpenGLES2Driver*>(Driver());
    if (!gl)
        return;
    gl->setOption(video::EVDO_GENERATE_MIPMAPS, false);
    // Made once and shared by both format attempts. It is optional: without it the target has
    // colour only.
    m_shadowDepth = gl->createRenderBuffer({k_shadowSize, k_shadowSize}, video::EPF_DEPTH16);
    // A float luminance target is not renderable everywhere; plain colour serves instead.
    for (video::E_PIXEL_FORMAT format : {video::EPF_LF, video::EPF_R8G8B8A8}) {
        video::STextureDesc desc;
        desc.Type = video::ETT_2D;
        desc.Format = format;
        desc.Size = {k_shadowSize, k_shadowSize};
        desc.Depth = 1;
        desc.HasMipmaps = false;
        desc.IsRenderTarget = true;
        video::CTextureManager* textures = gl->getTextureManager();
        m_shadowTexture = textures->addTexture("IrradianceSimulatorRenderTarget", desc, false);
        boost::intrusive_ptr<video::IMultipleRenderTarget> target =
            m_shadowTexture ? gl->createMultipleRenderTarget(video::EAAS_DEFAULT) : nullptr;
        // The first format that attaches wins and ends the search.
        if (target && target->addTarget(video::IRenderTarget::EAT_COLOR, m_shadowTexture, video::ETCMF_POSITIVE_X, 0)) {
            if (m_shadowDepth)
                target->addTarget(video::IRenderTarget::EAT_DEPTH, m_shadowDepth);
            m_shadowTarget = target;
            return;
        }
        // A failed attempt gives up its texture so that the next format can use the same name. If
        // both fail, m_shadowTarget stays as it was.
        if (m_shadowTexture)
            textures->removeTexture(m_shadowTexture);
        m_shadowTexture.reset();
    }
}

void LightManager::BeginShadow()
{
    video::IVideoDriver* driver = Driver();
    if (!driver || !m_shadowTarget)
        return;
    // There is one slot for the saved camera, so Begin and End must alternate and cannot nest. The
    // counted pointer keeps the camera alive meanwhile.
    m_savedCamera = m_sceneManager->getActiveCamera();
    driver->pushRenderTarget(m_shadowTarget);
    if (video::IRenderTarget* current = driver->getCurrentRenderTarget())
        current->setViewport({0, 0, k_shadowSize, k_shadowSize});
    driver->setDepthRange(0.0f, 1.0f);
}

void LightManager::EndShadow()
{
    video::IVideoDriver* driver = Driver();
    if (!driver || !m_shadowTarget)
        return;
    driver->popRenderTarget();
    // Restores the camera that was active at BeginShadow, whichever one was set in between.
    m_sceneManager->setActiveCamera(m_savedCamera);
    m_savedCamera.reset();
}
