/*
 * Turns elapsed time or an object's height into the blend factor and hands it to the light
 * manager. SetToFirst and SetToSecond restart the progress; each Update advances it, then sends
 * the sets and the evaluated factor.
 */
#include "Effects/LightSwitch.h"

#include "Effects/LightManager.h"
#include "World/Objects/GameObject.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "lumora/scene/node/ISceneNode.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void LightSwitch::SetToFirst()
{
    // Reversed runs the factor from 1 down to 0, where the first set is shown alone.
    m_reversed = true;
    m_progress = 0.0f;
}

void LightSwitch::SetToSecond()
{
    m_reversed = false;
    m_progress = 0.0f;
}

float LightSwitch::GetEvaluatedFactor() const
{
    // A height is used as it is, with no easing, reversal or limit to 0..1.
    if (m_heightNode)
        return m_heightNode->getPosition().Y;
    if (m_heightObject) {
        LevelSceneObject const* model = m_heightObject->Get3DObject();
        return model ? model->GetPlace().position[1] : m_heightObject->GetPosition().Y;
    }
    const float p = m_progress;
    float value;
    // At progress 0.5, kEaseInQuad gives 0.25 and kEaseOutQuad 0.75; reversal then turns 0.25 into
    // 0.75.
    switch (m_easing) {
    case kEaseStep:
        value = p < 1.0f ? 0.0f : 1.0f;
        break;
    case kEaseInQuad:
        value = p * p;
        break;
    case kEaseInCubic:
        value = p * p * p;
        break;
    case kEaseOutQuad:
        value = 1.0f - (1.0f - p) * (1.0f - p);
        break;
    case kEaseOutCubic:
        value = 1.0f - (1.0f - p) * (1.0f - p) * (1.0f - p);
        break;
    case kEaseInOutCosine:
        value = (1.0f - std::cos(std::numbers::pi_v<float> * p)) * 0.5f;
        break;
    default:
        value = p;
        break;
    }
    return m_reversed ? 1.0f - value : value;
}

void LightSwitch::Update(int milliseconds)
{
    // Zero duration finishes at once and avoids the division. Otherwise 500 ms of a 2 second
    // transition adds 0.25.
    if (m_duration == 0.0f)
        m_progress = 1.0f;
    else
        m_progress = std::min(m_progress + float(milliseconds) * 0.001f / m_duration, 1.0f);
    LightManager* lights = m_world ? m_world->GetLightManager() : m_lights;
    if (!lights)
        return;
    lights->SetSets(m_firstSet, m_secondSet);
    lights->SetFactor(GetEvaluatedFactor());
}
