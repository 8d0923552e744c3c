#pragma once
// How every lit material of a level is lit: the lightmaps of the two active light sets and the
// blend between them, the irradiance of the level's volumes at the material's position, the
// strongest point light registered this frame near it (with the technique that draws it), and
// the thermal-vision overrides. The game scene manager owns one and calls
// SetMaterialParameters for each material it prepares.
//
// Lightmapped materials carry two lightmaps, for sets 0 and 1: only those sets are used.
// Main thread only.
#include "Effects/IrradianceBaker.h"
#include "Effects/IrradianceManager.h"
#include "Effects/PointLightInfo.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <vector>

class CustomMaterialUserData;
class CustomSceneManager;
class SceneObject;
namespace lumora::scene {
class ICameraSceneNode;
class ISceneNode;
} // namespace lumora::scene
namespace lumora::video {
class CMaterial;
class IRenderBuffer;
class IRenderTarget;
class ITexture;
class IVideoDriver;
} // namespace lumora::video

class LightManager {
public:
    static constexpr float k_thermalAmbientLevel = 0.3f;
    static constexpr float k_hotAmbientLevel = 5.0f;
    static constexpr int k_shadowSize = 512;

    explicit LightManager(CustomSceneManager* manager);
    ~LightManager();
    LightManager(LightManager const&) = delete;
    LightManager& operator=(LightManager const&) = delete;

    bool HasLightParameters(lumora::video::CMaterial&) const { return true; }
    boost::intrusive_ptr<lumora::video::ITexture> GetLightMap(CustomMaterialUserData* data, int set) const;
    boost::intrusive_ptr<lumora::video::ITexture> GetFirstLightMap(CustomMaterialUserData* data) const;
    boost::intrusive_ptr<lumora::video::ITexture> GetSecondLightMap(CustomMaterialUserData* data) const;
    boost::intrusive_ptr<lumora::video::ITexture> GetNearestLightMap(CustomMaterialUserData* data) const;

    void SetSets(int first, int second);
    void SetFactor(float factor);
    int GetFirstSet() const { return m_firstSet; }
    int GetSecondSet() const { return m_secondSet; }
    float GetFactor() const { return m_factor; }

    void SetMaterialParameters(lumora::video::CMaterial& material, lumora::core::vector3d<float> const& position,
                               bool hot);
    bool LoadIrradiance(int resourceId);

    void RegisterPointLight(lumora::core::vector3d<float> const& position, lumora::core::vector3d<float> const& intensity);
    void RegisterPointLight(lumora::scene::ISceneNode const* node, lumora::core::vector3d<float> const& intensity);
    void UnregisterAll();
    PointLightInfo GetDominantLight(lumora::core::vector3d<float> const& point) const;
    std::size_t GetPointLightCount() const { return m_pointLights.size(); }

    void Clear();
    // Bakes the level's irradiance into the vertex colours of the meshes under the node, once
    // per mesh.
    void BakeNode(lumora::scene::ISceneNode* node) const;
    void InitFlatLightMap();
    // Shows an irradiance probe: the "debug_irradiance_sphere_lsdb" model at the position under
    // parent, kept until Clear; nothing (logged) when the data has no such model.
    void CreateDebugSphere(lumora::scene::ISceneNode* parent, lumora::core::vector3d<float> const& position) const;
    std::size_t GetDebugSphereCount() const { return m_debugSpheres.size(); }
    void InitShadowRenderTarget();
    void BeginShadow();
    void EndShadow();

    IrradianceManager& GetIrradianceManager() { return *m_irradiance; }
    lumora::video::ITexture* GetFlatLightMap() const { return m_flatLightMap.get(); }
    lumora::video::IRenderTarget* GetShadowRenderTarget() const { return m_shadowTarget.get(); }

    // Written by the scene manager when thermal vision switches.
    bool m_thermalVision = false;

private:
    lumora::video::IVideoDriver* Driver() const;

    int m_firstSet = 0;
    int m_secondSet = 1;
    float m_factor = 0.0f;
    std::vector<PointLightInfo> m_pointLights;
    // Debug aids: the lighting never reads them.
    mutable std::vector<std::unique_ptr<SceneObject>> m_debugSpheres;
    std::unique_ptr<IrradianceManager> m_irradiance;
    std::unique_ptr<IrradianceBaker> m_baker;
    CustomSceneManager* m_sceneManager;
    boost::intrusive_ptr<lumora::video::IRenderTarget> m_shadowTarget;
    boost::intrusive_ptr<lumora::video::ITexture> m_shadowTexture;
    boost::intrusive_ptr<lumora::video::IRenderBuffer> m_shadowDepth;
    boost::intrusive_ptr<lumora::scene::ICameraSceneNode> m_savedCamera;
    boost::intrusive_ptr<lumora::video::ITexture> m_flatLightMap;
};
