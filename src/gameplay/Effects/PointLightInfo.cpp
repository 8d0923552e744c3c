/*
 * Keeps a light's range in step with its luminosity through SetIntensity, which both constructors
 * call, so that GetInfluence can reject distant points by comparing squared distances, with no
 * square root.
 */
#include "Effects/PointLightInfo.h"

#include "lumora/scene/node/ISceneNode.h"

#include <limits>

using lumora::core::vector3d;

PointLightInfo::PointLightInfo(vector3d<float> const& position, vector3d<float> const& intensity)
    : m_position(position)
{
    SetIntensity(intensity);
}

PointLightInfo::PointLightInfo(lumora::scene::ISceneNode const* node, vector3d<float> const& intensity)
    : m_node(node)
{
    SetIntensity(intensity);
}

void PointLightInfo::SetIntensity(vector3d<float> const& intensity)
{
    m_intensity = intensity;
    m_range = GetLuminosity() * 100.0f;
}

float PointLightInfo::GetLuminosity() const
{
    return 0.3f * m_intensity.X + 0.59f * m_intensity.Y + 0.11f * m_intensity.Z;
}

vector3d<float> PointLightInfo::GetPosition() const
{
    return m_node ? m_node->getAbsolutePosition() : m_position;
}

float PointLightInfo::GetInfluence(vector3d<float> const& point) const
{
    const vector3d<float> delta = GetPosition() - point;
    const float d = (delta.X * delta.X + delta.Y * delta.Y + delta.Z * delta.Z) / 10000.0f;
    // White light (1, 1, 1) has luminosity 1 and range 100. At 500 units d is 25 and the influence
    // 0.04; at 1000 units d is 100 and the result 0. A black light gives 0 even at its own
    // position.
    if (!(m_range > d))
        return 0.0f;
    // At the light itself the influence is unbounded: it dominates.
    return d == 0.0f ? std::numeric_limits<float>::infinity() : GetLuminosity() / d;
}

bool PointLightInfo::IsEmpty() const
{
    return m_position == vector3d<float>(0, 0, 0) && m_intensity == vector3d<float>(0, 0, 0);
}
