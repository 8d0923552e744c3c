// Root motion of a level object's model: the scene object extracts its motion node's movement
// at every animation update; the level object reads it here and moves itself instead.
#include "InGame/GameWorldScene.h"

#include "Scene/Objects/SceneObject.h"

void SceneLevelObject::InitMotion(char const* node, bool extractHeading, float headingOffset)
{
    LevelSceneObject::InitMotion(node, extractHeading, headingOffset);
    m_object->InitMotion(node, extractHeading, headingOffset);
}

float SceneLevelObject::GetMotionNodeRotation() const
{
    return m_object->GetMotionNode() ? m_object->GetMotionNodeRotation() : 0.0f;
}

bool SceneLevelObject::HasMotionNode() const
{
    return m_object->GetMotionNode() != nullptr;
}

lumora::core::vector3df SceneLevelObject::GetMotionDeltaPosition() const
{
    return m_object->GetMotionNode() ? m_object->GetMotionDeltaPosition() : lumora::core::vector3df();
}

float SceneLevelObject::GetMotionDeltaHeading() const
{
    return m_object->GetMotionNode() ? m_object->GetMotionDeltaHeading() : 0.0f;
}

lumora::core::vector3df SceneLevelObject::GetMotionNodePosition() const
{
    return m_object->GetMotionNode() ? m_object->GetMotionNodePosition() : lumora::core::vector3df();
}
