/*
 * Turns a finger's travel into a slider value from 0 to 100. GetDraggableDistance reduces the
 * travel to one signed number along the allowed directions; while the finger is down UpdateSelf
 * maps that number onto the slider, and after release it moves the value by m_slideState. The
 * MOVED condition tests the same distance against the threshold, so the state machine can react to
 * a drag.
 */
#include "Hud/Controls/DraggableSWF.h"

#include "Hud/Controls/HUDControlIds.h"
#include "Hud/Hud.h"
#include "lumora/scene/node/ISceneNode.h"

#include <cmath>

namespace {

enum : int { kUp = 1, kUpRight = 2, kRight = 4, kDownRight = 8, kDown = 16, kDownLeft = 32, kLeft = 64, kUpLeft = 128 };

// The signed distance along one two-way direction pair from the raw value r.
float AlongPair(int bits, int forward, int backward, float r, bool forwardSide)
{
    // With both ways allowed the sign tells the side; with one way the result is zero or positive.
    // A drag 30 pixels left gives -30 when left and right are allowed, 30 when only left is, and 0
    // when only right is.
    bool const f = (bits & forward) != 0, b = (bits & backward) != 0;
    if (f && b)
        return r;
    if (f)
        return forwardSide ? r : 0.0f;
    return !forwardSide ? -r : 0.0f;
}

} // namespace

void DraggableSWF::LoadTypeFields(Structs::HUDControlTypeFields const& fields)
{
    HUDControlSWF::LoadTypeFields(fields);
    if (fields.ints.size() >= 3)
        SetDrag(fields.ints[0], fields.ints[1], fields.ints[2]);
}

void DraggableSWF::SetDrag(int threshold, int range, int directionBits)
{
    m_dragThreshold = threshold;
    m_dragRange = range;
    m_directionBits = directionBits;
}

float DraggableSWF::GetDraggableDistance() const
{
    float const dx = m_touchPosition.X - m_touchStart.X;
    float const dy = m_touchPosition.Y - m_touchStart.Y;
    int const bits = m_directionBits;
    // The first pair with an allowed bit decides, so a slider allowing right and down measures
    // only horizontal travel.
    if (bits & (kRight | kLeft))
        return AlongPair(bits, kRight, kLeft, dx, dx > 0.0f);
    if (bits & (kUp | kDown))
        return AlongPair(bits, kDown, kUp, dy, dy > 0.0f);
    if (bits & (kUpRight | kDownLeft)) {
        if ((dx > 0.0f && dy > 0.0f) || (dx <= 0.0f && dy <= 0.0f))
            return 0.0f;
        float const r = dx > dy ? -dy : dx;
        return AlongPair(bits, kUpRight, kDownLeft, r, dx > 0.0f);
    }
    if (bits & (kDownRight | kUpLeft)) {
        if ((dx > 0.0f) != (dy > 0.0f))
            return 0.0f;
        float const r = dx > dy ? dy : dx;
        return AlongPair(bits, kDownRight, kUpLeft, r, dx > 0.0f);
    }
    return 0.0f;
}

int DraggableSWF::GetDraggableDirection() const
{
    float const dx = m_touchPosition.X - m_touchStart.X;
    float const dy = m_touchPosition.Y - m_touchStart.Y;
    // Only exact pairs are matched: a single allowed direction gives 8, none.
    switch (m_directionBits) {
    case kLeft | kRight: return dx > 0.0f ? 2 : 6;
    case kUp | kDown: return dy > 0.0f ? 4 : 0;
    case kUpRight | kDownLeft:
        if ((dx > 0.0f) != (dy > 0.0f))
            return dx > 0.0f ? 1 : 5;
        return 8;
    case kDownRight | kUpLeft:
        if ((dx > 0.0f) == (dy > 0.0f))
            return dx > 0.0f ? 3 : 7;
        return 8;
    default: return 8;
    }
}

void DraggableSWF::swapWeapon()
{
    // Moves the value by half the range, 20 becoming 70, and lets UpdateSelf bring it back to 50.
    m_slideState = kReturnToCentre;
    if (m_sliderValue == 0 || m_sliderValue == 100)
        m_sliderValue = 50;
    else if (m_sliderValue < 50)
        m_sliderValue += 50;
    else
        m_sliderValue -= 50;
    SetAnimFrame(m_sliderValue);
}

void DraggableSWF::UpdateSelf(int ms)
{
    Vec projected;
    if (m_followNode && GetHud().ProjectToScreen(m_followNode->getAbsolutePosition(), projected)) {
        Hud const& hud = GetHud();
        SetPosition(projected.X * hud.m_scaleFactorX, projected.Y * hud.m_scaleFactorY);
    }
    if (m_hasTouch) {
        if (m_inCustom) {
            // While the layout is customised the start follows the finger, so the distance stays
            // zero.
            m_touchStart = m_touchPosition;
        } else {
            m_slideState = kHeld;
            float const d = GetDraggableDistance();
            auto const r = static_cast<float>(m_dragRange);
            // With a range of 100, a distance of 50 gives (50 + 100) / 200, so 75.
            if (d > r)
                m_sliderValue = 100;
            else if (d < -r)
                m_sliderValue = 0;
            else if (r > 0.0f)
                m_sliderValue = static_cast<int>((d + r) / (2.0f * r) * 100.0f);
        }
    } else {
        switch (m_slideState) {
        case kSlideTo0: m_sliderValue = m_sliderValue < 5 ? 0 : m_sliderValue - 5; break;
        case kSlideTo100: m_sliderValue = m_sliderValue >= 96 ? 100 : m_sliderValue + 5; break;
        case kReturnToCentre:
            // The window is wider than one step of 5, so the value settles on 50 instead of
            // swinging around it.
            if (m_sliderValue >= 46 && m_sliderValue <= 54)
                m_sliderValue = 50;
            else
                m_sliderValue += m_sliderValue < 50 ? 5 : -5;
            break;
        // kHeld lands here after release: the value stays until the state is changed.
        default: break;
        }
    }
    SetAnimFrame(m_sliderValue);
    HUDControl::UpdateSelf(ms);
}

int DraggableSWF::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    if (id == HudControlCond::MOVED) {
        // The frame in which the touch ends still counts, so a release can be judged by its
        // distance.
        if (!m_hasTouch && !m_touchJustEnded)
            return 0;
        return std::fabs(GetDraggableDistance()) > static_cast<float>(m_dragThreshold) ? 1 : 0;
    }
    if (id == HudControlCond::CLICKABLE)
        return m_directionBits == 0 ? 1 : 0;
    return HUDControlSWF::SA_CheckCondition(state, id);
}

void DraggableSWF::ProcessScriptInstruction(int id, int param, char const* text)
{
    if (id != HudControlOp::TARGET_SCREEN_POINT)
        HUDControlSWF::ProcessScriptInstruction(id, param, text);
}
