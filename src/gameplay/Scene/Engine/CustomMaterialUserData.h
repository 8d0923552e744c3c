#pragma once
// The game's record on every material it creates: the collision material (one id for the whole
// material, or a per-texel map looked up with a hit's texture coordinates), the ids of the
// shader parameters and techniques the scene manager sets per frame, found once, and the
// material's light-map set. The collision material is assigned when a room's collision
// selector is first built over the material.
#include "Scene/Engine/CustomUserData.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::video {
class CMaterial;
class ITexture;
} // namespace lumora::video

class CollisionMaterialTexture;

namespace CollisionMaterial {
enum Id : int {
    Unassigned = -1,
    Generic = 0,
    Concrete = 1,
    Wood = 2,
    Metal = 3,
    Glass = 4,
    Soft = 5,
    Water = 6,
};
}

class CustomMaterialUserData : public CustomUserData {
public:
    static constexpr std::uint16_t k_noParameter = 0xFFFF;
    static constexpr std::uint8_t k_noTechnique = 0xFF;

    explicit CustomMaterialUserData(lumora::video::CMaterial const* material);
    ~CustomMaterialUserData() override;

    void InitCollisionFromType(int id) { m_collisionType = id; }
    void InitCollisionFromTexture(int resourceId);
    bool WasCollisionInitialized() const { return m_collisionType != -1 || m_collisionTexture != nullptr; }
    // The collision id of a hit at texture coordinates (u, v).
    int GetCollisionId(float u, float v) const;

    // The two light maps of a "_set" light map (room_set0_lm: room_set1_lm, room_set2_lm), the
    // light map itself where one is missing or the name has no "_set"; two nulls without one.
    static std::vector<boost::intrusive_ptr<lumora::video::ITexture>> CreateLightMapSet(
        boost::intrusive_ptr<lumora::video::ITexture> const& texture);

    // The material's record, or null.
    static CustomMaterialUserData* Of(lumora::video::CMaterial const* material);
    // Assigns the material's collision material once: from the "_col" map of its diffuse
    // texture, else from the texture name's ending, else generic.
    static void ConstructCollisionMaterial(lumora::video::CMaterial* material);
    // The name of the collision map of a texture file: its short name, last "_" part replaced
    // by "_col"; empty when the name has no "_".
    static std::string CollisionMapName(char const* textureName);
    // The id a texture name's ending selects ("_gen", "_con", ... "_wat"), or -1.
    static int IdFromTextureName(char const* textureName);

    int m_collisionType = -1;
    // Owned by the map cache; taken again after the cache was freed (see GetCollisionId).
    mutable CollisionMaterialTexture* m_collisionTexture = nullptr;
    int m_collisionTextureId = -1;
    mutable unsigned m_collisionGeneration = 0;
    std::uint16_t m_lightmapFactorId = k_noParameter;
    std::uint16_t m_sunFactorId = k_noParameter;
    std::uint16_t m_lightMapSamplerId = k_noParameter;
    std::uint16_t m_lightMapSampler2Id = k_noParameter;
    std::uint16_t m_lightMapSetFactorId = k_noParameter;
    std::uint16_t m_depthSamplerId = k_noParameter;
    std::uint16_t m_normalCubeSamplerId = k_noParameter;
    std::uint16_t m_irradianceIds[7] = {k_noParameter, k_noParameter, k_noParameter, k_noParameter,
                                        k_noParameter, k_noParameter, k_noParameter};
    std::uint16_t m_specDirectionId = k_noParameter;
    std::uint16_t m_specIntensityId = k_noParameter;
    std::uint16_t m_pointLightPositionId = k_noParameter;
    std::uint16_t m_pointLightIntensityId = k_noParameter;
    std::uint16_t m_waterNormalsId = k_noParameter;
    std::uint16_t m_waterNormalsLowId = k_noParameter;
    std::uint16_t m_depthInfoId = k_noParameter;
    std::uint16_t m_screenSizeId = k_noParameter;
    std::uint8_t m_pointLightTechnique = k_noTechnique;
    std::uint8_t m_defaultTechnique = k_noTechnique;
    std::vector<boost::intrusive_ptr<lumora::video::ITexture>> m_lightMapSet;
};

// Gives the material a fresh record, replacing what it carried.
void SetupMaterial(lumora::video::CMaterial* material);
