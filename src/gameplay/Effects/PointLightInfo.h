#pragma once
// A short-lived coloured point light (a muzzle flash), registered with the light manager for one
// frame. Its influence at a point falls with the inverse square of the distance inside its
// range, which grows with its luminosity: a light of luminosity L reaches 1000 sqrt(L) units.
// A light attached to a node is where the node is when asked, not when registered.
#include "lumora/core/vector3d.h"

namespace lumora::scene {
class ISceneNode;
}

class PointLightInfo {
public:
    PointLightInfo() = default;
    PointLightInfo(lumora::core::vector3d<float> const& position, lumora::core::vector3d<float> const& intensity);
    // The record neither owns nor counts the node: it lives for one frame.
    PointLightInfo(lumora::scene::ISceneNode const* node, lumora::core::vector3d<float> const& intensity);

    void SetIntensity(lumora::core::vector3d<float> const& intensity);
    lumora::core::vector3d<float> const& GetIntensity() const { return m_intensity; }
    float GetLuminosity() const;
    float GetRange() const { return m_range; }
    lumora::core::vector3d<float> GetPosition() const;
    float GetInfluence(lumora::core::vector3d<float> const& point) const;
    // No position and no colour; the node and range are not looked at.
    bool IsEmpty() const;

private:
    lumora::core::vector3d<float> m_position{0, 0, 0};
    lumora::core::vector3d<float> m_intensity{0, 0, 0};
    lumora::scene::ISceneNode const* m_node = nullptr;
    float m_range = 0.0f;
};
