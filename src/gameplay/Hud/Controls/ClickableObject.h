#pragma once
// A tap target that follows something of the 3D view: a usable object (showing its icon and
// name), a scene node (a quick-time event target) or a fixed screen point. Its touch zone never
// shrinks below 110 x 110 pixels.
#include "Hud/Controls/HUDControlSWF.h"

class GameObject;
namespace lumora::scene {
class ISceneNode;
}

class ClickableObject : public HUDControlSWF {
public:
    static constexpr float kMinZone = 110.0f;

    using HUDControlSWF::HUDControlSWF;
    void SetPosToTarget(Vec const& point);
    void SetNodeToTarget(lumora::scene::ISceneNode* node);
    void SetObjectToTarget(GameObject* object);
    void UpdateSelf(int ms) override;
    int SA_CheckCondition(StateAutomat::State const& state, int id) override;
    void ProcessScriptInstruction(int id, int param, char const* text) override;

    GameObject* GetTargetObject() const { return m_targetObject; }
    bool HasTargetPosition() const { return m_hasTargetPosition; }

private:
    bool NodeScreenPoint(Vec& out) const;
    void Disappear();

    GameObject* m_targetObject = nullptr;
    lumora::scene::ISceneNode* m_targetNode = nullptr;
    Vec m_targetPosition{0, 0};
    bool m_hasTargetPosition = false;
};
