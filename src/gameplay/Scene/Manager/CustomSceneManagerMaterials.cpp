// The game's per-draw material parameters, thermal vision, the overlay's depth of field and the
// normalisation cube map.
#include "Scene/Manager/CustomSceneManager.h"

#include "Scene/Engine/CustomMaterialUserData.h"
#include "Scene/Objects/SceneNodeKinds.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Manager/SceneSettings.h"

#include "Effects/LightManager.h"
#include "Effects/PostEffects.h"
#include "Effects/WaterManager.h"

#include "lumora/core/vector2d.h"
#include "lumora/core/vector4d.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/mesh/IMesh.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

using lumora::core::vector3df;

namespace {

// Fills in the game's shader parameters for a material just before it is used, switches thermal
// vision and the overlay's depth of field, and builds a cube map that turns a direction into a
// colour holding its unit vector. The node overload of SetupMaterialParameters finds a node's
// materials and passes them to the material overload, which sets what the material has an id for.
// m_thermalVision links the parts: EnableThermalVision stores it, and the lighting and sun
// parameters read it. The cube map has to be built by InitNormalCubeTexture before materials can
// receive it.
constexpr int k_cubeSize = 64;

} // namespace

// Each parameter has its own id, and an id equal to k_noParameter means the material's shader
// lacks it, so the step is skipped. The node may be null; the light point then stays at the origin
// and the material never counts as hot.
void CustomSceneManager::SetupMaterialParameters(lumora::video::CMaterial* material, lumora::scene::ISceneNode* node)
{
    lumora::video::IVideoDriver* driver = getVideoDriver();
    // Only shader drivers have the game's parameters.
    if (!material || !driver || driver->getDriverType() != lumora::video::EDT_OGLES2)
        return;
    CustomMaterialUserData const* data = CustomMaterialUserData::Of(material);
    if (!data)
        return;
    constexpr auto none = CustomMaterialUserData::k_noParameter;
    if (data->m_lightmapFactorId != none)
        material->setParameter(data->m_lightmapFactorId, 0u,
                               lumora::core::vector4d<float>(SceneObject::c_lightmapFactor[0], SceneObject::c_lightmapFactor[1],
                                                             SceneObject::c_lightmapFactor[2], SceneObject::c_lightmapFactor[3]));
    // Works out the light point only for materials that have light parameters, as the bounding box
    // is of no use to the others.
    if (m_lightManager && m_lightManager->HasLightParameters(*material)) {
        vector3df point(0.0f, 0.0f, 0.0f);
        std::uint32_t const gameData = node ? SceneObject::GetGameData(node) : 0u;
        if (node && (gameData & SceneObject::k_gameDataOverlay)) {
            // The first-person models are lit where the player stands.
            if (getActiveCamera())
                point = getActiveCamera()->getAbsolutePosition();
        } else if (node) {
            // The centre of the box in world space, so a mesh whose origin lies at its foot or off
            // to one side is lit from its middle.
            point = node->getTransformedBoundingBox().getCenter();
        }
        // Both are needed: the mode is on and the node carries the heat mark. The mark has no
        // effect in normal vision.
        bool const hot = m_thermalVision && (gameData & SceneObject::k_gameDataHeat) != 0;
        m_lightManager->SetMaterialParameters(*material, point, hot);
    }
    if (data->m_sunFactorId != none) {
        // Thermal vision takes the sun out entirely, leaving the light manager's values and the
        // ambient level to light the scene.
        vector3df const sun = m_thermalVision ? vector3df(0.0f, 0.0f, 0.0f)
                                              : vector3df(SceneObject::c_sunFactor[0], SceneObject::c_sunFactor[1],
                                                          SceneObject::c_sunFactor[2]);
        material->setParameter(data->m_sunFactorId, 0u, sun);
    }
    if (m_waterManager) {
        if (data->m_waterNormalsId != none)
            material->setParameter(data->m_waterNormalsId, 0u,
                                   boost::intrusive_ptr<lumora::video::ITexture>(m_waterManager->GetHighTexture()));
        if (data->m_waterNormalsLowId != none)
            material->setParameter(data->m_waterNormalsLowId, 0u,
                                   boost::intrusive_ptr<lumora::video::ITexture>(m_waterManager->GetLowTexture()));
    }
    lumora::scene::ICameraSceneNode const* camera = getActiveCamera().get();
    // Packs the camera's near and far distances with the driver's depth range, which together let
    // a shader turn a stored depth back into a distance.
    if (data->m_depthInfoId != none && camera) {
        float rangeNear = 0.0f;
        float rangeFar = 1.0f;
        driver->getDepthRange(rangeNear, rangeFar);
        material->setParameter(data->m_depthInfoId, 0u,
                               lumora::core::vector4d<float>(camera->getNearValue(), camera->getFarValue(), rangeNear, rangeFar));
    }
    if (data->m_screenSizeId != none) {
        // Uses the viewport of the target being drawn to at this moment, so the size follows when
        // drawing moves to a target of another size.
        lumora::video::IRenderTarget const* target = driver->getCurrentRenderTarget();
        if (target)
            material->setParameter(data->m_screenSizeId, 0u,
                                   lumora::core::vector2d<float>(static_cast<float>(target->getViewport().getWidth()),
                                                                 static_cast<float>(target->getViewport().getHeight())));
    }
    // The post effects' depth texture is not kept by this build's post effects: only the cube.
    if (SceneSettings::Get().postEffects && PostEffects::s_instance && m_normalCubeTexture && data->m_normalCubeSamplerId != none)
        material->setParameter(data->m_normalCubeSamplerId, 0u, m_normalCubeTexture);
}

// Mesh nodes keep their materials on the mesh, one per buffer, and are passed along as the node so
// that lighting can use their place and marks. Other nodes supply their own materials with a null
// node.
void CustomSceneManager::SetupMaterialParameters(lumora::scene::ISceneNode* node)
{
    if (!node)
        return;
    if (scenekinds::IsMeshNode(node)) {
        auto* meshNode = dynamic_cast<lumora::scene::IMeshSceneNode*>(node);
        lumora::scene::IMesh const* mesh = meshNode ? meshNode->getMesh().get() : nullptr;
        if (!mesh)
            return;
        for (std::uint32_t i = 0; i < mesh->getMeshBufferCount(); ++i)
            if (boost::intrusive_ptr<lumora::video::CMaterial> material = mesh->getMaterial(i))
                SetupMaterialParameters(material.get(), node);
        // A mesh node ends here, so its materials are not set a second time by the loop below
        // without their node.
        return;
    }
    for (unsigned i = 0; i < node->getMaterialCount(); ++i)
        if (boost::intrusive_ptr<lumora::video::CMaterial> material = node->getMaterial(i))
            SetupMaterialParameters(material.get(), nullptr);
}

// The flag is stored here and copied to the light manager; the post effects and the hook are told
// if they exist. There is no test for an unchanged value, so a repeated call runs the hook again.
void CustomSceneManager::EnableThermalVision(bool on)
{
    m_thermalVision = on;
    if (m_lightManager)
        m_lightManager->m_thermalVision = on;
    if (PostEffects::s_instance)
        PostEffects::s_instance->EnableInfraEffect(on);
    if (m_thermalVisionHook)
        m_thermalVisionHook(on);
}

// With the setting off the call does nothing, for false as well as true, so the flag keeps its
// earlier value.
void CustomSceneManager::EnableOverlayDOF(bool on)
{
    if (SceneSettings::Get().overlayDepthOfField)
        m_overlayDepthOfField = on;
}

// Fills one face: c points at the face's centre, a runs along a row and b down the rows. Each
// texel gets the normalised direction from the cube's centre through it.
void CustomSceneManager::GenerateNormalCubeTextureFace(std::uint32_t* pixels, int rowPitchInPixels, vector3df a,
                                                       vector3df b, vector3df c)
{
    for (int r = 0; r < k_cubeSize; ++r) {
        for (int k = 0; k < k_cubeSize; ++k) {
            // Maps 0..63 onto -1..1 so that the edge texels lie exactly on the cube's edges and
            // neighbouring faces agree there. The 63 is k_cubeSize - 1 and has to change with it.
            float const u = (static_cast<float>(k) / 63.0f - 0.5f) * 2.0f;
            float const v = (static_cast<float>(r) / 63.0f - 0.5f) * 2.0f;
            vector3df n = b * v + a * u + c;
            // A zero vector cannot be normalised; it stays zero and is stored as the middle value.
            if (n.getLengthSQ() != 0.0f)
                n.normalize();
            // Maps -1..1 onto 0..255, cutting off the fraction: -1 gives 0, 0 gives 127 and 1
            // gives 255. Direction (0, 0, 1) is therefore stored as 0xFFFF7F7F, with X in the
            // lowest byte and a full alpha on top.
            auto const byte = [](float x) { return static_cast<std::uint32_t>(static_cast<int>((x + 1.0f) * 0.5f * 255.0f)); };
            // Rows are stepped by the pitch, not by k_cubeSize, because a mapped texture may pad
            // its rows.
            pixels[static_cast<std::size_t>(r) * static_cast<std::size_t>(rowPitchInPixels) + static_cast<std::size_t>(k)] =
                0xFF000000u + (byte(n.Z) << 16) + (byte(n.Y) << 8) + byte(n.X);
        }
    }
}

// Creates the texture, fills its faces and only then publishes it. If the driver, the texture
// manager or the texture is missing, the member keeps its value, and while that is null materials
// are not given a cube.
void CustomSceneManager::InitNormalCubeTexture()
{
    lumora::video::IVideoDriver* driver = getVideoDriver();
    lumora::video::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    if (!textures)
        return;
    lumora::video::STextureDesc desc;
    desc.Type = lumora::video::ETT_CUBE_MAP;
    desc.Format = lumora::video::EPF_R8G8B8A8;
    desc.Size = lumora::core::dimension2d<int>(k_cubeSize, k_cubeSize);
    // Only level 0 is written below, so no smaller levels are asked for.
    desc.HasMipmaps = false;
    boost::intrusive_ptr<lumora::video::ITexture> texture = textures->addTexture("normal_cube", desc, false);
    if (!texture)
        return;
    // Each row gives the a, b and c of one face, in the order +X, -X, +Y, -Y, +Z, -Z that the face
    // index follows. On face 0 the first texel has u and v at -1, which gives (1, 1, 1) before
    // normalising.
    static vector3df const axes[6][3] = {
        {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}},  {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    // The pitch comes in bytes and a texel takes 4, so this is the row length in pixels.
    int const pitch = static_cast<int>(texture->getPitch(0) / 4);
    for (unsigned face = 0; face < texture->getFaceCount(); ++face) {
        void* pixels = texture->map(lumora::video::EBMA_WRITE, static_cast<lumora::video::E_TEXTURE_CUBE_MAP_FACE>(face), 0);
        // A face that cannot be mapped is left unfilled and needs no unmap; the others are still
        // written.
        if (!pixels)
            continue;
        GenerateNormalCubeTextureFace(static_cast<std::uint32_t*>(pixels), pitch, axes[face][0], axes[face][1],
                                      axes[face][2]);
        texture->unmap();
    }
    texture->setMagFilter(lumora::video::ETFT_LINEAR);
    // Clamping keeps the linear filter from blending a face's edge with its opposite edge.
    texture->setWrap(lumora::video::ETCO_S, lumora::video::ETC_CLAMP_TO_EDGE);
    texture->setWrap(lumora::video::ETCO_T, lumora::video::ETC_CLAMP_TO_EDGE);
    texture->setWrap(lumora::video::ETCO_R, lumora::video::ETC_CLAMP_TO_EDGE);
    m_normalCubeTexture = texture;
}
