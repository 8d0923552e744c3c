/*
 * Places a tap target over a scene node, a fixed screen point or a usable object. The three
 * setters record the target and show the control, or take it away for a null node or object;
 * UpdateSelf then works out the position each frame, with a node that projects to the screen going
 * before a fixed point.
 */
#include "Hud/Controls/ClickableObject.h"

#include "Hud/Controls/HUDControlIds.h"
#include "Hud/Hud.h"
#include "lumora/scene/node/ISceneNode.h"

#include <algorithm>
#include <cstdio>

bool ClickableObject::NodeScreenPoint(Vec& out) const
{
    return m_targetNode && GetHud().ProjectToScreen(m_targetNode->getAbsolutePosition(), out);
}

void ClickableObject::Disappear()
{
    // With appear animations the control stays active so that the disappearing one can play;
    // without them it goes at once.
    if (m_hasAppearAnims) {
        SetShouldPlayDisappearingAnim(true);
    } else {
        SetVisible(false);
        DeActivate();
    }
}

void ClickableObject::SetPosToTarget(Vec const& point)
{
    m_targetPosition = point;
    m_hasTargetPosition = true;
    if (!m_active)
        Activate();
    SetVisible(true);
    SetPosition(point.X, point.Y);
    StartBlink(0, false);
}

void ClickableObject::SetNodeToTarget(lumora::scene::ISceneNode* node)
{
    m_targetNode = node;
    m_hasTargetPosition = false;
    if (node) {
        if (!m_active)
            Activate();
        SetVisible(true);
        Vec p;
        if (NodeScreenPoint(p))
            SetPosition(p.X, p.Y);
        StartBlink(0, false);
        return;
    }
    Disappear();
    StopBlink();
}

void ClickableObject::SetObjectToTarget(GameObject* object)
{
    m_targetObject = object;
    m_hasTargetPosition = false;
    if (!object) {
        Disappear();
        return;
    }
    if (!m_active)
        Activate();
    SetVisible(true);
    int const index = GetHud().ClickableIconIndex(object);
    // An object without an icon still leaves the control active and visible, with the frame and
    // name it had.
    if (index == -1)
        return;
    SetAnimFrame(index);
    char name[32];
    // Text keys count from 1: icon index 0 looks up Clickable_1.
    std::snprintf(name, sizeof name, "Clickable_%0lli", static_cast<long long>(index) + 1);
    std::string text;
    if (m_clip && GetHud().FindMenuString(name, text))
        m_clip->Invoke("setTargetName", text.c_str());
}

void ClickableObject::UpdateSelf(int ms)
{
    // With no node or point to follow, the current relative position is used again.
    Vec point = m_relativePosition;
    Vec projected;
    if (m_targetNode && NodeScreenPoint(projected)) {
        Hud const& hud = GetHud();
        point = {projected.X * hud.m_scaleFactorX * hud.m_displayScaleX,
                 projected.Y * hud.m_scaleFactorY * hud.m_displayScaleY};
    } else if (m_hasTargetPosition) {
        point = m_targetPosition;
    }
    if (!m_targetObject)
        SetPosition(point.X, point.Y);
    SetTouchDetectionZoneSize(std::max(m_boxSize.X, kMinZone), std::max(m_boxSize.Y, kMinZone));
    HUDControl::UpdateSelf(ms);
}

int ClickableObject::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    if (id == HudControlCond::CLICKABLE)
        return 1;
    return HUDControlSWF::SA_CheckCondition(state, id);
}

void ClickableObject::ProcessScriptInstruction(int id, int param, char const* text)
{
    if (id != HudControlOp::TARGET_SCREEN_POINT) {
        HUDControlSWF::ProcessScriptInstruction(id, param, text);
        return;
    }
    Vec p;
    // The point is taken before the node is cleared below, which freezes the target where the node
    // last was on screen.
    if (NodeScreenPoint(p)) {
        m_targetPosition = p;
        m_hasTargetPosition = true;
    }
    m_targetObject = nullptr;
    m_targetNode = nullptr;
}
